#pragma once
// The NFS-e page of the electronic-document screen: the send of a batch of
// RPS (with the RPS the gateway already holds and the handles it answers),
// the reading and application of each result, the discard at the gateway and
// the resolve, which looks a note up by integration id, then by RPS number
// and series.
//
// The NFS-e reuses the NF-e send's selection check, state setters, result
// line and hooks (the bank slips after a send, the cancelled setter). Every
// failure of a send or resolve ends as a red line of the progress log.
#include <functional>
#include <string>
#include <vector>

#include "db/query.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "edoc/U_eDocEnvio.h"

class TF_eDoc;

namespace EDocNFSe {

using ClienteEDoc::TNFe;
using ClienteEDoc::TRetornoManager;

// The city words the gateway receives on resolve and on discard, whatever the
// company's city.
inline constexpr const char* kCidadeResolve = "BiriguiSP";
inline constexpr const char* kCidadeDescarte = "Birigui";

// One NFS-e reply line (fields in the order of ClienteEDoc::CamposNFSe:
// protocol, integration id, message, state, e-mail flag, e-mail, cancellation
// and authorisation dates, RPS number, series, cancellation protocol) as a
// result: the state mapped as for every document, "REGISTRADA" and
// "PENDENTE" (any case) taken as typing (D), an empty message replaced by
// the state; the document is the integration id when the line names one,
// else `id_padrao`. A line without the delimiter raises ErroManagerEDoc.
TRetornoManager lerLinhaNFSe(const std::string& linha, const std::string& delimitador, double id_padrao = 0);

// The RPS number and series an "EspdManNFSeJaExiste" line names after
// "rps(" and "série(" (each up to the next ")"; "" when absent).
void rpsJaExistente(const std::string& linha, std::string& numero, std::string& serie);

class GerenciadorNFSe {
public:
    GerenciadorNFSe(TF_eDoc& tela, EDocEnvio::EnvioNFe& envio);

    // The key-entry dialog of an RPS the municipality answered with a handle,
    // shown modally with its number prefilled; nothing is shown while none
    // is bound.
    std::function<void(const std::string& numero)> informarChaveNFSe;

    // The send of the page's selection ("E" check, status, batch, slips,
    // reselection); never raises.
    void enviarNFSe(db::Query* selecao);
    void enviarLoteNFSe(db::DataSet& selecao);
    // The RPS of one note in the company's layout, with the printer line.
    void gerarNFSe(TNFe& rNFe);
    void linhaImpressoraNFSe(std::vector<std::string>& linhas);

    // The reply of the query by RPS number and series of an
    // "EspdManNFSeJaExiste" line.
    std::string consultarNFSeJaExistente(const std::string& linha);
    // The gateway's handle of the note; fails with "NFSe não encontrada no
    // Manager e-Doc! ..." when the gateway has none.
    std::string consultarHandleNFSe(double id_nota_fiscal);
    TRetornoManager lerRetornoNFSe(const std::string& linha, double id_padrao = 0);
    // A: authorised; G: denied; C: cancelled (the send's hook); P: processing;
    // D: discarded at the gateway, then typing. Other states change nothing.
    void atualizarSituacaoNFSe(const TRetornoManager& r);
    // Raises "Problemas ao descartar NFse do Manager e-Doc! " + the cause.
    void descartarNFSe(double id_nota_fiscal);

    // The resolve of the page's selection ("R" check); never raises.
    void resolverNFSeSelecionadas(db::Query* selecao);
    void resolverNFSe(db::DataSet& selecao);

    // The receivables of the notes of the selection under VELTA.CLAUSULA_IN
    // key 10, for the slip step.
    void titulosParaBoletos(db::DataSet& selecao);

private:
    std::string cidade() const;
    ClienteEDoc::ClienteManagerEDoc& cliente();

    TF_eDoc& tela_;
    EDocEnvio::EnvioNFe& envio_;
};

// The resolve of the NFS-e page's selection, for a resolve dispatcher's
// NFS-e branch.
std::function<void()> resolvedorNFSe(TF_eDoc& tela, EDocEnvio::EnvioNFe& envio);

// Binds the NFS-e send to the send's hook of `envio` and, when nothing else
// handles it yet, the resolve button to the NFS-e resolve of the NFS-e page.
void ligarNFSe(TF_eDoc& tela, EDocEnvio::EnvioNFe& envio);

} // namespace EDocNFSe
