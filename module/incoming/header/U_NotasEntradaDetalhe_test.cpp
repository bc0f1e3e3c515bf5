// The invoice header screen on fixture invoices: the item change through the
// item screen, the item checks before a post and the write after it, the
// other-tax lines, the page layout by origin and category, saving, closing and
// the field lookups.
#include <gtest/gtest.h>

#include "U_NotasEntrada.h"
#include "U_NotasEntradaDetalhe.h"
#include "U_NotasEntradaDetalheOutraTributacao.h"
#include "U_NotasEntradaDetalheTributacao.h"
#include "framework/U_PesquisaGlobal5.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "framework/testing/RoboTelas.h"
#include "routines/Funcoes.h"
#include "incoming/testing/BancoNotas.h"
#include "ui/application.h"

namespace {

using incoming::testing::NotasTeste;
using suitedb::testing::NotaCriada;

// A stand-in of the item screen: a detail screen on the header's items whose
// script edits the row.
class TF_ItemTeste : public TF_DetailGrid2 {
    VELTA_UI_CLASS("TF_ItemTeste", TF_DetailGrid2)
public:
    // The name set here is the one the scripts pass to ui.onModal to catch this screen.
    explicit TF_ItemTeste(ui::Component* dono) : TF_DetailGrid2(dono) {
        setName("F_ItemTeste");
        setCaption("Item");
    }
    int preparacoes = 0;
};

// Puts a simple item screen in the place of the real one and counts how often it is prepared, so
// the header's item handling can be tested by itself. The registers it fills hold one row for each
// condition the item checks tell apart.
class Cabecalho : public NotasTeste {
public:
    Cabecalho() {
        // CST 00 is the plain case: taxed, with neither substitution nor reduction.
        banco.executa("INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, "
                      "CODIGO_TIPO_TRIBUTACAO, SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO) VALUES "
                      "('00', 'Tributada', 1, 0, 0)");
        // CST 10 has SUBSTITUICAO_TRIBUTARIA at 1; the item checks use it for substitution with
        // credit.
        banco.executa("INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, "
                      "CODIGO_TIPO_TRIBUTACAO, SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO) VALUES "
                      "('10', 'Tributada com ST', 1, 1, 0)");
        // CST 20 has a reduction type, which makes the item's reduction rate compulsory.
        banco.executa("INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, "
                      "CODIGO_TIPO_TRIBUTACAO, SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO) VALUES "
                      "('20', 'Com redução', 1, 0, 1)");
        // Stored with dots, while validaNcm accepts the digits without them, as the NCM test below
        // shows.
        banco.executa("INSERT INTO VELTA_FIS.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, CODIGO_NCM, DESCRICAO) "
                      "VALUES (1, '8481.80.99', 'VALVULAS')");
        // The header gets its item screen from these functions, so they must be installed before a
        // header is opened. The first keeps the new screen in tela for comparison, the second
        // counts the preparations, and the third is left empty.
        InstalaTelaItemEntrada({.cria = [this](ui::Component* dono) -> TF_DetailGrid2* {
                                    tela = ui::make<TF_ItemTeste>(dono);
                                    return tela;
                                },
                                .preparaAlteracao = [this](TF_DetailGrid2&) { ++preparacoes; },
                                .valorIcmsStAlterado = {}});
    }
    // The installed functions capture this fixture. Taking them out here keeps a header opened
    // later from calling into a fixture that no longer exists.
    ~Cabecalho() override { InstalaTelaItemEntrada({}); }

    // An invoice whose items carry the PIS/COFINS credit base and type that CFOP 1102 admits.
    NotaCriada nota(suitedb::testing::Nota n = {}) {
        // An issue date of 0 counts as not given and becomes the database's current day.
        if (n.emissao == 0) n.emissao = hoje();
        const NotaCriada r = fx.nota(n);
        // The update covers the items of the invoice together; on an invoice made without items it
        // has nothing to change.
        banco.executa("UPDATE VELTA_MAT.ITEM_ENTRADA SET CODIGO_BASE_CREDITO = '01', CODIGO_TIPO_CREDITO = '101', "
                      "SITUACAO_TRIBUTARIA_IPI = '03' "
                      "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                      {core::Variant(r.sequencial)});
        return r;
    }
    // The day comes from the database clock, with the time cut off, and not from the machine that
    // runs the test.
    core::DateTime hoje() { return core::dateOf(banco.valor("SELECT SYSDATE FROM DUAL").toDateTime()); }
    // Null reads as 0.0, so sums and amounts can be compared without a separate null check.
    double numero(const std::string& sql, const std::vector<core::Variant>& binds = {}) {
        const core::Variant v = banco.valor(sql, binds);
        return v.isNull() ? 0.0 : v.toDouble();
    }
    // Opens the header on the invoice through the list's "Altera" and runs
    // `passos` while it shows; the header is then closed.
    void noCabecalho(const NotaCriada& n, const std::function<void(TF_NotasEntradaDetalhe&)>& passos) {
        naLista([&](TF_NotasEntrada& l) {
            vaiPara(l, n.sequencial);
            // Registered before the click, because B_Altera opens the header modally and does not
            // return until this script has closed it.
            ui.onModal("F_NotasEntradaDetalhe").verify([&](ui::Form&) { passos(*F_NotasEntradaDetalhe); }).close();
            l.B_Altera->click();
        });
    }

    // Null until a header asks for its item screen; afterwards the screen made last.
    TF_ItemTeste* tela = nullptr;
    // Counts the calls to preparaAlteracao made through the installed functions.
    int preparacoes = 0;
};

// ---------------------------------------------------------------- items

TEST_F(Cabecalho, ModificaComAlteracaoGravaOItemERegeraATributacao) {
    // Both cases share this invoice, so their order matters: the case without a change must find
    // the item's original amount before the other replaces it.
    const NotaCriada n = nota();
    // A value no regeneration gives: it stays only when the lines are not regenerated.
    const char* marca = "UPDATE VELTA_MAT.TRIBUTACAO_ENTRADA SET IMPOSTO_CREDITADO = 999 "
                        "WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND CODIGO_TIPO_IMPOSTO = 1 AND CODIGO_TIPO_TRIBUTACAO = 1";
    // Reads the same line that the mark above overwrites, the taxed ICMS line.
    const char* icms = "SELECT IMPOSTO_CREDITADO FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                       "AND CODIGO_TIPO_IMPOSTO = 1 AND CODIGO_TIPO_TRIBUTACAO = 1";
    struct Caso {
        const char* nome;
        bool altera;
        double icmsEsperado;
    };
    // 999 must survive when the item screen is left unchanged; 12.34 is the item's typed amount,
    // which the regenerated line takes over.
    const Caso casos[] = {{"sem alteração: nada gravado, nada regenerado", false, 999},
                          {"com alteração: item gravado, linhas regeneradas", true, 12.34}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Marked again before each opening, so that neither case depends on what the other left in
        // the line.
        banco.executa(marca, {core::Variant(n.sequencial)});
        noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
            ASSERT_TRUE(h.TabSheet2->tabVisible());
            ASSERT_TRUE(h.b_modifica_item->enabled());
            // The header must be using the screen made by the fixture's function, or the script
            // for F_ItemTeste would wait for a screen that does not come.
            ASSERT_EQ(h.TelaItem(), tela);
            ui.onModal("F_ItemTeste")
                .run([&](ui::Form&) {
                    if (c.altera) h.Q_Item_Entrada->fieldByName("VALOR_ICMS_NFE").setAsFloat(12.34);
                })
                .click(c.altera ? "B_Grava" : "B_Sair");
            h.PageControl1->setActivePage(h.TabSheet2);
            h.b_modifica_item->click();
            // Both flags are down once the change has been dealt with, after a save as well as
            // after leaving without one. A direct post raises v_ConfirmaAlteracao, as a test below
            // shows, so the click must have cleared it.
            EXPECT_FALSE(h.v_AlterouQuery);
            EXPECT_FALSE(h.v_ConfirmaAlteracao);
            if (c.altera) {
                EXPECT_TRUE(h.Q_Grid_Tributacao->locate("CODIGO_TIPO_IMPOSTO", core::Variant(1.0)));
                EXPECT_DOUBLE_EQ(h.Q_Grid_Tributacao->fieldByName("IMPOSTO_CREDITADO").asFloat(), 12.34);
            }
        });
        EXPECT_DOUBLE_EQ(numero(icms, {core::Variant(n.sequencial)}), c.icmsEsperado);
        // 18.0 is the amount the fixture's item starts with, and it stays when nothing was
        // changed.
        EXPECT_DOUBLE_EQ(numero("SELECT VALOR_ICMS_NFE FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
                                {core::Variant(n.itens[0])}),
                         c.altera ? 12.34 : 18.0);
    }
    // One preparation per opening: it runs whether or not the user goes on to change the row.
    EXPECT_EQ(preparacoes, 2);
}

TEST_F(Cabecalho, ModificaSemItensOuComOBotaoDesligadoNaoAbreATela) {
    const NotaCriada n = nota({.itens = {}});
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        EXPECT_FALSE(h.b_modifica_item->enabled());
        EXPECT_FALSE(h.ModificaItem1->enabled());
        // The handler is called directly because the disabled button would not run it. It has to
        // stop by itself when the invoice has no items, before the screen is prepared.
        h.b_modifica_itemClick(h.b_modifica_item);
        EXPECT_EQ(preparacoes, 0);
    });
}

// One refused item: altera brings a valid row into the refused state, and mensagem is the text
// expected from the check.
struct CasoItem {
    const char* nome;
    std::function<void(db::DataSet&)> altera;
    const char* mensagem;
};

