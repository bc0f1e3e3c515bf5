#include "ui/data/dbcontrols.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/errors.h"
#include "db/memtable.h"
#include "ui/application.h"
#include "ui/data/rows.h"
#include "ui/form.h"
#include "ui/testing/scripted_backend.h"

namespace {

using core::Variant;

// A form with a data source over a small table of suppliers.
class DataControls : public ::testing::Test {
public:
    ui::Application app;
    ui::testing::ScriptedBackend ui;
    ui::Form* form = new ui::Form(&app);
    db::MemTable table{"Q_Fornecedor"};
    db::DataSource source{"DS_Fornecedor", &table};

    void SetUp() override {
        form->setName("F_Teste");
        table.addFieldDef("CODIGO", db::FieldType::Float);
        table.addFieldDef("NOME", db::FieldType::String, 40);
        table.addFieldDef("ATIVO", db::FieldType::String, 1);
        table.addFieldDef("DATA", db::FieldType::DateTime);
        table.addFieldDef("VALOR", db::FieldType::Float);
        table.setRows({
            {Variant(1.0), Variant("ACME"), Variant("S"), Variant::dateTime(core::encodeDate(2024, 3, 1)), Variant(10.5)},
            {Variant(2.0), Variant("BETA"), Variant("N"), Variant(), Variant(2.0)},
        });
        table.open();
    }
    // The controls go before the data they show (and the handlers' captures).
    void TearDown() override { form->free(); }

    template <class T>
    T* add(const std::string& name, ui::Form* on = nullptr) {
        ui::Form* f = on ? on : form;
        auto* c = new T(f);
        c->setName(name);
        c->setParent(f);
        return c;
    }
    template <class T>
    T* bound(const std::string& name, const std::string& field) {
        auto* c = add<T>(name);
        c->setDataSource(&source);
        c->setDataField(field);
        return c;
    }
    // A second control to take the focus away.
    ui::Edit* other() {
        if (auto* e = form->find<ui::Edit>("Outro")) return e;
        return add<ui::Edit>("Outro");
    }
};

TEST_F(DataControls, EditShowsTheFieldAndWritesTypedTextWhenTheFocusLeaves) {
    auto* e = bound<ui::data::DBEdit>("DBEdit1", "NOME");
    ui::Edit* out = other();
    EXPECT_EQ(e->text(), "ACME");
    form->showModeless();
    e->setFocus();
    e->selectAll();
    form->typeText("ZETA");
    EXPECT_EQ(table.state(), db::DataSetState::Edit);   // AutoEdit on the first key
    EXPECT_EQ(table.fieldByName("NOME").asString(), "ACME");   // not yet: the focus is still there
    out->setFocus();
    EXPECT_EQ(table.fieldByName("NOME").asString(), "ZETA");
    table.post();
    EXPECT_EQ(table.fieldByName("NOME").asString(), "ZETA");
}

// A field with an edit mask shows in a bound edit once masked, focused or
// not, and the typed digits reach the field as the mask keeps them.
TEST_F(DataControls, MaskedFieldShowsMaskedOnceInTheEdit) {
    struct Caso {
        const char* mascara;
        const char* valor;
        const char* mostrado;
    };
    const Caso casos[] = {
        {"99-9999-99.999.999/9999-99;0;_", "35240412345678000199", "35-2404-12.345.678/0001-99"},
        {"(99) 9999-9999;0;_", "5133", "(51) 33__-____"},
        {"999.999.999-99;1;_", "123.456.789-09", "123.456.789-09"},
    };
    auto* e = bound<ui::data::DBEdit>("DBEdit1", "NOME");
    ui::Edit* out = other();
    form->showModeless();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mascara);
        table.edit();
        table.fieldByName("NOME").setAsString(c.valor);
        table.fieldByName("NOME").setEditMask(c.mascara);
        EXPECT_EQ(table.fieldByName("NOME").displayText(), c.mostrado);
        EXPECT_EQ(e->editText(), c.mostrado);
        e->setFocus();
        EXPECT_EQ(e->editText(), c.mostrado);
        out->setFocus();
        EXPECT_EQ(e->editText(), c.mostrado);
        EXPECT_EQ(table.fieldByName("NOME").asString(), c.valor);
        table.cancel();
    }
}

