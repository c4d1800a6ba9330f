#!/bin/sh
# The release archives, made by tools/make-release (inside a Debian 11 root), unpacked and
# checked as a viewer would get them, on the X display in $DISPLAY, as root:
#   release_archive.sh <source folder> <build folder> <intro_screenshot_check> <klov.html>
# (the last is the browser build's page to pack).
# - Each unpacks to one top folder with the programs, the data, klov.html, lib/ and the
#   texts; lib/ holds SDL 1.2 and libmikmod alone, each with its licence text.
# - Every ELF file asks for no GLIBC_ version above 2.29, no GLIBCXX_ version above Debian
#   11's, and only for libraries in lib/ or in the system set (make-release --system-libs).
# - Here: SDL 1.2 and libmikmod are loaded from lib/; klov4402 started from an unrelated
#   folder shows the scene and ends on Q; the texts keep their line limits; klov.png is
#   640 x 480.
# - Inside minimal Debian 11, 12 and 13 roots that hold only libx11-6, libxext6,
#   libasound2 and libpulse0: every library resolves; klov4402 --frames 120 shows the scene,
#   ends with status 0 and says nothing but that it runs silent (there is no sound card);
#   klov-capture --frames 30 writes the same PNG as this build's klov-capture.
# The Debian roots, the release build and its libraries are kept in <build>/release, so a
# second run makes none of them again; the unpacked archive is left in <build>/release/unpacked
# for release_page, which opens its klov.html in chromium.
set -u
source=$1
build=$2
checker=$3
html=$4
here=$(dirname "$0")
data=$source/data
. "$here/e2e_common.sh"

