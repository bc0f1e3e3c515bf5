/*
 * Builds the designer's window and edits a report::Report in place through it. The chosen rows of
 * LB_Bandas and LB_Itens are the selection: bandaAtual and itemAtual turn them into pointers, and
 * the editing methods work on what those return. Edits write straight to the report and hand
 * alteracao a closure that puts the old values back. mostraItens refreshes the list and goes on to
 * mostraPropriedades, which redraws the surface and fills the property edits. The model holds
 * report units, while the edits show millimetres and the drawing uses pixels, so values pass
 * through the conversions below.
 */
#include "U_GeradorRelatorios.h"

#include <cmath>
#include <memory>

#include "Construcao.h"
#include "core/format.h"
#include "core/utf.h"
#include "framework/U_Preview.h"

namespace {

double mm(double v) { return report::mmToUnits(v); }
// Divides by the units of one millimetre, which takes the conversion to be a plain factor without
// an offset.
double emMm(double unidades) { return unidades / report::mmToUnits(1); }
std::string textoMm(double unidades) { return core::formatFloat("0.0", emMm(unidades)); }
// Text that does not parse as a number yields `padrao`. Callers pass the present value in
// millimetres, or the present font size, so a mistyped measure leaves the model as it was.
double numero(ui::Edit* e, double padrao) {
    const auto v = core::tryStrToFloat(core::trim(e->text()));
    return v ? *v : padrao;
}

// The order here is the order of the rows in LB_Bandas. The constructor chooses the detail band by
// its position, so a row moved or inserted before it changes which band opens first.
const struct {
    report::BandKind tipo;
    const char* nome;
} kBandas[] = {{report::BandKind::Title, "Título"},          {report::BandKind::PageHeader, "Cabeçalho de página"},
               {report::BandKind::ColumnHeader, "Cabeçalho de colunas"}, {report::BandKind::Detail, "Detalhe"},
               {report::BandKind::Summary, "Sumário"},       {report::BandKind::PageFooter, "Rodapé de página"}};


// Rounds to the nearest pixel at 3 pixels per millimetre: 2 mm become 6 pixels and the 210 mm page
// width 630. Drawing and hit testing both use it, so the boxes seen and the boxes hit agree.
int emPixels(double unidades) {
    return static_cast<int>(std::lround(emMm(unidades) * TF_GeradorRelatorios::kPixelsPorMm));
}
// A distance of the mouse in report units.
double dePixels(int px) { return mm(static_cast<double>(px) / TF_GeradorRelatorios::kPixelsPorMm); }
// On the grid of whole millimetres.
double naGrade(double unidades) { return mm(std::round(emMm(unidades))); }
// How near the lower-right corner (in pixels) the button takes the corner.
constexpr int kCanto = 5;

// These names appear in the item list, and adiciona takes their first byte as the start of a new
// printable's name. Each therefore has to begin with a plain one-byte letter, since an accented
// one would be cut in half in UTF-8.
const char* nomeTipo(report::Printable::Type t) {
    switch (t) {
        case report::Printable::Type::Label: return "Rótulo";
        case report::Printable::Type::DBText: return "Campo";
        case report::Printable::Type::SysData: return "Sistema";
        case report::Printable::Type::Image: return "Imagem";
        case report::Printable::Type::Shape: return "Forma";
        case report::Printable::Type::RichText: return "Texto";
        case report::Printable::Type::Barcode: return "Código de Barras";
    }
    return "";
}

} // namespace

