// Every document the company issues on a new small demo database, sent
// through its page's own send to the velta-gateway program (strict as the
// authority is: published schemas and rejection rules), comes back
// authorised: the NF-e of the NF-e page, the CT-e of the CT-e page, the MDF-e
// of the MDF-e page and the coupons of the point of sale.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "edoc/U_eDoc.h"
#include "edoc/U_eDocEnvio.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/pages/mdfe/PaginaMDFe.h"
#include "edoc/pages/nfe/NotasEDoc.h"
#include "edoc/pos/U_PDV.h"
#include "edoc/testing/DemoComGateway.h"
#include "edoc/testing/ProcessoGateway.h"
#include "edoc/testing/ServicoBoletosDemo.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "suitedb/testing/demo_aberta.h"
#include "ui/application.h"
#include "ui/testing/scripted_backend.h"

namespace {

using core::Variant;

// Reads the widget of a live screen, so callers take this text before they free the form. It
// mainly serves to explain a failed expectation.
std::string registroDe(TF_eDoc& t) {
    std::string r;
    for (int i = 0; i < t.RichProgresso->lines().count(); ++i) r += t.RichProgresso->lines()[i] + "\n";
    return r;
}

// The lines of a TX2 text.
std::vector<std::string> linhasDe(const std::string& texto) {
    std::vector<std::string> r;
    // p is set in the body before the step reads it, and p + 2 skips the line break. For
    // "A=1\r\nB=2" the first pass finds p = 3 and moves i to 5; the second finds no break, takes p
    // = 8 and ends with i = 10. A break at the very end adds no empty line, while two in a row
    // give one.
    for (std::size_t i = 0, p; i < texto.size(); i = p + 2) {
        p = texto.find("\r\n", i);
        if (p == std::string::npos) p = texto.size();
        r.push_back(texto.substr(i, p - i));
    }
    return r;
}

using Campos = std::map<std::string, std::string>;

// The fields of a block of lines (the first of a repeated name).
Campos camposDe(const std::vector<std::string>& linhas) {
    Campos c;
    // Splits at the first '=', so "a=b=c" gives the value "b=c". Lines without '=', such as the
    // block markers, are dropped.
    for (const auto& l : linhas)
        if (const auto e = l.find('='); e != std::string::npos) c.emplace(l.substr(0, e), l.substr(e + 1));
    return c;
}

// The fields of the text outside its items, and those of each item.
Campos cabecalhoDe(const std::string& texto) {
    // Lines before, between and after the item blocks all land here, so totals are found wherever
    // they stand outside an item. Keeping the item lines out matters because camposDe() keeps the
    // first value of a name, which could otherwise come from an item.
    std::vector<std::string> fora;
    bool item = false;
    for (const auto& l : linhasDe(texto)) {
        if (l == "INCLUIRITEM") item = true;
        else if (l == "SALVARITEM") item = false;
        else if (!item) fora.push_back(l);
    }
    return camposDe(fora);
}
// An item counts when its SALVARITEM is reached; a block left open is not returned. The result
// keeps the order of the text, which lets a test pair item i with the case it inserted at position
// i.
std::vector<Campos> itensDe(const std::string& texto) {
    std::vector<Campos> r;
    std::vector<std::string> atual;
    bool item = false;
    for (const auto& l : linhasDe(texto)) {
        if (l == "INCLUIRITEM") {
            item = true;
            atual.clear();
        } else if (l == "SALVARITEM") {
            item = false;
            r.push_back(camposDe(atual));
        } else if (item) {
            atual.push_back(l);
        }
    }
    return r;
}

// The marker for a missing field differs from an empty string, so an expectation can tell a field
// that was not written from one written without a value.
std::string de(const Campos& c, const std::string& nome) {
    const auto it = c.find(nome);
    return it == c.end() ? "<nenhum>" : it->second;
}

// The modulo-11 check digit of a key's first 43 digits.
char digitoDaChave(const std::string& chave) {
    // Weights run 2 to 9 from index 42 leftwards and then start again at 2. Index 43 is not read,
    // so a complete key can be passed to verify its own last digit; the text needs at least 43
    // digits. With zeros everywhere but a 1 at index 42, soma and resto are 2 and the digit is 9.
    // A resto of 0 or 1 gives 0, since 11 - resto would not fit in one digit.
    int soma = 0, peso = 2;
    for (int i = 42; i >= 0; --i, peso = peso == 9 ? 2 : peso + 1) soma += (chave[static_cast<std::size_t>(i)] - '0') * peso;
    const int resto = soma % 11;
    return static_cast<char>('0' + (resto < 2 ? 0 : 11 - resto));
}

// Runs the gateway as a separate process on the same demo database file the screens use. SetUp()
// reopens the documents, starts the process and writes its port into the settings; the tests then
// send through the screens and read the outcome back from the tables.
class DemoNaAutoridade : public ::testing::Test {
protected:
    void SetUp() override {
        // Every document the companies issue in typing, as the demo composes
        // it; the gateway then knows none of them.
        banco.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE EMITENTE = 1 AND ESPECIE = 'NFE'");
        banco.execute("UPDATE VELTA_FIS.CTE SET SITUACAO = 'D' WHERE ESPECIE = 'CTe'");
        banco.execute("UPDATE VELTA_FIS.MDFE SET SITUACAO = 'D'");
        // The coupons of SEQUENCIAL_PDV 2 keep their situation. The coupon query of the first test
        // repeats this filter, so the two have to change together.
        banco.execute("UPDATE VELTA_PDV.CUPOM SET SITUACAO = 'D' WHERE SEQUENCIAL_PDV <> 2");
        // Port 0 leaves the choice of a free port to the system, so parallel runs don't collide.
        // The real number is known only from the program's output.
        gateway = std::make_unique<ClienteEDoc::testing::Processo>(
            std::vector<std::string>{VELTA_GATEWAY_PROGRAM, "--db", demo.caminho(), "--port", "0"});
        // The port is parsed from the output, so the line announcing it has to be there first. A
        // failure here skips the test body, though TearDown() still runs.
        ASSERT_TRUE(gateway->esperaTexto("listening on")) << gateway->saida();
        porta = ClienteEDoc::testing::portaEscutada(gateway->saida());
        ClienteEDoc::testing::apontaGatewayDoDemo(banco, porta);
        // The point of sale reads its port from its own settings table, so it is set apart from
        // the pages' one.
        banco.execute("UPDATE VELTA_PDV.PARAMETROS SET EDOC_PORTA = :1", {Variant(std::to_string(porta))});
    }
    void TearDown() override {
        // gateway is still null if SetUp() threw during the updates that come before the process
        // is created.
        if (gateway) gateway->para();
    }

