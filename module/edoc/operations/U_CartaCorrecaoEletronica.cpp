/*
 * Shows the correction letters (CC-e) of one authorised NF-e in a modal form, from which a new
 * letter can be opened and existing ones previewed, printed or e-mailed again. gerenciarCCE is the
 * way in: preparaCCe loads the invoice and refuses it unless authorised, showModal runs the form,
 * and the letters are counted once it closes. FormShow depends on the invoice query that
 * preparaCCe left open. Moving through the grid calls Atualiza_Tela, which enables the letter
 * commands only on a row that holds a letter.
 */
#include "U_CartaCorrecaoEletronica.h"

#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "Construcao.h"
#include "U_CartaCorrecaoEletronicaDetalhe.h"
#include "U_CartaCorrecaoEletronicaImpressao.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/datasource.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "routines/FuncoesInterface.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/menus.h"

// Points to the current form, if there is one; the destructor clears it only when it still refers
// to the form being destroyed.
TF_CartaCorrecaoEletronica* F_CartaCorrecaoEletronica = nullptr;

// The state comes from the first two digits of the access key, not from the company's record: a
// key starting with 35 joins the state whose CODIGO_ORGAO_SEFAZ is 35. Left joins keep the invoice
// row when company, state or recipient is missing. A null document type counts as 1, outgoing, and
// a missing time zone as -03:00.
const char* const SQL_CCe_NFe =
    "SELECT NF.ID_NOTA_FISCAL, NF.CODIGO_EMPRESA, NF.ESPECIE, NF.SERIE, NF.NUMERO_DOCUMENTO, NF.SITUACAO,\n"
    "       NF.CHAVE_ACESSO, NF.DATA_EMISSAO, NF.DATA_SAIDA_ENTRADA, NF.ID_ENTIDADE_DEST CODIGO_ENTIDADE,\n"
    "       E.CPF_CNPJ CNPJ_CPF_DEST, E.NOME NOME_DEST, NF.VALOR_TOTAL, NVL(NF.TIPO_DOCUMENTO, 1) TIPO_DOCUMENTO,\n"
    "       UF.UF, UF.CODIGO_ORGAO_SEFAZ, NVL(UF.FUSO_HORARIO, '-03:00') FUSO_HORARIO, EM.CGC\n"
    "  FROM VELTA_NFE.NOTA_FISCAL NF\n"
    "  LEFT JOIN VELTA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = NF.CODIGO_EMPRESA\n"
    "  LEFT JOIN VELTA_MAT.ESTADO UF ON UF.CODIGO_ORGAO_SEFAZ = SUBSTR(NF.CHAVE_ACESSO, 1, 2)\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = NF.ID_ENTIDADE_DEST\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL";

// An invoice without letters gives one row whose letter columns are empty.
const char* const SQL_CCe_Cartas =
    "SELECT C.ID_NOTA_FISCAL_CCE, NF.ID_NOTA_FISCAL, C.SEQUENCIAL_EVENTO, C.NUMERO_PROTOCOLO,\n"
    "       C.DATA_REGISTRO_EVENTO, C.TEXTO_CORRECAO, C.DATA_ULTIMO_EMAIL, C.USUARIO_ULTIMO_EMAIL,\n"
    "       C.DATA_CRIACAO, C.USUARIO_CRIACAO,\n"
    "       TO_CHAR(C.DATA_CRIACAO, 'DD/MM/YYYY HH24:MI') || '  ' || C.USUARIO_CRIACAO CRIACAO,\n"
    "       TO_CHAR(C.DATA_ULTIMO_EMAIL, 'DD/MM/YYYY HH24:MI') || '  ' || C.USUARIO_ULTIMO_EMAIL EMAIL\n"
    "  FROM VELTA_NFE.NOTA_FISCAL NF\n"
    "  LEFT JOIN VELTA_NFE.NOTA_FISCAL_CCE C ON C.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    " ORDER BY C.SEQUENCIAL_EVENTO";

// Counts in the letters' own table, because SQL_CCe_Cartas returns a row even for an invoice
// without letters.
const char* const SQL_CCe_Quantidade =
    "SELECT COUNT(*) QTDE FROM VELTA_NFE.NOTA_FISCAL_CCE WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL";

