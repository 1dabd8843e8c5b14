// The rest of a level load after the terrain: the object file with the
// level's properties, regions and objects, the villain story's evil object,
// the story characters and the game state; then the objects' load reports,
// the grid work some objects need around them, and the end of the load.

#include "World/World.h"

#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Particles/RibbonParticleSet.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "IO/XML.h"
#include "Interactive/AlgaeHider.h"
#include "Interactive/Door.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Pipe.h"
#include "Interactive/Portal.h"
#include "Interactive/Spout.h"
#include "Interactive/Switch.h"
#include "Math/Curve.h"
#include "Math/CurveManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"
#include "World/WorldCharacter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Tovik {

using Quendal::DatabaseIterator;
using Quendal::DatabaseValue;
using Quendal::DatabaseValues;
using Quendal::FileManager;
using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::StringHelper;
using Quendal::Vector2;

namespace {

// The answer of one object's definition, read once init has returned.
struct LoadResult : Quendal::Callback {
    // Stays -1 until the definition answers, so addObject also counts an init that returns without
    // an answer as a failed load.
    int result = -1;
    void invoke(void* parameters) override {
        result = static_cast<InteractiveObject::LoadedCallbackParameters*>(parameters)->result;
    }
};

const char* const kLoadTag = "SVK";

// The two files are matched by their whole path in _adjustedObjectFile, so a level that writes the
// path in another form keeps its file unchanged.
const char* const kStarFile = "/Tovik/Objects/star.hs";
const char* const kSteamStarFile = "/Tovik/Objects/star_steam.hs";

// The villain story's evil object, the portal door's actor and the agents
// story's prop; the hero, villain and agent are 1000, 1001 and 1002.
const int kHeroActorId = 1000;
const int kVillainActorId = 1001;
const int kAgentActorId = 1002;
const int kPortalDoorActorId = 1007;
const int kPropActorId = 1008;

// The attribute's text, empty when absent.
std::string attribute(xmlNodePtr node, const char* name) {
    std::string text;
    Quendal::XML::readString(node, name, text);
    return text;
}

// "3,7" gives X 3 and Y 7. With a single number the result is false although X may already have
// been written, so a caller must drop the cell when this fails.
bool parseCell(const std::string& text, GridCell& cell) {
    return std::sscanf(text.c_str(), "%i,%i", &cell.X, &cell.Y) == 2;
}

// A missing key and an empty text give the same answer here; a caller that must tell them apart
// has to ask the property list itself.
std::string stringProperty(const PropertyList& properties, const std::string& key) {
    const Quendal::Property* p = properties.getValueForKey(key);
    return p != nullptr ? p->asString() : std::string();
}

// The kind behind an object of that kind's type number. Only objects of the
// kind's own class carry its number (InteractiveObject::createObjectForType),
// so the cast is sound; see _objectOf for the address.
template <typename Kind>
Kind* kindOf(InteractiveObject* object) {
    return static_cast<Kind*>(static_cast<void*>(object));
}

// First means first in the list, which for mObjects is the order in which the objects were
// registered. Null when there is none of that type.
InteractiveObject* firstOfType(const std::vector<InteractiveObject*>& objects, int type) {
    for (InteractiveObject* object : objects) {
        if (object->mObjectType == type) return object;
    }
    return nullptr;
}

// The particle textures, in the order their texture numbers index them.
struct TextureRun {
    const char* stem;  // "part_dig_" with a count, or a whole name with count 0
    int count;
};

// The position in the expanded list is the texture number, so a new image in the middle shifts all
// numbers after it. The first three runs take 13 + 10 + 9 numbers, 0 to 31, which makes part_exit
// number 32; the whole list ends at 71. Names that occur twice must stay twice for the same
// reason.
const TextureRun kParticleTextures[] = {
    {"part_dig_", 13},
    {"part_rock_", 10},
    {"part_pipe_", 9},
    {"part_exit", 0},
    {"part_explode_", 3},
    {"part_smoke_white", 0},
    {"part_spray_", 10},  // "part_spray_sludge_" in the villain story
    {"part_gnome_dead", 0},
    {"part_sludge_gnome_dead", 0},
    {"part_gnome_dead_circle", 0},
    {"part_gnome_dead_spiral", 0},
    {"obj_pulse", 0},
    {"part_smoke", 0},
    {"part_smoke_2", 0},
    {"part_frost_", 5},
    {"part_ice_shard_", 2},
    {"part_frost_2", 0},
    {"part_cold_bubble_2", 0},
    {"part_smoke_white", 0},
    {"part_hot_bubble_2", 0},
    {"part_smoke_2", 0},
    {"part_cold_bubble_2", 0},
    {"part_smoke_2", 0},
    {"part_hot_bubble_2", 0},
    {"part_sparkle_", 3},
};

// The effects also ask for texture numbers 72 to 79, past the list: the coal
// smoke (72, 73), the icicle bubbles (74 to 76), the cooler's haze (77), the
// heater's drop (78) and the puff (79). These are drawn with images of the
// same kind.
const char* const kExtraParticleTextures[] = {
    "part_steam_1",         "part_steam_2",         "part_cold_bubble_3", "part_cold_bubble_4",
    "part_cold_bubble_5",   "part_steam_3",         "part_water_bubble_1", "part_steam_4",
};
static_assert(sizeof(kExtraParticleTextures) / sizeof(kExtraParticleTextures[0]) == World::kExtraParticleTextureCount,
              "one image for each texture number past the list");

}  // namespace

// Only starts the read. The rest of the load runs from loadLevelMetaFileCallback, which gets the
// answer whether or not the file was found.
void World::loadLevelMetaFile() {
    FileManager::getInstancePtr()->readFile(mLevelXmlName,
                                            Quendal::makeCallback(this, &World::loadLevelMetaFileCallback),
                                            PropertyList(), FileManager::PP_EXACT_NAME);
}

