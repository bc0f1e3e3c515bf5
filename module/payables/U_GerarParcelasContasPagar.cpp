/*
 * Creates installments of a payable title by copying its stored row as many times as the user
 * asks, each copy with its own key, number, due date and value, and then copying its cost rows.
 * The form's handlers only prepare the inputs; GeraParcelas does the work when OK is clicked,
 * reading the title through the detail screen held in detalhe_. Each installment is committed
 * before the next one starts, so a stop halfway leaves the earlier ones stored. v_new_sequencial
 * carries the key of the last stored installment, or 0 when there is none or an error interrupted
 * the run.
 */
#include "U_GerarParcelasContasPagar.h"

#include <cmath>
#include <vector>

#include "CamposTitulo.h"
#include "Construcao.h"
#include "U_Titulo_Pagar_Detalhe.h"
#include "core/errors.h"
#include "core/format.h"
#include "db/database.h"
#include "db/field.h"
#include "db/transaction.h"
#include "framework/ConsultaModulo.h"
#include "framework/U_PesquisaGlobal2.h"
#include "payables/Parcelas.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"

// Not assigned in the constructor; the destructor clears it when it points to the form being
// destroyed.
TF_GerarParcelasContasPagar* F_GerarParcelasContasPagar = nullptr;

namespace {

using campos_titulo::data;
using campos_titulo::numero;
using campos_titulo::texto;

// The columns an installment copies from its title as they stand.
const char* const ColunasCopiadas =
    "CODIGO_EMPENHO, CODIGO_FORNECEDOR, MULTA, MORA_DIARIA, DESCONTO, TIPO_DESCONTO, DATA_DESCONTO, "
    "SEQUENCIAL_ESPECIE_TITULO, ABATIMENTO, DESPESAS, CODIGO_EMPRESA, CODIGO_INDICE, NUMERO_TITULO_BANCO, "
    "CODIGO_OBJETO_CUSTO, CODIGO_BANCO, DESCONTO_DIARIO, SEQUENCIAL_NOTA_ENTRADA, JUROS_MULTA, JUROS_MORA, "
    "ID_CONTRATO, VALOR_JUROS, OBSERVACAO, MODALIDADE_PAGAMENTO, CAMPO_LIVRE, CODIGO_BANCO_FORNECEDOR, "
    "CODIGO_AGENCIA_FORNECEDOR, DIGITO_AGENCIA_FORNECEDOR, CONTA_CORRENTE_FORNECEDOR, DIGITO_CONTA_FORNECEDOR, "
    "TIPO_DOCUMENTO, FINALIDADE_DOC, TIPO_CONTA, INSTRUCAO, CARTEIRA, FATOR_VENCIMENTO, DIGITO_CODIGO_BARRA, "
    "NOSSO_NUMERO";

// The shared column list is used for both the target and the SELECT, which keeps the two sides in
// the same order. A null :EMISSAO or :LOCAL falls back to the title's own value. :VENCIMENTO fills
// the original and the current due date alike. :ORIGEM is the value stored in the new row, while
// :ORIGEM_TITULO is the key of the row being copied.
std::string SqlInsereParcela() {
    return std::string("INSERT INTO VELTA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, DATA_EMISSAO, "
                       "DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, VALOR, NUMERO_TITULO, ORIGEM, CODIGO_USUARIO, "
                       "USUARIO_CRIACAO, CODIGO_EMPRESA_LOCAL, ") +
           ColunasCopiadas +
           ")\nSELECT :NOVO, COALESCE(:EMISSAO, T.DATA_EMISSAO), :VENCIMENTO, :VENCIMENTO, :VALOR, :NUMERO, :ORIGEM, "
           ":CODIGO_USUARIO, :USUARIO, COALESCE(:LOCAL, T.CODIGO_EMPRESA_LOCAL), " +
           ColunasCopiadas + "\n  FROM VELTA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR = :ORIGEM_TITULO";
}

// What is left of the entry note after all titles tied to it. Installments copy
// SEQUENCIAL_NOTA_ENTRADA, so those already inserted count too, as does the source title. A title
// without a note yields no row.
const char* const SQL_RestoNota =
    "SELECT N.VALOR_TOTAL - (SELECT COALESCE(SUM(T.VALOR), 0) FROM VELTA_FIN.TITULO_PAGAR T\n"
    "                         WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) AS RESTO\n"
    "  FROM VELTA_MAT.NOTA_ENTRADA N\n"
    " WHERE N.SEQUENCIAL_NOTA_ENTRADA = (SELECT S.SEQUENCIAL_NOTA_ENTRADA FROM VELTA_FIN.TITULO_PAGAR S\n"
    "                                     WHERE S.SEQUENCIAL_TITULO_PAGAR = :TITULO)";
// Counts titles with the wanted number that share company, kind and supplier with the source title
// S. The source itself is among the candidates, so its own number counts as taken.
const char* const SQL_Duplicado =
    "SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR T\n"
    "  JOIN VELTA_FIN.TITULO_PAGAR S ON S.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
    "   AND S.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO AND S.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR\n"
    " WHERE S.SEQUENCIAL_TITULO_PAGAR = :TITULO AND T.NUMERO_TITULO = :NUMERO";
const char* const SQL_CustosTitulo =
    "SELECT CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, ORIGEM, ID_HISTORICO, VALOR FROM VELTA_FIN.CUSTO_TITULO_PAGAR\n"
    " WHERE SEQUENCIAL_TITULO_PAGAR = :TITULO ORDER BY ID_CUSTO_TITULO_PAGAR";
const char* const SQL_InsereCusto =
    "INSERT INTO VELTA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO,\n"
    "       CODIGO_EMPENHO, ORIGEM, ID_HISTORICO, VALOR)\n"
    "VALUES (:ID, :TITULO, :OBJETO, :EMPENHO, :ORIGEM, :HISTORICO, :VALOR)";
// Limits the search to the companies listed in EMPRESAS_PERMITIDAS. The code is the first column
// and the name the second, which the column numbers passed in B_LocalClick rely on.
const char* const SQL_PesquisaLocal =
    "SELECT E.CODIGO_EMPRESA \"Código Empresa\", E.RAZAO_SOCIAL \"Razão Social\" FROM VELTA_FIS.EMPRESA E\n"
    " WHERE E.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM VELTA.EMPRESAS_PERMITIDAS P)";

// Returns the first column of the first row. A null Variant can mean either no row or a NULL
// column, so callers that care must test isNull before converting.
core::Variant valorDe(const char* sql, std::initializer_list<std::pair<const char*, core::Variant>> binds) {
    auto q = framework::ConsultaModulo(sql, "Q_Parcela");
    for (const auto& [nome, v] : binds) q->paramByName(nome).setValue(v);
    q->open();
    return q->isEmpty() ? core::Variant() : q->field(0).value();
}

void foca(ui::WinControl* c) {
    if (c && c->canFocus()) c->setFocus();
}

db::Database& baseModulo() {
    db::Database* base = db::Database::find(framework::kConexaoModulo);
    if (!base) throw core::Exception("A conexão do módulo não está aberta.");
    return *base;
}

} // namespace

