/*
 * Implements the controls that show one field of a dataset's current row and write it back.
 * Dataset events reach each control through its FieldDataLink, whose onDataChange loads the field
 * into the control; where the control's own setter or change hook could take that load for an
 * edit, a loading_ flag is held meanwhile. In the other direction an edit first asks link_.edit(),
 * then marks the link modified, and updateRecord() calls the control's updateData() to write the
 * field. The lookup combo is the exception: it writes its key straight into the field. Labels and
 * unfocused edits may put off making their text until it is read, and showWaitingControls() makes
 * them show it before rows are read in place.
 */
#include "ui/data/dbcontrols.h"

#include <algorithm>

#include "core/ascii.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "ui/data/rows.h"

namespace ui::data {

// ---------------------------------------------------------------- value lists

namespace {

// A list with n semicolons gives n + 1 entries, untrimmed: "S;;1" gives "S", "" and "1", and an
// empty list gives one empty entry. The result therefore has at least one element, which
// firstValue() relies on when it calls front().
std::vector<std::string> splitValues(const std::string& list) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : list) {
        if (c == ';') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// The cast matters where char is signed: a UTF-8 byte above 0x7F would be negative there and pass
// for ASCII.
bool ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool sameText(std::string_view a, std::string_view b) {
    // Plain ASCII (the usual "S", "1", "True") is compared in place.
    if (ascii(a) && ascii(b)) return core::ascii::equalNoCase(a, b);
    return core::upper(a) == core::upper(b);
}

} // namespace

std::string firstValue(const std::string& list) { return splitValues(list).front(); }

// Walks the list in place but must cut it as splitValues() does. For "S;1" and the text "1", the
// first pass compares "S", the second compares the remaining "1" and matches. An empty list
// matches an empty text.
bool inValueList(const std::string& list, const std::string& text) {
    std::string_view rest(list);
    for (;;) {
        const std::size_t semi = rest.find(';');
        if (sameText(rest.substr(0, semi), text)) return true;
        if (semi == std::string_view::npos) return false;
        rest.remove_prefix(semi + 1);
    }
}

// ---------------------------------------------------------------- FieldDataLink

void showWaitingControls(db::DataSet& ds) {
    // The links are gathered before the first is shown, so the control code that showNow() runs
    // does not run inside the walk over the sources and links. showNow() asks showsLater() again,
    // so a control shown in the meantime is passed by.
    std::vector<FieldDataLink*> waiting;
    for (db::DataSource* s : ds.dataSources())
        for (db::DataLink* l : s->links())
            if (l->showsLater())
                if (auto* f = dynamic_cast<FieldDataLink*>(l)) waiting.push_back(f);
    for (FieldDataLink* f : waiting) f->showNow();
}

void FieldDataLink::setFieldName(const std::string& name) {
    if (name == fieldName_) return;
    fieldName_ = name;
    // The dataset and its fields version have not changed, so without this field() would go on
    // returning the field of the old name.
    foundIn_ = nullptr;
    heardFieldsChanged();
    dataChange();
}

// The slow path of field(). A name that is not found is remembered as null too, so it is looked up
// again only when the dataset, its fields version or the name changes. The early return leaves the
// remembered values alone.
db::Field* FieldDataLink::findField() const {
    db::DataSet* d = dataSet();
    if (!d || !d->active() || fieldName_.empty()) return nullptr;
    found_ = d->findField(fieldName_);
    foundIn_ = d;
    foundVersion_ = d->fieldsVersion();
    return found_;
}

bool FieldDataLink::canModify() const {
    if (readOnly()) return false;
    db::Field* f = field();
    if (!f || !f->canModify()) return false;
    // Only asks: with AutoEdit the answer is true although the dataset is still browsing. edit()
    // is the call that changes its state.
    return editing() || (dataSource() && dataSource()->autoEdit());
}

bool FieldDataLink::edit() {
    if (!canModify()) return false;
    if (editing()) return true;
    // The field is asked for again once the dataset has entered edit, so a caller that gets true
    // can count on field() not being null.
    return db::DataLink::edit() && field() != nullptr;
}

void FieldDataLink::reset() { dataChange(); }

void FieldDataLink::updateRecord() {
    if (!modified_) return;
    // If this throws, modified_ stays set: the control's value remains pending and a later
    // updateRecord() tries to write it again.
    if (onUpdateData) onUpdateData();
    modified_ = false;
    setUpdatePending(false);
}

void FieldDataLink::dataChange() {
    // While rows are read in place the fields read another row than the one the control stands
    // for, so nothing is shown, and updateData() writes nothing, until that ends.
    if (readingRows()) return;
    // Cleared before the callback because showing(true), called from there, notes the shown value
    // only while modified_ is false.
    modified_ = false;
    setUpdatePending(false);
    if (onDataChange) onDataChange();
}

void FieldDataLink::activeChanged() {
    setHearsEditing(static_cast<bool>(onEditingChange));
    if (readingRows()) return;
    dataChange();
    if (onActiveChange) onActiveChange();
}

void FieldDataLink::dataSetChanged() { dataChange(); }

void FieldDataLink::recordChanged(db::Field* f) {
    // A null field stands for a change of the record as a whole, so it refreshes the control
    // whatever its field.
    if (!f || f == field()) dataChange();
}

void FieldDataLink::dataSetScrolled() { dataChange(); }

void FieldDataLink::editingChanged() {
    if (onEditingChange && !readingRows()) onEditingChange();
}

void FieldDataLink::layoutChanged() { dataChange(); }

void FieldDataLink::updateData() {
    if (readingRows()) return;
    updateRecord();
}

// ---------------------------------------------------------------- DBEdit

DBEdit::DBEdit(Component* owner) : DataEdit<CustomMaskEdit>(owner) {}

// Must agree with fieldBound(): both treat a missing field as one with an empty mask.
// DataEdit::dataChange() puts off making the text only when this is true.
bool DBEdit::boundTo(db::Field* f) const { return (f ? f->editMask() : std::string()) == editMask(); }

void DBEdit::fieldBound(db::Field* f) {
    // The edit takes the field's edit mask, as the platform's does.
    static const std::string none;
    const std::string& mask = f ? f->editMask() : none;
    if (mask != editMask()) {
        // The old flag is put back rather than false, because makeText() calls this with loading_
        // already set and dataChange() calls it before setting it. With the flag set, a text
        // change caused by the new mask does not mark the link modified.
        bool l = loading_;
        loading_ = true;
        setEditMask(mask);
        loading_ = l;
    }
}

std::string DBEdit::fieldToText(db::Field& f, bool editing) const {
    if (isMasked()) return f.text();
    return DataEdit<CustomMaskEdit>::fieldToText(f, editing);
}

void DBEdit::textToField(db::Field& f) {
    // Comes before the write, so a text that validation rejects with an exception does not reach
    // the field.
    if (isMasked()) validateEdit();
    f.setText(text());
}

// ---------------------------------------------------------------- DBMemo

DBMemo::DBMemo(Component* owner) : DataEdit<CustomMemo>(owner) {}

// Blob and string fields pass as raw strings whether the memo is focused or not. textToField() has
// to make the same choice of types, or a text would be read by one route and written by another.
std::string DBMemo::fieldToText(db::Field& f, bool editing) const {
    if (f.isBlob() || f.dataType() == db::FieldType::String) return f.asString();
    return DataEdit<CustomMemo>::fieldToText(f, editing);
}

void DBMemo::textToField(db::Field& f) {
    if (f.isBlob() || f.dataType() == db::FieldType::String) f.setAsString(text());
    else f.setText(text());
}

// ---------------------------------------------------------------- DBDateEdit

DBDateEdit::DBDateEdit(Component* owner) : DataEdit<DateEdit>(owner) {}

std::string DBDateEdit::fieldToText(db::Field& f, bool) const {
    if (f.isNull()) return {};
    return core::dateToStr(f.asDateTime());
}

void DBDateEdit::textToField(db::Field& f) {
    if (empty()) {
        f.clear();
        return;
    }
    core::DateTime d = date();   // throws for a text that is no date
    // With 14:30 stored in the field and the same day in the edit, the two dates are equal and the
    // field is left untouched. Another day is written as date() returns it, without carrying over
    // the 14:30.
    if (!f.isNull() && core::dateOf(f.asDateTime()) == d) return;   // keep the time of day
    f.setAsDateTime(d);
}

// ---------------------------------------------------------------- CxDBCalcEdit

void CxDBCalcEdit::setDisplayFormat(const std::string& f) {
    // A changed format also drops a typed number not yet written, since reset() loads the field
    // again.
    if (assign(displayFormat_, f, prop::DisplayFormat)) reset();
}

// A blank edit counts as 0 here, while textToField() writes Null for it, so a caller who must tell
// the two apart has to look at the field or the text.
double CxDBCalcEdit::value() const {
    std::string t = core::trim(text());
    if (t.empty()) return 0;
    return core::strToFloat(t);
}

std::string CxDBCalcEdit::fieldToText(db::Field& f, bool editing) const {
    if (f.isNull()) return {};
    // The format applies only to the text shown without editing. While editing, the text comes
    // from DBEdit::fieldToText(), so a formatted number is not what the user edits and
    // textToField() parses.
    if (!editing && !displayFormat_.empty()) return core::formatFloat(displayFormat_, f.asFloat());
    return DBEdit::fieldToText(f, editing);
}

void CxDBCalcEdit::textToField(db::Field& f) {
    std::string t = core::trim(text());
    if (t.empty()) {
        f.clear();
        return;
    }
    f.setAsFloat(core::strToFloat(t));
}

void CxDBCalcEdit::defaultKeyPress(KeyChar key) {
    // Digits, the separators and the sign only.
    if (key >= 32 && !(key >= U'0' && key <= U'9') && key != U',' && key != U'.' && key != U'-' && key != U'+')
        return;
    DBEdit::defaultKeyPress(key);
}

// ---------------------------------------------------------------- DBText

DBText::DBText(Component* owner) : Label(owner) {
    setAutoSize(false);
    // A field's text shows as stored: an "&" in it is no accelerator.
    setShowAccelChar(false);
    link_.onDataChange = [this] { dataChange(); };
    link_.onShowNow = [this] { freshenText(); };
}

void DBText::setDataSource(db::DataSource* s) {
    link_.setDataSource(s);
    changed(prop::DataSource);
}

void DBText::setDataField(const std::string& f) {
    link_.setFieldName(f);
    // Observers hear this after the link has shown the new field, and also when the name is the
    // same as before.
    changed(prop::DataField);
}

void DBText::dataChange() {
    db::Field* f = link_.field();
    // The display text is made when it is next read, unless the field's own
    // text event makes it (that runs when the field changes, as it did).
    if (!f || !f->onGetText) {
        // A missing field waits in the same way; makeText() then sets an empty caption.
        link_.showLater();
        setTextStale();
        return;
    }
    dropTextStale();
    // A text event may take its result from more than the field's value, so each change of the
    // rows has to run it again.
    link_.showing(false);
    setCaption(f->displayText());
}

void DBText::makeText() {
    db::Field* f = link_.field();
    try {
        setCaption(f ? f->displayText() : std::string());
    } catch (...) {
        // Forgets the shown value, so the next change of the rows tries again instead of taking
        // the failed text for shown.
        link_.showing(false);
        throw;
    }
    link_.showing(true);
}

// ---------------------------------------------------------------- DBCheckBox

DBCheckBox::DBCheckBox(Component* owner) : CheckBox(owner) {
    link_.onDataChange = [this] { dataChange(); };
    link_.onUpdateData = [this] { updateData(); };
    addObserver(&grayedWatch_);
}

// grayedWatch_ is a member and is destroyed before the base class parts, so it has to be off the
// observer list before they run their own destructors.
DBCheckBox::~DBCheckBox() { removeObserver(&grayedWatch_); }

void DBCheckBox::GrayedWatch::propertyChanged(Component&, Property p) {
    // The next change of the rows shows the field again, as before.
    if (p == prop::AllowGrayed) box_.link_.showing(false);
}

void DBCheckBox::setDataSource(db::DataSource* s) {
    link_.setDataSource(s);
    changed(prop::DataSource);
}

void DBCheckBox::setDataField(const std::string& f) {
    link_.setFieldName(f);
    changed(prop::DataField);
}

void DBCheckBox::setValueChecked(const std::string& v) {
    if (assign(valueChecked_, v, prop::ValueChecked)) dataChange();
}

void DBCheckBox::setValueUnchecked(const std::string& v) {
    if (assign(valueUnchecked_, v, prop::ValueUnchecked)) dataChange();
}

void DBCheckBox::dataChange() {
    State s = State::Unchecked;
    if (db::Field* f = link_.field()) {
        if (f->isNull()) {
            s = allowGrayed() ? State::Grayed : State::Unchecked;
        } else if (f->dataType() == db::FieldType::Boolean) {
            s = f->asBoolean() ? State::Checked : State::Unchecked;
        } else {
            std::string t = f->text();
            // The checked list is tried first, so a value in both lists shows checked. With "S;1"
            // and "N;0", the text "1" checks the box, "n" unchecks it, and "X" grays it if
            // AllowGrayed is on and unchecks it if not.
            if (inValueList(valueChecked_, t)) s = State::Checked;
            else if (inValueList(valueUnchecked_, t)) s = State::Unchecked;
            else s = allowGrayed() ? State::Grayed : State::Unchecked;
        }
    }
    // A click handler that calls setState() during the load changes the box only; the field is not
    // written.
    loading_ = true;
    try {
        CheckBox::setState(s);   // runs OnClick when the state changes
    } catch (...) {
        loading_ = false;
        link_.showing(false);
        throw;
    }
    loading_ = false;
    // The state follows from the value (and the box's own settings, whose
    // changes show it again).
    link_.showing(true);
}

void DBCheckBox::setState(State s) {
    if (loading_ || !link_.dataSource() || link_.fieldName().empty()) {
        CheckBox::setState(s);
        return;
    }
    if (s == state()) return;
    if (readOnly_ || !link_.edit()) return;
    // Must follow edit(): a data change sent while the dataset enters edit clears the modified
    // flag, and updateRecord() below would then write nothing.
    link_.modified();
    CheckBox::setState(s);
    // Other controls on the same field follow at once.
    link_.updateRecord();
}

void DBCheckBox::toggle() {
    if (readOnly_) return;
    // canModify() does not put the dataset in edit, so a refused toggle leaves its state as it
    // was.
    if (link_.dataSource() && !link_.fieldName().empty() && (readOnly_ || !link_.canModify())) return;
    CheckBox::toggle();
}

void DBCheckBox::updateData() {
    db::Field* f = link_.field();
    if (!f) return;
    // The dataset may have left edit since the value was marked modified, so edit is asked for
    // again before the field is touched.
    if (!link_.editing() && !link_.edit()) return;
    switch (state()) {
    case State::Grayed: f->clear(); break;
    case State::Checked:
        if (f->dataType() == db::FieldType::Boolean) f->setAsBoolean(true);
        else f->setText(firstValue(valueChecked_));
        break;
    case State::Unchecked:
        if (f->dataType() == db::FieldType::Boolean) f->setAsBoolean(false);
        else f->setText(firstValue(valueUnchecked_));
        break;
    }
}

void DBCheckBox::doExit() {
    // setState() normally has written the field already. A value can still be pending here when
    // that write threw, and this tries it once more.
    link_.updateRecord();
    CheckBox::doExit();
}

// ---------------------------------------------------------------- DBRadioGroup

DBRadioGroup::DBRadioGroup(Component* owner) : RadioGroup(owner) {
    link_.onDataChange = [this] { dataChange(); };
    link_.onUpdateData = [this] { updateData(); };
    values_.onChange = [this] {
        changed(prop::Values);
        // New values can give the field's text to another item, so the choice is worked out again.
        dataChange();
    };
}

void DBRadioGroup::setDataSource(db::DataSource* s) {
    link_.setDataSource(s);
    changed(prop::DataSource);
}

void DBRadioGroup::setDataField(const std::string& f) {
    link_.setFieldName(f);
    changed(prop::DataField);
}

std::string DBRadioGroup::valueOf(int index) const {
    if (index < 0) return {};
    // Items fall back to their own text only when Values is wholly empty. With items A, B, C and
    // the values "1" and "2", index 0 gives "1" but index 2 gives "", not "C"; with no values at
    // all, index 2 gives "C".
    if (index < values_.count() && !values_[index].empty()) return values_[index];
    if (values_.empty() && index < items().count()) return items()[index];
    return index < values_.count() ? values_[index] : std::string();
}

// The first match wins. An item whose value is "" matches an empty text, and values beyond the
// last item are not looked at.
int DBRadioGroup::indexOfValue(const std::string& v) const {
    const int n = items().count();
    for (int i = 0; i < n; ++i)
        if (sameText(valueOf(i), v)) return i;
    return -1;
}

std::string DBRadioGroup::value() const { return valueOf(itemIndex()); }

// Goes through the virtual setItemIndex(), so on a bound group it writes the field. A value that
// no item has gives -1, which clears an editable field to Null if an item was chosen.
void DBRadioGroup::setValue(const std::string& v) { setItemIndex(indexOfValue(v)); }

void DBRadioGroup::dataChange() {
    db::Field* f = link_.field();
    std::string v = f ? f->text() : std::string();
    loading_ = true;
    try {
        RadioGroup::setItemIndex(f ? indexOfValue(v) : -1);   // runs OnClick when it changes
    } catch (...) {
        loading_ = false;
        throw;
    }
    loading_ = false;
    // Compares texts, not indexes: two different values that no item has both give index -1, yet
    // OnChange still runs. lastValue_ is stored first, so a nested data change with the same text
    // does not run it again.
    if (v != lastValue_) {
        lastValue_ = v;
        OnChange(this);
    }
}

void DBRadioGroup::setItemIndex(int i) {
    if (loading_ || !link_.dataSource() || link_.fieldName().empty()) {
        RadioGroup::setItemIndex(i);
        return;
    }
    if (i == itemIndex()) return;
    if (readOnly_ || !link_.edit()) return;
    link_.modified();
    // Has to come before updateRecord(), because updateData() takes the value to write from
    // itemIndex().
    RadioGroup::setItemIndex(i);
    link_.updateRecord();
}

void DBRadioGroup::updateData() {
    db::Field* f = link_.field();
    if (!f) return;
    if (!link_.editing() && !link_.edit()) return;
    if (itemIndex() < 0) f->clear();
    else f->setText(value());
}

void DBRadioGroup::doExit() {
    link_.updateRecord();
    RadioGroup::doExit();
}

// ---------------------------------------------------------------- DBComboBox

DBComboBox::DBComboBox(Component* owner) : ComboBox(owner) {
    link_.onDataChange = [this] { dataChange(); };
    link_.onUpdateData = [this] { updateData(); };
}

void DBComboBox::setDataSource(db::DataSource* s) {
    link_.setDataSource(s);
    changed(prop::DataSource);
}

void DBComboBox::setDataField(const std::string& f) {
    link_.setFieldName(f);
    changed(prop::DataField);
}

void DBComboBox::dataChange() {
    db::Field* f = link_.field();
    // Makes textChanged() skip its editing part, so loading the field neither asks for edit nor
    // marks the link modified. OnChange still runs from there.
    loading_ = true;
    try {
        ComboBox::setText(f ? f->text() : std::string());
    } catch (...) {
        loading_ = false;
        throw;
    }
    loading_ = false;
}

void DBComboBox::textChanged() {
    if (!loading_ && link_.dataSource() && !link_.fieldName().empty()) {
        if (readOnly_ || !link_.edit()) {
            dataChange();   // refused: the field's value comes back
            return;
        }
        // Unlike the check box, the combo does not write at once: the text waits for the focus to
        // leave, for the dataset to ask for updates, or for a call of updateRecord().
        link_.modified();
    }
    OnChange(this);
}

void DBComboBox::defaultKeyPress(KeyChar key) {
    // Asks for edit before the character lands, so a refused key leaves the text alone. Control
    // keys such as backspace are let through, and textChanged() judges what they do to the text.
    if (link_.dataSource() && !link_.fieldName().empty() && key >= 32 && (readOnly_ || !link_.edit())) return;
    ComboBox::defaultKeyPress(key);
}

void DBComboBox::updateData() {
    db::Field* f = link_.field();
    if (!f) return;
    if (!link_.editing() && !link_.edit()) return;
    f->setText(text());
}

void DBComboBox::doExit() {
    link_.updateRecord();
    ComboBox::doExit();
}

// ---------------------------------------------------------------- DBLookupComboBox

DBLookupComboBox::DBLookupComboBox(Component* owner) : ComboBox(owner) {
    setStyle(Style::DropDownList);
    link_.onDataChange = [this] { dataChange(); };
}

DBLookupComboBox::~DBLookupComboBox() = default;

void DBLookupComboBox::setDataSource(db::DataSource* s) {
    link_.setDataSource(s);
    changed(prop::DataSource);
}

void DBLookupComboBox::setDataField(const std::string& f) {
    link_.setFieldName(f);
    changed(prop::DataField);
}

void DBLookupComboBox::setListSource(db::DataSource* s) {
    if (s == listLink_.dataSource()) return;
    listLink_.setDataSource(s);   // reads the list
    changed(prop::ListSource);
}

void DBLookupComboBox::setKeyField(const std::string& f) {
    if (assign(keyField_, f, prop::KeyField)) refreshList();
}

void DBLookupComboBox::setListField(const std::string& f) {
    if (assign(listField_, f, prop::ListField)) refreshList();
}

void DBLookupComboBox::listChanged() {
    // The list follows what its dataset holds, not where its cursor is.
    if (!readingRows()) refreshList();
}

void DBLookupComboBox::refreshList() {
    // Both lists are built aside. If a field is missing, the exception leaves the old items and
    // their keys in place and still matching.
    std::vector<std::string> texts;
    std::vector<core::Variant> keys;
    db::DataSet* ds = listLink_.dataSet();
    if (ds && ds->active() && !keyField_.empty()) {
        db::Field* key = ds->findField(keyField_);
        // For "NAME;CITY" the items show NAME. With no ListField they show the key itself.
        std::string shown = listField_.empty() ? keyField_ : firstValue(listField_);
        db::Field* text = ds->findField(core::trim(shown));
        if (!key) throw core::Exception(name() + ": Field '" + keyField_ + "' not found");
        if (!text) throw core::Exception(name() + ": Field '" + shown + "' not found");
        forEachDisplayRow(*ds, [&](int, bool readable) {
            // Skips the key and the text together: keys_[i] must belong to items()[i].
            if (!readable) return;
            keys.push_back(key->value());
            texts.push_back(text->displayText());
        });
    }
    // The keys are replaced before the items, so code that runs when the items change finds the
    // new keys. loading_ keeps that change from being taken for a choice by the user.
    keys_ = std::move(keys);
    loading_ = true;
    items().assign(texts);
    loading_ = false;
    showKey();
}

core::Variant DBLookupComboBox::keyOf(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= keys_.size()) return {};
    return keys_[static_cast<std::size_t>(index)];
}

