// The dataset model on an in-memory table: navigation, bookmarks, locate,
// states and events, calculated fields, the update log and data sources.
#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "db/datasource.h"
#include "db/memtable.h"
#include "db/recycled.h"

namespace {

using core::Variant;
using db::DataSetState;
using db::FieldType;
using db::UpdateStatus;

// Checks the dataset model by driving small tables through cursor moves, edits and posts, then
// reading back rows, states and recorded events. Tests built on the fixture start from the same
// three open rows, because GoogleTest constructs a fresh fixture for each test; the others build
// tables of their own. A field is written between an edit, insert or append and the post that
// stores it, and the posted changes stay undoable until they are committed. Where order matters,
// handlers push short texts into a vector that is compared whole, so an extra, missing or
// misplaced event fails the test.
class MemFixture : public ::testing::Test {
protected:
    // Columns are declared before the rows, and each row lists its values in that same order. The
    // table is opened last, which leaves row 1 current.
    void SetUp() override {
        t.addFieldDef("ID", FieldType::Float);
        t.addFieldDef("NOME", FieldType::String, 40);
        t.addFieldDef("VALOR", FieldType::Float);
        t.addFieldDef("DATA", FieldType::DateTime);
        // Row 2 keeps VALOR and DATA null, so tests can tell null from zero and search for null.
        // 45000 is a day count that displays as 15/03/2023; the .5 in row 3 adds half a day.
        t.setRows({{1, "Ana", 10.5, Variant::dateTime(45000)},
                   {2, "Bia", Variant(), Variant()},
                   {3, "Caio", 2.25, Variant::dateTime(45001.5)}});
        t.open();
    }
    // Walks the visible rows in order with the real cursor, so it leaves the dataset on the last
    // row with eof set. Check the current record before calling it, not after.
    std::vector<std::string> names() {
        std::vector<std::string> r;
        for (t.first(); !t.eof(); t.next()) r.push_back(t.fieldByName("NOME").asString());
        return r;
    }
    db::MemTable t{"T"};
};

TEST_F(MemFixture, NavigatesWithBofEofAndRecordNumbers) {
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.recNo(), 1);
    t.next();
    t.next();
    EXPECT_FALSE(t.eof());
    // Stepping past the last row sets eof but keeps Caio current, which is why the field can still
    // be read below.
    t.next();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.fieldByName("nome").asString(), "Caio");
    t.last();
    EXPECT_TRUE(t.eof());
    t.prior();
    EXPECT_EQ(t.recNo(), 2);
    // moveBy returns the distance really moved: from row 2 of 3 only one step is possible out of
    // five, and eof is set because the move was cut short.
    EXPECT_EQ(t.moveBy(5), 1);
    EXPECT_TRUE(t.eof());
    t.setRecNo(1);
    EXPECT_EQ(t.fieldByName("ID").asInteger(), 1);
    t.prior();
    EXPECT_TRUE(t.bof());
    // The two ways to look up a name differ on a miss: fieldByName throws, findField returns null.
    EXPECT_THROW(t.fieldByName("NADA"), core::Exception);
    EXPECT_EQ(t.findField("nada"), nullptr);
}

// Names are found in any case, from one buffer written over with other names,
// and again after a reopening.
TEST_F(MemFixture, FindFieldFollowsTheNameNotWhereItIsWritten) {
    char nome[8] = {};
    const std::pair<const char*, const char*> casos[] = {
        {"NOME", "NOME"}, {"VALOR", "VALOR"}, {"nome", "NOME"}, {"Valor", "VALOR"}, {"DATA", "DATA"},
        {"NOMEX", nullptr}, {"ID", "ID"}, {"IE", nullptr}, {"NOME", "NOME"},
    };
    // The second pass repeats the lookups after a close and open, when anything remembered from
    // the first opening must still lead to the right fields.
    for (int vez = 0; vez < 2; ++vez) {
        for (const auto& [procura, acha] : casos) {
            // Each name is written at the same address, so a lookup that remembered only where the
            // text lies would return the previous field. NOMEX and IE are near misses of NOME and
            // ID, differing by one added or changed letter.
            std::snprintf(nome, sizeof nome, "%s", procura);
            db::Field* f = t.findField(std::string_view(nome));
            if (!acha) {
                EXPECT_EQ(f, nullptr) << procura;
                continue;
            }
            ASSERT_NE(f, nullptr) << procura;
            EXPECT_EQ(f->fieldName(), acha);
        }
        t.close();
        t.open();
    }
}

