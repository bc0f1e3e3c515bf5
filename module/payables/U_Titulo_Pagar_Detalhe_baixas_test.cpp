// The payment history and the modality rows of the payable-title detail
// screen on the fixture database: what the history lists and counts, the
// paid total and its one-open filter, the currency captions, the printed
// history read back from its PDF, the defaults and checks of a modality row,
// the portfolio value saved on the title, and the pictures of both tabs.
#include "U_Titulo_Pagar_Detalhe.h"
#include "U_Titulo_Pagar_Detalhe_Modalidade.h"

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "U_Preview.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/RoboTelas.h"
#include "io/process.h"
#include "report/document.h"
#include "report/model.h"
#include "report/output.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

using core::Variant;

const char* const MsgValor = "O valor a pagar não pode ser maior que o valor do título!";

std::string textoPdf(const std::string& pdf) {
    const std::string txt = pdf + ".txt";
    EXPECT_EQ(io::runProcess("pdftotext", {"-layout", pdf, txt}), 0);
    std::ifstream in(txt);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class HistoricoTitulo : public framework::testing::TelaTeste {
protected:
    HistoricoTitulo() : fx(banco.database()) {
        empresa = fx.empresa({.razaoSocial = "DISTRIBUIDORA EXEMPLO LTDA"});
        fx.permitirEmpresa(banco.usuario(), empresa);
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {Variant(empresa)});
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_TITULO_USUARIO (SEQUENCIAL_ESPECIE_TITULO, USUARIO) VALUES (1, :1)",
                      {Variant(banco.usuario())});
        fornecedor = fx.fornecedor({.razaoSocial = "FRIGORIFICO MODELO S.A."});
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET MOEDA_NACIONAL = 1");
        banco.executa("INSERT INTO VELTA_FIN.VALOR_INDICE (CODIGO_INDICE, DATA, VALOR) VALUES (2, :1, 5)",
                      {Variant::dateTime(core::encodeDate(2000, 1, 1))});
        ui::application().createForm(F_Titulo_Pagar);
        tela = ui::make<TF_Titulo_Pagar_Detalhe>(&ui::application(), F_Titulo_Pagar);
        F_Titulo_Pagar->setDetalhe(tela);
    }
    ~HistoricoTitulo() override {
        if (tela) tela->free();
        if (F_Titulo_Pagar) F_Titulo_Pagar->free();
    }
    long long novoTitulo(double valor, int indice = 1) {
        titulo = fx.titulo({.origem = "M", .valor = valor, .indice = indice});
        return titulo;
    }
    void abreTitulo() {
        db::Query& q = *F_Titulo_Pagar->Q_TituloPagar;
        q.close();
        q.paramByName("CHAVE").setAsFloat(double(titulo));
        q.paramByName("EMPRESA").setAsFloat(0);
        q.paramByName("USUARIO").setAsString(banco.usuario());
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
    }
    // The title shown for editing; the steps run while it shows, then it is cancelled.
    void mostra(const std::function<void(TF_Titulo_Pagar_Detalhe&)>& passos) {
        abreTitulo();
        ui.onModal("TF_Titulo_Pagar_Detalhe")
            .verify([&](ui::Form&) {
                passos(*tela);
                tela->Cancela();
            })
            .close();
        tela->setAtivaOuDesativa(1);
        tela->AlteraRegistro(F_Titulo_Pagar->Q_TituloPagar);
    }
    double carteiraGravada() {
        return banco.valor("SELECT VALOR_CARTEIRA FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                           {Variant(titulo)}).toDouble();
    }
    int modalidadesGravadas() {
        return banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                           {Variant(titulo)});
    }
    // Each history row as "estorno|situação|documento|bruto".
    static std::vector<std::string> linhas(db::Query& q) {
        std::vector<std::string> r;
        for (q.first(); !q.eof(); q.next())
            r.push_back(q.fieldByName("ESTORNO").asString() + "|" + q.fieldByName("SITUACAO").asString() + "|" +
                        q.fieldByName("DOCUMENTO").asString() + "|" + q.fieldByName("VALOR_BRUTO").asString());
        return r;
    }

    suitedb::testing::Fixture fx;
    int empresa = 0;
    long long fornecedor = 0;
    long long titulo = 0;
    TF_Titulo_Pagar_Detalhe* tela = nullptr;
};

