#pragma once
// What the cost-distribution row screens look up alike: the ledger account of
// a budget-account code (Q_ContaContabil), single-row checks with bound
// values, and the global search dialogs opened with bound values.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RegrasCustos.h"
#include "core/variant.h"
#include "db/query.h"
#include "db/datasource.h"
#include "ui/control.h"
#include "ui/data/dbcontrols.h"
#include "ui/stdctrls.h"

namespace custos {

// Named values bound to a statement's parameters.
using Vinculos = std::vector<std::pair<std::string, core::Variant>>;

// The account of a budget-account code under the unified chart, for the
// company or a company that has it as a branch: CODIGO_EMPENHO,
// POSSUI_CENTRO_CUSTO, POSSUI_OBJETO_CUSTO (cost objects listed for the
// account), CODIGO_OBJETO_CUSTO (that one when exactly one), CODIGO_CONTA_CONTABIL,
// CONTA and DESCRICAO (of that cost object). Parameters :CODIGO_EMPENHO, :CODIGO_EMPRESA.
extern const char* const SQL_ContaContabil;

// The first row of Q_ContaContabil as the screens read it; zeros and nulls
// when the query is closed or found nothing.
struct ContaDoEmpenho {
    bool achou = false;
    int possuiCentroCusto = 0;
    int possuiObjetoCusto = 0;
    core::Variant codigoObjetoCusto, descricaoObjetoCusto, codigoContaContabil, conta;
    EntradaObjetoCusto entrada() const { return EntradaDaConta(possuiCentroCusto, possuiObjetoCusto); }
};
ContaDoEmpenho LeConta(db::Query& q);
// Reopens `q` (on SQL_ContaContabil) for the code and the company and reads it.
ContaDoEmpenho AbreConta(db::Query& q, double codigoEmpenho, const core::Variant& empresa);

// A query on the module's connection with the statement.
std::unique_ptr<db::Query> NovaConsulta(const std::string& nome, const char* sql);

// Whether the statement returns a row with the values bound.
bool Existe(const char* sql, const Vinculos& valores);

// The value of a column of a lookup's first row (Null when none).
core::Variant PrimeiroValor(const char* sql, const Vinculos& valores, const std::string& coluna);

// TF_PesquisaGlobal on `sql` (which compares a column with :WordSearch) with
// word search on, the values bound; the column `resultado` of the chosen row,
// Null when cancelled.
core::Variant PesquisaPalavra(const std::string& sql, const Vinculos& valores, int resultado);
// TF_PesquisaGlobal2 in word-search style on `sql`, the values bound.
core::Variant PesquisaPalavra2(const std::string& sql, const Vinculos& valores, int resultado, int campo,
                               int operador);

// A refusal: the warning, the focus back in the edit, a silent abort.
[[noreturn]] void Recusa(ui::WinControl* edit, const std::string& texto);
// True when the edit shows nothing but blanks.
bool Vazio(const ui::WinControl* edit);
// An integer column's value, 0 for Null.
int Inteiro(const core::Variant& v);
// Writes into a row's field whatever its read-only flag (descriptions come
// from joins); Null clears it. A field the row lacks is left alone.
void PoeCampo(db::DataSet& d, const char* campo, const core::Variant& v);

// An active cost object listed for the ledger account numbered like the code
// (:CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO, :CODIGO_EMPRESA).
extern const char* const SQL_ObjetoDaConta;

// ---- the cost rows of an invoice item (material, warehouse and invoice)

// Q_Objeto_Custo_Empenho: the rows with the budget account's and the cost
// object's descriptions. Parameters :MATERIAL, :ALMOXARIFADO, :SEQUENCIAL_NOTA_ENTRADA.
extern const char* const SQL_Objeto_Custo_Empenho;
// Its update statements, keyed by the old ID_OBJETO_CUSTO_ITEM_ENTRADA.
extern const char* const SQL_Upd_Objeto_Custo_Modifica;
extern const char* const SQL_Upd_Objeto_Custo_Insere;
extern const char* const SQL_Upd_Objeto_Custo_Exclui;
// Q_Total_Custo of the item: VALOR_DISTRIBUIDO and A_DISTRIBUIR (and the
// parts they come from) for each stored item of the invoice with the
// material. Parameters :VALOR_DESCONTO (the edited item's own discount),
// :MATERIAL, :NOTA_ENTRADA.
extern const char* const SQL_Total_Custo_Item;

// The two refusals the screens share.
extern const char* const MsgObjetoNaoPermitido;  // "Objeto Custo não cadastrado ou não permitido para o usuário!"
extern const char* const MsgObjetoInativo;       // "Objeto de Custo não esta Ativo!!"

// The controls the row screens lay out alike, owned by `dono` inside `pai`.
ui::Label* Rotulo(ui::Component* dono, ui::WinControl* pai, const std::string& nome, const std::string& texto, int x,
                  int y, int largura);
// An edit bound to the field, in the tab order.
ui::data::DBEdit* Edit(ui::Component* dono, ui::WinControl* pai, const std::string& nome, db::DataSource* fonte,
                       const std::string& campo, int x, int y, int largura);
// A bound description.
ui::data::DBText* Texto(ui::Component* dono, ui::WinControl* pai, const std::string& nome, db::DataSource* fonte,
                        const std::string& campo, int x, int y, int largura);
// The "..." search button, hinted with its F3 shortcut.
ui::SpeedButton* BotaoPesquisa(ui::Component* dono, ui::WinControl* pai, const std::string& nome, int x, int y);

} // namespace custos
