// The CF-e SAT client against a scripted SAT gateway on 127.0.0.1: the TX2
// of a fixture coupon, the settings checks, the send, query, cancellation and
// printing replies, and two clients alive at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "edoc/U_TX2.h"
#include "edoc/operations/U_SAT.h"
#include "edoc/pos/testing/FixturePDV.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/testing/BancoTeste.h"
#include "net/testing/ServicoFalso.h"
#include "net/url.h"

namespace {

using ClienteEDoc::TTipoConexao;
using core::Variant;
using net::testing::Resposta;
using net::testing::ServicoFalso;
using PDV::testing::BancoPDV;
using PDV::testing::ParametrosEmpresa;
using PDV::testing::PontoVenda;
using SAT::TSAT;

// The key has 44 characters, a length the PDF test counts on: with ".pdf" it makes the last 48
// characters of the file name. The fixture coupon starts without a key, so finding this one in
// CHAVE_ACESSO shows that a reply filled the column.
const std::string kChave = "35261211222333000181590000000001231000001238";

// Gives a test one point of sale, one product, two payment forms and one coupon in situation P,
// with settings the TSAT constructor accepts. A test adds its items and receipts, scripts the
// replies on sat and reads the outcome back from the database. A client made by cliente() keeps a
// pointer to this fixture and to its connection, so it must not outlive it.
class ClienteSATTeste : public framework::testing::TelaTeste {
public:
    // The members are built before this body runs, so the port of sat is known when it is written
    // into SAT_PORTA below.
    ClienteSATTeste() : pdv(banco) {
        ParametrosEmpresa p;
        p.host = "127.0.0.1";
        // The company's own gateway gets port 1, while the point of sale gets the port of sat. A
        // request that sat records was therefore sent with the point of sale's settings and not
        // with the company's.
        p.porta = "1";
        p.senha = "Senha-Sat-1";
        // With "E" the print request names the printer and no file is downloaded. The tests about
        // the PDF change FORMA_IMPRESSAO to 'L' before they make their client, because the client
        // takes its settings when it is built.
        pdv.empresa(p, {PontoVenda{.sequencial = 1, .impressora = "IMP SAT", .formaImpressao = "E"}});
        pdv.executa("UPDATE VELTA_PDV.PDV SET SAT_IP = '127.0.0.1', SAT_PORTA = :1, SAT_SERIE = '900123456', "
                    "SAT_VERSAO = ' 0.07 ', SAT_SIGN_AC = 'SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT'",
                    {Variant(std::to_string(sat.porta()))});
        pdv.executa("UPDATE VELTA_PDV.PARAMETROS SET SAT_DELIMITADOR = '|', CNPJ_SOFTWARE_HOUSE = '16716114000172', "
                    "SAT_ID_MODELO_DOCUMENTO = 59, IDENTIFICACAO_AMBIENTE_NFCE = 1");
        pdv.executa("UPDATE VELTA_PDV.EMPRESA SET INSCRICAO_ESTADUAL = '111.111.111.111'");
        pdv.executa("INSERT INTO VELTA_PDV.CLASSIFICACAO_FISCAL VALUES (1, '1905.90.90', '17.062.00')");
        // The accented letters and the ordinal sign must come out of the TX2 as "Acao n. 5", which
        // the fixture coupon test looks for.
        pdv.executa("INSERT INTO VELTA_PDV.PRODUTO VALUES (1, 'P1', 'Ação nº 5', 'UN', 1)");
        pdv.executa("INSERT INTO VELTA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, DESCRICAO, CODIGO_FORMA_PGTO_SEFAZ, "
                    "ATIVO) VALUES (1, 'DINHEIRO', '01', 1)");
        pdv.executa("INSERT INTO VELTA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, DESCRICAO, CODIGO_FORMA_PGTO_SEFAZ, "
                    "ATIVO) VALUES (2, 'CARTAO', '03', 1)");
        cupom = pdv.cupom({.situacao = "P", .chave = "", .numero = 123});
        pdv.executa("UPDATE VELTA_PDV.CUPOM SET VALOR_TROCO = 2 WHERE ID_CUPOM = :1", {Variant(cupom)});
    }
    // Parameter :2 serves as unit, gross and total value and as the PIS and COFINS base, and :4 as
    // both CSTs. The quantity stays 1.5 and the tax values stay those of a base of 10 (7.6% of 10
    // is 0.76), so the amounts are not worked out again for another value.
    void item(const char* cst, const char* pis, double valor) {
        pdv.executa("INSERT INTO VELTA_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_PRODUTO, "
                    "CODIGO_NATUREZA_OPERACAO, QUANTIDADE, VALOR_UNITARIO, VALOR_BRUTO, VALOR_TOTAL, ORIGEM, ICMS_CST, "
                    "ICMS_ALIQUOTA, PIS_CST, PIS_BASE_CALCULO, PIS_ALIQUOTA, PIS_VALOR, COFINS_CST, "
                    "COFINS_BASE_CALCULO, COFINS_ALIQUOTA, COFINS_VALOR, VALOR_TOTAL_TRIBUTOS) VALUES "
                    "(VELTA_PDV.SQ_CUPOM_ITEM.NEXTVAL, :1, 1, 5102, 1.5, :2, :2, :2, 0, :3, 18, :4, :2, 1.65, 0.16, "
                    ":4, :2, 7.6, 0.76, 1.10)",
                    {Variant(cupom), Variant(valor), Variant(std::string(cst)), Variant(std::string(pis))});
    }
    // Writes 20 on a card, with its TEF operation, and 8 in cash. The payment forms 2 and 1 carry
    // the codes 03 and 01 that the TX2 must show.
    void recebimentos() {
        pdv.executa("INSERT INTO VELTA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO, VALOR, "
                    "ORIGEM) VALUES (1, :1, 2, 20, 'T')",
                    {Variant(cupom)});
        pdv.executa("INSERT INTO VELTA_PDV.TEF_OPERACAO VALUES (1, 1, 'CRT')");
        pdv.executa("INSERT INTO VELTA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO, VALOR, "
                    "ORIGEM) VALUES (2, :1, 1, 8, 'M')",
                    {Variant(cupom)});
    }
    // Reads the column from the database on each call, for the coupon id held at that moment. A
    // null becomes "<null>", so a test can tell it from an empty text.
    std::string col(const char* c) {
        const Variant v = pdv.coluna(cupom, c);
        return v.isNull() ? std::string("<null>") : v.toString();
    }
    // Errors of the TSAT constructor pass through to the caller, which the settings tests rely on.
    // The spooler is replaced by a recorder that accepts the file, so a test sees in impressos
    // what would have been printed.
    std::unique_ptr<TSAT> cliente() {
        auto t = std::make_unique<TSAT>(static_cast<double>(cupom), TTipoConexao::tcDBE, &pdv.conexao());
        t->imprimeArquivo = [this](const std::string& f) {
            impressos.push_back(f);
            return true;
        };
        return t;
    }
    // Builds a query reply of eleven fields: the key is the first, the status the third, the date
    // and time the fifth and sixth, the number the seventh and the description the tenth. The
    // letters fill places the tests do not look at.
    std::string consulta(const char* status) {
        return kChave + "|x|" + status + "|y|2026-12-19|103000|000123|a|b|Resultado do SAT|z";
    }
    // Gives method and path in the order the requests arrived, so a test can compare both which
    // calls were made and their sequence.
    std::vector<std::string> caminhos() {
        std::vector<std::string> r;
        for (const auto& q : sat.requisicoes()) r.push_back(q.metodo + " " + q.caminho);
        return r;
    }

