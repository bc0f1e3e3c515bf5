/*
 * Runs the point-of-sale screen: a grid of coupons, two rows of buttons and a log that takes the
 * progress and result of what they start. The grid's current row is the state the methods share,
 * since company, counter, key and document type are read from it at each use. A button asks the
 * user for what it needs, then gives its steps to opera(), which sets the interface to the row's
 * company and counter, runs them, logs a failure and rereads the list. Coupons issued as CF-e SAT
 * and those issued as NFC-e or NF-e take different calls, chosen by tipoCupom(). The constructor
 * must build the controls before its first list read, because that read already sets the buttons
 * and the caption.
 */
#include "TelaPDV.h"

#include <cmath>
#include <vector>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/field.h"
#include "ui/dialogs.h"

namespace {

using ClienteEDoc::TFormaEmissao;
using ClienteEDoc::TTipoConexao;
using PDV::TOrigemEnvio_Log;
using PDV::TTipoEnvioNFCe;

// The coupons of the companies the user may see that have point-of-sale
// settings, with the document their counter issues.
const char* const kSqlCupons = R"SQL(SELECT C.ID_CUPOM, C.CODIGO_EMPRESA, C.SEQUENCIAL_PDV, C.NUMERO_CUPOM, C.SERIE,
       CASE WHEN P.SAT_IP IS NOT NULL THEN 'CF-e SAT' WHEN C.TIPO_NOTA = 'NFE' THEN 'NF-e' ELSE 'NFC-e' END DOCUMENTO,
       C.SITUACAO, SUBSTR(VELTA_PDV.DESCRICAO_SITUACAO(C.SITUACAO), 1, 40) DESCRICAO_SITUACAO,
       (SELECT SUM(I.VALOR_TOTAL) FROM VELTA_PDV.CUPOM_ITEM I WHERE I.ID_CUPOM = C.ID_CUPOM) VALOR,
       C.DATA_EMISSAO, C.CHAVE_ACESSO, C.NUMERO_PROTOCOLO, C.EMAIL
  FROM VELTA_PDV.CUPOM C
  LEFT JOIN VELTA_PDV.PDV P ON P.CODIGO_EMPRESA = C.CODIGO_EMPRESA AND P.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV
 WHERE C.CODIGO_EMPRESA IN (SELECT E.CODIGO_EMPRESA FROM VELTA.EMPRESAS_PERMITIDAS E)
   AND EXISTS (SELECT 1 FROM VELTA_PDV.PARAMETROS PA WHERE PA.CODIGO_EMPRESA = C.CODIGO_EMPRESA)
 ORDER BY C.ID_CUPOM)SQL";

// These two texts fill CB_Emissao in this order, and formaEmissao() tells them apart by index (1
// is offline), not by text. Putting another entry ahead of kOffline would change what the index
// means there and in the combo's OnChange.
const char* const kNormal = "1 - Normal";
const char* const kOffline = "9 - Contingência Offline";

// Empty text fails, as do signs, blanks and separators: "120" passes, while "", "-1" and "1.5" do
// not. B_InutilizarClick relies on this before it converts the numbers with std::stoll.
bool soDigitos(const std::string& t) {
    return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
}

// Creates a control with one component as owner and another as visual parent; the screen passes
// itself as owner and a panel, or itself, as parent. The callers keep the plain pointer and
// nothing here deletes it.
template <class T>
T* cria(ui::Component* dono, ui::WinControl* pai, const char* nome) {
    auto* c = new T(dono);
    c->setName(nome);
    c->setParent(pai);
    return c;
}

} // namespace