// A bank payment, an invoice payment, a return, a pending workflow payment
// and a reversed payment: the reversal shows twice (red as the reversal), the
// pending payment is listed but not liquidated.
TEST_F(HistoricoTitulo, HistoricoDasCincoOrigens) {
    novoTitulo(1000);
    const core::DateTime hoje = core::Clock::today();
    fx.pagamento(titulo, {.valor = 300, .data = hoje - 5, .documento = "TED-1", .conciliado = true});
    fx.pagamentoFatura(titulo, {.valor = 100, .data = hoje - 4});
    fx.pagamentoFatura(titulo, {.valor = 50, .data = hoje - 3, .notaSaidaDevolucao = 777});
    fx.pagamentoFatura(titulo, {.valor = 80, .data = hoje - 2, .workflow = true});
    const long long estornado = fx.pagamento(titulo, {.valor = 200, .data = hoje - 1, .documento = "TED-2"});
    fx.estorno(estornado, 200, hoje);
    const std::string numero = "TP-" + std::to_string(titulo);
    mostra([&](TF_Titulo_Pagar_Detalhe& t) {
        db::Query& q = *t.Q_Baixa;
        EXPECT_EQ(linhas(q), (std::vector<std::string>{
                                 "0|Aprovado|(TED) TED-1|300",
                                 "0|Aprovado|(DUP) " + numero + "|100",
                                 "0|Aprovado|(DEV-NF: 777)|50",
                                 "0|Aguardando Aprovação|(DUP) " + numero + "|80",
                                 "0|Aprovado|(TED) TED-2|200",
                                 "1|Aprovado||200",
                             }));
        q.first();
        EXPECT_EQ(q.fieldByName("CONCILIADO").asString(), "*");
        EXPECT_EQ(q.fieldByName("CODIGO_AGENCIA").asString(), "1234");
        EXPECT_DOUBLE_EQ(q.fieldByName("VALOR_LIQUIDADO").asFloat(), 450);
        EXPECT_DOUBLE_EQ(q.fieldByName("VALOR_ABERTO").asFloat(), 550);
        EXPECT_EQ(q.fieldByName("VALOR_BRUTO").displayText(), "300,00");
        EXPECT_EQ(t.TextEmAberto->caption(), "550,00");
        EXPECT_TRUE(t.b_imprimir->enabled());
        // Reversals in red, the others in black (row 0 holds the titles).
        q.first();
        for (int linha = 0; linha < 6; ++linha)
            EXPECT_EQ(t.DBGrid1->drawCell(linha + 1, 1).font.color, linha == 5 ? ui::clRed : ui::clBlack) << linha;
        EXPECT_DOUBLE_EQ(t.Q_Resumo->fieldByName("VALOR_LIQUIDADO_N").asFloat(), 450);
        // Every row counts in the paid total, the pending one too; the
        // payment and its reversal cancel out.
        EXPECT_DOUBLE_EQ(t.TotalBaixas(), 300 + 100 + 50 + 80);
    });
}

// The paid total leaves out payments made through a modality, only for the
// one open it makes; the history's text keeps its marker.
TEST_F(HistoricoTitulo, TotalBaixasFiltraUmaAbertura) {
    novoTitulo(1000);
    const long long modalidade = fx.modalidade(titulo, {.valor = 250});
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        double total;
        int filtradas, todas;   // rows of the filtered open, of the next one
    };
    // Each case adds to the payments of the one before.
    const Caso casos[] = {
        {"sem pagamento", [] {}, 0, 0, 0},
        {"pagamento e estorno", [&] { fx.estorno(fx.pagamento(titulo, {.valor = 100}), 100); }, 0, 2, 2},
        {"pagamento da modalidade", [&] { fx.pagamento(titulo, {.valor = 250, .modalidade = modalidade}); }, 0, 2, 3},
        {"pagamento avulso", [&] { fx.pagamento(titulo, {.valor = 40}); }, 40, 3, 4},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        c.prepara();
        mostra([&](TF_Titulo_Pagar_Detalhe& t) {
            EXPECT_NE(t.sql_baixa.find("/*FILTRO*/"), std::string::npos);
            EXPECT_DOUBLE_EQ(t.TotalBaixas(), c.total);
            EXPECT_EQ(t.Q_Baixa->recordCount(), c.filtradas);
            t.ReabreBaixa();
            EXPECT_EQ(t.Q_Baixa->recordCount(), c.todas);
        });
    }
}

// Nothing paid: no print, the pop-up does nothing, the open value is the
// updated value.
TEST_F(HistoricoTitulo, SemPagamentoNaoImprime) {
    novoTitulo(640);
    mostra([&](TF_Titulo_Pagar_Detalhe& t) {
        EXPECT_FALSE(t.b_imprimir->enabled());
        t.MenuItem6->click();   // no preview is scripted: one would fail the test
        EXPECT_EQ(t.TextEmAberto->caption(), "640,00");
    });
}

