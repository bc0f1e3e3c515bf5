#pragma once
// The route-monitoring SOAP service (layout "R"): the trip of a load
// (`Viagem`, its stops `Entrega`, their invoices `NotaFiscal` and lines
// `Item`) built from the database and registered with `ImportarViagem`, the
// trip cancelled with `CancelarViagem`, the outcome recorded on the load
// (VELTA_VEN.ROMANEIO) with copies of the request and the reply written by
// the module's own record writer.
//
// Values reach the service through formatters of their own (decimals with
// "."); the module's number format is never touched. The service password
// travels in the request only: no copy, line or message carries it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "core/datetime.h"
#include "net/http.h"

namespace rotas {

enum class Tipo { Texto, Inteiro, Booleano, Decimal, DataHora, Lista };
enum class Ocorrencia { Obrigatorio, Opcional, Nulavel };

struct Definicao {
    const char* nome;
    Tipo tipo;
    Ocorrencia ocorrencia;
};

// A data object of the contract: its type name and its fields in order. A
// field set through a setter is "specified" (an optional field is sent only
// then); decimals and date-times may be unset.
class Objeto {
public:
    static std::unique_ptr<Objeto> Viagem();
    static std::unique_ptr<Objeto> Entrega();
    static std::unique_ptr<Objeto> NotaFiscal();
    static std::unique_ptr<Objeto> Item();
    static std::unique_ptr<Objeto> Retorno2();

    struct Valor {
        std::string texto;
        long long inteiro = 0;
        bool booleano = false;
        std::optional<double> decimal;
        std::optional<core::DateTime> dataHora;
        std::vector<std::unique_ptr<Objeto>> itens;
        bool especificado = false;
    };

    const std::string& tipo() const { return tipo_; }
    const std::vector<Definicao>& campos() const { return *campos_; }
    const Valor& valor(std::size_t i) const { return valores_[i]; }
    // The field's index; -1 when the type has no such field.
    int indice(const std::string& nome) const;

    void setTexto(const std::string& campo, const std::string& v);
    void setInteiro(const std::string& campo, long long v);
    void setBooleano(const std::string& campo, bool v);
    void setDecimal(const std::string& campo, double v);
    void setDataHora(const std::string& campo, core::DateTime v);
    void adiciona(const std::string& campo, std::unique_ptr<Objeto> item);
    const Valor& operator[](const std::string& campo) const;

private:
    Objeto(std::string tipo, const std::vector<Definicao>& campos);
    Valor& campo(const std::string& nome);
    std::string tipo_;
    const std::vector<Definicao>* campos_;
    std::vector<Valor> valores_;
};

// The shortest decimal text of a value with "." (at most 15 significant digits).
std::string DecimalCurto(double v);
// A database wall-clock date-time as the contract sends it, marked UTC unchanged.
std::string DataHoraSoap(core::DateTime v);
// A date-time read as UTC, in the workstation's local time "YYYY-MM-DD hh:nn:ss".
std::string DataHoraCopia(core::DateTime v);

enum class TServico { ImportarViagem, CancelarViagem };
const char* NomeServico(TServico s);

// The stored copy of a request (resposta false) or a reply.
std::string GerarXMLEnvelopeMonitoramento(const Objeto& objeto, const std::string& login, const std::string& senha,
                                          const std::string& ns, bool resposta, TServico servico);
void GerarXMLObjeto(pugi::xml_node pai, const Objeto& objeto, TServico servico, bool resposta);

// The contract's namespace, which names the request's operation element and
// makes its SOAPAction (namespace + "/" + operation): the provider's service
// address, a setting of its own (VELTA_NOTASENTRADA_ROTAS_NAMESPACE), else the
// default service address (VELTA_NOTASENTRADA_ROTAS_URL). Raises when neither
// is set: the address a company posts to (web_service_url) may be an IP
// address, a proxy or "https", which the service does not take as its namespace.
std::string NamespaceContrato();

// The client of the service's SOAP binding: posts to `endereco` under the
// contract namespace `ns`.
class SiviraFullWebServiceSoap {
public:
    explicit SiviraFullWebServiceSoap(std::string endereco, std::string ns = NamespaceContrato());
    std::unique_ptr<Objeto> ImportarViagem(const std::string& Login, const std::string& Senha, const Objeto& Viagem);
    std::unique_ptr<Objeto> CancelarViagem(const std::string& Login, const std::string& Senha, int IdViagem,
                                           const std::string& Identificador, const std::string& Cnpj,
                                           const std::string& Anomalia);
    net::HttpClient& http() { return http_; }
    const std::string& endereco() const { return endereco_; }
    const std::string& ns() const { return ns_; }

private:
    std::unique_ptr<Objeto> Chama(const char* operacao, const std::function<void(pugi::xml_node)>& parametros);
    std::string endereco_;
    std::string ns_;
    net::HttpClient http_;
};
// The default address (setting VELTA_NOTASENTRADA_ROTAS_URL) only without one.
std::unique_ptr<SiviraFullWebServiceSoap> GetSiviraFullWebServiceSoap(bool useWSDL, const std::string& endereco);

// The trip of a load from the database (the load set of a split load).
std::unique_ptr<Objeto> CarregarViagemMonitoramento(double romaneio, double empresa);

struct ResultadoEnvio {
    std::string xmlEnviado, xmlRetorno;
    int status = -1;
    std::string mensagem;
};
ResultadoEnvio EnviarViagemMonitoramento(bool gravar, double romaneio, double empresa);
ResultadoEnvio CancelarViagemMonitoramento(int protocolo, const std::string& romaneio, const std::string& cnpj,
                                           bool gravar, double empresa);
void GravarEnvioMonitoramento(const std::string& xmlEnviado, const std::string& xmlRetorno, int id, double romaneio);
void GravarCancelamentoMonitoramento(int id, double romaneio);

} // namespace rotas
