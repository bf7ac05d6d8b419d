#!/usr/bin/env bash
# The systemd unit template as systemd reads it: one instance, vevozi-read@ttyUSB0, checked
# with systemd-analyze verify (which also checks that ExecStart names an executable, so it is
# pointed at the built reader). Exit 77, a skip, where systemd-analyze is not installed.
# Usage: ServiceUnitTest.sh UNIT_TEMPLATE READER_BINARY
set -euo pipefail
template=$1
reader=$2
command -v systemd-analyze >/dev/null || { echo "systemd-analyze not installed"; exit 77; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sed "s|/usr/bin/vevozi-read|$reader|" "$template" >"$tmp/vevozi-read@.service"
ln -s vevozi-read@.service "$tmp/vevozi-read@ttyUSB0.service"
# --man=no: the man page is installed with the package, not here.
if ! out=$(systemd-analyze verify --man=no "$tmp/vevozi-read@ttyUSB0.service" 2>&1) || [ -n "$out" ]; then
  echo "systemd-analyze verify: ${out:-failed}"
  exit 1
fi

# What the README promises: the device from the instance, the settings file, a restart.
for line in 'ExecStart=/usr/bin/vevozi-read --device /dev/%i --interval ${INTERVAL} $VEVOZI_READ_OPTIONS' \
            'EnvironmentFile=-/etc/default/vevozi-read-%i' \
            'Restart=on-failure' 'WantedBy=multi-user.target'; do
  grep -qxF -- "$line" "$template" || { echo "missing: $line"; exit 1; }
done
echo "vevozi-read@.service: verified"