// A wide table looked up by many names at once, from texts that stay where
// they are (as literals do) and from temporaries, across reopenings with the
// same columns and with other ones.
TEST(DataSetNames, ManyNamesFromStableAndTemporaryTextsFindTheirFields) {
    db::MemTable w{"W"};
    constexpr int kCampos = 300;
    std::vector<std::string> nomes;
    std::vector<Variant> linha;
    for (int i = 0; i < kCampos; ++i) {
        // Every third name longer than what a lookup keeps of a text, differing only at its end.
        nomes.push_back((i % 3 == 0 ? "CAMPO_DE_NOME_LONGO_QUE_VAI_ALEM_DO_COMUM_" : "CAMPO_") + std::to_string(i));
        w.addFieldDef(nomes.back(), FieldType::Float);
        linha.emplace_back(double(i));
    }
    w.setRows({linha});
    // Searches each name three times, so that repeated lookups give the same answer as the first.
    // The label goes to SCOPED_TRACE, which adds it to failure messages to show which opening
    // failed.
    auto confere = [&](const char* quando) {
        SCOPED_TRACE(quando);
        for (int vez = 0; vez < 3; ++vez)
            for (int i = 0; i < kCampos; ++i) {
                const std::string& estavel = nomes[static_cast<std::size_t>(i)];
                db::Field* f = w.findField(estavel);
                ASSERT_NE(f, nullptr) << estavel;
                EXPECT_EQ(f->index(), i);
                EXPECT_EQ(f->asInteger(), i);
                // 7 and 300 share no factor, so j visits each field once in a scrambled order: i =
                // 43 gives 301 % 300 = 1. Stable and temporary texts therefore mostly ask for
                // different fields in the same step.
                const int j = (i * 7) % kCampos;
                // The prefix follows the same j % 3 rule as the column names, in lower case, so
                // the text matches column j only if case is ignored.
                const std::string temporario =
                    (j % 3 == 0 ? "campo_de_nome_longo_que_vai_alem_do_comum_" : "campo_") + std::to_string(j);
                db::Field* g = w.findField(temporario);
                ASSERT_NE(g, nullptr) << temporario;
                EXPECT_EQ(g->index(), j);
                // Numbers from 300 to 599 were never declared, so these lookups must miss, also
                // after EXTRA is added.
                EXPECT_EQ(w.findField("CAMPO_" + std::to_string(kCampos + i)), nullptr);
            }
    };
    w.open();
    confere("first opening");
    w.close();
    w.open();
    confere("the same columns again");
    w.close();
    // Another column: the fields are made anew and found again by name.
    const std::uint64_t antes = w.fieldsVersion();
    w.addFieldDef("EXTRA", FieldType::String, 5);
    // The row needs a 301st value for the new column. EXTRA comes last, so the first 300 fields
    // keep their indexes and confere still holds.
    linha.emplace_back("x");
    w.setRows({linha});
    w.open();
    EXPECT_NE(w.fieldsVersion(), antes);
    confere("a column added");
    ASSERT_NE(w.findField("EXTRA"), nullptr);
    EXPECT_EQ(w.findField("EXTRA")->index(), kCampos);
}

// A bookmark names a row, not a position: Bia moves from 2 to 3 when Nova is inserted ahead of
// her, and the bookmark still finds her.
TEST_F(MemFixture, BookmarksFollowTheRowAndSurviveAReopen) {
    t.setRecNo(2);
    const db::Bookmark b = t.bookmark();
    t.first();
    t.insert();   // a new row before the bookmarked one
    t.fieldByName("ID").setAsFloat(9);
    t.fieldByName("NOME").setAsString("Nova");
    t.post();
    t.gotoBookmark(b);
    EXPECT_EQ(t.fieldByName("NOME").asString(), "Bia");

    // Drops the inserted row, so the reopened table holds the original three rows again.
    t.cancelUpdates();
    t.close();
    t.open();
    ASSERT_TRUE(t.bookmarkValid(b));
    t.gotoBookmark(b);
    EXPECT_EQ(t.fieldByName("NOME").asString(), "Bia");
    // Once its row is deleted the bookmark is no longer valid, and going to it throws instead of
    // landing on a neighbour.
    t.remove();
    EXPECT_FALSE(t.bookmarkValid(b));
    EXPECT_THROW(t.gotoBookmark(b), core::Exception);
}

