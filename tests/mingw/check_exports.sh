#!/bin/sh
# The DLL's export table holds the entry under its plain name and nothing else.
# Usage: check_exports.sh OBJDUMP DLL
set -u
OBJDUMP=$1 DLL=$2
names=$("$OBJDUMP" -p "$DLL" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p')
if [ "$names" != "GetVORNDataAPI_via_Halvex" ]; then
  echo "not ok - exports of $DLL:"
  printf '%s\n' "$names"
  exit 1
fi
echo "ok - $DLL exports only GetVORNDataAPI_via_Halvex"
