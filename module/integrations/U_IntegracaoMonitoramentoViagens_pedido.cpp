// Ravex route planning: the order of the order-routing screen registered with
// its customer's group and reference point (city and state looked up), its
// products, the order itself and its items.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "core/errors.h"
#include "core/format.h"
#include "framework/ConsultaModulo.h"
#include "integrations/CamposConsulta.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"

namespace {

using Tela = TF_IntegracaoMonitoramentoViagens;
using Desfecho = Tela::Desfecho;
using monitoramento::Tipo;

#define VELTA_DIGITOS(x) \
    "REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(" x ", '(', ''), ')', ''), '-', ''), ' ', ''), '.', ''), '/', '')"

// The order with the customer it is delivered to (its shipment customer when
// it has one) and its delivery place.
constexpr const char* kPedido =
    "SELECT P.SEQUENCIAL_PEDIDO, P.DATA_ENTREGA, P.DATA_PEDIDO DATA_EMISSAO, "
    "       (SELECT SUM(NVL(I.QUANTIDADE, 0) * NVL(I.VALOR_UNITARIO, 0)) FROM VELTA_VEN.ITEM_PEDIDO I "
    "         WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) VALOR, P.OBSERVACAO, C.CODIGO_CLIENTE, C.CGC, "
    "       C.INSCRICAO_ESTADUAL, C.RAZAO_SOCIAL, SUBSTR(" VELTA_DIGITOS("EN.TELEFONE") ", 1, 20) TELEFONE, "
    "       EN.E_MAIL, "
    "       CASE WHEN LE.ID_LOCAL_ENTREGA IS NOT NULL "
    "            THEN LE.ENDERECO || CASE WHEN LE.NUMERO IS NOT NULL THEN ', ' || LE.NUMERO END "
    "            ELSE C.ENDERECO || CASE WHEN C.NUMERO IS NOT NULL THEN ', ' || C.NUMERO END END ENDERECO, "
    "       NVL(NVL(LE.BAIRRO, C.BAIRRO), ' ') BAIRRO, "
    "       SUBSTR(" VELTA_DIGITOS("NVL(LE.CEP, C.CEP)") ", 1, 10) CEP, "
    "       NVL(NVL(LE.LATITUDE, C.LATITUDE), '0') LATITUDE, NVL(NVL(LE.LONGITUDE, C.LONGITUDE), '0') LONGITUDE, "
    "       NVL(LE.ID_CIDADE_RAVEX, C.ID_CIDADE_RAVEX) ID_CIDADE_RAVEX, NVL(LE.ID_UF_RAVEX, C.ID_UF_RAVEX) ID_UF_RAVEX, "
    "       CASE WHEN LE.UF IS NOT NULL THEN 'localEntrega' ELSE 'cliente' END IDENTIFICAUF, "
    "       TC.ID_INTEGRACAO_RAVEX GRUPOREFERENCIAID, C.ID_INTEGRACAO_RAVEX PONTOREFERENCIAID, "
    "       P.ID_INTEGRACAO_RAVEX PED_INTEGRACAO_RAVEX, NVL(LE.UF, C.UF) UF, NVL(LE.CIDADE, C.CIDADE) CIDADE, "
    "       P.ID_LOCAL_ENTREGA SEQUENCIAL_LOCAL_ENTREGA "
    "  FROM VELTA_VEN.PEDIDO P "
    "  JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NVL(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE) "
    "  LEFT JOIN VELTA_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = C.ID_ENTIDADE "
    "  LEFT JOIN VELTA_FIN.TIPO_CLIENTE TC ON TC.SEQUENCIAL_TIPO_CLIENTE = C.SEQUENCIAL_TIPO_CLIENTE "
    "  LEFT JOIN VELTA_FIN.LOCAL_ENTREGA LE ON LE.ID_LOCAL_ENTREGA = P.ID_LOCAL_ENTREGA "
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO";
constexpr const char* kValidaCliente =
    "SELECT C.CODIGO_CLIENTE, C.SEQUENCIAL_TIPO_CLIENTE, C.ID_INTEGRACAO_RAVEX CLIENTE_INTEGRACAO_RAVEX, "
    "       TC.ID_INTEGRACAO_RAVEX TIPO_CLIENTE_INTEGRACAO_RAVEX "
    "  FROM VELTA_FIN.CLIENTE C "
    "  LEFT JOIN VELTA_FIN.TIPO_CLIENTE TC ON TC.SEQUENCIAL_TIPO_CLIENTE = C.SEQUENCIAL_TIPO_CLIENTE "
    " WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE";
constexpr const char* kItemPedido =
    "SELECT I.QUANTIDADE, I.VALOR_UNITARIO, I.SEQUENCIAL_ITEM_PEDIDO, P.ID_INTEGRACAO_RAVEX PED_INTEGRACAO_RAVEX, "
    "       PR.ID_INTEGRACAO_RAVEX PROD_INTEGRACAO_RAVEX, PR.CODIGO_PRODUTO, PR.SEQUENCIAL_PRODUTO, PR.DESCRICAO, "
    "       PR.CODIGO_UNIDADE_MEDIDA UNIDADE_MEDIDA_INDEA, PR.PESO_BRUTO, PR.PESO_LIQUIDO, "
    "       I.ID_INTEGRACAO_RAVEX ITEM_INTEGRACAO_RAVEX "
    "  FROM VELTA_VEN.ITEM_PEDIDO I "
    "  JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO "
    "  JOIN VELTA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO "
    " ORDER BY I.SEQUENCIAL_ITEM_PEDIDO";
// Per product of the order, by product code: the weighed quantity of shipped
// items (not in bulk mode 'b'), else the units times the average stock weight
// (else the product's net weight) for items counted in units, else the quantity.
constexpr const char* kPeso =
    "SELECT PR.CODIGO_PRODUTO, SUM(CASE WHEN I.EXPEDIDO = 1 AND NVL(I.MODO_EMBARQUE, ' ') <> 'b' "
    "                                   THEN NVL(NULLIF(I.QUANTIDADE_PESO, 0), I.QUANTIDADE) "
    "                                   WHEN LOWER(I.TIPO_UNIDADE) = 'u' "
    "                                   THEN I.QUANTIDADE * NVL(I.PESO_MEDIO_ESTOQUE, NVL(PR.PESO_LIQUIDO, 0)) "
    "                                   ELSE I.QUANTIDADE END) PESO_BRUTO "
    "  FROM VELTA_VEN.ITEM_PEDIDO I "
    "  JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO "
    "  JOIN VELTA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO "
    " GROUP BY PR.CODIGO_PRODUTO ORDER BY PR.CODIGO_PRODUTO";

using campos_consulta::textoDaLinha;
bool nulo(const db::Query* q, const char* c) {
    return !q || !q->active() || q->isEmpty() || q->fieldByName(c).isNull();
}
core::Variant idOuNulo(const std::string& id) { return id.empty() ? core::Variant() : core::Variant(id); }
std::string id(double v) { return core::floatToStr(v); }

// Status 200 and "success" true; the reply's "data" (or the member named) to the column.
Desfecho sucesso(int status, const std::string& texto, const char* sql, const char* chave, core::Variant valor,
                 const char* membro = "data") {
    if (status != 200 || Tela::getCamposJsonString(texto, "success") != "true") return Desfecho{.tipo = Desfecho::Falha};
    Desfecho d{.tipo = Desfecho::Sucesso, .atualizacao = sql};
    d.idProvedor = Tela::getCamposJsonString(texto, membro);
    d.valores = {{"ID", idOuNulo(d.idProvedor)}, {chave, std::move(valor)}};
    return d;
}

} // namespace

