#pragma once

#include "Math/Vector2.h"
#include "Utilities/PropertyList.h"
#include "World/GridCell.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Tovik {

// What the level editor writes when it saves: the level object file (root
// "Objects", read back by the world's loader) and beside it the ".editordata"
// file (root "LevelData") with the object groups, which only the editor reads.
//
// The editor builds this plain record from its object records and the world
// just before it writes, so everything about the files' content (which keys
// are left out, how links and paths are spelt, which objects never reach the
// file) is decided here, without a world, a screen or GL.
//
// Nothing is written that the loader would refuse: a value out of its range
// (not finite, or past InteractiveObject::kLargestNumber) is left out, and
// an object's location is then the loader's own fallback, the origin; each
// is logged. Numbers are written whole, however long.
//
// Writing never leaves half a file behind: each document goes to a temporary
// file beside the target, libxml2's result is checked, and only then is it
// renamed over the target. A failure is logged and reported; the target keeps
// what it had.
struct LevelFileModel {
    struct SpoutConnection {
        std::string name;
        float probability = 1.0f;
    };

    struct Object {
        std::string name;
        std::string filename;  // the definition file, for the skip rule
        Quendal::Vector2 position;
        float angle = 0.0f;  // radians, written as the "Angle" key in degrees
        Quendal::PropertyList properties;         // as the editor keeps them
        Quendal::PropertyList defaultProperties;  // the definition's "DefaultProperties"
        std::vector<SpoutConnection> spoutConnections;
        std::set<std::string> connectedObjects;  // switch targets; sorted as written
        // Links the objects hold themselves (a balloon's or fan's spout, a
        // spout's converter and generators, a generator's doors), as key and
        // target name; each overwrites a key of the same name. A numbered
        // link ("ConnectedGenerator", "ConnectedDoor") is given by its stem
        // alone, once per link in the object's order: the writer numbers it.
        std::vector<std::pair<std::string, std::string>> objectLinks;
        // Links the file gave this object to objects kept unread (see
        // KeptObject), as key as read, a numbered one with its number
        // ("ConnectedGenerator0", "ConnectedDoor2", "ConnectedSpout",
        // "ConnectedConverter"), and target name as read. No live object
        // holds them. Each keeps its key, and the live links of its stem
        // take the numbers left, in their order: the numbers carry meaning
        // (a connector feeds its first generator), and a save with no edit
        // writes the numbers it read. A kept link numbered past the links
        // now held (some were unlinked) takes the first number free after
        // the live ones, as the loader stops at the first gap; a single key
        // is written only where no live link took it.
        std::vector<std::pair<std::string, std::string>> keptLinks;
        bool pathIsPointList = false;
        std::vector<Quendal::Vector2> pathPoints;
    };

    // An "Object" element of a level file that made no object (its
    // definition did not load). The editor cannot show it, so a save writes
    // it back as it was read, at its place among the objects, rather than
    // losing it with no word.
    struct KeptObject {
        size_t place = 0;  // entries of objects written before it
        std::string name;
        std::string xml;  // the element as read
        // Its properties as read: what it is and what it links to, which the
        // editor still counts (a goal's doors it makes, the doors it lights).
        Quendal::PropertyList properties;
        // A goal's: the names its doors had when the level loaded (it made
        // none, but its doors' numbers are its own, World::_createGoalDoors).
        std::vector<std::string> doorNames = {};
    };

    struct Region {
        GridCell topLeft;
        GridCell bottomRight;
        Quendal::PropertyList properties;
    };

    std::vector<Object> objects;
    std::vector<KeptObject> keptObjects;  // by place
    // Each name a link written as read (keptLinks, and every link of an
    // object kept unread) may hold, to the name its target has on the next
    // load, "" for a target gone: an object deleted in the session, or a
    // goal's door gone with its goal. The loader names doors by their goal's
    // place among the goals, so a goal deleted or added before another
    // renumbers that one's doors, and the links follow their door. A link to
    // a target gone is taken out, and the later ones of its numbered key
    // close up. A name not here is written as it is.
    std::map<std::string, std::string> renames;
    Quendal::PropertyList levelProperties;
    std::vector<Region> regions;
    std::vector<std::vector<std::string>> groups;  // member names per group

    enum class Write { Written, Nothing, Failed };

