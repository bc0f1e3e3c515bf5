// The selection of a slip run: one text for the receivables of the outgoing
// invoices reached through their orders ("laser") and one reaching them
// through the invoice itself ("avulso"). Both select the distinct rows of one
// inner query and add the protest date, the discount value, the Julian due
// date and the formatted cedente code. The optional blocks CRITERIO-00
// (receivables of VELTA.CLAUSULA_IN key 10) and CRITERIO-01 (invoices of key
// 9) are switched by the run. The electronic-document screen's slip data for
// the bank-slip service are a third text of the same make.
#include "U_EdocImpressaoBoleto_selecao.h"

namespace boleto {

namespace {

// The comment marks are part of the SQL and delimit the block that can be switched, so they must
// stay paired and keep their spelling. The alias t exists only outside the inner query, which is
// where this block has to be placed.
const char* const kCriterio00 =
    "/*CRITERIO-00(I)*/ AND t.SEQUENCIAL_TITULO_RECEBER IN (SELECT C0.NUMERO FROM VELTA.CLAUSULA_IN C0 "
    "WHERE C0.CHAVE = 10) /*CRITERIO-00(F)*/";

// Takes the column as a parameter because the block is used with two aliases: N inside the laser
// text's invoice subquery and t in the outer filter.
std::string criterio01(const char* coluna) {
    return std::string("/*CRITERIO-01(I)*/ AND ") + coluna +
           " IN (SELECT C1.NUMERO FROM VELTA.CLAUSULA_IN C1 WHERE C1.CHAVE = 9) /*CRITERIO-01(F)*/";
}

// The value the rule of BANCO.NUMERO_DOCUMENTO_BOLETO picks: the order number
// ("P"), the invoice number ("N"), else (or when that is null) the receivable's.
std::string pelaRegraDoBanco(const std::string& pedido, const std::string& nota) {
    // The arguments are pasted in as SQL expressions, so a subquery must bring its own
    // parentheses. With rule 'P', order 500 and receivable 77 the result is 500; with a null order
    // it is 77. A receivable whose bank is not found has a null rule and falls to the ELSE. The
    // text relies on the aliases B and TR.
    return "CASE B.NUMERO_DOCUMENTO_BOLETO WHEN 'P' THEN NVL(" + pedido + ", TR.NUMERO_TITULO) WHEN 'N' THEN NVL(" +
           nota + ", TR.NUMERO_TITULO) ELSE TR.NUMERO_TITULO END";
}

} // namespace

namespace {

// The three variants of the statement. They are not independent: selecao reduces them to two
// switches, laser for how columns are read and peloPedido for how the invoice is reached.
enum class Texto { Laser, Avulso, PlugBoleto };

// Builds the statement by appending fragments in SQL order, each closing with its own comma or
// line break, so a moved fragment breaks the syntax. All variants use the parameters :OPCAO_VALOR
// and :DATA_BASE, which the caller must bind. Option 0 takes the receivable's value, 1 the open
// value, anything else the value updated to :DATA_BASE; a null amount becomes 0. For option 1 the
// date is SYSDATE when the index is 1 or null, otherwise :DATA_BASE.
std::string selecao(Texto texto) {
    // The service's slip data reach the receivables as the avulso text does
    // and read them as the laser text does.
    const bool laser = texto != Texto::Avulso;
    // Laser sets both switches, Avulso neither, and PlugBoleto only laser. Fragments that name
    // columns of the order subquery must test peloPedido, not laser.
    const bool peloPedido = texto == Texto::Laser;
    // Decides whether the billing address replaces the main one. Oracle treats an empty string as
    // null, so in the laser form a blank street and number together count as no address. With no
    // street but number 12, the laser form takes the billing address and the avulso form the main
    // one.
    const std::string cobranca = laser ? "TRIM(K.ENDERECO_COBRANCA || ' ' || K.NUMERO_COBRANCA) IS NOT NULL"
                                       : "K.ENDERECO_COBRANCA IS NOT NULL";
    // The order number sits in the NF subquery when the invoice is reached through the order, and
    // in the joined table P otherwise. Each alias exists only in its own FROM clause.
    const std::string pedido = peloPedido ? "TO_CHAR(NF.NUMERO_PEDIDO)" : "TO_CHAR(P.NUMERO_PEDIDO)";
    // The laser text takes the representative of the sales order.
    const std::string representante = peloPedido ? "NF.CODIGO_REPRESENTANTE" : "TR.CODIGO_REPRESENTANTE";
    // A receivable may have several relationships, while a scalar subquery may return only one
    // row. MIN settles on the lowest relationship ID that has an order: with 5 (no order), 8 and 9
    // it takes 8. Without one the value is null and the receivable's own number is used.
    const std::string primeiroPedido =
        "(SELECT TO_CHAR(PR.NUMERO_PEDIDO) FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER RP\n"
        "          JOIN VELTA_VEN.PEDIDO PR ON PR.SEQUENCIAL_PEDIDO = RP.SEQUENCIAL_PEDIDO\n"
        "         WHERE RP.ID_RELACIONAMENTO_TITULO = (SELECT MIN(R2.ID_RELACIONAMENTO_TITULO)\n"
        "                  FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R2\n"
        "                 WHERE R2.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n"
        "                   AND R2.SEQUENCIAL_PEDIDO IS NOT NULL))";
    // The same choice for the invoice, made on its own, so it can come from another relationship
    // than the order does.
    const std::string primeiraNota =
        "(SELECT TO_CHAR(NR.NOTA_SAIDA) FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER RN\n"
        "          JOIN VELTA_MAT.NOTA_SAIDA NR ON NR.SEQUENCIAL_NOTA_SAIDA = RN.SEQUENCIAL_NOTA_SAIDA\n"
        "         WHERE RN.ID_RELACIONAMENTO_TITULO = (SELECT MIN(R3.ID_RELACIONAMENTO_TITULO)\n"
        "                  FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R3\n"
        "                 WHERE R3.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n"
        "                   AND R3.SEQUENCIAL_NOTA_SAIDA IS NOT NULL))";
    // The code 'O' in the collection type selects the original due date; any other value, null
    // included, selects the current one. DATA_VENCIMENTO gives way to :DATA_BASE under value
    // option 2, but DATA_VENCIMENTO_HSBC keeps using this expression.
    const std::string vencimentoDaEspecie =
        "CASE WHEN EC.IMPRESSAO_VENCIMENTO_FAT = 'O' THEN TR.DATA_VENCIMENTO_ORIGINAL ELSE TR.DATA_VENCIMENTO END";
    // The guarantor's and the responsibility's account: the correspondent one when the receivable has it.
    auto correspondenteOuConta = [](const char* coluna) {
        // The choice depends on the receivable having a correspondent account, not on the column
        // being filled. A null in the correspondent account therefore does not fall back to CC;
        // where a default is needed, the caller wraps the expression in NVL.
        return std::string("CASE WHEN TR.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN CCOR.") + coluna + " ELSE CC." +
               coluna + " END";
    };
    // EC2 is the company that owns the account CC, E the company of the receivable. The laser form
    // prefers EC2 when it has an address; the avulso form stays with E.
    const std::string enderecoEmpresa = laser ? "CASE WHEN EC2.ENDERECO IS NOT NULL THEN EC2.ENDERECO || ', ' || "
                                                "EC2.NUMERO || ' ' || EC2.BAIRRO ELSE E.ENDERECO || ', ' || E.NUMERO "
                                                "|| ' ' || E.BAIRRO END"
                                              : "E.ENDERECO || ', ' || E.NUMERO || ' ' || E.BAIRRO";

    // The outer level can reuse names computed inside, so the protest date and the Julian date
    // follow the due date already chosen there. The protest date is null when DIAS_PROTESTO is
    // zero or null. A value of 200 with a discount of 2.5 gives VALOR_DESCONTO 5.00.
    // VENCIMENTO_JULIANO is the three-digit day of the year plus the last digit of the year: 10
    // February 2024 gives 0414. DISTINCT removes rows that the joins repeat in full; rows
    // differing in any column remain.
    std::string s = "SELECT DISTINCT t.*,\n"
                    "       CASE WHEN t.DIAS_PROTESTO > 0 THEN TO_CHAR(t.DATA_VENCIMENTO + t.DIAS_PROTESTO, 'DD/MM/RRRR') "
                    "END AS DATA_PROTESTO,\n"
                    "       ROUND(t.VALOR * t.DESCONTO / 100, 2) AS VALOR_DESCONTO,\n"
                    "       TO_CHAR(t.DATA_VENCIMENTO, 'DDD') || SUBSTR(TO_CHAR(t.DATA_VENCIMENTO, 'YYYY'), 4, 1) AS "
                    "VENCIMENTO_JULIANO,\n"
                    "       VELTA_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(t.CODIGO_BANCO, t.CODIGO_CEDENTE || "
                    "t.DIGITO_CEDENTE) AS CODIGO_CEDENTE_FORMATADO\n"
                    "  FROM (\n"
                    "SELECT TR.SEQUENCIAL_TITULO_RECEBER, TR.DATA_EMISSAO, TR.NUMERO_TITULO_BANCO, TR.MORA_DIARIA,\n"
                    "       TR.DESCONTO, TR.DATA_DESCONTO, " + representante + " AS CODIGO_REPRESENTANTE, "
                    "TR.SEQ_CONTA_CORRESPONDENTE,\n"
                    "       TR.BANCO_CORRESPONDENTE, TR.SUPPLIER_CODIGO_AUTORIZACAO,\n"
                    "       NVL(TR.SITUACAO_APROVACAO, 'A') AS SITUACAO_APROVACAO, TR.CODIGO_EMPRESA_LOCAL AS EMPRESA_LOCAL,\n"
                    "       " + pelaRegraDoBanco(pedido, "TO_CHAR(NF.NOTA_SAIDA)") + " AS NUMERO_TITULO,\n"
                    "       " + pelaRegraDoBanco(primeiroPedido, primeiraNota) + " AS NUMERO_DOCUMENTO,\n"
                    "       CASE WHEN :OPCAO_VALOR = 2 THEN :DATA_BASE ELSE " + vencimentoDaEspecie +
                    " END AS DATA_VENCIMENTO,\n"
                    "       TO_CHAR(" + vencimentoDaEspecie + ", 'DDMMYY') AS DATA_VENCIMENTO_HSBC,\n"
                    "       NVL(CASE WHEN :OPCAO_VALOR = 0 THEN TR.VALOR\n"
                    "                WHEN :OPCAO_VALOR = 1 THEN VELTA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(\n"
                    "                     TR.SEQUENCIAL_TITULO_RECEBER,\n"
                    "                     CASE WHEN NVL(TR.CODIGO_INDICE, 1) = 1 THEN SYSDATE ELSE :DATA_BASE END)\n"
                    "                ELSE VELTA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO(TR.SEQUENCIAL_TITULO_RECEBER, "
                    ":DATA_BASE) END, 0) AS VALOR,\n"
                    "       E.CODIGO_EMPRESA, E.CGC AS CNPJ, E.RAZAO_SOCIAL AS NOME_EMPRESA, E.E_MAIL AS EMAIL_FINANCEIRO,\n"
                    "       K.RAZAO_SOCIAL, K.RAZAO_SOCIAL AS NOME_CLIENTE, K.TIPO_PESSOA AS TIPO_INSCRICAO, K.CODIGO_CLIENTE,\n"
                    "       " + std::string(laser ? "REPLACE(REPLACE(REPLACE(K.CGC, '.', ''), '/', ''), '-', '')" : "K.CGC") +
                    " AS CNPJ_CLIENTE,\n"
                    "       CASE WHEN " + cobranca + " THEN K.ENDERECO_COBRANCA || ' ' || K.NUMERO_COBRANCA\n"
                    "            ELSE K.ENDERECO || ' ' || K.NUMERO END AS ENDERECO,\n"
                    "       CASE WHEN " + cobranca + " THEN K.BAIRRO_COBRANCA ELSE K.BAIRRO END AS BAIRRO,\n"
                    "       VELTA.SO_NUMERO(CASE WHEN " + cobranca + " THEN K.CEP_COBRANCA ELSE K.CEP END) AS CEP,\n"
                    "       CI.DESCRICAO AS CIDADE, CI.UF,\n"
                    "       K.ENDERECO || ' ' || K.NUMERO || ' - ' || K.BAIRRO AS ENDERECO_BAIRRO_CLIENTE,\n"
                    "       'CEP: ' || K.CEP_COBRANCA || ' - ' || CI.DESCRICAO AS CEP_CIDADE_CLIENTE,\n"
                    "       K.CODIGO_CLIENTE || '/' || " + representante + " AS CODIGO_CLIENTE_REPRESENTANTE,\n"
                    "       CASE WHEN EC2.CEP IS NOT NULL THEN EC2.CEP || ' ' || EC2.CIDADE || ' ' || EC2.UF\n"
                    "            ELSE E.CEP || ' ' || E.CIDADE || ' ' || E.UF END AS COMPLEMENTO_CEDENTE,\n"
                    "       EC.VALOR_MINIMO AS VALOR_MINIMO_BOLETO, EC.TAXA_ADICIONAL, EC.MULTA, EC.PERCENTUAL_MORA_DIARIA,\n"
                    "       EC.IMPRESSAO_VENCIMENTO_FAT, EC.ID_ESPECIE_COBRANCA,\n"
                    "       NVL(EC.NAO_EMITE_BOLETO_FATURAMENTO, 0) AS NAO_EMITE_BOLETO_FATURAMENTO,\n"
                    "       NVL(EC.TIPO_IDENTIFICADOR_BOLETO, 4) AS TIPO_IDENTIFICADOR_BOLETO,\n"
                    "       NVL(EC.COBRANCA_REGISTRADA, 1) AS COBRANCA_REGISTRADA,\n"
                    "       CASE WHEN K.UTILIZA_MORA_DIARIA = 1 THEN K.PERCENTUAL_MORA_DIARIA ELSE EC.PERCENTUAL_MORA_DIARIA "
                    "END / 100 AS MORA,\n"
                    "       ' ' AS INSTRUCAO, ' ' AS OBSERVACAO_ESPECIE,\n"
                    "       B.CODIGO_BANCO, B.NUMERO_DOCUMENTO_BOLETO,\n"
                    "       CASE WHEN TR.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN BCOR.LOCAL_PAGAMENTO ELSE "
                    "B.LOCAL_PAGAMENTO END AS LOCAL_PAGAMENTO,\n"
                    "       EC.CODIGO_CARTEIRA AS CARTEIRA, CA.CARTEIRA_IMPRESSAO, CA.ESPECIE_BOLETO, CA.DIAS_PROTESTO,\n"
                    "       NVL(CA.TIPO_COBRANCA, 0) AS TIPO_COBRANCA_CARTEIRA,\n"
                    "       CC.NOME_CONTA_CORRENTE AS NOME_CEDENTE, CC.IMPRIME_ENDERECO_CEDENTE, CC.USO_BANCO_COBRANCA,\n"
                    "       CC.IMPRIME_DIGITO_VERIFICADOR, CC.NOSSO_NUMERO_REGRA_PADRAO, CC.ACEITE_COBRANCA,\n"
                    "       CC.CODIGO_EMPRESA_BANCO, CC.IDENTIFICACAO_EMPRESA_COBRANCA, CC.UTILIZA_COBREBEMX,\n"
                    "       CC.LINHA_DIGITAVEL_RECIB_PAGADOR, CC.NOME_BENEFICIARIO, CC.NOSSO_NUMERO_INI, CC.NOSSO_NUMERO_FIM,\n"
                    "       CC.PREFIXO_BOLETO, CC.QUANTIDADE_RESTA_MSG, CC.FLAG_MENSAGEM,\n"
                    "       CC.SEQUENCIAL_CONTA_CORRENTE AS SEQ_CONTA_CORRENTE_DEFAULT, CC.NUMERO_CONTA AS "
                    "CONTA_CORRENTE_DEFAULT,\n"
                    "       CC.DIGITO_CONTA AS DIGITO_CONTA_CORRENTE_DEFAULT, CC.ID_TIPO_CONTA AS TIPO_CONTA,\n"
                    "       NVL(CC.CIP, '000') AS CIP,\n"
                    "       CASE WHEN CC.IMPRIME_ENDERECO_CEDENTE = 1 THEN CC.ENDERECO || ',' || CC.NUMERO || ' - ' || "
                    "CC.BAIRRO || ' - ' ||\n"
                    "                 CC.CIDADE || ' - ' || CC.UF || ' - CEP: ' || CC.CEP\n"
                    "            ELSE " + enderecoEmpresa + " END AS ENDERECO_CEDENTE,\n"
                    "       CASE WHEN B.TIPO_NUMERACAO_BOLETO = 'B' THEN B.CODIGO_EMPRESA_BANCO ELSE CC.CODIGO_CEDENTE END "
                    "AS CODIGO_CEDENTE,\n"
                    "       CASE WHEN B.TIPO_NUMERACAO_BOLETO = 'B' THEN B.DIGITO_EMPRESA_BANCO ELSE CC.DIGITO_CEDENTE END "
                    "AS DIGITO_CEDENTE,\n"
                    "       " + correspondenteOuConta("IMPRIME_SACADOR_AVALISTA") + " AS IMPRIME_SACADOR_AVALISTA,\n"
                    "       " + correspondenteOuConta("SACADOR_AVALISTA") + " AS SACADOR_AVALISTA,\n"
                    "       NVL(" + correspondenteOuConta("CPF_CNPJ_AVALISTA") + ", E.CGC) AS SACADOR_AVALISTA_CNPJ,\n"
                    "       NVL(" + correspondenteOuConta("BOLETO_RESPONSABILIDADE") + ", 'B') AS BOLETO_RESPONSABILIDADE,\n"
                    "       CO.CODIGO_CONVENIO_PAGAMENTO,\n";
    // Both branches supply the same three DAYCOVAL names, so readers of those columns work with
    // any variant. TIPO_IMPRESSAO_PLUGBOLETO exists only in the laser form.
    if (laser) {
        // The assignor code and digit come from the receivable's own account and fall back to the
        // bank's account; the operation code has no such fallback.
        s += "       CO.CODIGO_OPERACAO AS OPERACAO_DAYCOVAL,\n"
             "       NVL(CO.CODIGO_CEDENTE, CD.CODIGO_CEDENTE) AS CODIGO_CEDENTE_DAYCOVAL,\n"
             "       NVL(CO.DIGITO_CEDENTE, CD.DIGITO_CEDENTE) AS DIGITO_CEDENTE_DAYCOVAL,\n";
        // The service prints by the receivable's account (its own, else the bank's).
        s += std::string("       NVL(") + (peloPedido ? "CD" : "CC") +
             ".TIPO_IMPRESSAO_PLUGBOLETO, 0) AS TIPO_IMPRESSAO_PLUGBOLETO,\n";
    } else {
        // PC is joined further down under the same condition, !laser. Changing one place without
        // the other leaves an unknown alias in the statement.
        s += "       PC.CODIGO_OPERACAO AS OPERACAO_DAYCOVAL, PC.CODIGO_CEDENTE AS CODIGO_CEDENTE_DAYCOVAL,\n"
             "       PC.DIGITO_CEDENTE AS DIGITO_CEDENTE_DAYCOVAL,\n";
    }
    // Sums the numeric complements of the receivable's instructions, counting type 'S' as
    // negative. The decimal comma is turned into a point and a null complement counts as 0: 'S'
    // with 10,50 and another type with 2 give -8.5. The fragment ends inside the subquery's WHERE,
    // so that one more condition can follow before the parenthesis is closed.
    s += "       NF.NOTA_SAIDA, NF.SEQUENCIAL_NOTA_SAIDA, IC.COMPLEMENTO,\n"
         "       NVL((SELECT SUM(CASE WHEN IX.TIPO_MODIFICACAO = 'S' THEN -1 ELSE 1 END *\n"
         "                       TO_NUMBER(NVL(REPLACE(VELTA.RETIRA_ESPACOS(IT.COMPLEMENTO), ',', '.'), '0')))\n"
         "              FROM VELTA_FIN.INSTRUCAO_TITULO IT\n"
         "              JOIN VELTA_FIN.INSTRUCAO_COBRANCA IX ON IX.CODIGO_INSTRUCAO = IT.CODIGO_INSTRUCAO\n"
         "             WHERE IT.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n"
         "               AND IX.CAMPO_MODIFICACAO = 'A' AND IX.TIPO_COMPLEMENTO = 'N'";
    // Leaves out instructions marked NAO_ENVIAR = 1 for the receivable's bank. An instruction with
    // no row for that bank is still counted.
    if (laser)
        s += "\n               AND NOT EXISTS (SELECT 1 FROM VELTA_FIN.INSTRUCAO_BANCO IB\n"
             "                                WHERE IB.CODIGO_BANCO = TR.CODIGO_BANCO AND IB.CODIGO_INSTRUCAO = "
             "IT.CODIGO_INSTRUCAO\n"
             "                                  AND IB.NAO_ENVIAR = 1)";
    // Closes the subquery in every variant. SUM over no instructions is null, which NVL turns into
    // 0.
    s += "), 0) AS DESCONTO_ABATIMENTO,\n";
    // In the laser form bank 756 gets the fixed instalment '001'; other banks, and the avulso form
    // for every bank, use the PARCELA function.
    s += laser ? "       CASE WHEN B.CODIGO_BANCO = 756 THEN '001' ELSE VELTA_FIN.PARCELA(TR.SEQUENCIAL_TITULO_RECEBER) END "
                 "AS PARCELA,\n"
               : "       VELTA_FIN.PARCELA(TR.SEQUENCIAL_TITULO_RECEBER) AS PARCELA,\n";
    // Columns only the service's text has. SacadoEnderecoPais is not quoted, so Oracle returns its
    // name in capitals.
    if (texto == Texto::PlugBoleto)
        s += "       TR.ID_INTEGRACAO_PLUGBOLETO, 'Brasil' AS SacadoEnderecoPais,\n";
    // This is the last column and has no trailing comma, so optional columns must be added before
    // it. The fine is taken on the receivable's stored value, whatever :OPCAO_VALOR says: 1000 at
    // 2 percent gives 20.00.
    s += "       ROUND(TR.VALOR * TR.MULTA / 100, 2) AS VALOR_MULTA\n"
         "  FROM VELTA_FIN.TITULO_RECEBER TR\n";
    // The run needs the receivable's customer and company; the service's
    // data keep a receivable without them, as the screen has always listed it.
    const char* juncao = texto == Texto::PlugBoleto ? "  LEFT JOIN" : "  JOIN";
    // The same join word serves customer and company. The collection type stays an inner join in
    // every variant, since the final filter tests its type.
    s += std::string(juncao) + " VELTA_FIN.CLIENTE K ON K.CODIGO_CLIENTE = TR.CODIGO_CLIENTE\n" + juncao +
         " VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = TR.CODIGO_EMPRESA\n"
         "  JOIN VELTA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = TR.ID_ESPECIE_COBRANCA\n";
    // Both branches must provide the aliases B and NF, which the column list and the later joins
    // use. Here receivables without an invoice are kept with null NF columns; the other branch
    // inner joins relationship and invoice and so drops them.
    if (peloPedido) {
        // Goes from the relationship to its order and from there to the order's invoices. If the
        // relationship names an invoice, only that one matches; if not, all invoices of the order
        // do. For an order with invoices 10 and 11, a null link gives two rows and a link to 11
        // gives one. CRITERIO-01 in this subquery only narrows the invoices, because the outer
        // join still keeps the receivable.
        s += "  LEFT JOIN VELTA_FIN.BANCO B ON B.CODIGO_BANCO = TR.CODIGO_BANCO\n"
             "  LEFT JOIN (SELECT R.SEQUENCIAL_TITULO_RECEBER, N.SEQUENCIAL_NOTA_SAIDA, N.NOTA_SAIDA, P.NUMERO_PEDIDO,\n"
             "                    P.CODIGO_REPRESENTANTE\n"
             "               FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
             "               JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = R.SEQUENCIAL_PEDIDO\n"
             "               JOIN VELTA_MAT.NOTA_SAIDA N ON N.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
             "                AND (R.SEQUENCIAL_NOTA_SAIDA IS NULL OR N.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA)\n"
             "              WHERE 1 = 1 " + criterio01("N.SEQUENCIAL_NOTA_SAIDA") + "\n"
             "            ) NF ON NF.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n";
    } else {
        // The avulso text requires the bank; the service's data do not.
        s += std::string(laser ? "  LEFT JOIN" : "  JOIN") + " VELTA_FIN.BANCO B ON B.CODIGO_BANCO = TR.CODIGO_BANCO\n"
             "  JOIN VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_TITULO_RECEBER = "
             "TR.SEQUENCIAL_TITULO_RECEBER\n"
             "  JOIN VELTA_MAT.NOTA_SAIDA NF ON NF.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA\n"
             "  LEFT JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NF.SEQUENCIAL_PEDIDO\n";
    }
    // Four roles of the account table: CC is the account in effect (the receivable's, else the
    // bank's), CO only the receivable's, CD only the bank's, and CCOR the correspondent one, whose
    // branch leads to the bank BCOR. They refer to B, so they must follow the block above. A
    // CARTEIRA without a bank matches any bank. A customer with several INSTRUCAO_CLIENTE rows
    // yields one row for each different COMPLEMENTO.
    s += "  LEFT JOIN VELTA_FIN.CONTA_CORRENTE CC\n"
         "         ON CC.SEQUENCIAL_CONTA_CORRENTE = NVL(TR.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE)\n"
         "  LEFT JOIN VELTA_FIN.CONTA_CORRENTE CO ON CO.SEQUENCIAL_CONTA_CORRENTE = TR.SEQUENCIAL_CONTA_CORRENTE\n"
         "  LEFT JOIN VELTA_FIN.CONTA_CORRENTE CD ON CD.SEQUENCIAL_CONTA_CORRENTE = B.SEQUENCIAL_CONTA_CORRENTE\n"
         "  LEFT JOIN VELTA_FIN.CONTA_CORRENTE CCOR ON CCOR.SEQUENCIAL_CONTA_CORRENTE = TR.SEQ_CONTA_CORRESPONDENTE\n"
         "  LEFT JOIN VELTA_FIN.AGENCIA ACOR ON ACOR.SEQUENCIAL_AGENCIA = CCOR.SEQUENCIAL_AGENCIA\n"
         "  LEFT JOIN VELTA_FIN.BANCO BCOR ON BCOR.CODIGO_BANCO = ACOR.CODIGO_BANCO\n"
         "  LEFT JOIN VELTA_FIS.EMPRESA EC2 ON EC2.CODIGO_EMPRESA = CC.CODIGO_EMPRESA\n"
         "  LEFT JOIN VELTA_FIN.CARTEIRA CA ON CA.CODIGO_CARTEIRA = EC.CODIGO_CARTEIRA\n"
         "         AND (CA.CODIGO_BANCO IS NULL OR CA.CODIGO_BANCO = B.CODIGO_BANCO)\n"
         "  LEFT JOIN VELTA_FIN.CEP CP ON CP.CEP = CASE WHEN K.ENDERECO_COBRANCA IS NOT NULL THEN K.CEP_COBRANCA "
         "ELSE K.CEP END\n"
         "  LEFT JOIN VELTA_FIN.CIDADE CI ON CI.ID_CIDADE = CP.ID_CIDADE\n"
         "  LEFT JOIN VELTA_FIN.INSTRUCAO_CLIENTE IC ON IC.CODIGO_CLIENTE = K.CODIGO_CLIENTE\n";
    // Uses the same account rule as CC, so the parameters belong to the account in effect.
    if (!laser)
        s += "  LEFT JOIN VELTA_FIN.PARAMETROS_COBRANCA PC\n"
             "         ON PC.SEQUENCIAL_CONTA_CORRENTE = NVL(TR.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE)\n";
    // Keeps receivables without a settlement date whose collection type is 'CO', then closes the
    // inner query. The outer WHERE 1 = 1 lets each optional block begin with AND and keeps the
    // statement valid when both are off. The outer CRITERIO-01 also drops receivables with a null
    // invoice. In the laser text that block occurs twice, so switching it has to reach both
    // places.
    s += " WHERE TR.DATA_BAIXA IS NULL AND EC.TIPO = 'CO'\n"
         "       ) t\n"
         " WHERE 1 = 1 " + std::string(kCriterio00) + "\n       " + criterio01("t.SEQUENCIAL_NOTA_SAIDA");
    return s;
}

} // namespace

// The flag chooses between the two texts of the run only; the service's text has its own function.
std::string TextoSelecao(bool laser) { return selecao(laser ? Texto::Laser : Texto::Avulso); }

// Contains the same optional blocks and parameters as the run's texts, so it has to be prepared in
// the same way before it is opened.
std::string TextoSelecaoPlugBoleto() { return selecao(Texto::PlugBoleto); }

} // namespace boleto
