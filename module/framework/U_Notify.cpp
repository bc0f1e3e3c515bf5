/*
 * Lets a user compose a notification for a set of entities and queues it as database rows, one per
 * ticked recipient, with attachments stored as blobs. gerenciarNotificacoes prepares the form:
 * senders, recipient grid and a pointer to the caller's entity list. On sending, the grid, the
 * typed text and the attachment list are copied into TNotificacoes objects, which are checked,
 * have their addresses recorded, and go to notificar to be written. Objects hang as raw pointers
 * on string lists, so whoever empties such a list must delete them first; listaNotificacoes is
 * rebuilt for each sending, while listaAnexos lives as long as the form.
 */
#include "U_Notify.h"

#include <cmath>

#include "U_PesquisaGlobal2.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/query.h"
#include "db/transaction.h"
#include "io/files.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"

namespace {

// Tag name that notificar looks up in an entity's tags to fill in the attachment names. An entity
// without this tag gets no such list in its message.
constexpr const char* kListaAnexo = "<LISTA_ANEXO>";

db::Database& banco() { return db::Database::byName(framework::kConexaoModulo); }

// Uses the same connection name as banco(), so statements built here run on the database whose
// transaction notificar begins and commits.
std::unique_ptr<db::Query> consulta(const std::string& sql) {
    auto q = std::make_unique<db::Query>();
    q->setDatabaseName(framework::kConexaoModulo);
    q->setSql(sql);
    return q;
}

// Letter case of ASCII and Latin-1 letters folded for comparison.
char16_t dobra(char16_t c) {
    // Subtracting 32 maps a lower-case letter to its capital in both ranges: 'a' (0x61) becomes
    // 'A' (0x41), and 'é' (0xE9) becomes 'É' (0xC9). 0xF7 is the division sign, not a letter, and
    // 0xFF is left out because its capital lies outside Latin-1.
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    return c;
}

std::u16string dobrado(std::u16string s) {
    for (auto& c : s) c = dobra(c);
    return s;
}

// Searches folded copies but builds the result from the unfolded text, so the untouched parts keep
// their case. This relies on dobra mapping one UTF-16 unit to one unit: a position found in tb is
// then valid in t as well. With texto "Oi <nome>", antigo "<NOME>" and novo "Ana", the match is at
// 3, "Oi " and "Ana" are appended, pos becomes 9 and the result is "Oi Ana".
std::string substituiSemCaixa(const std::string& texto, const std::string& antigo, const std::string& novo) {
    // An empty search text would match at every position without moving pos forward, and the loop
    // would not end.
    if (antigo.empty()) return texto;
    const std::u16string t = core::toUtf16(texto);
    const std::u16string tb = dobrado(t);
    const std::u16string ab = dobrado(core::toUtf16(antigo));
    const std::u16string n = core::toUtf16(novo);
    std::u16string r;
    std::size_t pos = 0;
    while (true) {
        std::size_t achou = tb.find(ab, pos);
        if (achou == std::u16string::npos) break;
        r.append(t, pos, achou - pos);
        r.append(n);
        // Continues after the matched text, so the inserted value is not searched again in this
        // call, even when it contains the search text itself.
        pos = achou + ab.size();
    }
    r.append(t, pos, std::u16string::npos);
    return core::toUtf8(r);
}

// The entity id of a record, as a number (0 when empty).
double numero(const core::Variant& v) {
    // Null and blank text both count as 0, which notificar reads in an attachment's idEntidade as
    // "belongs to no particular entity".
    if (v.isNull()) return 0;
    if (v.isText() && core::trim(v.text()).empty()) return 0;
    return v.toDouble();
}

// Rounds to the nearest whole number and prints plain digits, so 7.0 gives "7". The search queries
// join this text straight into their SQL, where a decimal separator or an exponent would not do.
std::string inteiro(double v) { return core::intToStr(static_cast<long long>(std::llround(v))); }

void aviso(const std::string& texto) { ui::messageDlg(texto, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK); }

} // namespace

// ------------------------------------------------------------------ records

TEntidade::TEntidade() = default;

// The entity owns its tags. ListaTags holds them as plain integers, so clearing the list alone
// would leak them.
TEntidade::~TEntidade() {
    for (int i = 0; i < ListaTags.count(); ++i) delete tag(i);
    ListaTags.clear();
}

// On true the entity has taken ownership of the pointer and deletes it in its destructor; on
// false, for null, nothing was taken. The tag is filed under the text its variavel has at this
// moment, so changing variavel later does not change the key that indexOf finds.
bool TEntidade::adicionarTag(TTag* t) {
    if (!t) return false;
    ListaTags.add(t->variavel.toString(), reinterpret_cast<std::intptr_t>(t));
    return true;
}

// Builds a new tag from the two values. alimentarListaNotificacoes uses this form to give each
// notification its own copies of the caller's tags.
bool TEntidade::adicionarTag(const core::Variant& variavel, const core::Variant& valor) {
    auto* t = new TTag;
    t->variavel = variavel;
    t->valor = valor;
    return adicionarTag(t);
}

TTag* TEntidade::tag(int index) const { return reinterpret_cast<TTag*>(ListaTags.object(index)); }

// The entity exists from the start, so alimentarListaNotificacoes can fill it without testing for
// null.
TNotificacoes::TNotificacoes() : Entidade(new TEntidade) {}

// Owns both the attachments and the entity. An attachment given to two notifications would be
// deleted twice, which is why alimentarListaNotificacoes makes a new TAnexo for each one.
TNotificacoes::~TNotificacoes() {
    for (int i = 0; i < ListaAnexos.count(); ++i) delete anexo(i);
    ListaAnexos.clear();
    delete Entidade;
}

// Takes ownership of the attachment and files it under its file name; null is ignored.
void TNotificacoes::adicionarAnexo(TAnexo* a) {
    if (!a) return;
    ListaAnexos.add(a->nomeArquivo.toString(), reinterpret_cast<std::intptr_t>(a));
}

TAnexo* TNotificacoes::anexo(int index) const { return reinterpret_cast<TAnexo*>(ListaAnexos.object(index)); }

// The cast is unchecked: the list must hold TNotificacoes pointers. Handing it a list of entities
// would compile and then read the wrong type.
TNotificacoes* NotificacaoDaLista(const ui::Strings& lista, int index) {
    return reinterpret_cast<TNotificacoes*>(lista.object(index));
}

