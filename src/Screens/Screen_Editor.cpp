#include "Screens/Screen_Editor.h"

#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Interactive/AlgaeHider.h"
#include "Interactive/Bomb.h"
#include "Interactive/Collectible.h"
#include "Interactive/Door.h"
#include "Interactive/Fan.h"
#include "Interactive/Floater.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/Generator.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Pipe.h"
#include "Screens/Screen_EditorObjectEditor.h"
#include "Screens/Screen_EditorObjectSelect.h"
#include "Interactive/Portal.h"
#include "Interactive/PuffkinVacuum.h"
#include "Interactive/Spout.h"
#include "Interactive/StarSeed.h"
#include "Interactive/Switch.h"
#include "Interactive/WaterBalloon.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/Grid.h"
#include "World/LevelFileModel.h"
#include "World/World.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace Tovik {

using Quendal::Color;
using Quendal::Logger;
using Quendal::Property;
using Quendal::PropertyList;
using Quendal::ScreenCoord;
using Quendal::ScreenManager;
using Quendal::StringHelper;
using Quendal::Vector2;
using Quendal::Widget;

namespace {

const char* const kScreenEditorTag = "TOVIK";
const float kCellSize = 0.8f;
const int kMinGridWidth = 90;

const char* const kFillTextures[] = {"/Tovik/Textures/materials_dirt.webp",
                                     "/Tovik/Textures/materials_stone_small.webp",
                                     "/Tovik/Textures/materials_ice.webp"};
const char* const kBackdropTexture = "/Tovik/Textures/materials_rock_backdrop.webp";
const char* const kBackdropBrightTexture = "/Tovik/Textures/materials_rock_backdrop-bright.webp";

// The kinds a new object can be made as, with the prefix of its fresh name.
struct NewKind {
    const char* type;
    const char* prefix;
};
const NewKind kNewKinds[] = {
    {"spout", "Spout"},       {"star", "Gnome"},
    {"bomb", "Bomb"},         {"switch", "Switch"},
    {"collectible", "Collectible"}, {"fluidconverter", "FluidConverter"},
    {"floater", "Floater"},   {"waterballoon", "WaterBalloon"},
    {"algaehider", "AlgaeHider"}, {"fan", "Fan"},
    {"door", "Door"},         {"generator", "Generator"},
    {"portal", "Portal"},     {"pipe", "Pipe"},
    {"puffkinvacuum", "PuffkinVacuum"},
};

}  // namespace

Screen_Editor::Screen_Editor() : ZQScreen(ST_Editor), Quendal::MessageReceiver(Quendal::MC_GENERAL) {
    mWidgetMgr->mMultiTouch = true;
    mGroupColors = {Color::Cyan, Color::Magenta, Color(188, 69, 238, 255), Color(225, 155, 64, 255)};
}

Screen_Editor::~Screen_Editor() { delete mWorld; }

int Screen_Editor::gridWidthFor(const Vector2& screenSize) {
    if (!(screenSize.X > 0.0f) || !(screenSize.Y > 0.0f)) return kMinGridWidth;
    const int g = int(std::floor(screenSize.X / (screenSize.Y * 0.008333334f) + 0.5f));
    return g <= kMinGridWidth ? kMinGridWidth : g;
}

void Screen_Editor::loadPropertyList(const PropertyList& props) {
    if (const Property* size = props.getValueForKey("FolderSize")) {
        for (int i = 0; i < size->asInt(); ++i) {
            const Property* folder = props.getValueForKey("Folder" + std::to_string(i));
            if (folder == nullptr) break;
            mFolders.push_back(folder->asString());
        }
    }
    if (const Property* p = props.getValueForKey("CameraSize")) mCameraSize = p->asVector2();
    if (const Property* p = props.getValueForKey("CameraPos")) mCameraPos = p->asVector2();
    std::string metaFile;
    if (const Property* p = props.getValueForKey("MetaFile")) metaFile = p->asString();
    mLevelPath = GameSettings::ContentBasePath + "/Tovik/Levels/test.png";
    if (const Property* p = props.getValueForKey("Level")) mLevelPath = p->asString();
    loadLevel(mLevelPath, metaFile);
}

void Screen_Editor::enter() {
    const Vector2 screen = ScreenCoord::sScreenSize;
    mCameraPos = Vector2(0.0f, 0.0f);
    if (screen.Y > 0.0f) mCameraSize.X = mCameraSize.Y * screen.X / screen.Y;
    Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
    mBackgroundTexture = textures->getTexture("/Tovik/Textures/bg.png");
    mLineTexture = textures->getTexture("/Tovik/Textures/editor_line.webp");
    Quendal::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_Editor::_finishedLoadingWidgets));
}

