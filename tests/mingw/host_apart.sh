#!/bin/sh
# A Windows host built apart from the project (only the public header on the
# include path, nothing linked but Windows), run under Wine on the bundled
# example as a description file, as an imported database directory and as a
# project file.
# Usage: host_apart.sh CXX SOURCE_DIR DLL VORN_EXE WORKDIR WINE_RUNNER
set -u
if [ "$#" -ne 6 ]; then
  echo "usage: $0 CXX SOURCE_DIR DLL VORN_EXE WORKDIR WINE_RUNNER" >&2
  exit 2
fi
CXX=$1 SOURCE_DIR=$2 DLL=$3 VORN_EXE=$4 WORKDIR=$5 WINE=$6
# Drive Z: is the Unix root under Wine; a path given with its drive is no
# Windows-style "/option" to the command's parser.
win() { echo "Z:$1"; }
fail() {
  echo "host_apart: $*" >&2
  exit 1
}
rm -rf "$WORKDIR"
mkdir -p "$WORKDIR" || fail "cannot create $WORKDIR"
HOST=$WORKDIR/host_win32.exe
"$CXX" -std=c++17 -Wall -Wextra -Werror -static -I"$SOURCE_DIR/include" \
  "$SOURCE_DIR/tests/mingw/host_win32.cc" -o "$HOST" ||
  fail "the host does not compile against the public header alone"

"$WINE" "$VORN_EXE" import "$(win "$SOURCE_DIR/examples/example.json")" --output "$(win "$WORKDIR/db")" >/dev/null ||
  fail "vorn.exe import of the example failed"
mkdir -p "$WORKDIR/project/design"
cp "$SOURCE_DIR/examples/example.json" "$WORKDIR/project/design/design.json"
printf 'SECTION Halvex\r\nKEY HalvexDir .\\design\r\nENDSECTION\r\n' >"$WORKDIR/project/board.prj"

status=0
for design in "$SOURCE_DIR/examples/example.json" "$WORKDIR/db" "$WORKDIR/project/board.prj"; do
  "$WINE" "$HOST" "$(win "$DLL")" "$(win "$design")" "Rev A" "Default" >"$WORKDIR/out.txt" 2>"$WORKDIR/err.txt"
  rc=$?
  cat "$WORKDIR/err.txt" >&2
  if [ "$rc" -ne 0 ]; then
    cat "$WORKDIR/out.txt"
    echo "not ok - host on $design (exit $rc)"
    status=1
    continue
  fi
  for want in 'snapshot Rev A' 'block IO' 'snapshot Rev B' 'selected' 'pin pair' 'component '; do
    if ! grep -q "$want" "$WORKDIR/out.txt"; then
      cat "$WORKDIR/out.txt"
      echo "not ok - host on $design: output lacks \"$want\""
      status=1
      continue 2
    fi
  done
  echo "ok - host on $design: $(tail -n 1 "$WORKDIR/out.txt")"
done
exit $status