// The order of the steps matters: the file's objects come first, then the story name, the evil
// object and the goal doors, and after them the links, which look objects up in mObjectNames. The
// game state is set up once the links stand, and the name table is emptied last.
void World::loadLevelMetaFileCallback(void* parameters) {
    const FileManager::ReadFileCallbackParameters& read =
        *static_cast<FileManager::ReadFileCallbackParameters*>(parameters);
    // Takes over the buffer, so it is freed on whichever path leaves this method.
    std::unique_ptr<char[]> buffer(read.buffer);

    xmlDocPtr document = nullptr;
    xmlNodePtr root = nullptr;
    if (read.result == FileManager::RC_SUCCESS && buffer) {
        root = Quendal::XML::loadDocMemory(buffer.get(), read.length, "Objects", document);
    } else {
        Logger::printf(kLoadTag, Logger::SEV_ERROR, "level object file '%s' not found\n", mLevelXmlName.c_str());
    }
    // A missing file is not counted as unreadable. The flag is for a file that is there but gave
    // no root element, or whose read failed in some other way.
    mLevelFileUnreadable = root == nullptr && read.result != FileManager::RC_FILE_NOT_FOUND;
    if (mLevelFileUnreadable) {
        Logger::printf(kLoadTag, Logger::SEV_ERROR, "level object file '%s' does not parse\n", mLevelXmlName.c_str());
    }
    mUnloadedObjects.clear();
    // The file's text is no longer needed once it is parsed: the nodes walked below belong to the
    // document, which is freed after linking.
    buffer.reset();

    GameSettings::currentLevelIsBonusInWorld = false;
    // The load holds one count of its own. An object that answers inside its init takes the count
    // from 1 to 2 and back to 1, so _levelDoneLoadingCheck cannot finish the level while the file
    // is still being read.
    mPendingObjects = 1;
    mGoals.clear();
    mUnreadGoals.clear();
    mObjectNames.clear();
    mConnections = LevelConnections();
    mObjectsCreated = 0;
    mAutoTrackCount = 0;
    // Without a root the loop is skipped but the steps after it still run, so a level without a
    // readable file also reaches the end of its load.
    if (root != nullptr) {
        // Elements are taken in file order, and that order is kept in mObjects and mGoals: it
        // decides which goal is the first one and how the goal doors are numbered.
        for (xmlNodePtr child = root->children; child != nullptr; child = child->next) {
            if (Quendal::XML::isElement(child, "Region")) {
                _readRegion(child);
            } else if (Quendal::XML::isElement(child, "Properties")) {
                Quendal::XML::parsePropertyList(child, mLevelProperties);
                // The same bounds as an object's numbers: a value no level
                // means is dropped and its reader keeps its default.
                InteractiveObject::dropUnsafeNumbers(mLevelProperties, mLevelXmlName + " level properties");
                const Quendal::Property* bonus = mLevelProperties.getValueForKey("BonusLevel");
                if (bonus != nullptr) {
                    mBonusLevel = bonus->asInt() == 1;
                    GameSettings::currentLevelIsBonusInWorld = mBonusLevel;
                }
            } else if (Quendal::XML::isElement(child, "Object")) {
                _readObject(child);
            }
        }
    }

    // A bonus level has no story characters. Clearing the three pointers keeps the idle animation
    // below from reaching an actor of an earlier level.
    if (mBonusLevel) {
        mHeroActor = nullptr;
        mVillainActor = nullptr;
        mAgentActor = nullptr;
        InteractiveObject* balloon = firstOfType(mObjects, InteractiveObject::OT_WATER_BALLOON);
        InteractiveObject* vacuum = firstOfType(mObjects, InteractiveObject::OT_PUFFKIN_VACUUM);
        mWaterBalloon = balloon != nullptr ? kindOf<WaterBalloon>(balloon) : nullptr;
        mPuffkinVacuum = vacuum != nullptr ? kindOf<PuffkinVacuum>(vacuum) : nullptr;
    }
    // Has to come after the objects, because it may read the goal spouts' properties, and before
    // the goal doors, because _goalDoorFile picks their file by the story name.
    _setStoryName();
    if (mStoryName == "Zorb" && !mBonusLevel) {
        InteractiveObject* firstGoal = firstOfType(mObjects, InteractiveObject::OT_PORTAL);
        // Must be known before _createEvilObject, which places its object relative to this
        // position.
        if (firstGoal != nullptr) mFirstGoalPos = firstGoal->getWorldPosition();
        const std::string objectName = _pickEvilObjectName();
        if (!objectName.empty()) _createEvilObject(objectName);
        // Comes after the pick above, because that sets GameSettings::currentEvilAgentName, from
        // which this actor's files and animation are named.
        _setupPortalDoorActor();
    }
    // The doors enter the name table here, ahead of _linkGoalObjects, which would otherwise find
    // no door for a generator to open.
    _createGoalDoors();
    _linkSpoutConnections();
    // _setupStoryCharacters reads mGoals[0] without a check of its own, so the test for an empty
    // list belongs here.
    if (!mGoals.empty() && !mBonusLevel) _setupStoryCharacters();
    // One actor at most starts its idle animation: the first that is set, in the order hero,
    // villain, agent.
    WorldCharacter* const actors[] = {mHeroActor, mVillainActor, mAgentActor};
    for (WorldCharacter* actor : actors) {
        if (actor == nullptr) continue;
        actor->playAnimationFromGroup("Idle", false);
        break;
    }
    _linkSwitches();
    _linkConnections();
    _linkGoalObjects();
    _applyRegionVelocities();

    // Without goals the level is played for its water balloon, and the game state is set up around
    // that instead of around the story and its star seeds.
    if (mGoals.empty()) {
        if (mWaterBalloon != nullptr) mGameState->init(mWaterBalloon);
    } else {
        mGameState->init(mStoryName, mGoals, mStarSeeds);
    }

    // From here on no node may be touched. What the editor needs of objects that failed was
    // written out by _keepUnloadedObject while the document still stood.
    if (document != nullptr) xmlFreeDoc(document);
    // Objects may die during play; names are only needed while linking.
    mObjectNames.clear();
    mUnreadGoals.clear();
    // Gives up the load's own count. If all objects have answered it is now 0, and the check at
    // the end of loadLevelPart2 finishes the level; otherwise the last answer does.
    mPendingObjects -= 1;
    // Works without the emptied table, because parents are looked up by the names the objects
    // carry themselves.
    _setupObjectParents();
    loadLevelPart2();
}

// A region is kept only when both corner cells can be read, since _applyRegionVelocities builds
// its rectangle from the two.
void World::_readRegion(xmlNodePtr node) {
    RegionInfo region;
    if (!parseCell(attribute(node, "tlCell"), region.topLeft) ||
        !parseCell(attribute(node, "brCell"), region.bottomRight)) {
        Logger::printf(kLoadTag, Logger::SEV_ERROR, "level '%s': a region without its two cells is skipped\n",
                       mLevelXmlName.c_str());
        return;
    }
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (Quendal::XML::isElement(child, "Properties")) Quendal::XML::parsePropertyList(child, region.properties);
    }
    // "nan nan" as a start velocity would freeze the region's fluid for good.
    InteractiveObject::dropUnsafeNumbers(region.properties, mLevelXmlName + " region " + attribute(node, "tlCell"));
    mRegions.push_back(region);
}

