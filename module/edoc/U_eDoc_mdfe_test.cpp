// The MDF-e page of the electronic-document screen: the TX2 text of layout
// 3.00 of fixture MDF-e, and the batch send with its per-key results against
// the stand-in gateway.
#include "U_eDoc_cte_test_fixture.h"

#include "edoc/operations/U_eDocObservacao.h"
#include "edoc/tx2/U_TX2.h"
#include "framework/ConsultaModulo.h"
#include "ui/data/dbcontrols.h"

#include <filesystem>
#include <map>

namespace {

using namespace testes_cte;

// Fixture that adds MDF-e data to the CT-e page fixture. mdfe, cidade and documento write the
// rows; compor calls the TX2 builder directly, while abrirMDFe and enviar go through the screen,
// whose composing hook is replaced by one that counts. The counters start at zero in each test
// because GoogleTest builds a new fixture object for each, so ids repeat between tests but not
// within one.
class PaginaMDFe : public PaginasCTe {
protected:
    // A closed MDF-e of the company in typing, with a key of its own.
    long long mdfe(const std::string& situacao = "D") {
        // The first MDF-e of a test gets id 701, the next 702, and so on. The id also serves as
        // document number and feeds the key, so one call cannot collide with another.
        const long long id = ++mdfes_ + 700;
        std::string n = std::to_string(id);
        // Pads the number to nine digits: 701 becomes 000000701. The subtraction is unsigned, so
        // an id longer than nine digits would wrap round and ask for an enormous padding.
        n.insert(0, 9 - n.size(), '0');
        std::string cnpj;
        // Only the digits of the company's CNPJ may enter the key; punctuation would change its
        // length.
        for (char c : cnpj_)
            if (c >= '0' && c <= '9') cnpj += c;
        // With a CNPJ of 14 digits the parts add up to 44 characters: 6 + 14 + 5 + 9 + 1 + 4 + 4 +
        // 1. For id 701 the four-digit part is 1000 + 701 = 1701; adding 1000 keeps it at four
        // digits for every id. The last digit is fixed, not calculated from the others.
        const std::string chave = "352412" + cnpj + "58001" + n + "1" + "0000" + std::to_string(1000 + id % 1000) + "7";
        // Placeholder :1 appears twice, so NUMERO_DOCUMENTO equals ID_MDFE. The fixed totals,
        // weight, cargo type and date are the values the text test looks for, so changing one here
        // means changing it there. Closing state 'F' is what makes the row eligible for the page's
        // list.
        banco.executa("INSERT INTO VELTA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, "
                      "CHAVE_ACESSO, EMITENTE_CNPJ, SITUACAO_FECHAMENTO, DATA_EMISSAO, UF_INICIO, UF_FIM, "
                      "TOTAL_QTDE_CTE, TOTAL_VALOR_MERCADORIA_TRANSP, PESO_BRUTO, TIPO_CARGA, PRODUTO_DESCRICAO, "
                      "RNTRC) VALUES (:1, :2, :1, '1', :3, :4, :5, 'F', TO_DATE('15/03/2024 10:30:00', "
                      "'DD/MM/YYYY HH24:MI:SS'), 'SP', 'PR', 1, 25000, 100, 5, 'ALIMENTOS', '12345678')",
                      {Variant(id), Variant(e_), Variant(situacao), Variant(chave), Variant(cnpj_)});
        return id;
    }
    // Reads one column of one MDF-e afresh from the database. The column name is joined into the
    // SQL because an identifier cannot be bound, so pass only literals. A null comes back as an
    // empty string, which is why the tests check unset columns with empty().
    std::string valorM(long long id, const char* coluna) {
        const Variant v =
            banco.valor(std::string("SELECT ") + coluna + " FROM VELTA_FIS.MDFE WHERE ID_MDFE = :1", {Variant(id)});
        return v.isNull() ? std::string() : v.toString();
    }
    long long cidade(const char* nome, const char* uf, int ibge) {
        // The id comes from the last four digits of the IBGE code: 4106902 gives 86902 and 4113700
        // gives 83700. Inserting the same city twice in a test, or two codes with equal endings,
        // would repeat the id.
        const long long id = 80000 + ibge % 10000;
        banco.executa("INSERT INTO VELTA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF, CODIGO_IBGE) VALUES (:1, :2, :3, :4)",
                      {Variant(id), Variant(nome), Variant(uf), Variant(ibge)});
        return id;
    }
    // Links a document to an MDF-e under an unloading city. The tests pass type 1 for a CT-e and 3
    // for an NF-e, and identify the document by id or by key; whatever is left out is stored as
    // null.
    void documento(long long id, int tipo, long long cidadeId, const Variant& idCte = {},
                   const Variant& chave = {}, const Variant& idNota = {}) {
        banco.executa("INSERT INTO VELTA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, TIPO_MODELO, ID_CTE, "
                      "CHAVE_ACESSO, ID_CIDADE_DESCARREGAMENTO, ID_NOTA_FISCAL) VALUES (:1, :2, :3, :4, :5, :6, :7)",
                      {Variant(++documentos_), Variant(id), Variant(tipo), idCte, chave, Variant(cidadeId), idNota});
    }
    // Builds the text without a screen, under batch number 42. Only the id is filled in the
    // record, so the rest has to come from the database. The callback replaces the real CT-e text
    // with a marker carrying the city's IBGE code, which lets a test see in which city's group it
    // landed.
    TX2::Linhas compor(long long id, TX2::ParametrosNTMDFe nt = {}) {
        ClienteEDoc::TMDFe r;
        r.id_mdfe = static_cast<int>(id);
        TX2::gerarTX2MDFe(r, 42, nt, [](TX2::Linhas& l, int, int ibge) {
            l.push_back("incluirinfCTe");
            l.push_back("chCTe_49=CTE-" + std::to_string(ibge));
            l.push_back("salvarinfCTe");
        }, framework::kConexaoModulo);
        // The builder hands the key back in the record. If it throws, this line is skipped and
        // chaveComposta keeps its former value.
        chaveComposta = r.chave_acesso;
        return r.MDFe;
    }
    // Index of the first line equal to the given text, or l.size() when there is none. Comparing
    // the result with the size is therefore the test for presence, and a missing line sorts after
    // every real one.
    static std::size_t posicao(const TX2::Linhas& l, const std::string& linha) {
        return static_cast<std::size_t>(std::find(l.begin(), l.end(), linha) - l.begin());
    }
    static bool tem(const TX2::Linhas& l, const std::string& linha) { return posicao(l, linha) < l.size(); }
    // Opens the screen on the MDF-e page for the given ids. A failed ASSERT leaves only this
    // helper, not the calling test, and the hook would then not be set. The hook belongs to the
    // page, so it has to be installed again for each new screen.
    void abrirMDFe(const std::vector<long long>& ids) {
        // The list is emptied first so that ids from an earlier opening in the same test do not
        // stay in the selection.
        Funcoes::LimpaClausulaIn(16);
        for (long long id : ids) Funcoes::InsereClausulaIn(16, Variant(static_cast<double>(id)));
        criaTela();
        ASSERT_TRUE(tela->preparaMDFe());
        // The text from the builder, the batch as the gateway reads it.
        tela->paginaMDFe().ganchosMDFe.gerarTX2 = [this](ClienteEDoc::TMDFe& r, double lote) {
            TX2::gerarTX2MDFe(r, lote, {}, {}, framework::kConexaoModulo);
            // Counted after the builder returns, so a composition that throws is not included.
            ++composicoes;
        };
    }
    // Sends what is marked at this moment; the selection is read again on every call.
    void enviar() { tela->paginaMDFe().enviarMDFe(tela->paginaMDFe().selecionarMDFe()); }

