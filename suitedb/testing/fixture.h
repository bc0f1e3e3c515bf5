#pragma once
// Test data for incoming invoices in a few calls: a company, a supplier, a
// material, a category and an invoice with items and tax lines, each with
// defaults, so that a test states only what it looks at.
//
//   suitedb::testing::Fixture f(session);        // or Fixture f(database) (db::Database)
//   auto nota = f.nota({.situacao = "C"});       // company, supplier, category made on demand
//   auto outra = f.nota({.itens = {{.valores = {.quantidade = 2, .valorUnitario = 50}}}});
//
// Item values, tax lines and invoice totals are computed as the database's
// routines compute them (suitedb/packages/tributacao.h). Nothing is committed:
// the rows belong to the caller's transaction (or commit one by one outside a
// transaction).
#include <optional>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "db/sqlite/session.h"
#include "suitedb/packages/tributacao.h"

namespace db { class Database; }

namespace suitedb::testing {

struct Empresa {
    int codigo = 0;                 // 0: the next free code
    std::string razaoSocial;        // "" : "EMPRESA TESTE <code>"
    std::string cnpj;               // "" : a valid CNPJ (masked)
    std::string uf = "SP";
    std::string ramoAtividade = "DIST";
    int matriz = 0;                 // non-zero: this company is a branch of it
    bool permitirDemo = true;       // the user of the session may see it (VELTA.USUARIO_EMPRESA)
};

struct Fornecedor {
    std::string razaoSocial;        // "" : "FORNECEDOR TESTE <code>"
    std::string cnpj;               // "" : a valid CNPJ (masked)
    std::string uf = "SP";
    std::string formaCalculoDifal;  // "" : Null
    bool simplesNacional = false;
};

struct Cliente {
    std::string razaoSocial;
    std::string cnpj;
    std::string uf = "SP";
    bool consumidorFinal = false;
};

struct Material {
    std::string descricao;          // "" : "MATERIAL TESTE <code>"
    std::string unidade = "UN";
    std::string ncm = "84818099";
};

struct Categoria {
    std::string descricao = "COMPRA PARA COMERCIALIZACAO";
    int devolucao = 0;
    int imprimeNotaDevolucao = 0;
    int frete = 0;
    int servicos = 0;
    int utilizaPermissaoUsuario = 0;
    std::vector<std::string> usuarios;   // CATEGORIA_ENTRADA_USUARIO
    std::string atualizaEstoqueEntrada = "S";
};

struct Item {
    long long material = 0;                       // 0: a new material
    tributacao::EntradaItem valores{.quantidade = 1, .valorUnitario = 100, .cstIcms = "00", .aliquotaIcms = 18,
                                    .cstPisCofins = "50", .aliquotaPis = 1.65, .aliquotaCofins = 7.6};
};

struct Nota {
    int empresa = 0;                 // 0: the last company made (one is made when none)
    long long fornecedor = 0;        // 0: the last supplier made (one is made when none)
    long long cliente = 0;           // with devolucao: 0 makes a customer
    long long categoria = 0;         // 0: the last category made (one is made when none)
    long long numero = 0;            // 0: the next number
    std::string serie = "1";
    std::string especie = "NFE";
    std::string situacao = "F";
    std::string origem = "M";
    core::DateTime emissao = 0;      // 0: the server's today; entrada and livro default to emissao
    core::DateTime entrada = 0;
    core::DateTime livro = 0;
    std::vector<Item> itens = {Item{}};
    double frete = 0, descontos = 0, despesasAcessorias = 0;
    bool tributacao = true;          // write the tax lines of the items
    bool nfe = false;                // a VELTA_NFE.NOTA_FISCAL row and its access key
    std::string situacaoNfe = "A";
    int emitente = 0;                // 0: a third party's document (a return's is the company's, 1)
    bool devolucao = false;          // a customer return: its items are returned items of a product
                                     // of their material (VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM)
    std::optional<core::DateTime> baixaDivergencia;   // DATA_BAIXA_DIVERGENCIA
};

struct NotaCriada {
    long long sequencial = 0;
    std::vector<long long> itens;    // SEQUENCIAL_ITEM_ENTRADA (ID_DEVOLUCAO_CLIENTE_ITEM of a return)
    std::optional<long long> nfe;    // ID_NOTA_FISCAL
    std::optional<long long> devolucao;
    std::string chaveAcesso;
    double totalProdutos = 0, valorTotal = 0;
};

class Fixture {
public:
    explicit Fixture(db::sqlite::Session& session);
    explicit Fixture(db::Database& database);

    int empresa(Empresa e = {});
    long long fornecedor(Fornecedor f = {});
    long long cliente(Cliente c = {});
    long long material(Material m = {});
    long long categoria(Categoria c = {});
    NotaCriada nota(Nota n = {});

    // Lets a user see a company (VELTA.USUARIO_EMPRESA).
    void permitirEmpresa(const std::string& usuario, int empresa);

    db::sqlite::Session& session() { return s_; }

private:
    db::sqlite::Session& s_;
    int ultimaEmpresa_ = 0;
    long long ultimoFornecedor_ = 0, ultimaCategoria_ = 0;
    long long proximoDocumento_ = 1;
};

} // namespace suitedb::testing
