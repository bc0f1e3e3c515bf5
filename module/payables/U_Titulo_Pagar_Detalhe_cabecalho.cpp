// The title detail's header pickers and exits, the charge fields of its
// "Documento" tab, the title's currency (exchange closing, today's rate, the
// currency panels), its collection location and permitted company, and the
// minimum term checked on closing.
#include "U_Titulo_Pagar_Detalhe.h"

#include "CamposTitulo.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/field.h"
#include "framework/ConsultaModulo.h"
#include "framework/U_PesquisaGlobal.h"
#include "framework/U_PesquisaGlobal5.h"
#include "payables/EncargosTitulo.h"
#include "payables/Titulo.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"

namespace {

using campos_titulo::numero;
using campos_titulo::texto;
// Empty result for Null or blank text, so "not set" stays distinct from code 0; a fraction is cut,
// 3.9 giving 3. The currency comparisons below rely on that distinction.
std::optional<int> inteiro(const core::Variant& v) {
    if (v.isNull() || v.toString().empty()) return std::nullopt;
    return static_cast<int>(v.toDouble());
}
using campos_titulo::data;
// Does nothing when the data set lacks the field. It does not open an edit either, so callers make
// sure the row is in edit or insert mode first.
void poe(db::DataSet& d, const char* campo, const core::Variant& v) {
    if (db::Field* f = d.findField(campo)) f->setValue(v);
}
// Empties the field to Null rather than to zero or blank; like poe, it skips a field the data set
// lacks and leaves the edit mode to the caller.
void limpa(db::DataSet& d, const char* campo) {
    if (db::Field* f = d.findField(campo)) f->clear();
}

// Parameters go by position: the SQL names them :1, :2 and so on, and valores[0] is bound to "1".
// The query comes back already open and belongs to the caller, so any field reference taken from
// it must not outlive the returned pointer.
std::unique_ptr<db::Query> consulta(const std::string& sql, const std::vector<core::Variant>& valores) {
    auto q = std::make_unique<db::Query>("Q_Detalhe");
    framework::NaConexaoModulo(*q);
    q->setSql(sql);
    for (std::size_t i = 0; i < valores.size(); ++i) q->paramByName(std::to_string(i + 1)).setValue(valores[i]);
    q->open();
    return q;
}
// Null means either no row or a Null first column, and the caller cannot tell which. That makes it
// usable as an existence test when the selected column is a constant or a key, as the permitted
// company and conversion checks do.
core::Variant valorDe(const std::string& sql, const std::vector<core::Variant>& valores) {
    auto q = consulta(sql, valores);
    return q->isEmpty() ? core::Variant() : q->field(0).value();
}

// Enabling and background go together, so a closed field also looks closed.
void cor(ui::WinControl* c, bool habilitado) {
    c->setEnabled(habilitado);
    c->setColor(habilitado ? ui::clWindow : ui::clBtnFace);
}
// Tolerates a missing control and one that cannot take focus at the moment, for example on a
// hidden page, so handlers can call it without testing.
void foca(ui::WinControl* c) {
    if (c && c->canFocus()) c->setFocus();
}

// The search dialog of the "5" kind (word search, the first column offered).
core::Variant pesquisa5(ui::Component* dono, const std::string& sql, int resultado, const std::string& ordem) {
    // `resultado` is the position, counted from one, of the column handed back. It has to match
    // the column order of each SELECT below.
    return PesquisaGlobal5Unica(dono, sql, resultado, 1, 1, pgWordSearch, ordem);
}
// The first search dialog: `sql` compares a column with :WordSearch; the
// other parameters are bound by name.
core::Variant pesquisa1(ui::Component* dono, const std::string& sql, int resultado,
                        const std::vector<std::pair<std::string, core::Variant>>& parametros = {}) {
    return PesquisaGlobalUnica(dono, sql, resultado, true, parametros);
}

// The code is the first column here, so its callers ask for result 1; the supplier, bank, index
// and kind searches have the code second and ask for 2. Reordering the columns means changing
// those numbers too.
const char* const SQL_PesquisaEmpresa =
    "SELECT E.CODIGO_EMPRESA \"Código Empresa\", E.RAZAO_SOCIAL \"Razão Social\" FROM VELTA.EMPRESAS_PERMITIDAS E";
// Lists just the kinds granted to the user through ESPECIE_TITULO_USUARIO. U.USUARIO is compared
// as stored, which is why the caller binds the user name trimmed and in upper case.
const char* const SQL_PesquisaEspecie = R"SQL(SELECT E.DESCRICAO "Descrição", E.CODIGO_ESPECIE "Código"
  FROM VELTA_FIN.ESPECIE_TITULO E
 WHERE UPPER(E.DESCRICAO) LIKE :WordSearch
   AND EXISTS (SELECT 1 FROM VELTA_FIN.ESPECIE_TITULO_USUARIO U
                WHERE U.SEQUENCIAL_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO AND U.USUARIO = :USUARIO)
 ORDER BY E.DESCRICAO)SQL";
