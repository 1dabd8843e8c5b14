#pragma once

// charactergen: writes story characters (skeleton, skeletal animations,
// animation list and painted part atlas) from one readable description.
//
//   charactergen <content folder> <description.txt> [<description.txt> ...]
//   e.g. charactergen content tools/charactergen/characters/*.txt
//
// A description is one rig: bones, painted parts, animations and the
// animation list's scenes and groups, plus one or more characters that wear
// it in their own colours. One word per token, '#' starts a comment, blank
// lines are skipped. Lines, in any order unless said:
//
//   rig <name>                      names the rig; its skeletal animations go
//                                   to /Tovik/Skeletons/Animations/<name>.xml
//                                   and their curves under /Tovik/Curves/<name>/
//   atlas <width>                   width in pixels of each character's part atlas
//   colour <slot> <r> <g> <b> [a]   a colour slot (0..255); after a
//                                   "character" line it recolours that character
//   part <name> <w> <h>             a painted part of w x h pixels; the shape
//                                   lines below paint it, later over earlier,
//                                   x from the left and y down from the top
//                                   as the character stands:
//     ellipse <x> <y> <w> <h> <fill> [<edge>]   a filled ellipse (edge: 1 px rim)
//     box <x> <y> <w> <h> <fill> [<edge>]       a filled rectangle
//   bone <name> <parent or -> <x> <y> [<degrees>]   a bone at its rest pose
//   sprite <name> <bone> <layer> <x> <y> <part> [<part> ...]
//                                   a sprite hung on the bone, showing the
//                                   first part; each part is a frame animation
//                                   of the sprite named after the part
//   scene <name>                    a scene of the animation list
//   group <name> [<next group> <weight> ...]   a group; when one of its
//                                   animations ends, the next group is drawn
//                                   by weight ("none": nothing follows)
//   animation <actor name> <armature name> <seconds> [like <armature name>]
//                                   a skeletal animation and its list entry;
//                                   "like" starts from an earlier one's keys.
//                                   The lines below belong to the latest one:
//     key <bone> <channel> <t> <v> [<t> <v> ...]   keys of a channel, linear
//                                   between keys: x, y and angle (degrees) add
//                                   to the rest pose, scale multiplies it
//     frame <sprite> <t> <part>     the sprite shows that part from time t
//     marker <t>                    a marker event at time t
//     groups <group> [...]          the groups it belongs to
//     scenes <scene> [...]          the scenes it plays in (none: every scene)
//   character <file> <skeleton name>   a character wearing the rig: its files
//                                   are /Tovik/Skeletons/<file>.skeleton, the
//                                   parts under /Tovik/Skeletons/<file>/ and
//                                   the list /Tovik/Animations/<file>.xml
//
// Every animation drives every bone and multi-part sprite that any animation
// of the rig drives, holding the rest pose (or the first part) where it
// gives no keys, so cutting from one animation to another never leaves a
// bone where the previous one put it. Output is deterministic.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace CharacterGen {

struct Colour {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Shape {
    bool ellipse = true;
    float x = 0, y = 0, w = 0, h = 0;
    std::string fill, edge;
};

struct Part {
    std::string name;
    int w = 0, h = 0;
    std::vector<Shape> shapes;
};

struct Bone {
    std::string name, parent;
    float x = 0, y = 0, degrees = 0;
};

struct SpriteSlot {
    std::string name, bone;
    int layer = 0;
    float x = 0, y = 0;
    std::vector<std::string> parts;
};

struct Group {
    std::string name;
    std::vector<std::pair<std::string, int>> next;
};

// One channel's keys, by time.
typedef std::vector<std::pair<float, float>> Keys;

struct AnimationDesc {
    std::string actorName, armatureName;
    float length = 1.0f;
    std::map<std::string, std::map<std::string, Keys>> keys;  // bone -> channel -> keys
    std::map<std::string, std::vector<std::pair<float, std::string>>> frames;  // sprite -> (time, part)
    std::vector<float> markers;
    std::vector<std::string> groups, scenes;
};

struct CharacterDesc {
    std::string file, skeletonName;
    std::map<std::string, Colour> colours;
};

struct Rig {
    std::string name;
    int atlasWidth = 256;
    std::map<std::string, Colour> colours;
    std::vector<Part> parts;
    std::vector<Bone> bones;
    std::vector<SpriteSlot> sprites;
    std::vector<std::string> scenes;
    std::vector<Group> groups;
    std::vector<AnimationDesc> animations;
    std::vector<CharacterDesc> characters;

    const Part* part(const std::string& name) const;
    const Bone* bone(const std::string& name) const;
    const SpriteSlot* sprite(const std::string& name) const;
    const AnimationDesc* animation(const std::string& armatureName) const;
};

// Reads a description. False with a message naming the line for anything
// the writers could not honour: unknown words, missing or malformed numbers,
// names used before they are defined or defined twice, keys outside their
// animation, unsafe names. Nothing is written by the parser.
bool parseDescription(const std::string& text, Rig& rig, std::string& error);

// Where one part sits in a character's atlas.
struct AtlasPlace {
    int x = 0, y = 0, w = 0, h = 0;
};

// Packs the rig's parts in rows; the atlas height is the next power of two.
// Empty when a part is wider than the atlas.
std::map<std::string, AtlasPlace> packAtlas(const Rig& rig, int& height);

// Paints the character's atlas (RGBA, rows from the top) at the places given.
std::vector<uint8_t> paintAtlas(const Rig& rig, const CharacterDesc& character,
                                const std::map<std::string, AtlasPlace>& places, int height);

// Writes the rig's skeletal animations and curves, then each character's
// skeleton, sprites, atlas and animation list, under contentFolder (the
// folder holding "Tovik"). False when a file could not be written.
bool writeRig(const Rig& rig, const std::string& contentFolder);

// The virtual paths the writers use.
std::string skeletonPath(const std::string& file);
std::string animationListPath(const std::string& file);
std::string animationsPath(const std::string& rig);

}  // namespace CharacterGen
