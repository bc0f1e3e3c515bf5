// The payable-title detail screen on the list's row: its layout, the rules it
// applies, the origin change that unlinks the invoices only when saved, and
// the title number it stores.
#include "U_Titulo_Pagar_Detalhe.h"
#include "U_GerarParcelasContasPagar.h"

#include <algorithm>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/errors.h"
#include "framework/U_PesquisaGlobal.h"
#include "framework/U_PesquisaGlobal5.h"
#include "framework/testing/RoboTelas.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

const char* const MsgDesvincula = "As notas relacionadas ao título serão excluidas!\rConfirma a exclusão?";

void evento(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        ui::application().handleException(nullptr, std::current_exception());
    }
}

class DetalheTitulo : public framework::testing::TelaTeste {
protected:
    DetalheTitulo() : fx(banco.database()) {
        empresa = fx.empresa({.razaoSocial = "DISTRIBUIDORA EXEMPLO LTDA"});
        fx.permitirEmpresa(banco.usuario(), empresa);
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {core::Variant(empresa)});
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_TITULO_USUARIO (SEQUENCIAL_ESPECIE_TITULO, USUARIO) VALUES (1, :1)",
                      {core::Variant(banco.usuario())});
        fx.fornecedor({.razaoSocial = "FRIGORIFICO MODELO S.A."});
        nota = fx.nota({.empresa = empresa});
        titulo = fx.titulo({.nota = nota.sequencial, .origem = "M", .valor = 500});
        banco.executa("INSERT INTO VELTA_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR) "
                      "VALUES (:1, :2)",
                      {core::Variant(static_cast<double>(nota.sequencial)), core::Variant(static_cast<double>(titulo))});
        ui::application().createForm(F_Titulo_Pagar);
        tela = ui::make<TF_Titulo_Pagar_Detalhe>(&ui::application(), F_Titulo_Pagar);
        F_Titulo_Pagar->setDetalhe(tela);
        abreTitulo(titulo);
    }
    ~DetalheTitulo() override {
        if (tela) tela->free();
        if (F_Titulo_Pagar) F_Titulo_Pagar->free();
    }
    // As the invoice header does: the list is created, never shown.
    void abreTitulo(long long chave) {
        db::Query& q = *F_Titulo_Pagar->Q_TituloPagar;
        q.close();
        q.paramByName("CHAVE").setAsFloat(double(chave));
        q.paramByName("EMPRESA").setAsFloat(0);
        q.paramByName("USUARIO").setAsString(banco.usuario());
        q.open();
    }
    // Opens the row for editing; `fecha`: the steps leave the screen open.
    void altera(const std::function<void(TF_Titulo_Pagar_Detalhe&)>& passos, bool fecha = true) {
        auto& s = ui.onModal("TF_Titulo_Pagar_Detalhe").verify([&](ui::Form&) { passos(*tela); });
        if (fecha) s.close();
        tela->setAtivaOuDesativa(1);
        db::Query* q = F_Titulo_Pagar->Q_TituloPagar;
        tela->AlteraRegistro(q);
    }
    core::Variant notaDoTitulo() {
        return banco.valor("SELECT SEQUENCIAL_NOTA_ENTRADA FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                           {core::Variant(static_cast<double>(titulo))});
    }
    int vencimentosDaNota() {
        return banco.conta("SELECT COUNT(*) FROM VELTA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                           {core::Variant(static_cast<double>(titulo))});
    }

    // Courses 1 of the company and 2 of another, a series of each, and the
    // enrolments 10 to 12 in the company's series, 13 in the other's.
    void cursosAcademicos() {
        for (auto [curso, serie, dono] : {std::tuple{1, 21, empresa}, std::tuple{2, 22, empresa + 1000}}) {
            banco.executa("INSERT INTO VELTA_ACAD.CURSO (ID_CURSO, DESCRICAO, CODIGO_EMPRESA) VALUES (:1, 'CURSO', :2)",
                          {core::Variant(curso), core::Variant(dono)});
            banco.executa("INSERT INTO VELTA_ACAD.SERIE (ID_SERIE, DESCRICAO, ID_CURSO) VALUES (:1, '1º ANO', :2)",
                          {core::Variant(serie), core::Variant(curso)});
        }
        for (auto [id, aluno, ano, serie] : {std::tuple{10, "MARIA", 2026, 21}, std::tuple{11, "ANA", 2026, 21},
                                             std::tuple{12, "ANA", 2025, 21}, std::tuple{13, "AAA OUTRA", 2026, 22}})
            banco.executa("INSERT INTO VELTA_ACAD.MATRICULA (ID_MATRICULA, NUMERO_MATRICULA, NOME_ALUNO, ANO, SITUACAO, "
                          "ID_SERIE) VALUES (:1, :1, :2, :3, 'ATIVA', :4)",
                          {core::Variant(id), core::Variant(aluno), core::Variant(ano), core::Variant(serie)});
    }

    // The company's VELTA_FIN.PARAMETROS row with ALTERA_TITULO_PAGAR (none when empty), as the list reads it.
    void parametroAlteraTitulo(std::optional<int> altera) {
        banco.executa("DELETE FROM VELTA_FIN.PARAMETROS");
        if (altera)
            banco.executa("INSERT INTO VELTA_FIN.PARAMETROS (CODIGO_EMPRESA, ALTERA_TITULO_PAGAR) VALUES (:1, :2)",
                          {core::Variant(empresa), core::Variant(*altera)});
        F_Titulo_Pagar->Q_BloqueiaAlteracaoTitulo->close();
        F_Titulo_Pagar->Q_BloqueiaAlteracaoTitulo->open();
    }

    suitedb::testing::Fixture fx;
    suitedb::testing::NotaCriada nota;
    int empresa = 0;
    long long titulo = 0;
    TF_Titulo_Pagar_Detalhe* tela = nullptr;
};

TEST_F(DetalheTitulo, TelaPassaNoLayout) {
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        EXPECT_FALSE(t.Q_NotaEntrada->isEmpty());
        EXPECT_TRUE(ui::testing::screenLooksRight(t));
        // One picture per tab.
        for (ui::TabSheet* aba : t.PageControl1->pages()) {
            if (!aba->tabVisible()) continue;
            t.PageControl1->setActivePage(aba);
            EXPECT_TRUE(ui::testing::screenLooksRight(t, "TF_Titulo_Pagar_Detalhe_" + aba->name())) << aba->name();
        }
        t.Cancela();
    });
}

