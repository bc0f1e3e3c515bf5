/*
 * Drives a serial line through termios and cuts the received bytes into packets. Opening checks
 * the settings and the device, applies them and only then stores the descriptor; a descriptor of
 * -1 means closed throughout. Reading drains what is waiting without blocking, and writing goes on
 * until all bytes are accepted. A read error closes the port, and the listener hears of it through
 * the same callback as for an ordinary close. The framer is independent of the port and keeps
 * incomplete packets between calls.
 */
#include "io/serial.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "core/errors.h"

namespace io {

namespace {

struct Velocidade {
    int rate;
    speed_t speed;
};
const Velocidade kVelocidades[] = {{50, B50},       {75, B75},         {110, B110},       {134, B134},
                                   {150, B150},     {200, B200},       {300, B300},       {600, B600},
                                   {1200, B1200},   {1800, B1800},     {2400, B2400},     {4800, B4800},
                                   {9600, B9600},   {19200, B19200},   {38400, B38400},   {57600, B57600},
                                   {115200, B115200}, {230400, B230400}};

// Leaves s untouched when the rate is not in the table, so callers must look at the answer before
// using it.
bool speedOf(int rate, speed_t& s) {
    for (const Velocidade& v : kVelocidades)
        if (v.rate == rate) {
            s = v.speed;
            return true;
        }
    return false;
}

// An err of 0 means there is no system error to add, and the message ends after what.
[[noreturn]] void fail(const std::string& device, const std::string& what, int err) {
    throw core::Exception("Serial port " + device + ": " + what + (err ? std::string(": ") + std::strerror(err) : ""));
}

} // namespace

bool supportedBaudRate(int rate) {
    speed_t s;
    return speedOf(rate, s);
}

// Both checks come before the first change, so refused settings leave t as it was.
void applySerialSettings(termios& t, const SerialSettings& s) {
    speed_t speed;
    if (!speedOf(s.baudRate, speed)) fail(s.device, "unsupported baud rate " + std::to_string(s.baudRate), 0);
    if (s.dataBits < 5 || s.dataBits > 8) fail(s.device, "unsupported data bits " + std::to_string(s.dataBits), 0);
    ::cfmakeraw(&t);
    // CLOCAL ignores the carrier line, so a device that does not raise it still works; CREAD turns
    // the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    // The data size is a field of several bits, so it is cleared before the new size is set;
    // otherwise old and new bits would mix.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
    t.c_cflag |= s.dataBits == 5 ? CS5 : s.dataBits == 6 ? CS6 : s.dataBits == 7 ? CS7 : CS8;
    if (s.stopBits == StopBits::One) t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    else t.c_cflag |= CSTOPB;
    t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR);
    t.c_iflag &= ~static_cast<tcflag_t>(INPCK);
    switch (s.parity) {
    case Parity::None: break;
    case Parity::Even: t.c_cflag |= PARENB; break;
    case Parity::Odd: t.c_cflag |= PARENB | PARODD; break;
    // With CMSPAR the parity bit is constant, and PARODD then selects 1 (mark) instead of 0
    // (space).
    case Parity::Mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case Parity::Space: t.c_cflag |= PARENB | CMSPAR; break;
    }
    if (s.parity != Parity::None) t.c_iflag |= INPCK;
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (s.flow == FlowControl::Hardware) t.c_cflag |= CRTSCTS;
    if (s.flow == FlowControl::Software) t.c_iflag |= IXON | IXOFF;
    // With both at 0 a read returns at once with whatever is there, possibly nothing, which
    // readAvailable relies on to end its loop.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
}

SerialPort::~SerialPort() {
    // The destructor closes without telling anyone: the listeners may be gone.
    onConnectedChange = nullptr;
    close();
}

void SerialPort::open(const SerialSettings& s) {
    // The former port is closed before the new settings are checked, so a refused open still
    // leaves this object closed and its listener told.
    close();
    speed_t speed;
    if (!speedOf(s.baudRate, speed)) fail(s.device, "unsupported baud rate " + std::to_string(s.baudRate), 0);
    if (s.dataBits < 5 || s.dataBits > 8) fail(s.device, "unsupported data bits " + std::to_string(s.dataBits), 0);
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the device from
    // becoming the controlling terminal of the process.
    const int fd = ::open(s.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fail(s.device, "cannot open", errno);
    auto falha = [&](const char* what) {
        // Saved first, because closing the descriptor may overwrite errno.
        const int err = errno;
        ::close(fd);
        fail(s.device, what, err);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        fail(s.device, "not a character device", 0);
    }
    if (!::isatty(fd)) {
        ::close(fd);
        fail(s.device, "not a terminal", 0);
    }
    if (::ioctl(fd, TIOCEXCL) != 0) falha("cannot be opened exclusively");
    termios t {};
    if (::tcgetattr(fd, &t) != 0) falha("cannot read its settings");
    applySerialSettings(t, s);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) falha("cannot apply its settings");
    // Stored only after each step that can throw, so a failed open leaves no half-configured port
    // behind.
    fd_ = fd;
    settings_ = s;
    // Pseudo-terminals have no modem lines: their refusal is no failure.
    modemLine(TIOCM_DTR, s.dtr);
    modemLine(TIOCM_RTS, s.rts);
    if (onConnectedChange) onConnectedChange(true);
}

void SerialPort::close() {
    if (fd_ < 0) return;
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    // Reset before the callback, so a listener that calls back into this object finds it closed.
    fd_ = -1;
    if (onConnectedChange) onConnectedChange(false);
}

std::string SerialPort::readAvailable() {
    std::string out;
    if (fd_ < 0) return out;
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A raw terminal read with nothing waiting answers 0 (or EAGAIN).
        if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) break;
        // An error (EIO when the device went away): the port is lost.
        close();
        break;
    }
    return out;
}

void SerialPort::write(std::string_view data) {
    if (fd_ < 0) fail(settings_.device, "not open", 0);
    while (!data.empty()) {
        const ssize_t n = ::write(fd_, data.data(), data.size());
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The output buffer is full: wait up to one second for room, then try again whatever
            // poll answered. There is no overall limit, so a line that stays blocked keeps the
            // caller here.
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 1000);
            continue;
        }
        fail(settings_.device, "cannot write", errno);
    }
}

void SerialPort::modemLine(int line, bool on) {
    if (fd_ < 0) return;
    ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line);
}

void SerialPort::setDtr(bool on) {
    // On a closed port this is merely recorded, and the next open replaces it with the value in
    // its own settings.
    settings_.dtr = on;
    modemLine(TIOCM_DTR, on);
}

void SerialPort::setRts(bool on) {
    settings_.rts = on;
    modemLine(TIOCM_RTS, on);
}

std::vector<std::string> PacketFramer::feed(std::string_view data) {
    pending_.append(data);
    std::vector<std::string> packets;
    // Feeding "A\r\nB\r" answers "A" and keeps "B\r"; a later "\n" completes "B". Two line ends in
    // a row give an empty packet.
    for (std::size_t end; (end = pending_.find("\r\n")) != std::string::npos;) {
        packets.push_back(pending_.substr(0, end));
        pending_.erase(0, end + 2);
    }
    return packets;
}

} // namespace io
