// The control, file, shell and text routines of the unit Funcoes.
#include "routines/FuncoesInterface.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/datasource.h"
#include "db/memtable.h"
#include "io/files.h"
#include "io/process.h"
#include "report/model.h"
#include "report/output.h"
#include "routines/Funcoes.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "ui/comctrls.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/gridview.h"
#include "io/testing/xlsx_reader.h"
#include "ui/form.h"
#include "ui/mask.h"
#include "ui/stdctrls.h"
#include "ui/testing/scripted_backend.h"

namespace {

namespace F = ::Funcoes;
namespace fs = std::filesystem;

// A data-aware edit of a class of its own: the exact-class rules leave it alone.
class EditDerivado : public ui::data::DBEdit {
    // A class that is a DBEdit by inheritance but not the DBEdit class itself. HabilitaControles
    // still turns it read-only, while HabilitaEdicao and HabilitaCampo pass it by, and the tests
    // tell the two rules apart with it.
    VELTA_UI_CLASS("TDBEditDerivado", ui::data::DBEdit)
public:
    using DBEdit::DBEdit;
};

// The form goes to the constructor and pai to setParent, so a control can sit in a nested
// container and still belong to the form. The tests free the form and not the controls made here.
template <class T>
T* novo(ui::Form& dono, ui::WinControl* pai, const std::string& nome) {
    auto* c = new T(&dono);
    c->setName(nome);
    c->setParent(pai);
    return c;
}

// A form holding every kind of control the enabling routines know.
struct TelaCompleta {
    // Member initialisers run in the order of declaration: the form has to come first, then the
    // two panels, since the controls below take them as parents.
    ui::Form* form = ui::make<ui::Form>(nullptr);
    ui::Panel* painel = novo<ui::Panel>(*form, form, "Painel");
    ui::Panel* sozinho = novo<ui::Panel>(*form, form, "Sozinho");   // holds one edit
    ui::Edit* edit = novo<ui::Edit>(*form, painel, "Edit");
    ui::data::DBEdit* dbEdit = novo<ui::data::DBEdit>(*form, painel, "DBEdit");
    EditDerivado* derivado = novo<EditDerivado>(*form, painel, "Derivado");
    ui::Memo* memo = novo<ui::Memo>(*form, painel, "Memo");
    ui::data::DBMemo* dbMemo = novo<ui::data::DBMemo>(*form, painel, "DBMemo");
    ui::MaskEdit* mask = novo<ui::MaskEdit>(*form, painel, "Mask");
    ui::Button* botao = novo<ui::Button>(*form, painel, "Botao");
    ui::SpeedButton* speed = novo<ui::SpeedButton>(*form, painel, "Speed");
    ui::RadioGroup* radio = novo<ui::RadioGroup>(*form, painel, "Radio");
    ui::CheckBox* check = novo<ui::CheckBox>(*form, painel, "Check");
    ui::data::DBCheckBox* dbCheck = novo<ui::data::DBCheckBox>(*form, painel, "DBCheck");
    ui::data::CxRadioGroup* cxRadio = novo<ui::data::CxRadioGroup>(*form, painel, "CxRadio");
    ui::data::CxDBRadioGroup* cxDbRadio = novo<ui::data::CxDBRadioGroup>(*form, painel, "CxDBRadio");
    ui::data::CxDateEdit* cxDate = novo<ui::data::CxDateEdit>(*form, painel, "CxDate");
    ui::data::CxDBDateEdit* cxDbDate = novo<ui::data::CxDBDateEdit>(*form, painel, "CxDBDate");
    ui::data::DBDateEdit* dbDate = novo<ui::data::DBDateEdit>(*form, painel, "DBDate");
    ui::data::DBLookupComboBox* lookup = novo<ui::data::DBLookupComboBox>(*form, painel, "Lookup");
    ui::data::DBComboBox* dbCombo = novo<ui::data::DBComboBox>(*form, painel, "DBCombo");
    ui::data::CxDBCalcEdit* calc = novo<ui::data::CxDBCalcEdit>(*form, painel, "Calc");
    ui::data::CxDBMemo* cxMemo = novo<ui::data::CxDBMemo>(*form, painel, "CxMemo");
    ui::ComboBox* combo = novo<ui::ComboBox>(*form, painel, "Combo");
    ui::Label* rotulo = novo<ui::Label>(*form, painel, "Rotulo");
    ui::Edit* editSozinho = novo<ui::Edit>(*form, sozinho, "EditSozinho");
    ui::data::Grid* grade = novo<ui::data::Grid>(*form, painel, "Grade");

