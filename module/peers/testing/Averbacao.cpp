// The cargo insurer's registration service (SOAP rpc/encoded, namespace
// "urn:ATMWebSvr", messages in ISO-8859-1): averbaCTe20(usuario, senha,
// codatm, xmlCTe) registers a CT-e (or, with the XML of its cancellation
// event, cancels its registration) and answers an XML text whose root holds
// AVERBADO (TESTE for a CT-e of the test environment) with the protocol, or
// ERRO with the error's detail; a CT-e registered before gives the error 001
// with the first registration's protocol. The registrations the database
// holds are known at start.
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>

#include "core/datetime.h"
#include "core/utf.h"
#include "net/http.h"
#include "peers/testing/Soap.h"
#include "peers/testing/Servico.h"
#include "suitedb/suitedb.h"

namespace peers::testing {

namespace {

constexpr const char* kNamespace = "urn:ATMWebSvr";

// Serves both as the stored registration, keyed in averbacoes_ by the CT-e key, and as the data an
// answer is built from. In an error only the fields daChave fills are set, or none, and the rest
// come out empty.
struct Averbacao {
    std::string numero, serie, filial, cnpj, data, hora, protocolo;
    bool teste = false, cancelada = false;
};

// The data of a CT-e key: CNPJ (positions 7 to 20), series (23 to 25), number (26 to 34).
bool daChave(const std::string& chave, Averbacao& a) {
    // With exactly 44 digits ensured here, no substr below can throw and atoi and atoll meet only
    // digits. On failure `a` stays untouched.
    if (chave.size() != 44 || chave.find_first_not_of("0123456789") != std::string::npos) return false;
    a.cnpj = chave.substr(6, 14);
    // Passing through a number drops the leading zeros: "001" becomes "1", and "000001234" becomes
    // "1234" in the next line.
    a.serie = std::to_string(std::atoi(chave.substr(22, 3).c_str()));
    a.numero = std::to_string(std::atoll(chave.substr(25, 9).c_str()));
    // These four digits lie inside the CNPJ, as its 9th to 12th: 12345678000195 gives "0001".
    a.filial = chave.substr(14, 4);
    return true;
}

// The first element of that local name anywhere below `no`.
pugi::xml_node procura(const pugi::xml_node& no, const char* nome) {
    // Depth first in document order: a child is tested before its own descendants, and those
    // before its next sibling. `no` itself is not tested, and finding nothing gives a null node,
    // which callers test as false.
    for (pugi::xml_node c = no.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (NomeLocal(c) == nome) return c;
        if (pugi::xml_node d = procura(c, nome)) return d;
    }
    return {};
}

// The constructor loads the logins and known registrations; after that atende checks path, method,
// envelope, operation and login, in that order, and hands the CT-e to registra, which passes
// cancellation events on to cancela. New registrations and cancellations live only in the map, not
// in the database.
class Seguradora : public ServicoDeLinhas {
public:
    explicit Seguradora(const std::string& banco) {
        if (const char* e = std::getenv("VELTA_NOTASENTRADA_AVERBACAO_URL"); e && *e) url_ = core::trim(e);
        // The path of the address without its closing slash; with no address, the module's own default path.
        caminho_ = CaminhoBase(url_.empty() ? "/index.soap" : url_);
        // The size test keeps a root path "/" from becoming empty. atende compares the request's
        // path with this text exactly.
        if (caminho_.size() > 1) caminho_.pop_back();
        auto s = suitedb::openOwner(banco, suitedb::Settings{});
        for (const auto& l : s.query("SELECT ID_SEGURADORA, TRIM(USUARIO_WEB_SERVICE), TRIM(CODIGO_ATM) "
                                     "FROM VELTA_FIS.SEGURADORA_WEB_SERVICE WHERE UTILIZA_WEB_SERVICE = 1 "
                                     "ORDER BY ID_SEGURADORA")
                                 .rows) {
            // The ATM code stands as the login's operator; the password is the deployment's.
            const std::string id = std::to_string(static_cast<long long>(l[0].toDouble()));
            // Insurer 7 reads VELTA_NOTASENTRADA_AVERBACAO_SENHA_7. An unset variable gives an
            // empty password, which atende refuses.
            const char* senha = std::getenv(("VELTA_NOTASENTRADA_AVERBACAO_SENHA_" + id).c_str());
            adiciona(url_, Login{"", l[1].isNull() ? "" : l[1].toString(), senha ? senha : "",
                                 l[2].isNull() ? "" : l[2].toString()});
            // resumo pairs seguradoras_[i] with logins_[i], so each id must be added together with
            // its login, in the same order.
            seguradoras_.push_back(id);
        }
        for (const auto& l : s.query("SELECT C.CHAVE_ACESSO, S.NUMERO_AVERBACAO, S.DATA_AVERBACAO "
                                     "FROM VELTA_FIS.CTE_SEGURO S JOIN VELTA_FIS.CTE C ON C.ID_CTE = S.ID_CTE "
                                     "WHERE S.SITUACAO_AVERBACAO = 'A' AND S.NUMERO_AVERBACAO IS NOT NULL "
                                     "AND C.CHAVE_ACESSO IS NOT NULL")
                                 .rows) {
            Averbacao a;
            // A stored key that is not 44 plain digits is skipped, as registra and cancela could
            // never look it up.
            if (!daChave(l[0].toString(), a)) continue;
            a.protocolo = l[1].toString();
            // A missing date becomes 0 and then -1, so such a registration carries the moment of
            // the start as its date and time.
            const double quando = l[2].isNull() ? 0 : l[2].toDouble();
            dataHora(quando > 0 ? quando : -1, a.data, a.hora);
            // The key is stored without a "CTe" prefix, the form registra also reduces its own to.
            // If a key comes in two rows, the one read last stands.
            averbacoes_[l[0].toString()] = a;
        }
    }

