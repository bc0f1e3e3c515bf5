/*
 * Writes cached row changes to the database, with one statement for each kind of change. A
 * statement is prepared on first use, its parameters resolved to field indexes, and kept in
 * prepared_ until its text changes, the outermost batch ends or the dataset is destroyed. The
 * row-level apply() binds from the current and original values, runs the statement and checks the
 * row count. beginApply() and endApply() nest through batch_, so that a run of rows shares one
 * preparation.
 */
#include "db/updatesql.h"

#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/sqlite/session.h"
#include "db/sqlite/statement_reset.h"

namespace db {

struct UpdateSql::Prepared {
    bool skip = false;                       // comments only: nothing to write
    sqlite::Statement statement;
    std::vector<std::pair<int, bool>> binds; // per position: field index, old value
};

namespace {
// The numbers must match modifySql(), insertSql() and deleteSql(), which index sql_ directly.
int slot(UpdateKind k) {
    switch (k) {
    case UpdateKind::Modify: return 0;
    case UpdateKind::Insert: return 1;
    case UpdateKind::Delete: return 2;
    }
    return 0;
}
const char* kindName(UpdateKind k) {
    switch (k) {
    case UpdateKind::Modify: return "modify";
    case UpdateKind::Insert: return "insert";
    case UpdateKind::Delete: return "delete";
    }
    return "modify";
}
} // namespace

UpdateSql::UpdateSql(std::string name) : name_(std::move(name)) {
    // A changed text drops only its own prepared statement; the next prepared() call parses the
    // new one. Capturing this holds because the class cannot be copied.
    for (int i = 0; i < 3; ++i) sql_[i].onChange = [this, i] { prepared_[i].reset(); };
}

UpdateSql::~UpdateSql() {
    for (auto& p : prepared_) p.reset();
    // The dataset may have been given another update object since; that link is left alone.
    if (dataSet_ && dataSet_->updateObject() == this) dataSet_->setUpdateObject(nullptr);
}

SqlLines& UpdateSql::sql(UpdateKind kind) { return sql_[slot(kind)]; }

void UpdateSql::setDataSet(DataSet* d) {
    if (dataSet_ == d) return;
    if (dataSet_ && dataSet_->updateObject() == this) dataSet_->setUpdateObject(nullptr);
    dataSet_ = d;
    if (d) d->setUpdateObject(this);
}

// The binds hold field indexes of this dataset, so they go with it.
void UpdateSql::dataSetDestroyed(DataSet& d) {
    if (dataSet_ == &d) {
        for (auto& p : prepared_) p.reset();
        dataSet_ = nullptr;
    }
}

UpdateSql::Prepared& UpdateSql::prepared(DataSet& d, UpdateKind kind) {
    auto& p = prepared_[slot(kind)];
    if (p) return *p;
    const std::string text = sql_[slot(kind)].text();
    const std::string who = name_.empty() ? (d.name().empty() ? std::string() : d.name() + ": ")
                                          : name_ + ": ";
    // A blank text is an error, while a text of comments only is a deliberate no-op.
    if (core::trim(text).empty())
        throw core::Exception(who + "No SQL statement available to " + kindName(kind) + " the row");
    // Built aside and moved into its slot only when complete: an exception on the way leaves the
    // slot empty, and the next call starts again.
    auto np = std::make_unique<Prepared>();
    // Decided before the database is looked up, so a skipped statement needs none.
    if (isCommentOnly(text)) {
        np->skip = true;
        p = std::move(np);
        return *p;
    }
    Database* dbase = d.database();
    if (!dbase) throw core::Exception(who + "No database to apply the cached updates");
    const ParsedSql parsed = parseSql(text);
    np->statement = dbase->session().prepare(parsed.text);
    sqlite::Statement& st = np->statement;
    for (int pos = 1; pos <= st.paramCount(); ++pos) {
        std::string_view pname = st.paramName(pos);
        bool old = false;
        // OLD_CODE looks for field CODE and takes its old value. The length test keeps a bare
        // "OLD_" from becoming an empty name.
        if (pname.size() > 4 && sameName(pname.substr(0, 4), "OLD_")) {
            old = true;
            pname.remove_prefix(4);
        }
        Field* f = d.findField(pname);
        if (!f && old) {
            // A field may itself be named OLD_...
            f = d.findField(st.paramName(pos));
            // The whole name matched a field, so the parameter takes that field's new value.
            if (f) old = false;
        }
        if (!f)
            throw core::Exception(who + "Parameter '" + st.paramName(pos) + "' of the " + kindName(kind) +
                                  " statement names no field of the dataset");
        np->binds.emplace_back(f->index(), old);
    }
    p = std::move(np);
    return *p;
}

void UpdateSql::beginApply(DataSet&) { ++batch_; }

void UpdateSql::endApply(DataSet&) {
    // With two nested batches the first end goes from 2 to 1 and keeps the statements; the second
    // reaches 0 and releases them. An end without a begin does nothing.
    if (batch_ > 0 && --batch_ == 0)
        for (auto& p : prepared_) p.reset();
}

void UpdateSql::apply(DataSet& d, UpdateKind kind, const std::vector<core::Variant>& current,
                      const std::vector<core::Variant>& original) {
    // A call outside a batch opens one of its own, so its statement is released on success and on
    // failure alike.
    const bool own = batch_ == 0;
    if (own) beginApply(d);
    try {
        Prepared& p = prepared(d, kind);
        if (!p.skip) {
            sqlite::Statement& st = p.statement;
            st.reset();
            // The guard's scope closes before endApply() can destroy the statement it refers to,
            // also when an exception unwinds.
            sqlite::ResetOnExit resetAfter(st);
            // Bound when a field index lies past the end of the values, such as index 5 in a
            // vector of 5. It is static so that v can refer to it.
            static const core::Variant kNull;
            for (std::size_t i = 0; i < p.binds.size(); ++i) {
                const auto [index, old] = p.binds[i];
                const auto& values = old ? original : current;
                // Both branches are references: the value is bound without a copy.
                const core::Variant& v =
                    static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)] : kNull;
                // The values may come as stored (normalizesValues): only a value
                // not yet of its field's type is converted, into a temporary.
                const Field& f = d.field(index);
                if (f.isNormalized(v)) st.bind(static_cast<int>(i + 1), v);
                else st.bind(static_cast<int>(i + 1), f.normalize(v));
            }
            const std::int64_t changed = st.execute();
            // Zero rows count as a failure only for DML; other statement kinds pass.
            if (checkRows_ && st.kind() == sqlite::StatementKind::Dml && changed == 0)
                throw core::DatabaseError(0, "Update failed: the " + std::string(kindName(kind)) +
                                                 " statement changed no row" +
                                                 (d.name().empty() ? std::string() : " of " + d.name()));
        }
    } catch (...) {
        if (own) endApply(d);
        throw;
    }
    if (own) endApply(d);
}

// Collects the values in field order, so that each position equals the field index stored in the
// binds.
void UpdateSql::apply(UpdateKind kind) {
    if (!dataSet_) throw core::Exception("The update object has no dataset");
    DataSet& d = *dataSet_;
    std::vector<core::Variant> current, original;
    for (int i = 0; i < d.fieldCount(); ++i) {
        current.push_back(d.field(i).value());
        original.push_back(d.field(i).oldValue());
    }
    apply(d, kind, current, original);
}

} // namespace db
