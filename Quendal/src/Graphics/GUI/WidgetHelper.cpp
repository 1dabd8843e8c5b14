/*
 * Builds GUI widgets from XML layout files, where one layout may extend another through its
 * baseLayoutFile attribute. A load makes two passes over that chain: the first reads each file
 * only to find its base and stacks the paths, the second pops them and builds widgets, deepest
 * base first, so that a later file can override what a base made. The steps continue from file
 * read callbacks, with static members carrying the state between them. Prototypes live for one
 * whole chain and are copied into new widgets before these read their own attributes.
 */
#include "Graphics/GUI/WidgetHelper.h"

#include "Graphics/GUI/Widget.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_ColorPicker.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_IconList.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_MovingTextBox.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScoreCounter.h"
#include "Graphics/GUI/Widget_SlideWheel.h"
#include "Graphics/GUI/Widget_Spinner.h"
#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_ClassicControls.h"
#include "Graphics/GUI/Widget_FingerCatcher.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GUI/Widget_ScrollableCamera.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Graphics/GUI/Widget_ScrollableSet.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Graphics/GUI/Widget_TimedButton.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "IO/XML.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cstdio>

namespace Quendal {

namespace {

const char* kWidgetHelperTag = "Quendal";
const char* kRequestedPathKey = "requestedPath";

// The requested (untagged) name travels in the user data: the answer's own
// path is the candidate that was found, device tag included.
std::string requestedPathOf(const FileManager::ReadFileCallbackParameters* params) {
    // Falls back on the answer's own path when the user data has no entry. That equals the
    // requested name only if the read added no device tag.
    if (params->userData != nullptr) {
        const Property* requested = params->userData->getValueForKey(kRequestedPathKey);
        if (requested != nullptr) return requested->asString();
    }
    return params->path;
}

// The class's own assignment, then the widget's name (its id) back.
template <typename Kind>
void copyAs(Widget* widget, Widget* prototype) {
    // Saved first because the assignment may replace it with the prototype's. Prototypes are built
    // with id -1, so a copy could otherwise end up with that id.
    const std::string name = widget->getName();
    *static_cast<Kind*>(widget) = *static_cast<Kind*>(prototype);
    widget->setName(name);
}

}  // namespace

// Loads in progress, keyed by the path as requested, without device tag. An entry stays until its
// callback has returned, which is how a second load of the same path is turned away meanwhile.
std::map<std::string, WidgetHelper::LoadPassThroughParams> WidgetHelper::mCallbackMap;
// Used as a stack, with the requested layout at the front and the deepest base at the back. If
// a.xml is based on b.xml and that on c.xml, it holds a, b, c and the files are built c, b, a.
std::vector<std::string> WidgetHelper::mFilesToRead;
// Owns its widgets, which are copied from and not added to a manager. The map is kept from file to
// file within a chain, so a layout can use the prototypes of its bases.
std::map<std::string, Widget*> WidgetHelper::mPrototypes;
// Prefix for texture names. It is set anew for each file that is built, so a base's prefix does
// not carry over to the layout above it.
std::string WidgetHelper::texturePath;
// Paths read in the first pass of a chain, against which _mayFollowBase checks for loops.
std::vector<std::string> WidgetHelper::mChainReads;

void WidgetHelper::loadWidgetsXML(const std::string& path, WidgetManager* manager, SharedPtr<Callback> done) {
    // A second request for a path still in progress is dropped, and its callback is not invoked.
    if (mCallbackMap.count(path) != 0) {
        std::printf("Already trying to load widget file: %s\n", path.c_str());
        return;
    }
    if (manager == nullptr) {
        Logger::printf(kWidgetHelperTag, Logger::SEV_ERROR, "Layout %s has no widget manager to build into\n",
                       path.c_str());
        // The callback gets a pointer to this local, so it has to read the value during the call
        // and not keep the pointer.
        int result = FileManager::RC_FAILED;
        if (done) done->invoke(&result);
        return;
    }
    // The entry goes in before the read starts, since the build pass finds its manager here by
    // path and builds nothing without it.
    mCallbackMap[path] = LoadPassThroughParams{manager, done};
    mChainReads.clear();
    // Only this first read may pick a device variant. Base files and the second pass ask for exact
    // names, so the file that is built is the one whose base was followed.
    _readFile(path, &WidgetHelper::_recurseFileReadCallback, FileManager::PP_PLATFORM_TAGS);
}

void WidgetHelper::resetToDefaults() {
    // Loads in progress lose their entry here. Their callbacks are not invoked, and an answer that
    // arrives while its path has no entry builds nothing.
    mCallbackMap.clear();
    mFilesToRead.clear();
    mChainReads.clear();
    _clearPrototypes();
    texturePath.clear();
}

void WidgetHelper::_readFile(const std::string& path, void (*callback)(void*), int policy) {
    PropertyList userData;
    userData.setValueForKey(kRequestedPathKey, Property(path));
    FileManager::getInstancePtr()->readFile(path, makeCallback(callback), userData,
                                            FileManager::PlatformPolicy(policy));
}

void WidgetHelper::_recurseFileReadCallback(void* data) {
    auto* params = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    // The file found, device tag and all, is the one built: a tablet's or a
    // retina screen's variant stands in for the plain layout, not beside it.
    mFilesToRead.push_back(params->path);
    mChainReads.push_back(params->path);
    std::string base;
    if (params->result == FileManager::RC_SUCCESS && params->buffer != nullptr) {
        xmlDocPtr document = nullptr;
        xmlNodePtr root = XML::loadDocMemory(params->buffer, params->length, "Widgets", document);
        // Only the base's name is taken in this pass; the file is read again when its turn to
        // build comes. The string is a copy, so it stays usable after the document is freed.
        if (root != nullptr) _parseString(root, "baseLayoutFile", base);
        // Tested apart from root, so that a document is freed even if no root was returned for it.
        if (document != nullptr) xmlFreeDoc(document);
    }
    // The callback releases the buffer and clears the pointer, so that params holds no dangling
    // one afterwards.
    delete[] params->buffer;
    params->buffer = nullptr;
    // A file that could not be read or parsed leaves base empty, so the chain ends at it and
    // building starts.
    if (!base.empty() && _mayFollowBase(base)) {
        _readFile(base, &WidgetHelper::_recurseFileReadCallback, FileManager::PP_EXACT_NAME);
        return;
    }
    _readNextToBuild();
}

// A base that loops back or a chain that will not end would read forever;
// what was read so far is still built, base first.
bool WidgetHelper::_mayFollowBase(const std::string& base) {
    if (!StringHelper::isSafeVirtualPath(base)) {
        Logger::printf(kWidgetHelperTag, Logger::SEV_ERROR,
                       "Layout %s: base layout \"%s\" refused: not a content path\n", mFilesToRead.back().c_str(),
                       base.c_str());
        return false;
    }
    // The comparison is with the paths as found. A device variant can therefore name the plain
    // layout as its base, since the two paths differ, while a base that was already read in this
    // chain is stopped.
    if (std::find(mChainReads.begin(), mChainReads.end(), base) != mChainReads.end()) {
        Logger::printf(kWidgetHelperTag, Logger::SEV_ERROR,
                       "Layout %s: base layout \"%s\" is already in the chain; the chain ends there\n",
                       mFilesToRead.back().c_str(), base.c_str());
        return false;
    }
    // The current file is already on the stack, so the limit counts the requested layout too. With
    // a limit of 3, the layout and two bases are read and a third base is not.
    if (int(mFilesToRead.size()) >= kMaxChainFiles) {
        Logger::printf(kWidgetHelperTag, Logger::SEV_ERROR,
                       "Layout %s: more than %d base layouts in one chain; \"%s\" and beyond are not read\n",
                       mFilesToRead.front().c_str(), kMaxChainFiles, base.c_str());
        return false;
    }
    return true;
}

void WidgetHelper::_readNextToBuild() {
    // Copied, not referenced, since pop_back destroys the element. The pop comes before the read,
    // so in the callback an empty list means that the last file, the requested layout, has just
    // arrived.
    const std::string next = mFilesToRead.back();
    mFilesToRead.pop_back();
    _readFile(next, &WidgetHelper::_fileReadCallback, FileManager::PP_EXACT_NAME);
}

void WidgetHelper::_fileReadCallback(void* data) {
    auto* params = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    PlatformManager* platform = PlatformManager::getInstancePtr();
    // While files are left, the front one is the requested layout. Once the list is empty, the
    // file in hand is that layout itself, asked for by its found name. Either way, stripping the
    // device tag gives back the key that loadWidgetsXML stored.
    const std::string key = platform->stripPlatformSpecificFilename(
        mFilesToRead.empty() ? requestedPathOf(params) : mFilesToRead.front());
    auto entry = mCallbackMap.find(key);
    int result = FileManager::RC_FAILED;
    if (entry != mCallbackMap.end()) {
        // Stands for a read that brought no data. A file with data replaces it with the result of
        // the build, or with RC_XML_ERROR if it has no root.
        result = FileManager::RC_FILE_NOT_FOUND;
        if (params->result == FileManager::RC_SUCCESS && params->buffer != nullptr) {
            xmlDocPtr document = nullptr;
            xmlNodePtr root = XML::loadDocMemory(params->buffer, params->length, "Widgets", document);
            result = root != nullptr ? _buildLayout(root, entry->second.manager) : int(FileManager::RC_XML_ERROR);
            if (document != nullptr) xmlFreeDoc(document);
        }
    }
    delete[] params->buffer;
    params->buffer = nullptr;
    if (mFilesToRead.empty()) {
        // Only the requested layout's own result is reported. A base that could not be read or
        // parsed does not stop the files above it from being built.
        _finishChain(key, result);
    } else {
        _readNextToBuild();
    }
}

int WidgetHelper::_buildLayout(xmlNodePtr root, WidgetManager* manager) {
    texturePath.clear();
    // An empty texturePath is allowed and means that texture names are used as they stand. A
    // refused one is cleared, which has the same effect.
    if (_parseString(root, "texturePath", texturePath) && !texturePath.empty() &&
        !StringHelper::isSafeVirtualPath(texturePath)) {
        Logger::printf(kWidgetHelperTag, Logger::SEV_ERROR, "Layout texturePath \"%s\" refused: not a content path\n",
                       texturePath.c_str());
        texturePath.clear();
    }
    Logger::printf(kWidgetHelperTag, Logger::SEV_DEBUG, "root element: %s\n",
                   reinterpret_cast<const char*>(root->name));
    // Runs as a pass of its own before any widget is made, so a widget may use a prototype written
    // further down in the same file.
    _createAndUpdateWidgetPrototypes(root);
    Logger::printf(kWidgetHelperTag, Logger::SEV_DEBUG, "WidgetHelper loadWidgetsXML - parsing widgets\n");
    for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        const char* name = reinterpret_cast<const char*>(node->name);
        Logger::printf(kWidgetHelperTag, Logger::SEV_DEBUG, "node name: %s\n", name);
        if (std::string(name) == "WidgetPrototype") continue;
        if (std::string(name) != "Widget") {
            Logger::printf(kWidgetHelperTag, Logger::SEV_WARN, "Layout element <%s> is not a widget; ignored\n", name);
            continue;
        }
        Logger::printf(kWidgetHelperTag, Logger::SEV_DEBUG, "WidgetHelper loadWidgetsXML - found widget\n");
        std::string typeName;
        WidgetType type;
        // The conversion must succeed before type is used, as it has no initial value.
        if (!_parseString(node, "type", typeName) || !Widget::getWidgetTypeFromString(typeName, type)) {
            Logger::printf(kWidgetHelperTag, Logger::SEV_ERROR, "Layout widget of unknown type \"%s\" skipped\n",
                           typeName.c_str());
            continue;
        }
        Widget* parent = _extractParent(node, manager);
        Widget* widget = _createBaseWidget(node, parent, type, manager);
        // Only new widgets are added. _createBaseWidget returns null for an override, which the
        // manager already holds, and for a widget that could not be built. A negative priority is
        // raised to 0.
        if (widget != nullptr) manager->addWidget(widget, std::max(0, _parseInt(node, "priority", 0)));
    }
    return FileManager::RC_SUCCESS;
}

