/*
 * Fills an empty suite database with demo rows that a seed reproduces, and can also create the
 * file that holds them. Gerador writes the master data from one random stream and collects the
 * keys it made in a Contexto, which gerar hands on to the later steps. Those steps run in a fixed
 * order inside one transaction, with the session's clock on the demo's day, and the last of them
 * moves the sequences past keys written by hand. criarDemo adds the creation of the database, and
 * criarDemoCompleto builds it under a temporary name first.
 */
#include "suitedb/demo/generator.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/errors.h"
#include "core/utf.h"
#include "suitedb/demo/logotipo.h"
#include "suitedb/suitedb.h"
#include "suitedb/users.h"

namespace suitedb::demo {

namespace {

using db::sqlite::Session;
using db::sqlite::Statement;
using core::Variant;

Variant v(long long x) { return Variant(x); }

// Reuses one prepared statement for many rows: the reset comes first because a statement that has
// already run must be rewound before SQLite accepts new bindings. The values go in the order of
// the placeholders :1, :2 and so on.
void run(Statement& st, const std::vector<Variant>& values) {
    st.reset();
    st.bindAll(values);
    st.execute();
}

// Holds the session and the options by reference, so both must outlive it. Its steps draw from the
// same random stream, so adding, removing or reordering a single draw changes the rows written
// after it for the same seed.
struct Gerador {
    Session& s;
    const Opcoes& o;
    Contexto c;
    // Feeds CODIGO_ENTIDADE, apart from the sequence that gives ID_ENTIDADE. Users, suppliers,
    // customers and carriers share this counter, so the first entity gets 1000, the next 1001,
    // whatever its kind.
    long long proximoCodigoEntidade = 1000;

    // Replaces the default generator of Contexto, which is seeded with 1, by one seeded from the
    // options; this has to happen before the first draw.
    Gerador(Session& session, const Opcoes& opcoes) : s(session), o(opcoes) { c.rnd = Random(opcoes.semente); }

    // Returns a reference so that each draw advances the shared stream; a copy would hand out the
    // same values again.
    Random& r() { return c.rnd; }

    // Writes the party row that users, suppliers, customers and carriers point to, and returns its
    // ID_ENTIDADE for the caller to store in its own row. About 4% of the entities come out
    // inactive.
    long long entidade(const std::string& nome, const std::string& doc, char tipo, const Cidade& cid,
                       const std::string& mail) {
        long long id = s.nextVal("VELTA_VEN.SQ_ENTIDADE");
        s.execute("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, FANTASIA, CPF_CNPJ, TIPO_PESSOA, "
                  "E_MAIL, CIDADE, UF, ATIVA) VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10)",
                  {v(id), v(proximoCodigoEntidade++), nome, fantasiaDe(nome), doc, std::string(1, tipo), mail,
                   cid.nome, cid.uf, v(r().chance(0.96) ? 1 : 0)});
        c.entidades.push_back(id);
        return id;
    }

    // Picks the domain once per call, so the addresses of one entity share it: types CP and FI
    // give compras@ and financeiro@ at the same domain. PE builds the address from the person's
    // name, and a type not listed falls back to "contato".
    void emails(long long idEntidade, const std::string& nome, const std::vector<std::string>& tipos) {
        std::string dominio = core::lower(semAcentos(r().pick(sobrenomes()))) + ".com.br";
        for (const auto& t : tipos) {
            std::string local = t == "FI" ? "financeiro" : t == "CP" ? "compras" : t == "FA" ? "faturamento" :
                                t == "CO" ? "comercial" : "contato";
            std::string addr = t == "PE" ? email(nome, dominio) : local + "@" + dominio;
            s.execute("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                      "VALUES (VELTA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :1, :2, :3)",
                      {v(idEntidade), t, addr});
        }
    }

