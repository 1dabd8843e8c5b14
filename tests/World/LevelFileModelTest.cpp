/*
 * Checks what a level model writes: an object's properties, the level XML and the editor's group
 * file. Cases build a model in memory, then either compare the property list computed for one
 * object or write into a temporary folder and parse the result again into plain Element trees.
 * Expected lists are spelled in key order, since that is how a property list is walked. Names are
 * cut to 47 bytes wherever they appear, so objects, links and groups still match after a reload.
 */
#include "World/LevelFileModel.h"

#include "IO/XML.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using Quendal::Property;
using Quendal::PropertyList;
using Quendal::Vector2;
using Tovik::LevelFileModel;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Flattens a list into pairs of strings so that gtest can compare and print it. The pairs come in
// key order and not in the order of insertion, so expected lists have to be sorted by key.
Entries entriesOf(const PropertyList& list) {
    Entries out;
    for (const auto& [key, value] : list) out.emplace_back(key, value.asString());
    return out;
}

PropertyList listOf(const Entries& entries) {
    PropertyList list;
    for (const auto& [key, value] : entries) list.setValueForKey(key, value);
    return list;
}

// One element of a written file: its name, attributes and child elements.
struct Element {
    std::string name;
    Entries attributes;
    std::vector<Element> children;
};

// Copies a libxml2 node and, by recursion, its child elements into plain values that outlive the
// document. Attributes keep the order of the file, which the comparisons rely on.
Element elementOf(xmlNodePtr node) {
    Element element{reinterpret_cast<const char*>(node->name), {}, {}};
    for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
        xmlChar* value = xmlNodeGetContent(a->children);
        element.attributes.emplace_back(reinterpret_cast<const char*>(a->name), reinterpret_cast<char*>(value));
        // xmlNodeGetContent returns a new allocation that the caller must release; the string was
        // copied into the entry just before.
        xmlFree(value);
    }
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        // Whitespace between tags is parsed as text nodes. Leaving these out makes an index into
        // children count elements alone.
        if (child->type == XML_ELEMENT_NODE) element.children.push_back(elementOf(child));
    }
    return element;
}

// Gives an Element with no name and no children when the text does not parse or has another root.
// Callers therefore assert the number of children before they index into it.
Element readDocument(const std::string& path, const char* root) {
    const std::string text = TestSupport::readText(path);
    xmlDocPtr document = nullptr;
    xmlNodePtr node = Quendal::XML::loadDocMemory(text.data(), text.size(), root, document);
    if (node == nullptr) return {};
    Element element = elementOf(node);
    // The node belongs to the document, so the copy has to be made before this call.
    xmlFreeDoc(document);
    return element;
}

// The starting object of the cases. Its filename stands both in the field and among the
// properties; the property is what ends up in the written list, as the cases that replace or
// default the properties show.
LevelFileModel::Object bomb() {
    LevelFileModel::Object object;
    object.name = "Bomb1";
    object.filename = "/Tovik/Objects/bomb.hs";
    object.position = Vector2(1.5f, -2.0f);
    object.properties = listOf({{"Type", "bomb"}, {"Filename", "/Tovik/Objects/bomb.hs"}});
    return object;
}

