#pragma once
// Unit U_Notify: the notification queue and its composer. The module sends no
// mail itself: it writes rows of VELTA.NOTIFICACAO (with the attachments in
// VELTA.NOTIFICACAO_ANEXO), created unsent, and the database side sends them.
//
// TNotificacoes / TEntidade / TTag / TAnexo are the records a caller prepares;
// TF_Notify::notificar queues a list of them. The composer screen (prepared by
// gerenciarNotificacoes, then shown by the caller) lets the user pick sender,
// recipients, subject, message and attachments and queues one notification per
// ticked recipient.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "C_Single_Form5.h"
#include "core/variant.h"
#include "db/datasource.h"
#include "db/memtable.h"
#include "ui/comctrls.h"
#include "ui/dialogs.h"
#include "ui/stdctrls.h"
#include "ui/strings.h"

namespace ui::data {
class DBGrid;
}

// An attachment: file name, full path, size text and the entity it belongs to
// (0: every recipient).
class TAnexo {
public:
    core::Variant nomeArquivo;
    core::Variant caminhoArquivo;
    core::Variant tamanhoArquivo;
    core::Variant idEntidade;
};

// A placeholder of a message ("<LISTA_ANEXO>") and the text that replaces it.
class TTag {
public:
    core::Variant variavel;
    core::Variant valor;
};

// The recipient entity and its placeholders. ListaTags holds the placeholder
// names with their TTag as the items' objects; the entity owns the tags.
class TEntidade {
public:
    TEntidade();
    ~TEntidade();
    TEntidade(const TEntidade&) = delete;
    TEntidade& operator=(const TEntidade&) = delete;

    core::Variant idEntidade;
    ui::Strings ListaTags;

    // Takes the tag (owned from now on). The answer carries no meaning.
    bool adicionarTag(TTag* tag);
    bool adicionarTag(const core::Variant& variavel, const core::Variant& valor);
    TTag* tag(int index) const;
};

// One notification. It owns its attachments (ListaAnexos: file names with the
// TAnexo as the items' objects) and its Entidade. `destinatario` may hold
// several addresses separated by ";".
class TNotificacoes {
public:
    TNotificacoes();
    ~TNotificacoes();
    TNotificacoes(const TNotificacoes&) = delete;
    TNotificacoes& operator=(const TNotificacoes&) = delete;

    core::Variant chave;
    core::Variant tabela;
    core::Variant remetente;
    core::Variant destinatario;
    core::Variant assunto;
    core::Variant mensagem;
    core::Variant nome;
    core::Variant codigoEmpresa;
    core::Variant idProcesso;
    ui::Strings ListaAnexos;
    TEntidade* Entidade = nullptr;

    // Takes the attachment (owned from now on), listed under its file name.
    void adicionarAnexo(TAnexo* anexo);
    TAnexo* anexo(int index) const;
};

// The objects of the lists the unit passes around.
TNotificacoes* NotificacaoDaLista(const ui::Strings& lista, int index);
TEntidade* EntidadeDaLista(const ui::Strings& lista, int index);
// Frees the TNotificacoes of a list (the caller's list of notificar) and empties it.
void LiberaListaNotificacoes(ui::Strings& lista);

// The e-mail check of the composer.
bool EmailValido(const std::string& email);
// The e-mail type of a notification process: FI (1), CP (2); `outro` for the rest.
std::string TipoEmailProcesso(double idProcesso, const std::string& outro);
// The name of an e-mail type as the address picker shows it.
std::string NomeTipoEmail(const std::string& tipo);

class TF_Notify : public TF_Single_Form5 {
    VELTA_UI_CLASS("TF_Notify", TF_Single_Form5)
public:
    explicit TF_Notify(ui::Component* AOwner = nullptr);
    ~TF_Notify() override;

    // Public fields.
    double idProcesso = 0;
    double codigoEmpresa = 0;
    std::string vTabela;
    ui::Strings listaNotificacoes;   // TNotificacoes objects, owned while sending
    ui::Strings listaAnexos;         // the composer's TAnexo objects, owned
    ui::Strings* ListaEntidades = nullptr;   // the caller's recipients (not owned)
    TNotificacoes* notificacoes = nullptr;

