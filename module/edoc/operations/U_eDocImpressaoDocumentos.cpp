/*
 * Offers the documents available for the selected CT-e and produces the kinds the user ticks. One
 * query lists a row per available document; showing the form runs it and enables the matching
 * boxes, and both buttons go through executaDocumentos, which walks the same rows again. Contracts
 * and declarations are filled here one CT-e at a time, while the freight letter and the fuelling
 * report are handed to callbacks the owner must assign. The selection must already be in the
 * IN-list under key 16 when the form is shown, and key 17 is overwritten during the run.
 */
#include "U_eDocImpressaoDocumentos.h"

#include "framework/ConsultaModulo.h"
#include "Construcao.h"
#include "core/errors.h"
#include "routines/Funcoes.h"
#include "ui/application.h"

using namespace Funcoes;

namespace {

// The user may use the model when a document group of its folder lists the user.
constexpr const char* kDireitoModelo =
    " AND EXISTS (SELECT 1 FROM VELTA.GRUPO_DOCUMENTO_PASTA PA, VELTA.GRUPO_DOCUMENTO_USUARIO GU"
    " WHERE PA.ID_GRUPO_DOCUMENTO_PASTA = M.ID_GRUPO_DOCUMENTO_PASTA AND GU.ID_GRUPO_DOCUMENTO = PA.ID_GRUPO_DOCUMENTO"
    " AND GU.USUARIO = TRIM(USER))";
// The subcontracted carrier of the CT-e's trip is a carrier and not one of the companies.
constexpr const char* kSubcontratadoExterno =
    " AND EXISTS (SELECT 1 FROM VELTA_VEN.TRANSPORTADORA T WHERE T.ID_ENTIDADE = V.SUBCONTRATADO_ID_ENTIDADE)"
    " AND NOT EXISTS (SELECT 1 FROM VELTA_VEN.ENTIDADE E, VELTA_FIS.EMPRESA EM"
    " WHERE E.ID_ENTIDADE = V.SUBCONTRATADO_ID_ENTIDADE AND EM.CGC = E.CPF_CNPJ)";

// Joins four selects, one per kind, that must keep the same columns in the same order; the first
// one names them for the whole union. The shared conditions rely on table aliases: kDireitoModelo
// needs M for the model and kSubcontratadoExterno needs V for the trip, so a branch that uses them
// must declare those aliases.
std::string sqlReports() {
    // Carried in every branch because executaDocumentos checks situation, emission form and number
    // on each row, whatever its kind.
    const std::string colunasCTe = "C.ID_CTE, C.SITUACAO, C.FORMA_EMISSAO, C.NUMERO_DOCUMENTO";
    const std::string selecao = " FROM VELTA.CLAUSULA_IN CI, VELTA_FIS.CTE C";
    const std::string chave = " CI.CHAVE = 16 AND C.ID_CTE = CI.NUMERO";
    const std::string viagem =
        ", VELTA_FIS.CTE_VIAGEM_PEDIDO VP, VELTA_FIS.CTE_VIAGEM V";
    const std::string ligaViagem = " AND VP.ID_CTE = C.ID_CTE AND V.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM";
    // The declaration follows the payer's role: 3 takes the recipient in ID_DESTINATARIO, null
    // counts as 0 and takes ID_REMETENTE, and a value outside 0 to 3 takes ID_TOMADOR. A CT-e
    // replaced by another yields no declaration. Freight letter and fuelling rows have no model,
    // hence their 0 and blank columns. The outer select allows sorting by name, so a CT-e's
    // contract comes right before its declaration.
    return "SELECT * FROM ("
           // contracts of subcontracted trips
           "SELECT M.ID_MODELO_DOCUMENTO, 'CO' TIPO, M.NOME_ARQUIVO || '-' || C.ID_CTE NOME_ARQUIVO, M.MODELO,"
           " M.TIPO TIPO_DOCUMENTO, " + colunasCTe + selecao + viagem +
           ", VELTA_VEN.PARAMETROS P, VELTA.MODELO_DOCUMENTO M WHERE" + chave + ligaViagem +
           " AND NVL(V.SUBCONTRATACAO,0) = 1 AND NVL(C.TIPO_CTE,0) IN (0,3) AND P.CODIGO_EMPRESA = C.CODIGO_EMPRESA"
           " AND M.ID_MODELO_DOCUMENTO = P.ID_MODELO_DOCUMENTO_CONTRATO" + kDireitoModelo + kSubcontratadoExterno +
           // declarations of the freight payer
           " UNION ALL SELECT M.ID_MODELO_DOCUMENTO, 'DE', M.NOME_ARQUIVO || '-' || C.ID_CTE, M.MODELO, M.TIPO, " +
           colunasCTe + selecao + ", VELTA_VEN.DOCUMENTOS_TRANSPORTADORA D, VELTA.MODELO_DOCUMENTO M WHERE" + chave +
           " AND NVL(C.TIPO_CTE,0) IN (0,3) AND D.CODIGO_EMPRESA = C.CODIGO_EMPRESA AND D.ID_ENTIDADE ="
           " CASE NVL(C.TOMADOR_PAPEL,0) WHEN 0 THEN C.ID_REMETENTE WHEN 1 THEN C.ID_EXPEDIDOR"
           " WHEN 2 THEN C.ID_RECEBEDOR WHEN 3 THEN C.ID_DESTINATARIO ELSE C.ID_TOMADOR END"
           " AND M.ID_MODELO_DOCUMENTO = D.ID_MODELO_DOCUMENTO"
           " AND NOT EXISTS (SELECT 1 FROM VELTA_FIS.CTE S WHERE S.ID_CTE_SUBSTITUIDO = C.ID_CTE)" +
           kDireitoModelo +
           // freight letters
           " UNION ALL SELECT 0, 'CA', '', NULL, '', " + colunasCTe + selecao + viagem +
           ", VELTA_FIS.CTE_CARTA_FRETE F WHERE" + chave + ligaViagem +
           " AND F.ID_CTE = C.ID_CTE AND NVL(C.TIPO_CTE,0) IN (0,3)" + kSubcontratadoExterno +
           // fuelling of the trip
           " UNION ALL SELECT 0, 'AB', '', NULL, '', " + colunasCTe + selecao +
           ", VELTA_FIS.CTE_VIAGEM_PEDIDO VP, VELTA_FIS.CTE_VIAGEM_ABASTECIMENTO A WHERE" + chave +
           " AND VP.ID_CTE = C.ID_CTE AND A.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM"
           ") ORDER BY ID_CTE, TIPO";
}

} // namespace