// The form keeps a reference to `relatorio`, not a copy, so the report has to outlive the form.
// `campos` only fills the field list.
TF_GeradorRelatorios::TF_GeradorRelatorios(ui::Component* AOwner, report::Report& relatorio,
                                           std::vector<std::string> campos)
    : ui::Form(AOwner), r_(relatorio) {
    setName("F_GeradorRelatorios");
    setCaption("Gerador de Relatórios");
    setClientWidth(980);
    setClientHeight(560);
    setPosition(ui::Position::ScreenCenter);
    setWindowState(ui::WindowState::Maximized);

    Panel_Ferramentas = construcao::Cria<ui::Panel>(this, this, "Panel_Ferramentas");
    Panel_Ferramentas->setAlign(ui::Align::Top);
    Panel_Ferramentas->setHeight(40);
    Panel_Ferramentas->setBevelOuter(ui::BevelCut::None);
    // Each row pairs a pointer to member with its button's name, caption and width, so one loop
    // both creates the button and stores it in the right field. Placement accumulates from left to
    // right: the first button covers 8 to 78, and the next starts at 82, after a gap of 4.
    const struct {
        ui::Button* TF_GeradorRelatorios::*membro;
        const char* nome;
        const char* caption;
        int largura;
    } botoes[] = {{&TF_GeradorRelatorios::B_Rotulo, "B_Rotulo", "Rótulo", 70},
                  {&TF_GeradorRelatorios::B_Campo, "B_Campo", "Campo", 70},
                  {&TF_GeradorRelatorios::B_Sistema, "B_Sistema", "Sistema", 70},
                  {&TF_GeradorRelatorios::B_Imagem, "B_Imagem", "Imagem", 70},
                  {&TF_GeradorRelatorios::B_Linha, "B_Linha", "Linha", 60},
                  {&TF_GeradorRelatorios::B_Caixa, "B_Caixa", "Caixa", 60},
                  {&TF_GeradorRelatorios::B_CodigoBarras, "B_CodigoBarras", "Código de Barras", 120},
                  {&TF_GeradorRelatorios::B_Desfazer, "B_Desfazer", "Desfazer", 80},
                  {&TF_GeradorRelatorios::B_Visualizar, "B_Visualizar", "Visualizar", 80},
                  {&TF_GeradorRelatorios::B_Fechar, "B_Fechar", "Fechar", 70}};
    int x = 8;
    for (const auto& b : botoes) {
        this->*b.membro = construcao::Cria<ui::Button>(this, Panel_Ferramentas, b.nome, b.caption);
        (this->*b.membro)->setBounds(x, 8, b.largura, 25);
        x += b.largura + 4;
    }

    Panel_Esquerda = construcao::Cria<ui::ScrollBox>(this, this, "Panel_Esquerda");
    Panel_Esquerda->setAlign(ui::Align::Left);
    Panel_Esquerda->setWidth(240);
    construcao::Cria<ui::Label>(this, Panel_Esquerda, "Label_Bandas", "Bandas")->setBounds(8, 4, 100, 16);
    LB_Bandas = construcao::Cria<ui::ListBox>(this, Panel_Esquerda, "LB_Bandas");
    LB_Bandas->setBounds(8, 22, 210, 110);
    // The list and bandas_ are filled in the same pass, so a row index of LB_Bandas is also the
    // index of its kind in bandas_. bandaAtual depends on that.
    for (const auto& b : kBandas) {
        LB_Bandas->items().add(b.nome);
        bandas_.push_back(b.tipo);
    }
    construcao::Cria<ui::Label>(this, Panel_Esquerda, "Label_AlturaBanda", "Altura (mm)")->setBounds(8, 140, 100, 16);
    E_AlturaBanda = construcao::Cria<ui::Edit>(this, Panel_Esquerda, "E_AlturaBanda");
    E_AlturaBanda->setBounds(8, 158, 80, 21);
    construcao::Cria<ui::Label>(this, Panel_Esquerda, "Label_Campos", "Campos")->setBounds(8, 186, 100, 16);
    LB_Campos = construcao::Cria<ui::ListBox>(this, Panel_Esquerda, "LB_Campos");
    LB_Campos->setBounds(8, 204, 210, 300);
    for (const std::string& c : campos) LB_Campos->items().add(c);

    Panel_Propriedades = construcao::Cria<ui::ScrollBox>(this, this, "Panel_Propriedades");
    Panel_Propriedades->setAlign(ui::Align::Right);
    Panel_Propriedades->setWidth(290);
    // The same scheme as for the buttons, with the vertical position written out for each row.
    // Rows are 28 pixels apart, and the label sits 3 pixels lower than its edit.
    const struct {
        ui::Edit* TF_GeradorRelatorios::*membro;
        const char* nome;
        const char* rotulo;
        int y;
    } edits[] = {{&TF_GeradorRelatorios::E_Nome, "E_Nome", "Nome", 8},
                 {&TF_GeradorRelatorios::E_Esquerda, "E_Esquerda", "Esquerda (mm)", 36},
                 {&TF_GeradorRelatorios::E_Topo, "E_Topo", "Topo (mm)", 64},
                 {&TF_GeradorRelatorios::E_Largura, "E_Largura", "Largura (mm)", 92},
                 {&TF_GeradorRelatorios::E_Altura, "E_Altura", "Altura (mm)", 120},
                 {&TF_GeradorRelatorios::E_Texto, "E_Texto", "Texto / campo", 148},
                 {&TF_GeradorRelatorios::E_Tamanho, "E_Tamanho", "Tamanho da fonte", 176},
                 {&TF_GeradorRelatorios::E_Formato, "E_Formato", "Formato", 204}};
    for (const auto& e : edits) {
        construcao::Cria<ui::Label>(this, Panel_Propriedades, std::string("Label_") + e.nome, e.rotulo)
            ->setBounds(8, e.y + 3, 110, 16);
        this->*e.membro = construcao::Cria<ui::Edit>(this, Panel_Propriedades, e.nome);
        (this->*e.membro)->setBounds(122, e.y, 140, 21);
    }
    C_Negrito = construcao::Cria<ui::CheckBox>(this, Panel_Propriedades, "C_Negrito", "Negrito");
    C_Negrito->setBounds(8, 234, 100, 17);
    CB_Alinhamento = construcao::Cria<ui::ComboBox>(this, Panel_Propriedades, "CB_Alinhamento");
    CB_Alinhamento->setBounds(122, 232, 140, 21);
    CB_Alinhamento->setStyle(ui::ComboBox::Style::DropDownList);
    // The order matters: mostraPropriedades and aplicaPropriedades use index 1 for centre and 2
    // for right, and take left for the rest.
    for (const char* a : {"Esquerda", "Centro", "Direita"}) CB_Alinhamento->items().add(a);
    B_Aplicar = construcao::Cria<ui::Button>(this, Panel_Propriedades, "B_Aplicar", "Aplicar");
    B_Aplicar->setBounds(122, 262, 90, 25);

    Panel_Itens = construcao::Cria<ui::Panel>(this, this, "Panel_Itens");
    Panel_Itens->setAlign(ui::Align::Client);
    Panel_Itens->setBevelOuter(ui::BevelCut::None);
    LB_Itens = construcao::Cria<ui::ListBox>(this, Panel_Itens, "LB_Itens");
    LB_Itens->setAlign(ui::Align::Top);
    LB_Itens->setHeight(110);
    ScrollBox_Superficie = construcao::Cria<ui::ScrollBox>(this, Panel_Itens, "ScrollBox_Superficie");
    ScrollBox_Superficie->setAlign(ui::Align::Client);
    Panel_Superficie = construcao::Cria<ui::Panel>(this, ScrollBox_Superficie, "Panel_Superficie");
    // A starting size only. The mostraItens call at the end of the constructor leads to
    // desenhaSuperficie, which sizes the panel to the band and its printables.
    Panel_Superficie->setBounds(0, 0, emPixels(mm(210)) + 6, 120);
    Panel_Superficie->setBevelOuter(ui::BevelCut::Lowered);
    Panel_Superficie->setColor(ui::clWhite);
    Panel_Superficie->OnMouseDown = [this](ui::Component*, int botao, ui::ShiftState, int x, int y) {
        mouseDown(botao, x, y);
    };
    Panel_Superficie->OnMouseMove = [this](ui::Component*, int, ui::ShiftState s, int x, int y) { mouseMove(s, x, y); };
    Panel_Superficie->OnMouseUp = [this](ui::Component*, int, ui::ShiftState, int x, int y) { mouseUp(x, y); };

    visualizar = [](report::Report& r) { VisualizaRelatorio(r); };
    LB_Bandas->OnClick = [this](ui::Component*) {
        mostraItens();
        if (report::Band* b = bandaAtual()) E_AlturaBanda->setText(textoMm(b->height));
    };
    // The height is taken over when the edit loses the focus. The undo closure holds the band
    // itself rather than asking for the chosen one, because another band may be selected by the
    // time the undo runs.
    E_AlturaBanda->OnExit = [this](ui::Component*) {
        report::Band* b = bandaAtual();
        if (!b) return;
        const double antes = b->height, depois = mm(numero(E_AlturaBanda, emMm(antes)));
        // An unchanged height must not reach alteracao, which would throw away the undo of the
        // previous real change. The tolerance absorbs the rounding of converting to millimetres
        // and back.
        if (std::abs(depois - antes) < 1e-9) return;
        b->height = depois;
        alteracao([b, antes] { b->height = antes; });
    };
    LB_Itens->OnClick = [this](ui::Component*) { mostraPropriedades(); };
    // Each arrow press moves the chosen printable by 1 mm, or with Shift changes its width or
    // height by 1 mm. Other keys leave through the return with their code untouched.
    LB_Itens->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState s) {
        const bool redimensiona = ui::has(s, ui::Shift::Shift);
        if (k == ui::VK_LEFT) move(-1, 0, redimensiona);
        else if (k == ui::VK_RIGHT) move(1, 0, redimensiona);
        else if (k == ui::VK_UP) move(0, -1, redimensiona);
        else if (k == ui::VK_DOWN) move(0, 1, redimensiona);
        else return;
        // Clears the key to mark it as used, so that an arrow that moved a printable does not also
        // change the row of the list.
        k = 0;
    };
    B_Rotulo->OnClick = [this](ui::Component*) { adiciona(report::Printable::Type::Label); };
    B_Campo->OnClick = [this](ui::Component*) { adiciona(report::Printable::Type::DBText); };
    LB_Campos->OnDblClick = [this](ui::Component*) { adiciona(report::Printable::Type::DBText); };
    B_Sistema->OnClick = [this](ui::Component*) { adiciona(report::Printable::Type::SysData); };
    B_Imagem->OnClick = [this](ui::Component*) { adiciona(report::Printable::Type::Image); };
    B_Linha->OnClick = [this](ui::Component*) {
        adiciona(report::Printable::Type::Shape);
        // Relies on adiciona leaving the new printable selected. If it added nothing, the cast of
        // a null item gives null and no shape is set. Undo still removes the whole printable, so
        // the kind needs no entry of its own.
        if (auto* s = dynamic_cast<report::Shape*>(itemAtual())) s->shape = report::ShapeKind::HorizontalLine;
    };
    B_Caixa->OnClick = [this](ui::Component*) {
        adiciona(report::Printable::Type::Shape);
        if (auto* s = dynamic_cast<report::Shape*>(itemAtual())) s->shape = report::ShapeKind::Rectangle;
    };
    B_CodigoBarras->OnClick = [this](ui::Component*) { adiciona(report::Printable::Type::Barcode); };
    B_Aplicar->OnClick = [this](ui::Component*) { aplicaPropriedades(); };
    B_Desfazer->OnClick = [this](ui::Component*) {
        if (!desfazer_) return;
        // The closure is taken out before it runs, so a second click finds nothing to undo. The
        // explicit null is needed because a moved-from std::function is left in an unspecified
        // state.
        auto d = std::move(desfazer_);
        desfazer_ = nullptr;
        d();
        // An undone addition shortens the band and an undone edit may restore a name, so the list
        // is rebuilt along with the properties and the drawing.
        mostraItens();
    };
    B_Visualizar->OnClick = [this](ui::Component*) {
        // Calling an empty std::function throws, hence the test for code that has cleared the
        // hook.
        if (visualizar) visualizar(r_);
    };
    B_Fechar->OnClick = [this](ui::Component*) { close(); };
    // Row 3 counts from zero and is the detail band in kBandas. The lists and the drawing are then
    // filled for it.
    LB_Bandas->setItemIndex(3);
    mostraItens();
}

