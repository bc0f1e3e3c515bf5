// The trip-monitoring screen's requests: the operations' table, addresses and
// bodies, the provider log-in and the skeleton every resource operation runs.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <ctime>

#include <nlohmann/json.hpp>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "framework/ConsultaModulo.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "integrations/U_IntegracaoMonitoramentoViagens_sql.h"
#include "net/url.h"

namespace monitoramento {

namespace {

// The holder is a local static, so it is built on first use and stays the same object for the
// whole run; DefineLogEDoc writes into it and LogEDocAtual reads it.
LogEDoc& logEDoc() {
    static LogEDoc log;
    return log;
}

} // namespace

void DefineLogEDoc(LogEDoc log) { logEDoc() = std::move(log); }
const LogEDoc& LogEDocAtual() { return logEDoc(); }

// The environment is read on each call and nothing is cached. An unset variable and one that trims
// to nothing both give an empty string, which Envia takes as "not configured" for requests that
// need the code.
std::string CodigoAplicacaoTrafegus() {
    if (const char* e = std::getenv("VELTA_NOTASENTRADA_TRAFEGUS_APP")) return core::trim(e);
    return {};
}

// One row per operation. ExecutaRecurso takes from it the HTTP method, how the address is
// completed, the provider letter ('T' adds the application header) and the style, which decides
// how a failure ends: A aborts, B returns false once a request was tried, C sets vErro and returns
// false.
const std::vector<OperacaoRecurso>& TabelaOperacoes() {
    using E = Endereco;
    using S = Estilo;
    // Built once and constant afterwards, so the row pointers that Operacao returns stay valid for
    // the rest of the run.
    static const std::vector<OperacaoRecurso> tabela = {
        {"BuscarTransportador", 'T', "BuscarTransportador", "GET", E::Sufixo, "BuscarTransportador", S::A, ""},
        {"EnviarTransportador", 'T', "EnviarTransportador", "POST", E::Recurso, "EnviarTransportador", S::A, ""},
        {"EnviarMotorista", 'T', "EnviarMotorista", "POST", E::Recurso, "EnviarMotorista", S::A,
         "VELTA_RH.FUNCIONARIO.ID_MOTORISTA_TRAFEGUS"},
        {"EnviarAjudante", 'T', "EnviarAjudante", "POST", E::Recurso, "EnviarAjudante", S::A,
         "VELTA_RH.FUNCIONARIO.ID_MOTORISTA_TRAFEGUS"},
        {"EnviarVeiculoTrafegus", 'T', "EnviarVeiculo", "POST", E::Recurso, "EnviarVeiculo", S::A,
         "VELTA_FRO.EQUIPAMENTO.ID_INTEGRACAO_TRAFEGUS"},
        {"AtualizarViagem", 'T', "AtualizarViagem", "PUT", E::Marcadores, "efetivarviagem", S::A,
         "VELTA_VEN.ROMANEIO.STATUS_MONITORAMENTO"},
        {"AtualizarMotorista", 'T', "AtualizarMotorista", "PUT", E::Sufixo, "AtualizarMotorista", S::A,
         "VELTA_RH.FUNCIONARIO.ID_MOTORISTA_TRAFEGUS"},
        {"AtualizarAjudante", 'T', "AtualizarAjudante", "PUT", E::Sufixo, "AtualizarAjudante", S::A,
         "VELTA_RH.FUNCIONARIO.ID_MOTORISTA_TRAFEGUS"},
        {"AtualizarVeiculo", 'T', "AtualizarVeiculo", "PUT", E::Sufixo, "AtualizarVeiculo", S::A,
         "VELTA_FRO.EQUIPAMENTO.ID_INTEGRACAO_TRAFEGUS"},
        {"ConfirmarCarregamento", 'P', "confirmarCarregamento", "POST", E::Recurso, "confirmarCarregamento", S::A,
         "VELTA_VEN.ROMANEIO.STATUS_MONITORAMENTO"},
        {"LiberarViagem", 'P', "liberarViagem", "POST", E::Marcadores, "liberarViagem", S::A,
         "VELTA_VEN.ROMANEIO.STATUS_MONITORAMENTO"},
        {"ConsultarLiberacaoViagem", 'P', "consultaliberacaoViagem", "GET", E::Marcadores, "ConsultarLiberacaoViagem",
         S::A, "VELTA_VEN.ROMANEIO.STATUS_MONITORAMENTO"},
        {"localizarViagemFaturadaIdentificador", 'X', "localizarViagemFaturadaIdentificador", "GET", E::Sufixo,
         "localizarViagemFaturadaIdentificador", S::C, ""},
        {"enviarViagemFaturada", 'X', "enviarViagemFaturada", "POST", E::Recurso, "enviarViagemFaturada", S::C,
         "VELTA_VEN.ROMANEIO.ID_VIAGEM_MONITORAMENTO"},
        {"localizarEntrega", 'X', "localizarEntrega", "GET", E::Marcadores, "localizarEntrega", S::C, ""},
        {"enviarEntrega", 'X', "enviarEntregas", "POST", E::Marcadores, "enviarEntrega", S::C,
         "VELTA_VEN.PEDIDO.ID_ENTREGA_MONITORAMENTO"},
        {"enviarNotasFiscais", 'X', "enviarNotasFiscais", "POST", E::Marcadores, "enviarNotasFiscais", S::B,
         "VELTA_NFE.NOTA_FISCAL.ID_INTEGRACAO_MONITORAMENTO"},
        {"enviarItensNotasFiscais", 'X', "enviarItensNotasFiscais", "POST", E::Marcadores, "enviarItensNotasFiscais",
         S::B, "VELTA_NFE.ITEM_NOTA.ID_INTEGRACAO_MONITORAMENTO"},
        {"enviarGrupoReferencia", 'X', "enviarGrupoReferencia", "POST", E::Recurso, "enviarGrupoReferencia", S::A,
         "VELTA_FIN.TIPO_CLIENTE.ID_INTEGRACAO_RAVEX"},
        {"enviarPontoReferencia", 'X', "enviarPontoReferencia", "POST", E::Recurso, "enviarPontoReferencia", S::A,
         "VELTA_FIN.CLIENTE.ID_INTEGRACAO_RAVEX"},
        {"enviarProdutos", 'X', "enviarProdutos", "POST", E::Recurso, "enviarProdutos", S::B,
         "VELTA_VEN.PRODUTO.ID_INTEGRACAO_RAVEX"},
        {"enviarPedido", 'X', "enviarPedido", "POST", E::Recurso, "enviarPedido", S::B,
         "VELTA_VEN.PEDIDO.ID_INTEGRACAO_RAVEX"},
        {"enviarItensPedido", 'X', "enviarItensPedido", "POST", E::Marcadores, "enviarItensPedido", S::B,
         "VELTA_VEN.ITEM_PEDIDO.ID_INTEGRACAO_RAVEX"},
        {"enviarTipoVeiculo", 'X', "enviarTipoVeiculo", "POST", E::Recurso, "enviarTipoVeiculo", S::A,
         "VELTA_FRO.TIPO_FROTA.ID_INTEGRACAO_RAVEX"},
        {"localizarTransportadora", 'X', "localizarTransportadora", "GET", E::Sufixo, "localizarTransportadora", S::A,
         "VELTA_FRO.PROPRIETARIO.ID_INTEGRACAO_RAVEX"},
        {"enviarVeiculoRavex", 'X', "enviarVeiculo", "POST", E::Recurso, "enviarVeiculo", S::A,
         "VELTA_FRO.EQUIPAMENTO.ID_INTEGRACAO_RAVEX"},
        {"alterarPontoReferencia", 'X', "AlterarPontoReferencia", "PUT", E::Sufixo, "AlterarPontoReferencia", S::A,
         "VELTA_FIN.CLIENTE.ID_INTEGRACAO_RAVEX"},
        {"alterarVeiculoRavex", 'X', "alterarVeiculo", "PUT", E::Sufixo, "alterarVeiculo", S::A,
         "VELTA_FRO.EQUIPAMENTO.ID_INTEGRACAO_RAVEX"},
    };
    return tabela;
}

// The match is exact and case-sensitive on the first column. An unknown name gives a null pointer,
// which the caller must test; ExecutaRecurso turns it into an exception.
const OperacaoRecurso* Operacao(const std::string& operacao) {
    for (const auto& o : TabelaOperacoes())
        if (operacao == o.operacao) return &o;
    return nullptr;
}

// Percent-encodes a value for the path of an address, keeping only letters, digits and - . _ ~ as
// they are. A slash is encoded too, so a value cannot add a path level: "12/A" becomes "12%2FA".
std::string CodificaSegmento(const std::string& valor) {
    static const char* hex = "0123456789ABCDEF";
    std::string r;
    // The bytes are taken as unsigned because a negative value is not allowed in isalnum and would
    // index before the start of the hex table. A UTF-8 letter goes out byte by byte: é (C3 A9)
    // becomes %C3%A9.
    for (unsigned char c : valor) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            r += static_cast<char>(c);
        } else {
            r += '%';
            // High half first, then low half: '/' is 0x2F, so the digits are hex[2] = '2' and
            // hex[15] = 'F'.
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    return r;
}

// The value is glued to the end of the address with no separator added, so the registered resource
// must already end in its slash or "name=". A '?' anywhere in the resource means the end lies in
// the query string, which takes the other encoding.
std::string ComSufixo(const std::string& recurso, const std::string& valor) {
    return recurso + (recurso.find('?') == std::string::npos ? CodificaSegmento(valor) : net::CodificaURL(valor));
}

std::string ComMarcadores(const std::string& recurso,
                          const std::vector<std::pair<std::string, std::string>>& valores) {
    // A sorted copy puts the longest names first, because markers are matched by prefix: with "id"
    // tried before "idViagem", ":idViagem" would become the id's value followed by "Viagem". The
    // stable sort keeps the caller's order among names of equal length, so the first of two equal
    // names wins.
    std::vector<std::pair<std::string, std::string>> ordem = valores;
    std::stable_sort(ordem.begin(), ordem.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    // Placeholders are replaced in one pass over the address, so a value that
    // holds a placeholder's text is never replaced again.
    std::string r;
    // The position is taken from the template, not from the text being built, so the length of the
    // values already inserted does not shift the border between path and query.
    const std::size_t consulta = recurso.find('?');
    // The loop has no step of its own: a replaced marker advances i by its length, and otherwise
    // one character is copied. A colon that matches no name, such as the one after "https", is
    // copied unchanged.
    for (std::size_t i = 0; i < recurso.size();) {
        bool trocou = false;
        if (recurso[i] == ':') {
            for (const auto& [nome, valor] : ordem) {
                // Callers may give the name with or without its leading colon.
                const std::string marca = nome.rfind(':', 0) == 0 ? nome : ":" + nome;
                // The comparison is cut at the end of the address, so a marker longer than what is
                // left simply does not match.
                if (recurso.compare(i, marca.size(), marca) == 0) {
                    r += consulta != std::string::npos && i > consulta ? net::CodificaURL(valor)
                                                                       : CodificaSegmento(valor);
                    i += marca.size();
                    trocou = true;
                    break;
                }
            }
        }
        if (!trocou) r += recurso[i++];
    }
    return r;
}

std::string CorpoJson(const std::vector<Membro>& membros) {
    // The ordered variant keeps the members in the order of the list, where the plain json type
    // would sort them by name. A repeated name overwrites the earlier value and keeps its first
    // position.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const Membro& m : membros) {
        switch (m.tipo) {
        case Tipo::Texto: j[m.nome] = m.valor; break;
        // A decimal goes out as a quoted string with a point in place of the comma: "12,5" is sent
        // as "12.5", not as a JSON number.
        case Tipo::Decimal: {
            std::string v = m.valor;
            std::replace(v.begin(), v.end(), ',', '.');
            j[m.nome] = v;
            break;
        }
        case Tipo::Nulo: j[m.nome] = nullptr; break;
        case Tipo::Verdadeiro: j[m.nome] = true; break;
        case Tipo::Falso: j[m.nome] = false; break;
        case Tipo::Zero: j[m.nome] = 0; break;
        case Tipo::Vazio: j[m.nome] = ""; break;
        case Tipo::Numero:
        // The value must itself be valid JSON text and is inserted unquoted. An empty or malformed
        // one makes parse throw, and the exception leaves this function before any body exists.
        case Tipo::Objeto: j[m.nome] = nlohmann::ordered_json::parse(m.valor); break;
        }
    }
    // dump also throws when a text is not valid UTF-8, so strings must already be in that encoding
    // when they get here.
    return j.dump();
}

namespace {

// Gives the date and time with milliseconds and no zone, such as 2024-03-05T07:08:09.045; the two
// public functions below add the ending.
std::string isoSemFuso(double dataHora) {
    const core::DateParts dp = core::decodeDate(dataHora);
    const core::TimeParts tp = core::decodeTime(dataHora);
    const int a = dp.year, m = dp.month, d = dp.day, h = tp.hour, n = tp.minute, sg = tp.second, ms = tp.msec;
    char b[40];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", a, m, d, h, n, sg, ms);
    return b;
}

} // namespace

std::string DataHoraIso(double dataHora) {
    const core::DateParts dp = core::decodeDate(dataHora);
    const core::TimeParts tp = core::decodeTime(dataHora);
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, hence the two subtractions.
    t.tm_year = dp.year - 1900;
    t.tm_mon = dp.month - 1;
    t.tm_mday = dp.day;
    t.tm_hour = tp.hour;
    t.tm_min = tp.minute;
    t.tm_sec = tp.second;
    // With -1 the C library decides whether daylight saving applies on that date, so the offset is
    // the one valid for dataHora and not the one in force today.
    t.tm_isdst = -1;
    // Called only for its side effect of filling tm_gmtoff. It may also normalise the other
    // fields, but the printed text is taken from dataHora again, not from t.
    std::mktime(&t);
    const long offset = t.tm_gmtoff;
    if (offset == 0) return isoSemFuso(dataHora) + "Z";
    char b[48];
    // The sign is printed apart, so the arithmetic runs on the absolute value: -12600 seconds
    // gives 12600 / 3600 = 3 and 1800 / 60 = 30, hence "-03:30". The remainder by a day keeps the
    // hours to two digits.
    const int abs = static_cast<int>((offset < 0 ? -offset : offset) % 86400);
    std::snprintf(b, sizeof b, "%c%02d:%02d", offset < 0 ? '-' : '+', abs / 3600, (abs % 3600) / 60);
    return isoSemFuso(dataHora) + b;
}

// The clock reading is not converted: 14:00 local time comes out as 14:00:00.000Z whatever the
// zone. Use DataHoraIso where the real offset has to be sent.
std::string DataHoraIsoLocalZ(double dataHora) { return isoSemFuso(dataHora) + "Z"; }

// The ranges have gaps: 0, 415 to 499 and 512 to 998 all fall to the last text. 999 is the number
// this unit passes itself when the configuration stops a request before it is sent.
std::string SituacaoPorStatus(int status) {
    if (status >= 200 && status <= 299) return "Integração Concluida";
    if (status >= 300 && status <= 414) return "Integração Pendente (Cliente)";
    if (status >= 500 && status <= 511) return "Integração Pendente (Servidor)";
    if (status == 999) return "Integração Pendente (Falha)";
    return "ERRO DESCONHECIDO";
}

} // namespace monitoramento