void Screen_Editor::_finishedLoadingWidgets(void* result) {
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Logger::printf(kScreenEditorTag, Logger::SEV_ERROR, "level editor: layout %s did not load\n", kLayout);
        return;
    }
    Widget* first = mWidgetMgr->getWidget(W_PALETTE);
    Widget* second = mWidgetMgr->getWidget(W_LINK);
    if (first != nullptr && second != nullptr) {
        mToolbarSlide = first->getWorldPosition().Y - second->getWorldPosition().Y;
    }
    // The buttons that act on a selection are decided as after every change
    // of it; nothing is selected yet.
    _refreshWidgets();
}

void Screen_Editor::_setEnabled(int id, bool enabled) {
    if (Widget* widget = mWidgetMgr->getWidget(id)) widget->setEnabled(enabled);
}

void Screen_Editor::loadLevel(const std::string& levelImage, const std::string& metaFile) {
    delete mWorld;
    mObjectData.clear();
    mSelection.clear();
    mSelectionOrder.clear();
    mGroups.clear();
    mKeptGroupMembers.clear();
    mDeletedNames.clear();
    mLoaded = false;
    mWorld = new World(kCellSize, gridWidthFor(ScreenCoord::sScreenSize));
    mWorld->mEditorMode = true;
    Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
    for (const char* path : kFillTextures) mWorld->mFillTextures.push_back(textures->getTexture(path));
    mWorld->mBackdropTexture = textures->getTexture(kBackdropTexture);
    mWorld->mBackdropBrightTexture = textures->getTexture(kBackdropBrightTexture);
    Quendal::SharedPtr<Quendal::Callback> done = Quendal::makeCallback(this, &Screen_Editor::_levelLoaded);
    if (metaFile.size() > 1) {
        mWorld->loadLevel(levelImage, metaFile, done);
    } else {
        mWorld->loadLevel(levelImage, done);
    }
    if (!mLoaded)
        Logger::printf(kScreenEditorTag, Logger::SEV_ERROR, "level editor: %s did not load\n", levelImage.c_str());
}

