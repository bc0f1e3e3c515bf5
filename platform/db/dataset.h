#pragma once
// A dataset: rows with typed fields, navigation, bookmarks, states, edits,
// events and the cached-update log.
//
// Rows are read as the dataset needs them: a subclass may deliver the first
// packet when the dataset opens and the rest on demand; operations that need
// every row (record count, last, locate or a bookmark past the rows read, a
// filter, append) read the rest first. With cached updates on, posted
// changes stay in the update log until `applyUpdates` writes them through the
// update object; without cached updates a post or delete is written at once
// through the update object.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/bytes.h"
#include "core/variant.h"
#include "db/field.h"
#include "db/recycled.h"
#include "db/types.h"

namespace db {

class Database;
class DataSource;
class DataSet;

// Writes one cached row to the database.
class UpdateObject {
public:
    virtual ~UpdateObject() = default;
    // Called once before a batch of rows and once after it (also on failure).
    virtual void beginApply(DataSet&) {}
    virtual void endApply(DataSet&) {}
    // `current` holds the row's new values, `original` its values as read (both
    // by field index, normalized to the field types).
    virtual void apply(DataSet& dataSet, UpdateKind kind, const std::vector<core::Variant>& current,
                       const std::vector<core::Variant>& original) = 0;
    // True when apply normalizes each value it reads itself (Field::isNormalized /
    // normalize): the dataset then passes the row's stored values as they are
    // (possibly shorter than the fields: missing ones are Null), which spares a
    // pass over every value of both rows when only some are read.
    virtual bool normalizesValues() const { return false; }
    // The dataset that used this object is being destroyed.
    virtual void dataSetDestroyed(DataSet&) {}
};

// A position in a dataset. Valid within the same opening (the row itself, even
// after rows were inserted or deleted before it) and, after a reopen, as the
// same position in the rows read.
struct Bookmark {
    std::uint64_t rowId = 0;
    std::uint64_t fetchNo = 0;   // 1-based position in the rows read; 0 for rows inserted
    std::uint64_t opening = 0;
    bool valid() const { return rowId != 0; }
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;     // texts match when they start with the value
};

// What data-aware parties are told (through the data sources).
enum class DataEvent {
    ActiveChanged,    // opened or closed
    DataSetChanged,   // the rows changed as a whole (open, post, delete, cancel, refresh)
    RecordChanged,    // a field of the current row changed (field given) or the whole row
    Scrolled,         // another row became current
    StateChanged,     // browse/edit/insert/inactive
    LayoutChanged,    // fields or their presentation changed
    UpdateRecord,     // controls must hand their pending values to the fields (before a post)
};

using DataSetEvent = std::function<void(DataSet&)>;

class DataSet {
public:
    explicit DataSet(std::string name = {});
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;
    // Datasets are made and destroyed in numbers (a query a lookup): their
    // memory is kept for the next one of the same size (see db/recycled.h).
    static void* operator new(std::size_t size) { return detail::takeRecycled(size); }
    static void operator delete(void* p, std::size_t size) noexcept { detail::giveRecycled(p, size); }

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    virtual const char* className() const { return "TDataSet"; }
    // The database the dataset reads and writes through (nullptr: none).
    virtual Database* database() const { return nullptr; }

    // --- Opening -----------------------------------------------------------
    void open();
    void close();
    bool active() const { return state_ != DataSetState::Inactive; }
    void setActive(bool a) { a ? open() : close(); }
    // Close and open again, keeping the position when the row count allows.
    void refresh();
    DataSetState state() const { return state_; }
    bool isEditing() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }

    // --- Fields ------------------------------------------------------------
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field& field(int index) const {
        if (static_cast<std::size_t>(index) >= fields_.size()) fieldIndexError(index);
        return *fields_[static_cast<std::size_t>(index)];
    }
    Field* findField(std::string_view name) const;
    // The current row for a reader of its fields in turn (a writer of every
    // column of a row): the row is found once, and each field's text is then
    // read as Field::textView reads it, without finding the row again. Valid
    // while the dataset stays on that row unchanged.
    class RowReader {
    public:
        int fieldCount() const { return count_; }
        const Field& field(int index) const { return *fields_[index]; }
        // Field::textView of field(index), 0 <= index < fieldCount().
        inline bool textView(int index, std::string_view& out, std::string& scratch) const;