    // Components of the composer.
    ui::SpeedButton* B_Enviar = nullptr;
    ui::Panel* Panel_Dados = nullptr;
    ui::Label* Label_Remetente = nullptr;
    ui::ComboBox* CB_Remetente = nullptr;
    ui::Label* Label_Assunto = nullptr;
    ui::Edit* E_Assunto = nullptr;
    ui::SpeedButton* B_PesquisaAssunto = nullptr;
    ui::Label* Label_Mensagem = nullptr;
    ui::Memo* M_Mensagem = nullptr;
    ui::GroupBox* GB_Destinatarios = nullptr;
    ui::data::DBGrid* GridDestinatarios = nullptr;
    ui::SpeedButton* B_PesquisaEmail = nullptr;
    ui::SpeedButton* B_SelecionarTodos = nullptr;
    ui::SpeedButton* B_DesmarcarTodos = nullptr;
    ui::SpeedButton* B_InverterSelecao = nullptr;
    ui::Panel* Panel_Anexo = nullptr;
    ui::SpeedButton* B_Anexar = nullptr;
    ui::SpeedButton* B_RemoverAnexo = nullptr;
    ui::ListView* LV_Anexos = nullptr;
    ui::OpenDialog* OpenDialog1 = nullptr;
    db::MemTable* Q_Destinatarios = nullptr;
    db::DataSource* DS_Destinatarios = nullptr;

    // Queues every notification of the list: one row of VELTA.NOTIFICACAO per
    // notification and one row of VELTA.NOTIFICACAO_ANEXO per attachment that
    // belongs to its entity, the row and its attachments in one transaction
    // (a transaction already open is committed first). A failure shows its
    // message, rolls that notification back and goes on with the next. True
    // only when every row was written (false for an empty list).
    bool notificar(ui::Strings& pListaNotificacoes);
    // Prepares the composer (the caller shows it afterwards).
    void gerenciarNotificacoes(double idTipoProcesso, const std::string& tabela, ui::Strings& ListaEntidade,
                               double vCodigoEmpresa, bool vExibiListaAnexos);
    // Adds a copy of the attachment marked with idEntidade; false after a
    // warning when an attachment of that file name is already there.
    bool adicionarAnexo(const TAnexo& anexo, double idEntidade);
    void removerAnexo(const std::string& arquivo);
    std::string getTamanhoArquivoFormatado(const std::string& Caminho);
    std::int64_t TamanhoArquivoBytes(const std::string& arquivo);
    bool validarListaDeEmail(ui::Strings& pListaNotificacoes);
    void alimentarGridDestinatario(ui::Strings& ListaEntidade);
    void alimentarListaNotificacoes();
    // Replaces each placeholder of the list (in order, letter case ignored) by its value.
    std::string SubstituiVariavelMensagem(const ui::Strings& ListaTags, const std::string& mensagemOriginal);
    // Records the recipients' new addresses in VELTA_VEN.ENTIDADE_EMAIL (failures ignored).
    void GravaEmailsEntidade(ui::Strings& pListaNotificacoes);

    // Handlers.
    void FormCreate(ui::Component* Sender) override;
    virtual void FormShow(ui::Component* Sender);
    virtual void B_EnviarClick(ui::Component* Sender);
    virtual void B_PesquisaAssuntoClick(ui::Component* Sender);
    virtual void B_PesquisaEmailClick(ui::Component* Sender);
    virtual void B_SelecionarTodosClick(ui::Component* Sender);
    virtual void B_DesmarcarTodosClick(ui::Component* Sender);
    virtual void B_InverterSelecaoClick(ui::Component* Sender);
    virtual void B_AnexarClick(ui::Component* Sender);
    virtual void B_RemoverAnexoClick(ui::Component* Sender);
    virtual void LV_AnexosDblClick(ui::Component* Sender);

private:
    void listaAnexosNaTela();
    void marcaTodos(int modo);   // 1 tick, 0 untick, -1 flip
    TAnexo* anexoComposer(int index) const;
    void liberaAnexos();
    std::unique_ptr<db::MemTable> destinatarios_;
    std::unique_ptr<db::DataSource> fonteDestinatarios_;
};
