#pragma once
// Why a command failed, worded for a message box's details and for the console: which COM port
// and device, the system's reason and the hint chosen from its kind, or the status an exchange
// ended with. One fact a line.
#include "modbus/ExchangeResult.h"
#include "transport/CSerial.h"
#include "transport/PortName.h"

#include <cstdint>
#include <string>

// "COM5 (/dev/ttyUSB4): 'open' failed with the following error: ...", then the hint.
std::string OpenFailureDetails(const PortName& name, const CSerial& port);
// "COM5 (/dev/ttyUSB4): no reply or reply too short"; a port failure adds the port's own
// reason and its hint.
std::string ExchangeFailureDetails(const PortName& name, const CSerial& port, const ExchangeResult& result);
// The same without the port's name, for a list of tries under one heading.
std::string ExchangeStatusDetails(const PortName& name, const CSerial& port, const ExchangeResult& result);
