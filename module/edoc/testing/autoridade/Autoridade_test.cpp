// The demonstration authority: a complete document of each kind becomes XML
// valid against its schema and its modal's, signed; an authorised one comes
// back in its proc, valid against the proc schema and stamped now.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>

#include "core/datetime.h"
#include "core/format.h"
#include "edoc/testing/autoridade/Assinatura.h"
#include "edoc/testing/autoridade/AutoridadeDemo.h"
#include "edoc/testing/autoridade/Conversao.h"
#include "edoc/testing/autoridade/Esquemas.h"
#include "edoc/testing/autoridade/Regras.h"
#include "edoc/testing/autoridade/Tx2Blocos.h"
#include "edoc/testing/autoridade/Tx2Exemplos.h"

namespace {

using namespace ClienteEDoc::testing::autoridade;
using ClienteEDoc::testing::Autoridade;

// One row for each kind of document, so that a single loop runs the same checks on all four.
// documento points to the builder of the example text, and chaveProc is a path from the proc's
// root element to the node that holds nProt, cStat, dhRecbto and digVal.
struct Tipo {
    const char* nome;
    exemplos::Tx2 (*documento)(const exemplos::Nota&);
    Modelo modelo;
    const char* esquemaProc;
    const char* raizProc;
    const char* chaveProc;
};

// nome doubles as the document type handed to recebe. The nfe and nfce rows share their proc
// schema, root and protocol path and differ only in builder and Modelo.
const Tipo kTipos[] = {
    {"nfe", exemplos::nfe, Modelo::NFe, "nfe-4.00/procNFe_v4.00.xsd", "nfeProc", "protNFe/infProt"},
    {"nfce", exemplos::nfce, Modelo::NFCe, "nfe-4.00/procNFe_v4.00.xsd", "nfeProc", "protNFe/infProt"},
    {"cte", exemplos::cte, Modelo::CTe, "cte-4.00/procCTe_v4.00.xsd", "cteProc", "protCTe/infProt"},
    {"mdfe", exemplos::mdfe, Modelo::MDFe, "mdfe-3.00/procMDFe_v3.00.xsd", "mdfeProc", "protMDFe/infProt"},
};

// Gives "" when there is no error, so the assertions can stream it whether or not they fail.
std::string mostra(const std::optional<ErroEsquema>& e) { return e ? e->elemento + ": " + e->mensagem : ""; }

TEST(ConversaoTx2, EachKindBecomesXmlValidAgainstItsSchemaAndModalAndSigned) {
    for (const Tipo& t : kTipos) {
        SCOPED_TRACE(t.nome);
        const exemplos::Tx2 tx2 = t.documento({});
        const LoteTx2 lote = leLoteTx2(tx2.texto());
        ASSERT_EQ(lote.documentos.size(), 1u);
        DocumentoXml d = converte(lote.documentos[0]);
        EXPECT_EQ(d.modelo, t.modelo);
        EXPECT_EQ(d.chave, tx2.chave);
        // The NFC-e falls into the last branch on purpose: its Id starts with "NFe" just like the
        // NF-e's.
        const std::string prefixo = t.modelo == Modelo::CTe ? "CTe" : t.modelo == Modelo::MDFe ? "MDFe" : "NFe";
        EXPECT_EQ(d.info->atributo("Id"), prefixo + tx2.chave);
        // The Id given to assina must be the one written in the document. The schema check below
        // runs on the signed text, so the signature's own elements are validated with the rest.
        const Assinado a = assina(d.raiz->escreve(d.xmlns), prefixo + tx2.chave);
        const auto erro = validaEsquema(d.esquema, a.xml);
        EXPECT_FALSE(erro) << mostra(erro) << "\n" << a.xml;
        EXPECT_TRUE(assinaturaConfere(a.xml));
        if (t.modelo == Modelo::CTe || t.modelo == Modelo::MDFe) {
            // Stops the test here when there is no modal, since the next lines dereference the
            // pointer.
            ASSERT_NE(d.modal, nullptr);
            const auto erroModal = validaEsquema(d.esquemaModal, d.modal->escreve(d.xmlns));
            EXPECT_FALSE(erroModal) << mostra(erroModal) << "\n" << d.modal->escreve(d.xmlns);
        }
    }
}

// The groups come out in the schema's order whatever the order of the TX2 lines.
TEST(ConversaoTx2, ElementsFollowTheSchemasOrderAndTheItemsTheirTaxGroups) {
    exemplos::Tx2 tx2 = exemplos::nfe();
    // The totals written first, the emitter's state last.
    std::vector<std::string> fora;
    // Each line is saved before it is removed, in the order of this list: fora[0] becomes the
    // vNF_W16 line and fora[1] the UF_C12 line.
    for (const char* c : {"vNF_W16", "UF_C12"}) {
        fora.push_back(std::string(c) + "=" + tx2.valor(c));
        tx2.tira(c);
    }
    tx2.poe("versao_A02", {fora[0]});
    tx2.poe("CRT_C21", {fora[1]});
    const DocumentoXml d = converte(leLoteTx2(tx2.texto()).documentos[0]);
    const std::string xml = d.raiz->escreve(d.xmlns);
    EXPECT_FALSE(validaEsquema(d.esquema, assina(xml, "NFe" + tx2.chave).xml));
    // A missing <ide> makes find return npos, the largest value, so the comparison fails for an
    // absent element as well as for a late one.
    EXPECT_LT(xml.find("<ide>"), xml.find("<emit>"));
    EXPECT_LT(xml.find("<xMun>SAO PAULO</xMun><UF>SP</UF>"), xml.find("<IE>123456789012</IE>"));
    // The tax group is expected to follow the item's situation code: ICMS 00 goes to ICMS00 and 40
    // to ICMS40, while PIS 01 goes to PISAliq and 07 to PISNT.
    EXPECT_NE(xml.find("<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ICMS><ICMS40><orig>0</orig><CST>40</CST></ICMS40>"), std::string::npos);
    EXPECT_NE(xml.find("<PIS><PISAliq><CST>01</CST>"), std::string::npos);
    EXPECT_NE(xml.find("<PIS><PISNT><CST>07</CST></PISNT>"), std::string::npos);
    EXPECT_NE(xml.find("<vOutro>0.00</vOutro><vNF>37.25</vNF>"), std::string::npos);
    // Instructions for the gateway itself are not part of the document.
    EXPECT_EQ(xml.find("HP-FATURAMENTO"), std::string::npos);
    EXPECT_EQ(xml.find("compras@cliente"), std::string::npos);
}

TEST(ConversaoTx2, TheNFCeIdOfTheCouponBuilderIsReadAsItsKey) {
    const exemplos::Tx2 tx2 = exemplos::nfce();
    // Checks the premise first: if the example stopped writing the "NFCE" prefix, the expectations
    // below would no longer exercise this case.
    ASSERT_EQ(tx2.valor("ID_A03"), "NFCE" + tx2.chave);
    const DocumentoXml d = converte(leLoteTx2(tx2.texto()).documentos[0]);
    // prefixoId keeps the spelling of the text, while the Id attribute is rewritten with "NFe"
    // before the same key.
    EXPECT_EQ(d.prefixoId, "NFCE");
    EXPECT_EQ(d.info->atributo("Id"), "NFe" + tx2.chave);
    EXPECT_NE(d.raiz->valor("infNFeSupl/qrCode").find("?p=" + tx2.chave + "|3|2"), std::string::npos);
}

TEST(ConversaoTx2, BlocksTheGatewayCannotReadAreRefused) {
    // In order: an item still open when the document is saved, a document never saved, an item
    // closed without being opened, and a group outside a document.
    for (const char* texto : {"INCLUIR\r\nnNF_B08=1\r\nINCLUIRITEM\r\nSALVAR\r\n", "INCLUIR\r\nnNF_B08=1\r\n",
                              "INCLUIR\r\nSALVARITEM\r\nSALVAR\r\n", "incluirinfQ\r\nqCarga_266=1\r\n"}) {
        SCOPED_TRACE(texto);
        EXPECT_THROW(leLoteTx2(texto), ErroTx2);
    }
}

// An authorised document comes back in its proc, dated now and not before its emission.
TEST(AutoridadeDemonstracao, AuthorisesNowAndAnswersTheDocumentWithItsProtocol) {
    for (const Tipo& t : kTipos) {
        SCOPED_TRACE(t.nome);
        // A new authority for each kind, so no document or protocol carries over from the previous
        // pass.
        AutoridadeDemo autoridade;
        const exemplos::Tx2 tx2 = t.documento({});
        const auto respostas = autoridade.recebe(exemplos::lote("7", {tx2}), {t.nome, "12345678000195", "Normal"});
        ASSERT_EQ(respostas.size(), 1u);
        const Autoridade::Resposta& r = respostas[0];
        // The rest of the pass reads the proc, which a refused document does not have, so the test
        // stops here and shows the rejection code and reason.
        ASSERT_EQ(r.estado, Autoridade::Resposta::Estado::Autorizado) << r.cstat << " " << r.motivo;
        EXPECT_EQ(r.cstat, "100");
        EXPECT_EQ(r.chave, tx2.chave);
        EXPECT_EQ(r.numero, "1001");
        EXPECT_EQ(r.protocolo.size(), 15u);

        const std::string proc = autoridade.proc(tx2.chave);
        const auto erro = validaEsquema(t.esquemaProc, proc);
        EXPECT_FALSE(erro) << mostra(erro) << "\n" << proc;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(proc.c_str()));
        EXPECT_STREQ(doc.document_element().name(), t.raizProc);
        const pugi::xml_node prot = doc.document_element().first_element_by_path(t.chaveProc);
        EXPECT_EQ(std::string(prot.child_value("nProt")), r.protocolo);
        EXPECT_EQ(std::string(prot.child_value("cStat")), "100");
        // Both moments are compared in UTC, so the zone offset written in dhRecbto does not
        // matter.
        const auto recebido = leIsoUtc(prot.child_value("dhRecbto"));
        ASSERT_TRUE(recebido) << prot.child_value("dhRecbto");
        const long long agora = Instante::agora().utc;
        EXPECT_LE(agora - *recebido, 30);
        // The lower bound is one hour before now, with 5 seconds of slack; together with the line
        // above it pins the receipt between that moment and the present.
        EXPECT_GE(*recebido, *leIsoUtc(exemplos::antes(3600).iso()) - 5);
        // The reply's date in the workstation's local time, as the client stores it.
        EXPECT_LE(std::abs(core::strToDateTime(r.dataHora) - core::Clock::now()) * 86400.0, 30.0) << r.dataHora;
        // The digest the protocol carries is the signed document's.
        const std::string assinado = autoridade.documento(tx2.chave);
        // The signature must still verify on the stored copy, and the protocol's digVal must equal
        // its DigestValue, which ties the protocol to exactly that signed document.
        EXPECT_TRUE(assinaturaConfere(assinado));
        EXPECT_NE(assinado.find("<DigestValue>" + std::string(prot.child_value("digVal")) + "</DigestValue>"),
                  std::string::npos);
    }
}

