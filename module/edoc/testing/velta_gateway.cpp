// velta-gateway: the stand-in e-document gateway as a program, for
// demonstrations. It serves the companies of a suite database with the
// credentials of their gateway rows, on 127.0.0.1 only, until it is stopped
// (SIGINT, SIGTERM or SIGHUP). It is always strict: the demonstration
// authority answers its documents and events as the tax authority would. It
// starts knowing the documents the database holds as sent (DocumentosBanco.h),
// and keeps its NFS-e in the NFS-e gateway's own table when given one.
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <pthread.h>

#include "core/format.h"
#include "core/variant.h"
#include "edoc/testing/DocumentosBanco.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "edoc/testing/TabelaNFSe.h"
#include "edoc/testing/autoridade/AutoridadeDemo.h"
#include "edoc/testing/autoridade/Esquemas.h"
#include "suitedb/suitedb.h"

namespace {

using ClienteEDoc::testing::DocumentoBanco;
using ClienteEDoc::testing::DocumentoFalso;
using ClienteEDoc::testing::EmpresaFalsa;
using ClienteEDoc::testing::ManagerEDocFalso;
using ClienteEDoc::testing::PortaIndisponivel;
using ClienteEDoc::testing::TabelaNFSe;
using ClienteEDoc::testing::autoridade::AutoridadeDemo;

// Goes to standard output for --help, and to standard error after a wrong argument or a missing
// --db. An option added to the loop in `main` has to be described here too.
const char* const kAjuda =
    "usage: velta-gateway --db FILE [--port N] [--schemas DIR] [--nfse-db FILE] [--print-port]\n"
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
    "  --nfse-db FILE the database file of the gateway's NFS-e (table TspdNFSe, made\n"
    "                 when missing), which the module's NFS-e key dialog writes too\n"
    "                 (VELTA_EDOC_NFSE_DATABASE); the NFS-e live there across runs.\n"
    "                 Its municipality returns no NFS-e key: each new RPS is\n"
    "                 rejected until its key is typed in the key dialog. Without it\n"
    "                 the NFS-e are kept in memory\n"
    "  --print-port   prints the port it would listen on and exits\n"
    "  --help         this text\n"
    "\n"
    "The service status is environment \"Homologação\", mode Normal;\n"
    "the certificate expires one year from today. At start it takes from the database\n"
    "the companies' own NF-e, coupons, NFS-e, CT-e and MDF-e that were sent (authorised,\n"
    "cancelled, denied, closed, in processing, an EPEC note refused), with the protocols\n"
    "and dates of their rows: each one's XML is built from the TX2 text its row stored,\n"
    "else from its row's data, so their XML, printed forms, events and resolve work.\n"
    "An authorised CT-e whose row has no stored XML (ARQUIVO_CTE) is given that XML,\n"
    "as the module stores it when the authorisation comes back.\n"
    "What is sent afterwards is kept in memory only (NFS-e: see --nfse-db).\n"
    "Exit status: 0 when stopped, 1 when the database or the NFS-e file cannot be read or the port is\n"
    "taken, 2 for a wrong command line or a folder without the schemas.\n";

// `porta` stays a Variant so that a null port can be told from a number when `main` compares the
// rows.
struct Empresa {
    EmpresaFalsa credenciais;
    std::string codigo;
    std::string uf;
    core::Variant porta;
    std::string delimitador;
};

// Strips the punctuation of a CNPJ: "12.345.678/0001-95" becomes "12345678000195". Text without
// digits gives "".
std::string soNumero(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

// Has to outlive the gateway, whose `registro` callback refers to it. `senhas` must run before a
// line that could carry a password, since `oculta` masks only those collected.
class Saida {
public:
    void senhas(const std::vector<Empresa>& empresas) {
        // An empty password is left out: `find("")` matches at every position, so `oculta` would
        // insert asterisks without end.
        for (const auto& e : empresas)
            if (!e.credenciais.senha.empty()) senhas_.insert(e.credenciais.senha);
    }
    // The line with every password of the database masked, as the client masks its own.
    std::string oculta(std::string texto) const {
        // The search resumes after the four asterisks just written; otherwise a password of "*"
        // would match its own mask for ever.
        for (const auto& s : senhas_)
            for (std::size_t p = texto.find(s); p != std::string::npos; p = texto.find(s, p + 4))
                texto.replace(p, s.size(), "****");
        return texto;
    }
    // `std::endl` flushes, so the line shows at once even when the output goes to a file or a
    // pipe.
    void linha(const std::string& texto) const { std::cout << oculta("velta-gateway: " + texto) << std::endl; }
    void erro(const std::string& texto) const { std::cerr << oculta("velta-gateway: " + texto) << std::endl; }

private:
    std::set<std::string> senhas_;
};

// The inner join leaves out a parameter row whose code has no company, and the order by code is
// the order of the start-up lines. A database exception goes up to `main`, which exits with 1.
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
        // A null delimiter counts as "|", so such a row agrees with one that holds "|" when `main`
        // compares them.
        e.delimitador = l[6].isNull() ? std::string("|") : l[6].toString();
        e.uf = l[7].isNull() ? std::string() : l[7].toString();
        lista.push_back(std::move(e));
    }
    return lista;
}

