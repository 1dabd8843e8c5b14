#pragma once

namespace Quendal {

// Languages of the text and subtitle tables. The values are stored in the
// game database and settings, so they never change; the fixed underlying
// type lets a stored value outside the list be held and reported as unknown.
enum Language : int {
    ENGLISH_NTSC = 0,
    ENGLISH_PAL = 1,
    FRENCH_NTSC = 2,
    FRENCH_PAL = 3,
    ITALIAN = 4,
    GERMAN = 5,
    SPANISH_NTSC = 6,
    CASTILIANSPANISH = 7,
    AMERICAN = 8,
    JAPANESE = 9,
    KOREAN = 10,
    CHINESE_SIMPLIFIED = 11,
    CHINESE_TRADITIONAL = 12,
    RUSSIAN = 13,
    DUTCH = 14,
    CZECH = 15,
    POLISH = 16,
    PORTUGUESE_BRAZILIAN = 17,
    UNKNOWN_LANGUAGE = 18,
};

}  // namespace Quendal
