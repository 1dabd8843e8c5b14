#pragma once

// Header-only, so that screenframe (built without the tests too) can use it:
// it needs nothing but the engine.

#include "Messaging/BroadcastManager.h"
#include "Messaging/MessageReceiver.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"

#include <filesystem>
#include <string>

namespace TestSupport {

// The least of the app shell's database handshake with the title menu, for
// runs that need the real database in a user folder: asked for the update
// steps (1027) it answers 1028 with one step when the user folder has no
// database yet and none otherwise; the step (1029) copies the built database
// into the folder; 1031 opens the folder's copy as database 1000; the reset
// (1032) closes it, puts a fresh copy of the built database in its place and
// opens that. Each of the four is consumed. Construct it before the menu, so it hears them first.
//
//   TestSupport::ShellDatabaseStandIn shell(userFolder, TOVIK_BUILT_DATABASE);
//   ... push 519 with "FirstLoad", run frames ...
class ShellDatabaseStandIn : public Quendal::MessageReceiver {
public:
    ShellDatabaseStandIn(std::string userFolder, std::string builtDatabase)
        : Quendal::MessageReceiver(Quendal::MC_GENERAL),
          mUserFolder(std::move(userFolder)),
          mBuiltDatabase(std::move(builtDatabase)) {}

    std::string databasePath() const { return (std::filesystem::path(mUserFolder) / "tovik.db").string(); }

    bool messageRx(const Quendal::Message& message) override {
        switch (message.mID) {
            case 1027: {  // MID_RequestDatabaseUpdateSteps
                Quendal::Message reply(Quendal::MC_GENERAL, 1028);
                reply.mProperties.setValueForKey("numSteps", std::filesystem::exists(databasePath()) ? 0 : 1);
                Quendal::BroadcastManager::getInstancePtr()->messageTx(reply);
                return true;
            }
            case 1029: {  // MID_UpdateDatabaseStep
                std::error_code error;
                std::filesystem::create_directories(mUserFolder, error);
                if (!std::filesystem::exists(databasePath())) {
                    std::filesystem::copy_file(mBuiltDatabase, databasePath(), error);
                }
                if (error) {
                    Quendal::Logger::printf("Shell", Quendal::Logger::SEV_ERROR, "cannot copy %s into %s: %s\n",
                                            mBuiltDatabase.c_str(), mUserFolder.c_str(), error.message().c_str());
                }
                return true;
            }
            case 1031:  // MID_OpenDatabase
                _open();
                return true;
            case 1032: {  // MID_ResetDatabase
                Quendal::DatabaseManager::closeDatabase(1000);
                std::error_code error;
                std::filesystem::copy_file(mBuiltDatabase, databasePath(),
                                           std::filesystem::copy_options::overwrite_existing, error);
                if (error) {
                    Quendal::Logger::printf("Shell", Quendal::Logger::SEV_ERROR, "cannot reset %s: %s\n",
                                            databasePath().c_str(), error.message().c_str());
                }
                _open();
                ++mResets;
                return true;
            }
            default:
                return false;
        }
    }

    bool opened() const { return mOpened; }
    int resets() const { return mResets; }

private:
    void _open() {
        mOpened = Quendal::DatabaseManager::openDatabase(databasePath(), 1000);
        if (!mOpened) {
            Quendal::Logger::printf("Shell", Quendal::Logger::SEV_ERROR, "cannot open %s\n", databasePath().c_str());
        }
    }

    std::string mUserFolder;
    std::string mBuiltDatabase;
    bool mOpened = false;
    int mResets = 0;
};

}  // namespace TestSupport