// A Null SITUACAO counts as active. Blocked suppliers are left out of this list, while
// SQL_Fornecedor still finds them when their code is typed.
const char* const SQL_PesquisaFornecedor = R"SQL(SELECT V.NOME "Nome", F.CODIGO_FORNECEDOR "Código", F.CGC "CNPJ",
       V.FANTASIA "Nome Fantasia"
  FROM VELTA_MAT.FORNECEDOR F JOIN VELTA_VEN.V_ENTIDADE V ON V.ID_ENTIDADE = F.ID_ENTIDADE
 WHERE NVL(F.SITUACAO, 'A') = 'A')SQL";
const char* const SQL_PesquisaBanco =
    "SELECT NOME \"Banco\", CODIGO_BANCO \"Código\" FROM VELTA_FIN.BANCO WHERE UPPER(NOME) LIKE :WordSearch ORDER BY NOME";
const char* const SQL_PesquisaIndice = "SELECT DESCRICAO \"Descricao\", CODIGO_INDICE \"Código\" FROM VELTA_FIN.INDICE "
                                       "WHERE UPPER(DESCRICAO) LIKE :WordSearch ORDER BY DESCRICAO";
// The enrolments of a company: enrolment, its series, the series' course and
// the course's company, which is bound.
const char* const SQL_PesquisaMatricula =
    "SELECT M.ID_MATRICULA \"Matricula\", M.ANO \"Ano\", M.NUMERO_MATRICULA \"Código\", "
    "M.NOME_ALUNO \"Aluno\", M.SITUACAO \"Situação\"\n"
    "  FROM VELTA_ACAD.MATRICULA M JOIN VELTA_ACAD.SERIE S ON S.ID_SERIE = M.ID_SERIE\n"
    "  JOIN VELTA_ACAD.CURSO C ON C.ID_CURSO = S.ID_CURSO\n"
    " WHERE C.CODIGO_EMPRESA = :EMPRESA\n"
    " ORDER BY M.NOME_ALUNO, M.ANO";

// The register's active suppliers; a blocked one is found so that its
// situation can refuse it.
const char* const SQL_Fornecedor = R"SQL(SELECT F.RAZAO_SOCIAL, F.CGC, F.TIPO_PESSOA, F.ID_ENTIDADE,
       VELTA_MAT.SITUACAO_FORNECEDOR(F.CODIGO_FORNECEDOR) AS SITUACAO
  FROM VELTA_MAT.FORNECEDOR F
 WHERE F.CODIGO_FORNECEDOR = :1 AND NVL(F.SITUACAO, 'A') IN ('A', 'B'))SQL";

// Upper case on both sides makes the user match whatever its letter case. BuscaLocalCobranca reads
// the two columns by position: the location's code first, its name second.
const char* const SQL_LocalCobranca = R"SQL(SELECT P.CODIGO_EMPRESA_LOCAL, E.RAZAO_SOCIAL
  FROM VELTA_FIN.PARAMETRO_LOCAL_COBRANCA P JOIN VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA_LOCAL
 WHERE P.CODIGO_EMPRESA = :1 AND UPPER(P.USUARIO) = UPPER(:2))SQL";

// MIN without grouping yields one row even when nothing matches, and NVL turns that Null into -1,
// meaning no minimum is set. Cost lines whose minimums are 10 and 5 give 5, the smallest.
const char* const SQL_MinimoEmpenho = R"SQL(SELECT NVL(MIN(PE.DIAS_MINIMO_VENCIMENTO), -1)
  FROM VELTA_FIN.PARAMETROS_EMPENHO PE JOIN VELTA_FIN.PARAMETROS P ON P.ID_PARAMETRO = PE.ID_PARAMETRO
 WHERE P.CODIGO_EMPRESA = :1
   AND PE.CODIGO_EMPENHO IN (SELECT C.CODIGO_EMPENHO FROM VELTA_FIN.CUSTO_TITULO_PAGAR C
                              WHERE C.SEQUENCIAL_TITULO_PAGAR = :2))SQL";

// Takes a snapshot of the charge fields for a rule to work on. VALOR and JUROS_MULTA are inputs:
// gravaEncargos does not write them back, so a rule that changed them would have no effect on the
// row.
Pagar::Encargos leEncargos(const db::DataSet& r) {
    Pagar::Encargos e;
    e.valor = numero(r, "VALOR");
    e.multa = numero(r, "MULTA");
    e.jurosMulta = numero(r, "JUROS_MULTA");
    e.moraDiaria = numero(r, "MORA_DIARIA");
    e.jurosMora = numero(r, "JUROS_MORA");
    e.valorJuros = numero(r, "VALOR_JUROS");
    e.desconto = numero(r, "DESCONTO");
    e.descontoDiario = numero(r, "DESCONTO_DIARIO");
    return e;
}
// Writes only what a rule changed, so an untouched Null stays Null.
void gravaEncargos(db::DataSet& r, const Pagar::Encargos& antes, const Pagar::Encargos& depois) {
    auto poeSeMudou = [&r](const char* campo, double a, double d) {
        // Exact comparison of doubles is enough, because `depois` starts as a copy of `antes` and
        // an amount no rule touched is the very same value.
        if (a != d)
            if (db::Field* f = r.findField(campo)) f->setAsFloat(d);
    };
    poeSeMudou("MULTA", antes.multa, depois.multa);
    poeSeMudou("MORA_DIARIA", antes.moraDiaria, depois.moraDiaria);
    poeSeMudou("JUROS_MORA", antes.jurosMora, depois.jurosMora);
    poeSeMudou("VALOR_JUROS", antes.valorJuros, depois.valorJuros);
    poeSeMudou("DESCONTO", antes.desconto, depois.desconto);
    poeSeMudou("DESCONTO_DIARIO", antes.descontoDiario, depois.descontoDiario);
    // The discount date is not part of the snapshot, so the rule asks for its removal through a
    // flag instead of through a changed value.
    if (depois.limpaDataDesconto) limpa(r, "DATA_DESCONTO");
}

} // namespace

