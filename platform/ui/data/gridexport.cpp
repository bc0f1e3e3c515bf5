/*
 * Writes a table view to a one-sheet workbook and translates the platform's number formats for its
 * cells. exportGridToXlsx picks the view and exportViewToXlsx writes captions, rows and footer in
 * that order, moving one row counter down the sheet. The type of each cell follows the value held
 * for the record, not the column, and number formats go through spreadsheetNumberFormat.
 */
#include "ui/data/gridexport.h"

#include <algorithm>

#include "core/errors.h"
#include "io/xlsx.h"

namespace ui::data {

std::string spreadsheetNumberFormat(const std::string& f) {
    if (f.empty()) return {};
    // Only the first section is turned; digits, separators and the percent
    // sign pass, other text is quoted.
    std::string sec = f.substr(0, f.find(';'));
    std::string out;
    std::string literal;
    bool thousands = false;
    // Moves the pending text to the output in quotes. Of literal and digits at most one is
    // non-empty, because each is emptied before the other grows; that keeps the parts in their
    // source order.
    auto flush = [&] {
        if (literal.empty()) return;
        out += '"';
        out += literal;
        out += '"';
        literal.clear();
    };
    std::string digits;
    for (std::size_t i = 0; i < sec.size(); ++i) {
        char c = sec[i];
        if (c == '0' || c == '#' || c == '.' || c == '%') {
            flush();
            digits += c;
        } else if (c == ',') {
            // The comma is only remembered here; where the separator goes is decided once the
            // digits are complete.
            thousands = true;
        } else if (c == '"' || c == '\'') {
            std::size_t end = sec.find(c, i + 1);
            // A quote that is never closed takes in the rest of the section.
            if (end == std::string::npos) end = sec.size();
            if (!digits.empty()) {
                out += digits;
                digits.clear();
            }
            literal += sec.substr(i + 1, end - i - 1);
            // The loop's own increment then steps past the closing quote.
            i = end;
        } else {
            if (!digits.empty()) {
                out += digits;
                digits.clear();
            }
            literal += c;
        }
    }
    if (!digits.empty()) {
        if (thousands) {
            // Without a dot, find gives npos and substr takes all the digits as the integer part.
            const std::size_t dot = digits.find('.');
            const std::string intPart = digits.substr(0, dot);
            const std::string frac = dot == std::string::npos ? std::string() : digits.substr(dot);
            // The integer digits without the leading optional ones, at least "#,##0".
            std::size_t first = 0;
            while (first < intPart.size() && intPart[first] == '#') ++first;
            std::string core(intPart.begin() + static_cast<std::ptrdiff_t>(first), intPart.end());
            if (core.empty()) core.push_back('0');
            std::string grouped;
            // At least four places, so that there is always a digit to the left of the separator.
            // For ",0.00" the core "0" is padded to "#,##0" and ".00" is put back; a core of
            // "00000" gives "00,000".
            const std::size_t width = std::max<std::size_t>(core.size(), 4);
            for (std::size_t k = 0; k < width; ++k) {
                const std::size_t fromEnd = width - k;   // position counted from the right, 1-based
                grouped += k + core.size() < width ? '#' : core[k + core.size() - width];
                if (fromEnd == 4) grouped += ',';
            }
            digits = grouped + frac;
        }
        flush();
        out += digits;
    }
    flush();
    return out;
}

void exportViewToXlsx(const GridDBTableView& view, const std::string& path) {
    // The workbook goes to a temporary file beside `path`, renamed into place
    // once it is complete: a failure keeps the old file.
    io::XlsxWorkbook book(path);
    book.addSheet("Sheet1");
    const io::XlsxCellFormat bold{true, {}};
    auto numberFormat = [](const std::string& platform) { return io::XlsxCellFormat{false, spreadsheetNumberFormat(platform)}; };

    const std::vector<GridColumn*> cols = view.visibleColumns();
    for (std::size_t c = 0; c < cols.size(); ++c) {
        const GridColumn* col = cols[c];
        const int x = static_cast<int>(c);
        // A column without a caption is headed by its field name.
        const std::string caption = col->caption().empty() ? col->fieldName() : col->caption();
        book.writeText(0, x, caption, bold);
        // Converts the view's width to the sheet's unit: 70 becomes 10, and anything below 28 is
        // raised to 4.
        book.setColumnWidth(x, std::max(4.0, col->width() / 7.0));
    }
    // The next free sheet row; row 0 holds the captions.
    int r = 1;
    // The rows are built afresh with every group open, so groups collapsed on screen are exported
    // too and the view's own state stays as it is.
    for (const ViewRow& row : view.expandedRows()) {
        if (row.kind == ViewRow::Kind::Group) {
            book.writeText(r++, 0, row.text, bold);
            continue;
        }
        for (std::size_t c = 0; c < cols.size(); ++c) {
            const GridColumn* col = cols[c];
            const int x = static_cast<int>(c);
            const core::Variant v = view.value(row.record, col);
            // A Null leaves its cell unwritten instead of writing an empty text.
            if (v.isNull()) continue;
            if (v.isDateTime()) {
                book.writeDateTime(r, x, v.toDateTime());
            } else if (v.kind() == core::Variant::Kind::Boolean) {
                book.writeBoolean(r, x, v.toBool());
            } else if (v.isNumeric()) {
                std::string fmt = col->properties().displayFormat;
                // The column's format wins over the field's; if both are empty the number gets an
                // empty format.
                if (fmt.empty())
                    if (db::Field* f = col->field()) fmt = f->displayFormat();
                book.writeNumber(r, x, v.toDouble(), numberFormat(fmt));
            } else {
                // A check-box column writes its stored value, where other columns write the
                // formatted display text.
                const std::string t = col->isCheckBox() ? v.toString() : view.displayText(row.record, col);
                book.writeText(r, x, t);
            }
        }
        ++r;
    }
    if (view.options().footer) {
        // The footer row appears only if a visible column has a summary; summaries of hidden
        // columns do not count.
        bool any = false;
        for (const GridColumn* col : cols) any = any || col->summaryKind() != SummaryKind::None;
        if (any) {
            for (std::size_t c = 0; c < cols.size(); ++c) {
                const std::string t = view.footerText(cols[c]);
                if (!t.empty()) book.writeText(r, static_cast<int>(c), t, bold);
            }
        }
    }
    book.save();
}

void exportGridToXlsx(const Grid& grid, const std::string& path) {
    // activeView already falls back to the first level that has a view, so null here means that no
    // level has one.
    GridDBTableView* v = grid.activeView();
    if (!v) throw core::Exception(grid.name() + ": the grid has no view to export");
    exportViewToXlsx(*v, path);
}

} // namespace ui::data