namespace {

using Tela = TF_IntegracaoMonitoramentoViagens;

constexpr const char* kSemLogin = "Atenção, recurso login não parametrizado no Console de Integração";
constexpr const char* kSemAplicacaoTrafegus =
    "Atenção, código da aplicação Trafegus não configurado (VELTA_NOTASENTRADA_TRAFEGUS_APP): a requisição não foi "
    "enviada";

std::string linhaRecurso(const std::string& recurso, double idApi) {
    return "Atenção, recurso " + recurso + " não parametrizado na API " + core::floatToStr(idApi) +
           ", verifique no console de Integração.";
}

// A request that failed in the client or was answered with a server error:
// the action sees no status and no text.
struct SemResposta : core::Exception {
    using core::Exception::Exception;
};
// A reply the operation cannot take.
struct RespostaInvalida : core::Exception {
    using core::Exception::Exception;
};

// A member of a log-in reply that carries a credential: its name holds
// token, secret, password, senha or key (access_token, refresh_token,
// id_token, client_secret, api_key ...), or is uuid (the Pathfind password).
bool membroCredencial(std::string nome) {
    // Lowercased first, so that AccessToken and access_token are judged alike.
    nome = core::lower(nome);
    // This test has to come before the word list, since "token_type" contains "token" and would
    // otherwise be masked.
    if (nome.find("type") != std::string::npos) return false;   // token_type: "bearer"
    for (const char* parte : {"token", "secret", "password", "passwd", "senha", "key"})
        if (nome.find(parte) != std::string::npos) return true;
    return nome == "uuid";
}

// The log-in reply with the value of every credential member, at any depth,
// replaced by asterisks; the values found go to `valores`. A reply that is
// not JSON, or holds no such member, comes back as it is.
std::string mascaraCredenciais(const std::string& texto, std::vector<std::string>& valores) {
    // With exceptions turned off, text that is not JSON comes back as a discarded value instead of
    // throwing.
    auto j = nlohmann::ordered_json::parse(texto, nullptr, false);
    if (j.is_discarded()) return texto;
    bool mascarou = false;
    // A std::function because the lambda calls itself for nested objects and arrays. A credential
    // name whose value is an object or array is not masked whole; its members are visited instead.
    std::function<void(nlohmann::ordered_json&)> percorre = [&](nlohmann::ordered_json& no) {
        if (no.is_object()) {
            for (auto it = no.begin(); it != no.end(); ++it) {
                if (membroCredencial(it.key()) && (it.value().is_string() || it.value().is_number())) {
                    // A number is collected in its JSON text form, the form in which SemSegredos
                    // can later find it inside a message.
                    const std::string v = it.value().is_string() ? it.value().get<std::string>() : it.value().dump();
                    if (!v.empty()) valores.push_back(v);
                    it.value() = "********";
                    mascarou = true;
                } else {
                    percorre(it.value());
                }
            }
        } else if (no.is_array()) {
            for (auto& e : no) percorre(e);
        }
    };
    percorre(j);
    // The original text is returned when nothing was masked, so its spacing and layout survive in
    // the log; a masked reply is written out again in compact form.
    return mascarou ? j.dump() : texto;
}

// Refuses only valid JSON that is not an object, such as an array, a number or null. Plain text,
// HTML and an empty reply do not parse and therefore pass, so the operation's own evaluation must
// be ready for them.
bool ehObjetoOuNaoJson(const std::string& texto) {
    const auto j = nlohmann::json::parse(texto, nullptr, false);
    return j.is_discarded() || j.is_object();
}

} // namespace

