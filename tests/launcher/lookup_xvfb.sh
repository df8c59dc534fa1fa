#!/bin/sh
# The system-wide lookup tried as a new user would, under Xvfb with the SDL
# backend, over a fixture root: a dictionary made by sorvi-devicedata from
# the CC-CEDICT excerpt of the tests, the pinned fixture fonts, and the
# built sorvi linked in as "\Program Files\Sorvi\Sorvi.exe".
#  1. sorvi runs; another X client (xclip) owns the primary selection
#     "你好" and the desktop clipboard holds "old"; another program's window
#     (ImageMagick's display) takes the X focus.
#  2. lauvo, twice: the running sorvi shows the pop-up definition of 你好;
#     "Done" is clicked; the other program keeps the foreground and the
#     clipboard still gives "old".
#  3. While another program has the focus the program's window is
#     clicked, or a box is answered there, or the desktop gives the window
#     the focus, or the menu bar is tapped; then yet another program (a
#     second display, its selection one of 北京, 电脑, 法律) takes the
#     focus: lauvo shows that program's selection. For the box the program
#     takes the focus, opens "Can't Delete Entry" over its main window
#     (Modules), loses the focus to Notes, and lauvo shows 你好 over the
#     box; after "Done" the box's OK is clicked. For the menu bar lauvo
#     shows 你好 over Notes, "Done" is clicked, then Dict > Preferences:
#     the tap on the menu bar takes the keyboard, so Escape closes the
#     panels' notice; the task bar's ok closes Preferences.
#  4. sorvi kl, then lauvo again: it starts sorvi with "ia", which shows the
#     pop-up at once; after "Done" its main window appears without the
#     foreground, and the clipboard still gives "old".
# The screen is compared before, during and after each pop-up, and the
# screenshots are kept in SHOTS. Exit 77 (skipped) without xvfb-run,
# xdotool, import, display, compare or xclip.
#
#   lookup_xvfb.sh SORVI LAUVO SORVI_DEVICEDATA CEDICT_ALL_JS FONTS SHOTS
set -u
sorvi=$1
lauvo=$2
devicedata=$3
cedict=$4
fonts=$5
shots=$6
for tool in xvfb-run xdotool import display compare xclip; do
  command -v "$tool" > /dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
