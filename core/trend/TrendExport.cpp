/*
 * Builds the CSV text from the first sample at or after `from` through the last sample at or
 * before `to`.
 */
#include "core/trend/TrendExport.h"

#include "readings/ReadingCsv.h"

std::string TrendCsv(const TrendStore& store, TrendStore::Time from, TrendStore::Time to)
{
    std::string csv = ReadingCsvHeader();
    for (std::size_t i = store.FirstAtOrAfter(from); i < store.Size() && store.At(i).time <= to; ++i) {
        // Break samples are not reads and give no row.
        if (store.At(i).kind != TrendSample::Kind::Break)
            csv += FormatReadingCsv(store.AsReading(store.At(i)));
    }
    return csv;
}
