/*
 * Builds the bar-code reader's serial settings and turns a port name into a device path. The
 * workstation's row is laid over a copy of the current settings, and the port name it carries can
 * then be resolved to a device. Nothing here opens the port or keeps state between calls.
 */
#include "LeitorCodBar.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include "core/utf.h"

namespace Pagar {

io::SerialSettings ConfiguracaoLeitor::padraoLinha() {
    io::SerialSettings s;
    s.baudRate = 9600;
    s.dataBits = 8;
    s.stopBits = io::StopBits::One;
    s.parity = io::Parity::None;
    s.flow = io::FlowControl::Hardware;
    s.dtr = false;
    s.rts = true;
    return s;
}

// The settings come in by value, so the caller's own stay unchanged and the result has to be
// taken. The port name is replaced even when the row's is empty.
ConfiguracaoLeitor AplicaParametroLeitor(ConfiguracaoLeitor c, const ParametroLeitor& p) {
    c.porta = p.porta;
    if (!p.bitsSegundos.isNull()) {
        const int baud = p.bitsSegundos.toInt();
        for (int aceito : {2400, 4800, 9600, 14400, 19200, 38400})
            if (baud == aceito) c.linha.baudRate = baud;
    }
    if (!p.bitsDados.isNull()) {
        const int bits = p.bitsDados.toInt();
        if (bits >= 5 && bits <= 8) c.linha.dataBits = bits;
    }
    // A null column counts as 0 and so gives two stop bits, while a null rate or data-bits column
    // keeps what c held.
    const double parada = p.bitsParada.isNull() ? 0 : p.bitsParada.toDouble();
    c.linha.stopBits = parada == 1 ? io::StopBits::One : parada == 1.5 ? io::StopBits::OneAndHalf : io::StopBits::Two;
    c.linha.parity = p.paridade == "Nenhum"  ? io::Parity::None
                     : p.paridade == "Par"   ? io::Parity::Even
                     : p.paridade == "Ímpar" ? io::Parity::Odd
                     : p.paridade == "Marca" ? io::Parity::Mark
                                             : io::Parity::Space;
    if (p.controleFluxo == "Nenhum") c.linha.flow = io::FlowControl::None;
    else if (p.controleFluxo == "Hardware") c.linha.flow = io::FlowControl::Hardware;
    else if (p.controleFluxo == "Software") c.linha.flow = io::FlowControl::Software;
    return c;
}

std::optional<std::string> DispositivoDaPorta(std::string_view nome) {
    const std::string n = core::trim(nome);
    if (n.size() > 3 && core::upper(n.substr(0, 3)) == "COM") {
        const std::string numero = n.substr(3);
        // Three digits at most, so std::stoi can neither overflow nor meet a non-digit. "COM2"
        // gives 2 and, by default, /dev/ttyS1.
        if (numero.size() > 3 || numero.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        const int i = std::stoi(numero);
        if (i < 1) return std::nullopt;
        std::string dispositivo = "/dev/ttyS" + std::to_string(i - 1);
        if (const char* e = std::getenv(("VELTA_NOTASENTRADA_COM" + std::to_string(i)).c_str()); e && *e)
            dispositivo = e;
        // The setting names a device path, never another port name.
        if (dispositivo.empty() || dispositivo[0] != '/') return std::nullopt;
        // The path starts with '/', so this second call skips the COM branch and goes no deeper,
        // and a configured device passes the same checks as a typed path.
        return DispositivoDaPorta(dispositivo);
    }
    // A path: once resolved, a character device under /dev.
    std::error_code erro;
    // Links and ".." are resolved before the prefix test, so "/dev/../tmp/x" is judged as "/tmp/x"
    // and refused.
    const std::filesystem::path caminho = std::filesystem::weakly_canonical(std::filesystem::path(n), erro);
    if (erro || n.empty() || n[0] != '/') return std::nullopt;
    const std::string resolvido = caminho.string();
    if (resolvido.rfind("/dev/", 0) != 0) return std::nullopt;
    struct stat st {};
    // weakly_canonical accepts a path whose end does not exist, so an absent device is refused
    // here.
    if (::stat(resolvido.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return std::nullopt;
    return resolvido;
}

} // namespace Pagar
