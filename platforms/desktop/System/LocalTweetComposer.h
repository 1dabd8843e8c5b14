#pragma once

#include "SocialPostLog.h"
#include "TweetComposer.h"

#include <memory>

namespace Tovik {

class MainQueue;

// The tweet sheet on the desktop: presenting it records the tweet (its
// text, and its picture beside it) in the social folder, and the sheet
// completes as sent on the next main-queue tick.
class LocalTweetComposer : public TweetComposer, public std::enable_shared_from_this<LocalTweetComposer> {
public:
    explicit LocalTweetComposer(const std::string& socialFolder, MainQueue* mainQueue = nullptr);

    // Makes sheets that record into the folder.
    static Maker maker(const std::string& socialFolder, MainQueue* mainQueue = nullptr);

    void setInitialText(const std::string& text) override { mText = text; }
    bool addImage(const SocialPicture& picture) override;
    void setCompletionHandler(CompletionHandler handler) override { mCompletion = std::move(handler); }
    void present() override;
    void dismiss() override { mPresented = false; }

    bool isPresented() const { return mPresented; }

private:
    SocialPostLog mPostLog;
    MainQueue& mMainQueue;
    std::string mText;
    SocialPicture mPicture;
    CompletionHandler mCompletion;
    bool mPresented = false;
};

}  // namespace Tovik
