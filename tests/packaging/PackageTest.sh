#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh and checks it as dpkg and apt see it: its
# control fields, its file list, what it unpacks to, and that apt would install it here.
# Usage: PackageTest.sh SOURCE_DIR BUILD_DIR VERSION
set -uo pipefail
here=$(dirname "$0")
source "$here/checks.sh"
source_dir=$1 build=$2 version=$3

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
deb=$tmp/vevozi_${version}_amd64.deb

field_is() { [ "$(dpkg-deb -f "$deb" "$1")" = "$2" ] || { dpkg-deb -f "$deb" "$1"; return 1; }; }
field_has() { dpkg-deb -f "$deb" "$1" | grep -qE -- "$2" || { dpkg-deb -f "$deb" "$1"; return 1; }; }

# A synopsis, then the long description: lines indented by one space, " ." between
# paragraphs, none longer than 80 characters.
described()
{
  local text
  text=$(dpkg-deb -f "$deb" Description)
  [ "$(wc -l <<<"$text")" -ge 2 ] && ! tail -n +2 <<<"$text" | grep -qv -e '^ [^ ]' &&
    ! grep -q '^.\{81,\}' <<<"$text" || { echo "$text"; return 1; }
}

# Files as dpkg lists them, each under usr/, owned by root, with Debian's modes.
package_files()
{
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sed 's|^usr/||' | LC_ALL=C sort
}
listed_files() { diff -u <(grep -v -e '^#' -e '^$' "$here/installed-files.txt" | LC_ALL=C sort) <(package_files); }
owned_by_root() { ! dpkg-deb -c "$deb" | awk '$2 != "root/root"' | grep .; }
modes()
{
  ! dpkg-deb -c "$deb" |
    awk '$1 !~ /^d/ && !(($6 ~ /usr\/bin\// && $1 == "-rwxr-xr-x") || ($6 !~ /usr\/bin\// && $1 == "-rw-r--r--"))' | grep .
}
stripped() { ! file "$tmp/root/usr/bin/"* | grep "not stripped"; }

# apt resolves the package's dependencies against this machine and would install it, also
# over a vevozi that is installed already (a reinstall), as on a machine that has it.
# apt_would_install [DPKG_STATUS_FILE]
apt_would_install()
{
  local out status=()
  [ $# -eq 1 ] && status=(-o "Dir::State::status=$1")
  out=$(apt-get install --simulate --reinstall --no-install-recommends "${status[@]}" "$deb" 2>&1) &&
    grep -q '^Inst vevozi ' <<<"$out" || { echo "$out"; return 1; }
}

# This machine's package status as if this very package were installed.
status_with_vevozi()
{
  cp /var/lib/dpkg/status "$tmp/status"
  { echo; dpkg-deb -f "$deb" | sed '/^Package:/a Status: install ok installed'; } >>"$tmp/status"
  echo "$tmp/status"
}

# Debian's own package checker finds no error.
lintian_clean() { lintian --fail-on error --tag-display-limit 0 "$deb"; }

# The postinst's systemd-sysusers makes the service's user, in dialout, without a login: run on
# a copy of this machine's user and group files.
service_user_made()
{
  local root=$tmp/sysroot
  mkdir -p "$root/etc"
  cp /etc/passwd /etc/group "$root/etc/"
  grep -q '^dialout:' "$root/etc/group" || echo 'dialout:x:20:' >>"$root/etc/group"
  sed -i -e '/^vevozi:/d' "$root/etc/passwd" "$root/etc/group"
  systemd-sysusers --root="$root" "$tmp/root/usr/lib/sysusers.d/vevozi.conf" &&
    grep -qE '^vevozi:x:[0-9]+:[0-9]+:[^:]*:/nonexistent:/usr/sbin/nologin$' "$root/etc/passwd" &&
    grep -qE '^dialout:x:[0-9]+:(.*,)?vevozi(,|$)' "$root/etc/group" ||
    { grep -e vevozi -e dialout "$root/etc/passwd" "$root/etc/group"; return 1; }
}
postinst_runs_sysusers() { dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./postinst | grep -qx '    systemd-sysusers vevozi.conf'; }

check "scripts/package.sh builds vevozi_${version}_amd64.deb" \
  env VEVOZI_BUILD_DIR="$build" bash "$source_dir/scripts/package.sh" "$tmp"
[ -f "$deb" ] || { finish; exit 1; }

check "Package" field_is Package vevozi
check "Version" field_is Version "$version"
check "Architecture" field_is Architecture amd64
check "Section" field_is Section electronics
check "Maintainer" field_has Maintainer '^[^<]+ <[^@>]+@[^>]+>$'
check "Description" described
check "Depends computed: Qt 6" field_has Depends 'libqt6widgets6( |,|$)'
check "Depends computed: Qt 6 core" field_has Depends 'libqt6core6( |,|$)'
check "Depends computed: C and C++ libraries" field_has Depends 'libc6 \(>= [0-9.]+\).*libstdc\+\+6|libstdc\+\+6.*libc6 \(>= '
check "Homepage" field_has Homepage '^https://'
check "file list" listed_files
check "files owned by root" owned_by_root
check "programs 0755, everything else 0644" modes

check "dpkg-deb unpacks it" dpkg-deb -x "$deb" "$tmp/root"
check "programs stripped" stripped
check_installed_tree "$tmp/root/usr" "$version" "$here/installed-files.txt"
check "apt would install it" apt_would_install
check "apt would install it over an installed vevozi" apt_would_install "$(status_with_vevozi)"
check "lintian finds no error" lintian_clean
check "postinst makes the service's user" postinst_runs_sysusers
check "the service's user: in dialout, no login" service_user_made
finish
