/*
 * Switches the texts of several screens from one language to another. A dispatcher keeps the
 * active language number and the list of linked text components; a change runs through that list,
 * and each component then rewrites the captions and hints of its owner's components. The link is
 * held on both sides, in linked_ and in dispatcher_, so linking, unlinking and destruction must
 * keep the two in step. Named texts are not pushed anywhere; they are looked up on request in the
 * active language.
 */
#include "ui/language.h"

#include <algorithm>
#include <cctype>

#include "core/ascii.h"

namespace ui {
namespace {

// Names are stored and looked up through this one function, so "ids_0" finds "IDS_0".
std::string key(std::string_view name) { return core::ascii::upper(name); }

} // namespace

// ---------------------------------------------------------------- LangDispatcher

LangDispatcher::LangDispatcher(Component* owner) : Component(owner), languages_{"Portuguese", "Spanish", "English"} {}

bool LangDispatcher::setActiveLanguage(int language) {
    if (language < 1 || language > numOfLanguages()) return false;
    // Repeating the current number succeeds without reaching the linked components, so one that
    // was switched on its own keeps its language.
    if (language == active_) return true;
    active_ = language;
    changed(prop::ActiveLanguage);
    // Walks a copy, because a handler that links or unlinks a text component changes linked_
    // during the loop.
    for (LangTexts* t : std::vector<LangTexts*>(linked_)) t->setActiveLanguage(language);
    OnChangeLanguage(this);
    return true;
}

const std::vector<LangTexts*> LangDispatcher::linked() const { return linked_; }

void LangDispatcher::notification(Component* c, Operation op) {
    if (op == Operation::Remove) linked_.erase(std::remove(linked_.begin(), linked_.end(), c), linked_.end());
    Component::notification(c, op);
}

// ---------------------------------------------------------------- LangTexts

LangTexts::~LangTexts() {
    // Null when the dispatcher went first: notification() has cleared it by then.
    if (dispatcher_) {
        auto& v = dispatcher_->linked_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

void LangTexts::setDispatcher(LangDispatcher* d) {
    if (d == dispatcher_) return;
    if (dispatcher_) {
        auto& v = dispatcher_->linked_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        removeFreeNotification(dispatcher_);
    }
    dispatcher_ = d;
    if (d) {
        d->linked_.push_back(this);
        freeNotification(d);
        // A new link takes the language at once; unlinking with null leaves the last one in force.
        setActiveLanguage(d->activeLanguage());
    }
    changed(prop::LangDispatcher);
}

void LangTexts::notification(Component* c, Operation op) {
    if (op == Operation::Remove && c == dispatcher_) dispatcher_ = nullptr;
    Component::notification(c, op);
}

void LangTexts::setActiveLanguage(int language) {
    if (language < 1) return;
    bool changedNow = language != active_;
    active_ = language;
    // Runs even when the number is the same, so calling this with the current language reapplies
    // the properties; only the notifications below depend on a change.
    translate();
    if (changedNow) {
        changed(prop::ActiveLanguage);
        OnChangeLanguage(this);
    }
}

void LangTexts::addText(const std::string& name, const std::vector<std::string>& perLanguage) {
    texts_[key(name)] = perLanguage;
}

std::string LangTexts::text(std::string_view name, int language) const {
    auto it = texts_.find(key(name));
    // Languages count from 1: with three values, 1 to 3 read indexes 0 to 2, and 4 gives an empty
    // string.
    if (it == texts_.end() || language < 1 || static_cast<std::size_t>(language) > it->second.size()) return {};
    return it->second[static_cast<std::size_t>(language - 1)];
}

std::string LangTexts::text(std::string_view name) const { return text(name, active_); }

bool LangTexts::hasText(std::string_view name) const { return texts_.count(key(name)) != 0; }

void LangTexts::addProperty(const std::string& component, const std::string& property,
                            const std::vector<std::string>& perLanguage) {
    properties_.push_back(PropertyText{component, property, perLanguage});
    // Takes effect at once when there is a value for the active language; translate() then
    // reapplies the earlier entries too.
    if (static_cast<std::size_t>(active_) <= perLanguage.size()) translate();
}

void LangTexts::translate() {
    Component* root = owner();
    for (const auto& p : properties_) {
        // A list too short for the active language leaves the property as it stands.
        if (static_cast<std::size_t>(active_) > p.values.size()) continue;
        Component* target = nullptr;
        // The owner is matched by an empty name or its own name; other names are searched among
        // its components. Without an owner nothing is applied.
        if (p.component.empty() || (root && sameName(root->name(), p.component))) target = root;
        else if (root) target = root->findComponent(p.component);
        if (target) target->setTextProperty(p.property, p.values[static_cast<std::size_t>(active_ - 1)]);
    }
}

} // namespace ui
