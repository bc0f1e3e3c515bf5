/*
 * Plays the fiscal authorities in memory for NF-e, NFC-e, CT-e and MDF-e. A TX2 text is parsed,
 * converted to XML, signed, checked against its schema and the rules, and kept as a record under
 * its access key. Later events find that record, build and sign their own XML, validate it, and
 * only then change the record and store the processed text that the getters return. Events need a
 * record that recebe, guarda or conhece has marked authorised. The public methods that touch this
 * state take one mutex and work on the shared Impl, whose own methods do not lock.
 */
#include "edoc/testing/autoridade/AutoridadeDemo.h"

#include "core/ascii.h"
#include "core/format.h"
#include "edoc/testing/autoridade/Assinatura.h"
#include "edoc/testing/autoridade/Conversao.h"
#include "edoc/testing/autoridade/Digitos.h"
#include "edoc/testing/autoridade/Esquemas.h"
#include "edoc/testing/autoridade/Impressos.h"
#include "edoc/testing/autoridade/Regras.h"
#include "edoc/testing/autoridade/Tx2Blocos.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace ClienteEDoc::testing::autoridade {

namespace {

// Goes into verAplic of the receipts built here and of the EPEC event.
constexpr const char* kVerAplic = "velta-gateway-1.0";
// Copied word for word into xCondUso of each correction letter. The official layout prescribes
// this wording, so even adding the accents is a change to what the schema check sees.
constexpr const char* kCondUso =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 e "
    "pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o erro nao "
    "esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo, "
    "aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de dados "
    "cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.";

using Estado = Autoridade::Resposta::Estado;

// Pads on the left and does not cut: zeros("7", 3) gives "007", while zeros("1234", 3) stays
// "1234".
std::string zeros(const std::string& v, std::size_t n) {
    return v.size() >= n ? v : std::string(n - v.size(), '0') + v;
}

// "007" becomes "7" and "000" becomes "0", not an empty text; an empty text stays empty. It brings
// series and numbers cut from a key or typed with padding to the plain form they are compared in.
std::string semZerosAEsquerda(const std::string& v) {
    const auto p = v.find_first_not_of('0');
    return p == std::string::npos ? (v.empty() ? v : "0") : v.substr(p);
}

// "NF-e", "CT-e", "MDF-e" as the authorities' texts name the document.
std::string sigla(Modelo m) { return m == Modelo::NFCe ? "NF-e" : nomeModelo(m); }

// What is known of one document. The texts fill in as things happen: a record made by conhece has
// flags and a protocol but no xml or proc, and a denied one made by guarda has a proc while
// autorizado stays false.
struct Registro {
    Modelo modelo = Modelo::NFe;
    std::string chave, numero, serie, mod, cUF, tpAmb = "2", cnpj, cpf, dhEmi;
    std::string xml;   // signed
    std::string digVal;
    // Cancelling or closing does not clear autorizado, so a cancelled document still counts as a
    // duplicate when its key is sent again.
    bool autorizado = false, cancelado = false, encerrado = false;
    std::string protocolo, proc;
    std::string protocoloCancelamento, procCancelamento;
    // When not empty, the document's number counts as used for inutiliza even though the document
    // is not authorised yet.
    std::string procEpec;
    // The ordering matters: pdf takes the last entry as the letter with the highest sequence.
    std::map<int, std::string> cartas;   // sequence -> procEventoNFe
    std::string procEncerramento;
    std::vector<std::string> procCondutores;
};

// A range of numbers made unusable, both ends included. The series is kept without leading zeros
// and the CNPJ as digits only; searches must bring their values to the same form.
struct Faixa {
    std::string cnpj, mod, serie;
    long long inicio = 0, fim = 0;
    std::string proc;
};

// Fills only the code and the reason; the success paths are the ones that set registrado and the
// protocol.
Autoridade::Evento recusado(std::string cstat, std::string motivo) {
    Autoridade::Evento e;
    e.cstat = std::move(cstat);
    e.motivo = std::move(motivo);
    return e;
}

// The event's schema refusal: the first error's element in its reason.
Autoridade::Evento recusaDoEsquema(const ErroEsquema& e) {
    std::string detalhe = e.elemento.empty() ? e.mensagem : e.elemento + ": " + e.mensagem;
    if (detalhe.size() > 200) {
        // The cut must not split a UTF-8 character, so it steps back while the first byte dropped
        // is a continuation byte. With a two-byte letter at positions 199 and 200, byte 200 is a
        // continuation, n falls to 199 and the whole letter goes.
        std::size_t n = 200;
        while (n > 0 && (static_cast<unsigned char>(detalhe[n]) & 0xC0) == 0x80) --n;
        detalhe.resize(n);
    }
    return recusado("215", "Rejeição: Falha no schema XML (" + detalhe + ")");
}

} // namespace

// The state behind the public class. These methods expect the caller to hold `m`; it is not
// recursive, so they must not call back into the locking public methods.
struct AutoridadeDemo::Impl {
    // Mutable so that the const getters can lock it.
    mutable std::mutex m;
    // Keyed by access key. A std::map keeps references to a record valid while others are
    // inserted, which the methods below rely on when they hold a Registro&; erasing the record
    // itself ends that.
    std::map<std::string, Registro> docs;
    std::vector<Faixa> faixas;
    std::map<std::string, std::string> estados;   // CNPJ -> UF
    // One counter for the protocols of documents, events and unusable ranges alike, so two
    // generated protocols do not share their last ten digits.
    long long sequencia = 0;

    // Builds the fifteen digits as 1, the state code, the two-digit year and ten digits of the
    // counter. With cUF "35", aamm "2501" and a fresh counter the result is 135250000000001. A
    // code that is not two characters long is replaced by "35".
    std::string novoProtocolo(const std::string& cUF, const Instante& agora) {
        const std::string uf = cUF.size() == 2 ? cUF : "35";
        return "1" + uf + agora.aamm().substr(0, 2) + zeros(std::to_string(++sequencia), 10);
    }

    // ---- documents ---------------------------------------------------------------------------

    static const NoXml& ideDe(const DocumentoXml& d) {
        // Static, so that a reference to it can be returned when the document has no ide group;
        // callers then read from an empty node instead of testing for null.
        static const NoXml semIde;
        const NoXml* achado = d.info->achaFilho("ide");
        return achado ? *achado : semIde;
    }
    // Each layout names the number differently; NF-e and NFC-e share nNF.
    static std::string numeroDe(const DocumentoXml& d) {
        const NoXml& ide = ideDe(d);
        return d.modelo == Modelo::CTe ? ide.valor("nCT") : d.modelo == Modelo::MDFe ? ide.valor("nMDF") : ide.valor("nNF");
    }

