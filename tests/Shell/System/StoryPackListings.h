#pragma once

// The content service's listings of the villain's story pack, as the shell
// program tests serve them.

#include <cstddef>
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

}  // namespace StoryPackListings