    std::string chaveComposta;
    int composicoes = 0;
    int mdfes_ = 0;
    long long documentos_ = 0;
};

// ---- TX2 --------------------------------------------------------------------------------

TEST_F(PaginaMDFe, TextoPrincipalEFormatos) {
    const long long id = mdfe();
    const TX2::Linhas l = compor(id);
    // The lines below index l directly, so a text that is too short has to end the test here.
    ASSERT_GE(l.size(), 5u);
    EXPECT_EQ(l[0], "incluirenviMDFe");
    EXPECT_EQ(l[1], "idLote=42");
    EXPECT_EQ(l[2], "versao=3.00");
    // The key given back to the caller must be the stored one, since the id line below is built
    // from it.
    EXPECT_EQ(chaveComposta, valorM(id, "CHAVE_ACESSO"));
    EXPECT_TRUE(tem(l, "id_3=MDFe" + chaveComposta));
    EXPECT_TRUE(tem(l, "qCarga_75=100.0001"));
    // The stored total 25000 is written with a point and two decimals.
    EXPECT_TRUE(tem(l, "vCarga_73=25000.00"));
    // Cargo type 5 is padded to two digits.
    EXPECT_TRUE(tem(l, "tpCarga_200=05"));
    EXPECT_TRUE(tem(l, "qCTe_69=1"));
    // The MDF-e row gives no NF-e count, and a zero count must be left out rather than written as
    // 0.
    EXPECT_FALSE(tem(l, "qNFe_71=0"));
    EXPECT_TRUE(tem(l, "salvarenviMDFe"));
    // Compares only the start of the line; whatever follows the seconds is left open.
    EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const std::string& s) { return s.rfind("dhEmi_14=2024-03-15T10:30:00", 0) == 0; }));
    // Groups without rows write neither word.
    for (const char* palavra : {"incluirlacres", "incluirinfPercurso", "incluirseg", "incluirinfPag", "incluirdisp"})
        EXPECT_FALSE(tem(l, palavra)) << palavra;
    // The text is stored on the MDF-e.
    EXPECT_NE(valorM(id, "ARQUIVO_TX2").find("incluirenviMDFe"), std::string::npos);
}

// A key made only of spaces counts as missing. The builder must raise the exact message and must
// do so before it stores any text on the MDF-e.
TEST_F(PaginaMDFe, ChaveEmBrancoParaSemNadaGravar) {
    const long long id = mdfe();
    banco.executa("UPDATE VELTA_FIS.MDFE SET CHAVE_ACESSO = '  ' WHERE ID_MDFE = :1", {Variant(id)});
    try {
        compor(id);
        // Records the failure without leaving the test, so the check on the stored text still
        // runs.
        ADD_FAILURE() << "composed without a key";
    } catch (const core::Exception& e) {
        EXPECT_STREQ(e.what(), "Atenção! A Chave de acesso não foi gerada corretamente!");
    }
    // An empty column shows that the refusal came before the write.
    EXPECT_TRUE(valorM(id, "ARQUIVO_TX2").empty());
}

// Checks the nesting and order of the unloading groups. The NF-e row is inserted before the CT-e
// row, so the CT-e coming first in the text must be the builder's doing and not the order of the
// rows.
TEST_F(PaginaMDFe, MunicipioDeDescargaComCTeAntesDaNFe) {
    const long long id = mdfe();
    // The ids run against the codes: Londrina gets 83700 and Curitiba 86902, while 4106902 is
    // below 4113700. Sorting by city id would therefore put Londrina first and fail the test.
    const long long curitiba = cidade("CURITIBA", "PR", 4106902), londrina = cidade("LONDRINA", "PR", 4113700);
    const std::string chaveNFe = std::string(44, '4');
    documento(id, 3, curitiba, {}, Variant(chaveNFe));
    documento(id, 1, curitiba, {}, Variant(std::string(44, '1')));
    documento(id, 3, londrina, {}, Variant(std::string(44, '5')));
    const TX2::Linhas l = compor(id);
    // Both positions are checked against the size before use, because the search for the closing
    // word starts at Curitiba's position.
    const std::size_t c = posicao(l, "cMunDescarga_46=4106902"), lo = posicao(l, "cMunDescarga_46=4113700");
    ASSERT_LT(c, l.size());
    ASSERT_LT(lo, l.size());
    EXPECT_LT(c, lo);   // by IBGE code
    // The CT-e line is the marker written by the callback in compor, so its suffix proves that the
    // builder passed Curitiba's code.
    const std::size_t cte = posicao(l, "chCTe_49=CTE-4106902"), nfe = posicao(l, "chNFe_58=" + chaveNFe);
    EXPECT_LT(c, cte);
    EXPECT_LT(cte, nfe);
    // Both inside Curitiba's group, before its closing word.
    const std::size_t fecha = static_cast<std::size_t>(
        std::find(l.begin() + static_cast<long>(c), l.end(), "salvarinfMunDescarga") - l.begin());
    EXPECT_LT(nfe, fecha);
    // Curitiba's group must be closed before Londrina's begins; groups that overlapped would fail
    // here.
    EXPECT_LT(fecha, lo);
}

// The contractor group is written only when the MDF-e has neither a toll voucher nor a CIOT with
// its responsible CNPJ. Every case has the same contractor row, so the voucher and CIOT rows alone
// decide the outcome.
TEST_F(PaginaMDFe, ContratantesSoSemCIOTCompletoNemValePedagio) {
    struct Caso {
        const char* nome;
        // At most one of these is true in a case. A CIOT lacking its CNPJ is a state of its own,
        // because the row exists and yet must not suppress the contractor.
        bool vale, ciotCompleto, ciotSemCnpj;
        bool contratante;
    };
    for (const Caso& c : {Caso{"nada", false, false, false, true}, Caso{"vale", true, false, false, false},
                          Caso{"CIOT completo", false, true, false, false},
                          Caso{"CIOT sem CNPJ", false, false, true, true}}) {
        // A new MDF-e for each case keeps the voucher or CIOT of one case out of the next.
        const long long id = mdfe();
        banco.executa("INSERT INTO VELTA_FIS.MDFE_CONTRATANTE (ID_MDFE_CONTRATANTE, ID_MDFE, CNPJ, NOME) "
                      "VALUES (:1, :1, '11.222.333/0001-81', 'CONTRATANTE LTDA')",
                      {Variant(id)});
        if (c.vale)
            banco.executa("INSERT INTO VELTA_FIS.MDFE_VALE_PEDAGIO (ID_MDFE_VALE_PEDAGIO, ID_MDFE, CNPJ_FORNECEDOR, "
                          "NUMERO_COMPRA, VALOR) VALUES (:1, :1, '11.222.333/0001-81', '998877', 45.5)",
                          {Variant(id)});
        if (c.ciotCompleto || c.ciotSemCnpj)
            banco.executa("INSERT INTO VELTA_FIS.MDFE_CIOT (ID_MDFE_CIOT, ID_MDFE, CIOT, CNPJ_RESPONSAVEL) "
                          "VALUES (:1, :1, '123456789012', :2)",
                          {Variant(id), c.ciotCompleto ? Variant("11.222.333/0001-81") : Variant()});
        const TX2::Linhas l = compor(id);
        EXPECT_EQ(tem(l, "INCLUIRINFCONTRATANTE"), c.contratante) << c.nome;
        // The stored 11.222.333/0001-81 must lose its punctuation and come out as 14 digits.
        EXPECT_EQ(tem(l, "CNPJ_rodo_173=11222333000181"), c.contratante) << c.nome;
        // The stored 45.5 is padded to two decimals, 45.50.
        EXPECT_EQ(tem(l, "vValePed_rodo_71=45.50"), c.vale) << c.nome;
        // An incomplete CIOT is not written at all: in the last case the contractor appears and
        // the CIOT group does not.
        EXPECT_EQ(tem(l, "INCLUIRINFCIOT"), c.ciotCompleto) << c.nome;
    }
}