// Connects the buttons and edits to their handlers. It has to run before the user reaches the
// header, and it replaces any OnClick or OnExit those controls already had.
void TF_Titulo_Pagar_Detalhe::LigaCabecalho() {
    // The lambda stored in the control keeps `this` and the member pointer by value, so the form
    // must outlive the events of its controls.
    auto saida = [this](ui::WinControl* c, void (TF_Titulo_Pagar_Detalhe::*m)(ui::Component*)) {
        c->OnExit = [this, m](ui::Component* s) { (this->*m)(s); };
    };
    auto clique = [this](ui::SpeedButton* b, void (TF_Titulo_Pagar_Detalhe::*m)(ui::Component*)) {
        b->OnClick = [this, m](ui::Component* s) { (this->*m)(s); };
    };
    clique(b_Empresa, &TF_Titulo_Pagar_Detalhe::b_EmpresaClick);
    clique(B_Local, &TF_Titulo_Pagar_Detalhe::B_LocalClick);
    clique(B_Especie, &TF_Titulo_Pagar_Detalhe::B_EspecieClick);
    clique(b_Fornecedor, &TF_Titulo_Pagar_Detalhe::b_FornecedorClick);
    clique(b_Banco, &TF_Titulo_Pagar_Detalhe::b_BancoClick);
    clique(b_indice, &TF_Titulo_Pagar_Detalhe::b_indiceClick);
    clique(b_Matricula, &TF_Titulo_Pagar_Detalhe::b_MatriculaClick);
    saida(DBEdit20, &TF_Titulo_Pagar_Detalhe::DBEdit20Exit);
    saida(DBEdit13, &TF_Titulo_Pagar_Detalhe::DBEdit13Exit);
    saida(DBEdit2, &TF_Titulo_Pagar_Detalhe::DBEdit2Exit);
    saida(DBEdit10, &TF_Titulo_Pagar_Detalhe::DBEdit10Exit);
    saida(DBEdit4, &TF_Titulo_Pagar_Detalhe::DBEdit4Exit);
    saida(DBEdit7, &TF_Titulo_Pagar_Detalhe::DBEdit7Exit);
    // DBEdit3 shares DBEdit7's handler, so leaving either one regenerates the cost and
    // recalculates penalty, interest and currency amounts.
    saida(DBEdit3, &TF_Titulo_Pagar_Detalhe::DBEdit7Exit);
    saida(dbMultaPerc, &TF_Titulo_Pagar_Detalhe::dbMultaPercExit);
    saida(DBEdit8, &TF_Titulo_Pagar_Detalhe::DBEdit8Exit);
    // The discount limit date runs the same check as DBEdit8, since that handler compares the
    // discount date with the due date.
    saida(DBDateEdit4, &TF_Titulo_Pagar_Detalhe::DBEdit8Exit);
    saida(dbMoraPerc, &TF_Titulo_Pagar_Detalhe::dbMoraPercExit);
    saida(DBEdit12, &TF_Titulo_Pagar_Detalhe::DBEdit12Exit);
    saida(DBEdit9, &TF_Titulo_Pagar_Detalhe::DBEdit9Exit);
    saida(DBEdit16, &TF_Titulo_Pagar_Detalhe::DBEdit16Exit);
    saida(DBEditDesconto, &TF_Titulo_Pagar_Detalhe::DBEditDescontoExit);
    saida(DBComboBox1, &TF_Titulo_Pagar_Detalhe::DBComboBox1Exit);
    saida(dbEdtTaxaBoleto, &TF_Titulo_Pagar_Detalhe::dbEdtTaxaBoletoExit);
    saida(DBDateEdit2, &TF_Titulo_Pagar_Detalhe::DBDateEdit2Exit);
}

// ---- pickers -----------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::escreveEscolha(ui::data::DBEdit* edit, const char* campo, const core::Variant& valor,
                                             void (TF_Titulo_Pagar_Detalhe::*saida)(ui::Component*)) {
    // Null means nothing was picked: the row is left alone and is not put into edit mode.
    if (valor.isNull()) return;
    db::DataSet& r = *lista_->Q_TituloPagar;
    // The edit must be open before the exit handler runs, because the exits return early on a row
    // that is not being edited. Calling the handler directly puts a picked code through the same
    // checks and name lookup as a typed one.
    if (!r.isEditing()) r.edit();
    r.fieldByName(campo).setValue(valor);
    (this->*saida)(edit);
}

