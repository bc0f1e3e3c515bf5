// The NF-e send as production binds it on the e-document screen: the send
// button of every note page, the NFS-e page's send, the expedition files and
// the carriers' e-mails after a shipping list's send, the bank slips of the
// notes just sent and the integrations the caller adds.
#include "edoc/U_eDocEnvio.h"

#include "edoc/U_eDoc.h"
#include "edoc/U_eDoc_expedicao.h"
#include "edoc/U_eDoc_nfse.h"
#include "edoc/U_eDoc_transportadora.h"
#include "edoc/pages/nfse/PaginaNFSe.h"
#include "edoc/pages/ordemcompra/PaginaOrdemCompra.h"
#include "edoc/pages/romaneio/PaginaRomaneio.h"

namespace EDocEnvio {

std::shared_ptr<EnvioNFe> ligarEnvio(TF_eDoc& tela, const std::function<void(TF_eDoc&, Ganchos&)>& ligar) {
    auto envio = std::make_shared<EnvioNFe>(tela);
    EDocNFSe::ligarNFSe(tela, *envio);
    EDocExpedicao::ligarExpedicao(tela, *envio);
    EDocTransportadora::ligarEmailTransportadora(tela, *envio);
    envio->ganchos.boletosAposEnvio = [&tela](db::DataSet& notas) { tela.gerenciarBoletosAposEnvio(notas); };
    if (ligar) ligar(tela, envio->ganchos);
    tela.envio = [envio] { envio->btnEnviaClick(); };
    // The resend on the shipping-list page runs the send's carrier e-mail and expedition file.
    tela.enviarEmailTransportadora = [envio](db::DataSet& selecao) {
        if (envio->ganchos.emailTransportadoras) envio->ganchos.emailTransportadoras(selecao);
    };
    tela.enviarLayoutExpedicao = [envio](db::DataSet& selecao) {
        if (envio->ganchos.arquivosExpedicao) envio->ganchos.arquivosExpedicao(selecao);
    };
    tela.paginaOrdemCompra().operacoes.enviar = [envio] { envio->btnEnviaClick(); };
    tela.paginaRomaneio().operacoes.enviar = [envio] { envio->btnEnviaClick(); };
    tela.paginaNFSe().operacoes.enviar = [envio] {
        envio->enviaComControle([e = envio.get()] {
            if (e->ganchos.enviarNFSe) e->ganchos.enviarNFSe();
        });
    };
    return envio;
}

} // namespace EDocEnvio
