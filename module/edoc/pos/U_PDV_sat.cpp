// CF-e SAT operations of the point-of-sale interface: send, re-send and
// cancellation around the SAT client.
#include <cmath>
#include <exception>

#include "core/errors.h"
#include "core/format.h"
#include "db/transaction.h"
#include "edoc/pos/U_PDV.h"
#include "ui/application.h"

namespace PDV {

namespace {

// Line of 40 hyphens that opens and closes each block in the progress window.
const std::string kHifens(40, '-');

// Receipt numbers arrive as double and are bound as integers. Rounding to the nearest matters:
// 122.9999999 becomes 123, where a plain cast would cut it to 122 and address another receipt.
core::Variant id(double v) { return core::Variant(static_cast<long long>(std::llround(v))); }

// A null column reads as an empty string, so a receipt without a state simply compares as
// different from "A" or "P".
std::string texto(const core::Variant& v) { return v.isNull() ? std::string() : v.toString(); }

} // namespace

// Failures take two routes. A standard exception inside the inner try is logged and returned in
// descricaoRetorno, while one from the preparation is kept, the closing lines are written and it
// is then rethrown. Callers must therefore check situacao as well as catch.
TRetornoManager InterfacePDV::EnviarCFeSAT(double id_Cupom, ui::ProgressLog* mmFita,
                                           const TFormaEmissao& FormaEmissaoSelecionada, TTipoEnvioNFCe TipoEnvio) {
    std::unique_ptr<SAT::ClienteSAT> sat = fabricaSAT(id_Cupom, FtipoConexao);
    TNFCe rec;
    rec.id_NFCe = id_Cupom;
    rec.TipoEnvio = TipoEnvio;
    TRetornoManager resultado;
    std::exception_ptr falha;

    log("", mmFita, id_Cupom, EstiloLinha::Normal);
    log(kHifens, mmFita, id_Cupom, EstiloLinha::Normal);
    log("Início do Envio da CFe ao SAT", mmFita, id_Cupom, EstiloLinha::Normal);
    log(" ", mmFita, id_Cupom, EstiloLinha::Normal);
    try {
        // Marks the receipt before the client is called; if this write fails, nothing is sent to
        // the SAT.
        setarCupomProcessamento(id_Cupom);
        Q_existeCST900_NFCe.close();
        Q_existeCST900_NFCe.paramByName("P_ID_CUPOM").setValue(id(id_Cupom));
        Q_existeCST900_NFCe.open();
        // Both an empty result and a row with a null ID_CUPOM_ITEM count as no CST 900 item, which
        // hands 0 to the client instead of 1.
        const bool cst900 =
            !Q_existeCST900_NFCe.isEmpty() && !Q_existeCST900_NFCe.fieldByName("ID_CUPOM_ITEM").isNull();
        Q_existeCST900_NFCe.close();
        try {
            log("   Enviando arquivo...", mmFita, id_Cupom, EstiloLinha::Normal);
            if (!Q_Parametros_NFCe_DBE.active()) Q_Parametros_NFCe_DBE.open();
            resultado = sat->enviarCFESat(cst900 ? 1 : 0, rec, Q_Parametros_NFCe_DBE, mmFita);
            log("   Aguardando retorno do SAT...", mmFita, id_Cupom, EstiloLinha::Normal);
            log("   Processando retorno do SAT...", mmFita, id_Cupom, EstiloLinha::Normal);
            const std::string& s = resultado.situacao;
            if (s == "A") {
                log("   Autorizado o uso da CFe", mmFita, id_Cupom, EstiloLinha::Sucesso);
                // A printing failure is only reported: the sale stays authorised and situacao
                // remains "A".
                if (const std::string f = sat->falhaImpressao(); !f.empty())
                    log("   " + oculta(f), mmFita, id_Cupom, EstiloLinha::Falha);
            } else if (FormaEmissaoSelecionada.codigo == 1 || (s != "R" && s != "C")) {
                // "R" and "C" count as success only outside form 1. With "R", form 9 takes the
                // branch below and form 1 lands here; an empty state lands here under either form.
                log("   " + resultado.descricaoRetorno, mmFita, id_Cupom, EstiloLinha::Falha);
            } else {
                log("   " + resultado.descricaoRetorno, mmFita, id_Cupom, EstiloLinha::Sucesso);
            }
        } catch (const std::exception& e) {
            const std::string m = oculta(e.what());
            // A failing log must not replace the original error, whose text still has to reach the
            // caller.
            try {
                log("   " + m, mmFita, id_Cupom, EstiloLinha::Falha);
            } catch (...) {
            }
            // Only the description is overwritten. If the client itself threw, situacao is still
            // the default one.
            resultado.descricaoRetorno = m;
        }
    } catch (...) {
        falha = std::current_exception();
    }
    estilo_ = EstiloLinha::Normal;
    try {
        log(" ", mmFita, id_Cupom, EstiloLinha::Normal);
        log("Término do Envio da CFe ao SAT", mmFita, id_Cupom, EstiloLinha::Normal);
        log(kHifens, mmFita, id_Cupom, EstiloLinha::Normal);
    } catch (...) {
        // The first failure wins; an error while writing the closing lines is kept only when
        // nothing failed before.
        if (!falha) falha = std::current_exception();
    }
    sat.reset();
    if (falha) std::rethrow_exception(falha);
    return resultado;
}

// Asks the SAT about the receipt before sending, so that one it already authorised or cancelled is
// not sent again. Returns true when the SAT reports "A" or "C", or when the new send ends in "A".
bool InterfacePDV::ReenviarCFe(double idCupom, ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                               const std::string& /*UserName*/, TTipoEnvioNFCe /*TipoEnvio*/) {
    abreCupom(idCupom);
    const std::string situacaoCupom = texto(Q_NFCe.fieldByName("SITUACAO").value());
    TRetornoManager rm;
    {
        // The inner block frees this client before EnviarCFeSAT creates its own, so the two do not
        // exist at the same time.
        std::unique_ptr<SAT::ClienteSAT> sat = fabricaSAT(idCupom, FtipoConexao);
        try {
            rm = sat->ConsultarCFeSAT();
        } catch (const SAT::TRegistroNaoEncontrado&) {
            // Not found is a normal answer here: the empty result fails the test below and leads
            // to the send.
            rm = TRetornoManager{};
        } catch (const std::exception& e) {
            // With any other error it is unknown whether the SAT holds the receipt, so the method
            // stops instead of sending.
            throw core::Exception(oculta(e.what()));
        }
    }
    if (rm.situacao == "A" || rm.situacao == "C") {
        log("Atualização realizada!", mmFita, idCupom, EstiloLinha::Normal);
        log(rm.descricaoRetorno, mmFita, idCupom, EstiloLinha::Normal);
        // Reloads the receipt when the state read before the query differs from the answer, for
        // example "P" here and "A" at the SAT.
        if (situacaoCupom != rm.situacao) abreCupom(idCupom);
        return true;
    }
    // Takes a receipt stuck in processing back to the typing state; the send then marks it as
    // processing again.
    if (situacaoCupom == "P") setarCupomDigitacao(idCupom);
    return EnviarCFeSAT(idCupom, mmFita, FormaEmissaoSelecionada, TTipoEnvioNFCe::TeCFE).situacao == "A";
}

// Writes the cancellation locally inside a transaction first, then lets the SAT's answer decide
// between commit and rollback. A database refusal thus shows up before the SAT is asked.
// Justificativa goes to the local record only; the SAT receives a fixed text.
void InterfacePDV::CancelarCFe(double id_Cupom, const std::string& chave_Acesso, const std::string& Justificativa,
                               ui::ProgressLog* mmFita, const std::string& UserName, TTipoEnvioNFCe /*TipoEnvio*/) {
    log(kHifens, mmFita, id_Cupom, EstiloLinha::Normal);
    log("Cancelando CFe...", mmFita, id_Cupom, EstiloLinha::Normal);
    Q_Cancelamento_NFCe.close();
    Q_Cancelamento_NFCe.paramByName("P_ID_CUPOM").setValue(id(id_Cupom));
    Q_Cancelamento_NFCe.open();
    // The state comes from a query reopened just now, not from a dataset loaded earlier. Any other
    // state ends in a warning and a normal return, without an exception.
    if (texto(Q_Cancelamento_NFCe.fieldByName("SITUACAO").value()) != "A") {
        mostraMensagem("Atenção! Somente é permitido cancelar um CFe-SAT na situação \"Autorizada\"!", "Atenção",
                       ui::MB_OK | ui::MB_ICONWARNING, id_Cupom);
        log(kHifens, mmFita, id_Cupom, EstiloLinha::Normal);
        return;
    }
    std::unique_ptr<SAT::ClienteSAT> sat = fabricaSAT(id_Cupom, FtipoConexao);
    db::Transaction t(conexao_, db::Transaction::Mode::Take);
    try {
        // Thrown inside the try, so a closed till takes the same path as a SAT failure: rollback,
        // message and Abort.
        if (caixaFechadoCupom(id_Cupom)) throw core::Exception("Fechamento de caixa já realizado.");
        setarCupomCancelado(id_Cupom, core::formatDateTime("dd/mm/yyyy hh:nn:ss", fDataServidor()), Justificativa,
                            UserName);
        const TRetornoManager rm = sat->CancelarCFESAT(chave_Acesso, "Cancelamento da CFe.");
        if (rm.situacao == "C") {
            t.commit();
            log("   Evento Registrado e Vinculado a CFe!", mmFita, id_Cupom, EstiloLinha::Sucesso);
        } else {
            // A refusal is an ordinary outcome: the local change is undone, the reason is logged
            // and the method returns normally.
            t.rollback();
            log("   " + rm.descricaoRetorno, mmFita, id_Cupom, EstiloLinha::Falha);
        }
    } catch (const std::exception& e) {
        const std::string m = oculta(e.what());
        // Rolled back before the message is shown, so the transaction does not stay open while the
        // user reads it.
        t.rollback();
        mostraMensagem("Ocorreu um erro durante o cancelamento do Cupom! " + m, "Erro", ui::MB_OK | ui::MB_ICONERROR,
                       id_Cupom);
        try {
            log("   " + m, mmFita, id_Cupom, EstiloLinha::Falha);
        } catch (...) {
        }
        // The error has already been shown, so the caller gets Abort in place of the original
        // exception.
        throw core::Abort();
    }
    log(kHifens, mmFita, id_Cupom, EstiloLinha::Normal);
}

} // namespace PDV
