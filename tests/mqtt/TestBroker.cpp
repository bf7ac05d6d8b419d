#include "tests/mqtt/TestBroker.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/prctl.h>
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

// A socket bound to a free loopback port that the kernel chose, shareable by the broker.
UniqueFd ReservePort(uint16_t& port)
{
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int reuse = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return UniqueFd();
    port = ntohs(address.sin_port);
    return fd;
}

// Starts `argv` with its output appended to `outputFile`; -1 when it could not start. The child
// gets SIGTERM when the test process ends, also by a crash or a sanitizer's abort, so that no
// broker is left running after its test.
pid_t SpawnWithOutputTo(const std::vector<std::string>& argv, const std::string& outputFile)
{
    std::vector<char*> pointers;
    for (const std::string& a : argv)
        pointers.push_back(const_cast<char*>(a.c_str()));
    pointers.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // The child: only calls that are safe between fork and exec.
    const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(out, STDERR_FILENO) < 0 ||
        ::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)
        ::_exit(127);
    ::execve(pointers[0], pointers.data(), environ);
    ::_exit(127);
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

std::string TestBroker::LogFile() const
{
    std::ifstream in(directory_ / "broker.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string TestBroker::Log() const
{
    std::ifstream early(directory_ / "broker.out");
    std::stringstream text;
    text << early.rdbuf();
    return text.str() + LogFile();
}

bool TestBroker::WaitForLog(const std::string& text, std::chrono::milliseconds within, std::size_t from) const
{
    const auto deadline = Clock::now() + within;
    while (LogFile().find(text, from) == std::string::npos) {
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
    if (!reservation_.Valid())
        reservation_ = ReservePort(port_);
    const std::size_t logFrom = LogSize();
    if (reservation_.Valid() && WriteConfig() && Spawn() && WaitUntilRunning(logFrom))
        return true;
    Stop();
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

// Running means listening: the broker says so once its listener is open, and ends at once
// when it cannot open it.
bool TestBroker::WaitUntilRunning(std::size_t logFrom)
{
    const auto deadline = Clock::now() + StartWithin;
    while (LogFile().find(" running\n", logFrom) == std::string::npos) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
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
