#pragma once
// The schema files compiled into the library.
#include <string_view>
#include <vector>

namespace suitedb::detail {

struct SchemaText {
    std::string_view schema;   // file name without ".sql": "VELTA_MAT"
    std::string_view text;     // Oracle DDL
};

const std::vector<SchemaText>& embeddedSchemas();

} // namespace suitedb::detail
