#pragma once
// Serial ports over termios: a terminal device opened without becoming the
// controlling terminal, non-blocking and exclusive, with its line settings,
// the DTR and RTS lines, and a framer that cuts the received bytes into
// packets ending at CR LF.
#include <functional>
#include <termios.h>
#include <string>
#include <string_view>
#include <vector>

namespace io {

enum class Parity { None, Even, Odd, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };
enum class FlowControl { None, Hardware, Software };

struct SerialSettings {
    std::string device;          // a terminal device, as "/dev/ttyS1"
    int baudRate = 9600;
    int dataBits = 8;            // 5 to 8
    // termios knows one or two stop bits: one and a half is sent as two.
    StopBits stopBits = StopBits::One;
    Parity parity = Parity::None;
    FlowControl flow = FlowControl::None;
    bool dtr = false;
    bool rts = true;
};

// Whether termios has a speed for the rate.
bool supportedBaudRate(int rate);

// The line settings written into a terminal's attributes (raw mode, size,
// stop bits, parity, flow control and speed); throws core::Exception for an
// unsupported rate or size. Pseudo-terminals keep only part of them.
void applySerialSettings(termios& t, const SerialSettings& settings);

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device with the settings; a port already open is closed
    // first. The device must be a character device that is a terminal.
    // Throws core::Exception (naming the device and the cause); the port then
    // stays closed.
    void open(const SerialSettings& settings);
    void close();
    bool connected() const { return fd_ >= 0; }
    // The open descriptor (-1 when closed), for an event loop to watch.
    int descriptor() const { return fd_; }
    const SerialSettings& settings() const { return settings_; }

    // What has arrived and waits (nothing when none; never blocks). A port
    // whose device went away is closed (the connection notice runs).
    std::string readAvailable();
    // Writes all of `data` (waiting for the device when it must); throws
    // core::Exception on failure.
    void write(std::string_view data);
    void setDtr(bool on);
    void setRts(bool on);

    // Runs whenever the port opens or closes, with the new state.
    std::function<void(bool connected)> onConnectedChange;

private:
    void modemLine(int line, bool on);
    int fd_ = -1;
    SerialSettings settings_;
};

// Cuts a byte stream into packets: a packet is what came before each CR LF
// (no start text is looked for); what follows the last CR LF waits for more.
class PacketFramer {
public:
    std::vector<std::string> feed(std::string_view data);
    void reset() { pending_.clear(); }
    const std::string& pending() const { return pending_; }

private:
    std::string pending_;
};

} // namespace io