std::string TF_IntegracaoMonitoramentoViagens::SemSegredos(std::string texto) const {
    for (const std::string& s : segredos_) {
        // Very short values are left alone, because replacing every occurrence of two or three
        // characters would make ordinary messages unreadable.
        if (s.size() < 4) continue;
        // The search resumes after the eight asterisks just written, so a secret made of asterisks
        // cannot match its own replacement and loop forever.
        for (std::size_t p = texto.find(s); p != std::string::npos; p = texto.find(s, p + 8))
            texto.replace(p, s.size(), "********");
    }
    return texto;
}

void TF_IntegracaoMonitoramentoViagens::AbreRecurso(double AIdAPI, const std::string& ARecurso) {
    // Leaves Q_ParametrosIntegracao open on the requested resource; ConfereRecurso, Autenticacao
    // and ExecutaRecurso read their fields from it afterwards, so this has to run first.
    Q_ParametrosIntegracao->close();
    Q_ParametrosIntegracao->paramByName("ID_INTEGRACAO_API").setAsFloat(AIdAPI);
    Q_ParametrosIntegracao->paramByName("NOME_RECURSO").setAsString(ARecurso);
    Q_ParametrosIntegracao->open();
    if (!Q_ParametrosIntegracao->isEmpty()) {
        const std::string senha = Q_ParametrosIntegracao->fieldByName("SENHA").asString();
        // The password is remembered as soon as it is read, before any request, so that later
        // messages can be masked. The search keeps repeated calls from growing the list.
        if (!senha.empty() && std::find(segredos_.begin(), segredos_.end(), senha) == segredos_.end())
            segredos_.push_back(senha);
    }
}

