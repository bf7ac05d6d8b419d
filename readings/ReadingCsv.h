#pragma once
// Readings as CSV: a header row, then one row per read in fixed units. A failed read is a row
// with the values empty and `error` saying why. The one formatter of the reader's --csv and
// the window's recording.
#include "readings/Reading.h"

#include <string>

// "time,voltage_v,current_a,power_w,energy_wh,frequency_hz,power_factor,alarm,error,error_kind\n"
std::string ReadingCsvHeader();
// One row with its newline.
std::string FormatReadingCsv(const Reading& reading);
