#pragma once
// The item screen over a fixture invoice for the tests of its pages: the
// invoice row as the list holds it, the items with the header's own statement
// and update object (so the screen's save writes the item), the screen made
// on them with the first item in edit, as AlteraRegistro leaves it.
#include <functional>
#include <memory>
#include <string>

#include "incoming/header/U_NotasEntradaDetalhe.h"
#include "incoming/item/U_NotasEntradaDetalheItem.h"
#include "U_PesquisaGlobal.h"
#include "core/errors.h"
#include "db/field.h"
#include "db/updatesql.h"
#include "testing/BancoNotas.h"
#include "ui/application.h"

namespace incoming::testing {

class TelaItemTeste : public NotasTeste {
protected:
    TelaItemTeste() {
        const char* situacao = "INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, "
                               "CODIGO_TIPO_TRIBUTACAO) VALUES (:1, :2, :3)";
        banco.executa(situacao, {core::Variant("00"), core::Variant("Tributada integralmente"), core::Variant(1)});
        banco.executa(situacao, {core::Variant("40"), core::Variant("Isenta"), core::Variant(2)});
        banco.executa("INSERT INTO VELTA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, NOME) "
                      "VALUES (1, :1, 'CENTRAL')",
                      {core::Variant(empresa)});
    }
    ~TelaItemTeste() override {
        if (tela) tela->free();
        if (F_PesquisaGlobal) F_PesquisaGlobal->free();
    }

    void abre(long long sequencial) {
        if (tela) tela->free();
        banco.executa("UPDATE VELTA_MAT.ITEM_ENTRADA SET CODIGO_ALMOXARIFADO = 1 WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                      {core::Variant(double(sequencial))});
        nota = std::make_unique<db::Query>("Q_Nota_Entrada");
        nota->setDatabaseName("Data_Base");
        nota->setSql("SELECT N.*, E.UF UF_EMPRESA, FO.UF UF_CLIENTE_FORNECEDOR, 0 LIMINAR_EXCLUIR_ICMS_BASE_PIS\n"
                     "  FROM VELTA_MAT.NOTA_ENTRADA N\n"
                     "  JOIN VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
                     "  LEFT JOIN VELTA_MAT.FORNECEDOR FO ON FO.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR\n"
                     " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada");
        nota->paramByName("sequencial_nota_entrada").setValue(core::Variant(double(sequencial)));
        nota->open();
        itens = std::make_unique<db::Query>("Q_Item_Entrada");
        itens->setDatabaseName("Data_Base");
        itens->setSql(SQL_Item_Entrada);
        itens->paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(core::Variant(double(sequencial)));
        upd = std::make_unique<db::UpdateSql>("Upd_Item_Entrada");
        upd->modifySql().setText(SQL_Upd_Item_Entrada);
        upd->setDataSet(itens.get());
        itens->setCachedUpdates(true);
        itens->afterOpen = [](db::DataSet& d) { FormataItensEntrada(d); };   // as the header shows them
        itens->open();
        fonte = std::make_unique<db::DataSource>();
        fonte->setDataSet(itens.get());
        tela = ui::make<TF_NotasEntradaDetalheItem>(&ui::application(), fonte.get(), nota.get());
        tela->MainTable = itens.get();
        itens->edit();
    }
    void mostra() { tela->FormShow(tela); }
    double v(const char* campo) const {
        db::Field& f = itens->fieldByName(campo);
        return f.isNull() ? 0.0 : f.asFloat();
    }
    double item() const { return v("SEQUENCIAL_ITEM_ENTRADA"); }
    core::Variant valor(const std::string& sql, std::vector<core::Variant> p = {}) { return banco.valor(sql, p); }
    void sql(const std::string& texto, std::vector<core::Variant> p = {}) { banco.executa(texto, p); }
    // Runs code as a user event does; true when it ended in a silent abort.
    static bool aborta(const std::function<void()>& f) {
        try {
            f();
        } catch (const core::Abort&) {
            return true;
        }
        return false;
    }

    std::unique_ptr<db::Query> nota, itens;
    std::unique_ptr<db::UpdateSql> upd;
    std::unique_ptr<db::DataSource> fonte;
    TF_NotasEntradaDetalheItem* tela = nullptr;
};

} // namespace incoming::testing
