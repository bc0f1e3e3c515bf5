// The demo's service invoices (NFS-e): on the first company, five service
// notes of the series "S1" to customers, each with its outgoing invoice,
// service items and receivables (one or three), in typing, in processing and
// authorised. Nothing is drawn at random.
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/round.h"
#include "suitedb/demo/generator.h"

namespace suitedb::demo {

// Writes straight into the fiscal, stock and finance tables through the session passed in, and
// neither begins nor commits a transaction, so that stays with the caller. For each note the order
// is fiscal note, its items, outgoing invoice, then receivables, because each later row stores
// keys drawn for the earlier ones. Receivables also need an existing one to copy collection data
// from.
void gerarDocumentosNFSe(db::sqlite::Session& s, Contexto& c, const Opcoes& opcoes) {
    using core::Variant;
    // Both lists must have an entry: front() on an empty vector is undefined, and the customer
    // choice below takes a remainder by the number of customers.
    if (c.empresas.empty() || c.clientes.empty()) return;
    const int empresa = c.empresas.front();
    // A base date of zero or less means today. All dates below are offsets from this day.
    const double dia = opcoes.dataBase > 0 ? opcoes.dataBase : core::Clock::today();
    s.execute("UPDATE VELTA_FIS.EMPRESA SET INSCRICAO_MUNICIPAL = '4455667', "
              "EMAIL_FINANCEIRO = 'financeiro@demo.velta.test' WHERE CODIGO_EMPRESA = :1",
              {Variant(empresa)});
    struct Servico {
        const char* descricao;
        double quantidade, unitario;
    };
    // titulos is the number of instalments; with 0 the receivables loop would not run. situacao is
    // stored as given, and its first character decides whether authorisation data is filled in.
    struct Nota {
        const char* situacao;
        std::vector<Servico> servicos;
        int titulos;
    };
    // The totals come to 1800, 2591, 760, 1500 and 1240. The two notes split in three do not
    // divide evenly, so they exercise the rounding of the last instalment.
    const std::vector<Nota> notas = {
        {"D", {{"CONSULTORIA EM GESTAO FISCAL", 10, 180}}, 1},
        {"D", {{"MANUTENCAO DE EQUIPAMENTOS", 1, 2350}, {"DESLOCAMENTO TECNICO", 2, 120.5}}, 3},
        {"D", {{"TREINAMENTO DE EQUIPE", 8, 95}}, 1},
        {"P", {{"SUPORTE MENSAL DE SISTEMAS", 1, 1500}}, 1},
        {"A", {{"ANALISE LABORATORIAL", 4, 310}}, 3},
    };
    // The note's position drives its customer, number, dates and service code, so the rows depend
    // on the order of the list above.
    int n = 0;
    for (const Nota& nota : notas) {
        // Wraps round when there are fewer customers than notes: with three customers, the fourth
        // note (n = 3) goes to the first one again.
        const long long cliente = c.clientes[static_cast<std::size_t>(n) % c.clientes.size()];
        const Variant entidade =
            s.selectValue("SELECT ID_ENTIDADE FROM VELTA_FIN.CLIENTE WHERE CODIGO_CLIENTE = :1", {Variant(cliente)});
        // When customers repeat, the later note's value replaces the earlier one on the same
        // entity.
        s.execute("UPDATE VELTA_VEN.ENTIDADE SET INSCRICAO_MUNICIPAL = :1 WHERE ID_ENTIDADE = :2",
                  {Variant("77" + std::to_string(1000 + n)), entidade});
        const long long id = s.nextVal("VELTA_NFE.SQ_NOTA_FISCAL");
        const long long numero = 9001 + n;
        double total = 0;
        // Each line is rounded before it is added, exactly as the items are below, so the note
        // total equals the sum of the stored item values.
        for (const Servico& sv : nota.servicos) total += core::roundTo(sv.quantidade * sv.unitario, 2);
        // Issue dates run from five days before the base date to one day before it. Only a note in
        // situation A gets an authorisation date, one day after issue, and a protocol number built
        // from its id; the others keep both null.
        s.execute("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, ESPECIE, "
                  "SITUACAO, FORMA_EMISSAO, EMITENTE, DATA_EMISSAO, USUARIO_CRIACAO, DATA_CRIACAO, TIPO_DOCUMENTO, "
                  "ORIGEM, ID_ENTIDADE_DEST, NATUREZA_OPERACAO, VALOR_TOTAL, DATA_AUTORIZACAO, NUMERO_PROTOCOLO) "
                  "VALUES (:1, :2, :3, 'S1', 'NFSE', :4, 1, 1, :5, 'DEMO', :5, 1, 'A', :6, 'PRESTACAO DE SERVICO', "
                  ":7, :8, :9)",
                  {Variant(id), Variant(empresa), Variant(numero), Variant(nota.situacao),
                   Variant::dateTime(dia - 5 + n), entidade, Variant(core::roundTo(total, 2)),
                   *nota.situacao == 'A' ? Variant::dateTime(dia - 4 + n) : Variant(),
                   *nota.situacao == 'A' ? Variant("3526" + std::to_string(880000 + id)) : Variant()});
        // Keeps each item's generated id and rounded value, so that the stock-side service row can
        // point to the same fiscal item.
        struct Linha {
            long long item;
            double valor;
            const char* descricao;
            double quantidade, unitario;
        };
        std::vector<Linha> servicos;
        int sequencia = 0;
        for (const Servico& sv : nota.servicos) {
            const long long item = s.nextVal("VELTA_NFE.SQ_ITEM_NOTA");
            const double valor = core::roundTo(sv.quantidade * sv.unitario, 2);
            // The service code comes from the note, not the item: both items of the second note
            // get SV01, and NUMERO_ITEM tells them apart.
            s.execute("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, "
                      "DESCRICAO, NCM, CST_ICMS, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) "
                      "VALUES (:1, :2, :3, :4, :5, '00', '041', 'SV', :6, :7, :8)",
                      {Variant(item), Variant(id), Variant(++sequencia), Variant("SV0" + std::to_string(n)),
                       Variant(sv.descricao), Variant(sv.quantidade), Variant(sv.unitario), Variant(valor)});
            servicos.push_back({item, valor, sv.descricao, sv.quantidade, sv.unitario});
        }
        const long long notaSaida = s.nextVal("VELTA_MAT.SQ_NOTA_SAIDA");
        // The MAX without GROUP BY returns one row even on an empty table, so the insert always
        // has a source row and the first key is 1. The inner count numbers the services within
        // this invoice from 1. Parameter 5, the item value, also serves as the PIS and COFINS
        // base.
        for (const auto& sv : servicos)
            s.execute("INSERT INTO VELTA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, "
                      "DESCRICAO, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, ID_ITEM_NOTA, SEQUENCIA, BASE_PIS, "
                      "ALIQUOTA_PIS, BASE_COFINS, ALIQUOTA_COFINS, CSLL, IRRF, INSS, ALIQUOTA_ISS, NATUREZA_OPERACAO) "
                      "SELECT NVL(MAX(SEQUENCIAL_ITEM_NOTA_SERVICO), 0) + 1, :1, :2, :3, :4, :5, :6, "
                      "(SELECT COUNT(*) + 1 FROM VELTA_MAT.ITEM_NOTA_SERVICO WHERE SEQUENCIAL_NOTA_SAIDA = :1), "
                      ":5, 0.65, :5, 3, 1, 1.5, 0, 2, '1' FROM VELTA_MAT.ITEM_NOTA_SERVICO",
                      {Variant(notaSaida), Variant(sv.descricao), Variant(sv.quantidade), Variant(sv.unitario),
                       Variant(sv.valor), Variant(sv.item)});
        s.execute("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                  "DATA_SAIDA, CODIGO_CLIENTE, SITUACAO, VALOR_TOTAL, OBSERVACOES_CORPO, ID_NOTA_FISCAL, "
                  "CODIGO_ATIVIDADE_SERVICO) VALUES (:1, :2, :3, 'S1', :4, :5, 'I', :6, :7, :8, '0107')",
                  {Variant(notaSaida), Variant(empresa), Variant(numero), Variant::dateTime(dia - 5 + n),
                   Variant(cliente), Variant(core::roundTo(total, 2)),
                   Variant("Serviço prestado conforme contrato de prestação de serviços."), Variant(id)});
        // Closes the link in both directions: the invoice already holds the fiscal note's id, but
        // its own key was not yet drawn when the fiscal note was inserted.
        s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = :1 WHERE ID_NOTA_FISCAL = :2",
                  {Variant(notaSaida), Variant(id)});
        for (int t = 0; t < nota.titulos; ++t) {
            const long long titulo = s.nextVal("VELTA_FIN.SQ_TITULO_RECEBER");
            // The last instalment takes what the rounded earlier ones leave, so the parts add up
            // to the total: 2591 in three gives 863.67, 863.67 and 863.66. A single instalment
            // takes the whole total.
            const double parcela = t + 1 < nota.titulos ? core::roundTo(total / nota.titulos, 2)
                                                         : core::roundTo(total - core::roundTo(total / nota.titulos, 2) *
                                                                                     (nota.titulos - 1),
                                                                         2);
            // Collected like the demo's other receivables of the company.
            s.execute("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                      "NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, VALOR, CODIGO_BANCO, SEQUENCIAL_CONTA_CORRENTE, "
                      "ID_ESPECIE_COBRANCA) "
                      "SELECT :1, :2, :3, :4, :5, :6, :7, T.CODIGO_BANCO, T.SEQUENCIAL_CONTA_CORRENTE, "
                      "T.ID_ESPECIE_COBRANCA FROM VELTA_FIN.TITULO_RECEBER T "
                      "WHERE T.SEQUENCIAL_TITULO_RECEBER = (SELECT MIN(X.SEQUENCIAL_TITULO_RECEBER) "
                      "FROM VELTA_FIN.TITULO_RECEBER X WHERE X.CODIGO_BANCO IS NOT NULL "
                      "AND X.SEQUENCIAL_CONTA_CORRENTE IS NOT NULL AND X.ID_ESPECIE_COBRANCA IS NOT NULL)",
                      {Variant(titulo), Variant(empresa), Variant(cliente),
                       Variant(std::to_string(numero) + "/" + std::to_string(t + 1)), Variant::dateTime(dia - 5 + n),
                       Variant::dateTime(dia + 25 + 30 * t), Variant(parcela)});
            // Checks whether the insert above found a receivable to copy from; without this, the
            // link row below would refer to a receivable that does not exist.
            if (s.selectValue("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                              {Variant(titulo)})
                    .toInt() == 0)
                continue;
            s.execute("INSERT INTO VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER (ID_RELACIONAMENTO_TITULO, "
                      "SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA) VALUES (:1, :2, :3)",
                      {Variant(s.nextVal("VELTA_FIN.SQ_RELACIONAMENTO_TITULO")),
                       Variant(titulo), Variant(notaSaida)});
        }
        ++n;
    }
}

} // namespace suitedb::demo
