#include "BoletoCobreBemX.h"

#include "core/errors.h"
#include "db/field.h"
#include "db/query.h"
#include "framework/ConsultaModulo.h"

namespace {

std::string texto(const gb::Campos& c, const char* coluna) {
    auto it = c.find(coluna);
    return it == c.end() || it->second.isNull() ? std::string() : it->second.toString();
}

} // namespace

bool UtilizaCobreBemX(const gb::Campos& linha) {
    auto it = linha.find("UTILIZA_COBREBEMX");
    return it != linha.end() && !it->second.isNull() && it->second.toDouble() == 1;
}

std::string MensagemCobreBemXIndisponivel(const gb::Campos& linha) {
    std::string conta = texto(linha, "CONTA_CORRENTE_DEFAULT");
    const std::string digito = texto(linha, "DIGITO_CONTA_CORRENTE_DEFAULT");
    if (!digito.empty()) conta += "-" + digito;
    if (conta.empty()) conta = texto(linha, "SEQ_CONTA_CORRENTE_DEFAULT");
    std::string banco = texto(linha, "CODIGO_BANCO");
    return "A conta corrente " + conta + (banco.empty() ? std::string() : " do banco " + banco) +
           " está configurada para emitir boletos pelo componente de boleto OLE (CobreBemX), que não está "
           "disponível neste sistema. Nenhum boleto foi impresso ou gravado para o título " +
           texto(linha, "NUMERO_TITULO") + ".";
}

void ImprimirBoletoCobreBemX(const gb::Campos& linha) { throw core::Exception(MensagemCobreBemXIndisponivel(linha)); }

std::string LayoutHTMLCobreBemX(double Banco) {
    auto q = framework::ConsultaModulo(
        "SELECT HTML_BOLETO_COBREBEMX FROM VELTA_FIN.BANCO WHERE CODIGO_BANCO = :CODIGO_BANCO", "Q_LayoutCobreBemX");
    q->paramByName("CODIGO_BANCO").setAsFloat(Banco);
    q->open();
    return q->isEmpty() ? std::string() : q->fieldByName("HTML_BOLETO_COBREBEMX").asString();
}
