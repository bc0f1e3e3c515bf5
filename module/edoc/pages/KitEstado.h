#pragma once
// What the pages of the e-document screen share about the gateway's state
// box: the service status read into its labels and the change of the
// emission mode asked of the gateway.
#include <functional>
#include <string>

#include "edoc/TelaEDoc.h"
#include "edoc/U_StatusEDoc.h"

namespace EDocPagina {

// Starts a timer's count again.
void reinicia(ui::Timer* t);

// A status reading applied to the environment, SEFAZ and SCAN labels, the
// mode selector and the reason box.
void aplicaStatus(EDoc::TelaEDoc& tela, const StatusEDoc::LeituraStatus& leitura);

// The service status of a kind, only while the status button is enabled: the
// button off, the request, an expired certificate left on the failure panel,
// else the reply checked, read by `leitura` into the box, the log cleared and
// the button's timer started again. A failure raises with its message.
using LeituraStatusEDoc = std::function<StatusEDoc::LeituraStatus(std::string_view retorno, int selecaoAtual)>;
void consultaStatusServico(EDoc::TelaEDoc& tela, ClienteEDoc::TipoDocumento tipo, const LeituraStatusEDoc& leitura);

// The notice of a mode changed to `descricao`, in contingency or not.
std::string textoModo(bool contingencia, const std::string& descricao);

// The mode change of a kind: the request with the gateway's word, `depois`
// (nothing when empty), the reason box shown for a contingency and the notice
// `texto`. A failure is written in red and in a box, then `aoFalhar` (nothing
// when empty) puts the selector back on the mode in force; its own failure
// goes to the log.
void alteraModo(EDoc::TelaEDoc& tela, ClienteEDoc::TipoDocumento tipo, const std::string& palavra, bool contingencia,
                const std::string& texto, const std::function<void()>& depois, const std::function<void()>& aoFalhar);

} // namespace EDocPagina
