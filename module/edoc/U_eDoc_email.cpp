// The resend of e-mails and the XML export of the e-document screen: the
// selected documents of the active page (NF-e, NFS-e, CT-e or trip, MDF-e)
// e-mailed again by the gateway to their billing addresses, or their XML
// saved into a folder the user chooses.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "U_eDoc.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "io/files.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"

using ClienteEDoc::TipoDocumento;

namespace {

namespace fs = std::filesystem;
using Campos = std::vector<std::pair<std::string, std::string>>;

// The billing addresses of an entity.
const char* const kSqlEmail =
    "SELECT DISTINCT E.ID_ENTIDADE, E.EMAIL, E.TIPO_MAIL FROM VELTA_VEN.ENTIDADE_EMAIL E\n"
    " WHERE E.ID_ENTIDADE = :ID_ENTIDADE AND E.TIPO_MAIL = 'FA'\n"
    " ORDER BY E.EMAIL";

// The billing addresses of the entities an MDF-e concerns: the recipients of
// its CT-e, of its NF-e (by id, or by key when the document has no id) and of
// its other documents, and the MDF-e's issuer.
const char* const kSqlMDFeEmail =
    "SELECT DISTINCT E.ID_ENTIDADE, E.EMAIL, E.TIPO_MAIL FROM VELTA_VEN.ENTIDADE_EMAIL E\n"
    " WHERE E.TIPO_MAIL = 'FA'\n"
    "   AND E.ID_ENTIDADE IN (SELECT C.ID_DESTINATARIO FROM VELTA_FIS.MDFE_DOCUMENTO D\n"
    "                           JOIN VELTA_FIS.CTE C ON C.ID_CTE = D.ID_CTE\n"
    "                          WHERE D.ID_MDFE = :ID_MDFE\n"
    "                         UNION\n"
    "                         SELECT N.ID_ENTIDADE_DEST FROM VELTA_FIS.MDFE_DOCUMENTO D\n"
    "                           JOIN VELTA_NFE.NOTA_FISCAL N\n"
    "                             ON N.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL\n"
    "                             OR (D.ID_NOTA_FISCAL IS NULL AND N.CHAVE_ACESSO = D.CHAVE_ACESSO)\n"
    "                          WHERE D.ID_MDFE = :ID_MDFE AND D.ID_CTE IS NULL\n"
    "                         UNION\n"
    "                         SELECT D.DESTINATARIO_ID_ENTIDADE FROM VELTA_FIS.MDFE_DOCUMENTO D\n"
    "                          WHERE D.ID_MDFE = :ID_MDFE AND D.ID_CTE IS NULL AND D.ID_NOTA_FISCAL IS NULL\n"
    "                            AND D.DESTINATARIO_ID_ENTIDADE IS NOT NULL\n"
    "                         UNION\n"
    "                         SELECT M.EMITENTE_ID_ENTIDADE FROM VELTA_FIS.MDFE M\n"
    "                          WHERE M.ID_MDFE = :ID_MDFE AND M.EMITENTE_ID_ENTIDADE IS NOT NULL)\n"
    " ORDER BY E.EMAIL";

// The CT-e of key 1 with each party's entity and name.
const char* const kSqlCTeEmail =
    "SELECT C.ID_CTE, C.NUMERO_DOCUMENTO, C.SITUACAO, C.CHAVE_ACESSO, NVL(C.TOMADOR_PAPEL, 0) TOMADOR_PAPEL,\n"
    "       C.ID_REMETENTE REMETENTE_ID_ENTIDADE, R.NOME REMETENTE_RAZAO_SOCIAL,\n"
    "       C.ID_EXPEDIDOR EXPEDIDOR_ID_ENTIDADE, X.NOME EXPEDIDOR_RAZAO_SOCIAL,\n"
    "       C.ID_RECEBEDOR RECEBEDOR_ID_ENTIDADE, B.NOME RECEBEDOR_RAZAO_SOCIAL,\n"
    "       C.ID_DESTINATARIO DESTINATARIO_ID_ENTIDADE, D.NOME DESTINATARIO_RAZAO_SOCIAL,\n"
    "       C.ID_TOMADOR TOMADOR_ID_ENTIDADE, T.NOME TOMADOR_RAZAO_SOCIAL\n"
    "  FROM VELTA_FIS.CTE C\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE R ON R.ID_ENTIDADE = C.ID_REMETENTE\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE X ON X.ID_ENTIDADE = C.ID_EXPEDIDOR\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE B ON B.ID_ENTIDADE = C.ID_RECEBEDOR\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE D ON D.ID_ENTIDADE = C.ID_DESTINATARIO\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE T ON T.ID_ENTIDADE = C.ID_TOMADOR\n"
    " WHERE C.ID_CTE IN (SELECT I.NUMERO FROM VELTA.CLAUSULA_IN I WHERE I.CHAVE = 1)\n"
    " ORDER BY C.ID_CTE";

// The note's own issue date and number (the NFS-e export asks for that range).
const char* const kSqlNotaExportacao =
    "SELECT NF.DATA_EMISSAO, NF.NUMERO_DOCUMENTO FROM VELTA_NFE.NOTA_FISCAL NF\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL";

// A text column of the row, trimmed.
std::string texto(const db::DataSet& d, const char* campo) { return campos::textoAparado(d, campo); }

// The screen's buttons on again when the operation ends, however it ends.
struct ReligaBotoes {
    // A reference, so the screen must outlive the guard. Declared as the first local of an
    // operation, it covers early returns and exceptions alike, because its destructor runs on each
    // of those ways out.
    TF_eDoc& t;
    ~ReligaBotoes() { t.habilitarBotoes(true, false); }
};

// ---- Selection checks -------------------------------------------------------------------

struct Checagem {
    // Column names come first, since the MDF-e selection calls its status and number differently
    // from the others. The texts are then joined around the refused numbers: prefixo, the list,
    // sufixo. selecioneUm is shown alone when nothing was selected.
    const char* situacao;
    const char* numero;
    const char* prefixo;
    const char* sufixo;
    const char* selecioneUm;
};

// Turns the kind of check into the columns to read and the texts to show, so that verificaSelecao
// can hold one loop for all kinds. The column names must exist in the selection passed along with
// that kind.
Checagem checagem(TF_eDoc::ChecagemSelecao c) {
    using C = TF_eDoc::ChecagemSelecao;
    switch (c) {
        case C::ReenviarEmail:
            return {"SITUACAO", "NUMERO_DOCUMENTO", "Para a(s) nota(s) ",
                    " selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de notas "
                    "fiscais Autorizadas ou Canceladas! ",
                    "Atenção! Selecione uma nota para prosseguir! "};
        case C::ReenviarEmailCTe:
            return {"SITUACAO", "NUMERO_DOCUMENTO", "Para a(s) cte(s) ",
                    " selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de CTes "
                    "Autorizadas ou Canceladas! ",
                    "Atenção! Selecione uma CTe para prosseguir! "};
        case C::ReenviarEmailNFSe:
            return {"SITUACAO", "NUMERO_DOCUMENTO", "Para a(s) NFSe(s) ",
                    " selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de NFSes "
                    "Autorizadas ou Canceladas! ",
                    "Atenção! Selecione uma NFS-e para prosseguir! "};
        case C::ReenviarEmailMDFe:
            return {"SITUACAO_MDFE", "NUMERO_MDFE", "Para a(s) mdfe(s) ",
                    " selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de MDFes "
                    "Autorizadas ou Canceladas! ",
                    "Atenção! Selecione uma MDFe para prosseguir! "};
        case C::ExportaXml:
            return {"SITUACAO", "NUMERO_DOCUMENTO", "A(s) nota(s) ",
                    " selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas fiscais "
                    "Autorizadas ou Canceladas! ",
                    "Atenção! Selecione uma nota para prosseguir! "};
        case C::ExportaXMLCTe:
            return {"SITUACAO", "NUMERO_DOCUMENTO", "A(s) CTe(s) ",
                    " selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de CTes "
                    "Autorizadas ou Canceladas! ",
                    "Atenção! Selecione uma CTe para prosseguir! "};
        case C::ExportaXMLMDFe:
            return {"SITUACAO_MDFE", "NUMERO_MDFE", "O(s) MDFe(s) ",
                    " selecionado(s) não podem ser exportados! Somente é permitido exportar XML de MDFes "
                    "Autorizados ou Cancelados! ",
                    "Atenção! Selecione uma MDFe para prosseguir! "};
    }
    // Reached only by a value without a case above. All members are then null pointers, which
    // verificaSelecao would use as column names, so a new kind of check needs its own case here.
    return {};
}

// The reply without its first "OK,".
std::string semOK(std::string r) {
    // The search covers the whole reply, so the mark is taken out wherever it first stands, and a
    // reply without it comes back unchanged. "OK,Enviado" gives "Enviado".
    const std::size_t p = r.find("OK,");
    if (p != std::string::npos) r.erase(p, 3);
    return r;
}

// ---- Files ---------------------------------------------------------------------------------

bool soDigitos(const std::string& s) {
    // Without this test an empty name would pass, as the loop below would find no bad character in
    // it, and the file would be called just ".xml".
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The file of a document in the chosen folder: named from the key's 44 digits
// or the number's digits, anything else refused.
fs::path arquivoXml(const std::string& caminho, const std::string& nome, bool chave) {
    // A key must have exactly 44 digits, while a number may have any length but zero. As only
    // digits pass, a name such as "12/3" is refused and the result can't point outside the chosen
    // folder.
    if (chave ? (nome.size() != 44 || !soDigitos(nome)) : !soDigitos(nome))
        throw core::Exception(std::string(chave ? "Chave de acesso inválida" : "Número inválido") +
                              " para o nome do arquivo: \"" + nome + "\"");
    // The folder is not created here. A path that is missing or is a plain file stops the export
    // before the gateway is asked for anything, since the callers build the file name first.
    if (!fs::is_directory(caminho)) throw core::Exception("A pasta " + caminho + " não existe.");
    return fs::path(caminho) / (nome + ".xml");
}

// Writes through a new owner-only file in the same folder (created anew,
// never through a link planted there), renamed into place, so that a failure
// leaves no half file.
void gravaArquivo(const fs::path& destino, const std::string& conteudo) {
    // The cause of the failure is replaced by a message that names the target file, which is what
    // the user sees in the box and in the log.
    try {
        io::writeFilePrivate(destino.string(), conteudo);
    } catch (const std::exception&) {
        throw core::Exception("Não foi possível gravar o arquivo " + destino.string());
    }
}

// Decodes each character to its code point and checks it, rather than only looking at the byte
// pattern. An empty string counts as valid.
bool utf8Valido(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int n = 0;
        unsigned int cp = 0;
        // Plain ASCII takes one byte and needs no further check.
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // n is the number of bytes that must follow, and cp starts with the payload bits of
            // the lead byte: five here, four and three in the longer forms below.
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            // A continuation byte where a character should start (80 to BF), or a lead byte from
            // F8 up.
            return false;
        }
        // Each following byte adds six bits. For C3 A9, cp starts at 3, then becomes (3 << 6) |
        // 0x29 = 0xE9, the letter "é".
        for (int k = 1; k <= n; ++k) {
            // The text ends in the middle of a character. This must be tested before the byte is
            // read.
            if (i + static_cast<std::size_t>(k) >= s.size()) return false;
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        // Steps over the lead byte and its n followers, so that i stands on a lead byte again.
        i += static_cast<std::size_t>(n) + 1;
    }
    return true;
}

void avisa(const std::string& texto) { ui::messageDlg(texto, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK); }

bool pergunta(const std::string& texto) {
    // Anything but Yes counts as a refusal, including a box closed in another way.
    return ui::messageDlg(texto, ui::MsgDlgType::Confirmation, ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No) == ui::mrYes;
}

} // namespace