// The cases run on one open header and one row. Each is cancelled at its end, so the next starts
// from the stored values.
TEST_F(Cabecalho, ChecagensDoItemAntesDeGravar) {
    const NotaCriada n = nota();
    // The deferral limits are tried a hundredth outside the accepted range, at 100.01 and at
    // -0.01.
    const CasoItem casos[] = {
        {"diferido acima de 100", [](db::DataSet& d) { d.fieldByName("ICMS_DIFERIDO").setAsFloat(100.01); },
         "Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!"},
        {"diferido negativo", [](db::DataSet& d) { d.fieldByName("ICMS_DIFERIDO").setAsFloat(-0.01); },
         "Atenção! Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%. Por favor verifique!"},
        {"ST com crédito sem base",
         [](db::DataSet& d) {
             // CST 10 switches the item to substitution with credit, where a zero base is refused.
             // The cases after it keep the item's own CST and so meet the rules for substitution
             // without credit.
             d.fieldByName("CODIGO_SITUACAO_TRIBUTARIA").setAsString("10");
             d.fieldByName("BASE_CALCULO_ICMS_ST").setAsFloat(0);
             d.fieldByName("ALIQUOTA_ICMS_ST").setAsFloat(0);
         },
         "Informe Base Calculo ICMS ST "},
        {"ST sem crédito, valor sem formato", [](db::DataSet& d) { d.fieldByName("VALOR_ICMS_ST").setAsFloat(5); },
         "Quando ICMS ST Sem Aproveitamento de Crédito e for informado o valor de ICMS ST, é Obrigatório Informar o "
         "Formato!"},
        {"ST sem crédito, formato 1 sem valor retido",
         [](db::DataSet& d) {
             // With format 1 the check asks for the withheld amount.
             d.fieldByName("FORMATO_ICMS_ST_RETIDO").setAsInteger(1);
             d.fieldByName("VALOR_ICMS_ST_RETIDO").setAsFloat(0);
         },
         "Quando ICMS ST Sem Aproveitamento de Crédito for informado o Formato, é Obrigatório Informar o valor de ICMS "
         "ST!"},
        {"ST sem crédito, formato 2 sem base retida",
         [](db::DataSet& d) {
             // The same zero amount as before, but format 2 gives another message, which asks for
             // base, rate and amount together.
             d.fieldByName("FORMATO_ICMS_ST_RETIDO").setAsInteger(2);
             d.fieldByName("VALOR_ICMS_ST_RETIDO").setAsFloat(0);
         },
         "Quando ICMS ST Sem Aproveitamento de Crédito e Formato ICMS/ST Apurado no Momento da Entrada no "
         "Estabecimento, é Obrigatório Informar Base de Calculo, Aliquota e Valor!"},
        {"NCM sem classificação", [](db::DataSet& d) { d.fieldByName("NCM_ITEM").setAsString("12345678"); },
         "NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!"},
        {"CST com redução sem alíquota de redução",
         [](db::DataSet& d) {
             // CST 20 is registered with a reduction type, so a zero reduction rate is refused.
             d.fieldByName("CODIGO_SITUACAO_TRIBUTARIA").setAsString("20");
             d.fieldByName("REDUCAO_ICMS").setAsFloat(0);
         },
         "Atenção! Para CST de ICMS que utilize Redução da Base de Cálculo, é necessário informar a Aliquota de "
         "Redução."},
    };
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        db::Query& q = *h.Q_Item_Entrada;
        for (const CasoItem& c : casos) {
            SCOPED_TRACE(c.nome);
            q.edit();
            c.altera(q);
            ui.onMessage(c.mensagem);
            // A refused check shows its message and then raises Abort, which stops the post before
            // anything is written.
            EXPECT_THROW(q.post(), core::Abort);
            // The typed values stay in the row, which is still in edit.
            EXPECT_EQ(q.state(), db::DataSetState::Edit);
            // Drops the refused values; otherwise they would be carried into the next case and
            // could set off another check first.
            q.cancel();
        }
        // None of the refused posts left a cached change behind.
        EXPECT_FALSE(q.updatesPending());
    });
    // Finds the item if its deferral and its substitution amount are still zero or null in the
    // table, so a count of 1 means that none of the refused values was stored.
    EXPECT_EQ(numero("SELECT COUNT(*) FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1 "
                     "AND NVL(ICMS_DIFERIDO, 0) = 0 AND NVL(VALOR_ICMS_ST, 0) = 0",
                     {core::Variant(n.itens[0])}),
              1);
}

TEST_F(Cabecalho, DiferidoDeCemPassaEOItemFicaGravadoNaHora) {
    const NotaCriada n = nota();
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        db::Query& q = *h.Q_Item_Entrada;
        q.edit();
        // Exactly 100 is accepted; the refusal begins above it.
        q.fieldByName("ICMS_DIFERIDO").setAsFloat(100);
        q.fieldByName("VALOR_ICMS_ST").setAsFloat(0);
        // Posting is enough to store the item. The test makes no separate call to apply updates,
        // and yet nothing is pending afterwards.
        q.post();
        // The flag stays up here because the post did not come through b_modifica_item, whose
        // click takes it down again.
        EXPECT_TRUE(h.v_ConfirmaAlteracao);
        EXPECT_FALSE(q.updatesPending());
        // The post leaves NCM equal to NCM_ITEM, the field in which the code is typed.
        EXPECT_EQ(q.fieldByName("NCM").asString(), q.fieldByName("NCM_ITEM").asString());
    });
    EXPECT_DOUBLE_EQ(numero("SELECT ICMS_DIFERIDO FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
                            {core::Variant(n.itens[0])}),
                     100);
}

// The lots of an item count in the stock unit: an item of 12 units with one
// lot of a box of 12 agrees with its lots; two boxes do not.
TEST_F(Cabecalho, LoteEmCaixaContaNaUnidadeDeEstoque) {
    // loteValidade makes this a material with lots, the kind whose quantity is compared on saving.
    const long long material = fx.material({.descricao = "SORO FISIOLOGICO", .loteValidade = true});
    // One unit of this product is a box of 12 stock units.
    const long long caixa = fx.produto({.material = material, .codigo = "SORO-CX12", .fatorConversao = 12});
    suitedb::testing::Item i;
    i.material = material;
    i.valores.quantidade = 12;
    const NotaCriada n = nota({.itens = {i}});
    // The lot is stored in boxes, quantity 1, against the box product, while the item itself
    // counts 12 units.
    banco.executa("INSERT INTO VELTA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, "
                  "QUANTIDADE, NUMERO_LOTE_FABRICA) VALUES (VELTA_MAT.SQ_LOTE_VALIDADE.NEXTVAL, :1, :2, 1, 'L1')",
                  {core::Variant(n.itens[0]), core::Variant(caixa)});
    struct Caso {
        double caixas;
        bool aceito;
    };
    // One box gives 1 x 12 = 12, which agrees with the item; two give 2 x 12 = 24, which does not.
    // Comparing the raw counts, 1 against 12, would refuse the first case.
    for (const Caso c : {Caso{1, true}, Caso{2, false}}) {
        SCOPED_TRACE(c.caixas);
        banco.executa("UPDATE VELTA_MAT.LOTE_VALIDADE SET QUANTIDADE = :1 WHERE SEQUENCIAL_ITEM_ENTRADA = :2",
                      {core::Variant(c.caixas), core::Variant(n.itens[0])});
        noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
            db::Query& q = *h.Q_Item_Entrada;
            // Makes sure the item's side of the comparison is 12 stock units before the lot is
            // judged.
            ASSERT_DOUBLE_EQ(q.fieldByName("QUANTIDADE_UND").asFloat(), 12);
            q.edit();
            // An unrelated amount is changed so that the post has an edit to check and save.
            q.fieldByName("VALOR_ICMS_NFE").setAsFloat(17.5);
            if (c.aceito) {
                q.post();
                // The text after << is evaluated only when the assertion fails, that is, when the
                // list has a message, so back() is not called on an empty list.
                EXPECT_TRUE(ui.messages().empty()) << ui.messages().back();
            } else {
                ui.onMessage("Quantidade da Nota divergente da Quantidade do Lote!");
                EXPECT_THROW(q.post(), core::Abort);
                // The refused row is still open for correction; the cancel that follows gives it
                // up.
                EXPECT_EQ(q.state(), db::DataSetState::Edit);
                q.cancel();
            }
        });
    }
}

// The complement number shows with its separator "a", with or without the
// document number before them; the observation memos take what their columns hold.
TEST_F(Cabecalho, ComplementoComOSeparador) {
    const NotaCriada n = nota();
    struct Caso {
        int documento, complemento;
    };
    // The two settings are independent, so the four combinations are tried, with hidden and shown
    // neighbours on both sides of the separator.
    for (const Caso c : {Caso{0, 0}, Caso{0, 1}, Caso{1, 0}, Caso{1, 1}}) {
        SCOPED_TRACE(std::to_string(c.documento) + "/" + std::to_string(c.complemento));
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET DOCUMENTO_NOTA_ENTRADA = :1, VISUALIZA_NUMERO_COMPLEMENTO = :2",
                      {core::Variant(c.documento), core::Variant(c.complemento)});
        noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
            EXPECT_EQ(h.DBEdit_Complemento->visible(), c.complemento == 1);
            EXPECT_EQ(h.Label_a->visible(), c.complemento == 1);
            EXPECT_EQ(h.DBEdit_Documento->visible(), c.documento == 1);
            // The separator sits between the number before it and the complement.
            ui::Control* antes = c.documento == 1 ? static_cast<ui::Control*>(h.DBEdit_Documento) : h.DBEdit4;
            // The separator may start no earlier than the right edge of the control before it,
            // left plus width. The positions are checked even where the setting hides the
            // complement.
            EXPECT_GE(h.Label_a->left(), antes->left() + antes->width());
            // On the other side the separator has to end before the complement begins.
            EXPECT_LE(h.Label_a->left() + h.Label_a->width(), h.DBEdit_Complemento->left());
            // The observations stop where their columns do.
            EXPECT_EQ(h.DBMemo_Observacoes->maxLength(), 512);
            EXPECT_EQ(h.DBMemo_ObservacaoLivro->maxLength(), 512);
        });
    }
}

