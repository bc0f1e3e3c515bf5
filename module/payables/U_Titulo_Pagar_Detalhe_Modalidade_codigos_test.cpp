// Codes typed on the payment-modality screen: slip bar codes and typed lines
// checked on leaving their edit and mapped on Enter (a typed line at once),
// and collection codes of the bills pages decomposed or rebuilt from blocks.
#include "U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "U_Titulo_Pagar_Detalhe_Modalidade_teste.h"

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/errors.h"
#include "framework/testing/RoboTelas.h"
#include "ui/testing/screen_check.h"

namespace {

using modalidade_teste::Modalidade;

// Published typed lines of bank slips with the bar codes they stand for.
const char* const kLinha = "23793381286008301352856000063307789840000150000";
// Rebuilt from kLinha by dropping its three field digits and reordering the rest: 2379, general
// digit 7, then 89840000150000, 33812, 6008301352 and 5600006330, 44 digits in total. Tests
// compare one against the other, so the two constants must change together.
const char* const kCodigo = "23797898400001500003381260083013525600006330";
// Collection codes: a published utility bill without a date, and one of
// segment 1 carrying 15/03/2027 at position 20.
const char* const kContaPublicada = "83620000000667800481001809756573100158963608";
// Counting from 1, positions 5 to 15 hold the value in cents: 00000012345 is 123.45 here, and the
// same positions of kContaPublicada read 00000006678, or 66.78. The date occupies positions 20 to
// 27 as 20270315.
const char* const kContaComData = "81800000001234500012027031512345678901234567";
// kContaComData cut into four groups of 11 digits, each followed by its own check digit:
// 81800000001 and 2, 23450001202 and 1, 70315123456 and 5, 78901234567 and 5. Dropping the twelfth
// digit of each block gives the 44 digits back.
const std::array<const char*, 4> kBlocosComData = {"818000000012", "234500012021", "703151234565", "789012345675"};

// Puts a slip row on the screen and fires a control's exit or Enter handling directly, without
// showing the form. The marker ANTES in CAMPO_LIVRE tells whether a code was mapped: it stays
// until a map overwrites it.
class Codigos : public Modalidade {
protected:
    // A slip row of `banco` with form `forma` whose type maps the free field of
    // a bar code and the first ten characters of a typed line into CAMPO_LIVRE.
    void abreBoleto(int banco, const std::string& forma, bool comBanco = true) {
        // Looping tests call this once per case, so the screen of the previous case is freed and
        // the pointer reset before another one is opened.
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        // A supplier bank of 0 stands for a slip whose bank was not informed, which is what the
        // "no slip bank" case needs.
        abre({.banco = banco, .modalidade = forma, .bancoFornecedor = comBanco ? banco : 0});
        // Layout 0 is the bar code and 1 the typed line, the same numbers as the layout radio
        // groups. Positions count from 1, so kCodigo maps to 3381260083013525600006330 and kLinha
        // to 2379338128.
        const long long tipo = fx.tipoCodBar(banco, "MAPA", true, {{0, 1, "CAMPO_LIVRE", 20, 25}, {1, 1, "CAMPO_LIVRE", 1, 10}});
        q->fieldByName("ID_TIPO_CODBAR").setValue(tipo);
        q->fieldByName("CAMPO_LIVRE").setAsString("ANTES");
    }
    void sai(const char* nome) {
        // An unknown control name throws in at() instead of going on with a null control. The
        // control is its own sender, and no focus change takes part.
        ui::Control* c = tela->controles.at(nome);
        c->OnExit(c);
    }
    void enter(const char* nome) {
        ui::Key k = ui::VK_RETURN;
        tela->Controle<ui::WinControl>(nome)->keyDown(k, {});
    }
};

TEST_F(Codigos, SlipCodesAreCheckedOnLeavingAndMappedOnEnter) {
    std::string digitoErrado = kCodigo;
    // The fifth digit is the general check digit. kCodigo has 7 there, which becomes 1; the
    // condition guarantees a different digit even if the constant changes to one holding a 1.
    digitoErrado[4] = digitoErrado[4] == '1' ? '2' : '1';
    // One row of the table is run on each bank below. Rows with a refusal text leave depoisEnter
    // null, because their test ends on leaving; depoisSaida still applies to them, since a refusal
    // must not touch the column.
    struct Caso {
        const char* passo;
        std::string codigo;
        int leiaute;
        const char* forma;
        bool semBanco;
        const char* recusa;        // fragment of the refusal on leaving, nullptr: accepted
        const char* depoisSaida;   // CAMPO_LIVRE after leaving
        const char* depoisEnter;   // CAMPO_LIVRE after Enter (nullptr: Enter not pressed)
    };
    // Named variable on purpose: the table keeps a raw pointer into this string, so it has to
    // outlive the loops.
    const std::string livre = std::string(kCodigo).substr(19, 25);
    // A valid bar code is mapped on Enter and still shows ANTES after leaving, while a valid typed
    // line is mapped on leaving. The 45 characters are refused under form 31 and accepted under
    // form 01, which shows that the check depends on the form.
    const Caso casos[] = {
        {"45 characters", std::string(kCodigo) + "1", 0, "31", false, "Quantidade de dígitos do Código de Barra Incorreta", "ANTES", nullptr},
        {"a wrong digit", digitoErrado, 0, "31", false, "Dígito verificador do Código de Barras não confere", "ANTES", nullptr},
        {"a valid code", kCodigo, 0, "31", false, nullptr, "ANTES", livre.c_str()},
        {"48 typed characters", std::string(kLinha) + "0", 1, "31", false, "Quantidade de dígitos da Linha Digitável Incorreta", "ANTES", nullptr},
        {"a valid typed line", kLinha, 1, "31", false, nullptr, "2379338128", nullptr},
        {"an unchecked form", std::string(kCodigo) + "1", 0, "01", false, nullptr, "ANTES", nullptr},
        {"the mark that is never mapped", "!", 1, "01", false, nullptr, "ANTES", "ANTES"},
        {"no slip bank", kCodigo, 0, "31", true, "Informe o banco do fornecedor/pagamento para continuar!", "ANTES", nullptr},
    };
    // exigeBanco marks the banks whose exit refuses a slip without a supplier bank. On 341 and 399
    // the same row leaves quietly and keeps ANTES.
    struct Banco { int banco; const char* edit; const char* leiaute; const char* bancoEdit; bool exigeBanco; };
    const Banco bancos[] = {{341, "edtCodBarItau", "rgTipoLayoutItau", "dbtCodBancoFornItau", false},
                            {756, "EdtCodBarraSicoob", "RdGTipoLayoutSicoob", "DBEdtCodBancoFornSicoob", true},
                            {41, "edtBanrisulCodBarraTT", "rgpBanrisulTipoLayout", "edtBanrisulBancoFornecedorTT", true},
                            {399, "edtCodBarHSBC", "rgTipoLayoutHSBC", "DBEdit13", false}};
    ui.onMessageContaining("").answer(ui::mrOk).always();
    for (const Banco& b : bancos)
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::to_string(b.banco) + ": " + c.passo);
            abreBoleto(b.banco, c.forma, !c.semBanco);
            tela->Controle<ui::RadioGroup>(b.leiaute)->setItemIndex(c.leiaute);
            tela->Controle<ui::CustomEdit>(b.edit)->setText(c.codigo);
            // The message list keeps growing across cases, so a case is judged by the difference
            // from this count and not by the total.
            const auto antes = ui.messages().size();
            // A refusal text alone is not enough: the row without a slip bank is expected to fail
            // just where exigeBanco is set.
            const bool recusa = c.recusa && (!c.semBanco || b.exigeBanco);
            if (recusa) {
                // A refusal is one message plus an Abort thrown out of the exit handler. Both are
                // checked, as either could be lost without the other.
                EXPECT_THROW(sai(b.edit), core::Abort);
                ASSERT_EQ(ui.messages().size(), antes + 1);
                EXPECT_NE(ui.messages().back().find(c.recusa), std::string::npos) << ui.messages().back();
            } else {
                sai(b.edit);
                EXPECT_EQ(ui.messages().size(), antes);
            }
            // Checked after a refusal as well as after an accepted exit, so a handler that maps
            // before it validates would fail here.
            EXPECT_EQ(q->fieldByName("CAMPO_LIVRE").asString(), c.depoisSaida);
            if (c.depoisEnter) {
                enter(b.edit);
                EXPECT_EQ(q->fieldByName("CAMPO_LIVRE").asString(), c.depoisEnter);
            }
        }
}

