// The receivables of the demo: the slip settings of the banks and accounts the
// slips are composed for, kinds of collection and portfolios, the receivables
// of the outgoing invoices (some linked through the sales order only) and
// stored slips for some of them.
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/round.h"
#include "suitedb/demo/generator.h"
#include "suitedb/packages/titulo_receber.h"

namespace suitedb::demo {

namespace {

using core::Variant;
using db::sqlite::Session;

// The position of a row counts as much as its contents: it fixes the portfolio code in especies,
// the kind of document number in bancos and the index in contas_.
struct BancoBoleto {
    int codigo;
    const char* nome;
    const char* numeracao; // "B" the bank's counter, "C" the account's
    const char* carteira;
};
// Other code points into this table by position: kind of collection 1 takes portfolio 3, the third
// row (237), and an account observation goes to contas_[1], the second row (104). Inserting a bank
// before them moves both, and any new bank raises the number of invoices notas asks for.
const BancoBoleto kBancosBoleto[] = {
    {1, "BANCO DO BRASIL S.A.", "B", "17"},
    {104, "CAIXA ECONOMICA FEDERAL", "C", "RG"},
    {237, "BANCO BRADESCO S.A.", "B", "09"},
    {341, "ITAU UNIBANCO S.A.", "B", "109"},
    {707, "BANCO DAYCOVAL S.A.", "C", "1"},
    {741, "BANCO RIBEIRAO PRETO S.A.", "B", "19"},
    {756, "SICOOB", "C", "1"},
};

// Pads on the left and never cuts: zeros(1, 3) is "001", but zeros(12345, 4) stays "12345". The
// fixed-width strings built with it rely on the value fitting.
std::string zeros(long long v, std::size_t n) {
    std::string t = std::to_string(v);
    return t.size() < n ? std::string(n - t.size(), '0') + t : t;
}

// The FEBRABAN check digits of a slip: modulo 10 of a typed-line field and
// the bar code's general digit (modulo 11, weights 2 to 9).
int modulo10(const std::string& d) {
    int soma = 0, peso = 2;
    // Digits are taken from the right, and 3 - peso alternates the weights 2, 1, 2 and so on, with
    // 2 on the rightmost digit whatever the length.
    for (auto it = d.rbegin(); it != d.rend(); ++it, peso = 3 - peso) {
        const int p = (*it - '0') * peso;
        // A two-digit product counts as the sum of its digits. For "25", 5 x 2 = 10 counts 1 and 2
        // x 1 counts 2; the sum is 3 and the check digit 7.
        soma += p / 10 + p % 10;
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten, so the result
    // is a single digit.
    return (10 - soma % 10) % 10;
}
// Takes the 43 digits of the bar code without the check digit itself, from the right; after weight
// 9 the next digit gets 2 again.
int digitoGeral(const std::string& d) {
    int soma = 0, peso = 2;
    for (auto it = d.rbegin(); it != d.rend(); ++it, peso = peso == 9 ? 2 : peso + 1) soma += (*it - '0') * peso;
    const int dv = 11 - soma % 11;
    // soma % 11 lies between 0 and 10. Remainders 0 and 1 would give 11 and 10, which do not fit
    // in one digit, and become 1; a remainder of 3 gives 8.
    return dv == 0 || dv >= 10 ? 1 : dv;
}

// The typed line (formatted) of a slip of `banco` due on `vencimento` with the 25-digit free field.
std::string linhaDigitavel(int banco, double vencimento, double valor, const std::string& campoLivre) {
    // The due date travels as the number of days since this base date; rounding to the nearest day
    // absorbs a fraction in the floating-point dates.
    long long fator = static_cast<long long>(std::llround(vencimento - core::encodeDate(1997, 10, 7)));
    // The factor has only four digits, so past 9999 it starts again at 1000: day 10000 becomes
    // 1000, day 18999 becomes 9999 and day 19000 is 1000 again.
    if (fator > 9999) fator = (fator - 10000) % 9000 + 1000;
    // Bank 3 digits, currency 1, due factor 4, value in cents 10 and free field 25 make 43. The
    // cuts below count on these widths, so campoLivre must have exactly 25 digits.
    const std::string semDv = zeros(banco, 3) + "9" + zeros(fator, 4) + zeros(std::llround(valor * 100), 10) + campoLivre;
    // The general digit is computed over the 43 digits and then slipped in as the fifth, which
    // makes the 44 of the bar code.
    const std::string codigo = semDv.substr(0, 4) + std::to_string(digitoGeral(semDv)) + semDv.substr(4);
    // The typed line reorders the code: bank and currency join the first five digits of the free
    // field, and its other twenty form the second and third fields.
    const std::string c1 = codigo.substr(0, 4) + codigo.substr(19, 5), c2 = codigo.substr(24, 10),
                      c3 = codigo.substr(34, 10);
    // Each of the three fields is followed by its own modulo 10 digit; then come the general digit
    // and the factor with the value: 10 + 11 + 11 + 1 + 14 = 47 digits.
    const std::string l = c1 + std::to_string(modulo10(c1)) + c2 + std::to_string(modulo10(c2)) + c3 +
                          std::to_string(modulo10(c3)) + codigo.substr(4, 1) + codigo.substr(5, 14);
    // Only punctuation is added here, over groups of 5.5, 5.6, 5.6, 1 and 14 digits; the cut
    // positions hold for a line of exactly 47.
    return l.substr(0, 5) + "." + l.substr(5, 5) + " " + l.substr(10, 5) + "." + l.substr(15, 6) + " " +
           l.substr(21, 5) + "." + l.substr(26, 6) + " " + l.substr(32, 1) + " " + l.substr(33, 14);
}

Variant bytes(const std::string& t) { return Variant(core::Bytes(t.begin(), t.end())); }

// A one-page PDF that says which slip it is.
std::string pdfDemo(const std::string& texto) {
    // The text goes into a PDF literal string as it stands, so it must bring no backslash or
    // unbalanced parenthesis; armazena passes plain words and a number.
    const std::string conteudo = "BT /F1 14 Tf 72 760 Td (" + texto + ") Tj ET";
    // Object numbers come from the position, objs[0] being object 1, while references such as "3 0
    // R" are written out by hand; an object inserted in the middle means renumbering them.
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> "
        ">>",
        "<< /Length " + std::to_string(conteudo.size()) + " >>\nstream\n" + conteudo + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> pos;
    for (std::size_t i = 0; i < objs.size(); ++i) {
        // The offset is taken before the object is appended, so that it points at the first byte
        // of its "obj" line, as the cross-reference table requires.
        pos.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // Six entries for five objects, because entry 0 is the head of the list of free objects.
    pdf += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
    // An entry must take exactly 20 bytes: ten digits of offset, a space, five of generation, a
    // space, the letter and a two-byte line end, here a space and a newline.
    for (std::size_t p : pos) pdf += zeros(static_cast<long long>(p), 10) + " 00000 n \n";
    pdf += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Holds references to the caller's session and context, so it must not outlive them;
// gerarTitulosReceber uses it as a temporary. The steps share contas_, filled by bancos and read
// by notas, and the random stream r_, where the order of the draws decides the values: one more
// draw shifts those after it.
class Receber {
public:
    Receber(Session& s, Contexto& c, const Opcoes& o) : s_(s), c_(c), r_(o.semente * 2654435761u + 88) {
        // dateOf drops the time of day, so dates counted from hoje_ fall on whole days; without
        // dataBase the session's serverNow decides.
        hoje_ = o.dataBase != 0 ? core::dateOf(o.dataBase) : core::dateOf(s.serverNow());
    }

    // The order is fixed: notas writes kind of collection 1 and picks an account by k %
    // contas_.size(), so especies and bancos must have run before it; an empty contas_ would mean
    // a division by zero.
    void gerar() {
        if (c_.empresas.empty() || c_.clientes.empty()) return;
        especies();
        bancos();
        notas();
    }

private:
    void especies() {
        int carteira = 0;
        for (const auto& b : kBancosBoleto) {
            ++carteira;
            // Odd portfolio codes (1, 3, 5, 7) get five days to protest and even ones get 0, so
            // the demo has both.
            s_.execute("INSERT INTO VELTA_FIN.CARTEIRA (CODIGO_CARTEIRA, CODIGO_BANCO, DESCRICAO, CARTEIRA_IMPRESSAO, "
                       "ESPECIE_BOLETO, DIAS_PROTESTO, TIPO_COBRANCA) VALUES (:1, :2, :3, :4, 'DM', :5, 0)",
                       {Variant(carteira), Variant(b.codigo), Variant(std::string("CARTEIRA ") + b.carteira),
                        Variant(b.carteira), Variant(carteira % 2 ? 5 : 0)});
        }
        // The daily rate of 0.033 is a percentage; notas applies the same rate as the factor
        // 0.00033. Id 1 is the one it writes into its receivables.
        s_.execute(
            "INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, CODIGO_CARTEIRA, MULTA, "
            "PERCENTUAL_MORA_DIARIA, TIPO_IDENTIFICADOR_BOLETO, COBRANCA_REGISTRADA) "
            "VALUES (1, 'BOLETO BANCARIO', 'CO', 3, 2, 0.033, 4, 1)");
        s_.execute(
            "INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, CODIGO_CARTEIRA, MULTA, "
            "PERCENTUAL_MORA_DIARIA, NAO_EMITE_BOLETO_FATURAMENTO) VALUES (2, 'CARTEIRA', 'CA', NULL, 0, 0, 1)");
        s_.execute("INSERT INTO VELTA_FIN.INSTRUCAO_COBRANCA (CODIGO_INSTRUCAO, DESCRICAO, CAMPO_MODIFICACAO, "
                   "TIPO_COMPLEMENTO, TIPO_MODIFICACAO) VALUES (1, 'CONCEDER ABATIMENTO', 'A', 'N', 'S')");
        s_.execute("INSERT INTO VELTA_FIN.INSTRUCAO_COBRANCA (CODIGO_INSTRUCAO, DESCRICAO) VALUES (2, 'NAO RECEBER "
                   "APOS O VENCIMENTO')");
    }

    // The slip banks (added when the payables did not bring them) with an
    // agency and an account of the first company each; the account's range is
    // near its end for the counters kept on the account.
    void bancos() {
        const int empresa = c_.empresas.front();
        // The slip's document number by bank: the invoice's, the sales order's or the receivable's own.
        const char* const documentos[] = {"N", "P", "T"};
        int indice = 0;
        for (const auto& b : kBancosBoleto) {
            // The three kinds repeat in table order: bank 1 gets "N", 104 "P", 237 "T", 341 "N"
            // again, and so on down to 756 with "N".
            const char* documento = documentos[indice++ % 3];
            // A bank already present keeps its name; the slip settings are put on by the update
            // further down in either case.
            if (s_.selectValue("SELECT COUNT(*) FROM VELTA_FIN.BANCO WHERE CODIGO_BANCO = :1", {Variant(b.codigo)})
                    .toInt() == 0)
                s_.execute("INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (:1, :2)",
                           {Variant(b.codigo), Variant(b.nome)});
            const long long agencia = s_.nextVal("VELTA_FIN.SQ_AGENCIA");
            s_.execute("INSERT INTO VELTA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, "
                       "DIGITO_AGENCIA, NOME, "
                       "POSTO_AGENCIA) VALUES (:1, :2, :3, :4, 'AGENCIA COBRANCA', :5)",
                       {Variant(agencia), Variant(b.codigo), Variant(zeros(r_.between(100, 9999), 4)),
                        Variant(std::to_string(r_.between(0, 9))), Variant(b.codigo == 756 ? "01" : "")});
            const long long conta = s_.nextVal("VELTA_FIN.SQ_CONTA_CORRENTE");
            const bool daConta = std::string(b.numeracao) == "C";
            // An account with its own counter stands at 95 in a range of 1 to 100; the others have
            // no counter and a range up to 9999999. The "COBRANCA " that opens the name is what
            // completarBoletos looks for when it puts the company's name in its place.
            s_.execute(
                "INSERT INTO VELTA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, CODIGO_EMPRESA, "
                "NUMERO_CONTA, DIGITO_CONTA, NOME_CONTA_CORRENTE, NUMERO_BOLETO, NOSSO_NUMERO_INI, NOSSO_NUMERO_FIM, "
                "FLAG_MENSAGEM, QUANTIDADE_RESTA_MSG, CODIGO_CEDENTE, DIGITO_CEDENTE) "
                "VALUES (:1, :2, :3, :4, :5, :6, :7, 1, :8, 1, 10, :9, :10)",
                {Variant(conta), Variant(agencia), Variant(empresa), Variant(std::to_string(r_.between(10000, 99999))),
                 Variant(std::to_string(r_.between(0, 9))), Variant(std::string("COBRANCA ") + b.nome),
                 daConta ? Variant(95) : Variant(), Variant(daConta ? 100 : 9999999),
                 Variant(std::to_string(r_.between(100000, 999999))), Variant(std::to_string(r_.between(0, 9)))});
            // NVL keeps the current account and the counter a bank already has and fills only
            // missing ones, with 0 as the counter's start; the collection account is replaced in
            // any case.
            s_.execute("UPDATE VELTA_FIN.BANCO SET TIPO_NUMERACAO_BOLETO = :1, SEQUENCIAL_CONTA_COBRANCA = :2, "
                       "SEQUENCIAL_CONTA_CORRENTE = NVL(SEQUENCIAL_CONTA_CORRENTE, :2), NUMERO_BOLETO = "
                       "NVL(NUMERO_BOLETO, 0), "
                       "CODIGO_EMPRESA_BANCO = :3, DIGITO_EMPRESA_BANCO = :4, NUMERO_DOCUMENTO_BOLETO = :5 "
                       "WHERE CODIGO_BANCO = :6",
                       {Variant(b.numeracao), Variant(conta), Variant(std::to_string(r_.between(1000000, 9999999))),
                        Variant(std::to_string(r_.between(0, 9))), Variant(documento), Variant(b.codigo)});
            contas_.push_back({b.codigo, conta});
        }
        s_.execute(
            "UPDATE VELTA_FIN.BANCO SET OBSERVACAO_BOLETO = 'Referente a nota <numero nota>, pedido <numero pedido>. "
            "Apos o vencimento cobrar multa de R$ <valor multa>. <dias protesto>' WHERE CODIGO_BANCO = 237");
        s_.execute("UPDATE VELTA_FIN.BANCO SET LOCAL_PAGAMENTO = 'PAGAVEL EM QUALQUER BANCO ATE O VENCIMENTO' "
                   "WHERE CODIGO_BANCO IN (1, 341)");
        // Index 1 is the second bank of the table, 104, so bancos must have pushed at least two
        // accounts by now.
        s_.execute("UPDATE VELTA_FIN.CONTA_CORRENTE SET UTILIZA_OBSERVACAO_BOLETO = 1, GERAR_OBS_PADRAO_VARIAVEIS = 1, "
                   "OBSERVACAO_BOLETO = 'Cliente <codigo cliente>.<valor abatimento>. <dias protesto>.' "
                   "WHERE SEQUENCIAL_CONTA_CORRENTE = :1",
                   {Variant(contas_[1].second)});
    }

    // The outgoing invoices of the demo (a few of its own when it has none),
    // each with one to three receivables.
    void notas() {
        // The ordering matters: bank, number of installments, kind of link and stored slip all
        // follow from an invoice's position in this result.
        auto q =
            s_.query("SELECT SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, CODIGO_CLIENTE, NOTA_SAIDA, SEQUENCIAL_PEDIDO, "
                     "VALOR_TOTAL, DATA_SAIDA FROM VELTA_MAT.NOTA_SAIDA ORDER BY SEQUENCIAL_NOTA_SAIDA");
        // Every slip bank collects at least one invoice of its own (the
        // order-linked receivables come after that).
        const std::size_t bancos = std::size(kBancosBoleto);
        // Seven banks plus three asks for ten invoices: positions 0 to 6 give each bank one linked
        // directly, and position 9 is the first to meet the order-linked rule below. With six in
        // the base, four are created.
        if (q.rows.size() < bancos + 3) {
            criaNotas(static_cast<int>(bancos + 3 - q.rows.size()));
            q = s_.query("SELECT SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, CODIGO_CLIENTE, NOTA_SAIDA, SEQUENCIAL_PEDIDO, "
                         "VALOR_TOTAL, DATA_SAIDA FROM VELTA_MAT.NOTA_SAIDA ORDER BY SEQUENCIAL_NOTA_SAIDA");
        }
        // Invoices without a sales order get one, so that the order-linked
        // receivables and the order placeholder have something to show.
        for (auto& n : q.rows) {
            if (!n[4].isNull()) continue;
            const long long pedido = s_.nextVal("VELTA_VEN.SQ_PEDIDO");
            s_.execute(
                "INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                "DATA_PEDIDO, DATA_FATURAMENTO) VALUES (:1, :2, :3, :4, :5, :5)",
                {Variant(pedido), Variant(5000 + pedido), n[1], n[2], n[6]});
            s_.execute("UPDATE VELTA_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = :1 WHERE SEQUENCIAL_NOTA_SAIDA = :2",
                       {Variant(pedido), n[0]});
            // The row in memory is updated along with the table, because the loop below takes the
            // order from q and not from the base.
            n[4] = Variant(pedido);
        }
        std::size_t k = 0;
        for (const auto& n : q.rows) {
            // The banks take turns: position 0 goes to bank 1, position 6 to 756 and position 7 to
            // bank 1 again.
            const auto& [banco, conta] = contas_[k % contas_.size()];
            const int parcelas = static_cast<int>(r_.between(1, 3));
            // An invoice without a value counts as 1000.00, and one without a date is taken as
            // issued ten days before hoje_.
            const double total = n[5].isNull() ? 1000.0 : n[5].toDouble();
            const double emissao = n[6].isNull() ? hoje_ - 10 : core::dateOf(n[6].toDateTime());
            // Every fifth invoice is collected through its sales order.
            const bool peloPedido = k >= bancos && k % 5 == 4 && !n[4].isNull();
            for (int p = 1; p <= parcelas; ++p) {
                const long long titulo = s_.nextVal("VELTA_FIN.SQ_TITULO_RECEBER");
                // Each installment is rounded to cents by itself: 1000.00 in three gives 333.33
                // each.
                const double valor = core::roundTo(total / parcelas, 2);
                // Installments fall due 30, 60 and 90 days after the issue, and :6 fills both the
                // current and the original due date. The daily interest on 1000.00 is 0.33. Only
                // the first installment has a discount, dated 20 days after the issue and so ten
                // days before it is due.
                s_.execute(
                    "INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                    "NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, VALOR, VALOR_PAGO, "
                    "CODIGO_EMPRESA_LOCAL, ID_ESPECIE_COBRANCA, CODIGO_BANCO, SEQUENCIAL_CONTA_CORRENTE, MULTA, "
                    "MORA_DIARIA, DESCONTO, DATA_DESCONTO, SITUACAO_APROVACAO) "
                    "VALUES (:1, :2, :3, :4, :5, :6, :6, :7, 0, :2, 1, :8, :9, 2, :10, :11, :12, 'A')",
                    {Variant(titulo), n[1], n[2], Variant(n[3].toString() + "/" + std::to_string(p)),
                     Variant::dateTime(emissao), Variant::dateTime(emissao + 30.0 * p), Variant(valor), Variant(banco),
                     Variant(conta), Variant(core::roundTo(valor * 0.00033, 2)), Variant(p == 1 ? 3 : 0),
                     p == 1 ? Variant::dateTime(emissao + 20) : Variant()});
                // The order is recorded in every link; the invoice is left null for the
                // order-linked receivables, so a search by SEQUENCIAL_NOTA_SAIDA does not find
                // them.
                s_.execute(
                    "INSERT INTO VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER (ID_RELACIONAMENTO_TITULO, "
                    "SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO) VALUES (:1, :2, :3, :4)",
                    {Variant(s_.nextVal("VELTA_FIN.SQ_RELACIONAMENTO_TITULO")), Variant(titulo),
                     peloPedido ? Variant() : n[0], n[4]});
                // Slips go to the first installment at positions 0, 3, 6 and so on, and the rest
                // stay without one. The receivable must be in the table by now, since armazena
                // reads it back and updates it.
                if (p == 1 && k % 3 == 0) armazena(titulo, valor);
            }
            ++k;
        }
    }

    void criaNotas(int quantas) {
        const int empresa = c_.empresas.front();
        // Numbers go on from the count of invoices already there: with four in the base the new
        // ones are 20004, 20005 and so on.
        const int jaHa = s_.selectValue("SELECT COUNT(*) FROM VELTA_MAT.NOTA_SAIDA").toInt();
        for (int i = 0; i < quantas; ++i) {
            const long long pedido = s_.nextVal("VELTA_VEN.SQ_PEDIDO");
            const double dia = hoje_ - static_cast<double>(r_.between(0, 40));
            // The order is written first because the invoice below names it; both take the same
            // day and the same customer, chosen by i modulo the number of customers.
            s_.execute(
                "INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                "DATA_PEDIDO, DATA_FATURAMENTO) VALUES (:1, :2, :3, :4, :5, :5)",
                {Variant(pedido), Variant(5000 + pedido), Variant(empresa),
                 Variant(c_.clientes[static_cast<std::size_t>(i) % c_.clientes.size()]), Variant::dateTime(dia)});
            // The value is drawn in cents, 15000 to 900000, so it runs from 150.00 to 9000.00.
            s_.execute("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                       "DATA_SAIDA, "
                       "CODIGO_CLIENTE, SEQUENCIAL_PEDIDO, SITUACAO, VALOR_TOTAL) VALUES (:1, :2, :3, '1', :4, :5, :6, "
                       "'I', :7)",
                       {Variant(s_.nextVal("VELTA_MAT.SQ_NOTA_SAIDA")), Variant(empresa), Variant(20000 + jaHa + i),
                        Variant::dateTime(dia), Variant(c_.clientes[static_cast<std::size_t>(i) % c_.clientes.size()]),
                        Variant(pedido),
                        Variant(core::roundTo(static_cast<double>(r_.between(15000, 900000)) / 100.0, 2))});
        }
    }

    // A stored slip with its nosso número and a typed line whose check digits hold.
    void armazena(long long titulo, double valor) {
        // The number has to exist before the typed line is composed, because the free field
        // contains it.
        const long long numero = packages::geraNossoNumero(s_, titulo);
        const auto t = s_.query("SELECT CODIGO_BANCO, DATA_VENCIMENTO FROM VELTA_FIN.TITULO_RECEBER WHERE "
                                "SEQUENCIAL_TITULO_RECEBER = :1",
                                {Variant(titulo)});
        // The free field is four zeros, the nosso número in 11 digits and the receivable in 10,
        // which makes the 25 that linhaDigitavel needs. The arrangement is the same for every
        // bank.
        const std::string linha =
            linhaDigitavel(static_cast<int>(t.rows.at(0).at(0).toInt64()), core::dateOf(t.rows[0][1].toDateTime()),
                           valor, "0000" + zeros(numero, 11) + zeros(titulo, 10));
        s_.execute(
            "INSERT INTO VELTA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER, "
            "NOME_ARQUIVO, BOLETO_IMPRESSO, USUARIO_CRIACAO, DATA_CRIACAO, ORIGEM, VALOR_BOLETO, LINHA_INSTRUCAO_1, "
            "MENSAGEM_COMPLETA, JUSTIFICATIVA) VALUES (:1, :2, :3, :4, 'DEMO', SYSDATE, 'A', :5, :6, :6, NULL)",
            {Variant(s_.nextVal("VELTA_FIN.SQ_TITULO_RECEBER_BOLETO")), Variant(titulo),
             Variant("Tit" + std::to_string(titulo) + ".pdf"),
             bytes(pdfDemo("Boleto do titulo " + std::to_string(titulo))), Variant(valor),
             Variant(std::string("NAO RECEBER APOS 30 DIAS DO VENCIMENTO."))});
        // The typed line is kept on the receivable and not in the slip's row, so a stored slip
        // takes both statements.
        s_.execute(
            "UPDATE VELTA_FIN.TITULO_RECEBER SET LINHA_DIGITAVEL_BOLETO = :1 WHERE SEQUENCIAL_TITULO_RECEBER = :2",
            {Variant(linha), Variant(titulo)});
    }

    Session& s_;
    Contexto& c_;
    Random r_;
    double hoje_ = 0;
    // Bank code and account id, in the order of kBancosBoleto; empty until bancos has run.
    std::vector<std::pair<int, long long>> contas_;
};

} // namespace

// Declared ahead because gerarTitulosReceber calls it before its definition.
void prepararTitulosPlugBoleto(Session& s);

// The second step works on receivables already in the table, so it comes last. It still runs when
// Receber returns early for lack of companies or customers, and then does nothing unless the base
// holds an open receivable with an account.
void gerarTitulosReceber(Session& owner, Contexto& c, const Opcoes& opcoes) {
    Receber(owner, c, opcoes).gerar();
    prepararTitulosPlugBoleto(owner);
}

// ---- The bank-slip registration service: the first account sends its slips
// to the service (remittance type "PM" and print kind), one of its open
// receivables is registered already and the others wait for registration.
void prepararTitulosPlugBoleto(Session& s) {
    // Chosen among the open receivables and not from the accounts table, so the account has at
    // least one receivable to show; MIN yields null when there is none.
    const Variant conta = s.selectValue("SELECT MIN(SEQUENCIAL_CONTA_CORRENTE) FROM VELTA_FIN.TITULO_RECEBER "
                                        "WHERE DATA_BAIXA IS NULL AND SEQUENCIAL_CONTA_CORRENTE IS NOT NULL");
    if (conta.isNull()) return;
    s.execute("UPDATE VELTA_FIN.CONTA_CORRENTE SET TIPO_REMESSA = 'PM', TIPO_IMPRESSAO_PLUGBOLETO = 1 "
              "WHERE SEQUENCIAL_CONTA_CORRENTE = :1",
              {conta});
    const Variant registrado = s.selectValue("SELECT MIN(SEQUENCIAL_TITULO_RECEBER) FROM VELTA_FIN.TITULO_RECEBER "
                                             "WHERE DATA_BAIXA IS NULL AND SEQUENCIAL_CONTA_CORRENTE = :1",
                                             {conta});
    if (registrado.isNull()) return;
    // The id is the prefix plus the receivable's own number, so receivable 12 becomes DEMO-12. A
    // receivable with this id no longer makes a note eligible in prepararTitulosSicredi.
    s.execute("UPDATE VELTA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'DEMO-' || SEQUENCIAL_TITULO_RECEBER, "
              "TIPO_REMESSA = 'PM' WHERE SEQUENCIAL_TITULO_RECEBER = :1",
              {registrado});
}

// ---- The Sicredi account: cooperative 0165, post 02, beneficiary code 12345
// and its own counter, homologated for the slip species; the open receivables
// of the last authorised NF-e whose slips are neither stored nor registered
// at the service are collected through it.
void prepararTitulosSicredi(Session& s) {
    // One receivable that is open, unregistered and without a stored slip is enough for a note to
    // qualify. The match runs through NOTA_FISCAL.SEQUENCIAL_NOTA, which gravarNotaSaidaDaNota
    // fills, and the invoice link, so receivables tied only to an order are not seen.
    const Variant nota = s.selectValue(
        "SELECT MAX(NF.SEQUENCIAL_NOTA) FROM VELTA_NFE.NOTA_FISCAL NF WHERE NF.SITUACAO = 'A' AND NF.ESPECIE = 'NFE' "
        "AND EXISTS (SELECT 1 FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R JOIN VELTA_FIN.TITULO_RECEBER T "
        "ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER WHERE R.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA "
        "AND T.DATA_BAIXA IS NULL AND T.ID_INTEGRACAO_PLUGBOLETO IS NULL AND NOT EXISTS (SELECT 1 FROM "
        "VELTA_FIN.TITULO_RECEBER_BOLETO B WHERE B.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER))");
    // Leaves before the first write, so without a suitable note no agency or account is created
    // either.
    if (nota.isNull()) return;
    // The account is opened for the company of the note itself, which need not be the first one.
    const Variant empresa =
        s.selectValue("SELECT CODIGO_EMPRESA FROM VELTA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = :1", {nota});
    if (s.selectValue("SELECT COUNT(*) FROM VELTA_FIN.BANCO WHERE CODIGO_BANCO = 748").toInt() == 0)
        s.execute("INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (748, 'BANCO COOPERATIVO SICREDI S.A.')");
    const long long agencia = s.nextVal("VELTA_FIN.SQ_AGENCIA");
    s.execute("INSERT INTO VELTA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, NOME, POSTO_AGENCIA) "
              "VALUES (:1, 748, '0165', 'COOPERATIVA SICREDI', '02')",
              {Variant(agencia)});
    const long long conta = s.nextVal("VELTA_FIN.SQ_CONTA_CORRENTE");
    // The counter starts at 0 in a range of 1 to 99999. This name begins with "COBRANCA " too, so
    // completarBoletos replaces it if it runs afterwards.
    s.execute("INSERT INTO VELTA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, CODIGO_EMPRESA, "
              "NUMERO_CONTA, DIGITO_CONTA, NOME_CONTA_CORRENTE, NUMERO_BOLETO, NOSSO_NUMERO_INI, NOSSO_NUMERO_FIM, "
              "CODIGO_CEDENTE, DIGITO_CEDENTE, ACEITE_COBRANCA) "
              "VALUES (:1, :2, :3, '12345', '6', 'COBRANCA SICREDI', 0, 1, 99999, '12345', '7', 'N')",
              {Variant(conta), Variant(agencia), empresa});
    s.execute("UPDATE VELTA_FIN.BANCO SET TIPO_NUMERACAO_BOLETO = 'C', SEQUENCIAL_CONTA_CORRENTE = :1, "
              "NUMERO_DOCUMENTO_BOLETO = 'N', LOCAL_PAGAMENTO = 'PAGAVEL PREFERENCIALMENTE NAS COOPERATIVAS DO "
              "SICREDI' WHERE CODIGO_BANCO = 748",
              {Variant(conta)});
    s.execute("UPDATE VELTA_FIN.TITULO_RECEBER SET CODIGO_BANCO = 748, SEQUENCIAL_CONTA_CORRENTE = :1 "
              "WHERE DATA_BAIXA IS NULL AND SEQUENCIAL_TITULO_RECEBER IN (SELECT R.SEQUENCIAL_TITULO_RECEBER FROM "
              "VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R WHERE R.SEQUENCIAL_NOTA_SAIDA = :2)",
              {Variant(conta), nota});
    // Has to follow the update above, because the kinds of collection are found through the
    // receivables already moved to this account. DISTINCT gives one row for each kind, and
    // completarBoletos skips the pairs that have one.
    for (const auto& especie : s.query("SELECT DISTINCT T.ID_ESPECIE_COBRANCA FROM VELTA_FIN.TITULO_RECEBER T "
                                       "WHERE T.SEQUENCIAL_CONTA_CORRENTE = :1 AND T.ID_ESPECIE_COBRANCA IS NOT NULL",
                                       {Variant(conta)})
                                   .rows)
        s.execute("INSERT INTO VELTA_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, SEQUENCIAL_CONTA_CORRENTE, "
                  "ID_ESPECIE_COBRANCA, HOMOLOGADO) VALUES (:1, :2, :3, 0)",
                  {Variant(s.nextVal("VELTA_FIN.SQ_HOMOLOGACAO_BOLETO")), Variant(conta), especie[0]});
}

// Copies bank, account and kind of collection from the lowest-numbered receivable that has all
// three, so one must exist beforehand. If none does, the INSERT ... SELECT writes nothing, the
// EXISTS test holds back the link as well, and the returned number belongs to no row.
long long gravarTituloDaNota(Session& s, const Variant& empresa, const Variant& cliente, const std::string& numero,
                             const Variant& emissao, const Variant& vencimento, double valor, long long notaSaida,
                             const Variant& pedido) {
    const long long titulo = s.nextVal("VELTA_FIN.SQ_TITULO_RECEBER");
    s.execute("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE, "
              "NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, VALOR, CODIGO_BANCO, SEQUENCIAL_CONTA_CORRENTE, "
              "ID_ESPECIE_COBRANCA) "
              "SELECT :1, :2, :3, :4, :5, :6, :7, T.CODIGO_BANCO, T.SEQUENCIAL_CONTA_CORRENTE, "
              "T.ID_ESPECIE_COBRANCA FROM VELTA_FIN.TITULO_RECEBER T "
              "WHERE T.SEQUENCIAL_TITULO_RECEBER = (SELECT MIN(X.SEQUENCIAL_TITULO_RECEBER) "
              "FROM VELTA_FIN.TITULO_RECEBER X WHERE X.CODIGO_BANCO IS NOT NULL "
              "AND X.SEQUENCIAL_CONTA_CORRENTE IS NOT NULL AND X.ID_ESPECIE_COBRANCA IS NOT NULL)",
              {Variant(titulo), empresa, cliente, Variant(numero), emissao, vencimento, Variant(valor)});
    s.execute("INSERT INTO VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER (ID_RELACIONAMENTO_TITULO, "
              "SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO) "
              "SELECT :1, :2, :3, :4 FROM DUAL WHERE EXISTS (SELECT 1 FROM VELTA_FIN.TITULO_RECEBER "
              "WHERE SEQUENCIAL_TITULO_RECEBER = :2)",
              {Variant(s.nextVal("VELTA_FIN.SQ_RELACIONAMENTO_TITULO")), Variant(titulo), Variant(notaSaida), pedido});
    return titulo;
}

// Mirrors an NF-e as an outgoing note and gives it one receivable for the full value. The NF-e
// must already be in the table: otherwise the update finds no row and the link between the two
// stays one-sided. Returns the number of the outgoing note, not that of the receivable.
long long gravarNotaSaidaDaNota(Session& s, const Variant& empresa, long long numero, double dia, long long cliente,
                                long long pedido, double valor, long long idNota) {
    const long long notaSaida = s.nextVal("VELTA_MAT.SQ_NOTA_SAIDA");
    s.execute("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, DATA_SAIDA, "
              "CODIGO_CLIENTE, SEQUENCIAL_PEDIDO, SITUACAO, VALOR_TOTAL, ID_NOTA_FISCAL) "
              "VALUES (:1, :2, :3, '1', :4, :5, :6, 'I', :7, :8)",
              {Variant(notaSaida), empresa, Variant(numero), Variant::dateTime(dia), Variant(cliente), Variant(pedido),
               Variant(valor), Variant(idNota)});
    // Closes the link in the other direction; prepararTitulosSicredi goes from the NF-e to its
    // receivables through this column.
    s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = :1 WHERE ID_NOTA_FISCAL = :2",
              {Variant(notaSaida), Variant(idNota)});
    // Its receivable, collected like the demo's others.
    gravarTituloDaNota(s, empresa, Variant(cliente), std::to_string(numero) + "/1", Variant::dateTime(dia),
                       Variant::dateTime(dia + 28), valor, notaSaida, Variant(pedido));
    return notaSaida;
}

} // namespace suitedb::demo

