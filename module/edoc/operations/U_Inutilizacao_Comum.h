#pragma once
// What both number-range voiding screens share: the refusal test and the
// acceptance reader of the gateway's replies, the entry checks and the
// server's year, the entry panel's fields and the list's grid, the gateway
// call and the storing of an accepted range.
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "core/variant.h"
#include "db/datasource.h"
#include "db/query.h"

namespace ui { class Component; class Label; class WinControl; }
namespace ui::data { class DBEdit; class DBGrid; }
namespace ClienteEDoc { class ClienteManagerEDoc; }
class TF_DetailGrid5;

namespace inutilizacao {

// A refusal: "EXCEPTION" (this exact case), "REJEICAO" or "Rejeição" in any
// letter case, or no "|102|" at all.
bool ehRecusa(const std::string& retorno);
// The text of a refusal: the reply after its second comma (with fewer commas,
// less is removed).
std::string textoRecusa(const std::string& retorno);
// Raises core::Exception with textoRecusa when the reply is a refusal.
void validaException(const std::string& retorno);

// An accepted reply: the protocol and the answer text shown to the user.
struct Aceite {
    std::string protocolo;
    std::string texto;
};
// Trimmed, "|" and ";" read as blanks; the protocol is the first word; the
// NF-e screen drops the rest up to and including its first comma, the CT-e
// screen the next word.
Aceite leAceite(const std::string& retorno, bool cte);

// Characters (not bytes) of a UTF-8 text.
std::size_t caracteres(const std::string& texto);

// Checks the range and motive of an entry row (series, numbers) and the
// motive typed, showing the first failure's message; answers whether all
// passed. With `exigeEmitente` an empty ID_ENTIDADE_EMIT fails after the
// series.
bool validaEntrada(const db::DataSet& entrada, const std::string& motivo, bool exigeEmitente);

// The server's two-digit year as a number ("5" in 2005).
std::string anoServidor();

// The tool bar of both screens: no "Novo", the save button named for voiding.
void PreparaBarra(TF_DetailGrid5& tela);
// A label of the entry panel, 90 wide.
ui::Label* Rotulo(ui::Component* dono, ui::WinControl* pai, const std::string& nome, const std::string& texto,
                  int x, int y);
// A bound edit of the entry panel at (x, y), its label made apart.
ui::data::DBEdit* Campo(ui::Component* dono, ui::WinControl* pai, db::DataSource* fonte, const std::string& nome,
                        const std::string& campo, int x, int y, int largura);

// The entry row (cached, opened empty; `novaLinha` keys its new rows) and
// the registered ranges, with their data sources.
struct Consultas {
    std::unique_ptr<db::Query> entrada, lista;
    std::unique_ptr<db::DataSource> dsEntrada, dsLista;
};
Consultas CriaConsultas(const char* entrada, const char* lista, std::function<void(db::DataSet&)> novaLinha);

// The series, first and last number at row `y` of the screen's Panel1 and the
// motive 44 below; `antesDoMotivo` adds what stands between them.
template <class Tela>
void CriaCamposFaixa(Tela& t, int y, const std::function<void()>& antesDoMotivo = {}) {
    t.Label1 = Rotulo(&t, t.Panel1, "Label1", "Série", 8, y);
    t.DBEdit1 = Campo(&t, t.Panel1, t.DS_Inutilizacao, "DBEdit1", "SERIE", 8, y + 16, 60);
    t.DBEdit1->setMaxLength(3);
    t.Label2 = Rotulo(&t, t.Panel1, "Label2", "Faixa Inicial", 76, y);
    t.DBEdit2 = Campo(&t, t.Panel1, t.DS_Inutilizacao, "DBEdit2", "NUMERO_INICIAL", 76, y + 16, 100);
    t.Label3 = Rotulo(&t, t.Panel1, "Label3", "Faixa Final", 184, y);
    t.DBEdit3 = Campo(&t, t.Panel1, t.DS_Inutilizacao, "DBEdit3", "NUMERO_FINAL", 184, y + 16, 100);
    if (antesDoMotivo) antesDoMotivo();
    t.Label4 = Rotulo(&t, t.Panel1, "Label4", "Motivo", 8, y + 44);
    t.DBEdit4 = Campo(&t, t.Panel1, t.DS_Inutilizacao, "DBEdit4", "MOTIVO", 8, y + 60, 684);
    t.DBEdit4->setMaxLength(60);
}
// The grid of the registered ranges with the columns both screens show.
ui::data::DBGrid* GradeFaixas(ui::Component* dono, ui::WinControl* pai, db::DataSource* fonte);
// Lets the entry fields and the grid go of their data before these are freed.
template <class Tela>
void SoltaCampos(Tela& t) {
    for (auto* e : {t.DBEdit1, t.DBEdit2, t.DBEdit3, t.DBEdit4})
        if (e) e->setDataSource(nullptr);
    if (t.DBGrid1) t.DBGrid1->setDataSource(nullptr);
}

// "Deseja realmente Inutilizar essa faixa de numeração?"
bool Confirma();

// A range ready to be voided.
struct Faixa {
    std::string serie, inicial, final_, motivo;
    core::Variant empresa;
};
// The range of the entry row, `empresa` written into it; nothing when a check
// failed (its message shown). Errors here raise "Problemas ao Inutilizar
// numeração!" with their text.
std::optional<Faixa> LeFaixa(db::Query& entrada, const std::string& motivo, bool exigeEmitente,
                             const std::function<core::Variant()>& empresa);
// Runs a gateway call; a failure is shown (without the password) rather than raised.
void ChamaGateway(ClienteEDoc::ClienteManagerEDoc& cliente, const std::function<void()>& chamada);
// Stores an accepted range in one transaction: `insere` with the entry row's
// `colunas`, what `extras` binds and the protocol; the entry row then keeps the
// protocol and the answer text is shown.
void GravaAceite(db::Query& entrada, const char* insere, std::initializer_list<const char*> colunas,
                 const std::function<void(db::Query&)>& extras, const Aceite& aceite);
// The entry row closed, with whatever was typed dropped, and opened again empty.
void ReabreEntrada(db::Query& entrada);

} // namespace inutilizacao
