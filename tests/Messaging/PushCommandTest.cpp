/*
 * Drives the PushCommand singleton through parsing URIs, dispatching them to registered callbacks
 * and holding them until notifications resume. Held URIs wait in memory, or in a database table
 * once a database key is set, and come out in order of arrival. The singleton and the logger
 * threshold outlive a test, so the fixture resets both around each one. A test therefore begins in
 * the holding state and has to resume, pump or report the game as loaded before a callback hears
 * anything.
 */
#include "Messaging/PushCommand.h"

#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Quendal;

namespace {

// Records every command it is handed; optionally holds again from inside the
// handler, as the play screen does when a command starts a level.
class Recorder : public Callback {
public:
    void invoke(void* data) override {
        const CommandData& command = *static_cast<CommandData*>(data);
        // Both separators are written even when a part is empty: "screen:One" without a fragment
        // is recorded as "screen:One#".
        received.push_back(command.command + ":" + command.id + "#" + command.fragment);
        // The size is checked after the push, so 1 means the first command. Later commands do not
        // hold again, which lets a second resume finish the queue.
        if (holdOnFirst && received.size() == 1) PushCommand::Get().HoldNotifications();
    }
    std::vector<std::string> received;
    bool holdOnFirst = false;
};

class PushCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedSeverity = Logger::mMinimalSeverityToLog;
        // Keeps messages below error level out of the test output. A test that checks such
        // messages has to lower the threshold itself.
        Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
        PushCommand::Get().resetToDefaults();
    }
    void TearDown() override {
        // The recorders were locals of the test body and are already gone, so the singleton must
        // let go of its registrations before anything else is dispatched.
        PushCommand::Get().resetToDefaults();
        DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
        Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // Creates the table over a separate connection and closes it before DatabaseManager opens the
    // same file. The table and column names must match those read in heldRows.
    void openDatabase() {
        ASSERT_FALSE(mFolder.empty());
        const std::string path = mFolder + "/game.db";
        sqlite3* database = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &database));
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(database, "CREATE TABLE CommandURI (HeldPushCommand TEXT);", nullptr,
                                          nullptr, nullptr));
        sqlite3_close(database);
        ASSERT_TRUE(DatabaseManager::openDatabase(path, MAIN_DATABASE_ID));
    }

    static std::vector<std::string> heldRows() {
        std::vector<std::string> rows;
        DatabaseIterator it(MAIN_DATABASE_ID, "HeldPushCommand", "CommandURI");
        while (it.next()) rows.push_back(it.getStringAtIndex(0));
        return rows;
    }

    int mSavedSeverity = 0;
    TestSupport::TempDir mDir;
    // Initialized from mDir, so it has to stay declared after it: members are constructed in order
    // of declaration.
    const std::string mFolder = mDir.path();
};

TEST_F(PushCommandTest, ParsesCommandIdValuesAndFragment) {
    struct Case {
        const char* uri;
        const char* command;
        const char* id;
        const char* fragment;
        std::map<std::string, std::string> values;
    };
    // The command ends at ":" if there is one, otherwise at "?", otherwise at "#". The fragment is
    // everything after "#", even a "?", and a repeated key keeps its last value.
    const Case cases[] = {
        {"tovikgame://screen", "screen", "", "", {}},
        {"tovikgame://screen:Options?a=1;b=two#top", "screen", "Options", "top", {{"a", "1"}, {"b", "two"}}},
        {"x://open#frag", "open", "", "frag", {}},
        {"x://open?k=v", "open", "", "", {{"k", "v"}}},
        {"x://open?k=a=b;k=last", "open", "", "", {{"k", "last"}}},
        // Separators are found independently: a ":" in a value becomes the id
        // separator of a command without id, and nothing runs out of bounds.
        {"x://open?k=a:b", "open?k=a", "b", "", {{"k", "a:b"}}},
        {"x://open#f?k=v", "open#f", "", "f?k=v", {{"k", "v"}}},
    };
    for (const Case& test : cases) {
        // A fresh object for each case, so that values parsed from one URI cannot show up in the
        // next.
        CommandData data;
        ASSERT_TRUE(PushCommand::Get().ParseURI(test.uri, data)) << test.uri;
        EXPECT_EQ(test.command, data.command) << test.uri;
        EXPECT_EQ(test.id, data.id) << test.uri;
        EXPECT_EQ(test.fragment, data.fragment) << test.uri;
        EXPECT_EQ(test.values, data.values) << test.uri;
    }
}

