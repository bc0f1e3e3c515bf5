// The MDF-e page of the e-document screen: the entry on the MDF-e of key 16,
// the selection, the batch send with its per-key results and the MDF-e's
// state setters.
#include <algorithm>
#include <filesystem>

#include "U_eDoc.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "edoc/U_TX2.h"
#include "edoc/U_eDocCTe.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"
#include "ui/application.h"
#include "ui/data/gridview.h"
#include "ui/dialogs.h"
#include "edoc/U_eDoc_pagina.h"

using namespace Funcoes;
using ClienteEDoc::TipoDocumento;

using EDocPagina::textoLinha;
using EDocPagina::numeroLinha;
using EDocPagina::aviso;
using EDocPagina::naReplicacao;
using EDocPagina::comCommit;
using EDocPagina::executaBloco;

namespace {

// Bridges the CT-e generator to this form: the generator writes its messages to a TelaCTe, and the
// override passes them on to the form's own log. It keeps a plain reference, so an object of this
// type must not outlive the form; the batch send creates it as a local for one MDF-e.
class TelaCTeDoMDFe : public EDocCTe::TelaCTe {
public:
    explicit TelaCTeDoMDFe(TF_eDoc& t) : t_(t) {}
    void exibirLog(const std::string& texto, ui::Color cor) override { t_.exibirLog(texto, cor); }

private:
    TF_eDoc& t_;
};

// A copy of one selected row, so that the send can work on without depending on the cursor of the
// selection query. The key is stored trimmed because the send compares it for equality with the
// trimmed keys in the gateway's reply.
struct MDFeSelecionado {
    double id = 0;
    std::string numero, chave;
    double romaneio = 0;
    int empresa = 0;
};

// Walks the whole dataset and leaves the cursor back on the first row, so a caller can read the
// same selection again afterwards. A closed dataset gives an empty list instead of an error.
std::vector<MDFeSelecionado> lerMDFe(db::DataSet& s) {
    std::vector<MDFeSelecionado> r;
    if (!s.active()) return r;
    for (s.first(); !s.eof(); s.next())
        r.push_back({numeroLinha(s, "ID_MDFE"), textoLinha(s, "NUMERO_MDFE"), core::trim(textoLinha(s, "CHAVE_ACESSO")),
                     numeroLinha(s, "SEQUENCIAL_ROMANEIO"), static_cast<int>(numeroLinha(s, "CODIGO_EMPRESA"))});
    s.first();
    return r;
}

} // namespace

// Runs once Q_MDFe and the form's controls exist, since it hangs the list's SQL and afterOpen on
// them. It also calls montaMDFeEventos, which creates btnObservacaoMDFe; preparaMDFe uses that
// button without a check, so this set-up has to come first.
void TF_eDoc::montaMDFe() {
    consultas_.push_back(std::make_unique<db::Query>("Q_MDFeSelecionado"));
    // The list consultas_ owns the query and the member is a plain pointer to it. The pointer
    // stays good when the list grows, because the list moves its unique_ptr and not the query, but
    // it is valid only while that entry is kept.
    Q_MDFeSelecionado = consultas_.back().get();
    framework::NaConexaoModulo(*Q_MDFeSelecionado);
    Q_MDFeSelecionado->setSql(SQL_eDoc_MDFeSelecionado);
    Q_MDFeSelecionado->setCachedUpdates(true);
    if (Q_MDFe->sql().empty()) Q_MDFe->setSql(SQL_eDoc_MDFe);
    montaMDFeEventos();
    // Runs after each open of the list, so the formats are set again on the fields of that open.
    // The common NF-e handling goes first, and the two totals are looked up with findField so that
    // a list without these columns still opens.
    Q_MDFe->afterOpen = [this](db::DataSet& d) {
        Q_NFeAfterOpen(d);
        if (db::Field* f = d.findField("TOTAL_VALOR_MERCADORIA_TRANSP")) f->setDisplayFormat("#,0.00");
        if (db::Field* f = d.findField("TOTAL_QUANTIDADE_DOC")) f->setDisplayFormat("#,0");
    };
}

// ---- Entry --------------------------------------------------------------------------------

