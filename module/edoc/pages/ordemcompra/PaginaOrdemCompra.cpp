// The purchase-order page of the electronic-document screen: the notes of the
// settlements of one livestock purchase order.
#include "edoc/U_eDoc.h"
#include "edoc/pages/nfe/NotasEDoc.h"

#include "core/errors.h"
#include "db/field.h"
#include "ui/data/gridview.h"
#include "ui/dialogs.h"

const char* const SQL_eDoc_OrdemCompra =
    "SELECT CASE WHEN NF.SITUACAO IN ('P', 'D') THEN 1 ELSE 0 END SEL, X.TIPO,\n"
    "       NVL(M.CODIGO_MODELO_DOCUMENTO, '55') MODELO, NF.ESPECIE, NF.SERIE, NF.NUMERO_DOCUMENTO,\n"
    "       SUBSTR(VELTA_NFE.DESCRICAO_SITUACAO(NF.SITUACAO, 'NF'), 1, 100) SITUACAO_NOTA,\n"
    "       SUBSTR(VELTA_NFE.DESCRICAO_FORMA_EMISSAO(NVL(NF.FORMA_EMISSAO, 1)), 1, 100) MODO,\n"
    "       NF.CATEGORIA, NF.ID_ENTIDADE_DEST ID_FORNECEDOR, D.NOME NOME_DEST, NF.DATA_EMISSAO,\n"
    "       NF.DATA_SAIDA_ENTRADA, NF.VALOR_TOTAL,\n"
    "       NF.USUARIO_CRIACAO || ' ' || TO_CHAR(NF.DATA_CRIACAO, 'DD/MM/YYYY HH24:MI:SS') CRIACAO,\n"
    "       NF.ID_NOTA_FISCAL, NF.CHAVE_ACESSO, NF.SITUACAO, NF.CODIGO_EMPRESA, NF.TIPO_DOCUMENTO, NF.FORMA_EMISSAO\n"
    "  FROM (SELECT 'E' TIPO, NE.ID_NOTA_FISCAL, A.ID_ACERTO FROM VELTA_PEC.ACERTO A\n"
    "          JOIN VELTA_PEC.ACERTO_NOTA_FISCAL AN ON AN.ID_ACERTO = A.ID_ACERTO\n"
    "          JOIN VELTA_MAT.NOTA_ENTRADA NE ON NE.SEQUENCIAL_NOTA_ENTRADA = AN.SEQUENCIAL_NOTA_ENTRADA\n"
    "         WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO AND AN.TIPO IN ('F', 'P')\n"
    "        UNION\n"
    "        SELECT 'S' TIPO, NS.ID_NOTA_FISCAL, A.ID_ACERTO FROM VELTA_PEC.ACERTO A\n"
    "          JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = A.SEQUENCIAL_NOTA_SAIDA_DEV\n"
    "         WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
    "        UNION\n"
    "        SELECT 'S' TIPO, NS.ID_NOTA_FISCAL, A.ID_ACERTO FROM VELTA_PEC.ACERTO A\n"
    "          JOIN VELTA_PEC.ACERTO_NOTA_CANCELADA C ON C.ID_ACERTO = A.ID_ACERTO\n"
    "          JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = C.SEQUENCIAL_NOTA_SAIDA\n"
    "         WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
    "        UNION\n"
    "        SELECT 'E' TIPO, NE.ID_NOTA_FISCAL, A.ID_ACERTO FROM VELTA_PEC.ACERTO A\n"
    "          JOIN VELTA_MAT.NOTA_ENTRADA NE ON NE.SEQUENCIAL_NOTA_ENTRADA = A.SEQUENCIAL_NOTA_ENTRADA_DEV\n"
    "         WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
    "        UNION\n"
    "        SELECT 'E' TIPO, NC.ID_NOTA_FISCAL, A.ID_ACERTO FROM VELTA_PEC.ACERTO A\n"
    "          JOIN VELTA_PEC.ACERTO_NOTA_FISCAL AN ON AN.ID_ACERTO = A.ID_ACERTO AND AN.TIPO = 'F'\n"
    "          JOIN VELTA_MAT.NOTA_ENTRADA NE ON NE.SEQUENCIAL_NOTA_ENTRADA = AN.SEQUENCIAL_NOTA_ENTRADA\n"
    "          JOIN VELTA_MAT.NOTA_ENTRADA NC ON NC.NOTA_COMPLEMENTO = NE.NOTA_ENTRADA\n"
    "                                       AND NVL(NC.SERIE_COMPLEMENTO, ' ') = NVL(NE.SERIE, ' ')\n"
    "                                       AND NC.CODIGO_FORNECEDOR = NE.CODIGO_FORNECEDOR\n"
    "                                       AND NC.CODIGO_EMPRESA = NE.CODIGO_EMPRESA\n"
    "         WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
    "        UNION\n"
    "        SELECT 'E' TIPO, NE.ID_NOTA_FISCAL, A.ID_ACERTO FROM VELTA_PEC.ACERTO A\n"
    "          JOIN VELTA_PEC.ACERTO_NOTA_CANCELADA C ON C.ID_ACERTO = A.ID_ACERTO\n"
    "          JOIN VELTA_MAT.NOTA_ENTRADA NE ON NE.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA\n"
    "         WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO) X\n"
    "  JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = X.ID_NOTA_FISCAL\n"
    "  JOIN VELTA_PEC.ACERTO A ON A.ID_ACERTO = X.ID_ACERTO\n"
    "  LEFT JOIN VELTA_FIS.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = NF.ID_MODELO_DOCUMENTO_EFD\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE D ON D.ID_ENTIDADE = NF.ID_ENTIDADE_DEST\n"
    " WHERE NVL(A.ENCERRADO, 0) = 1 OR NF.SITUACAO IN ('A', 'C', 'G')\n"
    " ORDER BY X.TIPO, NF.ID_NOTA_FISCAL";

