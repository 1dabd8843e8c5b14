/*
 * Reads the text description of a rig into a Rig, one line at a time, and checks it along the way.
 * parseDescription strips comments, splits the line into words and gives them to a single Reader,
 * which picks a handler by the first word. The Reader remembers the part or animation opened last,
 * so shape, key, frame and marker lines attach to it, and colour lines belong to the latest
 * character once there is one. Bones, parts and sprites must be defined before a line uses them,
 * while groups, scenes and shape colours are looked up after the last line. The first failure ends
 * the reading with a message in the error string.
 */
#include "charactergen/CharacterGen.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

namespace CharacterGen {

namespace {

// Bounds that keep a careless or hostile description from asking for huge
// images or endless files.
const int kMaxSide = 1024;
const int kMaxAtlasWidth = 4096;
// The messages in partLine and animationLine spell out 1024 and 600 as text, so they have to
// change together with these limits.
const float kMaxSeconds = 600.0f;
// Counts parts, bones, sprites, groups, animations, characters and scenes together, not one list
// at a time. parseDescription also reserves vector space from it, so a larger value costs memory
// even for a small rig.
const size_t kMaxItems = 4096;

// Names become file names and XML attribute values: letters, digits, '_'
// and '-' only.
bool safeName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok) return false;
    }
    return true;
}

// The whole word has to be a number: strtod leaves end at the first character it could not use, so
// "1.5x" is refused. It would accept "inf" and "nan", hence the isfinite test. The limit of a
// million keeps later conversions of positions to int in range. On failure out keeps its old
// value.
bool toFloat(const std::string& word, float& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (end == nullptr || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 1.0e6) return false;
    out = float(value);
    return true;
}

// Reads base 10 only, so "010" is ten. A number too large for long comes back from strtol as the
// largest or smallest long, which the range test then refuses for the small ranges used here.
bool toInt(const std::string& word, int low, int high, int& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    if (end == nullptr || *end != '\0' || value < low || value > high) return false;
    out = int(value);
    return true;
}

class Reader {
public:
    Reader(Rig& rig, std::string& error) : mRig(rig), mError(error) {}

    bool line(int lineNumber, const std::vector<std::string>& words);

private:
    bool fail(const std::string& what) {
        std::ostringstream message;
        message << "line " << mNumber << ": " << what;
        mError = message.str();
        return false;
    }
    bool name(size_t index, std::string& out, const char* what);
    bool number(size_t index, float& out, const char* what);
    bool colourLine();
    bool partLine();
    bool shapeLine(bool ellipse);
    bool boneLine();
    bool spriteLine();
    bool groupLine();
    bool animationLine();
    bool keyLine();
    bool frameLine();
    bool listLine(bool groups);
    bool characterLine();

    Rig& mRig;
    std::string& mError;
    int mNumber = 0;
    // The current line's words with the keyword at index 0, so a handler's arguments start at 1.
    std::vector<std::string> mWords;
    // Points into mRig.parts, as mAnimation points into mRig.animations, so neither vector may
    // reallocate while the Reader is in use. At most one of the two is set, because opening a part
    // or an animation clears the other. Bone, sprite and group lines leave both as they are.
    Part* mPart = nullptr;
    AnimationDesc* mAnimation = nullptr;
};

// Tests the index before using it, so handlers may ask for a word before they have checked how
// many there are. The same holds for number.
bool Reader::name(size_t index, std::string& out, const char* what) {
    if (index >= mWords.size()) return fail(std::string("missing ") + what);
    if (!safeName(mWords[index])) return fail(std::string("bad ") + what + " '" + mWords[index] + "'");
    out = mWords[index];
    return true;
}

bool Reader::number(size_t index, float& out, const char* what) {
    if (index >= mWords.size()) return fail(std::string("missing ") + what);
    if (!toFloat(mWords[index], out)) return fail(std::string("bad ") + what + " '" + mWords[index] + "'");
    return true;
}

