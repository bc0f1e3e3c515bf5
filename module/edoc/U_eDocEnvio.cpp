// The NF-e send of the electronic-document screen.
#include "edoc/U_eDocEnvio.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/transaction.h"
#include "edoc/tx2/U_TX2.h"
#include "edoc/U_eDoc.h"
#include "edoc/pages/nfse/PaginaNFSe.h"
#include "edoc/pages/nfe/NotasEDoc.h"
#include "edoc/tx2/U_eDocNFe.h"
#include "edoc/U_eDocNFeTela.h"
#include "edoc/U_eDoc_pagina.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace EDocEnvio {

using ClienteEDoc::TipoDocumento;

namespace {

// Checked only for operation "E" in validarSelecaoEnvio. The warning shown there has the number 50
// written in its text, so a change here needs the same change in that message.
constexpr int kMaximoNotas = 50;

void aviso(const std::string& mensagem) {
    ui::messageDlg(mensagem, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
}

// The non-empty lines of a reply, split at every CR and LF.
std::vector<std::string> linhas(std::string_view t) {
    // For "a\r\nb" the first pass stores "a" and moves i to 2. There the LF gives fim == i, so
    // nothing is stored, and i becomes 3. The last piece ends at t.size(), because min() turns the
    // npos of a failed search into the end of the text.
    std::vector<std::string> r;
    for (std::size_t i = 0; i < t.size();) {
        const std::size_t fim = std::min(t.find_first_of("\r\n", i), t.size());
        if (fim > i) r.emplace_back(t.substr(i, fim - i));
        i = fim + 1;
    }
    return r;
}

} // namespace

EnvioNFe::EnvioNFe(TF_eDoc& tela) : tela_(tela) {}

// A stretch of the batch in one transaction, committed by conclui(): the
// claims and texts of the notes (committed before the batch leaves), the
// results of the reply (committed before they are shown, their log lines held
// back until then). A failure inside commits what the stretch did so far, as
// each statement committed alone would have, and shows the lines held back;
// lines whose commit failed are not shown.
class EnvioNFe::Agrupa {
public:
    // agrupado_ is true only while this object's transaction owns the commit. When it does not,
    // executa keeps putting a COMMIT in its own blocks. With adiaLog the queue adiado_ is opened,
    // and exibirLog then stores lines instead of showing them.
    Agrupa(EnvioNFe& envio, bool adiaLog)
        : envio_(envio), transacao_(db::Database::byName(framework::kConexaoModulo)) {
        envio_.agrupado_ = transacao_.owns();
        if (adiaLog) envio_.adiado_.emplace();
    }
    Agrupa(const Agrupa&) = delete;
    Agrupa& operator=(const Agrupa&) = delete;
    void conclui() {
        // Both flags change before the commit is tried. If it throws, the destructor sees
        // concluido_ and does not commit a second time, and executa is already back to committing
        // for itself.
        envio_.agrupado_ = false;
        concluido_ = true;
        try {
            transacao_.commit();
        } catch (...) {
            // The held lines tell of results that were not stored, so they are dropped before the
            // error goes on to the caller.
            envio_.adiado_.reset();
            throw;
        }
        mostra();
    }
    // Does its work only when conclui() was not reached, by an exception or an early return.
    // Nothing may escape from here: an exception leaving a destructor ends the program, so a
    // failed commit only discards the held lines.
    ~Agrupa() {
        envio_.agrupado_ = false;
        if (concluido_) return;
        try {
            transacao_.commit();
            mostra();
        } catch (...) {
            envio_.adiado_.reset();
        }
    }

private:
    void mostra() {
        if (!envio_.adiado_) return;
        // The queue is moved out and closed before the loop, so any line logged through exibirLog
        // from then on goes straight to the screen.
        const auto linhas = std::move(*envio_.adiado_);
        envio_.adiado_.reset();
        for (const auto& [texto, cor] : linhas) envio_.tela_.exibirLog(texto, cor);
    }
    EnvioNFe& envio_;
    db::Transaction transacao_;
    bool concluido_ = false;
};

// The steps that may run inside a batch log through this method and not through tela_ directly.
// Otherwise their lines would appear before the commit that makes them true.
void EnvioNFe::exibirLog(const std::string& texto, ui::Color cor) {
    if (adiado_) adiado_->emplace_back(texto, cor);
    else tela_.exibirLog(texto, cor);
}

// Gives a query with its SQL set and ready for parameters. During a batch it lives in mantidas_,
// found by its SQL text, so values must go in as parameters and never into the text. Outside a
// batch it is built in propria, and the reference is good only as long as the caller's pointer.
// Two uses of the same text in a batch share one query, so a caller must finish reading before
// another asks for it.
db::Query& EnvioNFe::consulta(const std::string& sql, std::unique_ptr<db::Query>& propria) {
    std::unique_ptr<db::Query>* lugar = &propria;
    if (mantidas_) {
        lugar = &(*mantidas_)[sql];
        if (*lugar) {
            (*lugar)->close();
            return **lugar;
        }
    }
    *lugar = std::make_unique<db::Query>();
    framework::NaConexaoModulo(**lugar);
    (*lugar)->setSql(sql);
    return **lugar;
}

// An absent combo box and a blank one both give an empty string, which validarSelecaoEnvio takes
// as a reason not given.
std::string EnvioNFe::obterMotivoContingencia() const {
    if (!tela_.ComboBoxMotivoContingencia) return {};
    return core::trim(tela_.ComboBoxMotivoContingencia->text());
}

// ---- Send button -------------------------------------------------------------------------

void EnvioNFe::btnEnviaClick() {
    enviaComControle([this] { enviarNFeFacade(tela_.selecionarNFe()); });
}

// Runs a send with the buttons disabled and enables them again on both the normal and the
// exception path. enviarNFeFacade logs its own std::exception errors without passing them on, so
// after a failed batch control still comes back here and reaches the two hooks below.
void EnvioNFe::enviaComControle(const std::function<void()>& envia) {
    if (tela_.FSemControle) {
        aviso("Atenção! \"Não poder ser efetuado o Envio do Documento Fiscal\"! Processo sem Controle.");
        return;
    }
    tela_.habilitarBotoes(false, false);
    try {
        envia();
        if (tela_.TabSheetRomaneio && tela_.TabSheetRomaneio->tabVisible() && tela_.Q_NFeSelecionada &&
            tela_.Q_NFeSelecionada->active()) {
            if (ganchos.emailTransportadoras) ganchos.emailTransportadoras(*tela_.Q_NFeSelecionada);
            if (ganchos.arquivosExpedicao) ganchos.arquivosExpedicao(*tela_.Q_NFeSelecionada);
        }
    } catch (...) {
        tela_.habilitarBotoes(true, false);
        throw;
    }
    tela_.habilitarBotoes(true, false);
}

// ---- Selection check ---------------------------------------------------------------------

bool EnvioNFe::validarSelecaoEnvio(const std::string& operacao) {
    // Each failed check shows its own warning and the next one still runs, so one click can bring
    // several messages. With 51 notes and "E" the limit warning appears, the status check is
    // skipped, and the contingency check is still made. Operation "E" requires every note in "D";
    // any other operation requires "P".
    db::Query& q = *tela_.Q_NFeSelecionada;
    if (!q.active()) q.open();
    bool ok = true;
    const int total = q.recordCount();
    if (total == 0) {
        aviso("Atenção! Selecione uma nota para prosseguir! ");
        ok = false;
    }
    if (operacao == "E" && total > kMaximoNotas) {
        aviso("Atenção! Envio não permitido, selecione no máximo 50 NFe´s");
        ok = false;
    } else {
        const std::string exigida = operacao == "E" ? "D" : "P";
        bool todas = true;
        // The whole selection is walked even after a mismatch, and the cursor is then put back on
        // the first row. An empty selection leaves todas true, so only the warning about selecting
        // a note appears.
        for (q.first(); !q.eof(); q.next())
            if (campos::texto(q, "SITUACAO") != exigida) todas = false;
        q.first();
        if (!todas) {
            aviso(operacao == "E" ? "Atenção! Somente é permitido enviar NFe em Digitação!\n"
                                    "Utilize o botão resolver caso tenha NFe em Processamento."
                                  : "Atenção! Somente é permitido resolver NFe em Processamento!\n"
                                    "Utilize o botão enviar caso tenha NFe em Digitação.");
            ok = false;
        }
    }
    // Form code 1 needs no reason. Any other code is handled as contingency, and its reason is
    // later passed to the database by setarFormaEmissaoNFe.
    if (operacao == "E" && tela_.obterFormaEmissao().codigo != 1 && obterMotivoContingencia().empty()) {
        aviso("Atenção! Informe o motivo da Contingência para prosseguir! ");
        ok = false;
    }
    return ok;
}

// ---- NF-e send ---------------------------------------------------------------------------

void EnvioNFe::enviarNFeFacade(db::Query* selecao) {
    // Without a selection there is nothing to do, and the return comes before the try block, whose
    // handler uses the pointer again.
    if (!selecao) return;
    const TF_eDoc::PaisDoLogFixo pais(tela_);
    try {
        if (!validarSelecaoEnvio("E")) return;
        if (!selecao->isEmpty()) tela_.consultarStatusServicoNFe();
        tela_.RichProgresso->clearLog();
        const bool romaneio = tela_.TabSheetRomaneio && tela_.TabSheetRomaneio->tabVisible();
        if (romaneio && ganchos.antesDoLote) ganchos.antesDoLote(*selecao);
        TRetornoManager ultimo;
        // Returning without an exception does not mean that notes were sent: the batch also
        // returns early for mixed entry and exit notes, or when no note could be claimed. The
        // hooks after it run in those cases too.
        enviarLoteNFe(*selecao, ultimo);
        if (romaneio && ganchos.depoisDoLote) ganchos.depoisDoLote(*selecao);
        tela_.exibirLog("", ui::clBlack);
        if (ganchos.boletosAposEnvio) ganchos.boletosAposEnvio(*selecao);
        tela_.reselecionarNFe(selecao);
        if (tela_.notas().utilizaSistemaMonitoramento && ganchos.exportarViagem) ganchos.exportarViagem(*selecao);
        if (tela_.notas().utilizaIntegracaoSafeTrace && ganchos.exportarRastreabilidade)
            ganchos.exportarRastreabilidade(*selecao);
        if (tela_.notas().utilizaSistemaMonitoramento && ganchos.verificarLogMonitoramento)
            ganchos.verificarLogMonitoramento(*selecao);
    } catch (const std::exception& e) {
        // The selection is redone on failure as well, because notes may already have been claimed
        // and committed before the error. The error ends here as a red log line.
        tela_.reselecionarNFe(selecao);
        tela_.exibirLog("", ui::clRed);
        tela_.exibirLog(e.what(), ui::clRed);
    }
}

// Works in two committed stretches with the send between them. First it draws the batch number,
// claims each note and builds its text; then it sends and asks for the reply by that number; last
// it matches each reply line to a claimed note and stores the result. Notes left without a usable
// answer stay in "P".
void EnvioNFe::enviarLoteNFe(db::DataSet& selecao, TRetornoManager& ultimo) {
    ClienteEDoc::ClienteManagerEDoc& cliente = tela_.cliente();
    // The steps' statements stay prepared for the whole batch.
    struct Mantidas {
        EnvioNFe& envio;
        // Only the call that opened the cache closes it, so a nested call would go on using the
        // outer one. envio must stay declared before dono, whose initialiser reads it. The object
        // is created before both Agrupa stretches, so the kept queries outlive them when the
        // function unwinds.
        const bool dono = !envio.mantidas_;
        explicit Mantidas(EnvioNFe& e) : envio(e) {
            if (dono) envio.mantidas_.emplace();
        }
        ~Mantidas() {
            if (dono) envio.mantidas_.reset();
        }
    } mantidas(*this);
    // Tested before a batch number is drawn or a note is claimed, so this refusal leaves nothing
    // to undo.
    if (cliente.consultarNumeracaoAutomatica("NFE") == "1")
        throw core::Exception("Atenção! Operação não permitida!\n    O ducumento NF-e está com numeração\n"
                              "      automática ativa no ManagerEdoc.");
    if (tela_.TabSheetOrdemCompra && tela_.TabSheetOrdemCompra->tabVisible()) {
        bool entrada = false, saida = false;
        for (selecao.first(); !selecao.eof(); selecao.next())
            (campos::inteiro(selecao, "TIPO_DOCUMENTO") == 0 ? entrada : saida) = true;
        if (entrada && saida) {
            ui::messageDlg("Por favor, selecione e envie primeiro a Nota de Entrada e depois a Nota de Devolução!",
                           ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
            return;
        }
    }
    tela_.exibirLog("Montando lote de envio NFe...", ui::clBlack);
    // The batch's number, the claims, checks and texts of the notes in one
    // commit, made before the batch leaves: the number a batch that leaves
    // carries is kept with its claims.
    Agrupa notas(*this, false);
    ClienteEDoc::LinhasTX2 lote;
    // The number is kept because the reply is later requested by it, formatted without decimals.
    const double numeroLote = TX2::gerarNumeroLote(lote, framework::kConexaoModulo);
    lote.push_back("Formato=tx2");
    // Only the notes this send claims from typing go into the batch: one that
    // another user claimed first is left out, with its red line.
    std::vector<int> assumidas;
    // One builder for the batch: its queries stay prepared from note to note.
    EDocNFe::TelaNFeEDoc telaNFe(tela_);
    // Built at the first claimed note, and not at all when the gerarTX2 hook makes the texts. It
    // uses telaNFe, which is declared before it and so is destroyed after it.
    std::optional<EDocNFe::TGeradorNFe> gerador;
    // The notes' texts, put into the batch once all are made (its room taken once).
    std::vector<ClienteEDoc::LinhasTX2> textos;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        TNFe nfe;
        nfe.id_nota = campos::inteiro(selecao, "ID_NOTA_FISCAL");
        // The form goes first: a note still in typing takes the current form's
        // digit in its key there, which it no longer would once claimed.
        if (campos::inteiro(selecao, "FORMA_EMISSAO") == 1) setarFormaEmissaoAtual(nfe);
        if (!assumirNFe(nfe.id_nota, "D")) {
            exibirNaoAssumida("NFe", campos::texto(selecao, "NUMERO_DOCUMENTO"), "D");
            continue;
        }
        assumidas.push_back(nfe.id_nota);
        // An exception from here to the end of the loop stops the batch before anything is sent.
        // The destructor of notas still tries to commit, so notes claimed up to then remain in
        // "P".
        validarRegraTransportadora(nfe.id_nota);
        // Brings the number, series and key now in the database into the selection. The log line
        // below shows that number, and the reply is matched by that key, so a stale key here would
        // leave the note unanswered.
        atualizarNumeracaoSelecao(selecao);
        if (ganchos.gerarTX2) {
            ganchos.gerarTX2(nfe);
        } else {
            if (!gerador) gerador.emplace(telaNFe, framework::kConexaoModulo);
            gerador->gerarTX2NFe(nfe);
        }
        // The text is moved out of nfe, which is not used again in this pass.
        textos.push_back(std::move(nfe.NFe));
        tela_.exibirLog("NFe " + campos::texto(selecao, "NUMERO_DOCUMENTO") + " adicionado ao lote.", ui::clBlack);
    }
    std::size_t linhasLote = 0, letrasLote = 0;
    for (const ClienteEDoc::LinhasTX2& t : textos) {
        linhasLote += t.size();
        letrasLote += t.texto().size();
    }
    lote.reserve(linhasLote, letrasLote);
    for (const ClienteEDoc::LinhasTX2& t : textos) lote.acrescenta(t);
    textos.clear();
    // The claims must be in the database before the send. If the connection then fails, the notes
    // are already in "P" and another user cannot send them again from typing.
    notas.conclui();
    // With no note claimed nothing is sent, though the batch number drawn has already been
    // committed.
    if (assumidas.empty()) return;
    auto assumida = [&](int id) { return std::find(assumidas.begin(), assumidas.end(), id) != assumidas.end(); };
    tela_.exibirLog("Enviando Lote...aguardando retorno da SEFAZ", ui::clBlack);
    // An error in the send or in the query for the reply leaves the claimed notes in "P". Nothing
    // in this function returns them to typing, since the batch may already have gone out.
    cliente.validaException(cliente.envia(TipoDocumento::NFe, lote.tiraTexto()));
    tela_.exibirLog("Processando retorno...", ui::clBlack);
    const std::string resposta =
        cliente.consultarLote(TipoDocumento::NFe, ClienteEDoc::CamposNFeLote, core::formatFloat("0", numeroLote));
    cliente.validaException(resposta);
    const std::string forma = tela_.obterFormaEmissao().descricao;
    const int camposLote = ClienteEDoc::ContaCampos(ClienteEDoc::CamposNFeLote);
    std::vector<int> respondidas;
    const ClienteEDoc::ClienteManagerEDoc::DescricoesLembradas descricoes(cliente);
    // The note of each key of the selection (the first row of a key, as a
    // locate finds it); a key field that is not text is located line by line.
    std::unordered_map<std::string, int> notaDaChave;
    const db::Field* campoChave = selecao.findField("CHAVE_ACESSO");
    const bool porMapa = campoChave && (campoChave->dataType() == db::FieldType::String ||
                                        campoChave->dataType() == db::FieldType::Memo ||
                                        campoChave->dataType() == db::FieldType::Unknown);
    if (porMapa)
        for (selecao.first(); !selecao.eof(); selecao.next())
            if (!campoChave->isNull())
                notaDaChave.emplace(campoChave->value().toString(), campos::inteiro(selecao, "ID_NOTA_FISCAL"));
    // The results in one commit, shown once it is made.
    Agrupa resultados(*this, true);
    const std::string& delimitador = cliente.delimitador();
    for (const std::string& linha : linhas(resposta)) {
        // The key is the second field (read in place: the line holds the XML).
        const std::size_t p1 = delimitador.empty() ? std::string::npos : linha.find(delimitador);
        if (p1 == std::string::npos) continue;
        const std::size_t inicio = p1 + delimitador.size();
        const std::size_t p2 = linha.find(delimitador, inicio);
        const std::string chave = core::trim(std::string_view(linha).substr(
            inicio, p2 == std::string::npos ? std::string::npos : p2 - inicio));
        if (chave.empty()) continue;
        int id = 0;
        if (porMapa) {
            const auto achada = notaDaChave.find(chave);
            if (achada == notaDaChave.end()) continue;
            id = achada->second;
        } else {
            if (!selecao.locate("CHAVE_ACESSO", core::Variant(chave))) continue;
            id = campos::inteiro(selecao, "ID_NOTA_FISCAL");
        }
        if (!assumida(id)) continue;   // another user's send
        // Recorded before the format check, so a note with a malformed line gets that message only
        // and is not reported again as unanswered by the last loop.
        respondidas.push_back(id);
        // Fields out of their places would be read as other fields (the
        // date, the XML): the line is not applied.
        if (const std::string erro = ClienteEDoc::ConfereLinhaRetorno(linha, cliente.delimitador(), camposLote, true);
            !erro.empty()) {
            manterEmProcessamento(id, "Retorno do Manager eDoc fora do formato: " + erro);
            continue;
        }
        TRetornoManager r;
        cliente.tratarRetornoManager(id, chave, r, false, forma, linha);
        // Set before the update because conferirAutorizacao searches the full line for an opened
        // CDATA section.
        r.retorno_completo = linha;
        // May change r from "A" to "P" when the authorisation is incomplete, so the result is
        // displayed only afterwards. The true allows one resend of an EPEC note.
        atualizarSituacaoNFe(r, true);
        exibirRetornoNFe(r, "NFe");
        ultimo = r;
    }
    // A note the reply does not answer (a reply cut short) stays in processing.
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        const int id = campos::inteiro(selecao, "ID_NOTA_FISCAL");
        if (assumida(id) && std::find(respondidas.begin(), respondidas.end(), id) == respondidas.end())
            manterEmProcessamento(id, "O Manager eDoc não retornou o resultado desta NFe.");
    }
    resultados.conclui();
}