TelaPDV::TelaPDV(ui::Component* dono, db::Database& conexao)
    : ui::Form(dono), Q_Cupons("Q_Cupons"), DS_Cupons("DS_Cupons", &Q_Cupons), conexao_(conexao) {
    setName("F_PDV");
    setCaption("Ponto de Venda");
    setClientWidth(1080);
    setClientHeight(660);
    setPosition(ui::Position::ScreenCenter);

    PanelTopo = cria<ui::Panel>(this, this, "PanelTopo");
    PanelTopo->setAlign(ui::Align::Top);
    PanelTopo->setHeight(30);
    PanelTopo->setAlignment(ui::Alignment::LeftJustify);
    LabelCupom = cria<ui::Label>(this, PanelTopo, "LabelCupom");
    LabelCupom->setBounds(8, 7, 1000, 16);

    GradeCupons = cria<ui::data::DBGrid>(this, this, "GradeCupons");
    GradeCupons->setAlign(ui::Align::Top);
    GradeCupons->setHeight(250);
    GradeCupons->setReadOnly(true);
    // Whole rows are selected and stay marked when the focus moves to a button, so the user still
    // sees which coupon an operation will act on. The mask then takes Editing out of the default
    // options.
    GradeCupons->setOptions((ui::data::defaultGridOptions | ui::data::GridOption::RowSelect |
                             ui::data::GridOption::AlwaysShowSelection) &
                            ~ui::data::GridOption::Editing);
    GradeCupons->setDataSource(&DS_Cupons);
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    // The order of this list is the column order, and the alignment set after the loop depends on
    // it.
    for (const Coluna& c : {Coluna{"ID_CUPOM", "Cupom", 56}, Coluna{"SEQUENCIAL_PDV", "Caixa", 44},
                            Coluna{"NUMERO_CUPOM", "Número", 60}, Coluna{"SERIE", "Série", 40},
                            Coluna{"DOCUMENTO", "Documento", 74}, Coluna{"SITUACAO", "Sit.", 30},
                            Coluna{"DESCRICAO_SITUACAO", "Situação", 118}, Coluna{"VALOR", "Valor", 70},
                            Coluna{"DATA_EMISSAO", "Emissão", 114}, Coluna{"CHAVE_ACESSO", "Chave de acesso", 318},
                            Coluna{"NUMERO_PROTOCOLO", "Protocolo", 120}})
        GradeCupons->addColumn(c.campo, c.titulo)->setWidth(c.largura);
    // Counting from zero, column 7 is VALOR. A column inserted before it in the list moves the
    // index that is needed here.
    GradeCupons->column(7)->setAlignment(ui::Alignment::RightJustify);

    // The operations on the chosen coupon.
    PanelOperacoes = cria<ui::Panel>(this, this, "PanelOperacoes");
    PanelOperacoes->setAlign(ui::Align::Top);
    PanelOperacoes->setHeight(40);
    int x = 8;
    // Returns the next free left edge and moves x past the control's width plus a gap of 4. With
    // the default 92 the buttons start at 8, 104, 200 and so on; the eleventh starts at 968 and
    // ends at 1060, inside the client width of 1080. The width given here must match the one the
    // control gets, or its neighbours overlap or drift apart.
    auto proximo = [&x](int largura = 92) {
        const int e = x;
        x += largura + 4;
        return e;
    };
    B_Enviar = botao(PanelOperacoes, "B_Enviar", "&Enviar", proximo(), 8, &TelaPDV::B_EnviarClick);
    B_Resolver = botao(PanelOperacoes, "B_Resolver", "&Resolver", proximo(), 8, &TelaPDV::B_ResolverClick);
    B_Reenviar = botao(PanelOperacoes, "B_Reenviar", "Reen&viar", proximo(), 8, &TelaPDV::B_ReenviarClick);
    B_Consultar = botao(PanelOperacoes, "B_Consultar", "&Consultar", proximo(), 8, &TelaPDV::B_ConsultarClick);
    B_Descartar = botao(PanelOperacoes, "B_Descartar", "&Descartar", proximo(), 8, &TelaPDV::B_DescartarClick);
    B_Cancelar = botao(PanelOperacoes, "B_Cancelar", "C&ancelar", proximo(), 8, &TelaPDV::B_CancelarClick);
    B_Imprimir = botao(PanelOperacoes, "B_Imprimir", "Im&primir", proximo(), 8, &TelaPDV::B_ImprimirClick);
    B_Visualizar = botao(PanelOperacoes, "B_Visualizar", "Visuali&zar", proximo(), 8, &TelaPDV::B_VisualizarClick);
    B_Email = botao(PanelOperacoes, "B_Email", "E-&mail", proximo(), 8, &TelaPDV::B_EmailClick);
    B_XML = botao(PanelOperacoes, "B_XML", "&XML", proximo(), 8, &TelaPDV::B_XMLClick);
    B_TX2 = botao(PanelOperacoes, "B_TX2", "&TX2", proximo(), 8, &TelaPDV::B_TX2Click);

    // The counter's: voiding, status, emission mode, the list, exit.
    PanelCaixa = cria<ui::Panel>(this, this, "PanelCaixa");
    PanelCaixa->setAlign(ui::Align::Top);
    PanelCaixa->setHeight(40);
    // The lambda holds x by reference, so this reset is what starts the second row at the left
    // edge again.
    x = 8;
    B_Inutilizar = botao(PanelCaixa, "B_Inutilizar", "&Inutilizar", proximo(), 8, &TelaPDV::B_InutilizarClick);
    B_Status = botao(PanelCaixa, "B_Status", "&Status", proximo(), 8, &TelaPDV::B_StatusClick);
    auto* rotulo = cria<ui::Label>(this, PanelCaixa, "LabelEmissao");
    rotulo->setCaption("Emissão:");
    rotulo->setBounds(proximo(56), 13, 56, 16);
    CB_Emissao = cria<ui::ComboBox>(this, PanelCaixa, "CB_Emissao");
    CB_Emissao->setStyle(ui::ComboBox::Style::DropDownList);
    CB_Emissao->items().add(kNormal);
    CB_Emissao->items().add(kOffline);
    CB_Emissao->setItemIndex(0);
    CB_Emissao->setBounds(proximo(180), 9, 180, 22);
    // A reason only applies to the offline entry. The handler is attached after the initial
    // setItemIndex(0), so CB_Motivo is disabled explicitly below to match that first choice.
    CB_Emissao->OnChange = [this](ui::Component*) { CB_Motivo->setEnabled(CB_Emissao->itemIndex() == 1); };
    CB_Motivo = cria<ui::ComboBox>(this, PanelCaixa, "CB_Motivo");
    CB_Motivo->setBounds(proximo(260), 9, 260, 22);
    CB_Motivo->setEnabled(false);
    B_Modo = botao(PanelCaixa, "B_Modo", "Aplicar &Modo", proximo(110), 8, &TelaPDV::B_ModoClick, 110);
    // A null handler makes botao() leave OnClick unset; the line after assigns it. These two
    // buttons skip opera() because they need no coupon.
    B_Atualizar = botao(PanelCaixa, "B_Atualizar", "Atua&lizar", proximo(), 8, nullptr);
    B_Atualizar->OnClick = [this](ui::Component*) { atualizaLista(); };
    B_Sair = botao(PanelCaixa, "B_Sair", "Sai&r", proximo(), 8, nullptr);
    B_Sair->OnClick = [this](ui::Component*) { close(); };

    mmFita = cria<ui::ProgressLog>(this, this, "mmFita");
    mmFita->setAlign(ui::Align::Client);
    mmFita->setReadOnly(true);

    // The interface on the program's connection: it opens the module's
    // connection it needs from it.
    pdv_ = std::make_unique<PDV::InterfacePDV>(conexao_);
    // Wraps one of the interface's file actions so that the screen's own hook, when set, takes its
    // place. The hook is held by reference and tested at each call, so it can be set or cleared
    // after construction. The original action is copied in as an argument before the wrapper is
    // assigned over it, so the wrapper calls the original and not itself.
    auto biblioteca = [](std::function<bool(const std::string&)> proprio,
                         std::function<bool(const std::string&)>& substituto) {
        return [proprio = std::move(proprio), &substituto](const std::string& f) {
            return substituto ? substituto(f) : proprio(f);
        };
    };
    pdv_->abreArquivo = biblioteca(pdv_->abreArquivo, abreArquivo);
    pdv_->imprimeArquivo = biblioteca(pdv_->imprimeArquivo, imprimeArquivo);
    // Gives the SAT client the program's connection. Unlike the wrappers above, the print hook is
    // copied when the client is created, so a hook set later reaches only clients made after that.
    pdv_->fabricaSAT = [this](double id, TTipoConexao tipo) -> std::unique_ptr<SAT::ClienteSAT> {
        auto t = std::make_unique<SAT::TSAT>(id, tipo, &conexao_);
        if (imprimeArquivo) t->imprimeArquivo = imprimeArquivo;
        return t;
    };

    {
        // The database user's name and id are read once for the life of the screen. Resends,
        // cancellations and the emission mode log are recorded under them.
        db::Query q;
        q.setDatabase(&conexao_);
        q.setSql("SELECT USER USUARIO, UID ID_USUARIO FROM DUAL");
        q.open();
        usuario_ = q.fieldByName("USUARIO").asString();
        idUsuario_ = q.fieldByName("ID_USUARIO").asFloat();
    }
    Q_Cupons.setDatabase(&conexao_);
    Q_Cupons.setSql(kSqlCupons);
    // Moving to another row changes which operations apply. While lendo_ is set the event is
    // ignored, because closing, reopening and locating pass through rows the user did not choose;
    // atualizaLista() sets the buttons once at the end.
    Q_Cupons.afterScroll = [this](db::DataSet&) {
        if (!lendo_) habilitaBotoes();
    };
    atualizaLista();
    // The reasons of the first counter's company, for the contingency choice.
    if (!Q_Cupons.isEmpty()) {
        // configuraInterface() takes company and counter from the current row, hence the test for
        // an empty list. A failure is logged instead of leaving the constructor, so the screen
        // still opens, with the choice of reasons possibly empty.
        try {
            configuraInterface();
            pdv_->CarregarMotivosContingenciaNFCe(*CB_Motivo);
            if (CB_Motivo->items().count() > 0) CB_Motivo->setItemIndex(0);
        } catch (const std::exception& e) {
            mmFita->addLine("   " + std::string(e.what()), ui::clRed, ui::FontStyle::Bold);
        }
    }
}

