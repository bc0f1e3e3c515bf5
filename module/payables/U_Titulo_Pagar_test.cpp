// The payable-title list on fixture titles: the state boxes, the search, the
// row rules and the layout of the screen.
#include "U_Titulo_Pagar.h"

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/errors.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/RoboTelas.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/demo/logotipo.h"
#include "suitedb/testing/demo_aberta.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "report/document.h"
#include "report/output.h"
#include "report/model.h"
#include "ui/testing/screen_check.h"

namespace {

// Records what the list asks of the detail screen.
class DetalheFalso : public DetalheTituloPagar {
public:
    void setAtivaOuDesativa(int v) override { ativa = v; }
    void habilitaParcela(bool v) override { parcela = v; }
    // Performs the insert for real, so the defaults of a new title run; AlteraRegistro below only
    // notes the call and does not put the row in edit.
    void NovoRegistro(db::Query* t) override { passos += "novo;"; t->insert(); }
    void AlteraRegistro(db::Query*) override { passos += "altera;"; }
    // The delete is real as well, so the rules before a delete apply to it.
    void ExcluiRegistro(db::Query* t) override { passos += "exclui;"; t->remove(); }
    void MostraSomenteLeitura() override { passos += "leitura;"; }
    void ReabreTotal(double chave) override { total = chave; }
    // Lets a test switch the due-date term check on and off without creating cost rows.
    bool TemCusto() override { return custo; }
    void GeraCustoTituloPagar() override { passos += "custo;"; }
    void BloqueiaEmpresa() override { passos += "empresa;"; }
    bool AdiantamentoFornecedorDetalhe() override { return false; }
    void HabilitaOrigens(const Pagar::OrigensHabilitadas& o) override { origens = o; }
    void desabilita_origem_avulso() override { passos += "avulso;"; }

    // Starts at -1, which is neither of the values the list sends, so a test can see that the call
    // never came.
    int ativa = -1;
    bool parcela = false, custo = false;
    double total = 0;
    // The calls are appended in order, each closed by a semicolon, so one comparison checks both
    // which calls came and in what sequence.
    std::string passos;
    Pagar::OrigensHabilitadas origens;
};

// Sets up three titles for one company: an open one of 300, an overdue one of 150 and a settled
// one of 200. The tests name them by key. Expected keys are compared in order, and aberto comes
// before vencido although it falls due later.
class ListaTitulos : public framework::testing::TelaTeste {
protected:
    ListaTitulos() : fx(banco.database()) {
        empresa = fx.empresa({.razaoSocial = "DISTRIBUIDORA EXEMPLO LTDA"});
        fx.permitirEmpresa(banco.usuario(), empresa);
        // Makes the new company the session's company, which a new title takes as its default.
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {core::Variant(empresa)});
        // Without this permission the fixture titles would neither show in the list nor pass the
        // species rule before a post.
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_TITULO_USUARIO (SEQUENCIAL_ESPECIE_TITULO, USUARIO) VALUES (1, :1)", {core::Variant(banco.usuario())});
        // The day comes from the database rather than from the test process, so the due dates are
        // counted from the server's date; the time is cut off.
        hoje = core::dateOf(banco.valor("SELECT SYSDATE FROM DUAL").toDateTime());
        fx.fornecedor({.razaoSocial = "FRIGORIFICO MODELO S.A."});
        aberto = fx.titulo({.origem = "D", .valor = 300, .vencimento = hoje + 5});
        vencido = fx.titulo({.origem = "D", .valor = 150, .vencimento = hoje - 5});
        // This title differs in two ways: its origin is one the list refuses to delete, and the
        // payment below covers its full 200, which settles it.
        pago = fx.titulo({.origem = "M", .valor = 200, .vencimento = hoje + 2});
        fx.pagamento(pago, {.valor = 200});
        // A user without an employee row sees only the titles they created, so all three are made
        // the test user's own.
        banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET USUARIO_CRIACAO = :1", {core::Variant(banco.usuario())});
    }
    ~ListaTitulos() override {
        // Some tests free the form themselves inside a loop, so this relies on free() also
        // clearing the global pointer.
        if (F_Titulo_Pagar) F_Titulo_Pagar->free();
    }
    // The form is created and also shown. That matters: a list that is only created still has
    // v_origem "O", and deletes are then judged as coming from the invoice header.
    TF_Titulo_Pagar& lista() {
        ui::application().createForm(F_Titulo_Pagar);
        F_Titulo_Pagar->show();
        return *F_Titulo_Pagar;
    }
    // Walks the list in its own order and leaves the cursor at the end, so a test that needs a
    // certain row has to locate it afterwards.
    static std::vector<long long> chaves(TF_Titulo_Pagar& l) {
        std::vector<long long> r;
        db::Query& q = *l.Q_TituloPagar;
        for (q.first(); !q.eof(); q.next()) r.push_back(q.fieldByName("SEQUENCIAL_TITULO_PAGAR").asLargeInt());
        return r;
    }

    suitedb::testing::Fixture fx;
    int empresa = 0;
    core::DateTime hoje = 0;
    long long aberto = 0, vencido = 0, pago = 0;
};

