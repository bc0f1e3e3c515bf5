#pragma once
// TF_Titulo_Pagar_Detalhe_Modalidade ("Modalidade de Pagamento"): how one
// payable title is paid electronically. The screen owns no dataset: its data
// controls are bound to the data source the title's detail screen hands it
// and edit that dataset's current modality row in place. One tab per paying
// bank; only the tab of the row's bank is shown.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "C_DetailGrid2.h"
#include "ConfiguraModalidade.h"
#include "LeitorCodBar.h"
#include "MapaCampos.h"
#include "ModalidadeBanco.h"
#include "TelaModalidadeTitulo.h"
#include "core/datetime.h"
#include "db/datasource.h"
#include "db/query.h"
#include "ui/comctrls.h"
#include "ui/data/dbcontrols.h"
#include "ui/stdctrls.h"

namespace Pagar {
struct ChaveFornecedor;
}

// What the screen needs of the title whose modality it edits.
struct TituloDaModalidade {
    long long sequencial = 0;      // SEQUENCIAL_TITULO_PAGAR
    long long fornecedor = 0;      // CODIGO_FORNECEDOR
    long long favorecido = 0;      // CODIGO_FAVORECIDO
    int utilizaDevolucao = 0;
    bool notaEntradaFechada = false;   // the title belongs to a closed incoming invoice
    core::DateTime dataEmissao = 0;    // DATA_EMISSAO: a collection code's earlier due date is not taken
};

class TF_Titulo_Pagar_Detalhe_Modalidade : public TF_DetailGrid2, public TelaModalidadeTitulo {
    VELTA_UI_CLASS("TF_Titulo_Pagar_Detalhe_Modalidade", TF_DetailGrid2)
public:
    // `modalidade` is the detail screen's DS_Titulo_Modalidade.
    TF_Titulo_Pagar_Detalhe_Modalidade(ui::Component* AOwner, db::DataSource* modalidade);
    ~TF_Titulo_Pagar_Detalhe_Modalidade() override;

    void setTitulo(const TituloDaModalidade& t) { titulo_ = t; }
    // The title's columns the payee defaults read (RAZAO_SOCIAL_FORNECEDOR,
    // TIPO_PESSOA_FORNECEDOR, CGC_FORNECEDOR, CODIGO_FAVORECIDO, CGC_FAVORECIDO,
    // RAZAO_FAVORECIDO, the payee's account, CODIGO_EMPRESA_LOCAL).
    void setTituloColunas(const modalidade_banco::Linha& l) { tituloColunas_ = l; }
    // The title's row source (the list's DS_TituloPagar): the Santander tab's
    // electronic-payment note and the PagFor DOC page's judicial-deposit
    // purpose show and edit the title itself.
    void setFonteTitulo(db::DataSource* titulo);

    ui::Panel* PanelBanco = nullptr;
    ui::data::DBEdit* DBEdit2 = nullptr;          // paying bank
    ui::SpeedButton* SpeedButton6 = nullptr;      // paying-bank search
    ui::SpeedButton* btnCadastraBancoPagador = nullptr;      // "Cadastrar Bancos" of the paying bank
    ui::Button* B_Leitor = nullptr;               // the serial reader's settings
    ui::data::DBText* DBTextBancoModalidade = nullptr;
    ui::Button* B_AtualizaCadForn = nullptr;
    ui::PageControl* PageControl1 = nullptr;

    // The bank tabs by name, and every control of the tabs by name.
    std::map<std::string, ui::TabSheet*> tabs;
    std::map<std::string, ui::Control*> controles;
    ui::TabSheet* Tab(const std::string& nome) const { return tabs.at(nome); }
    template <class T> T* Controle(const std::string& nome) const { return dynamic_cast<T*>(controles.at(nome)); }

    // The paying bank's layout; the supplier bank whose default bar-code type
    // was last applied; the form whose field clearing ran last (emptied
    // whenever the bank tab is chosen).
    std::string leiaute_pagfor;
    double NovoCodBanco = 0;
    std::string V_ModalidadePagamento;
    std::string& LeiautePagForBanco = leiaute_pagfor;
    double& BancoTipoCodBarAnterior = NovoCodBanco;
    std::string& ModalidadeAnterior = V_ModalidadePagamento;

    // The bank-slip field grid (DESCRICAO_CAMPO, VALOR_CAMPO, NOME_CAMPO).
    db::Query* Q_Grid = nullptr;
    db::DataSource* DS_Grid = nullptr;
    // The lookup lists of the banks 41, 422, 637 and 756, by :codigo_banco.
    db::Query* Q_ModalidadePagFor = nullptr;
    db::Query* Q_FinalidadeDocPagto = nullptr;
    db::Query* Q_CompTipoServicoPagto = nullptr;
    db::Query* Q_FinalidadeTedPagto = nullptr;

