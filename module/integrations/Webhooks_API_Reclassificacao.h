#pragma once
// TReclassificacao: the reclassification webhook. It reads a reclassification
// of products from the database (production tables "OP", incoming invoices
// with product receptions "NF", shipped boxes of a load "FAT", boning
// weighings "EP") and posts it to the API "VortalixWebhooks", resource
// "Reclassificacao", through a webhook connection of its own (TConexao).
//
// The caller creates it for one call and frees it afterwards:
//
//   TReclassificacao r;
//   const std::string resultado = r.Post_Reclassificacao(romaneio, "D", "FAT", "N");
//   if (resultado != "OK") ... an error ...
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "db/query.h"

class TReclassificacao {
public:
    TReclassificacao();
    ~TReclassificacao();
    TReclassificacao(const TReclassificacao&) = delete;
    TReclassificacao& operator=(const TReclassificacao&) = delete;

    // Posts the reclassification AId_Reclassificacao of the kind
    // ATipoReclassificacao as the operation AOperacao (first letter "I", "U"
    // or "D"; it names the log's operation word, the request is always a
    // POST). "OK" when the resource is not registered, when there is no
    // document or when the receiver answered "OK"; the reply when
    // AJsonRetorno is not "N"; else the error text. A failure to connect or
    // in the registry lookup is raised.
    std::string Post_Reclassificacao(const std::string& AId_Reclassificacao, const std::string& AOperacao,
                                     const std::string& ATipoReclassificacao, const std::string& AJsonRetorno);

    // The document and the items of a reclassification, on the module's
    // connection, with the parameters set (not opened).
    std::unique_ptr<db::Query> Reclassificacao;      // "codigo_empresa", "data", "documento"
    std::unique_ptr<db::Query> TItemReclassificacao; // origin, destination, quantity, weight

    // The message sent for the open queries: head, "dados" = the document's
    // first row with "itens" = every item row.
    static nlohmann::ordered_json MontaMensagem(db::DataSet& documento, db::DataSet& itens, const std::string& operacao,
                                                const std::string& id);
    // One row as an object, member per column (lower-case name) in column
    // order: texts as strings (Null as ""), numbers as numbers, date-times as
    // "yyyy-mm-dd hh:nn:ss", dates as "yyyy-mm-dd", other Nulls as null.
    static nlohmann::ordered_json LinhaJson(const db::DataSet& d);
};