// Covers the translation of the party responsible for the insurance, stored 4 to written 1 and
// stored 5 to written 2, and then the endorsement numbers inside the insurance group.
TEST_F(PaginaMDFe, SeguroComAverbacoes) {
    const long long id = mdfe();
    struct Caso {
        int responsavel;
        const char* escrito;
    };
    // Doubles as the insurance id. The endorsements below are tied to id 1, the row of the first
    // case.
    int n = 0;
    for (const Caso& c : {Caso{4, "respSeg_153=1"}, Caso{5, "respSeg_153=2"}}) {
        ++n;
        banco.executa("INSERT INTO VELTA_FIS.MDFE_SEGURO (ID_MDFE_SEGURO, ID_MDFE, RESPONSAVEL_SEGURO, "
                      "NOME_SEGURADORA, NUMERO_APOLICE) VALUES (:1, :2, :3, 'SEGURADORA X', '7700123')",
                      {Variant(n), Variant(id), Variant(c.responsavel)});
        // The rows add up on one MDF-e: the second pass composes with both insurances present and
        // looks for the line of the newer one.
        const TX2::Linhas l = compor(id);
        EXPECT_TRUE(tem(l, c.escrito)) << c.responsavel;
    }
    // One real number and one of spaces only, both on insurance 1. The blank one must leave no
    // trace in the text.
    for (const char* numero : {"0608AB", "  "})
        banco.executa("INSERT INTO VELTA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, "
                      "NUMERO_AVERBACAO) VALUES (VELTA_FIS.SQ_MDFE_SEGURO_AVERBACAO.NEXTVAL, 1, :1)",
                      {Variant(numero)});
    const TX2::Linhas l = compor(id);
    EXPECT_EQ(std::count(l.begin(), l.end(), "INCLUIRNAVER"), 1);
    // The number, its closing word and the end of the insurance must follow one another directly,
    // which leaves no room for an empty entry from the blank row.
    const std::size_t aver = posicao(l, "nAver_159=0608AB");
    ASSERT_LT(aver, l.size());
    EXPECT_EQ(l[aver + 1], "SALVARNAVER");
    EXPECT_EQ(l[aver + 2], "salvarseg");
}

// A field introduced by a technical note may be written only while that note is in force. The
// first half passes the flag by hand; the second reads it from the table of dates.
TEST_F(PaginaMDFe, CamposDasNotasTecnicasSoEmVigor) {
    const long long id = mdfe();
    banco.executa("INSERT INTO VELTA_FIS.MDFE_VALE_PEDAGIO (ID_MDFE_VALE_PEDAGIO, ID_MDFE, NUMERO_COMPRA, VALOR, "
                  "TIPO_VALE_PEDAGIO) VALUES (:1, :1, '1', 10, '02')",
                  {Variant(id)});
    banco.executa("INSERT INTO VELTA_FIS.MDFE_CONTRATANTE (ID_MDFE_CONTRATANTE, ID_MDFE, NOME, NUMERO_CONTRATO) "
                  "VALUES (:1, :1, 'C', '55')",
                  {Variant(id)});
    struct Caso {
        bool vigente;
    };
    // The same MDF-e is composed twice, so the flag is the only thing that differs between the two
    // texts.
    for (const Caso& c : {Caso{false}, Caso{true}}) {
        TX2::ParametrosNTMDFe nt;
        nt.nt2021001 = c.vigente;
        const TX2::Linhas l = compor(id, nt);
        EXPECT_EQ(tem(l, "tpValePed_rodo_212=02"), c.vigente);
    }
    // The dates of force from the database, for the company of the MDF-e.
    banco.executa("INSERT INTO VELTA_PDV.NOTA_TECNICA_VIGENCIA (ID_NOTA_TECNICA_VIGENCIA, CODIGO_EMPRESA, "
                  "MODELO_DOCUMENTO, VERSAO, AMBIENTE, CODIGO_TECNICO, DATA_VIGENCIA) "
                  "VALUES (1, :1, '58', 1.01, 'H', '2021.001', SYSDATE - 10)",
                  {Variant(e_)});
    // The row just inserted took force ten days ago in environment 'H', so the note counts as in
    // force when asked for Homologação.
    EXPECT_TRUE(TX2::parametrosNTMDFe(static_cast<double>(id), "Homologação", framework::kConexaoModulo).nt2021001);
    // Note 2022.001 has no row, and a note without a date counts as not in force.
    EXPECT_FALSE(TX2::parametrosNTMDFe(static_cast<double>(id), "Homologação", framework::kConexaoModulo).nt2022001);
}

// ---- Page and send ------------------------------------------------------------------------

TEST_F(PaginaMDFe, PaginaListaAsFechadasTodasMarcadas) {
    // All three ids are asked for, but the third is then set to closing state 'A', so the list
    // must show two.
    const long long a = mdfe(), b = mdfe(), aberta = mdfe();
    banco.executa("UPDATE VELTA_FIS.MDFE SET SITUACAO_FECHAMENTO = 'A' WHERE ID_MDFE = :1", {Variant(aberta)});
    abrirMDFe({a, b, aberta});
    EXPECT_EQ(tela->paginaMDFe().Q_MDFe->recordCount(), 2);
    // Nothing has been clicked yet: the rows start out marked.
    EXPECT_EQ(tela->paginaMDFe().selecionarMDFe()->recordCount(), 2);
    EXPECT_EQ(tela->LblDanfeDacte->caption(), "DAMDFE");
    EXPECT_EQ(tela->comboModo->items().count(), 2);
    // Zero clears every mark, which empties the selection while the list keeps its rows. Inverting
    // from there marks them all again.
    tela->paginaMDFe().marcarTodosMDFe(0);
    EXPECT_EQ(tela->paginaMDFe().selecionarMDFe()->recordCount(), 0);
    tela->paginaMDFe().inverterSelecaoMDFe();
    EXPECT_EQ(tela->paginaMDFe().selecionarMDFe()->recordCount(), 2);
}

TEST_F(PaginaMDFe, LoteAutorizadoPorChave) {
    // Two MDF-e go out in a single request, and each must receive its own result, matched by key.
    const long long a = mdfe(), b = mdfe();
    abrirMDFe({a, b});
    enviar();
    for (long long id : {a, b}) {
        EXPECT_EQ(valorM(id, "SITUACAO"), "A") << id;
        EXPECT_FALSE(valorM(id, "NUMERO_PROTOCOLO").empty());
        // What is stored is the processed document, recognised by its mdfeProc element, and not
        // merely the text that was sent.
        EXPECT_NE(valorM(id, "ARQUIVO_MDFE").find("mdfeProc"), std::string::npos);
        // The mode selector was left as the screen opened, and the send records form 1.
        EXPECT_EQ(valorM(id, "FORMA_EMISSAO"), "1");
    }
    EXPECT_EQ(pedidos("mdfe/envia"), 1);
    // One composition per MDF-e against one request per batch.
    EXPECT_EQ(composicoes, 2);
    EXPECT_TRUE(noLog("Montando lote de envio MDFe..."));
}

