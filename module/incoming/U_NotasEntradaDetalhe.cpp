/*
 * Builds the invoice header page, a set of captioned edits bound to the list's data source, and
 * answers two questions about the current row by query: whether its category asks for the
 * emission-date check, and which cost object its ledger account allows. Both answers read the row
 * from MainTable, or from the data source while MainTable is null. FormShow adapts the account
 * caption to the configured chart of accounts.
 */
#include "U_NotasEntradaDetalhe.h"

#include "C_Filter.h"
#include "Construcao.h"
#include "core/errors.h"
#include "routines/Funcoes.h"
#include "ui/data/dbcontrols.h"

TF_NotasEntradaDetalhe* F_NotasEntradaDetalhe = nullptr;

// The account is matched by CONTA equal to the budget code, within the company itself or the
// company it is registered under in FILIAL. CODIGO_OBJETO_CUSTO is filled just when the account
// has one cost object: with one row MAX returns that row's code, with two or more the CASE yields
// null.
const char* const SQL_ContaContabil =
    "SELECT E.CODIGO_EMPENHO, C.POSSUI_CENTRO_CUSTO,\n"
    "       (SELECT COUNT(*) FROM VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X\n"
    "         WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL) POSSUI_OBJETO_CUSTO,\n"
    "       CASE WHEN (SELECT COUNT(*) FROM VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X\n"
    "                   WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL) = 1\n"
    "            THEN (SELECT MAX(X.CODIGO_OBJETO_CUSTO) FROM VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X\n"
    "                   WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL) END CODIGO_OBJETO_CUSTO,\n"
    "       C.CODIGO_CONTA_CONTABIL, C.CONTA\n"
    "  FROM VELTA_GER.EMPENHO E\n"
    "  JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO\n"
    " WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO\n"
    "   AND (C.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "        OR C.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM VELTA_FIS.FILIAL F\n"
    "                                 WHERE F.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA))";

namespace {

// NVL turns an unset switch into 0, so just an explicit 1 asks for the check.
const char* const SQL_ValidaEmissaoCompra =
    "SELECT NVL(VALIDAR_EMISSAO_ORDEM_COMPRA, 0) VALIDAR\n"
    "  FROM VELTA_MAT.CATEGORIA_NOTA_ENTRADA\n"
    " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA";

// The caller owns the query; the public Q_ pointers are plain views of it and end with the
// unique_ptr members.
std::unique_ptr<db::Query> consulta(const char* nome, const char* sql) {
    auto q = std::make_unique<db::Query>(nome);
    q->setDatabaseName("Data_Base");
    q->setSql(sql);
    return q;
}

} // namespace

TF_NotasEntradaDetalhe::TF_NotasEntradaDetalhe(ui::Component* AOwner, db::DataSource* fonte)
    : TF_DetailGrid2(AOwner), fonte_(fonte) {
    filtro::NomeUnico(*this, "F_NotasEntradaDetalhe");
    setCaption("Nota de Entrada");
    setClientWidth(780);
    setClientHeight(330);

    qContaContabil_ = consulta("Q_ContaContabil", SQL_ContaContabil);
    Q_ContaContabil = qContaContabil_.get();
    qValidaEmissao_ = consulta("Q_ValidaEmissaoCompra", SQL_ValidaEmissaoCompra);
    Q_ValidaEmissaoCompra = qValidaEmissao_.get();

    PageControl1 = construcao::Cria<ui::PageControl>(this, this, "PageControl1");
    PageControl1->setAlign(ui::Align::Client);
    TabSheet1 = new ui::TabSheet(this);
    TabSheet1->setName("TabSheet1");
    TabSheet1->setCaption("Dados");
    TabSheet1->setPageControl(PageControl1);

    // The edit sits 16 below its label, so y = 12 gives a top of 28, the same top that b_empresa
    // takes beside its edit.
    auto campo = [this](const std::string& nome, const std::string& rotulo, const std::string& dataField, int x,
                        int y, int largura) {
        auto* l = construcao::Cria<ui::Label>(this, TabSheet1, "Label_" + nome, rotulo);
        l->setBounds(x, y, largura, 14);
        auto* e = construcao::Cria<ui::data::DBEdit>(this, TabSheet1, nome);
        e->setBounds(x, y + 16, largura, 21);
        e->setTabStop(true);
        e->setDataSource(fonte_);
        e->setDataField(dataField);
        return e;
    };
    DBEdtModeloDocumento = campo("DBEdtModeloDocumento", "Modelo", "CODIGO_MODELO_DOCUMENTO", 12, 12, 60);
    DBEdit_Especie = campo("DBEdit_Especie", "Espécie", "ESPECIE", 84, 12, 60);
    DBEdit44 = campo("DBEdit44", "Série", "SERIE", 156, 12, 60);
    DBEdit4 = campo("DBEdit4", "Documento", "NOTA_ENTRADA", 228, 12, 100);
    DBEdit5 = campo("DBEdit5", "Empresa", "CODIGO_EMPRESA", 340, 12, 60);
    b_empresa = construcao::Botao(this, TabSheet1, "b_empresa", "...");
    b_empresa->setBounds(402, 28, 22, 21);
    DBEdit_Categoria = campo("DBEdit_Categoria", "Categoria", "SEQUENCIAL_CATEGORIA_ENTRADA", 440, 12, 70);
    DBEdit_Emissao = campo("DBEdit_Emissao", "Emissão", "DATA_EMISSAO", 522, 12, 100);
    DBEdit_Entrada = campo("DBEdit_Entrada", "Entrada", "DATA_ENTRADA", 634, 12, 100);

    DBEdit_Fornecedor = campo("DBEdit_Fornecedor", "Fornecedor", "CODIGO_FORNECEDOR", 12, 64, 80);
    DBEdit_CgcFornecedor = campo("DBEdit_CgcFornecedor", "CNPJ/CPF", "CGC_FORNECEDOR", 104, 64, 140);
    DBEdit_RazaoSocial = campo("DBEdit_RazaoSocial", "Razão Social", "NOME_CLIENTE_FORNECEDOR", 256, 64, 366);
    DBEdit_RazaoSocial->setReadOnly(true);
    DBEdit_RazaoSocial->setTabStop(false);
    DBEdit_ValorTotal = campo("DBEdit_ValorTotal", "Valor Total", "VALOR_TOTAL", 634, 64, 100);

    DBEdit_Empenho = campo("DBEdit_Empenho", "Empenho", "CODIGO_EMPENHO", 12, 116, 100);
    DBEdit_ObjetoCusto = campo("DBEdit_ObjetoCusto", "Objeto de Custo", "CODIGO_OBJETO_CUSTO", 124, 116, 100);
    DBEdit_ChaveAcessoNFe = campo("DBEdit_ChaveAcessoNFe", "Chave de Acesso", "CHAVE_ACESSO_NFE", 236, 116, 400);
    // Enabled for the document models that carry an access key.
    DBEdit_ChaveAcessoNFe->setEnabled(false);

    FirstTabField = DBEdtModeloDocumento;
}