void TF_IntegracaoMonitoramentoViagens::AbrePedidoRavex() {
    auto garante = [&](db::Query*& q, const char* sql, const char* nome) {
        if (!q) {
            consultasViagem_.push_back(framework::ConsultaModulo(sql, nome));
            q = consultasViagem_.back().get();
        }
    };
    garante(Q_Pedido, kPedido, "Q_Pedido");
    garante(Q_ValidaClienteRavex, kValidaCliente, "Q_ValidaClienteRavex");
    garante(Q_ItemPedido, kItemPedido, "Q_ItemPedido");
    garante(Q_Peso, kPeso, "Q_Peso");
    // The order-routing screen's current order, taken before the first opening.
    vSequencialPedido = vPedidoRoteirizacao;
    Q_Pedido->close();
    Q_Pedido->paramByName("CODIGO_EMPRESA").setAsInteger(vCodigoEmpresa);
    Q_Pedido->paramByName("SEQUENCIAL_PEDIDO").setAsFloat(vSequencialPedido);
    Q_Pedido->open();
    Q_ValidaClienteRavex->close();
    Q_ValidaClienteRavex->paramByName("CODIGO_CLIENTE").setValue(
        Q_Pedido->isEmpty() ? core::Variant() : Q_Pedido->fieldByName("CODIGO_CLIENTE").value());
    Q_ValidaClienteRavex->open();
    vCodigoCliente = Q_ValidaClienteRavex->isEmpty() ? 0 : Q_ValidaClienteRavex->fieldByName("CODIGO_CLIENTE").asFloat();
    vSequencialTipoCliente = nulo(Q_ValidaClienteRavex, "SEQUENCIAL_TIPO_CLIENTE")
                                 ? 0
                                 : Q_ValidaClienteRavex->fieldByName("SEQUENCIAL_TIPO_CLIENTE").asFloat();
}