TEST_F(ListaTitulos, CaixasDeSituacao) {
    TF_Titulo_Pagar& l = lista();
    struct Caso {
        bool a, li, v;
        std::vector<long long> esperadas;
    };
    // The three states do not overlap: an overdue title is not found under the first box, although
    // it is unpaid. No box ticked gives the same result as all three.
    const Caso casos[] = {
        {true, false, false, {aberto}},
        {true, false, true, {aberto, vencido}},
        {false, true, false, {pago}},
        {false, false, true, {vencido}},
        {true, true, true, {aberto, vencido, pago}},
        {false, false, false, {aberto, vencido, pago}},
    };
    for (const Caso& c : casos) {
        l.CheckBox1->setChecked(c.a);
        l.CheckBox2->setChecked(c.li);
        l.CheckBox3->setChecked(c.v);
        l.B_PesquisaClick(nullptr);
        EXPECT_EQ(chaves(l), c.esperadas) << c.a << c.li << c.v;
    }
    // The settled title shows its single payment's bank data; the open ones none.
    ASSERT_TRUE(l.Q_TituloPagar->locate("SEQUENCIAL_TITULO_PAGAR", core::Variant(double(pago))));
    EXPECT_FALSE(l.Q_TituloPagar->fieldByName("CODIGO_BANCO_PAGAMENTO").isNull());
    EXPECT_NE(l.Q_TituloPagar->fieldByName("DOCUMENTO_PAGAMENTO").asString(), "DIVERSOS");
    // The open title is the counter-check: the payment columns must not carry over from the
    // settled title.
    ASSERT_TRUE(l.Q_TituloPagar->locate("SEQUENCIAL_TITULO_PAGAR", core::Variant(double(aberto))));
    EXPECT_TRUE(l.Q_TituloPagar->fieldByName("NUMERO_CONTA_PAGAMENTO").isNull());
}

TEST_F(ListaTitulos, PesquisaPorValorEChave) {
    TF_Titulo_Pagar& l = lista();
    l.CheckBox1->setChecked(true);
    l.CheckBox2->setChecked(true);
    l.CheckBox3->setChecked(true);
    l.ComboBox1->setItemIndex(9);
    // The handler is called before an operator is picked because the list of operators depends on
    // the column: position 4 is ">=" here, while the text columns have their own set.
    l.ComboBox1Change(nullptr);
    l.ComboBox2->setItemIndex(4);   // ">="
    l.Word_Search->setText("200");
    l.B_PesquisaClick(nullptr);
    // Of 300, 150 and 200, only 150 falls below the limit.
    EXPECT_EQ(chaves(l), (std::vector<long long>{aberto, pago}));
    // The operator rewrite does not pile up across searches.
    l.ComboBox2->setItemIndex(0);   // "="
    l.B_PesquisaClick(nullptr);
    EXPECT_EQ(chaves(l), (std::vector<long long>{pago}));
    // A value that is no number fails the conversion and leaves the list closed.
    l.Word_Search->setText("cem");
    EXPECT_THROW(l.B_PesquisaClick(nullptr), core::ConvertError);
    EXPECT_FALSE(l.Q_TituloPagar->active());
    // A key search keeps the state boxes in force.
    l.CheckBox2->setChecked(false);
    l.ComboBox1->setItemIndex(1);
    l.ComboBox1Change(nullptr);
    l.Word_Search->setText(std::to_string(pago));
    l.B_PesquisaClick(nullptr);
    // The key exists, but its title is settled and the second box is off, so the search finds
    // nothing.
    EXPECT_TRUE(chaves(l).empty());
}

TEST_F(ListaTitulos, PagForMarcaAbertosEVencidos) {
    TF_Titulo_Pagar& l = lista();
    l.CheckBox2->setChecked(true);
    // The fourth box and the second exclude each other. Ticking the fourth sets the first and
    // third and clears the second; ticking the second again clears the fourth.
    l.CheckBox4->setChecked(true);
    EXPECT_TRUE(l.CheckBox1->checked() && l.CheckBox3->checked());
    EXPECT_FALSE(l.CheckBox2->checked());
    l.CheckBox2->setChecked(true);
    EXPECT_FALSE(l.CheckBox4->checked());
    // Only open titles waiting for an electronic-payment return; a settled one never.
    for (long long t : {vencido, pago})
        banco.executa("INSERT INTO VELTA_FIN.ITEM_PAGAMENTO_ELETRONICO (ID_ITEM_PAGAMENTO_ELETRONICO, "
                      "SEQUENCIAL_TITULO_PAGAR) VALUES (:1, :1)", {core::Variant(t)});
    l.CheckBox4->setChecked(true);
    l.B_PesquisaClick(nullptr);
    EXPECT_EQ(chaves(l), (std::vector<long long>{vencido}));
    // chaves() went to the end of a one-row list, so the row read here is still vencido.
    EXPECT_EQ(l.Q_TituloPagar->fieldByName("RETORNO").asInteger(), 1);
}