// An MDF-e another user claimed after this list was read is not sent again.
TEST_F(PaginaMDFe, MDFeTomadoPorOutroUsuarioNaoEhEnviado) {
    const long long a = mdfe(), b = mdfe();
    abrirMDFe({a, b});
    // Taken before the update below, so this selection still shows b as in typing. That is the
    // stale view the send has to cope with.
    db::Query* selecao = tela->paginaMDFe().selecionarMDFe();
    banco.executa("UPDATE VELTA_FIS.MDFE SET SITUACAO = 'P', USUARIO_TRANSMISSAO = 'OUTRO' WHERE ID_MDFE = :1",
                  {Variant(b)});
    ClienteEDoc::TRetornoManager r;
    // Called directly with the old selection; enviar() would read the selection again and could
    // lose the stale state.
    tela->paginaMDFe().enviarLoteMDFe(selecao, r);
    // Losing b must not hold back a, which is still sent and authorised.
    EXPECT_EQ(valorM(a, "SITUACAO"), "A");
    EXPECT_EQ(valorM(b, "SITUACAO"), "P");
    EXPECT_EQ(valorM(b, "USUARIO_TRANSMISSAO"), "OUTRO");
    // Only a was composed, so b was dropped before its text was built.
    EXPECT_EQ(composicoes, 1);
    EXPECT_TRUE(noLog("MDFe " + valorM(b, "NUMERO_DOCUMENTO") +
                      " não foi enviado: ele não está mais em digitação (outro usuário pode estar enviando-o)."));
}

TEST_F(PaginaMDFe, NumeracaoAutomaticaRecusaAntesDeMudarSituacao) {
    // With automatic numbering active in the gateway, the send must stop before it claims any row:
    // the MDF-e stays in typing and can be sent again once the setting is changed.
    const long long id = mdfe();
    abrirMDFe({id});
    gateway.configuracao("mdfe", "NumeroAutomatico=1");
    enviar();
    EXPECT_EQ(valorM(id, "SITUACAO"), "D");
    EXPECT_EQ(pedidos("mdfe/envia"), 0);
    // The whole message is compared, with its line breaks and indents.
    EXPECT_EQ(log().back(), "Atenção! Operação não permitida!\n    O ducumento MDF-e está com numeração\n"
                            "      automática ativa no ManagerEdoc.");
}

TEST_F(PaginaMDFe, Contingencia) {
    // Contingency needs a reason. Without one the send stops at a message and changes nothing;
    // with one it stores the form, the justification and the time.
    struct Caso {
        bool motivo;
    };
    for (const Caso& c : {Caso{false}, Caso{true}}) {
        const long long id = mdfe();
        abrirMDFe({id});
        tela->btnAtualizaStatus->setEnabled(false);
        // Item 1 of the selector is contingency; item 0 is the normal mode.
        tela->comboModo->setItemIndex(1);
        if (c.motivo) tela->ComboBoxMotivoContingencia->setItemIndex(1);
        else {
            // Index -1 means no reason is chosen. The expected message is registered before the
            // send because it is answered while the send runs.
            tela->ComboBoxMotivoContingencia->setItemIndex(-1);
            ui.onMessage("Atenção! Informe o motivo da Contingência para prosseguir! ").answer(ui::mrOk);
        }
        enviar();
        if (c.motivo) {
            EXPECT_EQ(valorM(id, "FORMA_EMISSAO"), "2");
            // The text stored is that of the reason at index 1 in the combo box.
            EXPECT_EQ(valorM(id, "CONTINGENCIA_JUSTIFICATIVA"), "Sem internet");
            EXPECT_FALSE(valorM(id, "CONTINGENCIA_DATA").empty());
        } else {
            EXPECT_EQ(valorM(id, "SITUACAO"), "D");
            EXPECT_TRUE(valorM(id, "CONTINGENCIA_DATA").empty());
        }
        // The next turn opens a new screen, so this one is released and the pointer cleared rather
        // than left pointing at a freed object.
        tela->free();
        tela = nullptr;
    }
}

TEST_F(PaginaMDFe, EmProcessamentoNaoEnvia) {
    // An MDF-e in processing may already be at the gateway, so the user is sent to the resolve
    // button and no request goes out.
    const long long id = mdfe("P");
    abrirMDFe({id});
    ui.onMessage("Atenção! Somente é permitido enviar MDFe em Digitação!\n"
                 "Utilize o botão resolver caso tenha MDFe em Processamento.")
        .answer(ui::mrOk);
    enviar();
    EXPECT_EQ(pedidos("mdfe/envia"), 0);
}

// The NF-e the MDF-e carries must be settled: one in typing under form 2
// passes, one in processing stops the batch naming its MDF-e.
// The NF-e of each MDF-e's shipping list (the list's outgoing notes, whether
// the MDF-e lists them or not) must be settled before anything is sent: with
// three MDF-e, the second one's list decides, and its number is named.
TEST_F(PaginaMDFe, NotasDoRomaneio) {
    struct Caso {
        const char* nome;
        const char* situacao;   // of the second list's NF-e
        int forma;
        bool listadaNoMDFe;
        bool recusa;
    };
    // The cases separate two questions: whether the note is settled, and whether the MDF-e lists
    // it. The note in processing is refused both listed and unlisted, so the check has to go
    // through the shipping list and not through the MDF-e's own documents.
    const std::vector<Caso> casos = {
        {"em digitação na contingência", "D", 2, true, false},
        {"em processamento", "P", 1, true, true},
        {"em processamento, fora do MDF-e", "P", 1, false, true},
        {"em digitação, fora do MDF-e", "D", 1, false, true},
        {"autorizada, fora do MDF-e", "A", 1, false, false},
    };
    // Inserted once, outside the loop, because the city's id depends only on its code and a second
    // insert would repeat it.
    const long long cid = cidade("CURITIBA", "PR", 4106902);
    // Never reset between cases: the first uses lists 5101 to 5103, the next 5104 to 5106, so no
    // note of an earlier case reaches a later list.
    long long romaneio = 5100;
    for (const Caso& c : casos) {
        const long long a = mdfe(), b = mdfe(), c3 = mdfe();
        // Each MDF-e of a shipping list of its own; the first and the third
        // carry an authorised note.
        std::map<long long, long long> listas;
        for (long long m : {a, b, c3}) {
            listas[m] = ++romaneio;
            banco.executa("UPDATE VELTA_FIS.MDFE SET SEQUENCIAL_ROMANEIO = :1 WHERE ID_MDFE = :2",
                          {Variant(romaneio), Variant(m)});
        }
        // Creates an NF-e and ties it to the shipping list of m. The path is indirect: the
        // outgoing note points to an order, and the order carries the list's number. It reads
        // listas by reference, so the list of m must be filled in first.
        auto notaDaLista = [&](long long m, const char* situacao, int forma) {
            const auto n = fx.nota({.empresa = e_, .nfe = true, .situacaoNfe = situacao, .emitente = 1});
            banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = :1 WHERE ID_NOTA_FISCAL = :2",
                          {Variant(forma), Variant(*n.nfe)});
            // Takes the next free order number; NVL makes it 1 when the table is empty.
            const long long pedido = banco.valor("SELECT NVL(MAX(SEQUENCIAL_PEDIDO), 0) + 1 FROM VELTA_VEN.PEDIDO").toInt();
            banco.executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, "
                          "SEQUENCIAL_ROMANEIO) VALUES (:1, :1, :2, :3)",
                          {Variant(pedido), Variant(e_), Variant(listas[m])});
            // Copies company, number, series, date and total from the NF-e, so the outgoing note
            // and the NF-e agree.
            banco.executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                          "DATA_SAIDA, SEQUENCIAL_PEDIDO, VALOR_TOTAL, ID_NOTA_FISCAL) "
                          "SELECT VELTA_MAT.SQ_NOTA_SAIDA.NEXTVAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, "
                          "DATA_EMISSAO, :1, VALOR_TOTAL, ID_NOTA_FISCAL FROM VELTA_NFE.NOTA_FISCAL "
                          "WHERE ID_NOTA_FISCAL = :2",
                          {Variant(pedido), Variant(*n.nfe)});
            return *n.nfe;
        };
        // The first and third MDF-e are in order in every case. A check that looked only at the
        // first or the last would miss the refusal.
        for (long long m : {a, c3}) documento(m, 3, cid, {}, {}, Variant(notaDaLista(m, "A", 1)));
        const long long nota = notaDaLista(b, c.situacao, c.forma);
        // Without this row the note is known only through the shipping list.
        if (c.listadaNoMDFe) documento(b, 3, cid, {}, {}, Variant(nota));
        // The count of sends below must concern this case alone.
        gateway.limpaRequisicoes();
        abrirMDFe({a, b, c3});
        if (c.recusa)
            ui.onMessage("Atenção! Não foi possível transmitir MDFe: Documento " + valorM(b, "NUMERO_DOCUMENTO") +
                         "\nPossui nota(s) em que a situação não está Autorizada, Cancelada ou Contingência.")
                .answer(ui::mrOk);
        enviar();
        // The batch goes whole or not at all: one request when it passes, none when one list
        // refuses it.
        EXPECT_EQ(pedidos("mdfe/envia"), c.recusa ? 0 : 1) << c.nome;
        // After a refusal all three are still in typing, including the two whose notes were
        // settled.
        for (long long id : {a, b, c3}) EXPECT_EQ(valorM(id, "SITUACAO"), c.recusa ? "D" : "A") << c.nome;
        tela->free();
        tela = nullptr;
    }
}