bool TF_eDoc::preparaMDFe() {
    // 1. The MDF-e page alone.
    TabSheetNFe->setTabVisible(false);
    // Besides the NF-e tab, hidden above, this hides each of the other document tabs and leaves
    // just the MDF-e one in view. The page is made visible before it becomes the active one.
    for (ui::TabSheet* t : PaginasOutrosDocumentos()) t->setTabVisible(t == TabSheetMDFe);
    PageControl1->setActivePage(TabSheetMDFe);
    Panel1->setVisible(true);
    for (ui::Button* b : {btnEncerra, btnPreview, btnExporta}) b->setVisible(true);
    for (ui::Button* b : {btnInserirCondutor, btnComprovante, btnInutiliza, btnDocumentos, btnTermoCompromisso,
                          BtnCertificados, btnExportaRomaneioExcel, btnObservacoesRomaneio, btnObservacoesCompraGado})
        b->setVisible(false);
    posicionaImpressao("DAMDFE", 350);
    btnObservacaoMDFe->setVisible(true);
    btnObservacaoMDFe->setLeft(8);
    // 2. The list.
    Q_MDFe->close();
    // The SQL is set anew while the query is closed, so the page starts from the standard list
    // even if the statement held something else before.
    Q_MDFe->setSql(SQL_eDoc_MDFe);
    Q_MDFe->open();
    // With an empty list the set-up stops here: the gateway parameters and the button handlers are
    // not set, and the false result keeps gerenciarMDFe from showing the window.
    if (Q_MDFe->isEmpty()) {
        aviso("Nenhum documento eletrônico (Próprio) a ser gerenciado");
        return false;
    }
    // 3. The gateway of the first MDF-e's issuer.
    Q_MDFe->first();
    setarParametrosEDoc(Q_MDFe->fieldByName("EMITENTE_CNPJ").value());
    VerificaVencimentoCertificado("mdfe");
    // The contingency reasons come from the parameters query, which may be closed or without rows
    // at this point. In both cases an empty text is passed instead of reading a field that is not
    // there.
    carregarMotivosContingencia(Q_Parametros->active() && !Q_Parametros->isEmpty()
                                    ? textoLinha(*Q_Parametros, "edoc_motivos_contingencia")
                                    : std::string());
    carregarModosMDFe();
    // The page is tested at the moment of the click, so a click made while another page is active
    // does nothing. The selection is also read then, which makes ticks set after the window opened
    // count.
    btnImprime->OnClick = [this](ui::Component*) {
        EDocPagina::registraFalha(*this, [this] {
            if (abaMDFeAtiva()) imprimirMDFe(selecionarMDFe());
        });
    };
    btnPreview->OnClick = [this](ui::Component*) {
        EDocPagina::registraFalha(*this, [this] {
            if (abaMDFeAtiva()) previewMDFe(selecionarMDFe());
        });
    };
    // No registraFalha around this call, unlike print and preview, because
    // resolverMDFeSelecionados wraps its own work in it and restores the ticks on failure.
    btnResolve->OnClick = [this](ui::Component*) {
        if (abaMDFeAtiva()) resolverMDFeSelecionados(selecionarMDFe());
    };
    btnCancela->OnClick = [this](ui::Component*) {
        if (abaMDFeAtiva()) cancelarMDFeFacade();
    };
    // A send action that is already set is kept, so whoever fills envio before this entry decides
    // what the send does. Otherwise the send takes the ticks at the moment it runs.
    if (!envio)
        envio = [this] { EDocPagina::enviaComControle(*this, [this] { enviarMDFe(selecionarMDFe()); }); };
    return true;
}

// Opens the window as a modal one, and only if the preparation found at least one MDF-e.
void TF_eDoc::gerenciarMDFe() {
    if (preparaMDFe()) showModal();
}

// ---- Selection ----------------------------------------------------------------------------

db::Query* TF_eDoc::selecionarMDFe() {
    // Key 1 of the shared id list is emptied before the ticked ids go in; otherwise ids of an
    // earlier selection would still be there. The SQL in validarSelecaoMDFe reads the same key 1,
    // so this method must run before that check.
    LimpaClausulaIn(1);
    ui::data::GridColumn* sel = DBTVMDFe->columnByFieldName("SEL");
    ui::data::GridColumn* id = DBTVMDFe->columnByFieldName("ID_MDFE");
    if (sel && id) {
        DBTVMDFe->refresh();
        for (const ui::data::ViewRow& v : DBTVMDFe->expandedRows()) {
            // The expanded rows of a grid can include rows that are not data, such as group
            // headings. These have no record of their own to read a tick from.
            if (v.kind != ui::data::ViewRow::Kind::Data) continue;
            // The tick is compared as text: a value that reads "1" is selected, while null or
            // anything else is not. With ticks 1, null and 0 on three rows, just the first id is
            // inserted.
            const core::Variant s = DBTVMDFe->value(v.record, sel);
            if (s.isNull() || s.toString() != "1") continue;
            const core::Variant i = DBTVMDFe->value(v.record, id);
            if (!i.isNull()) InsereClausulaIn(1, core::Variant(i.toDouble()));
        }
    }
    // Closed and opened again so that the query runs after the new ids are in place. The result is
    // the shared member and not a copy, so a later call changes the rows under a caller that still
    // holds the pointer. With nothing ticked no id is inserted.
    Q_MDFeSelecionado->close();
    Q_MDFeSelecionado->open();
    return Q_MDFeSelecionado;
}

