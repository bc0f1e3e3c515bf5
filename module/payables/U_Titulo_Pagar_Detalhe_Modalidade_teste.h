#pragma once
// The payment-modality screen's test fixture: a title with one modality row
// on the fixture database, opened as the title detail screen opens it, and
// the screen bound to it under the scripted backend.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FormasLancamento.h"
#include "ModalidadeBanco.h"
#include "U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "core/utf.h"
#include "db/query.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"

namespace modalidade_teste {

// The title detail screen's modality dataset over the fixture: the row with
// the names of both banks and the paying bank's layout.
inline const char* const SQL_Modalidade =
    "SELECT M.*, (SELECT B.NOME FROM VELTA_FIN.BANCO B WHERE B.CODIGO_BANCO = M.CODIGO_BANCO_FORNECEDOR) BANCO_CREDITO,\n"
    "       (SELECT B.NOME FROM VELTA_FIN.BANCO B WHERE B.CODIGO_BANCO = M.CODIGO_BANCO_MODALIDADE) BANCO_MODALIDADE,\n"
    "       (SELECT B.LEIAUTE_PAGFOR FROM VELTA_FIN.BANCO B WHERE B.CODIGO_BANCO = M.CODIGO_BANCO_MODALIDADE) LEIAUTE_PAGFOR,\n"
    "       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 1, 12) LINHA_DIGITAVEL_BLOCO1, SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 13, 12) LINHA_DIGITAVEL_BLOCO2,\n"
    "       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 25, 12) LINHA_DIGITAVEL_BLOCO3, SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 37, 12) LINHA_DIGITAVEL_BLOCO4,\n"
    "       (SELECT P.CODIGO FROM VELTA_RH.PARAMETRO_PAGAMENTO_INSS P WHERE P.ID_PARAMETRO_PAGAMENTO_INSS = M.ID_PARAMETRO_PAGAMENTO_INSS) CODIGO_PARAMETRO_PAG_INSS,\n"
    "       (SELECT P.DESCRICAO FROM VELTA_RH.PARAMETRO_PAGAMENTO_INSS P WHERE P.ID_PARAMETRO_PAGAMENTO_INSS = M.ID_PARAMETRO_PAGAMENTO_INSS) DESCRICAO_PARAMETRO_PAG_INSS\n"
    "  FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE M WHERE M.ID_TITULO_PAGAR_MODALIDADE = :ID";

class Modalidade : public framework::testing::TelaTeste {
protected:
    Modalidade() : fx(banco.database()) {}
    ~Modalidade() override {
        if (tela) tela->free();
    }

    // A title with one modality row of `m`, opened in the owner's dataset and
    // put into edit state; the screen bound to it.
    void abre(suitedb::testing::ModalidadeTitulo m, const std::string& leiaute = "CNAB 240") {
        // The row stores its code's own text, as the bank's selector shows it
        // (the fixture takes the bank's table for the other banks).
        if (m.descricao.empty())
            for (const Pagar::FormaLancamento& f : Pagar::FormasLancamento(m.banco))
                if (m.modalidade == f.codigo) m.descricao = core::trim(f.item);
        fx.banco({.codigo = m.banco, .leiautePagfor = leiaute});
        banco.executa("UPDATE VELTA_FIN.BANCO SET REMESSA_PAGAMENTO_ELETRONICO = 'REM', LEIAUTE_PAGFOR = :1 "
                      "WHERE CODIGO_BANCO = :2",
                      {core::Variant(leiaute), core::Variant(m.banco)});
        fornecedor = fx.fornecedor();
        titulo.sequencial = fx.titulo();
        titulo.fornecedor = fornecedor;
        id = fx.modalidade(titulo.sequencial, m);
        q = std::make_unique<db::Query>("Q_Titulo_Modalidade");
        framework::NaConexaoModulo(*q);
        q->setSql(SQL_Modalidade);
        q->setCachedUpdates(true);
        q->paramByName("ID").setValue(id);
        q->open();
        q->edit();
        ds = std::make_unique<db::DataSource>("DS_Titulo_Modalidade", q.get());
        tela = new TF_Titulo_Pagar_Detalhe_Modalidade(&ui::application(), ds.get());
        tela->setTitulo(titulo);
    }
    // A row of the paying bank of the tab `t` with a form that bank knows (so
    // that the tab shows a page), any screen opened before freed first.
    void abreNoBanco(const modalidade_banco::TabBanco& t, int bancoFornecedor = 0) {
        if (tela) {
            tela->free();
            tela = nullptr;
        }
        const char* forma = t.codigoBanco == 422 ? "CC" : t.codigoBanco == 745 ? "071" : "01";
        abre({.banco = t.codigoBanco, .modalidade = forma, .bancoFornecedor = bancoFornecedor},
             t.cnab240 || t.codigoBanco != 237 ? "CNAB 240" : "PAGFOR");
    }
    // The screen shown modally with `passos` while it shows.
    void mostra(const std::function<void(TF_Titulo_Pagar_Detalhe_Modalidade&)>& passos) {
        ui.onModal("F_Titulo_Pagar_Detalhe_Modalidade").verify([&](ui::Form&) { passos(*tela); }).close();
        ui.onMessageContaining("Deseja gravar").answer(ui::mrNo).always();
        tela->showModal();
    }
    std::vector<std::string> tabsVisiveis() const {
        std::vector<std::string> v;
        for (auto& [nome, t] : tela->tabs)
            if (t->tabVisible()) v.push_back(nome);
        return v;
    }

    suitedb::testing::Fixture fx;
    TituloDaModalidade titulo;
    long long fornecedor = 0, id = 0;
    std::unique_ptr<db::Query> q;
    std::unique_ptr<db::DataSource> ds;
    TF_Titulo_Pagar_Detalhe_Modalidade* tela = nullptr;
};

} // namespace modalidade_teste
