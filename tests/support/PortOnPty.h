#pragma once
// A test fixture: a CSerial opened at 9600 baud on the near end of a pseudo-terminal, reached
// as COM<Number> through its environment variable; the test plays the far end on the master.
#include "tests/support/PtyPair.h"
#include "transport/CSerial.h"
#include "transport/ComPortName.h"

#include <cstdlib>
#include <gtest/gtest.h>

template <int Number, class Base = ::testing::Test>
class PortOnPty : public Base {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Valid());
        ::setenv(ComPortEnvironmentName(Number).c_str(), pty.SlavePath().c_str(), 1);
        port.SetPortNumber(Number);
        port.SetBaudRate(9600);
        ASSERT_TRUE(port.Open()) << port.LastError();
    }
    void TearDown() override { ::unsetenv(ComPortEnvironmentName(Number).c_str()); }

    PtyPair pty;
    CSerial port;
};