TEST_F(ListaTitulos, F9PesquisaEEnterAndaPelasColunas) {
    TF_Titulo_Pagar& l = lista();
    // The first box is not touched, yet the open title is expected below: it starts out ticked.
    // Several other tests count on this too.
    l.CheckBox3->setChecked(true);
    l.setActiveControl(l.Word_Search);
    // 120 is the virtual key code of F9. The search runs without a click, even while the focus is
    // in the search field.
    l.pressKey(120);
    EXPECT_EQ(chaves(l), (std::vector<long long>{aberto, vencido}));
    l.setActiveControl(l.DBGrid1);
    const int n = l.DBGrid1->columnCount();
    // Starts one column before the last, so the first Enter reaches the last column and the second
    // wraps round to the first, with the focus still in the grid.
    l.DBGrid1->setSelectedIndex(n - 2);
    l.keyChar(U'\r');
    EXPECT_EQ(l.DBGrid1->selectedIndex(), n - 1);
    l.keyChar(U'\r');
    EXPECT_EQ(l.DBGrid1->selectedIndex(), 0);
    EXPECT_EQ(l.activeControl(), l.DBGrid1);
}

TEST_F(ListaTitulos, ExclusaoRecusadaPorOrigem) {
    TF_Titulo_Pagar& l = lista();
    // The title to be deleted is settled and would not be in the list without this box.
    l.CheckBox2->setChecked(true);
    l.CheckBox3->setChecked(true);
    l.B_PesquisaClick(nullptr);
    ASSERT_TRUE(l.Q_TituloPagar->locate("SEQUENCIAL_TITULO_PAGAR", core::Variant(double(pago))));
    // The answer is registered before the action because the dialog opens inside remove().
    ui.onMessageContaining("Só é permitido excluir Títulos de Origem").answer(ui::mrOk);
    EXPECT_THROW(l.Q_TituloPagar->remove(), core::Abort);
    // The abort came before the delete took place, so the row must still be in the list.
    EXPECT_TRUE(l.Q_TituloPagar->locate("SEQUENCIAL_TITULO_PAGAR", core::Variant(double(pago))));
}

TEST_F(ListaTitulos, DescontoSemDataRecusaOPost) {
    TF_Titulo_Pagar& l = lista();
    // No search is run first: showing the form has already opened the list, and the open title is
    // in it.
    ASSERT_TRUE(l.Q_TituloPagar->locate("SEQUENCIAL_TITULO_PAGAR", core::Variant(double(aberto))));
    l.Q_TituloPagar->edit();
    l.Q_TituloPagar->fieldByName("DESCONTO").setAsFloat(10);
    ui.onMessageContaining("Data Limite do Desconto").answer(ui::mrOk);
    EXPECT_THROW(l.Q_TituloPagar->post(), core::Abort);
    // After a refusal the row stays in edit with the typed value, so the user can add the missing
    // date instead of starting over.
    EXPECT_EQ(l.Q_TituloPagar->state(), db::DataSetState::Edit);
    EXPECT_DOUBLE_EQ(l.Q_TituloPagar->fieldByName("DESCONTO").asFloat(), 10);
    l.Q_TituloPagar->cancel();
}

TEST_F(ListaTitulos, TelaPassaNoLayout) {
    TF_Titulo_Pagar& l = lista();
    l.CheckBox3->setChecked(true);
    l.B_PesquisaClick(nullptr);
    EXPECT_TRUE(ui::testing::screenLooksRight(l));
}

TEST_F(ListaTitulos, CadaRecusaAntesDoPost) {
    // This company is created without the permission the fixture otherwise gives, so a title moved
    // to it must be refused, both as its company and as its collection place.
    const int fechada = fx.empresa({.permitirDemo = false});
    struct Caso {
        const char* nome;
        // Prepares the violation, either in the row being edited or directly in the tables that
        // the rules query.
        std::function<void(db::DataSet&)> muda;
        const char* mensagem;
    };
    const long long outroFornecedor = fx.fornecedor({.razaoSocial = "OUTRO"});
    // The first refusal ends the checks, so each case breaks one rule and leaves the earlier ones
    // satisfied. The two contract cases show this: without a number the first question of rule 8
    // fails, while 999 passes it and fails the lookup.
    const Caso casos[] = {
        {"sem fornecedor", [](db::DataSet& d) { d.fieldByName("RAZAO_SOCIAL_FORNECEDOR").clear(); },
         "Fornecedor inexistente ou inativo!"},
        {"fornecedor inativo",
         [this](db::DataSet&) { banco.executa("UPDATE VELTA_MAT.FORNECEDOR SET SITUACAO = 'I'"); },
         "ATENÇÃO: Este fornecedor está inativo !"},
        {"contrato sem número", [](db::DataSet& d) { d.fieldByName("ORIGEM").setAsString("T"); },
         "É necessário informar o contrato !"},
        {"contrato inexistente",
         [](db::DataSet& d) {
             d.fieldByName("ORIGEM").setAsString("T");
             d.fieldByName("ID_CONTRATO").setAsFloat(999);
         },
         "Este contrato não pertence a este fornecedor !"},
        {"empresa fechada", [fechada](db::DataSet& d) { d.fieldByName("CODIGO_EMPRESA").setAsInteger(fechada); },
         "Empresa não permitida para este usuário! "},
        {"local fechado", [fechada](db::DataSet& d) { d.fieldByName("CODIGO_EMPRESA_LOCAL").setAsInteger(fechada); },
         "Local de Cobrança não permitido para este usuário! "},
        {"desconto sem data", [](db::DataSet& d) { d.fieldByName("DESCONTO").setAsFloat(5); },
         "Foi informado Desconto para este Título mas não foi informado a Data Limite do Desconto."},
        {"espécie do usuário", [](db::DataSet& d) { d.fieldByName("CODIGO_ESPECIE").setAsString("NF"); },
         "Espécie de título não permitida para o usuário!"},
        {"favorecido de título aprovado",
         [this, outroFornecedor](db::DataSet& d) {
             // The approval is written after the edit has begun, so the row in the list does not
             // know of it. The refusal shows that the rule reads the table.
             banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET SITUACAO_APROVACAO = 'A'");
             d.fieldByName("CODIGO_FAVORECIDO").setAsFloat(double(outroFornecedor));
         },
         "Atenção! O Favorecido não pode ser alterado com o Título Aprovado"},
    };
    TF_Titulo_Pagar& l = lista();
    for (const Caso& c : casos) {
        // The cases change the tables as well as the row, so supplier state and approval are put
        // back before each one. Otherwise the inactive supplier would cause the refusal in all
        // later cases.
        banco.executa("UPDATE VELTA_MAT.FORNECEDOR SET SITUACAO = 'A'");
        banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET SITUACAO_APROVACAO = 'N'");
        l.B_PesquisaClick(nullptr);
        ASSERT_TRUE(l.Q_TituloPagar->locate("SEQUENCIAL_TITULO_PAGAR", core::Variant(double(aberto)))) << c.nome;
        // The edit begins before muda runs, since most cases write to the row.
        l.Q_TituloPagar->edit();
        c.muda(*l.Q_TituloPagar);
        ui.onMessageContaining(c.mensagem).answer(ui::mrOk);
        EXPECT_THROW(l.Q_TituloPagar->post(), core::Abort) << c.nome;
        EXPECT_EQ(l.Q_TituloPagar->state(), db::DataSetState::Edit) << c.nome;
        // Leaves the edit state that the refusal kept, so the next case starts from an untouched
        // row.
        l.Q_TituloPagar->cancel();
    }
}