// The value 1 ticks the rows and any other value clears them. The list is reloaded first, so the
// marks are put on current rows; a closed list is left closed.
void TF_eDoc::marcarTodosMDFe(int valor) {
    if (!Q_MDFe->active()) return;
    Q_MDFe->close();
    Q_MDFe->open();
    marcarPorGrade(Q_MDFe, DBTVMDFe, "NUMERO_MDFE", "NUMERO_MDFE", valor == 1 ? Marca::Todos : Marca::Nenhum, false);
}

// Works on the list as it stands, without the reload that marcarTodosMDFe does, because the result
// depends on the ticks present now.
void TF_eDoc::inverterSelecaoMDFe() {
    if (!Q_MDFe->active()) return;
    marcarPorGrade(Q_MDFe, DBTVMDFe, "NUMERO_MDFE", "NUMERO_MDFE", Marca::Inverter, false);
}

// Puts the ticks back by ID_MDFE after an operation. The list is passed as a function instead of a
// pointer, so the query of the active page is looked up when it is needed, and the last function
// sets SEL to 1 on a row.
void TF_eDoc::reselecionarMDFe(db::DataSet* selecao) {
    EDocPagina::reseleciona(
        *this, [this] { return queryAbaAtiva(nullptr); }, selecao, "ID_MDFE",
        [this](db::DataSet& lista) { defineSel(lista, 1); });
}

// ---- Send ---------------------------------------------------------------------------------

bool TF_eDoc::validarSelecaoMDFe(const std::string& operacao) {
    // The checks lower ok instead of returning at once, so the later ones still run after a
    // failure and the user learns of more than one problem in a single attempt.
    bool ok = EDocPagina::temSelecao(*Q_MDFeSelecionado, "Atenção! Selecione um MDFe para prosseguir! ");
    db::Query v("Q_ValidaSelecaoMDFe");
    framework::NaConexaoModulo(v);
    // Selects the offenders, not the valid rows: sending ("E") expects status D and any other
    // operation expects P. For a resolve, an MDF-e in status A is returned because A differs from
    // P. NVL matters for a null status, since in SQL a comparison with null is not true and the
    // row would slip through; as a blank it is listed.
    v.setSql("SELECT M.NUMERO_DOCUMENTO NUMERO_MDFE, M.ID_MDFE FROM VELTA_FIS.MDFE M\n"
             " WHERE M.ID_MDFE IN (SELECT I.NUMERO FROM VELTA.CLAUSULA_IN I WHERE I.CHAVE = 1)\n"
             "   AND NVL(M.SITUACAO, ' ') <> CASE WHEN :OPERACAO = 'E' THEN 'D' ELSE 'P' END");
    v.paramByName("OPERACAO").setValue(core::Variant(operacao));
    if (!EDocPagina::nenhumForaDoEstado(v, operacao == "E"
                                               ? "Atenção! Somente é permitido enviar MDFe em Digitação!\n"
                                                 "Utilize o botão resolver caso tenha MDFe em Processamento."
                                               : "Atenção! Somente é permitido resolver MDFe em Processamento!\n"
                                                 "Utilize o botão enviar caso tenha MDFe em Digitação."))
        ok = false;
    // A reason is required when sending with emission form 2, the contingency form. Resolving
    // passes false here and so needs none.
    if (!EDocPagina::motivoInformado(operacao == "E" && obterFormaEmissaoMDFe().codigo == 2, motivoContingenciaCTe()))
        ok = false;
    return ok;
}