void Screen_Editor::_levelLoaded(void*) {
    // A link to an object kept unread names it as read, whole: the save
    // writes that object back under that name. Any other is named as the
    // loader names its object, cut.
    auto held = [this](const std::string& target) {
        return _isKeptUnread(target) ? target : LevelFileModel::nodeName(target);
    };
    for (InteractiveObject* object : mWorld->mObjects) {
        ObjectData data;
        data.mFilename = object->mObjectFile;
        data.mObject = object;
        data.mProperties = object->mProperties;
        object->mConstraintType = InteractiveObject::CT_NONE;
        PropertyList& p = data.mProperties;
        for (int i = 0;; ++i) {
            const std::string key = "ConnectedSpout" + std::to_string(i);
            const Property* spout = p.getValueForKey(key);
            if (spout == nullptr) break;
            const std::string share = "ConnectedSpoutProbability" + std::to_string(i);
            const Property* probability = p.getValueForKey(share);
            data.mSpoutConnections.push_back({held(spout->asString()),
                                              probability != nullptr ? probability->asFloat() : 1.0f});
            p.removeValueForKey(key);
            p.removeValueForKey(share);
            Logger::printf(kScreenEditorTag, Logger::SEV_DEBUG, "got connection property (%s)\n", key.c_str());
        }
        for (int i = 0;; ++i) {
            const std::string key = "ConnectedObject" + std::to_string(i);
            const Property* target = p.getValueForKey(key);
            if (target == nullptr) break;
            data.mConnectedObjects.insert(held(target->asString()));
            p.removeValueForKey(key);
            Logger::printf(kScreenEditorTag, Logger::SEV_DEBUG, "got switch connetion (%s)\n", key.c_str());
        }
        if (const Property* points = p.getValueForKey("PathPoints")) {
            Logger::printf(kScreenEditorTag, Logger::SEV_DEBUG, "got path (%s)\n", "PathPoints");
            for (const Vector2& point : Pipe::parsePathPoints(points->asString())) data.mPathPoints.push_back(point);
            p.removeValueForKey("PathPoints");
            data.mPathIsPointList = true;
        }
        for (int i = 0;; ++i) {
            const std::string key = "PathPos" + std::to_string(i);
            const Property* point = p.getValueForKey(key);
            if (point == nullptr) break;
            data.mPathPoints.push_back(point->asVector2());
            p.removeValueForKey(key);
            data.mPathIsPointList = false;
        }
        if (const Property* pathDefault = p.getValueForKey("PathEditorDefault")) {
            data.mPathEditorDefault = pathDefault->asInt() == 1;
            p.removeValueForKey("PathEditorDefault");
        }
        mObjectData.push_back(data);
        InteractiveObject::getDefaultProperties(data.mFilename,
                                                Quendal::makeCallback(this, &Screen_Editor::_gotDefaultProperties));
        if (auto* parent = dynamic_cast<Quendal::Node*>(object->getParent())) {
            const Vector2 position = object->getWorldPosition();
            const Vector2 scale = object->getWorldScale();
            const float angle = object->getWorldAngle();
            parent->removeChild(object);
            object->setLocalPosition(position);
            object->setLocalScale(scale);
            object->setLocalAngle(angle);
        }
    }
    // The names the load gave the goals' doors, each goal's in its place
    // among them all, a door that did not load and those of a goal kept
    // unread too: a save gives the doors the names the next load will, and
    // the links it writes as read follow them.
    mLevelDoorNamesAsRead.clear();
    for (const GoalOnLoad& goal : _goalsOnLoad()) {
        if (goal.record != nullptr) _getObject(goal.record->mObject)->mDoorNamesAsRead = goal.doorNames;
        mLevelDoorNamesAsRead.insert(goal.doorNames.begin(), goal.doorNames.end());
    }
    // The objects hold these links themselves, all but those to what is kept
    // unread (or made by what is, or made but not loaded), which no object
    // holds: the record keeps them, each under its key as read (its number
    // is its place among its kind).
    for (ObjectData& data : mObjectData) {
        PropertyList& p = data.mProperties;
        // A key that cannot name a goal's door does not reach one kept unread.
        auto take = [&](const std::string& key, bool mayNameDoor) {
            const Property* target = p.getValueForKey(key);
            if (target != nullptr &&
                (_isKeptUnread(target->asString()) || (mayNameDoor && _linksToKeptUnread(target->asString())))) {
                data.mKeptLinks.emplace_back(key, target->asString());
            }
            p.removeValueForKey(key);
        };
        for (const LevelFileModel::LinkKey& row : LevelFileModel::linkKeys()) {
            if (row.heldByRecord) continue;
            if (!row.numbered) {
                take(row.key, row.mayNameDoor);
                continue;
            }
            for (int i = 0; p.keyExists(row.key + std::to_string(i)); ++i) {
                take(row.key + std::to_string(i), row.mayNameDoor);
            }
        }
        // A numbered link past a gap is none (the loader stops at the gap):
        // kept, a link made later in the gap would make it one.
        std::vector<std::string> pastGap;
        for (const auto& entry : p) {
            size_t number = 0;
            const LevelFileModel::LinkKey* row = LevelFileModel::linkKeyOf(entry.first, number);
            bool companion = false;
            for (const LevelFileModel::LinkKey& other : LevelFileModel::linkKeys()) {
                const std::string stem = other.companion;
                companion = companion || (!stem.empty() && entry.first.size() > stem.size() &&
                                          entry.first.compare(0, stem.size(), stem) == 0 &&
                                          entry.first.find_first_not_of("0123456789", stem.size()) == std::string::npos);
            }
            if ((row != nullptr && row->numbered) || companion) pastGap.push_back(entry.first);
        }
        for (const std::string& key : pastGap) {
            Logger::printf(kScreenEditorTag, Logger::SEV_INFO, "level editor: '%s' %s lies past a gap; not a link\n",
                           data.mObject->getName(), key.c_str());
            p.removeValueForKey(key);
        }
    }
    mNextObjectNumber = int(mObjectData.size()) + 1;
    mLoaded = true;
    _noticeWhatWasNotRead();
    // Most levels have no groups, and so no group file.
    Quendal::FileManager::getInstancePtr()->readFileIfPresent(
        StringHelper::changeExtension(mLevelPath, ".editordata"),
        Quendal::makeCallback(this, &Screen_Editor::_gotEditorData), PropertyList(),
        Quendal::FileManager::PP_EXACT_NAME);
}

void Screen_Editor::_gotDefaultProperties(void* parameters) {
    const auto& answer = *static_cast<InteractiveObject::DefaultPropertiesCallbackParameters*>(parameters);
    Logger::printf(kScreenEditorTag, Logger::SEV_DEBUG, " got default props for %s\n", answer.path.c_str());
    for (ObjectData& data : mObjectData) {
        if (data.mFilename != answer.path) continue;
        Logger::printf(kScreenEditorTag, Logger::SEV_DEBUG, "filename match, setting default properties!\n");
        data.mDefaultProperties = answer.properties;
    }
}

void Screen_Editor::_gotEditorData(void* parameters) {
    _readEditorData(*static_cast<Quendal::FileManager::ReadFileCallbackParameters*>(parameters));
    // The level as loaded, groups and all, is the saved state.
    _markSaved();
}

void Screen_Editor::_readEditorData(Quendal::FileManager::ReadFileCallbackParameters& read) {
    std::unique_ptr<char[]> buffer(read.buffer);
    read.buffer = nullptr;
    mGroups.clear();
    mKeptGroupMembers.clear();
    if (read.result != Quendal::FileManager::RC_SUCCESS || !buffer) return;
    mGroupFileSeen = true;
    std::vector<std::vector<std::string>> groups;
    if (!LevelFileModel::readGroups(buffer.get(), read.length, groups)) {
        Logger::printf(kScreenEditorTag, Logger::SEV_ERROR, "level editor: group file of %s does not parse\n",
                       mLevelPath.c_str());
        return;
    }
    // A member the editor cannot show (kept unread, or a door of a goal kept
    // unread) stays in its group by its name as read: dropped, a save with
    // no edit took it out of the file.
    for (const std::vector<std::string>& names : groups) {
        std::set<InteractiveObject*>& group = mGroups.emplace_back();
        std::vector<std::string>& kept = mKeptGroupMembers.emplace_back();
        for (const std::string& name : names) {
            if (InteractiveObject* object = getObjectByName(LevelFileModel::nodeName(name))) {
                group.insert(object);
            } else if (_linksToKeptUnread(name)) {
                kept.push_back(name);
            }
        }
    }
}

