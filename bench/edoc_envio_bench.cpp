// The batch NF-e send of the electronic-document screen: enviarNFeFacade
// over 50 notes in typing (4 or 5 items each) against the stand-in gateway on
// 127.0.0.1 in this process (claims, carrier rule, each note's TX2 text, the
// POST "envia", the batch's results, states and XML stored), beside the same
// requests, their headers and bodies as the send made them, written raw on a
// socket to the same gateway and their replies read to the end (the floor of
// any send over HTTP to that gateway).
//
//   build/bin/edoc_envio_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//
// compares the minima of the two. Each repetition of the send starts from the
// 50 notes back in typing (outside the timing).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/variant.h"
#include "db/database.h"
#include "edoc/U_eDoc.h"
#include "edoc/U_eDocEnvio.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/backend.h"

namespace {

using ClienteEDoc::testing::ManagerEDocFalso;
using ClienteEDoc::testing::RequisicaoRecebida;
using core::Variant;

constexpr int kNotas = 50;
constexpr const char* kSenha = "Gw#Bench1";

// Screens without a window; a message box would mean the send did not run
// its normal road, and is counted.
class SemJanela : public ui::NullBackend {
public:
    void showForm(ui::Form&) override {}
    ui::ModalResult messageDialog(const ui::MessageRequest& r) override {
        ++mensagens;
        ultima = r.text;
        return ui::NullBackend::messageDialog(r);
    }
    int mensagens = 0;
    std::string ultima;   // the last message's text, named when the send went astray
};

struct Envio {
    suitedb::testing::TempDir pasta;
    std::string caminho = pasta.file("envio_bench.db");
    db::Database banco{"Data_Base"};
    ManagerEDocFalso gateway;
    SemJanela* janela = new SemJanela();
    TF_eDoc* tela = nullptr;
    std::unique_ptr<EDocEnvio::EnvioNFe> envio;
    int empresa = 0;
    // The requests of one send, as the gateway received them.
    std::vector<RequisicaoRecebida> requisicoes;
    std::size_t bytesLote = 0;

    Envio() {
        ui::application().setBackend(janela);
        suitedb::create(caminho);
        banco.setName("Database1");
        banco.setParams({"SERVER NAME=" + caminho, "USER NAME=TESTE"});
        banco.afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
        banco.open();
        gateway.credenciais("GRUPO1", "edoc", kSenha);
        gateway.vencimentoCertificado("31/12/2099 23:59:59");
        // The fixture's notes carry no municipality: the gateway takes them as they come.
        gateway.exigeCamposObrigatoriosNFe(false);
        gateway.iniciar();
        suitedb::testing::Fixture fx{banco};
        fx.vigenciasNotasTecnicasNFe();
        empresa = fx.empresa({.uf = "SP"});
        banco.execute("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE) VALUES (:1, 1)",
                      {Variant(empresa)});
        banco.execute("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, "
                      "EDOC_GRUPO, EDOC_SENHA, EDOC_DELIMITADOR, EDOC_MOTIVOS_CONTINGENCIA, EDOC_TEMPO_CONEXAO, "
                      "EDOC_TEMPO_LEITURA) VALUES (:1, 'edoc', '127.0.0.1', :2, 'GRUPO1', :3, '|', "
                      "'Falha na SEFAZ;Sem internet', 5000, 10000)",
                      {Variant(empresa), Variant(gateway.porta()), Variant(kSenha)});
        long long primeira = 0;
        for (int n = 0; n < kNotas; ++n) {
            suitedb::testing::NotaNFe nota;
            nota.empresa = empresa;
            nota.situacao = "D";
            nota.itens.clear();
            for (int i = 1; i <= 4 + n % 2; ++i) {
                suitedb::testing::ItemNFe it;
                it.codigo = "P" + std::to_string(100 * n + i);
                it.descricao = "PRODUTO DE TESTE NUMERO " + std::to_string(i) + " DA NOTA " + std::to_string(n);
                it.quantidade = 1 + i % 3;
                it.valorUnitario = 12.5 + n + i;
                nota.itens.push_back(it);
            }
            const long long id = fx.nfe(nota).id;
            if (!primeira) primeira = id;
        }
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
        if (!tela->preparaNFe(static_cast<int>(primeira))) throw std::runtime_error("preparaNFe");
        envio = std::make_unique<EDocEnvio::EnvioNFe>(*tela);
        tela->Q_NFeSelecionada->close();
        tela->Q_NFeSelecionada->setSql(
            "SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.SERIE, NF.SITUACAO, NF.CHAVE_ACESSO, "
            "NF.FORMA_EMISSAO, NF.TIPO_DOCUMENTO FROM VELTA_NFE.NOTA_FISCAL NF "
            "WHERE NF.CODIGO_EMPRESA = :CODIGO_EMPRESA ORDER BY NF.ID_NOTA_FISCAL");
        tela->Q_NFeSelecionada->paramByName("CODIGO_EMPRESA").setValue(Variant(empresa));
        // One send to learn its requests; the gateway then keeps none.
        gateway.limpaRequisicoes();
        enviar();
        requisicoes = gateway.requisicoes();
        for (const RequisicaoRecebida& r : requisicoes)
            if (r.caminho == "nfe/envia") {
                bytesLote = r.corpo.size();
                // With EDOC_ENVIO_BENCH_LOTE set, the batch's body goes to that
                // file, so that two builds can be compared byte for byte.
                if (const char* arquivo = std::getenv("EDOC_ENVIO_BENCH_LOTE")) {
                    std::ofstream out(arquivo, std::ios::binary);
                    out << r.corpo;
                }
            }
        gateway.guardaRequisicoes(false);
    }