    ServicoFalso sat;
    BancoPDV pdv;
    long long cupom = 0;
    std::vector<std::string> impressos;
};

TEST(ReplaceCaracteres, EveryLetterOfTheTable) {
    EXPECT_EQ(SAT::ReplaceCaracteres("áçéíóúàèìòùâêîôûãõëü"), "aceiouaeiouaeiouaoeu");
    EXPECT_EQ(SAT::ReplaceCaracteres("ÁÇÉÍÓÚÀÈÌÒÙÂÊÎÔÛÃÕËÜ"), "ACEIOUAEIOUAEIOUAOEU");
    EXPECT_EQ(SAT::ReplaceCaracteres("Ação nº 5, 1ª via"), "Acao n. 5, 1. via");
    // Characters outside the table, among them some of more than one byte, must come through
    // whole.
    EXPECT_EQ(SAT::ReplaceCaracteres("ñ ß € ok"), "ñ ß € ok");
}

TEST_F(ClienteSATTeste, TX2OfTheFixtureCoupon) {
    item("000", "01", 10);
    item("060", "03", 5);
    item("102", "49", 4);
    recebimentos();
    auto t = cliente();
    PDV::TNFCe r;
    r.id_NFCe = static_cast<double>(cupom);
    // The coupon query is handed over as the settings data set too. The composed lines end up in
    // r.NFCe, one tag to a line.
    t->GerarTX2Sat(0, r, t->form().Q_PDV_CUPOM, nullptr);
    const std::string texto = TX2::TextoTX2(r.NFCe);
    // The folder of the expected file comes from the environment; without the variable the test
    // stops here, before the null pointer would be used to build a path.
    const char* pasta = std::getenv("VELTA_PDV_TESTDATA");
    ASSERT_NE(pasta, nullptr);
    const std::string caminho = std::string(pasta) + "/cfe_sat.tx2";
    // When this variable is set, the composed text becomes the new expected file and the
    // comparison is skipped. The checks on single lines below still run.
    if (std::getenv("VELTA_REGRAVAR_DOURADOS")) {
        std::ofstream(caminho, std::ios::binary) << texto;
    } else {
        // Binary mode keeps the line ends as they are in the file, so the comparison is byte by
        // byte. A file that cannot be opened reads as empty and fails the comparison.
        std::ifstream in(caminho, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(texto, ss.str());
    }
    // Looks for a complete line, so "cMP_WA03=03" is not satisfied by a longer value that starts
    // the same way.
    const auto tem = [&](const std::string& l) { return std::find(r.NFCe.begin(), r.NFCe.end(), l) != r.NFCe.end(); };
    EXPECT_TRUE(tem("xProd_I04=Acao n. 5"));
    EXPECT_FALSE(texto.find("CPF_E03") != std::string::npos) << "a null CPF writes no tag";
    EXPECT_TRUE(tem("Impressora=IMP SAT"));
    EXPECT_TRUE(tem("cMP_WA03=03"));
    // The receipt holds 8 and VALOR_TROCO holds 2, which gives the 10.00 expected here.
    EXPECT_TRUE(tem("vMP_WA04=10.00"));   // the cash with its change
}

TEST_F(ClienteSATTeste, SettingsChecksInOrder) {
    struct Caso {
        const char* sql;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"UPDATE VELTA_PDV.PDV SET SAT_IP = NULL",
         "Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, aba SAT."},
        {"UPDATE VELTA_PDV.PARAMETROS SET SAT_DELIMITADOR = NULL",
         "O delimitador de campo utilizado na leitura do arquivo de retorno não está configurado na "
         "velta_pdv.parametros campo sat_delimitador."},
        {"UPDATE VELTA_PDV.PARAMETROS SET CNPJ_SOFTWARE_HOUSE = NULL", "O CNPJ da Software House não está parametrizado."},
        {"UPDATE VELTA_PDV.PDV SET SAT_VERSAO = NULL", "A versão do SAT utilizado não está parametrizada."},
        {"UPDATE VELTA_PDV.PARAMETROS SET SAT_ID_MODELO_DOCUMENTO = NULL",
         "O modelo de documento utilizado para o SAT não está parametrizado."},
        {"UPDATE VELTA_PDV.PDV SET SAT_SIGN_AC = NULL", "A assinatura do SAT não está parametrizada."},
        {"UPDATE VELTA_PDV.CUPOM SET CPF = '12345678909'",
         "A UF do cliente não foi informada. Por favor verifique se o CEP do cliente está cadastrado."},
    };
    // Each case breaks one more setting: the first broken one is reported.
    for (auto it = std::rbegin(casos); it != std::rend(casos); ++it) {
        SCOPED_TRACE(it->mensagem);
        // Nothing is restored between rounds. In the second round SAT_SIGN_AC is null and the CPF
        // still has no address, and the message must be the one about the signature, which shows
        // that it is checked earlier.
        pdv.executa(it->sql);
        try {
            cliente();
            ADD_FAILURE() << "no error raised";
        } catch (const core::Exception& e) {
            EXPECT_EQ(std::string(e.what()), it->mensagem);
        }
    }
}

TEST_F(ClienteSATTeste, CustomerAddressChecks) {
    pdv.executa("INSERT INTO VELTA_PDV.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, ENDERECO, BAIRRO, CIDADE, UF) VALUES "
                "(7, 'MARIA', 'RUA A', 'CENTRO', 'CAMPINAS', 'SP')");
    pdv.executa("UPDATE VELTA_PDV.CUPOM SET CPF = '12345678909', CODIGO_CLIENTE = 7");
    struct Caso {
        const char* coluna;
        const char* inicio;
    };
    const Caso casos[] = {{"ENDERECO", "O endereço do cliente"}, {"BAIRRO", "O bairro do cliente"},
                          {"CIDADE", "O município do cliente"}, {"UF", "A UF do cliente"}};
    // The complete customer passes first, so the errors that follow come from the columns set to
    // null.
    EXPECT_NO_THROW(cliente());
    for (const Caso& c : casos) {
        // The columns stay null from round to round and the newest gap must be the one reported.
        // With ENDERECO and BAIRRO both null, the message is about the bairro.
        pdv.executa(std::string("UPDATE VELTA_PDV.CLIENTE SET ") + c.coluna + " = NULL");
        try {
            cliente();
            ADD_FAILURE() << "no error raised";
        } catch (const core::Exception& e) {
            // rfind with position 0 gives 0 just when the message starts with the expected words.
            EXPECT_EQ(std::string(e.what()).rfind(c.inicio, 0), 0u) << e.what();
        }
    }
}

TEST_F(ClienteSATTeste, SendQueriesAndPrints) {
    item("000", "01", 10);
    sat.rota("POST", "/ManagerAPIWeb/nfce/envia", {.corpo = "135|" + kChave + "|06000|Emitido com sucesso", .tipo = "text/plain"});
    sat.rota("GET", "/ManagerAPIWeb/nfce/consultaoffline", {.corpo = consulta("06000"), .tipo = "text/plain"});
    sat.rota("GET", "/ManagerAPIWeb/nfce/imprime", {.corpo = "OK", .tipo = "text/plain"});
    auto t = cliente();
    PDV::TNFCe r;
    r.id_NFCe = static_cast<double>(cupom);
    // One call runs the chain: status 06000 in the send reply leads to the query, whose own 06000
    // gives situation A and code 100, and then to the print. The three recorded requests below
    // confirm that order.
    const auto rm = t->enviarCFESat(0, r, t->form().Q_PDV_CUPOM, nullptr);
    EXPECT_EQ(rm.situacao, "A");
    EXPECT_EQ(rm.codigoRetorno, "100");
    EXPECT_EQ(rm.descricaoRetorno, "Autorizado o uso da CFe pelo SAT.");
    EXPECT_EQ(col("SITUACAO"), "A");
    EXPECT_EQ(col("CHAVE_ACESSO"), kChave);
    EXPECT_EQ(col("NUMERO_DOCUMENTO"), "123");
    EXPECT_EQ(col("SERIE_NFE"), "900123456");
    // The authorisation date joins two fields of the query reply, 2026-12-19 and 103000, into
    // 10:30:00 of that day.
    EXPECT_DOUBLE_EQ(pdv.coluna(cupom, "DATA_AUTORIZACAO").toDouble(), core::encodeDateTime(2026, 12, 19, 10, 30, 0));
    EXPECT_EQ(col("TXT2"), TX2::TextoTX2(r.NFCe));
    const auto rs = sat.requisicoes();
    ASSERT_EQ(rs.size(), 3u);
    // The body is the URL encoded text without its last two characters, while TXT2 keeps the whole
    // text.
    EXPECT_EQ(rs[0].corpo, net::CodificaURL(TX2::TextoTX2(r.NFCe).substr(0, TX2::TextoTX2(r.NFCe).size() - 2)));
    // The query finds the coupon by its database id and not by the access key.
    EXPECT_EQ(rs[1].consulta, "consulta=sat&filtro=idintegracao=" + std::to_string(cupom));
    EXPECT_EQ(rs[2].consulta, "ChaveNota=" + kChave + "&Url=0&ModoImpressao=impressora&Impressora=" +
                                 net::CodificaURL("IMP SAT") + "&quantidade=1");
    EXPECT_NE(rs[0].cabecalho("Cookie").find("usuario=pdv"), std::string::npos);
}

TEST_F(ClienteSATTeste, SendRepliesThatFail) {
    struct Caso {
        const char* nome;
        std::string resposta;
        std::string mensagem;
    };
    const std::string prefixo = "Ocorreu um erro ao enviar o CF-e ao SAT. Segue abaixo o erro retornado.\r";
    const std::vector<Caso> casos = {
        {"06001", "135|" + kChave + "|06001|Codigo de ativacao invalido",
         "Problema ao Enviar CFe ao SAT: 135|" + kChave + "|06001|Codigo de ativacao invalido"},
        {"empty", "", "Problema ao Enviar CFe ao SAT: O retorno não foi preenchido pelo SAT"},
        {"delimiter", "135;" + kChave + ";06000;ok",
         "O Delimitador de arquivo, para documentos do tipo CFE, configurado no sitema está diferente do Delimitador "
         "configurado no NeverStop, por favor verifique."},
        {"exception", "EXCEPTION|EspdManSatException|SAT desconectado|codigo 9", " SAT desconectado|codigo 9"},
    };
    item("000", "01", 10);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The requests of the round before are dropped, so the list compared below holds this
        // round's calls alone.
        sat.limpaRequisicoes();
        sat.rota("POST", "/ManagerAPIWeb/nfce/envia", {.corpo = c.resposta, .tipo = "text/plain"});
        auto t = cliente();
        PDV::TNFCe r;
        r.id_NFCe = static_cast<double>(cupom);
        try {
            t->enviarCFESat(0, r, t->form().Q_PDV_CUPOM, nullptr);
            ADD_FAILURE() << "no error raised";
        } catch (const core::Exception& e) {
            EXPECT_EQ(std::string(e.what()), prefixo + c.mensagem);
        }
        EXPECT_EQ(caminhos(), std::vector<std::string>{"POST /ManagerAPIWeb/nfce/envia"}) << "no query";
        // A refused send leaves the coupon in situation P, yet the composed text stays recorded in
        // TXT2.
        EXPECT_EQ(col("SITUACAO"), "P");
        EXPECT_NE(col("TXT2"), "<null>");
    }
}