// Sets the note to "P" and logs the reason. The callers hold only the id, so the number is read
// from the database, and it is left blank if the row is not found. In the results stretch the line
// waits for the commit like the others.
void EnvioNFe::manterEmProcessamento(int id_nota, const std::string& motivo) {
    setarSituacaoNFeProcessamento(id_nota);
    std::unique_ptr<db::Query> propria;
    db::Query& q = consulta("SELECT NUMERO_DOCUMENTO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID_NOTA", propria);
    q.paramByName("ID_NOTA").setValue(core::Variant(id_nota));
    q.open();
    const std::string numero = q.isEmpty() ? std::string() : q.fieldByName("NUMERO_DOCUMENTO").asString();
    q.close();
    exibirLog("NFe: " + numero + " : " + motivo +
                        " A NFe permanece em processamento; utilize o botão resolver para concluí-la.",
                    ui::clRed);
}

// Returns an empty string when the authorisation is complete, otherwise the reason it is not. The
// key is compared with the one stored in the database, not with the selection. It can also change
// r, filling in the XML fetched from the gateway.
std::string EnvioNFe::conferirAutorizacao(int id_nota, TRetornoManager& r) {
    std::unique_ptr<db::Query> propria;
    db::Query& q = consulta("SELECT CHAVE_ACESSO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID_NOTA", propria);
    q.paramByName("ID_NOTA").setValue(core::Variant(id_nota));
    q.open();
    const std::string chave = q.isEmpty() ? std::string() : core::trim(q.fieldByName("CHAVE_ACESSO").asString());
    q.close();
    if (chave.empty() || core::trim(r.chaveAcesso) != chave) return "o retorno é de outra chave";
    if (core::trim(r.protocolo).empty()) return "autorização sem protocolo";
    const std::string& d = r.dataAutorizacao;
    // Checks the shape that the TO_DATE mask in gravarAutorizada expects: slashes at positions 2
    // and 5, a space at 10, colons at 13 and 16, digits elsewhere. The mark '0' stands for any
    // digit. A wrong length skips the loop, so no position outside the text is read.
    bool data = d.size() == 19;
    for (std::size_t i = 0; data && i < d.size(); ++i) {
        const char esperado = i == 2 || i == 5 ? '/' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '0';
        data = esperado == '0' ? std::isdigit(static_cast<unsigned char>(d[i])) != 0 : d[i] == esperado;
    }
    if (!data) return "autorização sem data e hora (dd/mm/aaaa hh:mm:ss)";
    // The gateway's XML by key only when the reply carried none: an XML
    // field that was opened and cut is a reply cut short.
    if (core::trim(r.xmlDestinatario).empty() && r.retorno_completo.find("<![CDATA[") == std::string::npos) {
        ClienteEDoc::ClienteManagerEDoc& cliente = tela_.cliente();
        const std::string xml = cliente.xml(TipoDocumento::NFe, chave);
        // If the gateway answers with an error the XML stays blank, and the check on the last line
        // decides on that.
        if (!cliente.validaExceptionSemRetornarExcecao(xml)) r.xmlDestinatario = core::trim(xml);
    }
    return ClienteEDoc::ConfereXmlNFeAutorizada(r.xmlDestinatario, chave);
}

