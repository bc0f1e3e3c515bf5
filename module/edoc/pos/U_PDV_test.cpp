// The point-of-sale interface on the fixture database: its set-up from the
// point-of-sale rows, the coupon state writers on the program's connection,
// the operation log by origin and the calls from a second thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/format.h"
#include "db/transaction.h"
#include "edoc/pos/U_PDV.h"
#include "edoc/pos/testing/FixturePDV.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "ui/application.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/testing/fixture.h"

namespace {

using ClienteEDoc::TTipoConexao;
using ClienteEDoc::testing::ManagerEDocFalso;
using core::Variant;
using PDV::EstiloLinha;
using PDV::InterfacePDV;
using PDV::TOrigemEnvio_Log;
using PDV::testing::BancoPDV;
using PDV::testing::Cupom;
using PDV::testing::ParametrosEmpresa;
using PDV::testing::PontoVenda;

constexpr const char* kSenha = "Senha#Pdv-77";

// Starts the fake gateway but creates no company, so each test writes the settings it needs before
// building its own interface on the point-of-sale connection.
class InterfacePDVTeste : public framework::testing::TelaTeste {
protected:
    InterfacePDVTeste() : pdv(banco) {
        gateway.credenciais("GRUPOPDV", "pdv", kSenha);
        gateway.guardaRequisicoes(true);
        gateway.iniciar();
    }
    // Complete settings that reach the running gateway. Tests that need a fault spoil one field of
    // the copy returned.
    ParametrosEmpresa parametros(int empresa = 1) {
        ParametrosEmpresa p;
        p.empresa = empresa;
        p.porta = std::to_string(gateway.porta());
        p.senha = kSenha;
        return p;
    }
    // Gives Null a visible text, so an expectation can tell a column that was not written from one
    // holding a value.
    std::string texto(long long id, const char* coluna) {
        const Variant v = pdv.coluna(id, coluna);
        return v.isNull() ? std::string("<null>") : v.toString();
    }