TEST_F(ClienteSATTeste, QueryReplies) {
    auto t = cliente();
    sat.rota("GET", "/ManagerAPIWeb/nfce/consultaoffline",
             {.corpo = "Nenhum registro foi encontrado para o filtro", .tipo = "text/plain"});
    // This has a type of its own, so a caller can tell a coupon the SAT does not know from other
    // failures.
    EXPECT_THROW(t->ConsultarCFeSAT(), SAT::TRegistroNaoEncontrado);
    sat.rota("GET", "/ManagerAPIWeb/nfce/consultaoffline", {.corpo = "", .tipo = "text/plain"});
    try {
        t->ConsultarCFeSAT();
        ADD_FAILURE();
    } catch (const core::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Problema ao Consultar CFe no SAT: O retorno não foi preenchido pelo SAT");
    }
    // 07000 marks the coupon cancelled once: a coupon already "C" is left alone.
    sat.rota("GET", "/ManagerAPIWeb/nfce/consultaoffline", {.corpo = consulta("07000"), .tipo = "text/plain"});
    const auto rm = t->ConsultarCFeSAT();
    EXPECT_EQ(rm.situacao, "C");
    EXPECT_EQ(rm.codigoRetorno, "101");
    EXPECT_EQ(col("SITUACAO"), "C");
    EXPECT_EQ(col("CHAVE_ACESSO"), kChave);
    // The marked key would be overwritten if the second query wrote the coupon again.
    pdv.executa("UPDATE VELTA_PDV.CUPOM SET CHAVE_ACESSO = 'MARCADA'");
    t->ConsultarCFeSAT();
    EXPECT_EQ(col("CHAVE_ACESSO"), "MARCADA");
    // Another status changes nothing.
    sat.rota("GET", "/ManagerAPIWeb/nfce/consultaoffline", {.corpo = consulta("06098"), .tipo = "text/plain"});
    EXPECT_EQ(t->ConsultarCFeSAT().situacao, "");
    EXPECT_EQ(col("SITUACAO"), "C");
}

