// The layout check's rules over a probe that answers fixed rectangles:
// which controls take part, what counts as an overlap, how faults are named.
#include "ui/testing/layout_check.h"

#include <gtest/gtest.h>

#include <map>

#include "ui/application.h"
#include "ui/comctrls.h"
#include "ui/form.h"
#include "ui/stdctrls.h"

namespace {

using ui::testing::ControlView;
using ui::testing::LayoutFaultKind;
using ui::testing::LayoutRect;

class FixedProbe : public ui::testing::LayoutProbe {
public:
    std::map<const ui::Control*, ControlView> views;
    std::map<const ui::WinControl*, LayoutRect> areas;
    std::optional<ControlView> view(const ui::Control& c) const override {
        auto it = views.find(&c);
        if (it == views.end()) return std::nullopt;
        return it->second;
    }
    std::optional<LayoutRect> clientArea(const ui::WinControl& c) const override {
        auto it = areas.find(&c);
        if (it == areas.end()) return std::nullopt;
        return it->second;
    }
};

class LayoutRules : public ::testing::Test {
protected:
    void SetUp() override {
        form = ui::make<ui::Form>(&ui::application());
        form->setName("F_Regras");
        probe.areas[form] = {0, 0, 300, 200};
    }
    void TearDown() override { form->free(); }
    template <class T>
    T* add(const char* name, LayoutRect r, ui::WinControl* parent = nullptr) {
        auto* c = new T(form);
        c->setName(name);
        c->setParent(parent ? parent : form);
        probe.views[c] = ControlView{r, {}, 0, 0, false};
        return c;
    }
    std::vector<std::pair<LayoutFaultKind, std::string>> faults() {
        std::vector<std::pair<LayoutFaultKind, std::string>> out;
        for (const auto& f : ui::testing::checkLayout(*form, probe)) out.emplace_back(f.kind, f.control + "|" + f.other);
        return out;
    }
    ui::Form* form = nullptr;
    FixedProbe probe;
};

TEST_F(LayoutRules, DecorationsHiddenAndEmptyControlsDoNotOverlap) {
    add<ui::Edit>("E_Nome", {8, 8, 200, 29});
    add<ui::Bevel>("Bevel1", {0, 0, 300, 50});                              // a frame round the edit
    add<ui::Image>("Image1", {0, 0, 300, 200})->setAlign(ui::Align::Client);  // the backdrop
    add<ui::Edit>("E_Oculto", {8, 8, 200, 29})->setVisible(false);
    add<ui::Panel>("Panel_Vazio", {8, 8, 0, 29});
    add<ui::Label>("Label_SemPeer", {8, 8, 40, 13});
    probe.views.erase(ui::findControl<ui::Control>(*form, "Label_SemPeer"));   // the renderer shows nothing
    EXPECT_TRUE(faults().empty());
    // A picture that only lies on part of the form is a control like any other.
    add<ui::Image>("Image2", {4, 4, 48, 48});
    EXPECT_EQ(faults(), (std::vector<std::pair<LayoutFaultKind, std::string>>{
                            {LayoutFaultKind::Overlap, "F_Regras.E_Nome|F_Regras.Image2"}}));
}

TEST_F(LayoutRules, FaultsNameTheControlsPathAndChildrenOfFreeContainersAreNotBounded) {
    auto* panel = add<ui::Panel>("Panel_Dados", {0, 0, 300, 100});
    probe.areas[panel] = {2, 2, 298, 98};
    add<ui::Edit>("E_Largo", {8, 8, 320, 29}, panel);
    auto* scroll = add<ui::ScrollBox>("SB_Pagina", {0, 100, 300, 200});   // no client area: scrolls
    add<ui::Image>("ImagemPagina", {0, 0, 900, 1200}, scroll);
    auto* b = add<ui::SpeedButton>("B_Primeira", {8, 8, 23, 22}, panel);
    probe.views[b].caption = "";
    EXPECT_EQ(faults(), (std::vector<std::pair<LayoutFaultKind, std::string>>{
                            {LayoutFaultKind::OutsideParent, "F_Regras.Panel_Dados.E_Largo|"},
                            {LayoutFaultKind::BlankButton, "F_Regras.Panel_Dados.B_Primeira|"},
                            {LayoutFaultKind::Overlap, "F_Regras.Panel_Dados.E_Largo|F_Regras.Panel_Dados.B_Primeira"},
                        }));
}

// A flat button that draws neither a frame nor a picture reads as a label:
// it is named; a frame or a picture makes it a button again.
TEST_F(LayoutRules, AFlatButtonNeedsAFrameOrAPicture) {
    struct Case {
        const char* name;
        bool frame, picture;
        bool fault;
    };
    const Case cases[] = {
        {"B_SoTexto", false, false, true},
        {"B_ComMoldura", true, false, false},
        {"B_ComFigura", false, true, false},
    };
    int top = 0;
    for (const Case& c : cases) {
        auto* b = add<ui::SpeedButton>(c.name, {8, top, 100, top + 22});
        top += 30;
        probe.views[b].caption = "Executar";
        probe.views[b].frame = c.frame;
        probe.views[b].picture = c.picture;
    }
    auto* label = add<ui::Label>("Label_Texto", {120, 0, 200, 13});   // not a button: never framed
    probe.views[label].caption = "Executar";
    probe.views[label].frame = false;
    std::vector<std::pair<LayoutFaultKind, std::string>> expected;
    for (const Case& c : cases)
        if (c.fault) expected.emplace_back(LayoutFaultKind::BareButton, std::string("F_Regras.") + c.name + "|");
    EXPECT_EQ(faults(), expected);
}

} // namespace
