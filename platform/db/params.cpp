/*
 * Holds the values of statement parameters with the type each is to be sent as, and finds
 * parameters by position or name. Setters record value, type and the bound flag; conversion waits
 * until boundValue, so a value may be stored in one kind and leave in another. Params owns its
 * entries through pointers, and its name lookups share a remembered position that must be reset
 * whenever the list is replaced.
 */
#include "db/params.h"

#include <utility>

#include "core/errors.h"
#include "core/format.h"
#include "db/sqltext.h"

namespace db {

namespace {

FieldType typeOfValue(const core::Variant& v) {
    switch (v.kind()) {
    // Null tells nothing about the type, so a later value can still decide it.
    case core::Variant::Kind::Null: return FieldType::Unknown;
    case core::Variant::Kind::Boolean: return FieldType::Boolean;
    case core::Variant::Kind::Integer: return FieldType::Integer;
    case core::Variant::Kind::Int64: return FieldType::LargeInt;
    case core::Variant::Kind::Float:
    case core::Variant::Kind::Currency: return FieldType::Float;
    case core::Variant::Kind::Text: return FieldType::String;
    case core::Variant::Kind::DateTime: return FieldType::DateTime;
    case core::Variant::Kind::Bytes: return FieldType::Blob;
    }
    return FieldType::Unknown;
}

} // namespace

void Param::setValue(const core::Variant& v) {
    value_ = v;
    // The first value that is not Null fixes the type. After 5 and then the text "7", the type is
    // still Integer and boundValue sends the number 7. The setAs methods replace the type instead.
    if (dataType_ == FieldType::Unknown) dataType_ = typeOfValue(v);
    bound_ = true;
}

void Param::setAsString(std::string_view v) {
    dataType_ = FieldType::String;
    value_ = core::Variant(v);
    bound_ = true;
}

void Param::setAsMemo(std::string_view v) {
    dataType_ = FieldType::Memo;
    value_ = core::Variant(v);
    bound_ = true;
}

void Param::setAsMemo(std::string&& v) {
    dataType_ = FieldType::Memo;
    value_ = core::Variant(std::move(v));
    bound_ = true;
}

void Param::setAsFloat(double v) {
    dataType_ = FieldType::Float;
    value_ = core::Variant(v);
    bound_ = true;
}

void Param::setAsInteger(int v) {
    dataType_ = FieldType::Integer;
    value_ = core::Variant(v);
    bound_ = true;
}

void Param::setAsLargeInt(long long v) {
    dataType_ = FieldType::LargeInt;
    value_ = core::Variant(v);
    bound_ = true;
}

void Param::setAsBoolean(bool v) {
    dataType_ = FieldType::Boolean;
    value_ = core::Variant(v);
    bound_ = true;
}

void Param::setAsDate(core::DateTime v) {
    dataType_ = FieldType::Date;
    value_ = core::Variant::dateTime(v);
    bound_ = true;
}

void Param::setAsDateTime(core::DateTime v) {
    dataType_ = FieldType::DateTime;
    value_ = core::Variant::dateTime(v);
    bound_ = true;
}

void Param::setAsBlob(core::Bytes v) {
    dataType_ = FieldType::Blob;
    value_ = core::Variant(std::move(v));
    bound_ = true;
}

core::Variant Param::boundValue() const {
    // Null leaves before any conversion, which could turn it into a zero or an empty text.
    if (value_.isNull()) return value_;
    switch (dataType_) {
    case FieldType::String:
    case FieldType::Memo:
        return value_.isText() ? value_ : core::Variant(value_.toString());
    case FieldType::Integer: return core::Variant(value_.toInt());
    case FieldType::LargeInt: return core::Variant(static_cast<long long>(value_.toInt64()));
    case FieldType::Float: return value_.isFloat() ? value_ : core::Variant(value_.toDouble());
    case FieldType::Boolean: return core::Variant(value_.toBool() ? 1 : 0);
    // The time of day is cut off here only; value_ keeps it.
    case FieldType::Date: return core::Variant::dateTime(core::dateOf(value_.toDateTime()));
    case FieldType::Time:
    case FieldType::DateTime: return core::Variant::dateTime(value_.toDateTime());
    case FieldType::Blob: return core::Variant(value_.toBytes());
    case FieldType::Unknown: break;
    }
    // Reached when the type was set back to Unknown after a value was given; a Boolean still
    // travels as 1 or 0, as it does when typed.
    if (value_.kind() == core::Variant::Kind::Boolean) return core::Variant(value_.toBool() ? 1 : 0);
    return value_;
}

void Param::assignValue(const Param& other) {
    dataType_ = other.dataType_;
    paramType_ = other.paramType_;
    value_ = other.value_;
    // The bound flag comes along too, so copying from an unbound parameter leaves this one
    // unbound.
    bound_ = other.bound_;
}

Param& Params::at(int index) {
    if (index < 0 || index >= count())
        throw core::Exception("Parameter index out of bounds (" + std::to_string(index) + ")");
    return *items_[static_cast<std::size_t>(index)];
}

const Param& Params::at(int index) const { return const_cast<Params*>(this)->at(index); }

// Accepts the name with or without a leading ':' and returns -1 when it is absent. Even on a const
// list it writes lastFound_, so threads sharing one list need a lock for lookups.
int Params::indexOf(std::string_view name) const {
    if (!name.empty() && name.front() == ':') name.remove_prefix(1);
    const std::size_t n = items_.size();
    // Parameters are mostly asked for in their order: the one after the last
    // found first (while no name is there twice, it is the one a scan finds).
    const std::size_t next = static_cast<std::size_t>(lastFound_ + 1);
    // Duplicates rule out the shortcut: with A, B, A and B found last, asking for A would give 2,
    // while the scan gives 0. After the last entry, next equals n and the scan takes over.
    if (!twice_ && next < n && sameName(items_[next]->name(), name)) {
        lastFound_ = static_cast<int>(next);
        return lastFound_;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (sameName(items_[i]->name(), name)) {
            lastFound_ = static_cast<int>(i);
            return lastFound_;
        }
    return -1;
}

Param* Params::find(std::string_view name) {
    const int i = indexOf(name);
    return i < 0 ? nullptr : items_[static_cast<std::size_t>(i)].get();
}

const Param* Params::find(std::string_view name) const { return const_cast<Params*>(this)->find(name); }

Param& Params::byName(std::string_view name) {
    if (Param* p = find(name)) return *p;
    throw core::Exception("Parameter '" + std::string(name) + "' not found");
}

const Param& Params::byName(std::string_view name) const { return const_cast<Params*>(this)->byName(name); }

Param& Params::add(std::string name, FieldType type, ParamType paramType) {
    // Checked before the push, or the new name would match itself. A duplicate is accepted, but
    // lookups by name return the first one.
    if (indexOf(name) >= 0) twice_ = true;
    items_.push_back(std::make_unique<Param>(std::move(name), type, paramType));
    // The reference survives later additions, since the list moves only pointers, but not clear or
    // rebuild.
    return *items_.back();
}

void Params::rebuild(const std::vector<std::string>& names) {
    detail::RecycledVector<std::unique_ptr<Param>> next;
    next.reserve(names.size());
    bool twice = false;
    for (const auto& n : names) {
        auto p = std::make_unique<Param>(n);
        // The new list is built aside because find still searches the old one. A name listed twice
        // gets the old values in both places; a new name starts unbound.
        if (const Param* old = find(n)) p->assignValue(*old);
        for (const auto& q : next) twice = twice || sameName(q->name(), n);
        next.push_back(std::move(p));
    }
    // The old parameters are destroyed here, so references to them end even for names that were
    // kept.
    items_ = std::move(next);
    twice_ = twice;
    // The remembered index belonged to the old list; -1 makes the next lookup try entry 0 first.
    lastFound_ = -1;
}

void Params::assignValues(const Params& other) {
    // Parameters without a counterpart in the other list keep what they have, and none are added.
    for (auto& p : items_)
        if (const Param* o = other.find(p->name())) p->assignValue(*o);
}

} // namespace db
