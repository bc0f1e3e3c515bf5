#pragma once
// TF_FiltroGlobal: the filter dialog of the "2" list screens. The user writes a
// criterion (free SQL condition text, helped by the operator buttons) and an
// ordering; the dialog composes the new statement of the list query on the
// list's initial statement, tests it with an always-false condition and
// returns it. The list screen installs it.
#include <memory>
#include <string>
#include <vector>

#include "IFiltroGlobal.h"
#include "C_Filter.h"
#include "db/query.h"
#include "ui/comctrls.h"
#include "ui/stdctrls.h"

class TF_FiltroGlobal : public TFilter, public IFiltroGlobal {
    VELTA_UI_CLASS("TF_FiltroGlobal", TFilter)
public:
    explicit TF_FiltroGlobal(ui::Component* AOwner = nullptr);
    ~TF_FiltroGlobal() override;

    // Public fields.
    db::Query* MTable = nullptr;
    std::string SQL_MAINTABLE;
    std::string CONDICAO_EXTRA;
    std::string StrWhere;
    std::string ResultCommand;
    int ParametersCount = 0;
    std::vector<ParametroFiltro> ParametersValues;

    // Tab "Critério de Seleção".
    ui::PageControl* PageControl1 = nullptr;
    ui::TabSheet* TabCriterio = nullptr;
    ui::Label* Label_CamposWhere = nullptr;
    ui::ListBox* ListFieldWhere = nullptr;
    ui::Label* Label_Criterio = nullptr;
    ui::Memo* MemoWhere = nullptr;
    ui::Button* B_Limpar = nullptr;
    ui::Button* B_Restaurar = nullptr;
    ui::GroupBox* GroupBox_Operadores = nullptr;
    ui::SpeedButton* B_Igual = nullptr;
    ui::SpeedButton* B_Diferente = nullptr;
    ui::SpeedButton* B_Menor = nullptr;
    ui::SpeedButton* B_Maior = nullptr;
    ui::SpeedButton* B_MenorIgual = nullptr;
    ui::SpeedButton* B_MaiorIgual = nullptr;
    ui::SpeedButton* B_Iniciado = nullptr;
    ui::SpeedButton* B_Contendo = nullptr;
    ui::SpeedButton* B_Finalizado = nullptr;
    ui::SpeedButton* B_E = nullptr;
    ui::SpeedButton* B_OU = nullptr;
    ui::SpeedButton* B_AbreParenteses = nullptr;
    ui::SpeedButton* B_FechaParenteses = nullptr;
    ui::SpeedButton* B_Periodo = nullptr;
    // Tab "Classificação".
    ui::TabSheet* TabClassificacao = nullptr;
    ui::Label* Label_CamposOrdem = nullptr;
    ui::ListBox* ListFieldOrder = nullptr;
    ui::Button* B_Adiciona = nullptr;
    ui::Button* B_Remove = nullptr;
    ui::Label* Label_ClassificarPor = nullptr;
    ui::ListBox* ListFieldOrderSelect = nullptr;
    ui::CheckBox* CB_Decrescente = nullptr;
    // The dialog's own query: runs the test statement.
    std::unique_ptr<db::Query> Query1;

    // Composes the filtered statement (see IFiltroGlobal).
    std::string Filtro(db::Query*& MainTable, bool Oculto) override;
    // One comparison fragment for the memo: asks the value, formats it by the
    // type of the selected column; "" when nothing is to be added.
    std::string Expressao(const std::string& titulo, const std::string& operador);
    // One LIKE fragment: 1 starts with, 2 contains, 3 ends with.
    std::string ExpressaoLike(int opcao);

    // Handlers.
    void B_OKClick(ui::Component* Sender) override;
    virtual void B_OperadorClick(ui::Component* Sender);
    virtual void B_PeriodoClick(ui::Component* Sender);
    virtual void B_LimparClick(ui::Component* Sender);
    virtual void B_RestaurarClick(ui::Component* Sender);
    virtual void B_AdicionaClick(ui::Component* Sender);
    virtual void B_RemoveClick(ui::Component* Sender);

    // IFiltroGlobal.
    void SetSQL_MAINTABLE(const std::string& sql) override { SQL_MAINTABLE = sql; }
    void SetCriterio(const std::string& texto) override;
    std::string GetCriterio() const override;
    void SetCONDICAO_EXTRA(const std::string& condicao) override { CONDICAO_EXTRA = condicao; }
    std::string GetCONDICAO_EXTRA() const override { return CONDICAO_EXTRA; }
    void SetOrdenacao(const std::string& commaText) override;
    std::string GetOrdenacao() const override;
    int GetParametersCount() const override { return ParametersCount; }
    std::vector<ParametroFiltro> GetParametersValues() const override { return ParametersValues; }

private:
    ui::SpeedButton* botaoOperador(const std::string& nome, const std::string& caption, const std::string& hint,
                                   int esquerda, int topo);
    void acrescenta(const std::string& peca);
    // The selected column of the criterion tab ("" when none).
    std::string campoSelecionado() const;
    // The value written for the selected column; aborts after a message when
    // the value does not fit the column's type.
    std::string formataValor(const std::string& campo, const std::string& valor);
    // The ordering clause of the statement ("" without ordering).
    std::string ordenacaoSQL();

    std::vector<std::string> campos_;   // field names of the list query
};

// Installs TF_FiltroGlobal as the filter dialog of the "2" list screens.
void InstalaFiltroGlobal();

// Refuses (core::Exception) a criterion that is more than one condition of
// one statement: a statement terminator, a line comment that would swallow
// the rest of the statement, an unterminated quote or comment.
void VerificaCriterioUnico(const std::string& criterio);