// Sends one note in a batch of its own. Unlike enviarLoteNFe it does not test the note's status
// before setting it to "P", because the resend of an EPEC note starts from a note that is already
// there.
void EnvioNFe::enviarNFeUnica(int id_nota, const std::string& chave, TRetornoManager& retorno) {
    ClienteEDoc::ClienteManagerEDoc& cliente = tela_.cliente();
    exibirLog("Envio NFe...", ui::clBlack);
    ClienteEDoc::LinhasTX2 lote;
    const double numeroLote = TX2::gerarNumeroLote(lote, framework::kConexaoModulo);
    lote.push_back("Formato=tx2");
    setarSituacaoNFeProcessamento(id_nota);
    TNFe nfe;
    nfe.id_nota = id_nota;
    if (ganchos.gerarTX2) {
        ganchos.gerarTX2(nfe);
    } else {
        EDocNFe::TelaNFeEDoc tela(tela_);
        EDocNFe::gerarTX2NFe(nfe, tela, framework::kConexaoModulo);
    }
    lote.acrescenta(nfe.NFe);
    lote.push_back("ignorarmodo=true");
    exibirLog("Enviando NFe...aguardando retorno da SEFAZ", ui::clBlack);
    cliente.validaException(cliente.envia(TipoDocumento::NFe, TX2::TextoTX2(lote)));
    exibirLog("Processando retorno...", ui::clBlack);
    const std::string resposta =
        cliente.consultarLote(TipoDocumento::NFe, ClienteEDoc::CamposNFeLote, core::formatFloat("0", numeroLote));
    cliente.validaException(resposta);
    const auto ls = linhas(resposta);
    // The batch holds one note, so only the first line counts. An empty reply becomes an empty
    // line and is left for ConfereLinhaRetorno to judge.
    const std::string linha = ls.empty() ? std::string() : ls.front();
    if (const std::string erro = ClienteEDoc::ConfereLinhaRetorno(
            linha, cliente.delimitador(), ClienteEDoc::ContaCampos(ClienteEDoc::CamposNFeLote), true);
        !erro.empty()) {
        manterEmProcessamento(id_nota, "Retorno do Manager eDoc fora do formato: " + erro);
        // Cleared first so the caller gets only the id, the key and "P", with nothing left over
        // from an earlier use of the object.
        retorno = TRetornoManager{};
        retorno.id_documento = id_nota;
        retorno.chaveAcesso = chave;
        retorno.situacao = "P";
        return;
    }
    cliente.tratarRetornoManager(id_nota, chave, retorno, false, tela_.obterFormaEmissao().descricao, linha);
    retorno.retorno_completo = linha;
    // The false stops the resend from repeating: a second "P" answer with EPEC is stored as it is,
    // where true would send the note again and again.
    atualizarSituacaoNFe(retorno, false);
    exibirRetornoNFe(retorno, "NFe");
}