// detalhe is kept as a plain pointer and not freed here, so the detail screen must outlive its use
// by this form. The radio handlers accept a null one; GeraParcelas needs a real one.
TF_GerarParcelasContasPagar::TF_GerarParcelasContasPagar(ui::Component* AOwner, TF_Titulo_Pagar_Detalhe* detalhe)
    : TF_Single_Form(AOwner), detalhe_(detalhe) {
    setName("F_GerarParcelasContasPagar");
    setCaption("Gerar Parcelas Contas Pagar");
    setBorderStyle(ui::BorderStyle::Single);
    setClientWidth(420);
    setClientHeight(330);

    B_OK = construcao::BotaoComDica(this, ToolBar1, "B_OK", "&OK", "Gera as parcelas");
    construcao::AoClicar(B_OK, this, &TF_GerarParcelasContasPagar::B_OKClick);

    Panel1 = construcao::Cria<ui::Panel>(this, this, "Panel1");
    Panel1->setAlign(ui::Align::Client);
    Panel1->setCaption("");
    Panel1->setBevelOuter(ui::BevelCut::None);
    auto rotulo = [this](ui::WinControl* pai, const char* nome, const char* texto, int x, int y, int w) {
        auto* l = construcao::Cria<ui::Label>(this, pai, nome, texto);
        l->setBounds(x, y, w, 16);
        return l;
    };
    Label1 = rotulo(Panel1, "Label1", "Parcelas", 12, 14, 70);
    Edit1 = construcao::Cria<ui::Edit>(this, Panel1, "Edit1");
    Edit1->setBounds(90, 11, 60, 21);
    Edit1->setTabStop(true);
    Label6 = rotulo(Panel1, "Label6", "Valor Parcela", 170, 14, 90);
    Label7 = rotulo(Panel1, "Label7", "", 264, 14, 140);
    Label8 = rotulo(Panel1, "Label8", "Valor Total Parcela", 12, 40, 130);
    Label9 = rotulo(Panel1, "Label9", "", 150, 40, 100);
    Label11 = rotulo(Panel1, "Label11", "Valor Contrato", 260, 40, 90);
    Label12 = rotulo(Panel1, "Label12", "", 350, 40, 60);

    Label2 = rotulo(Panel1, "Label2", "Prazo", 12, 70, 70);
    rgTipoVencimento = construcao::Cria<ui::RadioGroup>(this, Panel1, "rgTipoVencimento");
    rgTipoVencimento->setBounds(90, 64, 180, 84);
    // The order is a contract: rgTipoVencimentoClick and GeraParcelas test the positions 0, 1 and
    // 2.
    for (const char* i : {"Data Fixa", "Dia Fixo", "Projeção Dias"}) rgTipoVencimento->items().add(i);
    cxDateEdit1 = construcao::Cria<ui::DateEdit>(this, Panel1, "cxDateEdit1");
    cxDateEdit1->setBounds(280, 70, 100, 21);
    cxDateEdit1->setTabStop(true);
    edtDiaFixo = construcao::Cria<ui::Edit>(this, Panel1, "edtDiaFixo");
    edtDiaFixo->setBounds(280, 96, 50, 21);
    edtDiaFixo->setTabStop(true);
    Edit2 = construcao::Cria<ui::Edit>(this, Panel1, "Edit2");
    Edit2->setBounds(280, 122, 50, 21);
    Edit2->setTabStop(true);
    Edit2->setText("30");

    Label3 = rotulo(Panel1, "Label3", "Origem", 12, 164, 70);
    cxRadioGroup1 = construcao::Cria<ui::RadioGroup>(this, Panel1, "cxRadioGroup1");
    cxRadioGroup1->setBounds(90, 158, 180, 60);
    // Position 1, added next, is what the code tests to recognise a forecast.
    cxRadioGroup1->items().add("Manter  Origem");
    cxRadioGroup1->items().add("Previsão");

    // The local company and issue date controls are children of this panel, so showing or hiding
    // it switches them all together.
    Panel2 = construcao::Cria<ui::Panel>(this, Panel1, "Panel2");
    Panel2->setBounds(0, 224, 420, 56);
    Panel2->setCaption("");
    Panel2->setBevelOuter(ui::BevelCut::None);
    Label4 = rotulo(Panel2, "Label4", "Local", 12, 8, 70);
    EditEmpresaLocal = construcao::Cria<ui::Edit>(this, Panel2, "EditEmpresaLocal");
    EditEmpresaLocal->setBounds(90, 5, 60, 21);
    EditEmpresaLocal->setTabStop(true);
    B_Local = construcao::Botao(this, Panel2, "B_Local", "...");
    B_Local->setBounds(152, 5, 22, 21);
    Label10 = rotulo(Panel2, "Label10", "-", 180, 8, 230);
    Label5 = rotulo(Panel2, "Label5", "Emissão", 12, 34, 70);
    cxDateEdit2 = construcao::Cria<ui::DateEdit>(this, Panel2, "cxDateEdit2");
    cxDateEdit2->setBounds(90, 31, 100, 21);
    cxDateEdit2->setTabStop(true);

    construcao::Liga(OnShow, this, &TF_GerarParcelasContasPagar::FormShow);
    construcao::Liga(rgTipoVencimento->OnClick, this, &TF_GerarParcelasContasPagar::rgTipoVencimentoClick);
    construcao::Liga(cxRadioGroup1->OnClick, this, &TF_GerarParcelasContasPagar::cxRadioGroup1Click);
    construcao::Liga(Edit1->OnExit, this, &TF_GerarParcelasContasPagar::Edit1Exit);
    construcao::Liga(EditEmpresaLocal->OnExit, this, &TF_GerarParcelasContasPagar::EditEmpresaLocalExit);
    construcao::AoClicar(B_Local, this, &TF_GerarParcelasContasPagar::B_LocalClick);
    EditEmpresaLocal->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) {
        if (k == ui::VK_F3) {
            // Zeroing the key marks F3 as consumed before the search opens.
            k = 0;
            B_LocalClick(B_Local);
        }
    };
}

