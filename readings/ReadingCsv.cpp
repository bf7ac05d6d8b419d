/*
 * Writes readings as CSV rows whose columns follow ReadingFieldNames, with the optional module
 * columns inserted after the time. The header and every row must be built with the same
 * ModuleColumns for the fields to line up. A failed reading leaves its value and alarm columns
 * empty; error and error_kind are always the last two columns.
 */
#include "readings/ReadingCsv.h"

#include "platform/IsoTime.h"
#include "readings/FixedUnits.h"

namespace {
// A field with a comma, a quote or a line break goes in quotes, its quotes doubled.
std::string CsvField(const std::string& text)
{
    // Text with no comma, quote or line break goes out unchanged; a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}


std::string ModuleFields(const Reading& reading, ModuleColumns columns)
{
    if (columns == ModuleColumns::None)
        return {};
    // The leading comma is written whenever module columns are asked for, so a reading without a
    // module still gets empty fields in them.
    std::string fields = ",";
    if (reading.module)
        fields += std::to_string(reading.module->address);
    if (columns == ModuleColumns::AddressAndName)
        fields += ',' + (reading.module ? CsvField(reading.module->name) : std::string());
    return fields;
}
} // namespace

std::string ReadingCsvHeader(ModuleColumns columns)
{
    const auto names = ReadingFieldNames();
    std::string header = names.front();   // the time
    if (columns != ModuleColumns::None)
        header += std::string(",") + AddressField;
    if (columns == ModuleColumns::AddressAndName)
        header += std::string(",") + ModuleNameField;
    for (std::size_t i = 1; i < names.size(); ++i)
        header += std::string(",") + names[i];
    return header + '\n';
}

std::string FormatReadingCsv(const Reading& reading, ModuleColumns columns)
{
    std::string row = FormatIsoTimestamp(reading.time) + ModuleFields(reading, columns);
    if (reading.values) {
        for (const FixedValue& v : FixedValues(*reading.values))
            row += ',' + v.number;
        row += ',';
        row += AlarmWord(*reading.values);
    } else {
        // Seven commas make seven empty fields for the six values and the alarm, keeping the error
        // in its column.
        row += std::string(QuantityCount + 1, ',');   // the six values and the alarm, empty
    }
    // An answered reading's error is empty, so its error field is empty too.
    return row + ',' + CsvField(reading.error) + ',' + ErrorKindName(reading.errorKind) + '\n';
}