// The captions and lines of a national title, a foreign one and a national
// title paid once in a foreign currency.
TEST_F(HistoricoTitulo, LegendasDasMoedas) {
    struct Caso {
        const char* nome;
        int indice;
        int moedaEstrangeira;   // MOEDA_ESTRANGEIRA1, 0: none
        int moedaPagamento;     // 0: paid in the national currency
        bool painelEstrangeiro;
        const char* legendaNacional;
        const char* legendaLinha1;   // "" : line hidden
        int topoEmAberto;
    };
    const Caso casos[] = {
        {"nacional", 1, 0, 0, false, "Moeda Nacional (R$) ", "", 70},
        {"estrangeiro", 2, 2, 0, true, "Moeda Nacional (R$) ", "Liquidado (US$) ", 90},
        {"nacional pago em dólar", 1, 0, 2, false, "Moeda Nacional (R$) ", "Liquidado (US$) ", 90},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET MOEDA_ESTRANGEIRA1 = :1",
                      {c.moedaEstrangeira ? Variant(c.moedaEstrangeira) : Variant()});
        novoTitulo(1000, c.indice);
        // A payment in the national currency never counts as an international one.
        fx.pagamento(titulo, {.valor = 10, .moeda = c.moedaPagamento ? c.moedaPagamento : 1});
        mostra([&](TF_Titulo_Pagar_Detalhe& t) {
            EXPECT_EQ(t.lbMoedaNacional->caption(), c.legendaNacional);
            EXPECT_EQ(t.pMoedaEstrangeira->visible(), c.painelEstrangeiro);
            EXPECT_EQ(t.lbLiquidado1->visible(), *c.legendaLinha1 != 0);
            if (*c.legendaLinha1) {
                EXPECT_EQ(t.lbLiquidado1->caption(), c.legendaLinha1);
            }
            EXPECT_EQ(t.lbEmAberto->top(), c.topoEmAberto);
            if (c.moedaPagamento) {
                EXPECT_NE(t.lbMoedaEstrangeira->caption().find("(US$)"), std::string::npos);
            }
            if (c.painelEstrangeiro) {
                t.PageControl1->setActivePage(t.TS_HistoricoPagamento);
                t.PageControl1Change(t.PageControl1);
                EXPECT_TRUE(ui::testing::screenLooksRight(t, "TF_Titulo_Pagar_Detalhe_HistoricoLegendas"));
            }
        });
    }
}

// A national currency without a symbol leaves the caption plain, not "()".
TEST_F(HistoricoTitulo, MoedaNacionalSemCifra) {
    banco.executa("UPDATE VELTA_FIN.INDICE SET CIFRA = NULL WHERE CODIGO_INDICE = 1");
    novoTitulo(1000);
    mostra([&](TF_Titulo_Pagar_Detalhe& t) { EXPECT_EQ(t.lbMoedaNacional->caption(), "Moeda Nacional"); });
}

// A US$ 1.000,00 title paid R$ 40,00 when the dollar was 4 and US$ 100,00
// later, with the dollar at 5 today: US$ 110,00 liquidated, US$ 890,00 open,
// R$ 4.450,00 to pay; the national panel, the rate and the foreign panel say
// the same.
TEST_F(HistoricoTitulo, PaineisDeTituloEstrangeiroConferem) {
    const core::DateTime hoje = core::Clock::today();
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET MOEDA_ESTRANGEIRA1 = 2");
    for (auto [dias, cotacao] : {std::pair{10, 4.0}, std::pair{3, 5.0}})
        banco.executa("INSERT INTO VELTA_FIN.VALOR_INDICE (CODIGO_INDICE, DATA, VALOR) VALUES (2, :1, :2)",
                      {Variant::dateTime(hoje - dias), Variant(cotacao)});
    novoTitulo(1000, 2);
    fx.pagamento(titulo, {.valor = 40, .data = hoje - 5, .moeda = 1});
    fx.pagamento(titulo, {.valor = 100, .data = hoje - 1, .moeda = 2});
    mostra([&](TF_Titulo_Pagar_Detalhe& t) {
        t.PageControl1->setActivePage(t.TS_HistoricoPagamento);
        t.PageControl1Change(t.PageControl1);
        db::Query& r = *F_Titulo_Pagar->Q_TituloPagar;
        auto campo = [&](const char* nome) { return r.fieldByName(nome).asFloat(); };
        // National panel.
        EXPECT_EQ(t.lbMoedaNacional->caption(), "Moeda Nacional (R$) ");
        EXPECT_DOUBLE_EQ(campo("VALOR_TITULO"), 5000);
        EXPECT_DOUBLE_EQ(campo("VALOR_ATUALIZADO"), 4450);
        EXPECT_DOUBLE_EQ(t.Q_Resumo->fieldByName("VALOR_LIQUIDADO_N").asFloat(), 40);
        EXPECT_EQ(t.lbLiquidado1->caption(), "Liquidado (US$) ");
        EXPECT_DOUBLE_EQ(t.Q_Resumo->fieldByName("VALOR_LIQUIDADO1_E").asFloat(), 100);
        EXPECT_EQ(t.TextEmAberto->caption(), "4.450,00");
        // Rate panel.
        EXPECT_DOUBLE_EQ(campo("VALOR_CAMBIO"), 5);
        EXPECT_DOUBLE_EQ(campo("COTACAO_HOJE"), 5);
        // Foreign panel.
        EXPECT_TRUE(t.pMoedaEstrangeira->visible());
        EXPECT_DOUBLE_EQ(campo("VALOR_TOTAL"), 1000);
        EXPECT_DOUBLE_EQ(campo("VALOR_ATUALIZADO_DOLAR"), 890);
        EXPECT_DOUBLE_EQ(campo("VALOR_LIQUIDO_DOLAR"), 110);
        EXPECT_TRUE(ui::testing::screenLooksRight(t, "TF_Titulo_Pagar_Detalhe_HistoricoEstrangeiro"));
    });
}

