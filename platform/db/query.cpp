#include "db/query.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/sqlite/session.h"
#include "db/sqlite/statement_reset.h"

namespace db {

namespace detail {
struct ParsedText {
    ParsedSql sql;
    std::size_t hash = 0;   // sqlite::Session::textHash of sql.text
};
} // namespace detail

namespace {

FieldDef fieldDefOf(const sqlite::ColumnInfo& c) {
    FieldDef d;
    d.name = c.name;
    d.size = c.size;
    d.precision = c.precision;
    d.scale = c.scale;
    if (!c.table.empty() && !c.originColumn.empty()) d.origin = c.table + "." + c.originColumn;
    switch (c.type) {
    // Every Oracle number arrives as a float (no integer fields unless declared).
    case sqlite::ColumnType::Integer:
    case sqlite::ColumnType::Float: d.type = FieldType::Float; break;
    case sqlite::ColumnType::Text: {
        const std::string t = upperName(c.declaredType);
        d.type = (t.find("CLOB") != std::string::npos || t.rfind("LONG", 0) == 0) ? FieldType::Memo
                                                                                  : FieldType::String;
        break;
    }
    case sqlite::ColumnType::DateTime: d.type = FieldType::DateTime; break;
    case sqlite::ColumnType::Bytes: d.type = FieldType::Blob; break;
    case sqlite::ColumnType::Unknown: d.type = FieldType::Unknown; break;
    }
    return d;
}

// The parsed form of the statements met so far, by their text (as set, or as
// the lines make it: either parses as text() gives it): the same statements
// are set on the queries of each new form or builder, and a long one costs far
// more to parse than to find. Each form is shared by the queries that hold its
// text, never changed. Bounded: forgotten all at once when full.
class ParsedCache {
public:
    std::shared_ptr<const detail::ParsedText> parsed(const SqlLines& sql) {
        const std::string* given = sql.givenText();
        std::string joined;
        if (!given) {
            joined = sql.text();
            given = &joined;
        }
        const std::string& key = *given;
        if (key.size() > kMaxText) return parse(sql.text());
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            const auto it = entries_.find(std::string_view(key));
            if (it != entries_.end()) return it->second;
        }
        auto p = parse(given == &joined ? joined : sql.text());
        // The text kept twice (as the key and as the statement), and its parameters.
        std::size_t bytes = key.size() + p->sql.text.size();
        for (const std::string& name : p->sql.params) bytes += name.size();
        const std::lock_guard<std::mutex> lock(mutex_);
        if (entries_.size() >= kMaxEntries || bytes_ + bytes > kMaxBytes) {
            entries_.clear();
            bytes_ = 0;
        }
        if (entries_.emplace(key, p).second) bytes_ += bytes;
        return p;
    }

private:
    static std::shared_ptr<const detail::ParsedText> parse(const std::string& text) {
        auto p = std::make_shared<detail::ParsedText>();
        p->sql = parseSql(text);
        p->hash = sqlite::Session::textHash(p->sql.text);
        return p;
    }
    // Found by the session's hash of statement texts (eight bytes at a time).
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return sqlite::Session::textHash(s); }
    };
    static constexpr std::size_t kMaxEntries = 512;
    static constexpr std::size_t kMaxText = 64 * 1024;
    static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const detail::ParsedText>, TextHash, std::equal_to<>> entries_;
    std::size_t bytes_ = 0;
};

std::shared_ptr<const detail::ParsedText> parsedOnce(const SqlLines& sql) {
    static ParsedCache* cache = new ParsedCache();   // never destroyed: queries may outlive statics
    return cache->parsed(sql);
}

const ParsedSql& noSql() {
    static const ParsedSql* none = new ParsedSql();
    return *none;
}

} // namespace

struct Query::ColumnDefs {
    std::vector<FieldDef> defs;
    std::uint64_t id = 0;   // never given to another list
};

Query::Query(std::string name) : DataSet(std::move(name)) {
    sql_.onChange = [this] { sqlChanged(); };
}

Query::~Query() {
    closeQuietly();
    stmt_.reset();
    if (db_) db_->detach(this);
}

void Query::setDatabaseName(std::string name) {
    if (sameName(name, databaseName_) && !explicitDb_) {
        databaseName_ = std::move(name);
        return;
    }
    close();
    unprepare();
    if (db_) db_->detach(this);
    db_ = nullptr;
    explicitDb_ = false;
    databaseName_ = std::move(name);
}

void Query::setDatabase(Database* d) {
    if (d == db_ && explicitDb_) return;
    close();
    unprepare();
    if (db_) db_->detach(this);
    db_ = d;
    explicitDb_ = d != nullptr;
    if (d) {
        databaseName_ = d->databaseName();
        d->attach(this);
    }
}

