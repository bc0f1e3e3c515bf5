// The invoice item screen over an item dataset built as the header builds it,
// on fixture invoices: the show sequence, the lookups, the value edits, the
// unit cost over a complement chain, the CFOP rules and the pictures.
#include "U_NotasEntradaDetalheItem.h"
#include "incoming/header/U_NotasEntradaDetalhe.h"
#include "framework/U_PesquisaGlobal5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "core/errors.h"
#include "db/updatesql.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/RoboTelas.h"
#include "incoming/testing/BancoNotas.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

// The header's item statement: the item view joined with the e-invoice item.
const char* const SQL_Item_Entrada =
    "SELECT V.*,\n"
    "       NVL(V.NCM, ITEM.NCM) NCM_ITEM,\n"
    "       CASE WHEN V.DIFERENCIAL_ALIQUOTA > 0 AND NVL(V.ALIQUOTA_ESTADO_ORIGEM, 0) = 0\n"
    "             AND V.ALIQUOTA_ICMS_INTERNO > 0\n"
    "            THEN V.ALIQUOTA_ICMS_INTERNO - V.DIFERENCIAL_ALIQUOTA END ALIQUOTAESTADOORIGEM\n"
    "  FROM VELTA_MAT.V_ITEM_ENTRADA V\n"
    "  JOIN VELTA_NFE.ITEM_NOTA ITEM ON ITEM.ID_ITEM_NOTA = V.ID_ITEM_NOTA\n"
    " WHERE V.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
    " ORDER BY V.SEQUENCIAL_ITEM_ENTRADA";

// The invoice row with the states and flags the list screen adds.
const char* const SQL_Nota =
    "SELECT N.*, E.UF UF_EMPRESA, FO.UF UF_CLIENTE_FORNECEDOR, NVL(C.FRETE, 0) EH_FRETE,\n"
    "       0 LIMINAR_EXCLUIR_ICMS_BASE_PIS, E.EXIGE_BENEFICIO_FISCAL_ICMS\n"
    "  FROM VELTA_MAT.NOTA_ENTRADA N\n"
    "  JOIN VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
    "  LEFT JOIN VELTA_MAT.FORNECEDOR FO ON FO.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR\n"
    "  JOIN VELTA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA\n"
    " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada";

// The fixture behind these tests. It holds the invoice query, the item query, the data source and
// the screen built over them. A typical test prepares rows, calls abre, calls mostra when it needs
// the show sequence, writes fields with poe, runs one exit handler directly and reads the result
// with v or t. Calling handlers directly keeps focus and modal loops out of most tests, and only
// those that script a modal form go through the real window.
class ItemTeste : public incoming::testing::NotasTeste {
protected:
    // Two ICMS codes with different taxation types are enough for the code changes below: "00" is
    // type 1 and "40" is type 2, and going from one to the other must switch what the screen
    // opens. Both rows must be there before a screen is made, because the exits look the codes up
    // in this table.
    ItemTeste() {
        const char* situacao =
            "INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO) "
            "VALUES (:1, :2, :3)";
        sql(situacao, {core::Variant("00"), core::Variant("Tributada integralmente"), core::Variant(1)});
        sql(situacao, {core::Variant("40"), core::Variant("Isenta"), core::Variant(2)});
        // Warehouse 1 belongs to the fixture's company and has a known name, which the
        // demonstration picture checks as "CENTRAL" once its item is pointed at code 1.
        sql("INSERT INTO VELTA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, NOME) VALUES (1, :1, 'CENTRAL')",
            {core::Variant(empresa)});
    }
    // The destructor body runs before the members are destroyed, so the screen goes while the
    // queries and the data source it points to still exist. The null check covers tests that freed
    // the screen themselves and cleared the pointer.
    ~ItemTeste() override {
        if (tela) tela->free();
    }
    // Opens the invoice and its items and makes the screen over them, the
    // first item in edit as AlteraRegistro leaves it.
    void abre(long long sequencial) {
        // Opening again replaces both queries and the data source, which destroys the ones an
        // earlier screen points to. abre doesn't free that screen, so a test that opens twice must
        // call free on it first.
        nota = std::make_unique<db::Query>("Q_Nota_Entrada");
        framework::NaConexaoModulo(*nota);
        nota->setSql(SQL_Nota);
        nota->paramByName("sequencial_nota_entrada").setValue(core::Variant(double(sequencial)));
        nota->open();
        itens = std::make_unique<db::Query>("Q_Item_Entrada");
        framework::NaConexaoModulo(*itens);
        itens->setSql(SQL_Item_Entrada);
        // With cached updates an edit stays in the dataset until it is applied. That lets a test
        // compare the unsaved row, read through v and t, with the stored row, read through banco.
        itens->setCachedUpdates(true);
        itens->paramByName("sequencial_nota_entrada").setValue(core::Variant(double(sequencial)));
        // Assigned before open, since the event fires during the opening and a handler set later
        // would miss it.
        itens->afterOpen = [](db::DataSet& d) { FormataItensEntrada(d); };   // as the header shows them
        itens->open();
        fonte = std::make_unique<db::DataSource>();
        fonte->setDataSet(itens.get());
        // The screen gets raw pointers to the data source and the invoice query, while ownership
        // stays with the fixture. MainTable is set next, and edit comes last so that the tests can
        // write to the fields at once.
        tela = ui::make<TF_NotasEntradaDetalheItem>(&ui::application(), fonte.get(), nota.get());
        tela->MainTable = itens.get();
        itens->edit();
    }
    // Runs the show sequence without displaying a window. Tests that rely on what the show
    // prepares, such as the remembered purchase quantity, must call it after abre; tests of a
    // single exit can leave it out.
    void mostra() { tela->FormShow(tela); }
    // A null field reads as 0.0 here, so v can't tell "empty" from "zero". Where that difference
    // matters the tests ask the field itself with isNull.
    double v(const char* campo) const {
        db::Field& f = itens->fieldByName(campo);
        return f.isNull() ? 0.0 : f.asFloat();
    }
    std::string t(const char* campo) const { return itens->fieldByName(campo).asString(); }
    // Writes to the dataset field and not to the edit, so no exit handler is run by typing and the
    // test must call the one it wants. A default-constructed Variant empties the field.
    void poe(const char* campo, const core::Variant& valor) { itens->fieldByName(campo).setValue(valor); }
    void sql(const std::string& texto, std::vector<core::Variant> p = {}) { banco.executa(texto, p); }
    // Runs an exit that refuses; true when it aborted.
    static bool aborta(const std::function<void()>& f) {
        // Only core::Abort counts as a refusal. Another exception passes through and fails the
        // test, so a database error can't be taken for a rejected value.
        try {
            f();
        } catch (const core::Abort&) {
            return true;
        }
        return false;
    }

    // Members are destroyed in reverse order of declaration: the data source first, then the item
    // query it refers to, then the invoice. Keep fonte declared after the queries.
    std::unique_ptr<db::Query> nota, itens;
    std::unique_ptr<db::DataSource> fonte;
    // Not a smart pointer because the application is passed as the screen's owner and the screen
    // is disposed of with free. After freeing it, a test must set this to null or reopen,
    // otherwise the destructor would free it a second time.
    TF_NotasEntradaDetalheItem* tela = nullptr;
};

// ---------------------------------------------------------------- show sequence

struct CasoExibicao {
    // Becomes the suffix of the generated test name, so it has to be unique within the suite and
    // use only letters, digits and underscores, as googletest requires.
    const char* nome;
    // Goes into the configuration as the company's country code. 5860 is the value that exchanges
    // the ICMS page for the IVA page; the other cases use 55.
    int pais;
    int compraGrade;
    int caixas;        // category UTILIZA_QUANTIDADE_CAIXA
    // Origin of the invoice. With "R" the top panel and the entry page are disabled; the cases
    // with "M" leave them open.
    std::string origem;
    const char* tipoMaterial;
    // expected
    bool iva, icms, creditos, caixa, materialHabilitado, topoHabilitado;
    // Height of the stock group box. It follows the credit controls: 166 when they are shown, 45
    // in the one case where they are hidden.
    int alturaEstoque;
    // Name of the control the show sequence must leave in FirstTabField. It moves with the
    // configuration, for example to DBEdit19 when the category uses boxes.
    const char* primeiroCampo;
};

// Joins the database and screen fixture with the case table, so each row of the table gets its own
// database setup and its own screen.
class ExibicaoTeste : public ItemTeste, public ::testing::WithParamInterface<CasoExibicao> {};

// Each input of the case is written to the table it belongs to (configuration, material, category,
// invoice) before the screen is opened. The show sequence then has to derive every state from the
// database, and the test sets no control by hand.
TEST_P(ExibicaoTeste, EstadosDosControles) {
    const CasoExibicao& c = GetParam();
    sql("UPDATE VELTA.CONFIG_VELTA SET CODIGO_PAIS_EMPRESA = :1, COMPRA_GRADE = :2",
        {core::Variant(c.pais), core::Variant(c.compraGrade)});
    const long long material = fx.material({.descricao = "PARAFUSO SEXTAVADO"});
    sql("UPDATE VELTA_MAT.MATERIAL SET TIPO_MATERIAL = :1 WHERE CODIGO_MATERIAL = :2",
        {core::Variant(std::string(c.tipoMaterial)), core::Variant(double(material))});
    const long long categoria = fx.categoria({});
    sql("UPDATE VELTA_MAT.CATEGORIA_NOTA_ENTRADA SET UTILIZA_QUANTIDADE_CAIXA = :1 "
        "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :2",
        {core::Variant(c.caixas), core::Variant(double(categoria))});
    const auto n = fx.nota({.categoria = categoria, .origem = c.origem, .itens = {{.material = material}}});
    abre(n.sequencial);
    mostra();
    EXPECT_EQ(tela->TabIVA->tabVisible(), c.iva);
    EXPECT_EQ(tela->TabICMS->tabVisible(), c.icms);
    // Hiding a page isn't enough: the control must also be moved to the page that remains, or the
    // user would face an empty area.
    EXPECT_EQ(tela->PageControl2->activePage(), c.iva ? tela->TabIVA : tela->TabICMS);
    EXPECT_EQ(tela->cbIcms->visible(), c.creditos);
    EXPECT_EQ(tela->DBEdit_PercDesconto->visible(), c.creditos);
    EXPECT_EQ(tela->GroupBox_Estoque->height(), c.alturaEstoque);
    EXPECT_EQ(tela->DBEdit19->visible(), c.caixa);
    EXPECT_EQ(tela->DBEdit1->enabled(), c.materialHabilitado);
    EXPECT_EQ(tela->Panel_Topo->enabled(), c.topoHabilitado);
    EXPECT_EQ(tela->TabEntrada->enabled(), c.topoHabilitado);
    // An ASSERT and not an EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(tela->FirstTabField, nullptr);
    EXPECT_EQ(tela->FirstTabField->name(), c.primeiroCampo);
    // Warehouse of an existing item, material and quantities: shown, not typed.
    EXPECT_FALSE(tela->DBEdit11->enabled());
    EXPECT_FALSE(tela->b_almoxarifado->enabled());
    EXPECT_FALSE(tela->b_fornecedor->enabled());
    EXPECT_TRUE(tela->DBEdit1->readOnly());
    EXPECT_TRUE(tela->DBEdit_QtdeCompra->readOnly());
    EXPECT_EQ(tela->DBEdit_QtdeCompra->color(), ui::clMenu) << "a locked edit looks locked";
    EXPECT_FALSE(tela->B_Novo->visible());
    EXPECT_EQ(t("UTILIZACAO"), "C");
}

// The first row is the base case and each later row changes exactly one input from it, so a
// failure points at that input. "Servico" expects the same states as the base, which fixes that a
// service material changes nothing in the show sequence. Keep to one change per row when adding
// cases.
INSTANTIATE_TEST_SUITE_P(
    Casos, ExibicaoTeste,
    ::testing::Values(
        CasoExibicao{"Suprimento", 55, 0, 0, "M", "P", false, true, true, false, true, true, 166, "DBEdit_QtdeCompra"},
        CasoExibicao{"SuprimentoComCaixas", 55, 0, 1, "M", "P", false, true, true, true, true, true, 166, "DBEdit19"},
        CasoExibicao{"Servico", 55, 0, 0, "M", "S", false, true, true, false, true, true, 166, "DBEdit_QtdeCompra"},
        CasoExibicao{"CompraEmGrade", 55, 1, 0, "M", "P", false, true, true, false, false, true, 166, "DBEdit11"},
        CasoExibicao{"Pais5860", 5860, 0, 0, "M", "P", true, false, false, false, true, true, 45, "DBEdit_QtdeCompra"},
        CasoExibicao{"NotaDeRetorno", 55, 0, 0, "R", "P", false, true, true, false, true, false, 166,
                     "DBEdit_QtdeCompra"}),
    [](const ::testing::TestParamInfo<CasoExibicao>& i) { return std::string(i.param.nome); });

