#pragma once
// Incoming invoices on the database side: what the routines of VELTA_MAT and
// VELTA_NFE do, as C++ functions the fixture and the demo generator call too.
#include <string>

#include "core/variant.h"
#include "db/sqlite/session.h"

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

// Rewrites the invoice's main-tax lines (ICMS, IPI, PIS, COFINS, ISS) from its
// items; other-tax lines are kept, and so is the observation of a line whose
// tax, kind, CFOP and rate come back. No commit.
void geraTributacaoNota(db::sqlite::Session& s, long long sequencialNota);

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
