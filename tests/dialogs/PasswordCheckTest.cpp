/*
 * Tests CheckPassword's three verdicts: the exact access code is Right and an empty string is
 * Empty. Any other text is Wrong, even one differing only in case, blanks or a missing or extra
 * character, and a lone blank is also Wrong.
 */
#include <gtest/gtest.h>

#include "dialogs/PasswordCheck.h"

namespace {

TEST(PasswordCheck, AcceptsTheAccessCode)
{
    EXPECT_EQ(CheckPassword("QWRT582/4"), PasswordVerdict::Right);
}

TEST(PasswordCheck, IgnoresAnEmptyEntry)
{
    EXPECT_EQ(CheckPassword(""), PasswordVerdict::Empty);
}

TEST(PasswordCheck, RefusesAnythingButTheExactCode)
{
    for (const char* entered :
         {"qwrt582/4", "Qwrt582/4", " QWRT582/4", "QWRT582/4 ", "QWRT582/4X", "QWRT582/", " "})
        EXPECT_EQ(CheckPassword(entered), PasswordVerdict::Wrong) << '"' << entered << '"';
}

}  // namespace