TEST_F(MemFixture, LocateAndLookup) {
    EXPECT_TRUE(t.locate("NOME", Variant("caio"), {.caseInsensitive = true}));
    EXPECT_EQ(t.recNo(), 3);
    // Several key fields are separated by semicolons, with one value for each. A null value
    // matches a null field, so this finds Bia.
    EXPECT_TRUE(t.locate("ID;VALOR", {2, Variant()}));
    EXPECT_EQ(t.recNo(), 2);
    // A failed locate leaves the cursor where it was, on row 2.
    EXPECT_FALSE(t.locate("NOME", Variant("Zé")));
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_TRUE(t.locate("NOME", Variant("Ca"), {.partialKey = true}));
    EXPECT_TRUE(t.locate("ID", Variant("1")));   // text against a number field
    // lookup reads another row's value without moving the cursor, and gives null when no row
    // matches. The record number below is still 1, where the last locate left it.
    EXPECT_EQ(t.lookup("ID", {3}, "NOME").toString(), "Caio");
    EXPECT_TRUE(t.lookup("ID", {7}, "NOME").isNull());
    EXPECT_EQ(t.recNo(), 1);
}

TEST_F(MemFixture, FieldTextsFollowFormatsAndMasks) {
    db::Field& valor = t.fieldByName("VALOR");
    valor.setDisplayFormat("###,###,##0.00");
    t.edit();
    valor.setAsFloat(1234567.5);
    EXPECT_EQ(valor.displayText(), "1.234.567,50");
    // text() is the form meant for typing: it has the decimal comma but no thousands separators,
    // unlike displayText().
    EXPECT_EQ(valor.text(), "1234567,5");
    valor.setText("2,5");
    EXPECT_DOUBLE_EQ(valor.asFloat(), 2.5);
    EXPECT_THROW(valor.setText("abc"), core::ConvertError);
    // An empty text makes the number null. Reading null as a float gives 0, so only isNull() tells
    // it from a real zero.
    valor.setText("");
    EXPECT_TRUE(valor.isNull());
    EXPECT_EQ(valor.asFloat(), 0.0);
    // During an edit oldValue still gives the value from before it, however many times the field
    // was written.
    EXPECT_DOUBLE_EQ(valor.oldValue().toDouble(), 10.5);

    db::Field& nome = t.fieldByName("NOME");
    // The 0 in the mask's second part keeps the literals out of the value: ten digits are stored,
    // and the brackets and dash appear only in the display text.
    nome.setEditMask("(99) 9999-9999;0;_");
    nome.setAsString("5133334444");
    EXPECT_EQ(nome.displayText(), "(51) 3333-4444");
    EXPECT_EQ(nome.text(), "5133334444");
    nome.setAsString("");
    EXPECT_TRUE(nome.isNull());

    db::Field& data = t.fieldByName("DATA");
    EXPECT_EQ(data.displayText(), "15/03/2023");
    // Minutes are written nn, since mm already stands for the month.
    data.setDisplayFormat("dd/mm/yyyy hh:nn");
    data.setAsString("01/02/2024 10:30");
    EXPECT_EQ(data.displayText(), "01/02/2024 10:30");
    EXPECT_EQ(std::string(data.className()), "TDateTimeField");
    // Cancel discards the writes to all three fields at once, and the Field references taken
    // earlier remain usable.
    t.cancel();
    EXPECT_DOUBLE_EQ(valor.asFloat(), 10.5);
}

// Three separate guards are tried: a field write outside an edit, a write to a read-only field
// during an edit, and an edit or insert on a read-only dataset. The cancel between them returns to
// browsing first, so that the last guard is met from there.
TEST_F(MemFixture, WritingNeedsEditStateAndAWritableField) {
    EXPECT_THROW(t.fieldByName("NOME").setAsString("x"), core::Exception);
    t.fieldByName("ID").setReadOnly(true);
    t.edit();
    EXPECT_THROW(t.fieldByName("ID").setAsFloat(5), core::Exception);
    t.cancel();
    t.setReadOnly(true);
    EXPECT_THROW(t.edit(), core::Exception);
    EXPECT_THROW(t.insert(), core::Exception);
}

TEST_F(MemFixture, RequiredFieldsRefuseThePost) {
    t.fieldByName("NOME").setRequired(true);
    t.append();
    t.fieldByName("ID").setAsFloat(4);
    // The refused post keeps the dataset in Insert with ID still filled in, so supplying NOME is
    // enough for the second post to succeed.
    EXPECT_THROW(t.post(), core::Exception);
    EXPECT_EQ(t.state(), DataSetState::Insert);
    t.fieldByName("NOME").setAsString("Davi");
    t.post();
    EXPECT_EQ(t.recordCount(), 4);
    EXPECT_EQ(t.recNo(), 4);
}

// A silent abort in a before-event ends the operation and leaves the state.
struct AbortCase {
    const char* name;
    // A pointer to member picks which event the case hooks, so one test body serves them all.
    db::DataSetEvent db::DataSet::*event;
    std::function<void(db::DataSet&)> operation;
    // The state the test sets up before the operation and expects again after the abort.
    DataSetState stateBefore;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on failure instead
// of the raw bytes of the struct.
void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }

class BeforeEventAbort : public MemFixture, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(BeforeEventAbort, LeavesTheStateAsItWas) {
    const AbortCase& c = GetParam();
    // Moves and edits come before the aborting handler is installed; otherwise the Scroll and Edit
    // cases could stop their own preparation. Row 2 has a neighbour on each side, so a stray move
    // would show in recNo.
    t.setRecNo(2);
    if (c.stateBefore == DataSetState::Edit) {
        t.edit();
        t.fieldByName("NOME").setAsString("Typed");
    }
    t.*(c.event) = [](db::DataSet&) { core::abort(); };
    EXPECT_THROW(c.operation(t), core::Abort);
    EXPECT_EQ(t.state(), c.stateBefore);
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(t.recordCount(), 3);
    // The typed text sits only in the row being edited; nothing was posted, so the update log
    // stays empty.
    EXPECT_FALSE(t.updatesPending());
    if (c.stateBefore == DataSetState::Edit) {
        EXPECT_EQ(t.fieldByName("NOME").asString(), "Typed");
    }
}

// Post and Cancel start from Edit because they end an edit; the others start from Browse. The last
// lambda names each test after its case, so the names must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Events, BeforeEventAbort,
    ::testing::Values(
        AbortCase{"Insert", &db::DataSet::beforeInsert, [](db::DataSet& d) { d.insert(); }, DataSetState::Browse},
        AbortCase{"Edit", &db::DataSet::beforeEdit, [](db::DataSet& d) { d.edit(); }, DataSetState::Browse},
        AbortCase{"Post", &db::DataSet::beforePost, [](db::DataSet& d) { d.post(); }, DataSetState::Edit},
        AbortCase{"Cancel", &db::DataSet::beforeCancel, [](db::DataSet& d) { d.cancel(); }, DataSetState::Edit},
        AbortCase{"Delete", &db::DataSet::beforeDelete, [](db::DataSet& d) { d.remove(); }, DataSetState::Browse},
        AbortCase{"Scroll", &db::DataSet::beforeScroll, [](db::DataSet& d) { d.next(); }, DataSetState::Browse},
        AbortCase{"Close", &db::DataSet::beforeClose, [](db::DataSet& d) { d.close(); }, DataSetState::Browse}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataSetEvents, OpenRunsItsEventsInOrderAndAnAbortedOpenStaysClosed) {
    db::MemTable t;
    t.addFieldDef("A", FieldType::String, 5);
    std::vector<std::string> seen;
    t.beforeOpen = [&](db::DataSet&) { seen.push_back("beforeOpen"); };
    t.afterOpen = [&](db::DataSet&) { seen.push_back("afterOpen"); };
    t.afterScroll = [&](db::DataSet&) { seen.push_back("afterScroll"); };
    // Reading the field here shows that the posted row is still current, with its new value, when
    // afterPost runs.
    t.afterPost = [&](db::DataSet& d) { seen.push_back("afterPost:" + d.fieldByName("A").asString()); };
    t.open();
    t.append();
    t.fieldByName("A").setAsString("x");
    t.post();
    EXPECT_EQ(seen, (std::vector<std::string>{"beforeOpen", "afterOpen", "afterScroll", "afterScroll", "afterPost:x"}));
    t.close();
    t.beforeOpen = [](db::DataSet&) { core::abort(); };
    // An abort in beforeOpen reaches the caller as core::Abort, and the dataset must not be left
    // half open.
    EXPECT_THROW(t.open(), core::Abort);
    EXPECT_FALSE(t.active());
}

