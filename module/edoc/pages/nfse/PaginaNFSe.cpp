// The NFS-e page of the electronic-document screen: its opening, its list and
// its mode selector.
#include "edoc/U_eDoc.h"

#include "core/errors.h"
#include "db/field.h"
#include "ui/dialogs.h"

const char* const SQL_eDoc_NFSe =
    "SELECT CASE WHEN NF.SITUACAO IN ('P', 'D') THEN 1 ELSE 0 END SEL,\n"
    "       NVL(M.CODIGO_MODELO_DOCUMENTO, '99') MODELO, NF.ESPECIE, NF.SERIE, NF.NUMERO_DOCUMENTO,\n"
    "       SUBSTR(VELTA_NFE.DESCRICAO_SITUACAO(NF.SITUACAO, 'NF'), 1, 100) SITUACAO_NOTA,\n"
    "       SUBSTR(VELTA_NFE.DESCRICAO_FORMA_EMISSAO(NVL(NF.FORMA_EMISSAO, 1)), 1, 100) MODO,\n"
    "       NF.CATEGORIA, NF.ID_ENTIDADE_DEST, D.CODIGO_ENTIDADE CODIGO_DEST, D.NOME NOME_DEST,\n"
    "       NF.DATA_EMISSAO, NS.DATA_SAIDA, NF.VALOR_TOTAL,\n"
    "       NF.USUARIO_CRIACAO || ' ' || TO_CHAR(NF.DATA_CRIACAO, 'DD/MM/YYYY HH24:MI:SS') CRIACAO,\n"
    "       NF.ID_NOTA_FISCAL, NF.CHAVE_ACESSO, NF.SITUACAO, NF.CODIGO_EMPRESA, NF.TIPO_DOCUMENTO,\n"
    "       NF.FORMA_EMISSAO, NS.SEQUENCIAL_NOTA_SAIDA, NF.USUARIO_CRIACAO,\n"
    "       (SELECT MIN(R.SEQUENCIAL_TITULO_RECEBER) FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    "         WHERE R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA) SEQUENCIAL_TITULO_RECEBER,\n"
    "       CAST(NULL AS VARCHAR2(60)) LINHA_DIGITAVEL\n"
    "  FROM VELTA_MAT.NOTA_SAIDA NS\n"
    "  JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    "  LEFT JOIN VELTA_FIS.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = NF.ID_MODELO_DOCUMENTO_EFD\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE D ON D.ID_ENTIDADE = NF.ID_ENTIDADE_DEST\n"
    " WHERE NS.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = :ID_NOTA_FISCAL)\n"
    " ORDER BY NF.ESPECIE, NF.SERIE, NF.NUMERO_DOCUMENTO";

bool TF_eDoc::preparaNFSe(int id_nota_fiscal) {
    // 1. The NFS-e page alone.
    TabSheetNFe->setTabVisible(false);
    for (ui::TabSheet* t : PaginasOutrosDocumentos()) t->setTabVisible(t == TabSheetNFSe);
    PageControl1->setActivePage(TabSheetNFSe);
    btnExportaRomaneioExcel->setVisible(false);
    btnComprovante->setVisible(false);

    // 2. The listed notes.
    Q_NFSe->close();
    if (Q_NFSe->sql().text().empty()) Q_NFSe->setSql(SQL_eDoc_NFSe);
    Q_NFSe->afterOpen = [this](db::DataSet& d) { Q_NFSeAfterOpen(d); };
    Q_NFSe->paramByName("ID_NOTA_FISCAL").setAsInteger(id_nota_fiscal);
    Q_NFSe->open();
    Panel1->setVisible(true);
    if (Q_NFSe->isEmpty()) {
        ui::messageDlg("Nenhum documento eletrônico (Próprio) a ser gerenciado", ui::MsgDlgType::Warning,
                       ui::MsgDlgBtn::OK);
        return false;
    }

    // 3. The gateway, the certificate and the contingency reasons.
    setarParametrosEDoc(core::Variant());
    VerificaVencimentoCertificado("nfse");
    carregarMotivosContingencia(Q_Parametros->active() && !Q_Parametros->isEmpty() &&
                                        !Q_Parametros->fieldByName("edoc_motivos_contingencia").isNull()
                                    ? Q_Parametros->fieldByName("edoc_motivos_contingencia").asString()
                                    : std::string());

    // 4. The gateway's panel for a company that issues electronic documents,
    // else the printing panel.
    Q_ParametrosVendas->close();
    Q_ParametrosVendas->paramByName("CODIGO_EMPRESA").setValue(Q_NFSe->fieldByName("CODIGO_EMPRESA").value());
    Q_ParametrosVendas->open();
    const bool utilizaNFe = !Q_ParametrosVendas->isEmpty() && !Q_ParametrosVendas->fieldByName("UTILIZA_NFE").isNull() &&
                            Q_ParametrosVendas->fieldByName("UTILIZA_NFE").asInteger() == 1;
    if (utilizaNFe) {
        Panel1->setVisible(true);
        Pnl_Impressao->setVisible(false);
        setClientHeight(600);
    } else {
        Panel1->setVisible(false);
        Pnl_Impressao->setVisible(true);
        setClientHeight(607 - Panel1->height());
        BtnCancelaFormulario->setEnabled(false);
    }
    carregarModosNFSe();
    return true;
}

void TF_eDoc::gerenciarNFSe(int id_nota_fiscal) {
    if (!preparaNFSe(id_nota_fiscal)) return;
    // 5. The screen; afterwards the list stays in edit and the modes are Normal only.
    showModal();
    if (Q_NFSe->active() && !Q_NFSe->isEmpty()) Q_NFSe->edit();
    carregarModosNFSe();
}

void TF_eDoc::carregarModosNFSe() {
    comboModo->items().clear();
    comboModo->items().add("Normal");
    comboModo->setItemIndex(0);
}

void TF_eDoc::Q_NFSeAfterOpen(db::DataSet& DataSet) {
    if (db::Field* f = DataSet.findField("VALOR_TOTAL")) f->setDisplayFormat("#,0.00");
}
