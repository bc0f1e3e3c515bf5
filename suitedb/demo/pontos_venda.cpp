// The demo's points of sale: the first company's point-of-sale settings on
// the demo gateway (velta-gateway, the company's own credentials), two
// counters (one printing through the gateway, one printing the PDF and
// issuing CF-e through the SAT behind the same gateway), the
// company's city and postcode, products and payment forms, and coupons in
// typing, in processing and authorised with their items (ICMS, PIS and COFINS
// with base, rate and value) and receipts, under the company's keys, so that
// the point-of-sale interface's roads can be walked. Nothing is drawn at random.
#include <string>

#include "suitedb/demo/generator.h"
#include "suitedb/documentos.h"

namespace suitedb::demo {

// Fills the point-of-sale tables in order of dependence: company, settings, counters, city,
// products and payment forms, then the coupons that use them. Apart from the coupons and their
// rows, which draw from sequences, the ids are fixed numbers, so a second run would write the same
// ones again.
void gerarPontosDeVenda(db::sqlite::Session& s, Contexto& c, const Opcoes& opcoes) {
    using core::Variant;
    if (c.empresas.empty()) return;
    const int empresa = c.empresas.front();
    const double dia = opcoes.dataBase > 0 ? opcoes.dataBase : core::Clock::today();
    // Copies the company from VELTA_FIS, with the tax regime fixed at 3. It has to come early
    // because the CNPJ of the access keys is read back from this copy.
    s.execute("INSERT INTO VELTA_PDV.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, INSCRICAO_ESTADUAL, "
              "REGIME_TRIBUTARIO, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, FONE) "
              "SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, INSCRICAO_ESTADUAL, 3, ENDERECO, NUMERO, "
              "BAIRRO, CIDADE, UF, CEP, TELEFONE FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1",
              {Variant(empresa)});
    // The gateway of the counters: the demo gateway on this machine, with the
    // company's demonstration credentials.
    s.execute("INSERT INTO VELTA_PDV.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, EDOC_GRUPO, "
              "EDOC_SENHA, EDOC_DELIMITADOR, EDOC_MOTIVOS_CONTINGENCIA, VERSAO_XML_NFCE, VERSAO_XML, "
              "IDENTIFICACAO_AMBIENTE_NFCE, SAT_DELIMITADOR, CNPJ_SOFTWARE_HOUSE, SAT_ID_MODELO_DOCUMENTO) "
              "SELECT CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, TO_CHAR(EDOC_PORTA), EDOC_GRUPO, EDOC_SENHA, "
              "EDOC_DELIMITADOR, 'Sem conexão com a internet;Serviço da SEFAZ indisponível', '4.00', '4.00', 2, '|', "
              "'16716114000172', 59 FROM VELTA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :1",
              {Variant(empresa)});
    s.execute("INSERT INTO VELTA_PDV.PARAMETROS_VENDA (CODIGO_EMPRESA, SERIE) VALUES (:1, '2')", {Variant(empresa)});
    s.execute("INSERT INTO VELTA_PDV.PDV (CODIGO_EMPRESA, SEQUENCIAL_PDV, DESCRICAO, ATIVO, MODO_INTEGRACAO, "
              "NFCE_IMPRESSORA, FORMA_IMPRESSAO, SERIE_NOTA, TIPO_EMISSAO) VALUES (:1, 1, 'CAIXA 1', 1, 'ONLINE', "
              "'IMPRESSORA CAIXA 1', 'E', '1', 1)",
              {Variant(empresa)});
    // Counter 2 is inserted without a printer and without its SAT columns. The update after it
    // fills those in and takes the port from VELTA_PDV.PARAMETROS, so the settings row must
    // already be written.
    s.execute("INSERT INTO VELTA_PDV.PDV (CODIGO_EMPRESA, SEQUENCIAL_PDV, DESCRICAO, ATIVO, MODO_INTEGRACAO, "
              "FORMA_IMPRESSAO, SERIE_NOTA, TIPO_EMISSAO) VALUES (:1, 2, 'CAIXA 2', 1, 'ONLINE', 'L', '1', 1)",
              {Variant(empresa)});
    // Counter 2 issues CF-e through the SAT behind the same gateway.
    s.execute("UPDATE VELTA_PDV.PDV SET SAT_IP = '127.0.0.1', "
              "SAT_PORTA = (SELECT EDOC_PORTA FROM VELTA_PDV.PARAMETROS WHERE CODIGO_EMPRESA = :1), "
              "SAT_SERIE = '900000001', SAT_VERSAO = '0.08', SAT_SIGN_AC = 'ASSINATURA DO APLICATIVO COMERCIAL' "
              "WHERE CODIGO_EMPRESA = :1 AND SEQUENCIAL_PDV = 2",
              {Variant(empresa)});
    // The company's city by its IBGE code, and its postcode.
    s.execute("INSERT INTO VELTA_PDV.CIDADE (CODIGO_CIDADE, DESCRICAO, UF, CODIGO_MUNICIPIO_IBGE) "
              "SELECT 1, UPPER(CIDADE), UF, TO_CHAR(CODIGO_MUNICIPIO) FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1",
              {Variant(empresa)});
    // Points to city 1, the fixed id given to the company's city just above.
    s.execute("INSERT INTO VELTA_PDV.CEP (CEP, CODIGO_CIDADE) "
              "SELECT CEP, 1 FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1",
              {Variant(empresa)});
    // This insert and the next two name no columns, so they depend on the tables' column count and
    // order; a new column there means changing them. The code 5102 is the one written on every
    // coupon item.
    s.execute("INSERT INTO VELTA_PDV.NATUREZA_OPERACAO VALUES (5102, 'VENDA DE MERCADORIA')");
    s.execute("INSERT INTO VELTA_PDV.MODELO_DOCUMENTO_EFD VALUES (65, '65', 'NOTA FISCAL DE CONSUMIDOR ELETRÔNICA')");
    s.execute("INSERT INTO VELTA_PDV.CLASSIFICACAO_FISCAL VALUES (1, '0201.30.00', NULL)");
    // These become products 1 to 3, and the coupon items pick them by that number. The loop bound
    // has to follow the length of the array.
    static const char* produtos[] = {"PICANHA BOVINA KG", "ALCATRA BOVINA KG", "LINGUIÇA TOSCANA KG"};
    for (int p = 0; p < 3; ++p)
        s.execute("INSERT INTO VELTA_PDV.PRODUTO VALUES (:1, :2, :3, 'KG', 1)",
                  {Variant(p + 1), Variant("PDV" + std::to_string(p + 1)), Variant(std::string(produtos[p]))});
    // Ids 1 and 2 are relied on further down: even coupons are paid with form 1, cash, and odd
    // ones with form 2, card.
    s.execute("INSERT INTO VELTA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_EMPRESA, DESCRICAO, "
              "CODIGO_FORMA_PGTO_SEFAZ, ATIVO) VALUES (1, :1, 'DINHEIRO', '01', 1)",
              {Variant(empresa)});
    s.execute("INSERT INTO VELTA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_EMPRESA, DESCRICAO, "
              "CODIGO_FORMA_PGTO_SEFAZ, ATIVO) VALUES (2, :1, 'CARTÃO DE CRÉDITO', '03', 1)",
              {Variant(empresa)});

    const std::string cnpj = s.selectValue("SELECT VELTA_PDV.SO_NUMERO(CGC) FROM VELTA_PDV.EMPRESA WHERE "
                                           "CODIGO_EMPRESA = :1",
                                           {Variant(empresa)})
                                 .toString();
    // Here the state code comes from the company's own row, and 35 is used when it is null.
    const int codigoUf = s.selectValue("SELECT NVL(CODIGO_UF, 35) FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1",
                                       {Variant(empresa)})
                             .toInt();
    const auto emissao = core::decodeDate(dia);
    // Coupons 1 to 6: typing, typing, processing, typing on counter 2, authorised, typing.
    static const char* situacoes[] = {"D", "D", "P", "D", "A", "D"};
    // The number n decides everything that varies between coupons: situation, counter, number of
    // items, change and payment form. A seventh coupon would also need a seventh entry in
    // `situacoes`.
    for (int n = 1; n <= 6; ++n) {
        const long long id = s.nextVal("VELTA_PDV.SQ_CUPOM");
        // Model 65, series 1 and the number n repeat what the row below stores. The last argument
        // is also kept as text in SENHA_CHAVE_ACESSO: for n = 4 both are 10000004. The two agree
        // up to n = 9, since the text is made by appending n and the number by adding it.
        const std::string chave = chaveAcesso(codigoUf, emissao.year, emissao.month, cnpj, 65, 1, n, 1, 10000000 + n);
        const int pdv = n == 4 ? 2 : 1;
        // The protocol and the authorisation date are given to coupon 5 alone, which is the one
        // marked "A" in `situacoes`, so moving that letter means moving both tests. Even coupons,
        // the cash ones, have a change of 5.00 and odd ones zero.
        s.execute("INSERT INTO VELTA_PDV.CUPOM (ID_CUPOM, CODIGO_EMPRESA, SEQUENCIAL_PDV, SITUACAO, CHAVE_ACESSO, "
                  "NUMERO_CUPOM, SERIE, CRIACAO_USER, CRIACAO_DATA, TIPO_EMISSAO_NFCE, DATA_EMISSAO, CPF, "
                  "ID_MODELO_DOCUMENTO_EFD, CODIGO_MODELO_DOCUMENTO, TIPO_NOTA, VALOR_TROCO, SENHA_CHAVE_ACESSO, "
                  "SITUACAO_CUPOM_IGNORADO, NUMERO_PROTOCOLO, DATA_AUTORIZACAO) "
                  "VALUES (:1, :2, :3, :4, :5, :6, '1', 'DEMO', :7, 1, :7, '00000000000', 65, '65', 'NFCE', :8, :9, 'N', "
                  ":10, :11)",
                  {Variant(id), Variant(empresa), Variant(pdv), Variant(std::string(situacoes[n - 1])), Variant(chave),
                   Variant(n), Variant::dateTime(dia), Variant(n % 2 ? 0.0 : 5.0), Variant("1000000" + std::to_string(n)),
                   n == 5 ? Variant("135260000000005") : Variant(),
                   n == 5 ? Variant::dateTime(dia) : Variant()});
        // Adds up the rounded item values, so that the receipt equals the sum of the rows as
        // stored.
        double total = 0;
        // Gives 2, 3 and 1 items for coupons 1, 2 and 3, and the same again for 4, 5 and 6.
        for (int i = 0; i < 1 + n % 3; ++i) {
            const double quantidade = 0.5 + i, unitario = 49.9 - 5 * i;
            // Rounds to cents by adding half a cent and cutting off the rest, which holds for
            // positive amounts only. The three possible items are worth 24.95, 67.35 and 99.75, so
            // coupon 2 totals 192.05.
            const double bruto = static_cast<long long>(quantidade * unitario * 100 + 0.5) / 100.0;
            total += bruto;
            // The gross value `:7` is also the item total and the base of the three taxes.
            // Multiplying it by the percentage gives cents directly: 24.95 * 18 is 449.1, cut to
            // 449 and stored as 4.49. For that item PIS is 0.41, COFINS 1.90 and the approximate
            // taxes 7.73. The rates 18, 1.65 and 7.6 stand both in the SQL and in the arithmetic
            // and must change together.
            s.execute("INSERT INTO VELTA_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_INS, SEQUENCIAL_PRODUTO, "
                      "CODIGO_NATUREZA_OPERACAO, QUANTIDADE, VALOR_UNITARIO, VALOR_BRUTO, VALOR_TOTAL, ORIGEM, "
                      "ICMS_CST, ICMS_MODALIDADE, ICMS_BASE_CALCULO, ICMS_ALIQUOTA, ICMS_VALOR, PIS_CST, "
                      "PIS_BASE_CALCULO, PIS_ALIQUOTA, PIS_VALOR, COFINS_CST, COFINS_BASE_CALCULO, COFINS_ALIQUOTA, "
                      "COFINS_VALOR, VALOR_APROXIMADO_TRIBUTOS) VALUES (:1, :2, :3, :4, 5102, :5, :6, :7, :7, 0, "
                      "'000', 3, :7, 18, :8, '49', :7, 1.65, :9, '49', :7, 7.6, :10, :11)",
                      {Variant(s.nextVal("VELTA_PDV.SQ_CUPOM_ITEM")), Variant(id), Variant(i + 1), Variant(i % 3 + 1),
                       Variant(quantidade), Variant(unitario), Variant(bruto),
                       Variant(static_cast<long long>(bruto * 18 + 0.5) / 100.0),
                       Variant(static_cast<long long>(bruto * 1.65 + 0.5) / 100.0),
                       Variant(static_cast<long long>(bruto * 7.6 + 0.5) / 100.0),
                       Variant(static_cast<long long>(bruto * 31 + 0.5) / 100.0)});
        }
        // Written after the item loop because the total is complete only then; one receipt covers
        // the whole coupon.
        s.execute("INSERT INTO VELTA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO, VALOR, "
                  "ORIGEM, RECEBIMENTO_ENVIADO) VALUES (:1, :2, :3, :4, 'M', 1)",
                  {Variant(s.nextVal("VELTA_PDV.SQ_CUPOM_RECEBIMENTO")), Variant(id), Variant(n % 2 ? 2 : 1),
                   Variant(total)});
    }
}

} // namespace suitedb::demo
