#pragma once
// A list of texts as the platform's string lists keep them: items with an
// optional object tag, Text with line breaks, CommaText and DelimitedText with
// the platform's quoting rules, name=value pairs, sorting.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class Strings {
public:
    enum class Duplicates { Ignore, Accept, Error };

    Strings() = default;
    Strings(std::initializer_list<std::string> items);
    Strings(const Strings& other);
    Strings& operator=(const Strings& other);

    int count() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    // Throws core::Exception "List index out of bounds (i)" for a bad index.
    const std::string& get(int index) const;
    const std::string& operator[](int index) const { return get(index); }
    void set(int index, const std::string& s);
    std::intptr_t object(int index) const;
    void setObject(int index, std::intptr_t obj);

    // Adds an item (in its sorted place when sorted); returns its index, or the
    // index of the existing item when a sorted list ignores duplicates.
    int add(const std::string& s, std::intptr_t obj = 0);
    void insert(int index, const std::string& s, std::intptr_t obj = 0);   // not allowed when sorted
    void remove(int index);
    void clear();
    void move(int from, int to);
    void exchange(int a, int b);
    void addStrings(const Strings& other);
    void assign(const std::vector<std::string>& items);
    // Index of the item (compared without regard to case unless caseSensitive), -1 when absent.
    int indexOf(std::string_view s) const;
    bool contains(std::string_view s) const { return indexOf(s) >= 0; }

    // All items joined, each followed by the line break.
    std::string text() const;
    // Splits at CR LF, CR or LF; a last line break adds no empty item.
    void setText(std::string_view text);
    static constexpr const char* lineBreak = "\r\n";

    // Comma text: items separated by ',', an item holding a blank, a control
    // character, a comma or a double quote is quoted (inner quotes doubled); a
    // single empty item is written as "". Reading splits at commas and, outside
    // quotes, at blanks.
    std::string commaText() const;
    void setCommaText(std::string_view text);
    // The same with this list's delimiter, quote character and strictness.
    std::string delimitedText() const;
    void setDelimitedText(std::string_view text);
    char delimiter = ',';
    char quoteChar = '"';
    bool strictDelimiter = false;

    // name=value items.
    char nameValueSeparator = '=';
    std::string name(int index) const;
    std::string valueFromIndex(int index) const;
    int indexOfName(std::string_view name) const;
    std::string value(std::string_view name) const;          // "" when absent
    void setValue(std::string_view name, const std::string& value);   // an empty value removes the item

    bool sorted() const { return sorted_; }
    void setSorted(bool s);
    void sort();
    Duplicates duplicates = Duplicates::Ignore;   // applies to sorted lists
    bool caseSensitive() const { return caseSensitive_; }
    void setCaseSensitive(bool v);

    void beginUpdate() { ++updating_; }
    void endUpdate();

    const std::vector<std::string>& items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    void loadFromFile(const std::string& path);   // UTF-8 text
    void saveToFile(const std::string& path) const;

    bool operator==(const Strings& o) const { return items_ == o.items_; }
    bool operator!=(const Strings& o) const { return !(*this == o); }

    // Called after every change (once at the end of an update block). The
    // control that holds the list uses it to notify its observers.
    std::function<void()> onChange;
    // True while onChange runs for one item added at the end outside an
    // update block: the items before it are those of the previous onChange.
    bool changeIsAppend() const { return appended_; }

private:
    int compare(std::string_view a, std::string_view b) const;
    bool find(std::string_view s, int& index) const;   // binary search of a sorted list
    void checkIndex(int index) const;
    void notify(bool appended = false);

    std::vector<std::string> items_;
    std::vector<std::intptr_t> objects_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    int updating_ = 0;
    bool dirty_ = false;
    bool appended_ = false;
};

} // namespace ui