// Collects position and properties from the node's children first, then makes the object, notes
// its links and registers it last. Links noted for an object that then fails do no harm: its name
// never enters the table, and the linking steps pass over names they cannot find.
void World::_readObject(xmlNodePtr node) {
    std::string name = attribute(node, "name");
    // An object without a name takes the number of objects made before it: the third one made is
    // called "2". Collectibles left out of a challenge level do not count.
    if (name.empty()) name = std::to_string(mObjectsCreated);
    Vector2 position;
    PropertyList properties;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        // Starts from the last accepted position, so a child that names no place passes the test
        // below without changing anything. When several locations are given, the last acceptable
        // one holds.
        Vector2 location = position;
        bool readable = true;
        if (Quendal::XML::isElement(child, "GridLocation")) {
            GridCell cell;
            if (parseCell(attribute(child, "value"), cell)) location = mGrid->getCellPos(cell);
        } else if (Quendal::XML::isElement(child, "AbsoluteLocation")) {
            // "nan" and "inf" do not parse as numbers here.
            readable = Quendal::XML::readVector2(child, "value", location) != Quendal::XML::Read::Malformed;
        } else if (Quendal::XML::isElement(child, "Properties")) {
            Quendal::XML::parsePropertyList(child, properties);
        }
        if (readable && InteractiveObject::isSafePosition(location)) {
            position = location;
        } else {
            Logger::printf(kLoadTag, Logger::SEV_ERROR, "level '%s': object '%s' location '%s' is out of range; ignored\n",
                           mLevelXmlName.c_str(), name.c_str(), attribute(child, "value").c_str());
        }
    }
    InteractiveObject::dropUnsafeNumbers(properties, mLevelXmlName + " object " + name);
    const std::string typeName = stringProperty(properties, "Type");
    // The kind is worked out from the type name before any object exists, so that an unwanted
    // collectible can be left out without having to be made and removed again.
    const int kind = InteractiveObject::objectTypeForName(typeName);
    // Collectibles belong to the story levels; a challenge replays a level without them.
    if (kind == InteractiveObject::OT_COLLECTIBLE && mChallengeLevel) return;
    const std::string file = _adjustedObjectFile(stringProperty(properties, "Filename"), kind);
    const Quendal::Property* angle = properties.getValueForKey("Angle");
    // The file gives degrees and the objects take radians: 90 becomes about 1.5708.
    const float radians = angle != nullptr ? angle->asFloat() * 0.017453292f : 0.0f;
    InteractiveObject* object = _makeObject(typeName, name, position, radians);
    mObjectsCreated += 1;
    _recordConnections(name, kind, properties);
    // The level's allowed fluids are handed to the generator as one text with single spaces
    // between the names, so "a" and "b" become "a b". This must be done before _registerObject,
    // because init reads the properties there.
    if (kind == InteractiveObject::OT_GENERATOR && !mAllowedFluids.empty()) {
        std::string joined;
        for (const std::string& fluid : mAllowedFluids) joined += (joined.empty() ? "" : " ") + fluid;
        properties.setValueForKey("AllowedFluids", Quendal::Property(joined));
    }
    // interactiveObjectLoaded raises this count when a definition fails. Comparing it before and
    // after shows whether this object failed, without touching an object that may be gone.
    const int failedBefore = mFailedObjectLoads;
    _registerObject(object, name, file, properties);
    // Past this line the object has been taken out of the world, so the steps below use just its
    // node, name and properties.
    if (mFailedObjectLoads == failedBefore) return;
    // The size before the call is also the index the new entry will get. Whether the list has
    // grown tells if an entry was really kept, since nothing is added outside the editor or when
    // the node cannot be written out.
    const size_t kept = mUnloadedObjects.size();
    if (mEditorMode) _keepUnloadedObject(node, name, properties);
    if (kind == InteractiveObject::OT_PORTAL) {
        // The goal's place is given by the number of goals ahead of it, which lets
        // _createGoalDoors set aside as many door numbers as the goal's properties ask for. The
        // kept index leads back to the editor's entry, which then receives the door names; -1
        // means there is none.
        mUnreadGoals.push_back({.goalsBefore = mGoals.size(),
                                .doors = Portal::numberOfDoors(properties, Portal::kDefaultNumberDoors),
                                .kept = mUnloadedObjects.size() > kept ? int(kept) : -1});
    }
}

// Stores the node as text, because the document is freed at the end of the load. The place is the
// number of objects in the list at that moment: after four loaded objects it is 4, so the order of
// the file can be restored.
void World::_keepUnloadedObject(xmlNodePtr node, const std::string& name, const PropertyList& properties) {
    xmlBufferPtr text = xmlBufferCreate();
    // Nothing is kept in this case, and _readObject sees it by the unchanged size of the list.
    if (text == nullptr) return;
    if (xmlNodeDump(text, node->doc, node, 0, 0) >= 0) {
        mUnloadedObjects.push_back({.place = mObjects.size(),
                                    .name = name,
                                    .xml = reinterpret_cast<const char*>(xmlBufferContent(text)),
                                    .properties = properties});
    }
    xmlBufferFree(text);
}

// The star file swaps with the steam star for the "steamgnomes" and
// "flippedgnomes" tokens (both together keep a plain star plain); a
// collectible's file takes the promotion suffix before its extension.
std::string World::_adjustedObjectFile(const std::string& file, int kind) const {
    std::string adjusted = file;
    if (mSteamGnomes && adjusted == kStarFile) adjusted = kSteamStarFile;
    // A real swap, so the second test must be an else: two separate tests would turn the star to
    // steam and straight back. With both flags a steam star ends as a plain one, because the step
    // above leaves it alone and this one turns it.
    if (mFlippedGnomes) {
        if (adjusted == kStarFile) {
            adjusted = kSteamStarFile;
        } else if (adjusted == kSteamStarFile) {
            adjusted = kStarFile;
        }
    }
    if (kind == InteractiveObject::OT_COLLECTIBLE) {
        adjusted = GameSettings::appendPromotion(StringHelper::removeExtension(adjusted)) + ".hs";
    }
    return adjusted;
}

// Only notes names; nothing is looked up yet, because an object may name one that stands later in
// the file. The numbered keys are read from 0 up to the first gap: with ConnectedSpout0 and
// ConnectedSpout2 just the first is noted.
void World::_recordConnections(const std::string& name, int kind, const PropertyList& properties) {
    for (int i = 0;; ++i) {
        const Quendal::Property* spout = properties.getValueForKey("ConnectedSpout" + std::to_string(i));
        if (spout == nullptr) break;
        const Quendal::Property* share = properties.getValueForKey("ConnectedSpoutProbability" + std::to_string(i));
        // A connected spout without a probability of its own counts in full, as 1.
        const float probability = share != nullptr ? share->asFloat() : 1.0f;
        mConnections.spouts.emplace(name, std::make_pair(spout->asString(), probability));
    }
    for (int i = 0;; ++i) {
        const Quendal::Property* object = properties.getValueForKey("ConnectedObject" + std::to_string(i));
        if (object == nullptr) break;
        mConnections.switches.emplace(name, object->asString());
    }
    const Quendal::Property* converter = properties.getValueForKey("ConnectedConverter");
    if (converter != nullptr) mConnections.converters.emplace(name, converter->asString());
    // The key without a number has a meaning that depends on the kind: for a fan it is the drain
    // it follows, for a water balloon its spout. On other kinds it is ignored.
    const Quendal::Property* spout = properties.getValueForKey("ConnectedSpout");
    if (spout != nullptr && kind == InteractiveObject::OT_FAN) mConnections.fans.emplace(name, spout->asString());
    if (spout != nullptr && kind == InteractiveObject::OT_WATER_BALLOON)
        mConnections.balloons.emplace(name, spout->asString());
    for (int i = 0;; ++i) {
        const Quendal::Property* generator = properties.getValueForKey("ConnectedGenerator" + std::to_string(i));
        if (generator == nullptr) break;
        mConnections.generators.emplace(name, generator->asString());
    }
    // The door names stand on the generator, but the pair is stored the other way round, door
    // first, because _linkGoalObjects reads the first name as the door and the second as the
    // generator.
    for (int i = 0;; ++i) {
        const Quendal::Property* door = properties.getValueForKey("ConnectedDoor" + std::to_string(i));
        if (door == nullptr) break;
        mConnections.doors.emplace(door->asString(), name);
    }
}

// Shared by the level load and addObject. The object comes back named and with its callbacks in
// place but not yet in mObjects and not initialised; both are left to the caller, so that the
// callbacks already stand when init runs.
InteractiveObject* World::_makeObject(const std::string& typeName, const std::string& name, const Vector2& position,
                                     float radians) {
    // One grid cell is the unit of an object's scale, here as well as for the evil object and the
    // tracks.
    const Vector2 scale(mGrid->mCellWidthAbs, mGrid->mCellHeightAbs);
    InteractiveObject* object = InteractiveObject::createObjectForType(typeName, position, radians, scale, mFluids);
    object->setName(LevelFileModel::nodeName(name));
    object->mWorld = this;
    object->mVacuumSwitchedCallback = Quendal::makeCallback(this, &World::_fanCallback);
    object->mVacuumRunningCallback = Quendal::makeCallback(this, &World::_fanParticleCallback);
    _installObjectCallbacks(*object);
    _installGoalObjectCallbacks(object);
    _installStarAndSwitchCallbacks(object);
    // The order of this list matters beyond the load: the first entry is the goal the story
    // characters stand by, and the position of a goal decides the numbers of its doors.
    if (object->mObjectType == InteractiveObject::OT_PORTAL) mGoals.push_back(kindOf<Portal>(object));
    if (object->mObjectType == InteractiveObject::OT_STAR_SEED) mStarSeeds.push_back(kindOf<StarSeed>(object));
    return object;
}