    private:
        friend class DataSet;
        Field* const* fields_ = nullptr;
        const unsigned char* packed_ = nullptr;   // the row's compact values, or nullptr
        int count_ = 0;
        int cellCount_ = 0;             // the fields read from packed_
    };
    RowReader currentRow() const;
    // Throws "Field 'X' not found".
    Field& fieldByName(std::string_view name) const;
    // Declares a field before opening: a data field overrides the type the
    // result reports; a calculated field is filled by `onCalcFields`.
    Field& declareField(FieldDef def);
    Field& addCalculatedField(std::string name, FieldType type, int size = 0);
    void clearDeclaredFields();
    std::vector<std::string> fieldNames() const;
    // Changes whenever the fields may have been made anew (an opening with
    // other columns than the last one, declared fields cleared): a field found
    // by name stays valid, and at the same index, while this stays the same.
    std::uint64_t fieldsVersion() const { return fieldsVersion_; }

    // --- Navigation --------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    // Moves by `distance` rows; returns how many rows it moved (signed).
    int moveBy(int distance);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const { return visibleCount_ == 0; }
    // Number of rows (reads every row not read yet).
    int recordCount() const;
    // Reads every row not read yet.
    void fetchAll();
    // Rows read so far (those a filter shows); reads nothing. Views that show
    // rows as they arrive count with this and ask for more with fetchMore.
    int rowsRead() const { return active() ? visibleCount_ : 0; }
    // Whether rows remain to be read.
    bool canFetchMore() const { return active() && moreRows_; }
    // Reads about `count` more rows; returns how many more rows are visible.
    int fetchMore(int count = kPacketRows);
    // 1-based number of the current row, 0 when there is none (insert state: of the new row).
    int recNo() const;
    void setRecNo(int n);

    // The current row's bookmark (inside peekRow: the peeked row's).
    Bookmark bookmark() const;
    bool bookmarkValid(const Bookmark& b) const;
    // Throws "Record not found" when the bookmark names no row.
    void gotoBookmark(const Bookmark& b);

    // Field names separated by ';' with one value each; moves to the first
    // matching row. Returns false (and does not move) when none matches.
    bool locate(std::string_view fieldNames, const std::vector<core::Variant>& values,
                LocateOptions options = {});
    bool locate(std::string_view fieldName, const core::Variant& value, LocateOptions options = {});
    // The field `resultField` of the first matching row, without moving; Null
    // when no row matches.
    core::Variant lookup(std::string_view keyFields, const std::vector<core::Variant>& keyValues,
                         std::string_view resultField);

    // Rows shown only when `onFilterRecord` accepts them (while `filtered`).
    bool filtered() const { return filtered_; }
    void setFiltered(bool f);
    std::function<bool(DataSet&)> onFilterRecord;

