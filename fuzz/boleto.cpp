// The bank slip readers answer or refuse a character that is not a digit with
// core::ConvertError, whatever the text. The slip builders take any field
// values for any bank: they build a free field of 25 digits, a bar code the
// reader accepts and its typed line, or refuse with core::Exception.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "boleto/BoletoBancos.h"
#include "boleto/BoletoCodigos.h"
#include "core/errors.h"
#include "routines/Rotinas.h"

namespace {

void leitores(std::string_view text) {
    try {
        (void)Rotinas::ValidaDVCodigoBarras(text);
    } catch (const core::ConvertError&) {
    }
    try {
        (void)Rotinas::ValidaLinhaDigitavel(text);
    } catch (const core::ConvertError&) {
    }
}

// The bytes after the first four, split on '|', are the text fields in order.
void construtores(std::string_view text) {
    if (text.size() < 4) return;
    const auto& bancos = gb::BancosAtendidos();
    gb::DadosCampoLivre d;
    const unsigned char escolha = static_cast<unsigned char>(text[0]);
    const unsigned char flags = static_cast<unsigned char>(text[1]);
    const int dia = static_cast<unsigned char>(text[2]) * 256 + static_cast<unsigned char>(text[3]);
    d.vencimento = 30000 + dia; // 2 February 1982 onwards, past the factor's restart
    d.cobrancaRegistrada = flags & 1;
    d.tipoIdentificador = flags & 2 ? 5 : 4;
    d.cedente7posicoes = flags & 4;
    d.imprimirDigito = (flags >> 3) & 1;
    d.nossoNumeroRegraPadrao = (flags >> 4) & 1;
    std::vector<std::string> campos(1);
    for (char c : text.substr(4)) {
        if (c == '|')
            campos.emplace_back();
        else
            campos.back() += c;
    }
    campos.resize(20);
    d.banco = escolha < bancos.size() * 16 ? bancos[escolha % bancos.size()] : campos[15];
    std::string* alvos[] = {&d.agencia,        &d.conta,         &d.digitoConta, &d.carteira,     &d.nossoNumero,
                            &d.codigoCedente,  &d.digitoCedente, &d.convenio,    &d.tipoContrato, &d.numeroContrato,
                            &d.digitoContrato, &d.parcela,       &d.dataJuliana};
    for (std::size_t i = 0; i < std::size(alvos); ++i) *alvos[i] = campos[i];
    std::string* outros[] = {&d.digitoAgencia, &d.postoAgencia, &d.numeroDocumento, &d.documentoCedente};
    for (std::size_t i = 0; i < std::size(outros); ++i) *outros[i] = campos[16 + i];
    d.emissaoBanco = flags & 32;
    d.dataDocumento = flags & 64 ? d.vencimento - dia % 400 : 0;
    const double valor = std::strtod(campos[13].c_str(), nullptr);
    d.valor = valor;
    gb::CampoLivre c;
    try {
        c = gb::MontaCampoLivre(d);
    } catch (const core::Exception&) {
        if (gb::BancoAtendido(d.banco)) std::abort(); // a bank with a layout takes any values
        return;
    }
    if (c.campoLivre.size() != 25) std::abort();
    std::string codigo;
    try {
        codigo = gb::MontaCodigoBarras(d.banco, d.vencimento, valor, c.campoLivre);
    } catch (const core::Exception&) {
        return; // a value that does not fit the code
    }
    const std::string linha = gb::LinhaDigitavelDoCodigo(codigo);
    if (!Rotinas::ValidaDVCodigoBarras(codigo) || !Rotinas::ValidaLinhaDigitavel(linha)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    leitores(text);
    construtores(text);
    return 0;
}
