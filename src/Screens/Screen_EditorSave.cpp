// The level editor's save and test play: the records and the world become a
// LevelFileModel, which writes the level object file and the group file.

#include "Screens/Screen_Editor.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Interactive/Door.h"
#include "Interactive/Fan.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/Generator.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Portal.h"
#include "Interactive/Spout.h"
#include "Interactive/WaterBalloon.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Screen_Dialogue.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/LevelFileModel.h"
#include "World/World.h"

#include <algorithm>
#include <limits>

namespace Tovik {

using Quendal::Logger;
using Quendal::Property;
using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::StringHelper;
using Quendal::Vector2;

namespace {

const char* const kScreenEditorSaveTag = "TOVIK";

// The name of a linked object when it is one of the level's records.
template <class T>
const char* recordName(Screen_Editor& editor, T* target) {
    auto* object = static_cast<InteractiveObject*>(target);
    if (object == nullptr || editor._getObject(object) == nullptr) return nullptr;
    return object->getName();
}

}  // namespace

// What the notices say of objects sharing a name, or "" when none do.
std::string Screen_Editor::_sharedNamesText(const LevelFileModel& model) {
    std::string names;
    for (const std::string& name : model.sharedNames()) names += (names.empty() ? "'" : ", '") + name + "'";
    if (names.empty()) return names;
    return "objects share the name " + names + " (a name keeps its first " +
           std::to_string(LevelFileModel::kNameLength) +
           " bytes, cut between characters); delete or rename all but one";
}

// The goals in the order a save writes them, the objects kept unread among
// the records at their places (as LevelFileModel writes them), each goal's
// doors named by its place among them all (World::_createGoalDoors): a goal
// kept unread counts with the doors its file gives it. The names go by this
// place, whatever the doors are called now (a goal placed in this session
// named its doors past the names in use).
std::vector<Screen_Editor::GoalOnLoad> Screen_Editor::_goalsOnLoad() const {
    std::vector<GoalOnLoad> goals;
    std::vector<int> counts;
    const std::vector<const LevelFileModel::KeptObject*> kept = _keptUnreadOfKind(InteractiveObject::OT_PORTAL);
    size_t next = 0;
    auto keepUpTo = [&](size_t place) {
        for (; next < kept.size() && kept[next]->place <= place; ++next) {
            goals.push_back({.kept = kept[next]});
            counts.push_back(Portal::numberOfDoors(kept[next]->properties, Portal::kDefaultNumberDoors));
        }
    };
    for (size_t i = 0; i < mObjectData.size(); ++i) {
        keepUpTo(i);
        const ObjectData& data = mObjectData[i];
        if (data.mObject->mObjectType != InteractiveObject::OT_PORTAL ||
            LevelFileModel::isSkipped(data.mObject->getName(), data.mFilename)) {
            continue;
        }
        // All the doors the next load makes, one whose definition did not
        // load (and so is no object) among them.
        goals.push_back({.record = &data});
        counts.push_back(static_cast<const Portal*>(data.mObject)->mNumberDoors);
    }
    keepUpTo(std::numeric_limits<size_t>::max());
    const std::vector<std::vector<std::string>> names = World::_goalDoorNames(counts);
    for (size_t g = 0; g < goals.size(); ++g) goals[g].doorNames = names[g];
    return goals;
}

// A door of a goal read with the level is its goal's door by the name it was
// read under (a door that did not load leaves a gap among the goal's doors);
// one of a goal placed since by its place among them.
std::map<InteractiveObject*, std::string> Screen_Editor::_goalDoorNamesOnLoad() const {
    std::map<InteractiveObject*, std::string> out;
    for (const GoalOnLoad& goal : _goalsOnLoad()) {
        if (goal.record == nullptr) continue;
        const std::vector<InteractiveObject*> doors = _madeWith(goal.record->mObject);
        const std::vector<std::string>& read = goal.record->mDoorNamesAsRead;
        for (size_t j = 0; j < doors.size(); ++j) {
            const size_t place =
                read.empty() ? j : size_t(std::find(read.begin(), read.end(), doors[j]->getName()) - read.begin());
            if (place < goal.doorNames.size()) out[doors[j]] = goal.doorNames[place];
        }
    }
    return out;
}

std::map<std::string, std::string> Screen_Editor::_doorRenames() const {
    std::map<std::string, std::string> renames;
    for (const std::string& name : mLevelDoorNamesAsRead) renames[name] = "";
    for (const GoalOnLoad& goal : _goalsOnLoad()) {
        const std::vector<std::string>& read =
            goal.record != nullptr ? goal.record->mDoorNamesAsRead : goal.kept->doorNames;
        for (size_t j = 0; j < read.size() && j < goal.doorNames.size(); ++j) renames[read[j]] = goal.doorNames[j];
    }
    return renames;
}

std::map<std::string, std::string> Screen_Editor::_linkNamesOnSave() const {
    std::map<std::string, std::string> names = _doorRenames();
    for (const std::string& name : mDeletedNames) names.emplace(name, "");
    for (const ObjectData& data : mObjectData) names[data.mObject->getName()] = data.mObject->getName();
    for (const auto& [door, name] : _goalDoorNamesOnLoad()) names[door->getName()] = name;
    return names;
}

LevelFileModel Screen_Editor::_levelFileModel() {
    LevelFileModel model;
    model.renames = _linkNamesOnSave();
    // Every link the editor holds is written by the name its target has on
    // the next load; one to a target gone is taken out.
    const std::map<std::string, std::string>& names = model.renames;
    auto written = [&names](const std::string& target) {
        const auto found = names.find(target);
        return found != names.end() ? found->second : target;
    };
    for (ObjectData& data : mObjectData) {
        InteractiveObject* object = data.mObject;
        LevelFileModel::Object out;
        out.name = object->getName();
        out.filename = data.mFilename;
        out.position = object->getWorldPosition();
        out.angle = object->getWorldAngle();
        // The record keeps the angle it was saved with.
        data.mProperties.setValueForKey("Angle", LevelFileModel::angleProperty(out.angle));
        out.properties = data.mProperties;
        if (const Quendal::Property* parent = out.properties.getValueForKey("Parent")) {
            const std::string onLoad = written(parent->asString());
            if (onLoad.empty()) {
                out.properties.removeValueForKey("Parent");
            } else if (onLoad != parent->asString()) {
                out.properties.setValueForKey("Parent", onLoad);
            }
        }
        out.defaultProperties = data.mDefaultProperties;
        for (const SpoutConnection& link : data.mSpoutConnections) {
            const std::string onLoad = written(link.mName);
            if (!onLoad.empty()) out.spoutConnections.push_back({onLoad, link.mProbability});
        }
        for (const std::string& target : data.mConnectedObjects) {
            const std::string onLoad = written(target);
            if (!onLoad.empty()) out.connectedObjects.insert(onLoad);
        }
        out.keptLinks = data.mKeptLinks;
        auto link = [&out, &written](const std::string& key, const char* name) {
            if (name == nullptr) return;
            const std::string onLoad = written(name);
            if (!onLoad.empty()) out.objectLinks.emplace_back(key, onLoad);
        };
        switch (object->mObjectType) {
            case InteractiveObject::OT_WATER_BALLOON:
                link("ConnectedSpout", recordName(*this, static_cast<WaterBalloon*>(object)->getAttachedSpout()));
                break;
            case InteractiveObject::OT_SPOUT: {
                auto* spout = static_cast<Spout*>(object);
                link("ConnectedConverter", recordName(*this, spout->mConverter));
                for (Generator* generator : spout->mGenerators) {
                    link("ConnectedGenerator", recordName(*this, generator));
                }
                break;
            }
            case InteractiveObject::OT_FAN:
                // Blowers too: "FanType" is only the look, and any fan tied to a
                // drain runs with the drain's vacuum.
                link("ConnectedSpout", recordName(*this, static_cast<Fan*>(object)->mConnectedDrain));
                break;
            case InteractiveObject::OT_GENERATOR:
                for (Door* door : static_cast<Generator*>(object)->mDoors) {
                    link("ConnectedDoor", recordName(*this, door));
                }
                break;
            default: break;
        }
        // The record took the flag out of the properties; without it here a
        // save would lose it (a definition's own default still leaves it out).
        if (data.mPathEditorDefault) out.properties.setValueForKey("PathEditorDefault", 1);
        out.pathIsPointList = data.mPathIsPointList;
        out.pathPoints = data.mPathPoints;
        model.objects.push_back(out);
    }
    if (mWorld != nullptr) {
        model.keptObjects = mWorld->mUnloadedObjects;
        model.levelProperties = mWorld->mLevelProperties;
        for (const World::RegionInfo& region : mWorld->mRegions) {
            model.regions.push_back({region.topLeft, region.bottomRight, region.properties});
        }
    }
    // Members in the level's object order: the set's own order is that of
    // the objects' addresses, which differ from one run to the next, and two
    // saves of one level would then differ.
    // A goal's door by the name the next load gives it, as any link, and
    // the members kept unread after the live ones, in their order as read.
    for (size_t g = 0; g < mGroups.size(); ++g) {
        std::vector<std::string>& members = model.groups.emplace_back();
        for (const ObjectData& data : mObjectData) {
            if (mGroups[g].count(data.mObject) != 0) members.push_back(written(data.mObject->getName()));
        }
        if (g < mKeptGroupMembers.size()) {
            for (const std::string& name : mKeptGroupMembers[g]) {
                if (const std::string onLoad = written(name); !onLoad.empty()) members.push_back(onLoad);
            }
        }
    }
    return model;
}

bool Screen_Editor::_writeLevel(const std::string& path, LevelFileModel::Write& editorData, bool emptyWhenNone) {
    editorData = LevelFileModel::Write::Nothing;
    const LevelFileModel model = _levelFileModel();
    // Written, two such objects would come back as one name, and a link to
    // either could reach the other.
    if (const std::string shared = _sharedNamesText(model); !shared.empty()) {
        _notice("Level not saved: " + shared);
        return false;
    }
    if (!model.writeLevelFile(path)) {
        _notice("Level not saved: could not write " + NotificationSingleton::pathForNotice(path));
        return false;
    }
    _noticeGoalsWithoutGenerator(model);
    const std::string groups = StringHelper::changeExtension(path, ".editordata");
    editorData = model.writeEditorData(groups, emptyWhenNone);
    if (editorData == LevelFileModel::Write::Failed) {
        _notice("Groups not saved: could not write or remove " + NotificationSingleton::pathForNotice(groups));
    }
    return true;
}

// A goal none of whose doors a generator lights stands open from the start:
// the level is won within a second, with no digging. Deleting or unlinking a
// goal's generator, or copying a goal, leaves one so, and nothing else shows
// it before the level is played. A goal lit on one door of several is not
// won idle: its lit door waits for its water. Counted from what is written,
// by the names the next load gives the doors: a generator kept unread lights
// the doors it links to once it reads, and a goal kept unread is lit or not
// as any other.
void Screen_Editor::_noticeGoalsWithoutGenerator(const LevelFileModel& model) {
    const std::set<std::string> lit = model.litDoors();
    std::string goals;
    for (const GoalOnLoad& goal : _goalsOnLoad()) {
        if (std::any_of(goal.doorNames.begin(), goal.doorNames.end(),
                        [&lit](const std::string& door) { return lit.count(door) != 0; })) {
            continue;
        }
        goals += (goals.empty() ? "" : ", ") +
                 (goal.record != nullptr ? std::string(goal.record->mObject->getName()) : goal.kept->name);
    }
    if (!goals.empty()) _notice("No generator lights goal " + goals + ": the level is won without digging");
}

bool Screen_Editor::saveLevel(std::string path, bool& wroteEditorData) {
    LevelFileModel::Write editorData = LevelFileModel::Write::Nothing;
    const bool written = _writeLevel(path, editorData, false);
    wroteEditorData = editorData == LevelFileModel::Write::Written;
    return written && editorData != LevelFileModel::Write::Failed;
}

bool Screen_Editor::saveEditorMetafile(std::string path) {
    return _levelFileModel().writeEditorData(path) == LevelFileModel::Write::Written;
}

// The developer sees a failed save where they are looking; the log alone
// went unnoticed, and the file on disk is still the old one.
void Screen_Editor::_notice(const std::string& text) {
    Logger::printf(kScreenEditorSaveTag, Logger::SEV_ERROR, "level editor: %s\n", text.c_str());
    NotificationSingleton::getInstancePtr()->notify(text, "standard", kNoticeSeconds, 0);
}

void Screen_Editor::_save() {
    const std::string name = StringHelper::removePath(StringHelper::changeExtension(mLevelPath, ".xml"));
    const std::string path = GameSettings::UserStoreBasePath + "/Tovik/Levels/" + name;
    // What the editor showed of such a file is not the level: saved, it
    // would replace the file with what little was read.
    if (mWorld != nullptr && mWorld->mLevelFileUnreadable) {
        _notice("Level not saved: its file did not parse when loaded. Mend it and LOAD.");
        return;
    }
    LevelFileModel::Write editorData = LevelFileModel::Write::Nothing;
    if (!_writeLevel(path, editorData, mGroupFileSeen)) return;
    _markSaved();
    if (editorData == LevelFileModel::Write::Written) mGroupFileSeen = true;
    std::string dest = "Content/Tovik/Levels/";
    for (const std::string& folder : mFolders) dest += folder + "/";
    dest += name;
    auto upload = [](const std::string& source, const std::string& destination) {
        Quendal::Message message(Quendal::MC_GENERAL, MID_UploadDevFile);
        message.mProperties.setValueForKey("src", source);
        message.mProperties.setValueForKey("dest", destination);
        Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
    };
    upload(path, dest);
    if (editorData == LevelFileModel::Write::Written) {
        upload(StringHelper::changeExtension(path, ".editordata"), StringHelper::changeExtension(dest, ".editordata"));
    }
}

void Screen_Editor::_markSaved() { mSavedText = _levelFileModel().text(); }

bool Screen_Editor::_hasUnsavedEdits() { return mLoaded && _levelFileModel().text() != mSavedText; }

bool Screen_Editor::_askBeforeDropping(LeaveAction action) {
    if (!_hasUnsavedEdits()) return false;
    mAskedAction = action;
    // The level stays in sight under the question; the answer gives back
    // what the screens beneath it had.
    mHiddenBeforeQuestion = mHiddenWhenCovered;
    mHiddenWhenCovered = false;
    PropertyList props;
    props.setValueForKey("DialogueType", int(Screen_Dialogue::DT_QUESTION));
    props.setValueForKey("Header", "Edits not saved");
    props.setValueForKey("Body", action == LA_RELOAD  ? "Load the level again and drop them?"
                                 : action == LA_CLOSE ? "Quit and drop them?"
                                                      : "Leave the level and drop them?");
    props.setValueForKey("ID", kUnsavedDialogueId);
    ScreenSettings::goDialogue(props);
    return true;
}

bool Screen_Editor::messageRx(const Quendal::Message& message) {
    if (mAskedAction == LA_NONE || (message.mID != MID_DialogueYes && message.mID != MID_DialogueNo)) return false;
    const Property* id = message.mProperties.getValueForKey("ID");
    if (id == nullptr || id->asInt() != kUnsavedDialogueId) return false;
    // Done once the dialogue has gone: it is still the top screen now.
    if (message.mID == MID_DialogueYes) mConfirmedAction = mAskedAction;
    mAskedAction = LA_NONE;
    mHiddenWhenCovered = mHiddenBeforeQuestion;
    return true;
}

void Screen_Editor::_testPlay() {
    const std::string path = GameSettings::UserStoreBasePath + "/metaTemp.xml";
    bool wroteEditorData = false;
    if (!saveLevel(path, wroteEditorData)) {
        Logger::printf(kScreenEditorSaveTag, Logger::SEV_ERROR, "level editor: no test play without %s\n",
                       path.c_str());
        return;
    }
    mHiddenWhenCovered = true;
    PropertyList props;
    props.setValueForKey("Level", mLevelPath);
    props.setValueForKey("CameraSize", Vector2(64.0f, 96.0f));
    props.setValueForKey("CameraPos", Vector2(0.0f, 0.0f));
    props.setValueForKey("PackName", "");
    props.setValueForKey("Name", "WIP");
    props.setValueForKey("CameFromEditor", 1);
    props.setValueForKey("MetaFile", path);
    ScreenManager::pushScreen(ST_Game, props);
    ScreenManager::commitScreenChanges();
    selectObject(nullptr, false);
}

}  // namespace Tovik