// The prototypes go before the callback: a load started from inside it must
// not see them.
void WidgetHelper::_finishChain(const std::string& key, int result) {
    _clearPrototypes();
    mChainReads.clear();
    auto entry = mCallbackMap.find(key);
    if (entry == mCallbackMap.end()) return;
    // Held in a pointer of its own, because the callback may call resetToDefaults, which empties
    // the map. For the same reason the erase below goes by key and not by the iterator.
    SharedPtr<Callback> done = entry->second.done;
    if (done) done->invoke(&result);
    // Erased after the call, so a load of the same path started from inside the callback is turned
    // away as still in progress.
    mCallbackMap.erase(key);
}

void WidgetHelper::_createAndUpdateWidgetPrototypes(xmlNodePtr root) {
    for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE || xmlStrcmp(node->name, BAD_CAST "WidgetPrototype") != 0) continue;
        std::string name;
        std::string typeName;
        _parseString(node, "name", name);
        _parseString(node, "type", typeName);
        Logger::printf(kWidgetHelperTag, Logger::SEV_DEBUG, "Loading widget prototype: %s\n", name.c_str());
        WidgetType type;
        if (!Widget::getWidgetTypeFromString(typeName, type)) {
            Logger::printf(kWidgetHelperTag, Logger::SEV_ERROR, "Widget prototype %s of unknown type \"%s\" skipped\n",
                           name.c_str(), typeName.c_str());
            continue;
        }
        auto found = mPrototypes.find(name);
        // A name already known, from a base or from earlier in this file, is updated in place. The
        // attributes are read onto the same object, so storing it again below does not lose a
        // pointer that the map owns.
        Widget* existing = found != mPrototypes.end() ? found->second : nullptr;
        if (existing != nullptr && existing->mWidgetType != unsigned(type)) {
            Logger::printf(kWidgetHelperTag, Logger::SEV_ERROR,
                           "Widget prototype %s redefined as type %d, but it is type %u; the first stays\n",
                           name.c_str(), int(type), existing->mWidgetType);
            continue;
        }
        const Vector2 size = _parseSizeToScreen(node, nullptr);
        const Vector2 position = _parsePositionToScreen(node, nullptr, size);
        // This call resolves the prototype attribute too, so a new prototype can start from one
        // defined before it. Prototypes get id -1 and no parent.
        Widget* prototype = _createAndUpdateWidget(node, nullptr, type, -1, position, size, existing);
        if (prototype != nullptr) mPrototypes[name] = prototype;
    }
}