// The interface's callbacks refer to this object and to its hook members, so it is released here
// while those still exist.
TelaPDV::~TelaPDV() {
    Q_Cupons.close();
    pdv_.reset();
}

// Wraps a member function as the button's click handler. With a null clique the caller is left to
// assign OnClick.
ui::Button* TelaPDV::botao(ui::WinControl* pai, const char* nome, const char* legenda, int esquerda, int topo,
                           void (TelaPDV::*clique)(ui::Component*), int largura) {
    auto* b = cria<ui::Button>(this, pai, nome);
    b->setCaption(legenda);
    b->setBounds(esquerda, topo, largura, 25);
    if (clique) b->OnClick = [this, clique](ui::Component* s) { (this->*clique)(s); };
    return b;
}

// ---- The chosen coupon ----------------------------------------------------------------

std::string TelaPDV::campo(const char* nome) const {
    // A closed or empty list, an absent column and a null value all give an empty string, so
    // callers cannot tell these cases apart.
    if (!Q_Cupons.active() || Q_Cupons.isEmpty()) return {};
    const db::Field* f = Q_Cupons.findField(nome);
    return f && !f->isNull() ? f->asString() : std::string();
}

// Zero stands for no coupon. The list refresh, the button states and opera() all test for a value
// above zero.
double TelaPDV::idCupom() const {
    if (!Q_Cupons.active() || Q_Cupons.isEmpty()) return 0;
    return Q_Cupons.fieldByName("ID_CUPOM").asFloat();
}