    std::vector<Variant> coluna(const std::string& sql) {
        std::vector<Variant> r;
        for (const auto& l : banco.session().query(sql).rows) r.push_back(l.at(0));
        return r;
    }
    // No row gives a default Variant, so callers that need a row test isNull() or compare the text
    // with what they expect.
    Variant valor(const std::string& sql, const std::vector<Variant>& p = {}) {
        const auto rows = banco.session().query(sql, p).rows;
        return rows.empty() ? Variant() : rows.at(0).at(0);
    }
    // chave is the number of the list a page reads its ids from: 15 for CT-e, 16 for MDF-e. The
    // list has to be filled before the page's prepare call, and clearing it drops the ids of the
    // page before.
    void marca(int chave, const std::vector<Variant>& ids) {
        Funcoes::LimpaClausulaIn(chave);
        for (const Variant& id : ids) Funcoes::InsereClausulaIn(chave, Variant(id.toDouble()));
    }
    // Ticks SEL through edit and post, row by row, as the page's own selection then reads it. The
    // loop ends past the last row, hence the return to the first.
    static void marcaTodos(db::Query* lista) {
        for (lista->first(); !lista->eof(); lista->next()) {
            lista->edit();
            lista->fieldByName("SEL").setValue(Variant(1));
            lista->post();
        }
        lista->first();
    }

