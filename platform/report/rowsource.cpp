/*
 * Holds report rows in memory and hands out the current one through a cursor. Column names go
 * upper-cased into an index, so lookups by name ignore case. Columns must be set before rows and
 * display functions, because rows are checked against the column count and display functions are
 * stored by column position.
 */
#include "report/rowsource.h"

#include "core/errors.h"
#include "core/utf.h"

namespace report {

MemoryRowSource::MemoryRowSource(std::vector<std::string> columns) { setColumns(std::move(columns)); }

// Rows, display functions and the cursor are tied to column positions, so new columns discard them
// all. Of two names that differ only in case, the later column wins the lookup.
void MemoryRowSource::setColumns(std::vector<std::string> columns) {
    columns_ = std::move(columns);
    byName_.clear();
    for (std::size_t i = 0; i < columns_.size(); ++i) byName_[core::upper(columns_[i])] = i;
    rows_.clear();
    display_.clear();
    pos_ = 0;
}

void MemoryRowSource::addRow(std::vector<core::Variant> values) {
    if (values.size() != columns_.size())
        throw core::Exception("A row must have one value per column (" + std::to_string(columns_.size()) +
                              "), got " + std::to_string(values.size()));
    rows_.push_back(std::move(values));
}

void MemoryRowSource::setDisplayFunction(const std::string& column, DisplayFunction fn) {
    display_[index(column)] = std::move(fn);
}

bool MemoryRowSource::hasField(const std::string& name) const {
    return byName_.count(core::upper(name)) != 0;
}

std::size_t MemoryRowSource::index(const std::string& name) const {
    auto it = byName_.find(core::upper(name));
    if (it == byName_.end()) throw core::Exception("Field '" + name + "' not found");
    return it->second;
}

core::Variant MemoryRowSource::value(const std::string& name) const {
    // The name is resolved before the eof test, so an unknown field throws even when there is no
    // current row.
    const std::size_t i = index(name);
    if (eof()) return {};
    return rows_[pos_][i];
}

std::string MemoryRowSource::displayText(const std::string& name) const {
    const std::size_t i = index(name);
    if (eof()) return {};
    auto it = display_.find(i);
    if (it != display_.end() && it->second) return it->second(rows_[pos_][i]);
    return rows_[pos_][i].toString();
}

} // namespace report