std::string TelaPDV::chaveCupom() const { return campo("CHAVE_ACESSO"); }

// The labels compared here must stay equal to those in the CASE of kSqlCupons. That CASE tests
// SAT_IP first, so a coupon with TIPO_NOTA 'NFE' at a counter that has a SAT address comes out as
// CF-e SAT. Any other text, including the empty one when there is no row, counts as NFC-e.
TTipoEnvioNFCe TelaPDV::tipoCupom() const {
    const std::string d = campo("DOCUMENTO");
    if (d == "CF-e SAT") return TTipoEnvioNFCe::TeCFE;
    if (d == "NF-e") return TTipoEnvioNFCe::TeNFE;
    return TTipoEnvioNFCe::teNFCE;
}

// Any index other than 1, including no selection, gives the default emission form. The offline
// reason may be blank here; B_ModoClick checks for that itself.
TFormaEmissao TelaPDV::formaEmissao() const {
    if (CB_Emissao->itemIndex() != 1) return TFormaEmissao{};
    return TFormaEmissao{9, "Contingencia Offline", core::trim(CB_Motivo->text())};
}

// Rereads the coupons and returns to the one that was current: with coupon 57 selected, 57 is
// noted before the close and located after the open. With no coupon before, the search is skipped.
// The display formats are set again after each open.
void TelaPDV::atualizaLista() {
    const double atual = idCupom();
    lendo_ = true;
    try {
        Q_Cupons.close();
        Q_Cupons.open();
        if (db::Field* f = Q_Cupons.findField("VALOR")) f->setDisplayFormat(",0.00");
        if (db::Field* f = Q_Cupons.findField("DATA_EMISSAO")) f->setDisplayFormat("dd/mm/yyyy hh:nn");
        if (atual > 0) Q_Cupons.locate("ID_CUPOM", core::Variant(atual));
    } catch (...) {
        // Without this reset a failed read would leave lendo_ set, and later row changes would
        // stop updating the buttons.
        lendo_ = false;
        throw;
    }
    lendo_ = false;
    habilitaBotoes();
}