// Sends the MDF-e of a selection made by selecionarMDFe. The check of the shipping lists comes
// before anything is claimed or logged, so a refusal there leaves the MDF-e as they were. The rest
// runs inside registraFalha, with validation, gateway status, batch and new ticks in that order.
void TF_eDoc::enviarMDFe(db::Query* selecao) {
    if (!selecao) return;
    // 1. The NF-e of each MDF-e's shipping list must be settled.
    for (const MDFeSelecionado& m : lerMDFe(*selecao)) {
        db::Query q("Q_VerificaNotasMDFe");
        framework::NaConexaoModulo(q);
        q.setSql(SQL_eDoc_VerificaNotasMDFe);
        q.paramByName("ID_MDFE").setValue(core::Variant(m.id));
        q.paramByName("SEQUENCIAL_ROMANEIO").setValue(core::Variant(m.romaneio));
        q.open();
        // A row in this query is a note that is not settled. The first MDF-e that has one stops
        // the send of the whole selection, including MDF-e whose notes are in order.
        if (!q.isEmpty()) {
            aviso("Atenção! Não foi possível transmitir MDFe: Documento " + m.numero +
                      "\nPossui nota(s) em que a situação não está Autorizada, Cancelada ou Contingência.");
            return;
        }
    }
    EDocPagina::registraFalha(
        *this,
        [&] {
            if (!validarSelecaoMDFe("E")) return;
            if (!selecao->isEmpty()) atualizarStatusServicoMDFe();
            RichProgresso->clearLog();
            // Receives the last result the batch handled. It isn't read afterwards, as the status
            // updates and the log lines are done inside enviarLoteMDFe.
            TRetornoManager ultimo;
            enviarLoteMDFe(selecao, ultimo);
            exibirLog("", ui::clBlack);
            reselecionarMDFe(selecao);
        },
        [&] { reselecionarMDFe(selecao); });
}

double TF_eDoc::gerarNumeroLoteMDFe() { return TX2::gerarNumeroLoteMDFe(); }

// Records the chosen emission form both in the record used for the batch text and in the table.
// Outside contingency the date and the reason are bound as null, which clears what an earlier
// contingency attempt left in the row.
void TF_eDoc::setarFormaEmissaoMDFe(TMDFe& mdfe) {
    const TFormaEmissao forma = obterFormaEmissaoMDFe();
    mdfe.descricaoFormaEmissao = forma.descricao;
    const bool contingencia = forma.codigo == 2;
    executaBloco("Q_AtualizaMDFe", comCommit("UPDATE VELTA_FIS.MDFE SET FORMA_EMISSAO = :P_FORMA_EMISSAO,\n"
                              "       CONTINGENCIA_DATA = :P_DATA_CONTINGENCIA,\n"
                              "       CONTINGENCIA_JUSTIFICATIVA = :P_JUSTIFICATIVA\n"
                              " WHERE ID_MDFE = :P_ID_MDFE"),
                {{"P_FORMA_EMISSAO", core::Variant(static_cast<int>(forma.codigo))},
                 {"P_DATA_CONTINGENCIA", contingencia ? core::Variant::dateTime(DataHoraServidor()) : core::Variant()},
                 {"P_JUSTIFICATIVA", contingencia ? core::Variant(motivoContingenciaCTe()) : core::Variant()},
                 {"P_ID_MDFE", core::Variant(mdfe.id_mdfe)}},
                "Problemas ao setar a forma de Emissão do MDFe! ");
}

// Stores the Oracle session user as the one who transmitted, together with status P. It is called
// when the gateway reports the document as still in processing.
void TF_eDoc::setarSituacaoMDFeProcessamento(double id_mdfe) {
    executaBloco("Q_AtualizaMDFe", comCommit("UPDATE VELTA_FIS.MDFE SET SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER) "
                              "WHERE ID_MDFE = :ID_MDFE"),
                {{"ID_MDFE", core::Variant(id_mdfe)}}, "Problemas ao setar a MDFe em processamento\n");
}

