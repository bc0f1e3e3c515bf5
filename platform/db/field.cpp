/*
 * Gives typed and textual access to one column of a dataset's current row. The values themselves
 * stay with the owning dataset: reads take them from it by index_, as a compact cell if there is
 * one and as a raw Variant otherwise, and convert them to the field's type where the stored kind
 * differs. Writes run the other way, from the typed setters through setValue and normalize to the
 * dataset's writeValue. The text functions add formats, masks and event handlers on top of these
 * reads and writes.
 */
#include "db/field.h"

#include "core/errors.h"
#include "core/format.h"
#include "db/dataset.h"
#include "db/mask.h"

namespace db {

// The dataset is held by reference, so it has to outlive the field. index_ starts at 0 and is not
// taken from the definition; it must match the column's position before a value is read.
Field::Field(DataSet& owner, FieldDef def) : owner_(owner), def_(std::move(def)) {}

// Chosen by data type, so a calculated String field gives "TStringField" just as a data field
// does. The results are string literals: callers keep the pointer freely and never release it.
const char* Field::className() const {
    if (def_.kind == FieldKind::Calculated && def_.type == FieldType::Unknown) return "TField";
    switch (def_.type) {
    case FieldType::String: return "TStringField";
    case FieldType::Memo: return "TMemoField";
    case FieldType::Integer: return "TIntegerField";
    case FieldType::LargeInt: return "TLargeintField";
    case FieldType::Float: return "TFloatField";
    case FieldType::Boolean: return "TBooleanField";
    case FieldType::Date: return "TDateField";
    case FieldType::Time: return "TTimeField";
    case FieldType::DateTime: return "TDateTimeField";
    case FieldType::Blob: return "TBlobField";
    case FieldType::Unknown: break;
    }
    return "TField";
}

// Null passes through for every type, and an Unknown field takes a value as it comes. For texts,
// numbers and dates the empty text is tested before conversion, so "" in an Integer field becomes
// Null and never reaches toInt.
core::Variant Field::normalize(const core::Variant& v) const {
    if (v.isNull()) return v;
    switch (def_.type) {
    case FieldType::String:
    case FieldType::Memo:
        if (v.isText()) return v.text().empty() ? core::Variant() : v;
        return core::Variant(v.toString());
    case FieldType::Integer:
        if (v.isText() && v.text().empty()) return {};
        return core::Variant(v.toInt());
    case FieldType::LargeInt:
        if (v.isText() && v.text().empty()) return {};
        return core::Variant(static_cast<long long>(v.toInt64()));
    case FieldType::Float:
        if (v.kind() == core::Variant::Kind::Float) return v;
        if (v.isText() && v.text().empty()) return {};
        return core::Variant(v.toDouble());
    case FieldType::Boolean: return core::Variant(v.toBool());
    case FieldType::Date:
        if (v.isText() && v.text().empty()) return {};
        // Converted even when the value is a DateTime already, since it may carry a time of day:
        // 100.75 is stored as 100 in a Date field, while a Time field keeps the other part.
        return core::Variant::dateTime(core::dateOf(v.toDateTime()));
    case FieldType::Time:
        if (v.isText() && v.text().empty()) return {};
        return core::Variant::dateTime(core::timeOf(v.toDateTime()));
    case FieldType::DateTime:
        if (v.isDateTime()) return v;
        if (v.isText() && v.text().empty()) return {};
        return core::Variant::dateTime(v.toDateTime());
    case FieldType::Blob:
        if (v.isBytes()) return v;
        return core::Variant(v.toBytes());
    case FieldType::Unknown: break;
    }
    return v;
}

// Has to stay in step with normalize: true promises that the call can be skipped, while false only
// means that it must be made. A DateTime value in a Date or Time field therefore gives false, as
// it may still hold the part to be cut off, and so does empty text, which a String field turns
// into Null.
bool Field::isNormalized(const core::Variant& v) const {
    if (def_.type == FieldType::Unknown) return true;
    switch (v.kind()) {
    case core::Variant::Kind::Null: return true;
    case core::Variant::Kind::Text:
        return (def_.type == FieldType::String || def_.type == FieldType::Memo) && !v.text().empty();
    case core::Variant::Kind::Float: return def_.type == FieldType::Float;
    case core::Variant::Kind::DateTime: return def_.type == FieldType::DateTime;
    case core::Variant::Kind::Integer: return def_.type == FieldType::Integer;
    case core::Variant::Kind::Int64: return def_.type == FieldType::LargeInt;
    case core::Variant::Kind::Boolean: return def_.type == FieldType::Boolean;
    case core::Variant::Kind::Bytes: return def_.type == FieldType::Blob;
    default: return false;
    }
}

// Tries the compact cell first and the raw Variant after it. In both, a stored kind that matches
// the field's type is returned directly, and a mismatch leaves the switch for normalize; text "12"
// in an Integer field takes that slower way and comes out as a number.
core::Variant Field::value() const {
    if (const std::optional<DataSet::Cell> c = owner_.currentCell(index_)) {
        // A row stored compactly: the value is made straight from it.
        switch (c->kind) {
        case core::Variant::Kind::Null: return {};
        case core::Variant::Kind::Float:
            if (def_.type == FieldType::Float) return core::Variant(c->d);
            break;
        case core::Variant::Kind::DateTime:
            // Date and Time fields do not match here on purpose: their cells go on to normalize,
            // which removes the unwanted part.
            if (def_.type == FieldType::DateTime) return core::Variant::dateTime(c->d);
            break;
        case core::Variant::Kind::Text:
            if (def_.type == FieldType::String || def_.type == FieldType::Memo)
                return core::Variant(std::string_view(c->p, c->size));
            break;
        default: break;
        }
        return normalize(DataSet::cellValue(*c));
    }
    const core::Variant& raw = owner_.rawValue(index_);
    // Most values are stored in their field's kind already.
    switch (raw.kind()) {
    case core::Variant::Kind::Null: return {};
    // Numbers and dates are made again rather than copied (cheaper than the generic copy).
    case core::Variant::Kind::Float:
        if (def_.type == FieldType::Float) return core::Variant(raw.toDouble());
        break;
    case core::Variant::Kind::DateTime:
        if (def_.type == FieldType::DateTime) return core::Variant::dateTime(raw.toDouble());
        break;
    case core::Variant::Kind::Text:
        // Empty text is kept out of this shortcut so that normalize below can turn it into Null.
        if ((def_.type == FieldType::String || def_.type == FieldType::Memo) && !raw.text().empty()) return raw;
        break;
    default: break;
    }
    return normalize(raw);
}

// Looks at the stored value without converting it. Text of length zero counts as Null whatever the
// field's type.
bool Field::isNull() const {
    if (const std::optional<DataSet::Cell> c = owner_.currentCell(index_))
        return c->kind == core::Variant::Kind::Null || (c->kind == core::Variant::Kind::Text && c->size == 0);
    const core::Variant& v = owner_.rawValue(index_);
    return v.isNull() || (v.isText() && v.text().empty());
}

// The common end of all the setters. Conversion comes first, so if it throws, writeValue is not
// called and the dataset never sees the value.
void Field::setValue(const core::Variant& v) { owner_.writeValue(*this, normalize(v)); }

core::Variant Field::oldValue() const { return normalize(owner_.oldValueOf(index_)); }
core::Variant Field::curValue() const { return normalize(owner_.curValueOf(index_)); }

// A read-only field refuses in every state. A calculated field depends on the CalcFields state
// alone, so an ordinary edit does not open it; other fields follow the dataset.
bool Field::canModify() const {
    return !readOnly_ && (def_.kind == FieldKind::Calculated ? owner_.state() == DataSetState::CalcFields
                                                              : owner_.canModify());
}

// Called by the setters of formats, mask, label, width and visibility. Those of the read-only and
// required flags do not call it.
void Field::layoutChanged() { owner_.notifyLayout(); }

// --- Typed access --------------------------------------------------------------

std::string Field::asString() const {
    // Neither a text cell of a text field nor a Null cell needs a Variant; the other cases go
    // through value().
    if (const std::optional<DataSet::Cell> c = owner_.currentCell(index_)) {
        // Texts of text fields are read in place.
        if (c->kind == core::Variant::Kind::Text && (def_.type == FieldType::String || def_.type == FieldType::Memo))
            return std::string(c->p, c->size);
        if (c->kind == core::Variant::Kind::Null) return {};
    }
    const core::Variant v = value();
    if (v.isNull()) return {};
    // Dates and times are both held as DateTime variants, so only the field's type tells which
    // part to print. The display and edit formats play no role here; they belong to formatText.
    switch (def_.type) {
    case FieldType::Date: return core::dateToStr(v.toDateTime());
    case FieldType::Time: return core::formatDateTime(core::FormatSettings::global().longTimeFormat, v.toDateTime());
    default: return v.toString();
    }
}

// textView for the values not held as text in place: made by asString.
bool Field::textViewMade(std::string_view& out, std::string& scratch) const {
    // The view points into scratch, so it lasts only until the caller changes or destroys that
    // string. isNull is asked only when the text is empty, which spares a second look at the row
    // for the rest.
    scratch = asString();
    out = scratch;
    return !(scratch.empty() && isNull());
}

void Field::setAsString(std::string_view s) {
    // Clears the field before any parser sees the empty text. It also covers Boolean and Blob
    // fields, for which normalize has no empty-text test of its own. An Unknown field stores the
    // empty text itself.
    if (s.empty() && def_.type != FieldType::Unknown) {
        setValue(core::Variant());
        return;
    }
    switch (def_.type) {
    case FieldType::Integer: setValue(core::Variant(static_cast<int>(core::strToInt(s)))); return;
    case FieldType::LargeInt: setValue(core::Variant(core::strToInt(s))); return;
    case FieldType::Float: setValue(core::Variant(core::strToFloat(s))); return;
    case FieldType::Date: setValue(core::Variant::dateTime(core::strToDate(s))); return;
    // A time is read by the date-time parser too; normalize, called from setValue, then keeps just
    // the time part.
    case FieldType::Time:
    case FieldType::DateTime: setValue(core::Variant::dateTime(core::strToDateTime(s))); return;
    case FieldType::Boolean: setValue(core::Variant(core::Variant(s).toBool())); return;
    // Text goes on unparsed: a Blob field gets it as bytes from normalize, an Unknown field as it
    // stands.
    default: setValue(core::Variant(s)); return;
    }
}

// Null reads as 0, as it does in the integer, Boolean and date getters in their own way (0, false,
// 0.0). A caller that must tell Null from a real zero asks isNull.
double Field::asFloat() const {
    const core::Variant v = value();
    return v.isNull() ? 0.0 : v.toDouble();
}
// The argument's type need not be the field's: on a String field the number is stored as its text,
// because setValue normalizes it.
void Field::setAsFloat(double v) { setValue(core::Variant(v)); }

int Field::asInteger() const {
    const core::Variant v = value();
    return v.isNull() ? 0 : v.toInt();
}
void Field::setAsInteger(int v) { setValue(core::Variant(v)); }

long long Field::asLargeInt() const {
    const core::Variant v = value();
    return v.isNull() ? 0 : static_cast<long long>(v.toInt64());
}
void Field::setAsLargeInt(long long v) { setValue(core::Variant(v)); }

bool Field::asBoolean() const {
    const core::Variant v = value();
    return v.isNull() ? false : v.toBool();
}
void Field::setAsBoolean(bool v) { setValue(core::Variant(v)); }

core::DateTime Field::asDateTime() const {
    const core::Variant v = value();
    return v.isNull() ? 0.0 : v.toDateTime();
}
void Field::setAsDateTime(core::DateTime v) { setValue(core::Variant::dateTime(v)); }

core::Bytes Field::asBytes() const { return value().toBytes(); }

// --- Texts -----------------------------------------------------------------------

std::string Field::formatText(bool display) const {
    // The handler replaces everything below, for Null values as well. It should read the field by
    // value() or asString(), because text() and displayText() lead back here and would call it
    // again without end.
    if (onGetText) return onGetText(*this, display);
    if (def_.type == FieldType::Float) {
        // A number stored as such is formatted without making its value.
        double d = 0;
        // 0 is Null and gives empty text, 1 has put the number in d. With -1 the general path
        // below formats the value by the same rules.
        switch (storedFloat(d)) {
        case 0: return {};
        case 1: {
            const std::string& fmt = display ? displayFormat_ : editFormat_;
            return fmt.empty() ? core::floatToStr(d) : core::formatFloat(fmt, d);
        }
        default: break;
        }
    }
    const core::Variant v = value();
    // Stands before the Null test, so a Null memo or blob also displays its placeholder. A blob
    // gives the placeholder as edit text too; its content is read by asBytes.
    switch (def_.type) {
    case FieldType::Memo: return display ? "(MEMO)" : v.toString();
    case FieldType::Blob: return "(BLOB)";
    default: break;
    }
    if (v.isNull()) return {};
    const std::string& fmt = display ? displayFormat_ : editFormat_;
    switch (def_.type) {
    case FieldType::Integer:
    case FieldType::LargeInt:
        return fmt.empty() ? core::intToStr(v.toInt64()) : core::formatFloat(fmt, v.toDouble());
    case FieldType::Float:
        return fmt.empty() ? core::floatToStr(v.toDouble()) : core::formatFloat(fmt, v.toDouble());
    case FieldType::Date:
        // For dates and times the edit format is not consulted: edit text uses the general
        // conversions, and a display format counts only for display.
        return (display && !displayFormat_.empty()) ? core::formatDateTime(displayFormat_, v.toDateTime())
                                                    : core::dateToStr(v.toDateTime());
    case FieldType::Time:
        return core::formatDateTime((display && !displayFormat_.empty())
                                        ? displayFormat_
                                        : core::FormatSettings::global().longTimeFormat,
                                    v.toDateTime());
    case FieldType::DateTime:
        return (display && !displayFormat_.empty()) ? core::formatDateTime(displayFormat_, v.toDateTime())
                                                    : core::dateTimeToStr(v.toDateTime());
    case FieldType::Boolean: return v.toBool() ? "True" : "False";
    default: {
        std::string s = v.toString();
        // Reached by String and Unknown fields with a value. Null has returned earlier, so an
        // empty mask pattern is not shown for it, and edit text stays unmasked.
        if (display && !editMask_.empty()) return maskDisplayText(editMask_, s);
        return s;
    }
    }
}

std::string Field::text() const { return formatText(false); }
std::string Field::displayText() const { return formatText(true); }

void Field::setText(std::string_view text) {
    // A handler takes over the whole write: nothing is stored unless it does so itself, for
    // example by setAsString. Calling setText from it would enter it again.
    if (onSetText) {
        onSetText(*this, text);
        return;
    }
    setAsString(text);
}

} // namespace db
