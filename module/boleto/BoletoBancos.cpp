#include "BoletoBancos.h"

#include <algorithm>
#include <cmath>

#include "BoletoCodigos.h"
#include "core/errors.h"

namespace gb {

namespace {

// The digits of the text fitted to `n` places.
std::string d(const std::string& texto, std::size_t n) { return AjustaDireita(SoDigitos(texto), n); }

// Modulo 11 digit with weights 2 to 9 where remainders 0 and 1 give 0.
int dv11(const std::string& s, int pesoMaximo = 9) {
    const int r = RestoModulo11(s, pesoMaximo);
    return r < 2 ? 0 : 11 - r;
}

// Caixa's modulo 11: 11 - remainder, anything over 9 gives 0.
int dv11Caixa(const std::string& s) {
    const int v = 11 - RestoModulo11(s, 9);
    return v > 9 ? 0 : v;
}

std::string impresso(const DadosCampoLivre& x, const std::string& numero, const std::string& digito) {
    return x.imprimirDigito == 1 && !digito.empty() ? numero + "-" + digito : numero;
}

std::string julianaDe(const DadosCampoLivre& x) {
    const std::string dada = SoDigitos(x.dataJuliana);
    if (dada.size() == 4) return dada;
    const core::DateParts p = core::decodeDate(x.vencimento);
    const long long dia = std::llround(core::dateOf(x.vencimento) - core::encodeDate(p.year, 1, 1)) + 1;
    return AjustaDireita(std::to_string(dia), 3) + std::to_string(p.year % 10);
}

// Banco do Brasil. A 17-digit number holds a 7-digit agreement: "000000",
// the number and the portfolio; it has no check digit. Otherwise the number
// has 11 digits (6-digit agreement and sequence) followed by agency (4),
// account (8) and portfolio (2); its digit is modulo 11 with weights 9 down to
// 2 from the right, remainder 10 printed "X".
CampoLivre bancoBrasil(const DadosCampoLivre& x) {
    CampoLivre c;
    const std::string nn = SoDigitos(x.nossoNumero);
    const std::string conv = SoDigitos(x.convenio);
    const bool sete = x.nossoNumeroRegraPadrao == 1 ? conv.size() >= 7 : nn.size() == 17;
    if (sete) {
        c.nossoNumero = x.nossoNumeroRegraPadrao == 1 ? d(conv, 7) + d(nn, 10) : d(nn, 17);
        c.campoLivre = "000000" + c.nossoNumero + d(x.carteira, 2);
        c.nossoNumeroImpresso = c.nossoNumero;
        return c;
    }
    c.nossoNumero = x.nossoNumeroRegraPadrao == 1 ? d(conv, 6) + d(nn, 5) : d(nn, 11);
    int soma = 0, peso = 9;
    for (auto it = c.nossoNumero.rbegin(); it != c.nossoNumero.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == 2 ? 9 : peso - 1;
    }
    const int r = soma % 11;
    c.digito = r == 10 ? "X" : std::to_string(r);
    c.campoLivre = c.nossoNumero + d(x.agencia, 4) + d(x.conta, 8) + d(x.carteira, 2);
    c.nossoNumeroImpresso = impresso(x, c.nossoNumero, c.digito);
    return c;
}

// Santander: "9", beneficiary code (7), number (12) and its digit (modulo 11,
// weights 2 to 9, remainders 0 and 1 give 0, 10 gives 1), IOF "0", portfolio (3).
CampoLivre santander(const DadosCampoLivre& x) {
    CampoLivre c;
    c.nossoNumero = d(x.nossoNumero, 12);
    c.digito = std::to_string(dv11(c.nossoNumero));
    c.campoLivre = "9" + d(x.codigoCedente, 7) + c.nossoNumero + c.digito + "0" + d(x.carteira, 3);
    c.nossoNumeroImpresso = impresso(x, c.nossoNumero, c.digito);
    return c;
}

// Caixa: number of 17 digits (the kind of collection "1" registered or "2"
// not, "4" issued by the beneficiary, then 15 digits of sequence); free field:
// beneficiary code (6) and its digit, or the code of 7 digits, then number
// digits 3-5, the first constant, digits 6-8, the second constant, digits
// 9-17, and the free field's own modulo 11 digit.
CampoLivre caixa(const DadosCampoLivre& x) {
    CampoLivre c;
    const std::string nn = SoDigitos(x.nossoNumero);
    c.nossoNumero = x.nossoNumeroRegraPadrao == 1 ? std::string(x.cobrancaRegistrada == 1 ? "1" : "2") + "4" + d(nn, 15)
                                                  : d(nn, 17);
    c.digito = std::to_string(dv11Caixa(c.nossoNumero));
    std::string cedente;
    if (x.cedente7posicoes) {
        cedente = d(x.codigoCedente, 7);
    } else {
        cedente = d(x.codigoCedente, 6);
        const std::string dig = SoDigitos(x.digitoCedente);
        cedente += dig.empty() ? std::to_string(dv11Caixa(cedente)) : dig.substr(dig.size() - 1);
    }
    const std::string& n = c.nossoNumero;
    const std::string livre24 =
        cedente + n.substr(2, 3) + n.substr(0, 1) + n.substr(5, 3) + n.substr(1, 1) + n.substr(8, 9);
    c.campoLivre = livre24 + std::to_string(dv11Caixa(livre24));
    c.nossoNumeroImpresso = impresso(x, c.nossoNumero, c.digito);
    return c;
}

// Bradesco (also 107 and 741): agency (4), portfolio (2), number (11), account
// (7), "0". The number's digit: modulo 11 with weights 2 to 7 over portfolio
// and number; remainder 0 gives 0, remainder 1 gives "P".
CampoLivre bradesco(const DadosCampoLivre& x) {
    CampoLivre c;
    const std::string carteira = d(x.carteira, 2);
    c.nossoNumero = d(x.nossoNumero, 11);
    const int r = RestoModulo11(carteira + c.nossoNumero, 7);
    c.digito = r == 0 ? "0" : r == 1 ? "P" : std::to_string(11 - r);
    c.campoLivre = d(x.agencia, 4) + carteira + c.nossoNumero + d(x.conta, 7) + "0";
    c.nossoNumeroImpresso = carteira + "/" + impresso(x, c.nossoNumero, c.digito);
    return c;
}

// Itaú: portfolio (3), number (8), its modulo 10 digit over agency, account,
// portfolio and number (portfolio and number only for 126, 131, 146, 150 and
// 168), agency (4), account (5), the account's modulo 10 digit over agency and
// account, "000".
CampoLivre itau(const DadosCampoLivre& x) {
    CampoLivre c;
    const std::string carteira = d(x.carteira, 3), agencia = d(x.agencia, 4), conta = d(x.conta, 5);
    c.nossoNumero = d(x.nossoNumero, 8);
    static const char* const soCarteira[] = {"126", "131", "146", "150", "168"};
    const bool curto =
        std::any_of(std::begin(soCarteira), std::end(soCarteira), [&](const char* k) { return carteira == k; });
    c.digito = std::to_string(Modulo10(curto ? carteira + c.nossoNumero : agencia + conta + carteira + c.nossoNumero));
    c.campoLivre =
        carteira + c.nossoNumero + c.digito + agencia + conta + std::to_string(Modulo10(agencia + conta)) + "000";
    c.nossoNumeroImpresso = carteira + "/" + impresso(x, c.nossoNumero, c.digito);
    return c;
}

// HSBC. Registered (CSB): number (10) and its digit (modulo 11, weights 2 to
// 7), agency (4), account (7), portfolio "00", application "1". Not
// registered (CNR): beneficiary code (7), number (13), the due date's Julian
// day (4), product "2"; the printed number adds its digit, the identifier
// type and a second digit over the sum of number, cedente code and due date
// (ddmmyy, only with type 4).
CampoLivre hsbc(const DadosCampoLivre& x) {
    CampoLivre c;
    if (x.cobrancaRegistrada == 1) {
        c.nossoNumero = d(x.nossoNumero, 10);
        c.digito = std::to_string(dv11(c.nossoNumero, 7));
        c.campoLivre = c.nossoNumero + c.digito + d(x.agencia, 4) + d(x.conta, 7) + "00" + "1";
        c.nossoNumeroImpresso = impresso(x, c.nossoNumero, c.digito);
        return c;
    }
    c.nossoNumero = d(x.nossoNumero, 13);
    const std::string cedente = d(x.codigoCedente, 7);
    const std::string dv1 = std::to_string(dv11(c.nossoNumero));
    const std::string tipo = x.tipoIdentificador == 5 ? "5" : "4";
    long long soma = std::stoll(c.nossoNumero + dv1 + tipo) + std::stoll(cedente);
    if (tipo == "4") {
        const core::DateParts p = core::decodeDate(x.vencimento);
        soma += std::stoll(AjustaDireita(std::to_string(p.day), 2) + AjustaDireita(std::to_string(p.month), 2) +
                           AjustaDireita(std::to_string(p.year % 100), 2));
    }
    c.digito = dv1 + tipo + std::to_string(dv11(std::to_string(soma)));
    c.campoLivre = cedente + c.nossoNumero + julianaDe(x) + "2";
    c.nossoNumeroImpresso = c.nossoNumero + c.digito;
    return c;
}

// Safra (registered): system "7", agency (5), account and its digit (9),
// number (8) and its digit (modulo 11, weights 2 to 9, remainder 0 gives 1
// and 1 gives 0), kind "2".
CampoLivre safra(const DadosCampoLivre& x) {
    CampoLivre c;
    c.nossoNumero = d(x.nossoNumero, 8);
    const int r = RestoModulo11(c.nossoNumero, 9);
    c.digito = std::to_string(r == 0 ? 1 : r == 1 ? 0 : 11 - r);
    c.campoLivre = "7" + d(x.agencia, 5) + d(x.conta, 8) + d(x.digitoConta, 1) + c.nossoNumero + c.digito + "2";
    c.nossoNumeroImpresso = impresso(x, c.nossoNumero, c.digito);
    return c;
}

// Rural: agency (4), contract type (2), number (7) and digit (1), nosso
// número (10) and its modulo 11 digit (weights 2 to 9).
CampoLivre rural(const DadosCampoLivre& x) {
    CampoLivre c;
    c.nossoNumero = d(x.nossoNumero, 10);
    c.digito = std::to_string(dv11(c.nossoNumero));
    c.campoLivre = d(x.agencia, 4) + d(x.tipoContrato, 2) + d(x.numeroContrato, 7) + d(x.digitoContrato, 1) +
                   c.nossoNumero + c.digito;
    c.nossoNumeroImpresso = impresso(x, c.nossoNumero, c.digito);
    return c;
}

// The banks that issue on agency (4), portfolio (3), an operation, agreement
// or beneficiary code (7) and the number (10) with its modulo 10 digit over
// agency, portfolio and number: Daycoval and Fibra (the operation), ABC and
// Pine (the payment agreement), Industrial (the beneficiary code).
CampoLivre operacao(const DadosCampoLivre& x, const std::string& codigo) {
    CampoLivre c;
    const std::string agencia = d(x.agencia, 4), carteira = d(x.carteira, 3);
    c.nossoNumero = d(x.nossoNumero, 10);
    c.digito = std::to_string(Modulo10(agencia + carteira + c.nossoNumero));
    c.campoLivre = agencia + carteira + d(codigo, 7) + c.nossoNumero + c.digito;
    c.nossoNumeroImpresso = impresso(x, c.nossoNumero, c.digito);
    return c;
}

// Sicoob: portfolio (1), agency (4), modality "01", beneficiary code (7),
// number (7) and its digit (weights 3, 1, 9, 7 from the left over agency,
// the code in 10 digits and the number; remainders 0 and 1 give 0), parcel (3).
CampoLivre sicoob(const DadosCampoLivre& x) {
    CampoLivre c;
    const std::string agencia = d(x.agencia, 4);
    const std::string codigo = SoDigitos(x.codigoCedente) + SoDigitos(x.digitoCedente);
    c.nossoNumero = d(x.nossoNumero, 7);
    const std::string base = agencia + d(codigo, 10) + c.nossoNumero;
    static const int pesos[] = {3, 1, 9, 7};
    int soma = 0;
    for (std::size_t i = 0; i < base.size(); ++i) soma += (base[i] - '0') * pesos[i % 4];
    const int r = soma % 11;
    c.digito = std::to_string(r < 2 ? 0 : 11 - r);
    c.campoLivre = d(x.carteira, 1) + agencia + "01" + d(codigo, 7) + c.nossoNumero + c.digito +
                   d(x.parcela.empty() ? "001" : x.parcela, 3);
    c.nossoNumeroImpresso = impresso(x, c.nossoNumero, c.digito);
    return c;
}

} // namespace

const std::vector<std::string>& BancosAtendidos() {
    static const std::vector<std::string> bancos = {"001", "033", "104", "224", "237", "246", "341",
                                                    "399", "422", "453", "604", "643", "707", "756"};
    return bancos;
}

bool BancoAtendido(const std::string& banco) {
    if (banco.empty() || banco.size() > 3 || SoDigitos(banco) != banco) return false;
    const std::string b = d(banco, 3);
    const auto& l = BancosAtendidos();
    return std::find(l.begin(), l.end(), b) != l.end();
}

CampoLivre MontaCampoLivre(const DadosCampoLivre& x) {
    if (!BancoAtendido(x.banco))
        throw core::Exception("O banco \"" + x.banco + "\" não tem leiaute de boleto: o PDF não foi gerado.");
    if (!std::isfinite(x.vencimento) || std::fabs(x.vencimento) > 3e6)
        throw core::Exception("Data de vencimento inválida para o boleto");
    const int banco = std::stoi(x.banco);
    switch (banco) {
    case 1: return bancoBrasil(x);
    case 33: return santander(x);
    case 104: return caixa(x);
    case 237: return bradesco(x);
    case 341: return itau(x);
    case 399: return hsbc(x);
    case 422: return safra(x);
    case 453: return rural(x);
    case 224:
    case 707: return operacao(x, x.convenio);
    case 246:
    case 643: return operacao(x, x.convenio);
    case 604: return operacao(x, x.codigoCedente);
    case 756: return sicoob(x);
    default: break;
    }
    throw core::Exception("O banco \"" + x.banco + "\" não tem leiaute de boleto: o PDF não foi gerado.");
}

std::string DigitoBanco(const std::string& banco) {
    const std::string b = d(banco, 3);
    if (b == "001") return "9";
    if (b == "033") return "7";
    if (b == "104") return "0";
    if (b == "237") return "2";
    if (b == "341") return "7";
    if (b == "399") return "9";
    if (b == "422") return "7";
    if (b == "756") return "0";
    return std::to_string(dv11(b));
}

} // namespace gb
