// Generating the medium demo's incoming invoices (categories and reference
// rows, invoices, items, tax lines, NF-e rows, returns, lots, cost rows,
// titles, change history) side by side with raw prepared inserts of exactly
// the rows the generator wrote, each into a fresh database with the same
// companies, parties and materials.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/datetime.h"
#include "suitedb/demo/generator.h"
#include "suitedb/suitedb.h"

namespace {

using db::sqlite::Session;
namespace demo = suitedb::demo;

// The tables the invoice step writes, in an order that a raw copy can follow.
const std::vector<std::string>& tabelas() {
    static const std::vector<std::string> t = {
        "VELTA_MAT.CATEGORIA_NOTA_ENTRADA", "VELTA_MAT.CATEGORIA_ENTRADA_USUARIO", "VELTA_FIN.CIDADE",
        "VELTA_PEC.PROPRIEDADE_RURAL", "VELTA_MAT.NOTA_ENTRADA_PARAMETROS", "VELTA_MAT.MODALIDADE_TRANSPORTE",
        "VELTA_VEN.PRODUTO", "VELTA_MAT.ALMOXARIFADO", "VELTA_VEN.PARAMETROS", "VELTA_MAT.PARAMETRO_MATERIAIS",
        "VELTA_GER.GRUPO_EMPENHO", "VELTA_GER.EMPENHO", "VELTA_GER.OBJETO_CUSTO", "VELTA_GER.EMPENHO_CONTA",
        "VELTA_FIN.ESPECIE_TITULO_USUARIO", "VELTA_GER.OBJETO_CUSTO_FUNCIONARIO", "VELTA_FIS.CONTA_CONTABIL",
        "VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO", "VELTA_MAT.ORDEM_COMPRA", "VELTA_MAT.ITEM_COMPRA",
        "VELTA_MAT.ORDEM_COMPRA_ENTREGUE", "VELTA_MAT.FRETE_NOTA_ENTRADA",
        "VELTA_NFE.NOTA_FISCAL", "VELTA_NFE.NOTA_FISCAL_CCE", "VELTA_MAT.NOTA_ENTRADA", "VELTA_NFE.ITEM_NOTA",
        "VELTA_MAT.ITEM_ENTRADA", "VELTA_PEC.ITEM_ESPECIE_NOTA", "VELTA_MAT.TRIBUTACAO_ENTRADA",
        "VELTA_VEN.DEVOLUCAO_CLIENTE", "VELTA_MAT.NOTA_SAIDA", "VELTA_VEN.DEVOLUCAO_CLIENTE_NOTA",
        "VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM", "VELTA_MAT.LOTE_VALIDADE", "VELTA_MAT.NOTA_ENTRADA_CUSTO",
        "VELTA_FIN.TITULO_PAGAR", "VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA",
    };
    return t;
}

demo::Opcoes opcoes() {
    demo::Opcoes o;
    o.tamanho = demo::tamanhoPorNome("medium");
    o.semente = 7;
    o.senhaUsuarios = "bench";
    o.iteracoesSenha = 1;
    o.dataBase = core::encodeDate(2026, 3, 10);
    return o;
}

// A database with the demo's companies, parties and materials but no
// invoices: what gerar has written when it starts on the invoices.
struct Base {
    Session s{":memory:"};
    demo::Contexto c;
    Base() {
        suitedb::createSchema(s);
        c = demo::gerarCadastros(s, opcoes());
    }
};

struct Copia {
    std::string insert;
    std::vector<db::sqlite::Row> rows;
};

// The rows one generation writes, read back table by table.
const std::vector<Copia>& linhasGeradas(long long* total) {
    static long long n = 0;
    static const std::vector<Copia> copias = [] {
        Base b;
        // Only the rows the invoice step adds: a fresh base holds the base's
        // own rows (reference rows in some of these tables) again.
        std::vector<long long> antes;
        for (const auto& t : tabelas()) {
            const auto v = b.s.queryRaw("SELECT COALESCE(MAX(rowid), 0) FROM \"" + t + "\"").rows.at(0).at(0);
            antes.push_back(v.isNull() ? 0 : v.toInt64());
        }
        b.s.begin();
        demo::gerarNotasEntrada(b.s, b.c, opcoes());
        b.s.commit();
        std::vector<Copia> out;
        for (std::size_t k = 0; k < tabelas().size(); ++k) {
            const std::string& t = tabelas()[k];
            auto r = b.s.queryRaw("SELECT * FROM \"" + t + "\" WHERE rowid > " + std::to_string(antes[k]) +
                                  " ORDER BY rowid");
            Copia c;
            std::string cols, vals;
            for (std::size_t i = 0; i < r.columns.size(); ++i) {
                cols += (i ? ", \"" : "\"") + r.columns[i].name + "\"";
                vals += (i ? ", ?" : "?") + std::to_string(i + 1);
            }
            c.insert = "INSERT INTO \"" + t + "\" (" + cols + ") VALUES (" + vals + ")";
            c.rows = std::move(r.rows);
            n += static_cast<long long>(c.rows.size());
            out.push_back(std::move(c));
        }
        return out;
    }();
    if (total) *total = n;
    return copias;
}

void BM_GeraNotasMedium(benchmark::State& state) {
    long long linhas = 0;
    linhasGeradas(&linhas);
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<Base>();
        state.ResumeTiming();
        b->s.begin();
        demo::gerarNotasEntrada(b->s, b->c, opcoes());
        b->s.commit();
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
    state.counters["linhas"] = static_cast<double>(linhas);
    state.SetItemsProcessed(state.iterations() * linhas);
}

void BM_InsertsCrusMedium(benchmark::State& state) {
    long long linhas = 0;
    const auto& copias = linhasGeradas(&linhas);
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<Base>();
        state.ResumeTiming();
        b->s.begin();
        b->s.executeRaw("UPDATE \"VELTA_MAT.MATERIAL\" SET \"NOME\" = \"DESCRICAO\", \"UTILIZA_LOTE_VALIDADE\" = "
                        "CASE WHEN \"CODIGO_MATERIAL\" % 5 = 0 THEN 'S' ELSE 'N' END");
        for (const auto& c : copias) {
            auto st = b->s.prepareRaw(c.insert);
            for (const auto& row : c.rows) {
                st.reset();
                st.bindAll(row);
                st.execute();
            }
        }
        b->s.commit();
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
    state.counters["linhas"] = static_cast<double>(linhas);
    state.SetItemsProcessed(state.iterations() * linhas);
}

BENCHMARK(BM_GeraNotasMedium)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertsCrusMedium)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
