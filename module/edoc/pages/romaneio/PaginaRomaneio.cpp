// The shipping-list page of the electronic-document screen: its opening on
// the notes of the listed shipping lists, its list's events and its buttons.
#include "edoc/U_eDoc.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/pages/nfe/NotasEDoc.h"
#include "edoc/pages/mdfe/PaginaMDFe.h"

#include "framework/Construcao.h"
#include "core/errors.h"
#include "db/field.h"
#include "db/params.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "edoc/operations/U_ImprimeDocumento.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"
#include "ui/application.h"
#include "ui/dialogs.h"

const char* const SQL_eDoc_Romaneio =
    "SELECT CASE WHEN NF.SITUACAO IN ('P', 'D') THEN 1 ELSE 0 END SEL,\n"
    "       NVL(M.CODIGO_MODELO_DOCUMENTO, '55') MODELO, NF.ESPECIE, NF.SERIE, NF.NUMERO_DOCUMENTO,\n"
    "       SUBSTR(VELTA_NFE.DESCRICAO_SITUACAO(NF.SITUACAO, 'NF'), 1, 100) SITUACAO_NOTA,\n"
    "       SUBSTR(VELTA_NFE.DESCRICAO_FORMA_EMISSAO(NVL(NF.FORMA_EMISSAO, 1)), 1, 100) MODO,\n"
    "       NF.CATEGORIA, NF.ID_ENTIDADE_DEST, D.CODIGO_ENTIDADE CODIGO_DEST, D.NOME NOME_DEST,\n"
    "       NF.DATA_EMISSAO, V.DATA_EMISSAO DATA_SAIDA, NF.VALOR_TOTAL,\n"
    "       EC.DESCRICAO ESPECIE_COBRANCA, B.CODIGO_BANCO, B.NOME BANCO,\n"
    "       NF.USUARIO_CRIACAO || ' ' || TO_CHAR(NF.DATA_CRIACAO, 'DD/MM/YYYY HH24:MI:SS') CRIACAO,\n"
    "       NF.ID_NOTA_FISCAL, NF.CHAVE_ACESSO, NF.SITUACAO, NF.CODIGO_EMPRESA, NF.TIPO_DOCUMENTO,\n"
    "       NF.FORMA_EMISSAO, V.PESO_BRUTO, V.CODIGO_EMPRESA CODIGO_EMPRESA_ROMANEIO, V.SEQUENCIAL_ROMANEIO,\n"
    "       R.DISTRIBUIR,\n"
    "       (SELECT COUNT(*) FROM VELTA_VEN.PEDIDO PM\n"
    "          JOIN VELTA_FIN.CLIENTE CM ON CM.CODIGO_CLIENTE = PM.CODIGO_CLIENTE\n"
    "          JOIN VELTA_FIN.REPRESENTANTE RM ON RM.CODIGO_REPRESENTANTE = PM.CODIGO_REPRESENTANTE\n"
    "          JOIN VELTA_FIN.TIPO_COMISSAO TC ON TC.ID_TIPO_COMISSAO = RM.ID_TIPO_COMISSAO\n"
    "         WHERE PM.SEQUENCIAL_ROMANEIO = V.SEQUENCIAL_ROMANEIO AND RM.ID_ENTIDADE = CM.ID_ENTIDADE\n"
    "           AND TC.COMPOSICAO = 'R') MARCHANT,\n"
    "       CASE WHEN NVL(EP.TIPO, (SELECT MAX(E.TIPO) FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER RT\n"
    "                                 JOIN VELTA_FIN.TITULO_RECEBER TR\n"
    "                                   ON TR.SEQUENCIAL_TITULO_RECEBER = RT.SEQUENCIAL_TITULO_RECEBER\n"
    "                                 JOIN VELTA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = TR.ID_ESPECIE_COBRANCA\n"
    "                                WHERE RT.SEQUENCIAL_NOTA_SAIDA = V.SEQUENCIAL_NOTA_SAIDA)) = 'CA'\n"
    "            THEN 'S' ELSE 'N' END DUPLICATA,\n"
    "       V.SEQUENCIAL_NOTA_SAIDA, V.SEQUENCIAL_PEDIDO, T.RAZAO_SOCIAL TRANSPORTADORA,\n"
    "       CAST(NULL AS VARCHAR2(60)) LINHA_DIGITAVEL,\n"
    "       CASE WHEN NVL(P.REENTREGA, 0) = 1 THEN 'Sim' ELSE 'Não' END REENTREGA,\n"
    "       (SELECT COUNT(*) FROM VELTA_VEN.V_NOTAS_ROMANEIO V2\n"
    "          JOIN VELTA_VEN.PEDIDO P2 ON P2.SEQUENCIAL_PEDIDO = V2.SEQUENCIAL_PEDIDO\n"
    "         WHERE V2.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 14)\n"
    "           AND NVL(P2.REENTREGA, 0) = 1\n"
    "           AND EXISTS (SELECT 1 FROM VELTA_VEN.CONTROLE_PEDIDO_ENTREGAS E2\n"
    "                        WHERE E2.SEQUENCIAL_PEDIDO = P2.SEQUENCIAL_PEDIDO AND E2.SITUACAO = 'F'\n"
    "                          AND E2.SEQUENCIAL_ROMANEIO_REENTREGA = V2.SEQUENCIAL_ROMANEIO)) QTDE_REENTREGA,\n"
    "       V.NUMERO_PEDIDO\n"
    "  FROM VELTA_VEN.V_NOTAS_ROMANEIO V\n"
    "  JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL\n"
    "  JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = V.SEQUENCIAL_PEDIDO\n"
    "  LEFT JOIN VELTA_FIS.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = NF.ID_MODELO_DOCUMENTO_EFD\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE D ON D.ID_ENTIDADE = NF.ID_ENTIDADE_DEST\n"
    "  LEFT JOIN VELTA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = NF.SEQUENCIAL_TRANSPORTADORA\n"
    "  LEFT JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = V.SEQUENCIAL_ROMANEIO\n"
    "  LEFT JOIN VELTA_FIN.ESPECIE_COBRANCA EP ON EP.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA\n"
    // The receivables of the outgoing note, else those of its order: the
    // highest charge species and bank among them.
    "  LEFT JOIN (SELECT RT.SEQUENCIAL_NOTA_SAIDA, MAX(TR.ID_ESPECIE_COBRANCA) ID_ESPECIE_COBRANCA,\n"
    "                    MAX(TR.CODIGO_BANCO) CODIGO_BANCO\n"
    "               FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER RT\n"
    "               JOIN VELTA_FIN.TITULO_RECEBER TR ON TR.SEQUENCIAL_TITULO_RECEBER = RT.SEQUENCIAL_TITULO_RECEBER\n"
    "              GROUP BY RT.SEQUENCIAL_NOTA_SAIDA) TN ON TN.SEQUENCIAL_NOTA_SAIDA = V.SEQUENCIAL_NOTA_SAIDA\n"
    "  LEFT JOIN (SELECT RT.SEQUENCIAL_PEDIDO, MAX(TR.ID_ESPECIE_COBRANCA) ID_ESPECIE_COBRANCA,\n"
    "                    MAX(TR.CODIGO_BANCO) CODIGO_BANCO\n"
    "               FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER RT\n"
    "               JOIN VELTA_FIN.TITULO_RECEBER TR ON TR.SEQUENCIAL_TITULO_RECEBER = RT.SEQUENCIAL_TITULO_RECEBER\n"
    "              GROUP BY RT.SEQUENCIAL_PEDIDO) TP ON TP.SEQUENCIAL_PEDIDO = V.SEQUENCIAL_PEDIDO\n"
    "  LEFT JOIN VELTA_FIN.ESPECIE_COBRANCA EC\n"
    "    ON EC.ID_ESPECIE_COBRANCA = NVL(TN.ID_ESPECIE_COBRANCA, TP.ID_ESPECIE_COBRANCA)\n"
    "  LEFT JOIN VELTA_FIN.BANCO B ON B.CODIGO_BANCO = NVL(TN.CODIGO_BANCO, TP.CODIGO_BANCO)\n"
    " WHERE V.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 14)\n"
    "   AND (NVL(P.REENTREGA, 0) = 0\n"
    "        OR EXISTS (SELECT 1 FROM VELTA_VEN.CONTROLE_PEDIDO_ENTREGAS E\n"
    "                    WHERE E.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND E.SITUACAO = 'F'\n"
    "                      AND E.SEQUENCIAL_ROMANEIO_REENTREGA = V.SEQUENCIAL_ROMANEIO))\n"
    " ORDER BY NF.NUMERO_DOCUMENTO";

