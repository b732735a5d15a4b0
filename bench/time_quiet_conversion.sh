#!/usr/bin/env bash
# Times the quiet command-line conversion against a bare Python csv.reader pass over the same file.
#
#   bench/time_quiet_conversion.sh [ROWS...]     (default: 10000 100000 1000000)
#
# For every size a statement is made once by bench/make_statement.py and kept in $BENCH_DIR
# (default ${TMPDIR:-/tmp}/tallyrix-bench). Then, $RUNS times (default 5) and taking turns so that
# both see the same load on a shared machine, the program ($TALLYRIX, default build/bin/tallyrix of
# this source tree) converts it (LC_ALL=C.UTF-8, TZ=UTC, a settings folder and home of its own that
# a first run on an empty file filled before) and
#   /usr/bin/python3 -c 'import csv,sys; print(sum(1 for _ in csv.reader(open(sys.argv[1]))))' FILE
# reads it. Printed per size: the medians of wall time and peak resident memory of both, their
# ratio, and the transactions written; then t(largest)/t(10x smaller) where both sizes were run, and
# the program's start-up on an empty file (median of $STARTUP_RUNS runs, default 21), with its
# settings in place and as a first run that creates them.
#
# Each run is timed by bench/run_timed.py around the process alone; the same timer around /bin/true
# is printed too, as what starting a process costs here.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
sizes=("$@")
((${#sizes[@]})) || sizes=(10000 100000 1000000)
runs=${RUNS:-5}
startup_runs=${STARTUP_RUNS:-21}
program=${TALLYRIX:-$here/../build/bin/tallyrix}
bench_dir=${BENCH_DIR:-${TMPDIR:-/tmp}/tallyrix-bench}
python=/usr/bin/python3

for rows in "${sizes[@]}"; do
    [[ $rows =~ ^[0-9]+$ ]] || { echo "usage: $0 [ROWS...]" >&2; exit 2; }
done
[[ -x $program ]] || { echo "no program at $program (build it, or set TALLYRIX)" >&2; exit 2; }
[[ -x $python ]] || { echo "$python is missing" >&2; exit 2; }

mkdir -p "$bench_dir"
work=$(mktemp -d "${TMPDIR:-/tmp}/tallyrix-time.XXXXXX")
trap 'rm -rf "$work"' EXIT
output=$work/out.qbo
echo "program: $program"

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Runs a command once; sets wall (seconds), rss (KB) and last_status.
measure() {
    read -r wall rss last_status < <("$python" "$here/run_timed.py" "$work/stdout" "$work/stderr" "$@")
}

# Converts a file into $output with the settings of $work (made on the first call).
convert() {
    rm -f "$output"
    mkdir -p "$work/config" "$work/home"
    XDG_CONFIG_HOME="$work/config" HOME="$work/home" LC_ALL=C.UTF-8 TZ=UTC measure "$program" "$1" "$output"
}

empty=$work/empty.csv
: >"$empty"
convert "$empty" # the first run: it creates the settings the runs below find

declare -A prog_wall
printf '%9s %10s %10s %8s %11s %11s %7s\n' rows program python ratio "prog RSS" "py RSS" written
for rows in "${sizes[@]}"; do
    input=$bench_dir/statement-$rows.csv
    if [[ ! -s $input ]]; then
        python3 "$here/make_statement.py" "$input.part" "$rows" >/dev/null
        mv "$input.part" "$input"
    fi
    pw=() pr=() yw=() yr=()
    for ((i = 1; i <= runs; i++)); do
        convert "$input"
        if [[ $last_status -ne 0 || -s $work/stderr ]]; then
            echo "conversion of $rows rows: exit $last_status" >&2
            cat "$work/stderr" >&2
        fi
        pw+=("$wall") pr+=("$rss")
        measure "$python" -c 'import csv,sys; print(sum(1 for _ in csv.reader(open(sys.argv[1]))))' "$input"
        yw+=("$wall") yr+=("$rss")
    done
    written=$(grep -c '<STMTTRN>' "$output" 2>/dev/null || true)
    p=$(median "${pw[@]}") y=$(median "${yw[@]}")
    prog_wall[$rows]=$p
    awk -v n="$rows" -v p="$p" -v y="$y" -v pr="$(median "${pr[@]}")" -v yr="$(median "${yr[@]}")" -v w="$written" \
        'BEGIN {printf "%9d %9.3fs %9.3fs %7.2fx %8.1f MB %8.1f MB %7s\n", n, p, y, p / y, pr / 1024, yr / 1024, w}'
done
for rows in "${sizes[@]}"; do
    small=$((rows / 10))
    if [[ -n ${prog_wall[$small]:-} ]]; then
        awk -v a="$rows" -v b="$small" -v ta="${prog_wall[$rows]}" -v tb="${prog_wall[$small]}" \
            'BEGIN {printf "t(%d) / t(%d) = %.2f\n", a, b, ta / tb}'
    fi
done

sw=() fw=() tw=()
for ((i = 1; i <= startup_runs; i++)); do
    convert "$empty"
    sw+=("$wall")
    rm -rf "${work:?}/config" "${work:?}/home"
    convert "$empty"
    fw+=("$wall")
    measure /bin/true
    tw+=("$wall")
done
awk -v s="$(median "${sw[@]}")" -v f="$(median "${fw[@]}")" -v t="$(median "${tw[@]}")" \
    'BEGIN {printf "start-up (empty file): %.1f ms; as a first run (creating the settings): %.1f ms; /bin/true: %.1f ms\n", s * 1000, f * 1000, t * 1000}'
