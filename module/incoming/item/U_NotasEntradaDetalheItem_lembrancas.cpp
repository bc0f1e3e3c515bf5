/*
 * Answers repeated questions from memory instead of the database, using caches that last until
 * they are told to forget. Chain questions go through a map lookup first, and a miss runs one of
 * the three queries held by reference, then stores the result under the values it was asked with.
 * Field pointers follow another rule: they stay usable only while the dataset's address, open
 * state and fields version all match. Nothing here notices a changed row, so a fresh read depends
 * on the esquece calls.
 */
#include "U_NotasEntradaDetalheItem_lembrancas.h"

#include <cstring>

#include "db/dataset.h"
#include "db/query.h"
#include "framework/CamposLinha.h"

namespace item_lembrancas {

bool CamposDaLista::valida(const db::DataSet& d) const {
    // A closed dataset answers from its declared fields, which change without a new version.
    return conjunto_ == &d && d.active() && d.fieldsVersion() == versao_;
}

// Runs after campos has refilled its vector. For a closed dataset it stores null, so the next
// valida fails and the names are looked up again.
void CamposDaLista::guarda(const db::DataSet& d) {
    conjunto_ = d.active() ? &d : nullptr;
    versao_ = d.fieldsVersion();
}

db::Field* CamposDaLista::acha(const db::DataSet& d, const char* nome) { return d.findField(nome); }

// Only the first row counts, and no row gives an empty optional. The values are taken out before
// the close, as the fields belong to the open query.
std::optional<CalculoItem::NotaCadeia> CadeiaLembrada::le(db::Query& q, const CalculoItem::NotaCadeia& n) {
    q.close();
    q.paramByName("sequencial_nota_entrada").setValue(core::Variant(n.sequencial));
    q.paramByName("empresa").setValue(core::Variant(n.empresa));
    q.paramByName("devolucao").setValue(core::Variant(n.devolucao));
    q.paramByName("cli_for").setValue(core::Variant(n.cliFor));
    q.open();
    std::optional<CalculoItem::NotaCadeia> r;
    if (!q.isEmpty()) {
        r = CalculoItem::NotaCadeia{campos::numero(q.fieldByName("SEQUENCIAL_NOTA_ENTRADA").value()),
                                    campos::numero(q.fieldByName("CODIGO_EMPRESA").value()),
                                    campos::numero(q.fieldByName("DEVOLUCAO").value()),
                                    campos::numero(q.fieldByName("COD_CLI_FOR").value())};
    }
    q.close();
    return r;
}

// The four numbers together form the key: {10, 1, 0, 5} and {10, 1, 0, 6} are separate questions,
// each with its own query run.
std::optional<CalculoItem::NotaCadeia> CadeiaLembrada::lembrada(Respostas& r, db::Query& q,
                                                                const CalculoItem::NotaCadeia& n) {
    const Chave chave{n.sequencial, n.empresa, n.devolucao, n.cliFor};
    if (auto it = r.find(chave); it != r.end()) return it->second;
    auto resposta = le(q, n);
    // An empty answer is stored too, so a note without a match costs one query, not one per
    // recomputation.
    r.emplace(chave, resposta);
    return resposta;
}

std::optional<CalculoItem::NotaCadeia> CadeiaLembrada::NotaComplementar(const CalculoItem::NotaCadeia& n) {
    return lembrada(complementares_, complementar_, n);
}

std::optional<CalculoItem::NotaCadeia> CadeiaLembrada::NotaOrigem(const CalculoItem::NotaCadeia& n) {
    return lembrada(origens_, origem_, n);
}

std::optional<CalculoItem::LinhaCusto> CadeiaLembrada::ItemDaNota(double sequencial, const std::string& material) {
    if (auto it = itens_.find(std::pair<double, std::string>(sequencial, material)); it != itens_.end())
        return it->second;
    item_.close();
    item_.paramByName("sequencial_nota_entrada").setValue(core::Variant(sequencial));
    item_.paramByName("codigo_material").setValue(core::Variant(material));
    item_.open();
    std::optional<CalculoItem::LinhaCusto> r;
    if (!item_.isEmpty()) {
        // Reads the query's current row, so every use must come before item_.close().
        auto f = [this](const char* c) { return campos::numero(item_.fieldByName(c).value()); };
        CalculoItem::LinhaCusto l;
        l.valorMercadoria = f("VALOR_MERCADORIA");
        l.quantidadeUnd = f("QUANTIDADE_UND");
        l.totalProdutosNota = f("TOTAL_PRODUTOS_NOTA");
        l.descontosNota = f("DESCONTOS_NOTA");
        l.despesasAcessoriasNota = f("DESPESAS_ACESSORIAS_NOTA");
        l.freteNota = f("FRETE_NOTA");
        l.percentualDesconto = f("PERCENTUAL_DESCONTO");
        l.valorDesconto = f("VALOR_DESCONTO");
        l.percentualAcrescimo = f("PERCENTUAL_ACRESCIMO");
        l.valorAcrescimo = f("VALOR_ACRESCIMO");
        l.ipi = f("IPI");
        l.valorIpi = f("VALOR_IPI");
        l.icms = f("ICMS");
        l.reducaoIcms = f("REDUCAO_ICMS");
        l.valorPisNfe = f("VALOR_PIS_NFE");
        l.valorCofinsNfe = f("VALOR_COFINS_NFE");
        l.valorIcmsSt = f("VALOR_ICMS_ST");
        l.valorDiferencialAliquota = f("VALOR_DIFERENCIAL_ALIQUOTA");
        l.creditaIcms = f("CREDITA_ICMS");
        l.creditaIpi = f("CREDITA_IPI");
        l.creditaPis = f("CREDITA_PIS");
        l.creditaCofins = f("CREDITA_COFINS");
        l.creditaDiferencialAliquota = f("CREDITA_DIFERENCIAL_ALIQUOTA");
        item_.close();
        r = l;
    }
    // Reached with or without a row: a missing item is also remembered, as an empty optional.
    itens_.emplace(std::pair<double, std::string>(sequencial, material), r);
    return r;
}

// Stored empty answers must go as well, or a complementing note added later would stay unseen.
void CadeiaLembrada::esquece() {
    complementares_.clear();
    origens_.clear();
    itens_.clear();
}

// References handed out by colunaCategoria and tipoNatureza point into these maps and dangle after
// this call.
void Lembrancas::esquece() {
    tributos.esquece();
    custo.esquece();
    categoria_.reset();
    // Entries are keyed by column text alone and hold only for the category in categoria_, so the
    // two are dropped together.
    colunas_.clear();
    tiposNatureza_.clear();
}

} // namespace item_lembrancas
