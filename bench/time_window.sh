#!/usr/bin/env bash
# The windows under load, under Xvfb: the main window with a large statement (the longest gap
# between processed events while it loads, then scrolling and sorting times), and the bank ID
# lookup filtered while typing over a 50,000-line directory.
#   bench/time_window.sh [ROWS]     (default 1000000)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
run() { LC_ALL=C.UTF-8 TZ=UTC xvfb-run -a -s '-screen 0 1280x900x24' "$@"; }
run "$here/../build/bench/window_bench" "${1:-1000000}"
run "$here/../build/bench/fidir_bench" 50000
