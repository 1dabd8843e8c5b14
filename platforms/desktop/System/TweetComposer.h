#pragma once

#include "SocialPicture.h"

#include <functional>
#include <memory>
#include <string>

namespace Tovik {

// The tweet sheet as the bridge uses it: a text, an optional picture, a
// completion handler, presented once. The sheet keeps itself alive while it
// is on screen, so the presenter may drop its reference right after
// presenting. The completion always comes after present() returns.
class TweetComposer {
public:
    enum Result : int { TR_Cancelled = 0, TR_Done = 1 };
    typedef std::function<void(Result result)> CompletionHandler;
    typedef std::function<std::shared_ptr<TweetComposer>()> Maker;

    virtual ~TweetComposer() = default;

    virtual void setInitialText(const std::string& text) = 0;
    virtual bool addImage(const SocialPicture& picture) = 0;
    virtual void setCompletionHandler(CompletionHandler handler) = 0;
    virtual void present() = 0;
    virtual void dismiss() = 0;
};

}  // namespace Tovik