TEST_F(DataControls, EscapeDropsTheTypedText) {
    auto* e = bound<ui::data::DBEdit>("DBEdit1", "NOME");
    ui::Edit* out = other();
    form->showModeless();
    e->setFocus();
    e->selectAll();
    form->typeText("XX");
    form->pressKey(ui::VK_ESCAPE);
    EXPECT_EQ(e->text(), "ACME");
    out->setFocus();
    EXPECT_EQ(table.fieldByName("NOME").asString(), "ACME");
    EXPECT_FALSE(table.modified());
}

TEST_F(DataControls, PostTakesThePendingTextOfTheFocusedEdit) {
    auto* e = bound<ui::data::DBEdit>("DBEdit1", "NOME");
    form->showModeless();
    e->setFocus();
    e->selectAll();
    form->typeText("NOVO");
    table.post();
    EXPECT_EQ(table.fieldByName("NOME").asString(), "NOVO");
}

TEST_F(DataControls, FieldChangedByCodeShowsAtOnceAndFiresChange) {
    auto* e = bound<ui::data::DBEdit>("DBEdit1", "NOME");
    std::vector<std::string> seen;
    e->OnChange = [&](ui::Component*) { seen.push_back(e->text()); };
    table.edit();
    table.fieldByName("NOME").setAsString("GAMA");
    EXPECT_EQ(e->text(), "GAMA");
    table.next();
    EXPECT_EQ(e->text(), "BETA");
    EXPECT_EQ(seen, (std::vector<std::string>{"GAMA", "BETA"}));
}