// The printed history: header, one line per row, the summary, and "Em
// Aberto" moved up into the hidden foreign line's place.
TEST_F(HistoricoTitulo, RelatorioLidoDoPdf) {
    suitedb::testing::TempDir pasta;
    novoTitulo(1000);
    fx.pagamento(titulo, {.valor = 300, .documento = "TED-9"});
    fx.pagamentoFatura(titulo, {.valor = 50, .notaSaidaDevolucao = 4321});
    const std::string pdf = pasta.file("historico.pdf");
    int previews = 0;
    std::vector<std::string> cortados;
    mostra([&](TF_Titulo_Pagar_Detalhe& t) {
        ui.onModal("TF_Preview").verify([&](ui::Form& f) {
            ++previews;
            const report::Document& d = static_cast<TF_Preview&>(f).Documento();
            report::exportPdf(d, pdf);
            // Every title and caption of the header fits its frame.
            for (const report::PageItem& i : d.pages.at(0).items)
                if (i.kind == report::PageItem::Kind::Text &&
                    (i.name.rfind("rbCol", 0) == 0 || i.name.rfind("rbRotulo", 0) == 0 || i.name == "rbTitulo"))
                    for (const report::TextLine& l : i.lines)
                        if (l.width > i.rect.width + 0.01) cortados.push_back(i.name + ": " + l.text);
        }).close();
        t.b_imprimir->click();
        const report::Printable* emAberto = t.RB_Relatorio->summary().find("rbRotuloEmAberto");
        ASSERT_NE(emAberto, nullptr);
        EXPECT_DOUBLE_EQ(emAberto->top, 0.8646 * 96);
        EXPECT_FALSE(t.RB_Relatorio->summary().find("rbRotuloLiquidado1")->enabled);
    });
    ASSERT_EQ(previews, 1);
    EXPECT_EQ(cortados, std::vector<std::string>{});
    const std::string texto = textoPdf(pdf);
    for (const char* s : {"Histórico Pagamento", "Empresa:", "N° Título:", "Fornecedor:", "FRIGORIFICO MODELO S.A.",
                          "Vencimento:", "(TED) TED-9", "(DEV-NF: 4321)", "300,00", "Original", "Atualizado",
                          "Liquidado", "350,00", "Em Aberto", "650,00", "VELTA - Sistemas Corporativos (RB)", "Emissão :"})
        EXPECT_NE(texto.find(s), std::string::npos) << s;
    // One "Liquidado" line only, then "Em Aberto".
    const auto liquidado = texto.find("Liquidado");
    const auto aberto = texto.find("Em Aberto");
    ASSERT_LT(liquidado, aberto);
    EXPECT_GT(texto.find("Liquidado", liquidado + 1), aberto);
}

// ---- modality rows -------------------------------------------------------------

// A title of 1,000.00 with a modality of 600.00: a new row takes what is left.
// A rejected 600.00 leaves the whole title; a paid one leaves the updated
// value, which the payment already lowered to 400.00.
TEST_F(HistoricoTitulo, NovaModalidadeTomaORestante) {
    struct Caso {
        const char* nome;
        const char* retorno;   // "" none, "R" rejected
        bool paga;
        double padrao;
    };
    const Caso casos[] = {{"registrada", "", false, 400}, {"rejeitada", "R", false, 1000}, {"paga", "", true, 400}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        novoTitulo(1000);
        const long long m = fx.modalidade(titulo, {.banco = 341, .modalidade = "01", .valor = 600});
        if (*c.retorno) fx.retornoPagamentoEletronico(titulo, m, c.retorno);
        if (c.paga) fx.pagamento(titulo, {.valor = 600, .modalidade = m});
        mostra([&](TF_Titulo_Pagar_Detalhe& t) {
            db::Query& q = *t.Q_Titulo_Modalidade;
            q.append();
            EXPECT_DOUBLE_EQ(q.fieldByName("VALOR").asFloat(), c.padrao);
            EXPECT_EQ(q.fieldByName("MODALIDADE_PAGAMENTO").asString(), "01");
            EXPECT_EQ(q.fieldByName("DESCRICAO_MODALIDADE").asString(), "Crédito Conta Corrente");
            EXPECT_EQ(q.fieldByName("TIPO_CONTA").asString(), "1");
            q.cancel();
        });
    }
}

// 400.01 over the rest is refused with its warning; the row stays in insert
// and nothing reaches the table. 400.00 posts.
TEST_F(HistoricoTitulo, ValorAcimaDoTituloRecusado) {
    novoTitulo(1000);
    fx.modalidade(titulo, {.banco = 341, .modalidade = "01", .valor = 600});
    mostra([&](TF_Titulo_Pagar_Detalhe& t) {
        db::Query& q = *t.Q_Titulo_Modalidade;
        q.append();
        q.fieldByName("CODIGO_BANCO_MODALIDADE").setAsFloat(341);
        q.fieldByName("VALOR").setAsFloat(400.01);
        ui.onMessage(MsgValor).ofType(ui::MsgDlgType::Warning);
        EXPECT_THROW(q.post(), core::Abort);
        EXPECT_EQ(q.state(), db::DataSetState::Insert);
        EXPECT_EQ(modalidadesGravadas(), 1);
        q.fieldByName("VALOR").setAsFloat(400.00);
        q.post();
        // Editing the 600.00 row down to 500.00 counts 500.00.
        q.first();
        q.edit();
        q.fieldByName("VALOR").setAsFloat(500);
        EXPECT_NO_THROW(q.post());
        q.applyUpdates();
        q.commitUpdates();
        EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :1 "
                              "AND VALOR IN (400, 500) AND MODALIDADE_PAGAMENTO = '01'",
                              {Variant(titulo)}),
                  2);
    });
}

