#!/usr/bin/env bash
# The systemd unit template as systemd reads it, for an adapter named by its kernel name and
# for one named by its /dev/serial/by-id link: systemd-analyze verify (which also checks that
# ExecStart names an executable, so it is pointed at the built reader) and systemd-analyze
# security, which must rate it 2.0 or better. Neither needs a running systemd. Exit 77, a skip,
# where systemd-analyze is not installed.
# Usage: ServiceUnitTest.sh UNIT_TEMPLATE READER_BINARY
set -euo pipefail
template=$1
reader=$2
command -v systemd-analyze >/dev/null || { echo "systemd-analyze not installed"; exit 77; }
MaxExposure=2.0

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sed "s|/usr/bin/vevozi-read|$reader|" "$template" >"$tmp/vevozi-read@.service"
by_id=serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
for device in ttyUSB0 "$by_id"; do
  instance=$(systemd-escape "$device")
  # The unit's /dev/%I is the device again, and dev-%i.device systemd's unit for it.
  [ "$(systemd-escape --unescape "$instance")" = "$device" ] || { echo "$instance is not $device"; exit 1; }
  [ "$(systemd-escape --path "/dev/$device").device" = "dev-$instance.device" ] || { echo "no device unit"; exit 1; }
  unit="$tmp/vevozi-read@$instance.service"
  ln -sf vevozi-read@.service "$unit"
  # --man=no: the man page is installed with the package, not here.
  if ! out=$(systemd-analyze verify --man=no "$unit" 2>&1) || [ -n "$out" ]; then
    echo "systemd-analyze verify $instance: ${out:-failed}"
    exit 1
  fi
  exposure=$(systemd-analyze security --offline=true "$unit" 2>&1 | sed -nE 's/.*Overall exposure level for .*: ([0-9.]+) .*/\1/p')
  awk -v e="${exposure:-99}" -v max=$MaxExposure 'BEGIN { exit !(e <= max) }' ||
    { systemd-analyze security --offline=true "$unit" | grep '✗'; echo "exposure ${exposure:-unknown} above $MaxExposure"; exit 1; }
  echo "vevozi-read@$instance.service: verified, exposure $exposure"
done

# What the README promises: the device from the instance, bound to it, the settings file, an
# unprivileged user in dialout, a restart unless another reader holds the id.
for line in 'ExecStart=/usr/bin/vevozi-read --device /dev/%I --interval ${INTERVAL} $VEVOZI_READ_OPTIONS' \
            'EnvironmentFile=-/etc/default/vevozi-read-%i' \
            'BindsTo=dev-%i.device' 'After=dev-%i.device network-online.target' 'WantedBy=dev-%i.device' \
            'User=vevozi' 'SupplementaryGroups=dialout' 'NoNewPrivileges=yes' 'ProtectSystem=strict' \
            'Restart=on-failure' 'RestartPreventExitStatus=3'; do
  grep -qxF -- "$line" "$template" || { echo "missing: $line"; exit 1; }
done
