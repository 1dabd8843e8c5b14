#pragma once

#include "Utilities/Callback.h"

#include <map>
#include <string>
#include <vector>

namespace Quendal {

// One parsed command URI: scheme://command[:id][?key=value{;key=value}][#fragment].
// Handlers receive a pointer to it as their callback data.
struct CommandData {
    std::string command;
    std::string id;
    std::string fragment;
    std::map<std::string, std::string> values;
};

// Receives command URIs from notifications and links, holds them while the
// game cannot act on them (start-up, a level in play) and hands them to the
// handlers registered for their command once holding ends.
//
// A URI comes from outside the game, so it is only ever stored as a bound
// value: whatever quotes or semicolons it holds survive the trip through the
// database unchanged.
class PushCommand {
public:
    static PushCommand& Get();

    // From now on held commands survive in table "CommandURI" of this database.
    void SetDataBaseKey(int key);
    // An empty id or fragment matches any. The callback is not owned.
    void Register(Callback* callback, const std::string& command, const std::string& id,
                  const std::string& fragment);

    void Parse(const std::string& uri);
    void HoldNotifications();
    void ResumeNotifications();
    // Dispatches what is held without ending a hold that was on.
    void PumpNotifications();
    void OnGameLoaded();

    void LoadHeldCommands();
    void SaveCommand(const std::string& uri);

    bool ParseURI(const std::string& uri, CommandData& out);
    bool ParseKVpair(const std::string& text, std::map<std::string, std::string>& out);
    void DoCommand(CommandData& data);

    static bool ValueAsBool(const std::string& value);

    bool isHolding() const { return mHolding; }
    // Back to the state at creation: no registrations, nothing held, holding, no database.
    void resetToDefaults();

private:
    struct Registration {
        std::string command;
        std::string id;
        std::string fragment;
        Callback* callback;
    };

    PushCommand() = default;

    static bool _matches(const std::string& wanted, const std::string& given);

    std::vector<Registration> mRegistrations;
    std::vector<std::string> mHeldCommands;
    int mDatabaseKey = -1;
    bool mHolding = true;
};

}  // namespace Quendal