    // Tab stops are set by hand so that a later false can be put down to the routine under test.
    // The casts give the braced list one element type, which the loop needs because the pointers
    // are of four different classes.
    TelaCompleta() {
        for (ui::WinControl* w : {static_cast<ui::WinControl*>(edit), static_cast<ui::WinControl*>(memo),
                                  static_cast<ui::WinControl*>(dbEdit), static_cast<ui::WinControl*>(cxMemo)})
            w->setTabStop(true);
    }
    ~TelaCompleta() { form->free(); }
};

// Asks through the four families of controls that have a read-only flag. Any other control answers
// false, so a button or a grid in an EXPECT_FALSE list passes without having such a flag at all.
bool somenteLeitura(ui::Control* c) {
    if (auto* e = dynamic_cast<ui::CustomEdit*>(c)) return e->readOnly();
    if (auto* l = dynamic_cast<ui::data::DBLookupComboBox*>(c)) return l->readOnly();
    if (auto* cb = dynamic_cast<ui::data::DBComboBox*>(c)) return cb->readOnly();
    if (auto* r = dynamic_cast<ui::data::DBRadioGroup*>(c)) return r->readOnly();
    return false;
}

// ---- Controls ------------------------------------------------------------------------

TEST(FuncoesInterfaceControles, HabilitaControlesByClass) {
    TelaCompleta t;
    // The call reaches both panels: EditSozinho, the single child of its panel, turns read-only
    // here, although HabilitaEdicao does not enter that same panel.
    F::HabilitaControles(t.form, false);
    // Single-line and data-aware edits turn read-only and stay enabled.
    for (ui::Control* c : {static_cast<ui::Control*>(t.edit), static_cast<ui::Control*>(t.dbEdit),
                           static_cast<ui::Control*>(t.derivado), static_cast<ui::Control*>(t.editSozinho)}) {
        EXPECT_TRUE(somenteLeitura(c)) << c->name();
        EXPECT_TRUE(c->enabled()) << c->name();
    }
    // Other edits, buttons, groups, boxes, date edits and lookups are disabled.
    for (ui::Control* c : std::initializer_list<ui::Control*>{t.memo, t.dbMemo, t.mask, t.botao, t.speed, t.radio,
                                                             t.check, t.dbCheck, t.cxRadio, t.cxDbRadio, t.cxDate,
                                                             t.cxDbDate, t.dbDate, t.lookup, t.grade}) {
        // A control gets one treatment or the other. A memo could be made read-only too, so the
        // second check makes sure that disabling it leaves that flag alone.
        EXPECT_FALSE(c->enabled()) << c->name();
        EXPECT_FALSE(somenteLeitura(c)) << c->name();
    }
    // Kinds the routine does not know are left as they are.
    for (ui::Control* c : std::initializer_list<ui::Control*>{t.combo, t.rotulo, t.cxMemo, t.calc, t.dbCombo,
                                                             t.painel})
        EXPECT_TRUE(c->enabled()) << c->name();

    // The way back has to undo both treatments: the read-only flag goes off for the edit, and the
    // memo and the lookup are enabled again.
    F::HabilitaControles(t.form, true);
    EXPECT_FALSE(t.edit->readOnly());
    EXPECT_TRUE(t.memo->enabled());
    EXPECT_TRUE(t.lookup->enabled());
}

TEST(FuncoesInterfaceControles, HabilitaEdicaoOffAndOn) {
    TelaCompleta t;
    // Mode 0 covers other kinds than HabilitaControles(false) does. Memos, toolkit date edits and
    // the lookup, which that routine disables, turn read-only here, and Calc and DBCombo, which it
    // leaves alone, are included.
    F::HabilitaEdicao(t.form, 0);
    for (ui::Control* c : std::initializer_list<ui::Control*>{t.edit, t.dbEdit, t.memo, t.dbMemo, t.cxDate,
                                                             t.cxDbDate, t.lookup, t.calc, t.dbCombo}) {
        EXPECT_TRUE(somenteLeitura(c)) << c->name();
        // The colour changes together with the flag: a field that cannot be edited is painted
        // clMenu.
        EXPECT_EQ(c->color(), ui::clMenu) << c->name();
    }
    // Both edits started with a tab stop from the constructor of TelaCompleta, so false here is
    // the work of the routine.
    EXPECT_FALSE(t.edit->tabStop());
    EXPECT_FALSE(t.dbEdit->tabStop());
    EXPECT_TRUE(t.memo->tabStop());   // memos stay in the tab order
    // A descendant class and a masked edit go to HabilitaCampo, which ignores them.
    EXPECT_FALSE(t.derivado->readOnly());
    EXPECT_FALSE(t.mask->readOnly());
    for (ui::Control* c : std::initializer_list<ui::Control*>{t.botao, t.speed, t.radio, t.check, t.dbCheck,
                                                             t.cxRadio})
        EXPECT_FALSE(c->enabled()) << c->name();
    // The toolkit's data-aware radio group turns read-only instead.
    EXPECT_TRUE(t.cxDbRadio->enabled());
    EXPECT_TRUE(t.cxDbRadio->readOnly());
    // A container holding a single control is not entered.
    EXPECT_FALSE(t.editSozinho->readOnly());

    // Mode 1 takes back what mode 0 did to the edit: the flag, the colour and the tab stop change
    // together, and the colour ends as clWhite.
    F::HabilitaEdicao(t.form, 1);
    EXPECT_FALSE(t.edit->readOnly());
    EXPECT_EQ(t.edit->color(), ui::clWhite);
    EXPECT_TRUE(t.edit->tabStop());
    EXPECT_TRUE(t.botao->enabled());
    EXPECT_FALSE(t.cxDbRadio->readOnly());
    // Any value other than 1 leaves buttons disabled but edits editable.
    F::HabilitaEdicao(t.form, 2);
    // The two kinds read the mode differently. The button needs exactly 1 to be enabled, while the
    // edit is read-only at 0 and stays editable at 2.
    EXPECT_FALSE(t.botao->enabled());
    EXPECT_FALSE(t.edit->readOnly());
}

TEST(FuncoesInterfaceControles, HabilitaCampoExactClassesOnly) {
    TelaCompleta t;
    // Both controls are disabled beforehand, so that the calls with mode 1 show which class gets
    // its enabled state back and which does not.
    t.edit->setEnabled(false);
    t.cxMemo->setEnabled(false);
    F::HabilitaCampo(t.edit, 1);
    EXPECT_TRUE(t.edit->enabled());
    F::HabilitaCampo(t.cxMemo, 1);
    EXPECT_FALSE(t.cxMemo->enabled());   // the toolkit memo keeps its enabled state
    // The memo is still a known field kind: it receives the colour of an editable field even
    // though its enabled state is not touched.
    EXPECT_EQ(t.cxMemo->color(), ui::clWhite);

    // The bool form follows mode 0 of HabilitaCampo: false gives read-only and clMenu, and the
    // control itself stays enabled.
    F::HabilitaCampoControle(t.dbEdit, false);
    EXPECT_TRUE(t.dbEdit->readOnly());
    EXPECT_TRUE(t.dbEdit->enabled());
    EXPECT_EQ(t.dbEdit->color(), ui::clMenu);

    // The starting colour is read from the control instead of being assumed, so the check below
    // proves that nothing was painted.
    const ui::Color antes = t.derivado->color();
    F::HabilitaCampo(t.derivado, 0);
    EXPECT_FALSE(t.derivado->readOnly());
    EXPECT_EQ(t.derivado->color(), antes);
    F::HabilitaCampo(t.combo, 0);   // not a field kind
    EXPECT_TRUE(t.combo->enabled());
    // A null control is accepted. There is nothing to check afterwards; the test passes if the
    // call returns without an exception.
    F::HabilitaCampo(nullptr, 0);
}

TEST(FuncoesInterfaceControles, FocaControleShowsThePagesOnTheWay) {
    ui::testing::ScriptedBackend ui;
    ui::Form* form = ui::make<ui::Form>(nullptr);
    auto* paginas = novo<ui::PageControl>(*form, form, "Paginas");
    auto* p1 = novo<ui::TabSheet>(*form, paginas, "Pagina1");
    auto* p2 = novo<ui::TabSheet>(*form, paginas, "Pagina2");
    // The target sits two levels deep: Paginas, Pagina2, Interno, Interno2, Alvo. Two page
    // controls must therefore change page before the edit can be seen.
    auto* interno = novo<ui::PageControl>(*form, p2, "Interno");
    auto* i1 = novo<ui::TabSheet>(*form, interno, "Interno1");
    auto* i2 = novo<ui::TabSheet>(*form, interno, "Interno2");
    auto* e1 = novo<ui::Edit>(*form, p1, "E1");
    auto* alvo = novo<ui::Edit>(*form, i2, "Alvo");
    (void)i1;
    // Both page controls start on the page that does not lead to the target, and E1 takes the
    // focus. Without this start the checks below could pass with FocaControle doing nothing.
    paginas->setActivePage(p1);
    interno->setActivePage(i1);
    form->show();
    e1->setFocus();

    F::FocaControle(alvo);
    EXPECT_EQ(paginas->activePage(), p2);
    EXPECT_EQ(interno->activePage(), i2);
    EXPECT_TRUE(alvo->focused());
    // The focus is checked on both sides: the edit reports it, and the form must name the same
    // edit as its active control.
    EXPECT_EQ(form->activeControl(), alvo);
    form->hide();
    form->free();
}

// ---- HabilitaDiferimento on the suite database --------------------------------------

// The module's connection of this program (there is no framework to name it).
constexpr const char* kConexaoTeste = "Banco_Interface";

// Fixture with a suite database holding two tax situations, 051 with DIFERIMENTO 1 and 000 with 0,
// and a form with one data-aware edit. The edit is bound to a separate table in memory whose
// single row holds 12.5, so a test can see both the state of the control and what happened to the
// value behind it.
class FuncoesInterfaceBanco : public ::testing::Test {
protected:
    FuncoesInterfaceBanco() {
        ::Funcoes::DefineConexaoModulo(kConexaoTeste);
        // The database file has to exist before the connection is opened on it.
        suitedb::create(caminho);
        banco.setParams({"SERVER NAME=" + caminho, "USER NAME=TESTE"});
        // The hook is set before open() because it runs when the connection is made. Assigned
        // later, it would miss this connection, and the session would not be attached to the suite
        // settings.
        banco.afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
        banco.open();
        banco.execute("INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DIFERIMENTO) "
                      "VALUES ('051', 1)");
        banco.execute("INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DIFERIMENTO) "
                      "VALUES ('000', 0)");
        // The order matters: the field is defined first, then the row that fills it, and the table
        // is open before the edit is bound through the data source.
        tabela.addFieldDef("VALOR_DIFERIDO", db::FieldType::Float);
        tabela.setRows({{core::Variant(12.5)}});
        tabela.open();
        fonte.setDataSet(&tabela);
        campo->setDataSource(&fonte);
        campo->setDataField("VALOR_DIFERIDO");
    }
    // A destructor body runs before the members are destroyed, so the form and its bound edit go
    // away while the data source and the table still exist.
    ~FuncoesInterfaceBanco() override { form->free(); }