// The gateway's texts of a document's state, by kind.
struct Estado {
    std::string situacao, cstat, motivo;
};

// The order matters for "P": an NF-e with form 4 has to be caught before the general answer. A
// letter not tested here falls through to authorised. That last text is joined by gender: "d" + "a
// " + "NF-e", but "d" + "o " + "CT-e".
Estado estadoDe(const DocumentoBanco& d) {
    const std::string sigla = d.tipo == "cte" ? "CT-e" : d.tipo == "mdfe" ? "MDF-e" : d.tipo == "nfce" ? "NFC-e" : "NF-e";
    const std::string& s = d.situacao;
    if (s == "C")
        return {"CANCELADA", "101",
                d.tipo == "cte" ? "Cancelamento do CT-e homologado" : "Cancelamento de " + sigla + " homologado"};
    if (s == "G") return {"DENEGADA", "301", "Uso Denegado: Irregularidade fiscal do emitente"};
    if (s == "E") return {"ENCERRADA", "132", "Encerramento de MDF-e homologado"};
    if (s == "P" && d.tipo == "nfe" && d.formaEmissao == 4)
        return {"RECEBIDA", "136", "Evento registrado, mas não vinculado a NF-e"};
    if (s == "P") return {"RECEBIDA", "105", "Lote em processamento"};
    // An EPEC note the authority refused: its EPEC had not reached the state's authority yet.
    if (s == "R") return {"REJEITADA", "468", "Rejeição: NF-e com Tipo Emissão = 4, sem EPEC correspondente"};
    return {"AUTORIZADA", "100",
            d.tipo == "nfce" ? "Autorizado o uso da NFC-e"
                             : "Autorizado o uso d" + std::string(d.tipo == "nfe" ? "a " : "o ") + sigla};
}

// A date of zero or less counts as absent and gives "", not a formatted day zero.
std::string dataHora(core::DateTime d) { return d > 0 ? core::formatDateTime("dd/mm/yyyy hh:nn:ss", d) : ""; }

// A protocol for a document whose row has none: the state's code, the year and a sequence.
std::string protocoloDado(const std::string& chave) {
    // The result has fifteen characters: "1", the first four of the key and ten digits of this
    // counter. A key starting with "3526" gives "135260000000001" on the first call. The counter
    // is shared by the callers and starts over in each run, so a number depends on the order of
    // the calls.
    static long long sequencia = 0;
    std::string n = std::to_string(++sequencia);
    return "1" + (chave.size() >= 4 ? chave.substr(0, 4) : std::string("3500")) + std::string(10 - n.size(), '0') + n;
}

// Makes the gateway's answer from a database row. The protocol can still be empty on return:
// `main` completes it from the authority or, for a document known by its key only, with
// `protocoloDado`.
DocumentoFalso documentoFalso(const DocumentoBanco& d) {
    const Estado e = estadoDe(d);
    DocumentoFalso f;
    f.tipo = d.tipo;
    f.chave = d.chave;
    f.numero = d.numero;
    f.serie = d.serie;
    f.cnpj = d.cnpj;
    f.situacao = e.situacao;
    f.cstat = e.cstat;
    f.motivo = e.motivo;
    f.email = d.email;
    f.tx2 = d.tx2;
    // A document in processing or refused gets no protocol and no authorisation date, whatever its
    // row holds.
    if (d.situacao != "P" && d.situacao != "R") {
        f.protocolo = d.protocolo;
        f.dtAutorizacao = dataHora(d.autorizacao);
    }
    if (d.situacao == "C") {
        f.nprotcanc = d.protocoloCancelamento;
        // A row without its own cancellation date shows the authorisation's; the closing below
        // does the same.
        f.dtCancelamento = dataHora(d.cancelamento > 0 ? d.cancelamento : d.autorizacao);
        f.justificativa = d.justificativaCancelamento;
    }
    if (d.situacao == "E") {
        // Completed here because `main` later fills in only the authorisation and cancellation
        // protocols.
        f.nprotenc = d.protocoloEncerramento.empty() ? protocoloDado(d.chave) : d.protocoloEncerramento;
        f.dtEncerramento = dataHora(d.encerramento > 0 ? d.encerramento : d.autorizacao);
    }
    return f;
}

