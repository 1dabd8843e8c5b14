// Push-command URIs, as a notification or a deep link hands them over.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Messaging/PushCommand.h"

#include <map>

using Quendal::PushCommand;

namespace {

class Listener : public Quendal::Callback {
public:
    // The data must point to a CommandData, as the cast checks nothing; the command is copied, so
    // mLast does not depend on the caller's object.
    void invoke(void* data) override { mLast = *static_cast<Quendal::CommandData*>(data); }
    Quendal::CommandData mLast;
};

}  // namespace

TOVIK_FUZZ_TARGET(push_command) {
    Fuzz::setUpContent();
    static Listener any, withId, withFragment;
    // Runs on the first input only, so later inputs do not register the same static listeners
    // again.
    static const bool registered = [] {
        PushCommand& push = PushCommand::Get();
        push.Register(&any, "screen", "", "");
        push.Register(&withId, "screen", "Options", "");
        push.Register(&withFragment, "level", "", "top");
        push.ResumeNotifications();
        return true;
    }();
    (void)registered;
    const std::string uri(reinterpret_cast<const char*>(data), size);
    PushCommand& push = PushCommand::Get();
    push.Parse(uri);
    Quendal::CommandData command;
    // Called directly as well, so the text reaches both parsers whatever Parse made of it.
    push.ParseURI(uri, command);
    std::map<std::string, std::string> values;
    push.ParseKVpair(uri, values);
    return 0;
}
