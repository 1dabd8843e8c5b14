// Subtitle tables (tab-separated: key, timing, one column per language).

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Text/TextManager.h"

using namespace Quendal;

TOVIK_FUZZ_TARGET(subtitles) {
    const std::string path = Fuzz::putFile("subtitles.tsv", data, size);
    TextManager::clearTables();
    TextManager::loadSubtitlesFromTSV(path, {ENGLISH_NTSC, FRENCH_NTSC});
    TextManager::getSubtitle("VO_1", FRENCH_NTSC);
    TextManager::subtitleExists("VO_1");
    return 0;
}
