#pragma once
// One read of the module as a record for machines: when it was taken and either the raw
// values or why there are none, in words and as a kind. A failed read is a record too, so that
// gaps show in the data.
#include "modbus/ExchangeResult.h"
#include "readings/BusModule.h"
#include "modbus/MeasurementRecord.h"

#include <chrono>
#include <optional>
#include <string>

struct Reading {
    std::chrono::system_clock::time_point time;
    std::optional<MeasurementValues> values;   // empty when the read failed
    std::string error;                         // the failure in words; empty when answered
    ExchangeError errorKind = ExchangeError::None;
    std::optional<BusModule> module = std::nullopt;   // the module on a bus it came from; none for 0xF8

    static Reading Answered(std::chrono::system_clock::time_point when, const MeasurementValues& v);
    // The failure's words are ModbusStatusText's.
    static Reading Failed(std::chrono::system_clock::time_point when, const ExchangeResult& result);
};
