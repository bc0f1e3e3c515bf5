// The payment receipts of the payable-title list on fixture titles: the checks
// of the request, the date dialog, and each layout rendered to PDF and read
// back as text.
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "U_Preview.h"
#include "U_Titulo_Pagar.h"
#include "U_Titulo_Pagar_DataPagamento.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "framework/testing/RoboTelas.h"
#include "framework/testing/BancoTeste.h"
#include "io/process.h"
#include "payables/Extenso.h"
#include "report/model.h"
#include "report/output.h"
#include "suitedb/demo/logotipo.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

using core::Variant;

// Converts the PDF with pdftotext into a text file beside it and returns the content. A failed
// conversion only marks the test as failed; the function then returns whatever could be read,
// which is an empty string when there is no file.
std::string textoPdf(const std::string& pdf) {
    const std::string txt = pdf + ".txt";
    EXPECT_EQ(io::runProcess("pdftotext", {"-layout", pdf, txt}), 0);
    std::ifstream in(txt);
    std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The PDF's ligatures back as letters.
    for (const auto& [lig, letras] : {std::pair<std::string, std::string>{"\xEF\xAC\x81", "fi"}, {"\xEF\xAC\x82", "fl"}})
        for (auto p = texto.find(lig); p != std::string::npos; p = texto.find(lig, p)) texto.replace(p, lig.size(), letras);
    return texto;
}

// Counts occurrences that do not overlap, resuming after the end of the last match. The excerpt
// must not be empty: the search advances by its length and would otherwise stay in place forever.
int ocorrencias(const std::string& texto, const std::string& trecho) {
    int n = 0;
    for (auto p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + trecho.size())) ++n;
    return n;
}

const char* const MsgSelecao = "ATENÇÃO: É necessário selecionar o(s) Título(s) !";

