// What the note pages of the e-document screen share: the settings of the
// opening's company, the NF-e service status and emission modes and the
// observations of a note.
#include "edoc/pages/nfe/NotasEDoc.h"

#include "core/errors.h"
#include "core/utf.h"
#include "edoc/U_StatusEDoc.h"
#include "edoc/U_eDoc_pagina.h"
#include "edoc/operations/U_eDocObservacao.h"
#include "edoc/pages/KitEstado.h"
#include "edoc/pages/KitSelecao.h"
#include "edoc/pages/nfe/ConferenciaEDoc.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

namespace EDoc {

using ClienteEDoc::TipoDocumento;

namespace {

// Keeps the NF-e mode selector, the status button and its timer in step with the service, and
// loads the company settings and purchase checks the note pages ask for. The status query refills
// the mode selector before it interprets the reply, and a change of mode hands that same query on
// as a callback. It is skipped altogether when the configured company country is 5860. The page
// class at the end holds little logic: it forwards its commands to the operations set on it, or to
// the shared notes object for printing.
bool paisSemControle() {
    const core::Variant pais = Funcoes::LeConfiguracao("CODIGO_PAIS_EMPRESA");
    return !pais.isNull() && pais.toDouble() == 5860;
}

} // namespace

// Each entry gives a field of the source, its heading and its width. The view is handed on by
// reference through vista.
ui::data::Grid* criaGradeNotas(TelaEDoc& tela, ui::TabSheet* aba, const char* nome, const char* visao,
                               db::DataSource* fonte, ui::data::GridDBTableView*& vista) {
    return EDocPagina::criaGrade(tela, aba, nome, visao, fonte,
                                 {{"ID_NOTA_FISCAL", "ID", 60},
                                  {"NUMERO_DOCUMENTO", "Documento", 80},
                                  {"SERIE", "Série", 40},
                                  {"NOME_DEST", "Destinatário", 220},
                                  {"VALOR_TOTAL", "Valor Total", 90},
                                  {"SITUACAO_NOTA", "Situação", 130},
                                  {"MODO", "Modo", 100},
                                  {"REENTREGA", "Reentrega", 70}},
                                 vista);
}

NotasEDoc::NotasEDoc(TelaEDoc& t) : tela(t), barra(t.barra()) {}

NotasEDoc::~NotasEDoc() = default;

// ---- The company of the opening ------------------------------------------------------------

bool NotasEDoc::lerParametrosVendas(const core::Variant& empresa) {
    // Without a row for the company both flags become false and the result is false: comVendas is
    // tested first, so no field of an empty query is read. The query stays open on the company's
    // row after the call.
    db::Query& vendas = tela.parametrosVendas();
    vendas.close();
    vendas.paramByName("CODIGO_EMPRESA").setValue(empresa);
    vendas.open();
    const bool comVendas = !vendas.isEmpty();
    utilizaSistemaMonitoramento = comVendas && vendas.fieldByName("UTILIZA_MONITORAMENTO_VIAGEM").asInteger() == 1;
    utilizaIntegracaoSafeTrace = comVendas && vendas.fieldByName("INTEGRA_SAFE_TRACE").asInteger() == 1;
    return comVendas && !vendas.fieldByName("UTILIZA_NFE").isNull() &&
           vendas.fieldByName("UTILIZA_NFE").asInteger() == 1;
}

// The company must first have the guide parameter at 1; a Null or other value answers false
// without looking at the order. COUNT(NUMERO_GUIA) skips rows whose number is null, so a guide row
// without a number does not count.
bool NotasEDoc::existeGuiaRecolhimento(double id_ordem_compra_gado, double codigo_empresa) {
    const core::Variant informa =
        EDocPagina::valorDe("SELECT NVL(INFORMAR_GUIA_RECOLHIMENTO, 0) FROM VELTA_PEC.PARAMETRO_ORDEM_COMPRA_GADO\n"
                " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA",
                "CODIGO_EMPRESA", core::Variant(codigo_empresa));
    if (informa.isNull() || informa.toDouble() != 1) return false;
    const core::Variant guias = EDocPagina::valorDe("SELECT COUNT(NUMERO_GUIA) FROM VELTA_PEC.ORDEM_COMPRA_GUIA_REC_ICMS\n"
                                        " WHERE ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
                                        "ID_ORDEM_COMPRA_GADO", core::Variant(id_ordem_compra_gado));
    return !guias.isNull() && guias.toDouble() > 0;
}

// One matching lot is enough: with three lots on the order and one of them closed, QTD is at least
// 1 and the answer is true. A null SITUACAO is read as 'A' and so does not match. COUNT returns a
// row even when nothing matches, so QTD can be read without an empty test. The answer is also kept
// in the member.
bool NotasEDoc::apuracaoAbateFechada(double id_ordem_compra_gado) {
    db::Query q("Q_ApuracaoAbate");
    framework::NaConexaoModulo(q);
    q.setSql("SELECT COUNT(*) QTD\n"
             "  FROM VELTA_PEC.ACERTO A\n"
             "  JOIN VELTA_PEC.ACERTO_LOTE AL ON AL.ID_ACERTO = A.ID_ACERTO\n"
             "  JOIN VELTA_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = AL.ID_LOTE_ABATE\n"
             "  JOIN velta_pcp.sigsif_apuracao_abate_lote SL ON SL.ID_LOTE_ABATE = L.ID_LOTE_ABATE\n"
             "  JOIN velta_pcp.sigsif_apuracao_abate S ON S.ID_SIGSIF_APURACAO_ABATE = SL.ID_SIGSIF_APURACAO_ABATE\n"
             "       AND S.DATA_ABATE = L.DATA_ABATE\n"
             " WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
             "   AND S.FECHAMENTO_DATA IS NOT NULL\n"
             "   AND NVL(S.SITUACAO, 'A') <> 'A'");
    q.paramByName("ID_ORDEM_COMPRA_GADO").setValue(core::Variant(id_ordem_compra_gado));
    q.open();
    V_ValidaSigSifApuracaoFechamentoAbate = q.fieldByName("QTD").asInteger() > 0;
    return V_ValidaSigSifApuracaoFechamentoAbate;
}

// ---- NF-e service status and emission modes -------------------------------------------------

void NotasEDoc::consultarStatusServicoNFe() {
    // The button's enabled state doubles as the guard: it is switched off before the query, so a
    // second call made meanwhile returns here.
    if (paisSemControle() || !barra.btnAtualizaStatus->enabled()) return;
    const std::string forma = obterFormaEmissao().descricao;
    // These two modes leave before the button or the log is touched, so no status request is sent
    // for them.
    if (forma == "FS-DA" || forma == "EPEC") return;
    try {
        barra.btnAtualizaStatus->setEnabled(false);
        tela.exibirLog("Consultando Status do Serviço...", ui::clBlack);
        const std::string retorno = tela.cliente().status(TipoDocumento::NFe);
        // The notice stays on the failure panel; the button waits for the timer.
        if (tela.verificarCertificadoVencido(retorno)) return;
        // Must come before validarStatus: refilling the list can move the selector back to entry
        // 0, and the reply has to be interpreted with the index that is then in force.
        carregarModosEmissao();
        const StatusEDoc::LeituraStatus leitura = StatusEDoc::validarStatus(retorno, barra.comboModo->itemIndex());
        // The reading goes to the screen before validaException looks at the reply, so it is
        // applied even if that call throws.
        EDocPagina::aplicaStatus(tela, leitura);
        if (leitura.modo != "EPEC") {
            tela.cliente().validaException(retorno);
            EDocPagina::reinicia(barra.TimerAtualizaStatus);
        } else {
            // In EPEC the button stays disabled.
            barra.TimerAtualizaStatus->setEnabled(false);
        }
        barra.RichProgresso->clearLog();
    } catch (const std::exception& e) {
        // Rethrown with the message alone, so callers see a core::Exception whatever standard
        // exception was raised.
        throw core::Exception(e.what());
    }
}

void NotasEDoc::carregarModosEmissao() {
    ui::ComboBox* combo = barra.comboModo;
    const int anterior = combo->itemIndex();
    combo->items().clear();
    // The order matters: FS-DA has to stay at index 1, which is the entry disabled at the end of
    // this method. EPEC comes last, at index 2, or at 3 when the company has an svc entry.
    combo->items().add("Normal");
    combo->items().add("FS-DA");
    // Stays Null when there is no active list or it has no rows, and that Null is what the
    // parameter query and the FS-DA permission check then receive.
    core::Variant empresa;
    db::Query* lista = tela.listaAtiva();
    if (lista && lista->active() && !lista->isEmpty()) empresa = lista->fieldByName("CODIGO_EMPRESA").value();
    db::Query& parametros = tela.cliente().Q_Parametros;
    parametros.close();
    parametros.paramByName("codigo_empresa").setValue(empresa);
    parametros.open();
    if (!parametros.isEmpty()) {
        const std::string svc = campos::texto(parametros.fieldByName("svc"));
        if (!svc.empty()) combo->items().add(svc);
    }
    combo->items().add("EPEC");
    // The selection is restored by position, not by text. If EPEC was at 3 and the new list has
    // three entries, 3 is out of range and the selector returns to "Normal".
    combo->setItemIndex(anterior >= 0 && anterior < combo->items().count() ? anterior : 0);
    tela.verificarPermissaoFSDA(empresa);
    // The FS-DA entry stays, marked disabled (its object 1).
    tela.desabilitarItemModo(combo, 1, true);
}

// With no valid selection, such as index -1, the text passed is empty instead of reading outside
// the list; the index itself goes on unchanged.
ClienteEDoc::TFormaEmissao NotasEDoc::obterFormaEmissao() const {
    const ui::ComboBox* combo = barra.comboModo;
    const int i = combo->itemIndex();
    return StatusEDoc::formaEmissaoNFe(i, i >= 0 && i < combo->items().count() ? combo->items()[i] : std::string());
}

// Any description other than "Normal", in whatever letter case, counts as contingency. The status
// query is handed to alteraModo as a callback, not run here, so this object must still exist when
// it is called.
void NotasEDoc::alterarModoNFe(const std::string& descricao) {
    const bool contingencia = core::upper(descricao) != "NORMAL";
    // On a failure the selector shows the mode actually in force.
    EDocPagina::alteraModo(tela, TipoDocumento::NFe, StatusEDoc::palavraModoNFe(descricao), contingencia,
                           EDocPagina::textoModo(contingencia, descricao), {}, [this] { consultarStatusServicoNFe(); });
}

void NotasEDoc::alterarModo() {
    alterarModoNFe(obterFormaEmissao().descricao);
    tela.HabilitarControleContingenciaEPEC(true);
}

// ---- Observations -----------------------------------------------------------------------------

void NotasEDoc::observacoes() {
    db::Query* sel = tela.selecionarNFe();
    if (sel->isEmpty()) {
        ui::messageDlg("Selecione uma nota para prosseguir!", ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    bool permitida = false;
    for (sel->first(); !sel->eof(); sel->next()) {
        const std::string s = campos::texto(sel->fieldByName("SITUACAO"));
        if (s == "D" || s == "C") permitida = true;
    }
    if (!permitida) {
        ui::messageDlg("Somente é permitido alterar observações de notas fiscais em digitaçao!",
                       ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    // The check above leaves the dataset at its end, so it has to return to the first row before
    // the note's ID is read.
    sel->first();
    EDocPagina::abreObservacoes<TF_eDocObservacao>(tela, sel->fieldByName("ID_NOTA_FISCAL").value(), "NF");
}

// ---- A page of NF-e ---------------------------------------------------------------------------

void PaginaNotas::enviar() {
    // An operation that was not assigned makes the command do nothing; calling an empty
    // std::function would throw. The three commands below follow the same rule.
    if (operacoes.enviar) operacoes.enviar();
}

void PaginaNotas::resolver() {
    if (operacoes.resolver) operacoes.resolver();
}

void PaginaNotas::cancelar() {
    if (operacoes.cancelar) operacoes.cancelar();
}

void PaginaNotas::inutilizar() {
    if (operacoes.inutilizar) operacoes.inutilizar();
}

void PaginaNotas::imprimir() {
    // The selection is passed as a function, so selecionarNFe runs when the notes object asks for
    // it and not before this call.
    notas.imprimir([this] { return tela.selecionarNFe(); }, false);
}

void PaginaNotas::preview() {
    notas.preview([this] { return tela.selecionarNFe(); }, false);
}

// The true says just that the check returned; a failure can reach the caller solely as an
// exception.
bool PaginaNotas::sondarGateway() {
    tela.cliente().verificarManagerAtivo(TipoDocumento::NFe);
    return true;
}

} // namespace EDoc