void TF_IntegracaoMonitoramentoViagens::AbreItensPedidoRavex() {
    Q_ItemPedido->close();
    Q_ItemPedido->paramByName("CODIGO_EMPRESA").setAsInteger(vCodigoEmpresa);
    Q_ItemPedido->paramByName("SEQUENCIAL_PEDIDO").setAsFloat(vSequencialPedido);
    Q_ItemPedido->open();
}

bool TF_IntegracaoMonitoramentoViagens::enviarGrupoReferencia(double AIdAPI, const std::string& ARecurso) {
    const std::string chave = textoDaLinha(Q_ValidaClienteRavex, "TIPO_CLIENTE_INTEGRACAO_RAVEX");
    Chamada c;
    c.linhaInicial = "Enviando Tipo de Cliente...";
    c.corpo = monitoramento::CorpoJson({{"nome", Tipo::Texto, vDescricaoTipoCliente}});
    c.pendente = "Envio de Grupo de Referência Pendente";
    c.linhaFalha = "Atenção! Falha no Envio do Grupo de Referência - ";
    c.linhaFalhaFim = ", verifique no console de integração";
    c.avalia = [&](int status, const std::string& texto) {
        Desfecho d = sucesso(status, texto,
                             "UPDATE VELTA_FIN.TIPO_CLIENTE SET ID_INTEGRACAO_RAVEX = :ID WHERE SEQUENCIAL_TIPO_CLIENTE = :T",
                             "T", core::Variant(vSequencialTipoCliente));
        d.linha = "Tipo de Cliente enviado com sucesso...";
        d.identificador = "Confirmação de Envio do Grupo de Referência Concluído";
        d.chave = chave;
        return d;
    };
    return ExecutaRecurso("enviarGrupoReferencia", AIdAPI, ARecurso, c);
}

namespace {

// The reference point of the order's customer, the members up to the group.
std::vector<monitoramento::Membro> pontoReferencia(const db::Query* pedido) {
    auto p = [&](const char* c) { return textoDaLinha(pedido, c); };
    return {{"codigo", Tipo::Texto, p("CODIGO_CLIENTE")},
            {"tipoPessoa", Tipo::Texto, "F"},
            {"cnPjCpf", Tipo::Texto, p("CGC")},
            {"numeroIdentificacao", Tipo::Texto, p("INSCRICAO_ESTADUAL")},
            {"nome", Tipo::Texto, p("RAZAO_SOCIAL")},
            {"telefone", Tipo::Texto, p("TELEFONE")},
            {"email", Tipo::Texto, p("E_MAIL")},
            {"contato", Tipo::Texto, p("E_MAIL")},
            {"endereco", Tipo::Texto, p("ENDERECO")},
            {"complemento", Tipo::Vazio},
            {"bairro", Tipo::Texto, p("BAIRRO")},
            {"cep", Tipo::Texto, p("CEP")},
            {"latitude", Tipo::Texto, p("LATITUDE")},
            {"longitude", Tipo::Texto, p("LONGITUDE")},
            {"grupoReferenciaId", Tipo::Texto, p("GRUPOREFERENCIAID")}};
}

} // namespace

