#!/usr/bin/env bash
# check_install.sh BUILD_DIR STAGE DATA_FROM_BIN: installs BUILD_DIR into the prefix STAGE and
# checks the installed tree: its file list, the programs run from there, the help library where
# the editor looks for it, the man pages, the desktop entry, the icons, the AppStream metadata
# and the package's changelog and copyright file.
set -euo pipefail
build=$1 stage=$2 data_from_bin=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$stage"
cmake --install "$build" --prefix "$stage" >/dev/null

expected=$(cat <<'LIST'
bin/zarnpm
bin/zarnpm-mkboard
bin/zarnpm-run
share/applications/zarnpm.desktop
share/doc/zarnpm/README.md
share/doc/zarnpm/changelog.Debian.gz
share/doc/zarnpm/copyright
share/doc/zarnpm/guide.md
share/doc/zarnpm/images/zarnpm-sample-board.png
share/icons/hicolor/128x128/apps/zarnpm.png
share/icons/hicolor/16x16/apps/zarnpm.png
share/icons/hicolor/22x22/apps/zarnpm.png
share/icons/hicolor/24x24/apps/zarnpm.png
share/icons/hicolor/256x256/apps/zarnpm.png
share/icons/hicolor/32x32/apps/zarnpm.png
share/icons/hicolor/48x48/apps/zarnpm.png
share/icons/hicolor/64x64/apps/zarnpm.png
share/icons/hicolor/scalable/apps/zarnpm.svg
share/lintian/overrides/zarnpm
share/man/man1/zarnpm-mkboard.1.gz
share/man/man1/zarnpm-run.1.gz
share/man/man1/zarnpm.1.gz
share/metainfo/org.example.zarnpm.metainfo.xml
share/zarnpm/ZARNPM.HLP
share/zarnpm/ZARNPM.RXD
share/zarnpm/ZARNPM.TPL
share/zarnpm/macros/count.cmd
share/zarnpm/macros/credit.cmd
share/zarnpm/macros/expired.cmd
share/zarnpm/macros/export.cmd
share/zarnpm/macros/finduser.cmd
share/zarnpm/macros/flagold.cmd
share/zarnpm/macros/nightly.cmd
share/zarnpm/macros/resetdl.cmd
LIST
)
actual=$(cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$(echo "$expected" | LC_ALL=C sort)" ] ||
    fail "installed files differ:"$'\n'"$(diff <(echo "$expected" | LC_ALL=C sort) <(echo "$actual"))"

# The editor looks for its help library at this place relative to itself.
[ -f "$stage/bin/$data_from_bin/ZARNPM.HLP" ] || fail "no help library at bin/$data_from_bin"

# The programs run from the staging prefix, and each answers -h, --help and --version.
"$stage/bin/zarnpm-run" --version | grep -q '^zarnpm-run (Zarn/PM Professional) ' ||
    fail "zarnpm-run --version"
"$stage/bin/zarnpm" --version | grep -q '^Zarn/PM Professional' || fail "zarnpm --version"
"$stage/bin/zarnpm-mkboard" --version | grep -q '^zarnpm-mkboard (Zarn/PM Professional) ' ||
    fail "zarnpm-mkboard --version"
"$stage/bin/zarnpm-mkboard" --help | grep -q '^Usage: zarnpm-mkboard' || fail "zarnpm-mkboard --help"
for program in zarnpm zarnpm-run zarnpm-mkboard; do
    [ "$("$stage/bin/$program" -h)" = "$("$stage/bin/$program" --help)" ] || fail "$program -h"
done

# The installed programs work together: a board made by zarnpm-mkboard, a shipped macro run
# on it by zarnpm-run.
board=$(mktemp -d)
trap 'rm -rf "$board"' EXIT
"$stage/bin/zarnpm-mkboard" "$board" --users 25 >/dev/null || fail "zarnpm-mkboard"
count=$(cd "$board" && "$stage/bin/zarnpm-run" "$stage/share/zarnpm/macros/count.cmd") ||
    fail "zarnpm-run count.cmd"
[[ $count == "25 users,"* ]] || fail "count.cmd said: $count"

# A first start from the desktop, in a fresh home directory, copies the sample templates and
# macros into ~/.config/zarnpm, and the tool bar's list names the copies. (The editor then waits
# in the Settings dialog, and is ended.)
home=$(mktemp -d)
trap 'rm -rf "$board" "$home"' EXIT
(cd "$home" && HOME="$home" exec env -u XDG_CONFIG_HOME "$stage/bin/zarnpm") >/dev/null 2>&1 &
editor=$!
for _ in $(seq 100); do
    [ -f "$home/.config/zarnpm/ZARNPM.RXD" ] && break
    sleep 0.1
done
kill "$editor" 2>/dev/null || true
wait "$editor" 2>/dev/null || true
config=$home/.config/zarnpm
cmp -s "$config/ZARNPM.TPL" "$stage/share/zarnpm/ZARNPM.TPL" || fail "first start: no ZARNPM.TPL"
for macro in "$stage"/share/zarnpm/macros/*.cmd; do
    cmp -s "$macro" "$config/macros/$(basename "$macro")" || fail "first start: no $macro"
done
slots=$(grep -v '^;' "$config/ZARNPM.RXD" | awk '{print $1}')
[ "$(wc -l <<<"$slots")" -eq "$(ls "$stage"/share/zarnpm/macros/*.cmd | wc -l)" ] ||
    fail "first start: the macro list has other slots: $slots"
for slot in $slots; do
    [[ $slot == "$config/macros/"* && -f $slot ]] || fail "first start: the slot $slot"
done

# Man pages: render without warnings, and each names every option that its program's --help
# names; zarnpm-run's also every exit status.
for page in zarnpm zarnpm-run zarnpm-mkboard; do
    warnings=$(gzip -dc "$stage/share/man/man1/$page.1.gz" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
    text=$(gzip -dc "$stage/share/man/man1/$page.1.gz" | groff -man -Tutf8 -P-cbou 2>/dev/null)
    for option in $("$stage/bin/$page" --help | grep -oE -- '(^|[ [])--?[a-z][a-z-]*' |
                    tr -d ' [' | sort -u); do
        grep -q -- "$option" <<<"$text" || fail "$page.1 lacks $option"
    done
done
run_page=$(gzip -dc "$stage/share/man/man1/zarnpm-run.1.gz" | groff -man -Tutf8 -P-cbou 2>/dev/null)
for status in $("$stage/bin/zarnpm-run" --help | sed -n '/^EXIT STATUS/,/^[A-Z]/p' |
                awk '/^    [0-9]/ {print $1}'); do
    grep -qE "^ +$status( |$)" <<<"$run_page" || fail "zarnpm-run.1 lacks exit status $status"
done
grep -q 'crontab' <<<"$run_page" || fail "zarnpm-run.1 lacks the cron example"

# The cron example of --help runs as printed, with a board in place of /bbs/max.
cron=$("$stage/bin/zarnpm-run" --help | grep -E '^ +[0-9]+ [0-9]+ \* \* \* ') ||
    fail "zarnpm-run --help has no crontab line"
command=$(sed -E 's/^ *([^ ]+ +){5}//' <<<"$cron")
[ "$(wc -l <<<"$command")" = 1 ] || fail "more than one crontab line: $cron"
(PATH="$stage/bin:$PATH" bash -c "${command//\/bbs\/max/$board}") ||
    fail "the cron example of --help failed: $command"
grep -q '^Packed: ' "$board/nightly.log" || fail "the cron example wrote no log: $command"
! grep -q '@[A-Z_]*@' <<<"$run_page" || fail "zarnpm-run.1 has an unfilled placeholder"

# The desktop entry starts the installed editor with its own icon.
desktop=$stage/share/applications/zarnpm.desktop
if command -v desktop-file-validate >/dev/null; then
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop entry: $out"
fi
grep -qx 'Exec=zarnpm' "$desktop" || fail "desktop entry Exec"
grep -qx 'Icon=zarnpm' "$desktop" || fail "desktop entry Icon"
grep -qE '^Categories=(.*;)?(System|Utility);' "$desktop" || fail "desktop entry Categories"

# Each icon is a PNG of the size its directory says.
for png in "$stage"/share/icons/hicolor/*/apps/zarnpm.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
                    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "${w}x${h}" = "$size" ] || fail "$png is ${w}x${h}"
