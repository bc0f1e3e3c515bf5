// The route-monitoring SOAP service (document/literal, SOAP 1.1): the
// operations ImportarViagem (Login, Senha, Viagem) and CancelarViagem (Login,
// Senha, IdViagem, Identificador, Cnpj, Anomalia) in the contract's namespace,
// each answered with a Retorno (Id, Mensagem, Identificador): a positive Id
// is the trip's or the cancellation's number, Id 0 a refusal with its reason.
// The trips the database's loads were sent as are known at start.
#include <cstdlib>
#include <map>
#include <mutex>

#include "core/utf.h"
#include "peers/testing/Soap.h"
#include "peers/testing/Servico.h"
#include "suitedb/suitedb.h"

namespace peers::testing {

namespace {

// A cancelled trip keeps its entry, so that a second cancellation can be told from an unknown
// number, while its identifier becomes free to be imported again.
struct Viagem {
    int id = 0;
    std::string identificador;
    bool cancelada = false;
};

// An xsd:dateTime ("2024-01-15T10:30:00.000Z" and its shorter forms) as comparable text.
bool dataHora(const std::string& t, std::string& comparavel) {
    // All six fields must convert, so a date without its time is refused; whatever follows the
    // seconds, such as ".000Z", is not read.
    int a = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
    if (std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &a, &m, &d, &h, &mi, &s) != 6) return false;
    if (a < 1900 || m < 1 || m > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return false;
    char b[80];
    // Fixed widths with leading zeros make text order equal time order: "2024-01-15T10:30:00.000Z"
    // becomes "20240115103000", and importa can compare two of these with a plain <.
    std::snprintf(b, sizeof b, "%04d%02d%02d%02d%02d%02d", a, m, d, h, mi, s);
    comparavel = b;
    return true;
}

class Rotas : public ServicoDeLinhas {
public:
    // Reads everything the service takes from the database and the environment. Later changes to
    // either are not seen, and an exception from the database leaves through CriaRotas to its
    // caller.
    explicit Rotas(const std::string& banco) {
        auto s = suitedb::openOwner(banco, suitedb::Settings{});
        // leLogins takes the columns by position: address, user, password. It also fills urls_,
        // which the namespace fallback below needs, so it has to run first.
        leLogins(s, "SELECT WEB_SERVICE_URL, TRIM(WEB_SERVICE_USUARIO), WEB_SERVICE_SENHA FROM VELTA_VEN.PARAMETROS "
                    "WHERE LAYOUT_INTEGRACAO = 'R' AND WEB_SERVICE_URL IS NOT NULL ORDER BY CODIGO_EMPRESA");
        // The first variable with a non-blank value wins; one that is set but blank trims to empty
        // and lets the next be tried. Failing both, the address of the lowest company code serves
        // as the namespace.
        for (const char* nome : {"VELTA_NOTASENTRADA_ROTAS_NAMESPACE", "VELTA_NOTASENTRADA_ROTAS_URL"})
            if (const char* e = std::getenv(nome); e && ns_.empty()) ns_ = core::trim(e);
        if (ns_.empty() && !urls_.empty()) ns_ = core::trim(urls_.front());
        for (const auto& l : s.query("SELECT PROTOCOLO_ENVIO_MONI, SEQUENCIAL_ROMANEIO, STATUS_MONITORAMENTO "
                                     "FROM VELTA_VEN.ROMANEIO WHERE PROTOCOLO_ENVIO_MONI IS NOT NULL")
                                 .rows) {
            Viagem v;
            v.id = l[0].toInt();
            v.identificador = l[1].toString();
            v.cancelada = !l[2].isNull() && l[2].toString() == "C";
            // An Id of 0 means a refusal in the answers, so a number that is not positive cannot
            // stand for a trip.
            if (v.id <= 0) continue;
            viagens_[v.id] = v;
            // Keeps the sequence above each number already in the rows: a stored 4510 makes the
            // next one 4511, while a stored 120 leaves it at 4500.
            if (v.id >= sequencia_) sequencia_ = v.id + 1;
        }
    }

