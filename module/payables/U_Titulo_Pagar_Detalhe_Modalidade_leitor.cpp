// The serial bar-code reader of the payment-modality screen: opened with the
// workstation's settings on every show, its packets put into the code edit
// of the row's paying bank, its settings changed for the session with
// "&Leitor", and its state written on the reader labels of the slip and
// bills pages.
#include "CodigoBarras.h"
#include "Funcoes.h"
#include "FuncoesInterface.h"
#include "ModalidadeBanco.h"
#include "U_ConfiguraLeitor.h"
#include "U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "core/errors.h"
#include "core/utf.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace {

using campos::texto;

const char* const SQL_ParametroPerifericos =
    "SELECT PORTA_LEITOR, BITS_SEGUNDOS_LEITOR, BITS_DADOS_LEITOR, BITS_PARADA_LEITOR, PARIDADE_LEITOR,\n"
    "       CONTROLE_FLUXO_LEITOR\n"
    "  FROM VELTA_PCP.PARAMETRO_BALANCA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA AND ESTACAO = :ESTACAO";

} // namespace

const std::vector<const char*>& TF_Titulo_Pagar_Detalhe_Modalidade::RotulosLeitor() {
    static const std::vector<const char*> r = {
        "lblCodBarBrd",     "lblCodBarHSBC",      "lblCodBarraBB",
        "lblCodBarraReal",  "lblCodBarraUnb",     "lblCodBarraCtb",
        "lblCodBarraItau",  "lblCodBarraSantander", "LblCodBarSicoob",
        "LblCodBarCtoSicoob", "lblSofisaLeitorCodBarraDesativado", "lblBanrisulLeitorCodBarraDesativado",
        "lblSafraLeitorCodBarraDesativado", "Label235", "Label263", "Label269"};
    return r;
}