    // Signs the document into `assinado`; the schema's refusal (the document's,
    // then its modal's) when it breaks one.
    static std::optional<Recusa> assinaEValida(const DocumentoXml& d, Assinado& assinado) {
        // The signature refers to the element by its Id, which is this prefix plus the key. A
        // prefix that differs from the Id in the XML makes assina throw. NFC-e uses the same
        // prefix as NF-e.
        const std::string prefixo = d.modelo == Modelo::CTe ? "CTe" : d.modelo == Modelo::MDFe ? "MDFe" : "NFe";
        // Signing comes before validation because the schema requires the Signature, and what is
        // validated is the very text that will be stored.
        assinado = assina(d.raiz->escreve(d.xmlns), prefixo + d.chave);
        if (const auto e = validaEsquema(d.esquema, assinado.xml))
            return recusaEsquema(d.modelo, e->elemento, e->mensagem, false);
        // No modal schema means the model has no modal group to check.
        if (d.esquemaModal.empty()) return std::nullopt;
        if (d.modal) {
            // The modal group is written out as a root of its own, with the namespace, since it is
            // checked against a separate schema.
            if (const auto e = validaEsquema(d.esquemaModal, d.modal->escreve(d.xmlns)))
                return recusaEsquema(d.modelo, e->elemento, e->mensagem, true);
        } else if (d.modelo == Modelo::MDFe || d.info->achaFilho("infCTeNorm")) {
            // A missing modal is refused for an MDF-e and for a CT-e that carries infCTeNorm;
            // other CT-e go through without one.
            return recusaEsquema(d.modelo, "rodo", "o grupo do modal rodoviário não foi informado", true);
        }
        return std::nullopt;
    }

    // The checks run from schema to rules to duplicates to unusable ranges, and the first that
    // fails decides the answer. The record is touched only after all of them, so a refusal up to
    // there leaves the stored state as it was.
    Resposta recebeDocumento(const DocumentoTx2& doc, const Contexto& c, bool ignorarModo) {
        Resposta r;
        r.texto = doc.texto;
        DocumentoXml d = converte(doc);
        const NoXml& ide = ideDe(d);
        r.chave = d.chave;
        r.numero = numeroDe(d);
        r.serie = ide.valor("serie");
        const Instante agora = Instante::agora();
        r.dataHora = agora.br();
        // Works on the `r` being filled and returns a copy of it, so a refusal still tells the
        // key, number, series and time of the document.
        auto recusa = [&](const Recusa& x) {
            r.estado = Estado::Rejeitado;
            r.cstat = x.cstat;
            r.motivo = x.motivo;
            return r;
        };
        Assinado assinado;
        if (const auto e = assinaEValida(d, assinado)) return recusa(*e);
        if (const auto e = confereRegras(d, ContextoRecepcao{c.cnpjCertificado, agora})) return recusa(*e);
        const NoXml* emit = d.info->achaFilho("emit");
        const std::string cnpj = emit ? emit->valor("CNPJ") : "";
        const std::string mod = ide.valor("mod");
        // Only an authorised record blocks the key. One that has just its EPEC registration, or
        // was denied, can be sent again and take the normal path.
        if (auto it = docs.find(d.chave); it != docs.end() && it->second.autorizado)
            return recusa({"204", "Rejeição: Duplicidade de " + sigla(d.modelo)});
        // The same number may come back under another key, since the key holds more than the
        // number. Issuer, model, series and number must all match, and the answer names the key
        // already authorised.
        for (const auto& [k, o] : docs)
            if (o.autorizado && o.modelo == d.modelo && o.cnpj == cnpj && o.mod == mod && o.serie == r.serie &&
                o.numero == r.numero && k != d.chave)
                return recusa({"539", "Rejeição: Duplicidade de " + sigla(d.modelo) +
                                          " com diferença na Chave de Acesso [chave: " + k + "]"});
        // Only NF-e and NFC-e numbers can be made unusable. The number is compared as an integer,
        // with both ends of the range included.
        if (d.modelo == Modelo::NFe || d.modelo == Modelo::NFCe) {
            const long long n = std::atoll(r.numero.c_str());
            for (const Faixa& f : faixas)
                if (f.cnpj == cnpj && f.mod == mod && f.serie == r.serie && n >= f.inicio && n <= f.fim)
                    return recusa({"206", "Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ"});
        }

        // Creates the record or finds the one left by an earlier sending.
        Registro& reg = docs[d.chave];
        // A document sent again after its EPEC registration keeps that registration.
        std::string epecAnterior = std::move(reg.procEpec);
        // The reset drops whatever an earlier attempt left. The EPEC text has to be moved out
        // before it and put back after; for a new key it is simply empty.
        reg = Registro{};
        reg.procEpec = std::move(epecAnterior);
        reg.modelo = d.modelo;
        reg.chave = d.chave;
        reg.numero = r.numero;
        reg.serie = r.serie;
        reg.mod = mod;
        reg.cUF = ide.valor("cUF");
        // Assigning an empty value would overwrite the "2" the field starts with, so the default
        // is repeated here.
        reg.tpAmb = ide.valor("tpAmb").empty() ? "2" : ide.valor("tpAmb");
        reg.cnpj = cnpj;
        reg.cpf = emit ? emit->valor("CPF") : "";
        reg.dhEmi = ide.valor("dhEmi");
        reg.xml = assinado.xml;
        reg.digVal = assinado.digestValue;

        // An NF-e in EPEC while the gateway works in that mode: only its EPEC event is registered now.
        if (d.modelo == Modelo::NFe && ide.valor("tpEmis") == "4" && core::ascii::equalNoCase(c.modo, "EPEC") &&
            !ignorarModo) {
            // The record must be filled by now: the event takes its key, issuer, environment and
            // state code from it.
            const Evento e = registraEpec(reg, d, agora);
            if (!e.registrado) {
                // After this `reg` refers to an entry that no longer exists, so the answer is
                // built from `e` alone.
                docs.erase(d.chave);
                r.estado = Estado::Rejeitado;
                r.cstat = e.cstat;
                r.motivo = e.motivo;
                return r;
            }
            // The record keeps autorizado false and has no proc. Sending the same document again
            // outside EPEC mode, or with the mode ignored, passes the duplicate check above and
            // receives its authorisation below.
            r.estado = Estado::Registrado;
            r.cstat = "136";
            r.motivo = "Evento registrado, mas não vinculado a NF-e";
            r.protocolo = e.protocolo;
            r.textoEnvio = "EPEC 124 RECEBIDO";
            return r;
        }

        reg.autorizado = true;
        // Has to come before proc, which writes the protocol stored in the record into the
        // receipt.
        reg.protocolo = novoProtocolo(reg.cUF, agora);
        r.estado = Estado::Autorizado;
        r.cstat = "100";
        r.motivo = motivoAutorizacao(d.modelo);
        r.protocolo = reg.protocolo;
        reg.proc = proc(reg, agora, r.cstat, r.motivo);
        return r;
    }