// Each test configures a layout, creates suppliers, titles and payments, opens the list with a
// selection and presses the receipt button through `imprime` or `recusa`. Answers to messages and
// dialogs have to be registered before that press, because they come up while the click is still
// running.
class ReciboTitulos : public framework::testing::TelaTeste {
protected:
    // The company must exist and be permitted to the user before it is set as the current one, so
    // these steps keep their order.
    ReciboTitulos() : fx(banco.database()) {
        empresa = fx.empresa({.razaoSocial = "DISTRIBUIDORA EXEMPLO LTDA"});
        fx.permitirEmpresa(banco.usuario(), empresa);
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {Variant(empresa)});
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_TITULO_USUARIO (SEQUENCIAL_ESPECIE_TITULO, USUARIO) VALUES (1, :1)",
                      {Variant(banco.usuario())});
        const auto logo = suitedb::demo::logotipoBmp(0x2060A0, 7);
        // There is no WHERE, so every company row gets this address and logo. The receipt tests
        // look for parts of it, such as the city, and count the logo images.
        banco.executa("UPDATE VELTA_FIS.EMPRESA SET CIDADE = 'CAMPINAS', CEP = '13010-000', ENDERECO = 'RUA DO COMERCIO', "
                      "NUMERO = '45', TELEFONE = '(19) 3232-1000', INSCRICAO_ESTADUAL = '244123456119', LOGOTIPO = :1",
                      {Variant(core::Bytes(logo.begin(), logo.end()))});
        // The day comes from the database clock, not from the machine running the test, so it
        // agrees with dates the database itself fills in. The time of day is cut off.
        hoje = core::dateOf(banco.valor("SELECT SYSDATE FROM DUAL").toDateTime());
    }
    // Closes the list when a test leaves it open. Tests that free it themselves count on the
    // global pointer being null afterwards, or it would be freed twice here.
    ~ReciboTitulos() override {
        if (F_Titulo_Pagar) F_Titulo_Pagar->free();
    }
    // Adds the address and phone to the new supplier. Most tests ignore the returned code: titles
    // created next are expected to belong to this supplier, so the order of the calls decides who
    // is the creditor.
    long long fornecedor(const std::string& nome) {
        const long long f = fx.fornecedor({.razaoSocial = nome});
        banco.executa("UPDATE VELTA_MAT.FORNECEDOR SET ENDERECO = 'AV. BRASIL', NUMERO = '900', TELEFONE = '(11) 5555-0000' "
                      "WHERE CODIGO_FORNECEDOR = :1",
                      {Variant(f)});
        return f;
    }
    // An empty layout is stored as null, which is the configuration without a named layout that
    // the last case of `CadaConfiguracaoComSeuLayout` prints.
    void configura(const std::string& layout) {
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET RECIBO_TITULO_PAGAR = 1, IMPRIME_RECIBO_PAGAR = :1",
                      {layout.empty() ? Variant() : Variant(layout)});
    }
    // Call it after the titles are created: the update gives the titles existing at that moment to
    // the test user, and the search runs right away. The form is kept in the global pointer, so
    // free it before opening the list again in the same test.
    TF_Titulo_Pagar& lista() {
        banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET USUARIO_CRIACAO = :1", {Variant(banco.usuario())});
        ui::application().createForm(F_Titulo_Pagar);
        F_Titulo_Pagar->show();
        // The boxes are ticked before the search, which has to run with them already set.
        F_Titulo_Pagar->CheckBox1->setChecked(true);
        F_Titulo_Pagar->CheckBox2->setChecked(true);
        F_Titulo_Pagar->CheckBox3->setChecked(true);
        F_Titulo_Pagar->B_PesquisaClick(nullptr);
        return *F_Titulo_Pagar;
    }
    // Selects the titles in the grid as the user does (a click with Ctrl on
    // each) and puts the list on `atual`.
    TF_Titulo_Pagar& seleciona(const std::vector<long long>& titulos, long long atual) {
        TF_Titulo_Pagar& l = lista();
        for (long long t : titulos) {
            EXPECT_TRUE(l.Q_TituloPagar->locate("SEQUENCIAL_TITULO_PAGAR", Variant(double(t))));
            l.DBGrid1->clickCell(l.DBGrid1->currentRow(), 0, ui::Shift::Ctrl);
        }
        // Moves the current record without a click, so the selection stays as it was. This lets a
        // test stand on a title that is not selected.
        EXPECT_TRUE(l.Q_TituloPagar->locate("SEQUENCIAL_TITULO_PAGAR", Variant(double(atual))));
        return l;
    }
    // Presses "Recibo" and reads the previewed receipts back from their PDF.
    std::string imprime(TF_Titulo_Pagar& l, const std::function<void(TF_Preview&)>& confere = {}) {
        // The counter gives each print its own file, so a test that prints in a loop does not read
        // the receipt of an earlier case.
        const std::string pdf = pasta.file("recibo" + std::to_string(++impressoes) + ".pdf");
        bool mostrou = false;
        ui.onModal("TF_Preview").verify([&](ui::Form& f) {
            mostrou = true;
            auto& p = static_cast<TF_Preview&>(f);
            report::exportPdf(p.Documento(), pdf);
            if (confere) confere(p);
        }).close();
        l.B_Recibo->click();
        EXPECT_TRUE(mostrou);
        return mostrou ? textoPdf(pdf) : std::string();
    }
    // Presses "Recibo" where the request ends without a preview (a check
    // refuses it or the dialog is cancelled); whether it was refused.
    bool recusa(TF_Titulo_Pagar& l) {
        try {
            l.B_Recibo->click();
        } catch (const core::Abort&) {
            return true;
        }
        return false;
    }
    // Accepts the date the dialog proposes. It only registers the answer, so call it before
    // `imprime`.
    void aceitaData() { ui.onModal("TF_Titulo_Pagar_DataPagamento").click("B_OK"); }

    suitedb::testing::Fixture fx;
    suitedb::testing::TempDir pasta;
    int empresa = 0;
    int impressoes = 0;
    core::DateTime hoje = 0;
};

// Three selections that must get the same message: nothing selected, the current title b outside a
// selection holding only a, and a selection of both emptied by a plain click.
TEST_F(ReciboTitulos, SelecaoRecusada) {
    configura("LAYOUT_B");
    fornecedor("FRIGORIFICO MODELO S.A.");
    const long long a = fx.titulo({.valor = 300});
    const long long b = fx.titulo({.valor = 150});
    fx.pagamento(a, {.valor = 300});
    struct Caso {
        std::vector<long long> marcados;
        long long atual;
        bool cliqueSimples;   // a plain click on the current row empties the selection
    };
    for (const Caso& c : {Caso{{}, a, false}, Caso{{a}, b, false}, Caso{{a, b}, a, true}}) {
        TF_Titulo_Pagar& l = seleciona(c.marcados, c.atual);
        if (c.cliqueSimples) l.DBGrid1->clickCell(l.DBGrid1->currentRow(), 0);
        ui.onMessage(MsgSelecao).ofType(ui::MsgDlgType::Information);
        EXPECT_TRUE(recusa(l));
        EXPECT_EQ(ui.messages().back(), MsgSelecao);
        // Frees the list so that the next case starts from a new form with no selection left over.
        F_Titulo_Pagar->free();
    }
}