// Null when no row is chosen. The callers test for it before touching the report.
report::Band* TF_GeradorRelatorios::bandaAtual() {
    const int i = LB_Bandas->itemIndex();
    if (i < 0 || i >= static_cast<int>(bandas_.size())) return nullptr;
    return &r_.band(bandas_[static_cast<std::size_t>(i)]);
}

// Null without a band, without a chosen row, or when the row lies past the band's printables. The
// row index serves directly because mostraItens lists the printables in the band's own order.
report::Printable* TF_GeradorRelatorios::itemAtual() {
    report::Band* b = bandaAtual();
    const int i = LB_Itens->itemIndex();
    if (!b || i < 0 || i >= static_cast<int>(b->printables().size())) return nullptr;
    return b->printables()[static_cast<std::size_t>(i)].get();
}

// Holds a single step: a new change replaces the closure of the one before. Call it after the
// model was written, with the old values captured by copy. The closures keep raw pointers to
// printables, which stay valid because the designer removes a printable only by undoing its
// addition, and that closure has then already left desfazer_.
void TF_GeradorRelatorios::alteracao(std::function<void()> desfazer) {
    desfazer_ = std::move(desfazer);
    modificado_ = true;
}

void TF_GeradorRelatorios::mostraItens() {
    // Read before clear() empties the list, so the selection survives the rebuild.
    const int atual = LB_Itens->itemIndex();
    LB_Itens->items().clear();
    if (report::Band* b = bandaAtual())
        for (const auto& p : b->printables()) LB_Itens->items().add(p->name + " (" + nomeTipo(p->type()) + ")");
    // Keeps the same row where it still exists, otherwise takes the last. With row 4 chosen of
    // five items and the last one removed, 4 is not below 4, so row 3 is chosen. An empty list
    // gives -1, and a selection of -1 stays -1.
    LB_Itens->setItemIndex(atual < LB_Itens->items().count() ? atual : LB_Itens->items().count() - 1);
    mostraPropriedades();
}

