// Tweak files ("/Tovik/Data/tweakables.csv"), read straight from a path as
// the shell does at start-up.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Utilities/ValueTweaker.h"

TOVIK_FUZZ_TARGET(tweak_file) {
    const std::string path = Fuzz::putFile("tweakables.csv", data, size);
    Quendal::ValueTweaker::loadFromFile(Fuzz::realPath(path));
    return 0;
}