TEST(DataSetCalculated, TheEventFillsEveryRowAndFollowsEdits) {
    db::MemTable t;
    t.addFieldDef("QTD", FieldType::Float);
    t.addFieldDef("PRECO", FieldType::Float);
    t.addCalculatedField("TOTAL", FieldType::Float);
    // Rows supply only the two stored columns; TOTAL has no value here and comes from the event.
    t.setRows({{2, 1.5}, {3, Variant()}});
    int calls = 0;
    t.onCalcFields = [&](db::DataSet& d) {
        ++calls;
        // When PRECO is null the handler writes nothing and relies on TOTAL being blank before
        // each call.
        if (!d.fieldByName("PRECO").isNull())
            d.fieldByName("TOTAL").setAsFloat(d.fieldByName("QTD").asFloat() * d.fieldByName("PRECO").asFloat());
    };
    t.open();
    // Opening calculates both rows, one call for each, before either is visited.
    EXPECT_EQ(calls, 2);
    EXPECT_DOUBLE_EQ(t.fieldByName("TOTAL").asFloat(), 3.0);
    t.next();
    EXPECT_TRUE(t.fieldByName("TOTAL").isNull());
    t.edit();
    t.fieldByName("PRECO").setAsFloat(2);
    // Writing PRECO recalculates at once, before the post: 3 * 2 = 6.
    EXPECT_DOUBLE_EQ(t.fieldByName("TOTAL").asFloat(), 6.0);
    t.post();
    EXPECT_DOUBLE_EQ(t.fieldByName("TOTAL").asFloat(), 6.0);
    // PRECO goes back to null and the 6 must not linger, which shows that TOTAL is cleared before
    // it is recalculated.
    t.cancelUpdates();
    EXPECT_TRUE(t.fieldByName("TOTAL").isNull());
    EXPECT_EQ(std::string(t.fieldByName("TOTAL").className()), "TFloatField");
    EXPECT_TRUE(t.fieldByName("TOTAL").isCalculated());
}

TEST_F(MemFixture, UpdateLogKeepsOriginalsUntilCommitOrCancel) {
    t.setRecNo(1);
    t.edit();
    t.fieldByName("NOME").setAsString("Ana Maria");
    t.post();
    t.edit();
    t.fieldByName("NOME").setAsString("Ana Clara");
    t.post();
    EXPECT_EQ(t.updateStatus(), UpdateStatus::Modified);
    // Two posts changed this row, but the original is still the value from before the first, not
    // the one between them.
    EXPECT_EQ(t.fieldByName("NOME").oldValue().toString(), "Ana");
    t.setRecNo(2);
    t.remove();
    EXPECT_EQ(t.recordCount(), 2);
    t.append();
    t.fieldByName("ID").setAsFloat(4);
    t.fieldByName("NOME").setAsString("Davi");
    t.post();
    EXPECT_EQ(t.updateStatus(), UpdateStatus::Inserted);
    // An inserted row has no original, so its old values are null.
    EXPECT_TRUE(t.fieldByName("NOME").oldValue().isNull());
    EXPECT_TRUE(t.updatesPending());
    EXPECT_EQ(names(), (std::vector<std::string>{"Ana Clara", "Caio", "Davi"}));

    t.cancelUpdates();
    EXPECT_FALSE(t.updatesPending());
    // Cancelling restores the changed name, drops Davi and puts Bia back between the other two
    // rather than at the end.
    EXPECT_EQ(names(), (std::vector<std::string>{"Ana", "Bia", "Caio"}));

    t.first();
    t.edit();
    t.fieldByName("NOME").setAsString("Ana Maria");
    t.post();
    t.setRecNo(2);
    t.remove();
    // Commit makes the present rows the new originals: Ana Maria becomes the old value, and the
    // later cancelUpdates brings back neither Ana nor the deleted Bia.
    t.commitUpdates();
    EXPECT_FALSE(t.updatesPending());
    t.first();
    EXPECT_EQ(t.fieldByName("NOME").oldValue().toString(), "Ana Maria");
    t.cancelUpdates();
    EXPECT_EQ(names(), (std::vector<std::string>{"Ana Maria", "Caio"}));
}

TEST_F(MemFixture, RevertRecordUndoesOnlyTheCurrentRow) {
    t.first();
    t.edit();
    t.fieldByName("NOME").setAsString("X");
    t.post();
    t.next();
    t.edit();
    t.fieldByName("NOME").setAsString("Y");
    t.post();
    // Reverts Bia even though her change was already posted, while the posted X in row 1 stays in
    // the log.
    t.revertRecord();
    EXPECT_EQ(t.fieldByName("NOME").asString(), "Bia");
    EXPECT_EQ(names(), (std::vector<std::string>{"X", "Bia", "Caio"}));
}

TEST_F(MemFixture, CommitRecordAcceptsOnlyTheCurrentRow) {
    t.first();
    t.edit();
    t.fieldByName("NOME").setAsString("X");
    t.post();
    t.next();
    t.edit();
    t.fieldByName("NOME").setAsString("Y");   // posted by commitRecord
    t.commitRecord();
    EXPECT_EQ(t.state(), DataSetState::Browse);
    EXPECT_EQ(t.updateStatus(), UpdateStatus::Unmodified);
    EXPECT_EQ(t.fieldByName("NOME").oldValue().toString(), "Y");
    t.first();
    EXPECT_EQ(t.updateStatus(), UpdateStatus::Modified);
    EXPECT_EQ(t.fieldByName("NOME").oldValue().toString(), "Ana");

    // Only row 1 still has something to undo. Y was accepted as the original by commitRecord, so
    // it survives.
    t.cancelUpdates();
    EXPECT_EQ(names(), (std::vector<std::string>{"Ana", "Y", "Caio"}));
    EXPECT_FALSE(t.updatesPending());
}