// The load's bookkeeping (the pending count, the name table, the done
// check) is over once a level has loaded: an object made later keeps only
// the answer of its own definition.
InteractiveObject* World::addObject(const NewObject& spec) {
    // _makeObject takes the scale from the grid, so nothing can be made before a level has one.
    // The caller has to expect null here and after a failed definition.
    if (mGrid == nullptr) return nullptr;
    const std::string typeName = stringProperty(spec.properties, "Type");
    InteractiveObject* object = _makeObject(typeName, spec.name, spec.position, spec.angle);
    mObjects.push_back(object);
    // The handle held here keeps the answer alive after init has returned, whatever the object
    // does with its own handle.
    Quendal::SharedPtr<LoadResult> loaded(new LoadResult);
    object->init(spec.file, spec.properties, Quendal::static_pointer_cast<Quendal::Callback>(loaded));
    // Only an answer given before init returned can count here; a later one would find the object
    // already taken out.
    if (loaded->result != InteractiveObject::LR_LOADED) {
        Logger::printf(kLoadTag, Logger::SEV_ERROR, "object '%s': definition %s did not load\n", spec.name.c_str(),
                       spec.file.c_str());
        // The object leaves the list before it is given up, and its pointer is not used after
        // that.
        mObjects.erase(std::remove(mObjects.begin(), mObjects.end(), object), mObjects.end());
        _forgetObject(object);
        return nullptr;
    }
    if (object->mObjectType != InteractiveObject::OT_PORTAL) return object;
    // Named past every live name; the level editor names them again past
    // the names its level's file uses as well (a door of a goal it keeps
    // unread is no live object), and a save writes a link to one by the name
    // the next load gives it (Screen_Editor's save).
    int number = 0;
    // Loops over a copy, so that a change to the portal's own list while a door initialises cannot
    // upset the loop.
    for (Door* door : std::vector<Door*>(kindOf<Portal>(object)->mDoors)) {
        std::string name;
        // The number runs on from door to door. With PORTAL_DOOR_0 and PORTAL_DOOR_1 alive the
        // first new door becomes PORTAL_DOOR_2, and the search for the second starts at 3.
        do {
            name = "PORTAL_DOOR_" + std::to_string(number++);
        } while (std::any_of(mObjects.begin(), mObjects.end(),
                             [&name](InteractiveObject* o) { return name == o->getName(); }));
        door->setName(name);
        door->mWorld = this;
        mObjects.push_back(door);
        // The empty callback keeps the door out of the load's bookkeeping: interactiveObjectLoaded
        // would lower a pending count that nobody raised for it.
        door->init(_goalDoorFile(), Quendal::PropertyList(), Quendal::SharedPtr<Quendal::Callback>());
    }
    return object;
}

std::string World::_goalDoorFile() const {
    return mStoryName == "Zorb" ? "/Tovik/Objects/door_zorb.hs" : "/Tovik/Objects/door.hs";
}

// A failed definition takes its object out of the world inside init (the
// answer arrives before init returns): such an object never enters the name
// table, so no link or later step can reach it. An answer arriving later
// purges the table in interactiveObjectLoaded.
void World::_registerObject(InteractiveObject* object, const std::string& name, const std::string& file,
                            const PropertyList& properties) {
    // Raised before init, because the answer may come inside it and lowers the count again. Raised
    // afterwards, the count would go from the load's own 1 to 0, and the level would be finished
    // in the middle of its file.
    mPendingObjects += 1;
    // Objects from _makeObject already have their name and world, but the goal doors and the evil
    // object come here without passing through it.
    object->setName(LevelFileModel::nodeName(name));
    object->mWorld = this;
    // Must stand in the list before init, since a failed answer looks for the object there to take
    // it out.
    mObjects.push_back(object);
    const int failedBefore = mFailedObjectLoads;
    object->init(file, properties, Quendal::makeCallback(this, &World::interactiveObjectLoaded));
    // When two objects share a name the later one takes the entry, so links to that name reach the
    // later object.
    if (mFailedObjectLoads == failedBefore) mObjectNames[name] = object;
}

// A level outside the catalogue (made in the editor) takes the story of its
// last goal spout.
void World::_setStoryName() {
    const int storyline = GameSettings::storylineFromLevelFilename(StringHelper::removeExtension(mLevelXmlName));
    mStoryName.clear();
    if (storyline == TK::SL_Tovik) {
        mStoryName = "Tovik";
    } else if (storyline == TK::SL_Zorb) {
        mStoryName = "Zorb";
    } else if (storyline == TK::SL_Agents) {
        mStoryName = "Agents";
    } else if (storyline < 0) {
        // Each goal spout found overwrites the one before it, which is how the last one wins.
        // Without any the name stays empty, and the goals get the plain door.
        for (InteractiveObject* object : mObjects) {
            if (object->mObjectType != InteractiveObject::OT_SPOUT) continue;
            const Quendal::Property* goal = object->mProperties.getValueForKey("Goal");
            if (goal != nullptr && goal->asInt() != 0) mStoryName = stringProperty(object->mProperties, "GoalPreset");
        }
    }
}

// The evil object is the one the player collected last; without one, a draw
// among the unlocked objects that avoids the previous pick; on the first
// level of the story, always the radio. No row means no evil object.
std::string World::_pickEvilObjectName() {
    // The column names are joined into the query's text, while the object name looked for is bound
    // to the question mark.
    const std::string& id = TK::EvilObjectInfoColumns[0];
    const std::string& basename = TK::EvilObjectInfoColumns[1];
    const std::string& objectName = TK::EvilObjectInfoColumns[2];
    const std::string& unlocked = TK::EvilObjectInfoColumns[4];
    const bool firstLevel = GameSettings::currentLevelIndex == 0 && GameSettings::currentLevelPackIndex == 0;

    if (!firstLevel && !GameSettings::lastCollectedObjName.empty()) {
        DatabaseIterator row(Quendal::MAIN_DATABASE_ID, objectName + ", " + id, "EvilObjectInfo", basename + " = ?",
                             DatabaseValues{DatabaseValue(GameSettings::lastCollectedObjName)});
        std::string name;
        if (row.next()) {
            name = row.getStringAtIndex(0);
            GameSettings::currentEvilAgentIndex = row.getIntAtIndex(1);
        }
        // The agent's name is taken before the collected name is cleared. Clearing it makes the
        // choice good for one level: the next one goes to the draw below unless something has been
        // collected again.
        GameSettings::currentEvilAgentName = StringHelper::toLower(GameSettings::lastCollectedObjName);
        GameSettings::lastCollectedObjName.clear();
        return name;
    }
    if (!firstLevel) {
        // The rows are gathered first, so that the number drawn from and the row picked belong to
        // the same list.
        std::vector<std::pair<std::string, std::string>> rows;
        DatabaseIterator it(Quendal::MAIN_DATABASE_ID, objectName + ", " + basename, "EvilObjectInfo",
                            unlocked + " = 1");
        while (it.next()) rows.emplace_back(it.getStringAtIndex(0), it.getStringAtIndex(1));
        const int n = int(rows.size());
        if (n == 0) return std::string();
        // With one row there is nothing else to draw; otherwise the draw ends
        // because some other position exists.
        int k = 1;
        if (n > 1) {
            // Gives 1 to n, and k - 1 is the index into the rows. With three rows and a previous
            // pick of 2, the loop repeats until 1 or 3 comes up; a previous index of -1 means no
            // pick yet and lets any number stand.
            k = std::rand() % n + 1;
            while (GameSettings::currentEvilAgentIndex != -1 && k == GameSettings::currentEvilAgentIndex)
                k = std::rand() % n + 1;
        }
        GameSettings::currentEvilAgentIndex = k;
        GameSettings::currentEvilAgentName = StringHelper::toLower(rows[size_t(k - 1)].second);
        return rows[size_t(k - 1)].first;
    }
    // Reached on the first level alone, where nothing has been collected or drawn before.
    DatabaseIterator radio(Quendal::MAIN_DATABASE_ID, objectName + ", " + id, "EvilObjectInfo", basename + " = ?",
                           DatabaseValues{DatabaseValue("RADIO")});
    if (!radio.next()) return std::string();
    GameSettings::currentEvilAgentIndex = radio.getIntAtIndex(1);
    GameSettings::currentEvilAgentName = "radio";
    return radio.getStringAtIndex(0);
}