// The header with the longest names the demo has: every name shows whole.
TEST_F(DetalheTitulo, CabecalhoComOsNomesMaisLongos) {
    banco.executa("UPDATE VELTA_FIS.EMPRESA SET RAZAO_SOCIAL = 'Distribuidora de Carnes Cardoso Recife S.A. - Filial Rio Verde'");
    banco.executa("UPDATE VELTA_MAT.FORNECEDOR SET RAZAO_SOCIAL = 'Química Industrial Barbosa Rio Verde EIRELI Ltda'");
    abreTitulo(titulo);
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        db::DataSet& r = *F_Titulo_Pagar->Q_TituloPagar;
        r.fieldByName("CODIGO_EMPRESA_LOCAL").setValue(core::Variant(empresa));
        r.fieldByName("RAZAO_SOCIAL_LOCAL").setAsString("Distribuidora de Carnes Cardoso Recife S.A. - Filial Rio Verde");
        EXPECT_EQ(r.fieldByName("RAZAO_SOCIAL_EMPRESA").asString(),
                  "Distribuidora de Carnes Cardoso Recife S.A. - Filial Rio Verde");
        EXPECT_TRUE(ui::testing::screenLooksRight(t, "TF_Titulo_Pagar_Detalhe_NomesLongos"));
        t.Cancela();
    });
}

TEST_F(DetalheTitulo, TituloDeNotaTravaEmpresaEFornecedor) {
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        EXPECT_FALSE(t.DBEdit20->enabled());
        EXPECT_FALSE(t.DBEdit2->enabled());
        EXPECT_TRUE(t.DBEdit7->enabled());
        EXPECT_TRUE(t.TS_NotaEntrada->tabVisible());
        EXPECT_FALSE(t.RG_Origem->buttonEnabled(2));   // advances are not made here
        EXPECT_FALSE(t.TS_Conversao->tabVisible());     // no conversion, advance or cancelled payment
        EXPECT_FALSE(t.TS_Adiantamentos->tabVisible());
        EXPECT_FALSE(t.TS_CancelamentoPagFor->tabVisible());
        t.Cancela();
    });
}

TEST_F(DetalheTitulo, SomenteLeituraNaoGeraParcelas) {
    ui.onModal("TF_Titulo_Pagar_Detalhe")
        .verify([&](ui::Form&) {
            EXPECT_FALSE(tela->b_parcela->enabled());
            EXPECT_FALSE(tela->DBEdit8->enabled());
            EXPECT_TRUE(tela->RG_Origem->readOnly());
        })
        .close();
    tela->setAtivaOuDesativa(0);
    tela->MostraSomenteLeitura();
}

// A title whose automatic save at opening is refused (its supplier's entity
// is inactive) still opens, the refusal said once, also when the modality
// tab is shown again, for the user to put the title right.
TEST_F(DetalheTitulo, UmTituloCujaGravacaoAutomaticaERecusadaAbre) {
    banco.executa("UPDATE VELTA_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = (SELECT F.ID_ENTIDADE FROM "
                  "VELTA_MAT.FORNECEDOR F JOIN VELTA_FIN.TITULO_PAGAR T ON T.CODIGO_FORNECEDOR = F.CODIGO_FORNECEDOR "
                  "WHERE T.SEQUENCIAL_TITULO_PAGAR = :1)",
                  {core::Variant(static_cast<double>(titulo))});
    ui.onMessageContaining("encontra-se inativado").answer(ui::mrOk).always();
    bool aberta = false;
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        aberta = true;
        EXPECT_TRUE(F_Titulo_Pagar->Q_TituloPagar->isEditing());
        t.PageControl1->selectPage(t.TS_Modalidade);
        t.PageControl1->selectPage(t.TS_Documento);
        t.Cancela();
    });
    EXPECT_TRUE(aberta);
    int recusas = 0;
    for (const std::string& m : ui.messages()) recusas += m.find("encontra-se inativado") != std::string::npos;
    EXPECT_EQ(recusas, 1);
}

// A discount without its limit date and a species the user may not use are
// refused by the title's checks with the focus on the edit to put right.
TEST_F(DetalheTitulo, RecusasDoDescontoEDaEspecieFocamSeusCampos) {
    struct Caso {
        const char* nome;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"desconto sem data", "não foi informado a Data Limite do Desconto"},
        {"espécie do usuário", "Espécie de título não permitida para o usuário!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const bool desconto = std::string(c.nome) == "desconto sem data";
        ui.onMessageContaining(c.mensagem).answer(ui::mrOk);
        abreTitulo(titulo);
        altera([&](TF_Titulo_Pagar_Detalhe& t) {
            db::DataSet& r = *F_Titulo_Pagar->Q_TituloPagar;
            if (desconto) {
                r.fieldByName("DESCONTO").setAsFloat(10);
                r.fieldByName("DATA_DESCONTO").clear();
            } else {
                // The user loses the species while the title is open.
                banco.executa("DELETE FROM VELTA_FIN.ESPECIE_TITULO_USUARIO");
            }
            t.DBEdit1->setFocus();
            evento([&] { t.B_Grava->click(); });
            EXPECT_EQ(t.activeControl(), desconto ? static_cast<ui::WinControl*>(t.DBDateEdit4)
                                                  : static_cast<ui::WinControl*>(t.DBEdit15));
            EXPECT_TRUE(r.isEditing());
            t.Cancela();
        });
    }
}

