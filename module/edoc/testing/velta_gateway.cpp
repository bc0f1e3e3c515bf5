// velta-gateway: the stand-in e-document gateway as a program, for
// demonstrations. It serves the companies of a suite database with the
// credentials of their gateway rows, on 127.0.0.1 only, until it is stopped
// (SIGINT, SIGTERM or SIGHUP). It is always strict: the demonstration
// authority answers its documents and events as the tax authority would.
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <pthread.h>

#include "core/variant.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "edoc/testing/autoridade/AutoridadeDemo.h"
#include "edoc/testing/autoridade/Esquemas.h"
#include "suitedb/suitedb.h"

namespace {

using ClienteEDoc::testing::DocumentoFalso;
using ClienteEDoc::testing::EmpresaFalsa;
using ClienteEDoc::testing::ManagerEDocFalso;
using ClienteEDoc::testing::PortaIndisponivel;
using ClienteEDoc::testing::autoridade::AutoridadeDemo;

const char* const kAjuda =
    "usage: velta-gateway --db FILE [--port N] [--schemas DIR] [--print-port]\n"
    "\n"
    "A stand-in of the e-document gateway for demonstrations, on 127.0.0.1 only.\n"
    "It is not a tax authority: nothing it \"authorises\" is valid. It answers as one\n"
    "would: each NF-e, NFC-e, CT-e and MDF-e of a batch becomes its layout's XML,\n"
    "signed with a demonstration certificate made at start (no signature of it is\n"
    "valid), checked against the published schemas and the main rejection rules,\n"
    "then authorised now or refused with the authority's code and text.\n"
    "\n"
    "  --db FILE      the suite database whose companies it serves: each company's\n"
    "                 row of VELTA_NFE.PARAMETROS (EDOC_GRUPO, EDOC_USUARIO, EDOC_SENHA)\n"
    "                 gives the credentials its requests must carry (with a CNPJ\n"
    "                 of valid check digits); read once at start\n"
    "  --port N       the port to listen on (0: a free one); by default the rows'\n"
    "                 EDOC_PORTA when every row has the same one\n"
    "  --schemas DIR  the folder of the published schemas (nfe-4.00, cte-4.00,\n"
    "                 mdfe-3.00 and the NF-e events); by default the copy in the\n"
    "                 source tree it was built from\n"
    "  --print-port   prints the port it would listen on and exits\n"
    "  --help         this text\n"
    "\n"
    "The service status is environment \"Homologação\", mode Normal;\n"
    "the certificate expires one year from today. The documents sent are kept in memory\n"
    "only: a restart forgets them, and resolving one sent before finds nothing.\n"
    "Exit status: 0 when stopped, 1 when the database cannot be read or the port is\n"
    "taken, 2 for a wrong command line or a folder without the schemas.\n";

struct Empresa {
    EmpresaFalsa credenciais;
    std::string codigo;
    std::string uf;
    core::Variant porta;
    std::string delimitador;
};

std::string soNumero(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

class Saida {
public:
    void senhas(const std::vector<Empresa>& empresas) {
        for (const auto& e : empresas)
            if (!e.credenciais.senha.empty()) senhas_.insert(e.credenciais.senha);
    }
    // The line with every password of the database masked, as the client masks its own.
    std::string oculta(std::string texto) const {
        for (const auto& s : senhas_)
            for (std::size_t p = texto.find(s); p != std::string::npos; p = texto.find(s, p + 4))
                texto.replace(p, s.size(), "****");
        return texto;
    }
    void linha(const std::string& texto) const { std::cout << oculta("velta-gateway: " + texto) << std::endl; }
    void erro(const std::string& texto) const { std::cerr << oculta("velta-gateway: " + texto) << std::endl; }

private:
    std::set<std::string> senhas_;
};

std::vector<Empresa> leEmpresas(const std::string& caminho) {
    auto s = suitedb::openOwner(caminho, suitedb::Settings{});
    const auto r = s.query(
        "SELECT p.codigo_empresa, e.cgc, p.edoc_grupo, p.edoc_usuario, p.edoc_senha, p.edoc_porta,\n"
        "       p.edoc_delimitador, e.uf\n"
        "  FROM VELTA_NFE.PARAMETROS p\n"
        "  JOIN VELTA_FIS.EMPRESA e ON e.codigo_empresa = p.codigo_empresa\n"
        " ORDER BY p.codigo_empresa");
    std::vector<Empresa> lista;
    for (const auto& l : r.rows) {
        // A row without its credentials cannot be used by the client either.
        if (l[2].isNull() || l[3].isNull() || l[4].isNull()) continue;
        Empresa e;
        e.codigo = l[0].toString();
        e.credenciais = {soNumero(l[1].isNull() ? std::string() : l[1].toString()), l[2].toString(), l[3].toString(),
                         l[4].toString()};
        e.porta = l[5];
        e.delimitador = l[6].isNull() ? std::string("|") : l[6].toString();
        e.uf = l[7].isNull() ? std::string() : l[7].toString();
        lista.push_back(std::move(e));
    }
    return lista;
}

// The CT-e and MDF-e of the database that the gateway has already handled
// (authorised, cancelled, closed or in processing), so that the demo's
// screens find them by key.
std::vector<DocumentoFalso> leDocumentos(const std::string& caminho) {
    auto s = suitedb::openOwner(caminho, suitedb::Settings{});
    std::vector<DocumentoFalso> lista;
    for (const char* tipo : {"cte", "mdfe"}) {
        const std::string tabela = std::string(tipo) == "cte" ? "VELTA_FIS.CTE" : "VELTA_FIS.MDFE";
        const auto r = s.query("SELECT CHAVE_ACESSO, NUMERO_DOCUMENTO, SERIE, SITUACAO, NUMERO_PROTOCOLO FROM " +
                               tabela + " WHERE SITUACAO IN ('A', 'C', 'E', 'P') AND CHAVE_ACESSO IS NOT NULL");
        for (const auto& l : r.rows) {
            DocumentoFalso d;
            d.tipo = tipo;
            d.chave = l[0].toString();
            d.numero = l[1].isNull() ? std::string() : l[1].toString();
            d.serie = l[2].isNull() ? std::string() : l[2].toString();
            const std::string situacao = l[3].toString();
            d.situacao = situacao == "A"   ? "AUTORIZADA"
                         : situacao == "C" ? "CANCELADA"
                         : situacao == "E" ? "ENCERRADA"
                                           : "RECEBIDA";
            d.cstat = situacao == "P" ? "105" : "100";
            d.motivo = situacao == "P" ? "Lote em processamento" : "Autorizado o uso";
            d.protocolo = l[4].isNull() ? std::string() : l[4].toString();
            lista.push_back(std::move(d));
        }
    }
    return lista;
}

bool lePorta(const std::string& texto, int& porta) {
    if (texto.empty() || texto.size() > 5 || texto.find_first_not_of("0123456789") != std::string::npos) return false;
    porta = std::stoi(texto);
    return porta <= 65535;
}

} // namespace

int main(int argc, char** argv) {
    std::string banco;
    std::string portaTexto;
    std::string esquemas;
    bool soPorta = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kAjuda;
            return 0;
        }
        if (a == "--print-port") {
            soPorta = true;
        } else if ((a == "--db" || a == "--port" || a == "--schemas") && i + 1 < argc) {
            (a == "--db" ? banco : a == "--port" ? portaTexto : esquemas) = argv[++i];
        } else {
            std::cerr << "velta-gateway: unknown or incomplete argument: " << a << "\n" << kAjuda;
            return 2;
        }
    }
    if (banco.empty()) {
        std::cerr << "velta-gateway: --db FILE is required\n" << kAjuda;
        return 2;
    }
    int porta = 0;
    if (!portaTexto.empty() && !lePorta(portaTexto, porta)) {
        std::cerr << "velta-gateway: --port takes a number from 0 to 65535, not " << portaTexto << "\n";
        return 2;
    }

    if (!esquemas.empty()) ClienteEDoc::testing::autoridade::pastaEsquemas(esquemas);
    const std::string pasta = ClienteEDoc::testing::autoridade::pastaEsquemas();
    if (!std::filesystem::exists(std::filesystem::path(pasta) / "nfe-4.00" / "nfe_v4.00.xsd")) {
        std::cerr << "velta-gateway: the published schemas are not in " << pasta << ": give --schemas DIR\n";
        return 2;
    }

    std::vector<Empresa> empresas;
    Saida log;
    try {
        empresas = leEmpresas(banco);
    } catch (const std::exception& e) {
        log.erro("cannot read the gateway rows of " + banco + ": " + e.what());
        return 1;
    }
    log.senhas(empresas);
    if (empresas.empty()) {
        log.erro("no company of " + banco + " has a gateway row with group, user and password");
        return 1;
    }

    std::set<std::string> portas, delimitadores;
    for (const auto& e : empresas) {
        portas.insert(e.porta.isNull() ? std::string("(none)") : e.porta.toString());
        delimitadores.insert(e.delimitador);
    }
    if (portaTexto.empty()) {
        std::string lista;
        for (const auto& p : portas) lista += (lista.empty() ? "" : ", ") + p;
        if (portas.size() != 1 || !lePorta(*portas.begin(), porta) || porta == 0) {
            log.erro("the companies' gateway ports (EDOC_PORTA) are not one port (" + lista + "): give --port N");
            return 2;
        }
    }
    if (soPorta) {
        std::cout << porta << std::endl;
        return 0;
    }
    if (delimitadores.size() != 1) {
        log.erro("the companies' reply delimiters (EDOC_DELIMITADOR) differ; the gateway answers with one");
        return 1;
    }

    // The signals that stop the gateway are taken by this thread only.
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

    ManagerEDocFalso gateway(*delimitadores.begin());
    auto autoridade = std::make_shared<AutoridadeDemo>();
    std::vector<EmpresaFalsa> credenciais;
    for (const auto& e : empresas) {
        credenciais.push_back(e.credenciais);
        if (!e.uf.empty()) autoridade->estado(e.credenciais.cnpj, e.uf);
    }
    gateway.empresas(credenciais);
    std::size_t conhecidos = 0;
    try {
        for (auto& d : leDocumentos(banco)) {
            if (d.situacao != "RECEBIDA")
                autoridade->conhece(d.chave, d.protocolo,
                                    d.situacao == "CANCELADA" ? "C" : d.situacao == "ENCERRADA" ? "E" : "A");
            gateway.documento(std::move(d));
            ++conhecidos;
        }
    } catch (const std::exception& e) {
        log.erro("cannot read the CT-e and MDF-e of " + banco + ": " + e.what());
    }
    // Strict: the documents and events go to the demonstration authority.
    gateway.rigoroso(autoridade);
    gateway.ambiente("Homologação");
    gateway.vencimentoCertificadoEmDias(365);
    gateway.guardaRequisicoes(false);
    gateway.registro([&log](const std::string& l) { log.linha(l); });
    try {
        gateway.iniciar(porta);
    } catch (const PortaIndisponivel& e) {
        log.erro(std::string(e.what()) + "; is another gateway running? Give another port with --port N.");
        return 1;
    } catch (const std::exception& e) {
        log.erro(e.what());
        return 1;
    }
    for (const auto& e : empresas)
        log.linha("company " + e.codigo + " (CNPJ " + e.credenciais.cnpj + "): group " + e.credenciais.grupo +
                  ", user " + e.credenciais.usuario + ", password ****");
    log.linha(std::to_string(conhecidos) + " CT-e and MDF-e of the database known at start");
    log.linha("strict: documents checked against the schemas in " + pasta +
              "; signed with a demonstration certificate (no signature is valid)");
    log.linha("documents are kept in memory only: a restart forgets them");
    log.linha("listening on " + gateway.url(""));

    int sinal = 0;
    sigwait(&sinais, &sinal);
    log.linha("stopping");
    gateway.parar();
    return 0;
}
