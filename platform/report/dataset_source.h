#pragma once
// A dataset of the database layer (db::Query and the other db::DataSet kinds) as
// the rows of a report. Link velta_report_db to use it.
#include "db/dataset.h"
#include "report/rowsource.h"

namespace report {

class DataSetSource : public RowSource {
public:
    explicit DataSetSource(db::DataSet& dataSet) : ds_(dataSet) {}
    db::DataSet& dataSet() const { return ds_; }

    void first() override;
    void next() override;
    bool eof() const override { return !ds_.active() || (ds_.eof() && !onLastRow_); }
    bool canGoBack() const override { return true; }
    void prior() override;
    bool hasField(const std::string& name) const override { return ds_.findField(name) != nullptr; }
    core::Variant value(const std::string& name) const override { return ds_.fieldByName(name).value(); }
    std::string displayText(const std::string& name) const override { return ds_.fieldByName(name).displayText(); }

private:
    db::DataSet& ds_;
    bool onLastRow_ = false;   // back from the end: the dataset stays on its last row
};

} // namespace report
