#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Tovik {

// The player's achievements service: the local player signs in, the
// achievements reported for that player are kept and can be loaded back,
// reset, and the player has an alias. Completions run on the main queue,
// never inside the call that asked; an empty error text is success.
class GameServices {
public:
    // Posted on the default notification center whenever the local player's
    // authentication changes.
    static const char* const kAuthenticationDidChangeNotification;

    struct Achievement {
        std::string identifier;
        double percentComplete = 0.0;
    };

    typedef std::function<void(const std::string& error)> Completion;
    typedef std::function<void(const std::vector<Achievement>& achievements, const std::string& error)> LoadCompletion;

    virtual ~GameServices() = default;

    virtual bool isAvailable() const = 0;
    virtual void authenticate(Completion done) = 0;
    virtual bool isAuthenticated() const = 0;
    virtual std::string alias() const = 0;
    virtual void loadAchievements(LoadCompletion done) = 0;
    virtual void reportAchievement(const Achievement& achievement, Completion done) = 0;
    virtual void resetAchievements(Completion done) = 0;
};

}  // namespace Tovik