// Builds one text from the MDF-e it can claim, sends it in a single call, then asks the gateway
// about each key in the reply and writes the status row by row. The parameter retorno ends up with
// the last result handled and stays untouched if there was none.
void TF_eDoc::enviarLoteMDFe(db::Query* selecao, TRetornoManager& retorno) {
    ClienteEDoc::ClienteManagerEDoc& cliente = *cliente_;
    // Tested before the first claim, so the exception leaves no MDF-e taken over by a send that
    // cannot take place.
    if (cliente.consultarNumeracaoAutomatica("MDFE") == "1")
        throw core::Exception("Atenção! Operação não permitida!\n    O ducumento MDF-e está com numeração\n"
                              "      automática ativa no ManagerEdoc.");
    const std::vector<MDFeSelecionado> mdfe = lerMDFe(*selecao);
    exibirLog("Montando lote de envio MDFe...", ui::clBlack);
    // One number serves the whole batch and is drawn before the claims, so it is used up even when
    // no MDF-e can be claimed.
    const double lote = gerarNumeroLoteMDFe();
    TX2::Linhas texto{"Formato=tx2"};
    TMDFe registro;
    // Only the MDF-e this send claims from typing go into the batch.
    std::vector<double> assumidos;
    for (const MDFeSelecionado& m : mdfe) {
        // The record is reset for each MDF-e. Without this the lines generated for the previous
        // one could still be in it and would be appended to the batch twice.
        registro = TMDFe{};
        registro.id_mdfe = static_cast<int>(m.id);
        // An MDF-e that is no longer in typing is reported and left out, and the loop goes on with
        // the others. Selecting three and losing one to another user sends a batch of two.
        if (!EDocPagina::assumeMDFe(m.id, "D")) {
            EDocPagina::naoAssumido(*this, "MDFe " + m.numero, "D", false);
            continue;
        }
        assumidos.push_back(m.id);
        setarFormaEmissaoMDFe(registro);
        // When the hook is set, it replaces the generator completely and has to fill registro.MDFe
        // itself, because those lines are what is appended below.
        if (ganchosMDFe.gerarTX2) {
            ganchosMDFe.gerarTX2(registro, lote);
        } else {
            // The CT-e generator is created per MDF-e because it takes the company of that row.
            // The lambda holds it by reference, so it has to live until gerarTX2MDFe returns.
            TelaCTeDoMDFe log(*this);
            EDocCTe::TGeradorCTe cte(log, m.empresa);
            TX2::gerarTX2MDFe(registro, lote, TX2::parametrosNTMDFe(m.id, lblAmbiente->caption()),
                              [&cte](TX2::Linhas& l, int id, int ibge) { cte.gerarTagsMDFeCTe(l, id, ibge); });
        }
        texto.insert(texto.end(), registro.MDFe.begin(), registro.MDFe.end());
        exibirLog("MDFe " + m.numero + " adicionado ao lote.", ui::clBlack);
    }
    // Without a claimed document the text holds just its format line, so nothing is sent.
    if (assumidos.empty()) return;
    exibirLog("Enviando Lote...aguardando retorno da SEFAZ", ui::clBlack);
    const std::string resposta = cliente.envia(TipoDocumento::MDFe, TX2::TextoTX2(texto));
    cliente.validaException(resposta);
    // The keys of the reply; each read back by its own query.
    const std::string& d = cliente.delimitador();
    std::vector<std::string> linhas;
    // Takes the key from each reply line. Normally it is the second field: with a comma as
    // delimiter, "7,KEY,ok" is cut to "KEY,ok" and then to "KEY". Lines with 999 or the
    // contingency word keep their first field as the key. A normal line without a delimiter gives
    // an empty key and is skipped.
    for (const std::string& l : ClienteEDoc::Linhas(resposta)) {
        if (core::trim(l).empty()) continue;
        std::string resto = l;
        if (l.find("999") == std::string::npos && core::upper(l).find("CONTINGÊNCIA") == std::string::npos) {
            const auto p = resto.find(d);
            resto = p == std::string::npos ? std::string() : resto.substr(p + d.size());
        }
        const std::string chave = core::trim(resto.substr(0, resto.find(d)));
        if (chave.empty()) continue;
        // The order of these columns is a contract with the loop below, which takes the key from
        // the second one as campos[1]. A column put in front of chave would break the match with
        // the selection.
        const std::string lido = cliente.consultarChave(
            TipoDocumento::MDFe,
            "nprotenvio,chave,cstat,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nmdf,serie,nprotcanc,"
            "dtEncerramento,nprotenc,nlote",
            chave);
        for (const std::string& x : ClienteEDoc::Linhas(lido))
            if (!core::trim(x).empty()) linhas.push_back(x);
    }
    const std::string forma = obterFormaEmissaoMDFe().descricao;
    for (const std::string& linha : linhas) {
        // Each line has its own failure handling, so trouble with one MDF-e does not keep the
        // results of the others from being written.
        EDocPagina::registraFalha(*this, [&] {
            const auto campos = ClienteEDoc::SeparaCampos(linha, d);
            if (campos.size() < 2) return;
            const std::string chave = core::trim(campos[1]);
            // The reply is tied back to a row by its key. A line whose key isn't in the selection
            // is ignored, since there would be no id to update.
            const auto m = std::find_if(mdfe.begin(), mdfe.end(), [&](const MDFeSelecionado& x) { return x.chave == chave; });
            if (chave.empty() || m == mdfe.end()) return;
            if (std::find(assumidos.begin(), assumidos.end(), m->id) == assumidos.end()) return;   // another user's
            TRetornoManager r;
            cliente.tratarRetornoManager(static_cast<int>(m->id), m->chave, r, false, forma, linha, TipoDocumento::MDFe);
            // The row is updated before the result is shown, so a failed update never gets a
            // result line in the log. The false keeps a send from moving an MDF-e back to typing.
            atualizarSituacaoMDFe(r, false);
            exibirRetornoMDFe(r);
            retorno = r;
        });
    }
}

