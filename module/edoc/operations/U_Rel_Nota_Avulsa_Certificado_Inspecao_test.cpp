// Sanitary certificates and transit guides: the page of text and its ESC/P
// bytes, the page set-up by routine name, the totals blocks as page grids,
// the checks of the print data, and the screen under the Qt renderer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "U_Rel_Nota_Avulsa_Certificado_Inspecao.h"
#include "core/errors.h"
#include "edoc/operations/testing/TelaEDocTeste.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/RoboTelas.h"
#include "suitedb/testing/fixture.h"
#include "ui/testing/screen_check.h"

namespace {

using certificado::ConfiguracaoPagina;
using certificado::DadosTotais;
using certificado::PaginaTexto;
using core::Variant;

TEST(PaginaTexto, BytesDeUmaPaginaCurta) {
    PaginaTexto p;
    p.linhas = 3;
    p.colunas = 20;
    p.linhasPorPolegada = 8;
    p.caracteresPorPolegada = 17;
    p.escreve(1, 3, "Ação");
    p.escreve(3, 1, "X", false);
    // The literal is split before the digit because a C++ hex escape takes every hex digit that
    // follows, so "\x1b0" would be read as one oversized character. In ESC/P, ESC @ resets the
    // printer, ESC 0 sets 1/8 inch line spacing, ESC P picks 10 characters per inch, 0x0F turns
    // condensed print on and 0x12 turns it off.
    const std::string esperado = std::string("\x1b@\x1b" "0") + "\x1bP\x0f  Acao\r\n" + "\r\n" + "\x1bP\x12X\r\n" +
                                 "\x0c";
    EXPECT_EQ(p.escp(), esperado);
    // The preview keeps the accents that the printer's bytes lose, shows the empty line and has no
    // form feed.
    EXPECT_EQ(p.previa(), "  Ação\n\nX\n");
    // 6 lines per inch and 20 characters per inch.
    p.linhasPorPolegada = 6;
    // Condensed print over the 12-pitch font (ESC M) gives 20 characters per inch, and over the
    // 10-pitch font (ESC P) about 17, so the base font changes along with this value. ESC 2 is the
    // 1/6 inch line spacing.
    p.caracteresPorPolegada = 20;
    // Seven bytes cover the reset, the line spacing, the base pitch and the condensed switch: ESC
    // @, ESC 2, ESC M, 0x0F.
    EXPECT_EQ(p.escp().substr(0, 7), std::string("\x1b@\x1b" "2\x1bM\x0f"));
}

TEST(PaginaTexto, ConfiguracaoPorRotina) {
    struct Caso {
        int tipo;
        const char* rotina;
        int comestivel;
        ConfiguracaoPagina esperada;
    };
    // Expected values are lines, columns, lines per inch and characters per inch. The kml_nord
    // guide appears twice because its page follows the answer about edible products: 63 lines at 8
    // per inch for 1, 44 lines at 6 per inch for 0. The "outra" rows stand for a name with no page
    // of its own: a guide then gets 44 by 136, a certificate 44 lines with the columns left to the
    // job.
    const Caso casos[] = {
        {0, "outra", 0, {44, 136, 0, 0}},
        {0, "ex_impressao_guia_transito_murqen_para", 0, {51, 136, 0, 0}},
        {0, "ex_ImpressaoGuiaTransitoPendrixSinop", 0, {57, 155, 8, 20}},
        {0, "ex_impressao_guia_transito_sinop", 0, {44, 136, 6, 20}},
        {0, "ex_impressao_guia_transito_quebrino", 0, {64, 160, 8, 17}},
        {0, "ex_impressao_guia_transito_castelmor", 0, {51, 136, 6, 17}},
        {0, "ex_ImpressaoGuiaTransitoZelkast", 0, {48, 133, 6, 17}},
        {0, "ex_impressao_guia_transito_tor_halden", 0, {64, 133, 8, 17}},
        {0, "ex_impressao_guia_transito_tavelu_cassilandia", 0, {48, 136, 0, 0}},
        {0, "ex_impressao_guia_transito_kml_nord", 1, {63, 140, 8, 17}},
        {0, "ex_impressao_guia_transito_kml_nord", 0, {44, 136, 6, 17}},
        {0, "ex_impressao_guia_transito_kdw_provisoes", 1, {44, 136, 6, 17}},
        {1, "outra", 0, {44, 0, 0, 0}},
        {1, "ex_impressao_certificado_sanitario_quelsara", 0, {51, 0, 0, 0}},
        {1, "ex_impressao_certificado_sanitario_pendrix_jiparana", 0, {57, 155, 8, 20}},
        {1, "ex_impressao_certificado_sanitario_quebrino", 0, {64, 160, 8, 17}},
        {1, "ex_ImpressaoCertificadoSanitarioZelkast", 0, {48, 133, 6, 17}},
        {1, "ex_impressao_certificado_sanitario_tor_halden", 0, {64, 133, 8, 17}},
        {1, "ex_impressao_certificado_sanitario_kml_nord", 0, {44, 136, 6, 17}},
        {1, "ex_impressao_certificado_sanitario_kdw_provisoes", 0, {48, 136, 6, 17}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.rotina);
        int perguntas = 0;
        // The callback counts its calls, so the test checks when the question is asked as well as
        // the page that results.
        const ConfiguracaoPagina r =
            certificado::configuracaoPagina(c.tipo, c.rotina, [&] { ++perguntas; return c.comestivel; });
        EXPECT_EQ(r, c.esperada);
        const std::string n = c.rotina;
        // The question is expected exactly once for the kml_nord and kdw_provisoes guides. The
        // certificates of the same two names have a fixed page and must not ask.
        EXPECT_EQ(perguntas, n.find("kml_nord") != std::string::npos && c.tipo == 0 ? 1
                             : n.find("kdw_provisoes") != std::string::npos && c.tipo == 0 ? 1
                                                                                           : 0);
    }
}

TEST(PaginaTexto, RemoveCharTrocaQuebrasPorBrancos) {
    // CR LF gives two blanks, one per character, so the text keeps its length.
    EXPECT_EQ(certificado::RemoveChar("a\r\nb\nc\rd"), "a  b c d");
    EXPECT_EQ(certificado::RemoveChar(""), "");
}

// Shared sample for the totals blocks. The three switches stay false and cidadeTexto and
// estabelecimentoDigitado stay empty, so a test sets just what it varies.
DadosTotais dados() {
    DadosTotais d;
    d.notas = "1234";
    d.serie = "1";
    d.graus = "0 GRAUS";
    d.pontoEmbarque = "SINOP - MT";
    d.remetente = "FRIGO";
    d.embarcador = "FRIGO";
    d.estabelecimentoOrigem = "FRIGO";
    d.sif = "123";
    d.destino = "CUIABA - MT";
    d.cidadeDados = "SINOP";
    d.meioTransporte = "CAMINHAO";
    d.horaLacre = "10:30";
    d.numeroLacre = "L9";
    d.consignatarioIni = "CLIENTE A";
    d.cidadeEmpresa = "SINOP - MT";
    d.nomeEmpresa = "FRIGO LTDA";
    d.registroPlanta = "4567";
    d.totalPeso = 1234.5;
    d.totalQuantidade = 10;
    d.vias = 3;
    d.dia = 3;
    d.mes = 2;
    d.ano = 2027;
    return d;
}

// The texts of a page as "line,column:text" in the order written.
std::vector<std::string> posicoes(const PaginaTexto& p) {
    std::vector<std::string> r;
    // A colon marks compressed text and an equals sign the normal font. The texts are read before
    // the grid is built, so nothing is cut at the page edge and overlapping texts both show up.
    for (const auto& t : p.textos())
        r.push_back(std::to_string(t.linha) + "," + std::to_string(t.coluna) + (t.comprimido ? ":" : "=") + t.texto);
    return r;
}

TEST(TotaisCertificado, BlocoDoCertificadoComAsChavesMED) {
    struct Caso {
        bool M, D, diversos;
        std::vector<std::string> esperado;
    };
    // Numbers are right-aligned in fixed widths: 1234.5 becomes "1.234,500" after six blanks (15
    // characters) and 10 becomes "10,00" after five (10 characters). Day and copies are padded to
    // two digits, as in 03. In the second case M shifts the columns, for example the note from 32
    // to 24, D adds the company's city and name, and the third switch puts DIVERSOS in place of
    // consignee and destination.
    const std::vector<Caso> casos = {
        {false, false, false,
         {"23,32:1234", "23,60:1", "23,76:      1.234,500", "23,97:     10,00", "23,113:0 GRAUS", "27,33:TAVELU",
          "26,95:CLIENTE A", "29,35:CAMINHAO", "29,96:CUIABA - MT", "30,47:10:30", "30,100:L9", "31,87:03",
          "34,94=03", "34,106=Fevereiro", "34,135=2027"}},
        {true, true, true,
         {"23,24:1234", "23,44:1", "23,66:      1.234,500", "23,87:     10,00", "23,103:0 GRAUS",
          "26,31:SINOP - MT", "26,95:FRIGO", "28,97:FRIGO", "26,37:SINOP - MT", "26,103:FRIGO LTDA", "27,25:TAVELU",
          "27,89:DIVERSOS", "28,47:S.I.F. 4567", "28,103:FRIGO LTDA", "29,39:Rodoviário - CAMINHAO",
          "29,96:DIVERSOS", "30,38:10:30", "30,89:L9", "31,79:03", "34,87=03", "34,97=Fevereiro", "34,122=2027"}},
    };
    for (const Caso& c : casos) {
        DadosTotais d = dados();
        d.metodoC = c.M;
        d.dadosEmpresa = c.D;
        d.diversos = c.diversos;
        PaginaTexto p;
        certificado::ImprimeTotaisCertificadoSanitario(p, 0, d);
        EXPECT_EQ(posicoes(p), c.esperado);
    }
    // The column offset moves every text.
    PaginaTexto p;
    certificado::ImprimeTotaisCertificadoSanitario(p, 5, dados());
    // The note number sits at column 32 without an offset, so 5 moves it to 37.
    EXPECT_EQ(p.textos().front().coluna, 37);
    // On the grid the weight ends at its fifteenth column.
    p.linhas = 40;
    p.colunas = 142;
    EXPECT_EQ(p.grade()[22].substr(80, 15), "      1.234,500");
}

TEST(TotaisCertificado, BlocosDosClientes) {
    DadosTotais d = dados();
    struct Caso {
        const char* nome;
        // The blocks share one signature, so a plain function pointer lets one loop run them.
        void (*bloco)(PaginaTexto&, int, const DadosTotais&);
        const char* primeiro;
        const char* ultimo;
        std::size_t textos;
    };
    // For each block the first text, the last text and the number of texts are checked, with the
    // switches off.
    const Caso casos[] = {
        {"Quebrino", certificado::ImprimeTotaisCertificadoSanitarioQuebrino, "38,25:1234", "51,151=2027", 17},
        {"Guia Quebrino", certificado::ImprimeTotaisGuiaTransitoQuebrino, "38,25:1234", "51,151=2027", 17},
        {"Tavelu", certificado::ImprimeTotaisGuiaTransitoTavelu, "23,32:1234", "34,135=2027", 15},
        {"Cassilandia", certificado::ImprimeTotaisGuiaTransitoTaveluCassilandia, "24,32:1234", "34,120=2027", 15},
        {"Castelmor", certificado::ImprimeTotaisGuiaTransitoCastelmor, "24,25:1234", "35,121=2027", 20},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        PaginaTexto p;
        c.bloco(p, 0, d);
        const auto pos = posicoes(p);
        ASSERT_FALSE(pos.empty());
        EXPECT_EQ(pos.front(), c.primeiro);
        EXPECT_EQ(pos.back(), c.ultimo);
        EXPECT_EQ(pos.size(), c.textos);
    }
    // Tavelu without M moves the consignee and the transport.
    PaginaTexto p;
    certificado::ImprimeTotaisGuiaTransitoTavelu(p, 0, d);
    const auto pos = posicoes(p);
    EXPECT_NE(std::find(pos.begin(), pos.end(), "27,103:CLIENTE A"), pos.end());
    EXPECT_NE(std::find(pos.begin(), pos.end(), "28,35:CAMINHAO"), pos.end());
    // Cassilandia under M writes the year with two digits.
    d.metodoC = true;
    // M is set on the same data the checks above used without it, so this has to stay after them.
    // The year 2027 becomes "27" and its column moves from 120 to 117.
    PaginaTexto q;
    certificado::ImprimeTotaisGuiaTransitoTaveluCassilandia(q, 0, d);
    EXPECT_EQ(posicoes(q).back(), "34,117=27");
}

class CertificadoTela : public framework::testing::TelaTeste {
protected:
    // The company gets series 2, 4 copies and the request for the SIF number in its parameters,
    // values the screen test expects to find in the inputs. The base class is built before the
    // members, so banco is ready when fx takes its database.
    CertificadoTela() : fx(banco.database()) {
        e_ = fx.empresa({.uf = "MT"});
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, SERIE_CERTIFICADO, VIAS_CERTIFICADO, "
                      "INFORMAR_NUMERO_SIF) VALUES (:1, '2', 4, 1)",
                      {Variant(e_)});
        // One above the highest code avoids a clash with customers already there; NVL makes it 1
        // on an empty table.
        const long long cliente = banco.valor("SELECT NVL(MAX(CODIGO_CLIENTE), 0) + 1 FROM VELTA_FIN.CLIENTE").toInt();
        banco.executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, CIDADE, UF) "
                      "VALUES (:1, 1, 'CLIENTE A', 'CUIABA', 'MT')",
                      {Variant(cliente)});
        // The note has no items here. The test of the refusals depends on that, and a test that
        // needs a row to print inserts it itself.
        banco.executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                      "CODIGO_CLIENTE, SITUACAO) VALUES (77, :1, 1234, :2, 'I')",
                      {Variant(e_), Variant(cliente)});
    }
    suitedb::testing::Fixture fx;
    // The e-document screen the dialog is opened from, with no note selected.
    EDoc::testing::TelaEDocTeste tela;
    int e_ = 0;
};

