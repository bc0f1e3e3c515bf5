/*
 * Builds a workbook through libxlsxwriter in a temporary file beside the target and moves it into
 * place on save. The cell writers take the current sheet from Impl, pass the cell to the library
 * and turn its error codes into core::Exception through check(). A sheet must be added before
 * cells are written. save() hands the book over to be freed and clears the sheets and formats, so
 * later writes are refused instead of reaching freed memory.
 */
#include "io/xlsx.h"

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "core/errors.h"

namespace io {

// The library owns the worksheets and formats pointed to here; they live as long as the book, so
// the pointers are dropped together with it.
struct XlsxWorkbook::Impl {
    lxw_workbook* book = nullptr;
    std::vector<lxw_worksheet*> sheets;
    int current = -1;
    lxw_format* dateTime = nullptr;
    lxw_format* date = nullptr;
    std::string temp;   // the file libxlsxwriter writes, renamed into place by save()
    std::map<std::pair<bool, std::string>, lxw_format*> formats;

    // Answers null for the plain format, otherwise one shared format for each pair of bold and
    // number format, so that many cells alike do not add a format each.
    lxw_format* format(const XlsxCellFormat& f) {
        if (!f.bold && f.numberFormat.empty()) return nullptr;
        if (!book) throw core::Exception("A planilha já foi gravada");
        auto key = std::make_pair(f.bold, f.numberFormat);
        auto it = formats.find(key);
        if (it != formats.end()) return it->second;
        lxw_format* x = workbook_add_format(book);
        if (f.bold) format_set_bold(x);
        if (!f.numberFormat.empty()) format_set_num_format(x, f.numberFormat.c_str());
        formats.emplace(std::move(key), x);
        return x;
    }

