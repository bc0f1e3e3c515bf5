/*
 * Builds a dialog with one edit and five drop-down lists, loads a reader configuration into it and
 * reads one back. Each list is filled once during construction, and from then on a choice is known
 * just by its position, which MostraConfiguracao and Configuracao translate in opposite
 * directions. A caller shows the current settings first, because they are also the fallback for a
 * list with no selection. The OK handler accepts the dialog only when a port has been typed.
 */
#include "U_ConfiguraLeitor.h"

#include "Construcao.h"
#include "core/errors.h"
#include "core/utf.h"
#include "ui/dialogs.h"

namespace {

const int kVelocidades[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
// Captions and values are paired by index, here and in the two pairs of tables below, so an entry
// must be added or moved in both arrays of a pair. The loop limits 5 and 3 in MostraConfiguracao
// must follow.
const char* const kParidades[] = {"Nenhum", "Par", "Ímpar", "Marca", "Espaço"};
const io::Parity kParidadesValor[] = {io::Parity::None, io::Parity::Even, io::Parity::Odd, io::Parity::Mark,
                                      io::Parity::Space};
const char* const kParadas[] = {"1", "1,5", "2"};
const io::StopBits kParadasValor[] = {io::StopBits::One, io::StopBits::OneAndHalf, io::StopBits::Two};
const char* const kFluxos[] = {"Nenhum", "Hardware", "Software"};
const io::FlowControl kFluxosValor[] = {io::FlowControl::None, io::FlowControl::Hardware, io::FlowControl::Software};

} // namespace

TF_ConfiguraLeitor::TF_ConfiguraLeitor(ui::Component* AOwner) : TFilter(AOwner) {
    filtro::NomeUnico(*this, "F_ConfiguraLeitor");
    setCaption("Configuração do Leitor CodBar");
    setClientWidth(300);
    setClientHeight(236);
    int y = 44;
    // y is captured by reference, so each call places its row 30 pixels below the previous one:
    // 44, 74 and so on, up to 194 for the sixth.
    auto linha = [&](const char* nome, const char* caption, ui::WinControl* c) {
        auto* l = construcao::Cria<ui::Label>(this, this, std::string("lbl") + nome, caption);
        l->setBounds(16, y + 3, 110, 16);
        l->setFocusControl(c);
        c->setBounds(130, y, 150, 21);
        c->setTabStop(true);
        y += 30;
    };
    edtPorta = construcao::Cria<ui::Edit>(this, this, "edtPorta");
    edtPorta->setMaxLength(60);
    linha("Porta", "Porta", edtPorta);
    auto combo = [&](const char* nome, const char* caption) {
        auto* c = construcao::Cria<ui::ComboBox>(this, this, nome);
        c->setStyle(ui::ComboBox::Style::DropDownList);
        // Skips the three letters of the prefix, so cmbVelocidade gets a label named
        // lblVelocidade.
        linha(nome + 3, caption, c);
        return c;
    };
    cmbVelocidade = combo("cmbVelocidade", "Bits por segundo");
    for (int v : kVelocidades) cmbVelocidade->items().add(std::to_string(v));
    cmbBitsDados = combo("cmbBitsDados", "Bits de dados");
    for (int b = 5; b <= 8; ++b) cmbBitsDados->items().add(std::to_string(b));
    cmbParidade = combo("cmbParidade", "Paridade");
    for (const char* p : kParidades) cmbParidade->items().add(p);
    cmbBitsParada = combo("cmbBitsParada", "Bits de parada");
    for (const char* p : kParadas) cmbBitsParada->items().add(p);
    cmbFluxo = combo("cmbFluxo", "Controle de fluxo");
    for (const char* f : kFluxos) cmbFluxo->items().add(f);
    setActiveControl(edtPorta);
}

void TF_ConfiguraLeitor::MostraConfiguracao(const Pagar::ConfiguracaoLeitor& c) {
    base_ = c;
    edtPorta->setText(c.porta);
    cmbVelocidade->setItemIndex(cmbVelocidade->items().indexOf(std::to_string(c.linha.baudRate)));
    // The list starts at 5, so 8 data bits select index 3; Configuracao adds the 5 back.
    cmbBitsDados->setItemIndex(c.linha.dataBits - 5);
    for (int i = 0; i < 5; ++i)
        if (kParidadesValor[i] == c.linha.parity) cmbParidade->setItemIndex(i);
    for (int i = 0; i < 3; ++i)
        if (kParadasValor[i] == c.linha.stopBits) cmbBitsParada->setItemIndex(i);
    for (int i = 0; i < 3; ++i)
        if (kFluxosValor[i] == c.linha.flow) cmbFluxo->setItemIndex(i);
}

Pagar::ConfiguracaoLeitor TF_ConfiguraLeitor::Configuracao() const {
    // Starting from base_ keeps the shown configuration's value wherever a list has no selection.
    Pagar::ConfiguracaoLeitor c = base_;
    c.porta = core::trim(edtPorta->text());
    if (cmbVelocidade->itemIndex() >= 0) c.linha.baudRate = kVelocidades[cmbVelocidade->itemIndex()];
    if (cmbBitsDados->itemIndex() >= 0) c.linha.dataBits = cmbBitsDados->itemIndex() + 5;
    if (cmbParidade->itemIndex() >= 0) c.linha.parity = kParidadesValor[cmbParidade->itemIndex()];
    if (cmbBitsParada->itemIndex() >= 0) c.linha.stopBits = kParadasValor[cmbBitsParada->itemIndex()];
    if (cmbFluxo->itemIndex() >= 0) c.linha.flow = kFluxosValor[cmbFluxo->itemIndex()];
    return c;
}

void TF_ConfiguraLeitor::B_OKClick(ui::Component* Sender) {
    if (core::trim(edtPorta->text()).empty()) {
        // Clearing the result before the warning keeps a modal dialog from closing with an OK
        // result.
        if (modal()) setModalResult(ui::mrNone);
        ui::messageDlg("Informe a porta do leitor!", ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        if (edtPorta->canFocus()) edtPorta->setFocus();
        core::abort();
    }
    TFilter::B_OKClick(Sender);
    if (modal()) setModalResult(ui::mrOk);
}
