#pragma once
// A test fixture: a CSerial opened at 9600 baud on the near end of a pseudo-terminal; the test
// plays the far end on the master.
#include "tests/support/PtyPair.h"
#include "transport/CSerial.h"

#include <gtest/gtest.h>

template <class Base = ::testing::Test>
class PortOnPty : public Base {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Valid());
        port.SetDevicePath(pty.SlavePath());
        port.SetBaudRate(9600);
        ASSERT_TRUE(port.Open()) << port.LastError();
    }

    PtyPair pty;
    CSerial port;
};
