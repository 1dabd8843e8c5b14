#include "StandInShell.h"

#include "Messaging/BroadcastManager.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "support/FakeShell.h"

#include <filesystem>

using Quendal::Logger;

namespace Tovik {

namespace {

const int kMainDatabase = 1000;

}  // namespace

StandInShell::StandInShell(const std::string& userDatabase, const std::string& shippedDatabase)
    : mShell(std::make_unique<TestSupport::FakeShell>()) {
    mShell->answerWith(1027, [userDatabase, shippedDatabase](const Quendal::Message&) {
        std::error_code error;
        if (!std::filesystem::exists(userDatabase, error)) {
            std::filesystem::copy_file(shippedDatabase, userDatabase, error);
            if (error) {
                Logger::printf("Shell", Logger::SEV_ERROR, "could not copy %s to %s\n", shippedDatabase.c_str(),
                               userDatabase.c_str());
            }
        }
        Quendal::Message reply(Quendal::MC_GENERAL, 1028);
        reply.mProperties.setValueForKey("numSteps", Quendal::Property(0));
        Quendal::BroadcastManager::getInstancePtr()->messageTx(reply);
    });
    mShell->answerWith(1031, [userDatabase](const Quendal::Message&) {
        Quendal::DatabaseManager::closeDatabase(kMainDatabase);
        Quendal::DatabaseManager::openDatabase(userDatabase, kMainDatabase);
    });
}

// The player's database it opened is closed with it: the run is over, and an
// open connection left to the static map's destruction is memory lost at exit.
StandInShell::~StandInShell() { Quendal::DatabaseManager::closeDatabase(kMainDatabase); }

}  // namespace Tovik