    std::vector<std::string> resumo() const override {
        auto r = resumoLogins("service", "no company of layout R has a service address: every request is refused");
        r.push_back("namespace " + ns_);
        r.push_back(std::to_string(viagens_.size()) + " trips of the database's loads known at start");
        return r;
    }

private:
    // Builds the answer for acceptances and refusals alike, both with HTTP status 200; the caller
    // tells them apart by Id alone. Identificador is left out when empty, rather than sent as an
    // empty element.
    Resposta retorno(const std::string& operacao, int id, const std::string& mensagem,
                     const std::string& identificador) const {
        pugi::xml_document doc;
        auto resposta = NovoEnvelope(doc).append_child((operacao + "Response").c_str());
        resposta.append_attribute("xmlns") = ns_.c_str();
        auto r = resposta.append_child((operacao + "Result").c_str());
        r.append_child("Id").text().set(id);
        r.append_child("Mensagem").text().set(mensagem.c_str());
        if (!identificador.empty()) r.append_child("Identificador").text().set(identificador.c_str());
        return RespostaSoap(200, doc);
    }

    // Checks run from the outside in: path, method, XML, envelope, SOAPAction, namespace,
    // operation. A failure in these is a 404 or a SOAP fault; from the login on, a refusal is a
    // normal Retorno with Id 0.
    Resposta atende(const RequisicaoGravada& q) override {
        std::string resto;
        const Login* de = login(q.caminho, resto);
        if (!de || !resto.empty()) return Resposta{.status = 404, .corpo = "Not Found", .tipo = "text/plain"};
        if (q.metodo != "POST") return FalhaSoap("Client", "Use POST com um envelope SOAP.");
        pugi::xml_document doc;
        if (!doc.load_buffer(q.corpo.data(), q.corpo.size())) return FalhaSoap("Client", "O corpo não é um XML.");
        const pugi::xml_node op = Operacao(doc);
        if (!op) return FalhaSoap("Client", "O corpo não é um envelope SOAP 1.1.");
        const std::string nome = NomeLocal(op);
        // The action has to be the namespace, a slash and the name of the body's element, so the
        // header and the body cannot ask for different operations.
        if (AcaoSoap(q) != ns_ + "/" + nome)
            return FalhaSoap("Client",
                             "Server did not recognize the value of HTTP Header SOAPAction: " + AcaoSoap(q) + ".");
        if (Namespace(op) != ns_)
            return FalhaSoap("Client", "O elemento " + nome + " não está no namespace " + ns_ + ".");
        if (nome != "ImportarViagem" && nome != "CancelarViagem")
            return FalhaSoap("Client", "A operação " + nome + " não é atendida por este serviço de demonstração.");
        const std::string usuario = TextoFilho(op, "Login");
        const std::string senha = Filho(op, "Senha").text().as_string();
        // login() gives only the first row of an address, yet several companies may share one with
        // different users. Each row with the same base is therefore tried, not just the one found.
        bool autorizado = false;
        for (const auto& l : logins_)
            if (l.base == de->base && usuario == l.usuario && MesmoSegredo(senha, l.senha)) autorizado = true;
        if (!autorizado) return retorno(nome, 0, "Login ou senha inválidos.", "");
        // Taken only now because the checks above read just logins_ and ns_, which stay as the
        // constructor left them. importa and cancela rely on it being held.
        std::lock_guard<std::mutex> g(m_);
        return nome == "ImportarViagem" ? importa(Filho(op, "Viagem")) : cancela(op);
    }

