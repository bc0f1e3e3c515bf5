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
    bool pessoaFisica = false;      // entity type "F" (else "J")
    long long codigoEmpenho = 0;    // CODIGO_EMPENHO, 0: Null
    std::string situacao = "A";     // A active, I inactive, B blocked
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
    bool loteValidade = false;      // UTILIZA_LOTE_VALIDADE 'S'
    int familia = 0;                // CODIGO_FAMILIA, 0: Null
};

// A fiscal class (NCM) with its PIS/COFINS rules for suppliers of one kind
// of person and a CFOP and situation code.
struct RegraPisCofins {
    bool pessoaFisica = false;      // VELTA_FIS.CLASSIFICACAO_FISCAL_PC_FISICA, else ..._PC
    int cfop = 1102;                // 0: Null
    std::string situacao = "50";
    double aliquotaPis = 1.65, aliquotaCofins = 7.6;
};

struct ClassificacaoFiscal {
    std::string ncm = "8481.80.99";  // as typed, punctuation included
    std::string descricao;           // "" : "CLASSE FISCAL <id>"
    std::vector<RegraPisCofins> regras;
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
    int obrigatorioTituloPagar = 0;      // the invoice's titles must add up to its total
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

// Payable titles (VELTA_FIN.TITULO_PAGAR) and what hangs on them.
struct TituloPagar {
    int empresa = 0;                 // 0: the last company made (one is made when none)
    long long fornecedor = 0;        // 0: the last supplier made (one is made when none)
    long long nota = 0;              // SEQUENCIAL_NOTA_ENTRADA, 0: none
    std::string numero;              // "" : "TP-<key>"
    long long especie = 1;           // SEQUENCIAL_ESPECIE_TITULO (1 DUP, 2 NF, 3 BOL)
    std::string origem = "M";
    double valor = 100;
    int indice = 1;
    core::DateTime emissao = 0;      // 0: the server's today
    std::optional<core::DateTime> vencimento;   // both due dates; unset: issue + 30 days
    bool semVencimento = false;      // no due dates at all
    double multa = 0, moraDiaria = 0, valorJuros = 0, desconto = 0, descontoDiario = 0, abatimento = 0,
           taxaBoleto = 0;
    std::string tipoDesconto = "V";  // P percent, V value
    std::optional<core::DateTime> dataDesconto;
};

struct Pagamento {
    double valor = 0;                // VALOR_BRUTO (and VALOR_LIQUIDO)
    core::DateTime data = 0;         // 0: the server's today
    int tipoBaixa = 1;
    long long modalidade = 0;        // ID_TITULO_PAGAR_MODALIDADE, 0: none
    int moeda = 1;                   // MOEDA_PAGAMENTO
    std::string documento;           // "" : no bank movement; else a movement of this document
    bool conciliado = false;         // the movement's SITUACAO 'C'
};

// An invoice payment (VELTA_FIN.PAGAMENTO_FATURA) or one waiting in the
// approval workflow (VELTA_GER.PAGAMENTO_FATURA_WF).
struct PagamentoFatura {
    double valor = 0;
    core::DateTime data = 0;         // 0: the server's today
    long long notaSaidaDevolucao = 0;   // non-zero: paid by a return of this outgoing invoice number
    bool workflow = false;
};

struct ModalidadeTitulo {
    int banco = 341;                 // CODIGO_BANCO_MODALIDADE
    std::string modalidade = "30";
    std::string descricao;           // "" : the bank's own description of the code (VELTA_FIN.MODALIDADE_PAGAMENTO_BANCO)
    double valor = 0;                // 0: the title's value
    int bancoFornecedor = 0;         // 0: Null
    std::string codigoBarra;
    std::string tipoChave, chavePix;
    long long tipoCodBar = 0;
};

// One field of a bar-code type's map (VELTA_FIN.CONFIG_BOLETO).
struct CampoBoleto {
    int tipo = 0;                    // 0 bar code, 1 typed line
    int ordem = 1;
    std::string nomeCampo;
    int posicao = 1, tamanho = 1;
    std::string descricao;           // "" : the column's name
};

struct Banco {
    int codigo = 341;
    std::string nome;                // "" : "BANCO <code>"
    std::string leiautePagfor = "CNAB 240";
};
// ---- Outgoing electronic documents (the NF-e text) -----------------------------
struct EntidadeNFe {
    std::string nome;               // "" : "ENTIDADE TESTE <id>"
    std::string cpfCnpj;            // "" : a valid CNPJ (masked)
    std::string tipoPessoa = "J";
    std::string uf = "SP";
    std::string inscricaoEstadual;
    std::vector<std::string> emailsFaturamento;   // VELTA_VEN.ENTIDADE_EMAIL of type 'FA'
    // The address ("" / 0: Null).
    std::string endereco = "RUA DAS PALMEIRAS";
    std::string numero = "100";
    std::string complemento;
    std::string bairro = "CENTRO";
    int codigoMunicipio = 0;        // IBGE
    std::string cidade = "CIDADE TESTE";
    std::string cep = "01310-100";
    std::string telefone = "(11) 3333-4444";
};
struct ItemNFe {
    std::string codigo = "P001";
    std::string descricao = "PRODUTO TESTE";
    std::string ncm = "84818099";
    int cfop = 5102;
    std::string unidade = "UN";
    double quantidade = 1, valorUnitario = 100;
    std::string cstIcms = "00";     // "" : Null
    double aliquotaIcms = 18;
    std::string numeroDrawnback;    // the item's own drawback number
    long long itemPedido = 0;       // SEQUENCIAL_ITEM_PEDIDO
};
struct NotaNFe {
    int empresa = 0;                // 0: the last company made (one is made when none)
    long long destinatario = 0;     // entity; 0 makes one
    long long numero = 0;           // 0: the next number
    std::string serie = "1";
    int tipoDocumento = 1;          // 1 outgoing, 0 incoming
    std::string origem = "A";
    long long categoria = 0;        // CATEGORIA (order or incoming category), 0: Null
    std::string situacao = "P";
    std::string formaPagamento;     // FORMA_PAGAMENTO_SEFAZ, "" : Null
    int presenca = 9;               // PRESENCA_COMPRADOR
    core::DateTime emissao = 0;     // 0: 15/03/2024
    std::vector<ItemNFe> itens = {ItemNFe{}};
};
struct NFeCriada {
    long long id = 0;
    std::vector<long long> itens;   // ID_ITEM_NOTA
    std::string chaveAcesso;
};
// ---- end of the outgoing electronic documents ----------------------------------
// ---- Lots of an item's products ------------------------------------------------
struct Produto {
    long long material = 0;          // required
    std::string codigo;              // "" : "P<key>"
    std::string descricao;           // "" : the material's description
    std::string unidade;             // "" : the material's unit
    double fatorConversao = 1;       // quantity of the material in one unit of the product
    std::optional<double> quantidadeCaixa;
};
// A lot announced by a purchase-order item (no entry item yet).
struct LoteCompra {
    long long itemCompra = 0;        // ID_ITEM_COMPRA
    long long produto = 0;           // SEQUENCIAL_PRODUTO
    double quantidade = 0;
    std::string documento, referencia, numeroLoteFabrica;
    std::optional<core::DateTime> validade;
};
// ---- end of the lots -------------------------------------------------------------

// ---- CT-e (the CT-e text) --------------------------------------------------------
// A CT-e of a company with its parties (entities) and its start and end
// cities; the groups (documents, vehicles, drivers ...) are added as rows
// with Fixture::linha.
struct CTeFixture {
    int empresa = 0;                // 0: the last company made (one is made when none)
    std::string versao = "3.00";    // VERSAO_MODAL
    int tipo = 0;                   // TIPO_CTE
    int tipoServico = 0;            // TIPO_SERVICO
    long long numero = 0;           // 0: the next number
    int tomadorPapel = 0;           // TOMADOR_PAPEL
    long long remetente = 0;        // 0 makes one
    long long destinatario = 0;     // 0 makes one
    long long tomador = 0;          // ID_TOMADOR (role 4), 0: Null
    std::string ufInicio = "SP", ufFim = "PR";
    std::string cst = "00";         // CST_ICMS, "" : Null
    double base = 1500, aliquota = 12, valorIcms = 180;
    std::optional<double> reducao;  // REDUCAO_BASE_ICMS
    double valorServico = 1500;
    core::DateTime emissao = 0;     // 0: 15/03/2024 10:30
};
struct CTeCriado {
    long long id = 0;
    std::string chaveAcesso;
};
// ---- end of the CT-e --------------------------------------------------------------

class Fixture {
public:
    explicit Fixture(db::sqlite::Session& session);
    explicit Fixture(db::Database& database);

