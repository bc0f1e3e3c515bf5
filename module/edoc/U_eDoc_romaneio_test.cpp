// The shipping-list page of the electronic-document screen on the fixture
// database, under the scripted backend, against the stand-in gateway: the
// list of the listed shipping lists, the scroll, the commitment term and the
// send with the carrier e-mail and the expedition file after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/errors.h"
#include "edoc/U_eDoc.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/pages/romaneio/PaginaRomaneio.h"
#include "edoc/pages/ordemcompra/PaginaOrdemCompra.h"
#include "edoc/pages/nfe/NotasEDoc.h"
#include "edoc/U_eDocEnvio.h"
#include "edoc/U_eDoc_expedicao.h"
#include "edoc/U_eDoc_transportadora.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/BancoTeste.h"
#include "routines/Funcoes.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/data/gridview.h"

namespace {

using ClienteEDoc::testing::ManagerEDocFalso;
using core::Variant;

// The gateway's accepted login and the EDOC_SENHA column both take this constant, so the screen's
// connection parameters match what the gateway expects.
constexpr const char* kSenha = "Gw#Teste1";

// Gives a test a running gateway and one NF-e issuing company whose parameters point at it. A test
// first creates its notes and parameters, then opens the screen with abrir() or one of the
// gerenciar/prepara calls, because the lists are read at that moment.
class PaginaRomaneio : public framework::testing::TelaTeste {
protected:
    // The base class owns the database and is built before this class's members, so fx can take it
    // here. The gateway gets its credentials and certificate date before it starts.
    PaginaRomaneio() : fx(banco.database()) {
        gateway.credenciais("GRUPO1", "edoc", kSenha);
        gateway.vencimentoCertificado("31/12/2099 23:59:59");
        gateway.iniciar();
        empresa = fx.empresa({.uf = "SP"});
        // UTILIZA_NFE 1 selects the gateway panel instead of the print panel. Document 33 is the
        // commitment term, the id the term test expects back in `termos`.
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE, ID_DOCUMENTO_TERMO_COMPROMISSO) "
                      "VALUES (:1, 1, 33)",
                      {Variant(empresa)});
        // Written after iniciar() because the port comes from the running gateway.
        banco.executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, "
                      "EDOC_GRUPO, EDOC_SENHA, EDOC_DELIMITADOR, EDOC_TEMPO_CONEXAO, EDOC_TEMPO_LEITURA) "
                      "VALUES (:1, 'edoc', '127.0.0.1', :2, 'GRUPO1', :3, '|', 1000, 2000)",
                      {Variant(empresa), Variant(gateway.porta()), Variant(kSenha)});
    }
    // Also runs when a test stops early on a failed ASSERT. A test that frees the screen itself
    // must set `tela` back to null, or the form would be freed twice here.
    void TearDown() override {
        if (tela) tela->free();
    }
    // A note of shipping list `romaneio` (its order a re-delivery when asked).
    long long nota(long long romaneio, bool reentrega = false, long long transportadora = 0) {
        // The NF-e starts in situation 'D', which the undo accepts; the send tests expect it to
        // become 'A', and an undo test sets 'A' by hand to be refused.
        const auto nf = fx.nfe({.empresa = empresa, .situacao = "D"});
        if (transportadora)
            banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_TRANSPORTADORA = :1 WHERE ID_NOTA_FISCAL = :2",
                          {Variant(transportadora), Variant(nf.id)});
        // The counter is raised before use, so the first order is 8001. Afterwards `pedidos` still
        // holds the number of the order just made, which the expedition test reads right after
        // calling nota().
        const long long pedido = ++pedidos;
        // Parameter :1 fills both the key and the visible order number, so the two are equal for
        // each order made here.
        banco.executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, "
                      "SEQUENCIAL_ROMANEIO, REENTREGA) VALUES (:1, :1, :2, :3, :4)",
                      {Variant(pedido), Variant(empresa), Variant(romaneio), Variant(reentrega ? 1 : 0)});
        // The outgoing note copies its number, series, date and total from the NF-e and joins it
        // to the order. The other helpers go through this row to find the order of a given NF-e
        // id.
        banco.executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                      "DATA_SAIDA, SEQUENCIAL_PEDIDO, VALOR_TOTAL, ID_NOTA_FISCAL) "
                      "SELECT VELTA_MAT.SQ_NOTA_SAIDA.NEXTVAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, "
                      ":1, VALOR_TOTAL, ID_NOTA_FISCAL FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :2",
                      {Variant(pedido), Variant(nf.id)});
        // The id returned is the NF-e's, not the outgoing note's sequence or the order number; the
        // helpers that take `id_nota` expect this one.
        return nf.id;
    }
    // Records the delivery of a re-delivery order in list `romaneio`. Situation 'F' brings the
    // note into the list and 'A' keeps it out. The order is found through the outgoing note, so
    // nota() comes first: with an unknown id the SELECT yields no row and nothing is inserted,
    // without an error.
    void entregaConcluida(long long id_nota, long long romaneio, const char* situacao = "F") {
        banco.executa("INSERT INTO VELTA_VEN.CONTROLE_PEDIDO_ENTREGAS (ID_CONTROLE_PEDIDO_ENTREGAS, SEQUENCIAL_PEDIDO, "
                      "SEQUENCIAL_ROMANEIO_REENTREGA, SITUACAO) SELECT VELTA_VEN.SQ_CONTROLE_PEDIDO_ENTREGAS.NEXTVAL, "
                      "SEQUENCIAL_PEDIDO, :1, :2 FROM VELTA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :3",
                      {Variant(romaneio), Variant(situacao), Variant(id_nota)});
    }
    // Opens the page without showing the form as a modal. The keys stay in CLAUSULA_IN afterwards,
    // since it is gerenciarRomaneio() that empties them on return; a test that opens twice has to
    // clear them itself.
    void abrir(const std::vector<long long>& romaneios) {
        for (long long r : romaneios) Funcoes::InsereClausulaIn(14, Variant(static_cast<double>(r)));
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
        // Both hooks are set before preparaRomaneio(), because opening the lists already asks
        // about the trip of the first one; a later assignment would miss that call.
        tela->paginaRomaneio().aoVerificarMDFeViagem = [this](double r, double) { consultas.push_back(r); };
        // Keeps the document id and the text of the lists, so that the test can check what would
        // be printed.
        tela->paginaRomaneio().imprimirTermoCompromisso = [this](double id, const std::string& r) { termos.emplace_back(id, r); };
        // A failed ASSERT inside a helper leaves only this helper; the calling test goes on, with
        // `tela` already set.
        ASSERT_TRUE(tela->preparaRomaneio());
    }
    // Reads the ids in the order of the query. It moves the page's own cursor and leaves it at the
    // end, so locate a row again before reading its fields.
    std::vector<double> idsListados() {
        std::vector<double> r;
        for (tela->paginaRomaneio().Q_Romaneio->first(); !tela->paginaRomaneio().Q_Romaneio->eof(); tela->paginaRomaneio().Q_Romaneio->next())
            r.push_back(tela->paginaRomaneio().Q_Romaneio->fieldByName("ID_NOTA_FISCAL").asFloat());
        return r;
    }
    // Sets the mark on each row, to 1 or to 0, so marks from an earlier call do not survive. An id
    // that is not listed is ignored, and the cursor ends past the last row.
    void marcarSo(const std::vector<long long>& ids) {
        db::Query* q = tela->paginaRomaneio().Q_Romaneio;
        for (q->first(); !q->eof(); q->next()) {
            const bool marca =
                std::find(ids.begin(), ids.end(), static_cast<long long>(q->fieldByName("ID_NOTA_FISCAL").asFloat())) !=
                ids.end();
            // Each row is posted before the cursor moves on, so the mark is stored in the dataset
            // that the page's buttons read.
            q->edit();
            q->fieldByName("SEL").setValue(Variant(marca ? 1 : 0));
            q->post();
        }
    }

    // Must stay a member built from the base's database; the company, notes and entities of a test
    // come from it.
    suitedb::testing::Fixture fx;
    ManagerEDocFalso gateway;
    // Null until a test creates the form, and null again after a test frees it, which is what
    // TearDown() relies on.
    TF_eDoc* tela = nullptr;
    int empresa = 0;
    long long pedidos = 8000;
    // The shipping lists the page asked the trip check for, in call order and with repeats, so a
    // needless second query shows up.
    std::vector<double> consultas;
    std::vector<std::pair<double, std::string>> termos;
};

