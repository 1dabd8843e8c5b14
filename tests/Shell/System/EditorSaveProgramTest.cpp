// The level editor's SAVE in the built program, as a designer meets it
// (tovik --dev, a level served from the remote folder or pushed by the
// developer line), and the saved level played by levelsim once the
// definitions the editor could not read are back: won with the level's dig,
// not won idle. First a table of the ways a save used to change what a level
// means (a name cut inside a character, a goal's door renumbered under its
// links, the warning of a goal no generator lights, names alike in their
// first 47 bytes); then a handful of shipped levels, each saved with no edit
// as it is and with each kind of object it holds unreadable in turn (its
// definition renamed in a copy of the program's bundle).

#include "ProgramRuns.h"

#include "support/LevelObjectsAndLinks.h"
#include "support/TempDir.h"
#include "support/Utf8Characters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace ProgramRuns;

namespace {

namespace fs = std::filesystem;

const std::string kLevels = std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels/";
const std::string kDigs = std::string(TOVIK_SOURCE_DIR) + "/tools/levelpaint/sources/";

// The step by which the level's dig script wins it ("# proves: won by step N").
int provenSteps(const std::string& level) {
    const std::string script = TestSupport::readText(kDigs + level + ".dig");
    const std::string head = "won by step ";
    const size_t at = script.find(head);
    return at == std::string::npos ? 0 : std::atoi(script.c_str() + at + head.size());
}

// levelsim's output for a level file (text), its terrain copied beside it
// into folder: played with the level's dig to the step it proves, and idle
// for four seconds (a goal no generator lights is won within one).
struct Plays {
    std::string dug;
    std::string idle;
};
Plays playedWithAndWithoutItsDig(const std::string& folder, const std::string& level, const std::string& text) {
    fs::create_directories(folder);
    fs::copy_file(kLevels + level + ".png", folder + "/" + level + ".png", fs::copy_options::overwrite_existing);
    std::ofstream(folder + "/" + level + ".xml") << text;
    const int steps = provenSteps(level);
    const std::string image = folder + "/" + level + ".png";
    return {simulateLevel(image, steps, "--dig " + kDigs + level + ".dig"), simulateLevel(image, 240)};
}

void expectWonOnlyWithItsDig(const Plays& plays) {
    EXPECT_NE(plays.dug.find("\nwon 1\n"), std::string::npos) << plays.dug;
    // A goal no generator lights is won at once, with no digging.
    EXPECT_NE(plays.idle.find("\nwon 0\n"), std::string::npos) << plays.idle;
}

struct Edit {
    std::string from;
    std::string to;  // every "from" is replaced
};

std::string edited(std::string text, const std::vector<Edit>& edits) {
    for (const Edit& edit : edits) text = replaceAll(text, edit.from, edit.to);
    return text;
}

std::string goalA(const char* cell) {
    return std::string("<Object name=\"goal_a\"><GridLocation value=\"") + cell +
           "\"/><Properties><Property name=\"Type\" value=\"portal\"/>"
           "<Property name=\"Filename\" value=\"/Tovik/Objects/portal.hs\"/></Properties></Object>";
}

std::string object(const std::string& name, const char* type, const char* file) {
    return "<Object name=\"" + name + "\"><GridLocation value=\"70,10\"/><Properties><Property name=\"Type\" value=\"" +
           type + "\"/><Property name=\"Filename\" value=\"/Tovik/Objects/" + file + "\"/></Properties></Object>";
}

struct Link {
    std::string object;
    const char* key;
    std::string target;
};

// agents_drop_in (its intake feeds gen, which lights the goal's door
// PORTAL_DOOR_0), edited, served from the remote folder and saved in the
// editor by a script; the saved file, with the definitions restored, played.
TEST(EditorSaveProgramTest, ALevelSavedInTheEditorMeansWhatItsFileMeant) {
    const std::string accented = std::string(46, 's') + "\xC3\xA9";   // 48 bytes
    const std::string water = std::string(45, 'g') + "\xE6\xB0\xB4";  // 48 bytes
    const std::string stem(47, 'n');
    struct Case {
        const char* name;
        std::vector<Edit> edits;  // made in order on agents_drop_in's file
        const char* script;       // under tests/fixtures/shell
        std::vector<Link> links;  // in the saved file
        std::vector<std::string> names = {};     // objects the saved file holds
        std::vector<std::string> gone = {};      // objects it no longer holds
        std::vector<std::string> said = {};      // in the program's log
        std::vector<std::string> unsaid = {};    // not in it
        std::vector<Edit> restored = {};         // made on the saved file before it is played
        bool saved = true;
    };
    const Case cases[] = {
        {.name = "a star and a generator linked to, named past 47 bytes inside a character",
         .edits = {{"\"star_high\"", "\"" + accented + "\""}, {"\"gen\"", "\"" + water + "\""}},
         .script = "save_unread_generator.txt",
         .links = {{"intake", "ConnectedGenerator0", std::string(45, 'g')}},
         .names = {std::string(46, 's'), std::string(45, 'g')}},
        // goal_a, before the goal kept unread, is deleted: the goal's door is
        // then the level's first, and gen's link follows it.
        {.name = "a goal deleted before one kept unread",
         .edits = {{"/Tovik/Objects/portal.hs", "/Tovik/Objects/portal_v2.hs"},
                   {"PORTAL_DOOR_0", "PORTAL_DOOR_1"},
                   {"<Object name=\"goal\">", goalA("65,30") + "<Object name=\"goal\">"}},
         .script = "delete_goal_a.txt",
         .links = {{"gen", "ConnectedDoor0", "PORTAL_DOOR_0"}},
         .gone = {"goal_a"},
         .unsaid = {"No generator lights goal"},
         .restored = {{"/Tovik/Objects/portal_v2.hs", "/Tovik/Objects/portal.hs"}}},
        // The goal kept unread comes first, and nothing lights its door; gen
        // lights goal_a's, the level's second. Played, the goal stands open
        // and goal_a waits for gen's water.
        {.name = "a goal kept unread first, lit by none, before one that is lit",
         .edits = {{"/Tovik/Objects/portal.hs", "/Tovik/Objects/portal_v2.hs"},
                   {"PORTAL_DOOR_0", "PORTAL_DOOR_1"},
                   {"</Objects>", goalA("65,30") + "</Objects>"}},
         .script = "save_unread_generator.txt",
         .links = {{"gen", "ConnectedDoor0", "PORTAL_DOOR_1"}},
         .said = {"No generator lights goal goal: the level is won without digging"},
         .unsaid = {"No generator lights goal goal_a"},
         .restored = {{"/Tovik/Objects/portal_v2.hs", "/Tovik/Objects/portal.hs"}}},
        {.name = "a live star and a bomb kept unread alike in their first 47 bytes",
         .edits = {{"</Objects>", object(stem + "_star", "star", "star.hs") +
                                      object(stem + "_bomb", "bomb", "bomb_v2.hs") + "</Objects>"}},
         .script = "save_unread_generator.txt",
         .links = {},
         .said = {"SAVE is off: objects share the name '" + stem + "'",
                  "Level not saved: objects share the name '" + stem + "'"},
         .saved = false},
    };
    const std::string original = TestSupport::readText(kLevels + "agents_drop_in.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const std::string levels = dir / "remote/Content/Tovik/Levels";
        fs::create_directories(levels);
        fs::copy_file(kLevels + "agents_drop_in.png", levels + "/agents_drop_in.png");
        std::ofstream(levels + "/agents_drop_in.xml") << edited(original, c.edits);
        const ProgramRun run = runProgram("--headless --scale 1 --dev --dev-remote " + (dir / "remote") +
                                              " --script " + TOVIK_TEST_FIXTURES + "/shell/" + c.script +
                                              " --user-dir " + userFolderWithShippedDatabase(dir),
                                          dir, true);
        ASSERT_EQ(run.exitCode, 0) << run.lastLines();
        for (const std::string& line : c.said) EXPECT_NE(run.out.find(line), std::string::npos) << line;
        for (const std::string& line : c.unsaid) EXPECT_EQ(run.out.find(line), std::string::npos) << line;
        const std::string savedPath = dir / "user/Tovik/Levels/agents_drop_in.xml";
        if (!c.saved) {
            EXPECT_FALSE(fs::exists(savedPath));
            continue;
        }
        const std::string saved = TestSupport::readText(savedPath);
        EXPECT_FALSE(TestSupport::utf8Characters(saved).empty()) << "the file is UTF-8\n" << saved;
        for (const Link& link : c.links) {
            EXPECT_EQ(propertyValue(objectBlock(saved, link.object), link.key), link.target) << saved;
        }
        for (const std::string& name : c.names) EXPECT_NE(objectBlock(saved, name), "") << name << "\n" << saved;
        for (const std::string& name : c.gone) EXPECT_EQ(objectBlock(saved, name), "") << name << "\n" << saved;
        expectWonOnlyWithItsDig(playedWithAndWithoutItsDig(dir / "level", "agents_drop_in", edited(saved, c.restored)));
    }
}

// A copy of the program's bundle in dir, each entry a link to the bundle's
// own, with the definition file named (under Content/Tovik/Objects, "" for
// none) renamed: the objects of that kind do not load.
std::string bundleWithout(const TestSupport::TempDir& dir, const std::string& definition) {
    const fs::path bundle(TOVIK_BUNDLE);
    const fs::path copy = dir / "bundle";
    const fs::path renamed = fs::path("Content/Tovik/Objects") / definition;
    // Folders on the way to the renamed file are made; everything else is linked.
    auto mirror = [&](auto&& self, const fs::path& relative) -> void {
        fs::create_directories(copy / relative);
        for (const auto& entry : fs::directory_iterator(bundle / relative)) {
            const fs::path inside = relative / entry.path().filename();
            const std::string way = renamed.string();
            if (!definition.empty() && way.rfind(inside.string() + "/", 0) == 0) {
                self(self, inside);
            } else if (!definition.empty() && inside == renamed) {
                fs::create_symlink(entry.path(), copy / (inside.string() + ".unread"));
            } else {
                fs::create_symlink(entry.path(), copy / inside);
            }
        }
    };
    mirror(mirror, fs::path());
    return copy.string();
}

// Each pushed over the title menu by the developer line, opened in the
// editor and saved with no edit.
std::string saveScript(const std::vector<std::string>& levels) {
    std::string script = "until-top 519 15\n";
    for (const std::string& level : levels) {
        script += "push 508 Level=/Tovik/Levels/" + level + ".png\nuntil-top 508 5\nwait 0.3\n" +
                  "down 0.734 0.954\nwait 0.05\nup 0.734 0.954\nwait 0.2\n";  // SAVE
    }
    return script;
}

// The handful: a goal of three doors, a spout's shares and a converter
// among them.
const char* const kHandful[] = {"first_goal", "zorb_three_doors", "agents_valve"};

// The definition files (their names under Content/Tovik/Objects) the
// handful's objects name, each with the levels that hold it.
std::map<std::string, std::vector<std::string>> handfulByDefinition() {
    std::map<std::string, std::vector<std::string>> holding;
    for (const char* level : kHandful) {
        const std::string text = TestSupport::readText(kLevels + level + ".xml");
        for (const std::string& file : TestSupport::levelDefinitionFiles(text)) {
            holding[file.substr(file.rfind('/') + 1)].push_back(level);
        }
    }
    return holding;
}

// One part per kind made unreadable ("" for none), each a suite of its own,
// so that a parallel run shares them.
class EditorCatalogueProgramTest : public ::testing::TestWithParam<const char*> {};

// The handful's levels, saved in the editor of the program with no edit, as
// they are and with each kind of object they hold unreadable in turn, hold
// their objects, names and links, with their numbers; played with the
// definitions back, each is won with its dig and not idle.
TEST_P(EditorCatalogueProgramTest, AHandfulOfShippedLevelsSavedWithNoEditPlayAsShipped) {
    const std::string definition = GetParam();
    const std::map<std::string, std::vector<std::string>> holding = handfulByDefinition();
    std::vector<std::string> held(std::begin(kHandful), std::end(kHandful));
    if (!definition.empty()) {
        ASSERT_EQ(holding.count(definition), 1u) << "none of the handful holds " << definition;
        held = holding.at(definition);
    }
    TestSupport::TempDir dir;
    const std::string bundle = bundleWithout(dir, definition);
    const std::string script = dir.write("save.txt", saveScript(held));
    const ProgramRun run = runProgram("--headless --scale 1 --dev --bundle " + bundle + " --script " + script +
                                          " --user-dir " + userFolderWithShippedDatabase(dir),
                                      dir, true);
    ASSERT_EQ(run.exitCode, 0) << run.lastLines();
    if (!definition.empty()) {
        EXPECT_NE(run.out.find("kept as read on save"), std::string::npos) << "the definition was read";
    }
    for (const std::string& level : held) {
        SCOPED_TRACE(level);
        const std::string saved = TestSupport::readText(dir / ("user/Tovik/Levels/" + level + ".xml"));
        EXPECT_EQ(TestSupport::levelObjectsAndLinks(saved),
                  TestSupport::levelObjectsAndLinks(TestSupport::readText(kLevels + level + ".xml")));
        expectWonOnlyWithItsDig(playedWithAndWithoutItsDig(dir / ("play/" + level), level, saved));
    }
}

const char* const kUnreadable[] = {"basic_drain.hs", "connector.hs", "fluid_converter.hs", "generator.hs",
                                   "open_spout.hs",  "portal.hs",    "star.hs"};

// Every kind the handful holds has its part, and no part is of a kind it
// does not hold.
TEST(EditorCatalogueProgramPartsTest, EachKindTheHandfulHoldsIsMadeUnreadableInTurn) {
    std::vector<std::string> kinds;
    for (const auto& entry : handfulByDefinition()) kinds.push_back(entry.first);
    EXPECT_EQ(kinds, std::vector<std::string>(std::begin(kUnreadable), std::end(kUnreadable)));
}

INSTANTIATE_TEST_SUITE_P(AsShipped, EditorCatalogueProgramTest, ::testing::Values(""));
INSTANTIATE_TEST_SUITE_P(WithoutDrain, EditorCatalogueProgramTest, ::testing::Values(kUnreadable[0]));
INSTANTIATE_TEST_SUITE_P(WithoutConnector, EditorCatalogueProgramTest, ::testing::Values(kUnreadable[1]));
INSTANTIATE_TEST_SUITE_P(WithoutConverter, EditorCatalogueProgramTest, ::testing::Values(kUnreadable[2]));
INSTANTIATE_TEST_SUITE_P(WithoutGenerator, EditorCatalogueProgramTest, ::testing::Values(kUnreadable[3]));
INSTANTIATE_TEST_SUITE_P(WithoutOpenSpout, EditorCatalogueProgramTest, ::testing::Values(kUnreadable[4]));
INSTANTIATE_TEST_SUITE_P(WithoutGoal, EditorCatalogueProgramTest, ::testing::Values(kUnreadable[5]));
INSTANTIATE_TEST_SUITE_P(WithoutStar, EditorCatalogueProgramTest, ::testing::Values(kUnreadable[6]));

}  // namespace