TEST_F(Cabecalho, FalhaAoGravarOItemMantemOQueFoiDigitado) {
    const NotaCriada n = nota();
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        // The dataset was opened with the header, so it keeps its copy of the row when the row is
        // deleted underneath it.
        db::Query& q = *h.Q_Item_Entrada;
        // The row is gone from the database: its update changes nothing and fails.
        banco.executa("DELETE FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                      {core::Variant(n.sequencial)});
        banco.executa("DELETE FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1",
                      {core::Variant(n.itens[0])});
        q.edit();
        q.fieldByName("VALOR_ICMS_NFE").setAsFloat(7.77);
        // The save is called directly, with a callback that does nothing, so the error can be
        // observed here.
        EXPECT_ANY_THROW(detalhe::GravaTransacao(q, [](int) {}));
        // After the failure the row is back in edit with the typed 7.77, so the user could try
        // again without retyping.
        EXPECT_EQ(q.state(), db::DataSetState::Edit);
        EXPECT_DOUBLE_EQ(q.fieldByName("VALOR_ICMS_NFE").asFloat(), 7.77);
        // The flag stands for a stored change, so a failed save must not raise it.
        EXPECT_FALSE(h.v_ConfirmaAlteracao);
        q.cancel();
        // The cancel above ends the row's edit, and this drops the cached change, so that closing
        // the header does not try to store a row that is gone.
        q.cancelUpdates();
    });
}

// ---------------------------------------------------------------- other taxes

struct CasoOutra {
    const char* nome;
    int tipo;
    const char* retencao;   // "" : none
    // Whether the line is given CFOP 1102 before it is posted.
    bool cfop;
    const char* mensagem;   // nullptr: the line is written
};

TEST_F(Cabecalho, ChecagensDaLinhaDeOutroImposto) {
    const long long categoria = fx.categoria({});
    // The category is the test's own, so the change does not reach other invoices. With a debit
    // account the header shows the group of other taxes, which is checked first below.
    banco.executa("UPDATE VELTA_MAT.CATEGORIA_NOTA_ENTRADA SET CONTA_DEBITO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1",
                  {core::Variant(categoria)});
    // INSS (6) only for another category.
    banco.executa("UPDATE VELTA_FIS.TIPO_IMPOSTO SET PERMITIR_TODAS_CATEGORIAS = 0 WHERE CODIGO_TIPO_IMPOSTO = 6");
    const NotaCriada n = nota({.categoria = categoria});
    // Types 2 and 11 are refused by their kind, and type 6 because the update above closed it to
    // this category. Type 5 is tried with a withholding code it does not admit and with one it
    // does, and type 7 without and with a CFOP.
    const CasoOutra casos[] = {
        {"imposto principal", 2, "", true, "Tipo imposto inválido !"},
        {"ISS fora de frete", 11, "", true, "Tipo imposto inválido !"},
        {"tipo não permitido para a categoria", 6, "", true, "Tipo imposto inválido !"},
        {"retenção não permitida ao imposto", 5, "5952", true,
         "Atenção! Este tipo de retenção não é permitido para este imposto! Verifique o cadastro de Tipo Imposto!"},
        {"sem CFOP", 7, "", false, "É obrigatório informar a Natureza de Operação! Por favor Verifique!"},
        {"IRRF com retenção permitida", 5, "1708", true, nullptr},
        {"CSLL sem retenção", 7, "", true, nullptr},
    };
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        EXPECT_TRUE(h.GroupBoxOutrosImpostos->visible());
        db::Query& q = *h.Q_Outra_Tributacao;
        for (const CasoOutra& c : casos) {
            SCOPED_TRACE(c.nome);
            // A new line starts as highlighted and already tied to this invoice. Both values come
            // from the insert itself, since the test sets neither.
            q.insert();
            EXPECT_EQ(q.fieldByName("DESTACADO").asInteger(), 1);
            EXPECT_EQ(q.fieldByName("SEQUENCIAL_NOTA_ENTRADA").asLargeInt(), n.sequencial);
            q.fieldByName("CODIGO_TIPO_IMPOSTO").setAsInteger(c.tipo);
            // An empty text leaves the code null, which is not the same as storing an empty
            // string.
            if (*c.retencao) q.fieldByName("CODIGO_RETENCAO").setAsString(c.retencao);
            if (c.cfop) q.fieldByName("CODIGO_NATUREZA_OPERACAO").setAsInteger(1102);
            q.fieldByName("BASE_CALCULO").setAsFloat(100);
            if (c.mensagem) {
                ui.onMessage(c.mensagem);
                EXPECT_THROW(q.post(), core::Abort);
                // A refused new line stays in insert, so what was typed could still be corrected;
                // here it is dropped to make room for the next case.
                EXPECT_EQ(q.state(), db::DataSetState::Insert);
                q.cancel();
                continue;
            }
            q.post();
            // The line is posted, applied and committed in separate steps here, unlike the item
            // dataset, which has nothing pending after its post.
            q.applyUpdates();
            q.commitUpdates();
        }
    });
    // Cases of types 5 and 7 were also refused, so a count of 2 shows that the accepted pair alone
    // reached the table.
    EXPECT_EQ(numero("SELECT COUNT(*) FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                     "AND CODIGO_TIPO_IMPOSTO IN (5, 7)",
                     {core::Variant(n.sequencial)}),
              2);
    // The withholding code became its type's key; a line without one has none.
    EXPECT_EQ(numero("SELECT ID_TIPO_RETENCAO_IRRF FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                     "AND CODIGO_TIPO_IMPOSTO = 5",
                     {core::Variant(n.sequencial)}),
              1);
    // Type 7 was saved without a withholding code, and the key must stay null rather than become
    // 0.
    EXPECT_TRUE(banco.valor("SELECT ID_TIPO_RETENCAO_IRRF FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE "
                            "SEQUENCIAL_NOTA_ENTRADA = :1 AND CODIGO_TIPO_IMPOSTO = 7",
                            {core::Variant(n.sequencial)})
                    .isNull());
}

TEST_F(Cabecalho, ValorDaLinhaDeOutroImpostoAoSairDaBaseEDaAliquota) {
    const NotaCriada n = nota();
    struct Caso {
        // The inputs of the sum: esperado is base x aliquota / 100, rounded or not depending on
        // which field is left.
        double base, aliquota;
        bool pelaBase;
        double esperado;
    };
    // 1234.56 x 1.5 / 100 = 18.5184. Leaving the base rounds it to 18.52, leaving the rate keeps
    // the four decimals. The round 100000.00 gives 1500.00 and shows that a large base keeps its
    // scale.
    const Caso casos[] = {{1234.56, 1.5, true, 18.52}, {100000.00, 1.5, true, 1500.00}, {1234.56, 1.5, false, 18.5184}};
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        TF_NotasEntradaDetalheOutraTributacao& o = *h.TelaOutraTributacao;
        db::Query& q = *h.Q_Outra_Tributacao;
        for (const Caso& c : casos) {
            q.insert();
            q.fieldByName("BASE_CALCULO").setAsFloat(c.base);
            q.fieldByName("ALIQUOTA").setAsFloat(c.aliquota);
            // The exit handlers are called directly, so it is certain which of the two did the
            // sum.
            if (c.pelaBase) o.DBEdit1Exit(o.DBEdit1);
            else o.DBEdit2Exit(o.DBEdit2);
            // The tolerance is far smaller than the 0.0016 between 18.52 and 18.5184, so one
            // cannot pass for the other.
            EXPECT_NEAR(q.fieldByName("IMPOSTO_CREDITADO").asFloat(), c.esperado, 1e-9) << c.base;
            q.cancel();
        }
    });
}

TEST_F(Cabecalho, ValorDaLinhaPrincipalAoSairDaAliquotaSemArredondar) {
    const NotaCriada n = nota();
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        TF_NotasEntradaDetalheTributacao& t = *h.TelaTributacao;
        db::Query& q = *h.Q_Grid_Tributacao;
        // The test edits an existing main tax line, so the invoice must have one.
        ASSERT_FALSE(q.isEmpty());
        // The screen is not opened here, so the dataset its handler works on is set by hand.
        t.MainTable = &q;
        q.edit();
        q.fieldByName("BASE_CALCULO").setAsFloat(1234.56);
        q.fieldByName("ALIQUOTA").setAsFloat(1.5);
        t.DBEdit7Exit(t.DBEdit7);
        // On the main tax line, too, leaving the rate keeps 18.5184 unrounded.
        EXPECT_NEAR(q.fieldByName("IMPOSTO_CREDITADO").asFloat(), 18.5184, 1e-9);
        q.cancel();
    });
}