// The item statement offers a computed origin rate when the stored one is zero or null: 18 - 6 =
// 12 in both halves of this test. The screen must tell the two apart. A stored zero is a real rate
// and stays 0, and only a null is filled with the 12.
TEST_F(ItemTeste, AliquotaDeOrigemZeroNaoEhSubstituida) {
    const auto n = fx.nota({});
    sql("UPDATE VELTA_MAT.ITEM_ENTRADA SET ALIQUOTA_ESTADO_ORIGEM = :1, ALIQUOTA_ICMS_INTERNO = 18, "
        "DIFERENCIAL_ALIQUOTA = 6 WHERE SEQUENCIAL_NOTA_ENTRADA = :2",
        {core::Variant(0.0), core::Variant(double(n.sequencial))});
    abre(n.sequencial);
    mostra();
    EXPECT_EQ(v("ALIQUOTA_ESTADO_ORIGEM"), 0.0);

    sql("UPDATE VELTA_MAT.ITEM_ENTRADA SET ALIQUOTA_ESTADO_ORIGEM = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
        {core::Variant(double(n.sequencial))});
    // The old screen still points to the queries abre is about to replace, so it has to go first.
    // Reopening is needed because the changed row is only read when the dataset opens.
    tela->free();
    tela = nullptr;
    abre(n.sequencial);
    mostra();
    EXPECT_EQ(v("ALIQUOTA_ESTADO_ORIGEM"), 12.0);
}

// The category alone (cost object 0) keeps the distribution page hidden. The direct application
// box then shows and hides it at once, with no second show, so the page has to follow the box's
// change event as well as the opening.
TEST_F(ItemTeste, PaginaDistribuicaoPelaCategoriaEPelaAplicacaoDireta) {
    const long long categoria = fx.categoria({});
    sql("UPDATE VELTA_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 0 "
        "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1",
        {core::Variant(double(categoria))});
    const auto n = fx.nota({.categoria = categoria});
    abre(n.sequencial);
    mostra();
    EXPECT_FALSE(tela->TabDistribuicao->tabVisible());
    tela->CheckBox1->setChecked(true);
    EXPECT_TRUE(tela->TabDistribuicao->tabVisible());
    tela->CheckBox1->setChecked(false);
    EXPECT_FALSE(tela->TabDistribuicao->tabVisible());
}

// ---------------------------------------------------------------- lookups

TEST_F(ItemTeste, AlmoxarifadoInexistenteEhRecusadoEApagado) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    // A code with no warehouse behind it. The exit must do three things together: show the
    // message, abort so that the focus stays, and empty the field. If the code were left in the
    // row, a later save could still carry it.
    poe("CODIGO_ALMOXARIFADO", core::Variant(9999.0));
    ui.onMessage("Almoxarifado não cadastrado ou inativo no Sistema !").ofType(ui::MsgDlgType::Error);
    EXPECT_TRUE(aborta([&] { tela->DBEdit11Exit(tela->DBEdit11); }));
    EXPECT_TRUE(itens->fieldByName("CODIGO_ALMOXARIFADO").isNull());

    // Zero takes the path of "no warehouse given": no lookup, no message and no abort.
    poe("CODIGO_ALMOXARIFADO", core::Variant(0.0));
    EXPECT_FALSE(aborta([&] { tela->DBEdit11Exit(tela->DBEdit11); })) << "code 0 is not checked";
}

TEST_F(ItemTeste, AlmoxarifadoExistenteTrazONome) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    // The code is taken from the view at run time, so the test depends on no particular warehouse
    // number. ASSERT stops the test when the view is empty, as there would be nothing to look up.
    const core::Variant codigo = banco.valor("SELECT MIN(CODIGO_ALMOXARIFADO) FROM VELTA_MAT.V_ALMOXARIFADO");
    ASSERT_FALSE(codigo.isNull());
    poe("CODIGO_ALMOXARIFADO", codigo);
    // The name is emptied first, so the expected text can only come from the exit and not from the
    // row as it was opened.
    poe("NOME_ALMOXARIFADO", core::Variant());
    tela->DBEdit11Exit(tela->DBEdit11);
    EXPECT_EQ(t("NOME_ALMOXARIFADO"),
              banco.valor("SELECT NOME FROM VELTA_MAT.V_ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO = :1", {codigo})
                  .toString());
}

// The second material has another description and another unit than the one on the item. Both have
// to change when the code does, otherwise the row would show the new material with the old unit.
TEST_F(ItemTeste, MaterialTrocadoTrazNomeEUnidade) {
    const auto n = fx.nota({});
    const long long outro = fx.material({.descricao = "ARRUELA LISA", .unidade = "KG"});
    abre(n.sequencial);
    poe("CODIGO_MATERIAL", core::Variant(double(outro)));
    tela->DBEdit1Exit(tela->DBEdit1);
    EXPECT_EQ(t("NOME_MATERIAL"), "ARRUELA LISA");
    EXPECT_EQ(t("UNIDADE_ENTRADA"), "KG");
}

TEST_F(ItemTeste, CodigoDoFornecedorDesconhecidoAvisa) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    // This edit isn't bound to the row, so the text is set on the control itself. An unknown
    // supplier code only warns: the exit is called outside aborta, and an abort here would fail
    // the test.
    tela->Edit1->setText("XYZ-404");
    ui.onMessage("Código Material Fornecedor não Cadastrado !").ofType(ui::MsgDlgType::Error);
    tela->Edit1Exit(tela->Edit1);
    // The message list keeps growing through the test. The count of 1 here and the same count
    // after the second exit show that the empty code added nothing.
    EXPECT_EQ(ui.messages().size(), 1u);

    tela->Edit1->setText("");
    tela->Edit1Exit(tela->Edit1);
    EXPECT_EQ(ui.messages().size(), 1u) << "an empty code is not looked up";
}

// An unknown remittance number gives an information message, not an error, but still aborts the
// exit. The link to the outgoing invoice must stay null, so that the item can't point to an
// invoice that wasn't found.
TEST_F(ItemTeste, NotaRemessaInexistenteEhRecusada) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    tela->edtNotaRemessa->setText("777");
    ui.onMessage("Atenção! Nota Remessa não localizada. Por favor verifique.").ofType(ui::MsgDlgType::Information);
    EXPECT_TRUE(aborta([&] { tela->edtNotaRemessaExit(tela->edtNotaRemessa); }));
    EXPECT_TRUE(itens->fieldByName("SEQUENCIAL_NOTA_SAIDA").isNull());
}

// Colours a search row by the state of its material. Inactive goes red, and an active one keeps
// the colour the grid already had.
TEST_F(ItemTeste, MaterialBloqueadoEmVermelhoNaPesquisa) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    const long long livre = fx.material({});
    const long long inativo = fx.material({});
    sql("UPDATE VELTA_MAT.MATERIAL SET ATIVO = 0 WHERE CODIGO_MATERIAL = :1", {core::Variant(double(inativo))});
    // Each pair has its own grid and query, so the red of one row can't leak into the next check.
    for (const auto& [codigo, cor] : {std::pair{livre, ui::clBlack}, std::pair{inativo, ui::clRed}}) {
        ui::data::DBGrid grade(nullptr);
        db::Query linhas;
        framework::NaConexaoModulo(linhas);
        linhas.setSql("SELECT CODIGO_MATERIAL FROM VELTA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :1");
        linhas.paramByName("1").setValue(core::Variant(double(codigo)));
        linhas.open();
        // The starting colour is set explicitly. For the active material this proves the handler
        // left the font alone, and for the inactive one that it changed it.
        grade.canvas().font.color = ui::clBlack;
        tela->CorGridPesquisa(grade, linhas, ui::data::GridDrawState::None);
        EXPECT_EQ(grade.canvas().font.color, cor) << codigo;
    }
}

// ---------------------------------------------------------------- CFOP and ICMS code

struct CasoCfop {
    // One combination of states and CFOP. The state of the company and that of the other party
    // decide which kind of CFOP is allowed, and the freight flag of the category switches the
    // check off.
    const char* nome;
    const char* ufEmpresa;
    const char* ufParte;
    double cfop;
    int frete;
    // Drives both expectations: with a text the exit must show exactly that message and abort,
    // with "" it must finish quietly.
    const char* mensagem;  // "" when accepted
};

class CfopTeste : public ItemTeste, public ::testing::WithParamInterface<CasoCfop> {};

// Company and supplier states are written before abre, because the invoice query reads them when
// it opens and the exit works on what that query holds.
TEST_P(CfopTeste, TipoDaCfopPelosEstados) {
    const CasoCfop& c = GetParam();
    fx.empresa({.uf = c.ufEmpresa});
    fx.fornecedor({.uf = c.ufParte});
    const long long categoria = fx.categoria({.frete = c.frete});
    const auto n = fx.nota({.categoria = categoria});
    abre(n.sequencial);
    poe("CODIGO_NATUREZA_OPERACAO", core::Variant(c.cfop));
    const std::string esperado = c.mensagem;
    if (!esperado.empty()) ui.onMessage(esperado).ofType(ui::MsgDlgType::Error);
    const bool abortou = aborta([&] { tela->DBEdit22Exit(tela->DBEdit22); });
    EXPECT_EQ(abortou, !esperado.empty());
    if (esperado.empty()) {
        // Acceptance also has effects. The CFOP's description and its credit base must have
        // reached the row, so a check that merely lets the code through isn't enough.
        EXPECT_FALSE(t("DESCRICAO_NATUREZA_OPERACAO").empty());
        EXPECT_FALSE(itens->fieldByName("CODIGO_BASE_CREDITO").isNull());
    }
}

// The first digit of the CFOP carries the rule: 1 for inside the state, 2 for another state. SP to
// SP takes 1102 and refuses 2102, SP to PR refuses 1102, and the foreign state "EX" refuses 2102.
// The last row repeats the refused SP to SP with 2102 but with freight on, and must be accepted.
INSTANTIATE_TEST_SUITE_P(
    Casos, CfopTeste,
    ::testing::Values(
        CasoCfop{"DentroDoEstadoAceita", "SP", "SP", 1102, 0, ""},
        CasoCfop{"DentroDoEstadoRecusaFora", "SP", "SP", 2102, 0,
                 "Não pode utilizar esta CFOP, pois não é de Dentro do Estado!"},
        CasoCfop{"ForaDoEstadoRecusaDentro", "SP", "PR", 1102, 0,
                 "Não pode utilizar esta CFOP, pois não é Fora do Estado!"},
        CasoCfop{"ExteriorRecusaFora", "SP", "EX", 2102, 0,
                 "Não pode utilizar esta CFOP, pois não é Exportação/Importação !"},
        CasoCfop{"FreteAceitaQualquer", "SP", "SP", 2102, 1, ""}),
    [](const ::testing::TestParamInfo<CasoCfop>& i) { return std::string(i.param.nome); });

// Covers two different refusals: a CFOP that exists but has no credit parameters, and a number
// that isn't in the CFOP table at all. Both must abort.
TEST_F(ItemTeste, CfopInexistenteOuSemBaseDeCredito) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    poe("CODIGO_NATUREZA_OPERACAO", core::Variant(1949.0));
    // Whether CFOP 1949 is parameterised depends on the data in the database, so the test asks
    // first. The exit needs both a credit base and a credit type: one missing is enough for the
    // refusal, hence the && here and the negation below.
    const bool temBase = banco.conta("SELECT COUNT(*) FROM VELTA_FIS.BASE_CREDITO_CFOP WHERE CODIGO_NATUREZA_OPERACAO = "
                                     "1949") > 0 &&
                         banco.conta("SELECT COUNT(*) FROM VELTA_FIS.TIPO_CREDITO_CFOP WHERE CODIGO_NATUREZA_OPERACAO = "
                                     "1949") > 0;
    if (!temBase) {
        ui.onMessage("É necessário parametrizar a Base de Crédito e o Tipo de Crédito no cadastro de Natureza de "
                     "Operação, para o CFOP 1949! Por favor, verifique!");
        EXPECT_TRUE(aborta([&] { tela->DBEdit22Exit(tela->DBEdit22); }));
        // After the refusal neither code may remain, or the item would keep the credit codes of
        // its previous CFOP.
        EXPECT_TRUE(itens->fieldByName("CODIGO_BASE_CREDITO").isNull());
        EXPECT_TRUE(itens->fieldByName("CODIGO_TIPO_CREDITO").isNull());
    }
    // A CFOP that is no nature at all.
    poe("CODIGO_NATUREZA_OPERACAO", core::Variant(1999.0));
    ui.onMessageContaining("CFOP").always();
    EXPECT_TRUE(aborta([&] { tela->DBEdit22Exit(tela->DBEdit22); }));
}