// Fills pasta with the choice. exportarXmlFacade takes a false result as the user giving up and
// leaves without exporting.
bool siSelecionaPasta(const std::string& titulo, std::string& pasta) { return ui::selectFolder(titulo, pasta); }

// ---- Buttons -----------------------------------------------------------------------------------

void TF_eDoc::btnReenviaClick(ui::Component*) {
    reenviarEmailFacade();
    // Both follow-up hooks are optional and an unset one is skipped. They run after the resend has
    // returned, so its guard has already turned the buttons on again.
    if (TabSheetRomaneio->tabVisible()) {
        if (enviarEmailTransportadora) enviarEmailTransportadora(*selecionarNFe());
        if (enviarLayoutExpedicao) enviarLayoutExpedicao(*selecionarNFe());
    }
}

void TF_eDoc::btnExportaClick(ui::Component*) { exportarXmlFacade(); }

// ---- Checks ------------------------------------------------------------------------------------

bool TF_eDoc::verificaSelecao(ChecagemSelecao c, db::DataSet& selecao) {
    // One bad document refuses the whole selection: with 10 authorised, 11 rejected and 12
    // cancelled, the warning names 11 and nothing is sent or exported.
    const Checagem k = checagem(c);
    std::string recusados;
    int contados = 0;
    // Reads from the current record to the end and does not rewind, so the dataset is left at its
    // end. Whoever uses the same rows afterwards must call first(). An inactive dataset ends the
    // loop at once and counts as empty.
    for (; selecao.active() && !selecao.eof(); selecao.next()) {
        const std::string s = texto(selecao, k.situacao);
        // Only the first letter decides, A for authorised or C for cancelled. A blank status is
        // refused too, and testing it first keeps s[0] from being read on an empty string.
        if (s.empty() || (s[0] != 'A' && s[0] != 'C'))
            recusados += (recusados.empty() ? "" : ",") + texto(selecao, k.numero);
        ++contados;
    }
    if (!recusados.empty()) {
        avisa(k.prefixo + recusados + k.sufixo);
        return false;
    }
    // Tested after the refusals, so this is reached only when there was no row at all, not when
    // rows were turned down.
    if (contados == 0) {
        avisa(k.selecioneUm);
        return false;
    }
    return true;
}