TF_GerarParcelasContasPagar::~TF_GerarParcelasContasPagar() {
    // Another instance may be the registered one, so the global is cleared only if it is this
    // form.
    if (F_GerarParcelasContasPagar == this) F_GerarParcelasContasPagar = nullptr;
}

// Puts the form in its starting state each time it is shown. A count that is not a whole number is
// left as typed, since strToInt in GeraParcelas rejects it later.
void TF_GerarParcelasContasPagar::FormShow(ui::Component*) {
    if (const auto n = core::tryStrToInt(Edit1->text())) Edit1->setText(core::formatFloat("####", double(*n)));
    v_new_sequencial = 0;
    cxRadioGroup1->setItemIndex(0);
    // Hidden here so that the next choice of forecast counts as a fresh appearance and refills the
    // fields from the title.
    Panel2->setVisible(false);
}

// Shows only the input that belongs to the chosen kind of term. The date edit keeps its content
// while hidden, and GeraParcelas still reads it as the starting date for the other two kinds.
void TF_GerarParcelasContasPagar::rgTipoVencimentoClick(ui::Component*) {
    switch (rgTipoVencimento->itemIndex()) {
    case 0:
        cxDateEdit1->setVisible(true);
        // Choosing this option again replaces a typed date with the one on the detail screen.
        cxDateEdit1->setText(detalhe_ ? detalhe_->DBDateEdit2->text() : std::string());
        Edit2->setVisible(false);
        edtDiaFixo->setVisible(false);
        break;
    case 1:
        cxDateEdit1->setVisible(false);
        Edit2->setVisible(false);
        edtDiaFixo->setVisible(true);
        break;
    case 2:
        cxDateEdit1->setVisible(false);
        edtDiaFixo->setVisible(false);
        Edit2->setVisible(true);
        break;
    default:
        break;
    }
}

