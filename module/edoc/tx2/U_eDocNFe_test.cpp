// The NF-e text of fixture notes: golden files of whole documents, the checks
// that stop a note, the payment rules, the CSRT hash, the environment and the
// lookups, against a suite database.
//
// The golden files live in testdata/ (VELTA_NFE_TESTDATA); with
// VELTA_NFE_ATUALIZAR=1 a run writes them anew instead of comparing.
#include "edoc/tx2/U_eDocNFe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "db/database.h"
#include "edoc/testing/TextoGuardado.h"
#include "edoc/tx2/U_TX2.h"
#include "edoc/U_eDocNFeTela.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/fixture.h"

namespace {

// Handed to every call: a connection of the tests' own naming.
constexpr const char* kConexao = "Banco_TX2";

using core::Variant;
using Linhas = std::vector<std::string>;

// Stands in for the screen while a note is built. A test sets the public fields before the build
// and afterwards reads what the builder asked for or logged. With the defaults the label says
// production, so the header gets tpAmb 1, and the printer selector is on its default entry.
class TelaFalsa : public EDocNFe::TelaNFe {
public:
    std::string rotulo = "Produção";
    std::string statusNFCe;
    bool padrao = true;
    // How often the builder asked for the gateway's status. The payment tests use it to show that
    // the status is asked for only when the label gives no environment, so it has to be set back
    // to 0 before each case.
    int consultasStatus = 0;
    std::vector<std::pair<std::string, TX2::CorLog>> log;
    std::string rotuloAmbiente() const override { return rotulo; }
    std::string ambienteStatusNFCe() override {
        // Counted even when the status returned is empty, so a build in which label and status are
        // both empty still shows one query.
        ++consultasStatus;
        return statusNFCe;
    }
    bool impressoraPadraoEDoc() const override { return padrao; }
    void exibirLog(const std::string& texto, TX2::CorLog cor) override { log.emplace_back(texto, cor); }
};

// An environment variable for the time of a test.
class Variavel {
public:
    // The last argument makes setenv replace a value that is already there. The destructor unsets
    // the variable and does not put an earlier value back, so after the object is gone the name is
    // undefined for the rest of the process.
    Variavel(const char* nome, const std::string& valor) : nome_(nome) { ::setenv(nome, valor.c_str(), 1); }
    ~Variavel() { ::unsetenv(nome_); }

private:
    // Just the pointer is kept, so the name must outlive the object; the string literal that the
    // hash test passes does.
    const char* nome_;
};

// Compares whole lines, name and value together. To assert that a field is absent use comeca
// instead: a negative contem also holds when the field was written with another value.
bool contem(const Linhas& l, const std::string& linha) { return std::find(l.begin(), l.end(), linha) != l.end(); }
bool comeca(const Linhas& l, const std::string& prefixo) {
    // A search with rfind limited to position 0 can match only at the start of the line, which
    // makes it a test for the prefix.
    return std::any_of(l.begin(), l.end(), [&](const std::string& s) { return s.rfind(prefixo, 0) == 0; });
}
using EDocTX2::testing::junta;
// The lines from `de` to `ate`, both included (the first block that starts at `de`).
Linhas bloco(const Linhas& l, const std::string& de, const std::string& ate) {
    // Both ends are compared as whole lines, so "cProd_I02=CST0" does not stop at
    // "cProd_I02=CST00". An absent first line gives an empty block, which callers have to tell
    // apart from a block without the expected lines.
    auto i = std::find(l.begin(), l.end(), de);
    if (i == l.end()) return {};
    // The search for the end starts at the first line of the block, so an earlier SALVARITEM of a
    // previous item is not taken for the end of this one.
    auto j = std::find(i, l.end(), ate);
    // Without a closing line the block runs to the end of the text. The case is separated because
    // j + 1 would lie beyond the end when nothing was found.
    return Linhas(i, j == l.end() ? l.end() : j + 1);
}

// Gives each test a suite database of its own in a temporary directory, opened under the
// connection name that the builder is handed. Tests fill it through the fixture f and through
// plain SQL, build with gera or with a TNFe of their own, and compare the lines.
class NFeTeste : public ::testing::Test {
protected:
    // Creates and opens the database and stops the clocks. It returns a value so that it can
    // initialise the member aberto, which places it after banco is constructed and before the
    // fixture f receives the connection.
    bool abre() {
        suitedb::create(caminho);
        banco.setParams({"SERVER NAME=" + caminho, "USER NAME=TESTE"});
        // Has to be assigned before open(), since it runs when the connection is made and attaches
        // the suite's schemas to the new session.
        banco.afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
        banco.open();
        // The application clock and the server clock of the session stand at the same instant, so
        // a result does not depend on which of the two some code reads. The dates of force in the
        // tests are chosen around this day: 2024-06-01 lies after it, 2024-01-01 before it.
        core::Clock::set([] { return core::encodeDateTime(2024, 3, 15, 10, 0, 0, 0); });
        banco.session().setServerClock([] { return core::encodeDateTime(2024, 3, 15, 10, 0, 0, 0); });
        return true;
    }
    // The application clock is set for the whole process, so it must be released here or the next
    // test would inherit the fixed time. The server clock was set on this test's own session and
    // needs no reset.
    ~NFeTeste() override { core::Clock::set(nullptr); }

    void executa(const std::string& sql, const std::vector<Variant>& binds = {}) { banco.execute(sql, binds); }
    Variant valor(const std::string& sql, const std::vector<Variant>& binds = {}) {
        return banco.session().selectValue(sql, binds);
    }

    // Builds with a fresh TNFe and returns it. An exception passes through and the partial text is
    // lost with the local object, so tests that look at a stopped note fill a TNFe themselves and
    // call gerarTX2NFe directly.
    ClienteEDoc::TNFe gera(long long id) {
        ClienteEDoc::TNFe nfe;
        nfe.id_nota = static_cast<int>(id);
        EDocNFe::gerarTX2NFe(nfe, tela, kConexao);
        return nfe;
    }

    // The whole text against testdata/<nome>.tx2.
    void confere(const std::string& nome, const Linhas& linhas) {
        EDocTX2::testing::confereTextoGuardado("VELTA_NFE_TESTDATA", "VELTA_NFE_ATUALIZAR", nome, linhas);
    }

    // The preference row of the user's entity (the user an employee of entity 4321).
    void preferencia(int uso, const std::string& impressora) {
        // The employee links the connection's user TESTE to entity 4321, under which the
        // preference is stored. It is inserted once per database, because a test may call this
        // method several times and employee 9001 must not be added twice.
        if (valor("SELECT COUNT(*) FROM VELTA_RH.FUNCIONARIO WHERE USERNAME = 'TESTE'").toInt() == 0)
            f.linha("VELTA_RH.FUNCIONARIO", {"CODIGO_FUNCIONARIO", "NOME", "USERNAME", "ID_ENTIDADE"},
                    {Variant(9001), Variant("USUARIO TESTE"), Variant("TESTE"), Variant(4321)});
        // The row has the fixed key 1, so a test that wants another preference must delete the
        // existing row before it calls this again. For uso, 0 leaves the printer out, 1 writes it
        // only when the selector is off its default entry, and 2 writes it regardless.
        f.linha("VELTA.USUARIO_PREFERENCIAS", {"ID_USUARIO_PREFERENCIAS", "ID_ENTIDADE", "IMPRESSORA",
                                               "UTILIZA_IMPRESSAO_EDOC"},
                {Variant(1), Variant(4321), Variant(impressora), Variant(uso)});
    }
    void parametrosNFe(int empresa, int enviaHash, const std::string& idCsrt) {
        // One row per company, so each case that needs other parameters creates a new company.
        // idCsrt is also the suffix of the environment variable that holds the code: "07" goes
        // with VELTA_NOTASENTRADA_CSRT_07. The CNPJ is stored with punctuation, while the text is
        // expected to carry digits alone.
        f.linha("VELTA_NFE.PARAMETROS",
                {"CODIGO_EMPRESA", "ID_CSRT_RESP_TECNICO", "ENVIA_HASH_RESP_TECNICO", "IDENTIFICACAO_AMBIENTE_NFE",
                 "RESP_TECNICO_CNPJ", "RESP_TECNICO_CONTATO", "RESP_TECNICO_EMAIL", "RESP_TECNICO_FONE"},
                {Variant(empresa), Variant(idCsrt), Variant(enviaHash), Variant(1), Variant("11.222.333/0001-81"),
                 Variant("SUPORTE"), Variant("suporte@exemplo.com.br"), Variant("1133334444")});
    }
    // Adds one card payment row to the note. Several calls for the same note give several
    // payments, such as 60 on code 03 and 40 on code 04. An empty credenciadora is stored as Null,
    // so that the field does not belong in the document.
    void pagamentoCartao(long long nota, const std::string& forma, double valorPago, const std::string& bandeira,
                         const std::string& credenciadora) {
        // The counter goes on through all tests of the process. That is harmless, as the key has
        // to be unique just within one database, and it lets a test add payments to many notes
        // without choosing keys.
        static long long id = 0;
        f.linha("VELTA_NFE.NOTA_FISCAL_PAGAMENTO",
                {"ID_NOTA_FISCAL_PAGAMENTO", "ID_NOTA_FISCAL", "FORMA_PAGAMENTO_SEFAZ", "VALOR", "TIPO_INTEGRACAO",
                 "CNPJ_CREDENCIADORA", "BANDEIRA", "AUTORIZACAO"},
                {Variant(++id), Variant(nota), Variant(forma), Variant(valorPago), Variant(2),
                 credenciadora.empty() ? Variant() : Variant(credenciadora), Variant(bandeira), Variant("AUT123")});
    }
    // The key is made of note and instalment: note 7 with instalment 2 gets 702. This stays unique
    // for instalments up to 99, so a test may insert them in whatever order it likes.
    void duplicata(long long nota, int parcela, core::DateTime vencimento, double v) {
        f.linha("VELTA_NFE.NOTA_FISCAL_DUPLICATA",
                {"ID_NOTA_FISCAL_DUPLICATA", "ID_NOTA_FISCAL", "PARCELA", "VENCIMENTO", "VALOR"},
                {Variant(nota * 100 + parcela), Variant(nota), Variant(parcela), Variant::dateTime(vencimento),
                 Variant(v)});
    }