// ---- Resend ------------------------------------------------------------------------------------

void TF_eDoc::reenviarEmailFacade() {
    // Covers every page below, including the return after a refused check and the question about
    // the boletos.
    ReligaBotoes religa{*this};
    // The common course of a resend: select, check, ask, then loop. It returns -1 when the check
    // refused the selection, 0 when the user said no and 1 when the loop ran. The selection and
    // the loop come as member pointers because only they differ between pages.
    const auto roda = [this](ChecagemSelecao c, db::Query* (TF_eDoc::*seleciona)(), const char* questao,
                             void (TF_eDoc::*laco)(db::DataSet&)) -> int {
        db::Query* sel = (this->*seleciona)();
        if (!verificaSelecao(c, *sel)) return -1;
        if (!pergunta(questao)) return 0;
        // Log and buttons are touched only after the user agrees, so a refusal or a "no" leaves
        // the earlier log on the screen. The selection is then requested again, as the check has
        // read the first one to its end.
        RichProgresso->clearLog();
        habilitarBotoes(false, false);
        (this->*laco)(*(this->*seleciona)());
        return 1;
    };
    if (abaMDFeAtiva()) {
        roda(ChecagemSelecao::ReenviarEmailMDFe, &TF_eDoc::selecionarMDFeSaida, "Deseja reenviar o email da MDFe?",
             &TF_eDoc::gerenciaReenvioEmailsMDFe);
    } else if (abaCTeAtiva()) {
        roda(ChecagemSelecao::ReenviarEmailCTe, &TF_eDoc::selecionarCTeEmail, "Deseja reenviar o email da CTe?",
             &TF_eDoc::gerenciaReenvioEmailsCte);
    } else if (abaNFSeAtiva()) {
        // This page does not go through roda: the called method makes its own check, asks its own
        // question and has its own guard.
        gerenciaReenvioemailsNFSe(*selecionarNFSe());
    } else {
        // Only a refused selection (-1) ends here. A "no" to the note's e-mail gives 0 and still
        // leads to the question about the boletos, so the user can resend those alone.
        if (roda(ChecagemSelecao::ReenviarEmail, &TF_eDoc::selecionarNFe,
                 "Deseja reenviar o email da nota Fiscal eletrônica?", &TF_eDoc::gerenciaReenvioemails) < 0)
            return;
        db::Query& p = cliente().Q_Parametros;
        // The question appears only when the parameter row is open, exists and has the option at
        // 1. The tests stand in this order so that the field is not read from a closed or empty
        // query.
        if (p.active() && !p.isEmpty() && campos::numero(p, "ENVIAR_EMAIL_BOLETO") == 1 &&
            pergunta("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?")) {
            RichProgresso->clearLog();
            habilitarBotoes(false, false);
            // The hook may be unset, in which case the user's "yes" has no further effect.
            if (reenviarBoletos) reenviarBoletos(*selecionarNFe());
        }
    }
}

