// The events of the demonstration authority: each built as its schema
// folder's event, validated, checked by its rules, registered now and kept
// with its registration (valid against the event's proc schema).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/datetime.h"
#include "core/format.h"

#include "edoc/testing/autoridade/Assinatura.h"
#include "edoc/testing/autoridade/AutoridadeDemo.h"
#include "edoc/testing/autoridade/Esquemas.h"
#include "edoc/testing/autoridade/Regras.h"
#include "edoc/testing/autoridade/Tx2Exemplos.h"

namespace {

using namespace ClienteEDoc::testing::autoridade;
using ClienteEDoc::testing::Autoridade;
using exemplos::Tx2;

// Drives an AutoridadeDemo directly, with no gateway in between, in two groups of tests. The first
// sends example documents through recebe, asks for events on them and validates the registered
// ones with validaEsquema. The second hands documents over with guarda, in the state a database
// keeps them in, and checks what each state still allows. Every test builds its own authority, so
// tests do not depend on each other; inside a test the order of calls counts, since a registered
// event changes the answer to the next.
const std::string kJustificativa = "Pedido cancelado pelo cliente antes da saída";

// Gives an empty string for a valid document. Callers validate a second time inside the streamed
// message, which GoogleTest evaluates only when the expectation fails.
std::string mostra(const std::optional<ErroEsquema>& e) { return e ? e->elemento + ": " + e->mensagem : ""; }

// An authority that has authorised the document.
struct Autorizado {
    AutoridadeDemo autoridade;
    Tx2 doc;
    Autorizado(const char* tipo, Tx2 d) : doc(std::move(d)) {
        const auto r = autoridade.recebe(exemplos::lote("1", {doc}), {tipo, "", "Normal"});
        // GoogleTest's ASSERT macros cannot be used in a constructor, so a refusal is recorded
        // here and the test goes on. When later expectations fail as well, this message is the one
        // to read first.
        EXPECT_EQ(r.at(0).cstat, "100") << r.at(0).motivo;
    }
};

void registradoAgora(const Autoridade::Evento& e) {
    EXPECT_TRUE(e.registrado) << e.cstat << " " << e.motivo;
    EXPECT_EQ(e.cstat, "135");
    EXPECT_EQ(e.protocolo.size(), 15u);
    // Subtracting two date-times gives days, and 86400 turns them into seconds: 12 seconds apart
    // is about 0.000139 days, which comes back as 12. Up to 30 seconds either way passes.
    EXPECT_LE(std::abs(core::strToDateTime(e.dataHora) - core::Clock::now()) * 86400.0, 30.0) << e.dataHora;
}

TEST(EventosDaAutoridade, CancellationOfEachKindNamesItsKindAndIsKeptWithItsRegistration) {
    // documento points at the function that builds the example. A function pointer carries no
    // default argument, so the loop passes an empty Nota explicitly.
    struct Caso {
        const char* tipo;
        Tx2 (*documento)(const exemplos::Nota&);
        const char* esquema;
        const char* vinculado;
    };
    const Caso casos[] = {
        {"nfe", exemplos::nfe, "nfe-evento-cancelamento-1.00/procEventoCancNFe_v1.00.xsd", "vinculado a NF-e"},
        {"cte", exemplos::cte, "cte-4.00/procEventoCTe_v4.00.xsd", "vinculado a CT-e"},
        {"mdfe", exemplos::mdfe, "mdfe-3.00/procEventoMDFe_v3.00.xsd", "vinculado a MDF-e"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        Autorizado a(c.tipo, c.documento({}));
        // The justification takes 15 to 255 characters.
        const auto curta = a.autoridade.cancela(a.doc.chave, "Erro digitado");
        // "Erro digitado" has 13 characters, two short of the minimum. The schema failure comes
        // back as 215 and names the field.
        EXPECT_FALSE(curta.registrado);
        EXPECT_EQ(curta.cstat, "215");
        EXPECT_NE(curta.motivo.find("xJust"), std::string::npos) << curta.motivo;
        // One character above the maximum. Neither refusal may leave a trace, or the valid request
        // below would get 218 in place of 135.
        EXPECT_FALSE(a.autoridade.cancela(a.doc.chave, std::string(256, 'x')).registrado);
        const auto e = a.autoridade.cancela(a.doc.chave, kJustificativa);
        registradoAgora(e);
        EXPECT_NE(e.motivo.find(c.vinculado), std::string::npos) << e.motivo;
        const std::string proc = a.autoridade.procCancelamento(a.doc.chave);
        EXPECT_FALSE(validaEsquema(c.esquema, proc)) << mostra(validaEsquema(c.esquema, proc)) << "\n" << proc;
        EXPECT_NE(proc.find("<nProt>" + e.protocolo + "</nProt>"), std::string::npos);
        // Cancelled once only.
        const auto outra = a.autoridade.cancela(a.doc.chave, kJustificativa);
        EXPECT_EQ(outra.cstat, "218");
        EXPECT_FALSE(outra.registrado);
    }
}

// 217 answers a key the authority does not know, 490 a known key whose kind does not take the
// event. The unknown keys therefore have to be tried before conhece makes them known.
TEST(EventosDaAutoridade, AnEventOfADocumentTheAuthorityDoesNotHoldIsRefused) {
    AutoridadeDemo autoridade;
    const std::string chave = exemplos::nfe().chave;
    EXPECT_EQ(autoridade.cancela(chave, kJustificativa).cstat, "217");
    EXPECT_EQ(autoridade.corrige(chave, 1, "Correção do endereço de entrega", "").cstat, "217");
    EXPECT_EQ(autoridade.encerra(exemplos::mdfe().chave, exemplos::antes(0).dia(), "35", "3550308").cstat, "217");
    // A document known from before the authority started takes its events, those of its kind only.
    autoridade.conhece(chave, "135260000000001", "A");
    EXPECT_EQ(autoridade.encerra(chave, exemplos::antes(0).dia(), "35", "3550308").cstat, "490");
    EXPECT_EQ(autoridade.incluiCondutor(chave, "MARIA SOUZA", "11144477735").cstat, "490");
    // The two refusals above changed nothing, and conhece alone, without the document's text, is
    // enough for a cancellation to register.
    registradoAgora(autoridade.cancela(chave, kJustificativa));
    const std::string cte = exemplos::cte().chave;
    autoridade.conhece(cte, "135260000000002", "A");
    EXPECT_EQ(autoridade.corrige(cte, 1, "Correção do endereço de entrega", "").cstat, "490");
}

// A letter passes three checks here: the length of its text, a sequence not yet registered for the
// note, and a date between the note's emission and now. A refused letter leaves its sequence free,
// so the same number can be tried again.
TEST(EventosDaAutoridade, CorrectionLetterTakesFifteenToAThousandCharactersOncePerSequence) {
    Autorizado a("nfe", exemplos::nfe());
    const std::string dh = exemplos::antes(60).iso();
    // Lengths 0, 13 and 1001: empty, two below the minimum of 15, and one above the maximum of
    // 1000.
    for (const std::string& texto : {std::string(), std::string("Corrigir CFOP"), std::string(1001, 'a')}) {
        SCOPED_TRACE(texto.size());
        const auto e = a.autoridade.corrige(a.doc.chave, 1, texto, dh);
        EXPECT_FALSE(e.registrado);
        EXPECT_EQ(e.cstat, "215");
        EXPECT_NE(e.motivo.find("xCorrecao"), std::string::npos) << e.motivo;
    }
    const auto e = a.autoridade.corrige(a.doc.chave, 1, "Correção do endereço de entrega: Rua das Flores, 100", dh);
    registradoAgora(e);
    EXPECT_NE(e.motivo.find("vinculado a NF-e"), std::string::npos);
    const std::string proc = a.autoridade.procCartaCorrecao(a.doc.chave, 1);
    EXPECT_FALSE(validaEsquema("nfe-evento-cce-1.00/procCCeNFe_v1.00.xsd", proc))
        << mostra(validaEsquema("nfe-evento-cce-1.00/procCCeNFe_v1.00.xsd", proc)) << "\n" << proc;
    // The event keeps the date the caller gave, a minute old, while registradoAgora has checked
    // that the registration is dated now.
    EXPECT_NE(proc.find("<dhEvento>" + dh + "</dhEvento>"), std::string::npos);
    EXPECT_EQ(a.autoridade.corrige(a.doc.chave, 1, "Outra correção do endereço de entrega", dh).cstat, "573");
    EXPECT_TRUE(a.autoridade.corrige(a.doc.chave, 2, "Outra correção do endereço de entrega", dh).registrado);
    // An event dated after it is received, or before the note's emission.
    EXPECT_EQ(a.autoridade.corrige(a.doc.chave, 3, "Correção do endereço de entrega", exemplos::antes(-3600).iso()).cstat,
              "578");
    // antes counts seconds back from now, so the negative argument of the case before this one is
    // an hour ahead and gets 578. This one is two hours back, earlier than the emission, and gets
    // 577. Both use sequence 3 because neither registers.
    EXPECT_EQ(a.autoridade.corrige(a.doc.chave, 3, "Correção do endereço de entrega", exemplos::antes(7200).iso()).cstat,
              "577");
}

TEST(EventosDaAutoridade, EpecRegistersANoteInContingencyUntilItIsTransmitted) {
    AutoridadeDemo autoridade;
    // The emission type goes in while the example is built, so that the access key agrees with it.
    // Changing only the field afterwards leaves a key the authority refuses.
    Tx2 nota = exemplos::nfe({.tpEmis = "4"});
    nota.poe("verProc_B27", {"dhCont_B28=" + exemplos::antes(1800).iso(), "xJust_B29=SERVICO DE AUTORIZACAO FORA DO AR"});
    const auto r = autoridade.recebe(exemplos::lote("1", {nota}), {"nfe", "", "EPEC"}).at(0);
    EXPECT_EQ(r.estado, Autoridade::Resposta::Estado::Registrado) << r.cstat << " " << r.motivo;
    EXPECT_EQ(r.textoEnvio, "EPEC 124 RECEBIDO");
    const std::string epec = autoridade.procEpec(nota.chave);
    EXPECT_FALSE(validaEsquema("nfe-evento-epec-1.00/procEPEC_v1.00.xsd", epec))
        << mostra(validaEsquema("nfe-evento-epec-1.00/procEPEC_v1.00.xsd", epec)) << "\n" << epec;
    EXPECT_TRUE(autoridade.proc(nota.chave).empty());
    // Transmitted later, ignoring the mode, it is authorised with its contingency fields.
    const auto depois = autoridade.recebe(exemplos::lote("2", {nota}) + "ignorarmodo=true\r\n", {"nfe", "", "EPEC"}).at(0);
    // The line appended after the batch is what gets the note past the EPEC mode still named in
    // the request.
    EXPECT_EQ(depois.cstat, "100") << depois.motivo;
    EXPECT_NE(autoridade.proc(nota.chave).find("<tpEmis>4</tpEmis>"), std::string::npos);
}

// A range must run forward, carry a reason of valid length, hold no authorised number and not
// overlap a voided range. The first three cases break one rule each and register nothing, so 1002
// to 1005 is still free when its turn comes.
TEST(EventosDaAutoridade, VoidingARangeHoldingAnAuthorisedNumberIsRefused) {
    Autorizado a("nfe", exemplos::nfe({.numero = "1001"}));
    const std::string cnpj = "12345678000195", ano = Instante::agora().aamm().substr(0, 2);
    const std::string motivo = "Numeração pulada por falha do sistema";
    const auto usado = a.autoridade.inutiliza("nfe", cnpj, ano, "1", "1000", "1002", motivo);
    EXPECT_EQ(usado.cstat, "241");
    EXPECT_NE(usado.motivo.find("1001"), std::string::npos);
    EXPECT_EQ(a.autoridade.inutiliza("nfe", cnpj, ano, "1", "1010", "1005", motivo).cstat, "224");
    EXPECT_EQ(a.autoridade.inutiliza("nfe", cnpj, ano, "1", "1002", "1005", "Curta").cstat, "215");
    const auto e = a.autoridade.inutiliza("nfe", cnpj, ano, "1", "1002", "1005", motivo);
    EXPECT_TRUE(e.registrado) << e.cstat << " " << e.motivo;
    EXPECT_EQ(e.cstat, "102");
    // Asks with 1003, which is neither end of the range: a number inside it finds the record.
    const std::string proc = a.autoridade.procInutilizacao(cnpj, "1", 1003);
    EXPECT_FALSE(validaEsquema("nfe-4.00/procInutNFe_v4.00.xsd", proc))
        << mostra(validaEsquema("nfe-4.00/procInutNFe_v4.00.xsd", proc)) << "\n" << proc;
    EXPECT_EQ(a.autoridade.inutiliza("nfe", cnpj, ano, "1", "1005", "1006", motivo).cstat, "256");
    // A voided number is not authorised afterwards; another series is another range.
    EXPECT_EQ(a.autoridade.recebe(exemplos::lote("2", {exemplos::nfe({.numero = "1004"})}), {"nfe", "", "Normal"}).at(0).cstat,
              "206");
    // In series 1 these numbers include an authorised one and a voided one; in series 2 they are
    // free.
    EXPECT_TRUE(a.autoridade.inutiliza("nfe", cnpj, ano, "2", "1000", "1002", motivo).registrado);
}

// The driver has to be included before the closing. Afterwards a second closing, a cancellation
// and another driver are all refused.
TEST(EventosDaAutoridade, MdfeClosingAndDriverInclusionThenNoCancellation) {
    Autorizado a("mdfe", exemplos::mdfe());
    const auto condutor = a.autoridade.incluiCondutor(a.doc.chave, "MARIA SOUZA", "111.444.777-35");
    registradoAgora(condutor);
    EXPECT_NE(condutor.motivo.find("condutor"), std::string::npos);
    const std::string procCondutor = a.autoridade.procCondutor(a.doc.chave);
    EXPECT_FALSE(validaEsquema("mdfe-3.00/procEventoMDFe_v3.00.xsd", procCondutor))
        << mostra(validaEsquema("mdfe-3.00/procEventoMDFe_v3.00.xsd", procCondutor));
    // Two days ahead gets 625 and leaves the manifest open, so the closing dated today can follow.
    EXPECT_EQ(a.autoridade.encerra(a.doc.chave, exemplos::antes(-2 * 86400).dia(), "35", "3509502").cstat, "625");
    const auto e = a.autoridade.encerra(a.doc.chave, exemplos::antes(0).dia(), "35", "3509502");
    registradoAgora(e);
    EXPECT_NE(e.motivo.find("encerramento"), std::string::npos);
    const std::string proc = a.autoridade.procEncerramento(a.doc.chave);
    EXPECT_FALSE(validaEsquema("mdfe-3.00/procEventoMDFe_v3.00.xsd", proc))
        << mostra(validaEsquema("mdfe-3.00/procEventoMDFe_v3.00.xsd", proc)) << "\n" << proc;
    EXPECT_EQ(a.autoridade.encerra(a.doc.chave, exemplos::antes(0).dia(), "35", "3509502").cstat, "573");
    EXPECT_FALSE(a.autoridade.cancela(a.doc.chave, kJustificativa).registrado);
    EXPECT_FALSE(a.autoridade.incluiCondutor(a.doc.chave, "JOSE", "12345678909").registrado);
}

TEST(EventosDaAutoridade, EventsAreSignedWithTheDemonstrationCertificate) {
    Autorizado a("nfe", exemplos::nfe());
    ASSERT_TRUE(a.autoridade.cancela(a.doc.chave, kJustificativa).registrado);
    const std::string proc = a.autoridade.procCancelamento(a.doc.chave);
    const auto inicio = proc.find("<evento");
    const auto fim = proc.find("</evento>");
    // Stops here when the event is missing, since substr from npos throws.
    ASSERT_NE(inicio, std::string::npos);
    // The 9 is the length of the closing tag, needed because find returns where the tag begins,
    // not where it ends.
    std::string evento = proc.substr(inicio, fim + 9 - inicio);
    if (evento.find("xmlns=") == std::string::npos)
        evento.insert(7, " xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    EXPECT_TRUE(assinaturaConfere(evento)) << evento;
    EXPECT_NE(proc.find(certificadoDemonstracao()), std::string::npos);
}

} // namespace

// ---- Documents sent before the authority started ----------------------------------------

namespace {

// Two hours before now, in the local time a database keeps.
core::DateTime duasHorasAntes() { return core::Clock::now() - 2.0 / 24.0; }

// Fills what the tests below share. The authorisation is two hours old and must come after the
// emission, so their documents are built three hours back. Cancellation, letters and the EPEC flag
// are left for the caller to set.
AutoridadeDemo::Enviado enviado(const Tx2& doc, const std::string& situacao) {
    AutoridadeDemo::Enviado e;
    e.tx2 = doc.texto();
    e.situacao = situacao;
    e.protocolo = "135000000000123";
    e.autorizacao = duasHorasAntes();
    return e;
}

} // namespace

// Each kind in each state it is kept in: its proc valid and carrying the
// protocol given, its printed form, its cancellation kept with its own
// registration, and the events that state still allows.
TEST(DocumentosGuardados, EachKindIsKeptInItsStateWithItsProtocolAndItsEvents) {
    struct Caso {
        const char* tipo;
        Tx2 (*documento)(const exemplos::Nota&);
        const char* situacao;
        const char* esquemaProc;
        const char* esquemaCancelamento;   // "" when not cancelled
    };
    const Caso casos[] = {
        {"nfe", exemplos::nfe, "A", "nfe-4.00/procNFe_v4.00.xsd", ""},
        {"nfe", exemplos::nfe, "C", "nfe-4.00/procNFe_v4.00.xsd", "nfe-evento-cancelamento-1.00/procEventoCancNFe_v1.00.xsd"},
        {"nfe", exemplos::nfe, "G", "nfe-4.00/procNFe_v4.00.xsd", ""},
        {"nfce", exemplos::nfce, "A", "nfe-4.00/procNFe_v4.00.xsd", ""},
        {"cte", exemplos::cte, "A", "cte-4.00/procCTe_v4.00.xsd", ""},
        {"cte", exemplos::cte, "C", "cte-4.00/procCTe_v4.00.xsd", "cte-4.00/procEventoCTe_v4.00.xsd"},
        {"mdfe", exemplos::mdfe, "E", "mdfe-3.00/procMDFe_v3.00.xsd", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.situacao);
        AutoridadeDemo autoridade;
        const Tx2 doc = c.documento({.segundosAntes = 3 * 3600});
        AutoridadeDemo::Enviado e = enviado(doc, c.situacao);
        // The cancellation data is set for every row, whatever its state. Outside state C guarda
        // has to ignore it, as the empty procCancelamento below confirms.
        e.protocoloCancelamento = "135000000000456";
        e.cancelamento = duasHorasAntes() + 1.0 / 24.0;
        e.justificativa = kJustificativa;
        const auto g = autoridade.guarda(e);
        ASSERT_EQ(g.recusa, "");
        // Calling front on an empty vector is undefined, but the message is evaluated only on
        // failure, when there is a notice.
        EXPECT_TRUE(g.avisos.empty()) << g.avisos.front();
        EXPECT_EQ(g.chave, doc.chave);
        EXPECT_EQ(g.protocolo, "135000000000123");
        const std::string proc = autoridade.proc(doc.chave);
        EXPECT_FALSE(validaEsquema(c.esquemaProc, proc)) << mostra(validaEsquema(c.esquemaProc, proc)) << "\n" << proc;
        EXPECT_NE(proc.find("<nProt>135000000000123</nProt>"), std::string::npos);
        // State G is kept with 301. The cancelled and closed rows keep 100, since a later event
        // does not rewrite the authorisation.
        EXPECT_NE(proc.find(std::string("<cStat>") + (*c.situacao == 'G' ? "301" : "100") + "</cStat>"), std::string::npos);
        // Received at the moment the database says, in the zone of the document's emission.
        const std::string recebido = core::formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", e.autorizacao) + "-03:00";
        // The database's local time is taken as it is and only gains the offset: 10:15:00 becomes
        // 10:15:00-03:00, with no shift of hours.
        EXPECT_NE(proc.find("<dhRecbto>" + recebido + "</dhRecbto>"), std::string::npos)
            << proc.substr(proc.find("<dhRecbto>"), 50);
        EXPECT_EQ(autoridade.pdf(doc.chave, "").rfind("%PDF", 0), 0u);
        const std::string canc = autoridade.procCancelamento(doc.chave);
        if (*c.esquemaCancelamento) {
            EXPECT_EQ(g.protocoloCancelamento, "135000000000456");
            EXPECT_FALSE(validaEsquema(c.esquemaCancelamento, canc)) << mostra(validaEsquema(c.esquemaCancelamento, canc));
            EXPECT_NE(canc.find(kJustificativa), std::string::npos);
            EXPECT_EQ(autoridade.cancela(doc.chave, kJustificativa).cstat, "218");
        } else {
            EXPECT_TRUE(canc.empty());
        }
        // Comes last because in state A it registers, which would change what the checks above
        // read.
        const auto cancelamento = autoridade.cancela(doc.chave, kJustificativa);
        EXPECT_EQ(cancelamento.registrado, *c.situacao == 'A') << cancelamento.cstat << " " << cancelamento.motivo;
    }
}

TEST(DocumentosGuardados, AStoredLetterPrintsAndTheNextSequenceIsTaken) {
    AutoridadeDemo autoridade;
    const Tx2 doc = exemplos::nfe({.segundosAntes = 3 * 3600});
    AutoridadeDemo::Enviado e = enviado(doc, "A");
    // Each letter is its sequence, text, date and protocol. The second text has 5 characters,
    // below the minimum of 15.
    e.cartas = {{1, "Correção do endereço de entrega.", duasHorasAntes(), "135100000000071"},
                {2, "Curta", duasHorasAntes(), ""}};
    const auto g = autoridade.guarda(e);
    ASSERT_EQ(g.recusa, "");
    // The letter its schema refuses is told, not kept.
    ASSERT_EQ(g.avisos.size(), 1u);
    EXPECT_NE(g.avisos.front().find("carta de correção 2"), std::string::npos) << g.avisos.front();
    const std::string carta = autoridade.procCartaCorrecao(doc.chave, 1);
    EXPECT_FALSE(validaEsquema("nfe-evento-cce-1.00/procCCeNFe_v1.00.xsd", carta))
        << mostra(validaEsquema("nfe-evento-cce-1.00/procCCeNFe_v1.00.xsd", carta));
    EXPECT_EQ(autoridade.pdf(doc.chave, "CCE").rfind("%PDF", 0), 0u);
    const std::string dh = exemplos::antes(60).iso();
    EXPECT_EQ(autoridade.corrige(doc.chave, 1, "Outra correção do endereço de entrega", dh).cstat, "573");
    // Sequence 2 is still free, because the stored letter with that number was not kept.
    EXPECT_TRUE(autoridade.corrige(doc.chave, 2, "Outra correção do endereço de entrega", dh).registrado);
}

// Two degrees of fault: a 13-digit protocol is replaced by one of 15 and reported, and the
// document stays usable; a text that does not make a valid document is refused whole.
TEST(DocumentosGuardados, AProtocolOutsideTheLayoutIsReplacedAndABrokenTextKnowsNothing) {
    AutoridadeDemo autoridade;
    const Tx2 doc = exemplos::cte({.segundosAntes = 3 * 3600});
    AutoridadeDemo::Enviado e = enviado(doc, "A");
    e.protocolo = "1352400001204";
    const auto g = autoridade.guarda(e);
    ASSERT_EQ(g.recusa, "");
    EXPECT_EQ(g.protocolo.size(), 15u);
    ASSERT_EQ(g.avisos.size(), 1u);
    EXPECT_NE(g.avisos.front().find("1352400001204"), std::string::npos);
    EXPECT_NE(autoridade.proc(doc.chave).find("<nProt>" + g.protocolo + "</nProt>"), std::string::npos);
    EXPECT_TRUE(autoridade.cancela(doc.chave, kJustificativa).registrado);

    // A text without a mandatory field, and one that does not close.
    Tx2 semNatureza = exemplos::nfe({.numero = "2001", .segundosAntes = 3 * 3600});
    semNatureza.tira("natOp_B04");
    for (const std::string& texto : {semNatureza.texto(), std::string("INCLUIR\r\nnNF_B08=1\r\n")}) {
        AutoridadeDemo::Enviado x = enviado(semNatureza, "A");
        x.tx2 = texto;
        const auto r = autoridade.guarda(x);
        EXPECT_NE(r.recusa, "");
        // The key looked up is semNatureza's for both texts, and guarda must have left nothing
        // under it.
        EXPECT_TRUE(autoridade.proc(semNatureza.chave).empty());
    }
}

// An EPEC note the database has in processing keeps its registration; sent
// again ignoring the mode, it is authorised and the registration stays.
TEST(DocumentosGuardados, AnEpecNoteInProcessingIsAuthorisedWhenSentAgain) {
    AutoridadeDemo autoridade;
    Tx2 nota = exemplos::nfe({.tpEmis = "4", .segundosAntes = 3 * 3600});
    nota.poe("verProc_B27", {"dhCont_B28=" + exemplos::antes(3 * 3600).iso(), "xJust_B29=SERVICO DE AUTORIZACAO FORA DO AR"});
    AutoridadeDemo::Enviado e = enviado(nota, "P");
    // The note is not authorised yet, so it has no protocol; the epec flag set next asks guarda to
    // keep a registration instead.
    e.protocolo.clear();
    e.epec = true;
    ASSERT_EQ(autoridade.guarda(e).recusa, "");
    EXPECT_TRUE(autoridade.proc(nota.chave).empty());
    const std::string epec = autoridade.procEpec(nota.chave);
    EXPECT_FALSE(validaEsquema("nfe-evento-epec-1.00/procEPEC_v1.00.xsd", epec))
        << mostra(validaEsquema("nfe-evento-epec-1.00/procEPEC_v1.00.xsd", epec));
    // This time the mode is ignored through the last flag of the request, and the text goes in
    // without an ignorarmodo line.
    const auto r = autoridade.recebe(nota.texto(), {"nfe", "", "Normal", true}).at(0);
    EXPECT_EQ(r.cstat, "100") << r.motivo;
    EXPECT_EQ(r.texto, nota.texto());
    EXPECT_FALSE(autoridade.proc(nota.chave).empty());
    // Compares the whole text: authorising the note must not rebuild its registration.
    EXPECT_EQ(autoridade.procEpec(nota.chave), epec);
}