    int portaDasLinhas() const override { return PortaLocal(url_); }
    std::vector<std::string> resumo() const override {
        std::vector<std::string> r;
        r.push_back("service at " + caminho_ + " (namespace " + kNamespace + ")");
        // Of the password it tells only that it is missing, never its value.
        for (std::size_t i = 0; i < logins_.size(); ++i)
            r.push_back("insurer " + seguradoras_[i] + ": user " + logins_[i].usuario + ", ATM code " +
                        logins_[i].operador +
                        (logins_[i].senha.empty()
                             ? ", no password set (VELTA_NOTASENTRADA_AVERBACAO_SENHA_" + seguradoras_[i] + "): refused"
                             : ""));
        if (logins_.empty()) r.push_back("no insurer uses the web service: every registration is refused");
        r.push_back(std::to_string(averbacoes_.size()) + " registrations of the database known at start");
        return r;
    }
    std::vector<std::string> idsComSenhaNoAmbiente() const override { return seguradoras_; }

private:
    // Date "dd/mm/yyyy" and time "hh:mm:ss" of a moment (now when it is negative).
    static void dataHora(double quando, std::string& data, std::string& hora) {
        char d[16], h[16];
        if (quando < 0) {
            const std::time_t t = std::time(nullptr);
            std::tm l{};
            localtime_r(&t, &l);
            std::strftime(d, sizeof d, "%d/%m/%Y", &l);
            std::strftime(h, sizeof h, "%H:%M:%S", &l);
        } else {
            const auto dp = core::decodeDate(quando);
            const auto tp = core::decodeTime(quando);
            std::snprintf(d, sizeof d, "%02d/%02d/%04d", dp.day, dp.month, dp.year);
            std::snprintf(h, sizeof h, "%02d:%02d:%02d", tp.hour, tp.minute, tp.second);
        }
        data = d;
        hora = h;
    }

    // The reply: the SOAP envelope holding the answer's XML as its string, in ISO-8859-1.
    static Resposta envelope(const std::string& xml) {
        pugi::xml_document doc;
        auto corpo = NovoEnvelope(doc, "SOAP-ENV");
        // Only ns1 is declared here; the xsi and xsd prefixes used below have to come from
        // NovoEnvelope.
        doc.document_element().append_attribute("xmlns:ns1") = kNamespace;
        doc.document_element().append_attribute("SOAP-ENV:encodingStyle") = "http://schemas.xmlsoap.org/soap/encoding/";
        auto ret = corpo.append_child("ns1:averbaCTe20Response").append_child("return");
        ret.append_attribute("xsi:type") = "xsd:string";
        // The answer's XML goes in as text, so its "<" is written as "&lt;" and the client must
        // parse the returned string a second time.
        ret.text().set(xml.c_str());
        // The charset named in this declaration, the encoding of the bytes and the content type
        // must stay the same. A character that Latin-1 lacks is replaced instead of failing the
        // reply.
        const std::string texto = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + TextoXml(doc);
        return Resposta{.status = 200,
                        .corpo = net::encodeText(texto, net::BodyCharset::Latin1, net::Unmappable::Replace),
                        .tipo = "text/xml; charset=ISO-8859-1"};
    }