// ---- Results ------------------------------------------------------------------------------

void TF_eDoc::atualizarSituacaoMDFe(TRetornoManager& r, bool resolvendo) {
    // The XML is stored before the status is looked at, so it is kept for a status that no branch
    // below handles. If storing fails, the exception leaves the status unchanged.
    salvarXmlMDFe(r);
    if (r.situacao == "E") setarSituacaoMDFeEncerrado(r);
    else if (r.situacao == "A") setarSituacaoMDFeAutorizado(r);
    else if (r.situacao == "G") setarSituacaoMDFeDenegado(r.id_documento);
    else if (r.situacao == "C") setarSituacaoMDFeCancelado(r.id_documento, r.chaveAcesso);
    else if (r.situacao == "P") setarSituacaoMDFeProcessamento(r.id_documento);
    else if (r.situacao == "D" && resolvendo) {
        // Reached in a resolve alone; after a send, status D changes nothing. The row goes back to
        // typing before the gateway is told to drop its copy, so an error in the discard finds the
        // row already updated.
        setarSituacaoMDFeDigitacao(r.id_documento);
        descartarMDFe(r.chaveAcesso);
    }
}

// Works from the XML already in the result, with a function at hand that asks the gateway for it
// by key. If the outcome is empty, the method returns without touching the file stored earlier.
void TF_eDoc::salvarXmlMDFe(const TRetornoManager& r) {
    const std::string xml = EDocPagina::xmlDoDocumento(*cliente_, r.xmlDestinatario,
                                                       [&] { return cliente_->consultarXmlMDFe(r.chaveAcesso); });
    if (xml.empty()) return;
    db::Query q("Q_XmlMDFe");
    framework::NaConexaoModulo(q);
    q.setSql(comCommit("UPDATE VELTA_FIS.MDFE SET ARQUIVO_MDFE = :XML WHERE ID_MDFE = :ID_MDFE"));
    // The type is set before the value so that the XML is bound as long text, since a document can
    // be larger than an ordinary string parameter takes.
    q.paramByName("XML").setDataType(db::FieldType::Memo);
    q.paramByName("XML").setValue(core::Variant(xml));
    q.paramByName("ID_MDFE").setValue(core::Variant(r.id_documento));
    try {
        q.execSQL();
    } catch (const std::exception& e) {
        throw core::Exception(std::string("Problemas ao setar o XML no MDFe!\n") + e.what());
    }
}

// Writes date and protocol from the gateway's result, and repeats the status test so that a direct
// call with another result does nothing. The date arrives as text, day first with a 24-hour clock,
// and must fit the mask or the update fails.
void TF_eDoc::setarSituacaoMDFeAutorizado(const TRetornoManager& r) {
    if (r.situacao != "A") return;
    executaBloco("Q_AtualizaMDFe", comCommit("UPDATE VELTA_FIS.MDFE SET SITUACAO = 'A',\n"
                              "       DATA_AUTORIZACAO = TO_DATE(:DATA, 'dd/MM/YYYY HH24:MI:ss'),\n"
                              "       NUMERO_PROTOCOLO = :PROTOCOLO WHERE ID_MDFE = :ID_MDFE"),
                {{"DATA", core::Variant(r.dataAutorizacao)},
                 {"PROTOCOLO", core::Variant(r.protocolo)},
                 {"ID_MDFE", core::Variant(r.id_documento)}},
                "Problemas ao setar a MDFe para Autorizada\n");
}