// Expects at least one word, since words[0] is read without a test; parseDescription skips blank
// lines for that reason.
bool Reader::line(int lineNumber, const std::vector<std::string>& words) {
    mNumber = lineNumber;
    mWords = words;
    const std::string& word = words[0];
    const size_t counts = mRig.parts.size() + mRig.bones.size() + mRig.sprites.size() + mRig.groups.size() +
                          mRig.animations.size() + mRig.characters.size() + mRig.scenes.size();
    // The total is taken before this line adds its item, so it can reach 4097 before the next line
    // is refused. That is why the vectors are reserved for kMaxItems + 1.
    if (counts > kMaxItems) return fail("too many items");
    if (word == "rig") {
        // An empty name stands for "not given yet"; safeName refuses empty names, so the two
        // cannot be confused.
        if (!mRig.name.empty()) return fail("a second rig name");
        return name(1, mRig.name, "rig name");
    }
    if (word == "atlas") {
        if (words.size() < 2 || !toInt(words[1], 1, kMaxAtlasWidth, mRig.atlasWidth)) return fail("bad atlas width");
        return true;
    }
    if (word == "colour") return colourLine();
    if (word == "part") return partLine();
    if (word == "ellipse" || word == "box") return shapeLine(word == "ellipse");
    if (word == "bone") return boneLine();
    if (word == "sprite") return spriteLine();
    if (word == "scene") {
        std::string scene;
        if (!name(1, scene, "scene name")) return false;
        for (const std::string& known : mRig.scenes) {
            if (known == scene) return fail("scene '" + scene + "' defined twice");
        }
        mRig.scenes.push_back(scene);
        return true;
    }
    if (word == "group") return groupLine();
    if (word == "animation") return animationLine();
    if (word == "key") return keyLine();
    if (word == "frame") return frameLine();
    if (word == "marker") {
        if (mAnimation == nullptr) return fail("marker outside an animation");
        float t = 0;
        if (!number(1, t, "marker time")) return false;
        // Time 0 and the full length are both allowed. Markers are not sorted or compared, and are
        // written out in the order given.
        if (t < 0 || t > mAnimation->length) return fail("marker outside its animation's time");
        mAnimation->markers.push_back(t);
        return true;
    }
    if (word == "groups" || word == "scenes") return listLine(word == "groups");
    if (word == "character") return characterLine();
    return fail("unknown word '" + word + "'");
}

// Takes a slot name, three values and an optional alpha, which stays 255 when left out. A second
// line for the same slot in the same place replaces the first.
bool Reader::colourLine() {
    std::string slot;
    if (!name(1, slot, "colour slot")) return false;
    int v[4] = {0, 0, 0, 255};
    // At most six words pass, so i - 2 below stays within the four values of v.
    if (mWords.size() != 5 && mWords.size() != 6) return fail("colour needs r g b [a]");
    for (size_t i = 2; i < mWords.size(); ++i) {
        if (!toInt(mWords[i], 0, 255, v[i - 2])) return fail("bad colour value '" + mWords[i] + "'");
    }
    Colour colour;
    colour.r = uint8_t(v[0]);
    colour.g = uint8_t(v[1]);
    colour.b = uint8_t(v[2]);
    colour.a = uint8_t(v[3]);
    // After the first character line a colour overrides the slot for the latest character only.
    // Colours shared by the whole rig therefore have to come before any character.
    if (!mRig.characters.empty()) {
        mRig.characters.back().colours[slot] = colour;
    } else {
        mRig.colours[slot] = colour;
    }
    return true;
}

bool Reader::partLine() {
    Part part;
    if (!name(1, part.name, "part name")) return false;
    if (mRig.part(part.name) != nullptr) return fail("part '" + part.name + "' defined twice");
    if (mWords.size() != 4 || !toInt(mWords[2], 1, kMaxSide, part.w) || !toInt(mWords[3], 1, kMaxSide, part.h))
        return fail("part needs a width and height of 1 to 1024");
    mRig.parts.push_back(part);
    // Taken from the stored copy rather than the local one, so that the shape lines that follow
    // fill the rig itself.
    mPart = &mRig.parts.back();
    mAnimation = nullptr;
    return true;
}

// The edge colour is optional, and left empty it means a shape without a rim. Colour names are not
// looked up here, because their colour lines may come later. A shape may reach outside its part;
// paintAtlas clips it.
bool Reader::shapeLine(bool ellipse) {
    if (mPart == nullptr) return fail("a shape outside a part");
    if (mPart->shapes.size() >= 64) return fail("too many shapes in one part");
    Shape shape;
    shape.ellipse = ellipse;
    if (!number(1, shape.x, "x") || !number(2, shape.y, "y") || !number(3, shape.w, "width") ||
        !number(4, shape.h, "height") || !name(5, shape.fill, "fill colour"))
        return false;
    if (shape.w <= 0 || shape.h <= 0) return fail("a shape needs a positive size");
    if (mWords.size() > 6 && !name(6, shape.edge, "edge colour")) return false;
    if (mWords.size() > 7) return fail("too many words");
    mPart->shapes.push_back(shape);
    return true;
}