TEST_F(PushCommandTest, LogsMissingPartsAndRefusesUriWithoutScheme) {
    // Lets messages of every severity through, since the notes on missing parts are what is being
    // checked.
    Logger::mMinimalSeverityToLog = Logger::SEV_VERBOSE;
    CommandData data;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(PushCommand::Get().ParseURI("tovikgame://screen", data));
    std::string log = testing::internal::GetCapturedStderr();
    // The texts are matched letter by letter, spelling included, so a change to the logged wording
    // has to be made here too.
    EXPECT_NE(std::string::npos, log.find("No ID Seperator found, Assuming No ID, URI: tovikgame://screen"));
    EXPECT_NE(std::string::npos, log.find("No Key Value pair sperator found"));
    EXPECT_NE(std::string::npos, log.find("No fragment seperator found"));

    testing::internal::CaptureStderr();
    EXPECT_FALSE(PushCommand::Get().ParseURI("screen:Options", data));
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("Malformed URI: screen:Options"));
}

TEST_F(PushCommandTest, BadPairKeepsThePairsBeforeIt) {
    struct Case {
        const char* text;
        std::map<std::string, std::string> kept;
    };
    // In "a=1;b" the first pair is stored before the second fails for want of "=". A trailing ";"
    // leaves an empty last pair, which fails the same way.
    const Case cases[] = {
        {"a=1;b", {{"a", "1"}}},
        {"a=1;", {{"a", "1"}}},
        {"nothing", {}},
        // The "=" of a later pair must not turn "a;b" into one key.
        {"a;b=2", {}},
    };
    for (const Case& test : cases) {
        std::map<std::string, std::string> values;
        // The threshold is still SEV_ERROR here, so the message must be logged at that level or
        // above. It quotes the whole input, not just the bad pair.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(PushCommand::Get().ParseKVpair(test.text, values)) << test.text;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, log.find(std::string("Could not find value for key value pair: ") + test.text));
        EXPECT_EQ(test.kept, values) << test.text;
    }
}

TEST_F(PushCommandTest, DispatchesToMatchingRegistrationsIgnoringCase) {
    Recorder anyId, withId, withFragment, other;
    PushCommand& push = PushCommand::Get();
    // An empty ID or fragment in a registration matches any value; a filled one must match, letter
    // case aside.
    push.Register(&anyId, "screen", "", "");
    push.Register(&withId, "screen", "Options", "");
    push.Register(&withFragment, "screen", "", "top");
    push.Register(&other, "store", "", "");
    push.ResumeNotifications();

    push.Parse("tovikgame://SCREEN:options");
    push.Parse("tovikgame://screen:Credits#TOP");
    push.Parse("tovikgame://unknown:Options");
    // Has no scheme, so it reaches no callback and does not disturb the commands before it.
    push.Parse("not a uri");

    // Case is ignored for matching only: the callback receives the text as the URI spelled it.
    EXPECT_EQ((std::vector<std::string>{"SCREEN:options#", "screen:Credits#TOP"}), anyId.received);
    EXPECT_EQ((std::vector<std::string>{"SCREEN:options#"}), withId.received);
    EXPECT_EQ((std::vector<std::string>{"screen:Credits#TOP"}), withFragment.received);
    EXPECT_TRUE(other.received.empty());
}

TEST_F(PushCommandTest, HeldInMemoryUntilResumeAndDispatchedOnce) {
    Recorder recorder;
    PushCommand& push = PushCommand::Get();
    push.Register(&recorder, "screen", "", "");
    ASSERT_TRUE(push.isHolding());
    push.Parse("tovikgame://screen:One");
    push.Parse("tovikgame://screen:Two");
    EXPECT_TRUE(recorder.received.empty());

    push.OnGameLoaded();
    EXPECT_EQ((std::vector<std::string>{"screen:One#", "screen:Two#"}), recorder.received);
    // Delivered commands have left the queue, so another round of holding and resuming must not
    // repeat them.
    push.HoldNotifications();
    push.ResumeNotifications();
    EXPECT_EQ(2u, recorder.received.size());
}