TEST_F(ListaTitulos, PrazoDoVencimentoComCustosEAbatimento) {
    TF_Titulo_Pagar& l = lista();
    DetalheFalso detalhe;
    l.setDetalhe(&detalhe);
    // Sets a limit of 20 days for the company; the due date 30 days ahead below goes past it.
    banco.executa("INSERT INTO VELTA_FIN.PARAMETROS (CODIGO_EMPRESA, DIAS_VENCIMENTO_FUTURO_PAGAR) VALUES (:1, 20)",
                  {core::Variant(empresa)});
    ASSERT_TRUE(l.Q_TituloPagar->locate("SEQUENCIAL_TITULO_PAGAR", core::Variant(double(aberto))));
    l.Q_TituloPagar->edit();
    l.Q_TituloPagar->fieldByName("DATA_VENCIMENTO").setAsDateTime(hoje + 30);
    // An amount that no occurrence backs. The first post is refused at rule 6, before the
    // abatement is computed, so the 12 is only replaced by the second post.
    l.Q_TituloPagar->fieldByName("ABATIMENTO").setAsFloat(12);
    detalhe.custo = true;
    ui.onMessageContaining("Data vencimento maior que 20 dias!").answer(ui::mrOk);
    EXPECT_THROW(l.Q_TituloPagar->post(), core::Abort);
    // Without cost rows the term is not checked; a title without abatement occurrences keeps 0.
    detalhe.custo = false;
    // With replication on, the follow-up after the post also has to lock the company, which adds a
    // step to the expected sequence.
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET UTILIZA_REPLICACAO_DADOS = 1");
    // Posts the same edit again: with the cost rows gone, the due date that was just refused is
    // accepted.
    l.Q_TituloPagar->post();
    EXPECT_DOUBLE_EQ(l.Q_TituloPagar->fieldByName("ABATIMENTO").asFloat(), 0);
    EXPECT_EQ(detalhe.passos, "avulso;custo;empresa;avulso;");   // after edit, then after post
    EXPECT_FALSE(detalhe.origens.itens[2]);
    // The fake is local to the test while the form is freed later, in the fixture's destructor, so
    // the form must not keep a pointer to it.
    l.setDetalhe(nullptr);
}

TEST_F(ListaTitulos, NovoTituloRecebeOsPadroes) {
    // Replaces the fixture's permission with one for species 3 alone, so the choice has to fall
    // through to the last rank of the ordering.
    banco.executa("DELETE FROM VELTA_FIN.ESPECIE_TITULO_USUARIO");
    banco.executa("INSERT INTO VELTA_FIN.ESPECIE_TITULO_USUARIO (SEQUENCIAL_ESPECIE_TITULO, USUARIO) VALUES (3, :1)",
                  {core::Variant(banco.usuario())});
    TF_Titulo_Pagar& l = lista();
    db::Query& q = *l.Q_TituloPagar;
    q.insert();
    // The key is already there although nothing has been posted, and it lies beyond the keys of
    // the fixture titles.
    EXPECT_GT(q.fieldByName("SEQUENCIAL_TITULO_PAGAR").asFloat(), double(pago));
    EXPECT_EQ(q.fieldByName("CODIGO_EMPRESA").asInteger(), empresa);
    // The company has no collection place among its parameters, so the session's company is used.
    EXPECT_EQ(q.fieldByName("CODIGO_EMPRESA_LOCAL").asInteger(), empresa);
    EXPECT_EQ(q.fieldByName("ORIGEM").asString(), "D");
    EXPECT_EQ(q.fieldByName("MODALIDADE_PAGAMENTO").asString(), "00");
    EXPECT_EQ(q.fieldByName("TIPO_DESCONTO").asString(), "P");
    EXPECT_EQ(q.fieldByName("CODIGO_ESPECIE").asString(), "BOL");   // neither DUP nor TIT is allowed
    EXPECT_EQ(core::dateOf(q.fieldByName("DATA_EMISSAO").asDateTime()), core::Clock::today());
    EXPECT_DOUBLE_EQ(q.fieldByName("MULTA").asFloat(), 0);
    q.cancel();
}