TEST_F(DataControls, TypingIsRefusedWhenTheFieldCannotChange) {
    struct Case {
        const char* what;
        void (*setup)(DataControls&, ui::data::DBEdit&);
    };
    const Case cases[] = {
        {"read-only field", [](DataControls& t, ui::data::DBEdit&) { t.table.fieldByName("NOME").setReadOnly(true); }},
        {"read-only dataset", [](DataControls& t, ui::data::DBEdit&) { t.table.setReadOnly(true); }},
        {"read-only control", [](DataControls&, ui::data::DBEdit& e) { e.setReadOnly(true); }},
        {"no AutoEdit in browse", [](DataControls& t, ui::data::DBEdit&) { t.source.setAutoEdit(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table.fieldByName("NOME").setReadOnly(false);
        table.setReadOnly(false);
        source.setAutoEdit(true);
        auto* e = new ui::data::DBEdit(form);
        e->setParent(form);
        e->setDataSource(&source);
        e->setDataField("NOME");
        c.setup(*this, *e);
        form->showModeless();
        e->setFocus();
        form->typeText("Q");
        e->setText("por código");
        EXPECT_EQ(e->text(), "ACME");
        EXPECT_EQ(table.state(), db::DataSetState::Browse);
        e->free();
    }
}

TEST_F(DataControls, AConversionErrorKeepsTheFocusAndTheText) {
    auto* e = bound<ui::data::DBEdit>("DBEdit1", "VALOR");
    ui::Edit* out = other();
    form->showModeless();
    e->setFocus();
    e->selectAll();
    form->typeText("abc");
    EXPECT_THROW(form->setActiveControl(out), core::Exception);
    EXPECT_TRUE(e->focused());
    EXPECT_EQ(e->text(), "abc");
    EXPECT_DOUBLE_EQ(table.fieldByName("VALOR").asFloat(), 10.5);
}

TEST_F(DataControls, ExitHandlerCanBeRunOnDemandAfterTheTextIsHanded) {
    // What a detail screen does before saving: the focused edit's exit
    // handler is detached, the focus taken off, and the handler run once.
    auto* e = bound<ui::data::DBEdit>("DBEdit1", "NOME");
    std::string seenInHandler;
    e->OnExit = [&](ui::Component*) { seenInHandler = table.fieldByName("NOME").asString(); };
    form->showModeless();
    e->setFocus();
    e->selectAll();
    form->typeText("SIGMA");
    auto handler = e->OnExit.detach();
    form->setActiveControl(nullptr);
    EXPECT_EQ(table.fieldByName("NOME").asString(), "SIGMA");
    EXPECT_EQ(seenInHandler, "");
    handler(e);
    e->OnExit.attach(handler);
    EXPECT_EQ(seenInHandler, "SIGMA");
}

TEST_F(DataControls, CheckBoxMapsItsValuesAndClicksWhenTheFieldChanges) {
    auto* c = bound<ui::data::DBCheckBox>("DBCheckBox1", "ATIVO");
    c->setValueChecked("S");
    c->setValueUnchecked("N");
    int clicks = 0;
    c->OnClick = [&](ui::Component*) { ++clicks; };
    EXPECT_TRUE(c->checked());
    table.next();   // "N"
    EXPECT_FALSE(c->checked());
    EXPECT_EQ(clicks, 1);
    form->showModeless();
    c->setFocus();
    c->toggle();   // the user ticks it
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(table.fieldByName("ATIVO").asString(), "S");
    table.cancel();
    EXPECT_FALSE(c->checked());
    EXPECT_EQ(clicks, 3);
    // An unknown value shows unchecked; lists with several values match any.
    c->setValueChecked("1;S;s");
    table.first();
    EXPECT_TRUE(c->checked());
}

TEST_F(DataControls, RadioGroupStandsForItsValues) {
    auto* r = bound<ui::data::DBRadioGroup>("DBRadioGroup1", "ATIVO");
    r->items().assign({"Ativo", "Inativo"});
    r->values().assign({"S", "N"});
    int clicks = 0, changes = 0;
    r->OnClick = [&](ui::Component*) { ++clicks; };
    r->OnChange = [&](ui::Component*) { ++changes; };
    EXPECT_EQ(r->itemIndex(), 0);
    table.next();
    EXPECT_EQ(r->itemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(changes, 1);
    form->showModeless();
    EXPECT_TRUE(r->chooseItem(0));
    EXPECT_EQ(table.fieldByName("ATIVO").asString(), "S");
    r->setReadOnly(true);
    r->chooseItem(1);
    EXPECT_EQ(r->itemIndex(), 0);
}

TEST_F(DataControls, LookupComboListsAnotherDatasetAndWritesTheKey) {
    db::MemTable empresas("Q_Empresa");
    empresas.addFieldDef("CODIGO_EMPRESA", db::FieldType::Float);
    empresas.addFieldDef("RAZAO_SOCIAL", db::FieldType::String, 60);
    empresas.setRows({{Variant(1.0), Variant("MATRIZ LTDA")}, {Variant(2.0), Variant("FILIAL SA")}});
    empresas.open();
    db::DataSource dsEmpresa("DSEmpresa", &empresas);

    auto* l = bound<ui::data::DBLookupComboBox>("DBLookupComboBox1", "CODIGO");
    l->setListSource(&dsEmpresa);
    l->setKeyField("CODIGO_EMPRESA");
    l->setListField("RAZAO_SOCIAL");
    int clicks = 0;
    l->OnClick = [&](ui::Component*) { ++clicks; };
    EXPECT_EQ(l->items().count(), 2);
    EXPECT_EQ(l->text(), "MATRIZ LTDA");
    table.next();
    EXPECT_EQ(l->text(), "FILIAL SA");
    EXPECT_EQ(empresas.recNo(), 1);   // listing moved nothing for good

    form->showModeless();
    ASSERT_TRUE(l->selectText("MATRIZ LTDA"));
    EXPECT_DOUBLE_EQ(table.fieldByName("CODIGO").asFloat(), 1.0);
    EXPECT_EQ(l->keyValue().toDouble(), 1.0);
    EXPECT_EQ(clicks, 1);

    // A key not in the list shows nothing; the list follows its dataset.
    table.fieldByName("CODIGO").setAsFloat(9);
    EXPECT_EQ(l->itemIndex(), -1);
    empresas.append();
    empresas.fieldByName("CODIGO_EMPRESA").setAsFloat(9);
    empresas.fieldByName("RAZAO_SOCIAL").setAsString("NOVA");
    empresas.post();
    EXPECT_EQ(l->items().count(), 3);
    EXPECT_EQ(l->text(), "NOVA");
}

TEST_F(DataControls, UnboundLookupComboKeepsItsKeyValue) {
    db::MemTable empresas("Q_Empresa");
    empresas.addFieldDef("CODIGO_EMPRESA", db::FieldType::Float);
    empresas.addFieldDef("RAZAO_SOCIAL", db::FieldType::String, 60);
    empresas.setRows({{Variant(1.0), Variant("MATRIZ LTDA")}, {Variant(2.0), Variant("FILIAL SA")}});
    db::DataSource dsEmpresa("DSEmpresa", &empresas);
    auto* l = add<ui::data::DBLookupComboBox>("Combo_Empresa");
    l->setListSource(&dsEmpresa);
    l->setKeyField("CODIGO_EMPRESA");
    l->setListField("RAZAO_SOCIAL");
    l->setKeyValue(2.0);
    EXPECT_EQ(l->items().count(), 0);   // closed list
    empresas.open();
    EXPECT_EQ(l->text(), "FILIAL SA");
    l->selectItem(0);
    EXPECT_EQ(l->keyValue().toDouble(), 1.0);
    EXPECT_EQ(table.state(), db::DataSetState::Browse);
}

TEST_F(DataControls, ControlsCanBeReboundAtRunTime) {
    auto* e = bound<ui::data::DBEdit>("DBEdit1", "NOME");
    e->setDataField("CODIGO");
    EXPECT_EQ(e->text(), "1");

    db::MemTable outra("Q_Outra");
    outra.addFieldDef("CODIGO", db::FieldType::Float);
    outra.setRows({{Variant(77.0)}});
    outra.open();
    db::DataSource dsOutra("DS_Outra", &outra);
    e->setDataSource(&dsOutra);
    EXPECT_EQ(e->text(), "77");
    table.next();   // the old source no longer moves it
    EXPECT_EQ(e->text(), "77");

    // The source itself pointed at another dataset.
    source.setDataSet(&outra);
    e->setDataSource(&source);
    EXPECT_EQ(e->text(), "77");
    e->setDataSource(nullptr);
    EXPECT_EQ(e->text(), "");   // unbound, it shows nothing
    source.setDataSet(&table);
}

TEST_F(DataControls, ControlsOfOneFormEditTheDataSourceOfAnother) {
    // The list screen owns the dataset; the detail screen's edits are bound to its source.
    auto* detail = new ui::Form(&app);
    detail->setName("F_Detalhe");
    auto* nome = add<ui::data::DBEdit>("DBEdit1", detail);
    auto* ativo = add<ui::data::DBCheckBox>("DBCheckBox1", detail);
    nome->setDataSource(&source);
    nome->setDataField("NOME");
    ativo->setDataSource(&source);
    ativo->setDataField("ATIVO");
    ativo->setValueChecked("S");
    ativo->setValueUnchecked("N");

    ui.onModal("F_Detalhe").focus("DBEdit1").press(ui::VK_END).type("DBEdit1", "-X").check("DBCheckBox1", false).click("DBCheckBox1").verify([&](ui::Form&) {
        EXPECT_EQ(table.fieldByName("NOME").asString(), "ACME-X");
    }).modalResult(ui::mrOk);
    table.edit();
    EXPECT_EQ(detail->showModal(), ui::mrOk);
    nome->updateRecord();
    table.post();
    EXPECT_EQ(table.fieldByName("NOME").asString(), "ACME-X");
    EXPECT_EQ(table.fieldByName("ATIVO").asString(), "S");   // unticked, then clicked again
    detail->free();
}

// A focused edit shows the field's edit text only where the user may type:
// a read-only control or field keeps showing the display text.
TEST_F(DataControls, AFocusedEditShowsTheEditTextOnlyWhenItMayEdit) {
    table.fieldByName("VALOR").setDisplayFormat(",0.00");
    table.edit();
    table.fieldByName("VALOR").setAsFloat(1228.65984);
    struct Case {
        const char* what;
        bool controlReadOnly, fieldReadOnly;
        const char* focused;
    } cases[] = {{"editable", false, false, "1228,65984"},
                 {"read-only control", true, false, "1.228,66"},
                 {"read-only field", false, true, "1.228,66"}};
    form->showModeless();
    ui::Edit* out = other();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* e = bound<ui::data::DBEdit>("DBEditValor", "VALOR");
        e->setReadOnly(c.controlReadOnly);
        table.fieldByName("VALOR").setReadOnly(c.fieldReadOnly);
        EXPECT_EQ(e->text(), "1.228,66");
        e->setFocus();
        EXPECT_EQ(e->text(), c.focused);
        out->setFocus();
        EXPECT_EQ(e->text(), "1.228,66");
        table.fieldByName("VALOR").setReadOnly(false);
        e->free();
    }
    table.cancel();
}

// A data-bound text shows the field as stored: an "&" is no accelerator.
TEST_F(DataControls, ATextShowsAnAmpersandAsStored) {
    table.edit();
    table.fieldByName("NOME").setAsString("Zanella & Cardoso");
    auto* t = bound<ui::data::DBText>("DBText1", "NOME");
    EXPECT_EQ(t->caption(), "Zanella & Cardoso");
    EXPECT_FALSE(t->showAccelChar());
    table.cancel();
}

TEST_F(DataControls, DateAndCalculatorEdits) {
    auto* d = bound<ui::data::DBDateEdit>("DBDateEdit1", "DATA");
    auto* v = bound<ui::data::CxDBCalcEdit>("cxDBCalcEdit1", "VALOR");
    ui::Edit* out = other();
    v->setDisplayFormat(",0.00");
    EXPECT_EQ(d->text(), "01/03/2024");
    EXPECT_EQ(v->text(), "10,50");
    form->showModeless();
    d->setFocus();
    d->selectAll();
    form->typeText("15042024");
    v->setFocus();
    EXPECT_DOUBLE_EQ(table.fieldByName("DATA").asDateTime(), core::encodeDate(2024, 4, 15));
    v->selectAll();
    form->typeText("1x234,5");
    out->setFocus();
    EXPECT_DOUBLE_EQ(table.fieldByName("VALOR").asFloat(), 1234.5);
    EXPECT_EQ(v->text(), "1.234,50");
    table.post();
    table.next();
    EXPECT_TRUE(d->empty());
}

TEST_F(DataControls, TextAndComboFollowTheirFields) {
    auto* t = bound<ui::data::DBText>("DBText1", "NOME");
    auto* c = bound<ui::data::DBComboBox>("DBComboBox1", "ATIVO");
    c->items().assign({"S", "N"});
    c->setStyle(ui::ComboBox::Style::DropDownList);
    EXPECT_EQ(t->caption(), "ACME");
    table.next();
    EXPECT_EQ(t->caption(), "BETA");
    EXPECT_EQ(c->text(), "N");
    form->showModeless();
    c->setFocus();
    c->selectItem(0);
    other()->setFocus();
    EXPECT_EQ(table.fieldByName("ATIVO").asString(), "S");
    table.close();
    EXPECT_EQ(t->caption(), "");
    EXPECT_EQ(c->text(), "");
}

// The controls make their texts when they are read, not at each change of
// the rows: whatever reads them after a change (the control's own getters,
// the edit's selection, a masked edit's texts) finds the current row's text.
TEST_F(DataControls, EveryReaderOfAControlFindsTheCurrentRowsText) {
    struct Caso {
        const char* passo;
        void (*faz)(DataControls&);
        const char* nome;    // the NOME edit and text
        const char* valor;   // the VALOR calculator edit (",0.00")
    };
    const Caso casos[] = {
        {"next", [](DataControls& t) { t.table.next(); }, "BETA", "2,00"},
        {"prior", [](DataControls& t) { t.table.prior(); }, "ACME", "10,50"},
        {"field written",
         [](DataControls& t) {
             t.table.edit();
             t.table.fieldByName("NOME").setAsString("GAMA");
             t.table.fieldByName("VALOR").setAsFloat(1234.5);
         },
         "GAMA", "1.234,50"},
        {"posted", [](DataControls& t) { t.table.post(); }, "GAMA", "1.234,50"},
        {"edited and cancelled",
         [](DataControls& t) {
             t.table.edit();
             t.table.fieldByName("NOME").setAsString("DELTA");
             t.table.cancel();
         },
         "GAMA", "1.234,50"},
        {"closed", [](DataControls& t) { t.table.close(); }, "", ""},
        {"opened", [](DataControls& t) { t.table.open(); }, "ACME", "10,50"},
    };
    auto* e = bound<ui::data::DBEdit>("DBEdit1", "NOME");
    auto* t = bound<ui::data::DBText>("DBText1", "NOME");
    auto* v = bound<ui::data::CxDBCalcEdit>("cxDBCalcEdit1", "VALOR");
    v->setDisplayFormat(",0.00");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.passo);
        c.faz(*this);
        // The selection and the length come first: they too are of the new text.
        EXPECT_EQ(e->selStart(), 0);
        EXPECT_EQ(e->textLength(), static_cast<int>(std::string(c.nome).size()));
        EXPECT_EQ(e->editText(), c.nome);
        EXPECT_EQ(e->caption(), c.nome);
        EXPECT_EQ(e->text(), c.nome);
        EXPECT_EQ(t->caption(), c.nome);
        EXPECT_EQ(v->text(), c.valor);
    }
}

// A grid reading other rows in place makes the fields read those rows for a
// while: a control that waits to show its field shows the current row's,
// whether it is read during the reading or after it.
TEST_F(DataControls, RowsReadInPlaceLeaveAWaitingControlOnTheCurrentRow) {
    auto* e = bound<ui::data::DBEdit>("DBEdit1", "NOME");
    auto* t = bound<ui::data::DBText>("DBText1", "NOME");
    table.next();
    std::string lido, rotulo, campo;
    ASSERT_TRUE(ui::data::readDisplayRow(table, 1, [&] {
        campo = table.fieldByName("NOME").asString();
        lido = e->text();
        rotulo = t->caption();
    }));
    EXPECT_EQ(campo, "ACME");
    EXPECT_EQ(lido, "BETA");
    EXPECT_EQ(rotulo, "BETA");
    EXPECT_EQ(e->text(), "BETA");
    EXPECT_EQ(t->caption(), "BETA");
}

// What follows a control (the renderer's peer, which shows the text when it
// comes) hears "Text" once per change after the text it read, and reads the
// new text then; the text made for it tells nobody again.
TEST_F(DataControls, AnObserverHearsEachChangeOnceAndReadsTheNewText) {
    auto* e = bound<ui::data::DBEdit>("DBEdit1", "NOME");
    struct Sonda : ui::Observer {
        ui::data::DBEdit* edit = nullptr;
        std::vector<std::string> vistos;
        void propertyChanged(ui::Component&, ui::Property p) override {
            if (p == ui::prop::Text) vistos.push_back(edit->text());
        }
    } sonda;
    sonda.edit = e;
    e->addObserver(&sonda);
    EXPECT_EQ(e->text(), "ACME");
    table.next();
    table.edit();
    table.fieldByName("NOME").setAsString("GAMA");
    table.post();
    table.prior();
    e->removeObserver(&sonda);
    EXPECT_EQ(sonda.vistos, (std::vector<std::string>{"BETA", "GAMA", "ACME"}));
}

// A field that takes a mask, or another dataset under the source, while a
// control waits: the control shows the field as it is bound then.
TEST_F(DataControls, AWaitingControlFollowsAMaskOrADatasetThatCameMeanwhile) {
    auto* e = bound<ui::data::DBEdit>("DBEdit1", "NOME");
    table.edit();
    table.fieldByName("NOME").setAsString("5133");
    table.fieldByName("NOME").setEditMask("(99) 9999-9999;0;_");
    EXPECT_EQ(e->editText(), "(51) 33__-____");
    table.cancel();
    table.fieldByName("NOME").setEditMask("");
    db::MemTable outra{"Q_Outra"};
    outra.addFieldDef("NOME", db::FieldType::String, 40);
    outra.setRows({{Variant("OUTRA")}});
    outra.open();
    table.next();
    source.setDataSet(&outra);
    EXPECT_EQ(e->text(), "OUTRA");
    source.setDataSet(&table);
    EXPECT_EQ(e->text(), "BETA");
}

TEST_F(DataControls, ClassNamesAreThePlatforms) {
    struct Case {
        ui::Component* c;
        const char* name;
        const char* base;
    };
    const Case cases[] = {
        {new ui::data::DBEdit(form), "TDBEdit", "TCustomEdit"},
        {new ui::data::DBMemo(form), "TDBMemo", "TCustomMemo"},
        {new ui::data::DBCheckBox(form), "TDBCheckBox", "TCheckBox"},
        {new ui::data::DBLookupComboBox(form), "TDBLookupComboBox", "TWinControl"},
        {new ui::data::CxDBDateEdit(form), "TcxDBDateEdit", "TCustomMaskEdit"},
        {new ui::data::CxDBCalcEdit(form), "TcxDBCalcEdit", "TCustomEdit"},
        {new ui::data::CxDBRadioGroup(form), "TcxDBRadioGroup", "TRadioGroup"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.c->className(), c.name);
        EXPECT_TRUE(c.c->inheritsFrom(c.base)) << c.name;
    }
    // The toolkit's edits are not the window library's data-aware edits.
    EXPECT_FALSE(cases[4].c->inheritsFrom("TDBDateEdit"));
    EXPECT_FALSE(cases[5].c->inheritsFrom("TDBEdit"));
}

} // namespace

