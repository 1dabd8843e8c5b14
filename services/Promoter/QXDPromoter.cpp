/*
 * Asks the backend for an interstitial and sorts the reply into no data, an error, a page or a
 * sponsor image. requestInterstitial sends the call and interstitialResponse reads the answer: a
 * nonzero type yields a page for the delegate, while type 0 feeds the sponsor object, which
 * fetches and keeps the image. presentSponsorInView works apart from that exchange, showing
 * whatever image is already stored and removing it by a main queue timer. Late replies are dropped
 * through mAlive, and the timer is cancelled on destruction.
 */
#include "Promoter/QXDPromoter.h"

#include "Analytics/Network/QXDBackendConnection.h"
#include "Analytics/Network/QXDBackendResponse.h"
#include "Analytics/Network/QXDReachability.h"
#include "Platform/MainQueue.h"
#include "Platform/ServiceLog.h"
#include "Promoter/PromoSurface.h"
#include "Promoter/PromoterSettings.h"
#include "Promoter/QXDClientInfo.h"
#include "Promoter/QXDSponsor.h"

#include <cctype>

namespace Tovik {

namespace {

std::string lower_internal(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Gives a pointer into the dictionary itself, so it is good only while that dictionary lives
// unchanged. A missing key and a value that is not a string both give null.
const std::string* text_internal(const PList& dict, const char* key) {
    const PList* found = dict.find(key);
    return found != nullptr && found->is(PList::Type::String) ? &found->stringValue() : nullptr;
}

}  // namespace

QXDPromoter::QXDPromoter(const std::string& appKey, const std::string& secret, const std::string& endpoint)
    : mSponsor(std::make_unique<QXDSponsor>()) {
    // The shared connection is noted before the new one is made and put back afterwards; if there
    // was none, nothing is put back.
    const std::shared_ptr<QXDBackendConnection> previous = QXDBackendConnection::sharedBackendConnection();
    mConnection = QXDBackendConnection::initWithURL(endpoint.empty() ? PromoterSettings::shared().endpoint : endpoint,
                                                    appKey, secret);
    if (previous) QXDBackendConnection::makeShared(previous);
}

QXDPromoter::~QXDPromoter() {
    *mAlive = false;
    // The timer's closure uses this object, so a pending timer must not outlive it. An id of 0
    // means that none is pending.
    if (mSponsorTimer != 0) MainQueue::shared().invalidate(mSponsorTimer);
}

std::string QXDPromoter::errorDomain() const {
    return PromoterSettings::shared().errorDomainPrefix + ".QXDPromoter.ErrorDomain";
}

std::string QXDPromoter::imagePage(const std::string& imageURL) {
    std::string escaped;
    // One pass over the source text, so the ampersands that begin the written entities are not
    // escaped a second time. In a=1&b=2 the single ampersand grows to five characters and the rest
    // is copied as it is.
    for (char c : imageURL) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            default: escaped += c;
        }
    }
    return "<html><body><img src=\"" + escaped + "\"/></body></html>";
}

void QXDPromoter::requestInterstitial(unsigned type) {
    if (QXDReachability::sharedReachability().internetConnectionStatus() == 0) {
        ServiceLog::log("QXDPromoter", "reachability failed");
        return;
    }
    PList::Dict parameters = QXDClientInfo::dictionary();
    parameters["interstitial_type"] = PList::integer(type);
    std::shared_ptr<QXDBackendResponse> response = mConnection->callRemoteMethod("interstitial", parameters);
    if (!response) return;
    // The reply may come after the promoter is gone; the closure tests this flag before it touches
    // the raw this pointer.
    std::weak_ptr<bool> alive = mAlive;
    response->returnTarget(
        [this, alive, type](const std::shared_ptr<QXDBackendResponse>& reply, const PList*) {
            if (!alive.expired() && *alive.lock()) interstitialResponse(reply, type);
        },
        PList::dict(parameters));
}

void QXDPromoter::fail_internal(long code, const std::string& description) {
    if (mDelegate == nullptr) return;
    QXDPromoterDelegate::Error error;
    error.domain = errorDomain();
    error.code = code;
    error.description = description;
    error.url = mConnection ? mConnection->URL() : std::string();
    mDelegate->interstitialRequestDidFailWithError(error);
}