    // The search of a supplier or slip bank: the name narrowed by the typed word.
    static const char* const SQL_BuscaBanco;
    // One row of the bank-slip field grid; its three values travel as bound parameters.
    std::string SQL_Boleto =
        "SELECT :DESCRICAO_CAMPO AS DESCRICAO_CAMPO, :VALOR_CAMPO AS VALOR_CAMPO, :NOME_CAMPO AS NOME_CAMPO FROM DUAL";

    void FormCreate(ui::Component* Sender) override;
    void FormShow(ui::Component* Sender) override;
    // Closing a stored row the user has not touched since the screen showed it
    // (the opening's own defaults aside) drops those defaults without asking.
    void FormClose(ui::Component* Sender, ui::CloseAction& Action) override;
    void Grava() override;
    void B_GravaClick(ui::Component* Sender) override;
    void MostraTabBanco();
    // Arranges the visible bank tab for the row's form of payment.
    void ConfiguraModalidadeBanco();
    void AbreTabelasBanco();
    // Refills the bank-slip field grid from the row's bar-code type.
    void CarregaCamposBoleto();
    // Copies VALOR_CAMPO of the field grid's current row (every row with
    // true) into the modality column its NOME_CAMPO names.
    void SetaValorCampoBoleto(bool todosCampos) override;
    // The modality value edit and description combo that take the focus after
    // a refused value (DBEdit1, DBComboBox1).
    ui::WinControl* EditValorModalidade() override;
    ui::WinControl* EditDescricaoModalidade() override;
    // For the bills page of the row's bank: "B" edits the bar code, any other
    // kind the four typed-line blocks.
    void AlternaLayoutTributo(const std::string& tipo);
    // The ID_TIPO_CODBAR of the bank's default bar-code type, 0 when none.
    double TipoCodBarPadrao(double banco);
    void DBEdit2Exit(ui::Component* Sender);
    void SpeedButton6Click(ui::Component* Sender);
    void CadastraBancosClick(ui::Component* Sender);
    void B_AtualizaCadFornClick(ui::Component* Sender);
    // The Bradesco CNAB 240 key edit's exit: the key's format for its kind,
    // then the key in upper case; also run by the save and the supplier copy.
    void DBM_chave_pixExit(ui::Component* Sender);
    // The key edit of the row's paying bank (41, 237 CNAB 240, 341, 637), nullptr for the others.
    const char* EditChaveDaLinha() const;
    // The save's key check: the focused memo posted, then the row's bank key edit's exit.
    void VerificaChavePixAoGravar();
    // The Citibank branch edit's exit: the branch's name beside it (other banks: nothing).
    void dbeFilialCitiBankExit(ui::Component* Sender);
    // The exit and the search of a credit page's supplier-bank edit, by its name.
    void SaidaBancoCredito(const std::string& edit);
    void BuscaBancoCredito(const std::string& edit);
    void AtualizaBancoFornecedor();

    // ---- The slip pages: field map, field grid, slip bank and bar-code type
    // Applies the field map of the row's bar-code type and the page's layout
    // to the code typed on the row's slip page.
    void SetarCodBarraBoleto();
    // The two code columns of the slip from the code accepted on its page.
    void GravaCodigosBoleto(const std::string& codigo, bool linhaDigitavel);
    // The bank's default bar-code type for a shown slip page with a bank and no type.
    void TomaTipoCodBarPadrao();
    // The exits of the slip bank edit and of the bar-code type edit of the row's page.
    void SaidaBancoBoleto();
    void SaidaTipoCodBar();
    // The searches of the slip bank and of the bank's bar-code types.
    void BuscaBancoBoleto();
    void BuscaTipoCodBar();
    // The Bradesco DDA page's bank exit and the Citibank branch search.
    void DBEdit115Exit(ui::Component* Sender);
    void psqFilialCitiBankClick(ui::Component* Sender);
    // The value edit of a slip page's field grid (nullptr for a tab without slips).
    static const char* EditValorCampoBoleto(std::string_view tab);

