#pragma once
// What the renderer's test programs share: one Qt backend for the whole
// program, installed as the application's backend, and where screenshots go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ui/application.h"
#include "ui/comctrls.h"
#include "ui/form.h"
#include "ui/stdctrls.h"
#include "ui/qt/qt_backend.h"
#include "ui/testing/screen_check.h"

namespace qt_test {

class QtEnvironment : public ::testing::Environment {
public:
    // The renderer of the screen check, installed as the application's backend.
    void SetUp() override { ui::application().setBackend(ui::testing::qtBackend()); }
    void TearDown() override { ui::application().setBackend(nullptr); }
};

inline const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A PNG path in the screenshot folder (VELTA_SCREENSHOT_DIR, else ./screenshots).
inline std::string shotPath(const std::string& name) {
    const char* dir = std::getenv("VELTA_SCREENSHOT_DIR");
    std::filesystem::path p = dir && *dir ? dir : "screenshots";
    std::filesystem::create_directories(p);
    return (p / (name + ".png")).string();
}

// A control named `name` owned by the form, inside `parent` (the form itself
// when none is given).
template <class T>
T* add(ui::Form& form, const std::string& name, ui::WinControl* parent = nullptr) {
    auto* c = new T(&form);
    c->setName(name);
    c->setParent(parent ? parent : &form);
    return c;
}

// The tool bar of a list screen along the top of the form: its panel (which
// the caller may add to) holding a tool bar with the six usual buttons.
inline ui::Panel* addListToolBar(ui::Form& form) {
    auto* toolPanel = add<ui::Panel>(form, "Panel_ToolBar");
    toolPanel->setAlign(ui::Align::Top);
    toolPanel->setBevelOuter(ui::BevelCut::None);
    toolPanel->setHeight(44);
    auto* tb = add<ui::ToolBar>(form, "ToolBar1", toolPanel);
    tb->setAlign(ui::Align::Client);
    tb->setFlat(true);
    tb->setShowCaptions(true);
    tb->setButtonWidth(60);
    tb->setButtonHeight(40);
    for (const char* cap : {"&Novo", "&Altera", "&Exclui", "&Filtro", "&Imprime", "&Sair"}) {
        auto* b = add<ui::SpeedButton>(form, std::string("B_") + (cap + 1), tb);
        b->setCaption(cap);
        b->setFlat(true);
    }
    return toolPanel;
}

} // namespace qt_test