// The link check of a cancellation: an NF-e (model type 3, by its id or by
// its key alone) or a CT-e (type 1) that an MDF-e in typing or cancelled
// carries may be cancelled; one that an authorised or closed MDF-e carries
// may not, and the check stands on that MDF-e for its state's description.
TEST_F(PaginaMDFe, VinculoComMDFe) {
    // The three ways an MDF-e can refer to a document. Each is tried with four states, twelve
    // combinations in all.
    enum class Por { IdDaNota, ChaveDaNota, CTe };
    const long long cid = cidade("LONDRINA", "PR", 4113700);
    const std::map<std::string, std::string> descricoes = {{"A", "AUTORIZADO"}, {"E", "ENCERRADO"}};
    for (Por por : {Por::IdDaNota, Por::ChaveDaNota, Por::CTe})
        for (const char* situacao : {"D", "C", "A", "E"}) {
            const std::string nome =
                std::string(por == Por::CTe ? "CT-e" : por == Por::IdDaNota ? "NF-e pelo id" : "NF-e pela chave") +
                " em MDF-e " + situacao;
            // The loop adds rows without removing any, so each combination has an MDF-e and a
            // document of its own.
            const long long m = mdfe(situacao);
            // The id that does not apply stays zero and is passed to the check as such.
            long long idCte = 0, idNota = 0;
            if (por == Por::CTe) {
                idCte = cte();
                documento(m, 1, cid, Variant(idCte));
            } else {
                idNota = *fx.nota({.empresa = e_, .nfe = true, .situacaoNfe = "A", .emitente = 1}).nfe;
                const Variant chave =
                    banco.valor("SELECT CHAVE_ACESSO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Variant(idNota)});
                // With a null key the link by key would not exist, and the states expected to pass
                // would do so for the wrong reason.
                ASSERT_FALSE(chave.isNull()) << nome;
                // Only one of the two is stored, so the id case cannot succeed through the key,
                // nor the other way round.
                if (por == Por::IdDaNota) documento(m, 3, cid, {}, {}, Variant(idNota));
                else documento(m, 3, cid, {}, chave);
            }
            db::Query q("Q_MDFeDocumentos");
            framework::NaConexaoModulo(q);
            q.setSql(SQL_eDoc_MDFeDocumentos);
            // Authorised and closed are the two states that forbid the cancellation.
            const bool emVigor = std::string("AE").find(situacao) != std::string::npos;
            EXPECT_EQ(EDoc::verificarVinculoMDFe(q, static_cast<double>(idCte), static_cast<double>(idNota)), emVigor)
                << nome;
            if (emVigor) {
                // The query is still on the blocking MDF-e, so the caller can read its state's
                // description. Only A and E are in the map, and at() would throw for any other
                // state.
                EXPECT_EQ(q.fieldByName("DESCRICAO_SITUACAO").asString(), descricoes.at(situacao)) << nome;
            }
        }
}

// The MDF-e of a shipping list, for its tab: those of its master list when
// it has one, else its own.
TEST_F(PaginaMDFe, MDFeDoRomaneioOuDoMestre) {
    // Three lists: 6100 is a master, 6101 belongs to it, and 6102 stands alone. List 6101 has no
    // MDF-e of its own, so its result can come only through the master.
    banco.executa("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA) VALUES (6100, :1)", {Variant(e_)});
    banco.executa("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO_MESTRE) "
                  "VALUES (6101, :1, 6100)",
                  {Variant(e_)});
    banco.executa("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA) VALUES (6102, :1)", {Variant(e_)});
    const long long doMestre = mdfe(), proprio = mdfe();
    banco.executa("UPDATE VELTA_FIS.MDFE SET SEQUENCIAL_ROMANEIO = 6100 WHERE ID_MDFE = :1", {Variant(doMestre)});
    banco.executa("UPDATE VELTA_FIS.MDFE SET SEQUENCIAL_ROMANEIO = 6102 WHERE ID_MDFE = :1", {Variant(proprio)});
    struct Caso {
        int romaneio;
        long long esperado;
    };
    // The last case asks for the master itself: having no master above it, it falls back to its
    // own MDF-e.
    for (const Caso& c : {Caso{6101, doMestre}, Caso{6102, proprio}, Caso{6100, doMestre}}) {
        criaTela();
        // Hidden beforehand, so that a visible tab afterwards is the work of verificarMDFeViagem.
        tela->TabSheetMDFe->setTabVisible(false);
        tela->paginaMDFe().verificarMDFeViagem(c.romaneio, 0);
        EXPECT_TRUE(tela->TabSheetMDFe->tabVisible()) << c.romaneio;
        db::Query* q = tela->paginaMDFe().Q_MDFe;
        // The reads below need an open query.
        ASSERT_TRUE(q->active()) << c.romaneio;
        EXPECT_EQ(q->recordCount(), 1) << c.romaneio;
        EXPECT_EQ(q->fieldByName("ID_MDFE").asInteger(), c.esperado) << c.romaneio;
        tela->free();
        tela = nullptr;
    }
}

TEST_F(PaginaMDFe, LinhaCom999TemAChaveNoPrimeiroCampo) {
    // The answer scripted here starts with the key, where other answers in these tests start with
    // a protocol number. The send must recognise the key there and go on to query that document.
    const long long id = mdfe();
    abrirMDFe({id});
    const std::string chave = valorM(id, "CHAVE_ACESSO");
    gateway.falha("mdfe/envia", Falha{.resposta = Resposta::ComoDada, .texto = chave + "|999|Rejeição: Erro não catalogado"});
    enviar();
    bool consultou = false;
    // Looks for a query that names this key; a consultation of another document would not count.
    for (const auto& q : gateway.requisicoes())
        if (q.caminho == "mdfe/consulta" && q.query.find(chave) != std::string::npos) consultou = true;
    EXPECT_TRUE(consultou);
}

TEST_F(PaginaMDFe, RejeitadaNoEnvioFicaEmProcessamento) {
    // A rejection at sending neither authorises the MDF-e nor returns it to typing. It stays in
    // processing, and the code and reason appear in the log.
    const long long id = mdfe();
    abrirMDFe({id});
    gateway.roteiro(valorM(id, "CHAVE_ACESSO"), Roteiro{.resultado = Resultado::Rejeitada, .codigo = "611",
                                                         .motivo = "Rejeição: Existe MDF-e não encerrado"});
    enviar();
    EXPECT_EQ(valorM(id, "SITUACAO"), "P");
    const auto l = log();
    EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const std::string& s) {
        return s.rfind("MDFe: ", 0) == 0 && s.find("611") != std::string::npos;
    })) << ::testing::PrintToString(l);
}

