#!/usr/bin/env bash
# Every page of the staged sample game in a real X server (Xvfb, 24-bit),
# along both routes, as a player reads it: a screenshot of each page once
# its text stands still, joined into contact sheets (PNG, by our own
# tools/xwd_probe) in OUTDIR for a person to read.
#   first start: the first route (the first choice and button everywhere),
#     with a quick save at Mina's long speech where its page runs full in
#     mid-line and a quick load of it two pages on, a quick save at chapter
#     3's card and a quick load of it on the page after, to the ending and
#     back to the title; then the second
#     route from that title, back to the title through the menu (システム,
#     タイトルに戻る) at chapter 2's script buttons;
#   a second start over the first start's save folder: the second route
#     from the title to its ending and back to the title.
# The keys are the player's: Return goes on; at a choice or a button wait
# (found because Down moves the pointer onto the first of them there, and
# nowhere else) Down picks the route's choice and Return takes it.
# Fails when a route does not come back to its title, or when the title
# after the return through the menu differs from the title after the first
# route's ending (captions or buttons of the game left on it).
# Skipped (77) where Xvfb, xdotool, xwd or the reader is missing, or while
# another copy of the program holds the single-instance lock; under CI
# (CI=true) those fail instead.
#   xvfb_page_sheet.sh STAGE XWD_PROBE OUTDIR
set -u
stage=$(readlink -f "$1")
probe=$(readlink -f "$2")
mkdir -p "$3"
out=$(readlink -f "$3")
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_lib.sh"
xvfb_need Xvfb xdotool xwd
xvfb_need_file "$probe"
xvfb_wait_lock

