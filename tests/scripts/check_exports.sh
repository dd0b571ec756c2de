#!/bin/sh
# The library must export its entry under the plain C name and otherwise only
# the interfaces' type information that hosts need for cross-casts.
set -u
lib="$1"
symbols=$(nm -D --defined-only "$lib" | awk '{print $3}') || { echo "not ok - nm failed on $lib"; exit 1; }
status=0
echo "$symbols" | grep -qx 'GetVORNDataAPI_via_Halvex' && echo "ok - entry exported" ||
  { echo "not ok - GetVORNDataAPI_via_Halvex missing"; status=1; }
others=$(echo "$symbols" | grep -v -x -e 'GetVORNDataAPI_via_Halvex' -e '_ZT[IS][0-9]*iVORN_[A-Za-z]*' \
  -e '_ZT[IS]15iGetVORNDataAPI' -e '_ZT[IS]21CHalvex_ConstVariable' | grep -v '^$')
if [ -n "$others" ]; then
  echo "not ok - unexpected exports:"; echo "$others" | c++filt; status=1
else
  echo "ok - nothing else exported"
fi
echo "$symbols" | grep -qx '_ZTI15iGetVORNDataAPI' && echo "ok - interface type information exported" ||
  { echo "not ok - typeinfo for iGetVORNDataAPI missing"; status=1; }
exit $status