void TF_GeradorRelatorios::mostraPropriedades() {
    report::Printable* p = itemAtual();
    // Drawn before the null test below, so that the band also appears when no printable is chosen.
    desenhaSuperficie();
    // Emptied first because the code below fills only the edits that fit the type of the
    // printable. Without this, an image would show the text of the label chosen before it.
    for (ui::Edit* e : {E_Nome, E_Esquerda, E_Topo, E_Largura, E_Altura, E_Texto, E_Tamanho, E_Formato})
        e->setText("");
    if (!p) return;
    E_Nome->setText(p->name);
    E_Esquerda->setText(textoMm(p->left));
    E_Topo->setText(textoMm(p->top));
    E_Largura->setText(textoMm(p->width));
    E_Altura->setText(textoMm(p->height));
    if (auto* l = dynamic_cast<report::Label*>(p)) E_Texto->setText(l->caption);
    if (auto* f = dynamic_cast<report::DBText*>(p)) {
        E_Texto->setText(f->field);
        E_Formato->setText(f->displayFormat);
    }
    if (auto* s = dynamic_cast<report::SysData*>(p)) E_Texto->setText(s->text);
    if (auto* b = dynamic_cast<report::Barcode*>(p)) E_Texto->setText(b->field.empty() ? b->data : b->field);
    // Font and alignment belong to the common base of the text types, so this one cast covers them
    // together.
    if (auto* t = dynamic_cast<report::TextPrintable*>(p)) {
        E_Tamanho->setText(core::formatFloat("0", t->font.size));
        C_Negrito->setChecked(t->font.bold);
        CB_Alinhamento->setItemIndex(t->alignment == report::Alignment::Center  ? 1
                                     : t->alignment == report::Alignment::Right ? 2
                                                                                 : 0);
    }
}