TEST_F(ClienteSATTeste, CancellationReplies) {
    auto t = cliente();
    sat.rota("POST", "/ManagerAPIWeb/nfce/cancela", {.corpo = "777|07000|Cupom cancelado", .tipo = "text/plain"});
    auto rm = t->CancelarCFESAT(kChave, "nao enviada");
    EXPECT_EQ(rm.situacao, "C");
    EXPECT_EQ(rm.descricaoRetorno, "Cupom cancelado");
    // The body carries the access key alone; the justification given to the call is not part of
    // it.
    EXPECT_EQ(sat.requisicoes().back().corpo, net::CodificaURL("chavenota=" + kChave));
    EXPECT_EQ(col("SITUACAO"), "P") << "the coupon is not written here";
    sat.rota("POST", "/ManagerAPIWeb/nfce/cancela", {.corpo = "777|07007|Prazo expirado", .tipo = "text/plain"});
    // A refused cancellation comes back as a result with an empty situation and is not raised,
    // unlike a refused send. The caller has to look at situacao.
    rm = t->CancelarCFESAT(kChave, "");
    EXPECT_EQ(rm.situacao, "");
    EXPECT_EQ(rm.descricaoRetorno, "\r Problema ao Cancelar CFe pelo SAT. \r07007: Prazo expirado");
}

