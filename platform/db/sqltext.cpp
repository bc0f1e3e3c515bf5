#include "db/sqltext.h"

#include <stdexcept>

#include "core/errors.h"
#include "db/sqlite/parser.h"
#include "db/sqlite/printer.h"

namespace db {

namespace {

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool isNameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#' || u >= 0x80;
}

} // namespace

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
}

std::string upperName(std::string_view name) {
    std::string r(name);
    for (char& c : r) c = upperAscii(c);
    return r;
}

// ---------------------------------------------------------------------------
// SqlLines

SqlLines::SqlLines(std::initializer_list<std::string> lines) : lines_(lines) {}

SqlLines& SqlLines::operator=(const SqlLines& other) {
    if (this != &other) {
        lines_ = other.lines_;
        changed();
    }
    return *this;
}

std::string SqlLines::text() const {
    std::size_t n = 0;
    for (const auto& l : lines_) n += l.size() + 1;
    std::string r;
    r.reserve(n);
    for (const auto& l : lines_) {
        r += l;
        r += '\n';
    }
    return r;
}

void SqlLines::setText(std::string_view text) {
    lines_.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines_.emplace_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines_.emplace_back(text.substr(start));
    changed();
}

void SqlLines::checkIndex(int index, bool allowEnd) const {
    const int limit = allowEnd ? count() : count() - 1;
    if (index < 0 || index > limit)
        throw core::Exception("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& SqlLines::line(int index) const {
    checkIndex(index, false);
    return lines_[static_cast<std::size_t>(index)];
}

void SqlLines::setLine(int index, std::string text) {
    checkIndex(index, false);
    lines_[static_cast<std::size_t>(index)] = std::move(text);
    changed();
}

void SqlLines::add(std::string line) {
    lines_.push_back(std::move(line));
    changed();
}

void SqlLines::insert(int index, std::string line) {
    checkIndex(index, true);
    lines_.insert(lines_.begin() + index, std::move(line));
    changed();
}

void SqlLines::remove(int index) {
    checkIndex(index, false);
    lines_.erase(lines_.begin() + index);
    changed();
}

void SqlLines::truncate(int index) {
    checkIndex(index, true);
    lines_.erase(lines_.begin() + index, lines_.end());
    changed();
}

void SqlLines::clear() {
    lines_.clear();
    changed();
}

int SqlLines::lastIndexOf(std::string_view marker) const {
    for (int i = count() - 1; i >= 0; --i)
        if (lines_[static_cast<std::size_t>(i)].find(marker) != std::string::npos) return i;
    return -1;
}

int SqlLines::indexOf(std::string_view marker) const {
    for (int i = 0; i < count(); ++i)
        if (lines_[static_cast<std::size_t>(i)].find(marker) != std::string::npos) return i;
    return -1;
}

bool SqlLines::contains(std::string_view s) const { return text().find(s) != std::string::npos; }

void SqlLines::endUpdate() {
    if (updating_ > 0 && --updating_ == 0 && pending_) {
        pending_ = false;
        if (onChange) onChange();
    }
}

void SqlLines::changed() {
    if (updating_ > 0) {
        pending_ = true;
        return;
    }
    if (onChange) onChange();
}

// ---------------------------------------------------------------------------
// Parameter scan

ParsedSql parseSql(std::string_view sql) {
    ParsedSql r;
    r.text.reserve(sql.size());
    const std::size_t n = sql.size();
    std::size_t i = 0;
    auto addParam = [&](std::string_view name) {
        for (const auto& p : r.params)
            if (sameName(p, name)) return;
        r.params.emplace_back(name);
    };
    while (i < n) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            // Quoted literal or identifier, copied as is ('' and "" stay inside).
            std::size_t j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const std::size_t end = j < n ? j + 1 : n;
            r.text.append(sql.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            // Comment: quotes mean nothing here, but colons do.
            std::size_t end = sql.find("*/", i + 2);
            end = end == std::string_view::npos ? n : end + 2;
            for (std::size_t j = i; j < end;) {
                if (sql[j] == ':' && j + 1 < end && sql[j + 1] == ':') {
                    r.text += ':';
                    j += 2;
                } else if (sql[j] == ':' && j + 1 < end && isNameChar(sql[j + 1])) {
                    std::size_t k = j + 1;
                    while (k < end && isNameChar(sql[k])) ++k;
                    addParam(sql.substr(j + 1, k - j - 1));
                    r.text.append(sql.substr(j, k - j));
                    j = k;
                } else {
                    r.text += sql[j++];
                }
            }
            i = end;
            continue;
        }
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            std::size_t end = sql.find('\n', i);
            end = end == std::string_view::npos ? n : end;
            for (std::size_t j = i; j < end;) {
                if (sql[j] == ':' && j + 1 < end && sql[j + 1] == ':') {
                    r.text += ':';
                    j += 2;
                } else if (sql[j] == ':' && j + 1 < end && isNameChar(sql[j + 1])) {
                    std::size_t k = j + 1;
                    while (k < end && isNameChar(sql[k])) ++k;
                    addParam(sql.substr(j + 1, k - j - 1));
                    r.text.append(sql.substr(j, k - j));
                    j = k;
                } else {
                    r.text += sql[j++];
                }
            }
            i = end;
            continue;
        }
        if (c == ':') {
            if (i + 1 < n && sql[i + 1] == ':') {
                r.text += ':';
                i += 2;
                continue;
            }
            if (i + 1 < n && isNameChar(sql[i + 1])) {
                std::size_t k = i + 1;
                while (k < n && isNameChar(sql[k])) ++k;
                addParam(sql.substr(i + 1, k - i - 1));
                r.text.append(sql.substr(i, k - i));
                i = k;
                continue;
            }
        }
        r.text += c;
        ++i;
    }
    return r;
}

bool isCommentOnly(std::string_view sql) {
    std::size_t i = 0;
    const std::size_t n = sql.size();
    while (i < n) {
        const char c = sql[i];
        if (static_cast<unsigned char>(c) <= ' ' || c == ';') {
            ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            if (end == std::string_view::npos) return true;
            i = end + 2;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const std::size_t end = sql.find('\n', i);
            if (end == std::string_view::npos) return true;
            i = end + 1;
        } else {
            return false;
        }
    }
    return true;
}

std::string singleCondition(std::string_view text) {
    return sqlite::dialect::printOracle(sqlite::dialect::parseCondition(text));
}

} // namespace db
