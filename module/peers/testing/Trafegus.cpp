// The Trafegus trip-monitoring provider: HTTP Basic and the application code
// in "X-App-Trafegus" on every request; lookups and registrations of vehicles
// (veiculo), drivers and assistants (motorista, ajudante) and carriers
// (transportador); trips (POST viagem) and their status (PUT viagem/<id>,
// viagem/<id>/status with {"status_viagem": {"id_novo_status": 1|2}}).
// Refusals carry {"error": [texts]}. The codes the database already holds
// (vehicles, drivers, trips of loads) are known at start.
#include <cstdlib>
#include <map>
#include <mutex>

#include "core/utf.h"
#include "peers/testing/Servico.h"
#include "suitedb/suitedb.h"

namespace peers::testing {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// One trip, kept under its `codigo`. `externo` is the caller's own number for it: the load's
// sequence for trips read from the database, "viag_codigo_externo" for those posted. insereViagem
// compares it to refuse a second open trip.
struct Viagem {
    long long codigo = 0;
    std::string externo;
    int status = 0; // 0 scheduled, 1 under way, 2 cancelled
};

// The key form of a plate: "abc-1d23" becomes "ABC1D23". Every write and lookup in `veiculos_`
// goes through it, so the same plate typed differently finds the same vehicle.
std::string semEspacos(const std::string& t) {
    std::string r;
    for (char c : t)
        if (c != ' ' && c != '-') r += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Expects the output of semEspacos, since lower-case letters fail. Position 4 is the only one that
// takes a letter or a digit: "ABC1D23" and "ABC1234" pass, "AB11234" fails at position 2.
bool placaValida(const std::string& p) {
    if (p.size() != 7) return false;
    for (std::size_t i = 0; i < 7; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        const bool letra = std::isupper(c), digito = std::isdigit(c);
        // ABC1234 or the Mercosul ABC1D23.
        if ((i < 3 && !letra) || (i == 3 && !digito) || (i == 4 && !letra && !digito) || (i > 4 && !digito))
            return false;
    }
    return true;
}

Resposta recusa(int status, const std::string& texto) {
    return Json(status, ordered_json{{"error", ordered_json::array({texto})}});
}

// The first object of the array member `nome` of the body; null when there is none.
json primeiro(const json& corpo, const char* nome) {
    // The tests run in this order because `[]` on a const JSON value needs the member or element
    // to exist. Callers need only is_object() on the result to catch a missing, empty or mistyped
    // list.
    if (!corpo.is_object() || !corpo.contains(nome) || !corpo[nome].is_array() || corpo[nome].empty() ||
        !corpo[nome][0].is_object())
        return json();
    return corpo[nome][0];
}

class Trafegus : public ServicoDeLinhas {
public:
    // Loads all that the service knows before it takes requests. The session ends with the
    // constructor, so later registrations live only in the maps and are gone at the next start.
    explicit Trafegus(const std::string& banco) {
        // Unset, the code stays empty and atende answers 403 to every request that gets past the
        // login.
        if (const char* e = std::getenv("VELTA_NOTASENTRADA_TRAFEGUS_APP")) aplicacao_ = core::trim(e);
        auto s = suitedb::openOwner(banco, suitedb::Settings{});
        // Only API rows that some company's parameters name are taken. The ORDER BY fixes the
        // order of the logins, which matters because login() takes the first whose path fits.
        leLogins(s, "SELECT A.URL, TRIM(A.USUARIO), TRIM(A.SENHA) FROM VELTA_MAT.INTEGRACAO_API A "
                    "WHERE A.URL IS NOT NULL AND A.ID_INTEGRACAO_API IN (SELECT P.ID_API_CARGA_TRAFEGUS "
                    "FROM VELTA_VEN.PARAMETROS P) ORDER BY A.ID_INTEGRACAO_API");
        for (const auto& l : s.query("SELECT PLACA, ID_INTEGRACAO_TRAFEGUS FROM VELTA_FRO.EQUIPAMENTO "
                                     "WHERE ID_INTEGRACAO_TRAFEGUS IS NOT NULL AND PLACA IS NOT NULL")
                                 .rows)
            veiculos_[semEspacos(l[0].toString())] = l[1].toString();
        // The CPF is stored as digits only, the form in which pessoa and insereViagem look it up.
        for (const auto& l : s.query("SELECT E.CPF_CNPJ, F.ID_MOTORISTA_TRAFEGUS FROM VELTA_RH.FUNCIONARIO F "
                                     "JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE "
                                     "WHERE F.ID_MOTORISTA_TRAFEGUS IS NOT NULL")
                                 .rows)
            motoristas_[Digitos(l[0].toString())] = l[1].toString();
        for (const auto& l : s.query("SELECT ID_VIAGEM_TRAFEGUS, SEQUENCIAL_ROMANEIO, NVL(STATUS_MONITORAMENTO, 0) "
                                     "FROM VELTA_VEN.ROMANEIO WHERE ID_VIAGEM_TRAFEGUS IS NOT NULL")
                                 .rows) {
            Viagem v;
            // The code passes through a double, which holds whole numbers exactly up to 2^53.
            v.codigo = static_cast<long long>(l[0].toDouble());
            v.externo = l[1].toString();
            const std::string st = l[2].toString();
            // The database counts differently from Viagem: 3 is cancelled (2 here), 2 is under way
            // (1 here), and the rest, null included, is scheduled (0).
            v.status = st == "3" ? 2 : st == "2" ? 1 : 0;
            viagens_[v.codigo] = v;
            // Keeps new trip codes above those loaded, since a repeated code would overwrite a
            // trip in the map. A loaded trip 7500 sets the counter to 7501 and the next code
            // issued is 7502; when all are below 7000 the first is 7001.
            if (v.codigo >= sequencia_) sequencia_ = v.codigo + 1;
        }
    }

    std::vector<std::string> resumo() const override {
        auto r = resumoLogins("provider", "no company names a Trafegus API row: every request is refused");
        r.push_back(aplicacao_.empty() ? "VELTA_NOTASENTRADA_TRAFEGUS_APP is not set: every request is refused"
                                       : "application code " + aplicacao_);
        r.push_back(std::to_string(veiculos_.size()) + " vehicles, " + std::to_string(motoristas_.size()) +
                    " drivers and " + std::to_string(viagens_.size()) + " trips of the database known at start");
        return r;
    }

private:
    // The checks go from address to login to application code to body, and the first that fails
    // decides the status: 404, 401, 403, 400. The resource handlers can therefore assume an
    // authorised request and a body that parsed.
    Resposta atende(const RequisicaoGravada& q) override {
        std::string resto;
        const Login* de = login(q.caminho, resto);
        if (!de) return recusa(404, "Recurso " + q.caminho + " não existe.");
        // The password is tried against the logins of that path, not just the one found, because
        // several rows can share an address.
        if (!basicDeAlgum(q, *de)) return recusa(401, "Usuário ou senha inválidos.");
        // The empty test comes first, so an unset code refuses the request without being compared
        // with the header.
        if (aplicacao_.empty() || !MesmoSegredo(core::trim(q.cabecalho("X-App-Trafegus")), aplicacao_))
            return recusa(403, "Aplicação não autorizada (X-App-Trafegus).");
        const std::vector<std::string> p = Partes(resto);
        if (p.empty()) return recusa(404, "Recurso " + q.caminho + " não existe.");
        // An empty body becomes an empty object, so a GET passes the JSON check and the handlers
        // can query members without a special case.
        const json corpo = q.corpo.empty() ? json::object() : LeJson(q);
        if (corpo.is_discarded()) return recusa(400, "O corpo não é um JSON válido.");
        // Held until the handler returns. The handlers and novoCodigo read and change the maps
        // without locking; taking `m_` again inside them would be an error, as std::mutex is not
        // recursive.
        std::lock_guard<std::mutex> g(m_);
        const std::string& recurso = p[0];
        if (recurso == "veiculo") return veiculo(q, p, corpo);
        if (recurso == "motorista" || recurso == "ajudante") return pessoa(q, p, corpo);
        if (recurso == "transportador") return transportador(q, p, corpo);
        if (recurso == "viagem") return viagem(q, p, corpo);
        return recusa(404, "Recurso " + q.caminho + " não existe.");
    }

    // Vehicles, people, carriers and trips draw from one counter, so a vehicle registered as 7001
    // is followed by, say, a driver 7002. Call it with `m_` held.
    std::string novoCodigo() { return std::to_string(++sequencia_); }

    // Lookup, registration and update of vehicles by plate. Registering a known plate again is
    // accepted and gives back the code it already has.
    Resposta veiculo(const RequisicaoGravada& q, const std::vector<std::string>& p, const json& corpo) {
        if (q.metodo == "GET" && p.size() == 2) {
            const auto it = veiculos_.find(semEspacos(p[1]));
            if (it == veiculos_.end()) return recusa(404, "Veículo " + p[1] + " não encontrado.");
            return Json(200, ordered_json{{"veiculo", {{"codigo", it->second}, {"placa", it->first}}}});
        }
        if ((q.metodo == "POST" && p.size() == 1) || (q.metodo == "PUT" && p.size() == 2)) {
            // A POST wraps the vehicle in a list, while a PUT sends its fields as the body itself.
            const json v = q.metodo == "POST" ? primeiro(corpo, "veiculo") : corpo;
            if (!v.is_object()) return recusa(400, "Informe o veículo.");
            const std::string placa = semEspacos(Texto(v, "placa"));
            if (!placaValida(placa)) return recusa(400, "Placa inválida: " + Texto(v, "placa") + ".");
            const std::string tipo = Texto(v, "tipo_veiculo");
            // Type 4 is refused along with anything outside the list. Texto also reads numbers, so
            // 1 and "1" are the same here.
            if (tipo != "1" && tipo != "2" && tipo != "3" && tipo != "5" && tipo != "6" && tipo != "7")
                return recusa(400, "Tipo de veículo inválido: " + tipo + ".");
            // Must run before the `[]` below, which creates the entry it does not find.
            if (q.metodo == "PUT" && !veiculos_.count(semEspacos(p[1])))
                return recusa(404, "Veículo " + p[1] + " não encontrado.");
            // `[]` adds an empty code for a new plate, and the empty text is what marks it as new
            // on the next line. The reference stays valid because a std::map does not move its
            // elements.
            std::string& codigo = veiculos_[placa];
            if (codigo.empty()) codigo = novoCodigo();
            if (q.metodo == "PUT") return Json(200, ordered_json{{"codigo", codigo}});
            return Json(200, ordered_json{{"veiculo", {{"codigo_veiculo", codigo}, {"placa", placa}}}});
        }
        return recusa(405, "Operação não aceita em " + q.caminho + ".");
    }

    // Drivers and assistants are people of one register, by CPF.
    Resposta pessoa(const RequisicaoGravada& q, const std::vector<std::string>& p, const json& corpo) {
        if (q.metodo == "GET" && p.size() == 2) {
            const auto it = motoristas_.find(Digitos(p[1]));
            if (it == motoristas_.end()) return recusa(404, "Pessoa " + p[1] + " não encontrada.");
            return Json(200, ordered_json{{"codigo", it->second}, {"cpf", it->first}});
        }
        if (q.metodo == "POST" && p.size() == 1) {
            // The body, not the path, tells a driver from an assistant: with an "ajudante" member
            // the fields are "cpf_ajudante" and "codigo_embarcador", otherwise "cpf_motorista" and
            // "codigo_motorista".
            const bool ajudante = corpo.contains("ajudante");
            const json v = primeiro(corpo, ajudante ? "ajudante" : "motorista");
            if (!v.is_object()) return recusa(400, "Informe o motorista ou o ajudante.");
            const std::string cpf = Texto(v, ajudante ? "cpf_ajudante" : "cpf_motorista");
            if (!CpfValido(cpf)) return recusa(400, "CPF inválido: " + cpf + ".");
            if (core::trim(Texto(v, "nome")).empty()) return recusa(400, "Informe o nome.");
            // A CPF already registered keeps its code, even if it first came as the other kind of
            // person.
            std::string& codigo = motoristas_[Digitos(cpf)];
            if (codigo.empty()) codigo = novoCodigo();
            return Json(200, ordered_json{{ajudante ? "codigo_embarcador" : "codigo_motorista", codigo}});
        }
        if (q.metodo == "PUT" && p.size() == 2) {
            std::string chave = Digitos(p[1]);
            // The path segment is tried as a CPF first and then as a code: "7001" matches no CPF
            // key, so the loop looks for the person whose code is "7001". When none has it,
            // `chave` stays unknown and the next test answers 404.
            if (!motoristas_.count(chave)) {
                // The driver's update names the provider's code.
                for (const auto& [cpf, codigo] : motoristas_)
                    if (codigo == p[1]) chave = cpf;
            }
            if (!motoristas_.count(chave)) return recusa(404, "Pessoa " + p[1] + " não encontrada.");
            if (core::trim(Texto(corpo, "nome")).empty()) return recusa(400, "Informe o nome.");
            // The same code goes out under both names, so the reply serves drivers and assistants
            // alike. The name is required but not kept.
            return Json(200, ordered_json{{"codigo", motoristas_[chave]}, {"codigo_embarcador", motoristas_[chave]}});
        }
        return recusa(405, "Operação não aceita em " + q.caminho + ".");
    }

    // Carriers are keyed by the digits of their document. None is loaded at start, so each must be
    // posted here before a trip can name it.
    Resposta transportador(const RequisicaoGravada& q, const std::vector<std::string>& p, const json& corpo) {
        if (q.metodo == "GET" && p.size() == 2) {
            const auto it = transportadores_.find(Digitos(p[1]));
            if (it == transportadores_.end()) return recusa(404, "Transportador " + p[1] + " não encontrado.");
            return Json(200, ordered_json{{"transportador", {{"codigo", it->second}}}});
        }
        if (q.metodo == "POST" && p.size() == 1) {
            const json v = primeiro(corpo, "transportador");
            if (!v.is_object()) return recusa(400, "Informe o transportador.");
            const std::string documento = Digitos(Texto(v, "documento_transportador"));
            // 14 digits for a CNPJ, 11 for a CPF; only the length is checked, not the check
            // digits.
            if (documento.size() != 14 && documento.size() != 11)
                return recusa(400, "Documento do transportador inválido: " + Texto(v, "documento_transportador") + ".");
            if (core::trim(Texto(v, "razao_social")).empty()) return recusa(400, "Informe a razão social.");
            std::string& codigo = transportadores_[documento];
            if (codigo.empty()) codigo = novoCodigo();
            return Json(200, ordered_json{{"codigo_transportador", codigo}});
        }
        return recusa(405, "Operação não aceita em " + q.caminho + ".");
    }

    Resposta viagem(const RequisicaoGravada& q, const std::vector<std::string>& p, const json& corpo) {
        if (q.metodo == "POST" && p.size() == 1) return insereViagem(corpo);
        // What is left after this is a PUT on "viagem/<id>" or "viagem/<id>/status", and both
        // change the status in the same way.
        if (q.metodo != "PUT" || p.size() < 2 || p.size() > 3 || (p.size() == 3 && p[2] != "status"))
            return recusa(405, "Operação não aceita em " + q.caminho + ".");
        const long long codigo = std::atoll(p[1].c_str());
        auto it = viagens_.find(codigo);
        if (it == viagens_.end()) return recusa(404, "Viagem " + p[1] + " não encontrada.");
        // Without "status_viagem" the value is null, Texto gives an empty text and the request
        // ends in the 400 below.
        const json status = corpo.contains("status_viagem") ? corpo["status_viagem"] : json();
        const std::string novo = Texto(status, "id_novo_status");
        if (novo != "1" && novo != "2") return recusa(400, "Status de viagem inválido: " + novo + ".");
        Viagem& v = it->second;
        // Cancelled is final. A scheduled trip can be started or cancelled, and one under way can
        // be cancelled or told again that it is under way.
        if (v.status == 2) return recusa(409, "Viagem " + p[1] + " está cancelada.");
        v.status = novo == "1" ? 1 : 2;
        // A status change answers 201, unlike the 200 of the other registrations.
        return Json(
            201, ordered_json{{"cod_viagem", v.codigo}, {"status_viagem", v.status == 1 ? "EM VIAGEM" : "CANCELADA"}});
    }

    // Gathers every fault of the trip in `erros` rather than stopping at the first, so one 400
    // lists them all. Nothing is stored and no code is used up unless the list is empty.
    Resposta insereViagem(const json& corpo) {
        const json v = primeiro(corpo, "viagem");
        if (!v.is_object()) return recusa(400, "Informe a viagem.");
        std::vector<std::string> erros;
        const std::string externo = Texto(v, "viag_codigo_externo");
        if (externo.empty()) erros.push_back("Informe o código externo da viagem.");
        const std::string tipo = Texto(v, "viag_ttra_codigo");
        if (tipo != "1" && tipo != "2") erros.push_back("Tipo de transporte inválido: " + tipo + ".");
        if (Texto(v, "viag_pgpg_codigo").empty()) erros.push_back("Informe o código do PGR.");
        const std::string documento = Digitos(Texto(v, "documento_transportador"));
        if (!transportadores_.count(documento))
            erros.push_back("Transportador " + Texto(v, "documento_transportador") + " não cadastrado.");
        // Checks one list of the trip against a register: it must have at least one item, and each
        // item's `campo`, put in key form by `chave`, must be registered. Unknown items each add
        // their own text.
        const auto lista = [&](const char* nome, const char* campo, const auto& registro, const char* rotulo,
                               auto chave) {
            if (!v.contains(nome) || !v[nome].is_array() || v[nome].empty()) {
                erros.push_back(std::string("Informe ") + rotulo + ".");
                return;
            }
            for (const auto& x : v[nome])
                if (!registro.count(chave(Texto(x, campo))))
                    erros.push_back(std::string(rotulo) + " " + Texto(x, campo) + " não cadastrado.");
        };
        // The key functions must be those that filled the maps: "abc-1234" is found as "ABC1234",
        // and a CPF with dots and dash as its digits.
        lista("veiculos", "placa", veiculos_, "Veículo", semEspacos);
        lista("motoristas", "cpf_moto", motoristas_, "Motorista", Digitos);
        if (Texto(v, "viag_previsao_inicio").empty() || Texto(v, "viag_previsao_fim").empty())
            erros.push_back("Informe as previsões de início e fim da viagem.");
        if (!v.contains("locais") || !v["locais"].is_array() || v["locais"].empty())
            erros.push_back("Informe ao menos um local de entrega.");
        // One external code can have only one trip that is not cancelled, counting those loaded
        // from the database. To send a load again, its trip must first be cancelled with status 2.
        for (const auto& [codigo, viagem] : viagens_)
            if (viagem.externo == externo && viagem.status != 2)
                erros.push_back("Já existe a viagem " + std::to_string(codigo) + " para o código externo " + externo +
                                ".");
        if (!erros.empty()) return Json(400, ordered_json{{"error", erros}});
        // The new trip starts with status 0, scheduled, and waits for a PUT to move it.
        Viagem nova;
        nova.codigo = ++sequencia_;
        nova.externo = externo;
        viagens_[nova.codigo] = nova;
        return Json(200, ordered_json{{"viagem", {{"cod_viagem", nova.codigo}, {"viag_codigo_externo", externo}}}});
    }

    std::string aplicacao_;
    // Guards the maps and the counter while requests are served; `aplicacao_` is set only in the
    // constructor and is read without it.
    std::mutex m_;
    // Each maps a key in normal form to the provider's code: the plate in capitals without blanks
    // or dashes, and the CPF or carrier document as digits.
    std::map<std::string, std::string> veiculos_, motoristas_, transportadores_;
    std::map<long long, Viagem> viagens_;
    // The last code issued; it is raised before use, so 7000 itself is not given out.
    long long sequencia_ = 7000;
};

} // namespace

std::unique_ptr<Servico> CriaTrafegus(const std::string& banco) { return std::make_unique<Trafegus>(banco); }

} // namespace peers::testing
