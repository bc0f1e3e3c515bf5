// The header fields of the invoice header screen: the search of each coded
// field, the exit that fills its description and checks it, and the checks
// that other screens call.
#include "U_NotasEntradaDetalhe.h"

#include "framework/U_PesquisaGlobal.h"
#include "framework/U_PesquisaGlobal5.h"
#include "core/errors.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace {

using campos::inteiro;

// A query of one row on the module's connection with its parameters bound by position (:1, :2, ...).
std::unique_ptr<db::Query> linha(const std::string& sql, const std::vector<core::Variant>& valores) {
    auto q = std::make_unique<db::Query>("Q_Consulta");
    framework::NaConexaoModulo(*q);
    q->setSql(sql);
    // The index starts at 0 and the parameter names at 1, so the order of `valores` must follow
    // the SQL: DBEdit_NumeroTimbradoExit passes the supplier first for :1 and the number second
    // for :2. The query is returned open, and callers test isEmpty before they read a column.
    for (std::size_t i = 0; i < valores.size(); ++i) q->paramByName(std::to_string(i + 1)).setValue(valores[i]);
    q->open();
    return q;
}

TF_PesquisaGlobal& pesquisa() {
    // The form is created at the first search and then reused through the global pointer, so
    // whatever one search sets on it is still there at the next.
    if (!F_PesquisaGlobal) ui::application().createForm(F_PesquisaGlobal);
    return *F_PesquisaGlobal;
}

TF_PesquisaGlobal5& pesquisa5() {
    if (!F_PesquisaGlobal5) ui::application().createForm(F_PesquisaGlobal5);
    return *F_PesquisaGlobal5;
}

// TF_PesquisaGlobal on `sql`, the value of column `coluna`.
core::Variant buscaSimples(const std::string& sql, int coluna, bool palavras,
                           const std::function<void(db::Query&)>& parametros = {}) {
    TF_PesquisaGlobal& p = pesquisa();
    // The shared form still holds the previous search, so its query is closed before the text
    // changes, and the column and word mode are set on each call. Parameters are bound after
    // setSql because they belong to the new text.
    p.Query->close();
    p.Query->setSql(sql);
    if (parametros) parametros(*p.Query);
    p.ResultField = coluna;
    p.WordSearch = palavras;
    return p.Open();
}

} // namespace

// Common end of the searches. A null value means nothing was picked and leaves the row alone.
// Otherwise the value goes to the field the edit is bound to at that moment, and `saida` then runs
// as if the user had left the edit, which fills the description and applies the checks. A null
// `saida` writes the value only.
void TF_NotasEntradaDetalhe::resultadoBusca(ui::data::DBEdit* edit, const core::Variant& valor,
                                            void (TF_NotasEntradaDetalhe::*saida)(ui::Component*)) {
    if (valor.isNull()) return;
    garanteEdicao();
    Nota().fieldByName(edit->dataField()).setValue(valor);
    if (saida) (this->*saida)(edit);
}

// ---------------------------------------------------------------- checks others call

bool TF_NotasEntradaDetalhe::usuario_autorizado_alterar_notas() {
    auto q = linha("SELECT ALTERAR_VALOR_NOTA FROM VELTA_RH.FUNCIONARIO WHERE USERNAME = TRIM(USER)", {});
    // A database user without an employee row gets false, as does any flag other than 1.
    return !q->isEmpty() && inteiro(q->findField("ALTERAR_VALOR_NOTA")) == 1;
}

