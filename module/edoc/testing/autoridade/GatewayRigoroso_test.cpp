// The stand-in gateway in its strict mode, driven by a plain HTTP client: the
// demonstration authority answers its documents, their XML and PDF, their
// events; the cookie's CNPJ must carry valid check digits; scripted outcomes
// still apply to what the authority accepts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "edoc/U_ClienteManagerEDoc.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "edoc/testing/autoridade/AutoridadeDemo.h"
#include "edoc/testing/autoridade/Esquemas.h"
#include "edoc/testing/autoridade/Tx2Exemplos.h"
#include "net/http.h"
#include "net/url.h"

namespace {

using ClienteEDoc::testing::ManagerEDocFalso;
using ClienteEDoc::testing::Resultado;
using ClienteEDoc::testing::Roteiro;
using namespace ClienteEDoc::testing::autoridade;
using exemplos::Tx2;

// Sends HTTP requests to a ManagerEDocFalso with an AutoridadeDemo behind it and judges the
// answers mostly by their text. The fixture starts the gateway and supplies helpers that build the
// paths and form bodies. A test sends documents with envia, asks for events or reads back by key
// or batch, and compares with gw.consulta, the gateway's own record. Refusals arrive as text too,
// either as a code between bars or as a line beginning with EXCEPTION, so no test looks at the
// HTTP status.
constexpr const char* kCookie = "ManagerAPIWeb=cnpj=12345678000195&grupo=G&usuario=u&senha=s;";

class GatewayRigoroso : public ::testing::Test {
protected:
    // The credentials and the authority are in place before iniciar, so the first request already
    // meets the strict mode. The cookie repeats the group, user and password given to credenciais
    // and goes out with each request until a test replaces it.
    GatewayRigoroso() {
        gw.credenciais("G", "u", "s");
        gw.rigoroso(autoridade);
        gw.iniciar();
        http.setCustomHeaders({{"Cookie", kCookie}});
        http.setTimeouts({2000, 20000});
    }
    std::string get(const std::string& caminho) { return http.get(gw.url("/ManagerAPIWeb/" + caminho)).text; }
    std::string post(const std::string& caminho, const std::string& corpo) {
        return http.post(gw.url("/ManagerAPIWeb/" + caminho), corpo, "application/x-www-form-urlencoded").text;
    }
    // The batch text travels in the form field arquivo, encoded by Formulario. Tests that send
    // more than one batch give the later ones another number, which keeps them apart.
    std::string envia(const std::string& tipo, const std::vector<Tx2>& docs, const std::string& lote = "31") {
        return post(tipo + "/envia", ClienteEDoc::Formulario().campo("arquivo", exemplos::lote(lote, docs)).corpo());
    }
    // The justification has spaces and accents, so it must be encoded before it joins the form
    // body.
    std::string cancela(const std::string& tipo, const std::string& chave, const std::string& justificativa) {
        return post(tipo + "/cancela", "ChaveNota=" + chave + "&Justificativa=" + net::CodificaURL(justificativa) +
                                           "&CNPJ=12345678000195&Grupo=G");
    }