// An NFS-e the gateway holds: by its integration id; one in processing was
// answered by the municipality meanwhile (the resolve of an NFS-e only reads).
DocumentoFalso nfseFalsa(const DocumentoBanco& d) {
    DocumentoFalso f;
    f.tipo = "nfse";
    f.idintegracao = d.idintegracao;
    f.chave = d.idintegracao;
    f.numero = d.numero;
    f.serie = d.serie;
    f.cnpj = d.cnpj;
    f.email = d.email;
    f.tx2 = d.tx2;
    f.situacao = d.situacao == "C" ? "CANCELADA" : d.situacao == "G" ? "DENEGADA" : "AUTORIZADA";
    f.cstat = d.situacao == "C" ? "101" : d.situacao == "G" ? "301" : "100";
    f.motivo = d.situacao == "C"   ? "NFS-e cancelada pela prefeitura"
               : d.situacao == "G" ? "NFS-e denegada pela prefeitura"
                                   : "NFS-e autorizada pela prefeitura";
    // The key of an NFS-e is its integration id, so a fixed "3526" is passed instead: a missing
    // protocol becomes "13526" and the counter's ten digits.
    f.protocolo = d.protocolo.empty() ? protocoloDado("3526") : d.protocolo;
    f.dtAutorizacao = dataHora(d.autorizacao > 0 ? d.autorizacao : d.emissao);
    if (d.situacao == "C") {
        f.nprotcanc = d.protocoloCancelamento;
        f.dtCancelamento = dataHora(d.cancelamento);
    }
    return f;
}

// Passes the row on as it is, with empty protocols and zero dates; `main` copies back the
// protocols the authority answers with. `epec` rests on the same test as `estadoDe`, an NF-e with
// form 4, so the two have to change together.
AutoridadeDemo::Enviado enviado(const DocumentoBanco& d) {
    AutoridadeDemo::Enviado e;
    e.tx2 = d.tx2;
    e.situacao = d.situacao;
    e.protocolo = d.protocolo;
    e.autorizacao = d.autorizacao;
    e.protocoloCancelamento = d.protocoloCancelamento;
    e.cancelamento = d.cancelamento;
    e.justificativa = d.justificativaCancelamento;
    e.epec = d.tipo == "nfe" && d.formaEmissao == 4;
    for (const auto& c : d.cartas) e.cartas.push_back({c.sequencia, c.texto, c.quando, c.protocolo});
    return e;
}

bool lePorta(const std::string& texto, int& porta) {
    // Five digits at most keep `stoi` from throwing: even 99999 fits an int and is then refused by
    // the range. Signs, blanks and "" are refused, "0" is accepted. After a refused "70000"
    // `porta` already holds that number, so use it only on true.
    if (texto.empty() || texto.size() > 5 || texto.find_first_not_of("0123456789") != std::string::npos) return false;
    porta = std::stoi(texto);
    return porta <= 65535;
}

} // namespace