// The name comes from the database and becomes part of a file path, so one that does not pass the
// relative path check is logged and no object is made.
void World::_createEvilObject(const std::string& objectName) {
    if (!StringHelper::isSafeRelativePath(objectName)) {
        Logger::printf(kLoadTag, Logger::SEV_ERROR, "evil object name '%s' refused\n", objectName.c_str());
        return;
    }
    const Vector2 scale(mGrid->mCellWidthAbs, mGrid->mCellHeightAbs);
    // Made without _makeObject, so it gets the vacuum and goal object callbacks set below but not
    // the ones for rays, spouts, stars and switches. Its name and world are set by
    // _registerObject.
    InteractiveObject* object = InteractiveObject::createObjectForType(
        "evilobject", mFirstGoalPos + TK::ZORB_EVIL_OBJ_OFFSET, 0.0f, scale, mFluids);
    object->mVacuumSwitchedCallback = Quendal::makeCallback(this, &World::_fanCallback);
    object->mVacuumRunningCallback = Quendal::makeCallback(this, &World::_fanParticleCallback);
    _installGoalObjectCallbacks(object);
    _registerObject(object, "ZORB_EVIL_OBJ", "/Tovik/Objects/" + objectName + ".hs", PropertyList());
    // The object may be gone if its definition failed, so the pointer is compared with the table's
    // entry before anything is read through it. A level object that happens to have this name does
    // not match either.
    auto kept = mObjectNames.find("ZORB_EVIL_OBJ");
    if (kept != mObjectNames.end() && kept->second == object &&
        object->mObjectType == InteractiveObject::OT_EVIL_OBJECT) {
        mEvilObject = kindOf<EvilObject>(object);
    }
}

// The evil agent waiting behind the portal door; off screen until its cue.
void World::_setupPortalDoorActor() {
    WorldCharacterSource* source = WorldCharacterSource::sSource;
    if (source == nullptr) return;
    const std::string agent = GameSettings::currentEvilAgentName;
    // An actor from an earlier level is used again. The name check guards the branch that makes a
    // new one, because that is where the name turns into file paths.
    mPortalDoorActor = source->getActor(kPortalDoorActorId);
    if (mPortalDoorActor == nullptr) {
        if (!StringHelper::isSafeRelativePath(agent)) {
            Logger::printf(kLoadTag, Logger::SEV_ERROR, "evil agent name '%s' refused\n", agent.c_str());
            return;
        }
        mPortalDoorActor = source->createActor(kPortalDoorActorId);
        if (mPortalDoorActor == nullptr) return;
        mPortalDoorActor->loadSkeletonWithAnimationDescriptions(
            "EVILAGENTINPORTAL", "/Tovik/Skeletons/" + agent + ".skeleton", "/Tovik/Animations/" + agent + ".xml");
    }
    const float size = agent == "teddy_bear" ? 0.1f : 0.15f;
    mPortalDoorActor->init(Vector2(-100.0f, -100.0f), "GeneralLevel", Vector2(size, size), false);
    mPortalDoorActor->setAngle(0.0f);
    mPortalDoorActor->setColor(Quendal::Color::White);
    // The animation's name is built from the agent's, so agent "radio" needs an animation called
    // "radio_hover".
    mPortalDoorActor->playAnimation(agent + "_hover", 0.0f, 1, -1, false);
}

namespace {

struct AgentChoice {
    const char* skeleton;
    const char* file;
    const Vector2* offset;
    float tubeScale;
};

struct PropChoice {
    const char* skeleton;
    const char* file;
};

// Can still give null when no actor could be made, so callers test the result.
WorldCharacter* actorFor(WorldCharacterSource& source, int id) {
    WorldCharacter* actor = source.getActor(id);
    return actor != nullptr ? actor : source.createActor(id);
}

// One stem serves both files: "panda" loads /Tovik/Skeletons/panda.skeleton and
// /Tovik/Animations/panda.xml. The actor must not be null.
bool loadActor(WorldCharacter* actor, const std::string& skeleton, const std::string& file) {
    return actor->loadSkeletonWithAnimationDescriptions(skeleton, "/Tovik/Skeletons/" + file + ".skeleton",
                                                        "/Tovik/Animations/" + file + ".xml");
}

}  // namespace

// The storyline's character stands by the first goal. The agents story
// takes its agent from the pack and the level's parity, and one of two props.
void World::_setupStoryCharacters() {
    // The editor shows level after level: what earlier ones loaded goes first.
    if (mEditorMode) {
        // The ignore flag is lifted for this one call and then set, so in the editor it is always
        // on afterwards, whatever it was before.
        Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
        textures->ignoreMemoryWarning = false;
        textures->memoryWarning(true);
        textures->ignoreMemoryWarning = true;
    }
    WorldCharacterSource* source = WorldCharacterSource::sSource;
    if (source == nullptr) return;
    const bool firstLevel = GameSettings::currentLevelIndex == 0 && GameSettings::currentLevelPackIndex == 0;
    const std::string scene = firstLevel ? "FirstLevel" : "GeneralLevel";
    const Vector2 goal = _objectOf(mGoals[0])->getWorldPosition();
    WorldCharacter* actor = nullptr;
    // Goes by the storyline in GameSettings, not by mStoryName, which can come from a goal spout.
    // Any storyline besides these three places no character.
    if (GameSettings::currentStoryline == TK::SL_Tovik) {
        // The skeleton is loaded only when the actor is new, but init runs on each load, because
        // the first goal and with it the actor's place differ from level to level.
        mHeroActor = source->getActor(kHeroActorId);
        if (mHeroActor == nullptr) {
            mHeroActor = source->createActor(kHeroActorId);
            if (mHeroActor != nullptr) loadActor(mHeroActor, "TOVIK", "tovik-skel");
        }
        if (mHeroActor != nullptr) mHeroActor->init(goal + TK::GRELM_OFFSET, scene, Vector2(0.075f, 0.075f), false);
        actor = mHeroActor;
    } else if (GameSettings::currentStoryline == TK::SL_Zorb) {
        mVillainActor = source->getActor(kVillainActorId);
        if (mVillainActor == nullptr) {
            mVillainActor = source->createActor(kVillainActorId);
            if (mVillainActor != nullptr) loadActor(mVillainActor, "ZORB", "Zorb_IAP");
        }
        if (mVillainActor != nullptr)
            mVillainActor->init(goal + TK::ZORB_OFFSET, scene, Vector2(0.112f, 0.112f), false);
        actor = mVillainActor;
    } else if (GameSettings::currentStoryline == TK::SL_Agents) {
        static const AgentChoice agents[3][2] = {
            {{"Panda", "panda", &TK::AGENT_PANDA_OFFSET, TK::AGENT_PANDA_TUBE_SCALE},
             {"Snibb", "snibb", &TK::AGENT_SNIBB_OFFSET, TK::AGENT_SNIBB_TUBE_SCALE}},
            {{"Frog", "frog", &TK::AGENT_FROG_OFFSET, TK::AGENT_FROG_TUBE_SCALE},
             {"Turtle", "turtle", &TK::AGENT_TURTLE_OFFSET, TK::AGENT_TURTLE_TUBE_SCALE}},
            {{"Goose", "goose", &TK::AGENT_GOOSE_OFFSET, TK::AGENT_GOOSE_TUBE_SCALE},
             {"Cat", "cat", &TK::AGENT_CAT_OFFSET, TK::AGENT_CAT_TUBE_SCALE}},
        };
        static const PropChoice props[3][2] = {
            {{"Doll", "doll_interacts"}, {"Radio", "radio_interacts"}},
            {{"Sunflower", "sunflower_interacts"}, {"Lamp", "lamp_interacts"}},
            {{"Cactus", "cactus_interacts"}, {"Computer", "computer_interacts"}},
        };
        // Packs 1 and 2 have rows of their own; any other pack index falls back to row 0, which
        // also keeps the index inside the tables.
        const int pack = GameSettings::currentLevelPackIndex == 1 || GameSettings::currentLevelPackIndex == 2
                             ? GameSettings::currentLevelPackIndex
                             : 0;
        // Level indices count from 0, and an odd one takes the second agent of the row: pack 1
        // with index 3 gives the turtle, pack 0 with index 0 the panda.
        const AgentChoice& agent = agents[pack][GameSettings::currentLevelIndex % 2 != 0 ? 1 : 0];
        const PropChoice& prop = props[pack][std::rand() % 2];
        mAgentActor = actorFor(*source, kAgentActorId);
        WorldCharacter* propActor = actorFor(*source, kPropActorId);
        // Prop and agent are loaded on each level, unlike hero and villain, because the same actor
        // ids stand for different figures from one level to the next.
        if (propActor != nullptr) loadActor(propActor, prop.skeleton, prop.file);
        mAgentOffset = *agent.offset;
        mAgentTubeScale = agent.tubeScale;
        if (mAgentActor != nullptr) {
            loadActor(mAgentActor, agent.skeleton, agent.file);
            mAgentActor->init(goal + mAgentOffset, scene, Vector2(0.075f, 0.075f), false);
        }
        actor = mAgentActor;
    }
    if (actor != nullptr) {
        actor->setAngle(0.0f);
        actor->setColor(Quendal::Color::White);
    }
}

