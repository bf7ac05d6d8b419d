#include "tools/sim/MeterModel.h"

#include <cmath>
#include <limits>

namespace {
constexpr double Pi = 3.14159265358979323846;
constexpr double SecondsPerHour = 3600.0;

// A reading that wanders around its mean: a slow swing plus a faster ripple.
struct Drift {
    double mean;
    double swing;
    double swingPeriodS;
    double ripple;
    double ripplePeriodS;

    double At(double seconds) const
    {
        return mean + swing * std::sin(2 * Pi * seconds / swingPeriodS) +
               ripple * std::sin(2 * Pi * seconds / ripplePeriodS);
    }
};

// Around 960 W, so that the power readout crosses its 1000 W precision switch now and then.
constexpr Drift VoltageV{230.0, 1.5, 37.0, 0.3, 5.3};
constexpr Drift DefaultCurrentA{4.4, 0.8, 53.0, 0.05, 3.1};
constexpr Drift PowerFactor{0.95, 0.03, 71.0, 0.005, 7.7};
constexpr Drift FrequencyHz{50.0, 0.05, 29.0, 0.01, 4.3};

// Raw counts per unit, as the module reports them.
constexpr double VoltageCounts = 10.0;       // 0.1 V
constexpr double CurrentCounts = 1000.0;     // 0.001 A
constexpr double PowerCounts = 10.0;         // 0.1 W
constexpr double FrequencyCounts = 10.0;     // 0.1 Hz
constexpr double PowerFactorCounts = 100.0;  // 0.01

// The modules on a bus: loads from half to 1.8 times the default, in an order that looks
// random (53 and 131 have no common factor, so the first 131 addresses all differ), with
// address 1 at the default; so the power stays below the 2300 W alarm at every address.
constexpr double LeastLoad = 0.5;
constexpr unsigned LoadSteps = 131;
constexpr unsigned LoadStride = 53;
constexpr unsigned DefaultLoadStep = 50;   // 0.5 + 0.50
constexpr double LoadPerStep = 0.01;
constexpr double DriftShiftPerAddressS = 7.0;
constexpr uint32_t StartEnergyPerAddressWh = 100000;

template <typename Raw>
Raw Counts(double value, double countsPerUnit)
{
    return static_cast<Raw>(std::lround(value * countsPerUnit));
}
} // namespace

MeterProfile ProfileForAddress(uint8_t address)
{
    const unsigned index = address > 0 ? address - 1u : 0u;
    MeterProfile profile;
    profile.loadFactor = LeastLoad + ((index * LoadStride + DefaultLoadStep) % LoadSteps) * LoadPerStep;
    profile.driftShiftS = index * DriftShiftPerAddressS;
    profile.startEnergyWh = index * StartEnergyPerAddressWh;
    return profile;
}

MeterModel::MeterModel(Clock::time_point start, const MeterProfile& profile)
    : profile_(profile), start_(start), accumulatedUntil_(start), energyWh_(profile.startEnergyWh)
{
}

double MeterModel::Seconds(Clock::time_point now) const
{
    return std::chrono::duration<double>(now - start_).count() + profile_.driftShiftS;
}

double MeterModel::CurrentA(Clock::time_point now) const
{
    return DefaultCurrentA.At(Seconds(now)) * profile_.loadFactor;
}

double MeterModel::PowerW(Clock::time_point now) const
{
    const double t = Seconds(now);
    return VoltageV.At(t) * CurrentA(now) * PowerFactor.At(t);
}

void MeterModel::Accumulate(Clock::time_point now)
{
    if (now <= accumulatedUntil_)
        return;
    const double hours = std::chrono::duration<double>(now - accumulatedUntil_).count() / SecondsPerHour;
    energyWh_ += PowerW(now) * hours;
    // The module's counter is 32 bits wide and wraps like one.
    energyWh_ = std::fmod(energyWh_, static_cast<double>(std::numeric_limits<uint32_t>::max()) + 1.0);
    accumulatedUntil_ = now;
}

MeasurementValues MeterModel::Read(Clock::time_point now)
{
    const double t = Seconds(now);
    MeasurementValues v;
    v.voltage = Counts<uint16_t>(VoltageV.At(t), VoltageCounts);
    v.current = Counts<uint32_t>(CurrentA(now), CurrentCounts);
    v.power = Counts<uint32_t>(PowerW(now), PowerCounts);
    v.energy = EnergyWh(now);
    v.frequency = Counts<uint16_t>(FrequencyHz.At(t), FrequencyCounts);
    v.powerFactor = Counts<uint16_t>(PowerFactor.At(t), PowerFactorCounts);
    return v;
}

uint32_t MeterModel::EnergyWh(Clock::time_point now)
{
    Accumulate(now);
    return static_cast<uint32_t>(energyWh_);
}

void MeterModel::SetEnergyWh(uint32_t wattHours, Clock::time_point now)
{
    Accumulate(now);
    energyWh_ = wattHours;
}
