#pragma once
// Data-aware controls: each shows one field of the current row of a data
// source's dataset and edits it in place.
//
// - A field changed by code (or a scroll, an open, a cancel) shows at once and
//   the control's change event runs (the check box's and the radio group's
//   click handlers run too, as the platform's do).
// - What the user types stays in the control until the control loses the focus
//   or the dataset posts (or updateRecord() is called); then it goes into the
//   field. Escape in an edit drops what was typed.
// - A read-only control, a read-only field, or a dataset that cannot be edited
//   refuses typing. With the source's AutoEdit the first key puts the dataset
//   in edit.
// - DataSource and DataField can be changed at any time; the control follows.
#include <functional>
#include <string>
#include <vector>

#include "core/variant.h"
#include "db/datasource.h"
#include "db/field.h"
#include "ui/comctrls.h"
#include "ui/mask.h"
#include "ui/stdctrls.h"

namespace ui::data {

// The link of one control to one field of a data source.
class FieldDataLink : public db::DataLink {
public:
    FieldDataLink() {
        setUpdatePending(false);
        setHearsEditing(false);
    }

    const std::string& fieldName() const { return fieldName_; }
    void setFieldName(const std::string& name);
    // The field of the open dataset with that name, or null. Found once and
    // kept until the dataset's fields change (an opening makes them anew).
    db::Field* field() const {
        const db::DataSet* d = dataSet();
        if (d && d == foundIn_ && d->active() && d->fieldsVersion() == foundVersion_ && !fieldName_.empty())
            return found_;
        return findField();
    }
    // May the control change the field now, or after an AutoEdit?
    bool canModify() const;
    // Puts the dataset in edit when needed (AutoEdit); true when the field can
    // take a value afterwards.
    bool edit();
    // The control's value differs from the field's.
    void modified() {
        modified_ = true;
        setUpdatePending(true);
        forgetShownValue();
    }
    bool isModified() const { return modified_; }
    // The control shows the field again (what was typed is dropped).
    void reset();
    // Hands a modified value to the field (onUpdateData), then clears the flag.
    void updateRecord();
    // The control has just shown the field (in onDataChange or by itself):
    // `valueOnly` when what it shows follows from the field's value alone (with
    // the field's presentation and the control's own settings, whose changes
    // show the field again). Then a scroll or a post that leaves the value as
    // it is does not show it again; otherwise (and while the control holds a
    // value of its own) every change of the rows does.
    void showing(bool valueOnly) {
        if (valueOnly && !modified_) showsValueOf(field());
        else forgetShownValue();
    }
    // The control shows the field when it is next looked at (its text is
    // made then): until it shows it (showing), a scroll, a post or a write
    // passes the link by.
    void showLater() { setShowsLater(&ui::detail::handlerChanges); }
    // A control that waits shows the field now (onShowNow): the rows are
    // about to be read in place, when the fields would read another row.
    void showNow() {
        if (showsLater() && onShowNow) onShowNow();
    }

    std::function<void()> onDataChange;      // show the field's value
    // The dataset entered or left edit (heard once the link is bound, or its
    // dataset opens, after this is set).
    std::function<void()> onEditingChange;
    std::function<void()> onUpdateData;      // write the control's value into the field
    std::function<void()> onActiveChange;    // the dataset opened or closed
    std::function<void()> onShowNow;         // make what waits to be shown (see showLater)

protected:
    bool hearsField(const db::Field* f) const override { return f == field(); }
    void activeChanged() override;
    void dataSetChanged() override;
    void recordChanged(db::Field* field) override;
    void dataSetScrolled() override;
    void editingChanged() override;
    void layoutChanged() override;
    void updateData() override;

private:
    db::Field* findField() const;
    void dataChange();
    std::string fieldName_;
    bool modified_ = false;
    mutable const db::DataSet* foundIn_ = nullptr;
    mutable std::uint64_t foundVersion_ = 0;
    mutable db::Field* found_ = nullptr;
};

// The binding properties every data-aware control has.
class DataBound {
public:
    virtual ~DataBound() = default;
    db::DataSource* dataSource() const { return link_.dataSource(); }
    const std::string& dataField() const { return link_.fieldName(); }
    db::Field* field() const { return link_.field(); }
    FieldDataLink& dataLink() { return link_; }
    const FieldDataLink& dataLink() const { return link_; }
    // Binding; each control also tells its observers ("DataSource", "DataField").
    virtual void setDataSource(db::DataSource* s) = 0;
    virtual void setDataField(const std::string& f) = 0;

protected:
    FieldDataLink link_;
};

// The shared editing logic of the text controls (edits, memos, date and
// calculator edits). `Base` is a CustomEdit class.
template <class Base>
class DataEdit : public Base, public DataBound {
public:
    explicit DataEdit(Component* owner) : Base(owner) {
        link_.onDataChange = [this] { dataChange(); };
        link_.onUpdateData = [this] { updateData(); };
        link_.onShowNow = [this] { this->freshenText(); };
    }