// Goal g with c doors names its door j "PORTAL_DOOR_" + (B + j), B counting
// on by c per goal, so every door of the level has a name of its own. (On
// by c - 1, every goal of one door named it PORTAL_DOOR_0: the name table
// kept the last, and every generator of the level opened that one door.)
std::vector<std::vector<std::string>> World::_goalDoorNames(const std::vector<int>& doorCounts) {
    // Counts of 2, 0 and 3 give the first goal doors 0 and 1, the second none, and the third 2, 3
    // and 4, while the base goes 0, 2, 2, 5. The result has one entry per count, empty ones
    // included, so callers can index it by a goal's place.
    std::vector<std::vector<std::string>> names;
    int base = 0;
    for (int count : doorCounts) {
        std::vector<std::string> goal(size_t(std::max(count, 0)));
        for (int j = count - 1; j >= 0; --j) goal[size_t(j)] = "PORTAL_DOOR_" + std::to_string(base + j);
        names.push_back(goal);
        base += std::max(count, 0);
    }
    return names;
}

// A region gives the particles of its fluid inside it a start velocity.
void World::_applyRegionVelocities() {
    if (mFluids == nullptr || mGrid == nullptr) return;
    for (const RegionInfo& region : mRegions) {
        const Quendal::Property* type = region.properties.getValueForKey("FluidType");
        const Quendal::Property* velocity = region.properties.getValueForKey("InitialVelocity");
        // A region that names no fluid means water, and one without a velocity brings its
        // particles to rest.
        const int fluid = type != nullptr ? TK::stringToFluidType(type->asString()) : TK::FT_Water;
        const Vector2 v = velocity != nullptr ? velocity->asVector2() : Vector2();
        const Vector2 half(mGrid->mHalfCellWidth, mGrid->mHalfCellHeight);
        const Vector2 a = mGrid->getCellPos(region.topLeft) - half;
        const Vector2 b = mGrid->getCellPos(region.bottomRight) + half;
        // Puts the two corners in order for each axis, so the test below holds whichever way round
        // the region's cells were given.
        const Vector2 low(std::min(a.X, b.X), std::min(a.Y, b.Y));
        const Vector2 high(std::max(a.X, b.X), std::max(a.Y, b.Y));
        Quendal::FluidParticleSet* set = mFluids->getParticlesForFluid(fluid);
        if (set == nullptr) continue;
        // The highest index is itself in use, hence the "or equal"; the capacity keeps the loop
        // inside the arrays.
        for (int i = 0; i <= set->mHighestIndex && i < set->mCapacity; ++i) {
            const Vector2& p = set->mPos[size_t(i)];
            if (!set->mAlive[size_t(i)] || p.X < low.X || p.X > high.X || p.Y < low.Y || p.Y > high.Y) continue;
            // The velocity is set through the previous position: moved back by v times the step,
            // the difference between the two positions is the way covered in one step. The current
            // position stays as it is.
            set->mOldPos[size_t(i)] = p - v * TK::PhysicsUpdateRate;
        }
    }
}

// Receives the answer for each object given to _registerObject, often while that call is still
// running. Both paths lower the pending count once and end with the check, so a failed object
// cannot keep the level from finishing.
void World::interactiveObjectLoaded(void* parameters) {
    const InteractiveObject::LoadedCallbackParameters& loaded =
        *static_cast<InteractiveObject::LoadedCallbackParameters*>(parameters);
    InteractiveObject* object = loaded.object;
    Logger::printf(kLoadTag, Logger::SEV_DEBUG, "got object: %s\n", object->mObjectFile.c_str());
    if (loaded.result != 1) {
        Logger::printf(kLoadTag, Logger::SEV_ERROR,
                       "Failed to load Interactive Object!!! deleting object and continuing...\n");
        // _registerObject and _readObject compare this count around init to learn of the failure.
        mFailedObjectLoads += 1;
        // The table is searched by object rather than by name, because its keys are the names from
        // the level file. Erasing gives back the next entry, which keeps the walk valid.
        for (auto it = mObjectNames.begin(); it != mObjectNames.end();) {
            it = it->second == object ? mObjectNames.erase(it) : std::next(it);
        }
        auto it = std::find(mObjects.begin(), mObjects.end(), object);
        if (it != mObjects.end()) mObjects.erase(it);
        _forgetObject(object);
        mPendingObjects -= 1;
        _levelDoneLoadingCheck();
        return;
    }
    _digAroundLoadedObject(object);
    mPendingObjects -= 1;
    // A track raises the pending count again, so this has to come before the check: if this was
    // the last object, the count has just reached 0 and the level would be finished without
    // waiting for the track.
    _makeAutoTrack(object);
    _levelDoneLoadingCheck();
}