namespace {

// Data sources often belong to another screen or a data module: controls,
// grids and views must survive them going first.
TEST(DataLifetime, ControlsOutliveTheirSources) {
    ui::Application app;
    ui::testing::ScriptedBackend ui;
    auto* form = new ui::Form(&app);
    auto table = std::make_unique<db::MemTable>("Q");
    table->addFieldDef("CODIGO", db::FieldType::Float);
    table->setRows({{core::Variant(1.0)}});
    table->open();
    auto source = std::make_unique<db::DataSource>("DS", table.get());
    auto* edit = new ui::data::DBEdit(form);
    edit->setDataSource(source.get());
    edit->setDataField("CODIGO");
    auto* lookup = new ui::data::DBLookupComboBox(form);
    lookup->setListSource(source.get());
    lookup->setKeyField("CODIGO");
    EXPECT_EQ(lookup->items().count(), 1);
    EXPECT_EQ(edit->text(), "1");
    source.reset();
    EXPECT_EQ(edit->dataSource(), nullptr);
    EXPECT_EQ(lookup->listSource(), nullptr);
    EXPECT_EQ(edit->field(), nullptr);
    // A source whose dataset goes first.
    source = std::make_unique<db::DataSource>("DS2", table.get());
    edit->setDataSource(source.get());
    table.reset();
    EXPECT_EQ(edit->field(), nullptr);
    form->free();
}

} // namespace

