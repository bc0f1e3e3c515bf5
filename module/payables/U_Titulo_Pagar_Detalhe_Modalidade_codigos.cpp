// Codes typed on the payment-modality screen: the slip code edits of the
// thirteen banks (checks on leaving, the field map on Enter, the clear
// buttons and the bar code / typed line choice) and the collection codes of
// the bills pages (the bar code decomposed, the four typed-line blocks
// checked and joined back into the bar code).
#include <array>
#include <initializer_list>
#include <string_view>

#include "CodigoBarras.h"
#include "ModalidadeBanco.h"
#include "U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "core/errors.h"
#include "core/utf.h"
#include "framework/CamposLinha.h"
#include "ui/dialogs.h"

namespace {

using campos::texto;

bool editando(const db::DataSet& d) {
    return d.state() == db::DataSetState::Edit || d.state() == db::DataSetState::Insert;
}

ui::MsgDlgType tipoDe(Pagar::TipoMensagem t) {
    switch (t) {
    case Pagar::TipoMensagem::Aviso: return ui::MsgDlgType::Warning;
    case Pagar::TipoMensagem::Informacao: return ui::MsgDlgType::Information;
    default: return ui::MsgDlgType::Error;
    }
}

void foca(ui::Control* c) {
    if (auto* w = dynamic_cast<ui::WinControl*>(c); w && w->canFocus()) w->setFocus();
}

// The slip code edits: the forms whose code is checked on leaving (equal to
// one of `exatas`, or found in `lista`) and whether the slip's bank must be
// given first.
struct ConferenciaBoleto {
    const char* tab;
    std::initializer_list<std::string_view> exatas;
    const char* lista;   // nullptr: the exact forms
    bool exigeBanco;
};
const ConferenciaBoleto kConferencias[] = {
    {"TabBrasil", {"30", "31"}, nullptr, false},
    {"TabSantander", {"11", "30", "31"}, nullptr, false},
    {"tabBanrisul", {}, "30, 31", true},
    {"TabBradesco", {"31"}, nullptr, false},
    {"TabBradescoCNAB240", {"19", "30", "31"}, nullptr, false},
    {"TabItau", {"13", "19", "28", "30", "31"}, nullptr, false},
    {"TabReal", {"30", "31"}, nullptr, false},
    {"TabHSBC", {"31"}, nullptr, false},
    {"TabUnibanco", {"30", "31"}, nullptr, false},
    {"tabSafra", {}, "CAB, COB", true},
    {"tabSofisa", {}, "30, 31", true},
    {"TabCitibank", {"081"}, nullptr, false},
    {"TbSSicoob", {}, "30, 31", true},
};

const ConferenciaBoleto* ConferenciaDo(std::string_view tab) {
    for (const ConferenciaBoleto& c : kConferencias)
        if (tab == c.tab) return &c;
    return nullptr;
}

} // namespace

