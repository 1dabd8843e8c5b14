// Four small services of the view controller: the frame as a picture, a
// picture from the web saved among the player's pictures, the referral store
// taking the window and giving it back, and the in-app link that opens
// nothing.

#include "TovikGameViewController.h"

#include "Data/GameSettings.h"
#include "DeviceHelpers.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/TextureFormats.h"
#include "Platform/HttpClient.h"
#include "Platform/MainQueue.h"
#include "Platform/OperationQueue.h"
#include "System/Alerts.h"
#include "System/PictureFiles.h"
#include "Text/TextManager.h"
#include "TovikGameAppDelegate.h"
#include "Utilities/Logger.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace Tovik {

using Quendal::Logger;

namespace {

// Reads the GL frame into an RGBA picture, fetches pictures over HTTP and saves them as PNG files,
// and hands the window to the store and takes it back. A download runs on the controller's own
// operation queue, then passes its bytes to the main queue, where pictureArrived_internal decodes,
// writes and shows the outcome. The worker shares only a liveness flag and a cancel flag with the
// controller, so it can finish after the controller has gone.
const char* const kTovikGameViewControllerPicturesTag = "TovikGameViewController";
const double kPictureTimeoutSeconds = 60.0;
// 16 shifted left by 20 is 16,777,216 bytes, or 16 MiB, the limit handed to each picture request.
const int64_t kMaxPictureBytes = 16ll << 20;

// Makes each missing parent in turn, as mkdir creates one level only. For "/a/b" it makes "/a" at
// position 2 and "/a/b" at position 4; starting at 1 keeps the leading slash from producing an
// empty name. An empty path skips the loop and fails at stat.
bool makeFolders_internal(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat info;
    // EEXIST also comes back when a plain file has the name, so the finished path must prove to be
    // a directory.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Needs the GL context current and the frame still in the framebuffer. The screen size times the
// scale is cut down to whole pixels, and a picture without area comes back empty before GL is
// asked for anything.
RgbaImage TovikGameViewController::getUIImageFromScreen() {
    const float scale = DeviceHelpers::screenScale();
    RgbaImage picture;
    picture.width = int(Quendal::ScreenCoord::sScreenSize.X * scale);
    picture.height = int(Quendal::ScreenCoord::sScreenSize.Y * scale);
    if (picture.empty()) return RgbaImage();
    // Four bytes a pixel make every row a multiple of four, so GL's default pack alignment adds no
    // padding and rows lie exactly this far apart.
    const size_t row = size_t(picture.width) * 4;
    picture.pixels.resize(row * size_t(picture.height));
    glReadPixels(0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels.data());
    // GL gives the bottom row first; the picture's row 0 is the top.
    std::vector<uint8_t> swap(row);
    // Rows are swapped in place from both ends. With height 5, rows 0 and 4 and rows 1 and 3
    // change places, and row 2 stays where it is.
    for (int i = 0; i < picture.height / 2; ++i) {
        uint8_t* top = &picture.pixels[size_t(i) * row];
        uint8_t* bottom = &picture.pixels[size_t(picture.height - 1 - i) * row];
        std::memcpy(swap.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, swap.data(), row);
    }
    return picture;
}

std::string TovikGameViewController::defaultPicturesFolder(const std::string& base) {
    const std::string root = base.empty() ? PictureFiles::picturesFolder() : base;
    // An unknown root stays empty instead of turning into "/Tovik" at the top of the file system.
    return root.empty() ? std::string() : root + "/Tovik";
}

// The queue is made by the first download, so having none means a count of zero.
int TovikGameViewController::picturesDownloading() const {
    return mPictureQueue ? mPictureQueue->operationCount() : 0;
}

void TovikGameViewController::downloadImageToPhotoRoll(const std::string& address) {
    if (!mPictureQueue) mPictureQueue = std::make_unique<OperationQueue>();
    HttpRequest request;
    request.url = address;
    request.timeoutSeconds = kPictureTimeoutSeconds;
    request.maxBytes = kMaxPictureBytes;
    HttpClient::initialiseLibrary();
    std::weak_ptr<bool> alive = mAlive;
    // The block holds its own share of the cancel flag, because perform reads it through a raw
    // pointer that must stay valid even if the controller is destroyed meanwhile.
    std::shared_ptr<std::atomic<bool>> cancel = mPictureCancel;
    mPictureQueue->addBlock([this, request, alive, cancel](Operation&) {
        std::string bytes;
        HttpCallbacks callbacks;
        // Each new response empties the buffer, so only the body that follows the last one is
        // kept.
        callbacks.onResponse = [&bytes](const HttpResponse&) { bytes.clear(); };
        callbacks.onData = [&bytes](const char* data, size_t size) { bytes.append(data, size); };
        const HttpResult result = HttpClient().perform(request, callbacks, cancel.get());
        // A transfer that completes with another status, such as 404, carries a body that is not
        // the picture asked for.
        const bool transferred = result.error == HttpError::None && result.response.status == 200;
        if (!transferred)
            Logger::printf(kTovikGameViewControllerPicturesTag, Logger::SEV_ERROR,
                           "picture download failed: %s, status %ld\n", HttpClient::errorName(result.error),
                           result.response.status);
        const std::string address = request.url;
        // The bytes are captured by value because the block's locals are gone when the main queue
        // runs this. The liveness flag must exist and be true before the controller is touched.
        MainQueue::shared().post([this, alive, address, transferred, bytes]() {
            if (!alive.expired() && *alive.lock()) pictureArrived_internal(address, transferred, bytes);
        });
    });
}

// Runs on the main queue and ends in exactly one alert on each path: failed transfer or empty
// body, undecodable bytes, and the result of the write.
void TovikGameViewController::pictureArrived_internal(const std::string& address, bool transferred,
                                                      const std::string& bytes) {
    if (!transferred || bytes.empty()) {
        pictureAlert_internal(false);
        return;
    }
    Quendal::TextureBuffer image;
    if (!Quendal::decodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), unsigned(bytes.size()), image)) {
        Logger::printf(kTovikGameViewControllerPicturesTag, Logger::SEV_ERROR,
                       "picture from %s is no image we read; nothing saved\n", address.c_str());
        pictureAlert_internal(false);
        return;
    }
    std::string saved;
    // The order matters: an empty folder setting stops the chain before any folder is made, and
    // the PNG is written only once the folder exists.
    const bool written = !mPicturesFolder.empty() && makeFolders_internal(mPicturesFolder) &&
                         PictureFiles::writeUniquePng(mPicturesFolder, image.pixels, image.width, image.height, &saved);
    // The decoded pixels belong to this method and are released with free, after the PNG writer
    // has finished reading them and whether or not it succeeded.
    std::free(image.pixels);
    if (written) {
        Logger::printf(kTovikGameViewControllerPicturesTag, Logger::SEV_INFO, "picture saved as %s\n", saved.c_str());
        mSavedPictures.push_back(saved);
    } else {
        Logger::printf(kTovikGameViewControllerPicturesTag, Logger::SEV_ERROR,
                       "picture could not be written under \"%s\"\n", mPicturesFolder.c_str());
    }
    pictureAlert_internal(written);
}