TEST_F(MemFixture, UndeleteRecordBringsBackOnlyThatRow) {
    t.first();
    t.edit();
    t.fieldByName("NOME").setAsString("Ana B");
    t.post();
    const db::Bookmark ana = t.bookmark();
    t.remove();                                  // deleted after a change
    // With Ana deleted, Bia is now the first row; after her removal the first row is Caio.
    t.first();
    const db::Bookmark bia = t.bookmark();
    t.remove();                                  // deleted untouched
    t.first();
    t.edit();
    t.fieldByName("NOME").setAsString("Caio C");
    t.post();
    t.append();
    t.fieldByName("ID").setAsFloat(4);
    t.fieldByName("NOME").setAsString("Davi");
    t.post();
    const db::Bookmark davi = t.bookmark();
    t.remove();                                  // an inserted row leaves no trace

    int scrolls = 0;
    // Counting starts after the preparation, so only scrolls caused by undeleteRecord are seen.
    t.afterScroll = [&](db::DataSet&) { ++scrolls; };
    // The restored row becomes current, yet no afterScroll is raised.
    ASSERT_TRUE(t.undeleteRecord(bia));
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(t.fieldByName("NOME").asString(), "Bia");
    EXPECT_EQ(t.updateStatus(), UpdateStatus::Unmodified);
    EXPECT_FALSE(t.undeleteRecord(bia));         // no longer deleted
    EXPECT_FALSE(t.undeleteRecord(davi));
    EXPECT_FALSE(t.undeleteRecord(db::Bookmark{}));
    EXPECT_EQ(names(), (std::vector<std::string>{"Bia", "Caio C"}));

    // Ana comes back as she was when deleted, with her posted change and her original both kept,
    // and in her old place ahead of Bia.
    ASSERT_TRUE(t.undeleteRecord(ana));
    EXPECT_EQ(t.fieldByName("NOME").asString(), "Ana B");
    EXPECT_EQ(t.updateStatus(), UpdateStatus::Modified);
    EXPECT_EQ(t.fieldByName("NOME").oldValue().toString(), "Ana");
    EXPECT_EQ(names(), (std::vector<std::string>{"Ana B", "Bia", "Caio C"}));

    t.cancelUpdates();
    EXPECT_EQ(names(), (std::vector<std::string>{"Ana", "Bia", "Caio"}));
}

TEST_F(MemFixture, NavigationPostsAChangedRowAndCancelsAnUntouchedInsert) {
    t.first();
    t.edit();
    t.fieldByName("NOME").setAsString("Ana B");
    // Leaving a changed row posts it without an explicit call.
    t.next();
    EXPECT_EQ(t.state(), DataSetState::Browse);
    t.first();
    EXPECT_EQ(t.fieldByName("NOME").asString(), "Ana B");
    t.append();
    // Nothing was typed in the appended row, so moving away discards it instead of posting a blank
    // record.
    t.first();
    EXPECT_EQ(t.recordCount(), 3);
}

TEST_F(MemFixture, FilterHidesRowsAndEditOnAnEmptyDatasetInserts) {
    t.onFilterRecord = [](db::DataSet& d) { return d.fieldByName("ID").asFloat() >= 2; };
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"Bia", "Caio"}));
    t.setFiltered(false);
    EXPECT_EQ(t.recordCount(), 3);

    db::MemTable empty;
    empty.addFieldDef("A", FieldType::String, 3);
    empty.open();
    EXPECT_TRUE(empty.isEmpty());
    empty.edit();
    EXPECT_EQ(empty.state(), DataSetState::Insert);
    // The cancel ends the insert that edit() began, so remove is called on a dataset with no row
    // at all.
    EXPECT_THROW((empty.cancel(), empty.remove()), core::Exception);
}

// A data-aware party that records what it was told.
class Recorder : public db::DataLink {
public:
    std::vector<std::string> events;
    // Plays the part of a control handing over its text at the last moment: it runs inside
    // updateData, before the row is stored.
    std::function<void()> pending;

protected:
    void activeChanged() override { events.push_back(active() ? "active" : "inactive"); }
    void dataSetChanged() override { events.push_back("data"); }
    // A null field means the change is not tied to a single field, and is noted as *.
    void recordChanged(db::Field* f) override { events.push_back("record:" + (f ? f->fieldName() : std::string("*"))); }
    void dataSetScrolled() override { events.push_back("scroll"); }
    // DataLink::dispatchState calls this only when the editing flag differs from the one last
    // told, so repeated state events add no entry.
    void editingChanged() override { events.push_back(editing() ? "editing" : "browsing"); }
    void updateData() override {
        events.push_back("update");
        if (pending) pending();
    }
};