// The workstation clock that tests replace is the authority's clock too.
TEST(AutoridadeDemonstracao, StampsWithTheWorkstationClock) {
    // The clock is replaced before the authority is built and stays fixed, so the reply's date can
    // be compared as exact text.
    core::Clock::set([] { return core::encodeDateTime(2026, 12, 19, 15, 0, 0); });
    AutoridadeDemo autoridade;
    const exemplos::Tx2 tx2 = exemplos::nfe();
    const auto r = autoridade.recebe(exemplos::lote("1", {tx2}), {"nfe", "", "Normal"});
    // The real clock is restored before the assertions: a failing ASSERT leaves the function at
    // once, and the fixed clock would otherwise stay in force for later tests.
    core::Clock::set(nullptr);
    ASSERT_EQ(r.at(0).estado, Autoridade::Resposta::Estado::Autorizado) << r.at(0).motivo;
    EXPECT_EQ(r[0].dataHora, "19/12/2026 15:00:00");
}

TEST(AutoridadeDemonstracao, SchemaFailuresNameTheFirstElementInTheReason) {
    // trecho is the piece of text that the rejection reason must contain, here the name of the
    // element at fault.
    struct Caso {
        const char* nome;
        exemplos::Tx2 documento;
        const char* tipo;
        const char* cstat;
        const char* trecho;
    };
    exemplos::Tx2 semNatureza = exemplos::nfe();
    semNatureza.tira("natOp_B04");
    exemplos::Tx2 semZona = exemplos::nfe();
    // The first 19 characters are the date and time alone: "2026-12-19T15:00:00-03:00" would
    // become "2026-12-19T15:00:00".
    semZona.troca("dhEmi_B09", semZona.valor("dhEmi_B09").substr(0, 19));
    exemplos::Tx2 cteSemCarga = exemplos::cte();
    cteSemCarga.tira("proPred_271");
    exemplos::Tx2 mdfeSemPlaca = exemplos::mdfe();
    mdfeSemPlaca.tira("placa_rodo_6");
    exemplos::Tx2 cteRntrcErrado = exemplos::cte();
    cteRntrcErrado.troca("rntrc_305", "12A");
    exemplos::Tx2 cteSemModal = exemplos::cte();
    // Unlike the malformed "12A" above, which the modal's schema refuses with 580, a text without
    // the RNTRC is expected to fail the document's own schema with 225, at infModal.
    cteSemModal.tira("rntrc_305");
    exemplos::Tx2 mdfeSemEmitente = exemplos::mdfe();
    mdfeSemEmitente.tira("xNome_28");
    // A failure in the document's schema is expected as 225 for NF-e and CT-e but as 215 for
    // MDF-e; a failure in the modal's schema is 580 for both kinds that have one.
    const Caso casos[] = {
        {"natOp missing", semNatureza, "nfe", "225", "natOp"},
        {"dhEmi without zone", semZona, "nfe", "225", "dhEmi"},
        {"CT-e without its cargo", cteSemCarga, "cte", "225", "proPred"},
        {"CT-e modal with a wrong RNTRC", cteRntrcErrado, "cte", "580", "RNTRC"},
        {"CT-e without its modal", cteSemModal, "cte", "225", "infModal"},
        {"MDF-e modal without plate", mdfeSemPlaca, "mdfe", "580", "placa"},
        {"MDF-e without its emitter's name", mdfeSemEmitente, "mdfe", "215", "xNome"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        AutoridadeDemo autoridade;
        const auto r = autoridade.recebe(exemplos::lote("1", {c.documento}), {c.tipo, "", "Normal"});
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].estado, Autoridade::Resposta::Estado::Rejeitado);
        EXPECT_EQ(r[0].cstat, c.cstat) << r[0].motivo;
        EXPECT_NE(r[0].motivo.find(c.trecho), std::string::npos) << r[0].motivo;
        // A rejected document must leave no proc behind under its key.
        EXPECT_TRUE(autoridade.proc(c.documento.chave).empty());
    }
}

// A batch holds several documents; each is answered on its own.
TEST(AutoridadeDemonstracao, EachDocumentOfABatchIsAnsweredOnItsOwn) {
    AutoridadeDemo autoridade;
    exemplos::Tx2 recusada = exemplos::nfe({.numero = "1002"});
    // The value is well formed, so the schema accepts it; it no longer agrees with the example's
    // amounts, and a rule rejects it with 610.
    recusada.troca("vNF_W16", "99.99");
    const exemplos::Tx2 boa = exemplos::nfe({.numero = "1003"});
    // The bad document goes first, to show that its rejection does not stop the one after it. The
    // replies are expected in the batch's order.
    const auto r = autoridade.recebe(exemplos::lote("9", {recusada, boa}), {"nfe", "", "Normal"});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].cstat, "610");
    EXPECT_EQ(r[1].cstat, "100");
    EXPECT_EQ(r[1].chave, boa.chave);
}

} // namespace