namespace {

// The commitment term through the document print form, without showing it.
void imprimeTermo(TF_eDoc& tela, double id_documento, const std::string& romaneios) {
    auto* form = new TF_ImprimeDocumento(&ui::application());
    try {
        db::Params parametros;
        db::Param& p = parametros.add("SEQUENCIAL_ROMANEIO", db::FieldType::String, db::ParamType::Input);
        p.setValue(core::Variant(romaneios));
        form->ImprimeDocumentoSemTela(id_documento, parametros, form->B_Visualiza);
    } catch (...) {
        form->free();
        throw;
    }
    form->free();
    (void)tela;
}

} // namespace

bool TF_eDoc::preparaRomaneio() {
    // 1. The shipping-list page alone, with its export and receipt buttons.
    for (ui::TabSheet* t : PaginasOutrosDocumentos()) t->setTabVisible(t == TabSheetRomaneio);
    TabSheetNFe->setTabVisible(false);
    PageControl1->setActivePage(TabSheetRomaneio);
    btnExportaRomaneioExcel->setVisible(true);
    btnComprovante->setVisible(true);
    Panel4->setVisible(true);
    if (!btnExportaRomaneioExcel->OnClick)
        construcao::AoClicar(btnExportaRomaneioExcel, this, &TF_eDoc::btnExportaRomaneioExcelClick);
    if (!btnObservacoesRomaneio->OnClick)
        construcao::AoClicar(btnObservacoesRomaneio, this, &TF_eDoc::btnObservacoesRomaneioClick);
    if (!btnTermoCompromisso->OnClick)
        construcao::AoClicar(btnTermoCompromisso, this, &TF_eDoc::btnTermoCompromissoClick);
    // The billing undo, at the right end of the auxiliary buttons' row.
    if (!btnDesfazer) {
        btnDesfazer = construcao::Cria<ui::Button>(this, btnExportaRomaneioExcel->parent(), "btnDesfazer",
                                                   "Desfazer Faturamento");
        btnDesfazer->setBounds(clientWidth() - 158, btnExportaRomaneioExcel->top(), 150,
                               btnExportaRomaneioExcel->height());
        construcao::AoClicar(btnDesfazer, this, &TF_eDoc::btnDesfazerClick);
    }
    btnDesfazer->setVisible(true);
    if (!imprimirTermoCompromisso)
        imprimirTermoCompromisso = [this](double id, const std::string& r) { imprimeTermo(*this, id, r); };

    // 2. The listed notes and the settings of their company.
    Q_Romaneio->close();
    if (Q_Romaneio->sql().text().empty()) Q_Romaneio->setSql(SQL_eDoc_Romaneio);
    Q_Romaneio->afterOpen = [this](db::DataSet& d) { Q_RomaneioAfterOpen(d); };
    Q_Romaneio->afterScroll = [this](db::DataSet& d) { Q_RomaneioAfterScroll(d); };
    Q_Romaneio->open();
    const core::Variant empresa =
        Q_Romaneio->isEmpty() ? core::Variant() : Q_Romaneio->fieldByName("CODIGO_EMPRESA").value();
    Q_Parametros->close();
    Q_Parametros->paramByName("codigo_empresa").setValue(empresa);
    Q_Parametros->open();
    const bool utilizaNFe = notas_->lerParametrosVendas(empresa);
    if (Q_Romaneio->isEmpty()) return false;

    // 3. The gateway's panel for a company that issues NF-e, else the printing panel.
    if (!utilizaNFe) {
        Panel1->setVisible(false);
        pnlVerificaCertificado->setVisible(false);
        Pnl_Impressao->setVisible(true);
        setClientHeight(607 - Panel1->height());
        BtnCancelaFormulario->setEnabled(false);
    } else {
        pnlVerificaCertificado->setVisible(true);
        setarParametrosEDoc(core::Variant());
        VerificaVencimentoCertificado("nfe");
        carregarMotivosContingencia(Q_Parametros->active() && !Q_Parametros->isEmpty() &&
                                            !Q_Parametros->fieldByName("edoc_motivos_contingencia").isNull()
                                        ? Q_Parametros->fieldByName("edoc_motivos_contingencia").asString()
                                        : std::string());
        Panel1->setVisible(true);
        Pnl_Impressao->setVisible(false);
        setClientHeight(600);
    }
    Q_Romaneio->first();
    const double primeiro = campos::numeroLinha(*Q_Romaneio, "SEQUENCIAL_ROMANEIO");
    verificarViagemRomaneio(primeiro);
    if (aoVerificarMDFeViagem) aoVerificarMDFeViagem(primeiro, 0);
    else mdfe_->verificarMDFeViagem(static_cast<int>(primeiro), 0);
    return true;
}