// The payee document check follows the switch; a refused post writes nothing.
TEST_F(HistoricoTitulo, FavorecidoConformeAChave) {
    struct Caso {
        int chave;
        const char* documento;
        const char* mensagem;   // "" : posted
    };
    const Caso casos[] = {
        {0, "11222333000180", ""},
        {1, "11.222.333/0001-81", ""},
        {1, "11222333000180", "CNPJ do Favorecido inválido !"},
        {1, "", "CNPJ do Favorecido inválido !"},
    };
    novoTitulo(1000);
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.chave) + " " + c.documento);
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET VALIDAR_CNPJ_CPF = :1", {Variant(c.chave)});
        mostra([&](TF_Titulo_Pagar_Detalhe& t) {
            db::Query& q = *t.Q_Titulo_Modalidade;
            q.append();
            q.fieldByName("CODIGO_BANCO_MODALIDADE").setAsFloat(237);
            q.fieldByName("RAZAO_SOCIAL_FAVORECIDO").setAsString("FAVORECIDO LTDA");
            q.fieldByName("TIPO_PESSOA_FAVORECIDO").setAsString("J");
            if (*c.documento) q.fieldByName("CNPJ_CPF_FAVORECIDO").setAsString(c.documento);
            if (*c.mensagem) {
                ui.onMessage(c.mensagem).ofType(ui::MsgDlgType::Error);
                EXPECT_THROW(q.post(), core::Abort);
                EXPECT_TRUE(q.isEditing());
                q.cancel();
            } else {
                q.post();
                q.applyUpdates();
                q.commitUpdates();
            }
        });
    }
    EXPECT_EQ(modalidadesGravadas(), 2);
}