Database* Query::database() const {
    if (!db_ && !databaseName_.empty()) {
        db_ = Database::find(databaseName_);
        if (db_) db_->attach(const_cast<Query*>(this));
    }
    return db_;
}

Database& Query::requireDatabase() {
    Database* d = database();
    if (!d) {
        if (databaseName_.empty())
            throw core::Exception((name().empty() ? std::string() : name() + ": ") + "No database for the query");
        throw core::Exception("Database '" + databaseName_ + "' not found");
    }
    if (!d->connected()) d->open();
    return *d;
}

void Query::databaseClosing(bool destroyed) {
    if (destroyed) {
        closeQuietly();
    } else {
        close();
    }
    stmt_.reset();
    if (destroyed) db_ = nullptr;
}

void Query::sqlChanged() {
    close();
    unprepare();
    parsedValid_ = false;
}

void Query::ensureParsed() const {
    if (parsedValid_) return;
    parsed_ = parsedOnce(sql_);
    params_.rebuild(parsed_->sql.params);
    parsedValid_ = true;
}

Params& Query::params() {
    ensureParsed();
    return params_;
}

const Params& Query::params() const {
    ensureParsed();
    return params_;
}

std::string Query::statementText() const {
    ensureParsed();
    return parsed_ ? parsed_->sql.text : std::string();
}

bool Query::prepared() const { return stmt_ && stmt_->valid(); }

void Query::prepare() {
    requireDatabase();
    statement();
}

void Query::unprepare() {
    finishBeforeWrite();
    stmt_.reset();
    defsValid_ = false;
    paramMap_.clear();
}

sqlite::Statement& Query::statement() {
    if (prepared()) return *stmt_;
    ensureParsed();
    Database& d = requireDatabase();
    const std::string& text = parsed_ ? parsed_->sql.text : noSql().text;
    if (core::trimmedView(text).empty())
        throw core::Exception((name().empty() ? std::string() : name() + ": ") + "No SQL statement available");
    auto st = std::make_unique<sqlite::Statement>(d.session().prepare(text, parsed_ ? parsed_->hash : 0));
    paramMap_.assign(static_cast<std::size_t>(st->paramCount()), -1);
    for (int p = 1; p <= st->paramCount(); ++p)
        paramMap_[static_cast<std::size_t>(p - 1)] = params_.indexOf(st->paramName(p));
    stmt_ = std::move(st);
    defsValid_ = false;
    return *stmt_;
}

void Query::bindParams(sqlite::Statement& st) {
    for (int p = 1; p <= st.paramCount(); ++p) {
        const int idx = paramMap_[static_cast<std::size_t>(p - 1)];
        if (idx < 0) {
            st.bind(p, core::Variant());
            continue;
        }
        const Param& prm = params_.at(idx);
        if (!prm.bound() && prm.paramType() != ParamType::Output)
            throw core::Exception((name().empty() ? std::string() : name() + ": ") + "No value for parameter '" +
                                  prm.name() + "'");
        st.bind(p, prm.boundValue());
    }
}

void Query::openCursor() {
    requireDatabase();
    sqlite::Statement& st = statement();
    st.reset();
    bindParams(st);
    if (!st.isQuery())
        throw core::Exception((name().empty() ? std::string() : name() + ": ") +
                              "Error creating cursor handle: the statement returns no rows");
    const int n = st.columnCount();
    // The columns of a statement stay as they are while it is prepared.
    if (!defsValid_) {
        defs_ = columnDefsOf(st);
        defsValid_ = true;
    }
    beginLoad(defs_->defs, defs_->id);
    // Numbers of float fields are stored as floats, so that reading them needs no conversion.
    floatColumn_.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n && i < fieldCount(); ++i)
        if (field(i).dataType() == FieldType::Float) floatColumn_[static_cast<std::size_t>(i)] = 1;
    spill_.clear();
    spillPos_ = 0;
    fetchError_ = nullptr;
    st.setFinishBeforeWrite([this] { finishBeforeWrite(); });
    cursorLive_ = true;
    setMoreRows(true);
    fetchRows(kPacketRows);
}

struct Query::RowSink {
    Query& q;
    const std::uint8_t* floats;   // by column: 1 for float fields
    std::size_t floatCount;
    std::size_t column = 0;
    void null() {
        q.putNull();
        ++column;
    }
    void integer(long long v) {
        if (column < floatCount && floats[column]) q.putFloat(static_cast<double>(v));
        else q.putInt(v);
        ++column;
    }
    void number(double v) {
        q.putFloat(v);
        ++column;
    }
    void date(double v) {
        q.putDateTime(v);
        ++column;
    }
    void text(const char* p, std::size_t n) {
        q.putText(std::string_view(p, n));
        ++column;
    }
    void bytes(const char* p, std::size_t n) {
        q.putBytes(reinterpret_cast<const std::uint8_t*>(p), n);
        ++column;
    }
};