// Opening a title tells of its cheque request, and shows the distribution
// table and the ledger-account caption with the unified chart only.
TEST_F(DetalheTitulo, PedidoDeChequeETabelaDoPlanoUnificado) {
    banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET PEDIDO_CHEQUE = 1 WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                  {core::Variant(static_cast<double>(titulo))});
    ui.onMessage("ATENÇÃO: Já foi efetuado um pedido de cheque para este título !")
        .ofType(ui::MsgDlgType::Information)
        .answer(ui::mrOk)
        .times(2);
    for (int unificado : {0, 1}) {
        SCOPED_TRACE(unificado);
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET PLANO_CONTAS_UNIFICADO = :1", {core::Variant(unificado)});
        abreTitulo(titulo);
        altera([&](TF_Titulo_Pagar_Detalhe& t) {
            t.PageControl1->setActivePage(t.TS_Distribuicao);
            EXPECT_EQ(t.pTabelaRateio->showing(), unificado == 1);
            EXPECT_EQ(t.DBGrid2->column(2)->titleCaption(), unificado == 1 ? "Conta Contábil" : "Empenho");
            t.Cancela();
        });
    }
}

// Showing the modality tab reopens the rows: one stored meanwhile appears.
TEST_F(DetalheTitulo, AAbaDeModalidadesReabreAsLinhas) {
    fx.banco({.codigo = 341});
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        EXPECT_TRUE(t.Q_Titulo_Modalidade->isEmpty());
        fx.modalidade(titulo, {.banco = 341, .modalidade = "01", .valor = 100});
        t.PageControl1->selectPage(t.TS_Modalidade);
        EXPECT_EQ(t.Q_Titulo_Modalidade->recordCount(), 1);
        t.Cancela();
    });
}

// A distribution that does not add up drops the key of the installments just
// made, so that the title itself stays shown.
TEST_F(DetalheTitulo, RateioQueNaoConfereEsqueceAsParcelas) {
    banco.executa("UPDATE VELTA_FIN.ESPECIE_TITULO SET OBRIGATORIO_RATEIO_CUSTO_PAGAR = 1");
    ui.onMessageContaining("não confere com o").answer(ui::mrOk).always();
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        t.TelaParcelas()->v_new_sequencial = 12345;
        EXPECT_THROW(t.Verifica_Rateio(), core::Abort);
        EXPECT_EQ(t.TelaParcelas()->v_new_sequencial, 0);
        banco.executa("UPDATE VELTA_FIN.ESPECIE_TITULO SET OBRIGATORIO_RATEIO_CUSTO_PAGAR = 0");
        t.Cancela();
    });
}