    // The order of these members matters. They are built from top to bottom: directory, path,
    // database object, opening, fixture. They are destroyed in reverse, so the connection is gone
    // before the directory that holds its file.
    suitedb::testing::TempDir pasta;
    std::string caminho = pasta.file("suite.db");
    db::Database banco{kConexao};
    // Exists for its initialiser, which opens the database before f is constructed. Moving it
    // below f would hand the fixture a connection that is not open yet.
    bool aberto = abre();
    suitedb::testing::Fixture f{banco};
    TelaFalsa tela;
};

// ---- Whole documents ------------------------------------------------------------------

TEST_F(NFeTeste, OutgoingNoteWithTwoItemsEmailAndPrinter) {
    // Enters the validity rows of the technical notes. Without them a date of force is unknown,
    // the technical note counts as not in force, and lines such as indIntermed_B25c are missing
    // from the text.
    f.vigenciasNotasTecnicasNFe();
    const int empresa = f.empresa({.razaoSocial = "VELTA ALIMENTOS LTDA"});
    // The two billing addresses are given with b before a, so the golden file also fixes the order
    // in which the document lists them.
    const long long dest = f.entidade({.nome = "CLIENTE DESTINO SA", .uf = "PR", .inscricaoEstadual = "123.456.789",
                                       .emailsFaturamento = {"b@cliente.com", "a@cliente.com"},
                                       .endereco = "AV. SETE DE SETEMBRO", .numero = "1500", .complemento = "SALA 2",
                                       .bairro = "CENTRO", .codigoMunicipio = 4106902, .cidade = "CURITIBA",
                                       .cep = "80060-070", .telefone = "(41) 3222-1100"});
    // Use 2 writes the printer line although the false screen has its selector on the default
    // entry.
    preferencia(2, "HP-FATURAMENTO");
    // The items differ on purpose. The first has a fractional quantity (2.5 times 10.1 is 25.25)
    // and a description with a line break and trailing blanks; the second has situation 40 and a
    // rate of zero. A raw line break would split a TX2 line in two.
    auto n = f.nfe({.empresa = empresa,
                    .destinatario = dest,
                    .numero = 1234,
                    .formaPagamento = "15",
                    .itens = {{.codigo = "A1", .descricao = "CAFE\r\nTORRADO  ", .cfop = 6102, .quantidade = 2.5,
                               .valorUnitario = 10.1},
                              {.codigo = "B2", .descricao = "ACUCAR", .cfop = 6102, .unidade = "KG",
                               .quantidade = 3, .valorUnitario = 4, .cstIcms = "40", .aliquotaIcms = 0}}});
    // A free text whose separators would start lines of their own stays on its line.
    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET DATA_EMISSAO = :1, DATA_SAIDA_ENTRADA = :2, "
            "INFORMACOES_COMPLEMENTARES = :3 WHERE ID_NOTA_FISCAL = :4",
            {Variant::dateTime(core::encodeDateTime(2024, 3, 15, 10, 30, 0, 0)),
             Variant::dateTime(core::encodeDateTime(2024, 3, 15, 14, 5, 9, 0)),
             Variant(std::string("PEDIDO 77\xE2\x80\xA8SALVAR\vINCLUIR\x0C\tId_A03=NFe1\xC2\x85" "FIM")), Variant(n.id)});
    // Built after the update, because the builder reads the dates and the free text from the
    // stored note.
    const auto nfe = gera(n.id);
    EXPECT_EQ(nfe.chave_acesso, n.chaveAcesso);
    confere("saida_dois_itens", nfe.NFe);
    // The stored text is the built one, CR LF after every line.
    EXPECT_EQ(valor("SELECT ARQUIVO_TX2 FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Variant(n.id)})
                  .toString(),
              TX2::TextoTX2(nfe.NFe));
}

// Dates and times carry the emitter's offset from UTC, by its state; a note
// abroad writes the municipality "EXTERIOR" and the recipient's country.
TEST_F(NFeTeste, DateTimesWithTheEmittersOffsetAndTheRecipientAbroad) {
    f.vigenciasNotasTecnicasNFe();
    // The three states cover the offsets -03:00, -04:00 and -05:00. The local time is midnight in
    // each case, so only the offset may change; a conversion of the time itself would show as
    // another hour or day.
    struct Caso {
        const char* uf;
        const char* dhEmi;
    } casos[] = {
        {"SP", "dhEmi_B09=2024-03-15T00:00:00-03:00"},
        {"MT", "dhEmi_B09=2024-03-15T00:00:00-04:00"},
        {"AC", "dhEmi_B09=2024-03-15T00:00:00-05:00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.uf);
        const int empresa = f.empresa({.uf = c.uf});
        const auto nfe = gera(f.nfe({.empresa = empresa}).id);
        EXPECT_TRUE(contem(nfe.NFe, c.dhEmi)) << junta(nfe.NFe);
        // These notes get no DATA_SAIDA_ENTRADA, unlike the note of the test above. The field must
        // then be missing altogether, whatever its value would be, hence the test by prefix.
        EXPECT_FALSE(comeca(nfe.NFe, "dhSaiEnt_B10="));
    }
    // The city and its code are deliberately ordinary values. Finding 9999999 and EXTERIOR in
    // their place shows that state EX decides, not what the recipient's row holds.
    const long long fora = f.entidade({.uf = "EX", .codigoMunicipio = 1234567, .cidade = "MIAMI", .cep = ""});
    executa("UPDATE VELTA_VEN.ENTIDADE SET CODIGO_PAIS = 2496, NOME_PAIS = 'ESTADOS UNIDOS' WHERE ID_ENTIDADE = :1",
            {Variant(fora)});
    const Linhas l = gera(f.nfe({.destinatario = fora}).id).NFe;
    // The block is compared as a whole, so it also proves what is not there: no line for the empty
    // postal code stands between UF_E12 and cPais_E14.
    EXPECT_EQ(bloco(l, "xLgr_E06=RUA DAS PALMEIRAS", "xPais_E15=ESTADOS UNIDOS"),
              (Linhas{"xLgr_E06=RUA DAS PALMEIRAS", "nro_E07=100", "xBairro_E09=CENTRO", "cMun_E10=9999999",
                      "xMun_E11=EXTERIOR", "UF_E12=EX", "cPais_E14=2496", "xPais_E15=ESTADOS UNIDOS"}));
}

TEST_F(NFeTeste, ImportDeclarationWithTwoAdditions) {
    f.vigenciasNotasTecnicasNFe();
    auto n = f.nfe({.numero = 77, .itens = {{.codigo = "IMP", .descricao = "MAQUINA IMPORTADA", .cfop = 3102}}});
    // Gives the item its import tax values. VALOR_IOF is set to zero and not left Null, so the
    // golden file shows how a zero is written next to the other amounts.
    executa("UPDATE VELTA_NFE.ITEM_NOTA SET ORIGEM_MERCADORIA = 1, BASE_II = 100, VALOR_II = 14, "
            "DESPESAS_ADUANEIRAS = 3.5, VALOR_IOF = 0 WHERE ID_ITEM_NOTA = :1",
            {Variant(n.itens[0])});
    f.linha("VELTA_NFE.ITEM_NOTA_DI",
            {"ID_ITEM_NOTA_DI", "ID_ITEM_NOTA", "NUMERO_DI", "DATA_DI", "LOCAL_DESEMBARACO", "UF_DESEMBARACO",
             "DATA_DESEMBARACO", "VIA_TRANSPORTE", "VALOR_AFRMM", "TIPO_INTERMEDIO", "CODIGO_EXPORTADOR"},
            {Variant(1), Variant(n.itens[0]), Variant("2412345678"), Variant::dateTime(core::encodeDate(2024, 3, 1)),
             Variant("SANTOS"), Variant("SP"), Variant::dateTime(core::encodeDate(2024, 3, 5)), Variant(1),
             Variant(25.5), Variant(1), Variant("EXP-01")});
    // Addition 2 is inserted before addition 1, so the golden file can tell sorted additions from
    // additions in row order. Only the first has a discount; the Null of the second covers the
    // field being left out.
    for (int a : {2, 1})
        f.linha("VELTA_NFE.ITEM_NOTA_DI_ADICAO",
                {"ID_ITEM_NOTA_DI_ADICAO", "ID_ITEM_NOTA_DI", "NUMERO_ADICAO", "SEQUENCIA", "CODIGO_FABRICANTE",
                 "VALOR_DESCONTO"},
                {Variant(a), Variant(1), Variant(a), Variant(1), Variant("FAB" + std::to_string(a)),
                 a == 1 ? Variant(2.5) : Variant()});
    confere("di_duas_adicoes", gera(n.id).NFe);
}

TEST_F(NFeTeste, IndirectExportWithAndWithoutDrawbackAndDrawbackAlone) {
    f.vigenciasNotasTecnicasNFe();
    // The drawback number sits on the order item here. The first item of the note has none of its
    // own and reaches this one through itemPedido 501.
    f.linha("VELTA_VEN.ITEM_PEDIDO", {"SEQUENCIAL_ITEM_PEDIDO", "SEQUENCIAL_PEDIDO", "QUANTIDADE", "NUMERO_DRAWNBACK"},
            {Variant(501), Variant(1), Variant(10), Variant("20249876543")});
    auto n = f.nfe({.numero = 88,
                    .itens = {{.codigo = "X1", .cfop = 5501, .itemPedido = 501},   // drawback of the order item
                              {.codigo = "X2", .cfop = 5501},                      // no drawback
                              {.codigo = "X3", .cfop = 5102, .numeroDrawnback = "20240000011"}}});
    // Only the first two items get an indirect export. The access key is made of 43 equal digits
    // and the index, which gives the full 44 characters and a different key for each item.
    for (int i : {0, 1})
        f.linha("VELTA_NFE.ITEM_NOTA_EXPORTACAO_IND",
                {"ID_ITEM_NOTA_EXPORTACAO_IND", "ID_ITEM_NOTA", "NUMERO_REGISTRO", "CHAVE_ACESSO", "QUANTIDADE"},
                {Variant(i + 1), Variant(n.itens[i]), Variant("24000000000" + std::to_string(i)),
                 Variant(std::string(43, '3') + std::to_string(i)), Variant(1)});
    const auto nfe = gera(n.id);
    confere("exportacao_indireta", nfe.NFe);
    // The third item: a drawback number without indirect export gives a detExport holding only it.
    const Linhas item3 = bloco(nfe.NFe, "cProd_I02=X3", "SALVARITEM");
    // Comparing the tail of the item shows that detExport is the last part before SALVARITEM and
    // that no ExportInd group is opened inside it.
    EXPECT_EQ(Linhas(item3.end() - 4, item3.end()),
              (Linhas{"INCLUIRPARTE=detExport", "nDraw_I51=20240000011", "SALVARPARTE=detExport", "SALVARITEM"}));
}

// The import declarations, export orders, indirect exports and drawback
// numbers are read for the whole note at once: each item still gets only its
// own rows in their order, an item with two declarations its first (by key)
// with that one's additions, an item without any none, and the rows of
// another note's items stay with that note.
TEST_F(NFeTeste, ItemPartsOfTheWholeNoteGoToTheirItems) {
    f.vigenciasNotasTecnicasNFe();
    // Item A gets two declarations and two indirect exports, B nothing, and C a buyer's order, a
    // drawback number and one indirect export. B stands between the two so that parts assigned to
    // the wrong neighbour would show.
    auto n = f.nfe({.numero = 91,
                    .itens = {{.codigo = "A", .cfop = 3102},
                              {.codigo = "B"},
                              {.codigo = "C", .cfop = 7101, .numeroDrawnback = "20241111111"}}});
    auto outra = f.nfe({.numero = 92, .itens = {{.codigo = "Z", .cfop = 3102}}});
    // The buyer's order goes on item C, whose CFOP is 7101; its two fields are expected ahead of
    // the item's indirect export.
    executa("UPDATE VELTA_NFE.ITEM_NOTA SET PEDIDO_COMPRA = 'PC-9', ITEM_PEDIDO_COMPRA = 3 WHERE ID_ITEM_NOTA = :1",
            {Variant(n.itens[2])});
    // Uses one id for the declaration, its addition and the manufacturer's name. Declaration 11
    // therefore has the addition with FAB11, and the name in the text tells which declaration an
    // addition was read for.
    const auto di = [&](int id, long long item, const std::string& numero) {
        f.linha("VELTA_NFE.ITEM_NOTA_DI",
                {"ID_ITEM_NOTA_DI", "ID_ITEM_NOTA", "NUMERO_DI", "DATA_DI", "VIA_TRANSPORTE", "TIPO_INTERMEDIO"},
                {Variant(id), Variant(item), Variant(numero), Variant::dateTime(core::encodeDate(2024, 3, 1)),
                 Variant(4), Variant(1)});
        f.linha("VELTA_NFE.ITEM_NOTA_DI_ADICAO",
                {"ID_ITEM_NOTA_DI_ADICAO", "ID_ITEM_NOTA_DI", "NUMERO_ADICAO", "SEQUENCIA", "CODIGO_FABRICANTE"},
                {Variant(id), Variant(id), Variant(1), Variant(1), Variant("FAB" + std::to_string(id))});
    };
    // The lower key comes second, and the other note's declaration has the lowest of all.
    di(12, n.itens[0], "DI-SEGUNDA");
    di(11, n.itens[0], "DI-PRIMEIRA");
    di(10, outra.itens[0], "DI-OUTRA");
    // Indirect exports of the first and third items, their keys interleaved.
    for (const auto& [id, item] : {std::pair{1, n.itens[0]}, {2, n.itens[2]}, {3, n.itens[0]}, {4, outra.itens[0]}})
        f.linha("VELTA_NFE.ITEM_NOTA_EXPORTACAO_IND",
                {"ID_ITEM_NOTA_EXPORTACAO_IND", "ID_ITEM_NOTA", "NUMERO_REGISTRO", "CHAVE_ACESSO", "QUANTIDADE"},
                {Variant(id), Variant(item), Variant("RE" + std::to_string(id)), Variant(std::string(44, '0' + id)),
                 Variant(id)});
    // The expected lines of a declaration entered by di. Transport, intermediation, date and
    // addition number are constants there, so the number and the manufacturer are enough to tell
    // declarations apart.
    const auto declaracao = [](const std::string& numero, const std::string& fabricante) {
        return Linhas{"INCLUIRPARTE=DI",       "nDI_I19=" + numero,   "dDI_I20=2024-03-01",
                      "tpViaTransp_I23a=4",    "tpIntermedio_I23c=1", "INCLUIRPARTE=ADI",
                      "nAdicao_I26=1",         "nSeqAdic_I27=1",      "cFabricante_I28=" + fabricante,
                      "SALVARPARTE=ADI",       "SALVARPARTE=DI"};
    };
    // The expected lines of one indirect export. With id 2 they hold RE2, a key of 44 times the
    // digit 2 and the quantity 2.0000. The key is built from '0' + id, which works for ids of one
    // digit. An item's drawback number is expected in front of the ExportInd group.
    const auto exportacao = [](int id, const std::string& drawback) {
        Linhas l{"INCLUIRPARTE=detExport"};
        if (!drawback.empty()) l.push_back("nDraw_I51=" + drawback);
        l.insert(l.end(), {"INCLUIRPARTE=ExportInd", "nRE_I53=RE" + std::to_string(id),
                           "chNFe_I54=" + std::string(44, static_cast<char>('0' + id)),
                           "qExport_I55=" + std::to_string(id) + ".0000", "SALVARPARTE=ExportInd",
                           "SALVARPARTE=detExport"});
        return l;
    };
    // Joins the expected parts and closes them with SALVARITEM. An item without parts is thus
    // expected as exactly that one line, not as an empty list.
    const auto junto = [](std::initializer_list<Linhas> partes) {
        Linhas l;
        for (const Linhas& p : partes) l.insert(l.end(), p.begin(), p.end());
        l.push_back("SALVARITEM");
        return l;
    };
    // What an item writes after its own lines (the last of which is vCOFINS_S11).
    const auto partesDoItem = [](const Linhas& l, const std::string& codigo) {
        // Cuts away the item's own lines and leaves its parts. If the item or its vCOFINS_S11 line
        // is missing the result is empty; this never equals what junto returns, so a lost item
        // fails the comparison even where no parts are expected.
        const Linhas item = bloco(l, "cProd_I02=" + codigo, "SALVARITEM");
        auto fim = std::find_if(item.begin(), item.end(),
                                [](const std::string& s) { return s.rfind("vCOFINS_S11=", 0) == 0; });
        return fim == item.end() ? Linhas{} : Linhas(fim + 1, item.end());
    };

    const Linhas l = gera(n.id).NFe;
    // Declaration 11 is written although 12 was inserted first, and 12 does not appear at all. Of
    // the exports, 1 and 3 belong to this item; number 2, which lies between them by key, must
    // turn up under item C.
    EXPECT_EQ(partesDoItem(l, "A"), junto({declaracao("DI-PRIMEIRA", "FAB11"), exportacao(1, ""), exportacao(3, "")}))
        << junta(l);
    EXPECT_EQ(partesDoItem(l, "B"), junto({}));
    EXPECT_EQ(partesDoItem(l, "C"), junto({{"xPed_I60=PC-9", "nItemPed_I61=3"}, exportacao(2, "20241111111")}));
    EXPECT_EQ(partesDoItem(gera(outra.id).NFe, "Z"), junto({declaracao("DI-OUTRA", "FAB10"), exportacao(4, "")}));
}

TEST_F(NFeTeste, ThreeKindsOfReferenceInTheirOrder) {
    f.vigenciasNotasTecnicasNFe();
    auto n = f.nfe({.numero = 99});
    // Takes columns and values by copy and puts the three common ones in front of both lists, so
    // names and values stay paired. Each kind of reference then names just the columns it uses.
    auto ref = [&](int id, const char* tipo, std::vector<std::string> cols, std::vector<Variant> vals) {
        cols.insert(cols.begin(), {"ID_NOTA_FISCAL_REFERENCIA", "ID_NOTA_FISCAL", "TIPO_REFERENCIA"});
        vals.insert(vals.begin(), {Variant(id), Variant(n.id), Variant(tipo)});
        f.linha("VELTA_NFE.NOTA_FISCAL_REFERENCIA", cols, vals);
    };
    // Written in the queries' order (returns, then coupons, then producer notes), not in the rows' order.
    ref(1, "PR", {"CODIGO_UF", "ANO_MES", "CPF", "MODELO", "SERIE", "NUMERO"},
        {Variant(41), Variant("2402"), Variant("12345678909"), Variant("04"), Variant("1"), Variant(321)});
    ref(2, "EC", {"NUMERO_ECF", "NUMERO_COO"}, {Variant(7), Variant(4521)});
    ref(3, "DV", {"CHAVE_ACESSO"}, {Variant(std::string(44, '4'))});
    const auto nfe = gera(n.id);
    confere("referencias", nfe.NFe);
}

TEST_F(NFeTeste, IncomingComplementRefersToTheNoteItComplements) {
    struct Caso {
        const char* nome;
        std::optional<std::string> situacaoOriginal;   // nothing: no note of ours behind the reference
        // Decides between the two field groups when the original note is not authorised: with a
        // CPF the producer-note fields are expected, without one the model-01 fields.
        std::string cpf;
        Linhas esperado;
    } casos[] = {
        {"authorised note: its key", "A", "", {"refNFe_BA02=CHAVE_ORIGINAL"}},
        {"note not authorised: model-01 fields", "D", "",
         {"cUF_BA04=35", "AAMM_BA05=2402", "CNPJ_BA06=11222333000181", "mod_BA07=01", "serie_BA08=1",
          "nNF_BA09=4321"}},
        {"CPF adjustment: producer-note fields", "D", "12345678909",
         {"cUF_BA11=35", "AAMM_BA12=2402", "CPF_BA14=12345678909", "IE_BA15=ISENTO", "mod_BA16=04", "serie_BA17=1",
          "nNF_BA18=4321"}},
        {"no note of ours: the supplier's key", std::nullopt, "", {"refNFe_BA02=" + std::string(44, '5')}},
    };
    f.vigenciasNotasTecnicasNFe();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // 0 stands for no original note and is stored as Null in the reference row. The case
        // without a situation leaves it so.
        long long original = 0;
        std::string chaveOriginal;
        if (c.situacaoOriginal) {
            // The expected fields come from this note: number 4321 gives nNF, and the issue date
            // of 10 February 2024 gives the year and month 2402.
            auto o = f.nfe({.numero = 4321, .situacao = *c.situacaoOriginal,
                            .emissao = core::encodeDate(2024, 2, 10)});
            original = o.id;
            chaveOriginal = o.chaveAcesso;
        }
        // The reference row that follows carries the supplier's key of 44 fives, state and CNPJ in
        // every case. What changes is the original note and the CPF, so each case shows which
        // source wins: with an authorised original, its own key is written and not the fives.
        auto n = f.nfe({.tipoDocumento = 0, .origem = "M"});
        f.linha("VELTA_NFE.NOTA_FISCAL_REFERENCIA",
                {"ID_NOTA_FISCAL_REFERENCIA", "ID_NOTA_FISCAL", "TIPO_REFERENCIA", "ID_NOTA_FISCAL_REFERENCIADA",
                 "CHAVE_ACESSO", "CODIGO_UF", "CNPJ", "CPF"},
                {Variant(n.id), Variant(n.id), Variant("CE"), original ? Variant(original) : Variant(),
                 Variant(std::string(44, '5')), Variant(35), Variant("11222333000181"),
                 c.cpf.empty() ? Variant() : Variant(c.cpf)});
        const auto nfe = gera(n.id);
        Linhas ref = bloco(nfe.NFe, "INCLUIRPARTE=Nref", "SALVARPARTE=Nref");
        // Stops the case when the reference block is missing, since the comparison below drops the
        // first and the last line and needs both to exist.
        ASSERT_GE(ref.size(), 2u);
        Linhas esperado = c.esperado;
        // The original's key is known only after the note has been created, so the table holds a
        // placeholder that is replaced here.
        for (auto& l : esperado)
            if (l == "refNFe_BA02=CHAVE_ORIGINAL") l = "refNFe_BA02=" + chaveOriginal;
        EXPECT_EQ(Linhas(ref.begin() + 1, ref.end() - 1), esperado);
    }
}

TEST_F(NFeTeste, CarrierLeftOutInsideTheStateWhenTheSalesParametersSaySo) {
    struct Caso {
        const char* nome;
        // A missing row and a row with 0 are separate cases, and both must keep the carrier. With
        // 1 the carrier goes only when the recipient is in the same state: SP to SP drops it, SP
        // to RJ keeps it.
        std::optional<int> naoEnvia;   // nothing: the company has no sales parameters
        std::string ufDestino;
        bool transportadora;
    } casos[] = {
        {"no sales parameters", std::nullopt, "SP", true},
        {"switch off", 0, "SP", true},
        {"switch on, inside the state", 1, "SP", false},
        {"switch on, another state", 1, "RJ", true},
    };
    f.vigenciasNotasTecnicasNFe();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case has its own company, so the sales parameters of one case do not reach the
        // next.
        const int empresa = f.empresa();
        if (c.naoEnvia)
            f.linha("VELTA_VEN.PARAMETROS", {"CODIGO_EMPRESA", "NAO_ENVIAR_TRANSP_OP_INTERMUN"},
                    {Variant(empresa), Variant(*c.naoEnvia)});
        // The entity's id is also used as the carrier's key, which keeps the carrier rows of the
        // cases apart.
        const long long transp = f.entidade();
        f.linha("VELTA_VEN.TRANSPORTADORA", {"SEQUENCIAL_TRANSPORTADORA", "ID_ENTIDADE", "RAZAO_SOCIAL", "CGC", "UF"},
                {Variant(transp), Variant(transp), Variant("TRANSPORTES TESTE"), Variant("11.222.333/0001-81"),
                 Variant("SP")});
        auto n = f.nfe({.empresa = empresa, .destinatario = f.entidade({.uf = c.ufDestino})});
        executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_TRANSPORTADORA = :1 WHERE ID_NOTA_FISCAL = :2",
                {Variant(transp), Variant(n.id)});
        const auto nfe = gera(n.id);
        EXPECT_EQ(contem(nfe.NFe, "xNome_X06=TRANSPORTES TESTE"), c.transportadora);
        EXPECT_EQ(contem(nfe.NFe, "CNPJ_X04=11222333000181"), c.transportadora);
        // The freight line does not depend on the carrier: it stays with 9 also in the case where
        // the carrier's name and CNPJ are left out.
        EXPECT_TRUE(contem(nfe.NFe, "modFrete_X02=9"));
    }
}