// ---- Results -----------------------------------------------------------------------------

void EnvioNFe::atualizarSituacaoNFe(TRetornoManager& r, bool reenviarEpec) {
    // Turns the status in the reply into the matching database change. A status outside the five
    // handled here changes nothing. r is open to change because an authorisation that fails its
    // check is turned into "P", and the caller then displays it that way.
    const int id = static_cast<int>(r.id_documento);
    if (r.situacao == "A") {
        if (const std::string erro = conferirAutorizacao(id, r); !erro.empty()) {
            // Stored as authorised only with everything the authorisation is.
            r.situacao = "P";
            r.descricaoSituacao = "Processamento";
            r.descricaoRetorno = "Retorno do Manager eDoc incompleto: " + erro + ". A NFe permanece em "
                                 "processamento; utilize o botão resolver para concluí-la.";
            setarSituacaoNFeProcessamento(id);
            return;
        }
        autorizarNFe(id, r);
    } else if (r.situacao == "G") {
        denegarNFe(id);
    } else if (r.situacao == "C") {
        if (ganchos.setarSituacaoNFeCancelada)
            ganchos.setarSituacaoNFeCancelada(id, r.chaveAcesso, r.protocoloCancelamento, r.dataCancelamento);
    } else if (r.situacao == "P") {
        setarSituacaoNFeProcessamento(id);
        validarRegraTransportadora(id);
        // The old document is discarded at the gateway before the note is sent again; if the
        // discard throws, there is no resend. The new answer goes into a separate object and is
        // logged by enviarNFeUnica, so r still holds the first answer for the caller to show.
        if (r.EPEC && reenviarEpec) {
            descartarNFe(r.chaveAcesso);
            TRetornoManager reenvio;
            enviarNFeUnica(id, r.chaveAcesso, reenvio);
        }
    } else if (r.situacao == "D") {
        // The discard comes first, so a failure there leaves the note out of typing. The form goes
        // back to 1 because the batch applies the screen's current form only to notes that have
        // form 1.
        descartarNFe(r.chaveAcesso);
        setarSituacaoNFeDigitacao(id);
        setarFormaEmissaoNFe(id, 1);
    }
}