xvfb_start 280
xvfb_copy_stage "$stage"
rm -f "$out"/*.png
shots="$work/shots"
mkdir -p "$shots"

# Fifteen pages a sheet, three across (a sheet a screen can show at its
# own size, the names on the plates readable), the window's client area of each;
# made on the way out, so that a failed run leaves its pages too.
make_sheets() {
  local files=("$shots"/*.xwd) i sheet=0
  [ -e "${files[0]}" ] && [ -n "${cx:-}" ] || return 0
  for (( i = 0; i < ${#files[@]}; i += 15 )); do
    sheet=$(( sheet + 1 ))
    "$probe" sheet "$(printf '%s/pages-%02d.png' "$out" $sheet)" 3 "$(rect 0 -20 1024 620)" "${files[@]:i:15}" ||
      echo "no sheet $sheet"
  done
  echo "page sheets: ${#files[@]} pages on $sheet sheets in $out"
}
trap 'make_sheets; xvfb_cleanup' EXIT

alive() { kill -0 $pid 2>/dev/null || { echo "kivzo ended $1:"; cat xvfb.out; exit 1; }; }
start_program() {
  xvfb_launch
  xvfb_find_window
  if [ -z "$wid" ]; then
    if ! kill -0 $pid 2>/dev/null && xvfb_lock_held; then xvfb_skip "another kivzo runs"; fi
    echo "no window"; cat xvfb.out; exit 1
  fi
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  # The client area lies below the 20-pixel menu strip of the window.
  cx=$X
  cy=$(( Y + 20 ))
}
rect() { echo "$3x$4+$(( cx + $1 ))+$(( cy + $2 ))"; }
n=0
# A screenshot of the window, kept for the sheets under a running number
# and a label.
keep() {
  n=$(( n + 1 ))
  local f
  f=$(printf '%s/%03d-%s.xwd' "$shots" "$n" "$1")
  xwd -root -silent > "$f" && "$probe" size "$f" >/dev/null || { echo "no screenshot $f"; exit 1; }
  last="$f"
}
# The message window's text area of the sample game (1000 x 170 at 12, 420,
# its text 36 pixels in).
text_area() { rect 40 440 940 140; }
# Waits until the text area stands still: two screenshots half a second
# apart differ in fewer pixels than a revealing line changes (the page-end
# cursor's animation and weather behind the window stay below that).
settle() {
  local a="$work/settle-a.xwd" b="$work/settle-b.xwd" changed
  sleep 1
  xwd -root -silent > "$a"
  for _ in $(seq 24); do
    sleep 0.5
    alive "$1"
    xwd -root -silent > "$b"
    changed=$("$probe" diff "$a" "$b" "$(text_area)" 60) || { echo "no comparison"; exit 1; }
    [ "$changed" -lt 700 ] && return 0
    mv "$b" "$a"
  done
}
pointer() { xdotool getmouselocation --shell | awk -F= '/^[XY]=/ { printf "%s ", $2 }'; }
# Out of the way of every control: the picture's top right corner.
rest() { xdotool mousemove $(( cx + 1010 )) $(( cy + 12 )); sleep 0.3; }

# Plays on from a page until the route's picks are used up and a choice
# wait comes again (the title's buttons): $1 the label, $2.. the picks
# (1-based) at each choice or button wait.
play_route() {
  local label=$1; shift
  local picks=("$@") taken=0 steps=0 before after k
  rest
  while :; do
    steps=$(( steps + 1 ))
    [ $steps -le 400 ] || { echo "$label: no title after 400 steps"; exit 1; }
    settle "$label"
    before=$(pointer)
    xdotool key --window "$wid" Down
    sleep 0.4
    after=$(pointer)
    if [ "$before" != "$after" ]; then
      if [ -n "${on_choice:-}" ] && ! $on_choice "$taken"; then
        echo "$label: left for the title at choice $(( taken + 1 )) after $steps steps"
        return 0
      fi
      if [ $taken -ge ${#picks[@]} ]; then
        keep "$label-title"
        echo "$label: back on the title after $steps steps, $taken choices"
        return 0
      fi
      for k in $(seq 2 "${picks[$taken]}"); do xdotool key --window "$wid" Down; sleep 0.3; done
      sleep 0.3
      keep "$label-choice$(( taken + 1 ))"
      taken=$(( taken + 1 ))
      xdotool key --window "$wid" Return
      sleep 0.3
      rest
      continue
    fi
    keep "$label"
    [ -n "${on_page:-}" ] && $on_page "$steps"
    xdotool key --window "$wid" Return
  done
}

# はじめから on the title (the title script puts it at 262, 264).
start_story() {
  xdotool mousemove $(( cx + 322 )) $(( cy + 284 ))
  sleep 0.5
  xdotool click 1
}
click_at() { xdotool mousemove $(( cx + $1 )) $(( cy + $2 )); sleep 0.5; xdotool click 1; sleep 1.5; }
# The confirmation box's はい.
confirm_yes() { click_at 428 334; }

# The window's Q.SAVE and Q.LOAD buttons, and a quick load answered yes
# and kept with its question and the page it brings back.
quick_save() { click_at 694 434; keep "$1"; rest; }
quick_load() {
  click_at 760 434
  keep "$1-question"
  confirm_yes
  settle "the quick load"
  keep "$1"
  rest
}
# Chapter 3's card: the picture above the window all the card's dark fill.
at_card() {
  local dark
  dark=$("$probe" near "$last" "$(rect 0 0 1024 380)" 080810 6) || { echo "no count"; exit 1; }
  [ "$dark" -gt 350000 ]
}
# The first route: a quick save at the 9th page (ソラ's line and the first
# part of ミナ's long speech, its page full in mid-line) and a quick load
# of it two pages on (the rest of her speech, then ソラ's question); a
# quick save at chapter 3's card and a quick load of it on the page after.
first_route_page() {
  case $1 in
    9) quick_save first-quick-saved-at-the-full-page ;;
    11) if [ -z "${loaded_full:-}" ]; then
          loaded_full=1
          quick_load first-after-the-quick-load-at-the-full-page
        fi ;;
    *) if [ -n "${saved_card:-}" ] && [ -z "${loaded_card:-}" ]; then
         loaded_card=1
         quick_load first-after-the-quick-load-at-the-card
       elif [ -z "${saved_card:-}" ] && at_card; then
         saved_card=1
         quick_save first-quick-saved-at-the-card
       fi ;;
  esac
}
# The second route: back to the title through the menu at chapter 2's
# script buttons (its third wait for a choice or a button).
second_route_choice() {
  [ "$1" = 2 ] || return 0
  xdotool mousemove $(( cx + 22 )) $(( cy - 10 )); sleep 0.3; xdotool click 1; sleep 1
  keep second-menu
  xdotool mousemove $(( cx + 54 )) $(( cy + 10 )); sleep 0.3; xdotool click 1; sleep 1.5
  keep second-return-question
  confirm_yes
  rest
  sleep 4
  keep second-title-after-return
  # The title's buttons and captions as the ending's return showed them.
  local changed
  changed=$("$probe" diff "$title_shot" "$last" "$(rect 250 250 540 230)" 40) || { echo "no comparison"; exit 1; }
  echo "title after the return: $changed pixels of its buttons differ from the first title"
  [ "$changed" -lt 200 ] || { echo "the title after the return is not the title"; exit 1; }
  return 1
}

start_program
sleep 7
alive "before the title"
keep title
start_story
on_page=first_route_page play_route first 1 1 1 1
# The title as the ending left it (its load button lit by the quick save),
# the pointer off its buttons: what the return through the menu must show.
rest
sleep 1
keep title-after-the-ending
title_shot=$last
start_story
on_choice=second_route_choice play_route second 2 1 2 2
kill -TERM $pid
xvfb_expect_exit 50 "kivzo did not end on SIGTERM"

start_program
sleep 7
alive "before the title"
keep second-start-title
start_story
play_route second-start 2 1 2 2
kill -TERM $pid
xvfb_expect_exit 50 "kivzo did not end on SIGTERM"

echo "xvfb page sheet: ok"
