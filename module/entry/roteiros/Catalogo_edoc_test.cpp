// The e-document screen's roads: opened from an incoming invoice's "e&Doc" on
// velta-host's list, or by the screen's public entries as the suite's other
// modules call them (shipping lists, trips, CT-e, MDF-e, NFS-e, purchase
// orders). A road that sends or resolves a document ends with the document's
// state read back from the database; the demo gateway checks what it is sent
// against the published schemas. The gateway serves every road of a walk and
// keeps what it authorised: no two roads send the same document (the second
// would be refused as a duplicate).
#include "Roteiro_test.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Parceiros_test.h"

#include "core/utf.h"
#include "core/variant.h"
#include "db/sqlite/session.h"
#include "ui/control.h"
#include "ui/comctrls.h"
#include "ui/stdctrls.h"
#include "ui/testing/scripted_backend.h"
#include "edoc/U_eDoc.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "framework/U_Preview.h"
#include "io/files.h"
#include "io/office.h"
#include "core/format.h"
#include "edoc/testing/autoridade/LeituraPdf.h"
#include "ui/data/gridview.h"
#include "ui/form.h"

namespace roteiros {

namespace {

// The first incoming invoice of the list (closed, cancelled or denied) whose own NF-e is in `situacao`.
std::string notaComNFePropria(const std::string& situacao) {
    // The aggregate gives one row even when no invoice matches, and its value is then null. The
    // text ends inside the WHERE clause, so a caller can append further conditions on N or F with
    // AND, as the EPEC road does for the company. An ORDER BY or GROUP BY added here would break
    // that, and ultimaNotaComNFePropria also rewrites the text.
    return "SELECT MIN(N.SEQUENCIAL_NOTA_ENTRADA) FROM VELTA_MAT.NOTA_ENTRADA N JOIN VELTA_NFE.NOTA_FISCAL F ON "
           "F.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL WHERE N.SITUACAO IN ('F', 'C', 'R') AND F.EMITENTE = 1 AND "
           "F.SITUACAO = '" +
           situacao + "'";
}

// The first invoice of the list whose NF-e a supplier issued (the company received it).
const char* const kNotaComNFeDeFornecedor =
    "SELECT MIN(N.SEQUENCIAL_NOTA_ENTRADA) FROM VELTA_MAT.NOTA_ENTRADA N JOIN VELTA_NFE.NOTA_FISCAL F ON "
    "F.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL WHERE N.SITUACAO IN ('F', 'C', 'R') AND F.EMITENTE = 0";

// The NF-e page's list shows the note's protocol with its authorisation date,
// as the database holds them.
Passo listaMostraOProtocolo() {
    // As in the other ve steps here, an empty string means the check passed and other text is the
    // failure shown to the reader. The lambda's return type is deduced from its returns, so the
    // literals are wrapped in std::string to keep one type.
    return ve("a lista da página mostra o protocolo e a data da autorização", [](Percurso& p, ui::Form& f) {
        auto* t = dynamic_cast<TF_eDoc*>(&f);
        if (!t) return std::string("a tela não é o e-Doc");
        // The database builds the text in the shape the list uses: protocol, space, hyphen, space,
        // then the date to the second. A protocol 135 authorised at five past two in the afternoon
        // ends in "14:05:00", so a list that dropped the seconds or used a 12-hour clock would not
        // match.
        const std::string esperado =
            p.valor("SELECT F.NUMERO_PROTOCOLO || ' - ' || TO_CHAR(F.DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS') "
                    "FROM VELTA_NFE.NOTA_FISCAL F JOIN VELTA_MAT.NOTA_ENTRADA N ON N.ID_NOTA_FISCAL = "
                    "F.ID_NOTA_FISCAL WHERE N.SEQUENCIAL_NOTA_ENTRADA = :nota")
                .toString();
        // The field is read after both tests, because a closed or empty query has no current row
        // to read. Either case leaves visto empty, which the next test turns into a failure.
        const std::string visto =
            t->Q_NFe->active() && !t->Q_NFe->isEmpty() ? t->Q_NFe->fieldByName("PROTOCOLO").asString() : "";
        // Equality alone is not enough: if the list and the database query both gave nothing, two
        // empty strings would compare equal. An empty list is therefore refused first.
        if (!visto.empty() && visto == esperado) return std::string();
        return "a lista mostra \"" + visto + "\", o banco tem \"" + esperado + "\"";
    });
}

// The NF-e row of the road's invoice, every column.
const char* const kNFeDaNota = "SELECT F.* FROM VELTA_NFE.NOTA_FISCAL F JOIN VELTA_MAT.NOTA_ENTRADA N ON "
                               "N.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL WHERE N.SEQUENCIAL_NOTA_ENTRADA = :nota";

// The last such invoice (a note no other road sends an event for).
std::string ultimaNotaComNFePropria(const std::string& situacao) {
    // Reuses the query of notaComNFePropria so that both pick from the same set of invoices.
    std::string q = notaComNFePropria(situacao);
    // The first "MIN" in the text is the aggregate at position 7. Skipping its three letters
    // leaves "(N.SEQUENCIAL_NOTA_ENTRADA) FROM ...", which "SELECT MAX" completes. This holds
    // while no earlier "MIN" appears in the query. The two functions give different notes when at
    // least two invoices are in that state; with a single one both return it, and the cancelling
    // road would then share its note with the others.
    return "SELECT MAX" + q.substr(q.find("MIN") + 3);
}

// The state of the invoice's NF-e.
Conferencia nfeDaNota(const std::string& descricao, const std::string& situacao) {
    // Used after the screen has closed, so it reads what was stored and not what the page
    // displayed. The join starts from the incoming invoice, because :nota holds the invoice's
    // number on the roads that start from the list and not the NF-e's own id.
    return confere(descricao,
                   "SELECT F.SITUACAO FROM VELTA_NFE.NOTA_FISCAL F JOIN VELTA_MAT.NOTA_ENTRADA N ON "
                   "N.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL WHERE N.SEQUENCIAL_NOTA_ENTRADA = :nota",
                   situacao);
}
// Goes with nfeDaNota on the roads that authorise a note: that one reads the state letter, this
// one the evidence that comes with it.
Conferencia protocoloDaNota() {
    // Both columns are tested in one WHERE, so a note that has its protocol but no XML counts
    // zero, and so does the reverse.
    return existe("o protocolo e o XML autorizado da NF-e gravados",
                  "SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL F JOIN VELTA_MAT.NOTA_ENTRADA N ON "
                  "N.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL WHERE N.SEQUENCIAL_NOTA_ENTRADA = :nota AND "
                  "F.NUMERO_PROTOCOLO IS NOT NULL AND F.ARQUIVO_NFE IS NOT NULL");
}

// The NF-e of a shipping list (its :nota) in `situacao`, counted.
std::string nfeDoRomaneio(const std::string& situacao) {
    // Here situacao carries its own operator, as "= 'A'" or "<> 'A'", unlike notaComNFePropria,
    // which takes the bare letter. The send road for list 9101 uses both forms: zero notes in
    // another state would also be true of a list without notes, so the positive count proves that
    // there was something to send.
    return "SELECT COUNT(*) FROM VELTA_VEN.V_NOTAS_ROMANEIO V JOIN VELTA_NFE.NOTA_FISCAL F ON F.ID_NOTA_FISCAL = "
           "V.ID_NOTA_FISCAL WHERE V.SEQUENCIAL_ROMANEIO = :nota AND F.SITUACAO " +
           situacao;
}

// The user ticks (or unticks) the check box of the grid view's row whose
// `campo` holds the first value of `consulta`; a box already so is left alone.
Passo marcaNaGrade(const std::string& visao, const std::string& campo, const std::string& consulta, bool marcada) {
    // The step's title is built here, when the catalogue is made. The work is done later in the
    // lambda, which therefore captures its arguments by copy; references would outlive the strings
    // they point to.
    return faz(std::string(marcada ? "marca" : "desmarca") + " em " + visao + " a linha de " + campo,
               [=](Percurso& p, ui::Form& f) {
                   // The cast gives null both when the screen has no such component and when the
                   // name belongs to another kind of control, so one message covers the two. The
                   // pointer is used right after the test, so para has to leave the step and not
                   // return here.
                   auto* v = dynamic_cast<ui::data::GridDBTableView*>(f.findComponentDeep(visao));
                   if (!v) p.para("a tela " + f.name() + " não mostra a grade " + visao);
                   ui::data::GridColumn* chave = v->columnByFieldName(campo);
                   // SEL is the column that holds the tick. The view must have it as well as the
                   // key column, or a row could be found and not ticked.
                   ui::data::GridColumn* sel = v->columnByFieldName("SEL");
                   if (!chave || !sel) p.para("a grade " + visao + " não tem as colunas " + campo + " e SEL");
                   // The query runs once, before the loop, and can use the road's binds such as
                   // :nota. Its value is compared as text below, so a number in the database and a
                   // number in the grid need not have the same variant type.
                   const core::Variant procurado = p.valor(consulta);
                   // Groups are opened first, so that rows under a collapsed group are among those
                   // the loop walks through.
                   v->fullExpand();
                   // The index i is the row's position in the view, while r.record is its record
                   // in the data. Reading a value takes the record, and toggling takes the
                   // position; with grouping the two numbers differ, so they must not be swapped.
                   for (int i = 0; i < v->rowCount(); ++i) {
                       const ui::data::ViewRow& r = v->row(i);
                       // The kind is tested before the value is read, since a group row stands for
                       // no single record. Rows with another key are skipped by the same test.
                       if (r.kind != ui::data::ViewRow::Kind::Data || v->value(r.record, chave).toString() !=
                                                                          procurado.toString())
                           continue;
                       // A tick is the text "1". A zero or an empty cell both count as not ticked.
                       const bool agora = v->value(r.record, sel).toString() == "1";
                       // toggleCheck flips the box, so it is called when the state differs from
                       // the wanted one; an unconditional call would untick a row that the screen
                       // had ticked on opening. A false result means that the grid refused the
                       // change, and the walk stops instead of sending the wrong selection.
                       if (agora != marcada && !v->toggleCheck(i, sel)) p.para("a caixa da linha não muda");
                       // Stops at the first row with the key. If the same document were listed
                       // twice, the later row would keep its tick.
                       return;
                   }
                   // Reached when no data row had the key. The wanted value is put in the message,
                   // since the caller gave a query and not a number.
                   p.para("a grade " + visao + " não mostra a linha de " + campo + " " + procurado.toString());
               });
}

// The company's electronic CT-e (not typed by hand), as C.
const std::string kCTeEletronicos =
    "SELECT C.ID_CTE FROM VELTA_FIS.CTE C JOIN VELTA_FIS.CATEGORIA_CTE K ON K.ID_CATEGORIA_CTE = C.ID_CATEGORIA_CTE "
    "WHERE C.ESPECIE = 'CTe' AND NVL(K.DOCUMENTO_MANUAL, 0) = 0";

// The progress log of the e-document screen shows a line with `trecho`.
Passo registroMostra(const std::string& trecho) {
    // Placed after the click whose result it reads. It is the proof used by roads whose effect is
    // a message and not a row in the database, such as resending an e-mail.
    return ve("o registro mostra \"" + trecho + "\"", [trecho](Percurso&, ui::Form& f) {
        auto* t = dynamic_cast<TF_eDoc*>(&f);
        if (!t) return std::string("a tela não é o e-Doc");
        // The whole log is taken as one text, so the fragment is found on whichever line it
        // stands, including one written by an earlier step on the same screen.
        const std::string log = t->RichProgresso->lines().text();
        // The match is by substring, with case, accents and spelling exactly as the screen writes
        // them. When it fails, the full log becomes the message, which normally shows what the
        // gateway answered instead.
        return log.find(trecho) != std::string::npos ? std::string() : "o registro mostra: " + log;
    });
}

// The file dialog `botao` opens is answered with `caminho`, then the click.
void clicaRespondendo(Percurso& p, ui::Form& f, const std::string& botao, const std::filesystem::path& caminho) {
    // The answer is queued before the click because the dialog opens inside click(): once the
    // click is under way there is no later point at which this step could supply the path.
    p.ui.onFileDialog().answer(caminho.string());
    auto* b = dynamic_cast<ui::Control*>(f.findComponentDeep(botao));
    // click() is called from code, so the test makes sure that a user could have pressed the
    // button too. A hidden or disabled button stops the walk, as does a name that is not a
    // control.
    if (!b || !b->showing() || !b->effectiveEnabled()) p.para(botao + " não está visível e habilitado");
    b->click();
}

// A click on `botao` that opens a folder dialog, answered with a new folder
// of this name beside the road's database.
Passo escolhePasta(const std::string& botao, const std::string& nome) {
    // Pair this with arquivoNaPasta and the same folder name: both derive the folder from the
    // database's path, so neither has to pass it to the other.
    return faz(botao + " escolhe a pasta " + nome, [botao, nome](Percurso& p, ui::Form& f) {
        const std::filesystem::path pasta = std::filesystem::path(p.dono.path()).parent_path() / nome;
        // Creating a folder that already exists is not an error, and its files stay. The folder
        // has to be there before the dialog returns it, as a real folder dialog would return an
        // existing one.
        std::filesystem::create_directories(pasta);
        clicaRespondendo(p, f, botao, pasta);
    });
}

// A click on `botao` that opens a save dialog, answered with this file name beside the road's database.
Passo salvaComo(const std::string& botao, const std::string& nome) {
    // Only the name is chosen here and no file is created, so a file found afterwards was written
    // by the screen. Its folder exists already, since the database lives in it.
    return faz(botao + " grava em " + nome, [botao, nome](Percurso& p, ui::Form& f) {
        clicaRespondendo(p, f, botao, std::filesystem::path(p.dono.path()).parent_path() / nome);
    });
}

// A file ending in `fim` in the folder `nome` beside the road's database.
Conferencia arquivoNaPasta(const std::string& descricao, const std::string& nome, const std::string& fim) {
    // A Conferencia is a description and a function that returns an empty string when the check
    // holds, the same convention as in the ve steps.
    return {descricao, [nome, fim](Percurso& p) {
                // A nome of "." gives the database's own folder. The spreadsheet road uses that,
                // since salvaComo writes beside the database and not in a subfolder.
                const std::filesystem::path pasta = std::filesystem::path(p.dono.path()).parent_path() / nome;
                // With an error code, a missing folder gives an empty walk instead of an
                // exception, so the road reports that no file was found.
                std::error_code ec;
                for (const auto& e : std::filesystem::directory_iterator(pasta, ec)) {
                    const std::string n = e.path().filename().string();
                    // The sizes are compared first because they are unsigned: subtracting a longer
                    // ending from a shorter name would wrap around. For "nota.xml" and ".xml" the
                    // comparison starts at 8 - 4 = 4. A full file name also works as the ending,
                    // since the start is then 0. A file of zero bytes is not accepted.
                    if (n.size() >= fim.size() && n.compare(n.size() - fim.size(), fim.size(), fim) == 0 &&
                        e.file_size() > 0)
                        return std::string();
                }
                return "nenhum arquivo " + fim + " em " + pasta.string();
            }};
}

// The gateway's PDF of the document whose access key `chave` gives was
// downloaded (as "<key>.pdf" in the temporary folder or the user's own one),
// and the log shows no failure.
Passo pdfBaixado(const std::string& chave) {
    // chave is a query for the access key and not the key itself; it is run when the step runs, so
    // it can use :nota.
    return ve("o PDF do documento baixado", [chave](Percurso& p, ui::Form& f) {
        // On this road a silent log is the sign of success, so text of whatever kind in it fails
        // the step and is shown. The test comes before the search for the file, because the log
        // explains a missing PDF better than its absence does.
        if (auto* t = dynamic_cast<TF_eDoc*>(&f); t && !t->RichProgresso->lines().text().empty())
            return "o registro mostra: " + t->RichProgresso->lines().text();
        // The key is trimmed because a column of fixed width would pad it with blanks, and those
        // would end up between the key and ".pdf".
        const std::string nome = core::trim(p.valor(chave).toString()) + ".pdf";
        // Both folders are tried in turn and a PDF in either is enough.
        for (const std::filesystem::path& pasta :
             {std::filesystem::temp_directory_path(), std::filesystem::path(io::privateTempFolder())}) {
            std::ifstream arquivo(pasta / nome, std::ios::binary);
            // Five zeroed bytes for a read of four: the fifth stays zero and ends the string that
            // is compared with "%PDF".
            char cabeca[5] = {};
            // A file that is missing, shorter than four bytes or of another kind makes the
            // condition false, and the loop goes on to the next folder instead of failing at once.
            if (arquivo && arquivo.read(cabeca, 4) && std::string(cabeca) == "%PDF") return std::string();
        }
        return "nenhum PDF " + nome + " baixado";
    });
}

// The user ticks (or unticks) the check box, when it is not so already.
Passo marca(const std::string& caixa, bool marcada) {
    // Safer than clica for a check box whose starting state depends on the data: calling it twice
    // leaves the box as the first call did, where a second click would undo the first.
    return faz(std::string(marcada ? "marca " : "desmarca ") + caixa, [caixa, marcada](Percurso& p, ui::Form& f) {
        auto* cb = dynamic_cast<ui::CheckBox*>(f.findComponentDeep(caixa));
        // The box must be visible and enabled even when it is already in the wanted state, so a
        // road that names a box the screen hides stops here.
        if (!cb || !cb->showing() || !cb->effectiveEnabled()) p.para(caixa + " não está visível e habilitada");
        // Goes through toggle(), the change a user's click makes, and is skipped when nothing has
        // to change.
        if (cb->checked() != marcada) cb->toggle();
    });
}

// The screen `tela` opened (and was walked by `passos`) during the step before.
Passo tambemAbriu(const std::string& tela, std::vector<Passo> passos) {
    // Used where the click and the screen it opens are separate steps, as with btnPreview, while
    // abre takes the button and the screen together. It belongs directly after the step that opens
    // the screen.
    Passo x = ve("a tela " + tela + " abriu", [tela](Percurso& p, ui::Form&) {
        // The scripted backend records the modal screens shown. Either the component's name or its
        // class name may match, so callers can pass whichever they know. The form in front is
        // ignored, because the nested screen has closed again by then.
        for (const auto& r : p.ui.records(ui::testing::Record::Kind::ShowModal))
            if (r.name == tela || r.className == tela) return std::string();
        return "a tela " + tela + " não abriu";
    });
    // The nested walk travels with the step itself: tela says which screen it is for and naTela
    // holds the steps to take there. Without these two fields the step would only test that the
    // screen had been shown.
    x.tela = tela;
    x.naTela = std::move(passos);
    return x;
}

// The CT-e of the demo's freight letter.
const char* const kCTeComCartaFrete =
    "SELECT MIN(C.ID_CTE) FROM VELTA_FIS.CTE C JOIN VELTA_FIS.CTE_CARTA_FRETE F ON F.ID_CTE = C.ID_CTE";

// The check boxes are enabled and ticked.
std::function<std::string(Percurso&, ui::Form&)> marcadas(std::vector<std::string> caixas) {
    // Returns the function that ve expects, so that the list of names is given where the road is
    // written. The names are captured by copy because the function runs long after this call has
    // ended.
    return [caixas](Percurso&, ui::Form& f) {
        // Faults are gathered and not returned one at a time, so a single run names each box that
        // is wrong.
        std::string r;
        for (const std::string& c : caixas) {
            auto* cb = dynamic_cast<ui::CheckBox*>(f.findComponentDeep(c));
            // A missing box, a disabled one and an unticked one give the same message. Visibility
            // is not tested here, which differs from marca.
            if (!cb || !cb->effectiveEnabled() || !cb->checked()) r += (r.empty() ? "" : ", ") + c + " não está marcada";
        }
        return r;
    };
}

// The preview shows a text with `trecho` on one of its pages.
Passo previaMostra(const std::string& trecho) {
    // The preview must be the form in front, so this step stands inside the F_Preview part of a
    // road.
    return ve("a visualização mostra \"" + trecho + "\"", [trecho](Percurso&, ui::Form& f) {
        auto* v = dynamic_cast<TF_Preview*>(&f);
        if (!v) return std::string("a tela não é a visualização");
        std::string visto;
        // Pages are searched in order and the first one with the text ends the step. The sample in
        // visto is collected on the way, from pages that did not match, and is used if none does.
        for (const report::Page& pg : v->Documento().pages) {
            if (!pg.findText(trecho).empty()) return std::string();
            // The limit is tested before each addition, so the last text may pass it: with 390
            // characters gathered, an item of 50 and its separator of 3 give 443, and after that
            // nothing more is added. This keeps the failure of a long report readable.
            for (const report::PageItem& it : pg.items)
                if (visto.size() < 400 && !it.text().empty()) visto += it.text() + " | ";
        }
        // The page count tells a report that came out empty apart from one that printed something
        // else.
        return "a visualização (" + std::to_string(v->Documento().pageCount()) + " página(s)) mostra: " + visto;
    });
}

// The user's typing error made in the freight module before the send: the
// document's issue date is tomorrow, which the authority refuses.
Passo emitidoAmanha(const std::string& tabela, const std::string& chave) {
    // The change is written straight to the database between opening the screen and sending.
    // tabela and chave let one step serve both the CT-e and the MDF-e.
    return faz("a data de emissão digitada como amanhã no módulo de fretes", [tabela, chave](Percurso& p, ui::Form&) {
        // TRUNC drops the time and 1.5 adds a day and a half, which is noon tomorrow: at 16:20 on
        // the 10th the result is 12:00 on the 11th. Even one minute before midnight that is still
        // twelve hours ahead, so a small difference between clocks cannot bring the date back into
        // the past. Table and column names cannot be bound, so they are joined into the text, and
        // the key's value goes in as :1.
        p.dono.execute("UPDATE " + tabela + " SET DATA_EMISSAO = TRUNC(SYSDATE) + 1.5 WHERE " + chave + " = :1",
                       {p.valor("SELECT :nota FROM DUAL")});
    });
}

// A send cut off after it put the document in processing and before the
// gateway received anything (the connection dropped): the gateway holds
// nothing of it.
Passo envioCortado(const std::string& tabela, const std::string& chave) {
    // It differs from the refused send of emitidoAmanha: there the gateway saw the document and
    // answered, here it has no record of it. Both roads end with Resolve giving the document back
    // for editing.
    return faz("o envio cortado antes de chegar ao gateway deixou o documento em processamento",
               [tabela, chave](Percurso& p, ui::Form&) {
                   // Only the state changes. The row keeps its other columns, so Resolve meets a
                   // document in processing that the gateway cannot know.
                   p.dono.execute("UPDATE " + tabela + " SET SITUACAO = 'P' WHERE " + chave + " = :1",
                                  {p.valor("SELECT :nota FROM DUAL")});
               });
}

// The document of :nota is in `situacao` now (the query reads its state).
Passo ficaEm(const std::string& consulta, const std::string& situacao) {
    // Checks the state in the middle of a road, where a Conferencia would see the end. The refused
    // sends need it: they end in 'D', the state they began in, so without this step a send that
    // did nothing would pass as well.
    return ve("o documento fica em " + situacao, [consulta, situacao](Percurso& p, ui::Form&) {
        // consulta must return the state letter of one document; it is read afresh from the
        // database, not from the grid.
        const std::string lida = p.valor(consulta).toString();
        return lida == situacao ? std::string() : "o documento está em " + lida;
    });
}

// The conference report in the preview prints its totals box, carrier and
// additional text below the last item line of the note (on its page or later).
Passo totaisAbaixoDoUltimoItem() {
    // Works on the positions in the report's pages, not on its text: it first finds where the
    // items end, then compares three named parts with that place.
    return ve("os totais, o transportador e as informações complementares abaixo do último item",
              [](Percurso&, ui::Form& f) {
                  auto* v = dynamic_cast<TF_Preview*>(&f);
                  if (!v) return std::string("a tela não é a visualização");
                  const report::Document& d = v->Documento();
                  // A page of -1 means that no item has been seen yet. fundoItem belongs to the
                  // page in paginaItem, and the two change together.
                  int paginaItem = -1, itens = 0;
                  double fundoItem = 0;
                  // Pages are taken in ascending order, so the last page with an item is the one
                  // remembered when the loop ends. The items are recognised by the start of their
                  // name.
                  for (int p = 0; p < d.pageCount(); ++p)
                      for (const report::PageItem& it : d.pages[p].items)
                          if (it.name.rfind("ppDBItem", 0) == 0) {
                              // One line of the note has several fields whose names start with
                              // "ppDBItem". Counting a single one of them, ppDBItem0, gives the
                              // number of lines and not the number of fields.
                              if (it.name == "ppDBItem0") ++itens;
                              // The bottom starts again on each later page. With items down to 250
                              // on the first page and down to 60 on the second, the result is 60
                              // on the second; without the reset it would stay 250 and good totals
                              // at 80 would be reported as overlapping.
                              if (p > paginaItem) fundoItem = 0;
                              paginaItem = p;
                              // The fields of a line may have different heights, and a text that
                              // wraps reaches lower, so the greatest bottom counts. Vertical
                              // positions grow downwards.
                              fundoItem = std::max(fundoItem, it.rect.bottom());
                          }
                  // Without items, the comparison below would hold for any position, so an empty
                  // conference is reported as a failure here.
                  if (itens == 0) return std::string("a visualização não mostra itens da nota");
                  std::string r;
                  // The three parts stand for the totals, the carrier and the additional text.
                  // Renaming one of them in the report makes this step say that it does not
                  // appear.
                  for (const char* nome : {"ppShapeTotais", "ppLabelTransportador", "ppDBInformacoes"}) {
                      int pagina = -1;
                      const report::PageItem* item = nullptr;
                      // Stops at the first page that holds the part, so its first appearance is
                      // the one judged. pagina is set in the same step in which item becomes
                      // non-null.
                      for (int p = 0; p < d.pageCount() && !item; ++p)
                          if ((item = d.pages[p].findByName(nome))) pagina = p;
                      // A part fails when it is on an earlier page than the last item, or on the
                      // same page with its top above the items' bottom. If the last item ends at
                      // 60 on the second page, a part at 55 there fails, one at 60 passes, and one
                      // at 10 on the third page passes too.
                      if (!item)
                          r += std::string(r.empty() ? "" : "; ") + nome + " não aparece";
                      else if (pagina < paginaItem || (pagina == paginaItem && item->rect.top < fundoItem))
                          r += std::string(r.empty() ? "" : "; ") + nome + " sobre os " + std::to_string(itens) +
                               " itens";
                  }
                  // The faults of the three parts are joined with "; ", so an empty result means
                  // that each one was found and stands below the items.
                  return r;
              });
}

} // namespace

// Each entry gives a title, the way in, the steps in order and the checks read afterwards; an
// empty last list means that the steps themselves carry the proof. A responde stands before the
// click that raises its message, because the message holds that click until it is answered. Order
// matters between roads that use the same document at the gateway: the refused and cut-off sends
// of CT-e 1202 and MDF-e 301 come before the roads that have them authorised.
std::vector<Roteiro> roteirosEDoc() {
    return {
        // ---- the NF-e page, from an incoming invoice of the list ----------------------------
        {"Tenta abrir pelo e-Doc da lista a NF-e que o fornecedor emitiu",
         naListaNaNota(kNotaComNFeDeFornecedor),
         {guardaLinha("nfe", kNFeDaNota), responde("Nenhum documento eletrônico (Próprio) a ser gerenciado"),
          clica("BtneDoc"), ve("nenhuma tela do e-Doc abriu", [](Percurso& p, ui::Form&) {
              // The check is on what did not happen, so it looks through the modal screens
              // recorded for the e-document screen, by name and by class. mesmaLinha then compares
              // the row with the copy that guardaLinha took before the click.
              for (const auto& r : p.ui.records(ui::testing::Record::Kind::ShowModal))
                  if (r.name == "F_eDoc" || r.className == "TF_eDoc") return std::string("a tela do e-Doc abriu");
              // No record of the screen was found, which is the result wanted here.
              return std::string();
          })},
         {mesmaLinha("a NF-e do fornecedor como estava", "nfe", kNFeDaNota)}},

        {"Envia pelo e-Doc da lista a NF-e própria em digitação de uma nota de entrada",
         naLista(notaComNFePropria("D"), "BtneDoc", "F_eDoc"),
         {clica("btnEnvia"), listaMostraOProtocolo(), sai()},
         {nfeDaNota("a NF-e autorizada", "A"), protocoloDaNota()}},

        {"Visualiza pelo e-Doc da lista a conferência da NF-e própria em digitação, os totais abaixo dos itens",
         naLista("SELECT N.SEQUENCIAL_NOTA_ENTRADA FROM VELTA_MAT.NOTA_ENTRADA N JOIN VELTA_NFE.NOTA_FISCAL F ON "
                 "F.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL WHERE N.SITUACAO IN ('F', 'C', 'R') AND F.EMITENTE = 1 AND "
                 "F.SITUACAO = 'D' ORDER BY (SELECT COUNT(*) FROM VELTA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = "
                 "F.ID_NOTA_FISCAL) DESC, N.SEQUENCIAL_NOTA_ENTRADA",
                 "BtneDoc", "F_eDoc"),
         {clica("btnPreview"), tambemAbriu("F_Preview", {totaisAbaixoDoUltimoItem(), sai()}), sai()},
         {}},

        {"Resolve pelo e-Doc da lista a NF-e própria em processamento de uma nota de entrada",
         naLista(notaComNFePropria("P"), "BtneDoc", "F_eDoc"),
         {clica("btnResolve"), listaMostraOProtocolo(), sai()},
         {nfeDaNota("a NF-e autorizada", "A"), protocoloDaNota()}},

        {"Resolve as NF-e da contingência EPEC pela lista do e-Doc",
         naLista(notaComNFePropria("A") + " AND N.CODIGO_EMPRESA = (SELECT MIN(CODIGO_EMPRESA) FROM "
                                          "VELTA_NFE.NOTA_FISCAL WHERE FORMA_EMISSAO = 4)",
                 "BtneDoc", "F_eDoc"),
         {faz("guarda a NF-e em processamento na contingência EPEC",
              [](Percurso& p, ui::Form&) {
                  // The id is kept now because this query looks for state 'P': once Resolve has
                  // authorised the note, the same query would no longer find it. The final check
                  // reads it back as :epec.
                  p.valores["epec"] = p.valor("SELECT MIN(ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL WHERE "
                                              "FORMA_EMISSAO = 4 AND SITUACAO = 'P'");
              }),
          abre("btnContingencia", "F_eDocContingenciaEPEC",
               {marcaNaGrade("cxGridNFeTB", "ID_NOTA_FISCAL",
                             "SELECT MIN(ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL WHERE FORMA_EMISSAO = 4 AND "
                             "SITUACAO = 'R'",
                             false),
                clica("b_Resolver"), sai("SpeedButton2")}),
          sai()},
         {confere("a NF-e da contingência autorizada",
                  "SELECT SITUACAO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :epec", "A")}},

        // ---- the shipping-list page, opened by the list's module ----------------------------
        {"Envia as NF-e em digitação do romaneio 9101",
         noEDoc(Inicio::Entrada::Romaneio, "SELECT 9101 FROM DUAL"),
         {clica("btnEnvia"), sai()},
         {nenhum("nenhuma NF-e do romaneio sem autorização", nfeDoRomaneio("<> 'A'")),
          existe("as NF-e do romaneio autorizadas", nfeDoRomaneio("= 'A'"))}},

        {"A aba Viagem do primeiro romaneio mostra o CT-e da sua nota de saída",
         noEDoc(Inicio::Entrada::Romaneio, "SELECT MIN(R.SEQUENCIAL_ROMANEIO) FROM VELTA_VEN.ROMANEIO R WHERE "
                                           "R.CODIGO_EMPRESA = (SELECT MIN(CODIGO_EMPRESA) FROM VELTA_FIS.EMPRESA) "
                                           "AND R.SEQUENCIAL_ROMANEIO < 9000"),
         {ve("a aba Viagem com os CT-e da viagem",
             [](Percurso&, ui::Form& f) {
                 // The tab and the query behind it belong to the e-document form, so the cast must
                 // succeed before either is read.
                 auto* t = dynamic_cast<TF_eDoc*>(&f);
                 if (!t) return std::string("a tela não é o e-Doc");
                 // The tab is tested apart from its data, so the message says whether the tab was
                 // hidden or merely had no rows.
                 if (!t->TabSheetViagem->tabVisible()) return std::string("a aba Viagem não aparece");
                 // The trip's query belongs to the CT-e page object, which the form hands out
                 // through cte().
                 db::Query* q = t->cte().Q_Viagem;
                 // active() is tested first because a closed query has no rows to ask about. This
                 // road sends nothing, so the step is its whole proof.
                 return q->active() && !q->isEmpty() ? std::string() : std::string("a aba Viagem não lista CT-e");
             }),
          sai()},
         {}},

        {"Muda as observações das NF-e do romaneio 9102",
         noEDoc(Inicio::Entrada::Romaneio, "SELECT 9102 FROM DUAL"),
         {abre("btnObservacoesRomaneio", "F_eDocObservacao",
               {digita("DBMemoObservacoes", "Entregar pela doca 2"), responde("Existe mais de uma NFe selecionada", ui::mrYes), grava()}),
          sai()},
         {confere("a observação nas notas do romaneio",
                  "SELECT COUNT(*) FROM VELTA_VEN.V_NOTAS_ROMANEIO V JOIN VELTA_MAT.NOTA_SAIDA S ON "
                  "S.SEQUENCIAL_NOTA_SAIDA = V.SEQUENCIAL_NOTA_SAIDA WHERE V.SEQUENCIAL_ROMANEIO = :nota AND "
                  "S.OBSERVACOES_CORPO = 'Entregar pela doca 2'",
                  "3")}},


        // ---- the purchase-order page, opened by the livestock module ------------------------
        {"Muda as observações da nota em digitação da ordem de compra de gado 9201",
         noEDoc(Inicio::Entrada::OrdemCompra, "SELECT 9201 FROM DUAL"),
         {abre("btnObservacoesCompraGado", "F_eDocObservacao",
               {digita("DBMemoObservacoes", "Gado conferido na balança"), grava()}),
          sai()},
         {existe("a observação na nota de entrada da ordem",
                 "SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA N JOIN VELTA_NFE.NOTA_FISCAL F ON F.ID_NOTA_FISCAL = "
                 "N.ID_NOTA_FISCAL JOIN VELTA_PEC.ACERTO_NOTA_FISCAL AN ON AN.SEQUENCIAL_NOTA_ENTRADA = "
                 "N.SEQUENCIAL_NOTA_ENTRADA JOIN VELTA_PEC.ACERTO A ON A.ID_ACERTO = AN.ID_ACERTO WHERE "
                 "A.ID_ORDEM_COMPRA_GADO = :nota AND F.SITUACAO = 'D' AND N.OBSERVACOES_ADICIONAIS = "
                 "'Gado conferido na balança'")}},

        // ---- the CT-e and trip pages, opened by the freight module --------------------------
        // Before the other sends of CT-e 1202: the gateway keeps what it authorised.
        {"Envia o CT-e 1202 emitido amanhã, recusado, e o Resolve o devolve à digitação",
         noEDoc(Inicio::Entrada::CTe, "SELECT ID_CTE FROM VELTA_FIS.CTE WHERE NUMERO_DOCUMENTO = 1202"),
         {emitidoAmanha("VELTA_FIS.CTE", "ID_CTE"), clica("btnEnvia"),
          registroMostra("posterior a data de recebimento"),
          ficaEm("SELECT SITUACAO FROM VELTA_FIS.CTE WHERE ID_CTE = :nota", "P"), clica("btnResolve"), sai()},
         {confere("o CT-e de volta à digitação", "SELECT SITUACAO FROM VELTA_FIS.CTE WHERE ID_CTE = :nota", "D")}},

        {"Resolve o CT-e 1202 que o gateway não recebeu e o devolve à digitação",
         noEDoc(Inicio::Entrada::CTe, "SELECT ID_CTE FROM VELTA_FIS.CTE WHERE NUMERO_DOCUMENTO = 1202"),
         {envioCortado("VELTA_FIS.CTE", "ID_CTE"), clica("btnResolve"), sai()},
         {confere("o CT-e de volta à digitação", "SELECT SITUACAO FROM VELTA_FIS.CTE WHERE ID_CTE = :nota", "D")}},

        {"Envia os CT-e em digitação",
         noEDoc(Inicio::Entrada::CTe, kCTeEletronicos + " AND C.SITUACAO = 'D'"),
         {clica("btnEnvia"), sai()},
         {nenhum("nenhum CT-e em digitação",
                 "SELECT COUNT(*) FROM VELTA_FIS.CTE WHERE SITUACAO = 'D' AND ID_CTE IN (" + kCTeEletronicos + ")"),
          existe("os CT-e autorizados com protocolo e XML",
                 "SELECT COUNT(*) FROM VELTA_FIS.CTE WHERE ID_CTE = :nota AND SITUACAO = 'A' AND "
                 "NUMERO_PROTOCOLO IS NOT NULL AND ARQUIVO_CTE IS NOT NULL")}},

        {"Resolve o CT-e em processamento",
         noEDoc(Inicio::Entrada::CTe, kCTeEletronicos + " AND C.SITUACAO = 'P'"),
         {clica("btnResolve"), sai()},
         {confere("o CT-e autorizado", "SELECT SITUACAO FROM VELTA_FIS.CTE WHERE ID_CTE = :nota", "A")}},

        {"Envia os CT-e em digitação da viagem 1 deixando de fora o que está em processamento",
         noEDoc(Inicio::Entrada::Viagem, "SELECT 1 FROM DUAL"),
         {marcaNaGrade("DBTVViagem", "ID_CTE",
                       "SELECT MIN(C.ID_CTE) FROM VELTA_FIS.CTE C JOIN VELTA_FIS.CTE_VIAGEM_PEDIDO V ON V.ID_CTE = "
                       "C.ID_CTE WHERE V.ID_CTE_VIAGEM = :nota AND C.SITUACAO = 'P'",
                       false),
          clica("btnEnvia"), sai()},
         {nenhum("nenhum CT-e em digitação na viagem",
                 "SELECT COUNT(*) FROM VELTA_FIS.CTE C JOIN VELTA_FIS.CTE_VIAGEM_PEDIDO V ON V.ID_CTE = C.ID_CTE "
                 "JOIN VELTA_FIS.CATEGORIA_CTE K ON K.ID_CATEGORIA_CTE = C.ID_CATEGORIA_CTE WHERE V.ID_CTE_VIAGEM = "
                 ":nota AND C.SITUACAO = 'D' AND NVL(K.DOCUMENTO_MANUAL, 0) = 0"),
          confere("o CT-e em processamento ficou como estava",
                  "SELECT MIN(C.SITUACAO) FROM VELTA_FIS.CTE C JOIN VELTA_FIS.CTE_VIAGEM_PEDIDO V ON V.ID_CTE = "
                  "C.ID_CTE WHERE V.ID_CTE_VIAGEM = :nota AND C.NUMERO_DOCUMENTO = 1203",
                  "P")}},

        // ---- the MDF-e page -----------------------------------------------------------------
        // Before the MDF-e's send: the gateway keeps what it authorised.
        {"Envia o MDF-e 301 emitido amanhã, recusado, e o Resolve o devolve à digitação",
         noEDoc(Inicio::Entrada::MDFe, "SELECT ID_MDFE FROM VELTA_FIS.MDFE WHERE NUMERO_DOCUMENTO = 301"),
         {emitidoAmanha("VELTA_FIS.MDFE", "ID_MDFE"), clica("btnEnvia"),
          registroMostra("posterior a data de recebimento"),
          ficaEm("SELECT SITUACAO FROM VELTA_FIS.MDFE WHERE ID_MDFE = :nota", "P"), clica("btnResolve"), sai()},
         {confere("o MDF-e de volta à digitação", "SELECT SITUACAO FROM VELTA_FIS.MDFE WHERE ID_MDFE = :nota", "D")}},

        {"Resolve o MDF-e 301 que o gateway não recebeu e o devolve à digitação",
         noEDoc(Inicio::Entrada::MDFe, "SELECT ID_MDFE FROM VELTA_FIS.MDFE WHERE NUMERO_DOCUMENTO = 301"),
         {envioCortado("VELTA_FIS.MDFE", "ID_MDFE"), clica("btnResolve"), sai()},
         {confere("o MDF-e de volta à digitação", "SELECT SITUACAO FROM VELTA_FIS.MDFE WHERE ID_MDFE = :nota", "D")}},

        {"Envia o MDF-e da viagem 2",
         noEDoc(Inicio::Entrada::MDFe, "SELECT MIN(ID_MDFE) FROM VELTA_FIS.MDFE WHERE SITUACAO = 'D'"),
         {clica("btnEnvia"), sai()},
         {confere("o MDF-e autorizado", "SELECT SITUACAO FROM VELTA_FIS.MDFE WHERE ID_MDFE = :nota", "A")}},

        // ---- the NFS-e page -----------------------------------------------------------------
        {"Envia a NFS-e em digitação e informa a chave que a prefeitura não devolveu",
         noEDoc(Inicio::Entrada::NFSe,
                "SELECT MIN(ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL WHERE ESPECIE = 'NFSE' AND SITUACAO = 'D'"),
         {abre("btnEnvia", "F_eDocSetaChaveNFSe",
               {digita("edChave", "ABCD-XYZW"), responde("Ok, chave aplicada!"), grava("B_OK")}),
          sai()},
         {confere("a NFS-e autorizada", "SELECT SITUACAO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :nota",
                  "A")}},

        {"Resolve a NFS-e em processamento",
         noEDoc(Inicio::Entrada::NFSe,
                "SELECT MIN(ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL WHERE ESPECIE = 'NFSE' AND SITUACAO = 'P'"),
         {clica("btnResolve"), sai()},
         {confere("a NFS-e autorizada", "SELECT SITUACAO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :nota",
                  "A")}},

        // ---- the outputs and events of an authorised NF-e, from the list ------------------
        {"Visualiza o DANFE da NF-e própria autorizada de uma nota de entrada",
         naLista(notaComNFePropria("A"), "BtneDoc", "F_eDoc"),
         {clica("btnPreview"), registroMostra("Donwload realizado com sucesso"), sai()},
         {}},

        {"Exporta o XML da NF-e própria autorizada de uma nota de entrada",
         naLista(notaComNFePropria("A"), "BtneDoc", "F_eDoc"),
         {responde("Deseja realmente Exportar o XML?", ui::mrYes), escolhePasta("btnExporta", "xml-exportado"),
          sai()},
         {arquivoNaPasta("o XML da NF-e na pasta escolhida", "xml-exportado", ".xml")}},

        {"Reenvia o e-mail da NF-e própria autorizada de uma nota de entrada",
         naLista(notaComNFePropria("A"), "BtneDoc", "F_eDoc"),
         {responde("Deseja reenviar o email da nota", ui::mrYes),
          responde("Deseja reenviar o email dos boletos", ui::mrNo), clica("btnReenvia"),
          registroMostra("E-mail enviado com sucesso!"), sai()},
         {}},

        {"Cancela a NF-e própria autorizada de uma nota de entrada por desistência da venda",
         naLista(ultimaNotaComNFePropria("A"), "BtneDoc", "F_eDoc"),
         {responde("Deseja realmente Cancelar esta(s) NFe(s)?", ui::mrYes),
          abre("btnCancela", "F_eDocCancelamento",
               {digita("MemoJustificativaCancelamento", "Cliente desistiu da compra antes da entrega"),
                grava("B_Sair")}),
          sai()},
         {nfeDaNota("a NF-e cancelada", "C"),
          existe("o protocolo e a data do cancelamento gravados",
                 "SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL F JOIN VELTA_MAT.NOTA_ENTRADA N ON "
                 "N.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL WHERE N.SEQUENCIAL_NOTA_ENTRADA = :nota AND "
                 "F.NUMERO_PROTOCOLO_CANCELAMENTO IS NOT NULL AND F.DATA_CANCELAMENTO IS NOT NULL")}},

        {"Inutiliza uma faixa de numeração de NF-e pelo e-Doc da lista",
         naLista(notaComNFePropria("A"), "BtneDoc", "F_eDoc"),
         {abre("btnInutiliza", "F_Inutilizacao_eDoc",
               {digita("DBEdit1", "1"), digita("DBEdit2", "990001"), digita("DBEdit3", "990002"),
                digita("DBEdit4", "Numeração pulada por falha no faturamento"),
                responde("Deseja realmente Inutilizar essa faixa de numeração?", ui::mrYes),
                responde("Inutilização de número homologado"), clica("B_Grava"),
                sai()}),
          sai()},
         {existe("a faixa inutilizada com o seu protocolo",
                 "SELECT COUNT(*) FROM VELTA_MAT.INUTILIZACAO_NFE WHERE NUMERO_INICIAL = 990001 AND NUMERO_FINAL = "
                 "990002")}},

        {"Imprime o DANFE da NF-e própria autorizada pelo gateway",
         naLista(notaComNFePropria("A"), "BtneDoc", "F_eDoc"),
         {responde("Documentos impressos na impressora padrão!"), clica("btnImprime"), sai()},
         {}},

        {"Registra uma carta de correção da NF-e própria autorizada de uma nota de entrada",
         naLista(notaComNFePropria("A"), "btnCartaCorrecao", "F_CartaCorrecaoEletronica"),
         {abre("B_Novo", "F_CartaCorrecaoEletronicaDetalhe",
               {digita("cxMemoTextoCorrecao", "Onde se lê peso bruto 100 kg leia-se peso bruto 102 kg."),
                responde("Carta de Correção enviada com sucesso!"), grava()}),
          sai()},
         {existe("a carta de correção registrada com o seu protocolo",
                 "SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL_CCE C JOIN VELTA_MAT.NOTA_ENTRADA N ON "
                 "N.ID_NOTA_FISCAL = C.ID_NOTA_FISCAL WHERE N.SEQUENCIAL_NOTA_ENTRADA = :nota AND "
                 "C.NUMERO_PROTOCOLO IS NOT NULL")}},

        // ---- the outgoing NF-e page, opened by the billing module ---------------------------
        {"Tenta imprimir o certificado sanitário da carne de uma NF-e de saída autorizada",
         noEDoc(Inicio::Entrada::NFe,
                "SELECT MIN(F.ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL F JOIN VELTA_MAT.ITEM_NOTA_SERVICO I ON "
                "I.SEQUENCIAL_NOTA_SAIDA = F.SEQUENCIAL_NOTA WHERE F.ORIGEM = 'A' AND F.SITUACAO = 'A' AND "
                "F.ESPECIE = 'NFE'"),
         {abre("BtnCertificados", "F_Rel_Nota_Avulsa_Certificado_Inspecao",
               {escolhe("rgTipoDocumento", "Certificado Sanitário"),
                responde("Não foi possível executar a impressão do(s) certificado(s) sanitário!"),
                clica("B_Visualiza"), sai()}),
          sai()},
         {}},

        // ---- more of the shipping-list page -------------------------------------------------
        {"Envia as NF-e do romaneio consignado 9102 e imprime os comprovantes de entrega",
         noEDoc(Inicio::Entrada::Romaneio, "SELECT 9102 FROM DUAL"),
         {clica("btnEnvia"), registroMostra("Autorizado o uso da NF-e"),
          abre("btnComprovante", "F_eDoc_Impressao_Comprovantes",
               {marca("cbxComprovanteEntrega", true), marca("cbxRelacaoCanhotos", false), grava("B_Visualiza")}),
          tambemAbriu("F_Preview", {previaMostra("31004"), sai()}), sai()},
         {nenhum("nenhuma NF-e do romaneio sem autorização", nfeDoRomaneio("<> 'A'"))}},

        {"Desfaz o faturamento das notas em digitação do romaneio 9102",
         noEDoc(Inicio::Entrada::Romaneio, "SELECT 9102 FROM DUAL"),
         {responde("Deseja desfazer o faturamento", ui::mrYes), responde("Processamento Concluído!"),
          clica("btnDesfazer"), sai()},
         {nenhum("nenhuma nota de saída dos pedidos do romaneio",
                 "SELECT COUNT(*) FROM VELTA_MAT.NOTA_SAIDA S JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = "
                 "S.SEQUENCIAL_PEDIDO WHERE P.SEQUENCIAL_ROMANEIO = :nota"),
          nenhum("nenhum pedido do romaneio faturado",
                 "SELECT COUNT(*) FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = :nota AND DATA_FATURAMENTO IS "
                 "NOT NULL")}},

        // The company that prints its notes on pre-printed forms: its list opens
        // with the print panel, and no gateway is asked.
        {"Cancela o formulário impresso do romaneio 9103 da empresa que não emite NF-e",
         noEDoc(Inicio::Entrada::Romaneio, "SELECT 9103 FROM DUAL"),
         {ve("o painel de impressão no lugar do painel do Manager eDoc, sem falha de comunicação",
             [](Percurso&, ui::Form& f) -> std::string {
                 // The lambda states its return type, so plain literals and {} can be returned
                 // below without wrapping.
                 auto* t = dynamic_cast<TF_eDoc*>(&f);
                 if (!t) return "a tela não é o e-Doc";
                 // The two panels are tested separately: the print panel has to be there and the
                 // other one gone, since both showing at once would also be wrong for this
                 // company.
                 if (!t->Pnl_Impressao->visible()) return "o painel de impressão não aparece";
                 if (t->Panel1->visible()) return "o painel do Manager eDoc aparece";
                 // With no gateway asked there can be no failure of communication, so a visible
                 // warning would mean that the screen had tried to reach one.
                 if (t->pnlStatusComunicacaoManager->visible()) return "a falha de comunicação aparece";
                 // Even with the right panels, the screen could have opened without its control;
                 // the steps that follow tick rows and cancel, so this is settled first.
                 if (t->FSemControle) return "a tela ficou sem controle";
                 // The empty string lets the road go on to the grid. There note 41001 is ticked
                 // and 41002 is unticked, and the checks at the end look at both.
                 return {};
             }),
          marcaNaGrade("DBTVRomaneio", "NUMERO_DOCUMENTO", "SELECT 41001 FROM DUAL", true),
          marcaNaGrade("DBTVRomaneio", "NUMERO_DOCUMENTO", "SELECT 41002 FROM DUAL", false),
          responde("Deseja realmente Cancelar esta(s) Nota(s)?", ui::mrYes),
          abre("BtnCancelaIntegral", "F_eDocCancelamento",
               {digita("MemoJustificativaCancelamento", "Formulário rasgado na impressora"), sai()}),
          sai()},
         {confere("a justificativa do cancelamento na nota impressa",
                  "SELECT F.JUSTIFICATIVA_CANCELAMENTO FROM VELTA_NFE.NOTA_FISCAL F JOIN VELTA_VEN.V_NOTAS_ROMANEIO V "
                  "ON V.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL WHERE V.SEQUENCIAL_ROMANEIO = :nota AND "
                  "F.NUMERO_DOCUMENTO = 41001",
                  "Formulário rasgado na impressora"),
          nenhum("a nota em digitação do romaneio intocada",
                 "SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL F JOIN VELTA_VEN.V_NOTAS_ROMANEIO V ON V.ID_NOTA_FISCAL = "
                 "F.ID_NOTA_FISCAL WHERE V.SEQUENCIAL_ROMANEIO = :nota AND F.NUMERO_DOCUMENTO = 41002 AND "
                 "(F.SITUACAO <> 'D' OR F.DATA_CANCELAMENTO IS NOT NULL)")}},

        {"Exporta a lista do romaneio 9101 para o Excel",
         noEDoc(Inicio::Entrada::Romaneio, "SELECT 9101 FROM DUAL"),
         {responde("Exportação do grid concluída."), salvaComo("btnExportaRomaneioExcel", "romaneio-9101.xlsx"),
          sai()},
         {arquivoNaPasta("a planilha gravada", ".", "romaneio-9101.xlsx")}},

        // ---- more of the trip, CT-e and MDF-e pages -----------------------------------------
        {"Muda as observações dos CT-e em digitação da viagem 1",
         noEDoc(Inicio::Entrada::Viagem, "SELECT 1 FROM DUAL"),
         {marcaNaGrade("DBTVViagem", "ID_CTE",
                       "SELECT MIN(C.ID_CTE) FROM VELTA_FIS.CTE C JOIN VELTA_FIS.CTE_VIAGEM_PEDIDO V ON V.ID_CTE = "
                       "C.ID_CTE WHERE V.ID_CTE_VIAGEM = :nota AND C.SITUACAO = 'P'",
                       false),
          abre("btnObservacoesViagem", "F_eDocObservacao",
               {digita("DBMemoObservacoes", "Carga paletizada, descarregar com empilhadeira"),
                responde("Existe mais de", ui::mrYes), grava()}),
          sai()},
         {confere("a observação nos CT-e em digitação da viagem",
                  "SELECT COUNT(*) FROM VELTA_FIS.CTE C JOIN VELTA_FIS.CTE_VIAGEM_PEDIDO V ON V.ID_CTE = C.ID_CTE "
                  "WHERE V.ID_CTE_VIAGEM = :nota AND C.SITUACAO = 'D' AND C.OBSERVACOES_GERAIS = "
                  "'Carga paletizada, descarregar com empilhadeira'",
                  "2")}},

        {"Visualiza o DACTE do CT-e autorizado",
         noEDoc(Inicio::Entrada::CTe, kCTeEletronicos + " AND C.SITUACAO = 'A'"),
         {marcaNaGrade("DBTVCTe", "ID_CTE", "SELECT :nota FROM DUAL", true), clica("btnPreview"),
          pdfBaixado("SELECT CHAVE_ACESSO FROM VELTA_FIS.CTE WHERE ID_CTE = :nota"),
          sai()},
         {}},

        {"Visualiza a carta frete do CT-e autorizado da viagem subcontratada",
         noEDoc(Inicio::Entrada::Viagem, "SELECT 2 FROM DUAL"),
         {marcaNaGrade("DBTVViagem", "ID_CTE", kCTeComCartaFrete, true),
          abre("btnDocumentos", "F_eDocImpressaoDocumentos",
               {ve("a carta frete e o abastecimento oferecidos e marcados", marcadas({"chkCartaFrete", "chkAbastecimento"})),
                clica("chkAbastecimento"),
                responde("Processo Concluído!"), abre("B_Visualiza", "F_Preview", {previaMostra("Saldo 1.736,00"), sai()}), sai()}),
          sai()},
         {}},
        {"Visualiza a ordem de abastecimento da viagem subcontratada",
         noEDoc(Inicio::Entrada::Viagem, "SELECT 2 FROM DUAL"),
         {marcaNaGrade("DBTVViagem", "ID_CTE", kCTeComCartaFrete, true),
          abre("btnDocumentos", "F_eDocImpressaoDocumentos",
               {clica("chkCartaFrete"),
                responde("Processo Concluído!"), abre("B_Visualiza", "F_Preview", {previaMostra("POSTO RODOVIA DEMO"), sai()}), sai()}),
          sai()},
         {}},

        {"Averba o seguro do CT-e autorizado da viagem 2",
         noEDoc(Inicio::Entrada::Viagem, "SELECT 2 FROM DUAL"),
         {marcaNaGrade("DBTVViagem", "ID_CTE", kCTeComCartaFrete, true), clica("btnAverbarSeguro"),
          registroMostra("com Sucesso! Protocolo Averbação"), sai()},
         {existe("o retorno e o protocolo da seguradora gravados no seguro do CT-e",
                 "SELECT COUNT(*) FROM VELTA_FIS.CTE_SEGURO S WHERE S.ID_CTE = (" + std::string(kCTeComCartaFrete) +
                     ") AND S.XML_RETORNO_AVERBACAO IS NOT NULL AND S.ORIGEM_AVERBACAO = 'A' AND "
                     "S.NUMERO_AVERBACAO IS NOT NULL AND S.SITUACAO_AVERBACAO = 'A'"),
          nenhum("a seguradora não o tinha averbado antes (erro 001)",
                 "SELECT COUNT(*) FROM VELTA_FIS.CTE_SEGURO S WHERE S.ID_CTE = (" + std::string(kCTeComCartaFrete) +
                     ") AND S.XML_RETORNO_AVERBACAO LIKE '%<CODIGO>001</CODIGO>%'")}},

        {"Muda as observações do MDF-e em digitação",
         noEDoc(Inicio::Entrada::MDFe, "SELECT MIN(ID_MDFE) FROM VELTA_FIS.MDFE WHERE SITUACAO = 'D'"),
         {abre("btnObservacaoMDFe", "F_eDocObservacao",
               {digita("DBMemoObservacoes", "Viagem com escolta até a divisa"), grava()}),
          sai()},
         {confere("a observação no MDF-e",
                  "SELECT INFORMACAO_COMPLEMENTAR FROM VELTA_FIS.MDFE WHERE ID_MDFE = :nota",
                  "Viagem com escolta até a divisa")}},
    };
}

} // namespace roteiros

