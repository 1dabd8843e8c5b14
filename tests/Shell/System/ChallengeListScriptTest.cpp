// Every shipped challenge, started from its story's list as a player starts
// it, plays as itself, though a story's challenges share levels (the
// villain's 1 and 9, the agents' 4 and 11, 5 and 12): the play screen's title
// says the challenge's own text, the play holds to its own requirement, and
// the play counts on its own row. Challenges won complete their own rows; the
// agents' second group won whole opens its bonus level. One game run a story:
// each challenge in the list's order, left by the pause menu's way back or
// won and left by the results' way back to the list.

#include "ProgramRuns.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace ProgramRuns;

namespace {

struct Challenge {
    int id;
    const char* text;          // the play screen's title, in English
    const char* requirements;  // what the play screen holds the level to
    bool won = false;          // won by the script, else left unplayed out
    bool shippedComplete = false;
};

struct Story {
    const char* name;
    const char* script;  // a fixture of tests/fixtures/shell
    const char* table;
    const char* resultsTitle;  // the results' heading over a won challenge's text
    std::vector<Challenge> challenges;
    // A bonus level that must be open after the run ("" for none), and the
    // list's line of its group.
    const char* openedBonus;
    int completionLabel;
};

// A failure names the story, not the record's bytes.
void PrintTo(const Story& story, std::ostream* out) { *out << story.name; }

// The rows' counters, in the order TimesPlayed, TimesCompleted, Completed.
std::vector<long long> challengeRow(const std::string& database, const char* table, int id) {
    std::vector<long long> row;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    const std::string sql =
        std::string("SELECT TimesPlayed, TimesCompleted, Completed FROM ") + table + " WHERE ID = ?";
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(statement, 1, id);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < 3; ++i) row.push_back(sqlite3_column_int64(statement, i));
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return row;
}

// Every line of out that starts with prefix, the prefix cut off.
std::vector<std::string> linesAfter(const std::string& out, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(prefix);
        if (at != std::string::npos) found.push_back(line.substr(at + prefix.size()));
    }
    return found;
}

// The requirement a play screen's log line names: "level '...' plays with the requirements 'R'".
std::string requirementOf(const std::string& logged) {
    const size_t open = logged.rfind(" '");
    return open == std::string::npos ? std::string() : logged.substr(open + 2, logged.size() - open - 3);
}

class ChallengeListScriptTest : public ::testing::TestWithParam<Story> {};

TEST_P(ChallengeListScriptTest, EachChallengeShowsRequiresAndCountsAsItself) {
    const Story& story = GetParam();
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const std::string database = user + "/tovik.db";
    // A star of the hero's story opens the hub's other pages to a swipe.
    ASSERT_TRUE(execute(database, "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                  "WHERE Filename='/Tovik/Levels/goal_basin'"));
    // At log level 2 (information) the play screen names the requirements it plays with.
    const std::string script = std::string(TOVIK_TEST_FIXTURES) + "/shell/" + story.script;
    const ProgramRun run = runProgram(
        "--headless --scale 1 --lang en_US --log-level 2 --script " + script + " --user-dir " + user, dir, true);
    ASSERT_EQ(run.exitCode, 0) << run.lastLines();

    // The script lists the widgets while each challenge's level shows its
    // title (more than once where the story's opening line comes first),
    // and again over each won one's results.
    std::vector<std::string> titles = linesAfter(run.out, "says 513 110 ");
    titles.erase(std::unique(titles.begin(), titles.end()), titles.end());
    const std::vector<std::string> requirements = linesAfter(run.out, "plays with the requirements");
    const std::vector<std::string> results = linesAfter(run.out, "says 523 192 ");
    ASSERT_EQ(titles.size(), story.challenges.size()) << run.lastLines();
    ASSERT_EQ(requirements.size(), story.challenges.size()) << run.lastLines();
    size_t won = 0;
    for (size_t i = 0; i < story.challenges.size(); ++i) {
        const Challenge& c = story.challenges[i];
        SCOPED_TRACE(std::string(story.table) + " " + std::to_string(c.id));
        EXPECT_EQ(titles[i], c.text);
        EXPECT_EQ(requirementOf(requirements[i]), c.requirements);
        if (c.won) {
            ASSERT_LT(won, results.size()) << "the results of a won challenge";
            EXPECT_EQ(results[won++], std::string(story.resultsTitle) + "\\n" + c.text);
        }
        EXPECT_EQ(challengeRow(database, story.table, c.id),
                  (std::vector<long long>{1, c.won ? 1 : 0, c.won || c.shippedComplete ? 1 : 0}))
            << "played, won, complete";
    }
    EXPECT_EQ(results.size(), won);
    if (*story.openedBonus != '\0') {
        const std::vector<long long> bonus = levelRow(database, story.openedBonus);
        ASSERT_EQ(bonus.size(), 5u);
        EXPECT_EQ(bonus[4], 1) << story.openedBonus << " is open";
        const std::vector<std::string> lines =
            linesAfter(run.out, "says 536 " + std::to_string(story.completionLabel) + " ");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("All three done:", 0), 0u) << lines.back();
    }
}

const Story kVillain = {
    .name = "Villain",
    .script = "challenges_villain.txt",
    .table = "ZorbChallengeInfo",
    .resultsTitle = "Villain challenge",
    .challenges = {{.id = 1, .text = "Fill it with water only.", .requirements = "allowedFluids:water"},
                   {.id = 2, .text = "Both pools, steam too.", .requirements = "allowedFluids:water,steam"},
                   {.id = 3, .text = "Empty the funnel in time.", .requirements = ""},
                   {.id = 7, .text = "Win with all three stars.", .requirements = "", .shippedComplete = true},
                   {.id = 8, .text = "Light the lab: water only.", .requirements = "allowedFluids:water",
                    .shippedComplete = true},
                   {.id = 9, .text = "Every star down the shaft.", .requirements = "", .won = true,
                    .shippedComplete = true}},
    .openedBonus = "",
    .completionLabel = 0};

// The agents' first level asks its player to wait ten seconds at the goal,
// whichever challenge plays it.
const Story kAgents = {
    .name = "Agents",
    .script = "challenges_agents.txt",
    .table = "AgentsChallengeInfo",
    .resultsTitle = "Agents challenge",
    .challenges = {{.id = 4, .text = "The hollow, water only.", .requirements = "allowedFluids:water winwait:10"},
                   {.id = 5, .text = "Melt down the ice steps.", .requirements = "allowedFluids:water,steam"},
                   {.id = 6, .text = "Down the whole slope.", .requirements = ""},
                   {.id = 10, .text = "Water through the tubes.", .requirements = "", .won = true},
                   {.id = 11, .text = "Both stars off the ledges.", .requirements = "winwait:10", .won = true},
                   {.id = 12, .text = "To the goal, water only.", .requirements = "allowedFluids:water", .won = true}},
    .openedBonus = "/Tovik/Levels/agents_bonus_pillar",
    .completionLabel = 8401};

// A story a suite, so that the two runs go side by side.
INSTANTIATE_TEST_SUITE_P(Villain, ChallengeListScriptTest, ::testing::Values(kVillain));
INSTANTIATE_TEST_SUITE_P(Agents, ChallengeListScriptTest, ::testing::Values(kAgents));

}  // namespace