    ManagerEDocFalso gateway;
    BancoPDV pdv;
};

// ---- Set-up ------------------------------------------------------------------------------

TEST_F(InterfacePDVTeste, SetUpRaisesTheFirstBlankSettingInOrder) {
    struct Caso {
        const char* nome;
        // The lambdas below capture nothing, so they convert to a plain function pointer.
        void (*muda)(ParametrosEmpresa&);
        const char* mensagem;
    };
    // Blank means spaces and tabs as well as empty text. The case with both group and user blank
    // fixes the order of the checks: the group is reported.
    const Caso casos[] = {
        {"host", [](ParametrosEmpresa& p) { p.host = "   "; }, "Atenção! Host não configurado!"},
        {"porta", [](ParametrosEmpresa& p) { p.porta = "  "; }, "Atenção! Porta não configurada!"},
        {"grupo and user", [](ParametrosEmpresa& p) { p.grupo = " "; p.usuario = ""; },
         "Atenção! Grupo não configurado!"},
        {"usuario", [](ParametrosEmpresa& p) { p.usuario = "\t"; }, "Atenção! Usuario não configurado!"},
        {"senha", [](ParametrosEmpresa& p) { p.senha = "  "; }, "Atenção! Senha não configurada!"},
        {"delimitador", [](ParametrosEmpresa& p) { p.delimitador = " "; }, "Atenção! Delimitador não configurado!"},
    };
    int empresa = 10;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new company for each case, 11 to 16, so the row of one case cannot serve another.
        ParametrosEmpresa p = parametros(++empresa);
        c.muda(p);
        pdv.empresa(p);
        InterfacePDV i(pdv.conexao());
        try {
            i.setarParametrosEDocNFCe(empresa, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
            ADD_FAILURE() << "no error raised";
        } catch (const core::Exception& e) {
            // The whole text is compared, so nothing may be added around the message on its way to
            // the caller.
            EXPECT_EQ(e.what(), std::string(c.mensagem));
        }
        EXPECT_TRUE(ui.messages().empty()) << "raised to the caller, never shown";
        // The refused settings leave no address behind on a new interface.
        EXPECT_EQ(i.ServerURL(), "");
    }
}

TEST_F(InterfacePDVTeste, PointOfSaleRowSetsAddressCookieAndSettings) {
    // The company's own e-document row points elsewhere: the point of sale's
    // row wins, and the cookie carries the point-of-sale company's CNPJ.
    suitedb::testing::Fixture fx(banco.database());
    const int e = fx.empresa({.cnpj = "44.555.666/0001-99"});
    banco.executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, "
                  "EDOC_GRUPO, EDOC_SENHA, EDOC_DELIMITADOR) VALUES (:1, 'outro', '10.9.9.9', 1, 'G', 'xxxxx', ';')",
                  {Variant(e)});
    ParametrosEmpresa p = parametros(e);
    // Differs from the CNPJ of the company's own record, so the cookie shows which of the two was
    // used.
    p.cnpj = "77.888.999/0001-00";
    // Inserted as 5, 3, 7 so that the lowest number is neither the first nor the last row. Number
    // 3 has contingency type 0 and number 7 has its own type and reason.
    pdv.empresa(p, {PontoVenda{.sequencial = 5, .impressora = "IMP-5", .formaImpressao = "L"},
                    PontoVenda{.sequencial = 3, .impressora = "IMP-3", .formaImpressao = "P",
                               .tipoEmissaoContingencia = 0},
                    PontoVenda{.sequencial = 7, .impressora = "IMP-7", .tipoEmissaoContingencia = 6,
                               .contingenciaMotivo = "Queda de energia"}});
    struct Caso {
        double pdv;
        const char* impressora;
        const char* forma;
        int tipoContingencia;
        const char* motivo;
    };
    // Asking for point of sale 0 yields the row of number 3. Its contingency type 0 is replaced by
    // 9 with the automatic reason, while number 7 keeps its 6 and "Queda de energia".
    const Caso casos[] = {
        {5, "IMP-5", "L", 9, "Contingência OFFLINE configurada automaticamente pelo sistema"},
        {0, "IMP-3", "P", 9, "Contingência OFFLINE configurada automaticamente pelo sistema"},
        {7, "IMP-7", "E", 6, "Queda de energia"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pdv);
        InterfacePDV i(pdv.conexao());
        i.setarParametrosEDocNFCe(e, TTipoConexao::tcDBE, c.pdv, TOrigemEnvio_Log::oeThreadEnvio);
        EXPECT_EQ(i.ServerURL(), "http://127.0.0.1:" + std::to_string(gateway.porta()));
        EXPECT_EQ(i.delimitador(), "|");
        EXPECT_EQ(i.fOrigemEnvioNota, TOrigemEnvio_Log::oeThreadEnvio);
        EXPECT_EQ(i.parametros().impressora, c.impressora);
        EXPECT_EQ(i.parametros().formaImpressao, c.forma);
        EXPECT_EQ(i.parametros().tipoEmissaoContingencia, c.tipoContingencia);
        EXPECT_EQ(i.parametros().contingenciaMotivo, c.motivo);
        EXPECT_EQ(i.parametros().versaoXmlNFCe, "4.00");
        EXPECT_EQ(i.parametros().serieNFe, "2");
        // The cookie carries the point-of-sale company's CNPJ and credentials.
        gateway.limpaRequisicoes();
        // The cookie can only be seen on a request, so any call will do; the status query is one
        // that needs no coupon.
        i.cliente().status(ClienteEDoc::TipoDocumento::NFCe);
        ASSERT_TRUE(gateway.ultima());
        // The CNPJ travels as digits alone: 77.888.999/0001-00 becomes 77888999000100.
        EXPECT_EQ(gateway.ultima()->cookie, std::string("ManagerAPIWeb=cnpj=77888999000100&grupo=GRUPOPDV&usuario=pdv&senha=") +
                                                kSenha + ";");
    }
}

TEST_F(InterfacePDVTeste, NoSettingsRowKeepsTheEarlierSetUp) {
    pdv.empresa(parametros(1));
    InterfacePDV i(pdv.conexao());
    i.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
    const std::string antes = i.ServerURL();
    ASSERT_FALSE(antes.empty());
    // Company 2 does not exist and company 1 has no point of sale 42. Neither call raises, and
    // address and origin both stay as the first set-up left them.
    for (auto [empresa, ponto] : {std::pair{2, 1.0}, std::pair{1, 42.0}}) {
        i.setarParametrosEDocNFCe(empresa, TTipoConexao::tcDBE, ponto, TOrigemEnvio_Log::oeGerenciadoreDOC);
        EXPECT_EQ(i.ServerURL(), antes);
        EXPECT_EQ(i.fOrigemEnvioNota, TOrigemEnvio_Log::oePDV);
    }
    // The company's e-document settings on the module's connection, none for company 3.
    i.setarParametrosEDocNFCe(3, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oePDV);
    EXPECT_EQ(i.ServerURL(), antes);
    // The connection type does change, even though no settings were found and the address was
    // kept.
    EXPECT_EQ(i.FtipoConexao, TTipoConexao::tcBDE);
}