void QXDPromoter::interstitialResponse(const std::shared_ptr<QXDBackendResponse>& response, unsigned type) {
    if (!response) return;
    const int64_t status = response->statusCode();
    // Status 4 is tested before ok() and so counts as a success without data, whatever ok() would
    // say of it. For type 0 it also drops the stored sponsor image.
    if (status == 4) {
        mRequestSucceededWithNoData = true;
        if (type == 0) removeSponsor();
        if (mDelegate != nullptr) mDelegate->interstitialRequestSuceededNoData();
        return;
    }
    if (!response->ok()) {
        mRequestSucceededWithNoData = false;
        fail_internal(long(status), "Server returned an error: " + response->statusText());
        return;
    }
    const PList* reply = response->response() != nullptr ? response->response()->find("response") : nullptr;
    if (reply == nullptr || !reply->is(PList::Type::Dict)) {
        ServiceLog::log("QXDPromoter", "ERROR: No content in QXDBackendResponse");
        fail_internal(long(status), "Server returned an error (no response): " + response->statusText());
        return;
    }
    // An empty dictionary sets the same flag as status 4, but keeps the stored sponsor and makes
    // no delegate call.
    if (reply->dictValue().empty()) {
        mRequestSucceededWithNoData = true;
        return;
    }
    const PList* data = reply->find("data");
    // A reply with other keys but no "data" withdraws the sponsor for type 0 and leaves the
    // no-data flag as it was.
    if (data == nullptr) {
        if (type == 0) removeSponsor();
        return;
    }
    if (!data->is(PList::Type::Dict)) return;
    const std::string* kind = text_internal(*data, "type");
    const std::string* content = text_internal(*data, "content");
    // Lower case makes "Image" and "IMAGE" match alike; a missing type becomes an empty text,
    // which matches neither kind.
    const std::string kindText = kind != nullptr ? lower_internal(*kind) : std::string();
    if (type != 0) {
        std::string page;
        if (kindText == "html" && content != nullptr) page = *content;
        else if (kindText == "image" && content != nullptr) page = imagePage(*content);
        else return;
        if (mDelegate == nullptr) return;
        if (mDelegate->respondsToRequestOfTypeSucceeded()) mDelegate->interstitialRequestOfTypeSucceeded(type, page);
        else mDelegate->interstitialRequestSucceeded(page);
        return;
    }
    if (kindText == "image") processSponsor_internal(*data);
}

void QXDPromoter::processSponsor_internal(const PList& sponsor) {
    const std::string* content = text_internal(sponsor, "content");
    // Comparing from position 0 is valid even for an empty or very short text, so no length check
    // is needed first.
    const bool isURL = content != nullptr &&
                       (content->compare(0, 7, "http://") == 0 || content->compare(0, 8, "https://") == 0);
    if (!isURL) fail_internal(0, "Failed to parse sponsor object from server");
    mSponsor->setSponsor(sponsor);
}

void QXDPromoter::presentSponsorInView(PromoSurface& surface, double seconds) {
    if (!mSponsor->sponsorImageExists()) {
        if (mDelegate != nullptr) mDelegate->sponsorComplete(false);
        return;
    }
    surface.showImage(mSponsor->imagePath());
    MainQueue& queue = MainQueue::shared();
    // Presenting again on the same surface restarts the clock: 10 seconds asked for at time 0 and
    // again at time 4 end at 14, with one removal.
    if (mSponsorTimer != 0) queue.invalidate(mSponsorTimer);
    // The closure keeps a bare pointer, so the surface has to live until the timer has fired or
    // the promoter has been destroyed.
    PromoSurface* shown = &surface;
    mSponsorTimer = queue.addTimer(queue.now() + seconds, 0.0, [this, shown]() {
        // Cleared first, so that delegate calls made from here find no timer pending.
        mSponsorTimer = 0;
        if (mDelegate != nullptr) mDelegate->sponsorWillBeRemovedFromView(*shown);
        shown->removeImage();
        if (mDelegate != nullptr) mDelegate->sponsorComplete(true);
    });
}

std::string QXDPromoter::sponsorImage() const { return mSponsor->sponsorImageExists() ? mSponsor->imagePath() : ""; }

void QXDPromoter::removeSponsor() { mSponsor->removeSponsor(); }

}  // namespace Tovik
