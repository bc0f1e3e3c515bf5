// The CT-e of the fixture: a company's CT-e with its parties and cities.
#include "core/utf.h"
#include "suitedb/documentos.h"
#include "suitedb/testing/fixture.h"

namespace suitedb::testing {

namespace {

using core::Variant;

// The IBGE codes the fixture gives the cities of a state.
int ibgeDe(const std::string& uf) {
    if (uf == "SP") return 3550308;
    if (uf == "PR") return 4106902;
    if (uf == "RJ") return 3304557;
    if (uf == "MG") return 3106200;
    // Also reached by an empty state; the name must then be the one nomeDe falls back to.
    return 5300108;
}
// Keep the cases in step with ibgeDe: a state added to only one of them would pair a city's name
// with another city's code.
std::string nomeDe(const std::string& uf) {
    if (uf == "SP") return "SAO PAULO";
    if (uf == "PR") return "CURITIBA";
    if (uf == "RJ") return "RIO DE JANEIRO";
    if (uf == "MG") return "BELO HORIZONTE";
    return "BRASILIA";
}

} // namespace

// Inserts without looking for an existing city, so equal arguments give separate rows with their
// own ids.
long long Fixture::cidade(const std::string& nome, const std::string& uf, int codigoIbge) {
    const long long id = s_.nextVal("VELTA_FIN.SQ_CIDADE");
    s_.execute("INSERT INTO VELTA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF, CODIGO_IBGE) VALUES (:1, :2, :3, :4)",
               {Variant(id), nome, uf, Variant(codigoIbge)});
    return id;
}

CTeCriado Fixture::cte(CTeFixture c) {
    const int emp = c.empresa ? c.empresa : (ultimaEmpresa_ ? ultimaEmpresa_ : empresa());
    // Missing parties are made one by one, so sender and recipient differ by default. A missing
    // payer is not made; it stays Null.
    const long long rem = c.remetente ? c.remetente : entidade();
    const long long dest = c.destinatario ? c.destinatario : entidade();
    // An explicit number leaves the counter where it was.
    const long long numero = c.numero ? c.numero : proximoDocumento_++;
    const core::DateTime emissao = c.emissao ? c.emissao : core::encodeDateTime(2024, 3, 15, 10, 30, 0, 0);
    auto emissor = s_.query("SELECT CGC, UF FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1", {Variant(emp)});
    // An unknown company leaves CNPJ and state Null, and the CT-e is still written.
    const Variant cnpj = emissor.rows.empty() ? Variant() : emissor.rows[0][0];
    const Variant ufEmissor = emissor.rows.empty() ? Variant() : emissor.rows[0][1];
    const auto cuf = s_.selectValue("SELECT CODIGO_ORGAO_SEFAZ FROM VELTA_MAT.ESTADO WHERE UF = :1", {ufEmissor});
    const auto p = core::decodeDate(emissao);
    CTeCriado out;
    out.id = s_.nextVal("VELTA_FIS.SQ_CTE");
    // The id must be drawn first, since the key's numeric code derives from it: id 12 gives 132,
    // and the remainder keeps the code within eight digits. Series 1 and emission form 1 must
    // match the literals in the insert below.
    out.chaveAcesso = chaveAcesso(cuf.isNull() ? 35 : cuf.toInt(), p.year, p.month, cnpj.toString(), 57, 1, numero, 1,
                                  static_cast<long long>(out.id * 11 % 100000000));
    // Three rows even when states coincide: a company in SP with a start in SP gets two SAO PAULO
    // cities.
    const long long envio = cidade(nomeDe(ufEmissor.toString()), ufEmissor.toString(), ibgeDe(ufEmissor.toString()));
    const long long inicio = cidade(nomeDe(c.ufInicio), c.ufInicio, ibgeDe(c.ufInicio));
    const long long fim = cidade(nomeDe(c.ufFim), c.ufFim, ibgeDe(c.ufFim));
    // The ICMS value is stored as given, not computed. The defaults agree (12% of 1500 is 180),
    // but a test that changes only base or aliquota still stores 180. Parameter 17 fills both the
    // service total and the amount to receive.
    s_.execute(
        "INSERT INTO VELTA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, FORMA_EMISSAO, "
        "CHAVE_ACESSO, EMITENTE_CNPJ, DATA_EMISSAO, DATA_CRIACAO, VERSAO_MODAL, CFOP, NATUREZA_OPERACAO, "
        "FORMA_PAGAMENTO, TIPO_CTE, TIPO_SERVICO, ID_CIDADE_ENVIO, ID_CIDADE_INICIO, ID_CIDADE_FIM, TOMADOR_PAPEL, "
        "ID_REMETENTE, ID_DESTINATARIO, ID_TOMADOR, VALOR_TOTAL_SERVICO, VALOR_RECEBER, CST_ICMS, BASE_ICMS, "
        "ALIQUOTA_ICMS, REDUCAO_BASE_ICMS, VALOR_ICMS, VALOR_CARGA, PRODUTO_PREDOMINANTE, RNTRC) "
        "VALUES (:1, :2, :3, '1', 'D', 1, :4, :5, :6, SYSDATE, :7, 6353, 'PRESTACAO DE SERVICO DE TRANSPORTE', 0, "
        ":8, :9, :10, :11, :12, :13, :14, :15, :16, :17, :17, :18, :19, :20, :21, :22, 25000, 'ALIMENTOS', "
        "'12345678')",
        {Variant(out.id), Variant(emp), Variant(numero), out.chaveAcesso, cnpj, Variant::dateTime(emissao), c.versao,
         Variant(c.tipo), Variant(c.tipoServico), Variant(envio), Variant(inicio), Variant(fim),
         Variant(c.tomadorPapel), Variant(rem), Variant(dest), c.tomador ? Variant(c.tomador) : Variant(),
         Variant(c.valorServico), c.cst.empty() ? Variant() : Variant(c.cst), Variant(c.base), Variant(c.aliquota),
         c.reducao ? Variant(*c.reducao) : Variant(), Variant(c.valorIcms)});
    return out;
}

} // namespace suitedb::testing