bool TF_eDoc::preparaOrdemCompra(int id_ordem_compra) {
    // 1. The purchase-order page alone, without the export, receipts and id column.
    for (ui::TabSheet* t : PaginasOutrosDocumentos()) t->setTabVisible(t == TabSheetOrdemCompra);
    TabSheetNFe->setTabVisible(false);
    PageControl1->setActivePage(TabSheetOrdemCompra);
    btnExportaRomaneioExcel->setVisible(false);
    btnComprovante->setVisible(false);
    if (ui::data::GridColumn* id = DBTVOrdemCompra->columnByFieldName("ID_NOTA_FISCAL")) id->setVisible(false);

    // 2. The order's notes.
    Q_OrdemCompra->close();
    if (Q_OrdemCompra->sql().text().empty()) Q_OrdemCompra->setSql(SQL_eDoc_OrdemCompra);
    Q_OrdemCompra->paramByName("ID_ORDEM_COMPRA_GADO").setAsInteger(id_ordem_compra);
    Q_OrdemCompra->open();
    notas_->V_ValidaSigSifApuracaoFechamentoAbate = false;
    notas_->V_ExistGuiaRecolhimento = false;
    Panel4->setVisible(true);
    if (Q_OrdemCompra->isEmpty()) {
        ui::messageDlg("Nenhum documento eletrônico (Próprio) a ser gerenciado", ui::MsgDlgType::Warning,
                       ui::MsgDlgBtn::OK);
        return false;
    }

    // 3. The gateway, the certificate, the reasons and the order's two flags.
    setarParametrosEDoc(core::Variant());
    VerificaVencimentoCertificado("nfe");
    carregarMotivosContingencia(Q_Parametros->active() && !Q_Parametros->isEmpty() &&
                                        !Q_Parametros->fieldByName("edoc_motivos_contingencia").isNull()
                                    ? Q_Parametros->fieldByName("edoc_motivos_contingencia").asString()
                                    : std::string());
    notas_->apuracaoAbateFechada(id_ordem_compra);
    notas_->V_ExistGuiaRecolhimento =
        notas_->existeGuiaRecolhimento(id_ordem_compra, Q_OrdemCompra->fieldByName("CODIGO_EMPRESA").asFloat());
    return true;
}

void TF_eDoc::gerenciarOrdemCompra(int id_ordem_compra) {
    try {
        if (preparaOrdemCompra(id_ordem_compra)) {
            showModal();
            if (Q_OrdemCompra->active() && !Q_OrdemCompra->isEmpty()) Q_OrdemCompra->edit();
            carregarModosEmissao();
        }
    } catch (...) {
        notas_->V_ValidaSigSifApuracaoFechamentoAbate = false;
        notas_->V_ExistGuiaRecolhimento = false;
        throw;
    }
    // 5. The flags belong to this opening.
    notas_->V_ValidaSigSifApuracaoFechamentoAbate = false;
    notas_->V_ExistGuiaRecolhimento = false;
}
