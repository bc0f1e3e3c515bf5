#pragma once
// The serial bar-code reader of the payment-modality screen: the design
// settings, the workstation's settings row read over them, and the device a
// port name stands for.
#include <optional>
#include <string>
#include <string_view>

#include "core/variant.h"
#include "io/serial.h"

namespace Pagar {

// The workstation's row (VELTA_PCP.PARAMETRO_BALANCA): the port's name and
// its line settings as the row holds them.
struct ParametroLeitor {
    std::string porta;              // PORTA_LEITOR, as "COM2"
    core::Variant bitsSegundos;     // BITS_SEGUNDOS_LEITOR
    core::Variant bitsDados;        // BITS_DADOS_LEITOR
    core::Variant bitsParada;       // BITS_PARADA_LEITOR
    std::string paridade;           // PARIDADE_LEITOR
    std::string controleFluxo;      // CONTROLE_FLUXO_LEITOR
};

// The reader's settings: the port by name and the line.
struct ConfiguracaoLeitor {
    std::string porta = "COM2";
    io::SerialSettings linha = padraoLinha();

    // 9600 baud, 8 data bits, one stop bit, no parity, hardware (CTS/RTS) flow, DTR off, RTS on.
    static io::SerialSettings padraoLinha();
};

// The row read over the current settings, in order: the port; the rate when
// it is 2400, 4800, 9600, 14400, 19200 or 38400; the data bits when 5 to 8;
// stop bits 1 one, 1.5 one and a half, anything else two; parity "Nenhum",
// "Par", "Ímpar", "Marca", anything else space; flow "Nenhum", "Hardware",
// "Software", anything else kept. Texts compare exactly.
ConfiguracaoLeitor AplicaParametroLeitor(ConfiguracaoLeitor atual, const ParametroLeitor& p);

// The device a port name stands for: "COMn" (n from 1) the device the
// setting VELTA_NOTASENTRADA_COMn names, by default /dev/ttyS(n-1); any other
// name must be a character device under /dev. None for anything else (the
// port is then not opened).
std::optional<std::string> DispositivoDaPorta(std::string_view nome);

// The texts of the reader-state labels.
inline constexpr const char* LeitorAtivado = "Leitor CodBar ativado";
inline constexpr const char* LeitorDesativado = "Leitor CodBar desativado";
inline constexpr const char* FalhaAberturaLeitor =
    "Problemas ao abrir conexão com o leitor de CodBar!\rVerifique as suas configurações no cadastro de parâmetros ou no "
    "botão \"Leitor\" desta Tela!";

} // namespace Pagar
