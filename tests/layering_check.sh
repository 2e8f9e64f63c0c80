#!/usr/bin/env bash
# The libraries' layering. The folders stand on floors that run one way:
#   app -> screens -> scene -> engine, graphics, sound -> framework -> platform
# A file includes headers of its own floor and of the floors below it, never
# of a floor above (folders of one floor may include each other); a library
# links no library of a floor above its own. Besides, the engine object's
# header names its screens without including them. Every break is named by
# file and line; the exit status is 1 when there is one.
#   layering_check.sh <source root>
set -uo pipefail
root=$1
cd "$root" || exit 2
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]'
order='app -> screens -> scene -> engine, graphics, sound -> framework -> platform'
status=0

declare -A floor=([platform]=0 [framework]=1 [engine]=2 [graphics]=2 [sound]=2 [scene]=3 [screens]=4 [app]=5)
# The libraries by the highest floor of the folders they hold.
declare -A library=([kv_platform]=0 [kv_framework]=1 [kv_graphics]=2 [kv_sound]=2 [kv_engine]=4 [kv_app]=5)

report() {  # <grep -n output> <what is wrong>
  local line
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    echo "$line${2:+: $2}"
    status=1
  done <<<"$1"
}

folders=(app screens scene engine graphics sound framework platform)
for from in "${folders[@]}"; do
  [ -d "$from" ] || continue
  climbs=$(
    for to in "${folders[@]}"; do
      [ "${floor[$to]}" -gt "${floor[$from]}" ] || continue
      grep -rnHE "${include}${to}/" "$from" --include='*.h' --include='*.cpp' --include='*.c' |
        sed "s|\$|: $from/ includes from $to/, a floor above it ($order)|"
    done | sort -t: -k1,1 -k2,2n
  )
  report "$climbs" ""
done

for cmake in */CMakeLists.txt; do
  [ -f "$cmake" ] || continue
  lib=$(sed -nE 's/^[[:space:]]*kv_glob_library\((kv_[a-z_]+)\b.*/\1/p' "$cmake" | head -n 1)
  [ -n "$lib" ] && [ -n "${library[$lib]+x}" ] || continue
  for dep in kv_app kv_engine kv_graphics kv_sound kv_framework kv_platform; do
    [ "${library[$dep]}" -gt "${library[$lib]}" ] || continue
    report "$(grep -nHE "\bDEPS\b.*\b${dep}\b" "$cmake")" "$lib links $dep, a library of a floor above it"
  done
done

if [ -f app/kiv_base.h ]; then
  report "$(grep -nHE "${include}screens/" app/kiv_base.h)" \
    "the engine object's header includes a screen (forward-declare it; the user includes its header)"
fi
exit $status