// Each case changes one bomb and states the complete list expected, so an extra key fails as
// surely as a missing one. Cases that give a default Angle of 0 do so to keep the bomb's unset
// angle out of that list.
TEST(LevelFileModelTest, OutputPropertiesLeaveOutDefaultsAndSpellLinksAndPaths) {
    struct Case {
        const char* name;
        LevelFileModel::Object object;
        Entries expected;
    };
    // Starts from a new bomb at each call, so a change made for one case can't reach the next.
    auto with = [](auto change) {
        LevelFileModel::Object object = bomb();
        change(object);
        return object;
    };
    const Case cases[] = {
        {.name = "an angle equal to the default is left out",
         .object = with([](auto& o) { o.defaultProperties = listOf({{"Angle", "0"}}); }),
         .expected = {{"Filename", "/Tovik/Objects/bomb.hs"}, {"Type", "bomb"}}},
        {.name = "a quarter turn is 90 degrees",
         .object = with([](auto& o) { o.angle = 1.5707964f; }),
         .expected = {{"Angle", "90"}, {"Filename", "/Tovik/Objects/bomb.hs"}, {"Type", "bomb"}}},
        {.name = "defaults left out but the type, star type and fluid keys",
         .object = with([](auto& o) {
             // Speed and Angle equal their defaults and are dropped. Type, StarType, FluidType,
             // NumberParticles and SecondFluidType equal theirs as well but are written all the
             // same.
             o.properties = listOf({{"Type", "spout"}, {"StarType", "1"}, {"FluidType", "water"},
                                    {"NumberParticles", "40"}, {"SecondFluidType", "lava"}, {"Speed", "3"},
                                    {"Angle", "0"}, {"Kept", "2"}});
             // Kept is 2 on the object and 2.0 here: equal as numbers but not as text, and it is
             // written. Stored values are thus compared by their spelling.
             o.defaultProperties = listOf({{"Type", "spout"}, {"StarType", "1"}, {"FluidType", "water"},
                                           {"NumberParticles", "40"}, {"SecondFluidType", "lava"},
                                           {"Speed", "3"}, {"Angle", "0"}, {"Kept", "2.0"}});
         }),
         .expected = {{"FluidType", "water"}, {"Kept", "2"}, {"NumberParticles", "40"}, {"SecondFluidType", "lava"},
                      {"StarType", "1"}, {"Type", "spout"}}},
        {.name = "two half links in sorted key order",
         .object = with([](auto& o) {
             // Filename matches its default and goes, while Type matches and stays. The index
             // comes at the end of each key, so both ConnectedSpout keys sort before the
             // ConnectedSpoutProbability ones.
             o.defaultProperties = listOf({{"Angle", "0"}, {"Type", "bomb"}, {"Filename", "/Tovik/Objects/bomb.hs"}});
             o.spoutConnections = {{"left", 0.5f}, {"right", 0.5f}};
         }),
         .expected = {{"ConnectedSpout0", "left"}, {"ConnectedSpout1", "right"},
                      {"ConnectedSpoutProbability0", "0.5"}, {"ConnectedSpoutProbability1", "0.5"},
                      {"Type", "bomb"}}},
        {.name = "switch targets sorted, object links overwrite",
         .object = with([](auto& o) {
             o.defaultProperties = listOf({{"Angle", "0"}, {"Filename", "/Tovik/Objects/bomb.hs"}});
             // An old value under a link's key must give way to the live link, or the file would
             // keep pointing at the former target.
             o.properties.setValueForKey("ConnectedConverter", "stale");
             // Given as plank, door and numbered after sorting, so door takes 0 and plank 1.
             o.connectedObjects = {"plank", "door"};
             // The converter's key is written as it stands, whereas the generator's stem gets a
             // number even for a single link.
             o.objectLinks = {{"ConnectedConverter", "still"}, {"ConnectedGenerator", "gen"}};
         }),
         .expected = {{"ConnectedConverter", "still"}, {"ConnectedGenerator0", "gen"}, {"ConnectedObject0", "door"},
                      {"ConnectedObject1", "plank"}, {"Type", "bomb"}}},
        {.name = "a pipe's points as one string",
         .object = with([](auto& o) {
             o.defaultProperties = listOf({{"Angle", "0"}, {"Filename", "/Tovik/Objects/bomb.hs"}});
             // Selects the single PathPoints key, with eight decimals a number and a comma between
             // points. Without it, as in the next case, each point gets its own PathPos key in a
             // shorter spelling.
             o.pathIsPointList = true;
             o.pathPoints = {Vector2(0, 0), Vector2(1.5f, 2.0f)};
         }),
         .expected = {{"PathPoints", "0.00000000 0.00000000,1.50000000 2.00000000"}, {"Type", "bomb"}}},
        {.name = "other objects' points one key each",
         .object = with([](auto& o) {
             o.defaultProperties = listOf({{"Angle", "0"}, {"Filename", "/Tovik/Objects/bomb.hs"}});
             o.pathPoints = {Vector2(0, 0), Vector2(1.5f, 2.0f)};
         }),
         .expected = {{"PathPos0", "0 0"}, {"PathPos1", "1.5 2"}, {"Type", "bomb"}}},
        {.name = "an angle and a share that are not numbers are left out",
         .object = with([](auto& o) {
             o.angle = std::numeric_limits<float>::quiet_NaN();
             // The link itself survives and just its probability key is dropped, so a bad share
             // doesn't disconnect the spout. No defaults are set here, so the missing Angle is due
             // to its value.
             o.spoutConnections = {{"left", std::numeric_limits<float>::quiet_NaN()}};
         }),
         .expected = {{"ConnectedSpout0", "left"}, {"Filename", "/Tovik/Objects/bomb.hs"}, {"Type", "bomb"}}},
        {.name = "an angle of 1e38 radians is left out, a stored 1e38 too",
         .object = with([](auto& o) {
             // In degrees this would be about 5.7e39, past the largest float of about 3.4e38. The
             // Mass below is still a finite float and is left out too, so a test for infinity
             // alone would not be enough.
             o.angle = 1e38f;
             o.properties.setValueForKey("Mass", Property(1e38f));
         }),
         .expected = {{"Filename", "/Tovik/Objects/bomb.hs"}, {"Type", "bomb"}}},
        {.name = "links to a name past 47 characters are cut like the name",
         .object = with([](auto& o) {
             o.defaultProperties = listOf({{"Angle", "0"}, {"Filename", "/Tovik/Objects/bomb.hs"}});
             o.connectedObjects = {std::string(50, 'd')};
             // The 48 letters already pass the limit, so the digits at the end go along with the
             // last letter and 47 remain.
             o.spoutConnections = {{std::string(48, 'e') + "12", 1.0f}};
             o.objectLinks = {{"ConnectedConverter", std::string(60, 'c')}};
         }),
         .expected = {{"ConnectedConverter", std::string(47, 'c')}, {"ConnectedObject0", std::string(47, 'd')},
                      {"ConnectedSpout0", std::string(47, 'e')}, {"ConnectedSpoutProbability0", "1"},
                      {"Type", "bomb"}}},
        {.name = "far points whole, points the loader refuses left out",
         .object = with([](auto& o) {
             o.defaultProperties = listOf({{"Angle", "0"}, {"Filename", "/Tovik/Objects/bomb.hs"}});
             o.pathIsPointList = true;
             // Points are judged one at a time: the finite but huge one and the infinite one are
             // dropped, and the first is still written, with no stray comma after it.
             o.pathPoints = {Vector2(-999999.5f, 999999.5f), Vector2(1e38f, 0.0f),
                             Vector2(std::numeric_limits<float>::infinity(), 1.0f)};
         }),
         .expected = {{"PathPoints", "-999999.50000000 999999.50000000"}, {"Type", "bomb"}}},
        {.name = "an empty point list writes nothing",
         .object = with([](auto& o) {
             // No PathPoints key is expected at all, not one with an empty value.
             o.defaultProperties = listOf({{"Angle", "0"}, {"Filename", "/Tovik/Objects/bomb.hs"}});
             o.pathIsPointList = true;
         }),
         .expected = {{"Type", "bomb"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entriesOf(LevelFileModel::outputProperties(c.object)), c.expected);
    }
}

// A link kept for an object kept unread is written under the key it was
// read with, and the live links of its stem take the numbers left in their
// order: a connector feeds its first generator, and a kept link moved after
// a live one fed another (the level, once restored, never won). The loader
// stops at the first gap, so a kept link past the links now held closes it.
TEST(LevelFileModelTest, AKeptLinkKeepsItsNumberAndTheLiveLinksTakeTheNumbersLeft) {
    struct Case {
        const char* name;
        Entries objectLinks;
        Entries keptLinks;
        Entries written;  // every "Connected" key, in key order
    };
    // With doors a and b live and k3 and k1 kept, four links share the numbers 0 to 3: the kept
    // ones hold 3 and 1, and a and b fill 0 and 2. With a live and k4 and k2 kept there are three
    // links, so 0 to 2: k2 holds 2, a takes 0, and k4, whose 4 is out of range, takes the free 1.
    // Keys without a number have one place, where a live link wins over a kept one.
    const Case cases[] = {
        {.name = "a kept first generator beside a live second",
         .objectLinks = {{"ConnectedGenerator", "gen2"}},
         .keptLinks = {{"ConnectedGenerator0", "gen"}},
         .written = {{"ConnectedGenerator0", "gen"}, {"ConnectedGenerator1", "gen2"}}},
        {.name = "a kept second generator after a live first",
         .objectLinks = {{"ConnectedGenerator", "gen2"}},
         .keptLinks = {{"ConnectedGenerator1", "gen"}},
         .written = {{"ConnectedGenerator0", "gen2"}, {"ConnectedGenerator1", "gen"}}},
        {.name = "live doors round kept ones, in their order",
         .objectLinks = {{"ConnectedDoor", "a"}, {"ConnectedDoor", "b"}},
         .keptLinks = {{"ConnectedDoor3", "k3"}, {"ConnectedDoor1", "k1"}},
         .written = {{"ConnectedDoor0", "a"}, {"ConnectedDoor1", "k1"}, {"ConnectedDoor2", "b"}, {"ConnectedDoor3", "k3"}}},
        {.name = "a kept link past the links now held takes the first number free",
         .objectLinks = {{"ConnectedDoor", "a"}},
         .keptLinks = {{"ConnectedDoor4", "k4"}, {"ConnectedDoor2", "k2"}},
         .written = {{"ConnectedDoor0", "a"}, {"ConnectedDoor1", "k4"}, {"ConnectedDoor2", "k2"}}},
        {.name = "a kept generator alone once the live ones are unlinked",
         .objectLinks = {},
         .keptLinks = {{"ConnectedGenerator2", "gen"}},
         .written = {{"ConnectedGenerator0", "gen"}}},
        {.name = "a kept converter where no live one is",
         .objectLinks = {},
         .keptLinks = {{"ConnectedConverter", "still"}},
         .written = {{"ConnectedConverter", "still"}}},
        {.name = "a live spout over a kept one",
         .objectLinks = {{"ConnectedSpout", "live"}},
         .keptLinks = {{"ConnectedSpout", "kept"}},
         .written = {{"ConnectedSpout", "live"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelFileModel::Object object = bomb();
        object.objectLinks = c.objectLinks;
        object.keptLinks = c.keptLinks;
        Entries written;
        for (const auto& entry : entriesOf(LevelFileModel::outputProperties(object))) {
            // Matches the prefix alone, which drops the bomb's Type, Filename and Angle so that
            // the cases need to list links only.
            if (entry.first.rfind("Connected", 0) == 0) written.push_back(entry);
        }
        EXPECT_EQ(written, c.written);
    }
}

// Repeats a piece of several bytes, which the count constructor of std::string can't do, as it
// repeats a single char.
std::string times(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// A name keeps 47 bytes, cut between characters: cut inside one, the name
// ended in half a UTF-8 sequence, and the written file did not parse (the
// game loaded no object of it). Objects, links and group members are cut
// alike, and the file reads back with them.
TEST(LevelFileModelTest, NamesAreCutBetweenCharactersAndTheFileReadsBack) {
    struct Case {
        const char* name;
        std::string full;
        std::string cut;
    };
    // The limit is in bytes, and a character that would end past byte 47 is dropped whole. After
    // 46 letters a two-byte one would end at 48, so 46 bytes remain; after 45 it ends exactly at
    // 47 and stays. Seventeen three-byte characters make 51 bytes, and 15 of them, 45 bytes, are
    // what fits, as a sixteenth would end at 48.
    const Case cases[] = {
        {.name = "ASCII past 47", .full = std::string(60, 'a'), .cut = std::string(47, 'a')},
        {.name = "a two-byte letter across the cut", .full = std::string(46, 'b') + "\xC3\xA9", .cut = std::string(46, 'b')},
        {.name = "a two-byte letter ending at the cut", .full = std::string(45, 'c') + "\xC3\xA9x",
         .cut = std::string(45, 'c') + "\xC3\xA9"},
        {.name = "a three-byte character across the cut", .full = std::string(45, 'g') + "\xE6\xB0\xB4",
         .cut = std::string(45, 'g')},
        {.name = "a four-byte character across the cut", .full = std::string(44, 'f') + "\xF0\x9F\x99\x82",
         .cut = std::string(44, 'f')},
        {.name = "three-byte characters throughout", .full = times("\xE6\xB0\xB4", 17), .cut = times("\xE6\xB0\xB4", 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& full = c.full;
        const std::string& cut = c.cut;
        EXPECT_EQ(LevelFileModel::nodeName(full), cut);

        TestSupport::TempDir dir;
        LevelFileModel model;
        model.objects.push_back(bomb());
        model.objects[0].name = full;
        LevelFileModel::Object linker = bomb();
        linker.name = "linker";
        // The linker names its target in full in each kind of link. If one kind were not cut, or
        // were cut elsewhere than the object's own name, that link would find no object after a
        // reload.
        linker.objectLinks = {{"ConnectedConverter", full}, {"ConnectedGenerator", full}};
        linker.connectedObjects = {full};
        linker.spoutConnections = {{full, 1.0f}};
        model.objects.push_back(linker);
        model.groups = {{full}};
        const std::string path = dir / "a.xml";
        ASSERT_TRUE(model.writeLevelFile(path));
        const Element root = readDocument(path, "Objects");
        // A name cut inside a character makes the XML invalid, and readDocument then returns no
        // children. Stopping here keeps the indexing below in range.
        ASSERT_EQ(root.children.size(), 2u) << "the file parses";
        EXPECT_EQ(root.children[0].attributes, (Entries{{"name", cut}}));
        Entries links;
        // The properties are the last child of an object, after its location. Each property
        // element carries its key in the first attribute and its value in the second.
        for (const Element& property : root.children[1].children.back().children) {
            // Probability keys share the ConnectedSpout prefix but hold a number and not a name,
            // so they are passed over.
            if (property.attributes.size() == 2 && property.attributes[0].second.rfind("Connected", 0) == 0 &&
                property.attributes[0].second.find("Probability") == std::string::npos) {
                links.push_back({property.attributes[0].second, property.attributes[1].second});
            }
        }
        EXPECT_EQ(links, (Entries{{"ConnectedConverter", cut}, {"ConnectedGenerator0", cut}, {"ConnectedObject0", cut},
                                  {"ConnectedSpout0", cut}}));
        ASSERT_EQ(model.writeEditorData(dir / "a.editordata"), LevelFileModel::Write::Written);
        const std::string groups = TestSupport::readText(dir / "a.editordata");
        std::vector<std::vector<std::string>> read;
        ASSERT_TRUE(LevelFileModel::readGroups(groups.data(), groups.size(), read));
        EXPECT_EQ(read, (std::vector<std::vector<std::string>>{{cut}}));
    }
}

// Names the loader would give more than one object: compared as it cuts
// them, an object kept unread's too, since it reads again under its name
// cut; only then may a link or group member reach the wrong one.
TEST(LevelFileModelTest, SharedNamesCompareEveryObjectByItsNameAsLoaded) {
    struct Case {
        const char* name;
        // The lists default to empty, so a case names just those it uses; one without shared
        // expects no clash.
        std::vector<std::string> live = {};
        std::vector<std::string> kept = {};
        std::vector<std::string> shared = {};
    };
    // Exactly as long as the limit, so whatever a case appends is cut off and the names become
    // equal.
    const std::string stem(47, 'n');
    // The case that differs within 47 bytes uses 46 letters and then a or b, so the difference
    // sits in the last byte kept. The one with a two-byte letter is 48 bytes long and is cut back
    // to 46, which equals the live name.
    const Case cases[] = {
        {.name = "two live names alike in their first 47 bytes",
         .live = {stem + "_star", stem + "_bomb"},
         .shared = {stem}},
        {.name = "a live name and a kept one alike in their first 47 bytes",
         .live = {stem + "_star"},
         .kept = {stem + "_bomb"},
         .shared = {stem}},
        {.name = "two kept names alike in their first 47 bytes",
         .kept = {stem + "_a", stem + "_b"},
         .shared = {stem}},
        {.name = "a kept name cut between characters like a live one",
         .live = {std::string(46, 'e')},
         .kept = {std::string(46, 'e') + "\xC3\xA9"},
         .shared = {std::string(46, 'e')}},
        {.name = "names that differ within 47 bytes", .live = {stem.substr(1) + "a"}, .kept = {stem.substr(1) + "b"}},
        {.name = "a name kept unread that no live one has", .live = {"star"}, .kept = {"bomb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelFileModel model;
        for (const std::string& name : c.live) {
            model.objects.push_back(bomb());
            model.objects.back().name = name;
        }
        for (const std::string& name : c.kept) {
            LevelFileModel::KeptObject kept;
            kept.name = name;
            model.keptObjects.push_back(kept);
        }
        // A name held by two objects is reported once, in its cut form.
        EXPECT_EQ(model.sharedNames(), c.shared);
    }
}

// Nine objects go into the model and three come out: Bomb1, Far and the one with the long name.
// The skipped ones stand between these, so the check on order also shows that leaving them out
// doesn't disturb the rest.
TEST(LevelFileModelTest, TheFileHoldsObjectsLevelPropertiesAndRegionsInOrderWithoutTheSkippedOnes) {
    struct Case {
        const char* name;
        bool levelProperties;
        std::vector<std::string> rootChildren;
    } cases[] = {
        {"with level properties", true, {"Object", "Object", "Object", "Properties", "Region"}},
        {"without", false, {"Object", "Object", "Object", "Region"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        LevelFileModel model;
        // These are left out because of their names alone, since each is otherwise a plain bomb.
        const char* skippedNames[] = {"MORLOFF_FOOD", "ZORB_EVIL_OBJ", "PORTAL_DOOR_0", "PORTAL_BOTTOM_1",
                                      "spout_autotrack"};
        model.objects.push_back(bomb());
        for (const char* name : skippedNames) {
            LevelFileModel::Object object = bomb();
            object.name = name;
            model.objects.push_back(object);
        }
        LevelFileModel::Object shower = bomb();
        shower.name = "Shower";
        // The name Shower is an ordinary one, so here the filename is what decides that the object
        // is left out.
        shower.filename = "/Tovik/Objects/grelm_shower_head.hs";
        model.objects.push_back(shower);
        LevelFileModel::Object far = bomb();
        far.name = "Far";
        far.position = Vector2(-123456.75f, 98765.5f);
        model.objects.push_back(far);
        // Refused by the loader: written as the origin, where it would put it.
        LevelFileModel::Object lost = bomb();
        lost.name = std::string(50, 'n');
        lost.position = Vector2(std::numeric_limits<float>::quiet_NaN(), 1e38f);
        model.objects.push_back(lost);
        if (c.levelProperties) model.levelProperties = listOf({{"LevelTag", "x"}});
        model.regions.push_back({{2, 3}, {10, 12}, listOf({{"Velocity", "1 0"}})});

        // The test makes no Tovik/Levels folder itself, so the write has to create the folders on
        // its way.
        const std::string path = dir / "Tovik/Levels/a.xml";
        ASSERT_TRUE(model.writeLevelFile(path));
        const Element root = readDocument(path, "Objects");
        std::vector<std::string> names;
        for (const Element& child : root.children) names.push_back(child.name);
        EXPECT_EQ(names, c.rootChildren);
        // The checks below index by position, so a wrong count has to end the test here.
        ASSERT_EQ(root.children.size(), c.rootChildren.size());
        EXPECT_EQ(root.children[0].attributes, (Entries{{"name", "Bomb1"}}));
        // An object's children are its location and then its properties; other tests rely on that
        // order too.
        ASSERT_EQ(root.children[0].children.size(), 2u);
        EXPECT_EQ(root.children[0].children[0].name, "AbsoluteLocation");
        EXPECT_EQ(root.children[0].children[0].attributes, (Entries{{"value", "1.500000 -2.000000"}}));
        // Written whole, longer than 29 characters.
        EXPECT_EQ(root.children[1].children[0].attributes, (Entries{{"value", "-123456.750000 98765.500000"}}));
        EXPECT_EQ(root.children[2].attributes, (Entries{{"name", std::string(47, 'n')}}));
        EXPECT_EQ(root.children[2].children[0].attributes, (Entries{{"value", "0.000000 0.000000"}}));
        const Element& region = root.children.back();
        EXPECT_EQ(region.attributes, (Entries{{"tlCell", "2,3"}, {"brCell", "10,12"}}));
        // After a successful write no file with this suffix may remain next to the level.
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    }
}

// A place or a path point reads back as the float it was: six decimals moved
// an object by a float's step, and the fluid then ran otherwise (a shipped
// level saved with no edit was no longer won when its dig proves). What six
// decimals hold is still written so.
TEST(LevelFileModelTest, PlacesAndPathPointsReadBackAsTheSameFloats) {
    struct Case {
        const char* name;
        float value;
        std::string place;  // as "AbsoluteLocation" spells it, both ways
        std::string point;  // as "PathPos0" does
    };
    // Six decimals would turn 0.399999619 into 0.400000, a different float, and 1.17549435e-30
    // into zero, so these need nine significant digits, which are enough to restore any float. The
    // values 1.5 and -123456.75 are exact within six decimals and keep the padded form as a place
    // and the short form as a point.
    const Case cases[] = {
        {.name = "a half", .value = 1.5f, .place = "1.500000", .point = "1.5"},
        {.name = "a cell's centre a float's step off 0.4", .value = 0.399999619f, .place = "0.399999619",
         .point = "0.399999619"},
        {.name = "far away", .value = -123456.75f, .place = "-123456.750000", .point = "-123456.75"},
        {.name = "small", .value = 1.17549435e-30f, .place = "1.17549435e-30", .point = "1.17549435e-30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        LevelFileModel model;
        model.objects.push_back(bomb());
        model.objects[0].position = Vector2(c.value, c.value);
        model.objects[0].pathPoints = {Vector2(c.value, c.value)};
        const std::string path = dir / "a.xml";
        ASSERT_TRUE(model.writeLevelFile(path));
        const Element root = readDocument(path, "Objects");
        ASSERT_EQ(root.children.size(), 1u);
        EXPECT_EQ(root.children[0].children[0].attributes, (Entries{{"value", c.place + " " + c.place}}));
        EXPECT_EQ(LevelFileModel::outputProperties(model.objects[0]).getValueForKey("PathPos0")->asString(),
                  c.point + " " + c.point);
        // Parses both expected spellings, so the table itself is shown to name the same float and
        // not just to match the writer's text.
        for (const std::string& text : {c.place, c.point}) EXPECT_EQ(std::strtof(text.c_str(), nullptr), c.value);
    }
}

TEST(LevelFileModelTest, GroupsAreWrittenReadBackOrTheOldFileRemoved) {
    TestSupport::TempDir dir;
    const std::string path = dir / "a.editordata";
    LevelFileModel model;
    // The empty group has to survive the round trip as well, since the lists are compared whole.
    model.groups = {{"Bomb1", "Switch2"}, {}};
    ASSERT_EQ(model.writeEditorData(path), LevelFileModel::Write::Written);
    const std::string text = TestSupport::readText(path);
    std::vector<std::vector<std::string>> groups;
    ASSERT_TRUE(LevelFileModel::readGroups(text.data(), text.size(), groups));
    EXPECT_EQ(groups, model.groups);

    // With no groups left, the file from the earlier write must go, and the result is Nothing
    // rather than Written. A second call finds no file and gives the same answer.
    model.groups.clear();
    EXPECT_EQ(model.writeEditorData(path), LevelFileModel::Write::Nothing);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(model.writeEditorData(path), LevelFileModel::Write::Nothing) << "nothing to remove";
    // An old group file that cannot be removed is a failure, not nothing:
    // its groups would come back on the next load.
    std::filesystem::create_directories(path + "/held");
    EXPECT_EQ(model.writeEditorData(path), LevelFileModel::Write::Failed);
    // The path is now a folder with another inside. The failed call must not clear it by deleting
    // the contents.
    EXPECT_TRUE(std::filesystem::exists(path + "/held"));

    struct Bad {
        const char* name;
        std::string text;
    } bad[] = {{"not xml", "<LevelData"}, {"another root", "<Objects/>"}, {"empty", ""}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        // Filled beforehand so that the check for emptiness proves that a failed read clears the
        // caller's list.
        groups = {{"x"}};
        EXPECT_FALSE(LevelFileModel::readGroups(b.text.data(), b.text.size(), groups));
        EXPECT_TRUE(groups.empty());
    }
}

TEST(LevelFileModelTest, AFolderThatCannotBeMadeFailsAndLeavesNothing) {
    TestSupport::TempDir dir;
    // A regular file stands where a folder is needed, so the directories below it can't be
    // created.
    const std::string blocker = dir.write("file", "not a folder");
    LevelFileModel model;
    model.objects.push_back(bomb());
    model.groups = {{"Bomb1"}};
    EXPECT_FALSE(model.writeLevelFile(blocker + "/Levels/a.xml"));
    EXPECT_EQ(model.writeEditorData(blocker + "/Levels/a.editordata"), LevelFileModel::Write::Failed);
    // The file in the way must keep its contents, which shows that it was not replaced by a
    // folder.
    EXPECT_EQ(TestSupport::readText(blocker), "not a folder");
}

}  // namespace
