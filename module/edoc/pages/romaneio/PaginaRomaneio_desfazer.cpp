// The billing undo of the shipping-list page: the marked notes' orders are
// taken back, each in a transaction of its own that holds the database undo,
// the retained ICMS-ST units given back and the control rows removed, so that
// a failure leaves the row as it was.
#include "edoc/pages/romaneio/PaginaRomaneio.h"

#include <cstdlib>

#include "edoc/pages/KitSelecao.h"
#include "framework/Construcao.h"
#include "core/errors.h"
#include "db/database.h"
#include "db/transaction.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "integrations/Webhooks_API_Reclassificacao.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

namespace {

// Binds the named values and runs one block through a module query. No block passed to it here
// carries a COMMIT, so the work stays in the transaction btnDesfazerClick opened for the row, and
// an exception from binding or running goes straight up to end that row.
void executa(const char* sql, const std::vector<std::pair<const char*, core::Variant>>& valores) {
    auto q = framework::ConsultaModulo(sql, "Q_DesfazerFaturamento");
    for (const auto& [nome, valor] : valores) q->paramByName(nome).setValue(valor);
    q->execSQL();
}

} // namespace

namespace EDoc {

// Posts one operation to the reclassification webhook, and returns quietly when the list has no
// reclassified products or the integration is not configured. A failure is thrown, which in
// btnDesfazerClick stops the row before its database undo runs.
void PaginaRomaneio::enviarReclassificacao(const std::string& id_reclassificacao, const std::string& operacao) {
    char* fim = nullptr;
    double romaneio = std::strtod(id_reclassificacao.c_str(), &fim);
    // strtod leaves fim at the first character it could not read, so "123" gives 123, while "12a"
    // or an empty text gives 0 and the product check then runs for list 0.
    if (!fim || *fim != '\0' || id_reclassificacao.empty()) romaneio = 0;
    // The integration setting is looked up after the list has proved to carry reclassified
    // products, so other lists cost one check.
    if (!romaneioComReclassificacao(romaneio) ||
        !Funcoes::IntegracaoAPIConfigurada("VortalixWebhooks", "Reclassificacao"))
        return;
    try {
        std::string resultado;
        if (postarReclassificacao) {
            resultado = postarReclassificacao(id_reclassificacao, operacao);
        } else {
            TReclassificacao webhook;
            resultado = webhook.Post_Reclassificacao(id_reclassificacao, operacao, "FAT", "N");
        }
        // Thrown inside the try on purpose: an answer other than exactly "OK" gets the same prefix
        // as a failed communication.
        if (resultado != "OK") throw core::Exception(resultado);
    } catch (const std::exception& e) {
        throw core::Exception(std::string("Erro ao comunicar com o WebHooks \r") + e.what());
    }
}

// Works out what is left of each entry item the note drew on, as if the note had never used it,
// and writes that to the lowest-numbered control row held by the other notes. With 100 units
// entered, 30 and 20 used by others and 10 by this note, 50 is written. It must run before
// excluirControleICMSSTRetido, because this note's own control rows tell which entry items to
// visit.
void PaginaRomaneio::recalcularControleICMSSTRetido(const std::string& sequencial_nota_saida) {
    auto controles = framework::ConsultaModulo(
        "SELECT C.ID_CONTROLE_ICMSST_RETIDO, C.SEQUENCIAL_NOTA_ENTRADA, C.CODIGO_MATERIAL\n"
        "  FROM VELTA_VEN.CONTROLE_ICMSST_RETIDO C\n"
        "  JOIN VELTA_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA\n"
        "                              AND I.CODIGO_MATERIAL = C.CODIGO_MATERIAL\n"
        " WHERE C.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA",
        "Q_ControleNotaSaida");
    controles->paramByName("SEQUENCIAL_NOTA_SAIDA").setValue(core::Variant(sequencial_nota_saida));
    controles->open();
    if (controles->isEmpty() || campos::numero(*controles, "SEQUENCIAL_NOTA_ENTRADA") <= 0) return;
    auto restante = framework::ConsultaModulo(
        "SELECT I.QUANTIDADE - NVL(SUM(C.UNIDADES_UTILIZADAS), 0) QUANTIDADE,\n"
        "       MIN(C.ID_CONTROLE_ICMSST_RETIDO) ID_CONTROLE_ICMSST_RETIDO\n"
        "  FROM VELTA_MAT.ITEM_ENTRADA I\n"
        "  JOIN VELTA_VEN.CONTROLE_ICMSST_RETIDO C ON C.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA\n"
        "                                         AND C.CODIGO_MATERIAL = I.CODIGO_MATERIAL\n"
        " WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA AND I.CODIGO_MATERIAL = :CODIGO_MATERIAL\n"
        "   AND C.SEQUENCIAL_NOTA_SAIDA <> :SEQUENCIAL_NOTA_SAIDA\n"
        " GROUP BY I.SEQUENCIAL_ITEM_ENTRADA, I.QUANTIDADE\n"
        " ORDER BY I.SEQUENCIAL_ITEM_ENTRADA",
        "Q_ControleRestante");
    // One prepared query serves every control row; it is closed first so that the next open reads
    // with the new entry note and material.
    for (controles->first(); !controles->eof(); controles->next()) {
        restante->close();
        restante->paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(controles->fieldByName("SEQUENCIAL_NOTA_ENTRADA").value());
        restante->paramByName("CODIGO_MATERIAL").setValue(controles->fieldByName("CODIGO_MATERIAL").value());
        restante->paramByName("SEQUENCIAL_NOTA_SAIDA").setValue(core::Variant(sequencial_nota_saida));
        restante->open();
        // An empty result means that no other note draws on this entry item, so there is no
        // surviving row to carry the balance.
        if (restante->isEmpty()) continue;
        const double quantidade = campos::numero(*restante, "QUANTIDADE");
        if (quantidade <= 0) continue;
        // Inside the row's transaction: committed, or rolled back, with the undo.
        executa("BEGIN\n"
                "  UPDATE VELTA_VEN.CONTROLE_ICMSST_RETIDO SET UNIDADES_DISPONIVEIS = :QUANTIDADE\n"
                "   WHERE ID_CONTROLE_ICMSST_RETIDO = :ID_CONTROLE_ICMSST_RETIDO;\n"
                "END;",
                {{"QUANTIDADE", core::Variant(quantidade)},
                 {"ID_CONTROLE_ICMSST_RETIDO", restante->fieldByName("ID_CONTROLE_ICMSST_RETIDO").value()}});
    }
}

// Removes every control row of the outgoing note. Once they are gone the entry items it used can
// no longer be found from here, hence its place after the recalculation.
void PaginaRomaneio::excluirControleICMSSTRetido(double sequencial_nota_saida) {
    executa("BEGIN\n"
            "  DELETE FROM VELTA_VEN.CONTROLE_ICMSST_RETIDO WHERE SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA;\n"
            "END;",
            {{"SEQUENCIAL_NOTA_SAIDA", core::Variant(sequencial_nota_saida)}});
}

// Asks first, then undoes the marked rows one by one. Rows already committed stay undone when a
// later one fails: with three marked and an error in the second, the first is kept, the second is
// rolled back and the third is never reached.
void PaginaRomaneio::btnDesfazerClick(ui::Component*) {
    // 1 to 3. The selection, the confirmation, the re-deliveries left out.
    db::Query* selecao = tela.selecionarNFe();
    EDocPagina::verificaSelecaoFaturamento(*selecao, nullptr);
    // A refusal here or in the next question leaves before the buttons are disabled, so there is
    // nothing to restore.
    if (ui::messageDlg("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", ui::MsgDlgType::Confirmation,
                       ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No) != ui::mrYes)
        throw core::Abort();
    // The list's redelivery count is compared with the count kept from the last selection. With 3
    // on the list and 2 marked the question appears; with 3 of 3, or none on the list, it does
    // not.
    const int reentregas = static_cast<int>(campos::numero(*Q_Romaneio, "QTDE_REENTREGA"));
    if (reentregas > 0 && reentregas != V_QtdeReentradaSelecionado &&
        ui::messageDlg("Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja "
                       "continuar?",
                       ui::MsgDlgType::Confirmation, ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No) != ui::mrYes)
        throw core::Abort();
    // 4, 5. One transaction per marked row.
    tela.habilitarBotoes(false, false);
    db::Database& banco = db::Database::byName(framework::kConexaoModulo);
    for (Q_Romaneio->first(); !Q_Romaneio->eof(); Q_Romaneio->next()) {
        if (campos::numero(*Q_Romaneio, "SEL") != 1) continue;
        try {
            // The row's own transaction (one the caller left open is taken over).
            db::Transaction transacao(banco, db::Transaction::Mode::Take);
            // Posted ahead of the undo block, so a refusal ends the row before any of its
            // statements has run.
            enviarReclassificacao(campos::texto(*Q_Romaneio, "SEQUENCIAL_ROMANEIO"), "D");
            executa("BEGIN\n"
                    "  VELTA_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO(seq_romaneio => :SEQ_ROMANEIO,\n"
                    "                                                sequencial_pedido => :SEQUENCIAL_PEDIDO);\n"
                    "END;",
                    {{"SEQ_ROMANEIO", Q_Romaneio->fieldByName("SEQUENCIAL_ROMANEIO").value()},
                     {"SEQUENCIAL_PEDIDO", Q_Romaneio->fieldByName("SEQUENCIAL_PEDIDO").value()}});
            if (campos::texto(*Q_Romaneio, "REENTREGA") == "Não") {
                // Closed and opened again for each row, since a query left open would still show
                // the result of an earlier note.
                Q_VerificaControle->close();
                Q_VerificaControle->open();
                if (!Q_VerificaControle->isEmpty()) {
                    const double nota = campos::numero(*Q_Romaneio, "SEQUENCIAL_NOTA_SAIDA");
                    // The order matters: the recalculation reads the control rows that the next
                    // call deletes.
                    recalcularControleICMSSTRetido(campos::texto(*Q_Romaneio, "SEQUENCIAL_NOTA_SAIDA"));
                    excluirControleICMSSTRetido(nota);
                }
            }
            transacao.commit();
        } catch (...) {
            // The transaction object belongs to the try block, so it is already destroyed, and the
            // uncommitted row given up, when this handler runs. The screen is made usable again
            // and the same exception goes on to the caller.
            tela.habilitarBotoes(true, false);
            tela.reselecionarNFe(selecao);
            throw;
        }
    }
    // 6.
    ui::messageDlg("Processamento Concluído!", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
    tela.reselecionarNFe(selecao);
    tela.habilitarBotoes(true, false);
}

} // namespace EDoc