    // The folder is declared before the path because caminho calls pasta.file() in its
    // initialiser. Destruction runs in reverse, so the connection is gone before the folder is.
    suitedb::testing::TempDir pasta;
    std::string caminho = pasta.file("suite.db");
    db::Database banco{kConexaoTeste};
    db::MemTable tabela;
    db::DataSource fonte;
    ui::Form* form = ui::make<ui::Form>(nullptr);
    ui::data::DBEdit* campo = novo<ui::data::DBEdit>(*form, form, "Campo");
};

TEST_F(FuncoesInterfaceBanco, HabilitaDiferimentoReadsTheTaxSituation) {
    // Mode -1 makes the routine look the situation up. The row of 051 holds 1, so the field is
    // opened for input and its 12.5 is kept.
    F::HabilitaDiferimento("051", campo, -1);
    EXPECT_TRUE(campo->enabled());
    EXPECT_EQ(campo->color(), ui::clWhite);
    EXPECT_DOUBLE_EQ(tabela.fieldByName("VALOR_DIFERIDO").asFloat(), 12.5);

    F::HabilitaDiferimento("000", campo, -1);
    EXPECT_FALSE(campo->enabled());
    EXPECT_EQ(campo->color(), ui::clMenu);
    // Closing the field also writes zero into the record: 12.5 becomes 0.0. A caller that enables
    // the field again does not get the old amount back.
    EXPECT_DOUBLE_EQ(tabela.fieldByName("VALOR_DIFERIDO").asFloat(), 0.0);

    // A given mode is used as it is; an unknown situation is a conversion error.
    F::HabilitaDiferimento("000", campo, 1);
    // The row of 000 says 0, yet the field opens, because mode 1 takes the place of the lookup.
    EXPECT_TRUE(campo->enabled());
    EXPECT_THROW(F::HabilitaDiferimento("999", campo, -1), core::ConvertError);
}

// ---- Texts -----------------------------------------------------------------------------

TEST(FuncoesInterfaceTextos, NomeArquivoValido) {
    // Each forbidden character becomes one dash, so the length stays the same: the slash gives one
    // dash, the colon and the opening quote two in a row, the closing quote another.
    EXPECT_EQ(F::NomeArquivoValido("a/b:\"c\".pdf"), "a-b--c-.pdf");
    EXPECT_EQ(F::NomeArquivoValido("*<>?\\|"), "------");
    // Blanks, accents and the ordinal sign are no reason to change a name.
    EXPECT_EQ(F::NomeArquivoValido("Nota Fiscal nº 12.pdf"), "Nota Fiscal nº 12.pdf");
}

TEST(FuncoesInterfaceTextos, SubstituiTexto) {
    struct Caso { const char* texto; const char* antigo; const char* novo; const char* esperado; };
    // In the first case the first two letters of aaa become a, and the search goes on at the third
    // letter, which gives aa. Searching the result again would shrink it to a, and in the second
    // case, where the new text contains the old one, it would not end. An empty search text
    // changes nothing.
    const Caso casos[] = {
        {"aaa", "aa", "a", "aa"},               // replaced text is not searched again
        {"abcabc", "b", "xbx", "axbxcaxbxc"},
        {"ação e ação", "ação", "acao", "acao e acao"},
        {"sem nada", "x", "y", "sem nada"},
        {"abc", "", "z", "abc"},
        {"", "a", "b", ""},
        {"Caixa", "caixa", "x", "Caixa"},       // letter case counts
    };
    for (const auto& c : casos) EXPECT_EQ(F::SubstituiTexto(c.texto, c.antigo, c.novo), c.esperado) << c.texto;
}

TEST(FuncoesInterfaceTextos, UneLinhas) {
    struct Caso { const char* texto; const char* esperado; };
    // Lines are trimmed and joined with one blank. An empty line still counts as a line, so it has
    // a blank on both sides, which makes two. A break at the very end adds no blank, and a lone
    // carriage return is a break as well.
    const Caso casos[] = {
        {"  um \r\n dois\r\ntres  ", "um dois tres"},
        {"um\n\ndois", "um  dois"},             // an empty line leaves a double blank
        {"sozinho\r\n", "sozinho"},
        {"", ""},
        {"a\rb", "a b"},
    };
    for (const auto& c : casos) EXPECT_EQ(F::UneLinhas(c.texto), c.esperado) << c.texto;
}

TEST(FuncoesInterfaceTextos, SeparaTexto) {
    using V = std::vector<std::string>;
    struct Caso { const char* texto; const char* delim; V esperado; };
    // Every character of delim splits by itself, so ",;" cuts at a comma and at a semicolon. A
    // delimiter at the end leaves a last empty part: a;;b; gives four parts. An empty text gives
    // no part at all, not one empty part.
    const std::vector<Caso> casos = {
        {"a;b\r\n;c", ";", V{"a", "b", "c"}},   // the break disappears, the ";" splits
        {"a;;b;", ";", V{"a", "", "b", ""}},
        {"x,y;z", ",;", V{"x", "y", "z"}},
        {"li\nnha", ";", V{"linha"}},
        {"", ";", V{}},
        {"ação|é", "|", V{"ação", "é"}},
    };
    for (const auto& c : casos) {
        // The list starts with a leftover entry, so a routine that only appended to it would fail.
        V partes{"lixo"};
        F::SeparaTexto(c.texto, c.delim, partes);
        EXPECT_EQ(partes, c.esperado) << c.texto;
    }
}

TEST(FuncoesInterfaceTextos, NomeMesIIfAndEstacao) {
    EXPECT_EQ(F::NomeMes(1), "Janeiro");
    EXPECT_EQ(F::NomeMes(3), "Março");
    EXPECT_EQ(F::NomeMes(12), "Dezembro");
    // Months outside 1 to 12 give an empty name instead of an error.
    EXPECT_EQ(F::NomeMes(0), "");
    EXPECT_EQ(F::NomeMes(13), "");
    EXPECT_EQ(F::IIf(true, 1, 2).toInt(), 1);
    // The condition is a variant: the number 0 counts as false. Null is neither true nor false and
    // raises, as the next line shows.
    EXPECT_EQ(F::IIf(0, "s", "n").toString(), "n");
    EXPECT_THROW(F::IIf(core::Variant(), 1, 2), core::ConvertError);

    // The fallback name is the computer name cut to its first 15 UTF-16 units and put in upper
    // case. It is worked out here in the same way, so the test does not depend on the machine it
    // runs on.
    const std::string computador = core::upper(core::copyUtf16(io::computerName(), 1, 15));
    struct Caso { const char* cliente; std::string esperado; };
    const Caso casos[] = {
        {"abc", computador},                    // shorter than four characters
        {"estacao01", "ESTACAO01"},
        {" estacao02 ", " ESTACAO02 "},          // as read, blanks included
        {"Console", computador},
        {"MS Sans Serif", computador},
        {"est?cao", computador},
        {"   ", computador},
    };
    for (const auto& c : casos) {
        // The last argument tells setenv to overwrite. With 0 the value of the first case would
        // stay for the whole loop.
        setenv("ClientName", c.cliente, 1);
        EXPECT_EQ(F::NomeEstacao(), c.esperado) << c.cliente;
    }
    // Removing the variable gives the last case, no client name at all, and also keeps it from
    // reaching tests that run later in this process.
    unsetenv("ClientName");
    EXPECT_EQ(F::NomeEstacao(), computador);
}

// ---- Scrambler -------------------------------------------------------------------------

TEST(FuncoesInterfaceCriptografia, RoundTrips) {
    // The texts cover a single character, accents, a long run and control characters. The last one
    // has an explicit length, so it is built from its two bytes and not by looking for a
    // terminator.
    const std::string textos[] = {"CHAVE-HOMOLOGADA|237|1234-5", "a", "ação çedilha ÀÉ", std::string(300, 'z'),
                                  std::string("\x01\x7f", 2)};
    for (const std::string chave : {"", "banco", "ÿ~"}) {
        for (const auto& t : textos) {
            std::string cifrado, volta;
            F::CriptografaTexto("E", t, chave, cifrado);
            // Two hexadecimal digits are written per UTF-16 unit, plus two for one extra unit of
            // data. The text "a" gives 2 * (1 + 1) = 4 digits, and the accented text, 15 units
            // long, gives 32 although it takes more bytes in UTF-8.
            EXPECT_EQ(cifrado.size(), 2 * (core::utf16Length(t) + 1));
            EXPECT_EQ(cifrado.find_first_not_of("0123456789abcdef"), std::string::npos);
            F::CriptografaTexto("D", cifrado, chave, volta);
            EXPECT_EQ(volta, t) << "chave " << chave;
        }
    }
}

TEST(FuncoesInterfaceCriptografia, RandomSeedKeyAndModes) {
    // Two scrambles of one text usually differ; both come back.
    std::set<std::string> vistos;
    // One scramble may repeat another by chance. Eight of them need to show just two different
    // results, which keeps the test from failing on a single repeat.
    for (int i = 0; i < 8; ++i) {
        std::string c;
        F::CriptografaTexto("E", "mesmo texto", "", c);
        vistos.insert(c);
    }
    EXPECT_GT(vistos.size(), 1u);

    std::string cifrado, volta;
    F::CriptografaTexto("E", "segredo", "k1", cifrado);
    // A wrong key is not reported: the call returns normally with some other text. A caller that
    // must know whether the key was right has to check the result itself.
    F::CriptografaTexto("D", cifrado, "k2", volta);
    EXPECT_NE(volta, "segredo");
    // The fixed key is part of the working key.
    F::DefineChaveFixaCriptografia("outra chave fixa de quarenta e sete caracteres");
    F::CriptografaTexto("D", cifrado, "k1", volta);
    EXPECT_NE(volta, "segredo");
    // The fixed key is shared by the whole program, so it is set back here. The text scrambled
    // before the change can be read again, which shows that the earlier key is in use.
    F::DefineChaveFixaCriptografia("");
    F::CriptografaTexto("D", cifrado, "k1", volta);
    EXPECT_EQ(volta, "segredo");
    EXPECT_EQ(F::ChaveFixaCriptografia().size(), 47u);

    std::string r = "antes";
    // The mode is case-sensitive: "e" is as unknown as "X". An unknown mode raises nothing but
    // empties the output, so the old content of r is lost.
    F::CriptografaTexto("e", "x", "", r);
    EXPECT_EQ(r, "");
    F::CriptografaTexto("X", "x", "", r);
    EXPECT_EQ(r, "");
    // Input to be read back must have an even number of hexadecimal digits and more than one pair:
    // "ab" is a single pair, "abc" is odd, and the other two hold a letter that is no digit.
    for (const char* ruim : {"", "ab", "abz1", "0g12", "abc"})
        EXPECT_THROW(F::CriptografaTexto("D", ruim, "", r), core::ConvertError) << ruim;
}

// ---- Files, PDF and the desktop ---------------------------------------------------------

class FuncoesInterfaceArquivos : public ::testing::Test {
protected:
    // The old TMPDIR is read before it is replaced. From here on the temporary folder of the
    // routines lies inside the folder of the fixture, so tests do not meet files of other
    // programs.
    void SetUp() override {
        antigoTmp = io::environment("TMPDIR");
        setenv("TMPDIR", pasta.path().c_str(), 1);
    }
    void TearDown() override {
        // An empty saved value is taken as "was not set", and the variable is removed instead of
        // being set to an empty text.
        if (antigoTmp.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", antigoTmp.c_str(), 1);
    }
    std::string pdf(const std::string& nome, const std::string& texto) {
        report::Report r;
        auto& l = r.detail().add<report::Label>("Texto");
        l.caption = texto;
        l.width = 400;
        report::Document d = r.prepare();
        std::string caminho = pasta.file(nome);
        report::exportPdf(d, caminho);
        return caminho;
    }
    // Reads a PDF back as plain text with the external program pdftotext, which must be installed.
    // EXPECT_EQ is used because the ASSERT macros need a function that returns void.
    std::string textoPdf(const std::string& caminho) {
        std::string saida = caminho + ".txt";
        EXPECT_EQ(io::runProcess("pdftotext", {caminho, saida}), 0);
        std::ifstream in(saida);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    suitedb::testing::TempDir pasta;
    std::string antigoTmp;
};

TEST_F(FuncoesInterfaceArquivos, JuntaPDFsInTheUsersPrivateFolderUnderATimeStampedName) {
    std::string a = pdf("a.pdf", "Boleto número um");
    std::string b = pdf("b.pdf", "Boleto número dois");
    // The list runs against the alphabetical order of the files, so the text positions checked
    // below prove that the list decides the order.
    ui::Strings lista{b, a};
    const std::string privada = io::privateTempFolder();
    ASSERT_FALSE(privada.empty());
    EXPECT_EQ(privada, io::tempFolder() + "velta-" + std::to_string(::getuid()) + "/");
    // The name given, the moment (ddmmyyyyhhnnss) before its extension.
    auto carimbado = [&](const std::string& saida, const std::string& raiz, const std::string& ext) {
        // The length is checked before the cuts, so the substr calls below stay inside the text.
        // The stamp takes 2 + 2 + 4 + 2 + 2 + 2 = 14 digits, as in Boletos17052024103000.pdf.
        if (saida.rfind(privada + raiz, 0) != 0 || saida.size() != privada.size() + raiz.size() + 14 + ext.size())
            return false;
        const std::string carimbo = saida.substr(privada.size() + raiz.size(), 14);
        return carimbo.find_first_not_of("0123456789") == std::string::npos &&
               saida.substr(saida.size() - ext.size()) == ext;
    };
    std::string saida = F::JuntaPDFs(lista, "Boletos.pdf");
    EXPECT_TRUE(carimbado(saida, "Boletos", ".pdf")) << saida;
    // The joined file may be read and written by its owner alone, and the folder may be entered by
    // its owner alone.
    EXPECT_EQ(fs::status(saida).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(privada).permissions() & fs::perms::all, fs::perms::owner_all);
    std::string texto = textoPdf(saida);
    auto dois = texto.find("Boleto número dois");
    auto um = texto.find("Boleto número um");
    ASSERT_NE(dois, std::string::npos);
    ASSERT_NE(um, std::string::npos);
    EXPECT_LT(dois, um);
    // Nothing is left in the shared temporary folder.
    EXPECT_FALSE(io::exists(io::tempFolder() + "Boletos.pdf"));

    // Folder parts of the name never leave the private folder.
    F::JuntaPDFs(lista, "../../etc/x:y.pdf", saida);
    // Everything up to the last slash is dropped, and the colon left in the name becomes a dash,
    // as in NomeArquivoValido. A backslash counts as a folder separator too, as the next name
    // shows.
    EXPECT_TRUE(carimbado(saida, "x-y", ".pdf")) << saida;
    EXPECT_TRUE(io::isRegularFile(saida));
    F::JuntaPDFs(lista, "..\\fora.pdf", saida);
    EXPECT_TRUE(carimbado(saida, "fora", ".pdf")) << saida;

    // A failing merge raises and leaves the output variable alone.
    std::string antes = saida;
    ui::Strings ruins{a, pasta.file("falta.pdf")};
    EXPECT_THROW(F::JuntaPDFs(ruins, "r.pdf", saida), core::Exception);
    EXPECT_EQ(saida, antes);
    // Nothing usable as a file name is left of "..", so the call raises instead of making up a
    // name.
    EXPECT_THROW(F::JuntaPDFs(lista, "..", saida), core::Exception);
    // An empty list joins nothing: an error, and no path to a file that is not there.
    EXPECT_THROW(F::JuntaPDFs(ui::Strings{}, "vazio.pdf", saida), core::Exception);
    EXPECT_EQ(saida, antes);
    // The failed call with the empty list must not leave a file behind either.
    for (const auto& e : fs::directory_iterator(privada))
        EXPECT_EQ(e.path().filename().string().rfind("vazio", 0), std::string::npos) << e.path();
}

TEST_F(FuncoesInterfaceArquivos, AbreEImprimeOnlyExistingFiles) {
    std::string script = pasta.file("programa.sh");
    std::string marca = pasta.file("marca.txt");
    // The program writes its argument to a second file and then renames it. The loop below waits
    // for the final name, so it cannot read a half-written text.
    io::writeFile(script, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + marca + ".t\" && mv \"" + marca + ".t\" \"" +
                              marca + "\"\n");
    chmod(script.c_str(), 0700);
    // The desktop programs are a setting of the whole process. The copy kept here is put back at
    // the end of the test.
    io::DesktopPrograms salvo = io::desktopPrograms();
    io::DesktopPrograms p = salvo;
    p.open = script;
    p.print = script;
    io::setDesktopPrograms(p);

    // The name holds a semicolon and blanks. It must arrive as one argument, unchanged, which
    // would not happen if a shell took the command line apart.
    std::string doc = pasta.file("doc; rm -rf x.pdf");
    io::writeFile(doc, std::string_view("%PDF"));
    EXPECT_TRUE(F::AbreArquivo(doc));
    // The started program runs beside the test, so its result is polled for: 500 rounds of 20
    // milliseconds, ten seconds at the longest.
    for (int i = 0; i < 500 && io::fileSize(marca) <= 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(marca);
    std::string recebido((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(recebido, doc);

    EXPECT_FALSE(F::AbreArquivo(pasta.file("nao-existe.pdf")));
    // A folder exists but is not a file, so it is refused. Further down, a print program that
    // cannot be found gives false as well, not an exception.
    EXPECT_FALSE(F::ImprimeArquivo(pasta.path().string()));
    p.print = pasta.file("sem-programa");
    io::setDesktopPrograms(p);
    EXPECT_FALSE(F::ImprimeArquivo(doc));
    io::setDesktopPrograms(salvo);
}

TEST_F(FuncoesInterfaceArquivos, EscolheArquivoExportacao) {
    ui::testing::ScriptedBackend ui;
    std::string existente = pasta.file("existe.xlsx");
    io::writeFile(existente, std::string_view("x"));
    // The variable starts with a text so that cancelling can be seen to clear it. An empty result
    // is how the caller learns that no file was chosen.
    std::string arquivo = "antes";

    ui.onFileDialog("Exportar dados do grid").cancel();
    F::EscolheArquivoExportacao(arquivo);
    EXPECT_EQ(arquivo, "");

    ui.onFileDialog("Exportar dados do grid").answer(pasta.file("novo.xlsx"));
    F::EscolheArquivoExportacao(arquivo);
    EXPECT_EQ(arquivo, pasta.file("novo.xlsx"));

    ui.onFileDialog("Exportar dados do grid").answer(existente);
    // The question comes up for a file that is already there. Answering no has the same effect as
    // cancelling the dialog: the path is emptied.
    ui.onMessage("Arquivo já existe. Deseja substituí-lo?").ofType(ui::MsgDlgType::Confirmation).answer(ui::mrNo);
    F::EscolheArquivoExportacao(arquivo);
    EXPECT_EQ(arquivo, "");

    ui.onFileDialog("Exportar dados do grid").answer(existente);
    ui.onMessage("Arquivo já existe. Deseja substituí-lo?").answer(ui::mrYes);
    F::EscolheArquivoExportacao(arquivo);
    EXPECT_EQ(arquivo, existente);
}

TEST_F(FuncoesInterfaceArquivos, ExportaGridExcelWritesXlsxOnly) {
    ui::testing::ScriptedBackend ui;
    db::MemTable tabela;
    tabela.addFieldDef("CODIGO", db::FieldType::Float);
    tabela.addFieldDef("NOME", db::FieldType::String, 40);
    tabela.setRows({{core::Variant(1.0), core::Variant("Fornecedor ação")}, {core::Variant(2.0), core::Variant("Outro")}});
    tabela.open();
    db::DataSource fonte("DS", &tabela);
    ui::Form* form = ui::make<ui::Form>(nullptr);
    auto* grade = novo<ui::data::Grid>(*form, form, "Grade");
    auto* visao = grade->createView("Visao");
    visao->setDataSource(&fonte);
    for (const char* campo : {"CODIGO", "NOME"}) {
        auto* col = visao->createColumn(std::string("Col") + campo);
        col->setFieldName(campo);
        // The field name is a plain pointer here, so one side is made a std::string to compare the
        // characters and not the addresses.
        col->setCaption(campo == std::string("CODIGO") ? "Código" : "Nome");
    }

    const std::string destino = pasta.file("grade.xlsx");
    // Answers are scripted before the call because the dialog and the closing message both come up
    // while ExportaGridExcel runs.
    ui.onFileDialog("Exportar dados do grid").answer(destino);
    ui.onMessage("Exportação do grid concluída.").ofType(ui::MsgDlgType::Information);
    F::ExportaGridExcel(grade);
    io::testing::XlsxReader r(destino);
    ASSERT_TRUE(r.ok());
    auto cells = r.cells();
    // Captions fill row 1 and the data starts in row 2, so B2 is the name of the first record and
    // A3 the code of the second. The type 'n' shows that the code was written as a number and not
    // as text.
    EXPECT_EQ(cells["A1"].value, "Código");
    EXPECT_EQ(cells["B2"].value, "Fornecedor ação");
    EXPECT_EQ(cells["A3"].value, "2");
    EXPECT_EQ(cells["A3"].type, 'n');

    // Other extensions, the old binary format included, are refused before anything is written.
    for (const char* nome : {"grade.csv", "grade.xls"}) {
        ui.onFileDialog("Exportar dados do grid").answer(pasta.file(nome));
        try {
            F::ExportaGridExcel(grade);
            ADD_FAILURE() << nome;
        } catch (const core::Exception& e) {
            EXPECT_STREQ(e.what(), "Extensão de arquivo não suportada!");
        }
        EXPECT_FALSE(io::exists(pasta.file(nome)));
    }
    // Cancelling the dialog does nothing.
    ui.onFileDialog("Exportar dados do grid").cancel();
    F::ExportaGridExcel(grade);
    // Without a grid there is nothing to export, and the user is told so.
    ui.onMessage("Nenhum grid para exportar.").ofType(ui::MsgDlgType::Warning);
    F::ExportaGridExcel(nullptr);
    form->free();
}

TEST(FuncoesInterfacePastas, LinuxEquivalents) {
    std::string pasta;
    F::DiretorioSistema(pasta);
    EXPECT_EQ(pasta, "/usr/bin");
    setenv("VELTA_COMMON_DATA", "/srv/dados", 1);
    F::PastaDadosComuns(pasta);
    EXPECT_EQ(pasta, "/srv/dados");
    // The numbered folder and PastaDadosComuns lead to the same place, and both follow the
    // environment variable.
    F::PastaEspecial(io::CSIDL_COMMON_APPDATA, pasta);
    EXPECT_EQ(pasta, "/srv/dados");
    unsetenv("VELTA_COMMON_DATA");
    // An unknown folder number empties the output, so the path from the call before does not
    // linger.
    F::PastaEspecial(-5, pasta);
    EXPECT_EQ(pasta, "");
}

} // namespace
