// The serial bar-code reader of the payment-modality screen, a pseudo-
// terminal standing in for the reader: the workstation's settings, the
// packets placed in the row's code edit, "&Leitor" and the reader labels;
// and the settings dialog.
#include "U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "U_Titulo_Pagar_Detalhe_Modalidade_teste.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "CodigoBarras.h"
#include "FuncoesInterface.h"
#include "LeitorCodBar.h"
#include "U_ConfiguraLeitor.h"
#include "framework/testing/RoboTelas.h"
#include "io/testing/pseudo_terminal.h"
#include "ui/testing/screen_check.h"

namespace {

using modalidade_teste::Modalidade;

// Drives the payment screen's reader end to end, with bytes written to a pseudo-terminal and
// results read from the screen's edits, labels and message list. A test first writes the settings
// row, then builds the screen, because the row is read only when the reader is opened, by showing
// the screen or by calling AbreLeitorCodBar directly. From there pty.send followed by
// ui.pumpDescriptors makes the watched descriptor fire, so the bytes pass through the packet
// splitter into the row's code edit. Session settings live in the screen object, so a test that
// needs fresh ones builds a new screen.
class Leitor : public Modalidade {
protected:
    Leitor() {
        empresa = fx.empresa();
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {core::Variant(empresa)});
    }
    // The workstation's settings row ("" : Null).
    void parametro(const std::string& porta, const core::Variant& baud = core::Variant(9600),
                   const core::Variant& dados = core::Variant(8), const core::Variant& parada = core::Variant(1),
                   const std::string& paridade = "Nenhum", const std::string& fluxo = "Nenhum") {
        // The table is emptied for every company and station, so repeated calls in a loop leave
        // exactly one row, the one inserted next.
        banco.executa("DELETE FROM VELTA_PCP.PARAMETRO_BALANCA");
        // The station is stored in upper case because AbreLeitorCodBar binds core::upper of the
        // same name. With a different spelling the query would find no row and the reader would
        // stay closed without a message.
        banco.executa("INSERT INTO VELTA_PCP.PARAMETRO_BALANCA (CODIGO_EMPRESA, ESTACAO, PORTA_LEITOR, BITS_SEGUNDOS_LEITOR,\n"
                      "  BITS_DADOS_LEITOR, BITS_PARADA_LEITOR, PARIDADE_LEITOR, CONTROLE_FLUXO_LEITOR)\n"
                      "VALUES (:1, :2, :3, :4, :5, :6, :7, :8)",
                      {core::Variant(empresa), core::Variant(core::upper(Funcoes::NomeEstacao())), core::Variant(porta),
                       baud, dados, parada, core::Variant(paridade), core::Variant(fluxo)});
    }
    // Frees the current screen, if there is one, before opening another, so that reader settings
    // and an open port do not carry over from one loop step to the next.
    void reabre(suitedb::testing::ModalidadeTitulo m, const std::string& leiaute = "CNAB 240") {
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        abre(std::move(m), leiaute);
    }
    int empresa = 0;
    io::testing::PseudoTerminal pty;
};

TEST_F(Leitor, PacketsLandInTheCodeEditOfTheRowsBank) {
    struct Rota {
        int banco;
        const char* leiaute;
        const char* forma;
        const char* edit;
    };
    // Each pair varies one input of the choice. Bank 756 keeps its layout and changes the form, 11
    // going to the bills edit and 30 to the slip edit. Bank 237 keeps form 31 and changes the
    // layout, which leads to another tab and so to another edit.
    const Rota rotas[] = {{756, "CNAB 240", "11", "EdtCodBarraSicoobCtaTriComCodigoBarra"},
                          {756, "CNAB 240", "30", "EdtCodBarraSicoob"},
                          {237, "CNAB 240", "31", "edtCodBarBradesco"},
                          {237, "PAGFOR", "31", "ed_Codigo_Barra"}};
    struct Envio {
        const char* passo;
        std::vector<std::string> escritas;
        const char* texto;   // the edit's text afterwards
    };
    // In the split case "341", "91\r" and "\n" come in three reads, and the splitter has to hold
    // the unfinished part between them to give 34191. In the two-packet case 111 is placed first
    // and then replaced by 222, since each packet sets the whole text.
    const Envio envios[] = {
        {"whole", {"34191\r\n"}, "34191"},
        {"split over writes", {"341", "91\r", "\n"}, "34191"},
        {"two packets in one write", {"111\r\n222\r\n"}, "222"},
        {"trailing blanks", {"  34191   \r\n"}, "34191"},
    };
    parametro(pty.device());
    for (const Rota& r : rotas) {
        SCOPED_TRACE(std::to_string(r.banco) + " " + r.leiaute + " " + r.forma);
        reabre({.banco = r.banco, .modalidade = r.forma, .bancoFornecedor = r.banco}, r.leiaute);
        // Showing the screen is what opens the port here. A failed ASSERT leaves only this lambda,
        // so the remaining routes still run.
        mostra([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
            ASSERT_TRUE(f.ComPortLeitor && f.ComPortLeitor->connected());
            auto* edit = f.Controle<ui::CustomEdit>(r.edit);
            for (const Envio& e : envios) {
                SCOPED_TRACE(e.passo);
                // Several steps expect the same 34191, so without clearing the edit a lost packet
                // would pass on the text of the step before.
                edit->setText("");
                for (const std::string& pedaco : e.escritas) {
                    pty.send(pedaco);
                    // Pumping after every write keeps the fragments in separate reads.
                    ui.pumpDescriptors();
                }
                EXPECT_EQ(edit->text(), e.texto);
            }
            EXPECT_TRUE(ui.messages().empty());
        });
    }
}

