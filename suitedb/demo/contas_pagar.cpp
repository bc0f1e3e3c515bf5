// The demo's accounts payable: banks with their bar-code types and field maps,
// the companies' accounts, the suppliers' accounts and PIX keys, and the
// invoices' titles brought into every state (open, overdue, partly paid,
// settled, reversed, endorsed, approved, rejected) with charges, payment
// modalities (slips with valid bar codes and typed lines, collection codes,
// PIX, transfers), cost rows, occurrences and payments; plus titles of the
// other origins (forecast, advance, contract, conversion, other expenses).
//
// It draws from a generator of its own, seeded from the demo's seed, so the
// rest of the demo stays as it was.
#include <algorithm>
#include <cmath>
#include <map>

#include "boleto/BoletoCodigos.h"
#include "core/format.h"
#include "core/round.h"
#include "suitedb/demo/generator.h"

namespace suitedb::demo {

namespace {

using core::Variant;
using db::sqlite::Session;

// Dates in this code take day arithmetic such as + 1 or + 0.4, so they go through
// Variant::dateTime to be bound as dates and not as plain numbers.
Variant vd(core::DateTime d) { return Variant::dateTime(d); }
// Amounts derived by a rate, a share or a subtraction pass through here, so the rows hold whole
// cents and later sums agree.
double r2(double x) { return core::roundTo(x, 2); }

// The modulo 11 remainder of a string of digits, weighted 2 to 9 from the right. For "123" the sum
// is 3*2 + 2*3 + 1*4 = 16 and the result 5. This is the remainder, not the check digit: the caller
// turns it into one. Only digits may come in, since each character is taken as its distance from
// '0'.
int mod11(const std::string& s) {
    int soma = 0, peso = 2;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        soma += (*it - '0') * peso;
        // After 9 the weight goes back to 2, so the ninth digit from the right weighs 2 again.
        peso = peso == 9 ? 2 : peso + 1;
    }
    return soma % 11;
}

// Pads a non-negative number with zeros on the left: zeros(33, 3) gives "033". A number already
// longer than the width is kept whole, not cut, so in a fixed-position code it would push every
// later field to the right.
std::string zeros(long long n, int largura) {
    std::string s = std::to_string(n);
    // The length is compared before the subtraction because size() is unsigned: a number longer
    // than largura would otherwise wrap round to a huge count of zeros.
    return s.size() >= static_cast<std::size_t>(largura) ? s : std::string(largura - s.size(), '0') + s;
}

// The two forms of one slip: codigo is the bar code, and linha the typed line worked out from it.
struct Boleto { std::string codigo, linha; };

// A bank slip's bar code and typed line, by the module's slip-code builder.
Boleto boleto(int banco, core::DateTime vencimento, double valor, const std::string& livre25) {
    Boleto b;
    // The bank goes in with three digits, so bank 1 becomes "001". The caller must hand over the
    // free field at its full 25 digits.
    b.codigo = gb::MontaCodigoBarras(zeros(banco, 3), vencimento, valor, livre25);
    // The typed line comes from the finished bar code and not from the inputs again, so the two
    // cannot disagree on due date, value or check digit.
    b.linha = gb::LinhaDigitavelDoCodigo(b.codigo);
    return b;
}

// A collection code of a utility bill (segment 3, value identifier 8: modulo 11,
// remainders 0 and 1 giving 0), its due date written at position 20.
std::string arrecadacao(double valor, core::DateTime vencimento, const std::string& resto17) {
    const core::DateParts d = core::decodeDate(vencimento);
    // The code without its check digit has 3 + 11 + 4 + 8 + 17 = 43 digits. The value goes in as
    // cents, rounded by llround because a product such as 0.29 * 100 can fall just below 29 and a
    // plain cast would lose a cent. With the check digit put in later, the year starts at position
    // 20, so resto17 must have exactly 17 digits for a total of 44.
    const std::string semDv = "838" + zeros(std::llround(valor * 100), 11) + "0042" + zeros(d.year, 4) + zeros(d.month, 2) +
                              zeros(d.day, 2) + resto17;
    // The remainder is taken over all 43 digits, so any change to a field above changes the check
    // digit too.
    const int r = mod11(semDv);
    // The check digit becomes the fourth character. A remainder of 2 gives 9 and one of 10 gives
    // 1; remainders 0 and 1 would give 11 and 10, which do not fit in one digit, so they become 0.
    return semDv.substr(0, 3) + std::to_string(r < 2 ? 0 : 11 - r) + semDv.substr(3);
}

// One row of the bank table below; codigo is the key by which accounts, bar-code types and
// modalities refer to the bank.
struct BancoDemo { int codigo; const char* nome; const char* leiaute; };
// The banks that bancos() creates. The paying banks 237 and 341 and each entry of bancosFornecedor
// must be listed here, because their bar-code types are made only for the banks in this table.
const BancoDemo kBancos[] = {
    {1, "BANCO DO BRASIL S.A.", "CNAB 240"},   {33, "BANCO SANTANDER (BRASIL) S.A.", "CNAB 240"},
    {41, "BANRISUL", "CNAB 240"},              {104, "CAIXA ECONOMICA FEDERAL", "CNAB 240"},
    {237, "BANCO BRADESCO S.A.", "CNAB 240"},  {341, "ITAU UNIBANCO S.A.", "CNAB 240"},
    {356, "BANCO REAL", "CNAB 400"},           {399, "HSBC BANK BRASIL", "CNAB 240"},
    {409, "UNIBANCO", "CNAB 240"},             {422, "BANCO SAFRA S.A.", "CNAB 240"},
    {637, "BANCO SOFISA S.A.", "CNAB 240"},    {745, "BANCO CITIBANK S.A.", "CNAB 240"},
    {756, "SICOOB", "CNAB 240"},
};

// Holds what the steps share: the session, the context, one random generator, the demo's day and
// the two maps from bank to bar-code type and from company to account. The steps depend on rows
// and maps left by earlier ones, so gerarContasPagar must call them in its order. Session and
// context are held by reference and must outlive the object.
struct Gerador {
    Session& s;
    Contexto& c;
    // One generator serves every step, so each draw moves all that follow. Adding, dropping or
    // reordering a draw changes the data of every later row, even where the change looks local.
    Random r;
    // The demo's day without a time, fixed once at construction so that all steps measure from the
    // same day.
    core::DateTime hoje;
    std::map<int, long long> tipoPadrao;   // bank -> default bar-code type
    // The banks a supplier may have its account in. Slips are issued by the supplier's bank and
    // look up its type in tipoPadrao, so a bank added here must be in kBancos as well.
    std::vector<int> bancosFornecedor{1, 33, 104, 237, 341, 756};

    // The options are read only here and not kept. A base date of zero counts as not given, and
    // the server's date takes its place; the same seed repeats the same data only with the same
    // base date and the same existing rows.
    Gerador(Session& sessao, Contexto& ctx, const Opcoes& o)
        : s(sessao), c(ctx), r(o.semente * 7919 + 17),
          hoje(core::dateOf(o.dataBase ? o.dataBase : sessao.serverNow())) {}

    // Writes one piece of a bar-code type's map. Layout 0 cuts the bar code and layout 1 the typed
    // line; posicao counts from 1. A field name may come back several times within a layout, with
    // ordem telling the order of its pieces.
    void campo(long long tipo, int banco, int layout, int ordem, const char* nome, const char* descricao, int posicao,
               int tamanho) {
        s.execute("INSERT INTO VELTA_FIN.CONFIG_BOLETO (SEQUENCIAL_CONFIG_BOLETO, ID_TIPO_CODBAR, CODIGO_BANCO, TIPO, ORDEM, "
                  "NOME_CAMPO, DESCRICAO, POSICAO, TAMANHO) VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9)",
                  {Variant(s.nextVal("VELTA_FIN.SQ_CONFIG_BOLETO")), Variant(tipo), Variant(banco), Variant(layout),
                   Variant(ordem), Variant(nome), Variant(descricao), Variant(posicao), Variant(tamanho)});
    }

