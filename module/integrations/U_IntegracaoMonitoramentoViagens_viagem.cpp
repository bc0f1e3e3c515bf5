// The Trafegus trip insertion: the trip document of a load (carrier, vehicle,
// driver, planned times, route, origin, delivery places with their CT-e and
// destination) posted once, the provider's trip code stored on the load.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "framework/ConsultaModulo.h"
#include "integrations/CamposConsulta.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"

namespace {

using Tela = TF_IntegracaoMonitoramentoViagens;
using Desfecho = Tela::Desfecho;
using nlohmann::ordered_json;

// The text rules of a delivery place, in SQL: three letters replaced, cuts to
// 30, 10 and 14 characters, the address and its number within 50.
#define VELTA_TROCA(x) "REPLACE(REPLACE(REPLACE(" x ", 'Ç', 'C'), 'Ã', 'A'), 'Õ', 'O')"
// The fallback is made per column: a delivery place with an address but no number takes the number
// of its customer. LE and C are aliases of the statement in kLocaisResto, so these macros work
// just inside it.
#define VELTA_ENDERECO "TRIM(NVL(LE.ENDERECO, C.ENDERECO))"
#define VELTA_NUMERO "TRIM(NVL(LE.NUMERO, C.NUMERO))"
// The customer an order is delivered to: its shipment customer when it has
// one, else its own.
#define VELTA_CLIENTE_ENTREGA "NVL(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE)"

// Two queries share this head and the tail in kLocaisResto; just the ENDERECO column between them
// differs. The pieces are joined as plain text, so each must keep its trailing comma and blank.
constexpr const char* kLocaisColunas =
    "SELECT DISTINCT C.CODIGO_CLIENTE, SUBSTR(" VELTA_TROCA("NVL(C.NOME_FANTAZIA, C.RAZAO_SOCIAL)") ", 1, 30) "
    "       NOME_FANTASIA, ";
// The number is taken into account before the cut: with number 123 the text ",123" takes 4
// characters, the address is cut to 46 and the two together stay within 50.
constexpr const char* kLocaisEnderecoCortado =
    "       SUBSTR(" VELTA_TROCA(VELTA_ENDERECO) ", 1, 50 - LENGTH(',' || " VELTA_NUMERO ")) || ',' || " VELTA_NUMERO
    " ENDERECO, ";
// The destination's variant: the address without the number joined and without the cut to 50,
// under the same column name, so local() reads both queries alike.
constexpr const char* kLocaisEnderecoSo = "       " VELTA_TROCA(VELTA_ENDERECO) " ENDERECO, ";
// ORDEM_CARREGAMENTO is part of the DISTINCT, so a customer with orders at two loading positions
// gives two rows. The inner NVL to a blank keeps places whose state is null, which a bare
// comparison with 'EX' would drop. DocumentoViagemTrafegus relies on the ORDER BY: the first row
// becomes the destination.
constexpr const char* kLocaisResto =
    "       " VELTA_NUMERO " NUMERO, SUBSTR(NVL(LE.CIDADE, C.CIDADE), 1, 30) MUNICIPIO, "
    "       SUBSTR(NVL(LE.BAIRRO, C.BAIRRO), 1, 30) BAIRRO, NVL(LE.UF, C.UF) ESTADO, "
    "       REPLACE(REPLACE(REPLACE(NVL(LE.CEP, C.CEP), '-', ''), '.', ''), ' ', '') CEP, "
    "       SUBSTR(NVL(LE.LATITUDE, C.LATITUDE), 1, 10) LATITUDE, "
    "       SUBSTR(NVL(LE.LONGITUDE, C.LONGITUDE), 1, 10) LONGITUDE, "
    "       SUBSTR(REPLACE(REPLACE(REPLACE(C.CGC, '.', ''), '/', ''), '-', ''), 1, 14) CNPJ, "
    "       NVL(LE.CODIGO_MUNICIPIO_IBGE, C.CODIGO_MUNICIPIO_IBGE) CODIGO_MUNICIPIO_IBGE, P.ORDEM_CARREGAMENTO "
    "  FROM VELTA_VEN.PEDIDO P "
    "  JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = " VELTA_CLIENTE_ENTREGA " "
    "  LEFT JOIN VELTA_FIN.LOCAL_ENTREGA LE ON LE.ID_LOCAL_ENTREGA = P.ID_LOCAL_ENTREGA "
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO "
    "   AND NVL(NVL(LE.UF, C.UF), ' ') <> 'EX' "
    " ORDER BY P.ORDEM_CARREGAMENTO, C.CODIGO_CLIENTE";

// Both joins needed for a row are inner ones: a load without a known vehicle gives no row, and the
// document then carries an empty "veiculos" list.
constexpr const char* kVeiculo =
    "SELECT REPLACE(EQ.PLACA, ' ', '') PLACA, EQ.UF_PLACA FROM VELTA_VEN.ROMANEIO R "
    "  JOIN VELTA_FRO.EQUIPAMENTO EQ ON EQ.CODIGO_EQUIPAMENTO = R.CODIGO_VEICULO "
    " WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA AND R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO";
// ENTIDADE is joined with LEFT JOIN, so a driver without an entity still gives a row, with a null
// CPF_MOTO.
constexpr const char* kMotorista =
    "SELECT F.NOME MOTORISTA_NOME, EN.CPF_CNPJ CPF_MOTO FROM VELTA_VEN.ROMANEIO R "
    "  JOIN VELTA_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = R.CODIGO_MOTORISTA "
    "  LEFT JOIN VELTA_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = F.ID_ENTIDADE "
    " WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA AND R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO";
// The company's coordinates come from the customers registered under its own CGC. MIN reduces them
// to one value when several customers share the CGC, and gives null when there is none.
constexpr const char* kOrigem =
    "SELECT E.NOME_FANTASIA, E.ENDERECO, E.CEP, E.NUMERO, E.BAIRRO, E.CIDADE, E.UF, "
    "       (SELECT MIN(C.LATITUDE) FROM VELTA_FIN.CLIENTE C WHERE C.CGC = E.CGC) REFE_LATITUDE, "
    "       (SELECT MIN(C.LONGITUDE) FROM VELTA_FIN.CLIENTE C WHERE C.CGC = E.CGC) REFE_LONGITUDE "
    "  FROM VELTA_VEN.ROMANEIO R JOIN VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = R.CODIGO_EMPRESA "
    " WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA AND R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO";
// The authorised CT-e of the load's orders, of one delivery customer or (the
// destination's) of any, in the orders' loading order.
constexpr const char* kConhecimentos =
    "SELECT CT.NUMERO_DOCUMENTO, CT.VALOR_TOTAL_SERVICO VALOR_PRESTACAO_SERVICO_TOTAL, CT.ID_CTE, "
    "       MIN(P.ORDEM_CARREGAMENTO) ORDEM "
    "  FROM VELTA_FIS.CTE CT "
    "  JOIN VELTA_FIS.CTE_VIAGEM_PEDIDO CVP ON CVP.ID_CTE = CT.ID_CTE "
    "  JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = CVP.ID_VIAGEM_PEDIDO "
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO "
    "   AND CT.SITUACAO = 'A' AND (:CODIGO_CLIENTE IS NULL OR " VELTA_CLIENTE_ENTREGA " = :CODIGO_CLIENTE) "
    " GROUP BY CT.NUMERO_DOCUMENTO, CT.VALOR_TOTAL_SERVICO, CT.ID_CTE "
    " ORDER BY MIN(P.ORDEM_CARREGAMENTO), CT.ID_CTE";
// A CT-e can cover orders of other loads, so the company and load are filtered again here and just
// this load's invoices are listed. Invoices in situation 'C' stay out, and so do those with a null
// situation, since the comparison is then not true.
constexpr const char* kNFeConhecimento =
    "SELECT NF.NUMERO_DOCUMENTO VNFI_NUMERO, P.NUMERO_PEDIDO VNFI_PEDIDO, NF.VALOR_TOTAL VNFI_VALOR "
    "  FROM VELTA_FIS.CTE_VIAGEM_PEDIDO CVP "
    "  JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = CVP.ID_VIAGEM_PEDIDO "
    "  JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND NF.TIPO_DOCUMENTO = 1 "
    " WHERE CVP.ID_CTE = :ID_CTE AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA "
    "   AND P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO AND NF.SITUACAO <> 'C' "
    " ORDER BY NF.NUMERO_DOCUMENTO";

// Reopens a query for one load. Closing first makes the new parameter values take effect on a
// query left open by an earlier document; the statement must have both parameters.
void abre(db::Query* q, int empresa, double romaneio) {
    q->close();
    q->paramByName("CODIGO_EMPRESA").setAsInteger(empresa);
    q->paramByName("SEQUENCIAL_ROMANEIO").setAsFloat(romaneio);
    q->open();
}

using campos_consulta::texto;

// A delivery place (or the destination) as the document writes it.
ordered_json local(const db::Query* q) {
    // ordered_json keeps the order of insertion, so the fields go out in the order of the
    // assignments below.
    ordered_json j;
    j["vloc_descricao"] = texto(*q, "NOME_FANTASIA");
    j["logradouro"] = texto(*q, "ENDERECO");
    // Sent as an empty string, as "pais" below, because the place queries have no column for it;
    // the key itself stays in the document.
    j["complemento"] = "";
    j["cep"] = texto(*q, "CEP");
    j["numero"] = texto(*q, "NUMERO");
    j["bairro"] = texto(*q, "BAIRRO");
    j["cida_descricao_ibge"] = texto(*q, "CODIGO_MUNICIPIO_IBGE");
    j["sigla_estado"] = texto(*q, "ESTADO");
    j["pais"] = "";
    j["refe_latitude"] = texto(*q, "LATITUDE");
    j["refe_longitude"] = texto(*q, "LONGITUDE");
    return j;
}

} // namespace

