// The module's default name on the broker, from a by-id directory and host name the test makes.
#include "tests/support/TempDirectory.h"
#include "mqtt/ClientId.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
struct ReduceCase {
    const char* text;
    const char* id;
};

void PrintTo(const ReduceCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class IdCharacters : public ::testing::TestWithParam<ReduceCase> {};

TEST_P(IdCharacters, AreLowerCaseLettersDigitsAndSingleUnderscores)
{
    EXPECT_EQ(ReduceToIdCharacters(GetParam().text), GetParam().id);
}

INSTANTIATE_TEST_SUITE_P(
    Names, IdCharacters,
    ::testing::Values(ReduceCase{"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "usb_ftdi_ft232r_usb_uart_a50285bi_if00_port0"},
                      ReduceCase{"Bench-PC.local", "bench_pc_local"},
                      ReduceCase{"--a__b..c--", "a_b_c"},
                      ReduceCase{"Messplatz-Süd", "messplatz_s_d"},   // bytes beyond ASCII are no id characters
                      ReduceCase{"...", ""}));

// /dev with two adapters, one of them under /dev/serial/by-id.
class DerivedId : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir / "by-id");
        for (const char* device : {"ttyUSB0", "ttyUSB1", "ttyS0"})
            std::ofstream(dir / device).put('\n');
        fs::create_symlink(dir / "ttyUSB1", dir / "by-id/usb-FTDI_FT232R_A50285BI-if00-port0");
        // A link through another link, as udev's by-path links can be.
        fs::create_symlink(dir / "ttyUSB1", dir / "alias");
    }
    ClientIdSources Sources() const { return {dir / "by-id", "Bench-PC"}; }

    TempDirectory dir;
};

TEST_F(DerivedId, IsTheByIdNameOfTheAdapter)
{
    EXPECT_EQ(DeriveClientId({dir / "ttyUSB1", 2, false}, Sources()), "usb_ftdi_ft232r_a50285bi_if00_port0");
    EXPECT_EQ(DeriveClientId({dir / "alias", 1, true}, Sources()), "usb_ftdi_ft232r_a50285bi_if00_port0")
        << "found by where the link leads, not by its name";
}

TEST_F(DerivedId, IsHostAndComNumberWithoutAByIdName)
{
    EXPECT_EQ(DeriveClientId({dir / "ttyUSB0", 1, false}, Sources()), "bench_pc_com1");
    EXPECT_EQ(DeriveClientId({dir / "missing", 12, false}, Sources()), "bench_pc_com12");
}

TEST_F(DerivedId, IsHostAndDeviceNameForADeviceGivenByPath)
{
    // Two readers on one host, each with --device and the default COM1, must not share a name.
    EXPECT_EQ(DeriveClientId({dir / "ttyUSB0", 1, true}, Sources()), "bench_pc_ttyusb0");
    EXPECT_EQ(DeriveClientId({dir / "ttyS0", 1, true}, Sources()), "bench_pc_ttys0");
}

TEST_F(DerivedId, SurvivesAMissingByIdDirectory)
{
    EXPECT_EQ(DeriveClientId({dir / "ttyUSB1", 2, false}, {dir / "nowhere", "bench"}), "bench_com2");
}

TEST(DerivedIdOfThisMachine, TakesItsHostName)
{
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(DeriveClientId({"/nonexistent/ttyUSB9", 10, false}, {"/nonexistent", ""}),
              ReduceToIdCharacters(host) + "_com10");
}
} // namespace