# A socket's path must stay short: a long temporary folder gives way to /tmp.
base=${TMPDIR:-/tmp}
[ ${#base} -gt 40 ] && base=/tmp
dir=$(mktemp -d "$base/lauvo-xvfb-XXXXXX") || exit 2
trap 'rm -rf "$dir"' EXIT
mkdir -p "$shots" "$dir/ipc"
rm -f "$shots"/lookup-*.png
data="$dir/root/Program Files/Sorvi"
mkdir -p "$data"
"$devicedata" cedict "$cedict" "$data/s2cedict.pdb" > "$dir/devicedata.log" 2>&1 ||
  { cat "$dir/devicedata.log"; echo "FAILED: the fixture dictionary"; exit 1; }
cp "$fonts/DejaVuSans-subset.ttf" "$data/tahoma.ttf"
cp "$fonts/DejaVuSans-Bold-subset.ttf" "$data/tahomabd.ttf"
cp "$fonts/wqy-zenhei-subset.ttf" "$data/ZYSong.ttf"
ln -s "$(readlink -f "$sorvi")" "$data/Sorvi.exe"

# Runs inside the X server. The device screen is 480x640 at 192 dpi, shown
# at scale 1 in the middle of the 1024x768 screen; "Done" of the pop-up is
# at DONE_X,DONE_Y of the program's window, and the task bar's title at the
# window's top left. Without a window manager SDL gives its window the X
# focus when it first maps it, so the focus is not what tells whether the
# program took the foreground: the task bar is, which names the foreground
# window of the program and nothing while another program has it.
cat > "$dir/drive.sh" << 'DRIVE'
dir=$1; sorvi=$2; lauvo=$3; shots=$4
export SORVI_ROOT="$dir/root" SORVI_BACKEND=sdl SORVI_SCREEN=480x640@192 SORVI_IPC_DIR="$dir/ipc"
DONE_X=410
DONE_Y=144
# The copies of the program lauvo started.
copies() { pgrep -fc "^$dir/root/Program Files/Sorvi/Sorvi.exe ia\$"; }
shot() { sleep 1.5; import -window root "$shots/lookup-$1.png"; }
# Pixels that differ between two shots.
differ() {
  compare -metric AE "$shots/lookup-$1.png" "$shots/lookup-$2.png" null: 2>&1 | awk '{ printf "%d", $1 }'
}
# "blank" when the task bar names no window of the program.
title() {
  eval "$(xdotool getwindowgeometry --shell "$2")"
  colours=$(convert "$shots/lookup-$1.png" -crop "200x40+$((X + 4))+$((Y + 6))" +repage -format %k info:)
  [ "$colours" -eq 1 ] && echo blank || echo named
}
done_click() { xdotool mousemove --window "$1" $DONE_X $DONE_Y click 1; }
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 1; }

"$sorvi" > "$dir/sorvi-1.log" 2>&1 &
first=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$first" | head -n 1)
[ -n "$window" ] || { echo "FAILED: no window"; kill "$first"; exit 1; }
printf '你好' | xclip -selection primary -i
printf 'old' | xclip -selection clipboard -i
# Another program with a window of its own, at the left, takes the focus.
convert -size 240x320 xc:ivory -fill gray60 -draw 'rectangle 20,40 220,52' -draw 'rectangle 20,70 200,82' \
  -fill royalblue -draw 'rectangle 20,100 90,112' "$dir/page.png"
display -geometry +10+10 -title Notes "$dir/page.png" &
other=$!
notes=$(timeout 20 xdotool search --sync --onlyvisible --name '^Notes$' | head -n 1)
[ -n "$notes" ] || { echo "FAILED: no other window"; kill "$first" "$other"; exit 1; }
xdotool windowfocus --sync "$notes"
shot 1-before
# The key pressed twice, the pop-up closed each time.
for press in 1 2; do
  "$lauvo"; echo "lauvo exit $?"
  shot 2-popup-$press
  done_click "$window"
  shot 3-after-done-$press
  echo "press $press: pop-up $(differ 1-before 2-popup-$press), after Done $(differ 1-before 3-after-done-$press)"
  echo "press $press: title $(title 3-after-done-$press "$window"), clipboard $(xclip -o -selection clipboard)"
done

# Yet another program, below Notes.
display -geometry +10+400 -title Notes2 "$dir/page.png" &
other2=$!
notes2=$(timeout 20 xdotool search --sync --onlyvisible --name '^Notes2$' | head -n 1)
[ -n "$notes2" ] || { echo "FAILED: no second other window"; kill "$first" "$other" "$other2"; exit 1; }
# What the user does in the program's window while Notes has the focus:
# a click into the definition, a box answered, the window focused by the
# desktop, or a menu of the menu bar used after a pop-up over Notes.
for how in click box desktop menu; do
  xdotool windowfocus --sync "$notes"
  if [ $how = click ]; then
    click 150 400
  elif [ $how = desktop ]; then
    xdotool windowfocus --sync "$window"
  elif [ $how = box ]; then
    xdotool windowfocus --sync "$window"
    click 360 613  # Modules
    click 288 565  # Delete Custom Entry: the dictionary cannot change
    xdotool windowfocus --sync "$notes"
    printf '你好' | xclip -selection primary -i
    shot 6-box
    "$lauvo"; echo "lauvo exit $?"
    shot 7-box-popup
    echo "box: pop-up $(differ 6-box 7-box-popup)"
    done_click "$window"
    click 226 394  # the box's OK
  elif [ $how = menu ]; then
    printf '你好' | xclip -selection primary -i
    "$lauvo"; echo "lauvo exit $?"
    sleep 1
    done_click "$window"
    sleep 1
    click 120 613  # Dict on the menu bar
    click 113 436  # Preferences...
    [ "$(xdotool getwindowfocus)" = "$window" ] && keys=ours || keys="another program's"
    echo "menu: the keyboard is $keys"
    xdotool key Escape  # the notice over the panels
    sleep 1
    shot 7-menu-escape
    click 444 25  # Preferences' ok in the task bar
  fi
  shot 8-after-$how
  case $how in click | menu) text=北京 ;; box) text=电脑 ;; *) text=法律 ;; esac
  printf '%s' "$text" | xclip -selection primary -i
  xdotool windowfocus --sync "$notes2"
  "$lauvo"; echo "lauvo exit $?"
  shot 9-$how-other
  shown=$(differ 8-after-$how 9-$how-other)
  echo "$how then another program: pop-up $shown"
  # Only a pop-up's Done: without one the spot is a tool button.
  [ "$shown" -gt 20000 ] && done_click "$window"