void TF_eDoc::gerenciaReenvioemails(db::DataSet& s) {
    // Rewinds first, so the position left by a check does not matter. A failed note is logged
    // inside enviaEmail and not raised, so the loop goes on with the next one.
    for (s.first(); !s.eof(); s.next())
        enviarEmailNFe(texto(s, "CHAVE_ACESSO"), texto(s, "NOME_DEST"), texto(s, "NUMERO_DOCUMENTO"),
                       campos::numero(s, "ID_ENTIDADE_DEST"));
}

void TF_eDoc::gerenciaReenvioEmailsCte(db::DataSet& s) {
    // The position in this table is the value of TOMADOR_PAPEL, so the order must not change: 0 is
    // the sender and 3 the recipient. 4 takes the separate payer columns. The names must match the
    // aliases in kSqlCTeEmail.
    static const char* const papeis[][2] = {{"REMETENTE_ID_ENTIDADE", "REMETENTE_RAZAO_SOCIAL"},
                                            {"EXPEDIDOR_ID_ENTIDADE", "EXPEDIDOR_RAZAO_SOCIAL"},
                                            {"RECEBEDOR_ID_ENTIDADE", "RECEBEDOR_RAZAO_SOCIAL"},
                                            {"DESTINATARIO_ID_ENTIDADE", "DESTINATARIO_RAZAO_SOCIAL"},
                                            {"TOMADOR_ID_ENTIDADE", "TOMADOR_RAZAO_SOCIAL"}};
    for (s.first(); !s.eof(); s.next()) {
        // The query turns a null role into 0, so a CT-e without one is mailed to its sender.
        const int papel = static_cast<int>(campos::numero(s, "TOMADOR_PAPEL"));
        double entidade = 0;
        std::string nome;
        // The range test guards the table access. A role outside 0 to 4 leaves entity 0 and an
        // empty name, and the send goes on with those.
        if (papel >= 0 && papel <= 4) {
            entidade = campos::numero(s, papeis[papel][0]);
            nome = texto(s, papeis[papel][1]);
        }
        enviarEmailCTe(texto(s, "CHAVE_ACESSO"), nome, texto(s, "NUMERO_DOCUMENTO"), entidade);
    }
}