TEST_F(Cabecalho, ExcluirOutroImpostoSemDireitoERecusado) {
    const long long categoria = fx.categoria({});
    banco.executa("UPDATE VELTA_MAT.CATEGORIA_NOTA_ENTRADA SET CONTA_DEBITO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1",
                  {core::Variant(categoria)});
    const NotaCriada n = nota({.categoria = categoria});
    // The line is stored by SQL, so the test does not depend on the header's own way of adding
    // one.
    banco.executa("INSERT INTO VELTA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                  "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, "
                  "IMPOSTO_CREDITADO) VALUES (VELTA_MAT.SQ_TRIBUTACAO_ENTRADA.NEXTVAL, :1, 7, 1, 1102, 100, 1, 1)",
                  {core::Variant(n.sequencial)});
    const char* conta = "SELECT COUNT(*) FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                        "AND CODIGO_TIPO_IMPOSTO = 7";
    // semDireito is 1 when the user may not exclude, and restam is how many lines are left
    // afterwards.
    struct Caso {
        const char* nome;
        int semDireito;
        double restam;
    };
    // The refused case runs first because it leaves the line in place for the allowed one, which
    // removes it.
    const Caso casos[] = {{"sem direito de excluir", 1, 1}, {"com direito", 0, 0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The right is set under the list's name, F_NotasEntrada, and it governs the exclusion in
        // the header opened from that list.
        banco.direitos("F_NotasEntrada", 0, 0, c.semDireito);
        noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
            ASSERT_EQ(h.Q_Outra_Tributacao->recordCount(), 1);
            // Lacking the right to exclude does not take away the change button.
            EXPECT_TRUE(h.b_modifica_outra->enabled());
            // Without the right the refusal takes the place of the question, so a single message
            // is scripted for each case.
            if (c.semDireito)
                ui.onMessage("Atenção! Você não tem permissão para excluir registros nesta tela.");
            else
                ui.onMessage("Deseja excluir registro?").answer(ui::mrYes);
            // The click goes through the application's dispatch, so the test puts no EXPECT_THROW
            // around it, whether the exclusion is refused or done.
            ui::application().dispatch(h.b_exclui_outra, [&] { h.b_exclui_outra->click(); });
        });
        EXPECT_EQ(numero(conta, {core::Variant(n.sequencial)}), c.restam);
    }
}

// ---------------------------------------------------------------- pages and panels

struct CasoPaginas {
    const char* nome;
    const char* origem;
    // The clause goes into an UPDATE of a category made for the case.
    const char* categoria;      // SET clause of the category ("" : as made)
    bool devolucao;
    const char* configuracao;   // SET clause of the configuration row ("" : none)
    std::vector<std::string> paginas;   // tabs shown, in order
    // The caption of the party label; the test also derives from it which CGC field the edit must
    // be bound to.
    const char* parte;
    // transporteCompleto is read only when complemento is true, because the transport fields sit
    // in that group.
    bool complemento, transporteCompleto, ufDestino;
};

TEST_F(Cabecalho, PaginasEPaineisPelaOrigemEPelaCategoria) {
    // Most rows differ from the first by one setting. Turning stock off removes TabSheet2 and a
    // complement note brings it back; services or freight put TabSheet10 in its place; origin F
    // shows TabSheet7; a return shows TabSheet4; without the fiscal book TabSheet3 goes.
    const CasoPaginas casos[] = {
        {"suprimento", "M", "", false, "", {"TabSheet1", "TabSheet2", "TabSheet3"}, "Fornecedor", false, false, false},
        {"sem estoque nem complemento", "M", "ESTOQUE = 0", false, "", {"TabSheet1", "TabSheet3"}, "Fornecedor", false,
         false, false},
        {"complemento sem estoque", "M", "ESTOQUE = 0, NOTA_COMPLEMENTO = 1", false, "",
         {"TabSheet1", "TabSheet2", "TabSheet3"}, "Fornecedor", false, false, false},
        {"serviços", "M", "SERVICOS = 1", false, "", {"TabSheet1", "TabSheet10", "TabSheet3"}, "Fornecedor", false,
         false, false},
        {"frete", "M", "FRETE = 1", false, "", {"TabSheet1", "TabSheet10", "TabSheet3"}, "Fornecedor", true, false,
         true},
        {"importação", "M", "IMPORTACAO = 1", false, "", {"TabSheet1", "TabSheet2", "TabSheet3"}, "Fornecedor", true,
         true, false},
        {"produtor sem espécies", "F", "", false, "", {"TabSheet1", "TabSheet7", "TabSheet3"}, "Fornecedor", true,
         false, false},
        {"sem livro nem débito", "M", "LIVRO_FISCAL = 0", false, "", {"TabSheet1", "TabSheet2"}, "Fornecedor", false,
         false, false},
        {"categoria de devolução", "M", "DEVOLUCAO = 1", false, "", {"TabSheet1", "TabSheet2", "TabSheet3"}, "Cliente",
         false, false, false},
        {"nota de devolução", "M", "", true, "", {"TabSheet1", "TabSheet4", "TabSheet3"}, "Cliente", false, false,
         false},
        {"financeiro configurado", "M", "", false, "DATA_SISTEMA_CUSTO_NE = SYSDATE",
         {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet9"}, "Fornecedor", false, false, false},
    };
    for (const CasoPaginas& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new category for each case, so the clauses do not pile up on one row.
        const long long categoria = fx.categoria({});
        if (*c.categoria)
            banco.executa(std::string("UPDATE VELTA_MAT.CATEGORIA_NOTA_ENTRADA SET ") + c.categoria +
                              " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1",
                          {core::Variant(categoria)});
        banco.executa(std::string("UPDATE VELTA.CONFIG_VELTA SET DATA_SISTEMA_CUSTO_NE = NULL") +
                      (*c.configuracao ? std::string(", ") + c.configuracao : std::string()));
        const NotaCriada n = nota({.categoria = categoria, .origem = c.origem, .devolucao = c.devolucao});
        noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
            std::vector<std::string> vistas;
            // The pages are listed in the order the expectations use. A page left out of this list
            // would go unchecked, so a new one has to be added here.
            for (ui::TabSheet* p : {h.TabSheet1, h.TabSheet2, h.TabSheet7, h.TabSheet8, h.TabSheet4, h.TabSheet10,
                                    h.TabSheet3, h.TabSheet9, h.TabSheetRateioFrete})
                if (p->tabVisible()) vistas.push_back(p->name());
            EXPECT_EQ(vistas, c.paginas);
            EXPECT_EQ(h.Label_Parte->caption(), c.parte);
            // The edit is the same for both parties; its binding moves between the client's and
            // the supplier's CGC along with the caption.
            EXPECT_EQ(h.DBEdit_CgcFornecedor->dataField(), std::string(c.parte) == "Cliente" ? "CGC_CLIENTE"
                                                                                            : "CGC_FORNECEDOR");
            EXPECT_EQ(h.GroupBoxComplemento->visible(), c.complemento);
            // Inside a hidden group these controls are not on view anyway, so they are checked
            // only when the group shows.
            if (c.complemento) {
                EXPECT_TRUE(h.DBCombo_ModalidadeFrete->visible());
                EXPECT_EQ(h.DBEdit_ModalidadeTransporte->visible(), c.transporteCompleto);
            }
            EXPECT_EQ(h.DBCombo_UFDestino->visible(), c.ufDestino);
            // A supply invoice needs both conditions: origin M and not being a customer return.
            EXPECT_EQ(h.nota_suprimento, std::string(c.origem) == "M" && !c.devolucao);
            // The database package has to answer the same as the header's flag, 1 for a supply
            // invoice and 0 for another.
            EXPECT_EQ(banco.valor("SELECT VELTA_MAT.PKG_NOTA_ENTRADA.GET_NOTA_SUPRIMENTO FROM DUAL").toInt(),
                      h.nota_suprimento ? 1 : 0);
            // A supplier's note of a return category shows without its
            // supplier's CGC; that is the opening's own change, which closing
            // lets go unasked.
            if (std::string(c.parte) == "Cliente" && !c.devolucao) {
                EXPECT_TRUE(h.Nota().fieldByName("CGC_FORNECEDOR").isNull());
            }
            if (c.devolucao) {
                // On a customer return the other taxes can be looked at but not added, changed or
                // excluded.
                EXPECT_FALSE(h.b_adiciona_outra->enabled());
                EXPECT_FALSE(h.b_exclui_outra->enabled());
                EXPECT_FALSE(h.b_modifica_outra->enabled());
            }
        });
    }
}

TEST_F(Cabecalho, ModeloDeEnergiaEChaveDeAcesso) {
    // Gives the company a connection type of 2 and a tension group of 3, the values the header can
    // fall back on.
    banco.executa("INSERT INTO VELTA_MAT.PARAMETRO_MATERIAIS (CODIGO_EMPRESA, CODIGO_TIPO_LIGACAO, CODIGO_GRUPO_TENSAO) "
                  "VALUES (:1, 2, 3)",
                  {core::Variant(empresa)});
    const NotaCriada n = nota();
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        db::DataSet& d = h.Nota();
        struct Caso {
            const char* modelo;
            bool energia;
            double ligacao;
        };
        // The starting value is the opposite of the expected one: model 28 starts at 0 and must
        // take the company's 2, model 55 starts at 4 and must be emptied, which reads as 0.
        for (const Caso& c : {Caso{"28", true, 2}, Caso{"55", false, 0}}) {
            SCOPED_TRACE(c.modelo);
            d.fieldByName("CODIGO_MODELO_DOCUMENTO").setAsString(c.modelo);
            d.fieldByName("CODIGO_TIPO_LIGACAO").setAsFloat(c.energia ? 0 : 4);
            h.ConfiguraLigacaoTensao();
            EXPECT_EQ(h.PanelEnergia->visible(), c.energia);
            EXPECT_DOUBLE_EQ(d.fieldByName("CODIGO_TIPO_LIGACAO").asFloat(), c.ligacao);
        }
        // An unknown model is refused with a warning, and it must leave no model key and no access
        // key field to fill.
        d.fieldByName("CODIGO_MODELO_DOCUMENTO").setAsString("XX");
        ui.onMessage("Modelo do Documento inválido ou não cadastrado!").ofType(ui::MsgDlgType::Warning);
        EXPECT_THROW(h.DBEdtModeloDocumentoExit(h.DBEdtModeloDocumento), core::Abort);
        EXPECT_TRUE(d.fieldByName("ID_MODELO_DOCUMENTO_EFD").isNull());
        EXPECT_FALSE(h.DBEdit_ChaveAcessoNFe->enabled());
        d.fieldByName("CODIGO_MODELO_DOCUMENTO").setAsString("55");
        // A valid model after the refused one brings the key back and enables the access key, so
        // the refusal does not stick.
        h.DBEdtModeloDocumentoExit(h.DBEdtModeloDocumento);
        EXPECT_FALSE(d.fieldByName("ID_MODELO_DOCUMENTO_EFD").isNull());
        EXPECT_TRUE(h.DBEdit_ChaveAcessoNFe->enabled());
        // The fields changed above are still unsaved, so closing the header asks once and the No
        // discards them.
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo);
    });
}

