#pragma once
// Unit U_Averbacao: cargo-insurance registration of CT-e. A carrier registers
// each transport with its cargo insurer, and cancels the registration when the
// CT-e is cancelled, through the insurer's SOAP service (interface
// ATMWebSvrPortType, namespace "urn:ATMWebSvr", messages in ISO-8859-1).
// AverbarCTe reads the CT-e's XML and the insurer's service settings, calls
// averbaCTe20 and reads the XML reply into TXMLAverbacao; the caller records
// the outcome.
//
// The insurer's password is a deployment secret, never kept in the database:
// the environment variable VELTA_NOTASENTRADA_AVERBACAO_SENHA_<insurer id>, or
// the line "averbacao_senha_<insurer id> = ..." of the module's owner-only
// configuration file. The service address is an installation setting
// (VELTA_NOTASENTRADA_AVERBACAO_URL or "averbacao_url = ..."). Neither the
// user nor the password ever reaches a message or a log line.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/http.h"

namespace Averbacao {

enum class TTipoRetorno { trAverbado, trErroAverbacao, trTeste, trNaoUtilizaWebService, trNaoPossuiSeguradora };

// What is sent.
struct TEnvioAverbacao {
    bool utilizaWebService = false;
    std::string usuario;
    std::string senha;
    std::string codAtm;
    std::string xmlCte;
    std::string xmlCteCancel;
    // 1 the service is used, 0 the insurer does not use it, -1 no insurer row.
    int retorno = -1;
};

// The reply.
struct TXMLAverbacao {
    std::string XML;
    std::string NumDoc;
    std::string SerieDoc;
    std::string FilialDoc;
    std::string CNPJEmissor;
    std::string DataAverbacao;
    std::string HoraAverbacao;
    std::string ProtocoloAverbacao;
    std::string CodigoErro;
    std::string ValorEnviado;
    std::string ValorEsperado;
    std::string Limite;
    std::string DescCompletaErro;
    TTipoRetorno tipoRetorno = TTipoRetorno::trNaoPossuiSeguradora;
};

// The operations of AverbarCTe.
inline constexpr int kAverbar = 0;
inline constexpr int kCancelarAverbacao = 1;

// The insurer's service. Only averbaCTe20 is offered; a SOAP fault or a
// transport failure raises core::Exception (without user or password).
class ATMWebSvrPortType {
public:
    virtual ~ATMWebSvrPortType() = default;
    virtual std::string averbaCTe20(const std::string& usuario, const std::string& senha, const std::string& codatm,
                                    const std::string& xmlCTe) = 0;
};

// The default address of the service (used when the setting is empty).
inline constexpr const char* kEnderecoPadrao = "https://webserver.averba.com.br/index.soap";
// The service address: the installation setting, else the default.
std::string EnderecoServico();
// The insurer's password from the deployment (none when not configured).
std::optional<std::string> SenhaSeguradora(long long idSeguradora);

// The service on SOAP over HTTP at `endereco` (the setting when empty); with
// `useWSDL` the address is taken as the WSDL's location and the service's
// port address is derived from it ("?wsdl" removed). `http` is the client to
// use (a new one when none is given).
std::unique_ptr<ATMWebSvrPortType> GetATMWebSvrPortType(bool useWSDL = false, std::string endereco = {},
                                                        std::shared_ptr<net::HttpClient> http = nullptr);

// The insurer of a normal CT-e (TIPO_CTE 0) insured by the carrier
// (RESPONSAVEL 4) whose registration is not cancelled, on the module's connection.
void CarregarEnvioAverbacao(TEnvioAverbacao& envio, double id_cte);
// The reply by kind ("<AVERBADO>" before "<TESTE>", any case; else an
// error); an error with code "001" counts as registered. A reply that is not
// XML or lacks an element raises core::Exception.
void LerRetornoAverbacao(const std::string& xml, TXMLAverbacao& retorno);

// The service the registration calls (GetATMWebSvrPortType unless replaced).
using FabricaServico = std::function<std::unique_ptr<ATMWebSvrPortType>()>;
// Registers (kAverbar) or cancels (kCancelarAverbacao) the CT-e's registration.
void AverbarCTe(int operacao, TXMLAverbacao& retorno, double id_cte, const FabricaServico& servico = {});

// The same into a caller's record of the same field names (the e-document
// screen's reply record): the fields it has are copied, the kind converted by
// its position in the enumeration.
template <class Registro>
void AverbarCTeEm(int operacao, Registro& destino, double id_cte, const FabricaServico& servico = {}) {
    TXMLAverbacao r;
    AverbarCTe(operacao, r, id_cte, servico);
    destino.XML = r.XML;
    destino.NumDoc = r.NumDoc;
    destino.DataAverbacao = r.DataAverbacao;
    destino.HoraAverbacao = r.HoraAverbacao;
    destino.ProtocoloAverbacao = r.ProtocoloAverbacao;
    destino.CodigoErro = r.CodigoErro;
    destino.DescCompletaErro = r.DescCompletaErro;
    destino.tipoRetorno = static_cast<decltype(destino.tipoRetorno)>(static_cast<int>(r.tipoRetorno));
}

} // namespace Averbacao