// Of the four notes of list 41, three are expected: two ordinary ones and the re-delivery whose
// control row is 'F'. The re-delivery with 'A' and the note of list 52 must stay out.
TEST_F(PaginaRomaneio, ListaAsNotasEReentregasConcluidas) {
    const long long a = nota(41), b = nota(41);
    const long long reentregue = nota(41, true), pendente = nota(41, true), outra = nota(52);
    entregaConcluida(reentregue, 41);
    entregaConcluida(pendente, 41, "A");
    abrir({41});
    std::vector<double> esperado = {double(a), double(b), double(reentregue)};
    // Sorted so that the query's row order does not matter. The expected ids are written in
    // creation order, so the comparison counts on the fixture handing out rising ids.
    std::vector<double> listados = idsListados();
    std::sort(listados.begin(), listados.end());
    EXPECT_EQ(listados, esperado);
    (void)outra;
    EXPECT_TRUE(tela->TabSheetRomaneio->tabVisible());
    EXPECT_FALSE(tela->TabSheetNFe->tabVisible());
    EXPECT_TRUE(tela->btnExportaRomaneioExcel->visible());
    // ASSERT, since the fields below are read from the row on which locate leaves the cursor.
    ASSERT_TRUE(tela->paginaRomaneio().Q_Romaneio->locate("ID_NOTA_FISCAL", Variant(double(reentregue))));
    EXPECT_EQ(tela->paginaRomaneio().Q_Romaneio->fieldByName("REENTREGA").asString(), "Sim");
    // List 41 has two re-delivery orders, yet the value is 1: one of them is finished and the
    // other still pending.
    EXPECT_EQ(tela->paginaRomaneio().Q_Romaneio->fieldByName("QTDE_REENTREGA").asInteger(), 1);
    EXPECT_EQ(tela->paginaRomaneio().Q_Romaneio->fieldByName("VALOR_TOTAL").displayFormat(), "#,0.00");
}

