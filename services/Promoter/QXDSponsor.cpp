/*
 * Keeps one sponsor image as a file in the caches folder, together with its source address and id.
 * The constructor restores that state from disk and the defaults; setSponsor compares ids and
 * passes a new address to setSponsorWithURL, which starts a download. The image counts as present
 * once the download's callback has recorded its path, and sponsorImageExists looks at the file
 * again because it may vanish in between.
 */
#include "Promoter/QXDSponsor.h"

#include "Platform/ServiceEnvironment.h"
#include "Platform/ServiceLog.h"
#include "Platform/UserDefaults.h"
#include "Promoter/QXDFileDownload.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>
#include <sys/stat.h>

namespace Tovik {

const char* const QXDSponsor::kDefaultsKey = "QXDSponsorDefaultsKey";

namespace {

const char* const kImageName = "qxdsponsorimg";

bool fileExists_internal(const std::string& path) {
    struct stat info;
    // A folder or other non-regular entry of that name does not count as an image.
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "jpg" or "png" from the address's last path part, "" for anything else.
std::string extensionFor_internal(const std::string& url) {
    // The query and fragment go first, then the folders, so dots in either are not taken for an
    // extension: pics/Banner.JPEG?v=2.png becomes Banner.JPEG and gives "jpg".
    std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) path = path.substr(slash + 1);
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return std::string();
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "jpg" || extension == "jpeg") return "jpg";
    if (extension == "png") return "png";
    return std::string();
}

}  // namespace

std::string QXDSponsor::cachesFolder() { return ServiceEnvironment::shared().cachesFolder; }

QXDSponsor::QXDSponsor(UserDefaults* defaults) : mDefaults(defaults != nullptr ? *defaults : UserDefaults::standard()) {
    // The jpg file is tried first and wins if both exist.
    for (const char* extension : {"jpg", "png"}) {
        const std::string path = cachesFolder() + "/" + kImageName + "." + extension;
        if (!cachesFolder().empty() && fileExists_internal(path)) {
            mHasSponsor = true;
            mCachedImagePath = path;
            break;
        }
    }
    // Without an image the stored description is not read, so the id stays 0 and the next sponsor
    // with a nonzero id is fetched.
    if (!mHasSponsor) return;
    // With exceptions turned off, empty or malformed text gives a discarded value, which fails the
    // object test below and leaves the address and id at their defaults.
    const nlohmann::json info = nlohmann::json::parse(mDefaults.stringForKey(kDefaultsKey), nullptr, false);
    if (info.is_object()) {
        if (info.contains("QXDSponsorInfoKey_SourceURL") && info["QXDSponsorInfoKey_SourceURL"].is_string())
            mSourceImageURL = info["QXDSponsorInfoKey_SourceURL"].get<std::string>();
        if (info.contains("QXDSponsorInfoKey_UUID") && info["QXDSponsorInfoKey_UUID"].is_number_unsigned())
            mImageUUID = info["QXDSponsorInfoKey_UUID"].get<uint64_t>();
    }
}

QXDSponsor::~QXDSponsor() = default;

bool QXDSponsor::sponsorImageExists() const { return mHasSponsor && fileExists_internal(mCachedImagePath); }

bool QXDSponsor::downloading() const { return mDownload && mDownload->inFlight(); }

void QXDSponsor::setSponsor(const PList& sponsor) {
    const PList* content = sponsor.find("content");
    const PList* id = sponsor.find("id");
    const std::string url = content != nullptr && content->is(PList::Type::String) ? content->stringValue() : "";
    const uint64_t uuid = id != nullptr ? static_cast<uint64_t>(id->integerValue(0)) : 0;
    // A missing id reads as 0, the same value mImageUUID has when no sponsor is set, so such an
    // entry changes nothing then.
    if (uuid == mImageUUID) return;
    if (url.empty()) {
        removeSponsor();
        return;
    }
    // The id is recorded before the download ends, so the same sponsor arriving meanwhile does not
    // start a second one.
    mImageUUID = uuid;
    mSourceImageURL = url;
    setSponsorWithURL(url);
}

void QXDSponsor::setSponsorWithURL(const std::string& url) {
    if (url.empty()) {
        removeSponsor();
        return;
    }
    const std::string extension = extensionFor_internal(url);
    if (extension.empty()) return;
    const std::string folder = cachesFolder();
    if (folder.empty()) return;
    // The result is ignored because the call also fails when the folder already exists. Parent
    // folders are not created.
    mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/" + kImageName + "." + extension;
    if (!mDownload) mDownload = std::make_unique<QXDFileDownload>();
    // Capturing this is sound because the download belongs to this object and drops its callbacks
    // when destroyed.
    mDownload->downloadImageFromURL(url, path, [this, path](bool written) {
        if (!written) return;
        mHasSponsor = true;
        mCachedImagePath = path;
    });
}

void QXDSponsor::removeSponsor() {
    if (!mHasSponsor) return;
    // The file has to be deleted before its path is cleared below.
    std::remove(mCachedImagePath.c_str());
    mHasSponsor = false;
    mCachedImagePath.clear();
    mSourceImageURL.clear();
    mImageUUID = 0;
    removeSponsorInfo();
}

PList QXDSponsor::sponsorInfo() const {
    PList info = PList::dict();
    info.mutableDict()["QXDSponsorInfoKey_SourceURL"] = PList::string(mSourceImageURL);
    info.mutableDict()["QXDSponsorInfoKey_UUID"] = PList::integer(static_cast<int64_t>(mImageUUID));
    return info;
}

void QXDSponsor::persistSponsorInfo() {
    nlohmann::json info = {{"QXDSponsorInfoKey_SourceURL", mSourceImageURL}, {"QXDSponsorInfoKey_UUID", mImageUUID}};
    // The replace handler swaps invalid UTF-8 in the address for a replacement character, where
    // the default handler would throw.
    mDefaults.setString(kDefaultsKey, info.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    mDefaults.synchronize();
}

void QXDSponsor::removeSponsorInfo() {
    mDefaults.removeObject(kDefaultsKey);
    mDefaults.synchronize();
}

}  // namespace Tovik