void TF_eDoc::gerenciarRomaneio() {
    try {
        if (preparaRomaneio()) {
            showModal();
            if (Q_Romaneio->active() && !Q_Romaneio->isEmpty()) Q_Romaneio->edit();
            carregarModosEmissao();
        }
    } catch (...) {
        Funcoes::LimpaClausulaIn(14);
        throw;
    }
    // 4. Key 14 belongs to this opening.
    Funcoes::LimpaClausulaIn(14);
}

void TF_eDoc::Q_RomaneioAfterOpen(db::DataSet& DataSet) {
    if (db::Field* f = DataSet.findField("VALOR_TOTAL")) f->setDisplayFormat("#,0.00");
    if (db::Field* f = DataSet.findField("PESO_BRUTO")) f->setDisplayFormat("#,0.000");
    v_sequencial_romaneio_selecionado = campos::numeroLinha(DataSet, "SEQUENCIAL_ROMANEIO");
}

void TF_eDoc::Q_RomaneioAfterScroll(db::DataSet& DataSet) {
    // Moving inside one shipping list looks nothing up again.
    const double romaneio = campos::numeroLinha(DataSet, "SEQUENCIAL_ROMANEIO");
    if (romaneio == v_sequencial_romaneio_selecionado) return;
    v_sequencial_romaneio_selecionado = romaneio;
    verificarViagemRomaneio(romaneio);
    if (aoVerificarMDFeViagem) aoVerificarMDFeViagem(romaneio, 0);
    else mdfe_->verificarMDFeViagem(static_cast<int>(romaneio), 0);
}