// A title shown read-only: without a parameters row, or with
// ALTERA_TITULO_PAGAR 0, its value and observation cannot be typed; with 1
// they can, but nothing typed reaches the table, neither through the cost
// regeneration that the value's exit runs nor through a change of tab.
TEST_F(DetalheTitulo, UmTituloSomenteLeituraNaoGravaNada) {
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET DATA_SISTEMA_CUSTO_NE = :1",
                  {core::Variant::dateTime(core::encodeDate(2000, 1, 1))});
    banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET OBSERVACAO = 'ORIGINAL' WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                  {core::Variant(static_cast<double>(titulo))});
    struct Caso {
        const char* nome;
        std::optional<int> parametro;   // no row of VELTA_FIN.PARAMETROS when empty
        bool digita;
    };
    const Caso casos[] = {{"sem parametro", std::nullopt, false}, {"parametro 0", 0, false}, {"parametro 1", 1, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        parametroAlteraTitulo(c.parametro);
        abreTitulo(titulo);
        auto& s = ui.onModal("TF_Titulo_Pagar_Detalhe").verify([&](ui::Form&) {
            EXPECT_EQ(tela->DBEdit7->enabled(), c.digita);
            EXPECT_EQ(tela->DBDateEdit3->enabled(), c.digita);
            EXPECT_EQ(tela->edmObservacao->readOnly(), !c.digita);
        });
        if (c.digita)
            s.setText("DBEdit7", "1")
                .press(ui::VK_TAB)
                .setText("edmObservacao", "DIGITADA")
                .choose("PageControl1", tela->TS_Distribuicao->caption());
        s.close();
        tela->setAtivaOuDesativa(0);
        tela->MostraSomenteLeitura();
        EXPECT_DOUBLE_EQ(banco.valor("SELECT VALOR FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                                     {core::Variant(static_cast<double>(titulo))}).toDouble(),
                         500);
        EXPECT_EQ(banco.valor("SELECT OBSERVACAO FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                              {core::Variant(static_cast<double>(titulo))}).toString(),
                  "ORIGINAL");
    }
}

// A title with a visa opens from the list for editing only when its
// company's ALTERA_TITULO_PAGAR is 1; otherwise its commands are frozen and
// a value typed into it is not stored, neither by "Grava" nor by a save
// asked for in code.
TEST_F(DetalheTitulo, TituloVistadoSoAlteraComOParametro) {
    fx.aprovacao(titulo, "V");
    struct Caso {
        const char* nome;
        std::optional<int> parametro;   // no row of VELTA_FIN.PARAMETROS when empty
        bool editavel;
    };
    const Caso casos[] = {{"sem parametro", std::nullopt, false}, {"parametro 0", 0, false}, {"parametro 1", 1, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET VALOR = 500 WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                      {core::Variant(static_cast<double>(titulo))});
        parametroAlteraTitulo(c.parametro);
        abreTitulo(titulo);
        auto& s = ui.onModal("TF_Titulo_Pagar_Detalhe");
        // Without the right the value cannot even be typed.
        if (c.editavel) s.setText("DBEdit7", "300").press(ui::VK_TAB);
        s.verify([&](ui::Form&) {
            EXPECT_EQ(tela->DBEdit7->enabled(), c.editavel);
            EXPECT_EQ(tela->B_Grava->enabled(), c.editavel);
            EXPECT_EQ(tela->Grava1->enabled(), c.editavel);
            EXPECT_EQ(tela->B_Novo->enabled(), c.editavel);
            EXPECT_TRUE(tela->B_Sair->enabled());
            if (!c.editavel) {
                EXPECT_THROW(tela->Grava(), core::Abort);
            }
        });
        if (c.editavel) {
            s.click("B_Grava");
        } else {
            s.close();
        }
        F_Titulo_Pagar->B_AlteraClick(nullptr);
        EXPECT_DOUBLE_EQ(banco.valor("SELECT VALOR FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                                     {core::Variant(static_cast<double>(titulo))}).toDouble(),
                         c.editavel ? 300 : 500);
    }
    // Opened for editing again, the title's commands work.
    abreTitulo(titulo);
    ui.onModal("TF_Titulo_Pagar_Detalhe").verify([&](ui::Form&) {
        EXPECT_TRUE(tela->B_Grava->enabled());
        tela->Cancela();
    }).close();
    tela->setAtivaOuDesativa(1);
    tela->AlteraRegistro(F_Titulo_Pagar->Q_TituloPagar);
}

// The invoices go only with the title's save; a cancel keeps them.
TEST_F(DetalheTitulo, TrocaDeOrigemDesvinculaSoAoGravar) {
    struct Caso {
        const char* nome;
        ui::ModalResult resposta;
        bool grava;
        bool desvinculada;
    } casos[] = {
        {"sim e cancela", ui::mrYes, false, false},
        {"não", ui::mrNo, true, false},
        {"sim e grava", ui::mrYes, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ui.onMessage(MsgDesvincula).answer(c.resposta);
        altera([&](TF_Titulo_Pagar_Detalhe& t) {
            ASSERT_TRUE(t.RG_Origem->enabled());
            t.RG_OrigemEnter(nullptr);
            evento([&] { t.RG_Origem->chooseItem(3); });
            EXPECT_EQ(t.DesvinculaNaGravacao(), c.resposta == ui::mrYes);
            if (c.grava) evento([&] { t.B_Grava->click(); });
            else t.Cancela();
        }, !c.grava);
        EXPECT_EQ(notaDoTitulo().isNull(), c.desvinculada);
        EXPECT_EQ(vencimentosDaNota(), c.desvinculada ? 0 : 1);
        abreTitulo(titulo);
    }
    EXPECT_EQ(banco.valor("SELECT ORIGEM FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                          {core::Variant(static_cast<double>(titulo))}).toString(), "D");
}

// Each origin the user clicks shows what that origin needs, once the group
// has written it: the contract for a contract title (without an exchange
// contract), nothing more for the others; a choice taken back (No to
// unlinking the invoices) shows the origin it went back to.
TEST_F(DetalheTitulo, CliquesNaOrigemMostramOQueAOrigemPede) {
    struct Caso {
        int item;
        std::optional<ui::ModalResult> resposta;   // to the unlinking question
        const char* origem;                          // ORIGEM afterwards
        bool contrato;
    } casos[] = {
        {1, std::nullopt, "T", true},   // Contratos
        {0, std::nullopt, "M", false},  // Notas de Entradas
        {3, ui::mrNo, "M", false},      // Outras Despesas, taken back
        {1, std::nullopt, "T", true},
        {4, ui::mrYes, "P", false},     // Previsões, the invoices to be unlinked
        {1, std::nullopt, "T", true},
    };
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        db::DataSet& r = *F_Titulo_Pagar->Q_TituloPagar;
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.item);
            if (c.resposta) ui.onMessage(MsgDesvincula).answer(*c.resposta);
            t.RG_OrigemEnter(nullptr);
            evento([&] { t.RG_Origem->chooseItem(c.item); });
            EXPECT_EQ(r.fieldByName("ORIGEM").asString(), c.origem);
            for (ui::Control* ctl : std::initializer_list<ui::Control*>{t.LabelContrato, t.DBEdit18, t.b_Contrato})
                EXPECT_EQ(ctl->visible(), c.contrato) << ctl->name();
            EXPECT_FALSE(t.dbdtDocumento->visible());
        }
        t.Cancela();
    });
}

TEST_F(DetalheTitulo, NumeroNormalizadoAoSair) {
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        t.DBEdit1->setText("NF$1ª");
        t.DBEdit1Exit(nullptr);
        EXPECT_EQ(F_Titulo_Pagar->Q_TituloPagar->fieldByName("NUMERO_TITULO").asString(), "NF.1.");
        t.Cancela();
    });
}

