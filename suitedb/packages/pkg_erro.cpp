// VELTA.PKG_ERRO: MENSAGEM_ERRO and MENSAGEM_PKG.
#include "suitedb/packages/pkg_erro.h"

#include <cctype>
#include <map>

#include "core/utf.h"
#include "suitedb/packages/packages.h"

namespace suitedb::packages {

namespace {

// A default-built value has code -1, which is how findOra reports that no code was found;
// mensagemErro tests for it with code < 0.
struct Found {
    int code = -1;
    std::size_t begin = 0;   // of "ORA-"
    std::size_t text = 0;    // after "ORA-nnnnn: "
};

// Walks the occurrences of "ORA-" and takes the first one followed by exactly five digits. For
// "Erro ao gravar: ORA-20100: Título sem vencimento" it gives begin 16, code 20100 and text 27,
// the index of the "T".
Found findOra(const std::string& m, std::size_t from = 0) {
    for (std::size_t p = m.find("ORA-", from); p != std::string::npos; p = m.find("ORA-", p + 4)) {
        std::size_t i = p + 4, j = i;
        while (j < m.size() && std::isdigit(static_cast<unsigned char>(m[j]))) ++j;
        // A run of any other length is passed over and the search goes on behind it, so "ORA-1:"
        // never counts as a code.
        if (j - i != 5) continue;
        // Five digits always fit an int, and stoi drops the leading zeros: "00001" becomes 1, the
        // form in which texts() is keyed.
        Found f{std::stoi(m.substr(i, 5)), p, j};
        // Colon and blanks are optional. When the message ends at the code, text equals the
        // message length, and substr at that index still gives an empty string instead of
        // throwing.
        if (f.text < m.size() && m[f.text] == ':') ++f.text;
        while (f.text < m.size() && m[f.text] == ' ') ++f.text;
        return f;
    }
    return {};
}

// The text between the parentheses after the code ("(VELTA_MAT.PK_X)"), if any.
std::string constraintOf(const std::string& m, std::size_t from) {
    auto open = m.find('(', from);
    auto nl = m.find('\n', from);
    // A parenthesis after the line break belongs to a later entry of the stack, not to this error.
    if (open == std::string::npos || (nl != std::string::npos && open > nl)) return {};
    auto close = m.find(')', open);
    if (close == std::string::npos) return {};
    return m.substr(open + 1, close - open - 1);
}

const std::map<int, std::string>& texts() {
    static const std::map<int, std::string> t = {
        {1, "Registro duplicado: já existe um registro com esta chave."},
        {54, "O registro está sendo alterado por outro usuário. Tente novamente em instantes."},
        {904, "Coluna inválida na instrução SQL."},
        {942, "Tabela ou visão inexistente."},
        {1017, "Usuário ou senha inválidos."},
        {1400, "Campo obrigatório não informado."},
        {1403, "Nenhum registro encontrado."},
        {1407, "Campo obrigatório não pode ficar vazio."},
        {1422, "A consulta retornou mais de um registro."},
        {1438, "Valor maior que a precisão permitida para o campo."},
        {1476, "Divisão por zero."},
        {1722, "Número inválido."},
        {1830, "Data inválida."},
        {1839, "Data inválida para o mês informado."},
        {1840, "Data inválida."},
        {1843, "Mês inválido."},
        {1847, "Dia do mês inválido."},
        {1858, "Data inválida: foi encontrado um caractere onde se esperava um número."},
        {1861, "Data inválida: o texto não corresponde ao formato."},
        {1924, "Papel (role) não concedido ao usuário."},
        {1979, "Senha do papel (role) ausente ou inválida."},
        {2289, "Sequência inexistente."},
        {2290, "Valor não permitido pela regra de validação do campo."},
        {2291, "Registro relacionado não encontrado."},
        {2292, "O registro não pode ser excluído: existem registros que dependem dele."},
        {3113, "A conexão com o banco de dados foi perdida."},
        {3114, "Não há conexão com o banco de dados."},
        {6502, "Erro de valor: texto ou número inválido ou grande demais."},
        {12899, "Valor maior que o tamanho do campo."},
    };
    return t;
}

std::string trimStack(std::string s) {
    // An application error's own text ends where the call stack begins.
    for (const char* marker : {"\nORA-06512", "ORA-06512:"}) {
        auto p = s.find(marker);
        if (p != std::string::npos) s = s.substr(0, p);
    }
    return core::trim(s);
}

} // namespace

// The first code in the message decides alone. Once a translation or an own text is found,
// whatever stood before the code is dropped.
std::string mensagemErro(const std::string& mensagem) {
    Found f = findOra(mensagem);
    if (f.code < 0) return mensagem;
    if (f.code >= 20000 && f.code <= 20999) {
        std::string own = trimStack(mensagem.substr(f.text));
        // An application error without text of its own shows the full message instead of a blank
        // one.
        return own.empty() ? mensagem : own;
    }
    auto it = texts().find(f.code);
    if (it == texts().end()) return mensagem;
    std::string out = it->second;
    // These codes name a constraint or column in their parentheses. Code 12899 has parentheses
    // too, but with sizes in them, so it stays out of the list.
    if (f.code == 1 || f.code == 1400 || f.code == 2290 || f.code == 2291 || f.code == 2292) {
        std::string c = constraintOf(mensagem, f.text);
        if (!c.empty()) out += " (" + c + ")";
    }
    return out;
}

void registerErro(db::sqlite::Session& s) {
    auto body = [](db::sqlite::CallContext& ctx) {
        const auto& v = ctx.arg(0);
        // Null is answered here, because mensagemErro takes a string and could not give Null back.
        if (v.isNull()) { ctx.setResult(core::Variant()); return; }
        ctx.setResult(core::Variant(mensagemErro(v.toString())));
    };
    s.registry().addFunction("VELTA.PKG_ERRO.MENSAGEM_ERRO", {db::sqlite::in("P_MENSAGEM")}, body);
    s.registry().addFunction("VELTA.PKG_ERRO.MENSAGEM_PKG", {db::sqlite::in("P_MENSAGEM")}, body);
}

} // namespace suitedb::packages