TEntidade* EntidadeDaLista(const ui::Strings& lista, int index) {
    return reinterpret_cast<TEntidade*>(lista.object(index));
}

// Deletes the notifications and then empties the list, so no entry is left pointing at freed
// memory. Calling it again on the emptied list does nothing, which lets B_EnviarClick call it on
// its different ways out.
void LiberaListaNotificacoes(ui::Strings& lista) {
    for (int i = 0; i < lista.count(); ++i) delete NotificacaoDaLista(lista, i);
    lista.clear();
}

// ------------------------------------------------------------------ e-mail rules

bool EmailValido(const std::string& email) {
    // The semicolon is among the forbidden characters, so a list of addresses fails as a whole;
    // validarListaDeEmail splits the list before it calls this. The comparison is done on UTF-16
    // units, so that an accented letter counts as one character rather than as several UTF-8
    // bytes.
    static const std::u16string proibidos =
        core::toUtf16("àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:/\\|#$%&*§!()][{}<>˜ˆ´ªº+¹²³");
    const std::u16string e = core::toUtf16(email);
    // Eight characters is the minimum: an address of seven characters is refused even when its
    // form is otherwise right.
    if (e.size() < 8) return false;
    std::size_t arroba = e.find(u'@');
    if (arroba == std::u16string::npos || e.find(u'@', arroba + 1) != std::u16string::npos) return false;
    if (e.find(u'.') == std::u16string::npos) return false;
    auto ruim = [](char16_t c) { return c == u'.' || c == u'@'; };
    // This test must come before the next one. Once the first and last characters are known not to
    // be '@', the at sign has a neighbour on both sides and the indexes arroba - 1 and arroba + 1
    // are within the text.
    if (ruim(e.front()) || ruim(e.back())) return false;
    if (e[arroba - 1] == u'.' || e[arroba + 1] == u'.') return false;
    for (char16_t c : e)
        if (proibidos.find(c) != std::u16string::npos) return false;
    return true;
}

std::string TipoEmailProcesso(double idProcesso, const std::string& outro) {
    if (idProcesso == 1) return "FI";
    if (idProcesso == 2) return "CP";
    return outro;
}

std::string NomeTipoEmail(const std::string& tipo) {
    // An empty type counts as "PE", the same default the queries apply with NVL(TIPO_MAIL, 'PE').
    // The names below are repeated in the DECODE of B_PesquisaEmailClick, so a new type has to be
    // added in both places.
    const std::string t = tipo.empty() ? std::string("PE") : tipo;
    if (t == "FI") return "Financeiro";
    if (t == "FA") return "Faturamento";
    if (t == "CO") return "Comercial";
    if (t == "EX") return "Exportação";
    if (t == "PE") return "Pessoal";
    if (t == "CP") return "Compras";
    return "Transferencia de Arquivos";
}

// ------------------------------------------------------------------ the form

namespace {
// The form is the owner of each control, while pai is the container it is shown in. The two differ
// for controls inside a panel or group box.
template <class T>
T* cria(TF_Notify* dono, ui::WinControl* pai, const std::string& nome) {
    auto* c = new T(dono);
    c->setName(nome);
    c->setParent(pai);
    return c;
}
} // namespace

