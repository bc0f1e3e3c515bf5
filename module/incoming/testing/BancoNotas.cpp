#include "testing/BancoNotas.h"

#include "U_NotasEntradaDetalhe.h"
#include "core/errors.h"
#include "suitedb/suitedb.h"
#include "ui/application.h"

namespace incoming::testing {

NotasTeste::NotasTeste() : fx(banco.database()) {
    objetosDasChecagens();
    empresa = fx.empresa();
    empresaDaSessao(empresa);
}

NotasTeste::~NotasTeste() {
    if (F_NotasEntrada) F_NotasEntrada->free();
}

namespace {

struct Objeto {
    const char* nome;
    const char* ddl;
};
const Objeto kObjetos[] = {
    {"VELTA_MAT.V_ORDEM_COMPRA_ENTREGUE",
     "CREATE TABLE VELTA_MAT.V_ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA NUMBER(15), "
     "NUMERO_ORDEM_COMPRA NUMBER(15), DATA_EMISSAO DATE);"},
    {"VELTA_VEN.PEDIDO",
     "CREATE TABLE VELTA_VEN.PEDIDO (NUMERO_PEDIDO NUMBER(15), CODIGO_EMPRESA NUMBER(5), DATA_FATURAMENTO DATE);"},
    {"VELTA_VEN.BOLETIM_OCORRENCIA_DEV",
     "CREATE TABLE VELTA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV NUMBER(15), "
     "SEQUENCIAL_NOTA_ENTRADA NUMBER(15), NUMERO_PEDIDO NUMBER(15));"},
    {"VELTA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM",
     "CREATE TABLE VELTA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV NUMBER(15), "
     "NUMERO_PEDIDO NUMBER(15));"},
    {"VELTA_FIS.CONTA_CONTABIL",
     "CREATE TABLE VELTA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL NUMBER(10), CODIGO_EMPRESA NUMBER(5), "
     "CONTA NUMBER(10), POSSUI_CENTRO_CUSTO NUMBER(1), CONTA_PAI NUMBER(10));"},
    {"VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO",
     "CREATE TABLE VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO (CODIGO_CONTA_CONTABIL NUMBER(10), "
     "CODIGO_OBJETO_CUSTO NUMBER(10));"},
};

} // namespace

void NotasTeste::objetosDasChecagens() {
    db::sqlite::Session& s = banco.database().session();
    for (const Objeto& o : kObjetos) {
        try {
            s.selectValue(std::string("SELECT COUNT(*) FROM ") + o.nome);
        } catch (const core::DatabaseError&) {
            suitedb::runSchemaScript(s, o.ddl);
        }
    }
    if (!s.registry().contains("VELTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS"))
        s.registry().addFunction("VELTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS",
                                 [](db::sqlite::Session& ss, const std::vector<core::Variant>& a) {
                                     return ss.selectValue(
                                         "SELECT COUNT(*) FROM VELTA_FIS.CONTA_CONTABIL WHERE CONTA_PAI = :1", {a.at(0)});
                                 });
}

void NotasTeste::empresaDaSessao(int codigo) {
    banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {core::Variant(codigo)});
}

void NotasTeste::naLista(const std::function<void(TF_NotasEntrada&)>& passos) {
    ui::application().createForm(F_NotasEntrada);
    TF_NotasEntrada* lista = F_NotasEntrada;
    ui.onModal("F_NotasEntrada").verify([&](ui::Form&) { passos(*lista); }).close();
    lista->showModal();
    if (F_NotasEntrada == lista) F_NotasEntrada = nullptr;
    lista->free();
}

std::vector<long long> NotasTeste::numeros(TF_NotasEntrada& lista) {
    std::vector<long long> r;
    db::Query& q = *lista.Q_Nota_Entrada;
    if (!q.active()) return r;
    const db::Bookmark marca = q.bookmark();
    q.disableControls();
    for (q.first(); !q.eof(); q.next()) r.push_back(q.fieldByName("NOTA_ENTRADA").asLargeInt());
    if (q.bookmarkValid(marca)) q.gotoBookmark(marca);
    q.enableControls();
    return r;
}

void NotasTeste::vaiPara(TF_NotasEntrada& lista, long long sequencial) {
    lista.Q_Nota_Entrada->locate("SEQUENCIAL_NOTA_ENTRADA", core::Variant(static_cast<double>(sequencial)));
}

} // namespace incoming::testing