// ---- the "Documentos" button of the shipping list and of the trip; the NF-e of a card-paid order ----
namespace roteiros {

namespace {

// The preview in front is printed through its print dialog into the PDF
// `nome` beside the road's database ("Imprimir em arquivo").
Passo imprimeEmArquivo(const std::string& nome) {
    // Runs inside the F_Preview part of a road, after previaMostra, so the content has been seen
    // before it is printed. pdfGravado with the same name then reads the file.
    return faz("imprime a visualização em " + nome, [nome](Percurso& p, ui::Form& f) {
        // The dialog's answer is prepared before the click, because the dialog opens while the
        // click is running. The path is built as in pdfGravado; the two must stay alike.
        p.ui.onPrintDialog().toFile((std::filesystem::path(p.dono.path()).parent_path() / nome).string());
        auto* b = dynamic_cast<ui::Control*>(f.findComponentDeep("B_Imprime"));
        // The button must be one that a user could press, as in clicaRespondendo.
        if (!b || !b->showing() || !b->effectiveEnabled()) p.para("B_Imprime não está visível e habilitado");
        b->click();
    });
}

// This machine has no print queue: the folder `impressora` beside the road's
// database stands for the default printer, as scripts/run sets it.
Passo impressoraEmPasta() {
    // Must come before the click that prints. The setting is an environment variable and so holds
    // for the whole process until impressoNaPasta or declaracaoNaImpressora removes it; a road
    // that uses this step needs one of those two among its checks.
    return faz("a impressora padrão é a pasta impressora ao lado do banco", [](Percurso& p, ui::Form&) {
        const std::filesystem::path pasta = std::filesystem::path(p.dono.path()).parent_path() / "impressora";
        // The folder goes with its files, so that a PDF from an earlier road or run cannot pass
        // for this one's and the count in declaracaoNaImpressora starts from zero. Removing a
        // folder that is not there is not an error. The variable is set after that, and replaces a
        // value already present.
        std::filesystem::remove_all(pasta);
        ::setenv("VELTA_IMPRESSORA_PASTA", pasta.c_str(), 1);
    });
}

// A job the default printer wrote into the folder of impressoraEmPasta, read back.
Conferencia impressoNaPasta(const std::string& descricao) {
    // Asks for proof that something was printed, not for its content; declaracaoNaImpressora is
    // the stricter form.
    return {descricao, [](Percurso& p) {
                // The folder is worked out again from the database's path, so it does not depend
                // on the variable. The variable is removed before the search, so that it is gone
                // whether the check passes or fails.
                const std::filesystem::path pasta = std::filesystem::path(p.dono.path()).parent_path() / "impressora";
                ::unsetenv("VELTA_IMPRESSORA_PASTA");
                // If nothing was printed the folder does not exist, because impressoraEmPasta
                // removed it. The error code turns that case into an empty loop and so into the
                // message below.
                std::error_code erro;
                for (const auto& e : std::filesystem::directory_iterator(pasta, erro)) {
                    std::ifstream arquivo(e.path(), std::ios::binary);
                    // Four bytes are read and the fifth stays zero as the end of the string. Other
                    // files are passed over, and one PDF is enough.
                    char cabeca[5] = {};
                    if (arquivo.read(cabeca, 4) && std::string(cabeca) == "%PDF") return std::string();
                }
                return "a impressora padrão não recebeu nenhum PDF em " + pasta.string();
            }};
}

// The PDF `nome` beside the road's database, read back.
Conferencia pdfGravado(const std::string& descricao, const std::string& nome) {
    // The name is captured by copy, since the check runs after the road's steps and long after the
    // catalogue was built.
    return {descricao, [nome](Percurso& p) {
                std::ifstream arquivo(std::filesystem::path(p.dono.path()).parent_path() / nome, std::ios::binary);
                char cabeca[5] = {};
                // A file that is absent and a file that is not a PDF are told apart: the first
                // points to the print dialog, the second to what was written.
                if (!arquivo) return "o arquivo " + nome + " não foi gravado";
                // A file of fewer than four bytes fails the read and is reported as not being a
                // PDF.
                if (!arquivo.read(cabeca, 4) || std::string(cabeca) != "%PDF") return nome + " não é um PDF";
                return std::string();
            }};
}

// ---- the suite menu's "Modelos de Documento" ----

// The carrier the user picks for the declaration: the first with a name.
const char* const kTransportadoraDaDeclaracao =
    "SELECT MIN(SEQUENCIAL_TRANSPORTADORA) FROM VELTA_VEN.TRANSPORTADORA WHERE TRIM(RAZAO_SOCIAL) IS NOT NULL";

// The model code typed (Tab out builds its panel), then the carrier added to
// the list of carriers through its search, as a user fills the declaration.
std::vector<Passo> preencheADeclaracao() {
    // Returns steps and does nothing yet, so that the printing road and the opening road can each
    // add their own ending. digitaValor types the value kept as "nota", which is the model's id
    // found by the road's starting query; a fixed number would depend on the demo data.
    return {digitaValor("edtDocumento", "nota"),
            ve("a declaração escolhida e a lista de transportadoras no painel",
               [](Percurso&, ui::Form& f) -> std::string {
                   // The label is looked at first: if the code brought up another document, the
                   // panel would be another one too, and the message then names the document that
                   // was chosen.
                   auto* descricao = dynamic_cast<ui::Label*>(f.findComponentDeep("lblDocumento"));
                   if (!descricao || descricao->caption() != "Declaração de transportadora")
                       return "o documento escolhido é " + (descricao ? descricao->caption() : std::string("(nenhum)"));
                   // The list is part of the panel built for this model, so its absence means that
                   // the code was typed but the panel was not made.
                   if (!dynamic_cast<ui::Memo*>(f.findComponentDeep("TRANSPORTADORAS")))
                       return "o painel não tem a lista TRANSPORTADORAS";
                   return {};
               }),
            abre("psqTRANSPORTADORAS", "F_PesquisaGlobal5",
                 {linha("DBGrid1", "Código", kTransportadoraDaDeclaracao), clica("B_OK")}),
            ve("a transportadora na lista", [](Percurso& p, ui::Form& f) -> std::string {
                // Found again by name and not kept from the earlier step, as each step gets the
                // form afresh.
                auto* lista = dynamic_cast<ui::Memo*>(f.findComponentDeep("TRANSPORTADORAS"));
                // The query's number is turned into text the way the list shows it, as with 7
                // giving "7", without depending on the variant's own type.
                const std::string codigo = core::floatToStr(p.valor(kTransportadoraDaDeclaracao).toDouble());
                // Exactly one line is expected: none means that the search did not hand its choice
                // back, two that the carrier was added twice. The null test comes first, so the
                // later parts can use the pointer.
                if (!lista || lista->lines().count() != 1 || core::trim(lista->lines()[0]) != codigo)
                    return "a lista mostra \"" + (lista ? lista->text() : std::string()) + "\", não " + codigo;
                // The list now holds the same carrier that kTransportadoraDaDeclaracao gives to
                // the final checks, and so the printed name can be compared.
                return {};
            })};
}

// The print dialog confirmed on the default printer, one copy.
Passo confirmaAImpressao() {
    // Asking for the dialog's answer without toFile leaves it on the default printer, which is the
    // folder set by impressoraEmPasta. It is prepared before the click on "B_Imprime".
    Passo x = faz("confirma o diálogo de impressão na impressora padrão",
                  [](Percurso& p, ui::Form&) { p.ui.onPrintDialog(); });
    // evento is cleared because the step does nothing to the form; it prepares an answer for a
    // later step.
    x.evento = false;
    return x;
}

// The text of a declaration, its blanks and line breaks taken as one blank,
// holds the carrier's name.
std::string declaraATransportadora(Percurso& p, const std::string& texto) {
    // Line breaks depend on how the text was laid out, so they are removed from the comparison:
    // "presta\n  serviços" becomes "presta serviços". The PDF and the ODT can then be judged by
    // the same function.
    std::string junto;
    for (char c : texto) {
        // The form feed is in the list because pdftotext puts one at the end of each page.
        const bool branco = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
        // A blank is added when the text so far is not empty and does not already end in one, so a
        // run of blanks becomes one and none stands at the start.
        if (!branco) junto += c;
        else if (!junto.empty() && junto.back() != ' ') junto += ' ';
    }
    // The name is read with the same query that picked the carrier in the search screen, so the
    // text is held against the user's choice and not against a fixed name.
    const std::string nome =
        p.valor("SELECT TRIM(RAZAO_SOCIAL) FROM VELTA_VEN.TRANSPORTADORA WHERE SEQUENCIAL_TRANSPORTADORA = (" +
                std::string(kTransportadoraDaDeclaracao) + ")")
            .toString();
    // The name is searched for together with the words on both sides of it. A document that merely
    // lists the carrier, or that was left with its blank unfilled, does not match.
    if (junto.find("Declaramos que " + nome + " presta serviços de transporte") != std::string::npos) return {};
    // Returns the text as read, which shows what stood in the name's place.
    return "a declaração diz: " + junto;
}

// The one PDF the default printer wrote into the folder of impressoraEmPasta,
// its text read back (pdftotext).
Conferencia declaracaoNaImpressora(const std::string& descricao) {
    // Stricter than impressoNaPasta in two ways: the number of files matters, and so does the text
    // inside.
    return {descricao, [](Percurso& p) -> std::string {
                const std::filesystem::path pasta = std::filesystem::path(p.dono.path()).parent_path() / "impressora";
                ::unsetenv("VELTA_IMPRESSORA_PASTA");
                // The files are gathered first and judged afterwards, so that the message can give
                // their number.
                std::vector<std::filesystem::path> pdfs;
                std::error_code erro;
                for (const auto& e : std::filesystem::directory_iterator(pasta, erro)) pdfs.push_back(e.path());
                // Zero means that the job never reached the printer, and two or more that the
                // document was printed again. Past this test pdfs[0] exists.
                if (pdfs.size() != 1)
                    return "a impressora padrão recebeu " + std::to_string(pdfs.size()) + " documentos em " +
                           pasta.string();
                // Passes on the result of the comparison as it is, an empty string when the
                // declaration names the carrier.
                return declaraATransportadora(p, ClienteEDoc::testing::autoridade::leitura::textoDoPdf(pdfs[0]));
            }};
}

// The filled ODT the desktop's opener was handed last, read back.
Conferencia declaracaoAberta(const std::string& descricao) {
    // Needs the document to have been handed over already; in its road entregueAAreaDeTrabalho
    // comes first and waits for that. This check then waits for the content.
    return {descricao, [](Percurso& p) -> std::string {
                // The copy may still be being written: read it again for a bounded while.
                std::string lido;
                // At most 100 tries with 50 ms between them, so about five seconds plus the time
                // of the reads. A good document ends the wait at once.
                for (int i = 0; i < 100; ++i) {
                    // Asked for again on each try, so a document that arrives during the wait is
                    // the one read next.
                    const std::string arquivo = ultimoDocumentoEntregue();
                    // A copy that is only half written may not open as a document at all. The
                    // exception is therefore kept as the reason so far and does not end the check.
                    try {
                        lido = declaraATransportadora(p, io::officeDocumentText(arquivo));
                        // An empty answer means that the sentence was found, and the wait ends
                        // here.
                        if (lido.empty()) return {};
                    } catch (const std::exception& e) {
                        // The file's name goes into the message, which tells a wrong document from
                        // a damaged one.
                        lido = arquivo + " não é um documento: " + e.what();
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                // When the tries run out, the reason from the last one is returned, whether that
                // was a wrong text or a file that would not open.
                return lido;
            }};
}

// The open receivables of the slip kind of the authorised notes of the shipping list :nota.
std::string titulosDoRomaneio(const std::string& condicao) {
    // The condition is joined on after AND, so one that contains OR needs its own parentheses, as
    // the registration check has; without them the OR would let in receivables of other lists. "1
    // = 1" counts them without a further condition, which shows that the list has receivables
    // before the other check looks for unregistered ones.
    return "SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER T JOIN VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON "
           "R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER JOIN VELTA_MAT.NOTA_SAIDA S ON "
           "S.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = "
           "S.SEQUENCIAL_PEDIDO JOIN VELTA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA "
           "WHERE P.SEQUENCIAL_ROMANEIO = :nota AND E.TIPO = 'CO' AND T.DATA_BAIXA IS NULL AND " +
           condicao;
}

} // namespace

// What the desktop was handed before the step that follows, kept as :entregues.
Passo contaEntreguesAntes() {
    // Goes before the click that prints or opens a document. entregueAAreaDeTrabalho reads the
    // number back at the end of the road and compares with it.
    Passo x = faz("conta os documentos entregues à área de trabalho", [](Percurso& p, ui::Form&) {
        // The count is kept as a number and not reset to zero, because deliveries made before this
        // step stay in the total: with 3 before, the road needs at least 4 afterwards.
        p.valores["entregues"] = core::Variant(static_cast<long long>(documentosEntregues()));
    });
    // Counting does nothing on the screen, so the step is marked as no event, as in
    // confirmaAImpressao.
    x.evento = false;
    return x;
}

// A document reached the desktop's opener or spooler after :entregues (it
// copies it a moment after it is started: a bounded wait).
Conferencia entregueAAreaDeTrabalho(const std::string& descricao) {
    // Says that something arrived, not what it was. Roads that care about the content add a check
    // that reads the document.
    return {descricao, [](Percurso& p) -> std::string {
                // Depends on contaEntreguesAntes having run in the same road. The conversion
                // through double is exact for counts of this size.
                const auto antes = static_cast<std::size_t>(p.valores["entregues"].toDouble());
                // Tests the count before each pause of 50 ms, for at most 100 pauses or about five
                // seconds, so a delivery that is already there costs no wait.
                for (int i = 0; i < 100 && documentosEntregues() <= antes; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // The count is read once more after the loop, since the loop can end by its limit
                // as well as by a delivery.
                return documentosEntregues() > antes ? std::string() : "nada chegou à área de trabalho";
            }};
}

// The user closes the screen in front by its window's close box.
Passo fechaAJanela() {
    // Used for the transfer screen, where the work is done while the screen opens: nothing has to
    // be confirmed, and closing it brings the walk back to the cancelling dialog.
    return faz("fecha a janela", [](Percurso&, ui::Form& f) { f.close(); });
}

// The third order of the demo's cut, waiting for the boxes of the sale of NF-e 32001.
const char* const kPedidoQueRecebeAsCaixas =
    "SELECT MAX(P.SEQUENCIAL_PEDIDO) FROM VELTA_VEN.PEDIDO P JOIN VELTA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = "
    "P.SEQUENCIAL_PEDIDO JOIN VELTA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO WHERE "
    "PR.CODIGO_PRODUTO = 'PB200' AND P.SITUACAO = 'A' AND P.SEQUENCIAL_ROMANEIO = 9502";

// The boxes of the cut under the items of the order :destino.
std::string caixasDoPedido(const std::string& pedido) {
    // pedido is put into the SQL as it stands, so callers pass the name of a bind, ":destino" or
    // ":origem", and the value comes from what the road saved under that name. The same text then
    // counts the boxes on either side of the transfer.
    return "SELECT COUNT(*) FROM VELTA_VEN.ITEM_PEDIDO_LOTE L JOIN VELTA_VEN.ITEM_PEDIDO I ON "
           "I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO WHERE I.SEQUENCIAL_PEDIDO = " +
           pedido;
}

// These roads end in something outside the e-document tables as well: a file, a job at the default
// printer, a document handed to the desktop, or boxes moved between orders. Each such road
// prepares its place to look before the click, with contaEntreguesAntes, impressoraEmPasta or
// imprimeEmArquivo, and the matching check reads it afterwards. Moving a preparation behind its
// click would make the check see old results or none.
std::vector<Roteiro> roteirosDeDocumentos() {
    return {
        // The list's notes are collected through the account that registers its
        // slips at the slip service: "Documentos" registers them there and
        // prints what the service renders.
        {"Registra no serviço de boletos e imprime os boletos das notas autorizadas do romaneio 9301",
         noEDoc(Inicio::Entrada::Romaneio, "SELECT 9301 FROM DUAL"),
         {contaEntreguesAntes(), clica("btnDocumentos"), registroMostra("Incluindo Boletos no PlugBoleto"), sai()},
         {existe("os títulos do romaneio", titulosDoRomaneio("1 = 1")),
          entregueAAreaDeTrabalho("os boletos do serviço abertos ou impressos"),
          nenhum("nenhum título do romaneio sem o registro no serviço de boletos",
                 titulosDoRomaneio("(T.ID_INTEGRACAO_PLUGBOLETO IS NULL OR NVL(T.TIPO_REMESSA, ' ') <> 'PM')"))}},

        {"Imprime em arquivo a carta frete do CT-e autorizado da viagem subcontratada",
         noEDoc(Inicio::Entrada::Viagem, "SELECT 2 FROM DUAL"),
         {marcaNaGrade("DBTVViagem", "ID_CTE", kCTeComCartaFrete, true),
          abre("btnDocumentos", "F_eDocImpressaoDocumentos",
               {clica("chkAbastecimento"), marca("chkDeclaracao", false), responde("Processo Concluído!"),
                abre("B_Visualiza", "F_Preview",
                     {previaMostra("Saldo 1.736,00"), imprimeEmArquivo("carta-frete.pdf"), sai()}),
                sai()}),
          sai()},
         {pdfGravado("a carta frete impressa em arquivo", "carta-frete.pdf"),
          existe("a emissão da carta frete registrada",
                 "SELECT COUNT(*) FROM VELTA_FIS.CTE_CARTA_FRETE_EMISSAO E JOIN VELTA_FIS.CTE_CARTA_FRETE F ON "
                 "F.ID_CTE_CARTA_FRETE = E.ID_CTE_CARTA_FRETE WHERE F.ID_CTE = (" +
                     std::string(kCTeComCartaFrete) + ")"),
          existe("a nota de entrada da carta frete",
                 "SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA N JOIN VELTA_FIS.CTE_CARTA_FRETE F ON "
                 "F.ID_CTE_CARTA_FRETE = N.SEQUENCIAL_CARTA_FRETE WHERE F.ID_CTE = (" +
                     std::string(kCTeComCartaFrete) + ")")}},

        {"Imprime em arquivo a ordem de abastecimento da viagem subcontratada",
         noEDoc(Inicio::Entrada::Viagem, "SELECT 2 FROM DUAL"),
         {marcaNaGrade("DBTVViagem", "ID_CTE", kCTeComCartaFrete, true),
          abre("btnDocumentos", "F_eDocImpressaoDocumentos",
               {clica("chkCartaFrete"), marca("chkDeclaracao", false), responde("Processo Concluído!"),
                abre("B_Visualiza", "F_Preview",
                     {previaMostra("POSTO RODOVIA DEMO"), imprimeEmArquivo("abastecimento.pdf"), sai()}),
                sai()}),
          sai()},
         {pdfGravado("a ordem de abastecimento impressa em arquivo", "abastecimento.pdf")}},

        // The company's commitment term (a report model) lists the notes of
        // the marked notes' shipping lists and goes straight to the default
        // printer.
        {"Imprime o termo de compromisso das notas do romaneio 9101",
         noEDoc(Inicio::Entrada::Romaneio, "SELECT 9101 FROM DUAL"),
         {marcaNaGrade("DBTVRomaneio", "ID_NOTA_FISCAL",
                       "SELECT MIN(V.ID_NOTA_FISCAL) FROM VELTA_VEN.V_NOTAS_ROMANEIO V WHERE V.SEQUENCIAL_ROMANEIO = "
                       ":nota",
                       true),
          impressoraEmPasta(), clica("btnTermoCompromisso"), sai()},
         {impressoNaPasta("o termo de compromisso impresso na impressora padrão")}},

        // The freight payer of the CT-e asks for its declaration (an ODT
        // model): the dialog fills it and hands it to the desktop's opener.
        {"Gera a declaração do tomador do frete do CT-e autorizado e a abre",
         noEDoc(Inicio::Entrada::CTe, kCTeEletronicos + " AND C.SITUACAO = 'A'"),
         {marcaNaGrade("DBTVCTe", "ID_CTE", "SELECT :nota FROM DUAL", true), contaEntreguesAntes(),
          abre("btnDocumentos", "F_eDocImpressaoDocumentos",
               {ve("a declaração oferecida e marcada", marcadas({"chkDeclaracao"})), marca("chkCartaFrete", false),
                marca("chkAbastecimento", false), responde("Processo Concluído!"), clica("B_Visualiza"), sai()}),
          sai()},
         {entregueAAreaDeTrabalho("a declaração aberta"),
          {"a declaração preenchida com a empresa emitente do CT-e", [](Percurso& p) -> std::string {
               // The expected name is that of the company that issued the CT-e, read through the
               // document's own company code, so the check follows whichever CT-e the road opened.
               const std::string empresa =
                   p.valor("SELECT E.RAZAO_SOCIAL FROM VELTA_FIS.CTE C JOIN VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = "
                           "C.CODIGO_EMPRESA WHERE C.ID_CTE = :nota")
                       .toString();
               // The copy may still be being written: read it again for a bounded while.
               std::string lido;
               // The same bounded wait as in declaracaoAberta, about five seconds at most, but
               // with another sentence to look for.
               for (int i = 0; i < 100; ++i) {
                   // The last document delivered is asked for on each try, as the copy may arrive
                   // while the loop is waiting.
                   const std::string arquivo = ultimoDocumentoEntregue();
                   try {
                       lido = io::officeDocumentText(arquivo);
                       // The name must stand between "Declaramos que " and " presta". This search
                       // is on the text as read, without joining its blanks, unlike
                       // declaraATransportadora.
                       if (lido.find("Declaramos que " + empresa + " presta") != std::string::npos) return {};
                       // Keeps the text that was read, with its prefix, as the reason to report if
                       // the later tries do no better.
                       lido = "a declaração diz: " + lido;
                   } catch (const std::exception& e) {
                       // A file that cannot be opened yet is not a failure until the tries run
                       // out, so the error is stored and the loop goes on.
                       lido = arquivo + " não é um documento: " + e.what();
                   }
                   std::this_thread::sleep_for(std::chrono::milliseconds(50));
               }
               // Holds the outcome of the last try: the text that lacked the sentence, or the
               // error met on opening the file.
               return lido;
           }}}},

        // ---- the NF-e of an order paid through the card link ---------------------------------
        // Its receivable is of the card's kind of collection: the send's slip
        // step has no slip to make (no slip form, no message).
        {"Envia a NF-e em digitação de um pedido pago pelo link de cartão",
         noEDoc(Inicio::Entrada::NFe,
                "SELECT MIN(N.ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL N JOIN VELTA_VEN.PEDIDO P ON "
                "P.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO JOIN VELTA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA "
                "= P.ID_ESPECIE_COBRANCA WHERE E.TIPO_INTEGRACAO_API = 1 AND N.SITUACAO = 'D'"),
         {clica("btnEnvia"), registroMostra("Autorizado o uso da NF-e"), sai()},
         {confere("a NF-e autorizada", "SELECT SITUACAO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :nota", "A"),
          existe("o protocolo e o XML autorizado gravados",
                 "SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :nota AND NUMERO_PROTOCOLO IS NOT "
                 "NULL AND ARQUIVO_NFE IS NOT NULL"),
          existe("o título da nota cobrado pelo cartão",
                 "SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER T JOIN VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON "
                 "R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER JOIN VELTA_NFE.NOTA_FISCAL N ON "
                 "N.SEQUENCIAL_NOTA = R.SEQUENCIAL_NOTA_SAIDA JOIN VELTA_FIN.ESPECIE_COBRANCA E ON "
                 "E.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA WHERE N.ID_NOTA_FISCAL = :nota AND "
                 "E.TIPO_INTEGRACAO_API = 1"),
          nenhum("nenhum boleto feito para o título da nota",
                 "SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER_BOLETO B JOIN VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R "
                 "ON R.SEQUENCIAL_TITULO_RECEBER = B.SEQUENCIAL_TITULO_RECEBER JOIN VELTA_NFE.NOTA_FISCAL N ON "
                 "N.SEQUENCIAL_NOTA = R.SEQUENCIAL_NOTA_SAIDA WHERE N.ID_NOTA_FISCAL = :nota")}},

        // ---- the boxes of a cancelled sale go to another order -------------------------------
        // The note of the shipping list 9501 is cancelled for a new billing:
        // its boxes move to the customer's other order of the cut (the
        // transfer screen moves them all as it opens), which the dialog then
        // reports.
        {"Cancela a NF-e do romaneio 9501 para novo faturamento e transfere as caixas para outro pedido",
         noEDoc(Inicio::Entrada::Romaneio, "SELECT 9501 FROM DUAL"),
         {faz("guarda o pedido que recebe as caixas e o pedido da nota",
              [](Percurso& p, ui::Form&) {
                  // Both orders are looked up before the cancellation, because the query for the
                  // receiving order depends on its state at this moment. They are kept as whole
                  // numbers: "destino" is typed into the dialog by digitaValor, and both serve as
                  // binds in the checks at the end.
                  p.valores["destino"] = core::Variant(p.valor(kPedidoQueRecebeAsCaixas).toInt64());
                  // The order is found through the note that is about to be cancelled. Afterwards
                  // its boxes must number zero and those of the receiving order four, with four
                  // transfers recorded between the two.
                  p.valores["origem"] = core::Variant(
                      p.valor("SELECT SEQUENCIAL_PEDIDO FROM VELTA_NFE.NOTA_FISCAL WHERE NUMERO_DOCUMENTO = 32001")
                          .toInt64());
              }),
          marcaNaGrade("DBTVRomaneio", "ID_NOTA_FISCAL",
                       "SELECT ID_NOTA_FISCAL FROM VELTA_NFE.NOTA_FISCAL WHERE NUMERO_DOCUMENTO = 32001", true),
          responde("Deseja realmente Cancelar esta(s) NFe(s)?", ui::mrYes),
          abre("btnCancela", "F_eDocCancelamento",
               {clica("rdbNovoFaturamento"), digitaValor("edtPedidoDestino", "destino"),
                responde("Transferência Concluída"),
                abre("btnTranferenciaExpedicao", "F_ExportacaoProdutosExpedidos", {fechaAJanela()}),
                digita("MemoJustificativaCancelamento", "Pedido refeito pelo cliente com novo faturamento"),
                grava("B_Sair")}),
          sai()},
         {confere("a NF-e cancelada", "SELECT SITUACAO FROM VELTA_NFE.NOTA_FISCAL WHERE NUMERO_DOCUMENTO = 32001",
                  "C"),
          confere("as quatro caixas no pedido de destino", caixasDoPedido(":destino"), "4"),
          nenhum("nenhuma caixa no pedido da nota cancelada", caixasDoPedido(":origem")),
          confere("cada caixa transferida no controle de etiquetas",
                  "SELECT COUNT(*) FROM VELTA_VEN.CONTROLE_ETIQUETA WHERE SEQUENCIAL_PEDIDO_ORIGEM = :origem AND "
                  "SEQUENCIAL_PEDIDO_DESTINO = :destino",
                  "4")}},

        // ---- the suite menu's document models -------------------------------------------------
        // The carriers' declaration (an ODT model) filled for the carrier the
        // user adds to its list: "Imprime" converts it to PDF and the default
        // printer (the folder beside the database) takes it.
        {"Imprime a declaração de transportadora pelos Modelos de Documento na impressora padrão",
         modelosDeDocumento("SELECT ID_MODELO_DOCUMENTO FROM VELTA.MODELO_DOCUMENTO WHERE NOME_ARQUIVO = "
                            "'declaracao.odt'"),
         [] {
             // The steps come from a function as a vector, which cannot be spread inside the
             // braces of a road. A lambda called on the spot builds the joined list in place.
             std::vector<Passo> passos = preencheADeclaracao();
             // The folder and the two answers are set before the click, which prints, asks and
             // reports in one go. With the click earlier, the dialog would open with no answer
             // waiting.
             passos.insert(passos.end(), {impressoraEmPasta(), confirmaAImpressao(), responde("Processo Concluído!"),
                                          clica("B_Imprime")});
             // Becomes the list of steps of this road.
             return passos;
         }(),
         {declaracaoNaImpressora("a declaração impressa com a transportadora escolhida")}},
        // "Visualiza" hands the filled declaration to the desktop's opener.
        {"Abre a declaração de transportadora preenchida pelos Modelos de Documento",
         modelosDeDocumento("SELECT ID_MODELO_DOCUMENTO FROM VELTA.MODELO_DOCUMENTO WHERE NOME_ARQUIVO = "
                            "'declaracao.odt'"),
         [] {
             // Called again and not shared with the printing road, so each road owns its own copy
             // of the steps.
             std::vector<Passo> passos = preencheADeclaracao();
             // The count has to be taken before "B_Visualiza" is clicked. Taken afterwards, it
             // could already include the declaration, and the check for a later delivery would
             // wait in vain.
             passos.insert(passos.end(),
                           {contaEntreguesAntes(), responde("Processo Concluído!"), clica("B_Visualiza")});
             // Two checks follow: first that something new was delivered, then that it is the
             // declaration with the carrier's name.
             return passos;
         }(),
         {entregueAAreaDeTrabalho("a declaração aberta"),
          declaracaoAberta("a declaração aberta com a transportadora escolhida")}},
    };
}

} // namespace roteiros
