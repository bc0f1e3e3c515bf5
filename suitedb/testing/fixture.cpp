/*
 * Fills a test database with the rows a test needs, from companies, parties and materials to whole
 * invoices with their items. Each maker takes a struct, replaces what was left blank or zero with
 * generated values, inserts through the one session in s_ and returns the new keys. Companies,
 * suppliers and entry categories are remembered as they are made, and a later invoice that names
 * none takes the last one or makes its own. An entry invoice is calculated before it is written,
 * because its header carries totals of the items. Its tax generation, when asked for, comes after
 * all of its rows.
 */
#include "suitedb/testing/fixture.h"

#include "core/errors.h"
#include "core/round.h"
#include "core/utf.h"
#include "db/database.h"
#include "suitedb/demo/dados.h"
#include "suitedb/documentos.h"
#include "suitedb/packages/nota_entrada.h"

namespace suitedb::testing {

namespace {

using core::Variant;

// Turns empty text into a null value, so an optional column left blank in a struct is stored as
// NULL and not as an empty string.
Variant texto(const std::string& s) { return s.empty() ? Variant() : Variant(s); }
Variant data(core::DateTime d) { return Variant::dateTime(d); }

// Next free key for a table numbered by its own maximum: 41 gives 42, and an empty table, whose
// MAX is null, gives 1. Nothing is reserved, so the row must be inserted before the next call or
// both get the same number.
long long maisUm(db::sqlite::Session& s, const std::string& sql) {
    auto v = s.selectValue(sql);
    return v.isNull() ? 1 : static_cast<long long>(v.toDouble()) + 1;
}

} // namespace

Fixture::Fixture(db::sqlite::Session& session) : s_(session) {}
Fixture::Fixture(db::Database& database) : s_(database.session()) {}

// A code of zero asks for the next free one; any other code is used as given, with no check that
// it is still unused.
int Fixture::empresa(Empresa e) {
    int codigo = e.codigo ? e.codigo : static_cast<int>(maisUm(s_, "SELECT MAX(CODIGO_EMPRESA) FROM VELTA_FIS.EMPRESA"));
    // The seed comes from the code alone (company 3 seeds with 23757), which ties the generated
    // CNPJ to the company and not to the order of the calls. The cast comes first so that the
    // product is formed in 64 bits.
    demo::Random r(static_cast<std::uint64_t>(codigo) * 7919);
    std::string cnpj = e.cnpj.empty() ? demo::mascaraCnpj(demo::cnpjDigitos(r)) : e.cnpj;
    std::string razao = e.razaoSocial.empty() ? "EMPRESA TESTE " + std::to_string(codigo) : e.razaoSocial;
    s_.execute("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, UF, CIDADE, "
               "RAMO_ATIVIDADE, ATIVA) VALUES (:1, :2, :3, :4, :5, :6, :7, 1)",
               {Variant(codigo), razao, razao, cnpj, e.uf, Variant("CIDADE TESTE"), e.ramoAtividade});
    // A non-zero matriz records the new company as a branch of that one; zero leaves it without a
    // link.
    if (e.matriz)
        s_.execute("INSERT INTO VELTA_FIS.FILIAL (CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL) VALUES (:1, :2)",
                   {Variant(e.matriz), Variant(codigo)});
    // Grants access to the user this session is logged in as, so a test that wants a company out
    // of that user's reach must turn permitirDemo off.
    if (e.permitirDemo) permitirEmpresa(s_.state().user, codigo);
    // nota() and nfe() fall back to this company when they are given none. An explicit code is
    // remembered as well.
    ultimaEmpresa_ = codigo;
    return codigo;
}

// Names are stored in upper case, and the lookup uses the same form, so "demo" and "DEMO" count as
// one user.
void Fixture::permitirEmpresa(const std::string& usuario, int empresa) {
    std::string u = core::upper(usuario);
    auto ja = s_.selectValue("SELECT COUNT(*) FROM VELTA.USUARIO_EMPRESA WHERE USERNAME = :1 AND CODIGO_EMPRESA = :2",
                             {u, Variant(empresa)});
    // The pair is already there: a repeated grant returns here and adds no second row.
    if (!ja.isNull() && ja.toInt() > 0) return;
    s_.execute("INSERT INTO VELTA.USUARIO_EMPRESA (USERNAME, CODIGO_EMPRESA) VALUES (:1, :2)", {u, Variant(empresa)});
}

// Replaces the company's settings: the old row goes first, so calling this again changes the
// values and does not leave two rows for one company. An empty complement is stored as NULL, but a
// default of zero is stored as zero.
void Fixture::parametroMateriais(int empresa, const std::string& complementoTitulo, long long especieDefault) {
    s_.execute("DELETE FROM VELTA_MAT.PARAMETRO_MATERIAIS WHERE CODIGO_EMPRESA = :1", {Variant(empresa)});
    s_.execute("INSERT INTO VELTA_MAT.PARAMETRO_MATERIAIS (CODIGO_EMPRESA, COMPLEMENTO_TITULO, SEQUENCIAL_ESPECIE_DEFAULT) "
               "VALUES (:1, :2, :3)",
               {Variant(empresa), texto(complementoTitulo), Variant(especieDefault)});
}

// Writes two rows under separate keys, the general entity and then the supplier that points at it
// through ID_ENTIDADE. The value returned is the supplier's code, not the entity's key.
long long Fixture::fornecedor(Fornecedor f) {
    long long codigo = s_.nextVal("VELTA_MAT.SQ_FORNECEDOR");
    demo::Random r(static_cast<std::uint64_t>(codigo) * 104729);
    std::string cnpj = f.cnpj.empty() ? demo::mascaraCnpj(demo::cnpjDigitos(r)) : f.cnpj;
    std::string razao = f.razaoSocial.empty() ? "FORNECEDOR TESTE " + std::to_string(codigo) : f.razaoSocial;
    long long ent = s_.nextVal("VELTA_VEN.SQ_ENTIDADE");
    // Six values fill eight columns: :1 serves as both key and code, and :4 puts the same letter
    // in both type columns.
    s_.execute("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, TIPO_PESSOA, TIPO_ENTIDADE, UF, "
               "SIMPLES_NACIONAL) VALUES (:1, :1, :2, :3, :4, :4, :5, :6)",
               {Variant(ent), razao, cnpj, std::string(f.pessoaFisica ? "F" : "J"), f.uf,
                Variant(f.simplesNacional ? 1 : 0)});
    s_.execute("INSERT INTO VELTA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, ID_ENTIDADE, RAZAO_SOCIAL, CGC, UF, "
               "FORMA_CALCULO_DIFAL, SITUACAO, CODIGO_EMPENHO) VALUES (:1, :2, :3, :4, :5, :6, :7, :8)",
               {Variant(codigo), Variant(ent), razao, cnpj, f.uf, texto(f.formaCalculoDifal), f.situacao,
                f.codigoEmpenho ? Variant(f.codigoEmpenho) : Variant()});
    ultimoFornecedor_ = codigo;
    return codigo;
}

// Built like a supplier, as an entity plus the customer row that refers to it, but always as type
// 'J'. The code is not remembered, so each return that names no customer gets a new one from
// nota().
long long Fixture::cliente(Cliente c) {
    long long codigo = s_.nextVal("VELTA_FIN.SQ_CLIENTE");
    demo::Random r(static_cast<std::uint64_t>(codigo) * 15485863);
    std::string cnpj = c.cnpj.empty() ? demo::mascaraCnpj(demo::cnpjDigitos(r)) : c.cnpj;
    std::string razao = c.razaoSocial.empty() ? "CLIENTE TESTE " + std::to_string(codigo) : c.razaoSocial;
    long long ent = s_.nextVal("VELTA_VEN.SQ_ENTIDADE");
    s_.execute("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, TIPO_PESSOA, TIPO_ENTIDADE, UF) "
               "VALUES (:1, :1, :2, :3, 'J', 'J', :4)",
               {Variant(ent), razao, cnpj, c.uf});
    s_.execute("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, CGC, UF, CONSUMIDOR_FINAL) "
               "VALUES (:1, :2, :3, :4, :5, :6)",
               {Variant(codigo), Variant(ent), razao, cnpj, c.uf, Variant(c.consumidorFinal ? 1 : 0)});
    return codigo;
}

// Only the returned code identifies the new material: it is not remembered, and two invoice items
// that leave theirs at zero get two different materials. Pass the code in both to have them share
// one.
long long Fixture::material(Material m) {
    long long codigo = s_.nextVal("VELTA_MAT.SQ_MATERIAL");
    std::string d = m.descricao.empty() ? "MATERIAL TESTE " + std::to_string(codigo) : m.descricao;
    s_.execute("INSERT INTO VELTA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, CODIGO_UNIDADE_MEDIDA, NCM, ATIVO, "
               "UTILIZA_LOTE_VALIDADE, CODIGO_FAMILIA) VALUES (:1, :2, :3, :4, 1, :5, :6)",
               {Variant(codigo), d, m.unidade, texto(m.ncm), std::string(m.loteValidade ? "S" : "N"),
                m.familia ? Variant(m.familia) : Variant()});
    return codigo;
}

// Writes the classification and then its rules. Each rule goes to one of two tables, depending on
// whether it is for a natural person, so one classification can have rows in both.
long long Fixture::classificacaoFiscal(ClassificacaoFiscal c) {
    const long long id = s_.nextVal("VELTA_FIS.SQ_CLASSIFICACAO_FISCAL");
    const std::string d = c.descricao.empty() ? "CLASSE FISCAL " + std::to_string(id) : c.descricao;
    s_.execute("INSERT INTO VELTA_FIS.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, CODIGO_CLASSIFICACAO, CODIGO_NCM, "
               "DESCRICAO) VALUES (:1, :1, :2, :3)",
               {Variant(id), c.ncm, d});
    for (const auto& r : c.regras) {
        // Table and column names cannot be bound as parameters, so they are picked from these
        // literals and joined into the SQL; the values are still bound.
        const char* tabela = r.pessoaFisica ? "VELTA_FIS.CLASSIFICACAO_FISCAL_PC_FISICA" : "VELTA_FIS.CLASSIFICACAO_FISCAL_PC";
        const char* chave = r.pessoaFisica ? "ID_CLASSIFICACAO_FISCAL_PC_FIS" : "ID_CLASSIFICACAO_FISCAL_PC";
        // Read again for every rule, because the previous turn may have added a row to the same
        // table. NVL makes the first key of an empty table 1.
        const Variant proxima = s_.selectValue(std::string("SELECT NVL(MAX(") + chave + "), 0) + 1 FROM " + tabela);
        // A CFOP of zero is stored as NULL, which leaves the rule without an operation code, while
        // rates of zero are kept as zero.
        s_.execute(std::string("INSERT INTO ") + tabela + " (" + chave +
                       ", ID_CLASSIFICACAO_FISCAL, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_PIS_COFINS, "
                       "ALIQUOTA_PIS, ALIQUOTA_COFINS) VALUES (:1, :2, :3, :4, :5, :6)",
                   {proxima, Variant(id), r.cfop ? Variant(r.cfop) : Variant(), texto(r.situacao),
                    Variant(r.aliquotaPis), Variant(r.aliquotaCofins)});
    }
    return id;
}

// The new category becomes the default for later invoices, so make a special one last, or pass its
// code explicitly.
long long Fixture::categoria(Categoria c) {
    long long codigo = s_.nextVal("VELTA_MAT.SQ_CATEGORIA_NOTA_ENTRADA");
    s_.execute("INSERT INTO VELTA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, ATIVA, "
               "UTILIZA_PERMISSAO_USUARIO, ATUALIZA_ESTOQUE_ENTRADA, IMPRIME_NOTA_DEVOLUCAO, DEVOLUCAO, FRETE, "
               "SERVICOS, ID_MODELO_DOCUMENTO_EFD, OBRIGATORIO_TITULO_PAGAR) VALUES (:1, :2, 1, :3, :4, :5, :6, :7, "
               ":8, 6, :9)",
               {Variant(codigo), c.descricao, Variant(c.utilizaPermissaoUsuario), c.atualizaEstoqueEntrada,
                Variant(c.imprimeNotaDevolucao), Variant(c.devolucao), Variant(c.frete), Variant(c.servicos),
                Variant(c.obrigatorioTituloPagar)});
    // The users are written whether or not utilizaPermissaoUsuario is set, in upper case as in
    // permitirEmpresa(). An empty list writes no rows.
    for (const auto& u : c.usuarios)
        s_.execute("INSERT INTO VELTA_MAT.CATEGORIA_ENTRADA_USUARIO (SEQUENCIAL_CATEGORIA_ENTRADA, USUARIO) "
                   "VALUES (:1, :2)",
                   {Variant(codigo), core::upper(u)});
    ultimaCategoria_ = codigo;
    return codigo;
}

// Creates an entry invoice, or a customer's return when devolucao is set. Steps depend on each
// other: parties and dates are settled, items calculated, the electronic document written if
// wanted, then the header, and last the item rows that refer to both.
NotaCriada Fixture::nota(Nota n) {
    NotaCriada out;
    // Each of these three takes the given code, else the last one made, else makes a new one,
    // which then becomes the default for the next invoice. A return goes through the supplier step
    // too, although its header stores no supplier.
    int emp = n.empresa ? n.empresa : (ultimaEmpresa_ ? ultimaEmpresa_ : empresa());
    long long forn = n.fornecedor ? n.fornecedor : (ultimoFornecedor_ ? ultimoFornecedor_ : fornecedor());
    long long cat = n.categoria ? n.categoria : (ultimaCategoria_ ? ultimaCategoria_ : categoria());
    long long cli = n.cliente;
    if (n.devolucao && !cli) cli = cliente();
    // The counter is shared with nfe(), so automatic numbers do not repeat between the two kinds
    // of document. It moves only when it is used: an explicit number leaves it alone and is not
    // skipped later.
    long long numero = n.numero ? n.numero : proximoDocumento_++;
    // Missing dates cascade: issue defaults to the server's current day, entry to issue, and book
    // to entry. With only an entry date given, issue is today and the book date follows the entry.
    core::DateTime emissao = n.emissao ? n.emissao : core::dateOf(s_.serverNow());
    core::DateTime entrada = n.entrada ? n.entrada : emissao;
    core::DateTime livro = n.livro ? n.livro : entrada;
    // Taken well before the header is inserted, since the access key is derived from it and the
    // electronic document's row refers to it.
    out.sequencial = s_.nextVal("VELTA_MAT.SQ_NOTA_ENTRADA");

    // Items first: the invoice's totals are theirs.
    struct Linha { long long material; tributacao::ValoresItem v; tributacao::EntradaItem e; };
    // Keeps each item's input beside its calculated values, so the totals and the rows written
    // further down come from a single calculation.
    std::vector<Linha> linhas;
    double ipi = 0, st = 0;
    for (const auto& it : n.itens) {
        tributacao::EntradaItem e = it.valores;
        if (n.devolucao) e.valorDesconto = 0;   // returned at the price it was sold
        // A missing material is created here, before any invoice row. The calculation uses the
        // local copy, so a return's cleared discount is already in effect.
        Linha l{it.material ? it.material : material(), tributacao::calculaItem(e), e};
        out.totalProdutos += l.v.valorMercadoria;
        ipi += l.v.valorIpi;
        st += l.v.valorIcmsSt;
        linhas.push_back(l);
    }
    out.totalProdutos = core::roundTo(out.totalProdutos, 2);
    // IPI and ST enter unrounded and only the result is rounded. Products 100.00, discount 5,
    // freight 10, expenses 2, IPI 4 and ST 3 give 114.00. Item discounts are not subtracted here;
    // descontos is the header's own figure.
    out.valorTotal = core::roundTo(out.totalProdutos - n.descontos + n.frete + n.despesasAcessorias + ipi + st, 2);

    // The party's state; a customer return's document is the company's own.
    auto uf = n.devolucao
                  ? s_.selectValue("SELECT UF FROM VELTA_FIN.CLIENTE WHERE CODIGO_CLIENTE = :1", {Variant(cli)})
                  : s_.selectValue("SELECT UF FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1", {Variant(forn)});
    // The issuer is the company itself on a return and the supplier otherwise; its CNPJ and state
    // go into the access key. Without nfe the key stays empty, is stored as NULL, and out.nfe has
    // no value.
    if (n.nfe) {
        auto emissor = n.devolucao
                           ? s_.query("SELECT CGC, UF FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1", {Variant(emp)})
                           : s_.query("SELECT CGC, UF FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                                      {Variant(forn)});
        Variant cnpj = emissor.rows.empty() ? Variant() : emissor.rows[0][0];
        auto cuf = s_.selectValue("SELECT CODIGO_ORGAO_SEFAZ FROM VELTA_MAT.ESTADO WHERE UF = :1",
                                  {emissor.rows.empty() ? Variant() : emissor.rows[0][1]});
        auto p = core::decodeDate(emissao);
        int serie = 0;
        // Keeps only the digits of the series, in order: "A12" gives 12, and a series with no
        // digits gives 0. The rows still store the original text.
        for (char c : n.serie) serie = c >= '0' && c <= '9' ? serie * 10 + (c - '0') : serie;
        // 35 is used when the issuer's state has no code in the table. The last argument varies
        // with the invoice, for example 15 gives 105, and the remainder holds it to eight digits
        // at most.
        out.chaveAcesso = chaveAcesso(cuf.isNull() ? 35 : cuf.toInt(), p.year, p.month, cnpj.toString(), 55, serie,
                                      numero, 1, out.sequencial * 7 % 100000000);
        // The two rows refer to each other: this one stores the entry's key, and the entry header
        // stores this key. Both numbers are therefore known before either row is inserted.
        out.nfe = s_.nextVal("VELTA_NFE.SQ_NOTA_FISCAL");
        s_.execute("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, "
                   "ESPECIE, SITUACAO, FORMA_EMISSAO, EMITENTE, CHAVE_ACESSO, DATA_EMISSAO, SEQUENCIAL_NOTA_ENTRADA, "
                   "USUARIO_CRIACAO, DATA_CRIACAO, TIPO_DOCUMENTO) "
                   "VALUES (:1, :2, :3, :4, :5, :6, 1, :7, :8, :9, :10, USER, SYSDATE, 0)",
                   {Variant(*out.nfe), Variant(emp), Variant(numero), n.serie, n.especie, n.situacaoNfe,
                    Variant(n.devolucao ? 1 : n.emitente), out.chaveAcesso, data(emissao), Variant(out.sequencial)});
    }
    // A return is stored with origin 'D', whatever n.origem says, and with a customer but no
    // supplier. An ordinary entry has its supplier, and also keeps a customer if one was given.
    // IPI and ST are rounded here for their own columns.
    s_.execute(
        "INSERT INTO VELTA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, "
        "DATA_EMISSAO, DATA_ENTRADA, DATA_LIVRO, SITUACAO, ORIGEM, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_FORNECEDOR, "
        "CODIGO_CLIENTE, CODIGO_INDICE, TOTAL_PRODUTOS, DESCONTOS, FRETE, DESPESAS_ACESSORIAS, VALOR_IPI, "
        "SUBSTITUICAO_ICMS, VALOR_TOTAL, UF, CHAVE_ACESSO_NFE, ID_MODELO_DOCUMENTO_EFD, ID_NOTA_FISCAL, "
        "DATA_BAIXA_DIVERGENCIA) "
        "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :11, :12, :13, 1, :14, :15, :16, :17, :18, :19, :20, :21, "
        ":22, :23, :24, :25)",
        {Variant(out.sequencial), Variant(emp), Variant(numero), n.serie, n.especie, data(emissao), data(entrada),
         data(livro), n.situacao, n.devolucao ? std::string("D") : n.origem, Variant(cat),
         n.devolucao ? Variant() : Variant(forn), cli ? Variant(cli) : Variant(), Variant(out.totalProdutos),
         Variant(n.descontos), Variant(n.frete), Variant(n.despesasAcessorias), Variant(core::roundTo(ipi, 2)),
         Variant(core::roundTo(st, 2)), Variant(out.valorTotal), uf, texto(out.chaveAcesso),
         Variant(n.nfe ? 6 : 1), out.nfe ? Variant(*out.nfe) : Variant(),
         n.baixaDivergencia ? data(*n.baixaDivergencia) : Variant()});

    // Both item statements are prepared once, outside the loop, and bound anew for each item.
    auto itemNota = s_.prepare("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, NCM, CFOP, "
                               "QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) VALUES (:1, :2, :3, :4, :5, :6, :7, :8)");
    // Several parameters fill more than one column: :6 is the quantity in all three quantity
    // columns, and :7 the unit value in two. Unit and NCM are read from the material through :3.
    // The order of the list given to bindAll must follow these 35 numbers, so a new column is
    // easiest to add at the end.
    auto item = s_.prepare(
        "INSERT INTO VELTA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
        "CODIGO_UNIDADE_MEDIDA, ID_ITEM_NOTA, CODIGO_NATUREZA_OPERACAO, QUANTIDADE, QUANTIDADE_CONVERSAO, QUANTIDADE_UND, "
        "VALOR_UNITARIO, VALOR_UNITARIO_ITEM, VALOR_DESCONTO_ITEM, VALOR_MERCADORIA, VALOR_TOTAL, "
        "CODIGO_SITUACAO_TRIBUTARIA, ICMS, REDUCAO_ICMS, BASE_CALCULO_ICMS, VALOR_ICMS_NFE, "
        "BASE_CALCULO_ICMS_ST, ALIQUOTA_ICMS_ST, VALOR_ICMS_ST, SITUACAO_TRIBUTARIA_IPI, IPI, BASE_CALCULO_IPI, "
        "VALOR_IPI, VALOR_IPI_NFE, SITUACAO_TRIBUTARIA_PIS, SITUACAO_TRIBUTARIA_COFINS, ALIQUOTA_PERCENTUAL_PIS, "
        "ALIQUOTA_PIS, ALIQUOTA_PERCENTUAL_COFINS, ALIQUOTA_COFINS, BASE_CALCULO_PIS, BASE_CALCULO_COFINS, "
        "VALOR_PIS_NFE, VALOR_COFINS_NFE, ALIQUOTA_ISS, BASE_CALCULO_ISS, VALOR_ISS, DIFERENCIAL_ALIQUOTA, "
        "BASE_DIFERENCIAL_ALIQUOTA, VALOR_DIFERENCIAL_ALIQUOTA, NCM) "
        "VALUES (:1, :2, :3, (SELECT CODIGO_UNIDADE_MEDIDA FROM VELTA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :3), :4, "
        ":5, :6, :6, :6, :7, :7, :8, :9, :10, :11, :12, :13, :14, :15, :16, :17, :18, :19, :20, :21, :22, :22, :23, "
        ":23, :24, :24, :25, :25, :26, :27, :28, :29, :30, :31, :32, :33, :34, :35, "
        "(SELECT NCM FROM VELTA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :3))");
    long long devolucaoNota = 0;
    // Return items hang from a chain of rows: the return, then the link to an outgoing invoice,
    // then the items. The first two levels are written once here, before the item loop needs
    // devolucaoNota.
    if (n.devolucao) {
        out.devolucao = s_.nextVal("VELTA_VEN.SQ_DEVOLUCAO_CLIENTE");
        s_.execute("INSERT INTO VELTA_VEN.DEVOLUCAO_CLIENTE (ID_DEVOLUCAO_CLIENTE, SEQUENCIAL_NOTA_ENTRADA, "
                   "CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_DEVOLUCAO) VALUES (:1, :2, :3, :4, :5)",
                   {Variant(*out.devolucao), Variant(out.sequencial), Variant(emp), Variant(cli), data(entrada)});
        // A return has to point at a sale, so one is made for it with the same number, issue date
        // and total as the return.
        long long saida = s_.nextVal("VELTA_MAT.SQ_NOTA_SAIDA");
        s_.execute("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                   "DATA_SAIDA, CODIGO_CLIENTE, SITUACAO, VALOR_TOTAL) VALUES (:1, :2, :3, '1', :4, :5, 'I', :6)",
                   {Variant(saida), Variant(emp), Variant(numero), data(emissao), Variant(cli), Variant(out.valorTotal)});
        devolucaoNota = s_.nextVal("VELTA_VEN.SQ_DEVOLUCAO_CLIENTE_NOTA");
        s_.execute("INSERT INTO VELTA_VEN.DEVOLUCAO_CLIENTE_NOTA (ID_DEVOLUCAO_CLIENTE_NOTA, ID_DEVOLUCAO_CLIENTE, "
                   "SEQUENCIAL_NOTA_SAIDA) VALUES (:1, :2, :3)",
                   {Variant(devolucaoNota), Variant(*out.devolucao), Variant(saida)});
    }
    int numeroItem = 0;
    for (const auto& l : linhas) {
        const auto& e = l.e;
        const auto& v = l.v;
        // Every item gets this row, even when the invoice has no electronic document;
        // ID_NOTA_FISCAL is then NULL. Both the entry item and the return item refer to it.
        long long idItemNota = s_.nextVal("VELTA_NFE.SQ_ITEM_NOTA");
        // A SQLite statement that has run must be reset before new values can be bound to it.
        itemNota.reset();
        itemNota.bindAll({Variant(idItemNota), out.nfe ? Variant(*out.nfe) : Variant(), Variant(++numeroItem),
                          Variant(), Variant(e.cfop), Variant(e.quantidade), Variant(e.valorUnitario),
                          Variant(v.valorMercadoria)});
        itemNota.execute();
        if (n.devolucao) {
            // A returned item: the material's product (made once) at the price it was sold.
            auto produto = s_.selectValue("SELECT MIN(SEQUENCIAL_PRODUTO) FROM VELTA_VEN.PRODUTO WHERE CODIGO_MATERIAL = :1",
                                          {Variant(l.material)});
            // MIN over no rows is null, which means the material has no product yet. The new one
            // copies its description and unit from the material and is coded from its key, so key
            // 12 becomes P12. A later item of the same material finds it and reuses it.
            if (produto.isNull()) {
                produto = Variant(s_.nextVal("VELTA_VEN.SQ_PRODUTO"));
                s_.execute("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, "
                           "DESCRICAO_FATURAMENTO, CODIGO_UNIDADE_MEDIDA, CODIGO_MATERIAL) SELECT :1, 'P' || :1, "
                           "DESCRICAO, DESCRICAO, CODIGO_UNIDADE_MEDIDA, CODIGO_MATERIAL FROM VELTA_MAT.MATERIAL "
                           "WHERE CODIGO_MATERIAL = :2",
                           {produto, Variant(l.material)});
            }
            long long idItem = s_.nextVal("VELTA_VEN.SQ_DEVOLUCAO_CLIENTE_ITEM");
            // One situation code, :20, serves both PIS and COFINS, and the weight is written as
            // zero. The amounts are those calculated before the header was written.
            s_.execute("INSERT INTO VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM (ID_DEVOLUCAO_CLIENTE_ITEM, ID_DEVOLUCAO_CLIENTE_NOTA, "
                       "SEQUENCIAL_PRODUTO, ID_ITEM_NOTA, QUANTIDADE, PESO, VALOR_UNITARIO, CODIGO_NATUREZA_OPERACAO, "
                       "SITUACAO_TRIBUTARIA_ICMS, ALIQUOTA_ICMS_NFE, BASE_CALCULO_ICMS, REDUCAO_BASE_ICMS, VALOR_ICMS_NFE, "
                       "BASE_CALCULO_ICMS_ST, ALIQUOTA_ICMS_ST, VALOR_ICMS_ST, SITUACAO_TRIBUTARIA_IPI, ALIQUOTA_IPI_NFE, "
                       "BASE_CALCULO_IPI, VALOR_IPI_NFE, SITUACAO_TRIBUTARIA_PIS, SITUACAO_TRIBUTARIA_COFINS, "
                       "ALIQUOTA_PERCENTUAL_PIS, ALIQUOTA_PERCENTUAL_COFINS, BASE_CALCULO_PIS, BASE_CALCULO_COFINS, "
                       "VALOR_PIS_NFE, VALOR_COFINS_NFE) VALUES (:1, :2, :3, :4, :5, 0, :6, :7, :8, :9, :10, :11, :12, "
                       ":13, :14, :15, :16, :17, :18, :19, :20, :20, :21, :22, :23, :23, :24, :25)",
                       {Variant(idItem), Variant(devolucaoNota), produto, Variant(idItemNota), Variant(e.quantidade),
                        Variant(e.valorUnitario), Variant(e.cfop), texto(e.cstIcms), Variant(e.aliquotaIcms),
                        Variant(v.baseIcms), Variant(e.reducaoIcms), Variant(v.valorIcms), Variant(v.baseIcmsSt),
                        Variant(e.aliquotaIcmsSt), Variant(v.valorIcmsSt), texto(e.cstIpi), Variant(e.aliquotaIpi),
                        Variant(v.baseIpi), Variant(v.valorIpi), texto(e.cstPisCofins), Variant(e.aliquotaPis),
                        Variant(e.aliquotaCofins), Variant(v.basePis), Variant(v.valorPis), Variant(v.valorCofins)});
            // For a return, out.itens holds keys of DEVOLUCAO_CLIENTE_ITEM; for other invoices,
            // keys of ITEM_ENTRADA. The continue below is what keeps a return from writing entry
            // items as well.
            out.itens.push_back(idItem);
            continue;
        }
        long long seqItem = s_.nextVal("VELTA_MAT.SQ_ITEM_ENTRADA");
        item.reset();
        item.bindAll({Variant(seqItem), Variant(out.sequencial), Variant(l.material), Variant(idItemNota),
                      Variant(e.cfop), Variant(e.quantidade), Variant(e.valorUnitario), Variant(e.valorDesconto),
                      Variant(v.valorMercadoria), Variant(v.valorTotal), texto(e.cstIcms), Variant(e.aliquotaIcms),
                      Variant(e.reducaoIcms), Variant(v.baseIcms), Variant(v.valorIcms), Variant(v.baseIcmsSt),
                      Variant(e.aliquotaIcmsSt), Variant(v.valorIcmsSt), texto(e.cstIpi), Variant(e.aliquotaIpi),
                      Variant(v.baseIpi), Variant(v.valorIpi), texto(e.cstPisCofins), Variant(e.aliquotaPis),
                      Variant(e.aliquotaCofins), Variant(v.basePis), Variant(v.baseCofins), Variant(v.valorPis),
                      Variant(v.valorCofins), Variant(e.aliquotaIss), Variant(v.baseIss), Variant(v.valorIss),
                      Variant(e.aliquotaDifal), Variant(v.baseDifal), Variant(v.valorDifal)});
        item.execute();
        out.itens.push_back(seqItem);
    }
    // Runs last because it is given only the session and the invoice's key: the header and items
    // have to be in the tables by then.
    if (n.tributacao) packages::geraTributacaoNota(s_, out.sequencial);
    return out;
}

} // namespace suitedb::testing

