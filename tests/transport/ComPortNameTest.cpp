/*
 * Tests how ComPortDevicePath picks a device for a COM number: a non-empty VEVOZI_COMn variable's
 * value wins, otherwise /dev/ttyUSB numbered one lower; each test unsets what it set.
 */
#include "transport/ComPortName.h"

#include <cstdlib>
#include <gtest/gtest.h>

TEST(ComPortName, EnvironmentVariableNamesTheDevice)
{
    ::setenv("VEVOZI_COM7", "/dev/serial/by-id/usb-adapter", 1);
    EXPECT_EQ(ComPortDevicePath(7), "/dev/serial/by-id/usb-adapter");
    ::unsetenv("VEVOZI_COM7");
}

TEST(ComPortName, WithoutVariableComNIsUsbAdapterNMinusOne)
{
    ::unsetenv("VEVOZI_COM1");
    ::setenv("VEVOZI_COM12", "", 1);  // set but empty counts as not set
    EXPECT_EQ(ComPortDevicePath(1), "/dev/ttyUSB0");
    // The empty variable falls through to the default: 12 minus 1 gives ttyUSB11.
    EXPECT_EQ(ComPortDevicePath(12), "/dev/ttyUSB11");
    ::unsetenv("VEVOZI_COM12");
}
