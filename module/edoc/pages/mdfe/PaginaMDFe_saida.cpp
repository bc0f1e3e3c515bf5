// The outputs of the MDF-e page: the print by the gateway's printer the user
// chose, the preview of the gateway's PDFs merged in the user's private
// folder, the e-mail resend to the addresses of the parties the MDF-e
// concerns and the XML export.
#include "edoc/pages/mdfe/PaginaMDFe.h"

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

// The MDF-e of key 1 as the outputs read them, with their own emission form.
const char* const kSqlMDFeSaida =
    "SELECT M.ID_MDFE, M.SITUACAO SITUACAO_MDFE, M.FORMA_EMISSAO, M.NUMERO_DOCUMENTO NUMERO_MDFE, M.CHAVE_ACESSO\n"
    "  FROM VELTA_FIS.MDFE M\n"
    " WHERE M.ID_MDFE IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    " ORDER BY M.ID_MDFE";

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

// An MDF-e the gateway has no image of: neither closed, authorised nor
// cancelled, in the normal form.
bool semImagem(const db::DataSet& sel) {
    const std::string situacao = campos::textoAparado(sel, "SITUACAO_MDFE");
    return situacao != "E" && situacao != "A" && situacao != "C" && campos::inteiro(sel, "FORMA_EMISSAO", 1) == 1;
}

} // namespace

db::Query* PaginaMDFe::selecionarMDFeSaida() {
    Funcoes::LimpaClausulaIn(1);
    if (Q_MDFe->active())
        for (Q_MDFe->first(); !Q_MDFe->eof(); Q_MDFe->next())
            if (campos::inteiro(*Q_MDFe, "SEL", 0) == 1)
                Funcoes::InsereClausulaIn(1, Q_MDFe->fieldByName("ID_MDFE").value());
    if (!mdfeSaida_) mdfeSaida_ = consulta("Q_MDFeSelecionado", kSqlMDFeSaida);
    mdfeSaida_->close();
    mdfeSaida_->open();
    return mdfeSaida_;
}

// ---- Print and preview ---------------------------------------------------------------------

void PaginaMDFe::imprimir() {
    EDocPagina::BotoesDesligados b(tela);
    db::Query* sel = selecionarMDFeSaida();
    if (sel->isEmpty()) {
        ui::messageDlg(EDocPagina::kNenhumSelecionado, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    EDocPagina::Saida s;
    for (sel->first(); !sel->eof(); sel->next()) {
        if (semImagem(*sel)) {
            s.recusados.push_back(campos::textoAparado(*sel, "NUMERO_MDFE"));
            continue;
        }
        tela.cliente().validaException(tela.cliente().imprimeNaImpressora(
            TipoDocumento::MDFe, campos::textoAparado(*sel, "CHAVE_ACESSO"), tela.impressoraSelecionada()));
        s.impresso = true;
    }
    EDocPagina::mensagemFinal(s);
}

void PaginaMDFe::preview() {
    EDocPagina::BotoesDesligados b(tela);
    try {
        db::Query* sel = selecionarMDFeSaida();
        if (sel->isEmpty()) {
            ui::messageDlg(EDocPagina::kNenhumSelecionado, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
            return;
        }
        EDocPagina::Saida s;
        std::vector<std::string> arquivos;
        for (sel->first(); !sel->eof(); sel->next()) {
            if (semImagem(*sel)) {
                s.recusados.push_back(campos::textoAparado(*sel, "NUMERO_MDFE"));
                continue;
            }
            const std::string chave = campos::textoAparado(*sel, "CHAVE_ACESSO");
            arquivos.push_back(tela.baixarPdfDocumento(TipoDocumento::MDFe, EDocPagina::nomeDaChave(chave),
                                                       EDocPagina::consultaPdfChave(chave, "&Url=1")));
            s.impresso = true;
        }
        // A preview tells of refused documents only.
        if (!s.recusados.empty()) EDocPagina::mensagemRecusados(s);
        // The merged file is handed to the desktop; as the page always did, an opener that fails is not logged.
        if (!arquivos.empty()) tela.abrirArquivo(EDocPagina::juntaArquivos(tela, arquivos, "MDFe"));
    } catch (const std::exception& e) {
        tela.exibirLog(e.what(), ui::clRed);
    }
}

// ---- E-mail and XML export -------------------------------------------------------------------

void PaginaMDFe::reenviarEmail() {
    EDocPagina::ReligaBotoes religa{tela};
    EDocPagina::reenviaEmails(tela, EDocPagina::ChecagemSelecao::ReenviarEmailMDFe, [this] { return selecionarMDFeSaida(); },
                              "Deseja reenviar o email da MDFe?",
                              [this](db::DataSet& s) { gerenciaReenvioEmailsMDFe(s); });
}

void PaginaMDFe::gerenciaReenvioEmailsMDFe(db::DataSet& s) {
    for (s.first(); !s.eof(); s.next())
        enviarEmailMDFe(campos::textoAparado(s, "CHAVE_ACESSO"), static_cast<int>(campos::numero(s, "ID_MDFE")),
                        campos::textoAparado(s, "NUMERO_MDFE"));
}

void PaginaMDFe::enviarEmailMDFe(const std::string& chave, int id_mdfe, const std::string& numero) {
    EDocPagina::enviaEmail(
        tela, {.tipo = TipoDocumento::MDFe,
               .enderecos = [id_mdfe] { return EDocPagina::enderecos(kSqlMDFeEmail, "ID_MDFE", core::Variant(id_mdfe)); },
               .campos =
                   [&](const std::string& endereco) {
                       return EDocPagina::porChave(endereco, chave, "Envio de Manifesto Eletrônico de Documentos Fiscais",
                                                   "Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos "
                                                   "Fiscais");
                   },
               .resultado = [&](const std::string& endereco) {
                   return "! MDFe: " + numero + " ! Destinatário :" + endereco;
               }});
}

void PaginaMDFe::exportarXml() {
    EDocPagina::exportaXml(tela, EDocPagina::ChecagemSelecao::ExportaXMLMDFe, [this] { return selecionarMDFeSaida(); },
                           [this](db::DataSet& s, const std::string& caminho) {
                               exportarXmlMDFe(campos::textoAparado(s, "CHAVE_ACESSO"), caminho);
                           });
}

void PaginaMDFe::exportarXmlMDFe(const std::string& chave, const std::string& caminho) {
    EDocPagina::exporta(tela, [&] {
        const std::filesystem::path destino = EDocPagina::arquivoXml(caminho, chave, true);
        EDocPagina::gravaXml(tela, destino, tela.cliente().xml(TipoDocumento::MDFe, chave));
    });
}

} // namespace EDoc
