/*
 * Attaches a file to a payable title, opens stored attachments, and shows an invoice's attachments
 * and titles in two list forms. The editing form holds just the path of the chosen file until the
 * save; its commit hook then reads the file and writes the bytes with an UPDATE of their own. The
 * list forms own a query and a data source behind a read-only grid, and load by closing the query,
 * binding the invoice number and opening it again. An attachment is identified by a type letter
 * plus an id, since invoice and title attachments sit in separate tables.
 */
#include "U_Titulo_Pagar_Detalhe_Anexos.h"

#include "AnexoArquivo.h"
#include "CamposTitulo.h"
#include "U_Titulo_Pagar_Detalhe.h"
#include "core/errors.h"
#include "db/field.h"
#include "framework/C_Filter.h"
#include "framework/ConsultaModulo.h"
#include "framework/Construcao.h"
#include "io/files.h"
#include "ui/graphics.h"

TF_Titulo_Pagar_Detalhe_Anexos* F_Titulo_Pagar_Detalhe_Anexos = nullptr;

namespace {

// Being an UPDATE, it relies on the row with this ID having been applied already; with no matching
// row it would store nothing.
const char* const SQL_GravaArquivo =
    "UPDATE VELTA_FIN.TITULO_PAGAR_ANEXOS SET ARQUIVO = :ARQUIVO WHERE ID_TITULO_PAGAR_ANEXOS = :ID";

// The invoice's own attachments, and those of the titles that settle it: the
// titles named by the invoice when it has no due-date rows (and no livestock
// settlement pays them), the titles of its due-date rows and the titles of
// the livestock settlements of the invoice.
const char* const SQL_NotaEntradaAnexos = R"SQL(SELECT 'N' AS TIPO, 'Nota Entrada' AS ORIGEM, A.DESCRICAO, A.NOME_ARQUIVO,
       A.ID_NOTA_ENTRADA_ANEXOS AS ID_ANEXO
  FROM VELTA_MAT.NOTA_ENTRADA_ANEXOS A
 WHERE A.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
UNION ALL
SELECT 'T', 'Título - ' || T.NUMERO_TITULO, X.DESCRICAO, X.NOME_ARQUIVO, X.ID_TITULO_PAGAR_ANEXOS
  FROM VELTA_FIN.TITULO_PAGAR_ANEXOS X
  JOIN VELTA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = X.SEQUENCIAL_TITULO_PAGAR
 WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
   AND NOT EXISTS (SELECT 1 FROM VELTA_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA)
   AND NOT EXISTS (SELECT 1 FROM VELTA_PEC.ACERTO_FORMA_PAGAMENTO F WHERE F.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)
UNION ALL
SELECT 'T', 'Título - ' || T.NUMERO_TITULO, X.DESCRICAO, X.NOME_ARQUIVO, X.ID_TITULO_PAGAR_ANEXOS
  FROM VELTA_FIN.TITULO_PAGAR_ANEXOS X
  JOIN VELTA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = X.SEQUENCIAL_TITULO_PAGAR
  JOIN VELTA_MAT.VENCIMENTOS_NOTA V ON V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR
 WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
UNION ALL
SELECT 'T', 'Título - ' || T.NUMERO_TITULO, X.DESCRICAO, X.NOME_ARQUIVO, X.ID_TITULO_PAGAR_ANEXOS
  FROM VELTA_FIN.TITULO_PAGAR_ANEXOS X
  JOIN VELTA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = X.SEQUENCIAL_TITULO_PAGAR
  JOIN VELTA_PEC.ACERTO_FORMA_PAGAMENTO F ON F.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR
  JOIN VELTA_PEC.ACERTO_NOTA_FISCAL AN ON AN.ID_ACERTO = F.ID_ACERTO
 WHERE AN.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA)SQL";

