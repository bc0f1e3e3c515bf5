// The demo's shipping lists: two lists of the first company (9101 and 9102),
// each with three orders billed as outgoing NF-e in typing, carried by the
// first carrier, which takes the carrier e-mail; the first customer of the
// lists asks for the expedition file in a ";" layout, with the scanner reads
// of its notes, and the company has the templates of both e-mails. Nothing is
// drawn at random. A livestock purchase order with a closed settlement holds
// two of the company's incoming notes.
#include <string>

#include "core/datetime.h"
#include "core/round.h"
#include "suitedb/demo/generator.h"
#include "suitedb/documentos.h"

namespace suitedb::demo {

// All writes go through one session and lean on rows already in the base, among them a receivable
// with bank, account and kind of collection, which gravarTituloDaNota copies. Without one the
// notes are still written, but get no receivable. Parent rows come before the rows that name them,
// so the blocks cannot be moved freely.
void gerarRomaneios(db::sqlite::Session& s, Contexto& c, const Opcoes& opcoes) {
    using core::Variant;
    // The loop over the lists gives each of its six notes a customer of its own, c.clientes[0] to
    // c.clientes[5], so fewer would read past the end. The test stands before the first write.
    if (c.empresas.empty() || c.clientes.size() < 6 || c.transportadoras.empty()) return;
    const int empresa = c.empresas.front();
    const long long transportadora = c.transportadoras.front();
    // The dates below are offsets in days from this one, so a given dataBase yields the same dates
    // whenever it runs; zero or less means today.
    const double dia = opcoes.dataBase > 0 ? opcoes.dataBase : core::Clock::today();

    // The templates: the carrier's (process 3) and the expedition file's (process 7).
    s.execute("INSERT INTO VELTA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
              "SELECT 7, 'Arquivo da Expedição', 'expedicao@demo.velta.test' FROM DUAL WHERE NOT EXISTS "
              "(SELECT 1 FROM VELTA.PROCESSO_NOTIFICACAO WHERE ID_PROCESSO_NOTIFICACAO = 7)");
    const long long textoTransp = s.nextVal("VELTA.SQ_AUTO_TEXTO");
    s.execute("INSERT INTO VELTA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) VALUES "
              "(:1, 7, 'Romaneio <SEQUENCIAL_ROMANEIO> - <RAZAO_SOCIAL_EMPRESA>', "
              "'Prezados <RAZAO_SOCIAL_TRANSPORTADORA>, seguem as notas do romaneio <SEQUENCIAL_ROMANEIO>:' || "
              "CHR(13) || CHR(10) || '<LISTA_DADOS_NOTAS>')",
              {Variant(textoTransp)});
    const long long textoExp = s.nextVal("VELTA.SQ_AUTO_TEXTO");
    s.execute("INSERT INTO VELTA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) VALUES "
              "(:1, 7, 'Arquivo de expedição do pedido <NUMERO_PEDIDO>', "
              "'Segue em anexo o arquivo de expedição do pedido <NUMERO_PEDIDO>.')",
              {Variant(textoExp)});
    s.execute("UPDATE VELTA_VEN.PARAMETROS SET ID_AUTO_TEXTO_EXPED_FAT_EMAIL = :1 WHERE CODIGO_EMPRESA = :2",
              {Variant(textoExp), Variant(empresa)});
    s.execute("UPDATE VELTA_FIS.EMPRESA SET MAIL_FATURAMENTO_SAIDA = 'faturamento@demo.velta.test' "
              "WHERE CODIGO_EMPRESA = :1",
              {Variant(empresa)});
    s.execute("UPDATE VELTA_VEN.TRANSPORTADORA SET ENVIAR_EMAIL_TRANSPORTADORA = 1, ID_AUTO_TEXTO = :1 "
              "WHERE SEQUENCIAL_TRANSPORTADORA = :2",
              {Variant(textoTransp), Variant(transportadora)});
    // The address hangs on the carrier's entity, so ID_ENTIDADE is read from the carrier's row in
    // the same statement; a number that matches no carrier inserts nothing.
    s.execute("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
              "SELECT VELTA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, ID_ENTIDADE, 'CO', 'logistica@transportadora.demo.test' "
              "FROM VELTA_VEN.TRANSPORTADORA WHERE SEQUENCIAL_TRANSPORTADORA = :1",
              {Variant(transportadora)});

    // The expedition layout of the first customer: note, order, batch, weight.
    const long long layout = s.nextVal("VELTA_VEN.SQ_LAYOUT_ARQUIVO_EXP_REC");
    s.execute("INSERT INTO VELTA_VEN.LAYOUT_ARQUIVO_EXP_REC (ID_LAYOUT_ARQUIVO_EXP_REC, DESCRICAO, ATIVO, EXPEDICAO, "
              "FORMATO) VALUES (:1, 'EXPEDICAO POR LEITORA', 1, 1, 'P')",
              {Variant(layout)});
    int ordem = 0;
    // The order of this list is the order of the columns: ++ordem numbers the fields 1 to 5 as
    // they come, so field 10 gets ORDEM 4.
    for (const auto& [campo, formato] : std::initializer_list<std::pair<int, const char*>>{
             {1, "999999"}, {5, "999999"}, {8, "XXXXXXXXXX"}, {10, "99990,000"}, {11, "dd/mm/yyyy"}})
        s.execute("INSERT INTO VELTA_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, ID_LAYOUT_ARQUIVO_EXP_REC, "
                  "ID_EXP_EXPEDICAO_CAMPOS, ORDEM, FORMATO) VALUES (VELTA_VEN.SQ_LAYOUT_EXP_REC_CAMPOS.NEXTVAL, :1, :2, "
                  ":3, :4)",
                  {Variant(layout), Variant(campo), Variant(++ordem), Variant(formato)});
    // It has to be c.clientes[0]: the loop gives this customer the note with n == 0, the only one
    // that receives scanner reads.
    s.execute("UPDATE VELTA_FIN.CLIENTE SET ENVIAR_ARQUIVO_EXPEDICAO_EMAIL = 1, ID_LAYOUT_ARQUIVO_EXP_REC = :1 "
              "WHERE CODIGO_CLIENTE = :2",
              {Variant(layout), Variant(c.clientes[0])});

    // The LEFT JOIN keeps the company's row when its state is not in ESTADO; NVL then supplies 35,
    // the same code used below when the company itself is not found.
    const auto emissor = s.query("SELECT E.CGC, NVL(UF.CODIGO_ORGAO_SEFAZ, 35) FROM VELTA_FIS.EMPRESA E "
                                 "LEFT JOIN VELTA_MAT.ESTADO UF ON UF.UF = E.UF WHERE E.CODIGO_EMPRESA = :1",
                                 {Variant(empresa)});
    const std::string cnpj = emissor.rows.empty() ? std::string() : emissor.rows[0][0].toString();
    const int codigoUf = emissor.rows.empty() ? 35 : emissor.rows[0][1].toInt();
    const auto hoje = core::decodeDate(dia);
    // A livestock purchase order (9201) whose closed settlement holds two of
    // the company's incoming notes with NF-e.
    s.execute("INSERT INTO VELTA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, DATA_ACERTO, ENCERRADO) "
              "VALUES (:1, 9201, :2, :3, 1)",
              {Variant(s.nextVal("VELTA_PEC.SQ_ACERTO") + 9000), Variant(empresa), Variant::dateTime(dia - 2)});
    // The settlement's id was built inside the parameter list and not kept, so it is read back;
    // with a rising sequence MAX picks the row just written even if order 9201 already had one.
    const auto acertoId = s.selectValue("SELECT MAX(ID_ACERTO) FROM VELTA_PEC.ACERTO WHERE ID_ORDEM_COMPRA_GADO = 9201");
    const auto entradas = s.query("SELECT SEQUENCIAL_NOTA_ENTRADA FROM VELTA_MAT.NOTA_ENTRADA "
                                  "WHERE CODIGO_EMPRESA = :1 AND ID_NOTA_FISCAL IS NOT NULL "
                                  "ORDER BY SEQUENCIAL_NOTA_ENTRADA",
                                  {Variant(empresa)});
    // Two notes at most; with one or none in the query the settlement simply has that many links.
    for (std::size_t i = 0; i < entradas.rows.size() && i < 2; ++i)
        s.execute("INSERT INTO VELTA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO_NOTA_FISCAL, ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA, "
                  "TIPO) VALUES (:1, :2, :3, 'F')",
                  {Variant(s.nextVal("VELTA_PEC.SQ_ACERTO_NOTA_FISCAL") + 9000), acertoId, entradas.rows[i][0]});

    // n runs on across both lists, 0 to 2 in 9101 and 3 to 5 in 9102. Customer, note number, value
    // and access key derive from it, which keeps the six notes distinct.
    int n = 0;
    for (long long romaneio : {9101LL, 9102LL}) {
        for (int i = 0; i < 3; ++i, ++n) {
            const long long cliente = c.clientes[static_cast<std::size_t>(n)];
            const Variant entidade =
                s.selectValue("SELECT ID_ENTIDADE FROM VELTA_FIN.CLIENTE WHERE CODIGO_CLIENTE = :1", {Variant(cliente)});
            // The offset lifts these orders above those numbered straight from the sequence, and
            // the visible number is 80000 less: a sequence value of 12 gives SEQUENCIAL_PEDIDO
            // 90012 and NUMERO_PEDIDO 10012. The scanner reads repeat the subtraction and must
            // change with it.
            const long long pedido = s.nextVal("VELTA_VEN.SQ_PEDIDO") + 90000;
            s.execute("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                      "DATA_PEDIDO, DATA_FATURAMENTO, SEQUENCIAL_ROMANEIO) VALUES (:1, :2, :3, :4, :5, :5, :6)",
                      {Variant(pedido), Variant(pedido - 80000), Variant(empresa), Variant(cliente),
                       Variant::dateTime(dia - 1), Variant(romaneio)});
            const long long id = s.nextVal("VELTA_NFE.SQ_NOTA_FISCAL");
            const long long numero = 31001 + n;
            // Rises by 137.35 a note: 850.00 for n = 0, 987.35 for n = 1, up to 1536.75 for n = 5.
            const double valor = core::roundTo(850.0 + 137.35 * n, 2);
            // The access key is built from the same series, number and issue month as the row, so
            // they must change together. Its numeric code, 31000000 + n, has eight digits and
            // differs from note to note.
            s.execute("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, "
                      "ESPECIE, SITUACAO, FORMA_EMISSAO, EMITENTE, DATA_EMISSAO, USUARIO_CRIACAO, DATA_CRIACAO, "
                      "TIPO_DOCUMENTO, ORIGEM, ID_ENTIDADE_DEST, NATUREZA_OPERACAO, VALOR_TOTAL, "
                      "SEQUENCIAL_TRANSPORTADORA, SEQUENCIAL_PEDIDO, CHAVE_ACESSO) "
                      "VALUES (:1, :2, :3, '1', 'NFE', 'D', 1, 1, :4, 'DEMO', :4, 1, 'A', :5, 'VENDA DE MERCADORIA', "
                      ":6, :7, :8, :9)",
                      {Variant(id), Variant(empresa), Variant(numero), Variant::dateTime(dia), entidade, Variant(valor),
                       Variant(transportadora), Variant(pedido),
                       Variant(chaveAcesso(codigoUf, hoje.year, hoje.month, cnpj, 55, 1, numero, 1, 31000000 + n))});
            const long long item = s.nextVal("VELTA_NFE.SQ_ITEM_NOTA");
            // One item carries the whole note: 100 KG at valor / 100, so 850.00 gives 8.50 a kilo.
            // The unit value is not rounded (987.35 gives 9.8735), which keeps quantity times
            // price equal to the total.
            s.execute("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, "
                      "DESCRICAO, NCM, CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS) "
                      "VALUES (:1, :2, 1, 'P100', 'CORTE BOVINO RESFRIADO', '02013000', 5102, 'KG', 100, :3, :4, '000')",
                      {Variant(item), Variant(id), Variant(valor / 100), Variant(valor)});
            // Must follow the insert of the NF-e, because it writes the outgoing note's number
            // back into that row; it also creates the receivable, due 28 days later.
            gravarNotaSaidaDaNota(s, Variant(empresa), numero, dia, cliente, pedido, valor, id);
            // The reads are batches LT2401 to LT2403, weighing 33.5, 34.5 and 35.5, produced three
            // days before dia and valid for 30 days from then. They name both the note and its
            // item, hence the item id kept above.
            if (n == 0)
                for (int caixa = 1; caixa <= 3; ++caixa)
                    s.execute("INSERT INTO VELTA_VEN.EXPEDICAO_LEITURA (ID_EXPEDICAO_LEITURA, ID_NOTA_FISCAL, "
                              "ID_ITEM_NOTA, NUMERO_PEDIDO, LOTE, QUANTIDADE, PESO, DATA_PRODUCAO, DATA_VALIDADE) "
                              "VALUES (VELTA_VEN.SQ_EXPEDICAO_LEITURA.NEXTVAL, :1, :2, :3, :4, 1, :5, :6, :7)",
                              {Variant(id), Variant(item), Variant(pedido - 80000),
                               Variant("LT" + std::to_string(2400 + caixa)), Variant(32.5 + caixa),
                               Variant::dateTime(dia - 3), Variant::dateTime(dia + 27)});
        }
    }