// ---- Setters -----------------------------------------------------------------------------

void EnvioNFe::executa(const std::string& corpo, const std::vector<std::pair<std::string, core::Variant>>& valores,
                       bool commit, const std::string& prefixo, const std::string& separador) {
    // Inside a stretch of the batch its own commit stands for the block's,
    // and a lone UPDATE runs as it is (a block of it alone does the same).
    const bool proprioCommit = commit && !agrupado_;
    std::unique_ptr<db::Query> propria;
    db::Query& q = consulta(proprioCommit              ? "BEGIN\n  " + corpo + ";\n  COMMIT;\nEND;"
                            : corpo.rfind("UPDATE ", 0) == 0 ? corpo
                                                             : "BEGIN\n  " + corpo + ";\nEND;",
                            propria);
    for (const auto& [nome, valor] : valores) q.paramByName(nome).setValue(valor);
    try {
        q.execSQL();
    } catch (const std::exception& e) {
        // The database message is kept after the prefix, so the log shows which step failed and
        // why.
        throw core::Exception(prefixo + separador + e.what());
    }
}

// Sets "P" whatever the current status is. To take a note from typing use assumirNFe, which tests
// the status too.
void EnvioNFe::setarSituacaoNFeProcessamento(int id_nota) {
    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER) "
            "WHERE ID_NOTA_FISCAL = :ID_NOTA",
            {{"ID_NOTA", core::Variant(id_nota)}}, true, "Problemas ao setar a NFe em processamento");
}

