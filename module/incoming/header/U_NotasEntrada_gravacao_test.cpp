// The save checks of the invoice row, in their order, and the after-post
// update inside the save's transaction.
#include <functional>

#include <gtest/gtest.h>

#include "framework/C_DetailGrid2.h"
#include "U_NotasEntrada.h"
#include "U_NotasEntradaDetalhe.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "suitedb/packages/packages.h"
#include "incoming/testing/BancoNotas.h"
#include "ui/application.h"

namespace {

using incoming::testing::NotasTeste;
using suitedb::testing::Categoria;
using suitedb::testing::Nota;
using suitedb::testing::NotaCriada;

// The fixture builds its rows straight in the test database through banco and fx, and then edita
// drives the list form the way a user would. The tests share that path: prepare rows, open the
// list with naLista, edit and post one invoice, and look at what the row, the header form or the
// database holds afterwards.
class Gravacao : public NotasTeste {
public:
    // Today comes from the database clock with its time cut off, so adding or taking 1 moves a
    // date by exactly one day and the offsets in the cases land on midnight.
    core::DateTime hoje() { return core::dateOf(banco.valor("SELECT SYSDATE FROM DUAL").toDateTime()); }
    // The printing flag goes in through fx, the asset flag through a separate update. Where a case
    // needs two categories it creates the target first and the invoice's own last, since fx.nota
    // is then called without a category and the case counts on it taking the latest one.
    long long categoria(int imprime, int patrimonio) {
        const long long c = fx.categoria({.imprimeNotaDevolucao = imprime});
        banco.executa("UPDATE VELTA_MAT.CATEGORIA_NOTA_ENTRADA SET CONTROLE_PATRIMONIAL = :1 "
                      "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :2",
                      {core::Variant(patrimonio), core::Variant(c)});
        return c;
    }
    // A ledger account 3101 of the company linked to the cost objects given;
    // the budget account 3101 active for finance unless told otherwise.
    void contaContabil(int ativo, int centroCusto, std::vector<int> objetos = {10}) {
        // Passing ativo as 0 leaves the account in place but inactive, which is how the inactive
        // budget account case is built.
        banco.executa("INSERT INTO VELTA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO) "
                      "VALUES (3101, 'DESPESAS GERAIS', :1, 1)",
                      {core::Variant(ativo)});
        // All three cost objects exist whatever is linked, so a refusal of object 11 comes from
        // the missing link to the account and not from an unknown object.
        for (int oc : {10, 11, 12})
            banco.executa("INSERT INTO VELTA_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO) VALUES (:1, 'OC', 1)",
                          {core::Variant(oc)});
        // The account code is fixed at 1, as are 3101 and the objects 10 to 12, so limpaContas has
        // to run before this method is called a second time on the same database.
        banco.executa("INSERT INTO VELTA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO, "
                      "POSSUI_CENTRO_CUSTO) VALUES (1, :1, 3101, 'DESPESAS GERAIS', :2)",
                      {core::Variant(empresa), core::Variant(centroCusto)});
        // An account without cost centre gets no links at all, even though objetos defaults to
        // {10}.
        if (centroCusto)
            for (int oc : objetos)
                banco.executa("INSERT INTO VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO (CODIGO_CONTA_CONTABIL, "
                              "CODIGO_OBJETO_CUSTO) VALUES (1, :1)",
                              {core::Variant(oc)});
    }
    // Clears what contaContabil and the purchase order case insert, because they use fixed keys
    // that the next case may insert again. Orders and bulletins of devolucaoComPedidos stay, so
    // that method is used only once per test.
    void limpaContas() {
        // Linking rows go before the rows they point at: account links before accounts and cost
        // objects, deliveries before purchase orders.
        for (const char* t : {"VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO", "VELTA_FIS.CONTA_CONTABIL", "VELTA_GER.EMPENHO",
                              "VELTA_GER.OBJETO_CUSTO", "VELTA_MAT.ORDEM_COMPRA_ENTREGUE", "VELTA_MAT.ORDEM_COMPRA"})
            banco.executa(std::string("DELETE FROM ") + t);
    }
    // Types account 3101, the one contaContabil creates, and a cost object into the row being
    // edited. Call it only between edit and post.
    static void comConta(db::DataSet& d, double objeto) {
        // This switch belongs to the shared detail form and not to the row, so cancelling the edit
        // does not undo it. The loops set it back to 0 after each case.
        F_NotasEntradaDetalhe->plano_contas_unificado = 1;
        d.fieldByName("CODIGO_EMPENHO").setAsFloat(3101);
        d.fieldByName("CODIGO_OBJETO_CUSTO").setAsFloat(objeto);
    }
    // A return invoice whose bulletins name orders billed on those days.
    NotaCriada devolucaoComPedidos(const std::vector<std::pair<int, core::DateTime>>& pedidos) {
        // The return invoice is issued today, so an order billed on hoje() + 1 is later than the
        // invoice and one billed on hoje() - 2 is earlier.
        const NotaCriada n = fx.nota({.emissao = hoje(), .devolucao = true});
        int boletim = 1;
        for (const auto& [numero, faturamento] : pedidos) {
            // The first value fills both the order's key and its number, which is why order 500
            // can be expected as "Pedido: 500" in the message.
            banco.executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, "
                          "DATA_FATURAMENTO) VALUES (:1, :1, :2, :3)",
                          {core::Variant(numero), core::Variant(empresa), core::Variant::dateTime(faturamento)});
            // One bulletin names its order, the next one names it through its item.
            if (boletim % 2) {
                // Odd bulletins point at the order themselves. With orders 400 and 500, bulletin 1
                // names 400 here and bulletin 2 takes the other branch for 500.
                banco.executa("INSERT INTO VELTA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, "
                              "SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_PEDIDO) VALUES (:1, :2, :3)",
                              {core::Variant(boletim), core::Variant(n.sequencial), core::Variant(numero)});
            } else {
                // The bulletin's own order column is left null, so the order can be reached only
                // through the item inserted next.
                banco.executa("INSERT INTO VELTA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, "
                              "SEQUENCIAL_NOTA_ENTRADA) VALUES (:1, :2)",
                              {core::Variant(boletim), core::Variant(n.sequencial)});
                // The item reuses the bulletin's number as its own key, since there is one item
                // per bulletin.
                banco.executa("INSERT INTO VELTA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV_ITEM, "
                              "ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PEDIDO) VALUES (:1, :1, :2)",
                              {core::Variant(boletim), core::Variant(numero)});
            }
            ++boletim;
        }
        return n;
    }