// Cfop_Old holds the CFOP the exit compares with to decide whether it changed. With 1102 against
// 1102 the item's own base "13" survives. With 1101 remembered the same 1102 counts as new, and
// the default "01" replaces it.
TEST_F(ItemTeste, MesmaCfopMantemBaseDoItemOutraSubstitui) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    poe("CODIGO_NATUREZA_OPERACAO", core::Variant(1102.0));
    tela->Cfop_Old = 1102;
    poe("CODIGO_BASE_CREDITO", core::Variant(std::string("13")));
    tela->DBEdit22Exit(tela->DBEdit22);
    EXPECT_EQ(t("CODIGO_BASE_CREDITO"), "13") << "the same CFOP keeps the item's own base";
    tela->Cfop_Old = 1101;
    tela->DBEdit22Exit(tela->DBEdit22);
    EXPECT_EQ(t("CODIGO_BASE_CREDITO"), "01");
}

// The DIEF list depends on the operation, the kind of tax treatment and whether there is an ST
// value. For "DE" without ST the codes are 3, 4 and 5, "FE" adds 2, and any ST value tested leaves
// only 1. "EI" keeps just the empty entry and locks the control.
TEST_F(ItemTeste, ListaDiefPeloTipoEValorST) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    struct Caso {
        const char* tipo;
        double valorST;
        std::vector<std::string> codigos;
        bool habilitado;
    };
    // The empty code is the first entry in each of these lists and is part of the expected result.
    // The comparison is on the whole vector, so order counts too.
    for (const Caso& c : {Caso{"DE", 0, {"", "3", "4", "5"}, true}, Caso{"DE", 10, {"", "1"}, true},
                          Caso{"FE", 0, {"", "2", "3", "4", "5"}, true}, Caso{"FE", 5, {"", "1"}, true},
                          Caso{"EI", 0, {""}, false}}) {
        tela->configurarDief("E", c.tipo, c.valorST);
        std::vector<std::string> codigos;
        // Starts from first because the position of the cursor after configurarDief is not
        // something the test relies on.
        for (tela->qryDief->first(); !tela->qryDief->eof(); tela->qryDief->next())
            codigos.push_back(tela->qryDief->fieldByName("CODIGO").asString());
        EXPECT_EQ(codigos, c.codigos) << c.tipo << " " << c.valorST;
        EXPECT_EQ(tela->DBLCBDief->enabled(), c.habilitado) << c.tipo;
    }
    // Differs from "EI": here even the empty entry is missing, so the dataset itself is empty.
    tela->configurarDief("S", "DE", 0);
    EXPECT_TRUE(tela->qryDief->isEmpty()) << "an exit operation has no list";
}

// A changed ICMS code has several effects at once: the description follows, the highlighted value
// is dropped, the taxation type is read again, and the edit of the highlighted value opens because
// type 2 is not taxed.
TEST_F(ItemTeste, SituacaoIcmsTrazDescricaoEReabreOValor) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    mostra();
    // Plays the part of entering the edit, which remembers the code before the user types. With
    // "00" remembered and "40" in the row the exit sees a change.
    tela->sit_trib_Old = "00";
    poe("CODIGO_SITUACAO_TRIBUTARIA", core::Variant(std::string("40")));
    poe("VALOR_ICMS_DESTACADO_NFE", core::Variant(5.0));
    tela->DBEdit23Exit(tela->DBEdit23);
    EXPECT_EQ(t("DESCRICAO_SITUACAO_TRIBUTARIA"),
              banco.valor("SELECT DESCRICAO FROM VELTA_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = '40'")
                  .toString());
    EXPECT_EQ(v("VALOR_ICMS_DESTACADO_NFE"), 0.0) << "a new code clears the highlighted ICMS";
    EXPECT_EQ(tela->V_CodigoTipoTributacao, 2);
    EXPECT_TRUE(tela->edtIcmsDestacado->enabled()) << "the highlighted ICMS opens for an untaxed code";

    // Emptying the code is allowed: the call stands outside aborta and must return normally,
    // leaving no description behind from the previous code.
    poe("CODIGO_SITUACAO_TRIBUTARIA", core::Variant());
    tela->DBEdit23Exit(tela->DBEdit23);
    EXPECT_TRUE(itens->fieldByName("DESCRICAO_SITUACAO_TRIBUTARIA").isNull());
}

// Tab out of the ICMS situation edit, as the user leaves it: its exit runs
// once and puts the focus on the rate edit, also when the code is the same
// as before.
TEST_F(ItemTeste, TabNaSituacaoIcmsSaiUmaVezParaAAliquota) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    // abre left the row in edit, while AlteraRegistro starts its own edit. Cancelling first gives
    // it a dataset in the state it meets in use.
    itens->cancel();
    int saidas = 0;
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    ui.onModal("F_NotasEntradaDetalheItem")
        .run([&](ui::Form&) {
            // The original handler is kept by value inside the wrapper, so it still runs after
            // being replaced and the count is added around it. This is done inside the modal
            // script, when the form is already set up and nothing will reassign the event.
            auto saida = tela->DBEdit23->OnExit;
            tela->DBEdit23->OnExit = [&saidas, saida](ui::Component* s) {
                ++saidas;
                saida(s);
            };
        })
        .choose("PageControl2", "ICMS")
        .setText("DBEdit23", "00")
        .press(ui::VK_TAB)
        .verify([&](ui::Form& f) {
            EXPECT_EQ(saidas, 1);
            EXPECT_EQ(t("CODIGO_SITUACAO_TRIBUTARIA"), "00");
            EXPECT_EQ(f.activeControl(), tela->DBEdit18) << "the rate of a taxed code";
        })
        .focus("DBEdit23")
        .press(ui::VK_TAB)
        .verify([&](ui::Form& f) {
            // The second round enters the edit again without typing. The exit must run once more
            // and still pass the focus on, so a handler that returns early for an unchanged code
            // must not skip the focus move.
            EXPECT_EQ(saidas, 2) << "an unchanged code leaves the edit too";
            EXPECT_EQ(f.activeControl(), tela->DBEdit18);
        })
        .close();
    db::Query* tabela = itens.get();
    // The script above is only registered up to this point. It runs inside this call, while the
    // form is modal, so the captured locals must live until it returns.
    tela->AlteraRegistro(tabela);
}

// The screen walked by the robot on a fixture invoice: every page, every
// control left by Tab, every search opened on the real dialog.
TEST_F(ItemTeste, PasseioDoRoboPelaTela) {
    const long long material = fx.material({.descricao = "CHAPA DE ACO 2MM"});
    suitedb::testing::Item i;
    i.material = material;
    i.valores.quantidade = 12;
    i.valores.valorUnitario = 45.9;
    const auto n = fx.nota({.itens = {i}});
    abre(n.sequencial);
    itens->cancel();
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    ui.onModal("F_NotasEntradaDetalheItem")
        .verify([&](ui::Form& f) { EXPECT_TRUE(framework::testing::PasseioDaTela(f)); })
        .close();
    db::Query* tabela = itens.get();
    tela->AlteraRegistro(tabela);
}

// The difference is internal rate less origin rate: 18 - 12 = 6. With the origin emptied it counts
// as zero, giving 18 - 0 = 18, not null and not the earlier 6.
TEST_F(ItemTeste, DiferencialDeAliquotaEConsultasDaDesoneracao) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    poe("ALIQUOTA_ICMS_INTERNO", core::Variant(18.0));
    poe("ALIQUOTA_ESTADO_ORIGEM", core::Variant(12.0));
    tela->CalculaDiferencialAliquota();
    EXPECT_DOUBLE_EQ(v("DIFERENCIAL_ALIQUOTA"), 6.0);
    poe("ALIQUOTA_ESTADO_ORIGEM", core::Variant());
    tela->CalculaDiferencialAliquota();
    EXPECT_DOUBLE_EQ(v("DIFERENCIAL_ALIQUOTA"), 18.0);

    // The benefit is registered for code "20" of this company only. The query must match the code
    // as well as the company, which the lookup for "00" shows.
    sql("INSERT INTO VELTA_FIS.EMPRESA_BENEFICIO_ICMS (CODIGO_EMPRESA, CODIGO_SITUACAO_TRIBUTARIA, CODIGO_BENEFICIO) "
        "VALUES (:1, '20', 'SP000001')",
        {core::Variant(empresa)});
    EXPECT_TRUE(tela->PossuiBeneficioIcms("20", empresa));
    EXPECT_FALSE(tela->PossuiBeneficioIcms("00", empresa));
    const double categoria = nota->fieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").asFloat();
    sql("INSERT INTO VELTA_MAT.CATEGORIA_AJUSTES_EFD (UF, FINALIDADE, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_AJUSTE) "
        "VALUES ('SP', 'ID', :1, 'SP10090')",
        {core::Variant(categoria)});
    // The adjustment code is found by state and category together. Another state gives an empty
    // string, so callers can test for "no code" without dealing with an exception.
    EXPECT_EQ(tela->BuscaCodAjusteIcmsDesonerado("SP", categoria), "SP10090");
    EXPECT_EQ(tela->BuscaCodAjusteIcmsDesonerado("PR", categoria), "");
}

// A null company in the table means the observation holds for whichever company asks, while a
// filled one restricts it. Type 3 is stored without a company and type 4 only for the next company
// number, so the same CFOP gives different answers by type and company.
TEST_F(ItemTeste, ObservacaoDeImpostoSemEmpresaValeParaTodas) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    sql("INSERT INTO VELTA_MAT.OBSERVACAO_IMPOSTO (ID_OBSERVACAO_IMPOSTO, SEQUENCIAL_NATUREZA_OPERACAO, "
        "CODIGO_TIPO_IMPOSTO, CODIGO_EMPRESA) VALUES (1, 1102, 3, NULL)");
    sql("INSERT INTO VELTA_MAT.OBSERVACAO_IMPOSTO (ID_OBSERVACAO_IMPOSTO, SEQUENCIAL_NATUREZA_OPERACAO, "
        "CODIGO_TIPO_IMPOSTO, CODIGO_EMPRESA) VALUES (2, 1102, 4, :1)",
        {core::Variant(empresa + 1)});
    EXPECT_TRUE(tela->ExisteObservacaoImposto(empresa, 1102, 3));
    EXPECT_FALSE(tela->ExisteObservacaoImposto(empresa, 1102, 4)) << "another company's observation";
    EXPECT_TRUE(tela->ExisteObservacaoImposto(empresa + 1, 1102, 4));
}

// ---------------------------------------------------------------- values

struct CasoValor {
    // One edit and the reach of its recomputation. The three flags say which of goods value, total
    // and unit cost the exit must rewrite.
    const char* nome;
    // Runs the exit with the control it belongs to. Several edits share a handler, so the sender
    // passed here selects the branch that is tested.
    std::function<void(TF_NotasEntradaDetalheItem&)> sai;
    bool mercadoria, total, custo;
};

// The recomputation has three depths. Price and item discount change goods, total and cost. The
// goods value, IPI and freight leave the goods as typed and change total and cost. Stock discount
// and surcharge touch the cost alone.
TEST_F(ItemTeste, CadaEdicaoDeValorRecalculaOQueDeve) {
    const std::vector<CasoValor> casos = {
        {"preço", [](auto& t) { t.ValoresItemExit(t.DBEdit_ValorUnitarioItem); }, true, true, true},
        {"desconto do item", [](auto& t) { t.ValoresItemExit(t.DBEdit_ValorDescontoItem); }, true, true, true},
        {"% desconto do item", [](auto& t) { t.DBEdit12Exit(t.DBEdit12); }, true, true, true},
        {"valor da mercadoria", [](auto& t) { t.DBEdit14Exit(t.DBEdit14); }, false, true, true},
        {"valor do IPI", [](auto& t) { t.IpiFreteExit(t.DBEdit_ValorIPI); }, false, true, true},
        {"frete", [](auto& t) { t.IpiFreteExit(t.DBEdit_ValorFrete); }, false, true, true},
        {"desconto de estoque", [](auto& t) { t.EstoqueExit(t.DBEdit_ValorDesconto); }, false, false, true},
        {"acréscimo de estoque", [](auto& t) { t.EstoqueExit(t.DBEdit_PercAcrescimo); }, false, false, true},
    };
    const auto n = fx.nota({});
    abre(n.sequencial);
    // Some exits may offer to reprocess. Answering No keeps each case to the direct effect of its
    // own handler.
    ui.onMessageContaining("Deseja reprocessar").answer(ui::mrNo).always();
    // The whole row is written again for each case, so that no case starts from the results of the
    // one before. Quantity 4 at 25 gives goods of 100, which differs from the marker 1.
    for (const auto& c : casos) {
        // A row whose computed values are stale markers.
        poe("QUANTIDADE_CONVERSAO", core::Variant(4.0));
        poe("QUANTIDADE_UND", core::Variant(4.0));
        poe("VALOR_UNITARIO_ITEM", core::Variant(25.0));
        poe("PERCENTUAL_DESCONTO_ITEM", core::Variant(0.0));
        poe("VALOR_DESCONTO_ITEM", core::Variant(0.0));
        poe("VALOR_IPI", core::Variant(0.0));
        poe("VALOR_ICMS_ST", core::Variant(0.0));
        // The credits are switched off so that no tax credit is taken out of the cost. What
        // remains follows from goods, quantity and the invoice's own amounts.
        poe("CREDITA_ICMS", core::Variant(0));
        poe("CREDITA_IPI", core::Variant(0));
        poe("CREDITA_PIS", core::Variant(0));
        poe("CREDITA_COFINS", core::Variant(0));
        poe("CREDITA_DIFERENCIAL_ALIQUOTA", core::Variant(0));
        // Values a recomputation would not produce: the total can't come out as -1 from amounts
        // that are not negative, and goods of 1 over a quantity of 4 give a cost near 0.25 before
        // other amounts. A field still at its marker was therefore not written.
        poe("VALOR_MERCADORIA", core::Variant(1.0));
        poe("VALOR_TOTAL", core::Variant(-1.0));
        poe("VALOR_UNITARIO", core::Variant(1.0));
        c.sai(*tela);
        // Compares with the exact 100, since the goods value is known. Total and cost are only
        // checked for having moved from their markers, because they also take in amounts of the
        // invoice.
        EXPECT_EQ(v("VALOR_MERCADORIA") == 100.0, c.mercadoria) << c.nome;
        EXPECT_EQ(v("VALOR_TOTAL") != -1.0, c.total) << c.nome;
        EXPECT_EQ(v("VALOR_UNITARIO") != 1.0, c.custo) << c.nome;
    }
}