namespace {

// A field link finds its field once per opening; a write to a field reaches
// only the links of that field (and every whole-row change reaches all).
TEST(FieldLinks, KeepTheirFieldUntilTheFieldsChangeAndHearOnlyTheirOwnField) {
    db::MemTable t{"Q_Itens"};
    t.addFieldDef("CODIGO", db::FieldType::Float);
    t.addFieldDef("VALOR", db::FieldType::Float);
    t.setRows({{core::Variant(1.0), core::Variant(10.0)}, {core::Variant(2.0), core::Variant(20.0)}});
    t.open();
    db::DataSource ds("DS_Itens", &t);
    ui::data::FieldDataLink codigo, valor;
    int codigoOuviu = 0, valorOuviu = 0;
    codigo.onDataChange = [&] { ++codigoOuviu; };
    valor.onDataChange = [&] { ++valorOuviu; };
    codigo.setFieldName("CODIGO");
    valor.setFieldName("VALOR");
    codigo.setDataSource(&ds);
    valor.setDataSource(&ds);
    db::Field* f = valor.field();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f, &t.fieldByName("VALOR"));

    codigoOuviu = valorOuviu = 0;
    t.edit();
    t.fieldByName("VALOR").setAsFloat(11);
    EXPECT_EQ(valorOuviu, 1);
    EXPECT_EQ(codigoOuviu, 0);
    t.post();
    t.next();
    EXPECT_GE(codigoOuviu, 1);   // a scroll reaches every link