TEST_F(InterfacePDVTeste, CompanySettingsSetUpTheClientWithTcBDE) {
    suitedb::testing::Fixture fx(banco.database());
    const int e = fx.empresa({.cnpj = "44.555.666/0001-99"});
    // The delimiter here is ';' while the point-of-sale settings in these tests use '|', so the
    // value read back shows which table was used.
    banco.executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, "
                  "EDOC_GRUPO, EDOC_SENHA, EDOC_DELIMITADOR) VALUES (:1, 'pdv', '127.0.0.1', :2, 'GRUPOPDV', :3, ';')",
                  {Variant(e), Variant(gateway.porta()), Variant(kSenha)});
    InterfacePDV i(pdv.conexao());
    // Point of sale 4 has no row at all; with tcBDE the company's own settings are enough.
    i.setarParametrosEDocNFCe(e, TTipoConexao::tcBDE, 4, TOrigemEnvio_Log::oePDV);
    EXPECT_EQ(i.ServerURL(), "http://127.0.0.1:" + std::to_string(gateway.porta()));
    EXPECT_EQ(i.delimitador(), ";");
}

// ---- Coupon state writers -------------------------------------------------------------------

TEST_F(InterfacePDVTeste, StateWritersCommitOnThePointOfSaleConnection) {
    pdv.empresa(parametros());
    InterfacePDV i(pdv.conexao());
    struct Caso {
        const char* nome;
        void (*escreve)(InterfacePDV&, double);
        const char* situacao;
    };
    // Each writer sets one letter. The coupons start as "I", which none of the writers uses, so an
    // unchanged row cannot pass.
    const Caso casos[] = {
        {"processamento", [](InterfacePDV& i, double id) { i.setarCupomProcessamento(id); }, "P"},
        {"digitacao", [](InterfacePDV& i, double id) { i.setarCupomDigitacao(id); }, "D"},
        {"denegado", [](InterfacePDV& i, double id) { i.setarCupomDenegado(id); }, "G"},
        {"nao transmitido", [](InterfacePDV& i, double id) { i.setarCupomNaoTransmitido(id); }, "B"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const long long id = pdv.cupom({.situacao = "I"});
        // A second coupon that must keep its "I", which catches an update without its key.
        const long long outro = pdv.cupom({.situacao = "I"});
        c.escreve(i, static_cast<double>(id));
        // Committed: the module's connection sees it.
        EXPECT_EQ(banco.valor("SELECT SITUACAO FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = :1", {Variant(id)}).toString(),
                  c.situacao);
        EXPECT_EQ(texto(outro, "SITUACAO"), "I");
    }
}

TEST_F(InterfacePDVTeste, StateWriterFailuresRaiseTheirMessageAndTheError) {
    pdv.empresa(parametros());
    InterfacePDV i(pdv.conexao());
    const long long id = pdv.cupom();
    // A trigger refusing every change of the coupon stands for a database failure.
    pdv.recusaAlteracoes("cupom bloqueado");
    struct Caso {
        const char* nome;
        // These lambdas capture the interface, the coupon and the reply, so a plain function
        // pointer would not hold them.
        std::function<void()> escreve;
        const char* prefixo;
    };
    ClienteEDoc::TRetornoManager r;
    r.protocolo = "135000000000001";
    // Each writer puts its own heading before the database error. The cancellation adds none,
    // hence its empty prefix, which leaves the "ORA-" check to do the work.
    const std::vector<Caso> casos = {
        {"P", [&] { i.setarCupomProcessamento(id); }, "Problemas ao setar a situação da NFCe para Em Processamento!\r"},
        {"D", [&] { i.setarCupomDigitacao(id); }, "Problemas ao setar a situação da NFCe para Digitação\r"},
        {"G", [&] { i.setarCupomDenegado(id); }, "Problemas ao setar a situação da NFCe para Denegada!\r"},
        {"B", [&] { i.setarCupomNaoTransmitido(id); }, "Problemas ao setar a situação da NFCe para Não Transmitido\r"},
        {"A", [&] { i.setarCupomAutorizado(id, r); }, "Ocorreu o seguinte erro ao atualizar a NFCe com autorizada: "},
        {"protocolo", [&] { i.salvarProtocoloCancelamentoCupom(id, "1"); },
         "Ocorreu o seguinte erro ao atualizar no banco de dados o XML de cancelamento: "},
        {"xml", [&] { i.GravarXMLRetornoSefaz("<a/>", "r", id); },
         "Ocorreu o seguinte erro ao gravar o XML de retorno: "},
        {"C", [&] { i.setarCupomCancelado(id, "01/02/2026 10:00:00", "m", "u"); }, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            c.escreve();
            ADD_FAILURE() << "no error raised";
        } catch (const core::Exception& e) {
            const std::string m = e.what();
            // Compares as many characters as the prefix has, since the database text after it is
            // not fixed.
            EXPECT_EQ(m.substr(0, std::string(c.prefixo).size()), c.prefixo);
            EXPECT_NE(m.find("ORA-"), std::string::npos) << m;
        }
    }
    // The stored TX2 alone swallows its failure.
    PDV::TNFCe nfce;
    nfce.id_NFCe = static_cast<double>(id);
    nfce.NFCe = {"INCLUIR"};
    // The refusing trigger is still in place, so the write fails here too, but this method keeps
    // the failure to itself.
    EXPECT_NO_THROW(i.salvarTX2Cupom(nfce));
    EXPECT_EQ(texto(id, "SITUACAO"), "D");
}

TEST_F(InterfacePDVTeste, AuthorisationStoresProtocolDateAndKey) {
    pdv.empresa(parametros());
    InterfacePDV i(pdv.conexao());
    // A fixed clock makes the fallback date for a reply without one predictable.
    core::Clock::set([] { return core::encodeDateTime(2026, 3, 4, 5, 6, 7); });
    struct Caso {
        const char* data;
        core::DateTime esperada;
    };
    // The reply's date is day first, so "10/02/2026" is 10 February. An empty date takes the
    // clock's time.
    const Caso casos[] = {
        {"10/02/2026 13:14:15", core::encodeDateTime(2026, 2, 10, 13, 14, 15)},
        {"", core::encodeDateTime(2026, 3, 4, 5, 6, 7)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.data);
        const long long id = pdv.cupom({.situacao = "P"});
        ClienteEDoc::TRetornoManager r;
        r.protocolo = "135260000012345";
        r.dataAutorizacao = c.data;
        r.chaveAcesso = std::string(44, '3');
        i.setarCupomAutorizado(static_cast<double>(id), r);
        EXPECT_EQ(texto(id, "SITUACAO"), "A");
        EXPECT_EQ(texto(id, "NUMERO_PROTOCOLO"), "135260000012345");
        EXPECT_EQ(texto(id, "CHAVE_ACESSO"), std::string(44, '3'));
        EXPECT_DOUBLE_EQ(pdv.coluna(id, "DATA_AUTORIZACAO").toDouble(), c.esperada);
    }
    // Taken off again so that the fixed time does not reach the tests that run later in the same
    // process.
    core::Clock::set(nullptr);
}

TEST_F(InterfacePDVTeste, CancellationEndsWithTheCallersTransaction) {
    pdv.empresa(parametros());
    InterfacePDV i(pdv.conexao());
    struct Caso {
        bool creditoLoja;
        bool commit;
    };
    // The first two cases commit with the store credit form active and inactive; the third leaves
    // without a commit to show that the cancellation is undone with the caller's transaction.
    for (const Caso c : {Caso{true, true}, Caso{false, true}, Caso{true, false}}) {
        SCOPED_TRACE(std::to_string(c.creditoLoja) + std::to_string(c.commit));
        // Leaves a single payment form in the table, so the case's flag alone decides whether
        // store credit is active.
        pdv.executa("DELETE FROM VELTA_PDV.FORMA_PAGAMENTO");
        pdv.executa("INSERT INTO VELTA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, DESCRICAO, CODIGO_FORMA_PGTO_SEFAZ, "
                    "ATIVO) VALUES (1, 'CREDITO LOJA', '05', :1)",
                    {Variant(c.creditoLoja ? 1 : 0)});
        const long long id = pdv.cupom({.situacao = "A"});
        // The receipt starts as sent, with 1, so a reset to 0 can be noticed.
        pdv.executa("INSERT INTO VELTA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO, "
                    "VALOR, RECEBIMENTO_ENVIADO) VALUES (VELTA_PDV.SQ_CUPOM_RECEBIMENTO.NEXTVAL, :1, 1, 10, 1)",
                    {Variant(id)});
        {
            // The inner scope matters: without a commit the transaction must end, and undo the
            // writes, before the coupon is read below.
            db::Transaction t(pdv.conexao(), db::Transaction::Mode::Begin);
            // Must not commit by itself, otherwise the case without a commit would find the coupon
            // cancelled.
            i.setarCupomCancelado(static_cast<double>(id), "02/03/2026 08:09:10", "Cliente desistiu", "ANA");
            if (c.commit) t.commit();
        }
        if (!c.commit) {
            EXPECT_EQ(texto(id, "SITUACAO"), "A");
            EXPECT_EQ(texto(id, "CANCELAMENTO_MOTIVO"), "<null>");
            // The remaining checks describe a committed cancellation and do not apply after the
            // rollback.
            continue;
        }
        EXPECT_EQ(texto(id, "SITUACAO"), "C");
        EXPECT_EQ(texto(id, "CANCELAMENTO_MOTIVO"), "Cliente desistiu");
        EXPECT_EQ(texto(id, "CANCELAMENTO_USER"), "ANA");
        EXPECT_EQ(texto(id, "SITUACAO_WS_OFFLINE"), "P");
        EXPECT_DOUBLE_EQ(pdv.coluna(id, "CANCELAMENTO_DATA").toDouble(), core::encodeDateTime(2026, 3, 2, 8, 9, 10));
        // With store credit active the receipt goes back to 0, to be sent again; otherwise it
        // stays at 1.
        EXPECT_EQ(pdv.valor("SELECT RECEBIMENTO_ENVIADO FROM VELTA_PDV.CUPOM_RECEBIMENTO WHERE ID_CUPOM = :1",
                            {Variant(id)})
                      .toInt(),
                  c.creditoLoja ? 0 : 1);
    }
}

TEST_F(InterfacePDVTeste, LongTextsAndDescriptions) {
    pdv.empresa(parametros());
    InterfacePDV i(pdv.conexao());
    const long long id = pdv.cupom();
    PDV::TNFCe nfce;
    nfce.id_NFCe = static_cast<double>(id);
    nfce.NFCe = {"INCLUIR", "XNOME_C03=Padaria São João", "SALVAR"};
    i.salvarTX2Cupom(nfce);
    // Each line, the last one included, ends in a carriage return and line feed, and the accents
    // survive the round trip.
    EXPECT_EQ(texto(id, "TXT2"), "INCLUIR\r\nXNOME_C03=Padaria São João\r\nSALVAR\r\n");

    // Long enough to show that the XML is stored whole rather than cut at a text column's usual
    // limit.
    const std::string xml(70000, 'x');
    // The wrapping is taken off before storing, while the reply text beside it is kept as
    // received, separators included.
    i.GravarXMLRetornoSefaz("<![CDATA[<nfeProc>" + xml + "</nfeProc>]]>", "A|ç|retorno", static_cast<double>(id));
    EXPECT_EQ(texto(id, "XML_SEFAZ"), "<nfeProc>" + xml + "</nfeProc>");
    EXPECT_EQ(texto(id, "RETORNO_SEFAZ"), "A|ç|retorno");

    EXPECT_EQ(i.obterDescricaoSituacaoCupom("A"), "Autorizada");
    // An unknown letter gives an empty description instead of an error.
    EXPECT_EQ(i.obterDescricaoSituacaoCupom("Z"), "");
}

TEST(RemoverCDATA, TakesOffTheWrapping) {
    struct Caso {
        const char* entrada;
        const char* saida;
    };
    // The opening is recognised in any letter case, and a delimiter marker left before the closing
    // goes with it. Text without wrapping comes back as it was.
    const Caso casos[] = {
        {"<![CDATA[<nfeProc/>]]>", "<nfeProc/>"},
        {"<![cdata[<nfeProc/>\\\\linedelimiter]]>", "<nfeProc/>"},
        {"<nfeProc/>", "<nfeProc/>"},
        {"<![CDATA[texto]]>", "<![CDATA[texto"},   // no XML inside: only the closing is taken off
        {"", ""},
    };
    for (const Caso& c : casos) EXPECT_EQ(PDV::removerCDATA(c.entrada), c.saida) << c.entrada;
}

// ---- Operation log ------------------------------------------------------------------------

TEST_F(InterfacePDVTeste, CounterStoresTheMemoAsItStoodBeforeEachLine) {
    pdv.empresa(parametros());
    // The counter and the background sender share this behaviour when they run on the screen's
    // thread.
    for (TOrigemEnvio_Log o : {TOrigemEnvio_Log::oePDV, TOrigemEnvio_Log::oeThreadEnvio}) {
        InterfacePDV i(pdv.conexao());
        i.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, o);
        const long long id = pdv.cupom();
        ui::ProgressLog fita;
        // The column receives the memo as it was before this line, so what is stored runs one line
        // behind what is shown.
        i.RegistrarLogNFCe("Iniciando envio", &fita, static_cast<double>(id));
        EXPECT_EQ(texto(id, "LOG_OPERACAO_VENDA"), "<null>") << "an empty memo stores an empty text";
        // Styles the line that follows: the first was black, this one comes out green and bold.
        i.estiloLog(EstiloLinha::Sucesso);
        i.RegistrarLogNFCe("NFCe autorizada", &fita, static_cast<double>(id));
        // The second call stores the first line, with its three-space indentation and its line
        // end.
        EXPECT_EQ(texto(id, "LOG_OPERACAO_VENDA"), "   Iniciando envio\r\n");
        ASSERT_EQ(fita.logLines().size(), 2u);
        EXPECT_EQ(fita.logLines()[0].color, ui::clBlack);
        EXPECT_EQ(fita.logLines()[1].text, "   NFCe autorizada");
        EXPECT_EQ(fita.logLines()[1].color, ui::clGreen);
        EXPECT_EQ(fita.logLines()[1].style, ui::FontStyle::Bold);
        // Without a memo: the line alone, in the other column.
        i.RegistrarLogNFCe("Linha sem fita", nullptr, static_cast<double>(id));
        EXPECT_EQ(texto(id, "LOG_OPERACAO_ENVIO"), "Linha sem fita");
        EXPECT_EQ(texto(id, "LOG_OPERACAO_VENDA"), "   Iniciando envio\r\n");
    }
}