Widget* WidgetHelper::_createBaseWidget(xmlNodePtr node, Widget* parent, int type, WidgetManager* manager) {
    const int id = _parseInt(node, "id", -1);
    // An id of 0 or more that the manager knows makes this entry an override. Entries without an
    // id become new widgets each time.
    Widget* existing = id >= 0 ? manager->getWidget(id) : nullptr;
    // The type has to match, because the readers cast the widget to the class that the type names.
    if (existing != nullptr && existing->mWidgetType != unsigned(type)) {
        std::printf("Error: trying to override a widget using a different widget type!!\n");
        return nullptr;
    }
    const Vector2 size = _parseSizeToScreen(node, existing);
    const Vector2 position = _parsePositionToScreen(node, parent, size);
    // Of an override, only a written pos or size is applied here. The values computed for an
    // omitted one are passed on but serve only the constructor, which an existing widget does not
    // reach.
    if (existing != nullptr) {
        if (_hasAttribute(node, "pos")) existing->setLocalPosition(position);
        if (_hasAttribute(node, "size")) existing->setBaseSize(size);
    }
    Widget* widget = _createAndUpdateWidget(node, parent, type, id, position, size, existing);
    return existing != nullptr ? nullptr : widget;
}

Widget* WidgetHelper::_createAndUpdateWidget(xmlNodePtr node, Widget* parent, int type, int id, Vector2 position,
                                             Vector2 size, Widget* existing) {
    // NONE stands for no prototype, so a prototype of that name cannot be used. An unknown name is
    // treated the same way, without a message.
    std::string prototypeName = "NONE";
    _parseString(node, "prototype", prototypeName);
    auto found = mPrototypes.find(prototypeName);
    Widget* prototype = prototypeName != "NONE" && found != mPrototypes.end() ? found->second : nullptr;

    // A new widget is constructed, then takes the prototype's fields, then its type's attributes
    // and last the common ones, each step overriding the one before. An existing widget skips the
    // first two, so a prototype attribute on an override has no effect.
    Widget* widget = existing;
    if (widget == nullptr) {
        switch (type) {
            case WT_PUSH_BUTTON: widget = new Widget_PushButton(id, position, size); break;
            case WT_SPINNER: widget = new Widget_Spinner(id, position, size); break;
            case WT_COLOR_PICKER: widget = new Widget_ColorPicker(id, position, size); break;
            case WT_ICON_LIST: widget = new Widget_IconList(id, position, size); break;
            case WT_LABEL: widget = new Widget_Label(id, position, size); break;
            case WT_MOVING_TEXT_BOX: widget = new Widget_MovingTextBox(id, position, size); break;
            case WT_SLIDEWHEEL: widget = new Widget_SlideWheel(id, position, size); break;
            case WT_GROUP: widget = new Widget_Group(id, position, size); break;
            case WT_SCORE_COUNTER: widget = new Widget_ScoreCounter(id, position, size); break;
            case WT_CLASSIC_CONTROLS: widget = new Widget_ClassicControls(id, position, size); break;
            case WT_TIMED_BUTTON: widget = new Widget_TimedButton(id, position, size); break;
            case WT_CANVAS: widget = new Widget_Canvas(id, position, size); break;
            case WT_TOGGLE: widget = new Widget_Toggle(id, position, size); break;
            case WT_SLIDER: widget = new Widget_Slider(id, position, size); break;
            case WT_PROGRESS_BAR: widget = new Widget_ProgressBar(id, position, size); break;
            case WT_SCROLLABLE_SET: widget = new Widget_ScrollableSet(id, position, size); break;
            case WT_SCROLLABLE_GROUP: widget = new Widget_ScrollableGroup(id, position, size); break;
            case WT_FINGER_CATCHER: widget = new Widget_FingerCatcher(id, position, size); break;
            case WT_SCROLLABLE_CAMERA: widget = new Widget_ScrollableCamera(id, position, size); break;
            default:
                Logger::printf(kWidgetHelperTag, Logger::SEV_ERROR,
                               "Layout widget %d: type %d cannot be built; skipped\n", id, type);
                return nullptr;
        }
        _copyFromPrototype(node, widget, prototype, parent, type);
    }
    _updateWidgetOfType(node, widget, type, parent);
    _updateBaseWidget(node, widget);
    return widget;
}