    // Joins the signed document and its receipt as text. The signed part is pasted as it is and
    // not rebuilt, because a change inside the signed element would no longer match its digest.
    // The receipt is written without a namespace of its own and takes the one the wrapper
    // declares.
    std::string proc(const Registro& reg, const Instante& agora, const std::string& cstat, const std::string& motivo) {
        std::string raiz, prot, chave, versao, ns;
        switch (reg.modelo) {
            case Modelo::NFe:
            case Modelo::NFCe:
                raiz = "nfeProc", prot = "protNFe", chave = "chNFe", versao = "4.00", ns = kNsNFe;
                break;
            case Modelo::CTe: raiz = "cteProc", prot = "protCTe", chave = "chCTe", versao = "4.00", ns = kNsCTe; break;
            case Modelo::MDFe:
                raiz = "mdfeProc", prot = "protMDFe", chave = "chMDFe", versao = "3.00", ns = kNsMDFe;
                break;
        }
        NoXml p(prot);
        p.atributo("versao", versao);
        NoXml& inf = p.novo("infProt");
        inf.novo("tpAmb").texto(reg.tpAmb);
        inf.novo("verAplic").texto(kVerAplic);
        inf.novo(chave).texto(reg.chave);
        inf.novo("dhRecbto").texto(agora.iso());
        inf.novo("nProt").texto(reg.protocolo);
        // Repeats the digest from the document's signature, which ties this receipt to that exact
        // content.
        inf.novo("digVal").texto(reg.digVal);
        inf.novo("cStat").texto(cstat);
        inf.novo("xMotivo").texto(motivo);
        return "<" + raiz + " xmlns=\"" + ns + "\" versao=\"" + versao + "\">" + reg.xml + p.escreve() + "</" + raiz +
               ">";
    }

    // ---- events --------------------------------------------------------------------------------

    struct ModeloEvento {
        // What differs between the event layouts. The values below are given by position and all
        // are strings, so moving a field here shifts them without a compile error. digitosSeq is
        // the width of the sequence number in the event's Id.
        std::string raiz, chave, ns, versao, esquema, esquemaDetalhe, proc, ret, digitosSeq;
    };

    // Chooses by model first, then by event type for the schema. Cancellation is the fallback in
    // each branch, so a new event type needs its own case here or it will be checked against the
    // cancellation schema.
    static ModeloEvento modeloEvento(Modelo m, const std::string& tipo) {
        switch (m) {
            case Modelo::CTe:
                return {"eventoCTe", "chCTe", kNsCTe, "4.00", "cte-4.00/eventoCTe_v4.00.xsd",
                        "cte-4.00/evCancCTe_v4.00.xsd", "procEventoCTe", "retEventoCTe", "3"};
            case Modelo::MDFe:
                return {"eventoMDFe", "chMDFe", kNsMDFe, "3.00", "mdfe-3.00/eventoMDFe_v3.00.xsd",
                        tipo == "110112"   ? "mdfe-3.00/evEncMDFe_v3.00.xsd"
                        : tipo == "110114" ? "mdfe-3.00/evIncCondutorMDFe_v3.00.xsd"
                                           : "mdfe-3.00/evCancMDFe_v3.00.xsd",
                        "procEventoMDFe", "retEventoMDFe", "3"};
            default:
                // Shared by NF-e and NFC-e. The detail schema is empty because the event's schema
                // is the only one applied to these models.
                return {"evento", "chNFe", kNsNFe, "1.00",
                        tipo == "110110"   ? "nfe-evento-cce-1.00/CCe_v1.00.xsd"
                        : tipo == "110140" ? "nfe-evento-epec-1.00/EPEC_v1.00.xsd"
                                           : "nfe-evento-cancelamento-1.00/eventoCancNFe_v1.00.xsd",
                        "", "procEventoNFe", "retEvento", "2"};
        }
    }

    // Builds, signs and validates an event of the document; on success `xml`
    // holds the signed event.
    std::optional<Evento> montaEvento(const Registro& reg, const std::string& tipo, int seq, const Instante& quando,
                                      const std::string& cOrgao, const std::function<void(NoXml&)>& detalhe,
                                      std::string& xml) {
        const ModeloEvento me = modeloEvento(reg.modelo, tipo);
        // The type, the key and the padded sequence make the Id. Sequence 1 ends in "01" for an
        // NF-e and in "001" for a CT-e or MDF-e, giving 54 and 55 characters with a 44-digit key.
        const std::string id = "ID" + tipo + reg.chave + zeros(std::to_string(seq), std::stoul(me.digitosSeq));
        NoXml ev(me.raiz);
        ev.atributo("versao", me.versao);
        NoXml& inf = ev.novo("infEvento");
        inf.atributo("Id", id);
        inf.novo("cOrgao").texto(cOrgao);
        inf.novo("tpAmb").texto(reg.tpAmb);
        // The issuer is identified by one of the two, with the CPF used only when there is no
        // CNPJ.
        if (!reg.cnpj.empty()) inf.novo("CNPJ").texto(reg.cnpj);
        else inf.novo("CPF").texto(reg.cpf);
        inf.novo(me.chave).texto(reg.chave);
        inf.novo("dhEvento").texto(quando.iso());
        inf.novo("tpEvento").texto(tipo);
        inf.novo("nSeqEvento").texto(std::to_string(seq));
        if (reg.modelo == Modelo::NFe || reg.modelo == Modelo::NFCe) inf.novo("verEvento").texto("1.00");
        NoXml& det = inf.novo("detEvento");
        det.atributo(me.raiz == "evento" ? "versao" : "versaoEvento", me.versao);
        // The caller's part is added before signing, since anything put into infEvento afterwards
        // would break the digest.
        detalhe(det);
        poeAssinatura(ev, id);
        // The signature is computed over the text written with its namespace, because the
        // namespace is part of the canonical form that is digested.
        xml = assina(ev.escreve(me.ns), id).xml;
        // A returned Evento is a refusal and nullopt is success. `xml` is already filled at this
        // point, so callers may use it only after nullopt.
        if (const auto e = validaEsquema(me.esquema, xml)) return recusaDoEsquema(*e);
        if (!me.esquemaDetalhe.empty() && me.raiz != "evento") {
            // The event's own group, inside detEvento, against its own schema.
            const NoXml& grupo = *det.filhos().front();
            // For CT-e and MDF-e the detail callback must have added its group as the first child
            // of detEvento; that child is what is checked here.
            if (const auto e = validaEsquema(me.esquemaDetalhe, grupo.escreve(me.ns))) return recusaDoEsquema(*e);
        }
        return std::nullopt;
    }

