// The TX2 text of a 990-item NF-e (gerarTX2NFe: header, items with their
// import, export and drawback queries, payments) against its item tag query
// alone, translated once and stepped raw on SQLite over the same connection.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "db/database.h"
#include "edoc/tx2/U_eDocNFe.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/fixture.h"

namespace {

using core::Variant;

// Stands in for the screen gerarTX2NFe and TGeradorNFe ask for: it answers with fixed values and
// drops the log, so no window or log output enters the timing.
class TelaSemJanela : public EDocNFe::TelaNFe {
public:
    std::string rotuloAmbiente() const override { return "Produção"; }
    std::string ambienteStatusNFCe() override { return {}; }
    bool impressoraPadraoEDoc() const override { return true; }
    void exibirLog(const std::string&, TX2::CorLog) override {}
};

constexpr int kItens = 990;

// The members' order matters: caminho is made from pasta, so the folder must be built first.
struct Nota {
    suitedb::testing::TempDir pasta;
    std::string caminho = pasta.file("nfe_bench.db");
    // The benchmarks pass this name, not the object, to the TX2 builders, so it must match the
    // "Data_Base" given there.
    db::Database banco{"Data_Base"};
    long long id = 0;
    TelaSemJanela tela;

    Nota() {
        suitedb::create(caminho);
        banco.setParams({"SERVER NAME=" + caminho, "USER NAME=TESTE"});
        // Set before open(), so that the hook is in place when the connection is made.
        banco.afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
        banco.open();
        // Both clocks, the program's and the session's, stand at the same instant, so a time read
        // through either does not change between runs or between two builds compared.
        core::Clock::set([] { return core::encodeDateTime(2024, 3, 15, 10, 0, 0, 0); });
        banco.session().setServerClock([] { return core::encodeDateTime(2024, 3, 15, 10, 0, 0, 0); });
        suitedb::testing::Fixture f{banco};
        f.vigenciasNotasTecnicasNFe();
        suitedb::testing::NotaNFe n;
        n.numero = 990;
        n.itens.clear();
        for (int i = 1; i <= kItens; ++i) {
            suitedb::testing::ItemNFe it;
            it.codigo = "P" + std::to_string(i);
            it.descricao = "PRODUTO DE TESTE NUMERO " + std::to_string(i);
            // Quantities cycle through 1 to 7 (item 6 has 7, item 7 has 1) and unit values run
            // from 11.25 to 1000.25, so neighbouring items differ.
            it.quantidade = 1 + i % 7;
            it.valorUnitario = 10.25 + i;
            n.itens.push_back(it);
        }
        id = f.nfe(n).id;
    }
};

// Built on the first call and kept until the process ends; both benchmarks share the one note and
// call this before their timed loops, so the set-up is not measured.
Nota& nota() {
    static Nota* n = new Nota();
    return *n;
}

void BM_TX2Nota990(benchmark::State& state) {
    Nota& n = nota();
    std::size_t linhas = 0;
    for (auto _ : state) {
        // A new object for each pass, so every pass builds the whole text from nothing.
        ClienteEDoc::TNFe nfe;
        nfe.id_nota = static_cast<int>(n.id);
        EDocNFe::gerarTX2NFe(nfe, n.tela, "Data_Base");
        linhas = nfe.NFe.size();
    }
    // With EDOC_NFE_BENCH_TX2 set, the note's text goes to that file, so that
    // two builds can be compared byte for byte.
    if (const char* arquivo = std::getenv("EDOC_NFE_BENCH_TX2")) {
        // Generated once more, outside the timing, because the loop's object is gone by now.
        ClienteEDoc::TNFe nfe;
        nfe.id_nota = static_cast<int>(n.id);
        EDocNFe::gerarTX2NFe(nfe, n.tela, "Data_Base");
        std::ofstream out(arquivo, std::ios::binary);
        out << nfe.NFe.texto();
    }
    state.counters["lines"] = static_cast<double>(linhas);
}

// The limit: the item tag query with the builder's values, stepped raw.
void BM_ConsultaItensCrua990(benchmark::State& state) {
    Nota& n = nota();
    // Built only to take the item query's SQL from it.
    EDocNFe::TGeradorNFe g(n.tela, "Data_Base");
    db::sqlite::Session& s = n.banco.session();
    const db::sqlite::Statement preparada = s.prepare(g.Q_TagsNFeItem.statementText());
    const std::string sql = preparada.translated();
    sqlite3* raw = static_cast<sqlite3*>(s.nativeSqlite());
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(raw));
        return;
    }
    // SQLite numbers parameters from 1. They are bound once, before the loop, since sqlite3_reset
    // keeps the bindings.
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
        std::string nome = preparada.paramName(i);
        // Brings the name to the form compared below: ":id_nota" would become "ID_NOTA".
        for (char& c : nome) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!nome.empty() && nome[0] == ':') nome.erase(0, 1);
        Variant v;
        if (nome == "ID_NOTA_FISCAL") v = Variant(static_cast<double>(n.id));
        else if (nome == "MODELO_DOC") v = Variant(EDocNFe::obterModeloDocumento(static_cast<int>(n.id), "Data_Base"));
        else if (nome == "AMBIENTE") v = Variant("P");
        else if (nome == "EMPRESA") v = Variant(EDocNFe::obterEmpresaNota(static_cast<int>(n.id), "Data_Base"));
        // A parameter with none of the names above is bound as NULL. SQLITE_TRANSIENT makes SQLite
        // copy the text, as v ends with this turn of the loop.
        if (v.isNull()) sqlite3_bind_null(st, i);
        else if (v.isText()) sqlite3_bind_text(st, i, v.text().c_str(), -1, SQLITE_TRANSIENT);
        else sqlite3_bind_double(st, i, v.toDouble());
    }
    int linhas = 0;
    std::size_t letras = 0;
    for (auto _ : state) {
        // Restarted so that the counter tells one pass's rows, while letras adds up over all
        // passes.
        linhas = 0;
        const int cols = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++linhas;
            for (int i = 0; i < cols; ++i)
                if (sqlite3_column_type(st, i) == SQLITE_TEXT) letras += static_cast<std::size_t>(sqlite3_column_bytes(st, i));
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Uses the sum, so that the compiler cannot drop the reading of the columns.
    benchmark::DoNotOptimize(letras);
    state.counters["rows"] = linhas;
}

} // namespace

BENCHMARK(BM_TX2Nota990)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsultaItensCrua990)->Unit(benchmark::kMillisecond);