// A level opened without all of its file must say so: it used to open as if
// whole, and the next save wrote what was shown over what was not.
void Screen_Editor::_noticeWhatWasNotRead() {
    const std::string file = NotificationSingleton::pathForNotice(mWorld->mLevelXmlName);
    if (mWorld->mLevelFileUnreadable) {
        _notice("Level file does not parse: " + file + " opened empty, and SAVE is off");
        return;
    }
    // Said now, before any work goes into a level SAVE refuses.
    if (const std::string shared = _sharedNamesText(_levelFileModel()); !shared.empty()) {
        _notice("SAVE is off: " + shared);
    }
    const std::vector<LevelFileModel::KeptObject>& kept = mWorld->mUnloadedObjects;
    if (kept.empty()) return;
    std::string names;
    for (const LevelFileModel::KeptObject& object : kept) names += (names.empty() ? "" : ", ") + object.name;
    _notice(std::to_string(kept.size()) + (kept.size() == 1 ? " object" : " objects") +
            " not loaded (definition failed), kept as read on save: " + names);
}

InteractiveObject* Screen_Editor::getObjectByName(const std::string& name) {
    const ObjectData* data = _getObjectByName(name);
    return data != nullptr ? data->mObject : nullptr;
}

bool Screen_Editor::_isKeptUnread(const std::string& name) const {
    return mWorld != nullptr && std::any_of(mWorld->mUnloadedObjects.begin(), mWorld->mUnloadedObjects.end(),
                                            [&name](const auto& o) { return o.name == name; });
}

std::vector<const LevelFileModel::KeptObject*> Screen_Editor::_keptUnreadOfKind(int kind) const {
    std::vector<const LevelFileModel::KeptObject*> out;
    if (mWorld == nullptr) return out;
    for (const LevelFileModel::KeptObject& object : mWorld->mUnloadedObjects) {
        const Property* type = object.properties.getValueForKey("Type");
        if (type != nullptr && InteractiveObject::objectTypeForName(type->asString()) == kind) out.push_back(&object);
    }
    return out;
}

// A goal kept unread made no doors, and a goal's door whose definition did
// not load is no object either: a name the load gave such a door that no
// live object has is one of them. How many doors a goal kept unread has may
// be in its missing definition, so while one is kept any name the game gives
// the objects it makes that no live object has is taken for one of its
// doors. Dropped, a generator's link to such a door left the goal, once it
// read again, lit by none: won at once.
bool Screen_Editor::_linksToKeptUnread(const std::string& target) const {
    if (_isKeptUnread(target)) return true;
    if (mWorld == nullptr || !LevelFileModel::isSkipped(target, std::string()) ||
        (mLevelDoorNamesAsRead.count(target) == 0 && _keptUnreadOfKind(InteractiveObject::OT_PORTAL).empty())) {
        return false;
    }
    return std::none_of(mWorld->mObjects.begin(), mWorld->mObjects.end(),
                        [&target](InteractiveObject* object) { return target == object->getName(); });
}

std::set<std::string> Screen_Editor::_namesInUse() const {
    std::set<std::string> names(mLevelDoorNamesAsRead.begin(), mLevelDoorNamesAsRead.end());
    auto linksIn = [&names](const PropertyList& properties) {
        for (const auto& entry : properties) {
            size_t number = 0;
            if (LevelFileModel::linkKeyOf(entry.first, number) != nullptr) names.insert(entry.second.asString());
        }
    };
    for (const ObjectData& data : mObjectData) {
        names.insert(data.mObject->getName());
        linksIn(data.mProperties);
        for (const SpoutConnection& link : data.mSpoutConnections) names.insert(link.mName);
        names.insert(data.mConnectedObjects.begin(), data.mConnectedObjects.end());
        for (const auto& link : data.mKeptLinks) names.insert(link.second);
    }
    // The objects kept unread are written back under their names and with
    // their links as read.
    if (mWorld != nullptr) {
        for (const LevelFileModel::KeptObject& kept : mWorld->mUnloadedObjects) {
            names.insert(kept.name);
            names.insert(kept.doorNames.begin(), kept.doorNames.end());
            linksIn(kept.properties);
        }
        for (InteractiveObject* object : mWorld->mObjects) names.insert(object->getName());
    }
    for (const std::vector<std::string>& members : mKeptGroupMembers) names.insert(members.begin(), members.end());
    return names;
}

