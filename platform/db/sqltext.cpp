/*
 * Keeps a SQL text either whole or as separate lines, and scans SQL for parameters, comments and
 * clauses. A text that is set stays in given_ until a line is needed; splitGiven then moves it
 * into lines_, and unsplit_ tells which of the two holds it. Edits end in changed(), which
 * notifies at once or waits for the outermost endUpdate. Of the scans, parseSql and isCommentOnly
 * walk the spans of sqlPieces, while outerClauses and singleCondition work from the dialect's
 * tokens and syntax tree.
 */
#include "db/sqltext.h"

#include <algorithm>
#include <stdexcept>

#include "core/ascii.h"
#include "core/errors.h"
#include "db/sqlite/lexer.h"
#include "db/sqlite/parser.h"
#include "db/sqlite/printer.h"

namespace db {

namespace {

// Bytes from 0x80 up count as name characters, so a UTF-8 letter does not cut a parameter name
// short. The cast matters where char is signed: such bytes would be negative there.
bool isNameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#' || u >= 0x80;
}

} // namespace

std::string upperName(std::string_view name) { return core::ascii::upper(name); }

// ---------------------------------------------------------------------------
// SqlLines

SqlLines::SqlLines(std::initializer_list<std::string> lines) : lines_(lines) {}

// Copies the text but keeps this object's own onChange and update bracket. Assigning an object to
// itself reports no change.
SqlLines& SqlLines::operator=(const SqlLines& other) {
    if (this != &other) {
        lines_ = other.lines_;
        given_ = other.given_;
        unsplit_ = other.unsplit_;
        changed();
    }
    return *this;
}

std::string SqlLines::text() const {
    if (unsplit_) {
        // The text set, with each line break made "\n" and one after the last line.
        std::string r;
        r.reserve(given_.size() + 1);
        if (given_.find('\r') == std::string::npos) {
            r = given_;
        } else {
            for (std::size_t i = 0; i < given_.size(); ++i) {
                if (given_[i] != '\r') {
                    r += given_[i];
                    continue;
                }
                r += '\n';
                // A CR LF pair makes one break, so its LF is skipped; LF followed by CR makes two.
                if (i + 1 < given_.size() && given_[i + 1] == '\n') ++i;
            }
        }
        // An empty text stays empty, and "A\n" gets no second break, which matches what the split
        // lines would give.
        if (!r.empty() && r.back() != '\n') r += '\n';
        return r;
    }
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
    given_.assign(text);
    unsplit_ = true;
    changed();
}

// Const because readers such as count() trigger it: the members it writes are mutable, and the
// text they stand for stays the same.
void SqlLines::splitGiven() const {
    const std::string_view text = given_;
    lines_.clear();
    // Room for every line at once (a CR LF pair counts twice: a little more room).
    lines_.reserve(static_cast<std::size_t>(std::count_if(text.begin(), text.end(),
                                                          [](char c) { return c == '\n' || c == '\r'; })) +
                   1);
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines_.emplace_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // Only a text without a final break has a rest here: "A\nB" adds "B", while "A\n" adds no
    // empty line.
    if (start < text.size()) lines_.emplace_back(text.substr(start));
    // The view `text` points into given_, so this must wait until the last line has been copied.
    given_.clear();
    given_.shrink_to_fit();
    unsplit_ = false;
}

// (Counting the lines splits the text set: every use of a line checks its index first.)
void SqlLines::checkIndex(int index, bool allowEnd) const {
    // With no lines the limit is -1 unless the end is allowed, so every index is refused.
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
    // No index is checked here, so split() itself has to turn a set text into lines before the
    // append.
    split().push_back(std::move(line));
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
    // An index equal to count() removes nothing, yet is still reported as a change.
    lines_.erase(lines_.begin() + index, lines_.end());
    changed();
}

