// The demo's card payment links: the checkout API of the registry with its
// resources, a charge kind paid through it and one order in each card
// situation (link pending, authorised, denied, cancelled) with its history;
// the authorised order is invoiced (its outgoing invoice and its receivable of
// the invoice's value, below the pre-authorised one), waiting for its capture;
// the invoice's NF-e is in typing, to be sent.
#include <cmath>

#include "core/datetime.h"
#include "suitedb/demo/generator.h"
#include "suitedb/documentos.h"

namespace suitedb::demo {

namespace {

using core::Variant;
using db::sqlite::Session;

// Gives the highest value in the column plus one, and NVL makes an empty table start at 1. The
// number is not reserved, so the row has to be inserted before the same table is asked again, or
// both calls return the same id. Table and column are joined into the SQL text because identifiers
// cannot be bound, so pass fixed names.
long long proximoId(Session& s, const std::string& tabela, const std::string& coluna) {
    return s.selectValue("SELECT NVL(MAX(" + coluna + "), 0) + 1 FROM " + tabela).toInt64();
}

// The order's NF-e in typing (its key given, no protocol yet) for the
// outgoing invoice `notaSaida`, with the order's one item.
void nfeEmDigitacao(Session& s, int empresa, long long cliente, long long pedido, long long notaSaida,
                    long long numero, int quantidade, double valor, const Variant& produto, double dia) {
    // The recipient, and the issuer's CNPJ and state code of the access key.
    const auto partes = s.query("SELECT C.ID_ENTIDADE, E.CGC, NVL(UF.CODIGO_ORGAO_SEFAZ, 35) FROM VELTA_FIN.CLIENTE C "
                                "JOIN VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = :1 LEFT JOIN VELTA_MAT.ESTADO UF ON "
                                "UF.UF = E.UF WHERE C.CODIGO_CLIENTE = :2",
                                {Variant(empresa), Variant(cliente)});
    // The inner join gives no row when the customer or the company does not exist. Leaving here,
    // before an id is drawn, writes no NF-e and leaves the outgoing invoice without its
    // ID_NOTA_FISCAL.
    if (partes.rows.empty()) return;
    const Variant destinatario = partes.rows[0][0];
    const std::string cnpj = partes.rows[0][1].toString();
    // The state is left-joined, so a company whose UF has no match still returns a row, and NVL
    // then gives 35.
    const int codigoUf = partes.rows[0][2].toInt();
    const auto d = core::decodeDate(dia);
    const long long id = s.nextVal("VELTA_NFE.SQ_NOTA_FISCAL");
    // `:4` is bound once and fills both the issue and the creation date. The key is built from the
    // same number, series 1 and day as the row, so a change to one of them must reach both. With
    // number 36234 the key's last argument is 36036234.
    s.execute("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, ESPECIE, "
              "SITUACAO, FORMA_EMISSAO, EMITENTE, DATA_EMISSAO, USUARIO_CRIACAO, DATA_CRIACAO, TIPO_DOCUMENTO, ORIGEM, "
              "ID_ENTIDADE_DEST, NATUREZA_OPERACAO, VALOR_TOTAL, SEQUENCIAL_PEDIDO, SEQUENCIAL_NOTA, CHAVE_ACESSO) "
              "VALUES (:1, :2, :3, '1', 'NFE', 'D', 1, 1, :4, 'DEMO', :4, 1, 'A', :5, 'VENDA DE MERCADORIA', :6, :7, "
              ":8, :9)",
              {Variant(id), Variant(empresa), Variant(numero), Variant::dateTime(dia), destinatario, Variant(valor),
               Variant(pedido), Variant(notaSaida),
               Variant(chaveAcesso(codigoUf, d.year, d.month, cnpj, 55, 1, numero, 1, 36000000 + numero))});
    // Code and description are copied from the product row, so an unknown product inserts no item
    // and raises no error. The unit price 42.9 is written out here and again in fatura, where the
    // total is worked out; the two must change together.
    s.execute("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, DESCRICAO, "
              "NCM, CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS) SELECT :1, :2, 1, "
              "CODIGO_PRODUTO, DESCRICAO, '04061010', 5102, 'UN', :3, 42.9, :4, '000' FROM VELTA_VEN.PRODUTO WHERE "
              "SEQUENCIAL_PRODUTO = :5",
              {Variant(s.nextVal("VELTA_NFE.SQ_ITEM_NOTA")), Variant(id), Variant(quantidade), Variant(valor), produto});
    // Closes the link in the other direction: the NF-e already carries the outgoing invoice in
    // SEQUENCIAL_NOTA, and now the invoice carries the NF-e. It comes last because the id has to
    // exist first.
    s.execute("UPDATE VELTA_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = :1 WHERE SEQUENCIAL_NOTA_SAIDA = :2",
              {Variant(id), Variant(notaSaida)});
}

// The order's outgoing invoice and receivable, and the invoice's NF-e in typing.
void fatura(Session& s, Contexto& c, int empresa, long long pedido, int quantidade, double dia,
            long long especie, long long produto) {
    // Without customers nothing is invoiced, and the authorised order stays as gerarLinksPagamento
    // inserted it, with no customer and no invoicing date.
    if (c.clientes.empty()) return;
    const long long cliente = c.clientes.back();
    s.execute("UPDATE VELTA_VEN.PEDIDO SET CODIGO_CLIENTE = :1, DATA_FATURAMENTO = :2 WHERE SEQUENCIAL_PEDIDO = :3",
              {Variant(cliente), Variant::dateTime(dia), Variant(pedido)});
    // Rounded to cents once, then shared by the invoice, the receivable and the NF-e so that the
    // three agree. For 3 units it is 128.70, against the 141.57 held in the card history.
    const double valor = std::round(quantidade * 42.9 * 100) / 100;
    // The remainder keeps the number between 36000 and 36999: order 1234 gets 36234. Two orders
    // exactly 1000 apart would get the same number.
    const long long numero = 36000 + pedido % 1000;
    const long long notaSaida = s.nextVal("VELTA_MAT.SQ_NOTA_SAIDA");
    s.execute("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, DATA_SAIDA, "
              "CODIGO_CLIENTE, SEQUENCIAL_PEDIDO, SITUACAO, VALOR_TOTAL) VALUES (:1, :2, :3, '1', :4, :5, :6, 'I', "
              ":7)",
              {Variant(notaSaida), Variant(empresa), Variant(numero), Variant::dateTime(dia), Variant(cliente),
               Variant(pedido), Variant(valor)});
    // The receivable is numbered after the invoice, such as 36234/1, and its second date lies 30
    // days after the first. The returned id is needed for the update that follows.
    const long long titulo =
        gravarTituloDaNota(s, Variant(empresa), Variant(cliente), std::to_string(numero) + "/1", Variant::dateTime(dia),
                           Variant::dateTime(dia + 30), valor, notaSaida, Variant(pedido));
    // The charge kind is not among the arguments of gravarTituloDaNota, so the receivable is tied
    // to the card kind by this separate update.
    s.execute("UPDATE VELTA_FIN.TITULO_RECEBER SET ID_ESPECIE_COBRANCA = :1 WHERE SEQUENCIAL_TITULO_RECEBER = :2",
              {Variant(especie), Variant(titulo)});
    // Called last because it writes its id back into the NOTA_SAIDA row, which must already be
    // there.
    nfeEmDigitacao(s, empresa, cliente, pedido, notaSaida, numero, quantidade, valor, Variant(produto), dia);
}

} // namespace

// Writes parents before children: the API, its resources, the charge kind that points to it, the
// product, then the orders with their items and history. Ids continue from the current maximum and
// existing demo rows are not looked for, so another run tries to add a second set.
void gerarLinksPagamento(Session& s, Contexto& c, const Opcoes& opcoes) {
    if (c.empresas.empty()) return;
    const int empresa = c.empresas.front();
    const core::DateTime hoje = opcoes.dataBase > 0 ? opcoes.dataBase : core::Clock::today();

    // The checkout on the workstation; its login is the demo users' password
    // and it has no token yet (the first operation asks for one).
    const long long api = proximoId(s, "VELTA_MAT.INTEGRACAO_API", "ID_INTEGRACAO_API");
    s.execute("INSERT INTO VELTA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
              "VALUES (:1, 'CieloCheckout', 'http://127.0.0.1:8098/checkout/', 'vortalix', :2)",
              {Variant(api), Variant(opcoes.senhaUsuarios)});
    // Several operations share one path, so a row is told apart by its name and not by its path.
    // The path is stored in the STORED_PROCEDURE column.
    const std::pair<const char*, const char*> recursos[] = {
        {"Token", "oauth/token"},
        {"CriarLinkPagamento", "products"},
        {"AtualizarLinkPagamento", "products"},
        {"ConsultarLinkPagamento", "products"},
        {"ExcluirLinkPagamento", "products"},
        {"ConsultarPagamentoIDLink", "products"},
        {"ConsultarPagamentoCheckoutOrderNumber", "orders"},
        {"CapturarTransacao", "orders"},
        {"CancelarTransacao", "orders"},
    };
    // The id is asked for again in each pass, after the previous row went in, which is what makes
    // the numbers follow one another.
    for (const auto& [nome, caminho] : recursos)
        s.execute("INSERT INTO VELTA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
                  "STORED_PROCEDURE) VALUES (:1, :2, :3, :4)",
                  {Variant(proximoId(s, "VELTA_MAT.INTEGRACAO_RECURSO", "ID_INTEGRACAO_RECURSO")), Variant(api),
                   Variant(nome), Variant(caminho)});

    const long long especie = proximoId(s, "VELTA_FIN.ESPECIE_COBRANCA", "ID_ESPECIE_COBRANCA");
    // The 10 in PREC_ACRESC_PRE_AUTORIZADO matches the factor 1.1 applied to the history values
    // further down. Change one and the demo's amounts no longer fit its charge kind.
    s.execute("INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, "
              "PREC_ACRESC_PRE_AUTORIZADO, TIPO_INTEGRACAO_API, ID_INTEGRACAO_API) "
              "VALUES (:1, 'CARTÃO DE CRÉDITO (LINK)', 'CC', 10, 1, :2)",
              {Variant(especie), Variant(api)});

    const long long produto = proximoId(s, "VELTA_VEN.PRODUTO", "SEQUENCIAL_PRODUTO");
    s.execute("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_MEDIDA, "
              "PESO_LIQUIDO) VALUES (:1, :2, 'QUEIJO MUSSARELA PECA', 'UN', 3.2)",
              {Variant(produto), Variant("CC" + std::to_string(produto))});

    // Card situation, history letter and status of each order's latest answer.
    struct Caso {
        const char* cartao;
        // Goes to the order's own SITUACAO, while `cartao` goes to CARTAO_SITUACAO. The denied and
        // the cancelled case share "C" here and differ in the card column.
        const char* situacao;
        // Used for the second history row, which is written when the status is not 1; the first
        // row has the letter 'A' fixed in its SQL.
        const char* operacao;
        int status;
    };
    const Caso casos[] = {{"P", "E", "A", 1}, {"A", "A", "P", 2}, {"R", "C", "C", 3}, {"C", "C", "C", 5}};
    // Both ids are read once and then counted up by hand at the end of each pass, unlike the
    // resource ids above.
    long long pedido = proximoId(s, "VELTA_VEN.PEDIDO", "SEQUENCIAL_PEDIDO");
    long long item = proximoId(s, "VELTA_VEN.ITEM_PEDIDO", "SEQUENCIAL_ITEM_PEDIDO");
    int i = 0;
    for (const auto& caso : casos) {
        const std::string link = "DEMO-LINK-" + std::to_string(pedido);
        // The cancelled order keeps no link, so its ID_LINK and URL_LINK are bound empty, though
        // its first history row still records the address. The std::string makes this a comparison
        // of text, not of pointers.
        const bool comLink = std::string(caso.cartao) != "C";
        // The first order, whose link is still pending, gets no ORDER_NUMBER_LINK. CODIGO_CLIENTE
        // is left out for all four and is filled in by fatura for the authorised one.
        s.execute("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, DATA_PEDIDO, "
                  "DATA_ENTREGA, ID_ESPECIE_COBRANCA, ID_LINK, URL_LINK, ORDER_NUMBER_LINK, SITUACAO, "
                  "CARTAO_SITUACAO) VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :11)",
                  {Variant(pedido), Variant(90000 + pedido), Variant(empresa), Variant::dateTime(hoje - 2),
                   Variant::dateTime(hoje + 5), Variant(especie), comLink ? Variant(link) : Variant(),
                   comLink ? Variant("https://cielolink.example/" + link) : Variant(),
                   i > 0 ? Variant("DEMO-ORDER-" + std::to_string(pedido)) : Variant(), Variant(caso.situacao),
                   Variant(caso.cartao)});
        s.execute("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
                  "QUANTIDADE, VALOR_UNITARIO, TIPO_UNIDADE) VALUES (:1, :2, :3, :4, 42.9, 'U')",
                  {Variant(item), Variant(pedido), Variant(produto), Variant(2 + i)});
        // The pre-authorised amount is the items plus 10 percent. The quantities 2, 3, 4 and 5
        // give 94.38, 141.57, 188.76 and 235.95, rounded when bound.
        const double valor = (2 + i) * 42.9 * 1.1;
        // The link's own row, then the latest answer when it is another one.
        s.execute("INSERT INTO VELTA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, "
                  "SEQUENCIAL_PEDIDO, OPERACAO, DATA, DATA_EVENTO, VIGENCIA_AUTORIZACAO, VALOR, STATUS, "
                  "LINK_PREAUTORIZACAO) VALUES (VELTA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, :1, 'A', :2, :2, "
                  ":3, :4, 1, :5)",
                  {Variant(pedido), Variant::dateTime(hoje - 2), Variant::dateTime(hoje + 13),
                   Variant(std::round(valor * 100) / 100), Variant("https://cielolink.example/" + link)});
        // The later answer is dated one day after the link's row, and its validity also ends one
        // day later, so both rows run for 15 days.
        if (caso.status != 1)
            s.execute("INSERT INTO VELTA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, "
                      "SEQUENCIAL_PEDIDO, OPERACAO, DATA, DATA_EVENTO, VIGENCIA_AUTORIZACAO, VALOR, STATUS) "
                      "VALUES (VELTA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, :1, :2, :3, :3, :4, :5, :6)",
                      {Variant(pedido), Variant(caso.operacao), Variant::dateTime(hoje - 1),
                       Variant::dateTime(hoje + 14), Variant(std::round(valor * 100) / 100), Variant(caso.status)});
        // Runs after the order is inserted because fatura updates it. The quantity must be the one
        // given to the order's item, and the day is that of the authorisation in the history.
        if (std::string(caso.cartao) == "A") fatura(s, c, empresa, pedido, 2 + i, hoje - 1, especie, produto);
        ++pedido;
        ++item;
        ++i;
    }
}

} // namespace suitedb::demo
