#pragma once
// Bank-slip bar codes and typed lines, and FEBRABAN collection codes (utility
// bills and taxes): the checks made when a code is typed, the typed line turned
// into its bar code, and the decomposition of a collection code into its four
// blocks, value and due date.
//
// Positions are 1-based in the comments, as the bank layouts count them. Codes
// are texts of ASCII digits; a character that is not a digit where a check
// digit is computed raises core::ConvertError (the check-digit routines).
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/datetime.h"
#include "payables/Recusa.h"

namespace Pagar {

// The layout choice of a slip tab: its item index is the kind of field map.
enum class LayoutCodigo { CodigoBarra = 0, LinhaDigitavel = 1 };

// The 44-digit bar code of a 47-digit typed line: bank and currency (1-4), the
// general check digit (33), due-date factor and value (34-47), then the free
// field (5-9, 11-20, 22-31); the three field check digits are dropped. No
// length check: a shorter line gives what its characters give.
std::string LinhaDigitavelParaCodBarra(std::string_view linha);

// The 47-digit typed line of a 44-digit bar code: its three fields with
// their modulo-10 digits, the general digit, due-date factor and value. Empty
// for a text that is not 44 digits.
std::string CodBarraParaLinhaDigitavel(std::string_view codigo);

// The checks made on leaving a slip code edit for one of the bank's slip
// modalities: length (47 for a typed line, 44 for a bar code) and check digits;
// a whole typed line also needs the bar code rebuilt from it to pass its check
// digit, as the bank checks the slip it is sent.
Verificacao VerificaCodigoBoleto(std::string_view codigo, LayoutCodigo layout);

// Whether a slip code is checked on exit for this modality. `exatas` lists the
// modalities the code must equal; with `lista` (as "30, 31") the modality must
// be found inside the text, as some tabs test it.
bool ModalidadeVerificadaExata(std::string_view modalidade, std::initializer_list<std::string_view> exatas);
bool ModalidadeVerificadaNaLista(std::string_view modalidade, std::string_view lista);

// Whether Enter (or leaving a typed-line edit) applies the field map: the text
// is neither empty nor "!".
bool CodigoParaMapear(std::string_view codigo);

// The decomposition of a collection bar code.
struct TCodBarFEBRABAN {
    std::string codigoBarra;
    std::array<std::string, 4> linhaDigitavelBloco{};
    core::DateTime DataVencimento = 0;   // 0: the code carries no usable date
    double Valor = 0;

    // The four blocks joined (48 characters for a valid code).
    std::string linhaDigitavel() const;
};

// Decomposes a collection bar code. `dataEmissao` is the title's issue date: an
// embedded date before it is not taken (0 means no issue date). Raises
// RegraRecusada for a code longer than 44 characters or a wrong check digit.
TCodBarFEBRABAN DecompoeCodBarraArrecadacao(std::string_view codigo, core::DateTime dataEmissao);

// True when the code has exactly 44 characters and carries a date that the
// decomposition takes (read as it reads it, against the same issue date).
bool CodBarraArrecadacaoTemData(std::string_view codigo, core::DateTime dataEmissao = 0);

// The base of a collection code's check digits: 10 when its value identifier
// (position 3) is 6 or 7, else 11.
int BaseArrecadacao(std::string_view codigo);

// The check of one block of a typed collection code on leaving it (`indice`
// 0 to 3). Empty blocks (no first 11 characters) are accepted unchecked.
Verificacao VerificaBlocoArrecadacao(const std::array<std::string, 4>& blocos, int indice);

// The bar code of four complete blocks (48 characters together): the first 11
// characters of each; empty while the blocks are not complete.
std::string CodBarraDosBlocos(const std::array<std::string, 4>& blocos);

// Where a packet of the serial bar-code reader goes: the paying bank's slip
// code edit, its bills (collection code) edit for modality "11" where the bank
// has one (33, 41, 237 with "CNAB 240", 637, 756), or nowhere for a bank
// without a code edit (the screen then shows MensagemBancoLeitor).
enum class DestinoLeitor { Nenhum, CodigoBoleto, CodigoContasTributos };
DestinoLeitor DestinoPacoteLeitor(int bancoModalidade, std::string_view modalidade, std::string_view leiautePagfor);
inline constexpr const char* MensagemBancoLeitor = "Atenção!\rInforme o Banco da Modalidade para Ler o Codbar!";

// A reader's packet without its leading and trailing blanks and control characters.
std::string LimpaPacoteLeitor(std::string_view pacote);

} // namespace Pagar
