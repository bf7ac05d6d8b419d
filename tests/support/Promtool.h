#pragma once
// Prometheus's own checker of the text exposition format, `promtool check metrics` (Debian's
// prometheus package): exit status 0 for a clean text, 1 when it does not parse, 3 for lint
// problems (a counter without _total, a metric without HELP ...), which it lists on stdout.
#include "tests/support/ChildProcess.h"

#include <string>

ProcessResult CheckMetricsWithPromtool(const std::string& exposition);
