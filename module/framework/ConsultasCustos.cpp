/*
 * Holds the SQL and the shared steps with which cost-distribution screens look up, check and
 * search values. A lookup goes through NovaConsulta, which puts a query on the module's
 * connection, then vincula, which fills its parameters, and is read by Existe or PrimeiroValor
 * before the query is destroyed. AbreConta instead reuses a query the screen keeps and turns its
 * row into a ContaDoEmpenho. The search functions share global dialogs that live on between calls,
 * so they load statement and values anew each time. Recusa ends the caller's action by not
 * returning.
 */
#include "ConsultasCustos.h"

#include "framework/Construcao.h"
#include "SqlCustos.h"

#include "framework/U_PesquisaGlobal.h"
#include "framework/U_PesquisaGlobal2.h"
#include "db/field.h"
#include "core/errors.h"
#include "core/utf.h"
#include "framework/ConsultaModulo.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace custos {

// The account is found by its number being equal to the budget code. The CASE has no ELSE, so
// CODIGO_OBJETO_CUSTO is filled only for a single listed object: object 12 alone gives count 1 and
// code 12, objects 12 and 15 give count 2 and a null code. The LEFT JOIN keeps the account in that
// null case, with DESCRICAO null too. Own and parent company may both match; the ORDER BY then
// puts the lowest CODIGO_CONTA_CONTABIL first, which is the row LeConta reads.
const char* const SQL_ContaContabil = R"SQL(SELECT A.CODIGO_EMPENHO, A.POSSUI_CENTRO_CUSTO, A.POSSUI_OBJETO_CUSTO, A.CODIGO_OBJETO_CUSTO,
       A.CODIGO_CONTA_CONTABIL, A.CONTA, O.DESCRICAO
  FROM (SELECT E.CODIGO_EMPENHO, C.POSSUI_CENTRO_CUSTO, C.CODIGO_CONTA_CONTABIL, C.CONTA,
               (SELECT COUNT(*) FROM VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X
                 WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL) POSSUI_OBJETO_CUSTO,
               (SELECT CASE WHEN COUNT(*) = 1 THEN MAX(X.CODIGO_OBJETO_CUSTO) END
                  FROM VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X
                 WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL) CODIGO_OBJETO_CUSTO
          FROM VELTA_GER.EMPENHO E
          JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO
         WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO
           AND (C.CODIGO_EMPRESA = :CODIGO_EMPRESA
                OR C.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM VELTA_FIS.FILIAL F
                                         WHERE F.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA))) A
  LEFT JOIN VELTA_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = A.CODIGO_OBJETO_CUSTO
 ORDER BY A.CODIGO_CONTA_CONTABIL)SQL";

// OBJETO_NA_CONTA must expand to a string literal, since it is joined to the text at compile time.
// Its argument uses the alias O, so renaming the alias means changing both places.
const char* const SQL_ObjetoDaConta = "SELECT 1 FROM VELTA_GER.OBJETO_CUSTO O WHERE O.CODIGO_OBJETO_CUSTO = "
                                      ":CODIGO_OBJETO_CUSTO AND O.ATIVO = 1 AND " OBJETO_NA_CONTA("O.CODIGO_OBJETO_CUSTO");

// A cost row without a cost object still appears, thanks to the LEFT JOIN, whereas one whose
// budget code is missing from EMPENHO drops out through the inner join.
const char* const SQL_Objeto_Custo_Empenho = R"SQL(SELECT /*PRG# 6775*/ OC.ID_OBJETO_CUSTO_ITEM_ENTRADA, OC.SEQUENCIAL_NOTA_ENTRADA, OC.CODIGO_MATERIAL,
       OC.CODIGO_ALMOXARIFADO, OC.CODIGO_EMPENHO, OC.CODIGO_OBJETO_CUSTO, OC.VALOR, OC.KM_ATUAL,
       OC.QUANTIDADE_COMBUSTIVEL, E.DESCRICAO DESCRICAO_EMPENHO, O.DESCRICAO DESCRICAO_OBJETO_CUSTO
  FROM VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA OC
  JOIN VELTA_GER.EMPENHO E ON E.CODIGO_EMPENHO = OC.CODIGO_EMPENHO
  LEFT JOIN VELTA_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = OC.CODIGO_OBJETO_CUSTO
 WHERE OC.CODIGO_MATERIAL = :MATERIAL AND OC.CODIGO_ALMOXARIFADO = :ALMOXARIFADO
   AND OC.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
 ORDER BY OC.ID_OBJETO_CUSTO_ITEM_ENTRADA)SQL";
