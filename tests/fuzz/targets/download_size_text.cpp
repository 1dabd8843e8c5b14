// The download-size text from a text table a content download may replace:
// used as a format only when it holds exactly one float directive, so no
// text can make the formatting read an argument that is not there.

#include "FuzzTarget.h"

#include "Classes/ContentFiles.h"

#include <string>

TOVIK_FUZZ_TARGET(download_size_text) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string formatted = Tovik::ContentFiles::formatSize(text, 1234.5);
    // A refused text gives the fallback's wording.
    if (!Tovik::ContentFiles::isSizeFormat(text) && formatted != "1234.5 MB") return 1;
    return 0;
}
