#!/usr/bin/env bash
# The main window with a large statement, under Xvfb: the longest gap between processed events
# while it loads, then scrolling and sorting times.
#   bench/time_window.sh [ROWS]     (default 1000000)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
LC_ALL=C.UTF-8 TZ=UTC xvfb-run -a -s '-screen 0 1280x900x24' "$here/../build/bench/window_bench" "${1:-1000000}"
