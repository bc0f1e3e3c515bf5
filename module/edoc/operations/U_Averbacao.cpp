/*
 * Registers a CT-e, or its cancellation, with the insurer's web service and turns the reply into a
 * typed result. AverbarCTe drives it: the database query gives the insurer, the user and the XML,
 * while the password comes from the environment or the configuration file. The service class wraps
 * the XML in a SOAP call, sends it over HTTP and hands back the text of the reply, which is XML
 * again and is parsed a second time for its outcome. A failure in transport, in the SOAP layer or
 * in the reply's structure is thrown; a refusal by the insurer comes back as data in the result.
 */
#include "edoc/operations/U_Averbacao.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include <pugixml.hpp>

#include "core/errors.h"
#include "core/utf.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"

namespace Averbacao {

namespace {

constexpr const char* kNamespace = "urn:ATMWebSvr";
constexpr const char* kAcao = "urn:ATMWebSvr#%operationName%";

// A value of the module's owner-only configuration file ("nome = valor").
std::optional<std::string> valorDoArquivo(const std::string& nome) {
    const std::filesystem::path arquivo = Funcoes::ArquivoConfiguracao();
    struct stat st {};
    // A missing file just means that nothing is configured there, so callers can fall back; only a
    // file that exists with the wrong owner or mode is an error.
    if (arquivo.empty() || ::stat(arquivo.c_str(), &st) != 0) return std::nullopt;
    // The mask 077 covers every group and other permission: 0600 and 0400 pass, while 0640 leaves
    // 040 and is refused.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        throw core::Exception("O arquivo de configuração " + arquivo.string() +
                              " deve pertencer ao usuário e ser legível só por ele (modo 0600).");
    std::ifstream in(arquivo);
    std::string linha;
    while (std::getline(in, linha)) {
        const std::string t = core::trim(linha);
        if (t.empty() || t[0] == '#') continue;
        const std::size_t igual = t.find('=');
        // The key read is lowered but `nome` is not, so callers must pass it in lower case. The
        // first match wins, and the split is at the first '=', so the value may hold others.
        if (igual != std::string::npos && core::lower(core::trim(t.substr(0, igual))) == nome)
            return core::trim(t.substr(igual + 1));
    }
    return std::nullopt;
}

// Text for an XML element: the five special characters as entities and every
// character beyond ISO-8859-1 as a character reference, so that the message
// can always be written in ISO-8859-1.
std::string escapaXml(const std::string& t) {
    std::string r;
    r.reserve(t.size() + t.size() / 8);
    for (std::size_t i = 0; i < t.size();) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if (c < 0x80) {
            switch (c) {
                case '&': r += "&amp;"; break;
                case '<': r += "&lt;"; break;
                case '>': r += "&gt;"; break;
                case '"': r += "&quot;"; break;
                case '\'': r += "&apos;"; break;
                default: r += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // The lead byte gives the length of the UTF-8 sequence; a byte that can't lead one counts
        // as a single byte and becomes U+FFFD, written &#65533;. The next line gives a sequence
        // cut off by the end of the text the same treatment, which keeps the loop below from
        // reading past it.
        int n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        if (i + static_cast<std::size_t>(n) > t.size()) n = 1;
        unsigned long cp = n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : n == 4 ? (c & 0x07) : 0xFFFD;
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
        // The bytes C3 A3 give 0xE3, which fits ISO-8859-1, so they are copied as they are and
        // converted with the whole body later. The bytes E2 82 AC give 0x20AC, which doesn't fit,
        // and become &#8364;.
        if (cp <= 0xFF && n > 1) r.append(t, i, static_cast<std::size_t>(n));
        else r += "&#" + std::to_string(cp) + ";";
        i += static_cast<std::size_t>(n);
    }
    return r;
}

// The SOAP client behind the port interface. It shares ownership of the HTTP client it is given
// and makes its own when given none.
class Servico : public ATMWebSvrPortType {
public:
    Servico(std::string endereco, std::shared_ptr<net::HttpClient> http)
        : endereco_(std::move(endereco)), http_(http ? std::move(http) : std::make_shared<net::HttpClient>()) {}

    std::string averbaCTe20(const std::string& usuario, const std::string& senha, const std::string& codatm,
                            const std::string& xmlCTe) override {
        return chama("averbaCTe20", {{"usuario", usuario}, {"senha", senha}, {"codatm", codatm}, {"xmlCTe", xmlCTe}});
    }

private:
    // Makes one call and returns the text of the first element inside the operation's response.
    // Arguments are written in the order given; their values are escaped, but their names and
    // `operacao` go in unescaped and must be valid XML names.
    std::string chama(const std::string& operacao, const std::vector<std::pair<std::string, std::string>>& args) {
        std::string corpo =
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:ns1=\"" + std::string(kNamespace) + "\" "
            "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
            "<SOAP-ENV:Body><ns1:" + operacao + ">";
        for (const auto& [nome, valor] : args)
            corpo += "<" + nome + " xsi:type=\"xsd:string\">" + escapaXml(valor) + "</" + nome + ">";
        corpo += "</ns1:" + operacao + "></SOAP-ENV:Body></SOAP-ENV:Envelope>";

        std::string acao = kAcao;
        // 15 is the length of the placeholder, percent signs included; for averbaCTe20 the action
        // becomes urn:ATMWebSvr#averbaCTe20.
        acao.replace(acao.find("%operationName%"), 15, operacao);
        net::Request req;
        req.method = "POST";
        req.url = endereco_;
        req.body = std::move(corpo);
        req.contentType = "text/xml; charset=ISO-8859-1";
        // The body is built as UTF-8 and has to go out as Latin-1, because both the XML
        // declaration and the content type announce ISO-8859-1. Change the three together.
        req.bodyCharset = net::BodyCharset::Latin1;
        req.unmappable = net::Unmappable::Replace;
        req.headers.push_back({"SOAPAction", "\"" + acao + "\""});
        // The user and password never reach a message.
        const auto oculta = [&](std::string m) {
            for (const auto& [nome, valor] : args) {
                if ((nome != "usuario" && nome != "senha") || valor.size() < 3) continue;
                // The search resumes after the four asterisks just written, so a value that itself
                // consists of asterisks can't match its own mask forever.
                for (std::size_t p = m.find(valor); p != std::string::npos; p = m.find(valor, p + 4))
                    m.replace(p, valor.size(), "****");
            }
            return m;
        };
        // SOAP faults normally arrive with HTTP 500. An error status must not throw here, or the
        // fault's explanation in the body would be lost. The setting stays on the client, also
        // when the caller supplied it.
        http_->setThrowOnStatus(false);
        net::Response resp;
        try {
            resp = http_->perform(req);
        } catch (const net::HttpError& e) {
            throw core::Exception(oculta("Falha de comunicação com o serviço de averbação (" +
                                         net::hostOf(endereco_) + "): " + e.what()));
        }
        std::string texto = resp.text;
        // A reply that names no charset is read as ISO-8859-1. The parser is then told UTF-8
        // outright, so an encoding declared inside the reply doesn't cause a second conversion.
        if (resp.charset.empty()) texto = net::decodeText(resp.body, "iso-8859-1");
        pugi::xml_document doc;
        const auto lido = doc.load_buffer(texto.data(), texto.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!lido)
            throw core::Exception("Resposta inválida do serviço de averbação (HTTP " + std::to_string(resp.status) +
                                  "): " + lido.description());
        pugi::xml_node corpoResp;
        for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling())
            if (std::string(n.name()).ends_with("Body")) corpoResp = n;
        if (!corpoResp) throw core::Exception("Resposta do serviço de averbação sem o corpo SOAP.");
        const pugi::xml_node primeiro = corpoResp.first_child();
        // Tested before the status, so that a fault sent with an error status is reported by its
        // own text and not just by its number.
        if (std::string(primeiro.name()).ends_with("Fault"))
            throw core::Exception(oculta("O serviço de averbação recusou o pedido: " +
                                         std::string(primeiro.child("faultstring").child_value())));
        if (resp.status >= 400)
            throw core::Exception("O serviço de averbação respondeu HTTP " + std::to_string(resp.status) + ".");
        const pugi::xml_node retorno = primeiro.first_child();
        if (!retorno) throw core::Exception("Resposta do serviço de averbação sem o retorno de " + operacao + ".");
        // The parser has already resolved the entities, so an escaped &lt;AVERBADO&gt; comes back
        // as markup that LerRetornoAverbacao can parse.
        return retorno.child_value();
    }

    std::string endereco_;
    std::shared_ptr<net::HttpClient> http_;
};

// The text of a child element; a missing one raises.
std::string filho(const pugi::xml_node& no, const char* caminho) {
    // The path is relative to `no`, with steps parted by '/'. An element that is present but empty
    // gives an empty string and doesn't raise.
    const pugi::xml_node n = no.first_element_by_path(caminho);
    if (!n) throw core::Exception(std::string("Elemento ") + caminho + " não encontrado no retorno da averbação.");
    return n.child_value();
}

} // namespace

