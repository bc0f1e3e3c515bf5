// The Ravex trip-monitoring REST API: a password grant (POST token, a form
// with username, password and grant_type=password) gives the bearer token of
// the other requests. Invoiced trips (viagem-faturada, looked up by
// identificador), their deliveries (viagem-faturada/<v>/entrega), invoices
// (.../entrega/<e>/nota) and invoice items (.../nota/<n>/item), and the trip's
// cancellation (PUT viagem-faturada/<v>/cancelar). Replies carry "success"
// and, for a registration, the new id in "data". The trips, deliveries and
// invoices the database already holds are known at start.
//
// Route planning: registrations of vehicle types (tipos-veiculo), vehicles
// (veiculos), customer groups (grupos-referencia), reference points
// (pontos-referencia), products, orders (pedidos) and their items; carrier
// lookup by CNPJ (transportadoras/<cnpj>: the vehicle owners the database
// already knows at Ravex), state and city lookups (estados?sigla=&pais=,
// cidades?estadoId=&nome=); the routes of a day (rotas?pDataInicial=&pDataFinal=)
// and their orders (rotas/<id>/itens), and the cancellation of a routing
// (roteirizacoes/<id>/cancelar, .../pedidos/cancelar). The routes are those
// planned at start: per company, one route on each vehicle the database
// already knows at Ravex, carrying the company's orders known at Ravex that
// are on no load.
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>

#include "core/utf.h"
#include "peers/testing/Servico.h"
#include "suitedb/suitedb.h"

