#!/bin/sh
# Builds the benchmarks, generates designs of 1,000 to 100,000 components,
# times the library beside the bare model and SQLite, measures peak memory in
# a separate process per size and variant, times `vorn import` of each size's
# description and of each design written as IPC-2581 (the file deleted after
# use), and prints one Markdown table with the machine it ran on.
#
# The table goes to VORN_BENCH_DIR/results/RESULTS.md; with --update-results
# also to the tracked bench/RESULTS.md.
#
# Environment: VORN_BENCH_SIZES (default "1000 10000 100000"), VORN_BENCH_DIR
# (build and scratch space, default ${TMPDIR:-/tmp}/vorn-bench).
set -eu

update=no
for arg in "$@"; do
  case "$arg" in
    --update-results) update=yes ;;
    *) echo "usage: bench/run.sh [--update-results]" >&2; exit 2 ;;
  esac
done

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
work=${VORN_BENCH_DIR:-${TMPDIR:-/tmp}/vorn-bench}
sizes=${VORN_BENCH_SIZES:-1000 10000 100000}
build=$work/build
out=$work/results
mkdir -p "$work" "$out"

# --- What the build needs, from the distribution's packages --------------------
need=""
for tool in cmake:cmake ninja:ninja-build g++:g++ python3:python3; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || need="$need ${tool#*:}"
done
for pkg in libsqlite3-dev nlohmann-json3-dev libbenchmark-dev; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need="$need $pkg"
done
if [ -n "$need" ]; then
  echo "installing:$need" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update >&2
  # shellcheck disable=SC2086
  $sudo apt-get install -y --no-install-recommends $need >&2
fi

# --- Build -------------------------------------------------------------------------
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=ON >&2
cmake --build "$build" --target vorn_bench vorn_generate vorn vorn_kicad_bench vorn_ipc_generate vorn_ipc_bench >&2
bin=$build/bin

# --- Designs and timings -------------------------------------------------------
list=""
for n in $sizes; do
  design=$work/design_$n.db
  if [ ! -f "$design" ]; then
    echo "generating $n components" >&2
    "$bin/vorn_generate" --components "$n" --output "$design.part" >&2
    mv "$design.part" "$design"
  fi
  # The same database, linked into a directory of its own with its image
  # beside it; the file itself keeps none, so it opens by reading it.
  images=$work/image_$n
  rm -rf "$images" && mkdir -p "$images"
  ln "$design" "$images/design.db" 2>/dev/null || cp -p "$design" "$images/design.db"
  echo "writing the image of $n components" >&2
  "$bin/vorn" image "$images" >&2
  echo "timing $n components" >&2
  "$bin/vorn_bench" --design "$design" --image "$images" --benchmark_format=console \
    --benchmark_out="$out/bench_$n.json" --benchmark_out_format=json >&2
  for mode in library image floor sqlite; do
    "$bin/vorn_bench" --peak "$mode" --design "$design" --image "$images" >"$out/peak_${n}_$mode.json"
  done
  list="$list${list:+,}$n"
  largest=$n
done
echo "[$list]" >"$out/sizes.json"