// Adds a printable to the chosen band, gives it a place, registers its removal as the undo and
// leaves it selected. The buttons that refine the new printable afterwards depend on that
// selection.
void TF_GeradorRelatorios::adiciona(report::Printable::Type tipo) {
    report::Band* b = bandaAtual();
    if (!b) return;
    // The type's first letter and a running number, for example R1 for a first label and then C2
    // for a field. Fields and bar codes share the letter C, but the counter is common to the
    // types, so the names made in one session differ.
    const std::string nome = std::string(nomeTipo(tipo)).substr(0, 1) + std::to_string(++contador_);
    report::Printable* p = nullptr;
    switch (tipo) {
        case report::Printable::Type::Label: {
            auto& l = b->add<report::Label>(nome);
            l.caption = "Texto";
            p = &l;
            break;
        }
        case report::Printable::Type::DBText: {
            auto& f = b->add<report::DBText>(nome);
            const int i = LB_Campos->itemIndex();
            // Without a chosen row in the field list the printable starts with no field, and one
            // can be typed in the property panel later.
            f.field = i >= 0 ? LB_Campos->items()[i] : std::string();
            p = &f;
            break;
        }
        case report::Printable::Type::SysData: p = &b->add<report::SysData>(nome); break;
        case report::Printable::Type::Image: p = &b->add<report::Image>(nome); break;
        case report::Printable::Type::Shape: p = &b->add<report::Shape>(nome); break;
        case report::Printable::Type::Barcode: {
            auto& c = b->add<report::Barcode>(nome);
            const int i = LB_Campos->itemIndex();
            if (i >= 0) c.field = LB_Campos->items()[i];
            // Given 60 by 10 mm here, while the other types keep the size that their own class
            // starts with.
            c.width = mm(60);
            c.height = mm(10);
            p = &c;
            break;
        }
        // Rich text ends here: the designer names and lists such items but has no case that
        // creates them.
        default: return;
    }
    p->left = mm(2);
    p->top = mm(2);
    alteracao([b, p] { b->remove(*p); });
    mostraItens();
    // mostraItens keeps the row chosen before the addition, so the new printable, the last in the
    // list, is selected afterwards. The properties are then shown again, since the first pass
    // showed the old row.
    LB_Itens->setItemIndex(LB_Itens->items().count() - 1);
    mostraPropriedades();
}