std::string Screen_Editor::_freshName(const std::string& prefix) {
    const std::set<std::string> used = _namesInUse();
    for (;;) {
        std::string name = LevelFileModel::nodeName(prefix + std::to_string(mNextObjectNumber++));
        if (used.count(name) == 0) return name;
    }
}

void Screen_Editor::addObject(std::string objectFile) {
    if (mWorld == nullptr || !mLoaded) {
        Logger::printf(kScreenEditorTag, Logger::SEV_ERROR, "level editor: no level for new object %s\n",
                       objectFile.c_str());
        return;
    }
    mPendingNewFile = objectFile;
    const size_t before = mObjectData.size();
    InteractiveObject::getDefaultProperties(objectFile,
                                            Quendal::makeCallback(this, &Screen_Editor::_gotNewObjectDefaults));
    if (mObjectData.size() == before) {
        Logger::printf(kScreenEditorTag, Logger::SEV_ERROR, "level editor: no object made from %s\n",
                       objectFile.c_str());
        // A batch waiting for this object would never end.
        if (mBatchMode != BM_IDLE) {
            mBatchDone = true;
            mBatchIndex = int(mBatchPositions.size());
        }
    }
}

void Screen_Editor::_gotNewObjectDefaults(void* parameters) {
    const auto& answer = *static_cast<InteractiveObject::DefaultPropertiesCallbackParameters*>(parameters);
    const std::string objectFile = mPendingNewFile;
    Logger::printf(kScreenEditorTag, Logger::SEV_DEBUG, " got default props for NEW OBJECT %s\n", answer.path.c_str());
    // The properties the object is saved with make it, as the level loader
    // makes a saved one: a copy its source's, a new object its definition's.
    PropertyList properties;
    properties.setValueForKey("Filename", "/Tovik/Objects/" + StringHelper::removePath(objectFile));
    // A copy's path too (a pipe's, a moving plank's track): its record keeps
    // it out of the properties, and a copy without it saved none.
    ObjectData path;
    if (mBatchMode == BM_DUPLICATE && mBatchIndex >= 0 && size_t(mBatchIndex) < mBatchSources.size()) {
        if (const ObjectData* source = _getObject(mBatchSources[size_t(mBatchIndex)])) {
            properties = source->mProperties;
            path.mPathPoints = source->mPathPoints;
            path.mPathIsPointList = source->mPathIsPointList;
            path.mPathEditorDefault = source->mPathEditorDefault;
        }
    }
    for (const auto& [key, value] : answer.properties) {
        if (!properties.keyExists(key)) properties.setValueForKey(key, value);
    }
    const Property* typeValue = properties.getValueForKey("Type");
    const std::string type = typeValue != nullptr ? StringHelper::toLower(typeValue->asString()) : std::string();
    std::string prefix = "Object";
    for (const NewKind& kind : kNewKinds) {
        if (type == kind.type) prefix = kind.prefix;
    }
    InteractiveObject* object = mWorld->addObject(
        {.name = _freshName(prefix), .file = objectFile, .position = mCameraPos, .angle = 0.0f, .properties = properties});
    if (object == nullptr) return;
    // The world names a new goal's doors past the live objects' names only:
    // a door of a goal kept unread is none, and a link to it would reach the
    // new door instead.
    if (const std::vector<InteractiveObject*> doors = _madeWith(object); !doors.empty()) {
        std::set<std::string> used = _namesInUse();
        int number = 0;
        for (InteractiveObject* door : doors) {
            std::string name;
            do {
                name = "PORTAL_DOOR_" + std::to_string(number++);
            } while (used.count(name) != 0);
            door->setName(name);
            used.insert(name);
        }
    }
    ObjectData data;
    data.mFilename = objectFile;
    data.mObject = object;
    data.mProperties = properties;
    data.mDefaultProperties = answer.properties;
    data.mPathPoints = path.mPathPoints;
    data.mPathIsPointList = path.mPathIsPointList;
    data.mPathEditorDefault = path.mPathEditorDefault;
    mObjectData.push_back(data);
    if (object->mObjectType == InteractiveObject::OT_PIPE && !data.mPathPoints.empty()) {
        static_cast<Pipe*>(object)->updateCollisionByPath(data.mPathPoints);
        static_cast<Pipe*>(object)->updateVisualsByPath(data.mPathPoints);
    }
    // A goal's doors are the world's level objects, with records as a load gives them.
    for (InteractiveObject* made : _madeWith(object)) {
        ObjectData record;
        record.mFilename = made->mObjectFile;
        record.mObject = made;
        record.mProperties = made->mProperties;
        mObjectData.push_back(record);
    }
    if (mBatchMode != BM_PATH && mBatchMode != BM_DUPLICATE) {
        selectObject(nullptr, false);
        selectObject(object, true);
    }
    for (ObjectData& record : mObjectData) {
        if (record.mFilename != objectFile) continue;
        Logger::printf(kScreenEditorTag, Logger::SEV_DEBUG, "filename match, setting default properties!\n");
        record.mDefaultProperties = answer.properties;
        for (const auto& [key, value] : answer.properties) {
            if (!record.mProperties.keyExists(key)) record.mProperties.setValueForKey(key, value);
        }
    }
    // A batch may take the new object out again (a path piece with no width).
    const bool isPipe = object->mObjectType == InteractiveObject::OT_PIPE;
    if (mBatchMode == BM_PATH || mBatchMode == BM_DUPLICATE) _continueBatch(object);
    mHiddenWhenCovered = true;
    if (isPipe && _getObject(object) != nullptr) _drawNewPipePath(static_cast<Pipe*>(object));
}