// A title linked by a due-date row follows that row and not its own invoice number. Say title 10
// names invoice 5 but sits in a due-date row of invoice 7: for 5 the NOT EXISTS drops it, for 7
// the IN finds it. As both tests filter the same title row with OR, a title meeting both
// conditions is not listed twice. The LEFT JOIN keeps titles without a species, and an ORIGEM
// letter outside the CASE gives a null origin.
const char* const SQL_VencimentosNotaEntrada = R"SQL(SELECT CASE T.ORIGEM WHEN 'M' THEN 'Notas de Entradas' WHEN 'T' THEN 'Contatos'
         WHEN 'A' THEN 'Adiantamentos' WHEN 'D' THEN 'Outras Despesas' WHEN 'P' THEN 'Previsões'
         WHEN 'C' THEN 'Acadêmico' WHEN 'O' THEN 'Conversão' WHEN 'L' THEN 'Folha de Pagamento' END AS ORIGEM,
       T.SEQUENCIAL_TITULO_PAGAR, E.CODIGO_ESPECIE, E.DESCRICAO AS DESCRICAO_ESPECIE, T.NUMERO_TITULO,
       T.DATA_EMISSAO, T.DATA_VENCIMENTO, T.VALOR,
       VELTA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR) AS VALOR_ABERTO,
       VELTA_FIN.PKG_TITULO_PAGAR.VALOR_PAGO(T.SEQUENCIAL_TITULO_PAGAR) AS VALOR_LIQUIDADO
  FROM VELTA_FIN.TITULO_PAGAR T
  LEFT JOIN VELTA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO
 WHERE (T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
        AND NOT EXISTS (SELECT 1 FROM VELTA_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR))
    OR T.SEQUENCIAL_TITULO_PAGAR IN (SELECT V.SEQUENCIAL_TITULO_PAGAR FROM VELTA_MAT.VENCIMENTOS_NOTA V
                                      WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA)
 ORDER BY T.DATA_EMISSAO, T.DATA_VENCIMENTO)SQL";

// Setting focus is a courtesy here, so a null control, or one that cannot take focus at that
// moment, is passed over without an error.
void foca(ui::WinControl* c) {
    if (c && c->canFocus()) c->setFocus();
}

// The grid keeps a plain pointer to the data source, which the calling form owns through a
// unique_ptr. That is why both list forms detach the grid in their destructors.
ui::data::DBGrid* grade(ui::Form* dono, db::DataSource* fonte) {
    auto* g = construcao::Cria<ui::data::DBGrid>(dono, dono, "DBGrid1");
    g->setAlign(ui::Align::Client);
    g->setDataSource(fonte);
    g->setReadOnly(true);
    return g;
}

} // namespace

// The type letter picks the table, and the id means something only within it: ("N", 42) reads
// invoice attachment 42, while ("T", 42), or 42 with another letter, reads title attachment 42.
void AbreArquivoAnexo(const std::string& tipo, double id) {
    auto q = framework::ConsultaModulo(
        tipo == "N" ? "SELECT NOME_ARQUIVO, ARQUIVO FROM VELTA_MAT.NOTA_ENTRADA_ANEXOS WHERE ID_NOTA_ENTRADA_ANEXOS = :ID"
                    : "SELECT NOME_ARQUIVO, ARQUIVO FROM VELTA_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = :ID",
        "Q_Arquivo");
    q->paramByName("ID").setAsFloat(id);
    q->open();
    // An id that no longer has a row, for instance one deleted after the list was loaded, ends
    // here without a message.
    if (q->isEmpty()) return;
    // AbreCopia reports failure through its return value, so it is turned into an exception that
    // tells the user which file did not open.
    if (!anexos::AbreCopia(q->fieldByName("NOME_ARQUIVO").asString(), q->fieldByName("ARQUIVO").value().toBytes()))
        throw core::Exception("Não foi possível abrir o arquivo " + anexos::NomeSeguro(q->fieldByName("NOME_ARQUIVO").asString()) + ".");
}