bool Reader::boneLine() {
    Bone bone;
    if (!name(1, bone.name, "bone name")) return false;
    if (mRig.bone(bone.name) != nullptr) return fail("bone '" + bone.name + "' defined twice");
    if (mWords.size() < 5 || mWords.size() > 6) return fail("bone needs a parent, x, y and an optional angle");
    // A lone "-" marks a root bone, whose parent stays empty.
    if (mWords[2] != "-") {
        if (!name(2, bone.parent, "parent bone")) return false;
        // A parent must already be in the list, and the new bone is not in it yet. So a bone
        // cannot be its own ancestor, and the recursion in writeBone comes to an end.
        if (mRig.bone(bone.parent) == nullptr) return fail("parent bone '" + bone.parent + "' not defined before");
    }
    if (!number(3, bone.x, "x") || !number(4, bone.y, "y")) return false;
    if (mWords.size() == 6 && !number(5, bone.degrees, "angle")) return false;
    mRig.bones.push_back(bone);
    return true;
}

bool Reader::spriteLine() {
    SpriteSlot sprite;
    if (!name(1, sprite.name, "sprite name") || !name(2, sprite.bone, "bone")) return false;
    if (mRig.sprite(sprite.name) != nullptr || mRig.bone(sprite.name) != nullptr)
        return fail("sprite name '" + sprite.name + "' already used");
    if (mRig.bone(sprite.bone) == nullptr) return fail("bone '" + sprite.bone + "' not defined before");
    if (mWords.size() < 7) return fail("sprite needs a layer, x, y and at least one part");
    if (!toInt(mWords[3], -1000, 1000, sprite.layer)) return fail("bad layer '" + mWords[3] + "'");
    // A layer belongs to one sprite in the whole rig, whichever bone the sprite hangs on.
    for (const SpriteSlot& other : mRig.sprites) {
        if (other.layer == sprite.layer) return fail("layer " + mWords[3] + " already used");
    }
    if (!number(4, sprite.x, "x") || !number(5, sprite.y, "y")) return false;
    // Parts start at word 6 and their order matters: writeAnimations shows the first one until an
    // animation's first frame.
    for (size_t i = 6; i < mWords.size(); ++i) {
        std::string part;
        if (!name(i, part, "part")) return false;
        if (mRig.part(part) == nullptr) return fail("part '" + part + "' not defined before");
        for (const std::string& known : sprite.parts) {
            if (known == part) return fail("part '" + part + "' listed twice");
        }
        sprite.parts.push_back(part);
    }
    mRig.sprites.push_back(sprite);
    return true;
}

bool Reader::groupLine() {
    Group group;
    if (!name(1, group.name, "group name")) return false;
    for (const Group& other : mRig.groups) {
        if (other.name == group.name) return fail("group '" + group.name + "' defined twice");
    }
    // The keyword and the group name are two words, and each follower adds a name and a weight, so
    // a complete line has an even count. "group a b 3 c 1" has six words and gives b weight 3 and
    // c weight 1. Followers are not looked up here, so a group may name itself or a later one.
    if (mWords.size() % 2 != 0) return fail("each next group needs a weight");
    for (size_t i = 2; i + 1 < mWords.size(); i += 2) {
        std::string next;
        int weight = 0;
        if (!name(i, next, "next group")) return false;
        if (!toInt(mWords[i + 1], 1, 1000, weight)) return fail("bad weight '" + mWords[i + 1] + "'");
        group.next.emplace_back(next, weight);
    }
    mRig.groups.push_back(group);
    return true;
}