int DBLookupComboBox::indexOfKey(const core::Variant& key) const {
    // Null means no choice, so it matches no row, not even one whose key is Null.
    if (key.isNull()) return -1;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const core::Variant& k = keys_[i];
        if (k.isNull()) continue;
        // Numbers are compared by value, so an integer 5 finds a key held as 5.0. A mixed pair,
        // such as the number 5 and the string "5", is compared as text. With duplicate keys the
        // first row wins.
        bool same = (k.isNumeric() && key.isNumeric()) ? k.toDouble() == key.toDouble() : k.toString() == key.toString();
        if (same) return static_cast<int>(i);
    }
    return -1;
}

void DBLookupComboBox::showKey() {
    loading_ = true;
    try {
        // A key that is not in the list shows an empty text, but keyValue_ keeps it, so its item
        // appears once a refreshed list holds that key.
        const int i = indexOfKey(keyValue_);
        setItemIndex(i);
        Control::setText(i >= 0 ? items()[i] : std::string());   // the list may have changed under the index
    } catch (...) {
        loading_ = false;
        throw;
    }
    loading_ = false;
}

void DBLookupComboBox::setKeyValue(const core::Variant& key) {
    keyValue_ = key;
    link_.showing(false);   // bound, the next change of the rows shows the field's key again
    changed(prop::KeyValue);
    showKey();
}

