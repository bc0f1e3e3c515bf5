/*
 * Feeds declared fields and preset rows to the base dataset when it opens, in place of a database
 * cursor. Fields can only be added while it is closed.
 */
#include "db/memtable.h"

#include "core/errors.h"

namespace db {

MemTable::MemTable(std::string name) : DataSet(std::move(name)) { setCachedUpdates(true); }

void MemTable::addFieldDef(FieldDef def) {
    if (active()) throw core::Exception("Cannot perform this operation on an open dataset");
    defs_.push_back(std::move(def));
}

void MemTable::addFieldDef(std::string name, FieldType type, int size) {
    FieldDef d;
    d.name = std::move(name);
    d.type = type;
    d.size = size;
    addFieldDef(std::move(d));
}

void MemTable::openCursor() {
    beginLoad(defs_);
    // Each row is copied, so initial_ remains for another open.
    for (const auto& r : initial_) loadRow(std::vector<core::Variant>(r));
}

} // namespace db