// Star seeds, drains and flip switches sit in hollows dug for them; an
// object with "ClearMaterialGrid" 1 stamps its shape into the grid.
void World::_digAroundLoadedObject(InteractiveObject* object) {
    // Without both grids nothing below is done, and that includes the notes about spouts and
    // icicles as well as the digging.
    if (mGrid == nullptr || mMaterialGrid == nullptr) return;
    const std::vector<int> dirt(1, TK::MT_Dirt);
    const std::string& file = object->mObjectFile;
    if (object->mObjectType == InteractiveObject::OT_STAR_SEED) {
        const Vector2 p = object->getWorldPosition();
        // A capsule whose two ends are the same point is a circle, and just dirt is removed from
        // it.
        _clearMaterialInCapsule(p, p, float(TK::GNOME_CUT_RADIUS), dirt, false, false);
        return;
    }
    // Drains are known by their file's name, not by their type. They return before the switch
    // below, so a drain that is a spout is not noted as a supply of fluid.
    if (StringHelper::stringContains(file, "basic_drain") || StringHelper::stringContains(file, "broken_pipe.hs") ||
        StringHelper::stringContains(file, "broken_pipe_morloff.hs")) {
        const Quendal::Property* noCut = object->mProperties.getValueForKey("NoCutHole");
        if (noCut != nullptr && noCut->asInt() != 0) return;
        // The hollow lies in front of the drain, at a right angle to its own angle and two scale
        // lengths away. At angle 0 and scale (3, 4) the length is 5, so the centre lies 10 along
        // positive Y.
        const float reach = 2.0f * object->getWorldScale().length();
        const float angle = object->getWorldAngle() + float(M_PI) * 0.5f;
        const Vector2 p = object->getWorldPosition() + Vector2(std::cos(angle), std::sin(angle)) * reach;
        _clearMaterialInCapsule(p, p, float(TK::DRAIN_CUT_RADIUS), dirt, false, false);
        return;
    }
    switch (object->mObjectType) {
        case InteractiveObject::OT_SPOUT:
            _noteSpoutSupply(*kindOf<Spout>(object));
            break;
        // Algae hiders, icy-hots and switches keep books of their own kinds
        // instead of stamping their shapes.
        case InteractiveObject::OT_ICY_HOT:
            _noteIcicle(object);
            break;
        case InteractiveObject::OT_ALGAE_HIDER:
            _addAlgaeHiderAlgaeDots(static_cast<AlgaeHider*>(object));
            break;
        case InteractiveObject::OT_SWITCH:
            _digSwitchHollow(static_cast<Switch*>(object));
            break;
        default: {
            const Quendal::Property* clear = object->mProperties.getValueForKey("ClearMaterialGrid");
            if (clear != nullptr && clear->asInt() == 1)
                _fillMaterialGridUsingObjectShape(object, TK::MT_Material6, true);
            break;
        }
    }
}

// An object that runs along a motor path gets a track laid along it.
void World::_makeAutoTrack(InteractiveObject* object) {
    std::vector<Vector2> path;
    bool closed = false;
    // Most of the work below is skipped for an object without a motor path, and then the pending
    // count is not raised either.
    if (!object->getMotorPath(path, closed)) return;
    const Vector2 scale(mGrid->mCellWidthAbs, mGrid->mCellHeightAbs);
    InteractiveObject* track = InteractiveObject::createObjectForType("pipe", object->getLocalPosition(),
                                                                      object->getLocalAngle(), scale, mFluids);
    mPendingObjects += 1;
    PropertyList properties;
    // The track is given the object's name instead of a pointer. _layTrack looks it up again once
    // the track has loaded, so nothing dangles if the object has gone by then.
    properties.setValueForKey("ReferenceObject", Quendal::Property(std::string(object->getName())));
    const Quendal::Property* gravity = object->mProperties.getValueForKey("GravityScale");
    const std::string file = gravity != nullptr && gravity->asFloat() > 0.0f ? "/Tovik/Objects/obj_tracks_smooth.hs"
                                                                              : "/Tovik/Objects/obj_tracks.hs";
    // Tracks are not entered in mObjectNames, so the links of the level file cannot reach them.
    track->setName("_autotrack" + std::to_string(mAutoTrackCount++));
    track->mWorld = this;
    mObjects.push_back(track);
    track->init(file, properties, Quendal::makeCallback(this, &World::trackObjectLoaded));
}

// The track follows its reference object's motor path (world coordinates),
// closed when the path is, in its own frame. A track that failed to load
// goes like a failed object.
void World::trackObjectLoaded(void* parameters) {
    const InteractiveObject::LoadedCallbackParameters& loaded =
        *static_cast<InteractiveObject::LoadedCallbackParameters*>(parameters);
    if (loaded.result != 1) {
        // This failure is not added to mFailedObjectLoads. A track can load while its object's
        // init is still running, and _registerObject would then take the object itself for failed
        // and leave it out of the name table.
        Logger::printf(kLoadTag, Logger::SEV_ERROR, "Failed to load track %s\n", loaded.object->mObjectFile.c_str());
        auto it = std::find(mObjects.begin(), mObjects.end(), loaded.object);
        if (it != mObjects.end()) mObjects.erase(it);
        _forgetObject(loaded.object);
    } else if (loaded.object->mObjectType == InteractiveObject::OT_PIPE) {
        _layTrack(*kindOf<Pipe>(loaded.object));
    }
    mPendingObjects -= 1;
    _levelDoneLoadingCheck();
}

void World::_layTrack(Pipe& track) {
    const std::string reference = stringProperty(track.mProperties, "ReferenceObject");
    for (InteractiveObject* object : mObjects) {
        // The track is in mObjects itself, so it is passed over along with objects of other names.
        if (object == &track || reference != object->getName()) continue;
        std::vector<Vector2> path;
        bool closed = false;
        if (!object->getMotorPath(path, closed)) continue;
        // Repeats the first point at the end, so A, B, C becomes A, B, C, A and the last stretch
        // of the loop gets its track too.
        if (closed && !path.empty()) path.push_back(path.front());
        // Turns the points from world coordinates into the track's own, in place; both updates
        // below expect them that way.
        for (Vector2& point : path) point = track.inverseTransformPoint(point);
        track.updateCollisionByPath(path);
        track.updateVisualsByPath(path);
    }
}

// The parent's transform is taken out of the child's world transform, so the
// child stays where the level put it.
void World::_setupObjectParents() {
    for (InteractiveObject* child : mObjects) {
        // A name that matches no object, or the child itself, leaves the child without a parent
        // and at its place.
        if (child->mParentName.empty()) continue;
        InteractiveObject* parent = _parentByName(child);
        if (parent == nullptr || parent == child) continue;
        if (_parentChainReturns(child)) {
            Logger::printf(kLoadTag, Logger::SEV_ERROR, "object '%s': its parents lead back to it; left unparented\n",
                           child->getName());
            continue;
        }
        // All six values are read before addChild, because afterwards the child's world values
        // depend on the parent.
        const Vector2 P = parent->getWorldPosition();
        const Vector2 S = parent->getWorldScale();
        const float A = parent->getWorldAngle();
        const Vector2 p = child->getWorldPosition();
        const Vector2 s = child->getWorldScale();
        const float a = child->getWorldAngle();
        // Undoes the parent's position, then its scale, then its angle. With the parent at (10,
        // 4), scale (2, 2) and angle 0, a child at (16, 4) gets the local position (3, 0).
        const Vector2 local = Quendal::Node::rotate(Vector2((p.X - P.X) / S.X, (p.Y - P.Y) / S.Y), -A);
        parent->addChild(child);
        child->setLocalPosition(local);
        child->setLocalAngle(a - A);
        child->setLocalScale(Vector2(s.X / S.X, s.Y / S.Y));
        // The cached world values are marked stale, so they are worked out again from the new
        // local ones.
        child->setWorldPosDirty(true);
        child->setWorldScaleDirty(true);
        child->setWorldAngleDirty(true);
    }
}

