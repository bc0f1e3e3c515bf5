#pragma once
// What the NF-e builder takes from the electronic-document screen TF_eDoc:
// the caption of lblAmbiente, the environment of the gateway's NFC-e status,
// the printer choice and the progress log.
#include <string>

#include "edoc/tx2/U_eDocNFe.h"
#include "ui/graphics.h"

class TF_eDoc;

namespace EDocNFe {

// The environment of a gateway status reply: the text between "AMBIENTE="
// and "MODOATUAL", line breaks, "|" and ";" made blanks, trimmed; "" when the
// reply has no "AMBIENTE=".
std::string ambienteDoStatus(const std::string& resposta);

class TelaNFeEDoc : public TelaNFe {
public:
    explicit TelaNFeEDoc(TF_eDoc& tela) : tela_(tela) {}
    std::string rotuloAmbiente() const override;
    // The NFC-e status of the screen's gateway client, asked once for the
    // screen; "" when the gateway does not answer (the builder then takes
    // production).
    std::string ambienteStatusNFCe() override;
    // Whether the screen's printer selector stays on the gateway's default entry.
    bool impressoraPadraoEDoc() const override;
    void exibirLog(const std::string& texto, ui::Color cor) override;

private:
    TF_eDoc& tela_;
};

} // namespace EDocNFe
