/*
 * Writes a complete service note into the test database and returns the ids of its rows. A caller
 * changes only the values it cares about in a NotaServico, whose defaults already describe a
 * consistent note, and passes it to notaServico. That function makes a company through
 * empresaServicos when none is given, then the customer, the electronic invoice, the outgoing
 * invoice, its service items and the receivable titles. The order matters, because each step uses
 * ids produced by the earlier ones.
 */
#pragma once
// Service notes (NFS-e) for tests: a company of a given city with its
// municipal registration, a note with its outgoing invoice, service items,
// customer and receivable titles.
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/variant.h"
#include "suitedb/testing/fixture.h"

namespace EDocNFSe::testing {

struct Titulo {
    std::string numero;
    double valor = 0;
    core::DateTime vencimento = 0;
};

// The tax bases and rates are stored as given and never derived from quantity and price. A test
// that sets valorUnitario to 500 still gets bases of 1000 unless it changes them too.
struct Servico {
    std::string descricao = "CONSULTORIA";
    double quantidade = 1, valorUnitario = 1000;
    double basePis = 1000, aliquotaPis = 0.65, baseCofins = 1000, aliquotaCofins = 3;
    double csll = 1, irrf = 1.5, inss = 0, aliquotaIss = 2;
    std::string natureza = "1";
};

// The default service (1 x 1000) and the default title (1000) agree, but nothing reconciles them:
// a test that changes one amount must change the other if it needs them equal.
struct NotaServico {
    int empresa = 0;                  // 0: one is made in `cidade`
    // Used only when `empresa` is 0; an existing company keeps its own city.
    std::string cidade = "SAO PAULO";
    long long numero = 0;             // 0: the fixture's next number
    std::string serie = "1";
    std::string situacao = "D";
    std::string observacoes = "SERVICO PRESTADO NO MES";
    std::vector<Servico> servicos = {Servico{}};
    std::vector<Titulo> titulos = {{"1001/1", 1000, core::encodeDate(2024, 4, 15)}};
};

struct NotaServicoCriada {
    long long id = 0;                 // ID_NOTA_FISCAL
    long long notaSaida = 0;          // SEQUENCIAL_NOTA_SAIDA
    int empresa = 0;
    // In the order of NotaServico::titulos.
    std::vector<long long> titulos;   // SEQUENCIAL_TITULO_RECEBER
};

// A company in `cidade` (IBGE 3550308, municipal registration 998877).
inline int empresaServicos(suitedb::testing::Fixture& fx, const std::string& cidade) {
    const int e = fx.empresa({.razaoSocial = "SERVICOS TESTE LTDA"});
    // Only the city's name varies. The municipality code stays that of São Paulo, so a company in
    // another city has a name and a code that do not match.
    fx.session().execute("UPDATE VELTA_FIS.EMPRESA SET CIDADE = :1, CODIGO_MUNICIPIO = 3550308, "
                         "INSCRICAO_MUNICIPAL = '998877', EMAIL_FINANCEIRO = 'financeiro@servicos.test' "
                         "WHERE CODIGO_EMPRESA = :2",
                         {core::Variant(cidade), core::Variant(e)});
    return e;
}

inline NotaServicoCriada notaServico(suitedb::testing::Fixture& fx, const NotaServico& n = {}) {
    using core::Variant;
    auto& s = fx.session();
    NotaServicoCriada r;
    r.empresa = n.empresa ? n.empresa : empresaServicos(fx, n.cidade);
    // Each call makes a new customer, always in São Paulo whatever the company's city.
    const long long tomador = fx.entidade({.nome = "TOMADOR DE SERVICOS SA", .cpfCnpj = "11.222.333/0001-81",
                                           .codigoMunicipio = 3550308, .cidade = "SAO PAULO"});
    s.execute("UPDATE VELTA_VEN.ENTIDADE SET INSCRICAO_MUNICIPAL = '445566' WHERE ID_ENTIDADE = :1",
              {Variant(tomador)});
    std::vector<suitedb::testing::ItemNFe> itens;
    for (const Servico& sv : n.servicos)
        itens.push_back({.codigo = "S01", .descricao = sv.descricao, .cfop = 5933, .quantidade = sv.quantidade,
                         .valorUnitario = sv.valorUnitario, .cstIcms = ""});
    const auto nf = fx.nfe({.empresa = r.empresa, .destinatario = tomador, .numero = n.numero, .serie = n.serie,
                            .situacao = n.situacao, .itens = itens});
    r.id = nf.id;
    // The fixture creates an ordinary invoice; this update is what marks it as a service note.
    s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET ESPECIE = 'NFSE' WHERE ID_NOTA_FISCAL = :1", {Variant(r.id)});
    // NVL makes the first code 1 on an empty table. Taking the maximum plus one suits a single
    // writer only: two sessions could get the same code.
    const long long cliente = s.selectValue("SELECT NVL(MAX(CODIGO_CLIENTE), 0) + 1 FROM VELTA_FIN.CLIENTE").toInt64();
    s.execute("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL) VALUES (:1, :2, :3)",
              {Variant(cliente), Variant(tomador), Variant("TOMADOR DE SERVICOS SA")});
    r.notaSaida = s.nextVal("VELTA_MAT.SQ_NOTA_SAIDA");
    // Number, series, date and total are copied from the electronic invoice, so the two records
    // agree even when the fixture chose the number.
    s.execute("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, DATA_SAIDA, "
              "CODIGO_CLIENTE, VALOR_TOTAL, OBSERVACOES_CORPO, ID_NOTA_FISCAL, CODIGO_ATIVIDADE_SERVICO) "
              "SELECT :1, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, :2, VALOR_TOTAL, :3, ID_NOTA_FISCAL, "
              "'0107' FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :4",
              {Variant(r.notaSaida), Variant(cliente), Variant(n.observacoes), Variant(r.id)});
    for (std::size_t i = 0; i < n.servicos.size(); ++i) {
        // The same index is used for nf.itens below, so the fixture must return one item id per
        // service, in the order given.
        const Servico& sv = n.servicos[i];
        // An aggregate without GROUP BY yields one row even on an empty table, so this inserts
        // exactly one item, with key 1 the first time. The line total is computed here: 2 x 500
        // stores 1000.
        s.execute("INSERT INTO VELTA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, "
                  "DESCRICAO, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, ID_ITEM_NOTA, SEQUENCIA, BASE_PIS, "
                  "ALIQUOTA_PIS, BASE_COFINS, ALIQUOTA_COFINS, CSLL, IRRF, INSS, ALIQUOTA_ISS, NATUREZA_OPERACAO) "
                  "SELECT NVL(MAX(SEQUENCIAL_ITEM_NOTA_SERVICO), 0) + 1, :1, :2, :3, :4, :5, :6, :7, :8, :9, :10, "
                  ":11, :12, :13, :14, :15, :16 FROM VELTA_MAT.ITEM_NOTA_SERVICO",
                  {Variant(r.notaSaida), Variant(sv.descricao), Variant(sv.quantidade), Variant(sv.valorUnitario),
                   Variant(sv.quantidade * sv.valorUnitario), Variant(nf.itens[i]), Variant(static_cast<int>(i + 1)),
                   Variant(sv.basePis), Variant(sv.aliquotaPis), Variant(sv.baseCofins), Variant(sv.aliquotaCofins),
                   Variant(sv.csll), Variant(sv.irrf), Variant(sv.inss), Variant(sv.aliquotaIss),
                   Variant(sv.natureza)});
    }
    for (const Titulo& t : n.titulos) {
        const long long seq = s.nextVal("VELTA_FIN.SQ_TITULO_RECEBER");
        s.execute("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                  "NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, VALOR) VALUES (:1, :2, :3, :4, SYSDATE, :5, :6)",
                  {Variant(seq), Variant(r.empresa), Variant(cliente), Variant(t.numero),
                   Variant::dateTime(t.vencimento), Variant(t.valor)});
        // A title has no column of its own for the note; this row is what ties the two together.
        s.execute("INSERT INTO VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER (ID_RELACIONAMENTO_TITULO, "
                  "SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA) "
                  "VALUES (VELTA_FIN.SQ_RELACIONAMENTO_TITULO.NEXTVAL, :1, :2)",
                  {Variant(seq), Variant(r.notaSaida)});
        r.titulos.push_back(seq);
    }
    // Completes the link in both directions: the outgoing invoice already holds ID_NOTA_FISCAL,
    // and now the electronic invoice holds the outgoing invoice's number.
    s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = :1 WHERE ID_NOTA_FISCAL = :2",
              {Variant(r.notaSaida), Variant(r.id)});
    return r;
}

} // namespace EDocNFSe::testing