// Returns the pending reason, or an empty string when the resource can be used. The query must
// already be open through AbreRecurso, and emptiness is tested first so that no field is read
// without a row.
std::string TF_IntegracaoMonitoramentoViagens::ConfereRecurso(double AIdAPI, const std::string& ARecurso) {
    if (Q_ParametrosIntegracao->isEmpty() || Q_ParametrosIntegracao->fieldByName("USUARIO").isNull() ||
        Q_ParametrosIntegracao->fieldByName("SENHA").isNull()) {
        exibirLog(kSemLogin, ui::clRed);
        return "Autenticação Pendente";
    }
    // Only the requested name is upper-cased, so the name in the row must be stored in capitals:
    // "enviarPedido" matches "ENVIARPEDIDO" and nothing else.
    if (Q_ParametrosIntegracao->fieldByName("NOME_RECURSO").asString() != core::upper(ARecurso)) {
        exibirLog(linhaRecurso(ARecurso, AIdAPI), ui::clRed);
        return "Recurso Pendente";
    }
    return {};
}

net::Response TF_IntegracaoMonitoramentoViagens::Envia(const std::string& metodo, const std::string& url,
                                                       const std::string& corpo, const std::string& tipo,
                                                       bool cabecalhoTrafegus) {
    net::HttpClient& c = *restClient_;
    // Thirty seconds for the whole exchange, however slowly the reply comes.
    c.setTimeouts({.connectMs = 30000, .readMs = 30000, .totalMs = 30000});
    c.setAccept("application/json, text/plain; q=0.9, text/html;q=0.8");
    // The list is rebuilt for each request because the client object is shared between calls, so
    // the application header is not in the list handed over for the other providers.
    std::vector<net::Header> cabecalhos = {{"Accept-Charset", "utf-8"}};
    if (cabecalhoTrafegus) {
        // Every Trafegus request carries the provider's application code: without
        // it the request is not sent and the operation takes its failure path.
        const std::string app = monitoramento::CodigoAplicacaoTrafegus();
        if (app.empty()) {
            exibirLog(kSemAplicacaoTrafegus, ui::clRed);
            throw SemResposta(kSemAplicacaoTrafegus);
        }
        cabecalhos.push_back({"X-App-Trafegus", app});
    }
    c.setCustomHeaders(cabecalhos);
    net::Request r;
    r.method = metodo;
    r.url = url;
    r.followRedirects = true;
    r.body = corpo;
    // A request without a body, such as a GET, goes out with no content type.
    if (!corpo.empty()) r.contentType = tipo;
    // The credentials follow the state left by Autenticacao. With Autenticador::Nenhum neither
    // field is filled, which the log-in request relies on.
    if (autenticador_ == Autenticador::Basic) r.basic = basic_;
    else if (autenticador_ == Autenticador::Bearer) r.bearerToken = accessToken;
    net::Response resposta;
    try {
        resposta = c.perform(r);
    } catch (const net::HttpError& e) {
        throw SemResposta(e.what());
    }
    // Server errors are raised as the same type as transport failures, so callers handle both
    // alike. Statuses below 500, a 404 included, are returned for the caller to judge.
    if (resposta.status >= 500) throw SemResposta("HTTP " + std::to_string(resposta.status));
    return resposta;
}