// ---------------------------------------------------------------- saving and closing

TEST_F(Cabecalho, GravarComESemRenumerarAuditoriaSoQuandoONumeroMuda) {
    // With this setting at 0, a renumbering must still leave its line in the log.
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET ATIVA_LOG_AUDITORIA = 0");
    struct Caso {
        const char* nome;
        long long novoNumero;   // 0: the number stays
        int linhas;
    };
    // Both cases change the observations, so both are real saves; the number is what decides
    // whether a line is logged.
    const Caso casos[] = {{"mesmo número", 0, 0}, {"renumerada", 7007, 1}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The log is emptied first, so the count below belongs to this save.
        banco.executa("DELETE FROM VELTA.LOG_VELTA");
        const NotaCriada n = nota({.numero = 3003});
        // The list is driven directly because this script has to end in a click on B_Grava, while
        // noCabecalho ends by closing the header.
        naLista([&](TF_NotasEntrada& l) {
            vaiPara(l, n.sequencial);
            ui.onModal("F_NotasEntradaDetalhe")
                .run([&](ui::Form&) {
                    db::DataSet& d = F_NotasEntradaDetalhe->Nota();
                    // The old number is taken when the header opens. It has to be kept before the
                    // field is edited, as the log text needs both numbers.
                    EXPECT_EQ(F_NotasEntradaDetalhe->numero_antigo, 3003);
                    d.fieldByName("OBSERVACOES").setAsString("conferida");
                    if (c.novoNumero) d.fieldByName("NOTA_ENTRADA").setAsFloat(double(c.novoNumero));
                })
                .click("B_Grava");
            l.B_Altera->click();
        });
        EXPECT_EQ(numero("SELECT COUNT(*) FROM VELTA.LOG_VELTA WHERE FORM = 'F_NotasEntradaDetalhe'"), c.linhas);
        // The text is read only where a line is expected, since otherwise the log is empty.
        if (c.linhas) {
            const std::string texto = banco.valor("SELECT OBSERVACAO FROM VELTA.LOG_VELTA").toString();
            // Searched as part of the text, because the user's name follows it.
            EXPECT_NE(texto.find("(Alteração) Numero Antigo da Nota: 3003 - Numero Novo da Nota: 7007 - Usuário: "),
                      std::string::npos)
                << texto;
        }
        // The observation must be stored in both cases, which shows that the missing log line does
        // not come from a missing save.
        EXPECT_EQ(banco.valor("SELECT OBSERVACOES FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                              {core::Variant(n.sequencial)})
                      .toString(),
                  "conferida");
    }
}

TEST_F(Cabecalho, FecharComAlteracoesPerguntaEObedeceAsTresRespostas) {
    struct Caso {
        const char* nome;
        ui::ModalResult resposta;
        bool fecha;
        const char* gravado;
    };
    // Yes stores and closes, No closes without storing, and Cancel keeps the header open with the
    // database untouched.
    const Caso casos[] = {{"sim grava", ui::mrYes, true, "nova"},
                          {"não descarta", ui::mrNo, true, "antiga"},
                          {"cancelar fica", ui::mrCancel, false, "antiga"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const NotaCriada n = nota();
        banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET OBSERVACOES = 'antiga' WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                      {core::Variant(n.sequencial)});
        noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
            h.Nota().fieldByName("OBSERVACOES").setAsString("nova");
            ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(c.resposta);
            ui::CloseAction acao = ui::CloseAction::Hide;
            // The close handler is called directly with the action at Hide; it says that the
            // header must stay by changing the action to None.
            h.FormClose(&h, acao);
            EXPECT_EQ(acao != ui::CloseAction::None, c.fecha);
            if (!c.fecha) {
                // After Cancel the typed text is still in the row, so the close made by
                // noCabecalho asks again and needs an answer of its own.
                EXPECT_EQ(h.Nota().fieldByName("OBSERVACOES").asString(), "nova");
                ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo);
            }
        });
        // Read after the header has gone: the typed value after Yes, and the original one after No
        // and after Cancel.
        EXPECT_EQ(banco.valor("SELECT OBSERVACOES FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                              {core::Variant(n.sequencial)})
                      .toString(),
                  c.gravado);
    }
}

TEST_F(Cabecalho, FecharDepoisDeGravarUmaLinhaDeImpostoValidaATributacao) {
    const NotaCriada n = nota();
    // The stored ICMS line no longer matches the items: the validation refuses it.
    banco.executa("UPDATE VELTA_MAT.TRIBUTACAO_ENTRADA SET IMPOSTO_CREDITADO = 999 WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                  "AND CODIGO_TIPO_IMPOSTO = 1 AND CODIGO_TIPO_TRIBUTACAO = 1",
                  {core::Variant(n.sequencial)});
    // The case without a saved line runs first, on the same mismatched invoice, and shows that the
    // mismatch alone does not stop the close.
    for (bool alterou : {false, true}) {
        SCOPED_TRACE(alterou ? "linha gravada" : "sem linha gravada");
        noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
            EXPECT_FALSE(h.alterou_tributacao);
            if (alterou) {
                db::Query& q = *h.Q_Grid_Tributacao;
                q.edit();
                // The remark has no bearing on the amounts; posting the line is what raises the
                // flag.
                q.fieldByName("OBSERVACOES").setAsString("conferido");
                q.post();
                EXPECT_TRUE(h.alterou_tributacao);
                EXPECT_EQ(q.fieldByName("TRIBUTACAO").asString(), "Tributado");
            }
            ui::CloseAction acao = ui::CloseAction::Hide;
            // The stored 999 disagrees with the items. The handler finds out only when a tax line
            // was posted in this header.
            if (alterou) EXPECT_ANY_THROW(h.FormClose(&h, acao));
            else EXPECT_NO_THROW(h.FormClose(&h, acao));
            // The flag is lowered and the cached remark dropped, so that the close made by
            // noCabecalho is not refused as well.
            h.alterou_tributacao = false;
            h.Q_Grid_Tributacao->cancelUpdates();
        });
    }
}

TEST_F(Cabecalho, FecharComRateioDeCustoDiferenteDoTotalSoNaPaginaFinanceira) {
    // This date makes the financial page visible, as the page test above shows.
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET DATA_SISTEMA_CUSTO_NE = SYSDATE");
    const NotaCriada n = nota();
    // The cost share of 50 is set against an invoice total of 100.
    banco.executa("INSERT INTO VELTA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, VALOR) "
                  "VALUES (1, :1, 50)",
                  {core::Variant(n.sequencial)});
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        ASSERT_TRUE(h.TabSheet9->tabVisible());
        ui::CloseAction acao = ui::CloseAction::Hide;
        EXPECT_NO_THROW(h.FormClose(&h, acao));   // the page is not on view
        // From here the page is on view, and the same difference that passed a moment ago now
        // stops the close.
        h.PageControl1->selectPage(h.TabSheet9);
        // The amounts appear with two decimals and a comma, and the line break is part of the
        // expected text.
        ui.onMessage("O total do rateio custo ( 50,00 ) não confere com o \nvalor da nota ( 100,00 ) !")
            .ofType(ui::MsgDlgType::Error);
        EXPECT_THROW(h.FormClose(&h, acao), core::Abort);
        // The refusal leaves the user on the page where the share can be corrected.
        EXPECT_EQ(h.PageControl1->activePage(), h.TabSheet9);
        // Going back to the first page lets the header close, since the share is checked only
        // while its own page is on view.
        h.PageControl1->setActivePage(h.TabSheet1);
    });
}

TEST_F(Cabecalho, DescontoAlteradoReparteUmaVezPorAlteracao) {
    const char* somaDescontos =
        "SELECT NVL(SUM(VALOR_DESCONTO), 0) FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1";
    // One exit from the discount field: the value typed and the sum of the items' discounts
    // expected after it.
    struct Passo {
        double desconto;
        double repartido;   // the items' discount afterwards
    };
    struct Caso {
        const char* nome;
        const char* marca;   // TRIBUTACAO_ALTERADA_MANUAL of the items
        std::vector<Passo> passos;
    };
    // The header opens with a discount of 0. Typing 10 shares out 10. Going back to 0 equals the
    // value at opening, so nothing is shared and the items keep 10. Typing 5 differs again and
    // gives 5. With null marks the items stay at 0.
    const Caso casos[] = {
        {"marcas zeradas", "0", {{10, 10}, {0, 10}, {5, 5}}},
        {"marcas nulas: nunca", "NULL", {{10, 0}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Two items, so the discount really has to be divided; the sum is what the steps check.
        const NotaCriada n = nota({.itens = {{}, {}}});
        banco.executa(std::string("UPDATE VELTA_MAT.ITEM_ENTRADA SET TRIBUTACAO_ALTERADA_MANUAL = ") + c.marca +
                          " WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                      {core::Variant(n.sequencial)});
        noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
            for (const Passo& p : c.passos) {
                h.Nota().fieldByName("DESCONTOS").setAsFloat(p.desconto);
                h.DBEdit_DescontosExit(h.DBEdit_Descontos);
                // Half a cent of tolerance, because the figure is a sum of the items' shares.
                EXPECT_NEAR(numero(somaDescontos, {core::Variant(n.sequencial)}), p.repartido, 0.005) << p.desconto;
                // After a re-apportion the next exit compares with the discount at showing again.
                if (std::string(c.marca) == "0") {
                    // Both values are level again after each exit, so one change is not shared out
                    // twice.
                    EXPECT_DOUBLE_EQ(h.new_descontos, h.old_descontos);
                }
            }
            // True only for the null marks, whose single step leaves a discount of 10 unsaved in
            // the header; closing then asks.
            if (h.Nota().fieldByName("DESCONTOS").asFloat() != 0 && c.passos.size() == 1)
                ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo);
        });
    }
}