// The e-mail lines come from the billing addresses of the recipient and of the
// carrier; an address of another kind writes none.
TEST_F(NFeTeste, EmailLinesOfTheRecipientAndTheCarrier) {
    const struct {
        // The cases run from no address to both. A carrier alone takes the place of the recipient
        // in EmailDestinatario, and only when both have an address does the carrier move to
        // EmailCCo. The subject carries the note's number, 501.
        const char* nome;
        std::vector<std::string> destinatario, transportadora;
        bool outroTipo;   // the recipient also has an address of another kind
        Linhas linhas;    // the e-mail lines, in order
    } casos[] = {
        {"nobody", {}, {}, false, {}},
        {"an address of another kind only", {}, {}, true, {}},
        {"recipient", {"d@cliente.com"}, {}, true,
         {"EmailDestinatario=d@cliente.com", "Assunto=NOTA FISCAL ELETRÔNICA : 501",
          "Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica ", "AnexaPDF=1"}},
        {"carrier alone, as the recipient", {}, {"t@transp.com"}, false,
         {"EmailDestinatario=t@transp.com", "Assunto=NOTA FISCAL ELETRÔNICA : 501",
          "Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica ", "AnexaPDF=1"}},
        {"both, the carrier in copy", {"d@cliente.com"}, {"t@transp.com"}, false,
         {"EmailDestinatario=d@cliente.com", "EmailCCo=t@transp.com", "Assunto=NOTA FISCAL ELETRÔNICA : 501",
          "Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica ", "AnexaPDF=1"}},
    };
    f.vigenciasNotasTecnicasNFe();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const long long dest = f.entidade({.emailsFaturamento = c.destinatario});
        // An address of kind NF is not a billing address and must not change anything. In the
        // second case it stands alone and no line may follow; in the third it stands beside a
        // billing address and only that one is written.
        if (c.outroTipo)
            f.linha("VELTA_VEN.ENTIDADE_EMAIL", {"ID_ENTIDADE_EMAIL", "ID_ENTIDADE", "TIPO_MAIL", "EMAIL"},
                    {Variant(900000 + dest), Variant(dest), Variant("NF"), Variant("outro@cliente.com")});
        const long long transp = f.entidade({.emailsFaturamento = c.transportadora});
        f.linha("VELTA_VEN.TRANSPORTADORA", {"SEQUENCIAL_TRANSPORTADORA", "ID_ENTIDADE", "RAZAO_SOCIAL", "CGC", "UF"},
                {Variant(transp), Variant(transp), Variant("TRANSPORTES TESTE"), Variant("11.222.333/0001-81"),
                 Variant("SP")});
        auto n = f.nfe({.empresa = f.empresa(), .destinatario = dest, .numero = 501});
        executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_TRANSPORTADORA = :1 WHERE ID_NOTA_FISCAL = :2",
                {Variant(transp), Variant(n.id)});
        const auto nfe = gera(n.id);
        Linhas linhas;
        // Collects the e-mail lines from the whole text in their order, so the comparison also
        // fails on a surplus line or on one written in another place.
        for (const auto& l : nfe.NFe)
            if (l.rfind("Email", 0) == 0 || l.rfind("Assunto=", 0) == 0 || l.rfind("Texto=", 0) == 0 ||
                l.rfind("AnexaPDF=", 0) == 0)
                linhas.emplace_back(l);
        EXPECT_EQ(linhas, c.linhas);
        // They close the document, before its end.
        if (!c.linhas.empty()) {
            // Ensures that the index below is valid. The last line of the document ends it, so the
            // last e-mail line is expected at size() - 2.
            ASSERT_GE(nfe.NFe.size(), c.linhas.size() + 1);
            EXPECT_EQ(nfe.NFe[nfe.NFe.size() - 2], c.linhas.back());
        }
    }
}

