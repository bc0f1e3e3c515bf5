// The item screen recomputing the taxes of each item of a 990-item invoice
// (the item in edit, the recomputation with every base and value rewritten,
// the post) with its controls showing each row, against the same loop with the
// controls disabled (its limit); and, for reference, the code-table lookups of
// those items (ICMS, IPI and PIS/COFINS situations, the CFOP's operation) as
// raw prepared statements on the same connection, which the screen reads once
// and remembers.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "incoming/item/U_NotasEntradaDetalheItem.h"
#include "db/datasource.h"
#include "db/query.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"

namespace {

constexpr int kItens = 990;

const char* const kSqlItens =
    "SELECT V.*, NVL(V.NCM, ITEM.NCM) NCM_ITEM,\n"
    "       CASE WHEN V.DIFERENCIAL_ALIQUOTA > 0 AND NVL(V.ALIQUOTA_ESTADO_ORIGEM, 0) = 0\n"
    "             AND V.ALIQUOTA_ICMS_INTERNO > 0\n"
    "            THEN V.ALIQUOTA_ICMS_INTERNO - V.DIFERENCIAL_ALIQUOTA END ALIQUOTAESTADOORIGEM\n"
    "  FROM VELTA_MAT.V_ITEM_ENTRADA V\n"
    "  JOIN VELTA_NFE.ITEM_NOTA ITEM ON ITEM.ID_ITEM_NOTA = V.ID_ITEM_NOTA\n"
    " WHERE V.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
    " ORDER BY V.SEQUENCIAL_ITEM_ENTRADA";
const char* const kSqlNota =
    "SELECT N.*, E.UF UF_EMPRESA, FO.UF UF_CLIENTE_FORNECEDOR, NVL(C.FRETE, 0) EH_FRETE,\n"
    "       0 LIMINAR_EXCLUIR_ICMS_BASE_PIS, E.EXIGE_BENEFICIO_FISCAL_ICMS\n"
    "  FROM VELTA_MAT.NOTA_ENTRADA N\n"
    "  JOIN VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
    "  LEFT JOIN VELTA_MAT.FORNECEDOR FO ON FO.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR\n"
    "  JOIN VELTA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA\n"
    " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada";

struct Tela {
    ui::testing::ScriptedBackend ui;
    framework::testing::BancoTeste banco;
    suitedb::testing::Fixture fx{banco.database()};
    std::unique_ptr<db::Query> nota, itens;
    std::unique_ptr<db::DataSource> fonte;
    TF_NotasEntradaDetalheItem* tela = nullptr;

    Tela() {
        const int empresa = fx.empresa();
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {core::Variant(empresa)});
        const char* situacao = "INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, "
                               "CODIGO_TIPO_TRIBUTACAO) VALUES (:1, :2, :3)";
        banco.executa(situacao, {core::Variant("00"), core::Variant("Tributada integralmente"), core::Variant(1)});
        suitedb::testing::Nota n;
        n.itens.clear();
        const long long material = fx.material({});
        for (int i = 0; i < kItens; ++i) {
            suitedb::testing::Item it;
            it.material = material;
            it.valores.quantidade = 1 + i % 5;
            it.valores.valorUnitario = 10 + i;
            n.itens.push_back(it);
        }
        const auto criada = fx.nota(n);
        nota = std::make_unique<db::Query>("Q_Nota_Entrada");
        nota->setDatabaseName("Data_Base");
        nota->setSql(kSqlNota);
        nota->paramByName("sequencial_nota_entrada").setValue(core::Variant(double(criada.sequencial)));
        nota->open();
        itens = std::make_unique<db::Query>("Q_Item_Entrada");
        itens->setDatabaseName("Data_Base");
        itens->setSql(kSqlItens);
        itens->setCachedUpdates(true);
        itens->paramByName("sequencial_nota_entrada").setValue(core::Variant(double(criada.sequencial)));
        itens->open();
        fonte = std::make_unique<db::DataSource>();
        fonte->setDataSet(itens.get());
        tela = ui::make<TF_NotasEntradaDetalheItem>(&ui::application(), fonte.get(), nota.get());
        tela->MainTable = itens.get();
        itens->edit();
        tela->FormShow(tela);
        itens->post();
        // Every row read: no statement of the set-up stays stepping, so none
        // holds a read transaction open under the cases (the item rows and the
        // cost total of the material, which every item of this invoice shares).
        for (db::DataSet* d : std::initializer_list<db::DataSet*>{
                 itens.get(), nota.get(), tela->Q_Unidade, tela->Q_UndEquivalente, tela->Q_FormatoICMSSTRetido,
                 tela->qryDief, tela->Q_BaseCreditoCFOP, tela->Q_NF_Item, tela->Q_NF_Origem, tela->Q_NF_Complementar,
                 tela->Q_Objeto_Custo_Empenho, tela->Q_LoteValidade, tela->Q_Total_Custo, tela->Q_TotalLote,
                 tela->Q_Verifica_Lote_Compra})
            if (d && d->active()) d->fetchAll();
        sqlite3* raw = static_cast<sqlite3*>(banco.database().session().nativeSqlite());
        for (sqlite3_stmt* st = sqlite3_next_stmt(raw, nullptr); st; st = sqlite3_next_stmt(raw, st))
            if (sqlite3_stmt_busy(st)) throw std::runtime_error(std::string("set-up leaves pending: ") + sqlite3_sql(st));
    }
};