// The class's own assignment copies every field but the node name (the id);
// a button's attached labels are not copied (see Widget_PushButton).
void WidgetHelper::_copyFromPrototype(xmlNodePtr node, Widget* widget, Widget* prototype, Widget* parent,
                                      int type) {
    if (widget == nullptr || prototype == nullptr) return;
    // The assignments below cast both sides to one class, which is valid only if both objects were
    // built as that class.
    if (widget->mWidgetType != prototype->mWidgetType) {
        Logger::printf(kWidgetHelperTag, Logger::SEV_ERROR,
                       "Error! widget and its prototype are different types: %d is %d, prototype is %d\n",
                       widget->getWidgetNameAsInt(), int(widget->mWidgetType), int(prototype->mWidgetType));
        return;
    }
    // Each case names the concrete class, so that its assignment also copies the derived fields;
    // assigning through Widget would copy the base part only. A type added to
    // _createAndUpdateWidget needs a case here to be able to use prototypes.
    switch (type) {
        case WT_PUSH_BUTTON:
            *static_cast<Widget_PushButton*>(widget) = *static_cast<Widget_PushButton*>(prototype);
            break;
        case WT_LABEL: *static_cast<Widget_Label*>(widget) = *static_cast<Widget_Label*>(prototype); break;
        case WT_GROUP: *static_cast<Widget_Group*>(widget) = *static_cast<Widget_Group*>(prototype); break;
        case WT_SPINNER: copyAs<Widget_Spinner>(widget, prototype); break;
        case WT_COLOR_PICKER: copyAs<Widget_ColorPicker>(widget, prototype); break;
        case WT_ICON_LIST: copyAs<Widget_IconList>(widget, prototype); break;
        case WT_MOVING_TEXT_BOX: copyAs<Widget_MovingTextBox>(widget, prototype); break;
        case WT_SLIDEWHEEL: copyAs<Widget_SlideWheel>(widget, prototype); break;
        case WT_SCORE_COUNTER: copyAs<Widget_ScoreCounter>(widget, prototype); break;
        case WT_CLASSIC_CONTROLS: copyAs<Widget_ClassicControls>(widget, prototype); break;
        case WT_TIMED_BUTTON: copyAs<Widget_TimedButton>(widget, prototype); break;
        case WT_CANVAS: copyAs<Widget_Canvas>(widget, prototype); break;
        case WT_TOGGLE: copyAs<Widget_Toggle>(widget, prototype); break;
        case WT_SLIDER: copyAs<Widget_Slider>(widget, prototype); break;
        case WT_PROGRESS_BAR: copyAs<Widget_ProgressBar>(widget, prototype); break;
        case WT_SCROLLABLE_SET: copyAs<Widget_ScrollableSet>(widget, prototype); break;
        case WT_SCROLLABLE_GROUP: copyAs<Widget_ScrollableGroup>(widget, prototype); break;
        case WT_FINGER_CATCHER: copyAs<Widget_FingerCatcher>(widget, prototype); break;
        case WT_SCROLLABLE_CAMERA: copyAs<Widget_ScrollableCamera>(widget, prototype); break;
        default: return;
    }
    // The copy has replaced the size and position given to the constructor, so those that the
    // entry writes are set again. Omitted ones stay the prototype's.
    const Vector2 size = _parseSizeToScreen(node, widget);
    const Vector2 position = _parsePositionToScreen(node, parent, size);
    if (_hasAttribute(node, "pos")) widget->setLocalPosition(position);
    if (_hasAttribute(node, "size")) widget->setBaseSize(size);
}