// Builds the whole document in memory and returns it as text. The caller must have set
// vCodigoEmpresa and vSequencialRomaneio; Q_InserirViagemTrafegus and Q_Romaneio must exist
// already, as this method does not create them, and Q_Romaneio is read as it stands, without being
// opened here. Each row of Q_InserirViagemTrafegus becomes one entry of "viagem".
std::string TF_IntegracaoMonitoramentoViagens::DocumentoViagemTrafegus() {
    // Creates a query on first use and leaves one that is already set alone, so later documents
    // reuse it. consultasViagem_ owns the object; the Q_ member is a borrowed pointer, valid as
    // long as that entry stays in the list.
    auto garante = [&](db::Query*& q, std::string sql, const char* nome) {
        if (!q) {
            consultasViagem_.push_back(framework::ConsultaModulo(sql, nome));
            q = consultasViagem_.back().get();
        }
    };
    garante(Q_VeiculoTrafegus, kVeiculo, "Q_VeiculoTrafegus");
    garante(Q_MotoristaTrafegus, kMotorista, "Q_MotoristaTrafegus");
    garante(Q_OrigemEmpresaTrafegus, kOrigem, "Q_OrigemEmpresaTrafegus");
    garante(Q_LocalEntregaTrafegus, std::string(kLocaisColunas) + kLocaisEnderecoCortado + kLocaisResto,
            "Q_LocalEntregaTrafegus");
    garante(Q_ClienteUltimaEntregaTrafegus, std::string(kLocaisColunas) + kLocaisEnderecoSo + kLocaisResto,
            "Q_ClienteUltimaEntregaTrafegus");
    // The same statement serves two query objects: this one is bound again for every delivery
    // place, the next one without a customer for the destination.
    garante(Q_ConhecimentosTrafegus, kConhecimentos, "Q_ConhecimentosTrafegus");
    garante(Q_ConhecimentoUltimaEntregaTrafegus, kConhecimentos, "Q_ConhecimentoUltimaEntregaTrafegus");
    garante(Q_NFeConhecimentosTrafegus, kNFeConhecimento, "Q_NFeConhecimentosTrafegus");

    const int empresa = vCodigoEmpresa;
    const double romaneio = vSequencialRomaneio;
    // These six depend on the company and load alone and are opened once. The CT-e and NF-e
    // queries need a customer or a CT-e as well, so the lambda below opens them for each one.
    for (db::Query* q : {Q_InserirViagemTrafegus, Q_VeiculoTrafegus, Q_MotoristaTrafegus, Q_OrigemEmpresaTrafegus,
                         Q_LocalEntregaTrafegus, Q_ClienteUltimaEntregaTrafegus})
        abre(q, empresa, romaneio);

    // The CT-e of a customer (or, with 0, the first of the load) and their NF-e.
    auto conhecimentos = [&](db::Query* q, const core::Variant& cliente, bool soPrimeiro) {
        q->close();
        q->paramByName("CODIGO_EMPRESA").setAsInteger(empresa);
        q->paramByName("SEQUENCIAL_ROMANEIO").setAsFloat(romaneio);
        // A null customer makes the ":CODIGO_CLIENTE IS NULL" branch of kConhecimentos true, and
        // CT-e of any customer match.
        q->paramByName("CODIGO_CLIENTE").setValue(cliente);
        q->open();
        ordered_json lista = ordered_json::array();
        for (q->first(); !q->eof(); q->next()) {
            ordered_json ct;
            ct["vlco_numero"] = texto(*q, "NUMERO_DOCUMENTO");
            ct["vlco_valor"] = texto(*q, "VALOR_PRESTACAO_SERVICO_TOTAL");
            ct["notas_fiscais"] = ordered_json::array();
            // One query object is shared by all the CT-e: it is closed, bound and opened again for
            // each, and its rows are copied into the JSON before the next turn.
            db::Query* nf = Q_NFeConhecimentosTrafegus;
            nf->close();
            nf->paramByName("ID_CTE").setValue(q->fieldByName("ID_CTE").value());
            nf->paramByName("CODIGO_EMPRESA").setAsInteger(empresa);
            nf->paramByName("SEQUENCIAL_ROMANEIO").setAsFloat(romaneio);
            nf->open();
            for (nf->first(); !nf->eof(); nf->next())
                ct["notas_fiscais"].push_back({{"vnfi_numero", texto(*nf, "VNFI_NUMERO")},
                                               {"vnfi_pedido", texto(*nf, "VNFI_PEDIDO")},
                                               {"vnfi_valor", texto(*nf, "VNFI_VALOR")}});
            lista.push_back(ct);
            // The rows come sorted by the lowest loading order and then by ID_CTE, so stopping
            // here keeps the CT-e of the order with the lowest loading position.
            if (soPrimeiro) break;
        }
        return lista;
    };

    // Read once, so that the planned start and end of all the trips rest on the same instant.
    const core::DateTime agora = core::Clock::now();
    ordered_json viagens = ordered_json::array();
    for (Q_InserirViagemTrafegus->first(); !Q_InserirViagemTrafegus->eof(); Q_InserirViagemTrafegus->next()) {
        ordered_json v;
        v["viag_codigo_externo"] = texto(*Q_InserirViagemTrafegus, "VIAG_CODIGO_EXTERNO");
        v["viag_ttra_codigo"] = texto(*Q_InserirViagemTrafegus, "VIAG_TTRA_CODIGO");
        v["viag_pgpg_codigo"] = texto(*Q_InserirViagemTrafegus, "VIAG_PGPG_CODIGO");
        v["documento_transportador"] = texto(*Q_InserirViagemTrafegus, "DOCUMENTO_TRANSPORTADOR");
        char valor[64];
        // The value travels as text with two decimals, 1234.5 as "1234.50". The decimal separator
        // snprintf writes is that of the process's LC_NUMERIC locale.
        std::snprintf(valor, sizeof valor, "%.2f", Q_InserirViagemTrafegus->fieldByName("VIAG_VALOR_CARGA").asFloat());
        v["viag_valor_carga"] = valor;
        v["veiculos"] = ordered_json::array();
        // The vehicle, driver and place queries stay open between trips, so each walk starts with
        // first(); without it a second trip would find them at their end.
        for (Q_VeiculoTrafegus->first(); !Q_VeiculoTrafegus->eof(); Q_VeiculoTrafegus->next())
            v["veiculos"].push_back({{"placa", texto(*Q_VeiculoTrafegus, "PLACA")}});
        v["motoristas"] = ordered_json::array();
        for (Q_MotoristaTrafegus->first(); !Q_MotoristaTrafegus->eof(); Q_MotoristaTrafegus->next())
            v["motoristas"].push_back({{"cpf_moto", texto(*Q_MotoristaTrafegus, "CPF_MOTO")}});
        // A DateTime counts days, so 600.0 / 86400.0 is 600 seconds. Read at 08:00, the clock
        // gives a start at 08:10 and an end at 08:00 of the next day.
        v["viag_previsao_inicio"] = monitoramento::DataHoraIso(agora + 600.0 / 86400.0);
        v["viag_previsao_fim"] = monitoramento::DataHoraIso(agora + 1.0);
        Q_Romaneio->first();
        v["coordenadas"] = Q_Romaneio->isEmpty() ? std::string() : texto(*Q_Romaneio, "POLYLINE_ROTEIRIZADOR");
        ordered_json origem;
        const db::Query* o = Q_OrigemEmpresaTrafegus;
        // With no company row the origin keeps all its keys, filled with empty strings, instead of
        // reading fields of an empty result.
        const bool temOrigem = !o->isEmpty();
        auto oc = [&](const char* c) { return temOrigem ? texto(*o, c) : std::string(); };
        origem["vloc_descricao"] = oc("NOME_FANTASIA");
        origem["logradouro"] = oc("ENDERECO");
        origem["complemento"] = "";
        origem["cep"] = oc("CEP");
        origem["numero"] = oc("NUMERO");
        origem["bairro"] = oc("BAIRRO");
        origem["cida_descricao_ibge"] = oc("CIDADE");
        origem["sigla_estado"] = oc("UF");
        origem["pais"] = "";
        origem["refe_latitude"] = oc("REFE_LATITUDE");
        origem["refe_longitude"] = oc("REFE_LONGITUDE");
        v["origem"] = origem;
        v["locais"] = ordered_json::array();
        for (Q_LocalEntregaTrafegus->first(); !Q_LocalEntregaTrafegus->eof(); Q_LocalEntregaTrafegus->next()) {
            ordered_json l = local(Q_LocalEntregaTrafegus);
            // The filter is the customer and not the place, so two places of one customer both
            // list that customer's CT-e.
            ordered_json cts = conhecimentos(Q_ConhecimentosTrafegus,
                                             Q_LocalEntregaTrafegus->fieldByName("CODIGO_CLIENTE").value(), false);
            // A place without an authorised CT-e goes out without the key, not with an empty list.
            if (!cts.empty()) l["conhecimentos"] = cts;
            v["locais"].push_back(l);
        }
        // Starts as an object so that a load with no place and no CT-e sends {} and not null.
        ordered_json destino = ordered_json::object();
        // The row with the lowest loading order. This query has the same filter and order as the
        // one for "locais", so the destination is listed there too.
        Q_ClienteUltimaEntregaTrafegus->first();
        if (!Q_ClienteUltimaEntregaTrafegus->isEmpty()) destino = local(Q_ClienteUltimaEntregaTrafegus);
        // The CT-e is looked up for the whole load, independent of the destination's customer, and
        // at most one is taken.
        ordered_json ultimo = conhecimentos(Q_ConhecimentoUltimaEntregaTrafegus, core::Variant(), true);
        if (!ultimo.empty()) destino["conhecimentos"] = ultimo;
        v["destino"] = destino;
        viagens.push_back(v);
    }
    // The indent of 2 is part of the text sent. With its default settings dump throws on a string
    // that is not valid UTF-8.
    return ordered_json{{"viagem", viagens}}.dump(2);
}