    // --- Editing -----------------------------------------------------------
    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void remove();              // deletes the current row (the platform's Delete)
    bool modified() const { return modified_; }
    bool canModify() const;
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool r) { readOnly_ = r; }
    // Hands the controls' pending values to the fields (runs before every post).
    void updateRecord();
    // Posts a pending edit (or cancels one that changed nothing).
    void checkBrowseMode();

    // --- Cached updates ----------------------------------------------------
    bool cachedUpdates() const { return cachedUpdates_; }
    void setCachedUpdates(bool on);
    UpdateObject* updateObject() const { return updateObject_; }
    void setUpdateObject(UpdateObject* u) { updateObject_ = u; }
    bool updatesPending() const;
    UpdateStatus updateStatus() const;
    // Writes the update log through the update object. The log is kept (also on
    // failure) until commitUpdates. Outside a transaction the rows are written
    // in one transaction of their own.
    void applyUpdates();
    // Forgets the log: the cached values become the rows' original values.
    void commitUpdates();
    // Undoes the log: changed rows get their original values back, inserted rows
    // vanish, deleted rows return.
    void cancelUpdates();
    // Undoes the cached change of the current row.
    void revertRecord();
    // Accepts the cached change of the current row only: its values become its
    // original values and it leaves the log; every other pending row stays
    // pending. A pending edit is posted first.
    void commitRecord();
    // Brings back the row deleted in the cache that `b` names, with the values
    // and the pending change it had before the delete, and makes it the current
    // row; the other pending changes stay as they are. Returns false when `b`
    // names no row deleted in the cache (written deletions cannot come back).
    bool undeleteRecord(const Bookmark& b);

    // Runs `fn` while the fields read the stored values of the visible row
    // `recNo` (1-based, as recNo counts them) in place: the cursor does not
    // move, no scroll event runs and the data sources hear nothing. Works in
    // edit and insert state too; the edit buffer is left alone (the row being
    // edited shows its stored values). Fields cannot be written meanwhile.
    // Throws "Record not found" when there is no such row.
    void peekRow(int recNo, const std::function<void()>& fn);

    // --- Data sources and controls ------------------------------------------
    void disableControls() { ++disabled_; }
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }
    const std::vector<DataSource*>& dataSources() const { return sources_; }

    // --- Events ------------------------------------------------------------
    DataSetEvent beforeOpen, afterOpen, beforeClose, afterClose;
    DataSetEvent beforeInsert, afterInsert, beforeEdit, afterEdit;
    DataSetEvent beforePost, afterPost, beforeCancel, afterCancel;
    DataSetEvent beforeDelete, afterDelete, beforeScroll, afterScroll;
    DataSetEvent onNewRecord, onCalcFields;

protected:
    // Subclasses deliver the rows of an open: call beginLoad with the columns,
    // then loadRow for each row (values by column, in the order of the defs).
    virtual void openCursor() = 0;
    virtual void closeCursor() {}
    void beginLoad(const std::vector<FieldDef>& columns);
    // The same with an id of the column list: a subclass that gives the same
    // non-zero id again vouches that the columns are those of its last load
    // (they are not compared again); it gives another id whenever they may
    // differ.
    void beginLoad(const std::vector<FieldDef>& columns, std::uint64_t columnsId);
    void loadRow(std::vector<core::Variant>&& values);
    // Reading on demand: an openCursor that leaves rows unread calls
    // setMoreRows(true); the dataset then calls fetchRows whenever it needs
    // more rows (about `count`; loadRow for each) until the subclass calls
    // setMoreRows(false). A call that loads no row ends the reading too.
    virtual void fetchRows(int /*count*/) {}
    void setMoreRows(bool more) { moreRows_ = more; }
    bool moreRows() const { return moreRows_; }
    // Rows asked for at a time.
    static constexpr int kPacketRows = 64;

    // Compact loading (instead of loadRow): while compactRows() holds, a row
    // may be given value by value, one put for each column in order, between
    // startRow and endRow. The row is kept as one packed run of bytes (see
    // packedCell) in the dataset's blocks; an empty text is stored as Null.
    bool compactRows() const { return compactOk_; }
    void startRow();
    void putNull() { endCell(core::Variant::Kind::Null); }
    void putInt(std::int64_t v) { putNumber(core::Variant::Kind::Int64, &v); }
    void putFloat(double v) { putNumber(core::Variant::Kind::Float, &v); }
    void putDateTime(double v) { putNumber(core::Variant::Kind::DateTime, &v); }
    void putText(std::string_view v) { putChars(core::Variant::Kind::Text, v.data(), v.size()); }
    void putBytes(const std::uint8_t* p, std::size_t n) {
        putChars(core::Variant::Kind::Bytes, reinterpret_cast<const char*>(p), n);
    }
    void endRow();
    // Closes without running the close events (for destructors: the owners of
    // the handlers may be gone already).
    void closeQuietly();
    // Called when the database closes its session (destroyed: and goes away).
    virtual void databaseClosing(bool /*destroyed*/) { close(); }
    friend class Database;