TEST_F(Codigos, CitibankLeavesAnUncheckedFormAloneAndTrimsBeforeEnter) {
    // Form 071 lets 45 characters through without a message, a length refused under form 31 in the
    // test above. The marker is compared once at the end and so covers both the exit and the Enter
    // on blanks.
    abreBoleto(745, "071");
    auto* edit = tela->Controle<ui::CustomEdit>("edtCodBarCtb");
    edit->setText(std::string(kCodigo) + "1");
    sai("edtCodBarCtb");
    EXPECT_TRUE(ui.messages().empty());
    edit->setText("  ");
    enter("edtCodBarCtb");   // blank once trimmed: not mapped
    EXPECT_EQ(q->fieldByName("CAMPO_LIVRE").asString(), "ANTES");
}

TEST_F(Codigos, SantanderStoresTheBarCodeRebuiltFromATypedLine) {
    abreBoleto(33, "31");
    // The layout is chosen before the text is set, so that the exit handler reads the 47 digits as
    // a typed line and not as a bar code of the wrong length.
    tela->Controle<ui::RadioGroup>("rgTipoLayoutSantander")->setItemIndex(1);
    tela->Controle<ui::CustomEdit>("edtCodBarSantander")->setText(kLinha);
    sai("edtCodBarSantander");
    // The 33rd character of the line, 7, becomes the fifth digit of the bar code, and the last 14
    // characters follow it. The row thus holds the bar code although a typed line was entered.
    EXPECT_EQ(q->fieldByName("CODIGO_BARRA_BOLETO").asString(), kCodigo);
    EXPECT_EQ(q->fieldByName("CAMPO_LIVRE").asString(), "2379338128");
}