TEST_F(NFeTeste, IcmsSituationOfTheItemsAndTheTotalsByRegime) {
    struct Caso {
        const char* nome;
        // 1 is the Simples Nacional, where the whole code is written as CSOSN, so 102 must not be
        // shortened to CST 02. 3 is the normal regime, where 051 becomes CST 51 and no CSOSN line
        // may appear.
        int regime;
        std::vector<std::string> situacoes;
        Linhas presentes, ausentes;
    } casos[] = {
        {"Simples without CSOSN 900: no ICMS totals", 1, {"102", "102"},
         {"CSOSN_N12a=102", "vBC_W03=0.00", "vICMS_W04=0.00"}, {"CST_N12=02", "vBC_N15=100.00"}},
        // The totals sum what the items write: the 102 item has no ICMS group fields.
        {"Simples with CSOSN 900: totals of the items", 1, {"102", "900"},
         {"CSOSN_N12a=900", "vBC_N15=100.00", "vBC_W03=100.00", "vICMS_W04=18.00"}, {"CST_N12=00"}},
        {"normal regime, three-digit situations and deferral", 3, {"100", "051"},
         {"CST_N12=00", "CST_N12=51", "orig_N11=0", "vBC_W03=200.00", "pDif_N16b=0.00", "vICMSDif_N16c=0.00"},
         {"CSOSN_N12a=051"}},
    };
    f.vigenciasNotasTecnicasNFe();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const int empresa = f.empresa();
        executa("UPDATE VELTA_FIS.EMPRESA SET REGIME_TRIBUTARIO = :1 WHERE CODIGO_EMPRESA = :2",
                {Variant(c.regime), Variant(empresa)});
        std::vector<suitedb::testing::ItemNFe> itens;
        // Every item has a base of 100. With situations 102 and 900 only the second writes it, so
        // the total is 100.00 with ICMS 18.00; with 100 and 051 under the normal regime both count
        // and the total is 200.00.
        for (const auto& cst : c.situacoes) itens.push_back({.cstIcms = cst});
        const auto nfe = gera(f.nfe({.empresa = empresa, .itens = itens}).id);
        for (const auto& l : c.presentes) EXPECT_TRUE(contem(nfe.NFe, l)) << l;
        for (const auto& l : c.ausentes) EXPECT_FALSE(contem(nfe.NFe, l)) << l;
    }
}

