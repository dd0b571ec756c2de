#!/bin/sh
# vorn dump and get on the bundled example under valgrind: no leak and no
# memory error, on the description file and on an imported database, in text
# and in JSON.
# Usage: dump_valgrind.sh VORN_TOOL EXAMPLE WORKDIR
set -u

if [ "$#" -ne 3 ]; then
  echo "usage: $0 VORN_TOOL EXAMPLE WORKDIR" >&2
  exit 2
fi
VORN=$1 EXAMPLE=$2 WORKDIR=$3

fail() {
  echo "dump_valgrind: $*" >&2
  exit 1
}

command -v valgrind >/dev/null 2>&1 ||
  fail "valgrind is not installed; it is required for this test (apt-get install valgrind)"
mkdir -p "$WORKDIR" || fail "cannot create $WORKDIR"
"$VORN" import "$EXAMPLE" --output "$WORKDIR/db" --force >/dev/null || fail "vorn import of $EXAMPLE failed"

status=0
# check NAME ARGS...: the command must succeed with a clean valgrind report.
check() {
  name=$1
  shift
  valgrind --quiet --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=all --error-exitcode=99 \
    "$VORN" "$@" >"$WORKDIR/out.txt" 2>"$WORKDIR/err.txt"
  rc=$?
  if [ "$rc" -ne 0 ]; then
    cat "$WORKDIR/err.txt" >&2
    echo "not ok - $name (exit $rc; 99 means valgrind found errors)"
    status=1
  elif [ ! -s "$WORKDIR/out.txt" ]; then
    echo "not ok - $name wrote nothing"
    status=1
  else
    echo "ok - $name"
  fi
}

check "dump --json of the description" dump "$EXAMPLE" --json
check "dump of the imported database" dump "$WORKDIR/db"
check "dump of another configuration" dump "$EXAMPLE" --snapshot "Rev B" --config Legacy --json
check "get of a pin" get "$EXAMPLE" pin J1.SH
check "snapshots" snapshots "$WORKDIR/db"
exit $status