// How each listed note is charged: the highest charge species and bank of
// the outgoing note's receivables, else of its order's; a duplicata when the
// order's species, else the note's receivables' species, is of type 'CA'. The
// list's distribution mark and its count of marchant orders on every row.
TEST_F(PaginaRomaneio, CobrancaDuplicataEMarchantDasNotas) {
    // Codes and names are chosen to tell the rules apart. Species 9502 is the higher one and has
    // type 'CA'. Bank 902 is the higher code, but 'BANCO UM' (901) sorts after 'BANCO DOIS', so
    // choosing by name instead of code would give the wrong bank.
    banco.executa("INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) "
                  "VALUES (9501, 'BOLETO DO TESTE', 'CO')");
    banco.executa("INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) "
                  "VALUES (9502, 'CARTEIRA DO TESTE', 'CA')");
    banco.executa("INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (901, 'BANCO UM')");
    banco.executa("INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (902, 'BANCO DOIS')");
    long long titulos = 9000;
    // A receivable of the note (its outgoing note and order) or of its order alone.
    auto titulo = [&](long long id_nota, bool daNota, int especie, int banco_) {
        // The same number is the key of the receivable and of its link row, which works because
        // each receivable made here has exactly one link.
        const long long t = ++titulos;
        banco.executa("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                      "ID_ESPECIE_COBRANCA, CODIGO_BANCO) VALUES (:1, :2, :3, :4)",
                      {Variant(t), Variant(empresa), Variant(especie), Variant(banco_)});
        // The CASE has no ELSE, so with daNota false the outgoing note stays null and the
        // receivable hangs on the order alone.
        banco.executa("INSERT INTO VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER (ID_RELACIONAMENTO_TITULO, "
                      "SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO) "
                      "SELECT :1, :1, CASE WHEN :2 = 1 THEN SEQUENCIAL_NOTA_SAIDA END, SEQUENCIAL_PEDIDO "
                      "FROM VELTA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :3",
                      {Variant(t), Variant(daNota ? 1 : 0), Variant(id_nota)});
    };
    struct Caso {
        const char* nome;
        std::vector<std::tuple<bool, int, int>> titulos;   // of the note?, species, bank
        int especiePedido;                                 // 0: none
        const char* especie;                               // null: none
        const char* banco;
        const char* duplicata;
    };
    // In the second case species 9502 and bank 902 come from different receivables, so each
    // maximum is taken on its own; the order's species 9501 is not 'CA' and outranks the note's
    // 9502, hence 'N'. In the third, a 'CA' receivable of the order alone does not make a
    // duplicata either.
    const Caso casos[] = {
        {"títulos da nota antes dos do pedido", {{true, 9501, 902}, {false, 9502, 901}}, 0, "BOLETO DO TESTE",
         "BANCO DOIS", "N"},
        {"a maior espécie e o maior banco da nota", {{true, 9501, 902}, {true, 9502, 901}}, 9501,
         "CARTEIRA DO TESTE", "BANCO DOIS", "N"},
        {"só títulos do pedido", {{false, 9502, 901}}, 0, "CARTEIRA DO TESTE", "BANCO UM", "N"},
        {"espécie carteira no pedido, sem títulos", {}, 9502, nullptr, nullptr, "S"},
        {"espécie carteira nos títulos da nota", {{true, 9502, 901}}, 0, "CARTEIRA DO TESTE", "BANCO UM", "S"},
    };
    std::vector<long long> ids;
    for (const Caso& c : casos) {
        // ids[i] belongs to casos[i]; the representatives set further down and the final loop rely
        // on that order.
        const long long id = nota(61);
        ids.push_back(id);
        for (const auto& [daNota, especie, b] : c.titulos) titulo(id, daNota, especie, b);
        // With 0 the order's species stays null, so the note's receivables decide the duplicata.
        if (c.especiePedido)
            banco.executa("UPDATE VELTA_VEN.PEDIDO SET ID_ESPECIE_COBRANCA = :1 WHERE SEQUENCIAL_PEDIDO = "
                          "(SELECT SEQUENCIAL_PEDIDO FROM VELTA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :2)",
                          {Variant(c.especiePedido), Variant(id)});
    }
    // List 61 is distributed and has two marchant orders: their representative
    // is their customer, with a commission of type 'R'. The customer's third
    // order there has a representative of another entity; list 62 has none.
    const long long outra = nota(62);
    // nota() creates no ROMANEIO row. List 61 gets one here and list 62 does not, which is why the
    // row of list 62 shows a null distribution mark.
    banco.executa("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DISTRIBUIR) VALUES (61, :1, 'C')",
                  {Variant(empresa)});
    banco.executa("INSERT INTO VELTA_FIN.TIPO_COMISSAO (ID_TIPO_COMISSAO, DESCRICAO, COMPOSICAO) "
                  "VALUES (1, 'REVENDA', 'R')");
    const long long cliente = fx.cliente();
    // The representative has to point at the customer's entity, not at the customer code, so the
    // entity is looked up first.
    const Variant entidade = banco.valor("SELECT ID_ENTIDADE FROM VELTA_FIN.CLIENTE WHERE CODIGO_CLIENTE = :1",
                                         {Variant(cliente)});
    banco.executa("INSERT INTO VELTA_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, NOME, ID_ENTIDADE, ID_TIPO_COMISSAO) "
                  "VALUES (71, 'O PROPRIO CLIENTE', :1, 1)",
                  {entidade});
    // Adding 1000 gives an entity id other than the customer's, so an order of this representative
    // must not count as marchant.
    banco.executa("INSERT INTO VELTA_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, NOME, ID_ENTIDADE, ID_TIPO_COMISSAO) "
                  "VALUES (72, 'OUTRO', :1, 1)",
                  {Variant(entidade.toInt64() + 1000)});
    auto representante = [&](long long id_nota, int codigo) {
        banco.executa("UPDATE VELTA_VEN.PEDIDO SET CODIGO_CLIENTE = :1, CODIGO_REPRESENTANTE = :2 "
                      "WHERE SEQUENCIAL_PEDIDO = (SELECT SEQUENCIAL_PEDIDO FROM VELTA_MAT.NOTA_SAIDA "
                      "WHERE ID_NOTA_FISCAL = :3)",
                      {Variant(cliente), Variant(codigo), Variant(id_nota)});
    };
    // Of the five orders of list 61, ids[0] and ids[2] match the customer's own entity, ids[1] has
    // the other representative and the last two have none set. The count is therefore 2.
    representante(ids[0], 71);
    representante(ids[2], 71);
    representante(ids[1], 72);
    abrir({61, 62});

    db::Query* q = tela->paginaRomaneio().Q_Romaneio;
    // Turns a null into visible text, so a null field cannot pass for an empty string and the null
    // expectations can be compared in the same way as the others.
    auto texto = [&](const char* campo) {
        const db::Field& f = q->fieldByName(campo);
        return f.isNull() ? std::string("<nulo>") : f.asString();
    };
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(casos[i].nome);
        ASSERT_TRUE(q->locate("ID_NOTA_FISCAL", Variant(double(ids[i]))));
        EXPECT_EQ(texto("ESPECIE_COBRANCA"), casos[i].especie ? casos[i].especie : "<nulo>");
        EXPECT_EQ(texto("BANCO"), casos[i].banco ? casos[i].banco : "<nulo>");
        EXPECT_EQ(texto("DUPLICATA"), casos[i].duplicata);
        EXPECT_EQ(texto("DISTRIBUIR"), "C");
        // The count belongs to the list, not to the order: it is 2 on the row of ids[1] too,
        // although that order is not a marchant one.
        EXPECT_EQ(q->fieldByName("MARCHANT").asInteger(), 2);
    }
    ASSERT_TRUE(q->locate("ID_NOTA_FISCAL", Variant(double(outra))));
    EXPECT_EQ(texto("DISTRIBUIR"), "<nulo>");
    EXPECT_EQ(q->fieldByName("MARCHANT").asInteger(), 0);
    EXPECT_EQ(texto("DUPLICATA"), "N");
}

// A company that prints on pre-printed forms opens its lists with the print
// panel, and the screen asks no gateway at all: no failure panel, no
// process without control.
TEST_F(PaginaRomaneio, EmpresaSemNFeAbreComOPainelDeImpressaoSemGateway) {
    const struct {
        const char* nome;
        int utilizaNfe;
    } casos[] = {{"emite NF-e", 1}, {"imprime em formulário", 0}};
    // One note serves both passes; what changes between them is the company's parameter, not the
    // list.
    nota(41);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // There is no WHERE, so each parameter row changes. It has to come before the form is
        // created, so that the new screen sees the setting.
        banco.executa("UPDATE VELTA_VEN.PARAMETROS SET UTILIZA_NFE = :1", {Variant(c.utilizaNfe)});
        // Drops what the NF-e pass asked of the gateway, so that the check at the end of the
        // second pass sees that pass alone.
        gateway.limpaRequisicoes();
        // The key is filled again in each pass because gerenciarRomaneio() empties it on return.
        Funcoes::InsereClausulaIn(14, Variant(41.0));
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
        tela->paginaRomaneio().aoVerificarMDFeViagem = [](double, double) {};
        // The expectation is registered before gerenciarRomaneio(), which blocks in the modal. The
        // checks run while the form is up, and the script then closes it.
        ui.onModal("F_eDoc")
            .verify([&](ui::Form&) {
                EXPECT_EQ(tela->Pnl_Impressao->visible(), c.utilizaNfe != 1);
                EXPECT_EQ(tela->Panel1->visible(), c.utilizaNfe == 1);
                EXPECT_FALSE(tela->pnlStatusComunicacaoManager->visible());
                EXPECT_FALSE(tela->FSemControle);
            })
            .close();
        tela->gerenciarRomaneio();
        // Silence is required just of the company without NF-e. The streamed request path is
        // evaluated only when the expectation fails, so front() is not called on an empty list.
        if (c.utilizaNfe != 1) {
            EXPECT_TRUE(gateway.requisicoes().empty()) << gateway.requisicoes().front().caminho;
        }
        tela->free();
        // Keeps TearDown() from freeing the form a second time.
        tela = nullptr;
    }
}

