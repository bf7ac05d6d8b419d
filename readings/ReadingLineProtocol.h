#pragma once
// A reading as one line of InfluxDB's line protocol, for Telegraf's execd and tail inputs and
// `influx write`. An answered read is a point of measurement `vevozi`, its fields the CSV's
// names in the same fixed units (integers as integers, `i`; the alarm a boolean); a failed read
// is a point of measurement `vevozi_failure`, without values, its kind a tag and its words the
// one field, so that gaps and their causes show without a value that was never read:
//
//   vevozi,address=1,name=kitchen,port=/dev/ttyUSB0 voltage_v=230.1,current_a=4.549,power_w=1007.8,
//       energy_wh=10000i,frequency_hz=50.0,power_factor=0.96,alarm=false 1714559696789000000
//   vevozi_failure,address=2,kind=no_reply,port=/dev/ttyUSB0 error="no reply or reply too short" 1714559696834000000
//
// (each one line). Tags: the module's address (248, 0xF8, for the one module on the line), its
// name when it has one, the device it was read through. The time is the reading's, the instant
// the CSV and JSON rows give to the millisecond, in nanoseconds since 1970 (UTC).
#include "readings/Reading.h"

#include <string>

// One line with its newline; `port` is the device the reading came through.
std::string FormatReadingLineProtocol(const Reading& reading, const std::string& port);

// `text` as a tag key, tag value or field key: commas, equals signs and spaces escaped with a
// backslash. What no line can carry faithfully becomes '?': line breaks and other control
// characters, and backslashes (InfluxDB keeps an escaped one doubled, and one at the end or
// before an escaped character breaks the line). Only a device path can hold any of these.
std::string LineProtocolKey(const std::string& text);
