#!/bin/sh
# The windowed intro for Windows, under Wine on the X display in $DISPLAY (see
# with_xvfb.sh): e2e_wine.sh <klov4402.exe> <intro_screenshot_check> <data folder>
# The window shows the scene without the letters; a held Space shows them once (however
# long it is held), a second press hides them; Escape ends the program with status 0.
set -u
program=$1
checker=$2
data=$3
. "$(dirname "$0")/../e2e_common.sh"

# A Wine prefix of this test's own: Wine's desktop process, started by the first program of
# a prefix, keeps the display of that start (the other tests run without one). Its server
# ends with this test, as its X server does.
export WINEPREFIX="$WINEPREFIX-screen"
[ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1 || fail_now "cannot make the Wine prefix"
trap 'cleanup; wineserver -k 2>/dev/null' EXIT

# No sound card here: ALSA's null device, which Wine's sound driver opens like any other.
mkdir -p "$work/home"
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$work/home/.asoundrc"
export HOME="$work/home"

mkdir -p "$work/run"
cp "$program" "$data"/*.ppm "$data"/*.pbm "$data"/*.xm "$work/run/" || fail_now "cannot copy the program and its data"

(cd "$work/run" && exec wine ./klov4402.exe >"$work/out" 2>"$work/err") &
pid=$!
# Wine's first start in a prefix may take a while.
i=0
until wait_window KLOV4402 2>/dev/null; do
    i=$((i + 1))
    [ "$i" -lt 6 ] && running || fail_now "no KLOV4402 window"
done
point_at() {
    xdotool mousemove --window "$win" 320 240 2>/dev/null
    xdotool windowfocus --sync "$win" 2>/dev/null
}
point_at
sleep 1

# shown SPRITES NAME: the window shows the scene with (1) or without (0) the letters; a
# loaded machine may show the frame late, so it looks again a few times.
shown() {
    tries=0
    until sleep 0.5 && /usr/bin/import -window "$win" -depth 8 "ppm:$work/$2.ppm" &&
        "$checker" "$data" "$work/$2.ppm" "$1" >"$work/$2.log" 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -lt 8 ] || { cat "$work/$2.log"; return 1; }
    done
}

shown 0 start || fail_now "the first screenshot (the scene, no letters)"
pass "klov4402.exe shows the scene"
xdotool keydown space
sleep 0.5 # many frames: a key taken once a frame would toggle them back and forth
xdotool keyup space
shown 1 held || fail_now "a held Space did not show the letters once"
pass "a held Space shows the letters"
xdotool keydown space
sleep 0.05
xdotool keyup space
shown 0 again || fail_now "a second Space did not hide the letters"
pass "a second Space hides them"
end_on Escape
[ "$status" = 0 ] || fail_now "exit status $status after Escape"
ended_cleanly klov4402.exe Escape
e2e_end "klov4402.exe under Wine: the scene, the letters once a press, status 0 on Escape"