void TF_eDoc::verificarViagemRomaneio(double sequencial_romaneio) {
    // The trips of the CT-e whose documents are the shipping list's notes.
    auto q = framework::ConsultaModulo(
        "SELECT MAX(VP.ID_VIAGEM_PEDIDO) ID_CTE_VIAGEM\n"
        "  FROM VELTA_VEN.V_NOTAS_ROMANEIO V\n"
        "  JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL\n"
        "  JOIN VELTA_FIS.VIAGEM_PEDIDO_DOCANTERIOR D ON D.CHAVE_ACESSO = NF.CHAVE_ACESSO\n"
        "  JOIN VELTA_FIS.CTE_VIAGEM_PEDIDO VP ON VP.ID_VIAGEM_PEDIDO = D.ID_VIAGEM_PEDIDO\n"
        "  JOIN VELTA_FIS.CTE C ON C.ID_CTE = VP.ID_CTE\n"
        " WHERE V.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO",
        "Q_VerificaFat_NFe_CTe");
    q->paramByName("SEQUENCIAL_ROMANEIO").setValue(core::Variant(sequencial_romaneio));
    q->open();
    if (!q->isEmpty() && !q->field(0).isNull()) {
        v_id_viagem_romaneio = q->field(0).asFloat();
        cte_->v_sequencial_romaneio_viagem = sequencial_romaneio;
    }
}

