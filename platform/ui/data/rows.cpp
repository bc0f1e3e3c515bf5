#include "ui/data/rows.h"

#include <utility>

#include "ui/data/dbcontrols.h"

namespace ui::data {
namespace {

struct ReadingScope {
    ReadingScope() { ++detail::readingDepth; }
    ~ReadingScope() { --detail::readingDepth; }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;
};

// Reads record `recNo` (1-based among the dataset's visible rows) in place:
// the cursor stays where it is and nobody is told.
bool readRecord(db::DataSet& ds, int recNo, const std::function<void()>& fn) {
    if (recNo == ds.recNo() && ds.state() != db::DataSetState::Insert) {
        fn();
        return true;
    }
    // What waits to be shown is of the current row.
    showWaitingControls(ds);
    ReadingScope reading;
    ds.peekRow(recNo, fn);
    return true;
}

// Display row -> record number; 0 for the row being inserted.
int recordOf(const db::DataSet& ds, int row) {
    if (ds.state() != db::DataSetState::Insert) return row;
    const int ins = ds.recNo() > 0 ? ds.recNo() : 1;
    if (row == ins) return 0;
    return row < ins ? row : row - 1;
}

} // namespace

int recordOfDisplayRow(const db::DataSet& ds, int row) { return recordOf(ds, row); }

int displayRowCount(const db::DataSet& ds) {
    if (!ds.active()) return 0;
    return ds.recordCount() + (ds.state() == db::DataSetState::Insert ? 1 : 0);
}

int readDisplayRowCount(const db::DataSet& ds) {
    if (!ds.active()) return 0;
    return ds.rowsRead() + (ds.state() == db::DataSetState::Insert ? 1 : 0);
}

bool canFetchMoreDisplayRows(const db::DataSet& ds) { return ds.canFetchMore(); }

int fetchMoreDisplayRows(db::DataSet& ds, int count) { return ds.canFetchMore() ? ds.fetchMore(count) : 0; }

int currentDisplayRow(const db::DataSet& ds) {
    if (!ds.active()) return 0;
    if (ds.state() == db::DataSetState::Insert) return ds.recNo() > 0 ? ds.recNo() : 1;
    return ds.isEmpty() ? 0 : ds.recNo();
}

bool readDisplayRow(db::DataSet& ds, int row, const std::function<void()>& fn) {
    if (!ds.active() || row < 1) return false;
    // A row past those read is read first (and the rows before it).
    while (row > readDisplayRowCount(ds) && fetchMoreDisplayRows(ds, row - readDisplayRowCount(ds)) > 0) {
    }
    if (row > readDisplayRowCount(ds)) return false;
    const int rec = recordOf(ds, row);
    if (rec == 0) {   // the new row: the fields read the insert buffer
        fn();
        return true;
    }
    return readRecord(ds, rec, fn);
}

void forEachDisplayRow(db::DataSet& ds, const std::function<void(int, bool)>& fn) {
    if (!ds.active()) return;
    const int n = displayRowCount(ds);
    for (int row = 1; row <= n; ++row) {
        bool read = readDisplayRow(ds, row, [&] { fn(row, true); });
        if (!read) fn(row, false);
    }
}

void moveToDisplayRow(db::DataSet& ds, int row) {
    if (!ds.active() || row < 1) return;
    const int cur = currentDisplayRow(ds);
    if (row == cur) return;
    int rec = row;
    if (ds.state() == db::DataSetState::Insert && row > cur) rec = row - 1;
    ds.setRecNo(rec);   // posts or cancels a pending edit first
}

} // namespace ui::data