void TF_Titulo_Pagar_Detalhe::b_EmpresaClick(ui::Component*) {
    foca(DBEdit20);
    escreveEscolha(DBEdit20, "CODIGO_EMPRESA", pesquisa5(this, SQL_PesquisaEmpresa, 1, ""),
                   &TF_Titulo_Pagar_Detalhe::DBEdit20Exit);
}
void TF_Titulo_Pagar_Detalhe::B_LocalClick(ui::Component*) {
    foca(DBEdit13);
    escreveEscolha(DBEdit13, "CODIGO_EMPRESA_LOCAL", pesquisa5(this, SQL_PesquisaEmpresa, 1, ""),
                   &TF_Titulo_Pagar_Detalhe::DBEdit13Exit);
}
// The user is normalised here to suit the comparison in SQL_PesquisaEspecie, which does not change
// the case of the stored name.
void TF_Titulo_Pagar_Detalhe::B_EspecieClick(ui::Component*) {
    foca(DBEdit15);
    escreveEscolha(DBEdit15, "CODIGO_ESPECIE",
                   pesquisa1(this, SQL_PesquisaEspecie, 2,
                             {{"USUARIO", core::Variant(core::upper(core::trim(Funcoes::UsuarioAtual())))}}),
                   &TF_Titulo_Pagar_Detalhe::DBEdit15Exit);
}
void TF_Titulo_Pagar_Detalhe::b_FornecedorClick(ui::Component*) {
    foca(DBEdit2);
    escreveEscolha(DBEdit2, "CODIGO_FORNECEDOR", pesquisa5(this, SQL_PesquisaFornecedor, 2, ""),
                   &TF_Titulo_Pagar_Detalhe::DBEdit2Exit);
}
void TF_Titulo_Pagar_Detalhe::b_BancoClick(ui::Component*) {
    foca(DBEdit10);
    escreveEscolha(DBEdit10, "CODIGO_BANCO", pesquisa1(this, SQL_PesquisaBanco, 2),
                   &TF_Titulo_Pagar_Detalhe::DBEdit10Exit);
}
void TF_Titulo_Pagar_Detalhe::b_indiceClick(ui::Component*) {
    foca(DBEdit4);
    escreveEscolha(DBEdit4, "CODIGO_INDICE", pesquisa1(this, SQL_PesquisaIndice, 2),
                   &TF_Titulo_Pagar_Detalhe::DBEdit4Exit);
}
void TF_Titulo_Pagar_Detalhe::b_MatriculaClick(ui::Component*) {
    // The search is limited to the company now in the row, so the company should be filled in
    // first. The value returned is ID_MATRICULA, the first column, not the number shown as
    // "Código".
    const core::Variant m = PesquisaGlobal5Unica(this, SQL_PesquisaMatricula, 1, 1, 1, pgWordSearch, "",
                                                 {{"EMPRESA", core::Variant(numero(Linha(), "CODIGO_EMPRESA"))}});
    if (m.isNull()) return;
    db::DataSet& r = Linha();
    if (!r.isEditing()) r.edit();
    // The id is stored as text in DOCUMENTO. No exit handler follows, so nothing else in the row
    // is derived from it.
    r.fieldByName("DOCUMENTO").setAsString(m.toString());
}

// ---- header exits ---------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::VerificaEmpresaPermitida(int codigo, ui::WinControl* controle) {
    // CODIGO_EMPRESA is the column being matched, so a Null result can only mean that no row was
    // found.
    if (!valorDe("SELECT CODIGO_EMPRESA FROM VELTA.EMPRESAS_PERMITIDAS WHERE CODIGO_EMPRESA = :1",
                 {core::Variant(codigo)}).isNull())
        return;
    // Focus goes back to the field before the exception, which also ends the calling exit handler:
    // no name or collection location is looked up for a refused company.
    foca(controle);
    throw core::Exception("Empresa não permitida!");
}

void TF_Titulo_Pagar_Detalhe::DBEdit20Exit(ui::Component*) {
    db::DataSet& r = Linha();
    const std::string codigo = core::trim(DBEdit20->text());
    // The exits also fire while the user just moves through a title being viewed; without this
    // test the lookups would write to a row that is not open for editing.
    if (codigo.empty() || !r.isEditing()) return;
    const int empresa = static_cast<int>(numero(r, "CODIGO_EMPRESA"));
    VerificaEmpresaPermitida(empresa, DBEdit20);
    // Runs after the permission check and reads the company from the row, so the default location
    // belongs to the company just entered.
    BuscaLocalCobranca();
    poe(r, "RAZAO_SOCIAL_EMPRESA",
        valorDe("SELECT RAZAO_SOCIAL FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1", {core::Variant(empresa)}));
}

void TF_Titulo_Pagar_Detalhe::DBEdit13Exit(ui::Component*) {
    db::DataSet& r = Linha();
    if (core::trim(DBEdit13->text()).empty() || !r.isEditing()) return;
    const int local = static_cast<int>(numero(r, "CODIGO_EMPRESA_LOCAL"));
    VerificaEmpresaPermitida(local, DBEdit13);
    // When the company has no register entry the lookup gives Null, which replaces the name of the
    // previous location.
    poe(r, "RAZAO_SOCIAL_LOCAL",
        valorDe("SELECT RAZAO_SOCIAL FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1", {core::Variant(local)}));
}