    // Creates a bar-code type for a bank and returns its id. The id is drawn before the insert
    // because the campo() rows that follow must carry it.
    long long tipo(int banco, const char* descricao, bool padrao) {
        const long long id = s.nextVal("VELTA_FIN.SQ_TIPO_CODBAR");
        s.execute("INSERT INTO VELTA_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO) "
                  "VALUES (:1, :2, :3, :4)",
                  {Variant(id), Variant(banco), Variant(descricao), Variant(padrao ? 1 : 0)});
        return id;
    }

    // Runs first: it creates the banks that accounts and modalities refer to, and fills tipoPadrao
    // for the slips of titulosDasNotas.
    void bancos() {
        for (const auto& b : kBancos) {
            s.execute("INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME, HOME_PAGE, LEIAUTE_PAGFOR, NUMERO_INICIAL_REMESSA_PAGFOR) "
                      "VALUES (:1, :2, :3, :4, 1)",
                      {Variant(b.codigo), Variant(b.nome), Variant("https://banco" + std::to_string(b.codigo) + ".example"),
                       Variant(b.leiaute)});
            // Every bank: the FEBRABAN slip layout, by bar code and by typed line.
            const long long t = tipo(b.codigo, "BOLETO PADRAO FEBRABAN", true);
            // Only the standard type is remembered; the extra type of banks 237 and 341 further
            // down is stored but never given to a slip here.
            tipoPadrao[b.codigo] = t;
            // Layout 0 covers the 44 positions of the bar code: bank 1 to 3, check digit 5,
            // due-date factor 6 to 9, value 10 to 19, free field 20 to 44. Position 4 has no row.
            // The substr calls in titulosDasNotas cut the same pieces counting from 0, so both
            // must change together.
            campo(t, b.codigo, 0, 1, "CODIGO_BANCO", "Banco", 1, 3);
            campo(t, b.codigo, 0, 2, "DIGITO_CODIGO_BARRA", "Dígito geral", 5, 1);
            campo(t, b.codigo, 0, 3, "FATOR_VENCIMENTO", "Fator de vencimento", 6, 4);
            campo(t, b.codigo, 0, 4, "VALOR_DOCUMENTO", "Valor do documento", 10, 10);
            campo(t, b.codigo, 0, 5, "CAMPO_LIVRE", "Campo livre", 20, 25);
            // Layout 1 covers the 47 digits of the typed line without its punctuation. The free
            // field lies in three pieces, 5 to 9, 11 to 20 and 22 to 31, which give 5 + 10 + 10 =
            // 25 digits again. Positions 10, 21 and 32 are skipped because they hold the check
            // digits of the line's own blocks and are not part of the bar code.
            campo(t, b.codigo, 1, 1, "CODIGO_BANCO", "Banco", 1, 3);
            campo(t, b.codigo, 1, 2, "CAMPO_LIVRE", "Campo livre", 5, 5);
            campo(t, b.codigo, 1, 3, "CAMPO_LIVRE", "Campo livre", 11, 10);
            campo(t, b.codigo, 1, 4, "CAMPO_LIVRE", "Campo livre", 22, 10);
            campo(t, b.codigo, 1, 5, "DIGITO_CODIGO_BARRA", "Dígito geral", 33, 1);
            campo(t, b.codigo, 1, 6, "FATOR_VENCIMENTO", "Fator de vencimento", 34, 4);
            campo(t, b.codigo, 1, 7, "VALOR_DOCUMENTO", "Valor do documento", 38, 10);
            if (b.codigo == 237 || b.codigo == 341) {
                // The bank's own free field: wallet and our number.
                const long long p = tipo(b.codigo, "CARTEIRA E NOSSO NUMERO", false);
                campo(p, b.codigo, 0, 1, "CODIGO_BANCO", "Banco", 1, 3);
                campo(p, b.codigo, 0, 2, "VALOR_DOCUMENTO", "Valor do documento", 10, 10);
                // Both pieces lie inside the free field, at a place that depends on the bank. For
                // 237 the wallet is 24 to 25 and our number 26 to 36; for 341 they are 20 to 22
                // and 23 to 30. This type has rows for the bar code alone, none for the typed
                // line.
                campo(p, b.codigo, 0, 3, "CARTEIRA", "Carteira", b.codigo == 237 ? 24 : 20, b.codigo == 237 ? 2 : 3);
                campo(p, b.codigo, 0, 4, "NOSSO_NUMERO", "Nosso número", b.codigo == 237 ? 26 : 23, b.codigo == 237 ? 11 : 8);
            }
        }
        // The codes are fixed and not drawn from a sequence, because the reconciliation row below
        // names code 1 directly.
        const std::pair<long long, const char*> historicos[] = {{1, "PAGAMENTO DE FORNECEDORES"}, {2, "TARIFA BANCARIA"}};
        for (const auto& [cod, desc] : historicos)
            s.execute("INSERT INTO VELTA_FIN.HISTORICO_BANCARIO (CODIGO_HISTORICO_BANCARIO, DESCRICAO, CODIGO_ESPECIE_MOVIMENTO) "
                      "VALUES (:1, :2, 3)",
                      {Variant(cod), Variant(desc)});
        // Ties the text 'SISPAG FORNECEDORES' on a statement of bank 341 to history 1, the payment
        // of suppliers created just above.
        s.execute("INSERT INTO VELTA_FIN.HISTORICO_CONCILIACAO_EXTRATO (ID_HISTOR_CONCILIACAO_EXTRATO, CODIGO_BANCO, "
                  "HISTORICO_CORRESPONDENTE, CODIGO_HISTORICO_BANCARIO_DEB) VALUES (:1, 341, 'SISPAG FORNECEDORES', 1)",
                  {Variant(s.nextVal("VELTA_FIN.SQ_HISTOR_CONCILIACAO_EXTRATO"))});
        s.execute("INSERT INTO VELTA_FIN.PRODUTO_FINANCEIRO (ID_PRODUTO_FINANCEIRO, DESCRICAO) VALUES (1, 'CDB')");
        s.execute("INSERT INTO VELTA_FIN.PRODUTO_FINANCEIRO (ID_PRODUTO_FINANCEIRO, DESCRICAO) VALUES (2, 'CONTA GARANTIDA')");
        // Refers to product 1 by its fixed id, so the products must be inserted first.
        s.execute("INSERT INTO VELTA_FIN.BANCO_PRODUTO_FINANCEIRO (ID_BANCO_PRODUTO_FINANCEIRO, ID_PRODUTO_FINANCEIRO, "
                  "CODIGO_BANCO, DESCRICAO) VALUES (:1, 1, 341, 'CDB')",
                  {Variant(s.nextVal("VELTA_FIN.SQ_BANCO_PRODUTO_FINANCEIRO"))});
    }

    // Company to the account that contasEmpresas opened for it. pagamento() draws every bank
    // movement on this account, so the map must be filled before any payment is made.
    std::map<int, long long> contaPorEmpresa;