// The portfolio value is saved on the title when the list opens; "Ad&iciona"
// only while something is left.
TEST_F(HistoricoTitulo, CarteiraGravadaNoTitulo) {
    struct Caso {
        const char* nome;
        std::vector<double> modalidades;
        double pago;
        double carteira;
        bool adiciona;
    };
    const Caso casos[] = {
        {"sem modalidade", {}, 0, 1000, true},
        {"com pagamento", {}, 300, 700, true},
        {"parte em modalidade", {400}, 0, 600, true},
        {"tudo em modalidade", {600, 400}, 0, 0, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        novoTitulo(1000);
        for (double v : c.modalidades) fx.modalidade(titulo, {.banco = 341, .modalidade = "01", .valor = v});
        if (c.pago) fx.pagamento(titulo, {.valor = c.pago});
        mostra([&](TF_Titulo_Pagar_Detalhe& t) {
            EXPECT_EQ(t.SpeedButton1->enabled(), c.adiciona);
            EXPECT_DOUBLE_EQ(F_Titulo_Pagar->Q_TituloPagar->fieldByName("VALOR_CARTEIRA").asFloat(), c.carteira);
        });
        EXPECT_DOUBLE_EQ(carteiraGravada(), c.carteira);
    }
}

// The creditor account falls back to the supplier's, then to the supplier
// entity's first active account; the typed line comes in four blocks and the
// totals count what the bank paid and rejected.
TEST_F(HistoricoTitulo, ContaDoCredorComRecursos) {
    novoTitulo(1000);
    const long long entidade = banco.valor("SELECT ID_ENTIDADE FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                                           {Variant(fornecedor)}).toInt64();
    banco.executa("INSERT INTO VELTA_FIN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, CODIGO_BANCO, "
                  "AGENCIA, DIGITO_AGENCIA, CONTA, DIGITO_CONTA, ATIVA) VALUES (7, :1, 1, '0999', '1', '777', '2', 0)",
                  {Variant(entidade)});
    banco.executa("INSERT INTO VELTA_FIN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, CODIGO_BANCO, "
                  "AGENCIA, DIGITO_AGENCIA, CONTA, DIGITO_CONTA, ATIVA) VALUES (8, :1, 104, '0555', '3', '888', '4', 1)",
                  {Variant(entidade)});
    const long long propria = fx.modalidade(titulo, {.banco = 341, .modalidade = "01", .valor = 100, .bancoFornecedor = 237});
    banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR_MODALIDADE SET CODIGO_AGENCIA_FORNECEDOR = '1111', "
                  "CONTA_CORRENTE_FORNECEDOR = '2222', LINHA_DIGITAVEL_BOLETO = :1 WHERE ID_TITULO_PAGAR_MODALIDADE = :2",
                  {Variant(std::string("111111111111222222222222333333333333444444444444")), Variant(propria)});
    const long long daEntidade = fx.modalidade(titulo, {.banco = 341, .modalidade = "01", .valor = 200});
    fx.banco({.codigo = 341});
    fx.retornoPagamentoEletronico(titulo, propria, "O");
    fx.retornoPagamentoEletronico(titulo, daEntidade, "R");
    struct Esperado {
        long long id;
        const char* banco;
        const char* agencia;
        const char* conta;
    };
    const Esperado esperados[] = {{propria, "237", "1111", "2222"}, {daEntidade, "104", "0555", "888"}};
    mostra([&](TF_Titulo_Pagar_Detalhe& t) {
        db::Query& q = *t.Q_Titulo_Modalidade;
        ASSERT_EQ(q.recordCount(), 2);
        for (const Esperado& e : esperados) {
            SCOPED_TRACE(e.id);
            ASSERT_TRUE(q.locate("ID_TITULO_PAGAR_MODALIDADE", Variant(e.id)));
            EXPECT_EQ(q.fieldByName("CODIGO_BANCO_FORNECEDOR").asString(), e.banco);
            EXPECT_EQ(q.fieldByName("CODIGO_AGENCIA_FORNECEDOR").asString(), e.agencia);
            EXPECT_EQ(q.fieldByName("CONTA_CORRENTE_FORNECEDOR").asString(), e.conta);
            EXPECT_EQ(q.fieldByName("BANCO_MODALIDADE").asString(), "BANCO 341");
            EXPECT_DOUBLE_EQ(q.fieldByName("VALOR_TOTAL_LANCADO").asFloat(), 300);
            EXPECT_DOUBLE_EQ(q.fieldByName("VALOR_TOTAL_LIQUIDADO").asFloat(), 100);
            EXPECT_DOUBLE_EQ(q.fieldByName("VALOR_TOTAL_REJEITADO").asFloat(), 200);
        }
        q.locate("ID_TITULO_PAGAR_MODALIDADE", Variant(propria));
        EXPECT_EQ(q.fieldByName("LINHA_DIGITAVEL_BLOCO2").asString(), "222222222222");
        EXPECT_EQ(q.fieldByName("LINHA_DIGITAVEL_BLOCO4").asString(), "444444444444");
        EXPECT_EQ(q.fieldByName("VALOR").displayText(), "100,00");
        // What is left: 1,000.00 less the 300.00 launched plus the 200.00 rejected.
        EXPECT_DOUBLE_EQ(F_Titulo_Pagar->Q_TituloPagar->fieldByName("VALOR_CARTEIRA").asFloat(), 900);
    });
}

// "Ad&iciona" opens the modality screen on a new row of the dataset;
// "Excl&ui" deletes the current row after its confirmation; both reopen the
// rows and the totals.
TEST_F(HistoricoTitulo, BotoesAbremATelaDaModalidade) {
    novoTitulo(1000);
    fx.banco({.codigo = 341});
    fx.modalidade(titulo, {.banco = 341, .modalidade = "01", .valor = 600});
    mostra([&](TF_Titulo_Pagar_Detalhe& t) {
        int vistas = 0;
        ui.onModal("F_Titulo_Pagar_Detalhe_Modalidade")
            .verify([&](ui::Form&) {
                ++vistas;
                EXPECT_EQ(t.Q_Titulo_Modalidade->state(), db::DataSetState::Insert);
                EXPECT_DOUBLE_EQ(t.Q_Titulo_Modalidade->fieldByName("VALOR").asFloat(), 400);
            })
            .close();
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo);
        t.SpeedButton1->click();
        EXPECT_EQ(vistas, 1);
        EXPECT_TRUE(t.Q_Titulo_Modalidade->active());
        EXPECT_EQ(t.Q_Titulo_Modalidade->state(), db::DataSetState::Browse);
        EXPECT_EQ(t.Q_Titulo_Modalidade->recordCount(), 1);
        ui.onMessage("Deseja excluir registro?").answer(ui::mrYes);
        t.SpeedButton3->click();
        EXPECT_EQ(modalidadesGravadas(), 0);
        EXPECT_TRUE(t.Q_Titulo_Modalidade->isEmpty());
        EXPECT_DOUBLE_EQ(t.Q_Total_Modalidade->fieldByName("VALOR_TOTAL").asFloat(), 0);
    });
}

// A title of a closed incoming invoice opens its modality locked: no save,
// no paying bank, no reader; an open invoice's title and a title without
// invoice open it as usual.
TEST_F(HistoricoTitulo, ModalidadeDeNotaFechadaAbreTravada) {
    struct Caso {
        const char* nome;
        const char* situacaoNota;   // nullptr: a title without invoice
        bool travada;
    } casos[] = {{"nota fechada", "F", true}, {"nota aberta", "A", false}, {"título sem nota", nullptr, false}};
    fx.banco({.codigo = 341});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        suitedb::testing::NotaCriada nota;
        if (c.situacaoNota) {
            nota = fx.nota({.empresa = empresa});
            banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET SITUACAO = :1 WHERE SEQUENCIAL_NOTA_ENTRADA = :2",
                          {Variant(std::string(c.situacaoNota)), Variant(static_cast<double>(nota.sequencial))});
        }
        titulo = fx.titulo({.nota = c.situacaoNota ? nota.sequencial : 0, .origem = "M", .valor = 1000});
        fx.modalidade(titulo, {.banco = 341, .modalidade = "01", .valor = 600});
        mostra([&](TF_Titulo_Pagar_Detalhe& t) {
            bool vista = false;
            ui.onModal("F_Titulo_Pagar_Detalhe_Modalidade")
                .verify([&](ui::Form& f) {
                    vista = true;
                    auto& m = static_cast<TF_Titulo_Pagar_Detalhe_Modalidade&>(f);
                    for (ui::Control* ctl : std::initializer_list<ui::Control*>{m.B_Grava, m.DBEdit2, m.SpeedButton6,
                                                                               m.B_Leitor, m.B_AtualizaCadForn})
                        EXPECT_EQ(ctl->enabled(), !c.travada) << ctl->name();
                })
                .close();
            t.SpeedButton2->click();
            EXPECT_TRUE(vista);
            EXPECT_EQ(t.v_nota_entrada_fechado, c.travada);
        });
    }
}