void TF_eDoc::gerenciaReenvioemailsNFSe(db::DataSet& s) {
    // Has its own guard, so the method also restores the buttons when it is called without the
    // facade.
    ReligaBotoes religa{*this};
    if (!verificaSelecao(ChecagemSelecao::ReenviarEmailNFSe, s)) return;
    if (!pergunta("Deseja reenviar o email da NFS-e?")) return;
    RichProgresso->clearLog();
    // The check has left s at its end; the called loop rewinds this same dataset instead of
    // selecting again.
    gerenciaEnvioemailsNFSe(s);
}

void TF_eDoc::gerenciaEnvioemailsNFSe(db::DataSet& s) {
    // Switches the buttons itself, so this loop can be called directly, without the check and the
    // question of the resend.
    habilitarBotoes(false, false);
    for (s.first(); !s.eof(); s.next())
        enviarEmailNFSe(static_cast<int>(campos::numero(s, "ID_NOTA_FISCAL")), texto(s, "NOME_DEST"),
                        texto(s, "NUMERO_DOCUMENTO"), campos::numero(s, "ID_ENTIDADE_DEST"));
    habilitarBotoes(true, false);
}

void TF_eDoc::gerenciaReenvioEmailsMDFe(db::DataSet& s) {
    // The key finds the document at the gateway, while the id finds the addresses in the database,
    // so both are needed.
    for (s.first(); !s.eof(); s.next())
        enviarEmailMDFe(texto(s, "CHAVE_ACESSO"), static_cast<int>(campos::numero(s, "ID_MDFE")), texto(s, "NUMERO_MDFE"));
}

namespace {

// One document to every address: the addresses looked up, the kind's fields
// per address, the red line when it has none (when the kind writes one), the
// reply in green. A failure, of the lookup or of a send, is written in red
// with the buttons on again.
struct EnvioEmail {
    // Chooses the gateway's service for the kind of document.
    TipoDocumento tipo;
    // A function and not a ready list, so that the lookup runs inside enviaEmail's try and its
    // failure reaches the log.
    std::function<std::vector<std::string>()> enderecos;
    std::function<Campos(const std::string&)> campos;
    // Left empty, a document without addresses ends with no red line, as the MDF-e does.
    std::string semEndereco;
    // The text put after the gateway's reply in the green line. It receives the address for kinds
    // that have no recipient name to show.
    std::function<std::string(const std::string&)> resultado;
};

// The single path of all four kinds. Failures stop here and are not passed on, so a caller's loop
// continues with its next document, but the remaining addresses of the failed one are not tried.
void enviaEmail(TF_eDoc& t, const EnvioEmail& e) {
    t.exibirLog("Configurando envio de email...", ui::clBlack);
    t.exibirLog("Carregando parâmetros...", ui::clBlack);
    try {
        // Must be called before campos: the NFS-e fills in here the values that its fields use
        // later.
        const std::vector<std::string> enderecos = e.enderecos();
        if (enderecos.empty()) {
            if (!e.semEndereco.empty()) t.exibirLog(e.semEndereco, ui::clRed);
            return;
        }
        for (const std::string& endereco : enderecos) {
            t.exibirLog("Enviando email...", ui::clBlack);
            const std::string r = t.cliente().email(e.tipo, e.campos(endereco));
            t.exibirLog("Recuperando retorno...", ui::clBlack);
            // Stands before the green line, so that a reply on which it throws is written in red
            // by the handler and not shown as a success.
            t.cliente().validaException(r);
            // With the reply "OK,Enviado" for note 123 to ACME, the line reads "Enviado! Nota: 123
            // ! Destinatário :ACME".
            t.exibirLog(semOK(core::trim(r)) + e.resultado(endereco), ui::clGreen);
        }
    } catch (const std::exception& x) {
        t.habilitarBotoes(true, false);
        t.exibirLog(x.what(), ui::clRed);
    }
}

// Runs one of the address queries with its single parameter and returns the trimmed, non-blank
// addresses. The SQL passed in must sort by EMAIL, because duplicates are dropped only between
// neighbours.
std::vector<std::string> enderecos(const char* sql, const char* parametro, const core::Variant& valor) {
    auto q = framework::ConsultaModulo(sql, "Q_email");
    q->paramByName(parametro).setValue(valor);
    q->open();
    std::vector<std::string> r;
    for (; !q->eof(); q->next()) {
        // Ordered by address: one an MDF-e's issuer and recipient share is mailed once.
        const std::string e = texto(*q, "EMAIL");
        // DISTINCT in the SQL also covers the entity, so one address may come once per entity.
        // Sorted rows X, X, Y give X, Y; unsorted X, Y, X would keep all three.
        if (!e.empty() && (r.empty() || r.back() != e)) r.push_back(e);
    }
    return r;
}

// The billing addresses of an entity.
std::function<std::vector<std::string>()> daEntidade(double id_entidade) {
    // The id is captured by value because the function runs after this call has returned.
    return [id_entidade] { return enderecos(kSqlEmail, "ID_ENTIDADE", core::Variant(id_entidade)); };
}

// The fields of a document the gateway finds by its key, with its PDF.
Campos porChave(const std::string& endereco, const std::string& chave, const std::string& assunto,
                const char* corpo) {
    // The field names are the gateway's and must stay as they are. The two copy fields are sent
    // empty.
    return Campos{{"EmailDestinatario", endereco}, {"ChaveNota", chave}, {"EmailCCo", ""},       {"EmailCC", ""},
                  {"Assunto", assunto},            {"Texto", corpo},     {"AnexaPDF", "1"}};
}

} // namespace

