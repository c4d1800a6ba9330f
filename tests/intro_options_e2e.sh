#!/bin/sh
# The command line as a person uses it, on the X display in $DISPLAY (see with_xvfb.sh):
#   intro_options_e2e.sh <klov4402> <intro_screenshot_check> <scroll_position> <data folder>
#                        [<most processor time, per mille of a core, or - for no limit>]
# --fps 60 keeps 55 to 65 frames a second at under 10 % of a core (a sanitizer build is
# allowed more, as long as it plainly sleeps), measured once the scene shows, by the frame
# numbers two screenshots show; --frames ends by itself;
# a copy of the program beside its data starts from any folder; a --data folder without
# the files, and a start with no display, stop at once with one line; one Space press of
# 300 ms toggles the sprites once; a held P speeds the text up in every frame; at 4 frames
# a second a Space tap shorter than a frame toggles them once too.
set -u
program=$1
checker=$2
locate=$3
data=$4
most_load=${5:-100}
. "$(dirname "$0")/e2e_common.sh"
now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# An installed-looking copy: the program with its data in a data/ folder beside it, started
# from a folder that has nothing to do with it.
mkdir -p "$work/app/data" "$work/elsewhere" "$work/empty"
cp "$program" "$work/app/klov4402"
cp "$data"/*.ppm "$data"/*.pbm "$work/app/data/"
app="$work/app/klov4402"

# start ARGS...: starts the copy from the unrelated folder and waits for its window.
start() {
    (cd "$work/elsewhere" && exec "$app" "$@") >"$work/out" 2>"$work/err" &
    pid=$!
    wait_window KLOV4402 || return 1
    xdotool mousemove --window "$win" 320 240 2>/dev/null
}
shoot() {
    /usr/bin/import -window "$win" -depth 8 "ppm:$work/$1.ppm"
}
# 1. --frames ends by itself, with status 0.
(cd "$work/elsewhere" && exec timeout 60 "$app" --fps 60 --frames 60) >"$work/out" 2>"$work/err"
status=$?
if [ "$status" -eq 0 ]; then
    pass "--frames 60 ended by itself with status 0"
else
    fail "--frames 60 ended with status $status"
    cat "$work/err" >&2
fi

if start --fps 60; then
    pass "the copy beside its data started from another folder"

    # 2. The scene, from the unrelated folder.
    if shows "$checker" "$data" start 0; then
        pass "the scene shows, without sprites"
    else
        fail "the first screenshots are not the scene without sprites"
    fi

    # Pacing, over a window that starts once the scene shows: the frames between two
    # screenshots and the processor time between them. A screenshot takes a while on a
    # loaded machine, and its frame was on the screen at some moment while it was taken:
    # the rate lies between the frames over the longest and over the shortest span the
    # shots allow, and that range must meet 55 to 65.
    ticks=$(getconf CLK_TCK)
    cpu() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
    a0=$(now_ms)
    shot_frame "$checker" "$data" rate0 0
    f0=$frame
    a1=$(now_ms)
    c0=$(cpu)
    sleep 4 # the measuring window
    c1=$(cpu)
    b0=$(now_ms)
    shot_frame "$checker" "$data" rate1 0
    f1=$frame
    b1=$(now_ms)
    t0=$(((a0 + a1) / 2))
    t1=$(((b0 + b1) / 2))
    if [ -n "$f0" ] && [ -n "$f1" ]; then
        n=$(((f1 - f0 + 15360) % 15360))
        rate=$((n * 1000 * 10 / (t1 - t0))) # tenths of a frame a second
        low=$((n * 1000 * 10 / (b1 - a0)))
        high=$((n * 1000 * 10 / (b0 - a1)))
        said="$((rate / 10)).$((rate % 10)) frames a second ($n frames in $((t1 - t0)) ms; $((low / 10)) to $((high / 10)) as the shots allow)"
        if [ "$low" -le 650 ] && [ "$high" -ge 550 ]; then
            pass "--fps 60 gave $said"
        else
            fail "--fps 60 gave $said"
        fi
    else
        fail "the pacing screenshots do not tell their frames: $(cat "$work/rate0.log" "$work/rate1.log")"
    fi
    # Per mille of one core.
    load=$(((c1 - c0) * 1000 * 1000 / ticks / (t1 - t0)))
    if [ "$most_load" = - ]; then
        pass "--fps 60 used $((load / 10)).$((load % 10)) % of a core (not judged in this build)"
    elif [ "$load" -lt "$most_load" ]; then
        pass "--fps 60 used $((load / 10)).$((load % 10)) % of a core"
    else
        fail "--fps 60 used $((load / 10)).$((load % 10)) % of a core"
    fi

    # 3. A Space press of 300 ms (18 frames) toggles the sprites once, and again once.
    for expect in 1 0; do
        xdotool keydown space
        sleep 0.3 # the press itself
        xdotool keyup space
        if shows "$checker" "$data" "space$expect" "$expect" >/dev/null; then
            pass "a 300 ms Space press left the sprites $( [ $expect = 1 ] && echo on || echo off)"
        else
            fail "a 300 ms Space press did not toggle the sprites once (expected $expect)"
        fi
    done

    # 4. P held for half a second: the text then runs at 30 or more pixels a frame. Two
    # pictures about a second apart tell the speed (in pixels a second, by the times of the
    # shots): about 60 pixels before, over 900 after.
    distance() {
        ta=$(now_ms)
        shoot "$1a"
        sleep 1 # the measuring window
        tb=$(now_ms)
        shoot "$1b"
        a=$("$locate" "$data" "$work/$1a.ppm") && b=$("$locate" "$data" "$work/$1b.ppm") ||
            return 1
        d=$((((b - a + 7192) % 7192) * 1000 / (tb - ta)))
    }
    if distance slow; then
        slow=$d
        xdotool keydown p
        sleep 0.5 # the hold itself
        xdotool keyup p
        shows "$checker" "$data" held 0 >/dev/null # the key has been seen
        if distance fast; then
            if [ "$slow" -ge 30 ] && [ "$slow" -le 120 ] && [ "$d" -ge 900 ]; then
                pass "a held P sped the text from $slow to $d pixels a second"
            else
                fail "the text moved $slow pixels a second before P was held, $d after"
            fi
        else
            fail "no text line found after P"
        fi
    else
        fail "no text line found in the screenshots"
    fi
    end_on q
    [ "$status" = 0 ] && pass "Q ended it with status 0" || fail "status $status after Q"
else
    fail "the copy beside its data did not start from another folder"
fi

# 5. A wrong option: the problem and the usage on standard error, status 2, nothing opened
# (it ends at once, even with no display to open).
(cd "$work/elsewhere" && exec env -u DISPLAY timeout 10 "$app" --fps 0) >"$work/out" 2>"$work/err"
status=$?
if [ "$status" -eq 2 ] && [ "$(head -n 1 "$work/err")" = 'klov4402: --fps: "0" is not a whole number from 1 to 1000' ] &&
    grep -q '^Usage: klov4402 \[OPTION\]' "$work/err" && [ ! -s "$work/out" ]; then
    pass "a wrong value: the problem, the usage and status 2"
else
    fail "a wrong value: status $status; standard error: $(cat "$work/err")"
fi
(cd "$work/elsewhere" && exec env -u DISPLAY timeout 10 "$app" --help) >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 0 ] && grep -q -- '--fps N' "$work/out" && [ ! -s "$work/err" ] &&
    pass "--help: the usage and status 0" || fail "--help: status $status"

# 6. A --data folder without the files: one message, status 1, no window.
t0=$(now_ms)
(cd "$work/elsewhere" && exec timeout 10 "$app" --data "$work/empty") >"$work/out" 2>"$work/err"
status=$?
expected="klov4402: the data files (font8x8.pbm and the pictures) are not in $work/empty"
if [ "$status" -eq 1 ] && [ "$(cat "$work/err")" = "$expected" ] && [ ! -s "$work/out" ] &&
    [ $(($(now_ms) - t0)) -lt 2000 ]; then
    pass "--data without the files: the message and status 1"
else
    fail "--data without the files: status $status, standard error: $(cat "$work/err")"
fi

# 7. No display and no driver chosen: a clear no within 2 s, nothing on standard output.
# A driver chosen by name (dummy) still runs.
(cd "$work/elsewhere" && exec env -u DISPLAY -u SDL_VIDEODRIVER timeout 2 "$app") \
    >"$work/out" 2>"$work/err" </dev/null
status=$?
# (SDL 1.2 over SDL2 may add a line of its own about the session's runtime folder.)
if [ "$status" -eq 1 ] && [ "$(grep -c '^KLOV4402:' "$work/err")" -eq 1 ] &&
    grep -q '^KLOV4402: no display to show the intro on .*DISPLAY.*SDL_VIDEODRIVER' "$work/err" &&
    [ ! -s "$work/out" ]; then
    pass "no display: $(cat "$work/err")"
else
    fail "no display: status $status; standard error: $(cat "$work/err"); standard output: $(head -c 200 "$work/out")"
fi
(cd "$work/elsewhere" && exec env -u DISPLAY SDL_VIDEODRIVER=dummy timeout 20 "$app" --frames 30) \
    >"$work/out" 2>"$work/err" </dev/null
status=$?
[ "$status" -eq 0 ] && pass "SDL_VIDEODRIVER=dummy chosen by name still runs" ||
    fail "SDL_VIDEODRIVER=dummy: status $status; $(cat "$work/err")"

# 8. At 4 frames a second (250 ms a frame) a Space tap of 30 ms falls between two frames:
# it toggles the sprites once all the same, on and then off.
if start --fps 4; then
    # The text scrolls in from the right edge and the checker needs some of it to tell the
    # frame: a held P brings it in within a few frames instead of a minute.
    xdotool keydown p
    sleep 2 # the hold itself
    xdotool keyup p
    shows "$checker" "$data" in 0 2 >/dev/null || fail "no scene at --fps 4"
    for expect in 1 0; do
        xdotool keydown space
        sleep 0.03 # the tap itself, shorter than a frame
        xdotool keyup space
        if shows "$checker" "$data" "tap$expect" "$expect" 2 >/dev/null; then
            pass "at --fps 4 a 30 ms Space tap left the sprites $( [ $expect = 1 ] && echo on || echo off)"
        else
            fail "at --fps 4 a 30 ms Space tap did not toggle the sprites once (expected $expect)"
        fi
    done
    end_on q
    [ "$status" = 0 ] && pass "Q ended it with status 0" || fail "status $status after Q"
else
    fail "the copy did not start at --fps 4"
fi

e2e_end "every command-line case passed"