TF_Titulo_Pagar_Detalhe_Anexos::TF_Titulo_Pagar_Detalhe_Anexos(ui::Component* AOwner, TF_Titulo_Pagar_Detalhe* detalhe)
    : TF_DetailGrid5(AOwner), detalhe_(detalhe) {
    filtro::NomeUnico(*this, "F_Titulo_Pagar_Detalhe_Anexos");
    setCaption("Título Pagar Detalhe Anexos");
    setBorderStyle(ui::BorderStyle::Single);
    setClientWidth(480);
    setClientHeight(220);
    // The form can be built without a title screen; its fields then start with no data source.
    db::DataSource* fonte = detalhe_ ? detalhe_->DS_TituloPagarAnexos : nullptr;
    Panel1 = construcao::Cria<ui::Panel>(this, this, "Panel1");
    Panel1->setAlign(ui::Align::Client);
    Panel1->setBevelOuter(ui::BevelCut::None);
    Panel1->setCaption("");
    edtArquivo = construcao::CampoLigado(this, Panel1, "edtArquivo", "Arquivo", fonte, "NOME_ARQUIVO", 12, 8, 420);
    // The name is not typed: it is set by B_AnexoClick together with arquivoAnexado. A name
    // entered by hand would change NOME_ARQUIVO while the stored bytes stayed those of another
    // file.
    edtArquivo->setReadOnly(true);
    edtArquivo->setColor(ui::clMenu);
    B_Anexo = construcao::Botao(this, Panel1, "B_Anexo", "...");
    B_Anexo->setBounds(436, 24, 22, 21);
    auto* l = construcao::Cria<ui::Label>(this, Panel1, "Label_Descricao", "Descrição");
    l->setBounds(12, 52, 120, 16);
    edtDescricao = construcao::MemoLigado(this, Panel1, "edtDescricao", fonte, "DESCRICAO", 12, 68, 446, 90);
    edtDescricao->setMaxLength(250);
    OpenDialog1 = new ui::OpenDialog(this);
    OpenDialog1->setName("OpenDialog1");
    OpenDialog1->filter = "*.*";
    construcao::AoClicar(B_Anexo, this, &TF_Titulo_Pagar_Detalhe_Anexos::B_AnexoClick);
    // F3 in the name field acts like the button. The key is cleared before the dialog opens, so
    // that it counts as handled.
    edtArquivo->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) {
        if (k == ui::VK_F3) {
            k = 0;
            B_AnexoClick(B_Anexo);
        }
    };
    FirstTabField = edtArquivo;
}

void TF_Titulo_Pagar_Detalhe_Anexos::FormCreate(ui::Component* Sender) {
    TF_DetailGrid5::FormCreate(Sender);
    // The bytes are written from this hook and not from the file dialog, so choosing a file
    // changes nothing in ARQUIVO until the row is saved.
    OnCommit = [this](int operacao) { GravaArquivo(operacao); };
}

// The global is reset only if it points at this instance; destroying a second form must not wipe
// the pointer to the first.
TF_Titulo_Pagar_Detalhe_Anexos::~TF_Titulo_Pagar_Detalhe_Anexos() {
    if (F_Titulo_Pagar_Detalhe_Anexos == this) F_Titulo_Pagar_Detalhe_Anexos = nullptr;
}

void TF_Titulo_Pagar_Detalhe_Anexos::FormShow(ui::Component* Sender) {
    // A path left over from an editing that was never saved would otherwise be written into the
    // next row saved from this form.
    arquivoAnexado.clear();
    foca(edtArquivo);
    TF_DetailGrid5::FormShow(Sender);
}

void TF_Titulo_Pagar_Detalhe_Anexos::B_NovoClick(ui::Component* Sender) {
    foca(edtArquivo);
    TF_DetailGrid5::B_NovoClick(Sender);
}

