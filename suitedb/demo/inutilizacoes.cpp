// The demo's voided number ranges: the first carrier issues CT-e, every
// company has an NFS-e series, two NF-e ranges and, on its first carrier, one
// CT-e range, each registered with a protocol. Nothing is drawn at random.
#include <string>

#include "suitedb/demo/generator.h"

namespace suitedb::demo {

// Writes the ranges company by company through two prepared inserts. The context must already hold
// the companies and carriers, and the first carrier's row must be in its table, since that row
// supplies the CT-e issuer.
void gerarInutilizacoes(db::sqlite::Session& s, Contexto& c, const Opcoes& opcoes) {
    using core::Variant;
    // Returning before the updates means that without companies the carrier and the parameters
    // stay as they are.
    if (c.empresas.empty()) return;
    const double dia = opcoes.dataBase > 0 ? opcoes.dataBase : core::Clock::today();
    Variant emitente;
    if (!c.transportadoras.empty()) {
        s.execute("UPDATE VELTA_VEN.TRANSPORTADORA SET GERAR_CONHECIMENTO_TRANSPORTE = 1 "
                  "WHERE SEQUENCIAL_TRANSPORTADORA = :1",
                  {Variant(c.transportadoras.front())});
        // With no carrier, emitente stays null and the loop below skips the CT-e range.
        emitente = s.selectValue("SELECT ID_ENTIDADE FROM VELTA_VEN.TRANSPORTADORA WHERE SEQUENCIAL_TRANSPORTADORA = :1",
                                 {Variant(c.transportadoras.front())});
    }
    // There is no WHERE, so all parameter rows get the series that the second NF-e range of a
    // company uses.
    s.execute("UPDATE VELTA_VEN.PARAMETROS SET SERIE_NFSE = 'S1'");
    auto nfe = s.prepare("INSERT INTO VELTA_MAT.INUTILIZACAO_NFE (ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, "
                         "NUMERO_FINAL, DATA_CRIACAO, USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, "
                         "INDICADOR_OPERACAO) VALUES (:1, :2, :3, :4, :5, 'DEMO', :6, :7, :8, 1)");
    auto cte = s.prepare("INSERT INTO VELTA_FIS.CTE_INUTILIZACAO (ID_CTE_INUTILIZACAO, SERIE, NUMERO_INICIAL, "
                         "NUMERO_FINAL, DATA_CRIACAO, USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, "
                         "ID_ENTIDADE_EMIT) VALUES (:1, '1', :2, :3, :4, 'DEMO', :5, :6, :7, :8)");
    // Runs on across companies so that their ranges do not overlap: the first gets 500-502 and
    // 510-512, the second 520-522 and 530-532.
    int n = 0;
    for (const int empresa : c.empresas) {
        for (int i = 0; i < 2; ++i) {
            const long long id = s.nextVal("VELTA_MAT.SQ_INUTILIZACAO_NFE");
            nfe.reset();
            nfe.bindAll({Variant(id), Variant(i == 0 ? "1" : "S1"), Variant(500 + 10 * n), Variant(502 + 10 * n),
                         Variant::dateTime(dia - 30 + n), Variant("Numeração não utilizada por falha na emissão"),
                         Variant(empresa), Variant("1352600000" + std::to_string(10000 + id))});
            nfe.execute();
            ++n;
        }
        if (emitente.isNull()) continue;
        const long long id = s.nextVal("VELTA_FIS.SQ_CTE_INUTILIZACAO");
        cte.reset();
        // n is already past the two NF-e ranges: for the first company it is 2, which gives
        // 110-111, dated 18 days before dia.
        cte.bindAll({Variant(id), Variant(100 + 5 * n), Variant(101 + 5 * n), Variant::dateTime(dia - 20 + n),
                     Variant("Conhecimentos não emitidos por troca de série"), Variant(empresa),
                     Variant("1352600000" + std::to_string(20000 + id)), emitente});
        cte.execute();
    }
}

} // namespace suitedb::demo