// A pipe picked from the palette is useless without a path: the palette gives
// way to the object editor in path mode, with a first path at the pipe.
void Screen_Editor::_drawNewPipePath(Pipe* pipe) {
    auto* palette = dynamic_cast<Screen_EditorObjectSelect*>(ScreenManager::getScreenWithName(ST_EditorObjectSelect));
    if (palette == nullptr) return;
    palette->mCloseAfterPick = false;
    mHiddenWhenCovered = false;
    const Vector2 p = pipe->getWorldPosition();
    PropertyList props;
    props.setValueForKey("ObjectName", pipe->getName());
    props.setValueForKey("CamPos", mCameraPos);
    props.setValueForKey("CamSize", mCameraSize);
    props.setValueForKey("PathMode", 1);
    props.setValueForKey("DrawObject", 0);
    if (pipe->mPipeType == Pipe::PT_SMOOTH) {
        props.setValueForKey("PathIsCurve", 1);
        props.setValueForKey("PathPoint0", p);
        props.setValueForKey("PathPoint1", p + Vector2(3.0f, 0.0f));
        props.setValueForKey("PathPoint2", p + Vector2(5.0f, 3.0f));
        props.setValueForKey("PathPoint3", p + Vector2(5.0f, 5.0f));
    } else {
        props.setValueForKey("PathPoint0", p - Vector2(1.5f, 0.0f));
        props.setValueForKey("PathPoint1", p + Vector2(1.5f, 0.0f));
    }
    ScreenManager::popScreen(false);
    ScreenManager::pushScreen(ST_EditorObjectEditor, props);
    ScreenManager::commitScreenChanges();
}

void Screen_Editor::beingStacked() {
    ZQScreen::beingStacked();
    mIsTop = false;
}

void Screen_Editor::regainedTop() { mIsTop = true; }

void Screen_Editor::update(float dt, bool isTop) {
    mIsTop = isTop;
    // Once the question has gone: the editor may be under test play (F9).
    const Quendal::GameScreen* top = ScreenManager::peekTop();
    if (mConfirmedAction != LA_NONE && (isTop || (top != nullptr && top->mName != ST_Dialogue))) {
        const LeaveAction action = mConfirmedAction;
        mConfirmedAction = LA_NONE;
        _leave(action);
        return;
    }
    // A batch that laid nothing has no positions: it is over as well (the
    // unsigned "size - 1" alone would keep it running, and the canvas dead).
    if (mBatchDone && (mBatchPositions.empty() || unsigned(mBatchIndex) >= unsigned(mBatchPositions.size()) - 1u)) {
        mBatchDone = false;
        mBatchMode = BM_IDLE;
    }
    if (isTop) mWidgetMgr->update(dt);
    _updateToolbar(dt);
    if (!isTop && !mHiddenWhenCovered) {
        // The object editor's path is drawn over this level: both show one view.
        // A definition is edited in a view of its own about the origin, which
        // is no view of the level (the level stays in sight over it while a
        // question covers both).
        auto* objectEditor =
            dynamic_cast<Screen_EditorObjectEditor*>(ScreenManager::getScreenWithName(ST_EditorObjectEditor));
        if (objectEditor != nullptr && objectEditor->mPathMode) {
            mCameraPos = objectEditor->mCameraPos;
            mCameraSize = objectEditor->mCameraSize;
        }
    }
}

void Screen_Editor::_pageToolbar(int direction) {
    if (mToolbarTimer != 0.0f) return;
    if (direction > 0) {
        if (mToolbarPage + 1 > 3) return;
        ++mToolbarPage;
        mToolbarDirection = 1.0f;
    } else {
        if (mToolbarPage < 1) return;
        --mToolbarPage;
        mToolbarDirection = -1.0f;
    }
    mToolbarTimer = kToolbarSlideTime;
}