TEST_F(InterfacePDVTeste, ManagerStoresOnlyOnGravar) {
    pdv.empresa(parametros());
    InterfacePDV i(pdv.conexao());
    i.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oeGerenciadoreDOC);
    struct Caso {
        const char* guardado;   // nullptr: Null
        const char* esperado;
    };
    // The memo is appended to what the counter had stored. The third text lacks its line end, so
    // one is put in; otherwise "Sem quebra" and "Consultando" would share a line.
    const Caso casos[] = {
        {nullptr, "   Consultando\r\n   Consultado\r\n"},
        {"   Venda no caixa\r\n", "   Venda no caixa\r\n   Consultando\r\n   Consultado\r\n"},
        {"   Sem quebra", "   Sem quebra\r\n   Consultando\r\n   Consultado\r\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.guardado ? c.guardado : "null");
        const long long id = pdv.cupom();
        // Puts the earlier log in place directly, Null included, as if another program had written
        // it.
        pdv.executa("UPDATE VELTA_PDV.CUPOM SET LOG_OPERACAO_VENDA = :1 WHERE ID_CUPOM = :2",
                    {c.guardado ? Variant(std::string(c.guardado)) : Variant(), Variant(id)});
        ui::ProgressLog fita;
        i.RegistrarLogNFCe("Consultando", &fita, static_cast<double>(id));
        i.RegistrarLogNFCe("Consultado", &fita, static_cast<double>(id));
        EXPECT_EQ(texto(id, "LOG_OPERACAO_VENDA"), c.guardado ? c.guardado : "<null>") << "lines reach the memo only";
        // The word "Gravar" makes the document manager store the memo, added to the text already
        // on the coupon.
        i.RegistrarLogNFCe("Gravar", &fita, static_cast<double>(id));
        EXPECT_EQ(texto(id, "LOG_OPERACAO_VENDA"), c.esperado);
        EXPECT_EQ(fita.logLines().size(), 2u) << "Gravar is a command, not a line";
    }
}