// Gives the next event number: 1 when the invoice has no letter, 4 when the highest is 3. An
// aggregate without GROUP BY returns one row in either case, so EVENTO can be read without testing
// for empty.
const char* const SQL_CCe_BuscaEvento =
    "SELECT NVL(MAX(SEQUENCIAL_EVENTO), 0) + 1 EVENTO FROM VELTA_NFE.NOTA_FISCAL_CCE WHERE ID_NOTA_FISCAL = "
    ":ID_NOTA_FISCAL";

namespace {
const char* const SQL_Parametros =
    "SELECT P.* FROM VELTA_NFE.PARAMETROS P WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA";
// The preference row of the user's entity (the employee whose user name is the database user).
const char* const SQL_UsuarioPreferencias =
    "SELECT P.ID_USUARIO_PREFERENCIAS, P.UTILIZA_IMPRESSAO_EDOC, P.IMPRESSORA, P.ID_ENTIDADE\n"
    "  FROM VELTA.USUARIO_PREFERENCIAS P\n"
    "  JOIN VELTA_RH.FUNCIONARIO F ON F.ID_ENTIDADE = P.ID_ENTIDADE\n"
    " WHERE UPPER(TRIM(F.USERNAME)) = UPPER(TRIM(USER))";
// An entity may have several addresses of this type; ordering by id keeps their sequence stable.
const char* const SQL_DadosEmail =
    "SELECT EMAIL FROM VELTA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = :ID_ENTIDADE AND TIPO_MAIL = 'FA'\n"
    " ORDER BY ID_ENTIDADE_EMAIL";
// Colours are stored as blue, green, red from the high byte down: 6A is 106, 24 is 36 and 0A is
// 10.
constexpr ui::Color kCorSelecao = 0x6A240A;   // RGB(10, 36, 106)
} // namespace