TEST_F(Cabecalho, DescontoComTributacaoManualPerguntaENaoDevolveODesconto) {
    const NotaCriada n = nota();
    // A mark of 1 says the item's taxes were changed by hand, so sharing the discount has to ask
    // first.
    banco.executa("UPDATE VELTA_MAT.ITEM_ENTRADA SET TRIBUTACAO_ALTERADA_MANUAL = 1 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                  {core::Variant(n.sequencial)});
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        h.Nota().fieldByName("DESCONTOS").setAsFloat(10);
        // Matched by its opening words, not by the whole message.
        ui.onMessageContaining("Existem tributações que foram alteradas manualmente").answer(ui::mrNo);
        h.DBEdit_DescontosExit(h.DBEdit_Descontos);
        // Answering No puts the field back from 10 to the 0 it had when the header opened.
        EXPECT_DOUBLE_EQ(h.Nota().fieldByName("DESCONTOS").asFloat(), 0);
    });
}

// ---------------------------------------------------------------- lookups

struct CasoBusca {
    const char* nome;
    // The exit handler as a pointer to member, so one loop can run different handlers.
    void (TF_NotasEntradaDetalhe::*saida)(ui::Component*);
    const char* campo;
    core::Variant valor;
    // The field that receives the description of the value found.
    const char* descricao;
    const char* esperado;   // nullptr: the description is empty
    const char* mensagem;   // the refusal, or nullptr
};

TEST_F(Cabecalho, SaidasDosCamposDeBusca) {
    banco.executa("INSERT INTO VELTA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, RAZAO_SOCIAL) "
                  "VALUES (40, 1, 'TRANSPORTES LIGEIRO')");
    banco.executa("INSERT INTO VELTA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO) "
                  "VALUES (501, 'MANUTENCAO', 1, 1)");
    // Number 502 exists but is inactive; 503, used below, is not inserted at all.
    banco.executa("INSERT INTO VELTA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO) "
                  "VALUES (502, 'ANTIGO', 0, 1)");
    banco.executa("INSERT INTO VELTA_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO) VALUES (61, 'LOJA', 1)");
    banco.executa("INSERT INTO VELTA_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO) VALUES (62, 'FECHADA', 0)");
    // Kept in a named string because the table of cases holds its c_str(), which must stay valid
    // while the cases run.
    const std::string razao = banco.valor("SELECT RAZAO_SOCIAL FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1",
                                          {core::Variant(empresa)})
                                  .toString();
    using T = TF_NotasEntradaDetalhe;
    // An unknown or empty company or carrier just leaves the description empty. An inactive
    // commitment or cost object is refused although its description is filled in. An unknown
    // commitment passes quietly, while an unknown cost object gets the same refusal as an inactive
    // one.
    const CasoBusca casos[] = {
        {"empresa conhecida", &T::DBEdit5Exit, "CODIGO_EMPRESA", core::Variant(empresa), "RAZAO_SOCIAL_EMPRESA",
         razao.c_str(), nullptr},
        {"empresa desconhecida", &T::DBEdit5Exit, "CODIGO_EMPRESA", core::Variant(999), "RAZAO_SOCIAL_EMPRESA", nullptr,
         nullptr},
        {"empresa vazia", &T::DBEdit5Exit, "CODIGO_EMPRESA", core::Variant(), "RAZAO_SOCIAL_EMPRESA", nullptr, nullptr},
        {"transportadora conhecida", &T::DBEdit_TransportadoraExit, "SEQUENCIAL_TRANSPORTADORA", core::Variant(40),
         "RAZAO_SOCIAL_TRANSPORTADORA", "TRANSPORTES LIGEIRO", nullptr},
        {"transportadora desconhecida", &T::DBEdit_TransportadoraExit, "SEQUENCIAL_TRANSPORTADORA", core::Variant(41),
         "RAZAO_SOCIAL_TRANSPORTADORA", nullptr, nullptr},
        {"transportadora vazia", &T::DBEdit_TransportadoraExit, "SEQUENCIAL_TRANSPORTADORA", core::Variant(),
         "RAZAO_SOCIAL_TRANSPORTADORA", nullptr, nullptr},
        {"empenho ativo", &T::DBEdit_EmpenhoExit, "CODIGO_EMPENHO", core::Variant(501), "DESCRICAO_EMPENHO",
         "MANUTENCAO", nullptr},
        {"empenho desativado", &T::DBEdit_EmpenhoExit, "CODIGO_EMPENHO", core::Variant(502), "DESCRICAO_EMPENHO",
         "ANTIGO", "Empenho Desativado!!"},
        {"empenho desconhecido", &T::DBEdit_EmpenhoExit, "CODIGO_EMPENHO", core::Variant(503), "DESCRICAO_EMPENHO",
         nullptr, nullptr},
        {"objeto ativo", &T::DBEdit_ObjetoCustoExit, "CODIGO_OBJETO_CUSTO", core::Variant(61), "DESCRICAO_OBJETO_CUSTO",
         "LOJA", nullptr},
        {"objeto inativo", &T::DBEdit_ObjetoCustoExit, "CODIGO_OBJETO_CUSTO", core::Variant(62),
         "DESCRICAO_OBJETO_CUSTO", "FECHADA", "Objeto de Custo não esta Ativo!!"},
        {"objeto desconhecido", &T::DBEdit_ObjetoCustoExit, "CODIGO_OBJETO_CUSTO", core::Variant(63),
         "DESCRICAO_OBJETO_CUSTO", nullptr, "Objeto de Custo não esta Ativo!!"},
        {"modalidade desconhecida", &T::DBEdit_ModalidadeTransporteExit, "CODIGO_MODALIDADE_TRANSPORTE",
         core::Variant("ZZ"), "DESCRICAO_MODALIDADE_TRANSP", nullptr, "Modalidade de Transporte não encontrada!"},
    };
    const NotaCriada n = nota();
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        db::DataSet& d = h.Nota();
        for (const CasoBusca& c : casos) {
            SCOPED_TRACE(c.nome);
            // Cleared first, so a description left by the case before cannot satisfy the check.
            d.fieldByName(c.descricao).clear();
            d.fieldByName(c.campo).setValue(c.valor);
            if (c.mensagem) {
                ui.onMessage(c.mensagem);
                // The member pointer is called on h and also receives h as the sender.
                EXPECT_THROW((h.*c.saida)(&h), core::Abort);
            } else {
                (h.*c.saida)(&h);
            }
            // The description is checked after refusals too, because the handler fills it in
            // before it raises Abort.
            if (c.esperado) EXPECT_EQ(d.fieldByName(c.descricao).asString(), c.esperado);
            else EXPECT_TRUE(d.fieldByName(c.descricao).asString().empty());
        }
        // A supplier's CGC names the supplier; one nobody has clears the party.
        const std::string cgc = banco.valor("SELECT CGC FROM VELTA_MAT.FORNECEDOR").toString();
        for (const std::string& valor : {cgc, std::string("00.000.000/0000-00")}) {
            d.fieldByName("CGC_FORNECEDOR").setAsString(valor);
            h.DBEdit_CgcFornecedorExit(h.DBEdit_CgcFornecedor);
            // The known CGC must fill both the supplier's code and the party's name; the unknown
            // one must leave both null, even though the pass before had filled them.
            EXPECT_EQ(d.fieldByName("CODIGO_FORNECEDOR").isNull(), valor != cgc) << valor;
            EXPECT_EQ(d.fieldByName("NOME_CLIENTE_FORNECEDOR").isNull(), valor != cgc) << valor;
        }
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo);
    });
}

TEST_F(Cabecalho, NcmComecandoPor99PassaSemBuscaEOVazioERecusado) {
    const NotaCriada n = nota();
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        const struct {
            const char* ncm;
            // 99000000 passes without a row in the register. 84818099 matches the registered
            // 8481.80.99, but the dotted form itself is refused, so callers must pass plain
            // digits. An empty code is refused too.
            bool aceito;
        } casos[] = {{"99000000", true}, {"84818099", true}, {"8481.80.99", false}, {"", false}};
        for (const auto& c : casos) {
            SCOPED_TRACE(c.ncm);
            if (c.aceito) {
                EXPECT_NO_THROW(h.validaNcm(c.ncm));
            } else {
                ui.onMessage("NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação "
                             "Fiscal!");
                EXPECT_THROW(h.validaNcm(c.ncm), core::Abort);
            }
        }
    });
}