bool TF_IntegracaoMonitoramentoViagens::enviarPontoReferencia(double AIdAPI, const std::string& ARecurso) {
    auto p = [&](const char* c) { return textoDaLinha(Q_Pedido, c); };
    std::vector<monitoramento::Membro> membros = pontoReferencia(Q_Pedido);
    membros.push_back({"cidadeId", Tipo::Texto, p("ID_CIDADE_RAVEX")});
    Chamada c;
    c.linhaInicial = "Enviando Ponto de Referencia...";
    c.corpo = monitoramento::CorpoJson(membros);
    c.pendente = "Envio de Ponto de Referência Pendente";
    c.linhaFalha = "Atenção! Falha no Envio do Ponto de Referência - ";
    c.linhaFalhaFim = ", verifique no console de integração";
    c.avalia = [&](int status, const std::string& texto) {
        Desfecho d = sucesso(status, texto,
                             "UPDATE VELTA_FIN.CLIENTE SET ID_INTEGRACAO_RAVEX = :ID WHERE CODIGO_CLIENTE = :C", "C",
                             core::Variant(vCodigoCliente));
        d.linha = "Ponto de Referência enviado com sucesso...";
        d.identificador = "Envio de Ponto de Referência Concluído";
        d.chave = d.idProvedor;
        return d;
    };
    return ExecutaRecurso("enviarPontoReferencia", AIdAPI, ARecurso, c);
}

bool TF_IntegracaoMonitoramentoViagens::alterarPontoReferencia(double AIdAPI, const std::string& ARecurso) {
    Chamada c;
    c.linhaInicial = "Alterando Ponto de Referência...";
    c.sufixo = textoDaLinha(Q_Pedido, "PONTOREFERENCIAID");
    c.corpo = monitoramento::CorpoJson(pontoReferencia(Q_Pedido));
    c.pendente = TextoRomaneio();
    c.linhaFalha = "Atenção! Falha na Alteração do Ponto de Referência - ";
    c.avalia = [&](int status, const std::string& texto) {
        // The alteration keeps the provider's "id" of the point.
        Desfecho d = sucesso(status, texto,
                             "UPDATE VELTA_FIN.CLIENTE SET ID_INTEGRACAO_RAVEX = :ID WHERE CODIGO_CLIENTE = :C", "C",
                             core::Variant(vCodigoCliente), "id");
        d.linha = "Ponto de Referência alterado com sucesso...";
        d.identificador = "Update de Ponto de Referência Concluído";
        d.chave = d.idProvedor;
        return d;
    };
    return ExecutaRecurso("alterarPontoReferencia", AIdAPI, ARecurso, c);
}

bool TF_IntegracaoMonitoramentoViagens::enviarProdutos(double AIdAPI, const std::string& ARecurso) {
    auto i = [&](const char* c) { return textoDaLinha(Q_ItemPedido, c); };
    const std::string produto = id(vSequencialProduto);
    Chamada c;
    c.linhaInicial = "Enviando Produto: " + produto;
    c.corpo = monitoramento::CorpoJson({{"codigo", Tipo::Texto, i("CODIGO_PRODUTO")},
                                        {"descricao", Tipo::Texto, i("DESCRICAO")},
                                        {"unidade", Tipo::Texto, i("UNIDADE_MEDIDA_INDEA")},
                                        {"pesoLiquido", Tipo::Texto, i("PESO_LIQUIDO")},
                                        {"pesoBruto", Tipo::Texto, i("PESO_BRUTO")}});
    c.pendente = "Envio de Produto Pendente";
    c.linhaFalha = "Atenção! Falha no Envio do Produto - ";
    c.linhaFalhaFim = ", verifique no console de integração";
    c.avalia = [&](int status, const std::string& texto) {
        Desfecho d = sucesso(status, texto,
                             "UPDATE VELTA_VEN.PRODUTO SET ID_INTEGRACAO_RAVEX = :ID WHERE SEQUENCIAL_PRODUTO = :P", "P",
                             core::Variant(vSequencialProduto));
        d.linha = "Produto: " + produto + " enviado com sucesso!";
        d.identificador = "Envio de Produto Concluído";
        d.chave = produto;
        return d;
    };
    return ExecutaRecurso("enviarProdutos", AIdAPI, ARecurso, c);
}