void TF_Titulo_Pagar_Detalhe_Modalidade::LeitorMudou(bool ligado) {
    if (!ligado) ui::application().backend().unwatchDescriptor(descritorLeitor_);
    for (const char* r : RotulosLeitor())
        if (ui::Control* l = Achado(r)) l->setCaption(ligado ? Pagar::LeitorAtivado : Pagar::LeitorDesativado);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::FechaPortaLeitor() {
    if (!ComPortLeitor || !ComPortLeitor->connected()) return;
    ui::application().backend().unwatchDescriptor(ComPortLeitor->descriptor());
    ComPortLeitor->close();
    ComDataPacketLeitor.reset();
}

// Opens the port named by the settings; throws core::Exception when it cannot.
void TF_Titulo_Pagar_Detalhe_Modalidade::AbrePortaLeitor() {
    const std::optional<std::string> dispositivo = Pagar::DispositivoDaPorta(ConfiguracaoLeitor.porta);
    if (!dispositivo) throw core::Exception("Porta do leitor inválida: " + ConfiguracaoLeitor.porta);
    if (!ComPortLeitor) {
        ComPortLeitor = std::make_unique<io::SerialPort>();
        ComPortLeitor->onConnectedChange = [this](bool ligado) { LeitorMudou(ligado); };
    }
    io::SerialSettings s = ConfiguracaoLeitor.linha;
    s.device = *dispositivo;
    ComPortLeitor->open(s);
    descritorLeitor_ = ComPortLeitor->descriptor();
    ComDataPacketLeitor.reset();
    ui::application().backend().watchDescriptor(descritorLeitor_, [this] { LeLeitor(); });
}

void TF_Titulo_Pagar_Detalhe_Modalidade::LeLeitor() {
    if (!ComPortLeitor) return;
    const std::string dados = ComPortLeitor->readAvailable();
    for (const std::string& pacote : ComDataPacketLeitor.feed(dados)) ComDataPacketLeitorPacket(pacote);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AbreLeitorCodBar() {
    FechaPortaLeitor();
    try {
        auto q = framework::ConsultaModulo(SQL_ParametroPerifericos, "Q_ParametroPerifericos");
        q->paramByName("CODIGO_EMPRESA").setValue(Funcoes::EmpresaAtual());
        q->paramByName("ESTACAO").setAsString(core::upper(Funcoes::NomeEstacao()));
        q->open();
        if (q->eof()) return;
        Pagar::ParametroLeitor p;
        p.porta = texto(q->findField("PORTA_LEITOR"));
        p.bitsSegundos = q->fieldByName("BITS_SEGUNDOS_LEITOR").value();
        p.bitsDados = q->fieldByName("BITS_DADOS_LEITOR").value();
        p.bitsParada = q->fieldByName("BITS_PARADA_LEITOR").value();
        p.paridade = texto(q->findField("PARIDADE_LEITOR"));
        p.controleFluxo = texto(q->findField("CONTROLE_FLUXO_LEITOR"));
        ConfiguracaoLeitor = Pagar::AplicaParametroLeitor(ConfiguracaoLeitor, p);
        AbrePortaLeitor();
    } catch (const std::exception&) {
        // The screen goes on without the reader.
        ui::messageDlg(Pagar::FalhaAberturaLeitor, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    }
}

// A packet of the reader: trimmed and put into the code edit of the row's
// paying bank (the bills page's for a bill); only placed, checked and mapped
// later as a typed code.
void TF_Titulo_Pagar_Detalhe_Modalidade::ComDataPacketLeitorPacket(const std::string& pacote) {
    const std::string codigo = Pagar::LimpaPacoteLeitor(pacote);
    if (!MainTable || !MainTable->active()) return;
    db::DataSet& d = Linha();
    const int banco = static_cast<int>(d.findField("CODIGO_BANCO_MODALIDADE") && !d.fieldByName("CODIGO_BANCO_MODALIDADE").isNull()
                                           ? d.fieldByName("CODIGO_BANCO_MODALIDADE").asFloat()
                                           : 0);
    const Pagar::DestinoLeitor destino =
        Pagar::DestinoPacoteLeitor(banco, texto(d.findField("MODALIDADE_PAGAMENTO")), leiaute_pagfor);
    const auto tab = modalidade_banco::TabDoBanco(banco, leiaute_pagfor);
    const char* edit = nullptr;
    if (tab && destino == Pagar::DestinoLeitor::CodigoBoleto)
        if (const auto* b = modalidade_banco::BoletoDoTab(tab->nome)) edit = b->codBarra;
    if (tab && destino == Pagar::DestinoLeitor::CodigoContasTributos)
        if (const auto* c = modalidade_banco::ContasDoTab(tab->nome)) edit = c->codBarra;
    auto* e = edit ? dynamic_cast<ui::CustomEdit*>(Achado(edit)) : nullptr;
    if (!e) {
        ui::messageDlg(Pagar::MensagemBancoLeitor, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        return;
    }
    e->setText(codigo);
}

// "&Leitor": the port closed, its settings shown, and the port opened again
// unless it is still open. Nothing of it is stored; errors are swallowed.
void TF_Titulo_Pagar_Detalhe_Modalidade::B_LeitorClick(ui::Component*) {
    try {
        FechaPortaLeitor();
        ui::Ptr<TF_ConfiguraLeitor> dialogo = ui::make<TF_ConfiguraLeitor>(this);
        dialogo->MostraConfiguracao(ConfiguracaoLeitor);
        try {
            if (dialogo->showModal() == ui::mrOk) ConfiguracaoLeitor = dialogo->Configuracao();
        } catch (...) {
            dialogo->free();
            throw;
        }
        dialogo->free();
        if (!ComPortLeitor || !ComPortLeitor->connected()) AbrePortaLeitor();
    } catch (const std::exception&) {
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::LigaEventosLeitor() {
    B_Leitor->setCaption("&Leitor");
    B_Leitor->setHint("Possibilita configurar o Dispositivo Óptico (Leitor CodBar)");
    B_Leitor->setShowHint(true);
    B_Leitor->OnClick = [this](ui::Component* s) { B_LeitorClick(s); };
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DesligaLeitor() {
    if (!ComPortLeitor) return;
    ComPortLeitor->onConnectedChange = nullptr;
    if (ComPortLeitor->connected()) ui::application().backend().unwatchDescriptor(ComPortLeitor->descriptor());
    ComPortLeitor.reset();
}