TEST_F(Cabecalho, F3PressionaABuscaHabilitadaEOValorEscolhidoPassaPelaSaida) {
    const NotaCriada n = nota();
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        db::DataSet& d = h.Nota();
        // The company and its name are emptied, so whatever stands there at the end was brought by
        // the search.
        d.fieldByName("CODIGO_EMPRESA").clear();
        d.fieldByName("RAZAO_SOCIAL_EMPRESA").clear();
        // Disabled button: F3 does nothing.
        h.b_empresa->setEnabled(false);
        // Key code 114 is F3.
        ui::Key k = 114;
        h.DBEdit5->OnKeyDown(h.DBEdit5, k, ui::ShiftState{});
        // Still empty: the key follows the button's state, so disabling the button also closes
        // this way into the search.
        EXPECT_TRUE(d.fieldByName("CODIGO_EMPRESA").isNull());
        // Enabled: the search opens; its first row (the only company) comes back.
        h.b_empresa->setEnabled(true);
        ui.onModal("F_PesquisaGlobal").click("B_OK");
        // The handler takes the key by reference and may change it, so it is set again before the
        // second press.
        k = 114;
        h.DBEdit5->OnKeyDown(h.DBEdit5, k, ui::ShiftState{});
        // Zero marks the key as used, so it is not handled a second time.
        EXPECT_EQ(k, 0);
        EXPECT_EQ(d.fieldByName("CODIGO_EMPRESA").asInteger(), empresa);
        // The search returns the code; the name is there because the chosen value went through the
        // field's exit handler.
        EXPECT_FALSE(d.fieldByName("RAZAO_SOCIAL_EMPRESA").asString().empty());
    });
}

// The rural properties of the invoice's entity, on the real dialog, from the
// button and from F3 in the edit.
TEST_F(Cabecalho, PropriedadeRuralDaEntidadePeloBotaoEPeloF3) {
    const NotaCriada n = nota();
    // The chosen property is left unsaved, so closing the header asks once.
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo);
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        db::DataSet& d = h.Nota();
        const db::Field& ent = d.fieldByName("ID_ENTIDADE");
        // An invoice without an entity counts as entity 0, and the first property is given the
        // same owner.
        const double entidade = ent.isNull() ? 0.0 : ent.asFloat();
        const char* insere = "INSERT INTO VELTA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, "
                             "ID_ENTIDADE_PROPRIETARIO, CEP, ENDERECO, NUMERO, TELEFONE) "
                             "VALUES (:1, :2, :3, '79000-000', 'ESTRADA VELHA', 'KM 5', '6733334444')";
        banco.executa(insere, {core::Variant(7), core::Variant("FAZENDA BOA VISTA"), core::Variant(entidade)});
        // This one belongs to the next entity number and must not be offered.
        banco.executa(insere, {core::Variant(8), core::Variant("FAZENDA DE OUTRO"), core::Variant(entidade + 1)});
        if (!d.isEditing()) d.edit();
        // Both controls are enabled by hand, so the search does not depend on how the page layout
        // set them for this invoice.
        h.DBEdit_PropriedadeRural->setEnabled(true);
        h.b_propriedade->setEnabled(true);
        ui.onModal("F_PesquisaGlobal5")
            .verify([](ui::Form& f) {
                auto& p = static_cast<TF_PesquisaGlobal5&>(f);
                EXPECT_EQ(p.Query1->recordCount(), 1) << "only the entity's own properties";
                // The address shown is the street and the number joined by a space, 'ESTRADA
                // VELHA' and 'KM 5'.
                EXPECT_EQ(p.Query1->fieldByName("Endereço").asString(), "ESTRADA VELHA KM 5");
            })
            .click("B_OK");
        h.b_propriedade->click();
        EXPECT_EQ(d.fieldByName("ID_PROPRIEDADE_RURAL").asInteger(), 7);
        EXPECT_EQ(d.fieldByName("PROPRIEDADE_RURAL").asString(), "FAZENDA BOA VISTA");

        // The second opening, this time by F3, is cancelled; the property chosen by the button
        // must stay in the field.
        ui.onModal("F_PesquisaGlobal5").click("B_Cancela");
        ui::Key k = ui::VK_F3;
        h.DBEdit_PropriedadeRural->OnKeyDown(h.DBEdit_PropriedadeRural, k, ui::ShiftState{});
        EXPECT_EQ(d.fieldByName("ID_PROPRIEDADE_RURAL").asInteger(), 7) << "a cancelled search changes nothing";
    });
}

// The header walked by the robot on a fixture invoice.
TEST_F(Cabecalho, PasseioDoRoboPeloCabecalho) {
    const NotaCriada n = nota();
    // The robot may change fields on its way, so the question is answered No as often as it comes.
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) { EXPECT_TRUE(framework::testing::PasseioDaTela(h)); });
}

// The other-tax line screen, opened by the header's add button, walked by
// the robot: the tax-type exit moves the focus on without a second run.
TEST_F(Cabecalho, PasseioDoRoboPelaLinhaDeOutroImposto) {
    const long long categoria = fx.categoria({});
    // Needed for the group of other taxes to show; the button clicked below is in it.
    banco.executa("UPDATE VELTA_MAT.CATEGORIA_NOTA_ENTRADA SET CONTA_DEBITO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1",
                  {core::Variant(categoria)});
    const NotaCriada n = nota({.categoria = categoria});
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        ASSERT_TRUE(h.GroupBoxOutrosImpostos->visible());
        // This screen answers to a name beginning with TF_, unlike the main tax line's
        // F_NotasEntradaDetalheTributacao; the script has to use the name as it stands.
        ui.onModal("TF_NotasEntradaDetalheOutraTributacao")
            .verify([](ui::Form& f) { EXPECT_TRUE(framework::testing::PasseioDaTela(f)); })
            .close();
        h.b_adiciona_outra->click();
    });
}

TEST_F(Cabecalho, DataDeEntradaSoSemTitulosNemItensDeMaterial) {
    struct Caso {
        const char* nome;
        bool titulo;
        bool habilitada;
    };
    // The invoices are alike except for the title, so the difference in the entry date comes from
    // it.
    for (const Caso& c : {Caso{"sem títulos", false, true}, Caso{"com título", true, false}}) {
        SCOPED_TRACE(c.nome);
        const NotaCriada n = nota();
        // A row that links the invoice to a payable title is enough to lock the entry date.
        if (c.titulo)
            banco.executa("INSERT INTO VELTA_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR) "
                          "VALUES (:1, 77)",
                          {core::Variant(n.sequencial)});
        noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) { EXPECT_EQ(h.DBEdit_Entrada->enabled(), c.habilitada); });
    }
}

// ---------------------------------------------------------------- other-tax screen

TEST_F(Cabecalho, TelaDeOutroImpostoTipoECFOP) {
    const long long categoria = fx.categoria({});
    banco.executa("UPDATE VELTA_MAT.CATEGORIA_NOTA_ENTRADA SET CONTA_DEBITO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1",
                  {core::Variant(categoria)});
    const NotaCriada n = nota({.categoria = categoria});
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        // The line screen exists as soon as the header does, so its handlers can be called without
        // showing it.
        TF_NotasEntradaDetalheOutraTributacao& o = *h.TelaOutraTributacao;
        db::Query& q = *h.Q_Outra_Tributacao;
        struct Caso {
            int tipo;
            bool aliquotaLivre;
            double aliquota;   // a fixed rate, or the typed one kept
            bool painelRetencao;
            bool destacado;
        };
        // IRRF: free rate, DIRF code; INSS: fixed 11, no code; CSLL: fixed 1, DIRF code.
        const Caso casos[] = {{5, true, 2.5, true, true}, {6, false, 11, false, true}, {7, false, 1, true, true}};
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.tipo);
            q.insert();
            q.fieldByName("ALIQUOTA").setAsFloat(2.5);
            q.fieldByName("CODIGO_TIPO_IMPOSTO").setAsInteger(c.tipo);
            // Leaving the tax type is the step that sets the rate, the panel and the check box.
            o.DBEdit4Exit(o.DBEdit4);
            EXPECT_EQ(o.DBEdit2->enabled(), c.aliquotaLivre);
            EXPECT_DOUBLE_EQ(q.fieldByName("ALIQUOTA").asFloat(), c.aliquota);
            EXPECT_EQ(o.PanelCodigoRetencao->visible(), c.painelRetencao);
            EXPECT_EQ(o.DBCheckBoxDestacado->visible(), c.destacado);
            // A new line starts with DESTACADO at 1, and leaving the tax type brings it to 0.
            EXPECT_EQ(q.fieldByName("DESTACADO").asInteger(), 0);
            q.cancel();
        }
        // A main tax typed in the edit is left alone.
        q.insert();
        q.fieldByName("CODIGO_TIPO_IMPOSTO").setAsInteger(2);
        o.DBEdit4Exit(o.DBEdit4);
        // No name was looked up for type 2, so the handler went no further with a main tax.
        EXPECT_TRUE(q.fieldByName("NOME_IMPOSTO").isNull());
        // The CFOP must be one of the invoice's items.
        q.fieldByName("CODIGO_NATUREZA_OPERACAO").setAsInteger(1102);
        // 1102 is the CFOP of the invoice's item, so it is accepted and its description filled in.
        o.DBEdit5Exit(o.DBEdit5);
        EXPECT_EQ(q.fieldByName("DESCRICAO_NATUREZA_OPERACAO").asString(), "Compra para comercialização");
        // 1101 is used by no item of this invoice and is refused.
        q.fieldByName("CODIGO_NATUREZA_OPERACAO").setAsInteger(1101);
        ui.onMessage("Natureza de Operação informada não pertence a nenhum dos itens da nota! Por favor verifique!");
        EXPECT_THROW(o.DBEdit5Exit(o.DBEdit5), core::Abort);
        // Withholding codes: empty, not permitted, permitted.
        q.fieldByName("CODIGO_TIPO_IMPOSTO").setAsInteger(5);
        q.fieldByName("CODIGO_RETENCAO").clear();
        ui.onMessage("Atenção! Código Retenção não localizado. Por favor verifique.");
        EXPECT_THROW(o.DBEdit6Exit(o.DBEdit6), core::Abort);
        // The same code that the post refuses for type 5 in the test of the other tax lines; here
        // it is stopped earlier, when the field is left.
        q.fieldByName("CODIGO_RETENCAO").setAsString("5952");
        ui.onMessage("Atenção! Este tipo de retenção não é permitido para este imposto! Verifique o cadastro de Tipo "
                     "Imposto!");
        EXPECT_THROW(o.DBEdit6Exit(o.DBEdit6), core::Abort);
        q.fieldByName("CODIGO_RETENCAO").setAsString("1708");
        o.DBEdit6Exit(o.DBEdit6);
        // The permitted code passes and gets its description.
        EXPECT_FALSE(q.fieldByName("DESCRICAO_CODIGO_RETENCAO").asString().empty());
        q.cancel();
    });
}

