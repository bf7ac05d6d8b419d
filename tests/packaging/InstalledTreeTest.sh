#!/usr/bin/env bash
# Installs the build into a temporary prefix, as `cmake --install` does for a user, and checks
# the installed tree. Usage: InstalledTreeTest.sh BUILD_DIR VERSION
set -uo pipefail
here=$(dirname "$0")
source "$here/checks.sh"
build=$1 version=$2

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
check "cmake --install" cmake --install "$build" --prefix "$tmp/usr"
check_installed_tree "$tmp/usr" "$version" "$here/installed-files.txt"
finish
