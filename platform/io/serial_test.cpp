// Serial ports on a pseudo-terminal standing in for the device on the line:
// the line settings as termios reads them back, the refusal of what is not a
// terminal, the bytes that arrive, and the CR LF packet framer.
#include "io/serial.h"

#include <gtest/gtest.h>
#include <termios.h>

#include "core/errors.h"
#include "io/testing/pseudo_terminal.h"

namespace {

// Checks each row twice: first on a zeroed termios, where every flag can be compared, then by
// opening a port on a pseudo-terminal, where just the speed and the raw mode are read back.
TEST(SerialPort, TheLineSettingsReachTheTerminal) {
    struct Caso {
        const char* nome;
        io::SerialSettings s;
        speed_t velocidade;
        tcflag_t tamanho;
        bool doisStop, paridade, impar, marcaOuEspaco, rtscts, xon;
    };
    auto com = [](int baud, int dados, io::StopBits stop, io::Parity par, io::FlowControl fluxo) {
        io::SerialSettings s;
        s.baudRate = baud;
        s.dataBits = dados;
        s.stopBits = stop;
        s.parity = par;
        s.flow = fluxo;
        return s;
    };
    using io::FlowControl;
    using io::Parity;
    using io::StopBits;
    // The six booleans follow the fields' order: two stops, parity on, odd, mark or space,
    // RTS/CTS, XON. Mark is expected as PARENB, CMSPAR and PARODD together, space as the same
    // without PARODD, and one and a half stop bits as CSTOPB.
    const Caso casos[] = {
        {"9600 8N1", com(9600, 8, StopBits::One, Parity::None, FlowControl::None), B9600, CS8, false, false, false, false, false, false},
        {"2400 7E2", com(2400, 7, StopBits::Two, Parity::Even, FlowControl::Hardware), B2400, CS7, true, true, false, false, true, false},
        {"38400 5O1 xon", com(38400, 5, StopBits::One, Parity::Odd, FlowControl::Software), B38400, CS5, false, true, true, false, false, true},
        {"mark", com(4800, 6, StopBits::OneAndHalf, Parity::Mark, FlowControl::None), B4800, CS6, true, true, true, true, false, false},
        {"space", com(19200, 8, StopBits::One, Parity::Space, FlowControl::None), B19200, CS8, false, true, false, true, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        termios t {};
        io::applySerialSettings(t, c.s);
        EXPECT_EQ(cfgetispeed(&t), c.velocidade);
        EXPECT_EQ(cfgetospeed(&t), c.velocidade);
        // CSIZE masks several bits that together hold one value, so it is compared whole, unlike
        // the single-bit flags below.
        EXPECT_EQ(t.c_cflag & CSIZE, c.tamanho);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.doisStop);
        EXPECT_EQ((t.c_cflag & PARENB) != 0, c.paridade);
        EXPECT_EQ((t.c_cflag & PARODD) != 0, c.impar);
        EXPECT_EQ((t.c_cflag & CMSPAR) != 0, c.marcaOuEspaco);
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtscts);
        EXPECT_EQ((t.c_iflag & IXON) != 0, c.xon);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);   // raw: bytes as they come
        // A pseudo-terminal keeps the speed and the raw mode of what the port applied.
        io::testing::PseudoTerminal pty;
        // The row is const and the device path exists only once the pseudo-terminal does, so the
        // path goes into a copy.
        io::SerialSettings s = c.s;
        s.device = pty.device();
        io::SerialPort porta;
        porta.open(s);
        // ASSERT ends the test here, since settings read back without an open port would say
        // nothing about it.
        ASSERT_TRUE(porta.connected());
        const termios lida = pty.settings();
        EXPECT_EQ(cfgetospeed(&lida), c.velocidade);
        EXPECT_EQ(lida.c_lflag & (ICANON | ECHO), 0u);
    }
}

// Each row must fail with its own cause in the message: a device that is no terminal, a path that
// does not exist, and a rate termios has no constant for.
TEST(SerialPort, OnlyTerminalsOpenAndFailuresLeaveThePortClosed) {
    struct Caso {
        const char* device;
        int baud;
        const char* causa;
    };
    const Caso casos[] = {
        {"/dev/null", 9600, "not a terminal"},
        {"/dev/velta-nao-existe", 9600, "cannot open"},
        {"/dev/ptmx", 12345, "unsupported baud rate"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.device);
        io::SerialPort porta;
        // Stays empty when the open fails: neither an opening nor a closing may be announced for a
        // port that was not open before.
        std::vector<bool> avisos;
        porta.onConnectedChange = [&](bool v) { avisos.push_back(v); };
        io::SerialSettings s;
        s.device = c.device;
        s.baudRate = c.baud;
        try {
            porta.open(s);
            // Records the failure without leaving the test, so the checks after the catch still
            // run for this row.
            ADD_FAILURE() << "opened";
        } catch (const core::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.causa), std::string::npos) << e.what();
        }
        EXPECT_FALSE(porta.connected());
        EXPECT_TRUE(avisos.empty());
    }
}

TEST(SerialPort, BytesArriveAndTheConnectionIsTold) {
    io::testing::PseudoTerminal pty;
    io::SerialPort porta;
    std::vector<bool> avisos;
    porta.onConnectedChange = [&](bool v) { avisos.push_back(v); };
    io::SerialSettings s;
    s.device = pty.device();
    porta.open(s);
    EXPECT_EQ(porta.readAvailable(), "");   // nothing waits: no blocking
    // send() waits until the bytes are in the device end's queue, so the single non-blocking read
    // below can expect the whole text.
    pty.send("34191\r\n");
    EXPECT_EQ(porta.readAvailable(), "34191\r\n");
    // Opened again (the settings dialog does so): closed, then open.
    porta.open(s);
    porta.close();
    // The first open gives true, the second gives false and then true because it closes the port
    // first, and close() gives the last false.
    EXPECT_EQ(avisos, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(porta.descriptor(), -1);
}

// Each row feeds its pieces in order and compares both the finished packets and what still waits.
TEST(PacketFramer, PacketsEndAtCrLf) {
    struct Caso {
        std::vector<std::string> pedacos;
        std::vector<std::string> pacotes;
        std::string resto;
    };
    // In the second row the CR ends one piece and the LF comes in the next, yet one packet
    // results. In the fourth, a lone LF and a lone CR stay inside the packet. The last gives one
    // empty packet, not none.
    const Caso casos[] = {
        {{"123\r\n"}, {"123"}, ""},
        {{"12", "3\r", "\n"}, {"123"}, ""},
        {{"1\r\n2\r\n"}, {"1", "2"}, ""},
        {{"1\n2\r3\r\n4"}, {"1\n2\r3"}, "4"},
        {{"\r\n"}, {""}, ""},
    };
    for (const Caso& c : casos) {
        // A framer for each row, so that bytes pending from one row cannot run into the next.
        io::PacketFramer f;
        std::vector<std::string> pacotes;
        for (const std::string& p : c.pedacos)
            for (std::string& x : f.feed(p)) pacotes.push_back(std::move(x));
        EXPECT_EQ(pacotes, c.pacotes);
        EXPECT_EQ(f.pending(), c.resto);
    }
}

} // namespace
