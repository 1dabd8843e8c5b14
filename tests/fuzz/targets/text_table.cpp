// Localised text tables (tab-separated, one column per language).

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Text/TextManager.h"

using namespace Quendal;

// Clears the static tables so no earlier input's strings remain, then looks up one key with a
// language given and once without.
TOVIK_FUZZ_TARGET(text_table) {
    const std::string path = Fuzz::putFile("strings.tsv", data, size);
    TextManager::clearTables();
    TextManager::loadScriptFromTSV(path, {ENGLISH_NTSC, GERMAN, JAPANESE});
    TextManager::getString("HELLO", GERMAN);
    TextManager::getString("HELLO");
    return 0;
}