    // Puts the invoice's row in edit, lets `altera` change it and posts.
    static void edita(TF_NotasEntrada& l, const NotaCriada& n, const std::function<void(db::DataSet&)>& altera) {
        // An exception raised by the post passes through to the caller, which is what the
        // EXPECT_THROW checks rely on. The method returns void because the ASSERT macro inside it
        // requires that.
        vaiPara(l, n.sequencial);
        // Stops before the edit if the list did not land on the wanted invoice; otherwise the
        // change would go to another row and the case would prove nothing.
        ASSERT_EQ(l.Q_Nota_Entrada->fieldByName("SEQUENCIAL_NOTA_ENTRADA").asLargeInt(), n.sequencial);
        l.Q_Nota_Entrada->edit();
        altera(*l.Q_Nota_Entrada);
        l.Q_Nota_Entrada->post();
    }
};

// One refused save: how to set up the data, what to type, and which message, focus and tab must
// result. prepara runs before the list opens, altera while the row is in edit.
struct CasoRecusa {
    const char* nome;
    // Makes the invoice (and whatever else the case needs); the second
    // category, when the case has one, goes into `outra`.
    std::function<NotaCriada(Gravacao&, long long& outra)> prepara;
    // Gets the key that prepara stored in outra, or 0 when the case has no second category.
    std::function<void(db::DataSet&, long long outra)> altera;
    std::string mensagem;           // exact, or its start when `inicio`
    bool inicio;
    ui::MsgDlgType tipo;
    const char* foco;               // the header control focused, "" for none
    // True asks for the data tab to be in front after the refusal; false leaves the tab unchecked.
    bool abaDados;
};

