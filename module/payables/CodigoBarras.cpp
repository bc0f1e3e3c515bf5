/*
 * Cuts slip and collection codes into fixed 1-based pieces with `trecho` and puts the pieces
 * together again, leaving the check-digit arithmetic to `Rotinas`. Typed input is judged by
 * functions that return a `Verificacao`, where nullopt means accepted, while the decomposition of
 * a collection code throws instead. Reading a date goes through `dataAceita` in both the
 * decomposition and the yes/no date test, so the two cannot disagree. No state is kept between
 * calls.
 */
#include "payables/CodigoBarras.h"

#include <algorithm>

#include "core/datetime.h"
#include "core/round.h"
#include "routines/Rotinas.h"

namespace Pagar {
namespace {

// Characters from the 1-based position, at most `n`; nothing past the end.
std::string trecho(std::string_view s, std::size_t posicao, std::size_t n) {
    // Position 0 must be refused before the subtraction: `posicao` is unsigned, so it would wrap
    // and `substr` would throw. Past the end gives an empty text, which lets callers cut short
    // codes without checking lengths.
    if (posicao < 1 || posicao > s.size()) return {};
    return std::string(s.substr(posicao - 1, n));
}

// Empty text counts as not digits, so the number conversions that follow this test never get an
// empty string.
bool soDigitos(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The date at the start of the free field (yyyymmdd), or 0 when it does not read.
core::DateTime dataEmbutida(std::string_view codigo) {
    // Segment 6 carries eight more characters before its date. In 8661 00000050000 12345678
    // 20270410... the date begins at 24; other segments have it at 20.
    const std::size_t inicio = trecho(codigo, 2, 1) == "6" ? 24 : 20;
    const std::string texto = trecho(codigo, inicio, 8);
    if (texto.size() != 8 || !soDigitos(texto)) return 0;
    const int ano = std::stoi(texto.substr(0, 4));
    const int mes = std::stoi(texto.substr(4, 2));
    const int dia = std::stoi(texto.substr(6, 2));
    // Collection codes may use these positions for anything, so eight digits are often no date:
    // 10018097 has month 80 and gives 0.
    if (ano < 1 || !core::isValidDate(ano, mes, dia)) return 0;
    return core::encodeDate(ano, mes, dia);
}

// The time of day is dropped from the issue date, so a bill due on the issue day itself is still
// taken. With issue date 0, every date that reads above 0 passes.
core::DateTime dataAceita(std::string_view codigo, core::DateTime dataEmissao) {
    const core::DateTime d = dataEmbutida(codigo);
    if (d <= 0 || d < core::dateOf(dataEmissao)) return 0;
    return d;
}

} // namespace

std::string LinhaDigitavelParaCodBarra(std::string_view linha) {
    // Positions 10, 21 and 32 are never copied; they are the field check digits. Thus 0019 00000 9
    // ... 6 75860000102656 becomes 0019 6 75860000102656 00000 and so on.
    return trecho(linha, 1, 4) + trecho(linha, 33, 1) + trecho(linha, 34, 14) + trecho(linha, 5, 5) +
           trecho(linha, 11, 10) + trecho(linha, 22, 10);
}

std::string CodBarraParaLinhaDigitavel(std::string_view codigo) {
    if (codigo.size() != 44 || codigo.find_first_not_of("0123456789") != std::string_view::npos) return {};
    // Each field's digit is computed over that field alone and appended: 001900000 becomes
    // 0019000009.
    auto campo = [](const std::string& c) { return c + std::to_string(Rotinas::DVModulo10ou11(c, 10)); };
    // The general digit at position 5 is copied as it stands, not recomputed.
    return campo(trecho(codigo, 1, 4) + trecho(codigo, 20, 5)) + campo(trecho(codigo, 25, 10)) +
           campo(trecho(codigo, 35, 10)) + trecho(codigo, 5, 1) + trecho(codigo, 6, 14);
}

Verificacao VerificaCodigoBoleto(std::string_view codigo, LayoutCodigo layout) {
    if (layout == LayoutCodigo::LinhaDigitavel) {
        if (codigo.size() > 47) return erro("Atenção! Quantidade de dígitos da Linha Digitável Incorreta!");
        // Field digits come before the rebuilt bar code, so a mistyped field gets the message
        // about the field digits.
        if (!Rotinas::ValidaLinhaDigitavel(codigo))
            return erro("Atenção! Linha Digitável Incorreta!\rDac´s da Linha Digitável não conferem!");
        // Only a whole line is rebuilt; a shorter one would give a partial bar code.
        if (codigo.size() == 47 && !Rotinas::ValidaDVCodigoBarras(LinhaDigitavelParaCodBarra(codigo)))
            return erro("Atenção! Linha Digitável Incorreta!\rDígito verificador do Código de Barras não confere!");
        return std::nullopt;
    }
    if (codigo.size() > 44) return erro("Atenção! Quantidade de dígitos do Código de Barra Incorreta!");
    if (!Rotinas::ValidaDVCodigoBarras(codigo))
        return erro("Atenção! Código de Barra Incorreto!\rDígito verificador do Código de Barras não confere!");
    return std::nullopt;
}

bool ModalidadeVerificadaExata(std::string_view modalidade, std::initializer_list<std::string_view> exatas) {
    return std::find(exatas.begin(), exatas.end(), modalidade) != exatas.end();
}

bool ModalidadeVerificadaNaLista(std::string_view modalidade, std::string_view lista) {
    // The empty text is refused first because `find` locates it in every list.
    return !modalidade.empty() && lista.find(modalidade) != std::string_view::npos;
}

bool CodigoParaMapear(std::string_view codigo) { return !codigo.empty() && codigo != "!"; }

std::string TCodBarFEBRABAN::linhaDigitavel() const {
    return linhaDigitavelBloco[0] + linhaDigitavelBloco[1] + linhaDigitavelBloco[2] + linhaDigitavelBloco[3];
}

// Works on a whole code and on a typed first block alike, since both begin with the same three
// characters. A text too short to have position 3 gives 11.
int BaseArrecadacao(std::string_view codigo) {
    const std::string id = trecho(codigo, 3, 1);
    return id == "6" || id == "7" ? 10 : 11;
}

TCodBarFEBRABAN DecompoeCodBarraArrecadacao(std::string_view codigo, core::DateTime dataEmissao) {
    TCodBarFEBRABAN r;
    if (codigo.size() > 44)
        throw RegraRecusada(erro("Atenção! Quantidade de dígitos do Código de Barra Incorreta!"));
    r.codigoBarra = std::string(codigo);
    // Blocks start at 1, 12, 23 and 34 and hold 11 characters until their digits are appended at
    // the end.
    for (std::size_t i = 0; i < 4; ++i) r.linhaDigitavelBloco[i] = trecho(codigo, 1 + 11 * i, 11);

    const std::string valor = trecho(codigo, 5, 11);
    // The amount is in cents: 00000006678 gives 66.78. The digit test keeps `stoll` from throwing
    // on other text.
    r.Valor = soDigitos(valor) ? core::roundTo(static_cast<double>(std::stoll(valor)) / 100.0, 2) : 0.0;
    r.DataVencimento = dataAceita(codigo, dataEmissao);

    const int base = BaseArrecadacao(codigo);
    // Position 4 is the general digit itself, so it is left out of its own computation, leaving 43
    // digits of a full code.
    const std::string digitos = trecho(codigo, 1, 3) + trecho(codigo, 5, 40);
    const std::string dv = std::to_string(Rotinas::DVModulo10ou11(digitos, base));
    if (trecho(codigo, 4, 1) != dv) throw RegraRecusada(erro("Atenção! Dígito Verificador não confere!"));

    // Runs after the general digit has passed and uses the same base for every block: 83620000000
    // in base 10 gets 5.
    for (auto& bloco : r.linhaDigitavelBloco) bloco += std::to_string(Rotinas::DVModulo10ou11(bloco, base));
    return r;
}

bool CodBarraArrecadacaoTemData(std::string_view codigo, core::DateTime dataEmissao) {
    // The length is tested here because the decomposition itself does not refuse a shorter code.
    return codigo.size() == 44 && dataAceita(codigo, dataEmissao) > 0;
}

Verificacao VerificaBlocoArrecadacao(const std::array<std::string, 4>& blocos, int indice) {
    if (indice < 0 || indice > 3) return std::nullopt;
    const std::string& bloco = blocos[static_cast<std::size_t>(indice)];
    // Blanks alone count as an empty block, so leaving an untouched edit raises no message.
    if (trecho(bloco, 1, 11).find_first_not_of(' ') == std::string::npos) return std::nullopt;
    if (bloco.size() != 12)
        return aviso("Atenção! O Bloco da Linha digitável deverá conter 12 dígitos. Por favor verifique.");
    // The base is read from block 1, so no other block can be checked before it is complete. Block
    // 1 itself has already passed the length test.
    if (blocos[0].size() < 12)
        return aviso("Atenção! O Bloco 1 deve ser preenchido antes de preencher os demais blocos. Por favor verifique.");
    const int base = BaseArrecadacao(blocos[0]);
    if (bloco.substr(11, 1) != std::to_string(Rotinas::DVModulo10ou11(bloco.substr(0, 11), base)))
        return erro("Atenção! Dígito Verificardo não confere!");
    return std::nullopt;
}

std::string CodBarraDosBlocos(const std::array<std::string, 4>& blocos) {
    std::size_t total = 0;
    for (const auto& b : blocos) total += b.size();
    if (total != 48) return {};
    std::string codigo;
    for (const auto& b : blocos) codigo += b.substr(0, std::min<std::size_t>(11, b.size()));
    return codigo;
}

DestinoLeitor DestinoPacoteLeitor(int banco, std::string_view modalidade, std::string_view leiautePagfor) {
    const bool contas = modalidade == "11";
    switch (banco) {
    case 33: case 41: case 637: case 756:
        return contas ? DestinoLeitor::CodigoContasTributos : DestinoLeitor::CodigoBoleto;
    case 237:
        // The layout text matters for bank 237 only; the banks of the group above ignore it.
        return contas && leiautePagfor == "CNAB 240" ? DestinoLeitor::CodigoContasTributos : DestinoLeitor::CodigoBoleto;
    case 1: case 341: case 356: case 399: case 409: case 422: case 745:
        return DestinoLeitor::CodigoBoleto;
    default:
        return DestinoLeitor::Nenhum;
    }
}

std::string LimpaPacoteLeitor(std::string_view pacote) {
    // The cast matters where `char` is signed: accented bytes would be negative and be cut as if
    // they were control characters.
    auto corta = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; };
    std::size_t i = 0, f = pacote.size();
    while (i < f && corta(pacote[i])) ++i;
    while (f > i && corta(pacote[f - 1])) --f;
    return std::string(pacote.substr(i, f - i));
}

} // namespace Pagar
