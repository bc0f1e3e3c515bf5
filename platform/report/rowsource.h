#pragma once
// The rows a report iterates. Datasets of the database layer are adapted to this
// interface; tests and code-built listings use MemoryRowSource.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/variant.h"

namespace report {

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // Back one row (from the end: to the last row). Sources that cannot go back
    // answer false in canGoBack; group footers then see the row after the group.
    virtual bool canGoBack() const { return false; }
    virtual void prior() {}
    // Field names are matched without regard to case. An unknown field throws
    // core::Exception naming it.
    virtual bool hasField(const std::string& name) const = 0;
    virtual core::Variant value(const std::string& name) const = 0;
    // The field's text as the dataset shows it (its own display format).
    virtual std::string displayText(const std::string& name) const { return value(name).toString(); }
};

// Rows held in memory: a list of column names and rows of values.
class MemoryRowSource : public RowSource {
public:
    MemoryRowSource() = default;
    explicit MemoryRowSource(std::vector<std::string> columns);

    void setColumns(std::vector<std::string> columns);
    void addRow(std::vector<core::Variant> values);   // one value per column, in order
    std::size_t rowCount() const { return rows_.size(); }
    const std::vector<std::string>& columns() const { return columns_; }
    // Optional display text per column (for example a field with its own format).
    using DisplayFunction = std::function<std::string(const core::Variant&)>;
    void setDisplayFunction(const std::string& column, DisplayFunction fn);

    void first() override { pos_ = 0; }
    void next() override { if (pos_ < rows_.size()) ++pos_; }
    bool canGoBack() const override { return true; }
    void prior() override { if (pos_ > 0) --pos_; }
    bool eof() const override { return pos_ >= rows_.size(); }
    bool hasField(const std::string& name) const override;
    core::Variant value(const std::string& name) const override;
    std::string displayText(const std::string& name) const override;
    std::size_t position() const { return pos_; }

private:
    std::size_t index(const std::string& name) const;

    std::vector<std::string> columns_;
    std::map<std::string, std::size_t> byName_;      // upper-case name -> column
    std::map<std::size_t, DisplayFunction> display_;
    std::vector<std::vector<core::Variant>> rows_;
    std::size_t pos_ = 0;
};

} // namespace report
