#pragma once
// Writing spreadsheet files in the XLSX format (libxlsxwriter): sheets of
// typed cells, numbers, integers, date-times, booleans and texts, optionally
// bold or with a number format. The file is written beside its place under a
// temporary name and renamed into place, so a failed save leaves an existing
// file as it was.
#include <memory>
#include <string>

#include "core/datetime.h"

namespace io {

// How a cell is shown: bold, and a number format in the spreadsheet's own
// notation ("#,##0.00"; empty: the general format).
struct XlsxCellFormat {
    bool bold = false;
    std::string numberFormat;
};

class XlsxWorkbook {
public:
    // Nothing is written before save().
    explicit XlsxWorkbook(std::string path);
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    const std::string& path() const { return path_; }
    // Adds a sheet and makes it the one written to; answers its index.
    // Names longer than 31 characters or holding []:*?/\ are refused.
    int addSheet(const std::string& name);
    void selectSheet(int index);
    int sheetCount() const;

    // Cells count from row 0, column 0 of the current sheet.
    void writeNumber(int row, int col, double value);
    void writeInteger(int row, int col, long long value);
    // A date-time day number, shown with the format ("dd/mm/yyyy hh:mm:ss" by
    // default; a value without time of day as "dd/mm/yyyy").
    void writeDateTime(int row, int col, core::DateTime value);
    void writeText(int row, int col, const std::string& text);
    void writeBlank(int row, int col);
    void writeBoolean(int row, int col, bool value);
    // The same with a format of their own.
    void writeNumber(int row, int col, double value, const XlsxCellFormat& format);
    void writeText(int row, int col, const std::string& text, const XlsxCellFormat& format);
    void setColumnWidth(int col, double width);

    // Writes the file (through a temporary file renamed into place). Throws
    // core::Exception when it cannot be written; no temporary file is left.
    // The workbook cannot be used afterwards.
    void save();

private:
    struct Impl;
    std::string path_;
    std::unique_ptr<Impl> impl_;
};

} // namespace io