// Builds the whole form in code: controls, event handlers and the in-memory recipient table bound
// to the grid. The handlers capture this, so they must not be called once the form is gone.
TF_Notify::TF_Notify(ui::Component* AOwner) : TF_Single_Form5(AOwner) {
    setName("F_Notify");
    setCaption("Notificação");
    setClientWidth(720);
    setClientHeight(692);

    B_Enviar = cria<ui::SpeedButton>(this, ToolBar1, "B_Enviar");
    B_Enviar->setCaption("&Enviar");
    B_Enviar->setHint("Enviar Notificação");
    B_Enviar->setShowHint(true);
    B_Enviar->setFlat(true);
    B_Enviar->OnClick = [this](ui::Component* s) { B_EnviarClick(s); };

    Panel_Dados = cria<ui::Panel>(this, this, "Panel_Dados");
    Panel_Dados->setAlign(ui::Align::Client);
    Panel_Dados->setBevelOuter(ui::BevelCut::None);
    Panel_Dados->setCaption("");

    Label_Remetente = cria<ui::Label>(this, Panel_Dados, "Label_Remetente");
    Label_Remetente->setCaption("Remetente");
    Label_Remetente->setBounds(8, 8, 60, 13);
    CB_Remetente = cria<ui::ComboBox>(this, Panel_Dados, "CB_Remetente");
    CB_Remetente->setBounds(8, 24, 400, 21);
    CB_Remetente->setTabStop(true);
    Label_Remetente->setFocusControl(CB_Remetente);

    Label_Assunto = cria<ui::Label>(this, Panel_Dados, "Label_Assunto");
    Label_Assunto->setCaption("Assunto");
    Label_Assunto->setBounds(8, 52, 60, 13);
    E_Assunto = cria<ui::Edit>(this, Panel_Dados, "E_Assunto");
    E_Assunto->setBounds(8, 68, 670, 21);
    E_Assunto->setTabStop(true);
    Label_Assunto->setFocusControl(E_Assunto);
    B_PesquisaAssunto = cria<ui::SpeedButton>(this, Panel_Dados, "B_PesquisaAssunto");
    B_PesquisaAssunto->setGlyphKind(ui::GlyphKind::Search);
    B_PesquisaAssunto->setBounds(682, 67, 23, 22);
    B_PesquisaAssunto->setHint("Selecionar o Assunto");
    B_PesquisaAssunto->setShowHint(true);
    B_PesquisaAssunto->OnClick = [this](ui::Component* s) { B_PesquisaAssuntoClick(s); };

    Label_Mensagem = cria<ui::Label>(this, Panel_Dados, "Label_Mensagem");
    Label_Mensagem->setCaption("Mensagem");
    Label_Mensagem->setBounds(8, 96, 60, 13);
    M_Mensagem = cria<ui::Memo>(this, Panel_Dados, "M_Mensagem");
    M_Mensagem->setBounds(8, 112, 697, 248);
    M_Mensagem->setTabStop(true);
    M_Mensagem->setScrollBars(ui::ScrollStyle::Vertical);
    Label_Mensagem->setFocusControl(M_Mensagem);

    GB_Destinatarios = cria<ui::GroupBox>(this, Panel_Dados, "GB_Destinatarios");
    GB_Destinatarios->setCaption("Destinatários");
    GB_Destinatarios->setAlign(ui::Align::Bottom);
    GB_Destinatarios->setHeight(150);
    GridDestinatarios = cria<ui::data::DBGrid>(this, GB_Destinatarios, "GridDestinatarios");
    GridDestinatarios->setBounds(8, 16, 640, 126);
    GridDestinatarios->setTabStop(true);
    B_PesquisaEmail = cria<ui::SpeedButton>(this, GB_Destinatarios, "B_PesquisaEmail");
    B_PesquisaEmail->setGlyphKind(ui::GlyphKind::Search);
    B_PesquisaEmail->setBounds(656, 16, 23, 22);
    B_PesquisaEmail->setHint("Selecionar o e-mail");
    B_PesquisaEmail->setShowHint(true);
    B_PesquisaEmail->OnClick = [this](ui::Component* s) { B_PesquisaEmailClick(s); };
    B_SelecionarTodos = cria<ui::SpeedButton>(this, GB_Destinatarios, "B_SelecionarTodos");
    B_SelecionarTodos->setGlyphKind(ui::GlyphKind::SelectAll);
    B_SelecionarTodos->setBounds(656, 44, 23, 22);
    B_SelecionarTodos->setHint("Selecionar Todos");
    B_SelecionarTodos->setShowHint(true);
    B_SelecionarTodos->OnClick = [this](ui::Component* s) { B_SelecionarTodosClick(s); };
    B_DesmarcarTodos = cria<ui::SpeedButton>(this, GB_Destinatarios, "B_DesmarcarTodos");
    B_DesmarcarTodos->setGlyphKind(ui::GlyphKind::SelectNone);
    B_DesmarcarTodos->setBounds(656, 72, 23, 22);
    B_DesmarcarTodos->setHint("Desmarcar Todos");
    B_DesmarcarTodos->setShowHint(true);
    B_DesmarcarTodos->OnClick = [this](ui::Component* s) { B_DesmarcarTodosClick(s); };
    B_InverterSelecao = cria<ui::SpeedButton>(this, GB_Destinatarios, "B_InverterSelecao");
    B_InverterSelecao->setGlyphKind(ui::GlyphKind::InvertSelection);
    B_InverterSelecao->setBounds(656, 100, 23, 22);
    B_InverterSelecao->setHint("Inverter Seleção");
    B_InverterSelecao->setShowHint(true);
    B_InverterSelecao->OnClick = [this](ui::Component* s) { B_InverterSelecaoClick(s); };

    Panel_Anexo = cria<ui::Panel>(this, Panel_Dados, "Panel_Anexo");
    Panel_Anexo->setCaption("Anexo");
    Panel_Anexo->setAlign(ui::Align::Bottom);
    Panel_Anexo->setHeight(130);
    // Stays hidden until gerenciarNotificacoes is told to show attachments.
    Panel_Anexo->setVisible(false);
    B_Anexar = cria<ui::SpeedButton>(this, Panel_Anexo, "B_Anexar");
    B_Anexar->setGlyphKind(ui::GlyphKind::Attach);
    B_Anexar->setBounds(8, 8, 23, 22);
    B_Anexar->setHint("Anexar Arquivo");
    B_Anexar->setShowHint(true);
    B_Anexar->OnClick = [this](ui::Component* s) { B_AnexarClick(s); };
    B_RemoverAnexo = cria<ui::SpeedButton>(this, Panel_Anexo, "B_RemoverAnexo");
    B_RemoverAnexo->setGlyphKind(ui::GlyphKind::Remove);
    B_RemoverAnexo->setBounds(8, 36, 23, 22);
    B_RemoverAnexo->setHint("Remover Anexo");
    B_RemoverAnexo->setShowHint(true);
    B_RemoverAnexo->OnClick = [this](ui::Component* s) { B_RemoverAnexoClick(s); };
    LV_Anexos = cria<ui::ListView>(this, Panel_Anexo, "LV_Anexos");
    LV_Anexos->setBounds(40, 8, 660, 114);
    LV_Anexos->setViewStyle(ui::ListView::ViewStyle::Report);
    LV_Anexos->setRowSelect(true);
    LV_Anexos->setReadOnly(true);
    LV_Anexos->addColumn("Arquivo", 480);
    LV_Anexos->addColumn("Tamanho", 120, ui::Alignment::RightJustify);
    LV_Anexos->OnDblClick = [this](ui::Component* s) { LV_AnexosDblClick(s); };

    OpenDialog1 = new ui::OpenDialog(this);
    OpenDialog1->setName("OpenDialog1");
    OpenDialog1->filter = "*.*";

    // The recipient set: a local table whose changes stay in its cache.
    destinatarios_ = std::make_unique<db::MemTable>("Q_Destinatarios");
    // A plain pointer to the table that destinatarios_ owns, so it must not be deleted;
    // DS_Destinatarios stands in the same relation to fonteDestinatarios_.
    Q_Destinatarios = destinatarios_.get();
    Q_Destinatarios->addFieldDef("SELECIONADO", db::FieldType::Integer);
    Q_Destinatarios->addFieldDef("ID_ENTIDADE", db::FieldType::Float);
    Q_Destinatarios->addFieldDef("CODIGO_CLIENTE", db::FieldType::Float);
    Q_Destinatarios->addFieldDef("RAZAO_SOCIAL", db::FieldType::String, 100);
    // Wide because one field holds all addresses of the recipient, joined with semicolons.
    Q_Destinatarios->addFieldDef("EMAIL", db::FieldType::String, 4000);
    Q_Destinatarios->setCachedUpdates(true);
    fonteDestinatarios_ = std::make_unique<db::DataSource>("DS_Destinatarios", Q_Destinatarios);
    DS_Destinatarios = fonteDestinatarios_.get();
    GridDestinatarios->setDataSource(DS_Destinatarios);
    ui::data::Column* selecionado = GridDestinatarios->addColumn("SELECIONADO", " ");
    selecionado->setWidth(20);
    // The box writes 1 or 0 into the integer field. The loops that collect recipients treat a row
    // as chosen when the value equals 1.
    selecionado->setCheckBox("1", "0");
    GridDestinatarios->addColumn("CODIGO_CLIENTE", "Código")->setWidth(60);
    GridDestinatarios->addColumn("RAZAO_SOCIAL", "Razão Social")->setWidth(260);
    GridDestinatarios->addColumn("EMAIL", "e-mail")->setWidth(280);

    OnShow = [this](ui::Component* s) { FormShow(s); };
}