// A typed line whose field digits are right but whose rebuilt bar code fails
// its general digit is refused on leaving, and stores no bar code.
TEST_F(Codigos, SantanderRefusesATypedLineWhoseBarCodeFailsItsDigit) {
    ui.onMessageContaining("").answer(ui::mrOk).always();
    abreBoleto(33, "31");
    // Emptied first so that the Null expected at the end can be credited to the refusal and not to
    // whatever the row was opened with.
    q->fieldByName("CODIGO_BARRA_BOLETO").clear();
    tela->Controle<ui::RadioGroup>("rgTipoLayoutSantander")->setItemIndex(1);
    // The fields 3419109123, 34567890123 and 34567890123 each end in their right digit, 3. The
    // failure comes from the 33rd character, 0, which does not match the digit computed over the
    // rebuilt bar code.
    tela->Controle<ui::CustomEdit>("edtCodBarSantander")->setText("34191091233456789012334567890123016000000250000");
    EXPECT_THROW(sai("edtCodBarSantander"), core::Abort);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages().back(), "Atenção! Linha Digitável Incorreta!\rDígito verificador do Código de Barras não confere!");
    EXPECT_TRUE(q->fieldByName("CODIGO_BARRA_BOLETO").isNull());
    EXPECT_EQ(q->fieldByName("CAMPO_LIVRE").asString(), "ANTES");
}

// Enter on a slip whose bank has no bar-code type to map it says so and
// changes nothing.
TEST_F(Codigos, EnterWithoutAMapSaysSo) {
    ui.onMessageContaining("").answer(ui::mrOk).always();
    abreBoleto(341, "31");
    // abreBoleto has just given bank 341 a map, so the row is moved to a bank created here without
    // one, and the type already on the row is cleared too. Leaving either in place could give
    // Enter something to map.
    fx.banco({.codigo = 104});
    q->fieldByName("CODIGO_BANCO_FORNECEDOR").setValue(104);
    q->fieldByName("ID_TIPO_CODBAR").clear();
    tela->Controle<ui::CustomEdit>("edtCodBarItau")->setText(kCodigo);
    EXPECT_THROW(enter("edtCodBarItau"), core::Abort);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_NE(ui.messages().back().find("não tem campos parametrizados"), std::string::npos) << ui.messages().back();
    EXPECT_EQ(q->fieldByName("CAMPO_LIVRE").asString(), "ANTES");
    EXPECT_TRUE(q->fieldByName("CODIGO_BARRA_BOLETO").isNull());
}