    static void protocolo(pugi::xml_node pai, const Averbacao& a) {
        auto p = pai.append_child("PROTOCOLO");
        p.append_child("DATA").text().set(a.data.c_str());
        p.append_child("HORA").text().set(a.hora.c_str());
        p.append_child("PROTOCOLONUMERO").text().set(a.protocolo.c_str());
    }

    static void documento(pugi::xml_node no, const Averbacao& a) {
        no.append_child("NUMDOC").text().set(a.numero.c_str());
        no.append_child("SERIEDOC").text().set(a.serie.c_str());
        no.append_child("FILIALDOC").text().set(a.filial.c_str());
        no.append_child("CNPJEMISSOR").text().set(a.cnpj.c_str());
    }

    // Used for a registration and for a cancellation alike; the two answers have the same form and
    // differ only in their values.
    static Resposta averbado(const Averbacao& a) {
        pugi::xml_document doc;
        auto no = doc.append_child("Response").append_child(a.teste ? "TESTE" : "AVERBADO");
        documento(no, a);
        protocolo(no, a);
        return envelope(TextoXml(doc));
    }

    // An error: every element of its detail is there, empty where it has no value.
    static Resposta erro(const std::string& codigo, const std::string& descricao, const Averbacao& a = {},
                         const Averbacao* anterior = nullptr) {
        // Errors also leave through envelope with HTTP status 200, so a client tells them apart by
        // the ERRO element.
        pugi::xml_document doc;
        auto no = doc.append_child("Response").append_child("ERRO");
        documento(no, a);
        auto d = no.append_child("ERRODETALHE");
        d.append_child("CODIGO").text().set(codigo.c_str());
        d.append_child("VALORENVIADO");
        d.append_child("VALORESPERADO");
        d.append_child("LIMITE");
        d.append_child("DESCCOMPLETA").text().set(descricao.c_str());
        // Only error 001 passes `anterior`: `a` then describes the CT-e just sent, and this block
        // the registration that already stands.
        if (anterior) protocolo(d, *anterior);
        return envelope(TextoXml(doc));
    }

    // The third call since the start, on 5 March 2025, gives "0608" + "20250305" + "000003". The
    // counter runs on across midnight, and past 999999 the number simply grows longer. It changes
    // sequencia_, so the caller must hold m_.
    std::string novoProtocolo() {
        const std::time_t t = std::time(nullptr);
        std::tm l{};
        localtime_r(&t, &l);
        char b[40];
        std::strftime(b, sizeof b, "0608%Y%m%d", &l);
        char n[16];
        std::snprintf(n, sizeof n, "%06d", ++sequencia_);
        return std::string(b) + n;
    }

    Resposta atende(const RequisicaoGravada& q) override {
        if (q.caminho != caminho_) return Resposta{.status = 404, .corpo = "Not Found", .tipo = "text/plain"};
        if (q.metodo != "POST") return FalhaSoap("Client", "Use POST com um envelope SOAP.");
        // The message comes in ISO-8859-1.
        const std::string corpo = net::decodeText(q.corpo, "iso-8859-1");
        pugi::xml_document doc;
        // The text is already UTF-8 while its declaration may still name ISO-8859-1. Without the
        // fixed encoding pugixml would follow the declaration and convert accented letters twice.
        if (!doc.load_buffer(corpo.data(), corpo.size(), pugi::parse_default, pugi::encoding_utf8))
            return FalhaSoap("Client", "O corpo não é um XML.");
        const pugi::xml_node op = Operacao(doc);
        if (!op) return FalhaSoap("Client", "O corpo não é um envelope SOAP.");
        const std::string nome = NomeLocal(op);
        // The action must read "urn:ATMWebSvr#averbaCTe20" for that operation. Action and
        // namespace are tested before the name, so a well-formed call to another operation gets
        // the Server fault below.
        if (AcaoSoap(q) != std::string(kNamespace) + "#" + nome || Namespace(op) != kNamespace)
            return FalhaSoap("Client", "Ação SOAP ou namespace desconhecidos: " + AcaoSoap(q) + ".");
        if (nome != "averbaCTe20")
            return FalhaSoap("Server", "A operação " + nome + " não é atendida por este serviço de demonstração.");
        const std::string usuario = TextoFilho(op, "usuario"), atm = TextoFilho(op, "codatm");
        const std::string senha = Filho(op, "senha").text().as_string();
        bool autorizado = false;
        // User, ATM code and password must all match within one login. A login with no password
        // never matches, even when the request sends an empty one.
        for (const auto& l : logins_)
            if (!l.senha.empty() && usuario == l.usuario && atm == l.operador && MesmoSegredo(senha, l.senha))
                autorizado = true;
        if (!autorizado) return erro("910", "Usuário, senha ou código ATM inválidos.");
        // Held until the answer is built, as registra and cancela look a key up and then change
        // averbacoes_ and sequencia_. Without it, two simultaneous requests for one CT-e could
        // both register it.
        std::lock_guard<std::mutex> g(m_);
        return registra(Filho(op, "xmlCTe").text().as_string());
    }