TEST_F(MemFixture, DataSourceTellsItsLinksAndAutoEditsForThem) {
    db::DataSource ds("DS_T", &t);
    Recorder link;
    link.setDataSource(&ds);
    std::vector<std::string> changes;
    ds.onDataChange = [&](db::DataSource&, db::Field* f) { changes.push_back(f ? f->fieldName() : "*"); };
    int stateChanges = 0;
    ds.onStateChange = [&](db::DataSource&) { ++stateChanges; };
    // setDataSource calls activeChanged itself, so the link already holds one entry, removed here.
    link.events.clear();

    t.next();
    // The link asks its source, which puts the dataset in Edit because AutoEdit is on and the
    // state is Browse.
    ASSERT_TRUE(link.edit());   // AutoEdit
    EXPECT_EQ(t.state(), DataSetState::Edit);
    t.fieldByName("VALOR").setAsFloat(1);
    link.pending = [&] { t.fieldByName("NOME").setAsString("typed in the control"); };
    t.post();
    EXPECT_EQ(t.fieldByName("NOME").asString(), "typed in the control");
    // next gives scroll, edit gives editing and the write gives record:VALOR. The post first asks
    // for pending data, whose write adds record:NOME, then returns to browsing and announces the
    // rows.
    EXPECT_EQ(link.events, (std::vector<std::string>{"scroll", "editing", "record:VALOR", "update",
                                                     "record:NOME", "browsing", "data"}));
    EXPECT_EQ(changes, (std::vector<std::string>{"*", "VALOR", "NOME", "*"}));
    // One change from Browse to Edit and one back; the field writes do not count.
    EXPECT_EQ(stateChanges, 2);

    ds.setAutoEdit(false);
    link.pending = nullptr;
    // Without AutoEdit the source starts no edit and just reports whether one is under way, here
    // none.
    EXPECT_FALSE(link.edit());
    EXPECT_EQ(t.state(), DataSetState::Browse);

    link.events.clear();
    t.disableControls();
    t.next();
    t.prior();
    EXPECT_TRUE(link.events.empty());
    // Moves made while controls are disabled are not replayed; enabling them sends a single notice
    // that the data changed.
    t.enableControls();
    EXPECT_EQ(link.events, (std::vector<std::string>{"data"}));
    t.close();
    EXPECT_EQ(link.events.back(), "inactive");
}

TEST_F(MemFixture, PeekRowReadsARowInPlace) {
    db::DataSource ds("DS_T", &t);
    Recorder link;
    link.setDataSource(&ds);
    int scrolls = 0;
    // Both events receive a copy of one lambda that counts into the same variable, so a scroll
    // noticed before or after would show.
    t.beforeScroll = t.afterScroll = [&](db::DataSet&) { ++scrolls; };
    t.setRecNo(2);
    scrolls = 0;
    t.edit();
    t.fieldByName("NOME").setAsString("typed");
    link.events.clear();

    std::vector<std::string> seen;
    for (int n = 1; n <= 3; ++n) t.peekRow(n, [&] { seen.push_back(t.fieldByName("NOME").asString()); });
    // Row 2 reads as Bia, not as the typed text: peeking gives the stored row even for the one
    // being edited.
    EXPECT_EQ(seen, (std::vector<std::string>{"Ana", "Bia", "Caio"}));
    // Writes are refused while peeking although the dataset is in Edit; otherwise they could reach
    // a row that is not current.
    t.peekRow(3, [&] { EXPECT_THROW(t.fieldByName("NOME").setAsString("no"), core::Exception); });
    // Valid row numbers run from 1 to the record count, so both 4 and 0 throw.
    EXPECT_THROW(t.peekRow(4, [] {}), core::Exception);
    EXPECT_THROW(t.peekRow(0, [] {}), core::Exception);

    EXPECT_EQ(t.state(), DataSetState::Edit);
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(t.fieldByName("NOME").asString(), "typed");
    EXPECT_EQ(scrolls, 0);
    EXPECT_TRUE(link.events.empty());

    // The bookmark taken while peeking names the peeked row; outside it the current one.
    db::Bookmark third;
    t.peekRow(3, [&] { third = t.bookmark(); });
    t.post();
    EXPECT_EQ(t.recNo(), 2);
    t.gotoBookmark(third);
    EXPECT_EQ(t.fieldByName("NOME").asString(), "Caio");
    t.setRecNo(2);

    // Hidden rows are skipped as recNo skips them.
    t.onFilterRecord = [](db::DataSet& d) { return d.fieldByName("ID").asFloat() != 1; };
    t.setFiltered(true);
    seen.clear();
    // With Ana hidden the visible rows are Bia and Caio, so number 2 is Caio.
    t.peekRow(2, [&] { seen.push_back(t.fieldByName("NOME").asString()); });
    EXPECT_EQ(seen, (std::vector<std::string>{"Caio"}));
}

