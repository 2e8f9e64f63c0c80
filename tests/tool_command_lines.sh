#!/usr/bin/env bash
# The authoring tools' command lines, as an author meets them: demo_art
# makes the folder it is given; abmpack refuses a recipe that gives fewer
# pixels than the picture's size, naming the line, and takes the same
# picture given whole (or a short one marked as meant).
#   tool_command_lines.sh <tools folder>
set -u
tools=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# demo_art into a folder that is not there yet, two levels deep.
if ! "$tools/demo_art" "$work/new/art" > "$work/art.out" 2>&1; then
  fail "demo_art into a new folder: $(cat "$work/art.out")"
elif [ ! -s "$work/new/art/bg01.bmp" ]; then
  fail "demo_art wrote no bg01.bmp into the new folder"
fi
# A file in the way is named, with a failing status.
touch "$work/plain"
if "$tools/demo_art" "$work/plain" > "$work/art2.out" 2>&1; then
  fail "demo_art over a plain file succeeded"
elif ! grep -q "$work/plain" "$work/art2.out"; then
  fail "demo_art over a plain file did not name it: $(cat "$work/art2.out")"
fi

# abmpack: each recipe, whether it is taken, and what the refusal says.
check() {  # <name> <recipe text> <expected status: 0 or refused> <expected words in the refusal>
  printf '%b' "$2" > "$work/$1.recipe"
  "$tools/abmpack" "$work/$1.abm" "$work/$1.recipe" > "$work/$1.out" 2>&1
  local rc=$?
  if [ "$3" = 0 ]; then
    [ $rc -eq 0 ] || fail "$1: refused: $(cat "$work/$1.out")"
    [ -s "$work/$1.abm" ] || fail "$1: no picture written"
  else
    [ $rc -ne 0 ] || fail "$1: taken without a word"
    grep -qF "$4" "$work/$1.out" || fail "$1: said \"$(cat "$work/$1.out")\", not \"$4\""
    [ ! -e "$work/$1.abm" ] || fail "$1: a picture was written"
  fi
}
check whole32 'variant 32\nsize 4 4\nfill 16 FF102030\n' 0
check short32 'variant 32\nsize 4 4\nfill 10 FF102030\n' refused 'line 2: the size of 4 x 4 needs 16 pixels, the recipe gives 10'
check short24 '# a background\nvariant 24\n\nsize 8 2\npx FF000000 FF000000\n' refused 'line 4: the size of 8 x 2 needs 16 pixels, the recipe gives 2'
check short_frame 'variant 3\nsize 2 2\nframe\nfill 4 FF000000\nframe\nfill 3 FF000000\n' refused 'line 5: the frame of 2 x 2 needs 4 pixels, the recipe gives 3'
check short_part 'variant 2\nsize 4 4\npart 0 0 2 2 0\nfill 4 FF000000\npart 2 2 2 2 0\nfill 1 FF000000\n' refused 'line 5: the part of 2 x 2 needs 4 pixels, the recipe gives 1'
check short_index 'variant 248\nsize 2 2\nidx 0 1 2\n' refused 'line 2: the size of 2 x 2 needs 4 pixels, the recipe gives 3'
check meant_short 'variant 32\nsize 4 4\nshort\nfill 10 FF102030\n' 0
[ $status -eq 0 ] && echo "tool command lines: ok"
exit $status
