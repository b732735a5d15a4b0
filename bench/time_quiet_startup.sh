#!/usr/bin/env bash
# Times the start-up of a quiet conversion: an input without a single transaction, so the run is
# start-up, one failed detection and the messages on standard error (in the language of the
# locale, which reads that language's file).
#
#   bench/time_quiet_startup.sh [LOCALE...]      (default: C.UTF-8 de_DE.UTF-8)
#
# The program ($TALLYRIX, default build/bin/tallyrix of this source tree) runs $RUNS times per
# locale (default 40) with a fresh settings folder and home. Printed per locale: the median and the
# fastest wall time in milliseconds and the median peak resident memory.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
runs=${RUNS:-40}
program=${TALLYRIX:-$here/../build/bin/tallyrix}
[[ -x $program ]] || { echo "no program at $program (build it, or set TALLYRIX)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is missing (package time)" >&2; exit 2; }
locales=("$@")
((${#locales[@]})) || locales=(C.UTF-8 de_DE.UTF-8)

work=$(mktemp -d "${TMPDIR:-/tmp}/tallyrix-startup.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'Date,Description,Amount\n' >"$work/empty.csv"
echo "program: $program"

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

for locale in "${locales[@]}"; do
    ms=()
    rss=()
    for ((i = 1; i <= runs; i++)); do
        rm -rf "${work:?}/config" "${work:?}/home"
        mkdir -p "$work/config" "$work/home"
        start=$(date +%s%N)
        env XDG_CONFIG_HOME="$work/config" HOME="$work/home" LC_ALL="$locale" TZ=UTC \
            /usr/bin/time -f '%M' -o "$work/time" "$program" "$work/empty.csv" "$work/out.qbo" 2>"$work/stderr" || true
        end=$(date +%s%N)
        ms+=("$(( (end - start) / 1000 ))")
        rss+=("$(tail -n 1 "$work/time")")
    done
    printf '%-12s median %6.1f ms  fastest %6.1f ms  peak RSS %6.1f MB   first message: %s\n' "$locale" \
        "$(awk -v us="$(median "${ms[@]}")" 'BEGIN {print us / 1000}')" \
        "$(awk -v us="$(printf '%s\n' "${ms[@]}" | sort -g | head -n 1)" 'BEGIN {print us / 1000}')" \
        "$(awk -v kb="$(median "${rss[@]}")" 'BEGIN {print kb / 1024}')" \
        "$(head -n 1 "$work/stderr")"
done
