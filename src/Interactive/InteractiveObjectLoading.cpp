/*
 * Builds a level object from its XML definition and reports the outcome through the loaded
 * callback. init asks for the file, _initFileLoaded turns its elements into shapes, sprites and
 * properties, and the sprites then load on their own and answer to _spriteLoaded. mPendingLoads
 * counts the file and the sprites still outstanding; whichever answer brings it to zero runs
 * _finishLoading, which does the work that needs the complete object. A file that cannot be used
 * skips that step and reports at once. A separate static route reads just the default properties,
 * without an object, and finds its receiver in the shared mPropertiesCallbacks map.
 */
#include "Interactive/InteractiveObject.h"

#include "Graphics/Sprite.h"
#include "IO/FileManager.h"
#include "IO/XML.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <cstdio>
#include <cstring>

using namespace Quendal;

namespace Tovik {

namespace {

const char* kInteractiveObjectLoadingTag = "Tovik";
const float kDegreesToRadians = 0.017453292f;
const char* kRequestedPathKey = "ObjectFile";

// An absent or unusable vector reads as (0, 0).
Vector2 vectorOrZero(xmlNodePtr node, const char* name) {
    Vector2 v;
    XML::readVector2(node, name, v);
    return v;
}

// Case does not matter, so "Front" gives DL_FRONT; text other than the two names, empty included,
// falls back to DL_BACK.
InteractiveObject::DrawLayer parseDrawLayer(const std::string& text) {
    const std::string lower = StringHelper::toLower(text);
    if (lower == "mid") return InteractiveObject::DL_MID;
    if (lower == "front") return InteractiveObject::DL_FRONT;
    return InteractiveObject::DL_BACK;
}

}  // namespace

void InteractiveObject::init(const std::string& objectFile, const PropertyList& levelProperties,
                             SharedPtr<Callback> loaded) {
    // Stored before the name check because a refused name invokes the callback before init
    // returns; the caller must be ready for that.
    mLoadedCallback = loaded;
    mObjectFile = objectFile;
    // The file itself is one pending load: an object whose file lists no
    // sprites must still finish, once.
    mPendingLoads = 1;
    if (!Quendal::StringHelper::isSafeVirtualPath(objectFile)) {
        Logger::printf(kInteractiveObjectLoadingTag, Logger::SEV_ERROR,
                       "InteractiveObject::init: refused object file name '%s'\n", objectFile.c_str());
        // The refusal is dressed as a failed read, so it takes the same countdown and report as a
        // missing file. Its null buffer does no harm, since the failure branch does not touch the
        // buffer.
        FileManager::ReadFileCallbackParameters refused(objectFile, nullptr, 0, "", "NOT_FOUND", &levelProperties);
        refused.result = FileManager::RC_FILE_NOT_FOUND;
        _initFileLoaded(&refused);
        return;
    }
    FileManager::getInstancePtr()->readFile(objectFile, makeCallback(this, &InteractiveObject::_initFileLoaded),
                                            levelProperties, FileManager::PP_PLATFORM_TAGS);
}

void InteractiveObject::_initFileLoaded(void* parameters) {
    FileManager::ReadFileCallbackParameters* read = static_cast<FileManager::ReadFileCallbackParameters*>(parameters);
    int result = read->result;
    if (result == FileManager::RC_SUCCESS) {
        xmlDocPtr document = nullptr;
        xmlNodePtr root = XML::loadDocMemory(read->buffer, read->length, "InteractiveObject", document);
        // The receiver of a successful read owns the buffer. The parsed tree no longer needs the
        // text, so it goes before the walk, whether or not the root was accepted.
        delete[] read->buffer;
        read->buffer = nullptr;
        if (root == nullptr) {
            result = LR_BAD_FILE;
        } else {
            for (xmlNodePtr child = root->children; child != nullptr; child = child->next) {
                if (XML::isElement(child, "Shapes")) {
                    _readShapesElement(child);
                } else if (XML::isElement(child, "Sprites")) {
                    for (xmlNodePtr sprite = child->children; sprite != nullptr; sprite = sprite->next) {
                        if (XML::isElement(sprite, "Sprite")) _readSpriteElement(sprite);
                    }
                } else if (XML::isElement(child, "DefaultProperties")) {
                    PropertyList defaults;
                    XML::parsePropertyList(child, defaults);
                    dropUnsafeNumbers(defaults, mObjectFile);
                    // Defaults are applied where their element stands in the file, so shapes and
                    // sprites listed after it do not exist yet when setProperties runs.
                    setProperties(defaults);
                }
            }
            // The hook sees the whole file already walked but not the level's own properties. It
            // must copy what it needs from the tree, which is freed right after.
            _initFromXML(document, root);
            xmlFreeDoc(document);
            if (read->userData != nullptr) {
                // The level's list comes last so that its keys win over the file's defaults. A
                // copy is filtered, which leaves the list in the read record as it was.
                PropertyList level = *read->userData;
                dropUnsafeNumbers(level, mObjectFile);
                setProperties(level);
            }
        }
    } else {
        Logger::printf(kInteractiveObjectLoadingTag, Logger::SEV_ERROR,
                       "InteractiveObject: object file '%s' not loaded (%d)\n", mObjectFile.c_str(), result);
    }

    // The file's own count is given back only after its sprites were counted. With two sprites
    // still loading the counter goes 1, 2, 3, then 2 here, and the second sprite's answer makes it
    // 0. Given back earlier, a sprite answering inside loadFromXML could finish the object with
    // later elements still unread.
    --mPendingLoads;
    // After a good read, result still holds the file manager's code, so this test relies on
    // RC_SUCCESS and LR_LOADED being the same number. Other codes are passed on to the callback
    // unchanged.
    if (result != LR_LOADED) {
        LoadedCallbackParameters failed = {result, this};
        if (mLoadedCallback) mLoadedCallback->invoke(&failed);
        return;
    }
    if (mPendingLoads == 0) _finishLoading();
}

void InteractiveObject::_readShapesElement(xmlNodePtr element) {
    for (xmlNodePtr shape = element->children; shape != nullptr; shape = shape->next) {
        if (!XML::isElement(shape, "Shape")) continue;
        std::vector<Vector2> points;
        for (xmlNodePtr point = shape->children; point != nullptr; point = point->next) {
            // A Point without a usable pos still adds (0, 0), so point and edge numbers keep
            // following the file.
            if (XML::isElement(point, "Point")) points.push_back(vectorOrZero(point, "pos"));
        }
        addShape(points);
    }
}

void InteractiveObject::_readSpriteElement(xmlNodePtr element) {
    std::string filename;
    // A skipped sprite takes no place in its list and is not counted as pending; the sprites after
    // it move down one index, which matters to properties that name sprites by number.
    if (!XML::ok(XML::readString(element, "filename", filename)) || filename.empty()) {
        Logger::printf(kInteractiveObjectLoadingTag, Logger::SEV_ERROR,
                       "InteractiveObject: a sprite of '%s' has no filename; skipped\n", mObjectFile.c_str());
        return;
    }
    if (!Quendal::StringHelper::isSafeVirtualPath(filename)) {
        Logger::printf(kInteractiveObjectLoadingTag, Logger::SEV_ERROR,
                       "InteractiveObject: refused sprite file name '%s' in '%s'\n", filename.c_str(),
                       mObjectFile.c_str());
        return;
    }
    float angle = 0.0f;
    XML::readFloat(element, "angle", angle);
    std::string layerText;
    XML::readString(element, "drawLayer", layerText);
    const bool background = XML::parseBool(element, "isBackground");

    Sprite* sprite = new Sprite("IO_Sprite", Vector2(0.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f), 0);
    // The grid size is parked in the sprite's scale until the frame size is known; _spriteLoaded
    // then divides it. The sprite must be in its list before loading starts, since _spriteLoaded
    // looks it up there.
    addSprite(sprite, vectorOrZero(element, "pos"), angle * kDegreesToRadians, vectorOrZero(element, "gridSize"),
              !background, parseDrawLayer(layerText));
    std::string visible;
    // The string only tells whether the attribute is present; without it the sprite keeps the
    // visibility it was constructed with.
    if (XML::ok(XML::readString(element, "visible", visible))) sprite->mVisible = XML::parseBool(element, "visible");
    // Counted before the load starts, so that an answer arriving inside the call finds its own
    // count to take back.
    ++mPendingLoads;
    sprite->loadFromXML(filename, makeCallback(this, &InteractiveObject::_spriteLoaded));
}

void InteractiveObject::addShape(const std::vector<Vector2>& points) {
    _addBodyShape(points);
    // The new polygon needs its world copy even if the object has not moved.
    mShapesBuilt = false;
    _updateGlobalShape(false);
}

// Does not touch mPendingLoads: a caller that loads the sprite with _spriteLoaded as its callback
// has to raise the count itself.
void InteractiveObject::addSprite(Sprite* sprite, const Vector2& offset, float angle, const Vector2& size,
                                  bool foreground, DrawLayer layer) {
    sprite->setLocalPosition(offset);
    sprite->setLocalAngle(angle);
    sprite->setLocalScale(size);
    SpriteInfo info;
    info.sprite = sprite;
    info.loaded = false;
    info.layer = layer;
    if (foreground) {
        mForegroundSprites.push_back(info);
    } else {
        mBackgroundSprites.push_back(info);
    }
    addChild(sprite);
}

void InteractiveObject::_spriteLoaded(void* parameters) {
    SpriteLoadedParameters* p = static_cast<SpriteLoadedParameters*>(parameters);
    SpriteInfo* found = nullptr;
    // The reported pointer is only compared with the lists, not followed, so a sprite in neither
    // list is passed over.
    for (SpriteInfo& info : mForegroundSprites) {
        if (found == nullptr && info.sprite == p->sprite) found = &info;
    }
    for (SpriteInfo& info : mBackgroundSprites) {
        if (found == nullptr && info.sprite == p->sprite) found = &info;
    }
    if (found != nullptr) {
        found->loaded = true;
        const Vector2 frame = found->sprite->getCurrentSize();
        if (frame.X == 0.0f || frame.Y == 0.0f) {
            // A sprite without a frame (its file or atlas failed) has no size
            // to fit to its grid size; it keeps its scale and draws nothing.
            Logger::printf(kInteractiveObjectLoadingTag, Logger::SEV_ERROR,
                           "InteractiveObject: a sprite of '%s' has no frame size\n", mObjectFile.c_str());
        } else {
            // Turns the parked grid size into a scale: a grid size of 2 x 1 with a 64 x 32 frame
            // gives 2 / 64 and 1 / 32, both 0.03125. Running this twice on one sprite would divide
            // twice.
            const Vector2 scale = found->sprite->getLocalScale();
            found->sprite->setLocalScale(Vector2(scale.X / frame.X, scale.Y / frame.Y));
        }
        // Called after the scale is settled, and also for a sprite without a frame, so an override
        // cannot assume a size.
        _spriteHasLoaded(found->sprite);
    }
    // Counted down for a failed or unknown sprite too; otherwise the object would wait for it and
    // never report.
    --mPendingLoads;
    if (mPendingLoads == 0) _finishLoading();
}

// The order matters: bad sprite indices are cleared before later steps can use them, the vacuum
// zone is built after the world shapes are refreshed, and the kind's hook finds both done. The
// callback comes last, so its receiver gets a finished object.
void InteractiveObject::_finishLoading() {
    _checkSpriteIndices();
    _updateGlobalShape(true);
    _buildVaccuum();
    _initFinished();
    LoadedCallbackParameters done = {LR_LOADED, this};
    if (mLoadedCallback) mLoadedCallback->invoke(&done);
}

// Sprite indices from properties can only be judged once every sprite of the
// file is in its list, since the defaults may come before the sprites.
void InteractiveObject::_checkSpriteIndices() {
    // Signed on purpose: compared with the unsigned size, a GearIndex of -1 would turn into a huge
    // number and be reported as out of range.
    const int foreground = static_cast<int>(mForegroundSprites.size());
    if (mGearIndex >= foreground) {
        Logger::printf(kInteractiveObjectLoadingTag, Logger::SEV_ERROR,
                       "InteractiveObject: '%s' GearIndex %d has no sprite; ignored\n", mObjectFile.c_str(),
                       mGearIndex);
        // -1 stands for no gear. With two foreground sprites, indices 0 and 1 stay and 2 ends up
        // here.
        mGearIndex = -1;
    }
    for (std::set<int>::iterator it = mTouchSprites.begin(); it != mTouchSprites.end();) {
        if (*it >= 0 && *it < foreground) {
            ++it;
            continue;
        }
        Logger::printf(kInteractiveObjectLoadingTag, Logger::SEV_ERROR,
                       "InteractiveObject: '%s' touch sprite %d has no sprite; ignored\n", mObjectFile.c_str(), *it);
        // erase returns the next element, which is why the loop header does not advance; the
        // message above has to read the index before it is gone.
        it = mTouchSprites.erase(it);
    }
}

void InteractiveObject::removeAllSprites() {
    std::vector<SpriteInfo>* lists[2] = {&mForegroundSprites, &mBackgroundSprites};
    for (std::vector<SpriteInfo>* list : lists) {
        while (!list->empty()) {
            Sprite* sprite = list->back().sprite;
            // A pumped sprite hangs below its pump node, not below the object.
            PCSNode* parent = sprite->getParent();
            // Detached before deletion so that no parent keeps a pointer to a deleted child. The
            // pump nodes themselves stay.
            if (parent != nullptr) parent->removeChild(sprite);
            delete sprite;
            list->pop_back();
        }
    }
}

void InteractiveObject::getDefaultProperties(const std::string& objectFile, SharedPtr<Callback> callback) {
    // One callback is kept per path: a second request for the same file replaces the first one's
    // receiver. The entry stays in the map after the answer.
    mPropertiesCallbacks[objectFile] = callback;
    if (!Quendal::StringHelper::isSafeVirtualPath(objectFile)) {
        Logger::printf(kInteractiveObjectLoadingTag, Logger::SEV_ERROR,
                       "InteractiveObject: refused object file name '%s'\n", objectFile.c_str());
        return;
    }
    // The read reports the path it found (device tag included); the map is
    // keyed by the path asked for, which travels as user data.
    PropertyList userData;
    userData.setValueForKey(kRequestedPathKey, Property(objectFile));
    FileManager::getInstancePtr()->readFile(objectFile, makeCallback(&InteractiveObject::_gotDefaultProperties),
                                            userData, FileManager::PP_PLATFORM_TAGS);
}

void InteractiveObject::_gotDefaultProperties(void* parameters) {
    FileManager::ReadFileCallbackParameters* read = static_cast<FileManager::ReadFileCallbackParameters*>(parameters);
    // A failed read or a wrong root ends without invoking the callback, so a requester must not
    // wait for an answer.
    if (read->result != FileManager::RC_SUCCESS) return;
    xmlDocPtr document = nullptr;
    xmlNodePtr root = XML::loadDocMemory(read->buffer, read->length, "InteractiveObject", document);
    delete[] read->buffer;
    read->buffer = nullptr;
    if (root == nullptr) return;

    DefaultPropertiesCallbackParameters result;
    const Property* requested = read->userData != nullptr ? read->userData->getValueForKey(kRequestedPathKey) : nullptr;
    result.path = requested != nullptr ? requested->asString() : read->path;
    for (xmlNodePtr child = root->children; child != nullptr; child = child->next) {
        // Several DefaultProperties elements are gathered into the one list.
        if (XML::isElement(child, "DefaultProperties")) XML::parsePropertyList(child, result.properties);
    }
    xmlFreeDoc(document);

    std::map<std::string, SharedPtr<Callback>>::iterator it = mPropertiesCallbacks.find(result.path);
    // The record lives on this stack frame, so the receiver must copy what it wants to keep.
    if (it != mPropertiesCallbacks.end() && it->second) it->second->invoke(&result);
}

}  // namespace Tovik
