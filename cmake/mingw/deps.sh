#!/usr/bin/env bash
# Builds the Windows dependencies of the mingw preset from Debian's archive
# only, into PREFIX (default build/mingw-deps/prefix):
#   GoogleTest  the googletest source package (apt-get source), cross-built
#   SQLite      the sqlite3 source package (apt-get source): its amalgamation is
#               made with the host's tools, then cross-compiled to a static
#               library
#   expat       the expat source package (apt-get source), cross-built static
#               with its own CMake build: the DLL carries it, needing no
#               libexpat beside it
#   nlohmann-json, CLI11, toml++  header-only: the installed Debian packages'
#               headers and CMake package files, copied as they are
# Source packages need deb-src entries: one matching each deb entry of
# /etc/apt/sources.list(.d) is added when none is there.
# Usage: deps.sh [DEPS_DIR]   (PREFIX is DEPS_DIR/prefix)
set -euo pipefail

SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
DEPS=${1:-$SOURCE_DIR/build/mingw-deps}
mkdir -p "$DEPS"
DEPS=$(cd "$DEPS" && pwd)
PREFIX=$DEPS/prefix
TOOLCHAIN=$SOURCE_DIR/cmake/mingw-toolchain.cmake
TRIPLE=x86_64-w64-mingw32
SUDO=()
[ "$(id -u)" -eq 0 ] || SUDO=(sudo)

log() { echo "deps: $*"; }

# --- Source packages: deb-src beside every deb entry -----------------------------
have_deb_src() {
  grep -Eqs '^[[:space:]]*deb-src[[:space:]]|^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources
}