// `dx` and `dy` are millimetres. Sizes stop at 1 mm and positions at 0: from 0.4 mm, a step to the
// left gives 0 and not -0.6. Unlike dragging, this does not snap to whole millimetres, so 2.5 mm
// becomes 3.5 mm. There is no limit to the right or downwards.
void TF_GeradorRelatorios::move(double dx, double dy, bool redimensiona) {
    report::Printable* p = itemAtual();
    if (!p) return;
    const report::Rect antes = p->rect();
    if (redimensiona) {
        p->width = std::max(mm(1), p->width + mm(dx));
        p->height = std::max(mm(1), p->height + mm(dy));
    } else {
        p->left = std::max(0.0, p->left + mm(dx));
        p->top = std::max(0.0, p->top + mm(dy));
    }
    // One closure restores all four measures, which serves both the move and the resize.
    alteracao([p, antes] {
        p->left = antes.left;
        p->top = antes.top;
        p->width = antes.width;
        p->height = antes.height;
    });
    mostraPropriedades();
}

void TF_GeradorRelatorios::aplicaPropriedades() {
    report::Printable* p = itemAtual();
    if (!p) return;
    // What the change replaces, for the undo.
    struct Antes {
        std::string nome;
        report::Rect rect;
        // `texto` stands for the caption, the field or the system text, depending on the type.
        // Sharing it relies on a printable being at most one of those types.
        std::string texto, formato;
        double tamanho = 0;
        bool negrito = false;
        report::Alignment alinhamento = report::Alignment::Left;
    } antes{p->name, p->rect(), {}, {}, 0, false, report::Alignment::Left};
    // The casts decide once which properties apply. The saving, the writing and the undo closure
    // all test the same pointers, so what is written is also what is restored.
    auto* t = dynamic_cast<report::TextPrintable*>(p);
    if (t) {
        antes.tamanho = t->font.size;
        antes.negrito = t->font.bold;
        antes.alinhamento = t->alignment;
    }
    auto* l = dynamic_cast<report::Label*>(p);
    auto* f = dynamic_cast<report::DBText*>(p);
    auto* s = dynamic_cast<report::SysData*>(p);
    auto* b = dynamic_cast<report::Barcode*>(p);
    if (l) antes.texto = l->caption;
    if (f) {
        antes.texto = f->field;
        antes.formato = f->displayFormat;
    }
    if (s) antes.texto = s->text;
    if (b) antes.texto = b->field;

    // A blank name is ignored and the old one kept, as the item list shows printables by name.
    if (!core::trim(E_Nome->text()).empty()) p->name = core::trim(E_Nome->text());
    p->left = mm(numero(E_Esquerda, emMm(p->left)));
    p->top = mm(numero(E_Topo, emMm(p->top)));
    p->width = mm(numero(E_Largura, emMm(p->width)));
    p->height = mm(numero(E_Altura, emMm(p->height)));
    // A caption is taken exactly as typed, spaces included, while field names and formats are
    // trimmed.
    if (l) l->caption = E_Texto->text();
    if (f) {
        f->field = core::trim(E_Texto->text());
        f->displayFormat = core::trim(E_Formato->text());
    }
    if (s) s->text = E_Texto->text();
    if (b) b->field = core::trim(E_Texto->text());
    if (t) {
        t->font.size = numero(E_Tamanho, t->font.size);
        t->font.bold = C_Negrito->checked();
        const int a = CB_Alinhamento->itemIndex();
        // No chosen row (-1) counts as left.
        t->alignment = a == 1 ? report::Alignment::Center : a == 2 ? report::Alignment::Right : report::Alignment::Left;
    }
    // `antes` is captured by copy because the local is gone when the undo runs.
    alteracao([p, antes, t, l, f, s, b] {
        p->name = antes.nome;
        p->left = antes.rect.left;
        p->top = antes.rect.top;
        p->width = antes.rect.width;
        p->height = antes.rect.height;
        if (t) {
            t->font.size = antes.tamanho;
            t->font.bold = antes.negrito;
            t->alignment = antes.alinhamento;
        }
        if (l) l->caption = antes.texto;
        if (f) {
            f->field = antes.texto;
            f->displayFormat = antes.formato;
        }
        if (s) s->text = antes.texto;
        if (b) b->field = antes.texto;
    });
    // The name may have changed, so the list is rebuilt and not just the properties. The edits
    // then show the values as the model took them.
    mostraItens();
}