    void referencia() {
        s.execute("UPDATE VELTA.CONFIG_VELTA SET ATIVA_LOG_AUDITORIA = 0, CODIGO_PAIS_EMPRESA = 55, "
                  "PLANO_CONTAS_UNIFICADO = 0, MOEDA_NACIONAL = 1, MOEDA_ESTRANGEIRA1 = 2");
        s.execute("INSERT INTO VELTA.PARAMETERS (NAME, VALUE) VALUES ('demo', 'Banco de demonstração')");
        // The four numbers follow the column order of the insert below: taxation type, deferral,
        // substitution, reduction. Code 70, for instance, has 1, 0, 1, 1: type 1, no deferral,
        // with substitution and with a reduced base.
        struct Cst { const char* c; const char* d; int tipo, dif, st, red; };
        static const std::vector<Cst> csts = {
            {"00", "Tributada integralmente", 1, 0, 0, 0},
            {"10", "Tributada e com cobrança do ICMS por substituição tributária", 1, 0, 1, 0},
            {"20", "Com redução de base de cálculo", 1, 0, 0, 1},
            {"30", "Isenta ou não tributada e com cobrança do ICMS por substituição tributária", 2, 0, 1, 0},
            {"40", "Isenta", 2, 0, 0, 0},
            {"41", "Não tributada", 2, 0, 0, 0},
            {"50", "Suspensão", 2, 0, 0, 0},
            {"51", "Diferimento", 1, 1, 0, 0},
            {"60", "ICMS cobrado anteriormente por substituição tributária", 2, 0, 0, 0},
            {"70", "Com redução de base de cálculo e cobrança do ICMS por substituição tributária", 1, 0, 1, 1},
            {"90", "Outras", 3, 0, 0, 0},
        };
        auto st = s.prepare("INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, "
                            "CODIGO_TIPO_TRIBUTACAO, DIFERIMENTO, SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO) "
                            "VALUES (:1, :2, :3, :4, :5, :6)");
        for (const auto& x : csts) run(st, {x.c, x.d, x.tipo, x.dif, x.st, x.red});

        s.execute("INSERT INTO VELTA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
                  "VALUES (VELTA.SQ_PROCESSO_NOTIFICACAO.NEXTVAL, 'Boletos de cobrança', 'cobranca@velta-demo.com.br')");
        s.execute("INSERT INTO VELTA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
                  "VALUES (VELTA.SQ_PROCESSO_NOTIFICACAO.NEXTVAL, 'Compras', 'compras@velta-demo.com.br')");
        // The texts name their process by the literal ids 1 and 2, so the two process rows above
        // must come first, in this order, from a sequence that starts at 1.
        s.execute("INSERT INTO VELTA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) "
                  "VALUES (VELTA.SQ_AUTO_TEXTO.NEXTVAL, 1, 'Boleto de cobrança', "
                  "'Prezado cliente, segue em anexo o boleto referente à nota fiscal. Anexos: <LISTA_ANEXO>')");
        s.execute("INSERT INTO VELTA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) "
                  "VALUES (VELTA.SQ_AUTO_TEXTO.NEXTVAL, 2, 'Pedido de compra', "
                  "'Prezado fornecedor, segue o pedido de compra para confirmação.')");
    }

