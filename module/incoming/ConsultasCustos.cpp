/*
 * Gives the cost screens their shared lookups, searches, field writes, refusals and control
 * builders. An account lookup runs through AbreConta, which binds and opens the caller's query,
 * and LeConta, which copies the row into a ContaDoEmpenho. Existe and PrimeiroValor create a query
 * for each call instead, while the two search functions load their statement into a global dialog
 * that is created on first use and then kept.
 */
#include "ConsultasCustos.h"

#include "Construcao.h"

#include "U_PesquisaGlobal.h"
#include "U_PesquisaGlobal2.h"
#include "db/field.h"
#include "core/errors.h"
#include "core/utf.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace custos {

// POSSUI_OBJETO_CUSTO is a count, and CODIGO_OBJETO_CUSTO is filled only when that count is 1:
// with 0 or 3 listed objects the CASE gives null, and the LEFT JOIN still keeps the account, with
// a null DESCRICAO. An account matches when it belongs to the given company or to one that lists
// it as a branch. Several rows can match, so the ORDER BY settles which one LeConta reads.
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

const char* const MsgObjetoNaoPermitido = "Objeto Custo não cadastrado ou não permitido para o usuário!";
const char* const MsgObjetoInativo = "Objeto de Custo não esta Ativo!!";

namespace {

int inteiro(db::Query& q, const char* campo) { return Inteiro(q.fieldByName(campo).value()); }

// Binds by name and skips names the statement does not have, so one list can serve different
// statements. A parameter missing from the list keeps the value it had.
void vincula(db::Query& q, const Vinculos& valores) {
    for (const auto& [nome, valor] : valores)
        if (db::Param* p = q.params().find(nome)) p->setValue(valor);
}

} // namespace

// The message and the focus change come before core::abort because nothing after that call is
// meant to run. A null edit only skips the focus step.
void Recusa(ui::WinControl* edit, const std::string& texto) {
    ui::messageDlg(texto, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
    if (edit && edit->canFocus()) edit->setFocus();
    core::abort();
}

bool Vazio(const ui::WinControl* edit) { return core::trim(edit->text()).empty(); }

// Null counts as 0, so callers cannot tell a missing number from a stored zero.
int Inteiro(const core::Variant& v) { return v.isNull() ? 0 : v.toInt(); }

// Writes to read-only fields too, by lifting the flag for the moment of the write. The flag is put
// back on both paths, also when the write throws. A field the dataset does not have is ignored,
// and null clears the field.
void PoeCampo(db::DataSet& d, const char* campo, const core::Variant& v) {
    db::Field* f = d.findField(campo);
    if (!f) return;
    const bool so = f->readOnly();
    f->setReadOnly(false);
    try {
        if (v.isNull()) f->clear();
        else f->setValue(v);
    } catch (...) {
        f->setReadOnly(so);
        throw;
    }
    f->setReadOnly(so);
}

// A closed or empty query gives a default ContaDoEmpenho with achou not set here. The flags turn
// null into 0, while the codes stay variants so that null remains distinct from 0.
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

// The query is closed first so that open runs the statement with the new values rather than
// keeping the previous account's rows.
ContaDoEmpenho AbreConta(db::Query& q, double codigoEmpenho, const core::Variant& empresa) {
    q.close();
    q.paramByName("CODIGO_EMPENHO").setAsFloat(codigoEmpenho);
    q.paramByName("CODIGO_EMPRESA").setValue(empresa);
    q.open();
    return LeConta(q);
}

std::unique_ptr<db::Query> NovaConsulta(const std::string& nome, const char* sql) {
    auto q = std::make_unique<db::Query>(nome);
    q->setDatabaseName("Data_Base");
    q->setSql(sql);
    return q;
}

bool Existe(const char* sql, const Vinculos& valores) {
    auto q = NovaConsulta("Q_Verifica", sql);
    vincula(*q, valores);
    q->open();
    return !q->isEmpty();
}

// An empty result means either no row or a null column; use Existe where the difference matters.
core::Variant PrimeiroValor(const char* sql, const Vinculos& valores, const std::string& coluna) {
    auto q = NovaConsulta("Q_Verifica", sql);
    vincula(*q, valores);
    q->open();
    if (q->isEmpty()) return {};
    return q->fieldByName(coluna).value();
}

// The dialog is shared between searches, so the statement, ResultField and WordSearch are all set
// again before Open; otherwise the previous search's settings would apply.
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

// Unlike PesquisaPalavra, the options go to Open as arguments, together with the bare statement,
// and are not set on the dialog beforehand.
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

ui::data::DBEdit* Edit(ui::Component* dono, ui::WinControl* pai, const std::string& nome, db::DataSource* fonte,
                       const std::string& campo, int x, int y, int largura) {
    auto* e = construcao::Cria<ui::data::DBEdit>(dono, pai, nome);
    e->setBounds(x, y, largura, 21);
    e->setTabStop(true);
    e->setDataSource(fonte);
    e->setDataField(campo);
    return e;
}

ui::data::DBText* Texto(ui::Component* dono, ui::WinControl* pai, const std::string& nome, db::DataSource* fonte,
                        const std::string& campo, int x, int y, int largura) {
    auto* t = construcao::Cria<ui::data::DBText>(dono, pai, nome);
    t->setBounds(x, y, largura, 14);
    t->setDataSource(fonte);
    t->setDataField(campo);
    return t;
}

// At 21 high it lines up with an Edit placed at the same y. The "..." caption is also how the
// robot walk recognises a search button.
ui::SpeedButton* BotaoPesquisa(ui::Component* dono, ui::WinControl* pai, const std::string& nome, int x, int y) {
    auto* b = construcao::Botao(dono, pai, nome, "...");
    b->setBounds(x, y, 22, 21);
    b->setHint("Pesquisa (F3)");
    return b;
}

} // namespace custos