// A stock quantity of zero is refused for goods but allowed for material of type "S", which has no
// stock to count.
TEST_F(ItemTeste, QuantidadeDeEstoqueZeroRecusadaSalvoServico) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    poe("QUANTIDADE_UND", core::Variant(0.0));
    ui.onMessage("Quantidade de estoque deve ser maior que ZERO !").ofType(ui::MsgDlgType::Error);
    EXPECT_TRUE(aborta([&] { tela->QuantidadeEstoqueExit(tela->DBEdit_QtdeEstoque); }));

    // The item dataset isn't reopened after this change. The second exit passes only because it
    // reads the material's type from the database when it runs.
    sql("UPDATE VELTA_MAT.MATERIAL SET TIPO_MATERIAL = 'S' WHERE CODIGO_MATERIAL = :1",
        {core::Variant(v("CODIGO_MATERIAL"))});
    EXPECT_FALSE(aborta([&] { tela->QuantidadeEstoqueExit(tela->DBEdit_QtdeEstoque); }));
}

// The exit compares the quantity with Qtde_Old, which the show sequence fills, so mostra must come
// first. The comparison works on 4 decimals: a difference of 0.00001 counts as equal, one of 2
// does not.
TEST_F(ItemTeste, QuantidadeDeCompraIgualAoInicioNaoReconverte) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    mostra();
    // A stock quantity unrelated to the purchase quantity. If the conversion ran when it
    // shouldn't, the 7 would be overwritten.
    poe("QUANTIDADE_UND", core::Variant(7.0));
    poe("QUANTIDADE_CONVERSAO", core::Variant(tela->Qtde_Old + 0.00001));
    tela->QuantidadeCompraExit(tela->DBEdit_QtdeCompra);
    EXPECT_EQ(v("QUANTIDADE_UND"), 7.0) << "equal to 4 decimals: no conversion";
    poe("QUANTIDADE_CONVERSAO", core::Variant(tela->Qtde_Old + 2));
    tela->QuantidadeCompraExit(tela->DBEdit_QtdeCompra);
    EXPECT_NE(v("QUANTIDADE_UND"), 7.0);
}

// Ticking a credit box must store its flag and recompute the cost without any further call. The
// ICMS credit lowers the cost, the ST box leaves it exactly as it was, and the PIS box also
// decides which rate the row carries.
TEST_F(ItemTeste, CaixasDeCreditoMudamOCustoSalvoST) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    poe("ICMS", core::Variant(18.0));
    poe("REDUCAO_ICMS", core::Variant(0.0));
    poe("VALOR_ICMS_ST", core::Variant(3.0));
    tela->cbIcms->setChecked(false);
    // Called explicitly to get a baseline: if the box was already unchecked, setting it again need
    // not trigger a recomputation.
    tela->Valor_Unitario();
    const double semCredito = v("VALOR_UNITARIO");
    tela->cbIcms->setChecked(true);
    EXPECT_EQ(v("CREDITA_ICMS"), 1.0);
    EXPECT_LT(v("VALOR_UNITARIO"), semCredito);
    const double comCredito = v("VALOR_UNITARIO");
    tela->CBICMSST->setChecked(!tela->CBICMSST->checked());
    EXPECT_EQ(v("VALOR_UNITARIO"), comCredito) << "the ST box does not enter the cost";

    // The row has two PIS rates. ALIQUOTA_PERCENTUAL_PIS is the rate of the code and stays, while
    // ALIQUOTA_PIS is the one in effect: 1.65 with the box ticked, 0 without.
    poe("ALIQUOTA_PERCENTUAL_PIS", core::Variant(1.65));
    tela->cbPis->setChecked(true);
    EXPECT_DOUBLE_EQ(v("ALIQUOTA_PIS"), 1.65);
    tela->cbPis->setChecked(false);
    EXPECT_DOUBLE_EQ(v("ALIQUOTA_PIS"), 0.0);
}

// The cost of one item is shared over the whole chain of complementary invoices. Opening the
// middle invoice matters: the search has to go back to A and forward to C, and starting at either
// end would exercise one direction only.
TEST_F(ItemTeste, CustoUnitarioPelaCadeiaDeTresNotas) {
    // A (origin) <- B (complements A) <- C (complements B); the item of B is edited.
    const long long material = fx.material({});
    // The same material on each invoice, since the chain's amounts are gathered per material. The
    // quantities differ in size (10, 1, 1), so leaving out an invoice changes the result visibly.
    auto cria = [&](long long numero, double valorUnitario, double quantidade) {
        suitedb::testing::Item i;
        i.material = material;
        i.valores.quantidade = quantidade;
        i.valores.valorUnitario = valorUnitario;
        return fx.nota({.numero = numero, .itens = {i}});
    };
    const auto a = cria(5001, 100, 10);
    const auto b = cria(5002, 20, 1);
    const auto c = cria(5003, 30, 1);
    // The link between invoices is made by number and series and not by key, so the numbers given
    // to cria must match the ones written here.
    sql("UPDATE VELTA_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = 5001, SERIE_COMPLEMENTO = '1' "
        "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
        {core::Variant(double(b.sequencial))});
    sql("UPDATE VELTA_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = 5002, SERIE_COMPLEMENTO = '1' "
        "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
        {core::Variant(double(c.sequencial))});
    // No credits and no invoice amounts: each item costs its goods value, IPI and ST.
    sql("UPDATE VELTA_MAT.ITEM_ENTRADA SET CREDITA_ICMS = 0, CREDITA_IPI = 0, CREDITA_PIS = 0, CREDITA_COFINS = 0, "
        "CREDITA_DIFERENCIAL_ALIQUOTA = 0, VALOR_IPI = 0, VALOR_ICMS_ST = 0, PERCENTUAL_DESCONTO = 0, "
        "VALOR_DESCONTO = 0, PERCENTUAL_ACRESCIMO = 0, VALOR_ACRESCIMO = 0 WHERE CODIGO_MATERIAL = :1",
        {core::Variant(double(material))});
    // Clears what the invoices themselves would spread over their items. Without this the expected
    // value below would need a share of freight, expenses and discounts.
    sql("UPDATE VELTA_MAT.NOTA_ENTRADA SET DESCONTOS = 0, DESPESAS_ACESSORIAS = 0, FRETE = 0 "
        "WHERE SEQUENCIAL_NOTA_ENTRADA IN (:1, :2, :3)",
        {core::Variant(double(a.sequencial)), core::Variant(double(b.sequencial)), core::Variant(double(c.sequencial))});
    abre(b.sequencial);
    // The edited row's unsaved values count: 2 × 20 on B.
    poe("QUANTIDADE_UND", core::Variant(2.0));
    poe("VALOR_MERCADORIA", core::Variant(40.0));
    // The stored row of B still has quantity 1. The result is right only when the edited dataset
    // replaces the stored values of this item, while A and C are read from their tables.
    tela->Valor_Unitario();
    const double vmA = banco.valor("SELECT VALOR_MERCADORIA FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                   {core::Variant(double(a.sequencial))})
                           .toDouble();
    const double vmC = banco.valor("SELECT VALOR_MERCADORIA FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                   {core::Variant(double(c.sequencial))})
                           .toDouble();
    // Goods of all three invoices over the quantity of all three, 10 + 2 + 1 = 13. If A holds 1000
    // and C 30, that is 1070 / 13, about 82.31. The goods of A and C are read back from the
    // database, so the check doesn't depend on how the fixture computes them.
    EXPECT_NEAR(v("VALOR_UNITARIO"), (vmA + 40.0 + vmC) / (10 + 2 + 1), 1e-9);
}

// Two invoices that name each other as complement. Following the links without remembering the
// visited invoices would never end. The screen has to notice the loop, report it once with an
// error and leave the cost alone, as no origin can be found.
TEST_F(ItemTeste, CadeiaEmCicloNaoTravaEMantemOCusto) {
    const long long material = fx.material({});
    suitedb::testing::Item i;
    i.material = material;
    const auto a = fx.nota({.numero = 6001, .itens = {i}});
    const auto b = fx.nota({.numero = 6002, .itens = {i}});
    sql("UPDATE VELTA_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = 6002, SERIE_COMPLEMENTO = '1' "
        "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
        {core::Variant(double(a.sequencial))});
    sql("UPDATE VELTA_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = 6001, SERIE_COMPLEMENTO = '1' "
        "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
        {core::Variant(double(b.sequencial))});
    abre(a.sequencial);
    // A value no calculation would give by chance, so finding it afterwards proves that nothing
    // was written.
    poe("VALOR_UNITARIO", core::Variant(12.5));
    ui.onMessageContaining("ciclo").ofType(ui::MsgDlgType::Error);
    tela->Valor_Unitario();
    EXPECT_EQ(v("VALOR_UNITARIO"), 12.5);
}

// The two roundings differ on purpose in this table and can't be exchanged. The database rounds
// decimal halves away from zero: 0.125 gives 0.13 and -1.005 gives -1.01. In memory the exact half
// 0.125 goes to the even 0.12, and -1.005 as a binary double lies slightly nearer to zero, so it
// gives -1.0.
TEST_F(ItemTeste, RedondaPeloBancoERedondaValoresEmMemoria) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    struct Caso {
        int casas;
        double valor, banco, memoria;
    };
    // The middle case is no tie, and both methods agree on it. It guards the number of decimals
    // while the other two guard the treatment of halves.
    for (const Caso& c : {Caso{2, 0.125, 0.13, 0.12}, Caso{4, 1.23456, 1.2346, 1.2346},
                          Caso{2, -1.005, -1.01, -1.0}}) {
        EXPECT_DOUBLE_EQ(tela->Redonda(c.casas, c.valor), c.banco) << c.valor;
        EXPECT_DOUBLE_EQ(tela->RedondaValores(c.casas, c.valor), c.memoria) << c.valor;
    }
}

// ---------------------------------------------------------------- saving

TEST_F(ItemTeste, GravaRecalculaOsTotaisEGravaOItem) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    itens->cancel();
    db::UpdateSql upd("Upd_Item_Entrada");
    // Stands in this test for the header's own update and writes only the columns the test checks.
    // The row is found by the OLD_ parameter, which carries the key as it was loaded.
    upd.modifySql().setText(
        "UPDATE VELTA_MAT.ITEM_ENTRADA SET VALOR_MERCADORIA = :VALOR_MERCADORIA, VALOR_TOTAL = :VALOR_TOTAL, "
        "VALOR_UNITARIO = :VALOR_UNITARIO, VALOR_IPI = :VALOR_IPI WHERE SEQUENCIAL_ITEM_ENTRADA = "
        ":OLD_SEQUENCIAL_ITEM_ENTRADA");
    upd.setDataSet(itens.get());
    const double item = v("SEQUENCIAL_ITEM_ENTRADA");
    // Reads the table and not the dataset, so a value that only reached the cache would not pass.
    auto gravado = [&](const char* coluna) {
        return banco.valor(std::string("SELECT ") + coluna +
                               " FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
                           {core::Variant(item)})
            .toDouble();
    };
    const double vm = v("VALOR_MERCADORIA");
    // An empty fragment is contained in every text, so this accepts whichever messages the save
    // may raise.
    ui.onMessageContaining("").always();
    ui.onModal("F_NotasEntradaDetalheItem")
        .verify([&](ui::Form&) {
            // Written while the form is open, when AlteraRegistro has put the row in edit. The
            // false total of -1 must not reach the table, because the save has to compute the
            // total from goods, IPI and ST before writing.
            poe("VALOR_IPI", core::Variant(7.5));
            poe("VALOR_TOTAL", core::Variant(-1.0));
        })
        .click("B_Grava");
    db::Query* tabela = itens.get();
    tela->AlteraRegistro(tabela);
    EXPECT_DOUBLE_EQ(gravado("VALOR_IPI"), 7.5);
    EXPECT_NEAR(gravado("VALOR_TOTAL"), vm + 7.5 + v("VALOR_ICMS_ST"), 1e-9) << "the total is recomputed first";
    EXPECT_GT(gravado("VALOR_UNITARIO"), 0.0);
}