    // Numbers the companies consecutively across the groups, the head office before its branches.
    // With two groups of two branches the codes are 1 to 3 and 4 to 6, and the head offices are 1
    // and 4. The users step and the later ones rely on c.empresas being filled here.
    void empresas() {
        static const std::vector<std::uint32_t> cores = {0xB22222, 0x1F5FA8, 0x2E8B57, 0xD2691E, 0x6A3D9A, 0x008B8B};
        static const std::vector<std::string> ramos = {"FRIG", "FRIG", "DIST", "SOAP"};
        int codigo = 1;
        for (int g = 0; g < o.tamanho.gruposEmpresa; ++g) {
            std::string razao = razaoSocial(r(), "EMP");
            std::string cnpj = cnpjDigitos(r(), 1);
            std::string ramo = r().pick(ramos);
            // One colour per group, shared by its branches; the index wraps, so a seventh group
            // gets the first colour again.
            std::uint32_t cor = cores[static_cast<std::size_t>(g) % cores.size()];
            int matriz = codigo;
            // The bound is inclusive because f = 0 is the head office: filiaisPorGrupo = 0 still
            // writes one company.
            for (int f = 0; f <= o.tamanho.filiaisPorGrupo; ++f, ++codigo) {
                const Cidade& cid = r().pick(cidades());
                std::string nome = f == 0 ? razao : razao + " - Filial " + cid.nome;
                if (nome.size() > 100) nome = nome.substr(0, 100);
                // The group draws one CNPJ and each company only changes its branch number: 1 for
                // the head office, 2 for the first branch, and so on.
                std::string doc = mascaraCnpj(cnpjComFilial(cnpj, f + 1));
                // The logo gets a seed of its own, the demo's seed plus the company code, and so
                // takes no number from the shared stream. Companies of a group share the colour
                // but not this seed.
                auto logo = logotipoBmp(cor, o.semente + static_cast<std::uint64_t>(codigo));
                s.execute("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, "
                          "INSCRICAO_ESTADUAL, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, TELEFONE, E_MAIL, "
                          "RAMO_ATIVIDADE, LOGOTIPO, ATIVA) "
                          "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :11, :12, :13, :14, :15, 1)",
                          {codigo, nome, fantasiaDe(razao), doc, inscricaoEstadual(r()),
                           "Rodovia " + cid.uf + "-" + std::to_string(r().between(100, 499)) + ", km " +
                               std::to_string(r().between(1, 90)),
                           std::to_string(r().between(1, 3000)), "Distrito Industrial", cid.nome, cid.uf,
                           cid.cep + "-" + std::to_string(r().between(100, 999)), telefone(r()),
                           email("contato", core::lower(semAcentos(fantasiaDe(razao).substr(0, 12))) + ".com.br"),
                           ramo, Variant(core::Bytes(logo.begin(), logo.end()))});
                // Only branches get a row here, tied to the code the group started with; the head
                // office has none.
                if (f > 0)
                    s.execute("INSERT INTO VELTA_FIS.FILIAL (CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL) VALUES (:1, :2)",
                              {matriz, codigo});
                c.empresas.push_back(codigo);
            }
        }
    }

    // Builds the login from the first letter of the first name and the whole last name, in upper
    // case, keeping letters and digits only and at most 24 characters. "Maria da Silva" gives
    // MSILVA. A name without a space serves as both parts, so "Ana" gives AANA.
    std::string username(const std::string& nome) {
        std::string first, last;
        auto sp = nome.find(' ');
        first = semAcentos(nome.substr(0, sp));
        last = semAcentos(nome.substr(nome.rfind(' ') + 1));
        std::string base = core::upper(first.substr(0, 1) + last);
        std::string u;
        for (char ch : base)
            if (std::isalnum(static_cast<unsigned char>(ch))) u += ch;
        u = u.substr(0, 24);
        std::string cand = u;
        // A taken name gets a number from 2 upwards until it is free: MSILVA, MSILVA2, MSILVA3.
        // The search sees only names already in c.usuarios, so the caller must add each one before
        // asking for the next.
        for (int n = 2; std::find(c.usuarios.begin(), c.usuarios.end(), cand) != c.usuarios.end(); ++n)
            cand = u + std::to_string(n);
        return cand;
    }