// Derives the button states from three facts: there is a coupon, it is a SAT one, it has an access
// key. An NFC-e without a key can be sent or consulted but not resolved or e-mailed; a SAT coupon
// with a key can be printed or cancelled, but its XML, e-mail and voiding buttons stay off.
void TelaPDV::habilitaBotoes() {
    const bool cupom = idCupom() > 0;
    const bool sat = cupom && tipoCupom() == TTipoEnvioNFCe::TeCFE;
    const bool chave = cupom && !chaveCupom().empty();
    for (ui::Button* b : {B_Enviar, B_Reenviar, B_Consultar, B_Cancelar, B_Imprimir, B_TX2}) b->setEnabled(cupom);
    // The gateway's own operations on a key: not for the SAT's CF-e.
    for (ui::Button* b : {B_Resolver, B_Descartar, B_Visualizar, B_Email, B_XML}) b->setEnabled(chave && !sat);
    B_Inutilizar->setEnabled(cupom && !sat);
    // Status and mode concern the counter, yet they need a row, since company and counter are
    // taken from it.
    for (ui::Button* b : {B_Status, B_Modo}) b->setEnabled(cupom);
    if (!cupom) {
        LabelCupom->setCaption("Nenhum cupom");
        return;
    }
    LabelCupom->setCaption("Cupom " + campo("ID_CUPOM") + "  —  Empresa " + campo("CODIGO_EMPRESA") + ", caixa " +
                           campo("SEQUENCIAL_PDV") + "  —  " + campo("DOCUMENTO") + " nº " + campo("NUMERO_CUPOM") +
                           "  —  " + campo("DESCRICAO_SITUACAO"));
}

// Needs a current row. It is repeated before each operation because the list mixes companies and
// counters, and the interface would otherwise still be set to those of the coupon handled before.
void TelaPDV::configuraInterface() {
    const int empresa = static_cast<int>(Q_Cupons.fieldByName("CODIGO_EMPRESA").asFloat());
    const double caixa = Q_Cupons.fieldByName("SEQUENCIAL_PDV").asFloat();
    pdv_->setarParametrosEDocNFCe(empresa, TTipoConexao::tcDBE, caixa, TOrigemEnvio_Log::oePDV);
}

// Each call makes a new client for the coupon current at that moment, owned by the caller.
std::unique_ptr<SAT::ClienteSAT> TelaPDV::clienteSAT() { return pdv_->fabricaSAT(idCupom(), TTipoConexao::tcDBE); }

// The common frame of the operations. It returns without a message when there is no coupon, and
// otherwise runs the steps at once, on the caller's thread. Exceptions derived from std::exception
// end here, so a step reports failure simply by throwing, and the steps after it are skipped.
void TelaPDV::opera(const std::string& nome, const std::function<void()>& passos, bool precisaCupom) {
    if (precisaCupom && idCupom() <= 0) return;
    pdv_->estiloLog(PDV::EstiloLinha::Normal);
    try {
        configuraInterface();
        passos();
    } catch (const core::Abort&) {
        // the operation has shown its box already
    } catch (const std::exception& e) {
        // The text passes through oculta() before it is logged, as the TX2 lines do in B_TX2Click.
        mmFita->addLine("   " + nome + ": " + pdv_->oculta(e.what()), ui::clRed, ui::FontStyle::Bold);
    }
    // Resets the line style again, so that one set by an operation that broke off midway does not
    // colour what is logged next.
    pdv_->estiloLog(PDV::EstiloLinha::Normal);
    // The list is reread after a failure too, since the steps may have changed the coupon before
    // they stopped. It has its own try so that a failed read is logged as well and does not leave
    // the click handler.
    try {
        atualizaLista();
    } catch (const std::exception& e) {
        mmFita->addLine("   " + std::string(e.what()), ui::clRed, ui::FontStyle::Bold);
    }
}

// ---- Operations on the chosen coupon ------------------------------------------------------