// Cancelling the dialog leaves the row and any earlier choice untouched. Otherwise the full path
// stays in memory and the bare name goes to the row: for C:\docs\nota.pdf, arquivoAnexado keeps
// the whole path and NOME_ARQUIVO receives nota.pdf. The file itself is not read yet, so it must
// still be there at save time.
void TF_Titulo_Pagar_Detalhe_Anexos::B_AnexoClick(ui::Component*) {
    if (!OpenDialog1->execute() || OpenDialog1->fileName.empty()) return;
    if (!MainTable) return;
    // The dataset has to be in an editing state before the field is assigned; a row being inserted
    // or edited already is left as it is.
    if (!MainTable->isEditing()) MainTable->edit();
    arquivoAnexado = OpenDialog1->fileName;
    MainTable->fieldByName("NOME_ARQUIVO").setAsString(io::extractFileName(arquivoAnexado));
    foca(edtDescricao);
}

void TF_Titulo_Pagar_Detalhe_Anexos::GravaArquivo(int operacao) {
    // With no new file chosen, for example when just the description was edited, the stored bytes
    // stay as they were. Operation codes other than 0 write nothing either.
    if (operacao != 0 || arquivoAnexado.empty() || !MainTable) return;
    // A file that cannot be read fails the save: nothing of the row is kept.
    core::Bytes conteudo = io::readFile(arquivoAnexado);
    auto q = framework::ConsultaModulo(SQL_GravaArquivo, "Q_GravaArquivo");
    q->paramByName("ARQUIVO").setAsBlob(std::move(conteudo));
    // The key comes from the current row of MainTable, so the hook depends on the table still
    // standing on the saved row, with its ID filled in.
    q->paramByName("ID").setValue(MainTable->fieldByName("ID_TITULO_PAGAR_ANEXOS").value());
    q->execSQL();
    // Reached only when the read and the update did not throw. After a failure the path is kept,
    // so saving again tries the same file.
    arquivoAnexado.clear();
}

// The public query and data source pointers are borrowed from q_ and ds_ and must not be deleted
// through. The query is prepared here but stays closed until Abre supplies the invoice.
TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada(ui::Component* AOwner)
    : TF_Single_Form(AOwner) {
    setName("F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada");
    setCaption("Titulo Pagar Detalhe Anexos Nota Entrada");
    setClientWidth(600);
    setClientHeight(320);
    q_ = framework::ConsultaModulo(SQL_NotaEntradaAnexos, "Q_NotaEntradaAnexos");
    Q_NotaEntradaAnexos = q_.get();
    // ds_ points at the query and is declared after q_, so it is destroyed first; keep that order
    // in the class.
    ds_ = std::make_unique<db::DataSource>("DS_NotaEntradaAnexos", Q_NotaEntradaAnexos);
    DS_NotaEntradaAnexos = ds_.get();
    B_Arquivo = construcao::BotaoComDica(this, ToolBar1, "B_Arquivo", "&Arquivo", "Abre o arquivo anexado");
    construcao::AoClicar(B_Arquivo, this, &TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::B_ArquivoClick);
    DBGrid1 = grade(this, DS_NotaEntradaAnexos);
    DBGrid1->addColumn("ORIGEM", "Origem")->setWidth(180);
    DBGrid1->addColumn("DESCRICAO", "Descrição")->setWidth(250);
    DBGrid1->addColumn("NOME_ARQUIVO", "Arquivo")->setWidth(150);
    DBGrid1->OnDblClick = [this](ui::Component* s) { B_ArquivoClick(s); };
}

TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::~TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada() {
    // The data source is destroyed with this class's members, before the base form is torn down.
    // Detaching first keeps the grid from holding a pointer to a destroyed source.
    DBGrid1->setDataSource(nullptr);
}