// The modality screen opened from the title: a new row on a paying bank takes
// the payee defaults from the title's supplier.
TEST_F(HistoricoTitulo, ANovaModalidadeTomaOFavorecidoDoFornecedorDoTitulo) {
    novoTitulo(1000);
    fx.banco({.codigo = 237});
    banco.executa("UPDATE VELTA_FIN.BANCO SET REMESSA_PAGAMENTO_ELETRONICO = 'REM', LEIAUTE_PAGFOR = 'CNAB 240' "
                  "WHERE CODIGO_BANCO = 237");
    banco.executa("UPDATE VELTA_MAT.FORNECEDOR SET CGC = '12345678000195', TIPO_PESSOA = 'J' WHERE CODIGO_FORNECEDOR = "
                  "(SELECT CODIGO_FORNECEDOR FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1)",
                  {Variant(titulo)});
    mostra([&](TF_Titulo_Pagar_Detalhe& t) {
        ui.onModal("F_Titulo_Pagar_Detalhe_Modalidade")
            .type("DBEdit2", "237")
            .press(ui::VK_TAB)
            .verify([&](ui::Form&) {
                db::Query& q = *t.Q_Titulo_Modalidade;
                EXPECT_EQ(q.state(), db::DataSetState::Insert);
                EXPECT_EQ(q.fieldByName("RAZAO_SOCIAL_FAVORECIDO").asString(),
                          F_Titulo_Pagar->Q_TituloPagar->fieldByName("RAZAO_SOCIAL_FORNECEDOR").asString());
                EXPECT_FALSE(q.fieldByName("RAZAO_SOCIAL_FAVORECIDO").asString().empty());
                EXPECT_EQ(q.fieldByName("CNPJ_CPF_FAVORECIDO").asString(), "12345678000195");
            })
            .close();
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo);
        t.SpeedButton1->click();
    });
}

// A stand-in for the modality screen: its slip grid writes `VALOR_DOCUMENTO`
// and it records which edit was asked for the focus.
struct TelaModalidadeFalsa : TelaModalidadeTitulo {
    db::DataSet* linha = nullptr;
    double valorDocumento = 0;
    int copias = 0;
    std::vector<std::string> focos;
    void SetaValorCampoBoleto(bool todos) override {
        EXPECT_TRUE(todos);
        ++copias;
        linha->fieldByName("VALOR_DOCUMENTO").setAsFloat(valorDocumento);
    }
    ui::WinControl* EditValorModalidade() override {
        focos.push_back("valor");
        return nullptr;
    }
    ui::WinControl* EditDescricaoModalidade() override {
        focos.push_back("descricao");
        return nullptr;
    }
};

// The slip grid is copied in after the bank's own checks and before the
// amounts are checked; a refused amount asks for the value or the description
// edit.
TEST_F(HistoricoTitulo, GradeDoBoletoAntesDosValores) {
    struct Caso {
        const char* nome;
        int banco;
        const char* tipoChave;   // bank 341 form "45" without a key is refused before the copy
        double valor, valorDocumento;
        const char* mensagem;
        int copias;
        std::vector<std::string> focos;
    };
    const Caso casos[] = {
        {"aceito", 341, "", 400, 1000, "", 1, {}},
        {"valor acima", 341, "", 400.01, 0, MsgValor, 1, {"valor"}},
        {"boleto da grade diferente", 341, "", 400, 999.99,
         "Atenção! O valor aberto do título é diferente do valor contido na linha digitável do Boleto. Verifique!", 1,
         {"descricao"}},
        {"PIX recusado antes da cópia", 341, "01", 400, 0,
         "O tipo de chave está marcado, necessário informar a chave pix.", 0, {}},
    };
    novoTitulo(1000);
    fx.modalidade(titulo, {.banco = 341, .modalidade = "01", .valor = 600});
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        mostra([&](TF_Titulo_Pagar_Detalhe& t) {
            TelaModalidadeFalsa falsa;
            falsa.linha = t.Q_Titulo_Modalidade;
            falsa.valorDocumento = c.valorDocumento;
            t.telaModalidade = &falsa;
            db::Query& q = *t.Q_Titulo_Modalidade;
            q.append();
            q.fieldByName("CODIGO_BANCO_MODALIDADE").setAsFloat(c.banco);
            q.fieldByName("VALOR").setAsFloat(c.valor);
            if (*c.tipoChave) {
                q.fieldByName("MODALIDADE_PAGAMENTO").setAsString("45");
                q.fieldByName("TIPO_CHAVE").setAsString(c.tipoChave);
            }
            if (*c.mensagem) {
                ui.onMessage(c.mensagem);
                EXPECT_THROW(q.post(), core::Abort);
                q.cancel();
            } else {
                q.post();
            }
            EXPECT_EQ(falsa.copias, c.copias);
            EXPECT_EQ(falsa.focos, c.focos);
            t.telaModalidade = nullptr;
            q.cancelUpdates();
        });
    }
}