void TF_eDoc::enviarEmailNFe(const std::string& chave, const std::string& nome, const std::string& numero,
                             double id_entidade) {
    // The lambdas hold references to this method's parameters. That works because enviaEmail calls
    // them before it returns; they must not be kept for later.
    enviaEmail(*this, {.tipo = TipoDocumento::NFe,
                       .enderecos = daEntidade(id_entidade),
                       .campos =
                           [&](const std::string& endereco) {
                               return porChave(endereco, chave, "NOTA FISCAL ELETRÔNICA : " + numero,
                                               "Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica");
                           },
                       .semEndereco = "Não  existe email cadastrado para destinatário: " + nome + ", nota :" + numero,
                       .resultado = [&](const std::string&) { return "! Nota: " + numero + " ! Destinatário :" + nome; }});
}

void TF_eDoc::enviarEmailCTe(const std::string& chave, const std::string& nome, const std::string& numero,
                             double id_entidade) {
    // Here nome and id_entidade belong to the party that the CT-e's role points to, which the
    // messages call the recipient whatever the role is.
    enviaEmail(*this, {.tipo = TipoDocumento::CTe,
                       .enderecos = daEntidade(id_entidade),
                       .campos =
                           [&](const std::string& endereco) {
                               return porChave(endereco, chave, "Envio de Conhecimento Transporte Eletrônico CT-e: " + numero,
                                               "Segue em anexo o XML e o PDF do Conhecimento Transporte Eletrônico");
                           },
                       .semEndereco = "Não existe email cadastrado para destinatário: " + nome + ", cte :" + numero,
                       .resultado = [&](const std::string&) { return "! CTe: " + numero + " ! Destinatário :" + nome; }});
}

void TF_eDoc::enviarEmailNFSe(int id_nota_fiscal, const std::string& nome, const std::string& numero,
                              double id_entidade) {
    // Shared by the two lambdas below: the address lookup fills them and the fields read them.
    // This relies on enviaEmail looking up the addresses first.
    std::string handle, cnpj, cidade;
    enviaEmail(*this,
               {.tipo = TipoDocumento::NFSe,
                .enderecos =
                    [&] {
                        std::vector<std::string> r = daEntidade(id_entidade)();
                        // Without an address nothing will be sent, so the gateway is not asked for
                        // the handle.
                        if (!r.empty()) {
                            db::Query& p = cliente().Q_Parametros;
                            // The parameter row comes first. When it is closed or empty, the CNPJ
                            // falls back to the client's own and the city stays blank.
                            cnpj = p.active() && !p.isEmpty() ? texto(p, "CNPJ") : cliente().cnpj();
                            cidade = p.active() && !p.isEmpty() ? texto(p, "CIDADE") : std::string();
                            // Fetched once per note and used for every address. An exception here
                            // is logged in red like a failed send.
                            handle = cliente().consultarHandleNFSe(cnpj, std::to_string(id_nota_fiscal));
                        }
                        return r;
                    },
                .campos =
                    [&](const std::string& endereco) {
                        return Campos{{"EmailTomador", endereco},
                                      {"Handle", handle},
                                      {"CNPJ", cnpj},
                                      {"NomeCidade", cidade},
                                      {"EmailCCo", ""},
                                      {"EmailCC", ""},
                                      {"Assunto", "Envio de Nota de Serviço Eletronica - " + numero},
                                      {"Texto", "Segue em anexo o XML e o PDF da Nota de Servico Eletronica, "
                                                "numero documento: " +
                                                    numero}};
                    },
                .semEndereco = "Não existe email cadastrado para destinatário: " + nome + ", nota :" + numero,
                .resultado = [&](const std::string&) { return "! Nota: " + numero + " ! Destinatário :" + nome; }});
}