void TF_GerarParcelasContasPagar::cxRadioGroup1Click(ui::Component*) {
    const bool previsao = cxRadioGroup1->itemIndex() == 1;
    // The defaults are loaded only when the panel goes from hidden to visible; a repeated click on
    // the forecast option must not overwrite what the user has typed.
    const bool apareceu = previsao && !Panel2->visible();
    Panel2->setVisible(previsao);
    if (!apareceu || !detalhe_) return;
    EditEmpresaLocal->setText(detalhe_->DBEdit13->text());
    Label10->setCaption(texto(detalhe_->Linha(), "RAZAO_SOCIAL_LOCAL"));
    const auto emissao = data(detalhe_->Linha(), "DATA_EMISSAO");
    cxDateEdit2->setDate(emissao ? *emissao : core::DateTime(0));
}

// Only an empty count is stopped here.
void TF_GerarParcelasContasPagar::Edit1Exit(ui::Component*) {
    if (Edit1->text().empty()) {
        ui::messageDlg("Digite a quantidade de parcelas !", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        foca(Edit1);
        core::abort();
    }
    Label6->setVisible(true);
}

void TF_GerarParcelasContasPagar::B_LocalClick(ui::Component*) {
    foca(EditEmpresaLocal);
    auto pesquisa = ui::make<TF_PesquisaGlobal2>(this);
    core::Variant codigo;
    try {
        codigo = pesquisa->Open(SQL_PesquisaLocal, 1, 2, 1, pgWordSearch);
    } catch (...) {
        // The search form is freed on both paths, here before the error is passed on and below
        // after a normal return.
        pesquisa->free();
        throw;
    }
    pesquisa->free();
    // A null code means nothing was picked, so the current company stays.
    if (codigo.isNull()) return;
    EditEmpresaLocal->setText(codigo.toString());
    // Setting the text does not leave the field, so the exit handler is called directly to refresh
    // the name in Label10.
    EditEmpresaLocalExit(EditEmpresaLocal);
}

// Looks up the company name for the typed code. An empty code leaves the caption as it was, while
// a code that is not a number or has no name found blanks it. Nothing is raised, so the user can
// leave the field.
void TF_GerarParcelasContasPagar::EditEmpresaLocalExit(ui::Component*) {
    const std::string codigo = EditEmpresaLocal->text();
    if (codigo.empty()) return;
    const auto n = core::tryStrToInt(codigo);
    const core::Variant nome =
        n ? Funcoes::BuscaCampo("VELTA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", core::Variant(double(*n)))
          : core::Variant();
    Label10->setCaption(nome.isNull() ? std::string() : nome.toString());
}

void TF_GerarParcelasContasPagar::B_OKClick(ui::Component*) { GeraParcelas(); }

// Runs the whole generation in order: confirm, save the title, work out the numbers, then for each
// installment find its due date, validate, insert the title row and copy the costs. A validation
// that fails returns without the success message and keeps the installments already committed.
void TF_GerarParcelasContasPagar::GeraParcelas() {
    // A count that is not a whole number fails before anything is asked.
    const long long quantidade = core::strToInt(Edit1->text());
    if (ui::messageDlg("Confirma a criação das parcelas?", ui::MsgDlgType::Confirmation,
                       ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No) != ui::mrYes) {
        foca(Edit1);
        return;
    }
    TF_Titulo_Pagar_Detalhe& d = *detalhe_;
    db::DataSet& titulo = d.Linha();
    // Pending edits must be stored first, because the INSERT copies the title from its database
    // row and not from the screen. This is done only while the flag is on, the title has no
    // DATA_BAIXA and the row is being edited.
    if (d.AtivaOuDesativa && !data(titulo, "DATA_BAIXA") && titulo.isEditing()) d.Grava();

    const double chave = numero(titulo, "SEQUENCIAL_TITULO_PAGAR");
    // The title's value is not divided: each installment receives it in full, except the last one
    // when the note's remainder replaces it below.
    double valor = numero(titulo, "VALOR");
    const core::DateTime inicio = cxDateEdit1->date();
    core::DateTime vencimento = inicio;
    const int tipo = rgTipoVencimento->itemIndex();
    const bool previsao = cxRadioGroup1->itemIndex() == 1;
    const std::string origem = previsao ? std::string("P") : texto(titulo, "ORIGEM");
    // Read from the table after the save, so the installment numbers derive from the stored
    // number.
    const core::Variant numeroGuardado = Funcoes::BuscaCampo("VELTA_FIN.TITULO_PAGAR", "NUMERO_TITULO",
                                                             "SEQUENCIAL_TITULO_PAGAR", "", core::Variant(chave));
    // A negative count becomes 0 before the cast. The loop takes one entry per installment, so the
    // list must hold at least that many.
    const std::vector<std::string> numeros = Pagar::NumerosParcelas(
        numeroGuardado.isNull() ? std::string() : numeroGuardado.toString(), static_cast<int>(std::max(0LL, quantidade)));

    // With any kind other than 1 or 2 the due date stays at the starting date, the same for all
    // installments.
    for (long long i = 1; i <= quantidade; ++i) {
        if (tipo == 2) {
            // Adds to the previous due date, so the days accumulate: from 10 January with 30 days
            // come 9 February and then 11 March in a common year.
            vencimento = vencimento + static_cast<double>(core::strToInt(Edit2->text()));
        } else if (tipo == 1) {
            // Counts months from the starting date and not from the previous due date. In a common
            // year 30 January gives 28 February and then 30 March; chaining from 28 February would
            // give 31 March, because ADD_MONTHS maps a month's last day to a month's last day.
            const core::Variant v = valorDe("SELECT ADD_MONTHS(:INICIO, :MESES) FROM DUAL",
                                            {{"INICIO", core::Variant::dateTime(inicio)},
                                             {"MESES", core::Variant(static_cast<int>(i))}});
            vencimento = core::dateOf(v.toDateTime());
        }
        // Sits outside the try block, so an exception from it leaves v_new_sequencial on the last
        // stored installment.
        d.Verifica_Rateio();
        // A forecast needs its own company and issue date. Checking before the key is drawn means
        // that a missing field on the first pass stops the run with nothing inserted.
        if (previsao) {
            if (EditEmpresaLocal->text().empty()) {
                ui::messageDlg("É necessário informar a Empresa Local!  ", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
                return;
            }
            if (cxDateEdit2->empty()) {
                ui::messageDlg("É necessário informar data de Emissão!  ", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
                return;
            }
        }
        const double novo = Funcoes::ProximoSequencial("VELTA_FIN.SQ_TITULO_PAGAR");
        // The last installment absorbs the rounding so the titles add up to the note. For a note
        // of 1000.00, a title of 333.33 and two installments, the first leaves 1000.00 - 666.66 =
        // 333.34, which becomes the second one's value. Titles with origin P skip this, whether
        // the origin was chosen here or copied.
        if (origem != "P" && i == quantidade) {
            const core::Variant resto = valorDe(SQL_RestoNota, {{"TITULO", core::Variant(chave)}});
            // Null means no note. The threshold ignores leftovers below a cent and remainders that
            // are zero or negative, in which case the title's value stands.
            if (!resto.isNull() && resto.toDouble() > 0.004) {
                valor = std::round(resto.toDouble() * 100) / 100;
                Label7->setCaption(core::formatFloat(",0.00", valor));
            }
        }
        v_numero_titulo = numeros[static_cast<std::size_t>(i - 1)];
        // Checked on each pass, after the earlier installments were committed, so those count as
        // well. A key already drawn for this pass goes unused when it stops here.
        if (valorDe(SQL_Duplicado, {{"NUMERO", core::Variant(v_numero_titulo)}, {"TITULO", core::Variant(chave)}})
                .toInt() > 0) {
            ui::messageDlg("Operação não permitida! Já existe um título a pagar com este mesmo número, fornecedor, "
                           "espécie e empresa!",
                           ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
            return;
        }
        try {
            {
                db::Transaction bloco(baseModulo());
                auto q = framework::ConsultaModulo(SqlInsereParcela(), "Q_InsereParcela");
                q->paramByName("NOVO").setValue(core::Variant(novo));
                core::Variant emissao, local;
                // Both values stay null unless the forecast panel is in use, and the COALESCE in
                // the INSERT then keeps the title's own. A title that already had origin P, copied
                // with the panel hidden, takes that path; so does a company code that is not a
                // number.
                if (origem == "P" && Panel2->visible()) {
                    emissao = core::Variant::dateTime(cxDateEdit2->date());
                    if (const auto n = core::tryStrToInt(EditEmpresaLocal->text())) local = core::Variant(double(*n));
                }
                q->paramByName("EMISSAO").setValue(emissao);
                q->paramByName("LOCAL").setValue(local);
                q->paramByName("VENCIMENTO").setValue(core::Variant::dateTime(vencimento));
                q->paramByName("VALOR").setValue(core::Variant(valor));
                q->paramByName("NUMERO").setValue(core::Variant(v_numero_titulo));
                q->paramByName("ORIGEM").setValue(core::Variant(origem));
                q->paramByName("CODIGO_USUARIO").setValue(core::Variant(Funcoes::CodigoUsuarioAtual()));
                q->paramByName("USUARIO").setValue(core::Variant(Funcoes::UsuarioAtual()));
                q->paramByName("ORIGEM_TITULO").setValue(core::Variant(chave));
                q->execSQL();
                bloco.commit();
            }
            // The list reopens on this key: it names a stored row from here on.
            v_new_sequencial = novo;
            const core::Variant jaTem = valorDe(
                "SELECT COUNT(*) FROM VELTA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :TITULO",
                {{"TITULO", core::Variant(novo)}});
            // Costs are copied only when the new title has none yet, so rows already present are
            // not doubled.
            if (jaTem.toInt() == 0) {
                db::Transaction bloco(baseModulo());
                auto custos = framework::ConsultaModulo(SQL_CustosTitulo, "Q_CustosTitulo");
                custos->paramByName("TITULO").setValue(core::Variant(chave));
                custos->open();
                std::vector<double> valores;
                // A first pass collects the values because CustosParcela works on the whole set
                // together with the installment's value.
                for (custos->first(); !custos->eof(); custos->next()) valores.push_back(numero(*custos, "VALOR"));
                const std::vector<double> copia = Pagar::CustosParcela(valores, valor);
                auto insere = framework::ConsultaModulo(SQL_InsereCusto, "Q_InsereCusto");
                std::size_t k = 0;
                // The second pass walks the same open result in the same order, with k moving in
                // step, so copia[k] belongs to the current row. CustosParcela must therefore
                // return one value per input.
                for (custos->first(); !custos->eof(); custos->next(), ++k) {
                    insere->paramByName("ID").setValue(
                        core::Variant(Funcoes::ProximoSequencial("VELTA_FIN.SQ_CUSTO_TITULO_PAGAR")));
                    insere->paramByName("TITULO").setValue(core::Variant(novo));
                    insere->paramByName("OBJETO").setValue(custos->fieldByName("CODIGO_OBJETO_CUSTO").value());
                    insere->paramByName("EMPENHO").setValue(custos->fieldByName("CODIGO_EMPENHO").value());
                    insere->paramByName("ORIGEM").setValue(custos->fieldByName("ORIGEM").value());
                    insere->paramByName("HISTORICO").setValue(custos->fieldByName("ID_HISTORICO").value());
                    insere->paramByName("VALOR").setValue(core::Variant(copia[k]));
                    insere->execSQL();
                }
                bloco.commit();
            }
        } catch (...) {
            // The error is passed on with the key cleared, so the caller is not pointed at an
            // installment whose processing failed. A title row committed above is not undone by
            // this.
            v_new_sequencial = 0;
            throw;
        }
    }
    // Reached only when no pass returned early or raised an error.
    ui::messageDlg("Parcelas geradas com sucesso !", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
    foca(Edit1);
}
