// The columns the Real and Unibanco form-of-payment combos write, item by
// item, for a new row and for a row being edited.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "payables/ConfiguraModalidade.h"

namespace {

using Colunas = std::map<std::string, std::string>;

// What every item writes first, then the item's own columns.
Colunas com(Colunas base, const Colunas& item) {
    // The item's columns go in last, so on a shared key they replace the base value: a base "F" in
    // TIPO_PESSOA_FAVORECIDO followed by an item's "" ends as "". The base is a copy, which keeps
    // the shared constants below unchanged between cases.
    for (const auto& [k, v] : item) base[k] = v;
    return base;
}

// Expected for both banks in both states; the checks below merge it under the item's own columns
// instead of repeating it in the case tables.
const Colunas kInss = {{"CODIGO_PARAMETRO_PAG_INSS", ""}, {"ID_PARAMETRO_PAGAMENTO_INSS", ""}};
const Colunas kContribuinte = {{"TIPO_CONTRIBUINTE", ""}, {"ID_CONTRIBUINTE", ""}};
const Colunas kSemFavorecido = {{"RAZAO_SOCIAL_FAVORECIDO", ""}, {"TIPO_PESSOA_FAVORECIDO", ""}};

// One row of a case table. The two maps hold just the item's differences, and the loops merge them
// over the common columns before comparing.
struct Caso {
    int item;
    Colunas edicao;    // beyond the INSS columns, in edit state
    Colunas insercao;  // beyond the new-row defaults, in insert state
};

// The captions the combos store in DESCRICAO_MODALIDADE carry no trailing
// tab or blank.
TEST(CombosForma, CaptionsEndInTheirText) {
    using modalidade_banco::ItemForma;
    for (const std::vector<ItemForma>* itens :
         {&modalidade_banco::ItensFormaBancoBrasil(), &modalidade_banco::ItensFormaReal(),
          &modalidade_banco::ItensFormaUnibanco(), &modalidade_banco::ItensFormaBradescoPagFor(),
          &modalidade_banco::ItensFormaHSBC(), &modalidade_banco::ItensFormaItau(),
          &modalidade_banco::ItensFormaSantander(), &modalidade_banco::ItensFormaBradescoCnab240(),
          &modalidade_banco::ItensFormaCitibank()})
        for (const ItemForma& i : *itens) {
            const std::string c = i.caption;
            // The skip has to come before the checks, because back() on an empty string is
            // undefined behaviour.
            if (c.empty()) continue;   // a list's blank item
            EXPECT_NE(c.back(), '\t') << c;
            EXPECT_NE(c.back(), ' ') << c;
        }
}

TEST(CombosForma, RealWritesEachItemsColumns) {
    // What a new Real row holds before its item is applied. Item 4 adds just a FINALIDADE_DOC of
    // "22", so its expected row keeps "F" and "2", while item 5 also blanks the "F" through
    // kSemFavorecido.
    const Colunas novos = com(kInss, {{"TIPO_PESSOA_FAVORECIDO", "F"}, {"TIPO_CONTRIBUINTE", "2"}, {"FINALIDADE_DOC", "20"}});
    const Colunas conta = {{"CONTA_CORRENTE_FORNECEDOR", ""}, {"DIGITO_CONTA_FORNECEDOR", ""}};
    const Caso casos[] = {
        {0, com(kContribuinte, {{"CODIGO_BANCO_FORNECEDOR", "356"}}), com(kContribuinte, {{"CODIGO_BANCO_FORNECEDOR", "356"}})},
        {1, com(kContribuinte, conta), com(kContribuinte, conta)},
        {2, kContribuinte, kContribuinte},
        {3, com(com(kContribuinte, conta), {{"CODIGO_BANCO_FORNECEDOR", "356"}}),
         com(com(kContribuinte, conta), {{"CODIGO_BANCO_FORNECEDOR", "356"}})},
        {4, {}, {{"FINALIDADE_DOC", "22"}}},
        {5, kSemFavorecido, com(kSemFavorecido, {{"FINALIDADE_DOC", "22"}})},
        {6, kSemFavorecido, com(kSemFavorecido, {{"FINALIDADE_DOC", "22"}})},
        {7, kSemFavorecido,
         com(kSemFavorecido, {{"FINALIDADE_DOC", "22"}, {"CODIGO_RECEITA_TRIBUTO", "6106"}, {"VALOR_RECEITA_BRUTA_ACUMULADA", "0"}})},
        {8, kSemFavorecido, kSemFavorecido},
        {9, kSemFavorecido, com(kSemFavorecido, {{"FINALIDADE_DOC", "22"}})},
        {12, kSemFavorecido, com(kSemFavorecido, {{"FINALIDADE_DOC", "22"}})},
        {13, com(kSemFavorecido, {{"FINALIDADE_DOC", "22"}}), com(kSemFavorecido, {{"FINALIDADE_DOC", "22"}})},
        {14, com(kSemFavorecido, {{"FINALIDADE_DOC", "22"}, {"NUMERO_PARCELA_NOTIFICACAO", "5"}}),
         com(kSemFavorecido, {{"FINALIDADE_DOC", "22"}, {"NUMERO_PARCELA_NOTIFICACAO", "5"}})},
        {15, {{"FINALIDADE_DOC", "98"}}, {{"FINALIDADE_DOC", "98"}}},
        {16, com(kContribuinte, {{"FINALIDADE_DOC", "98"}}), com(kContribuinte, {{"FINALIDADE_DOC", "98"}})},
        {17, kContribuinte, kContribuinte},
        {18, kContribuinte, kContribuinte},
        {-1, kSemFavorecido, kSemFavorecido},
    };
    // The maps are compared whole, so a column written in excess fails the test just as a missing
    // or wrong one does.
    for (const Caso& c : casos) {
        // Puts the item number in the failure message, since all cases share the same two EXPECT
        // lines.
        SCOPED_TRACE(c.item);
        // In edit state the new-row defaults must not appear. The last argument is the FGTS flag,
        // held at 1 here; the check after the loop passes 0 to reach the other outcome for item 4.
        EXPECT_EQ(modalidade_banco::CamposFormaReal(c.item, false, 1).colunas, com(kInss, c.edicao));
        EXPECT_EQ(modalidade_banco::CamposFormaReal(c.item, true, 1).colunas, com(novos, c.insercao));
    }
    // New bills without FGTS take "98".
    EXPECT_EQ(modalidade_banco::CamposFormaReal(4, true, 0).colunas.at("FINALIDADE_DOC"), "98");
}

TEST(CombosForma, UnibancoWritesEachItemsColumns) {
    // Unlike Real, a new Unibanco row starts without FINALIDADE_DOC or TIPO_CONTRIBUINTE, so the
    // items that need them list them in full.
    const Colunas novos = com(kInss, {{"TIPO_PESSOA_FAVORECIDO", "F"}, {"CODIGO_COMPENSACAO", "5"}});
    // Shared by items 6 to 8 in both states; item 6 adds a revenue code on a new row only.
    const Colunas tributo = {{"TIPO_CONTRIBUINTE", "1"}, {"FINALIDADE_DOC", "6"}};
    const Caso casos[] = {
        {0, kContribuinte, com(kContribuinte, {{"FINALIDADE_DOC", "2"}})},
        {1, com(kContribuinte, {{"CODIGO_BANCO_FORNECEDOR", "409"}}),
         com(kContribuinte, {{"CODIGO_BANCO_FORNECEDOR", "409"}, {"FINALIDADE_DOC", "2"}})},
        {2, com(kContribuinte, {{"CODIGO_BANCO_FORNECEDOR", "409"}, {"FINALIDADE_DOC", ""}}),
         com(kContribuinte, {{"CODIGO_BANCO_FORNECEDOR", "409"}, {"FINALIDADE_DOC", ""}})},
        {3, com(kContribuinte, {{"CODIGO_BANCO_FORNECEDOR", "409"}}),
         com(kContribuinte, {{"CODIGO_BANCO_FORNECEDOR", "409"}, {"FINALIDADE_DOC", "7"}})},
        {4, kContribuinte, kContribuinte},
        {5, com(kContribuinte, {{"FINALIDADE_DOC", "9"}}), com(kContribuinte, {{"FINALIDADE_DOC", "9"}})},
        {6, tributo, com(tributo, {{"CODIGO_RECEITA_TRIBUTO", "6106"}})},
        {7, tributo, tributo},
        {8, tributo, tributo},
        {-1, {}, {}},
    };
    // Item -1 has two empty maps, so it proves that with no item chosen the result is exactly the
    // common columns.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(modalidade_banco::CamposFormaUnibanco(c.item, false).colunas, com(kInss, c.edicao));
        EXPECT_EQ(modalidade_banco::CamposFormaUnibanco(c.item, true).colunas, com(novos, c.insercao));
    }
}

} // namespace