void DBLookupComboBox::dataChange() {
    // Unbound, keyValue_ belongs to setKeyValue() and the user's choice, so a data change must not
    // overwrite it.
    if (!link_.dataSource() || link_.fieldName().empty()) return;
    db::Field* f = link_.field();
    keyValue_ = f ? f->value() : core::Variant();
    // Set before observers and showKey() run: if either throws, the next change of the rows shows
    // the field again.
    link_.showing(false);
    changed(prop::KeyValue);
    showKey();
    // The item shown follows from the key (the list's changes show it again).
    link_.showing(true);
}

void DBLookupComboBox::textChanged() {
    if (loading_) return;
    const bool bound = link_.dataSource() && !link_.fieldName().empty();
    // Read before edit(), because a data change sent while the dataset enters edit would put the
    // combo back on the field's item and the user's choice would be lost.
    core::Variant key = keyOf(itemIndex());
    if (bound) {
        if (readOnly_ || !link_.edit()) {
            dataChange();   // refused: the field's item comes back
            return;
        }
        keyValue_ = key;
        // Writes the field directly instead of marking the link modified. This control sets no
        // onUpdateData, so nothing would write a pending value later.
        if (db::Field* f = link_.field()) f->setValue(key);
    } else {
        if (readOnly_) {
            // There is no field to restore from, so the item of the kept keyValue_ is shown again.
            showKey();
            return;
        }
        keyValue_ = key;
    }
    changed(prop::KeyValue);
}

