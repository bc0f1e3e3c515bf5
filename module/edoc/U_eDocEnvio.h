#pragma once
// The NF-e send of the electronic-document screen: the send button and its
// dispatcher by page, the selection check shared with the resolve, the batch
// and the single re-send, the application of each result to the note, the
// note's state setters and the result line of the progress log.
//
// The steps that other pages and integrations own (the CT-e, MDF-e and NFS-e
// sends, the shipping-list integrations, the bank slips after a send, the
// cancellation setter) are hooks that do nothing until those arrive.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "db/query.h"
#include "ui/graphics.h"

class TF_eDoc;

namespace EDocEnvio {

using ClienteEDoc::TNFe;
using ClienteEDoc::TRetornoManager;

struct Ganchos {
    // The sends of the other pages, with their selection.
    std::function<void()> enviarNFSe;
    // Shipping-list tab: carrier e-mail and expedition files after the send.
    std::function<void(db::DataSet&)> emailTransportadoras, arquivosExpedicao;
    // Shipping-list tab: the integration steps before and after the batch.
    std::function<void(db::DataSet&)> antesDoLote, depoisDoLote;
    // The bank slips of the notes just sent.
    std::function<void(db::DataSet&)> boletosAposEnvio;
    // Trip monitoring and traceability exports, monitoring log check.
    std::function<void(db::DataSet&)> exportarViagem, exportarRastreabilidade, verificarLogMonitoramento;
    // A cancelled result: key, cancellation protocol and date.
    std::function<void(int id, const std::string& chave, const std::string& protocolo, const std::string& data)>
        setarSituacaoNFeCancelada;
    // The TX2 text of one note; the NF-e builder on the screen when empty.
    std::function<void(TNFe&)> gerarTX2;
};

class EnvioNFe {
public:
    explicit EnvioNFe(TF_eDoc& tela);

    Ganchos ganchos;

    // The send of the NF-e of the page in front.
    void btnEnviaClick();
    // A send of the page's notes: refused in a process without control, else
    // `envia` with the buttons off, followed on the shipping-list page by the
    // carriers' e-mails and the expedition files of the selection.
    void enviaComControle(const std::function<void()>& envia);
    // "E" send, "R" resolve.
    bool validarSelecaoEnvio(const std::string& operacao);
    void enviarNFeFacade(db::Query* selecao);
    void enviarLoteNFe(db::DataSet& selecao, TRetornoManager& ultimo);
    void enviarNFeUnica(int id_nota, const std::string& chave, TRetornoManager& retorno);
    void atualizarSituacaoNFe(TRetornoManager& retorno, bool reenviarEpec);

    void setarSituacaoNFeProcessamento(int id_nota);
    // The claim that starts a send ("D") or a cancellation ("A"): the note
    // goes to P (and its sender is recorded) only from that state, in one
    // statement; true when it changed that one row. False means another
    // user took it first (or it is no longer in that state): nothing is to
    // be sent for it.
    bool assumirNFe(int id_nota, const std::string& de);
    // The red line that names a note left out because its claim failed.
    void exibirNaoAssumida(const std::string& tipo, const std::string& numero, const std::string& de);
    void setarSituacaoNFeAutorizada(int id_nota, const TRetornoManager& retorno);
    void gravarXmlNFe(int id_nota, const TRetornoManager& retorno);
    void setarSituacaoNFeDigitacao(int id_nota);
    void denegarNFe(int id_nota);
    void setarFormaEmissaoNFe(int id_nota, int forma);
    void setarFormaEmissaoAtual(TNFe& nfe);
    void validarRegraTransportadora(int id_nota);
    void atualizarNumeracaoSelecao(db::DataSet& selecao);
    void descartarNFe(const std::string& chave);
    void exibirRetornoNFe(const TRetornoManager& retorno, const std::string& prefixo);

    // A reply that cannot be taken as it stands (a line cut short, fields
    // shifted, an authorisation without its XML, date or protocol): the note
    // stays in processing, for the resolve to finish by its key, and a red
    // line names it with what was wrong.
    void manterEmProcessamento(int id_nota, const std::string& motivo);
    // What keeps an authorised result from being applied ("" when nothing):
    // its XML (the reply's, else, when the reply line in retorno_completo
    // carried no XML field, the gateway's by key, put into the result)
    // must be the well-formed authorised NF-e of the note's key, with the
    // authorisation's protocol and its date and time (dd/mm/yyyy hh:mm:ss).
    std::string conferirAutorizacao(int id_nota, TRetornoManager& retorno);

    // The text of the contingency reason box; "" when blank.
    std::string obterMotivoContingencia() const;

private:
    // One statement on the module's connection with its bound values; with
    // `commit` inside a block that commits. A failure raises `prefixo`, the
    // separator and the database's message.
    void executa(const std::string& corpo, const std::vector<std::pair<std::string, core::Variant>>& valores,
                 bool commit, const std::string& prefixo, const std::string& separador = "\n");
    // The authorised result on the note in one statement: the A state, its
    // date and protocol with the XML (gravarXmlNFe's).
    void autorizarNFe(int id_nota, const TRetornoManager& retorno);
    // The statement of both: the A state, its date and protocol, and with
    // `xml` the stored XML too.
    void gravarAutorizada(int id_nota, const TRetornoManager& retorno, const std::string* xml);
    // The XML gravarXmlNFe stores: the result's, else the gateway's by key
    // ("  " when the gateway answers with an exception).
    std::string xmlParaGravar(const TRetornoManager& retorno);
    // A query on the module's connection for `sql`: while a batch runs, the
    // batch's own for that text, kept prepared from note to note (closed, its
    // values to be bound again); else `propria`, made for this one use.
    db::Query& consulta(const std::string& sql, std::unique_ptr<db::Query>& propria);
    std::optional<std::unordered_map<std::string, std::unique_ptr<db::Query>>> mantidas_;
    // A line of the progress log; kept back while a stretch that reports
    // results waits for its commit.
    void exibirLog(const std::string& texto, ui::Color cor);
    TF_eDoc& tela_;
    // A stretch of the batch in one transaction of its own (Agrupa): the
    // setters' blocks leave their commit to it.
    class Agrupa;
    bool agrupado_ = false;
    std::optional<std::vector<std::pair<std::string, ui::Color>>> adiado_;
};

// Binds the screen's send button to a sender of its own, which it returns
// (for the operations that hook into the send); `ligar`, when given, binds
// the sender's hooks.
std::shared_ptr<EnvioNFe> ligarEnvio(TF_eDoc& tela, const std::function<void(TF_eDoc&, Ganchos&)>& ligar = {});

} // namespace EDocEnvio
