#!/usr/bin/env bash
# Bakes the game's fonts into a build's content folder (the build runs it; the
# fonts are derived content and are not kept in the repository):
#   tools/fontbake/bake_fonts.sh <fontbake program> <out folder> <source folder>
# Each face holds ASCII, the typographic punctuation, the airplane (0x2708)
# that starts the language button, and every character of its languages'
# columns of the text and subtitle tables, read at bake time so that a new or
# changed text never misses a glyph. The file names and declared faces are the
# ones the game's font table asks for; the picture glyphs the game adds at run
# time are linked in beside the baked fonts, so the folder is complete.
set -euo pipefail
bake=${1:?path to the fontbake program}
out=${2:?the folder to write}
source=${3:?the source folder}
mkdir -p "$out"

dejavu=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
cjk=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
tables=(--table "$source/content/Tovik/Script/ZQ.txt" --table "$source/content/Tovik/Script/VO.txt")
base="32-126,0xA0-0xFF,0x2013-0x2014,0x2018-0x2019,0x201C-0x201D,0x2026,0x20AC,0x2122,0x2708"

western="ENGLISH_NTSC,FRENCH_NTSC,ITALIAN,GERMAN,DUTCH,SPANISH_NTSC,CASTILIANSPANISH,PORTUGUESE_BRAZILIAN"
central="RUSSIAN,CZECH,POLISH"

bake_pair() {  # <font file> <size> <file name without .fnt> <face> <languages> <page> <outline px> [options]
  local font=$1 size=$2 name=$3 face=$4 languages=$5 page=$6 outline=$7
  shift 7
  "$bake" "$font" "$size" "$out/$name.fnt" --chars "$base" "${tables[@]}" --languages "$languages" \
    --page "$page" --face "$face" "$@" >/dev/null
  "$bake" "$font" "$size" "$out/$name-outline.fnt" --chars "$base" "${tables[@]}" --languages "$languages" \
    --page "$page" --outline "$outline" --face "$face" "$@" >/dev/null
}

bake_pair "$dejavu" 42 LasVegas-42 "Las Vegas OT" "$western" 512x512 3
bake_pair "$dejavu" 42 Bloc-42 "BlocTT" "$central" 1024x512 3
# Japanese, Korean and both Chinese languages from WenQuanYi Micro Hei
# (package fonts-wqy-microhei), with DejaVu for the symbols it lacks.
bake_pair "$cjk" 26 HeiSeiGothic-26 "DFHSGothic-W7" JAPANESE 512x512 2 --fallback "$dejavu"
bake_pair "$cjk" 26 KoreanFont "KoreanFont" KOREAN 512x512 2 --fallback "$dejavu"
bake_pair "$cjk" 26 DFPYuanW9-26 "DFPYuanW9-GB" CHINESESIMPLE 512x512 2 --fallback "$dejavu"
bake_pair "$cjk" 26 DFNYuanXBold-26 "DFPNYuanXBold-B5" CHINESETRADITIONAL 512x512 2 --fallback "$dejavu"

for picture in "$source"/content/Tovik/Fonts/*.png; do
  ln -sfn "$picture" "$out/$(basename "$picture")"
done
