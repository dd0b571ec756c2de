#!/usr/bin/env bash
# The Windows build end to end: installs the cross compiler and Wine from
# Debian, builds the dependencies (cmake/mingw/deps.sh) and the mingw preset,
# and runs every test under Wine in a private prefix under the build
# directory, headless (tests/mingw/wine.sh; Xvfb gives the viewer test's
# window a display).
#   tests/mingw/run.sh              build/mingw, build/mingw-deps
#   VORN_MINGW_BUILD=DIR VORN_MINGW_DEPS_DIR=DIR tests/mingw/run.sh
set -euo pipefail
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${VORN_MINGW_BUILD:-$SOURCE_DIR/build/mingw}
DEPS=${VORN_MINGW_DEPS_DIR:-$SOURCE_DIR/build/mingw-deps}

PACKAGES=(cmake ninja-build g++ g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 xvfb xauth
          dpkg-dev tcl nlohmann-json3-dev libcli11-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
fi

"$SOURCE_DIR/cmake/mingw/deps.sh" "$DEPS"
cmake --preset mingw -S "$SOURCE_DIR" -B "$BUILD" -DVORN_MINGW_DEPS="$DEPS/prefix" >/dev/null
cmake --build "$BUILD"

export VORN_WINEPREFIX=$BUILD/wineprefix
# The prefix is made once, before the tests start side by side. Then one
# wineserver stays up for the whole run (a server that lingers out between
# two programs drops the client that connects meanwhile), and Wine's own
# services are started under it here, with no output: started by a test
# program they would hold its output pipe open, and ctest would wait on it.
"$SOURCE_DIR/tests/mingw/wine.sh" cmd /c exit </dev/null >/dev/null 2>&1 || true
WINEPREFIX=$VORN_WINEPREFIX wineserver -k 2>/dev/null || true
WINEPREFIX=$VORN_WINEPREFIX wineserver -w
WINEPREFIX=$VORN_WINEPREFIX wineserver -p </dev/null >/dev/null 2>&1
"$SOURCE_DIR/tests/mingw/wine.sh" cmd /c exit </dev/null >/dev/null 2>&1 || true
status=0
xvfb-run -a ctest --test-dir "$BUILD" -j "$(nproc)" --timeout 120 --output-on-failure || status=$?
WINEPREFIX=$VORN_WINEPREFIX wineserver -k 2>/dev/null || true
exit $status