bool TF_IntegracaoMonitoramentoViagens::enviarPedido(double AIdAPI, const std::string& ARecurso) {
    // An order without a date sends JSON null there (not the date zero).
    auto data = [&](const char* c) {
        return nulo(Q_Pedido, c) ? monitoramento::Membro{c, Tipo::Nulo}
                                 : monitoramento::Membro{c, Tipo::Texto,
                                                         monitoramento::DataHoraIsoLocalZ(
                                                             Q_Pedido->fieldByName(c).asDateTime())};
    };
    Chamada c;
    c.linhaInicial = "Enviando Pedido";
    c.aposConsulta = [&] {
        Q_Peso->close();
        Q_Peso->paramByName("CODIGO_EMPRESA").setAsInteger(vCodigoEmpresa);
        Q_Peso->paramByName("SEQUENCIAL_PEDIDO").setAsFloat(vSequencialPedido);
        Q_Peso->open();
        char peso[64] = "";
        if (!Q_Peso->isEmpty())
            std::snprintf(peso, sizeof peso, "%.2f", Q_Peso->fieldByName("PESO_BRUTO").asFloat());
        monitoramento::Membro entrega = data("DATA_ENTREGA"), emissao = data("DATA_EMISSAO");
        entrega.nome = "estimativaEntrega";
        emissao.nome = "dataPedido";
        c.corpo =
            monitoramento::CorpoJson({{"numero", Tipo::Texto, textoDaLinha(Q_Pedido, "SEQUENCIAL_PEDIDO")},
                                      entrega,
                                      emissao,
                                      {"pesoBruto", Tipo::Decimal, peso},
                                      {"pesoLiquido", Tipo::Decimal, peso},
                                      {"valorPedido", Tipo::Decimal, textoDaLinha(Q_Pedido, "VALOR")},
                                      {"observacoes", Tipo::Texto, textoDaLinha(Q_Pedido, "OBSERVACAO")},
                                      {"unidadeId", Tipo::Texto, textoDaLinha(Q_Parametros, "ID_EMPRESA_RAVEX")},
                                      {"pontoReferenciaId", Tipo::Texto, textoDaLinha(Q_Pedido, "PONTOREFERENCIAID")}});
    };
    c.pendente = "Envio de Pedido Pendente";
    c.linhaFalha = "Atenção! Falha no Envio do Pedido - ";
    c.linhaFalhaFim = ", verique no console de integração";
    c.avalia = [&](int status, const std::string& texto) {
        Desfecho d = sucesso(status, texto,
                             "UPDATE VELTA_VEN.PEDIDO SET ID_INTEGRACAO_RAVEX = :ID WHERE SEQUENCIAL_PEDIDO = :P", "P",
                             core::Variant(vSequencialPedido));
        d.identificador = "Confirmação de Envio do Pedido Concluído";
        d.chave = d.idProvedor;
        return d;
    };
    return ExecutaRecurso("enviarPedido", AIdAPI, ARecurso, c);
}

bool TF_IntegracaoMonitoramentoViagens::enviarItensPedido(double AIdAPI, const std::string& ARecurso) {
    const std::string item = id(vSequencialItemPedido);
    Chamada c;
    c.linhaInicial = "Enviando Item: " + item;
    c.marcadores = {{":id_pedido", textoDaLinha(Q_ItemPedido, "PED_INTEGRACAO_RAVEX")}};
    c.corpo =
        monitoramento::CorpoJson({{"quantidade", Tipo::Texto, textoDaLinha(Q_ItemPedido, "QUANTIDADE")},
                                  {"valorUnitario", Tipo::Decimal, textoDaLinha(Q_ItemPedido, "VALOR_UNITARIO")},
                                  {"produtoId", Tipo::Texto, textoDaLinha(Q_ItemPedido, "PROD_INTEGRACAO_RAVEX")}});
    c.pendente = "Envio de Itens do Pedido Pendente";
    c.linhaFalha = "Atenção! Falha no Envio de Itens do Pedido - ";
    c.linhaFalhaFim = ", verifique no console de integração";
    bool recusado = false;
    c.avalia = [&](int status, const std::string& texto) {
        Desfecho d = sucesso(status, texto,
                             "UPDATE VELTA_VEN.ITEM_PEDIDO SET ID_INTEGRACAO_RAVEX = :ID WHERE SEQUENCIAL_ITEM_PEDIDO = :I",
                             "I", core::Variant(vSequencialItemPedido));
        if (d.tipo != Desfecho::Sucesso) {
            // No line and no log row: only the False result tells.
            recusado = true;
            return Desfecho{.tipo = Desfecho::Aviso, .registra = false};
        }
        d.linha = "Itens do Pedido: " + item + " enviado com sucesso...";
        d.identificador = "Confirmação de Envio de Itens do Pedido Concluído";
        d.chave = item;
        return d;
    };
    const bool r = ExecutaRecurso("enviarItensPedido", AIdAPI, ARecurso, c);
    return r && !recusado;
}

