#!/usr/bin/env bash
# The bash completion as bash runs it on Tab: every option of each program's --help, the
# choices and file names after options that take them, nothing after one that takes a number.
# Usage: CompletionTest.sh COMPLETION_FILE PROGRAM...   (vevozi, vevozi-read, vevozi-sim)
set -uo pipefail
here=$(dirname "$0")
source "$here/checks.sh"
completion=$1
shift

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
bin=$tmp/bin
mkdir "$bin"
for program in "$@"; do
  ln -s "$(realpath "$program")" "$bin/"
done
mkdir "$tmp/files" && touch "$tmp/files/ttyA" "$tmp/files/ttyB"

# offers PROGRAM PREVIOUS CURRENT: what Tab offers, one a line, sorted.
offers()
{
  bash -c 'source "$1"; _vevozi "$2" "$4" "$3"; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@" |
    grep . | LC_ALL=C sort
}

# Every option that --help lists, and nothing else.
every_option()
{
  local options
  options=$(help_options "$1" | grep -- '^--' | LC_ALL=C sort -u)
  grep -q -- --help <<<"$options" || { echo "no options in $1 --help"; return 1; }
  diff -u <(echo "$options") <(offers "$1" "$(basename "$1")" "" | grep -- '^--')
}
offers_exactly()
{
  local expected=$1
  shift
  diff -u <(printf '%s' "$expected" | grep . | LC_ALL=C sort) <(offers "$@")
}

for program in vevozi vevozi-read vevozi-sim; do
  check "$program: every option of --help" every_option "$bin/$program"
done
check "vevozi-read: --de completes to --device" offers_exactly $'--device\n' "$bin/vevozi-read" vevozi-read --de
check "vevozi-read: file names after --device" offers_exactly "$tmp/files/ttyA"$'\n'"$tmp/files/ttyB"$'\n' \
  "$bin/vevozi-read" --device "$tmp/files/tty"
check "vevozi-read: nothing after --port" offers_exactly "" "$bin/vevozi-read" --port ""
check "vevozi-sim: the choices after --alarm" offers_exactly $'auto\noff\non\n' "$bin/vevozi-sim" --alarm ""
check "vevozi-sim: file names after --link" offers_exactly "$tmp/files/ttyB"$'\n' \
  "$bin/vevozi-sim" --link "$tmp/files/ttyB"
check "vevozi: nothing after --port" offers_exactly "" "$bin/vevozi" --port ""
finish
