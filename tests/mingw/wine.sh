#!/bin/sh
# Runs a Windows program under Wine, quiet, in the build's own Wine prefix
# (VORN_WINEPREFIX, else WINEPREFIX, else ~/.wine-vorn). The first use makes
# the prefix. Windows need an X display: run.sh gives one with xvfb-run.
WINEPREFIX=${VORN_WINEPREFIX:-${WINEPREFIX:-$HOME/.wine-vorn}}
WINEDEBUG=${WINEDEBUG:--all}
# Headless: messages go to stderr, not to boxes that would wait for a click.
VORN_MESSAGE_BOXES=${VORN_MESSAGE_BOXES:-0}
# No Mono or Gecko installer prompts, no desktop integration.
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES VORN_MESSAGE_BOXES
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
exec wine "$@"