    // Gives each company one branch and one account, and sets its bank up for electronic payment.
    // Two companies with the same bank get separate branches, while the bank's own row is simply
    // updated again with the same values.
    void contasEmpresas() {
        for (int empresa : c.empresas) {
            const long long agencia = s.nextVal("VELTA_FIN.SQ_AGENCIA");
            // Odd company codes pay through 341 and even ones through 237. titulosDasNotas and
            // outrasOrigens work out bancoPagador by the same rule and do not read it from the
            // account, so all three places must change together.
            const int banco = empresa % 2 ? 341 : 237;
            s.execute("INSERT INTO VELTA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, DIGITO_AGENCIA, NOME) "
                      "VALUES (:1, :2, :3, :4, 'AGENCIA CENTRO')",
                      {Variant(agencia), Variant(banco), Variant(zeros(r.between(100, 9999), 4)),
                       Variant(std::to_string(r.between(0, 9)))});
            const long long conta = s.nextVal("VELTA_FIN.SQ_CONTA_CORRENTE");
            s.execute("INSERT INTO VELTA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, CODIGO_EMPRESA, "
                      "NUMERO_CONTA, DIGITO_CONTA, NOME_CONTA_CORRENTE) VALUES (:1, :2, :3, :4, :5, :6)",
                      {Variant(conta), Variant(agencia), Variant(empresa), Variant(std::to_string(r.between(10000, 99999))),
                       Variant(std::to_string(r.between(0, 9))), Variant("MOVIMENTO " + std::to_string(empresa))});
            contaPorEmpresa[empresa] = conta;
            // The company pays its titles through this bank: electronic
            // remittance and return, in the bank's layout.
            s.execute("UPDATE VELTA_FIN.BANCO SET REMESSA_PAGAMENTO_ELETRONICO = :1, RETORNO_PAGAMENTO_ELETRONICO = :2, "
                      "LEIAUTE_PAGFOR = NVL(TRIM(LEIAUTE_PAGFOR), 'CNAB 240') WHERE CODIGO_BANCO = :3",
                      {Variant("pagfor/" + std::to_string(banco) + "/remessa"),
                       Variant("pagfor/" + std::to_string(banco) + "/retorno"), Variant(banco)});
            // The one bound value fills both company columns, which makes each company its own
            // local company.
            s.execute("INSERT INTO VELTA_FIN.PARAMETRO_LOCAL_COBRANCA (CODIGO_EMPRESA, USUARIO, CODIGO_EMPRESA_LOCAL) "
                      "VALUES (:1, 'DEMO', :1)",
                      {Variant(empresa)});
        }
    }

    // Each supplier gets a bank account; most a PIX key of one of the four kinds.
    void fornecedores() {
        // The order by code matters: both the kind of key and the random draws follow the position
        // in this list, so without it the same seed could give a supplier other data.
        auto rows = s.query("SELECT F.CODIGO_FORNECEDOR, F.ID_ENTIDADE, F.CGC, F.RAZAO_SOCIAL FROM VELTA_MAT.FORNECEDOR F "
                            "ORDER BY F.CODIGO_FORNECEDOR");
        int k = 0;
        for (const auto& row : rows.rows) {
            const int banco = r.pick(bancosFornecedor);
            const std::string agencia = zeros(r.between(1, 9999), 4);
            const std::string conta = std::to_string(r.between(10000, 999999));
            std::string tipoChave, chave;
            std::string doc;
            // Keeps only the digits of the registration number. The result serves as a PIX key
            // below, and its length tells the person type: 11 digits give "F", any other length
            // "J".
            for (char ch : row[2].toString())
                if (ch >= '0' && ch <= '9') doc += ch;
            // The position in the list picks the kind of key, so the kinds come round evenly: of
            // every five suppliers in a row four get a key and the fifth none.
            switch (k++ % 5) {
            case 0: tipoChave = "03"; chave = doc; break;
            // The supplier's code is part of the address, which keeps these keys different from
            // one another.
            case 1: tipoChave = "02"; chave = "FINANCEIRO" + std::to_string(row[0].toInt()) + "@FORNECEDOR.EXAMPLE"; break;
            // A mobile number in full: "+55", two digits of area code, a 9 and eight digits, 14
            // characters in all. The padding to eight keeps the length when a small number is
            // drawn.
            case 2: tipoChave = "01"; chave = "+55" + std::to_string(r.between(11, 99)) + "9" + zeros(r.between(0, 99999999), 8); break;
            case 3: {
                static const char* hex = "0123456789abcdef";
                // Builds a key in the form of a UUID: 36 characters, with hyphens at indexes 8,
                // 13, 18 and 23, which gives groups of 8, 4, 4, 4 and 12. The hyphens take no
                // draw, so the generator moves 32 steps.
                for (int i = 0; i < 36; ++i)
                    chave += (i == 8 || i == 13 || i == 18 || i == 23) ? '-' : hex[r.between(0, 15)];
                tipoChave = "04";
                break;
            }
            default: break;   // no key
            }
            // A supplier without a key gets null in both key columns, not an empty text.
            // titulosDasNotas tests TIPO_CHAVE for null to decide whether the supplier can be paid
            // by PIX.
            s.execute("UPDATE VELTA_MAT.FORNECEDOR SET CODIGO_BANCO = :1, CODIGO_AGENCIA = :2, DIGITO_AGENCIA = :3, "
                      "CONTA_CORRENTE_FORNECEDOR = :4, DIGITO_CONTA_CORRENTE = :5, TIPO_CONTA = :6, TIPO_CHAVE = :7, "
                      "CHAVE_PIX = :8, TIPO_PESSOA = :9 WHERE CODIGO_FORNECEDOR = :10",
                      {Variant(banco), Variant(agencia), Variant(std::to_string(r.between(0, 9))), Variant(conta),
                       Variant(std::to_string(r.between(0, 9))), Variant(r.chance(0.85) ? "1" : "2"),
                       tipoChave.empty() ? Variant() : Variant(tipoChave), chave.empty() ? Variant() : Variant(chave),
                       Variant(doc.size() == 11 ? "F" : "J"), row[0]});
            // The same bank, branch and account go to the supplier's entity as well, so an account
            // looked up by entity leads to the same place as the one on the supplier's row.
            s.execute("INSERT INTO VELTA_FIN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, CODIGO_BANCO, "
                      "AGENCIA, DIGITO_AGENCIA, CONTA, DIGITO_CONTA, TIPO_PESSOA_FAVORECIDO, TIPO_CONTA, ATIVA) "
                      "VALUES (:1, :2, :3, :4, '0', :5, '0', :6, '01', 1)",
                      {Variant(s.nextVal("VELTA_FIN.SQ_CONTA_CORRENTE_ENTIDADE")), row[1], Variant(banco), Variant(agencia),
                       Variant(conta), Variant(doc.size() == 11 ? "F" : "J")});
        }
    }

    // Adds a payment modality to a title and returns its id, which pagamento() takes to link a
    // payment to it. Each form of payment fills other columns, so the caller passes those as pairs
    // of name and value. The names are joined into the SQL text and must be column names written
    // in the code; only the values are bound.
    long long modalidade(long long titulo, double valor, int bancoPagador, const std::string& codigo, const char* descricao,
                         const std::vector<std::pair<std::string, Variant>>& colunas) {
        const long long id = s.nextVal("VELTA_FIN.SQ_TITULO_PAGAR_MODALIDADE");
        std::string nomes = "ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, MODALIDADE_PAGAMENTO, "
                            "DESCRICAO_MODALIDADE, CODIGO_BANCO_MODALIDADE, CODIGO_INDICE";
        // The final 1 is a literal for CODIGO_INDICE, so six markers stand against seven names and
        // the first extra column gets :7.
        std::string marcas = ":1, :2, :3, :4, :5, :6, 1";
        std::vector<Variant> valores{Variant(id), Variant(titulo), Variant(valor), Variant(codigo), Variant(descricao),
                                     Variant(bancoPagador)};
        // Name, value and marker are added in the same pass, which keeps the three lists in step.
        for (const auto& [nome, valorColuna] : colunas) {
            nomes += ", " + nome;
            valores.push_back(valorColuna);
            // The value has already been pushed, so the size of the list is the number of its own
            // marker: the first extra column finds seven values and writes ":7".
            marcas += ", :" + std::to_string(valores.size());
        }
        s.execute("INSERT INTO VELTA_FIN.TITULO_PAGAR_MODALIDADE (" + nomes + ") VALUES (" + marcas + ")", valores);
        return id;
    }

