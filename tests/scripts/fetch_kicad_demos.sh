#!/bin/sh
# Puts Debian's kicad-demos package (real KiCad 6.0.11 boards) under DEST, as
# DEST/usr/share/kicad/demos. Nothing of it is committed; tests and CI fetch
# it with apt. Does nothing when DEST already holds it.
set -eu
if [ $# -ne 1 ]; then
  echo "usage: $0 DEST" >&2
  exit 2
fi
dest=$1
demos="$dest/usr/share/kicad/demos"
if [ -f "$demos/video/video.kicad_pcb" ]; then
  exit 0
fi
mkdir -p "$dest"
work=$(mktemp -d "$dest/.fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
# The package lists may be stale or missing on a fresh machine: refresh them
# once, only when the download fails.
if ! apt-get download kicad-demos >/dev/null 2>"$work/download.err"; then
  apt-get update >/dev/null 2>&1 || true
  if ! apt-get download kicad-demos >/dev/null 2>"$work/download.err"; then
    cat "$work/download.err" >&2
    echo "$0: cannot download kicad-demos" >&2
    exit 1
  fi
fi
deb=$(ls kicad-demos_*.deb)
version=$(dpkg-deb -f "$deb" Version)
case "$version" in
  6.0.11*) ;;
  *) echo "$0: note: kicad-demos $version, the tests expect the boards of 6.0.11" >&2 ;;
esac
dpkg-deb -x "$deb" "$work/root"
mkdir -p "$dest/usr/share/kicad"
rm -rf "$demos"
# One rename, so an interrupted fetch never leaves half a tree behind.
mv "$work/root/usr/share/kicad/demos" "$demos"