void TF_eDoc::enviarEmailMDFe(const std::string& chave, int id_mdfe, const std::string& numero) {
    // No semEndereco is given, so an MDF-e without billing addresses writes only the two opening
    // lines. An MDF-e has many recipients, so the result names the address instead of a person.
    enviaEmail(*this,
               {.tipo = TipoDocumento::MDFe,
                .enderecos = [id_mdfe] { return enderecos(kSqlMDFeEmail, "ID_MDFE", core::Variant(id_mdfe)); },
                .campos =
                    [&](const std::string& endereco) {
                        return porChave(endereco, chave, "Envio de Manifesto Eletrônico de Documentos Fiscais",
                                        "Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais");
                    },
                .resultado = [&](const std::string& endereco) {
                    return "! MDFe: " + numero + " ! Destinatário :" + endereco;
                }});
}

db::Query* TF_eDoc::selecionarCTeEmail() {
    // Must come before the query is opened: kSqlCTeEmail takes its ids from VELTA.CLAUSULA_IN
    // under key 1 and does no selecting of its own.
    selecionarCTe();
    // Created on first use and kept. consultas_ owns the query and cteEmail_ only points to it, so
    // the entry must stay in the list as long as the pointer is used.
    if (!cteEmail_) {
        consultas_.push_back(framework::ConsultaModulo(kSqlCTeEmail, "Q_CTeEmail"));
        cteEmail_ = consultas_.back().get();
    }
    // Reopened on each call, otherwise the rows of the previous selection would be returned. The
    // caller gets a borrowed pointer and must not delete it.
    cteEmail_->close();
    cteEmail_->open();
    return cteEmail_;
}

// ---- Export ------------------------------------------------------------------------------------

void TF_eDoc::exportarXmlFacade() {
    ReligaBotoes religa{*this};
    try {
        // Called twice, once for the check and once for the export, since the check reads its rows
        // to the end. The NFS-e page has no branch of its own here or in the choice of check
        // below: it goes the way of the NF-e.
        const auto seleciona = [this]() -> db::Query* {
            if (abaMDFeAtiva()) return selecionarMDFeSaida();
            if (abaCTeAtiva()) return selecionarCTe();
            return selecionarNFe();
        };
        const ChecagemSelecao c = abaMDFeAtiva() ? ChecagemSelecao::ExportaXMLMDFe
                                  : abaCTeAtiva() ? ChecagemSelecao::ExportaXMLCTe
                                                  : ChecagemSelecao::ExportaXml;
        // Abort leaves quietly: its handler stands before the general one, so no red line repeats
        // the warning that the check has already shown.
        if (!verificaSelecao(c, *seleciona())) throw core::Abort();
        if (!pergunta("Deseja realmente Exportar o XML?")) return;
        habilitarBotoes(false, false);
        std::string caminho;
        // Giving up at the folder dialog returns before the log is cleared, and the guard turns
        // the buttons on again.
        if (!siSelecionaPasta("Selecione a pasta", caminho)) return;
        RichProgresso->clearLog();
        // Raises on the first document that fails, so the success lines below are written only
        // when every selected document was saved.
        gerenciaExportacao(*seleciona(), caminho);
        exibirLog("", ui::clGreen);
        exibirLog("Xml gerado com Sucesso no caminho: " + caminho, ui::clGreen);
    } catch (const core::Abort&) {
        // The check has told why.
    } catch (const std::exception& e) {
        // For a failed document the message is the one exporta has already shown in its box, so
        // the log keeps it after the box is closed.
        RichProgresso->addLine(" " + std::string(e.what()), ui::clRed, ui::FontStyle::Bold);
    }
}

void TF_eDoc::gerenciaExportacao(db::DataSet& s, const std::string& caminho) {
    // Unlike the e-mail loops, this one ends at the first failure, because exporta raises it
    // again. Files saved before that stay in the folder.
    for (s.first(); !s.eof(); s.next()) {
        if (abaMDFeAtiva())
            exportarXmlMDFe(texto(s, "CHAVE_ACESSO"), caminho);
        else if (abaCTeAtiva())
            exportarXmlCTe(texto(s, "CHAVE_ACESSO"), caminho);
        else
            exportarXmlNFe(texto(s, "CHAVE_ACESSO"), caminho, campos::numero(s, "ID_NOTA_FISCAL"));
    }
}