// A code refused on leaving is emptied by "Limpar" without being checked
// again; the focus stays in the edit, which is then left freely.
TEST_F(Codigos, ClearingARefusedCodeDoesNotCheckItAgain) {
    std::string errado = kCodigo;
    errado[4] = errado[4] == '1' ? '2' : '1';
    ui.onMessageContaining("Dígito verificador").answer(ui::mrOk).always();
    abreBoleto(341, "31");
    // The form has to be shown here, because the test depends on real focus changes and not on a
    // direct call of the exit handler.
    mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        auto* edit = f.Controle<ui::CustomEdit>("edtCodBarItau");
        f.PageControl1->setActivePage(f.Tab("TabItau"));
        edit->setFocus();
        edit->setText(errado);
        // Moving the focus runs the exit check, whose Abort cancels the move. That is why the edit
        // is still the active control further down.
        EXPECT_THROW(f.setActiveControl(f.Controle<ui::WinControl>("dbtCodBancoFornItau")), core::Abort);
        ASSERT_EQ(ui.messages().size(), 1u);
        // The wrong code is still in the edit when the button is clicked. A second check at this
        // point would raise the count above one.
        f.Controle<ui::SpeedButton>("SpeedButton22")->click();
        EXPECT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(edit->text(), "");
        EXPECT_EQ(f.activeControl(), edit);
        // With the text now empty the same move that was refused before goes through without a
        // message.
        f.setActiveControl(f.Controle<ui::WinControl>("dbtCodBancoFornItau"));
        EXPECT_EQ(ui.messages().size(), 1u);
    });
}

TEST_F(Codigos, ClearButtonsAndLayoutChoicesOfTheSlipPage) {
    abreBoleto(341, "31");
    auto* edit = tela->Controle<ui::CustomEdit>("edtCodBarItau");
    edit->setText(kCodigo);
    tela->Controle<ui::SpeedButton>("SpeedButton22")->click();
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(q->fieldByName("CAMPO_LIVRE").asString(), "ANTES");
    auto* leiaute = tela->Controle<ui::RadioGroup>("rgTipoLayoutItau");
    leiaute->setItemIndex(1);
    EXPECT_EQ(tela->Controle<ui::Label>("lblCodBarItau")->caption(), "Linha Digitável");
    ASSERT_TRUE(tela->Q_Grid->active());
    // Choosing a layout must leave Q_Grid open with one record; abreBoleto created a single type,
    // with one mapped column per layout.
    EXPECT_EQ(tela->Q_Grid->recordCount(), 1);
    leiaute->setItemIndex(0);
    EXPECT_EQ(tela->Controle<ui::Label>("lblCodBarItau")->caption(), "Código de Barra");
}

// Adds the bills page of Santander, form 11, to the slip helpers. The issue date is a parameter
// because it decides whether a due date found in the code is accepted.
class Contas : public Codigos {
protected:
    void abreContas(core::DateTime emissao) {
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        abre({.banco = 33, .modalidade = "11"});
        titulo.dataEmissao = emissao;
        // abre has already opened the screen with the old issue date, so the changed title is
        // handed over again before a code is entered.
        tela->setTitulo(titulo);
        q->fieldByName("DATA_VENCIMENTO_BOLETO").clear();
        // Neither test code carries 1.00, so a value still at 1.0 means that no code was applied.
        q->fieldByName("VALOR").setValue(1.0);
    }
    ui::data::DBEdit* edit(const char* nome) { return tela->Controle<ui::data::DBEdit>(nome); }
    // Takes an index from 0, in line with kBlocosComData, while the control names count from 1:
    // bloco(1) is edtLinDig2SantanderCtaTriComCodigoBarra.
    ui::data::DBEdit* bloco(int i) {
        return edit(("edtLinDig" + std::to_string(i + 1) + "SantanderCtaTriComCodigoBarra").c_str());
    }
};