// Takes the first object of that name, whereas the name table used for links holds the last one
// registered under it. Null when there is none.
InteractiveObject* World::_parentByName(InteractiveObject* child) const {
    for (InteractiveObject* candidate : mObjects) {
        if (child->mParentName == candidate->getName()) return candidate;
    }
    return nullptr;
}

// Objects naming each other as parents (A to B to A) would make the scene
// graph a loop that every transform walks for ever.
bool World::_parentChainReturns(InteractiveObject* child) const {
    // Follows the parent names instead of the scene graph, so it also sees ties that have not been
    // made yet. The number of steps is bounded for a loop that does not contain the child: in C to
    // A to B to A the walk never meets C again, so C may be attached, while A and B are each
    // refused.
    InteractiveObject* at = child;
    for (size_t steps = 0; steps < mObjects.size(); ++steps) {
        if (at->mParentName.empty()) return false;
        at = _parentByName(at);
        if (at == nullptr) return false;
        if (at == child) return true;
    }
    return false;
}

void World::_fillMaterialGridUsingObjectShape(InteractiveObject* object, TK::MaterialType material, bool overwrite) {
    if (mGrid == nullptr || mMaterialGrid == nullptr || !object->mBoundingBox.Valid) return;
    const GridCell a = mGrid->getCellForPos(object->mBoundingBox.Min);
    const GridCell b = mGrid->getCellForPos(object->mBoundingBox.Max);
    // The box's corners may fall in cells of either order, so left, right, top and bottom are
    // sorted before the loops.
    const int left = std::min(a.X, b.X), right = std::max(a.X, b.X);
    const int top = std::min(a.Y, b.Y), bottom = std::max(a.Y, b.Y);
    for (int row = bottom; row >= top; --row) {
        for (int column = left; column <= right; ++column) {
            const GridCell cell(column, row);
            MaterialInfo& info = mMaterialGrid->mData[column + row * mMaterialGrid->mWidth];
            int shape = -1;
            // The material is tested before the shape, which spares the shape test for cells that
            // are to stay. A cell counts as covered when its own position lies inside the shape.
            if ((info.mMaterial != TK::MT_Empty && !overwrite) || !object->contains(mGrid->getCellPos(cell), shape))
                continue;
            info.mMaterial = uint8_t(material);
            // What belonged to the old material goes with it; otherwise algae and coal dots would
            // remain on a cell that no longer holds their material.
            info.mAlgaeFeed = 0;
            mAlgaeDots.erase(cell);
            mCoalDots.erase(cell);
        }
    }
}

// Called after each answer and once at the end of loadLevelPart2. The level is finished before the
// listener is told, so the listener finds the grid's polygons already built.
void World::_levelDoneLoadingCheck() {
    if (mPendingObjects != 0) return;
    loadLevelDone();
    if (mLoadedCallback) mLoadedCallback->invoke(nullptr);
}

// Sets up what play needs besides the objects. Some of them may still be loading at this point, so
// nothing here may count on their answers.
void World::loadLevelPart2() {
    _initializeMaterialVBOs();
    mDiggableMaterials.assign(1, TK::MT_Dirt);
    mCoalGlowColors = {Quendal::Color(255, 218, 148, 255), Quendal::Color(255, 167, 0, 255),
                       Quendal::Color(150, 10, 0, 255)};
    // The world owns these sets. A second load replaces them, so a pointer to one must not be kept
    // from one level to the next; on the first load the pointers are null and deleting does
    // nothing.
    delete mEffectParticles;
    delete mTopParticles;
    delete mCoalGlowParticles;
    delete mBlowRibbons;
    delete mSuckRibbons;
    mEffectParticles = new Quendal::ParticleSet(200);
    mTopParticles = new Quendal::ParticleSet(100);
    mCoalGlowParticles = new Quendal::ParticleSet(15);
    mBlowRibbons = new Quendal::RibbonParticleSet<10>(100);
    mBlowRibbons->mIntegrator.mDamping = 0.02f;
    mSuckRibbons = new Quendal::RibbonParticleSet<10>(100);
    mSuckRibbons->mIntegrator.mDamping = -0.02f;
    _loadParticleTextures();
    Quendal::CurveManager* curves = Quendal::CurveManager::getManager();
    curves->getCurve(&mBounceCurve, "/Tovik/Curves/zero_to_one_with_bounce.xml");
    curves->getCurve(&mRockingCurve, "/Tovik/Curves/rocking_curve.xml");
    // The curve may not be there, hence the test. It is made to repeat after its end, while the
    // bounce curve is left as loaded.
    if (mRockingCurve) mRockingCurve->mPostLoop = Quendal::CLT_CYCLE;
    // Touches that began before this level must not reach its objects.
    mTouchQueue.clear();
    mTouchOwners.clear();
    mWindRibbonTexture =
        Quendal::TextureManager::getManager()->getTexture("/Tovik/Textures/particle_wind_ribbon_4.webp");
    if (GameSettings::currentStoryline == TK::SL_Zorb) _setupPortalDoorEmitter();
    // Needed for a level whose objects have all answered already, or that has none: no later
    // answer would come to finish it.
    _levelDoneLoadingCheck();
}

// The door's smoke is sized for the design resolution and follows the
// screen's size.
void World::_setupPortalDoorEmitter() {
    delete mPortalDoorEmitter;
    mPortalDoorEmitter = new Quendal::ParticleEmitter(0);
    mPortalDoorEmitter->loadFromXML("/Tovik/Emitters/ZorbPortal.emitter", Quendal::SharedPtr<Quendal::Callback>());
    // Compares the diagonals: a design length of 5 and a screen length of 10 give a scale of 2. A
    // design length of 0 would divide by zero, so the scale is then 1.
    const float design = Quendal::ScreenCoord::sDesignRes.length();
    const float scale = design > 0.0f ? Quendal::ScreenCoord::sScreenSize.length() / design : 1.0f;
    mPortalDoorEmitter->setLocalScale(Vector2(scale, scale));
    Quendal::Sprite* door = getPortalDoorSprite();
    if (door != nullptr) door->setCallback(Quendal::makeCallback(this, &World::_portalDoorAnimCallback));
}

void World::_loadParticleTextures() {
    Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
    // The list is emptied first, because the numbers are positions in it and must start at 0 again
    // on each load.
    mParticleTextures.clear();
    const bool villain = GameSettings::currentStoryline == TK::SL_Zorb;
    for (const TextureRun& run : kParticleTextures) {
        std::string stem = run.stem;
        // Swaps the name but keeps the run's count of ten, so the texture numbers after it are the
        // same in all stories.
        if (villain && stem == "part_spray_") stem = "part_spray_sludge_";
        // A count of 0 still goes round once and then uses the bare name; a count of 3 asks for
        // the stem followed by 1, 2 and 3.
        const int count = run.count > 0 ? run.count : 1;
        for (int i = 1; i <= count; ++i) {
            const std::string name = run.count > 0 ? stem + std::to_string(i) : stem;
            mParticleTextures.push_back(textures->getTexture("/Tovik/Textures/" + name + ".png"));
        }
    }
    mExtraParticleTextures.clear();
    for (const char* name : kExtraParticleTextures)
        mExtraParticleTextures.push_back(textures->getTexture(std::string("/Tovik/Textures/") + name + ".png"));
}

// Runs when no answer is outstanding, because loaded objects dig into the material grid and the
// polygons have to be built from the grid they leave behind. The extra requirements go to the game
// state that loadLevelMetaFileCallback has set up before.
void World::loadLevelDone() {
    _setupRenderTextureBuffer();
    rebuildPolygonsForGrid();
    if (!mRequirements.empty()) mGameState->setAdditionalRequirements(mRequirements);
}

}  // namespace Tovik
