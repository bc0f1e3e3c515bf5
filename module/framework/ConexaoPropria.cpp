/*
 * Opens a further database connection modelled on the module's own and prepares its session.
 * AbreConexaoPropria copies the driver and parameters, then hooks PreparaSessao to the connect
 * event. That step enables the role, sets the language parameters and selects the company, in that
 * order, and an error in one stops the rest.
 */
#include "framework/ConexaoPropria.h"

#include <atomic>
#include <cctype>

#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/query.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"

namespace framework {

namespace {

// Accepts a letter followed by letters, digits, _, $ or #. So ab_1 goes into the statement bare,
// while 1ab is written in double quotes.
bool palavraSimples(const std::string& s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (!std::isalnum(c) && c != '_' && c != '$' && c != '#') return false;
    }
    return true;
}

// A statement on the connection; a database error keeps its code and text,
// without the engine's technical detail (which could quote the statement).
void executa(db::Database& conexao, const std::string& sql, const double* empresa = nullptr) {
    db::Query q;
    q.setDatabase(&conexao);
    q.setSql(sql);
    if (empresa) q.paramByName("empresa").setAsFloat(*empresa);
    try {
        q.execSQL();
    } catch (const core::DatabaseError& e) {
        throw core::DatabaseError(e.code(), Funcoes::OcultaSegredos(e.what()));
    }
}

} // namespace

std::string ComandoSetRole(const std::string& senha) {
    std::string escrita;
    if (palavraSimples(senha)) {
        escrita = senha;
    } else {
        // A double quote would end the quoted password early, so it is refused along with control
        // characters.
        for (char ch : senha)
            if (ch == '"' || static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
                throw core::Exception("A senha do papel VELTA_USER contém caracteres não permitidos "
                                      "(aspas duplas ou caracteres de controle).");
        if (senha.empty()) throw core::Exception("A senha do papel VELTA_USER está vazia.");
        escrita = "\"" + senha + "\"";
    }
    return "SET ROLE VELTA_USER IDENTIFIED BY " + escrita;
}

void PreparaSessao(db::Database& conexao) {
    const std::optional<std::string> senha = Funcoes::SenhaPapelAplicacao();
    if (!senha)
        throw core::Exception("A senha do papel VELTA_USER não está configurada: defina "
                              "VELTA_NOTASENTRADA_ROLE_PASSWORD ou role_password no arquivo de configuração do "
                              "módulo.");
    executa(conexao, ComandoSetRole(*senha));
    executa(conexao, "BEGIN VELTA.SET_NLS_PARAMETERS; END;");
    // A company parameter that doesn't parse as a number falls back to company 1.
    const double empresa = core::tryStrToFloat(core::trim(conexao.paramValue("DEFAULT COMPANY"))).value_or(1.0);
    executa(conexao, "BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:empresa); END;", &empresa);
}

std::unique_ptr<db::Database> AbreConexaoPropria(const std::string& nome) {
    db::Database* modulo = db::Database::find(kConexaoModulo);
    if (!modulo || !modulo->connected())
        throw core::Exception("A conexão do módulo não está aberta: não é possível abrir a conexão " + nome + ".");
    static std::atomic<unsigned> contador{0};
    // The atomic counter keeps these names distinct, as in nome_1 and nome_2, even when threads
    // open connections at once.
    auto conexao = std::make_unique<db::Database>(nome + "_" + std::to_string(++contador));
    conexao->setName(nome);
    conexao->setDriverName(modulo->driverName());
    conexao->setLoginPrompt(false);
    std::string empresa = core::trim(modulo->paramValue("DEFAULT COMPANY"));
    if (empresa.empty()) {
        // Without a configured company, the module's current one is asked for. A null answer
        // leaves empresa empty and the parameter is not added.
        auto q = ConsultaModulo("SELECT VELTA.PKG_VELTA.GET_EMPRESA EMPRESA FROM DUAL");
        q->open();
        if (!q->eof() && !q->field(0).isNull()) empresa = core::formatFloat("0", q->field(0).asFloat());
    }
    std::vector<std::string> parametros;
    for (const char* p : {"SERVER NAME", "USER NAME"})
        if (modulo->hasParam(p)) parametros.push_back(std::string(p) + "=" + modulo->paramValue(p));
    if (!empresa.empty()) parametros.push_back("DEFAULT COMPANY=" + empresa);
    conexao->setParams(std::move(parametros));
    // Must be set before the connection opens, or the session would start without its role and
    // company.
    conexao->afterConnect = [](db::Database& d) { PreparaSessao(d); };
    conexao->openGranted(*modulo);
    return conexao;
}

} // namespace framework
