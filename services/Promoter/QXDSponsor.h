#pragma once

#include "Platform/PList.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Tovik {

class QXDFileDownload;
class UserDefaults;

// The sponsor image the promoter can lay over a view: one file named
// "qxdsponsorimg" (".jpg" or ".png") directly in the caches folder, and its
// description in the user defaults under "QXDSponsorDefaultsKey" (a JSON
// text {"QXDSponsorInfoKey_SourceURL", "QXDSponsorInfoKey_UUID"}).
class QXDSponsor {
public:
    static const char* const kDefaultsKey;

    // Finds a cached image and its description. defaults null: the standard ones.
    explicit QXDSponsor(UserDefaults* defaults = nullptr);
    ~QXDSponsor();
    QXDSponsor(const QXDSponsor&) = delete;
    QXDSponsor& operator=(const QXDSponsor&) = delete;

    // "content" (the image address) and "id": a new id replaces the sponsor
    // (and downloads its image), the present id changes nothing.
    void setSponsor(const PList& sponsor);
    // Only ".jpg", ".jpeg" and ".png" images are fetched; no address removes the sponsor.
    void setSponsorWithURL(const std::string& url);
    void removeSponsor();

    bool hasSponsor() const { return mHasSponsor; }
    bool sponsorImageExists() const;
    const std::string& imagePath() const { return mCachedImagePath; }
    const std::string& sourceURL() const { return mSourceImageURL; }
    uint64_t imageUUID() const { return mImageUUID; }
    bool downloading() const;

    PList sponsorInfo() const;
    void persistSponsorInfo();
    void removeSponsorInfo();

    static std::string cachesFolder();

private:
    UserDefaults& mDefaults;
    bool mHasSponsor = false;
    std::string mSourceImageURL;
    uint64_t mImageUUID = 0;
    std::string mCachedImagePath;
    std::unique_ptr<QXDFileDownload> mDownload;
};

}  // namespace Tovik