TEST_F(Contas, ACollectionBarCodeFillsTheRowAndFixesAFoundDueDate) {
    struct Caso {
        const char* codigo;
        int emissao;          // year of the title's issue date (1 January, or 16 March for 2027)
        bool data;            // whether 15/03/2027 is taken
        double valor;
        const char* bloco2;
    };
    // The first two rows share a code and differ in the issue date. Issued on 1 January 2026 the
    // title takes 15/03/2027; issued on 16 March 2027, one day after that date, it takes the value
    // but not the date.
    const Caso casos[] = {
        {kContaComData, 2026, true, 123.45, "234500012021"},
        {kContaComData, 2027, false, 123.45, "234500012021"},
        {kContaPublicada, 2026, false, 66.78, "667800481000"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.codigo) + " " + std::to_string(c.emissao));
        abreContas(c.emissao == 2027 ? core::encodeDate(2027, 3, 16) : core::encodeDate(2026, 1, 1));
        edit("edtCodBarraSantanderCtaTriComCodigoBarra")->setText(c.codigo);
        sai("edtCodBarraSantanderCtaTriComCodigoBarra");
        EXPECT_EQ(q->fieldByName("DATA_VENCIMENTO_BOLETO").isNull(), !c.data);
        if (c.data) {
            EXPECT_EQ(q->fieldByName("DATA_VENCIMENTO_BOLETO").asDateTime(), core::encodeDate(2027, 3, 15));
        }
        EXPECT_EQ(q->fieldByName("LINHA_DIGITAVEL_BLOCO2").asString(), c.bloco2);
        // Four blocks of 12 digits, check digits included, against the 44 of the bar code.
        EXPECT_EQ(q->fieldByName("LINHA_DIGITAVEL_BOLETO").asString().size(), 48u);
        EXPECT_DOUBLE_EQ(q->fieldByName("VALOR").asFloat(), c.valor);
        EXPECT_DOUBLE_EQ(q->fieldByName("VALOR_DOCUMENTO").asFloat(), c.valor);
        // A due date taken from the code locks its edit; otherwise the user may still type one.
        EXPECT_EQ(edit("edtDataVencimentoSantanderCtaTriComCodigoBarra")->readOnly(), c.data);
        // The bills layout choice gives the due-date edit the same rule.
        auto* leiaute = tela->Controle<ui::RadioGroup>("rgTipoLayoutSantanderCtaTriComCodigoBarra");
        // The code is written to the row itself, so the layout switch below is tested against a
        // known stored value.
        q->fieldByName("CODIGO_BARRA_BOLETO").setAsString(c.codigo);
        leiaute->setItemIndex(1);
        EXPECT_TRUE(edit("edtCodBarraSantanderCtaTriComCodigoBarra")->readOnly());
        EXPECT_FALSE(bloco(0)->readOnly());
        leiaute->setItemIndex(0);
        EXPECT_FALSE(edit("edtCodBarraSantanderCtaTriComCodigoBarra")->readOnly());
        // Same expectation as before the switch: the row that takes the date is issued in 2026, so
        // both conditions together pick out that row alone.
        EXPECT_EQ(edit("edtDataVencimentoSantanderCtaTriComCodigoBarra")->readOnly(), c.emissao == 2026 && c.data);
    }
}

TEST_F(Contas, TypedBlocksAreCheckedAndFourValidOnesRebuildTheCode) {
    ui.onMessageContaining("").answer(ui::mrOk).always();
    abreContas(core::encodeDate(2026, 1, 1));
    tela->Controle<ui::RadioGroup>("rgTipoLayoutSantanderCtaTriComCodigoBarra")->setItemIndex(1);
    std::string errado = kBlocosComData[1];
    // Index 11 is the check digit of the block, so 234500012021 becomes 234500012022 and the 11
    // digits before it stay right.
    errado[11] = errado[11] == '1' ? '2' : '1';
    bloco(0)->setText(kBlocosComData[0]);
    bloco(1)->setText(errado);
    EXPECT_THROW(sai("edtLinDig2SantanderCtaTriComCodigoBarra"), core::Abort);
    EXPECT_EQ(ui.messages().back(), "Atenção! Dígito Verificardo não confere!");
    EXPECT_TRUE(q->fieldByName("CODIGO_BARRA_BOLETO").isNull());
    // The value set by abreContas is unchanged, so a refused block has not been partly applied.
    EXPECT_DOUBLE_EQ(q->fieldByName("VALOR").asFloat(), 1.0);
    // A short block is refused; an empty one is passed over.
    bloco(1)->setText("2345");
    EXPECT_THROW(sai("edtLinDig2SantanderCtaTriComCodigoBarra"), core::Abort);
    EXPECT_NE(ui.messages().back().find("deverá conter 12 dígitos"), std::string::npos);
    bloco(1)->setText("");
    sai("edtLinDig2SantanderCtaTriComCodigoBarra");
    // Starts at 1 because the first block was filled above. Setting the texts runs no exit handler
    // here; leaving the fourth block afterwards rebuilds the code.
    for (int i = 1; i < 4; ++i) bloco(i)->setText(kBlocosComData[static_cast<std::size_t>(i)]);
    sai("edtLinDig4SantanderCtaTriComCodigoBarra");
    EXPECT_EQ(q->fieldByName("CODIGO_BARRA_BOLETO").asString(), kContaComData);
    EXPECT_DOUBLE_EQ(q->fieldByName("VALOR").asFloat(), 123.45);
    EXPECT_EQ(q->fieldByName("DATA_VENCIMENTO_BOLETO").asDateTime(), core::encodeDate(2027, 3, 15));
    // The clear buttons: the blocks and the typed line, then the bar code.
    tela->Controle<ui::SpeedButton>("SpeedButton28")->click();
    EXPECT_EQ(bloco(0)->text(), "");
    EXPECT_TRUE(q->fieldByName("LINHA_DIGITAVEL_BOLETO").isNull());
    tela->Controle<ui::SpeedButton>("SpeedButton24")->click();
    EXPECT_TRUE(q->fieldByName("CODIGO_BARRA_BOLETO").isNull());
}