TF_Notify::~TF_Notify() {
    // Notifications hold their own copies of the attachments, so the two lists can be freed in
    // either order without touching the same object twice.
    LiberaListaNotificacoes(listaNotificacoes);
    liberaAnexos();
    // The grid lets go of the data source before fonteDestinatarios_ destroys it, which happens
    // once this body has ended. Without this it would keep a pointer to a dead object.
    if (GridDestinatarios) GridDestinatarios->setDataSource(nullptr);
    if (Q_Destinatarios) Q_Destinatarios->close();
}

void TF_Notify::FormCreate(ui::Component* Sender) {
    TF_Single_Form5::FormCreate(Sender);
    // The search form is one global shared object, created just when it does not exist yet. The
    // search buttons repeat the test, so they do not depend on this method having run.
    if (!F_PesquisaGlobal2) ui::application().createForm(F_PesquisaGlobal2);
    GridDestinatarios->setOptions(GridDestinatarios->options() | ui::data::GridOption::RowSelect |
                                  ui::data::GridOption::AlwaysShowSelection);
    liberaAnexos();
}

// adicionarAnexo changes the list but not the screen, so attachments added by code before the form
// is shown become visible here.
void TF_Notify::FormShow(ui::Component*) { listaAnexosNaTela(); }

TAnexo* TF_Notify::anexoComposer(int index) const { return reinterpret_cast<TAnexo*>(listaAnexos.object(index)); }

// Frees the composer's own attachment copies. It leaves LV_Anexos alone, so rows already on screen
// stay until listaAnexosNaTela runs.
void TF_Notify::liberaAnexos() {
    for (int i = 0; i < listaAnexos.count(); ++i) delete anexoComposer(i);
    listaAnexos.clear();
}

void TF_Notify::listaAnexosNaTela() {
    LV_Anexos->clearItems();
    for (int i = 0; i < listaAnexos.count(); ++i) {
        TAnexo* a = anexoComposer(i);
        LV_Anexos->addItem(a->nomeArquivo.toString(), {a->tamanhoArquivo.toString()});
    }
}

// ------------------------------------------------------------------ queue

std::string TF_Notify::SubstituiVariavelMensagem(const ui::Strings& ListaTags, const std::string& mensagemOriginal) {
    // Tags are applied in list order, each to the result of the one before. A value may therefore
    // contain a later tag: with <A> = "x <B>" and <B> = "1", the text "<A>" becomes "x <B>" and
    // then "x 1". Reordering the list can change the message.
    std::string r = mensagemOriginal;
    for (int i = 0; i < ListaTags.count(); ++i) {
        auto* t = reinterpret_cast<TTag*>(ListaTags.object(i));
        // An entry without a TTag object is replaced by its own text as the name and an empty
        // value, which removes it from the message.
        const std::string variavel = t ? t->variavel.toString() : ListaTags[i];
        const std::string valor = t ? t->valor.toString() : std::string();
        r = substituiSemCaixa(r, variavel, valor);
    }
    return r;
}