TEST_F(Cabecalho, TipoIPINaTelaDaLinhaSegueARecuperacaoDeIPI) {
    const NotaCriada n = nota();
    struct Caso {
        const char* nome;
        int recupera;
        int tributacao;
        bool habilitados;
        bool zerados;
    };
    // Without recovery the IPI rate is zeroed and the edits stay locked. With it, a taxed line
    // opens the edits and keeps the 5, while an exempt one locks them but leaves the rate alone.
    const Caso casos[] = {{"sem recuperação", 0, 1, false, true},
                          {"com recuperação, tributado", 1, 1, true, false},
                          {"com recuperação, isento", 1, 2, false, false}};
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        TF_NotasEntradaDetalheTributacao& t = *h.TelaTributacao;
        db::Query& q = *h.Q_Grid_Tributacao;
        t.MainTable = &q;
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            // Changed while the header is open, so the click handler has to pick up the new
            // setting by itself.
            banco.executa("UPDATE VELTA.CONFIG_VELTA SET RECUPERA_IPI = :1", {core::Variant(c.recupera)});
            // Both edits are locked before each case, so finding them enabled can only come from
            // the click.
            for (ui::data::DBEdit* e : {t.DBEdit7, t.DBEdit8}) e->setEnabled(false);
            t.cxDBRadioGroup1->setEnabled(false);
            q.edit();
            q.fieldByName("CODIGO_TIPO_IMPOSTO").setAsInteger(2);
            q.fieldByName("CODIGO_TIPO_TRIBUTACAO").setAsInteger(c.tributacao);
            q.fieldByName("ALIQUOTA").setAsFloat(5);
            // The group is off while the fields are being set and on just for the call.
            t.cxDBRadioGroup1->setEnabled(true);
            t.cxDBRadioGroup1Click(t.cxDBRadioGroup1);
            EXPECT_EQ(t.DBEdit7->enabled(), c.habilitados);
            EXPECT_EQ(t.DBEdit8->enabled(), c.habilitados);
            EXPECT_DOUBLE_EQ(q.fieldByName("ALIQUOTA").asFloat(), c.zerados ? 0 : 5);
            if (c.habilitados) {
                // DBEdit5 stays locked even in the case that opens the other two.
                EXPECT_FALSE(t.DBEdit5->enabled());
            }
            q.cancel();
        }
        t.cxDBRadioGroup1->setEnabled(false);
    });
}

TEST_F(Cabecalho, ModificaDaLinhaPrincipalGravaSoAObservacao) {
    const NotaCriada n = nota();
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        h.PageControl1->selectPage(h.TabSheet3);
        ASSERT_TRUE(h.b_update_tributacao->enabled());
        ui.onModal("F_NotasEntradaDetalheTributacao")
            .verify([&](ui::Form&) {
                // On a main tax line the tax type and DBEdit6 are locked and DBEdit9, which holds
                // the remark, is open.
                EXPECT_FALSE(h.TelaTributacao->cxDBRadioGroup1->enabled());
                EXPECT_FALSE(h.TelaTributacao->DBEdit6->enabled());
                EXPECT_TRUE(h.TelaTributacao->DBEdit9->enabled());
                EXPECT_EQ(h.TelaTributacao->nota_devolucao, 0);
            })
            .setText("DBEdit9", "base conferida")
            .click("B_Grava");
        h.b_update_tributacao->click();
        // Saving through the screen raises the same flag as a direct post, so closing will
        // validate the taxes. The remark does not touch the amounts, so the header still closes.
        EXPECT_TRUE(h.alterou_tributacao);
        EXPECT_TRUE(h.Q_Grid_Tributacao->active());
    });
    // One line must carry the remark: the current one was changed and the others were left alone.
    EXPECT_EQ(numero("SELECT COUNT(*) FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                     "AND OBSERVACOES = 'base conferida'",
                     {core::Variant(n.sequencial)}),
              1);
}

TEST_F(Cabecalho, EmpresaDoParaguaiMostraTimbradoECaptionIVA) {
    // The country decides the captions and which tax controls are enabled, so it is set before the
    // header opens.
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET CODIGO_PAIS_EMPRESA = 5860");
    const NotaCriada n = nota();
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        EXPECT_TRUE(h.PanelTimbrado->visible());
        EXPECT_EQ(h.GroupBoxTributacao->caption(), "IVA");
        // Under this country the main tax line cannot be changed, either by the button or by the
        // menu entry.
        EXPECT_FALSE(h.b_update_tributacao->enabled());
        EXPECT_FALSE(h.ModificaTributacao1->enabled());
        // The grid column is still found by its field name, ICMS; only its title changes.
        EXPECT_EQ(h.DBGrid_Itens->columnByField("ICMS")->titleCaption(), "IVA");
    });
    // The same invoice is opened again under country 55, which shows that none of the earlier
    // captions or locks carries over.
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET CODIGO_PAIS_EMPRESA = 55");
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        EXPECT_FALSE(h.PanelTimbrado->visible());
        EXPECT_EQ(h.GroupBoxTributacao->caption(), "ICMS/IPI/PIS/COFINS/ISS");
        EXPECT_TRUE(h.b_update_tributacao->enabled());
    });
}

TEST_F(Cabecalho, OutroImpostoDeDevolucaoSoSeVe) {
    const NotaCriada n = nota({.devolucao = true});
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        TF_NotasEntradaDetalheOutraTributacao& o = *h.TelaOutraTributacao;
        // FormShow is called without opening the screen, so the dataset is tied by hand and a row
        // is inserted for the screen to show.
        o.MainTable = h.Q_Outra_Tributacao;
        h.Q_Outra_Tributacao->insert();
        o.FormShow(&o);
        // The list type is named because the controls are of different classes and share the base
        // ui::Control.
        for (ui::Control* c : std::initializer_list<ui::Control*>{o.DBEdit1, o.DBEdit4, o.DBEdit5, o.b_imposto,
                                                                 o.btnNatureza, o.B_Grava})
            EXPECT_FALSE(c->enabled()) << c->name();
        // Leaving must stay possible when nothing else can be done.
        EXPECT_TRUE(o.B_Sair->enabled());
        EXPECT_FALSE(o.DBCheckBoxDestacado->visible());
        h.Q_Outra_Tributacao->cancel();
    });
}

TEST_F(Cabecalho, NovoEscondidoEDivergenciaPermaneceEmEdicao) {
    const NotaCriada n = nota();
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        // Both ways of starting a new invoice are hidden when an existing one is being changed.
        EXPECT_FALSE(h.B_Novo->visible());
        EXPECT_FALSE(h.Novo1->visible());
        // An invoice with divergences: the action stops before any save.
        h.Nota().fieldByName("SITUACAO").setAsString("D");
        // The handler is called directly because its button is hidden. Situation D makes it stop
        // before a save.
        EXPECT_THROW(h.B_NovoClick(h.B_Novo), core::Abort);
        EXPECT_EQ(h.Nota().state(), db::DataSetState::Edit);
        // The row is still in edit and nothing was posted, so the changed situation exists on the
        // screen alone.
        EXPECT_FALSE(h.Nota().updatesPending());
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo);
    });
}

TEST_F(Cabecalho, ModalidadeDeTransporteMostraOuEscondeAPlaca) {
    // The values follow the table's column order; the last one says whether this transport uses a
    // licence plate.
    banco.executa("INSERT INTO VELTA_MAT.MODALIDADE_TRANSPORTE VALUES (1, 'ROD', 'RODOVIARIO', 1)");
    banco.executa("INSERT INTO VELTA_MAT.MODALIDADE_TRANSPORTE VALUES (2, 'AER', 'AEREO', 0)");
    const NotaCriada n = nota();
    noCabecalho(n, [&](TF_NotasEntradaDetalhe& h) {
        db::DataSet& d = h.Nota();
        struct Passo {
            const char* codigo;   // "" : cleared
            bool placa;
            const char* descricao;
        };
        // The order shows both directions: the plate appears with ROD, goes away with AER and
        // stays away when the code is emptied.
        for (const Passo& p : {Passo{"ROD", true, "RODOVIARIO"}, Passo{"AER", false, "AEREO"}, Passo{"", false, ""}}) {
            SCOPED_TRACE(p.codigo);
            if (*p.codigo) d.fieldByName("CODIGO_MODALIDADE_TRANSPORTE").setAsString(p.codigo);
            else d.fieldByName("CODIGO_MODALIDADE_TRANSPORTE").clear();
            // An empty code is not refused, unlike the unknown code in the lookup test; it just
            // empties the description.
            h.DBEdit_ModalidadeTransporteExit(h.DBEdit_ModalidadeTransporte);
            EXPECT_EQ(h.DBEdit_Placa->visible(), p.placa);
            EXPECT_EQ(h.Label_Placa->visible(), p.placa);
            EXPECT_EQ(d.fieldByName("DESCRICAO_MODALIDADE_TRANSP").asString(), p.descricao);
        }
        // After the last step, with the code emptied, the key found for AER must be gone too, or
        // the invoice would keep a transport the screen no longer shows.
        EXPECT_TRUE(d.fieldByName("ID_MODALIDADE_TRANSPORTE").isNull());
        EXPECT_EQ(d.fieldByName("UTILIZA_PLACA").asInteger(), 0);
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo);
    });
}

} // namespace