TEST_F(ListaTitulos, GravacaoTruncaDatasEZeraNulos) {
    TF_Titulo_Pagar& l = lista();
    db::Query& q = *l.Q_TituloPagar;
    q.insert();
    // Kept from the insert so that the stored row can be read back from the table later.
    const long long chave = q.fieldByName("SEQUENCIAL_TITULO_PAGAR").asLargeInt();
    q.fieldByName("CODIGO_FORNECEDOR").setAsFloat(1);
    q.fieldByName("RAZAO_SOCIAL_FORNECEDOR").setAsString("FRIGORIFICO MODELO S.A.");
    q.fieldByName("NUMERO_TITULO").setAsString("AV-1");
    q.fieldByName("VALOR").setAsFloat(75);
    // The fraction .75 is 18:00. The table must hold the bare day, today + 10.
    q.fieldByName("DATA_VENCIMENTO").setAsDateTime(core::Clock::today() + 10.75);
    q.fieldByName("DATA_VENCIMENTO_ORIGINAL").setAsDateTime(core::Clock::today() + 10.75);
    // The insert has set some of these to 0, so they are cleared on purpose to have nulls reach
    // the save.
    for (const char* c : {"MULTA", "MORA_DIARIA", "JUROS_MORA", "NUMERO_TITULO_BANCO", "VALOR_DOCUMENTO"})
        q.fieldByName(c).clear();
    q.post();
    // post() runs the rules but keeps the row in the dataset; only applyUpdates() writes it to the
    // table, which is why the checks below query the database.
    q.applyUpdates();
    // Reads one column of the saved title straight from the table, past anything the dataset still
    // holds.
    const auto v = [&](const char* coluna) {
        return banco.valor(std::string("SELECT ") + coluna +
                               " FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                           {core::Variant(chave)});
    };
    EXPECT_EQ(v("DATA_VENCIMENTO").toDateTime(), core::Clock::today() + 10);
    // An empty bank number is stored as a dot, unlike the amounts, which become 0.
    EXPECT_EQ(v("NUMERO_TITULO_BANCO").toString(), ".");
    for (const char* c : {"MULTA", "MORA_DIARIA", "JUROS_MORA", "VALOR_DOCUMENTO"}) EXPECT_EQ(v(c).toDouble(), 0) << c;
    EXPECT_EQ(v("ORIGEM").toString(), "D");
    EXPECT_EQ(v("USUARIO_CRIACAO").toString(), banco.usuario());

    // An update keeps the key and the invoice link and stores a null closing rate as 0.
    q.close();
    q.open();
    ASSERT_TRUE(q.locate("SEQUENCIAL_TITULO_PAGAR", core::Variant(double(chave))));
    q.edit();
    q.fieldByName("VALOR_FECHAMENTO_CAMBIO").clear();
    q.fieldByName("VALOR").setAsFloat(80);
    q.post();
    q.applyUpdates();
    EXPECT_EQ(v("VALOR").toDouble(), 80);
    EXPECT_EQ(v("VALOR_FECHAMENTO_CAMBIO").toDouble(), 0);
}

TEST_F(ListaTitulos, JanelaDaEmissaoDoTituloAvulso) {
    TF_Titulo_Pagar& l = lista();
    db::Query& q = *l.Q_TituloPagar;
    struct Caso {
        int dias, antes;
        bool aceita;
    };
    // Each case gives the window, the days back and the outcome. Six days back is outside a window
    // of 5 and five days back is still inside; a window of 0 switches the check off, so even 400
    // days pass.
    const Caso casos[] = {{5, 6, false}, {5, 5, true}, {0, 400, true}};
    for (const Caso& c : casos) {
        banco.executa("UPDATE VELTA_FIS.PARAMETRO_CONTABIL SET VALOR_N = :1 WHERE NOME = 'p$dias_emissao_titulo_avulso'",
                      {core::Variant(c.dias)});
        q.insert();
        q.fieldByName("CODIGO_FORNECEDOR").setAsFloat(1);
        q.fieldByName("RAZAO_SOCIAL_FORNECEDOR").setAsString("FRIGORIFICO MODELO S.A.");
        q.fieldByName("DATA_EMISSAO").setAsDateTime(core::Clock::today() - c.antes);
        q.fieldByName("DATA_VENCIMENTO").setAsDateTime(core::Clock::today() + 10);
        if (c.aceita) {
            q.post();
        } else {
            ui.onMessageContaining("Data de Emissão não permitida!").answer(ui::mrOk);
            EXPECT_THROW(q.post(), core::Abort) << c.dias;
            // A refused insert leaves the row pending, and it has to be dropped before the next
            // case inserts its own.
            q.cancel();
        }
    }
}

TEST_F(ListaTitulos, TravaDeAprovacaoAoAbrir) {
    // The open title gets one approval step, while the overdue one has none and so serves as the
    // unlocked case.
    fx.aprovacao(aberto, "V");
    TF_Titulo_Pagar& l = lista();
    DetalheFalso detalhe;
    l.setDetalhe(&detalhe);
    l.CheckBox3->setChecked(true);
    l.B_PesquisaClick(nullptr);
    struct Caso {
        long long titulo;
        const char* parametro;   // ALTERA_TITULO_PAGAR of the company, nullptr: no row
        const char* passos;
        int ativa;
    };
    // A title without steps opens for editing whatever the parameter. With a step it opens
    // read-only, unless the company's parameter is 1; no parameter row counts the same as 0.
    const Caso casos[] = {
        {vencido, nullptr, "altera;", 1},
        {aberto, nullptr, "leitura;", 0},
        {aberto, "0", "leitura;", 0},
        {aberto, "1", "altera;", 1},
    };
    for (const Caso& c : casos) {
        // Removes the previous case's row, so that nullptr really means no row.
        banco.executa("DELETE FROM VELTA_FIN.PARAMETROS");
        if (c.parametro)
            banco.executa("INSERT INTO VELTA_FIN.PARAMETROS (CODIGO_EMPRESA, ALTERA_TITULO_PAGAR) VALUES (:1, :2)",
                          {core::Variant(empresa), core::Variant(std::atoi(c.parametro))});
        // The log would otherwise carry the previous case's steps into this comparison.
        detalhe.passos.clear();
        ASSERT_TRUE(l.Q_TituloPagar->locate("SEQUENCIAL_TITULO_PAGAR", core::Variant(double(c.titulo))));
        l.B_AlteraClick(nullptr);
        EXPECT_EQ(detalhe.passos, c.passos) << c.titulo << (c.parametro ? c.parametro : "-");
        EXPECT_EQ(detalhe.ativa, c.ativa);
        // The total is reopened for the title in both modes, editable and read-only.
        EXPECT_DOUBLE_EQ(detalhe.total, double(c.titulo));
    }
    l.setDetalhe(nullptr);
}

TEST_F(ListaTitulos, ExclusaoRecusadaPorAprovacao) {
    // Without this setting the steps are not counted before a delete, and none of the three
    // messages would come.
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET APROVACAO_PAGAMENTO = 1");
    TF_Titulo_Pagar& l = lista();
    struct Caso {
        const char* tipo;
        const char* mensagem;
    };
    // The order matters because the steps add up on one title: the second round has R and V, the
    // third all three. Each round expects the newest step's message, so V must outrank R, and A
    // must outrank both.
    const Caso casos[] = {{"R", "Atenção! Não é permitido excluir um título reprovado!"},
                          {"V", "Atenção! Não é permitido excluir um título já vistado!"},
                          {"A", "Atenção! Não é permitido excluir um título já aprovado!"}};
    for (const Caso& c : casos) {
        fx.aprovacao(aberto, c.tipo);
        ASSERT_TRUE(l.Q_TituloPagar->locate("SEQUENCIAL_TITULO_PAGAR", core::Variant(double(aberto))));
        ui.onMessage(c.mensagem).answer(ui::mrOk);
        EXPECT_THROW(l.Q_TituloPagar->remove(), core::Abort) << c.tipo;
    }
}

TEST_F(ListaTitulos, OCabecalhoDaNotaExcluiSemMostrarALista) {
    // Driven by the invoice header: the list is created, never shown.
    ui::application().createForm(F_Titulo_Pagar);
    TF_Titulo_Pagar& l = *F_Titulo_Pagar;
    // This is the value before the form is shown, and the delete rule below depends on it.
    EXPECT_EQ(l.v_origem, "O");
    db::Query& q = *l.Q_TituloPagar;
    q.close();
    // The parameters are set directly, without the search button. Company 0 does not keep this
    // company's title out.
    q.paramByName("CHAVE").setAsFloat(double(pago));
    q.paramByName("EMPRESA").setAsFloat(0);
    q.paramByName("USUARIO").setAsString(banco.usuario());
    q.open();
    ASSERT_EQ(q.recordCount(), 1);   // the key selects that title alone, settled or not
    // The same title is refused in ExclusaoRecusadaPorOrigem, where the list is shown; here its
    // origin is no obstacle.
    q.remove();
    // The delete is only pending in the dataset until this call carries it to the table.
    q.applyUpdates();
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                          {core::Variant(pago)}),
              0);
}

