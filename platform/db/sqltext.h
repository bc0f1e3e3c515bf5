#pragma once
// SQL text as a list of lines, and the parameter scan of a SQL text.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ascii.h"

namespace db {

// The lines of a SQL text. Every change calls `onChange` (once per change, or
// once at the end of a beginUpdate/endUpdate bracket).
class SqlLines {
public:
    SqlLines() = default;
    SqlLines(std::initializer_list<std::string> lines);
    SqlLines(const SqlLines& other) : lines_(other.lines_), given_(other.given_), unsplit_(other.unsplit_) {}
    SqlLines& operator=(const SqlLines& other);

    // Lines joined, each followed by a line break.
    std::string text() const;
    // The text as set by setText while no line was asked for or changed since
    // (text() is that with its line breaks made "\n", one after the last
    // line); nullptr otherwise.
    const std::string* givenText() const { return unsplit_ ? &given_ : nullptr; }
    // Replaces every line; "\r\n", "\n" and "\r" end a line. (The text is kept
    // as given and split into lines only when a line is asked for: a query's
    // text is usually set and read whole.)
    void setText(std::string_view text);
    void assign(const SqlLines& other) { *this = other; }

    int count() const { return static_cast<int>(split().size()); }
    bool empty() const { return split().empty(); }
    const std::string& operator[](int index) const { return line(index); }
    const std::string& line(int index) const;          // 0-based
    void setLine(int index, std::string text);
    const std::vector<std::string>& lines() const { return split(); }

    void add(std::string line);
    void insert(int index, std::string line);          // index == count() appends
    void remove(int index);
    // Removes the line at `index` and every line after it.
    void truncate(int index);
    void clear();

    // Index of the last line that contains `marker`, -1 when none does.
    int lastIndexOf(std::string_view marker) const;
    // Index of the first line that contains `marker`, -1 when none does.
    int indexOf(std::string_view marker) const;
    // Whether the whole text contains `s` (case-sensitive).
    bool contains(std::string_view s) const;

    void beginUpdate() { ++updating_; }
    void endUpdate();

    std::function<void()> onChange;

private:
    void changed();
    void checkIndex(int index, bool allowEnd) const;
    // The lines, split from the text set when first needed.
    std::vector<std::string>& split() const {
        if (unsplit_) splitGiven();
        return lines_;
    }
    void splitGiven() const;
    mutable std::vector<std::string> lines_;
    mutable std::string given_;      // the text set, while it is not split yet
    mutable bool unsplit_ = false;
    int updating_ = 0;
    bool pending_ = false;
};

// A SQL text as written by the application, scanned for parameters.
struct ParsedSql {
    // Text to hand to the database: "::" becomes ":".
    std::string text;
    // Parameter names without the colon, in order of first appearance, one per
    // name (names compare case-insensitively; the first spelling is kept).
    std::vector<std::string> params;
};

// `:name` and `:1` are parameters; "::" is an escaped colon; text inside quotes
// ('...' or "...") is left alone. Parameters inside comments count, as they do
// on the platform (an optional block switched off doubles its colons).
ParsedSql parseSql(std::string_view sql);

// True when the text holds nothing but blanks and comments ("/* ... */", "-- ...").
bool isCommentOnly(std::string_view sql);

// Where the quotes and comments of a SQL text begin and end, as the SQL
// dialect's own scanner finds them: '...' a string ('' stays inside), "..." a
// quoted identifier, -- a comment to the line's end, /* ... */ a block comment.
enum class SqlPiece { Code, String, QuotedIdent, LineComment, BlockComment };
struct SqlSpan {
    SqlPiece kind = SqlPiece::Code;
    std::size_t begin = 0;   // byte offsets, [begin, end)
    std::size_t end = 0;
    bool closed = true;      // false: the quote or comment runs to the end of the text
};
// The whole text as spans in order (a Code span is never empty). Never throws.
std::vector<SqlSpan> sqlPieces(std::string_view sql);

// The WHERE and ORDER BY clauses of a statement's own query level, found by
// the dialect's tokens: a sub-select's clauses (inside parentheses), quotes and
// comments do not count. Byte offsets of the keywords; npos when absent.
struct SqlClauses {
    static constexpr std::size_t none = std::string_view::npos;
    std::size_t where = none;        // the first WHERE
    std::size_t whereEnd = none;     // just after it
    std::size_t orderBy = none;      // ORDER of the first ORDER BY
    std::size_t orderByEnd = none;   // just after its BY
};
// Throws core::DatabaseError on text the dialect cannot split into tokens
// (an unterminated quote, a character that is not SQL).
SqlClauses outerClauses(std::string_view sql);
// Reads `text` as exactly one condition of the SQL dialect and writes it back
// from its syntax tree: comments are gone, quotes and parentheses balance, and
// the result cannot close, end or extend a statement it is put into (wrapped
// in parentheses it stays one condition). Throws core::DatabaseError with the
// Oracle error when the text is not one condition.
std::string singleCondition(std::string_view text);

namespace detail {
// Bytes p[0..n) (1 <= n <= 8) in one word, the same bytes always the same way.
inline std::uint64_t nameWord(const char* p, std::size_t n) {
    if (n >= 4) {
        std::uint32_t lo, hi;
        std::memcpy(&lo, p, sizeof lo);
        std::memcpy(&hi, p + n - 4, sizeof hi);
        return (std::uint64_t{hi} << 32) | lo;
    }
    if (n >= 2) {
        std::uint16_t lo, hi;
        std::memcpy(&lo, p, sizeof lo);
        std::memcpy(&hi, p + n - 2, sizeof hi);
        return (std::uint64_t{hi} << 16) | lo;
    }
    return static_cast<unsigned char>(p[0]);
}
} // namespace detail

// Case-insensitive comparison of ASCII identifiers (field and parameter names).
// Inline: names are compared in loops, and most differ in length or are
// spelt alike.
inline bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const std::size_t n = a.size();
    if (n == 0) return true;
    // A word at a time (the last one overlapping the one before): equal words
    // match; words that differ in more than the case bit of some byte cannot
    // (only that bit tells a letter's case).
    constexpr std::uint64_t kCaseBits = 0x2020202020202020ull;
    for (std::size_t i = 0; i < n; i += 8) {
        const std::size_t at = i + 8 <= n ? i : (n >= 8 ? n - 8 : 0);
        const std::size_t len = n >= 8 ? 8 : n;
        std::uint64_t x, y;
        if (len == 8) {
            std::memcpy(&x, a.data() + at, sizeof x);
            std::memcpy(&y, b.data() + at, sizeof y);
        } else {
            x = detail::nameWord(a.data(), len);
            y = detail::nameWord(b.data(), len);
        }
        if (x == y) continue;
        if ((x | kCaseBits) != (y | kCaseBits)) return false;
        for (std::size_t j = at; j < at + len; ++j)
            if (core::ascii::upper(a[j]) != core::ascii::upper(b[j])) return false;
    }
    return true;
}
std::string upperName(std::string_view name);

} // namespace db