// Creates the queries, adapts the buttons and menu inherited from the entry grid, builds the
// invoice panel and the grid, and finally creates the detail form. No invoice is loaded here.
TF_CartaCorrecaoEletronica::TF_CartaCorrecaoEletronica(ui::Component* AOwner) : TF_EntryGrid5(AOwner) {
    setName("F_CartaCorrecaoEletronica");
    setCaption("Carta de Correção Eletrônica ");
    setClientWidth(820);
    setClientHeight(420);

    // The unique_ptr member owns the query and the Q_ pointer only refers to it, so it is valid
    // for as long as the form keeps that member.
    auto consulta = [](std::unique_ptr<db::Query>& dono, const char* sql, const char* nome) {
        dono = framework::ConsultaModulo(sql, nome);
        return dono.get();
    };
    Q_NFe = consulta(qNFe_, SQL_CCe_NFe, "Q_NFe");
    Q_buscaEvento = consulta(qBuscaEvento_, SQL_CCe_BuscaEvento, "Q_buscaEvento");
    Q_Parametros = consulta(qParametros_, SQL_Parametros, "Q_Parametros");
    Q_UsuarioPreferencias = consulta(qUsuario_, SQL_UsuarioPreferencias, "Q_UsuarioPreferencias");
    Q_DadosEmail = consulta(qEmail_, SQL_DadosEmail, "Q_DadosEmail");
    MainTable->setSql(SQL_CCe_Cartas);
    // The update is written by hand because the SELECT joins two tables and adds computed columns.
    // It touches only the two e-mail columns and finds the letter by the key value as it was read.
    UPD_MainTable->modifySql().setText(
        "UPDATE VELTA_NFE.NOTA_FISCAL_CCE SET DATA_ULTIMO_EMAIL = :DATA_ULTIMO_EMAIL, "
        "USUARIO_ULTIMO_EMAIL = :USUARIO_ULTIMO_EMAIL WHERE ID_NOTA_FISCAL_CCE = :OLD_ID_NOTA_FISCAL_CCE");
    cliente_ = std::make_unique<ClienteEDoc::ClienteManagerEDoc>(framework::kConexaoModulo);
    // Opening and printing files go through assignable members, so either action can be replaced
    // without changing the form.
    abreArquivo = [](const std::string& a) { return Funcoes::AbreArquivo(a); };
    imprimeArquivo = [](const std::string& a) { return Funcoes::ImprimeArquivo(a); };

    // Letters are not edited, deleted or searched for on this form, so those inherited commands
    // are hidden.
    for (ui::SpeedButton* b : {B_Altera, B_Exclui, B_Localiza}) b->setVisible(false);
    for (ui::MenuItem* m : {Altera1, Exclui1}) m->setVisible(false);
    // Inherited buttons take on new roles, so their names mislead: B_Pesquisa_Principal sends the
    // e-mail again and B_Filtro shows the preview.
    B_Pesquisa_Principal->setVisible(true);
    B_Pesquisa_Principal->setCaption("&Reenviar Email");
    B_Pesquisa_Principal->setHint("Reenviar Email");
    B_Filtro->setCaption("Pre&view");
    B_Filtro->setHint("Preview CCe");
    B_Print->setCaption("Im&prime");
    B_Print->setHint("Imprimir CCe");
    // Unlike the B_Filtro button, this menu item stands for the e-mail; preview gets an item of
    // its own below.
    Filtro1->setCaption("Reenviar Email");
    Filtro1->setShortCut("Ctrl+R");
    Preview1 = construcao::Item(PopupMenu1, "Preview1", "Pre&view");
    Preview1->setShortCut("Ctrl+V");
    Preview1->OnClick = [this](ui::Component* s) { PreviewClick(s); };
    construcao::AoClicar(B_Novo, this, &TF_CartaCorrecaoEletronica::B_NovoClick);
    construcao::AoClicar(B_Pesquisa_Principal, this, &TF_CartaCorrecaoEletronica::ReenviarEmailClick);

    Panel_NFe = construcao::Cria<ui::Panel>(this, this, "Panel_NFe");
    Panel_NFe->setAlign(ui::Align::Top);
    Panel_NFe->setHeight(64);
    Panel_NFe->setCaption("");
    Label_NFe = construcao::Cria<ui::Label>(this, Panel_NFe, "Label_NFe", "");
    Label_NFe->setBounds(8, 6, 800, 16);
    Label_Entidade = construcao::Cria<ui::Label>(this, Panel_NFe, "Label_Entidade", "");
    Label_Entidade->setBounds(8, 24, 800, 16);
    Label_Datas = construcao::Cria<ui::Label>(this, Panel_NFe, "Label_Datas", "");
    Label_Datas->setBounds(8, 42, 800, 16);

    DBGrid1 = construcao::GradeConsulta(this, this, "DBGrid1", DS_MainTable);
    DBGrid1->setAlign(ui::Align::Client);
    DBGrid1->setReadOnly(true);
    Grid = DBGrid1;
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    const Coluna colunas[] = {
        {"SEQUENCIAL_EVENTO", "Id Evento", 60}, {"NUMERO_PROTOCOLO", "Protocolo", 120},
        {"DATA_REGISTRO_EVENTO", "Registrado em", 140}, {"CRIACAO", "Criado em", 150},
        {"TEXTO_CORRECAO", "Texto Correção", 220}, {"EMAIL", "Último Email", 150},
    };
    for (const Coluna& c : colunas) {
        ui::data::Column* col = DBGrid1->addColumn(c.campo, c.titulo);
        col->setTitleAlignment(ui::Alignment::Center);
        col->setWidth(c.largura);
    }
    // Sets the colours first and then lets the grid draw the cell with them. Selection is tested
    // first, so a selected row stays white on blue even when its letter was never e-mailed.
    DBGrid1->OnDrawColumnCell = [this](ui::Component*, const ui::data::Rect& r, int col, ui::data::Column* c,
                                       ui::data::GridDrawState st) {
        ui::data::Canvas& canvas = DBGrid1->canvas();
        if (ui::data::has(st, ui::data::GridDrawState::Selected)) {
            canvas.brush.color = kCorSelecao;
            canvas.font.color = ui::clWhite;
        } else if (MainTable->active() && !MainTable->isEmpty()) {
            // EMAIL joins date and user with two blanks, so a letter never sent yields blanks at
            // most; trimmed, that is empty and the row turns red.
            const bool semEmail = campos::textoAparado(*MainTable, "EMAIL").empty();
            canvas.font.color = semEmail ? ui::clRed : ui::clBlack;
        }
        DBGrid1->defaultDrawColumnCell(r, col, c, st);
    };
    // The commands depend on the current row, so they are updated whenever the dataset moves.
    MainTable->afterScroll = [this](db::DataSet&) { Atualiza_Tela(); };

    // Created once with this form as owner and used again for each new letter, which is why
    // B_NovoClick clears it first.
    F_CartaCorrecaoEletronicaDetalhe = ui::make<TF_CartaCorrecaoEletronicaDetalhe>(this, this);
}

