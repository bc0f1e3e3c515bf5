// The demo's NF-e left in EPEC contingency: on the first company, one in
// processing and one rejected (the EPEC list shows both and the screen's
// banner counts them) and one already authorised, which the list shows only
// once a run processed it. Their keys are the company's (its state, CNPJ and
// the month of emission) with model 55 and emission form 4; each has an item,
// the moment it entered the contingency and why.
#include <string>

#include "suitedb/demo/generator.h"
#include "suitedb/documentos.h"

namespace suitedb::demo {

void gerarContingenciaEPEC(db::sqlite::Session& s, Contexto& c, const Opcoes& opcoes) {
    using core::Variant;
    if (c.empresas.empty()) return;
    const int empresa = c.empresas.front();
    const double dia = opcoes.dataBase > 0 ? opcoes.dataBase : core::Clock::today();
    const auto emissor = s.query("SELECT E.CGC, NVL(UF.CODIGO_ORGAO_SEFAZ, 35), E.UF FROM VELTA_FIS.EMPRESA E "
                                 "LEFT JOIN VELTA_MAT.ESTADO UF ON UF.UF = E.UF WHERE E.CODIGO_EMPRESA = :1",
                                 {Variant(empresa)});
    const std::string cnpj = emissor.rows.empty() ? std::string() : emissor.rows[0][0].toString();
    const int codigoUf = emissor.rows.empty() ? 35 : emissor.rows[0][1].toInt();
    const Variant uf = emissor.rows.empty() ? Variant() : emissor.rows[0][2];
    // A customer of the company's own state (the company itself not counted), else the first entity.
    Variant entidade = s.selectValue("SELECT MIN(ID_ENTIDADE) FROM VELTA_VEN.ENTIDADE WHERE UF = :1 AND "
                                     "TIPO_PESSOA = 'J' AND CPF_CNPJ <> :2",
                                     {uf, Variant(cnpj)});
    if (entidade.isNull()) entidade = s.selectValue("SELECT MIN(ID_ENTIDADE) FROM VELTA_VEN.ENTIDADE");
    const auto emissao = core::decodeDate(dia - 1);
    auto ins = s.prepare("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, "
                         "ESPECIE, CODIGO_MODELO_DOCUMENTO, SITUACAO, FORMA_EMISSAO, EMITENTE, CHAVE_ACESSO, "
                         "DATA_EMISSAO, USUARIO_CRIACAO, DATA_CRIACAO, TIPO_DOCUMENTO, ID_ENTIDADE_DEST, VALOR_TOTAL, "
                         "ORIGEM, NATUREZA_OPERACAO, DATA_CONTINGENCIA, JUSTIFICATIVA_CONTINGENCIA) "
                         "VALUES (:1, :2, :3, '1', 'NFE', '55', :4, 4, 1, :5, :6, 'DEMO', :6, 1, :7, :8, 'F', "
                         "'VENDA DE MERCADORIA', :9, 'SERVICO DE AUTORIZACAO DA SEFAZ FORA DO AR')");
    auto item = s.prepare("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, "
                          "DESCRICAO, NCM, CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS, "
                          "BASE_ICMS, ALIQUOTA_ICMS, VALOR_ICMS) VALUES (:1, :2, 1, 'PB200', "
                          "'PICANHA BOVINA RESFRIADA', '02013000', 5102, 'KG', :3, 30, :4, '000', :4, 12, :5)");
    const char* situacoes[] = {"P", "R", "A"};
    for (int i = 0; i < 3; ++i) {
        const long long id = s.nextVal("VELTA_NFE.SQ_NOTA_FISCAL");
        const long long numero = 880001 + i;
        const std::string chave = chaveAcesso(codigoUf, emissao.year, emissao.month, cnpj, 55, 1, numero, 4, numero);
        const double valor = 150.0 * (i + 1);
        ins.reset();
        ins.bindAll({Variant(id), Variant(empresa), Variant(numero), Variant(std::string(situacoes[i])),
                     Variant(chave), Variant::dateTime(dia - 1), entidade, Variant(valor),
                     Variant::dateTime(dia - 1 - 1.0 / 24)});
        ins.execute();
        item.reset();
        item.bindAll({Variant(s.nextVal("VELTA_NFE.SQ_ITEM_NOTA")), Variant(id), Variant(5.0 * (i + 1)), Variant(valor),
                      Variant(valor * 0.12)});
        item.execute();
    }
}

} // namespace suitedb::demo