    void setDataSource(db::DataSource* s) override {
        link_.setDataSource(s);
        this->changed(prop::DataSource);
    }
    void setDataField(const std::string& f) override {
        link_.setFieldName(f);
        this->changed(prop::DataField);
    }
    // Hands the typed text to the field now (without leaving the control).
    void updateRecord() { link_.updateRecord(); }
    // Shows the field's value again, dropping what was typed.
    void reset() {
        link_.reset();
        this->setModified(false);
    }
    bool bound() const { return link_.dataSource() != nullptr && !link_.fieldName().empty(); }

    // Text set by code goes to the field like typed text (the dataset is put
    // in edit when the source allows it); refused when the field cannot change.
    void setText(const std::string& t) override {
        if (loading_ || !bound()) {
            Base::setText(t);
            return;
        }
        if (this->readOnly() || !link_.edit()) return;
        Base::setText(t);
    }
    bool wantsKey(Key key, Shift shift) const override {
        if (key == VK_ESCAPE && link_.isModified()) return true;
        return Base::wantsKey(key, shift);
    }
    void doEnter() override {
        focusedText_ = true;
        if (!link_.isModified()) dataChange();
        Base::doEnter();
    }
    void doExit() override {
        try {
            link_.updateRecord();
        } catch (...) {
            this->selectAll();
            throw;   // the focus stays here
        }
        focusedText_ = false;
        if (!link_.isModified()) dataChange();
        Base::doExit();
    }

protected:
    // The text shown for the field: the edit text while focused, else the display text.
    virtual std::string fieldToText(db::Field& f, bool editing) const { return editing ? f.text() : f.displayText(); }
    // Writes the control's text into the field.
    virtual void textToField(db::Field& f) { f.setText(this->text()); }
    // Follows a field's presentation (edit masks) when the field is (re)bound.
    virtual void fieldBound(db::Field* /*f*/) {}
    // Whether fieldBound would change nothing.
    virtual bool boundTo(db::Field* /*f*/) const { return true; }
    // Whether the control may make its text when it is next read rather than
    // at each change of its field (its text is then one string of the field).
    virtual bool showsFieldLater() const { return true; }

    bool canEdit() const override {
        if (!Base::canEdit()) return false;
        if (!bound()) return true;
        return link_.canModify();
    }
    void defaultKeyPress(KeyChar key) override {
        if (key == 27) {
            if (link_.isModified()) {
                reset();
                this->selectAll();
            }
            return;
        }
        if (bound() && (key >= 32 || key == 8 || key == U'\r' || key == U'\t') && !beginEdit()) return;
        Base::defaultKeyPress(key);
    }
    void keyDown(Key& key, Shift shift) override {
        if (key == VK_DELETE && bound() && !beginEdit()) {
            WinControl::keyDown(key, shift);
            return;
        }
        Base::keyDown(key, shift);
    }
    void change() override {
        // A text made for its first reader was changed when the field was:
        // no OnChange came then, none comes now.
        if (making_) return;
        if (!loading_ && bound()) link_.modified();
        Base::change();
    }
    // True when typing may go on (the dataset is put in edit first).
    bool beginEdit() { return !this->readOnly() && link_.edit(); }

