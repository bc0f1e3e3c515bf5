/*
 * Keeps a list of strings with a parallel list of integer tags, and converts it to and from line
 * text, delimited text, name=value pairs and files. The two vectors grow, shrink and reorder
 * together, so one index serves both. The readers clear them and pass each piece to add(), which
 * applies the sort order and the duplicate rule. Text changes are reported through notify(), which
 * calls onChange at once or, between beginUpdate() and endUpdate(), only marks the list dirty.
 */
#include "ui/strings.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <numeric>

#include "core/errors.h"
#include "core/utf.h"

namespace ui {

Strings::Strings(std::initializer_list<std::string> items) {
    for (const auto& s : items) add(s);
}

// onChange, the update depth and the pending flags are left out, so a copy has no handler and is
// not inside an update block, even when taken from within one.
Strings::Strings(const Strings& o)
    : delimiter(o.delimiter), quoteChar(o.quoteChar), strictDelimiter(o.strictDelimiter),
      nameValueSeparator(o.nameValueSeparator), duplicates(o.duplicates), items_(o.items_), objects_(o.objects_),
      sorted_(o.sorted_), caseSensitive_(o.caseSensitive_) {}

Strings& Strings::operator=(const Strings& o) {
    if (this == &o) return *this;
    // Assigning copies the items (and objects); the list keeps its own settings.
    items_ = o.items_;
    objects_ = o.objects_;
    // The source may be unsorted or ordered under another case rule, while find() needs this
    // list's own order.
    if (sorted_) sort();
    notify();
    return *this;
}

void Strings::checkIndex(int index) const {
    if (index < 0 || index >= count())
        throw core::Exception("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& Strings::get(int index) const {
    checkIndex(index);
    return items_[static_cast<std::size_t>(index)];
}

void Strings::set(int index, const std::string& s) {
    checkIndex(index);
    if (sorted_) throw core::Exception("Operation not allowed on sorted list");
    if (items_[static_cast<std::size_t>(index)] == s) return;
    items_[static_cast<std::size_t>(index)] = s;
    notify();
}

std::intptr_t Strings::object(int index) const {
    checkIndex(index);
    return objects_[static_cast<std::size_t>(index)];
}

void Strings::setObject(int index, std::intptr_t obj) {
    checkIndex(index);
    objects_[static_cast<std::size_t>(index)] = obj;
}

// Orders by bytes, or by the bytes of the lowercased texts, so "ALPHA" and "Alpha" are equal
// unless case counts. sort(), find() and the name lookup share it and so agree on what is equal.
int Strings::compare(std::string_view a, std::string_view b) const {
    if (caseSensitive_) return a.compare(b);
    std::string la = core::lower(a), lb = core::lower(b);
    int c = la.compare(lb);
    return c;
}

// When s is absent, index ends at the first item greater than s, which is where add() inserts it.
// In Alpha, beta, gamma a search for "delta" passes beta (lo = 2), then stops short of gamma (hi =
// 1), and ends with index 2 and false.
bool Strings::find(std::string_view s, int& index) const {
    int lo = 0, hi = count() - 1;
    bool found = false;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = compare(items_[static_cast<std::size_t>(mid)], s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // Without accepted duplicates one hit is enough: lo = mid with hi = mid - 1 ends
                // the loop. With Accept the search goes on to the left, so index becomes the first
                // of the equal items.
                if (duplicates != Duplicates::Accept) lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

int Strings::add(const std::string& s, std::intptr_t obj) {
    int index = count();
    if (sorted_) {
        if (find(s, index)) {
            if (duplicates == Duplicates::Ignore) return index;
            if (duplicates == Duplicates::Error) throw core::Exception("String list does not allow duplicates");
        }
    }
    items_.insert(items_.begin() + index, s);
    objects_.insert(objects_.begin() + index, obj);
    // The item is already in, so count() - 1 is the last position; a sorted insert further up is
    // not reported as an append.
    notify(index == count() - 1);
    return index;
}

void Strings::insert(int index, const std::string& s, std::intptr_t obj) {
    if (sorted_) throw core::Exception("Operation not allowed on sorted list");
    if (index < 0 || index > count())
        throw core::Exception("List index out of bounds (" + std::to_string(index) + ")");
    items_.insert(items_.begin() + index, s);
    objects_.insert(objects_.begin() + index, obj);
    notify();
}

void Strings::remove(int index) {
    checkIndex(index);
    items_.erase(items_.begin() + index);
    objects_.erase(objects_.begin() + index);
    notify();
}

void Strings::clear() {
    if (items_.empty()) return;
    items_.clear();
    objects_.clear();
    notify();
}

void Strings::move(int from, int to) {
    if (from == to) return;
    checkIndex(from);
    checkIndex(to);
    std::string s = items_[static_cast<std::size_t>(from)];
    std::intptr_t o = objects_[static_cast<std::size_t>(from)];
    // The target is a position in the finished list: moving 0 to 2 in a, b, c leaves b, c after
    // the erase, and inserting at 2 gives b, c, a.
    items_.erase(items_.begin() + from);
    objects_.erase(objects_.begin() + from);
    items_.insert(items_.begin() + to, s);
    objects_.insert(objects_.begin() + to, o);
    notify();
}

void Strings::exchange(int a, int b) {
    checkIndex(a);
    checkIndex(b);
    std::swap(items_[static_cast<std::size_t>(a)], items_[static_cast<std::size_t>(b)]);
    std::swap(objects_[static_cast<std::size_t>(a)], objects_[static_cast<std::size_t>(b)]);
    notify();
}

void Strings::addStrings(const Strings& other) {
    beginUpdate();
    for (int i = 0; i < other.count(); ++i) add(other.items_[static_cast<std::size_t>(i)], other.objects_[static_cast<std::size_t>(i)]);
    endUpdate();
}

void Strings::assign(const std::vector<std::string>& items) {
    beginUpdate();
    items_.clear();
    objects_.clear();
    // The direct clears bypass notify(), so the flag is set by hand; otherwise assigning an empty
    // vector would report no change.
    dirty_ = true;
    for (const auto& s : items) add(s);
    endUpdate();
}

int Strings::indexOf(std::string_view s) const {
    if (sorted_) {
        int index;
        return find(s, index) ? index : -1;
    }
    for (int i = 0; i < count(); ++i)
        if (compare(items_[static_cast<std::size_t>(i)], s) == 0) return i;
    return -1;
}

std::string Strings::text() const {
    std::string r;
    for (const auto& s : items_) {
        r += s;
        r += lineBreak;
    }
    return r;
}

void Strings::setText(std::string_view text) {
    beginUpdate();
    items_.clear();
    objects_.clear();
    dirty_ = true;
    core::forEachLine(text, [&](std::string_view line) { add(std::string(line)); });
    endUpdate();
}

std::string Strings::commaText() const {
    // A fresh list has the comma, the double quote and non-strict mode as defaults, so this list's
    // own settings play no part.
    Strings copy;
    copy.items_ = items_;
    return copy.delimitedText();
}

void Strings::setCommaText(std::string_view text) {
    char d = delimiter, q = quoteChar;
    bool strict = strictDelimiter;
    delimiter = ',';
    quoteChar = '"';
    strictDelimiter = false;
    // add() can throw on a sorted list that forbids duplicates, so the caller's settings are put
    // back on both paths.
    try {
        setDelimitedText(text);
    } catch (...) {
        delimiter = d; quoteChar = q; strictDelimiter = strict;
        throw;
    }
    delimiter = d;
    quoteChar = q;
    strictDelimiter = strict;
}

namespace {

std::string quoted(std::string_view s, char q) {
    std::string r(1, q);
    for (char c : s) {
        r += c;
        if (c == q) r += q;
    }
    r += q;
    return r;
}

// Reads a quoted item starting at text[pos] (the opening quote); doubled quotes
// stand for one. Without a closing quote the rest of the text is the item.
std::string extractQuoted(std::string_view text, std::size_t& pos, char q) {
    std::string r;
    ++pos;
    while (pos < text.size()) {
        char c = text[pos];
        if (c == q) {
            if (pos + 1 < text.size() && text[pos + 1] == q) {
                r += q;
                pos += 2;
                continue;
            }
            ++pos;
            return r;
        }
        r += c;
        ++pos;
    }
    return r;
}

// Covers codes 1 to 32. Zero is left out because it ends the parsing, and bytes from 128 up, as in
// UTF-8 text, are not blanks whether char is signed or not.
bool isBlank(char c) { return c >= 1 && static_cast<unsigned char>(c) <= ' '; }

} // namespace

std::string Strings::delimitedText() const {
    // Without this a single empty item would be written as nothing, the same as an empty list. Two
    // empty items need no quotes, since the delimiter between them shows both.
    if (count() == 1 && items_[0].empty()) return std::string(2, quoteChar);
    std::string r;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const std::string& s = items_[i];
        bool needQuote = false;
        for (char c : s) {
            if (c == quoteChar || c == delimiter || (!strictDelimiter && isBlank(c))) {
                needQuote = true;
                break;
            }
        }
        if (i) r += delimiter;
        r += needQuote ? quoted(s, quoteChar) : s;
    }
    return r;
}

void Strings::setDelimitedText(std::string_view text) {
    beginUpdate();
    items_.clear();
    objects_.clear();
    dirty_ = true;
    std::size_t p = 0;
    auto skipBlanks = [&] {
        if (!strictDelimiter)
            while (p < text.size() && isBlank(text[p])) ++p;
    };
    skipBlanks();
    // Each pass reads one item and then at most one delimiter. In non-strict mode a blank also
    // ends an unquoted item: "a b,c" yields a, then b with no delimiter consumed between them,
    // then c.
    while (p < text.size() && text[p] != '\0') {
        std::string s;
        if (text[p] == quoteChar) {
            s = extractQuoted(text, p, quoteChar);
        } else {
            std::size_t start = p;
            while (p < text.size() && text[p] != delimiter &&
                   (strictDelimiter ? text[p] != '\0' : static_cast<unsigned char>(text[p]) > ' '))
                ++p;
            s = std::string(text.substr(start, p - start));
        }
        add(s);
        skipBlanks();
        if (p < text.size() && text[p] == delimiter) {
            // A delimiter as the last character stands for one more empty item, which the loop
            // would not reach: "a," gives a and an empty item, and "," gives two empty items.
            if (p + 1 >= text.size()) add(std::string());
            do {
                ++p;
            } while (!strictDelimiter && p < text.size() && isBlank(text[p]));
        }
    }
    endUpdate();
}

std::string Strings::name(int index) const {
    const std::string& s = get(index);
    auto eq = s.find(nameValueSeparator);
    return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string Strings::valueFromIndex(int index) const {
    const std::string& s = get(index);
    auto eq = s.find(nameValueSeparator);
    return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

// Scans from the start even in a sorted list, because the order is by the whole line and not by
// the name alone. Items without a separator are passed over.
int Strings::indexOfName(std::string_view n) const {
    for (int i = 0; i < count(); ++i) {
        const std::string& s = items_[static_cast<std::size_t>(i)];
        auto eq = s.find(nameValueSeparator);
        if (eq != std::string::npos && compare(std::string_view(s).substr(0, eq), n) == 0) return i;
    }
    return -1;
}

std::string Strings::value(std::string_view n) const {
    int i = indexOfName(n);
    return i < 0 ? std::string() : valueFromIndex(i);
}

void Strings::setValue(std::string_view n, const std::string& v) {
    int i = indexOfName(n);
    if (v.empty()) {
        if (i >= 0) remove(i);
        return;
    }
    std::string line = std::string(n) + nameValueSeparator + v;
    if (i < 0) {
        add(line);
    } else if (sorted_) {
        // set() refuses sorted lists, and the new value may change the item's place, so the line
        // is taken out and added anew.
        remove(i);
        add(line);
    } else {
        set(i, line);
    }
}

void Strings::setSorted(bool s) {
    if (s == sorted_) return;
    sorted_ = s;
    if (s) sort();
}

void Strings::sort() {
    std::vector<std::size_t> idx(items_.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::stable_sort(idx.begin(), idx.end(),
                     [&](std::size_t a, std::size_t b) { return compare(items_[a], items_[b]) < 0; });
    std::vector<std::string> items;
    std::vector<std::intptr_t> objs;
    for (std::size_t i : idx) {
        items.push_back(items_[i]);
        objs.push_back(objects_[i]);
    }
    // The sort is stable, so an unchanged sequence of texts means that no item moved; the tags are
    // then in order too, and no change is reported.
    if (items == items_) return;
    items_ = std::move(items);
    objects_ = std::move(objs);
    notify();
}

void Strings::setCaseSensitive(bool v) {
    if (v == caseSensitive_) return;
    caseSensitive_ = v;
    // The new case rule changes the order that the binary search depends on.
    if (sorted_) sort();
}

void Strings::endUpdate() {
    if (updating_ > 0) --updating_;
    if (updating_ == 0 && dirty_) {
        // Cleared before the call, so an empty update block inside the handler does not notify
        // again.
        dirty_ = false;
        notify();
    }
}

void Strings::notify(bool appended) {
    if (updating_ > 0) {
        dirty_ = true;
        return;
    }
    if (!onChange) return;
    // The flag is down again once the handler returns: a change the handler
    // makes itself is notified on its own.
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{appended_};
    appended_ = appended;
    onChange();
}

void Strings::loadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw core::Exception("Cannot open file \"" + path + "\"");
    // A leading UTF-8 byte order mark (EF BB BF) is dropped below, or it would become part of the
    // first item.
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content.size() >= 3 && static_cast<unsigned char>(content[0]) == 0xEF &&
        static_cast<unsigned char>(content[1]) == 0xBB && static_cast<unsigned char>(content[2]) == 0xBF)
        content.erase(0, 3);
    setText(content);
}

void Strings::saveToFile(const std::string& path) const {
    // text() already writes CR LF; binary mode keeps a platform's newline translation from turning
    // that into CR CR LF.
    std::ofstream out(path, std::ios::binary);
    if (!out) throw core::Exception("Cannot create file \"" + path + "\"");
    out << text();
}

} // namespace ui