// When the database rejects the save the user must lose nothing: the row stays in edit with the
// typed value, the stored row is unchanged, and no transaction is left open.
TEST_F(ItemTeste, GravacaoRecusadaPeloBancoMantemOsValores) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    itens->cancel();
    db::UpdateSql upd("Upd_Item_Entrada");
    // The statement names a table that doesn't exist, so the refusal comes from the database
    // itself and after the screen's own checks have passed.
    upd.modifySql().setText("UPDATE VELTA_MAT.TABELA_QUE_NAO_EXISTE SET X = :VALOR_IPI");
    upd.setDataSet(itens.get());
    const double item = v("SEQUENCIAL_ITEM_ENTRADA");
    const double antes = banco.valor("SELECT VALOR_IPI FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
                                     {core::Variant(item)})
                             .toDouble();
    // The specific question gets its own answer besides the general rule that follows. No at
    // closing throws the unsaved 9.25 away.
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    ui.onMessageContaining("").always();
    ui.onModal("F_NotasEntradaDetalheItem")
        .verify([&](ui::Form&) { poe("VALOR_IPI", core::Variant(9.25)); })
        .click("B_Grava")
        .verify([&](ui::Form&) {
            EXPECT_TRUE(itens->isEditing()) << "the row stays in edit";
            EXPECT_DOUBLE_EQ(v("VALOR_IPI"), 9.25) << "the typed value stays";
        })
        .close();
    db::Query* tabela = itens.get();
    // The failure may come out of this call or be handled inside it. Either is accepted, since the
    // state checked afterwards has to be the same.
    try {
        tela->AlteraRegistro(tabela);
    } catch (const std::exception&) {
    }
    EXPECT_DOUBLE_EQ(banco.valor("SELECT VALOR_IPI FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
                                 {core::Variant(item)})
                         .toDouble(),
                     antes);
    // An open transaction would keep locks and could let a later commit carry half of the failed
    // save.
    EXPECT_FALSE(banco.database().inTransaction());
}

// ---------------------------------------------------------------- closing and keys

TEST_F(ItemTeste, FechamentoVerificaADistribuicaoPelaCategoriaOuAplicacaoDireta) {
    struct Caso {
        int objetoCusto;
        bool aplicacaoDireta;
        bool verifica;
    };
    const long long categoria = fx.categoria({});
    const auto n = fx.nota({.categoria = categoria});
    for (const Caso& c : {Caso{1, false, true}, Caso{0, false, false}, Caso{0, true, true}, Caso{2, false, false},
                          Caso{2, true, true}}) {
        sql("UPDATE VELTA_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = :1 "
            "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :2",
            {core::Variant(c.objetoCusto), core::Variant(double(categoria))});
        // The loop opens a new screen per case because the category is read through freshly opened
        // data. The previous screen is freed before abre replaces its datasets.
        if (tela) tela->free();
        abre(n.sequencial);
        int verificacoes = 0;
        // Replaces the real check with one that counts its calls and always fails. The count shows
        // whether the closing asked, and the false result shows what it does with a failure.
        tela->VerificaRateio = [&] {
            ++verificacoes;
            return false;
        };
        tela->CheckBox1->setChecked(c.aplicacaoDireta);
        ui::CloseAction acao = ui::CloseAction::Hide;
        // With no pending edit the closing has no reason to ask about altered data, so only the
        // distribution check can keep the screen open.
        itens->cancel();
        tela->FormClose(tela, acao);
        EXPECT_EQ(verificacoes, c.verifica ? 1 : 0) << c.objetoCusto << c.aplicacaoDireta;
        EXPECT_EQ(acao == ui::CloseAction::None, c.verifica) << "a failed check keeps the screen open";
    }
}

// The search key acts through the button beside the edit and respects its state. With the button
// disabled no form opens; enabled, exactly one does.
TEST_F(ItemTeste, F3ClicaAPesquisaSoQuandoOBotaoEstaLigado) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    // 114 is the virtual key code of F3.
    ui::Key f3 = 114;
    tela->b_STributaria->setEnabled(false);
    tela->TeclaPesquisa(tela->DBEdit23, f3, {});
    EXPECT_TRUE(ui.formsShown().empty());
    tela->b_STributaria->setEnabled(true);
    // The modal answer is registered only for the second press. Had the first press opened the
    // dialog, the check just before this would have reported it.
    ui.onModal("F_PesquisaGlobal5").click("B_Cancela");
    tela->TeclaPesquisa(tela->DBEdit23, f3, {});
    EXPECT_EQ(ui.formsShown().size(), 1u);
    EXPECT_EQ(t("CODIGO_SITUACAO_TRIBUTARIA"), "00") << "a cancelled search changes nothing";
}

// ---------------------------------------------------------------- IPI code, ICMS ST, IVA page

TEST_F(ItemTeste, CodigoIpiValidoTrazDescricaoInvalidoVoltaAPaginaIpi) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    // Differs from the code set next, so the exit sees a change and performs the lookup.
    tela->sitTribIPIOld = "02";
    poe("SITUACAO_TRIBUTARIA_IPI", core::Variant(std::string("00")));
    tela->DBEdit38Exit(tela->DBEdit38);
    EXPECT_EQ(t("DESCRICAO_SITUACAO_IPI"), "Entrada com recuperação de crédito");

    ui.onMessageContaining("").always();
    poe("SITUACAO_TRIBUTARIA_IPI", core::Variant(std::string("ZZ")));
    EXPECT_TRUE(aborta([&] { tela->DBEdit38Exit(tela->DBEdit38); }));
    // The page matters because the exit may run after the user has already chosen another tab.
    // Coming back puts the refused code in sight.
    EXPECT_EQ(tela->PageControl2->activePage(), tela->TabIPI);

    poe("SITUACAO_TRIBUTARIA_IPI", core::Variant());
    EXPECT_TRUE(aborta([&] { tela->DBEdit38Exit(tela->DBEdit38); })) << "an empty code aborts";
    EXPECT_TRUE(itens->fieldByName("DESCRICAO_SITUACAO_IPI").isNull());
}

// Formats 1 and 2 mean that the ST value is the retained one, so 4.2 overwrites 1.5. Format 3 and
// an empty format leave the ST value as it is.
TEST_F(ItemTeste, ValorSTDoFormatoRetidoVemDoValorRetido) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    struct Caso {
        core::Variant formato;
        double esperado;
    };
    for (const Caso& c : {Caso{core::Variant(1.0), 4.2}, Caso{core::Variant(2.0), 4.2}, Caso{core::Variant(3.0), 1.5},
                          Caso{core::Variant(), 1.5}}) {
        // Both amounts are written again in each round, since the cases with formats 1 and 2
        // overwrite the ST value that the later ones must find at 1.5.
        poe("CODIGO_NATUREZA_OPERACAO", core::Variant(1102.0));
        poe("FORMATO_ICMS_ST_RETIDO", c.formato);
        poe("VALOR_ICMS_ST_RETIDO", core::Variant(4.2));
        poe("VALOR_ICMS_ST", core::Variant(1.5));
        // The remembered CFOP equals the one in the row, so the exit can't take the CFOP for
        // changed and the format stays the only thing that varies.
        tela->Cfop_Old = 1102;
        tela->ValorSTExit(tela->DbEdtValorAproveitamentoICMSST);
        EXPECT_DOUBLE_EQ(v("VALOR_ICMS_ST"), c.esperado) << (c.formato.isNull() ? -1.0 : c.formato.toDouble());
    }
}

// On the IVA page the rate is stored in the ICMS field, and its exit rewrites the tax as base × 5
// / 100.
TEST_F(ItemTeste, AliquotaIvaAlteradaRecalculaOImposto) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    ui.onMessageContaining("").always();
    tela->aliq_Old = v("ICMS");
    poe("ICMS", core::Variant(5.0));
    tela->IvaAliquotaExit(tela->DBEditAliquotaIVA);
    EXPECT_NEAR(v("VALOR_ICMS_NFE"), v("BASE_CALCULO_ICMS") * 5 / 100, 1e-9);
    // Without a base above zero the check before it would hold as 0 = 0 and prove nothing.
    EXPECT_GT(v("BASE_CALCULO_ICMS"), 0.0);
}

// ---------------------------------------------------------------- tax edits that recompute

TEST_F(ItemTeste, EdicoesDeAliquotaEBaseRecalculamOValorDoImposto) {
    struct Caso {
        const char* nome;
        const char* campo;       // typed into
        double novo;
        std::function<void(TF_NotasEntradaDetalheItem&)> sai;
        const char* valor;       // the tax value rewritten
        const char* base;
        // Names the rate field of the formula. It may be the same as campo, as in the rate edits,
        // or stay at its start value, as in the base edits.
        const char* aliquota;
    };
    const std::vector<Caso> casos = {
        {"% ICMS", "ICMS", 7, [](auto& t) { t.DBEdit18Exit(t.DBEdit18); }, "VALOR_ICMS_NFE", "BASE_CALCULO_ICMS",
         "ICMS"},
        {"% IPI", "IPI", 5, [](auto& t) { t.IpiExit(t.DBEdit21); }, "VALOR_IPI_NFE", "BASE_CALCULO_IPI", "IPI"},
        {"base IPI", "BASE_CALCULO_IPI", 200, [](auto& t) { t.IpiExit(t.DBEdit47); }, "VALOR_IPI_NFE",
         "BASE_CALCULO_IPI", "IPI"},
        {"base ISS", "BASE_CALCULO_ISS", 300, [](auto& t) { t.IssExit(t.DBEdit58); }, "VALOR_ISS", "BASE_CALCULO_ISS",
         "ALIQUOTA_ISS"},
        {"% ISS", "ALIQUOTA_ISS", 3, [](auto& t) { t.IssExit(t.DBEdit59); }, "VALOR_ISS", "BASE_CALCULO_ISS",
         "ALIQUOTA_ISS"},
    };
    const auto n = fx.nota({});
    abre(n.sequencial);
    ui.onMessageContaining("").always();
    // Set once before the loop because the IPI value is only computed for a code that is taxed.
    poe("SITUACAO_TRIBUTARIA_IPI", core::Variant(std::string("00")));
    // Bases and rates go back to the same start in each round, so what one case typed doesn't
    // enter the result of the next.
    for (const auto& c : casos) {
        poe("IPI", core::Variant(10.0));
        poe("BASE_CALCULO_IPI", core::Variant(100.0));
        poe("ALIQUOTA_ISS", core::Variant(2.0));
        poe("BASE_CALCULO_ISS", core::Variant(100.0));
        // The tax can't come out as -1, so an exit that doesn't recompute is noticed.
        poe(c.valor, core::Variant(-1.0));
        // Entering the edit remembers the value, then the user types.
        tela->aliq_Old = v("ICMS");
        // These must be taken before the new value is written. Read afterwards they would equal
        // it, and the exits would see no change and keep the old tax.
        tela->aliq_IPI_Old = v("IPI");
        tela->base_ipi_old = v("BASE_CALCULO_IPI");
        tela->base_iss_old = v("BASE_CALCULO_ISS");
        tela->aliq_iss_old = v("ALIQUOTA_ISS");
        poe(c.campo, core::Variant(c.novo));
        c.sai(*tela);
        EXPECT_NEAR(v(c.valor), v(c.base) * v(c.aliquota) / 100, 1e-9) << c.nome;
    }
}

// The override box protects a typed ICMS value only as long as its rate stays the same. With an
// unchanged rate the 1.23 remains and the flag is stored as 1. A rate one point higher unticks the
// box and puts the computed value back.
TEST_F(ItemTeste, ValorLiberadoNaoEhReescritoSemMudanca) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    ui.onMessageContaining("").always();
    tela->chkLiberadoICMS->setChecked(true);
    poe("VALOR_ICMS_NFE", core::Variant(1.23));
    tela->aliq_Old = v("ICMS");
    tela->DBEdit18Exit(tela->DBEdit18);
    EXPECT_DOUBLE_EQ(v("VALOR_ICMS_NFE"), 1.23) << "the user's value stays";
    EXPECT_EQ(v("LIBERADO_VALOR_ICMS_NFE"), 1.0);

    // aliq_Old still holds the rate from before, so this increase is what the exit recognises as a
    // change.
    poe("ICMS", core::Variant(v("ICMS") + 1));
    tela->DBEdit18Exit(tela->DBEdit18);
    EXPECT_FALSE(tela->chkLiberadoICMS->checked()) << "a changed rate releases the override";
    EXPECT_NEAR(v("VALOR_ICMS_NFE"), v("BASE_CALCULO_ICMS") * v("ICMS") / 100, 1e-9);
}

