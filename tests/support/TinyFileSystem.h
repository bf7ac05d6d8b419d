#pragma once
// A disk that fills up: a tmpfs of a few pages mounted on a folder of the test's own, unmounted
// again afterwards. Mounting needs root (CI runs as root); elsewhere Mounted() is false and the
// test skips, saying so.
#include "tests/support/TempDirectory.h"

#include <cstddef>
#include <fstream>
#include <string>
#include <sys/mount.h>

class TinyFileSystem {
public:
    explicit TinyFileSystem(std::size_t bytes) : bytes_(bytes)
    {
        mounted_ = !dir_.Path().empty() &&
                   ::mount("tmpfs", dir_.Path().c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
    }
    ~TinyFileSystem()
    {
        if (mounted_)
            ::umount2(dir_.Path().c_str(), MNT_DETACH);
    }
    TinyFileSystem(const TinyFileSystem&) = delete;
    TinyFileSystem& operator=(const TinyFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    std::string operator/(const std::string& name) const { return dir_ / name; }

    // Older lines in `name` that leave exactly `room` bytes free on the disk: copies of `line`,
    // then a shorter line of dashes for what is left over. The text written.
    std::string Fill(const std::string& name, const std::string& line, std::size_t room = 0) const
    {
        std::string text;
        while (text.size() + line.size() + room <= bytes_)
            text += line;
        if (const std::size_t rest = bytes_ - room - text.size(); rest > 0)
            text += std::string(rest - 1, '-') + '\n';
        std::ofstream(dir_ / name, std::ios::binary | std::ios::app) << text;
        return text;
    }

private:
    TempDirectory dir_;
    std::size_t bytes_;
    bool mounted_ = false;
};