void TF_GeradorRelatorios::desenhaSuperficie() {
    // The boxes are made anew for each drawing, and desenho_ records them so that they can be
    // deleted here. Clearing it matters, as its pointers are dangling after the loop. The names
    // start again at Bevel_Item1, when the former boxes are already gone.
    for (ui::Control* c : desenho_) delete c;
    desenho_.clear();
    report::Band* b = bandaAtual();
    if (!b) return;
    report::Printable* atual = itemAtual();
    // The surface is at least the 210 mm page wide and the band high, and grows for printables
    // beyond that. One ending at 220 mm needs 660 + 2 pixels, which makes the panel 668 wide with
    // its margin of 6.
    int n = 0, largura = emPixels(mm(210)), altura = emPixels(b->height);
    for (const auto& p : b->printables()) {
        largura = std::max(largura, emPixels(p->right()) + 2);
        altura = std::max(altura, emPixels(p->top + p->height) + 2);
    }
    // The drawing grows with what it shows (the scroll box around it scrolls).
    Panel_Superficie->setBounds(0, 0, largura + 6, std::max(120, altura + 20));
    for (const auto& p : b->printables()) {
        auto* caixa = construcao::Cria<ui::Bevel>(this, Panel_Superficie, "Bevel_Item" + std::to_string(++n));
        caixa->setShape(ui::Bevel::Shape::Box);
        caixa->setStyle(p.get() == atual ? ui::Bevel::Style::Lowered : ui::Bevel::Style::Raised);
        // At least 2 pixels each way, so that a line without height remains visible. mouseDown
        // applies the same minimum, which keeps it clickable.
        caixa->setBounds(emPixels(p->left), emPixels(p->top), std::max(2, emPixels(p->width)),
                         std::max(2, emPixels(p->height)));
        desenho_.push_back(caixa);
    }
    // Marks where the band ends. Printables may reach below this line, and the surface has grown
    // to show them.
    auto* limite = construcao::Cria<ui::Bevel>(this, Panel_Superficie, "Bevel_AlturaBanda");
    limite->setShape(ui::Bevel::Shape::TopLine);
    limite->setBounds(0, emPixels(b->height), emPixels(mm(210)), 2);
    desenho_.push_back(limite);
}