    // Wraps the signed event and its receipt as text, for the same reason as proc. Code, reason
    // and protocol are read from `e`, so a caller that wants its own wording there must set it
    // before calling.
    std::string procEvento(const Registro& reg, const std::string& tipo, int seq, const std::string& evento,
                           const std::string& cOrgao, const std::string& xEvento, const Evento& e,
                           const Instante& agora) {
        const ModeloEvento me = modeloEvento(reg.modelo, tipo);
        NoXml ret(me.ret);
        ret.atributo("versao", me.versao);
        NoXml& inf = ret.novo("infEvento");
        inf.novo("tpAmb").texto(reg.tpAmb);
        inf.novo("verAplic").texto(kVerAplic);
        inf.novo("cOrgao").texto(cOrgao);
        inf.novo("cStat").texto(e.cstat);
        inf.novo("xMotivo").texto(e.motivo);
        inf.novo(me.chave).texto(reg.chave);
        inf.novo("tpEvento").texto(tipo);
        inf.novo("xEvento").texto(xEvento);
        inf.novo("nSeqEvento").texto(std::to_string(seq));
        // The EPEC event names "91" as its cOrgao, so the issuer's state has to be told in a field
        // of its own.
        if (tipo == "110140") inf.novo("cOrgaoAutor").texto(reg.cUF);
        inf.novo("dhRegEvento").texto(agora.iso());
        inf.novo("nProt").texto(e.protocolo);
        return "<" + me.proc + " xmlns=\"" + me.ns + "\" versao=\"" + me.versao + "\">" + evento + ret.escreve() +
               "</" + me.proc + ">";
    }

    // Builds the success answer and uses up a protocol number, so it is called once the event has
    // passed montaEvento. It does not change the record; marking it cancelled, closed or corrected
    // is left to the caller.
    Evento registra(Registro& reg, const Instante& agora) {
        Evento e;
        e.registrado = true;
        e.cstat = "135";
        e.motivo = "Evento registrado e vinculado a " + sigla(reg.modelo);
        e.protocolo = novoProtocolo(reg.cUF, agora);
        e.dataHora = agora.br();
        return e;
    }

    // Registers the EPEC event with a summary taken from the document itself. On a refusal the
    // record is left as it was; on success only procEpec changes, and the document is still not
    // authorised.
    Evento registraEpec(Registro& reg, const DocumentoXml& d, const Instante& agora) {
        const NoXml& inf = *d.info;
        std::string xml;
        auto detalhe = [&](NoXml& det) {
            det.novo("descEvento").texto("EPEC");
            det.novo("cOrgaoAutor").texto(reg.cUF);
            det.novo("tpAutor").texto("1");
            det.novo("verAplic").texto(kVerAplic);
            det.novo("dhEmi").texto(inf.valor("ide/dhEmi"));
            det.novo("tpNF").texto(inf.valor("ide/tpNF"));
            det.novo("IE").texto(inf.valor("emit/IE"));
            NoXml& dest = det.novo("dest");
            dest.novo("UF").texto(inf.valor("dest/enderDest/UF"));
            // Tests for presence and not for content, so an empty idEstrangeiro is copied as well.
            // The IE below is different: it is left out when empty.
            for (const char* id : {"CNPJ", "CPF", "idEstrangeiro"})
                if (const NoXml* n = inf.caminho(std::string("dest/") + id)) dest.novo(id).texto(n->texto());
            if (!inf.valor("dest/IE").empty()) dest.novo("IE").texto(inf.valor("dest/IE"));
            dest.novo("vNF").texto(inf.valor("total/ICMSTot/vNF"));
            dest.novo("vICMS").texto(inf.valor("total/ICMSTot/vICMS"));
            dest.novo("vST").texto(inf.valor("total/ICMSTot/vST"));
        };
        if (auto e = montaEvento(reg, "110140", 1, agora, "91", detalhe, xml)) return *e;
        Evento e = registra(reg, agora);
        // Replaces the code and reason registra gives, and does so before procEvento so that the
        // stored receipt says the same as the answer.
        e.cstat = "136";
        e.motivo = "Evento registrado, mas não vinculado a NF-e";
        reg.procEpec = procEvento(reg, "110140", 1, xml, "91", "EPEC autorizado", e, agora);
        return e;
    }

    // NFC-e has its own text because sigla calls it "NF-e". The others differ by gender:
    // "Autorizado o uso da NF-e", "Autorizado o uso do CT-e".
    static std::string motivoAutorizacao(Modelo m) {
        return m == Modelo::NFCe ? "Autorizado o uso da NFC-e"
                                 : "Autorizado o uso d" + std::string(m == Modelo::NFe ? "a " : "o ") + sigla(m);
    }

    // The moment of an ISO date and time; `padrao` when it has none.
    static Instante momento(const std::string& iso, const Instante& padrao) {
        // Starts as a copy and replaces only the moment, so the rest of the Instante stays as in
        // `padrao`.
        Instante i = padrao;
        if (const auto utc = leIsoUtc(iso)) i.utc = *utc;
        return i;
    }