    int empresa(Empresa e = {});
    long long fornecedor(Fornecedor f = {});
    long long cliente(Cliente c = {});
    long long material(Material m = {});
    // The class's id; its rules get keys in the order given.
    long long classificacaoFiscal(ClassificacaoFiscal c = {});
    long long categoria(Categoria c = {});
    NotaCriada nota(Nota n = {});

    // Lets a user see a company (VELTA.USUARIO_EMPRESA).
    void permitirEmpresa(const std::string& usuario, int empresa);
    // A company's materials parameters: the suffix of its invoice titles'
    // numbers ("" : Null) and their default species (0: none).
    void parametroMateriais(int empresa, const std::string& complementoTitulo, long long especieDefault = 0);

    // Payable titles: a title (its key), its payments (the database's rules
    // settle it), reversals, modalities, occurrences and approval steps; banks
    // with bar-code types and their field maps.
    long long titulo(TituloPagar t = {});
    long long pagamento(long long titulo, Pagamento p);
    long long estorno(long long pagamento, double valor, core::DateTime data = 0);
    long long pagamentoFatura(long long titulo, PagamentoFatura p);
    // A rejected ('R') or paid ('O') electronic payment of a modality row.
    long long retornoPagamentoEletronico(long long titulo, long long modalidade, const std::string& retorno);
    long long modalidade(long long titulo, ModalidadeTitulo m = {});
    long long ocorrencia(long long titulo, long long tipo, const std::string& complemento);
    void aprovacao(long long titulo, const std::string& tipo);
    int banco(Banco b = {});
    long long tipoCodBar(int banco, const std::string& descricao, bool padrao, const std::vector<CampoBoleto>& campos);