    void dataChange() {
        db::Field* f = link_.field();
        // Out of focus, with nothing to tell (no OnChange, a field with no
        // text event of its own, the same mask), the display text is made
        // when it is next read: a loop over the rows formats nothing nobody
        // looks at.
        if (!focusedText_ && !loading_ && !this->OnChange && showsFieldLater() && boundTo(f) &&
            (!f || !f->onGetText)) {
            this->setModified(false);
            link_.showLater();
            this->setTextStale();
            return;
        }
        this->dropTextStale();
        fieldBound(f);
        // Focused and editable (the control as well as its field): the edit
        // text; otherwise, a read-only edit among them, the display text.
        const bool editText = focusedText_ && canEdit();
        std::string t = f ? fieldToText(*f, editText) : std::string();
        loading_ = true;
        try {
            Base::setText(t);
        } catch (...) {
            loading_ = false;
            link_.showing(false);
            throw;
        }
        loading_ = false;
        this->setModified(false);
        // The display text follows from the value; the edit text also from
        // the dataset's state and the focus.
        link_.showing(!editText);
    }
    void updateData() {
        db::Field* f = link_.field();
        if (!f) return;
        if (!link_.editing() && !link_.edit()) return;
        textToField(*f);
        this->setModified(false);
    }
    // The display text that waited, as dataChange shows it out of focus.
    void makeText() override {
        db::Field* f = link_.field();
        loading_ = making_ = true;
        try {
            fieldBound(f);
            Base::setText(f ? fieldToText(*f, false) : std::string());
        } catch (...) {
            loading_ = making_ = false;
            link_.showing(false);
            throw;
        }
        loading_ = making_ = false;
        link_.showing(true);
    }

    bool loading_ = false;
    bool focusedText_ = false;
    bool making_ = false;
};

class DBEdit : public DataEdit<CustomMaskEdit> {
    VELTA_UI_CLASS("TDBEdit", CustomMaskEdit)
public:
    explicit DBEdit(Component* owner = nullptr);

protected:
    void textToField(db::Field& f) override;
    void fieldBound(db::Field* f) override;
    bool boundTo(db::Field* f) const override;
    // A masked edit lays the field's value into its mask itself, so it takes
    // the value, not the display text that the field has masked already.
    std::string fieldToText(db::Field& f, bool editing) const override;
};

class DBMemo : public DataEdit<CustomMemo> {
    VELTA_UI_CLASS("TDBMemo", CustomMemo)
public:
    explicit DBMemo(Component* owner = nullptr);

protected:
    std::string fieldToText(db::Field& f, bool editing) const override;
    void textToField(db::Field& f) override;
    // The lines follow the text as it is set.
    bool showsFieldLater() const override { return false; }
};

// The data-aware date edit (dd/mm/yyyy): a Null field shows empty, an empty
// edit writes Null.
class DBDateEdit : public DataEdit<DateEdit> {
    VELTA_UI_CLASS("TDBDateEdit", DateEdit)
public:
    explicit DBDateEdit(Component* owner = nullptr);

protected:
    std::string fieldToText(db::Field& f, bool editing) const override;
    void textToField(db::Field& f) override;
};

// The grid toolkit's date edit (not data-aware).
class CxDateEdit : public DateEdit {
    VELTA_UI_CLASS("TcxDateEdit", CustomMaskEdit)
public:
    explicit CxDateEdit(Component* owner = nullptr) : DateEdit(owner) {}
};

// The grid toolkit's data-aware date edit.
class CxDBDateEdit : public DBDateEdit {
    VELTA_UI_CLASS("TcxDBDateEdit", CustomMaskEdit)
public:
    explicit CxDBDateEdit(Component* owner = nullptr) : DBDateEdit(owner) {}
};

// The grid toolkit's data-aware calculator edit: a number typed with the
// decimal comma; the display format of the edit (or the field's) shows it.
class CxDBCalcEdit : public DBEdit {
    VELTA_UI_CLASS("TcxDBCalcEdit", CustomMaskEdit)
public:
    explicit CxDBCalcEdit(Component* owner = nullptr) : DBEdit(owner) {}
    const std::string& displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const std::string& f);
    // The number shown (0 when empty); throws core::ConvertError when the text is no number.
    double value() const;

protected:
    std::string fieldToText(db::Field& f, bool editing) const override;
    void textToField(db::Field& f) override;
    void defaultKeyPress(KeyChar key) override;

private:
    std::string displayFormat_;
};

