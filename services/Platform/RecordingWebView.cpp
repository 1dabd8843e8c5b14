/*
 * Plays the part of a browser view without showing a page, writing its steps to a log. A
 * navigation first asks the delegate, where having no delegate means yes, and an allowed one goes
 * to start_internal, which stores the page, announces the start and posts the finish to the main
 * queue. The posted task reports success or failure only if the view still lives and mGeneration
 * has not moved, so a newer load or stopLoading silences it.
 */
#include "Platform/RecordingWebView.h"

#include "Platform/MainQueue.h"
#include "Platform/ServiceLog.h"

namespace Tovik {

const char* const RecordingWebView::kUserAgent = "Mozilla/5.0 (X11; Linux x86_64) RecordingWebView/1.0";

RecordingWebView::RecordingWebView(MainQueue* mainQueue)
    : mMainQueue(mainQueue != nullptr ? *mainQueue : MainQueue::shared()) {}

RecordingWebView::~RecordingWebView() { *mAlive = false; }

void RecordingWebView::record_internal(const std::string& line) {
    mLog.push_back(line);
    // Only this copy is cut to 600 bytes; mLog keeps the whole line.
    ServiceLog::log("RecordingWebView", "%s", line.substr(0, 600).c_str());
}

std::vector<std::string> RecordingWebView::scripts() const {
    std::vector<std::string> out;
    for (const std::string& line : mLog)
        if (line.compare(0, 7, "script ") == 0) out.push_back(line.substr(7));
    return out;
}

void RecordingWebView::loadData(const std::string& data, const std::string& mimeType, const std::string&,
                                const std::string& baseURL) {
    const std::string url = baseURL.empty() ? "about:blank" : baseURL;
    mLastType = WebViewDelegate::Other;
    const bool allowed = mDelegate == nullptr || mDelegate->webViewShouldStartLoad(*this, url, WebViewDelegate::Other);
    record_internal("decide " + url + " other " + (allowed ? "allow" : "refuse"));
    if (allowed) start_internal(url, data, mimeType);
}

bool RecordingWebView::navigate_internal(const std::string& url, WebViewDelegate::NavigationType type,
                                         const char* how) {
    // Kept even when the load is then refused, and read by redirect: after a link click, a
    // redirect is asked as LinkClicked too.
    mLastType = type;
    const bool allowed = mDelegate == nullptr || mDelegate->webViewShouldStartLoad(*this, url, type);
    record_internal("decide " + url + " " + how + " " + (allowed ? "allow" : "refuse"));
    if (allowed) start_internal(url, std::string(), "text/html");
    return allowed;
}

bool RecordingWebView::followLink(const std::string& url) {
    playerPressed();
    return navigate_internal(url, WebViewDelegate::LinkClicked, "link");
}

bool RecordingWebView::redirect(const std::string& url) { return navigate_internal(url, mLastType, "redirect"); }

bool RecordingWebView::scriptNavigate(const std::string& url) {
    return navigate_internal(url, WebViewDelegate::Other, "script");
}

void RecordingWebView::start_internal(const std::string& url, const std::string& data, const std::string& mimeType) {
    mPageData = data;
    mPageURL = url;
    record_internal("load " + mimeType + " " + url + " " + std::to_string(data.size()));
    // A new load replaces one still under way: only the latest finishes.
    const int generation = ++mGeneration;
    // Set to 1 and not counted up, because a replaced load never reports its end.
    mPending = 1;
    if (mDelegate != nullptr) mDelegate->webViewDidStartLoad(*this);
    // Taken after the delegate heard of the start, so a failure it asks for there still applies to
    // this load. Clearing it limits the failure to one load.
    const std::string failure = mNextFailure;
    mNextFailure.clear();
    std::weak_ptr<bool> alive = mAlive;
    mMainQueue.post([this, alive, generation, failure]() {
        // The life checks come first, since mGeneration belongs to a view that may be gone.
        if (alive.expired() || !*alive.lock() || generation != mGeneration) return;
        mPending = 0;
        if (failure.empty()) {
            record_internal("finish");
            if (mDelegate != nullptr) mDelegate->webViewDidFinishLoad(*this);
        } else {
            record_internal("fail " + failure);
            if (mDelegate != nullptr) mDelegate->webViewDidFailLoad(*this, failure);
        }
    });
}

void RecordingWebView::stopLoading() {
    // Makes the posted task stale, so neither a finish nor a failure is reported. The page data
    // and address stay as they were.
    ++mGeneration;
    mPending = 0;
}

void RecordingWebView::evaluateScript(const std::string& script) { record_internal("script " + script); }

bool RecordingWebView::touch(float x, float y) {
    if (!mOnClose || !mCloseFrame.contains(x, y)) return false;
    record_internal("close");
    // A copy is called, because the handler could replace mOnClose or destroy the view while it
    // runs.
    auto press = mOnClose;
    press();
    return true;
}

}  // namespace Tovik
