#pragma once
// TF_CartaCorrecaoEletronica: the correction letters (CC-e) of one authorised
// NF-e. The incoming-invoice list opens it through gerenciarCCE. "Novo" opens
// the entry dialog, whose OK runs enviarCCE: the NF-e is checked at the
// gateway, the correction event is posted, the registered letter is stored
// with its protocol and its XML is e-mailed to the recipient.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "C_EntryGrid5.h"
#include "edoc/operations/U_CartaCorrecaoEletronicaPorta.h"
#include "db/query.h"
#include "ui/graphics.h"
#include "ui/stdctrls.h"

namespace ui::data {
class DBGrid;
}
namespace ClienteEDoc {
class ClienteManagerEDoc;
}

class TF_CartaCorrecaoEletronicaDetalhe;

class TF_CartaCorrecaoEletronica : public TF_EntryGrid5, public EDoc::GerenteCCe {
    VELTA_UI_CLASS("TF_CartaCorrecaoEletronica", TF_EntryGrid5)
public:
    explicit TF_CartaCorrecaoEletronica(ui::Component* AOwner = nullptr);
    ~TF_CartaCorrecaoEletronica() override;

    ui::Panel* Panel_NFe = nullptr;
    ui::Label* Label_NFe = nullptr;
    ui::Label* Label_Entidade = nullptr;
    ui::Label* Label_Datas = nullptr;
    ui::data::DBGrid* DBGrid1 = nullptr;
    ui::MenuItem* Preview1 = nullptr;
    db::Query* Q_NFe = nullptr;
    db::Query* Q_buscaEvento = nullptr;
    db::Query* Q_Parametros = nullptr;
    db::Query* Q_UsuarioPreferencias = nullptr;
    db::Query* Q_DadosEmail = nullptr;

    // The event number the next send uses, the gateway's address and field
    // delimiter (set by setarParametrosCookie).
    short idEvento = 1;
    std::string ServerURL;
    std::string Delimitador;

    // Loads the NF-e with that key. Anything but an authorised NF-e ends with
    // a warning and a silent abort, qtdeCCe untouched. Otherwise the screen
    // runs modally and qtdeCCe gets the number of letters recorded when it
    // closed.
    void gerenciarCCE(int id_nota_fiscal, short& qtdeCCe);
    // Loads the NF-e and, when it is authorised, prepares its list of letters
    // (opened when the screen shows); false otherwise.
    bool preparaCCe(int id_nota_fiscal);
    // The number of letters of the NF-e now recorded.
    short QuantidadeCCe(int id_nota_fiscal) const;

    // The send run by the entry dialog's OK.
    void enviarCCE(ui::Component* Sender) override;
    // E-mails the current letter's XML to each 'FA' address of the recipient.
    void EnviarXMLCCeDestinatario(bool reenviandoEmail);
    const std::string& getcStat() const override { return cStat_; }
    bool getcStatusEmail() const override { return statusEmail_; }

    // The correction text as the gateway takes it: letters, digits, blanks
    // and the usual symbols stay, a carriage return becomes two blanks,
    // anything else is dropped; every "ç"/"Ç" becomes "c"/"C".
    static std::string removeCaracteresEnter(const std::string& texto);
    std::string textoCorrecao(const std::string& texto) const override { return removeCaracteresEnter(texto); }

    void setarParametrosCookie() override;
    void exibirLog(const std::string& texto, ui::Color cor);
    void setaLabelsNotaEntradaSaida(int tipoDocumento);
    void Atualiza_Tela();

    // Commands of the toolbar and menu.
    void B_NovoClick(ui::Component* Sender);
    void ReenviarEmailClick(ui::Component* Sender);
    void PreviewClick(ui::Component* Sender);
    void B_PrintClick(ui::Component* Sender) override;
    void B_FiltroClick(ui::Component* Sender) override;
    void Filtro1Click(ui::Component* Sender) override;
    void FormShow(ui::Component* Sender) override;

    // The gateway client of the screen (settings and cookie of the invoice's company).
    ClienteEDoc::ClienteManagerEDoc& cliente() override { return *cliente_; }
    // Fetches the letter's PDF (only from the gateway's own host and port,
    // only a file that begins with "%PDF-") into a private temporary folder;
    // the path of the file.
    std::string baixaPdf() override;

    // The PDF is handed to the desktop by this (AbreArquivo / ImprimeArquivo
    // unless a test replaces them).
    std::function<bool(const std::string&)> abreArquivo;
    std::function<bool(const std::string&)> imprimeArquivo;
    bool imprimirArquivoCCe(const std::string& arquivo) override { return imprimeArquivo && imprimeArquivo(arquivo); }
    db::Query& notaCCe() override { return *Q_NFe; }
    db::Query& parametrosCCe() override { return *Q_Parametros; }
    db::Query& preferenciasCCe() override { return *Q_UsuarioPreferencias; }
    // Runs before the protocol of a registered letter is written (a test
    // makes that step fail here).
    std::function<void()> falhaProtocolo;

private:
    void falhaEnvio(const std::string& texto);
    void reabreNaCarta(const core::Variant& idCarta);
    bool temCarta() const;
    std::string servidor(const char* sql) const;

    std::unique_ptr<db::Query> qNFe_, qBuscaEvento_, qParametros_, qUsuario_, qEmail_;
    std::unique_ptr<ClienteEDoc::ClienteManagerEDoc> cliente_;
    std::string protocolo_, cStat_, motivo_;
    bool statusEmail_ = false;
    // An event number the gateway reported as duplicate (573): the next send
    // takes the number after it.
    int eventoDuplicado_ = 0;
    int idNotaFiscal_ = 0;
};

extern TF_CartaCorrecaoEletronica* F_CartaCorrecaoEletronica;

extern const char* const SQL_CCe_NFe;
extern const char* const SQL_CCe_Cartas;
extern const char* const SQL_CCe_Quantidade;
extern const char* const SQL_CCe_BuscaEvento;