// The trip check follows a change of shipping list, not a change of row. The rows here belong to
// lists 41, 41 and 52, in that order.
TEST_F(PaginaRomaneio, RolarDentroDeUmaListaNaoConsultaDeNovo) {
    nota(41);
    nota(41);
    nota(52);
    abrir({41, 52});
    // Opening the page has already asked for list 41. Going to the first and then the second row
    // stays in that list, so the count remains 1 below.
    ASSERT_EQ(consultas, std::vector<double>{41});
    db::Query* q = tela->paginaRomaneio().Q_Romaneio;
    q->first();
    q->next();   // still list 41
    EXPECT_EQ(consultas.size(), 1u);
    q->next();   // list 52
    EXPECT_EQ(consultas, (std::vector<double>{41, 52}));
    // Returning to list 41 asks again: the page remembers the current list, not the answers of the
    // earlier ones.
    q->prior();
    EXPECT_EQ(consultas, (std::vector<double>{41, 52, 41}));
}

// A shipping list whose notes a CT-e carries shows the trip page with that
// trip, and its CT-e check query holds the trip (the CT-e send then checks
// the NF-e, the billing undo takes the shipping list's procedure); a list
// without CT-e leaves the trip page hidden and the check query empty.
TEST_F(PaginaRomaneio, ListaComCTeMostraAViagem) {
    const long long comCTe = nota(41);
    nota(52);
    // The same CNPJ stands in the CT-e below as its issuer, so the trip and its CT-e agree on who
    // issued them.
    const long long emitente = fx.entidade({.cpfCnpj = "12345678000190"});
    banco.executa("INSERT INTO VELTA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, CODIGO_EMPRESA, EMITENTE_ID_ENTIDADE) "
                  "VALUES (900, :1, :2)",
                  {Variant(empresa), Variant(emitente)});
    banco.executa("INSERT INTO VELTA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, "
                  "EMITENTE_CNPJ, FECHADO, ID_CTE_VIAGEM_PEDIDO) VALUES (77, :1, 577, '1', 'D', '12345678000190', 1, 77)",
                  {Variant(empresa)});
    // This row closes the chain from the note to the trip: the outgoing note leads to CT-e 77 and
    // trip 900. The note of list 52 has no such row, so its list has no trip.
    banco.executa("INSERT INTO VELTA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE, ID_VIAGEM_PEDIDO, "
                  "ID_CTE_VIAGEM, SEQUENCIAL_NOTA_SAIDA) SELECT 77, 77, 77, 900, SEQUENCIAL_NOTA_SAIDA "
                  "FROM VELTA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :1",
                  {Variant(comCTe)});
    const struct {
        const char* nome;
        long long romaneio;
        bool viagem;
    } casos[] = {{"lista sem CT-e", 52, false}, {"lista com CT-e", 41, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        abrir({c.romaneio});
        EDoc::CTeEDoc& cte = tela->cte();
        EXPECT_EQ(tela->TabSheetViagem->tabVisible(), c.viagem);
        // The query is open in both cases. Without a CT-e it is empty rather than closed, so code
        // that reads it need not tell the two apart.
        EXPECT_TRUE(cte.Q_VerificaFat_NFe_CTe->active());
        EXPECT_EQ(cte.Q_VerificaFat_NFe_CTe->isEmpty(), !c.viagem);
        // The CT-e side gets the shipping list's number just when there is a trip; 0 means that no
        // list is tied to a trip.
        EXPECT_EQ(cte.v_sequencial_romaneio_viagem, c.viagem ? 41.0 : 0.0);
        EXPECT_EQ(tela->paginaRomaneio().v_id_viagem_romaneio, c.viagem ? 900.0 : 0.0);
        if (c.viagem) {
            ASSERT_EQ(cte.Q_Viagem->recordCount(), 1);
            EXPECT_EQ(cte.Q_Viagem->fieldByName("ID_CTE").asInteger(), 77);
            EXPECT_EQ(cte.Q_Viagem->fieldByName("ID_CTE_VIAGEM").asInteger(), 900);
        }
        tela->free();
        tela = nullptr;
        // abrir() leaves its key behind. Without this the second pass would open lists 52 and 41
        // together, and its first row might not be the one with the CT-e.
        Funcoes::LimpaClausulaIn(14);
    }
}

// Two marked notes of one list name it once; marked notes of two lists give both numbers, one to a
// line with CR LF between them.
TEST_F(PaginaRomaneio, TermoDeCompromissoComAsListasDistintas) {
    const long long a = nota(41), b = nota(41), c = nota(52);
    abrir({41, 52});
    marcarSo({a, b});
    tela->btnTermoCompromisso->click();
    ASSERT_EQ(termos.size(), 1u);
    EXPECT_EQ(termos[0].first, 33);
    EXPECT_EQ(termos[0].second, "41");
    marcarSo({a, c});
    tela->btnTermoCompromisso->click();
    // The recorder keeps the first click's entry, so the second term is entry 1; ASSERT guards the
    // index.
    ASSERT_EQ(termos.size(), 2u);
    EXPECT_EQ(termos[1].second, "41\r\n52");
}

// With no document set for the company, the button warns and aborts before the print hook is
// reached.
TEST_F(PaginaRomaneio, TermoSemDocumentoParametrizadoAvisa) {
    banco.executa("UPDATE VELTA_VEN.PARAMETROS SET ID_DOCUMENTO_TERMO_COMPROMISSO = NULL");
    nota(41);
    abrir({41});
    ui.onMessageContaining("parametrizar o documento referente ao Termo de Compromisso");
    // The handler is called directly, so the Abort it raises comes straight to the expectation.
    EXPECT_THROW(tela->paginaRomaneio().btnTermoCompromissoClick(tela->btnTermoCompromisso), core::Abort);
    EXPECT_TRUE(termos.empty());
}

// Goes through gerenciarRomaneio() instead of abrir(), since the clean-up belongs to the return
// from the modal. Keys left over would add these lists to the next opening.
TEST_F(PaginaRomaneio, ChaveDasListasEsvaziadaAoVoltar) {
    nota(41);
    Funcoes::InsereClausulaIn(14, Variant(41.0));
    ui::application().createForm(F_eDoc);
    tela = F_eDoc;
    ui.onModal("F_eDoc").close();
    tela->gerenciarRomaneio();
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.CLAUSULA_IN WHERE CHAVE = 14"), 0);
}

TEST_F(PaginaRomaneio, EnvioComEmailDaTransportadoraEArquivoDaExpedicao) {
    // The carrier of the notes takes the e-mail; the customer of the first note the expedition file.
    banco.executa("INSERT INTO VELTA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) "
                  "VALUES (80, 3, 'Romaneio <sequencial_romaneio>', '<lista_dados_notas>')");
    // Created with no billing addresses, so the address inserted next is the one the carrier's
    // message is expected at.
    const long long entidade = fx.entidade({.nome = "TRANSPORTES RAPIDOS", .emailsFaturamento = {}});
    banco.executa("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                  "VALUES (VELTA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :1, 'CO', 'frota@rapidos.test')",
                  {Variant(entidade)});
    // The carrier has the e-mail switched on and names text 80, whose subject tag becomes the list
    // number: 'Romaneio 41'.
    banco.executa("INSERT INTO VELTA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, RAZAO_SOCIAL, "
                  "ENVIAR_EMAIL_TRANSPORTADORA, ID_AUTO_TEXTO) VALUES (501, :1, 'TRANSPORTES RAPIDOS', 1, 80)",
                  {Variant(entidade)});
    // Both notes go by carrier 501 in the same list, so they must share one message instead of
    // producing one each.
    const long long a = nota(41, false, 501), b = nota(41, false, 501);
    banco.executa("INSERT INTO VELTA_VEN.LAYOUT_ARQUIVO_EXP_REC (ID_LAYOUT_ARQUIVO_EXP_REC, ATIVO, EXPEDICAO, FORMATO) "
                  "VALUES (1, 1, 1, 'P')");
    banco.executa("INSERT INTO VELTA_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, ID_LAYOUT_ARQUIVO_EXP_REC, "
                  "ID_EXP_EXPEDICAO_CAMPOS, ORDEM, FORMATO) VALUES (1, 1, 1, 1, '999999')");
    // The customer is tied to the recipient of note a, and a alone has an expedition reading
    // below. That is why one file is expected although two notes are sent.
    banco.executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, "
                  "ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, ID_LAYOUT_ARQUIVO_EXP_REC) "
                  "SELECT 900, ID_ENTIDADE_DEST, 'CLIENTE', 1, 1 FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                  {Variant(a)});
    banco.executa("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                  "SELECT VELTA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, ID_ENTIDADE_DEST, 'FA', 'compras@cliente.test' "
                  "FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                  {Variant(a)});
    banco.executa("INSERT INTO VELTA_VEN.EXPEDICAO_LEITURA (ID_EXPEDICAO_LEITURA, ID_NOTA_FISCAL, LOTE) "
                  "VALUES (1, :1, 'L1')",
                  {Variant(a)});
    banco.executa("INSERT INTO VELTA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, REMETENTE_DEFAULT) "
                  "VALUES (7, 'expedicao@empresa.test')");
    banco.executa("INSERT INTO VELTA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) "
                  "VALUES (90, 7, 'Pedido <NUMERO_PEDIDO>', 'Arquivo')");
    // Links the company to text 90, which belongs to process 7 and so to its default sender. This
    // has to be in place before the send.
    banco.executa("UPDATE VELTA_VEN.PARAMETROS SET ID_AUTO_TEXTO_EXPED_FAT_EMAIL = 90");
    abrir({41});
    // abrir() ends with preparaRomaneio(), so the emission modes are loaded here before anything
    // is sent.
    tela->carregarModosEmissao();
    EDocEnvio::EnvioNFe envio(*tela);
    // The carrier e-mail and the expedition file are attached to this one send object; another
    // EnvioNFe would need its own two calls.
    EDocTransportadora::ligarEmailTransportadora(*tela, envio);
    EDocExpedicao::ligarExpedicao(*tela, envio);
    // Replaces the building of the NF-e text with a small one made from the note's access key and
    // number, read from the database for the note being sent. The test thus needs no items, taxes
    // or other data of a full NF-e.
    envio.ganchos.gerarTX2 = [this](ClienteEDoc::TNFe& nfe) {
        const auto v = [&](const char* c) {
            return banco.valor(std::string("SELECT ") + c + " FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                               {Variant(nfe.id_nota)})
                .toString();
        };
        nfe.NFe = ManagerEDocFalso::tx2NFe(v("CHAVE_ACESSO"), v("NUMERO_DOCUMENTO"));
    };
    int lotes = 0;
    // Both hooks raise the same counter. One batch gives 1 + 1 = 2, the value checked below;
    // sending the two notes in separate batches would give 4.
    envio.ganchos.antesDoLote = [&lotes](db::DataSet&) { ++lotes; };
    envio.ganchos.depoisDoLote = [&lotes](db::DataSet&) { ++lotes; };
    // The slips of every note of the listed shipping list.
    std::vector<double> boletos;
    // Walks the dataset handed to the hook, so the test sees which notes would have their slips
    // issued. Nothing is printed or registered here.
    envio.ganchos.boletosAposEnvio = [&boletos](db::DataSet& notas) {
        for (notas.first(); !notas.eof(); notas.next()) boletos.push_back(notas.fieldByName("ID_NOTA_FISCAL").asFloat());
    };
    envio.btnEnviaClick();
    std::sort(boletos.begin(), boletos.end());
    EXPECT_EQ(boletos, (std::vector<double>{double(a), double(b)}));
    for (long long id : {a, b})
        EXPECT_EQ(banco.valor("SELECT SITUACAO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Variant(id)})
                      .toString(),
                  "A");
    // Two calls for two notes: they went together, with one call before the batch and one after
    // it.
    EXPECT_EQ(lotes, 2);
    // One carrier message with both notes; one expedition file for the customer.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO WHERE DESTINATARIO = 'frota@rapidos.test' "
                          "AND ASSUNTO = 'Romaneio 41'"),
              1);
    // The join counts attachments, so a message queued without its file would give 0 and one with
    // two files would give 2.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO N JOIN VELTA.NOTIFICACAO_ANEXO A "
                          "ON A.ID_NOTIFICACAO = N.ID_NOTIFICACAO WHERE N.DESTINATARIO = 'compras@cliente.test'"),
              1);
}

