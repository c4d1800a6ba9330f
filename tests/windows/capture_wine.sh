#!/bin/sh
# klov-capture.exe under Wine against the native klov-capture: frames 1, 120 and 600 and
# the sound of 300 frames byte for byte; and the program found with its data beside it,
# in a folder with a space and a non-ASCII letter in its name, started from another folder.
# Usage: capture_wine.sh <klov-capture.exe> <native klov-capture> <data folder>
set -u
exe=$1
native=$2
data=$3
. "$(dirname "$0")/../e2e_common.sh"
[ -x "$native" ] || fail_now "no native klov-capture at $native (build it first)"

cd "$work" || exit 1
for n in 1 120 600; do
    "$native" --quiet --data "$data" --frames "$n" "native-$n.png" || fail_now "native frame $n"
    wine "$exe" --quiet --data "$data" --frames "$n" "windows-$n.png" >"$work/out" 2>"$work/err" ||
        fail_now "klov-capture.exe frame $n"
    if cmp -s "native-$n.png" "windows-$n.png"; then
        pass "frame $n is the native one"
    else
        fail "frame $n differs from the native one"
    fi
done
# The sound needs a video beside it: a small one, which checks the frame fit as well.
"$native" --quiet --data "$data" --frames 300 --size 64x48 native.y4m || fail_now "native sound"
wine "$exe" --quiet --data "$data" --frames 300 --size 64x48 windows.y4m >"$work/out" 2>"$work/err" ||
    fail_now "klov-capture.exe sound"
cmp -s native.wav windows.wav && pass "the sound of 300 frames is the native one" ||
    fail "the sound of 300 frames differs"
cmp -s native.y4m windows.y4m && pass "300 small frames are the native ones" ||
    fail "300 small frames differ"

# Beside its data, started from elsewhere, under a name that needs UTF-8.
app="$work/Programme/klöv 2008"
mkdir -p "$app" "$work/elsewhere"
cp "$exe" "$data"/*.ppm "$data"/*.pbm "$data"/*.xm "$app/"
if (cd "$work/elsewhere" && wine "$app/klov-capture.exe" --quiet --frames 120 "bild ä.png") \
    >"$work/out" 2>"$work/err" && cmp -s native-120.png "$work/elsewhere/bild ä.png"; then
    pass "the data found beside the program, from another folder"
else
    fail "the program beside its data, from another folder:"
    cat "$work/out" "$work/err" >&2
fi
e2e_end "klov-capture.exe under Wine makes the native frames and sound"