TF_eDocImpressaoDocumentos::TF_eDocImpressaoDocumentos(ui::Component* AOwner) : TF_ImprimeDocumento(AOwner) {
    setName("F_eDocImpressaoDocumentos");
    setCaption("Impressão de Documentos");
    SemDialogo = true;
    VisualizaSemOffice = true;
    // No model search and no parameter panel here.
    for (ui::Control* c : std::initializer_list<ui::Control*>{Label1, edtDocumento, btnDocumento, lblDocumento,
                                                              gbParametros})
        c->setVisible(false);
    struct Caixa {
        ui::CheckBox** campo;
        const char* nome;
        const char* titulo;
        int left, top;
    };
    // Each entry points at the member that receives the new box, so a further kind needs an entry
    // here, a branch in the query and a case in FormShow.
    const Caixa caixas[] = {
        {&chkCartaFrete, "chkCartaFrete", "Carta Frete", 16, 60},
        {&chkAbastecimento, "chkAbastecimento", "Abastecimento Viagem", 16, 88},
        {&chkContrato, "chkContrato", "Contrato Prestação Serviço", 250, 60},
        {&chkDeclaracao, "chkDeclaracao", "Declaração", 250, 88},
    };
    for (const auto& c : caixas) {
        *c.campo = construcao::Cria<ui::CheckBox>(this, this, c.nome, c.titulo);
        (*c.campo)->setBounds(c.left, c.top, 220, 20);
        (*c.campo)->setEnabled(false);
    }
    setClientHeight(125);
    // reports_ owns the query; ppQ_Reports is a plain pointer to the same object and must not be
    // freed.
    reports_ = framework::ConsultaModulo(sqlReports(), "ppQ_Reports");
    ppQ_Reports = reports_.get();
}

TF_eDocImpressaoDocumentos::~TF_eDocImpressaoDocumentos() = default;

