// The outputs of the CT-e and trip pages: the print by the gateway's default
// printer, the preview of the gateway's PDFs merged in the user's
// private folder followed by the conference reports of the CT-e the gateway
// has no image of, the e-mail resend to the address of each CT-e's payer and
// the XML export.
#include "edoc/pages/cte/CTeEDoc.h"

#include <filesystem>
#include <string>
#include <vector>

#include "edoc/pages/KitSaida.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

namespace EDoc {

using ClienteEDoc::TipoDocumento;

namespace {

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

} // namespace

// ---- Print and preview ---------------------------------------------------------------------

void CTeEDoc::imprimir() {
    // This object lives until the method ends, so the early return and an exception also run its
    // destructor.
    EDocPagina::BotoesDesligados b(tela);
    db::Query* sel = selecionarCTe();
    if (sel->isEmpty()) {
        ui::messageDlg(EDocPagina::kNenhumSelecionado, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    EDocPagina::Saida s;
    for (sel->first(); !sel->eof(); sel->next()) {
        const std::string situacao = campos::textoAparado(*sel, "SITUACAO");
        // A CT-e is refused only if SITUACAO is neither A nor C and FORMA_EMISSAO is 1. Its number
        // is kept for the final message and the loop goes on, so one refusal does not hold back
        // the rest.
        if (situacao != "A" && situacao != "C" && campos::inteiro(*sel, "FORMA_EMISSAO", 1) == 1) {
            s.recusados.push_back(campos::textoAparado(*sel, "NUMERO_DOCUMENTO"));
            continue;
        }
        // There is no handler in this method: an exception here leaves the loop, the remaining
        // CT-e are not sent to the printer and the final message is not reached.
        tela.cliente().validaException(tela.cliente().imprimeNaImpressora(
            TipoDocumento::CTe, campos::textoAparado(*sel, "CHAVE_ACESSO"), std::string()));
        s.impresso = true;
    }
    EDocPagina::mensagemFinal(s);
}

// Splits the selection in two: CT-e whose PDF is downloaded and merged into one file, and CT-e
// that go to the conference lists of keys 5 and 25. The merged file is opened first and the
// reports follow.
void CTeEDoc::preview() {
    EDocPagina::BotoesDesligados b(tela);
    try {
        // The conference query reads these lists, so they are emptied before anything is selected;
        // otherwise the CT-e of a previous preview would show up again.
        Funcoes::LimpaClausulaIn(5);
        Funcoes::LimpaClausulaIn(25);
        db::Query* sel = selecionarCTe();
        if (sel->isEmpty()) {
            ui::messageDlg(EDocPagina::kNenhumSelecionado, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
            return;
        }
        std::vector<std::string> arquivos;
        for (sel->first(); !sel->eof(); sel->next()) {
            const std::string situacao = campos::textoAparado(*sel, "SITUACAO");
            // The test differs from the one in imprimir: here every FORMA_EMISSAO other than 5
            // goes to the conference. With SITUACAO neither A nor C and FORMA_EMISSAO 2, a CT-e is
            // printed by imprimir but shown here as a conference report.
            if (situacao != "A" && situacao != "C" && campos::inteiro(*sel, "FORMA_EMISSAO", 1) != 5) {
                Funcoes::InsereClausulaIn(campos::inteiro(*sel, "CTE_MANUAL", 0) != 0 ? 25 : 5,
                                          sel->fieldByName("ID_CTE").value());
                continue;
            }
            const std::string chave = campos::textoAparado(*sel, "CHAVE_ACESSO");
            // The files are collected in the order of the selection, and the list is handed to the
            // merge in that same order.
            arquivos.push_back(tela.baixarPdfDocumento(TipoDocumento::CTe, EDocPagina::nomeDaChave(chave),
                                                       EDocPagina::consultaPdfChave(chave, "&url=1")));
        }
        // The merged file is handed to the desktop; as the page always did, an opener that fails is not logged.
        if (!arquivos.empty()) tela.abrirArquivo(EDocPagina::juntaArquivos(tela, arquivos, "Dactes"));
        // Both keys are tried without checking what was inserted, because mostrarConferenciaCTe
        // returns quietly on an empty list. When the hook is set it takes the place of the report
        // and receives the key.
        for (int chave : {5, 25}) {
            if (ganchosCTe.conferencia) ganchosCTe.conferencia(chave);
            else mostrarConferenciaCTe(chave);
        }
    } catch (const std::exception& e) {
        // Selection, downloads, merge and reports share this one try block, so a failed download
        // goes to the log and the conference reports are not shown either.
        tela.exibirLog(e.what(), ui::clRed);
    }
}

// ---- E-mail and XML export -------------------------------------------------------------------

db::Query* CTeEDoc::selecionarCTeEmail() {
    // The returned dataset is ignored on purpose: the e-mail query takes its CT-e from the list of
    // key 1, not from that dataset, so the selection has to run before it is opened.
    selecionarCTe();
    // The query is created on first use and kept; closing and reopening it makes it read the
    // current list each time.
    if (!cteEmail_) cteEmail_ = consulta("Q_CTeEmail", kSqlCTeEmail);
    cteEmail_->close();
    cteEmail_->open();
    return cteEmail_;
}

void CTeEDoc::reenviarEmail() {
    EDocPagina::ReligaBotoes religa{tela};
    // The selection and the sending are passed as callbacks, so reenviaEmails decides when each
    // one runs.
    EDocPagina::reenviaEmails(tela, EDocPagina::ChecagemSelecao::ReenviarEmailCTe, [this] { return selecionarCTeEmail(); },
                              "Deseja reenviar o email da CTe?", [this](db::DataSet& s) { gerenciaReenvioEmailsCte(s); });
}

// Finds the payer of each CT-e through TOMADOR_PAPEL and sends to that entity. The query turns a
// null role into 0, so such a CT-e goes to the sender.
void CTeEDoc::gerenciaReenvioEmailsCte(db::DataSet& s) {
    // The row position is the value of TOMADOR_PAPEL, so the order must not change: role 3, for
    // example, reads the DESTINATARIO pair. The names are aliases of kSqlCTeEmail.
    static const char* const papeis[][2] = {{"REMETENTE_ID_ENTIDADE", "REMETENTE_RAZAO_SOCIAL"},
                                            {"EXPEDIDOR_ID_ENTIDADE", "EXPEDIDOR_RAZAO_SOCIAL"},
                                            {"RECEBEDOR_ID_ENTIDADE", "RECEBEDOR_RAZAO_SOCIAL"},
                                            {"DESTINATARIO_ID_ENTIDADE", "DESTINATARIO_RAZAO_SOCIAL"},
                                            {"TOMADOR_ID_ENTIDADE", "TOMADOR_RAZAO_SOCIAL"}};
    for (s.first(); !s.eof(); s.next()) {
        const int papel = static_cast<int>(campos::numero(s, "TOMADOR_PAPEL"));
        double entidade = 0;
        std::string nome;
        // The check keeps the index inside the five rows of the table. A role outside 0 to 4
        // leaves entity 0 and an empty name, and the call below is still made with them.
        if (papel >= 0 && papel <= 4) {
            entidade = campos::numero(s, papeis[papel][0]);
            nome = campos::textoAparado(s, papeis[papel][1]);
        }
        enviarEmailCTe(campos::textoAparado(s, "CHAVE_ACESSO"), nome, campos::textoAparado(s, "NUMERO_DOCUMENTO"),
                       entidade);
    }
}

// The name is used only in the texts shown to the user, not in the message sent. The address comes
// from the entity id, and the access key identifies the CT-e.
void CTeEDoc::enviarEmailCTe(const std::string& chave, const std::string& nome, const std::string& numero,
                             double id_entidade) {
    EDocPagina::enviaEmail(
        tela, {.tipo = TipoDocumento::CTe,
               .enderecos = EDocPagina::daEntidade(id_entidade),
               .campos =
                   [&](const std::string& endereco) {
                       return EDocPagina::porChave(endereco, chave,
                                                   "Envio de Conhecimento Transporte Eletrônico CT-e: " + numero,
                                                   "Segue em anexo o XML e o PDF do Conhecimento Transporte Eletrônico");
                   },
               .semEndereco = "Não existe email cadastrado para destinatário: " + nome + ", cte :" + numero,
               .resultado = [&](const std::string&) { return "! CTe: " + numero + " ! Destinatário :" + nome; }});
}

void CTeEDoc::exportarXml() {
    EDocPagina::exportaXml(tela, EDocPagina::ChecagemSelecao::ExportaXMLCTe, [this] { return selecionarCTe(); },
                           [this](db::DataSet& s, const std::string& caminho) {
                               exportarXmlCTe(campos::textoAparado(s, "CHAVE_ACESSO"), caminho);
                           });
}

// Exports one CT-e to the folder or path received. The whole job runs inside the function given to
// exporta, including the building of the target path.
void CTeEDoc::exportarXmlCTe(const std::string& chave, const std::string& caminho) {
    EDocPagina::exporta(tela, [&] {
        const std::filesystem::path destino = EDocPagina::arquivoXml(caminho, chave, true);
        db::Query& p = tela.cliente().Q_Parametros;
        // An open parameter query is reopened so that its rows are read afresh before the XML is
        // requested; a closed one is left closed.
        if (p.active()) {
            p.close();
            p.open();
        }
        EDocPagina::gravaXml(tela, destino, tela.cliente().xmlCTeExportacao(chave));
    });
}

} // namespace EDoc
