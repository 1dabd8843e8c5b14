/*
 * Records a tweet as soon as its sheet is presented, then queues the outcome for the completion
 * handler: TR_Done when the log took it, TR_Cancelled otherwise.
 */
#include "LocalTweetComposer.h"

#include "Platform/MainQueue.h"

namespace Tovik {

LocalTweetComposer::LocalTweetComposer(const std::string& socialFolder, MainQueue* mainQueue)
    : mPostLog(socialFolder), mMainQueue(mainQueue != nullptr ? *mainQueue : MainQueue::shared()) {}

// present() calls shared_from_this(), so a sheet must be owned by a shared_ptr, as the ones made
// here are.
TweetComposer::Maker LocalTweetComposer::maker(const std::string& socialFolder, MainQueue* mainQueue) {
    return [socialFolder, mainQueue]() { return std::make_shared<LocalTweetComposer>(socialFolder, mainQueue); };
}

// An empty picture is refused and leaves the former one in place; a later picture replaces it.
bool LocalTweetComposer::addImage(const SocialPicture& picture) {
    if (picture.empty()) return false;
    mPicture = picture;
    return true;
}

void LocalTweetComposer::present() {
    mPresented = true;
    const Result result = mPostLog.record("tweet", {{"message", mText}}, mPicture.empty() ? nullptr : &mPicture)
                              ? TR_Done
                              : TR_Cancelled;
    // The queued task holds the sheet, as the screen holds a sheet on show.
    std::shared_ptr<LocalTweetComposer> self = shared_from_this();
    mMainQueue.post([self, result]() {
        if (self->mCompletion) self->mCompletion(result);
    });
}

}  // namespace Tovik