    // The documents button: list 9102 is distributed on consignment; the
    // commission types of a representative buying for himself ('R') and of
    // the payment-condition bills (3); the company lists the delivery stubs
    // still missing three days after the exit, and the first customer of list
    // 9101 has an older hand-made note whose stub never came back, beside one
    // whose stub did.
    s.execute("UPDATE VELTA_VEN.ROMANEIO SET DISTRIBUIR = 'C' WHERE SEQUENCIAL_ROMANEIO = 9102");
    // Types 1 and 3 have fixed ids, so each is inserted only when absent; a row already there
    // keeps its own description and composition.
    s.execute("INSERT INTO VELTA_FIN.TIPO_COMISSAO (ID_TIPO_COMISSAO, DESCRICAO, COMPOSICAO) "
              "SELECT 1, 'REVENDA PROPRIA', 'R' FROM DUAL WHERE NOT EXISTS "
              "(SELECT 1 FROM VELTA_FIN.TIPO_COMISSAO WHERE ID_TIPO_COMISSAO = 1)");
    s.execute("INSERT INTO VELTA_FIN.TIPO_COMISSAO (ID_TIPO_COMISSAO, DESCRICAO, COMPOSICAO) "
              "SELECT 3, 'CONDICAO DE PAGAMENTO', 'N' FROM DUAL WHERE NOT EXISTS "
              "(SELECT 1 FROM VELTA_FIN.TIPO_COMISSAO WHERE ID_TIPO_COMISSAO = 3)");
    s.execute("UPDATE VELTA_VEN.PARAMETROS SET IMPRIME_CANHOTO_PENDENTE_FAT = 1, CANHOTO_PENDENTE_DIAS = 3 "
              "WHERE CODIGO_EMPRESA = :1",
              {Variant(empresa)});
    // At 10 and 11 days both notes are past the three-day limit just set, so only the stub tells
    // them apart: k = 0 gives note 30901 of 420.00 without one, k = 1 gives 30902 of 430.00 with
    // one.
    for (int k = 0; k < 2; ++k) {
        const long long notaSaida = s.nextVal("VELTA_MAT.SQ_NOTA_SAIDA");
        s.execute("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                  "DATA_SAIDA, CODIGO_CLIENTE, SITUACAO, VALOR_TOTAL, ORIGEM) "
                  "VALUES (:1, :2, :3, '1', :4, :5, 'I', :6, 'M')",
                  {Variant(notaSaida), Variant(empresa), Variant(30901 + k), Variant::dateTime(dia - 10 - k),
                   Variant(c.clientes[0]), Variant(420.0 + 10 * k)});
        // Its receivable, collected like the lists' notes.
        gravarTituloDaNota(s, Variant(empresa), Variant(c.clientes[0]), std::to_string(30901 + k) + "/1",
                           Variant::dateTime(dia - 10 - k), Variant::dateTime(dia + 18 - k), 420.0 + 10 * k, notaSaida);
        // The literal '30902' is 30901 + k for this k, so a new base number has to be changed here
        // too.
        if (k == 1)
            s.execute("INSERT INTO VELTA_MAT.NOTA_SAIDA_CANHOTO (SEQUENCIAL_NOTA_SAIDA, NUMERO_CANHOTO, "
                      "DATA_RECEBIMENTO) VALUES (:1, '30902', :2)",
                      {Variant(notaSaida), Variant::dateTime(dia - 5)});
    }
}

} // namespace suitedb::demo