TEST_F(InterfacePDVTeste, NoMemoAndNoCouponWritesNothing) {
    pdv.empresa(parametros());
    InterfacePDV i(pdv.conexao());
    i.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
    const long long id = pdv.cupom();
    // Neither memo nor coupon: there is nowhere to write, and the call must not raise.
    i.RegistrarLogNFCe("Consulta de status", nullptr, 0);
    ui::ProgressLog fita;
    // With a memo but coupon 0 the line is shown and not stored.
    i.RegistrarLogNFCe("Linha de moldura", &fita, 0);
    EXPECT_EQ(texto(id, "LOG_OPERACAO_ENVIO"), "<null>");
    EXPECT_EQ(texto(id, "LOG_OPERACAO_VENDA"), "<null>");
    // Looks at all coupons, in case a line was written to another row than the one created here.
    EXPECT_EQ(pdv.valor("SELECT COUNT(*) FROM VELTA_PDV.CUPOM WHERE LOG_OPERACAO_ENVIO IS NOT NULL "
                        "OR LOG_OPERACAO_VENDA IS NOT NULL").toInt(),
              0);
    EXPECT_EQ(fita.logLines().size(), 1u);
}

TEST_F(InterfacePDVTeste, LogWriteFailureRaises) {
    pdv.empresa(parametros());
    InterfacePDV i(pdv.conexao());
    const long long id = pdv.cupom();
    // Makes the log's own update fail. Unlike the stored TX2, this failure is passed on to the
    // caller.
    pdv.recusaAlteracoes("sem log");
    try {
        i.RegistrarLogNFCe("Linha", nullptr, static_cast<double>(id));
        ADD_FAILURE() << "no error raised";
    } catch (const core::Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Ocorreu o seguinte erro ao tentar gerar o log no banco de dados: ", 0), 0u);
    }
}

