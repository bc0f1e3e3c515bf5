// What the e-document screen's roads need of the demo beyond the documents
// themselves (called by gerar once every document exists):
//   - on the closed incoming invoices of the second company, its last own
//     NF-e back in typing (for "Envia") and its first in processing (for
//     "Resolve"); notes with correction letters are left authorised;
//   - the first company's EPEC notes with the outgoing invoice they were
//     issued from, its item and its receivable (what "Resolver" of the EPEC
//     list rebuilds them from), and the EPEC control's interval;
//   - the shipping lists 9101 and 9102 themselves (company, day, vehicle,
//     carrier) and the gross weights of their invoices;
//   - the commitment term of the first company: a document model listing the
//     notes of the shipping lists it is printed with;
//   - the second trip subcontracted to the second carrier, with the freight
//     letter of its authorised CT-e and a fuelling order;
//   - the insurer 2 of the CT-e's insurance rows with its web-service row, and
//     the insurance of the second trip's authorised CT-e still to register;
//   - the first trip's first CT-e on the outgoing note of the company's first
//     shipping list, for the list's trip tab;
//   - an edible product on the company's first authorised outgoing NF-e, for
//     its sanitary certificate;
//   - the invoicing e-mail of every supplier, customer, CT-e party and
//     NF-e recipient;
//   - the carriers' declaration reads the lines of its list where the print
//     writes them (the text column of the IN-list table);
//   - the authorisation protocol of every own authorised NF-e that has none.
// Nothing is drawn at random.
#include <string>

#include "core/datetime.h"
#include "suitedb/demo/generator.h"

namespace suitedb::demo {

namespace {

using core::Variant;
using db::sqlite::Session;

// The own NF-e of the company's closed incoming invoices without correction
// letters: the last one (`funcao` MAX) or the first (MIN).
Variant nfeDeEntradaFechada(Session& s, int empresa, const char* funcao) {
    return s.selectValue(std::string("SELECT ") + funcao +
                             "(F.ID_NOTA_FISCAL) FROM VELTA_MAT.NOTA_ENTRADA N JOIN VELTA_NFE.NOTA_FISCAL F "
                             "ON F.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL WHERE N.CODIGO_EMPRESA = :1 AND N.SITUACAO = 'F' "
                             "AND F.EMITENTE = 1 AND F.SITUACAO = 'A' AND NOT EXISTS (SELECT 1 FROM "
                             "VELTA_NFE.NOTA_FISCAL_CCE C WHERE C.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL)",
                         {Variant(empresa)});
}

// The note as it stood before its send: no protocol, authorisation or authorised XML.
void voltaParaAntesDoEnvio(Session& s, const Variant& id, const char* situacao) {
    s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = :1, NUMERO_PROTOCOLO = NULL, "
              "DATA_AUTORIZACAO = NULL, ARQUIVO_NFE = NULL, XML_DESTINATARIO = NULL, NUMERO_LOTE = NULL "
              "WHERE ID_NOTA_FISCAL = :2",
              {Variant(std::string(situacao)), id});
}

const char* const kTermoCompromisso = R"(<?xml version="1.0"?>
<report-template version="1" source="NOTAS" title="Termo de Compromisso">
  <page paper="A4" orientation="portrait" left="15" top="15" right="15" bottom="15"/>
  <band kind="page-header" height="24">
    <label left="0" top="0" width="180" height="8" caption="Termo de Compromisso de Entrega" size="13" bold="true"/>
    <label left="0" top="10" width="180" height="10" caption="O transportador se compromete a entregar as notas abaixo nas condições em que as recebeu." size="9"/>
    <shape left="0" top="22" width="180" height="1" kind="horizontal-line"/>
  </band>
  <band kind="detail" height="5">
    <field left="0" top="0" width="25" height="5" column="SEQUENCIAL_ROMANEIO"/>
    <field left="28" top="0" width="25" height="5" column="NOTA_SAIDA"/>
    <field left="56" top="0" width="95" height="5" column="CHAVE_ACESSO"/>
    <field left="154" top="0" width="26" height="5" column="PESO_BRUTO" align="right"/>
  </band>
  <band kind="page-footer" height="6">
    <system left="130" top="0" width="50" height="5" data="page-of-count" text="Página " align="right"/>
  </band>
</report-template>
)";

} // namespace

