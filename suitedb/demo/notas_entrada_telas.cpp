// What the incoming-invoice screens read of the demo's invoices beyond what
// gerarNotasEntrada writes, so that every road a user takes on them walks to
// its end: categories with the switches the screens follow (payable titles
// required, item cost objects, a special ICMS regime, imports), a fiscal class
// for every NCM an item carries, producer notes itemised by description,
// products with their warehouses, carriers only where the header shows them,
// the financial distribution of every invoice whose page shows it, the stock
// unit and the unit cost the item screen computes, and the suppliers' DIFAL form.
//
// It runs after the invoices are written and draws no random number: the
// rest of the demo stays as it was.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/round.h"
#include "suitedb/demo/generator.h"
#include "suitedb/packages/nota_entrada.h"

namespace suitedb::demo {

namespace {

using core::Variant;
using db::sqlite::Session;

double r2(double x) { return core::roundTo(x, 2); }
double numero(const Variant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

std::vector<long long> chaves(Session& s, const std::string& sql, const std::vector<Variant>& binds = {}) {
    std::vector<long long> r;
    for (const auto& row : s.query(sql, binds).rows) r.push_back(row.at(0).toInt64());
    return r;
}

// The invoices the list shows (closed, cancelled, denied) of a category, by key.
const char* const kListadasDaCategoria =
    "SELECT N.SEQUENCIAL_NOTA_ENTRADA FROM VELTA_MAT.NOTA_ENTRADA N JOIN VELTA_MAT.CATEGORIA_NOTA_ENTRADA C ON "
    "C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA WHERE C.DESCRICAO = :1 AND N.SITUACAO IN "
    "('F', 'C', 'R') ";

// A category like `base` (same switches) named `descricao`, open to every
// user, with the switch `chave` on.
long long novaCategoria(Session& s, const std::string& base, const std::string& descricao, const std::string& chave) {
    const auto linha = s.query("SELECT * FROM VELTA_MAT.CATEGORIA_NOTA_ENTRADA WHERE DESCRICAO = :1", {Variant(base)});
    if (linha.rows.empty()) return 0;
    const long long id = s.nextVal("VELTA_MAT.SQ_CATEGORIA_NOTA_ENTRADA");
    std::string colunas, marcas;
    std::vector<Variant> valores;
    for (std::size_t i = 0; i < linha.columns.size(); ++i) {
        const std::string& nome = linha.columns[i].name;
        Variant v = linha.rows[0][i];
        if (nome == "SEQUENCIAL_CATEGORIA_ENTRADA")
            v = Variant(id);
        else if (nome == "DESCRICAO")
            v = Variant(descricao);
        else if (nome == "UTILIZA_PERMISSAO_USUARIO")
            v = Variant(0);
        else if (nome == chave)
            v = Variant(1);
        colunas += (colunas.empty() ? "" : ", ") + nome;
        valores.push_back(v);
        marcas += (marcas.empty() ? ":" : ", :") + std::to_string(valores.size());
    }
    s.execute("INSERT INTO VELTA_MAT.CATEGORIA_NOTA_ENTRADA (" + colunas + ") VALUES (" + marcas + ")", valores);
    return id;
}

void mudaCategoria(Session& s, long long nota, long long categoria) {
    s.execute("UPDATE VELTA_MAT.NOTA_ENTRADA SET SEQUENCIAL_CATEGORIA_ENTRADA = :1 WHERE SEQUENCIAL_NOTA_ENTRADA = :2",
              {Variant(categoria), Variant(nota)});
}

// A budget account and cost object the company distributes to (and every
// demo user may use), the first by account, for the n-th share.
std::vector<std::pair<long long, long long>> paresDaEmpresa(Session& s, const Variant& empresa) {
    std::vector<std::pair<long long, long long>> r;
    for (const auto& row : s.query("SELECT C.CODIGO_EMPENHO, C.CODIGO_OBJETO_CUSTO FROM VELTA_GER.EMPENHO_CONTA C "
                                   "JOIN VELTA_GER.EMPENHO E ON E.CODIGO_EMPENHO = C.CODIGO_EMPENHO "
                                   "JOIN VELTA_GER.GRUPO_EMPENHO G ON G.ID_GRUPO_EMPENHO = E.ID_GRUPO_EMPENHO "
                                   "WHERE C.CODIGO_EMPRESA = :1 AND G.TIPO IN ('D', 'I') "
                                   "ORDER BY C.CODIGO_EMPENHO, C.CODIGO_OBJETO_CUSTO",
                                   {empresa})
                               .rows)
        r.emplace_back(row[0].toInt64(), row[1].toInt64());
    return r;
}

struct Telas {
    Session& s;
    Contexto& c;

    // ---- categories with their switches, and some invoices moved to them -----------------

    void categorias() {
        // Payable titles required: closed purchases whose titles add up to them.
        const auto insumos = chaves(
            s,
            std::string(kListadasDaCategoria) +
                "AND N.SITUACAO = 'F' AND N.VALOR_TOTAL > 0 AND ABS(N.VALOR_TOTAL - (SELECT NVL(SUM(T.VALOR), 0) "
                "FROM VELTA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)) < "
                "0.005 ORDER BY 1",
            {Variant("COMPRA PARA INDUSTRIALIZAÇÃO")});
        if (!insumos.empty()) {
            const long long cat = novaCategoria(s, "COMPRA PARA INDUSTRIALIZAÇÃO", "COMPRA DE INSUMOS COM TÍTULOS",
                                                "OBRIGATORIO_TITULO_PAGAR");
            for (std::size_t i = 0; i < insumos.size(); ++i)
                if (i % 2 == 1 || insumos.size() == 1) mudaCategoria(s, insumos[i], cat);
        }
        // Item cost objects: consumption purchases, each material once in its invoice.
        const auto consumo = chaves(
            s,
            std::string(kListadasDaCategoria) +
                "AND N.SITUACAO = 'F' AND N.ORIGEM = 'M' AND EXISTS (SELECT 1 FROM VELTA_MAT.ITEM_ENTRADA I WHERE "
                "I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) AND NOT EXISTS (SELECT "
                "1 FROM VELTA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = "
                "N.SEQUENCIAL_NOTA_ENTRADA GROUP BY I.CODIGO_MATERIAL HAVING COUNT(*) > 2) "
                "ORDER BY 1",
            {Variant("COMPRA DE MATERIAL DE USO E CONSUMO")});
        if (!consumo.empty()) {
            const long long cat = novaCategoria(s, "COMPRA DE MATERIAL DE USO E CONSUMO",
                                                "MANUTENÇÃO POR CENTRO DE CUSTO", "OBJETO_CUSTO_ITEM_NOTA_ENTRADA");
            for (std::size_t i = 0; i < consumo.size(); ++i)
                if (i % 2 == 0) {
                    mudaCategoria(s, consumo[i], cat);
                    umMaterialPorAlmoxarifado(consumo[i]);
                    custosDosItens(consumo[i]);
                }
        }
        // A special ICMS regime and imports: closed purchases with taxed items.
        const auto compras =
            chaves(s,
                   std::string(kListadasDaCategoria) +
                       "AND N.SITUACAO = 'F' AND N.ORIGEM = 'M' AND EXISTS (SELECT 1 FROM VELTA_MAT.ITEM_ENTRADA I "
                       "WHERE I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND I.CODIGO_SITUACAO_TRIBUTARIA = "
                       "'00') ORDER BY 1",
                   {Variant("COMPRA PARA COMERCIALIZAÇÃO")});
        if (compras.size() > 1) {
            const long long cat =
                novaCategoria(s, "COMPRA PARA COMERCIALIZAÇÃO", "COMPRA EM REGIME ESPECIAL", "POSSUI_REGIME_ESPECIAL");
            mudaCategoria(s, compras[1], cat);
        }
        if (compras.size() > 2) {
            const long long cat =
                novaCategoria(s, "COMPRA PARA COMERCIALIZAÇÃO", "IMPORTAÇÃO POR CONTA E ORDEM", "IMPORTACAO");
            for (std::size_t i = 2; i < compras.size(); i += 2) mudaCategoria(s, compras[i], cat);
        }
    }

    // A material entered twice in one invoice enters the second time in the
    // company's other warehouse: each item then has a distribution of its own.
    void umMaterialPorAlmoxarifado(long long nota) {
        std::set<long long> vistos;
        for (const auto& item : s.query("SELECT SEQUENCIAL_ITEM_ENTRADA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO FROM "
                                        "VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 ORDER BY 1",
                                        {Variant(nota)})
                                    .rows) {
            if (vistos.insert(item[1].toInt64()).second || item[2].isNull()) continue;
            const long long almoxarifado = item[2].toInt64();
            s.execute("UPDATE VELTA_MAT.ITEM_ENTRADA SET CODIGO_ALMOXARIFADO = :1 WHERE SEQUENCIAL_ITEM_ENTRADA = :2",
                      {Variant(almoxarifado % 10 == 1 ? almoxarifado + 1 : almoxarifado - 1), item[0]});
        }
    }

    // The cost objects of an invoice's items: each item's value to a budget
    // account and cost object of its company, and the items marked as a direct
    // application.
    void custosDosItens(long long nota) {
        const Variant empresa = s.selectValue(
            "SELECT CODIGO_EMPRESA FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Variant(nota)});
        const auto pares = paresDaEmpresa(s, empresa);
        if (pares.empty()) return;
        const auto itens =
            s.query("SELECT CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, VALOR_TOTAL FROM VELTA_MAT.ITEM_ENTRADA "
                    "WHERE SEQUENCIAL_NOTA_ENTRADA = :1 ORDER BY SEQUENCIAL_ITEM_ENTRADA",
                    {Variant(nota)});
        std::size_t k = 0;
        for (const auto& item : itens.rows) {
            const auto& par = pares[k++ % pares.size()];
            s.execute("INSERT INTO VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, "
                      "SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, CODIGO_EMPENHO, "
                      "CODIGO_OBJETO_CUSTO, VALOR) VALUES (:1, :2, :3, :4, :5, :6, :7)",
                      {Variant(s.nextVal("VELTA_MAT.SQ_OBJETO_CUSTO_ITEM_ENTRADA")), Variant(nota), item[0], item[1],
                       Variant(par.first), Variant(par.second), Variant(r2(numero(item[2])))});
        }
        s.execute("UPDATE VELTA_MAT.ITEM_ENTRADA SET APLICACAO_DIRETA = 1 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                  {Variant(nota)});
        // The invoice's distribution is the items' one, by account and cost
        // object; what the items do not carry (freight, expenses, discount)
        // goes with the last share.
        s.execute("DELETE FROM VELTA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Variant(nota)});
        const auto partes = s.query("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, SUM(VALOR) FROM "
                                    "VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 GROUP BY "
                                    "CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO ORDER BY 1, 2",
                                    {Variant(nota)});
        double resto = numero(s.selectValue(
            "SELECT VALOR_TOTAL FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Variant(nota)}));
        for (std::size_t i = 0; i < partes.rows.size(); ++i) {
            const auto& p = partes.rows[i];
            const double valor = i + 1 == partes.rows.size() ? r2(resto) : r2(numero(p[2]));
            resto = r2(resto - valor);
            custo(nota, p[0], p[1], valor);
        }
    }

    void custo(long long nota, const Variant& empenho, const Variant& objeto, double valor) {
        s.execute(
            "INSERT INTO VELTA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, "
            "CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR, ORIGEM) VALUES (:1, :2, :3, :4, :5, 'M')",
            {Variant(s.nextVal("VELTA_MAT.SQ_NOTA_ENTRADA_CUSTO")), Variant(nota), objeto, empenho, Variant(valor)});
    }

    // ---- the financial page: every invoice whose page shows is distributed ------------------

    void distribuicaoFinanceira() {
        // A share the invoice's company does not distribute to takes one it does.
        for (const auto& row :
             s.query(
                  "SELECT C.ID_NOTA_ENTRADA_CUSTO, N.CODIGO_EMPRESA FROM VELTA_MAT.NOTA_ENTRADA_CUSTO C JOIN "
                  "VELTA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA WHERE NOT EXISTS "
                  "(SELECT 1 FROM VELTA_GER.EMPENHO_CONTA E WHERE E.CODIGO_EMPENHO = C.CODIGO_EMPENHO AND "
                  "E.CODIGO_OBJETO_CUSTO = C.CODIGO_OBJETO_CUSTO AND E.CODIGO_EMPRESA = N.CODIGO_EMPRESA) ORDER BY 1")
                 .rows) {
            const auto pares = paresDaEmpresa(s, row[1]);
            if (pares.empty()) continue;
            s.execute("UPDATE VELTA_MAT.NOTA_ENTRADA_CUSTO SET CODIGO_EMPENHO = :1, CODIGO_OBJETO_CUSTO = :2 WHERE "
                      "ID_NOTA_ENTRADA_CUSTO = :3",
                      {Variant(pares.front().first), Variant(pares.front().second), row[0]});
        }
        const Variant desde = s.selectValue("SELECT DATA_SISTEMA_CUSTO_NE FROM VELTA.CONFIG_VELTA");
        if (desde.isNull()) return;
        const auto notas = s.query(
            "SELECT N.SEQUENCIAL_NOTA_ENTRADA, N.CODIGO_EMPRESA, N.VALOR_TOTAL FROM VELTA_MAT.NOTA_ENTRADA N WHERE "
            "N.ORIGEM = 'M' AND N.SITUACAO IN ('F', 'C', 'R') AND N.VALOR_TOTAL > 0 AND N.DATA_ENTRADA >= :1 AND NOT "
            "EXISTS "
            "(SELECT 1 FROM VELTA_VEN.DEVOLUCAO_CLIENTE D WHERE D.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) "
            "AND "
            "NOT EXISTS (SELECT 1 FROM VELTA_MAT.NOTA_ENTRADA_CUSTO C WHERE C.SEQUENCIAL_NOTA_ENTRADA = "
            "N.SEQUENCIAL_NOTA_ENTRADA) ORDER BY 1",
            {desde});
        for (const auto& n : notas.rows) {
            const auto pares = paresDaEmpresa(s, n[1]);
            if (pares.empty()) continue;
            const long long nota = n[0].toInt64();
            const double total = r2(numero(n[2]));
            // Two shares on every other invoice: the first takes two thirds.
            if (pares.size() > 1 && nota % 2 == 0 && total >= 0.03) {
                const double primeira = r2(total * 2 / 3);
                custo(nota, Variant(pares[nota % pares.size()].first), Variant(pares[nota % pares.size()].second),
                      primeira);
                const auto& outro = pares[(nota + 1) % pares.size()];
                custo(nota, Variant(outro.first), Variant(outro.second), r2(total - primeira));
            } else {
                custo(nota, Variant(pares[nota % pares.size()].first), Variant(pares[nota % pares.size()].second),
                      total);
            }
        }
    }

    // ---- fiscal classes, description items, warehouses, transport --------------------------

    void classesFiscais() {
        // Live cattle: the producers' livestock items.
        s.execute("UPDATE VELTA_PEC.ITEM_ESPECIE_NOTA SET NCM = '01022990' WHERE NCM IS NULL");
        s.execute("UPDATE VELTA_NFE.ITEM_NOTA I SET NCM = '01022990' WHERE NCM IS NULL AND EXISTS (SELECT 1 FROM "
                  "VELTA_PEC.ITEM_ESPECIE_NOTA E WHERE E.ID_ITEM_NOTA = I.ID_ITEM_NOTA)");
        const char* fontes[] = {
            "VELTA_MAT.MATERIAL",          "VELTA_MAT.ITEM_ENTRADA",        "VELTA_NFE.ITEM_NOTA",
            "VELTA_PEC.ITEM_ESPECIE_NOTA", "VELTA_PEC.ITEM_DESCRICAO_NOTA", "VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM"};
        for (const char* tabela : fontes)
            s.execute(std::string("INSERT INTO VELTA_FIS.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, CODIGO_NCM, "
                                  "DESCRICAO) SELECT VELTA_FIS.SQ_CLASSIFICACAO_FISCAL.NEXTVAL, X.NCM, 'NCM ' || X.NCM "
                                  "FROM (SELECT DISTINCT T.NCM FROM ") +
                      tabela +
                      " T WHERE T.NCM IS NOT NULL AND NOT EXISTS (SELECT 1 FROM VELTA_FIS.CLASSIFICACAO_FISCAL C WHERE "
                      "VELTA.SO_NUMERO(C.CODIGO_NCM) = VELTA.SO_NUMERO(T.NCM))) X");
    }

    // Every other producer note is itemised by description instead of by
    // livestock species: the same animals, values and NF-e items.
    void itensDescricao() {
        const auto notas =
            chaves(s, "SELECT DISTINCT SEQUENCIAL_NOTA_ENTRADA FROM VELTA_PEC.ITEM_ESPECIE_NOTA ORDER BY 1");
        for (std::size_t i = 1; i < notas.size(); i += 2) {
            const Variant nota(notas[i]);
            for (const auto& e :
                 s.query("SELECT E.ID_ITEM_NOTA, G.DESCRICAO, E.QUANTIDADE, E.PESO, E.VALOR_UNITARIO, E.VALOR_TOTAL, "
                         "E.CODIGO_NATUREZA_OPERACAO, E.NCM, E.CODIGO_SITUACAO_TRIBUTARIA, E.SITUACAO_TRIBUTARIA_IPI, "
                         "E.SITUACAO_TRIBUTARIA_PIS, E.SITUACAO_TRIBUTARIA_COFINS FROM VELTA_PEC.ITEM_ESPECIE_NOTA E "
                         "JOIN VELTA_PEC.ESPECIE_GADO G "
                         "ON G.ID_ESPECIE_GADO = E.ID_ESPECIE_GADO WHERE E.SEQUENCIAL_NOTA_ENTRADA = :1 ORDER BY "
                         "E.ID_ITEM_ESPECIE_NOTA",
                         {nota})
                     .rows)
                s.execute(
                    "INSERT INTO VELTA_PEC.ITEM_DESCRICAO_NOTA (ID_ITEM_DESCRICAO_NOTA, SEQUENCIAL_NOTA_ENTRADA, "
                    "ID_ITEM_NOTA, DESCRICAO, CODIGO_UNIDADE_MEDIDA, PESO, QUANTIDADE, VALOR_UNITARIO, "
                    "VALOR_TOTAL_ITEM, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_ICMS, "
                    "REDUCAO_ICMS, VALOR_ICMS_NFE, SITUACAO_TRIBUTARIA_IPI, ALIQUOTA_IPI, VALOR_IPI_NFE, NCM, "
                    "SITUACAO_TRIBUTARIA_PIS, SITUACAO_TRIBUTARIA_COFINS, BASE_CALCULO_PIS, ALIQUOTA_PERCENTUAL_PIS, "
                    "VALOR_PIS_NFE, BASE_CALCULO_COFINS, ALIQUOTA_PERCENTUAL_COFINS, VALOR_COFINS_NFE) "
                    "VALUES (:1, :2, :3, :4, 'CB', :5, :6, :7, :8, :9, :10, 0, 0, 0, :11, 0, 0, :12, :13, :14, "
                    "0, 0, 0, 0, 0, 0)",
                    {Variant(s.nextVal("VELTA_PEC.SQ_ITEM_DESCRICAO_NOTA")), nota, e[0],
                     Variant(e[1].toString() + " PARA ABATE"), e[3], e[2], e[4], e[5], e[6], e[8], Variant("03"), e[7],
                     Variant("98"), Variant("98")});
            s.execute(
                "UPDATE VELTA_NFE.ITEM_NOTA I SET DESCRICAO = (SELECT D.DESCRICAO FROM VELTA_PEC.ITEM_DESCRICAO_NOTA D "
                "WHERE D.ID_ITEM_NOTA = I.ID_ITEM_NOTA) WHERE EXISTS (SELECT 1 FROM VELTA_PEC.ITEM_DESCRICAO_NOTA D "
                "WHERE D.ID_ITEM_NOTA = I.ID_ITEM_NOTA AND D.SEQUENCIAL_NOTA_ENTRADA = :1)",
                {nota});
            s.execute("DELETE FROM VELTA_PEC.ITEM_ESPECIE_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {nota});
            // The main-tax lines as the database draws them from the description items.
            packages::geraTributacaoNota(s, notas[i]);
        }
    }

    // A withheld tax names the operation of its invoice's first item, as its screen asks.
    void naturezasDosOutrosImpostos() {
        s.execute(
            "UPDATE VELTA_MAT.TRIBUTACAO_ENTRADA T SET CODIGO_NATUREZA_OPERACAO = (SELECT MIN(X.CFOP) FROM ("
            "SELECT SEQUENCIAL_NOTA_ENTRADA NOTA, CODIGO_NATUREZA_OPERACAO CFOP FROM VELTA_MAT.ITEM_ENTRADA UNION ALL "
            "SELECT SEQUENCIAL_NOTA_ENTRADA, CODIGO_NATUREZA_OPERACAO FROM VELTA_PEC.ITEM_ESPECIE_NOTA UNION ALL "
            "SELECT SEQUENCIAL_NOTA_ENTRADA, CODIGO_NATUREZA_OPERACAO FROM VELTA_PEC.ITEM_DESCRICAO_NOTA) X "
            "WHERE X.NOTA = T.SEQUENCIAL_NOTA_ENTRADA) WHERE T.CODIGO_NATUREZA_OPERACAO IS NULL AND "
            "T.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4, 11)");
    }

    // Each product returns to the warehouse its returns use.
    void almoxarifadosDosProdutos() {
        s.execute("UPDATE VELTA_VEN.PRODUTO P SET CODIGO_ALMOXARIFADO = (SELECT MIN(I.CODIGO_ALMOXARIFADO) FROM "
                  "VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM I WHERE I.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO) WHERE "
                  "P.CODIGO_ALMOXARIFADO IS NULL AND EXISTS (SELECT 1 FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM I WHERE "
                  "I.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO)");
        // A return of the same company as that warehouse takes it too.
        s.execute(
            "UPDATE VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM I SET CODIGO_ALMOXARIFADO = (SELECT P.CODIGO_ALMOXARIFADO FROM "
            "VELTA_VEN.PRODUTO P WHERE P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO) WHERE EXISTS (SELECT 1 FROM "
            "VELTA_VEN.PRODUTO P, VELTA_MAT.ALMOXARIFADO A, VELTA_VEN.DEVOLUCAO_CLIENTE_NOTA DN, "
            "VELTA_VEN.DEVOLUCAO_CLIENTE D WHERE P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO AND "
            "A.CODIGO_ALMOXARIFADO = P.CODIGO_ALMOXARIFADO AND DN.ID_DEVOLUCAO_CLIENTE_NOTA = "
            "I.ID_DEVOLUCAO_CLIENTE_NOTA AND D.ID_DEVOLUCAO_CLIENTE = DN.ID_DEVOLUCAO_CLIENTE AND A.CODIGO_EMPRESA = "
            "D.CODIGO_EMPRESA)");
    }

    // The header keeps a carrier, plate and weights only where it shows them:
    // producer notes, imports and register-88 purchases; the imports carry them.
    void transporte() {
        const char* mostra = "(N.ORIGEM IN ('F', 'E') OR N.ORIGEM = 'D' OR EXISTS (SELECT 1 FROM "
                             "VELTA_MAT.CATEGORIA_NOTA_ENTRADA C WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA = "
                             "N.SEQUENCIAL_CATEGORIA_ENTRADA AND (C.IMPORTACAO = 1 OR (C.REGISTRO_88_GRF = 1 AND "
                             "N.ORIGEM = 'M'))))";
        s.execute(
            std::string("UPDATE VELTA_MAT.NOTA_ENTRADA N SET SEQUENCIAL_TRANSPORTADORA = NULL, PLACA_VEICULO = "
                        "NULL, UF_PLACA = NULL, PESO_BRUTO = NULL, PESO_LIQUIDO = NULL, ID_MODALIDADE_TRANSPORTE = "
                        "NULL WHERE NOT ") +
            mostra);
        if (c.transportadoras.empty()) return;
        const auto importacoes = s.query(
            "SELECT N.SEQUENCIAL_NOTA_ENTRADA, (SELECT NVL(SUM(I.QUANTIDADE), 0) FROM VELTA_MAT.ITEM_ENTRADA I WHERE "
            "I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) FROM VELTA_MAT.NOTA_ENTRADA N JOIN "
            "VELTA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
            "WHERE C.IMPORTACAO = 1 ORDER BY 1");
        std::size_t k = 0;
        for (const auto& n : importacoes.rows) {
            const long long transportadora = c.transportadoras[k % c.transportadoras.size()];
            const Variant uf =
                s.selectValue("SELECT UF FROM VELTA_VEN.TRANSPORTADORA WHERE SEQUENCIAL_TRANSPORTADORA = :1",
                              {Variant(transportadora)});
            const double liquido = r2(std::max(1.0, numero(n[1])) * 12.5);
            const std::string placa = std::string("RTA") + static_cast<char>('1' + k % 9) + "B" +
                                      std::to_string(10 + (n[0].toInt64() * 7) % 90);
            s.execute(
                "UPDATE VELTA_MAT.NOTA_ENTRADA SET SEQUENCIAL_TRANSPORTADORA = :1, PLACA_VEICULO = :2, UF_PLACA = :3, "
                "PESO_LIQUIDO = :4, PESO_BRUTO = :5, ESPECIE_VOLUMES = 'CAIXAS', ID_MODALIDADE_TRANSPORTE = 1 "
                "WHERE SEQUENCIAL_NOTA_ENTRADA = :6",
                {Variant(transportadora), Variant(placa), uf, Variant(liquido), Variant(r2(liquido * 1.08)), n[0]});
            ++k;
        }
    }

    // ---- the items' stock unit, unit cost and the suppliers' DIFAL form ---------------------

    void unidadesEFormas() {
        s.execute(
            "UPDATE VELTA_MAT.ITEM_ENTRADA SET UNIDADE_ENTRADA = CODIGO_UNIDADE_MEDIDA WHERE UNIDADE_ENTRADA IS NULL");
        // The suppliers compute the rate difference on a single base, the form their items carry.
        s.execute("UPDATE VELTA_MAT.FORNECEDOR SET FORMA_CALCULO_DIFAL = 'U' WHERE FORMA_CALCULO_DIFAL IS NULL");
    }

    // The bases the item screen writes when an item's code is not taxed and
    // its base is empty: the common base B (the goods value with the item's
    // share of the invoice's expenses and freight, less its share of the
    // discount) for ICMS and PIS/COFINS, the IPI value plus B for IPI.
    // ICMS-ST reduction rates left empty are 0, as the screen writes them.
    void basesDosImpostos() {
        auto atualiza = s.prepare(
            "UPDATE VELTA_MAT.ITEM_ENTRADA SET BASE_CALCULO_ICMS = CASE WHEN :ICMS = 1 THEN :BASE ELSE "
            "BASE_CALCULO_ICMS "
            "END, BASE_CALCULO_IPI = CASE WHEN :IPI = 1 THEN NVL(VALOR_IPI, 0) + :BASE ELSE BASE_CALCULO_IPI END, "
            "BASE_CALCULO_PIS = CASE WHEN :PIS = 1 THEN :BASE ELSE BASE_CALCULO_PIS END, "
            "BASE_CALCULO_COFINS = CASE WHEN :PIS = 1 THEN :BASE ELSE BASE_CALCULO_COFINS END "
            "WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM");
        for (const auto& r :
             s.query(
                  "SELECT I.SEQUENCIAL_ITEM_ENTRADA, I.VALOR_MERCADORIA, N.TOTAL_PRODUTOS, N.VALOR_SERVICO, "
                  "N.DESCONTOS, N.DESPESAS_ACESSORIAS, N.FRETE, "
                  "CASE WHEN NVL(I.BASE_CALCULO_ICMS, 0) = 0 AND NVL(S.CODIGO_TIPO_TRIBUTACAO, 0) <> 1 THEN 1 ELSE 0 "
                  "END, "
                  "CASE WHEN NVL(I.BASE_CALCULO_IPI, 0) = 0 AND NVL(SI.CODIGO_TIPO_TRIBUTACAO, 0) <> 1 THEN 1 ELSE 0 "
                  "END, "
                  "CASE WHEN NVL(I.BASE_CALCULO_PIS, 0) = 0 AND NVL(SP.CODIGO_TIPO_TRIBUTACAO, 0) NOT IN (1, 3) "
                  "THEN 1 ELSE 0 END FROM VELTA_MAT.ITEM_ENTRADA I JOIN VELTA_MAT.NOTA_ENTRADA N ON "
                  "N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA LEFT JOIN VELTA_FIS.SITUACAO_TRIBUTARIA S ON "
                  "S.CODIGO_SITUACAO_TRIBUTARIA = I.CODIGO_SITUACAO_TRIBUTARIA LEFT JOIN "
                  "VELTA_FIS.SITUACAO_TRIBUTARIA_IPI SI ON SI.CODIGO_SITUACAO_IPI = I.SITUACAO_TRIBUTARIA_IPI LEFT "
                  "JOIN "
                  "VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SP ON SP.CODIGO_SITUACAO_PIS_COFINS = "
                  "I.SITUACAO_TRIBUTARIA_PIS")
                 .rows) {
            if (numero(r[7]) == 0 && numero(r[8]) == 0 && numero(r[9]) == 0) continue;
            const double vm = numero(r[1]), produtos = numero(r[2]), todos = produtos + numero(r[3]);
            const double descontos = numero(r[4]), despesas = numero(r[5]), frete = numero(r[6]);
            const double desconto = todos > 0 && descontos > 0 ? vm * 100 / todos * descontos / 100 : 0;
            double acrescimo = todos > 0 && despesas > 0 ? vm * 100 / todos * despesas / 100 : 0;
            if (produtos > 0 && frete > 0) acrescimo += vm * 100 / produtos * frete / 100;
            atualiza.reset();
            atualiza.bind("BASE", Variant(vm + acrescimo - desconto));
            atualiza.bind("ICMS", r[7]);
            atualiza.bind("IPI", r[8]);
            atualiza.bind("PIS", r[9]);
            atualiza.bind("ITEM", r[0]);
            atualiza.execute();
        }
        s.execute(
            "UPDATE VELTA_MAT.ITEM_ENTRADA SET ALIQUOTA_REDUCAO_ICMS_ST = 0 WHERE ALIQUOTA_REDUCAO_ICMS_ST IS NULL");
        // A returned item's IPI and PIS/COFINS bases are its total, whatever its codes, as its screen writes them.
        const char* total = "ROUND(VALOR_UNITARIO * QUANTIDADE, 2)";
        for (const char* coluna : {"BASE_CALCULO_IPI", "BASE_CALCULO_PIS", "BASE_CALCULO_COFINS"})
            s.execute(std::string("UPDATE VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM SET ") + coluna + " = " + total +
                      " WHERE NVL(" + coluna + ", 0) = 0");
    }

    struct Nota {
        long long seq = 0;
        Variant empresa, numero, serie, complemento, serieComplemento, parte, fornecedor, cliente;
        bool devolucao = false;
        double totalProdutos = 0, descontos = 0, despesas = 0, frete = 0;
    };
    struct Item {
        long long seq = 0, nota = 0, material = 0;
        double quantidade = 0, valorMercadoria = 0, ipi = 0, valorIpi = 0, icms = 0, reducaoIcms = 0, valorPis = 0,
               valorCofins = 0, valorIcmsSt = 0, valorDif = 0, percDesc = 0, valorDesc = 0, percAcres = 0,
               valorAcres = 0;
        bool creditaIcms = false, creditaIpi = false, creditaPis = false, creditaCofins = false, creditaDif = false;
    };

    // The cost of one item row over its invoice, as the item screen adds it up.
    static double custoDoItem(const Item& i, const Nota& n) {
        const double parte = n.totalProdutos != 0 ? i.valorMercadoria * 100 / n.totalProdutos : 0;
        const double descontoNota = n.descontos * parte / 100;
        const double despesas = n.despesas * parte / 100;
        const double frete = n.frete * parte / 100;
        const double desconto = i.percDesc != 0 ? i.percDesc * i.valorMercadoria / 100 : i.valorDesc;
        const double acrescimo = i.percAcres != 0 ? i.percAcres * i.valorMercadoria / 100 : i.valorAcres;
        const double creditoIpi = i.creditaIpi ? i.ipi * i.valorMercadoria / 100 : 0;
        double creditoIcms = 0;
        if (i.creditaIcms) {
            const double liquido = i.valorMercadoria - descontoNota - desconto + acrescimo;
            const double reduzido = liquido - liquido * i.reducaoIcms / 100;
            creditoIcms = reduzido != 0 ? i.icms * reduzido / 100 : i.icms * liquido / 100;
        }
        const double pis = i.creditaPis ? i.valorPis : 0;
        const double cofins = i.creditaCofins ? i.valorCofins : 0;
        const double dif = i.creditaDif ? i.valorDif : 0;
        return i.valorMercadoria + i.valorIpi - creditoIpi - creditoIcms - pis - cofins + acrescimo - desconto -
               descontoNota + despesas + frete + i.valorIcmsSt + dif;
    }

    // Each item's unit cost for stock as the item screen computes it: the
    // item's cost, with the same material's first item on every invoice of
    // its complement chain, over their stock quantities.
    void custosUnitarios() {
        std::map<long long, Nota> notas;
        for (const auto& r :
             s.query(
                  "SELECT N.SEQUENCIAL_NOTA_ENTRADA, N.CODIGO_EMPRESA, N.NOTA_ENTRADA, N.SERIE, N.NOTA_COMPLEMENTO, "
                  "N.SERIE_COMPLEMENTO, NVL(C.DEVOLUCAO, 0), N.CODIGO_FORNECEDOR, N.CODIGO_CLIENTE, N.TOTAL_PRODUTOS, "
                  "N.DESCONTOS, N.DESPESAS_ACESSORIAS, N.FRETE FROM VELTA_MAT.NOTA_ENTRADA N LEFT JOIN "
                  "VELTA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = "
                  "N.SEQUENCIAL_CATEGORIA_ENTRADA")
                 .rows) {
            Nota n;
            n.seq = r[0].toInt64();
            n.empresa = r[1];
            n.numero = r[2];
            n.serie = r[3];
            n.complemento = r[4];
            n.serieComplemento = r[5];
            n.devolucao = numero(r[6]) != 0;
            n.fornecedor = r[7];
            n.cliente = r[8];
            n.parte = n.devolucao ? r[8] : r[7];
            n.totalProdutos = numero(r[9]);
            n.descontos = numero(r[10]);
            n.despesas = numero(r[11]);
            n.frete = numero(r[12]);
            notas[n.seq] = n;
        }
        std::vector<Item> itens;
        std::map<std::pair<long long, long long>, const Item*> primeiro; // (invoice, material) -> first item
        for (const auto& r :
             s.query("SELECT SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, QUANTIDADE_UND, "
                     "VALOR_MERCADORIA, IPI, VALOR_IPI, ICMS, REDUCAO_ICMS, VALOR_PIS_NFE, VALOR_COFINS_NFE, "
                     "VALOR_ICMS_ST, VALOR_DIFERENCIAL_ALIQUOTA, PERCENTUAL_DESCONTO, VALOR_DESCONTO, "
                     "PERCENTUAL_ACRESCIMO, "
                     "VALOR_ACRESCIMO, CREDITA_ICMS, CREDITA_IPI, CREDITA_PIS, CREDITA_COFINS, "
                     "CREDITA_DIFERENCIAL_ALIQUOTA FROM VELTA_MAT.ITEM_ENTRADA ORDER BY SEQUENCIAL_ITEM_ENTRADA")
                 .rows) {
            Item i;
            i.seq = r[0].toInt64();
            i.nota = r[1].toInt64();
            i.material = r[2].isNull() ? 0 : r[2].toInt64();
            double* campos[] = {&i.quantidade,  &i.valorMercadoria, &i.ipi,         &i.valorIpi,    &i.icms,
                                &i.reducaoIcms, &i.valorPis,        &i.valorCofins, &i.valorIcmsSt, &i.valorDif,
                                &i.percDesc,    &i.valorDesc,       &i.percAcres,   &i.valorAcres};
            for (std::size_t k = 0; k < std::size(campos); ++k) *campos[k] = numero(r[3 + k]);
            bool* flags[] = {&i.creditaIcms, &i.creditaIpi, &i.creditaPis, &i.creditaCofins, &i.creditaDif};
            for (std::size_t k = 0; k < std::size(flags); ++k) *flags[k] = numero(r[17 + k]) == 1;
            itens.push_back(i);
        }
        for (const Item& i : itens) primeiro.emplace(std::make_pair(i.nota, i.material), &i);
        // The party of `x` as `de`'s kind names it (its customer after a return, else its supplier).
        auto daParte = [](const Nota& x, const Nota& de) {
            return (de.devolucao ? x.cliente : x.fornecedor).toString() == de.parte.toString();
        };
        // The invoice `n` complements, and the one that complements `n`: the first by key.
        auto origem = [&](const Nota& n) -> const Nota* {
            if (n.complemento.isNull()) return nullptr;
            for (const auto& [k, o] : notas)
                if (o.numero.toString() == n.complemento.toString() &&
                    o.serie.toString() == n.serieComplemento.toString() && daParte(o, n))
                    return &o;
            return nullptr;
        };
        auto complementar = [&](const Nota& n) -> const Nota* {
            for (const auto& [k, x] : notas)
                if (!x.complemento.isNull() && x.complemento.toString() == n.numero.toString() &&
                    x.serieComplemento.toString() == n.serie.toString() && daParte(x, n))
                    return &x;
            return nullptr;
        };
        auto atualiza =
            s.prepare("UPDATE VELTA_MAT.ITEM_ENTRADA SET VALOR_UNITARIO = :1 WHERE SEQUENCIAL_ITEM_ENTRADA = :2");
        for (const Item& i : itens) {
            auto it = notas.find(i.nota);
            if (it == notas.end()) continue;
            const Nota* atual = &it->second;
            std::set<long long> vistas{atual->seq};
            while (const Nota* proxima = complementar(*atual)) {
                if (!vistas.insert(proxima->seq).second) break;
                atual = proxima;
            }
            double total = 0, quantidade = 0;
            vistas.clear();
            while (atual && vistas.insert(atual->seq).second) {
                const Item* linha = atual->seq == i.nota ? &i : nullptr;
                if (!linha) {
                    auto p = primeiro.find({atual->seq, i.material});
                    if (p != primeiro.end()) linha = p->second;
                }
                if (linha) {
                    total += custoDoItem(*linha, *atual);
                    quantidade += linha->quantidade;
                }
                atual = origem(*atual);
            }
            if (quantidade == 0) quantidade = 1;
            atualiza.reset();
            atualiza.bindAll({Variant(total / quantidade), Variant(i.seq)});
            atualiza.execute();
        }
    }
};

} // namespace

void prepararNotasParaAsTelas(Session& s, Contexto& c, const Opcoes&) {
    // What the database's triggers write of these changes is no change a user made.
    const Variant historico =
        s.queryRaw("SELECT COALESCE(MAX(rowid), 0) FROM \"VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA\"").rows.at(0).at(0);
    Telas t{s, c};
    t.categorias();
    t.classesFiscais();
    t.itensDescricao();
    t.naturezasDosOutrosImpostos();
    t.almoxarifadosDosProdutos();
    t.transporte();
    t.distribuicaoFinanceira();
    t.unidadesEFormas();
    t.basesDosImpostos();
    t.custosUnitarios();
    s.executeRaw("DELETE FROM \"VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA\" WHERE rowid > ?", {historico});
}

} // namespace suitedb::demo