// The environment comes first, then the configuration file, then the built-in address; an empty
// value in either of the first two counts as not set.
std::string EnderecoServico() {
    if (const char* e = std::getenv("VELTA_NOTASENTRADA_AVERBACAO_URL"); e && *e) return e;
    if (const auto v = valorDoArquivo("averbacao_url"); v && !v->empty()) return *v;
    return kEnderecoPadrao;
}

// For insurer 12 the names end in _12, both in the environment and in the file. Unlike the
// address, a variable that is set but empty is returned as it is and the file isn't consulted;
// CarregarEnvioAverbacao refuses an empty password.
std::optional<std::string> SenhaSeguradora(long long idSeguradora) {
    const std::string id = std::to_string(idSeguradora);
    if (const char* e = std::getenv(("VELTA_NOTASENTRADA_AVERBACAO_SENHA_" + id).c_str())) return std::string(e);
    return valorDoArquivo("averbacao_senha_" + id);
}

std::unique_ptr<ATMWebSvrPortType> GetATMWebSvrPortType(bool useWSDL, std::string endereco,
                                                        std::shared_ptr<net::HttpClient> http) {
    if (endereco.empty()) endereco = EnderecoServico();
    if (useWSDL) {
        // The service ATMWebSvr, port ATMWebSvrPort, is found at the WSDL's own address.
        const std::size_t p = core::lower(endereco).find("?wsdl");
        // The search ignores case and cuts from the question mark on: /soap?WSDL becomes /soap.
        // Without `useWSDL` the address is used as given.
        if (p != std::string::npos) endereco.erase(p);
    }
    return std::make_unique<Servico>(std::move(endereco), std::move(http));
}