// Checks arguments, schema folder, company rows, port and delimiters before it builds anything,
// and opens the port last, once the documents of the database have been handed over. A client so
// cannot connect to a half-filled gateway. From then on the main thread only waits for a signal
// and stops the gateway.
int main(int argc, char** argv) {
    std::string banco;
    std::string portaTexto;
    std::string esquemas;
    std::string arquivoNFSe;
    bool soPorta = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kAjuda;
            return 0;
        }
        if (a == "--print-port") {
            soPorta = true;
        } else if ((a == "--db" || a == "--port" || a == "--schemas" || a == "--nfse-db") && i + 1 < argc) {
            (a == "--db" ? banco : a == "--port" ? portaTexto : a == "--schemas" ? esquemas : arquivoNFSe) = argv[++i];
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

    // The call with an argument sets the folder and the one without reads it, so both the check
    // and the start-up line use the folder in force.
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
    // From here on the log masks the passwords, so this precedes the other lines about the
    // companies.
    log.senhas(empresas);
    if (empresas.empty()) {
        log.erro("no company of " + banco + " has a gateway row with group, user and password");
        return 1;
    }

    // Kept as sets, so one element means that the companies agree. A null port enters as "(none)",
    // which `lePorta` refuses, so it rules out the default whether some rows or all lack a port.
    std::set<std::string> portas, delimitadores;
    for (const auto& e : empresas) {
        portas.insert(e.porta.isNull() ? std::string("(none)") : e.porta.toString());
        delimitadores.insert(e.delimitador);
    }
    if (portaTexto.empty()) {
        std::string lista;
        for (const auto& p : portas) lista += (lista.empty() ? "" : ", ") + p;
        // Rows with 8081 and 8082 give two elements and the message lists "8081, 8082". Zero is
        // refused here although `lePorta` takes it: a free port is had only through `--port 0`.
        if (portas.size() != 1 || !lePorta(*portas.begin(), porta) || porta == 0) {
            log.erro("the companies' gateway ports (EDOC_PORTA) are not one port (" + lista + "): give --port N");
            return 2;
        }
    }
    // Answers before the delimiter check, the signals and the documents, so asking for the port
    // starts nothing and writes nothing to the database. The number comes bare, without the log's
    // prefix; with `--port 0` it is 0.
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
    // Done before the gateway exists, because a new thread inherits the mask of the one that
    // creates it. Otherwise a signal could reach another thread and end the process by its default
    // action before `parar` ran. `sigwait` also needs the signals blocked.
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

    ManagerEDocFalso gateway(*delimitadores.begin());
    auto autoridade = std::make_shared<AutoridadeDemo>();
    std::vector<EmpresaFalsa> credenciais;
    for (const auto& e : empresas) {
        credenciais.push_back(e.credenciais);
        if (!e.uf.empty()) autoridade->estado(e.credenciais.cnpj, e.uf);
    }
    gateway.empresas(credenciais);
    std::shared_ptr<TabelaNFSe> tabelaNFSe;
    if (!arquivoNFSe.empty()) {
        try {
            tabelaNFSe = std::make_shared<TabelaNFSe>(arquivoNFSe);
        } catch (const std::exception& e) {
            log.erro("cannot open the NFS-e database " + arquivoNFSe + ": " + e.what());
            return 1;
        }
        gateway.armazemNFSe(tabelaNFSe);
        // Set only along with the table, since that is where the key dialog writes the key a
        // rejected RPS waits for.
        gateway.nfseSemChave(true);
    }
    std::map<std::string, int> conhecidos;
    // A document other than an NFS-e ends up in exactly one of the first three counts; the fourth
    // counts rows updated.
    int doTexto = 0, composto = 0, soChave = 0, xmlGuardados = 0;
    try {
        std::vector<std::string> avisos;
        auto sessao = suitedb::openOwner(banco, suitedb::Settings{});
        const std::vector<DocumentoBanco> documentos = ClienteEDoc::testing::documentosDoBanco(sessao, avisos);
        for (const auto& a : avisos) log.linha(a + "; known by its key only");
        long long handle = 900000;
        for (const DocumentoBanco& d : documentos) {
            if (d.tipo == "nfse") {
                DocumentoFalso f = nfseFalsa(d);
                if (tabelaNFSe) {
                    tabelaNFSe->acrescenta(std::move(f));
                } else {
                    // Handles given here begin at 900001; an NFS-e put in the table is passed on
                    // without one.
                    f.handle = std::to_string(++handle);
                    gateway.documento(std::move(f));
                }
                ++conhecidos["NFS-e"];
                continue;
            }
            DocumentoFalso f = documentoFalso(d);
            bool comXml = false;
            if (!d.tx2.empty()) {
                // A refusal here is not fatal: the document is still served, by its key alone.
                AutoridadeDemo::Guardado g = autoridade->guarda(enviado(d));
                for (const auto& a : g.avisos) log.linha(d.descricao + ": " + a);
                // XML filed under another key would answer for the wrong document, so a mismatch
                // is turned into a refusal.
                if (g.recusa.empty() && g.chave != d.chave)
                    g.recusa = "the TX2 text its row stored is of the key " + g.chave + ", not of its own";
                if (g.recusa.empty()) {
                    comXml = true;
                    // An authorised CT-e without the XML the module keeps of it (ARQUIVO_CTE,
                    // stored when the authorisation comes back): this authority's proc, as the
                    // module would have stored it; the insurer's registration sends that XML.
                    if (d.tipo == "cte" && d.situacao == "A")
                        xmlGuardados += static_cast<int>(sessao.execute(
                            "UPDATE VELTA_FIS.CTE SET ARQUIVO_CTE = :1 WHERE CHAVE_ACESSO = :2 AND SITUACAO = 'A' "
                            "AND ARQUIVO_CTE IS NULL",
                            {core::Variant(autoridade->proc(d.chave)), core::Variant(d.chave)}));
                    // The protocols its XML carries (the authority gives one the row lacks).
                    if (d.situacao != "P" && d.situacao != "R") f.protocolo = g.protocolo;
                    if (d.situacao == "C") f.nprotcanc = g.protocoloCancelamento;
                    ++(d.tx2DaLinha ? doTexto : composto);
                } else {
                    log.linha(d.descricao + ": " + g.recusa + "; known by its key only");
                }
            }
            if (!comXml) {
                ++soChave;
                // A row without a protocol gets a made-up one so that the answer is not blank,
                // except in processing or refused, which have none.
                if (f.protocolo.empty() && d.situacao != "P" && d.situacao != "R") f.protocolo = protocoloDado(d.chave);
                if (f.nprotcanc.empty() && d.situacao == "C") f.nprotcanc = protocoloDado(d.chave);
                // Without XML the authority learns just the key, protocol and state, and only of
                // authorised, cancelled and closed documents.
                if (d.situacao == "A" || d.situacao == "C" || d.situacao == "E")
                    autoridade->conhece(d.chave, f.protocolo, d.situacao);
            }
            gateway.documento(std::move(f));
            // The labels have to be those of the list printed after the start, or that kind would
            // show 0.
            ++conhecidos[d.tipo == "cte" ? "CT-e" : d.tipo == "mdfe" ? "MDF-e" : d.tipo == "nfce" ? "NFC-e" : "NF-e"];
        }
    } catch (const std::exception& e) {
        // Logged without ending the program: the start goes on with the documents taken in before
        // the failure, and the counts printed later cover those alone.
        log.erro("cannot read the documents of " + banco + ": " + e.what());
    }
    // Strict: the documents and events go to the demonstration authority.
    gateway.rigoroso(autoridade);
    gateway.ambiente("Homologação");
    gateway.vencimentoCertificadoEmDias(365);
    gateway.guardaRequisicoes(false);
    // Holds `log` by reference; since `log` is declared before `gateway`, it is destroyed after
    // it.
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
    std::string lista;
    // `conhecidos[k]` adds a missing kind with 0, so the five kinds are shown in this order even
    // for an empty database.
    for (const char* k : {"NF-e", "NFC-e", "NFS-e", "CT-e", "MDF-e"})
        lista += std::string(lista.empty() ? "" : ", ") + std::to_string(conhecidos[k]) + " " + k;
    log.linha("documents of the database known at start: " + lista + " (" + std::to_string(doTexto) +
              " from the TX2 text their rows stored, " + std::to_string(composto) + " composed from their rows, " +
              std::to_string(soChave) + " by their key only)");
    if (xmlGuardados > 0)
        log.linha(std::to_string(xmlGuardados) +
                  " authorised CT-e without their stored XML given it (VELTA_FIS.CTE.ARQUIVO_CTE)");
    if (tabelaNFSe) log.linha("NFS-e kept in " + tabelaNFSe->arquivo() + " (table TspdNFSe)");
    log.linha("strict: documents checked against the schemas in " + pasta +
              "; signed with a demonstration certificate (no signature is valid)");
    log.linha("documents sent from now on are kept in memory only: a restart forgets them");
    log.linha("listening on " + gateway.url(""));

    int sinal = 0;
    // Blocks the main thread until one of the three signals arrives; a signal sent during the
    // start has stayed pending and is taken here at once.
    sigwait(&sinais, &sinal);
    log.linha("stopping");
    gateway.parar();
    return 0;
}