// The access-key edit of the header is enabled for models with a key.
void chaveHabilitada() { F_NotasEntradaDetalhe->DBEdit_ChaveAcessoNFe->setEnabled(true); }

// Runs each refusal through the same steps: the post must show the expected message, abort, and
// leave the row in edit with nothing pending.
TEST_F(Gravacao, CadaChecagemRecusaComSuaMensagemEFoco) {
    using T = ui::MsgDlgType;
    const CasoRecusa casos[] = {
        {"modelo vazio", [](Gravacao& g, long long&) { return g.fx.nota({.emissao = g.hoje()}); },
         [](db::DataSet& d, long long) { d.fieldByName("CODIGO_MODELO_DOCUMENTO").clear(); },
         "É necessário informar o Modelo do Documento na Aba Dados! ", false, T::Error, "DBEdtModeloDocumento", true},
        {"renumerada com NF-e autorizada",
         [](Gravacao& g, long long&) { return g.fx.nota({.emissao = g.hoje(), .nfe = true, .situacaoNfe = "A"}); },
         [](db::DataSet& d, long long) { d.fieldByName("NOTA_ENTRADA").setAsFloat(d.fieldByName("NOTA_ENTRADA").asFloat() + 1); },
         "Esta nota já foi transmitida, impossível alterar sua numeração!", false, T::Error, "DBEdit4", false},
        {"renumerada em categoria que imprime nota de devolução, NF-e não autorizada",
         [](Gravacao& g, long long&) {
             // The category prints return invoices while the NF-e status is D and not A, so the
             // refusal has to come from the category and not from the check for an already
             // transmitted invoice.
             g.categoria(1, 0);
             return g.fx.nota({.emissao = g.hoje(), .nfe = true, .situacaoNfe = "D"});
         },
         [](db::DataSet& d, long long) { d.fieldByName("NOTA_ENTRADA").setAsFloat(d.fieldByName("NOTA_ENTRADA").asFloat() + 1); },
         "Não é permitido alterar série, espécie ou numeração de notas quando Categoria Imprime Nota Devolução! Pois "
         "notas com esta opção são transmitidas!",
         false, T::Error, "DBEdit4", false},
        {"entrada antes da emissão", [](Gravacao& g, long long&) { return g.fx.nota({.emissao = g.hoje()}); },
         [](db::DataSet& d, long long) {
             // One day before the issue date is the nearest whole day that must be refused; the
             // equal date is covered in CasosQuePassam.
             d.fieldByName("DATA_ENTRADA").setAsDateTime(d.fieldByName("DATA_EMISSAO").asDateTime() - 1);
         },
         "ATENÇÃO: A data emissão da nota não pode ser maior que a data entrada!", false, T::Error, "", false},
        {"categoria que imprime para uma que não",
         [](Gravacao& g, long long& outra) {
             // The target category is created first so that the printing one, created next, is the
             // latest when the invoice is made.
             outra = g.categoria(0, 0);
             g.categoria(1, 0);
             return g.fx.nota({.emissao = g.hoje()});
         },
         [](db::DataSet& d, long long outra) { d.fieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").setAsFloat(double(outra)); },
         "Não é possível alterar a categoria ", true, T::Error, "", false},
        {"categoria que não gera patrimônio para uma que gera",
         [](Gravacao& g, long long& outra) {
             // Same order as above, with only the asset flag differing: the invoice starts at 0
             // and is moved to a category with 1.
             outra = g.categoria(0, 1);
             g.categoria(0, 0);
             return g.fx.nota({.emissao = g.hoje()});
         },
         [](db::DataSet& d, long long outra) { d.fieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").setAsFloat(double(outra)); },
         "Não é possível alterar a categoria ", true, T::Error, "", false},
        {"documento eletrônico sem chave",
         [](Gravacao& g, long long&) { return g.fx.nota({.emissao = g.hoje(), .nfe = true, .situacaoNfe = "D"}); },
         [](db::DataSet& d, long long) {
             // Enabled here and not in prepara, because altera runs after the list has moved to
             // the row, so nothing done on that move can change the setting again.
             chaveHabilitada();
             d.fieldByName("CHAVE_ACESSO_NFE").clear();
         },
         "Para o Modelo de Documento Digitado é Obrigatório Informar a Chave de Acesso!", false, T::Warning,
         "DBEdit_ChaveAcessoNFe", true},
        {"documento eletrônico com série 1A",
         [](Gravacao& g, long long&) { return g.fx.nota({.emissao = g.hoje(), .nfe = true, .situacaoNfe = "D"}); },
         [](db::DataSet& d, long long) {
             // The key stays filled in this case, so the letter in the series is the only thing
             // changed on the row.
             chaveHabilitada();
             d.fieldByName("SERIE").setAsString("1A");
         },
         "Para Documento Eletrônico é Permitido Apenas Série Numérica, Por Favor Verifique!", false, T::Warning,
         "DBEdit44", true},
        {"estado do fornecedor sem cadastro",
         [](Gravacao& g, long long&) { return g.fx.nota({.emissao = g.hoje(), .nfe = true, .situacaoNfe = "D"}); },
         [](db::DataSet& d, long long) {
             chaveHabilitada();
             d.fieldByName("UF_CLIENTE_FORNECEDOR").setAsString("XX");
         },
         "Estado (XX) Informado no Cadastro do fornecedor, Não Informado no Cadastro de Estado, Por Favor Verifique o "
         "Cadastro!",
         false, T::Warning, "", false},
        {"estado sem código do órgão",
         [](Gravacao& g, long long&) {
             // The state SP exists but has code 0, which separates this refusal from the one for a
             // state that is not registered. The loop puts 35 back after the case.
             g.banco.executa("UPDATE VELTA_MAT.ESTADO SET CODIGO_ORGAO_SEFAZ = 0 WHERE UF = 'SP'");
             return g.fx.nota({.emissao = g.hoje(), .nfe = true, .situacaoNfe = "D"});
         },
         [](db::DataSet&, long long) { chaveHabilitada(); },
         "É Necessário informar o Código do Orgão Sefaz para o Estado SP, Essa Código deve ser informado no Cadastro "
         "de estado!",
         false, T::Warning, "", false},
        {"chave que não confere com a nota",
         [](Gravacao& g, long long&) {
             // SP needs a usable code here, or the refusal for the missing state code could come
             // up in place of the key mismatch.
             g.banco.executa("UPDATE VELTA_MAT.ESTADO SET CODIGO_ORGAO_SEFAZ = 35 WHERE UF = 'SP'");
             return g.fx.nota({.emissao = g.hoje(), .nfe = true, .situacaoNfe = "D"});
         },
         [](db::DataSet& d, long long) {
             chaveHabilitada();
             // Only the number moves by one; the access key keeps the old number, so the two no
             // longer agree.
             d.fieldByName("NOTA_ENTRADA").setAsFloat(d.fieldByName("NOTA_ENTRADA").asFloat() + 1);
         },
         "Divergencia entre Chave de Acesso e Informação Digitada na Nota: ", true, T::Warning,
         "DBEdit_ChaveAcessoNFe", true},
        {"ordem de compra do mesmo dia com hora, emissão alterada",
         [](Gravacao& g, long long&) {
             // The purchase order date check is switched on per category, so the flag is set on a
             // new category before the invoice is created.
             const long long cat = g.fx.categoria({});
             g.banco.executa("UPDATE VELTA_MAT.CATEGORIA_NOTA_ENTRADA SET VALIDAR_EMISSAO_ORDEM_COMPRA = 1 "
                             "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1", {core::Variant(cat)});
             const NotaCriada n = g.fx.nota({.emissao = g.hoje()});
             // The order is dated yesterday at noon: midnight today, less 1, plus 0.5. Against the
             // invoice's original issue date of today it is earlier and raises no objection.
             g.banco.executa("INSERT INTO VELTA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, "
                             "CODIGO_EMPRESA, DATA_EMISSAO) VALUES (2026, 1, :1, :2)",
                             {core::Variant(g.empresa), core::Variant::dateTime(g.hoje() - 1 + 0.5)});
             // This row ties the order to the invoice; it needs the invoice's key, so it comes
             // after fx.nota.
             g.banco.executa("INSERT INTO VELTA_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, "
                             "ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (:1, 2026, 1)",
                             {core::Variant(n.sequencial)});
             return n;
         },
         [](db::DataSet& d, long long) {
             // Moves the issue date to yesterday at midnight. If today is the 10th, the order
             // stands at the 9th 12:00 and the invoice at the 9th 00:00, so the order counts as
             // later even on the same day.
             d.fieldByName("DATA_EMISSAO").setAsDateTime(d.fieldByName("DATA_EMISSAO").asDateTime() - 1);
         },
         "ATENÇÃO: Há orden(s) de compra(s) com a emissão maior que a emissão da nota !", false, T::Error, "", false},
        {"devolução de pedido faturado depois da emissão",
         [](Gravacao& g, long long&) { return g.devolucaoComPedidos({{500, g.hoje() + 1}}); },
         [](db::DataSet&, long long) {},
         "ATENÇÃO: A data emissão da nota de devolução não pode ser menor que a data faturamento do pedido devolvido! "
         "Pedido: 500 Data Faturamento: ",
         true, T::Error, "", false},
        {"objeto de custo fora da conta contábil",
         [](Gravacao& g, long long&) {
             // Two objects are linked on purpose. With a single link the save would replace the
             // typed 11 by that object, as CasosQuePassam shows, and there would be no refusal.
             g.contaContabil(1, 1, {10, 12});
             return g.fx.nota({.emissao = g.hoje()});
         },
         [](db::DataSet& d, long long) { comConta(d, 11); },
         "Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ", false, T::Error, "",
         false},
        {"conta contábil de empenho inativo",
         [](Gravacao& g, long long&) {
             // Object 10 is linked and is also the one typed, so the inactive budget account is
             // the only reason left for the refusal.
             g.contaContabil(0, 1);
             return g.fx.nota({.emissao = g.hoje()});
         },
         [](db::DataSet& d, long long) { comConta(d, 10); },
         "Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! É necessário "
         "configurá-la no cadastro de Plano de Contas! ",
         false, T::Error, "", false},
    };
    for (const CasoRecusa& c : casos) {
        SCOPED_TRACE(c.nome);
        // Starts at 0 for each case, so a key from an earlier case cannot leak into this one.
        long long outra = 0;
        // The rows must exist before naLista opens the form, since the list has to find the
        // invoice.
        const NotaCriada n = c.prepara(*this, outra);
        naLista([&](TF_NotasEntrada& l) {
            // Clears the focus left by an earlier case, so the focus check below can only be met
            // by this refusal.
            F_NotasEntradaDetalhe->setActiveControl(nullptr);
            // The expectation is registered before the post that triggers it. Messages ending in
            // values that vary, such as keys or dates, are matched by their start and the rest in
            // full.
            auto& msg = c.inicio ? ui.onMessageContaining(c.mensagem) : ui.onMessage(c.mensagem);
            msg.ofType(c.tipo);
            EXPECT_THROW(edita(l, n, [&](db::DataSet& d) { c.altera(d, outra); }), core::Abort);
            // The row stays in edit with the user's values.
            EXPECT_EQ(l.Q_Nota_Entrada->state(), db::DataSetState::Edit);
            // A refused post must not leave a cached change that a later save would write.
            EXPECT_FALSE(l.Q_Nota_Entrada->updatesPending());
            // An empty name skips the check; it does not demand that no control has the focus.
            if (*c.foco) {
                ASSERT_NE(F_NotasEntradaDetalhe->activeControl(), nullptr);
                EXPECT_EQ(F_NotasEntradaDetalhe->activeControl()->name(), c.foco);
            }
            if (c.abaDados) {
                EXPECT_EQ(F_NotasEntradaDetalhe->PageControl1->activePage(), F_NotasEntradaDetalhe->TabSheet1);
            }
            // Takes the row out of edit and drops the typed values before the list is closed.
            l.Q_Nota_Entrada->cancel();
            F_NotasEntradaDetalhe->plano_contas_unificado = 0;
        });
        // Undoes the case that set the code to 0, so later electronic documents are not refused
        // for the state.
        banco.executa("UPDATE VELTA_MAT.ESTADO SET CODIGO_ORGAO_SEFAZ = 35 WHERE UF = 'SP'");
        limpaContas();
    }
}

// Checks the full text of the four category refusals. In each row the two categories differ in one
// flag only, so just one of the messages can apply.
TEST_F(Gravacao, MensagensDaTrocaDeCategoria) {
    const struct {
        int impDe, patDe, impPara, patPara;
        // The %P marks where the key of the target category goes, as it is known only once the
        // category has been created.
        const char* fim;
    } casos[] = {
        {1, 0, 0, 0, " que imprime nota, para a %P que não imprime!"},
        {0, 0, 1, 0, " que não imprime nota, para a %P que imprime!"},
        {0, 1, 0, 0, " que Gera Patrimonio/Bem, para a %P que Não Gera Patrimonio/Bem!"},
        {0, 0, 0, 1, " que Não Gera Patrimonio/Bem, para a %P que Gera Patrimonio/Bem!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fim);
        // The invoice is given its category explicitly here, so the order in which the two are
        // created does not matter.
        const long long para = categoria(c.impPara, c.patPara);
        const long long de = categoria(c.impDe, c.patDe);
        const NotaCriada n = fx.nota({.categoria = de, .emissao = hoje()});
        std::string fim = c.fim;
        // Replaces the two characters of the mark, which must be present in the text. With target
        // 7 and origin 8 the first row gives "categoria 8 que imprime nota, para a 7 que não
        // imprime!".
        fim.replace(fim.find("%P"), 2, std::to_string(para));
        naLista([&](TF_NotasEntrada& l) {
            ui.onMessage("Não é possível alterar a categoria " + std::to_string(de) + fim);
            EXPECT_THROW(edita(l, n, [&](db::DataSet& d) {
                d.fieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").setAsFloat(double(para));
            }), core::Abort);
            l.Q_Nota_Entrada->cancel();
        });
    }
}

// The counterpart of the refusals: changes close to a refused one that must post, some of them
// with a value the save itself fills in or clears.
TEST_F(Gravacao, CasosQuePassam) {
    const struct {
        const char* nome;
        std::function<NotaCriada(Gravacao&, long long&)> prepara;
        std::function<void(db::DataSet&, long long)> altera;
        // Looks at the row after the post, for values the save has changed; null when passing is
        // all the case has to show.
        std::function<void(db::DataSet&)> confere;
    } casos[] = {
        {"renumerada sem NF-e", [](Gravacao& g, long long&) { return g.fx.nota({.emissao = g.hoje()}); },
         [](db::DataSet& d, long long) { d.fieldByName("NOTA_ENTRADA").setAsFloat(999); }, nullptr},
        {"entrada igual à emissão", [](Gravacao& g, long long&) { return g.fx.nota({.emissao = g.hoje()}); },
         [](db::DataSet& d, long long) {
             // The boundary of the date check: equal dates are accepted, one day less is refused.
             d.fieldByName("DATA_ENTRADA").setAsDateTime(d.fieldByName("DATA_EMISSAO").asDateTime());
         },
         nullptr},
        {"CNPJ de fornecedor sem cadastro zera o código",
         [](Gravacao& g, long long&) { return g.fx.nota({.emissao = g.hoje()}); },
         [](db::DataSet& d, long long) { d.fieldByName("CGC_FORNECEDOR").setAsString("00.000.000/0000-00"); },
         [](db::DataSet& d) { EXPECT_EQ(d.fieldByName("CODIGO_FORNECEDOR").asFloat(), 0); }},
        {"categoria entre duas que imprimem e geram patrimônio",
         [](Gravacao& g, long long& outra) {
             // Both categories print and control assets, so the category changes while neither
             // flag does.
             outra = g.categoria(1, 1);
             g.categoria(1, 1);
             return g.fx.nota({.emissao = g.hoje()});
         },
         [](db::DataSet& d, long long outra) { d.fieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").setAsFloat(double(outra)); },
         nullptr},
        {"só o primeiro pedido devolvido é comparado",
         [](Gravacao& g, long long&) { return g.devolucaoComPedidos({{400, g.hoje() - 2}, {500, g.hoje() + 1}}); },
         [](db::DataSet&, long long) {}, nullptr},
        {"conta sem centro de custo limpa o objeto de custo",
         [](Gravacao& g, long long&) {
             // With no cost centre on the account, the typed object 11 is expected to be null
             // after the post and not refused.
             g.contaContabil(1, 0);
             return g.fx.nota({.emissao = g.hoje()});
         },
         [](db::DataSet& d, long long) { comConta(d, 11); },
         [](db::DataSet& d) { EXPECT_TRUE(d.fieldByName("CODIGO_OBJETO_CUSTO").isNull()); }},
        {"conta de um só objeto de custo o põe na nota", [](Gravacao& g, long long&) {
             // Only object 10 is linked, by the default argument, so the typed 11 is expected to
             // become 10.
             g.contaContabil(1, 1);
             return g.fx.nota({.emissao = g.hoje()});
         },
         [](db::DataSet& d, long long) { comConta(d, 11); },
         [](db::DataSet& d) { EXPECT_EQ(d.fieldByName("CODIGO_OBJETO_CUSTO").asFloat(), 10); }},
        {"documento eletrônico com a chave da nota",
         [](Gravacao& g, long long&) { return g.fx.nota({.emissao = g.hoje(), .nfe = true, .situacaoNfe = "D"}); },
         [](db::DataSet&, long long) { chaveHabilitada(); }, nullptr},
    };
    // Needed by the last case, whose access key is compared with the invoice and so depends on the
    // state code of SP.
    banco.executa("UPDATE VELTA_MAT.ESTADO SET CODIGO_ORGAO_SEFAZ = 35 WHERE UF = 'SP'");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        long long outra = 0;
        const NotaCriada n = c.prepara(*this, outra);
        naLista([&](TF_NotasEntrada& l) {
            // The edit is shared by all cases, so it starts disabled and only the case that calls
            // chaveHabilitada has it enabled.
            F_NotasEntradaDetalhe->DBEdit_ChaveAcessoNFe->setEnabled(false);
            edita(l, n, [&](db::DataSet& d) { c.altera(d, outra); });
            EXPECT_EQ(l.Q_Nota_Entrada->state(), db::DataSetState::Browse);
            // The post only caches the change; the row is still to be written to the database,
            // which GravaTransacao does in the test below.
            EXPECT_TRUE(l.Q_Nota_Entrada->updatesPending());
            if (c.confere) c.confere(*l.Q_Nota_Entrada);
            F_NotasEntradaDetalhe->plano_contas_unificado = 0;
        });
        // The account cases insert the same fixed keys, so they are removed before the next one.
        limpaContas();
    }
}

TEST_F(Gravacao, AtualizacaoDepoisDoPostDentroDaTransacaoDaGravacao) {
    // A received NF-e follows the invoice's number through the after-post update.
    const NotaCriada n = fx.nota({.emissao = hoje(), .nfe = true, .situacaoNfe = "D", .emitente = 0});
    // Reads the stored number from the table, so it shows what the transaction left behind and not
    // what the form holds.
    const auto numeroNfe = [&] {
        return banco.valor("SELECT NUMERO_DOCUMENTO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                           {core::Variant(*n.nfe)}).toDouble();
    };
    const auto numeroNota = [&] {
        return banco.valor("SELECT NOTA_ENTRADA FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                           {core::Variant(n.sequencial)}).toDouble();
    };
    // The invoice and its NF-e start with the same number, so this one value serves for both
    // checks after the rollback.
    const double antes = numeroNota();
    naLista([&](TF_NotasEntrada& l) {
        vaiPara(l, n.sequencial);
        // A failing update rolls the whole save back and keeps the typed number.
        banco.database().session().registry().addProcedure(
            "VELTA_MAT.ATUALIZA_NOTA_ENTRADA", {{"P_SEQUENCIAL_NOTA_ENTRADA"}}, [](db::sqlite::CallContext& ctx) {
                // Writes before failing, so there is something to undo: without a rollback of the
                // procedure's own work the NF-e number would read -1 afterwards.
                ctx.session().execute("UPDATE VELTA_NFE.NOTA_FISCAL SET NUMERO_DOCUMENTO = -1");
                throw core::DatabaseError(20001, "ORA-20001: falha de teste");
            });
        l.Q_Nota_Entrada->edit();
        l.Q_Nota_Entrada->fieldByName("NOTA_ENTRADA").setAsFloat(antes + 50);
        EXPECT_THROW(detalhe::GravaTransacao(*l.Q_Nota_Entrada, nullptr), core::DatabaseError);
        // The failed save must close its transaction, or the next one would start inside it.
        EXPECT_FALSE(banco.database().inTransaction());
        EXPECT_EQ(numeroNota(), antes);
        EXPECT_EQ(numeroNfe(), antes);
        // The row is back in edit with antes + 50, so the user can correct the cause and save
        // again without retyping.
        EXPECT_EQ(l.Q_Nota_Entrada->state(), db::DataSetState::Edit);
        EXPECT_EQ(l.Q_Nota_Entrada->fieldByName("NOTA_ENTRADA").asFloat(), antes + 50);
        l.Q_Nota_Entrada->cancel();
        // cancel leaves the edit, and cancelUpdates drops whatever the failed save still had
        // cached, so the second half starts from the stored row.
        l.Q_Nota_Entrada->cancelUpdates();
    });
    // The update runs once per post, with the invoice's key, inside the save's
    // transaction and before the update statement writes the row.
    struct Chamada {
        double chave;
        bool emTransacao;
        // The number found in the table at the moment of the call, which tells whether the row had
        // been written yet.
        double numeroGravado;
    };
    // Declared outside the list's lambda because the procedure fills it by reference and the
    // checks read it after the list is closed.
    std::vector<Chamada> chamadas;
    // Registering under the same name takes the place of the failing procedure.
    banco.database().session().registry().addProcedure(
        "VELTA_MAT.ATUALIZA_NOTA_ENTRADA", {{"P_SEQUENCIAL_NOTA_ENTRADA"}}, [&](db::sqlite::CallContext& ctx) {
            chamadas.push_back({ctx.arg(0).toDouble(), ctx.session().inTransaction(), numeroNota()});
        });
    naLista([&](TF_NotasEntrada& l) {
        vaiPara(l, n.sequencial);
        l.Q_Nota_Entrada->edit();
        l.Q_Nota_Entrada->fieldByName("NOTA_ENTRADA").setAsFloat(antes + 50);
        detalhe::GravaTransacao(*l.Q_Nota_Entrada, nullptr);
        // Once the save returns, the new number is in the table and nothing is pending.
        EXPECT_EQ(numeroNota(), antes + 50);
        EXPECT_FALSE(l.Q_Nota_Entrada->updatesPending());
    });
    // Checked with ASSERT because the lines below read the first entry.
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(chamadas[0].chave, static_cast<double>(n.sequencial));
    EXPECT_TRUE(chamadas[0].emTransacao);
    // The procedure still saw the old number although the save ended with antes + 50, so the row
    // is written after the call and within the same transaction.
    EXPECT_EQ(chamadas[0].numeroGravado, antes);
    // Registers the invoice package on the session again, so the procedure that refers to this
    // test's local variables does not stay behind.
    suitedb::packages::registerNotaEntrada(banco.database().session());
}

} // namespace
