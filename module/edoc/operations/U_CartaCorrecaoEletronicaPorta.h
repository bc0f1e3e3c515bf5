#pragma once
// What the correction letter's entry and print dialogs take from the letters'
// screen (TF_CartaCorrecaoEletronica), which opens them: the send and its
// answer, the letter's NF-e, the gateway's settings and client, the user's
// printing preference and the letter's PDF.
#include <string>

#include "db/query.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "ui/form.h"

namespace EDoc {

class GerenteCCe {
public:
    virtual ~GerenteCCe() = default;

    // The send of the letter typed in the entry dialog; its status code
    // ("135": registered) and whether the recipient's e-mail went.
    virtual void enviarCCE(ui::Component* Sender) = 0;
    virtual const std::string& getcStat() const = 0;
    virtual bool getcStatusEmail() const = 0;
    // The correction text as the gateway takes it.
    virtual std::string textoCorrecao(const std::string& texto) const = 0;

    // The letter's NF-e, the company's gateway settings and the user's
    // printing preference (UTILIZA_IMPRESSAO_EDOC, IMPRESSORA).
    virtual db::Query& notaCCe() = 0;
    virtual db::Query& parametrosCCe() = 0;
    virtual db::Query& preferenciasCCe() = 0;
    // The gateway client set up for the NF-e's company.
    virtual void setarParametrosCookie() = 0;
    virtual ClienteEDoc::ClienteManagerEDoc& cliente() = 0;
    // The letter's PDF fetched into a private folder, and its print on the
    // workstation's default printer (false when the printer did not take it).
    virtual std::string baixaPdf() = 0;
    virtual bool imprimirArquivoCCe(const std::string& arquivo) = 0;
};

} // namespace EDoc
