#!/bin/sh
# A host built apart from the project: only the public header on the include
# path, the library loaded at run time, no leak and no memory error under
# valgrind, on a description file and on an imported database directory.
# Usage: host_apart.sh CXX SOURCE_DIR LIBRARY VORN_TOOL WORKDIR
set -u

if [ "$#" -ne 5 ]; then
  echo "usage: $0 CXX SOURCE_DIR LIBRARY VORN_TOOL WORKDIR" >&2
  exit 2
fi
CXX=$1 SOURCE_DIR=$2 LIBRARY=$3 VORN_TOOL=$4 WORKDIR=$5

fail() {
  echo "host_apart: $*" >&2
  exit 1
}

if ! command -v valgrind >/dev/null 2>&1; then
  fail "valgrind is not installed; it is required for this test (apt-get install valgrind)"
fi

mkdir -p "$WORKDIR" || fail "cannot create $WORKDIR"
HOST=$WORKDIR/list_design
EXAMPLE=$SOURCE_DIR/examples/example.json

# Warnings are errors: the public header must compile cleanly in a host.
"$CXX" -std=c++17 -Wall -Wextra -Werror -I"$SOURCE_DIR/include" \
  "$SOURCE_DIR/examples/host/list_design.cc" -o "$HOST" -ldl ||
  fail "the host does not compile against the public header alone"

"$VORN_TOOL" import "$EXAMPLE" --output "$WORKDIR/db" --force >/dev/null ||
  fail "vorn import of $EXAMPLE failed"

status=0
for design in "$EXAMPLE" "$WORKDIR/db"; do
  echo "--- list_design on $design"
  valgrind --quiet --leak-check=full --errors-for-leak-kinds=definite,indirect --error-exitcode=99 \
    "$HOST" "$LIBRARY" "$design" "Rev A" "Default" >"$WORKDIR/out.txt" 2>"$WORKDIR/err.txt"
  rc=$?
  cat "$WORKDIR/out.txt"
  cat "$WORKDIR/err.txt" >&2
  if [ "$rc" -ne 0 ]; then
    echo "not ok - host on $design (exit $rc; 99 means valgrind found errors)"
    status=1
    continue
  fi
  # The host must have seen the example's snapshots and selected the config.
  for want in 'snapshot Rev A' 'block IO' 'snapshot Rev B' 'selected'; do
    if ! grep -q "$want" "$WORKDIR/out.txt"; then
      echo "not ok - host on $design: output lacks \"$want\""
      status=1
      continue 2
    fi
  done
  echo "ok - host on $design"
done
exit $status
