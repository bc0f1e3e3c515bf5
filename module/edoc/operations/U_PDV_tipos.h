#pragma once
// The records and enumerations of the point-of-sale interface that its
// callers and the CF-e SAT client share.
#include <string>
#include <vector>

namespace PDV {

// The document a coupon becomes: NFC-e (model 65), the NF-e of a coupon
// (model 55) or a CF-e SAT. "nfe" for TeNFE, "nfce" otherwise.
enum class TTipoEnvioNFCe { teNFCE, TeNFE, TeCFE };

// Who calls: the counter, the program's document manager, its background sender.
enum class TOrigemEnvio_Log { oePDV, oeGerenciadoreDOC, oeThreadEnvio };

// One coupon at work: its TX2 lines (made by the builder, kept by the user of
// the record) and its state.
struct TNFCe {
    double id_NFCe = 0;
    std::vector<std::string> NFCe;
    std::string chave_acesso;
    std::string situacao;
    std::string descricao_situacao;
    TTipoEnvioNFCe TipoEnvio = TTipoEnvioNFCe::teNFCE;
};

} // namespace PDV