private:
    friend class Field;
    friend class DataSource;
    friend class DataLink;

    // One value of a row stored compactly, as read out of the packed row.
    struct Cell {
        core::Variant::Kind kind = core::Variant::Kind::Null;
        std::uint32_t size = 0;                // of a text or bytes
        union {
            std::int64_t i = 0;
            double d;
            const char* p;
        };
    };
    // A packed row of `width` values: `width` two-byte end offsets (each
    // value's bytes end there, counted from the start of the data), `width`
    // kind bytes, then the data: eight bytes a number, date or integer, the
    // characters of a text or bytes in place, nothing for a Null. A text too
    // long for the row is kept out of it (kOutOfRow on its kind) and the
    // data holds its address and size (twelve bytes).
    static constexpr unsigned char kOutOfRow = 0x80;
    static constexpr std::size_t kOutOfRowBytes = sizeof(const char*) + sizeof(std::uint32_t);
    static constexpr std::size_t kMaxRowData = 0xFFFF;
    // Whether rows of `width` values can be packed (every value out of the row fits).
    static constexpr bool packable(std::size_t width) { return width * kOutOfRowBytes <= kMaxRowData; }
    static Cell packedCell(const unsigned char* row, std::size_t width, std::size_t index) {
        Cell c;
        const unsigned char k = row[2 * width + index];
        c.kind = static_cast<core::Variant::Kind>(k & ~kOutOfRow);
        if (c.kind == core::Variant::Kind::Null) return c;
        std::uint16_t begin = 0, end = 0;
        if (index > 0) std::memcpy(&begin, row + 2 * (index - 1), sizeof begin);
        std::memcpy(&end, row + 2 * index, sizeof end);
        const unsigned char* d = row + 3 * width + begin;
        if (c.kind == core::Variant::Kind::Text || c.kind == core::Variant::Kind::Bytes) {
            if (k & kOutOfRow) {
                std::memcpy(&c.p, d, sizeof c.p);
                std::memcpy(&c.size, d + sizeof c.p, sizeof c.size);
            } else {
                c.p = reinterpret_cast<const char*>(d);
                c.size = static_cast<std::uint32_t>(end - begin);
            }
        } else {
            std::memcpy(&c.i, d, sizeof c.i);
        }
        return c;
    }
    static core::Variant::Kind packedKind(const unsigned char* row, std::size_t width, std::size_t index) {
        return static_cast<core::Variant::Kind>(row[2 * width + index] & ~kOutOfRow);
    }
    // The bytes a packed row takes.
    static std::size_t packedBytes(const unsigned char* row, std::size_t width) {
        std::uint16_t end = 0;
        if (width > 0) std::memcpy(&end, row + 2 * (width - 1), sizeof end);
        return 3 * width + end;
    }

    // The values of a row as read, kept once the row changes in the cache:
    // one pointer while there are none (most rows).
    class HeldValues {
    public:
        bool empty() const { return !v_ || v_->empty(); }
        std::size_t size() const { return v_ ? v_->size() : 0; }
        const core::Variant& operator[](std::size_t i) const { return (*v_)[i]; }
        // The values (empty() must be false).
        const std::vector<core::Variant>& get() const { return *v_; }
        void clear() { v_.reset(); }
        HeldValues& operator=(std::vector<core::Variant>&& v) {
            v_ = std::make_unique<std::vector<core::Variant>>(std::move(v));
            return *this;
        }
        HeldValues& operator=(const std::vector<core::Variant>& v) {
            v_ = std::make_unique<std::vector<core::Variant>>(v);
            return *this;
        }
        // Hands the values over, leaving none.
        std::vector<core::Variant> take() {
            std::vector<core::Variant> r;
            if (v_) r = std::move(*v_);
            v_.reset();
            return r;
        }

    private:
        std::unique_ptr<std::vector<core::Variant>> v_;
    };

    struct Row {
        std::uint64_t id = 0;
        std::uint64_t fetchNo = 0;
        // The values as read, packed (data fields only); `values` is empty
        // then. Set to nullptr when the row is given variants (see valuesOf).
        const unsigned char* packed = nullptr;
        std::vector<core::Variant> values;     // data fields then calculated fields
        HeldValues original;                   // values as read, once changed in the cache
        UpdateStatus status = UpdateStatus::Unmodified;
        UpdateStatus statusBeforeDelete = UpdateStatus::Unmodified;   // for undeleteRecord
        bool hidden = false;                   // deleted or filtered out
    };

    // The values the fields read now as they are stored, for the data sources
    // to compare in place with what their links showed: the current row's
    // cells or variants, or the edit buffer. Empty (count 0) without a row,
    // inside calculations and peeks. A value is its kind and either its bits
    // (numbers, dates, Booleans; Null: 0) or its characters (texts, bytes).
    struct StoredRow {
        const unsigned char* packed = nullptr;
        const core::Variant* values = nullptr;
        std::size_t count = 0;
        // Whether field `index`'s value is stored as that.
        bool holds(int index, core::Variant::Kind kind, std::uint64_t bits, std::string_view chars) const {
            if (static_cast<std::size_t>(index) >= count) return false;
            if (packed) {
                const Cell c = packedCell(packed, count, static_cast<std::size_t>(index));
                if (c.kind != kind) return false;
                if (kind == core::Variant::Kind::Text || kind == core::Variant::Kind::Bytes)
                    return chars == std::string_view(c.p, c.size);
                return kind == core::Variant::Kind::Null || cellBits(c) == bits;
            }
            const core::Variant& v = values[index];
            if (v.kind() != kind) return false;
            if (kind == core::Variant::Kind::Text) return chars == v.text();
            if (kind == core::Variant::Kind::Bytes) return chars == bytesView(v);
            return kind == core::Variant::Kind::Null || v.bits() == bits;
        }
        // Reads field `index`'s value so (false when it is not stored here).
        bool read(int index, core::Variant::Kind& kind, std::uint64_t& bits, std::string& chars) const;
    };
    StoredRow storedRow() const {
        StoredRow r;
        if (peek_ || peekIndex_ >= 0) return r;
        if (state_ == DataSetState::Browse) {
            if (cur_ < 0) return r;
            const Row& row = rows_[static_cast<std::size_t>(cur_)];
            if (row.packed) {
                r.packed = row.packed;
                r.count = static_cast<std::size_t>(dataFieldCount_);
            } else {
                r.values = row.values.data();
                r.count = row.values.size();
            }
        } else if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
            r.values = buffer_.data();
            r.count = buffer_.size();
        }
        return r;
    }
    static std::uint64_t cellBits(const Cell& c) {
        std::uint64_t b;
        std::memcpy(&b, static_cast<const void*>(&c.i), sizeof b);
        return b;
    }
    static std::string_view bytesView(const core::Variant& v) {
        return {reinterpret_cast<const char*>(v.bytes().data()), v.bytes().size()};
    }

    // Value access for fields: the current row of a browsing dataset directly,
    // the other cases (edit buffer, calculated or filtered row) out of line.
    const core::Variant& rawValue(int index) const {
        if (state_ == DataSetState::Browse && !peek_ && peekIndex_ < 0 && cur_ >= 0) {
            const auto& v = rows_[static_cast<std::size_t>(cur_)].values;
            if (static_cast<std::size_t>(index) < v.size()) return v[static_cast<std::size_t>(index)];
        }
        return rawValueSlow(index);
    }
    const core::Variant& rawValueSlow(int index) const;
    // The packed row the fields read now, nullptr when there is none (the row
    // they read has variants, or they read the edit buffer).
    const unsigned char* currentPacked() const {
        int at = -1;
        if (peek_) return nullptr;
        if (peekIndex_ >= 0) at = peekIndex_;
        else if (state_ == DataSetState::Browse) at = cur_;
        if (at < 0) return nullptr;
        return rows_[static_cast<std::size_t>(at)].packed;
    }
    // The compact value a field reads now, none when the row it reads has variants.
    std::optional<Cell> currentCell(int index) const {
        const unsigned char* p = currentPacked();
        if (!p || index < 0 || index >= dataFieldCount_) return std::nullopt;
        return packedCell(p, static_cast<std::size_t>(dataFieldCount_), static_cast<std::size_t>(index));
    }
    static core::Variant cellValue(const Cell& c);
    // Field::textView of field `f` whose compact cell is `c` (nullptr when the
    // value is not read from a cell).
    static bool cellTextView(const Cell* c, const Field& f, std::string_view& out, std::string& scratch);
    // The row's values as variants (a compact row is converted once).
    std::vector<core::Variant>& valuesOf(const Row& r) const;
    core::Variant valueAt(const Row& r, std::size_t index) const {
        if (r.packed)
            return index < static_cast<std::size_t>(dataFieldCount_)
                       ? cellValue(packedCell(r.packed, static_cast<std::size_t>(dataFieldCount_), index))
                       : core::Variant();
        return index < r.values.size() ? r.values[index] : core::Variant();
    }
    // The row being put: its offsets and kinds, then its data (see packedCell).
    void putNumber(core::Variant::Kind kind, const void* bits) {
        if (buildData_ + 8 > build_.size()) growBuild(8);
        std::memcpy(build_.data() + buildData_, bits, 8);
        buildData_ += 8;
        endCell(kind);
    }
    void endCell(core::Variant::Kind kind, unsigned char flags = 0) {
        const std::size_t width = static_cast<std::size_t>(dataFieldCount_);
        const auto end = static_cast<std::uint16_t>(buildData_ - 3 * width);
        std::memcpy(build_.data() + 2 * static_cast<std::size_t>(loadColumn_), &end, sizeof end);
        build_[2 * width + static_cast<std::size_t>(loadColumn_)] = static_cast<unsigned char>(kind) | flags;
        ++loadColumn_;
    }
    void growBuild(std::size_t more);
    // Texts up to this long are kept in their row.
    static constexpr std::size_t kInRowChars = 4096;
    void putChars(core::Variant::Kind kind, const char* p, std::size_t n) {
        // In the row while the columns after it still fit beside it (none takes
        // more than kOutOfRowBytes) and the row has room; else out of line.
        const std::size_t width = static_cast<std::size_t>(dataFieldCount_);
        const std::size_t after = width - static_cast<std::size_t>(loadColumn_) - 1;
        if (n > 0 && n <= kInRowChars && buildData_ - 3 * width + n + after * kOutOfRowBytes <= kMaxRowData &&
            buildData_ + n <= build_.size()) {
            core::copyBytes(reinterpret_cast<char*>(build_.data()) + buildData_, p, n);
            buildData_ += n;
            endCell(kind);
            return;
        }
        putCharsElsewhere(kind, p, n);
    }
    void putCharsElsewhere(core::Variant::Kind kind, const char* p, std::size_t n);
    // Room for `n` characters of a text: in the current block when it has
    // room (inline, where texts are stored), else out of line.
    char* textSpace(std::size_t n);
    char* textSpaceElsewhere(std::size_t n);
    void releaseBlocks();
    // Blocks and row arrays left by datasets that went away, for any dataset
    // of the process to read into (a new query reading a large result does not
    // fault in fresh memory). Bounded; see dataset.cpp.
    struct SharedSpares;
    static SharedSpares& sharedSpares();
    std::unique_ptr<char[]> sharedTextBlock();
    void growRowsFromShared();
    void leaveSpares();
    [[noreturn]] static void fieldIndexError(int index);
    void writeValue(Field& f, const core::Variant& v);
    core::Variant oldValueOf(int index) const;
    core::Variant curValueOf(int index) const;

    void checkActive() const;
    void checkInactive() const;
    void setState(DataSetState s);
    // (Inline: most datasets have no data source to tell.)
    void notify(DataEvent e, Field* f = nullptr) {
        if (disabled_ > 0) {
            pendingChange_ = true;
            return;
        }
        if (!sources_.empty()) notifySources(e, f);
    }
    void notifySources(DataEvent e, Field* f);
    void notifyLayout();
    void resetFieldFlags();
    void calculate(std::vector<core::Variant>& values, int rowIndex);
    void calculateAll();
    bool visibleRow(const Row& r);
    void recount();
    // Fetching: fetchRaw only loads; fetchPacket also calculates the new rows
    // and decides their visibility. Both return whether rows were added. The
    // const forms serve the const queries (a dataset is never a const object).
    bool fetchRaw(int count);
    void settlePendingTypes(std::size_t fromRow);
    bool fetchPacket(int count = kPacketRows);
    bool fetchPacket() const { return const_cast<DataSet*>(this)->fetchPacket(); }
    void prepareFetched(std::size_t from);   // calculates and filters rows_[from..]
    void fetchAllRows() const;
    // Reads until `n` rows are visible or no row is left.
    void fetchVisible(int n) const;
    int firstVisible();
    int lastVisible();
    int nextVisible(int from);
    int priorVisible(int from) const;
    int findBookmark(const Bookmark& b) const;
    void doScroll(int target, bool setBof, bool setEof);
    bool matches(const Row& r, const std::vector<int>& idx, const std::vector<core::Variant>& values,
                 LocateOptions o) const;
    int findRow(std::string_view fieldNames, const std::vector<core::Variant>& values, LocateOptions o,
                std::vector<int>* idxOut) const;
    // The scratch rows hold normalized values when the row's own are not (kept between rows).
    void applyRow(Row& r, UpdateKind kind, std::vector<core::Variant>& scratch1,
                  std::vector<core::Variant>& scratch2);
    void writeThrough(UpdateKind kind, const std::vector<core::Variant>& current,
                      const std::vector<core::Variant>& original);
    // `v` itself when every value is already in its field's form, else the
    // normalized values, made in `scratch`.
    const std::vector<core::Variant>& normalizedValues(const std::vector<core::Variant>& v,
                                                       std::vector<core::Variant>& scratch) const;
    void beginInsert(bool atEnd);
    void attachSource(DataSource* s);
    void detachSource(DataSource* s);

    std::string name_;
    DataSetState state_ = DataSetState::Inactive;
    detail::RecycledVector<Field*> fields_;          // in order: data fields, then calculated
    detail::RecycledVector<std::unique_ptr<Field>> dynamic_;   // fields made from the result
    std::vector<std::unique_ptr<Field>> declared_;   // declared fields (kept across openings)
    // Field names compared as the database does (ASCII case folded), found
    // from a string_view without making an upper-case copy.
    struct NameHash {
        std::size_t operator()(std::string_view s) const noexcept;
    };
    struct NameEq {
        bool operator()(std::string_view a, std::string_view b) const noexcept;
    };
    // The fields by name: an open-addressing table (a power of two in size,
    // at most half full) of the name's hash and the field's index; the first
    // field of a name wins. Rebuilt whenever fields_ is made anew.
    struct NameSlot {
        std::uint32_t hash = 0;
        int index = -1;              // -1: empty
    };
    detail::RecycledVector<NameSlot> byName_;
    void makeFields(const std::vector<FieldDef>& columns);
    void indexNames();
    Field* findIndexed(std::string_view name) const;
    // The last names looked up, by the address and length of their text (code
    // asks for the same literal names over and over). A hit also compares the
    // text with a copy of it kept in the entry, so a temporary text at a
    // reused address is not mistaken, and a hit reads one cache line only.
    // Two entries a set, the one found last first. Made on the first lookup
    // with a few sets and grown while lookups keep missing; an entry is good
    // while fieldsVersion_ stays the same.
    struct NameSeen {
        const char* text = nullptr;
        Field* field = nullptr;
        std::uint64_t version = 0;
        std::uint32_t size = 0;
        static constexpr std::size_t kKept = 36;
        char kept[kKept] = {};             // the text's first bytes
    };
    static_assert(sizeof(NameSeen) == 64);
    // The entries lie at a cache line's start in a plain allocation (an
    // over-aligned new costs as much as the lookups it would spare).
    void makeNamesSeen(std::size_t entries) const;
    struct RecycledBytes {
        std::size_t size;   // (no initializer: a member's deleter must be default-constructible here)
        void operator()(unsigned char* p) const noexcept { detail::giveRecycled(p, size); }
    };
    mutable std::unique_ptr<unsigned char, RecycledBytes> namesSeenStore_;
    mutable NameSeen* namesSeen_ = nullptr;
    mutable unsigned namesSeenBits_ = 0;   // log2 of the sets
    mutable unsigned namesMissed_ = 0;     // misses since the last growth
    int dataFieldCount_ = 0;
    std::uint64_t fieldsVersion_ = 1;
    std::uint64_t loadedColumnsId_ = 0;   // of the last load (0: none given)
    std::uint64_t loadedVersion_ = 0;     // fieldsVersion_ after that load
    std::vector<Row> rows_;
    int cur_ = -1;                 // index in rows_ of the current row, -1 when none
    int visibleCount_ = 0;
    int hiddenCount_ = 0;
    bool bof_ = true, eof_ = true;
    std::uint64_t nextRowId_ = 1;
    std::uint64_t fetchCount_ = 0;
    std::uint64_t opening_ = 0;
    detail::RecycledVector<std::uint8_t> loadTypeKnown_;
    // Columns whose type no row read so far told (texts meanwhile); the first
    // value read later gives it.
    detail::RecycledVector<std::size_t> typePending_;
    static constexpr std::size_t kTypeScanRows = kPacketRows;
    bool moreRows_ = false;        // the subclass has rows not read yet
    bool fetching_ = false;
    // Compact rows: packed rows (and texts kept out of them) in blocks,
    // filled in order; the row being put is made in build_ first.
    bool compactOk_ = false;
    detail::RecycledVector<unsigned char> build_;
    std::size_t buildData_ = 0;    // bytes of build_ in use
    int loadColumn_ = 0;
    detail::RecycledVector<std::unique_ptr<char[]>> textBlocks_;   // of kTextBlock characters
    detail::RecycledVector<std::unique_ptr<char[]>> longTexts_;    // a block of its own for each long text or row
    // Blocks kept from the last opening for the next one (up to kSpareBytes
    // with the row array): a reopening reads into memory it already has.
    detail::RecycledVector<std::unique_ptr<char[]>> spareTexts_;
    char* textNext_ = nullptr;
    std::size_t textLeft_ = 0;
    int peekIndex_ = -1;           // row read in place by peekRow (with compact rows)

    std::vector<core::Variant> buffer_;   // row being edited or inserted
    int insertAt_ = -1;                   // insert position in rows_
    std::vector<core::Variant>* calcTarget_ = nullptr;   // written by calculated fields
    const std::vector<core::Variant>* peek_ = nullptr;  // row read by fields (calc, filter)
    bool peeking_ = false;                // inside peekRow
    bool modified_ = false;
    bool readOnly_ = false;
    bool filtered_ = false;
    bool cachedUpdates_ = false;
    UpdateObject* updateObject_ = nullptr;
    std::vector<DataSource*> sources_;
    int disabled_ = 0;
    bool pendingChange_ = false;
    bool quiet_ = false;
};