void TovikGameViewController::pictureAlert_internal(bool saved) {
    // The phone said "saved" whatever happened; the player is told the truth.
    const std::string title = Quendal::TextManager::getString(saved ? "DOWNLOAD_SUCCESS" : "DOWNLOADING_FAILED");
    const std::string message = saved ? Quendal::TextManager::getString("IMAGE_SAVED") : std::string();
    Alerts::shared().show(Alerts::Alert{title, message, {"OK"}, 0}, nullptr);
}

void TovikGameViewController::goReferralStore() {
    if (mAppDelegate == nullptr) return;
    // The loop stops before the window changes hands. The app delegate then owns the store, which
    // reports back here through its delegate pointer.
    stopAnimation();
    auto store = std::make_unique<QXNReferralStoreViewController>(mStorePlatform);
    store->setDelegate(this);
    mAppDelegate->switchRootViewController(std::move(store));
}

void TovikGameViewController::referralStoreViewControllerDidFinish(QXNReferralStoreViewController&) {
    // The loop starts again with the next activation, as on the phone.
    if (mAppDelegate != nullptr) mAppDelegate->resetRootViewController();
}

void TovikGameViewController::goInAppUrl(const std::string& url, bool) {
    Logger::printf(kTovikGameViewControllerPicturesTag, Logger::SEV_DEBUG, "in-app link %s: nothing to open it in\n",
                   url.c_str());
    stopAnimation();
}

}  // namespace Tovik