void TelaPDV::B_EnviarClick(ui::Component*) {
    opera("Envio", [this] {
        // NF-e and NFC-e share one call and differ only in the type passed on; the SAT has its
        // own.
        const TTipoEnvioNFCe tipo = tipoCupom();
        if (tipo == TTipoEnvioNFCe::TeCFE) pdv_->EnviarCFeSAT(idCupom(), mmFita, formaEmissao(), tipo);
        else pdv_->EnviarNFCe(idCupom(), mmFita, formaEmissao(), tipo);
    });
}

void TelaPDV::B_ResolverClick(ui::Component*) {
    opera("Resolução", [this] { pdv_->ResolverNFCe(idCupom(), chaveCupom(), mmFita, tipoCupom()); });
}

void TelaPDV::B_ReenviarClick(ui::Component*) {
    opera("Reenvio", [this] {
        const TTipoEnvioNFCe tipo = tipoCupom();
        if (tipo == TTipoEnvioNFCe::TeCFE) pdv_->ReenviarCFe(idCupom(), mmFita, formaEmissao(), usuario_, tipo);
        else pdv_->ReenviarNFCe(idCupom(), mmFita, formaEmissao(), usuario_, tipo, 0);
    });
}

void TelaPDV::B_ConsultarClick(ui::Component*) {
    opera("Consulta", [this] {
        if (tipoCupom() != TTipoEnvioNFCe::TeCFE) {
            pdv_->ConsultarNFCe(idCupom(), chaveCupom(), mmFita, tipoCupom());
            // This leaves only the steps; opera() still rereads the list afterwards.
            return;
        }
        mmFita->addLine("Consultando a CFe no SAT...");
        // A coupon unknown to the SAT is a valid answer to this query, so it gets a plain line
        // here. Other exceptions go on to opera() and appear as errors.
        try {
            const ClienteEDoc::TRetornoManager r = clienteSAT()->ConsultarCFeSAT();
            mmFita->addLine("   " + r.situacao + " - " + r.descricaoRetorno);
        } catch (const SAT::TRegistroNaoEncontrado&) {
            mmFita->addLine("   O SAT não tem registro do cupom.");
        }
    });
}

void TelaPDV::B_DescartarClick(ui::Component*) {
    // The question comes before opera(), so an answer other than yes touches neither the interface
    // nor the list.
    if (ui::messageDlg("Descartar no Manager eDoc o documento do cupom " + campo("ID_CUPOM") + "?",
                       ui::MsgDlgType::Confirmation, ui::mbYesNo) != ui::mrYes)
        return;
    opera("Descarte", [this] { pdv_->DescartarNFCe(idCupom(), chaveCupom(), mmFita, tipoCupom()); });
}

void TelaPDV::B_CancelarClick(ui::Component*) {
    std::string justificativa;
    if (!ui::inputQuery("Cancelamento do cupom " + campo("ID_CUPOM"), "Justificativa (ao menos 15 caracteres):",
                  justificativa))
        return;
    // Trimming comes before the count so that blanks at the ends do not help to reach 15. The
    // length is taken in UTF-16 units, not bytes: "Devolução paga" has 14 units and is refused,
    // although it takes 16 bytes in UTF-8.
    justificativa = core::trim(justificativa);
    if (core::utf16Length(justificativa) < 15) {
        mmFita->addLine("   A justificativa do cancelamento precisa de ao menos 15 caracteres.", ui::clRed,
                        ui::FontStyle::Bold);
        return;
    }
    opera("Cancelamento", [this, justificativa] {
        const TTipoEnvioNFCe tipo = tipoCupom();
        if (tipo == TTipoEnvioNFCe::TeCFE)
            pdv_->CancelarCFe(idCupom(), chaveCupom(), justificativa, mmFita, usuario_, tipo);
        else pdv_->CancelarNFCe(idCupom(), chaveCupom(), justificativa, mmFita, usuario_, tipo);
    });
}

void TelaPDV::B_ImprimirClick(ui::Component*) {
    opera("Impressão", [this] {
        const TTipoEnvioNFCe tipo = tipoCupom();
        if (tipo == TTipoEnvioNFCe::TeCFE) {
            mmFita->addLine("Imprimindo a CFe...");
            // The text returned by the print call is logged for the SAT as it comes; the NF-e
            // branch ignores its result, and the NFC-e branch logs it only when it is not empty.
            mmFita->addLine("   " + clienteSAT()->ImprimirCFE(chaveCupom()));
        } else if (tipo == TTipoEnvioNFCe::TeNFE) {
            mmFita->addLine("Imprimindo a NFe...");
            pdv_->ImprimirNFe_NFCeManagerEdoc("", chaveCupom(), tipo, "R");
        } else {
            mmFita->addLine("Imprimindo a segunda via da NFCe...");
            const std::string r = pdv_->ImprimirNFe_NFCeManagerEdoc("", chaveCupom(), tipo, "R");
            if (!r.empty()) mmFita->addLine("   " + r);
        }
    });
}

