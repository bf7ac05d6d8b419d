/*
 * Builds the two kinds of Reading: answered with values and no error, or failed with the result's
 * error and no values.
 */
#include "readings/Reading.h"

Reading Reading::Answered(std::chrono::system_clock::time_point when, const MeasurementValues& v)
{
    return Reading{when, v, {}, ExchangeError::None, std::nullopt};
}

Reading Reading::Failed(std::chrono::system_clock::time_point when, const ExchangeResult& result)
{
    return Reading{when, std::nullopt, ModbusStatusText(result), result.error, std::nullopt};
}