// An abatement of 100 leaves the first title without any payment for the receipt, so the request
// is refused with a warning. The second title has a real payment and reaches the date dialog,
// where cancelling must end the request without an abort.
TEST_F(ReciboTitulos, LayoutCSemPagamentoEDialogoCancelado) {
    configura("LAYOUT_C");
    fornecedor("FRIGORIFICO MODELO S.A.");
    const long long abatido = fx.titulo({.valor = 300});
    fx.pagamento(abatido, {.valor = 100, .tipoBaixa = 4});   // an abatement: kind 'A'
    const long long pago = fx.titulo({.valor = 200});
    fx.pagamento(pago, {.valor = 200});
    {
        TF_Titulo_Pagar& l = seleciona({abatido}, abatido);
        ui.onMessage("Não existe Pagamento nesta data!").ofType(ui::MsgDlgType::Warning);
        EXPECT_TRUE(recusa(l));
        F_Titulo_Pagar->free();
    }
    TF_Titulo_Pagar& l = seleciona({pago}, pago);
    ui.onModal("TF_Titulo_Pagar_DataPagamento").verify([&](ui::Form& f) {
        auto& d = static_cast<TF_Titulo_Pagar_DataPagamento&>(f);
        // The dialog must open on the current day of the database, the date that `aceitaData`
        // relies on.
        EXPECT_EQ(d.data_pagamento->date(), hoje);
    }).click("B_Cancela");
    EXPECT_FALSE(recusa(l));   // ended silently
}

TEST_F(ReciboTitulos, DataVaziaRecusadaNoDialogo) {
    configura("LAYOUT_D");
    fornecedor("FRIGORIFICO MODELO S.A.");
    const long long t = fx.titulo({.valor = 200});
    fx.pagamento(t, {.valor = 200});
    TF_Titulo_Pagar& l = seleciona({t}, t);
    ui.onMessage("Informe uma data válida !").ofType(ui::MsgDlgType::Error);
    // The steps run in the order written. The OK with an empty date must not close the dialog with
    // `mrOk`, so it is still open for the final cancel that ends the modal loop.
    ui.onModal("TF_Titulo_Pagar_DataPagamento").setText("data_pagamento", "").click("B_OK").verify([](ui::Form& f) {
        EXPECT_NE(f.modalResult(), ui::mrOk);
    }).click("B_Cancela");
    EXPECT_FALSE(recusa(l));
}