    // Rebuilds the record of a document that already has a history. It signs and checks the schema
    // as recebeDocumento does, but applies neither the reception rules nor the duplicate checks,
    // and it replaces a record with the same key. An unreadable, empty or invalid document is a
    // refusal; an event that cannot be rebuilt is only a notice.
    Guardado guarda(const Enviado& e) {
        Guardado g;
        LoteTx2 lote;
        try {
            lote = leLoteTx2(e.tx2);
        } catch (const std::exception& x) {
            g.recusa = x.what();
            return g;
        }
        if (lote.documentos.empty()) {
            g.recusa = "o texto TX2 não tem documento";
            return g;
        }
        // Only the first document of the text is used.
        DocumentoXml d = converte(lote.documentos.front());
        const NoXml& ide = ideDe(d);
        g.chave = d.chave;
        g.numero = numeroDe(d);
        g.serie = ide.valor("serie");
        Assinado assinado;
        if (const auto x = assinaEValida(d, assinado)) {
            g.recusa = x->motivo;
            return g;
        }
        const NoXml* emit = d.info->achaFilho("emit");
        Registro& reg = docs[d.chave];
        // Starts from nothing, with no earlier EPEC text carried over; what the record needs comes
        // from `e`.
        reg = Registro{};
        reg.modelo = d.modelo;
        reg.chave = d.chave;
        reg.numero = g.numero;
        reg.serie = g.serie;
        reg.mod = ide.valor("mod");
        reg.cUF = ide.valor("cUF");
        reg.tpAmb = ide.valor("tpAmb").empty() ? "2" : ide.valor("tpAmb");
        reg.cnpj = emit ? emit->valor("CNPJ") : "";
        reg.cpf = emit ? emit->valor("CPF") : "";
        reg.dhEmi = ide.valor("dhEmi");
        reg.xml = assinado.xml;
        reg.digVal = assinado.digestValue;

        // The emission stands in for a missing authorisation date, and the authorisation in turn
        // for a missing cancellation or letter date, so the events do not come out dated today for
        // want of data.
        const Instante emissao = momento(reg.dhEmi, Instante::agora());
        // The database's dates are in the zone of the document's emission.
        const std::string fuso = leIsoUtc(reg.dhEmi) ? reg.dhEmi.substr(19) : "-03:00";
        // Zero means no date. The offset is what follows the 19 characters of date and time in
        // dhEmi: from "2024-03-05T10:00:00-03:00" it is "-03:00", and a stored date of 14:30 that
        // day becomes "2024-03-05T14:30:00-03:00".
        auto instante = [&](core::DateTime d, const Instante& padrao) {
            return d > 0 ? momento(core::formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", d) + fuso, padrao) : padrao;
        };
        const Instante autorizacao = instante(e.autorizacao, emissao);
        // A protocol of the layout's fifteen digits; another is replaced (the events carry it).
        auto protocoloDe = [&](const std::string& dado, const Instante& quando, const char* qual) {
            // A missing protocol is replaced silently, while one with the wrong form also leaves a
            // notice, since the document will then show a different number from the stored data.
            if (dado.size() == 15 && soDigitos(dado)) return dado;
            const std::string novo = novoProtocolo(reg.cUF, quando);
            if (!dado.empty())
                g.avisos.push_back(std::string("o protocolo ") + qual + " " + dado +
                                   " não tem os 15 dígitos do leiaute; o documento leva " + novo);
            return novo;
        };
        const std::string& s = e.situacao;
        // Cancelled and closed documents were authorised first, so they get the authorisation
        // receipt too. The protocol is set before proc, which reads it.
        if (s == "A" || s == "C" || s == "E") {
            reg.autorizado = true;
            reg.protocolo = protocoloDe(e.protocolo, autorizacao, "de autorização");
            reg.proc = proc(reg, autorizacao, "100", motivoAutorizacao(reg.modelo));
        } else if (s == "G") {
            // A denied document has a protocol and a processed text, but autorizado stays false
            // and the event methods will refuse it.
            reg.protocolo = protocoloDe(e.protocolo, autorizacao, "de denegação");
            reg.proc = proc(reg, autorizacao, "301", "Uso Denegado: Irregularidade fiscal do emitente");
        } else if (e.epec && d.modelo == Modelo::NFe && (s == "P" || s == "R")) {
            // The document is still waiting or was refused, and only its EPEC registration exists.
            // A failure here does not undo the record.
            if (const Evento ev = registraEpec(reg, d, emissao); !ev.registrado)
                g.avisos.push_back("registro EPEC: " + ev.cstat + " " + ev.motivo);
        }
        reg.encerrado = s == "E";
        if (s == "C") {
            const Instante quando = instante(e.cancelamento, autorizacao);
            // The justification the cancellation had, when its schema takes it.
            std::string justificativa = e.justificativa;
            // The layout asks for at least 15 characters; a shorter or empty text gets a fixed one
            // so that the cancellation can still be rebuilt.
            if (justificativa.size() < 15) justificativa = "Erro na Digitação da Nota Fiscal";
            std::string xml;
            auto detalhe = [&](NoXml& det) {
                // CT-e and MDF-e put these fields in a group of their own, the one montaEvento
                // checks apart; NF-e and NFC-e put them straight into detEvento.
                NoXml& grupo = reg.modelo == Modelo::CTe    ? det.novo("evCancCTe")
                               : reg.modelo == Modelo::MDFe ? det.novo("evCancMDFe")
                                                            : det;
                grupo.novo("descEvento").texto("Cancelamento");
                grupo.novo("nProt").texto(reg.protocolo);
                grupo.novo("xJust").texto(justificativa);
            };
            // Set before the event is built: the document is cancelled whatever happens to the
            // event's XML. If that fails, procCancelamento stays empty and a notice gives the
            // reason.
            reg.cancelado = true;
            reg.protocoloCancelamento = protocoloDe(e.protocoloCancelamento, quando, "de cancelamento");
            if (const auto falha = montaEvento(reg, "110111", 1, quando, reg.cUF, detalhe, xml)) {
                g.avisos.push_back("cancelamento: " + falha->motivo);
            } else {
                // Filled by hand and not through registra, because it must carry the protocol
                // settled above and not use up another number.
                Evento ev;
                ev.registrado = true;
                ev.cstat = "135";
                ev.motivo = "Evento registrado e vinculado a " + sigla(reg.modelo);
                ev.protocolo = reg.protocoloCancelamento;
                reg.procCancelamento = procEvento(reg, "110111", 1, xml, reg.cUF, "Cancelamento registrado", ev, quando);
            }
        }
        // Copied only now, after both protocols have had the chance to be replaced.
        g.protocolo = reg.protocolo;
        g.protocoloCancelamento = reg.protocoloCancelamento;
        // Letters exist only for an authorised NF-e; a cancelled one keeps those it had.
        if (reg.autorizado && d.modelo == Modelo::NFe)
            for (const Enviado::Carta& c : e.cartas) {
                const Instante quando = instante(c.quando, autorizacao);
                std::string xml;
                auto detalhe = [&](NoXml& det) {
                    det.novo("descEvento").texto("Carta de Correcao");
                    det.novo("xCorrecao").texto(c.texto);
                    det.novo("xCondUso").texto(kCondUso);
                };
                // A letter that fails its schema is skipped with a notice, and the following ones
                // are still tried.
                if (const auto falha = montaEvento(reg, "110110", c.sequencia, quando, reg.cUF, detalhe, xml)) {
                    g.avisos.push_back("carta de correção " + std::to_string(c.sequencia) + ": " + falha->motivo);
                    continue;
                }
                Evento ev;
                ev.registrado = true;
                ev.cstat = "135";
                ev.motivo = "Evento registrado e vinculado a NF-e";
                ev.protocolo = c.protocolo.empty() ? novoProtocolo(reg.cUF, quando) : c.protocolo;
                // Two letters with the same sequence share one entry, and the later in the list
                // remains.
                reg.cartas[c.sequencia] =
                    procEvento(reg, "110110", c.sequencia, xml, reg.cUF, "Carta de Correção registrada", ev, quando);
            }
        return g;
    }

    // The gate the event methods pass through. It returns the record, or null with the refusal in
    // `falta`. The pointer leads into docs, so it is good only while the lock is held. A closed
    // MDF-e is let through, and callers that care test encerrado themselves.
    Registro* autorizado(const std::string& chave, Evento& falta) {
        auto it = docs.find(chave);
        if (it == docs.end() || !it->second.autorizado) {
            // An unknown key is reported as an NF-e, there being no record to tell its model.
            const Modelo m = it == docs.end() ? Modelo::NFe : it->second.modelo;
            falta = recusado("217", "Rejeição: " + sigla(m) + " não consta na base de dados da SEFAZ");
            return nullptr;
        }
        Registro& reg = it->second;
        if (reg.cancelado) {
            falta = recusado("218", "Rejeição: " + sigla(reg.modelo) + " já está cancelad" +
                                        (reg.modelo == Modelo::NFe || reg.modelo == Modelo::NFCe ? "a" : "o") +
                                        " na base de dados da SEFAZ");
            return nullptr;
        }
        return &reg;
    }
};

AutoridadeDemo::AutoridadeDemo() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as the unique_ptr needs to delete it.
AutoridadeDemo::~AutoridadeDemo() = default;

// The state is used only by inutiliza, which has no document to take the state code from. A second
// call for the same CNPJ replaces the first.
void AutoridadeDemo::estado(const std::string& cnpj, const std::string& uf) {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->estados[digitosDe(cnpj)] = uf;
}

// Registers an authorised document from its key alone, so that events on it can work. With no XML,
// documento, proc and pdf return nothing for it, and with no dhEmi the checks against the emission
// date are skipped. It replaces a record with the same key.
void AutoridadeDemo::conhece(const std::string& chave, const std::string& protocolo, const std::string& situacao) {
    // The cuts below count on 44 digits; any other key is ignored without an error.
    if (chave.size() != 44 || !soDigitos(chave)) return;
    std::lock_guard<std::mutex> g(impl_->m);
    Registro& reg = impl_->docs[chave];
    reg = Registro{};
    // Positions in the key, from zero: 0-1 state, 6-19 CNPJ, 20-21 model, 22-24 series, 25-33
    // number. A model other than 57, 58 or 65 is taken as an NF-e.
    const std::string mod = chave.substr(20, 2);
    reg.modelo = mod == "57" ? Modelo::CTe : mod == "58" ? Modelo::MDFe : mod == "65" ? Modelo::NFCe : Modelo::NFe;
    reg.chave = chave;
    reg.cUF = chave.substr(0, 2);
    reg.cnpj = chave.substr(6, 14);
    reg.mod = mod;
    // The key pads these, so "001" becomes "1" and "000000123" becomes "123", the form in which
    // the duplicate and range checks compare them.
    reg.serie = semZerosAEsquerda(chave.substr(22, 3));
    reg.numero = semZerosAEsquerda(chave.substr(25, 9));
    reg.protocolo = protocolo;
    // Set for any situacao; "C" and "E" only add their own mark to it.
    reg.autorizado = true;
    reg.cancelado = situacao == "C";
    reg.encerrado = situacao == "E";
}

AutoridadeDemo::Guardado AutoridadeDemo::guarda(const Enviado& e) {
    std::lock_guard<std::mutex> g(impl_->m);
    return impl_->guarda(e);
}

// Answers in the order of the documents. The lock covers the whole lot, and each document is
// stored before the next is checked, so a repeated one within the same lot is refused as a
// duplicate.
std::vector<Autoridade::Resposta> AutoridadeDemo::recebe(const std::string& arquivo, const Contexto& c) {
    std::lock_guard<std::mutex> g(impl_->m);
    const LoteTx2 lote = leLoteTx2(arquivo);
    std::vector<Resposta> r;
    // Either the text or the caller can switch off the EPEC handling.
    for (const DocumentoTx2& d : lote.documentos) r.push_back(impl_->recebeDocumento(d, c, lote.ignorarModo || c.ignorarModo));
    return r;
}

// Nothing in the record changes until the event has passed its schema, so a refused cancellation,
// for example over its justification, can be tried again.
Autoridade::Evento AutoridadeDemo::cancela(const std::string& chave, const std::string& justificativa) {
    std::lock_guard<std::mutex> g(impl_->m);
    Evento falta;
    Registro* reg = impl_->autorizado(chave, falta);
    if (!reg) return falta;
    // autorizado lets closed documents through, so this has to be tested here.
    if (reg->encerrado) return recusado("218", "Rejeição: MDF-e já está encerrado na base de dados da SEFAZ");
    const Instante agora = Instante::agora();
    std::string xml;
    auto detalhe = [&](NoXml& det) {
        NoXml& g = reg->modelo == Modelo::CTe    ? det.novo("evCancCTe")
                   : reg->modelo == Modelo::MDFe ? det.novo("evCancMDFe")
                                                 : det;
        g.novo("descEvento").texto("Cancelamento");
        g.novo("nProt").texto(reg->protocolo);
        g.novo("xJust").texto(justificativa);
    };
    if (auto e = impl_->montaEvento(*reg, "110111", 1, agora, reg->cUF, detalhe, xml)) return *e;
    Evento e = impl_->registra(*reg, agora);
    // Marks the record after success; from now on autorizado answers 218 for this key.
    reg->cancelado = true;
    reg->protocoloCancelamento = e.protocolo;
    reg->procCancelamento = impl_->procEvento(*reg, "110111", 1, xml, reg->cUF, "Cancelamento registrado", e, agora);
    return e;
}

// Adds a correction letter to an NF-e. Sequences need not be consecutive: the only demands are
// that the number is free and within 1 to 20.
Autoridade::Evento AutoridadeDemo::corrige(const std::string& chave, int sequencia, const std::string& correcao,
                                           const std::string& dhEvento) {
    std::lock_guard<std::mutex> g(impl_->m);
    Evento falta;
    Registro* reg = impl_->autorizado(chave, falta);
    if (!reg) return falta;
    if (reg->modelo != Modelo::NFe) return recusado("490", "Rejeição: Evento não permitido para o modelo do documento");
    // A sequence already used is refused and not replaced.
    if (reg->cartas.count(sequencia)) return recusado("573", "Rejeição: Duplicidade de evento");
    const Instante agora = Instante::agora();
    // A missing or unreadable dhEvento falls back to the present moment and is not refused.
    Instante quando = agora;
    if (const auto utc = leIsoUtc(dhEvento)) {
        // Both sides are in UTC, so an event written with another offset compares correctly.
        if (*utc > agora.utc)
            return recusado("578", "Rejeição: A data do evento não pode ser maior que a data do processamento");
        // Skipped when the emission date cannot be read, as for a document registered by conhece.
        if (const auto emissao = leIsoUtc(reg->dhEmi); emissao && *utc < *emissao)
            return recusado("577", "Rejeição: A data do evento não pode ser menor que a data de emissão da NF-e");
        quando.utc = *utc;
    }
    if (sequencia < 1 || sequencia > 20) return recusado("215", "Rejeição: Falha no schema XML (nSeqEvento)");
    std::string xml;
    auto detalhe = [&](NoXml& det) {
        det.novo("descEvento").texto("Carta de Correcao");
        det.novo("xCorrecao").texto(correcao);
        det.novo("xCondUso").texto(kCondUso);
    };
    // The event carries the moment the caller gave, while the receipt below carries the time of
    // processing.
    if (auto e = impl_->montaEvento(*reg, "110110", sequencia, quando, reg->cUF, detalhe, xml)) return *e;
    Evento e = impl_->registra(*reg, agora);
    reg->cartas[sequencia] = impl_->procEvento(*reg, "110110", sequencia, xml, reg->cUF, "Carta de Correção registrada", e, agora);
    return e;
}

// Makes a range of numbers unusable for one issuer, model and series. It depends on no stored
// document; what it adds is an entry in faixas, which recebeDocumento consults before authorising
// a number.
Autoridade::Evento AutoridadeDemo::inutiliza(const std::string& tipo, const std::string& cnpj, const std::string& ano,
                                             const std::string& serie, const std::string& inicio, const std::string& fim,
                                             const std::string& justificativa) {
    std::lock_guard<std::mutex> g(impl_->m);
    const std::string c = digitosDe(cnpj);
    // Anything but "nfce" is treated as an NF-e.
    const std::string mod = tipo == "nfce" ? "65" : "55";
    if (!soDigitos(ano) || !soDigitos(serie) || !soDigitos(inicio) || !soDigitos(fim))
        return recusado("215", "Rejeição: Falha no schema XML (ano, série e números da faixa)");
    // Compared as integers, so "000000010" and "10" are the same number.
    const long long ini = std::atoll(inicio.c_str()), ult = std::atoll(fim.c_str());
    if (ini > ult) return recusado("224", "Rejeição: A faixa inicial é maior que a faixa final");
    const std::string s = semZerosAEsquerda(serie);
    // A number is taken if its document is authorised or has an EPEC registration, since the
    // latter is still to be authorised under that number.
    for (const auto& [k, reg] : impl_->docs) {
        const long long n = std::atoll(reg.numero.c_str());
        if ((reg.autorizado || !reg.procEpec.empty()) && reg.cnpj == c && reg.mod == mod && reg.serie == s &&
            n >= ini && n <= ult)
            return recusado("241", "Rejeição: Um número da faixa já foi utilizado [nNF: " + reg.numero + "]");
    }
    // Two ranges overlap when each begins no later than the other ends. Against a stored 10 to 20,
    // asking for 15 to 25 is refused, as 15 <= 20 and 25 >= 10; 21 to 25 passes, as 21 > 20.
    for (const Faixa& f : impl_->faixas)
        if (f.cnpj == c && f.mod == mod && f.serie == s && ini <= f.fim && ult >= f.inicio)
            return recusado("256", "Rejeição: Uma NF-e da faixa já está inutilizada na Base de dados da SEFAZ");
    const Instante agora = Instante::agora();
    // An issuer whose state was not told through estado counts as being in SP, and a state without
    // a known code gets "35".
    std::string uf = "SP";
    if (auto it = impl_->estados.find(c); it != impl_->estados.end()) uf = it->second;
    std::string cUF = codigoUf(uf);
    if (cUF.empty()) cUF = "35";
    const std::string aa = zeros(ano, 2);
    // Fixed widths: 2 for state and year, 14 for the CNPJ, 2 for the model, 3 for the series and 9
    // for each number. Series 1 and numbers 10 to 20 end it in "001000000010000000020".
    const std::string id = "ID" + cUF + aa + zeros(c, 14) + mod + zeros(s, 3) + zeros(inicio, 9) + zeros(fim, 9);
    NoXml inut("inutNFe");
    inut.atributo("versao", "4.00");
    NoXml& inf = inut.novo("infInut");
    inf.atributo("Id", id);
    inf.novo("tpAmb").texto("2");
    inf.novo("xServ").texto("INUTILIZAR");
    inf.novo("cUF").texto(cUF);
    inf.novo("ano").texto(aa);
    inf.novo("CNPJ").texto(c);
    inf.novo("mod").texto(mod);
    inf.novo("serie").texto(s);
    inf.novo("nNFIni").texto(std::to_string(ini));
    inf.novo("nNFFin").texto(std::to_string(ult));
    inf.novo("xJust").texto(justificativa);
    poeAssinatura(inut, id);
    const std::string xml = assina(inut.escreve(kNsNFe), id).xml;
    // Refused before a protocol is used or the range is stored.
    if (const auto e = validaEsquema("nfe-4.00/inutNFe_v4.00.xsd", xml)) return recusaDoEsquema(*e);
    Evento e;
    e.registrado = true;
    e.cstat = "102";
    e.motivo = "Inutilização de número homologado";
    e.protocolo = impl_->novoProtocolo(cUF, agora);
    e.dataHora = agora.br();
    NoXml ret("retInutNFe");
    ret.atributo("versao", "4.00");
    NoXml& ri = ret.novo("infInut");
    ri.novo("tpAmb").texto("2");
    ri.novo("verAplic").texto(kVerAplic);
    ri.novo("cStat").texto(e.cstat);
    ri.novo("xMotivo").texto(e.motivo);
    ri.novo("cUF").texto(cUF);
    ri.novo("ano").texto(aa);
    ri.novo("CNPJ").texto(c);
    ri.novo("mod").texto(mod);
    ri.novo("serie").texto(s);
    ri.novo("nNFIni").texto(std::to_string(ini));
    ri.novo("nNFFin").texto(std::to_string(ult));
    ri.novo("dhRecbto").texto(agora.iso());
    ri.novo("nProt").texto(e.protocolo);
    // Stored last, with the whole processed text, which procInutilizacao returns for any number
    // inside the range.
    impl_->faixas.push_back({c, mod, s, ini, ult,
                             "<ProcInutNFe xmlns=\"" + std::string(kNsNFe) + "\" versao=\"4.00\">" + xml + ret.escreve() +
                                 "</ProcInutNFe>"});
    return e;
}

// Closes an MDF-e once. Afterwards cancela and incluiCondutor refuse it.
Autoridade::Evento AutoridadeDemo::encerra(const std::string& chave, const std::string& data, const std::string& cUF,
                                           const std::string& cMun) {
    std::lock_guard<std::mutex> g(impl_->m);
    Evento falta;
    Registro* reg = impl_->autorizado(chave, falta);
    if (!reg) return falta;
    if (reg->modelo != Modelo::MDFe) return recusado("490", "Rejeição: Evento não permitido para o modelo do documento");
    if (reg->encerrado) return recusado("573", "Rejeição: Duplicidade de evento");
    const Instante agora = Instante::agora();
    // Dates are compared as text, which gives the right order only in the year-month-day form:
    // "2024-03-09" comes before "2024-03-10".
    if (data > agora.dia()) return recusado("625", "Rejeição: Data de encerramento posterior à data de recebimento");
    // The first ten characters of dhEmi are its date; a record without one skips this test.
    if (reg->dhEmi.size() >= 10 && data < reg->dhEmi.substr(0, 10))
        return recusado("626", "Rejeição: Data de encerramento anterior à data de emissão do MDF-e");
    std::string xml;
    auto detalhe = [&](NoXml& det) {
        NoXml& g = det.novo("evEncMDFe");
        g.novo("descEvento").texto("Encerramento");
        g.novo("nProt").texto(reg->protocolo);
        g.novo("dtEnc").texto(data);
        g.novo("cUF").texto(cUF);
        g.novo("cMun").texto(cMun);
    };
    if (auto e = impl_->montaEvento(*reg, "110112", 1, agora, reg->cUF, detalhe, xml)) return *e;
    Evento e = impl_->registra(*reg, agora);
    // Changed before procEvento, so the stored receipt carries this wording too.
    e.motivo = "Evento registrado e vinculado a MDF-e: encerramento";
    reg->encerrado = true;
    reg->procEncerramento = impl_->procEvento(*reg, "110112", 1, xml, reg->cUF, "Encerramento", e, agora);
    return e;
}

Autoridade::Evento AutoridadeDemo::incluiCondutor(const std::string& chave, const std::string& nome,
                                                  const std::string& cpf) {
    std::lock_guard<std::mutex> g(impl_->m);
    Evento falta;
    Registro* reg = impl_->autorizado(chave, falta);
    if (!reg) return falta;
    if (reg->modelo != Modelo::MDFe) return recusado("490", "Rejeição: Evento não permitido para o modelo do documento");
    if (reg->encerrado) return recusado("609", "Rejeição: MDF-e já está encerrado");
    const Instante agora = Instante::agora();
    // Counts the drivers already registered: after two, the next event is number 3. A refused
    // inclusion is not stored and leaves its number free.
    const int seq = static_cast<int>(reg->procCondutores.size()) + 1;
    std::string xml;
    auto detalhe = [&](NoXml& det) {
        NoXml& g = det.novo("evIncCondutorMDFe");
        g.novo("descEvento").texto("Inclusao Condutor");
        NoXml& c = g.novo("condutor");
        c.novo("xNome").texto(nome);
        c.novo("CPF").texto(digitosDe(cpf));
    };
    if (auto e = impl_->montaEvento(*reg, "110114", seq, agora, reg->cUF, detalhe, xml)) return *e;
    Evento e = impl_->registra(*reg, agora);
    e.motivo = "Evento registrado e vinculado a MDF-e: inclusão de condutor";
    reg->procCondutores.push_back(impl_->procEvento(*reg, "110114", seq, xml, reg->cUF, "Inclusao Condutor", e, agora));
    return e;
}

// Returns a copy made under the lock. An empty text can mean an unknown key or a record that has
// no processed text yet; the getters below answer in the same way.
std::string AutoridadeDemo::proc(const std::string& chave) {
    std::lock_guard<std::mutex> g(impl_->m);
    auto it = impl_->docs.find(chave);
    return it == impl_->docs.end() ? std::string() : it->second.proc;
}

std::string AutoridadeDemo::procCancelamento(const std::string& chave) {
    std::lock_guard<std::mutex> g(impl_->m);
    auto it = impl_->docs.find(chave);
    return it == impl_->docs.end() ? std::string() : it->second.procCancelamento;
}

// Copies what it needs under the lock and draws after releasing it, so that other calls do not
// wait for the drawing. Returns empty when there is no processed document, or when a letter is
// asked for and there is none.
std::string AutoridadeDemo::pdf(const std::string& chave, const std::string& documento) {
    std::string proc, carta, cancelamento;
    {
        std::lock_guard<std::mutex> g(impl_->m);
        auto it = impl_->docs.find(chave);
        if (it == impl_->docs.end() || it->second.proc.empty()) return {};
        proc = it->second.proc;
        cancelamento = it->second.protocoloCancelamento;
        if (core::ascii::equalNoCase(documento, "CCE")) {
            if (it->second.cartas.empty()) return {};
            // The letter with the highest sequence, whatever the order in which they were
            // registered.
            carta = it->second.cartas.rbegin()->second;
        }
    }
    // `carta` is filled only when "CCE" was asked for. Otherwise the document is drawn, with the
    // cancellation protocol, which is empty if it was not cancelled.
    return carta.empty() ? desenhaDocumento(proc, cancelamento) : desenhaCartaCorrecao(carta, proc);
}

// Takes no lock because it touches none of the stored state.
void AutoridadeDemo::preparaImpressao() { preparaDesenho(); }

// The signed document without its receipt, which exists even before authorisation, as after an
// EPEC registration.
std::string AutoridadeDemo::documento(const std::string& chave) const {
    std::lock_guard<std::mutex> g(impl_->m);
    auto it = impl_->docs.find(chave);
    return it == impl_->docs.end() ? std::string() : it->second.xml;
}

std::string AutoridadeDemo::procEpec(const std::string& chave) const {
    std::lock_guard<std::mutex> g(impl_->m);
    auto it = impl_->docs.find(chave);
    return it == impl_->docs.end() ? std::string() : it->second.procEpec;
}

std::string AutoridadeDemo::procCartaCorrecao(const std::string& chave, int sequencia) const {
    std::lock_guard<std::mutex> g(impl_->m);
    auto it = impl_->docs.find(chave);
    if (it == impl_->docs.end()) return {};
    auto c = it->second.cartas.find(sequencia);
    return c == it->second.cartas.end() ? std::string() : c->second;
}

std::string AutoridadeDemo::procEncerramento(const std::string& chave) const {
    std::lock_guard<std::mutex> g(impl_->m);
    auto it = impl_->docs.find(chave);
    return it == impl_->docs.end() ? std::string() : it->second.procEncerramento;
}

// Returns the most recent inclusion only; the earlier ones stay in the record and give the next
// its sequence.
std::string AutoridadeDemo::procCondutor(const std::string& chave) const {
    std::lock_guard<std::mutex> g(impl_->m);
    auto it = impl_->docs.find(chave);
    return it == impl_->docs.end() || it->second.procCondutores.empty() ? std::string()
                                                                         : it->second.procCondutores.back();
}

// Finds the stored range that contains the number. CNPJ and series are reduced to the form
// inutiliza stored them in, so punctuation and leading zeros make no difference.
std::string AutoridadeDemo::procInutilizacao(const std::string& cnpj, const std::string& serie,
                                             long long numero) const {
    std::lock_guard<std::mutex> g(impl_->m);
    for (const Faixa& f : impl_->faixas)
        if (f.cnpj == digitosDe(cnpj) && f.serie == semZerosAEsquerda(serie) && numero >= f.inicio && numero <= f.fim)
            return f.proc;
    return {};
}

} // namespace ClienteEDoc::testing::autoridade