// Every situation of the normal regime against the ICMS groups its item writes,
// with a reduction, a substitution base and a relieved amount on every item (the
// groups that take them for some situations only), and an item without one.
TEST_F(NFeTeste, EachNormalSituationWritesItsIcmsGroups) {
    const struct {
        const char* cst;   // "" : Null
        // Which groups the item is expected to write: its own ICMS base, the reduction of that
        // base, the substitution and the relieved amount. Code 20, for instance, has the base, the
        // reduction and the relief but no substitution, although the row holds a substitution
        // base.
        bool proprio, reducao, st, desonerado;
    } casos[] = {
        {"00", true, false, false, false}, {"10", true, false, true, false},  {"20", true, true, false, true},
        {"30", false, false, true, true},  {"40", false, false, false, true}, {"41", false, false, false, true},
        {"50", false, false, false, true}, {"51", true, true, false, false},  {"60", false, false, false, false},
        {"70", true, true, true, true},    {"90", true, true, true, true},    {"190", true, true, true, true},
        {"", false, false, false, false},
        // A code of one character is padded with a zero, one of three read from its second character on.
        {"0", true, false, false, false},  {"9", false, false, false, false}, {"051", true, true, false, false},
        {"430", false, false, true, true}, {"A70", true, true, true, true},   {"900", true, false, false, false},
    };
    f.vigenciasNotasTecnicasNFe();
    const int empresa = f.empresa();
    executa("UPDATE VELTA_FIS.EMPRESA SET REGIME_TRIBUTARIO = 3 WHERE CODIGO_EMPRESA = :1", {Variant(empresa)});
    std::vector<suitedb::testing::ItemNFe> itens;
    // The situation becomes part of the product code, which gives each item a name to be found by.
    // CST0, CST00 and CST for the blank one stay distinct because bloco compares whole lines.
    for (const auto& c : casos) itens.push_back({.codigo = std::string("CST") + c.cst, .cstIcms = c.cst});
    const auto n = f.nfe({.empresa = empresa, .itens = itens});
    // All items receive the same three amounts, so a missing group is due to the situation and not
    // to a missing value.
    executa("UPDATE VELTA_NFE.ITEM_NOTA SET REDUCAO_BASE_ICMS = 10, BASE_ICMS_ST = 50, VALOR_ICMS_DESONERADO = 5 "
            "WHERE ID_NOTA_FISCAL = :1",
            {Variant(n.id)});
    const auto nfe = gera(n.id);
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string("CST ") + c.cst);
        const Linhas item = bloco(nfe.NFe, std::string("cProd_I02=CST") + c.cst, "SALVARITEM");
        // An item that is not found would satisfy each expectation of absence, so the case must
        // end here and not go on with an empty block.
        ASSERT_FALSE(item.empty());
        // The groups are recognised by one or two lines each. The substitution is checked by its
        // modality and its base, which have to appear or be absent together.
        EXPECT_EQ(contem(item, "modBC_N13=3"), c.proprio);
        EXPECT_EQ(comeca(item, "pRedBC_N14="), c.reducao);
        EXPECT_EQ(comeca(item, "modBCST_N18="), c.st);
        EXPECT_EQ(comeca(item, "vBCST_N21="), c.st);
        EXPECT_EQ(comeca(item, "motDesICMS_N28="), c.desonerado);
    }
}

TEST_F(NFeTeste, InvoiceWithInstallmentsAndAuthorisedReaders) {
    f.vigenciasNotasTecnicasNFe();
    auto n = f.nfe({.numero = 100, .formaPagamento = "15"});
    // The figures fit together: 100.00 less the discount of 0.50 is 99.50, which the two
    // instalments of 49.75 make up.
    f.linha("VELTA_NFE.NOTA_FISCAL_FATURA", {"ID_NOTA_FISCAL", "NUMERO_FATURA", "VALOR_ORIGINAL", "VALOR_DESCONTO"},
            {Variant(n.id), Variant("100"), Variant(100.0), Variant(0.5)});
    // The second instalment is inserted first, so that the golden file shows the order of the text
    // and not that of the rows.
    duplicata(n.id, 2, core::encodeDate(2024, 5, 15), 49.75);
    duplicata(n.id, 1, core::encodeDate(2024, 4, 15), 49.75);
    // One reader is a legal entity and one an individual, both stored with punctuation, so both
    // kinds of document number occur in the golden file.
    const long long pj = f.entidade({.cpfCnpj = "11.222.333/0001-81"});
    const long long pf = f.entidade({.cpfCnpj = "123.456.789-09", .tipoPessoa = "F"});
    for (long long e : {pj, pf})
        f.linha("VELTA_NFE.NOTA_FISCAL_AUTORIZA_XML", {"ID_NOTA_FISCAL_AUTORIZA_XML", "ID_NOTA_FISCAL", "ID_ENTIDADE"},
                {Variant(e), Variant(n.id), Variant(e)});
    confere("fatura_parcelas_autxml", gera(n.id).NFe);
}

TEST_F(NFeTeste, InstallmentsWithoutInvoiceRowAreNotWritten) {
    f.vigenciasNotasTecnicasNFe();
    auto n = f.nfe();
    // The instalment exists but there is no row in NOTA_FISCAL_FATURA. The billing group depends
    // on that row, so neither its opening marker nor an instalment line may be written.
    duplicata(n.id, 1, core::encodeDate(2024, 4, 15), 100);
    const auto nfe = gera(n.id);
    EXPECT_FALSE(contem(nfe.NFe, "INCLUIRCOBRANCA"));
    EXPECT_FALSE(comeca(nfe.NFe, "nDup_Y08="));
}

// ---- Payments --------------------------------------------------------------------------

struct CasoPagamento {
    // Also the name of the golden file in testdata, so renaming a case means renaming its file.
    const char* nome;
    bool cartao;
    bool intermediador;
    int presenca;
    int tipoDocumento;
};