    // Runs with m_ held. Every refusal comes before the sequence or the map is touched, so a
    // refused trip uses no number and leaves no trace.
    Resposta importa(const pugi::xml_node& viagem) {
        const char* op = "ImportarViagem";
        if (!viagem) return retorno(op, 0, "Viagem não informada.", "");
        const std::string identificador = TextoFilho(viagem, "Identificador");
        if (identificador.empty()) return retorno(op, 0, "Informe o Identificador da viagem.", "");
        std::string inicio, fim;
        if (!dataHora(TextoFilho(viagem, "EstimativaInicio"), inicio) ||
            !dataHora(TextoFilho(viagem, "EstimativaFim"), fim))
            return retorno(op, 0, "EstimativaInicio e EstimativaFim devem ser datas e horas válidas.", identificador);
        // Equal start and end are accepted; only an end before the start is refused.
        if (fim < inicio) return retorno(op, 0, "EstimativaFim anterior a EstimativaInicio.", identificador);
        int entregas = 0, notas = 0;
        // Filho finds the first delivery, but next_sibling steps over nodes of every kind, so
        // white space, comments and other elements have to be skipped by type and local name. The
        // inner loop does the same for invoices.
        for (pugi::xml_node e = Filho(Filho(viagem, "Entregas"), "Entrega"); e; e = e.next_sibling()) {
            if (e.type() != pugi::node_element || NomeLocal(e) != "Entrega") continue;
            ++entregas;
            // Counted per delivery, so that one without invoices is refused even when others have
            // some. The message gives its position, counting from 1.
            int daEntrega = 0;
            for (pugi::xml_node n = Filho(Filho(e, "NotasFiscais"), "NotaFiscal"); n; n = n.next_sibling()) {
                if (n.type() != pugi::node_element || NomeLocal(n) != "NotaFiscal") continue;
                if (TextoFilho(n, "Numero").empty())
                    return retorno(op, 0, "Nota fiscal sem número na entrega " + std::to_string(entregas) + ".",
                                   identificador);
                ++daEntrega;
            }
            if (daEntrega == 0)
                return retorno(op, 0, "A entrega " + std::to_string(entregas) + " não tem notas fiscais.",
                               identificador);
            notas += daEntrega;
        }
        if (entregas == 0) return retorno(op, 0, "A viagem não tem entregas.", identificador);
        // One trip per identifier: importing it again answers the trip registered.
        for (const auto& [id, v] : viagens_)
            if (v.identificador == identificador && !v.cancelada)
                return retorno(op, id, "Viagem " + identificador + " já importada.", identificador);
        // Reached when no active trip has the identifier. One whose trip was cancelled gets a new
        // number here, and the old entry stays beside it.
        Viagem v;
        v.id = sequencia_++;
        v.identificador = identificador;
        viagens_[v.id] = v;
        return retorno(op, v.id,
                       "Viagem importada com sucesso: " + std::to_string(entregas) +
                           (entregas == 1 ? " entrega, " : " entregas, ") + std::to_string(notas) +
                           (notas == 1 ? " nota fiscal." : " notas fiscais."),
                       identificador);
    }

    // Also runs with m_ held. The answer's Id is a new number for the cancellation, not the trip's
    // own.
    Resposta cancela(const pugi::xml_node& op) {
        const char* nome = "CancelarViagem";
        const std::string identificador = TextoFilho(op, "Identificador");
        // atoi gives 0 for a missing or non-numeric IdViagem; the map holds positive keys only, so
        // that ends as a trip not found.
        const int id = std::atoi(TextoFilho(op, "IdViagem").c_str());
        const auto it = viagens_.find(id);
        if (it == viagens_.end())
            return retorno(nome, 0, "Viagem " + std::to_string(id) + " não encontrada.", identificador);
        Viagem& v = it->second;
        // The identifier is optional, but one that is sent must belong to the trip with that
        // number, or nothing is cancelled.
        if (!identificador.empty() && identificador != v.identificador)
            return retorno(nome, 0,
                           "O identificador " + identificador + " não é o da viagem " + std::to_string(id) + ".",
                           identificador);
        if (v.cancelada) return retorno(nome, 0, "Viagem " + std::to_string(id) + " já está cancelada.", identificador);
        if (TextoFilho(op, "Anomalia").empty())
            return retorno(nome, 0, "Informe a anomalia do cancelamento.", identificador);
        v.cancelada = true;
        return retorno(nome, sequencia_++, "Viagem " + std::to_string(id) + " cancelada.", v.identificador);
    }

    std::string ns_;
    // Guards viagens_ and sequencia_, the state that requests change.
    std::mutex m_;
    std::map<int, Viagem> viagens_;
    // The next number to give, shared by trips and cancellations: importing takes 4500, cancelling
    // that trip 4501, and the next import 4502.
    int sequencia_ = 4500;
};

} // namespace

std::unique_ptr<Servico> CriaRotas(const std::string& banco) { return std::make_unique<Rotas>(banco); }

} // namespace peers::testing