    // A key by which one object names another, as the loader reads it. This
    // writer and the editor read links through this one table, so a kind of
    // link cannot be followed in one and missed in the other (a rider's
    // parent renamed with its door, a switch's targets not). The loader does
    // not read it: it spells each key itself (World::_recordConnections, and
    // "Parent" in InteractiveObject::setProperties), so a link the loader
    // comes to follow needs its row here as well.
    struct LinkKey {
        const char* key;  // the key, or the stem of a numbered one
        // Read as key+0, key+1, ... up to the first gap: a key past a gap is
        // no link, and the numbers carry meaning (a connector feeds its
        // first generator first).
        bool numbered;
        // Its target may be a goal's door, which the loader names by its
        // goal's place among the goals.
        bool mayNameDoor;
        // The level editor's record holds it (Screen_Editor::ObjectData),
        // not the object: the objects keep no such link in editor mode.
        bool heldByRecord;
        // A value that goes with each numbered link ("" for none): a spout's
        // share of what it passes on.
        const char* companion;
    };
    static const std::vector<LinkKey>& linkKeys();
    // The row of the table key is a link of, and its number for a numbered
    // one (a key past a gap is a row's key all the same); null for none.
    static const LinkKey* linkKeyOf(const std::string& key, size_t& number);
    // The links of row in properties as the loader reads them, each target
    // passed through renames (one renamed "" left out, the rest closing up),
    // with their companions ("" where there is none).
    struct HeldLink {
        std::string target;
        std::string companion;
    };
    static std::vector<HeldLink> linksOf(const Quendal::PropertyList& properties, const LinkKey& row,
                                         const std::map<std::string, std::string>& renames = {});

    // The longest name a level object keeps, in bytes (a scene node's name).
    static constexpr size_t kNameLength = 47;
    // A name as the loader gives it to its object: cut to kNameLength bytes,
    // between characters (half a character is no UTF-8, and a file holding
    // one does not load). Names and the links to them are written cut alike.
    static std::string nodeName(const std::string& name);

    // Degrees as the file keeps them.
    static Quendal::Property angleProperty(float radians);
    // Objects the game adds to a level itself, which a saved file must not
    // hold twice.
    static bool isSkipped(const Object& object);
    static bool isSkipped(const std::string& name, const std::string& filename);
    // The "Properties" an object is written with: defaults left out (but
    // "Type", "StarType" and the fluid keys), then the links and the path.
    // A link target is cut as the loader cuts the name of the object it
    // names, but for one in whole (the names of the objects kept unread,
    // written back under their names as read).
    static Quendal::PropertyList outputProperties(const Object& object, const std::set<std::string>& whole = {});
    // The name a link to target is written under: cut as the loader cuts
    // names, or whole for a name in whole.
    static std::string linkName(const std::string& target, const std::set<std::string>& whole);
    // The names of the objects kept unread, as read.
    std::set<std::string> keptNames() const;

    // The names more than one object would be loaded under, in the order
    // met. Two names that differ only past kNameLength are one name here,
    // an object kept unread's as well (it is written under its name as
    // read, and cut when it reads again): the loader gives both objects
    // that one name, and a link or group member then reaches one of them
    // only. A model with any is not to be written.
    std::vector<std::string> sharedNames() const;

    // The doors the written generators link to ("ConnectedDoor%i"), live
    // and kept unread alike, by the names the next load gives them: a goal
    // with a door none lights is won without digging.
    std::set<std::string> litDoors() const;

    // The level object file. False (logged) when it could not be written.
    bool writeLevelFile(const std::string& path) const;
    // Both files as a save would write them (the group file's part empty
    // without groups): the same text is the same saved level, which tells
    // the editor whether it holds edits not saved.
    std::string text() const;
    // The group file: Nothing without groups, and then an older file at path
    // is removed, or deleted groups would come back on the next load; Failed
    // (logged) when the file could not be written, or not removed. With
    // emptyWhenNone a file with no groups is written instead of the removal
    // (Written): a copy elsewhere that the next load might read first, or
    // read when this one is gone, is overwritten by sending that one on.
    Write writeEditorData(const std::string& path, bool emptyWhenNone = false) const;

    // Reads a group file's member names, one list per "Group" (kept even when
    // empty). False, with groups left empty, for a document that does not
    // parse or has another root.
    static bool readGroups(const char* buffer, unsigned long length,
                           std::vector<std::vector<std::string>>& groups);
};

}  // namespace Tovik
