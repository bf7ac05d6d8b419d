// Readings as InfluxDB line protocol, exactly: the fields in fixed units with their types, the
// module's tags, a failed read without values, the time in nanoseconds, and the escapes that
// keep a device path from breaking a line.
#include "modbus/ModbusProtocol.h"
#include "readings/ReadingLineProtocol.h"

#include <gtest/gtest.h>

using namespace std::chrono;

namespace {
// 2024-05-01T10:34:56.789Z and a fraction of a millisecond, which the other formats leave out too.
const system_clock::time_point When =
    system_clock::time_point{duration_cast<system_clock::duration>(nanoseconds(1714559696789654321))};
const std::string Port = "/dev/ttyUSB0";

// Raw counts: 230.1 V, 70.196 A, 1007.8 W, 10000 Wh, 50.0 Hz, power factor 0.96.
MeasurementValues Values(uint16_t alarmStatus = 0)
{
    return MeasurementValues{2301, 70196, 10078, 10000, 500, 96, alarmStatus};
}

Reading OnBus(Reading reading, uint8_t address, const std::string& name)
{
    reading.module = BusModule{address, name, "Kitchen"};
    return reading;
}

struct LineCase {
    const char* name;
    Reading reading;
    std::string port;
    const char* line;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineProtocolRow : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineProtocolRow, IsExactlyThisLine)
{
    EXPECT_EQ(FormatReadingLineProtocol(GetParam().reading, GetParam().port), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, LineProtocolRow,
    ::testing::Values(
        LineCase{"TheOneModuleOnTheLine", Reading::Answered(When, Values()), Port,
                 "vevozi,address=248,port=/dev/ttyUSB0 voltage_v=230.1,current_a=70.196,power_w=1007.8,"
                 "energy_wh=10000i,frequency_hz=50.0,power_factor=0.96,alarm=false 1714559696789000000\n"},
        LineCase{"NamedModuleOfABusWithTheAlarmOn", OnBus(Reading::Answered(When, Values(AlarmOnStatus)), 3, "kitchen"),
                 Port,
                 "vevozi,address=3,name=kitchen,port=/dev/ttyUSB0 voltage_v=230.1,current_a=70.196,power_w=1007.8,"
                 "energy_wh=10000i,frequency_hz=50.0,power_factor=0.96,alarm=true 1714559696789000000\n"},
        LineCase{"FailedReadHasNoValues",
                 OnBus(Reading::Failed(When, ExchangeResult::Failed(ExchangeError::NoReply)), 2, ""), Port,
                 "vevozi_failure,address=2,kind=no_reply,port=/dev/ttyUSB0 error=\"no reply or reply too short\" "
                 "1714559696789000000\n"},
        LineCase{"ModuleException", OnBus(Reading::Failed(When, ExchangeResult::ModuleException(2)), 5, "heat_pump"),
                 Port,
                 "vevozi_failure,address=5,kind=exception,name=heat_pump,port=/dev/ttyUSB0 "
                 "error=\"module exception code 2\" 1714559696789000000\n"},
        // Spaces, commas and equals signs in a tag are escaped; what no line can carry is replaced.
        LineCase{"DevicePathWithSpecialCharacters", Reading::Answered(When, Values()),
                 "/dev/serial/by-id/a b,c=d\\e\nf",
                 "vevozi,address=248,port=/dev/serial/by-id/a\\ b\\,c\\=d?e?f voltage_v=230.1,current_a=70.196,"
                 "power_w=1007.8,energy_wh=10000i,frequency_hz=50.0,power_factor=0.96,alarm=false "
                 "1714559696789000000\n"}),
    [](const ::testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

TEST(LineProtocolKey, EscapesWhatSeparatesTagsAndFields)
{
    EXPECT_EQ(LineProtocolKey("voltage_v"), "voltage_v");
    EXPECT_EQ(LineProtocolKey("a b"), "a\\ b");
    EXPECT_EQ(LineProtocolKey("a,b=c"), "a\\,b\\=c");
    EXPECT_EQ(LineProtocolKey("tab\there\x7f"), "tab?here?");
    EXPECT_EQ(LineProtocolKey("ends\\"), "ends?");
}
} // namespace
