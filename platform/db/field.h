#pragma once
// A field of a dataset: one column of the current row, typed, with the
// platform's text conversions and presentation settings.
#include <functional>
#include <string>
#include <string_view>

#include "core/datetime.h"
#include "core/variant.h"
#include "db/recycled.h"
#include "db/types.h"

namespace db {

class DataSet;

// What a dataset is told about one column before it opens (from the result,
// or declared on the dataset as the platform's persistent fields are).
struct FieldDef {
    std::string name;
    FieldType type = FieldType::Unknown;
    int size = 0;          // text length
    int precision = 0;
    int scale = -1;
    std::string origin;    // "TABLE.COLUMN" of a plain column
    bool required = false;
    FieldKind kind = FieldKind::Data;
};

class Field {
public:
    Field(DataSet& owner, FieldDef def);
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;
    // Fields come and go with their dataset's columns: their memory is kept
    // for the next ones (see db/recycled.h).
    static void* operator new(std::size_t size) { return detail::takeRecycled(size); }
    static void operator delete(void* p, std::size_t size) noexcept { detail::giveRecycled(p, size); }

    DataSet& dataSet() const { return owner_; }
    const std::string& fieldName() const { return def_.name; }
    // Position in the dataset's field list (0-based).
    int index() const { return index_; }
    FieldType dataType() const { return def_.type; }
    FieldKind kind() const { return def_.kind; }
    bool isCalculated() const { return def_.kind == FieldKind::Calculated; }
    bool isBlob() const { return isBlobType(def_.type); }
    int size() const { return def_.size; }
    int precision() const { return def_.precision; }
    int scale() const { return def_.scale; }
    const std::string& origin() const { return def_.origin; }
    const FieldDef& def() const { return def_; }
    // The platform's class name: "TStringField", "TFloatField", "TDateTimeField", ...
    const char* className() const;

    // Value of the current row (of the row being edited, in edit and insert state).
    core::Variant value() const;
    // Writing requires the dataset in edit or insert state (or the field being
    // calculated in the calculated-fields event) and a field that is not read-only.
    void setValue(const core::Variant& v);
    bool isNull() const;
    void clear() { setValue(core::Variant()); }

    std::string asString() const;
    // The text asString gives, without a copy where the row as read holds it
    // as text (a text field of a browsed row): then a view into the row, valid
    // while the dataset stays on that row unchanged. Other values (and those
    // of an edit) are made into `scratch` and viewed there. Returns false when
    // the field is Null and its text empty, so that a reader of many fields
    // tells a Null from a value by one call each.
    // (Inline, in dataset.h: a row of texts read by it costs a look at each cell.)
    inline bool textView(std::string_view& out, std::string& scratch) const;
    void setAsString(std::string_view v);
    double asFloat() const;
    void setAsFloat(double v);
    int asInteger() const;
    void setAsInteger(int v);
    long long asLargeInt() const;
    void setAsLargeInt(long long v);
    bool asBoolean() const;
    void setAsBoolean(bool v);
    core::DateTime asDateTime() const;
    void setAsDateTime(core::DateTime v);
    core::Bytes asBytes() const;

    // Value of the row before its cached changes (as read from the database);
    // Null for a row inserted in the cache.
    core::Variant oldValue() const;
    // Value before the current edit began (the row as posted).
    core::Variant curValue() const;

    // Edit text: the text a control edits (edit format for numbers).
    std::string text() const;
    void setText(std::string_view text);
    // Display text: display format for numbers and dates, edit mask for texts.
    std::string displayText() const;

    const std::string& displayFormat() const { return displayFormat_; }
    void setDisplayFormat(std::string f) { displayFormat_ = std::move(f); layoutChanged(); }
    const std::string& editFormat() const { return editFormat_; }
    void setEditFormat(std::string f) { editFormat_ = std::move(f); layoutChanged(); }
    const std::string& editMask() const { return editMask_; }
    void setEditMask(std::string m) { editMask_ = std::move(m); layoutChanged(); }
    const std::string& displayLabel() const { return displayLabel_.empty() ? def_.name : displayLabel_; }
    void setDisplayLabel(std::string l) { displayLabel_ = std::move(l); layoutChanged(); }
    int displayWidth() const { return displayWidth_ > 0 ? displayWidth_ : (def_.size > 0 ? def_.size : 10); }
    void setDisplayWidth(int w) { displayWidth_ = w; layoutChanged(); }
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; layoutChanged(); }

    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool r) { readOnly_ = r; }
    bool required() const { return def_.required; }
    void setRequired(bool r) { def_.required = r; }
    // Whether the field can take a value now (dataset editable, field writable).
    bool canModify() const;

    // Large objects: set when the value was written during the current edit.
    bool blobModified() const { return blobModified_; }
    void setBlobModified(bool m) { blobModified_ = m; }

    // Converts a value to this field's type (numbers to double for floats,
    // numbers and texts to day numbers for dates, ...). Empty text becomes Null.
    core::Variant normalize(const core::Variant& v) const;
    // Whether normalize would give `v` back as it is (so it need not be called).
    bool isNormalized(const core::Variant& v) const;

    // Events. onValidate runs before a new value is stored (it may throw to
    // refuse it); onChange after. onGetText replaces the text and display text.
    std::function<void(Field&)> onValidate;
    std::function<void(Field&)> onChange;
    std::function<std::string(const Field&, bool displayText)> onGetText;
    std::function<void(Field&, std::string_view)> onSetText;

private:
    friend class DataSet;
    // textView for the cases that make the text (a value that is not text, an edit, ...).
    bool textViewMade(std::string_view& out, std::string& scratch) const;
    std::string formatText(bool display) const;
    // The value of a Float field as it is stored, read in place: 1 a number
    // (in `out`), 0 Null, -1 not read here (value() tells). (Inline, in
    // dataset.h.)
    inline int storedFloat(double& out) const;
    void layoutChanged();
    DataSet& owner_;
    FieldDef def_;
    int index_ = 0;
    std::string displayFormat_, editFormat_, editMask_, displayLabel_;
    int displayWidth_ = 0;
    bool visible_ = true;
    bool readOnly_ = false;
    bool blobModified_ = false;
    bool typeFromValues_ = false;   // a result field whose type the values tell
};

} // namespace db
