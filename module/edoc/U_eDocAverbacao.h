#pragma once
// The answer of the insurer's registration service for one CT-e (the cargo
// insurance registration): what the e-document screen reads of it to log and
// store the registration or its cancellation.
#include <string>

namespace EDocAverbacao {

enum class TTipoRetorno { trAverbado, trErroAverbacao, trTeste, trNaoUtilizaWebService, trNaoPossuiSeguradora };

struct TXMLAverbacao {
    std::string XML;
    std::string NumDoc;
    std::string DataAverbacao;   // dd/mm/yyyy, blank when the service gave none
    std::string HoraAverbacao;   // hh:mm:ss
    std::string ProtocoloAverbacao;
    std::string CodigoErro;
    std::string DescCompletaErro;
    TTipoRetorno tipoRetorno = TTipoRetorno::trNaoPossuiSeguradora;
};

// The operations of the service.
inline constexpr int kAverbar = 0;
inline constexpr int kCancelarAverbacao = 1;

} // namespace EDocAverbacao
