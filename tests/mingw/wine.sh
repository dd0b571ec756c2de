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
# Wine's client now and then loses its server connection as a program exits
# ("wine client error:…: write: Bad file descriptor") and turns a finished
# run into a failure. Such a run is Wine's fault, not the program's: it is
# run once more. The program's stderr is held in a file to tell, then given.
log=$(mktemp "${TMPDIR:-/tmp}/vorn-wine.XXXXXX") || exec wine "$@"
for attempt in 1 2; do
  wine "$@" 2>"$log"
  status=$?
  if [ "$status" -ne 0 ] && [ "$attempt" -eq 1 ] && grep -q '^wine client error:' "$log"; then
    echo "wine.sh: Wine's client lost its server (exit $status); running again" >&2
    continue
  fi
  break
done
cat "$log" >&2
rm -f "$log"
exit "$status"