TEST_F(DetalheTitulo, RecarregaLeOTituloDoBanco) {
    banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET VALOR = 777 WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                  {core::Variant(static_cast<double>(titulo))});
    tela->RecarregaTitulo();
    EXPECT_DOUBLE_EQ(F_Titulo_Pagar->Q_TituloPagar->fieldByName("VALOR").asFloat(), 777);
    EXPECT_EQ(F_Titulo_Pagar->Q_TituloPagar->recordCount(), 1);
}

// ---- header exits and pickers ----------------------------------------------------

db::Query& linha() { return *F_Titulo_Pagar->Q_TituloPagar; }

// The supplier exit fills the supplier's name and document, and refuses a
// blocked supplier and one whose entity is inactive.
TEST_F(DetalheTitulo, SaidaDoFornecedor) {
    const long long ativo = fx.fornecedor({.razaoSocial = "ATIVO LTDA", .cnpj = "11.222.333/0001-81"});
    const long long bloqueado = fx.fornecedor({.razaoSocial = "BLOQUEADO LTDA", .situacao = "B"});
    const long long inativo = fx.fornecedor({.razaoSocial = "INATIVO LTDA"});
    banco.executa("UPDATE VELTA_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = (SELECT ID_ENTIDADE FROM "
                  "VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1)", {core::Variant(static_cast<double>(inativo))});
    struct Caso {
        const char* nome;
        long long codigo;
        const char* mensagem;    // nullptr: accepted
        const char* razao;       // "" : cleared
    } casos[] = {
        {"active", ativo, nullptr, "ATIVO LTDA"},
        {"blocked", bloqueado, "Não é possível realizar esta operação com um fornecedor bloqueado", "BLOQUEADO LTDA"},
        {"inactive entity",
         inativo, "Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ",
         "INATIVO LTDA"},
        {"unknown", 99999, nullptr, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.mensagem) ui.onMessage(c.mensagem).answer(ui::mrOk);
        altera([&](TF_Titulo_Pagar_Detalhe& t) {
            linha().fieldByName("CODIGO_FORNECEDOR").setAsFloat(double(c.codigo));
            bool recusado = false;
            try {
                t.DBEdit2Exit(t.DBEdit2);
            } catch (const core::Abort&) {
                recusado = true;
            }
            EXPECT_EQ(recusado, c.mensagem != nullptr);
            EXPECT_EQ(linha().fieldByName("RAZAO_SOCIAL_FORNECEDOR").asString(), c.razao);
            if (c.codigo == ativo) {
                EXPECT_EQ(linha().fieldByName("CGC_FORNECEDOR").asString(), "11.222.333/0001-81");
            }
            t.Cancela();
        });
    }
}

// A company the user may not use is refused; a permitted one brings its name
// and, for an invoice title, the user's collection location, which then locks.
TEST_F(DetalheTitulo, SaidaDaEmpresaELocalDeCobranca) {
    const int proibida = fx.empresa({.permitirDemo = false});
    const int local = fx.empresa({.razaoSocial = "FILIAL COBRANCA LTDA"});
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        linha().fieldByName("CODIGO_EMPRESA").setAsInteger(proibida);
        try {
            t.DBEdit20Exit(t.DBEdit20);
            ADD_FAILURE() << "a company the user may not use was taken";
        } catch (const core::Exception& e) {
            EXPECT_STREQ(e.what(), "Empresa não permitida!");
        }
        linha().fieldByName("CODIGO_EMPRESA").setAsInteger(empresa);
        t.DBEdit20Exit(t.DBEdit20);
        EXPECT_EQ(linha().fieldByName("RAZAO_SOCIAL_EMPRESA").asString(), "DISTRIBUIDORA EXEMPLO LTDA");
        EXPECT_TRUE(t.DBEdit13->enabled());   // no default location for the user
        t.Cancela();
    });
    banco.executa("INSERT INTO VELTA_FIN.PARAMETRO_LOCAL_COBRANCA (CODIGO_EMPRESA, USUARIO, CODIGO_EMPRESA_LOCAL) "
                  "VALUES (:1, LOWER(:2), :3)",
                  {core::Variant(empresa), core::Variant(banco.usuario()), core::Variant(local)});
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        // Shown: the user's default locks the location, which the title already has.
        EXPECT_EQ(linha().fieldByName("CODIGO_EMPRESA_LOCAL").asInteger(), empresa);
        EXPECT_FALSE(t.DBEdit13->enabled());
        EXPECT_FALSE(t.B_Local->enabled());
        // A title without a location takes the default when its company is left.
        linha().fieldByName("CODIGO_EMPRESA_LOCAL").setAsInteger(0);
        t.DBEdit20Exit(t.DBEdit20);
        EXPECT_EQ(linha().fieldByName("CODIGO_EMPRESA_LOCAL").asInteger(), local);
        EXPECT_EQ(linha().fieldByName("RAZAO_SOCIAL_LOCAL").asString(), "FILIAL COBRANCA LTDA");
        t.Cancela();
    });
}

