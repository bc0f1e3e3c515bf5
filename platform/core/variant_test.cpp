/*
 * Pins how a value reports its kind, converts, compares and survives copying. Most tests build
 * values on the spot and check a result or the ConvertError it must raise. The last one pairs a
 * list of sample values with itself, because an assignment depends on what the target held as well
 * as on the source. Expected texts have a decimal comma and day-first dates, so they rely on the
 * format settings in force when the tests run.
 */
#include "core/variant.h"

#include <gtest/gtest.h>

#include "core/errors.h"

namespace {

using core::Variant;
using Kind = core::Variant::Kind;

// The groups overlap: Integer and Int64 are both numeric and ordinal, Boolean is ordinal but not
// numeric, and a date belongs to none of them although it is stored as a double.
TEST(Variant, KindsAndCategories) {
    struct Case { Variant v; Kind kind; bool numeric, ordinal, isFloat; } cases[] = {
        {Variant(), Kind::Null, false, false, false},
        {Variant(true), Kind::Boolean, false, true, false},
        {Variant(7), Kind::Integer, true, true, false},
        {Variant(7LL), Kind::Int64, true, true, false},
        {Variant(1.5), Kind::Float, true, false, true},
        {Variant::currency(1.5), Kind::Currency, true, false, true},
        {Variant("x"), Kind::Text, false, false, false},
        {Variant::dateTime(45000), Kind::DateTime, false, false, false},
        {Variant(core::Bytes{1, 2}), Kind::Bytes, false, false, false},
    };
    for (const auto& c : cases) {
        // Names the table row in a failure, as the checks below it are the same for all rows.
        SCOPED_TRACE(core::kindName(c.kind));
        EXPECT_EQ(c.v.kind(), c.kind);
        EXPECT_EQ(c.v.isNumeric(), c.numeric);
        EXPECT_EQ(c.v.isOrdinal(), c.ordinal);
        EXPECT_EQ(c.v.isFloat(), c.isFloat);
    }
    EXPECT_TRUE(Variant::null().isNull());
    EXPECT_TRUE(Variant(std::string("x")).isText());
    EXPECT_TRUE(Variant::dateTime(1).isDateTime());
    EXPECT_TRUE(Variant(core::Bytes{}).isBytes());
}

TEST(Variant, ToStringShowsNullAsEmpty) {
    struct Case { Variant v; const char* text; } cases[] = {
        {Variant(), ""},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant(-42), "-42"},
        {Variant(9000000000LL), "9000000000"},
        {Variant(1234.5), "1234,5"},
        {Variant(0.1 + 0.2), "0,3"},
        {Variant::currency(10.12345), "10,1235"},
        {Variant("texto"), "texto"},
        {Variant::dateTime(core::encodeDate(2024, 2, 29)), "29/02/2024"},
        {Variant::dateTime(core::encodeDateTime(2024, 2, 29, 8, 5, 0)), "29/02/2024 08:05:00"},
        {Variant(core::Bytes{'a', 'b'}), "ab"},
    };
    // 0.1 + 0.2 is slightly more than 0.3 as a double, and the text must hide that. A date at
    // midnight shows no time, while 08:05 adds it with seconds.
    for (const auto& c : cases) EXPECT_EQ(c.v.toString(), c.text) << core::kindName(c.v.kind());
}

TEST(Variant, TextToNumberAcceptsCommaAndPoint) {
    EXPECT_EQ(Variant("1,5").toDouble(), 1.5);
    EXPECT_EQ(Variant("1.5").toDouble(), 1.5);
    EXPECT_EQ(Variant(" -2,25 ").toDouble(), -2.25);
    EXPECT_EQ(Variant("42").toInt(), 42);
    EXPECT_EQ(Variant("2,5").toInt(), 2);  // rounds halves to even like the float conversion
    EXPECT_EQ(Variant("9000000000").toInt64(), 9000000000LL);
    // Each text fails for its own reason: nothing to read, no digits, both separators, a repeated
    // comma. toInt must refuse them too, after its attempt at a whole number and then at a decimal
    // one.
    for (const char* text : {"", "abc", "1.234,5", "1,2,3"}) {
        EXPECT_THROW(Variant(text).toDouble(), core::ConvertError) << text;
        EXPECT_THROW(Variant(text).toInt(), core::ConvertError) << text;
    }
}

