// The broker password from a file: its first line, and the files that are refused.
#include "tests/support/TempDirectory.h"
#include "mqtt/PasswordFile.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
constexpr const char* Secret = "s3cr3t pass";

// The content is written exactly as given and the mode is set with chmod before the read. name
// becomes gtest's row name.
struct FileCase {
    const char* name;
    std::string content;
    mode_t mode;
    const char* password;   // nullptr: refused
    const char* because;    // a part of the message when refused
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class PasswordFile : public ::testing::TestWithParam<FileCase> {};

// The temporary ofstream is closed at the end of its statement, so the file is complete before the
// chmod and the read. The chmod is an ASSERT because a refusal row depends on the mode. A refusal
// must name the path and the reason, and must never quote the file's content.
TEST_P(PasswordFile, GivesTheFirstLineOrSaysWhyNot)
{
    const FileCase& c = GetParam();
    TempDirectory dir;
    const std::string path = dir / "password";
    std::ofstream(path) << c.content;
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    const PasswordFileRead read = ReadPasswordFile(path);
    if (c.password) {
        EXPECT_EQ(read.error, "");
        EXPECT_EQ(read.password, c.password);
        return;
    }
    EXPECT_EQ(read.password, "");
    EXPECT_NE(read.error.find(path), std::string::npos) << read.error;
    EXPECT_NE(read.error.find(c.because), std::string::npos) << read.error;
    EXPECT_EQ(read.error.find(Secret), std::string::npos) << "the message quotes the password";
}

// Only the first line is kept, without its "\n" or "\r\n". An empty first line is refused even
// when a later line holds text. Modes 0640 and 0400 pass while 0644 is refused, so the group may
// read the file but other users may not.
INSTANTIATE_TEST_SUITE_P(
    Files, PasswordFile,
    ::testing::Values(FileCase{"bare", Secret, 0600, Secret, nullptr},
                      FileCase{"line_break", std::string(Secret) + "\n", 0600, Secret, nullptr},
                      FileCase{"crlf", std::string(Secret) + "\r\n", 0640, Secret, nullptr},
                      FileCase{"only_the_first_line", std::string(Secret) + "\nsecond\n", 0400, Secret, nullptr},
                      FileCase{"empty", "", 0600, nullptr, "no password"},
                      FileCase{"empty_first_line", "\n" + std::string(Secret), 0600, nullptr, "no password"},
                      FileCase{"readable_by_all", Secret, 0644, nullptr, "every user can read it"}),
    [](const auto& row) { return std::string(row.param.name); });

// The text after the path is the C library's message for a missing file, compared in full.
TEST(PasswordFileMissing, SaysSo)
{
    const PasswordFileRead read = ReadPasswordFile("/nonexistent/password");
    EXPECT_EQ(read.error, "password file /nonexistent/password: No such file or directory");
}

// The directory is set to 0700 first, so it cannot be refused for being readable by every user,
// and the refusal has to come from its type.
TEST(PasswordFileDirectory, IsRefused)
{
    TempDirectory dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0700), 0);
    EXPECT_NE(ReadPasswordFile(dir.Path()).error.find("not a regular file"), std::string::npos);
}
} // namespace
