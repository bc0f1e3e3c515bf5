/*
 * Checks the ownership, naming, notification and class-test rules of components with small
 * recording classes. Probe writes its name to the list behind g_freed when it is destroyed and
 * keeps the notifications it receives, while Watcher collects what an observer hears. A test that
 * checks the destruction order points g_freed at a local vector and must reset it before that
 * vector goes away; while it is null, probes record nothing.
 */
#include "ui/component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"

namespace {

std::vector<std::string>* g_freed = nullptr;

// Records its name when freed.
class Probe : public ui::Component {
    VELTA_UI_CLASS("TProbe", ui::Component)
public:
    explicit Probe(ui::Component* owner, const std::string& n) : Component(owner) { setName(n); }
    ~Probe() override {
        destroyComponents();   // what it owns goes first, as the library's classes do
        // The name belongs to the base class, so it can still be read here. Owned probes have
        // already recorded theirs.
        if (g_freed) g_freed->push_back(name());
    }
    std::vector<std::pair<Component*, ui::Operation>> seen;

protected:
    void notification(Component* c, ui::Operation op) override {
        // The stored pointer may outlive its component after a Remove, so the tests look only at
        // the operation.
        seen.emplace_back(c, op);
        Component::notification(c, op);
    }
};

class Watcher : public ui::Observer {
public:
    std::vector<std::string> props;
    int destroying = 0;
    void propertyChanged(ui::Component&, ui::Property p) override { props.emplace_back(p.name()); }
    void componentDestroying(ui::Component&) override { ++destroying; }
};

class SpecialButton : public ui::SpeedButton {
    VELTA_UI_CLASS("TSpecialButton", ui::SpeedButton)
public:
    using SpeedButton::SpeedButton;
};

TEST(Component, OwnerFreesWhatItOwnsLastCreatedFirst) {
    std::vector<std::string> freed;
    g_freed = &freed;
    auto* root = new Probe(nullptr, "root");
    new Probe(root, "a");
    auto* b = new Probe(root, "b");
    new Probe(b, "b1");
    new Probe(root, "c");
    ASSERT_EQ(root->componentCount(), 3);
    root->free();
    g_freed = nullptr;
    // The root frees from the end of its list: c, then b, which frees b1 before recording itself,
    // then a. The root comes last.
    EXPECT_EQ(freed, (std::vector<std::string>{"c", "b1", "b", "a", "root"}));
}

TEST(Component, FreeingOneLeavesTheOwnersListAndNullsPointers) {
    Probe root(nullptr, "root");
    auto* a = new Probe(&root, "a");
    auto* b = new Probe(&root, "b");
    ui::Ptr<Probe> pa(a);
    a->free();
    // Ptr looks at the shared alive flag before giving out its pointer, so asking it now does not
    // touch the deleted object.
    EXPECT_FALSE(pa);
    EXPECT_EQ(pa.get(), nullptr);
    ASSERT_EQ(root.componentCount(), 1);
    EXPECT_EQ(root.component(0), b);
    EXPECT_EQ(b->componentIndex(), 0);
}

TEST(Component, FreeNotificationTellsTheWatcherAndOwnerSiblings) {
    Probe root(nullptr, "root");
    auto* watched = new Probe(nullptr, "watched");
    auto* sibling = new Probe(&root, "sibling");
    auto* watcher = new Probe(nullptr, "watcher");
    watched->freeNotification(watcher);
    auto* child = new Probe(&root, "child");
    // Drops whatever the sibling heard so far, so the entries checked below come from freeing
    // child.
    sibling->seen.clear();
    child->free();
    // The owner passes the removal on to what it owns.
    ASSERT_FALSE(sibling->seen.empty());
    EXPECT_EQ(sibling->seen.back().second, ui::Operation::Remove);
    watched->free();
    // The watcher has no owner in common with watched, so its single entry comes from
    // freeNotification().
    ASSERT_EQ(watcher->seen.size(), 1u);
    EXPECT_EQ(watcher->seen[0].second, ui::Operation::Remove);
    watcher->free();
}

TEST(Component, NamesAreFoundWithoutRegardToCaseAndMustBeUniqueInTheOwner) {
    ui::Component owner;
    auto* a = new ui::Component(&owner);
    a->setName("B_Novo");
    EXPECT_EQ(owner.findComponent("b_novo"), a);
    EXPECT_EQ(owner.findComponent("B_Grava"), nullptr);
    auto* b = new ui::Component(&owner);
    EXPECT_THROW(b->setName("B_NOVO"), core::Exception);
    // A refused name leaves the component as it was: unnamed, but still owned and counted below.
    EXPECT_TRUE(b->name().empty());
    // Unnamed components may be many.
    new ui::Component(&owner);
    EXPECT_EQ(owner.componentCount(), 3);
}

TEST(Component, ClassNamesAndIsATestsFollowTheClassTree) {
    ui::Form form;
    auto* plain = new ui::SpeedButton(&form);
    auto* special = new SpecialButton(&form);
    auto* item = new ui::MenuItem(&form);
    EXPECT_EQ(plain->className(), "TSpeedButton");
    EXPECT_EQ(special->className(), "TSpecialButton");
    EXPECT_EQ(item->className(), "TMenuItem");
    EXPECT_TRUE(special->inheritsFrom("TSpeedButton"));
    // Each class compares its own name, ignoring case, then asks its base, so a distant ancestor
    // matches too.
    EXPECT_TRUE(special->inheritsFrom("tgraphiccontrol"));
    EXPECT_TRUE(special->inheritsFrom("TControl"));
    EXPECT_TRUE(special->inheritsFrom("TComponent"));
    EXPECT_FALSE(special->inheritsFrom("TWinControl"));
    // The exact class test used to freeze commands does not match descendants.
    EXPECT_TRUE(plain->classNameIs("TSpeedButton"));
    EXPECT_FALSE(special->classNameIs("TSpeedButton"));
    EXPECT_TRUE(special->is<ui::SpeedButton>());
    EXPECT_FALSE(item->is<ui::Control>());
    EXPECT_TRUE(form.inheritsFrom("TWinControl"));
    EXPECT_EQ(form.className(), "TForm");
}

TEST(Component, ObserversHearPropertyChangesOnceAndTheDestruction) {
    ui::Form form;
    auto* b = new ui::Button(&form);
    Watcher w;
    b->addObserver(&w);
    b->setCaption("&OK");
    b->setCaption("&OK");   // no change, no notification
    b->setEnabled(false);
    b->setTag(7);
    // Four calls give three entries: the repeated caption is no change, and setCaption() is heard
    // as "Text" because both share one property.
    EXPECT_EQ(w.props, (std::vector<std::string>{"Text", "Enabled", "Tag"}));
    b->free();
    EXPECT_EQ(w.destroying, 1);
}

TEST(Component, MakeRunsTheCreationStepAndFreeTheDestroyStepWhileWhole) {
    ui::Application app;
    struct Screen : ui::Form {
        explicit Screen(ui::Component* o) : Form(o) {
            // The handler must be set in the constructor, because make() runs the creation step
            // right after it. The form has no name yet, hence "create " with nothing behind it.
            OnCreate = [this](ui::Component*) { log.push_back("create " + name()); };
        }
        std::vector<std::string> log;
    };
    auto* s = ui::make<Screen>(&app);
    EXPECT_EQ(s->log, (std::vector<std::string>{"create "}));
    std::vector<std::string> destroyed;
    // Reads a member of the derived class, which works only if the handler runs before any
    // destructor; the size is 1 from the creation entry.
    s->OnDestroy = [&destroyed, s](ui::Component*) { destroyed.push_back("destroy " + std::to_string(s->log.size())); };
    s->free();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"destroy 1"}));
}

TEST(Component, ApplicationFreesItsFormsWithItself) {
    std::vector<std::string> freed;
    {
        ui::Application app;
        ui::Form* f = nullptr;
        app.createForm(f);
        f->setName("F_Erro");
        // The list is declared outside the block, so it is still there when the application's
        // destruction runs this handler.
        f->OnDestroy = [&freed](ui::Component* c) { freed.push_back(c->name()); };
    }
    EXPECT_EQ(freed, (std::vector<std::string>{"F_Erro"}));
}

} // namespace