namespace {

// The export of one document: a failure shows its box, turns the buttons on
// again and is raised.
void exporta(TF_eDoc& t, const std::function<void()>& corpo) {
    t.exibirLog("Recuperando XML", ui::clBlack);
    try {
        corpo();
    } catch (const std::exception& e) {
        // The raised exception carries the same text as the box, so the heading and the cause
        // travel together to the log.
        const std::string m = "Problemas ao exportar XML!\r" + std::string(e.what());
        ui::messageDlg(m, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        t.habilitarBotoes(true, false);
        throw core::Exception(m);
    }
}

// The gateway's XML reply saved into its file once it is known not to be a refusal.
void gravaXml(TF_eDoc& t, const fs::path& destino, const std::string& resposta) {
    // The check must come before the write, so that an error reply is never saved under the name
    // of a document.
    t.cliente().validaException(resposta);
    gravaArquivo(destino, resposta);
}

} // namespace

void TF_eDoc::exportarXmlNFe(const std::string& chave, const std::string& caminho, double id_nota_fiscal) {
    exporta(*this, [&] {
        // The active page, not the arguments, tells the two kinds apart. The NF-e uses only the
        // key, and the NFS-e only the id, from which it reads its number and issue date.
        if (PageControl1->activePage() != TabSheetNFSe) {
            // The name is built first, so a malformed key or a missing folder is reported without
            // a request to the gateway.
            const fs::path destino = arquivoXml(caminho, chave, true);
            gravaXml(*this, destino, cliente().xml(TipoDocumento::NFe, chave));
            return;
        }
        auto q = framework::ConsultaModulo(kSqlNotaExportacao, "Q_cancelamento");
        q->paramByName("ID_NOTA_FISCAL").setValue(core::Variant(id_nota_fiscal));
        q->open();
        // Without this test the number and date would be read from a query with no row.
        if (q->isEmpty()) throw core::Exception("Nota não encontrada.");
        const std::string numero = texto(*q, "NUMERO_DOCUMENTO");
        const std::string data = core::formatDateTime("dd/mm/yyyy", q->fieldByName("DATA_EMISSAO").asDateTime());
        // An NFS-e file is named by its number, so the length test for keys does not apply, but
        // the number must still consist of digits only.
        const fs::path destino = arquivoXml(caminho, numero, false);
        db::Query& p = cliente().Q_Parametros;
        std::string cidade = p.active() && !p.isEmpty() ? texto(p, "CIDADE") : std::string();
        // Used when the parameter row is closed or empty, or when its city is blank.
        if (cidade.empty()) cidade = "BIRIGUI";
        // The service takes ranges, so the same day and the same number are given as both ends to
        // ask for this one note: 123 to 123. It returns the address of the XML, not the XML
        // itself.
        const std::string url = cliente().exportaXmlNFSe(data, data, numero, numero, cidade);
        // Tests that the address starts with the server's own. The added slash matters: without
        // it, a server address ending in 80 would also match one ending in 8080. The password is
        // masked because the message goes to the screen and the log.
        if (url.rfind(cliente().ServerURL() + "/", 0) != 0)
            throw core::Exception("O endereço do XML não pertence ao Manager eDoc: " + cliente().ocultaSenha(url));
        // Downloaded beside its place, checked, then renamed into it.
        const fs::path baixado = destino.parent_path() / ("." + destino.filename().string() + ".baixado");
        cliente().baixar(url, baixado);
        std::ifstream in(baixado, std::ios::binary);
        const std::string conteudo((std::istreambuf_iterator<char>(in)), {});
        // Closed before the file is removed or renamed, as Windows may refuse either while it is
        // open.
        in.close();
        std::error_code ec;
        if (!utf8Valido(conteudo)) {
            fs::remove(baixado, ec);
            throw core::Exception("O XML da NFS-e " + numero + " não é um texto UTF-8 válido.");
        }
        // Replaces a file already there under that name, so a repeated export overwrites the
        // earlier one. The form with ec reports a failure without throwing, which leaves room to
        // delete the download first.
        fs::rename(baixado, destino, ec);
        if (ec) {
            fs::remove(baixado, ec);
            throw core::Exception("Não foi possível gravar o arquivo " + destino.string());
        }
    });
}

void TF_eDoc::exportarXmlCTe(const std::string& chave, const std::string& caminho) {
    exporta(*this, [&] {
        const fs::path destino = arquivoXml(caminho, chave, true);
        db::Query& p = cliente().Q_Parametros;
        // Closing and opening again reads the parameters afresh before the request. A query that
        // was not open is left closed.
        if (p.active()) {
            p.close();
            p.open();
        }
        // The CT-e export has its own call on the client, unlike the NF-e and the MDF-e, which
        // share xml() and differ only in the document type.
        gravaXml(*this, destino, cliente().xmlCTeExportacao(chave));
    });
}

void TF_eDoc::exportarXmlMDFe(const std::string& chave, const std::string& caminho) {
    exporta(*this, [&] {
        // Follows the NF-e's order: name and folder are checked first, then the reply is fetched,
        // validated and written.
        const fs::path destino = arquivoXml(caminho, chave, true);
        gravaXml(*this, destino, cliente().xml(TipoDocumento::MDFe, chave));
    });
}
