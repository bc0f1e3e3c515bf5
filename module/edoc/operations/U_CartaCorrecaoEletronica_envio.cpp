// The send of a correction letter, its XML e-mail, the re-send and the PDF.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "framework/ConsultaModulo.h"
#include "U_CartaCorrecaoEletronica.h"
#include "U_CartaCorrecaoEletronicaDetalhe.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/transaction.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace {
constexpr const char* kCRLF = "\r\n";

// Turns "12.345/6" into "123456". Besides the company's registration number it cleans the key used
// in folder and file names, so no path separator can get into them.
std::string digitos(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

// The search resumes after the inserted text, so a replacement that contains the searched text
// cannot loop. The searched text must not be empty, as it would be found again without end.
std::string trocaTodos(std::string s, const std::string& de, const std::string& para) {
    for (std::size_t p = s.find(de); p != std::string::npos; p = s.find(de, p + para.size())) s.replace(p, de.size(), para);
    return s;
}

// The parameter is unsigned because isalnum is undefined for negative values, which a plain char
// may hold.
bool alfanumerico(unsigned char c) { return std::isalnum(c) != 0; }

// The host and port of an "http://host:port/..." address.
std::string origem(const std::string& url) {
    const auto p = url.find("://");
    if (p == std::string::npos) return {};
    const std::string resto = url.substr(p + 3);
    return url.substr(0, p + 3) + resto.substr(0, resto.find('/'));
}
} // namespace

std::string TF_CartaCorrecaoEletronica::removeCaracteresEnter(const std::string& original) {
    // The cedillas are replaced first because the loop below would keep them as accented letters.
    // A line feed matches none of the kept characters, so "a\r\nb" becomes "a  b", with the two
    // blanks coming from the carriage return alone.
    std::string texto = trocaTodos(trocaTodos(original, "ç", "c"), "Ç", "C");
    static const std::string mantidos = "<>!#$%&*()_-+={}[]?;:,.|/~^@\"`";
    std::string r;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(texto[i]);
        if (c >= 0x80) {
            // A UTF-8 sequence: the accented letters and "¨" / "´" stay, as
            // the other symbols and control characters outside ASCII go.
            std::size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
            // A sequence cut off by the end of the text is dropped, which also keeps the read of
            // the second byte below within the string.
            if (i + n > texto.size()) break;
            const std::string seq = texto.substr(i, n);
            // Lead byte C3 covers U+00C0 to U+00FF, the accented Latin letters; the two second
            // bytes excluded are the signs "×" and "÷", which sit among them.
            const bool letra = n == 2 && ((c == 0xC3 && static_cast<unsigned char>(texto[i + 1]) != 0x97 &&
                                           static_cast<unsigned char>(texto[i + 1]) != 0xB7) ||
                                          seq == "¨" || seq == "´" || seq == "ª" || seq == "º");
            if (letra) r += seq;
            // The loop's own increment takes the last step: a two-byte letter at index 4 moves i
            // to 5 here and to 6 at the next round.
            i += n - 1;
            continue;
        }
        if (c == '\r') r += "  ";
        else if (alfanumerico(c) || c == ' ' || mantidos.find(static_cast<char>(c)) != std::string::npos)
            r += static_cast<char>(c);
    }
    return r;
}

// Returns the first column as text. The send reads the event's date and time through it, so they
// come from the database clock and not from the workstation's.
std::string TF_CartaCorrecaoEletronica::servidor(const char* sql) const {
    auto q = framework::ConsultaModulo(sql, "Q_Servidor");
    q->open();
    return q->fieldCount() == 0 ? std::string() : q->field(0).asString();
}

// Q_NFe must be open on the invoice, since the company and its number are read from it. The
// address and delimiter are copied after the setup because they belong to that company; splitting
// replies and checking the PDF's address depend on them.
void TF_CartaCorrecaoEletronica::setarParametrosCookie() {
    cliente_->configurar(Q_NFe->fieldByName("CODIGO_EMPRESA").value(),
                         core::Variant(digitos(Q_NFe->fieldByName("CGC").asString())));
    ServerURL = cliente_->ServerURL();
    Delimitador = cliente_->delimitador();
}