// ---- A second thread -------------------------------------------------------------------------

TEST_F(InterfacePDVTeste, BackgroundSenderTouchesNoWidgetAndLosesNoLine) {
    pdv.empresa(parametros());
    InterfacePDV i(pdv.conexao());
    i.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oeThreadEnvio);
    const long long id = pdv.cupom();
    ui::ProgressLog fita;
    std::string erro;
    std::thread envio([&] {
        try {
            i.RegistrarLogNFCe("Primeira", &fita, static_cast<double>(id));
            i.RegistrarLogNFCe("Segunda", &fita, static_cast<double>(id));
            // With no callback to show it, the box becomes a text on the coupon, in the column for
            // sending.
            i.mostraMensagem("Atenção! Caixa fechado.", "Aviso", ui::MB_OK, static_cast<double>(id));
            i.RegistrarLogNFCe("Terceira", &fita, static_cast<double>(id));
        } catch (const std::exception& e) {
            erro = e.what();
        }
    });
    // Waits for the thread before erro, the memo and the tables are read, so no access overlaps.
    envio.join();
    EXPECT_EQ(erro, "");
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_TRUE(fita.logLines().empty()) << "the memo is a widget of the other thread";
    // Three lines were logged but two are stored, because each call stores what stood before its
    // own line.
    EXPECT_EQ(texto(id, "LOG_OPERACAO_VENDA"), "   Primeira\r\n   Segunda\r\n");
    EXPECT_EQ(texto(id, "LOG_OPERACAO_ENVIO"), "Atenção! Caixa fechado.");
    // Brings the column up to date with the third line, which no later line had pushed through.
    i.RegistrarLogNFCe("Gravar", &fita, static_cast<double>(id));
    EXPECT_EQ(texto(id, "LOG_OPERACAO_VENDA"), "   Primeira\r\n   Segunda\r\n   Terceira\r\n");

    // With the caller's callbacks the lines and the box go through them.
    std::vector<std::string> linhas, caixas;
    // The callback receives the line ready for display, already indented.
    i.ui.escreveFita = [&](ui::ProgressLog&, const std::string& l, EstiloLinha) { linhas.push_back(l); };
    i.ui.mensagem = [&](const std::string& t, const std::string&, unsigned) {
        caixas.push_back(t);
        // Stands for the button pressed, which a box has to return.
        return 1;
    };
    std::thread outra([&] {
        i.RegistrarLogNFCe("Quarta", &fita, static_cast<double>(id));
        i.mostraMensagem("Caixa", "Aviso", ui::MB_OK, static_cast<double>(id));
    });
    outra.join();
    EXPECT_EQ(linhas, std::vector<std::string>{"   Quarta"});
    EXPECT_EQ(caixas, std::vector<std::string>{"Caixa"});
}

