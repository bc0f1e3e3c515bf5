#include "ui/data/gridexport.h"

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>

#include "core/errors.h"
#include "core/utf.h"

namespace ui::data {

std::string spreadsheetNumberFormat(const std::string& f) {
    if (f.empty()) return {};
    // Only the first section is turned; digits, separators and the percent
    // sign pass, other text is quoted.
    std::string sec = f.substr(0, f.find(';'));
    std::string out;
    std::string literal;
    bool thousands = false;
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
            thousands = true;
        } else if (c == '"' || c == '\'') {
            std::size_t end = sec.find(c, i + 1);
            if (end == std::string::npos) end = sec.size();
            if (!digits.empty()) {
                out += digits;
                digits.clear();
            }
            literal += sec.substr(i + 1, end - i - 1);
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
            const std::size_t dot = digits.find('.');
            const std::string intPart = digits.substr(0, dot);
            const std::string frac = dot == std::string::npos ? std::string() : digits.substr(dot);
            // The integer digits without the leading optional ones, at least "#,##0".
            std::size_t first = 0;
            while (first < intPart.size() && intPart[first] == '#') ++first;
            std::string core(intPart.begin() + static_cast<std::ptrdiff_t>(first), intPart.end());
            if (core.empty()) core.push_back('0');
            std::string grouped;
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

namespace {

// Closes the workbook if it is still open (a failure on the way).
struct Workbook {
    lxw_workbook* wb = nullptr;
    ~Workbook() {
        if (wb) workbook_close(wb);
    }
};

std::string tempPathBeside(const std::filesystem::path& target) {
    std::random_device rd;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
    return target.string() + suffix;
}

void check(lxw_error e, const std::string& path) {
    if (e != LXW_NO_ERROR)
        throw core::Exception("Cannot write the spreadsheet \"" + path + "\": " + lxw_strerror(e));
}

} // namespace

void exportViewToXlsx(const GridDBTableView& view, const std::string& path) {
    const std::filesystem::path target(path);
    const std::string temp = tempPathBeside(target);
    Workbook book;
    book.wb = workbook_new(temp.c_str());
    if (!book.wb) throw core::Exception("Cannot write the spreadsheet \"" + path + "\"");
    lxw_worksheet* ws = workbook_add_worksheet(book.wb, nullptr);
    lxw_format* bold = workbook_add_format(book.wb);
    format_set_bold(bold);
    lxw_format* dateFmt = workbook_add_format(book.wb);
    format_set_num_format(dateFmt, "dd/mm/yyyy");
    lxw_format* dateTimeFmt = workbook_add_format(book.wb);
    format_set_num_format(dateTimeFmt, "dd/mm/yyyy hh:mm:ss");
    std::map<std::string, lxw_format*> numberFormats;
    auto numberFormat = [&](const std::string& platform) -> lxw_format* {
        std::string x = spreadsheetNumberFormat(platform);
        if (x.empty()) return nullptr;
        auto it = numberFormats.find(x);
        if (it != numberFormats.end()) return it->second;
        lxw_format* f = workbook_add_format(book.wb);
        format_set_num_format(f, x.c_str());
        numberFormats.emplace(x, f);
        return f;
    };

    const std::vector<GridColumn*> cols = view.visibleColumns();
    for (std::size_t c = 0; c < cols.size(); ++c) {
        const GridColumn* col = cols[c];
        const std::string caption = col->caption().empty() ? col->fieldName() : col->caption();
        check(worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), caption.c_str(), bold), path);
        check(worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                   std::max(4.0, col->width() / 7.0), nullptr),
              path);
    }
    lxw_row_t r = 1;
    for (const ViewRow& row : view.expandedRows()) {
        if (row.kind == ViewRow::Kind::Group) {
            check(worksheet_write_string(ws, r++, 0, row.text.c_str(), bold), path);
            continue;
        }
        for (std::size_t c = 0; c < cols.size(); ++c) {
            const GridColumn* col = cols[c];
            const lxw_col_t x = static_cast<lxw_col_t>(c);
            const core::Variant v = view.value(row.record, col);
            if (v.isNull()) continue;
            if (v.isDateTime()) {
                const double d = v.toDateTime();
                check(worksheet_write_number(ws, r, x, d, d == std::floor(d) ? dateFmt : dateTimeFmt), path);
            } else if (v.kind() == core::Variant::Kind::Boolean) {
                check(worksheet_write_boolean(ws, r, x, v.toBool() ? 1 : 0, nullptr), path);
            } else if (v.isNumeric()) {
                std::string fmt = col->properties().displayFormat;
                if (fmt.empty())
                    if (db::Field* f = col->field()) fmt = f->displayFormat();
                check(worksheet_write_number(ws, r, x, v.toDouble(), numberFormat(fmt)), path);
            } else {
                const std::string t = col->isCheckBox() ? v.toString() : view.displayText(row.record, col);
                check(worksheet_write_string(ws, r, x, t.c_str(), nullptr), path);
            }
        }
        ++r;
    }
    if (view.options().footer) {
        bool any = false;
        for (const GridColumn* col : cols) any = any || col->summaryKind() != SummaryKind::None;
        if (any) {
            for (std::size_t c = 0; c < cols.size(); ++c) {
                const std::string t = view.footerText(cols[c]);
                if (!t.empty()) check(worksheet_write_string(ws, r, static_cast<lxw_col_t>(c), t.c_str(), bold), path);
            }
        }
    }
    lxw_error e = workbook_close(book.wb);
    book.wb = nullptr;
    if (e != LXW_NO_ERROR) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        check(e, path);
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        throw core::Exception("Cannot write the spreadsheet \"" + path + "\"");
    }
}

void exportGridToXlsx(const Grid& grid, const std::string& path) {
    GridDBTableView* v = grid.activeView();
    if (!v) throw core::Exception(grid.name() + ": the grid has no view to export");
    exportViewToXlsx(*v, path);
}

} // namespace ui::data
