// The stand-in gateway itself, driven by a plain HTTP client.
#include "edoc/testing/ManagerEDocFalso.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/datetime.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "net/http.h"

namespace {

using ClienteEDoc::testing::Falha;
using ClienteEDoc::testing::ManagerEDocFalso;
using ClienteEDoc::testing::Resposta;

// The group, user and password here must stay equal to those the fixture passes to credenciais, or
// the gateway refuses every request. The CNPJ only has to be present, so "123" is enough here.
constexpr const char* kCookie = "ManagerAPIWeb=cnpj=123&grupo=G&usuario=u&senha=s;";

// googletest builds a new fixture for each test, so each one has its own gateway on its own free
// port, and scripted failures, documents and modes do not carry over. The workstation clock is not
// part of the fixture: a test that replaces it must put it back itself.
class Falso : public ::testing::Test {
protected:
    Falso() {
        gw.credenciais("G", "u", "s");
        gw.iniciar();
        http.setCustomHeaders({{"Cookie", kCookie}});
        http.setTimeouts({1000, 2000});
    }
    // Gives the reply's text only. A gateway exception is also plain text
    // ("EXCEPTION|name|message") and is compared as such, whereas an HTTP error status reaches the
    // test as net::HttpError.
    std::string get(const std::string& caminho) { return http.get(gw.url("/ManagerAPIWeb/" + caminho)).text; }
    // The callers pass `corpo` already percent-encoded in the shape the route expects.
    std::string post(const std::string& caminho, const std::string& corpo) {
        return http.post(gw.url("/ManagerAPIWeb/" + caminho), corpo, "application/x-www-form-urlencoded").text;
    }

    // Declared before the client, so it is destroyed after it: the client is gone by the time the
    // server stops.
    ManagerEDocFalso gw;
    net::HttpClient http;
};

TEST_F(Falso, RefusesACookieWithoutTheCredentials) {
    // In order: an empty cookie, a wrong password, an empty CNPJ, and the right values without the
    // leading "ManagerAPIWeb=".
    const char* ruins[] = {"", "ManagerAPIWeb=cnpj=123&grupo=G&usuario=u&senha=x;",
                           "ManagerAPIWeb=cnpj=&grupo=G&usuario=u&senha=s;", "cnpj=123&grupo=G&usuario=u&senha=s;"};
    for (const char* c : ruins) {
        http.setCustomHeaders({{"Cookie", c}});
        // rfind with position 0 can match only at the start of the text, so a result of 0 means
        // "begins with". The other tests use the same idiom.
        EXPECT_EQ(get("nfe/status").rfind("EXCEPTION|EspdManAuthException|", 0), 0u) << c;
    }
    // The same client is answered once it sends the good cookie, so the refusals above came from
    // the cookie alone.
    http.setCustomHeaders({{"Cookie", kCookie}});
    EXPECT_EQ(get("nfe/status").rfind("AMBIENTE=2", 0), 0u);
}

// The order of splitting and decoding differs by route. In "nfe/resolve" the pairs are split
// first, so the encoded "a%26b%3Dc" stays one value, "a&b=c". In "nfe/email" the whole text is
// decoded first and then split into lines at CR LF, each at its first "=", so "Texto=a = b" keeps
// its second "=".
TEST_F(Falso, DecodesTheThreeBodyShapes) {
    struct Caso {
        const char* caminho;
        const char* corpo;
        std::vector<std::pair<std::string, std::string>> campos;
    } casos[] = {
        {"nfe/resolve", "chaveNota=a%26b%3Dc", {{"chaveNota", "a&b=c"}}},
        {"nfe/email", "EmailDestinatario%3Dx%40y.com%0D%0AChaveNota%3D1%0D%0ATexto%3Da+%3D+b",
         {{"EmailDestinatario", "x@y.com"}, {"ChaveNota", "1"}, {"Texto", "a = b"}}},
        {"nfe/cancela", "ChaveNota=1&Justificativa=erro+de+valor%26x&CNPJ=123&Grupo=G",
         {{"ChaveNota", "1"}, {"Justificativa", "erro de valor&x"}, {"CNPJ", "123"}, {"Grupo", "G"}}},
    };
    // The replies are ignored, because a request is recorded with its fields whatever its outcome.
    for (const auto& c : casos) {
        post(c.caminho, c.corpo);
        EXPECT_EQ(gw.ultima()->campos, c.campos) << c.caminho;
    }
}

TEST_F(Falso, KeepsTheBatchAndDocumentsOfTheTx2Text) {
    // The bookkeeping of a batch, on texts that carry only key, number and series.
    gw.exigeCamposObrigatoriosNFe(false);
    // The ID field below carries this key after the prefix "NFe"; the gateway must store the 44
    // digits without it, since consulta looks the document up by the bare key.
    const std::string chave = "43261212345678000190550010000001231000001234";
    post("nfe/envia", "arquivo=" + std::string("Formato%3Dtx2%0D%0ANumLote%3D77%0D%0AINCLUIR%0D%0AID_A03%3DNFe") +
                          chave + "%0D%0Aserie_B07%3D2%0D%0AnNF_B08%3D123%0D%0ASALVAR");
    auto d = gw.consulta(chave);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->lote, "77");
    EXPECT_EQ(d->numero, "123");
    EXPECT_EQ(d->serie, "2");
    EXPECT_EQ(d->situacao, "AUTORIZADA");
    // The columns come back in the order of Campos, joined by the delimiter, with CR LF after the
    // row.
    EXPECT_EQ(get("nfe/consulta?Campos=chave,nnf,situacao&Visao=TspdNFe&Filtro=lote=77"),
              chave + "|123|AUTORIZADA\r\n");
    // A filter that matches nothing gets a plain sentence and not an exception.
    EXPECT_EQ(get("nfe/consulta?Campos=chave&Filtro=lote=78"), "Nenhum registro encontrado");
    // A text without a key is refused.
    EXPECT_EQ(post("nfe/envia", "arquivo=INCLUIR%0D%0AnNF_B08%3D1%0D%0ASALVAR").rfind("EXCEPTION|", 0), 0u);
    // An RPS the gateway already holds.
    post("nfse/envia", "arquivo=INCLUIR%0D%0AIdIntegracao%3D9%0D%0ANumeroRps%3D5%0D%0ASerieRps%3DA%0D%0ASALVAR");
    // The integration id differs (10 instead of 9) while number 5 and series A repeat, so the
    // refusal rests on number and series, not on the integration id.
    EXPECT_NE(post("nfse/envia", "arquivo=INCLUIR%0D%0AIdIntegracao%3D10%0D%0ANumeroRps%3D5%0D%0ASerieRps%3DA%0D%0ASALVAR")
                  .find("EspdManNFSeJaExiste: RPS já existe rps(5) série(A)"),
              std::string::npos);
}