// The provider's state or city id of the order's place (or customer).
bool TF_IntegracaoMonitoramentoViagens::ObterLocal(double AIdAPI, const std::string& ARecurso, bool estado) {
    const char* palavra = estado ? "ObterEstado" : "obterCidade";
    if (estado) exibirLog("Buscando Estado...", ui::clBlack);
    AbreRecurso(AIdAPI, ARecurso);
    if (const std::string pendente = ConfereRecurso(AIdAPI, ARecurso); !pendente.empty()) {
        Falhou(999, palavra, "", pendente);
        vErro = true;
        return false;
    }
    if (!estado) exibirLog("Buscando Cidade...", ui::clBlack);
    int status = 0;
    std::string texto;
    try {
        const std::string url = monitoramento::ComMarcadores(
            Q_ParametrosIntegracao->fieldByName("RECURSO").asString(),
            estado ? std::vector<std::pair<std::string, std::string>>{{":sigla", textoDaLinha(Q_Pedido, "UF")},
                                                                      {":pais", "Brasil"}}
                   : std::vector<std::pair<std::string, std::string>>{
                         {":estadoId", textoDaLinha(Q_Pedido, "ID_UF_RAVEX")},
                         {":nome", textoDaLinha(Q_Pedido, "CIDADE")}});
        const net::Response r = Envia("GET", url, "{}", "application/json", false);
        status = r.status;
        texto = r.text;
        if (status == 200 && getCamposJsonString(texto, "success") == "true") {
            vStatusCode = 200;
            const std::string achado = getCamposJsonString(texto, "id");
            const bool local =
                textoDaLinha(Q_Pedido, "IDENTIFICAUF") == "localEntrega" && !nulo(Q_Pedido, "SEQUENCIAL_LOCAL_ENTREGA");
            const std::string coluna = estado ? "ID_UF_RAVEX" : "ID_CIDADE_RAVEX";
            auto q = framework::ConsultaModulo(
                local ? "UPDATE VELTA_FIN.LOCAL_ENTREGA SET " + coluna + " = :ID WHERE ID_LOCAL_ENTREGA = :K"
                      : "UPDATE VELTA_FIN.CLIENTE SET " + coluna + " = :ID WHERE CODIGO_CLIENTE = :K");
            q->paramByName("ID").setValue(idOuNulo(achado));
            q->paramByName("K").setValue(local ? Q_Pedido->fieldByName("SEQUENCIAL_LOCAL_ENTREGA").value()
                                               : Q_Pedido->fieldByName("CODIGO_CLIENTE").value());
            q->execSQL();
            exibirLog(estado ? "Estado encontrado com sucesso..." : "Cidade encontrado com sucesso...", ui::clGreen);
            GravarLogIntegracao(ARecurso, 0, estado ? "ObterEstado" : "ObterCidade", texto, "{}",
                                textoDaLinha(Q_Pedido, "SEQUENCIAL_PEDIDO"), 200, AIdAPI);
        } else {
            exibirLog(estado ? "Estado não encontrada" : "Cidade não encontrada", ui::clHighlight);
        }
        return true;
    } catch (const std::exception&) {
        Falhou(status, palavra, "{}", estado ? "Localiza ObterEstado Pendente" : "Localiza ObterCidade Pendente");
        vErro = true;
        exibirLog(std::string("Atenção! Falha no ") + (estado ? "ObterEstado" : "ObterCidade") + " - " +
                      SemSegredos(texto) + ", verifique no console de integração",
                  ui::clRed);
        return false;
    }
}