// Three notes of one list, each to its own customer with an expedition file:
// every customer's e-mail names the order of its own note, whichever row of
// the grid is current while the send runs.
TEST_F(PaginaRomaneio, ArquivoDaExpedicaoComOPedidoDeCadaNota) {
    banco.executa("INSERT INTO VELTA_VEN.LAYOUT_ARQUIVO_EXP_REC (ID_LAYOUT_ARQUIVO_EXP_REC, ATIVO, EXPEDICAO, FORMATO) "
                  "VALUES (1, 1, 1, 'P')");
    banco.executa("INSERT INTO VELTA_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, ID_LAYOUT_ARQUIVO_EXP_REC, "
                  "ID_EXP_EXPEDICAO_CAMPOS, ORDEM, FORMATO) VALUES (1, 1, 1, 1, '999999')");
    banco.executa("INSERT INTO VELTA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, REMETENTE_DEFAULT) "
                  "VALUES (7, 'expedicao@empresa.test')");
    // The subject has the tag in capitals and the body has it in small letters; the checks at the
    // end require both to be replaced.
    banco.executa("INSERT INTO VELTA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) "
                  "VALUES (90, 7, 'Arquivo de expedição do pedido <NUMERO_PEDIDO>', 'Segue o pedido <numero_pedido>.')");
    banco.executa("UPDATE VELTA_VEN.PARAMETROS SET ID_AUTO_TEXTO_EXPED_FAT_EMAIL = 90");
    struct Caso {
        const char* email;
        long long nota = 0;
        std::string pedido;
    };
    // Only the address is given here; the loop fills in the note and its order, so the array is
    // not const.
    Caso casos[] = {{"um@cliente.test"}, {"dois@cliente.test"}, {"tres@cliente.test"}};
    int cliente = 900;
    for (Caso& c : casos) {
        c.nota = nota(41);
        // Read straight after nota(), while `pedidos` still holds that note's order: 8001, 8002
        // and 8003 for the three cases.
        c.pedido = std::to_string(pedidos);
        // The customers become 901, 902 and 903, each on the recipient entity of its own note. If
        // two notes shared a recipient, their addresses would mix and the lookup by e-mail below
        // would be ambiguous.
        banco.executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, "
                      "ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, ID_LAYOUT_ARQUIVO_EXP_REC) "
                      "SELECT :1, ID_ENTIDADE_DEST, 'CLIENTE', 1, 1 FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :2",
                      {Variant(++cliente), Variant(c.nota)});
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                      "SELECT VELTA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, ID_ENTIDADE_DEST, 'FA', :1 "
                      "FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :2",
                      {Variant(c.email), Variant(c.nota)});
        banco.executa("INSERT INTO VELTA_VEN.EXPEDICAO_LEITURA (ID_EXPEDICAO_LEITURA, ID_NOTA_FISCAL, LOTE) "
                      "VALUES (VELTA_VEN.SQ_EXPEDICAO_LEITURA.NEXTVAL, :1, 'L1')",
                      {Variant(c.nota)});
    }
    abrir({41});
    tela->carregarModosEmissao();
    EDocEnvio::EnvioNFe envio(*tela);
    EDocExpedicao::ligarExpedicao(*tela, envio);
    envio.ganchos.gerarTX2 = [this](ClienteEDoc::TNFe& nfe) {
        const auto v = [&](const char* c) {
            return banco.valor(std::string("SELECT ") + c + " FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                               {Variant(nfe.id_nota)})
                .toString();
        };
        nfe.NFe = ManagerEDocFalso::tx2NFe(v("CHAVE_ACESSO"), v("NUMERO_DOCUMENTO"));
    };
    // The slips have no part in this test, so the step after the send is given an empty hook.
    envio.ganchos.boletosAposEnvio = [](db::DataSet&) {};
    // The grid stands on the last note's row.
    ASSERT_TRUE(tela->paginaRomaneio().Q_Romaneio->locate("ID_NOTA_FISCAL", Variant(double(casos[2].nota))));
    // With the grid on the third note, a send that took the order from the current row would write
    // 8003 in all three messages; the loop below expects 8001, 8002 and 8003.
    envio.btnEnviaClick();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.email);
        EXPECT_EQ(banco.valor("SELECT ASSUNTO FROM VELTA.NOTIFICACAO WHERE DESTINATARIO = :1", {Variant(c.email)})
                      .toString(),
                  "Arquivo de expedição do pedido " + c.pedido);
        EXPECT_EQ(banco.valor("SELECT MENSAGEM FROM VELTA.NOTIFICACAO WHERE DESTINATARIO = :1", {Variant(c.email)})
                      .toString(),
                  "Segue o pedido " + c.pedido + ".");
    }
}