void TF_Titulo_Pagar_Detalhe::DBEdit2Exit(ui::Component*) {
    db::DataSet& r = Linha();
    if (core::trim(DBEdit2->text()).empty() || !r.isEditing()) return;
    auto q = consulta(SQL_Fornecedor, {core::Variant(numero(r, "CODIGO_FORNECEDOR"))});
    // A code that is not found, or whose SITUACAO is neither A, B nor Null, clears the name and
    // ends without a message.
    if (q->isEmpty()) {
        limpa(r, "RAZAO_SOCIAL_FORNECEDOR");
        return;
    }
    poe(r, "RAZAO_SOCIAL_FORNECEDOR", q->fieldByName("RAZAO_SOCIAL").value());
    poe(r, "CGC_FORNECEDOR", q->fieldByName("CGC").value());
    poe(r, "TIPO_PESSOA_FORNECEDOR", q->fieldByName("TIPO_PESSOA").value());
    const db::Field& entidade = q->fieldByName("ID_ENTIDADE");
    // The entity test is skipped when the supplier has no ID_ENTIDADE; a result of 0 is taken as
    // inactive.
    if (!entidade.isNull() && Funcoes::EntidadeAtiva(entidade.asFloat()) == 0) {
        ui::messageDlg("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ",
                       ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        // The user has already been told the reason, so abort simply stops the handler and
        // whatever called it, such as the picker.
        core::abort();
    }
    // This SITUACAO is the result of the database function SITUACAO_FORNECEDOR, not the table
    // column of the same name that the WHERE clause filters on.
    if (q->fieldByName("SITUACAO").asString() == "B") {
        ui::messageBox("Não é possível realizar esta operação com um fornecedor bloqueado", "Fornecedor bloqueado",
                       ui::MB_OK | ui::MB_ICONWARNING);
        foca(DBEdit2);
        core::abort();
    }
}

void TF_Titulo_Pagar_Detalhe::DBEdit10Exit(ui::Component*) {
    db::DataSet& r = Linha();
    if (core::trim(DBEdit10->text()).empty() || !r.isEditing()) return;
    poe(r, "NOME_BANCO",
        valorDe("SELECT NOME FROM VELTA_FIN.BANCO WHERE CODIGO_BANCO = :1", {core::Variant(numero(r, "CODIGO_BANCO"))}));
}

// ---- currency -----------------------------------------------------------------------

std::optional<int> TF_Titulo_Pagar_Detalhe::MoedaConfigurada(const char* coluna) const {
    // Gives an empty value when the configuration column is unset, so callers can tell a missing
    // currency from code 0.
    return inteiro(Funcoes::LeConfiguracao(coluna));
}

// Decides whether the exchange closing panel applies to the title's currency and, when it does
// not, removes the closing data from the row. It can therefore change the title, not just the
// screen.
void TF_Titulo_Pagar_Detalhe::ExibeFechamentoCambio() {
    std::optional<int> nacional;
    // Separates "configuration row read, currency Null", which still goes to the rule, from "no
    // row or failed query", which hides the panel.
    bool lida = false;
    try {
        auto q = consulta("SELECT /*PRG #4044*/ MOEDA_NACIONAL FROM VELTA.CONFIG_VELTA", {});
        if (!q->isEmpty()) {
            lida = true;
            nacional = inteiro(q->field(0).value());
        }
    } catch (const core::Exception&) {
        // A failed read is treated as no configuration, so the form goes on displaying the title
        // instead of stopping on an error.
        lida = false;
    }
    db::DataSet& r = Linha();
    const bool mostra = lida && Pagar::MostraFechamentoCambio(nacional, inteiro(r.fieldByName("CODIGO_INDICE").value()));
    pnlFechamentoCambio->setVisible(mostra);
    if (mostra || !r.active() || r.isEmpty()) return;
    // Hidden: the title keeps no exchange closing. A title shown read-only is
    // left as stored.
    if (!AtivaOuDesativa && !r.isEditing()) return;
    const bool temFechamento = data(r, "DATA_FECHAMENTO_CAMBIO") || numero(r, "VALOR_FECHAMENTO_CAMBIO") != 0;
    // With nothing to clear, no edit is opened, so just displaying such a title does not leave it
    // in edit mode.
    if (!temFechamento && !r.isEditing()) return;
    if (!r.isEditing()) r.edit();
    limpa(r, "DATA_FECHAMENTO_CAMBIO");
    // A Null amount becomes 0 as well, but a stored 0 is not written again.
    if (db::Field* f = r.findField("VALOR_FECHAMENTO_CAMBIO"); f && (f->isNull() || f->asFloat() != 0)) f->setAsFloat(0);
}

std::string TF_Titulo_Pagar_Detalhe::CifraMoeda(double codigo) {
    // An unknown currency gives an empty caption rather than an error.
    const core::Variant v =
        valorDe("SELECT CIFRA FROM VELTA_FIN.INDICE WHERE CODIGO_INDICE = :1", {core::Variant(codigo)});
    return v.isNull() ? std::string() : v.toString();
}

double TF_Titulo_Pagar_Detalhe::ValorIndice(double indice) {
    // The rate is asked for the database server's date with the time cut off, so a wrong
    // workstation clock does not change it.
    auto q = consulta("SELECT VELTA_FIN.VALOR_INDICE(:1, :2) FROM DUAL",
                      {core::Variant(indice), core::Variant::dateTime(core::dateOf(Funcoes::DataHoraServidor()))});
    // No rate (no row, or none at the date): amounts stay unconverted.
    if (q->isEmpty() || q->field(0).isNull()) return 1;
    return q->field(0).asFloat();
}

// The layout itself is decided by Pagar::DisposicaoPaineisMoeda; here it is only applied. A
// position without left or width keeps the panel's current one, so the outcome may depend on the
// layout applied before.
void TF_Titulo_Pagar_Detalhe::ExibePaineisMoeda(bool estrangeira) {
    const Pagar::DisposicaoMoeda d = Pagar::DisposicaoPaineisMoeda(estrangeira);
    auto aplica = [](ui::Panel* p, const Pagar::PosicaoPainel& pos, bool frente) {
        if (!p) return;
        p->setVisible(pos.visivel);
        if (pos.esquerda) p->setLeft(*pos.esquerda);
        if (pos.largura) p->setWidth(*pos.largura);
        if (frente && pos.visivel) p->bringToFront();
    };
    // The legend is not brought forward, so it cannot cover the three currency panels.
    aplica(pLegenda, d.legenda, false);
    aplica(pCotacao, d.cotacao, d.trazParaFrente);
    aplica(pMoedaEstrangeira, d.estrangeira, d.trazParaFrente);
    aplica(pMoedaNacional, d.nacional, d.trazParaFrente);
    // Alone, the national panel takes no more than the tab leaves room for.
    if (pMoedaNacional && !estrangeira) {
        // With a client width of 800 and the panel at 500, 800 - 8 - 500 leaves 292, and a panel
        // 350 wide shrinks to 292. When no room is left at all the width stays as it is, which
        // avoids a zero or negative width.
        const int livre = clientWidth() - 8 - pMoedaNacional->left();
        if (livre > 0 && livre < pMoedaNacional->width()) pMoedaNacional->setWidth(livre);
    }
}

// Only shows or hides the label and its text. The quotation text itself is written by DBEdit4Exit,
// which uses the same rule, so the two conditions must stay alike.
void TF_Titulo_Pagar_Detalhe::MostraCotacaoDia() {
    db::DataSet& r = Linha();
    const std::optional<int> indice = inteiro(r.fieldByName("CODIGO_INDICE").value());
    const bool mostra = Pagar::MostraCotacaoDia(indice, MoedaConfigurada("MOEDA_NACIONAL"),
                                                MoedaConfigurada("MOEDA_ESTRANGEIRA1"));
    LabelCotacaoDia->setVisible(mostra);
    DBTextCotacaoDia->setVisible(mostra);
}

bool TF_Titulo_Pagar_Detalhe::TemLocalCobrancaPadrao() const {
    const db::DataSet& r = Linha();
    // The origin is tested first, so the database is queried just for titles of origin M.
    return texto(r, "ORIGEM") == "M" &&
           !consulta(SQL_LocalCobranca, {core::Variant(numero(r, "CODIGO_EMPRESA")),
                                         core::Variant(Funcoes::UsuarioAtual())})->isEmpty();
}

void TF_Titulo_Pagar_Detalhe::BuscaLocalCobranca() {
    db::DataSet& r = Linha();
    // For any other origin neither the row nor the enabled state of the location field is touched.
    if (texto(r, "ORIGEM") != "M") return;
    auto q = consulta(SQL_LocalCobranca,
                      {core::Variant(numero(r, "CODIGO_EMPRESA")), core::Variant(Funcoes::UsuarioAtual())});
    // Without a default for this company and user, the location is opened for free choice; this
    // also undoes a lock left by the previous company.
    if (q->isEmpty()) {
        cor(DBEdit13, true);
        B_Local->setEnabled(true);
        return;
    }
    // A row shown read-only is not written.
    if (r.isEditing() && (r.state() == db::DataSetState::Insert || numero(r, "CODIGO_EMPRESA_LOCAL") == 0)) {
        r.fieldByName("CODIGO_EMPRESA_LOCAL").setValue(q->field(0).value());
        poe(r, "RAZAO_SOCIAL_LOCAL", q->field(1).value());
    }
    // The location is locked whenever a default exists, even if the row kept another value or was
    // not written.
    cor(DBEdit13, false);
    B_Local->setEnabled(false);
}

void TF_Titulo_Pagar_Detalhe::DBEdit4Exit(ui::Component*) {
    db::DataSet& r = Linha();
    if (r.isEditing()) {
        // An empty currency gives a warning and returns the focus, but does not stop the handler:
        // the panels below are still updated for the empty code.
        if (core::trim(DBEdit4->text()).empty()) {
            ui::messageDlg("Moeda Inválida", ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
            foca(DBEdit4);
        } else {
            poe(r, "DESCRICAO_INDICE",
                Funcoes::BuscaCampo("VELTA_FIN.INDICE", "DESCRICAO", "CODIGO_INDICE", "",
                                    r.fieldByName("CODIGO_INDICE").value()));
        }
        // Penalty, interest, expenses and rebate take the format of VALOR, so that the amounts are
        // shown alike after a currency change.
        if (const db::Field* valor = r.findField("VALOR"))
            for (const char* c : {"MULTA", "MORA_DIARIA", "DESPESAS", "ABATIMENTO"})
                if (db::Field* f = r.findField(c)) f->setDisplayFormat(valor->displayFormat());
    }
    const std::optional<int> indice = inteiro(r.fieldByName("CODIGO_INDICE").value());
    const std::optional<int> nacional = MoedaConfigurada("MOEDA_NACIONAL");
    // `indice` is dereferenced inside without a test of its own, so the rule must be false for an
    // empty currency. The editing test is needed because COTACAO_DIA is written to the row.
    if (Pagar::MostraCotacaoDia(indice, nacional, MoedaConfigurada("MOEDA_ESTRANGEIRA1")) && r.isEditing()) {
        const core::DateTime hoje = core::dateOf(Funcoes::DataHoraServidor());
        poe(r, "COTACAO_DIA", core::Variant(Pagar::TextoCotacaoDia(hoje, ValorIndice(*indice))));
    }
    MostraCotacaoDia();
    ExibeFechamentoCambio();
    // Two empty values compare equal and give the national layout; an empty title currency against
    // a configured one gives the foreign layout, with the symbol looked up for code 0.
    if (indice != nacional) {
        ExibePaineisMoeda(true);
        if (lbMoedaEstrangeira) lbMoedaEstrangeira->setCaption(CifraMoeda(indice.value_or(0)));
    } else {
        ExibePaineisMoeda(false);
    }
}

// ---- charge fields ------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::AplicaEncargo(void (*regra)(Pagar::Encargos&)) {
    // The rule works on a copy, and the difference between the two snapshots is what reaches the
    // row. Callers check that the row is being edited, since nothing here opens an edit.
    db::DataSet& r = Linha();
    const Pagar::Encargos antes = leEncargos(r);
    Pagar::Encargos depois = antes;
    regra(depois);
    gravaEncargos(r, antes, depois);
}

void TF_Titulo_Pagar_Detalhe::dbMultaPercExit(ui::Component*) {
    // With JUROS_MULTA at zero the rule is not run, so a MULTA already in the row stays. The net
    // value is recalculated in either case.
    if (Linha().isEditing() && numero(Linha(), "JUROS_MULTA") > 0) AplicaEncargo(Pagar::AplicaPercentualMulta);
    Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::DBEdit8Exit(ui::Component*) {
    db::DataSet& r = Linha();
    // Compares both dates as they stand in the row, so it gives the same answer whichever of its
    // two controls was left.
    if (Pagar::DescontoDepoisDoVencimento(data(r, "DATA_VENCIMENTO"), data(r, "DATA_DESCONTO"))) {
        ui::messageDlg(
            "ATENÇÃO: A Data Limite para o Desconto não pode ser maior que a Data de Vencimento do Título!",
            ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
        // This handler does not require an open edit, so one is opened before the offending date
        // is removed.
        if (!r.isEditing()) r.edit();
        limpa(r, "DATA_DESCONTO");
        foca(DBDateEdit4);
    }
    Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::dbMoraPercExit(ui::Component*) {
    if (!Linha().isEditing()) return;
    // Unlike the penalty, the rule also runs when the percentage is zero.
    AplicaEncargo(Pagar::AplicaPercentualMora);
    Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::DBEdit12Exit(ui::Component*) {
    if (!Linha().isEditing()) return;
    AplicaEncargo(Pagar::AplicaValorJuros);
    Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::DBEdit9Exit(ui::Component*) { Calcula_Valor_Liquido(); }

void TF_Titulo_Pagar_Detalhe::DBEdit16Exit(ui::Component*) {
    if (!Linha().isEditing()) return;
    AplicaEncargo(Pagar::AplicaDescontoDiario);
    Calcula_Valor_Liquido();
}

// The discount and its kind: a discount opens its date and kind, none closes them.
void TF_Titulo_Pagar_Detalhe::MostraDesconto(bool focaTipo) {
    // Read before the rule runs, so the controls follow the discount the user entered and not what
    // AplicaDesconto may make of it.
    const bool temDesconto = numero(Linha(), "DESCONTO") != 0;
    AplicaEncargo(Pagar::AplicaDesconto);
    DBDateEdit4->setEnabled(temDesconto);
    // True when coming from the discount amount, false when coming from its kind. Leaving the
    // amount leads to the kind, and leaving the kind leads to the date.
    if (focaTipo) {
        DBComboBox1->setEnabled(temDesconto);
        DBComboBox1->setColor(temDesconto ? ui::clWindow : ui::clBtnFace);
    }
    // The cast gives both branches of the conditional a common pointer type; the combo box and the
    // date edit are different classes.
    if (temDesconto) foca(focaTipo ? static_cast<ui::WinControl*>(DBComboBox1) : DBDateEdit4);
    else foca(DBEdit16);
    Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::DBEditDescontoExit(ui::Component*) {
    if (Linha().isEditing()) MostraDesconto(true);
}

void TF_Titulo_Pagar_Detalhe::DBComboBox1Exit(ui::Component*) {
    if (Linha().isEditing()) MostraDesconto(false);
}

void TF_Titulo_Pagar_Detalhe::dbEdtTaxaBoletoExit(ui::Component*) {
    if (Linha().isEditing() && numero(Linha(), "TAXA_BOLETO") != 0) Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::DBDateEdit2Exit(ui::Component*) {
    db::DataSet& r = Linha();
    // The original due date is proposed as the due date only while the latter is Null and its
    // field can be entered, so a date already chosen is not overwritten.
    if (!DBDateEdit3->canFocus() || !r.fieldByName("DATA_VENCIMENTO").isNull()) return;
    const std::string t = DBDateEdit2->text();
    // An untouched date mask reads as blanks and slashes, which trim does not reduce to nothing,
    // so it is tested separately.
    if (core::trim(t).empty() || t == "  /  /    ") return;
    if (!r.isEditing()) r.edit();
    r.fieldByName("DATA_VENCIMENTO").setValue(r.fieldByName("DATA_VENCIMENTO_ORIGINAL").value());
}

void TF_Titulo_Pagar_Detalhe::DBEdit7Exit(ui::Component*) {
    // The penalty and interest percentages apply to the title's value, so their handlers are
    // called again here after a change of value. Each one checks for itself whether the row is
    // being edited.
    GeraCustoTituloPagar();
    dbMultaPercExit(dbMultaPerc);
    dbMoraPercExit(dbMoraPerc);
    db::DataSet& r = Linha();
    // The currency amounts below are set only while the title is being inserted; a stored title
    // keeps its own.
    if (r.state() != db::DataSetState::Insert) return;
    const double indice = numero(r, "CODIGO_INDICE");
    // Read once and used for both the conversion and the stored rates, so the two agree. Without a
    // rate it is 1, and that 1 is what gets stored.
    const double taxa = ValorIndice(indice);
    const Pagar::ValoresMoeda m = Pagar::ConverteValorTitulo(static_cast<int>(indice), numero(r, "VALOR"), taxa);
    poe(r, "VALOR_TOTAL", core::Variant(m.valorTotal));
    poe(r, "VALOR_TITULO", core::Variant(m.valorTitulo));
    poe(r, "VALOR_ATUALIZADO", core::Variant(m.valorAtualizado));
    poe(r, "VALOR_ABERTO", core::Variant(m.valorAberto));
    // The exchange value of a contract title is its own; other titles take
    // the index's value.
    if (texto(r, "ORIGEM") != "T") poe(r, "VALOR_CAMBIO", core::Variant(taxa));
    poe(r, "COTACAO_HOJE", core::Variant(taxa));
}

// ---- closing --------------------------------------------------------------------------

bool TF_Titulo_Pagar_Detalhe::VerificaPrazoMinimo() {
    db::Query* q = lista_->Q_TituloPagar;
    // True means the form may close. A query that is missing, closed or not caching its updates
    // has nothing for this check to hold back.
    if (!q || !q->active() || !q->cachedUpdates()) return true;
    if (!q->updatesPending() && !Funcoes::DadosAlterados(q)) return true;
    if (q->modified()) return true;
    // The general minimum comes from the collection company's parameters, while the empenho
    // minimum below is looked up by the title's own company.
    const core::Variant local(numero(*q, "CODIGO_EMPRESA_LOCAL"));
    const core::Variant minimo =
        valorDe("SELECT NVL(DIAS_MINIMO_VENCIMENTO, 0) FROM VELTA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :1", {local});
    const auto emissao = data(*q, "DATA_EMISSAO"), vencimento = data(*q, "DATA_VENCIMENTO");
    // Whole days from issue to due date: the 10th to the 25th of a month is 15. If either date is
    // missing the term counts as 0.
    const int dias = emissao && vencimento ? static_cast<int>(*vencimento - *emissao) : 0;
    const core::Variant empenho =
        valorDe(SQL_MinimoEmpenho, {core::Variant(numero(*q, "CODIGO_EMPRESA")),
                                    core::Variant(numero(*q, "SEQUENCIAL_TITULO_PAGAR"))});
    // A company without parameters demands 0 days, whereas -1 for the empenho means there is no
    // such minimum; a configured 0 is a real value there.
    const int diasLocal = minimo.isNull() ? 0 : minimo.toInt();
    const int diasEmpenho = empenho.isNull() ? -1 : empenho.toInt();
    if (Pagar::PrazoMinimoAtendido(diasLocal, diasEmpenho, dias)) return true;
    const bool destinoConversao =
        !valorDe("SELECT 1 FROM VELTA_FIN.ITEM_CONVERSAO_PAGAR WHERE SEQUENCIAL_TITULO_DESTINO = :1",
                 {core::Variant(numero(*q, "SEQUENCIAL_TITULO_PAGAR"))}).isNull();
    // A title created as the destination of a conversion is exempt. The lookup is made only after
    // the term has failed, which spares the query in the usual case.
    if (destinoConversao) return true;
    // The empenho minimum takes the place of the general one even when it is lower: 5 against 30
    // shows 5, and -1 against 30 shows 30.
    const int exigido = diasEmpenho >= 0 ? diasEmpenho : diasLocal;
    ui::messageDlg("O prazo de vencimento deve ser maior que " + std::to_string(exigido) + " dias!",
                   ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
    // The page must be active first, since a control on a hidden page cannot take focus and foca
    // would skip it.
    PageControl1->setActivePage(TS_Documento);
    foca(DBDateEdit2);
    return false;
}