    // Needs at least one company, since the main company is chosen modulo their number. The first
    // user is the administrator DEMO; the others get random names, companies and rights. The NO_
    // columns are denials, so a 1 takes the operation away.
    void usuarios() {
        auto direito = s.prepare("INSERT INTO VELTA.PERMISSAO_PROGRAMA (USERNAME, PROGRAMA, NO_INSERT, NO_UPDATE, "
                                 "NO_DELETE) VALUES (:1, :2, :3, :4, :5)");
        auto empresa = s.prepare("INSERT INTO VELTA.USUARIO_EMPRESA (USERNAME, CODIGO_EMPRESA) VALUES (:1, :2)");
        for (int i = 0; i < o.tamanho.usuarios; ++i) {
            bool admin = i == 0;
            std::string nome = admin ? "Usuário de Demonstração" : nomePessoa(r());
            std::string user = admin ? "DEMO" : username(nome);
            c.usuarios.push_back(user);
            const Cidade& cid = r().pick(cidades());
            long long ent = entidade(nome, mascaraCpf(cpfDigitos(r())), 'F', cid,
                                     email(nome, "velta-demo.com.br"));
            emails(ent, nome, {"PE"});
            // Deals the main companies out in turn: with two companies, users 0, 1 and 2 get the
            // first, the second and the first again.
            int empresaPrincipal = c.empresas[static_cast<std::size_t>(i) % c.empresas.size()];
            // The last value is 1 for the administrator without drawing a number, because the ||
            // stops at admin; the others get 1 in about 70% of cases.
            s.execute("INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, CODIGO_EMPRESA, ID_ENTIDADE, "
                      "E_MAIL, ATIVO, CTE_PERMITIR_FATURAR) VALUES (VELTA_RH.SQ_FUNCIONARIO.NEXTVAL, :1, :2, :3, :4, "
                      ":5, 1, :6)",
                      {nome, user, empresaPrincipal, v(ent), email(nome, "velta-demo.com.br"),
                       admin || r().chance(0.7) ? 1 : 0});
            createUser(s, user, o.senhaUsuarios, true, o.iteracoesSenha);
            // Companies: the administrator sees all; the others their own and some more.
            for (int e : c.empresas)
                if (admin || e == empresaPrincipal || r().chance(0.5)) run(empresa, {user, e});
            // Rights per screen: the administrator may do everything; others are
            // denied some operations on some screens.
            for (const auto& p : programasDemo()) {
                if (admin) {
                    run(direito, {user, p, 0, 0, 0});
                    continue;
                }
                if (r().chance(0.3)) continue;   // no row: nothing denied
                run(direito, {user, p, r().chance(0.3) ? 1 : 0, r().chance(0.15) ? 1 : 0, r().chance(0.4) ? 1 : 0});
            }
        }
    }

    // About a quarter of the suppliers are persons: they get a CPF, a personal address and a null
    // state registration, while companies get a CNPJ and addresses for purchasing and finance. The
    // entity is written first because the supplier row carries its id.
    void fornecedores() {
        auto st = s.prepare("INSERT INTO VELTA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, ID_ENTIDADE, RAZAO_SOCIAL, "
                            "NOME_FANTASIA, CGC, INSCRICAO_ESTADUAL, CIDADE, UF, SITUACAO) "
                            "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9)");
        for (int i = 0; i < o.tamanho.fornecedores; ++i) {
            bool pessoaFisica = r().chance(0.25);   // cattle producers, mostly
            std::string nome = pessoaFisica ? nomePessoa(r()) : razaoSocial(r(), "FORN");
            std::string doc = pessoaFisica ? mascaraCpf(cpfDigitos(r())) : mascaraCnpj(cnpjDigitos(r()));
            const Cidade& cid = r().pick(cidades());
            long long ent = entidade(nome, doc, pessoaFisica ? 'F' : 'J', cid, "");
            emails(ent, nome, pessoaFisica ? std::vector<std::string>{"PE"} : std::vector<std::string>{"CP", "FI"});
            long long codigo = s.nextVal("VELTA_MAT.SQ_FORNECEDOR");
            run(st, {v(codigo), v(ent), nome, fantasiaDe(nome), doc, pessoaFisica ? Variant() : Variant(inscricaoEstadual(r())),
                     cid.nome, cid.uf, r().chance(0.95) ? "A" : "I"});
            c.fornecedores.push_back(codigo);
        }
    }