bool Reader::animationLine() {
    AnimationDesc animation;
    if (!name(1, animation.actorName, "actor name") || !name(2, animation.armatureName, "armature name")) return false;
    for (const AnimationDesc& other : mRig.animations) {
        if (other.armatureName == animation.armatureName)
            return fail("armature '" + animation.armatureName + "' defined twice");
        if (other.actorName == animation.actorName) return fail("actor name '" + animation.actorName + "' used twice");
    }
    if (!number(3, animation.length, "length")) return false;
    if (animation.length <= 0 || animation.length > kMaxSeconds) return fail("length must be above 0 and at most 600");
    // The model is found by armature name, not actor name. The new animation is not stored yet, so
    // it cannot be its own model.
    if (mWords.size() == 6 && mWords[4] == "like") {
        const AnimationDesc* model = mRig.animation(mWords[5]);
        if (model == nullptr) return fail("'like' names no earlier animation");
        // The model's keys and frames, squeezed or stretched to this length.
        const float ratio = animation.length / model->length;
        // With a model of 2 seconds and a new length of 3 the ratio is 1.5, so a key at 1.0 moves
        // to 1.5 and keeps its value. Markers, groups and scenes are not copied and need lines of
        // their own.
        for (const auto& bone : model->keys) {
            for (const auto& channel : bone.second) {
                Keys& keys = animation.keys[bone.first][channel.first];
                for (const auto& key : channel.second) keys.emplace_back(key.first * ratio, key.second);
            }
        }
        for (const auto& sprite : model->frames) {
            for (const auto& frame : sprite.second) {
                animation.frames[sprite.first].emplace_back(frame.first * ratio, frame.second);
            }
        }
    } else if (mWords.size() != 4) {
        return fail("animation needs an actor name, armature name, length and optional 'like <armature>'");
    }
    mRig.animations.push_back(animation);
    mAnimation = &mRig.animations.back();
    mPart = nullptr;
    return true;
}

// Values are relative to the bone's rest pose: the writer adds x, y and angle, the last in
// degrees, to the rest values, and takes scale as a factor.
bool Reader::keyLine() {
    if (mAnimation == nullptr) return fail("key outside an animation");
    std::string bone, channel;
    if (!name(1, bone, "bone") || !name(2, channel, "channel")) return false;
    if (mRig.bone(bone) == nullptr) return fail("bone '" + bone + "' not defined before");
    if (channel != "x" && channel != "y" && channel != "angle" && channel != "scale")
        return fail("channel must be x, y, angle or scale");
    // Three words come before the pairs, so a valid line has an odd count of at least five.
    if (mWords.size() < 5 || mWords.size() % 2 != 1) return fail("key needs time and value pairs");
    // The channel is emptied before the new keys go in, so its keys must all stand on one line. A
    // second line for the same bone and channel starts over.
    Keys& keys = mAnimation->keys[bone][channel];
    // A key line replaces what "like" copied for that channel.
    keys.clear();
    for (size_t i = 3; i + 1 < mWords.size(); i += 2) {
        float t = 0, v = 0;
        if (!number(i, t, "time") || !number(i + 1, v, "value")) return false;
        if (t < 0 || t > mAnimation->length) return fail("key time outside its animation");
        // Times must rise strictly, so that no two keys give different values for one moment.
        if (!keys.empty() && t <= keys.back().first) return fail("key times must rise");
        keys.emplace_back(t, v);
    }
    return true;
}

bool Reader::frameLine() {
    if (mAnimation == nullptr) return fail("frame outside an animation");
    std::string sprite, part;
    float t = 0;
    if (!name(1, sprite, "sprite") || !number(2, t, "time") || !name(3, part, "part")) return false;
    const SpriteSlot* slot = mRig.sprite(sprite);
    if (slot == nullptr) return fail("sprite '" + sprite + "' not defined before");
    bool known = false;
    for (const std::string& p : slot->parts) known = known || p == part;
    if (!known) return fail("sprite '" + sprite + "' has no part '" + part + "'");
    if (t < 0 || t > mAnimation->length) return fail("frame time outside its animation");
    auto& frames = mAnimation->frames[sprite];
    // A time that does not rise starts the list over, which is how frame lines override those
    // copied by "like". With copied frames at 0 and 0.5, a line at 0 clears both before it is
    // added, while a line at 0.7 is appended after them.
    if (!frames.empty() && t <= frames.back().first) frames.clear();
    frames.emplace_back(t, part);
    return true;
}

// Serves both words, and repeated lines add to the list. The names are checked by parseDescription
// once the whole text is read, so they may be defined further down.
bool Reader::listLine(bool groups) {
    if (mAnimation == nullptr) return fail("groups or scenes outside an animation");
    std::vector<std::string>& list = groups ? mAnimation->groups : mAnimation->scenes;
    for (size_t i = 1; i < mWords.size(); ++i) {
        std::string item;
        if (!name(i, item, groups ? "group" : "scene")) return false;
        list.push_back(item);
    }
    return true;
}

