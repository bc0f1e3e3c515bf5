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

// Banco do Brasil, by the agreement (CodigoConvenio) and the number:
// - agreement of 6 with a number of 17 (the free number): agreement (6),
//   number (17), service "21"; no digit;
// - agreement of 7 (standard rule) or a number of 17: "000000", the number of
//   17 (agreement and a sequence of 10) and the portfolio (2); no digit;
// - otherwise a number of 11 (agreement of 6 and a sequence of 5, or of 4 and
//   a sequence of 7) and its digit (modulo 11 with weights 9 down to 2 from
//   the right, remainder 10 printed "X"), agency (4), account (8), portfolio (2).
// With the standard rule the number is built from the agreement and the
// database's sequence; without it the number is taken as given.
CampoLivre bancoBrasil(const DadosCampoLivre& x) {
    CampoLivre c;
    const std::string nn = SoDigitos(x.nossoNumero);
    const std::string conv = SoDigitos(x.convenio);
    const bool regra = x.nossoNumeroRegraPadrao == 1;
    if (nn.size() == 17 && conv.size() == 6) {
        c.nossoNumero = nn;
        c.campoLivre = conv + nn + "21";
        c.nossoNumeroImpresso = nn;
        return c;
    }
    const bool sete = regra ? conv.size() >= 7 : nn.size() == 17;
    if (sete) {
        c.nossoNumero = regra ? d(conv, 7) + d(nn, 10) : d(nn, 17);
        c.campoLivre = "000000" + c.nossoNumero + d(x.carteira, 2);
        c.nossoNumeroImpresso = c.nossoNumero;
        return c;
    }
    if (!regra) c.nossoNumero = d(nn, 11);
    else if (!conv.empty() && conv.size() <= 4) c.nossoNumero = d(conv, 4) + d(nn, 7);
    else c.nossoNumero = d(conv, 6) + d(nn, 5);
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
// account, "000". The special portfolios 106, 107, 122, 142, 143, 195, 196
// and 198 carry instead: portfolio (3), number (8), document number (7),
// client code (5), the modulo 10 digit of these 23 digits, "0".
CampoLivre itau(const DadosCampoLivre& x) {
    CampoLivre c;
    const std::string carteira = d(x.carteira, 3), agencia = d(x.agencia, 4), conta = d(x.conta, 5);
    c.nossoNumero = d(x.nossoNumero, 8);
    auto uma = [&](std::initializer_list<const char*> l) {
        return std::any_of(l.begin(), l.end(), [&](const char* k) { return carteira == k; });
    };
    const bool curto = uma({"126", "131", "146", "150", "168"});
    c.digito = std::to_string(Modulo10(curto ? carteira + c.nossoNumero : agencia + conta + carteira + c.nossoNumero));
    c.nossoNumeroImpresso = carteira + "/" + impresso(x, c.nossoNumero, c.digito);
    if (uma({"106", "107", "122", "142", "143", "195", "196", "198"})) {
        const std::string livre = carteira + c.nossoNumero + d(x.numeroDocumento, 7) + d(x.codigoCedente, 5);
        c.campoLivre = livre + std::to_string(Modulo10(livre)) + "0";
        return c;
    }
    c.campoLivre =
        carteira + c.nossoNumero + c.digito + agencia + conta + std::to_string(Modulo10(agencia + conta)) + "000";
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

// Safra (registered): system "7", agency (4) and its digit, account (8) and
// its digit, number (8) and its digit (modulo 11, weights 2 to 9, remainder
// 0 gives 1 and 1 gives 0), kind "2".
CampoLivre safra(const DadosCampoLivre& x) {
    CampoLivre c;
    c.nossoNumero = d(x.nossoNumero, 8);
    const int r = RestoModulo11(c.nossoNumero, 9);
    c.digito = std::to_string(r == 0 ? 1 : r == 1 ? 0 : 11 - r);
    c.campoLivre = "7" + d(x.agencia, 4) + d(x.digitoAgencia, 1) + d(x.conta, 8) + d(x.digitoConta, 1) +
                   c.nossoNumero + c.digito + "2";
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

// The double digit of the ASBACE key (Banrisul, BRB, Banestes): the modulo 10
// digit, then the modulo 11 digit (weights 2 to 7) of the digits followed by
// it. A remainder of 1 adds one to the first digit (9 turns to 0) and the
// second is worked again; a remainder of 0 gives 0.
std::string duploDigito(const std::string& s) {
    int d1 = Modulo10(s);
    for (;;) {
        const int r = RestoModulo11(s + std::to_string(d1), 7);
        if (r == 1) {
            d1 = (d1 + 1) % 10;
            continue;
        }
        return std::to_string(d1) + std::to_string(r == 0 ? 0 : 11 - r);
    }
}

int anoDe(core::DateTime data) { return core::decodeDate(data).year; }

// Sicredi: kind ("1" registered, "3" not), portfolio "1", the number of 9
// (year (2), byte "2" of numbers the beneficiary makes, the sequence (5) and
// the modulo 11 digit over cooperative, post, beneficiary code, year, byte
// and sequence), cooperative (4), post (2), beneficiary code (5), "1" when a
// value is printed else "0", "0", and the modulo 11 digit of the 24 digits.
CampoLivre sicredi(const DadosCampoLivre& x) {
    CampoLivre c;
    const std::string cooperativa = d(x.agencia, 4), posto = d(x.postoAgencia, 2), codigo = d(x.codigoCedente, 5);
    const bool emissao = std::isfinite(x.dataDocumento) && x.dataDocumento > 0 && x.dataDocumento < 3e6;
    const int ano = anoDe(emissao ? x.dataDocumento : x.vencimento) % 100;
    const std::string base = AjustaDireita(std::to_string(ano), 2) + "2" + d(x.nossoNumero, 5);
    c.digito = std::to_string(dv11(cooperativa + posto + codigo + base));
    c.nossoNumero = base + c.digito;
    const std::string livre = std::string(x.cobrancaRegistrada == 1 ? "1" : "3") + "1" + c.nossoNumero + cooperativa +
                              posto + codigo + (x.valor > 0 ? "1" : "0") + "0";
    c.campoLivre = livre + std::to_string(dv11(livre));
    c.nossoNumeroImpresso = base.substr(0, 2) + "/" + base.substr(2) + "-" + c.digito;
    return c;
}

// Banrisul: product ("1" the bank issues, "2" the beneficiary), "1", agency
// (4), beneficiary code (7), number (8), "40" and the double digit. The
// number prints with its own double digit.
CampoLivre banrisul(const DadosCampoLivre& x) {
    CampoLivre c;
    c.nossoNumero = d(x.nossoNumero, 8);
    c.digito = duploDigito(c.nossoNumero);
    const std::string livre = std::string(x.emissaoBanco ? "1" : "2") + "1" + d(x.agencia, 4) +
                              d(x.codigoCedente, 7) + c.nossoNumero + "40";
    c.campoLivre = livre + duploDigito(livre);
    c.nossoNumeroImpresso = c.nossoNumero + "-" + c.digito;
    return c;
}

// BRB: "000", agency (3), account (7), portfolio (1), sequence (6), "070" and
// the double digit. The number prints as portfolio, sequence and "070" with
// their double digit.
CampoLivre brb(const DadosCampoLivre& x) {
    CampoLivre c;
    const std::string carteira = d(x.carteira, 1), sequencia = d(x.nossoNumero, 6);
    c.nossoNumero = carteira + sequencia + "070";
    c.digito = duploDigito(c.nossoNumero);
    const std::string livre = "000" + d(x.agencia, 3) + d(x.conta, 7) + carteira + sequencia + "070";
    c.campoLivre = livre + duploDigito(livre);
    c.nossoNumeroImpresso = c.nossoNumero + c.digito;
    return c;
}

// Ailos: agreement (6), the number of 17 (account with its digit (8) and the
// sequence (9)), portfolio (2). No digit.
CampoLivre ailos(const DadosCampoLivre& x) {
    CampoLivre c;
    c.nossoNumero = d(SoDigitos(x.conta) + SoDigitos(x.digitoConta), 8) + d(x.nossoNumero, 9);
    c.campoLivre = d(x.convenio, 6) + c.nossoNumero + d(x.carteira, 2);
    c.nossoNumeroImpresso = c.nossoNumero;
    return c;
}

// Unicred: agency (4), account with its digit (10), number (10) and its
// modulo 11 digit (weights 2 to 9, remainders 0 and 1 give 0).
CampoLivre unicred(const DadosCampoLivre& x) {
    CampoLivre c;
    c.nossoNumero = d(x.nossoNumero, 10);
    c.digito = std::to_string(dv11(c.nossoNumero));
    c.campoLivre = d(x.agencia, 4) + d(SoDigitos(x.conta) + SoDigitos(x.digitoConta), 10) + c.nossoNumero + c.digito;
    c.nossoNumeroImpresso = c.nossoNumero + "-" + c.digito;
    return c;
}

// Banco do Nordeste: agency (4), account (7) and its digit, number (7) and its
// modulo 11 digit (weights 2 to 8, remainders 0 and 1 give 0), portfolio (2),
// "000".
CampoLivre nordeste(const DadosCampoLivre& x) {
    CampoLivre c;
    c.nossoNumero = d(x.nossoNumero, 7);
    c.digito = std::to_string(dv11(c.nossoNumero, 8));
    c.campoLivre =
        d(x.agencia, 4) + d(x.conta, 7) + d(x.digitoConta, 1) + c.nossoNumero + c.digito + d(x.carteira, 2) + "000";
    c.nossoNumeroImpresso = c.nossoNumero + "-" + c.digito;
    return c;
}

// Banestes: number (8), account with its digit (11), the kind of collection
// ("4" registered, "2" not), "021" and the double digit.
CampoLivre banestes(const DadosCampoLivre& x) {
    CampoLivre c;
    c.nossoNumero = d(x.nossoNumero, 8);
    const std::string livre = c.nossoNumero + d(SoDigitos(x.conta) + SoDigitos(x.digitoConta), 11) +
                              (x.cobrancaRegistrada == 1 ? "4" : "2") + "021";
    c.campoLivre = livre + duploDigito(livre);
    c.nossoNumeroImpresso = c.nossoNumero;
    return c;
}

// Citibank: product "3", portfolio (3), the account code's base (6) and
// sequence (2) (the account number) and its digit, number (11) and its
// modulo 11 digit (weights 2 to 9, remainders 0 and 1 give 0).
CampoLivre citibank(const DadosCampoLivre& x) {
    CampoLivre c;
    c.nossoNumero = d(x.nossoNumero, 11);
    c.digito = std::to_string(dv11(c.nossoNumero));
    c.campoLivre = "3" + d(x.carteira, 3) + d(x.conta, 8) + d(x.digitoConta, 1) + c.nossoNumero + c.digito;
    c.nossoNumeroImpresso = c.nossoNumero + "-" + c.digito;
    return c;
}

// Credisis: "00000", then the number of 20: "097", the modulo 11 digit of the
// beneficiary's CPF or CNPJ (weights 2 to 9, remainders 0 and 1 give 0),
// agency (4), agreement (6), sequence (6).
CampoLivre credisis(const DadosCampoLivre& x) {
    CampoLivre c;
    c.digito = std::to_string(dv11(SoDigitos(x.documentoCedente)));
    c.nossoNumero = "097" + c.digito + d(x.agencia, 4) + d(x.convenio, 6) + d(x.nossoNumero, 6);
    c.campoLivre = "00000" + c.nossoNumero;
    c.nossoNumeroImpresso = c.nossoNumero;
    return c;
}

// Inter: agency "0001", portfolio "112", operation (7), number (10) and its
// modulo 11 digit (weights 2 to 9, remainders 0 and 1 give 0).
CampoLivre inter(const DadosCampoLivre& x) {
    CampoLivre c;
    c.nossoNumero = d(x.nossoNumero, 10);
    c.digito = std::to_string(dv11(c.nossoNumero));
    c.campoLivre = "0001112" + d(x.convenio, 7) + c.nossoNumero + c.digito;
    c.nossoNumeroImpresso = c.nossoNumero + "-" + c.digito;
    return c;
}

// Votorantim: agreement (10), portfolio (3), number (9) and its modulo 11
// digit (weights 2 to 9, remainders 0 and 1 give 0), "00".
CampoLivre votorantim(const DadosCampoLivre& x) {
    CampoLivre c;
    c.nossoNumero = d(x.nossoNumero, 9);
    c.digito = std::to_string(dv11(c.nossoNumero));
    c.campoLivre = d(x.convenio, 10) + d(x.carteira, 3) + c.nossoNumero + c.digito + "00";
    c.nossoNumeroImpresso = c.nossoNumero + "-" + c.digito;
    return c;
}

// C6: beneficiary code (12), number (10), portfolio (2), layout "3" when the
// bank issues the slip, "4" when the beneficiary does.
CampoLivre c6(const DadosCampoLivre& x) {
    CampoLivre c;
    c.nossoNumero = d(x.nossoNumero, 10);
    c.campoLivre = d(x.codigoCedente, 12) + c.nossoNumero + d(x.carteira, 2) + (x.emissaoBanco ? "3" : "4");
    c.nossoNumeroImpresso = c.nossoNumero;
    return c;
}

} // namespace

const std::vector<std::string>& BancosAtendidos() {
    static const std::vector<std::string> bancos = {"001", "004", "021", "033", "041", "070", "077", "084", "085",
                                                    "097", "104", "136", "224", "237", "246", "336", "341", "399",
                                                    "422", "453", "604", "643", "655", "707", "745", "748", "756"};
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
    case 4: return nordeste(x);
    case 21: return banestes(x);
    case 33: return santander(x);
    case 41: return banrisul(x);
    case 70: return brb(x);
    case 77: return inter(x);
    case 84: return bradesco(x);
    case 85: return ailos(x);
    case 97: return credisis(x);
    case 136: return unicred(x);
    case 336: return c6(x);
    case 655: return votorantim(x);
    case 745: return citibank(x);
    case 748: return sicredi(x);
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
    if (b == "748") return "X";
    if (b == "085") return "1";
    return std::to_string(dv11(b));
}

} // namespace gb