// An NF-e without what the authority's schema requires is rejected with 225
// and the field, whatever its script says; the other kinds are not checked.
TEST_F(Falso, RefusesAnNFeWithoutItsMandatoryFields) {
    // Every case sends this same key, so the test also relies on each envia replacing the outcome
    // the previous case left.
    const std::string chave = "43261212345678000190550010000001231000001234";
    // Ends each line with CR LF and lets Formulario encode the text as the one field "arquivo", so
    // the cases can be written as plain TX2 lines.
    auto envia = [&](const std::string& tipo, const std::vector<std::string>& linhas) {
        std::string texto = "NumLote=5\r\nFormato=tx2\r\n";
        for (const auto& l : linhas) texto += l + "\r\n";
        return post(tipo + "/envia", ClienteEDoc::Formulario().campo("arquivo", texto).corpo());
    };
    // Copies the complete text without the line of field `nome`, or with `troca` in that line's
    // place. The "=" in the comparison keeps a longer field name with the same beginning from
    // matching.
    auto sem = [&](const std::string& nome, const std::string& troca = {}) {
        std::vector<std::string> r;
        for (const auto& l : ManagerEDocFalso::tx2NFe(chave, "123"))
            if (l.rfind(nome + "=", 0) != 0) r.push_back(l);
            else if (!troca.empty()) r.push_back(troca);
        return r;
    };
    struct Caso {
        const char* nome;
        std::vector<std::string> linhas;
        const char* falta;   // nullptr: authorised
    };
    std::vector<std::string> doisItens = ManagerEDocFalso::tx2NFe(chave, "123");
    // Inserts before the last line, which relies on tx2NFe ending with the line that closes the
    // document; appended after it, the item would fall outside. This second item has a description
    // but no ICMS situation, so a check that stopped at the first item would miss it.
    doisItens.insert(doisItens.end() - 1, {"INCLUIRITEM", "nItem_H02=2", "xProd_I04=OUTRO", "SALVARITEM"});
    const std::vector<Caso> casos = {
        {"complete", ManagerEDocFalso::tx2NFe(chave, "123"), nullptr},
        {"recipient by CPF", sem("CNPJ_E02", "CPF_E03=12345678909"), nullptr},
        {"recipient abroad", sem("CNPJ_E02", "idEstrangeiro_E03a=X99"), nullptr},
        {"Simples Nacional item", sem("CST_N12", "CSOSN_N12a=102"), nullptr},
        {"no nature of operation", sem("natOp_B04"), "natOp_B04"},
        {"blank nature of operation", sem("natOp_B04", "natOp_B04="), "natOp_B04"},
        {"no municipality", sem("cMunFG_B12"), "cMunFG_B12"},
        {"no recipient id", sem("CNPJ_E02"), "CNPJ_E02"},
        {"no item description", sem("xProd_I04"), "xProd_I04"},
        {"no ICMS situation", sem("CST_N12"), "CST_N12"},
        {"second item without situation", doisItens, "CST_N12"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string r = envia("nfe", c.linhas);
        const auto d = gw.consulta(chave);
        // Must be an ASSERT: the lines below dereference `d`, which may be empty.
        ASSERT_TRUE(d.has_value()) << r;
        if (!c.falta) {
            EXPECT_EQ(d->situacao, "AUTORIZADA");
        } else {
            EXPECT_EQ(d->situacao, "REJEITADA");
            EXPECT_EQ(d->cstat, "225");
            EXPECT_EQ(d->motivo, "Rejeição: Falha no Schema XML da NFe (" + std::string(c.falta) + ")");
            EXPECT_NE(r.find("|225|"), std::string::npos) << r;
        }
    }
    // Not an NF-e: no such check.
    envia("cte", {"INCLUIR", "Id_A03=CTe43261212345678000190570010000001231000001234", "SALVAR"});
    // This text has nothing but its Id, and the check is still on by default, so being authorised
    // shows that the check looks at the kind.
    EXPECT_EQ(gw.consulta("43261212345678000190570010000001231000001234")->situacao, "AUTORIZADA");
}

TEST_F(Falso, ScriptedFailuresStrikeTheirRouteKeyAndCount) {
    // The last two values are the delay (0 ms) and the count (1): this failure strikes one request
    // for K1 and is then spent.
    gw.falha("nfe/resolve", {Resposta::Excecao, "EspdX", "uma vez", 0, 1}, "K1");
    // Has no key and keeps the default count of -1, so it strikes any key on this route without
    // end. K1 therefore gets "uma vez" first and the certificate notice on its second request,
    // while K2 gets the notice at once.
    gw.falha("nfe/resolve", {Resposta::CertificadoVencido});
    EXPECT_EQ(post("nfe/resolve", "chaveNota=K1"), "EXCEPTION|EspdX|uma vez");
    EXPECT_EQ(post("nfe/resolve", "chaveNota=K1"), "EXCEPTION|EspdManCertificadoException|CERTIFICADO VENCIDO EM 01/12/2026");
    EXPECT_EQ(post("nfe/resolve", "chaveNota=K2"), "EXCEPTION|EspdManCertificadoException|CERTIFICADO VENCIDO EM 01/12/2026");
    // The failures belong to the whole path, so the same operation of another kind answers
    // normally, here that it does not know the key.
    EXPECT_EQ(post("cte/resolve", "chaveNota=K2").rfind("EXCEPTION|EspdManCTeHandleNotFoundException|", 0), 0u);
}

TEST_F(Falso, ServesItsFiles) {
    gw.arquivo("a.pdf", "%PDF-1.4 x");
    auto r = http.get(gw.url("/arquivos/a.pdf"));
    EXPECT_EQ(r.text, "%PDF-1.4 x");
    // `arquivo` is given no content type; the gateway has to work it out itself.
    EXPECT_EQ(r.contentType, "application/pdf");
    EXPECT_THROW(http.get(gw.url("/arquivos/b.pdf")), net::HttpError);
}

TEST_F(Falso, StatusFollowsTheModeAndModeChangesCanBeRefused) {
    // The default status carries the kind's current mode in the documented shape.
    EXPECT_NE(get("cte/status").find("MODOATUAL=Normal\r\nSCAN=107\r\n"), std::string::npos);
    // The mode is kept per kind: after this change the status and the configuration of "cte" both
    // show FSDA, while "nfe" stays Normal.
    EXPECT_EQ(get("cte/modo?Modo=FSDA"), "Modo alterado para FSDA");
    EXPECT_NE(get("cte/status").find("MODOATUAL=FSDA"), std::string::npos);
    EXPECT_NE(get("cte/modo?getconfig").find("MODOOPERACAO=FSDA"), std::string::npos);
    EXPECT_NE(get("nfe/status").find("MODOATUAL=Normal"), std::string::npos);
    gw.recusaModo("cte");
    EXPECT_EQ(get("cte/modo?Modo=Normal").rfind("EXCEPTION|EspdManModoException|", 0), 0u);
    // A refused change must leave the earlier mode in place.
    EXPECT_EQ(gw.modoAtual("cte"), "FSDA");
    // The probe still answers.
    EXPECT_EQ(get("cte/modo"), "Manager eDoc ativo");
    gw.recusaModo("cte", false);
    EXPECT_EQ(get("cte/modo?Modo=Normal"), "Modo alterado para Normal");
    // The separator also follows each 107, so a reader that splits the text finds the code and its
    // state in two separate parts.
    EXPECT_EQ(ManagerEDocFalso::textoStatus("EPEC", ";", "2", "a", "b"),
              "AMBIENTE=2;MODOATUAL=EPEC;SCAN=107;a;NORMAL=107;b;[Estatística]");
}

TEST_F(Falso, CertificateDaysCountFromTheWorkstationClock) {
    // The clock stands at 15:00 on 19/12/2026. Twelve days later is 31/12/2026 and one day earlier
    // 18/12/2026, both at 10:00:00, so only the date is taken from the clock.
    core::Clock::set([] { return core::encodeDateTime(2026, 12, 19, 15, 0, 0); });
    gw.vencimentoCertificadoEmDias(12);
    EXPECT_EQ(get("nfe/modo?GETVENCIMENTOCERTIFICADO&Grupo=G&CNPJ=1"), "31/12/2026 10:00:00");
    gw.vencimentoCertificadoEmDias(-1);
    EXPECT_EQ(get("nfe/modo?GETVENCIMENTOCERTIFICADO&Grupo=G&CNPJ=1"), "18/12/2026 10:00:00");
    // The replacement is global and would outlive this fixture, so later tests would run on the
    // frozen date without this line.
    core::Clock::set(nullptr);
}

// Replies are stamped with the workstation clock; a CT-e's cancellation names
// the CT-e and an MDF-e's closing is reported as a closing.
TEST_F(Falso, StampsRepliesNowAndNamesTheDocumentsKind) {
    // The texts sent below lack the mandatory fields, so the NF-e would otherwise be rejected with
    // 225 and could not be cancelled.
    gw.exigeCamposObrigatoriosNFe(false);
    core::Clock::set([] { return core::encodeDateTime(2026, 12, 21, 14, 5, 9); });
    // The three keys differ only in digits 21 and 22, the document model: 55 for the NF-e, 57 for
    // the CT-e and 58 for the MDF-e.
    const std::string nfe = "43261212345678000190550010000001231000001234";
    const std::string cte = "43261212345678000190570010000001231000001234";
    const std::string mdfe = "43261212345678000190580010000001231000001234";
    for (const auto& [tipo, chave] : {std::pair{"nfe", nfe}, std::pair{"cte", cte}, std::pair{"mdfe", mdfe}})
        post(std::string(tipo) + "/envia",
             "arquivo=INCLUIR%0D%0AId_A03%3DX" + chave + "%0D%0AnNF_B08%3D123%0D%0ASALVAR");
    EXPECT_EQ(get("nfe/consulta?limite=1&Campos=dtAutorizacao&Filtro=chave=" + nfe), "21/12/2026 14:05:09\r\n");
    // substr(15) skips the protocol ahead of the first delimiter, so the rest of the reply can be
    // compared exactly.
    EXPECT_EQ(post("cte/cancela", "ChaveNota=" + cte + "&Justificativa=Erro+no+valor+do+frete").substr(15),
              "|135|Evento registrado e vinculado a CT-e");
    EXPECT_NE(post("nfe/cancela", "ChaveNota=" + nfe + "&Justificativa=Erro+no+valor+da+nota")
                  .find("|135|Evento registrado e vinculado a NF-e"),
              std::string::npos);
    EXPECT_EQ(gw.consulta(nfe)->dtCancelamento, "21/12/2026 14:05:09");
    EXPECT_NE(post("mdfe/encerra", "ChaveNota=" + mdfe + "&DataEncerramento=2026-12-21").find("encerramento"),
              std::string::npos);
    EXPECT_EQ(get("mdfe/consulta?limite=1&Campos=cstat,motivo,situacao,dtencerramento&Filtro=chave=" + mdfe),
              "132|Encerramento de MDF-e homologado|ENCERRADA|21/12/2026 14:05:09\r\n");
    core::Clock::set(nullptr);
}

// A CF-e's key carries the company's CNPJ and the current month, with its check digit.
TEST_F(Falso, TheSatKeyCarriesTheCompanyAndTheMonth) {
    core::Clock::set([] { return core::encodeDateTime(2027, 3, 2, 9, 15, 0); });
    // The key takes its CNPJ from the cookie, so this test needs all 14 digits instead of the
    // fixture's "123".
    http.setCustomHeaders({{"Cookie", "ManagerAPIWeb=cnpj=12345678000195&grupo=G&usuario=u&senha=s;"}});
    const std::string r = post("nfce/envia", "IdIntegracao%3D55%0D%0ATexto%3Dcupom");
    const std::string chave = r.substr(r.find('|') + 1, 44);
    // "35", then "2703" for March 2027 from the clock, then the 14 digits of the cookie's CNPJ.
    EXPECT_EQ(chave.substr(0, 20), "35270312345678000195") << r;
    // Recomputes the modulus 11 check digit over the first 43 digits, from right to left, with
    // weights 2 to 9 repeating.
    int soma = 0, peso = 2;
    // Testing before decrementing makes the body see 42 down to 0 and end there, although the
    // index is unsigned.
    for (std::size_t i = 43; i-- > 0;) {
        soma += (chave[i] - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    // A remainder of 0 or 1 gives the digit 0; otherwise it is 11 minus the remainder, so 4 gives
    // 7.
    EXPECT_EQ(chave[43], static_cast<char>('0' + (soma % 11 < 2 ? 0 : 11 - soma % 11)));
    EXPECT_NE(get("nfce/consultaoffline?consulta=sat&filtro=idintegracao=55").find("|2027-03-02|091500|"),
              std::string::npos);
    core::Clock::set(nullptr);
}

// The body of a request is read only once its cookie is accepted, and up to the limit.
TEST_F(Falso, ReadsTheBodyOnlyAfterTheCookieAndUpToTheLimit) {
    http.setCustomHeaders({{"Cookie", "ManagerAPIWeb=cnpj=123&grupo=G&usuario=u&senha=errada;"}});
    EXPECT_EQ(post("nfe/envia", "arquivo=" + std::string(100000, 'x')).rfind("EXCEPTION|EspdManAuthException|", 0), 0u);
    // The refused request is still recorded, but with an empty body.
    EXPECT_TRUE(gw.ultima()->corpo.empty());
    http.setCustomHeaders({{"Cookie", kCookie}});
    gw.limiteCorpo(1000);
    try {
        // The body has 2010 bytes, 10 of them "chaveNota=", against a limit of 1000.
        post("nfe/resolve", "chaveNota=" + std::string(2000, '1'));
        // Without this line the test would pass when the post returns normally and nothing is
        // thrown.
        ADD_FAILURE() << "a body over the limit was taken";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.status(), 413);
    }
    // At 910 bytes the body is read and the route answers for an unknown key, which also shows
    // that the gateway still serves after a 413.
    EXPECT_NE(post("nfe/resolve", "chaveNota=" + std::string(900, '1')).find("EspdManNFeHandleNotFoundException"),
              std::string::npos);
}

} // namespace

namespace {

using ClienteEDoc::testing::ArmazemNFSe;
using ClienteEDoc::testing::DocumentoFalso;

// A store of NFS-e that a test also writes, as another program writes the NFS-e gateway's table.
struct ArmazemDeTeste : ArmazemNFSe {
    // Plays the part of the table. There is no lock, so a test may touch it only between requests.
    std::vector<DocumentoFalso> linhas;
    int leituras = 0;
    std::vector<DocumentoFalso> le() override {
        ++leituras;
        return linhas;
    }
    // Replaces all the rows, which is how a discarded RPS disappears from the store.
    void grava(const std::vector<DocumentoFalso>& documentos) override { linhas = documentos; }
    // The pointer leads into `linhas` and is no longer valid after the next grava, so look the row
    // up again after each request.
    DocumentoFalso* rps(const std::string& numero) {
        for (auto& d : linhas)
            if (d.numero == numero) return &d;
        return nullptr;
    }
};

// Without the municipality's key an RPS stays rejected until the key is
// written into the store (ENVIADA); its resolve then authorises it with that
// key, the protocol the key alone. Every NFS-e request reads the store first.
TEST_F(Falso, AnRpsWithoutItsKeyIsAuthorisedOnceTheKeyIsSetInTheStore) {
    auto armazem = std::make_shared<ArmazemDeTeste>();
    gw.armazemNFSe(armazem);
    gw.nfseSemChave(true);
    const std::string envio =
        post("nfse/envia", "arquivo=INCLUIRRPS%0D%0AidIntegracao%3D77%0D%0ANumeroRps%3D15%0D%0ASerieRps%3DS1%0D%0ASALVARRPS");
    ASSERT_NE(armazem->rps("15"), nullptr) << envio;
    const std::string handle = armazem->rps("15")->handle;
    EXPECT_EQ(envio, handle + "|77|REJEITADA|A prefeitura não retornou a chave da NFS-e: informe a chave consultada "
                              "na prefeitura\r\n");
    // Resolving alone changes nothing while the key has not been written into the store.
    EXPECT_EQ(post("nfse/resolve", "NomeCidade=BiriguiSP&Handle=" + handle), "Documento resolvido: REJEITADA");

    armazem->rps("15")->situacao = "ENVIADA";
    // Only the part before the first "_" survives the resolve: the query below answers
    // "ABCD-XYZW".
    armazem->rps("15")->protocolo = "ABCD-XYZW_03/02/2027 00:00:00_1_2705101";
    EXPECT_EQ(post("nfse/resolve", "NomeCidade=BiriguiSP&Handle=" + handle), "Documento resolvido: AUTORIZADA");
    EXPECT_EQ(get("nfse/consulta?Campos=nprotocolo,situacao&visao=TspdNFSe&Filtro=handle=" + handle),
              "ABCD-XYZW|AUTORIZADA\r\n");
    EXPECT_EQ(armazem->rps("15")->situacao, "AUTORIZADA");
    // A row written meanwhile is answered; a discarded one leaves the store.
    DocumentoFalso outra;
    outra.tipo = "nfse";
    outra.handle = "5000";
    outra.idintegracao = outra.chave = "78";
    outra.numero = "16";
    outra.serie = "S1";
    outra.situacao = "AUTORIZADA";
    armazem->linhas.push_back(outra);
    EXPECT_EQ(get("nfse/consulta?Campos=nrps,situacao&visao=TspdNFSe&Filtro=idintegracao=78"), "16|AUTORIZADA\r\n");
    EXPECT_EQ(post("nfse/descarta", "NomeCidade=Birigui&handle=5000"), "Documento descartado");
    EXPECT_EQ(armazem->rps("16"), nullptr);
    // The next RPS takes a handle after the store's.
    post("nfse/envia", "arquivo=INCLUIRRPS%0D%0AidIntegracao%3D79%0D%0ANumeroRps%3D17%0D%0ASerieRps%3DS1%0D%0ASALVARRPS");
    ASSERT_NE(armazem->rps("17"), nullptr);
    // Row 5000 has already been discarded at this point, so the gateway must remember the highest
    // handle it has seen, not just look at the rows that remain.
    EXPECT_GT(std::stoi(armazem->rps("17")->handle), 5000);
    // Seven NFS-e requests come before this line, so a gateway that read the store only once would
    // fail here.
    EXPECT_GE(armazem->leituras, 6);
}

} // namespace