// The grid toolkit's data-aware memo.
class CxDBMemo : public DBMemo {
    VELTA_UI_CLASS("TcxDBMemo", CustomMemo)
public:
    explicit CxDBMemo(Component* owner = nullptr) : DBMemo(owner) {}
};

// A label showing the field's display text.
class DBText : public Label, public DataBound {
    VELTA_UI_CLASS("TDBText", Label)
public:
    explicit DBText(Component* owner = nullptr);
    void setDataSource(db::DataSource* s) override;
    void setDataField(const std::string& f) override;

protected:
    void makeText() override;

private:
    void dataChange();
};

// A check box on a field: checked when the field's text is one of the
// ValueChecked values (";"-separated, compared without regard to case),
// unchecked for ValueUnchecked; a Boolean field maps to true/false. The first
// value of each list is what the box writes.
class DBCheckBox : public CheckBox, public DataBound {
    VELTA_UI_CLASS("TDBCheckBox", CheckBox)
public:
    explicit DBCheckBox(Component* owner = nullptr);
    void setDataSource(db::DataSource* s) override;
    void setDataField(const std::string& f) override;
    const std::string& valueChecked() const { return valueChecked_; }
    void setValueChecked(const std::string& v);
    const std::string& valueUnchecked() const { return valueUnchecked_; }
    void setValueUnchecked(const std::string& v);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool v) { assign(readOnly_, v, prop::ReadOnly); }
    void updateRecord() { link_.updateRecord(); }

    // From code or the user: refused when the field cannot change.
    void setState(State s) override;
    void toggle() override;
    void doExit() override;

    ~DBCheckBox() override;

private:
    void dataChange();
    void updateData();
    // The box's state follows AllowGrayed for a Null or a value in neither
    // list: after a change of it the next change of the rows shows the field.
    class GrayedWatch : public Observer {
    public:
        explicit GrayedWatch(DBCheckBox& box) : box_(box) {}
        void propertyChanged(Component&, Property p) override;
        void componentDestroying(Component& c) override { c.removeObserver(this); }

    private:
        DBCheckBox& box_;
    };
    GrayedWatch grayedWatch_{*this};
    bool loading_ = false;
    bool readOnly_ = false;
    std::string valueChecked_ = "True";
    std::string valueUnchecked_ = "False";
};

// A radio group on a field: item i stands for Values[i] (or for the item's
// own text when Values is empty).
class DBRadioGroup : public RadioGroup, public DataBound {
    VELTA_UI_CLASS("TDBRadioGroup", RadioGroup)
public:
    explicit DBRadioGroup(Component* owner = nullptr);
    void setDataSource(db::DataSource* s) override;
    void setDataField(const std::string& f) override;
    Strings& values() { return values_; }
    const Strings& values() const { return values_; }
    // The value of the chosen item ("" when none).
    std::string value() const;
    // Chooses the item of that value (none when no item has it).
    void setValue(const std::string& v);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool v) { assign(readOnly_, v, prop::ReadOnly); }
    void updateRecord() { link_.updateRecord(); }

    // From code or the user: refused when the field cannot change.
    void setItemIndex(int i) override;
    void doExit() override;

private:
    std::string valueOf(int index) const;
    int indexOfValue(const std::string& v) const;
    void dataChange();
    void updateData();
    Strings values_;
    bool loading_ = false;
    bool readOnly_ = false;
    std::string lastValue_;
};

// The grid toolkit's radio groups: the data-aware one has its own ReadOnly.
class CxRadioGroup : public RadioGroup {
    VELTA_UI_CLASS("TcxRadioGroup", RadioGroup)
public:
    explicit CxRadioGroup(Component* owner = nullptr) : RadioGroup(owner) {}
};

class CxDBRadioGroup : public DBRadioGroup {
    VELTA_UI_CLASS("TcxDBRadioGroup", RadioGroup)
public:
    explicit CxDBRadioGroup(Component* owner = nullptr) : DBRadioGroup(owner) {}
};