// Titles of one supplier share a receipt and each supplier gets a page, so three titles of two
// suppliers make two pages.
TEST_F(ReciboTitulos, LayoutBDoisFornecedores) {
    configura("LAYOUT_B");
    fornecedor("FRIGORIFICO MODELO S.A.");
    const long long a1 = fx.titulo({.numero = "NF-101", .valor = 300});
    const long long a2 = fx.titulo({.numero = "NF-102", .valor = 200});
    fx.pagamento(a1, {.valor = 300});
    fx.pagamento(a2, {.valor = 50});
    // The second title is paid in two parts, 50 + 150 = 200. With the 300 of the first title, the
    // supplier's receipt must total 500,00.
    fx.pagamento(a2, {.valor = 150});
    fornecedor("LATICINIOS DO VALE LTDA");
    const long long b1 = fx.titulo({.numero = "DP-7", .valor = 1234.56});
    fx.pagamento(b1, {.valor = 1234.56});
    TF_Titulo_Pagar& l = seleciona({a1, a2, b1}, a1);
    const std::string texto = imprime(l, [](TF_Preview& p) { EXPECT_EQ(p.Documento().pageCount(), 2); });
    ASSERT_FALSE(texto.empty());
    struct Caso {
        const char* nome;
        const char* valor;
        double total;
    };
    for (const Caso& c : {Caso{"FRIGORIFICO MODELO S.A.", "500,00", 500}, Caso{"LATICINIOS DO VALE LTDA", "1.234,56", 1234.56}}) {
        // Two copies, each with the figure and its words.
        EXPECT_EQ(ocorrencias(texto, std::string("Nome ") + c.nome), 2) << c.nome;
        EXPECT_EQ(ocorrencias(texto, std::string("a importância líquida de R$ ") + c.valor), 2) << c.nome;
        // The expected words come from the same function family the program offers, so this checks
        // that the words match the figure, not their spelling. Other tests compare with literal
        // words such as "(seiscentos reais)".
        EXPECT_EQ(ocorrencias(texto, "(" + Pagar::ValorPorExtenso(c.total) + ")"), 2) << c.nome << "\n" << texto;
    }
    EXPECT_NE(texto.find("Título(s): NF-101, NF-102"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Título(s): DP-7"), std::string::npos);
}

// The closing sentence depends on the balance. The first title is fully paid, 300 of 300, and
// gives full discharge; the second has 200 of 800 paid and must carry only the plain closing.
TEST_F(ReciboTitulos, LayoutFUmaPaginaPorCredor) {
    configura("LAYOUT_F");
    fornecedor("FRIGORIFICO MODELO S.A.");
    const long long quitado = fx.titulo({.valor = 300});
    fx.pagamento(quitado, {.valor = 300, .documento = "TED-41"});
    fornecedor("LATICINIOS DO VALE LTDA");
    const long long parcial = fx.titulo({.valor = 800});
    fx.pagamento(parcial, {.valor = 200});
    TF_Titulo_Pagar& l = seleciona({quitado, parcial}, quitado);
    const std::string texto = imprime(l, [](TF_Preview& p) { EXPECT_EQ(p.Documento().pageCount(), 2); });
    // The second page starts with the second creditor's first copy.
    const auto segunda = texto.find("1ª Via", texto.find("1ª Via") + 1);
    ASSERT_NE(segunda, std::string::npos);
    const std::string primeira = texto.substr(0, segunda), resto = texto.substr(segunda);
    EXPECT_EQ(ocorrencias(primeira, "nada mais tendo a receber."), 2);
    EXPECT_EQ(ocorrencias(primeira, "(TED) TED-41"), 2) << primeira;
    EXPECT_EQ(ocorrencias(resto, "nada mais tendo a receber."), 0);
    EXPECT_EQ(ocorrencias(resto, "Por ser verdade, firmo o presente recibo."), 2);
    EXPECT_EQ(ocorrencias(resto, "(duzentos reais)"), 2);
    EXPECT_EQ(ocorrencias(resto, "Nome LATICINIOS DO VALE LTDA"), 2);
    EXPECT_EQ(ocorrencias(primeira, "Nome FRIGORIFICO MODELO S.A."), 2);
}

// A title without payments is refused, and the warning names the title by its number.
TEST_F(ReciboTitulos, FornecedorSemPagamento) {
    configura("LAYOUT_E");
    fornecedor("FRIGORIFICO MODELO S.A.");
    const long long t = fx.titulo({.numero = "NF-555", .valor = 300});
    TF_Titulo_Pagar& l = seleciona({t}, t);
    ui.onMessage("Não existe pagamento para o título NF-555!").ofType(ui::MsgDlgType::Warning);
    EXPECT_TRUE(recusa(l));
}

TEST_F(ReciboTitulos, LayoutCDaDataDoPagamento) {
    configura("LAYOUT_C");
    fornecedor("FRIGORIFICO MODELO S.A.");
    // Six payments on the date: four forms of payment and four observations.
    const long long seis = fx.titulo({.numero = "NF-6", .valor = 600});
    for (int i = 0; i < 6; ++i) fx.pagamento(seis, {.valor = 100});
    // The payment key makes each observation different, so equal texts cannot be merged and the
    // count below reflects the number of lines printed.
    banco.executa("UPDATE VELTA_FIN.PAGAMENTO_TITULO SET OBSERVACAO = 'PARCELA ' || ID_PAGAMENTO_TITULO "
                  "WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                  {Variant(seis)});
    TF_Titulo_Pagar& l = seleciona({seis}, seis);
    aceitaData();
    const std::string texto = imprime(l);
    // Four lines in each of two copies make 8, although there are six payments. The amount is not
    // cut: all six still add up to 600,00.
    EXPECT_EQ(ocorrencias(texto, "no valor de R$"), 8) << texto;
    EXPECT_EQ(ocorrencias(texto, "PARCELA "), 8);
    EXPECT_EQ(ocorrencias(texto, "Título No. NF-6:"), 2);
    EXPECT_EQ(ocorrencias(texto, "a importância líquida de R$ 600,00"), 2);
    EXPECT_EQ(ocorrencias(texto, "(seiscentos reais)"), 2);
    // The title is settled on this date, yet by several payments, so the wording is "final" and
    // not "total".
    EXPECT_EQ(ocorrencias(texto, "referente ao pagamento total do(s):"), 0);
    EXPECT_EQ(ocorrencias(texto, "referente ao pagamento final do(s):"), 2);
}

// The wording follows the payments: "total" for a single payment of 300 on 300, "final" for 200
// that completes an earlier 100, and "parcial" for 200 on 500. In the "final" case the receipt
// shows only the 200 of the chosen date.
TEST_F(ReciboTitulos, TextoDeReferenciaDoLayoutC) {
    configura("LAYOUT_C");
    fornecedor("FRIGORIFICO MODELO S.A.");
    const long long total = fx.titulo({.valor = 300});
    fx.pagamento(total, {.valor = 300});
    const long long final_ = fx.titulo({.valor = 300});
    fx.pagamento(final_, {.valor = 100, .data = hoje - 3});
    fx.pagamento(final_, {.valor = 200});
    const long long parcial = fx.titulo({.valor = 500});
    fx.pagamento(parcial, {.valor = 200});
    struct Caso {
        long long titulo;
        const char* referencia;
        const char* valor;
    };
    for (const Caso& c : {Caso{total, "referente ao pagamento total do(s):", "300,00"},
                          Caso{final_, "referente ao pagamento final do(s):", "200,00"},
                          Caso{parcial, "referente ao pagamento parcial do(s):", "200,00"}}) {
        TF_Titulo_Pagar& l = seleciona({c.titulo}, c.titulo);
        aceitaData();
        const std::string texto = imprime(l);
        EXPECT_EQ(ocorrencias(texto, c.referencia), 2) << c.referencia << "\n" << texto;
        // The amount appears twice per copy, as the net amount and in the line of the single
        // payment, which makes 4 over two copies.
        EXPECT_EQ(ocorrencias(texto, std::string("R$ ") + c.valor), 4) << c.referencia;
        F_Titulo_Pagar->free();
    }
}

// Prints the same paid title once per configuration. The table holds the texts each layout must
// show and those that belong to other layouts and must be absent.
TEST_F(ReciboTitulos, CadaConfiguracaoComSeuLayout) {
    fornecedor("FRIGORIFICO MODELO S.A.");
    const long long t = fx.titulo({.numero = "NF-900", .valor = 250, .vencimento = hoje + 10});
    fx.pagamento(t, {.valor = 250});
    banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR SET OBSERVACAO = 'ENTREGA DE JUNHO' WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                  {Variant(t)});
    struct Caso {
        const char* config;
        int paginas;
        std::vector<std::string> textos;
        std::vector<std::string> ausentes;
        // Number of labelled copies. Zero means one receipt without the "1ª Via" heading, so it
        // still expects one logo.
        int vias;
    };
    const std::string quitacao = "Por ser verdade, firmo o presente recibo, dando ampla, geral e irrevogável";
    const Caso casos[] = {
        {"LAYOUT_B", 1, {" Recibo", "Valor Recebido", "Inscr. Est.", "ter recebido da firma", "Emissão(ões):", quitacao},
         {"Vencimento(s):", "Observação:"}, 2},
        {"LAYOUT_E", 1, {"Vencimento(s):", "Emissão(ões):", quitacao}, {"Observação:"}, 2},
        {"LAYOUT_F", 1, {"ter recebido da empresa", "Inscrição Estadual", "Data de Emissão:", "Observação: ENTREGA DE JUNHO",
                        "Através das formas de Pagamento:", "Tipo: PAGAMENTO", "Valor : 250,00", quitacao}, {}, 2},
        {"LAYOUT_C", 1, {"Através das formas de pagamento:", "Observações:", "referente ao pagamento total do(s):"}, {}, 2},
        {"LAYOUT_D", 1, {"Através das formas de pagamento:", "referente ao pagamento total do(s):"}, {"Observações:"}, 1},
        {"", 1, {"RECIBO", "VALOR .....................", "LÍQUIDO...................", "Recebemos de DISTRIBUIDORA EXEMPLO LTDA",
                "A Importância de : (duzentos e cinquenta reais)", "Referente a: NF-900", "CNPJ/CPF:", "CAMPINAS, "},
         {"1ª Via", "Valor Recebido"}, 0},
    };
    for (const Caso& c : casos) {
        configura(c.config);
        TF_Titulo_Pagar& l = seleciona({t}, t);
        // Only these two layouts ask for the payment date; the others go straight to the preview.
        if (std::string(c.config) == "LAYOUT_C" || std::string(c.config) == "LAYOUT_D") aceitaData();
        int logos = 0;
        const std::string texto = imprime(l, [&](TF_Preview& p) {
            EXPECT_EQ(p.Documento().pageCount(), c.paginas) << c.config;
            // The payment receipts may go to a file (PDF by default) or the archive; layout A to neither.
            const bool arquivo = *c.config != '\0';
            // Registered before the button is pressed, so the print dialog is cancelled and
            // nothing is printed, while its request stays available for the checks.
            ui.onPrintDialog().cancel();
            p.B_Imprime->click();
            const ui::PrintDialogRequest* dialogo = ui.lastPrintDialog();
            // Inside the lambda this assertion leaves only the lambda: the remaining checks of the
            // preview are skipped, but `imprime` goes on and returns the text.
            ASSERT_NE(dialogo, nullptr);
            EXPECT_EQ(dialogo->allowPrintToFile, arquivo) << c.config;
            EXPECT_EQ(dialogo->allowPrintToArchive, arquivo) << c.config;
            EXPECT_EQ(dialogo->fileFormat, "PDF") << c.config;
            report::Report& r = F_Titulo_Pagar_DataPagamento->Relatorio(
                Pagar::LayoutDoRecibo(c.config).layout);
            // Counts only images that hold a picture, so an empty logo frame shows up as a missing
            // logo in the check after printing.
            for (const auto& pr : r.detail().printables())
                if (auto* img = dynamic_cast<report::Image*>(pr.get()); img && img->hasPicture()) ++logos;
            // The copies fit the page, one below the other.
            EXPECT_LE(r.detail().height, r.page.contentHeightUnits()) << c.config;
            if (c.vias == 2) {
                const report::Printable* ultima = r.find("rbDocumento_1");
                ASSERT_NE(ultima, nullptr);
                // The title box of the second copy must start at or below the bottom edge of the
                // first copy's document box, or the copies would overlap.
                EXPECT_GE(r.find("rbTitulo_2")->top, ultima->top + ultima->height) << c.config;
            }
        });
        ASSERT_FALSE(texto.empty()) << c.config;
        for (const std::string& s : c.textos) EXPECT_NE(texto.find(s), std::string::npos) << c.config << ": " << s << "\n" << texto;
        for (const std::string& s : c.ausentes) EXPECT_EQ(texto.find(s), std::string::npos) << c.config << ": " << s;
        EXPECT_EQ(ocorrencias(texto, "1ª Via"), c.vias ? 1 : 0) << c.config;
        EXPECT_EQ(ocorrencias(texto, "2ª Via"), c.vias == 2 ? 1 : 0) << c.config;
        EXPECT_EQ(logos, c.vias ? c.vias : 1) << c.config;
        F_Titulo_Pagar->free();
    }
}

// Opens the dialog on its own, with the list as owner and without titles. `FormCreate` is called
// by hand, and its initial values are checked before the date is set and the screen is compared.
TEST_F(ReciboTitulos, DialogoDaData) {
    TF_Titulo_Pagar& l = lista();
    auto* d = ui::make<TF_Titulo_Pagar_DataPagamento>(&l);
    d->FormCreate(d);
    EXPECT_EQ(d->v_lista_valor_liquidado, "N");
    EXPECT_EQ(d->caption(), "Informe a data");
    d->data_pagamento->setDate(hoje);
    d->show();
    EXPECT_TRUE(ui::testing::screenLooksRight(*d, "F_Titulo_Pagar_DataPagamento"));
    EXPECT_TRUE(framework::testing::PasseioDaTela(*d));
}

} // namespace
