#!/bin/sh
# Imports every fixture description into OUT/NAME (design.db and its image),
# so that the host and thread tests can run a second time against images.
# A description that does not import (the malformed ones) is left out; the
# tests then open the description itself.
# Usage: fixture_images.sh VORN_TOOL FIXTURES_DIR OUT
set -u
if [ "$#" -ne 3 ]; then
  echo "usage: $0 VORN_TOOL FIXTURES_DIR OUT" >&2
  exit 2
fi
VORN=$1 FIXTURES=$2 OUT=$3
rm -rf "$OUT" && mkdir -p "$OUT" || exit 1
count=0
for f in "$FIXTURES"/*.json; do
  name=$(basename "$f" .json)
  if "$VORN" import "$f" -o "$OUT/$name" >/dev/null 2>&1; then
    [ -f "$OUT/$name/design.vimg" ] || { echo "no image for $name" >&2; exit 1; }
    count=$((count + 1))
  else
    rm -rf "${OUT:?}/$name"
  fi
done
echo "$count fixtures imported with images"
[ "$count" -gt 0 ]