// Each picker writes the chosen code and runs its edit's exit; the species
// search offers only the user's species; a cancelled search changes nothing.
TEST_F(DetalheTitulo, Pesquisas) {
    fx.banco({.codigo = 341, .nome = "BANCO ITAU"});
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        ui.onModal("F_PesquisaGlobal").verify([](ui::Form& p) {
            db::Query& q = *static_cast<TF_PesquisaGlobal&>(p).Query;
            EXPECT_EQ(q.recordCount(), 1);   // DUP only: NF is not the user's
            EXPECT_EQ(q.fieldByName("Código").asString(), "DUP");
        }).click("B_OK");
        t.B_EspecieClick(nullptr);
        EXPECT_EQ(linha().fieldByName("DESCRICAO_ESPECIE_TITULO").asString(), "DUPLICATA");

        ui.onModal("F_PesquisaGlobal").click("B_OK");
        t.b_BancoClick(nullptr);
        EXPECT_EQ(linha().fieldByName("CODIGO_BANCO").asInteger(), 341);
        EXPECT_EQ(linha().fieldByName("NOME_BANCO").asString(), "BANCO ITAU");

        ui.onModal("F_PesquisaGlobal5").click("B_Cancela");
        t.b_FornecedorClick(nullptr);
        EXPECT_EQ(linha().fieldByName("RAZAO_SOCIAL_FORNECEDOR").asString(), "FRIGORIFICO MODELO S.A.");

        ui.onModal("F_PesquisaGlobal5").verify([&](ui::Form& p) {
            db::Query& q = *static_cast<TF_PesquisaGlobal5&>(p).Query1;
            EXPECT_EQ(q.recordCount(), 1);   // the one company the user may use
        }).click("B_OK");
        t.b_EmpresaClick(nullptr);
        EXPECT_EQ(linha().fieldByName("CODIGO_EMPRESA").asInteger(), empresa);
        EXPECT_EQ(linha().fieldByName("RAZAO_SOCIAL_EMPRESA").asString(), "DISTRIBUIDORA EXEMPLO LTDA");

        // Enrolments of the courses of the title's company only (through their
        // series), by name and year.
        cursosAcademicos();
        ui.onModal("F_PesquisaGlobal5").verify([&](ui::Form& p) {
            db::Query& q = *static_cast<TF_PesquisaGlobal5&>(p).Query1;
            std::vector<int> ids;
            for (q.first(); !q.eof(); q.next()) ids.push_back(q.fieldByName("Matricula").asInteger());
            EXPECT_EQ(ids, (std::vector<int>{12, 11, 10}));
            q.first();
        }).click("B_OK");
        t.b_MatriculaClick(nullptr);
        EXPECT_EQ(linha().fieldByName("DOCUMENTO").asString(), "12");   // ANA, 2025
        t.Cancela();
    });
}

// An academic title is saved with an enrolment of a course of its company
// and refused with one of another company or with a document that is no
// enrolment number.
TEST_F(DetalheTitulo, TituloAcademicoComMatriculaDaEmpresa) {
    cursosAcademicos();
    const long long academico = fx.titulo({.origem = "C", .valor = 250});
    const struct {
        const char* documento;
        bool grava;
    } casos[] = {{"11", true}, {"13", false}, {"99", false}, {"1A", false}};
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.documento);
        // Stored with an enrolment of its company: opening the title saves it.
        banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET DOCUMENTO = '10' WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                      {core::Variant(static_cast<double>(academico))});
        abreTitulo(academico);
        if (!c.grava) ui.onMessage("A matrícula informada não pertence a mesma empresa do título!").answer(ui::mrOk);
        auto& s = ui.onModal("TF_Titulo_Pagar_Detalhe")
                      .setText("dbdtDocumento", c.documento)
                      .click("B_Grava");
        if (!c.grava) s.verify([&](ui::Form&) { EXPECT_TRUE(linha().isEditing()); }).close();
        tela->setAtivaOuDesativa(1);
        tela->AlteraRegistro(F_Titulo_Pagar->Q_TituloPagar);
        EXPECT_EQ(banco.valor("SELECT DOCUMENTO FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                              {core::Variant(static_cast<double>(academico))})
                      .toString(),
                  c.grava ? c.documento : "10");
    }
}

// ---- charge fields and currency ---------------------------------------------------

TEST_F(DetalheTitulo, CamposDeEncargosRecalculamOLiquido) {
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        db::Query& r = linha();
        r.fieldByName("JUROS_MULTA").setAsFloat(2);
        t.dbMultaPercExit(t.dbMultaPerc);
        EXPECT_DOUBLE_EQ(r.fieldByName("MULTA").asFloat(), 10);
        r.fieldByName("VALOR_JUROS").setAsFloat(4);
        r.fieldByName("JUROS_MORA").setAsFloat(0.1);
        t.dbMoraPercExit(t.dbMoraPerc);
        EXPECT_DOUBLE_EQ(r.fieldByName("MORA_DIARIA").asFloat(), 0.5);
        EXPECT_DOUBLE_EQ(r.fieldByName("VALOR_JUROS").asFloat(), 0);
        r.fieldByName("VALOR_JUROS").setAsFloat(4);
        t.DBEdit12Exit(t.DBEdit12);
        EXPECT_DOUBLE_EQ(r.fieldByName("MORA_DIARIA").asFloat(), 0);
        EXPECT_DOUBLE_EQ(r.fieldByName("JUROS_MORA").asFloat(), 0);
        // Not yet due: neither the fine nor the interest counts; the fixed one does.
        EXPECT_DOUBLE_EQ(r.fieldByName("VALOR_LIQUIDO").asFloat(), 504);
        r.fieldByName("TAXA_BOLETO").setAsFloat(2.5);
        t.dbEdtTaxaBoletoExit(t.dbEdtTaxaBoleto);
        EXPECT_DOUBLE_EQ(r.fieldByName("VALOR_LIQUIDO").asFloat(), 506.5);
        t.Cancela();
    });
}

