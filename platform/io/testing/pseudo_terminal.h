#pragma once
// A pseudo-terminal for tests of serial code: the device end is a terminal
// under /dev that a SerialPort opens; the test writes to (and reads from) the
// other end as the device on the line would.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <termios.h>
#include <unistd.h>

namespace io::testing {

class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        const char* name = ::ptsname(master_);
        if (!name) throw std::runtime_error("no pseudo-terminal name");
        device_ = name;
        // Keep the device end open so that the line stays up between opens.
        keeper_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY);
    }
    ~PseudoTerminal() {
        if (keeper_ >= 0) ::close(keeper_);
        if (master_ >= 0) ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The device end's path, as "/dev/pts/3".
    const std::string& device() const { return device_; }
    // Sends bytes to whoever opened the device end.
    void send(std::string_view data) {
        const int antes = waiting();
        const int esperado = antes + static_cast<int>(data.size());
        while (!data.empty()) {
            const ssize_t n = ::write(master_, data.data(), data.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw std::runtime_error("pseudo-terminal write failed");
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        // The line discipline hands the bytes over in its own time: wait
        // (a few seconds at most) until they are in the device end's queue.
        for (int i = 0; i < 1000 && waiting() < esperado; ++i) ::poll(nullptr, 0, 5);
    }
    // Bytes that wait in the device end's input queue.
    int waiting() const {
        int n = 0;
        ::ioctl(keeper_, FIONREAD, &n);
        return n;
    }
    // The settings of the device end as the port left them.
    termios settings() const {
        termios t {};
        ::tcgetattr(keeper_, &t);
        return t;
    }

private:
    int master_ = -1;
    int keeper_ = -1;
    std::string device_;
};

} // namespace io::testing
