/*
 * Writes a parsed Rig as content files: the animations and their curves once per rig, then a
 * skeleton, atlas picture, image list, sprite files and animation list for each character.
 * writeRig drives both stages, and the files refer to one another by virtual paths under "/Tovik".
 * The atlas layout depends on the part sizes alone, so characters of one rig share it and differ
 * only in the colours painted into it. A file that cannot be written is reported and remembered in
 * the result, while the remaining files are still attempted.
 */
#include "charactergen/CharacterGen.h"

#include "common/ImageFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

namespace CharacterGen {

namespace {

const float kDegreesToRadians = 0.017453292f;
// Transparent pixels kept around each part in the atlas, so that texture filtering at a part's
// border does not pick up its neighbour.
const int kPadding = 2;
const char* const kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Values close to zero, negative zero included, become plain "0". Without that, equal poses could
// print as "0" and "-0" and would get separate curve files, because those are named by their text.
// Other values keep six significant digits.
std::string num(float value) {
    if (std::fabs(value) < 1.0e-6f) value = 0.0f;
    char text[32];
    std::snprintf(text, sizeof(text), "%.6g", double(value));
    return text;
}

bool writeText(const std::string& contentFolder, const std::string& virtualPath, const std::string& text) {
    // Joined as strings because virtualPath starts with '/': the path operator would take it as
    // absolute and drop contentFolder.
    const std::filesystem::path path = std::filesystem::path(contentFolder + virtualPath);
    std::error_code error;
    // An existing folder is not an error here, so files can be written again over earlier ones.
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        std::fprintf(stderr, "charactergen: cannot make %s\n", path.parent_path().c_str());
        return false;
    }
    if (!ToolImages::writeFile(path.string(), reinterpret_cast<const uint8_t*>(text.data()), text.size())) {
        std::fprintf(stderr, "charactergen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

std::string partsFolder(const std::string& file) { return "/Tovik/Skeletons/" + file + "/"; }

// What every animation of the rig drives, so each one can hold the rest of
// the pose it does not key.
struct Driven {
    std::map<std::string, std::set<std::string>> channels;  // bone -> "pos", "angle", "scale"
    std::vector<std::string> sprites;                       // sprites with more than one part
};

Driven drivenBy(const Rig& rig) {
    Driven driven;
    for (const AnimationDesc& animation : rig.animations) {
        for (const auto& bone : animation.keys) {
            for (const auto& channel : bone.second) {
                const std::string& c = channel.first;
                // x and y merge into "pos" because a track carries both curves together. If one
                // animation keys only x of a bone, every animation writes an x and a y curve for
                // it.
                driven.channels[bone.first].insert(c == "x" || c == "y" ? "pos" : c);
            }
        }
    }
    for (const SpriteSlot& sprite : rig.sprites) {
        // A sprite with a single part has nothing to switch between and gets no track.
        if (sprite.parts.size() > 1) driven.sprites.push_back(sprite.name);
    }
    return driven;
}

// Curve files are shared by content: many animations hold the same pose.
class CurveWriter {
public:
    CurveWriter(const Rig& rig, const std::string& contentFolder) : mRig(rig), mFolder(contentFolder) {}

    // The virtual path of the curve through keys (rest + value each, times
    // scale), held to length.
    std::string curve(const Keys* keys, float rest, float factor, bool multiply, float length) {
        // Returns a path even when writing fails; ok() tells afterwards. A null keys means the
        // channel is not keyed in this animation, which gives a flat curve at rest.
        Keys points;
        if (keys != nullptr) {
            for (const auto& key : *keys) {
                // For angles rest is already in radians and factor converts the key's degrees
                // before they are added. With multiply set, factor is not used.
                const float v = multiply ? rest * key.second : rest + key.second * factor;
                points.emplace_back(key.first, v);
            }
        }
        // Must come before the two lines below, which read the first and last point.
        if (points.empty()) points.emplace_back(0.0f, rest);
        // The end values are repeated so that the curve spans the whole animation. With rest 10,
        // length 1 and a single key of 2 at 0.5, the points become 12 at 0, 0.5 and 1.
        if (points.front().first > 0.0f) points.insert(points.begin(), {0.0f, points.front().second});
        if (points.back().first < length) points.emplace_back(length, points.back().second);
        std::ostringstream text;
        text << kHeader << "<Curve type=\"linear\">\n  <PreLoop value=\"Constant\"/>\n"
             << "  <PostLoop value=\"Constant\"/>\n  <Keys>\n";
        for (const auto& p : points)
            text << "    <Key position=\"" << num(p.first) << "\" value=\"" << num(p.second) << "\"/>\n";
        text << "  </Keys>\n</Curve>\n";
        const std::string body = text.str();
        // FNV-1a: a stable name from the content alone.
        uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : body) hash = (hash ^ c) * 1099511628211ull;
        char name[32];
        std::snprintf(name, sizeof(name), "k%016llx.xml", static_cast<unsigned long long>(hash));
        const std::string path = "/Tovik/Curves/" + mRig.name + "/" + name;
        // The insert succeeds only the first time a path turns up, so a curve shared by many
        // tracks is written once per run. A failed write is not tried again for the same path.
        if (mWritten.insert(path).second && !writeText(mFolder, path, body)) mOk = false;
        return path;
    }

    bool ok() const { return mOk; }

private:
    // Both are held by reference, so the rig and the folder string must outlive the writer.
    const Rig& mRig;
    const std::string& mFolder;
    std::set<std::string> mWritten;
    bool mOk = true;
};

// Null when the animation does not key this channel, which curve() takes as "hold the rest value".
const Keys* keysOf(const AnimationDesc& animation, const std::string& bone, const std::string& channel) {
    auto b = animation.keys.find(bone);
    if (b == animation.keys.end()) return nullptr;
    auto c = b->second.find(channel);
    return c == b->second.end() ? nullptr : &c->second;
}

bool writeAnimations(const Rig& rig, const std::string& contentFolder) {
    const Driven driven = drivenBy(rig);
    CurveWriter curves(rig, contentFolder);
    std::ostringstream xml;
    xml << kHeader << "<!-- Written by charactergen from the " << rig.name << " description. -->\n<Animations>\n";
    for (const AnimationDesc& animation : rig.animations) {
        const float length = animation.length;
        xml << "  <Animation name=\"" << animation.armatureName << "\" fps=\"30\">\n";
        for (const Bone& bone : rig.bones) {
            auto channels = driven.channels.find(bone.name);
            // Bones that no animation moves get no track and are described by the skeleton alone.
            if (channels == driven.channels.end()) continue;
            xml << "    <NodeAnimationTrack node=\"" << bone.name << "\"";
            if (channels->second.count("pos") != 0) {
                // The rest position is added to the keys, so the curve holds the bone's full local
                // position. A bone at x 5 with a key of 2 is written as 7.
                xml << " posXRelCurvePath=\"" << curves.curve(keysOf(animation, bone.name, "x"), bone.x, 1.0f, false, length)
                    << "\" posYRelCurvePath=\""
                    << curves.curve(keysOf(animation, bone.name, "y"), bone.y, 1.0f, false, length) << "\"";
            }
            if (channels->second.count("angle") != 0) {
                xml << " angleRelCurvePath=\""
                    << curves.curve(keysOf(animation, bone.name, "angle"), bone.degrees * kDegreesToRadians,
                                    kDegreesToRadians, false, length)
                    << "\"";
            }
            if (channels->second.count("scale") != 0) {
                // The rest scale is 1, so the keys go through unchanged, and one curve serves both
                // axes.
                const std::string scale = curves.curve(keysOf(animation, bone.name, "scale"), 1.0f, 1.0f, true, length);
                xml << " scaleXRelCurvePath=\"" << scale << "\" scaleYRelCurvePath=\"" << scale << "\"";
            }
            xml << "/>\n";
        }
        for (const std::string& spriteName : driven.sprites) {
            const SpriteSlot* sprite = rig.sprite(spriteName);
            std::vector<std::pair<float, std::string>> frames;
            auto given = animation.frames.find(spriteName);
            if (given != animation.frames.end()) frames = given->second;
            // The sprite needs a part from the start. If the first given frame is at 0.5, the
            // first part of the sprite is put in at 0 and shown until then.
            if (frames.empty() || frames.front().first > 0.0f) frames.insert(frames.begin(), {0.0f, sprite->parts[0]});
            xml << "    <SpriteAnimationTrack sprite=\"" << spriteName << "\">\n";
            for (const auto& frame : frames) {
                xml << "      <SpriteAnimationEvent time=\"" << num(frame.first) << "\" animationName=\""
                    << frame.second << "\"/>\n";
            }
            xml << "    </SpriteAnimationTrack>\n";
        }
        xml << "  </Animation>\n";
    }
    xml << "</Animations>\n";
    // curves.ok() is read only now, after the loop has asked for every curve. The animations file
    // is written even if a curve failed, but the result is still false.
    return writeText(contentFolder, animationsPath(rig.name), xml.str()) && curves.ok();
}

// Writes a bone, the sprites on it and then its children, nested by recursion. Each level searches
// the whole bone list for children, which ends because parents are defined before their children.
// The angle stays in degrees here, while the curves use radians.
void writeBone(const Rig& rig, const Bone& bone, const std::string& file, const std::string& indent,
               std::ostringstream& xml) {
    xml << indent << "<Bone name=\"" << bone.name << "\" localPos=\"" << num(bone.x) << " " << num(bone.y) << "\"";
    if (bone.degrees != 0.0f) xml << " localAngleDeg=\"" << num(bone.degrees) << "\"";
    xml << ">\n";
    for (const SpriteSlot& sprite : rig.sprites) {
        if (sprite.bone != bone.name) continue;
        xml << indent << "  <Sprite name=\"" << sprite.name << "\" relativePath=\"" << partsFolder(file)
            << sprite.name << ".sprite\" localLayer=\"" << sprite.layer << "\" localPos=\"" << num(sprite.x) << " "
            << num(sprite.y) << "\"/>\n";
    }
    for (const Bone& child : rig.bones) {
        if (child.parent == bone.name) writeBone(rig, child, file, indent + "  ", xml);
    }
    xml << indent << "</Bone>\n";
}

bool writeCharacter(const Rig& rig, const CharacterDesc& character, const std::string& contentFolder) {
    const std::string folder = partsFolder(character.file);
    bool ok = true;

    // Skeleton.
    std::ostringstream skeleton;
    skeleton << kHeader << "<!-- Written by charactergen: " << character.file << " wears the " << rig.name
             << " rig. -->\n<Skeleton name=\"" << character.skeletonName << "\" animations=\""
             << animationsPath(rig.name) << "\">\n";
    for (const Bone& bone : rig.bones) {
        // Starts only at bones without a parent; the others are reached through them. A rig may
        // have several roots.
        if (bone.parent.empty()) writeBone(rig, bone, character.file, "  ", skeleton);
    }
    skeleton << "</Skeleton>\n";
    // Using &= rather than && means the write is attempted even after an earlier one failed.
    ok &= writeText(contentFolder, skeletonPath(character.file), skeleton.str());

    // Atlas image and image list.
    int height = 0;
    const std::map<std::string, AtlasPlace> places = packAtlas(rig, height);
    // packAtlas returns an empty map when a part is too wide. Leaving here keeps places.at() below
    // from throwing; by then the skeleton file is already written.
    if (places.size() != rig.parts.size()) {
        std::fprintf(stderr, "charactergen: the parts of %s do not fit an atlas %d wide\n", rig.name.c_str(),
                     rig.atlasWidth);
        return false;
    }
    const std::vector<uint8_t> pixels = paintAtlas(rig, character, places, height);
    const std::filesystem::path png(contentFolder + folder + "parts.png");
    std::error_code error;
    std::filesystem::create_directories(png.parent_path(), error);
    if (error || !ToolImages::writePng(png.string(), pixels.data(), rig.atlasWidth, height)) {
        std::fprintf(stderr, "charactergen: cannot write %s\n", png.c_str());
        ok = false;
    }
    std::ostringstream list;
    list << kHeader << "<ImageList file=\"" << folder << "parts.png\" imgSize=\"" << rig.atlasWidth << " " << height
         << "\" textureBasePath=\"" << folder << "\">\n";
    for (const Part& part : rig.parts) {
        // The rectangle is the part without its padding, in the same pixel coordinates that
        // paintAtlas uses.
        const AtlasPlace& place = places.at(part.name);
        list << "  <Image name=\"" << part.name << "\" rect=\"" << place.x << " " << place.y << " " << place.w << " "
             << place.h << "\" offset=\"0 0\"/>\n";
    }
    list << "</ImageList>\n";
    ok &= writeText(contentFolder, folder + "parts.xml", list.str());

    // One sprite file per sprite, one single-frame animation per part.
    for (const SpriteSlot& sprite : rig.sprites) {
        std::ostringstream text;
        text << kHeader << "<Sprite>\n";
        // The animation takes the part's name, because that is the name the frame events from
        // writeAnimations switch to. The two have to stay the same.
        for (const std::string& part : sprite.parts) {
            text << "  <Animation name=\"" << part << "\" playbackMode=\"loop\" fps=\"1\" loopCount=\"-1\" "
                 << "textureBasePath=\"" << folder << "\" atlas=\"" << folder << "parts.xml\">\n"
                 << "    <Frame name=\"" << part << "\"/>\n  </Animation>\n";
        }
        text << "</Sprite>\n";
        ok &= writeText(contentFolder, folder + sprite.name + ".sprite", text.str());
    }

    // Animation list.
    std::ostringstream xml;
    xml << kHeader << "<!-- Written by charactergen: what " << character.skeletonName << " plays. -->\n"
        << "<AnimationList>\n  <Scenes>\n";
    for (const std::string& scene : rig.scenes) xml << "    <Scene name=\"" << scene << "\"/>\n";
    xml << "  </Scenes>\n  <Groups>\n";
    for (const Group& group : rig.groups) {
        if (group.next.empty()) {
            xml << "    <Group name=\"" << group.name << "\"/>\n";
            continue;
        }
        xml << "    <Group name=\"" << group.name << "\">\n";
        for (const auto& next : group.next) {
            xml << "      <NextAnimationGroup name=\"" << next.first << "\" probability=\"" << next.second << "\"/>\n";
        }
        xml << "    </Group>\n";
    }
    xml << "  </Groups>\n  <Animations>\n";
    for (const AnimationDesc& animation : rig.animations) {
        // armatureName has to match the name written by writeAnimations, as it links this entry to
        // its tracks. The second name is the actor's own for the animation.
        xml << "    <Animation armatureName=\"" << animation.armatureName << "\" name=\"" << animation.actorName
            << "\">\n";
        if (!animation.scenes.empty()) {
            xml << "      <Scenes>";
            for (const std::string& scene : animation.scenes) xml << "<Scene name=\"" << scene << "\"/>";
            xml << "</Scenes>\n";
        }
        if (!animation.groups.empty()) {
            xml << "      <Groups>";
            for (const std::string& group : animation.groups) xml << "<Group name=\"" << group << "\"/>";
            xml << "</Groups>\n";
        }
        if (!animation.markers.empty()) {
            xml << "      <Events>";
            for (float t : animation.markers) xml << "<Event type=\"marker\" time=\"" << num(t) << "\"/>";
            xml << "</Events>\n";
        }
        xml << "    </Animation>\n";
    }
    xml << "  </Animations>\n</AnimationList>\n";
    ok &= writeText(contentFolder, animationListPath(character.file), xml.str());
    return ok;
}

// The character's own colour wins over the shared one. A shape without an edge ends up at the
// default Colour, but paintAtlas does not paint with it.
Colour colourOf(const Rig& rig, const CharacterDesc& character, const std::string& slot) {
    auto own = character.colours.find(slot);
    if (own != character.colours.end()) return own->second;
    auto shared = rig.colours.find(slot);
    return shared != rig.colours.end() ? shared->second : Colour();
}

// Four samples a pixel: how much of it the shape covers, and how much of
// that is rim.
void coverage(const Shape& shape, float px, float py, float& inside, float& rim) {
    inside = 0.0f;
    rim = 0.0f;
    static const float kOffsets[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
    for (const auto& o : kOffsets) {
        const float x = px + o[0], y = py + o[1];
        bool in = false, core = false;
        if (shape.ellipse) {
            const float rx = shape.w * 0.5f, ry = shape.h * 0.5f;
            const float dx = x - (shape.x + rx), dy = y - (shape.y + ry);
            in = (dx * dx) / (rx * rx) + (dy * dy) / (ry * ry) <= 1.0f;
            const float ix = rx - 1.0f, iy = ry - 1.0f;
            // The core is the ellipse with both radii one pixel shorter. When a radius is 1 or
            // less there is no core and the whole shape is rim; testing ix and iy first also
            // avoids dividing by zero.
            core = ix > 0.0f && iy > 0.0f && (dx * dx) / (ix * ix) + (dy * dy) / (iy * iy) <= 1.0f;
        } else {
            in = x >= shape.x && x < shape.x + shape.w && y >= shape.y && y < shape.y + shape.h;
            // The upper bounds are exclusive, so two boxes that touch do not both claim a sample
            // on the shared border. A box from 0 to 4 has its core from 1 to 3.
            core = x >= shape.x + 1 && x < shape.x + shape.w - 1 && y >= shape.y + 1 && y < shape.y + shape.h - 1;
        }
        if (in) inside += 0.25f;
        if (in && !core) rim += 0.25f;
    }
}

// Lays a colour over the pixel, with colour values not premultiplied by alpha. Opaque red at
// amount 0.5 on an empty pixel gives a = 0.5 and out = 0.5, so red stays 255 and alpha becomes
// 128.
void blend(uint8_t* pixel, const Colour& colour, float amount) {
    const float a = amount * colour.a / 255.0f;
    // Also keeps out above zero for the division below.
    if (a <= 0.0f) return;
    const float below = pixel[3] / 255.0f;
    const float out = a + below * (1.0f - a);
    const uint8_t src[3] = {colour.r, colour.g, colour.b};
    for (int i = 0; i < 3; ++i) {
        const float c = (src[i] * a + pixel[i] * below * (1.0f - a)) / out;
        pixel[i] = uint8_t(std::lround(std::min(255.0f, c)));
    }
    // Set after the loop, which still needs the old alpha through below.
    pixel[3] = uint8_t(std::lround(out * 255.0f));
}

}  // namespace

std::string skeletonPath(const std::string& file) { return "/Tovik/Skeletons/" + file + ".skeleton"; }

std::string animationListPath(const std::string& file) { return "/Tovik/Animations/" + file + ".xml"; }

// Takes the rig's name, not a character's, since the characters of a rig share this file.
std::string animationsPath(const std::string& rig) { return "/Tovik/Skeletons/Animations/" + rig + ".xml"; }

// Places parts left to right in rows, in the order of the rig, without sorting them. height is set
// only on success.
std::map<std::string, AtlasPlace> packAtlas(const Rig& rig, int& height) {
    std::map<std::string, AtlasPlace> places;
    int x = kPadding, y = kPadding, rowHeight = 0;
    for (const Part& part : rig.parts) {
        if (part.w + 2 * kPadding > rig.atlasWidth) return {};
        // In an atlas 64 wide, two parts of width 30 do not share a row: the first starts at 2,
        // the next would start at 34, and 34 + 30 + 2 is 66. The second moves to x 2, below the
        // tallest part of the finished row.
        if (x + part.w + kPadding > rig.atlasWidth) {
            x = kPadding;
            y += rowHeight + kPadding;
            rowHeight = 0;
        }
        places[part.name] = AtlasPlace{x, y, part.w, part.h};
        x += part.w + kPadding;
        rowHeight = std::max(rowHeight, part.h);
    }
    // Rounded up to a power of two, so 70 used rows give a height of 128. The width is taken as
    // described and is not rounded.
    const int used = y + rowHeight + kPadding;
    height = 1;
    while (height < used) height *= 2;
    return places;
}

std::vector<uint8_t> paintAtlas(const Rig& rig, const CharacterDesc& character,
                                const std::map<std::string, AtlasPlace>& places, int height) {
    // Starts fully transparent, so the padding and any uncovered pixels stay empty.
    std::vector<uint8_t> pixels(size_t(rig.atlasWidth) * size_t(height) * 4, 0);
    for (const Part& part : rig.parts) {
        auto place = places.find(part.name);
        if (place == places.end()) continue;
        for (const Shape& shape : part.shapes) {
            const Colour fill = colourOf(rig, character, shape.fill);
            const Colour edge = colourOf(rig, character, shape.edge);
            // Floor and ceil take in pixels that are only partly covered: x 1.5 with width 2
            // visits pixels 1 to 3. Clamping to the part keeps a shape from painting over the
            // padding or a neighbour.
            const int x0 = std::max(0, int(std::floor(shape.x))), y0 = std::max(0, int(std::floor(shape.y)));
            const int x1 = std::min(part.w, int(std::ceil(shape.x + shape.w)));
            const int y1 = std::min(part.h, int(std::ceil(shape.y + shape.h)));
            for (int py = y0; py < y1; ++py) {
                for (int px = x0; px < x1; ++px) {
                    float inside = 0.0f, rim = 0.0f;
                    coverage(shape, float(px), float(py), inside, rim);
                    if (inside <= 0.0f) continue;
                    // World sprites are drawn y up, with the image's first
                    // row at the bottom: parts are stored upside down so
                    // that they stand as described.
                    const size_t row = size_t(place->second.y + (part.h - 1 - py));
                    uint8_t* pixel = &pixels[(row * size_t(rig.atlasWidth) + size_t(place->second.x + px)) * 4];
                    // Without an edge colour the fill takes the full coverage, rim included.
                    // Otherwise the coverage is split between the two, and blend ignores a share
                    // of zero.
                    if (shape.edge.empty()) {
                        blend(pixel, fill, inside);
                    } else {
                        blend(pixel, fill, inside - rim);
                        blend(pixel, edge, rim);
                    }
                }
            }
        }
    }
    return pixels;
}

// A rig without characters gets only its animations and curves. One character failing does not
// stop the next.
bool writeRig(const Rig& rig, const std::string& contentFolder) {
    bool ok = writeAnimations(rig, contentFolder);
    for (const CharacterDesc& character : rig.characters) ok &= writeCharacter(rig, character, contentFolder);
    return ok;
}

}  // namespace CharacterGen
