#!/bin/sh
# Builds the seed corpora of the fuzz targets from the fixtures, the example
# and the small hand-made seeds in fuzz/seeds.
# Usage: seed.sh VORN_TOOL SOURCE_DIR OUT_DIR
set -eu
if [ "$#" -ne 3 ]; then
  echo "usage: $0 VORN_TOOL SOURCE_DIR OUT_DIR" >&2
  exit 2
fi
VORN=$1 SRC=$2 OUT=$3

rm -rf "$OUT"
for t in description database database_sql image project_file value_with_unit text_line kicad_board ipc2581; do
  mkdir -p "$OUT/$t"
  if [ -d "$SRC/fuzz/seeds/$t" ]; then cp "$SRC/fuzz/seeds/$t/"* "$OUT/$t/" 2>/dev/null || true; fi
done

# Descriptions: every fixture and the example. Databases: each of them that
# imports, and its image. Lines: the same texts read with several buffer sizes.
for f in "$SRC"/tests/fixtures/*.json "$SRC/examples/example.json"; do
  name=$(basename "$f" .json)
  cp "$f" "$OUT/description/$name.json"
  if "$VORN" import "$f" --output "$OUT/tmp_$name" --force >/dev/null 2>&1; then
    cp "$OUT/tmp_$name/design.db" "$OUT/database/$name.db"
    cp "$OUT/tmp_$name/design.vimg" "$OUT/image/$name.vimg"
  fi
  rm -rf "$OUT/tmp_$name"
done
for size in 1 8 80; do
  for f in "$SRC/examples/example.json" "$SRC/tests/fixtures/navigation.json"; do
    { printf "\\$(printf %03o "$size")"; cat "$f"; } >"$OUT/text_line/$(basename "$f" .json)_$size"
  done
done

# Project files: with WDIR unset (first byte even) and set (odd, first line).
for f in "$SRC"/examples/*.prj "$SRC"/examples/*.prj.in; do
  [ -f "$f" ] || continue
  name=$(basename "$f")
  { printf '\000'; cat "$f"; } >"$OUT/project_file/${name}_nowdir"
  { printf '\001'; printf '"/opt/work;/tmp"\n'; cat "$f"; } >"$OUT/project_file/${name}_wdir"
done
# The board reader's seeds: boards in the fixtures, and the small ones of the
# KiCad demos when VORN_KICAD_DEMOS names their directory.
for f in "$SRC"/tests/fixtures/*.kicad_pcb "$SRC"/tests/fixtures/kicad/*.kicad_pcb; do
  [ -f "$f" ] && cp "$f" "$OUT/kicad_board/"
done
if [ -n "${VORN_KICAD_DEMOS:-}" ] && [ -d "$VORN_KICAD_DEMOS" ]; then
  find "$VORN_KICAD_DEMOS" -name '*.kicad_pcb' -size -256k | while read -r f; do
    cp "$f" "$OUT/kicad_board/demo_$(basename "$f")"
  done
fi
exit 0