// The status test and the change are one UPDATE, so of two users sending the same note only one
// finds the row still in the state de. Reading the status first and updating later would let both
// through.
bool EnvioNFe::assumirNFe(int id_nota, const std::string& de) {
    std::unique_ptr<db::Query> propria;
    return EDocPagina::assumeDocumento(consulta("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'P', "
                                                "USUARIO_TRANSMISSAO = TRIM(USER) "
                                                "WHERE ID_NOTA_FISCAL = :ID AND SITUACAO = :DE",
                                                propria),
                                       core::Variant(id_nota), de, "Problemas ao setar a NFe em processamento");
}

void EnvioNFe::exibirNaoAssumida(const std::string& tipo, const std::string& numero, const std::string& de) {
    EDocPagina::naoAssumido(tela_, tipo + " " + numero, de, true);
}

void EnvioNFe::setarSituacaoNFeAutorizada(int id_nota, const TRetornoManager& r) {
    if (r.situacao != "A") return;
    gravarAutorizada(id_nota, r, nullptr);
}

// Writes status, date and protocol in a single UPDATE, so none is stored without the others. A
// null xml leaves the ARQUIVO_NFE column untouched, and its parameter is bound only when the text
// contains it.
void EnvioNFe::gravarAutorizada(int id_nota, const TRetornoManager& r, const std::string* xml) {
    std::vector<std::pair<std::string, core::Variant>> valores = {
        {"DATA_AUTORIZACAO", core::Variant(r.dataAutorizacao)},
        {"NUMERO_PROTOCOLO", core::Variant(r.protocolo)}};
    if (xml) valores.emplace_back("ARQUIVO_NFE", core::Variant(*xml));
    valores.emplace_back("ID_NOTA", core::Variant(id_nota));
    static const std::string estado = "UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'A', "
                                      "DATA_AUTORIZACAO = TO_DATE(:DATA_AUTORIZACAO, 'dd/MM/YYYY HH24:MI:ss'), "
                                      "NUMERO_PROTOCOLO = :NUMERO_PROTOCOLO";
    static const std::string onde = " WHERE ID_NOTA_FISCAL = :ID_NOTA";
    static const std::string soEstado = estado + onde;
    static const std::string comXml = estado + ", ARQUIVO_NFE = :ARQUIVO_NFE" + onde;
    executa(xml ? comXml : soEstado, valores, true, "Problemas ao setar a NFe para Autorizada");
}

