#pragma once
// Three-language texts: a dispatcher holds the languages and the active one
// (1-based); each screen's text component holds named texts (IDS_0, ...) and
// translated captions and hints per language and follows its dispatcher.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ui/component.h"
#include "ui/event.h"
#include "ui/strings.h"

namespace ui {

class LangTexts;

class LangDispatcher : public Component {
    VELTA_UI_CLASS("TsiLangDispatcher", Component)
public:
    // Starts with "Portuguese", "Spanish", "English" and language 1.
    explicit LangDispatcher(Component* owner = nullptr);
    Strings& languages() { return languages_; }
    const Strings& languages() const { return languages_; }
    int numOfLanguages() const { return languages_.count(); }
    int activeLanguage() const { return active_; }
    // A number outside 1..numOfLanguages() leaves the language as it is and
    // answers false. Every linked text component switches with it.
    bool setActiveLanguage(int language);
    const std::vector<LangTexts*> linked() const;
    NotifyEvent OnChangeLanguage;

protected:
    void notification(Component* c, Operation op) override;

private:
    friend class LangTexts;
    Strings languages_;
    int active_ = 1;
    std::vector<LangTexts*> linked_;
};

class LangTexts : public Component {
    VELTA_UI_CLASS("TsiLang", Component)
public:
    explicit LangTexts(Component* owner = nullptr) : Component(owner) {}
    ~LangTexts() override;
    LangDispatcher* dispatcher() const { return dispatcher_; }
    // Links to a dispatcher and takes its active language at once.
    void setDispatcher(LangDispatcher* d);
    int activeLanguage() const { return active_; }
    // Switches this component alone (the dispatcher does it for all of them).
    void setActiveLanguage(int language);

    // A named text with its value per language, in the dispatcher's order.
    void addText(const std::string& name, const std::vector<std::string>& perLanguage);
    // The text in the active language ("" when the name is unknown or has no
    // value for that language).
    std::string text(std::string_view name) const;
    std::string text(std::string_view name, int language) const;
    // IDS_<n>.
    std::string ids(int n) const { return text("IDS_" + std::to_string(n)); }
    bool hasText(std::string_view name) const;

    // A translated property of one of the owner's components ("Caption",
    // "Hint", "Text"); applied at every language change. An empty component
    // name means the owner itself.
    void addProperty(const std::string& component, const std::string& property,
                     const std::vector<std::string>& perLanguage);
    // Applies the translated properties for the active language.
    void translate();
    NotifyEvent OnChangeLanguage;

protected:
    void notification(Component* c, Operation op) override;

private:
    struct PropertyText {
        std::string component, property;
        std::vector<std::string> values;
    };
    std::map<std::string, std::vector<std::string>, std::less<>> texts_;   // names in upper case
    std::vector<PropertyText> properties_;
    LangDispatcher* dispatcher_ = nullptr;
    int active_ = 1;
};

} // namespace ui