void SqlLines::clear() {
    lines_.clear();
    given_.clear();
    unsplit_ = false;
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

// Searches the joined text, so `s` may span lines with "\n" between them.
bool SqlLines::contains(std::string_view s) const { return text().find(s) != std::string::npos; }

void SqlLines::endUpdate() {
    // Brackets nest: only the outermost end reports, and an end without a begin is ignored. The
    // flag is reset before the call, so a handler may open a bracket of its own.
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
    // Unescaping only shortens the text, so this is enough room.
    r.text.reserve(sql.size());
    auto addParam = [&](std::string_view name) {
        for (const auto& p : r.params)
            if (sameName(p, name)) return;
        r.params.emplace_back(name);
    };
    for (const SqlSpan& span : sqlPieces(sql)) {
        if (span.kind == SqlPiece::String || span.kind == SqlPiece::QuotedIdent) {
            // Quoted literal or identifier, copied as is.
            r.text.append(sql.substr(span.begin, span.end - span.begin));
            continue;
        }
        // Code and comments alike: quotes mean nothing in a comment, but colons do.
        const std::size_t end = span.end;
        for (std::size_t j = span.begin; j < end;) {
            // The doubled colon is tested first, and both are passed over: "::A" gives ":A" and no
            // parameter, while ":::A" gives "::A" and the parameter A.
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
                // A lone colon also lands here: in ":=" the "=" is no name character.
                r.text += sql[j++];
            }
        }
    }
    return r;
}

// Control bytes, spaces and semicolons count as blank, and an empty text gives true. Any string or
// quoted identifier ends the scan with false.
bool isCommentOnly(std::string_view sql) {
    for (const SqlSpan& span : sqlPieces(sql)) {
        if (span.kind == SqlPiece::LineComment || span.kind == SqlPiece::BlockComment) continue;
        if (span.kind != SqlPiece::Code) return false;
        for (std::size_t i = span.begin; i < span.end; ++i)
            if (static_cast<unsigned char>(sql[i]) > ' ' && sql[i] != ';') return false;
    }
    return true;
}

// For "SELECT A FROM T WHERE B = 1 ORDER BY C" this gives where 16, whereEnd 21, orderBy 28 and
// orderByEnd 36.
SqlClauses outerClauses(std::string_view sql) {
    using sqlite::dialect::Tok;
    SqlClauses r;
    const auto tokens = sqlite::dialect::tokenize(sql);
    int depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto& t = tokens[i];
        if (t.isSym("(")) ++depth;
        else if (t.isSym(")")) --depth;
        // Inside parentheses nothing is recorded, so a sub-select's WHERE cannot take the place of
        // the outer one.
        if (depth != 0) continue;
        if (r.where == SqlClauses::none && t.isWord("WHERE")) {
            r.where = t.pos;
            r.whereEnd = t.pos + t.raw.size();
        } else if (r.orderBy == SqlClauses::none && t.isWord("ORDER") && i + 1 < tokens.size() &&
                   tokens[i + 1].isWord("BY")) {
            r.orderBy = t.pos;
            r.orderByEnd = tokens[i + 1].pos + tokens[i + 1].raw.size();
        }
    }
    return r;
}

std::vector<SqlSpan> sqlPieces(std::string_view sql) {
    using sqlite::dialect::Piece;
    std::vector<SqlSpan> out;
    for (const sqlite::dialect::Span& s : sqlite::dialect::scanPieces(sql)) {
        SqlPiece kind = SqlPiece::Code;
        switch (s.kind) {
        case Piece::Code: kind = SqlPiece::Code; break;
        case Piece::String: kind = SqlPiece::String; break;
        case Piece::QuotedIdent: kind = SqlPiece::QuotedIdent; break;
        case Piece::LineComment: kind = SqlPiece::LineComment; break;
        case Piece::BlockComment: kind = SqlPiece::BlockComment; break;
        }
        out.push_back({kind, s.begin, s.end, s.closed});
    }
    return out;
}

std::string singleCondition(std::string_view text) {
    // The result is printed afresh from the tree, so byte offsets into `text` do not apply to it.
    return sqlite::dialect::printOracle(sqlite::dialect::parseCondition(text));
}

} // namespace db