// Writes each notification in a transaction of its own. One that fails is rolled back and
// reported, and the loop goes on with the next, so false can mean that part of the list was
// written. It is also the result for an empty list. The method inserts rows and sends no mail
// itself; the objects stay with the caller.
bool TF_Notify::notificar(ui::Strings& pListaNotificacoes) {
    if (pListaNotificacoes.empty()) return false;
    db::Database& db = banco();
    // Whatever the session has pending is committed, as the queue's own commit always did.
    if (db.inTransaction()) db.commit();

    bool tudo = true;
    for (int n = 0; n < pListaNotificacoes.count(); ++n) {
        TNotificacoes* N = NotificacaoDaLista(pListaNotificacoes, n);
        if (!N) continue;
        TEntidade* ent = N->Entidade;
        const double idEntidade = ent ? numero(ent->idEntidade) : 0;

        // The attachments that go to this notification's entity.
        std::vector<TAnexo*> anexos;
        std::string nomes;
        for (int i = 0; i < N->ListaAnexos.count(); ++i) {
            TAnexo* a = N->anexo(i);
            if (!a) continue;
            const double dono = numero(a->idEntidade);
            // Owner 0 means the attachment goes to everyone. With entities 15 and 20, an
            // attachment owned by 0 reaches both, while one owned by 15 is skipped for 20.
            if (dono != 0 && dono != idEntidade) continue;
            anexos.push_back(a);
            if (!nomes.empty()) nomes += "; ";
            nomes += a->nomeArquivo.toString();
        }
        if (ent) {
            // The attachment names go into the tag before the texts are expanded below; done
            // later, the message would carry the tag's earlier value. Two files give "a.pdf;
            // b.pdf", and no files give an empty text.
            int k = ent->ListaTags.indexOf(kListaAnexo);
            if (k >= 0 && ent->tag(k)) ent->tag(k)->valor = nomes;
        }
        const ui::Strings semTags;
        const ui::Strings& tags = ent ? ent->ListaTags : semTags;
        const std::string mensagem = SubstituiVariavelMensagem(tags, N->mensagem.toString());
        const std::string assunto = SubstituiVariavelMensagem(tags, N->assunto.toString());

        // Tells the error handler how far the work got: false means the main row failed, true
        // means the failure came after it, while attachments were being stored.
        bool linhaGravada = false;
        std::string anexoEmCurso;
        try {
            db::Transaction transacao(db, db::Transaction::Mode::Begin);
            // The number is drawn beforehand rather than inside the INSERT, because the attachment
            // rows below need the same id to refer to their notification.
            const double id = Funcoes::ProximoSequencial("VELTA.SQ_NOTIFICACAO");
            auto q = consulta(
                "INSERT INTO VELTA.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, "
                "USUARIO_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, "
                "CODIGO_EMPRESA)\n"
                "VALUES (:ID_NOTIFICACAO, :ID_PROCESSO, SYSDATE, TRIM(USER), 'E', :REMETENTE, :DESTINATARIO, "
                ":ASSUNTO, :MENSAGEM, 0, :TABELA, :CHAVE, :CODIGO_EMPRESA)");
            q->paramByName("ID_NOTIFICACAO").setAsFloat(id);
            q->paramByName("ID_PROCESSO").setValue(N->idProcesso);
            q->paramByName("REMETENTE").setAsString(N->remetente.toString());
            q->paramByName("DESTINATARIO").setAsString(N->destinatario.toString());
            q->paramByName("ASSUNTO").setAsString(assunto);
            // The expanded texts are stored, not the templates, so each recipient's row carries
            // its own values.
            q->paramByName("MENSAGEM").setAsMemo(mensagem);
            q->paramByName("TABELA").setAsString(N->tabela.toString());
            q->paramByName("CHAVE").setAsString(N->chave.toString());
            q->paramByName("CODIGO_EMPRESA").setValue(N->codigoEmpresa);
            q->execSQL();
            linhaGravada = true;

            for (TAnexo* a : anexos) {
                // Set before the file is read, so that a file that cannot be opened is also named
                // in the error message.
                anexoEmCurso = a->nomeArquivo.toString();
                auto qa = consulta(
                    "INSERT INTO VELTA.NOTIFICACAO_ANEXO (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, ANEXO, NOME_ARQUIVO)\n"
                    "VALUES (VELTA.SQ_NOTIFICACAO_ANEXO.NEXTVAL, :ID_NOTIFICACAO, :ANEXO, :NOME_ARQUIVO)");
                qa->paramByName("ID_NOTIFICACAO").setAsFloat(id);
                // The file's content is read at this point, not when it was attached. It must
                // still be at its path when the user sends, and it is held in memory whole.
                qa->paramByName("ANEXO").setAsBlob(io::readFile(a->caminhoArquivo.toString()));
                qa->paramByName("NOME_ARQUIVO").setAsString(a->nomeArquivo.toString());
                qa->execSQL();
            }
            // Commits after the last attachment, so a notification is not stored with part of its
            // files.
            transacao.commit();
        } catch (const std::exception& e) {
            // The notification's transaction is rolled back as it leaves its scope.
            tudo = false;
            // A failing attachment takes its whole notification back: the
            // message says so, and for whom.
            const std::string texto =
                linhaGravada ? "Notificação não gerada para " + N->nome.toString() + " (" +
                                   N->destinatario.toString() + "): erro ao gerar o anexo " + anexoEmCurso +
                                   ". Erro: "
                             : std::string("Erro ao gerar Notificação. Erro: ");
            ui::messageDlg(texto + e.what(), ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        }
    }
    return tudo;
}

// ------------------------------------------------------------------ attachments

std::int64_t TF_Notify::TamanhoArquivoBytes(const std::string& arquivo) { return io::fileSize(arquivo); }

std::string TF_Notify::getTamanhoArquivoFormatado(const std::string& Caminho) {
    // The count is taken as a 32-bit number, as the platform's file size was.
    const auto n = static_cast<double>(static_cast<std::int32_t>(TamanhoArquivoBytes(Caminho)));
    // The comparisons are strict, so an exact limit stays in the smaller unit: 1024 gives "1024
    // bytes", 1536 gives 1.5 Kb and 2621440 gives 2.5 Mb, with the decimal separator chosen by
    // formatFloat.
    if (n > 1073741824.0) return core::formatFloat("#.##", n / 1073741824.0) + " Gb";
    if (n > 1048576.0) return core::formatFloat("#.##", n / 1048576.0) + " Mb";
    if (n > 1024.0) return core::formatFloat("#.##", n / 1024.0) + " Kb";
    return core::formatFloat("#.##", n) + " bytes";
}

bool TF_Notify::adicionarAnexo(const TAnexo& anexo, double idEntidade) {
    const std::string nome = anexo.nomeArquivo.toString();
    // The file name without its folder is the key, so two files of the same name from different
    // folders cannot both be attached. removerAnexo and the double click find an attachment by
    // this name and need it to be unique.
    if (listaAnexos.indexOf(nome) >= 0) {
        aviso("ATENÇÃO: O Arquivo \" " + nome + "\" já foi anexado. Por favor verifique.");
        return false;
    }
    // The list keeps a copy that it owns; the caller's object stays the caller's. The idEntidade
    // argument replaces whatever owner the given attachment carried.
    auto* copia = new TAnexo(anexo);
    copia->idEntidade = idEntidade;
    listaAnexos.add(nome, reinterpret_cast<std::intptr_t>(copia));
    return true;
}

void TF_Notify::removerAnexo(const std::string& arquivo) {
    int i = listaAnexos.indexOf(arquivo);
    if (i < 0) return;
    // The object is deleted while its index is still valid, and the entry is removed afterwards.
    // An unknown name has already returned without any change.
    delete anexoComposer(i);
    listaAnexos.remove(i);
}

void TF_Notify::B_AnexarClick(ui::Component*) {
    // A cancelled dialog, or a path that is not a regular file, ends the action without a message.
    if (!OpenDialog1->execute()) return;
    const std::string caminho = OpenDialog1->fileName;
    if (!io::isRegularFile(caminho)) return;
    TAnexo a;
    a.nomeArquivo = io::extractFileName(caminho);
    a.caminhoArquivo = caminho;
    a.tamanhoArquivo = getTamanhoArquivoFormatado(caminho);
    a.idEntidade = 0;
    // The row is added to the screen after the list has accepted the file, so a refused duplicate
    // does not appear twice.
    if (adicionarAnexo(a, 0)) LV_Anexos->addItem(a.nomeArquivo.toString(), {a.tamanhoArquivo.toString()});
}

void TF_Notify::B_RemoverAnexoClick(ui::Component*) {
    int i = LV_Anexos->itemIndex();
    if (i < 0) return;
    // The caption is the key into listaAnexos and has to be read before the row is deleted. Both
    // sides must be changed, or the screen and the list would disagree.
    removerAnexo(LV_Anexos->item(i).caption);
    LV_Anexos->deleteItem(i);
}

void TF_Notify::LV_AnexosDblClick(ui::Component*) {
    int i = LV_Anexos->itemIndex();
    if (i < 0) return;
    // The row shows just the name, so the full path is fetched from the attachment filed under it.
    int k = listaAnexos.indexOf(LV_Anexos->item(i).caption);
    if (k >= 0) Funcoes::AbreArquivo(anexoComposer(k)->caminhoArquivo.toString());
}

// ------------------------------------------------------------------ composer

void TF_Notify::gerenciarNotificacoes(double idTipoProcesso, const std::string& tabela, ui::Strings& ListaEntidade,
                                      double vCodigoEmpresa, bool vExibiListaAnexos) {
    // Prepares the composer for one process and one set of entities. Each entry of ListaEntidade
    // has an entity id as its text and may carry a TEntidade with tags as its object. The process
    // number stored here later decides which address type is loaded, searched and recorded.
    idProcesso = idTipoProcesso;
    vTabela = tabela;
    codigoEmpresa = vCodigoEmpresa;
    Panel_Anexo->setVisible(vExibiListaAnexos);
    // The 130 units of difference are the height of Panel_Anexo, which the message box takes over
    // when the panel is hidden.
    M_Mensagem->setHeight(vExibiListaAnexos ? 248 : 378);

    // Empties the table so that recipients of an earlier call do not remain, since
    // alimentarGridDestinatario appends. It has to be open again afterwards: the sending and
    // selection code does nothing on a closed table.
    Q_Destinatarios->close();
    Q_Destinatarios->setRows({});
    Q_Destinatarios->open();

    // Senders: the process's default, then the user's own addresses.
    CB_Remetente->items().clear();
    {
        auto q = consulta("SELECT REMETENTE_DEFAULT FROM VELTA.PROCESSO_NOTIFICACAO\n"
                          "WHERE ID_PROCESSO_NOTIFICACAO = :ID_PROCESSO");
        q->paramByName("ID_PROCESSO").setAsFloat(idProcesso);
        q->open();
        for (; !q->eof(); q->next())
            if (!q->field(0).isNull()) CB_Remetente->items().add(q->field(0).asString());
    }
    {
        auto q = consulta("SELECT EE.EMAIL FROM VELTA_VEN.ENTIDADE_EMAIL EE\n"
                          "JOIN VELTA_RH.FUNCIONARIO F ON F.ID_ENTIDADE = EE.ID_ENTIDADE\n"
                          "WHERE F.USERNAME = :USUARIO\n"
                          "ORDER BY EE.ID_ENTIDADE_EMAIL");
        q->paramByName("USUARIO").setAsString(core::trim(Funcoes::UsuarioAtual()));
        q->open();
        for (; !q->eof(); q->next()) CB_Remetente->items().add(q->field(0).asString());
    }
    // The process's default was added first and is therefore preselected. Without one, the user's
    // address with the lowest ID_ENTIDADE_EMAIL is chosen.
    if (CB_Remetente->items().count() > 0) CB_Remetente->setItemIndex(0);

    alimentarGridDestinatario(ListaEntidade);
    // Keeps the address of the caller's list, not a copy. The list and its entities must outlive
    // the composing, because alimentarListaNotificacoes reads the tags from it when the user
    // sends.
    ListaEntidades = &ListaEntidade;
}

// Appends one ticked row per entity found. An id repeated in the list gives a repeated row, and an
// id that is not in the table is passed over without a message.
void TF_Notify::alimentarGridDestinatario(ui::Strings& ListaEntidade) {
    const std::string tipo = TipoEmailProcesso(idProcesso, "");
    for (int i = 0; i < ListaEntidade.count(); ++i) {
        const std::string id = core::trim(ListaEntidade[i]);
        auto q = consulta("SELECT ID_ENTIDADE, CODIGO_ENTIDADE, NOME FROM VELTA_VEN.ENTIDADE\n"
                          "WHERE ID_ENTIDADE = :ID_ENTIDADE");
        q->paramByName("ID_ENTIDADE").setAsString(id);
        q->open();
        if (q->isEmpty()) continue;
        std::string emails;
        // A process without a fixed type gets an empty address field, which the user fills in by
        // hand or through the address search.
        if (!tipo.empty()) {
            auto e = consulta("SELECT EMAIL FROM VELTA_VEN.ENTIDADE_EMAIL\n"
                              "WHERE ID_ENTIDADE = :ID_ENTIDADE AND NVL(TIPO_MAIL, 'PE') = :TIPO\n"
                              "ORDER BY ID_ENTIDADE_EMAIL");
            e->paramByName("ID_ENTIDADE").setAsString(id);
            e->paramByName("TIPO").setAsString(tipo);
            e->open();
            for (; !e->eof(); e->next()) {
                // The separator goes before each address but the first, leaving none at the end.
                // That matters because validarListaDeEmail refuses an empty part.
                if (!emails.empty()) emails += ";";
                emails += e->field(0).asString();
            }
        }
        Q_Destinatarios->append();
        Q_Destinatarios->fieldByName("SELECIONADO").setAsInteger(1);
        Q_Destinatarios->fieldByName("ID_ENTIDADE").setValue(q->fieldByName("ID_ENTIDADE").value());
        Q_Destinatarios->fieldByName("CODIGO_CLIENTE").setValue(q->fieldByName("CODIGO_ENTIDADE").value());
        Q_Destinatarios->fieldByName("RAZAO_SOCIAL").setValue(q->fieldByName("NOME").value());
        Q_Destinatarios->fieldByName("EMAIL").setAsString(emails);
        Q_Destinatarios->post();
    }
    if (Q_Destinatarios->active()) Q_Destinatarios->first();
}

// Turns each ticked row into a notification of its own, after freeing those of an earlier attempt.
// Subject, message and sender are the same for each; recipient, key, name and tags come from the
// row and its entity.
void TF_Notify::alimentarListaNotificacoes() {
    LiberaListaNotificacoes(listaNotificacoes);
    if (!Q_Destinatarios->active()) return;
    // The scan moves the grid's current row, so the user's place is noted here and restored at the
    // end if it is still valid.
    db::Bookmark onde = Q_Destinatarios->bookmark();
    for (Q_Destinatarios->first(); !Q_Destinatarios->eof(); Q_Destinatarios->next()) {
        if (Q_Destinatarios->fieldByName("SELECIONADO").asInteger() != 1) continue;
        auto* N = new TNotificacoes;
        // Filed in the list straight after creation. If something below throws, the handlers in
        // B_EnviarClick free it together with the rest.
        listaNotificacoes.add(Q_Destinatarios->fieldByName("RAZAO_SOCIAL").asString(),
                              reinterpret_cast<std::intptr_t>(N));
        N->assunto = E_Assunto->text();
        N->mensagem = M_Mensagem->text();
        N->remetente = CB_Remetente->text();
        N->destinatario = Q_Destinatarios->fieldByName("EMAIL").asString();
        N->tabela = vTabela;
        const std::string id = Q_Destinatarios->fieldByName("ID_ENTIDADE").asString();
        N->chave = id;
        N->nome = Q_Destinatarios->fieldByName("RAZAO_SOCIAL").asString();
        N->idProcesso = idProcesso;
        N->codigoEmpresa = codigoEmpresa;
        // The entity's own record (its placeholders) is copied: each notification owns its entity.
        N->Entidade->idEntidade = Q_Destinatarios->fieldByName("ID_ENTIDADE").value();
        if (ListaEntidades) {
            int k = ListaEntidades->indexOf(id);
            if (TEntidade* origem = k >= 0 ? EntidadeDaLista(*ListaEntidades, k) : nullptr) {
                // The caller's id takes precedence when it is set. notificar compares it with the
                // owner of each attachment, so it decides which files this recipient gets.
                if (!origem->idEntidade.isNull()) N->Entidade->idEntidade = origem->idEntidade;
                for (int t = 0; t < origem->ListaTags.count(); ++t)
                    if (TTag* tg = origem->tag(t)) N->Entidade->adicionarTag(tg->variavel, tg->valor);
            }
        }
        // Each notification receives a copy of every attachment here, including those meant for
        // another entity; notificar does the selection by owner.
        for (int a = 0; a < listaAnexos.count(); ++a) N->adicionarAnexo(new TAnexo(*anexoComposer(a)));
    }
    if (Q_Destinatarios->bookmarkValid(onde)) Q_Destinatarios->gotoBookmark(onde);
}

// Stops at the first problem and names the entity concerned, so the user sees one message at a
// time. The checks run in the order message, sender, subject, recipient, and then each single
// address.
bool TF_Notify::validarListaDeEmail(ui::Strings& pListaNotificacoes) {
    for (int i = 0; i < pListaNotificacoes.count(); ++i) {
        TNotificacoes* N = NotificacaoDaLista(pListaNotificacoes, i);
        if (!N) continue;
        const std::string ent = N->chave.toString() + " - " + N->nome.toString() + "!";
        if (core::trim(N->mensagem.toString()).empty()) {
            aviso("É Necessário Informar uma Mensagem para a Entidade: " + ent);
            return false;
        }
        if (core::trim(N->remetente.toString()).empty()) {
            aviso("É Necessário Informar o Remetente para a Entidade: " + ent);
            return false;
        }
        if (core::trim(N->assunto.toString()).empty()) {
            aviso("É Necessário Informar o Assunto para a Entidade: " + ent);
            return false;
        }
        const std::string destino = N->destinatario.toString();
        if (core::trim(destino).empty()) {
            aviso("É Necessário informar o Email para a Entidade: " + ent);
            return false;
        }
        // Splits at semicolons and keeps empty parts: "A;;B" yields "A", "" and "B", and a
        // semicolon at the end yields a last empty part. An empty part is too short for
        // EmailValido, so the list is refused.
        std::size_t inicio = 0;
        while (true) {
            std::size_t fim = destino.find(';', inicio);
            std::string parte = destino.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
            if (!EmailValido(parte)) {
                aviso("Email Inválido para a Entidade: " + ent);
                return false;
            }
            if (fim == std::string::npos) break;
            inicio = fim + 1;
        }
    }
    return true;
}

void TF_Notify::GravaEmailsEntidade(ui::Strings& pListaNotificacoes) {
    // Addresses of processes without a fixed type are recorded as "PE", which is also how the
    // queries read a row with no type.
    const std::string tipo = TipoEmailProcesso(idProcesso, "PE");
    for (int i = 0; i < pListaNotificacoes.count(); ++i) {
        TNotificacoes* N = NotificacaoDaLista(pListaNotificacoes, i);
        if (!N) continue;
        std::vector<std::string> partes;
        Funcoes::SeparaTexto(N->destinatario.toString(), ";", partes);
        for (const auto& p : partes) {
            // Trimmed and lower-cased before both the search and the insert. The query lowers the
            // stored side too, so an address that differs just in case is not recorded a second
            // time.
            const std::string email = core::lower(core::trim(p));
            if (email.empty()) continue;
            // The try block covers a single address, so a failure skips that one and the remaining
            // ones are still attempted.
            try {
                auto q = consulta("SELECT COUNT(*) FROM VELTA_VEN.ENTIDADE_EMAIL\n"
                                  "WHERE ID_ENTIDADE = :ID_ENTIDADE AND NVL(TIPO_MAIL, 'PE') = :TIPO\n"
                                  "AND LOWER(EMAIL) = :EMAIL");
                q->paramByName("ID_ENTIDADE").setAsString(N->chave.toString());
                q->paramByName("TIPO").setAsString(tipo);
                q->paramByName("EMAIL").setAsString(email);
                q->open();
                if (q->field(0).asInteger() > 0) continue;
                auto ins = consulta("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, "
                                    "EMAIL)\n"
                                    "VALUES (VELTA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :ID_ENTIDADE, :TIPO, :EMAIL)");
                ins->paramByName("ID_ENTIDADE").setAsString(N->chave.toString());
                ins->paramByName("TIPO").setAsString(tipo);
                ins->paramByName("EMAIL").setAsString(email);
                ins->execSQL();
            } catch (const std::exception&) {
                // Recording addresses never stops the sending.
            }
        }
    }
}

void TF_Notify::B_EnviarClick(ui::Component*) {
    if (ui::messageDlg("Deseja Enviar as Notificações?", ui::MsgDlgType::Confirmation, ui::mbYesNo) != ui::mrYes)
        return;
    try {
        // Settles an edit still open in the grid before the rows are read, since the scan below
        // leaves the current row.
        Q_Destinatarios->checkBrowseMode();
        bool algum = false;
        if (Q_Destinatarios->active()) {
            db::Bookmark onde = Q_Destinatarios->bookmark();
            for (Q_Destinatarios->first(); !Q_Destinatarios->eof(); Q_Destinatarios->next())
                if (Q_Destinatarios->fieldByName("SELECIONADO").asInteger() == 1) algum = true;
            if (Q_Destinatarios->bookmarkValid(onde)) Q_Destinatarios->gotoBookmark(onde);
        }
        if (!algum) {
            aviso("ATENÇÃO! Não existe(m) destinatário(s) selecionado(s). Por favor verifique.");
            return;
        }
        // The order matters from here on: build the list, check it, record the addresses, then
        // write the queue. Recording comes after the check so that refused addresses are not
        // stored, and before notificar, which begins by committing a transaction still pending on
        // the same database.
        alimentarListaNotificacoes();
        if (!validarListaDeEmail(listaNotificacoes)) {
            // The typed message and the recipients stay for the user to mend.
            LiberaListaNotificacoes(listaNotificacoes);
            return;
        }
        GravaEmailsEntidade(listaNotificacoes);
        const bool ok = notificar(listaNotificacoes);
        LiberaListaNotificacoes(listaNotificacoes);
        if (ok) aviso("Notificações Geradas com Sucesso!");
        // The form closes even when some notifications failed; notificar has already shown an
        // error for each of those.
        close();
    } catch (const core::Abort&) {
        // These two kinds of exception are passed on after the list is freed, rather than shown
        // here as an ordinary error. Their handlers must stay ahead of the std::exception one,
        // which would otherwise catch them if they derive from it.
        LiberaListaNotificacoes(listaNotificacoes);
        throw;
    } catch (const ui::BackendError&) {
        LiberaListaNotificacoes(listaNotificacoes);
        throw;
    } catch (const std::exception& e) {
        LiberaListaNotificacoes(listaNotificacoes);
        aviso(std::string("Erro: ") + e.what());
    }
}

void TF_Notify::B_PesquisaAssuntoClick(ui::Component*) {
    if (!F_PesquisaGlobal2) ui::application().createForm(F_PesquisaGlobal2);
    const std::string processo = inteiro(idProcesso);
    // The user picks a stored text of the current process, and the result is used as its id.
    // Subject and message are then fetched by that id below.
    core::Variant id = F_PesquisaGlobal2->Open(
        "SELECT ID_AUTO_TEXTO \"Código\", ASSUNTO \"Assunto\", MENSAGEM \"Mensagem\" FROM VELTA.AUTO_TEXTO "
        "WHERE ID_PROCESSO_NOTIFICACAO = " + processo,
        1, 2, 3, pgWordSearch);
    if (id.isNull() || core::trim(id.toString()).empty()) return;
    const std::string condicao = "ID_PROCESSO_NOTIFICACAO = " + processo;
    E_Assunto->setText(Funcoes::BuscaCampo("VELTA.AUTO_TEXTO", "ASSUNTO", "ID_AUTO_TEXTO", condicao, id).toString());
    ui::Strings novas;
    novas.setText(Funcoes::BuscaCampo("VELTA.AUTO_TEXTO", "MENSAGEM", "ID_AUTO_TEXTO", condicao, id).toString());
    // The subject was replaced, but the message lines are added after whatever the user has
    // already typed. Picking two texts in turn gives both messages and the second subject.
    for (const auto& l : novas) M_Mensagem->lines().add(l);
}

void TF_Notify::B_PesquisaEmailClick(ui::Component*) {
    // The chosen address is written to the current row, so there has to be one.
    if (!Q_Destinatarios->active() || Q_Destinatarios->isEmpty()) return;
    Q_Destinatarios->checkBrowseMode();
    if (!F_PesquisaGlobal2) ui::application().createForm(F_PesquisaGlobal2);
    const std::string codigo = inteiro(Q_Destinatarios->fieldByName("CODIGO_CLIENTE").asFloat());
    const std::string tipo = TipoEmailProcesso(idProcesso, "TODOS");
    core::Variant email = F_PesquisaGlobal2->Open(
        "SELECT EE.EMAIL \"Email\", DECODE(NVL(EE.TIPO_MAIL, 'PE'), 'FI', 'Financeiro', 'FA', 'Faturamento', "
        "'CO', 'Comercial', 'EX', 'Exportação', 'PE', 'Pessoal', 'CP', 'Compras', 'Transferencia de Arquivos') "
        "\"Tipo de Email\" FROM VELTA_VEN.ENTIDADE_EMAIL EE "
        "JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = EE.ID_ENTIDADE "
        "WHERE E.CODIGO_ENTIDADE = " + codigo + " AND NVL(EE.TIPO_MAIL, 'PE') <> '" + tipo + "'",
        1, 2, 3, pgWordSearch);
    if (email.isNull() || core::trim(email.toString()).empty()) return;
    Q_Destinatarios->edit();
    db::Field& f = Q_Destinatarios->fieldByName("EMAIL");
    const std::string atual = f.asString();
    // Adds to the addresses already present: "A" followed by a choice of "B" gives "A;B". A blank
    // field is replaced, so the list does not start with a separator.
    f.setAsString(core::trim(atual).empty() ? email.toString() : atual + ";" + email.toString());
    Q_Destinatarios->post();
}

// A modo of 1 ticks each row, 0 clears it and a negative value inverts it. When inverting, a value
// of 1 becomes 0 and anything else becomes 1.
void TF_Notify::marcaTodos(int modo) {
    if (!Q_Destinatarios->active()) return;
    Q_Destinatarios->checkBrowseMode();
    db::Bookmark onde = Q_Destinatarios->bookmark();
    // Keeps the grid from following the cursor through each row. It must be matched by
    // enableControls on both ways out, hence the catch that restores the controls and throws
    // again.
    Q_Destinatarios->disableControls();
    try {
        for (Q_Destinatarios->first(); !Q_Destinatarios->eof(); Q_Destinatarios->next()) {
            db::Field& f = Q_Destinatarios->fieldByName("SELECIONADO");
            const int novo = modo < 0 ? (f.asInteger() == 1 ? 0 : 1) : modo;
            Q_Destinatarios->edit();
            f.setAsInteger(novo);
            Q_Destinatarios->post();
        }
    } catch (...) {
        Q_Destinatarios->enableControls();
        throw;
    }
    // The cursor goes back to the user's row while the controls are still disabled, so the grid
    // comes back at the place where it was.
    if (Q_Destinatarios->bookmarkValid(onde)) Q_Destinatarios->gotoBookmark(onde);
    Q_Destinatarios->enableControls();
}

void TF_Notify::B_SelecionarTodosClick(ui::Component*) { marcaTodos(1); }
void TF_Notify::B_DesmarcarTodosClick(ui::Component*) { marcaTodos(0); }
void TF_Notify::B_InverterSelecaoClick(ui::Component*) { marcaTodos(-1); }