Widget* WidgetHelper::_extractParent(xmlNodePtr node, WidgetManager* manager) {
    const int id = _parseInt(node, "parent", -1);
    if (id < 0) return nullptr;
    // Widgets reach the manager one by one as their entries are read, so a parent has to stand
    // above its child or in a base layout. If it is not found, the child is still built, without a
    // parent.
    Widget* parent = manager->getWidget(id);
    if (parent == nullptr) {
        std::printf("Parent with id [%d] has not yet been loaded. Place parent entry above child entry!", id);
    }
    return parent;
}

void WidgetHelper::_clearPrototypes() {
    // The map owns these widgets, so no pointer to a prototype may be kept past the end of a
    // chain.
    for (auto& entry : mPrototypes) delete entry.second;
    mPrototypes.clear();
}

SharedPtr<Texture> WidgetHelper::_getTexture(const std::string& name) {
    // An empty name gives an empty pointer without a message. Readers pass it on to take a texture
    // away.
    if (name.empty()) return SharedPtr<Texture>();
    // Joined without a separator: with texturePath "ui/" the name "ok.png" gives "ui/ok.png", but
    // with "ui" it gives "uiok.png". The check is made on the joined path, as that is what gets
    // loaded.
    const std::string path = texturePath + name;
    if (!StringHelper::isSafeVirtualPath(path)) {
        Logger::printf(kWidgetHelperTag, Logger::SEV_ERROR, "Layout texture \"%s\" refused: not a content path\n",
                       path.c_str());
        return SharedPtr<Texture>();
    }
    return TextureManager::getManager()->getTexture(path);
}

void WidgetHelper::_getTextureNames(xmlNodePtr node, std::vector<std::string>& list) {
    // Numbering starts at 0 and stops at the first gap or empty name. With texName0, texName1 and
    // texName3 written, two names are added.
    for (int i = 0;; ++i) {
        std::string name;
        if (!_parseString(node, ("texName" + std::to_string(i)).c_str(), name) || name.empty()) return;
        list.push_back(name);
    }
}

}  // namespace Quendal