// ---- Billing undo ------------------------------------------------------------------------------

class DesfazerFaturamento : public PaginaRomaneio {
protected:
    // The incoming item (quantity 10 of material 77) whose retained ICMS-ST a note used `usadas` units of.
    void controle(long long id_nota, double usadas, double disponiveis = 0) {
        // The control rows of a test share one incoming item, so it is inserted on the first call
        // and skipped afterwards.
        if (!itemEntrada) {
            itemEntrada = true;
            banco.executa("INSERT INTO VELTA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                          "CODIGO_MATERIAL, QUANTIDADE) VALUES (990, 880, 77, 10)");
        }
        // Control ids run from 1 in call order. After a call `controles` is the id of the row just
        // added, which the tests save to read that row later. Incoming note 880 and material 77
        // must match the item above.
        banco.executa("INSERT INTO VELTA_VEN.CONTROLE_ICMSST_RETIDO (ID_CONTROLE_ICMSST_RETIDO, SEQUENCIAL_NOTA_SAIDA, "
                      "SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, UNIDADES_UTILIZADAS, UNIDADES_DISPONIVEIS) "
                      "SELECT :1, SEQUENCIAL_NOTA_SAIDA, 880, 77, :2, :3 FROM VELTA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :4",
                      {Variant(++controles), Variant(usadas), Variant(disponiveis), Variant(id_nota)});
    }
    // 1 while the note is billed and 0 once the undo has removed its outgoing note.
    int faturadas(long long id_nota) {
        return banco.conta("SELECT COUNT(*) FROM VELTA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :1", {Variant(id_nota)});
    }
    // Joins through the outgoing note, so it also gives 0 when that note is gone; to prove that a
    // control row itself was deleted, look it up by its id.
    int controlesDe(long long id_nota) {
        return banco.conta("SELECT COUNT(*) FROM VELTA_VEN.CONTROLE_ICMSST_RETIDO C JOIN VELTA_MAT.NOTA_SAIDA N "
                           "ON N.SEQUENCIAL_NOTA_SAIDA = C.SEQUENCIAL_NOTA_SAIDA WHERE N.ID_NOTA_FISCAL = :1",
                           {Variant(id_nota)});
    }
    double disponiveis(long long id_controle) {
        return banco.valor("SELECT UNIDADES_DISPONIVEIS FROM VELTA_VEN.CONTROLE_ICMSST_RETIDO "
                           "WHERE ID_CONTROLE_ICMSST_RETIDO = :1",
                           {Variant(id_controle)})
            .toDouble();
    }
    // The shipping list's order carries reclassified products, and the webhook is registered.
    void comReclassificacao(long long id_nota) {
        // Builds the path from the order to a product: item type, material, product, stock entry,
        // order item and lot. The rows share the fixed key 9077, so call this for one note per
        // test.
        banco.executa("INSERT INTO VELTA_FIS.TIPO_ITEM_EFD (ID_TIPO_ITEM_EFD, CODIGO, DESCRICAO) VALUES (4, '04', 'PA')");
        banco.executa("INSERT INTO VELTA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, CODIGO_UNIDADE_MEDIDA, "
                      "ID_TIPO_ITEM_EFD) VALUES (9077, 'CARNE', 'KG', 4)");
        banco.executa("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL) "
                      "VALUES (9077, 'P9077', 'CARNE', 9077)");
        banco.executa("INSERT INTO VELTA_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA, "
                      "SEQUENCIAL_PRODUTO) VALUES (9077, :1, 9077)",
                      {Variant(empresa)});
        banco.executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
                      "SEQ_CONTA_CORRENTE_ENTRADA) SELECT 9077, SEQUENCIAL_PEDIDO, 9077, 9077 FROM VELTA_MAT.NOTA_SAIDA "
                      "WHERE ID_NOTA_FISCAL = :1",
                      {Variant(id_nota)});
        banco.executa("INSERT INTO VELTA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                      "SEQUENCIAL_PRODUTO) VALUES (9077, 9077, 9077)");
        // The integration and its resource must both exist under these names for the list to count
        // as having a webhook. The test replaces postarReclassificacao, so the URL is not what
        // answers.
        banco.executa("INSERT INTO VELTA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) "
                      "VALUES (1, 'VortalixWebhooks', 'http://127.0.0.1:1/')");
        banco.executa("INSERT INTO VELTA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO) "
                      "VALUES (1, 1, 'Reclassificacao')");
    }
    // Calls the handler directly, so an Abort or a database error reaches the test that provoked
    // it.
    void desfazer() { tela->paginaRomaneio().btnDesfazerClick(tela->paginaRomaneio().btnDesfazer); }

    bool itemEntrada = false;
    long long controles = 0;
};