void TF_eDoc::btnExportaRomaneioExcelClick(ui::Component*) {
    if (Q_Romaneio->active() && !Q_Romaneio->isEmpty()) Funcoes::ExportaGridExcel(GridRomaneio);
}

void TF_eDoc::btnObservacoesRomaneioClick(ui::Component*) { observacoes(); }

void TF_eDoc::btnTermoCompromissoClick(ui::Component*) {
    // 1, 2. The company's commitment-term model.
    auto termo = framework::ConsultaModulo(
        "SELECT ID_DOCUMENTO_TERMO_COMPROMISSO FROM VELTA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA",
        "Q_TermoCompromisso");
    db::Query* lista = queryAbaAtiva(Q_Romaneio);
    termo->paramByName("CODIGO_EMPRESA")
        .setValue(lista && lista->active() && !lista->isEmpty() ? lista->fieldByName("CODIGO_EMPRESA").value()
                                                                : core::Variant());
    termo->open();
    if (termo->isEmpty() || termo->field(0).isNull()) {
        ui::messageDlg("É necessário parametrizar o documento referente ao Termo de Compromisso nos Parâmetros "
                       "Comerciais aba Faturamento. Verifique!",
                       ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        throw core::Abort();
    }
    const double documento = termo->field(0).asFloat();
    // 3, 4. The distinct shipping lists of the marked notes, joined by CR LF.
    selecionarNFe();
    auto romaneios = framework::ConsultaModulo(
        "SELECT DISTINCT V.SEQUENCIAL_ROMANEIO FROM VELTA_VEN.V_NOTAS_ROMANEIO V\n"
        " WHERE V.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
        " ORDER BY V.SEQUENCIAL_ROMANEIO",
        "Q_RomaneiosTermo");
    romaneios->open();
    std::string texto;
    for (romaneios->first(); !romaneios->eof(); romaneios->next())
        texto += (texto.empty() ? "" : "\r\n") + romaneios->field(0).asString();
    // 5. The model printed with them.
    if (!texto.empty() && imprimirTermoCompromisso) imprimirTermoCompromisso(documento, texto);
}

bool TF_eDoc::romaneioComReclassificacao(double sequencial_romaneio) {
    auto q = framework::ConsultaModulo(
        "SELECT COUNT(*) FROM VELTA_VEN.PEDIDO P\n"
        "  JOIN VELTA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
        "  JOIN VELTA_VEN.CONTA_CORRENTE_PRODUTO CC ON CC.SEQUENCIAL_CONTA_CORRENTE = I.SEQ_CONTA_CORRENTE_ENTRADA\n"
        "  JOIN VELTA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = CC.SEQUENCIAL_PRODUTO\n"
        "  JOIN VELTA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL\n"
        "  JOIN VELTA_FIS.TIPO_ITEM_EFD T ON T.ID_TIPO_ITEM_EFD = M.ID_TIPO_ITEM_EFD\n"
        " WHERE P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
        "   AND EXISTS (SELECT 1 FROM VELTA_VEN.ITEM_PEDIDO_LOTE L\n"
        "                WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO\n"
        "                  AND L.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO)",
        "Q_RomaneioReclassificacao");
    q->paramByName("SEQUENCIAL_ROMANEIO").setValue(core::Variant(sequencial_romaneio));
    q->open();
    return !q->isEmpty() && q->field(0).asInteger() > 0;
}
