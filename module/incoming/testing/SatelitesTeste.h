#pragma once
// The fixture of the item-screen tests: the test database with the scripted
// backend, the suite's fixture builder, a stand-in for the header's datasets,
// and the rows a producer note's items need (VELTA_NFE.ITEM_NOTA, codes).
#include <string>

#include <gtest/gtest.h>

#include "framework/testing/BancoTeste.h"
#include "incoming/testing/DonoItensTeste.h"
#include "suitedb/testing/fixture.h"

namespace incoming::testing {

class SatelitesTeste : public framework::testing::TelaTeste {
protected:
    SatelitesTeste() : fx(banco.database()) {}

    // An ICMS situation code with its type, deferral and reduction flags.
    void situacaoIcms(const std::string& codigo, int tipo, int diferimento = 0, int reducao = 0, int st = 0) {
        banco.executa("INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, "
                      "CODIGO_TIPO_TRIBUTACAO, DIFERIMENTO, CODIGO_TIPO_REDUCAO, SUBSTITUICAO_TRIBUTARIA) "
                      "VALUES (:1, :2, :3, :4, :5, :6)",
                      {core::Variant(codigo), core::Variant("CST " + codigo), core::Variant(tipo),
                       core::Variant(diferimento), core::Variant(reducao), core::Variant(st)});
    }
    long long itemNfe(const std::string& ncm = "01022990") {
        const long long id = banco.valor("SELECT VELTA_NFE.SQ_ITEM_NOTA.NEXTVAL FROM DUAL").toInt64();
        banco.executa("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, NUMERO_ITEM, NCM) VALUES (:1, 1, :2)",
                      {core::Variant(id), core::Variant(ncm)});
        return id;
    }

    suitedb::testing::Fixture fx;
    DonoItensTeste dono;
};

} // namespace incoming::testing