TEST(Variant, NumericConversions) {
    // 2.5 and 3.5 are both halves and go to the even neighbour, 2 and 4; rounding halves up would
    // give 3 for the first.
    EXPECT_EQ(Variant(2.5).toInt(), 2);
    EXPECT_EQ(Variant(3.5).toInt(), 4);
    EXPECT_EQ(Variant(-2.7).toInt64(), -3);
    EXPECT_EQ(Variant(7).toDouble(), 7.0);
    EXPECT_EQ(Variant(true).toInt(), -1);  // the platform's True
    EXPECT_EQ(Variant(false).toDouble(), 0.0);
    EXPECT_TRUE(Variant(2).toBool());
    EXPECT_FALSE(Variant(0.0).toBool());
    EXPECT_TRUE(Variant("True").toBool());
    EXPECT_FALSE(Variant("false").toBool());
    // "1" is neither of the two words, so it is read as a number and is true for not being zero.
    EXPECT_TRUE(Variant("1").toBool());
    EXPECT_THROW(Variant("talvez").toBool(), core::ConvertError);
    EXPECT_EQ(Variant::dateTime(45000.5).toDouble(), 45000.5);
    EXPECT_EQ(Variant(45000).toDateTime(), 45000.0);
}

// Three ways to overflow: an Int64 beyond int, a double beyond 64 bits, and a text that parses
// well but does not fit in an int.
TEST(Variant, OverflowIsAConversionError) {
    EXPECT_THROW(Variant(9000000000LL).toInt(), core::ConvertError);
    EXPECT_THROW(Variant(1e30).toInt64(), core::ConvertError);
    EXPECT_THROW(Variant("9000000000").toInt(), core::ConvertError);
}

// Null is not taken as zero by any numeric conversion; only toBytes, like toString, gives an empty
// result for it.
TEST(Variant, NullAndBytesRefuseNumbers) {
    const Variant null;
    EXPECT_THROW(null.toInt(), core::ConvertError);
    EXPECT_THROW(null.toInt64(), core::ConvertError);
    EXPECT_THROW(null.toDouble(), core::ConvertError);
    EXPECT_THROW(null.toBool(), core::ConvertError);
    EXPECT_THROW(null.toDateTime(), core::ConvertError);
    EXPECT_TRUE(null.toBytes().empty());
    EXPECT_THROW(Variant(core::Bytes{1}).toInt(), core::ConvertError);
    try {
        null.toInt();
        FAIL();
    } catch (const core::ConvertError& e) {
        // The message must name Integer, although toInt gets its value by way of the 64-bit
        // conversion.
        EXPECT_STREQ(e.what(), "Could not convert variant of type (Null) into type (Integer)");
    }
}

TEST(Variant, TextToDateTime) {
    EXPECT_EQ(Variant("29/02/2024").toDateTime(), core::encodeDate(2024, 2, 29));
    EXPECT_EQ(Variant("29/02/2024 10:30").toDateTime(), core::encodeDateTime(2024, 2, 29, 10, 30, 0));
    // 2024 is a leap year, so the 29th is valid and the 30th is not. The parser's failure has to
    // arrive as a ConvertError.
    EXPECT_THROW(Variant("30/02/2024").toDateTime(), core::ConvertError);
}

TEST(Variant, Bytes) {
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(Variant("ab").toBytes(), (core::Bytes{'a', 'b'}));
    EXPECT_EQ(Variant(core::Bytes{1, 2}).bytes(), (core::Bytes{1, 2}));
    EXPECT_THROW(Variant(1).toBytes(), core::ConvertError);
}

