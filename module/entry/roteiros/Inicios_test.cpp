// Where the roads of the suite's other callers start: each opens what its
// caller opens, on the key the road picks (:nota), as that caller does.
#include <string>
#include <vector>

#include "entry/EntradasSuite.h"
#include "Roteiro_test.h"
#include "boleto/BoletosTituloReceber.h"
#include "core/format.h"
#include "entry/EntradasSuite.h"
#include "db/sqlite/session.h"
#include "integrations/Cielo_API_Checkout.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "integrations/Webhooks_API_Reclassificacao.h"
#include "ui/application.h"

namespace roteiros {

namespace {

// Only stores the action: nothing opens until the holder of the Inicio calls chama with a
// Percurso. By then the builder's arguments are gone, so the actions capture by value what they
// need and read the key from p.valores["nota"], not from the text passed here.
Inicio chamador(Inicio::Onde onde, const std::string& chave, const std::string& tela,
                std::function<void(Percurso&)> chama) {
    Inicio i;
    i.onde = onde;
    i.nota = chave;
    i.tela = tela;
    i.chama = std::move(chama);
    return i;
}

// The trip-monitoring screen as its caller prepares it, shown modally.
void mostraMonitoramento(Percurso& p, const std::function<void(TF_IntegracaoMonitoramentoViagens&)>& prepara) {
    ui::application().createForm(F_IntegracaoMonitoramentoViagens);
    // Frees the form on every way out, including an exception from the query, prepara or
    // showModal. It reads the global pointer at scope exit instead of keeping a copy, so a form
    // whose pointer has been cleared meanwhile is not freed again.
    struct Libera {
        ~Libera() {
            if (F_IntegracaoMonitoramentoViagens) F_IntegracaoMonitoramentoViagens->free();
        }
    } libera;
    auto& t = *F_IntegracaoMonitoramentoViagens;
    // Both fields are filled before prepara runs, so a caller can still change them, and before
    // showModal, which holds control until the screen closes.
    t.vSequencialRomaneio = p.valores["nota"].toDouble();
    t.vCodigoEmpresa =
        p.valor("SELECT CODIGO_EMPRESA FROM VELTA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = :nota").toInt();
    prepara(t);
    t.showModal();
}

} // namespace

// The note's titles are looked up when the road runs, not when it is built; only envia is fixed
// beforehand.
Inicio boletosAReceber(const std::string& notaSaida, bool envia) {
    return chamador(Inicio::Onde::BoletosAReceber, notaSaida, "", [envia](Percurso& p) {
        // The receivables of the note that the user picks on the receivables screen.
        std::vector<double> titulos;
        // Keeps just the titles with no settlement date, in title order, so a note whose titles
        // are all settled gives an empty list.
        db::sqlite::Statement st =
            p.dono.prepare("SELECT R.SEQUENCIAL_TITULO_RECEBER FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R JOIN "
                           "VELTA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER "
                           "WHERE R.SEQUENCIAL_NOTA_SAIDA = :1 AND T.DATA_BAIXA IS NULL ORDER BY 1");
        st.bind(1, p.valores["nota"]);
        while (st.step()) titulos.push_back(st.value(0).toDouble());
        // Reported apart from the failure below, so a note with nothing open is not mistaken for a
        // generation that broke off.
        if (titulos.empty()) p.para("a nota de saída " + p.valores["nota"].toString() + " não tem títulos em aberto");
        const boleto::ResultadoTituloReceber r = boleto::GerarBoletosTituloReceber(
            titulos, envia ? TOperacaoBoleto::opEnviar : TOperacaoBoleto::opVisualizar);
        if (!r.gerado) p.para("a geração dos boletos não terminou");
    });
}

Inicio monitoramentoDaCarga(const std::string& romaneio) {
    return chamador(Inicio::Onde::MonitoramentoViagens, romaneio, "TF_IntegracaoMonitoramentoViagens",
                    [](Percurso& p) { mostraMonitoramento(p, [](TF_IntegracaoMonitoramentoViagens&) {}); });
}

// Goes through the suite's own entry instead of mostraMonitoramento, so this code neither creates
// nor frees the form.
Inicio roteirizacaoDoPedido(const std::string& pedido) {
    return chamador(Inicio::Onde::Roteirizacao, pedido, "F_IntegracaoMonitoramentoViagens", [](Percurso& p) {
        entry::AbreEntradaSuite(entry::EntradaSuite::Roteirizacao, p.valores["nota"].toDouble());
    });
}

// The operation name is compared exactly, case included, and only when the road runs, so an
// unknown name is reported then and not while the start is being built.
Inicio linkPagamentoDoPedido(const std::string& pedido, const std::string& operacao) {
    return chamador(Inicio::Onde::LinkPagamento, pedido, "", [operacao](Percurso& p) {
        TCieloCheckout cielo;
        std::string retorno;
        const std::string id = core::floatToStr(p.valores["nota"].toDouble());
        std::string r;
        if (operacao == "Criar") r = cielo.CriarLinkPagamento(id, retorno);
        else if (operacao == "Consultar") r = cielo.ConsultarPagamentoIDLink(id, retorno);
        else if (operacao == "ConsultarPedido") r = cielo.ConsultarPagamentoCheckoutOrderNumber(id, retorno);
        else if (operacao == "Capturar") r = cielo.CapturarTransacao(id, retorno);
        else if (operacao == "Cancelar") r = cielo.CancelarTransacao(id, retorno);
        else p.para("operação de link de pagamento desconhecida: " + operacao);
        // The returned text alone decides the outcome; retorno is passed to the calls but not
        // examined here.
        if (r != "OK") p.para("o checkout respondeu: " + r);
    });
}

Inicio reclassificacaoDaCarga(const std::string& romaneio) {
    return chamador(Inicio::Onde::Reclassificacao, romaneio, "", [](Percurso& p) {
        TReclassificacao r;
        // The key travels as text, and an answer other than exactly "OK" is reported with its
        // wording.
        const std::string resultado =
            r.Post_Reclassificacao(core::floatToStr(p.valores["nota"].toDouble()), "D", "FAT", "N");
        if (resultado != "OK") p.para("o webhook respondeu: " + resultado);
    });
}

Inicio modelosDeDocumento(const std::string& modelo) {
    // As the suite menu opens the entry: no document to pick, the screen shown modally and freed.
    return chamador(Inicio::Onde::ModelosDocumento, modelo, "F_ImprimeDocumento", [](Percurso& p) {
        // The key kept in nota is not read here; a false result means the entry did not open.
        if (!entry::EscolheEAbreEntradaSuite(entry::EntradaSuite::ModelosDocumento))
            p.para("a entrada Modelos de Documento não abriu");
    });
}

} // namespace roteiros