// An authorised note is refused with a message. No confirmation is scripted, because the refusal
// must come without asking whether to undo.
TEST_F(DesfazerFaturamento, NotaAutorizadaRecusa) {
    const long long a = nota(41);
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {Variant(a)});
    abrir({41});
    marcarSo({a});
    ui.onMessage("Somente é permitido Desfazer o faturamento de notas fiscais em digitaçao!");
    EXPECT_THROW(desfazer(), core::Abort);
    EXPECT_EQ(faturadas(a), 1);
}

// Undoing part of a list's re-deliveries needs a second confirmation. The first attempt marks one
// of two and is answered No; the second marks both and must not ask.
TEST_F(DesfazerFaturamento, ReentregaNaoMarcadaPergunta) {
    const long long r1 = nota(41, true), r2 = nota(41, true);
    entregaConcluida(r1, 41);
    entregaConcluida(r2, 41);
    abrir({41});
    // Registered with always() because the question comes up in both attempts.
    ui.onMessage("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?").answer(ui::mrYes).always();
    // One of the two re-deliveries: the question, answered No.
    marcarSo({r1});
    ui.onMessage("Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja continuar?")
        .answer(ui::mrNo);
    // Answering No aborts the whole undo, so even the marked note stays billed.
    EXPECT_THROW(desfazer(), core::Abort);
    EXPECT_EQ(faturadas(r1), 1);
    // Both: no question, both undone.
    marcarSo({r1, r2});
    ui.onMessage("Processamento Concluído!");
    desfazer();
    EXPECT_EQ(faturadas(r1), 0);
    EXPECT_EQ(faturadas(r2), 0);
}

// The note undone used 4 of the item's 10 units and the other note 3. The other row's stored
// balance of 2 is recomputed as 10 - 3 = 7; merely giving the 4 units back would make it 6.
TEST_F(DesfazerFaturamento, UnidadesRecalculadasParaOutraNota) {
    const long long desfeita = nota(41), outra = nota(52);
    controle(desfeita, 4);
    controle(outra, 3, 2);
    // Saved right after the second call, so this is 2, the id of the other note's control row.
    const long long idOutra = controles;
    abrir({41});
    marcarSo({desfeita});
    ui.onMessage("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?").answer(ui::mrYes);
    ui.onMessage("Processamento Concluído!");
    desfazer();
    EXPECT_EQ(faturadas(desfeita), 0);
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Variant(desfeita)}),
              0);
    // Looked up by its id, 1, as the outgoing note that controlesDe() would join through is gone
    // by now.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_VEN.CONTROLE_ICMSST_RETIDO WHERE ID_CONTROLE_ICMSST_RETIDO = 1"),
              0);
    // The incoming item's 10 units less the 3 the other note keeps.
    EXPECT_EQ(disponiveis(idOutra), 7);
    EXPECT_EQ(faturadas(outra), 1);
}

// A trigger makes the deletion of control rows fail in the middle of the undo. The billing, the
// control row and the other note's balance must then stand as before, so the steps for one row
// have to share a transaction.
TEST_F(DesfazerFaturamento, ExclusaoQueFalhaDesfazATudoDaLinha) {
    const long long desfeita = nota(41), outra = nota(52);
    controle(desfeita, 4);
    controle(outra, 3, 2);
    const long long idOutra = controles;
    // The database refuses to delete control rows.
    banco.database().session().executeRaw(
        "CREATE TRIGGER \"TESTE_EXCLUSAO_RECUSADA\" BEFORE DELETE ON \"VELTA_VEN.CONTROLE_ICMSST_RETIDO\" "
        "BEGIN SELECT RAISE(ABORT, 'exclusao recusada'); END;");
    abrir({41});
    marcarSo({desfeita});
    ui.onMessage("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?").answer(ui::mrYes);
    // The kind of exception is left open, since it comes from the database's refusal; no
    // 'Processamento Concluído!' is scripted either.
    EXPECT_ANY_THROW(desfazer());
    // Billing, control rows and units as before.
    EXPECT_EQ(faturadas(desfeita), 1);
    EXPECT_EQ(controlesDe(desfeita), 1);
    // Still the 2 given at the start, not the recomputed 7.
    EXPECT_EQ(disponiveis(idOutra), 2);
    // A failed undo must not leave the screen locked: the send button has to be enabled again.
    EXPECT_TRUE(tela->btnEnvia->enabled());
}

// The webhook is part of the undo. When the receiver answers with an error, the row's billing
// stays.
TEST_F(DesfazerFaturamento, FalhaDoWebhookDesfazALinha) {
    const long long a = nota(41);
    comReclassificacao(a);
    abrir({41});
    // Checks the setup first: if the list did not count as reclassified, the failure below could
    // be blamed on the webhook call instead of the missing rows.
    ASSERT_TRUE(tela->paginaRomaneio().romaneioComReclassificacao(41));
    std::vector<std::string> chamadas;
    // The text returned is taken as the receiver's error and ends up in the exception after the
    // fixed prefix.
    tela->paginaRomaneio().postarReclassificacao = [&chamadas](const std::string& id, const std::string& op) {
        chamadas.push_back(id + " " + op);
        return std::string("Receptor indisponível");
    };
    marcarSo({a});
    ui.onMessage("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?").answer(ui::mrYes);
    // Uses try and catch because the message itself is checked, with the carriage return between
    // the prefix and the receiver's text.
    try {
        desfazer();
        ADD_FAILURE() << "the webhook's failure was not raised";
    } catch (const core::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Erro ao comunicar com o WebHooks \rReceptor indisponível");
    }
    // One call for the one marked note, with its shipping list's number and operation 'D'.
    EXPECT_EQ(chamadas, std::vector<std::string>{"41 D"});
    EXPECT_EQ(faturadas(a), 1);
}