    // ---- Codes typed on the slip and bills pages, by the page's tab name
    // The slip code edit's exit (checks; a typed line is mapped at once) and Enter (the map).
    void SaidaCodigoBoleto(const std::string& tab);
    void TeclaCodigoBoleto(const std::string& tab);
    void LeiauteBoletoClick(const std::string& tab);
    // The clear button of a slip page's code edit.
    void LimpaCodigoBoleto(ui::CustomEdit& edit);
    // The save's run of the exit of the row's slip code edit when it holds the focus.
    void SaidaCodigoBoletoFocado();
    // The bills page's bar-code exit and the exit of its block `indice` (0 to 3).
    void SaidaCodBarraContas(const std::string& tab);
    void SaidaBlocoContas(const std::string& tab, int indice);

    // ---- PIX keys, payee and DOC fields, payment codes
    // A key edit's exit, typing and the change of its kind (by the key edit's name).
    void SaidaChavePix(const std::string& edit);
    void TeclaChavePix(const std::string& edit, ui::KeyChar& tecla);
    void TrocaTipoChave(const std::string& edit);
    void CamaraCompensacaoClick();
    void SaidaNomeFavorecido();
    void FinalidadePadraoHSBC();
    // The PagFor DOC page's exits: the kind, the purpose and the balance-query time.
    void SaidaDocPagFor(const std::string& controle);
    void SpeedButton3Click(ui::Component* Sender);
    // An INSS payment-code edit's exit and search (by the edit's name).
    void SaidaCodigoPagamento(const std::string& edit);
    void BuscaCodigoPagamento(const std::string& edit);
    // The Unibanco GPS list into `coluna` (its column `resultado`).
    void BuscaCodigoGPS(const char* edit, const char* coluna, int resultado);

    // ---- The form-of-payment combos and selectors, by the control's name
    void FormaComboChange(const std::string& combo);
    void FormaLancamentoChange(const std::string& seletor);

    // ---- The serial bar-code reader
    std::unique_ptr<io::SerialPort> ComPortLeitor;
    io::PacketFramer ComDataPacketLeitor;
    Pagar::ConfiguracaoLeitor ConfiguracaoLeitor;
    // (Re)opens the reader with the workstation's settings (on every show).
    void AbreLeitorCodBar();
    void ComDataPacketLeitorPacket(const std::string& pacote);
    void B_LeitorClick(ui::Component* Sender);
    // The labels that tell the reader's state.
    static const std::vector<const char*>& RotulosLeitor();

private:
    void AbrePortaLeitor();
    void FechaPortaLeitor();
    void LeLeitor();
    void LeitorMudou(bool ligado);
    void LigaEventosLeitor();
    void DesligaLeitor();
    int descritorLeitor_ = -1;
    bool EscolhaDoUsuario(const ui::ComboBox& c) const;
    void LigaEventosFormas();
    int PosicaoTipoChave(const std::string& edit) const;
    void LigaEventosPix();
    void AplicaCodBarraContas(const std::string& tab, const std::string& codigo);
    void LigaEventosCodigos();
    const modalidade_banco::BoletoTab* BoletoDaLinha() const;
    std::vector<Pagar::CampoMapa> MapaBoleto(int leiaute) const;
    int LeiauteBoleto(const modalidade_banco::BoletoTab& b) const;
    void LigaEventosBoleto();
    db::DataSet& Linha() const;
    void MontaTabs(db::DataSource* ds);
    void LigaEventos();
    modalidade_banco::Estado EstadoDaLinha() const;
    void Aplica(const modalidade_banco::Configuracao& c);
    void Passo(const std::string& passo);
    void PadroesDoFavorecido();
    void SaidaBancoFornecedor(const char* edit);

    bool Visivel(const std::string& nome) const;
    ui::Control* Achado(const std::string& nome) const;
    TituloDaModalidade titulo_;
    modalidade_banco::Linha tituloColunas_;
    // The paying bank and form for which the bank's field clearing last ran
    // (none since the screen was shown).
    std::optional<std::pair<long long, std::string>> ultimaLimpeza_;
    // The row's values as the opening left them.
    std::vector<std::string> ValoresDaLinha() const;
    std::vector<std::string> valoresAbertura_;
    std::vector<db::DataSource*> fontes_;   // the lookup lists' data sources
    // A title of a closed invoice switches the controls off for its showing;
    // the next showing puts back what they were (the screen serves every
    // title of the session).
    struct EstadoControle {
        ui::Control* controle;
        bool habilitado;
        bool somenteLeitura;
    };
    std::vector<EstadoControle> antesDoTravamento_;
    void TravaNotaFechada();
    void DestravaNotaFechada();
    // The PIX key registered for the title's supplier (empty when it cannot be read).
    Pagar::ChaveFornecedor ChaveDoFornecedor() const;
};

extern TF_Titulo_Pagar_Detalhe_Modalidade* F_Titulo_Pagar_Detalhe_Modalidade;
