#pragma once

// The content service's listings of the villain's story pack, as the shell
// program tests serve them.

#include "Classes/ZorbPackAssetManager.h"
#include "IO/IOTestSupport.h"
#include "Services/AssetDelivery/AssetDeliveryTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace StoryPackListings {

// The pack as one archive of that many bytes, unpacking to `unpacked`.
inline std::string onePackListing(size_t bytes, size_t unpacked) {
    return "{\"result\":{\"data\":[{\"asset\":\"zorbiap\",\"fileName\":\"zorbiapcontent.zip\","
           "\"assetVersion\":\"1.0\",\"fileSize\":" + std::to_string(bytes) +
           ",\"fileSizeUncompressed\":" + std::to_string(unpacked) + "}]}}";
}

// The pack as two archives, "zorbiap" and "zorbiap-extra", neither record
// giving a size, as in a listing that does not know them.
inline std::string twoPackListingWithoutSizes() {
    return "{\"result\":{\"data\":[{\"asset\":\"zorbiap\",\"fileName\":\"zorbiapcontent.zip\","
           "\"assetVersion\":\"1.0\"},{\"asset\":\"zorbiap-extra\",\"fileName\":\"extra.zip\","
           "\"assetVersion\":\"1.0\"}]}}";
}

// The pack served as one archive holding a level and this script, and
// listed to the pack's client.
inline void servePack(AssetDeliveryTestSupport::AssetService& service, const TestSupport::TempDir& dir,
                      const std::string& script) {
    ASSERT_TRUE(IOTestSupport::writeZip(dir / "pack.zip",
                                        {{"Content/Tovik/Levels/zorb_pack_pools.xml", "<Objects/>", true},
                                         {"Content/Tovik/Data/UpdateScripts/update_db_zorb_iap.sql", script, true}}));
    const std::string body = IOTestSupport::readBytes(dir / "pack.zip");
    std::filesystem::remove(dir / "pack.zip");
    service.serve("zorbiap", {.body = body});
    service.setListingOf(Tovik::ZorbPackAssetManager::kNames.appName,
                         onePackListing(body.size(), 4 * body.size() + script.size()));
}

}  // namespace StoryPackListings