TEST_F(Leitor, APacketForABankWithoutCodeEditIsRefused) {
    reabre({.banco = 341, .modalidade = "30"});
    ui.onMessageContaining("").answer(ui::mrOk).always();
    // The handler takes the bank from the row at each packet, so changing the row after opening is
    // enough. No code edit is found for 999, and the packet ends in the message.
    q->fieldByName("CODIGO_BANCO_MODALIDADE").setValue(999);
    tela->ComDataPacketLeitorPacket("34191");
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages().back(), Pagar::MensagemBancoLeitor);
}

TEST_F(Leitor, TheWorkstationsSettingsAreReadInTheirOrder) {
    struct Caso {
        const char* passo;
        core::Variant baud, dados, parada;
        const char* paridade;
        const char* fluxo;
        int baudLido, dadosLidos;
        io::StopBits paradaLida;
        io::Parity paridadeLida;
        io::FlowControl fluxoLido;
        speed_t velocidade;
    };
    // Values outside the accepted ones leave the setting as it was: 57600 baud and 9 data bits
    // give 9600 and 8. Texts are matched by case, so "Par" is Even while "par" ends as Space, and
    // the unknown flow "Outro" ends as Hardware. A null stop-bits value gives Two.
    const Caso casos[] = {
        {"as written", core::Variant(19200), core::Variant(7), core::Variant(2), "Par", "Software", 19200, 7,
         io::StopBits::Two, io::Parity::Even, io::FlowControl::Software, B19200},
        {"57600 keeps 9600", core::Variant(57600), core::Variant(9), core::Variant(1), "par", "Outro", 9600, 8,
         io::StopBits::One, io::Parity::Space, io::FlowControl::Hardware, B9600},
        {"mark and one and a half", core::Variant(4800), core::Variant(8), core::Variant(1.5), "Marca", "Nenhum", 4800, 8,
         io::StopBits::OneAndHalf, io::Parity::Mark, io::FlowControl::None, B4800},
        {"Ímpar", core::Variant(2400), core::Variant(5), core::Variant(), "Ímpar", "Hardware", 2400, 5, io::StopBits::Two,
         io::Parity::Odd, io::FlowControl::Hardware, B2400},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.passo);
        parametro(pty.device(), c.baud, c.dados, c.parada, c.paridade, c.fluxo);
        // The second case relies on a new screen: on the old one the rejected 57600 would keep the
        // first case's 19200, not 9600.
        reabre({.banco = 341, .modalidade = "30"});
        tela->AbreLeitorCodBar();
        ASSERT_TRUE(tela->ComPortLeitor && tela->ComPortLeitor->connected());
        const io::SerialSettings& s = tela->ComPortLeitor->settings();
        EXPECT_EQ(s.device, pty.device());
        EXPECT_EQ(s.baudRate, c.baudLido);
        EXPECT_EQ(s.dataBits, c.dadosLidos);
        EXPECT_EQ(s.stopBits, c.paradaLida);
        EXPECT_EQ(s.parity, c.paridadeLida);
        EXPECT_EQ(s.flow, c.fluxoLido);
        EXPECT_FALSE(s.dtr);
        // The terminal itself: its speed as the port set it; one and a half stop bits are two.
        const termios t = pty.settings();
        EXPECT_EQ(cfgetospeed(&t), c.velocidade);
        // Starting from a zeroed termios, CSTOPB can be set only by applySerialSettings.
        termios aplicado {};
        io::applySerialSettings(aplicado, s);
        EXPECT_EQ((aplicado.c_cflag & CSTOPB) != 0, c.paradaLida != io::StopBits::One);
    }
}

TEST_F(Leitor, WithoutARowOrWithABadPortTheScreenGoesOnWithoutTheReader) {
    ::setenv("VELTA_NOTASENTRADA_COM7", "/dev/velta-leitor-inexistente", 1);
    struct Caso {
        const char* porta;   // nullptr: no settings row
        bool mensagem;
    };
    // A missing row returns before any port is touched, hence no message. The other cases fail
    // inside AbreLeitorCodBar's try block and end in the same single message.
    const Caso casos[] = {{nullptr, false},      {"COM7", true},          {"/dev/null", true},
                          {"/tmp/leitor", true}, {"/dev/../tmp/x", true}, {"COM0", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.porta ? c.porta : "sem linha");
        if (c.porta) parametro(c.porta);
        else banco.executa("DELETE FROM VELTA_PCP.PARAMETRO_BALANCA");
        reabre({.banco = 341, .modalidade = "30"});
        // Messages add up over the loop, so each case is measured by the difference.
        const auto antes = ui.messages().size();
        if (c.mensagem) ui.onMessage(Pagar::FalhaAberturaLeitor).answer(ui::mrOk);
        tela->AbreLeitorCodBar();
        ASSERT_EQ(ui.messages().size(), antes + (c.mensagem ? 1 : 0));
        // Covers both outcomes: no port object at all when there is no row, or an object that
        // failed to connect.
        EXPECT_FALSE(tela->ComPortLeitor && tela->ComPortLeitor->connected());
    }
    ::unsetenv("VELTA_NOTASENTRADA_COM7");
}

