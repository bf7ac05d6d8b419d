#pragma once
// Readings as CSV: a header row, then one row per read in fixed units. A failed read is a row
// with the values empty and `error` saying why. On a bus each row names its module. The one formatter of the reader's --csv and
// the window's recording.
#include "readings/Reading.h"

#include <string>

// Which columns name the module, after the time: none for the one module on the line (the
// columns as they always were); on a bus its address, and its name when any module has one.
enum class ModuleColumns { None, Address, AddressAndName };

// "time,voltage_v,current_a,power_w,energy_wh,frequency_hz,power_factor,alarm,error,error_kind\n",
// or "time,address,name,voltage_v,...".
std::string ReadingCsvHeader(ModuleColumns columns = ModuleColumns::None);
// One row with its newline; the module's fields empty when the reading has none.
std::string FormatReadingCsv(const Reading& reading, ModuleColumns columns = ModuleColumns::None);