namespace peers::testing {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Answers the Ravex requests from trips, vehicles, carriers and planned routes held in memory,
// which are loaded from the database at construction and not written back. A request is matched to
// a login by its path; it either asks for a token or must carry one, and its first path segment
// then sends it to the invoiced trips or to route planning. Trips own their deliveries, those
// their invoices, and those their items, so a request walks down this tree by the ids in its path.
// New ids come from one shared counter, and one mutex is held for the whole dispatch.
constexpr long long kValidadeToken = 3600; // seconds

struct Nota {
    long long id = 0;
    std::string numero, serie;
    std::map<long long, std::string> itens; // id, item reference
};

// Held inside its trip, so a delivery id is found only under the trip it was registered on.
struct Entrega {
    long long id = 0;
    std::string pontoReferencia;
    std::map<long long, Nota> notas;
};

struct Viagem {
    long long id = 0;
    std::string identificador;
    // A cancelled trip stays in the map, so its id still answers that it is cancelled, while
    // lookups by identifier pass over it.
    bool cancelada = false;
    std::map<long long, Entrega> entregas;
};

// Keeps the same three members as a success, with data null. The HTTP status is chosen separately:
// many refusals of a body go out as 200, so a caller has to read "success".
Resposta falha(int status, const std::string& texto) {
    return Json(status, ordered_json{{"success", false}, {"message", texto}, {"data", nullptr}});
}
Resposta sucesso(int status, const ordered_json& dados) {
    return Json(status, ordered_json{{"success", true}, {"message", ""}, {"data", dados}});
}

// A form value decoded ("+" a blank, "%XX" a byte).
std::string decodifica(const std::string& t) {
    std::string r;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '+') {
            // The form encoding's blank; a real plus sign arrives as %2B and is decoded below.
            r += ' ';
        } else if (t[i] == '%' && i + 2 < t.size() && std::isxdigit(static_cast<unsigned char>(t[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(t[i + 2]))) {
            // For "%2F" the two digits "2F" give 47, the byte "/". Together with the loop's own
            // step, i then moves past all three characters.
            r += static_cast<char>(std::stoi(t.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            // A "%" not followed by two hex digits is kept as it is: "a%2" stays "a%2".
            r += t[i];
        }
    }
    return r;
}

// The form field of an HTML form body; empty when absent.
std::string campo(const std::string& corpo, const std::string& nome) {
    std::size_t i = 0;
    // i may equal the size, as after the last "&" of "a=1&": the pair is then empty, has no "=",
    // and the loop ends.
    while (i <= corpo.size()) {
        const std::size_t fim = corpo.find('&', i);
        // The text is split before it is decoded, so an encoded "&" or "=" stays part of its
        // value.
        const std::string par = corpo.substr(i, fim == std::string::npos ? std::string::npos : fim - i);
        const std::size_t igual = par.find('=');
        // The first field of that name wins. A part without "=" is passed over, as if the field
        // were absent.
        if (igual != std::string::npos && decodifica(par.substr(0, igual)) == nome)
            return decodifica(par.substr(igual + 1));
        if (fim == std::string::npos) break;
        i = fim + 1;
    }
    return {};
}

// Turns a path segment or a column into an id, with -1 for whatever is not plain digits. No
// registered id is negative, so a lookup with -1 simply finds nothing.
long long numero(const std::string& t) {
    // Fifteen digits always fit a long long, so atoll cannot overflow.
    if (t.empty() || t.size() > 15 || t.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::atoll(t.c_str());
}

class Ravex : public ServicoDeLinhas {
public:
    // Loads the stored trips and their deliveries, then the data of route planning. Each id read
    // is passed to proximo, so that ids handed out later start above it.
    explicit Ravex(const std::string& banco) {
        auto s = suitedb::openOwner(banco, suitedb::Settings{});
        leLogins(s, "SELECT A.URL, TRIM(A.USUARIO), TRIM(A.SENHA) FROM VELTA_MAT.INTEGRACAO_API A "
                    "WHERE A.URL IS NOT NULL AND A.ID_INTEGRACAO_API IN (SELECT P.ID_API_RAVEX "
                    "FROM VELTA_VEN.PARAMETROS P) ORDER BY A.ID_INTEGRACAO_API");
        for (const auto& l : s.query("SELECT ID_VIAGEM_MONITORAMENTO, SEQUENCIAL_ROMANEIO FROM VELTA_VEN.ROMANEIO "
                                     "WHERE ID_VIAGEM_MONITORAMENTO IS NOT NULL")
                                 .rows) {
            const long long id = numero(l[0].toString());
            if (id <= 0) continue;
            Viagem& v = viagens_[id];
            v.id = id;
            // The load number is the trip's identifier, so a trip stored before the start can be
            // found by its load.
            v.identificador = l[1].toString();
            proximo(id);
            for (const auto& e : s.query("SELECT P.ID_ENTREGA_MONITORAMENTO, C.ID_INTEGRACAO_RAVEX "
                                         "FROM VELTA_VEN.PEDIDO P LEFT JOIN VELTA_FIN.CLIENTE C "
                                         "ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE WHERE P.SEQUENCIAL_ROMANEIO = :1 "
                                         "AND P.ID_ENTREGA_MONITORAMENTO IS NOT NULL",
                                         {l[1]})
                                     .rows) {
                const long long ide = numero(e[0].toString());
                if (ide <= 0) continue;
                // The reference point is the customer's id at Ravex. Without one it stays empty,
                // and the lookup by reference point passes over the delivery.
                v.entregas[ide] = Entrega{ide, e[1].isNull() ? "" : e[1].toString(), {}};
                proximo(ide);
            }
        }
        // Comes last, because the planned routes take their ids from the counter that the stored
        // trips have just raised.
        leRoteirizacao(s);
    }

    std::vector<std::string> resumo() const override {
        auto r = resumoLogins("API", "no company names a Ravex API row: every request is refused");
        r.push_back(std::to_string(viagens_.size()) + " invoiced trips of the database known at start");
        r.push_back(std::to_string(rotas_.size()) + " planned routes of the database's vehicles and orders");
        return r;
    }

private:
    // Keeps the counter above an id already in use: 61200 moves it to 61201, while 300 leaves it
    // at 50000. The -1 of an unreadable id changes nothing.
    void proximo(long long id) {
        if (id >= sequencia_) sequencia_ = id + 1;
    }

    Resposta atende(const RequisicaoGravada& q) override {
        std::string resto;
        const Login* de = login(q.caminho, resto);
        if (!de) return falha(404, "Recurso " + q.caminho + " não existe.");
        const std::vector<std::string> p = Partes(resto);
        // Covers the tokens, the maps and the counter until the reply is ready. The methods called
        // below rely on it and must not lock it again.
        std::lock_guard<std::mutex> g(m_);
        if (p.size() == 1 && p[0] == "token") {
            if (q.metodo != "POST") return falha(405, "Use POST para pedir um token.");
            // Errors of the token request have the OAuth shape, with an "error" code, and not the
            // success, message and data of the other replies.
            if (campo(q.corpo, "grant_type") != "password")
                return Json(400, ordered_json{{"error", "unsupported_grant_type"}});
            // Several API rows may share a base path, so the user and password of any of them are
            // accepted.
            for (const auto& l : logins_)
                if (l.base == de->base && campo(q.corpo, "username") == l.usuario &&
                    MesmoSegredo(campo(q.corpo, "password"), l.senha))
                    return Json(200, ordered_json{{"access_token", tokens_.emite()},
                                                  {"token_type", "bearer"},
                                                  {"expires_in", tokens_.validade()}});
            return Json(400,
                        ordered_json{{"error", "invalid_grant"}, {"error_description", "Usuário ou senha inválidos."}});
        }
        // The token request was answered above, as it is the one made before a token exists.
        if (!tokens_.vale(q)) return falha(401, "Token ausente, inválido ou expirado.");
        // Any other first segment belongs to route planning, which parses the body itself. An
        // empty path falls through to the 404 below.
        if (!p.empty() && p[0] != "viagem-faturada") return roteirizacao(q, p);
        if (p.empty() || p[0] != "viagem-faturada") return falha(404, "Recurso " + q.caminho + " não existe.");
        const json corpo = q.corpo.empty() ? json::object() : LeJson(q);
        if (corpo.is_discarded() || !corpo.is_object()) return falha(400, "O corpo não é um objeto JSON.");
        return viagem(q, p, corpo);
    }

    // Segments are counted from viagem-faturada as 0: in
    // viagem-faturada/50000/entrega/50001/nota/50002/item the trip is p[1], the delivery p[3] and
    // the invoice p[5]. Each id is looked up only inside its parent.
    Resposta viagem(const RequisicaoGravada& q, const std::vector<std::string>& p, const json& corpo) {
        if (p.size() == 1 && q.metodo == "POST") return enviaViagem(corpo);
        // Tested before p[1] is read as a trip id, because here it is the word "identificador".
        if (p.size() == 3 && p[1] == "identificador" && q.metodo == "GET") {
            for (const auto& [id, v] : viagens_)
                if (v.identificador == p[2] && !v.cancelada)
                    return sucesso(200, ordered_json{{"id", id}, {"identificador", v.identificador}});
            return falha(404, "Viagem faturada " + p[2] + " não encontrada.");
        }
        // Guards p[1] below against a path of one segment, such as a GET of viagem-faturada alone.
        if (p.size() < 2) return falha(404, "Recurso " + q.caminho + " não existe.");
        auto it = viagens_.find(numero(p[1]));
        if (it == viagens_.end()) return falha(404, "Viagem faturada " + p[1] + " não encontrada.");
        Viagem& v = it->second;
        if (p.size() == 3 && p[2] == "cancelar" && q.metodo == "PUT") {
            // A second cancellation is refused with status 200 and success false, not with an HTTP
            // error.
            if (v.cancelada) return falha(200, "A viagem faturada " + p[1] + " já está cancelada.");
            if (!corpo.contains("motivoId") || !corpo["motivoId"].is_number_integer())
                return falha(400, "Informe o motivo do cancelamento (motivoId).");
            v.cancelada = true;
            return sucesso(200, ordered_json{{"id", v.id}});
        }
        // Cancelling was dealt with above; whatever else is asked of a cancelled trip ends here,
        // before its deliveries are touched.
        if (v.cancelada) return falha(409, "A viagem faturada " + p[1] + " está cancelada.");
        if (p.size() < 3 || p[2] != "entrega") return falha(404, "Recurso " + q.caminho + " não existe.");
        if (p.size() == 3 && q.metodo == "POST") return enviaEntrega(v, corpo);
        // On a GET, p[3] is a reference point and not a delivery id, unlike in the invoice paths
        // below.
        if (p.size() == 4 && q.metodo == "GET") {
            for (const auto& [id, e] : v.entregas)
                if (!e.pontoReferencia.empty() && e.pontoReferencia == p[3])
                    return sucesso(200, ordered_json{{"id", id}});
            return falha(404, "Entrega do ponto de referência " + p[3] + " não encontrada.");
        }
        if (p.size() < 5 || p[4] != "nota") return falha(404, "Recurso " + q.caminho + " não existe.");
        auto e = v.entregas.find(numero(p[3]));
        if (e == v.entregas.end()) return falha(404, "Entrega " + p[3] + " não encontrada.");
        if (p.size() == 5 && q.metodo == "POST") return enviaNota(e->second, corpo);
        // Invoice items need all seven segments; six, with no item at the end, fall to the 404.
        if (p.size() == 7 && p[6] == "item" && q.metodo == "POST") {
            auto n = e->second.notas.find(numero(p[5]));
            if (n == e->second.notas.end()) return falha(404, "Nota fiscal " + p[5] + " não encontrada.");
            return enviaItem(n->second, corpo);
        }
        return falha(404, "Recurso " + q.caminho + " não existe.");
    }

    // A repeated identifier gets the id of the trip already registered. Cancelled trips do not
    // count, so sending a load again after a cancellation makes a new trip with a new id. The
    // reply's data is the bare id, whereas the lookup by identifier returns an object.
    Resposta enviaViagem(const json& c) {
        const std::string identificador = Texto(c, "identificador");
        if (identificador.empty()) return falha(200, "Informe o identificador da viagem.");
        if (Texto(c, "estimativaInicio").empty() || Texto(c, "estimativaFim").empty())
            return falha(200, "Informe as estimativas de início e fim da viagem.");
        if (Texto(c, "tipo").empty()) return falha(200, "Informe o tipo da viagem.");
        // One trip per identifier: sending it again answers the trip registered.
        for (const auto& [id, v] : viagens_)
            if (v.identificador == identificador && !v.cancelada) return sucesso(200, id);
        Viagem v;
        v.id = sequencia_++;
        v.identificador = identificador;
        viagens_[v.id] = v;
        return sucesso(200, v.id);
    }

    // Unlike trips and invoices, a delivery is not compared with earlier ones: each accepted call
    // registers a new one. A caller finds an existing delivery with the GET by reference point.
    Resposta enviaEntrega(Viagem& v, const json& c) {
        if (!c.contains("sequencia") || Texto(c, "sequencia").empty())
            return falha(200, "Informe a sequência da entrega.");
        Entrega e;
        e.id = sequencia_++;
        e.pontoReferencia = Texto(c, "pontoReferenciaId");
        v.entregas[e.id] = e;
        return sucesso(200, e.id);
    }

    // Number and series together identify an invoice within its delivery, so sending the same pair
    // again returns the first id and uses up no new one.
    Resposta enviaNota(Entrega& e, const json& c) {
        const std::string numeroNota = Texto(c, "numero"), serie = Texto(c, "serie");
        if (numeroNota.empty() || serie.empty()) return falha(200, "Informe o número e a série da nota fiscal.");
        for (const auto& [id, n] : e.notas)
            if (n.numero == numeroNota && n.serie == serie) return sucesso(200, id);
        Nota n;
        n.id = sequencia_++;
        n.numero = numeroNota;
        n.serie = serie;
        e.notas[n.id] = n;
        return sucesso(200, n.id);
    }

    // Items are not compared either: the same reference sent twice becomes two items with
    // different ids.
    Resposta enviaItem(Nota& n, const json& c) {
        const std::string referencia = Texto(c, "referenciaItem");
        if (referencia.empty()) return falha(200, "Informe a referência do item.");
        if (Texto(c, "quantidade").empty()) return falha(200, "Informe a quantidade do item.");
        const long long id = sequencia_++;
        n.itens[id] = referencia;
        return sucesso(200, id);
    }

    // ---- route planning ---------------------------------------------------------------

    struct Rota {
        long long id = 0;
        std::string placa;
        long long metros = 0;
        std::vector<std::string> pedidos; // order numbers in loading order
        bool cancelada = false;
    };

    // Builds the carrier and vehicle tables and, from each vehicle, a planned route. The routes
    // are fixed here; orders changed in the database later do not alter them.
    void leRoteirizacao(db::sqlite::Session& s) {
        for (const auto& d : s.query("SELECT CPF_CNPJ, ID_INTEGRACAO_RAVEX FROM VELTA_FRO.PROPRIETARIO WHERE "
                                     "ID_INTEGRACAO_RAVEX IS NOT NULL AND CPF_CNPJ IS NOT NULL")
                                 .rows) {
            const long long id = numero(d[1].toString());
            if (id <= 0) continue;
            // Keyed by the digits alone, so a lookup with a masked or an unmasked document finds
            // the same carrier.
            transportadoras_[Digitos(d[0].toString())] = id;
            proximo(id);
        }
        const auto veiculos =
            s.query("SELECT E.CODIGO_EMPRESA, E.PLACA, E.ID_INTEGRACAO_RAVEX, E.ID_PROPRIETARIO FROM "
                    "VELTA_FRO.EQUIPAMENTO E JOIN VELTA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = E.CODIGO_EMPRESA "
                    "WHERE P.ID_API_RAVEX IS NOT NULL AND E.ID_INTEGRACAO_RAVEX IS NOT NULL AND "
                    "NVL(E.ATIVO_INATIVO, 'A') = 'A' ORDER BY E.CODIGO_EQUIPAMENTO");
        for (const auto& v : veiculos.rows) {
            const long long id = numero(v[2].toString());
            // A vehicle whose id is not a positive number is missing from the table, yet still
            // gets a route, because a route refers to its vehicle by plate.
            if (id > 0) {
                veiculos_[id] = v[1].toString();
                proximo(id);
            }
            Rota r;
            r.placa = v[1].toString();
            for (const auto& o : s.query("SELECT SEQUENCIAL_PEDIDO, ID_INTEGRACAO_RAVEX FROM VELTA_VEN.PEDIDO WHERE "
                                         "CODIGO_EMPRESA = :1 AND ID_INTEGRACAO_RAVEX IS NOT NULL AND "
                                         "SEQUENCIAL_ROMANEIO IS NULL ORDER BY SEQUENCIAL_PEDIDO",
                                         {v[0]})
                                     .rows) {
                r.pedidos.push_back(o[0].toString());
                // The order's id at Ravex only raises the counter; the route lists the order's own
                // number.
                proximo(numero(o[1].toString()));
            }
            // A vehicle of a company with no waiting orders gets no route, and no id is used up
            // for it.
            if (r.pedidos.empty()) continue;
            r.id = sequencia_++;
            // A made-up distance that grows with the number of orders: one order gives 19750
            // metres, three give 22250.
            r.metros = 18500 + 1250 * static_cast<long long>(r.pedidos.size());
            rotas_.push_back(r);
        }
    }

    // A registration: the members `exigidos` must be there; the new id answers.
    Resposta registra(const json& c, std::initializer_list<const char*> exigidos, const std::string& oque) {
        // The first missing member is the one reported: a vehicle type sent with only peso is
        // answered "Informe nome do tipo de veículo.". An empty value counts as missing.
        for (const char* m : exigidos)
            if (Texto(c, m).empty()) return falha(200, "Informe " + std::string(m) + " do " + oque + ".");
        // Nothing but the counter changes: what was registered is not kept, so registering the
        // same name twice gives two ids.
        return sucesso(200, sequencia_++);
    }

    // The id of a name in one of the lookup tables (a new one the first time).
    long long idDoNome(std::map<std::string, long long>& tabela, const std::string& nome) {
        auto it = tabela.find(nome);
        if (it == tabela.end()) it = tabela.emplace(nome, sequencia_++).first;
        return it->second;
    }

    // Picks the registration or lookup by method, first segment and number of segments. Whatever
    // matches none of the branches, a wrong method included, ends in the 404 of the last line.
    Resposta roteirizacao(const RequisicaoGravada& q, const std::vector<std::string>& p) {
        const json c = q.corpo.empty() ? json::object() : LeJson(q);
        if (c.is_discarded() || !c.is_object()) return falha(400, "O corpo não é um objeto JSON.");
        const std::string& r = p[0];
        const bool post = q.metodo == "POST", get = q.metodo == "GET", put = q.metodo == "PUT";
        if (p.size() == 1 && post && r == "tipos-veiculo") return registra(c, {"nome"}, "tipo de veículo");
        if (p.size() == 1 && post && r == "grupos-referencia") return registra(c, {"nome"}, "grupo de referência");
        if (p.size() == 1 && post && r == "produtos") return registra(c, {"codigo", "descricao"}, "produto");
        if (p.size() == 1 && post && r == "pontos-referencia")
            return registra(c, {"codigo", "nome", "grupoReferenciaId"}, "ponto de referência");
        // The id goes back beside "success", not inside "data", and is the path's own text: no
        // reference point is looked up.
        if (p.size() == 2 && put && r == "pontos-referencia")
            return Json(200, ordered_json{{"success", true}, {"message", ""}, {"id", p[1]}});
        if (p.size() == 1 && post && r == "pedidos") return registra(c, {"numero", "pontoReferenciaId"}, "pedido");
        if (p.size() == 3 && post && r == "pedidos" && p[2] == "itens") {
            // Orders are not stored when they are registered, so any positive id is accepted here
            // and only 0 or a non-number is refused.
            if (numero(p[1]) <= 0) return falha(404, "Pedido " + p[1] + " não encontrado.");
            return registra(c, {"produtoId", "quantidade"}, "item do pedido");
        }
        if (p.size() == 1 && post && r == "veiculos") {
            const std::string placa = Texto(c, "placa");
            if (placa.empty() || Texto(c, "tipoVeiculoId").empty())
                return falha(200, "Informe a placa e o tipo do veículo.");
            // A known plate returns its existing id, whether it came from the database or from an
            // earlier request. The comparison is exact, blanks and case included.
            for (const auto& [id, v] : veiculos_)
                if (v == placa) return sucesso(200, id);
            const long long id = sequencia_++;
            veiculos_[id] = placa;
            return sucesso(200, id);
        }
        if (p.size() == 2 && put && r == "veiculos") {
            if (!veiculos_.count(numero(p[1]))) return falha(404, "Veículo " + p[1] + " não encontrado.");
            return sucesso(200, numero(p[1]));
        }
        if (p.size() >= 2 && get && r == "transportadoras") {
            // A masked CNPJ keeps its "/" (sent encoded): the rest of the path is the document.
            std::string documento = p[1];
            // "11.444.777%2F0001-61" arrives as the two parts "11.444.777" and "0001-61"; joined
            // again and reduced to digits they give the key 11444777000161.
            for (std::size_t i = 2; i < p.size(); ++i) documento += "/" + p[i];
            const auto it = transportadoras_.find(Digitos(documento));
            if (it == transportadoras_.end()) return falha(404, "Transportadora " + documento + " não encontrada.");
            return sucesso(200, ordered_json{{"id", it->second}, {"cnpjCpf", it->first}});
        }
        if (p.size() == 1 && get && r == "estados") {
            const std::string sigla = campo(q.consulta, "sigla");
            // Only the length is checked: any two bytes count as a state and get an id on first
            // use.
            if (sigla.size() != 2) return falha(404, "Estado " + sigla + " não encontrado.");
            return sucesso(200, ordered_json{{"id", idDoNome(estados_, sigla)}, {"sigla", sigla}});
        }
        if (p.size() == 1 && get && r == "cidades") {
            const std::string nome = campo(q.consulta, "nome");
            if (nome.empty()) return falha(404, "Informe o nome da cidade.");
            // The state id is part of the key, so cities of the same name in two states get
            // different ids. With an empty estadoId the key for Londrina is "/Londrina".
            return sucesso(200, ordered_json{{"id", idDoNome(cidades_, campo(q.consulta, "estadoId") + "/" + nome)},
                                             {"nome", nome}});
        }
        if (p.size() == 1 && get && r == "rotas") {
            // Both dates must be there, but they are not parsed and do not filter: any day gets
            // the same planned routes.
            if (campo(q.consulta, "pDataInicial").empty() || campo(q.consulta, "pDataFinal").empty())
                return falha(400, "Informe o dia das rotas (pDataInicial e pDataFinal).");
            ordered_json dados = ordered_json::array();
            for (const Rota& rota : rotas_)
                if (!rota.cancelada)
                    dados.push_back({{"id", rota.id},
                                     {"veiculo", {{"Placa", rota.placa}}},
                                     {"distanciaAjustadaemMetros", rota.metros}});
            // This outer id numbers the replies with a counter of its own; the ids of the routes
            // are inside data.
            return Json(200, ordered_json{{"success", true}, {"id", retornos_++}, {"data", dados}});
        }
        if (p.size() == 3 && get && r == "rotas" && p[2] == "itens") {
            for (const Rota& rota : rotas_)
                if (std::to_string(rota.id) == p[1] && !rota.cancelada) {
                    // Orders keep the sequence in which they were read, by order number, and
                    // ordemCarregamento counts from 1.
                    ordered_json dados = ordered_json::array();
                    int ordem = 0;
                    for (const std::string& pedido : rota.pedidos)
                        dados.push_back({{"pedido", {{"numero", std::atoll(pedido.c_str())}}},
                                         {"ordemCarregamento", ++ordem}});
                    return Json(200, ordered_json{{"success", true}, {"id", rota.id}, {"data", dados}});
                }
            return falha(404, "Rota " + p[1] + " não encontrada.");
        }
        // Serves roteirizacoes/12/cancelar and roteirizacoes/12/pedidos/cancelar. Any positive
        // number is accepted, and rotas_ is left as it is.
        if (put && r == "roteirizacoes" && p.size() >= 3 && p.back() == "cancelar") {
            if (numero(p[1]) <= 0) return falha(404, "Roteirização " + p[1] + " não encontrada.");
            // The routing's routes are planned again: the next day's import finds them.
            const bool pedidos = p.size() == 4 && p[2] == "pedidos";
            // Three segments are the routing itself and four must have "pedidos" in third place;
            // other lengths are unknown paths.
            if (!pedidos && p.size() != 3) return falha(404, "Recurso " + q.caminho + " não existe.");
            return sucesso(200, std::string(pedidos ? "Pedidos da roteirização " : "Roteirização ") + p[1] +
                                    " cancelada");
        }
        return falha(404, "Recurso " + q.caminho + " não existe.");
    }

    std::mutex m_;
    Tokens tokens_{"rvx-", kValidadeToken};
    std::map<long long, Viagem> viagens_;
    std::vector<Rota> rotas_;
    std::map<long long, std::string> veiculos_;       // id, plate
    std::map<std::string, long long> transportadoras_; // CNPJ or CPF digits, id
    std::map<std::string, long long> estados_, cidades_;
    long long retornos_ = 1;
    // Shared by trips, deliveries, invoices, items, registrations, routes, states and cities, so
    // an id given out for one kind is not given out again for another.
    long long sequencia_ = 50000;
};

} // namespace

std::unique_ptr<Servico> CriaRavex(const std::string& banco) { return std::make_unique<Ravex>(banco); }

} // namespace peers::testing