// The key is itself among the columns set, so the WHERE uses the OLD_ value: a row whose id was
// changed is still found by the id it has in the table.
const char* const SQL_Upd_Objeto_Custo_Modifica = R"SQL(UPDATE VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA
   SET ID_OBJETO_CUSTO_ITEM_ENTRADA = :ID_OBJETO_CUSTO_ITEM_ENTRADA, CODIGO_MATERIAL = :CODIGO_MATERIAL,
       CODIGO_ALMOXARIFADO = :CODIGO_ALMOXARIFADO, SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA,
       CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO = :CODIGO_EMPENHO, VALOR = :VALOR,
       KM_ATUAL = :KM_ATUAL
 WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = :OLD_ID_OBJETO_CUSTO_ITEM_ENTRADA)SQL";
// The id comes in as a parameter like the other columns, so the row needs one before it is posted.
const char* const SQL_Upd_Objeto_Custo_Insere = R"SQL(INSERT INTO VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA
  (ID_OBJETO_CUSTO_ITEM_ENTRADA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, SEQUENCIAL_NOTA_ENTRADA,
   CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR, KM_ATUAL)
VALUES (:ID_OBJETO_CUSTO_ITEM_ENTRADA, :CODIGO_MATERIAL, :CODIGO_ALMOXARIFADO, :SEQUENCIAL_NOTA_ENTRADA,
   :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO, :VALOR, :KM_ATUAL))SQL";
const char* const SQL_Upd_Objeto_Custo_Exclui =
    "DELETE FROM VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = :OLD_ID_OBJETO_CUSTO_ITEM_ENTRADA";

// D: the invoice's cost rows of the material (any warehouse); T: goods and
// services of the invoice. An invoice discount is shared only while no item
// carries a discount of its own.
const char* const SQL_Total_Custo_Item = R"SQL(SELECT /*PRG# 6775*/ X.VALOR_DISTRIBUIDO, X.VALOR_TOTAL, X.VALOR_MERCADORIA, X.VALOR_FRETE,
       NVL(ROUND(CASE WHEN X.PERCENTUAL_DESCONTO = 0 THEN X.VALOR_TOTAL + NVL(X.VALOR_FRETE, 0)
                      ELSE X.VALOR_TOTAL + NVL(X.VALOR_FRETE, 0) - X.DESCONTO_ITEM END, 2) - X.VALOR_DISTRIBUIDO, 0) A_DISTRIBUIR,
       ROUND(X.VALOR_TOTAL + NVL(X.VALOR_FRETE, 0) - X.DESCONTO_PROPORCIONAL, 2) - X.VALOR_DISTRIBUIDO A_DISTRIBUIR_,
       X.VALOR_TOTAL - X.DESCONTO_PROPORCIONAL VLR_AUX
  FROM (SELECT NVL((SELECT SUM(C.VALOR) FROM VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA C
                     WHERE C.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA
                       AND C.CODIGO_MATERIAL = I.CODIGO_MATERIAL), 0) VALOR_DISTRIBUIDO,
               NVL(I.VALOR_TOTAL, 0) + NVL(I.DESPESAS_ACESSORIAS, 0) VALOR_TOTAL, I.VALOR_MERCADORIA, I.VALOR_FRETE,
               CASE WHEN NVL(N.TOTAL_PRODUTOS, 0) + NVL(N.VALOR_SERVICO, 0) = 0 OR NVL(N.DESCONTOS, 0) = 0 THEN 0
                    ELSE N.DESCONTOS * 100 / (N.TOTAL_PRODUTOS + N.VALOR_SERVICO) END PERCENTUAL_DESCONTO,
               CASE WHEN NVL((SELECT SUM(NVL(K.VALOR_DESCONTO_ITEM, 0)) FROM VELTA_MAT.ITEM_ENTRADA K
                               WHERE K.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA
                                 AND K.SEQUENCIAL_ITEM_ENTRADA <> I.SEQUENCIAL_ITEM_ENTRADA), 0) + :VALOR_DESCONTO > 0 THEN 0
                    WHEN NVL(N.TOTAL_PRODUTOS, 0) + NVL(N.VALOR_SERVICO, 0) = 0 THEN 0
                    ELSE ROUND(N.DESCONTOS * (I.VALOR_MERCADORIA * 100 / (N.TOTAL_PRODUTOS + N.VALOR_SERVICO)) / 100, 2)
               END DESCONTO_ITEM,
               CASE WHEN NVL(N.TOTAL_PRODUTOS, 0) + NVL(N.VALOR_SERVICO, 0) > 0
                    THEN NVL(N.DESCONTOS, 0) * (NVL(I.VALOR_TOTAL, 0) * 100 / (N.TOTAL_PRODUTOS + N.VALOR_SERVICO)) / 100
                    ELSE 0 END DESCONTO_PROPORCIONAL
          FROM VELTA_MAT.ITEM_ENTRADA I
          JOIN VELTA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA
         WHERE I.SEQUENCIAL_NOTA_ENTRADA = :NOTA_ENTRADA AND I.CODIGO_MATERIAL = :MATERIAL) X)SQL";

