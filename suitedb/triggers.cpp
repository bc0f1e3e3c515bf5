/*
 * Builds trigger definitions as SQL text and installs them on the invoice and correction letter
 * tables. For the two update histories, gatilhoAlteracao turns the table's current columns into
 * one SELECT per column. That list is frozen into the trigger, so a column added later is recorded
 * only after installHistoryTriggers runs again. The bodies call ora_sysdate, ora_user and
 * ora_to_char, which SQLite does not supply, so a connection that fires them must have these
 * functions registered.
 */
#include "suitedb/triggers.h"

#include <string>
#include <vector>

#include "core/utf.h"

namespace suitedb {

namespace {

using db::sqlite::Session;

struct Coluna {
    std::string nome;
    bool data = false;
};

// A column counts as a date when its declared type contains DATE in either case, so DATETIME does
// and TIMESTAMP does not. An unknown table gives an empty list.
std::vector<Coluna> colunas(Session& s, const std::string& tabela) {
    std::vector<Coluna> out;
    for (const auto& r : s.queryRaw("SELECT name, type FROM pragma_table_info(?1) ORDER BY cid", {tabela}).rows)
        out.push_back({r[0].toString(), core::upper(r[1].toString()).find("DATE") != std::string::npos});
    return out;
}

// The dot in VELTA_MAT.NOTA_ENTRADA is part of one SQLite name; unquoted, it would be read as
// schema and table.
std::string quoted(const std::string& n) { return "\"" + n + "\""; }

std::string texto(const std::string& ref, const Coluna& c) {
    std::string v = ref + "." + quoted(c.nome);
    if (c.data) return "ora_to_char(" + v + ", 'DD/MM/YYYY HH24:MI:SS', 'D')";
    return "ora_to_char(" + v + ", NULL, NULL)";
}

const char* kHistorico = "\"VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA\"";
// Both history INSERTs fill these columns by position, so their value lists must keep this order.
const char* kColunasHistorico =
    "(\"SEQUENCIAL_NOTA_ENTRADA\", \"SEQUENCIAL_ITEM_ENTRADA\", \"DATA\", \"USUARIO\", \"NOME_TABELA\", "
    "\"NOME_CAMPO\", \"VALOR_ANTERIOR\", \"VALOR_NOVO\")";

// One row per changed column: "old IS NOT new" also sees a value set or cleared.
std::string gatilhoAlteracao(Session& s, const std::string& tabela, const std::string& nomeCurto,
                             const std::string& chaveItem, const std::vector<std::string>& ignorar) {
    std::string nome = "VELTA_MAT.TR_" + nomeCurto + "_HISTORICO";
    // The drop runs at once, but the new trigger is only returned as text, which the caller has to
    // execute.
    s.executeRaw("DROP TRIGGER IF EXISTS " + quoted(nome));
    std::string sql = "CREATE TRIGGER " + quoted(nome) +
                      " AFTER UPDATE ON " + quoted(tabela) + " FOR EACH ROW BEGIN INSERT INTO " + kHistorico + " " +
                      kColunasHistorico + " ";
    // Tracks the first SELECT written, not the first column read, so ignored leading columns leave
    // no stray UNION ALL. At least one column must remain, or the INSERT has no source.
    bool primeiro = true;
    for (const auto& c : colunas(s, tabela)) {
        bool pula = false;
        for (const auto& i : ignorar) pula = pula || i == c.nome;
        if (pula) continue;
        if (!primeiro) sql += " UNION ALL ";
        primeiro = false;
        sql += "SELECT new.\"SEQUENCIAL_NOTA_ENTRADA\", " +
               (chaveItem.empty() ? std::string("NULL") : "new." + quoted(chaveItem)) +
               ", ora_sysdate(), ora_user(), '" + nomeCurto + "', '" + c.nome + "', " + texto("old", c) + ", " +
               texto("new", c) + " WHERE old." + quoted(c.nome) + " IS NOT new." + quoted(c.nome);
    }
    return sql + "; END;";
}

} // namespace

void installHistoryTriggers(Session& s) {
    // Returning here also skips the stock movement and correction letter triggers below.
    if (!s.tableExists("VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA")) return;
    s.executeRaw(gatilhoAlteracao(s, "VELTA_MAT.NOTA_ENTRADA", "NOTA_ENTRADA", "", {"SEQUENCIAL_NOTA_ENTRADA"}));
    s.executeRaw(gatilhoAlteracao(s, "VELTA_MAT.ITEM_ENTRADA", "ITEM_ENTRADA", "SEQUENCIAL_ITEM_ENTRADA",
                                  {"SEQUENCIAL_ITEM_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA"}));
    s.executeRaw("DROP TRIGGER IF EXISTS \"VELTA_MAT.TR_ITEM_ENTRADA_EXCLUSAO\"");
    s.executeRaw(std::string("CREATE TRIGGER \"VELTA_MAT.TR_ITEM_ENTRADA_EXCLUSAO\" AFTER DELETE ON "
                             "\"VELTA_MAT.ITEM_ENTRADA\" FOR EACH ROW BEGIN INSERT INTO ") +
                 kHistorico + " " + kColunasHistorico +
                 " VALUES (old.\"SEQUENCIAL_NOTA_ENTRADA\", old.\"SEQUENCIAL_ITEM_ENTRADA\", ora_sysdate(), "
                 "ora_user(), 'ITEM_ENTRADA', 'SEQUENCIAL_ITEM_ENTRADA', "
                 "ora_to_char(old.\"SEQUENCIAL_ITEM_ENTRADA\", NULL, NULL), NULL); END;");
    // A renumbered invoice renumbers the stock movements it made.
    s.executeRaw("DROP TRIGGER IF EXISTS \"VELTA_MAT.TR_NOTA_ENTRADA_DOCUMENTO\"");
    // The drop above runs even when this table is absent. UPDATE OF fires whenever the column is
    // assigned, so the WHEN clause filters out updates that write the same number again.
    if (s.tableExists("VELTA_MAT.CONTA_CORRENTE_ESTOQUE"))
        s.executeRaw("CREATE TRIGGER \"VELTA_MAT.TR_NOTA_ENTRADA_DOCUMENTO\" AFTER UPDATE OF \"NOTA_ENTRADA\" ON "
                     "\"VELTA_MAT.NOTA_ENTRADA\" FOR EACH ROW WHEN old.\"NOTA_ENTRADA\" IS NOT new.\"NOTA_ENTRADA\" "
                     "BEGIN UPDATE \"VELTA_MAT.CONTA_CORRENTE_ESTOQUE\" SET \"DOCUMENTO\" = "
                     "ora_to_char(new.\"NOTA_ENTRADA\", NULL, NULL) WHERE \"SEQUENCIAL_NOTA_ENTRADA\" = "
                     "new.\"SEQUENCIAL_NOTA_ENTRADA\"; END;");
    // The creation columns of a correction letter come from the server.
    s.executeRaw("DROP TRIGGER IF EXISTS \"VELTA_NFE.TR_NOTA_FISCAL_CCE_CRIACAO\"");
    // A SQLite trigger cannot assign to new, so the row just inserted is updated through its
    // rowid. COALESCE keeps values the client did supply.
    if (s.tableExists("VELTA_NFE.NOTA_FISCAL_CCE"))
        s.executeRaw("CREATE TRIGGER \"VELTA_NFE.TR_NOTA_FISCAL_CCE_CRIACAO\" AFTER INSERT ON \"VELTA_NFE.NOTA_FISCAL_CCE\" "
                 "FOR EACH ROW BEGIN UPDATE \"VELTA_NFE.NOTA_FISCAL_CCE\" SET \"DATA_CRIACAO\" = "
                 "COALESCE(new.\"DATA_CRIACAO\", ora_sysdate()), \"USUARIO_CRIACAO\" = "
                 "COALESCE(new.\"USUARIO_CRIACAO\", ora_user()) WHERE rowid = new.rowid; END;");
    s.clearCaches();
}

} // namespace suitedb