// MainTable outlives this destructor's body, so its scroll event is removed first; otherwise a
// later move would call Atualiza_Tela on a form already partly destroyed. The grid is detached for
// the same reason.
TF_CartaCorrecaoEletronica::~TF_CartaCorrecaoEletronica() {
    MainTable->afterScroll = nullptr;
    if (DBGrid1) DBGrid1->setDataSource(nullptr);
    F_CartaCorrecaoEletronicaDetalhe = nullptr;
    if (F_CartaCorrecaoEletronica == this) F_CartaCorrecaoEletronica = nullptr;
}

// Uses a query of its own, so counting does not disturb the datasets behind the form.
short TF_CartaCorrecaoEletronica::QuantidadeCCe(int id_nota_fiscal) const {
    auto q = framework::ConsultaModulo(SQL_CCe_Quantidade, "Q_QuantidadeCCe");
    q->paramByName("ID_NOTA_FISCAL").setAsInteger(id_nota_fiscal);
    q->open();
    return static_cast<short>(q->fieldByName("QTDE").asInteger());
}

// Words the labels for a customer when the type is 1 and for a supplier with any other value.
// Q_NFe must be open on the invoice.
void TF_CartaCorrecaoEletronica::setaLabelsNotaEntradaSaida(int tipoDocumento) {
    const bool saida = tipoDocumento == 1;
    auto t = [&](const char* c) { return Q_NFe->fieldByName(c).asString(); };
    Label_Entidade->setCaption(std::string(saida ? "Código Cliente" : "Código Fornecedor") + ": " +
                               t("CODIGO_ENTIDADE") + "   CNPJ/CPF: " + t("CNPJ_CPF_DEST") + "   " + t("NOME_DEST") +
                               "   Total: " + core::formatFloat(",0.00", Q_NFe->fieldByName("VALOR_TOTAL").asFloat()));
    Label_Datas->setCaption("Emissão: " + t("DATA_EMISSAO") + "   " + (saida ? "Data Saída" : "Data Entrada") + ": " +
                            t("DATA_SAIDA_ENTRADA"));
}

// Loads the invoice and returns false unless its status is "A". On refusal Q_NFe already holds the
// new result, but the labels, idNotaFiscal_ and idEvento still belong to the previous invoice, so
// the form must not be shown.
bool TF_CartaCorrecaoEletronica::preparaCCe(int id_nota_fiscal) {
    Q_NFe->close();
    Q_NFe->paramByName("ID_NOTA_FISCAL").setAsInteger(id_nota_fiscal);
    Q_NFe->open();
    // Emptiness is tested before SITUACAO is read, so an unknown id is refused like an
    // unauthorised invoice.
    const bool autorizada = !Q_NFe->isEmpty() && !Q_NFe->fieldByName("SITUACAO").isNull() &&
                            Q_NFe->fieldByName("SITUACAO").asString() == "A";
    if (!autorizada) return false;
    idNotaFiscal_ = id_nota_fiscal;
    eventoDuplicado_ = 0;
    Label_NFe->setCaption("NF-e " + Q_NFe->fieldByName("ID_NOTA_FISCAL").asString() + "   Espécie " +
                          Q_NFe->fieldByName("ESPECIE").asString() + "   Série " + Q_NFe->fieldByName("SERIE").asString() +
                          "   Número " + Q_NFe->fieldByName("NUMERO_DOCUMENTO").asString() + "   Chave " +
                          Q_NFe->fieldByName("CHAVE_ACESSO").asString());
    setaLabelsNotaEntradaSaida(Q_NFe->fieldByName("TIPO_DOCUMENTO").asInteger());
    // Closed before the parameter changes, so rows of the previous invoice cannot stay on view;
    // this method does not open it again.
    MainTable->close();
    MainTable->paramByName("ID_NOTA_FISCAL").setAsInteger(id_nota_fiscal);
    Q_buscaEvento->close();
    Q_buscaEvento->paramByName("ID_NOTA_FISCAL").setAsInteger(id_nota_fiscal);
    Q_buscaEvento->open();
    idEvento = static_cast<short>(Q_buscaEvento->fieldByName("EVENTO").asInteger());
    return true;
}