TEST_F(NFeTeste, CardAndNonCardPaymentsWithAndWithoutIntermediary) {
    const CasoPagamento casos[] = {
        {"pagamento_cartao_intermediador", true, true, 2, 1},
        {"pagamento_cartao_sem_intermediador", true, false, 2, 1},
        {"pagamento_sem_cartao_intermediador", false, true, 2, 1},
        {"pagamento_sem_cartao_sem_intermediador", false, false, 1, 1},
    };
    f.vigenciasNotasTecnicasNFe();
    const int empresa = f.empresa();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The intermediary is not stored on the note; it comes from the order category, which has
        // a CNPJ and a profile in one half of the cases and neither in the other.
        const long long cat = c.intermediador ? f.categoriaPedido("12345678000195", "LOJA-VELTA-01") : f.categoriaPedido();
        auto n = f.nfe({.empresa = empresa, .numero = 500, .tipoDocumento = c.tipoDocumento, .categoria = cat,
                        .formaPagamento = c.cartao ? "" : "01", .presenca = c.presenca});
        // For card cases the note's own payment code is empty and two payment rows supply the
        // codes, 60 on 03 and 40 on 04. The first has no acquirer and the second has one, so both
        // forms of the card group are in the golden file.
        if (c.cartao) {
            pagamentoCartao(n.id, "03", 60, "VISA", "");
            pagamentoCartao(n.id, "04", 40, "Elo", "60746948000112");
        }
        confere(c.nome, gera(n.id).NFe);
    }
}

TEST_F(NFeTeste, IntermediaryOfAnIncomingNoteGetsNoYBBlock) {
    f.vigenciasNotasTecnicasNFe();
    const long long cat = f.categoriaPedido("12345678000195", "LOJA-VELTA-01");
    // The note is created as an outgoing one and only its TIPO_DOCUMENTO is changed afterwards.
    // That leaves the order category with the intermediary in place, so the document type alone
    // must keep it out.
    auto n = f.nfe({.categoria = cat, .formaPagamento = "01", .presenca = 2});
    // indIntermed comes from the order category of an outgoing note; an incoming one has none,
    // and without the flag there is no YB.
    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET TIPO_DOCUMENTO = 0 WHERE ID_NOTA_FISCAL = :1", {Variant(n.id)});
    const auto nfe = gera(n.id);
    // The indicator is written with 0, not left out, since the technical note is in force here;
    // the next test covers the line being absent.
    EXPECT_TRUE(contem(nfe.NFe, "indIntermed_B25c=0"));
    EXPECT_FALSE(contem(nfe.NFe, "INCLUIRPARTE=YB"));
}

TEST_F(NFeTeste, WithoutTheNoteInForceTheIntermediaryLineGoes) {
    // No validity row for 2020.006: its date is unknown, so the note is not in force.
    const long long cat = f.categoriaPedido("12345678000195", "LOJA-VELTA-01");
    // Category, payment and presence are those that would give an intermediary block. Only the
    // date of force is missing, and the payment line itself must still be written.
    auto n = f.nfe({.categoria = cat, .formaPagamento = "01", .presenca = 2});
    const auto nfe = gera(n.id);
    EXPECT_FALSE(comeca(nfe.NFe, "indIntermed_B25c="));
    EXPECT_FALSE(contem(nfe.NFe, "INCLUIRPARTE=YB"));
    EXPECT_TRUE(contem(nfe.NFe, "TPAG_YA02=01"));
}

TEST_F(NFeTeste, NewPaymentCodesBeforeTheirDateOfForceStopTheNote) {
    struct Caso {
        const char* nome;
        // Tells where the code is stored: in a card payment row, with the note's own code empty,
        // or on the note itself. Both places have to be checked against the date of force.
        bool cartao;
        std::string codigo;
        core::DateTime vigencia;
        // Only codes 16 to 19 can stop the note. 03 and 20 pass before the date, and 17 passes on
        // the day itself, so the date of force counts as in force.
        bool para;
    } casos[] = {
        {"card 17 before", true, "17", core::encodeDate(2024, 6, 1), true},
        {"card 16 before", true, "16", core::encodeDate(2024, 6, 1), true},
        {"card 17 on the day", true, "17", core::encodeDate(2024, 3, 15), false},
        {"card 03 before", true, "03", core::encodeDate(2024, 6, 1), false},
        {"note's 19 before", false, "19", core::encodeDate(2024, 6, 1), true},
        {"note's 18 after", false, "18", core::encodeDate(2024, 1, 1), false},
        {"note's 20 before", false, "20", core::encodeDate(2024, 6, 1), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The validity row belongs to a company, so each case needs a new one to have its own
        // date.
        const int empresa = f.empresa();
        f.vigenciaNotaTecnica("2020.006", empresa, c.vigencia);
        // Situation P differs from the D that a stopped note is put back to. This shows whether
        // the builder changed it, and a note that passes must still have P.
        auto n = f.nfe({.empresa = empresa, .situacao = "P", .formaPagamento = c.cartao ? "" : c.codigo});
        if (c.cartao) pagamentoCartao(n.id, c.codigo, 100, "VISA", "");
        tela.log.clear();
        ClienteEDoc::TNFe nfe;
        nfe.id_nota = static_cast<int>(n.id);
        // Reads the database at each call and not once, because the value of interest is the one
        // after the build.
        const auto situacao = [&] {
            return valor("SELECT SITUACAO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Variant(n.id)})
                .toString();
        };
        const auto arquivo = [&] {
            return valor("SELECT ARQUIVO_TX2 FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Variant(n.id)});
        };
        if (c.para) {
            // The stop is a core::Abort and not a core::Exception with a message; the reason is
            // given in the log. The return to D has to be found in the database although the build
            // ended by an exception.
            EXPECT_THROW(EDocNFe::gerarTX2NFe(nfe, tela, kConexao), core::Abort);
            EXPECT_EQ(situacao(), "D");
            // A stopped note must not leave a text behind that could pass for a finished one.
            EXPECT_TRUE(arquivo().isNull());
            ASSERT_FALSE(tela.log.empty());
            EXPECT_EQ(tela.log.back().first, EDocNFe::mensagemMeioPagamentoNaoVigente(c.vigencia, "Produção"));
            EXPECT_EQ(tela.log.back().second, TX2::corLogVermelha);
        } else {
            EXPECT_NO_THROW(EDocNFe::gerarTX2NFe(nfe, tela, kConexao));
            EXPECT_EQ(situacao(), "P");
            EXPECT_TRUE(contem(nfe.NFe, "TPAG_YA02=" + c.codigo));
            EXPECT_FALSE(arquivo().isNull());
        }
    }
}

TEST_F(NFeTeste, PaymentEnvironmentFallsBackToTheGatewayStatusThenProduction) {
    struct Caso {
        const char* nome;
        std::string rotulo, status, ambienteMensagem;
        // How many times the gateway may be asked. In the first case the status says production
        // while the label says homologation: the label wins and the gateway is not asked at all.
        int consultas;
    } casos[] = {
        {"label", "homologação", "Produção", "homologação", 0},
        {"status when the label is empty", "", "homologação", "homologação", 1},
        {"P when both are empty", "", "", "P", 1},
    };
    const int empresa = f.empresa();
    // A date far ahead keeps code 17 out of force in all cases, so each build stops and its
    // message reveals the environment that was chosen.
    f.vigenciaNotaTecnica("2020.006", empresa, core::encodeDate(2099, 1, 1));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        tela.rotulo = c.rotulo;
        tela.statusNFCe = c.status;
        tela.consultasStatus = 0;
        tela.log.clear();
        auto n = f.nfe({.empresa = empresa, .formaPagamento = "17"});
        ClienteEDoc::TNFe nfe;
        nfe.id_nota = static_cast<int>(n.id);
        EXPECT_THROW(EDocNFe::gerarTX2NFe(nfe, tela, kConexao), core::Abort);
        ASSERT_FALSE(tela.log.empty());
        // The message takes the environment's text as it stands, "homologação" in full and in
        // lower case, unlike the header, which uses one upper-case letter.
        EXPECT_EQ(tela.log.back().first,
                  EDocNFe::mensagemMeioPagamentoNaoVigente(core::encodeDate(2099, 1, 1), c.ambienteMensagem));
        EXPECT_EQ(tela.consultasStatus, c.consultas);
    }
}

// ---- Header: environment, printer, hash -------------------------------------------------

TEST_F(NFeTeste, HeaderEnvironmentIsTheUpperCasedLetterOfTheLabel) {
    struct Caso {
        const char* rotulo;
        const char* tpAmb;
        // With a homologation label the recipient's name is replaced by the fixed text in the
        // document. Empty and blank labels count as production and keep the real name.
        bool nomeHomologacao;
    } casos[] = {{"Produção", "1", false}, {"homologação", "2", true}, {"", "1", false}, {"   ", "1", false}};
    f.vigenciasNotasTecnicasNFe();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.rotulo);
        tela.rotulo = c.rotulo;
        const auto nfe = gera(f.nfe().id);
        EXPECT_TRUE(contem(nfe.NFe, std::string("tpAmb_B24=") + c.tpAmb));
        EXPECT_EQ(contem(nfe.NFe, "xNome_E04=NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"),
                  c.nomeHomologacao);
    }
}