    // Records a payment as two rows: a movement on the company's account, then the payment that
    // points to it. Returns the payment's id, which a reversal needs. It writes nothing to the
    // title's own row.
    long long pagamento(long long titulo, core::DateTime data, double valor, long long modalidadeId, int empresa) {
        const long long mov = s.nextVal("VELTA_FIN.SQ_MOVIMENTO_BANCARIO");
        // The movement goes in first because the payment carries its number. The document text is
        // "PE" and that number, so no two payments share one.
        s.execute("INSERT INTO VELTA_FIN.MOVIMENTO_BANCARIO (SEQUENCIAL_MOVIMENTO_BANCARIO, SEQUENCIAL_CONTA_CORRENTE, "
                  "CODIGO_ESPECIE_MOVIMENTO, DOCUMENTO, DATA, VALOR, SITUACAO) VALUES (:1, :2, 4, :3, :4, :5, 'C')",
                  {Variant(mov), Variant(contaPorEmpresa[empresa]), Variant("PE" + std::to_string(mov)), vd(data),
                   Variant(valor)});
        const long long id = s.nextVal("VELTA_FIN.SQ_PAGAMENTO_TITULO");
        // One bound value fills both gross and net, so demo payments carry no discount or charge.
        // A modality id of 0 means none and is stored as null. The creation time is 0.4 of a day
        // after the date, that is 09:36.
        s.execute("INSERT INTO VELTA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, "
                  "ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_MOVIMENTO_BANCARIO, CODIGO_TIPO_BAIXA, DATA, VALOR_BRUTO, "
                  "VALOR_LIQUIDO, USUARIO, DATA_CRIACAO) VALUES (:1, :2, :3, :4, 1, :5, :6, :6, 'DEMO', :7)",
                  {Variant(id), Variant(titulo), modalidadeId ? Variant(modalidadeId) : Variant(), Variant(mov), vd(data),
                   Variant(valor), vd(data + 0.4)});
        return id;
    }

    // An approval, visa or rejection on `quando`, or on the demo's day when that is later.
    void aprovacao(long long titulo, const char* tipo, core::DateTime quando) {
        quando = std::min(quando, hoje);
        // TIPO is "V" for a visa, "A" for an approval and "R" for a rejection. Each call adds a
        // row, so a title can hold a visa and an approval side by side.
        s.execute("INSERT INTO VELTA_FIN.TITULO_PAGAR_APROVACAO (ID_TITULO_PAGAR_APROVACAO, SEQUENCIAL_TITULO_PAGAR, TIPO, "
                  "USUARIO, DATA) VALUES (:1, :2, :3, 'DEMO', :4)",
                  {Variant(s.nextVal("VELTA_FIN.SQ_TITULO_PAGAR_APROVACAO")), Variant(titulo), Variant(tipo), vd(quando)});
    }

    // An occurrence on `quando`, or on the demo's day when that is later.
    void ocorrencia(long long titulo, int tipo, const std::string& complemento, core::DateTime quando, const char* obs) {
        quando = std::min(quando, hoje);
        // COMPLEMENTO is a text whose meaning follows the type of occurrence: the callers pass the
        // abated amount with type 2 and the new due date as digits with type 1. The creation time
        // is noon of the day, after the date has been held back to the demo's day.
        s.execute("INSERT INTO VELTA_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, ID_OCORRENCIA_PAGAR, "
                  "SEQUENCIAL_TITULO_PAGAR, DATA, USUARIO, COMPLEMENTO, OBSERVACAO, DATA_CRIACAO) "
                  "VALUES (:1, :2, :3, :4, 'DEMO', :5, :6, :7)",
                  {Variant(s.nextVal("VELTA_FIN.SQ_HISTORICO_OCORRENCIA")), Variant(tipo), Variant(titulo), vd(quando),
                   Variant(complemento), Variant(obs), vd(quando + 0.5)});
    }

    // Cost rows of a title from its invoice's distribution, in proportion.
    void custos(long long titulo, long long nota, double valor) {
        auto rows = s.query("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR FROM VELTA_MAT.NOTA_ENTRADA_CUSTO "
                            "WHERE SEQUENCIAL_NOTA_ENTRADA = :1 ORDER BY ID_NOTA_ENTRADA_CUSTO",
                            {Variant(nota)});
        double total = 0;
        for (const auto& row : rows.rows) total += row[2].toDouble();
        // Without rows, or with a total that is not positive, there is no proportion to apply: the
        // title gets no cost rows, and the division below never sees a zero total.
        if (rows.rows.empty() || total <= 0) return;
        // What is still to be shared out; it starts as the whole value and is reduced row by row.
        double restante = valor;
        for (std::size_t k = 0; k < rows.rows.size(); ++k) {
            // The last row takes what is left instead of its own rounded share, so the rows always
            // add up to the title's value. With 100.00 over three equal rows the parts are 33.33,
            // 33.33 and 33.34; rounding each alone would lose a cent.
            const double parte = k + 1 == rows.rows.size() ? restante : r2(valor * rows.rows[k][2].toDouble() / total);
            // Rounded at each step so that binary fractions do not pile up and reach the last row.
            restante = r2(restante - parte);
            // The commitment and cost object are copied from the invoice's row; only the value is
            // worked out anew.
            s.execute("INSERT INTO VELTA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
                      "CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR, ORIGEM) VALUES (:1, :2, :3, :4, :5, 'N')",
                      {Variant(s.nextVal("VELTA_FIN.SQ_CUSTO_TITULO_PAGAR")), Variant(titulo), rows.rows[k][0],
                       rows.rows[k][1], Variant(parte)});
        }
    }