TEST_F(ClienteSATTeste, PdfPrintingOnlyFromTheSatsGateway) {
    pdv.executa("UPDATE VELTA_PDV.PDV SET FORMA_IMPRESSAO = 'L'");
    sat.rota("GET", "/arquivos/cfe.pdf", {.corpo = "%PDF-1.4 cupom", .tipo = "application/pdf"});
    sat.rota("GET", "/ManagerAPIWeb/nfce/imprime", {.corpo = sat.url("/arquivos/cfe.pdf"), .tipo = "text/plain"});
    auto t = cliente();
    t->ImprimirCFE(kChave);
    ASSERT_EQ(impressos.size(), 1u);
    // The last 48 characters are the 44 of the key and the 4 of ".pdf".
    EXPECT_EQ(impressos[0].substr(impressos[0].size() - 48), kChave + ".pdf");
    // The print reply now names another host, and the client must raise instead of downloading
    // from it. The count of printed files at the end confirms that nothing reached the spooler.
    sat.rota("GET", "/ManagerAPIWeb/nfce/imprime", {.corpo = "http://10.1.1.1:80/cfe.pdf", .tipo = "text/plain"});
    EXPECT_THROW(t->ImprimirCFE(kChave), core::Exception);
    EXPECT_THROW(t->ImprimirCFE("../x"), core::Exception);
    EXPECT_EQ(impressos.size(), 1u);
}