TEST_F(ListaTitulos, UsuarioVeSoOsSeusTitulosEEspeciesPermitidas) {
    // Two separate filters are prepared: aberto now belongs to another user, and pago to a species
    // the user has no permission for.
    banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET USUARIO_CRIACAO = 'OUTRO' WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                  {core::Variant(aberto)});
    banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET SEQUENCIAL_ESPECIE_TITULO = 2 WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                  {core::Variant(pago)});
    struct Caso {
        const char* nome;
        const char* funcionario;   // visualizar_titulo_pagar, nullptr: no employee row
        std::vector<long long> esperadas;
    };
    // Only the employee flag opens other users' titles. pago stays out even then, because the flag
    // does not lift the species filter.
    const Caso casos[] = {
        {"sem funcionário", nullptr, {vencido}},
        {"não visualiza", "0", {vencido}},
        {"visualiza", "1", {aberto, vencido}},
    };
    for (const Caso& c : casos) {
        banco.executa("DELETE FROM VELTA_RH.FUNCIONARIO");
        if (c.funcionario)
            banco.executa("INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, VISUALIZAR_TITULO_PAGAR) "
                          "VALUES (1, 'TESTE', :1, :2)",
                          {core::Variant(banco.usuario()), core::Variant(std::atoi(c.funcionario))});
        TF_Titulo_Pagar& l = lista();
        l.CheckBox2->setChecked(true);
        l.CheckBox3->setChecked(true);
        l.B_PesquisaClick(nullptr);
        EXPECT_EQ(chaves(l), c.esperadas) << c.nome;
        // The form is built anew for each case, so it opens under that case's employee row.
        F_Titulo_Pagar->free();
    }
}