    // Works like fornecedores, with about one person in ten. A person is marked as final consumer,
    // a company is not.
    void clientes() {
        auto st = s.prepare("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, CGC, CIDADE, UF, "
                            "CONSUMIDOR_FINAL) VALUES (:1, :2, :3, :4, :5, :6, :7)");
        for (int i = 0; i < o.tamanho.clientes; ++i) {
            bool pessoaFisica = r().chance(0.1);
            std::string nome = pessoaFisica ? nomePessoa(r()) : razaoSocial(r(), "CLI");
            std::string doc = pessoaFisica ? mascaraCpf(cpfDigitos(r())) : mascaraCnpj(cnpjDigitos(r()));
            const Cidade& cid = r().pick(cidades());
            long long ent = entidade(nome, doc, pessoaFisica ? 'F' : 'J', cid, "");
            emails(ent, nome, pessoaFisica ? std::vector<std::string>{"PE"} : std::vector<std::string>{"FI", "FA"});
            long long codigo = s.nextVal("VELTA_FIN.SQ_CLIENTE");
            run(st, {v(codigo), v(ent), nome, doc, cid.nome, cid.uf, pessoaFisica ? 1 : 0});
            c.clientes.push_back(codigo);
        }
    }

    // Carriers are always companies here, so there is no draw between person and company as for
    // suppliers and customers.
    void transportadoras() {
        auto st = s.prepare("INSERT INTO VELTA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, "
                            "RAZAO_SOCIAL, CGC, UF, ATIVA) VALUES (:1, :2, :3, :4, :5, 1)");
        for (int i = 0; i < o.tamanho.transportadoras; ++i) {
            std::string nome = razaoSocial(r(), "TRANSP");
            std::string doc = mascaraCnpj(cnpjDigitos(r()));
            const Cidade& cid = r().pick(cidades());
            long long ent = entidade(nome, doc, 'J', cid, "");
            emails(ent, nome, {"CO"});
            long long codigo = s.nextVal("VELTA_VEN.SQ_TRANSPORTADORA");
            run(st, {v(codigo), v(ent), nome, doc, cid.uf});
            c.transportadoras.push_back(codigo);
        }
    }

