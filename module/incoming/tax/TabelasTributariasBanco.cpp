/*
 * Reads the tax tables that the entry invoice rules depend on. TabelasTributariasBanco keeps one
 * query per slot and reuses it with new parameters; its three tax situation lookups also remember
 * their answers until Esquece, while its other lookups go to the database on each call. Apart from
 * the class, LeFontesFormaDifal gathers the possible sources of the DIFAL calculation form with
 * queries of its own, and the FormaCalculoDifal overload that takes those sources makes the
 * choice.
 */
#include "incoming/tax/TabelasTributariasBanco.h"

#include <memory>

#include "core/utf.h"
#include "db/database.h"
#include "db/query.h"

namespace NotaEntradaRotinas {

namespace {

// Returns the query unopened and owned by the caller, who binds the parameters and then opens it.
std::unique_ptr<db::Query> Consulta(db::Database& banco, std::initializer_list<const char*> linhas) {
    auto q = std::make_unique<db::Query>();
    q->setDatabase(&banco);
    q->sql().beginUpdate();
    for (const char* l : linhas) q->sql().add(l);
    q->sql().endUpdate();
    return q;
}

// Null and a stored 0 come out alike, and the cast drops decimals. Where the difference matters,
// NumeroOuNulo keeps them apart.
int Inteiro(db::Query& q, const char* campo) {
    db::Field& f = q.fieldByName(campo);
    return f.isNull() ? 0 : static_cast<int>(f.asFloat());
}

std::string Texto(db::Query& q, const char* campo) {
    db::Field& f = q.fieldByName(campo);
    return f.isNull() ? std::string() : f.asString();
}

// Shared by the IPI and the PIS/COFINS lookups, which must therefore select these same three
// column names. The caller binds :codigo first, because the query is opened here.
std::optional<SituacaoIPIouPISCofins> Situacao(db::Query& q) {
    q.open();
    if (q.isEmpty()) return std::nullopt;
    SituacaoIPIouPISCofins s;
    s.operacao = Texto(q, "OPERACAO");
    s.tipoTributacao = Inteiro(q, "CODIGO_TIPO_TRIBUTACAO");
    s.tributadoAliquotaZero = Inteiro(q, "TRIBUTADO_ALIQUOTA_ZERO");
    return s;
}

// Shared by the credit type and credit base lookups. A row means the pair is allowed, even when
// its description is null and comes back as empty text; nullopt means there is no such pair.
std::optional<std::string> Descricao(db::Query& q, double cfop, const std::string& codigo) {
    q.paramByName("cfop").setAsFloat(cfop);
    q.paramByName("codigo").setAsString(codigo);
    q.open();
    if (q.isEmpty()) return std::nullopt;
    // Must match the quoted alias in both callers' SQL, accents included.
    return Texto(q, "Descrição");
}

} // namespace

TabelasTributariasBanco::TabelasTributariasBanco(db::Database& banco) : banco_(banco) {}

// Defined here, where db/query.h is included, so that the kept queries are destroyed with their
// full type known.
TabelasTributariasBanco::~TabelasTributariasBanco() = default;

// Gives the slot's query closed and ready for new parameters. The text is used only on the slot's
// first call, so a slot must stay with one statement. The next call for the same slot closes the
// query again, so results have to be read out before that.
db::Query& TabelasTributariasBanco::Consulta(Slot slot, std::initializer_list<const char*> linhas) {
    auto& q = consultas_[slot];
    // The qualified name is needed: inside the class, the member Consulta hides the free function.
    if (!q) q = NotaEntradaRotinas::Consulta(banco_, linhas);
    else q->close();
    return *q;
}

// Drops the remembered answers but keeps the queries in consultas_. Without this call, a change in
// the three situation tables goes unseen for codes already looked up.
void TabelasTributariasBanco::Esquece() {
    icms_.clear();
    ipi_.clear();
    pisCofins_.clear();
}

std::optional<SituacaoICMS> TabelasTributariasBanco::BuscaSituacaoICMS(const std::string& codigo) {
    // An entry can hold nullopt, meaning the code is known to be absent; it is returned as such
    // without asking the database again.
    if (auto lembrada = icms_.find(codigo); lembrada != icms_.end()) return lembrada->second;
    db::Query* q = &Consulta(kIcms, {"SELECT CODIGO_TIPO_TRIBUTACAO, DIFERIMENTO, CODIGO_TIPO_DIFERIMENTO,",
                               "       SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO",
                               "  FROM VELTA_FIS.SITUACAO_TRIBUTARIA",
                               " WHERE CODIGO_SITUACAO_TRIBUTARIA = :codigo"});
    q->paramByName("codigo").setAsString(codigo);
    q->open();
    // Absence is remembered too, so an unknown code costs one query and not one per item.
    if (q->isEmpty()) return icms_[codigo] = std::nullopt;
    SituacaoICMS s;
    s.tipoTributacao = Inteiro(*q, "CODIGO_TIPO_TRIBUTACAO");
    s.diferimento = Inteiro(*q, "DIFERIMENTO");
    s.tipoDiferimento = Inteiro(*q, "CODIGO_TIPO_DIFERIMENTO");
    s.substituicaoTributaria = Inteiro(*q, "SUBSTITUICAO_TRIBUTARIA");
    s.tipoReducao = Inteiro(*q, "CODIGO_TIPO_REDUCAO");
    return icms_[codigo] = s;
}

std::optional<SituacaoIPIouPISCofins> TabelasTributariasBanco::BuscaSituacaoIPI(const std::string& codigo) {
    if (auto lembrada = ipi_.find(codigo); lembrada != ipi_.end()) return lembrada->second;
    db::Query* q = &Consulta(kIpi, {"SELECT OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO",
                               "  FROM VELTA_FIS.SITUACAO_TRIBUTARIA_IPI",
                               " WHERE CODIGO_SITUACAO_IPI = :codigo"});
    q->paramByName("codigo").setAsString(codigo);
    // The right side of an assignment is evaluated first, so if the query throws, no empty entry
    // is left behind to pass for a missing code.
    return ipi_[codigo] = Situacao(*q);
}

// Has a map of its own because the same code can name different rows in the IPI and PIS/COFINS
// tables.
std::optional<SituacaoIPIouPISCofins> TabelasTributariasBanco::BuscaSituacaoPISCofins(const std::string& codigo) {
    if (auto lembrada = pisCofins_.find(codigo); lembrada != pisCofins_.end()) return lembrada->second;
    db::Query* q = &Consulta(kPisCofins, {"SELECT OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO",
                               "  FROM VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS",
                               " WHERE CODIGO_SITUACAO_PIS_COFINS = :codigo"});
    q->paramByName("codigo").setAsString(codigo);
    return pisCofins_[codigo] = Situacao(*q);
}

// A missing category and a null column both give 0, so the caller cannot tell them apart.
double TabelasTributariasBanco::RessarcimentoSTCategoria(double categoria) {
    db::Query* q = &Consulta(kRessarcimento, {"SELECT RESSARCIMENTO_ST FROM VELTA_MAT.CATEGORIA_NOTA_ENTRADA",
                               " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :categoria"});
    q->paramByName("categoria").setAsFloat(categoria);
    q->open();
    if (q->isEmpty()) return 0;
    db::Field& f = q->fieldByName("RESSARCIMENTO_ST");
    return f.isNull() ? 0 : f.asFloat();
}

// Here the two cases differ: nullopt for a CFOP that the table does not hold, empty text for one
// whose operation is null.
std::optional<std::string> TabelasTributariasBanco::OperacaoCFOP(double cfop) {
    db::Query* q = &Consulta(kOperacaoCfop, {"SELECT OPERACAO FROM VELTA_MAT.NATUREZA_OPERACAO",
                               " WHERE CODIGO_NATUREZA_OPERACAO = :cfop"});
    q->paramByName("cfop").setAsFloat(cfop);
    q->open();
    if (q->isEmpty()) return std::nullopt;
    return Texto(*q, "OPERACAO");
}

// The join goes through the table linking credit types to CFOPs, so a code that exists but is not
// linked to this CFOP gives nullopt.
std::optional<std::string> TabelasTributariasBanco::TipoCreditoPermitido(double cfop, const std::string& codigo) {
    db::Query* q = &Consulta(kTipoCredito, {"SELECT t.CODIGO_CREDITO \"Código\", t.DESCRICAO \"Descrição\"",
                               "  FROM VELTA_FIS.TIPO_CREDITO_PIS_COFINS t",
                               "  JOIN VELTA_FIS.TIPO_CREDITO_CFOP c ON c.CODIGO_TIPO_CREDITO = t.CODIGO_CREDITO",
                               " WHERE c.CODIGO_NATUREZA_OPERACAO = :cfop",
                               "   AND t.CODIGO_CREDITO = :codigo"});
    return Descricao(*q, cfop, codigo);
}

std::optional<std::string> TabelasTributariasBanco::BaseCreditoPermitida(double cfop, const std::string& codigo) {
    db::Query* q = &Consulta(kBaseCredito, {"SELECT t.CODIGO_CREDITO \"Código\", t.DESCRICAO \"Descrição\"",
                               "  FROM VELTA_FIS.BASE_CREDITO_PIS_COFINS t",
                               "  JOIN VELTA_FIS.BASE_CREDITO_CFOP c ON c.CODIGO_BASE_CREDITO = t.CODIGO_CREDITO",
                               " WHERE c.CODIGO_NATUREZA_OPERACAO = :cfop",
                               "   AND t.CODIGO_CREDITO = :codigo"});
    return Descricao(*q, cfop, codigo);
}

// The situation is joined by its code alone, with no tie to the supplier, which puts both facts in
// one row. No row comes back if the supplier, its entity or the situation is missing, and the
// result does not say which.
std::optional<PessoaFisicaPISCofins> TabelasTributariasBanco::PessoaFisica(const std::string& codigoPISCofins,
                                                                          double codigoFornecedor) {
    db::Query* q = &Consulta(kPessoaFisica, {"SELECT e.TIPO_ENTIDADE, s.PERMITE_PESSOA_FISICA",
                               "  FROM VELTA_MAT.FORNECEDOR f",
                               "  JOIN VELTA_VEN.ENTIDADE e ON e.ID_ENTIDADE = f.ID_ENTIDADE",
                               "  JOIN VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS s",
                               "    ON s.CODIGO_SITUACAO_PIS_COFINS = :codigo",
                               " WHERE f.CODIGO_FORNECEDOR = :fornecedor"});
    q->paramByName("codigo").setAsString(codigoPISCofins);
    q->paramByName("fornecedor").setAsFloat(codigoFornecedor);
    q->open();
    if (q->isEmpty()) return std::nullopt;
    PessoaFisicaPISCofins r;
    r.tipoEntidade = Texto(*q, "TIPO_ENTIDADE");
    db::Field& p = q->fieldByName("PERMITE_PESSOA_FISICA");
    // A null leaves the field as PessoaFisicaPISCofins initialises it instead of forcing a 0.
    if (!p.isNull()) r.permitePessoaFisica = p.asFloat();
    return r;
}

namespace {

// This and the next two readers keep null distinct from zero, empty text or a date, so that the
// choice of the form can still see which columns were left blank.
std::optional<double> NumeroOuNulo(db::Query& q, const char* campo) {
    db::Field& f = q.fieldByName(campo);
    if (f.isNull()) return std::nullopt;
    return f.asFloat();
}

std::optional<std::string> TextoOuNulo(db::Query& q, const char* campo) {
    db::Field& f = q.fieldByName(campo);
    if (f.isNull()) return std::nullopt;
    return f.asString();
}

std::optional<core::DateTime> DataOuNula(db::Query& q, const char* campo) {
    db::Field& f = q.fieldByName(campo);
    if (f.isNull()) return std::nullopt;
    return f.asDateTime();
}

} // namespace

// Only collects; nothing is ranked here. Each query lives in its own block and is destroyed before
// the next is created. A call runs three queries, or four when the automatic entry tax is on, and
// remembers nothing between calls.
FontesFormaDifal LeFontesFormaDifal(db::Database& banco, const ItemDifal& item, double codigoFornecedor,
                                    double codigoMaterial) {
    FontesFormaDifal fontes;
    {
        auto q = Consulta(banco, {"SELECT ATIVA_NOTA_ENTRADA_UNIFICADA, INICIO_IMPOSTO_ENTRADA_AUTO",
                                  "  FROM VELTA.CONFIG_VELTA"});
        q->open();
        if (!q->isEmpty()) {
            const auto unificada = NumeroOuNulo(*q, "ATIVA_NOTA_ENTRADA_UNIFICADA");
            const auto inicio = TextoOuNulo(*q, "INICIO_IMPOSTO_ENTRADA_AUTO");
            // Needs both settings: a start that is not blank and a unified flag above 0. The
            // checks for a value come before each dereference, and a missing configuration row
            // leaves the field at its default.
            fontes.impostoEntradaAutomatico =
                inicio && !core::trim(*inicio).empty() && unificada && *unificada > 0;
        }
    }
    // With the automatic tax off, the parameter table is not read and parametros stays empty.
    if (fontes.impostoEntradaAutomatico) {
        auto q = Consulta(banco, {"SELECT DIFAL_FORMA_CALCULO, NATUREZA_ESTABELECIMENTO, ENQUADRAMENTO_ESTABELECIMENTO,",
                                  "       ID_CLASSIFICACAO_FISCAL, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA,",
                                  "       DATA_INICIAL, DATA_FINAL, UF_ORIGEM, UF_DESTINO, SEQUENCIAL_CATEGORIA_ENTRADA",
                                  "  FROM VELTA_FIS.PARAMETRO_IMP_ENT_ICMS",
                                  " WHERE UF_ORIGEM = :uf_origem AND UF_DESTINO = :uf_destino",
                                  "   AND SEQUENCIAL_CATEGORIA_ENTRADA = :categoria",
                                  // Rows of one rank are taken first to last: a fixed order keeps the choice stable.
                                  " ORDER BY ID_PARAMETRO_IMP_ENT_ICMS"});
        q->paramByName("uf_origem").setAsString(item.ufOrigem);
        q->paramByName("uf_destino").setAsString(item.ufDestino);
        // Without a category, an empty Variant is bound rather than 0, which would look like a
        // category number.
        if (item.categoria)
            q->paramByName("categoria").setAsFloat(*item.categoria);
        else
            q->paramByName("categoria").setValue(core::Variant());
        q->open();
        // Rows are appended in the query's order, which keeps the ORDER BY meaningful for whoever
        // reads parametros.
        while (!q->eof()) {
            ParametroDifal p;
            p.forma = TextoOuNulo(*q, "DIFAL_FORMA_CALCULO");
            p.naturezaEstabelecimento = NumeroOuNulo(*q, "NATUREZA_ESTABELECIMENTO");
            p.enquadramento = NumeroOuNulo(*q, "ENQUADRAMENTO_ESTABELECIMENTO");
            p.classificacaoFiscal = NumeroOuNulo(*q, "ID_CLASSIFICACAO_FISCAL");
            p.cfop = NumeroOuNulo(*q, "CODIGO_NATUREZA_OPERACAO");
            p.situacaoTributaria = TextoOuNulo(*q, "CODIGO_SITUACAO_TRIBUTARIA");
            p.dataInicial = DataOuNula(*q, "DATA_INICIAL");
            p.dataFinal = DataOuNula(*q, "DATA_FINAL");
            // Plain text is enough for the two states: the equality in the WHERE clause already
            // leaves out rows where they are null.
            p.ufOrigem = Texto(*q, "UF_ORIGEM");
            p.ufDestino = Texto(*q, "UF_DESTINO");
            p.categoria = NumeroOuNulo(*q, "SEQUENCIAL_CATEGORIA_ENTRADA");
            fontes.parametros.push_back(std::move(p));
            q->next();
        }
    }
    {
        // Only a classification flagged with an exception is returned. With no such row, or a null
        // form in it, excecaoClassificacao holds no form.
        auto q = Consulta(banco, {"SELECT c.FORMA_CALCULO_DIFAL",
                                  "  FROM VELTA_MAT.MATERIAL m",
                                  "  JOIN VELTA_FIS.CLASSIFICACAO_FISCAL c ON c.ID_CLASSIFICACAO_FISCAL = m.ID_CLASSIFICACAO_FISCAL",
                                  " WHERE m.CODIGO_MATERIAL = :material AND c.POSSUI_EXCECAO_REGRA_DIFAL = 1"});
        q->paramByName("material").setAsFloat(codigoMaterial);
        q->open();
        if (!q->isEmpty()) fontes.excecaoClassificacao = TextoOuNulo(*q, "FORMA_CALCULO_DIFAL");
    }
    {
        auto q = Consulta(banco, {"SELECT FORMA_CALCULO_DIFAL FROM VELTA_MAT.FORNECEDOR",
                                  " WHERE CODIGO_FORNECEDOR = :fornecedor"});
        q->paramByName("fornecedor").setAsFloat(codigoFornecedor);
        q->open();
        // An unknown supplier and one without a form of its own end up the same: no form from the
        // supplier.
        if (!q->isEmpty()) fontes.fornecedor = TextoOuNulo(*q, "FORMA_CALCULO_DIFAL");
    }
    return fontes;
}

// Joins reading and choosing. The item is used twice, first to filter the parameter rows by states
// and category, then by the other overload to choose among the sources.
std::string FormaCalculoDifal(db::Database& banco, const ItemDifal& item, double codigoFornecedor,
                              double codigoMaterial) {
    return FormaCalculoDifal(LeFontesFormaDifal(banco, item, codigoFornecedor, codigoMaterial), item);
}

} // namespace NotaEntradaRotinas
