// VELTA_NFE.PKG_NOTA_FISCAL: the carrier rule, the emission form and the
// denial of an outgoing note.
#include <vector>

#include "core/utf.h"
#include "db/sqlite/errors.h"
#include "suitedb/documentos.h"
#include "suitedb/packages/packages.h"
#include "suitedb/packages/replicacao.h"

namespace suitedb::packages {

// Registers database package routines as C++ handlers that run SQL through the session of the
// call. Most of them work on one row of VELTA_NFE.NOTA_FISCAL: they check its carrier, set its
// emission form, deny it, cancel it or rebuild it from a source document. Business refusals leave
// through raiseApplicationError with codes 20001 to 20003, and nothing here commits. Regeneration
// takes two steps in a fixed order: GERAR_NFE empties the note's items, then GERAR_ITEM_NFE is
// called once per source line. Both share two local lambdas, which check the origin and find the
// note.
void registerNotaFiscal(db::sqlite::Session& s) {
    using db::sqlite::CallContext;
    using db::sqlite::in;
    auto& r = s.registry();
    // Raises ORA-20001 with the block's message when the note's carrier is blocked.
    r.addProcedure("VELTA_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA", {in("P_ID_NOTA")}, [](CallContext& ctx) {
        // The inner join yields a row only when the note's carrier is listed as blocked, and a
        // null message raises nothing.
        const core::Variant msg = ctx.session().selectValue(
            "SELECT B.MENSAGEM FROM VELTA_NFE.NOTA_FISCAL NF "
            "JOIN VELTA_NFE.TRANSPORTADORA_BLOQUEADA B ON B.SEQUENCIAL_TRANSPORTADORA = NF.SEQUENCIAL_TRANSPORTADORA "
            "WHERE NF.ID_NOTA_FISCAL = :1",
            {ctx.arg(0)});
        if (!msg.isNull()) db::sqlite::raiseApplicationError(20001, msg.toString());
    });
    // The emission form and its justification on the note, with the moment it
    // entered a contingency form (kept while the form stays, cleared in the
    // normal form). A note not yet sent (in typing) takes the form's digit in
    // its access key, with the key's new check digit.
    r.addProcedure("VELTA_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO",
                   {in("P_ID_NOTA"), in("P_FORMA_EMISSAO"), in("P_JUSTIFICATIVA")}, [](CallContext& ctx) {
                       // The session comes from the call's context; the outer s is not captured.
                       auto& s = ctx.session();
                       // The right-hand sides of an UPDATE see the row as it was, so FORMA_EMISSAO
                       // inside the CASE is still the previous form although the same statement
                       // replaces it. NVL counts a note without a form as normal, 1. Going from 1
                       // to 4 stamps SYSDATE, setting 4 again keeps that date, and going back to 1
                       // clears it. The binds are numbered, so :1 serves three places from one
                       // value.
                       s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET "
                                 "DATA_CONTINGENCIA = CASE WHEN :1 = 1 THEN NULL "
                                 "  WHEN DATA_CONTINGENCIA IS NULL OR NVL(FORMA_EMISSAO, 1) <> :1 THEN SYSDATE "
                                 "  ELSE DATA_CONTINGENCIA END, "
                                 "FORMA_EMISSAO = :1, JUSTIFICATIVA_CONTINGENCIA = :2 WHERE ID_NOTA_FISCAL = :3",
                                 {ctx.arg(1), ctx.arg(2), ctx.arg(0)});
                       const auto nota = s.query("SELECT CHAVE_ACESSO, SITUACAO FROM VELTA_NFE.NOTA_FISCAL "
                                                 "WHERE ID_NOTA_FISCAL = :1",
                                                 {ctx.arg(0)});
                       // An unknown note ends quietly here, unlike in the denial below, which
                       // raises an error.
                       if (nota.rows.empty() || nota.rows[0][0].isNull() || ctx.arg(1).isNull()) return;
                       const std::string chave = nota.rows[0][0].toString();
                       const std::string forma = ctx.arg(1).toString();
                       // The new form must be exactly one digit from 1 to 9, because it replaces
                       // one character of the key and the length has to stay at 44. When a
                       // condition fails only the key is left alone; the form stored above stands.
                       if (nota.rows[0][1].toString() != "D" || chave.size() != 44 || forma.size() != 1 ||
                           forma[0] < '1' || forma[0] > '9')
                           return;
                       for (char c : chave)
                           if (c < '0' || c > '9') return;
                       // Index 34 holds the form's digit: 34 characters before it, the new digit
                       // and the 8 after it make 43. The old check digit at index 43 is left out,
                       // since it has to be computed again from these 43.
                       const std::string nova43 = chave.substr(0, 34) + forma + chave.substr(35, 8);
                       const std::string nova = nova43 + std::to_string(digitoChaveAcesso(nova43));
                       // A key that already carries the form's digit stays as it is.
                       if (nova == chave) return;
                       s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :1 WHERE ID_NOTA_FISCAL = :2",
                                 {core::Variant(nova), ctx.arg(0)});
                   });
    // A denied note: state G and the date of the denial.
    r.addProcedure("VELTA_NFE.PKG_NOTA_FISCAL.DENEGAR_NFE_FACADE", {in("P_ID_NOTA")}, [](CallContext& ctx) {
        // The statement's row count tells whether the note exists, so no query is needed first.
        // The previous state is not examined.
        const auto n = ctx.session().execute(
            "UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'G', DATA_DENEGACAO = SYSDATE WHERE ID_NOTA_FISCAL = :1",
            {ctx.arg(0)});
        if (n == 0) db::sqlite::raiseApplicationError(20001, "Nota fiscal não encontrada.");
    });

    // ---- cancellation of a note ----------------------------------------------------
    // The acting user, for the package's audit of what it undoes.
    r.addProcedure("VELTA.PKG_VELTA.SET_USUARIO", {in("P_USUARIO")}, [](CallContext& ctx) {
        ctx.state().setFlag("PKG_VELTA.USUARIO", ctx.arg(0));
    });
    // Undoes the note's effects without committing: each stock movement of
    // its incoming note gets its reversing movement, its unpaid receivable
    // goes, and the justification, reason and date are recorded. A note that
    // already has its cancellation date is left as it is (a second call
    // changes nothing).
    r.addProcedure(
        "VELTA_NFE.PKG_NOTA_FISCAL.CANCELAR_NFE",
        {in("ID_NOTA_FISCAL"), in("REIMPRIME_NOTA"), in("JUSTIFICATIVA"), in("DATA_CANCELAMENTO"),
         in("MOTIVO_CANCELAMENTO"), in("ID_RECEPCAO_FISICA"), in("SEQUENCIA_PEDIDO_DESTINO")},
        [](CallContext& ctx) {
            auto& s = ctx.session();
            const core::Variant id = ctx.arg(0);
            // Existence is settled first, because a null DATA_CANCELAMENTO can be read as "not
            // cancelled" only for a note that is there.
            const core::Variant existe =
                s.selectValue("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {id});
            if (existe.isNull() || existe.toInt() == 0)
                db::sqlite::raiseApplicationError(20001, "Nota fiscal não encontrada.");
            const core::Variant cancelada = s.selectValue(
                "SELECT DATA_CANCELAMENTO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {id});
            // This must come before any write: a repeated pass would insert the reversing
            // movements again.
            if (!cancelada.isNull()) return;
            const core::Variant entrada = s.selectValue(
                "SELECT SEQUENCIAL_NOTA_ENTRADA FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {id});
            if (!entrada.isNull()) {
                // The reversing rows carry the same SEQUENCIAL_NOTA_ENTRADA as the originals, so
                // the list is read before the loop starts inserting. The column order here fixes
                // the indexes m[0] to m[7] used below.
                const auto movimentos = s.query(
                    "SELECT CODIGO_EMPRESA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, TIPO_MOVIMENTO, QUANTIDADE, VALOR, "
                    "DOCUMENTO, SEQUENCIAL_ITEM_ENTRADA FROM VELTA_MAT.CONTA_CORRENTE_ESTOQUE "
                    "WHERE SEQUENCIAL_NOTA_ENTRADA = :1 ORDER BY ID_CONTA_CORRENTE_ESTOQUE",
                    {entrada});
                for (const auto& m : movimentos.rows) {
                    const core::Variant novo = s.selectValue("SELECT VELTA_MAT.SQ_CONTA_CORRENTE_ESTOQUE.NEXTVAL FROM DUAL");
                    // The movement type is kept and the signs are turned, so a movement of 5 units
                    // worth 50 gets one of -5 and -50 and the pair sums to zero. The reversal is
                    // dated with the given cancellation date, or with the current moment when that
                    // is null, not with the date of the original. Note that entrada goes in
                    // between m[6] and m[7].
                    s.execute("INSERT INTO VELTA_MAT.CONTA_CORRENTE_ESTOQUE (ID_CONTA_CORRENTE_ESTOQUE, CODIGO_EMPRESA, "
                              "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA_MOVIMENTO, TIPO_MOVIMENTO, QUANTIDADE, VALOR, "
                              "DOCUMENTO, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_ITEM_ENTRADA) "
                              "VALUES (:1, :2, :3, :4, NVL(:5, SYSDATE), :6, -:7, -:8, :9, :10, :11)",
                              {novo, m[0], m[1], m[2], ctx.arg(3), m[3], m[4], m[5], m[6], entrada, m[7]});
                }
            }
            const core::Variant titulo = s.selectValue(
                "SELECT SEQUENCIAL_TITULO_RECEBER FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {id});
            if (!titulo.isNull()) {
                const core::Variant pago = s.selectValue(
                    "SELECT NVL(VALOR_PAGO, 0) FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                    {titulo});
                // Any amount received blocks the cancellation, a partial one included: 0.01 paid
                // is enough. A null VALOR_PAGO was already turned into 0 by the query.
                if (!pago.isNull() && pago.toDouble() > 0)
                    db::sqlite::raiseApplicationError(
                        20002, "O título a receber da nota já foi recebido; estorne o recebimento antes de cancelar.");
                s.execute("DELETE FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1", {titulo});
            }
            // The date falls back to SYSDATE so that it is never left null: it is the mark that
            // the early return above tests. SITUACAO is not touched by this statement.
            s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET JUSTIFICATIVA_CANCELAMENTO = :1, MOTIVO_CANCELAMENTO = :2, "
                      "DATA_CANCELAMENTO = NVL(:3, SYSDATE) WHERE ID_NOTA_FISCAL = :4",
                      {ctx.arg(2), ctx.arg(4), ctx.arg(3), id});
        });
    // The description of an MDF-e's state letter.
    r.addFunction("VELTA_FIS.PKG_MDFE.DESCRICAO_SITUACAO", {in("P_SITUACAO")}, [](CallContext& ctx) {
        // A null state gives a null description, before any text conversion is tried.
        if (ctx.arg(0).isNull()) {
            ctx.setResult(core::Variant());
            return;
        }
        // Blanks and case are evened out first, so " a " gives AUTORIZADO. A letter outside the
        // list comes back in this cleaned form: "x" returns "X".
        const std::string l = core::upper(core::trim(ctx.arg(0).toString()));
        const char* d = l == "D"   ? "EM DIGITAÇÃO"
                        : l == "P" ? "EM PROCESSAMENTO"
                        : l == "A" ? "AUTORIZADO"
                        : l == "C" ? "CANCELADO"
                        : l == "E" ? "ENCERRADO"
                        : l == "G" ? "DENEGADO"
                                   : nullptr;
        ctx.setResult(core::Variant(d ? std::string(d) : l));
    });
    // ---- regeneration of a note from its source document (EPEC list) ------------------
    // GERAR_NFE rebuilds the header of the note of a source document and drops
    // its items; GERAR_ITEM_NFE adds one item from a source line. Both refuse
    // an unknown origin and an authorised note outside replication mode.
    auto notaDaOrigem = [](db::sqlite::Session& s, const core::Variant& seq, const std::string& origem) {
        // MIN without grouping returns one row even when nothing matches, with null in it, so the
        // null test below covers the missing note. If several notes share the sequence and origin,
        // the lowest id is taken.
        const core::Variant id = s.selectValue(
            "SELECT MIN(ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL WHERE SEQUENCIAL_NOTA = :1 AND ORIGEM = :2",
            {seq, core::Variant(origem)});
        if (id.isNull()) db::sqlite::raiseApplicationError(20001, "Nota fiscal não encontrada.");
        const core::Variant sit =
            s.selectValue("SELECT SITUACAO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {id});
        // Only state A is protected, and replicationMode is consulted only for such a note. A null
        // state passes.
        if (!sit.isNull() && sit.toString() == "A" && !replicationMode(s))
            db::sqlite::raiseApplicationError(20002, "Nota fiscal autorizada não pode ser regerada.");
        return id;
    };
    // Returns silently on a match and raises otherwise. The comparison is exact and
    // case-sensitive, so callers trim first: " F " is accepted after trimming, "f" is not. The
    // branches that pick a source table rely on this check having run.
    auto origemConhecida = [](const std::string& o) {
        for (const char* c : {"F", "A", "ES", "FEA", "FEM", "FE", "DS", "DE"})
            if (o == c) return;
        db::sqlite::raiseApplicationError(20003, "Origem de nota fiscal desconhecida: " + o);
    };
    // The lambdas are captured by value because they are locals of the registering function, while
    // the handler runs after that function has returned; references would dangle.
    r.addProcedure("VELTA_NFE.PKG_NOTA_FISCAL.GERAR_NFE", {in("P_SEQUENCIAL_NOTA"), in("P_ORIGEM"), in("P_REGERAR")},
                   [notaDaOrigem, origemConhecida](CallContext& ctx) {
                       auto& s = ctx.session();
                       const std::string origem = core::trim(ctx.arg(1).toString());
                       origemConhecida(origem);
                       const core::Variant id = notaDaOrigem(s, ctx.arg(0), origem);
                       // Origins F and A take their total from the outgoing note, and ES, FEA,
                       // FEM, FE and DS from the incoming one. DE has no query, so its note keeps
                       // the total it has.
                       const char* total =
                           origem == "F" || origem == "A"
                               ? "SELECT VALOR_TOTAL FROM VELTA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = :1"
                           : origem == "DE" ? nullptr
                                            : "SELECT VALOR_TOTAL FROM VELTA_MAT.NOTA_ENTRADA "
                                              "WHERE SEQUENCIAL_NOTA_ENTRADA = :1";
                       if (total) {
                           const core::Variant v = s.selectValue(total, {ctx.arg(0)});
                           // A null source total leaves the note's current value in place.
                           if (!v.isNull())
                               s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET VALOR_TOTAL = :1 WHERE ID_NOTA_FISCAL = :2",
                                         {v, id});
                       }
                       // Runs after notaDaOrigem has accepted the note, so a refused regeneration
                       // loses no items. It also makes the item numbering start again from 1.
                       s.execute("DELETE FROM VELTA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :1", {id});
                   });
    r.addProcedure(
        "VELTA_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE", {in("P_ID_ITEM"), in("P_ORIGEM"), in("P_REGERAR")},
        [notaDaOrigem, origemConhecida](CallContext& ctx) {
            auto& s = ctx.session();
            const std::string origem = core::trim(ctx.arg(1).toString());
            origemConhecida(origem);
            // The source line: its document's sequence, quantity, unit value and total.
            std::vector<const char*> fontes;
            // FEA, FEM and FE match no branch of this chain and get their queries further down.
            // Each query must return the same four columns in the same order, as the insert reads
            // them by position. DS multiplies to get its total: 3 units at 2.50 give 7.50.
            if (origem == "F")
                fontes = {"SELECT SEQUENCIAL_NOTA_SAIDA, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL "
                          "FROM VELTA_VEN.ITEM_SAIDA_PRODUTO WHERE ID_ITEM_SAIDA_PRODUTO = :1"};
            else if (origem == "A")
                fontes = {"SELECT SEQUENCIAL_NOTA_SAIDA, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL "
                          "FROM VELTA_MAT.ITEM_NOTA_SERVICO WHERE SEQUENCIAL_ITEM_NOTA_SERVICO = :1"};
            else if (origem == "ES")
                fontes = {"SELECT SEQUENCIAL_NOTA_ENTRADA, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL "
                          "FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :1"};
            else if (origem == "DS")
                fontes = {"SELECT D.SEQUENCIAL_NOTA_ENTRADA, I.QUANTIDADE, I.VALOR_UNITARIO, "
                          "I.QUANTIDADE * I.VALOR_UNITARIO FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM I "
                          "JOIN VELTA_VEN.DEVOLUCAO_CLIENTE_NOTA N ON N.ID_DEVOLUCAO_CLIENTE_NOTA = "
                          "I.ID_DEVOLUCAO_CLIENTE_NOTA JOIN VELTA_VEN.DEVOLUCAO_CLIENTE D "
                          "ON D.ID_DEVOLUCAO_CLIENTE = N.ID_DEVOLUCAO_CLIENTE WHERE I.ID_DEVOLUCAO_CLIENTE_ITEM = :1"};
            else if (origem == "DE")
                fontes = {"SELECT D.SEQUENCIAL_NOTA_SAIDA, I.QUANTIDADE, I.VALOR_UNITARIO, I.VALOR_TOTAL "
                          "FROM VELTA_PEC.ITEM_NOTA_DEVOLUCAO I JOIN VELTA_MAT.ENTRADA_NOTA_DEVOLUCAO E "
                          "ON E.ID_ENTRADA_NOTA_DEVOLUCAO = I.ID_ENTRADA_NOTA_DEVOLUCAO JOIN VELTA_MAT.NOTA_DEVOLUCAO D "
                          "ON D.ID_NOTA_DEVOLUCAO = E.ID_NOTA_DEVOLUCAO WHERE I.ID_ITEM_NOTA_DEVOLUCAO = :1"};
            // FE passes both this test and the next, so it gets two queries, with
            // ITEM_ESPECIE_NOTA tried first. FEA and FEM get one each.
            if (origem == "FEA" || origem == "FE")
                fontes.push_back("SELECT SEQUENCIAL_NOTA_ENTRADA, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL "
                                 "FROM VELTA_PEC.ITEM_ESPECIE_NOTA WHERE ID_ITEM_ESPECIE_NOTA = :1");
            if (origem == "FEM" || origem == "FE")
                fontes.push_back("SELECT SEQUENCIAL_NOTA_ENTRADA, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL_ITEM "
                                 "FROM VELTA_PEC.ITEM_DESCRICAO_NOTA WHERE ID_ITEM_DESCRICAO_NOTA = :1");
            for (const char* sql : fontes) {
                const auto linhas = s.query(sql, {ctx.arg(0)});
                // For FE an empty result means the line may be in the second table.
                if (linhas.rows.empty()) continue;
                const auto& l = linhas.rows.front();
                // The argument identifies a source line, not a note, so the note is found through
                // the document sequence in l[0]. This also applies the refusal of authorised notes
                // to every item.
                const core::Variant id = notaDaOrigem(s, l[0], origem);
                const core::Variant novo = s.selectValue("SELECT VELTA_NFE.SQ_ITEM_NOTA.NEXTVAL FROM DUAL");
                // The item number is the note's current count plus one: with two items present the
                // new one is 3. This runs without gaps because GERAR_NFE removes the items
                // together. Calling twice for the same source line adds two items.
                s.execute("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, QUANTIDADE, "
                          "VALOR_UNITARIO, VALOR_TOTAL) VALUES (:1, :2, (SELECT COUNT(*) + 1 FROM VELTA_NFE.ITEM_NOTA "
                          "WHERE ID_NOTA_FISCAL = :2), :3, :4, :5)",
                          {novo, id, l[1], l[2], l[3]});
                // One source line makes one item. Without this return, FE could also insert from
                // its second table, and a successful call would end in the error below.
                return;
            }
            // Reached when none of the origin's queries found the line.
            db::sqlite::raiseApplicationError(20001, "Item da nota de origem não encontrado.");
        });
    // ---- end of the regeneration of a note ----------------------------------------------
    // ---- end of the cancellation of a note ---------------------------------------------
}

} // namespace suitedb::packages
