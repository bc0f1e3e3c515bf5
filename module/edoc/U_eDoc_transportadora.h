#pragma once
// The carrier e-mail of the shipping-list page: once notes of a shipping list
// are authorised, the carrier that collects the load is told which notes it
// carries. For each shipping list, messages of at most ten notes, built from
// the carrier's template, go to every address of the carrier as rows of the
// notification queue (VELTA.NOTIFICACAO, type "E"), which the suite's
// notification service sends.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "db/query.h"
#include "ui/graphics.h"

class TF_eDoc;
namespace EDocEnvio {
class EnvioNFe;
}

namespace EDocTransportadora {

// Notes per message; a longer list goes on in the next message.
inline constexpr int kNotasPorMensagem = 10;

// The text with every placeholder (letter case ignored) replaced.
std::string substituirMarcadores(const std::string& texto,
                                 const std::vector<std::pair<std::string, std::string>>& marcadores);

class EmailTransportadora {
public:
    using Log = std::function<void(const std::string&, ui::Color)>;
    explicit EmailTransportadora(Log log);

    // The notes of every shipping list holding an authorised note of the
    // selection (ID_NOTA_FISCAL, CODIGO_EMPRESA; the state read as the note
    // now stands, after the send), for the carriers
    // that take the e-mail. Silent when there are none. Only a failed insert
    // is caught (and the next address tried); other failures reach the caller.
    void EnviarEmailTransportadora(db::DataSet& notas);

    // The carrier rows (key 15 holds the authorised notes).
    db::Query Q_Transportadora;

private:
    Log log_;
};

// Binds the carrier e-mail to the send's hook emailTransportadoras.
void ligarEmailTransportadora(TF_eDoc& tela, EDocEnvio::EnvioNFe& envio);

} // namespace EDocTransportadora