void prepararDocumentosEDoc(Session& s, Contexto& c, const Opcoes& opcoes) {
    if (c.empresas.empty()) return;
    const int empresa = c.empresas.front();
    const double dia = opcoes.dataBase > 0 ? opcoes.dataBase : core::Clock::today();

    // "Envia" and "Resolve" on invoices of the list, of the second company
    // (the first keeps its authorised notes for the outputs and events).
    if (c.empresas.size() > 1) {
        const Variant d = nfeDeEntradaFechada(s, c.empresas[1], "MAX");
        const Variant p = nfeDeEntradaFechada(s, c.empresas[1], "MIN");
        if (!d.isNull()) voltaParaAntesDoEnvio(s, d, "D");
        if (!p.isNull() && p.toString() != d.toString()) voltaParaAntesDoEnvio(s, p, "P");
    }

    // The EPEC control of the first company, on, with its interval (ten
    // minutes): its pending EPEC notes put the banner up.
    s.execute("UPDATE VELTA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 1, CONTROLE_EPEC_INTERVALO = 10\n"
              " WHERE CODIGO_EMPRESA = :1",
              {Variant(empresa)});
    // Each EPEC note's outgoing invoice with its item, of the first product.
    const Variant produto = s.selectValue("SELECT MIN(SEQUENCIAL_PRODUTO) FROM VELTA_VEN.PRODUTO");
    const auto epec = s.query("SELECT F.ID_NOTA_FISCAL, F.NUMERO_DOCUMENTO, F.DATA_EMISSAO, F.VALOR_TOTAL, "
                              "I.QUANTIDADE, I.VALOR_UNITARIO, C.CODIGO_CLIENTE FROM VELTA_NFE.NOTA_FISCAL F "
                              "JOIN VELTA_NFE.ITEM_NOTA I ON I.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL AND I.NUMERO_ITEM = 1 "
                              "LEFT JOIN VELTA_FIN.CLIENTE C ON C.ID_ENTIDADE = F.ID_ENTIDADE_DEST "
                              "WHERE F.CODIGO_EMPRESA = :1 AND F.FORMA_EMISSAO = 4 AND F.ORIGEM = 'F' "
                              "AND F.SEQUENCIAL_NOTA IS NULL ORDER BY F.ID_NOTA_FISCAL",
                              {Variant(empresa)});
    for (const auto& n : epec.rows) {
        const long long notaSaida = s.nextVal("VELTA_MAT.SQ_NOTA_SAIDA");
        const Variant cliente = n[6].isNull() ? Variant(c.clientes.empty() ? 0LL : c.clientes.front()) : n[6];
        s.execute("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                  "DATA_SAIDA, CODIGO_CLIENTE, SITUACAO, VALOR_TOTAL, ID_NOTA_FISCAL) "
                  "VALUES (:1, :2, :3, '1', :4, :5, 'I', :6, :7)",
                  {Variant(notaSaida), Variant(empresa), n[1], n[2], cliente, n[3], n[0]});
        if (!produto.isNull())
            s.execute("INSERT INTO VELTA_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA, "
                      "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, VALOR_UNITARIO, VALOR_TOTAL) "
                      "VALUES (:1, :2, :3, :4, :4, :5, :6)",
                      {Variant(s.nextVal("VELTA_VEN.SQ_ITEM_SAIDA_PRODUTO")), Variant(notaSaida), produto, n[4],
                       n[5], n[3]});
        s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = :1 WHERE ID_NOTA_FISCAL = :2",
                  {Variant(notaSaida), n[0]});
        // Its receivable, collected like the demo's others.
        gravarTituloDaNota(s, Variant(empresa), cliente, n[1].toString() + "/1", n[2], Variant::dateTime(dia + 28),
                           n[3].toDouble(), notaSaida);
    }

    // The shipping lists 9101 and 9102: the company's first vehicle, the lists' carrier.
    const Variant veiculo =
        s.selectValue("SELECT MIN(CODIGO_EQUIPAMENTO) FROM VELTA_FRO.EQUIPAMENTO WHERE CODIGO_EMPRESA = :1",
                      {Variant(empresa)});
    const Variant transportadora = c.transportadoras.empty() ? Variant() : Variant(c.transportadoras.front());
    for (long long romaneio : {9101LL, 9102LL}) {
        s.execute("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO, CODIGO_VEICULO, "
                  "SEQUENCIAL_TRANSPORTADORA, SITUACAO, DISTRIBUIR) SELECT :1, :2, :3, :4, :5, 'A', "
                  "CASE WHEN :1 = 9102 THEN 'C' END FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM VELTA_VEN.ROMANEIO "
                  "WHERE SEQUENCIAL_ROMANEIO = :1)",
                  {Variant(romaneio), Variant(empresa), Variant::dateTime(dia - 1), veiculo, transportadora});
        // Each invoice weighs its item's kilograms and its boxes.
        s.execute("UPDATE VELTA_MAT.NOTA_SAIDA SET PESO_BRUTO = (SELECT NVL(SUM(I.QUANTIDADE), 0) * 1.02 FROM "
                  "VELTA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = VELTA_MAT.NOTA_SAIDA.ID_NOTA_FISCAL) WHERE "
                  "PESO_BRUTO IS NULL AND SEQUENCIAL_PEDIDO IN (SELECT SEQUENCIAL_PEDIDO FROM VELTA_VEN.PEDIDO WHERE "
                  "SEQUENCIAL_ROMANEIO = :1)",
                  {Variant(romaneio)});
    }

    // The commitment term: the notes of the shipping lists of its parameter (one per line).
    const std::string termo = kTermoCompromisso;
    const Variant pasta = s.selectValue("SELECT MIN(ID_GRUPO_DOCUMENTO_PASTA) FROM VELTA.GRUPO_DOCUMENTO_PASTA");
    const Variant modelo = s.selectValue("SELECT NVL(MAX(ID_MODELO_DOCUMENTO), 0) + 1 FROM VELTA.MODELO_DOCUMENTO");
    s.execute("INSERT INTO VELTA.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, MODELO, "
              "ID_GRUPO_DOCUMENTO_PASTA) VALUES (:1, 'Termo de compromisso de entrega', 'R', :2, :3)",
              {modelo, Variant(core::Bytes(termo.begin(), termo.end())), pasta});
    s.execute("INSERT INTO VELTA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, "
              "COMANDO_SQL) VALUES ((SELECT NVL(MAX(ID_MODELO_DOCUMENTO_QUERY), 0) + 1 FROM "
              "VELTA.MODELO_DOCUMENTO_QUERY), :1, 'NOTAS', 'SELECT V.SEQUENCIAL_ROMANEIO, V.NOTA_SAIDA, "
              "V.CHAVE_ACESSO, V.PESO_BRUTO FROM VELTA_VEN.V_NOTAS_ROMANEIO V WHERE INSTR(CHR(13) || CHR(10) || "
              ":SEQUENCIAL_ROMANEIO || CHR(13) || CHR(10), CHR(13) || CHR(10) || V.SEQUENCIAL_ROMANEIO || CHR(13) || "
              "CHR(10)) > 0 ORDER BY V.SEQUENCIAL_ROMANEIO, V.NOTA_SAIDA')",
              {modelo});
    s.execute("INSERT INTO VELTA.MODELO_DOCUMENTO_PARAMETRO (ID_MODELO_DOCUMENTO, NOME, LABEL, TIPO, TAMANHO, ORDEM) "
              "VALUES (:1, 'SEQUENCIAL_ROMANEIO', 'Romaneios', 'Caracter', 200, 1)",
              {modelo});
    s.execute("UPDATE VELTA_VEN.PARAMETROS SET ID_DOCUMENTO_TERMO_COMPROMISSO = :1 WHERE CODIGO_EMPRESA = :2",
              {modelo, Variant(empresa)});

    // The second trip is subcontracted to the second carrier: the freight
    // letter of its authorised CT-e and the fuelling order of the trip.
    const Variant subcontratado =
        c.transportadoras.size() < 2
            ? Variant()
            : s.selectValue("SELECT T.ID_ENTIDADE FROM VELTA_VEN.TRANSPORTADORA T JOIN VELTA_VEN.ENTIDADE E ON "
                            "E.ID_ENTIDADE = T.ID_ENTIDADE WHERE T.SEQUENCIAL_TRANSPORTADORA = :1 AND NOT EXISTS "
                            "(SELECT 1 FROM VELTA_FIS.EMPRESA EM WHERE EM.CGC = E.CPF_CNPJ)",
                            {Variant(c.transportadoras[1])});
    const auto autorizado = s.query("SELECT C.ID_CTE, C.VALOR_TOTAL_SERVICO FROM VELTA_FIS.CTE C JOIN "
                                    "VELTA_FIS.CTE_VIAGEM_PEDIDO VP ON VP.ID_CTE = C.ID_CTE WHERE VP.ID_CTE_VIAGEM = 2 "
                                    "AND C.SITUACAO = 'A' AND C.ESPECIE = 'CTe' ORDER BY C.ID_CTE");
    if (!subcontratado.isNull() && !autorizado.rows.empty()) {
        s.execute("UPDATE VELTA_FIS.CTE_VIAGEM SET SUBCONTRATACAO = 1, SUBCONTRATADO_ID_ENTIDADE = :1 "
                  "WHERE ID_CTE_VIAGEM = 2",
                  {subcontratado});
        const double frete = autorizado.rows[0][1].toDouble() * 0.8;
        s.execute("INSERT INTO VELTA_FIS.CTE_CARTA_FRETE (ID_CTE_CARTA_FRETE, ID_CTE, NUMERO_CARTA, VALOR_FRETE, "
                  "VALOR_ADIANTAMENTO, TOTAL_SUBCONTRATACAO, VALOR_SUBCONTRATACAO, SUBCONTRATADO_ADIANTAMENTO, "
                  "QUANTIDADE_ENTREGUE, PERCENTUAL_TOLERANCIA, TIPO_TOLERANCIA, OUTROS_DESCONTOS) "
                  "VALUES (:1, :2, 1, :3, :4, :3, :3, :4, 0, 0.5, 1, 0)",
                  {s.selectValue("SELECT NVL(MAX(ID_CTE_CARTA_FRETE), 0) + 1 FROM VELTA_FIS.CTE_CARTA_FRETE"),
                   autorizado.rows[0][0], Variant(frete),
                   Variant(frete * 0.3)});
        s.execute("INSERT INTO VELTA_FIS.CTE_VIAGEM_ABASTECIMENTO (ID_CTE_VIAGEM_ABASTECIMENTO, ID_CTE_VIAGEM, POSTO, "
                  "LITROS, VALOR, CODIGO_ORDEM_ABASTECIMENTO, CIDADE_POSTO, UF_POSTO, PLACA, COMBUSTIVEL, "
                  "COMPLETAR_TANQUE, GERENTE) SELECT :1, 2, 'POSTO RODOVIA DEMO', 320, 1894.40, 1, E.CIDADE, E.UF, "
                  "'QXA1B23', 'OLEO DIESEL S10', 0, 'MARCOS ANTUNES' FROM VELTA_FIS.EMPRESA E WHERE "
                  "E.CODIGO_EMPRESA = :2",
                  {s.selectValue("SELECT NVL(MAX(ID_CTE_VIAGEM_ABASTECIMENTO), 0) + 1 FROM "
                                 "VELTA_FIS.CTE_VIAGEM_ABASTECIMENTO"),
                   Variant(empresa)});
    }

    // The insurer (2; 1 is left to the tests of the insurer's service) of the CT-e's insurance rows, registering through its web service.
    s.execute("INSERT INTO VELTA_FIS.SEGURADORA (ID_SEGURADORA, NOME, CNPJ, BO_ENVIAR_AVERBACAO_PENDENTE, "
              "NUMERO_DIA_ENVIO) SELECT 2, 'SEGURADORA DEMO', '61.198.164/0001-60', 1, 30 FROM DUAL WHERE NOT EXISTS "
              "(SELECT 1 FROM VELTA_FIS.SEGURADORA WHERE ID_SEGURADORA = 2)");
    s.execute("INSERT INTO VELTA_FIS.SEGURADORA_WEB_SERVICE (ID_SEGURADORA, UTILIZA_WEB_SERVICE, USUARIO_WEB_SERVICE, "
              "CODIGO_ATM) SELECT 2, 1, 'demo-averbacao', '00000001' FROM DUAL WHERE NOT EXISTS "
              "(SELECT 1 FROM VELTA_FIS.SEGURADORA_WEB_SERVICE WHERE ID_SEGURADORA = 2)");
    s.execute("UPDATE VELTA_FIS.CTE_SEGURO SET ID_SEGURADORA = 2 WHERE ID_SEGURADORA IS NULL AND "
              "SEGURADORA = 'SEGURADORA DEMO'");
    // The cargo insurance of the second trip's authorised CT-e is still to be
    // registered (the insurer was out of reach when it was authorised): "Averbar
    // Seguro" registers it.
    if (!autorizado.rows.empty())
        s.execute("UPDATE VELTA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P', NUMERO_AVERBACAO = NULL WHERE ID_CTE = :1",
                  {autorizado.rows[0][0]});

    // The first trip's first CT-e carries the outgoing note of the company's
    // first shipping list (the one below the lists set up above): the list's
    // trip tab shows that trip.
    s.execute("UPDATE VELTA_FIS.CTE_VIAGEM_PEDIDO SET SEQUENCIAL_NOTA_SAIDA = (SELECT MIN(V.SEQUENCIAL_NOTA_SAIDA) "
              "FROM VELTA_VEN.V_NOTAS_ROMANEIO V WHERE V.SEQUENCIAL_ROMANEIO = (SELECT MIN(R.SEQUENCIAL_ROMANEIO) FROM "
              "VELTA_VEN.ROMANEIO R WHERE R.CODIGO_EMPRESA = :1 AND R.SEQUENCIAL_ROMANEIO < 9000)) WHERE "
              "SEQUENCIAL_NOTA_SAIDA IS NULL AND ID_CTE = (SELECT MIN(C.ID_CTE) FROM VELTA_FIS.CTE C JOIN "
              "VELTA_FIS.CTE_VIAGEM_PEDIDO VP ON VP.ID_CTE = C.ID_CTE WHERE VP.ID_CTE_VIAGEM = 1 AND C.CODIGO_EMPRESA = :1)",
              {Variant(empresa)});

    // A sanitary certificate: the meat of the company's first authorised
    // outgoing NF-e is edible and its invoice lists it with brand and weight.
    s.execute("UPDATE VELTA_VEN.PRODUTO SET COMESTIVEL = 1 WHERE CODIGO_PRODUTO = 'PB200'");
    const auto carne = s.query("SELECT S.SEQUENCIAL_NOTA_SAIDA, I.QUANTIDADE, I.VALOR_UNITARIO, I.VALOR_TOTAL FROM "
                               "VELTA_NFE.NOTA_FISCAL F JOIN VELTA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_NOTA_SAIDA = "
                               "F.SEQUENCIAL_NOTA JOIN VELTA_NFE.ITEM_NOTA I ON I.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL AND "
                               "I.NUMERO_ITEM = 1 WHERE F.CODIGO_EMPRESA = :1 AND F.ORIGEM = 'A' AND F.SITUACAO = 'A' "
                               "AND F.ESPECIE = 'NFE' AND S.SITUACAO = 'I' AND NOT EXISTS (SELECT 1 FROM "
                               "VELTA_MAT.ITEM_NOTA_SERVICO X WHERE X.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA) "
                               "ORDER BY F.ID_NOTA_FISCAL",
                               {Variant(empresa)});
    if (!carne.rows.empty())
        s.execute("INSERT INTO VELTA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, "
                  "DESCRICAO, CODIGO_PRODUTO, CODIGO_UNIDADE_MEDIDA, MARCA, QUANTIDADE, PESO, VALOR_UNITARIO, "
                  "VALOR_TOTAL) VALUES ((SELECT NVL(MAX(SEQUENCIAL_ITEM_NOTA_SERVICO), 0) + 1 FROM "
                  "VELTA_MAT.ITEM_NOTA_SERVICO), :1, 'PICANHA BOVINA RESFRIADA', 'PB200', 'KG', 'VELTA CARNES', :2, "
                  ":2, :3, :4)",
                  {carne.rows[0][0], carne.rows[0][1], carne.rows[0][2], carne.rows[0][3]});

    // The invoicing e-mail ('FA', the kind the NF-e, CT-e and correction-letter
    // e-mails read) of every supplier, customer, CT-e party and NF-e recipient without one.
    s.execute("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
              "SELECT VELTA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, X.ID_ENTIDADE, 'FA', 'faturamento' || X.ID_ENTIDADE || "
              "'@clientes.demo.test' FROM (SELECT ID_ENTIDADE FROM VELTA_MAT.FORNECEDOR UNION SELECT ID_ENTIDADE "
              "FROM VELTA_FIN.CLIENTE UNION SELECT ID_REMETENTE FROM VELTA_FIS.CTE UNION SELECT ID_DESTINATARIO FROM "
              "VELTA_FIS.CTE UNION SELECT ID_ENTIDADE_DEST FROM VELTA_NFE.NOTA_FISCAL WHERE EMITENTE = 1) X WHERE "
              "X.ID_ENTIDADE IS NOT NULL AND EXISTS (SELECT 1 FROM VELTA_VEN.ENTIDADE E WHERE E.ID_ENTIDADE = "
              "X.ID_ENTIDADE) AND NOT EXISTS (SELECT 1 FROM VELTA_VEN.ENTIDADE_EMAIL M WHERE M.ID_ENTIDADE = "
              "X.ID_ENTIDADE AND M.TIPO_MAIL = 'FA') ORDER BY X.ID_ENTIDADE");

    // Every own NF-e authorised (or cancelled after it) carries the protocol of
    // its authorisation, in the note's one protocol column, with its date.
    for (const auto& n : s.query("SELECT ID_NOTA_FISCAL FROM VELTA_NFE.NOTA_FISCAL WHERE NVL(EMITENTE, 1) = 1 AND "
                                 "ESPECIE = 'NFE' AND SITUACAO IN ('A', 'C') AND NUMERO_PROTOCOLO IS NULL "
                                 "ORDER BY ID_NOTA_FISCAL")
                             .rows)
        s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET NUMERO_PROTOCOLO = :1, "
                  "DATA_AUTORIZACAO = NVL(DATA_AUTORIZACAO, DATA_EMISSAO) WHERE ID_NOTA_FISCAL = :2",
                  {Variant(std::to_string(135000000000000LL + n[0].toInt64())), n[0]});

    // The carriers' declaration: its list's lines are text.
    s.execute("UPDATE VELTA.MODELO_DOCUMENTO_QUERY SET COMANDO_SQL = 'SELECT RAZAO_SOCIAL FROM "
              "VELTA_VEN.TRANSPORTADORA WHERE TO_CHAR(SEQUENCIAL_TRANSPORTADORA) IN (SELECT TRIM(CARACTER) FROM "
              "VELTA.CLAUSULA_IN WHERE CHAVE = 1)' WHERE NOME = 'TRANSPORTADORAS'");
}

} // namespace suitedb::demo