bool DBLookupComboBox::selectKey(const core::Variant& key) {
    int i = indexOfKey(key);
    // False means that the key is not in the list and nothing was changed. True means only that
    // the item was picked; textChanged() can still refuse it, for example on a read-only combo.
    if (i < 0) return false;
    selectItem(i);
    return true;
}

void DBLookupComboBox::defaultKeyPress(KeyChar key) {
    if (readOnly_) return;
    ComboBox::defaultKeyPress(key);
}

// ---------------------------------------------------------------- DBImage

DBImage::DBImage(Component* owner) : WinControl(owner) {
    setTabStop(true);
    setColor(clWindow);
    link_.onDataChange = [this] { dataChange(); };
    link_.onUpdateData = [this] { updateData(); };
}

void DBImage::setDataSource(db::DataSource* s) {
    link_.setDataSource(s);
    changed(prop::DataSource);
}

void DBImage::setDataField(const std::string& f) {
    link_.setFieldName(f);
    changed(prop::DataField);
}

void DBImage::dataChange() {
    Picture p;
    if (db::Field* f = link_.field(); f && !f->isNull()) {
        core::Bytes b = f->asBytes();
        p.data.assign(b.begin(), b.end());
        // The field holds bare bytes and updateData() stores no format, so it is worked out from
        // the data at each load. A missing or Null field leaves the picture empty.
        p.format = sniffImageFormat(p.data);
    }
    assign(picture_, p, prop::Picture);
}

void DBImage::setPicture(const Picture& p) {
    if (link_.dataSource() && !link_.fieldName().empty()) {
        if (readOnly_ || !link_.edit()) return;
        // Only marks the picture as pending; updateData() writes it when the focus leaves or the
        // dataset asks for updates.
        link_.modified();
    }
    assign(picture_, p, prop::Picture);
}

void DBImage::loadFromFile(const std::string& path) {
    Picture p;
    // Loads into a local picture, so a load that throws leaves the shown picture and the field as
    // they were.
    p.loadFromFile(path);
    setPicture(p);
}

void DBImage::updateData() {
    db::Field* f = link_.field();
    if (!f) return;
    if (!link_.editing() && !link_.edit()) return;
    // The counterpart of dataChange(): Null loads as an empty picture, and an empty picture is
    // written as Null rather than as a value of zero bytes.
    if (picture_.empty()) {
        f->clear();
        return;
    }
    f->setValue(core::Variant(core::Bytes(picture_.data.begin(), picture_.data.end())));
}

void DBImage::doExit() {
    link_.updateRecord();
    WinControl::doExit();
}

} // namespace ui::data