    // The invoices' titles: the first ones cover every state; the rest are
    // drawn. Heavy rows (modalities, payments, costs) go to the first titles (600, or a
    // twentieth of them in larger demos).
    void titulosDasNotas() {
        // The columns are read by position further down: 6 is the invoice, 7 the bank, 8 and 9 the
        // key's type and value, 10 and 11 branch and account, 12 to 14 name, registration and
        // person type. A column added in the middle would shift them. The supplier data comes from
        // fornecedores(), which must have run.
        auto rows = s.query("SELECT T.SEQUENCIAL_TITULO_PAGAR, T.CODIGO_EMPRESA, T.CODIGO_FORNECEDOR, T.VALOR, "
                            "T.DATA_EMISSAO, T.DATA_VENCIMENTO, T.SEQUENCIAL_NOTA_ENTRADA, F.CODIGO_BANCO, F.TIPO_CHAVE, "
                            "F.CHAVE_PIX, F.CODIGO_AGENCIA, F.CONTA_CORRENTE_FORNECEDOR, F.RAZAO_SOCIAL, F.CGC, F.TIPO_PESSOA "
                            "FROM VELTA_FIN.TITULO_PAGAR T JOIN VELTA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR "
                            "ORDER BY T.SEQUENCIAL_TITULO_PAGAR");
        // With 5,000 titles a twentieth is 250, so 600 are detailed; with 20,000 it is 1,000.
        const long long kDetalhados = std::max<long long>(600, static_cast<long long>(rows.rows.size()) / 20);
        long long n = 0;
        for (const auto& row : rows.rows) {
            const long long t = row[0].toInt();
            const int empresa = static_cast<int>(row[1].toInt());
            const double valor = row[3].toDouble();
            const core::DateTime emissao = row[4].toDateTime();
            // A title without a due date is treated as due 28 days after issue, for its slip and
            // payments only; the title's row keeps its null.
            const core::DateTime vencimento = row[5].isNull() ? emissao + 28 : row[5].toDateTime();
            const bool detalhado = n < kDetalhados;
            // The first ten titles take states 0 to 9 in order, so each state appears once
            // whatever the seed, provided there are ten titles. From the eleventh on the state is
            // drawn, also for titles that end up without detail.
            const int estado = n < 10 ? static_cast<int>(n) : static_cast<int>(r.between(0, 9));
            // Counted up here, before the modality is chosen: the state above uses the count from
            // 0 and the modality below the count from 1.
            ++n;
            // Charges: 2 % fine and 0.033 % a day on most titles.
            s.execute("UPDATE VELTA_FIN.TITULO_PAGAR SET JUROS_MULTA = 2, MULTA = :1, JUROS_MORA = 0.033, MORA_DIARIA = :2, "
                      "SITUACAO_APROVACAO = 'N', MODALIDADE_PAGAMENTO = '00', USUARIO_CRIACAO = 'DEMO', DATA_CRIACAO = :3, "
                      "CODIGO_USUARIO = 0 WHERE SEQUENCIAL_TITULO_PAGAR = :4",
                      {Variant(r2(valor * 0.02)), Variant(r2(valor * 0.00033)), vd(emissao + 0.4), Variant(t)});
            // Titles past the limit keep just the charges and default fields set above: no costs,
            // modality, approval or payment.
            if (!detalhado) continue;
            // Only a title that came from an invoice has a distribution to copy.
            if (!row[6].isNull()) custos(t, row[6].toInt(), valor);

            // Modality: slips, PIX, transfers and a collection code, in turn.
            long long mod = 0;
            // The same odd and even rule by which contasEmpresas chose the company's bank, so the
            // modality names the bank that holds the paying account.
            const int bancoPagador = empresa % 2 ? 341 : 237;
            // With the count starting at 1, the first title goes to PIX, the second to a transfer,
            // the third to a collection code and the fourth to a slip.
            switch (n % 4) {
            case 0: {
                // The slip is issued by the supplier's bank, or by 341 when the supplier has none.
                const int bancoBoleto = row[7].isNull() ? 341 : static_cast<int>(row[7].toInt());
                // The three drawn parts are padded to 8, 9 and 8 digits, which makes the 25 of the
                // free field.
                const Boleto b = boleto(bancoBoleto, vencimento, valor, zeros(r.between(0, 99999999), 8) +
                                                                        zeros(r.between(0, 999999999), 9) +
                                                                        zeros(r.between(0, 99999999), 8));
                // Form "30" is for a slip of the paying bank itself and "31" for one of another
                // bank: company 1 pays through 341, so a slip of 341 gets "30" and one of 237 gets
                // "31". The digit, factor and free field are cut from the finished code at indexes
                // 4, 5 and 19, which are positions 5, 6 and 20 of the map made in bancos().
                mod = modalidade(t, valor, bancoPagador, bancoBoleto == bancoPagador ? "30" : "31",
                                 bancoBoleto == bancoPagador ? "LIQUIDACAO DE TITULOS DO PROPRIO BANCO"
                                                             : "PAGAMENTO DE TITULOS DE OUTROS BANCOS",
                                 {{"CODIGO_BANCO_FORNECEDOR", Variant(bancoBoleto)},
                                  {"CODIGO_BANCO", Variant(bancoBoleto)},
                                  {"ID_TIPO_CODBAR", Variant(tipoPadrao[bancoBoleto])},
                                  {"CODIGO_BARRA_BOLETO", Variant(b.codigo)},
                                  {"LINHA_DIGITAVEL_BOLETO", Variant(b.linha)},
                                  {"DIGITO_CODIGO_BARRA", Variant(b.codigo.substr(4, 1))},
                                  {"FATOR_VENCIMENTO", Variant(b.codigo.substr(5, 4))},
                                  {"CAMPO_LIVRE", Variant(b.codigo.substr(19))},
                                  {"VALOR_DOCUMENTO", Variant(valor)},
                                  {"DATA_VENCIMENTO_BOLETO", vd(vencimento)}});
                break;
            }
            case 1:
                // PIX needs a key, and one supplier in five has none; such a title goes on to the
                // transfer below, so it still gets a modality.
                if (!row[8].isNull()) {
                    mod = modalidade(t, valor, bancoPagador, "45", "TRANSFERENCIAS VIA PIX",
                                     {{"TIPO_CHAVE", row[8]}, {"CHAVE_PIX", row[9]}, {"TIPO_CONTA", Variant("01")},
                                      {"FINALIDADE_DOC", Variant("20")}, {"RAZAO_SOCIAL_FAVORECIDO", row[12]},
                                      {"CNPJ_CPF_FAVORECIDO", row[13]}, {"TIPO_PESSOA_FAVORECIDO", row[14]}});
                    break;
                }
                [[fallthrough]];
            case 2:
                mod = modalidade(t, valor, bancoPagador, "41", "TED - OUTRA TITULARIDADE",
                                 {{"CODIGO_BANCO_FORNECEDOR", row[7]}, {"CODIGO_AGENCIA_FORNECEDOR", row[10]},
                                  {"CONTA_CORRENTE_FORNECEDOR", row[11]}, {"TIPO_CONTA", Variant("01")},
                                  {"FINALIDADE_TED", Variant("00005")}, {"RAZAO_SOCIAL_FAVORECIDO", row[12]},
                                  {"CNPJ_CPF_FAVORECIDO", row[13]}, {"TIPO_PESSOA_FAVORECIDO", row[14]}});
                break;
            default: {
                // The rest of the collection code is 8 + 9 = 17 digits, the length arrecadacao()
                // needs to reach 44.
                const std::string codigo = arrecadacao(valor, vencimento, zeros(r.between(0, 99999999), 8) +
                                                                            zeros(r.between(0, 999999999), 9));
                // Stored as "11" for both paying banks at first; modalidadesDasTelas turns the
                // rows of 341 into "13" later.
                mod = modalidade(t, valor, bancoPagador, "11", "PAGAMENTO DE CONTAS E TRIBUTOS COM CODIGO DE BARRAS",
                                 {{"CODIGO_BARRA_BOLETO", Variant(codigo)}, {"DATA_VENCIMENTO_BOLETO", vd(vencimento)},
                                  {"DATA_PAGAMENTO_BOLETO", vd(vencimento)}});
                break;
            }
            }
            // The modality above was made for the title's full value, and VALOR_CARTEIRA is set to
            // zero with it. outrasOrigens does the same two steps for its transfer.
            s.execute("UPDATE VELTA_FIN.TITULO_PAGAR SET VALOR_CARTEIRA = 0 WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Variant(t)});

            // States: 0 open, 1 endorsed, 2 approved, 3 rejected, 4 partly paid,
            // 5 settled, 6 settled then reversed, 7 abated, 8 extended, 9 settled by two payments.
            const core::DateTime pago = std::min(vencimento, hoje);
            switch (estado) {
            case 1: aprovacao(t, "V", emissao + 1); break;
            // The visa is dated a day before the approval, unless both are held back to the demo's
            // day.
            case 2: aprovacao(t, "V", emissao + 1); aprovacao(t, "A", emissao + 2); break;
            case 3: aprovacao(t, "R", emissao + 1); break;
            // Pays 40 %: of a title of 1,000.00, 400.00 is paid and 600.00 stays open.
            case 4: aprovacao(t, "A", emissao + 1); pagamento(t, pago, r2(valor * 0.4), mod, empresa); break;
            case 5: aprovacao(t, "A", emissao + 1); pagamento(t, pago, valor, mod, empresa); break;
            case 6: {
                aprovacao(t, "A", emissao + 1);
                // A reversed payment is not deleted. It stays, and a reversal row with a link to
                // it takes back the full value, which is why the payment's id is kept here.
                const long long p = pagamento(t, pago, valor, mod, empresa);
                const long long e = s.nextVal("VELTA_FIN.SQ_ESTORNO_PAGAMENTO");
                s.execute("INSERT INTO VELTA_FIN.ESTORNO_PAGAMENTO (ID_ESTORNO_PAGAMENTO, DATA, USUARIO) VALUES (:1, :2, 'DEMO')",
                          {Variant(e), vd(pago)});
                // The link names both the reversal and the payment, so it can only be written once
                // both exist.
                s.execute("INSERT INTO VELTA_FIN.ESTORNO_PAGAMENTO_TITULO (ID_ESTORNO_PAGAMENTO, ID_PAGAMENTO_TITULO, VALOR) "
                          "VALUES (:1, :2, :3)",
                          {Variant(e), Variant(p), Variant(valor)});
                break;
            }
            case 7: {
                // The abatement is 10 plus up to 90, but never more than the title: a title of
                // 35.00 with 60 drawn is abated by 35.00.
                const double abat = r2(std::min(valor, 10.0 + static_cast<double>(r.between(0, 90))));
                ocorrencia(t, 2, core::formatFloat("0.00", abat), emissao + 2, "Abatimento por avaria na entrega");
                break;
            }
            case 8: {
                // Fifteen days past the due date used above, which for a title without one is
                // already the issue date plus 28.
                const core::DateTime novo = vencimento + 15;
                // The new date as the occurrence's date mask keeps it: the digits alone.
                ocorrencia(t, 1, core::formatDateTime("ddmmyyyy", novo), emissao + 3, "Prorrogação negociada");
                // The occurrence records the extension and this moves the title's current due
                // date; both use the same new date.
                s.execute("UPDATE VELTA_FIN.TITULO_PAGAR SET DATA_VENCIMENTO = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2",
                          {vd(novo), Variant(t)});
                break;
            }
            case 9:
                aprovacao(t, "A", emissao + 1);
                // The first half is paid five days after issue, or on the demo's day if that comes
                // sooner.
                pagamento(t, std::min(emissao + 5, hoje), r2(valor / 2), mod, empresa);
                // The second payment is the value less the rounded first half, not another half,
                // so the two add up to the title even when its cents are odd.
                pagamento(t, pago, r2(valor - r2(valor / 2)), mod, empresa);
                break;
            // State 0 stays open: it has its costs and modality but no approval, occurrence or
            // payment.
            default: break;
            }
        }
    }

    // What the modality screen needs of the banks and rows above: every paying
    // bank that has a tab of its own sends electronic remittances; the forms
    // of Itaú and Bradesco rows are items of their selectors, with the
    // selectors' texts; no modality of an open title exceeds its net value.
    void modalidadesDasTelas() {
        // Covers the banks of kBancos except 104. Banks that contasEmpresas already set up are
        // passed over by the IS NULL test, and NVL leaves a layout the bank already has, so 356
        // keeps 'CNAB 400'.
        for (int banco : {1, 33, 41, 237, 341, 356, 399, 409, 422, 637, 745, 756})
            s.execute(
                "UPDATE VELTA_FIN.BANCO SET REMESSA_PAGAMENTO_ELETRONICO = :1, RETORNO_PAGAMENTO_ELETRONICO = :2, "
                "LEIAUTE_PAGFOR = NVL(TRIM(LEIAUTE_PAGFOR), 'CNAB 240') WHERE CODIGO_BANCO = :3 AND "
                "REMESSA_PAGAMENTO_ELETRONICO IS NULL",
                {Variant("pagfor/" + std::to_string(banco) + "/remessa"),
                 Variant("pagfor/" + std::to_string(banco) + "/retorno"), Variant(banco)});
        // Itaú pays bills with a bar code as utilities ("13"): its selector has no "11".
        s.execute("UPDATE VELTA_FIN.TITULO_PAGAR_MODALIDADE SET MODALIDADE_PAGAMENTO = '13' WHERE "
                  "CODIGO_BANCO_MODALIDADE = 341 AND MODALIDADE_PAGAMENTO = '11'");
        // A text is found by paying bank and form together, since the two banks word the same form
        // differently.
        struct Texto {
            int banco;
            const char* forma;
            const char* texto;
        };
        // Holds each pair of bank and form that the steps above can produce. Bank 341 has "13" and
        // no "11", so the change of code just above must come before these texts are applied.
        static const Texto textos[] = {
            {341, "13", "PAGAMENTO DE CONCESSIONÁRIAS"},
            {341, "30", "PAGAMENTO DE TÍTULOS EM COBRANÇA NO ITAÚ"},
            {341, "31", "PAGAMENTO DE TÍTULOS EM COBRANÇA EM OUTROS BANCOS"},
            {341, "41", "TED - OUTRO TITULAR"},
            {341, "45", "PIX TRANSFERÊNCIA"},
            {237, "11", "Pagamento de Contas e Tributos com Código de Barras"},
            {237, "30", "Liquidação de Títulos do Próprio Banco"},
            {237, "31", "Pagamento de Títulos de Outros Bancos"},
            {237, "41", "TED - Outra Titularidade"},
            {237, "45", "Pix Transferência"},
        };
        // Replaces the descriptions given when the modalities were made. A "41" of bank 341,
        // stored as 'TED - OUTRA TITULARIDADE', becomes 'TED - OUTRO TITULAR'. A form added to
        // modalidade() calls needs a row in the table, or it keeps its first description.
        for (const Texto& t : textos)
            s.execute("UPDATE VELTA_FIN.TITULO_PAGAR_MODALIDADE SET DESCRICAO_MODALIDADE = :1 WHERE "
                      "CODIGO_BANCO_MODALIDADE = :2 AND MODALIDADE_PAGAMENTO = :3",
                      {Variant(t.texto), Variant(t.banco), Variant(t.forma)});
        // An abated title pays its value less the abatement.
        s.execute(
            "UPDATE VELTA_FIN.TITULO_PAGAR_MODALIDADE M SET VALOR = (SELECT ROUND(T.VALOR - T.ABATIMENTO, 2) FROM "
            "VELTA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR = M.SEQUENCIAL_TITULO_PAGAR) WHERE EXISTS "
            "(SELECT 1 FROM VELTA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR = M.SEQUENCIAL_TITULO_PAGAR AND "
            "T.DATA_BAIXA IS NULL AND NVL(T.ABATIMENTO, 0) > 0 AND M.VALOR > T.VALOR - T.ABATIMENTO)");
    }

    // Titles of the other origins, for the first company and supplier.
    void outrasOrigens() {
        // Everything below hangs on one company and one supplier, and front() on an empty list is
        // undefined, so nothing is made when either is lacking.
        if (c.empresas.empty() || c.fornecedores.empty()) return;
        const int empresa = c.empresas.front();
        const long long fornecedor = c.fornecedores.front();
        // Inserts a title issued ten days before the demo's day and returns its number. An empty
        // venc leaves both the original and the current due date null. The charges follow the
        // rates of titulosDasNotas: a value of 1,000.00 gives a fine of 20.00 and 0.33 a day.
        auto novo = [&](const char* origem, const std::string& numero, double valor, std::optional<core::DateTime> venc,
                        long long especie) {
            const long long t = s.nextVal("VELTA_FIN.SQ_TITULO_PAGAR");
            s.execute("INSERT INTO VELTA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
                      "CODIGO_FORNECEDOR, NUMERO_TITULO, NUMERO_TITULO_BANCO, SEQUENCIAL_ESPECIE_TITULO, DATA_EMISSAO, "
                      "DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, CODIGO_INDICE, VALOR, ORIGEM, SITUACAO, SITUACAO_APROVACAO, "
                      "MULTA, MORA_DIARIA, USUARIO_CRIACAO, DATA_CRIACAO, MODALIDADE_PAGAMENTO) "
                      "VALUES (:1, :2, :2, :3, :4, '.', :5, :6, :7, :7, 1, :8, :9, 'A', 'N', :10, :11, 'DEMO', :6, '00')",
                      {Variant(t), Variant(empresa), Variant(fornecedor), Variant(numero), Variant(especie),
                       vd(hoje - 10), venc ? vd(*venc) : Variant(), Variant(valor), Variant(origem),
                       Variant(r2(valor * 0.02)), Variant(r2(valor * 0.00033))});
            return t;
        };
        novo("P", "PREV-1", 2500, hoje + 30, 1);
        // gerarDetalhesTitulosPagar finds this title again by the start of its number, so
        // "ALUGUEL-" has to stay the same in both places.
        novo("D", "ALUGUEL-" + core::formatDateTime("mm/yyyy", hoje), 3200, hoje + 5, 3);
        novo("D", "SEM-VENCIMENTO", 150, std::nullopt, 3);   // charged no fine or interest
        // Found again later by its exact number. The advance row below repeats the title's value
        // of 1,000 and its issue date, so a change to one must be made to the other.
        const long long adiant = novo("A", "ADT-1", 1000, hoje - 2, 1);
        s.execute("INSERT INTO VELTA_FIN.ADIANTAMENTO_FORNECEDOR (ID_ADIANTAMENTO_FORNECEDOR, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
                  "SEQUENCIAL_TITULO_PAGAR, DATA, VALOR) VALUES (:1, :2, :3, :4, :5, 1000)",
                  {Variant(s.nextVal("VELTA_FIN.SQ_ADIANTAMENTO_FORNECEDOR")), Variant(empresa), Variant(fornecedor),
                   Variant(adiant), vd(hoje - 10)});
        // The contract's number is drawn first because it becomes part of its title's number.
        const long long contrato = s.nextVal("VELTA_FIN.SQ_CONTRATO");
        s.execute("INSERT INTO VELTA_FIN.CONTRATO (ID_CONTRATO, CODIGO_EMPRESA, CODIGO_FORNECEDOR, ID_TIPO_CONTRATO, DATA, "
                  "DATA_VENCIMENTO, VALOR) VALUES (:1, :2, :3, 1, :4, :5, 12000)",
                  {Variant(contrato), Variant(empresa), Variant(fornecedor), vd(hoje - 60), vd(hoje + 300)});
        // One instalment of 1,000 out of the contract's 12,000; the number ends in -1 after the
        // contract's id.
        const long long tc = novo("T", "CTR-" + std::to_string(contrato) + "-1", 1000, hoje + 20, 1);
        // The lambda has no parameter for a contract, so the link is added after the title exists.
        s.execute("UPDATE VELTA_FIN.TITULO_PAGAR SET ID_CONTRATO = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2",
                  {Variant(contrato), Variant(tc)});
        // A conversion: two forecasts became one title.
        const long long o1 = novo("P", "PREV-2", 400, hoje + 40, 1);
        const long long o2 = novo("P", "PREV-3", 600, hoje + 40, 1);
        // The new title's value is the sum of the two forecasts, 400 + 600 = 1,000.
        const long long destino = novo("O", "CONV-1", 1000, hoje + 45, 1);
        const long long conv = s.nextVal("VELTA_FIN.SQ_CONVERSAO_TITULO_PAGAR");
        s.execute("INSERT INTO VELTA_FIN.CONVERSAO_TITULO_PAGAR (SEQUENCIAL_CONVERSAO, CODIGO_EMPRESA, DATA) VALUES (:1, :2, :3)",
                  {Variant(conv), Variant(empresa), vd(hoje - 1)});
        // One row for each forecast, both leading to the same new title. The values repeat those
        // given to novo() above and must keep adding up to the new title's value.
        for (auto [origem, v] : {std::pair<long long, double>{o1, 400}, {o2, 600}})
            s.execute("INSERT INTO VELTA_FIN.ITEM_CONVERSAO_PAGAR (SEQUENCIAL_CONVERSAO, SEQUENCIAL_TITULO_ORIGEM, "
                      "SEQUENCIAL_TITULO_DESTINO, VALOR) VALUES (:1, :2, :3, :4)",
                      {Variant(conv), Variant(origem), Variant(destino), Variant(v)});
        // A maintenance bill paid by TED to the supplier's account: no invoice
        // holds it, so the payables screen may change how it is paid (the
        // modality of a closed invoice's title opens locked). Its row holds
        // what the modality screen stores: the supplier's account and key,
        // and on Itaú the drawer (the payee) and the payer (the company).
        const long long manutencao = novo("D", "MANUTENCAO-" + core::formatDateTime("mm/yyyy", hoje), 1850, hoje + 12, 1);
        // Read back from the table because fornecedores() has filled in the bank data and key by
        // now; the fields are used by position, f[0] to f[9].
        const auto forn = s.query("SELECT CODIGO_BANCO, CODIGO_AGENCIA, DIGITO_AGENCIA, CONTA_CORRENTE_FORNECEDOR, "
                                  "DIGITO_CONTA_CORRENTE, RAZAO_SOCIAL, CGC, TIPO_PESSOA, TIPO_CHAVE, CHAVE_PIX FROM "
                                  "VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                                  {Variant(fornecedor)});
        const auto emp = s.query("SELECT RAZAO_SOCIAL, TIPO_PESSOA, CGC FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1",
                                 {Variant(empresa)});
        // If the supplier is not found the title stays, but without a modality.
        if (!forn.rows.empty()) {
            const auto& f = forn.rows.front();
            const int bancoPagador = empresa % 2 ? 341 : 237;
            // These columns go into any paying bank's row; the key is stored next to the account
            // although the payment is a transfer.
            std::vector<std::pair<std::string, Variant>> colunas = {
                {"CODIGO_BANCO_FORNECEDOR", f[0]}, {"CODIGO_AGENCIA_FORNECEDOR", f[1]},
                {"DIGITO_AGENCIA_FORNECEDOR", f[2]}, {"CONTA_CORRENTE_FORNECEDOR", f[3]},
                {"DIGITO_CONTA_FORNECEDOR", f[4]}, {"TIPO_CONTA", Variant("01")},
                {"FINALIDADE_TED", Variant("00005")}, {"RAZAO_SOCIAL_FAVORECIDO", f[5]},
                {"CNPJ_CPF_FAVORECIDO", f[6]}, {"TIPO_PESSOA_FAVORECIDO", f[7]},
                {"TIPO_CHAVE", f[8]}, {"CHAVE_PIX", f[9]}};
            // Only company codes that are odd get here, since bancoPagador follows the same rule
            // as before.
            if (bancoPagador == 341) {
                // The drawer repeats the supplier's name, registration and person type. Inside
                // this loop c is a pair of column and value and hides the context of the same
                // name.
                for (const auto& c : std::vector<std::pair<std::string, Variant>>{
                         {"RAZAO_SOCIAL_SACADOR", f[5]}, {"CNPJ_CPF_SACADOR", f[6]}, {"TIPO_PESSOA_SACADOR", f[7]}})
                    colunas.push_back(c);
                // Without a row for the company the payer's columns are left out of the insert
                // altogether.
                if (!emp.rows.empty())
                    for (const auto& c : std::vector<std::pair<std::string, Variant>>{
                             {"RAZAO_SOCIAL_PAGADOR", emp.rows[0][0]}, {"TIPO_PESSOA_PAGADOR", emp.rows[0][1]},
                             {"CNPJ_CPF_PAGADOR", emp.rows[0][2]}})
                        colunas.push_back(c);
            }
            modalidade(manutencao, 1850, bancoPagador, "41", "TED - OUTRA TITULARIDADE", colunas);
            s.execute("UPDATE VELTA_FIN.TITULO_PAGAR SET VALOR_CARTEIRA = 0 WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                      {Variant(manutencao)});
        }
    }
};

} // namespace

// Declared ahead because gerarContasPagar calls it and its body comes after.
void gerarDetalhesTitulosPagar(Session& s, Contexto& c, core::DateTime hoje);

// Fills the payables part of the demo. Companies, suppliers and the invoices' titles must already
// be there: the steps read and update them and create only what hangs on them, besides the few
// titles of outrasOrigens.
void gerarContasPagar(Session& s, Contexto& c, const Opcoes& o) {
    Gerador g(s, c, o);
    g.bancos();
    // Needs the banks, whose rows it updates, and must come before the first payment, which looks
    // up the company's account.
    g.contasEmpresas();
    // Comes before the titles because slips, transfers and PIX copy the supplier's bank, account
    // and key.
    g.fornecedores();
    g.titulosDasNotas();
    // Comes after titulosDasNotas, whose query takes in every title with a supplier; run earlier,
    // these titles would be given drawn states and modalities too.
    g.outrasOrigens();
    // Comes last of the generator's steps because it corrects modality rows from both of the steps
    // before it.
    g.modalidadesDasTelas();
    // There is no WHERE, so the setting reaches every row of the table.
    s.execute("UPDATE VELTA.CONFIG_VELTA SET RECIBO_TITULO_PAGAR = 1, VALIDAR_CNPJ_CPF = 1");
    // The finance parameters of every company: the head office may change
    // approved titles, the others may not.
    for (int empresa : c.empresas)
        s.execute(
            "INSERT INTO VELTA_FIN.PARAMETROS (CODIGO_EMPRESA, ALTERA_TITULO_PAGAR) SELECT :1, :2 FROM DUAL WHERE "
            "NOT EXISTS (SELECT 1 FROM VELTA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :1)",
            {Variant(empresa), Variant(empresa == c.empresas.front() ? 1 : 0)});
    // A pass of its own after the insert, so that it reaches both the rows just made and those
    // that were there before and were skipped.
    for (int empresa : c.empresas)
        s.execute("UPDATE VELTA_FIN.PARAMETROS SET CODIGO_EMPRESA_LOCAL_TIT_PAGAR = :1, DIAS_VENCIMENTO_FUTURO_PAGAR = 365 "
                  "WHERE CODIGO_EMPRESA = :1",
                  {Variant(empresa)});
    // Called after the generator because it looks up its titles by number, and given g.hoje so
    // that its dates count from the same day.
    gerarDetalhesTitulosPagar(s, c, g.hoje);
}

// ---- The payable-title screen's tabs: an attachment of a title and of an
// invoice, a payee's account, a title paid with an advance, and the
// histories of a cancelled settlement and of a cancelled electronic payment.
void gerarDetalhesTitulosPagar(Session& s, Contexto& c, core::DateTime hoje) {
    // Two suppliers are needed, one as the owner of an account and the other as its payee; with
    // fewer, none of the details are made.
    if (c.empresas.empty() || c.fornecedores.size() < 2) return;
    // Runs a query for a single number and gives 0 when the result is null. MIN over no rows is
    // null, so 0 means not found, and the callers test for it before inserting.
    auto chave = [&s](const std::string& sql) {
        const Variant v = s.selectValue(sql);
        return v.isNull() ? 0LL : v.toInt64();
    };
    // Copies the text into bytes so that the attachment's content is bound as binary data and not
    // as a string.
    auto texto = [](const std::string& t) { return Variant(core::Bytes(t.begin(), t.end())); };
    // The lowest-numbered invoice title without a settlement date, so the attachments and
    // histories land on the same title for the same data.
    const long long titulo = chave("SELECT MIN(SEQUENCIAL_TITULO_PAGAR) FROM VELTA_FIN.TITULO_PAGAR "
                                   "WHERE SEQUENCIAL_NOTA_ENTRADA IS NOT NULL AND DATA_BAIXA IS NULL");
    if (titulo != 0) {
        s.execute("INSERT INTO VELTA_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, "
                  "NOME_ARQUIVO, ARQUIVO) VALUES (:1, :2, 'BOLETO DO FORNECEDOR', 'boleto.txt', :3)",
                  {Variant(s.nextVal("VELTA_FIN.SQ_TITULO_PAGAR_ANEXOS")), Variant(titulo),
                   texto("Boleto de demonstração do título " + std::to_string(titulo) + ".\n")});
        // Cannot be null for this title, because the search above asked for titles with an
        // invoice.
        const Variant nota = s.selectValue("SELECT SEQUENCIAL_NOTA_ENTRADA FROM VELTA_FIN.TITULO_PAGAR "
                                           "WHERE SEQUENCIAL_TITULO_PAGAR = :1", {Variant(titulo)});
        // The id is the highest one in the table plus 1, which gives 1 on an empty table; no
        // sequence is used for it.
        s.execute("INSERT INTO VELTA_MAT.NOTA_ENTRADA_ANEXOS (ID_NOTA_ENTRADA_ANEXOS, SEQUENCIAL_NOTA_ENTRADA, DESCRICAO, "
                  "NOME_ARQUIVO, ARQUIVO) VALUES (:1, :2, 'PEDIDO ASSINADO', 'pedido.txt', :3)",
                  {Variant(chave("SELECT COALESCE(MAX(ID_NOTA_ENTRADA_ANEXOS), 0) + 1 FROM VELTA_MAT.NOTA_ENTRADA_ANEXOS")),
                   nota, texto("Pedido de compra assinado.\n")});
        // The title's number serves twice, as the document and in the inner query that copies its
        // value. The cancelled settlement is dated eight days back and its cancellation seven days
        // back at 09:36.
        s.execute("INSERT INTO VELTA_FIN.HISTORICO_CANCELAMENTO_LIQUIDA (ID_HISTORICO_CANCELAMENTO, TIPO, ID_DOCUMENTO, "
                  "DATA, VALOR, USUARIO, DATA_CRIACAO) VALUES (:1, 'P', :2, :3, "
                  "(SELECT VALOR FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :2), 'DEMO', :4)",
                  {Variant(chave("SELECT COALESCE(MAX(ID_HISTORICO_CANCELAMENTO), 0) + 1 "
                                 "FROM VELTA_FIN.HISTORICO_CANCELAMENTO_LIQUIDA")),
                   Variant(titulo), vd(hoje - 8), vd(hoje - 7 + 0.4)});
        // The new id also fills SEQUENCIAL_PAGAMENTO. The cancellation comes a day after the
        // payment date, at 14:24, which is 0.6 of a day.
        s.execute("INSERT INTO VELTA_FIN.HISTORICO_CANCELAMENTO_PAGFOR (ID_HISTORICO_CANCELAMENTO_PAGFOR, "
                  "SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_PAGAMENTO, RETORNO, DATA_PAGAMENTO, USUARIO_CANCELAMENTO, "
                  "DATA_CANCELAMENTO) VALUES (:1, :2, :1, 'R', :3, 'DEMO', :4)",
                  {Variant(chave("SELECT COALESCE(MAX(ID_HISTORICO_CANCELAMENTO_PAGFOR), 0) + 1 "
                                 "FROM VELTA_FIN.HISTORICO_CANCELAMENTO_PAGFOR")),
                   Variant(titulo), vd(hoje - 6), vd(hoje - 5 + 0.6)});
    }
    // The second supplier receives the first one's payments in an account of its own.
    const Variant entidade1 = s.selectValue("SELECT ID_ENTIDADE FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                                            {Variant(c.fornecedores[0])});
    const Variant entidade2 = s.selectValue("SELECT ID_ENTIDADE FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                                            {Variant(c.fornecedores[1])});
    // The first entity owns the row and the second is the payee, so swapping the two would turn
    // the relation round. If either supplier has no entity, no account is made.
    if (!entidade1.isNull() && !entidade2.isNull())
        s.execute("INSERT INTO VELTA_FIN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, "
                  "ID_ENTIDADE_FAVORECIDO, CODIGO_BANCO, AGENCIA, DIGITO_AGENCIA, CONTA, DIGITO_CONTA, "
                  "TIPO_PESSOA_FAVORECIDO) VALUES (:1, :2, :3, 1, '3344', '1', '556677', '8', 'J')",
                  {Variant(s.nextVal("VELTA_FIN.SQ_CONTA_CORRENTE_ENTIDADE")), entidade1, entidade2});
    // The rent paid in part with the advance.
    const long long adiantamento = chave("SELECT MIN(SEQUENCIAL_TITULO_PAGAR) FROM VELTA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = 'ADT-1'");
    // The number ends in the month of the demo's day, so only its start is compared; MIN settles
    // for one title if several match.
    const long long aluguel = chave("SELECT MIN(SEQUENCIAL_TITULO_PAGAR) FROM VELTA_FIN.TITULO_PAGAR "
                                    "WHERE NUMERO_TITULO LIKE 'ALUGUEL-%'");
    // Uses 400 of the advance's 1,000 towards the rent of 3,200, so both titles keep a balance.
    // The row is skipped when either title was not found.
    if (adiantamento != 0 && aluguel != 0)
        s.execute("INSERT INTO VELTA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO (ID_PAGAMENTO_TIT_ADIANTAMENTO, "
                  "SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_TITULO_ADIANTAMENTO, CODIGO_FORNECEDOR, VALOR_PAGO) "
                  "VALUES (:1, :2, :3, :4, 400)",
                  {Variant(chave("SELECT COALESCE(MAX(ID_PAGAMENTO_TIT_ADIANTAMENTO), 0) + 1 "
                                 "FROM VELTA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO")),
                   Variant(aluguel), Variant(adiantamento), Variant(c.fornecedores[0])});
}

} // namespace suitedb::demo
