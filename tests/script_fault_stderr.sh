#!/usr/bin/env bash
# The staged program on SDL's dummy drivers with scripts of our own beside
# it: a script fault is written to the standard error as
# "SCRIPT:LINE: [caption] text" with the physical line of the source; and a
# game whose first script has no START label ends by itself after its box,
# with exit code 0.
set -u
stage=$1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$stage/kivzo" "$stage"/*.AOS "$work/" 2>/dev/null
cd "$work" || exit 1
mkdir -p txt
# Line 6 holds the unknown word: the comment lines and the empty line before
# it count as the lines they are.
printf '::START\r\n\r\n# one\r\n# two\r\nvar(%%i)\r\nchonn(1)\r\n^wh(%%i==0)\r\nwait(1000)\r\n^endw\r\n::END\r\n' \
  > txt/START.TXT
./kivzo > run.out 2>&1 &
pid=$!
want='START:6: [デバッグ] chonn は命令でもマクロでもありません。'
for _ in $(seq 100); do
  grep -qxF "$want" run.out && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -TERM "$pid" 2>/dev/null
wait "$pid"
if ! grep -qxF "$want" run.out; then
  echo "no line \"$want\" on the standard error; it said:"; cat run.out; exit 1
fi

printf '::BEGIN\r\n\r\nwait(100)\r\n::END\r\n' > txt/START.TXT
timeout 20 ./kivzo > end.out 2>&1
rc=$?
if [ $rc -ne 0 ]; then echo "without START's label: exit $rc:"; cat end.out; exit 1; fi
if ! grep -qF 'START: [エラー] 「 START 」ラベルは存在しません。 「 START 」ファイルを無効化します。' end.out; then
  echo "without START's label, no line of its box:"; cat end.out; exit 1
fi
echo "script faults: ok"