TEST_F(Leitor, AComNameOpensTheDeviceItsSettingNames) {
    ::setenv("VELTA_NOTASENTRADA_COM8", pty.device().c_str(), 1);
    parametro("COM8");
    reabre({.banco = 341, .modalidade = "30"});
    tela->AbreLeitorCodBar();
    ASSERT_TRUE(tela->ComPortLeitor && tela->ComPortLeitor->connected());
    EXPECT_EQ(tela->ComPortLeitor->settings().device, pty.device());
    // The device is set only on a copy of the line settings, so the configuration keeps the name
    // the user knows.
    EXPECT_EQ(tela->ConfiguracaoLeitor.porta, "COM8");
    ::unsetenv("VELTA_NOTASENTRADA_COM8");
    EXPECT_EQ(Pagar::DispositivoDaPorta("COM2").value_or(""),
              Pagar::DispositivoDaPorta("/dev/ttyS1").value_or(""));   // by default ttyS n-1
}

TEST_F(Leitor, LeitorCancelledLeavesTheOpenPortOpenAndTheLabelsFollowTheState) {
    parametro(pty.device());
    reabre({.banco = 341, .modalidade = "30"});
    tela->AbreLeitorCodBar();
    ASSERT_TRUE(tela->ComPortLeitor->connected());
    for (const char* r : TF_Titulo_Pagar_Detalhe_Modalidade::RotulosLeitor()) {
        SCOPED_TRACE(r);
        // LeitorMudou skips a label it cannot find, so a misspelt name in RotulosLeitor would show
        // up only here.
        ASSERT_NE(tela->controles.count(r), 0u);
        EXPECT_EQ(tela->controles.at(r)->caption(), Pagar::LeitorAtivado);
    }
    EXPECT_EQ(tela->B_Leitor->caption(), "&Leitor");
    // The click closes the port before the dialog appears. Cancelling keeps the old settings, and
    // the port is then opened again with them.
    ui.onModal("TF_ConfiguraLeitor").click("B_Cancela");
    tela->B_Leitor->click();
    EXPECT_TRUE(tela->ComPortLeitor->connected());
    // Settings changed in the dialog are taken for the session; a port that cannot open is said nothing of.
    ui.onModal("TF_ConfiguraLeitor")
        .setText("edtPorta", "/dev/null")
        .choose("cmbVelocidade", "4800")
        .click("B_OK");
    tela->B_Leitor->click();
    EXPECT_FALSE(tela->ComPortLeitor->connected());
    // The settings are assigned before the port is tried, so they stay even though /dev/null fails
    // to open.
    EXPECT_EQ(tela->ConfiguracaoLeitor.porta, "/dev/null");
    EXPECT_EQ(tela->ConfiguracaoLeitor.linha.baudRate, 4800);
    EXPECT_TRUE(ui.messages().empty());
    for (const char* r : TF_Titulo_Pagar_Detalhe_Modalidade::RotulosLeitor())
        EXPECT_EQ(tela->controles.at(r)->caption(), Pagar::LeitorDesativado) << r;
}

TEST_F(Leitor, TheSettingsDialogShowsAndReturnsTheSettings) {
    Pagar::ConfiguracaoLeitor c;
    c.porta = "COM2";
    ui::Ptr<TF_ConfiguraLeitor> d = ui::make<TF_ConfiguraLeitor>(&ui::application());
    d->MostraConfiguracao(c);
    // The script is registered before showModal, which runs it. The verify step comes before the
    // choices and so sees the values as MostraConfiguracao left them.
    ui.onModal("TF_ConfiguraLeitor")
        .verify([&](ui::Form& f) {
            EXPECT_EQ(d->cmbVelocidade->text(), "9600");
            EXPECT_EQ(d->cmbFluxo->text(), "Hardware");
            EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_ConfiguraLeitor"));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .choose("cmbParidade", "Marca")
        .choose("cmbBitsParada", "1,5")
        .click("B_OK");
    EXPECT_EQ(d->showModal(), ui::mrOk);
    // Read after the dialog closes but before it is freed. Parity and stop bits come back changed,
    // "1,5" as OneAndHalf, while the untouched port and speed return as given.
    const Pagar::ConfiguracaoLeitor lida = d->Configuracao();
    EXPECT_EQ(lida.porta, "COM2");
    EXPECT_EQ(lida.linha.parity, io::Parity::Mark);
    EXPECT_EQ(lida.linha.stopBits, io::StopBits::OneAndHalf);
    EXPECT_EQ(lida.linha.baudRate, 9600);
    d->free();
}

} // namespace