// A combo box on a field: the field takes the text chosen or typed.
class DBComboBox : public ComboBox, public DataBound {
    VELTA_UI_CLASS("TDBComboBox", ComboBox)
public:
    explicit DBComboBox(Component* owner = nullptr);
    void setDataSource(db::DataSource* s) override;
    void setDataField(const std::string& f) override;
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool v) { assign(readOnly_, v, prop::ReadOnly); }
    void updateRecord() { link_.updateRecord(); }
    void doExit() override;

protected:
    void textChanged() override;
    void defaultKeyPress(KeyChar key) override;

private:
    void dataChange();
    void updateData();
    bool loading_ = false;
    bool readOnly_ = false;
};

// A list of the rows of another dataset (ListSource): it shows ListField and
// stands for KeyField. Bound to a field (DataSource, DataField), choosing an
// item writes the key into the field at once; unbound, KeyValue is the value.
// ListField may name several fields separated by ';' (the first is shown).
class DBLookupComboBox : public ComboBox, public DataBound {
    VELTA_UI_CLASS("TDBLookupComboBox", ComboBox)
public:
    explicit DBLookupComboBox(Component* owner = nullptr);
    ~DBLookupComboBox() override;
    void setDataSource(db::DataSource* s) override;
    void setDataField(const std::string& f) override;
    db::DataSource* listSource() const { return listLink_.dataSource(); }
    void setListSource(db::DataSource* s);
    const std::string& keyField() const { return keyField_; }
    void setKeyField(const std::string& f);
    const std::string& listField() const { return listField_; }
    void setListField(const std::string& f);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool v) { assign(readOnly_, v, prop::ReadOnly); }

    // The key of the item shown (Null when none).
    const core::Variant& keyValue() const { return keyValue_; }
    // From code: shows the item of that key (no click); bound, the field is not written.
    void setKeyValue(const core::Variant& key);
    // The key of item i.
    core::Variant keyOf(int index) const;
    // Reads the list again from the list dataset.
    void refreshList();
    // Picks the item with this key as the user does (the field is written, OnClick runs).
    bool selectKey(const core::Variant& key);

protected:
    void textChanged() override;
    void defaultKeyPress(KeyChar key) override;

private:
    void dataChange();
    void showKey();
    int indexOfKey(const core::Variant& key) const;
    // Follows the list dataset (a link: the source may go before the control).
    class ListLink : public db::DataLink {
    public:
        explicit ListLink(DBLookupComboBox& c) : combo_(c) {}

    protected:
        void activeChanged() override { combo_.listChanged(); }
        void dataSetChanged() override { combo_.listChanged(); }
        void layoutChanged() override { combo_.listChanged(); }

    private:
        DBLookupComboBox& combo_;
    };
    void listChanged();
    ListLink listLink_{*this};
    std::string keyField_, listField_;
    std::vector<core::Variant> keys_;
    core::Variant keyValue_;
    bool loading_ = false;
    bool readOnly_ = false;
};

// A picture held in a large-object field.
class DBImage : public WinControl, public DataBound {
    VELTA_UI_CLASS("TDBImage", WinControl)
public:
    explicit DBImage(Component* owner = nullptr);
    void setDataSource(db::DataSource* s) override;
    void setDataField(const std::string& f) override;
    const Picture& picture() const { return picture_; }
    // From code or the user (paste, load): goes to the field at the next update.
    void setPicture(const Picture& p);
    void loadFromFile(const std::string& path);
    bool stretch() const { return stretch_; }
    void setStretch(bool v) { assign(stretch_, v, prop::Stretch); }
    bool center() const { return center_; }
    void setCenter(bool v) { assign(center_, v, prop::Center); }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool v) { assign(readOnly_, v, prop::ReadOnly); }
    void updateRecord() { link_.updateRecord(); }
    void doExit() override;

private:
    void dataChange();
    void updateData();
    Picture picture_;
    bool stretch_ = false, center_ = true, readOnly_ = false;
};

// Every control on a field of the dataset that waits to show it shows it now
// (before its rows are read in place, when the fields read other rows).
void showWaitingControls(db::DataSet& ds);

// The first entry of a ';'-separated value list.
std::string firstValue(const std::string& list);
// Is `text` one of the entries of the list (compared without regard to case)?
bool inValueList(const std::string& list, const std::string& text);

} // namespace ui::data