// Uses the XML of the reply and asks the gateway by key only when there is none. On an error
// answer it gives two blanks, so the error text is not stored as if it were the XML.
std::string EnvioNFe::xmlParaGravar(const TRetornoManager& r) {
    ClienteEDoc::ClienteManagerEDoc& cliente = tela_.cliente();
    std::string xml = r.xmlDestinatario;
    if (xml.empty()) {
        xml = cliente.xml(TipoDocumento::NFe, r.chaveAcesso);
        if (cliente.validaExceptionSemRetornarExcecao(xml)) xml = "  ";
    }
    return xml;
}

void EnvioNFe::autorizarNFe(int id_nota, const TRetornoManager& r) {
    if (r.situacao != "A") return;
    // The XML is obtained before the write, so it goes into the same UPDATE as the status.
    const std::string xml = xmlParaGravar(r);
    gravarAutorizada(id_nota, r, &xml);
}

// Replaces only the stored XML, leaving status, date and protocol alone. It runs its own query
// outside executa, so no COMMIT is added and errors arrive without a prefix.
void EnvioNFe::gravarXmlNFe(int id_nota, const TRetornoManager& r) {
    const std::string xml = xmlParaGravar(r);
    db::Query q;
    framework::NaConexaoModulo(q);
    q.setSql("UPDATE VELTA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = :ARQUIVO_NFE WHERE ID_NOTA_FISCAL = :ID_NOTA");
    q.paramByName("ARQUIVO_NFE").setValue(core::Variant(xml));
    q.paramByName("ID_NOTA").setValue(core::Variant(id_nota));
    q.execSQL();
}

void EnvioNFe::setarSituacaoNFeDigitacao(int id_nota) {
    executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = :ID_NOTA",
            {{"ID_NOTA", core::Variant(id_nota)}}, true, "Problemas ao setar a NFe em digitação");
}