add_deb_src() {
  local out=/etc/apt/sources.list.d/vorn-deb-src.sources tmp
  tmp=$(mktemp)
  # deb822 files: each stanza of Types: deb again as Types: deb-src.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS=""; ORS="\n\n" }
         /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f" >>"$tmp"
  done
  # One-line files.
  local lines
  lines=$(grep -hE '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
          grep -v 'packages.cloud.google.com' | sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' || true)
  if [ -n "$lines" ]; then
    printf '%s\n' "$lines" | "${SUDO[@]}" tee /etc/apt/sources.list.d/vorn-deb-src.list >/dev/null
  fi
  if [ -s "$tmp" ]; then "${SUDO[@]}" cp "$tmp" "$out"; "${SUDO[@]}" chmod 644 "$out"; fi
  rm -f "$tmp"
  log "added deb-src entries; apt-get update"
  "${SUDO[@]}" apt-get update -qq
}

fetch_source() {  # fetch_source PACKAGE -> prints the unpacked directory
  local pkg=$1 dir
  mkdir -p "$DEPS/src/$pkg"
  dir=$(find "$DEPS/src/$pkg" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  if [ -z "$dir" ]; then
    (cd "$DEPS/src/$pkg" && apt-get source -qq "$pkg" >&2)
    dir=$(find "$DEPS/src/$pkg" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  fi
  [ -n "$dir" ] || { echo "deps: apt-get source $pkg gave no directory" >&2; exit 1; }
  echo "$dir"
}

need_sources=0
[ -f "$PREFIX/lib/cmake/GTest/GTestConfig.cmake" ] || need_sources=1
[ -f "$PREFIX/lib/libsqlite3.a" ] || need_sources=1
[ -f "$PREFIX/lib/libexpat.a" ] || need_sources=1
if [ "$need_sources" -eq 1 ]; then
  command -v dpkg-source >/dev/null || "${SUDO[@]}" apt-get install -y -qq dpkg-dev
  have_deb_src || add_deb_src
fi

# --- GoogleTest ------------------------------------------------------------------
if [ ! -f "$PREFIX/lib/cmake/GTest/GTestConfig.cmake" ]; then
  src=$(fetch_source googletest)
  log "GoogleTest from $(basename "$src")"
  cmake -S "$src" -B "$DEPS/build/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON >/dev/null
  cmake --build "$DEPS/build/googletest" >/dev/null
  cmake --install "$DEPS/build/googletest" >/dev/null
fi

# --- SQLite ----------------------------------------------------------------------
if [ ! -f "$PREFIX/lib/libsqlite3.a" ]; then
  src=$(fetch_source sqlite3)
  log "SQLite from $(basename "$src")"
  amalgamation=$DEPS/build/sqlite3-amalgamation
  if [ ! -f "$amalgamation/sqlite3.c" ]; then
    command -v tclsh >/dev/null || "${SUDO[@]}" apt-get install -y -qq tcl
    mkdir -p "$amalgamation"
    # The amalgamation is generated source: built with the host's compiler.
    (cd "$amalgamation" && "$src/configure" --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null)
  fi
  mkdir -p "$DEPS/build/sqlite3" "$PREFIX/lib" "$PREFIX/include"
  # The options Debian builds its own library with that matter to the database.
  "$TRIPLE-gcc-posix" -O2 -c "$amalgamation/sqlite3.c" -o "$DEPS/build/sqlite3/sqlite3.o" \
    -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_JSON1 \
    -DSQLITE_ENABLE_RTREE -DSQLITE_SECURE_DELETE -DSQLITE_MAX_SCHEMA_RETRY=25
  rm -f "$PREFIX/lib/libsqlite3.a"
  "$TRIPLE-ar" rcs "$PREFIX/lib/libsqlite3.a" "$DEPS/build/sqlite3/sqlite3.o"
  cp "$amalgamation/sqlite3.h" "$amalgamation/sqlite3ext.h" "$PREFIX/include/"
fi

# --- expat -----------------------------------------------------------------------
if [ ! -f "$PREFIX/lib/libexpat.a" ]; then
  src=$(fetch_source expat)
  log "expat from $(basename "$src")"
  # Debian builds it with autotools, where XML_DTD is 1, and with XML_GE=1;
  # its security fixes test both with "== 1". The CMake template defines
  # XML_DTD empty: give it the value, and XML_GE as Debian's rules do.
  sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$src/expat/expat_config.h.cmake"
  # The library alone: no xmlwf, examples, tests, man page or pkg-config file.
  # Its installed header then wants XML_STATIC, which the top CMakeLists.txt
  # sets for the Windows build.
  cmake -S "$src/expat" -B "$DEPS/build/expat" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_C_FLAGS="-DXML_GE=1" -DEXPAT_SHARED_LIBS=OFF \
    -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
    -DEXPAT_BUILD_PKGCONFIG=OFF >/dev/null
  cmake --build "$DEPS/build/expat" >/dev/null
  cmake --install "$DEPS/build/expat" >/dev/null
fi

# --- Header-only libraries, as Debian installs them ------------------------------
copy_headers() {  # copy_headers PACKAGE INCLUDE_SUBDIR CMAKE_DIR
  local pkg=$1 inc=$2 cmakedir=$3
  if [ ! -d "/usr/include/$inc" ]; then
    "${SUDO[@]}" apt-get install -y -qq "$pkg"
  fi
  mkdir -p "$PREFIX/include" "$PREFIX/share/cmake"
  rm -rf "${PREFIX:?}/include/$inc" "${PREFIX:?}/share/cmake/$cmakedir"
  cp -r "/usr/include/$inc" "$PREFIX/include/"
  cp -r "/usr/share/cmake/$cmakedir" "$PREFIX/share/cmake/"
}
copy_headers nlohmann-json3-dev nlohmann nlohmann_json
copy_headers libcli11-dev CLI CLI11
# toml++ is used header-only there (TOML_HEADER_ONLY): its headers alone.
[ -d /usr/include/toml++ ] || "${SUDO[@]}" apt-get install -y -qq libtomlplusplus-dev
rm -rf "${PREFIX:?}/include/toml++"
cp -r /usr/include/toml++ "$PREFIX/include/"

log "ready in $PREFIX"
