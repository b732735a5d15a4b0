#!/usr/bin/env bash
# Times the quiet command-line conversion of one large statement.
#
#   bench/time_quiet_conversion.sh [ROWS]        (ROWS defaults to 1000000, a file of about 70 MB)
#
# The statement is made once by bench/make_statement.py and kept in $BENCH_DIR (default
# ${TMPDIR:-/tmp}/tallyrix-bench) for later runs. The program ($TALLYRIX, default build/bin/tallyrix
# of this source tree) then converts it $RUNS times (default 3), each run under /usr/bin/time with a
# fresh settings folder and home, LC_ALL=C.UTF-8 and TZ=UTC. Printed: every run's wall time and
# peak resident memory, their medians, and the number of transactions in the written file.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
rows=${1:-1000000}
runs=${RUNS:-3}
program=${TALLYRIX:-$here/../build/bin/tallyrix}
bench_dir=${BENCH_DIR:-${TMPDIR:-/tmp}/tallyrix-bench}

[[ $rows =~ ^[0-9]+$ ]] || { echo "usage: $0 [ROWS]" >&2; exit 2; }
[[ -x $program ]] || { echo "no program at $program (build it, or set TALLYRIX)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is missing (package time)" >&2; exit 2; }

mkdir -p "$bench_dir"
input=$bench_dir/statement-$rows.csv
if [[ ! -s $input ]]; then
    echo "writing $input ..."
    python3 "$here/make_statement.py" "$input.part" "$rows"
    mv "$input.part" "$input"
fi
echo "input: $input ($(( $(stat -c %s "$input") / 1048576 )) MB, $rows rows)"
echo "program: $program"

work=$(mktemp -d "${TMPDIR:-/tmp}/tallyrix-time.XXXXXX")
trap 'rm -rf "$work"' EXIT
output=$work/out.qbo

mb() { awk -v kb="$1" 'BEGIN {print kb / 1024}'; }

walls=()
rss_kb=()
for ((i = 1; i <= runs; i++)); do
    rm -rf "${work:?}/config" "${work:?}/home" "$output"
    mkdir -p "$work/config" "$work/home"
    status=0
    env XDG_CONFIG_HOME="$work/config" HOME="$work/home" LC_ALL=C.UTF-8 TZ=UTC \
        /usr/bin/time -f '%e %M' -o "$work/time" "$program" "$input" "$output" 2>"$work/stderr" || status=$?
    read -r wall rss <"$work/time" || { wall=0; rss=0; }
    if [[ $status -ne 0 || -s $work/stderr ]]; then
        echo "run $i: exit $status; standard error:" >&2
        cat "$work/stderr" >&2
    fi
    walls+=("$wall")
    rss_kb+=("$rss")
    printf 'run %d: %6.2f s  peak RSS %7.1f MB\n' "$i" "$wall" "$(mb "$rss")"
done

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
printf 'median: %6.2f s  peak RSS %7.1f MB\n' "$(median "${walls[@]}")" "$(mb "$(median "${rss_kb[@]}")")"
if [[ -f $output ]]; then
    echo "output: $(( $(stat -c %s "$output") / 1048576 )) MB, $(grep -c '<STMTTRN>' "$output" || true) transactions"
else
    echo "output: not written"
fi
