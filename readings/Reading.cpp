#include "readings/Reading.h"

Reading Reading::Answered(std::chrono::system_clock::time_point when, const MeasurementValues& v)
{
    return Reading{when, v, {}};
}

Reading Reading::Failed(std::chrono::system_clock::time_point when, std::string why)
{
    return Reading{when, std::nullopt, std::move(why)};
}