TEST_F(PushCommandTest, PumpDispatchesButKeepsHolding) {
    Recorder recorder;
    PushCommand& push = PushCommand::Get();
    push.Register(&recorder, "screen", "", "");
    push.Parse("tovikgame://screen:One");
    push.PumpNotifications();
    EXPECT_EQ(1u, recorder.received.size());
    EXPECT_TRUE(push.isHolding());

    push.ResumeNotifications();
    // Pumping leaves the holding state as it found it, so it must not start a hold here.
    push.PumpNotifications();
    EXPECT_FALSE(push.isHolding());
}

TEST_F(PushCommandTest, HandlerThatHoldsAgainKeepsTheRestHeld) {
    Recorder recorder;
    recorder.holdOnFirst = true;
    PushCommand& push = PushCommand::Get();
    push.Register(&recorder, "screen", "", "");
    push.Parse("tovikgame://screen:One");
    push.Parse("tovikgame://screen:Two");

    // The handler holds again while "One" is being delivered. The loop has to notice this after
    // each command, or "Two" would go out as well.
    push.ResumeNotifications();
    EXPECT_EQ((std::vector<std::string>{"screen:One#"}), recorder.received);
    push.ResumeNotifications();
    EXPECT_EQ((std::vector<std::string>{"screen:One#", "screen:Two#"}), recorder.received);
}

TEST_F(PushCommandTest, HeldInDatabaseWithQuotesIntact) {
    openDatabase();
    Recorder recorder;
    PushCommand& push = PushCommand::Get();
    push.Register(&recorder, "screen", "", "");
    push.SetDataBaseKey(MAIN_DATABASE_ID);

    // Contains both kinds of quote and a piece of SQL. It comes back unchanged, with the table
    // still there, only if it is handled as data and not as part of a statement.
    const std::string hostile = "tovikgame://screen:It's\"x?q=');DROP TABLE CommandURI;--=1";
    push.Parse(hostile);
    push.Parse("tovikgame://screen:Two");
    EXPECT_EQ((std::vector<std::string>{hostile, "tovikgame://screen:Two"}), heldRows());

    // A restart: the process forgets, the database remembers.
    push.resetToDefaults();
    push.Register(&recorder, "screen", "", "");
    push.SetDataBaseKey(MAIN_DATABASE_ID);
    push.ResumeNotifications();
    ASSERT_EQ(2u, recorder.received.size());
    // The ID runs from the ":" to the "?", quotes included, and the "#" at the end is the
    // recorder's own separator.
    EXPECT_EQ("screen:It's\"x#", recorder.received[0]);
    EXPECT_TRUE(heldRows().empty());
}

TEST_F(PushCommandTest, HandlerThatHoldsAgainKeepsDatabaseRowsHeld) {
    openDatabase();
    Recorder recorder;
    recorder.holdOnFirst = true;
    PushCommand& push = PushCommand::Get();
    push.Register(&recorder, "screen", "", "");
    push.SetDataBaseKey(MAIN_DATABASE_ID);
    push.Parse("tovikgame://screen:One");
    push.Parse("tovikgame://screen:Two");

    push.ResumeNotifications();
    EXPECT_EQ(1u, recorder.received.size());
    // The row for "One" is gone although the delivery was cut short, so a later resume would begin
    // with "Two".
    EXPECT_EQ((std::vector<std::string>{"tovikgame://screen:Two"}), heldRows());
}

TEST_F(PushCommandTest, ValueAsBoolAcceptsOnlyTheYesWords) {
    for (const char* yes : {"True", "true", "t", "T", "y", "Y", "yes", "Yes"})
        EXPECT_TRUE(PushCommand::ValueAsBool(yes));
    // "TRUE" and "1" are refused, so the accepted words are an exact list and not a comparison
    // that ignores case.
    for (const char* no : {"", "1", "TRUE", "YES", "no", "false"}) EXPECT_FALSE(PushCommand::ValueAsBool(no));
}

}  // namespace