void CarregarEnvioAverbacao(TEnvioAverbacao& envio, double id_cte) {
    envio = TEnvioAverbacao{};
    // The left join keeps an insurer that has no web service record: its row arrives with
    // UTILIZA_WEB_SERVICE 0, which is a different outcome from having no row at all. Where several
    // rows qualify, just the first by ID_CTE_SEGURO is used.
    auto q = framework::ConsultaModulo(
        "SELECT CS.ID_SEGURADORA, NVL(SW.UTILIZA_WEB_SERVICE, 0) UTILIZA_WEB_SERVICE, SW.USUARIO_WEB_SERVICE,\n"
        "       SW.CODIGO_ATM, C.ARQUIVO_CTE, C.XML_CANCELAMENTO\n"
        "  FROM VELTA_FIS.CTE C\n"
        "  JOIN VELTA_FIS.CTE_SEGURO CS ON CS.ID_CTE = C.ID_CTE\n"
        "  LEFT JOIN VELTA_FIS.SEGURADORA_WEB_SERVICE SW ON SW.ID_SEGURADORA = CS.ID_SEGURADORA\n"
        " WHERE C.ID_CTE = :ID_CTE AND NVL(C.TIPO_CTE, 0) = 0 AND CS.RESPONSAVEL = 4\n"
        "   AND NVL(CS.SITUACAO_AVERBACAO, 'P') <> 'C' AND CS.ID_SEGURADORA IS NOT NULL\n"
        " ORDER BY CS.ID_CTE_SEGURO",
        "Q_EnvioAverbacao");
    q->paramByName("ID_CTE").setValue(core::Variant(static_cast<long long>(std::llround(id_cte))));
    q->open();
    // With no qualifying row `envio` keeps its default values, and AverbarCTe tells the two cases
    // apart by `retorno`.
    if (q->isEmpty()) return;
    envio.utilizaWebService = q->fieldByName("UTILIZA_WEB_SERVICE").asInteger() == 1;
    envio.retorno = envio.utilizaWebService ? 1 : 0;
    if (!envio.utilizaWebService) return;
    envio.usuario = campos::texto(q->fieldByName("USUARIO_WEB_SERVICE"));
    envio.codAtm = campos::texto(q->fieldByName("CODIGO_ATM"));
    envio.xmlCte = campos::texto(q->fieldByName("ARQUIVO_CTE"));
    envio.xmlCteCancel = campos::texto(q->fieldByName("XML_CANCELAMENTO"));
    const long long seguradora = static_cast<long long>(std::llround(q->fieldByName("ID_SEGURADORA").asFloat()));
    // The password isn't part of the query. Checking it here stops the operation before any
    // request is sent without one.
    const auto senha = SenhaSeguradora(seguradora);
    if (!senha || senha->empty())
        throw core::Exception("Atenção! A senha do serviço de averbação da seguradora " + std::to_string(seguradora) +
                              " não está configurada!");
    envio.senha = *senha;
}

namespace {
// A registration is only one with its protocol number: without it the reply
// is a failure (the CT-e stays pending), never a registered insurance.
void semProtocoloEhFalha(TXMLAverbacao& r) {
    if (!core::trim(r.ProtocoloAverbacao).empty()) return;
    r.tipoRetorno = TTipoRetorno::trErroAverbacao;
    // An explanation sent by the insurer is kept; the general text only fills a gap.
    if (r.DescCompletaErro.empty())
        r.DescCompletaErro = "A seguradora não informou o número do protocolo da averbação.";
}
} // namespace

