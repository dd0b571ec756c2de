#!/bin/sh
# The installed package: a fresh install, a consumer found by find_package,
# and the installed command and example working together.
# Usage: package_smoke.sh CMAKE BUILD_DIR PACKAGE_SRC WORKDIR
set -u

if [ "$#" -ne 4 ]; then
  echo "usage: $0 CMAKE BUILD_DIR PACKAGE_SRC WORKDIR" >&2
  exit 2
fi
CMAKE=$1 BUILD_DIR=$2 PACKAGE_SRC=$3 WORKDIR=$4

PREFIX=$WORKDIR/prefix
CONSUMER=$WORKDIR/consumer
EXAMPLE=$PREFIX/share/vorn/examples/example.json

fail() {
  echo "not ok - $*"
  exit 1
}

# A stale prefix could hide a file the install no longer provides.
rm -rf "$PREFIX" "$CONSUMER"
mkdir -p "$WORKDIR" || fail "cannot create $WORKDIR"

"$CMAKE" --install "$BUILD_DIR" --prefix "$PREFIX" >"$WORKDIR/install.log" 2>&1 ||
  { cat "$WORKDIR/install.log"; fail "install"; }
echo "ok - install"
[ -f "$EXAMPLE" ] || fail "the example is installed at share/vorn/examples/example.json"
echo "ok - the example is installed"

generator=
if command -v ninja >/dev/null 2>&1; then generator="-GNinja"; fi
# shellcheck disable=SC2086 # empty generator means the default one
"$CMAKE" -S "$PACKAGE_SRC" -B "$CONSUMER" $generator -DCMAKE_PREFIX_PATH="$PREFIX" \
  >"$WORKDIR/configure.log" 2>&1 || { cat "$WORKDIR/configure.log"; fail "find_package(vorn) configures"; }
echo "ok - find_package(vorn) configures"
"$CMAKE" --build "$CONSUMER" >"$WORKDIR/build.log" 2>&1 ||
  { cat "$WORKDIR/build.log"; fail "the consumer builds"; }
echo "ok - the consumer builds"

status=0
for consumer in consumer_linked consumer_dlopen; do
  if "$CONSUMER/$consumer" "$EXAMPLE"; then
    echo "ok - $consumer opens the installed example"
  else
    echo "not ok - $consumer opens the installed example"
    status=1
  fi
done

# The installed command finds the installed library next to it.
if (unset VORN_LIBRARY; "$PREFIX/bin/vorn" snapshots "$EXAMPLE") >"$WORKDIR/snapshots.txt" 2>&1 &&
  grep -q '^Rev A$' "$WORKDIR/snapshots.txt"; then
  echo "ok - installed vorn lists the installed example"
else
  cat "$WORKDIR/snapshots.txt"
  echo "not ok - installed vorn lists the installed example"
  status=1
fi
exit $status
