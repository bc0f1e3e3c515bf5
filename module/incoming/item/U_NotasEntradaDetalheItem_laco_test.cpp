// The item screen while code runs over the items of an invoice: every
// data-aware control shows what the same screen opened afresh on that row
// shows, after each step of the loop.
#include "U_NotasEntradaDetalheItem.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "incoming/testing/TelaItemTeste.h"
#include "ui/application.h"
#include "ui/data/dbcontrols.h"

namespace {

// What each data-aware control of a screen shows, by its name: its text, the
// state of a check box, the item of a radio group, the key of a lookup.
std::map<std::string, std::string> mostrado(const ui::Component& tela) {
    std::map<std::string, std::string> m;
    for (ui::Component* c : tela.components()) {
        if (!dynamic_cast<ui::data::DataBound*>(c)) continue;
        std::string s;
        if (auto* caixa = dynamic_cast<ui::CheckBox*>(c)) s = "caixa " + std::to_string(static_cast<int>(caixa->state()));
        else if (auto* grupo = dynamic_cast<ui::RadioGroup*>(c)) s = "item " + std::to_string(grupo->itemIndex());
        else if (auto* lista = dynamic_cast<ui::data::DBLookupComboBox*>(c))
            s = "chave " + lista->keyValue().toString() + " " + lista->text();
        else if (auto* controle = dynamic_cast<ui::Control*>(c)) s = controle->text();
        m[c->name()] = s;
    }
    return m;
}

class LacoItens : public incoming::testing::TelaItemTeste {};

// The item loop as code runs it over the items (edit, a rate retyped,
// `Recalcula` with every base and value rewritten, post, next): after each
// step every control shows what a screen opened afresh on that row shows.
TEST_F(LacoItens, CadaPassoDoLacoDeItensMostraOQueUmaTelaNovaMostra) {
    suitedb::testing::Nota dados;
    dados.itens.clear();
    const long long material = fx.material({});
    for (int i = 0; i < 4; ++i) {
        suitedb::testing::Item it;
        it.material = material;
        it.valores.quantidade = 1 + i;
        it.valores.valorUnitario = 10.25 + 7 * i;
        it.valores.aliquotaIcms = i % 2 ? 12 : 18;
        dados.itens.push_back(it);
    }
    const auto n = fx.nota(dados);
    abre(n.sequencial);
    mostra();
    itens->post();
    ui.onMessageContaining("").always();
    CalculoItem::FlagsVerificaSituacao flags;
    flags.atualizaBase = flags.atualizaValorImposto = flags.atualizaBaseIpi = flags.atualizaValorIpi = true;
    flags.atualizaBasePisCofins = flags.atualizaBaseIss = flags.atualizaValorPis = flags.atualizaValorCofins = true;
    flags.atualizaValorIss = flags.atualizaValorDesoneracao = true;

    int passos = 0;
    const auto confere = [&](const char* passo) {
        ++passos;
        auto* nova = ui::make<TF_NotasEntradaDetalheItem>(&ui::application(), fonte.get(), nota.get());
        const auto esperado = mostrado(*nova);
        nova->free();
        const auto visto = mostrado(*tela);
        ASSERT_GT(esperado.size(), 80u);
        for (const auto& [nome, texto] : esperado) {
            const auto it = visto.find(nome);
            ASSERT_NE(it, visto.end()) << nome;
            EXPECT_EQ(it->second, texto) << passo << " on item " << itens->recNo() << ": " << nome;
        }
    };
    int item = 0;
    for (itens->first(); !itens->eof(); ++item) {
        itens->edit();
        confere("edit");
        // A rate typed into its edit and the edit left.
        tela->aliq_Old = v("ICMS");
        tela->DBEdit18->setText(item % 2 ? "7" : "25,5");
        tela->DBEdit18->dataLink().updateRecord();
        tela->DBEdit18Exit(tela->DBEdit18);
        confere("rate");
        tela->Recalcula(flags);
        confere("Recalcula");
        itens->post();
        confere("post");
        itens->next();
        if (!itens->eof()) confere("next");
    }
    EXPECT_EQ(item, 4);
    EXPECT_GE(passos, 19);
}

} // namespace