    // The test keeps its own pointer, so it can question the authority directly, as with procEpec,
    // beside the gateway.
    std::shared_ptr<AutoridadeDemo> autoridade = std::make_shared<AutoridadeDemo>();
    ManagerEDocFalso gw;
    net::HttpClient http;
};

TEST_F(GatewayRigoroso, TakesOnlyACookieWhoseCnpjHasItsCheckDigits) {
    // 12345678000190 has the right length but the wrong end: the weighted sum of its first twelve
    // digits is 222, which leaves 2 when divided by 11 and gives 9; the next sum, 237, leaves 6
    // and gives 5. The digits should be 95.
    for (const char* cnpj : {"123", "12345678000190", "1234567800019A", "00000000000000", ""}) {
        SCOPED_TRACE(cnpj);
        http.setCustomHeaders({{"Cookie", "ManagerAPIWeb=cnpj=" + std::string(cnpj) + "&grupo=G&usuario=u&senha=s;"}});
        EXPECT_EQ(get("nfe/status").rfind("EXCEPTION|EspdManAuthException|", 0), 0u);
    }
    http.setCustomHeaders({{"Cookie", kCookie}});
    EXPECT_EQ(get("nfe/status").rfind("AMBIENTE=", 0), 0u);
}

// The batch's documents as the authority answered them, read back by batch and by key.
TEST_F(GatewayRigoroso, AuthorisesWhatTheAuthorityAcceptsAndRefusesTheRestWithItsCode) {
    const Tx2 boa = exemplos::nfe();
    // An EPEC note whose key still says normal emission.
    Tx2 epec = exemplos::nfe({.numero = "1002"}).troca("tpEmis_B22", "4");
    epec.poe("verProc_B27", {"dhCont_B28=" + exemplos::antes(1800).iso(), "xJust_B29=SERVICO DE AUTORIZACAO FORA DO AR"});
    const std::string r = envia("nfe", {boa, epec});
    // Each document gets its own line of batch, key, code and reason; a refusal does not hold back
    // the other document of the batch.
    EXPECT_NE(r.find("31|" + boa.chave + "|100|Autorizado o uso da NF-e"), std::string::npos) << r;
    EXPECT_NE(r.find("31|" + epec.chave + "|502|Rejeição: Erro na Chave de Acesso"), std::string::npos) << r;
    EXPECT_EQ(gw.consulta(epec.chave)->situacao, "REJEITADA");

    const auto linhas = ClienteEDoc::Linhas(get("nfe/consulta?Campos=chave,cstat,situacao,dtAutorizacao,xmldestinatario"
                                                "&Visao=TspdNFe&Filtro=lote=31"));
    ASSERT_GE(linhas.size(), 2u);
    ASSERT_EQ(linhas[0].rfind(boa.chave + "|100|AUTORIZADA|", 0), 0u) << linhas[0];
    // The XML is cut from where its CDATA begins, not by splitting the line at the bars, because
    // its own text holds one: PEDIDO 12|3. The check below makes sure that text arrives whole.
    const std::string xml = ClienteEDoc::ClienteManagerEDoc::extrairXmlProc(linhas[0].substr(linhas[0].find("<![CDATA[")),
                                                                           ClienteEDoc::TipoDocumento::NFe);
    EXPECT_FALSE(validaEsquema("nfe-4.00/procNFe_v4.00.xsd", xml)) << xml;
    EXPECT_NE(xml.find("<infCpl>PEDIDO 12|3</infCpl>"), std::string::npos);
    EXPECT_EQ(get("nfe/xml?ChaveNota=" + boa.chave), xml);
    // The refused one has no XML.
    EXPECT_EQ(get("nfe/xml?ChaveNota=" + epec.chave).rfind("EXCEPTION|", 0), 0u);
}

TEST_F(GatewayRigoroso, ScriptedOutcomesApplyToWhatTheAuthorityAccepts) {
    const Tx2 emProcessamento = exemplos::nfe();
    const Tx2 recusada = exemplos::nfe({.numero = "1002"}).troca("vNF_W16", "1.00");
    // Both notes are scripted to stay in processing before the batch is sent. Only the first does:
    // the second has a total of 1.00 that its items do not make, gets 610 from the authority, and
    // its script does not apply.
    gw.roteiro(emProcessamento.chave, {Resultado::EmProcessamento});
    gw.roteiro(recusada.chave, {Resultado::EmProcessamento});
    envia("nfe", {emProcessamento, recusada});
    EXPECT_EQ(gw.consulta(emProcessamento.chave)->situacao, "RECEBIDA");
    EXPECT_EQ(gw.consulta(recusada.chave)->cstat, "610");
    EXPECT_EQ(post("nfe/resolve", "chaveNota=" + emProcessamento.chave), "Documento resolvido: AUTORIZADA");
}

// An NF-e registered in EPEC is transmitted by its resolve: the authority's
// answer, its protocol and XML, become the note's; one the authority refuses
// stays refused with its code.
TEST_F(GatewayRigoroso, ResolveTransmitsANoteInEpecToTheAuthority) {
    get("nfe/modo?Modo=EPEC");
    // Built with emission type 4 from the start, so the key agrees with it; a field changed
    // afterwards gets 502, as an earlier test shows.
    Tx2 epec = exemplos::nfe({.tpEmis = "4"});
    epec.poe("verProc_B27", {"dhCont_B28=" + exemplos::antes(1800).iso(), "xJust_B29=SERVICO DE AUTORIZACAO FORA DO AR"});
    const std::string r = envia("nfe", {epec});
    EXPECT_NE(r.find("EPEC 124 RECEBIDO"), std::string::npos) << r;
    EXPECT_EQ(gw.consulta(epec.chave)->situacao, "RECEBIDA");
    get("nfe/modo?Modo=Normal");
    // The mode is Normal again by now, and the resolve is what sends the note on.
    EXPECT_EQ(post("nfe/resolve", "chaveNota=" + epec.chave), "Documento resolvido: AUTORIZADA");
    const auto doc = gw.consulta(epec.chave);
    EXPECT_EQ(doc->cstat, "100");
    const std::string xml = get("nfe/xml?ChaveNota=" + epec.chave);
    EXPECT_FALSE(validaEsquema("nfe-4.00/procNFe_v4.00.xsd", xml)) << xml;
    EXPECT_NE(xml.find("<nProt>" + doc->protocolo + "</nProt>"), std::string::npos);
    EXPECT_FALSE(autoridade->procEpec(epec.chave).empty());

    // With a total its items do not make: refused, and on each resolve again.
    get("nfe/modo?Modo=EPEC");
    Tx2 errada = exemplos::nfe({.numero = "1003", .tpEmis = "4"}).troca("vNF_W16", "1.00");
    errada.poe("verProc_B27", {"dhCont_B28=" + exemplos::antes(1800).iso(), "xJust_B29=SERVICO DE AUTORIZACAO FORA DO AR"});
    envia("nfe", {errada}, "34");
    EXPECT_EQ(gw.consulta(errada.chave)->situacao, "REJEITADA");
    // Resolved twice, since a refused note can be tried again: each call ends in the same 610, not
    // in an exception.
    for (int vez = 0; vez < 2; ++vez) {
        EXPECT_EQ(post("nfe/resolve", "chaveNota=" + errada.chave), "Documento resolvido: REJEITADA");
        EXPECT_EQ(gw.consulta(errada.chave)->cstat, "610");
    }
}

TEST_F(GatewayRigoroso, EventsGoToTheAuthorityAndNameTheirKind) {
    const Tx2 nota = exemplos::nfe(), conhecimento = exemplos::cte(), manifesto = exemplos::mdfe();
    envia("nfe", {nota});
    envia("cte", {conhecimento}, "32");
    envia("mdfe", {manifesto}, "33");

    // The whole answer is compared, libxml2's message included: nothing before the first bar, then
    // the code, then the field at fault.
    EXPECT_EQ(cancela("nfe", nota.chave, "Curta"), "|215|Rejeição: Falha no schema XML (xJust: Element 'xJust': "
                                                    "[facet 'minLength'] The value has a length of '5'; this underruns "
                                                    "the allowed minimum length of '15'.)");
    EXPECT_EQ(gw.consulta(nota.chave)->situacao, "AUTORIZADA");
    const std::string canc = cancela("cte", conhecimento.chave, "Frete lançado em duplicidade");
    EXPECT_NE(canc.find("|135|Evento registrado e vinculado a CT-e"), std::string::npos) << canc;
    const std::string procCanc = get("cte/consulta?limite=1&Campos=xmlctecancelamento&Filtro=chave=" + conhecimento.chave);
    EXPECT_NE(procCanc.find("<procEventoCTe"), std::string::npos) << procCanc;

    // A correction letter without text is refused; with one it is registered.
    auto carta = [&](const std::string& texto, const std::string& seq) {
        ClienteEDoc::Formulario f;
        // Keeps 19 characters, a date, a T and a time (10 + 1 + 8), and drops the offset, which
        // the form sends apart in fuso.
        f.campo("DOCUMENTO", "CCE").campo("chavenota", nota.chave).campo("dhEvento", exemplos::antes(60).iso().substr(0, 19));
        f.campo("orgao", "35").campo("SeqEvento", seq).campo("correcao", texto).campo("lote", "0").campo("fuso", "-03:00");
        return post("nfe/envia", f.corpo());
    };
    EXPECT_EQ(carta("", "1").rfind("REJEITADA|0|215|", 0), 0u);
    // Sequence 1 again: the refusal above did not use it up.
    EXPECT_EQ(carta("Correção do endereço de entrega", "1").rfind("AUTORIZADA|", 0), 0u);
    EXPECT_EQ(get("nfe/imprime?DOCUMENTO=CCE&ChaveNota=" + nota.chave + "&url=1&ModoImpressao=PDF").rfind("http://", 0),
              0u);

    // Voiding a range holding the authorised number.
    const std::string ano = Instante::agora().aamm().substr(0, 2);
    const std::string inut = post("nfe/inutiliza", "Grupo=G&CNPJ=12345678000195&Ano=" + ano +
                                                      "&Serie=1&NFIni=1000&NFFin=1001&Justificativa=" +
                                                      net::CodificaURL("Numeração pulada pelo sistema"));
    EXPECT_EQ(inut.rfind("|241|", 0), 0u) << inut;
    EXPECT_NE(post("nfe/inutiliza", "Grupo=G&CNPJ=12345678000195&Ano=" + ano + "&Serie=1&NFIni=1002&NFFin=1003" +
                                        "&Justificativa=" + net::CodificaURL("Numeração pulada pelo sistema"))
                  .find("|102|Inutilização de número homologado"),
              std::string::npos);

    // The MDF-e's driver and closing; a closing the authority refuses is an exception.
    EXPECT_NE(post("mdfe/inccond", "ChaveNota=" + manifesto.chave + "&NomeCondutor=MARIA+SOUZA&CPFCondutor=11144477735")
                  .find("|135|"),
              std::string::npos);
    // The date lies before the manifest's emission and gets 626. A refused closing comes as an
    // exception line, unlike the refused cancellation above, and leaves the manifest open for the
    // closing that follows.
    EXPECT_EQ(post("mdfe/encerra", "ChaveNota=" + manifesto.chave + "&DataEncerramento=2020-01-01&CodUfEncerramento=35"
                                   "&CodMunicipioEncerramento=3509502")
                  .rfind("EXCEPTION|EspdManMDFeException|626", 0),
              0u);
    EXPECT_NE(post("mdfe/encerra", "ChaveNota=" + manifesto.chave + "&DataEncerramento=" + exemplos::antes(0).dia() +
                                       "&CodUfEncerramento=35&CodMunicipioEncerramento=3509502")
                  .find("|135|"),
              std::string::npos);
    EXPECT_EQ(gw.consulta(manifesto.chave)->situacao, "ENCERRADA");
    EXPECT_EQ(gw.consulta(manifesto.chave)->motivo, "Encerramento de MDF-e homologado");
}

TEST_F(GatewayRigoroso, ServesTheAuthoritysPdfOfAnAuthorisedDocument) {
    const Tx2 nota = exemplos::nfe();
    envia("nfe", {nota});
    // With url=1 the answer is a complete address, so the next request goes to it without the get
    // helper.
    const std::string url = get("nfe/imprime?ChaveNota=" + nota.chave + "&url=1&ModoImpressao=PDF");
    const auto pdf = http.get(url);
    EXPECT_EQ(pdf.contentType, "application/pdf");
    EXPECT_EQ(pdf.body.rfind("%PDF", 0), 0u);
    // A bare header would pass the line above; the size asks for more than that.
    EXPECT_GT(pdf.body.size(), 2000u);
    // A document the authority refused has none.
    const Tx2 recusada = exemplos::nfe({.numero = "1002"}).troca("vNF_W16", "1.00");
    envia("nfe", {recusada}, "40");
    EXPECT_EQ(get("nfe/imprime?ChaveNota=" + recusada.chave + "&url=1").rfind("EXCEPTION|", 0), 0u);
}

// The tests that script outcomes keep the gateway they had.
TEST(GatewayRoteirizado, IsNotStrictUnlessAsked) {
    // Without an argument rigoroso reads the mode; an authority turns it on and a null pointer
    // turns it off again.
    ManagerEDocFalso gw;
    EXPECT_FALSE(gw.rigoroso());
    gw.rigoroso(std::make_shared<AutoridadeDemo>());
    EXPECT_TRUE(gw.rigoroso());
    gw.rigoroso(nullptr);
    EXPECT_FALSE(gw.rigoroso());
}

} // namespace