    // The notes back in typing, as the selection reads them.
    void emDigitacao() {
        banco.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'D', USUARIO_TRANSMISSAO = NULL, "
                      "NUMERO_PROTOCOLO = NULL, DATA_AUTORIZACAO = NULL, ARQUIVO_NFE = NULL, ARQUIVO_TX2 = NULL "
                      "WHERE CODIGO_EMPRESA = :1",
                      {Variant(empresa)});
        tela->Q_NFeSelecionada->close();
        tela->Q_NFeSelecionada->open();
    }

    void enviar() {
        emDigitacao();
        envio->enviarNFeFacade(tela->Q_NFeSelecionada);
    }

    int autorizadas() {
        return banco.session()
            .selectValue("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL WHERE CODIGO_EMPRESA = :1 AND SITUACAO = 'A'",
                         {Variant(empresa)})
            .toInt();
    }
};

Envio& envio() {
    static Envio* e = new Envio();
    return *e;
}

void BM_EnvioLoteNFe50(benchmark::State& state) {
    Envio& e = envio();
    const int mensagens = e.janela->mensagens;
    for (auto _ : state) {
        state.PauseTiming();
        e.emDigitacao();
        state.ResumeTiming();
        e.envio->enviarNFeFacade(e.tela->Q_NFeSelecionada);
    }
    if (e.autorizadas() != kNotas || e.janela->mensagens != mensagens) {
        const std::string erro = "the send did not authorise every note (" + std::to_string(e.autorizadas()) +
                                 " authorised; last message: " + e.janela->ultima + ")";
        state.SkipWithError(erro.c_str());
        return;
    }
    state.counters["notes"] = kNotas;
    state.counters["requests"] = static_cast<double>(e.requisicoes.size());
    state.counters["batch_bytes"] = static_cast<double>(e.bytesLote);
}

// One request written whole on a new connection, its reply read to the end
// (the gateway closes the connection after each reply).
std::size_t requisicaoCrua(int porta, const std::string& texto, std::string& resposta) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(porta));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return 0;
    }
    const int sim = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
    for (std::size_t feito = 0; feito < texto.size();) {
        const ssize_t n = ::send(s, texto.data() + feito, texto.size() - feito, MSG_NOSIGNAL);
        if (n <= 0) break;
        feito += static_cast<std::size_t>(n);
    }
    resposta.clear();
    char buf[65536];
    for (ssize_t n; (n = ::recv(s, buf, sizeof buf, 0)) > 0;) resposta.append(buf, static_cast<std::size_t>(n));
    ::close(s);
    return resposta.size();
}

// The limit: the send's requests with the headers the client sends (host,
// accept, cookie, form type and length) and the bodies as the gateway received
// them, raw, in the same order.
void BM_RequisicoesCruasLote50(benchmark::State& state) {
    Envio& e = envio();
    std::vector<std::string> textos;
    for (const RequisicaoRecebida& r : e.requisicoes) {
        std::string t = r.metodo + " /ManagerAPIWeb/" + r.caminho + (r.query.empty() ? "" : "?" + r.query) +
                        " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(e.gateway.porta()) +
                        "\r\nAccept: */*\r\nCookie: " + r.cookie + "\r\n";
        if (r.metodo == "POST")
            t += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                 std::to_string(r.corpo.size()) + "\r\n";
        t += "\r\n" + r.corpo;
        textos.push_back(std::move(t));
    }
    std::string resposta;
    std::size_t lidos = 0;
    for (auto _ : state) {
        for (const std::string& t : textos) lidos += requisicaoCrua(e.gateway.porta(), t, resposta);
    }
    if (lidos == 0) {
        state.SkipWithError("no reply");
        return;
    }
    benchmark::DoNotOptimize(lidos);
    state.counters["requests"] = static_cast<double>(textos.size());
    state.counters["batch_bytes"] = static_cast<double>(e.bytesLote);
}

} // namespace

BENCHMARK(BM_EnvioLoteNFe50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RequisicoesCruasLote50)->Unit(benchmark::kMillisecond);