// Sends a text with the password through each way out: memo, both log columns, message box and
// raised error.
TEST_F(InterfacePDVTeste, PasswordNeverReachesALogOrAnError) {
    pdv.empresa(parametros());
    InterfacePDV i(pdv.conexao());
    i.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
    const long long id = pdv.cupom();
    ui::ProgressLog fita;
    // Stopping the gateway yields a genuine connection error to build the text from.
    gateway.parar();
    std::string falha;
    try {
        i.cliente().status(ClienteEDoc::TipoDocumento::NFCe);
    } catch (const std::exception& e) {
        falha = e.what();
    }
    // Without an error text the rest would test an invented message alone.
    ASSERT_FALSE(falha.empty());
    // The password is added by hand, so the checks do not depend on the connection error
    // containing it.
    const std::string comSenha = falha + " senha=" + kSenha;
    i.RegistrarLogNFCe(comSenha, &fita, static_cast<double>(id));
    i.RegistrarLogNFCe(comSenha, nullptr, static_cast<double>(id));
    i.RegistrarLogNFCe("Gravar", &fita, static_cast<double>(id));
    // Shows that the password is replaced by asterisks, with the rest of the text still delivered.
    ui.onMessageContaining("senha=****");
    i.mostraMensagem(comSenha, "Erro", ui::MB_OK, static_cast<double>(id));
    // The refusal itself quotes the password, so the database error that the writer passes on
    // contains it.
    pdv.recusaAlteracoes(std::string("recusado ") + kSenha);
    std::string erro;
    try {
        i.setarCupomDigitacao(static_cast<double>(id));
    } catch (const std::exception& e) {
        erro = e.what();
    }
    pdv.permiteAlteracoes();
    // Collects the stored, shown and raised texts for a single check.
    for (const std::string& t : {texto(id, "LOG_OPERACAO_VENDA"), texto(id, "LOG_OPERACAO_ENVIO"), fita.lines().text(),
                                 ui.messages().empty() ? std::string() : ui.messages().back(), erro}) {
        EXPECT_EQ(t.find(kSenha), std::string::npos) << t;
    }
    // An empty error would pass the loop above without proving anything.
    EXPECT_FALSE(erro.empty());
}

