#pragma once
// Shared fixture of the incoming-invoice screen tests: the framework's test
// database ("Data_Base" on a temporary suite database, scripted UI backend)
// with the suite's fixture builder for invoices, and the list screen created
// and shown the way Ex_F_NotasEntrada does.
#include <functional>
#include <string>
#include <vector>

#include "incoming/header/U_NotasEntrada.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/testing/fixture.h"

namespace incoming::testing {

class NotasTeste : public framework::testing::TelaTeste {
public:
    using framework::testing::TelaTeste::banco;
    using framework::testing::TelaTeste::ui;

    NotasTeste();
    ~NotasTeste() override;

    // Makes the session company the company of the fixture (EmpresaAtual).
    void empresaDaSessao(int codigo);
    // Creates F_NotasEntrada, shows it modally, runs `passos` while it shows
    // and closes it; the screen is destroyed afterwards.
    void naLista(const std::function<void(TF_NotasEntrada&)>& passos);
    // The invoice numbers the list shows, in its order.
    static std::vector<long long> numeros(TF_NotasEntrada& lista);
    // Moves the list to the invoice with that key.
    static void vaiPara(TF_NotasEntrada& lista, long long sequencial);

    suitedb::testing::Fixture fx;
    int empresa = 0;
};

} // namespace incoming::testing