TEST_F(DetalheTitulo, DataDoDescontoDepoisDoVencimento) {
    ui.onMessage("ATENÇÃO: A Data Limite para o Desconto não pode ser maior que a Data de Vencimento do Título!")
        .answer(ui::mrOk);
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        db::Query& r = linha();
        r.fieldByName("DATA_DESCONTO").setAsDateTime(r.fieldByName("DATA_VENCIMENTO").asDateTime() + 1);
        t.DBEdit8Exit(t.DBDateEdit4);
        EXPECT_TRUE(r.fieldByName("DATA_DESCONTO").isNull());
        // On the due date itself the discount date stands.
        r.fieldByName("DATA_DESCONTO").setAsDateTime(r.fieldByName("DATA_VENCIMENTO").asDateTime());
        t.DBEdit8Exit(t.DBDateEdit4);
        EXPECT_FALSE(r.fieldByName("DATA_DESCONTO").isNull());
        t.Cancela();
    });
}

// A title in a foreign currency shows the exchange closing, today's rate
// (unless it is the first foreign currency) and the foreign value panels;
// back in the national currency the closing is hidden and cleared.
TEST_F(DetalheTitulo, IndiceEstrangeiro) {
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET MOEDA_NACIONAL = 1, MOEDA_ESTRANGEIRA1 = 2");
    banco.executa("INSERT INTO VELTA_FIN.INDICE (CODIGO_INDICE, DESCRICAO, SIMBOLO, CIFRA) VALUES (3, 'EURO', 'EUR', '€')");
    banco.executa("INSERT INTO VELTA_FIN.VALOR_INDICE (CODIGO_INDICE, DATA, VALOR) VALUES (3, TRUNC(SYSDATE) - 2, 6.1234)");
    // The history tab's value panels.
    ui::Panel* nacional = tela->pMoedaNacional;
    ui::Panel* cotacao = tela->pCotacao;
    ui::Panel* estrangeira = tela->pMoedaEstrangeira;
    ui::Label* cifra = tela->lbMoedaEstrangeira;
    struct Caso {
        int indice;
        bool fechamento, cotacaoDia;
    } casos[] = {{3, true, true}, {2, true, false}, {1, false, false}};
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        db::Query& r = linha();
        EXPECT_FALSE(t.pnlFechamentoCambio->visible());
        EXPECT_FALSE(t.LabelCotacaoDia->visible());
        for (const auto& c : casos) {
            SCOPED_TRACE(c.indice);
            r.fieldByName("CODIGO_INDICE").setAsInteger(c.indice);
            r.fieldByName("VALOR_FECHAMENTO_CAMBIO").setAsFloat(5.5);
            t.DBEdit4Exit(t.DBEdit4);
            EXPECT_EQ(t.pnlFechamentoCambio->visible(), c.fechamento);
            EXPECT_EQ(t.LabelCotacaoDia->visible(), c.cotacaoDia);
            EXPECT_EQ(t.DBTextCotacaoDia->visible(), c.cotacaoDia);
            EXPECT_EQ(cotacao->visible(), c.indice != 1);
            EXPECT_EQ(estrangeira->visible(), c.indice != 1);
            // Alone, the national panel is as wide as the tab leaves room for, 608 at most.
            EXPECT_EQ(nacional->width(), c.indice != 1 ? 409 : std::min(608, t.clientWidth() - 8 - nacional->left()));
            EXPECT_DOUBLE_EQ(r.fieldByName("VALOR_FECHAMENTO_CAMBIO").asFloat(), c.fechamento ? 5.5 : 0);
        }
        r.fieldByName("CODIGO_INDICE").setAsInteger(3);
        t.DBEdit4Exit(t.DBEdit4);
        EXPECT_EQ(r.fieldByName("DESCRICAO_INDICE").asString(), "EURO");
        EXPECT_EQ(cifra->caption(), "€");
        const std::string cotacaoDia = r.fieldByName("COTACAO_DIA").asString();
        EXPECT_NE(cotacaoDia.find(" - 6,123"), std::string::npos) << cotacaoDia;
        EXPECT_TRUE(ui::testing::screenLooksRight(t, "TF_Titulo_Pagar_Detalhe_MoedaEstrangeira"));
        t.Cancela();
    });
    EXPECT_DOUBLE_EQ(tela->ValorIndice(3), 6.1234);
    EXPECT_DOUBLE_EQ(tela->ValorIndice(2), 1);   // a currency without a rate stays unconverted
}

TEST_F(DetalheTitulo, IndiceVazio) {
    ui.onMessage("Moeda Inválida").answer(ui::mrOk);
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        linha().fieldByName("CODIGO_INDICE").clear();
        t.DBEdit4Exit(t.DBEdit4);
        EXPECT_FALSE(t.pnlFechamentoCambio->visible());
        t.Cancela();
    });
}

// The value of a new title in a foreign index: the foreign amount is the value
// typed, the national one the value at today's rate.
TEST_F(DetalheTitulo, ValorDeTituloNovoEmMoedaEstrangeira) {
    banco.executa("INSERT INTO VELTA_FIN.VALOR_INDICE (CODIGO_INDICE, DATA, VALOR) VALUES (2, TRUNC(SYSDATE) - 1, 5)");
    ui.onModal("TF_Titulo_Pagar_Detalhe")
        .verify([&](ui::Form&) {
            db::Query& r = linha();
            ASSERT_EQ(r.state(), db::DataSetState::Insert);
            r.fieldByName("CODIGO_INDICE").setAsInteger(2);
            r.fieldByName("VALOR").setAsFloat(100);
            tela->DBEdit7Exit(tela->DBEdit7);
            EXPECT_DOUBLE_EQ(r.fieldByName("VALOR_TOTAL").asFloat(), 100);
            EXPECT_DOUBLE_EQ(r.fieldByName("VALOR_TITULO").asFloat(), 500);
            EXPECT_DOUBLE_EQ(r.fieldByName("VALOR_ATUALIZADO").asFloat(), 500);
            EXPECT_DOUBLE_EQ(r.fieldByName("VALOR_ABERTO").asFloat(), 100);
            EXPECT_DOUBLE_EQ(r.fieldByName("COTACAO_HOJE").asFloat(), 5);
            tela->Cancela();
        })
        .close();
    tela->setAtivaOuDesativa(1);
    tela->NovoRegistro(F_Titulo_Pagar->Q_TituloPagar);
}

