#pragma once
// A dataset held in memory: fields declared by the program, rows given before
// opening or added while open. Changes stay in its update log (it writes to no
// database); commitUpdates keeps them, cancelUpdates drops them.
#include <string>
#include <vector>

#include "db/dataset.h"

namespace db {

class MemTable : public DataSet {
public:
    explicit MemTable(std::string name = {});
    const char* className() const override { return "TMemTable"; }

    void addFieldDef(FieldDef def);
    void addFieldDef(std::string name, FieldType type, int size = 0);
    const std::vector<FieldDef>& fieldDefs() const { return defs_; }
    // Rows read at the next open (values in the order of the field defs).
    void setRows(std::vector<std::vector<core::Variant>> rows) { initial_ = std::move(rows); }

protected:
    void openCursor() override;

private:
    std::vector<FieldDef> defs_;
    std::vector<std::vector<core::Variant>> initial_;
};

} // namespace db