TEST_F(ListaTitulos, PesquisaDeTextoPorCaixaEEmpresa) {
    const int outra = fx.empresa();
    fx.fornecedor({.razaoSocial = "ATACADO BETA"});
    const long long daOutra = fx.titulo({.empresa = outra, .origem = "D", .valor = 80, .vencimento = hoje + 3});
    // The title just created needs the test user as creator too, or the list would hide it.
    banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET USUARIO_CRIACAO = :1", {core::Variant(banco.usuario())});
    TF_Titulo_Pagar& l = lista();
    struct Caso {
        const char* texto;
        ui::RadioButton* caixa;
        int operador;   // index in the text operators
        std::vector<long long> esperadas;
    };
    // Only the first box is ticked, so vencido never appears although it has the same supplier as
    // aberto. "frig" finds it through the upper-case option and nothing through the lower-case
    // one, since the names are stored in capitals.
    const Caso casos[] = {
        {"frig", l.RadioMaiuscula, 1, {aberto}},
        {"frig", l.RadioMinuscula, 1, {}},
        {"FRIGORIFICO MODELO S.A.", l.RadioIdentico, 3, {aberto}},
        {"beta", l.RadioMaiuscula, 2, {daOutra}},
        {"ata", l.RadioMaiuscula, 0, {daOutra}},
    };
    l.ComboBox1->setItemIndex(4);
    l.ComboBox1Change(nullptr);
    for (const Caso& c : casos) {
        // The three options are radio buttons, so checking one releases the choice of the previous
        // case.
        c.caixa->setChecked(true);
        l.ComboBox2->setItemIndex(c.operador);
        l.Word_Search->setText(c.texto);
        l.B_PesquisaClick(nullptr);
        EXPECT_EQ(chaves(l), c.esperadas) << c.texto;
    }
    // The company combo narrows the list to one company.
    l.Word_Search->setText("");
    l.Combo_Empresa->setKeyValue(core::Variant(outra));
    // Setting the key in code does not stand for the user's choice, so the close-up handler is
    // called; it repeats the search by itself, with no click on the search button.
    l.Combo_EmpresaCloseUp(nullptr);
    EXPECT_EQ(chaves(l), (std::vector<long long>{daOutra}));
}

TEST_F(ListaTitulos, BotaoReciboSegueAConfiguracao) {
    // The form is created again for each value so that the button is set up under the
    // configuration just written, and freed so that the next round can create its own.
    for (int valor : {0, 1}) {
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET RECIBO_TITULO_PAGAR = :1", {core::Variant(valor)});
        TF_Titulo_Pagar& l = lista();
        EXPECT_EQ(l.B_Recibo->visible(), valor == 1);
        F_Titulo_Pagar->free();
    }
}

TEST_F(ListaTitulos, ListagemComTotais) {
    TF_Titulo_Pagar& l = lista();
    l.CheckBox3->setChecked(true);
    l.B_PesquisaClick(nullptr);
    // Called directly instead of through B_PrintClick, which would open the preview.
    l.PreparaRelatorio();
    const std::string texto = report::toText(report::layout(*l.ppRelatorio));
    EXPECT_NE(texto.find("Listagem de Títulos a Pagar"), std::string::npos);
    EXPECT_NE(texto.find("[X] Abertos"), std::string::npos);
    EXPECT_NE(texto.find("[  ] Liquidados"), std::string::npos);
    // The company combo's text when no company is chosen goes into the header as it stands.
    EXPECT_NE(texto.find("<Todas>"), std::string::npos);
    // The first total is that of VALOR: 300 for the open title plus 150 for the overdue one. The
    // settled 200 is not in the list and so not in the sum.
    EXPECT_NE(texto.find("Total | 450,00"), std::string::npos) << texto;
}

// The listing carries the company's logo in its header, read once.
TEST_F(ListaTitulos, ListagemComOLogotipoDaEmpresa) {
    const auto logo = suitedb::demo::logotipoBmp(0x2060A0, 3);
    // Stored before the list is created, because the form reads the logo only once.
    banco.executa("UPDATE VELTA_FIS.EMPRESA SET LOGOTIPO = :1", {core::Variant(core::Bytes(logo.begin(), logo.end()))});
    TF_Titulo_Pagar& l = lista();
    l.PreparaRelatorio();
    // The cast gives null both when the header has no such element and when it is not an image,
    // and the assertion covers the two.
    auto* imagem = dynamic_cast<report::Image*>(l.ppRelatorio->pageHeader().find("ppLogotipo"));
    ASSERT_NE(imagem, nullptr);
    EXPECT_TRUE(imagem->hasPicture());
    const report::Document d = report::layout(*l.ppRelatorio);
    bool desenhado = false;
    // A picture set on the element is not enough: the laid-out page must contain it as an image
    // item that carries its picture.
    for (const report::PageItem& i : d.pages.at(0).items)
        desenhado = desenhado || (i.kind == report::PageItem::Kind::Image && i.name == "ppLogotipo" && i.picture);
    EXPECT_TRUE(desenhado);
}

