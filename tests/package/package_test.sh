#!/usr/bin/env bash
# The Debian package as a user gets it: CPack builds it from the build tree, dpkg -x unpacks it into
# a temporary root, and there the desktop entry, icon, AppStream metainfo and man page must be
# valid, the installed program must convert a statement, pass its own --check and answer --help
# and --version without a display, and start its window from the module installed with it.
#   package_test.sh BUILD_DIR TEST_DATA_DIR LIBDIR   (LIBDIR: CMAKE_INSTALL_LIBDIR, lib/<triplet>)
set -euo pipefail
BUILD=$1
DATA=$2
LIBDIR=$3
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$BUILD" && cpack -G DEB -B "$WORK/cpack" >"$WORK/cpack.log" 2>&1) || { cat "$WORK/cpack.log"; fail "cpack"; }
DEB=$(ls "$WORK"/cpack/tallyrix_*.deb)
dpkg-deb --field "$DEB" Package Depends | tee "$WORK/fields"
# The window module is scanned too: its Qt Widgets and Qt Gui are dependencies of the package.
for lib in libqt6core6 libqt6gui6 libqt6widgets6; do
    grep -q "^Depends:.*$lib" "$WORK/fields" || fail "the package does not depend on $lib"
done
ROOT=$WORK/root
dpkg -x "$DEB" "$ROOT"

ID=com.korvane.Tallyrix
MODULE=usr/$LIBDIR/tallyrix/tallyrix_window.so
for f in usr/bin/tallyrix $MODULE usr/share/applications/$ID.desktop usr/share/icons/hicolor/scalable/apps/$ID.svg \
         usr/share/metainfo/$ID.metainfo.xml usr/share/man/man1/tallyrix.1; do
    [ -f "$ROOT/$f" ] || fail "$f is not in the package"
done
# Nothing else: no other libraries, headers or test programs.
EXTRA=$(cd "$ROOT" && find . -type f |
        grep -v -e '^./usr/bin/tallyrix$' -e "^./$MODULE\$" -e '^./usr/share/' || true)
[ -z "$EXTRA" ] || fail "unexpected files: $EXTRA"

appstreamcli validate --no-net --strict "$ROOT/usr/share/metainfo/$ID.metainfo.xml" || fail "metainfo"
desktop-file-validate "$ROOT/usr/share/applications/$ID.desktop" || fail "desktop entry"
grep -q '^MimeType=.*text/csv.*application/vnd.ms-excel.*spreadsheetml.sheet' \
    "$ROOT/usr/share/applications/$ID.desktop" || fail "no Open with for CSV and Excel files"
grep -q '<svg' "$ROOT/usr/share/icons/hicolor/scalable/apps/$ID.svg" || fail "icon"
MANWARN=$(groff -man -ww -z "$ROOT/usr/share/man/man1/tallyrix.1" 2>&1)
[ -z "$MANWARN" ] || fail "man page: $MANWARN"
for word in "QUIET CONVERSION" "\\\\-\\\\-check" "Korvane" "EXIT STATUS"; do
    grep -q "$word" "$ROOT/usr/share/man/man1/tallyrix.1" || fail "man page lacks $word"
done

# The installed program, with its own settings folder and no display.
export XDG_CONFIG_HOME=$WORK/config HOME=$WORK/home LC_ALL=C.UTF-8 TZ=UTC
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
EXE=$ROOT/usr/bin/tallyrix
VERSION=$("$EXE" --version) || fail "--version"
[[ $VERSION =~ ^Tallyrix\ [0-9]+\.[0-9]+\.[0-9]+ ]] || fail "--version printed: $VERSION"
"$EXE" --help | grep -q -- '--check FILE.qbo' || fail "--help"

"$EXE" "$DATA/e2e/checking_comma.csv" "$WORK/march.qbo" 2>"$WORK/err" || fail "conversion: $(cat "$WORK/err")"
[ ! -s "$WORK/err" ] || fail "conversion said: $(cat "$WORK/err")"
"$EXE" --check "$WORK/march.qbo" >"$WORK/check" || fail "--check: $(cat "$WORK/check")"
# The rows of the fixture, as the file holds them.
tr -d '\r' <"$WORK/march.qbo" >"$WORK/march.txt"
[ "$(grep -c '^<STMTTRN>$' "$WORK/march.txt")" = "$(($(wc -l <"$DATA/e2e/checking_comma.csv") - 1))" ] ||
    fail "not one transaction per row: $(grep -c '^<STMTTRN>$' "$WORK/march.txt")"
for line in '<TRNAMT>-54.21' '<TRNAMT>1500.00' '<INTU.BID>3000' '<ACCTTYPE>CHECKING'; do
    grep -qx -- "$line" "$WORK/march.txt" || fail "no line $line in the QBO file"
done
# An interactive start (without a screen) loads the window from the installed module and stays
# open until it is ended here.
QT_QPA_PLATFORM=offscreen "$EXE" 2>"$WORK/window-err" &
PID=$!
WINDOW=""
for _ in $(seq 600); do
    if grep -q "/$MODULE\$" "/proc/$PID/maps" 2>/dev/null && grep -q libQt6Widgets "/proc/$PID/maps"; then
        WINDOW=loaded
        break
    fi
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.1
done
kill "$PID" 2>/dev/null || true
wait "$PID" 2>/dev/null || true
[ -n "$WINDOW" ] || fail "the window did not start from $MODULE: $(cat "$WORK/window-err")"

echo "package test passed: $(basename "$DEB")"
