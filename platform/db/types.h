#pragma once
// Shared enumerations of the dataset layer.
#include <string>

namespace db {

// Type of a field or parameter, as the data-aware platform knows them.
enum class FieldType {
    Unknown,
    String,    // VARCHAR2, CHAR
    Memo,      // CLOB, LONG
    Integer,   // 32-bit integer (declared on the dataset)
    LargeInt,  // 64-bit integer (declared on the dataset)
    Float,     // NUMBER: every Oracle number arrives as a float
    Boolean,
    Date,      // date without time of day
    Time,
    DateTime,  // Oracle DATE
    Blob,      // BLOB, RAW
};

const char* fieldTypeName(FieldType t);
// Blob-like types (Memo and Blob): large objects with a modified flag.
inline bool isBlobType(FieldType t) { return t == FieldType::Memo || t == FieldType::Blob; }
inline bool isNumericType(FieldType t) {
    return t == FieldType::Integer || t == FieldType::LargeInt || t == FieldType::Float;
}
inline bool isDateType(FieldType t) {
    return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime;
}

enum class FieldKind { Data, Calculated };

// Inactive: closed. Browse: open, no pending edit. Edit/Insert: the current row
// is being changed. CalcFields: the calculated-fields event is running.
enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields };
const char* dataSetStateName(DataSetState s);

// Which statement of an update object writes a cached row.
enum class UpdateKind { Modify, Insert, Delete };

// The cached-update state of one row.
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

// Direction of a parameter.
enum class ParamType { Unknown, Input, Output, InputOutput, Result };

} // namespace db