void TF_IntegracaoMonitoramentoViagens::PassosEnviaPedido(double AIdAPI) {
    AbrePedidoRavex();
    if (nulo(Q_ValidaClienteRavex, "TIPO_CLIENTE_INTEGRACAO_RAVEX")) {
        if (!enviarGrupoReferencia(AIdAPI, "enviarGrupoReferencia")) return;
        AbrePedidoRavex();
    }
    if (nulo(Q_ValidaClienteRavex, "CLIENTE_INTEGRACAO_RAVEX")) {
        if (!nulo(Q_Pedido, "ID_CIDADE_RAVEX")) {
            exibirLog("Cidade e Estado já parametrizados...", ui::clBlack);
        } else {
            if (nulo(Q_Pedido, "ID_UF_RAVEX") && !ObterLocal(AIdAPI, "obterEstado", true)) return;
            if (!ObterLocal(AIdAPI, "obterCidade", false)) return;
        }
        AbrePedidoRavex();
        if (!enviarPontoReferencia(AIdAPI, "enviarPontoReferencia")) return;
    }
    AbreItensPedidoRavex();
    for (Q_ItemPedido->first(); !Q_ItemPedido->eof(); Q_ItemPedido->next()) {
        vSequencialProduto = Q_ItemPedido->fieldByName("SEQUENCIAL_PRODUTO").asFloat();
        if (nulo(Q_ItemPedido, "PROD_INTEGRACAO_RAVEX") && !enviarProdutos(AIdAPI, "enviarProdutos")) return;
    }
    AbrePedidoRavex();
    if (nulo(Q_Pedido, "PED_INTEGRACAO_RAVEX") && !enviarPedido(AIdAPI, "enviarPedido")) return;
    AbreItensPedidoRavex();
    for (Q_ItemPedido->first(); !Q_ItemPedido->eof(); Q_ItemPedido->next()) {
        vSequencialItemPedido = Q_ItemPedido->fieldByName("SEQUENCIAL_ITEM_PEDIDO").asFloat();
        if (nulo(Q_ItemPedido, "ITEM_INTEGRACAO_RAVEX") && !enviarItensPedido(AIdAPI, "enviarItensPedido")) return;
    }
    auto q = framework::ConsultaModulo(
        "SELECT ID_PEDIDO_INTEGRACAO, SITUACAO_INTEGRACAO FROM VELTA_VEN.PEDIDO_INTEGRACAO WHERE SEQUENCIAL_PEDIDO = :P "
        " ORDER BY ID_PEDIDO_INTEGRACAO",
        "Q_PedidoIntegracao");
    q->paramByName("P").setAsFloat(vSequencialPedido);
    q->open();
    if (q->isEmpty()) {
        auto i = framework::ConsultaModulo(
            "INSERT INTO VELTA_VEN.PEDIDO_INTEGRACAO (ID_PEDIDO_INTEGRACAO, SEQUENCIAL_PEDIDO, SITUACAO_PEDIDO, "
            "SITUACAO_INTEGRACAO, NOME_ARQUIVO) VALUES (:ID, :P, 'F', 'E', 'API')");
        i->paramByName("ID").setAsFloat(Sequence("velta_ven.sq_pedido_integracao"));
        i->paramByName("P").setAsFloat(vSequencialPedido);
        i->execSQL();
    } else if (q->fieldByName("SITUACAO_INTEGRACAO").asString() != "E") {
        auto u = framework::ConsultaModulo(
            "UPDATE VELTA_VEN.PEDIDO_INTEGRACAO SET SITUACAO_INTEGRACAO = 'E' WHERE ID_PEDIDO_INTEGRACAO = :ID");
        u->paramByName("ID").setValue(q->fieldByName("ID_PEDIDO_INTEGRACAO").value());
        u->execSQL();
    }
    exibirLog("Pedido integrado com sucesso...", ui::clGreen);
}