// Selects the printable under the mouse and prepares a drag of it. Only button 0 does so. The
// model is not changed here.
void TF_GeradorRelatorios::mouseDown(int botao, int x, int y) {
    arrastado_ = nullptr;
    report::Band* b = bandaAtual();
    if (botao != 0 || !b) return;
    // The topmost printable under the mouse: the last one drawn.
    const auto& itens = b->printables();
    int achado = -1;
    bool canto = false;
    // Runs from the last printable to the first and stops at the first hit. The corner zone
    // reaches 5 pixels beyond the box, so with r at 60 a press at x = 64 still takes the corner if
    // y is as near.
    for (int i = static_cast<int>(itens.size()) - 1; i >= 0 && achado < 0; --i) {
        const report::Printable& p = *itens[static_cast<std::size_t>(i)];
        const int l = emPixels(p.left), t = emPixels(p.top);
        const int r = l + std::max(2, emPixels(p.width)), base = t + std::max(2, emPixels(p.height));
        const bool noCanto = std::abs(x - r) <= kCanto && std::abs(y - base) <= kCanto;
        if (noCanto || (x >= l && x <= r && y >= t && y <= base)) {
            achado = i;
            canto = noCanto;
        }
    }
    // A press on empty surface passes -1, which clears the selection.
    LB_Itens->setItemIndex(achado);
    if (achado >= 0) {
        arrastado_ = itens[static_cast<std::size_t>(achado)].get();
        // The starting rectangle serves twice: mouseMove computes each position from it, and
        // mouseUp uses it for the undo.
        inicio_ = arrastado_->rect();
        xInicio_ = x;
        yInicio_ = y;
        redimensionando_ = canto;
    }
    mostraPropriedades();
}

// Works from the start of the drag rather than from the last step, so rounding to the grid does
// not add up. A printable at 2 mm dragged 7 pixels gets 2 + 2.33 = 4.33 mm and lands on 4 mm.
// Steps are not registered for undo; mouseUp does that once for the whole drag.
void TF_GeradorRelatorios::mouseMove(ui::ShiftState s, int x, int y) {
    if (!arrastado_ || !ui::has(s, ui::Shift::Left)) return;
    const double dx = dePixels(x - xInicio_), dy = dePixels(y - yInicio_);
    if (redimensionando_) {
        arrastado_->width = std::max(mm(1), naGrade(inicio_.width + dx));
        arrastado_->height = std::max(mm(1), naGrade(inicio_.height + dy));
    } else {
        arrastado_->left = std::max(0.0, naGrade(inicio_.left + dx));
        arrastado_->top = std::max(0.0, naGrade(inicio_.top + dy));
    }
    mostraPropriedades();
}

void TF_GeradorRelatorios::mouseUp(int x, int y) {
    if (!arrastado_) return;
    // Takes in the final position. The left button is passed explicitly because mouseMove ignores
    // calls without it, and it is already up by now.
    mouseMove(ui::Shift::Left, x, y);
    report::Printable* p = arrastado_;
    arrastado_ = nullptr;
    const report::Rect antes = inicio_, depois = p->rect();
    // When the four measures are what they were, nothing is registered, so a mere click to select
    // keeps the previous undo.
    if (antes.left == depois.left && antes.top == depois.top && antes.width == depois.width &&
        antes.height == depois.height)
        return;
    alteracao([p, antes] {
        p->left = antes.left;
        p->top = antes.top;
        p->width = antes.width;
        p->height = antes.height;
    });
}