void EnvioNFe::denegarNFe(int id_nota) {
    executa("VELTA_NFE.PKG_NOTA_FISCAL.DENEGAR_NFE_FACADE(:ID_NOTA)", {{"ID_NOTA", core::Variant(id_nota)}}, true,
            "Problemas ao setar a situação da NFe para Denegada!");
}

// The justification is whatever the screen's combo box holds at that moment, also when the form is
// set back to 1. The separator is empty because the prefix already ends with a space.
void EnvioNFe::setarFormaEmissaoNFe(int id_nota, int forma) {
    executa("VELTA_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO(p_id_nota => :P_ID_NOTA, "
            "p_forma_emissao => :P_FORMA_EMISSAO, p_justificativa => :P_JUSTIFICATIVA)",
            {{"P_ID_NOTA", core::Variant(id_nota)},
             {"P_FORMA_EMISSAO", core::Variant(forma)},
             {"P_JUSTIFICATIVA", core::Variant(obterMotivoContingencia())}},
            true, "Problemas ao setar a forma de Emissão para Contingência! ", "");
}

void EnvioNFe::setarFormaEmissaoAtual(TNFe& nfe) {
    const ClienteEDoc::TFormaEmissao forma = tela_.obterFormaEmissao();
    nfe.descricaoFormaEmissao = forma.descricao;
    setarFormaEmissaoNFe(nfe.id_nota, forma.codigo);
}

// Asks for no COMMIT of its own, unlike the other procedure calls here. A rule that fails in the
// database comes out as an exception and stops the caller.
void EnvioNFe::validarRegraTransportadora(int id_nota) {
    executa("VELTA_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA(:ID_NOTA)", {{"ID_NOTA", core::Variant(id_nota)}},
            false, "Problemas na Validação");
}

void EnvioNFe::atualizarNumeracaoSelecao(db::DataSet& selecao) {
    const core::Variant id = selecao.fieldByName("ID_NOTA_FISCAL").value();
    std::unique_ptr<db::Query> propria;
    db::Query& q = consulta(
        "SELECT NUMERO_DOCUMENTO, SERIE, CHAVE_ACESSO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID_NOTA",
        propria);
    q.paramByName("ID_NOTA").setValue(id);
    q.open();
    if (!q.isEmpty()) {
        // Columns the target data set lacks are skipped, so the same copy serves the page's list
        // and the selection.
        auto copia = [&q](db::DataSet& destino) {
            destino.edit();
            for (const char* campo : {"NUMERO_DOCUMENTO", "SERIE", "CHAVE_ACESSO"})
                if (db::Field* f = destino.findField(campo)) f->setValue(q.fieldByName(campo).value());
            destino.post();
        };
        db::Query* lista = tela_.paginaAtiva().lista();
        // The list is updated only when it is a different, open data set; otherwise the copy to
        // selecao below is enough. Its current row is remembered and located again, so the user's
        // position does not move.
        if (lista && lista != &selecao && lista->active()) {
            const core::Variant marca = lista->fieldByName("ID_NOTA_FISCAL").value();
            if (lista->locate("ID_NOTA_FISCAL", id)) copia(*lista);
            if (!marca.isNull()) lista->locate("ID_NOTA_FISCAL", marca);
        }
        copia(selecao);
    }
    q.close();
    // Lets the screen respond between notes of a long batch. Event handlers can therefore run at
    // this point, in the middle of the loop that is walking the selection.
    ui::application().processMessages();
}

// A refused discard becomes an exception, so the status changes that follow it in
// atualizarSituacaoNFe are not made.
void EnvioNFe::descartarNFe(const std::string& chave) {
    ClienteEDoc::ClienteManagerEDoc& cliente = tela_.cliente();
    try {
        cliente.validaException(cliente.descarta(TipoDocumento::NFe, chave));
    } catch (const std::exception& e) {
        throw core::Exception(std::string("Problemas ao descartar NFe do Manager e-Doc!") + e.what());
    }
}

void EnvioNFe::exibirRetornoNFe(const TRetornoManager& r, const std::string& prefixo) {
    const std::string simples = prefixo + ": " + r.numero_documento + " : " + r.descricaoRetorno;
    const std::string comCodigo =
        prefixo + ": " + r.numero_documento + " : Código " + core::trim(r.codigoRetorno) + "  " + r.descricaoRetorno;
    const std::string& f = r.descricaoFormaEmissao;
    // Under these four forms a note in "P" is shown in green and without the return code, like an
    // authorised or cancelled one. The same "P" under another form is red with its code, and a
    // status not listed is black.
    const bool contingencia = f == "FS-DA" || f == "DPEC" || f == "SCAN" || f == "EPEC";
    if ((r.situacao == "P" && contingencia) || r.situacao == "C" || r.situacao == "A")
        exibirLog(simples, ui::clGreen);
    else if (r.situacao == "P" || r.situacao == "D" || r.situacao == "G")
        exibirLog(comCodigo, ui::clRed);
    else
        exibirLog(comCodigo, ui::clBlack);
}
} // namespace EDocEnvio