// ---- Outgoing electronic documents (the NF-e text) -----------------------------

namespace suitedb::testing {

// Unlike the entities made for suppliers and customers, whose code equals their key, this one gets
// 900000 plus the key: key 12 has code 900012. The key is what is returned, and what nfe() expects
// as destinatario.
long long Fixture::entidade(EntidadeNFe e) {
    const long long id = s_.nextVal("VELTA_VEN.SQ_ENTIDADE");
    demo::Random r(static_cast<std::uint64_t>(id) * 104729);
    const std::string doc = e.cpfCnpj.empty() ? demo::mascaraCnpj(demo::cnpjDigitos(r)) : e.cpfCnpj;
    const std::string nome = e.nome.empty() ? "ENTIDADE TESTE " + std::to_string(id) : e.nome;
    s_.execute("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, TIPO_PESSOA, UF, "
               "INSCRICAO_ESTADUAL, ATIVA, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, CODIGO_MUNICIPIO, CIDADE, CEP, "
               "TELEFONE) VALUES (:1, :2, :3, :4, :5, :6, :7, 1, :8, :9, :10, :11, :12, :13, :14, :15)",
               {Variant(id), Variant(900000 + id), nome, doc, e.tipoPessoa, e.uf, texto(e.inscricaoEstadual),
                texto(e.endereco), texto(e.numero), texto(e.complemento), texto(e.bairro),
                e.codigoMunicipio ? Variant(e.codigoMunicipio) : Variant(), texto(e.cidade), texto(e.cep),
                texto(e.telefone)});
    // One row per address, each with its own key and type 'FA'; an empty list leaves the entity
    // without any.
    for (const auto& email : e.emailsFaturamento)
        s_.execute("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                   "VALUES (:1, :2, 'FA', :3)",
                   {Variant(s_.nextVal("VELTA_VEN.SQ_ENTIDADE_EMAIL")), Variant(id), email});
    return id;
}

// The key comes from the table's maximum and not from a sequence. An empty intermediary or profile
// is stored as NULL.
long long Fixture::categoriaPedido(const std::string& cnpjIntermediador, const std::string& perfil) {
    const long long id =
        maisUm(s_, "SELECT MAX(SEQUENCIAL_CATEGORIA_PEDIDO) FROM VELTA_VEN.CATEGORIA_PEDIDO");
    s_.execute("INSERT INTO VELTA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, CNPJ_INTERMEDIADOR, "
               "IDENTIFICACAO_PERFIL) VALUES (:1, :2, :3, :4)",
               {Variant(id), Variant("VENDA TESTE " + std::to_string(id)), texto(cnpjIntermediador), texto(perfil)});
    return id;
}

// Creates an electronic document directly, with no entry invoice behind it. Company, number and
// access key are settled as in nota(), but item values are simply quantity times price, without
// calculaItem().
NFeCriada Fixture::nfe(NotaNFe n) {
    const int emp = n.empresa ? n.empresa : (ultimaEmpresa_ ? ultimaEmpresa_ : empresa());
    // Recipients are not remembered: each document that names none gets a new entity.
    const long long dest = n.destinatario ? n.destinatario : entidade();
    const long long numero = n.numero ? n.numero : proximoDocumento_++;
    // A fixed default date, not the current day as in nota(), so the year and month inside the
    // access key are the same whenever the test runs.
    const core::DateTime emissao = n.emissao ? n.emissao : core::encodeDate(2024, 3, 15);
    auto emissor = s_.query("SELECT CGC, UF FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1", {Variant(emp)});
    Variant cnpj = emissor.rows.empty() ? Variant() : emissor.rows[0][0];
    auto cuf = s_.selectValue("SELECT CODIGO_ORGAO_SEFAZ FROM VELTA_MAT.ESTADO WHERE UF = :1",
                              {emissor.rows.empty() ? Variant() : emissor.rows[0][1]});
    const auto p = core::decodeDate(emissao);
    int serie = 0;
    for (char c : n.serie) serie = c >= '0' && c <= '9' ? serie * 10 + (c - '0') : serie;
    NFeCriada out;
    out.id = s_.nextVal("VELTA_NFE.SQ_NOTA_FISCAL");
    // The last argument is derived from this document's own key, so key 20 gives 140.
    out.chaveAcesso = chaveAcesso(cuf.isNull() ? 35 : cuf.toInt(), p.year, p.month, cnpj.toString(), 55, serie,
                                  numero, 1, static_cast<long long>(out.id * 7 % 100000000));
    // Each line is rounded before it is added, exactly as the item rows below are, so the header
    // equals the sum of its items. Two lines of 1 x 0.333 give 0.66, where rounding the raw sum
    // would give 0.67.
    double total = 0;
    for (const auto& i : n.itens) total += core::roundTo(i.quantidade * i.valorUnitario, 2);
    // A tipoDocumento of 1 is described as a sale and any other as an entry. A zero category and
    // an empty form of payment are stored as NULL.
    s_.execute("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, ESPECIE, "
               "SITUACAO, FORMA_EMISSAO, EMITENTE, CHAVE_ACESSO, DATA_EMISSAO, USUARIO_CRIACAO, DATA_CRIACAO, "
               "TIPO_DOCUMENTO, ORIGEM, ID_ENTIDADE_DEST, CATEGORIA, NATUREZA_OPERACAO, VALOR_TOTAL, "
               "FORMA_PAGAMENTO_SEFAZ, PRESENCA_COMPRADOR) "
               "VALUES (:1, :2, :3, :4, 'NFE', :5, 1, 1, :6, :7, USER, SYSDATE, :8, :9, :10, :11, :12, :13, :14, :15)",
               {Variant(out.id), Variant(emp), Variant(numero), n.serie, n.situacao, out.chaveAcesso, data(emissao),
                Variant(n.tipoDocumento), n.origem, Variant(dest), n.categoria ? Variant(n.categoria) : Variant(),
                Variant(n.tipoDocumento == 1 ? "VENDA DE MERCADORIA" : "ENTRADA DE MERCADORIA"),
                Variant(core::roundTo(total, 2)), texto(n.formaPagamento), Variant(n.presenca)});
    int numeroItem = 0;
    for (const auto& i : n.itens) {
        const long long id = s_.nextVal("VELTA_NFE.SQ_ITEM_NOTA");
        const double valor = core::roundTo(i.quantidade * i.valorUnitario, 2);
        // ICMS amounts need both a situation code and a positive rate. A value of 200.00 at 18
        // gives base 200.00 and tax 36.00; with a rate of zero the code is still stored, but base,
        // rate and tax are NULL.
        const bool comIcms = !i.cstIcms.empty() && i.aliquotaIcms > 0;
        s_.execute("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, "
                   "DESCRICAO, NCM, CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS, BASE_ICMS, "
                   "ALIQUOTA_ICMS, VALOR_ICMS, NUMERO_DRAWNBACK, SEQUENCIAL_ITEM_PEDIDO) "
                   "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :11, :12, :13, :14, :15, :16, :17)",
                   {Variant(id), Variant(out.id), Variant(++numeroItem), i.codigo, i.descricao, i.ncm, Variant(i.cfop),
                    i.unidade, Variant(i.quantidade), Variant(i.valorUnitario), Variant(valor), texto(i.cstIcms),
                    comIcms ? Variant(valor) : Variant(), comIcms ? Variant(i.aliquotaIcms) : Variant(),
                    comIcms ? Variant(core::roundTo(valor * i.aliquotaIcms / 100, 2)) : Variant(),
                    texto(i.numeroDrawnback), i.itemPedido ? Variant(i.itemPedido) : Variant()});
        out.itens.push_back(id);
    }
    return out;
}

// Records from which date a technical note applies. Company zero is stored as NULL, so the row
// names no particular company.
void Fixture::vigenciaNotaTecnica(const std::string& codigo, int empresa, core::DateTime data) {
    // The parameter named data hides the helper of that name inside this method, hence the direct
    // call to Variant::dateTime.
    s_.execute("INSERT INTO VELTA_PDV.NOTA_TECNICA_VIGENCIA (ID_NOTA_TECNICA_VIGENCIA, CODIGO_TECNICO, VERSAO, "
               "CODIGO_EMPRESA, DATA_VIGENCIA) VALUES (:1, :2, 1, :3, :4)",
               {Variant(s_.nextVal("VELTA_PDV.SQ_NOTA_TECNICA_VIGENCIA")), codigo,
                empresa ? Variant(empresa) : Variant(), Variant::dateTime(data)});
}

// Inserts both rows with no company. Existing rows are not looked for, so one call per database is
// enough.
void Fixture::vigenciasNotasTecnicasNFe() {
    vigenciaNotaTecnica("2020.005", 0, core::encodeDate(2021, 6, 1));
    vigenciaNotaTecnica("2020.006", 0, core::encodeDate(2021, 4, 5));
}

// Inserts one row into a table that has no maker of its own. Names become part of the SQL text, so
// they are checked first; values are bound and may hold anything. No key is generated: the caller
// supplies every column it needs.
void Fixture::linha(const std::string& tabela, const std::vector<std::string>& colunas,
                    const std::vector<core::Variant>& valores) {
    // Accepts ASCII letters, digits, underscore and dot, the dot being needed for names such as
    // VELTA_FIS.EMPRESA. Spaces, quotes, accents and an empty name are refused.
    auto nome = [](const std::string& n) {
        if (n.empty()) return false;
        for (char c : n)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'))
                return false;
        return true;
    };
    // At least one column is required, and exactly one value for each.
    if (!nome(tabela) || colunas.size() != valores.size() || colunas.empty())
        throw core::Exception("Fixture::linha: tabela ou colunas inválidas");
    std::string sql = "INSERT INTO " + tabela + " (";
    std::string marcas;
    // Builds the column list and the markers together, numbering from 1: columns A and B give "A,
    // B" and ":1, :2". A bad column name throws here, before anything has been executed.
    for (std::size_t i = 0; i < colunas.size(); ++i) {
        if (!nome(colunas[i])) throw core::Exception("Fixture::linha: coluna inválida");
        sql += (i ? ", " : "") + colunas[i];
        marcas += (i ? ", :" : ":") + std::to_string(i + 1);
    }
    s_.execute(sql + ") VALUES (" + marcas + ")", valores);
}

} // namespace suitedb::testing
// ---- end of the outgoing electronic documents ----------------------------------