// Closing first lets the same form be loaded for one invoice after another; the new number takes
// effect with the open.
void TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::Abre(double sequencialNotaEntrada) {
    Q_NotaEntradaAnexos->close();
    Q_NotaEntradaAnexos->paramByName("SEQUENCIAL_NOTA_ENTRADA").setAsFloat(sequencialNotaEntrada);
    Q_NotaEntradaAnexos->open();
}

void TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::B_ArquivoClick(ui::Component*) {
    // The button and the double click can both arrive before Abre has run or when the invoice has
    // no attachments; there is no current row to open then.
    if (!Q_NotaEntradaAnexos->active() || Q_NotaEntradaAnexos->isEmpty()) return;
    AbreArquivoAnexo(Q_NotaEntradaAnexos->fieldByName("TIPO").asString(),
                     Q_NotaEntradaAnexos->fieldByName("ID_ANEXO").asFloat());
}

TF_Titulo_Pagar_Vencimentos_Notas_Entrada::TF_Titulo_Pagar_Vencimentos_Notas_Entrada(ui::Component* AOwner)
    : TF_Single_Form(AOwner) {
    setName("F_Titulo_Pagar_Vencimentos_Notas_Entrada");
    setCaption("Vencimentos da Nota de Entrada");
    setClientWidth(760);
    setClientHeight(300);
    q_ = framework::ConsultaModulo(SQL_VencimentosNotaEntrada, "Q_VencimentosNotaEntrada");
    Q_VencimentosNotaEntrada = q_.get();
    ds_ = std::make_unique<db::DataSource>("DS_VencimentosNotaEntrada", Q_VencimentosNotaEntrada);
    DS_VencimentosNotaEntrada = ds_.get();
    // The formats are applied in the open hook because the query is reopened on each show. A
    // column that is not found is skipped.
    Q_VencimentosNotaEntrada->afterOpen = [](db::DataSet& d) {
        for (const char* c : {"VALOR", "VALOR_ABERTO", "VALOR_LIQUIDADO"})
            if (db::Field* f = d.findField(c)) f->setDisplayFormat(",0.00");
    };
    DBGrid1 = grade(this, DS_VencimentosNotaEntrada);
    // The order of this list is the order of the columns on screen, and the first item of each
    // entry has to match a column name or alias in SQL_VencimentosNotaEntrada.
    for (auto [campo, titulo, largura] :
         {std::tuple{"ORIGEM", "Origem", 110}, std::tuple{"SEQUENCIAL_TITULO_PAGAR", "Chave", 60},
          std::tuple{"CODIGO_ESPECIE", "Espécie", 50}, std::tuple{"NUMERO_TITULO", "Número Título", 100},
          std::tuple{"DATA_EMISSAO", "Emissão", 75}, std::tuple{"DATA_VENCIMENTO", "Vencimento", 75},
          std::tuple{"VALOR", "Valor", 85}, std::tuple{"VALOR_ABERTO", "Aberto", 85},
          std::tuple{"VALOR_LIQUIDADO", "Liquidado", 85}})
        DBGrid1->addColumn(campo, titulo)->setWidth(largura);
    // Loading hangs on OnShow, so pb_Sequencial_Nota_Entrada has to be set before the form is
    // shown; left alone, it searches for invoice 0.
    construcao::Liga(OnShow, this, &TF_Titulo_Pagar_Vencimentos_Notas_Entrada::FormShow);
}

TF_Titulo_Pagar_Vencimentos_Notas_Entrada::~TF_Titulo_Pagar_Vencimentos_Notas_Entrada() {
    // Same reason as in the attachment list: the source goes before the grid's owner does.
    DBGrid1->setDataSource(nullptr);
}

void TF_Titulo_Pagar_Vencimentos_Notas_Entrada::FormShow(ui::Component*) {
    Q_VencimentosNotaEntrada->close();
    Q_VencimentosNotaEntrada->paramByName("SEQUENCIAL_NOTA_ENTRADA").setAsFloat(pb_Sequencial_Nota_Entrada);
    Q_VencimentosNotaEntrada->open();
}
