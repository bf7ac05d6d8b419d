#include "modbus/CModBusRtu.h"

using namespace modbus;

CModBusRtu::~CModBusRtu()
{
    port_.Close();
}

bool CModBusRtu::OpenPort(uint8_t portNumber, uint16_t baudRate)
{
    port_.SetPortNumber(portNumber);
    port_.SetBaudRate(baudRate);
    return port_.Open();
}

std::string ModbusStatusText(int status)
{
    switch (status) {
    case StatusOk: return "success";
    case StatusPortFailure: return "port failure";
    case StatusShortReply: return "no reply or reply too short";
    case StatusCrcMismatch: return "CRC mismatch";
    default: return "module exception code " + std::to_string(status);
    }
}