// One form goes through the checks in the order the click makes them: document type, products,
// then the routine. Each step removes the obstacle of the one before, so the steps can't be
// reordered.
TEST_F(CertificadoTela, SemRotinaTerminaNaMensagemESemProdutoRecusa) {
    auto* t = new TF_Rel_Nota_Avulsa_Certificado_Inspecao(tela, e_, 77, 1234);
    t->FormShow(t);
    EXPECT_EQ(t->edSerie->text(), "2");
    EXPECT_EQ(t->edVias->text(), "4");
    // The SIF asked of a company without one: visible and empty.
    EXPECT_TRUE(t->EdtSif->visible());
    EXPECT_EQ(t->EdtSif->text(), "");
    ui.onMessage("Informe o tipo de Documento para imprimir!").answer(ui::mrOk);
    // Without a document type the click shows its message and returns normally, while the two
    // later refusals also throw core::Abort.
    t->B_VisualizaClick(t->B_Visualiza);
    t->rgTipoDocumento->setItemIndex(1);
    ui.onMessage("Não há produtos para imprimir!").answer(ui::mrOk);
    EXPECT_THROW(t->B_VisualizaClick(t->B_Visualiza), core::Abort);
    banco.executa("INSERT INTO VELTA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, "
                  "DESCRICAO, QUANTIDADE, PESO) VALUES (1, 77, 'CARNE BOVINA', 2, 50)");
    ui.onMessage("Não foi possível executar a impressão do(s) certificado(s) sanitário!").answer(ui::mrOk);
    // The item now lets the click pass the product check, and it fails at the routine. The page is
    // set up before that point, which is why its size can be checked after the exception.
    EXPECT_THROW(t->B_VisualizaClick(t->B_Visualiza), core::Abort);
    // A certificate with another routine: 44 lines, the job's 142 columns.
    EXPECT_EQ(t->pagina.linhas, 44);
    EXPECT_EQ(t->pagina.colunas, 142);
    // A routine of the registry prints the body and the totals.
    RotinaImpressaoExterna()["rotina_teste"] = [](TF_Rel_Nota_Avulsa_Certificado_Inspecao& f) {
        f.Consignatario_Ini = "CLIENTE A";
        f.Destino_Ini = "CUIABA - MT";
        f.VerificaDiversos();
        f.pagina.escreve(5, 10, f.Q_Relatorio->fieldByName("DESCRICAO").asString());
        f.ImprimeTotaisCertificadoSanitario();
    };
    // The form has already been shown, so the routine's name must be looked up at the click for
    // this change to count. It has to equal the key registered above.
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET IMPRIME_CERTIFICADO_INSPECAO = 'rotina_teste'");
    ui.onModal("F_RdprintPreview").close();
    t->B_VisualizaClick(t->B_Visualiza);
    EXPECT_FALSE(t->ImprimeDiversos);
    EXPECT_NE(t->ultimaPrevia.find("CARNE BOVINA"), std::string::npos);
    EXPECT_NE(t->ultimaPrevia.find("TAVELU"), std::string::npos);
    // The registry outlives the form, so the entry is removed to keep it out of later tests.
    RotinaImpressaoExterna().erase("rotina_teste");
    t->free();
}

