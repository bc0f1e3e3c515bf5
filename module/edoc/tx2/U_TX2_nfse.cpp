// The RPS of a service note (NFS-e) in the gateway's standard layout and in
// the layout of BIRIGUI.
#include <memory>

#include "core/utf.h"
#include "db/query.h"
#include "edoc/tx2/U_TX2.h"

namespace TX2 {

// ---- SQL ---------------------------------------------------------------------------

const char* const SQL_DadosImpressaoNFSe =
    "SELECT CASE WHEN COUNT(T.SEQUENCIAL_TITULO_RECEBER) = 0 THEN NULL ELSE\n"
    "       'NumeroFatura=' || MAX(T.NUMERO_TITULO) ||\n"
    "       '|ValorTotalLiquido=' || TO_CHAR(SUM(T.VALOR), 'FM999999999990.00') ||\n"
    "       '|DataVencimentoFatura=' ||\n"
    "       CASE WHEN COUNT(T.SEQUENCIAL_TITULO_RECEBER) = 1 THEN TO_CHAR(MAX(T.DATA_VENCIMENTO), 'DD/MM/YYYY')\n"
    "            ELSE 'Parcelado' END ||\n"
    "       '|PrestacaoServ=xxxxx' ||\n"
    "       '|ValorExtenso=' || VELTA.EXTENSO(SUM(T.VALOR)) ||\n"
    "       '|EndCobranca=' || MAX(E.ENDERECO || ', ' || E.NUMERO || ' - ' || E.BAIRRO || ' - ' || E.CIDADE ||\n"
    "                              '/' || E.UF) END dadosimpressao\n"
    "  FROM VELTA_MAT.NOTA_SAIDA NS\n"
    "  JOIN VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "  JOIN VELTA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    "  LEFT JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.ID_ENTIDADE\n"
    " WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL";

namespace {

// The sums and greatest values of the note's service items, by note.
#define NFSE_SERVICOS                                                                                       \
    "  LEFT JOIN (SELECT I.ID_NOTA_FISCAL,\n"                                                               \
    "                    SUM(ROUND(S.BASE_PIS * S.ALIQUOTA_PIS / 100, 2)) PIS,\n"                           \
    "                    SUM(ROUND(S.BASE_COFINS * S.ALIQUOTA_COFINS / 100, 2)) COFINS,\n"                  \
    "                    SUM(ROUND(I.VALOR_TOTAL * S.CSLL / 100, 2)) CSLL,\n"                               \
    "                    SUM(ROUND(I.VALOR_TOTAL * S.IRRF / 100, 2)) IRRF,\n"                               \
    "                    SUM(ROUND(I.VALOR_TOTAL * S.INSS / 100, 2)) INSS,\n"                               \
    "                    SUM(I.QUANTIDADE) QUANTIDADE, MAX(I.DESCRICAO) DESCRICAO,\n"                       \
    "                    MAX(I.VALOR_UNITARIO) VALOR_UNITARIO, MAX(S.ALIQUOTA_ISS) ALIQUOTA_ISS,\n"         \
    "                    MAX(S.NATUREZA_OPERACAO) NATUREZA_OPERACAO\n"                                      \
    "               FROM VELTA_NFE.ITEM_NOTA I\n"                                                           \
    "               JOIN VELTA_MAT.ITEM_NOTA_SERVICO S ON S.ID_ITEM_NOTA = I.ID_ITEM_NOTA\n"                \
    "              GROUP BY I.ID_NOTA_FISCAL) X ON X.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL\n"

// The inner joins decide whether a note yields a row at all: without its NOTA_SAIDA or its company
// there is none. The left joins keep the note when recipient, parameters or service items are
// absent, with nulls in their columns. The taxes arrive rounded item by item before the sum, so
// two items with 0.125 of PIS each give 0.13 + 0.13 = 0.26, not 0.25.
#define NFSE_JUNCOES                                                                                        \
    "  FROM VELTA_NFE.NOTA_FISCAL NF\n"                                                                     \
    "  JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL\n"                             \
    "  JOIN VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = NF.CODIGO_EMPRESA\n"                                  \
    "  LEFT JOIN VELTA_VEN.ENTIDADE D ON D.ID_ENTIDADE = NF.ID_ENTIDADE_DEST\n"                             \
    "  LEFT JOIN VELTA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = NF.CODIGO_EMPRESA\n" NFSE_SERVICOS

// FM drops the padding and the zeros in the mask force one digit before the point and two after
// it, so 0.5 becomes 0.50. A null stays null.
#define NFSE_VALOR(e) "TO_CHAR(" e ", 'FM999999999990.00')"
// At least one decimal and at most four: 5 becomes 5.0, 2.25 stays 2.25 and 0.12345 is rounded to
// 0.1235.
#define NFSE_NUMERO(e) "TO_CHAR(" e ", 'FM999999999990.0999')"
// A company without a PARAMETROS row has a null environment, which falls to the ELSE and gives its
// own registration. The macro needs the aliases P and E of NFSE_JUNCOES.
#define NFSE_INSCRICAO_PRESTADOR \
    "CASE WHEN P.IDENTIFICACAO_AMBIENTE_NFE = 2 THEN '555555' ELSE E.INSCRICAO_MUNICIPAL END"

} // namespace

// One row for the whole note, with the service items folded into sums and maxima. The quoted
// aliases keep their case because they become the tag names. The NVL on the city matters: a null
// city would make the comparison unknown and drop the note, while ' ' keeps it in this layout. The
// bound print data is joined with the observations in one field, so the bind only supplies the
// first part.
const char* const SQL_TagsNFSe =
    "SELECT TO_CHAR(NF.NUMERO_DOCUMENTO) \"NumeroRps\", NF.SERIE \"SerieRps\",\n"
    "       TO_CHAR(NF.DATA_EMISSAO, 'YYYY-MM-DD') \"DataEmissao\", '6' \"TipoTributacao\",\n"
    "       TO_CHAR(E.CODIGO_MUNICIPIO) \"CodigoCidadePrestacao\",\n"
    "       D.NOME \"RazaoSocialTomador\", D.ENDERECO \"EnderecoTomador\", D.NUMERO \"NumeroTomador\",\n"
    "       D.CIDADE \"DescricaoCidadeTomador\", TO_CHAR(D.CODIGO_MUNICIPIO) \"CodigoCidadeTomador\",\n"
    "       D.UF \"UfTomador\", TO_CHAR(NVL(D.CODIGO_PAIS, 1058)) \"PaisTomador\", D.TELEFONE \"TelefoneTomador\",\n"
    "       D.CEP \"CepTomador\", D.BAIRRO \"BairroTomador\", VELTA.SO_NUMERO(D.CPF_CNPJ) \"CpfCnpjTomador\",\n"
    "       D.INSCRICAO_ESTADUAL \"InscricaoEstadualTomador\",\n"
    "       " NFSE_INSCRICAO_PRESTADOR " \"InscricaoMunicipalPrestador\",\n"
    "       E.RAZAO_SOCIAL \"razaoSocialPrestador\", NS.CODIGO_ATIVIDADE_SERVICO \"CodigoTributacaoMunicipio\",\n"
    "       D.INSCRICAO_MUNICIPAL \"InscricaoMunicipalTomador\",\n"
    "       " NFSE_VALOR("X.PIS") " \"ValorPis\", " NFSE_VALOR("X.COFINS") " \"ValorCofins\",\n"
    "       " NFSE_VALOR("X.CSLL") " \"ValorCsll\", " NFSE_VALOR("X.IRRF") " \"ValorIr\",\n"
    "       " NFSE_VALOR("X.INSS") " \"ValorInss\", " NFSE_NUMERO("X.QUANTIDADE") " \"QuantidadeServicos\",\n"
    "       X.DESCRICAO \"DiscriminacaoServico\", " NFSE_VALOR("X.VALOR_UNITARIO") " \"ValorUnitarioServico\",\n"
    "       " NFSE_NUMERO("X.ALIQUOTA_ISS") " \"AliquotaISS\", '2' \"IssRetido\", TO_CHAR(NF.ID_NOTA_FISCAL) \"idIntegracao\",\n"
    "       :DADOS_IMPRESSAO || '|Observacao=' || NS.OBSERVACOES_CORPO \"dadosimpressao\",\n"
    "       NF.ID_NOTA_FISCAL \"ID_NOTA_FISCAL\"\n" NFSE_JUNCOES
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND NVL(UPPER(TRIM(E.CIDADE)), ' ') <> 'BIRIGUI'";

// Header fields only, since this layout lists its services one by one through
// SQL_ItensNFSeBirigui. Dates go as DD/MM/YYYY here, against YYYY-MM-DD in the standard layout.
// The city test is the complement of the one in SQL_TagsNFSe, so a note matches one of the two
// queries and not both; a null city needs no NVL because the unknown result already excludes it.
// The print data stands alone, so a null bind stays null.
const char* const SQL_TagsNFSeBirigui =
    "SELECT TO_CHAR(NF.NUMERO_DOCUMENTO) \"Numerort\", NF.SERIE \"codigoseriert\",\n"
    "       TO_CHAR(NF.DATA_EMISSAO, 'DD/MM/YYYY') \"DataEmissaoRT\", '0' \"NumeroNfd\",\n"
    "       NF.SERIE \"CodSerieDocumento\", X.NATUREZA_OPERACAO \"CodNaturezaOperacao\",\n"
    "       TO_CHAR(E.CODIGO_MUNICIPIO) \"CodigoCidade\",\n"
    "       " NFSE_INSCRICAO_PRESTADOR " \"InscricaoMunicipalEmissor\",\n"
    "       TO_CHAR(NF.DATA_EMISSAO, 'DD/MM/YYYY') \"DataEmissao\",\n"
    "       D.NOME \"RazaoTomador\", D.NOME \"NomeFantasiaTomador\", D.ENDERECO \"EnderecoTomador\",\n"
    "       D.NUMERO \"NumeroEnderecoTomador\", D.CIDADE \"CidadeTomador\", D.UF \"EstadoTomador\",\n"
    "       TO_CHAR(NVL(D.CODIGO_PAIS, 1058)) \"PaisTomador\", D.TELEFONE \"FoneTomador\", D.TELEFONE \"FaxTomador\",\n"
    "       D.CEP \"CepTomador\", D.BAIRRO \"BairroTomador\", E.EMAIL_FINANCEIRO \"EmailTomador\",\n"
    "       D.TIPO_PESSOA \"tppessoa\", VELTA.SO_NUMERO(D.CPF_CNPJ) \"CpfCnpjTomador\",\n"
    "       D.INSCRICAO_ESTADUAL \"InscricaoEstadualTomador\", D.INSCRICAO_MUNICIPAL \"InscricaoMunicipalTomador\",\n"
    "       NS.OBSERVACOES_CORPO \"Observacao\", CAST(NULL AS VARCHAR2(1)) \"RazaoTransportadora\",\n"
    "       CAST(NULL AS VARCHAR2(1)) \"CpfCnpjTransportadora\", CAST(NULL AS VARCHAR2(1)) \"EnderecoTransportadora\",\n"
    "       " NFSE_VALOR("X.PIS") " \"Pis\", " NFSE_VALOR("X.COFINS") " \"Cofins\",\n"
    "       " NFSE_VALOR("X.CSLL") " \"Csll\", " NFSE_VALOR("X.IRRF") " \"Irrf\",\n"
    "       " NFSE_VALOR("X.INSS") " \"Inss\", CAST(NULL AS VARCHAR2(1)) \"DescDeducoesConstrucao\",\n"
    "       '0' \"TotalDeducoesConstrucao\", 'True' \"TributadoNoMunicipio\",\n"
    "       :DADOS_IMPRESSAO \"DADOSIMPRESSAO\", TO_CHAR(NF.ID_NOTA_FISCAL) \"idIntegracao\",\n"
    "       NF.ID_NOTA_FISCAL \"ID_NOTA_FISCAL\"\n" NFSE_JUNCOES
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND UPPER(TRIM(E.CIDADE)) = 'BIRIGUI'";

// CONT repeats on each row the number of titles linked to the note, so the caller can decide from
// the first row before looping. The sequence in the ORDER BY settles the order of titles that fall
// due on the same day, which keeps the text repeatable.
const char* const SQL_FaturaNFSe =
    "SELECT T.VALOR, T.NUMERO_TITULO, T.DATA_VENCIMENTO,\n"
    "       (SELECT COUNT(*) FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R2\n"
    "         WHERE R2.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA) CONT\n"
    "  FROM VELTA_MAT.NOTA_SAIDA NS\n"
    "  JOIN VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "  JOIN VELTA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    " WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    " ORDER BY T.DATA_VENCIMENTO, T.SEQUENCIAL_TITULO_RECEBER";

// One row per service item, its aliases being the tags of an INCLUIRSERVICO block. Items without a
// row in ITEM_NOTA_SERVICO drop out through the inner join. There is no city filter, as only the
// BIRIGUI branch runs it.
const char* const SQL_ItensNFSeBirigui =
    "SELECT " NFSE_NUMERO("I.QUANTIDADE") " \"Quantidade\", I.DESCRICAO \"Descricao\",\n"
    "       NS.CODIGO_ATIVIDADE_SERVICO \"Codatividade\", " NFSE_VALOR("I.VALOR_UNITARIO") " \"ValorUnitario\",\n"
    "       " NFSE_NUMERO("S.ALIQUOTA_ISS") " \"Aliquota\", 'False' \"ImpostoRetido\"\n"
    "  FROM VELTA_NFE.ITEM_NOTA I\n"
    "  JOIN VELTA_MAT.ITEM_NOTA_SERVICO S ON S.ID_ITEM_NOTA = I.ID_ITEM_NOTA\n"
    "  JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL\n"
    " WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    " ORDER BY S.SEQUENCIA, S.SEQUENCIAL_ITEM_NOTA_SERVICO";

#undef NFSE_SERVICOS
#undef NFSE_JUNCOES
#undef NFSE_VALOR
#undef NFSE_NUMERO
#undef NFSE_INSCRICAO_PRESTADOR

// ---- Composition -----------------------------------------------------------------------

bool layoutBiriguiNFSe(std::string_view cidade) { return core::upper(core::trim(cidade)) == "BIRIGUI"; }

// Returns the print data as one string of name=value parts split by '|', or nullopt when the note
// has no title. One title of 400 due on 15 April 2024 gives ValorTotalLiquido=400.00 and
// DataVencimentoFatura=15/04/2024; titles of 400, 300 and 300.50 give 1000.50 and Parcelado.
std::optional<std::string> dadosImpressaoNFSe(int id_nota, const std::string& conexao) {
    auto q = std::make_unique<db::Query>("Q_DadosImpressaoNFSe");
    prepara(*q, SQL_DadosImpressaoNFSe, conexao);
    q->paramByName("ID_NOTA_FISCAL").setAsInteger(id_nota);
    q->open();
    // The query aggregates without GROUP BY, so it returns a row even for a note with no titles;
    // the null field is what signals that case.
    if (q->isEmpty() || q->fieldByName("dadosimpressao").isNull()) return std::nullopt;
    return q->fieldByName("dadosimpressao").asString();
}

// Builds the RPS of nfe.id_nota in the layout that cidade selects, replaces nfe.NFe with it and
// stores it. The city must be that of the note's company, because the tag queries filter on the
// company's city too: if the two disagree, the chosen query finds no row and the tags are not
// written. An empty impressora is allowed and adds nothing.
void gerarRPSNFSe(TNFe& nfe, std::string_view cidade, const std::string& conexao,
                  const std::function<void(std::vector<std::string>&)>& impressora) {
    std::vector<std::string> lista;
    lista.push_back("INCLUIRRPS");
    // Read before either tag query, which takes the result as a bound parameter.
    const std::optional<std::string> dados = dadosImpressaoNFSe(nfe.id_nota, conexao);
    // Appends the fields of a tag query to lista, captured by reference, so it has to run before
    // lista is moved into nfe.NFe. It binds both parameters, which is why the invoice and item
    // queries, having only the note's id, don't go through it.
    auto tags = [&](const char* sql, const char* nome, const core::Variant& dadosImpressao) {
        auto q = std::make_unique<db::Query>(nome);
        prepara(*q, sql, conexao);
        q->paramByName("ID_NOTA_FISCAL").setAsInteger(nfe.id_nota);
        q->paramByName("DADOS_IMPRESSAO").setValue(dadosImpressao);
        q->open();
        gerarLinhasTX2(lista, *q);
    };
    // The callback gets the whole list built so far. Both branches call it after the tags and
    // before SALVARRPS, so a line it appends lands inside the RPS block.
    auto linhaImpressora = [&] {
        if (impressora) impressora(lista);
    };
    // Drops lines left from an earlier note at once, so that a query that throws further down
    // doesn't leave them behind as if they belonged to this one.
    nfe.NFe.clear();
    // The city is trimmed and upper-cased just as UPPER(TRIM()) does in the queries, so "Birigui "
    // selects the same layout on both sides.
    if (!layoutBiriguiNFSe(cidade)) {
        // With no titles a blank is bound, and the field still carries the observations after it.
        tags(SQL_TagsNFSe, "Q_TagsNFSe", core::Variant(dados.value_or(" ")));
        linhaImpressora();
        // The e-mail helper is handed nfe and not lista, so the lines must be in place first;
        // lista is not used again in this branch. SALVARRPS is pushed after the helper so that it
        // closes the block.
        nfe.NFe = std::move(lista);
        gerarLinhasEmailNFSe(nfe, conexao);
        nfe.NFe.push_back("SALVARRPS");
    } else {
        // With no titles a null is bound instead of a blank, and the DADOSIMPRESSAO line is then
        // left out of the text.
        tags(SQL_TagsNFSeBirigui, "Q_TagsNFSeBirigui", dados ? core::Variant(*dados) : core::Variant());
        linhaImpressora();
        // Here the RPS block closes before the invoices and services, which follow as blocks of
        // their own.
        lista.push_back("SALVARRPS");
        auto fatura = std::make_unique<db::Query>("Q_FaturaNFSe");
        prepara(*fatura, SQL_FaturaNFSe, conexao);
        fatura->paramByName("ID_NOTA_FISCAL").setAsInteger(nfe.id_nota);
        fatura->open();
        // A single title gets no invoice block, as the print data already holds its number and due
        // date. With several, the print data says only Parcelado, so each title is written out:
        // three titles give three blocks.
        if (!fatura->isEmpty() && fatura->fieldByName("CONT").asInteger() > 1) {
            for (fatura->first(); !fatura->eof(); fatura->next()) {
                lista.push_back("INCLUIRFATURA");
                lista.push_back("NumFatura=" + ValorTX2(fatura->fieldByName("NUMERO_TITULO").asString()));
                // Date and value come as raw columns, unlike the TO_CHAR fields of the tag
                // queries, so their text form is whatever asString gives.
                lista.push_back("VencimentoFatura=" + fatura->fieldByName("DATA_VENCIMENTO").asString());
                lista.push_back("ValorFatura=" + fatura->fieldByName("VALOR").asString());
                lista.push_back("SALVARFATURA");
            }
        }
        auto itens = std::make_unique<db::Query>("Q_ItensNFSeBirigui");
        prepara(*itens, SQL_ItensNFSeBirigui, conexao);
        itens->paramByName("ID_NOTA_FISCAL").setAsInteger(nfe.id_nota);
        itens->open();
        for (itens->first(); !itens->eof(); itens->next()) {
            // Each item is wrapped in its own pair of commands, so two items give two blocks with
            // the same tag names.
            lista.push_back("INCLUIRSERVICO");
            gerarLinhasTX2(lista, *itens);
            lista.push_back("SALVARSERVICO");
        }
        nfe.NFe = std::move(lista);
        // In this layout the call comes after the last service block, with nothing pushed behind
        // it.
        gerarLinhasEmailNFSe(nfe, conexao);
    }
    // Must stay last: it takes the finished text from nfe, and the stored copy has to equal what
    // the caller finds in nfe.NFe.
    gravarArquivoTX2(nfe, conexao);
}

} // namespace TX2
