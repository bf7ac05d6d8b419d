#pragma once
// A reading as one JSON object on one line (JSON Lines), with the keys of the CSV columns:
//   {"time":"2024-05-01T10:34:56.789Z","voltage_v":230.1,...,"alarm":false}
//   {"time":"2024-05-01T10:34:57.289Z","error":"no reply or reply too short","error_kind":"no_reply"}
// A failed read carries only its time and its error, in words and as a kind. The same object is
// the MQTT payload. A reading from a module on a bus names it after the time:
//   {"time":"...","address":3,"name":"kitchen","voltage_v":230.1,...} (no "name" without one).
#include "readings/Reading.h"

#include <string>

// Without a trailing newline.
std::string FormatReadingJson(const Reading& reading);
// `text` as a JSON string, quotes included.
std::string JsonString(const std::string& text);