    // One NF-e by the NF-e page's "Envia", after `antes` set the screen up;
    // the page's log.
    std::string enviaNFe(const Variant& id, const std::function<void(TF_eDoc&)>& antes = {}) {
        // Each note gets a fresh screen, so neither the log nor the chosen emission mode carries
        // over from one send to the next.
        ui::application().createForm(F_eDoc);
        TF_eDoc* tela = F_eDoc;
        boletos.guardaImpressoes(*tela);
        // An EXPECT, because the ASSERT macros return without a value and can't be used in a
        // function that returns a string.
        EXPECT_TRUE(tela->preparaNFe(id.toInt()));
        // The result stays in a local that lives until the function returns, past the click below.
        auto envio = EDocEnvio::ligarEnvio(*tela);
        // Runs after the note is prepared and right before the click, so what it sets on the
        // screen is what the send finds.
        if (antes) antes(*tela);
        tela->btnEnvia->click();
        // Copied before free(), since the log belongs to the screen.
        const std::string r = registroDe(*tela);
        tela->free();
        return r;
    }
    std::string situacaoNFe(const Variant& id) {
        return valor("SELECT SITUACAO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {id}).toString();
    }
    // The text as stored in the note's row after the send, which lets tests check the fields that
    // were written as well as the verdict.
    std::string textoNFe(const Variant& id) {
        return valor("SELECT ARQUIVO_TX2 FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {id}).toString();
    }

    suitedb::testing::DemoAberta demo{framework::kConexaoModulo, suitedb::testing::opcoesDemoPequena("autoridade")};
    // A reference into demo, so demo has to be declared above it. Members are destroyed in reverse
    // order, which puts the gateway object's end before that of the database it was started on.
    db::Database& banco = demo.banco();
    std::unique_ptr<ClienteEDoc::testing::Processo> gateway;
    int porta = 0;
    // The member shares its name with the namespace. A name followed by :: is looked up among
    // namespaces and types only, so ui::application() still works inside the tests.
    ui::testing::ScriptedBackend ui;
    // The slips of the notes collected through the demo's slip-service account,
    // registered after each send.
    ClienteEDoc::testing::ServicoBoletosDemo boletos;
};

TEST_F(DemoNaAutoridade, CadaDocumentoProprioEnviadoPelaSuaPaginaEAutorizado) {
    // The NF-e the companies issue, each by the NF-e page's "Envia" (the
    // page manages the companies the user sees: the demo's trip-provider
    // companies that the users do not list stay out).
    const std::vector<Variant> notas = coluna("SELECT ID_NOTA_FISCAL FROM VELTA_NFE.NOTA_FISCAL WHERE EMITENTE = 1 "
                                              "AND ESPECIE = 'NFE' AND CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA "
                                              "FROM VELTA.EMPRESAS_PERMITIDAS) ORDER BY 1");
    // Keeps the loop from passing on an empty or shrunken list, which would prove nothing.
    ASSERT_GE(notas.size(), 15u);
    for (const Variant& id : notas) {
        const std::string registro = enviaNFe(id);
        EXPECT_EQ(situacaoNFe(id), "A") << "NF-e " << id.toString() << "\n" << registro;
    }

    // The CT-e by the CT-e page and the MDF-e by the MDF-e page, all of them marked.
    struct Pagina {
        const char* nome;
        int chave;
        const char* ids;
        const char* situacao;
        // A pointer to member, called below as (tela->*p.prepara)(). The inner parentheses are
        // required because a call binds tighter than ->*.
        bool (TF_eDoc::*prepara)();
        std::function<db::Query*(TF_eDoc&)> lista;
        std::function<void(TF_eDoc&)> envia;
    };
    // Both pages go through the same steps and differ only in list number, queries and calls. In
    // the CT-e page the screen itself gives the selection, while the MDF-e page gives its own.
    const Pagina paginas[] = {
        {"CT-e", 15, "SELECT ID_CTE FROM VELTA_FIS.CTE WHERE ESPECIE = 'CTe' ORDER BY 1",
         "SELECT SITUACAO FROM VELTA_FIS.CTE WHERE ID_CTE = :1", &TF_eDoc::preparaCTe,
         [](TF_eDoc& t) { return t.cte().Q_Cte; },
         [](TF_eDoc& t) { t.cte().enviarCTe(t.selecionarCTe()); }},
        {"MDF-e", 16, "SELECT ID_MDFE FROM VELTA_FIS.MDFE ORDER BY 1",
         "SELECT SITUACAO FROM VELTA_FIS.MDFE WHERE ID_MDFE = :1", &TF_eDoc::preparaMDFe,
         [](TF_eDoc& t) { return t.paginaMDFe().Q_MDFe; },
         [](TF_eDoc& t) { t.paginaMDFe().enviarMDFe(t.paginaMDFe().selecionarMDFe()); }},
    };
    for (const Pagina& p : paginas) {
        const std::vector<Variant> ids = coluna(p.ids);
        ASSERT_FALSE(ids.empty()) << p.nome;
        // The order is fixed: ids into the list, screen created, page prepared, rows marked, then
        // sent. Marking has to follow the prepare call, which makes the rows available, and the
        // send works on the marked ones.
        marca(p.chave, ids);
        ui::application().createForm(F_eDoc);
        TF_eDoc* tela = F_eDoc;
        ASSERT_TRUE((tela->*p.prepara)()) << p.nome;
        marcaTodos(p.lista(*tela));
        p.envia(*tela);
        // One send covers all the ids, so the same log is attached to each document that is not
        // authorised.
        const std::string registro = registroDe(*tela);
        for (const Variant& id : ids)
            EXPECT_EQ(valor(p.situacao, {id}).toString(), "A") << p.nome << " " << id.toString() << "\n" << registro;
        tela->free();
    }

    // The coupons by the point of sale's send, on its own connection.
    const auto conexaoCaixa = demo.abreConexao("ConexaoCaixa");
    db::Database& caixa = *conexaoCaixa;
    const std::vector<Variant> cupons = coluna("SELECT ID_CUPOM FROM VELTA_PDV.CUPOM WHERE SEQUENCIAL_PDV <> 2 "
                                               "ORDER BY 1");
    ASSERT_FALSE(cupons.empty());
    const int empresa = caixa.session().selectValue("SELECT MIN(CODIGO_EMPRESA) FROM VELTA_PDV.PARAMETROS").toInt();
    PDV::InterfacePDV pdv(caixa);
    pdv.setarParametrosEDocNFCe(empresa, ClienteEDoc::TTipoConexao::tcDBE, 1, PDV::TOrigemEnvio_Log::oePDV);
    // Both hooks are set before the first send: printing does nothing and the environment label is
    // fixed text.
    pdv.imprimeAutorizado = [](const std::string&, PDV::TTipoEnvioNFCe) {};
    pdv.rotuloAmbiente = [] { return std::string("Homologação"); };
    for (const Variant& id : cupons) {
        // A new log for each coupon, so a failure message shows the lines of that coupon alone.
        ui::ProgressLog fita;
        pdv.EnviarNFCe(id.toDouble(), &fita, ClienteEDoc::TFormaEmissao{}, PDV::TTipoEnvioNFCe::teNFCE);
        EXPECT_EQ(valor("SELECT SITUACAO FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = :1", {id}).toString(), "A")
            << "cupom " << id.toString() << "\n" << fita.lines().text();
    }
}


// Each ICMS situation of the normal regime and each CSOSN of the Simples
// Nacional writes its group's fields from the item's columns, and the totals
// sum what the items write: the strict gateway (schema, sums, vNF) authorises
// both notes.
TEST_F(DemoNaAutoridade, CadaSituacaoDoICMSEscreveOsCamposDoSeuGrupoEOsTotaisSomamOsItens) {
    struct Caso {
        // Three digits as the item's column holds them. In the normal regime the text is expected
        // to carry the last two ("010" gives "10"), while a CSOSN is written with all three.
        const char* cst;
        // Columns of the item beyond quantity 2 at 50.00.
        const char* colunas;
        std::vector<std::pair<const char*, const char*>> campos;   // "" for a field that must be absent
    };
    // Each item is worth 100.00. In 010 the 30% margin gives a base of 130.00; 18% of it is 23.40,
    // less the item's own 12.00 leaves 11.40. Case 030 has no own ICMS and keeps 23.40, and 070
    // subtracts 9.60 to reach 13.80. In 060, 16.20 less 6.20 gives 10.00. Case 051 defers 100%, so
    // 12.00 is shown as both operation and deferred value and 0.00 is due. Case 090 sets no
    // MODALIDADE_BASE_ICMS_ST, yet expects 4.
    const std::vector<Caso> normais = {
        {"000", "BASE_ICMS = 100, ALIQUOTA_ICMS = 12, VALOR_ICMS = 12",
         {{"CST_N12", "00"}, {"modBC_N13", "3"}, {"vBC_N15", "100.00"}, {"pICMS_N16", "12.00"}, {"vICMS_N17", "12.00"},
          {"pRedBC_N14", ""}, {"vBCST_N21", ""}, {"vICMSDeson_N28a", ""}}},
        {"010", "BASE_ICMS = 100, ALIQUOTA_ICMS = 12, VALOR_ICMS = 12, MODALIDADE_BASE_ICMS_ST = 4, MVA_ICMS_ST = 30, "
                "BASE_ICMS_ST = 130, ALIQUOTA_ICMS_ST = 18, VALOR_ICMS_ST = 11.40",
         {{"CST_N12", "10"}, {"vBC_N15", "100.00"}, {"modBCST_N18", "4"}, {"pMVAST_N19", "30.00"},
          {"pRedBCST_N20", ""}, {"vBCST_N21", "130.00"}, {"pICMSST_N22", "18.00"}, {"vICMSST_N23", "11.40"}}},
        {"020", "REDUCAO_BASE_ICMS = 20, BASE_ICMS = 80, ALIQUOTA_ICMS = 12, VALOR_ICMS = 9.60",
         {{"CST_N12", "20"}, {"pRedBC_N14", "20.00"}, {"vBC_N15", "80.00"}, {"vICMS_N17", "9.60"}, {"vBCST_N21", ""}}},
        {"030", "MODALIDADE_BASE_ICMS_ST = 4, BASE_ICMS_ST = 130, ALIQUOTA_ICMS_ST = 18, VALOR_ICMS_ST = 23.40",
         {{"CST_N12", "30"}, {"modBC_N13", ""}, {"vBC_N15", ""}, {"modBCST_N18", "4"}, {"vBCST_N21", "130.00"},
          {"vICMSST_N23", "23.40"}}},
        {"040", "VALOR_ICMS_DESONERADO = 12, MOTIVO_DESONERACAO_ICMS = 9",
         {{"CST_N12", "40"}, {"vBC_N15", ""}, {"vICMSDeson_N28a", "12.00"}, {"motDesICMS_N28", "9"}}},
        {"051", "BASE_ICMS = 100, ALIQUOTA_ICMS = 12, PERCENTUAL_DIFERIMENTO = 100, VALOR_ICMS = 0",
         {{"CST_N12", "51"}, {"vBC_N15", "100.00"}, {"vICMSOp_N16a", "12.00"}, {"pDif_N16b", "100.00"},
          {"vICMSDif_N16c", "12.00"}, {"vICMS_N17", "0.00"}, {"pRedBC_N14", ""}}},
        {"060", "BASE_ICMS_ST_RETIDO = 90, ALIQUOTA_ICMS_ST_RETIDO = 18, VALOR_ICMS_SUBSTITUTO = 6.20, "
                "VALOR_ICMS_ST_RETIDO = 10",
         {{"CST_N12", "60"}, {"vBC_N15", ""}, {"vBCSTRet_N26", "90.00"}, {"pST_N26a", "18.00"},
          {"vICMSSubstituto_N26b", "6.20"}, {"vICMSSTRet_N27", "10.00"}, {"vBCST_N21", ""}}},
        {"070", "REDUCAO_BASE_ICMS = 20, BASE_ICMS = 80, ALIQUOTA_ICMS = 12, VALOR_ICMS = 9.60, "
                "MODALIDADE_BASE_ICMS_ST = 4, BASE_ICMS_ST = 130, ALIQUOTA_ICMS_ST = 18, VALOR_ICMS_ST = 13.80",
         {{"CST_N12", "70"}, {"pRedBC_N14", "20.00"}, {"vBC_N15", "80.00"}, {"vBCST_N21", "130.00"},
          {"vICMSST_N23", "13.80"}}},
        {"090", "BASE_ICMS = 100, ALIQUOTA_ICMS = 12, VALOR_ICMS = 12, BASE_ICMS_ST = 130, ALIQUOTA_ICMS_ST = 18, "
                "VALOR_ICMS_ST = 11.40",
         {{"CST_N12", "90"}, {"vBC_N15", "100.00"}, {"pRedBC_N14", ""}, {"modBCST_N18", "4"}, {"vBCST_N21", "130.00"},
          {"vICMSST_N23", "11.40"}}},
    };
    // The credit is 1.25% of 100.00. In 201 the substitution value stays at 23.40, as no own ICMS
    // is subtracted, and 102 needs no columns beyond the common ones. The own base and value
    // appear in 900 alone.
    const std::vector<Caso> simples = {
        {"101", "ALIQUOTA_CREDITO_SN = 1.25, VALOR_CREDITO_SN = 1.25",
         {{"CSOSN_N12a", "101"}, {"CST_N12", ""}, {"pCredSN_N29", "1.25"}, {"vCredICMSSN_N30", "1.25"},
          {"vBC_N15", ""}}},
        {"102", "", {{"CSOSN_N12a", "102"}, {"pCredSN_N29", ""}, {"vBC_N15", ""}, {"vBCST_N21", ""}}},
        {"201", "MODALIDADE_BASE_ICMS_ST = 4, BASE_ICMS_ST = 130, ALIQUOTA_ICMS_ST = 18, VALOR_ICMS_ST = 23.40, "
                "ALIQUOTA_CREDITO_SN = 1.25, VALOR_CREDITO_SN = 1.25",
         {{"CSOSN_N12a", "201"}, {"vBCST_N21", "130.00"}, {"vICMSST_N23", "23.40"}, {"pCredSN_N29", "1.25"},
          {"vBC_N15", ""}}},
        {"900", "BASE_ICMS = 100, ALIQUOTA_ICMS = 12, VALOR_ICMS = 12",
         {{"CSOSN_N12a", "900"}, {"vBC_N15", "100.00"}, {"vICMS_N17", "12.00"}, {"vBCST_N21", ""},
          {"pCredSN_N29", ""}}},
    };
    // A note of each regime: the first company's in the normal one, the second's in the Simples Nacional.
    banco.execute("UPDATE VELTA_FIS.EMPRESA SET REGIME_TRIBUTARIO = 1 WHERE CODIGO_EMPRESA = 2");
    struct Nota {
        const char* empresa;
        // Points at one of the two tables above, which outlive this list.
        const std::vector<Caso>* casos;
        Campos totais;
    };
    // Totals worked out from the cases; adding or changing a case means redoing them. Normal
    // regime: nine items make 900.00; the bases 100 + 100 + 80 + 100 + 80 + 100 make 560.00; the
    // substitution values 11.40 + 23.40 + 13.80 + 11.40 make 60.00. vNF is 900.00 - 12.00 relieved
    // + 60.00 = 948.00. The withheld base of 060 is not part of vBCST. Simples Nacional: 400.00 +
    // 23.40 = 423.40.
    const std::vector<Nota> notas = {
        {"1", &normais,
         {{"CRT_C21", "3"}, {"vProd_W07", "900.00"}, {"vBC_W03", "560.00"}, {"vICMS_W04", "55.20"},
          {"vBCST_W05", "520.00"}, {"vST_W06", "60.00"}, {"vICMSDeson_W04a", "12.00"}, {"vFCP_W04h", "0.00"},
          {"vFCPST_W06a", "0.00"}, {"vFCPSTRet_W06b", "0.00"}, {"vIPIDevol_W12a", "0.00"}, {"vPIS_W13", "1.65"},
          {"vCOFINS_W14", "7.60"}, {"vNF_W16", "948.00"}}},
        {"2", &simples,
         {{"CRT_C21", "1"}, {"vProd_W07", "400.00"}, {"vBC_W03", "100.00"}, {"vICMS_W04", "12.00"},
          {"vBCST_W05", "130.00"}, {"vST_W06", "23.40"}, {"vICMSDeson_W04a", "0.00"}, {"vNF_W16", "423.40"}}},
    };
    for (const Nota& n : notas) {
        const Variant id = valor("SELECT MIN(ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL WHERE EMITENTE = 1 AND "
                                 "ESPECIE = 'NFE' AND TIPO_DOCUMENTO = 1 AND FORMA_EMISSAO = 1 AND CODIGO_EMPRESA = " +
                                 std::string(n.empresa));
        ASSERT_FALSE(id.isNull()) << n.empresa;
        // The demo's own items have to go, or they would add to the totals and shift the item
        // numbers.
        banco.execute("DELETE FROM VELTA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :1", {id});
        // Numbers start at 1 and follow the order of the cases; the comparison below pairs item i
        // with case i on that basis.
        int numero = 0;
        for (const Caso& c : *n.casos) {
            ++numero;
            // The first item's PIS and COFINS at their rates, the others' not taxed (situation 07).
            const bool tributado = numero == 1;
            // Quantity 2 at 50 gives the 100 each case builds on. Untaxed items get null, not
            // zero, in the PIS and COFINS columns, so the note's totals are the first item's 1.65
            // and 7.60.
            banco.execute("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, "
                          "DESCRICAO, NCM, CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS, CST_PIS, "
                          "BASE_PIS, ALIQUOTA_PIS, VALOR_PIS, CST_COFINS, BASE_COFINS, ALIQUOTA_COFINS, VALOR_COFINS) "
                          "VALUES (VELTA_NFE.SQ_ITEM_NOTA.NEXTVAL, :1, :2, 'PB200', 'PICANHA BOVINA RESFRIADA', "
                          "'02013000', 5102, 'KG', 2, 50, 100, :3, :4, :5, :6, :7, :8, :9, :10, :11)",
                          {id, Variant(numero), Variant(c.cst), Variant(tributado ? "01" : "07"),
                           tributado ? Variant(100) : Variant(), tributado ? Variant(1.65) : Variant(),
                           tributado ? Variant(1.65) : Variant(), Variant(tributado ? "01" : "07"),
                           tributado ? Variant(100) : Variant(), tributado ? Variant(7.6) : Variant(),
                           tributado ? Variant(7.6) : Variant()});
            // An empty list would leave the SET clause without an assignment, which is not valid
            // SQL; case 102 is the one that has none.
            if (*c.colunas)
                banco.execute(std::string("UPDATE VELTA_NFE.ITEM_NOTA SET ") + c.colunas +
                                  " WHERE ID_NOTA_FISCAL = :1 AND NUMERO_ITEM = :2",
                              {id, Variant(numero)});
        }
        // The note's stored total is brought in line with its new items. Freight, insurance,
        // discount and other charges are emptied because the expected vNF counts the items alone.
        banco.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET VALOR_TOTAL = :1, VALOR_FRETE = NULL, VALOR_SEGURO = NULL, "
                      "VALOR_DESCONTO = NULL, VALOR_OUTRAS = NULL WHERE ID_NOTA_FISCAL = :2",
                      {Variant(std::stod(n.totais.at("vNF_W16"))), id});
        const std::string registro = enviaNFe(id);
        EXPECT_EQ(situacaoNFe(id), "A") << registro;
        const std::string texto = textoNFe(id);
        const Campos cabecalho = cabecalhoDe(texto);
        for (const auto& [campo, esperado] : n.totais) EXPECT_EQ(de(cabecalho, campo), esperado) << campo;
        const std::vector<Campos> itens = itensDe(texto);
        // Must stop here on a mismatch: the loop below uses the same index for the items and for
        // the cases.
        ASSERT_EQ(itens.size(), n.casos->size()) << texto;
        for (std::size_t i = 0; i < itens.size(); ++i) {
            const Caso& c = (*n.casos)[i];
            SCOPED_TRACE(c.cst);
            // An empty expected value is turned into the marker de() returns for a missing field,
            // so "" demands absence and does not accept a field written empty.
            for (const auto& [campo, esperado] : c.campos)
                EXPECT_EQ(de(itens[i], campo), *esperado ? std::string(esperado) : "<nenhum>") << campo;
            // PIS and COFINS: base, rate and value for 01, the situation alone for 07.
            if (i == 0) {
                EXPECT_EQ(de(itens[i], "vBC_Q07"), "100.00");
                EXPECT_EQ(de(itens[i], "pCOFINS_S08"), "7.60");
            } else {
                // For situation 07 the amounts have to be left out altogether; a field written as
                // 0.00 would fail here.
                for (const char* campo : {"vBC_Q07", "pPIS_Q08", "vPIS_Q09", "vBC_S07", "pCOFINS_S08", "vCOFINS_S11"})
                    EXPECT_EQ(de(itens[i], campo), "<nenhum>") << campo;
                EXPECT_EQ(de(itens[i], "CST_Q06"), "07");
            }
        }
    }
}


// A document sent outside the normal form carries the form's digit in its key
// (with the key's check digit), tpEmis, and since when and why; in the normal
// form neither. A coupon whose key was issued offline keeps its form when it
// is re-sent in the normal mode, and goes with "ignorarmodo=true".
TEST_F(DemoNaAutoridade, FormaDeEmissaoNaChaveNoTpEmisEComDataEJustificativa) {
    // One of the companies' contingency reasons, as the reason selector lists them.
    const std::string motivo = "Serviço da SEFAZ indisponível";
    struct CasoNFe {
        int forma;
        int indice;             // of the mode selector: Normal, FS-DA, the SVC, EPEC
        const char* svc;        // the SVC the selector offers
    };
    // The form's code and its place in the selector are different numbers: 4 is EPEC at index 3,
    // while 6 and 7 share index 2 and are told apart by the SVC's name. FS-DA, at index 1, is
    // covered by the CT-e below.
    const CasoNFe casos[] = {{1, 0, "SVC-RS"}, {4, 3, "SVC-RS"}, {6, 2, "SVC-AN"}, {7, 2, "SVC-RS"}};
    const std::vector<Variant> notas = coluna("SELECT ID_NOTA_FISCAL FROM VELTA_NFE.NOTA_FISCAL WHERE EMITENTE = 1 AND "
                                              "ESPECIE = 'NFE' AND TIPO_DOCUMENTO = 1 AND FORMA_EMISSAO = 1 ORDER BY 1");
    // Each case takes a note of its own, since a note already authorised can't stand for a first
    // send. The count also guards notas[i].
    ASSERT_GE(notas.size(), 4u);
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const CasoNFe& c = casos[i];
        SCOPED_TRACE("NF-e na forma " + std::to_string(c.forma));
        const Variant id = notas[i];
        // The mode list is loaded first and then replaced, so that indice points at a known entry
        // whatever the demo company's own state offers. The reason is filled in for the normal
        // form too, which makes its absence from that note's text a real check.
        const std::string registro = enviaNFe(id, [&](TF_eDoc& t) {
            t.carregarModosEmissao();
            // The selector as a company of a state served by this SVC lists it.
            t.comboModo->items().clear();
            for (const char* modo : {"Normal", "FS-DA", c.svc, "EPEC"}) t.comboModo->items().add(modo);
            t.comboModo->setItemIndex(c.indice);
            t.ComboBoxMotivoContingencia->setText(motivo);
        });
        EXPECT_EQ(situacaoNFe(id), "A") << registro;
        const std::string chave =
            valor("SELECT CHAVE_ACESSO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {id}).toString();
        // Stops before the fixed positions are read: index 34 holds the form of emission and index
        // 43 the check digit.
        ASSERT_EQ(chave.size(), 44u);
        EXPECT_EQ(chave[34], static_cast<char>('0' + c.forma)) << chave;
        // Recomputed from the stored key, so a form digit changed without renewing the last digit
        // is caught.
        EXPECT_EQ(chave[43], digitoDaChave(chave)) << chave;
        const Campos cab = cabecalhoDe(textoNFe(id));
        EXPECT_EQ(de(cab, "ID_A03"), "NFe" + chave);
        EXPECT_EQ(de(cab, "tpEmis_B22"), std::to_string(c.forma));
        EXPECT_EQ(de(cab, "cDV_B23"), chave.substr(43));
        if (c.forma == 1) {
            EXPECT_EQ(de(cab, "dhCont_B28"), "<nenhum>");
            EXPECT_EQ(de(cab, "xJust_B29"), "<nenhum>");
        } else {
            // 25 characters is the length of a date and time with its offset, as in
            // YYYY-MM-DDThh:mm:ss-03:00.
            EXPECT_EQ(de(cab, "dhCont_B28").size(), 25u) << de(cab, "dhCont_B28");
            EXPECT_EQ(de(cab, "xJust_B29"), motivo);
        }
    }

    // A CT-e in FS-DA.
    {
        const Variant id = valor("SELECT MIN(ID_CTE) FROM VELTA_FIS.CTE WHERE ESPECIE = 'CTe'");
        marca(15, {id});
        ui::application().createForm(F_eDoc);
        TF_eDoc* tela = F_eDoc;
        ASSERT_TRUE(tela->preparaCTe());
        marcaTodos(tela->cte().Q_Cte);
        // The user picks FS-DA: the gateway's mode changes, then the reason.
        tela->comboModo->setItemIndex(1);
        // The answer has to be in place before alterarModoCTe() is called, as that call brings up
        // the message. The reason is typed afterwards, in the order the message asks for it.
        ui.onMessage("Modo de Emissão alterado com sucesso para Contingência FS-DA\nInforme o Motivo da Contingência.")
            .answer(ui::mrOk);
        tela->cte().alterarModoCTe("FS-DA");
        tela->ComboBoxMotivoContingencia->setText(motivo);
        tela->cte().enviarCTe(tela->selecionarCTe());
        const std::string registro = registroDe(*tela);
        tela->free();
        EXPECT_EQ(valor("SELECT SITUACAO FROM VELTA_FIS.CTE WHERE ID_CTE = :1", {id}).toString(), "A") << registro;
        const std::string chave = valor("SELECT CHAVE_ACESSO FROM VELTA_FIS.CTE WHERE ID_CTE = :1", {id}).toString();
        ASSERT_EQ(chave.size(), 44u);
        EXPECT_EQ(chave[34], '5');
        EXPECT_EQ(chave[43], digitoDaChave(chave));
        // The whole text is read as one block here, with no split into header and items. The field
        // names and the key's prefix are the CT-e's own.
        const Campos cte = camposDe(linhasDe(valor("SELECT ARQUIVO_TX2 FROM VELTA_FIS.CTE WHERE ID_CTE = :1", {id})
                                                 .toString()));
        EXPECT_EQ(de(cte, "id_3"), "CTe" + chave);
        EXPECT_EQ(de(cte, "tpEmis_15"), "5");
        EXPECT_EQ(de(cte, "dhCont_602").size(), 25u) << de(cte, "dhCont_602");
        EXPECT_EQ(de(cte, "xJust_603"), motivo);
    }

    // A coupon issued offline (its key's form 9), re-sent in the normal mode.
    {
        const auto conexaoCaixa = demo.abreConexao("ConexaoCaixa");
        db::Database& caixa = *conexaoCaixa;
        const Variant id = valor("SELECT MIN(ID_CUPOM) FROM VELTA_PDV.CUPOM WHERE SEQUENCIAL_PDV = 1");
        std::string chave = valor("SELECT CHAVE_ACESSO FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = :1", {id}).toString();
        // Characters 0 to 33, the form 9 in place of index 34, then the eight characters 35 to 42
        // make 43. The old check digit is left out because the new form changes it.
        chave = chave.substr(0, 34) + "9" + chave.substr(35, 8);
        // The "0" only fills the last place; digitoDaChave() stops at index 42 and doesn't read
        // it. The digit appended brings the key back to 44 characters.
        chave += digitoDaChave(chave + "0");
        caixa.execute("UPDATE VELTA_PDV.CUPOM SET CHAVE_ACESSO = :1, TIPO_EMISSAO_NFCE = 9 WHERE ID_CUPOM = :2",
                      {Variant(chave), id});
        // Dates the start of the contingency one hour back (1/24 of a day) and gives its reason;
        // the text sent is expected to carry this reason.
        caixa.execute("UPDATE VELTA_PDV.PDV SET CONTINGENCIA_DATA = SYSDATE - 1 / 24, CONTINGENCIA_MOTIVO = :1 "
                      "WHERE SEQUENCIAL_PDV = 1",
                      {Variant(motivo)});
        const int empresa = caixa.session().selectValue("SELECT MIN(CODIGO_EMPRESA) FROM VELTA_PDV.PARAMETROS").toInt();
        PDV::InterfacePDV pdv(caixa);
        pdv.setarParametrosEDocNFCe(empresa, ClienteEDoc::TTipoConexao::tcDBE, 1, PDV::TOrigemEnvio_Log::oePDV);
        pdv.imprimeAutorizado = [](const std::string&, PDV::TTipoEnvioNFCe) {};
        pdv.rotuloAmbiente = [] { return std::string("Homologação"); };
        ui::ProgressLog fita;
        // The send asks for form 1 while the key and the row say 9. The expectations below show
        // that the coupon's stored form wins over the requested one.
        ClienteEDoc::TFormaEmissao normal;
        normal.codigo = 1;
        pdv.EnviarNFCe(id.toDouble(), &fita, normal, PDV::TTipoEnvioNFCe::teNFCE);
        EXPECT_EQ(valor("SELECT SITUACAO FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = :1", {id}).toString(), "A")
            << fita.lines().text();
        EXPECT_EQ(valor("SELECT TIPO_EMISSAO_NFCE FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = :1", {id}).toString(), "9");
        const std::string texto = valor("SELECT TXT2 FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = :1", {id}).toString();
        const auto linhas = linhasDe(texto);
        const Campos cupom = camposDe(linhas);
        EXPECT_EQ(de(cupom, "ID_A03"), "NFCE" + chave);
        EXPECT_EQ(de(cupom, "TPEMIS_B22"), "9");
        EXPECT_EQ(de(cupom, "DHCONT_B28").size(), 25u) << texto;
        EXPECT_EQ(de(cupom, "XJUST_B29"), motivo);
        // Looks for the complete line, so both the name and the value have to be written exactly
        // so.
        EXPECT_NE(std::find(linhas.begin(), linhas.end(), "ignorarmodo=true"), linhas.end()) << texto;
    }
}


// The identifiers the CT-e, trip and MDF-e pages hand the gateway are digits:
// the cookie's CNPJ and the certificate query of each page, the CNPJ of a CT-e
// cancellation and the CPF of an MDF-e's new driver, as the pages read them
// from the demo's masked registrations.
class IdentificadoresDemo : public ClienteEDoc::testing::TesteDemoComGateway {
protected:
    static bool soDigitos(const std::string& s) {
        // The test for empty is needed because all_of() is true on an empty range, and a missing
        // identifier would then pass.
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    ui::testing::ScriptedBackend ui;
};

TEST_F(IdentificadoresDemo, AsPaginasDeCTeEMDFeMandamCnpjECpfSoComDigitos) {
    struct Pagina {
        // One entry per page: the number of the list it reads, the query for its ids and its
        // prepare call. The lambdas give the three calls one type.
        const char* nome;
        int chave;
        const char* ids;
        std::function<bool(TF_eDoc&)> prepara;
    };
    const Pagina paginas[] = {
        {"CT-e", 15, "SELECT ID_CTE FROM VELTA_FIS.CTE", [](TF_eDoc& t) { return t.preparaCTe(); }},
        {"viagem", 14, "SELECT ID_CTE_VIAGEM FROM VELTA_FIS.CTE_VIAGEM", [](TF_eDoc& t) { return t.preparaViagem(); }},
        {"MDF-e", 16, "SELECT ID_MDFE FROM VELTA_FIS.MDFE", [](TF_eDoc& t) { return t.preparaMDFe(); }},
    };
    for (const Pagina& p : paginas) {
        SCOPED_TRACE(p.nome);
        Funcoes::LimpaClausulaIn(p.chave);
        for (const auto& l : banco.session().query(p.ids).rows)
            Funcoes::InsereClausulaIn(p.chave, Variant(l.at(0).toDouble()));
        // Forgets what the previous page sent, so the checks below see the requests made while
        // this page is created and prepared.
        gateway.limpaRequisicoes();
        ui::application().createForm(F_eDoc);
        TF_eDoc& t = *F_eDoc;
        ASSERT_TRUE(p.prepara(t));
        int certificados = 0;
        for (const auto& r : gateway.requisicoes()) {
            const auto i = r.cookie.find("cnpj=");
            ASSERT_NE(i, std::string::npos) << r.cookie;
            // i + 5 steps over "cnpj=". In "cnpj=123&x=1" the '&' is at 8, so 8 - 0 - 5 = 3
            // characters are taken. Without a following '&' the length becomes huge and substr()
            // stops at the end of the text.
            EXPECT_TRUE(soDigitos(r.cookie.substr(i + 5, r.cookie.find('&', i) - i - 5))) << r.cookie;
            if (r.query.find("GETVENCIMENTOCERTIFICADO") != std::string::npos) {
                ++certificados;
                EXPECT_TRUE(soDigitos(r.campo("CNPJ"))) << r.query;
            }
        }
        // Without at least one certificate query the CNPJ check inside the loop would not have run
        // at all.
        EXPECT_GE(certificados, 1);
        // The cancellation's emitter and the driver's CPF, read as the pages read them.
        if (std::string(p.nome) == "CT-e") {
            // The query is closed before its parameter changes and opened again, so its row
            // belongs to the CT-e the list's cursor is on.
            t.cte().Q_CancelamentoCTe->close();
            t.cte().Q_CancelamentoCTe->paramByName("ID_CTE").setValue(t.cte().Q_Cte->fieldByName("ID_CTE").value());
            t.cte().Q_CancelamentoCTe->open();
            EXPECT_TRUE(soDigitos(t.cte().Q_CancelamentoCTe->fieldByName("CNPJ").asString()));
        }
        if (std::string(p.nome) == "MDF-e") {
            t.paginaMDFe().Q_DadosCondutorMDFe->close();
            t.paginaMDFe().Q_DadosCondutorMDFe->paramByName("CODIGO").setValue(Variant(1));
            t.paginaMDFe().Q_DadosCondutorMDFe->open();
            // The field is meaningful only if the demo has a driver with code 1, so an empty
            // result ends the test here.
            ASSERT_FALSE(t.paginaMDFe().Q_DadosCondutorMDFe->isEmpty());
            EXPECT_TRUE(soDigitos(t.paginaMDFe().Q_DadosCondutorMDFe->fieldByName("CPF_CNPJ").asString()));
        }
        // The next page creates its screen in the same global, so this one is freed before the
        // loop goes on.
        t.free();
    }
}

} // namespace