TEST_F(MemFixture, DataSourceTellsItsObserversOfItsEnd) {
    std::vector<std::string> heard;
    auto ds = std::make_unique<db::DataSource>("DS_T", &t);
    ds->addObserver([&](db::DataEvent, db::Field*) { heard.push_back("event"); }, [&] { heard.push_back("gone"); });
    const int removed = ds->addObserver([](db::DataEvent, db::Field*) {}, [&] { heard.push_back("removed"); });
    ds->addObserver([](db::DataEvent, db::Field*) {});   // asks for no notice
    // Removes the observer's end notice along with its event handler, so "removed" must never be
    // heard.
    ds->removeObserver(removed);
    t.next();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "event"), static_cast<long>(heard.size()));
    heard.clear();
    // The destructor clears the event observers first, then calls the end notices, and only then
    // lets go of the dataset. The events of that last step reach no observer, which leaves gone as
    // the single entry.
    ds.reset();
    EXPECT_EQ(heard, (std::vector<std::string>{"gone"}));
    t.next();   // the dataset no longer knows the source
    EXPECT_EQ(heard.size(), 1u);
}

// The blocks datasets, fields and their bookkeeping are made of: each holds
// its own bytes whatever its size, also when it was taken in one thread and
// given back in another, and datasets made in a thread outlive it.
TEST(RecycledBlocks, HoldTheirBytesApartAcrossSizesAndThreads) {
    // Includes zero and sizes just on and beyond 16 and 4096, where rounding a size wrongly would
    // let blocks overlap.
    const std::size_t sizes[] = {0, 1, 15, 16, 17, 64, 100, 368, 1024, 1568, 4096, 4097, 10000};
    std::vector<std::pair<unsigned char*, std::size_t>> held;
    auto fill = [](unsigned char* p, std::size_t n, unsigned char v) { std::memset(p, v, n); };
    auto intact = [](const unsigned char* p, std::size_t n, unsigned char v) {
        return std::all_of(p, p + n, [v](unsigned char c) { return c == v; });
    };
    // Later rounds ask for the same sizes again, so they can receive blocks given back before,
    // including those returned by the finished thread.
    for (int round = 0; round < 3; ++round) {
        // 13 sizes taken three times make 39 blocks, so the fill values run from 1 to 39 without
        // wrapping and no two blocks of a round share one.
        unsigned char v = 1;
        for (const std::size_t n : sizes)
            for (int k = 0; k < 3; ++k) {
                auto* p = static_cast<unsigned char*>(db::detail::takeRecycled(n));
                ASSERT_NE(p, nullptr);
                fill(p, n, v);
                held.emplace_back(p, n);
                ++v;
            }
        v = 1;
        // Checked only after all blocks are filled: if two overlapped, the later fill would have
        // changed the earlier one's bytes.
        for (const auto& [p, n] : held) EXPECT_TRUE(intact(p, n, v++)) << n;
        // Half given back here, half in a thread of its own (which ends after).
        const std::size_t half = held.size() / 2;
        std::thread other([&] {
            // Each block goes back with the size it was taken with. Of the 39 blocks, this thread
            // returns 20 and the main one 19.
            for (std::size_t i = half; i < held.size(); ++i) db::detail::giveRecycled(held[i].first, held[i].second);
        });
        other.join();
        for (std::size_t i = 0; i < half; ++i) db::detail::giveRecycled(held[i].first, held[i].second);
        held.clear();
    }

    std::unique_ptr<db::MemTable> made;
    std::thread maker([&] {
        made = std::make_unique<db::MemTable>("Feita");
        made->addFieldDef("ID", FieldType::Float);
        made->addFieldDef("NOME", FieldType::String, 40);
        made->setRows({{1, "Ana"}, {2, "Bia"}});
        made->open();
    });
    // The join makes the table built in the other thread visible here, and that thread has ended
    // before the table is read and destroyed.
    maker.join();
    made->last();
    EXPECT_EQ(made->fieldByName("NOME").asString(), "Bia");
    made.reset();
}

} // namespace
