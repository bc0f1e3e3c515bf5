#pragma once
// Parameters of a query, a stored procedure or an update statement.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"
#include "core/variant.h"
#include "db/recycled.h"
#include "db/types.h"

namespace db {

class Param {
public:
    // Parameters come and go with their query's text (see db/recycled.h).
    static void* operator new(std::size_t size) { return detail::takeRecycled(size); }
    static void operator delete(void* p, std::size_t size) noexcept { detail::giveRecycled(p, size); }
    Param() = default;
    Param(std::string name, FieldType type = FieldType::Unknown, ParamType paramType = ParamType::Unknown)
        : name_(std::move(name)), dataType_(type), paramType_(paramType) {}

    const std::string& name() const { return name_; }
    FieldType dataType() const { return dataType_; }
    // Giving a type keeps the value; the value is converted when it is bound.
    void setDataType(FieldType t) { dataType_ = t; bound_ = true; }
    ParamType paramType() const { return paramType_; }
    void setParamType(ParamType t) { paramType_ = t; }

    // A parameter is bound once it got a value or a type; an unbound parameter
    // of a statement refuses to run.
    bool bound() const { return bound_; }
    void setBound(bool b) { bound_ = b; }

    const core::Variant& value() const { return value_; }
    // Takes the value; the type follows the value unless one was given.
    void setValue(const core::Variant& v);
    bool isNull() const { return value_.isNull(); }
    void clear() { value_ = core::Variant(); bound_ = true; }

    void setAsString(std::string_view v);
    void setAsFloat(double v);
    void setAsInteger(int v);
    void setAsLargeInt(long long v);
    void setAsBoolean(bool v);
    void setAsDate(core::DateTime v);
    void setAsDateTime(core::DateTime v);
    void setAsMemo(std::string_view v);
    // A text handed over is kept as it is, not copied (a large document).
    void setAsMemo(std::string&& v);
    void setAsMemo(const char* v) { setAsMemo(std::string_view(v)); }
    void setAsBlob(core::Bytes v);

    std::string asString() const { return value_.toString(); }
    double asFloat() const { return value_.toDouble(); }
    int asInteger() const { return value_.toInt(); }
    long long asLargeInt() const { return value_.toInt64(); }
    bool asBoolean() const { return value_.toBool(); }
    core::DateTime asDateTime() const { return value_.toDateTime(); }

    // The value as it travels to the database: converted to the data type
    // (text to number, text to date, ...); Null stays Null.
    core::Variant boundValue() const;

    // Copies type, direction and value (not the name).
    void assignValue(const Param& other);

private:
    std::string name_;
    FieldType dataType_ = FieldType::Unknown;
    ParamType paramType_ = ParamType::Unknown;
    core::Variant value_;
    bool bound_ = false;
};

// Parameters by position and by name (case-insensitive).
class Params {
public:
    int count() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    Param& operator[](int index) { return at(index); }
    const Param& operator[](int index) const { return at(index); }
    Param& at(int index);
    const Param& at(int index) const;

    Param* find(std::string_view name);
    const Param* find(std::string_view name) const;
    // Throws "Parameter 'X' not found".
    Param& byName(std::string_view name);
    const Param& byName(std::string_view name) const;
    int indexOf(std::string_view name) const;

    Param& add(std::string name, FieldType type = FieldType::Unknown, ParamType paramType = ParamType::Unknown);
    void clear() {
        items_.clear();
        twice_ = false;
        lastFound_ = -1;
    }

    // Rebuilds the list for `names`: a parameter whose name was already present
    // keeps its type, direction and value.
    void rebuild(const std::vector<std::string>& names);
    // Value and type of each parameter by name, from `other`.
    void assignValues(const Params& other);

private:
    detail::RecycledVector<std::unique_ptr<Param>> items_;
    mutable int lastFound_ = -1;   // index indexOf found last
    bool twice_ = false;           // a name is there more than once
};

} // namespace db
