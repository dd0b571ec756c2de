#!/bin/sh
# Memcheck of the host-level tests (the library loaded with dlopen, as a host
# does) and of a full dump of the example: any memory error or any leak fails.
# What dlopen itself keeps for a library loaded for the life of the process
# is "still reachable" and is not a leak.
# Usage: valgrind_host.sh HOST_TESTS VORN_TOOL EXAMPLE WORKDIR
set -u

if [ "$#" -ne 4 ]; then
  echo "usage: $0 HOST_TESTS VORN_TOOL EXAMPLE WORKDIR" >&2
  exit 2
fi
HOST_TESTS=$1 VORN=$2 EXAMPLE=$3 WORKDIR=$4

fail() {
  echo "valgrind_host: $*" >&2
  exit 1
}

command -v valgrind >/dev/null 2>&1 ||
  fail "valgrind is not installed; it is required for this test (apt-get install valgrind)"
mkdir -p "$WORKDIR" || fail "cannot create $WORKDIR"

status=0
# check NAME LOG COMMAND...: the command must succeed with a clean report.
check() {
  name=$1 log=$2
  shift 2
  valgrind --quiet --leak-check=full --errors-for-leak-kinds=definite,indirect,possible \
    --show-leak-kinds=definite,indirect,possible --track-origins=yes --error-exitcode=99 \
    "$@" >"$log" 2>&1
  rc=$?
  if [ "$rc" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "not ok - $name (exit $rc; 99 means valgrind found errors; log $log)"
    status=1
  else
    echo "ok - $name"
  fi
}

# The dump where the tool has it; the snapshot listing otherwise.
if "$VORN" dump --help >/dev/null 2>&1; then
  READ_ALL=dump
else
  READ_ALL=snapshots
fi

check "host tests" "$WORKDIR/host_tests.log" "$HOST_TESTS"
check "vorn $READ_ALL of the example" "$WORKDIR/dump.log" "$VORN" "$READ_ALL" "$EXAMPLE"
exit $status