// ---------------------------------------------------------------- PIS/COFINS code

TEST_F(ItemTeste, CodigoPisCofinsNovoTrazAliquotasPadraoECaixasDeCredito) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    ui.onMessageContaining("").always();
    struct Caso {
        const char* de;
        const char* para;
        int incidencia;      // the company's regime: 1 non-cumulative
        // Built into the check's own query, so the expected rate is read from the table and not
        // fixed in the test.
        const char* pis;     // the column the PIS rate comes from
        bool credita;
    };
    for (const Caso& c : {Caso{"50", "70", 1, "ALIQ_PIS_NAO_CUMULATIVO", false},
                          Caso{"70", "50", 1, "ALIQ_PIS_NAO_CUMULATIVO", true},
                          Caso{"70", "50", 2, "ALIQ_PIS_CUMULATIVO", true}}) {
        // Changed in the table with the screen already open. The exit therefore has to ask for the
        // regime when it runs.
        sql("UPDATE VELTA_FIS.EMPRESA SET INCIDENCIA_TRIB_PIS_COFINS = :1 WHERE CODIGO_EMPRESA = :2",
            {core::Variant(c.incidencia), core::Variant(empresa)});
        tela->sit_trib_pis_cofins_old = c.de;
        poe("SITUACAO_TRIBUTARIA_PIS", core::Variant(std::string(c.para)));
        tela->DBEdit51Exit(tela->DBEdit51);
        const core::Variant esperado =
            banco.valor(std::string("SELECT NVL(") + c.pis +
                            ", 0) FROM VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE CODIGO_SITUACAO_PIS_COFINS = :1",
                        {core::Variant(std::string(c.para))});
        // The number arrives as text that may use a decimal comma, and std::stod in the default C
        // locale stops at a comma: "1,65" would be read as 1.
        std::string texto = esperado.toString();
        for (char& ch : texto)
            if (ch == ',') ch = '.';
        EXPECT_DOUBLE_EQ(v("ALIQUOTA_PERCENTUAL_PIS"), std::stod(texto)) << c.para << " " << c.incidencia;
        EXPECT_EQ(tela->cbPis->checked(), c.credita) << c.para;
        EXPECT_EQ(tela->cbCofins->checked(), c.credita) << c.para;
        // The boxes follow from the code, so the user may not change them by hand.
        EXPECT_FALSE(tela->cbPis->enabled());
        EXPECT_FALSE(t("DESCRICAO_SITUACAO_PIS_COFINS").empty());
    }
    // The same code again keeps a typed rate.
    poe("ALIQUOTA_PERCENTUAL_PIS", core::Variant(0.65));
    // "50" is both the remembered code and the one the last round left in the row. As nothing
    // changed, the default rate must not replace the 0.65.
    tela->sit_trib_pis_cofins_old = "50";
    tela->DBEdit51Exit(tela->DBEdit51);
    EXPECT_DOUBLE_EQ(v("ALIQUOTA_PERCENTUAL_PIS"), 0.65);

    // An empty code is refused here, as for IPI, and its description is cleared all the same.
    poe("SITUACAO_TRIBUTARIA_PIS", core::Variant());
    EXPECT_TRUE(aborta([&] { tela->DBEdit51Exit(tela->DBEdit51); }));
    EXPECT_TRUE(itens->fieldByName("DESCRICAO_SITUACAO_PIS_COFINS").isNull());
}

// ---------------------------------------------------------------- ICMS relief

TEST_F(ItemTeste, DesoneracaoPeloMetodoDeFaturamentoAoTrocarOCodigo) {
    struct Caso {
        const char* metodo;
        int exige;        // the company requires a registered benefit
        double resolucao; // POSSUI_RESOLUCAO_ICMS_SEFAZ
        // The expected relief value and reason. A reason of -1 stands for "must be null", as no
        // stored reason is negative.
        double valor, motivo;
        const char* ajuste;
    };
    // Exempt code, A = 12, VM = 880: grossed up 880 / 0.88 × 0.12 = 120; simple 12 % of the base.
    for (const Caso& c : {Caso{"METODO_H", 1, 1, 120, 9, "SP10090"}, Caso{"METODO_H", 0, 1, 0, -1, ""},
                          Caso{"METODO_X", 1, 1, 33, 7, "OLD"}}) {
        // The configuration of each case is written before the screen is made again, so that the
        // new screen and its exits meet it from the start.
        sql("UPDATE VELTA.CONFIG_VELTA SET CALCULO_FATURAMENTO = :1", {core::Variant(std::string(c.metodo))});
        sql("UPDATE VELTA_FIS.EMPRESA SET EXIGE_BENEFICIO_FISCAL_ICMS = :1 WHERE CODIGO_EMPRESA = :2",
            {core::Variant(c.exige), core::Variant(empresa)});
        sql("DELETE FROM VELTA_FIS.EMPRESA_BENEFICIO_ICMS");
        sql("INSERT INTO VELTA_FIS.EMPRESA_BENEFICIO_ICMS (CODIGO_EMPRESA, CODIGO_SITUACAO_TRIBUTARIA, "
            "CODIGO_BENEFICIO) VALUES (:1, '40', 'SP000001')",
            {core::Variant(empresa)});
        const auto n = fx.nota({});
        // Cleared in each round: the row is written again for the category of the new invoice, and
        // one left from the last round could supply a code by itself.
        sql("DELETE FROM VELTA_MAT.CATEGORIA_AJUSTES_EFD");
        sql("INSERT INTO VELTA_MAT.CATEGORIA_AJUSTES_EFD (UF, FINALIDADE, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_AJUSTE) "
            "SELECT 'SP', 'ID', SEQUENCIAL_CATEGORIA_ENTRADA, 'SP10090' FROM VELTA_MAT.NOTA_ENTRADA "
            "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
            {core::Variant(double(n.sequencial))});
        if (tela) tela->free();
        abre(n.sequencial);
        ui.onMessageContaining("").always();
        poe("VALOR_MERCADORIA", core::Variant(880.0));
        poe("ALIQUOTA_DESONERACAO", core::Variant(12.0));
        poe("POSSUI_RESOLUCAO_ICMS_SEFAZ", core::Variant(c.resolucao));
        // The relief fields start with values no case computes. For METODO_X they must come out
        // unchanged, which shows that the exit didn't touch them.
        poe("VALOR_DESONERACAO", core::Variant(33.0));
        poe("MOTIVO_DESONERACAO_ICMS", core::Variant(7.0));
        poe("COD_AJUSTE_ICMS_DESONERADO", core::Variant(std::string("OLD")));
        // In the computing case the adjustment code starts empty, so "SP10090" can only have come
        // from the lookup by state and category.
        if (std::string(c.metodo) == "METODO_H" && c.exige == 1)
            poe("COD_AJUSTE_ICMS_DESONERADO", core::Variant());
        tela->sit_trib_Old = "00";
        poe("CODIGO_SITUACAO_TRIBUTARIA", core::Variant(std::string("40")));
        tela->DBEdit23Exit(tela->DBEdit23);
        EXPECT_NEAR(v("VALOR_DESONERACAO"), c.valor, 1e-9) << c.metodo << c.exige;
        // Asked with isNull because v would give 0 for a null reason and hide the difference
        // between "cleared" and "zero".
        if (c.motivo < 0)
            EXPECT_TRUE(itens->fieldByName("MOTIVO_DESONERACAO_ICMS").isNull()) << c.metodo << c.exige;
        else
            EXPECT_EQ(v("MOTIVO_DESONERACAO_ICMS"), c.motivo) << c.metodo << c.exige;
        EXPECT_EQ(t("COD_AJUSTE_ICMS_DESONERADO"), c.ajuste) << c.metodo << c.exige;
    }
}

// ---------------------------------------------------------------- the header's "Modifica"

TEST_F(ItemTeste, ModificaDoCabecalhoAbreEstaTelaNoItemCorrente) {
    InstalaTelaItemEntradaSuprimentos();
    // Its destructor takes the installed screen out again however the test ends, including an
    // ASSERT that returns early. Left in place it would carry over into other tests.
    struct Desinstala {
        ~Desinstala() { InstalaTelaItemEntrada({}); }
    } desinstala;
    const auto n = fx.nota({});
    sql("UPDATE VELTA_MAT.ITEM_ENTRADA SET CODIGO_NATUREZA_OPERACAO = 1102, CODIGO_BASE_CREDITO = '01', "
        "CODIGO_TIPO_CREDITO = '101' WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
        {core::Variant(double(n.sequencial))});
    // The checks sit inside a callback that runs only if the item form opens. This flag makes the
    // test fail when it never does.
    bool mostrou = false;
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    ui.onMessageContaining("").always();
    naLista([&](TF_NotasEntrada& l) {
        vaiPara(l, n.sequencial);
        ui.onModal("F_NotasEntradaDetalhe")
            .verify([&](ui::Form&) {
                TF_NotasEntradaDetalhe& h = *F_NotasEntradaDetalhe;
                // The header knows the item screen only through a general type. The cast shows
                // that the installed screen is this one, and the ASSERT stops the script before
                // the pointer is used.
                auto* item = dynamic_cast<TF_NotasEntradaDetalheItem*>(h.TelaItem());
                ASSERT_NE(item, nullptr);
                ui.onModal("F_NotasEntradaDetalheItem")
                    .verify([&](ui::Form&) {
                        mostrou = true;
                        // Both screens must share one dataset and one data source. On a copy,
                        // changes made to the item would not show in the header's grid.
                        EXPECT_EQ(item->MainTable, h.Q_Item_Entrada);
                        EXPECT_EQ(item->DBEdit_DescricaoCfop->dataSource(), h.DS_Item_Entrada);
                        EXPECT_EQ(item->DBEdit_NomeMaterial->text(), h.Q_Item_Entrada->fieldByName("NOME_MATERIAL").asString());
                    })
                    .click("B_Sair");
                // The button stands on this page, so the page is brought forward before the click.
                h.PageControl1->setActivePage(h.TabSheet2);
                h.b_modifica_item->click();
            })
            .close();
        l.B_Altera->click();
    });
    EXPECT_TRUE(mostrou);
}