TEST_F(PaginaMDFe, ChaveEmBrancoParaOLote) {
    // One MDF-e without a key stops the batch before the request, even though the other is
    // complete.
    const long long a = mdfe(), b = mdfe();
    banco.executa("UPDATE VELTA_FIS.MDFE SET CHAVE_ACESSO = NULL WHERE ID_MDFE = :1", {Variant(b)});
    abrirMDFe({a, b});
    enviar();
    EXPECT_EQ(pedidos("mdfe/envia"), 0);
    EXPECT_EQ(log().back(), "Atenção! A Chave de acesso não foi gerada corretamente!");
    EXPECT_EQ(valorM(a, "SITUACAO"), "P");   // set before its text; the resolve settles it
}

// ---- Resolve, cancellation, closing, drivers, observations -----------------------------

class EventosMDFe : public PaginaMDFe {
protected:
    // An authorised MDF-e that the gateway holds.
    long long autorizada(const std::string& situacaoGateway = "AUTORIZADA") {
        // Builds both sides alike: the row in state A and the gateway's document share key, number
        // and protocol. A row made by mdfe("A") alone would be unknown to the gateway.
        const long long id = mdfe("A");
        banco.executa("UPDATE VELTA_FIS.MDFE SET NUMERO_PROTOCOLO = '958240000001' WHERE ID_MDFE = :1", {Variant(id)});
        gateway.documento(DocumentoFalso{.tipo = "mdfe", .chave = valorM(id, "CHAVE_ACESSO"),
                                         .numero = valorM(id, "NUMERO_DOCUMENTO"), .serie = "1",
                                         .situacao = situacaoGateway, .cstat = "100",
                                         .motivo = "Autorizado o uso do MDF-e", .protocolo = "958240000001"});
        return id;
    }
    // Gives the gateway a document for an existing row, in the state wanted and without a
    // protocol. The row itself is not touched, so the two sides may disagree on purpose.
    void pendente(long long id, const std::string& situacao, const std::string& motivo) {
        gateway.documento(DocumentoFalso{.tipo = "mdfe", .chave = valorM(id, "CHAVE_ACESSO"),
                                         .numero = valorM(id, "NUMERO_DOCUMENTO"), .serie = "1",
                                         .situacao = situacao, .cstat = "105", .motivo = motivo});
    }
    // Replaces the cancellation dialog with one that fills in the justification and reports
    // acceptance. It is set on the current screen, so call it after abrirMDFe. The text is
    // captured by copy because the function runs after this call has returned.
    void dialogo(const std::string& justificativa) {
        tela->dialogoCancelamento = [justificativa](EDoc::TelaEDoc& t, const std::string&) {
            t.dadosCancelamento(justificativa, "", 0, 0, 0, true);
            return true;
        };
    }
    // The answer to the question is registered before the call, since the question comes up while
    // it runs. encerrar works the same way.
    void cancelar() {
        ui.onMessage("Deseja realmente Cancelar esta(s) MDFe(s)?").answer(ui::mrYes);
        tela->paginaMDFe().cancelarMDFeFacade();
    }
    void encerrar() {
        ui.onMessage("Deseja realmente Encerrar esta(s) MDFe(s)?").answer(ui::mrYes);
        tela->paginaMDFe().encerrarFacade();
    }
    // Returns the field from the first request to that path, or an empty string if there was none.
    // After several requests to one path the later ones are not seen, so clear the requests first
    // where that matters.
    std::string campo(const std::string& caminho, const char* nome) {
        for (const auto& q : gateway.requisicoes())
            if (q.caminho == caminho) return q.campo(nome);
        return {};
    }
    // Creates a person and an employee that share one id, which is returned and serves as the
    // driver's code. CODIGO_ENTIDADE is 70000 higher, so code that mixed up the two columns would
    // not find the driver.
    long long motorista(const std::string& nome, const std::string& cpf) {
        const long long entidade = banco.valor("SELECT VELTA_VEN.SQ_ENTIDADE.NEXTVAL FROM DUAL").toInt();
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, TIPO_PESSOA) "
                      "VALUES (:1, :1 + 70000, :2, :3, 'F')",
                      {Variant(entidade), Variant(nome), Variant(cpf)});
        banco.executa("INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE, CODIGO_FUNCAO) "
                      "VALUES (:1, :2, :1, 9)",
                      {Variant(entidade), Variant(nome)});
        return entidade;
    }
};

// A CT-e or an MDF-e that a send left in processing while the gateway holds
// nothing of it (the send was refused, or the gateway lost it in a restart)
// is brought back to typing by one resolve, without a discard the gateway
// would refuse.
TEST_F(EventosMDFe, ResolveDoQueOGatewayNaoTemVoltaADigitacao) {
    struct Caso {
        const char* nome;
        bool mdfe;
        bool recusado;   // the send refused; otherwise left in processing and the gateway restarted
    };
    const std::vector<Caso> casos = {
        {"CT-e, envio recusado", false, true},
        {"CT-e, gateway reiniciado", false, false},
        {"MDF-e, envio recusado", true, true},
        {"MDF-e, gateway reiniciado", true, false},
    };
    for (const Caso& c : casos) {
        const long long id = c.mdfe ? mdfe() : cte();
        const std::string tipo = c.mdfe ? "mdfe" : "cte";
        const std::string chaveDoc = c.mdfe ? valorM(id, "CHAVE_ACESSO") : chave(id);
        // Reads the state from the right table on each call, so the same lambda serves before and
        // after the resolve.
        auto situacao = [&] { return c.mdfe ? valorM(id, "SITUACAO") : valor(id, "SITUACAO"); };
        gateway.limpaFalhas();
        gateway.limpaRequisicoes();
        // Two ways to the same local state: the gateway refuses the send, or it accepts the
        // document and leaves it in processing.
        if (c.recusado)
            gateway.falha(tipo + "/envia", Falha{.nome = "EspdManTx2Exception", .texto = "Arquivo TX2 inválido"});
        else
            gateway.roteiro(chaveDoc, Roteiro{.resultado = Resultado::EmProcessamento});
        if (c.mdfe) abrirMDFe({id});
        else abrirCTe({id});
        tela->btnAtualizaStatus->setEnabled(false);
        if (c.mdfe) tela->paginaMDFe().enviarMDFe(tela->paginaMDFe().selecionarMDFe());
        else tela->cte().enviarCTe(tela->selecionarCTe());
        // The resolve is only meaningful from processing, so a case that did not get there ends
        // the test.
        ASSERT_EQ(situacao(), "P") << c.nome;
        if (c.recusado) {
            const auto l = log();
            EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const std::string& s) {
                return s.find("Arquivo TX2 inválido") != std::string::npos;
            })) << c.nome << ::testing::PrintToString(l);
        } else {
            // Stands for the restart: the gateway forgets a document it had accepted.
            gateway.esqueceDocumentos();
        }
        // The fault set for the send must not affect the resolve, and the send's requests must not
        // be counted with it.
        gateway.limpaFalhas();
        gateway.limpaRequisicoes();
        if (c.mdfe) tela->paginaMDFe().resolverMDFeSelecionados(tela->paginaMDFe().selecionarMDFe());
        else resolver();
        EXPECT_EQ(situacao(), "D") << c.nome << ::testing::PrintToString(log());
        EXPECT_EQ(pedidos(tipo + "/resolve"), 1) << c.nome;
        // The gateway would refuse to discard a document it does not hold, so none may be
        // attempted.
        EXPECT_EQ(pedidos(tipo + "/descarta"), 0) << c.nome;
        for (const std::string& l : log())
            EXPECT_EQ(l.find("Resposta inesperada"), std::string::npos) << c.nome << ": " << l;
        tela->free();
        tela = nullptr;
    }
}

