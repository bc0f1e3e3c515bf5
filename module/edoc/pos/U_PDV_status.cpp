// Emission mode and service status of the points of sale: the status
// readers and queries, the gateway's mode, the emission type stored for the
// company's points of sale with its history, and the contingency reasons.
#include <cmath>

#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "edoc/U_StatusEDoc.h"
#include "edoc/pos/U_PDV.h"
#include "framework/ConsultaModulo.h"
#include "ui/application.h"

namespace PDV {

namespace {

using ClienteEDoc::TipoDocumento;

// Separates heading from detail in the boxes below. The tests compare messages with this lone
// carriage return in them, so another line ending changes the expected text.
constexpr const char* kCR = "\r";

// Codes travel as double and are bound as integers. Rounding, not truncating, makes 1.9999999 bind
// as 2 instead of 1. The value must fit in a long long.
core::Variant inteiro(double v) { return core::Variant(static_cast<long long>(std::llround(v))); }

} // namespace

TStatusNFCe InterfacePDV::ValidarStatusNFCe(const std::string& retorno) const {
    return StatusEDoc::ValidarStatusNFCe(retorno);
}

// Reads a reply already fetched. ConsultarStatusNFe gets here after the expired certificate and
// the gateway's exception replies have been dealt with.
TStatusNFCe InterfacePDV::ValidarStatusNFeParametros(const std::string& retorno) const {
    return StatusEDoc::ValidarStatusNFeParametros(retorno);
}

// The panel callback is optional. Without one the notice goes to logTela, so callers need not
// check which is installed.
void InterfacePDV::avisoPainel(const std::string& texto) {
    if (ui.painelFalha) ui.painelFalha(oculta(texto));
    else logTela(texto, 0);
}

// The reply is logged after it has been read, so one that the reader refuses raises before its
// line is written.
TStatusNFCe InterfacePDV::ConsultarStatusNFCe(ui::ProgressLog* mmFita) {
    try {
        log("Consultando Status do Serviço...", mmFita, 0, EstiloLinha::Normal);
        const std::string r = cliente_->status(TipoDocumento::NFCe);
        TStatusNFCe s = ValidarStatusNFCe(r);
        log("   " + r, mmFita, 0, EstiloLinha::Normal);
        return s;
    } catch (const std::exception& e) {
        // Whatever standard exception was raised leaves as core::Exception with its text passed
        // through oculta. Callers have one type to catch, and the original type is lost.
        throw core::Exception(oculta(e.what()));
    }
}

TStatusNFCe InterfacePDV::ConsultarStatusNFe(ui::ProgressLog* mmFita) {
    try {
        const std::string r = cliente_->status(TipoDocumento::NFe);
        // An expired certificate is a notice, not an error, so it is sorted out before
        // validaException and ends the query without raising.
        if (const auto aviso = StatusEDoc::avisoCertificadoVencido(r)) {
            avisoPainel(*aviso);
            // The caller gets a default record, with Modo 0 and Ambiente empty, and has to
            // recognise it as "no status".
            return {};
        }
        cliente_->validaException(r);
        TStatusNFCe s = ValidarStatusNFeParametros(r);
        log("   " + r, mmFita, 0, EstiloLinha::Normal);
        return s;
    } catch (const std::exception& e) {
        throw core::Exception(oculta(e.what()));
    }
}

// Runs the same checks as ConsultarStatusNFe but hands back the raw reply instead of a record. An
// expired certificate gives an empty string.
std::string InterfacePDV::ConsultarStatusNFeParametros(std::string* parcial) {
    // Declared outside the try so that the handler can still hand over a reply that
    // validaException refused.
    std::string r;
    try {
        r = cliente_->status(TipoDocumento::NFe);
        if (const auto aviso = StatusEDoc::avisoCertificadoVencido(r)) {
            avisoPainel(*aviso);
            return {};
        }
        cliente_->validaException(r);
        return r;
    } catch (const std::exception& e) {
        // Filled on failure alone; on success the caller's string is untouched. If the request
        // itself failed, r is still empty and so is parcial.
        if (parcial) *parcial = oculta(r);
        throw core::Exception(oculta(e.what()));
    }
}

// No handler here or in the NF-e twin: a client error reaches the caller with its own type and
// text.
std::string InterfacePDV::ConsultaFormaEmissaoNFCE() { return cliente_->configuracao(TipoDocumento::NFCe); }

std::string InterfacePDV::ConsultaFormaEmissaoNFE() { return cliente_->configuracao(TipoDocumento::NFe); }

// Translates the stored emission code into the gateway's word: "9" goes out as "10" and "5" as
// "FSDA". Any other code except "1" leaves the word empty, and the request is still sent as
// "?modo=".
void InterfacePDV::SetarModoManagerNFCe(const std::string& modo) {
    std::string palavra;
    if (modo == "1") palavra = "1";
    else if (modo == "5") palavra = "FSDA";
    else if (modo == "9") palavra = "10";
    try {
        cliente_->obter("nfce/modo", ClienteEDoc::ParametrosURL("?modo=").valor(palavra));
    } catch (const std::exception& e) {
        // The failure ends in a box and is not raised, so the caller cannot tell from the call
        // that the mode stayed as it was. The final 0 marks a message that belongs to no coupon.
        mostraMensagem(std::string("Problemas ao alterar Modo!") + kCR + e.what(), "Erro",
                       ui::MB_OK | ui::MB_ICONERROR, 0);
    }
}

// An empty mode sends nothing and shows nothing. Otherwise the outcome, good or bad, is told
// through mostraMensagem and not raised.
void InterfacePDV::AlterarModoNFeParametros(const std::string& modo) {
    if (modo.empty()) return;
    // Just the exact spelling "FS-DA" is translated; other modes go to the gateway as given, such
    // as "SVCAN".
    const std::string palavra = modo == "FS-DA" ? std::string("FSDA") : modo;
    try {
        cliente_->modo(TipoDocumento::NFe, palavra);
        // Compared in upper case, so "Normal" and "NORMAL" both get the message without the word
        // contingency. The message quotes the caller's spelling, not the word sent.
        if (core::upper(modo) != "NORMAL")
            mostraMensagem("Modo de Emissão alterado com sucesso para Contingência " + modo + kCR, "Informação",
                           ui::MB_OK | ui::MB_ICONINFORMATION, 0);
        else
            mostraMensagem("Modo de Emissão alterado com sucesso para " + modo, "Informação",
                           ui::MB_OK | ui::MB_ICONINFORMATION, 0);
    } catch (const std::exception& e) {
        mostraMensagem(std::string("Problemas ao alterar Modo!") + kCR + e.what(), "Erro",
                       ui::MB_OK | ui::MB_ICONERROR, 0);
    }
}

// False means that the gateway answered with an exception text, in any letter case. A gateway that
// cannot be reached raises the client's error instead of returning false.
bool InterfacePDV::verificarManagerAtivoNFCe() {
    const std::string r = cliente_->obter("nfce/modo");
    return core::upper(r).find("EXCEPTION") == std::string::npos;
}

// ---- Points of sale ----------------------------------------------------------------------------------

void InterfacePDV::executaBlocoEm(TTipoConexao tipo, const std::string& corpo,
                                  const std::vector<std::pair<std::string, core::Variant>>& valores) {
    // The point-of-sale connection has its own block runner; the rest of the method serves the
    // module's connection.
    if (tipo == TTipoConexao::tcDBE) {
        executaBloco(corpo, valores, true, "");
        return;
    }
    // The body goes in as it is, so it must end with its own semicolon. The COMMIT inside the
    // block also ends any transaction already open on that session.
    auto q = framework::ConsultaModulo("BEGIN\n  " + corpo + "\n  COMMIT;\nEND;");
    for (const auto& [nome, valor] : valores) q->paramByName(nome).setValue(valor);
    try {
        q->execSQL();
    } catch (const std::exception& e) {
        throw core::Exception(oculta(e.what()));
    }
}

// Changes every active point of sale of the company, whatever its integration mode.
// InserirLogTipoEmissao copies CONTINGENCIA_DATA from these rows, so it records the new date only
// when it runs after this.
void InterfacePDV::AtualizarTipoEmissaoPDVs(const std::string& TipoEmissao, TTipoConexao TipoConexao,
                                            double Codigo_Empresa, const std::string& Motivo_Contingencia,
                                            core::DateTime Data_Contingencia) {
    // Zero stands for "no date" and is bound as Null, which clears the stored date. A real date
    // travels as text and the statement converts it.
    const core::Variant data =
        Data_Contingencia > 0 ? core::Variant(core::dateTimeToStr(Data_Contingencia)) : core::Variant();
    executaBlocoEm(TipoConexao,
                   "UPDATE VELTA_PDV.PDV SET TIPO_EMISSAO = :TIPO_EMISSAO,\n"
                   "         CONTINGENCIA_DATA = CASE WHEN :DATA_CONTINGENCIA IS NULL THEN NULL\n"
                   "                                  ELSE VELTA_PDV.FORMAT_DATE_PDV(:DATA_CONTINGENCIA) END,\n"
                   "         CONTINGENCIA_MOTIVO = :MOTIVO\n"
                   "   WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA AND ATIVO = 1;",
                   {{"TIPO_EMISSAO", core::Variant(TipoEmissao)},
                    {"DATA_CONTINGENCIA", data},
                    {"MOTIVO", core::Variant(Motivo_Contingencia)},
                    {"CODIGO_EMPRESA", inteiro(Codigo_Empresa)}});
}

// Writes one history row for each active ONLINE point of sale of the company. The one that asked
// for the change keeps the reason as typed; the others get a text naming it.
void InterfacePDV::InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario,
                                         double CodigoEmpresa, const std::string& Motivo, const std::string& Usuario,
                                         const std::string& ContingenciaForma, TTipoConexao TipoConexao) {
    // Cut after joining, so the prefix with the point of sale's number survives and a long reason
    // loses its tail. The cut counts UTF-16 units from position 1.
    const std::string outros =
        core::copyUtf16("Tipo Emissão Alterado pelo PDV:  " + std::to_string(std::llround(SequencialPDV)) +
                            " Motivo: " + Motivo,
                        1, 256);
    // A point of sale without a contingency date is logged with the server's current time, so the
    // history row still has a date.
    executaBlocoEm(TipoConexao,
                   "INSERT INTO VELTA_PDV.PDV_LOG_TIPO_EMISSAO (ID_PDV_LOG_TIPO_EMISSAO, SEQUENCIAL_PDV, DATA, MOTIVO,\n"
                   "              TIPO_EMISSAO, USUARIO, ID_USUARIO, CONTINGENCIA_FORMA)\n"
                   "  SELECT VELTA_PDV.SQ_PDV_LOG_TIPO_EMISSAO, P.SEQUENCIAL_PDV, NVL(P.CONTINGENCIA_DATA, SYSDATE),\n"
                   "         CASE WHEN P.SEQUENCIAL_PDV = :SEQUENCIAL_PDV THEN :MOTIVO ELSE :MOTIVO_OUTROS END,\n"
                   "         :TIPO_EMISSAO, :USUARIO, :ID_USUARIO, :CONTINGENCIA_FORMA\n"
                   "    FROM VELTA_PDV.PDV P\n"
                   "   WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND P.ATIVO = 1 AND P.MODO_INTEGRACAO = 'ONLINE';",
                   {{"SEQUENCIAL_PDV", inteiro(SequencialPDV)},
                    // The column holds 256 characters: a longer reason is cut, not refused.
                    {"MOTIVO", core::Variant(core::copyUtf16(Motivo, 1, 256))},
                    {"MOTIVO_OUTROS", core::Variant(outros)},
                    {"TIPO_EMISSAO", inteiro(TipoEmissao)},
                    {"USUARIO", core::Variant(Usuario)},
                    {"ID_USUARIO", inteiro(IdUsuario)},
                    {"CONTINGENCIA_FORMA", core::Variant(ContingenciaForma)},
                    {"CODIGO_EMPRESA", inteiro(CodigoEmpresa)}});
}

// Appends to what the list already holds. "Sem internet; ;Falha na SEFAZ;" adds two entries,
// because parts that are blank after trimming are dropped.
void InterfacePDV::CarregarMotivosContingenciaNFCe(ui::ComboBox& Combo) {
    if (!Q_Parametros_NFCe_DBE.active()) Q_Parametros_NFCe_DBE.open();
    const db::Field& f = Q_Parametros_NFCe_DBE.fieldByName("EDOC_MOTIVOS_CONTINGENCIA");
    // A Null setting is read as empty text and adds no entries.
    const std::string motivos = f.isNull() ? std::string() : f.asString();
    for (const std::string& parte : ClienteEDoc::SeparaCampos(motivos, ";")) {
        const std::string t = core::trim(parte);
        if (!t.empty()) Combo.items().add(t);
    }
    // Drops any earlier selection, so no reason is preselected.
    Combo.setItemIndex(-1);
}

} // namespace PDV