void Screen_Editor::_updateToolbar(float dt) {
    if (!(mToolbarTimer > 0.0f)) return;
    const float k = 6.6666665f;
    const float t0 = mToolbarTimer;
    const float t1 = std::max(t0 - dt, 0.0f);
    mToolbarTimer = t1;
    const float d = mToolbarDirection * mToolbarSlide * ((1.0f - std::min(1.0f, t1 * k)) - (1.0f - std::min(1.0f, t0 * k)));
    for (int id = 10; id <= 33; ++id) {
        if (Widget* widget = mWidgetMgr->getWidget(id)) widget->applyPositionOffset(Vector2(0.0f, d));
    }
    const int a = t1 * k <= 0.0f ? 0 : int(std::min(1.0f, t1 * k) * 255.0f);
    auto tint = [this](int id, int value) {
        Widget* widget = mWidgetMgr->getWidget(id);
        if (widget == nullptr || widget->mWidgetType != Quendal::WT_PUSH_BUTTON) return;
        auto* button = static_cast<Quendal::Widget_PushButton*>(widget);
        const auto c = static_cast<unsigned char>(value);
        button->mColor = Color(c, c, c, c);
        button->mTextColor = Color(c, c, c, c);
    };
    const bool firstFrame = std::fabs(t1 + dt - kToolbarSlideTime) < 1e-5f;
    if (mToolbarPage == 0) {
        tint(W_PREVIOUS_PAGE, a);
        if (t1 == 0.0f) {
            if (Widget* w = mWidgetMgr->getWidget(W_PREVIOUS_PAGE)) w->mVisible = false;
        }
    } else if (mToolbarPage == 3) {
        tint(W_NEXT_PAGE, a);
        if (t1 == 0.0f) {
            if (Widget* w = mWidgetMgr->getWidget(W_NEXT_PAGE)) w->mVisible = false;
        }
    } else if (mToolbarPage == 1 && mToolbarDirection > 0.0f) {
        tint(W_PREVIOUS_PAGE, 255 - a);
        if (firstFrame) {
            if (Widget* w = mWidgetMgr->getWidget(W_PREVIOUS_PAGE)) w->mVisible = true;
        }
    } else if (mToolbarPage == 2 && mToolbarDirection < 0.0f) {
        tint(W_NEXT_PAGE, 255 - a);
        if (firstFrame) {
            if (Widget* w = mWidgetMgr->getWidget(W_NEXT_PAGE)) w->mVisible = true;
        }
    }
}

void Screen_Editor::handleEvent(int id, const Widget::WidgetActionRet& ret, Widget*) {
    switch (id) {
        case W_CANVAS: _handleCanvasEvent(ret); break;
        case W_BACK: backKeyPressed(); break;
        case W_TEST_PLAY: _testPlay(); break;
        case W_NEXT_PAGE: _pageToolbar(+1); break;
        case W_PREVIOUS_PAGE: _pageToolbar(-1); break;
        case W_PALETTE:
            mHiddenWhenCovered = true;
            ScreenManager::pushScreen(ST_EditorObjectSelect, PropertyList());
            ScreenManager::commitScreenChanges();
            break;
        case W_DELETE: _deleteSelection(); break;
        case W_TO_FRONT: _order(true); break;
        case W_TO_BACK: _order(false); break;
        case W_SAVE: _save(); break;
        case W_RELOAD: _reload(); break;
        case W_LINK: _toggleLink(); break;
        case W_DUPLICATE: _paste(); break;
        case W_SNAP: _toggleSnap(); break;
        case W_GHOST: _toggleGhost(); break;
        case W_GROUP: _toggleGroup(); break;
        case W_SELECT_ALL: _selectAll(); break;
        case W_PATH_PIECES:
            if (mSelection.size() == 2) {
                mBatchMode = BM_PATH;
                mBatchPositions.clear();
                mBatchIndex = -1;
                mPathKind = "locking";
                for (const auto& entry : mSelection) {
                    ObjectData* data = _getObject(entry.first);
                    if (data != nullptr && StringHelper::stringContains(data->mFilename, "smooth")) mPathKind = "smooth";
                }
                addObject("/Tovik/Objects/path_" + mPathKind + "_mid.hs");
            }
            break;
        case W_EDIT_OBJECT: _editObject(); break;
        default: break;
    }
}

void Screen_Editor::_reload() {
    if (!_askBeforeDropping(LA_RELOAD)) _leave(LA_RELOAD);
}

void Screen_Editor::_leave(LeaveAction action) {
    if (action == LA_CLOSE) {
        // The edits are given up: the shell's quit ends the program, and a
        // close meanwhile is held no more.
        mLeaving = true;
        if (mQuitProgram) mQuitProgram();
        return;
    }
    if (action == LA_BACK) {
        mLeaving = true;
        PropertyList props;
        for (size_t i = 0; i < mFolders.size(); ++i) props.setValueForKey("Folder" + std::to_string(i), mFolders[i]);
        props.setValueForKey("FolderSize", int(mFolders.size()));
        props.setValueForKey("EditMode", 1);
        ScreenSettings::goEditorLevelSelect(props);
        return;
    }
    Quendal::TextureManager::getManager()->clearTexture(mLevelPath);
    ScreenManager::popAllScreens();
    PropertyList props;
    props.setValueForKey("Level", mLevelPath);
    props.setValueForKey("CameraSize", mCameraSize);
    props.setValueForKey("CameraPos", mCameraPos);
    for (size_t i = 0; i < mFolders.size(); ++i) props.setValueForKey("Folder" + std::to_string(i), mFolders[i]);
    props.setValueForKey("FolderSize", int(mFolders.size()));
    ScreenManager::pushScreen(ST_Editor, props);
    ScreenManager::commitScreenChanges();
}