TEST(Variant, EqualityWithinTheSameCategory) {
    EXPECT_EQ(Variant(), Variant::null());
    EXPECT_NE(Variant(), Variant(0));
    // Null and an empty text both show as "", yet they are different values.
    EXPECT_NE(Variant(), Variant(""));
    EXPECT_EQ(Variant(5), Variant(5LL));
    EXPECT_EQ(Variant(5), Variant(5.0));
    EXPECT_EQ(Variant::currency(1.5), Variant(1.5));
    EXPECT_NE(Variant(5), Variant(6));
    EXPECT_NE(Variant(5), Variant("5"));
    // A Boolean never equals a number, whatever it converts to.
    EXPECT_NE(Variant(1), Variant(true));
    EXPECT_EQ(Variant("a"), Variant(std::string_view("a")));
    EXPECT_NE(Variant("a"), Variant("A"));
    EXPECT_EQ(Variant::dateTime(1.5), Variant::dateTime(1.5));
    EXPECT_NE(Variant::dateTime(1.5), Variant(1.5));
    EXPECT_EQ(Variant(core::Bytes{1}), Variant(core::Bytes{1}));
    // 2^53 + 1 and 2^53 are the same double, so this holds only while integers are compared
    // without conversion.
    EXPECT_EQ(Variant(9007199254740993LL) == Variant(9007199254740992LL), false);
}

// Values keep their kind and value through every copy, move and assignment,
// whatever the target held before (texts and bytes own memory, the rest not).
TEST(Variant, CopiesMovesAndAssignmentsBetweenAllKinds) {
    // Thirteen values make 169 pairs. Short and long texts are both present because common string
    // libraries keep short ones inside the object and long ones on the heap, which move
    // differently.
    const std::vector<Variant> values = {
        Variant(), Variant(true), Variant(false), Variant(-7), Variant(1LL << 40), Variant(2.5), Variant::currency(3.25),
        Variant::dateTime(45000.75), Variant("curto"), Variant(std::string(100, 'x')), Variant(std::string_view("vista")),
        Variant(core::Bytes{1, 2, 3}), Variant(core::Bytes(1000, 7))};
    for (const Variant& from : values) {
        for (const Variant& before : values) {
            // The text is cut to ten characters so that the long samples don't flood the trace.
            SCOPED_TRACE(std::string(core::kindName(before.kind())) + " <- " + core::kindName(from.kind()) + " " +
                         from.toString().substr(0, 10));
            const Variant copy(from);
            // Equality alone would not do: a Currency that turned into a Float would still compare
            // equal.
            EXPECT_EQ(copy.kind(), from.kind());
            EXPECT_EQ(copy, from);
            Variant assigned = before;
            assigned = from;
            EXPECT_EQ(assigned.kind(), from.kind());
            EXPECT_EQ(assigned, from);
            Variant moved = before;
            // The move needs a source of its own, since the values in the list are const and serve
            // the later pairs.
            Variant source = from;
            moved = std::move(source);
            EXPECT_EQ(moved.kind(), from.kind());
            EXPECT_EQ(moved, from);
            Variant constructed(std::move(moved));
            EXPECT_EQ(constructed, from);
            Variant& self = constructed;
            constructed = self;
            EXPECT_EQ(constructed, from);
            // Moving a value onto itself must leave it alone. Without the address test in the
            // assignment, release would destroy the text or bytes before they were read.
            constructed = std::move(self);
            EXPECT_EQ(constructed, from);
        }
    }
    // Texts read as empty from other kinds.
    EXPECT_EQ(Variant(12).text(), "");
    // bytes() is raw access and gives nothing for a text, whereas toBytes would give its
    // characters.
    EXPECT_TRUE(Variant("x").bytes().empty());
    EXPECT_EQ(Variant(core::Bytes{65}).toString(), "A");
}

} // namespace