void TelaPDV::B_VisualizarClick(ui::Component*) {
    opera("Visualização", [this] { pdv_->PreviewNFCe(chaveCupom(), mmFita); });
}

void TelaPDV::B_EmailClick(ui::Component*) {
    // The coupon's stored address is offered as the starting text. Leaving the box or clearing the
    // text ends the action before opera(), and only the ends of the text are trimmed, so the
    // separators reach the interface as typed.
    std::string emails = campo("EMAIL");
    if (!ui::inputQuery("E-mail do cupom " + campo("ID_CUPOM"), "Destinatários (separados por ;):", emails)) return;
    emails = core::trim(emails);
    if (emails.empty()) return;
    opera("E-mail", [this, emails] { pdv_->EnviarEmailNFCe(idCupom(), emails, chaveCupom(), mmFita, tipoCupom()); });
}

void TelaPDV::B_XMLClick(ui::Component*) {
    opera("XML", [this] { pdv_->RecuperarXMLNFCe(chaveCupom(), mmFita, idCupom(), tipoCupom()); });
}

void TelaPDV::B_TX2Click(ui::Component*) {
    opera("TX2", [this] {
        // The record carries the coupon's id and type into the generator, and its NFCe lines are
        // then copied to the log. The SAT branch builds a TSAT directly instead of using
        // clienteSAT(), which returns the ClienteSAT type.
        PDV::TNFCe rec;
        rec.id_NFCe = idCupom();
        rec.TipoEnvio = tipoCupom();
        if (rec.TipoEnvio == TTipoEnvioNFCe::TeCFE) {
            SAT::TSAT sat(rec.id_NFCe, TTipoConexao::tcDBE, &conexao_);
            sat.GerarTX2Sat(0, rec, pdv_->Q_Parametros_NFCe_DBE, mmFita);
        } else {
            pdv_->gerarTX2NFCe(rec, mmFita);
        }
        mmFita->addLine("TX2 do cupom " + campo("ID_CUPOM") + ":");
        for (const std::string& l : rec.NFCe) mmFita->addLine("   " + pdv_->oculta(l));
    });
}

// ---- The counter's operations -------------------------------------------------------------

void TelaPDV::B_InutilizarClick(ui::Component*) {
    // Series and first number start from the current coupon. The last number is offered as
    // whatever was entered for the first, so voiding a single number needs only a confirmation.
    // The conditions stop at the first box the user leaves, and the later ones are not shown.
    std::string serie = campo("SERIE"), inicial = campo("NUMERO_CUPOM"), final, motivo;
    if (!ui::inputQuery("Inutilização", "Série:", serie) || !ui::inputQuery("Inutilização", "Número inicial:", inicial)) return;
    final = inicial;
    if (!ui::inputQuery("Inutilização", "Número final:", final) ||
        !ui::inputQuery("Inutilização", "Justificativa (ao menos 15 caracteres):", motivo))
        return;
    serie = core::trim(serie);
    inicial = core::trim(inicial);
    final = core::trim(final);
    motivo = core::trim(motivo);
    // The digit tests must stay ahead of the conversion, which they guard by short-circuit. The
    // range is compared as numbers because text order would reject 9 to 10; equal ends are
    // accepted and void one number.
    if (!soDigitos(serie) || !soDigitos(inicial) || !soDigitos(final) || std::stoll(inicial) > std::stoll(final)) {
        mmFita->addLine("   Informe a série e a faixa de números (só algarismos, a inicial até a final).", ui::clRed,
                        ui::FontStyle::Bold);
        return;
    }
    if (core::utf16Length(motivo) < 15) {
        mmFita->addLine("   A justificativa da inutilização precisa de ao menos 15 caracteres.", ui::clRed,
                        ui::FontStyle::Bold);
        return;
    }
    opera("Inutilização", [this, serie, inicial, final, motivo] {
        // Reduces the type to the two that this call is used with: NF-e stays NF-e, and the rest
        // go as NFC-e.
        const TTipoEnvioNFCe tipo =
            tipoCupom() == TTipoEnvioNFCe::TeNFE ? TTipoEnvioNFCe::TeNFE : TTipoEnvioNFCe::teNFCE;
        mmFita->addLine("Inutilizando os números " + inicial + " a " + final + " da série " + serie + "...");
        const ClienteEDoc::TRetornoManager r = pdv_->InutilizarNFCe(serie, inicial, final, motivo, true, tipo);
        // Reached only when the call returns; an exception skips this line and is logged by
        // opera(). The return code is shown as received, without being judged here.
        mmFita->addLine("   Protocolo " + r.protocolo + ": " + r.codigoRetorno + " - " + r.descricaoRetorno,
                        ui::clGreen, ui::FontStyle::Bold);
    });
}