    // current is -1 before the first addSheet() and again after save(), so both cases end in this
    // exception.
    lxw_worksheet* sheet() {
        if (current < 0) throw core::Exception("A planilha não tem folha");
        return sheets[static_cast<std::size_t>(current)];
    }
};

namespace {
void check(lxw_error e, const char* what) {
    if (e != LXW_NO_ERROR) throw core::Exception(std::string(what) + ": " + lxw_strerror(e));
}

// Staying in the target's folder keeps the later rename within one file system. "a.xlsx" becomes,
// for example, "a.xlsx.0012ab34.tmp".
std::string tempPathBeside(const std::string& target) {
    std::random_device rd;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
    return target + suffix;
}
} // namespace

XlsxWorkbook::XlsxWorkbook(std::string path) : path_(std::move(path)), impl_(std::make_unique<Impl>()) {
    impl_->temp = tempPathBeside(path_);
    impl_->book = workbook_new(impl_->temp.c_str());
    if (!impl_->book) throw core::Exception("Não foi possível criar a planilha " + path_);
    // The two date formats are made once, ahead of any cell, and writeDateTime() picks between
    // them.
    impl_->dateTime = workbook_add_format(impl_->book);
    format_set_num_format(impl_->dateTime, "dd/mm/yyyy hh:mm:ss");
    impl_->date = workbook_add_format(impl_->book);
    format_set_num_format(impl_->date, "dd/mm/yyyy");
}

// A workbook that was not saved is freed without being written; after save() the pointer is null
// and nothing is left to free.
XlsxWorkbook::~XlsxWorkbook() {
    if (impl_ && impl_->book) lxw_workbook_free(impl_->book);
}

int XlsxWorkbook::addSheet(const std::string& name) {
    if (!impl_->book) throw core::Exception("A planilha já foi gravada");
    // Validating first gives the reason for a refusal, a name already in use included; adding the
    // sheet would answer just null.
    check(workbook_validate_sheet_name(impl_->book, name.c_str()), "Nome de folha inválido");
    lxw_worksheet* ws = workbook_add_worksheet(impl_->book, name.c_str());
    if (!ws) throw core::Exception("Não foi possível criar a folha " + name);
    impl_->sheets.push_back(ws);
    impl_->current = static_cast<int>(impl_->sheets.size()) - 1;
    return impl_->current;
}

void XlsxWorkbook::selectSheet(int index) {
    if (index < 0 || index >= sheetCount()) throw core::Exception("Folha inexistente");
    impl_->current = index;
}

int XlsxWorkbook::sheetCount() const { return static_cast<int>(impl_->sheets.size()); }

void XlsxWorkbook::writeNumber(int row, int col, double value) {
    // The casts are to unsigned types: row -1 becomes 4294967295, beyond the sheet's last row, and
    // the library refuses it.
    check(worksheet_write_number(impl_->sheet(), static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value,
                                 nullptr),
          "Célula inválida");
}

void XlsxWorkbook::writeNumber(int row, int col, double value, const XlsxCellFormat& format) {
    check(worksheet_write_number(impl_->sheet(), static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value,
                                 impl_->format(format)),
          "Célula inválida");
}

void XlsxWorkbook::writeInteger(int row, int col, long long value) {
    // A double holds whole numbers exactly up to 2^53 (9007199254740992); larger ones may be
    // rounded.
    writeNumber(row, col, static_cast<double>(value));
}

void XlsxWorkbook::writeDateTime(int row, int col, core::DateTime value) {
    // Day numbers from 30/12/1899 are the spreadsheet's own serial dates.
    double whole = 0;
    // 45000.0 has no fraction and shows as 15/03/2023; 45000.5 shows as 15/03/2023 12:00:00.
    bool dateOnly = std::modf(value, &whole) == 0.0;
    check(worksheet_write_number(impl_->sheet(), static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value,
                                 dateOnly ? impl_->date : impl_->dateTime),
          "Célula inválida");
}

void XlsxWorkbook::writeText(int row, int col, const std::string& text) {
    if (text.empty()) {
        writeBlank(row, col);
        return;
    }
    check(worksheet_write_string(impl_->sheet(), static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                 text.c_str(), nullptr),
          "Célula inválida");
}

void XlsxWorkbook::writeText(int row, int col, const std::string& text, const XlsxCellFormat& format) {
    // An empty text goes the way of a blank cell, and the given format is not applied.
    if (text.empty()) {
        writeBlank(row, col);
        return;
    }
    check(worksheet_write_string(impl_->sheet(), static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                 text.c_str(), impl_->format(format)),
          "Célula inválida");
}

void XlsxWorkbook::writeBoolean(int row, int col, bool value) {
    check(worksheet_write_boolean(impl_->sheet(), static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                  value ? 1 : 0, nullptr),
          "Célula inválida");
}

void XlsxWorkbook::writeBlank(int row, int col) {
    // The library ignores a blank cell without a format, so no cell is added, but a current sheet
    // is still required.
    check(worksheet_write_blank(impl_->sheet(), static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), nullptr),
          "Célula inválida");
}

void XlsxWorkbook::setColumnWidth(int col, double width) {
    // The same column is given as first and last, so one column changes.
    check(worksheet_set_column(impl_->sheet(), static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col), width,
                               nullptr),
          "Coluna inválida");
}

void XlsxWorkbook::save() {
    if (!impl_->book) throw core::Exception("A planilha já foi gravada");
    // An XLSX file needs at least one sheet. This has to come before the book is let go, because
    // addSheet() refuses a null book.
    if (impl_->sheets.empty()) addSheet("Sheet1");
    lxw_workbook* book = impl_->book;
    // The members are cleared before the close, so whichever way save() ends, the destructor
    // cannot free the book again.
    impl_->book = nullptr;   // workbook_close frees it in every case
    impl_->sheets.clear();
    impl_->current = -1;
    impl_->formats.clear();
    lxw_error e = workbook_close(book);
    std::error_code ec;
    if (e != LXW_NO_ERROR) {
        std::filesystem::remove(impl_->temp, ec);
        throw core::Exception("Não foi possível gravar a planilha " + path_ + ": " + lxw_strerror(e));
    }
    std::filesystem::rename(impl_->temp, path_, ec);
    if (ec) {
        // A second error code, so that the removal does not overwrite the rename's cause used in
        // the message.
        std::error_code ignored;
        std::filesystem::remove(impl_->temp, ignored);
        throw core::Exception("Não foi possível gravar a planilha " + path_ + ": " + ec.message());
    }
}

} // namespace io