// The status test matters here because encerrarMDFe calls this straight after reading the document
// back: if the gateway doesn't report E, the row keeps its status.
void TF_eDoc::setarSituacaoMDFeEncerrado(const TRetornoManager& r) {
    if (r.situacao != "E") return;
    executaBloco("Q_AtualizaMDFe", comCommit("UPDATE VELTA_FIS.MDFE SET SITUACAO = 'E',\n"
                              "       DATA_ENCERRAMENTO = TO_DATE(:DATA, 'dd/MM/YYYY HH24:MI:ss'),\n"
                              "       NUMERO_PROTOCOLO_ENCERRAMENTO = :PROTOCOLO, USUARIO_ENCERRAMENTO = USER\n"
                              " WHERE ID_MDFE = :ID_MDFE"),
                {{"DATA", core::Variant(r.dataEncerramento)},
                 {"PROTOCOLO", core::Variant(r.protocoloEncerramento)},
                 {"ID_MDFE", core::Variant(r.id_documento)}},
                "Problemas ao setar a MDFe para Encerrada\n");
}

// The id and key alone don't give the cancellation date, so the gateway is asked again before the
// update. A failure of that query stops the method with the prefix and the row unchanged, whereas
// a missing XML comes back as empty text and the status is still written.
void TF_eDoc::setarSituacaoMDFeCancelado(double id_mdfe, const std::string& chave) {
    const std::string prefixo = "Problemas ao setar a MDFe Cancelado\n";
    TRetornoManager lido;
    const std::string xml = EDocPagina::comPrefixo(prefixo, [&] {
        consultarMDFePorChave(chave, lido, id_mdfe);
        return consultarXmlCancelamentoMDFe(chave);
    });
    executaBloco("Q_AtualizaMDFe", naReplicacao("UPDATE VELTA_FIS.MDFE SET SITUACAO = 'C', USUARIO_CANCELAMENTO = USER,\n"
                                 "       XML_CANCELAMENTO = :XML,\n"
                                 "       DATA_CANCELAMENTO = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS')\n"
                                 " WHERE ID_MDFE = :ID_MDFE"),
                {{"XML", core::Variant(xml)},
                 {"DATA", core::Variant(lido.dataCancelamento)},
                 {"ID_MDFE", core::Variant(id_mdfe)}},
                prefixo);
}

// Uses the replication wrapper, as the cancelled status does, where the other status setters use
// the commit one. The empty text means that an error gets no prefix of its own.
void TF_eDoc::setarSituacaoMDFeDenegado(double id_mdfe) {
    executaBloco("Q_AtualizaMDFe", naReplicacao("UPDATE VELTA_FIS.MDFE SET SITUACAO = 'G' WHERE ID_MDFE = :ID_MDFE"),
                {{"ID_MDFE", core::Variant(id_mdfe)}}, "");
}

// Also puts the emission form back to 1, the normal one, so an MDF-e that was tried in contingency
// doesn't carry that form into its next send.
void TF_eDoc::setarSituacaoMDFeDigitacao(double id_mdfe) {
    executaBloco("Q_AtualizaMDFe", comCommit("UPDATE VELTA_FIS.MDFE SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_MDFE = :ID_MDFE"),
                {{"ID_MDFE", core::Variant(id_mdfe)}}, "Problemas ao setar a MDFe em digitação\n");
}

// Fills r with what the gateway knows of the key. Each call sets the gateway parameters again
// first, so callers must not count on those that preparaMDFe set from the issuer in the list.
void TF_eDoc::consultarMDFePorChave(const std::string& chave, TRetornoManager& r, double id_mdfe) {
    // The company's own CNPJ, as the set-up by Null gives it.
    setarParametrosEDoc(core::Variant());
    cliente_->consultarMDFePorChave(chave, r, id_mdfe);
}