TEST_F(Contas, BanrisulAcceptsAnEmptyBlockAndOnlyChecksUnderTheTypedLine) {
    ui.onMessageContaining("").answer(ui::mrOk).always();
    abre({.banco = 41, .modalidade = "11"});
    auto* b2 = tela->Controle<ui::data::DBEdit>("edtLinDig2BanrisulCtaTriComCodigoBarra");
    b2->setText("12");
    sai("edtLinDig2BanrisulCtaTriComCodigoBarra");   // bar-code layout: no check
    // The same text "12" passed a moment ago under the bar-code layout, so the refusal that
    // follows comes from the layout and not from the edit alone.
    tela->Controle<ui::RadioGroup>("RdGTipoLayoutTributosBanrisul")->setItemIndex(1);
    EXPECT_THROW(sai("edtLinDig2BanrisulCtaTriComCodigoBarra"), core::Abort);
    // Blanks with just a final digit are let through without a refusal, unlike the two characters
    // before.
    b2->setText("           9");
    sai("edtLinDig2BanrisulCtaTriComCodigoBarra");
}

// Codes entered on the shown screen as a user types them.
TEST_F(Codigos, PublishedCodesTypedOnTheScreenFillTheRow) {
    abreBoleto(341, "31");
    // The steps are only recorded here and run once showModal opens the form, so the script must
    // be complete before that call. Typing leaves the focus in the edit; the later focus step
    // triggers the check and the map.
    ui.onModal("F_Titulo_Pagar_Detalhe_Modalidade")
        .choose("rgTipoLayoutItau", "Linha Digitável")
        .type("edtCodBarItau", kLinha)
        .verify([&](ui::Form&) {
            EXPECT_EQ(tela->activeControl(), tela->controles.at("edtCodBarItau"));
        })
        .focus("dbtTipoCodBarItau")
        .verify([&](ui::Form& f) {
            EXPECT_EQ(q->fieldByName("CAMPO_LIVRE").asString(), "2379338128");
            EXPECT_EQ(tela->Controle<ui::CustomEdit>("edtCodBarItau")->text(), kLinha);
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "F_Titulo_Pagar_Detalhe_Modalidade_LinhaDigitada"));
        })
        .close();
    // The row was changed, so closing may ask whether to save. The answer No has to be in place
    // before showModal, which would otherwise meet an unanswered question.
    ui.onMessageContaining("Deseja gravar").answer(ui::mrNo).always();
    tela->showModal();
    tela->free();
    tela = nullptr;
    abre({.banco = 33, .modalidade = "11"});
    ui.onModal("F_Titulo_Pagar_Detalhe_Modalidade")
        .type("edtCodBarraSantanderCtaTriComCodigoBarra", kContaPublicada)
        .focus("edtDataVencimentoSantanderCtaTriComCodigoBarra")
        .verify([&](ui::Form& f) {
            // The first 11 digits of the code, 83620000000, followed by their check digit 5.
            EXPECT_EQ(q->fieldByName("LINHA_DIGITAVEL_BLOCO1").asString(), "836200000005");
            EXPECT_DOUBLE_EQ(q->fieldByName("VALOR").asFloat(), 66.78);
            auto* pagina = tela->Controle<ui::TabSheet>("TabContasTributosComCodigoBarrasSantander");
            EXPECT_EQ(pagina->pageControl()->activePage(), pagina);
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "F_Titulo_Pagar_Detalhe_Modalidade_ContaDigitada"));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .close();
    tela->showModal();
}

} // namespace