// A print the spooler does not take is no success: the print routine raises
// naming the file, and after an authorisation the send keeps its result and
// hands the failure to its caller.
TEST_F(ClienteSATTeste, APrintThatDidNotHappenIsSaidSo) {
    item("000", "01", 10);
    pdv.executa("UPDATE VELTA_PDV.PDV SET FORMA_IMPRESSAO = 'L'");
    sat.rota("GET", "/arquivos/cfe.pdf", {.corpo = "%PDF-1.4 cupom", .tipo = "application/pdf"});
    sat.rota("GET", "/ManagerAPIWeb/nfce/imprime", {.corpo = sat.url("/arquivos/cfe.pdf"), .tipo = "text/plain"});
    sat.rota("POST", "/ManagerAPIWeb/nfce/envia", {.corpo = "135|" + kChave + "|06000|Emitido com sucesso", .tipo = "text/plain"});
    sat.rota("GET", "/ManagerAPIWeb/nfce/consultaoffline", {.corpo = consulta("06000"), .tipo = "text/plain"});
    auto t = cliente();
    t->imprimeArquivo = [](const std::string&) { return false; };
    try {
        t->ImprimirCFE(kChave);
        ADD_FAILURE() << "no error raised";
    } catch (const core::Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Não foi possível imprimir o arquivo ", 0), 0u) << e.what();
    }
    PDV::TNFCe r;
    r.id_NFCe = static_cast<double>(cupom);
    // The same refusal inside the send must not turn an authorised coupon into an error: the
    // result stays "A" and the reason is read from falhaImpressao.
    const auto rm = t->enviarCFESat(0, r, t->form().Q_PDV_CUPOM, nullptr);
    EXPECT_EQ(rm.situacao, "A");
    EXPECT_EQ(t->falhaImpressao().rfind("Não foi possível imprimir o arquivo ", 0), 0u) << t->falhaImpressao();
    EXPECT_NE(t->falhaImpressao().find(kChave + ".pdf."), std::string::npos);
}