// A failed fetch gives an empty text so that setarSituacaoMDFeCancelado can still record the
// cancellation. Abort is passed on, because it ends the operation and is not a missing XML.
std::string TF_eDoc::consultarXmlCancelamentoMDFe(const std::string& chave) {
    try {
        return cliente_->consultarXmlCancelamento(TipoDocumento::MDFe, chave);
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

// Unlike the fetch of the cancellation XML, a failure here is raised again, with a prefix that
// names the step. Abort passes through unchanged.
void TF_eDoc::descartarMDFe(const std::string& chave) {
    try {
        cliente_->validaException(cliente_->descarta(TipoDocumento::MDFe, chave));
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw core::Exception(std::string("Problemas ao descartar MDFe do Manager e-Doc!") + e.what());
    }
}

// Green stands for a good outcome, red for P, D and G, black for the rest. Status P is green when
// the form is contingency, where it is the expected outcome, and that line, like a cancellation,
// leaves out the return code. An authorised one with code " 100 " reads "100  " and then the
// description.
void TF_eDoc::exibirRetornoMDFe(const TRetornoManager& r) {
    const std::string inicio = "MDFe: " + r.numero_documento + " : Resultado: ";
    if (r.situacao == "C" || (r.situacao == "P" && r.descricaoFormaEmissao == "CONTINGENCIA")) {
        exibirLog(inicio + r.descricaoRetorno, ui::clGreen);
        return;
    }
    const std::string linha = inicio + core::trim(r.codigoRetorno) + "  " + r.descricaoRetorno;
    if (r.situacao == "P" || r.situacao == "D" || r.situacao == "G") exibirLog(linha, ui::clRed);
    else if (r.situacao == "A" || r.situacao == "E") exibirLog(linha, ui::clGreen);
    else exibirLog(linha, ui::clBlack);
}

// ---- Print and preview ------------------------------------------------------------------

namespace {
// True for an MDF-e that can't be printed yet: form 1 and none of the statuses E, A or C. Status P
// with form 1 is refused, while status P with form 2 is let through, since a contingency document
// is printed before its authorisation.
bool mdfeSemImagem(const db::DataSet& s) {
    const std::string situacao = textoLinha(s, "SITUACAO_MDFE");
    return situacao != "E" && situacao != "A" && situacao != "C" && numeroLinha(s, "FORMA_EMISSAO") == 1;
}
} // namespace

void TF_eDoc::imprimirMDFe(db::Query* selecao) {
    if (!selecao || selecao->isEmpty()) {
        aviso("Nenhum Documento Selecionado para ser Impresso!");
        return;
    }
    // Collects the refused numbers, for example "12, 15", so they appear in one message at the end
    // instead of stopping the run at the first.
    std::string recusados;
    bool saida = false;
    for (selecao->first(); !selecao->eof(); selecao->next()) {
        if (mdfeSemImagem(*selecao)) {
            if (!recusados.empty()) recusados += ", ";
            recusados += textoLinha(*selecao, "NUMERO_MDFE");
            continue;
        }
        // An error reply raises here and ends the loop, so the MDF-e after it aren't printed and
        // the closing message isn't shown. Those already sent to the printer stay printed.
        cliente_->validaException(cliente_->imprime(
            TipoDocumento::MDFe, ClienteEDoc::ParametrosURL("?ChaveNota=")
                                     .valor(core::trim(textoLinha(*selecao, "CHAVE_ACESSO")))
                                     .literal("&Impressora=&ModoImpressao=Impressora&quantidade=1&Url=0")));
        saida = true;
    }
    selecao->first();
    mensagemImpressaoEDoc(saida, recusados);
}

void TF_eDoc::previewMDFe(db::Query* selecao) {
    if (!selecao || selecao->isEmpty()) {
        aviso("Nenhum Documento Selecionado para ser Impresso!");
        return;
    }
    const std::filesystem::path pasta = std::filesystem::temp_directory_path();
    std::string recusados;
    // Emptied at each run, because the list decides below what is merged; old entries would bring
    // an earlier preview into the new file.
    pdfsBaixadosMDFe.clear();
    for (selecao->first(); !selecao->eof(); selecao->next()) {
        if (mdfeSemImagem(*selecao)) {
            if (!recusados.empty()) recusados += ", ";
            recusados += textoLinha(*selecao, "NUMERO_MDFE");
            continue;
        }
        const std::string chave = core::trim(textoLinha(*selecao, "CHAVE_ACESSO"));
        const std::string endereco = cliente_->imprime(
            TipoDocumento::MDFe, ClienteEDoc::ParametrosURL("?ChaveNota=").valor(chave).literal("&Url=1"));
        // The access key makes the file name, so the MDF-e of one preview don't overwrite each
        // other in the temporary folder.
        const std::filesystem::path destino = pasta / (chave + ".pdf");
        cliente_->baixar(ClienteEDoc::LeEndereco(endereco, cliente_->delimitador()), destino);
        cliente_->validaException(endereco);
        pdfsBaixadosMDFe.push_back(destino.string());
    }
    selecao->first();
    // A preview without refusals shows no message, as the opened file is answer enough. If all
    // were refused, the list is empty and nothing is merged or opened.
    if (!recusados.empty()) mensagemImpressaoEDoc(!pdfsBaixadosMDFe.empty(), recusados);
    if (!pdfsBaixadosMDFe.empty()) {
        std::string junto;
        // The downloaded files are joined so that one document opens for the whole selection. The
        // hook, when set, receives the path in place of the default opening.
        JuntaPDFs(pdfsBaixadosMDFe, "MDFe.pdf", junto);
        if (abrirArquivoEDoc) abrirArquivoEDoc(junto);
        else AbreArquivo(junto);
    }
}

