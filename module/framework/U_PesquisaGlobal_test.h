#pragma once
// Shared data of the search and filter dialog tests: a few materials of the
// suite database (one holding a single quote, some inactive) and payable-term
// releases with dates.
#include <string>
#include <vector>

#include "core/datetime.h"
#include "db/dataset.h"
#include "testing/BancoTeste.h"

namespace pesquisa_teste {

class DadosPesquisa : public framework::testing::TelaTeste {
protected:
    void SetUp() override {
        const std::vector<std::vector<core::Variant>> materiais = {
            {1, "PARAFUSO SEXTAVADO", "UN", "7318", 1},
            {2, "PORCA D'AGUA", "UN", "7318", 1},
            {3, "ARRUELA LISA", "PC", "7318", 0},
            {4, "CHAPA DE ACO", "KG", "7208", 1},
            {5, "PARAFUSO ALLEN", "UN", "7318", 0},
        };
        for (const auto& m : materiais)
            banco.executa("INSERT INTO VELTA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, CODIGO_UNIDADE_MEDIDA, NCM, ATIVO) "
                          "VALUES (:1, :2, :3, :4, :5)",
                          m);
        const std::vector<std::vector<core::Variant>> liberacoes = {
            {1, 1, 10, "NF-100", "ANA", core::Variant::dateTime(core::encodeDate(2024, 1, 10))},
            {2, 1, 10, "NF-101", "ANA", core::Variant::dateTime(core::encodeDate(2024, 2, 15))},
            {3, 1, 11, "NF-200", "BETO", core::Variant::dateTime(core::encodeDate(2024, 3, 20))},
        };
        for (const auto& l : liberacoes)
            banco.executa("INSERT INTO VELTA_FIN.LIBERACAO_VENCIMENTO_PAGAR (ID_LIBERACAO_VENCIMENTO, CODIGO_EMPRESA, "
                          "CODIGO_FORNECEDOR, NUMERO_TITULO, USUARIO_LIBERADO, DATA_VENCIMENTO) "
                          "VALUES (:1, :2, :3, :4, :5, :6)",
                          l);
    }
};

// Every value of one column of an open dataset, from its first row.
inline std::vector<std::string> valores(db::DataSet& d, const std::string& campo) {
    std::vector<std::string> r;
    d.first();
    while (!d.eof()) {
        r.push_back(d.fieldByName(campo).asString());
        d.next();
    }
    d.first();
    return r;
}

} // namespace pesquisa_teste