    db::sqlite::Session& session() { return s_; }

    // ---- Outgoing electronic documents (the NF-e text) -------------------------
    long long entidade(EntidadeNFe e = {});
    NFeCriada nfe(NotaNFe n = {});
    // An order category with an intermediary (CNPJ and the seller's profile; "" : Null).
    long long categoriaPedido(const std::string& cnpjIntermediador = {}, const std::string& perfil = {});
    // The validity rows of technical notes 2020.005 and 2020.006 for every
    // company, model and environment (the dates of force of the national rules).
    void vigenciasNotasTecnicasNFe();
    // A company-specific date of force of a technical note.
    void vigenciaNotaTecnica(const std::string& codigo, int empresa, core::DateTime data);
    // A row of a table of the NF-e text: columns and values, bound.
    void linha(const std::string& tabela, const std::vector<std::string>& colunas,
               const std::vector<core::Variant>& valores);
    // ---- end of the outgoing electronic documents -------------------------------

    // ---- CT-e -----------------------------------------------------------------------
    // A city of VELTA_FIN.CIDADE (its id).
    long long cidade(const std::string& nome, const std::string& uf, int codigoIbge);
    CTeCriado cte(CTeFixture c = {});
    // ---- end of the CT-e -------------------------------------------------------------

    // ---- Lots: families, products, purchase orders and their lots ---------------
    // A material family; `loteValidadeCompra` 1: its lots come from purchase orders.
    int familia(int loteValidadeCompra = 0);
    long long produto(Produto p);
    // A purchase order of the invoice's company and supplier with one item of
    // the material, delivered by the invoice; the item's ID_ITEM_COMPRA.
    long long itemCompra(long long nota, long long material, double quantidade = 0);
    long long loteCompra(LoteCompra l);
    // Part of a lot transferred into an entry item.
    void loteTransferido(long long lote, long long itemEntrada, double quantidade);
    // ---- end of the lots --------------------------------------------------------

private:
    // A bank movement on the fixture's one account (agency 1234 of bank 341).
    long long movimentoBancario(const std::string& documento, double valor, core::DateTime dia, bool conciliado);
    db::sqlite::Session& s_;
    int ultimaEmpresa_ = 0;
    long long ultimoFornecedor_ = 0, ultimaCategoria_ = 0;
    long long proximoDocumento_ = 1;
};

} // namespace suitedb::testing
