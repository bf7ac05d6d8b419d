#include "tests/mqtt/TestBroker.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;
constexpr const char* BrokerBinary = "/usr/sbin/mosquitto";
constexpr const char* PasswordTool = "/usr/bin/mosquitto_passwd";
constexpr std::chrono::milliseconds StartWithin{10000};
constexpr std::chrono::milliseconds RetrySlice{20};
constexpr int PortAttempts = 5;   // another program may take the free port before the broker does

// A port nobody listens on right now: the kernel's choice for a socket bound to port 0.
uint16_t FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool Accepts(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Starts `argv` with its output appended to `outputFile`; -1 when it could not start.
pid_t SpawnWithOutputTo(const std::vector<std::string>& argv, const std::string& outputFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> pointers;
    for (const std::string& a : argv)
        pointers.push_back(const_cast<char*>(a.c_str()));
    pointers.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Pause(std::chrono::milliseconds slice)
{
    ::usleep(static_cast<useconds_t>(std::chrono::duration_cast<std::chrono::microseconds>(slice).count()));
}
} // namespace

TestBroker::TestBroker(BrokerUser user) : user_(std::move(user)) {}

TestBroker::~TestBroker()
{
    Stop();
}

std::string TestBroker::Url() const
{
    return "mqtt://127.0.0.1:" + std::to_string(port_);
}

std::string TestBroker::Log() const
{
    std::stringstream text;
    for (const char* name : {"broker.out", "broker.log"}) {
        std::ifstream in(directory_ / name);
        if (in)
            text << in.rdbuf();
    }
    return text.str();
}

bool TestBroker::WaitForLog(const std::string& text, std::chrono::milliseconds within, std::size_t from) const
{
    const auto deadline = Clock::now() + within;
    while (Log().find(text, from) == std::string::npos) {
        if (Clock::now() >= deadline)
            return false;
        Pause(RetrySlice);
    }
    return true;
}

bool TestBroker::Start()
{
    if (Running())
        return true;
    const bool firstStart = port_ == 0;
    for (int attempt = 0; attempt < (firstStart ? PortAttempts : 1); ++attempt) {
        if (firstStart)
            port_ = FreeLoopbackPort();
        if (WriteConfig() && Spawn() && WaitUntilListening())
            return true;
        Stop();
    }
    return false;
}

bool TestBroker::WriteConfig()
{
    std::ofstream config(directory_ / "broker.conf");
    config << "listener " << port_ << " 127.0.0.1\n"
           << "persistence true\n"
           << "persistence_location " << directory_.Path() << "/\n"
           << "max_queued_messages 0\n"          // no limit: every reading for an absent subscriber is kept
           << "log_dest file " << directory_ / "broker.log" << "\n"
           << "log_type all\n"
           << "user root\n";                     // when the tests run as root: no switch to another user
    if (user_.name.empty()) {
        config << "allow_anonymous true\n";
    } else {
        const std::string passwords = directory_ / "passwords";
        const pid_t tool = SpawnWithOutputTo({PasswordTool, "-c", "-b", passwords, user_.name, user_.password},
                                             directory_ / "broker.out");
        int status = -1;
        if (tool < 0 || ::waitpid(tool, &status, 0) != tool || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return false;
        config << "allow_anonymous false\npassword_file " << passwords << "\n";
    }
    return static_cast<bool>(config.flush());
}

bool TestBroker::Spawn()
{
    // The broker logs to its file; anything it says before that goes to broker.out.
    pid_ = SpawnWithOutputTo({BrokerBinary, "-c", directory_ / "broker.conf"}, directory_ / "broker.out");
    return pid_ > 0;
}

bool TestBroker::WaitUntilListening()
{
    const auto deadline = Clock::now() + StartWithin;
    while (!Accepts(port_)) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;   // it ended: the port was taken, or the config refused
            return false;
        }
        if (Clock::now() >= deadline)
            return false;
        Pause(RetrySlice);
    }
    return true;
}

void TestBroker::Stop()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}
