#!/usr/bin/env bash
# Every benchmark of bench/ in one run, and one table of where the suite stands:
# benchmark, Keelbook's figure, the floor's, the ratio, the target, met or not.
#
#   bench/all.sh [--build <folder>] [--data <folder>] [--jobs N] [--skip <name>]...
#
# Builds the benchmarks in Release in their own build folder (build-bench by
# default), writes the 10,000-dive log and its older sibling once into the data
# folder (kept for the next run), runs each benchmark present and prints the
# table. Each benchmark's own output is kept in <data>/out/<name>.txt. A
# benchmark that fails shows as "failed" in the table; the others still run.
# `--skip download_read` leaves out the minute-long read of a whole memory.
set -u -o pipefail

here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/.." && pwd)"
build="$src/build-bench"
data="${TMPDIR:-/tmp}/kb-bench"
jobs=2
skip=" "
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build="$2"; shift 2 ;;
        --data) data="$2"; shift 2 ;;
        --jobs) jobs="$2"; shift 2 ;;
        --skip) skip="$skip$2 "; shift 2 ;;
        -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "all.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done

command -v python3 >/dev/null || { echo "all.sh: python3 is needed for the table" >&2; exit 2; }

# The benchmarks, in the order of the table. Those not in this tree are left out.
all=(kb_bench profile_frame download_read bench_dl7_import save_dives history_queries dives_dropdown
     logbook_page sellix_decode)
present=()
for b in "${all[@]}"; do
    case "$skip" in *" $b "*) continue ;; esac
    if grep -q "add_executable($b " "$here/CMakeLists.txt"; then present+=("$b"); fi
done

echo "== building ${present[*]} in $build (Release)"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKB_BUILD_BENCH=ON -DKB_WERROR=OFF >/dev/null \
    || { echo "all.sh: configure failed" >&2; exit 1; }
cmake --build "$build" --parallel "$jobs" --target kb_genlog "${present[@]}" \
    || { echo "all.sh: build failed" >&2; exit 1; }

bin="$build/bin"
out="$data/out"
mkdir -p "$data" "$out" "$data/work"
export QT_QPA_PLATFORM=offscreen
export KB_BENCH_KEEP="$data/keep"
mkdir -p "$KB_BENCH_KEEP"

if [ ! -s "$data/big.kbk" ]; then
    echo "== writing the 10,000-dive log"
    "$bin/kb_genlog" "$data/big.kbk.part" && mv "$data/big.kbk.part" "$data/big.kbk" || exit 1
fi
if [ ! -s "$data/older.kbk" ]; then
    echo "== writing the older log"
    "$bin/kb_genlog" "$data/older.kbk.part" --older && mv "$data/older.kbk.part" "$data/older.kbk" || exit 1
fi

for b in "${present[@]}"; do
    echo "== $b"
    args=(--benchmark_out="$out/$b.json" --benchmark_out_format=json)
    case "$b" in
        kb_bench) args=(--log="$data/big.kbk" --older-log="$data/older.kbk" --work="$data/work" "${args[@]}") ;;
        dives_dropdown) args=(--log="$data/big.kbk" --work="$data/work" "${args[@]}") ;;
    esac
    rm -f "$out/$b.json"
    if "$bin/$b" "${args[@]}" >"$out/$b.txt" 2>&1; then echo ok >"$out/$b.rc"; else echo failed >"$out/$b.rc"; fi
    tail -n 4 "$out/$b.txt"
done

python3 - "$out" "${present[@]}" <<'EOF'
import json, os, re, sys

out, names = sys.argv[1], sys.argv[2:]
rows = []  # (benchmark, ours, floor, ratio, target, met)

def text(name):
    try:
        return open(os.path.join(out, name + ".txt"), errors="replace").read()
    except OSError:
        return ""

def runs(name):
    try:
        return json.load(open(os.path.join(out, name + ".json")))["benchmarks"]
    except (OSError, ValueError, KeyError):
        return []

def ok(name):
    try:
        return open(os.path.join(out, name + ".rc")).read().strip() == "ok"
    except OSError:
        return False

def row(bench, ours, floor, ratio, target, met):
    rows.append((bench, ours, floor, "%.2f" % ratio, target, "met" if met else "NOT met"))

def failed(bench, target):
    rows.append((bench, "-", "-", "-", target, "failed"))