// ---- log-in ---------------------------------------------------------------------

bool TF_IntegracaoMonitoramentoViagens::Autenticacao(double AIdAPI, const std::string& ARecurso) {
    // Checks the registration, then prepares the credentials that Envia will attach. Layouts other
    // than P and X just store user and password for Basic; those two need a token, reused while
    // valid and otherwise requested and saved.
    AbreRecurso(AIdAPI, ARecurso);
    bool resultado = true;
    const bool vazio = Q_ParametrosIntegracao->isEmpty();
    if (vazio || Q_ParametrosIntegracao->fieldByName("USUARIO").isNull() ||
        Q_ParametrosIntegracao->fieldByName("SENHA").isNull()) {
        Falhou(999, "Authenticate", "", "Autenticação Pendente");
        vErro = true;
        exibirLog(kSemLogin, ui::clRed);
        resultado = false;
    }
    // An empty query fails both checks, so both failures are reported. The method carries on after
    // either one and returns false at the end.
    if (vazio || Q_ParametrosIntegracao->fieldByName("NOME_RECURSO").asString() != core::upper(ARecurso)) {
        Falhou(999, "Authenticate", "", "Recurso Pendente");
        vErro = true;
        exibirLog(linhaRecurso(ARecurso, AIdAPI), ui::clRed);
        resultado = false;
    }
    const std::string layout = Layout();
    const std::string usuario = vazio ? "" : Q_ParametrosIntegracao->fieldByName("USUARIO").asString();
    const std::string senha = vazio ? "" : Q_ParametrosIntegracao->fieldByName("SENHA").asString();
    if (layout != "P" && layout != "X") {
        basic_ = {usuario, senha};
        autenticador_ = Autenticador::Basic;
        return resultado;
    }
    Q_ValidaToken->close();
    Q_ValidaToken->paramByName("ID_INTEGRACAO_API").setAsFloat(AIdAPI);
    Q_ValidaToken->paramByName("NOME_RECURSO").setAsString(ARecurso);
    Q_ValidaToken->open();
    // The stored token counts only when both it and its expiry are present and the expiry has not
    // passed; the exact expiry moment still counts as valid.
    const bool tokenVigente = !Q_ValidaToken->isEmpty() && !Q_ValidaToken->fieldByName("TOKEN").isNull() &&
                              !Q_ValidaToken->fieldByName("VALIDADE_TOKEN").isNull() &&
                              core::Clock::now() <= Q_ValidaToken->fieldByName("VALIDADE_TOKEN").asDateTime();
    if (tokenVigente) {
        accessToken = Q_ValidaToken->fieldByName("TOKEN").asString();
        // A reused token never passes through the log-in reply below, so it is added to the
        // masking list here.
        segredos_.push_back(accessToken);
    } else if (resultado) {
        // Stays 0 until a reply arrives, so the failure branch reports 0 when there was no usable
        // answer and the real status when the reply was refused.
        int status = 0;
        std::string texto;
        std::string textoLog;   // the reply with its credentials masked
        std::string enviado;
        try {
            const std::string url = Q_ParametrosIntegracao->fieldByName("RECURSO").asString();
            std::string corpo, tipo;
            if (layout == "X") {
                // Both values are encoded because an '&' or '=' inside a password would otherwise
                // split the form into wrong fields. The logged request is just "{}", so neither
                // value reaches the log.
                corpo = "password=" + net::CodificaURL(senha) + "&username=" + net::CodificaURL(usuario) +
                        "&grant_type=password";
                tipo = "application/x-www-form-urlencoded";
                enviado = "{}";
            } else {
                nlohmann::ordered_json j;
                j["operationCode"] = Q_ParametrosIntegracao->fieldByName("OPERADOR").asString();
                j["userCode"] = usuario;
                j["uuid"] = senha;
                // The body is dumped before uuid is overwritten; the masked object then serves
                // only as the logged copy. Swapping the steps would send asterisks as the
                // password.
                corpo = j.dump();
                tipo = "application/json";
                j["uuid"] = "********";
                enviado = j.dump();
            }
            const Autenticador antes = autenticador_;
            // The log-in carries its credentials in the body, so the header kind is switched off
            // for this one call and put back on both the normal and the exception path.
            autenticador_ = Autenticador::Nenhum;
            net::Response r;
            try {
                r = Envia("POST", url, corpo, tipo, false);
            } catch (...) {
                autenticador_ = antes;
                throw;
            }
            autenticador_ = antes;
            status = r.status;
            texto = r.text;
            // Every credential of the reply (the refresh token, an id token ...)
            // stays out of the log and the red lines, not the token alone.
            std::vector<std::string> credenciais;
            textoLog = mascaraCredenciais(texto, credenciais);
            // Done before the reply is checked, so that the values are already known to
            // SemSegredos if a later step fails.
            for (const std::string& v : credenciais)
                if (std::find(segredos_.begin(), segredos_.end(), v) == segredos_.end()) segredos_.push_back(v);
            const auto j = nlohmann::json::parse(texto, nullptr, false);
            const char* membro = layout == "X" ? "access_token" : "token";
            // The order matters: reading a missing member of a constant json object is undefined,
            // so contains must succeed before j[membro] is touched. Any failed test leads to the
            // common failure branch below.
            if (j.is_discarded() || !j.is_object() || !j.contains(membro) || !j[membro].is_string() ||
                j[membro].get<std::string>().empty())
                throw RespostaInvalida("token");
            const std::string novo = j[membro].get<std::string>();
            segredos_.push_back(novo);
            auto grava = framework::ConsultaModulo(monitoramento::sql::kGravaToken);
            grava->paramByName("TOKEN").setAsString(novo);
            grava->paramByName("ID").setAsFloat(Q_ParametrosIntegracao->fieldByName("ID_INTEGRACAO_API").asFloat());
            grava->execSQL();
            // Assigned only after the database has taken the token, so a failed save leaves the
            // previous value in memory.
            accessToken = novo;
            GravarLogIntegracao(ARecurso, 0, "Atualização Token", textoLog, enviado, TextoRomaneio(), status,
                                AIdAPI);
        } catch (const std::exception&) {
            Falhou(status, "Authenticate", enviado, "Validação Token Pendente");
            vErro = true;
            exibirLog("Erro ao executar " + SemSegredos(textoLog), ui::clRed);
            resultado = false;
            try {
                // Has its own try so that an error while writing the failure row ends as a red
                // line instead of leaving Autenticacao. The row is logged as 999 whatever status
                // was received.
                GravarLogIntegracao(ARecurso, 0, "Atualização Token Falha", textoLog, enviado, TextoRomaneio(), 999,
                                    AIdAPI);
            } catch (const std::exception& e) {
                exibirLog(SemSegredos(e.what()), ui::clRed);
            }
        }
    }
    // Set for both token layouts even when the log-in failed, so callers have to go by the
    // returned value.
    autenticador_ = Autenticador::Bearer;
    return resultado;
}

