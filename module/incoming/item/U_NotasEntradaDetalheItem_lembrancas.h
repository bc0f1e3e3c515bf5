#pragma once
// What the item screen remembers while it shows one item: the answers its
// recomputations ask again and again for the same note and the same codes
// (the note's category, the CFOP's kind, the complement chain of the note)
// and the fields of its tables of columns. The screen drops all of it each time it is
// shown (FormShow), so every showing reads the database afresh; an answer
// kept by key is asked again as soon as the note's values in its key differ.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/variant.h"
#include "incoming/tax/CalculoValoresItem.h"

namespace db {
class DataSet;
class Field;
class Query;
} // namespace db

namespace item_lembrancas {

// The fields of a fixed list of names (a table in the screen's code, read
// and written as a whole), found once per opening of the dataset: kept while
// the dataset is the same one and its fields stay the same
// (DataSet::fieldsVersion); a closed dataset is asked every time.
class CamposDaLista {
public:
    // The fields of the `n` names `nome(0)`..`nome(n - 1)`, in that order
    // (null for an absent one). The list is the same on every call.
    template <class Nome>
    const std::vector<db::Field*>& campos(const db::DataSet& d, std::size_t n, Nome nome) {
        if (!valida(d) || campos_.size() != n) {
            campos_.clear();
            for (std::size_t i = 0; i < n; ++i) campos_.push_back(acha(d, nome(i)));
            guarda(d);
        }
        return campos_;
    }
    void esquece() { conjunto_ = nullptr; }

private:
    bool valida(const db::DataSet& d) const;
    void guarda(const db::DataSet& d);
    static db::Field* acha(const db::DataSet& d, const char* nome);
    const db::DataSet* conjunto_ = nullptr;
    std::uint64_t versao_ = 0;
    std::vector<db::Field*> campos_;
};

// The complement chain over the screen's three queries, each answer kept by
// its question (the note and party it was asked for; the note and material of
// an item).
class CadeiaLembrada : public CalculoItem::CadeiaComplemento {
public:
    CadeiaLembrada(db::Query& complementar, db::Query& origem, db::Query& item)
        : complementar_(complementar), origem_(origem), item_(item) {}
    std::optional<CalculoItem::NotaCadeia> NotaComplementar(const CalculoItem::NotaCadeia& n) override;
    std::optional<CalculoItem::NotaCadeia> NotaOrigem(const CalculoItem::NotaCadeia& n) override;
    std::optional<CalculoItem::LinhaCusto> ItemDaNota(double sequencial, const std::string& material) override;
    void esquece();

private:
    using Chave = std::array<double, 4>;
    using Respostas = std::map<Chave, std::optional<CalculoItem::NotaCadeia>>;
    static std::optional<CalculoItem::NotaCadeia> le(db::Query& q, const CalculoItem::NotaCadeia& n);
    static std::optional<CalculoItem::NotaCadeia> lembrada(Respostas& r, db::Query& q,
                                                           const CalculoItem::NotaCadeia& n);
    db::Query& complementar_;
    db::Query& origem_;
    db::Query& item_;
    Respostas complementares_, origens_;
    std::map<std::pair<double, std::string>, std::optional<CalculoItem::LinhaCusto>, std::less<>> itens_;
};

// Columns of one invoice category by their text (a column or an expression),
// and the CFOPs' kinds.
class Lembrancas {
public:
    // The remembered column of `categoria`; `le` reads it when it is not.
    template <class Leitura>
    const core::Variant& colunaCategoria(double categoria, std::string_view coluna, Leitura le) {
        if (!categoria_ || *categoria_ != categoria) {
            colunas_.clear();
            categoria_ = categoria;
        }
        if (auto it = colunas_.find(coluna); it != colunas_.end()) return it->second;
        core::Variant v = le();
        return colunas_.emplace(std::string(coluna), std::move(v)).first->second;
    }
    // The remembered kind of `cfop`; `le` reads it when it is not.
    template <class Leitura>
    const std::string& tipoNatureza(double cfop, Leitura le) {
        if (auto it = tiposNatureza_.find(cfop); it != tiposNatureza_.end()) return it->second;
        std::string t = le();
        return tiposNatureza_.emplace(cfop, std::move(t)).first->second;
    }
    void esquece();

    CamposDaLista tributos;  // the item's columns of the tax recomputation
    CamposDaLista custo;     // the item's columns of its cost row

private:
    std::optional<double> categoria_;
    std::map<std::string, core::Variant, std::less<>> colunas_;
    std::unordered_map<double, std::string> tiposNatureza_;
};

} // namespace item_lembrancas
