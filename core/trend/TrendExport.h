#pragma once
// The trend's stretch as a CSV file: the recording's columns and rows (readings/ReadingCsv.h)
// for every read behind the view, answered or failed, never the decimated curve.
#include "core/trend/TrendStore.h"

#include <string>

// The header and one row a read from `from` to `to`, both included.
std::string TrendCsv(const TrendStore& store, TrendStore::Time from, TrendStore::Time to);