    Resposta registra(const std::string& xml) {
        pugi::xml_document cte;
        if (core::trim(xml).empty() ||
            !cte.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8))
            return erro("002", "O XML do CT-e não foi enviado ou não é um XML válido.");
        // Tested before infCte: an infEvento at any depth makes the message a cancellation.
        if (pugi::xml_node evento = procura(cte, "infEvento")) return cancela(evento);
        const pugi::xml_node inf = procura(cte, "infCte");
        std::string chave = inf.attribute("Id").value();
        // "CTe" followed by 44 digits loses its prefix; an Id of bare digits passes too. With no
        // infCte the null node gives an empty key, refused below.
        if (chave.rfind("CTe", 0) == 0) chave = chave.substr(3);
        Averbacao a;
        if (!inf || !daChave(chave, a))
            return erro("003", "O XML não é de um CT-e: falta infCte com a chave de acesso.");
        const pugi::xml_node ide = Filho(inf, "ide");
        // Only the presence of these values is checked; the answer takes number, series and CNPJ
        // from the key.
        if (TextoFilho(ide, "nCT").empty() || TextoFilho(ide, "serie").empty() ||
            TextoFilho(Filho(inf, "emit"), "CNPJ").empty())
            return erro("004", "O CT-e não traz número, série ou CNPJ do emitente.", a);
        // A CT-e sent without infProt is accepted; one with it needs cStat 100, and an empty cStat
        // is refused.
        if (const pugi::xml_node prot = procura(cte, "infProt"); prot && TextoFilho(prot, "cStat") != "100")
            return erro("005", "O CT-e " + a.numero + " não está autorizado (cStat " + TextoFilho(prot, "cStat") + ").",
                        a);
        // A cancelled registration does not count: the CT-e may be registered anew, and the
        // assignment below replaces the old entry.
        if (const auto it = averbacoes_.find(chave); it != averbacoes_.end() && !it->second.cancelada)
            return erro("001", "CT-e já averbado.", a, &it->second);
        a.teste = TextoFilho(ide, "tpAmb") == "2";
        dataHora(-1, a.data, a.hora);
        a.protocolo = novoProtocolo();
        averbacoes_[chave] = a;
        return averbado(a);
    }

    Resposta cancela(const pugi::xml_node& evento) {
        const std::string chave = TextoFilho(evento, "chCTe");
        Averbacao a;
        if (!daChave(chave, a)) return erro("003", "O evento não traz a chave de acesso do CT-e (chCTe).");
        const std::string tipo = TextoFilho(evento, "tpEvento");
        // An event without tpEvento is taken as a cancellation.
        if (!tipo.empty() && tipo != "110111")
            return erro("006", "O evento " + tipo + " não é um cancelamento de CT-e.", a);
        const auto it = averbacoes_.find(chave);
        if (it == averbacoes_.end() || it->second.cancelada)
            return erro("007", "O CT-e " + a.numero + " não está averbado: não há averbação a cancelar.", a);
        // The entry is marked, not erased, and keeps its first protocol. The cancellation's own
        // date, time and protocol go only into the answer, and cancelling again gives 007.
        it->second.cancelada = true;
        a.teste = TextoFilho(evento, "tpAmb") == "2";
        dataHora(-1, a.data, a.hora);
        a.protocolo = novoProtocolo();
        return averbado(a);
    }

    std::string url_, caminho_;
    std::vector<std::string> seguradoras_;
    // Guards averbacoes_ and sequencia_.
    std::mutex m_;
    std::map<std::string, Averbacao> averbacoes_;
    int sequencia_ = 0;
};

} // namespace

std::unique_ptr<Servico> CriaAverbacao(const std::string& banco) { return std::make_unique<Seguradora>(banco); }

} // namespace peers::testing