// A customer's title shows the customer as its creditor, person kind included.
TEST_F(ListaTitulos, TituloDeClienteMostraOTipoDePessoaDoCliente) {
    const long long cliente = fx.cliente({.razaoSocial = "MARIA CONSUMIDORA"});
    // The customer is given kind F and the suppliers J, so the value shown tells which of the two
    // tables it came from.
    banco.executa("UPDATE VELTA_FIN.CLIENTE SET TIPO_PESSOA = 'F' WHERE CODIGO_CLIENTE = :1", {core::Variant(cliente)});
    banco.executa("UPDATE VELTA_MAT.FORNECEDOR SET TIPO_PESSOA = 'J'");
    // The title keeps its supplier and gains a customer, so the test also shows that the customer
    // takes precedence as creditor.
    banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET CODIGO_CLIENTE = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2",
                  {core::Variant(cliente), core::Variant(aberto)});
    TF_Titulo_Pagar& l = lista();
    l.CheckBox3->setChecked(true);
    l.B_PesquisaClick(nullptr);
    db::Query& q = *l.Q_TituloPagar;
    // vencido is the counter-check: without a customer it must still show the supplier's name and
    // kind.
    for (auto [chave, nome, tipo] : {std::tuple{aberto, "MARIA CONSUMIDORA", "F"}, std::tuple{vencido, "FRIGORIFICO MODELO S.A.", "J"}}) {
        SCOPED_TRACE(nome);
        ASSERT_TRUE(q.locate("SEQUENCIAL_TITULO_PAGAR", core::Variant(chave)));
        EXPECT_EQ(q.fieldByName("RAZAO_SOCIAL_FORNECEDOR").asString(), nome);
        EXPECT_EQ(q.fieldByName("TIPO_PESSOA_FORNECEDOR").asString(), tipo);
    }
}

// A long observation reaches the list whole, and saving another column of
// the title keeps it whole.
TEST_F(ListaTitulos, ObservacaoLongaFicaInteira) {
    // Each repeated sentence carries the length reached so far, so the text differs along its
    // whole length and a lost or shifted piece would show in the comparison.
    std::string longa;
    while (longa.size() < 590) longa += "Observação de pagamento " + std::to_string(longa.size()) + ". ";
    // The loop overshoots, so the text is cut to exactly 590 bytes.
    longa.resize(590);
    banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET OBSERVACAO = :1 WHERE SEQUENCIAL_TITULO_PAGAR = :2",
                  {core::Variant(longa), core::Variant(aberto)});
    TF_Titulo_Pagar& l = lista();
    db::Query& q = *l.Q_TituloPagar;
    ASSERT_TRUE(q.locate("SEQUENCIAL_TITULO_PAGAR", core::Variant(aberto)));
    EXPECT_EQ(q.fieldByName("OBSERVACAO").asString(), longa);
    q.edit();
    q.fieldByName("NUMERO_TITULO").setAsString("NOVO-1");
    q.post();
    q.applyUpdates();
    q.commitUpdates();
    // Proves that the update really reached the table; without it an unchanged observation would
    // say nothing.
    EXPECT_EQ(banco.valor("SELECT NUMERO_TITULO FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                          {core::Variant(aberto)}).toString(),
              "NOVO-1");
    EXPECT_EQ(banco.valor("SELECT OBSERVACAO FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                          {core::Variant(aberto)}).toString(),
              longa);
}

// The list on a small demo database, as a user sees it after opening it, in
// the screens gallery.
class ListaDemo : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the form is gone while the database and the
    // scripted screen still exist.
    void TearDown() override {
        if (F_Titulo_Pagar) F_Titulo_Pagar->free();
    }
    // Declared first because banco refers to the database it holds, and members are initialised in
    // the order of their declaration.
    suitedb::testing::DemoAberta demo{framework::kConexaoModulo};
    db::Database& banco = demo.banco();
    ui::testing::ScriptedBackend ui;
};

TEST_F(ListaDemo, ListaDosTitulosDoDemo) {
    ui::application().createForm(F_Titulo_Pagar);
    TF_Titulo_Pagar& l = *F_Titulo_Pagar;
    l.show();
    // Adds the overdue titles to the open ones, so the screen is checked with a filled grid.
    l.CheckBox3->setChecked(true);
    l.B_PesquisaClick(nullptr);
    EXPECT_GT(l.Q_TituloPagar->recordCount(), 5);
    EXPECT_TRUE(ui::testing::screenLooksRight(l));
}

// The list walked by the robot on its fixture titles.
TEST_F(ListaTitulos, PasseioDoRoboPelaLista) {
    TF_Titulo_Pagar& l = lista();
    // The robot gets rows to walk through: the open title and the overdue one.
    l.CheckBox3->setChecked(true);
    l.B_PesquisaClick(nullptr);
    EXPECT_TRUE(framework::testing::PasseioDaTela(l));
}

} // namespace
