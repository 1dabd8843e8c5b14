/*
 * Turns command URIs into calls on registered callbacks. Parse either stores a URI, while mHolding
 * is set, or splits it into command, id, values and fragment and offers it to the matching
 * registrations. Held URIs go to a database table if a key has been set and to mHeldCommands
 * otherwise; resuming sends both through Parse again, the table first.
 */
#include "Messaging/PushCommand.h"

#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

namespace Quendal {

namespace {

const char* const TAG = "PushCommand";
const char* const HELD_TABLE = "CommandURI";
const char* const HELD_COLUMN = "HeldPushCommand";

// The end of a part that runs from after `start` to the first of the given
// separators that lies behind it. Separators are found independently of each
// other, so one may sit in front of the part; it then does not end it.
size_t partEnd(size_t start, size_t first, size_t second, size_t length) {
    if (first != std::string::npos && first > start) return first;
    if (second != std::string::npos && second > start) return second;
    return length;
}

}  // namespace

PushCommand& PushCommand::Get() {
    static PushCommand instance;
    return instance;
}

void PushCommand::SetDataBaseKey(int key) { mDatabaseKey = key; }

// An empty id or fragment matches any. The callback is kept as a raw pointer and not deleted here,
// so it must outlive its registration.
void PushCommand::Register(Callback* callback, const std::string& command, const std::string& id,
                           const std::string& fragment) {
    mRegistrations.push_back({command, id, fragment, callback});
}

void PushCommand::Parse(const std::string& uri) {
    if (mHolding) {
        SaveCommand(uri);
        return;
    }
    CommandData data;
    if (ParseURI(uri, data)) DoCommand(data);
}

void PushCommand::HoldNotifications() { mHolding = true; }

void PushCommand::ResumeNotifications() {
    Logger::printf("pushcommand", Logger::SEV_DEBUG, "ResumeNotifications");
    // Cleared before the replay, because Parse would otherwise put each held command straight back
    // into storage.
    mHolding = false;
    LoadHeldCommands();
    // Taken out before dispatching: a handler that starts holding again adds
    // to a fresh list, and what it holds is not thrown away with this one.
    std::vector<std::string> held;
    held.swap(mHeldCommands);
    // If a handler starts holding again, Parse stores the remaining URIs instead of dispatching
    // them.
    for (const std::string& uri : held) Parse(uri);
}

// Delivers what is held so far and then goes back to holding, if that was the state before.
void PushCommand::PumpNotifications() {
    const bool wasHolding = mHolding;
    ResumeNotifications();
    if (wasHolding) mHolding = true;
}

void PushCommand::OnGameLoaded() { ResumeNotifications(); }

void PushCommand::LoadHeldCommands() {
    if (mDatabaseKey == -1) return;
    std::vector<std::string> held;
    {
        // The inner scope destroys the iterator before the table it reads is cleared and before
        // handlers run.
        DatabaseIterator rows(mDatabaseKey, HELD_COLUMN, HELD_TABLE);
        while (rows.next()) held.push_back(rows.getStringAtIndex(0));
    }
    // Emptied before dispatching for the same reason as the memory list.
    DatabaseManager::clearTable(mDatabaseKey, HELD_TABLE);
    for (const std::string& uri : held) Parse(uri);
}

void PushCommand::SaveCommand(const std::string& uri) {
    if (mDatabaseKey == -1) {
        mHeldCommands.push_back(uri);
        return;
    }
    if (!DatabaseManager::insertEntry(mDatabaseKey, HELD_TABLE, HELD_COLUMN, "?", {DatabaseValue(uri)}))
        Logger::printf(TAG, Logger::SEV_ERROR, "Could not hold command URI: %s\n", uri.c_str());
}

// Only a missing scheme separator makes this fail; the other parts are optional. After the scheme,
// "open:12?a=1;b=2#top" gives command "open", id "12", values a = 1 and b = 2, and fragment "top".
bool PushCommand::ParseURI(const std::string& uri, CommandData& out) {
    const size_t schemeEnd = uri.find("://");
    if (schemeEnd == std::string::npos) {
        Logger::printf(TAG, Logger::SEV_WARN, "Malformed URI: %s", uri.c_str());
        return false;
    }
    const std::string rest = uri.substr(schemeEnd + 3);
    const size_t idSep = rest.find(':');
    const size_t valuesSep = rest.find('?');
    const size_t fragmentSep = rest.find('#');
    if (idSep == std::string::npos)
        Logger::printf(TAG, Logger::SEV_INFO, "No ID Seperator found, Assuming No ID, URI: %s", uri.c_str());
    if (valuesSep == std::string::npos)
        Logger::printf(TAG, Logger::SEV_INFO, "No Key Value pair sperator found, Assuming No Key Values, URI: %s",
                       uri.c_str());
    if (fragmentSep == std::string::npos)
        Logger::printf(TAG, Logger::SEV_INFO, "No fragment seperator found, Assuming no fragment, URI: %s",
                       uri.c_str());

    // If no separator exists this stays npos, and substr then takes the whole rest as the command.
    size_t commandEnd = idSep;
    if (commandEnd == std::string::npos) commandEnd = valuesSep;
    if (commandEnd == std::string::npos) commandEnd = fragmentSep;
    out.command = rest.substr(0, commandEnd);

    if (idSep != std::string::npos) {
        const size_t idEnd = partEnd(idSep, valuesSep, fragmentSep, rest.size());
        out.id = rest.substr(idSep + 1, idEnd - idSep - 1);
    }
    if (valuesSep != std::string::npos) {
        const size_t valuesEnd = partEnd(valuesSep, fragmentSep, std::string::npos, rest.size());
        // The result is ignored: a bad pair does not reject the URI, and the pairs read before it
        // stay in values.
        ParseKVpair(rest.substr(valuesSep + 1, valuesEnd - valuesSep - 1), out.values);
    }
    if (fragmentSep != std::string::npos) out.fragment = rest.substr(fragmentSep + 1);
    return true;
}

// Splits "a=1;b=2" at the semicolons and each pair at its first "=", so "a=b=c" gives key a with
// value "b=c". A repeated key keeps the last value. A trailing semicolon leaves an empty pair,
// which returns false after the earlier pairs have been stored.
bool PushCommand::ParseKVpair(const std::string& text, std::map<std::string, std::string>& out) {
    size_t position = 0;
    while (true) {
        const size_t pairEnd = text.find(';', position);
        const size_t length = (pairEnd == std::string::npos ? text.size() : pairEnd) - position;
        // The "=" is looked for inside this pair only: one found in a later
        // pair would glue the keys of both together.
        const size_t equals = text.find('=', position);
        if (equals == std::string::npos || equals >= position + length) {
            Logger::printf(TAG, Logger::SEV_ERROR, "Could not find value for key value pair: %s", text.c_str());
            return false;
        }
        out[text.substr(position, equals - position)] = text.substr(equals + 1, position + length - equals - 1);
        if (pairEnd == std::string::npos) return true;
        position = pairEnd + 1;
    }
}

bool PushCommand::_matches(const std::string& wanted, const std::string& given) {
    return StringHelper::toLower(wanted) == StringHelper::toLower(given);
}

void PushCommand::DoCommand(CommandData& data) {
    // Indexed: a handler may register further handlers while we dispatch.
    for (size_t i = 0; i < mRegistrations.size(); ++i) {
        // A copy, since a handler that registers another may make the vector move its elements.
        // Handlers added this way are also offered the current command, and all of them share the
        // same data object.
        const Registration registration = mRegistrations[i];
        if (!_matches(registration.command, data.command)) continue;
        if (!registration.id.empty() && !_matches(registration.id, data.id)) continue;
        if (!registration.fragment.empty() && !_matches(registration.fragment, data.fragment)) continue;
        if (registration.callback != nullptr) registration.callback->invoke(&data);
    }
}

// Compares exactly and with case, so "TRUE" and "1" count as false.
bool PushCommand::ValueAsBool(const std::string& value) {
    static const char* const truths[] = {"True", "true", "t", "T", "y", "Y", "yes", "Yes"};
    for (const char* truth : truths) {
        if (value == truth) return true;
    }
    return false;
}

// Ends in the holding state, so commands are stored until notifications are resumed. Rows already
// in the database table are not touched.
void PushCommand::resetToDefaults() {
    mRegistrations.clear();
    mHeldCommands.clear();
    mDatabaseKey = -1;
    mHolding = true;
}

}  // namespace Quendal