const char* const MsgObjetoNaoPermitido = "Objeto Custo não cadastrado ou não permitido para o usuário!";
const char* const MsgObjetoInativo = "Objeto de Custo não esta Ativo!!";

namespace {

int inteiro(db::Query& q, const char* campo) { return Inteiro(q.fieldByName(campo).value()); }

// Names the statement does not have are skipped silently, so one list can serve several
// statements, but a misspelt name raises no error here. Parameters absent from the list are left
// as they were.
void vincula(db::Query& q, const Vinculos& valores) {
    for (const auto& [nome, valor] : valores)
        if (db::Param* p = q.params().find(nome)) p->setValue(valor);
}

} // namespace

// `edit` may be null when there is no control to return to. The focus moves only after the message
// has been closed, and canFocus is asked first because a hidden or disabled control cannot take
// it. Code after a call to this function does not run, so callers need no return of their own.
void Recusa(ui::WinControl* edit, const std::string& texto) {
    ui::messageDlg(texto, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
    if (edit && edit->canFocus()) edit->setFocus();
    core::abort();
}

// Looks at the text on screen, not at the bound field's value. Unlike in Recusa, `edit` must not
// be null.
bool Vazio(const ui::WinControl* edit) { return core::trim(edit->text()).empty(); }

// A stored 0 and a Null give the same result; test the Variant itself where the difference
// matters.
int Inteiro(const core::Variant& v) { return v.isNull() ? 0 : v.toInt(); }

// Lifts the read-only flag just for the write and puts back the value it had, so a field that was
// writable stays writable.
void PoeCampo(db::DataSet& d, const char* campo, const core::Variant& v) {
    db::Field* f = d.findField(campo);
    if (!f) return;
    const bool so = f->readOnly();
    f->setReadOnly(false);
    try {
        if (v.isNull()) f->clear();
        else f->setValue(v);
    } catch (...) {
        // The flag is restored on failure as well; otherwise a rejected value would leave a joined
        // description open to editing. The error still reaches the caller.
        f->setReadOnly(so);
        throw;
    }
    f->setReadOnly(so);
}

// Reads the row the query stands on without moving it, which right after AbreConta's open is the
// first. On a closed or empty query `achou` stays false; check it before trusting the zeros, since
// an account that was found can also have 0 in both counts.
ContaDoEmpenho LeConta(db::Query& q) {
    ContaDoEmpenho c;
    if (!q.active() || q.isEmpty()) return c;
    c.achou = true;
    c.possuiCentroCusto = inteiro(q, "POSSUI_CENTRO_CUSTO");
    c.possuiObjetoCusto = inteiro(q, "POSSUI_OBJETO_CUSTO");
    c.codigoObjetoCusto = q.fieldByName("CODIGO_OBJETO_CUSTO").value();
    c.descricaoObjetoCusto = q.fieldByName("DESCRICAO").value();
    c.codigoContaContabil = q.fieldByName("CODIGO_CONTA_CONTABIL").value();
    c.conta = q.fieldByName("CONTA").value();
    return c;
}

// `q` must already carry SQL_ContaContabil and its connection. It is closed first so that the new
// parameters take effect and no row of the previous code remains. A double holds whole codes
// exactly up to 2^53, well beyond the range of int. A Null company equals nothing in SQL, so the
// result then has `achou` false.
ContaDoEmpenho AbreConta(db::Query& q, double codigoEmpenho, const core::Variant& empresa) {
    q.close();
    q.paramByName("CODIGO_EMPENHO").setAsFloat(codigoEmpenho);
    q.paramByName("CODIGO_EMPRESA").setValue(empresa);
    q.open();
    return LeConta(q);
}

// The query is returned closed, so the caller can still bind values before opening it. The caller
// owns it.
std::unique_ptr<db::Query> NovaConsulta(const std::string& nome, const char* sql) {
    auto q = std::make_unique<db::Query>(nome);
    framework::NaConexaoModulo(*q);
    q->setSql(sql);
    return q;
}

// Only the presence of a row counts, so the selected columns do not matter and a constant such as
// the 1 of SQL_ObjetoDaConta is enough.
bool Existe(const char* sql, const Vinculos& valores) {
    auto q = NovaConsulta("Q_Verifica", sql);
    vincula(*q, valores);
    q->open();
    return !q->isEmpty();
}

// Null can mean no row or a row with a null column; use Existe to tell them apart. If several rows
// can match, the statement needs an ORDER BY to make the first one predictable.
core::Variant PrimeiroValor(const char* sql, const Vinculos& valores, const std::string& coluna) {
    auto q = NovaConsulta("Q_Verifica", sql);
    vincula(*q, valores);
    q->open();
    if (q->isEmpty()) return {};
    return q->fieldByName(coluna).value();
}

// The dialog is created on first use and kept, so query, result column and word-search mode still
// hold the last caller's settings and are all set again before Open. vincula has to follow setSql
// because it looks the names up among the parameters of the new text.
core::Variant PesquisaPalavra(const std::string& sql, const Vinculos& valores, int resultado) {
    if (!F_PesquisaGlobal) ui::application().createForm(F_PesquisaGlobal);
    db::Query& q = *F_PesquisaGlobal->Query;
    q.close();
    q.setSql(sql);
    vincula(q, valores);
    F_PesquisaGlobal->ResultField = resultado;
    F_PesquisaGlobal->WordSearch = true;
    return F_PesquisaGlobal->Open();
}

// Keeps its own dialog, separate from the one of PesquisaPalavra. Here the result column, field,
// operator and style travel as arguments of Open, so only the query is prepared beforehand.
core::Variant PesquisaPalavra2(const std::string& sql, const Vinculos& valores, int resultado, int campo,
                               int operador) {
    if (!F_PesquisaGlobal2) ui::application().createForm(F_PesquisaGlobal2);
    // The dialog wraps the statement; parameters keep their values by name
    // when the text around them changes, so they are bound on the bare text.
    db::Query& q = *F_PesquisaGlobal2->Query1;
    q.close();
    q.setSql(sql);
    vincula(q, valores);
    return F_PesquisaGlobal2->Open(sql, resultado, campo, operador, pgWordSearch);
}

ui::Label* Rotulo(ui::Component* dono, ui::WinControl* pai, const std::string& nome, const std::string& texto, int x,
                  int y, int largura) {
    auto* l = construcao::Cria<ui::Label>(dono, pai, nome, texto);
    l->setBounds(x, y, largura, 14);
    return l;
}

// Unlike construcao::CampoLigado, this adds no label and no offset: `y` is the top of the edit. A
// Rotulo at y = 8 and an Edit at y = 24 give the same spacing as that function.
ui::data::DBEdit* Edit(ui::Component* dono, ui::WinControl* pai, const std::string& nome, db::DataSource* fonte,
                       const std::string& campo, int x, int y, int largura) {
    auto* e = construcao::Cria<ui::data::DBEdit>(dono, pai, nome);
    e->setBounds(x, y, largura, 21);
    e->setTabStop(true);
    e->setDataSource(fonte);
    e->setDataField(campo);
    return e;
}

// The height is fixed at 14, the same as Rotulo, so a description and a label given the same `y`
// line up.
ui::data::DBText* Texto(ui::Component* dono, ui::WinControl* pai, const std::string& nome, db::DataSource* fonte,
                        const std::string& campo, int x, int y, int largura) {
    auto* t = construcao::Cria<ui::data::DBText>(dono, pai, nome);
    t->setBounds(x, y, largura, 14);
    t->setDataSource(fonte);
    t->setDataField(campo);
    return t;
}

// At 21 high it matches Edit, so both take the same `y`; beside an edit at x = 10 that is 80 wide,
// the button starts at 90 or later. The hint only mentions F3: the screen has to bind both the
// click and the key.
ui::SpeedButton* BotaoPesquisa(ui::Component* dono, ui::WinControl* pai, const std::string& nome, int x, int y) {
    auto* b = construcao::Botao(dono, pai, nome, "...");
    b->setBounds(x, y, 22, 21);
    b->setHint("Pesquisa (F3)");
    return b;
}

} // namespace custos
