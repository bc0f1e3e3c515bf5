/*
 * Follows one dispatcher and two screens through linking, a language change, refused numbers and
 * destruction. The steps build on each other: language 3, set midway, is still expected at the
 * end, after the dispatcher is gone.
 */
#include "ui/language.h"

#include <gtest/gtest.h>

#include "ui/form.h"
#include "ui/stdctrls.h"

namespace {

TEST(Language, TextComponentsSwitchWithTheDispatcher) {
    ui::Component dataModule;
    auto* dispatcher = new ui::LangDispatcher(&dataModule);
    EXPECT_EQ(dispatcher->languages().commaText(), "Portuguese,Spanish,English");
    EXPECT_EQ(dispatcher->activeLanguage(), 1);

    ui::Form screen;
    screen.setName("F_DetailGrid5");
    auto* sair = new ui::SpeedButton(&screen);
    sair->setName("B_Sair");
    auto* texts = new ui::LangTexts(&screen);
    texts->setName("siLang_F_DetailGrid5");
    texts->addText("IDS_0", {"Deseja excluir registro?", "Desea borrar el registro?", "Do you delete record?"});
    texts->addText("IDS_1", {"Dados alterados. Deseja gravar o registro?", "Desea gravar el registro?", "Do you save record?"});
    // The button was named before this call, since the entry is resolved by name. Its hint is set
    // right here, as language 1 is active and has a value.
    texts->addProperty("B_Sair", "Hint", {"Fechar a janela", "Cerrar la ventana", "Close the window"});
    texts->addProperty("", "Caption", {"Detalhe", "Detalle", "Detail"});
    texts->setDispatcher(dispatcher);
    EXPECT_EQ(texts->ids(0), "Deseja excluir registro?");
    EXPECT_EQ(sair->hint(), "Fechar a janela");

    ui::Form other;
    auto* otherTexts = new ui::LangTexts(&other);
    otherTexts->addText("IDS_0", {"Listagem ", "Listado", "Report"});
    otherTexts->setDispatcher(dispatcher);

    EXPECT_TRUE(dispatcher->setActiveLanguage(3));
    EXPECT_EQ(texts->ids(1), "Do you save record?");
    // Lower case on purpose: the lookup ignores case.
    EXPECT_EQ(texts->text("ids_0"), "Do you delete record?");
    EXPECT_EQ(sair->hint(), "Close the window");
    EXPECT_EQ(screen.caption(), "Detail");
    EXPECT_EQ(otherTexts->ids(0), "Report");
    // An unknown name reads as empty text rather than throwing.
    EXPECT_EQ(texts->text("IDS_9"), "");

    EXPECT_FALSE(dispatcher->setActiveLanguage(4));   // out of range: stays
    EXPECT_FALSE(dispatcher->setActiveLanguage(0));
    EXPECT_EQ(dispatcher->activeLanguage(), 3);

    // A text component that goes unlinks itself; a dispatcher that goes leaves them alone.
    otherTexts->free();
    // The destructor of otherTexts took it off the list, leaving only texts.
    EXPECT_EQ(dispatcher->linked().size(), 1u);
    dispatcher->free();
    EXPECT_EQ(texts->dispatcher(), nullptr);
    // Losing the dispatcher clears the pointer but not the component's own language number, so the
    // English text is still found.
    EXPECT_EQ(texts->ids(0), "Do you delete record?");
}

} // namespace