bool Reader::characterLine() {
    CharacterDesc character;
    if (!name(1, character.file, "character file") || !name(2, character.skeletonName, "skeleton name")) return false;
    if (mWords.size() != 3) return fail("character needs a file and a skeleton name");
    for (const CharacterDesc& other : mRig.characters) {
        if (other.file == character.file) return fail("character '" + character.file + "' defined twice");
    }
    mRig.characters.push_back(character);
    // With both cleared, a shape, key or frame after a character line is refused until another
    // part or animation is opened.
    mPart = nullptr;
    mAnimation = nullptr;
    return true;
}

}  // namespace

namespace {

// The pointer to member picks which string to compare, so one search serves the four lookups
// below. It returns the first match, or null, as a pointer into the vector, which holds only until
// that vector reallocates.
template <typename T>
const T* byName(const std::vector<T>& items, const std::string& name, std::string T::*field) {
    for (const T& item : items) {
        if (item.*field == name) return &item;
    }
    return nullptr;
}

}  // namespace

const Part* Rig::part(const std::string& name) const { return byName(parts, name, &Part::name); }

const Bone* Rig::bone(const std::string& name) const { return byName(bones, name, &Bone::name); }

const SpriteSlot* Rig::sprite(const std::string& name) const { return byName(sprites, name, &SpriteSlot::name); }

const AnimationDesc* Rig::animation(const std::string& armatureName) const {
    return byName(animations, armatureName, &AnimationDesc::armatureName);
}

// Replaces whatever rig held. On failure rig keeps the items read so far, so use it only when the
// result is true. On success error is left untouched.
bool parseDescription(const std::string& text, Rig& rig, std::string& error) {
    // Has to come before the reserve calls, since assigning a new Rig afterwards would replace the
    // reserved vectors.
    rig = Rig();
    // Parts and animations are pointed at while their lines are read, so
    // the vectors must not move under the reader.
    rig.parts.reserve(kMaxItems + 1);
    rig.animations.reserve(kMaxItems + 1);
    Reader reader(rig, error);
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in a message matches the text.
        ++number;
        // A '#' starts a comment anywhere in a line; no name or number can contain one.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        // Splitting on whitespace also drops a trailing carriage return, so text with Windows line
        // ends reads the same.
        std::istringstream words(line);
        std::vector<std::string> tokens;
        std::string word;
        while (words >> word) tokens.push_back(word);
        if (tokens.empty()) continue;
        if (!reader.line(number, tokens)) return false;
    }
    if (rig.name.empty()) {
        error = "no rig name";
        return false;
    }
    // Names the list refers to must exist, so a typo cannot silently leave
    // an animation out of its group.
    std::set<std::string> groups, scenes(rig.scenes.begin(), rig.scenes.end());
    for (const Group& group : rig.groups) groups.insert(group.name);
    for (const Group& group : rig.groups) {
        for (const auto& next : group.next) {
            // "none" is accepted as a follower without a group line of its own.
            if (next.first != "none" && groups.count(next.first) == 0) {
                error = "group '" + group.name + "' follows with unknown group '" + next.first + "'";
                return false;
            }
        }
    }
    for (const Part& part : rig.parts) {
        for (const Shape& shape : part.shapes) {
            for (const std::string* slot : {&shape.fill, &shape.edge}) {
                // An empty edge means no rim and is skipped. Only shared colours count here: a
                // slot set just by a character is refused, so every slot in use has a value for
                // characters that do not override it.
                if (!slot->empty() && rig.colours.count(*slot) == 0) {
                    error = "part '" + part.name + "' paints with unknown colour '" + *slot + "'";
                    return false;
                }
            }
        }
    }
    for (const AnimationDesc& animation : rig.animations) {
        for (const std::string& group : animation.groups) {
            if (groups.count(group) == 0) {
                error = "animation '" + animation.actorName + "' names unknown group '" + group + "'";
                return false;
            }
        }
        for (const std::string& scene : animation.scenes) {
            if (scenes.count(scene) == 0) {
                error = "animation '" + animation.actorName + "' names unknown scene '" + scene + "'";
                return false;
            }
        }
    }
    return true;
}

}  // namespace CharacterGen
