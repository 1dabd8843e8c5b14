// The level simulator run as its readers run it: a column for every object it
// steps, and a failing exit for a level whose object does not load.

#include "WorldTestSupport.h"
#include "support/PngFiles.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An exit code of -1 stands for a run that did not start or was ended by a signal, which no
// expected code equals.
struct SimRun {
    int exitCode = -1;
    std::string out;
};

// Runs the simulator through the shell, so spaces split the arguments. Standard output is
// collected and error output is discarded. Lines longer than the buffer arrive in pieces and are
// joined again by appending.
SimRun levelsim(const std::string& arguments) {
    SimRun run;
    const std::string command = std::string(TOVIK_LEVELSIM) + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.out += buffer;
    // Waits for the process to end and returns its wait status, from which the exit code still has
    // to be extracted.
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Returns the first line with this prefix, or an empty string when there is none. A search in that
// result then finds nothing, so a missing line fails the caller's check.
std::string lineStarting(const std::string& text, const std::string& start) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(start, 0) == 0) return line;
    }
    return std::string();
}

// The names and Types of the level file's objects.
std::vector<std::pair<std::string, std::string>> levelObjects(const std::string& level) {
    std::ifstream in(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels/" + level + ".xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    std::vector<std::pair<std::string, std::string>> objects;
    const std::string open = "<Object name=\"", typeKey = "name=\"Type\" value=\"";
    // Searches the raw text instead of parsing it, so it depends on the exact spelling of the
    // opening tag with name as its first attribute. Moving on by one character keeps the loop from
    // finding the same tag again.
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        const size_t nameStart = at + open.size();
        const std::string name = xml.substr(nameStart, xml.find('"', nameStart) - nameStart);
        // Ends at the object's closing tag, so that an object without a Type doesn't pick up that
        // of the next one.
        const std::string body = xml.substr(nameStart, xml.find("</Object>", nameStart) - nameStart);
        const size_t type = body.find(typeKey);
        // When no Type was found this sum wraps round, which is defined for size_t, and the value
        // is not used: the object is listed as plain.
        const size_t typeStart = type + typeKey.size();
        objects.emplace_back(name, type == std::string::npos ? "plain"
                                                             : body.substr(typeStart, body.find('"', typeStart) - typeStart));
    }
    return objects;
}

// Every object of the machines level has its column in the first second's
// line, each kind showing a state of its own.
TEST(LevelSimTest, EveryObjectItStepsHasAColumn) {
    // The count is in steps, 60 to a second: 600 reach the line for ten seconds, and the 60 used
    // in the next test reach the one for the first.
    const SimRun run = levelsim("objects_machines 600");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::string first = lineStarting(run.out, "t=1s ");
    ASSERT_FALSE(first.empty()) << run.out;
    const std::vector<std::pair<std::string, std::string>> objects = levelObjects("objects_machines");
    // Without a minimum, a scan that found no objects would let the loops below pass without
    // checking anything.
    ASSERT_GE(objects.size(), 20u);
    for (const auto& object : objects) {
        EXPECT_NE(first.find(" | " + object.first + " ("), std::string::npos) << object.first << " in " << first;
    }
    const struct {
        const char* type;
        const char* column;
    } kinds[] = {
        {"fan", "(fan) "},           {"floater", "(floater) at "},   {"waterballoon", "(balloon) holds "},
        {"temperatureball", "(temperature ball) at "},               {"temperatureray", "(ray) "},
        {"mirror", "(mirror) "},     {"icyhot", "(icy-hot) queued "}, {"grate", "(grate) "},
        {"fluidconverter", "(converter) makes "},                     {"pipe", "(pipe) "},
        {"puffkinvacuum", "(balloon vacuum) suction "},               {"evilobject", "(evil object) at "},
    };
    for (const auto& kind : kinds) {
        for (const auto& object : objects) {
            if (object.second != kind.type) continue;
            EXPECT_NE(first.find(" | " + object.first + " " + kind.column), std::string::npos)
                << object.first << " in " << first;
        }
    }
    EXPECT_NE(lineStarting(run.out, "t=10s ").find(" | "), std::string::npos) << "ten seconds of lines";
}

// An object whose file is missing fails the run, after the level has played.
TEST(LevelSimTest, AnObjectThatFailsToLoadFailsTheRun) {
    const std::string tap =
        "<Object name=\"tap\"><GridLocation value=\"10,4\"/><Properties>"
        "<Property name=\"Type\" value=\"spout\"/><Property name=\"Filename\" value=\"/Tovik/Objects/open_spout.hs\"/>"
        "</Properties></Object>";
    const std::string ghost =
        "<Object name=\"ghost\"><GridLocation value=\"20,4\"/><Properties>"
        "<Property name=\"Filename\" value=\"/Tovik/Objects/no_such_object.hs\"/></Properties></Object>";
    // Sixteen rows of forty cells, the map that both written levels share.
    const std::vector<std::string> open(16, std::string(40, '0'));
    const std::string broken = WorldTest::writeLevel(open, "<Objects>" + tap + ghost + "</Objects>");
    const SimRun failing = levelsim(broken + " 60");
    EXPECT_EQ(failing.exitCode, 1) << failing.out;
    // The tap's column shows that the level was still played although the other object had failed.
    EXPECT_NE(lineStarting(failing.out, "t=1s ").find(" | tap ("), std::string::npos) << failing.out;

    const std::string whole = WorldTest::writeLevel(open, "<Objects>" + tap + "</Objects>");
    // The same level without the ghost succeeds, so the failure above is due to the missing object
    // file alone.
    EXPECT_EQ(levelsim(whole + " 60").exitCode, 0);
}


// The contact sheet: one cell of the play screen's shape (64 x 96 pixels) a
// level, nine to a row, the unused cells left black; a level that does not
// load fails the run and leaves its cell black.
TEST(LevelSimTest, TheContactSheetDrawsEachLevelInItsCell) {
    const std::string sheet = WorldTest::uniquePath("sheet", ".png");
    const std::string strip = WorldTest::writeLevel(std::vector<std::string>(16, std::string(40, '1')));
    const std::string missing = WorldTest::tempDir() + "/no_such_level.png";
    // The levels take cells 0, 1 and 2 in the order given: one by name, one by path and one that
    // doesn't exist.
    const SimRun run = levelsim("--contact " + sheet + " deep_first_dig " + strip + " " + missing);
    EXPECT_EQ(run.exitCode, 1) << run.out;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(TestSupport::readPngRgba(sheet, width, height, rgba));
    // The sheet is nine cells wide even for three levels. The size is asserted because the pixel
    // lookup below relies on it.
    ASSERT_EQ(width, 9 * 64);
    ASSERT_EQ(height, 96);
    // Counts the pixels of a cell that have some colour, ignoring alpha, so opaque black counts as
    // unlit.
    const auto lit = [&](int cell) {
        int count = 0;
        for (int y = 0; y < 96; ++y) {
            for (int x = cell * 64; x < (cell + 1) * 64; ++x) {
                const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
                count += p[0] + p[1] + p[2] > 0;
            }
        }
        return count;
    };
    EXPECT_EQ(lit(0), 64 * 96) << "the portrait level fills its cell";
    // The wide level is asked for some lit pixels only, not a full cell.
    EXPECT_GT(lit(1), 0);
    // Cell 2 belongs to the missing level, and 3 to 8 have no level at all.
    for (int cell = 2; cell < 9; ++cell) EXPECT_EQ(lit(cell), 0) << cell;
}
}  // namespace
