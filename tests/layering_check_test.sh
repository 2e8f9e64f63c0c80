#!/usr/bin/env bash
# The layering check itself: on a small tree with includes that climb from
# a lower floor to a higher one (from deep folders too, with <> and ""),
# a library that links one above it and the engine object's header that
# includes a screen, it names every break by file and line and fails; the
# includes down and across one floor pass; the same tree mended passes.
#   layering_check_test.sh <layering_check.sh>
set -euo pipefail
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
src=$tmp/src
mkdir -p "$src"/{app,screens,scene,engine,graphics,sound,framework/deep,platform/sdl}

cat > "$src/app/kiv_base.h" <<'CPP'
#pragma once
#include "engine/engine_host.h"
#include "screens/save_mode.h"
class CMsgMode;
CPP
# The floor above, and one file of each floor that only looks down or across.
printf '#include "app/kiv_base.h"\n#include "screens/save_mode.h"\n#include "scene/pending.h"\n' > "$src/app/process.cpp"
printf '#include "screens/a.h"\n#include "scene/pending.h"\n#include "engine/script_engine.h"\n' > "$src/screens/a.cpp"
cat > "$src/scene/a.cpp" <<'CPP'
#include "scene/a.h"
#  include "app/kiv_base.h"
#include "graphics/blit.h"
#include "screens/screen_base.h"
CPP
printf '#pragma once\n#include "engine/engine_host.h"\n' > "$src/scene/a.h"
printf '#include "engine/e.h"\n#include "graphics/blit.h"\n#include "sound/sound_system.h"\n#include "framework/arc.h"\n' \
  > "$src/engine/e.cpp"
printf '#pragma once\n#include "scene/pending.h"\n' > "$src/engine/e.h"
printf '#include "graphics/g.h"\n#include "sound/wave_file.h"\n#include "platform/file.h"\n' > "$src/graphics/g.cpp"
printf '#include "sound/s.h"\n#include "graphics/blit.h"\n' > "$src/sound/s.cpp"
printf '#include "framework/b.h"\n#include <graphics/blit.h>\n' > "$src/framework/deep/b.cpp"
printf '#include "platform/sdl/x.h"\n#include "framework/globals.h"\n' > "$src/platform/sdl/x.cpp"
printf 'kv_glob_library(kv_framework DIRS x DEPS kv_platform kv_graphics)\n' > "$src/framework/CMakeLists.txt"
printf 'kv_glob_library(kv_sound DIRS x DEPS kv_framework)\n' > "$src/sound/CMakeLists.txt"
printf 'kv_glob_library(kv_graphics\n  DIRS x\n  DEPS kv_engine kv_framework)\n' > "$src/graphics/CMakeLists.txt"

order='(app -> screens -> scene -> engine, graphics, sound -> framework -> platform)'
expected="scene/a.cpp:2:#  include \"app/kiv_base.h\": scene/ includes from app/, a floor above it $order
scene/a.cpp:4:#include \"screens/screen_base.h\": scene/ includes from screens/, a floor above it $order
engine/e.h:2:#include \"scene/pending.h\": engine/ includes from scene/, a floor above it $order
framework/deep/b.cpp:2:#include <graphics/blit.h>: framework/ includes from graphics/, a floor above it $order
platform/sdl/x.cpp:2:#include \"framework/globals.h\": platform/ includes from framework/, a floor above it $order
framework/CMakeLists.txt:1:kv_glob_library(kv_framework DIRS x DEPS kv_platform kv_graphics): kv_framework links kv_graphics, a library of a floor above it
graphics/CMakeLists.txt:3:  DEPS kv_engine kv_framework): kv_graphics links kv_engine, a library of a floor above it
app/kiv_base.h:3:#include \"screens/save_mode.h\": the engine object's header includes a screen (forward-declare it; the user includes its header)"
if out=$(bash "$check" "$src"); then
  echo "FAIL: the check passed a tree with breaks"
  exit 1
fi
if [ "$out" != "$expected" ]; then
  echo "FAIL: the check reported"
  echo "$out"
  echo "expected"
  echo "$expected"
  exit 1
fi

sed -i '/screens\//d' "$src/app/kiv_base.h"
sed -i '/app\/kiv_base.h/d; /screens\//d' "$src/scene/a.cpp"
sed -i '/scene\//d' "$src/engine/e.h"
sed -i '/graphics\//d' "$src/framework/deep/b.cpp"
sed -i '/framework\//d' "$src/platform/sdl/x.cpp"
sed -i 's/ kv_graphics//' "$src/framework/CMakeLists.txt"
sed -i 's/ kv_engine//' "$src/graphics/CMakeLists.txt"
if ! out=$(bash "$check" "$src"); then
  echo "FAIL: the check refused a mended tree"
  echo "$out"
  exit 1
fi
echo "ok"