// Every base and value rewritten (no override box is marked on these items).
CalculoItem::FlagsVerificaSituacao todasAsFlags() {
    CalculoItem::FlagsVerificaSituacao f;
    f.pergunta = f.atualizaBase = f.atualizaValorImposto = f.atualizaBaseIpi = f.atualizaValorIpi = true;
    f.atualizaBasePisCofins = f.atualizaBaseIss = f.atualizaValorPis = f.atualizaValorCofins = true;
    f.atualizaValorIss = f.atualizaValorDesoneracao = true;
    return f;
}

Tela& tela() {
    static Tela* t = new Tela();
    return *t;
}

// Every item recomputed in edit and posted, as code runs over the items: the
// controls are disabled meanwhile (they show the row once it is over), so the
// recomputation pays for its lookups and field writes, not for showing each row.
void recalculaTodos(benchmark::State& state, bool controlesDesligados) {
    Tela& t = tela();
    const CalculoItem::FlagsVerificaSituacao flags = todasAsFlags();
    int itens = 0;
    for (auto _ : state) {
        itens = 0;
        if (controlesDesligados) t.itens->disableControls();
        for (t.itens->first(); !t.itens->eof(); t.itens->next()) {
            t.itens->edit();
            t.tela->Recalcula(flags);
            t.itens->post();
            ++itens;
        }
        t.itens->cancelUpdates();
        if (controlesDesligados) t.itens->enableControls();
    }
    state.counters["items"] = itens;
    state.SetItemsProcessed(state.iterations() * itens);
}

void BM_RecalculaItens990(benchmark::State& state) { recalculaTodos(state, true); }

// The same with every control of the screen showing each row as the loop
// moves, writes and posts (about 160 data-aware controls; those that make
// their text when it is read are passed by until something reads it).
void BM_RecalculaItens990ControlesVisiveis(benchmark::State& state) { recalculaTodos(state, false); }

// The code tables each item would read, as raw prepared statements (the
// screen remembers their answers, so this is no longer its limit).
void BM_ConsultasCruasItens990(benchmark::State& state) {
    Tela& t = tela();
    sqlite3* raw = static_cast<sqlite3*>(t.banco.database().session().nativeSqlite());
    auto& s = t.banco.database().session();
    const char* consultas[] = {
        "SELECT CODIGO_TIPO_TRIBUTACAO, DIFERIMENTO, CODIGO_TIPO_DIFERIMENTO, SUBSTITUICAO_TRIBUTARIA, "
        "CODIGO_TIPO_REDUCAO FROM VELTA_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = :codigo",
        "SELECT OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO FROM VELTA_FIS.SITUACAO_TRIBUTARIA_IPI "
        "WHERE CODIGO_SITUACAO_IPI = :codigo",
        "SELECT OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO FROM VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS "
        "WHERE CODIGO_SITUACAO_PIS_COFINS = :codigo",
        "SELECT OPERACAO FROM VELTA_MAT.NATUREZA_OPERACAO WHERE CODIGO_NATUREZA_OPERACAO = :codigo",
    };
    std::vector<sqlite3_stmt*> sts;
    for (const char* c : consultas) {
        const std::string sql = s.prepare(c).translated();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(raw));
            return;
        }
        sts.push_back(st);
    }
    std::vector<std::string> icms, ipi, pis;
    std::vector<double> cfop;
    for (t.itens->first(); !t.itens->eof(); t.itens->next()) {
        icms.push_back(t.itens->fieldByName("CODIGO_SITUACAO_TRIBUTARIA").asString());
        ipi.push_back(t.itens->fieldByName("SITUACAO_TRIBUTARIA_IPI").asString());
        pis.push_back(t.itens->fieldByName("SITUACAO_TRIBUTARIA_PIS").asString());
        cfop.push_back(t.itens->fieldByName("CODIGO_NATUREZA_OPERACAO").asFloat());
    }
    std::size_t lidos = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < icms.size(); ++i) {
            sqlite3_bind_text(sts[0], 1, icms[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(sts[1], 1, ipi[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(sts[2], 1, pis[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_double(sts[3], 1, cfop[i]);
            for (sqlite3_stmt* st : sts) {
                while (sqlite3_step(st) == SQLITE_ROW) lidos += static_cast<std::size_t>(sqlite3_column_count(st));
                sqlite3_reset(st);
            }
        }
    }
    for (sqlite3_stmt* st : sts) sqlite3_finalize(st);
    benchmark::DoNotOptimize(lidos);
    state.counters["items"] = static_cast<double>(icms.size());
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(icms.size()));
}

} // namespace

BENCHMARK(BM_RecalculaItens990)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalculaItens990ControlesVisiveis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsultasCruasItens990)->Unit(benchmark::kMillisecond);