// Blocks until the user closes the form. When the invoice is refused, the message has already been
// shown, Abort ends the operation and `qtdeCCe` keeps the caller's value.
void TF_CartaCorrecaoEletronica::gerenciarCCE(int id_nota_fiscal, short& qtdeCCe) {
    if (!preparaCCe(id_nota_fiscal)) {
        ui::messageBox("Somente é possível gerar carta de correção eletrônica para NFe Autorizada!", "Atenção",
                       ui::MB_ICONWARNING);
        throw core::Abort();
    }
    showModal();
    // Counted after closing, so letters added in the meantime are included.
    qtdeCCe = QuantidadeCCe(id_nota_fiscal);
}

// Clears what an earlier showing left behind and reads preferences and parameters again, so
// changes made since then take effect.
void TF_CartaCorrecaoEletronica::FormShow(ui::Component* Sender) {
    TF_EntryGrid5::FormShow(Sender);
    protocolo_.clear();
    statusEmail_ = false;
    Q_UsuarioPreferencias->close();
    Q_UsuarioPreferencias->open();
    Q_Parametros->close();
    // The parameters are those of the invoice's company, so preparaCCe must have succeeded before
    // the form is shown.
    Q_Parametros->paramByName("CODIGO_EMPRESA").setValue(Q_NFe->fieldByName("CODIGO_EMPRESA").value());
    Q_Parametros->open();
    Atualiza_Tela();
}

// A dataset that is not empty proves nothing here: an invoice without letters still yields one
// row, with a null letter id. The id therefore decides.
bool TF_CartaCorrecaoEletronica::temCarta() const {
    if (!MainTable->active() || MainTable->isEmpty()) return false;
    db::Field* f = MainTable->findField("ID_NOTA_FISCAL_CCE");
    return f && !f->isNull();
}

void TF_CartaCorrecaoEletronica::Atualiza_Tela() {
    const bool carta = temCarta();
    for (ui::SpeedButton* b : {B_Pesquisa_Principal, B_Filtro, B_Print}) b->setEnabled(carta);
    for (ui::MenuItem* m : {Filtro1, Preview1, Imprime1}) m->setEnabled(carta);
}

void TF_CartaCorrecaoEletronica::B_NovoClick(ui::Component*) {
    F_CartaCorrecaoEletronicaDetalhe->limparFormulario();
    F_CartaCorrecaoEletronicaDetalhe->showModal();
    Atualiza_Tela();
}

// Tests for a letter itself instead of relying on the button being disabled.
void TF_CartaCorrecaoEletronica::B_PrintClick(ui::Component*) {
    if (!temCarta()) return;
    auto tela = std::make_unique<TF_CartaCorrecaoEletronicaImpressao>(this);
    F_CartaCorrecaoEletronicaImpressao = tela.get();
    // Declared after `tela`, so it is destroyed first: the global pointer is cleared before the
    // print form is freed, also when showModal throws.
    struct Limpa {
        ~Limpa() { F_CartaCorrecaoEletronicaImpressao = nullptr; }
    } limpa;
    tela->showModal();
}

// The inherited names cross over: the filter button leads to the preview, the filter menu item to
// the e-mail.
void TF_CartaCorrecaoEletronica::B_FiltroClick(ui::Component* Sender) { PreviewClick(Sender); }
void TF_CartaCorrecaoEletronica::Filtro1Click(ui::Component* Sender) { ReenviarEmailClick(Sender); }