void TF_eDocImpressaoDocumentos::FormShow(ui::Component* Sender) {
    TF_ImprimeDocumento::FormShow(Sender);
    // Closed and opened again so that a second showing reads the current selection instead of the
    // earlier rows.
    ppQ_Reports->close();
    ppQ_Reports->open();
    // Cleared first, since a box left over from the previous selection would offer a kind that now
    // has no row.
    for (ui::CheckBox* c : {chkCartaFrete, chkAbastecimento, chkContrato, chkDeclaracao}) {
        c->setEnabled(false);
        c->setChecked(false);
    }
    // One row is enough to enable and tick a kind; further rows of that kind change nothing. A
    // kind without rows stays disabled and unticked.
    for (ppQ_Reports->first(); !ppQ_Reports->eof(); ppQ_Reports->next()) {
        const std::string tipo = ppQ_Reports->fieldByName("TIPO").asString();
        ui::CheckBox* c = tipo == "CO" ? chkContrato : tipo == "DE" ? chkDeclaracao
                        : tipo == "CA" ? chkCartaFrete : tipo == "AB" ? chkAbastecimento : nullptr;
        if (!c) continue;
        c->setEnabled(true);
        c->setChecked(true);
    }
    Software = DetectaSoftware();
}

void TF_eDocImpressaoDocumentos::B_VisualizaClick(ui::Component* Sender) { executaDocumentos(Sender); }
void TF_eDocImpressaoDocumentos::B_ImprimeClick(ui::Component* Sender) { executaDocumentos(Sender); }

// The mode comes from Sender alone: B_Visualiza previews, any other sender prints. Code that calls
// the click handlers must therefore pass the real button.
void TF_eDocImpressaoDocumentos::executaDocumentos(ui::Component* Sender) {
    const bool visualiza = Sender == B_Visualiza;
    // Also stops a selection without documents, because FormShow leaves its boxes unticked.
    if (!chkCartaFrete->checked() && !chkAbastecimento->checked() && !chkContrato->checked() &&
        !chkDeclaracao->checked()) {
        ui::messageBox("É Necessário Informar um Tipo de Documento!", ".:: Advertência ::.", ui::MB_ICONWARNING);
        throw core::Abort();
    }
    if (!ppQ_Reports->active()) ppQ_Reports->open();
    // The whole list is checked before anything is produced, so one refused CT-e stops the run
    // without partial output. Rows of unticked kinds count as well. A row is refused when SITUACAO
    // is not "A" and FORMA_EMISSAO is 1; with another emission form the situation is not looked
    // at.
    for (ppQ_Reports->first(); !ppQ_Reports->eof(); ppQ_Reports->next()) {
        if (ppQ_Reports->fieldByName("SITUACAO").asString() != "A" &&
            ppQ_Reports->fieldByName("FORMA_EMISSAO").asInteger() == 1) {
            ui::messageBox("O CT-e " + ppQ_Reports->fieldByName("NUMERO_DOCUMENTO").asString() +
                               " Não esta com situação Autorizada! Por favor Verifique.",
                           ".:: Advertência ::.", ui::MB_ICONWARNING);
            throw core::Abort();
        }
    }
    // Reset on each run, otherwise a failure in an earlier one would suppress the completion
    // message of this one.
    FalhouDocumento = false;
    if (chkContrato->checked() || chkDeclaracao->checked()) {
        cont = 0;
        for (ppQ_Reports->first(); !ppQ_Reports->eof(); ppQ_Reports->next()) {
            const std::string tipo = ppQ_Reports->fieldByName("TIPO").asString();
            if (!((tipo == "CO" && chkContrato->checked()) || (tipo == "DE" && chkDeclaracao->checked()))) continue;
            try {
                // Emptied before each insert so that key 17 holds just the CT-e of this row;
                // without that, the second document would also cover the first one's CT-e.
                LimpaClausulaIn(17);
                InsereClausulaIn(17, core::Variant(ppQ_Reports->fieldByName("ID_CTE").asInteger()));
            } catch (const core::Exception&) {
                ui::messageBox("Problemas ao buscar o modelo. Verifique o cadastro de modelos!", ".:: Advertência ::.",
                               ui::MB_ICONERROR);
            }
            ++cont;
            imprimeModelo(ppQ_Reports->fieldByName("ID_MODELO_DOCUMENTO").asInteger(), visualiza,
                          ppQ_Reports->fieldByName("NOME_ARQUIVO").asString());
            DescartaFontesDados();
        }
    }
    // Called once for the whole selection, not per CT-e. The argument is negated because the
    // callback expects true for printing. An unassigned callback is skipped, as calling an empty
    // std::function would throw.
    if (chkCartaFrete->checked() && imprimeCartaFrete) imprimeCartaFrete(!visualiza);
    if (chkAbastecimento->checked() && previewAbastecimentoViagem) previewAbastecimentoViagem(!visualiza);
    // A contract or declaration that failed showed why: no completion then.
    if (!FalhouDocumento) ui::messageBox("Processo Concluído!", ".:: Aviso ::.", ui::MB_ICONINFORMATION);
}