# --- The command: vorn diff against a copy with 1% of its values changed ---------
n=${sizes##* }
design=$work/design_$n.db
varied=$work/design_${n}_vary1.db
if [ ! -f "$varied" ]; then
  echo "generating $n components, 1% of the values changed" >&2
  "$bin/vorn_generate" --components "$n" --vary 1 --output "$varied.part" >&2
  mv "$varied.part" "$varied"
fi
echo "timing vorn dump and vorn diff on $n components" >&2
# Runs a command; its peak resident KB goes to $kb (0 without GNU time).
peak() {
  kb=0
  [ -x /usr/bin/time ] || { "$@"; return; }
  status=0
  /usr/bin/time -f %M -o "$out/peak.txt" "$@" || status=$?
  kb=$(tail -n 1 "$out/peak.txt" | tr -cd 0-9)
  return "$status"
}
t0=$(date +%s%N)
peak "$bin/vorn" dump "$design" --quiet >/dev/null
dump_kb=$kb
t1=$(date +%s%N)
rc=0
peak "$bin/vorn" diff "$design" "$varied" >"$out/diff_$n.txt" || rc=$?
diff_kb=$kb
t2=$(date +%s%N)
printf '{"components":%s,"dump_ms":%s,"diff_ms":%s,"dump_kb":%s,"diff_kb":%s,"exit":%s,"summary":"%s"}\n' "$n" \
  "$(echo "$t0 $t1" | awk '{ printf "%.0f", ($2 - $1) / 1e6 }')" "$(echo "$t1 $t2" | awk '{ printf "%.0f", ($2 - $1) / 1e6 }')" \
  "${dump_kb:-0}" "${diff_kb:-0}" "$rc" "$(tail -n 1 "$out/diff_$n.txt")" >"$out/diff.json"

# The JSON dump and the report of the same design opened through its image, so
# that they are set beside the walk's time; the dump's bytes written again from
# the page cache stand for the cost of writing them.
imaged=$work/imaged_$n
if [ ! -f "$imaged/design.vimg" ]; then
  mkdir -p "$imaged"
  cp "$design" "$imaged/design.db"
  "$bin/vorn" image "$imaged" >&2
fi
echo "timing vorn dump --json and vorn report on $n components" >&2
span() { echo "$1 $2" | awk '{ printf "%.0f", ($2 - $1) / 1e6 }'; }
t0=$(date +%s%N)
peak "$bin/vorn" dump "$imaged" --json --quiet >"$out/dump_$n.json"
json_kb=$kb
t1=$(date +%s%N)
cp "$out/dump_$n.json" "$out/dump_copy_$n.json"
t2=$(date +%s%N)
peak "$bin/vorn" dump "$imaged" --quiet >/dev/null
t3=$(date +%s%N)
peak "$bin/vorn" report "$imaged" --output "$out/report_$n.html"
report_kb=$kb
t4=$(date +%s%N)
printf '{"components":%s,"json_ms":%s,"write_ms":%s,"bytes":%s,"json_kb":%s,"text_ms":%s,"report_ms":%s,"report_kb":%s}\n' \
  "$n" "$(span "$t0" "$t1")" "$(span "$t1" "$t2")" "$(wc -c <"$out/dump_$n.json")" "${json_kb:-0}" \
  "$(span "$t2" "$t3")" "$(span "$t3" "$t4")" "${report_kb:-0}" >"$out/command.json"
rm -f "$out/dump_$n.json" "$out/dump_copy_$n.json"

# --- vorn import of each size's description ------------------------------------
# The same design as design_N.db (same size and seed), written as a
# description; its import into a directory of its own, database and image.
for n in $sizes; do
  described=$work/design_$n.json
  if [ ! -f "$described" ]; then
    echo "writing the description of $n components" >&2
    "$bin/vorn_generate" --components "$n" --output "$work/described_$n.db.part" --description "$described.part" >&2
    rm -f "$work/described_$n.db.part"
    mv "$described.part" "$described"
  fi
  echo "timing vorn import of $n components" >&2
  rm -rf "$work/imported_$n"
  t0=$(date +%s%N)
  peak "$bin/vorn" import "$described" --output "$work/imported_$n" --quiet >/dev/null
  t1=$(date +%s%N)
  printf '{"components":%s,"ms":%s,"kb":%s,"bytes":%s}\n' "$n" "$(span "$t0" "$t1")" "${kb:-0}" \
    "$(wc -c <"$described")" >"$out/import_$n.json"
  rm -rf "$work/imported_$n"
done

# --- The KiCad peer: its Python module against our import and read ----------------
# Whole process to whole process on the kicad-demos video board: one Python
# process that imports pcbnew, loads the board and reads every net, pad and
# footprint, against `vorn import` of the board plus a process that opens the
# imported design and reads everything. Debian's kicad package (its pcbnew
# module, for Debian's own python3) is installed for it unless
# VORN_BENCH_PEER=no; the boards come from kicad-demos, unpacked into the
# scratch space.
ms() { echo "$1 $2" | awk '{ printf "%.3f", ($2 - $1) / 1e6 }'; }
demos=$work/kicad-demos
video=$demos/usr/share/kicad/demos/video/video.kicad_pcb
pcbnew_python() {
  for candidate in /usr/bin/python3 python3; do
    "$candidate" -c 'import pcbnew' >/dev/null 2>&1 && { echo "$candidate"; return 0; }
  done
  return 1
}
why=""
pypcb=$(pcbnew_python) || {
  if [ "${VORN_BENCH_PEER:-yes}" != no ]; then
    echo "installing kicad for its Python module (the peer of the KiCad row)" >&2
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get install -y --no-install-recommends kicad >&2 ||
      { $sudo apt-get update >&2 && $sudo apt-get install -y --no-install-recommends kicad >&2; } || true
  fi
  pypcb=$(pcbnew_python) || why="the kicad package (Python module pcbnew) is not installed"
}
[ -n "$why" ] || sh "$root/tests/scripts/fetch_kicad_demos.sh" "$demos" >&2 || why="the kicad-demos boards could not be fetched"
if [ -z "$why" ]; then
  cat >"$work/pcbnew_read.py" <<'EOF'
import sys
import pcbnew
board = pcbnew.LoadBoard(sys.argv[1])
sink = 0
for name in board.GetNetsByName().keys():
    sink += len(str(name))
for fp in board.GetFootprints():
    sink += len(fp.GetValue())
    for pad in fp.Pads():
        sink += len(pad.GetNetname()) + len(pad.GetPinType())
print(sink)
EOF
  # Three runs of each process, in turn: the median time, the largest peak.
  rm -f "$out/kicad_runs.txt"
  for run in 1 2 3; do
    t0=$(date +%s%N)
    /usr/bin/time -f %M -o "$out/peak_pcbnew.txt" "$pypcb" "$work/pcbnew_read.py" "$video" >/dev/null 2>&1 ||
      { why="pcbnew could not read the board"; break; }
    t1=$(date +%s%N)
    imported=$work/kicad_video
    rm -rf "$imported"
    /usr/bin/time -f %M -o "$out/peak_import.txt" "$bin/vorn" import "$video" --output "$imported" >/dev/null 2>&1 ||
      { why="vorn import failed on the board"; break; }
    t2=$(date +%s%N)
    /usr/bin/time -f %M -o "$out/peak_read.txt" "$bin/vorn_bench" --kicad "$imported" >"$out/kicad_reads.json" ||
      { why="the library could not read the imported board"; break; }
    t3=$(date +%s%N)
    echo "$(ms "$t0" "$t1") $(tail -n 1 "$out/peak_pcbnew.txt") $(ms "$t1" "$t2") $(tail -n 1 "$out/peak_import.txt") $(ms "$t2" "$t3") $(tail -n 1 "$out/peak_read.txt")" >>"$out/kicad_runs.txt"
  done
  if [ -z "$why" ]; then
    med() { sort -n -k"$1" "$out/kicad_runs.txt" | sed -n 2p | awk -v k="$1" '{ print $k }'; }
    top() { sort -n -k"$1" "$out/kicad_runs.txt" | tail -n 1 | awk -v k="$1" '{ print $k }'; }
    printf '{"pcbnew_ms":%s,"pcbnew_kb":%s,"import_ms":%s,"import_kb":%s,"read_process_ms":%s,"read_kb":%s,%s\n' \
      "$(med 1)" "$(top 2)" "$(med 3)" "$(top 4)" "$(med 5)" "$(top 6)" "$(sed 's/^{//' "$out/kicad_reads.json")" >"$out/kicad.json"
  fi
  rm -f "$out/kicad_runs.txt" "$out/kicad_reads.json" "$out"/peak_pcbnew.txt "$out"/peak_import.txt "$out"/peak_read.txt
fi
[ -z "$why" ] || printf '{"why":"%s"}\n' "$why" >"$out/kicad.json"

# --- The Python module's walk beside the same walk in C++ ------------------------
# Every electrical net's name and its MAX_DELAY text; the best of several walks each.
python_rows=""
python_why=""
if cmake --build "$build" --target vorn_python vorn_net_walk >&2 2>&1; then
  py=$(sed -n 's/^_Python3_EXECUTABLE:INTERNAL=//p' "$build/CMakeCache.txt")
  for n in $sizes; do
    c_ms=$("$bin/vorn_net_walk" "$build/lib/libvorn_halvex.so" "$work/design_$n.db" "Rev A" Default MAX_DELAY)
    py_ms=$(PYTHONPATH="$build/lib" "$py" "$root/python/bench/net_walk.py" "$work/design_$n.db" "Rev A" Default MAX_DELAY)
    python_rows="$python_rows$(echo "$n $c_ms $py_ms" | awk '{ r = $3 / $2; printf "| %d | %.2f | %.2f | %.2f | %s |", $1, $2, $3, r, r <= 5 ? "yes" : "**no**" }')
"
  done
else
  python_why="the Python module is not built (python3-dev, pybind11-dev)"
fi

# --- The KiCad importer's own speed on the kicad-demos video board ---------------------
kicad_row="not available: the kicad-demos package could not be fetched"
if sh "$root/tests/scripts/fetch_kicad_demos.sh" "$demos" >&2 && speed=$("$bin/vorn_kicad_bench" "$video"); then
  kicad_row=$(echo "$speed" | awk -F'[:,}]' '{ printf "| KiCad board text read and described (video board, %.1f MB) | %s ms | %s MB/s | %s |", $2 / 1e6, $4, $6, ($6 >= 100 && $4 <= 70) ? "yes" : "**no**" }')
  kicad_row="| importer target: 100 MB/s, 7 MB in 70 ms or less | time | rate | met |
|---|--:|--:|:-:|
$kicad_row"
fi

# --- The IPC-2581 import: each size's design written as IPC-2581 and imported ------
# The files are several GB at 100,000 components: each is made, timed and deleted.
for n in $sizes; do
  xml=$work/ipc_$n.xml
  imported=$work/ipc_db_$n
  echo "writing $n components as IPC-2581" >&2
  shape=$("$bin/vorn_ipc_generate" --design "$work/design_$n.db" --output "$xml.part")
  mv "$xml.part" "$xml"
  rm -rf "$imported"
  echo "timing vorn import of $n components' IPC-2581 file ($(wc -c <"$xml") bytes)" >&2
  rc=0
  t0=$(date +%s%N)
  peak "$bin/vorn" import "$xml" --output "$imported" >&2 || rc=$?
  t1=$(date +%s%N)
  import_kb=$kb
  alone=$("$bin/vorn_ipc_bench" "$xml") || alone='{"read_ms":0}'
  rm -rf "$imported" "$xml"
  printf '{"components":%s,"import_ms":%s,"peak_kb":%s,"exit":%s,%s,%s\n' "$n" "$(ms "$t0" "$t1")" "${import_kb:-0}" "$rc" \
    "$(echo "$shape" | sed 's/^{//; s/}$//')" "$(echo "$alone" | sed 's/^{"bytes":[0-9]*,//; s/^{//')" >"$out/ipc_$n.json"
done

# --- The table -----------------------------------------------------------------------
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
cores=$(nproc)
mem=$(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)
os=$(. /etc/os-release 2>/dev/null && echo "$PRETTY_NAME" || uname -s)
{
  echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC') on $cpu, $cores cores, $mem, $os, $(g++ --version | head -n 1)."
  echo
  "$bin/vorn_bench" --table "$out"
  echo
  echo "$kicad_row"
  echo
  echo "The vorn command on the largest design (output to a pipe that discards it): peak memory within 32 MiB of"
  echo "the open design (vorn snapshots) and the first byte within 1 s of the design being open (the median of"
  echo "three runs of each, in turn):"
  echo
  echo "| command | components | open design MiB | peak MiB | over MiB | first byte after open s | total s | met |"
  echo "|---|--:|--:|--:|--:|--:|--:|:-:|"
  python3 "$here/dump_check.py" "$bin/vorn" "$work/design_$largest.db" "$largest"
  echo
  echo "Python walk (every net's name and one constraint's text) beside the same walk in C++, target Python / C++ ≤ 5:"
  echo
  if [ -n "$python_rows" ]; then
    echo "| components | C++ ms | Python ms | Python / C++ | met |"
    echo "|--:|--:|--:|--:|:-:|"
    printf '%s' "$python_rows"
  else
    echo "not available: $python_why"
  fi
} >"$out/RESULTS.md"
[ "$update" = no ] || cp "$out/RESULTS.md" "$here/RESULTS.md"
cat "$out/RESULTS.md"