// Closing an item the user did not touch asks nothing, though the opening
// recomputed and completed the row; a value the user typed is asked about.
TEST_F(ItemTeste, FecharSemAlteracaoNaoPerguntaSeGrava) {
    InstalaTelaItemEntradaSuprimentos();
    struct Desinstala {
        ~Desinstala() { InstalaTelaItemEntrada({}); }
    } desinstala;
    const auto n = fx.nota({});
    // No use yet: the opening fills it with "C".
    sql("UPDATE VELTA_MAT.ITEM_ENTRADA SET CODIGO_NATUREZA_OPERACAO = 1102, CODIGO_BASE_CREDITO = '01', "
        "CODIGO_TIPO_CREDITO = '101', SITUACAO_TRIBUTARIA_IPI = '03', UTILIZACAO = NULL "
        "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
        {core::Variant(double(n.sequencial))});
    const char* pergunta = "Dados alterados. Deseja gravar o registro?";
    // The same text is used for the answer and for the count below, so the two can't drift apart.
    ui.onMessage(pergunta).answer(ui::mrNo).always();
    for (bool altera : {false, true}) {
        SCOPED_TRACE(altera);
        // The message list isn't emptied between the passes. Remembering its size lets the count
        // look only at what this pass added.
        const std::size_t antes = ui.messages().size();
        naLista([&](TF_NotasEntrada& l) {
            vaiPara(l, n.sequencial);
            ui.onModal("F_NotasEntradaDetalhe")
                .verify([&](ui::Form&) {
                    TF_NotasEntradaDetalhe& h = *F_NotasEntradaDetalhe;
                    ui.onModal("F_NotasEntradaDetalheItem")
                        .run([&](ui::Form&) {
                            // Confirms that the opening did write to the row. Without it the first
                            // pass would prove nothing, since there would be no change to keep
                            // quiet about.
                            EXPECT_EQ(h.Q_Item_Entrada->fieldByName("UTILIZACAO").asString(), "C");
                            if (altera) h.Q_Item_Entrada->fieldByName("VALOR_ICMS_ST").setAsFloat(1);
                        })
                        .click("B_Sair");
                    h.PageControl1->setActivePage(h.TabSheet2);
                    h.b_modifica_item->click();
                    // Leaving the item must close its edit in both passes, otherwise the header
                    // would go on with a half-open row.
                    EXPECT_FALSE(h.Q_Item_Entrada->isEditing());
                })
                .close();
            l.B_Altera->click();
        });
        const std::vector<std::string> todas = ui.messages();
        // Other messages may come up too and are ignored. Only the exact question counts: 0 in the
        // first pass, 1 in the second.
        const long perguntas =
            std::count(todas.begin() + static_cast<std::ptrdiff_t>(antes), todas.end(), std::string(pergunta));
        EXPECT_EQ(perguntas, altera ? 1 : 0);
    }
    // The "C" lived in the dataset alone. With the item closed unsaved, the table must still hold
    // the null.
    EXPECT_TRUE(banco.valor("SELECT UTILIZACAO FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                            {core::Variant(double(n.sequencial))})
                    .isNull())
        << "nothing was written";
}

// A save the header refuses for a field of the item opens the item screen's
// page of that field and focuses it.
TEST_F(ItemTeste, RecusaDaGravacaoAbreAPaginaDoCampo) {
    InstalaTelaItemEntradaSuprimentos();
    struct Desinstala {
        ~Desinstala() { InstalaTelaItemEntrada({}); }
    } desinstala;
    // A code marked as having tax substitution, which the first case needs: with it, an ST base of
    // zero is something the save must refuse.
    sql("INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO, "
        "SUBSTITUICAO_TRIBUTARIA) VALUES ('10', 'Com ST', 1, 1)");
    struct Caso {
        const char* nome;
        // Appended to the SET clause that prepares an otherwise acceptable item, so the one
        // condition named here is what the save objects to.
        const char* ajuste;     // SET clause of the item
        const char* pagina;
        const char* controle;
    };
    const Caso casos[] = {
        {"ST com crédito sem base", "CODIGO_SITUACAO_TRIBUTARIA = '10', BASE_CALCULO_ICMS_ST = 0", "TabSheet4",
         "DBEdit_BaseST"},
        {"IPI de saída", "SITUACAO_TRIBUTARIA_IPI = '50'", "TabIPI", "DBEdit38"},
    };
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    ui.onMessageContaining("").always();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto n = fx.nota({});
        sql(std::string("UPDATE VELTA_MAT.ITEM_ENTRADA SET CODIGO_NATUREZA_OPERACAO = 1102, CODIGO_BASE_CREDITO = '01', "
                        "CODIGO_TIPO_CREDITO = '101', SITUACAO_TRIBUTARIA_IPI = '03', ") +
                c.ajuste + " WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
            {core::Variant(double(n.sequencial))});
        naLista([&](TF_NotasEntrada& l) {
            vaiPara(l, n.sequencial);
            ui.onModal("F_NotasEntradaDetalhe")
                .verify([&](ui::Form&) {
                    TF_NotasEntradaDetalhe& h = *F_NotasEntradaDetalhe;
                    ui.onModal("F_NotasEntradaDetalheItem")
                        .run([&](ui::Form& f) {
                            auto& item = static_cast<TF_NotasEntradaDetalheItem&>(f);
                            // Starts on a page neither case expects, so finding the right one
                            // afterwards proves that the refusal changed it.
                            item.PageControl2->setActivePage(item.TabICMS);
                            // The click may leave by an abort. That is part of a refused save, and
                            // the checks have to run after it.
                            try {
                                item.B_Grava->click();
                            } catch (const core::Abort&) {
                            }
                            // The form must still be open: a refused save may not request the end
                            // of the modal loop.
                            ASSERT_FALSE(f.checkModalEnd());
                            ASSERT_NE(item.PageControl2->activePage(), nullptr);
                            EXPECT_EQ(item.PageControl2->activePage()->name(), c.pagina);
                            ASSERT_NE(f.activeControl(), nullptr);
                            EXPECT_EQ(f.activeControl()->name(), c.controle);
                            // Drops the refused values so that the following B_Sair closes without
                            // another attempt to save them.
                            h.Q_Item_Entrada->cancel();
                        })
                        .click("B_Sair");
                    h.PageControl1->setActivePage(h.TabSheet2);
                    h.b_modifica_item->click();
                })
                .close();
            l.B_Altera->click();
        });
    }
}

// An invalid situation code shown when the screen opens gives its message
// once, whichever tax it belongs to.
TEST_F(ItemTeste, CodigoInvalidoNaAberturaAvisaUmaVez) {
    struct Caso {
        const char* campo;
        const char* codigo;
        const char* trecho;
    };
    const Caso casos[] = {
        {"SITUACAO_TRIBUTARIA_IPI", "50", "Situação Tributária de IPI"},
        {"SITUACAO_TRIBUTARIA_PIS", "01", "Situação Tributária de PIS/Cofins"},
        {"CODIGO_SITUACAO_TRIBUTARIA", "99", "Situação Tributária"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        const auto n = fx.nota({});
        sql(std::string("UPDATE VELTA_MAT.ITEM_ENTRADA SET ") + c.campo + " = :1 WHERE SEQUENCIAL_NOTA_ENTRADA = :2",
            {core::Variant(std::string(c.codigo)), core::Variant(double(n.sequencial))});
        ui.onMessageContaining("").always();
        // Taken before abre, so messages raised by opening the data are counted as well as those
        // from the show.
        const std::size_t antes = ui.messages().size();
        abre(n.sequencial);
        mostra();
        const std::vector<std::string> todas = ui.messages();
        std::vector<std::string> novas(todas.begin() + static_cast<std::ptrdiff_t>(antes), todas.end());
        // Joins the new messages for the failure output, since a count alone wouldn't tell which
        // step spoke twice.
        std::string lista;
        for (const std::string& m : novas) lista += "\n  " + m;
        EXPECT_EQ(novas.size(), 1u) << lista;
        // The count above is an EXPECT and lets the test go on, so front must not be called on an
        // empty list.
        if (!novas.empty()) {
            EXPECT_NE(novas.front().find(c.trecho), std::string::npos) << novas.front();
        }
        // Puts the dataset out of edit and frees the screen before the next round replaces both.
        itens->cancel();
        tela->free();
        tela = nullptr;
    }
}

// ---------------------------------------------------------------- pictures

TEST_F(ItemTeste, TelaComItemDeDemonstracao) {
    // Needed before the first picture is taken, as the comparison works on what the renderer
    // draws.
    ui::testing::ensureQtRenderer();
    fx.fornecedor({.razaoSocial = "METALURGICA EXEMPLO LTDA"});
    const long long material = fx.material({.descricao = "CHAPA DE ACO 2MM"});
    suitedb::testing::Item i;
    i.material = material;
    i.valores.quantidade = 12;
    i.valores.valorUnitario = 45.9;
    const auto n = fx.nota({.numero = 3101, .itens = {i}});
    sql("UPDATE VELTA_MAT.ITEM_ENTRADA SET CODIGO_ALMOXARIFADO = 1 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
        {core::Variant(double(n.sequencial))});
    // Two units for the material: "UN" with factor 1 as the purchase unit and "CX" with factor 12.
    // They give the conversion part of the screen real rows to show.
    sql("INSERT INTO VELTA_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO, "
        "UNIDADE_COMPRA) VALUES (:1, 'UN', 1, 1)",
        {core::Variant(double(material))});
    sql("INSERT INTO VELTA_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO, "
        "UNIDADE_COMPRA) VALUES (:1, 'CX', 12, 0)",
        {core::Variant(double(material))});
    abre(n.sequencial);
    mostra();
    EXPECT_EQ(t("NOME_ALMOXARIFADO"), "CENTRAL");
    EXPECT_TRUE(ui::testing::screenLooksRight(*tela));
    // Each of these pages gets a picture under its own name. The page open after the show is
    // covered by the unnamed check just before.
    for (ui::TabSheet* pagina : {tela->TabSheet4, tela->TabIPI, tela->TabPISCOFINS, tela->TabISS}) {
        tela->PageControl2->setActivePage(pagina);
        EXPECT_TRUE(ui::testing::screenLooksRight(*tela, "TF_NotasEntradaDetalheItem_" + pagina->name()));
    }

    tela->free();
    tela = nullptr;
    // The country is evaluated when the screen is set up, so the IVA layout needs a new screen.
    // The old one is freed first because abre replaces its datasets.
    sql("UPDATE VELTA.CONFIG_VELTA SET CODIGO_PAIS_EMPRESA = 5860");
    abre(n.sequencial);
    mostra();
    EXPECT_TRUE(ui::testing::screenLooksRight(*tela, "TF_NotasEntradaDetalheItem_IVA"));
}

} // namespace

// ---------------------------------------------------------------- rate difference (DIFAL)

TEST_F(ItemTeste, PaginaDifalSoParaCfopDeOutroEstado) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    struct Caso {
        core::Variant cfop;
        bool visivel;
    };
    // Visible and hidden cases alternate on the same screen, so the method must be able to undo
    // its last result and not only switch the page on.
    for (const Caso& c : {Caso{core::Variant(6102.0), false}, Caso{core::Variant(2102.0), true},
                          Caso{core::Variant(3101.0), true}, Caso{core::Variant(1102.0), false},
                          Caso{core::Variant(), false}}) {
        poe("CODIGO_NATUREZA_OPERACAO", c.cfop);
        tela->HabilitaAbaDifal();
        EXPECT_EQ(tela->tbDifal->tabVisible(), c.visivel) << c.cfop.toString();
        EXPECT_EQ(tela->tbDifal->enabled(), c.visivel) << c.cfop.toString();
    }
}

// The split of the page "DIFAL" under a form with the tax inside its own base
// (the supplier's): BC 1000, interstate 12 %, destination 18 %, fund 2 %:
// origin ICMS 120, r 880, k 0.20, destination base 1100, V 100, fund 20.
TEST_F(ItemTeste, CalcularDifalPartilhaEntreEstadosEFundo) {
    struct Caso {
        const char* nome;
        double destino, partilha;
        // Above zero it makes the button ask before it overwrites. With Yes the calculation goes
        // on, with No the page keeps every value it had.
        double inicioAntes;         // a value already on the page
        int resposta;               // the answer to "recalcular?" (when asked)
        double base, valorDestino, valorInicio, fundo;
    };
    const Caso casos[] = {
        {"partilha de 100%", 18, 100, 0, ui::mrYes, 1100, 80, 0, 20},
        {"partilha de 60%", 18, 60, 0, ui::mrYes, 1100, 48, 32, 20},
        {"partilha vazia vale 100%", 18, 0, 0, ui::mrYes, 1100, 80, 0, 20},
        {"alíquota de destino zero zera os valores", 0, 100, 5, ui::mrYes, 777, 0, 0, 0},
        {"valores anteriores e resposta Não", 18, 100, 5, ui::mrNo, 777, 0, 5, 0},
    };
    const auto n = fx.nota({});
    // The supplier supplies the form "D" that the calculation is expected to use and to store in
    // the item.
    banco.executa("UPDATE VELTA_MAT.FORNECEDOR SET FORMA_CALCULO_DIFAL = 'D' WHERE CODIGO_FORNECEDOR = "
                  "(SELECT CODIGO_FORNECEDOR FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1)",
                  {core::Variant(n.sequencial)});
    abre(n.sequencial);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        poe("VALOR_MERCADORIA", core::Variant(1000.0));
        poe("BASE_CALCULO_ICMS", core::Variant(1000.0));
        poe("DIFAL_ALIQUOTA_ICMS_DESTINO", core::Variant(c.destino));
        poe("DIFAL_ALIQUOTA_INTERESTADUAL", core::Variant(12.0));
        poe("DIFAL_PERCENTUAL_PARTILHA", core::Variant(c.partilha));
        poe("DIFAL_PERCENTUAL_POBREZA", core::Variant(2.0));
        poe("DIFAL_ALIQUOTA_REDUCAO_DESTINO", core::Variant(0.0));
        // A base no case computes. It stays at 777 when the calculation is declined and also when
        // the destination rate is zero, where the amounts are zeroed but the base is not
        // rewritten.
        poe("DIFAL_BASE_ICMS_DESTINO", core::Variant(777.0));
        poe("DIFAL_VALOR_ICMS_INICIO", core::Variant(c.inicioAntes));
        poe("DIFAL_VALOR_ICMS_DESTINO", core::Variant(0.0));
        poe("DIFAL_VALOR_COMBATE_POBREZA", core::Variant(0.0));
        // Emptied in each round so that a stored "D" comes from this calculation and not from the
        // case before.
        poe("FORMA_CALCULO_DIFAL", core::Variant());
        // The question belongs only to cases with earlier values, so only those register an
        // answer.
        if (c.inicioAntes > 0)
            ui.onMessage("Deseja recalcular o DIFAL? Os valores da aba DIFAL serão atualizados.")
                .answer(static_cast<ui::ModalResult>(c.resposta));
        tela->btnCalculoDifal->click();
        EXPECT_NEAR(v("DIFAL_BASE_ICMS_DESTINO"), c.base, 1e-9);
        EXPECT_NEAR(v("DIFAL_VALOR_ICMS_DESTINO"), c.valorDestino, 1e-9);
        EXPECT_NEAR(v("DIFAL_VALOR_ICMS_INICIO"), c.valorInicio, 1e-9);
        EXPECT_NEAR(v("DIFAL_VALOR_COMBATE_POBREZA"), c.fundo, 1e-9);
        // The form is recorded with the values it produced. When the user declines, it must stay
        // empty along with the rest.
        EXPECT_EQ(itens->fieldByName("FORMA_CALCULO_DIFAL").asString(), c.resposta == ui::mrNo ? "" : "D");
    }
}