// Four outcomes of a resolve. In contingency mode nothing is asked; an authorised document is
// settled by the query alone, with no resolve request; a missing handle takes one resolve and
// returns to typing; a rejected one is discarded and returns to typing.
TEST_F(EventosMDFe, Resolve) {
    struct Caso {
        const char* nome;
        int forma;                     // the mode selector's item
        std::string situacaoGateway;   // "" : the gateway never had it
        std::optional<Falha> falha;
        std::string situacao;          // afterwards
        int resolves, descartes;
    };
    const std::vector<Caso> casos = {
        {"contingência", 1, "RECEBIDA", std::nullopt, "P", 0, 0},
        {"autorizada por chave", 0, "AUTORIZADA", std::nullopt, "A", 0, 0},
        {"sem handle", 0, "RECEBIDA", Falha{.nome = "EspdManCTeHandleNotFoundException", .texto = "Handle"}, "D", 1, 0},
        {"rejeitada", 0, "REJEITADA", std::nullopt, "D", 0, 1},
    };
    for (const Caso& c : casos) {
        const long long id = mdfe("P");
        // Starts from form 2 so that the return to form 1, checked below, is a visible change.
        banco.executa("UPDATE VELTA_FIS.MDFE SET FORMA_EMISSAO = 2 WHERE ID_MDFE = :1", {Variant(id)});
        pendente(id, c.situacaoGateway,
                 c.situacaoGateway == "REJEITADA"    ? "Rejeição: Chave inválida"
                 : c.situacaoGateway == "AUTORIZADA" ? "Autorizado o uso do MDF-e"
                                                     : "Lote em processamento");
        gateway.limpaFalhas();
        // Only the third case sets a fault, and it concerns the resolve request, not the query
        // that comes before it.
        if (c.falha) gateway.falha("mdfe/resolve", *c.falha);
        gateway.limpaRequisicoes();
        abrirMDFe({id});
        tela->btnAtualizaStatus->setEnabled(false);
        tela->comboModo->setItemIndex(c.forma);
        // The message is expected only outside the normal mode; the row then has to stay in
        // processing with no request made.
        if (c.forma != 0) ui.onMessage("Atenção! Somente é possível utilizar o Resolve no modo Normal!").answer(ui::mrOk);
        tela->paginaMDFe().resolverMDFeSelecionados(tela->paginaMDFe().selecionarMDFe());
        EXPECT_EQ(valorM(id, "SITUACAO"), c.situacao) << c.nome;
        EXPECT_EQ(pedidos("mdfe/resolve"), c.resolves) << c.nome;
        EXPECT_EQ(pedidos("mdfe/descarta"), c.descartes) << c.nome;
        if (c.situacao == "D") {
            // Going back to typing also undoes the contingency form, so the next send starts as a
            // normal one.
            EXPECT_EQ(valorM(id, "FORMA_EMISSAO"), "1") << c.nome;
        }
        tela->free();
        tela = nullptr;
    }
}

TEST_F(EventosMDFe, CancelamentoAvisaAEncerradaECancelaAsOutras) {
    // The closed MDF-e sits between the two authorised ones, so the test shows that the loop goes
    // on after warning about it.
    const long long a = autorizada(), e = mdfe("E"), b = autorizada();
    abrirMDFe({a, e, b});
    dialogo("Viagem não realizada");
    ui.onMessage("Atenção! Somente é permitido cancelar uma MDFe na situação \"Autorizada\"!").answer(ui::mrOk);
    cancelar();
    for (long long id : {a, b}) {
        EXPECT_EQ(valorM(id, "SITUACAO"), "C") << id;
        EXPECT_FALSE(valorM(id, "NUMERO_PROTOCOLO_CANCELAMENTO").empty());
        EXPECT_EQ(valorM(id, "JUSTIFICATIVA_CANCELAMENTO"), "Viagem não realizada");
        // The user recorded is the database session's, trimmed of padding.
        EXPECT_EQ(valorM(id, "USUARIO_CANCELAMENTO"), banco.valor("SELECT TRIM(USER) FROM DUAL").toString());
    }
    EXPECT_EQ(valorM(e, "SITUACAO"), "E");
    EXPECT_FALSE(campo("mdfe/cancela", "DHEvento").empty());
}

// In both cases the cancellation is uncertain: one answer lacks the authorising outcome and the
// other never arrives. The MDF-e must wait in processing, without a cancellation protocol, until a
// resolve settles it.
TEST_F(EventosMDFe, RespostasDoCancelamento) {
    struct Caso {
        const char* nome;
        Falha falha;
    };
    for (const Caso& c : {Caso{"101", Falha{.resposta = Resposta::ComoDada, .texto = "958|101|Cancelamento homologado"}},
                          Caso{"conexão cortada", Falha{.resposta = Resposta::ConexaoCortada}}}) {
        const long long id = autorizada();
        gateway.limpaFalhas();
        gateway.falha("mdfe/cancela", c.falha);
        abrirMDFe({id});
        dialogo("Erro");
        cancelar();
        EXPECT_EQ(valorM(id, "SITUACAO"), "P") << c.nome;
        EXPECT_TRUE(valorM(id, "NUMERO_PROTOCOLO_CANCELAMENTO").empty()) << c.nome;
        if (c.nome == std::string("101")) {
            EXPECT_EQ(log().back(), "Cancelamento homologado");
        }
        tela->free();
        tela = nullptr;
    }
}

TEST_F(EventosMDFe, Encerramento) {
    // The closing event reports the company's state and municipality, and the fields checked below
    // must carry these two values.
    banco.executa("UPDATE VELTA_FIS.EMPRESA SET CODIGO_UF = 35, CODIGO_MUNICIPIO = 3550308 WHERE CODIGO_EMPRESA = :1",
                  {Variant(e_)});
    struct Caso {
        const char* nome;
        std::optional<Falha> falha;
        bool gatewayMantemA;
        std::string situacao;
    };
    // The third case shows that an accepted event is not enough: while the query by key still
    // reads the MDF-e as authorised, the row stays in A.
    for (const Caso& c : {Caso{"aceito", std::nullopt, false, "E"},
                          Caso{"recusado", Falha{.texto = "Rejeição: evento duplicado"}, false, "A"},
                          Caso{"gateway ainda em A", std::nullopt, true, "A"}}) {
        const long long id = autorizada();
        gateway.limpaFalhas();
        if (c.falha) gateway.falha("mdfe/encerra", *c.falha);
        // The event accepted, and the query by key still reading it authorised.
        if (c.gatewayMantemA)
            gateway.falha("mdfe/consulta",
                          Falha{.resposta = Resposta::ComoDada,
                                .texto = "958240000001|" + valorM(id, "CHAVE_ACESSO") +
                                         "|100|Autorizado o uso do MDF-e|AUTORIZADA||||19/12/2026 08:00:00|" +
                                         valorM(id, "NUMERO_DOCUMENTO") + "|1||||"},
                          valorM(id, "CHAVE_ACESSO"));
        gateway.limpaRequisicoes();
        abrirMDFe({id});
        tela->btnAtualizaStatus->setEnabled(false);
        // Only the refused event brings up a message. The text is matched in part because the
        // gateway's reason is joined to it.
        if (c.falha && !c.gatewayMantemA) ui.onMessageContaining("Ocorreu um erro durante o Encerramento").answer(ui::mrOk);
        encerrar();
        EXPECT_EQ(valorM(id, "SITUACAO"), c.situacao) << c.nome << ::testing::PrintToString(log());
        if (c.situacao == "E") {
            EXPECT_FALSE(valorM(id, "NUMERO_PROTOCOLO_ENCERRAMENTO").empty());
            EXPECT_EQ(campo("mdfe/encerra", "CodUfEncerramento"), "35");
            EXPECT_EQ(campo("mdfe/encerra", "CodMunicipioEncerramento"), "3550308");
            // Compared with the database's date, in year-month-day order.
            EXPECT_EQ(campo("mdfe/encerra", "DataEncerramento"),
                      banco.valor("SELECT TO_CHAR(SYSDATE, 'YYYY-MM-DD') FROM DUAL").toString());
        }
        // The send button must be usable again after every outcome, including the refusal.
        EXPECT_TRUE(tela->btnEnvia->enabled()) << c.nome;
        tela->free();
        tela = nullptr;
    }
}

