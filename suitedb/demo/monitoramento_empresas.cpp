// The demo's companies of the trip-monitoring providers that no generated
// company has: a small demo has two companies, the first on Trafegus and the
// second on the route-monitoring SOAP service, so Pathfind and Ravex get a
// company each here, a copy of the first company's registration under the
// next free code. Added after every other company, so no other demo row
// changes; left out of `c.empresas` and of the users' companies (the
// trip-monitoring screen takes the load's company, not the user's).
#include <string>

#include "suitedb/demo/dados.h"
#include "suitedb/demo/generator.h"

namespace suitedb::demo {

namespace {

struct EmpresaProvedor {
    const char* layout;
    const char* razaoSocial;
    const char* fantasia;
    int filial;         // of the first company's CNPJ
    long long romaneio; // the provider's load
};

} // namespace

void gerarEmpresasMonitoramento(db::sqlite::Session& s, Contexto& c, const Opcoes& opcoes) {
    using core::Variant;
    if (c.empresas.empty() || c.clientes.size() < 2) return;
    const int modelo = c.empresas.front();
    const EmpresaProvedor empresas[] = {
        {"P", "Frigorífico Pathfind Demonstração Ltda", "Frigorífico Pathfind", 7, 104},
        {"X", "Frigorífico Ravex Demonstração Ltda", "Frigorífico Ravex", 8, 105},
    };
    std::string cnpj;
    for (char ch : s.selectValue("SELECT CGC FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1", {Variant(modelo)})
                       .toString())
        if (ch >= '0' && ch <= '9') cnpj += ch;
    for (const EmpresaProvedor& e : empresas) {
        if (s.selectValue("SELECT COUNT(*) FROM VELTA_VEN.PARAMETROS WHERE LAYOUT_INTEGRACAO = :1",
                          {Variant(e.layout)})
                .toInt() > 0)
            continue;
        const int empresa =
            static_cast<int>(s.selectValue("SELECT MAX(CODIGO_EMPRESA) FROM VELTA_FIS.EMPRESA").toInt64()) + 1;
        copiaLinha(s, "VELTA_FIS.EMPRESA", "CODIGO_EMPRESA", Variant(modelo),
                   {{"CODIGO_EMPRESA", Variant(empresa)},
                    {"RAZAO_SOCIAL", Variant(e.razaoSocial)},
                    {"NOME_FANTASIA", Variant(e.fantasia)},
                    {"CGC", Variant(cnpj.size() == 14 ? mascaraCnpj(cnpjComFilial(cnpj, e.filial)) : std::string())}});
        // The first company's sales parameters without its provider: the
        // provider's own are set by gerarMonitoramentoDoProvedor.
        copiaLinha(s, "VELTA_VEN.PARAMETROS", "CODIGO_EMPRESA", Variant(modelo),
                   {{"CODIGO_EMPRESA", Variant(empresa)},
                    {"LAYOUT_INTEGRACAO", Variant()},
                    {"ID_API_CARGA_TRAFEGUS", Variant()},
                    {"ID_API_CARGA_PATHFIND", Variant()},
                    {"ID_API_RAVEX", Variant()}});
        copiaLinha(s, "VELTA_FIN.PARAMETROS", "CODIGO_EMPRESA", Variant(modelo), {{"CODIGO_EMPRESA", Variant(empresa)}});
        gerarMonitoramentoDoProvedor(s, c, opcoes, e.layout, empresa, e.romaneio);
    }
}

} // namespace suitedb::demo