void TelaPDV::B_StatusClick(ui::Component*) {
    opera("Status", [this] {
        // The queries run in sequence, so an exception in one leaves the later ones out, while the
        // lines already logged stay.
        const PDV::TStatusNFCe nfce = pdv_->ConsultarStatusNFCe(mmFita);
        mmFita->addLine("   NFC-e: ambiente " + nfce.Ambiente + ", modo " + std::to_string(nfce.Modo) + ", SEFAZ " +
                        nfce.SitSefaz);
        const PDV::TStatusNFCe nfe = pdv_->ConsultarStatusNFe(mmFita);
        mmFita->addLine("   NF-e: ambiente " + nfe.Ambiente + ", modo " + std::to_string(nfe.Modo) + ", SEFAZ " +
                        nfe.SitSefaz);
        mmFita->addLine(pdv_->verificarManagerAtivoNFCe() ? "   Manager eDoc ativo."
                                                           : "   O Manager eDoc respondeu com erro.");
        mmFita->addLine("   Configuração de emissão da NFC-e:");
        ui::Strings linhas;
        // The configuration comes as one text; ui::Strings splits it so that each line gets its
        // own indent in the log and blank lines are dropped.
        linhas.setText(pdv_->ConsultaFormaEmissaoNFCE());
        for (int i = 0; i < linhas.count(); ++i)
            if (!core::trim(linhas[i]).empty()) mmFita->addLine("      " + linhas[i]);
    });
}

void TelaPDV::B_ModoClick(ui::Component*) {
    const ClienteEDoc::TFormaEmissao forma = formaEmissao();
    // Leaving normal emission requires a reason. The test comes before opera(), so a refusal
    // changes nothing and keeps the list as it is.
    if (forma.codigo != 1 && forma.MotivoContingencia.empty()) {
        mmFita->addLine("   Escolha o motivo da contingência.", ui::clRed, ui::FontStyle::Bold);
        return;
    }
    opera("Modo de emissão", [this, forma] {
        const int empresa = static_cast<int>(Q_Cupons.fieldByName("CODIGO_EMPRESA").asFloat());
        const std::string codigo = std::to_string(forma.codigo);
        // CB_Motivo keeps its selected text while disabled, so the reason is explicitly emptied
        // for code 1.
        const std::string motivo = forma.codigo == 1 ? std::string() : forma.MotivoContingencia;
        mmFita->addLine("Alterando o modo de emissão dos caixas para " + CB_Emissao->text() + "...");
        // The order matters: the manager's mode first, then the counters' records, then the log
        // entry. An exception stops the sequence, so no entry is logged for a change that failed
        // earlier.
        pdv_->SetarModoManagerNFCe(codigo);
        // Normal emission passes "1", an empty reason and date zero; offline with the reason "Sem
        // internet" passes "9", that text and the server's date. The log entry below then reads
        // "Emissão normal" or "Sem internet".
        pdv_->AtualizarTipoEmissaoPDVs(codigo, TTipoConexao::tcDBE, empresa, motivo,
                                       forma.codigo == 1 ? core::DateTime(0) : pdv_->ServerDate());
        pdv_->InserirLogTipoEmissao(pdv_->sequencialPDV(), forma.codigo, idUsuario_, empresa,
                                    motivo.empty() ? std::string("Emissão normal") : motivo, usuario_,
                                    pdv_->parametros().contingenciaForma, TTipoConexao::tcDBE);
        mmFita->addLine("   Modo de emissão alterado.", ui::clGreen, ui::FontStyle::Bold);
    });
}