// ---- Purchase-order page --------------------------------------------------------------------

class PaginaOrdemCompra : public PaginaRomaneio {
protected:
    // Creates a settlement of purchase order `ordem`. Whether it is closed decides if its notes
    // still in situation 'D' are listed.
    long long acerto(long long ordem, bool encerrado) {
        const long long id = ++acertos;
        banco.executa("INSERT INTO VELTA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, ENCERRADO) "
                      "VALUES (:1, :2, :3, :4)",
                      {Variant(id), Variant(ordem), Variant(empresa), Variant(encerrado ? 1 : 0)});
        return id;
    }
    // An incoming note of the settlement of kind `tipo`, its NF-e in `situacao`.
    long long entrada(long long id_acerto, const char* tipo, const char* situacao = "D") {
        // The fixture is asked for an NF-e along with the incoming note, so `n.nfe` holds a value
        // and can be dereferenced on return.
        const auto n = fx.nota({.empresa = empresa, .nfe = true, .situacaoNfe = situacao, .emitente = 1});
        banco.executa("INSERT INTO VELTA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO_NOTA_FISCAL, ID_ACERTO, "
                      "SEQUENCIAL_NOTA_ENTRADA, TIPO) VALUES (VELTA_PEC.SQ_ACERTO_NOTA_FISCAL.NEXTVAL, :1, :2, :3)",
                      {Variant(id_acerto), Variant(n.sequencial), Variant(tipo)});
        return *n.nfe;
    }
    // Pairs the direction, 'E' or 'S', with the NF-e id in the query's own order. Nothing is
    // sorted, so a test comparing this also fixes the order of the rows.
    std::vector<std::pair<std::string, double>> listados() {
        std::vector<std::pair<std::string, double>> r;
        db::Query* q = tela->paginaOrdemCompra().Q_OrdemCompra;
        for (q->first(); !q->eof(); q->next())
            r.emplace_back(q->fieldByName("TIPO").asString(), q->fieldByName("ID_NOTA_FISCAL").asFloat());
        return r;
    }
    long long acertos = 0;
};

// In the closed settlement kinds 'F' and 'P' are listed and 'X' is not. In the open one the note
// in 'D' stays out, while the one already in 'A' is listed.
TEST_F(PaginaOrdemCompra, NotasDosAcertosEncerradosOuJaTransmitidas) {
    const long long fechado = acerto(300, true), aberto = acerto(300, false);
    const long long f = entrada(fechado, "F"), p = entrada(fechado, "P"), outroTipo = entrada(fechado, "X");
    const long long emDigitacao = entrada(aberto, "F"), autorizada = entrada(aberto, "F", "A");
    // The closed settlement's outgoing return note.
    const long long devolucao = nota(0);
    // The return is an outgoing note tied to the settlement by this column, not by
    // ACERTO_NOTA_FISCAL, so it should appear as direction 'S'.
    banco.executa("UPDATE VELTA_PEC.ACERTO SET SEQUENCIAL_NOTA_SAIDA_DEV = (SELECT SEQUENCIAL_NOTA_SAIDA FROM "
                  "VELTA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :1) WHERE ID_ACERTO = :2",
                  {Variant(devolucao), Variant(fechado)});
    (void)outroTipo;
    (void)emDigitacao;
    ui::application().createForm(F_eDoc);
    tela = F_eDoc;
    ASSERT_TRUE(tela->preparaOrdemCompra(300));
    // The incoming notes come first, in creation order, and the outgoing return last.
    const std::vector<std::pair<std::string, double>> esperado = {
        {"E", double(f)}, {"E", double(p)}, {"E", double(autorizada)}, {"S", double(devolucao)}};
    EXPECT_EQ(listados(), esperado);
    EXPECT_TRUE(tela->TabSheetOrdemCompra->tabVisible());
    EXPECT_FALSE(tela->btnComprovante->visible());
    EXPECT_FALSE(tela->paginaOrdemCompra().DBTVOrdemCompra->columnByFieldName("ID_NOTA_FISCAL")->visible());
}

// The order has a note, but its settlement is open and the note is in 'D', so nothing is listed.
// The page warns and preparaOrdemCompra() returns false.
TEST_F(PaginaOrdemCompra, OrdemVaziaAvisa) {
    const long long aberto = acerto(301, false);
    entrada(aberto, "F");
    ui::application().createForm(F_eDoc);
    tela = F_eDoc;
    ui.onMessage("Nenhum documento eletrônico (Próprio) a ser gerenciado");
    EXPECT_FALSE(tela->preparaOrdemCompra(301));
}

TEST_F(PaginaOrdemCompra, GuiasDaOrdemLigadasELimpasAoVoltar) {
    const long long fechado = acerto(302, true);
    entrada(fechado, "F");
    // The company must ask for the collection guide and the order must have one; both rows are set
    // up before the screen opens.
    banco.executa("INSERT INTO VELTA_PEC.PARAMETRO_ORDEM_COMPRA_GADO (CODIGO_EMPRESA, INFORMAR_GUIA_RECOLHIMENTO) "
                  "VALUES (:1, 1)",
                  {Variant(empresa)});
    banco.executa("INSERT INTO VELTA_PEC.ORDEM_COMPRA_GUIA_REC_ICMS (ID_ORDEM_COMPRA_GUIA_REC_ICMS, "
                  "ID_ORDEM_COMPRA_GADO, NUMERO_GUIA) VALUES (1, 302, 'G-1')");
    ui::application().createForm(F_eDoc);
    tela = F_eDoc;
    bool guiaNaTela = false;
    // The flag is copied while the form is up, because gerenciarOrdemCompra() has cleared it by
    // the time it returns.
    ui.onModal("F_eDoc").verify([&](ui::Form&) { guiaNaTela = tela->notas().V_ExistGuiaRecolhimento; }).close();
    tela->gerenciarOrdemCompra(302);
    EXPECT_TRUE(guiaNaTela);
    // The flags live in the notes object, which outlasts the modal, so one left on would carry
    // over to the next use of the same form.
    EXPECT_FALSE(tela->notas().V_ExistGuiaRecolhimento);
    EXPECT_FALSE(tela->notas().V_ValidaSigSifApuracaoFechamentoAbate);
}

} // namespace
