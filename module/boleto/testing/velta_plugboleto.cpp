// velta-plugboleto: a stand-in of the bank-slip registration service for
// demonstrations, on 127.0.0.1 only. Every slip sent is registered under the
// id "PB-DEMO", every query answers that slip as issued, and every print
// request renders the same one-page PDF. It writes, when asked, the settings
// file the module reads (owner-only), and serves until it is stopped
// (SIGINT, SIGTERM or SIGHUP).
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include <pthread.h>
#include <sys/stat.h>

#include "net/testing/ServicoFalso.h"

namespace {

const char* const kAjuda =
    "usage: velta-plugboleto [--config FILE]\n"
    "\n"
    "A stand-in of the bank-slip registration service for demonstrations, on\n"
    "127.0.0.1 only. Nothing it registers reaches a bank.\n"
    "\n"
    "  --config FILE  writes the module's settings for this stand-in into FILE\n"
    "                 (readable by its owner only); point VELTA_PLUGBOLETO_CONFIG at it\n"
    "  --help         this text\n";

// A one-page PDF with one line of text.
const char* const kPdf =
    "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
    "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>>>endobj\n"
    "4 0 obj<</Length 58>>stream\nBT /F1 18 Tf 72 760 Td (Boleto de demonstracao PB-DEMO) Tj ET\nendstream endobj\n"
    "5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";

} // namespace

int main(int argc, char** argv) {
    std::string config;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--config" && i + 1 < argc) {
            config = argv[++i];
        } else {
            std::cout << kAjuda;
            return a == "--help" ? 0 : 2;
        }
    }
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

    net::testing::ServicoFalso s;
    s.rota("POST", "/api/v1/boletos/lote",
           {.corpo = R"({"_status":"sucesso","_dados":{"_sucesso":[{"idintegracao":"PB-DEMO"}],"_falha":[]}})"});
    s.rota("GET", "/api/v1/boletos",
           {.corpo = R"({"_status":"sucesso","_dados":[{"situacao":"EMITIDO","idintegracao":"PB-DEMO","motivo":""}]})"});
    s.rota("POST", "/api/v1/boletos/impressao/lote",
           {.corpo = R"({"_status":"sucesso","_dados":{"protocolo":"DEMO-1"}})"});
    s.rota("GET", "/api/v1/boletos/impressao/lote/DEMO-1", {.corpo = kPdf, .tipo = "application/pdf"});
    if (!config.empty()) {
        {
            std::ofstream out(config);
            out << "url_registro = " << s.url() << "\nurl_impressao = " << s.url()
                << "\ncnpj_sh = 00000000000000\ntoken_sh = 00000000000000000000000000000000\n"
                   "cnpj_cedente = 00000000000000\nespera_impressao_ms = 0\nespera_lote_ms = 0\n";
        }
        ::chmod(config.c_str(), 0600);
    }
    std::cout << "velta-plugboleto: " << s.url() << std::endl;
    int sinal = 0;
    sigwait(&sinais, &sinal);
    return 0;
}