def counter_run(name, bench, ours_key, floor_key, max_ratio, unit="s"):
    """A benchmark that reports its own ratio as a counter."""
    target = "<= %gx" % max_ratio
    for r in runs(name):
        if "ratio" in r and not r.get("error_occurred"):
            ours = r[ours_key] if ours_key in r else r["real_time"]
            row(bench, "%.2f %s" % (ours, unit), "%.2f %s" % (r[floor_key], unit), r["ratio"], target,
                r["ratio"] <= max_ratio)
            return
    failed(bench, target)

def md_rows(name, pattern, labels, max_ms, max_ratio):
    """A benchmark that prints its own line: '| ... | ours ms | floor ms | ratio | target |'."""
    target = "<= %g ms, <= %gx" % (max_ms, max_ratio)
    found = re.findall(pattern, text(name))
    if not found or not ok(name):
        for label in labels:
            failed(label, target)
        return
    for label, (ours, floor, ratio) in zip(labels, found):
        ours, floor, ratio = float(ours), float(floor), float(ratio)
        row(label, "%.2f ms" % ours, "%.2f ms" % floor, ratio, target, ours <= max_ms and ratio <= max_ratio)

for name in names:
    if name == "kb_bench":
        # Its own table: work, keelbook, floor, ratio, target and met/MISSED.
        line = re.compile(r"^(\S.{0,35}?)\s+([\d.]+)( ms)?\s+([\d.]+)(?: ms)?\s+([\d.]+)x\s+(.*?)\s*(met|MISSED)$")
        seen = 0
        for l in text(name).splitlines():
            m = line.match(l)
            if m:
                unit = m.group(3) or (" MiB" if "MiB" in m.group(1) else "")
                label = m.group(1).replace(" (MiB)", "")
                rows.append((label, m.group(2) + unit, m.group(4) + unit,
                             m.group(5), m.group(6).lstrip(", "), "met" if m.group(7) == "met" else "NOT met"))
                seen += 1
        if not seen:
            failed("kb_bench (start, renumbering, moves, older log, AddNew)", "see kb_bench.txt")
    elif name == "profile_frame":
        md_rows(name, r"\|\s*([\d.]+) ms \|\s*([\d.]+) ms \|\s*([\d.]+) \| <= 16 ms", ["profile frame, 4-hour dive"],
                16, 3)
    elif name == "logbook_page":
        md_rows(name, r"\|\s*([\d.]+) ms \|\s*([\d.]+) ms \|\s*([\d.]+) \| <= 200 ms", ["logbook page to PDF"], 200, 3)
    elif name == "history_queries":
        found = dict((n, v) for n, *v in re.findall(r"\| (\w+) \| ([\d.]+) ms \| ([\d.]+) ms \| ([\d.]+) \|", text(name)))
        for key, label in (("HistoryLoad", "History view load"), ("QueryRun", "Queries view run")):
            if key in found and ok(name):
                ours, floor, ratio = map(float, found[key])
                row(label, "%.2f ms" % ours, "%.2f ms" % floor, ratio, "<= 100 ms, <= 3x", ours <= 100 and ratio <= 3)
            else:
                failed(label, "<= 100 ms, <= 3x")
    elif name == "dives_dropdown":
        m = re.search(r"dives drop-down fill\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)", text(name))
        if m and ok(name):
            ours, floor, ratio = map(float, m.groups())
            row("dives drop-down fill", "%.1f ms" % ours, "%.1f ms" % floor, ratio, "<= 3x", ratio <= 3)
        else:
            failed("dives drop-down fill", "<= 3x")
    elif name == "download_read":
        counter_run(name, "memory read at 38,400 baud", "real_time", "bound_s", 1.10)
    elif name == "bench_dl7_import":
        counter_run(name, "DL7 import, 1,000 dives", "real_time", "floor_s", 2)
    elif name == "save_dives":
        counter_run(name, "saving 256 downloaded dives", "keelbook_s", "floor_s", 2)
    else:
        # A benchmark this script does not know yet: its ratio counter, if any.
        found = False
        for r in runs(name):
            if "ratio" in r and not r.get("error_occurred"):
                floor = next((r[k] for k in r if k.startswith("floor")), float("nan"))
                rows.append((name + ": " + r["name"], "%.3g %s" % (r["real_time"], r.get("time_unit", "")),
                             "%.3g" % floor, "%.2f" % r["ratio"], "see bench/README.md", "-"))
                found = True
        if not found:
            failed(name, "see bench/README.md")

heads = ("benchmark", "ours", "floor", "ratio", "target", "")
widths = [max(len(str(r[i])) for r in rows + [heads]) for i in range(6)]
print()
for r in [heads] + rows:
    print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
met = sum(1 for r in rows if r[5] == "met")
print("\n%d of %d targets met" % (met, len(rows)))
EOF