void Query::readRows(int count, std::vector<std::vector<core::Variant>>* out) {
    sqlite::Statement& st = *stmt_;
    // Room for the calculated fields too: the row is stored as it is.
    const std::size_t width = static_cast<std::size_t>(fieldCount());
    try {
        if (!out && compactRows()) {
            // Straight from the statement into the dataset's compact rows.
            // Each value is stored as the statement hands it over (no statement
            // runs between reading and storing it).
            for (int k = 0; k < count; ++k) {
                if (!st.step()) {
                    cursorLive_ = false;
                    st.reset();
                    return;
                }
                startRow();
                RowSink sink{*this, floatColumn_.data(), floatColumn_.size()};
                st.visitRow(sink);
                endRow();
            }
            return;
        }
        std::vector<core::Variant> row;
        for (int k = 0; k < count; ++k) {
            if (!st.step()) {
                cursorLive_ = false;
                st.reset();
                return;
            }
            row.reserve(width);
            st.readRow(row);
            for (std::size_t i = 0; i < floatColumn_.size() && i < row.size(); ++i) {
                if (!floatColumn_[i]) continue;
                core::Variant& v = row[i];
                if (v.kind() == core::Variant::Kind::Int64 || v.kind() == core::Variant::Kind::Integer)
                    v = core::Variant(v.toDouble());
            }
            if (out) out->push_back(std::move(row));
            else loadRow(std::move(row));
            row = {};
        }
    } catch (...) {
        cursorLive_ = false;
        st.reset();
        throw;
    }
}

void Query::fetchRows(int count) {
    while (count > 0 && spillPos_ < spill_.size()) {
        loadRow(std::move(spill_[spillPos_++]));
        --count;
    }
    if (spillPos_ == spill_.size()) {
        spill_.clear();
        spillPos_ = 0;
        // The rows read ahead are in: now the failure that ended them.
        if (fetchError_) {
            const std::exception_ptr e = fetchError_;
            fetchError_ = nullptr;
            setMoreRows(false);
            std::rethrow_exception(e);
        }
    }
    if (count > 0 && cursorLive_) {
        try {
            readRows(count, nullptr);
        } catch (...) {
            setMoreRows(false);
            throw;
        }
    }
    if (!cursorLive_ && spill_.empty()) setMoreRows(false);
}

void Query::finishBeforeWrite() {
    if (!cursorLive_ || !stmt_) return;
    // The rows left are read now, while the statement still gives them; the
    // dataset takes them from memory as it moves on.
    try {
        readRows(std::numeric_limits<int>::max(), &spill_);
    } catch (...) {
        // The write goes ahead; the dataset reports the failure when it reaches it.
        fetchError_ = std::current_exception();
    }
}

void Query::closeCursor() {
    cursorLive_ = false;
    spill_.clear();
    spill_.shrink_to_fit();
    spillPos_ = 0;
    fetchError_ = nullptr;
    if (stmt_) stmt_->reset();
}

void Query::execSQL() {
    finishBeforeWrite();   // an open result keeps its rows
    requireDatabase();
    sqlite::Statement& st = statement();
    st.reset();
    sqlite::ResetOnExit resetAfter(st);
    bindParams(st);
    rowsAffected_ = st.execute();
    if (st.kind() == sqlite::StatementKind::Block) {
        for (int p = 1; p <= st.paramCount(); ++p) {
            const int idx = paramMap_[static_cast<std::size_t>(p - 1)];
            if (idx < 0) continue;
            Param& prm = params_.at(idx);
            const ParamType t = prm.paramType();
            if (t == ParamType::Input) continue;
            prm.setValue(st.param(p));
        }
    }
}

// The field list of a statement's columns: made once for the statement's
// text, and handed out again to every query of it.
std::shared_ptr<const Query::ColumnDefs> Query::columnDefsOf(const sqlite::Statement& st) {
    static const char tag = 0;
    if (std::shared_ptr<const void> memo = st.columnsMemo(&tag))
        return std::static_pointer_cast<const Query::ColumnDefs>(memo);
    static std::atomic<std::uint64_t> lastId{0};
    auto made = std::make_shared<Query::ColumnDefs>();
    const int n = st.columnCount();
    made->defs.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) made->defs.push_back(fieldDefOf(st.column(i)));
    made->id = ++lastId;
    std::shared_ptr<const Query::ColumnDefs> defs = std::move(made);
    st.setColumnsMemo(&tag, defs);
    return defs;
}

} // namespace db
