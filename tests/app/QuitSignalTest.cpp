// A quit request from outside while measuring, as the system sends it (SIGTERM at logout or
// from a service manager, SIGHUP when the terminal goes, SIGINT for Ctrl+C): the program stops
// its loop, joins its worker and ends by itself, with exit code 0, within one read time-out.
#include "modbus/ModbusProtocol.h"
#include "tools/sim/ModuleSimulator.h"
#include "transport/CSerial.h"
#include "transport/ComPortName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

using namespace std::chrono;

namespace {
// A silent read waits this long: the total read time-out for the 25-byte measurement reply.
constexpr milliseconds ReadTimeout{CSerial::ReadTotalTimeoutConstantMs +
                                   CSerial::ReadTotalTimeoutPerByteMs *
                                       modbus::ReadReplyLength(modbus::MeasurementRegisterCount)};
// The program's own teardown on a busy machine.
constexpr milliseconds EndMargin{1000};

// The measuring program in a child process, its standard output in a pipe.
class Child {
public:
    explicit Child(const std::string& device)
    {
        // Everything the child needs is made before the fork: after it, only exec.
        std::vector<std::string> environment{ComPortEnvironmentName(1) + "=" + device};
        for (char** e = environ; *e != nullptr; ++e)
            environment.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(VEVOZI_MEASURING_CHILD), nullptr};
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execve(argv[0], argv, envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
    }
    ~Child()
    {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            ::close(out_);
    }
    pid_t Pid() const { return pid_; }
    // Polls for the child's end until `within` ran out; true with its wait status.
    bool Ended(milliseconds within, int& status)
    {
        const auto deadline = steady_clock::now() + within;
        while (steady_clock::now() < deadline) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return true;
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
        return false;
    }
    std::string Output()
    {
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = ::read(out_, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool reaped_ = false;
};

bool WaitFor(const std::function<bool()>& condition, milliseconds within)
{
    const auto deadline = steady_clock::now() + within;
    while (!condition()) {
        if (steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}
} // namespace

TEST(QuitSignal, DuringASilentReadTheProgramEndsByItselfWithinOneReadTimeout)
{
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(::strsignal(signal));
        ModuleSimulator sim;
        ASSERT_TRUE(sim.Start()) << sim.Error();
        sim.SetFault(Fault{FaultKind::Silent, 0, std::nullopt, std::nullopt});
        Child child(sim.DevicePath());
        ASSERT_GT(child.Pid(), 0);
        ASSERT_TRUE(WaitFor([&] { return sim.RequestCount(modbus::FnReadInput) == 1; }, seconds(20)))
            << "the program never started measuring";
        // A read is under way: the loop may end only after it, and then at once.
        ::kill(child.Pid(), signal);
        int status = 0;
        ASSERT_TRUE(child.Ended(ReadTimeout + EndMargin, status)) << "still running";
        ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of ending";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(child.Output(), "measuring\nended\n");
        EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 1u) << "no read after the request";
    }
}