TEST_F(NFeTeste, PrinterFromThePreferenceRowAndTheSelector) {
    struct Caso {
        const char* nome;
        // No value means no preference row at all, which is expected to act like 0. The selector
        // matters only for 1; the case with 2 has it on the default entry and still writes the
        // line.
        std::optional<int> uso;
        bool seletorPadrao;
        bool linha;
    } casos[] = {
        {"no preference row", std::nullopt, false, false},
        {"0: the gateway's own printer", 0, false, false},
        {"1 with the selector on the default entry", 1, true, false},
        {"1 with another entry chosen", 1, false, true},
        {"2 whatever the selector", 2, true, true},
    };
    f.vigenciasNotasTecnicasNFe();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Removes the row of the previous case, since preferencia inserts under a fixed key and
        // the first case needs the table empty.
        executa("DELETE FROM VELTA.USUARIO_PREFERENCIAS");
        if (c.uso) preferencia(*c.uso, "HP-EXPEDICAO");
        tela.padrao = c.seletorPadrao;
        const auto nfe = gera(f.nfe().id);
        EXPECT_EQ(contem(nfe.NFe, "impressora=HP-EXPEDICAO"), c.linha);
        // Together with the line above, this rules out a printer line under another name in the
        // cases that expect none.
        EXPECT_EQ(comeca(nfe.NFe, "impressora="), c.linha);
    }
}

TEST_F(NFeTeste, CsrtHashOnlyWithTheSwitchOnAndTheNoteInForce) {
    const std::string codigo = "S3GR3D0-D4-1NST4L4C40";
    // Lives to the end of the test, so the code is available in all three cases and the missing
    // hash in two of them cannot be due to a missing code.
    Variavel csrt("VELTA_NOTASENTRADA_CSRT_07", codigo);
    struct Caso {
        const char* nome;
        // The switch ENVIA_HASH_RESP_TECNICO. The hash needs it on and technical note 2020.005 in
        // force; each of the two later cases takes away one of these conditions.
        int chave;
        bool vigente;
        bool linhas;
    } casos[] = {
        {"switch on, note in force", 1, true, true},
        {"switch on, note not yet in force", 1, false, false},
        {"switch off", 0, true, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const int empresa = f.empresa();
        parametrosNFe(empresa, c.chave, "07");
        f.vigenciaNotaTecnica("2020.005", empresa,
                              c.vigente ? core::encodeDate(2021, 6, 1) : core::encodeDate(2099, 1, 1));
        auto n = f.nfe({.empresa = empresa});
        const auto nfe = gera(n.id);
        EXPECT_EQ(contem(nfe.NFe, "idCSRT_ZD08=07"), c.linhas);
        // The hash is formed over the key that ID_A03 carries.
        const auto id = std::find_if(nfe.NFe.begin(), nfe.NFe.end(),
                                     [](std::string_view l) { return l.rfind("ID_A03=NFe", 0) == 0; });
        // The next line dereferences the iterator, so the case must end if no such line was
        // written.
        ASSERT_NE(id, nfe.NFe.end());
        // "ID_A03=NFe" has ten characters, so what follows from position 10 is the bare access
        // key.
        EXPECT_EQ(id->substr(10), nfe.chave_acesso);
        // The expected value is calculated from the code and the key found in the text. A hash
        // over a different key would fail here even though both lines look well formed.
        EXPECT_EQ(contem(nfe.NFe, "hashCSRT_ZD09=" + TX2::gerarHashCSRT(codigo, id->substr(10))), c.linhas);
        EXPECT_EQ(comeca(nfe.NFe, "hashCSRT_ZD09="), c.linhas);
        // The code itself goes nowhere: not into the text, not into the stored text.
        EXPECT_EQ(junta(nfe.NFe).find(codigo), std::string::npos);
        EXPECT_EQ(valor("SELECT ARQUIVO_TX2 FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Variant(n.id)})
                      .toString()
                      .find(codigo),
                  std::string::npos);
        // The technical contact's own fields do not depend on the switch or on the date: they are
        // expected in all three cases, with the CNPJ reduced to digits.
        EXPECT_TRUE(contem(nfe.NFe, "CNPJ_ZD02=11222333000181"));
    }
}

TEST_F(NFeTeste, SwitchOnWithoutAConfiguredCodeFailsWithoutTheCode) {
    const int empresa = f.empresa();
    // The switch is on and names code 08, for which this test sets no environment variable. No
    // validity row is entered either, and the build still has to stop with the error.
    parametrosNFe(empresa, 1, "08");
    auto n = f.nfe({.empresa = empresa});
    ClienteEDoc::TNFe nfe;
    nfe.id_nota = static_cast<int>(n.id);
    try {
        EDocNFe::gerarTX2NFe(nfe, tela, kConexao);
        ADD_FAILURE() << "no error";
    } catch (const core::Exception& e) {
        // The message may name the identifier 08, which is stored in the parameters, but nothing
        // of a code's value.
        EXPECT_EQ(std::string(e.what()), "Atenção! Código CSRT do responsável técnico 08 não configurado!");
    }
}

// ---- Checks ------------------------------------------------------------------------------

TEST_F(NFeTeste, BlankKeyFails) {
    auto n = f.nfe();
    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = NULL WHERE ID_NOTA_FISCAL = :1", {Variant(n.id)});
    // Filled here and not through gera, because the text left after the exception is examined
    // below.
    ClienteEDoc::TNFe nfe;
    nfe.id_nota = static_cast<int>(n.id);
    try {
        EDocNFe::gerarTX2NFe(nfe, tela, kConexao);
        ADD_FAILURE() << "no error";
    } catch (const core::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Atenção! A Chave de acesso não foi gerada corretamente!");
    }
    // The opening line is written before the key is checked, and nothing of the header may follow
    // it.
    EXPECT_EQ(nfe.NFe, Linhas{"INCLUIR"});
}

TEST_F(NFeTeste, IncomingCategoryWithoutReversalMovementType) {
    struct Caso {
        const char* nome;
        int tipoDocumento;
        std::string origem, atualizaEstoque;
        // No value leaves the reversal movement type of the category Null. The check fails only
        // when all conditions meet: incoming note, origin ES, no stock update and no reversal
        // type. Each other case changes one of them.
        std::optional<int> movimentacao;
        bool falha;
    } casos[] = {
        {"incoming ES, no stock update, no reversal", 0, "ES", "N", std::nullopt, true},
        {"incoming ES, no stock update, with reversal", 0, "ES", "N", 31, false},
        {"incoming ES, stock update", 0, "ES", "S", std::nullopt, false},
        {"incoming of another origin", 0, "M", "N", std::nullopt, false},
        {"outgoing skips the check", 1, "ES", "N", std::nullopt, false},
    };
    f.vigenciasNotasTecnicasNFe();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The description is quoted in the error message together with the category's key, so both
        // must match the expected text.
        const long long cat = f.categoria({.descricao = "DEVOLUCAO SEM ESTOQUE", .atualizaEstoqueEntrada = c.atualizaEstoque});
        if (c.movimentacao)
            executa("UPDATE VELTA_MAT.CATEGORIA_NOTA_ENTRADA SET TIPO_MOVIMENTACAO_CANCELAMENTO = :1 "
                    "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :2",
                    {Variant(*c.movimentacao), Variant(cat)});
        auto n = f.nfe({.tipoDocumento = c.tipoDocumento, .origem = c.origem, .categoria = cat});
        // Cleared for each case, because the assertions below rely on the first and the last entry
        // of the log.
        tela.log.clear();
        ClienteEDoc::TNFe nfe;
        nfe.id_nota = static_cast<int>(n.id);
        if (c.falha) {
            try {
                EDocNFe::gerarTX2NFe(nfe, tela, kConexao);
                ADD_FAILURE() << "no error";
            } catch (const core::Exception& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Atenção! Operação não permitida! É necessário parametrizar o Tipo de Movimentação de "
                          "Estorno(Saída) na Categoria da Nota!\nCategoria de Entrada: " +
                              std::to_string(cat) + "-DEVOLUCAO SEM ESTOQUE");
            }
            EXPECT_EQ(nfe.NFe, Linhas{"INCLUIR"});
        } else {
            EXPECT_NO_THROW(EDocNFe::gerarTX2NFe(nfe, tela, kConexao));
            EXPECT_TRUE(contem(nfe.NFe, "SALVAR"));
        }
        // The check is announced for each incoming note, also for origin M, which it then lets
        // through. An outgoing note skips it and logs neither line.
        const bool valida = c.tipoDocumento == 0;
        EXPECT_EQ(!tela.log.empty() && tela.log.front().first == "Validando Categoria da Nota de Entrada", valida);
        // The closing line is expected only when the check passed. As it must be the last entry,
        // this also shows that the rest of the build logs nothing further.
        EXPECT_EQ(!tela.log.empty() && tela.log.back().first == "Categoria da Nota de Entrada Validada!!",
                  valida && !c.falha);
    }
}

TEST_F(NFeTeste, SeriesOfAnIndividualEmitter) {
    struct Caso {
        const char* tipoPessoa;
        // 919 and 970 lie just outside the permitted range and 920 and 969 on its ends. Series 1
        // and 919 pass for a legal entity, which shows that the range applies to individuals
        // alone.
        const char* serie;
        bool falha;
    } casos[] = {{"F", "919", true}, {"F", "920", false}, {"F", "969", false}, {"F", "970", true},
                 {"F", "1", true},   {"J", "919", false}, {"J", "1", false}};
    f.vigenciasNotasTecnicasNFe();
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.tipoPessoa) + " " + c.serie);
        const int empresa = f.empresa();
        executa("UPDATE VELTA_FIS.EMPRESA SET TIPO_PESSOA = :1 WHERE CODIGO_EMPRESA = :2",
                {Variant(c.tipoPessoa), Variant(empresa)});
        auto n = f.nfe({.empresa = empresa, .serie = c.serie});
        ClienteEDoc::TNFe nfe;
        nfe.id_nota = static_cast<int>(n.id);
        if (c.falha) {
            try {
                EDocNFe::gerarTX2NFe(nfe, tela, kConexao);
                ADD_FAILURE() << "no error";
            } catch (const core::Exception& e) {
                EXPECT_EQ(std::string(e.what()), std::string("Atenção! Série ") + c.serie +
                                                     " não permitida para emitente Pessoa Física. Para este tipo "
                                                     "de emitente utilize série entre 920 e 969");
            }
            // The series is checked before any header line is written, so the text holds nothing
            // but its opening line.
            EXPECT_EQ(nfe.NFe, Linhas{"INCLUIR"});
        } else {
            EXPECT_NO_THROW(EDocNFe::gerarTX2NFe(nfe, tela, kConexao));
        }
    }
}