TEST_F(EventosMDFe, CondutorIncluidoAteAPrimeiraNaoAutorizada) {
    const long long a = autorizada(), e = mdfe("E");
    // The name holds & and =, the separators of form fields. Unless it is encoded in the request,
    // the gateway would read a cut-off name.
    const long long codigo = motorista("A&B=C", "123.456.789-09");
    abrirMDFe({a, e});
    // Takes the place of the driver search and returns the code created above.
    tela->paginaMDFe().ganchosMDFe.escolherCondutor = [codigo] { return Variant(static_cast<double>(codigo)); };
    ui.onMessage("Atenção! Somente é permitido inserir um novo condutor para uma MDFe na situação \"Autorizada\"!")
        .answer(ui::mrOk);
    tela->paginaMDFe().btnInserirCondutorClick(tela->btnInserirCondutor);
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = :1", {Variant(a)}), 1);
    // The closed MDF-e stops the operation with a message and gets no driver, while the one before
    // it keeps the driver already added.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = :1", {Variant(e)}), 0);
    EXPECT_EQ(banco.valor("SELECT NOME FROM VELTA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = :1", {Variant(a)}).toString(),
              "A&B=C");
    EXPECT_EQ(pedidos("mdfe/inccond"), 1);
    EXPECT_EQ(campo("mdfe/inccond", "NomeCondutor"), "A&B=C");
    // The gateway's own record is checked too, so the driver exists on both sides.
    EXPECT_EQ(gateway.consulta(valorM(a, "CHAVE_ACESSO"))->condutores.size(), 1u);
    EXPECT_EQ(valorM(a, "SITUACAO"), "A");
}

TEST_F(EventosMDFe, ObservacoesSoEmDigitacao) {
    const long long id = autorizada();
    abrirMDFe({id});
    // The button is available even for an authorised MDF-e; the state is checked only on the
    // click.
    EXPECT_TRUE(tela->paginaMDFe().btnObservacaoMDFe->visible());
    ui.onMessage("Somente é permitido alterar observações de MDFe em digitaçao!").answer(ui::mrOk);
    tela->paginaMDFe().btnObservacaoMDFeClick(tela->paginaMDFe().btnObservacaoMDFe);
}

// The editor on the MDF-e page writes the text into every MDF-e of the
// page's selection, not into an emptied selection of notes.
TEST_F(EventosMDFe, ObservacoesGravadasNosMDFeSelecionados) {
    const long long a = mdfe(), b = mdfe();
    abrirMDFe({a, b});
    // Runs while the editor is open. The cast is to a reference, so a form of another type throws
    // instead of giving a null pointer.
    ui.onModal("F_eDocObservacao").run([](ui::Form& f) {
        auto& d = dynamic_cast<TF_eDocObservacao&>(f);
        EXPECT_FALSE(d.DBMemoObservacoes->readOnly());
        d.DBMemoObservacoes->setText("Viagem com escolta");
        // The text reaches the rows through the form's own save button, as it would for a user.
        d.B_Grava->click();
    });
    tela->paginaMDFe().btnObservacaoMDFeClick(tela->paginaMDFe().btnObservacaoMDFe);
    EXPECT_EQ(valorM(a, "INFORMACAO_COMPLEMENTAR"), "Viagem com escolta");
    EXPECT_EQ(valorM(b, "INFORMACAO_COMPLEMENTAR"), "Viagem com escolta");
}

// Print and preview: the one in typing with form 1 is refused, the authorised
// one printed by the gateway and, in the preview, downloaded and opened.
TEST_F(EventosMDFe, ImpressaoEVisualizacao) {
    const long long a = autorizada(), d = mdfe();
    abrirMDFe({a, d});
    std::vector<std::string> abertos;
    // Records the path instead of starting a viewer. The vector is captured by reference and has
    // to outlive the clicks below.
    tela->abreArquivo = [&abertos](const std::string& f) {
        abertos.push_back(f);
        return true;
    };
    // The message names only the refused document and is compared whole, with its lone carriage
    // return.
    const std::string recusa = "Os Documentos " + valorM(d, "NUMERO_DOCUMENTO") +
                               " não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!\r"
                               "OS outros Documentos Selecionados foram impressos!";
    ui.onMessage(recusa).answer(ui::mrOk);
    tela->btnImprime->click();
    // Two documents are selected but one request is made, the one for the authorised MDF-e.
    EXPECT_EQ(pedidos("mdfe/imprime"), 1);
    // Registered again because the preview repeats the same check and the same message.
    ui.onMessage(recusa).answer(ui::mrOk);
    tela->btnPreview->click();
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(tela->GetNomeDiretorioTemp()) /
                                        (valorM(a, "CHAVE_ACESSO") + ".pdf")));
    ASSERT_EQ(abertos.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(abertos.front()));
    // The opened file has a name starting with MDFe, while the PDF checked above is named by the
    // key, which starts with digits.
    EXPECT_EQ(std::filesystem::path(abertos.front()).filename().string().rfind("MDFe", 0), 0u);
}

// The printer the user chose among the gateway's is the one the MDF-e is
// printed on; an MDF-e in typing under contingency has its image too.
TEST_F(EventosMDFe, ImpressaoNaImpressoraEscolhida) {
    const long long a = autorizada(), contingencia = mdfe();
    // Form 2 is what sets this one apart from the MDF-e in typing that the previous test sees
    // refused.
    banco.executa("UPDATE VELTA_FIS.MDFE SET FORMA_EMISSAO = 2 WHERE ID_MDFE = :1", {Variant(contingencia)});
    pendente(contingencia, "CONTINGENCIA", "Emitido em contingência");
    // The printers are one text separated by semicolons, so 'A;B' must give the combo box two
    // items.
    banco.executa("UPDATE VELTA_NFE.PARAMETROS SET IMPRESSORAS_EDOC = 'A;B'");
    abrirMDFe({a, contingencia});
    tela->CheckUtilizaImpressaoEdoc->setChecked(true);
    // The handler is called outright, so the test does not depend on setChecked raising the click
    // event.
    tela->CheckUtilizaImpressaoEdocClick(tela->CheckUtilizaImpressaoEdoc);
    ASSERT_EQ(tela->ComboBoxImpressoras->items().count(), 2);
    // Index 1 is the second printer, B. Choosing it rather than the first shows that the choice is
    // really used.
    tela->ComboBoxImpressoras->selectItem(1);
    ui.onMessage("Documentos impressos na impressora padrão!").answer(ui::mrOk);
    tela->btnImprime->click();
    // Both documents are printed. Stopping here on any other count keeps the loop below from
    // passing over no requests at all.
    ASSERT_EQ(pedidos("mdfe/imprime"), 2);
    for (const auto& q : gateway.requisicoes()) {
        if (q.caminho == "mdfe/imprime") {
            EXPECT_EQ(q.campo("Impressora"), "B");
        }
    }
}

} // namespace

