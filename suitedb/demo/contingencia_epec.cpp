// The demo's NF-e left in EPEC contingency: on the first company, one in
// processing and one rejected (the EPEC list shows both and the screen's
// banner counts them) and one already authorised, which the list shows only
// once a run processed it. Their keys carry model 55 and emission form 4.
#include <string>

#include "suitedb/demo/generator.h"
#include "suitedb/documentos.h"

namespace suitedb::demo {

void gerarContingenciaEPEC(db::sqlite::Session& s, Contexto& c, const Opcoes& opcoes) {
    using core::Variant;
    if (c.empresas.empty()) return;
    const int empresa = c.empresas.front();
    const double dia = opcoes.dataBase > 0 ? opcoes.dataBase : core::Clock::today();
    const Variant entidade = s.selectValue("SELECT MIN(ID_ENTIDADE) FROM VELTA_VEN.ENTIDADE");
    auto ins = s.prepare("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, "
                         "ESPECIE, CODIGO_MODELO_DOCUMENTO, SITUACAO, FORMA_EMISSAO, EMITENTE, CHAVE_ACESSO, "
                         "DATA_EMISSAO, USUARIO_CRIACAO, DATA_CRIACAO, TIPO_DOCUMENTO, ID_ENTIDADE_DEST, VALOR_TOTAL, "
                         "ORIGEM, NATUREZA_OPERACAO) VALUES (:1, :2, :3, '1', 'NFE', '55', :4, 4, 1, :5, :6, 'DEMO', "
                         ":6, 1, :7, :8, 'F', 'VENDA DE MERCADORIA')");
    const char* situacoes[] = {"P", "R", "A"};
    for (int i = 0; i < 3; ++i) {
        const long long id = s.nextVal("VELTA_NFE.SQ_NOTA_FISCAL");
        const long long numero = 880001 + i;
        std::string chave43 = "35" + std::string("2612") + "12345678000190" + "55" + "001" +
                              std::string(9 - std::to_string(numero).size(), '0') + std::to_string(numero) + "4" +
                              "00000001";
        const std::string chave = chave43 + std::to_string(digitoChaveAcesso(chave43));
        ins.reset();
        ins.bindAll({Variant(id), Variant(empresa), Variant(numero), Variant(std::string(situacoes[i])),
                     Variant(chave), Variant::dateTime(dia - 1), entidade, Variant(150.0 * (i + 1))});
        ins.execute();
    }
}

} // namespace suitedb::demo