// ---- Server date and private folder -------------------------------------------------------------

TEST_F(InterfacePDVTeste, ServerDateAndPrivateFolder) {
    InterfacePDV i(pdv.conexao());
    const core::DateTime servidor = i.fDataServidor();
    EXPECT_GT(servidor, core::encodeDate(2020, 1, 1));
    // Compared by day, since the two readings are taken at different moments.
    EXPECT_DOUBLE_EQ(core::dateOf(i.ServerDate()), core::dateOf(servidor));
    const std::string pasta = i.GetNomeDiretorioTemp();
    ASSERT_FALSE(pasta.empty());
    EXPECT_EQ(pasta.back(), '/');
    // A second call returns the same folder rather than making another.
    EXPECT_EQ(i.GetNomeDiretorioTemp(), pasta);
    const auto perms = std::filesystem::status(pasta).permissions();
    // The folder may hold documents of the point of sale, so group and others have no access to it
    // at all.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);

    pdv.conexao().close();
    // Points the closed connection at a database that does not exist, so the next query cannot be
    // served.
    pdv.conexao().setParams({"SERVER NAME=/nao/existe/suite.db", "USER NAME=TESTE"});
    try {
        i.fDataServidor();
        ADD_FAILURE() << "no error raised";
    } catch (const core::Exception& e) {
        // A fixed message, with none of the database's own text in it.
        EXPECT_EQ(std::string(e.what()), "Erro ao buscar a Data Servidor");
    }
    EXPECT_ANY_THROW(i.ServerDate());
}

} // namespace