// ---- minimum term on closing -----------------------------------------------------------

// A title posted to the cache but not applied, with a term shorter than the
// location's minimum (or the smallest of its budget accounts), is held open.
TEST_F(DetalheTitulo, PrazoMinimoAoFechar) {
    const core::Variant chave(static_cast<double>(titulo));
    banco.executa("INSERT INTO VELTA_FIN.PARAMETROS (CODIGO_EMPRESA, ID_PARAMETRO, DIAS_MINIMO_VENCIMENTO) "
                  "VALUES (:1, 10, 45)", {core::Variant(empresa)});
    struct Caso {
        const char* nome;
        int minimoEmpenho;   // -1: the title's cost rows have no budget account with a minimum
        bool conversao;
        bool fecha;
    } casos[] = {
        {"30 days against 45", -1, false, false},
        {"the budget account's 20 days replace the 45", 20, false, true},
        {"the budget account asks 60", 60, false, false},
        {"destination of a conversion", -1, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        banco.executa("DELETE FROM VELTA_FIN.CUSTO_TITULO_PAGAR");
        banco.executa("DELETE FROM VELTA_FIN.PARAMETROS_EMPENHO");
        banco.executa("DELETE FROM VELTA_FIN.ITEM_CONVERSAO_PAGAR");
        if (c.minimoEmpenho >= 0) {
            banco.executa("INSERT INTO VELTA_FIN.PARAMETROS_EMPENHO VALUES (10, 900, :1)", {core::Variant(c.minimoEmpenho)});
            banco.executa("INSERT INTO VELTA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
                          "CODIGO_EMPENHO, VALOR) VALUES (1, :1, 900, 500)", {chave});
        }
        if (c.conversao)
            banco.executa("INSERT INTO VELTA_FIN.ITEM_CONVERSAO_PAGAR VALUES (1, 999, :1, 500)", {chave});
        if (!c.fecha)
            ui.onMessage("O prazo de vencimento deve ser maior que " + std::to_string(c.minimoEmpenho >= 0 ? c.minimoEmpenho : 45) +
                         " dias!").answer(ui::mrOk);
        abreTitulo(titulo);
        altera([&](TF_Titulo_Pagar_Detalhe& t) {
            db::Query& r = linha();
            r.fieldByName("MULTA").setAsFloat(1);
            r.post();   // in the cache, not applied
            EXPECT_EQ(t.VerificaPrazoMinimo(), c.fecha);
            if (!c.fecha) {
                EXPECT_EQ(t.PageControl1->activePage(), t.TS_Documento);
            }
            r.cancelUpdates();
        });
    }
}

// ---- linked invoices --------------------------------------------------------------------

// A title that pays a livestock settlement lists the settlement's invoices
// with the settlement's advances and the cattle order, not the invoice it names.
TEST_F(DetalheTitulo, NotasDoAcertoDePecuaria) {
    const auto outra = fx.nota({.empresa = empresa});
    const core::Variant chave(static_cast<double>(titulo));
    banco.executa("INSERT INTO VELTA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, DATA_ACERTO) "
                  "VALUES (5, 321, :1, TO_DATE('03/02/2026', 'DD/MM/YYYY'))", {core::Variant(empresa)});
    for (auto [id, n, adiantamento] : {std::tuple{1, nota.sequencial, 30.0}, std::tuple{2, outra.sequencial, 12.5}})
        banco.executa("INSERT INTO VELTA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO_NOTA_FISCAL, ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA, "
                      "VALOR_ADIANTAMENTO) VALUES (:1, 5, :2, :3)",
                      {core::Variant(id), core::Variant(static_cast<double>(n)), core::Variant(adiantamento)});
    banco.executa("INSERT INTO VELTA_PEC.ACERTO_FORMA_PAGAMENTO (ID_ACERTO_FORMA_PAGAMENTO, ID_ACERTO, "
                  "SEQUENCIAL_TITULO_PAGAR, VALOR) VALUES (1, 5, :1, 500)", {chave});
    abreTitulo(titulo);
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        db::Query& q = *t.Q_NotaEntrada;
        ASSERT_EQ(q.recordCount(), 2);
        for (q.first(); !q.eof(); q.next()) {
            EXPECT_DOUBLE_EQ(q.fieldByName("ADIANTAMENTO").asFloat(), 42.5);
            EXPECT_EQ(q.fieldByName("ORDEM_COMPRA").asString(), "321 - 03/02/2026");
            EXPECT_DOUBLE_EQ(q.fieldByName("VALOR_PAGO").asFloat(), q.fieldByName("VALOR_TOTAL").asFloat());
        }
        t.Cancela();
    });
}

// The title screen walked by the robot: every page, every control left by
// Tab, every search opened on the real dialog.
TEST_F(DetalheTitulo, PasseioDoRoboPelaTela) {
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        EXPECT_TRUE(framework::testing::PasseioDaTela(t));
        t.Cancela();
    });
}

} // namespace