TEST_F(CertificadoTela, VerificaDiversosDecideNaPrimeiraLinha) {
    auto* t = new TF_Rel_Nota_Avulsa_Certificado_Inspecao(tela, e_, 77, 1234);
    banco.executa("INSERT INTO VELTA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, "
                  "DESCRICAO, QUANTIDADE, PESO) VALUES (1, 77, 'CARNE', 2, 50)");
    // The parameter is called NOTA_SAIDA but takes the note's sequence, 77, not its number, 1234.
    t->Q_Relatorio->paramByName("NOTA_SAIDA").setValue(Variant(77));
    t->Q_Relatorio->open();
    struct Caso {
        const char* consignatario;
        const char* destino;
        bool diversos;
    };
    // The row holds CLIENTE A and CUIABA - MT. DIVERSOS needs both consignee and destination to
    // differ from it; one match is enough to prevent it.
    const Caso casos[] = {{"OUTRO", "OUTRA - MT", true}, {"OUTRO", "CUIABA - MT", false},
                          {"CLIENTE A", "OUTRA - MT", false}};
    for (const Caso& c : casos) {
        // The flag records that the decision was made. Without this reset the second case would
        // keep the answer of the first.
        t->ChecouDiversos = false;
        t->Consignatario_Ini = c.consignatario;
        t->Destino_Ini = c.destino;
        t->VerificaDiversos();
        EXPECT_EQ(t->ImprimeDiversos, c.diversos) << c.consignatario << " " << c.destino;
        // Later rows do not change the decision.
        t->Consignatario_Ini = "CLIENTE A";
        t->Destino_Ini = "CUIABA - MT";
        t->VerificaDiversos();
        EXPECT_EQ(t->ImprimeDiversos, c.diversos);
    }
    t->free();
}

TEST_F(CertificadoTela, TelaNaGaleria) {
    auto* t = new TF_Rel_Nota_Avulsa_Certificado_Inspecao(tela, e_, 77, 1234);
    // The handler has to be registered before showModal, which runs the checks on the open form
    // and returns once the handler closes it.
    ui.onModal("F_Rel_Nota_Avulsa_Certificado_Inspecao")
        .verify([](ui::Form& f) {
            EXPECT_TRUE(ui::testing::screenLooksRight(f));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .close();
    t->showModal();
    t->free();
}

} // namespace
