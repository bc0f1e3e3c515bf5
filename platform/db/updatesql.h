#pragma once
// The update object of a dataset with cached updates: one statement for each
// kind of change. In a statement a parameter NAME takes the row's new value of
// the field NAME and OLD_NAME the value the row had when read. A statement made
// only of comments writes nothing (the change stays in the cache only).
#include <memory>
#include <string>
#include <vector>

#include "db/dataset.h"
#include "db/sqltext.h"

namespace db {

namespace sqlite {
class Statement;
}

class UpdateSql : public UpdateObject {
public:
    explicit UpdateSql(std::string name = {});
    ~UpdateSql() override;
    UpdateSql(const UpdateSql&) = delete;
    UpdateSql& operator=(const UpdateSql&) = delete;

    const char* className() const { return "TUpdateSQL"; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    // The statements; they can be replaced at any time.
    SqlLines& modifySql() { return sql_[0]; }
    SqlLines& insertSql() { return sql_[1]; }
    SqlLines& deleteSql() { return sql_[2]; }
    SqlLines& sql(UpdateKind kind);

    // The dataset whose update object this is (also sets it on the dataset).
    DataSet* dataSet() const { return dataSet_; }
    void setDataSet(DataSet* d);

    // A DML statement that changes no row fails with "Update failed" (the row
    // was changed or removed by someone else). On by default.
    bool checkRowsAffected() const { return checkRows_; }
    void setCheckRowsAffected(bool c) { checkRows_ = c; }

    // Runs the statement of `kind` for the current row of the dataset.
    void apply(UpdateKind kind);

    // UpdateObject
    void beginApply(DataSet& d) override;
    void endApply(DataSet& d) override;
    void apply(DataSet& d, UpdateKind kind, const std::vector<core::Variant>& current,
               const std::vector<core::Variant>& original) override;
    bool normalizesValues() const override { return true; }   // each bound value, as it binds it

private:
    void dataSetDestroyed(DataSet& d) override;
    struct Prepared;
    Prepared& prepared(DataSet& d, UpdateKind kind);

    std::string name_;
    SqlLines sql_[3];
    DataSet* dataSet_ = nullptr;
    bool checkRows_ = true;
    int batch_ = 0;
    std::unique_ptr<Prepared> prepared_[3];
};

} // namespace db
