#include "tests/mqtt/TestBroker.h"

#include "tests/support/ReservedPort.h"
#include "tests/support/WaitUntil.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <vector>

namespace {
constexpr const char* BrokerBinary = "/usr/sbin/mosquitto";
constexpr const char* PasswordTool = "/usr/bin/mosquitto_passwd";
constexpr std::chrono::milliseconds StartWithin{10000};
// A broker saves its sessions and ends at once on SIGTERM; a hung one is killed after this.
constexpr std::chrono::milliseconds StopWithin{10000};

// A file the broker's (or its tool's) early output is appended to.
UniqueFd AppendTo(const std::string& path)
{
    return UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
}
} // namespace

TestBroker::TestBroker(BrokerUser user, std::optional<BrokerTls> tls) : user_(std::move(user)), tls_(std::move(tls)) {}

TestBroker::~TestBroker()
{
    Stop();
}

std::string TestBroker::Url() const
{
    return "mqtt://127.0.0.1:" + std::to_string(port_);
}

std::string TestBroker::TlsUrl() const
{
    return "mqtts://127.0.0.1:" + std::to_string(tlsPort_);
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
    return WaitUntil([&] { return LogFile().find(text, from) != std::string::npos; }, within);
}

bool TestBroker::Start()
{
    if (Running())
        return true;
    if (!reservation_.Valid())
        reservation_ = ReserveLoopbackPort(port_);
    if (tls_ && !tlsReservation_.Valid())
        tlsReservation_ = ReserveLoopbackPort(tlsPort_);
    const std::size_t logFrom = LogSize();
    if (reservation_.Valid() && (!tls_ || tlsReservation_.Valid()) && WriteConfig() && Spawn() && WaitUntilRunning(logFrom))
        return true;
    Stop();
    return false;
}

bool TestBroker::WriteConfig()
{
    std::ofstream config(directory_ / "broker.conf");
    config << "per_listener_settings false\n"
           << "listener " << port_ << " 127.0.0.1\n";
    if (tls_)
        config << "listener " << tlsPort_ << " 127.0.0.1\n"
               << "cafile " << tls_->caFile << "\n"
               << "certfile " << tls_->certFile << "\n"
               << "keyfile " << tls_->keyFile << "\n"
               << "require_certificate " << (tls_->requireClientCertificate ? "true" : "false") << "\n";
    config << "persistence true\n"
           << "persistence_location " << directory_.Path() << "/\n"
           << "max_queued_messages 0\n"          // no limit: every reading for an absent subscriber is kept
           << "log_dest file " << directory_ / "broker.log" << "\n"
           << "log_type all\n"
           << "user root\n";                     // when the tests run as root: no switch to another user
    if (user_.name.empty()) {
        config << "allow_anonymous true\n";
    } else {
        const std::string passwords = directory_ / "passwords";
        const UniqueFd out = AppendTo(directory_ / "broker.out");
        ChildProcess tool({PasswordTool, "-c", "-b", passwords, user_.name, user_.password}, {},
                          ChildOutput{out.Get(), out.Get()});
        if (tool.Finish(StartWithin).exitCode != 0)
            return false;
        config << "allow_anonymous false\npassword_file " << passwords << "\n";
    }
    return static_cast<bool>(config.flush());
}

bool TestBroker::Spawn()
{
    // The broker logs to its file; anything it says before that goes to broker.out.
    const UniqueFd out = AppendTo(directory_ / "broker.out");
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{BrokerBinary, "-c", directory_ / "broker.conf"},
                                              std::vector<std::string>{}, ChildOutput{out.Get(), out.Get()});
    return process_->Started();
}

// Running means listening: the broker says so once its listener is open, and ends at once
// when it cannot open it.
bool TestBroker::WaitUntilRunning(std::size_t logFrom)
{
    const bool running = WaitUntil([&] { return LogFile().find(" running\n", logFrom) != std::string::npos ||
                                                 !process_->Running(); },
                                   StartWithin);
    return running && process_->Running();
}

void TestBroker::Pause() const
{
    if (process_)
        process_->Signal(SIGSTOP);
}

void TestBroker::Resume() const
{
    if (process_)
        process_->Signal(SIGCONT);
}

void TestBroker::Stop()
{
    if (!process_)
        return;
    process_->Signal(SIGCONT);   // a paused broker takes its SIGTERM only once it runs again
    process_->Signal(SIGTERM);
    process_->Finish(StopWithin);
    process_.reset();
}
