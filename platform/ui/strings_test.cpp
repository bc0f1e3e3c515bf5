/*
 * Checks ui::Strings through its public methods: quoting and splitting of delimited text, line
 * breaks, name=value items, sorted lists, index errors and change notices. The comma text cases
 * run from two tables, one for writing and one for reading, and a round trip joins the two
 * directions. Each test builds its own lists, so their order does not matter.
 */
#include "ui/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"

namespace {

using List = std::vector<std::string>;

ui::Strings make(const List& items) {
    ui::Strings s;
    s.assign(items);
    return s;
}

TEST(Strings, CommaTextQuotesWhatNeedsIt) {
    // One empty item and an empty list must give different texts, two quotes and nothing, or
    // reading could not tell them apart.
    struct Case {
        List items;
        std::string text;
    } cases[] = {
        {{"a", "b", "c"}, "a,b,c"},
        {{"NOME desc", "CODIGO"}, "\"NOME desc\",CODIGO"},
        {{"a,b"}, "\"a,b\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"tab\there"}, "\"tab\there\""},
        {{""}, "\"\""},
        {{"", ""}, ","},
        {{"a", "", "b"}, "a,,b"},
        {{"\"NOME\""}, "\"\"\"NOME\"\"\""},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(make(c.items).commaText(), c.text) << c.text;
}

TEST(Strings, SettingCommaTextSplitsAtCommasAndUnquotedBlanks) {
    // Reading also takes text that the writer does not produce: unquoted blanks, a missing closing
    // quote, and an item right behind a closing quote, where "x"y gives x and y.
    struct Case {
        std::string text;
        List items;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a b,c", {"a", "b", "c"}},
        {"  a ,  b  ", {"a", "b"}},
        {"\"NOME desc\",CODIGO", {"NOME desc", "CODIGO"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {"a,,b", {"a", "", "b"}},
        {"\"unterminated, rest", {"unterminated, rest"}},
        {"\"x\"y", {"x", "y"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        ui::Strings s;
        s.setCommaText(c.text);
        EXPECT_EQ(s.items(), c.items) << c.text;
    }
}

TEST(Strings, CommaTextRoundTrips) {
    // The items need different rules: a blank, a comma, an inner quote, no quoting at all, and a
    // last empty item that is written only as a final comma.
    List items = {"NOME desc", "a,b", "q\"q", "plain", ""};
    ui::Strings s = make(items);
    ui::Strings back;
    back.setCommaText(s.commaText());
    EXPECT_EQ(back.items(), items);
}

TEST(Strings, StrictDelimiterKeepsBlanks) {
    ui::Strings s;
    s.delimiter = ';';
    s.strictDelimiter = true;
    // The blank after the semicolon belongs to the second item, and strict mode writes it back
    // without quotes.
    s.setDelimitedText("a b; c");
    EXPECT_EQ(s.items(), (List{"a b", " c"}));
    EXPECT_EQ(s.delimitedText(), "a b; c");
}

TEST(Strings, TextSplitsAtAnyLineBreakAndJoinsWithCrLf) {
    ui::Strings s;
    s.setText("one\r\ntwo\nthree\rfour\r\n");
    EXPECT_EQ(s.items(), (List{"one", "two", "three", "four"}));
    EXPECT_EQ(s.text(), "one\r\ntwo\r\nthree\r\nfour\r\n");
    s.setText("a\r\n\r\nb");
    EXPECT_EQ(s.items(), (List{"a", "", "b"}));
}

TEST(Strings, NameValuePairs) {
    ui::Strings s;
    s.add("LANGUAGE=3");
    s.add("USER NAME=velta");
    s.add("URL=a=b");
    EXPECT_EQ(s.value("language"), "3");
    EXPECT_EQ(s.value("URL"), "a=b");   // the value keeps what follows the first '='
    EXPECT_EQ(s.value("MISSING"), "");
    EXPECT_EQ(s.name(1), "USER NAME");
    s.setValue("LANGUAGE", "1");
    EXPECT_EQ(s[0], "LANGUAGE=1");
    // Removing the second of three items moves URL to index 1, so NEW lands at index 2 below.
    s.setValue("USER NAME", "");
    EXPECT_EQ(s.count(), 2);
    s.setValue("NEW", "x");
    EXPECT_EQ(s[2], "NEW=x");
}

TEST(Strings, SortedListsKeepOrderIgnoreCaseAndDuplicates) {
    ui::Strings s;
    s.setSorted(true);
    s.add("beta");
    s.add("Alpha");
    s.add("gamma");
    EXPECT_EQ(s.add("ALPHA"), 0);   // duplicates ignored, index of the one there
    EXPECT_EQ(s.items(), (List{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(s.indexOf("GAMMA"), 2);
    EXPECT_THROW(s.insert(0, "x"), core::Exception);
    s.duplicates = ui::Strings::Duplicates::Error;
    EXPECT_THROW(s.add("beta"), core::Exception);
    s.duplicates = ui::Strings::Duplicates::Accept;
    s.add("beta");
    EXPECT_EQ(s.count(), 4);
}

TEST(Strings, BadIndexThrowsAndChangesAreNotifiedOncePerUpdate) {
    ui::Strings s;
    int changes = 0;
    s.onChange = [&] { ++changes; };
    s.add("a");
    EXPECT_EQ(changes, 1);
    // Three items count as one change, because the update block holds the notices back until its
    // end.
    s.setCommaText("x,y,z");
    EXPECT_EQ(changes, 2);
    EXPECT_THROW(s.get(3), core::Exception);
    EXPECT_THROW(s.remove(-1), core::Exception);
    EXPECT_EQ(changes, 2);
}

} // namespace
