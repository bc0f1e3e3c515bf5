#pragma once
// Incoming invoices on the database side: what the routines of VELTA_MAT and
// VELTA_NFE do, as C++ functions the fixture and the demo generator call too.
#include <string>
#include <vector>

#include "core/variant.h"
#include "db/sqlite/session.h"
#include "suitedb/packages/tributacao.h"

namespace suitedb::packages {

// Screen text of a status letter: tipo "NE" an incoming invoice's status
// (A, D, V, F, C, R), "NF" an electronic document's (D, P, A, C, G, E).
// Another letter answers itself; Null answers Null.
core::Variant descricaoSituacao(const core::Variant& situacao, const std::string& tipo);

// Caption and colour of a status filter box of the list screen: "C", "R" and
// "F" give "* Canceladas", "* Denegadas", "* Fechadas" and their colour names.
struct SituacaoTela {
    std::string texto;
    std::string cor;
};
SituacaoTela descricaoSituacaoTelas(const std::string& situacao);

// Text of an emission form (1 "NORMAL", 4 "EPEC", ...).
core::Variant descricaoFormaEmissao(const core::Variant& forma);

// Every item of the invoice as the tax-line generator reads it: supply and
// service items, livestock species, description and customer-return items.
std::vector<tributacao::ItemFiscal> itensFiscais(db::sqlite::Session& s, long long sequencialNota);

// Rewrites the invoice's main-tax lines (ICMS, IPI, PIS, COFINS, ISS) from its
// items; other-tax lines are kept, and so is the observation of a line whose
// tax, kind, CFOP and rate come back. No commit.
void geraTributacaoNota(db::sqlite::Session& s, long long sequencialNota);

// The FUNRURAL line (type 10) of a natural-person producer's invoice, on its
// products total at the tax type's fixed rate; removed for anyone else.
void geraFunrural(db::sqlite::Session& s, long long sequencialNota);

// Shares the invoice's DESCONTOS over its items by goods value (the rounding
// cent on the largest), recomputes ICMS, IPI and PIS/COFINS on the net value,
// clears the manual-override mark and regenerates the tax lines.
void rateiaDescontoItens(db::sqlite::Session& s, long long sequencialNota);

// A customer return's invoice totals from its returned items (by weight for
// products in KG) and the return's freight and insurance sums.
void atualizaNotaDevolucao(db::sqlite::Session& s, long long idDevolucao, long long sequencialNota);

// Cost rows of an apportionment table over what is left of the invoice total.
void incluiCustoTabelaRateio(db::sqlite::Session& s, long long idTabela, long long sequencialNota);

// Raises ORA-20001 naming each main tax whose stored lines differ from what
// the items give (base of the taxed lines or value). An invoice without items passes.
void validaNotaImposto(db::sqlite::Session& s, long long sequencialNota);

// Brings the invoice's dependent rows in line with the stored invoice; raises
// ORA-20001 when the invoice does not exist. No commit.
void atualizaNotaEntrada(db::sqlite::Session& s, long long sequencialNota);

// Stock units per unit `unidade` of the material (1 for its own unit or an
// unknown one).
double fatorConversaoCompra(db::sqlite::Session& s, const core::Variant& material, const std::string& unidade);

// Items of an invoice that has none, from the items of its NF-e (the material
// by the supplier's product code; the entry CFOP from the supplier's exit CFOP).
void geraItemEntrada(db::sqlite::Session& s, long long sequencialNota);

// Lots of an item that has none: the lots a delivered purchase order announced
// for the material, or one lot of the whole quantity when the material has a
// single product.
void geraLoteValidade(db::sqlite::Session& s, long long sequencialItem, const core::Variant& material);

} // namespace suitedb::packages