bool TF_NotasEntradaDetalhe::validar_emissao_compra() {
    db::DataSet& n = Nota();
    // The query is closed first so that reopening it uses the new category. The answer is kept in
    // `r` because the query is closed again before returning; a category without a row gives
    // false.
    Q_ValidaEmissaoCompra->close();
    Q_ValidaEmissaoCompra->paramByName("SEQUENCIAL_CATEGORIA").setValue(n.fieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").value());
    Q_ValidaEmissaoCompra->open();
    const bool r = !Q_ValidaEmissaoCompra->isEmpty() && Q_ValidaEmissaoCompra->fieldByName("VALIDAR").asInteger() == 1;
    Q_ValidaEmissaoCompra->close();
    return r;
}

// Decides how the cost object is filled for a commitment. With POSSUI_CENTRO_CUSTO = 1 and
// POSSUI_OBJETO_CUSTO = 1 the single object is written and locked; with 1 and 3 the user chooses
// among them; with 0 the object is cleared and locked. Q_ContaContabil stays open on return
// because b_objeto_custoClick reads its row.
void TF_NotasEntradaDetalhe::verifica_conta_contabil(double codigo_empenho) {
    db::DataSet& n = Nota();
    Q_ContaContabil->close();
    Q_ContaContabil->paramByName("CODIGO_EMPENHO").setAsFloat(codigo_empenho);
    Q_ContaContabil->paramByName("CODIGO_EMPRESA").setValue(n.fieldByName("CODIGO_EMPRESA").value());
    Q_ContaContabil->open();
    // Two of the three outcomes below write to the row, so it has to be editable before they are
    // reached.
    garanteEdicao();

    const bool achou = !Q_ContaContabil->isEmpty();
    // A commitment without an account row counts as 0 and 0, so it ends in the last outcome:
    // object cleared and locked.
    const int centro = achou ? inteiro(Q_ContaContabil->findField("POSSUI_CENTRO_CUSTO")) : 0;
    const int objetos = achou ? inteiro(Q_ContaContabil->findField("POSSUI_OBJETO_CUSTO")) : 0;
    // The description is looked up with findField and tested before use, so the row may come
    // without that column; the code itself is required.
    db::Field* descricao = n.findField("DESCRICAO_OBJETO_CUSTO");
    if (centro == 1 && objetos == 1) {
        n.fieldByName("CODIGO_OBJETO_CUSTO").setValue(Q_ContaContabil->fieldByName("CODIGO_OBJETO_CUSTO").value());
        if (descricao) descricao->setValue(Q_ContaContabil->fieldByName("DESCRICAO").value());
        b_objeto_custo->setEnabled(false);
        DBEdit_ObjetoCusto->setReadOnly(true);
        return;
    }
    if (centro != 0) {
        b_objeto_custo->setEnabled(true);
        DBEdit_ObjetoCusto->setReadOnly(false);
        return;
    }
    n.fieldByName("CODIGO_OBJETO_CUSTO").clear();
    if (descricao) descricao->clear();
    b_objeto_custo->setEnabled(false);
    DBEdit_ObjetoCusto->setReadOnly(true);
}

void TF_NotasEntradaDetalhe::validaNcm(const std::string& ncm) {
    // Codes that start with 99 are accepted without a lookup, so 99999999 passes even if it is not
    // registered.
    if (ncm.size() >= 2 && ncm.compare(0, 2, "99") == 0) return;
    // The stored code goes through VELTA.SO_NUMERO but the argument does not, so callers must pass
    // it in the form that function returns. An empty code is bound as null, which equals no row,
    // so the count is 0 and the code is refused.
    auto q = linha("SELECT COUNT(*) QTDE FROM VELTA_FIS.CLASSIFICACAO_FISCAL T WHERE VELTA.SO_NUMERO(T.CODIGO_NCM) = :1",
                   {ncm.empty() ? core::Variant() : core::Variant(ncm)});
    if (inteiro(q->findField("QTDE")) > 0) return;
    ui::messageDlg("NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!",
                   ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    // The method returns no result, so this abort is what stops a caller from going on with an
    // unknown code.
    core::abort();
}

// ---------------------------------------------------------------- exits

void TF_NotasEntradaDetalhe::DBEdit_CgcFornecedorExit(ui::Component*) {
    if (!emEdicao()) return;
    db::DataSet& n = Nota();
    // Columns the row does not have are skipped, so one list can serve datasets with different
    // columns.
    auto limpa = [&n](std::initializer_list<const char*> campos) {
        for (const char* c : campos)
            if (db::Field* f = n.findField(c)) f->clear();
    };
    // One edit serves both customers and suppliers, and the field it is bound to tells which table
    // to search.
    if (DBEdit_CgcFornecedor->dataField() == "CGC_CLIENTE") {
        // The other party is cleared before the lookup, so the row does not keep a supplier next
        // to a customer. CODIGO_CLIENTE_FORNECEDOR and NOME_CLIENTE_FORNECEDOR hold whichever
        // party is in use, so both branches clear and fill them.
        limpa({"CODIGO_FORNECEDOR", "RAZAO_SOCIAL_FORNECEDOR", "NOME_CLIENTE_FORNECEDOR", "CODIGO_CLIENTE_FORNECEDOR"});
        auto q = linha("SELECT CODIGO_CLIENTE, RAZAO_SOCIAL FROM VELTA_FIN.CLIENTE WHERE CGC = :1",
                       {core::Variant(n.fieldByName("CGC_CLIENTE").asString())});
        // An unknown number is not refused here: the typed CGC stays, the code and names are
        // emptied and no message is shown.
        if (q->isEmpty()) {
            limpa({"CODIGO_CLIENTE", "CODIGO_CLIENTE_FORNECEDOR", "RAZAO_SOCIAL_CLIENTE", "NOME_CLIENTE_FORNECEDOR"});
            return;
        }
        n.fieldByName("CODIGO_CLIENTE").setValue(q->fieldByName("CODIGO_CLIENTE").value());
        n.fieldByName("CODIGO_CLIENTE_FORNECEDOR").setValue(q->fieldByName("CODIGO_CLIENTE").value());
        n.fieldByName("RAZAO_SOCIAL_CLIENTE").setValue(q->fieldByName("RAZAO_SOCIAL").value());
        n.fieldByName("NOME_CLIENTE_FORNECEDOR").setValue(q->fieldByName("RAZAO_SOCIAL").value());
        return;
    }
    limpa({"CODIGO_CLIENTE", "RAZAO_SOCIAL_CLIENTE", "CODIGO_CLIENTE_FORNECEDOR", "NOME_CLIENTE_FORNECEDOR"});
    auto q = linha("SELECT CODIGO_FORNECEDOR, RAZAO_SOCIAL, ID_ENTIDADE FROM VELTA_MAT.FORNECEDOR WHERE CGC = :1",
                   {core::Variant(n.fieldByName("CGC_FORNECEDOR").asString())});
    if (q->isEmpty()) {
        limpa({"CODIGO_FORNECEDOR", "RAZAO_SOCIAL_FORNECEDOR", "NOME_CLIENTE_FORNECEDOR", "CODIGO_CLIENTE_FORNECEDOR"});
        return;
    }
    n.fieldByName("CODIGO_FORNECEDOR").setValue(q->fieldByName("CODIGO_FORNECEDOR").value());
    n.fieldByName("CODIGO_CLIENTE_FORNECEDOR").setValue(q->fieldByName("CODIGO_FORNECEDOR").value());
    n.fieldByName("RAZAO_SOCIAL_FORNECEDOR").setValue(q->fieldByName("RAZAO_SOCIAL").value());
    n.fieldByName("NOME_CLIENTE_FORNECEDOR").setValue(q->fieldByName("RAZAO_SOCIAL").value());
    // Only the supplier branch sets the entity. b_propriedadeClick lists the rural properties of
    // this entity, so the supplier has to be resolved before that search.
    n.fieldByName("ID_ENTIDADE").setValue(q->fieldByName("ID_ENTIDADE").value());
}

namespace {

// The description of a code into the row's field (Null when the code has no row).
void descreve(db::DataSet& n, const char* destino, const std::string& sql, const core::Variant& codigo) {
    // Starting from null means that an empty or unknown code also overwrites the description, so
    // the text of the previous code does not linger. Only the first column is read, so the SQL
    // must select the description first.
    core::Variant v;
    if (!codigo.isNull()) {
        auto q = linha(sql, {codigo});
        if (!q->isEmpty()) v = q->field(0).value();
    }
    n.fieldByName(destino).setValue(v);
}

core::Variant codigoInteiro(db::DataSet& n, const char* campo) {
    db::Field& f = n.fieldByName(campo);
    // Null is kept apart from 0, because the callers treat null as no code given and skip their
    // checks.
    return f.isNull() ? core::Variant() : core::Variant(f.asInteger());
}

} // namespace

void TF_NotasEntradaDetalhe::DBEdit5Exit(ui::Component*) {
    if (!emEdicao()) return;
    descreve(Nota(), "RAZAO_SOCIAL_EMPRESA", "SELECT RAZAO_SOCIAL FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1",
             codigoInteiro(Nota(), "CODIGO_EMPRESA"));
}

void TF_NotasEntradaDetalhe::DBEdit_CategoriaExit(ui::Component*) {
    // Unlike DBEdit5Exit, this one does not return when the row is not being edited; it asks for
    // edit mode and then refreshes what depends on the category.
    garanteEdicao();
    MostraFolders();
    Valida_UF_Destino();
    ExibeChaveAcesso();
}

void TF_NotasEntradaDetalhe::DBEdit_PropriedadeRuralExit(ui::Component*) {
    if (!emEdicao()) return;
    db::Field& id = Nota().fieldByName("ID_PROPRIEDADE_RURAL");
    // Null and 0 both count as no property and leave the current description as it is.
    if (id.isNull() || id.asFloat() == 0) return;
    descreve(Nota(), "PROPRIEDADE_RURAL",
             "SELECT DESCRICAO FROM VELTA_PEC.PROPRIEDADE_RURAL WHERE ID_PROPRIEDADE_RURAL = :1", id.value());
}

void TF_NotasEntradaDetalhe::DBEdit_TransportadoraExit(ui::Component*) {
    if (!emEdicao()) return;
    db::Field& t = Nota().fieldByName("SEQUENCIAL_TRANSPORTADORA");
    // Only 0 leaves the description alone here; a null carrier goes on to descreve, which clears
    // it.
    if (!t.isNull() && t.asFloat() == 0) return;
    descreve(Nota(), "RAZAO_SOCIAL_TRANSPORTADORA",
             "SELECT RAZAO_SOCIAL FROM VELTA_VEN.TRANSPORTADORA WHERE SEQUENCIAL_TRANSPORTADORA = :1", t.value());
}

void TF_NotasEntradaDetalhe::DBEdit_ModalidadeTransporteExit(ui::Component*) {
    db::DataSet& n = Nota();
    if (n.state() != db::DataSetState::Edit) return;
    const std::string codigo = n.fieldByName("CODIGO_MODALIDADE_TRANSPORTE").asString();
    // Emptying the code is allowed and resets everything derived from it, including the plate
    // flag, so no value of the earlier mode remains.
    if (codigo.empty()) {
        n.fieldByName("ID_MODALIDADE_TRANSPORTE").clear();
        n.fieldByName("DESCRICAO_MODALIDADE_TRANSP").setAsString("");
        n.fieldByName("UTILIZA_PLACA").setAsInteger(0);
        return;
    }
    auto q = linha("SELECT ID_MODALIDADE_TRANSPORTE, DESCRICAO, UTILIZA_PLACA FROM VELTA_MAT.MODALIDADE_TRANSPORTE\n"
                   " WHERE CODIGO_MODALIDADE_TRANSPORTE = :1",
                   {core::Variant(codigo)});
    // The lines below read the row of `q`, so they depend on recusa not returning when the mode is
    // unknown.
    if (q->isEmpty())
        recusa("Modalidade de Transporte não encontrada!", ui::MsgDlgType::Warning, DBEdit_ModalidadeTransporte);
    n.fieldByName("ID_MODALIDADE_TRANSPORTE").setValue(q->fieldByName("ID_MODALIDADE_TRANSPORTE").value());
    n.fieldByName("DESCRICAO_MODALIDADE_TRANSP").setValue(q->fieldByName("DESCRICAO").value());
    n.fieldByName("UTILIZA_PLACA").setValue(q->fieldByName("UTILIZA_PLACA").value());
    ExibePlacaVeiculo(inteiro(q->findField("UTILIZA_PLACA")) == 1);
}

void TF_NotasEntradaDetalhe::DBEdit_OrigemFreteExit(ui::Component*) {
    if (!emEdicao()) return;
    // Clearing the city also clears its name, because descreve writes null for a null code. The
    // destination works the same way on its own pair of fields.
    descreve(Nota(), "CID_ORIG_DESC", "SELECT DESCRICAO FROM VELTA_FIN.CIDADE WHERE ID_CIDADE = :1",
             Nota().fieldByName("ORIGEM_FRETE").value());
}

void TF_NotasEntradaDetalhe::DBEdit_DestinoFreteExit(ui::Component*) {
    if (!emEdicao()) return;
    descreve(Nota(), "CID_DEST_DESC", "SELECT DESCRICAO FROM VELTA_FIN.CIDADE WHERE ID_CIDADE = :1",
             Nota().fieldByName("DESTINO_FRETE").value());
}

void TF_NotasEntradaDetalhe::DBEdit_IndiceExit(ui::Component*) {
    if (!emEdicao()) return;
    descreve(Nota(), "DESCRICAO_INDICE", "SELECT DESCRICAO FROM VELTA_FIN.INDICE WHERE CODIGO_INDICE = :1",
             Nota().fieldByName("CODIGO_INDICE").value());
}

void TF_NotasEntradaDetalhe::DBEdtModeloDocumentoExit(ui::Component*) {
    db::DataSet& n = Nota();
    const std::string codigo = n.fieldByName("CODIGO_MODELO_DOCUMENTO").asString();
    // This exit can run on a row that is only being browsed, so the helper switches to edit mode
    // itself before it writes.
    auto limpa = [&n, this] {
        if (!emEdicao()) n.edit();
        n.fieldByName("DESCRICAO_MODELO_DOCUMENTO").setAsString("");
        n.fieldByName("ID_MODELO_DOCUMENTO_EFD").clear();
    };
    if (codigo.empty()) {
        // With no code, the row is put in edit mode only if there is something to clear. Simply
        // tabbing through an empty field therefore does not mark the invoice as being changed.
        if (!n.fieldByName("ID_MODELO_DOCUMENTO_EFD").isNull() || !n.fieldByName("DESCRICAO_MODELO_DOCUMENTO").isNull())
            limpa();
        ExibeChaveAcesso();
        return;
    }
    auto q = linha("SELECT DESCRICAO, ID_MODELO_DOCUMENTO_EFD FROM VELTA_FIS.MODELO_DOCUMENTO_EFD WHERE CODIGO_MODELO_DOCUMENTO = :1",
                   {core::Variant(codigo)});
    if (q->isEmpty()) {
        // The old id and description are cleared before the abort, so the refused code is not left
        // beside the data of the previous model.
        limpa();
        ui::messageDlg("Modelo do Documento inválido ou não cadastrado!", ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        // The page has to be in front before the focus test, since a control on a hidden page
        // cannot take the focus.
        PageControl1->setActivePage(TabSheet1);
        if (DBEdtModeloDocumento->canFocus()) DBEdtModeloDocumento->setFocus();
        core::abort();
    }
    garanteEdicao();
    n.fieldByName("DESCRICAO_MODELO_DOCUMENTO").setValue(q->fieldByName("DESCRICAO").value());
    n.fieldByName("ID_MODELO_DOCUMENTO_EFD").setValue(q->fieldByName("ID_MODELO_DOCUMENTO_EFD").value());
    // These two calls come after the new model is in the row, so that they can work from it and
    // not from the previous one.
    ConfiguraLigacaoTensao();
    ExibeChaveAcesso();
}

void TF_NotasEntradaDetalhe::DBEdit_EmpenhoExit(ui::Component*) {
    if (!emEdicao()) return;
    db::DataSet& n = Nota();
    const core::Variant codigo = codigoInteiro(n, "CODIGO_EMPENHO");
    descreve(n, "DESCRICAO_EMPENHO", "SELECT DESCRICAO FROM VELTA_GER.EMPENHO WHERE CODIGO_EMPENHO = :1", codigo);
    // A null commitment is accepted: its description has just been cleared and there is nothing to
    // check.
    if (codigo.isNull()) return;
    // Under the unified chart of accounts the commitment also decides the cost object, so it may
    // be filled, opened or cleared here, before the checks below.
    if (plano_contas_unificado == 1) verifica_conta_contabil(codigo.toDouble());
    auto q = linha("SELECT ATIVO, TIPO_EMPENHO_FINANCEIRO FROM VELTA_GER.EMPENHO WHERE CODIGO_EMPENHO = :1", {codigo});
    // An unknown commitment ends here without a message, with the description already set to null
    // by descreve.
    if (q->isEmpty()) return;
    // Inactive is tested first, so a commitment that fails both tests is reported as inactive.
    if (inteiro(q->findField("ATIVO")) == 0) recusa("Empenho Desativado!!", ui::MsgDlgType::Warning, DBEdit_Empenho);
    if (inteiro(q->findField("TIPO_EMPENHO_FINANCEIRO")) == 0)
        recusa("Empenho não ativado para Financeiro!!", ui::MsgDlgType::Warning, DBEdit_Empenho);
}

void TF_NotasEntradaDetalhe::DBEdit_ObjetoCustoExit(ui::Component*) {
    if (!emEdicao()) return;
    db::DataSet& n = Nota();
    const core::Variant codigo = codigoInteiro(n, "CODIGO_OBJETO_CUSTO");
    descreve(n, "DESCRICAO_OBJETO_CUSTO", "SELECT DESCRICAO FROM VELTA_GER.OBJETO_CUSTO WHERE CODIGO_OBJETO_CUSTO = :1",
             codigo);
    if (codigo.isNull()) return;
    auto q = linha("SELECT ATIVO FROM VELTA_GER.OBJETO_CUSTO WHERE CODIGO_OBJETO_CUSTO = :1", {codigo});
    // An unknown cost object is refused with the same message as an inactive one, whereas
    // DBEdit_EmpenhoExit lets an unknown commitment through.
    if (q->isEmpty() || inteiro(q->findField("ATIVO")) == 0)
        recusa("Objeto de Custo não esta Ativo!!", ui::MsgDlgType::Warning, DBEdit_ObjetoCusto);
}

void TF_NotasEntradaDetalhe::DBEdit_NumeroTimbradoExit(ui::Component*) {
    if (!emEdicao()) return;
    db::DataSet& n = Nota();
    db::Field& numero = n.fieldByName("NUMERO_TIMBRADO");
    // Without a number there is no control record, so its id and expiry date are removed as well.
    if (numero.isNull()) {
        n.fieldByName("ID_CONTROLE_TIMBRADO").clear();
        n.fieldByName("DATA_VALIDADE").clear();
        return;
    }
    // The number is searched together with the supplier, so the same number under another supplier
    // does not match and the supplier must be filled in first.
    auto q = linha("SELECT ID_CONTROLE_TIMBRADO, DATA_VALIDADE FROM VELTA_FIS.CONTROLE_TIMBRADO\n"
                   " WHERE CODIGO_FORNECEDOR = :1 AND NUMERO_TIMBRADO = :2",
                   {n.fieldByName("CODIGO_FORNECEDOR").value(), numero.value()});
    // The values below come from the row found, so this relies on recusa to end the method; no
    // edit is handed over for the focus.
    if (q->isEmpty())
        recusa("Número Timbrado inválido ou não cadastrado! Por favor, verifique!", ui::MsgDlgType::Error, nullptr);
    n.fieldByName("ID_CONTROLE_TIMBRADO").setValue(q->fieldByName("ID_CONTROLE_TIMBRADO").value());
    n.fieldByName("DATA_VALIDADE").setValue(q->fieldByName("DATA_VALIDADE").value());
}

void TF_NotasEntradaDetalhe::DS_Vencimentos_NotaStateChange() {
    if (!Q_Vencimentos_Nota->active()) return;
    // Customer returns and invoices whose SITUACAO_NFE is A leave DBEdit_Entrada as it already is.
    if (notaDevolucao() || Nota().fieldByName("SITUACAO_NFE").asString() == "A") return;
    auto q = linha("SELECT COUNT(*) QTDE FROM VELTA_MAT.ITEM_ENTRADA\n"
                   " WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND SEQUENCIAL_MATERIAL IS NOT NULL",
                   {Nota().fieldByName("SEQUENCIAL_NOTA_ENTRADA").value()});
    // The edit is open only while the invoice has no due dates and no item with a material. One
    // due date, or QTDE = 1 with no due dates, is enough to disable it.
    DBEdit_Entrada->setEnabled(Q_Vencimentos_Nota->isEmpty() && inteiro(q->findField("QTDE")) == 0);
}

// ---------------------------------------------------------------- searches

void TF_NotasEntradaDetalhe::b_fornecedorClick(ui::Component*) {
    if (DBEdit_CgcFornecedor->canFocus()) DBEdit_CgcFornecedor->setFocus();
    const bool cliente = DBEdit_CgcFornecedor->dataField() == "CGC_CLIENTE";
    // Both texts keep the same column order, so the single call below works for either table.
    const std::string sql =
        cliente ? "SELECT RAZAO_SOCIAL \"Razão Social\", CODIGO_CLIENTE \"Código\", CGC \"CGC\", NOME_FANTAZIA "
                  "\"Fantasia\" FROM VELTA_FIN.CLIENTE"
                : "SELECT RAZAO_SOCIAL \"Razão Social\", CODIGO_FORNECEDOR \"Código\", CGC \"CGC\", NOME_FANTASIA "
                  "\"Fantasia\" FROM VELTA_MAT.FORNECEDOR";
    // The result column is 3, the CGC and not the code, because the edit holds the CGC and its
    // exit finds the party from it.
    resultadoBusca(DBEdit_CgcFornecedor, pesquisa5().Open(sql, 3, 1, 1, pgWordSearch, ""),
                   &TF_NotasEntradaDetalhe::DBEdit_CgcFornecedorExit);
}

void TF_NotasEntradaDetalhe::b_empresaClick(ui::Component*) {
    if (DBEdit5->canFocus()) DBEdit5->setFocus();
    // The list holds only companies for which VELTA.PERMISSAO_EMPRESA gives 1, and column 1, the
    // code, is what goes into the row.
    resultadoBusca(DBEdit5,
                   buscaSimples("SELECT CODIGO_EMPRESA \"Código Empresa\", RAZAO_SOCIAL \"Razão Social\" "
                                "FROM VELTA_FIS.EMPRESA WHERE VELTA.PERMISSAO_EMPRESA(EMPRESA.CODIGO_EMPRESA) = 1 "
                                "ORDER BY CODIGO_EMPRESA",
                                1, false),
                   &TF_NotasEntradaDetalhe::DBEdit5Exit);
}

void TF_NotasEntradaDetalhe::b_categoriaClick(ui::Component*) {
    if (DBEdit_Categoria->canFocus()) DBEdit_Categoria->setFocus();
    // A category whose permission flag is null or 0 is listed for everyone; otherwise the database
    // user needs a row in CATEGORIA_ENTRADA_USUARIO. The code is the second column, hence the 2.
    resultadoBusca(DBEdit_Categoria,
                   buscaSimples("SELECT C.DESCRICAO \"Descrição\", C.SEQUENCIAL_CATEGORIA_ENTRADA \"Código\"\n"
                                "  FROM VELTA_MAT.CATEGORIA_NOTA_ENTRADA C\n"
                                " WHERE C.ATIVA = 1\n"
                                "   AND (NVL(C.UTILIZA_PERMISSAO_USUARIO, 0) = 0\n"
                                "        OR EXISTS (SELECT 1 FROM VELTA_MAT.CATEGORIA_ENTRADA_USUARIO U\n"
                                "                    WHERE U.SEQUENCIAL_CATEGORIA_ENTRADA = C.SEQUENCIAL_CATEGORIA_ENTRADA\n"
                                "                      AND U.USUARIO = USER))\n"
                                " ORDER BY C.DESCRICAO",
                                2, false),
                   &TF_NotasEntradaDetalhe::DBEdit_CategoriaExit);
}

void TF_NotasEntradaDetalhe::b_propriedadeClick(ui::Component*) {
    if (DBEdit_PropriedadeRural->canFocus()) DBEdit_PropriedadeRural->setFocus();
    // The entity is a number of the row, never typed text.
    const db::Field& ent = Nota().fieldByName("ID_ENTIDADE");
    // The cast drops the decimals before the number becomes text: 42 gives "42", where
    // std::to_string on the double would give "42.000000". A null entity becomes 0.
    const std::string entidade = ent.isNull() ? "0" : std::to_string(static_cast<long long>(ent.asFloat()));
    const std::string sql = "SELECT P.ID_PROPRIEDADE_RURAL \"Propriedade Rural\", P.DESCRICAO \"Descrição\", "
                            "P.CEP \"Cep\", P.ENDERECO || ' ' || P.NUMERO \"Endereço\", P.TELEFONE \"Telefone\" "
                            "FROM VELTA_PEC.PROPRIEDADE_RURAL P WHERE P.ID_ENTIDADE_PROPRIETARIO = " +
                            entidade;
    resultadoBusca(DBEdit_PropriedadeRural, pesquisa5().Open(sql, 1, 2, 3, pgWordSearch, ""),
                   &TF_NotasEntradaDetalhe::DBEdit_PropriedadeRuralExit);
}

void TF_NotasEntradaDetalhe::b_ordem_compraClick(ui::Component*) {
    if (DBEdit_OrdemCompra->canFocus()) DBEdit_OrdemCompra->setFocus();
    const auto fornecedor = static_cast<long long>(campos::numero(&Nota().fieldByName("CODIGO_FORNECEDOR")));
    std::string sql = "SELECT O.ID_ORDEM_COMPRA_GADO \"Ordem\", E.NOME \"Pecuarista\" "
                      "FROM VELTA_PEC.ORDEM_COMPRA_GADO O "
                      "LEFT JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = O.ID_ENTIDADE_PROPRIETARIO "
                      "WHERE O.SITUACAO <> 'CA'";
    // The supplier filter is added only when there is a supplier; otherwise the orders of all
    // owners are listed. The filter tests a column of the left-joined table, so once it is added,
    // orders without a matching entity drop out.
    if (fornecedor != 0) sql += " AND E.CODIGO_ENTIDADE = " + std::to_string(fornecedor);
    // No exit is passed because only the order number is stored and no description has to be
    // filled.
    resultadoBusca(DBEdit_OrdemCompra, pesquisa5().Open(sql, 1, 1, 1, pgWordSearch, ""), nullptr);
}

void TF_NotasEntradaDetalhe::b_transportadoraClick(ui::Component*) {
    if (DBEdit_Transportadora->canFocus()) DBEdit_Transportadora->setFocus();
    resultadoBusca(DBEdit_Transportadora,
                   pesquisa5().Open("SELECT SEQUENCIAL_TRANSPORTADORA \"Código\", RAZAO_SOCIAL \"Razão Social\" "
                                    "FROM VELTA_VEN.TRANSPORTADORA",
                                    1, 2, 1, pgWordSearch, ""),
                   &TF_NotasEntradaDetalhe::DBEdit_TransportadoraExit);
}

void TF_NotasEntradaDetalhe::b_modalidade_transporteClick(ui::Component*) {
    if (DBEdit_ModalidadeTransporte->canFocus()) DBEdit_ModalidadeTransporte->setFocus();
    // The word mode is true for the texts that contain :WordSearch and false for the fixed lists;
    // keep the two in step when changing the SQL.
    resultadoBusca(DBEdit_ModalidadeTransporte,
                   buscaSimples("SELECT CODIGO_MODALIDADE_TRANSPORTE \"Código\", DESCRICAO \"Descrição\" "
                                "FROM VELTA_MAT.MODALIDADE_TRANSPORTE WHERE DESCRICAO LIKE :WordSearch",
                                1, true),
                   &TF_NotasEntradaDetalhe::DBEdit_ModalidadeTransporteExit);
}

namespace {
// Origin and destination share this text, so a change in its column order affects the positions
// given to Open in both searches.
const char* const SQL_Cidades = "SELECT ID_CIDADE \"Código\", DESCRICAO \"Cidade\", UF FROM VELTA_FIN.CIDADE";
}

void TF_NotasEntradaDetalhe::b_origem_freteClick(ui::Component*) {
    if (DBEdit_OrigemFrete->canFocus()) DBEdit_OrigemFrete->setFocus();
    resultadoBusca(DBEdit_OrigemFrete, pesquisa5().Open(SQL_Cidades, 1, 2, 1, pgWordSearch, ""),
                   &TF_NotasEntradaDetalhe::DBEdit_OrigemFreteExit);
}

void TF_NotasEntradaDetalhe::b_destino_freteClick(ui::Component*) {
    if (DBEdit_DestinoFrete->canFocus()) DBEdit_DestinoFrete->setFocus();
    resultadoBusca(DBEdit_DestinoFrete, pesquisa5().Open(SQL_Cidades, 1, 2, 1, pgWordSearch, ""),
                   &TF_NotasEntradaDetalhe::DBEdit_DestinoFreteExit);
}

void TF_NotasEntradaDetalhe::b_indiceClick(ui::Component*) {
    if (DBEdit_Indice->canFocus()) DBEdit_Indice->setFocus();
    resultadoBusca(DBEdit_Indice,
                   buscaSimples("SELECT DESCRICAO \"Descrição\", CODIGO_INDICE \"Código\" FROM VELTA_FIN.INDICE "
                                "ORDER BY DESCRICAO",
                                2, false),
                   &TF_NotasEntradaDetalhe::DBEdit_IndiceExit);
}

void TF_NotasEntradaDetalhe::b_modelo_documentoClick(ui::Component*) {
    if (DBEdtModeloDocumento->canFocus()) DBEdtModeloDocumento->setFocus();
    const core::Variant v = buscaSimples("SELECT CODIGO_MODELO_DOCUMENTO \"Código\", DESCRICAO \"Descrição\" "
                                         "FROM VELTA_FIS.MODELO_DOCUMENTO_EFD WHERE DESCRICAO LIKE :WordSearch",
                                         1, true);
    // The code is handled as text, so the pick is converted, but null is passed on unchanged:
    // resultadoBusca recognises a cancelled search by it.
    resultadoBusca(DBEdtModeloDocumento, v.isNull() ? v : core::Variant(v.toString()),
                   &TF_NotasEntradaDetalhe::DBEdtModeloDocumentoExit);
}

void TF_NotasEntradaDetalhe::b_empenhoClick(ui::Component*) {
    if (DBEdit_Empenho->canFocus()) DBEdit_Empenho->setFocus();
    // The conditions match the checks in DBEdit_EmpenhoExit, so a commitment picked from the list
    // is not refused when the exit runs.
    std::string sql = "SELECT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Código\" FROM VELTA_GER.EMPENHO E "
                      "WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1";
    const bool unificado = plano_contas_unificado == 1;
    if (unificado)
        sql += " AND E.CODIGO_EMPENHO IN (SELECT C.CONTA FROM VELTA_FIS.CONTA_CONTABIL C "
               "WHERE VELTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0 "
               "AND (C.CODIGO_EMPRESA = :EMPRESA OR C.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA "
               "FROM VELTA_FIS.FILIAL F WHERE F.CODIGO_EMPRESA_FILIAL = :EMPRESA)))";
    sql += " ORDER BY E.DESCRICAO";
    const core::Variant empresa = Nota().fieldByName("CODIGO_EMPRESA").value();
    resultadoBusca(DBEdit_Empenho,
                   buscaSimples(sql, 2, false,
                                [&](db::Query& q) {
                                    // The parameter exists only in the unified text, so it is
                                    // bound under the same condition that added it.
                                    if (unificado) q.paramByName("EMPRESA").setValue(empresa);
                                }),
                   &TF_NotasEntradaDetalhe::DBEdit_EmpenhoExit);
}

void TF_NotasEntradaDetalhe::b_objeto_custoClick(ui::Component*) {
    if (DBEdit_ObjetoCusto->canFocus()) DBEdit_ObjetoCusto->setFocus();
    std::string sql = "SELECT O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Código\" FROM VELTA_GER.OBJETO_CUSTO O "
                      "WHERE O.ATIVO = 1";
    // Besides holding the account, this variable tells the binding step below whether the filter
    // was added: it stays null when it was not.
    core::Variant conta;
    if (plano_contas_unificado == 1) {
        db::Field& e = Nota().fieldByName("CODIGO_EMPENHO");
        // Q_ContaContabil is reopened for the current commitment, so the test below does not use
        // the account of an earlier one. The call can also rewrite or lock the cost object before
        // the search opens.
        verifica_conta_contabil(campos::numero(&e));
        // The list is narrowed to the account's own objects only when it has several, for example
        // 3. With exactly 1 and a cost centre, verifica_conta_contabil has already written the
        // object.
        if (!Q_ContaContabil->isEmpty() && inteiro(Q_ContaContabil->findField("POSSUI_OBJETO_CUSTO")) > 1) {
            conta = Q_ContaContabil->fieldByName("CODIGO_CONTA_CONTABIL").value();
            sql += " AND O.CODIGO_OBJETO_CUSTO IN (SELECT X.CODIGO_OBJETO_CUSTO FROM "
                   "VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X WHERE X.CODIGO_CONTA_CONTABIL = :CONTA)";
        }
    }
    sql += " ORDER BY O.DESCRICAO";
    resultadoBusca(DBEdit_ObjetoCusto,
                   buscaSimples(sql, 2, false,
                                [&](db::Query& q) {
                                    if (!conta.isNull()) q.paramByName("CONTA").setValue(conta);
                                }),
                   &TF_NotasEntradaDetalhe::DBEdit_ObjetoCustoExit);
}