done

"$sorvi" kl; echo "kl exit $?"
for i in $(seq 1 100); do kill -0 "$first" 2> /dev/null || break; sleep 0.1; done
if kill -0 "$first" 2> /dev/null; then echo "FAILED: sorvi did not end"; kill "$first" "$other" "$other2"; exit 1; fi
wait "$first"
echo "sorvi exit $?"
# The clipboard's owner has ended: it is set again.
printf 'old' | xclip -selection clipboard -i
xdotool windowfocus --sync "$notes"
"$lauvo"; echo "lauvo exit $?"
second=$(timeout 30 xdotool search --sync --onlyvisible --name '^Sorvi$' | head -n 1)
[ -n "$second" ] || { echo "FAILED: lauvo started no sorvi"; kill "$other" "$other2"; exit 1; }
shot 4-ia-popup
done_click "$second"
shot 5-ia-after-done
echo "ia start: main window $(differ 4-ia-popup 5-ia-after-done), title $(title 5-ia-after-done "$second")"
echo "ia start: clipboard $(xclip -o -selection clipboard)"
echo "running copies: $(copies)"
"$sorvi" kl; echo "kl exit $?"
for i in $(seq 1 100); do [ "$(copies)" -eq 0 ] && break; sleep 0.1; done
echo "running copies at the end: $(copies)"
kill "$other" "$other2" 2> /dev/null
DRIVE

# The desktop libraries SDL loads keep a few blocks to the end: not ours.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" timeout 170 xvfb-run -a -s '-screen 0 1024x768x24' \
  sh "$dir/drive.sh" "$dir" "$sorvi" "$lauvo" "$shots" > "$dir/drive.log" 2>&1
cat "$dir/drive.log" "$dir"/sorvi-*.log 2> /dev/null
failed=0
check() { # what, then a command that must succeed
  what=$1; shift
  "$@" || { echo "FAILED: $what"; failed=1; }
}
# The number after `label` in the line that starts with `prefix`.
number() { sed -n "s/^$1.*$2 \([0-9][0-9]*\).*/\1/p" "$dir/drive.log" | head -n 1; }
log_has() { grep -q "^$1\$" "$dir/drive.log"; }
check "lauvo ended with 0 each time" test "$(grep -c '^lauvo exit 0$' "$dir/drive.log")" -eq 9
for press in 1 2; do
  check "press $press showed the pop-up" test "$(number "press $press:" pop-up)" -gt 20000
  check "Done closed it" test "$(number "press $press:" 'after Done')" -lt 2000
  check "the other program kept the foreground, the clipboard its text" \
    log_has "press $press: title blank, clipboard old"
done
check "the pop-up showed over the box" test "$(number "box:" pop-up)" -gt 20000
check "a tap on the menu bar took the keyboard" log_has "menu: the keyboard is ours"
for how in click box desktop menu; do
  check "after the $how another program's selection showed" \
    test "$(number "$how then another program:" pop-up)" -gt 20000
done
check "sorvi kl ended the running copy with 0" log_has "sorvi exit 0"
check "the ia start's main window came up after Done" test "$(number "ia start:" 'main window')" -gt 20000
check "without the foreground" log_has "ia start: main window [0-9]*, title blank"
check "the ia start kept the clipboard's text" log_has "ia start: clipboard old"
check "lauvo started one copy" log_has "running copies: 1"
check "it ended" log_has "running copies at the end: 0"
for name in 1-before 2-popup-1 3-after-done-1 7-box-popup 7-menu-escape 9-click-other 9-box-other 9-desktop-other 9-menu-other \
  4-ia-popup 5-ia-after-done; do
  check "screenshot $name" test -s "$shots/lookup-$name.png"
done
echo "screenshots: $shots"
exit $failed