    // Closed, it has none; reopened, its field again.
    t.close();
    EXPECT_EQ(valor.field(), nullptr);
    t.open();
    EXPECT_EQ(valor.field(), &t.fieldByName("VALOR"));
    // Another dataset with other fields: the link finds the new one.
    db::MemTable outra{"Q_Outra"};
    outra.addFieldDef("VALOR", db::FieldType::String, 10);
    outra.setRows({{core::Variant("x")}});
    outra.open();
    ds.setDataSet(&outra);
    ASSERT_NE(valor.field(), nullptr);
    EXPECT_EQ(valor.field(), &outra.fieldByName("VALOR"));
    EXPECT_EQ(valor.field()->dataType(), db::FieldType::String);
    EXPECT_EQ(codigo.field(), nullptr);
    // Another field name is looked up anew.
    valor.setFieldName("CODIGO");
    EXPECT_EQ(valor.field(), nullptr);
    codigo.setDataSource(nullptr);
    valor.setDataSource(nullptr);
}

// The source remembers which links hear a field: a link bound later, a link
// given another field name, one gone and a reopening (new fields) are heard
// as they are now.
TEST(FieldLinks, WritesReachTheLinksOfTheFieldAsTheyAreNow) {
    db::MemTable t{"Q_Itens"};
    t.addFieldDef("CODIGO", db::FieldType::Float);
    t.addFieldDef("VALOR", db::FieldType::Float);
    t.setRows({{core::Variant(1.0), core::Variant(10.0)}});
    t.open();
    db::DataSource ds("DS_Itens", &t);
    std::vector<std::string> ouviram;
    auto liga = [&](ui::data::FieldDataLink& l, const char* nome, const char* campo) {
        l.onDataChange = [&ouviram, nome] { ouviram.push_back(nome); };
        l.setFieldName(campo);
        l.setDataSource(&ds);
    };
    auto escreve = [&](const char* campo) {
        ouviram.clear();
        if (!t.isEditing()) t.edit();
        t.fieldByName(campo).setAsFloat(t.fieldByName(campo).asFloat() + 1);
        return ouviram;
    };
    using Nomes = std::vector<std::string>;
    ui::data::FieldDataLink a, b;
    liga(a, "a", "VALOR");
    EXPECT_EQ(escreve("VALOR"), Nomes{"a"});
    {
        ui::data::FieldDataLink c;
        liga(c, "c", "VALOR");
        EXPECT_EQ(escreve("VALOR"), (Nomes{"a", "c"}));
    }
    EXPECT_EQ(escreve("VALOR"), Nomes{"a"});   // c is gone
    liga(b, "b", "CODIGO");
    EXPECT_EQ(escreve("CODIGO"), Nomes{"b"});
    b.setFieldName("VALOR");
    EXPECT_EQ(escreve("VALOR"), (Nomes{"a", "b"}));
    EXPECT_EQ(escreve("CODIGO"), Nomes{});
    t.post();
    t.close();
    t.open();
    EXPECT_EQ(escreve("VALOR"), (Nomes{"a", "b"}));
    t.cancel();
    a.setDataSource(nullptr);
    b.setDataSource(nullptr);
}

} // namespace