// Breaks the schema under one tag query, builds, and finds every dataset closed.
class NFeFalhaTeste : public NFeTeste, public ::testing::WithParamInterface<const char*> {};

// Each parameter drops one table that a different stage of the build reads, so the failure happens
// with different datasets in use. Whatever the stage, all datasets must be closed and nothing
// stored.
TEST_P(NFeFalhaTeste, FailingTagQueryLeavesEveryDatasetClosed) {
    f.vigenciasNotasTecnicasNFe();
    auto n = f.nfe({.itens = {{}, {}}});
    // Runs after the note has been entered, since the fixture may need the table that is dropped
    // here.
    executa(GetParam());
    // The builder is held by the test because the free function creates its own, whose datasets
    // could not be looked at after the exception.
    EDocNFe::TGeradorNFe gerador(tela, kConexao);
    ClienteEDoc::TNFe nfe;
    nfe.id_nota = static_cast<int>(n.id);
    // Catches the general exception type, as the error comes from the database and not from one of
    // the builder's own checks.
    EXPECT_THROW(gerador.gerarTX2NFe(nfe), std::exception);
    for (const db::Query* q : gerador.datasets()) EXPECT_FALSE(q->active());
    // Nothing stored for a note that failed.
    EXPECT_TRUE(
        valor("SELECT ARQUIVO_TX2 FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Variant(n.id)}).isNull());
}

INSTANTIATE_TEST_SUITE_P(Quebras, NFeFalhaTeste,
                         ::testing::Values("DROP TABLE VELTA_NFE.ITEM_NOTA_DI",             // inside the items
                                           "DROP TABLE VELTA_NFE.NOTA_FISCAL_REFERENCIA",   // inside the header
                                           "DROP TABLE VELTA_NFE.NOTA_FISCAL_PAGAMENTO"));  // in the payments

TEST_F(NFeTeste, EveryDatasetClosedAfterABuild) {
    f.vigenciasNotasTecnicasNFe();
    // The note has a payment code of its own, a card payment, an invoice row and an instalment, so
    // that the billing and payment queries find rows and do not end on empty results.
    auto n = f.nfe({.formaPagamento = "01"});
    pagamentoCartao(n.id, "03", 100, "VISA", "");
    duplicata(n.id, 1, core::encodeDate(2024, 4, 15), 100);
    f.linha("VELTA_NFE.NOTA_FISCAL_FATURA", {"ID_NOTA_FISCAL", "NUMERO_FATURA", "VALOR_ORIGINAL"},
            {Variant(n.id), Variant("1"), Variant(100.0)});
    EDocNFe::TGeradorNFe gerador(tela, kConexao);
    ClienteEDoc::TNFe nfe;
    nfe.id_nota = static_cast<int>(n.id);
    gerador.gerarTX2NFe(nfe);
    EXPECT_TRUE(contem(nfe.NFe, "SALVAR"));
    for (const db::Query* q : gerador.datasets()) EXPECT_FALSE(q->active());
}

// The builder keeps the note's company only while it builds the note: a
// block written afterwards reads it again (the item query asks for the
// items of the note's company).
TEST_F(NFeTeste, ABlockWrittenAfterTheBuildReadsTheNotesCompanyAgain) {
    f.vigenciasNotasTecnicasNFe();
    auto n = f.nfe({.itens = {{}, {}}});
    EDocNFe::TGeradorNFe gerador(tela, kConexao);
    ClienteEDoc::TNFe nfe;
    nfe.id_nota = static_cast<int>(n.id);
    gerador.gerarTX2NFe(nfe);
    // Counts the opening markers, one for each item written.
    const auto itens = [](const Linhas& l) { return std::count(l.begin(), l.end(), "INCLUIRITEM"); };
    EXPECT_EQ(itens(nfe.NFe), 2);
    // The note is moved to this company between the two calls on the same builder. With the
    // company remembered from the build, the item query would ask for the items of the former one
    // and the count would not be 2.
    const int outra = f.empresa({.codigo = 42});
    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET CODIGO_EMPRESA = :1 WHERE ID_NOTA_FISCAL = :2",
            {Variant(outra), Variant(n.id)});
    // A new list, because the block writers append to what they are given and the lines of the
    // build would be counted too.
    EDocNFe::Linhas depois;
    gerador.gerarTagsItensNFe(depois, nfe.id_nota);
    EXPECT_EQ(itens(depois), 2);
}

// The same for the regime of the note's company: the items written after the
// build take the regime of the company the note now has.
TEST_F(NFeTeste, ABlockWrittenAfterTheBuildTakesTheRegimeOfTheNotesCompany) {
    f.vigenciasNotasTecnicasNFe();
    auto n = f.nfe({.itens = {{}}});
    EDocNFe::TGeradorNFe gerador(tela, kConexao);
    ClienteEDoc::TNFe nfe;
    nfe.id_nota = static_cast<int>(n.id);
    gerador.gerarTX2NFe(nfe);
    EXPECT_TRUE(contem(nfe.NFe, "CST_N12=00"));
    // Belongs to the Simples Nacional, while the build before used a company whose items are
    // written with CST. The tag of the situation therefore tells which regime the later call
    // applied.
    const int simples = f.empresa({.codigo = 43});
    executa("UPDATE VELTA_FIS.EMPRESA SET REGIME_TRIBUTARIO = 1 WHERE CODIGO_EMPRESA = :1", {Variant(simples)});
    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET CODIGO_EMPRESA = :1 WHERE ID_NOTA_FISCAL = :2",
            {Variant(simples), Variant(n.id)});
    EDocNFe::Linhas depois;
    gerador.gerarTagsItensNFe(depois, nfe.id_nota);
    // The code 00 stays the same and only its tag changes, so this tests the regime and not the
    // item's data.
    EXPECT_TRUE(contem(depois, "CSOSN_N12a=00"));
    EXPECT_FALSE(comeca(depois, "CST_N12="));
}

// ---- Lookups ------------------------------------------------------------------------------

TEST_F(NFeTeste, Lookups) {
    const long long categoria = f.categoriaPedido("12345678000195", "PERFIL-9");
    const int empresa = f.empresa({.codigo = 42});
    auto saida = f.nfe({.empresa = empresa, .categoria = categoria});
    // Created without a category, so the two intermediary lookups have to return an empty text for
    // it.
    auto entrada = f.nfe({.empresa = empresa, .tipoDocumento = 0});
    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET ID_MODELO_DOCUMENTO_EFD = 1 WHERE ID_NOTA_FISCAL = :1",
            {Variant(entrada.id)});
    const int s = static_cast<int>(saida.id), e = static_cast<int>(entrada.id);
    EXPECT_EQ(EDocNFe::obterModeloDocumento(s, kConexao), "55");
    EXPECT_EQ(EDocNFe::obterModeloDocumento(e, kConexao), "01");
    // A note that does not exist gives "55" as well, so this result alone does not prove that the
    // note is there.
    EXPECT_EQ(EDocNFe::obterModeloDocumento(999999, kConexao), "55");
    EXPECT_EQ(EDocNFe::obterEmpresaNota(s, kConexao), 42);
    EXPECT_EQ(EDocNFe::obterTipoDocumentoNota(s, kConexao), 1);
    EXPECT_EQ(EDocNFe::obterTipoDocumentoNota(e, kConexao), 0);
    EXPECT_EQ(EDocNFe::obterCnpjIntermediador(s, kConexao), "12345678000195");
    EXPECT_EQ(EDocNFe::obterPerfilIntermediador(s, kConexao), "PERFIL-9");
    EXPECT_EQ(EDocNFe::obterCnpjIntermediador(e, kConexao), "");
    EXPECT_EQ(EDocNFe::obterPerfilIntermediador(e, kConexao), "");
}

// Works on the reply's text alone and needs no database, hence a plain TEST without the fixture.
TEST(NFeStatus, EnvironmentOfTheGatewayStatusReply) {
    struct Caso {
        // The replies cover the ways the value can be bounded: by CR LF, by bars and a semicolon
        // around it, and by the end of the text with other text before the key. A reply without
        // AMBIENTE and an empty one give an empty environment.
        const char* resposta;
        const char* ambiente;
    } casos[] = {
        {"AMBIENTE=Homologação\r\nMODOATUAL=Normal\r\nSCAN=...", "Homologação"},
        {"AMBIENTE=|Produção;|MODOATUAL=Normal", "Produção"},
        {"x AMBIENTE=Produção", "Produção"},
        {"MODOATUAL=Normal", ""},
        {"", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(EDocNFe::ambienteDoStatus(c.resposta), c.ambiente) << c.resposta;
}

} // namespace