TEST_F(ClienteSATTeste, TwoClientsAliveShareTheWorker) {
    sat.rota("GET", "/ManagerAPIWeb/nfce/consultaoffline", {.corpo = consulta("06000"), .tipo = "text/plain"});
    auto a = cliente();
    auto b = std::make_unique<TSAT>(TSAT::SoPDV{1}, &pdv.conexao());
    EXPECT_EQ(&a->form(), &b->form());
    // The client that came first goes while another lives, and the next one must still get the
    // same worker. Its life therefore does not hang on its first user.
    a.reset();
    EXPECT_EQ(b->Serie(), "900123456");
    auto c = cliente();
    EXPECT_EQ(&c->form(), &b->form());
    b.reset();
    EXPECT_EQ(c->ConsultarCFeSAT().situacao, "A");
}

} // namespace

namespace {

// The same client against the stand-in gateway standing for the SAT's.
TEST_F(ClienteSATTeste, ThroughTheStandInGateway) {
    ClienteEDoc::testing::ManagerEDocFalso gateway;
    gateway.credenciais("GRUPOPDV", "pdv", "Senha-Sat-1");
    gateway.iniciar();
    // The port has to change before cliente() runs, because the client reads it when it is built.
    pdv.executa("UPDATE VELTA_PDV.PDV SET SAT_PORTA = :1", {Variant(std::to_string(gateway.porta()))});
    item("000", "01", 10);
    auto t = cliente();
    PDV::TNFCe r;
    r.id_NFCe = static_cast<double>(cupom);
    const auto rm = t->enviarCFESat(0, r, t->form().Q_PDV_CUPOM, nullptr);
    EXPECT_EQ(rm.situacao, "A");
    EXPECT_EQ(col("SITUACAO"), "A");
    EXPECT_EQ(col("CHAVE_ACESSO").size(), 44u);
    // The cancellation itself does not write the coupon; the query after it finds the new status
    // and sets SITUACAO to C.
    const auto c = t->CancelarCFESAT(col("CHAVE_ACESSO"), "");
    EXPECT_EQ(c.situacao, "C");
    EXPECT_EQ(t->ConsultarCFeSAT().situacao, "C");
    EXPECT_EQ(col("SITUACAO"), "C");
    // A coupon the gateway does not know.
    pdv.executa("UPDATE VELTA_PDV.CUPOM SET ID_CUPOM = ID_CUPOM + 1000");
    // The fixture follows the renumbered coupon, so the next client loads it and asks the gateway
    // for an id it was not sent.
    cupom += 1000;
    EXPECT_THROW(cliente()->ConsultarCFeSAT(), SAT::TRegistroNaoEncontrado);
}

} // namespace