// Ticking the box has to work in the right order: first the value of the rate difference, then the
// unit cost that takes it in. The other order would use a stale difference in the cost.
TEST_F(ItemTeste, CreditoDoDiferencialEntraNoCustoUnitario) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    // 12 % from the origin, 18 % inside: a difference of 6 points over the ICMS base.
    poe("ALIQUOTA_ESTADO_ORIGEM", core::Variant(12.0));
    poe("ALIQUOTA_ICMS_INTERNO", core::Variant(18.0));
    poe("DIFERENCIAL_ALIQUOTA", core::Variant(6.0));
    // Using the goods value as base ensures that there is something to apply the 6 points to.
    poe("BASE_CALCULO_ICMS", core::Variant(v("VALOR_MERCADORIA")));
    tela->cbxDifAliquota->setChecked(false);
    const double sem = v("VALOR_UNITARIO");
    tela->cbxDifAliquota->setChecked(true);
    EXPECT_EQ(v("CREDITA_DIFERENCIAL_ALIQUOTA"), 1.0);
    EXPECT_GT(v("VALOR_DIFERENCIAL_ALIQUOTA"), 0.0) << "computed before the cost takes it";
    EXPECT_NE(v("VALOR_UNITARIO"), sem);
    tela->cbxDifAliquota->setChecked(false);
    EXPECT_EQ(v("CREDITA_DIFERENCIAL_ALIQUOTA"), 0.0);
}

// The calculation form: parameter rows only with the unified entry switched
// on, a row not yet valid ignored, and rows of one rank taken in the order of
// their keys whatever order they were written in.
TEST_F(ItemTeste, FormaDeCalculoDoDiferencialPelasFontes) {
    const auto n = fx.nota({});
    abre(n.sequencial);
    // "U" is used by no parameter row, so getting it back shows that the supplier was the source.
    banco.executa("UPDATE VELTA_MAT.FORNECEDOR SET FORMA_CALCULO_DIFAL = 'U' WHERE CODIGO_FORNECEDOR = :1",
                  {core::Variant(nota->fieldByName("CODIGO_FORNECEDOR").value())});
    // liga works with an UPDATE, which would change nothing in an empty configuration table, so
    // one row has to exist.
    if (banco.valor("SELECT COUNT(*) FROM VELTA.CONFIG_VELTA").toDouble() == 0)
        banco.executa("INSERT INTO VELTA.CONFIG_VELTA (ATIVA_NOTA_ENTRADA_UNIFICADA) VALUES (0)");
    // All rows take origin state, destination state and category from the open invoice. They match
    // it equally well, which leaves the key and the start date as the only differences. A start
    // offset of 0 means valid from today, 1 from tomorrow.
    auto parametro = [&](int id, const char* forma, int diasAteInicio) {
        banco.executa("INSERT INTO VELTA_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, DIFAL_FORMA_CALCULO, "
                      "DATA_INICIAL, UF_ORIGEM, UF_DESTINO, SEQUENCIAL_CATEGORIA_ENTRADA) "
                      "VALUES (:1, :2, TRUNC(SYSDATE) + :3, :4, :5, :6)",
                      {core::Variant(id), core::Variant(forma), core::Variant(diasAteInicio),
                       nota->fieldByName("UF_CLIENTE_FORNECEDOR").value(), nota->fieldByName("UF_EMPRESA").value(),
                       nota->fieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").value()});
    };
    auto liga = [&](int unificada) {
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET ATIVA_NOTA_ENTRADA_UNIFICADA = :1, "
                      "INICIO_IMPOSTO_ENTRADA_AUTO = TRUNC(SYSDATE)",
                      {core::Variant(unificada)});
    };
    liga(0);
    // The higher key is written first. A query without an explicit order could return it first as
    // well, and the expected "A" would then fail.
    parametro(2, "B", 0);
    parametro(1, "A", 0);
    EXPECT_EQ(tela->FormaCalculoDifal(), "U") << "switch off: the supplier's form";
    liga(1);
    EXPECT_EQ(tela->FormaCalculoDifal(), "A") << "equal rank: the lower key, though written last";
    // Key 0 would win over key 1 if it were valid, so this row tests the date and not the order.
    parametro(0, "C", 1);
    EXPECT_EQ(tela->FormaCalculoDifal(), "A") << "a row valid from tomorrow is ignored today";
}

// ---------------------------------------------------------------- PIS/COFINS credit codes and overrides

TEST_F(ItemTeste, BaseETipoDeCreditoConferidosPelaCfop) {
    struct Caso {
        const char* nome;
        const char* campo;
        core::Variant codigo;
        bool aborta;
        bool comDescricao;
    };
    const Caso casos[] = {
        {"base admitida", "CODIGO_BASE_CREDITO", core::Variant("01"), false, true},
        {"base que a CFOP não admite", "CODIGO_BASE_CREDITO", core::Variant("99"), true, false},
        {"tipo admitido", "CODIGO_TIPO_CREDITO", core::Variant("101"), false, true},
        {"tipo que a CFOP não admite", "CODIGO_TIPO_CREDITO", core::Variant("999"), true, false},
        {"tipo vazio limpa a descrição", "CODIGO_TIPO_CREDITO", core::Variant(), false, false},
    };
    const auto n = fx.nota({});
    abre(n.sequencial);
    // Both checks go by the CFOP, so it must be in the row before either exit runs.
    poe("CODIGO_NATUREZA_OPERACAO", core::Variant(1102.0));
    ui.onMessageContaining("").always();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const bool base = std::string(c.campo) == "CODIGO_BASE_CREDITO";
        const char* descricao = base ? "DESCRICAO_BASE_CREDITO" : "DESCRICAO_TIPO_CREDITO";
        // A leftover text that a successful lookup has to replace. In the refused and emptied
        // cases the check below only demands that no new description has appeared.
        poe(descricao, core::Variant("VELHA"));
        poe(c.campo, c.codigo);
        EXPECT_EQ(aborta([&] {
                      if (base)
                          tela->DBEdit49Exit(tela->DBEdit49);
                      else
                          tela->DBEdit50Exit(tela->DBEdit50);
                  }),
                  c.aborta);
        // A refusal must leave the row in edit, so that the user can correct the code at once.
        EXPECT_TRUE(itens->isEditing());
        EXPECT_EQ(!t(descricao).empty() && t(descricao) != "VELHA", c.comDescricao) << t(descricao);
    }
}

// Each override box keeps the value typed beside it through a recomputation;
// unmarked, the recomputation writes its own value there.
TEST_F(ItemTeste, CaixaDeSobrescritaMantemOValorDigitadoNoRecalculo) {
    struct Caso {
        const char* nome;
        // A pointer to the member that holds the box, so the table can be written without a screen
        // and is resolved on the open one with (*tela).*.
        ui::CheckBox* TF_NotasEntradaDetalheItem::*caixa;
        const char* campo;
        bool recalculaSemMarca;
    };
    const Caso casos[] = {
        {"base do ICMS", &TF_NotasEntradaDetalheItem::chkLiberadaBaseICMS, "BASE_CALCULO_ICMS", true},
        {"valor do ICMS", &TF_NotasEntradaDetalheItem::chkLiberadoICMS, "VALOR_ICMS_NFE", true},
        {"valor do IPI", &TF_NotasEntradaDetalheItem::chkLiberadoIPI, "VALOR_IPI_NFE", true},
        {"valor do PIS", &TF_NotasEntradaDetalheItem::chkLiberadoPIS, "VALOR_PIS_NFE", true},
        {"valor da COFINS", &TF_NotasEntradaDetalheItem::chkLiberadoCOFINS, "VALOR_COFINS_NFE", true},
        {"valor do ISS", &TF_NotasEntradaDetalheItem::chkLiberadoISS, "VALOR_ISS", true},
        // The relief value is never recomputed by the value edits.
        {"valor da desoneração", &TF_NotasEntradaDetalheItem::chkLiberadaValorDesoneracao, "VALOR_DESONERACAO", false},
    };
    const auto n = fx.nota({});
    abre(n.sequencial);
    ui.onMessageContaining("").always();
    // Without an ISS base the ISS box cannot hold a value and unchecks itself.
    poe("BASE_CALCULO_ISS", core::Variant(0.0));
    tela->chkLiberadoISS->setChecked(true);
    EXPECT_FALSE(tela->chkLiberadoISS->checked());
    EXPECT_EQ(v("LIBERADO_VALOR_ISS"), 0.0);
    // With base 100 and rate 5 the computed ISS is 5, clearly different from the 12.34 typed
    // later. A base above zero is also what lets the box stay ticked.
    poe("BASE_CALCULO_ISS", core::Variant(100.0));
    poe("ALIQUOTA_ISS", core::Variant(5.0));
    // A taxed IPI code: without one the IPI box has nothing to hold either.
    poe("SITUACAO_TRIBUTARIA_IPI", core::Variant(std::string("00")));
    for (const Caso& c : casos) {
        // Ticked first and unticked second, so each case also leaves its box off for the ones that
        // follow.
        for (const bool marcada : {true, false}) {
            SCOPED_TRACE(std::string(c.nome) + (marcada ? " marcada" : " desmarcada"));
            ui::CheckBox* caixa = (*tela).*c.caixa;
            caixa->setChecked(marcada);
            // Typed after the box is set, because changing the box may itself recompute and would
            // overwrite a value written before.
            poe(c.campo, core::Variant(12.34));
            // The goods value entered and left unchanged: a recomputation
            // that releases nothing.
            tela->DBEdit14->OnEnter(tela->DBEdit14);
            tela->DBEdit14Exit(tela->DBEdit14);
            if (marcada || !c.recalculaSemMarca)
                EXPECT_DOUBLE_EQ(v(c.campo), 12.34);
            else
                EXPECT_NE(v(c.campo), 12.34);
        }
    }
}

// The search behind each credit button may offer only what the CFOP admits. Otherwise the user
// could choose a code that the exit of the same field then refuses.
TEST_F(ItemTeste, PesquisaDeCreditoListaSoOsCodigosDaCfop) {
    struct Caso {
        const char* nome;
        ui::SpeedButton* TF_NotasEntradaDetalheItem::*botao;
        const char* tabelaCfop;
        const char* colunaCfop;
        const char* campo;
    };
    const Caso casos[] = {
        {"base", &TF_NotasEntradaDetalheItem::b_base_credito, "VELTA_FIS.BASE_CREDITO_CFOP", "CODIGO_BASE_CREDITO",
         "CODIGO_BASE_CREDITO"},
        {"tipo", &TF_NotasEntradaDetalheItem::b_tipo_credito, "VELTA_FIS.TIPO_CREDITO_CFOP", "CODIGO_TIPO_CREDITO",
         "CODIGO_TIPO_CREDITO"},
    };
    const auto n = fx.nota({});
    abre(n.sequencial);
    poe("CODIGO_NATUREZA_OPERACAO", core::Variant(1102.0));
    ui.onMessageContaining("").always();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string admitidos = std::string("SELECT COUNT(*) FROM ") + c.tabelaCfop +
                                      " WHERE CODIGO_NATUREZA_OPERACAO = 1102";
        // Counts one given code for the CFOP. A result of 1 means that the code is admitted and
        // stands only once in the table.
        const std::string admitido = std::string("SELECT COUNT(*) FROM ") + c.tabelaCfop +
                                     " WHERE CODIGO_NATUREZA_OPERACAO = 1102 AND " + c.colunaCfop + " = :1";
        // With no admitted codes an empty list would satisfy the checks below, so the test stops
        // here in that case.
        ASSERT_GT(banco.conta(admitidos), 0);
        // Emptied so that a code found after the dialog must have come from the chosen row.
        poe(c.campo, core::Variant());
        ui.onModal("F_PesquisaGlobal5")
            .verify([&](ui::Form& f) {
                db::Query& q = *static_cast<TF_PesquisaGlobal5&>(f).Query1;
                int linhas = 0;
                // Each listed row must be admitted, and the number of rows must equal the number
                // of admitted codes. Together this shows that the list is neither too wide nor too
                // short.
                for (q.first(); !q.eof(); q.next()) {
                    ++linhas;
                    EXPECT_EQ(banco.conta(admitido, {q.field(0).value()}), 1) << q.field(0).asString();
                }
                EXPECT_EQ(linhas, banco.conta(admitidos));
                // The loop ends past the last row. Going back gives B_OK a current row to take the
                // code from.
                q.first();
            })
            .click("B_OK");
        ((*tela).*c.botao)->click();
        EXPECT_FALSE(t(c.campo).empty()) << "the chosen code goes into the row";
    }
}
