#pragma once
// Triggers of the stand-in that the dialect cannot declare in DDL, written as
// SQLite triggers over the translated tables.
#include "db/sqlite/session.h"

namespace suitedb {

// The change history of incoming invoices: every changed column of
// VELTA_MAT.NOTA_ENTRADA and VELTA_MAT.ITEM_ENTRADA, and every deleted item,
// becomes a row of VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA with the session's
// user and the server's time. Dates are written as DD/MM/YYYY HH24:MI:SS.
// A renumbered invoice also renumbers the DOCUMENTO of the stock movements it
// made (VELTA_MAT.CONTA_CORRENTE_ESTOQUE by SEQUENCIAL_NOTA_ENTRADA).
// Replaces triggers that exist already.
void installHistoryTriggers(db::sqlite::Session& session);

} // namespace suitedb