version=$(sed -n 's/^project(klov VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
name=klov-$version-linux-x86_64
cache=$build/release
roots=$cache/roots
# The newest symbol versions the archive may ask for: glibc 2.29 (the floor klov.txt names)
# and the C++ library of Debian 11 (read from the Debian 11 root below).
glibc_floor=2.29

rm -rf "$cache/unpacked"
KLOV_RELEASE_WINDOWS=no "$source/tools/make-release" --work "$cache" --html "$html" --out "$work/dist" \
    >"$work/make.log" 2>&1 || {
    tail -30 "$work/make.log"
    fail_now "tools/make-release"
}
system_libs=$("$source/tools/make-release" --system-libs) || fail_now "make-release --system-libs"

# The Debian roots the archive is tried in: minbase and the four client libraries.
for suite in bullseye bookworm trixie; do
    asound=libasound2
    [ $suite = trixie ] && asound=libasound2t64
    "$source/tools/debian-root" make $suite "$roots/$suite" libx11-6 libxext6 $asound libpulse0 \
        >"$work/root-$suite.log" 2>&1 || {
        cat "$work/root-$suite.log"
        fail_now "cannot make the Debian $suite root"
    }
done
glibcxx_floor=$(tr -c '[:print:]' '\n' <"$roots/bullseye/usr/lib/x86_64-linux-gnu/libstdc++.so.6" |
    grep -E '^GLIBCXX_[0-9.]+$' | sed 's/GLIBCXX_//' | sort -V | tail -n 1)
[ -n "$glibcxx_floor" ] || fail_now "no GLIBCXX_ version in Debian 11's libstdc++"

# version_above VERSION FLOOR: true when VERSION is newer than FLOOR.
version_above() {
    [ "$1" != "$2" ] && [ "$(printf '%s\n%s\n' "$1" "$2" | sort -V | tail -n 1)" = "$1" ]
}
is_system_lib() {
    for system_lib in $system_libs; do
        [ "$1" = "$system_lib" ] && return 0
    done
    return 1
}

# Every ELF file's symbol versions and libraries.
check_elf_files() {
    top=$1
    elves=0
    for object in $(find "$top" -type f | sort); do
        [ "$(head -c 4 "$object" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
        elves=$((elves + 1))
        file=${object#"$top"/}
        readelf -V "$object" >"$work/versions" 2>&1 || fail "readelf -V $file"
        for v in $(grep -o 'GLIBC_[0-9][0-9.]*' "$work/versions" | sed 's/GLIBC_//' | sort -u); do
            version_above "$v" $glibc_floor && fail "$file asks for GLIBC_$v (floor $glibc_floor)"
        done
        grep -q GLIBC_PRIVATE "$work/versions" && fail "$file asks for GLIBC_PRIVATE"
        for v in $(grep -o 'GLIBCXX_[0-9][0-9.]*' "$work/versions" | sed 's/GLIBCXX_//' | sort -u); do
            version_above "$v" "$glibcxx_floor" &&
                fail "$file asks for GLIBCXX_$v (Debian 11 has $glibcxx_floor)"
        done
        for soname in $(readelf -d "$object" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
            [ -f "$top/lib/$soname" ] || is_system_lib "$soname" ||
                fail "$file needs $soname, neither in lib/ nor the system's"
        done
    done
    [ "$elves" = 5 ] || fail "$elves ELF files, not the three programs and two libraries"
}

check_lib_folder() {
    top=$1
    libs=$(cd "$top/lib" && ls | tr '\n' ' ')
    [ "$libs" = "LICENSES libSDL-1.2.so.0 libmikmod.so.3 " ] ||
        fail "lib/ holds $libs, not just SDL 1.2 and libmikmod"
    unwanted=$(ls "$top/lib" | grep -iE 'sdl2|openal|sndio|caca|slang|ncurses|tinfo')
    [ -z "$unwanted" ] || fail "lib/ holds $unwanted"
    # Every bundled library has its package's licence text.
    for lib in "$top"/lib/*.so*; do
        package=$(awk -v s="$(basename "$lib")" '$1 == s { print $2 }' "$top/lib/LICENSES/packages.txt")
        [ -n "$package" ] && [ -s "$top/lib/LICENSES/$package.copyright" ] ||
            fail "no licence text for $(basename "$lib")"
    done
}

# What the dynamic loader really opens here, with no help from the environment.
check_loaded_here() {
    top=$1
    for program in klov4400 klov4402 klov-capture; do
        (cd "$work" && env -u LD_LIBRARY_PATH LD_DEBUG=libs "$top/$program" --version \
            >/dev/null 2>"$work/ld.log") || fail "$program --version"
        for lib in libSDL-1.2.so.0 libmikmod.so.3; do
            grep -q "calling init: $top/lib/$lib\$" "$work/ld.log" ||
                fail "$program does not load $lib from lib/: $(grep "calling init: .*/$lib" "$work/ld.log")"
        done
    done
}

check_texts() {
    top=$1
    diz=$top/file_id.diz
    [ "$(wc -l <"$diz")" -le 10 ] || fail "file_id.diz has $(wc -l <"$diz") lines"
    awk 'length > 45 { print "file_id.diz line " NR " has " length " characters"; bad = 1 }
         END { exit bad }' "$diz" || fail "file_id.diz lines longer than 45"
    LC_ALL=C grep -n '[^ -~]' "$diz" && fail "file_id.diz is not plain 7-bit ASCII"
    LC_ALL=C.UTF-8 awk 'length > 79 { print "klov.txt line " NR " has " length " characters"; bad = 1 }
         END { exit bad }' "$top/klov.txt" || fail "klov.txt lines longer than 79"
    # The text names every option the programs take.
    for program in klov4402 klov-capture; do
        for option in $("$top/$program" --help | grep -o -- '^ *--[a-z]*' | tr -d ' '); do
            grep -q -- "$option" "$top/klov.txt" || fail "klov.txt does not mention $program $option"
        done
    done
    size=$(identify -format '%w x %h' "$top/klov.png") || fail "klov.png is no picture"
    [ "$size" = "640 x 480" ] || fail "klov.png is $size, not 640 x 480"
}

for kind in tar.gz zip; do
    archive=$work/dist/$name.$kind
    [ -f "$archive" ] || fail_now "no $name.$kind"
    unpacked=$work/$kind
    mkdir "$unpacked"
    case $kind in
    tar.gz) tar -C "$unpacked" -xzf "$archive" ;;
    zip) (cd "$unpacked" && unzip -q "$archive") ;;
    esac || fail_now "cannot unpack $name.$kind"
    [ "$(ls -A "$unpacked")" = "$name" ] || fail_now "$name.$kind does not hold just the folder $name"
    top=$unpacked/$name

    for f in klov4400 klov4402 klov-capture; do
        [ -x "$top/$f" ] || fail "$kind: $f is missing or not executable"
    done
    for f in "$data"/*.ppm "$data"/*.pbm "$data"/*.xm; do
        cmp -s "$f" "$top/$(basename "$f")" || fail "$kind: $(basename "$f") is not the data file"
    done
    for f in LICENSE klov.txt file_id.diz klov.png lib/LICENSES/packages.txt; do
        [ -s "$top/$f" ] || fail "$kind: $f is missing"
    done
    cmp -s "$html" "$top/klov.html" || fail "$kind: klov.html is not the browser build's page"
    videos=$(find "$top" -name '*.mp4' -o -name '*.mkv' -o -name '*.webm' -o -name '*.avi' -o -name '*.y4m')
    [ -z "$videos" ] || fail "$kind: a video in the archive: $videos"

    check_lib_folder "$top"
    check_elf_files "$top"
    check_loaded_here "$top"
    check_texts "$top"
    sh "$here/intro_elsewhere.sh" "$top/klov4402" "$checker" "$data" || fail "$kind: klov4402 run"
done
diff -r "$work/tar.gz/$name" "$work/zip/$name" || fail "the two archives differ"

# The picture this build's own klov-capture makes, to compare with the roots' ones.
mkdir "$work/here"
(cd "$work/here" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$build/klov-capture" --data "$data" --frames 30 --quiet x.png) || fail_now "klov-capture here"

# in_root COMMAND...: runs in the root of $suite, with the archive's folder in /opt/klov and
# the folder $run in /tmp/run; the command becomes the process.
top=$work/tar.gz/$name
in_root() {
    exec "$source/tools/debian-root" run "$roots/$suite" --bind "$top:/opt/klov" --bind "$run:/tmp/run" "$@"
}
for suite in bullseye bookworm trixie; do
    run=$work/$suite
    mkdir "$run"
    (in_root sh -c 'for f in /opt/klov/klov4400 /opt/klov/klov4402 /opt/klov/klov-capture /opt/klov/lib/*.so*
        do echo "$f:"; ldd "$f"; done') >"$run/ldd" 2>&1 || fail "$suite: ldd"
    grep -q 'not found' "$run/ldd" && fail "$suite: $(grep -e 'not found' -e '^/' "$run/ldd")"

    (in_root sh -c 'cd /tmp/run && exec /opt/klov/klov-capture --frames 30 x.png') >"$run/capture.log" 2>&1 ||
        fail "$suite: klov-capture: $(cat "$run/capture.log")"
    cmp -s "$run/x.png" "$work/here/x.png" || fail "$suite: klov-capture's picture differs from this build's"

    # Paced, so that the window stands long enough to be looked at.
    (in_root sh -c 'cd /tmp/run && exec /opt/klov/klov4402 --fps 20 --frames 120') \
        >"$work/out" 2>"$work/err" &
    pid=$!
    if wait_window KLOV4402; then
        scene_shot "$checker" "$data" "$suite" 0 || fail "$suite: the screenshot does not show the scene"
    else
        fail "$suite: no KLOV4402 window"
    fi
    finish 60
    [ "$status" = 0 ] || fail "$suite: klov4402 --frames 120 ended with status $status"
    [ -s "$work/out" ] && fail "$suite: klov4402 wrote on standard output: $(cat "$work/out")"
    said=$(grep -v -e '^Could not initialize sound$' -e '^Reason: ' "$work/err")
    [ -z "$said" ] || fail "$suite: klov4402 said more than that it runs silent: $said"
    grep -q 'error while loading shared libraries' "$work/err" "$run/capture.log" &&
        fail "$suite: error while loading shared libraries"
    pass "Debian $suite: the libraries resolve, the scene shows, the capture is the same"
done

[ "$failures" = 0 ] && cp -a "$top" "$cache/unpacked"
e2e_end "both archives unpack to $name and run here and on Debian 11, 12 and 13 with the four client libraries"