void TF_CartaCorrecaoEletronica::exibirLog(const std::string& texto, ui::Color cor) {
    // The gateway's replies reach the log as sent: its password never does.
    if (F_CartaCorrecaoEletronicaDetalhe)
        F_CartaCorrecaoEletronicaDetalhe->acrescentaLog(cliente_ ? cliente_->ocultaSenha(texto) : texto, cor);
    // Lets the dialog repaint while the send holds the thread. It also lets clicks through, which
    // is why the send disables the controls before its first line of log.
    ui::application().processMessages();
}

void TF_CartaCorrecaoEletronica::falhaEnvio(const std::string& texto) {
    if (F_CartaCorrecaoEletronicaDetalhe) F_CartaCorrecaoEletronicaDetalhe->habilitarControles(true);
    // An empty text adds no line: the consultation passes one when the gateway's reason for the
    // invoice's situation is already in the log.
    if (!texto.empty()) exibirLog(texto, ui::clRed);
    ui::messageDlg(std::string("Ocorreu um erro durante a transmissão da CCe.") + "\r" +
                       "Verifique a mensagem destacada em vermelho no campo \"Progresso da Operação\" !",
                   ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
}

// Reopening brings in rows and dates just written but loses the position, so the letter is looked
// up again by its id. When it is not in the list, the last row becomes current.
void TF_CartaCorrecaoEletronica::reabreNaCarta(const core::Variant& idCarta) {
    MainTable->close();
    MainTable->open();
    for (MainTable->first(); !MainTable->eof(); MainTable->next())
        if (MainTable->fieldByName("ID_NOTA_FISCAL_CCE").value() == idCarta) break;
    if (MainTable->eof()) MainTable->last();
    Atualiza_Tela();
}

// Runs in four stages: consult the invoice, post the event, store the letter, e-mail its XML. A
// failure in one of the first three returns with the status code still empty, which the dialog
// takes as not registered. The code is set only after the commit, so a failed e-mail does not undo
// the registration. The entry dialog must exist, as the text is read from it.
void TF_CartaCorrecaoEletronica::enviarCCE(ui::Component*) {
    TF_CartaCorrecaoEletronicaDetalhe* d = F_CartaCorrecaoEletronicaDetalhe;
    const std::string chave = Q_NFe->fieldByName("CHAVE_ACESSO").asString();
    Q_buscaEvento->close();
    Q_buscaEvento->open();
    idEvento = static_cast<short>(Q_buscaEvento->fieldByName("EVENTO").asInteger());
    // If the query gives 3 and the gateway has already reported 3 as duplicate, 4 is used; if that
    // is duplicate too, the next try uses 5. A query result above the remembered number stands as
    // it is.
    if (eventoDuplicado_ >= idEvento) idEvento = static_cast<short>(eventoDuplicado_ + 1);
    // Cleared before the first request, so that a "135" left by an earlier letter cannot make this
    // one look registered.
    cStat_.clear();
    motivo_.clear();
    protocolo_.clear();
    statusEmail_ = false;
    d->habilitarControles(false);
    d->limparLog();
    exibirLog("Configurando transmissão", ui::clBlack);
    exibirLog("Consultando situação da NFe...", ui::clBlack);

    // The consultation: the NF-e must still be authorised.
    try {
        setarParametrosCookie();
        const std::string r = cliente_->consultarChave(
            ClienteEDoc::TipoDocumento::NFe, "nprotenvio,chave,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao",
            chave);
        cliente_->validaException(r);
        const auto campos = ClienteEDoc::SeparaCampos(core::trim(r), Delimitador);
        // The reply is read in the order of the fields requested above: index 2 is the reason
        // (motivo) and index 3 the situation (situacao).
        if (campos.size() > 2) exibirLog(campos[2], ui::clBlack);
        const std::string situacao = campos.size() > 3 ? core::trim(campos[3]) : std::string();
        if (situacao != "AUTORIZADA") {
            // Without a situation (a key the gateway does not know) its reply is the red line.
            const std::string resposta = core::trim(r);
            falhaEnvio(!situacao.empty() ? std::string()
                       : !resposta.empty() ? resposta
                                           : std::string("A consulta da NFe no Manager eDoc não retornou a situação."));
            return;
        }
    } catch (const std::exception& e) {
        falhaEnvio(e.what());
        return;
    }

    // The correction event.
    std::string status, codigo;
    try {
        // The memo still holds the text as typed, so it gets the same cleaning and trimming that
        // the length check measured.
        const std::string correcao = core::trim(removeCaracteresEnter(d->cxMemoTextoCorrecao->text()));
        const std::string dh = servidor("SELECT TO_CHAR(SYSDATE, 'YYYY-MM-DD\"T\"HH24:MI:SS') DH FROM DUAL");
        setarParametrosCookie();
        const std::string r = cliente_->cartaCorrecao(chave, dh, Q_NFe->fieldByName("CODIGO_ORGAO_SEFAZ").asString(),
                                                      idEvento, correcao, Q_NFe->fieldByName("FUSO_HORARIO").asString());
        cliente_->validaException(r);
        const auto campos = ClienteEDoc::SeparaCampos(core::trim(r), Delimitador, 4);
        status = campos.empty() ? std::string() : core::trim(campos[0]);
        const std::string resto = campos.size() > 3 ? campos[3] : std::string();
        if (status == "AUTORIZADA") {
            protocolo_ = campos.size() > 1 ? core::trim(campos[1]) : std::string();
            if (campos.size() > 2) exibirLog(campos[2], ui::clBlack);
            if (!resto.empty()) exibirLog(resto, ui::clBlack);
        } else {
            // A refusal carries its code in the third field, where an accepted event carries a
            // message to log. The code is kept for the storage step, which looks for the duplicate
            // number.
            codigo = campos.size() > 2 ? core::trim(campos[2]) : std::string();
            exibirLog(campos.size() > 2 ? campos[2] + (resto.empty() ? "" : " " + resto) : core::trim(r), ui::clRed);
        }
    } catch (const std::exception& e) {
        // This path shows its own box in place of falhaEnvio, so it has to unlock the dialog
        // itself.
        d->habilitarControles(true);
        ui::messageDlg(std::string("Problemas ao enviar CCe!") + "\r" + e.what(), ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        return;
    }

    // Storage: only a registered letter is kept.
    core::Variant idCarta;
    try {
        if (status != "AUTORIZADA") {
            // Nothing is sent again here. The number is only remembered, and the user's next OK
            // goes past it.
            if (codigo == "573") eventoDuplicado_ = idEvento;
            falhaEnvio("    > " + codigo + kCRLF + "    > " + "\r\r" + "Falha no envio, CCe não registrada.");
            return;
        }
        db::Database* base = db::Database::find(framework::kConexaoModulo);
        if (!base) throw core::Exception("Conexão do módulo indisponível");
        db::Transaction t(*base, db::Transaction::Mode::Take);
        auto seq = framework::ConsultaModulo("SELECT VELTA_NFE.SQ_NOTA_FISCAL_CCE.NEXTVAL ID FROM DUAL", "Q_Sequencia");
        seq->open();
        // The id is drawn before the insert because the protocol update, the repositioning of the
        // list and the e-mail stamp all need it.
        idCarta = seq->fieldByName("ID").value();
        auto ins = framework::ConsultaModulo(
            "INSERT INTO VELTA_NFE.NOTA_FISCAL_CCE (ID_NOTA_FISCAL_CCE, ID_NOTA_FISCAL, TEXTO_CORRECAO, "
            "SEQUENCIAL_EVENTO, DATA_REGISTRO_EVENTO, XML) VALUES (:ID, :NOTA, :TEXTO, :EVENTO, SYSDATE, NULL)",
            "Q_InsereCCe");
        ins->paramByName("ID").setValue(idCarta);
        ins->paramByName("NOTA").setAsInteger(idNotaFiscal_);
        // The letter is stored as typed, with its cedillas and line breaks, while the gateway
        // received the cleaned text.
        ins->paramByName("TEXTO").setAsString(d->cxMemoTextoCorrecao->text());
        ins->paramByName("EVENTO").setAsInteger(idEvento);
        ins->execSQL();
        // The event is already registered at the gateway, so a failure to write its protocol must
        // not lose the letter. The error is only logged, and the commit below still keeps the
        // inserted row.
        try {
            auto upd = framework::ConsultaModulo(
                "UPDATE VELTA_NFE.NOTA_FISCAL_CCE SET NUMERO_PROTOCOLO = :PROTOCOLO WHERE ID_NOTA_FISCAL_CCE = :ID",
                "Q_ProtocoloCCe");
            upd->paramByName("PROTOCOLO").setAsString(protocolo_);
            upd->paramByName("ID").setValue(idCarta);
            if (falhaProtocolo) falhaProtocolo();
            upd->execSQL();
        } catch (const std::exception& e) {
            exibirLog(std::string("Evento registrado porém houve erro ao recuperar número do protocolo! Erro ") +
                          e.what(),
                      ui::clRed);
        }
        t.commit();
    } catch (const std::exception& e) {
        falhaEnvio(e.what());
        return;
    }
    exibirLog("CCe enviada com sucesso!", ui::clBlack);
    cStat_ = "135";
    eventoDuplicado_ = 0;
    // Must come before the e-mail, which takes the letter's id from the current row of the list.
    reabreNaCarta(idCarta);

    try {
        EnviarXMLCCeDestinatario(false);
    } catch (const std::exception& e) {
        // The status code stays "135", so after this error the dialog still closes, with the
        // warning to send the e-mail again from the list.
        falhaEnvio(e.what());
        return;
    }
    d->habilitarControles(true);
}

// Works on the current row of the letters' list. A refusal by the gateway throws at once, so later
// addresses are not tried, the flag stays false and no sending date is written.
void TF_CartaCorrecaoEletronica::EnviarXMLCCeDestinatario(bool reenviandoEmail) {
    // Taken before the log lines and the reopening below, so that the stamp and the repositioning
    // refer to the letter that was sent.
    const core::Variant idCarta = MainTable->fieldByName("ID_NOTA_FISCAL_CCE").value();
    statusEmail_ = false;
    exibirLog("Carregando dados de email do Destinatário...", ui::clBlack);
    Q_DadosEmail->close();
    Q_DadosEmail->paramByName("ID_ENTIDADE").setValue(Q_NFe->fieldByName("CODIGO_ENTIDADE").value());
    Q_DadosEmail->open();
    if (Q_DadosEmail->isEmpty()) {
        const std::string m = "Não Existe Emails Cadastrados para o Destinatário.";
        // On a re-send the exception reaches the click handler, which shows it in a box. On a
        // first send the missing address is only a red line, and the false flag makes the dialog
        // show its warning.
        if (reenviandoEmail) throw core::Exception(m);
        exibirLog(m, ui::clRed);
        return;
    }
    exibirLog("Enviando XML para destinatarios...", ui::clBlack);
    const std::string chave = Q_NFe->fieldByName("CHAVE_ACESSO").asString();
    std::string ultimo;
    for (Q_DadosEmail->first(); !Q_DadosEmail->eof(); Q_DadosEmail->next()) {
        ultimo = core::trim(Q_DadosEmail->fieldByName("EMAIL").asString());
        setarParametrosCookie();
        exibirLog("Configurando envio de email...", ui::clBlack);
        exibirLog("Carregando parâmetros...", ui::clBlack);
        exibirLog("Enviando email...", ui::clBlack);
        const std::string r = cliente_->email(ClienteEDoc::TipoDocumento::NFe,
                                              {{"DOCUMENTO", "CCE"},
                                               {"EmailDestinatario", ultimo},
                                               {"ChaveNota", chave},
                                               {"EmailCCo", ""},
                                               {"EmailCC", ""},
                                               {"Assunto", "Envio de Nota Fiscal Eletrônica"},
                                               {"Texto", "Segue em anexo o XML da Carta de Correção Eletrônica"},
                                               {"AnexaPDF", "1"}});
        cliente_->validaException(r);
    }
    if (reenviandoEmail)
        ui::messageDlg(std::string("XML da Carta de Correção Eletrônica enviado com sucesso para o Destinatário da "
                                   "NFe!") + "\r" + "Enviada para: " + ultimo,
                       ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
    else
        exibirLog("    > XML enviado para " + ultimo, ui::clBlack);
    // Set once every address has been accepted and before the date is stored, so a failed update
    // does not make the e-mail count as unsent.
    statusEmail_ = true;
    auto upd = framework::ConsultaModulo(
        "UPDATE VELTA_NFE.NOTA_FISCAL_CCE SET DATA_ULTIMO_EMAIL = SYSDATE, USUARIO_ULTIMO_EMAIL = USER "
        "WHERE ID_NOTA_FISCAL_CCE = :ID",
        "Q_UltimoEmail");
    upd->paramByName("ID").setValue(idCarta);
    upd->execSQL();
    reabreNaCarta(idCarta);
}

void TF_CartaCorrecaoEletronica::ReenviarEmailClick(ui::Component*) {
    if (!temCarta()) return;
    if (ui::messageBox("Deseja reenviar XML da Carta de Correção Eletrônica ?", "Atenção",
                       ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return;
    try {
        EnviarXMLCCeDestinatario(true);
    } catch (const std::exception& e) {
        ui::messageDlg(std::string("Problemas ao reenviar e-mail!") + "\r" + e.what(), ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    }
}

// Asks the gateway for the PDF's address, checks that address, downloads into a new folder and
// checks the file's first bytes. Any failure throws, so a returned path names a file that passed
// both checks.
std::string TF_CartaCorrecaoEletronica::baixaPdf() {
    setarParametrosCookie();
    const std::string chave = Q_NFe->fieldByName("CHAVE_ACESSO").asString();
    ClienteEDoc::ParametrosURL q("?DOCUMENTO=CCE&ChaveNota=");
    q.valor(chave).literal("&url=1&ModoImpressao=PDF");
    const std::string r = cliente_->imprime(ClienteEDoc::TipoDocumento::NFe, q);
    cliente_->validaException(r);
    const std::string url = core::trim(r);
    if (origem(url) != ServerURL)
        throw core::Exception("O endereço do PDF não pertence ao Manager eDoc: " + url);
    // A folder of this download's own: mkdtemp makes it for this user alone (0700), so two downloads of the
    // same letter (two screens, two processes) never write one file, and nobody else's folder is taken.
    std::string pasta = (std::filesystem::temp_directory_path() / ("velta-cce-" + digitos(chave) + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's in the string itself, so pasta holds the real
    // folder from here on.
    if (!::mkdtemp(pasta.data())) throw core::Exception("Não foi possível criar a pasta temporária.");
    const std::filesystem::path arquivo = std::filesystem::path(pasta) / (digitos(chave) + ".pdf");
    cliente_->baixar(url, arquivo);
    std::ifstream in(arquivo, std::ios::binary);
    char cabeca[5] = {};
    in.read(cabeca, 5);
    // The count also catches a file that is shorter than five bytes or could not be opened.
    if (in.gcount() != 5 || std::string(cabeca, 5) != "%PDF-") {
        in.close();
        std::filesystem::remove(arquivo);
        throw core::Exception("O arquivo recebido do Manager eDoc não é um PDF.");
    }
    // The file is left in place because the program it is handed to may read it after this
    // returns.
    return arquivo.string();
}

void TF_CartaCorrecaoEletronica::PreviewClick(ui::Component*) {
    if (!temCarta()) return;
    // A failed download throws out of this handler; the message below covers only a file that
    // arrived but was not opened, which includes having no open command set.
    const std::string arquivo = baixaPdf();
    // A file no program could open is said so, naming it: in red in the
    // letter's log when its dialog is showing, else in a warning box.
    if (abreArquivo && abreArquivo(arquivo)) return;
    const std::string texto = "Não foi possível abrir o arquivo " + arquivo + ".";
    if (F_CartaCorrecaoEletronicaDetalhe && F_CartaCorrecaoEletronicaDetalhe->showing()) exibirLog(texto, ui::clRed);
    else ui::messageDlg(texto, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
}