namespace suitedb::demo {

// ---- What the slips read once every receivable is there: the accounts print
// as their company (the beneficiary), the customers carry the address the slip
// prints, Caixa follows its standard nosso-número rule, the companies with
// receivables mail their slips with their text, and every account and kind of collection of
// a receivable has its homologation row (in homologation: the first run
// records its key), the account of the e-document pages' notes (the slip
// service's) too.
void completarBoletos(Session& s) {
    // Only names that still open with the prefix given at creation are replaced, so accounts named
    // otherwise keep theirs. It must run after the accounts are created, or they keep the
    // provisional name.
    s.execute("UPDATE VELTA_FIN.CONTA_CORRENTE SET NOME_CONTA_CORRENTE = (SELECT E.RAZAO_SOCIAL FROM VELTA_FIS.EMPRESA E "
              "WHERE E.CODIGO_EMPRESA = VELTA_FIN.CONTA_CORRENTE.CODIGO_EMPRESA) WHERE NOME_CONTA_CORRENTE LIKE "
              "'COBRANCA %'");
    // Only customers with no address are touched, and EXISTS asks for an entity that has one;
    // without it, number, district and postal code already filled in could be overwritten with
    // nulls.
    s.execute("UPDATE VELTA_FIN.CLIENTE SET (ENDERECO, NUMERO, BAIRRO, CEP) = (SELECT E.ENDERECO, E.NUMERO, E.BAIRRO, "
              "E.CEP FROM VELTA_VEN.ENTIDADE E WHERE E.ID_ENTIDADE = VELTA_FIN.CLIENTE.ID_ENTIDADE) WHERE ENDERECO IS "
              "NULL AND EXISTS (SELECT 1 FROM VELTA_VEN.ENTIDADE E WHERE E.ID_ENTIDADE = VELTA_FIN.CLIENTE.ID_ENTIDADE "
              "AND E.ENDERECO IS NOT NULL)");
    // The bank is reached through the agency, which is where bancos records it for an account.
    s.execute("UPDATE VELTA_FIN.CONTA_CORRENTE SET NOSSO_NUMERO_REGRA_PADRAO = 1 WHERE SEQUENCIAL_AGENCIA IN "
              "(SELECT SEQUENCIAL_AGENCIA FROM VELTA_FIN.AGENCIA WHERE CODIGO_BANCO = 104)");
    // The text is found by its exact subject, accent included, so renaming the template cuts this
    // link. With no match MIN gives null and the mail settings stay as they were.
    const Variant texto = s.selectValue("SELECT MIN(ID_AUTO_TEXTO) FROM VELTA.AUTO_TEXTO WHERE ASSUNTO = 'Boleto de "
                                        "cobrança'");
    if (!texto.isNull())
        s.execute("UPDATE VELTA_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 1, ID_AUTO_TEXTO = :1 WHERE CODIGO_EMPRESA IN "
                  "(SELECT CODIGO_EMPRESA FROM VELTA_FIN.TITULO_RECEBER)",
                  {texto});
    // NOT EXISTS leaves out pairs that already have a row, such as those of
    // prepararTitulosSicredi, so a repeated run adds no duplicates. The ordering makes the ids
    // come out in the same sequence for the same data.
    for (const auto& par : s.query("SELECT DISTINCT T.SEQUENCIAL_CONTA_CORRENTE, T.ID_ESPECIE_COBRANCA FROM "
                                   "VELTA_FIN.TITULO_RECEBER T WHERE T.SEQUENCIAL_CONTA_CORRENTE IS NOT NULL AND "
                                   "T.ID_ESPECIE_COBRANCA IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
                                   "VELTA_FIN.HOMOLOGACAO_BOLETO H WHERE H.SEQUENCIAL_CONTA_CORRENTE = "
                                   "T.SEQUENCIAL_CONTA_CORRENTE AND H.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA) "
                                   "ORDER BY 1, 2")
                             .rows)
        s.execute("INSERT INTO VELTA_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, SEQUENCIAL_CONTA_CORRENTE, "
                  "ID_ESPECIE_COBRANCA, HOMOLOGADO) VALUES (:1, :2, :3, 0)",
                  {Variant(s.nextVal("VELTA_FIN.SQ_HOMOLOGACAO_BOLETO")), par[0], par[1]});
}

} // namespace suitedb::demo