// Prepares the call and the rule that judges its reply, then leaves the exchange to
// ExecutaRecurso. The document is built beforehand, so the queries of the load run before any
// request.
bool TF_IntegracaoMonitoramentoViagens::InserirViagem(double AIdAPI, const std::string& ARecurso) {
    static const monitoramento::OperacaoRecurso kInserir = {
        "InserirViagem", 'T', "InserirViagem", "POST", monitoramento::Endereco::Recurso, "enviarViagem",
        monitoramento::Estilo::A, "VELTA_VEN.ROMANEIO.ID_VIAGEM_TRAFEGUS"};
    const std::string romaneio = TextoRomaneio();
    Chamada c;
    c.linhaInicial = "Enviando Viagem";
    c.corpo = DocumentoViagemTrafegus();
    c.pendente = "InserirViagem Romaneio: " + romaneio;
    c.linhaFalha = "Atenção! Falha no Envio de Viagem - ";
    c.linhaFalhaFim = ", verique no console de integração";
    // Set by the avalia lambda through a reference. That lambda captures the locals of this method
    // by reference and so must not be run after the method has returned.
    bool inserida = false;
    c.avalia = [&](int, const std::string& resposta) {
        // With exceptions turned off, a reply that is not JSON gives a discarded value;
        // is_object() is then false and the reply falls through to the failure case below.
        const auto j = ordered_json::parse(resposta, nullptr, false);
        const bool temErro = j.is_object() && j.contains("error") && j["error"].is_array();
        // The trip code decides first: a reply with both "cod_viagem" and an "error" list counts
        // as inserted.
        const std::string codigo = getCamposJsonString(resposta, "cod_viagem");
        Desfecho d{.identificador = "InserirViagem Romaneio: " + romaneio, .chave = romaneio};
        if (!codigo.empty()) {
            d.tipo = Desfecho::Sucesso;
            d.atualizacao = "UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 1, ID_VIAGEM_TRAFEGUS = :ID "
                            " WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO";
            d.valores = {{"ID", core::Variant(codigo)}, {"ROMANEIO", core::Variant(vSequencialRomaneio)}};
            d.idProvedor = codigo;
            d.linha = "Viagem enviado com sucesso!";
            inserida = true;
        } else if (temErro) {
            // A list of errors from the provider is a warning with the list itself as its text,
            // while a reply with neither code nor list is a failure. Only the warning sets vErro
            // here.
            d.tipo = Desfecho::Aviso;
            d.linha = j["error"].dump();
            d.cor = ui::clRed;
            d.statusLog = 999;
            vErro = true;
        } else {
            d.tipo = Desfecho::Falha;
        }
        return d;
    };
    const bool r = ExecutaRecurso(kInserir, AIdAPI, ARecurso, c);
    // Both conditions are needed: a true result of ExecutaRecurso does not by itself tell that the
    // reply brought a trip code.
    if (r && inserida) vViagemFaturada = true;
    return r;
}
