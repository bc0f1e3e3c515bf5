/*
 * Exercises DialogoPtr with the two kinds of dialog it has to free: a form, which goes through the
 * component's free, and a plain object, which is deleted. The form's end is seen through a ui::Ptr
 * that empties itself, the plain object's through a bool it keeps up to date.
 */
#include "Dialogos.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/application.h"
#include "ui/form.h"

namespace {

// A dialog as the factories make them: a form of the application that
// implements the interface its caller asks for.
class Pergunta {
public:
    virtual ~Pergunta() = default;
    virtual int resposta() const = 0;
};

class TelaPergunta : public ui::Form, public Pergunta {
public:
    explicit TelaPergunta(ui::Component* owner) : ui::Form(owner) {}
    int resposta() const override { return 42; }
};

// Not a component: freed with delete.
class Simples : public Pergunta {
public:
    // The flag is held by reference and written again in the destructor, so it must outlive the
    // object.
    explicit Simples(bool& vivo) : vivo_(vivo) { vivo_ = true; }
    ~Simples() override { vivo_ = false; }
    int resposta() const override { return 7; }

private:
    bool& vivo_;
};

TEST(DialogoPtr, AFormDialogIsFreedWhenItsScopeEndsByAnException) {
    ui::Ptr<TelaPergunta> tela(new TelaPergunta(&ui::application()));
    try {
        // The pointer is typed as the interface, so finding the component behind it depends on the
        // dynamic_cast in DialogoPtr.
        DialogoPtr<Pergunta> d(tela.get());
        EXPECT_EQ(d->resposta(), 42);
        throw std::runtime_error("falha");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(tela) << "the form was freed";
}

TEST(DialogoPtr, AFormFreedByOthersFirstIsNotFreedAgain) {
    TelaPergunta* membro = new TelaPergunta(&ui::application());
    {
        const auto d = DialogoPtr<TelaPergunta>::doMembro(membro);
        // The watched component becomes empty while DialogoPtr still holds the raw address; its
        // destructor then skips the free but still clears the member.
        d->free();   // the user closed it and it went with its caFree
    }
    EXPECT_EQ(membro, nullptr);
}

TEST(DialogoPtr, AMemberBoundToTheDialogIsClearedWithIt) {
    bool vivo = false;
    Pergunta* membro = new Simples(vivo);
    {
        const auto d = DialogoPtr<Pergunta>::doMembro(membro);
        EXPECT_EQ(d.get(), membro);
    }
    EXPECT_FALSE(vivo);
    EXPECT_EQ(membro, nullptr);
}

TEST(DialogoPtr, ResetFreesAtOnceAndReleaseGivesTheDialogUp) {
    bool vivo = false;
    DialogoPtr<Pergunta> d(new Simples(vivo));
    d.reset();
    EXPECT_FALSE(vivo);
    EXPECT_FALSE(d);

    DialogoPtr<Pergunta> e(new Simples(vivo));
    Pergunta* solto = e.release();
    EXPECT_TRUE(vivo);
    // After release the caller owns the object, and the destructor of `e` has nothing left to
    // free.
    delete solto;
    EXPECT_FALSE(vivo);
}

} // namespace
