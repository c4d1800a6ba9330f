#!/bin/sh
# The Windows archive (tools/make-release-windows) unpacked in a fresh folder: its
# klov-capture.exe, started under Wine from an unrelated folder, finds its data beside itself
# and makes the native frame 600; klov4402.exe is in it; the texts keep their limits.
# Usage: release_wine.sh <source dir> <Windows build dir> <native klov-capture>
set -u
source_dir=$1
bin=$2
native=$3
. "$(dirname "$0")/../e2e_common.sh"

"$source_dir/tools/make-release-windows" --bin "$bin" --out "$work/dist" >"$work/out" 2>"$work/err" ||
    fail_now "make-release-windows failed"
zip=$(ls "$work"/dist/klov-*-windows-x86_64.zip) || fail_now "no archive"
mkdir -p "$work/unpacked" "$work/elsewhere"
(cd "$work/unpacked" && unzip -q "$zip") || fail_now "cannot unpack $zip"
top=$(ls -d "$work"/unpacked/klov-*-windows-x86_64) || fail_now "no top folder"
for f in klov4400.exe klov4402.exe klov-capture.exe font8x8.pbm vemlotra.xm klov.txt file_id.diz \
    LICENSE.txt LICENSES/libsdl1.2.txt LICENSES/libmikmod.txt; do
    [ -f "$top/$f" ] || fail "$f is not in the archive"
done
if (cd "$work/elsewhere" && wine "$top/klov-capture.exe" --quiet --frames 600 frame.png) \
    >"$work/out" 2>"$work/err" && "$native" --quiet --data "$source_dir/data" --frames 600 "$work/native.png" &&
    cmp -s "$work/native.png" "$work/elsewhere/frame.png"; then
    pass "the archive's klov-capture.exe, from an unrelated folder, makes the native frame 600"
else
    fail "the archive's klov-capture.exe from an unrelated folder:"
    cat "$work/out" "$work/err" >&2
fi
# Windows line ends; 79 characters a line in klov.txt, 10 lines of 45 in file_id.diz.
tr -d '\r' <"$top/klov.txt" | awk 'length > 79 { bad = 1 } END { exit bad }' || fail "klov.txt has a line over 79 characters"
[ "$(tr -d '\r' <"$top/file_id.diz" | awk 'length > 45' | wc -l)" = 0 ] &&
    [ "$(wc -l <"$top/file_id.diz")" -le 10 ] || fail "file_id.diz is over 10 lines of 45"
grep -q "$(printf '\r')\$" "$top/klov.txt" || fail "klov.txt has no Windows line ends"
e2e_end "the Windows archive runs from an unrelated folder"