// What the checks write reaches the row: the PIX account type, the slip's
// bank, the Bradesco account digits, the cleared Sicoob tax columns.
TEST_F(HistoricoTitulo, EscritasAntesDeGravar) {
    struct Caso {
        const char* nome;
        std::function<void(db::DataSet&)> prepara;
        std::function<void(const db::DataSet&)> confere;
    };
    const Caso casos[] = {
        {"PIX 237 com conta '1'",
         [](db::DataSet& q) {
             q.fieldByName("CODIGO_BANCO_MODALIDADE").setAsFloat(237);
             q.fieldByName("MODALIDADE_PAGAMENTO").setAsString("45");
             q.fieldByName("TIPO_CHAVE").setAsString("03");
             q.fieldByName("CHAVE_PIX").setAsString("11222333000181");
             q.fieldByName("FINALIDADE_DOC").setAsString("01");
             q.fieldByName("TIPO_CONTA").setAsString("1");
         },
         [](const db::DataSet& q) { EXPECT_EQ(q.fieldByName("TIPO_CONTA").asString(), "01"); }},
        {"Bradesco '31' calcula os dígitos",
         [](db::DataSet& q) {
             q.fieldByName("CODIGO_BANCO_MODALIDADE").setAsFloat(341);
             q.fieldByName("MODALIDADE_PAGAMENTO").setAsString("31");
             q.fieldByName("CODIGO_BANCO_FORNECEDOR").setAsFloat(237);
             q.fieldByName("CODIGO_AGENCIA_FORNECEDOR").setAsString("1234");
             q.fieldByName("CONTA_CORRENTE_FORNECEDOR").setAsString("12345");
         },
         [](const db::DataSet& q) {
             EXPECT_EQ(q.fieldByName("DIGITO_AGENCIA_FORNECEDOR").asString(), "3");
             EXPECT_EQ(q.fieldByName("DIGITO_CONTA_FORNECEDOR").asString(), "5");
         }},
        {"Sicoob '01' limpa o tributo",
         [](db::DataSet& q) {
             q.fieldByName("CODIGO_BANCO_MODALIDADE").setAsFloat(756);
             q.fieldByName("NUMERO_REFERENCIA_TRIBUTO").setAsString("123");
             q.fieldByName("ID_PARAMETRO_PAGAMENTO_INSS").setAsFloat(2);
         },
         [](const db::DataSet& q) {
             EXPECT_TRUE(q.fieldByName("NUMERO_REFERENCIA_TRIBUTO").isNull());
             EXPECT_TRUE(q.fieldByName("ID_PARAMETRO_PAGAMENTO_INSS").isNull());
             EXPECT_EQ(q.fieldByName("CODIGO_BANCO").asString(), "756");
         }},
        {"Sicoob '16' guarda o tributo",
         [](db::DataSet& q) {
             q.fieldByName("CODIGO_BANCO_MODALIDADE").setAsFloat(756);
             q.fieldByName("MODALIDADE_PAGAMENTO").setAsString("16");
             q.fieldByName("NUMERO_REFERENCIA_TRIBUTO").setAsString("123");
         },
         [](const db::DataSet& q) { EXPECT_EQ(q.fieldByName("NUMERO_REFERENCIA_TRIBUTO").asString(), "123"); }},
    };
    novoTitulo(1000);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        mostra([&](TF_Titulo_Pagar_Detalhe& t) {
            db::Query& q = *t.Q_Titulo_Modalidade;
            q.append();
            c.prepara(q);
            q.post();
            c.confere(q);
            q.applyUpdates();
            q.commitUpdates();
        });
    }
    EXPECT_EQ(modalidadesGravadas(), 4);
}

// Both tabs with rows, pictured.
TEST_F(HistoricoTitulo, AbasComRegistrosPassamNoLayout) {
    novoTitulo(1000);
    fx.modalidade(titulo, {.banco = 341, .modalidade = "01", .valor = 600, .bancoFornecedor = 237});
    fx.pagamento(titulo, {.valor = 300, .documento = "TED-1", .conciliado = true});
    const long long estornado = fx.pagamento(titulo, {.valor = 120, .documento = "TED-2"});
    fx.estorno(estornado, 120);
    mostra([&](TF_Titulo_Pagar_Detalhe& t) {
        t.PageControl1->setActivePage(t.TS_HistoricoPagamento);
        t.PageControl1Change(t.PageControl1);
        EXPECT_TRUE(ui::testing::screenLooksRight(t, "TF_Titulo_Pagar_Detalhe_Historico"));
        EXPECT_TRUE(framework::testing::PasseioDaTela(t));
        t.PageControl1->setActivePage(t.TS_Modalidade);
        EXPECT_EQ(t.Q_Titulo_Modalidade->recordCount(), 1);
        EXPECT_TRUE(ui::testing::screenLooksRight(t, "TF_Titulo_Pagar_Detalhe_Modalidades"));
        EXPECT_TRUE(framework::testing::PasseioDaTela(t));
    });
}

} // namespace