done
# The scalable icon is an SVG drawing, and the PNGs are rendered from it: no blocky enlargement
# of a small picture (which would hold only a handful of colours).
grep -q '<svg ' "$stage/share/icons/hicolor/scalable/apps/zarnpm.svg" || fail "zarnpm.svg is no SVG"
colours=$(convert "$stage/share/icons/hicolor/256x256/apps/zarnpm.png" -format %k info:)
[ "$colours" -gt 256 ] || fail "the 256 px icon has only $colours colours"

# Software centres accept the metadata, and it names the desktop entry and the programs.
metainfo=$stage/share/metainfo/org.example.zarnpm.metainfo.xml
out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "metainfo: $out"
grep -q '<launchable type="desktop-id">zarnpm.desktop</launchable>' "$metainfo" ||
    fail "metainfo lacks the desktop entry"
grep -q '<screenshot type="default">' "$metainfo" || fail "metainfo lacks the screenshot"
! grep -q '@[A-Z_]*@' "$metainfo" || fail "metainfo has an unfilled placeholder"

# The changelog is compressed as Debian wants it, for this version; the copyright file is filled.
changelog=$stage/share/doc/zarnpm/changelog.Debian.gz
[ "$(od -An -tx1 -j4 -N4 "$changelog" | tr -d ' ')" = 00000000 ] ||
    fail "changelog.Debian.gz holds a time stamp (gzip -n)"
version=$("$stage/bin/zarnpm-run" --version | awk '{print $NF}')
gzip -dc "$changelog" | head -1 | grep -q "^zarnpm ($version-[0-9]*) " ||
    fail "changelog.Debian.gz does not begin with version $version"
! grep -q '@[A-Z_]*@' "$stage/share/doc/zarnpm/copyright" || fail "copyright has a placeholder"

echo "install tree OK"
