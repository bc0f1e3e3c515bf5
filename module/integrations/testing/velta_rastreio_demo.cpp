// The demo's client library of the traceability service: it sends nothing
// anywhere. It accepts a report that holds an order ("OK") and refuses an
// empty one, answering as the service does ("Falha ..."). scripts/run points
// VELTA_RASTREABILIDADE_BIBLIOTECA at it for the demo database.
#include <cstring>

extern "C" __attribute__((visibility("default"))) const char* envioXML(const char* url, const char* xml,
                                                                       const char* user, const char* password) {
    if (!url || !*url || !user || !*user || !password || !*password)
        return "Falha de autenticacao: endereco, usuario ou senha em branco.";
    if (!xml || std::strncmp(xml, "<?xml", 5) != 0 || !std::strstr(xml, "<pedido>"))
        return "Falha na estrutura do XML: nenhum pedido.";
    return "OK";
}
