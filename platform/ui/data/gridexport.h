#pragma once
// Spreadsheet export of the grid toolkit's views (XLSX, through libxlsxwriter).
#include <string>

#include "ui/data/gridview.h"

namespace ui::data {

// Writes the view with all its rows to an XLSX workbook of one sheet: a
// header row with the captions of the visible columns, then one row per
// record in the view's order (group rows, every group expanded, as text rows
// when the view is grouped), then the footer summaries when the view shows
// its footer. Cells are typed: numbers as numbers (in the column's display
// format when it has one), dates as dates, check-box columns with their
// values, everything else as text. The file is written whole or not at all
// (an existing file is replaced only once the new one is complete). Throws
// core::Exception when the file cannot be written.
void exportViewToXlsx(const GridDBTableView& view, const std::string& path);
// The grid's active view.
void exportGridToXlsx(const Grid& grid, const std::string& path);

// The spreadsheet form of one of the platform's number formats (",0.00" ->
// "#,##0.00"; texts around the digits kept in quotes).
std::string spreadsheetNumberFormat(const std::string& platformFormat);

} // namespace ui::data
