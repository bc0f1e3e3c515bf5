// The layout check under the Qt renderer, on small forms that each carry one
// fault (and one that carries none): it must name each fault and nothing else.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <tuple>

#include "ui/ui.h"
#include "ui/qt/qt_test_support.h"
#include "ui/testing/screen_check.h"

namespace {

using ui::testing::LayoutFaultKind;
using qt_test::add;

// One fault the check has to report. The control is named by its dotted path from the form down,
// as in F_Check.GB_Destinatarios.E_Email.
struct Expected {
    LayoutFaultKind kind;
    const char* control;
};

// One form and its expected faults. The name also becomes the test's suffix and part of the
// picture's name, so it must be unique and made of letters, digits or underscores. An empty fault
// list means the form must pass.
struct CheckCase {
    const char* name;
    std::function<void(ui::Form&)> build;
    std::vector<Expected> faults;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in messages instead
// of the bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

ui::Button* button(ui::Form& f, const char* name, const char* caption, int l, int t, int w, int h,
                   ui::WinControl* parent = nullptr) {
    auto* b = add<ui::Button>(f, name, parent);
    b->setCaption(caption);
    b->setBounds(l, t, w, h);
    return b;
}

// Label and edit, a push button, a picture-only speed button, a group box
// with a check box below its title, a panel along the top: nothing wrong.
void cleanForm(ui::Form& f) {
    auto* top = add<ui::Panel>(f, "Panel_Top");
    top->setAlign(ui::Align::Top);
    top->setHeight(30);
    top->setCaption("Dados");
    auto* body = add<ui::Panel>(f, "Panel_Body");
    // The client panel takes what the 30 pixel strip leaves: 150 of the form's 180 pixels in
    // height. The controls below are placed within that.
    body->setAlign(ui::Align::Client);
    body->setBevelOuter(ui::BevelCut::None);
    auto* l = add<ui::Label>(f, "Label_Nome", body);
    l->setCaption("&Nome");
    l->setBounds(8, 8, 40, 13);
    auto* e = add<ui::Edit>(f, "E_Nome", body);
    e->setBounds(8, 24, 200, 21);
    l->setFocusControl(e);
    auto* s = add<ui::SpeedButton>(f, "B_Pesquisa", body);
    // The edit ends at 8 + 200 = 208 and this button starts at 212, so the two stay apart although
    // they share a row.
    s->setBounds(212, 23, 23, 22);
    s->setGlyphKind(ui::GlyphKind::Search);
    button(f, "B_OK", "&OK", 8, 56, 75, 25, body);
    auto* g = add<ui::GroupBox>(f, "GB_Opcoes", body);
    g->setCaption("Opções");
    // The group runs from 88 to 136, below the button that ends at 81 and inside the 150 pixel
    // body.
    g->setBounds(8, 88, 240, 48);
    auto* c = add<ui::CheckBox>(f, "CB_Ativos", g);
    c->setCaption("Ativos");
    c->setBounds(8, 20, 80, 17);
}

// Bounds are chosen against the 300 by 180 client area set in the test body. B_Sair, for example,
// runs from 250 to 325 and so passes the right edge by 25 pixels. Each row should cause just the
// faults it lists, because an extra one fails the test as well.
const CheckCase kCases[] = {
    {"Clean", cleanForm, {}},
    // Flat speed buttons: the one with only a caption keeps its frame, the
    // one with a glyph lies flat; neither reads as a bare label.
    {"FlatSpeedButtons",
     [](ui::Form& f) {
         auto* run = add<ui::SpeedButton>(f, "B_Executar");
         run->setCaption("Executar");
         run->setFlat(true);
         run->setBounds(8, 8, 80, 25);
         auto* find = add<ui::SpeedButton>(f, "B_Pesquisa");
         find->setFlat(true);
         find->setGlyphKind(ui::GlyphKind::Search);
         find->setBounds(96, 8, 25, 25);
     },
     {}},
    {"ButtonPastTheRightEdge", [](ui::Form& f) { button(f, "B_Sair", "&Sair", 250, 8, 75, 25); },
     {{LayoutFaultKind::OutsideParent, "F_Check.B_Sair"}}},
    {"ChildAboveAGroupBoxTitle",
     [](ui::Form& f) {
         auto* g = add<ui::GroupBox>(f, "GB_Destinatarios");
         g->setCaption("Destinatários");
         g->setBounds(8, 8, 200, 100);
         auto* e = add<ui::Edit>(f, "E_Email", g);
         // The top at 2 lies within the group's own rectangle, yet on its title line. The check
         // must measure against the area below the title.
         e->setBounds(8, 2, 150, 21);
     },
     {{LayoutFaultKind::OutsideParent, "F_Check.GB_Destinatarios.E_Email"}}},
    {"TwoEditsOnOnePlace",
     [](ui::Form& f) {
         // The first edit covers 8 to 128 across and 8 to 29 down; the second starts at 100, 20.
         // They share 28 by 9 pixels, and the pair is expected once, under the edit made first.
         add<ui::Edit>(f, "E_A")->setBounds(8, 8, 120, 21);
         add<ui::Edit>(f, "E_B")->setBounds(100, 20, 120, 21);
     },
     {{LayoutFaultKind::Overlap, "F_Check.E_A"}}},
    {"APlacedControlOverADockedOne",
     [](ui::Form& f) {
         auto* bottom = add<ui::Panel>(f, "Panel_Anexo");
         bottom->setAlign(ui::Align::Bottom);
         // The docked panel starts at 180 - 60 = 120, while the memo reaches down to 158, so they
         // overlap by 38 pixels.
         bottom->setHeight(60);
         add<ui::Memo>(f, "M_Mensagem")->setBounds(8, 8, 280, 150);
     },
     {{LayoutFaultKind::Overlap, "F_Check.Panel_Anexo"}}},
    {"ButtonWithoutCaptionOrPicture",
     [](ui::Form& f) { add<ui::SpeedButton>(f, "B_Primeira")->setBounds(8, 8, 23, 22); },
     {{LayoutFaultKind::BlankButton, "F_Check.B_Primeira"}}},
    {"CaptionWiderThanItsButton", [](ui::Form& f) { button(f, "B_Todos", "Selecionar Todos", 8, 8, 40, 25); },
     {{LayoutFaultKind::CaptionCut, "F_Check.B_Todos"}}},
    {"LabelTooNarrow",
     [](ui::Form& f) {
         auto* l = add<ui::Label>(f, "Label_Caminho");
         l->setCaption("Caminho do arquivo exportado");
         // Auto size is turned off before the bounds are set, so that the label keeps the 40
         // pixels that are too few for its caption.
         l->setAutoSize(false);
         l->setBounds(8, 8, 40, 13);
     },
     {{LayoutFaultKind::CaptionCut, "F_Check.Label_Caminho"}}},
    {"FaultOnAPageNotShown",
     [](ui::Form& f) {
         auto* pc = add<ui::PageControl>(f, "PageControl1");
         pc->setAlign(ui::Align::Client);
         auto* first = add<ui::TabSheet>(f, "TabCriterio");
         first->setPageControl(pc);
         first->setCaption("Critério");
         auto* second = add<ui::TabSheet>(f, "TabOrdem");
         second->setPageControl(pc);
         second->setCaption("Classificação");
         // The button ends at 260 + 75 = 335, past the page's edge, and sits on the second sheet.
         button(f, "B_Descer", "Descer", 260, 8, 75, 25, second);
         // The first sheet is the active one, so the fault can be found only if the check also
         // looks at pages that are not showing.
         pc->setActivePage(first);
     },
     {{LayoutFaultKind::OutsideParent, "F_Check.PageControl1.TabOrdem.B_Descer"}}},
    {"CheckBoxTooShort",
     [](ui::Form& f) {
         auto* c = add<ui::CheckBox>(f, "CB_Inativos");
         c->setCaption("Inativos");
         // Wide enough for the caption but 6 pixels high, less than a line of text, so it is the
         // height that cuts it.
         c->setBounds(8, 8, 90, 6);
     },
     {{LayoutFaultKind::CaptionCut, "F_Check.CB_Inativos"}}},
    // A group too low for its row of buttons; an untitled one and a titled one
    // just high enough.
    {"RadioGroupTooShort",
     [](ui::Form& f) {
         // Each tuple holds name, title, top and height. The groups span 8 to 16, 20 to 44 and 56
         // to 96, so they do not overlap and the first one's height is the sole fault.
         for (auto [nome, titulo, y, altura] : {std::tuple{"RG_Pessoa", "", 8, 8}, std::tuple{"RG_Conta", "", 20, 24},
                                                std::tuple{"RG_Tipo", "Tipo Pessoa", 56, 40}}) {
             auto* g = add<ui::RadioGroup>(f, nome);
             g->setCaption(titulo);
             g->items().add("Física");
             g->items().add("Jurídica");
             // Two columns put both items on one row, so one row is the height each group has to
             // offer.
             g->setColumns(2);
             g->setBounds(8, y, 200, altura);
         }
     },
     {{LayoutFaultKind::CaptionCut, "F_Check.RG_Pessoa"}}},
};

class LayoutCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(LayoutCheck, NamesEachFaultAndNothingElse) {
    ui::Ptr<ui::Form> form = ui::make<ui::Form>(&ui::application());
    form->setName("F_Check");
    // The dialog border sets these forms apart from the sizeable one in LayoutCheckSizes, which is
    // checked at a smaller size too.
    form->setBorderStyle(ui::BorderStyle::Dialog);
    form->setClientWidth(300);
    form->setClientHeight(180);
    GetParam().build(*form);
    const ui::testing::ScreenCheck c = ui::testing::checkScreen(*form, std::string("LayoutCheck_") + GetParam().name);
    // Sets make the comparison ignore order and repeats, while a missing fault or an unexpected
    // one still makes the two sides differ.
    std::set<std::pair<LayoutFaultKind, std::string>> got, want;
    for (const auto& f : c.faults) got.emplace(f.kind, f.control);
    for (const auto& e : GetParam().faults) want.emplace(e.kind, e.control);
    EXPECT_EQ(got, want) << ui::testing::describe(c.faults);
    EXPECT_FALSE(c.picture.empty());
    // The check returns the picture's path; the file itself must have been written as well.
    EXPECT_TRUE(std::filesystem::exists(c.picture));
    form->free();
    QCoreApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Forms, LayoutCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Leaves the border style at its default, so the check must find a smallest size as well as the
// design size, and neither may show a fault.
TEST(LayoutCheckSizes, ASizeableFormIsAlsoCheckedAtTheSmallestSizeItsControlsAllow) {
    ui::Ptr<ui::Form> form = ui::make<ui::Form>(&ui::application());
    form->setName("F_Sizes");
    form->setClientWidth(700);
    form->setClientHeight(400);
    qt_test::addListToolBar(*form);
    auto* body = add<ui::Panel>(*form, "Panel_Body");
    body->setAlign(ui::Align::Client);
    button(*form, "B_Direita", "&Detalhes", 300, 8, 75, 25, body);
    const ui::testing::ScreenCheck c = ui::testing::checkScreen(*form, "LayoutCheck_Sizes");
    EXPECT_TRUE(c.faults.empty()) << ui::testing::describe(c.faults);
    EXPECT_EQ(c.designWidth, 700);
    // The tool bar's six buttons and the placed button keep the window from
    // shrinking further; below that size they would be cut off.
    EXPECT_GE(c.minimumWidth, 6 * 60);
    EXPECT_LT(c.minimumWidth, 700);
    EXPECT_LT(c.minimumHeight, 400);
    // Forces the form to 200 by 100, narrower than the 360 just required, so faults must appear
    // and carry the size they were seen at.
    const auto small = ui::testing::checkShownLayout(*form, 200, 100);
    ASSERT_FALSE(small.empty());
    EXPECT_EQ(small.front().size, "200x100");
    form->free();
    QCoreApplication::processEvents();
}

} // namespace
