#!/usr/bin/env bash
# Every include runs one way down the layers: a folder may include only its own headers and
# those of the folders listed before it. Sideways between the tools' folders is refused too.
# Usage: check-layers.sh SOURCE_DIR
set -euo pipefail
cd "$1"

layers=(platform transport cli modbus readings core mqtt outputs reader display dialogs app)

rank() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}

status=0
for from in "${layers[@]}"; do
  mine=$(rank "$from")
  while IFS=: read -r file line include; do
    to=${include#*\"}
    to=${to%%/*}
    [ "$to" = "$from" ] && continue
    case "$to" in Version.h*) continue ;; esac
    theirs=$(rank "$to")
    if [ "$theirs" -lt 0 ] || [ "$theirs" -gt "$mine" ]; then
      echo "$file:$line: $from includes from $to, which is not below it"
      status=1
    fi
  done < <(grep -rn --include='*.h' --include='*.cpp' -E '^#include "[^"]+/' "$from" || true)
done

# The tools' folders are programs: nothing below them, and no tool from another, reaches in.
while IFS=: read -r file line include; do
  to=${include#*\"tools/}
  to=${to%%/*}
  from=${file#tools/}
  from=${from%%/*}
  if [ "$to" != "$from" ] && [ "$to" != common ]; then
    echo "$file:$line: tools/$from includes from tools/$to"
    status=1
  fi
done < <(grep -rn --include='*.h' --include='*.cpp' -E '^#include "tools/' tools || true)

exit $status