inline DataSet::RowReader DataSet::currentRow() const {
    RowReader r;
    r.fields_ = fields_.data();
    r.count_ = fieldCount();
    if (const unsigned char* p = currentPacked()) {
        r.packed_ = p;
        r.cellCount_ = dataFieldCount_;
    }
    return r;
}

inline bool DataSet::cellTextView(const Cell* c, const Field& f, std::string_view& out, std::string& scratch) {
    // Only the plain cases here; the others make the text out of line.
    if (c) {
        if (c->kind == core::Variant::Kind::Null) {
            out = {};
            return false;
        }
        if (c->kind == core::Variant::Kind::Text &&
            (f.def_.type == FieldType::String || f.def_.type == FieldType::Memo)) {
            out = std::string_view(c->p, c->size);
            return c->size > 0;
        }
    }
    return f.textViewMade(out, scratch);
}

inline bool DataSet::RowReader::textView(int index, std::string_view& out, std::string& scratch) const {
    if (index < cellCount_) {
        const Cell c = packedCell(packed_, static_cast<std::size_t>(cellCount_), static_cast<std::size_t>(index));
        return cellTextView(&c, *fields_[index], out, scratch);
    }
    return cellTextView(nullptr, *fields_[index], out, scratch);
}

inline bool Field::textView(std::string_view& out, std::string& scratch) const {
    const std::optional<DataSet::Cell> c = owner_.currentCell(index_);
    return DataSet::cellTextView(c ? &*c : nullptr, *this, out, scratch);
}

inline int Field::storedFloat(double& out) const {
    const DataSet::StoredRow r = owner_.storedRow();
    if (static_cast<std::size_t>(index_) >= r.count) return -1;
    if (r.packed) {
        const DataSet::Cell c = DataSet::packedCell(r.packed, r.count, static_cast<std::size_t>(index_));
        if (c.kind == core::Variant::Kind::Float) {
            out = c.d;
            return 1;
        }
        return c.kind == core::Variant::Kind::Null ? 0 : -1;
    }
    const core::Variant& v = r.values[index_];
    if (v.kind() == core::Variant::Kind::Float) {
        out = v.toDouble();
        return 1;
    }
    return v.isNull() ? 0 : -1;
}

} // namespace db