void Screen_Editor::_camera(const Widget::WidgetActionRet& ret) {
    auto* canvas = dynamic_cast<Quendal::Widget_Canvas*>(mWidgetMgr->getWidget(W_CANVAS));
    if (canvas == nullptr || canvas->mFinger == nullptr) return;
    const Vector2 screen = ScreenCoord::sScreenSize;
    const Vector2 now = canvas->mFinger->position;
    const Vector2 before = canvas->mFinger->lastPosition;
    if (ret.valInt1 == Quendal::Widget_Canvas::CE_DRAG) {
        mCameraPos.X += mCameraSize.X * (before.X - now.X) / screen.X;
        mCameraPos.Y += mCameraSize.Y * (now.Y - before.Y) / screen.Y;
    } else if (ret.valInt1 == Quendal::Widget_Canvas::CE_PINCH && canvas->mSecondFinger != nullptr) {
        const Vector2 now2 = canvas->mSecondFinger->position;
        const Vector2 before2 = canvas->mSecondFinger->lastPosition;
        const float d0 = (before - before2).length();
        const float d1 = (now - now2).length();
        const Vector2 old = mCameraSize;
        const float w = old.X + old.X * (d0 - d1) / screen.X;
        if (!(w > 0.0f) || !std::isfinite(w)) return;
        mCameraSize = Vector2(w, w * screen.Y / screen.X);
        const Vector2 midBefore = (before + before2) * 0.5f;
        const Vector2 midNow = (now + now2) * 0.5f;
        mCameraPos.X += old.X * (midBefore.X - midNow.X) / screen.X;
        mCameraPos.Y += old.Y * (midNow.Y - midBefore.Y) / screen.Y;
    }
}

void Screen_Editor::backKeyPressed() {
    if (mLeaving || mAskedAction != LA_NONE) return;
    if (!_askBeforeDropping(LA_BACK)) _leave(LA_BACK);
}

bool Screen_Editor::holdWindowClose(std::function<void()> quit) {
    if (mLeaving || mConfirmedAction != LA_NONE) return false;
    if (mAskedAction != LA_NONE) return true;
    if (!_askBeforeDropping(LA_CLOSE)) return false;
    mQuitProgram = std::move(quit);
    return true;
}

void Screen_Editor::touchDown(int touchId, Vector2 position) { ZQScreen::touchDown(touchId, position); }
void Screen_Editor::touchMoved(int touchId, Vector2 position, Vector2 lastPosition) {
    ZQScreen::touchMoved(touchId, position, lastPosition);
}
void Screen_Editor::touchUp(int touchId, Vector2 position) { ZQScreen::touchUp(touchId, position); }

void Screen_Editor::accelerometerChanged(float x, float, float) {
    if (mWorld != nullptr) mWorld->setAccelerometer(Vector2(x, -1.0f));
}

void Screen_Editor::draw(int layer) {
    if (!mLoaded || mWorld == nullptr) return;
    if (!mIsTop && mHiddenWhenCovered) return;
    if (layer == 1) {
        if (!mIsTop) return;
        _drawWidgets();
        return;
    }
    if (layer != 0) return;
    // The play screen's projection (depth -1..1): the world steps its layers
    // back from z = 0, and a nearer far plane would clip the deeper ones.
    Quendal::SpriteBatch::setCameraProjectionMatrix(mCameraPos, mCameraSize);
    // The world's draw flushes the batch it is given and hands it back
    // started again, so the backdrop goes in with the world's first flush.
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (mBackgroundTexture) {
        const Vector2 size = mWorld->mBounds.Max - mWorld->mBounds.Min;
        mSpriteBatch.drawQuad(mBackgroundTexture, Vector2(0.0f, 0.0f), 0.0f, Vector2(size.X, -size.Y), Color::White);
    }
    mWorld->draw(&mSpriteBatch, mCameraPos, mCameraSize, World::DP_TERRAIN | World::DP_FLUID);
    mSpriteBatch.flush();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Quendal::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (int drawLayer = 0; drawLayer < 3; ++drawLayer) {
        mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
        for (const ObjectData& data : mObjectData) {
            if (data.mSelectable) {
                data.mObject->drawBackground(&mSpriteBatch, InteractiveObject::DrawLayer(drawLayer), false, 0.2f);
            }
        }
        for (const ObjectData& data : mObjectData) {
            if (data.mSelectable) data.mObject->draw(&mSpriteBatch, InteractiveObject::DrawLayer(drawLayer), false, 0.2f);
        }
        mSpriteBatch.flush();
    }
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    _drawSelection();
    mSpriteBatch.flush();
}

}  // namespace Tovik
