// Downloaded asset archives as the unpacking step opens them. Whatever the
// archive holds, nothing may appear outside the target folder, nothing in it
// may be a link, and the staging folder must be gone afterwards.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "AssetDelivery/ZipExtractor.h"

#include <cstdlib>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

using Tovik::ZipExtractor;

namespace {

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().filename().string());
    return names;
}

}  // namespace

TOVIK_FUZZ_TARGET(asset_zip) {
    const fs::path folder = Fuzz::realPath("/Fuzz/asset_zip");
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder / "target", ec);
    const std::string archive = (folder / "pack.zip").string();
    FILE* out = fopen(archive.c_str(), "wb");
    if (!out) return 0;
    fwrite(data, 1, size, out);
    fclose(out);
    std::string reason;
    ZipExtractor::extract(archive, (folder / "target").string(), 1 << 20, reason);
    if (namesIn(folder) != std::set<std::string>{"pack.zip", "target"}) abort();
    for (fs::recursive_directory_iterator it(folder / "target", ec), end; !ec && it != end; it.increment(ec))
        if (it->is_symlink()) abort();
    return 0;
}
