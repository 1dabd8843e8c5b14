#!/usr/bin/env bash
# Re-bakes the game's fonts into content/Tovik/Fonts from DejaVu (package
# fonts-dejavu-core). Run from the repository root after building fontbake:
#   tools/fontbake/bake_fonts.sh build/release/tools/fontbake
# The file names and declared faces are the ones the game's font table asks for.
set -euo pipefail
bake=${1:?path to the fontbake program}
src=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
out=content/Tovik/Fonts
mkdir -p "$out"

# Western European languages: ASCII, Latin-1 and typographic punctuation;
# the airplane (0x2708) that starts the language button in every language.
latin="32-126,0xA0-0xFF,0x2013-0x2014,0x2018-0x2019,0x201C-0x201D,0x2026,0x20AC,0x2122,0x2708"
# Russian, Czech and Polish: the same plus Latin Extended-A and basic Cyrillic.
wide="$latin,0x100-0x17F,0x401,0x410-0x44F,0x451"

"$bake" "$src" 42 "$out/LasVegas-42.fnt" --chars "$latin" --page 512x512 --face "Las Vegas OT"
"$bake" "$src" 42 "$out/LasVegas-42-outline.fnt" --chars "$latin" --page 512x512 --outline 3 --face "Las Vegas OT"
"$bake" "$src" 42 "$out/Bloc-42.fnt" --chars "$wide" --page 1024x512 --face "BlocTT"
"$bake" "$src" 42 "$out/Bloc-42-outline.fnt" --chars "$wide" --page 1024x512 --outline 3 --face "BlocTT"

# Japanese, Korean and both Chinese languages: ASCII plus every character of
# the game's text table, from WenQuanYi Micro Hei (package fonts-wqy-microhei).
cjk=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
texts=content/Tovik/Script/ZQ.txt
bake_cjk() {  # <file name without .fnt> <face>
  "$bake" "$cjk" 26 "$out/$1.fnt" --chars 32-126,0x2708 --text "$texts" --page 256x256 --face "$2"
  "$bake" "$cjk" 26 "$out/$1-outline.fnt" --chars 32-126,0x2708 --text "$texts" --page 256x256 --outline 2 --face "$2"
}
bake_cjk HeiSeiGothic-26 "DFHSGothic-W7"
bake_cjk KoreanFont "KoreanFont"
bake_cjk DFPYuanW9-26 "DFPYuanW9-GB"
bake_cjk DFNYuanXBold-26 "DFPNYuanXBold-B5"