TF_NotasEntradaDetalhe::~TF_NotasEntradaDetalhe() {
    // Cleared just when it still points here, so that destroying an older screen leaves a newer
    // one registered.
    if (F_NotasEntradaDetalhe == this) F_NotasEntradaDetalhe = nullptr;
}

void TF_NotasEntradaDetalhe::FormShow(ui::Component* Sender) {
    TF_DetailGrid2::FormShow(Sender);
    // A missing setting counts as 0 and keeps the budget caption.
    const core::Variant v = Funcoes::LeConfiguracao("PLANO_CONTAS_UNIFICADO");
    plano_contas_unificado = v.isNull() ? 0 : v.toInt();
    ui::Label* rotulo = find<ui::Label>("Label_DBEdit_Empenho");
    if (rotulo) rotulo->setCaption(plano_contas_unificado == 1 ? "Conta Contábil" : "Empenho");
}

bool TF_NotasEntradaDetalhe::validar_emissao_compra() {
    db::DataSet* linha = MainTable ? static_cast<db::DataSet*>(MainTable) : fonte_->dataSet();
    Q_ValidaEmissaoCompra->close();
    // The Variant is passed on as it is: a null category matches no row, and the answer is false.
    Q_ValidaEmissaoCompra->paramByName("SEQUENCIAL_CATEGORIA")
        .setValue(linha->fieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").value());
    Q_ValidaEmissaoCompra->open();
    // isEmpty is tested first, because a category without a row has no VALIDAR value to read.
    const bool r = !Q_ValidaEmissaoCompra->isEmpty() && Q_ValidaEmissaoCompra->fieldByName("VALIDAR").asInteger() == 1;
    Q_ValidaEmissaoCompra->close();
    return r;
}

void TF_NotasEntradaDetalhe::verifica_conta_contabil(double codigo_empenho) {
    db::DataSet* linha = MainTable ? static_cast<db::DataSet*>(MainTable) : fonte_->dataSet();
    Q_ContaContabil->close();
    Q_ContaContabil->paramByName("CODIGO_EMPENHO").setAsFloat(codigo_empenho);
    Q_ContaContabil->paramByName("CODIGO_EMPRESA").setValue(linha->fieldByName("CODIGO_EMPRESA").value());
    Q_ContaContabil->open();
    // The row must be in edit state before the fields below are written; this happens even when no
    // account is found.
    if (!linha->isEditing()) linha->edit();

    const bool achou = !Q_ContaContabil->isEmpty();
    // No account and a null switch both count as 0, which leads to the last branch: cost object
    // cleared and locked.
    const int centro = achou ? Q_ContaContabil->fieldByName("POSSUI_CENTRO_CUSTO").value().isNull()
                                   ? 0
                                   : Q_ContaContabil->fieldByName("POSSUI_CENTRO_CUSTO").asInteger()
                             : 0;
    const int objetos = achou ? Q_ContaContabil->fieldByName("POSSUI_OBJETO_CUSTO").asInteger() : 0;
    db::Field* descricao = linha->findField("DESCRICAO_OBJETO_CUSTO");
    // Switch 1 with one cost object fills and locks the field. Switch 1 with, say, three objects
    // goes to the next branch, which opens the edit and leaves the current cost object for the
    // user to change. Q_ContaContabil stays open after each branch.
    if (centro == 1 && objetos == 1) {
        linha->fieldByName("CODIGO_OBJETO_CUSTO").setValue(Q_ContaContabil->fieldByName("CODIGO_OBJETO_CUSTO").value());
        DBEdit_ObjetoCusto->setReadOnly(true);
        return;
    }
    if (centro != 0) {
        DBEdit_ObjetoCusto->setReadOnly(false);
        return;
    }
    linha->fieldByName("CODIGO_OBJETO_CUSTO").clear();
    if (descricao) descricao->clear();
    DBEdit_ObjetoCusto->setReadOnly(true);
}
