#pragma once
// TF_DetalheCustoBase: what the cost-distribution row screens (an invoice's,
// an invoice item's and a payable title's) have alike. None has a dataset of
// its own: each edits its owner's current row through the owner's data
// sources. The base opens the screen at its size with its client panel, keeps
// the owner, the account query (Q_ContaContabil) and the chart switch read at
// show, builds the value and lookup rows at the shared positions, and holds
// the steps the screens take alike: the cost-object input set by the row's
// account, the cost-object statement the chart asks for, a search's choice
// written into the row, the budget account's description check and the F3
// shortcut. Each screen lays out its own rows, names its own controls and
// keeps its own checks.
#include <memory>
#include <tuple>
#include <utility>

#include "framework/C_DetailGrid2.h"
#include "framework/ConsultasCustos.h"
#include "framework/DonoCustos.h"
#include "db/query.h"
#include "ui/data/dbcontrols.h"
#include "ui/stdctrls.h"

namespace custos {

// The refusals of a budget account the description lookup did not find.
extern const char* const MsgEmpenhoUnificado;  // "Esta conta contábil pode não estar cadastrada, ..."
extern const char* const MsgEmpenhoClassico;   // "Este empenho pode não estar cadastrado ou então ..."

} // namespace custos

class TF_DetalheCustoBase : public TF_DetailGrid2 {
    VELTA_UI_CLASS("TF_DetalheCustoBase", TF_DetailGrid2)
public:
    ~TF_DetalheCustoBase() override;

    ui::Panel* Panel1 = nullptr;
    // The budget account's label and description, and the cost object's.
    ui::Label* Label_Empenho = nullptr;
    ui::data::DBText* DBText_Empenho = nullptr;
    ui::Label* Label_ObjetoCusto = nullptr;
    ui::data::DBText* DBText_ObjetoCusto = nullptr;
    // The account of the row's code under the unified chart (first row counts).
    db::Query* Q_ContaContabil = nullptr;
    // Read at every show: 1 = unified chart of accounts.
    int plano_contas_unificado = 0;

    // Reopens Q_ContaContabil for the code and the owner's company and sets
    // the cost-object input by the account; each screen says what else it does.
    virtual void verifica_conta_contabil(double codigo_empenho) = 0;

protected:
    // How the screen opens: its unique name, caption and size (an outer height
    // of 0 leaves it to the client height), and the error raised when no row
    // is handed over.
    struct Abertura {
        const char* nome;
        const char* titulo;
        int larguraCliente;
        int alturaCliente;
        int altura;
        const char* semLinha;
    };
    TF_DetalheCustoBase(ui::Component* AOwner, custos::DonoCusto* dono, const Abertura& abertura);

    // The rows come back as tuples for std::tie into the screen's members.
    // A label and the row's bound edit of the value, at the top of the panel.
    std::pair<ui::Label*, ui::data::DBEdit*> CriaValor(const char* nomeEdit);

    // A lookup row: the label, the code's bound edit, the "..." button and the
    // bound description, the edit's top at `y` of `pai`.
    struct NomesPesquisa {
        const char* rotulo;
        const char* edit;
        const char* botao;
        const char* texto;
    };
    using LinhaPesquisa = std::tuple<ui::Label*, ui::data::DBEdit*, ui::SpeedButton*, ui::data::DBText*>;
    LinhaPesquisa CriaPesquisa(ui::WinControl* pai, const NomesPesquisa& nomes, const char* legenda,
                               const char* campo, const char* campoDescricao, int y, int larguraTexto,
                               int larguraRotulo = 90);

    // The owner's totals: "Distribuído R$ " and, in red, "A Distribuir R$ ",
    // at `y`, the second pair from `xADistribuir`.
    using LinhaTotais = std::tuple<ui::Label*, ui::data::DBText*, ui::Label*, ui::data::DBText*>;
    LinhaTotais CriaTotais(int y, int xADistribuir);

    custos::DonoCusto* dono() const { return dono_; }
    db::DataSource* fonteLinhas() const { return dono_ ? dono_->FonteLinhas() : nullptr; }
    db::DataSource* fonteTotais() const { return dono_ ? dono_->FonteTotais() : nullptr; }
    // The row being edited: MainTable, else the owner's rows.
    db::DataSet& linha();
    // The company of the owner's document (Null without an owner).
    core::Variant empresa();
    bool unificado() const { return plano_contas_unificado == 1; }

    // Reads the chart switch of the configuration.
    void LePlanoContas();
    // After the chart is read at show: a row in edit under the unified chart
    // gets its account's cost-object input, and the budget account's label
    // says what the chart calls it.
    void AjustaAoPlano();

    // The cost-object input for the account: its only cost object written and
    // the input locked, the input free, or the cost object cleared (when the
    // row is in edit or holds one) and the input locked.
    void AplicaEntrada(const custos::ContaDoEmpenho& conta);
    // Locks or frees the cost-object input; by default it disables the edit
    // given to UsaObjetoCusto (greyed) and its button.
    virtual void TravaObjetoCusto(bool trava);
    void UsaObjetoCusto(ui::data::DBEdit* edit, ui::SpeedButton* botao);

    // The cost-object statement of the chart: the classic one, else (after
    // verifica_conta_contabil on the row's budget account) the account's own
    // list when it names more than one cost object, else the unified one.
    const char* SqlObjeto(const char* classico, const char* unificado, const char* daConta);
    // The row's cost object, budget account and the owner's company, bound.
    custos::Vinculos VinculosDaLinha();

    // The word searches (global search 2) of the budget account, by the
    // chart's statement with the company bound, and of the cost object, by
    // SqlObjeto's statement with the company and the budget account bound:
    // the code chosen, Null when cancelled.
    core::Variant PesquisaEmpenho(const char* sqlUnificado, const char* sqlClassico);
    core::Variant PesquisaObjeto(const char* classico, const char* unificado, const char* daConta);

    // A search's choice into the row's field (the row put in edit); false when
    // the search was cancelled. `mesmoSomenteLeitura` writes past a read-only
    // field.
    bool PoeEscolhido(const core::Variant& escolhido, const char* campo, bool mesmoSomenteLeitura = false);
    // The description of the row's budget account by the chart's statement;
    // a code it does not find is refused in `edit`.
    core::Variant DescricaoEmpenho(ui::WinControl* edit, const char* sqlUnificado, const char* sqlClassico);

    // F3 clicks the button when it is enabled.
    static void PesquisaComF3(ui::Key Key, ui::SpeedButton* botao);

private:
    custos::DonoCusto* dono_ = nullptr;
    const char* semLinha_ = "";
    std::unique_ptr<db::Query> qContaContabil_;
    ui::data::DBEdit* editObjeto_ = nullptr;
    ui::SpeedButton* botaoObjeto_ = nullptr;
};