void LerRetornoAverbacao(const std::string& xml, TXMLAverbacao& retorno) {
    retorno = TXMLAverbacao{};
    retorno.XML = xml;
    const std::string u = core::upper(xml);
    // AVERBADO takes precedence over TESTE, and a text with neither is taken as ERRO. If the root
    // then has no child of that name, the reply is rejected below.
    const char* tipo = u.find("<AVERBADO>") != std::string::npos ? "AVERBADO"
                       : u.find("<TESTE>") != std::string::npos ? "TESTE"
                                                                : "ERRO";
    pugi::xml_document doc;
    const auto lido = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!lido) throw core::Exception(std::string("Retorno da averbação não é um XML: ") + lido.description());
    const pugi::xml_node raiz = doc.document_element();
    const pugi::xml_node no = raiz.child(tipo);
    if (!no) throw core::Exception(std::string("Elemento ") + tipo + " não encontrado no retorno da averbação.");
    retorno.NumDoc = filho(no, "NUMDOC");
    retorno.SerieDoc = filho(no, "SERIEDOC");
    retorno.FilialDoc = filho(no, "FILIALDOC");
    retorno.CNPJEmissor = filho(no, "CNPJEMISSOR");
    if (std::string(tipo) != "ERRO") {
        retorno.DataAverbacao = filho(no, "PROTOCOLO/DATA");
        retorno.HoraAverbacao = filho(no, "PROTOCOLO/HORA");
        retorno.ProtocoloAverbacao = filho(no, "PROTOCOLO/PROTOCOLONUMERO");
        retorno.tipoRetorno = std::string(tipo) == "AVERBADO" ? TTipoRetorno::trAverbado : TTipoRetorno::trTeste;
        // Applies to test replies too: a TESTE with a blank protocol number ends as
        // trErroAverbacao, though its date and time stay filled in.
        semProtocoloEhFalha(retorno);
        return;
    }
    retorno.CodigoErro = filho(no, "ERRODETALHE/CODIGO");
    retorno.ValorEnviado = filho(no, "ERRODETALHE/VALORENVIADO");
    retorno.ValorEsperado = filho(no, "ERRODETALHE/VALORESPERADO");
    retorno.Limite = filho(no, "ERRODETALHE/LIMITE");
    retorno.DescCompletaErro = filho(no, "ERRODETALHE/DESCCOMPLETA");
    retorno.tipoRetorno = TTipoRetorno::trErroAverbacao;
    // Code 001 overturns the error type set just above. With a protocol number the result is
    // trAverbado, still carrying the error code and description; with a blank one it goes back to
    // trErroAverbacao.
    if (retorno.CodigoErro == "001") {
        // Already registered: the detail carries the registration's protocol.
        retorno.DataAverbacao = filho(no, "ERRODETALHE/PROTOCOLO/DATA");
        retorno.HoraAverbacao = filho(no, "ERRODETALHE/PROTOCOLO/HORA");
        retorno.ProtocoloAverbacao = filho(no, "ERRODETALHE/PROTOCOLO/PROTOCOLONUMERO");
        retorno.tipoRetorno = TTipoRetorno::trAverbado;
        semProtocoloEhFalha(retorno);
    }
}

// The result is reset first, so an exception on the way can't leave an earlier call's outcome in
// it. Exceptions from loading, sending and reading pass through to the caller.
void AverbarCTe(int operacao, TXMLAverbacao& retorno, double id_cte, const FabricaServico& servico) {
    retorno = TXMLAverbacao{};
    TEnvioAverbacao envio;
    CarregarEnvioAverbacao(envio, id_cte);
    if (!envio.utilizaWebService) {
        retorno.tipoRetorno =
            envio.retorno == -1 ? TTipoRetorno::trNaoPossuiSeguradora : TTipoRetorno::trNaoUtilizaWebService;
        return;
    }
    // An empty factory means the real service at the configured address; a caller can supply its
    // own implementation instead.
    std::unique_ptr<ATMWebSvrPortType> s = servico ? servico() : GetATMWebSvrPortType(false);
    // A cancellation uses the same remote operation as a registration; what differs is the XML
    // sent.
    const std::string r = s->averbaCTe20(envio.usuario, envio.senha, envio.codAtm,
                                         operacao == kCancelarAverbacao ? envio.xmlCteCancel : envio.xmlCte);
    LerRetornoAverbacao(r, retorno);
}

} // namespace Averbacao
