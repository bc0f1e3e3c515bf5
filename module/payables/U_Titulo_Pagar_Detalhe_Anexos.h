#pragma once
// The attachments of a payable title and of the invoices it settles:
// TF_Titulo_Pagar_Detalhe_Anexos ("Título Pagar Detalhe Anexos") edits one
// attachment of the title screen's Q_TituloPagarAnexos (the file chosen and
// its description; the bytes go into the row within the same save);
// TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada lists the attachments of an
// invoice and of its titles; TF_Titulo_Pagar_Vencimentos_Notas_Entrada the
// titles that settle an invoice.
#include <memory>
#include <string>

#include "db/datasource.h"
#include "db/query.h"
#include "framework/C_DetailGrid5.h"
#include "framework/C_Single_Form.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/stdctrls.h"

class TF_Titulo_Pagar_Detalhe;

class TF_Titulo_Pagar_Detalhe_Anexos : public TF_DetailGrid5 {
    VELTA_UI_CLASS("TF_Titulo_Pagar_Detalhe_Anexos", TF_DetailGrid5)
public:
    TF_Titulo_Pagar_Detalhe_Anexos(ui::Component* AOwner, TF_Titulo_Pagar_Detalhe* detalhe);
    ~TF_Titulo_Pagar_Detalhe_Anexos() override;

    ui::Panel* Panel1 = nullptr;
    ui::data::DBEdit* edtArquivo = nullptr;     // NOME_ARQUIVO, read only
    ui::SpeedButton* B_Anexo = nullptr;
    ui::data::DBMemo* edtDescricao = nullptr;   // DESCRICAO
    ui::OpenDialog* OpenDialog1 = nullptr;

    // The full path of the file chosen in this editing; empty when none.
    std::string arquivoAnexado;

    void FormCreate(ui::Component* Sender) override;
    void FormShow(ui::Component* Sender) override;
    void B_NovoClick(ui::Component* Sender) override;
    void B_AnexoClick(ui::Component* Sender);

private:
    // Inside the save, after the row is applied: the chosen file's bytes into ARQUIVO.
    void GravaArquivo(int operacao);
    TF_Titulo_Pagar_Detalhe* detalhe_ = nullptr;
};

extern TF_Titulo_Pagar_Detalhe_Anexos* F_Titulo_Pagar_Detalhe_Anexos;

class TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada : public TF_Single_Form {
    VELTA_UI_CLASS("TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada", TF_Single_Form)
public:
    explicit TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada(ui::Component* AOwner = nullptr);
    ~TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada() override;

    ui::SpeedButton* B_Arquivo = nullptr;   // opens the current row's file
    ui::data::DBGrid* DBGrid1 = nullptr;
    db::Query* Q_NotaEntradaAnexos = nullptr;
    db::DataSource* DS_NotaEntradaAnexos = nullptr;

    // The attachments of the invoice and of its titles.
    void Abre(double sequencialNotaEntrada);
    void B_ArquivoClick(ui::Component* Sender);

private:
    std::unique_ptr<db::Query> q_;
    std::unique_ptr<db::DataSource> ds_;
};

class TF_Titulo_Pagar_Vencimentos_Notas_Entrada : public TF_Single_Form {
    VELTA_UI_CLASS("TF_Titulo_Pagar_Vencimentos_Notas_Entrada", TF_Single_Form)
public:
    explicit TF_Titulo_Pagar_Vencimentos_Notas_Entrada(ui::Component* AOwner = nullptr);
    ~TF_Titulo_Pagar_Vencimentos_Notas_Entrada() override;

    int pb_Sequencial_Nota_Entrada = 0;
    ui::data::DBGrid* DBGrid1 = nullptr;
    db::Query* Q_VencimentosNotaEntrada = nullptr;
    db::DataSource* DS_VencimentosNotaEntrada = nullptr;

    void FormShow(ui::Component* Sender);

private:
    std::unique_ptr<db::Query> q_;
    std::unique_ptr<db::DataSource> ds_;
};

// The attachment `id` read from the title attachments or, for `tipo` "N",
// from the invoice attachments, written to the private folder and opened.
void AbreArquivoAnexo(const std::string& tipo, double id);