void TF_Titulo_Pagar_Detalhe_Modalidade::SaidaCodigoBoleto(const std::string& tab) {
    const modalidade_banco::BoletoTab* b = modalidade_banco::BoletoDoTab(tab);
    const ConferenciaBoleto* c = ConferenciaDo(tab);
    if (!b || !c || !MainTable || !MainTable->active()) return;
    db::DataSet& d = Linha();
    auto* edit = Controle<ui::CustomEdit>(b->codBarra);
    const std::string codigo = edit->text();
    if (c->exigeBanco && !codigo.empty() && core::trim(Controle<ui::data::DBEdit>(b->banco)->text()).empty()) {
        ui::messageDlgCaption(".:: Advertência ::.", "Informe o banco do fornecedor/pagamento para continuar!",
                              ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        foca(Achado(b->banco));
        core::abort();
    }
    const std::string forma = texto(d.findField("MODALIDADE_PAGAMENTO"));
    const bool conferida = c->lista ? Pagar::ModalidadeVerificadaNaLista(forma, c->lista)
                                    : Pagar::ModalidadeVerificadaExata(forma, c->exatas);
    const bool linhaDigitavel = LeiauteBoleto(*b) == 1;
    if (conferida && !codigo.empty()) {
        const Pagar::Verificacao r = Pagar::VerificaCodigoBoleto(
            codigo, linhaDigitavel ? Pagar::LayoutCodigo::LinhaDigitavel : Pagar::LayoutCodigo::CodigoBarra);
        if (r) {
            ui::messageDlg(r->mensagem, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
            foca(edit);
            core::abort();
        }
        GravaCodigosBoleto(codigo, linhaDigitavel);
    }
    // A typed line is mapped on leaving the edit; a bar code only by Enter.
    if (linhaDigitavel) TeclaCodigoBoleto(tab);
}

// The clear button empties the code edit and leaves the focus in it. The
// focus may be elsewhere first (a click that took it): the edit is emptied
// before it takes the focus back, so a refused code is not checked again.
void TF_Titulo_Pagar_Detalhe_Modalidade::LimpaCodigoBoleto(ui::CustomEdit& edit) {
    edit.setText("");
    foca(&edit);
}

// The save runs the exit of a slip code edit that still holds the focus, as
// the base save does for a bound edit: a refused code stops the save, a typed
// line is mapped.
void TF_Titulo_Pagar_Detalhe_Modalidade::SaidaCodigoBoletoFocado() {
    const modalidade_banco::BoletoTab* b = BoletoDaLinha();
    if (!b || !MainTable || !editando(*MainTable)) return;
    if (activeControl() != Achado(b->codBarra)) return;
    SaidaCodigoBoleto(b->tab);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::TeclaCodigoBoleto(const std::string& tab) {
    const modalidade_banco::BoletoTab* b = modalidade_banco::BoletoDoTab(tab);
    if (!b) return;
    std::string codigo = Controle<ui::CustomEdit>(b->codBarra)->text();
    if (tab == "TabCitibank") codigo = core::trim(codigo);
    if (Pagar::CodigoParaMapear(codigo)) SetarCodBarraBoleto();
}

// A slip page's layout choice: the label above the code names the choice and
// the grid shows the map of that layout. The PagFor page with a slip bank
// runs the bank's exit instead, which ends in the same rebuild.
void TF_Titulo_Pagar_Detalhe_Modalidade::LeiauteBoletoClick(const std::string& tab) {
    const modalidade_banco::BoletoTab* b = modalidade_banco::BoletoDoTab(tab);
    if (!b || !MainTable || !MainTable->active()) return;
    auto* g = Controle<ui::RadioGroup>(b->leiaute);
    if (ui::Control* rotulo = Achado(b->rotuloLeiaute); rotulo && g->itemIndex() >= 0)
        rotulo->setCaption(g->items()[g->itemIndex()]);
    const db::Field* banco = Linha().findField("CODIGO_BANCO_FORNECEDOR");
    if (tab == "TabBradesco" && banco && !banco->isNull()) {
        if (BoletoDaLinha() == b) SaidaBancoBoleto();
        return;
    }
    CarregaCamposBoleto();
}

// Leaving a bills page's bar code: the collection code decomposed into its
// due date, blocks and value; a refused code leaves the row as it was.
void TF_Titulo_Pagar_Detalhe_Modalidade::SaidaCodBarraContas(const std::string& tab) {
    const modalidade_banco::ContasTab* c = modalidade_banco::ContasDoTab(tab);
    if (!c || !MainTable || !MainTable->active()) return;
    AplicaCodBarraContas(tab, Controle<ui::data::DBEdit>(c->codBarra)->text());
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AplicaCodBarraContas(const std::string& tab, const std::string& codigo) {
    const modalidade_banco::ContasTab* c = modalidade_banco::ContasDoTab(tab);
    if (!c || codigo.empty()) return;
    auto* edit = Controle<ui::data::DBEdit>(c->codBarra);
    Pagar::TCodBarFEBRABAN r;
    try {
        r = Pagar::DecompoeCodBarraArrecadacao(codigo, titulo_.dataEmissao);
    } catch (const Pagar::RegraRecusada& e) {
        ui::messageDlg(e.recusa().mensagem, tipoDe(e.recusa().tipo), ui::MsgDlgBtn::OK);
        foca(edit);
        core::abort();
    }
    db::DataSet& d = Linha();
    if (!editando(d)) d.edit();
    auto define = [&d](const char* coluna, const core::Variant& v) {
        if (db::Field* f = d.findField(coluna)) f->setValue(v);
    };
    if (r.DataVencimento > 0) define("DATA_VENCIMENTO_BOLETO", core::Variant::dateTime(r.DataVencimento));
    for (int i = 0; i < 4; ++i)
        define(("LINHA_DIGITAVEL_BLOCO" + std::to_string(i + 1)).c_str(),
               core::Variant(r.linhaDigitavelBloco[static_cast<std::size_t>(i)]));
    define("LINHA_DIGITAVEL_BOLETO", core::Variant(r.linhaDigitavel()));
    define("VALOR", core::Variant(r.Valor));
    if (tab == "TabSantander") define("VALOR_DOCUMENTO", core::Variant(r.Valor));
    if (auto* v = dynamic_cast<ui::data::DBEdit*>(Achado(c->vencimento))) v->setReadOnly(r.DataVencimento > 0);
}

// Leaving one of the four blocks of a typed collection code (typed-line
// layout only): each block checked as it is left; four complete blocks give
// the bar code, which is then decomposed as if typed.
void TF_Titulo_Pagar_Detalhe_Modalidade::SaidaBlocoContas(const std::string& tab, int indice) {
    const modalidade_banco::ContasTab* c = modalidade_banco::ContasDoTab(tab);
    if (!c || !MainTable || !MainTable->active()) return;
    if (Controle<ui::RadioGroup>(c->leiaute)->itemIndex() != 1) return;
    std::array<std::string, 4> blocos;
    for (std::size_t i = 0; i < 4; ++i) blocos[i] = Controle<ui::data::DBEdit>(c->blocos[i])->text();
    if (const Pagar::Verificacao r = Pagar::VerificaBlocoArrecadacao(blocos, indice)) {
        ui::messageDlg(r->mensagem, tipoDe(r->tipo), ui::MsgDlgBtn::OK);
        foca(Achado(c->blocos[indice]));
        core::abort();
    }
    const std::string codigo = Pagar::CodBarraDosBlocos(blocos);
    if (codigo.empty()) return;
    db::DataSet& d = Linha();
    if (!editando(d)) d.edit();
    d.fieldByName("CODIGO_BARRA_BOLETO").setAsString(codigo);
    AplicaCodBarraContas(tab, codigo);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::LigaEventosCodigos() {
    for (const modalidade_banco::BoletoTab& b : modalidade_banco::BoletosTabs()) {
        const std::string tab = b.tab;
        auto* edit = Controle<ui::CustomEdit>(b.codBarra);
        edit->OnExit = [this, tab](ui::Component*) { SaidaCodigoBoleto(tab); };
        edit->OnKeyDown = [this, tab](ui::Component*, ui::Key& k, ui::ShiftState) {
            if (k == ui::VK_RETURN) TeclaCodigoBoleto(tab);
        };
        if (ui::Control* limpa = Achado(b.limpa))
            limpa->OnClick = [this, edit](ui::Component*) { LimpaCodigoBoleto(*edit); };
        Achado(b.leiaute)->OnClick = [this, tab](ui::Component*) { LeiauteBoletoClick(tab); };
    }
    for (const modalidade_banco::ContasTab& c : modalidade_banco::ContasTabs()) {
        const std::string tab = c.tab;
        auto* barra = Controle<ui::data::DBEdit>(c.codBarra);
        barra->OnExit = [this, tab](ui::Component*) { SaidaCodBarraContas(tab); };
        for (int i = 0; i < 4; ++i)
            Achado(c.blocos[i])->OnExit = [this, tab, i](ui::Component*) { SaidaBlocoContas(tab, i); };
        auto* leiaute = Controle<ui::RadioGroup>(c.leiaute);
        leiaute->OnClick = [this, leiaute](ui::Component*) {
            if (MainTable && MainTable->active()) AlternaLayoutTributo(leiaute->itemIndex() == 1 ? "L" : "B");
        };
        if (ui::Control* limpa = c.limpaBarra ? Achado(c.limpaBarra) : nullptr)
            limpa->OnClick = [this, barra](ui::Component*) {
                barra->setText("");
                foca(barra);
                if (MainTable && editando(*MainTable))
                    if (db::Field* f = MainTable->findField("CODIGO_BARRA_BOLETO")) f->clear();
            };
        if (ui::Control* limpa = c.limpaBlocos ? Achado(c.limpaBlocos) : nullptr)
            limpa->OnClick = [this, c](ui::Component*) {
                for (const char* b : c.blocos) Controle<ui::data::DBEdit>(b)->setText("");
                if (MainTable && editando(*MainTable))
                    if (db::Field* f = MainTable->findField("LINHA_DIGITAVEL_BOLETO")) f->clear();
            };
    }
}