    // Materials have no entity behind them; group (1 to 12) and family (1 to 40) are drawn
    // independently of each other.
    void materiais() {
        auto st = s.prepare("INSERT INTO VELTA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, CODIGO_UNIDADE_MEDIDA, "
                            "CODIGO_GRUPO, CODIGO_FAMILIA, NCM, ATIVO) VALUES (:1, :2, :3, :4, :5, :6, :7)");
        for (int i = 0; i < o.tamanho.materiais; ++i) {
            Material m = material(r());
            long long codigo = s.nextVal("VELTA_MAT.SQ_MATERIAL");
            run(st, {v(codigo), m.descricao, m.unidade, static_cast<int>(r().between(1, 12)),
                     static_cast<int>(r().between(1, 40)), m.ncm, r().chance(0.97) ? 1 : 0});
            c.materiais.push_back(codigo);
        }
    }
};

} // namespace

// The list is built once, on the first call. usuarios draws random numbers per entry, so a program
// added or removed here also changes the suppliers, customers and other rows generated afterwards
// from the same seed.
const std::vector<std::string>& programasDemo() {
    static const std::vector<std::string> p = {
        "F_NOTASENTRADA", "F_NOTASENTRADADETALHE", "F_TITULO_PAGAR", "F_TITULO_PAGAR_DETALHE", "F_EDOC",
    };
    return p;
}

// The named sizes are filled by position in the order of the fields of Tamanho. "medium" thus
// means 2 groups with 2 branches each (6 companies), 10 users, 200 suppliers, 300 customers, 15
// carriers, 800 materials and 10000 incoming invoices. Case and surrounding blanks don't matter.
Tamanho tamanhoPorNome(const std::string& nome) {
    std::string n = core::lower(core::trim(nome));
    if (n == "small") return {1, 1, 3, 20, 30, 4, 60, 60};
    if (n == "medium") return {2, 2, 10, 200, 300, 15, 800, 10000};
    if (n == "large") return {4, 3, 30, 2000, 4000, 60, 8000, 100000};
    // Seven digits at most keep std::stoi and the products below within an int: 9999999 * 4 is
    // about 40 million. The digit test must precede std::stoi, which throws its own exception on
    // other text; "0" passes it and is refused by the < 1 check.
    bool digits = !n.empty() && n.size() <= 7 && std::all_of(n.begin(), n.end(), [](unsigned char ch) { return std::isdigit(ch); });
    if (!digits || std::stoi(n) < 1)
        throw core::Exception("Tamanho inválido: \"" + nome + "\" (use small, medium, large ou um número de fornecedores).");
    // Integer division throughout. "600" gives 901 customers, 20 carriers, 2400 materials, 12
    // users, 2 groups with 1 branch each and 1200 invoices; "1" still gives 2 customers, 1
    // carrier, 2 users and one company without branches.
    int f = std::stoi(n);
    Tamanho t;
    t.fornecedores = f;
    t.clientes = f * 3 / 2 + 1;
    t.transportadoras = std::max(1, f / 30);
    t.materiais = f * 4;
    t.usuarios = std::clamp(f / 60 + 2, 2, 60);
    t.gruposEmpresa = std::clamp(f / 500 + 1, 1, 10);
    t.filiaisPorGrupo = std::clamp(f / 400, 0, 5);
    t.notasEntrada = f * 2;
    return t;
}

namespace {

// A database counts as empty when it has no company row; other tables are not looked at. It runs
// before the transaction opens, so a refusal leaves nothing to roll back.
void confereVazio(Session& owner, const Opcoes& opcoes) {
    if (opcoes.senhaUsuarios.empty()) throw core::Exception("A senha dos usuários de demonstração não foi informada.");
    if (!owner.selectValue("SELECT COUNT(*) FROM VELTA_FIS.EMPRESA").isNull() &&
        owner.selectValue("SELECT COUNT(*) FROM VELTA_FIS.EMPRESA").toInt() > 0)
        throw core::Exception("O banco de dados já contém empresas; os dados de demonstração não foram gerados.");
}

// Companies must precede users, who are assigned to them. The remaining order also matters to the
// result, since the steps share one random stream.
void cadastros(Gerador& g) {
    g.referencia();
    g.empresas();
    g.usuarios();
    g.fornecedores();
    g.clientes();
    g.transportadoras();
    g.materiais();
}

// Runs a whole generation step in one transaction: all of it or nothing.
template <class Passo>
void numaTransacao(Session& owner, Passo&& passo) {
    owner.begin();
    try {
        // The commit sits inside the try as well, so a commit that fails is rolled back like a
        // failed step, and the caller gets the original exception.
        passo();
        owner.commit();
    } catch (...) {
        owner.rollback();
        throw;
    }
}

} // namespace

// Leaves the session's clock alone, unlike gerar, so the demo's day in the options has no effect
// on what the database stamps here.
Contexto gerarCadastros(Session& owner, const Opcoes& opcoes) {
    confereVazio(owner, opcoes);
    Gerador g(owner, opcoes);
    numaTransacao(owner, [&] {
        cadastros(g);
        acertarSequencias(owner);
    });
    // The context is a member of g, so without the move it would be copied.
    return std::move(g.c);
}

// Finds the table by name: VELTA_VEN.SQ_PEDIDO belongs to VELTA_VEN.PEDIDO. Sequences whose name
// doesn't fit, whose table is absent or whose step is not positive stay as they are, and so do
// those already ahead of their table.
void acertarSequencias(Session& owner) {
    // The stand-in server keeps its sequences in a table of its own; each is
    // re-created (as a DBA would) starting past its table's rows.
    if (!owner.tableExists("__SEQUENCES")) return;
    const auto sequencias = owner.queryRaw("SELECT NAME, LAST_VALUE, START_WITH, INCREMENT_BY FROM \"__SEQUENCES\" "
                                           "ORDER BY NAME");
    for (const auto& seq : sequencias.rows) {
        const std::string nome = seq.at(0).toString();
        const long long passo = seq.at(3).toInt64();
        const auto sq = nome.find(".SQ_");
        if (sq == std::string::npos || passo <= 0 || nome.find('@') != std::string::npos) continue;
        const std::string tabela = nome.substr(0, sq) + "." + nome.substr(sq + 4);
        if (!owner.tableExists(tabela)) continue;
        std::vector<std::string> chave;
        // In the result of table_info, field 1 is the column's name and field 5 its position in
        // the primary key, 0 for columns outside it. A key of several columns gives no single
        // value to compare, so such tables are skipped.
        for (const auto& col : owner.queryRaw("PRAGMA table_info(\"" + tabela + "\")").rows)
            if (col.at(5).toInt() > 0) chave.push_back(col.at(1).toString());
        if (chave.size() != 1) continue;
        const std::string coluna = "\"" + chave.front() + "\"";
        // SQLite orders text above numbers, so one text key would win the MAX; the typeof filter
        // keeps it out. The result is null when the table has no numeric key, and the sequence
        // then stays.
        const Variant maior = owner.queryRaw("SELECT MAX(" + coluna + ") FROM \"" + tabela + "\" WHERE typeof(" +
                                             coluna + ") IN ('integer', 'real')").rows.at(0).at(0);
        if (maior.isNull()) continue;
        // The value the sequence would give next: START_WITH if it was never used, otherwise the
        // last value plus the step. With last value 12 and step 1 that is 13; if the highest key
        // is 90012, the sequence is re-created starting at 90013.
        const long long proxima = seq.at(1).isNull() ? seq.at(2).toInt64() : seq.at(1).toInt64() + passo;
        if (proxima > maior.toInt64()) continue;
        owner.execute("DROP SEQUENCE " + nome);
        owner.execute("CREATE SEQUENCE " + nome + " START WITH " + std::to_string(maior.toInt64() + 1) +
                      " INCREMENT BY " + std::to_string(passo) + " NOCACHE");
    }
}

// A dataBase of 0 puts the server's own clock back, so calling this also undoes an earlier
// setting.
void relogioDoDia(Session& owner, const Opcoes& opcoes) {
    if (!opcoes.dataBase) {
        owner.setServerClock(nullptr);
        return;
    }
    const core::DateTime dia = core::dateOf(opcoes.dataBase);
    // The day is captured by value because the session keeps the function after this call returns.
    // The time of day is read afresh on each call: at 18:00 it answers 18:00 of the demo's day,
    // and past midnight it starts that same day over.
    owner.setServerClock([dia] {
        const core::DateTime agora = core::Clock::now();
        return dia + (agora - core::dateOf(agora));
    });
}

// Checks that the database is empty before touching the clock, and sets the clock before the first
// insert, so that rows stamped by the database fall on the demo's day.
Contexto gerar(Session& owner, const Opcoes& opcoes) {
    confereVazio(owner, opcoes);
    Gerador g(owner, opcoes);
    relogioDoDia(owner, opcoes);
    // The session gets its server's clock back, whatever happens.
    struct Relogio {
        Session& s;
        // Resets to the server's own clock, not to one the caller may have set before calling
        // gerar.
        ~Relogio() { s.setServerClock(nullptr); }
    } relogio{owner};
    numaTransacao(owner, [&] {
        cadastros(g);
        // With no incoming invoices requested only this step is skipped; the ones after it still
        // run.
        if (opcoes.tamanho.notasEntrada > 0) gerarNotasEntrada(owner, g.c, opcoes);
        gerarContasPagar(owner, g.c, opcoes);
        completarDocumentosNFe(owner, g.c, opcoes);
        gerarPontosDeVenda(owner, g.c, opcoes);
        gerarTitulosReceber(owner, g.c, opcoes);
        gerarIntegracoes(owner, g.c, opcoes);
        gerarMonitoramento(owner, g.c, opcoes);
        gerarInutilizacoes(owner, g.c, opcoes);
        gerarDocumentosTransporte(owner, g.c, opcoes);
        gerarContingenciaEPEC(owner, g.c, opcoes);
        gerarLinksPagamento(owner, g.c, opcoes);
        gerarModelosDocumento(owner);
        gerarDocumentosNFSe(owner, g.c, opcoes);
        gerarRomaneios(owner, g.c, opcoes);
        gerarMonitoramentoRotas(owner, g.c, opcoes);
        gerarRastreabilidade(owner, g.c, opcoes);
        gerarComprovantesEntrega(owner, g.c, opcoes);
        prepararTitulosSicredi(owner);
        prepararDocumentosEDoc(owner, g.c, opcoes);
        completarBoletos(owner);
        completarDocumentosProprios(owner, g.c, opcoes);
        // Takes the highest company code plus one, so the code it gets depends on the companies
        // written before it.
        gerarEmpresaSemNFe(owner, g.c, opcoes);
        gerarEmpresasMonitoramento(owner, g.c, opcoes);
        // Must stay last, since the steps above write keys ahead of the sequences:
        // gerarEmpresaSemNFe adds 90000 to the order number it draws, and without this the
        // sequence would one day reach those keys.
        acertarSequencias(owner);
    });
    return std::move(g.c);
}

Contexto criarDemo(const std::string& path, const Opcoes& opcoes) {
    // gerar makes the same check, but only after the file exists; checking here keeps a missing
    // password from leaving an empty database behind.
    if (opcoes.senhaUsuarios.empty()) throw core::Exception("A senha dos usuários de demonstração não foi informada.");
    create(path);
    Session owner = openOwner(path, Settings{});
    return gerar(owner, opcoes);
}

namespace {

// Also removes the files SQLite keeps beside a database, because a stale journal must not meet a
// new file of the same name. Errors go to ec and are ignored, so a missing file is no problem and
// the call from the catch block doesn't replace the exception in flight.
void removeParcial(const std::string& parcial) {
    std::error_code ec;
    for (const char* sufixo : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(parcial + sufixo, ec);
}

} // namespace

// The early check for an existing file spares a long generation; the link at the end is what
// decides, since it fails if the path was taken in the meantime. The temporary name lies in the
// same directory because a hard link cannot cross file systems.
Contexto criarDemoCompleto(const std::string& path, const Opcoes& opcoes) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        throw core::Exception("O arquivo " + path + " já existe; o banco de dados não foi criado.");
    // What an interrupted run left behind is ours to replace.
    const std::string parcial = path + ".part";
    removeParcial(parcial);
    Contexto c;
    try {
        // Only the main file is linked below, so whatever SQLite still held in a file beside it
        // would be lost; the sessions must be closed by then.
        c = criarDemo(parcial, opcoes);   // every session on it is closed on return
        // A hard link never replaces a file that appeared meanwhile.
        if (::link(parcial.c_str(), path.c_str()) != 0)
            throw core::Exception("O banco de dados não pôde ser gravado em " + path + ": " + std::strerror(errno));
    } catch (...) {
        removeParcial(parcial);
        throw;
    }
    // After the link both names lead to the same file, so this drops the temporary name and the
    // data stays under the final one.
    removeParcial(parcial);
    return c;
}

} // namespace suitedb::demo