// ---- the skeleton -----------------------------------------------------------------

bool TF_IntegracaoMonitoramentoViagens::ExecutaRecurso(const std::string& AOperacao, double AIdAPI,
                                                       const std::string& ARecurso, const Chamada& chamada) {
    const monitoramento::OperacaoRecurso* op = monitoramento::Operacao(AOperacao);
    if (!op) throw core::Exception("Operação " + AOperacao + " desconhecida.");
    return ExecutaRecurso(*op, AIdAPI, ARecurso, chamada);
}

// Runs one operation from registry lookup to log row. It returns true for a success or a warning;
// other outcomes go through termina, so a caller must expect core::Abort as well as false,
// depending on the style.
bool TF_IntegracaoMonitoramentoViagens::ExecutaRecurso(const monitoramento::OperacaoRecurso& operacao, double AIdAPI,
                                                       const std::string& ARecurso, const Chamada& chamada) {
    const monitoramento::OperacaoRecurso* op = &operacao;
    // silencioso is true only when the registration check failed. For a style B operation such as
    // enviarPedido, a missing registration therefore aborts, while a refused request returns false
    // and lets the caller go on.
    auto termina = [&](bool silencioso) {
        if (op->estilo == monitoramento::Estilo::C) {
            vErro = true;
            return false;
        }
        if (op->estilo == monitoramento::Estilo::A || silencioso) throw core::Abort();
        return false;
    };

    if (!chamada.linhaInicial.empty()) exibirLog(chamada.linhaInicial, ui::clBlack);
    AbreRecurso(AIdAPI, ARecurso);
    // Runs with the query open but not yet checked, so the hook can read the registry row but must
    // allow for there being none.
    if (chamada.aposConsulta) chamada.aposConsulta();
    if (const std::string pendente = ConfereRecurso(AIdAPI, ARecurso); !pendente.empty()) {
        Falhou(999, op->falha, "", pendente);
        return termina(true);
    }

    const std::string recurso = Q_ParametrosIntegracao->fieldByName("RECURSO").asString();
    std::string url = recurso;
    // The late callables are evaluated only here, after the hook and the registration check, so
    // they can supply values that were unknown when the call was built. When present they take
    // precedence over the fixed ones.
    if (op->endereco == monitoramento::Endereco::Sufixo)
        url = monitoramento::ComSufixo(recurso, chamada.sufixoTardio ? chamada.sufixoTardio() : chamada.sufixo);
    else if (op->endereco == monitoramento::Endereco::Marcadores)
        url = monitoramento::ComMarcadores(recurso,
                                           chamada.marcadoresTardios ? chamada.marcadoresTardios() : chamada.marcadores);
    const std::string metodo = op->metodo;
    const bool comCorpo = metodo == "POST" || metodo == "PUT";
    std::string textoRequisicao = chamada.textoRequisicao;
    // Decides what the log shows as the request: the final address if asked for, else the caller's
    // own text, else the body, or "{}" for a method without one.
    if (chamada.requisicaoEhEndereco) textoRequisicao = url;
    else if (textoRequisicao.empty()) textoRequisicao = comCorpo ? chamada.corpo : "{}";

    int status = 0;
    std::string texto;
    std::string idProvedor;
    try {
        const net::Response r = Envia(metodo, url, comCorpo ? chamada.corpo : std::string(), "application/json",
                                      op->provedor == 'T');
        status = r.status;
        texto = r.text;
        // Tested before avalia, which therefore receives either a JSON object or text that is not
        // JSON at all.
        if (!ehObjetoOuNaoJson(texto)) throw RespostaInvalida("A resposta não é um objeto JSON.");
        const Desfecho d = chamada.avalia ? chamada.avalia(status, texto) : Desfecho{};
        // Kept outside the try block so that the handler can still name the provider's id if the
        // update below throws.
        idProvedor = d.idProvedor;
        switch (d.tipo) {
        case Desfecho::Sucesso: {
            vStatusCode = status;
            if (!d.atualizacao.empty()) {
                auto q = framework::ConsultaModulo(d.atualizacao);
                for (const auto& [nome, valor] : d.valores) q->paramByName(nome).setValue(valor);
                q->execSQL();
            }
            // From here the id no longer counts as unsaved, so an error while writing the log row
            // is reported without the "não gravado" note.
            idProvedor.clear();
            if (!d.linha.empty()) exibirLog(d.linha, d.cor);
            // A negative statusLog means that the row takes the HTTP status; zero or more replaces
            // it.
            if (d.registra)
                GravarLogIntegracao(ARecurso, d.operacaoLog, d.identificador, texto, textoRequisicao, d.chave,
                                    d.statusLog >= 0 ? d.statusLog : status, AIdAPI);
            return true;
        }
        // A warning counts as done for the caller, but it runs no update and leaves vStatusCode as
        // it was.
        case Desfecho::Aviso:
            if (!d.linha.empty()) exibirLog(SemSegredos(d.linha), d.cor);
            if (d.registra)
                GravarLogIntegracao(ARecurso, d.operacaoLog, d.identificador, texto, textoRequisicao, d.chave,
                                    d.statusLog >= 0 ? d.statusLog : status, AIdAPI);
            return true;
        case Desfecho::Recusa:
            exibirLog(SemSegredos(d.linha), ui::clRed);
            Falhou(status, ARecurso, chamada.prefixoFalha + textoRequisicao, chamada.pendente);
            return termina(false);
        // Thrown to reach the handler below, which keeps the status and the text because this is
        // not a SemResposta.
        case Desfecho::Falha: throw RespostaInvalida("falha");
        }
    } catch (const std::exception& e) {
        // Only a missing answer or a server error clears the status and text. Other errors keep
        // them, so a database failure after a 200 is reported with 200 and the provider's reply.
        if (dynamic_cast<const SemResposta*>(&e)) {
            status = 0;
            texto.clear();
        }
        // Logged under the resource that was called, so that the log row finds
        // its registry resource; a provider id the database could not keep is
        // named in the line and the row, for it to be stored by hand.
        std::string pendente = chamada.pendente;
        std::string linha = chamada.linhaFalha + SemSegredos(texto) + chamada.linhaFalhaFim;
        if (!idProvedor.empty()) {
            pendente += " (id " + idProvedor + " não gravado: " + SemSegredos(e.what()) + ")";
            linha += " - id " + idProvedor + " não gravado: " + SemSegredos(e.what());
        }
        Falhou(status, ARecurso, chamada.prefixoFalha + textoRequisicao, pendente);
        exibirLog(linha, ui::clRed);
        return termina(false);
    }
    return false;
}
