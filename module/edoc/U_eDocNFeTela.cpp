#include "edoc/U_eDocNFeTela.h"

#include <type_traits>

#include "U_eDoc.h"
#include "core/utf.h"
#include "ui/graphics.h"

// The builders' log colours are the screen's own values.
static_assert(std::is_same_v<TX2::CorLog, ui::Color>);
static_assert(TX2::corLogPreta == ui::clBlack && TX2::corLogVermelha == ui::clRed);

namespace EDocNFe {

std::string ambienteDoStatus(const std::string& resposta) {
    const std::size_t inicio = resposta.find("AMBIENTE=");
    if (inicio == std::string::npos) return {};
    std::string resto = resposta.substr(inicio + 9);
    const std::size_t fim = resto.find("MODOATUAL");
    if (fim != std::string::npos) resto.resize(fim);
    for (char& c : resto)
        if (c == '\r' || c == '\n' || c == '|' || c == ';') c = ' ';
    return core::trim(resto);
}

std::string TelaNFeEDoc::rotuloAmbiente() const {
    return tela_.lblAmbiente ? tela_.lblAmbiente->caption() : std::string();
}

std::string TelaNFeEDoc::ambienteStatusNFCe() {
    // Asked once for the screen's opening: the notes of a batch take the
    // reply the first one got. A request that failed is asked again.
    if (tela_.ambienteStatusNFCe) return *tela_.ambienteStatusNFCe;
    try {
        tela_.ambienteStatusNFCe = ambienteDoStatus(tela_.cliente().status(ClienteEDoc::TipoDocumento::NFCe));
        return *tela_.ambienteStatusNFCe;
    } catch (const std::exception&) {
        return {};
    }
}

bool TelaNFeEDoc::impressoraPadraoEDoc() const { return tela_.impressoraPadraoEDoc(); }

void TelaNFeEDoc::exibirLog(const std::string& texto, ui::Color cor) { tela_.exibirLog(texto, cor); }

} // namespace EDocNFe
