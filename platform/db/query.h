#pragma once
// A query on a database: SQL as a list of lines with named parameters, opened
// as a dataset or executed as a statement.
//
// An open query reads its rows in packets as the dataset moves. Its statement
// stays open meanwhile; before the connection runs anything that is not a
// plain read (a write, DDL, the end of a transaction) the query reads the rows
// it has left into memory and closes the statement, so a rollback or a schema
// change never cuts its result short. While a statement is open the connection
// reads from the snapshot it started with.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/dataset.h"
#include "db/params.h"
#include "db/sqltext.h"

namespace db {

namespace sqlite {
class Statement;
}
namespace detail {
struct ParsedText;
}

class Query : public DataSet {
public:
    explicit Query(std::string name = {});
    ~Query() override;

    const char* className() const override { return "TQuery"; }

    // The database by name ("Data_Base", case-insensitive), looked up when needed.
    const std::string& databaseName() const { return databaseName_; }
    void setDatabaseName(std::string name);
    // Or the database itself.
    void setDatabase(Database* d);
    Database* database() const override;

    // Changing the SQL closes the query and reads its parameters again; a
    // parameter whose name stays keeps its type and value.
    SqlLines& sql() { return sql_; }
    const SqlLines& sql() const { return sql_; }
    void setSql(std::string_view text) { sql_.setText(text); }

    Params& params();
    const Params& params() const;
    int paramCount() const { return params().count(); }
    Param& paramByName(std::string_view name) { return params().byName(name); }
    Param& param(int index) { return params().at(index); }

    // Prepares the statement on the database (done by open and execSQL too).
    void prepare();
    void unprepare();
    bool prepared() const;
    // Runs the SQL (DML, DDL or a PL/SQL block). Parameters of a block get the
    // values the block assigned to them.
    void execSQL();
    // Rows changed by the last execSQL (-1 before one).
    std::int64_t rowsAffected() const { return rowsAffected_; }
    // The text handed to the database ("::" unescaped).
    std::string statementText() const;

protected:
    void openCursor() override;
    void closeCursor() override;
    void fetchRows(int count) override;
    void databaseClosing(bool destroyed) override;

private:
    void sqlChanged();
    void ensureParsed() const;
    Database& requireDatabase();
    sqlite::Statement& statement();
    void bindParams(sqlite::Statement& st);
    // Steps the open statement for up to `count` rows into `out` (nullptr: into
    // the dataset); closes it at the end or on an error.
    void readRows(int count, std::vector<std::vector<core::Variant>>* out);
    struct RowSink;   // stores the values of a row as the statement hands them over
    void finishBeforeWrite();

    SqlLines sql_;
    mutable Params params_;
    // The SQL as parsed, shared by the queries of its text, with the hash the
    // session finds the statement by.
    mutable std::shared_ptr<const detail::ParsedText> parsed_;   // null: no text set yet
    mutable bool parsedValid_ = true;
    std::string databaseName_;
    mutable Database* db_ = nullptr;
    bool explicitDb_ = false;
    std::unique_ptr<sqlite::Statement> stmt_;
    detail::RecycledVector<int> paramMap_;   // statement position - 1 -> index in params_, -1 when unknown
    std::int64_t rowsAffected_ = -1;
    // Reading on demand.
    bool cursorLive_ = false;                          // statement open with rows left
    detail::RecycledVector<std::uint8_t> floatColumn_;           // by column: 1 for float fields
    // The fields of the prepared statement's columns, shared by the queries of
    // its text, with an id of their own (see DataSet::beginLoad).
    struct ColumnDefs;
    static std::shared_ptr<const ColumnDefs> columnDefsOf(const sqlite::Statement& st);
    std::shared_ptr<const ColumnDefs> defs_;
    bool defsValid_ = false;
    std::vector<std::vector<core::Variant>> spill_;    // rows read ahead before a write
    std::size_t spillPos_ = 0;
    std::exception_ptr fetchError_;                    // a read ahead that failed
};

} // namespace db
