// The bank tabs of the payment-modality screen, built from the tables below:
// each tab has a header with its form-of-payment combo, its payee panels and
// a page control with one page per group of forms (account credit, slips,
// bills with a bar code, taxes, vehicle taxes, PIX ...). The pages hold
// panels stacked from the top, one field or choice each, so that hiding a
// panel closes the gap. Every control is named, bound to its column of the
// modality row and given its caption and its limits here; what the controls
// do is the screen's.
#include <string>
#include <vector>

#include "Construcao.h"
#include "ConfiguraModalidade.h"
#include "ModalidadeBanco.h"
#include "U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "ui/data/dbcontrolgrid.h"
#include "ui/graphics.h"

namespace {

using Itens = std::vector<std::pair<const char*, const char*>>;   // value, caption

// The account of the supplier on a credit page.
struct Conta {
    // Conta holds control names, not account data: credito() gives them to the edits and buttons
    // it builds, and the columns behind them are the same for every bank. The entry of TabBradesco
    // is filled too, because pagFor() reuses credito() for its first page.
    const char* banco;
    const char* busca;
    const char* cadastro;
    const char* agencia;
    const char* digAgencia;
    const char* conta;
    const char* digConta;
    // When false, credito() adds an underscore to the derived label names. The agency label is
    // therefore lblAgFornBB_ on TabBrasil, but plain lblAgFornItau on TabItau, where this is true.
    bool rotulosProprios;   // the labels carry names of their own (lblAgForn<suffix> ...)
};

// The slip page's service-type group (its other names are the tab's BoletoTab).
struct Boleto {
    // The group is built on a panel of its own, below the grid of slip fields. With nullptr,
    // boleto() skips that panel and itensDup is not read.
    const char* servicoDup;  // nullptr: none
    Itens itensDup;
};

// One bank tab.
struct Banco {
    // Key of the entry. MontaTabs compares it with the names in modalidade_banco::Tabs(), and the
    // building methods test it to choose what a bank gets. The match is exact and case-sensitive
    // (TabBrasil but tabSafra), and an entry that matches no tab is passed over silently.
    const char* tab;
    // It must differ between banks, since derived names are keys of the form's controles map:
    // pnlForma with BB gives pnlFormaBB. It need not resemble the tab name: TabBradesco uses
    // PagFor, while Bradesco belongs to TabBradescoCNAB240.
    const char* s;            // suffix of the names derived below
    const char* combo;        // form-of-payment control
    // This decides which column the user's choice is written to. A lookup combo stores the code
    // itself, a plain one stores only the caption.
    bool lookup;              // a lookup combo on MODALIDADE_PAGAMENTO (else a combo on DESCRICAO_MODALIDADE)
    // With nullptr, favorecidos() derives the name from the suffix, as in pnlFavorecidoHSBC.
    const char* favorecido;   // payee panel
    const char* dados;        // payee-data panel (nullptr: the payee panel holds the data too)
    const char* paginas;      // page control of the forms
    // These six names also decide which pages exist, since banco() builds a page only where the
    // name is set. All six are nullptr for TabBradesco because pagFor() builds and names its pages
    // itself.
    const char* credito;      // pages, nullptr when the bank has none
    const char* boleto;
    const char* contas;       // bills with a bar code
    const char* tributo;
    const char* ipva;
    const char* pix;
    Conta conta;
    Boleto slip;
    // The order here is the order in which the panels are created on the page. Each suffix must
    // exist in kPaineisTributo, as an unknown one yields no panel and no message. The list stays
    // empty for tabBanrisul, tabSofisa and TbSSicoob, whose tax page has a fixed layout.
    std::vector<const char*> paineisTributo;   // suffixes of the optional tax panels
    // With nullptr the tax page gets no fixed reference panel; TabItau and TabBradescoCNAB240 list
    // the ReferenciaTributo panel instead. Banks with the fixed tax layout must set both names,
    // because tributo() uses them there without a test.
    const char* referenciaRotulo;              // reference-number label and edit of the tax page
    const char* referenciaEdit;
    // Both names must be set when paineisTributo lists Exercicio: tributo() turns them into
    // std::string, which cannot be built from a null pointer. In tabBanrisul, tabSofisa and
    // TbSSicoob a set label name also selects the fixed tax layout.
    const char* exercicioRotulo;               // exercise label and edit of the tax page
    const char* exercicioEdit;
};

const Itens kTipoPessoa = {{"F", "Física"}, {"J", "Jurídica"}};
// The four key types shared by the PIX pages. The credit page of tabBanrisul copies the list and
// adds a fifth choice, so an entry added here shows up there as well.
const Itens kChave4 = {{"01", "Telefone"}, {"02", "E-mail"}, {"03", "CPF/CNPJ"}, {"04", "Chave Aleatória"}};
const Itens kDup = {{"20", "Pagamento Fornecedor"}, {"98", "Diversos"}, {"22", "Pagamento Tributos"}};

// The table is built on the first call and shared afterwards, so references into it stay valid.
// Entries are filled by position: a field inserted in the middle of Banco shifts the values after
// it, and as neighbouring fields are mostly const char* the compiler may accept the result. Add
// new fields at the end, or revise each entry.
const std::vector<Banco>& Bancos() {
    static const std::vector<Banco> b = {
        {"TabBrasil", "BB", "dbFormaLancamento", false, "pnlFavorecidoBB", "pnlDadosFavorecidoBB", "pgFormaLancBB",
         "TabCreditoCCBB", "TabDupBancariaBB", nullptr, "TabTributoBB", nullptr, nullptr,
         {"dbeCodBancoForn", "psqBancoBB1", "SpeedButton5", "dbAgFornBB", "dbDigAgFornBB", "dbCcFornBB",
          "dbDigCcFornBB", false},
         {"rgTipoServicoDupBB", kDup},
         {"Exercicio", "Parcela", "ReceitaTributo", "OutrasEntidades", "InscricaoEstadual", "DividaAtiva", "FGTS",
          "TipoServicoTributo"},
         nullptr, nullptr, "lblExercicioBB", "dbeExercicioBB"},
        {"TabSantander", "Santander", "dbFormaLancamentoSantander", false, "pnlFavorecidoSantander",
         "pnlDadosFavorecidoSantander", "pgFormaLancSantander", "TabCreditoCCSantander", "TabDupBancariaSantander",
         "TabContasTributosComCodigoBarrasSantander", "TabTributoSantander", "TabIpvaSantander", nullptr,
         {"dbeCodBancoFornSantander", "psqBancoSantander1", "SpeedButton7", "dbAgFornSantander",
          "dbDigAgFornSantander", "dbCcFornSantander", "dbDigCcFornSantander", false},
         {nullptr, {}},
         {"Exercicio", "Parcela", "ReceitaTributo", "OutrasEntidades", "InscricaoEstadual", "DividaAtiva",
          "TipoServicoTributo", "FGTSTributo"},
         "lblReferenciaTributoSantander", "dbeReferenciaTributoSantander", "lblExercicioSantander",
         "dbeExercicioSantander"},
        {"tabBanrisul", "Banrisul", "cmbBanrisulModalidade", true, "PnlBanrisulFavorecido", nullptr, "pgcBanrisul",
         "tabBanrisulContaCorrente", "tabBanrisulTT", "tabBanrisulContasTributosComCodigoBarras",
         "tabBanrisulTributo", nullptr, nullptr,
         {"edtBanrisulBancoFornecedor", "btnBanrisulBancoFornecedor", "SpeedButton11", "edtBanrisulAgencia",
          "edtBanrisulDigitoAgencia", "edtBanrisulConta", "edtBanrisulDigitoConta", false},
         {nullptr, {}},
         {},
         "lblReferenciaBanrisul", "edtReferenciaBanrisul", "LblExercicioBanrisul", "edtExercicioBanrisul"},
        {"TabBradesco", "PagFor", "DBComboBox1", false, nullptr, nullptr, "PageControl2", nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr,
         {"DBEdit19", "SpeedButton2", "SpeedButton31", "DBEdit20", "DBEdit21", "DBEdit22", "DBEdit23", false},
         {nullptr, {}},
         {},
         nullptr, nullptr, nullptr, nullptr},
        {"TabBradescoCNAB240", "Bradesco", "DBCBFormaLancamentoBradesco", false, "pnlFavorecidoBradesco",
         "pnlDadosFavorecidoBradesco", "pgFormaLancBradesco", "TabCreditoCCBradesco", "TabDupBancariaBradesco",
         "TabContasTributosComCodigoBarras", "TabTributoBradesco", "TabIpvaBradeco", "TabPix",
         {"dbeCodBancoFornBradesco", "psqBancoBradesco", "SpeedButton36", "dbAgFornBradesco", "dbDigAgFornBradesco",
          "dbCcFornBradesco", "dbDigCcFornBradesco", true},
         {"rgTipoServicoDupBradesco", kDup},
         {"Exercicio", "OutrasEntidades", "CodigoPagamento", "TipoServicoTributo", "ReferenciaTributo",
          "ReceitaTributo", "Parcela", "InscricaoEstadual", "DividaAtiva", "Honorario"},
         nullptr, nullptr, "lblExercicioBradesco", "dbeExercicioBradesco"},
        {"TabItau", "Itau", "dbFormaLancamentoItau", false, "pnlFavorecidoItau", "pnlDadosFavorecidoItau",
         "pgFormaLancItau", "TabCreditoItau", "TabDupBancariaItau", nullptr, "TabTributoItau", "TabIpvaItau", "tbPIX",
         {"dbeCodBancoFornItau", "psqBancoItau1", "SpeedButton35", "dbAgFornItau", "dbDigAgFornItau", "dbCcFornItau",
          "dbDigCcFornItau", true},
         {"rgTipoServicoDupItau", kDup},
         {"Exercicio", "Parcela", "InscricaoEstadual", "DividaAtiva", "Honorario", "ReceitaTributo",
          "OutrasEntidades", "CodigoPagamento", "ReferenciaTributo", "TipoServicoTributo"},
         nullptr, nullptr, "lblExercicioItau", "dbeExercicioItau"},
        {"TabReal", "Real", "dbFormaLancamentoReal", false, "pnlFavorecidoReal", "pnlDadosFavorecidoReal",
         "pgFormaLancReal", "TabCreditoReal", "TabDupBancariaReal", nullptr, "TabTributoReal", "TabIpvaReal", nullptr,
         {"dbeCodBancoFornReal", "psqBancoReal1", "cadBancoReal", "dbAgFornReal", "dbDigAgFornReal", "dbCcFornReal",
          "dbDigCcFornReal", false},
         {"rgTipoServicoDupReal", kDup},
         {"Exercicio", "Parcela", "ReceitaTributo", "OutrasEntidades", "InscricaoEstadual", "DividaAtiva",
          "TipoServicoTributo", "FGTS"},
         "lblReferenciaTributo", "dbeReferenciaTributo", "lblExercicioReal", "dbeExercicioReal"},
        {"TabHSBC", "HSBC", "DBComboBox2", false, nullptr, nullptr, "PageControl3", "TabSheet1", "TabSheet2",
         nullptr, nullptr, nullptr, nullptr,
         {"DBEdit6", "SpeedButton8", "cadBancoHSBC", "DBEdit7", "DBEdit9", "DBEdit8", "DBEdit10", false},
         {nullptr, {}},
         {},
         nullptr, nullptr, nullptr, nullptr},
        {"TabUnibanco", "Unb", "dbFormaLancamentoUnb", false, "pnlFavorecidoUnb", "pnlDadosFavorecidoUnb",
         "pgFormaLancUnb", "TabCreditoUnb", "TabDupBancariaUnb", nullptr, "TabTributoUnb", nullptr, nullptr,
         {"dbeCodBancoFornUnb", "psqBancoUnb1", "cadBancoUnb", "dbAgFornUnb", "dbDigAgFornUnb", "dbCcFornUnb",
          "dbDigCcFornUnb", false},
         {nullptr, {}},
         {"Exercicio", "ReceitaTributo", "OutrasEntidades", "TipoServicoTributo", "TipoDocumentoTrib", "FGTS",
          "Parcela", "InscricaoEstadual", "DividaAtiva"},
         "lblReferenciaTributoUnb", "dbeReferenciaTributoUnb", "lblExercicioUnb", "dbeExercicioUnb"},
        {"tabSafra", "Safra", "cmbSafraModalidade", true, "PnlSafraFavorecido", nullptr, "pgcSafra",
         "tabSafraContaCorrente", "tabSafraTitulo", nullptr, nullptr, nullptr, nullptr,
         {"edtSafraBancoFornecedor", "btnSafraBancoFornecedor", "btnCadastraBancoSafra", "edtSafraAgencia",
          "edtSafraDigitoAgencia", "edtSafraConta", "edtSafraDigitoConta", false},
         {nullptr, {}},
         {},
         nullptr, nullptr, nullptr, nullptr},
        {"tabSofisa", "Sofisa", "cmbSofisaModalidade", true, "pnlSofisaFavorecido", nullptr, "pgcSofisa",
         "tabSofisaContaCorrente", "tabSofisaTT", "tabSofisaContasTributosComCodigoBarras", "tabSofisaTributo",
         nullptr, "tabSofisaPIX",
         {"edtSofisaBancoFornecedor", "btnSofisaBancoFornecedor", "cadBanco", "edtSofisaAgencia",
          "edtSofisaDigitoAgencia", "edtSofisaConta", "edtSofisaDigitoConta", false},
         {nullptr, {}},
         {},
         "lblReferenciaSofisa", "edtReferenciaSofisa", "LblExercicioSofisa", "edtExercicioSofisa"},
        {"TabCitibank", "Ctb", "dbFormaLancamentoCtb", false, "pnlFavorecidoCtb", "pnlDadosFavorecidoCtb",
         "pgFormaLancCtb", "TabCreditoCCCtb", "TabDupBancariaCtb", nullptr, nullptr, nullptr, nullptr,
         {"dbeCodBancoFornCtb", "psqBancoCtb1", "cadBancoCtb", "dbAgFornCtb", "dbDigAgFornCtb", "dbCcFornCtb",
          "dbDigCcFornCtb", false},
         {nullptr, {}},
         {},
         nullptr, nullptr, nullptr, nullptr},
        {"TbSSicoob", "Sicoob", "DBLkC_ModalidadeSicoob", true, "PnlFavorecidoCPF_CNPJSicoob", nullptr, "pgcSicoob",
         "TbSCreditoCCSicoob", "TbSDupBancariaSicoob", "TbSContasTributosComCodigoBarrasSicoob", "TbSTributoSicoob",
         nullptr, nullptr,
         {"DBEdit156", "SpeedButton29", "cadBancoSicoob", "edtAgenciaSicoob", "edtDigitoAgenciaSicoob",
          "edtContaSicoob", "edtDigitoContaSicoob", false},
         {nullptr, {}},
         {},
         "lblReferenciaSicoob", "DBEdit189", "LblExercicioSicoob", "DBEditExercicioSicoob"},
    };
    return b;
}

// The optional panels of a tax page: label caption, column, edit width, maximum length.
struct PainelTributo {
    // Both the key looked up from paineisTributo and the stem of the control names: Parcela on
    // TabBrasil gives pnlParcelaBB, lblParcelaBB and dbeParcelaBB.
    const char* sufixo;
    const char* caption;
    const char* campo;
    // A tamanho of 0 means that no maximum length is set, as for the amount columns.
    int largura, tamanho;
};
// The order of the rows has no effect on the screen. FGTS and FGTSTributo lead to the same column
// but give different names: the credit page of TabSantander already owns pnlFGTSSantander and
// dbeFGTSSantander, so its tax page needs the second suffix to avoid replacing them in controles.
const PainelTributo kPaineisTributo[] = {
    {"Exercicio", "Exercício", "EXERCICIO", 90, 8},
    {"Parcela", "Nº Parcela / Notificação", "NUMERO_PARCELA_NOTIFICACAO", 110, 13},
    {"ReceitaTributo", "Receita Bruta Acumulada", "VALOR_RECEITA_BRUTA_ACUMULADA", 110, 0},
    {"OutrasEntidades", "Valor Outras Entidades", "VALOR_OUTRAS_ENTIDADES", 110, 0},
    {"InscricaoEstadual", "Inscrição Estadual", "INSCRICAO_ESTADUAL", 130, 14},
    {"DividaAtiva", "Dívida Ativa / Etiqueta", "CODIGO_DIVIDA_ATIVA", 130, 13},
    {"Honorario", "Valor Honorários", "VALOR_HONORARIO", 110, 0},
    {"CodigoPagamento", "Código de Pagamento", "CODIGO_PARAMETRO_PAG_INSS", 70, 6},
    {"ReferenciaTributo", "Nº Referência", "NUMERO_REFERENCIA_TRIBUTO", 150, 17},
    {"TipoServicoTributo", "Tipo de Serviço", "FINALIDADE_DOC", 40, 2},
    {"TipoDocumentoTrib", "Tipo Documento", "TIPO_DOCUMENTO", 40, 2},
    {"FGTS", "Identificador FGTS", "ID_FGTS", 130, 16},
    {"FGTSTributo", "Identificador FGTS", "ID_FGTS", 130, 16},
};

// A 21-high edit placed at 3 ends at 24, which leaves a small margin below it.
const int kLinha = 28;    // height of a one-field panel
// campo() puts its edit at 8 + 170 + 8 = 186. Several hand-built panels write 186 as a literal to
// line up with it, so a change here must be carried over to them.
const int kRotulo = 170;  // width of a panel's label

// Builds the controls of the bank tabs. The small public helpers create one control each, owned by
// the form, and enter it in the form's controles map under its name; the methods per page combine
// them. A second control with the same name would take the first one's place in that map, so names
// must be unique over all tabs and not just within a page.
class Montador {
public:
    // Keeps only a reference to the form and the pointer to the data source of the modality row.
    // Both must outlive the builder, which MontaTabs needs just for the length of one call.
    Montador(TF_Titulo_Pagar_Detalhe_Modalidade& f, db::DataSource* ds) : f_(f), ds_(ds) {}

    // Only the height matters here, since the panel is aligned to the top of its parent. Children
    // are then placed with coordinates relative to the panel, so they move along with it.
    ui::Panel* painel(ui::WinControl* pai, const std::string& nome, int altura) {
        auto* p = construcao::Cria<ui::Panel>(&f_, pai, nome);
        p->setCaption("");
        p->setBevelOuter(ui::BevelCut::None);
        p->setAlign(ui::Align::Top);
        p->setHeight(altura);
        f_.controles[nome] = p;
        return p;
    }
    ui::Label* rotulo(ui::WinControl* pai, const std::string& nome, const std::string& caption, int x, int y,
                      int w) {
        auto* l = construcao::Cria<ui::Label>(&f_, pai, nome, caption);
        l->setBounds(x, y, w, 16);
        f_.controles[nome] = l;
        return l;
    }
    // A null campo leaves the edit unbound, and a tamanho of 0 leaves its length unlimited by this
    // code. Edits made here read and write the modality row, so a control that needs another
    // source must be rebound or built without this helper.
    ui::data::DBEdit* edit(ui::WinControl* pai, const std::string& nome, const char* campo, int x, int y, int w,
                           int tamanho = 0) {
        auto* e = construcao::Cria<ui::data::DBEdit>(&f_, pai, nome);
        e->setTabStop(true);
        if (campo) {
            e->setDataSource(ds_);
            e->setDataField(campo);
        }
        if (tamanho > 0) e->setMaxLength(tamanho);
        e->setBounds(x, y, w, 21);
        f_.controles[nome] = e;
        return e;
    }
    ui::data::DBText* texto(ui::WinControl* pai, const std::string& nome, const char* campo, int x, int y, int w) {
        ui::data::DBText* t = construcao::TextoLigado(&f_, pai, nome, ds_, campo, x, y, w, 16);
        f_.controles[nome] = t;
        return t;
    }
    ui::SpeedButton* botao(ui::WinControl* pai, const std::string& nome, const std::string& caption, int x, int y,
                           int w) {
        auto* b = construcao::Botao(&f_, pai, nome, caption);
        b->setBounds(x, y, w, 21);
        f_.controles[nome] = b;
        return b;
    }
    // With a column it builds a data-bound group whose stored value comes from the first half of
    // each pair. Without one it builds a plain group, drops the values and leaves only the
    // position of the choice to read. colunas must be at least 1, as it divides the number of
    // items.
    ui::RadioGroup* grupo(ui::WinControl* pai, const std::string& nome, const std::string& caption,
                          const char* campo, const Itens& itens, int x, int y, int w, int colunas = 1) {
        ui::RadioGroup* g = nullptr;
        if (campo) {
            auto* d = construcao::Cria<ui::data::DBRadioGroup>(&f_, pai, nome, caption);
            // Captions and values are added side by side, so that position i in one list belongs
            // to position i in the other. Adding to one alone would store the wrong code for the
            // later choices.
            for (const auto& [v, c] : itens) {
                d->items().add(c);
                d->values().add(v);
            }
            d->setDataSource(ds_);
            d->setDataField(campo);
            g = d;
        } else {
            g = construcao::Cria<ui::RadioGroup>(&f_, pai, nome, caption);
            for (const auto& it : itens) g->items().add(it.second);
            // No column will ever set this group, so it starts on the first choice; for the
            // reading groups that is the bar code.
            g->setItemIndex(0);
        }
        g->setColumns(colunas);
        // Division rounded up, so a partly filled last row still counts. Seven items in four
        // columns give (7 + 4 - 1) / 4 = 2 rows and a height of 22 + 2 * 18 = 58. The panel around
        // the group is sized by hand, so adding items may call for a taller one.
        const int linhas = (static_cast<int>(itens.size()) + colunas - 1) / colunas;
        g->setBounds(x, y, w, 22 + linhas * 18);
        f_.controles[nome] = g;
        return g;
    }
    ui::data::DBMemo* memo(ui::WinControl* pai, const std::string& nome, const char* campo, int x, int y, int w,
                           int h, int tamanho = 0) {
        auto* m = construcao::Cria<ui::data::DBMemo>(&f_, pai, nome);
        if (campo) {
            m->setDataSource(ds_);
            m->setDataField(campo);
        }
        if (tamanho > 0) m->setMaxLength(tamanho);
        m->setBounds(x, y, w, h);
        f_.controles[nome] = m;
        return m;
    }
    // The column holds the texts 1 and 0 for ticked and unticked, and code that reads it has to
    // compare with those.
    ui::data::DBCheckBox* caixa(ui::WinControl* pai, const std::string& nome, const std::string& caption,
                                const char* campo, int x, int y, int w) {
        auto* c = construcao::Cria<ui::data::DBCheckBox>(&f_, pai, nome, caption);
        c->setDataSource(ds_);
        c->setDataField(campo);
        c->setValueChecked("1");
        c->setValueUnchecked("0");
        c->setBounds(x, y, w, 19);
        f_.controles[nome] = c;
        return c;
    }
    // A panel of one labelled field.
    ui::Panel* campo(ui::WinControl* pai, const std::string& painelNome, const std::string& rotuloNome,
                     const std::string& caption, const std::string& editNome, const char* coluna, int w,
                     int tamanho = 0) {
        // The panel is returned so that a caller can add more to the same line, as tributo() does
        // with search buttons to the right of the edit.
        ui::Panel* p = painel(pai, painelNome, kLinha);
        rotulo(p, rotuloNome, caption, 8, 6, kRotulo);
        edit(p, editNome, coluna, 8 + kRotulo + 8, 3, w, tamanho);
        return p;
    }
    ui::TabSheet* pagina(ui::PageControl* pc, const std::string& nome, const std::string& caption) {
        ui::TabSheet* t = construcao::Pagina(&f_, pc, nome, caption);
        f_.controles[nome] = t;
        return t;
    }

    void banco(const Banco& b, ui::TabSheet* tab);

private:
    void cabecalho(const Banco& b, ui::TabSheet* tab);
    void favorecidos(const Banco& b, ui::TabSheet* tab);
    void credito(const Banco& b, ui::TabSheet* pg);
    void boleto(const Banco& b, ui::TabSheet* pg);
    void camposBoleto(const Banco& b, ui::TabSheet* pg);
    void contas(const Banco& b, ui::TabSheet* pg);
    void tributo(const Banco& b, ui::TabSheet* pg);
    void ipva(const Banco& b, ui::TabSheet* pg);
    void pix(const Banco& b, ui::TabSheet* pg);
    void pagFor(const Banco& b, ui::PageControl* pc);
    void extrasCredito(const Banco& b, ui::TabSheet* pg);
    // Appends the suffix at the end only. Names that carry the bank in the middle, such as
    // edtBanrisulTributoCodPagamento, are put together where they are needed.
    std::string n(const char* base, const Banco& b) const { return std::string(base) + b.s; }

    TF_Titulo_Pagar_Detalhe_Modalidade& f_;
    // The source of the modality row. The grid of slip fields does not use it, and a few controls
    // are detached from it right after they are made.
    db::DataSource* ds_;
};

// Builds the top of a tab: the form-of-payment combo, the code of the chosen form and the amount.
// TabBradesco and TabSantander then get one more panel each, created before the payee panels
// because banco() calls this method first.
void Montador::cabecalho(const Banco& b, ui::TabSheet* tab) {
    ui::Panel* p = painel(tab, n("pnlForma", b), 34);
    rotulo(p, n("lblForma", b), "Forma de Lançamento", 8, 9, 130);
    // The lookup combo writes the code in MODALIDADE_PAGAMENTO and shows the matching description.
    // This method names the key and list columns but sets no list source.
    if (b.lookup) {
        auto* c = construcao::Cria<ui::data::DBLookupComboBox>(&f_, p, b.combo);
        c->setDataSource(ds_);
        c->setDataField("MODALIDADE_PAGAMENTO");
        c->setKeyField("MODALIDADE_PAGAMENTO");
        c->setListField("DESCRICAO_MODALIDADE");
        c->setBounds(146, 6, 380, 21);   // the longest form's text shows whole
        f_.controles[b.combo] = c;
    } else {
        // The plain combo writes the caption into DESCRICAO_MODALIDADE, so the texts of the
        // ItensForma lists are data as well as display. The code column is not touched by this
        // choice and has to be kept in step elsewhere.
        auto* c = construcao::Cria<ui::data::DBComboBox>(&f_, p, b.combo);
        const std::string t = b.tab;
        // Each tab whose entry has lookup set to false needs a branch here. One without a branch
        // ends in nullptr, and its combo stays empty.
        const std::vector<modalidade_banco::ItemForma>* itens =
            t == "TabBrasil"     ? &modalidade_banco::ItensFormaBancoBrasil()
            : t == "TabReal"     ? &modalidade_banco::ItensFormaReal()
            : t == "TabUnibanco" ? &modalidade_banco::ItensFormaUnibanco()
            : t == "TabBradesco" ? &modalidade_banco::ItensFormaBradescoPagFor()
            : t == "TabHSBC"     ? &modalidade_banco::ItensFormaHSBC()
            : t == "TabItau"     ? &modalidade_banco::ItensFormaItau()
            : t == "TabSantander" ? &modalidade_banco::ItensFormaSantander()
            : t == "TabBradescoCNAB240" ? &modalidade_banco::ItensFormaBradescoCnab240()
            : t == "TabCitibank" ? &modalidade_banco::ItensFormaCitibank()
                                 : nullptr;
        if (itens)
            for (const modalidade_banco::ItemForma& i : *itens) c->items().add(i.caption);
        c->setDataSource(ds_);
        c->setDataField("DESCRICAO_MODALIDADE");
        c->setBounds(146, 6, 380, 21);   // the longest form's text shows whole
        f_.controles[b.combo] = c;
    }
    // Shows the code of the current form and cannot be typed into, so the combo remains the way to
    // choose a form here.
    edit(p, n("edtForma", b), "MODALIDADE_PAGAMENTO", 532, 6, 40, 3)->setReadOnly(true);
    const std::string t = b.tab;
    rotulo(p, n("lblValor", b), "Valor", 580, 9, 40);
    // TabBradesco and TabHSBC have numbered names for the amount edit, the other tabs derive
    // theirs, as in dbeValorBB. The same split between fixed and derived names returns in
    // favorecidos().
    edit(p, t == "TabBradesco" ? std::string("DBEdit1") : t == "TabHSBC" ? std::string("DBEdit3") : n("dbeValor", b),
         "VALOR", 622, 6, 100);
    if (t == "TabBradesco") {
        // The balance-query time of the real-time credit and the TEDs.
        ui::Panel* h = painel(tab, "pnlHoraConsultaSaldo", kLinha);
        rotulo(h, "lblHoraConsultaSaldo", "Hora Consulta Saldo", 8, 6, 130);
        edit(h, "dbeHoraConsultaSaldo", "HORA_CONSULTA_SALDO", 146, 3, 60, 5);
        rotulo(h, "lblInstrucaoPagFor", "Instrução", 220, 6, 70);
        // A plain edit made by hand, because edit() produces data-bound ones. What is typed here
        // does not reach the modality row by itself, and the control has to be entered in
        // controles explicitly.
        auto* e = construcao::Cria<ui::Edit>(&f_, h, "Edit1");
        e->setBounds(296, 3, 300, 21);
        f_.controles["Edit1"] = e;
    }
    if (std::string(b.tab) == "TabSantander") {
        ui::Panel* o = painel(tab, "pnlObservacao", 44);
        rotulo(o, "lblObservacao", "Observação", 8, 4, 100);
        // The title's electronic-payment note: bound to the title once the screen knows it.
        auto* m = memo(o, "dbmObservacaoPagFor", "OBSERVACAO_PAGFOR", 146, 2, 560, 38);
        // memo() has just bound the control to the modality row, so that link is cut again. The
        // column name stays in place, and setting a source is all that is needed to bring the memo
        // to life.
        m->setDataSource(nullptr);
        m->setReadOnly(true);
    }
}

// Builds the payee's name, person type and CNPJ or CPF. Banks with a dados name get two panels, so
// the data can be hidden while the name stays; for the others one panel holds everything and is
// shown or hidden as a whole.
void Montador::favorecidos(const Banco& b, ui::TabSheet* tab) {
    const std::string nome = b.favorecido ? b.favorecido : n("pnlFavorecido", b);
    ui::Panel* p = painel(tab, nome, kLinha);
    rotulo(p, n("lblFavorecido", b), "Favorecido", 8, 6, 130);
    const std::string t = b.tab;
    const std::string nomeFavorecido = t == "TabBradesco"   ? std::string("DBEdit32")
                                       : t == "TabHSBC"     ? std::string("DBEdit4")
                                       : t == "tabBanrisul" ? std::string("edtBanrisulFavorecido")
                                       : t == "tabSafra"    ? std::string("edtSafraFavorecido")
                                       : t == "tabSofisa"   ? std::string("edtSofisaFavorecido")
                                                            : n("dbeFavorecido", b);
    edit(p, nomeFavorecido, "RAZAO_SOCIAL_FAVORECIDO", 146, 3, 400, 40);
    // With no panel of its own the data goes below the name: the payee panel grows to 74, which is
    // 28 for the name line plus the 46 of the separate panel, and y starts at 28. With a separate
    // panel y starts at 0, so the same offsets serve both cases.
    ui::Panel* d = b.dados ? painel(tab, b.dados, 46) : p;
    if (!b.dados) d->setHeight(74);
    const int y = b.dados ? 0 : kLinha;
    grupo(d, n("rgTipoPessoaFavorecido", b), "Tipo Pessoa", "TIPO_PESSOA_FAVORECIDO", kTipoPessoa, 8, y, 200, 2);
    rotulo(d, n("lblCnpjFavorecido", b), "CNPJ/CPF", 220, y + 4, 80);
    // Fourteen characters take a CNPJ without punctuation, and the eleven digits of a CPF fit as
    // well.
    edit(d, t == "TabHSBC" ? std::string("DBEdit5") : n("dbeCnpjFavorecido", b), "CNPJ_CPF_FAVORECIDO", 220, y + 20,
         150, 14);
    // Only this tab asks for the drawer and the payer. Both pairs of name and document share one
    // panel, so they can only be hidden together.
    if (t == "TabItau") {
        ui::Panel* s = painel(tab, "pnlPagadorItau", 50);
        rotulo(s, "lblSacadorItau", "Sacador", 8, 4, 130);
        edit(s, "dbeSacadorItau", "RAZAO_SOCIAL_SACADOR", 8, 22, 260, 40);
        edit(s, "dbeCnpjSacadorItau", "CNPJ_CPF_SACADOR", 272, 22, 120, 14);
        rotulo(s, "lblPagadorItau", "Pagador", 400, 4, 130);
        edit(s, "dbePagadorItau", "RAZAO_SOCIAL_PAGADOR", 400, 22, 200, 40);
        edit(s, "dbeCnpjPagadorItau", "CNPJ_CPF_PAGADOR", 604, 22, 120, 14);
    }
}

// Adds to the credit page what differs between banks, below the account panel. TabBradesco has no
// branch and gets nothing from here; pagFor() adds its document type itself. The same columns hold
// other codes from bank to bank, such as 700 for DOC on TabBrasil and 1 on TabUnibanco, so a
// stored code can only be read together with its bank.
void Montador::extrasCredito(const Banco& b, ui::TabSheet* pg) {
    const std::string t = b.tab;
    if (t == "TabBrasil") {
        ui::Panel* p = painel(pg, "pnlTipoServPagBB", 62);
        grupo(p, "rgTipoServicoBB", "Tipo de Serviço", "FINALIDADE_DOC",
              {{"20", "Pagamento Fornecedor"}, {"30", "Pagamento Salários"}, {"98", "Diversos"}}, 8, 0, 360, 2);
        grupo(p, "rgCamaraCompensacaoBB", "Câmara", "CODIGO_COMPENSACAO", {{"700", "DOC"}, {"018", "TED"}}, 376, 0,
              200, 2);
    } else if (t == "TabSantander") {
        // Each group has a panel to itself on this tab, so that any one of them can be hidden and
        // the rest move up. On TabBrasil and TabReal the two groups share a panel and go together.
        grupo(painel(pg, "pnlTipoContaSantander", 44), "rgTipoContaSantander", "Tipo de Conta", "TIPO_CONTA",
              {{"01", "Conta Corrente"}, {"02", "Conta Poupança"}}, 8, 0, 360, 2);
        grupo(painel(pg, "pnlCamaraCompensacaoSantander", 44), "rgCamaraCompensacaoSantander",
              "Câmara de Compensação", "CODIGO_COMPENSACAO", {{"700", "DOC"}, {"018", "TED"}}, 8, 0, 360, 2);
        campo(pg, "pnlTipoServicoSantander", "lblTipoServicoSantander", "Tipo de Serviço", "dbeTipoServicoSantander",
              "FINALIDADE_DOC", 40, 2);
        campo(pg, "pnlFGTSSantander", "lblFGTSSantander", "Identificador FGTS", "dbeFGTSSantander", "ID_FGTS", 130, 16);
    } else if (t == "TabBradescoCNAB240" || t == "TabItau") {
        const bool itau = t == "TabItau";
        // The service types of these two tabs are shown as bare codes, so value and caption are
        // the same text. The two lists differ, and a code valid for one bank may be absent from
        // the other.
        Itens itens;
        static const char* const vi[] = {"10", "15", "20", "22", "30", "40", "50", "60", "80", "90", "98"};
        static const char* const vb[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09",
                                         "10", "11", "12", "13", "16", "17", "18", "19"};
        if (itau)
            for (const char* v : vi) itens.push_back({v, v});
        else
            for (const char* v : vb) itens.push_back({v, v});
        ui::Panel* p = painel(pg, itau ? "pnlTipoServicoItau" : "pnlTipoServicoBradesco", itau ? 62 : 80);
        // The column counts keep both lists to two rows: 11 codes in 6 columns and 17 codes in 9
        // columns each give a group 58 high, which fits panels of 62 and 80.
        grupo(p, itau ? "rgTipoServicoItau" : "rgTipoServicoBradesco", "Tipo de Serviço", "FINALIDADE_DOC", itens, 8,
              0, 700, itau ? 6 : 9);
    } else if (t == "TabReal") {
        ui::Panel* p = painel(pg, "pnlServicoReal", 62);
        grupo(p, "rgTipoServicoReal", "Tipo de Serviço", "FINALIDADE_DOC",
              {{"20", "Pagamento Fornecedor"}, {"30", "Pagamento Salários"}, {"98", "Diversos"}}, 8, 0, 360, 2);
        grupo(p, "rgCamaraCompensacaoReal", "Câmara", "CODIGO_COMPENSACAO", {{"700", "DOC"}, {"018", "TED"}}, 376, 0,
              200, 2);
    } else if (t == "TabUnibanco") {
        ui::Panel* p = painel(pg, "pnlServicoUnb", 98);
        grupo(p, "rgCamaraCompensacaoUnb", "Câmara de Compensação", "CODIGO_COMPENSACAO",
              {{"1", "DOC"}, {"3", "TED"}, {"8", "TED Especial"}}, 8, 0, 180);
        grupo(p, "rgTipoServicoUnb", "Tipo de Serviço", "FINALIDADE_DOC",
              {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"}, {"6", "6"}, {"7", "7"}, {"8", "8"}}, 196, 0,
              360, 4);
    } else if (t == "TabHSBC") {
        ui::Panel* p = painel(pg, "pnlContaHSBC", 44);
        // The account type is stored with one digit here, while TabSantander writes 01 and 02 to
        // the same column.
        grupo(p, "rgTipoContaHSBC", "Tipo de Conta", "TIPO_CONTA", {{"1", "Conta Corrente"}, {"2", "Conta Poupança"}}, 8,
              0, 260, 2);
        grupo(p, "rgFinalidadeHSBC", "Finalidade", "FINALIDADE_DOC",
              {{"20", "Pagamento Fornecedor"}, {"95", "Tributos Federais"}}, 276, 0, 340, 2);
        ui::Panel* i = painel(pg, "pnlInssHSBC", kLinha);
        rotulo(i, "Label17", "Código de Pagamento INSS", 8, 6, kRotulo);
        edit(i, "DBEdit11", "CODIGO_PARAMETRO_PAG_INSS", 186, 3, 60, 6);
        botao(i, "SpeedButton9", "...", 250, 3, 22);
        texto(i, "DBText4", "DESCRICAO_PARAMETRO_PAG_INSS", 278, 6, 400);
    } else if (t == "TabCitibank") {
        ui::Panel* p = painel(pg, "pnlFilialCCCtb", kLinha);
        rotulo(p, "lblFilialCCCtb", "Filial", 8, 6, kRotulo);
        edit(p, "dbeFilialCitiBank", "CODIGO_FILIAL", 186, 3, 60, 4);
        botao(p, "psqFilialCitiBank", "...", 250, 3, 22);
        // The label starts empty and leaves room beside the search button for the branch found.
        rotulo(p, "lblFilialCitiBank", "", 278, 6, 300);
    } else if (t == "tabBanrisul" || t == "tabSofisa" || t == "TbSSicoob") {
        const std::string camara = t == "tabBanrisul" ? "rgpBanrisulCamaraCompensacao"
                                   : t == "tabSofisa" ? "rgpSofisaCamaraCompensacao"
                                                      : "cxDBRadioGroup28";
        Itens itens = {{"700", "DOC"}, {"018", "TED"}};
        if (t == "tabBanrisul") itens.push_back({"009", "PIX"});
        // A height of 80 fits three choices in one column, 22 + 3 * 18 = 76. That covers the
        // longest group here except for the inner PIX panel of tabBanrisul, which raises the
        // height further down.
        ui::Panel* p = painel(pg, n("pnlCamara", b), 80);
        grupo(p, camara, "Câmara de Compensação", "CODIGO_COMPENSACAO", itens, 8, 0, 180);
        if (t == "tabSofisa")
            grupo(p, "rgSofisaIndicativo", "Indicativo da Forma de Pagamento", "INDICATIVO_FORMA_PAGAMENTO",
                  {{"01", "Débito em Conta Corrente"},
                   {"02", "Débito Empréstimo/Financiamento"},
                   {"03", "Débito Cartão de Crédito"}},
                  196, 0, 300);
        if (t == "tabBanrisul") {
            // Made without painel(), which would align it to the top and stretch it across the
            // parent. This one needs a fixed place to the right of the clearing-house group, and
            // as a separate panel it can be hidden without hiding that group.
            ui::Panel* x = construcao::Cria<ui::Panel>(&f_, p, "pnlBanrisulPix");
            x->setCaption("");
            x->setBevelOuter(ui::BevelCut::None);
            x->setBounds(196, 0, 548, 94);
            f_.controles["pnlBanrisulPix"] = x;
            // Works on a copy, because the PIX pages show kChave4 without the bank-data choice.
            Itens chave = kChave4;
            chave.push_back({"05", "Dados Bancários"});
            grupo(x, "ckb_Banrisul_tipo_chave_pix", "Tipo PIX", "TIPO_CHAVE", chave, 0, 0, 250, 2);
            rotulo(x, "lblBanrisulChavePix", "Chave PIX", 264, 0, 124);
            memo(x, "edt_Banrisul_chave_pix", "CHAVE_PIX", 264, 18, 124, 54, 36);
            grupo(x, "ckb_Banrisul_tipo_conta_pix", "Tipo de Conta", "TIPO_CONTA",
                  {{"01", "Conta Corrente"}, {"02", "Conta Pagamento"}, {"03", "Conta Poupança"}}, 394, 0, 144);
            // The inner panel is 94 high and would be cut off by the 80 set above.
            p->setHeight(96);
        }
        ui::Panel* l = painel(pg, n("pnlFinalidades", b), 50);
        int x = 8;
        // Each row gives the ending of the control names, the column and the caption. The bank's
        // suffix comes before the ending, as in cmbBanrisulFinalidadeDoc.
        const char* const listas[][3] = {{"FinalidadeDoc", "FINALIDADE_DOC", "Finalidade do DOC"},
                                         {"CompTipoServico", "COMP_TIPO_SERVICO", "Complemento do Tipo de Serviço"},
                                         {"FinalidadeTed", "FINALIDADE_TED", "Finalidade da TED"}};
        for (const auto& lista : listas) {
            const char* nome = lista[0];
            const char* campo = lista[1];
            rotulo(l, n("lbl", b) + nome, lista[2], x, 4, 230);
            auto* c = construcao::Cria<ui::data::DBLookupComboBox>(&f_, l, n("cmb", b) + nome);
            c->setDataSource(ds_);
            c->setDataField(campo);
            // The lookup list must offer its key under the same column name as the modality row,
            // since one name serves as data field and key field. No list source or list field is
            // set in this loop.
            c->setKeyField(campo);
            c->setBounds(x, 22, 230, 21);
            f_.controles[n("cmb", b) + nome] = c;
            // Each combo is 230 wide and followed by a gap of 8, so the three start at 8, 246 and
            // 484.
            x += 238;
        }
    } else if (t == "tabSafra") {
        ui::Panel* p = painel(pg, "pnlSafraCamaraCompensacao", 44);
        grupo(p, "rgpSafraCamaraCompensacao", "Câmara de Compensação", "CODIGO_COMPENSACAO",
              {{"01", "DOC"}, {"02", "TED"}, {"03", "CC"}}, 8, 0, 300, 3);
        ui::Panel* q = painel(pg, "pnlSafraOcorrencia", 80);
        // On this tab INDICATIVO_FORMA_PAGAMENTO carries the occurrence, from inclusion to
        // unblocking. On tabSofisa the same column tells how the payment is debited, so 01 means
        // different things in the two banks.
        grupo(q, "rgSafraCodigoOcorrencia", "Ocorrência", "INDICATIVO_FORMA_PAGAMENTO",
              {{"01", "Inclusão"}, {"02", "Alteração"}, {"03", "Exclusão"}, {"04", "Autorização"}, {"05", "Bloqueio"},
               {"06", "Desbloqueio"}},
              8, 0, 300, 2);
        grupo(q, "rgSafraTipoDocumento", "Tipo de Documento", "TIPO_DOCUMENTO",
              {{"DUP", "DUP"}, {"NF", "NF"}, {"REC", "REC"}, {"NFF", "NFF"}, {"BLQ", "BLQ"}, {"OUT", "OUT"}, {"NP", "NP"}},
              316, 0, 300, 4);
    }
}

// Builds the supplier's account panel and then the bank's own additions. It is called by banco()
// and, for TabBradesco, by pagFor(), and it needs every name in b.conta to be set.
void Montador::credito(const Banco& b, ui::TabSheet* pg) {
    const Conta& c = b.conta;
    ui::Panel* p = painel(pg, n("pnlBancoForn", b), 50);
    rotulo(p, n("lblBancoCredito", b), "Banco", 8, 4, 60);
    edit(p, c.banco, "CODIGO_BANCO_FORNECEDOR", 8, 22, 50, 3);
    botao(p, c.busca, "...", 60, 22, 22)->setHint("Pesquisar banco");
    texto(p, n("txtBancoForn", b), "BANCO_CREDITO", 86, 25, 220);
    botao(p, c.cadastro, "Cadastrar Bancos", 310, 22, 110);
    // Adds the underscore for banks whose labels have no name of their own; the position and
    // caption are the same either way.
    auto r = [&](const char* base, const char* caption, int x, int w) {
        rotulo(p, c.rotulosProprios ? n(base, b) : n(base, b) + "_", caption, x, 4, w);
    };
    r("lblAgForn", "Agência", 430, 50);
    edit(p, c.agencia, "CODIGO_AGENCIA_FORNECEDOR", 430, 22, 50, 5);
    r("lblDigAgForn", "Dv", 484, 20);
    edit(p, c.digAgencia, "DIGITO_AGENCIA_FORNECEDOR", 484, 22, 24, 1);
    r("lblContaForn", "Conta Corrente", 514, 100);
    edit(p, c.conta, "CONTA_CORRENTE_FORNECEDOR", 514, 22, 110, 12);
    r("lblDigContaForn", "Dv", 628, 20);
    edit(p, c.digConta, "DIGITO_CONTA_FORNECEDOR", 628, 22, 24, 2);
    extrasCredito(b, pg);
}

// Builds the slip page from top to bottom: bank and bar-code type, the code itself, the grid of
// its fields, then the service type where the bank has one. Most names come from BoletoTab, while
// the columns are fixed here.
void Montador::boleto(const Banco& b, ui::TabSheet* pg) {
    const Boleto& s = b.slip;
    // The result is dereferenced at once, so a bank that gets a slip page must have an entry in
    // modalidade_banco. This includes TabBradesco, whose page is requested by pagFor() although
    // its boleto name is nullptr.
    const modalidade_banco::BoletoTab& nomes = *modalidade_banco::BoletoDoTab(b.tab);
    ui::Panel* p = painel(pg, n("pnlBancoTT", b), 50);
    rotulo(p, n("lblBancoTituloTT", b), "Banco do Boleto", 8, 4, 120);
    edit(p, nomes.banco, "CODIGO_BANCO_FORNECEDOR", 8, 22, 50, 3);
    botao(p, nomes.buscaBanco, "...", 60, 22, 22);
    const std::string t = b.tab;
    // Left empty here; the space beside the search button is for the name of the bank. The label
    // after the bar-code type is made in the same way.
    rotulo(p, nomes.rotuloBanco, "", 86, 25, 180);
    rotulo(p, n("lblTipoCodBarTT", b), "Tipo do Código de Barras", 272, 4, 170);
    edit(p, nomes.tipo, "ID_TIPO_CODBAR", 272, 22, 50, 6);
    if (nomes.buscaTipo) botao(p, nomes.buscaTipo, "...", 324, 22, 22);
    rotulo(p, nomes.rotuloTipo, "", 350, 25, 250);
    ui::Panel* c = painel(pg, n("pnlCodBarTT", b), 66);
    // Not bound to a column: how the code is read only matters while it is being entered. Position
    // 0 is the bar code and 1 the typed line, and the label beside it starts with the caption of
    // position 0.
    grupo(c, nomes.leiaute, "Leitura", nullptr, {{"0", "Código de Barra"}, {"1", "Linha Digitável"}}, 8, 0, 160);
    rotulo(c, nomes.rotuloLeiaute, "Código de Barra", 176, 4, 260);
    // The code is typed or read here and mapped into the row: a plain edit.
    auto* codigo = construcao::Cria<ui::Edit>(&f_, c, nomes.codBarra);
    codigo->setTabStop(true);
    // The typed line of a bank slip has 47 digits and its bar code 44, so this limit admits both
    // kinds of reading.
    codigo->setMaxLength(47);
    codigo->setBounds(176, 22, 380, 21);
    f_.controles[nomes.codBarra] = codigo;
    botao(c, nomes.limpa, "Limpar", 560, 22, 60);
    // The serial reader's state beside the code.
    static const std::pair<const char*, const char*> leitores[] = {
        {"TabBradesco", "lblCodBarBrd"},          {"TabHSBC", "lblCodBarHSBC"},
        {"TabReal", "lblCodBarraReal"},           {"TabUnibanco", "lblCodBarraUnb"},
        {"TabCitibank", "lblCodBarraCtb"},        {"TabItau", "lblCodBarraItau"},
        {"TabSantander", "lblCodBarraSantander"}, {"TbSSicoob", "LblCodBarSicoob"},
        {"tabSofisa", "lblSofisaLeitorCodBarraDesativado"}, {"tabBanrisul", "lblBanrisulLeitorCodBarraDesativado"},
        {"tabSafra", "lblSafraLeitorCodBarraDesativado"},   {"TabBradescoCNAB240", "Label235"},
        {"TabBrasil", "lblCodBarraBB"}};
    // Creates one label, for the row that matches the tab. The names follow no common pattern,
    // which is why they are listed and not derived. A tab absent from the list would get no reader
    // label.
    for (auto [aba, leitor] : leitores)
        if (t == aba) rotulo(c, leitor, "", 626, 25, 100);
    // Called before the service-type panel so that the grid is created directly after the code
    // that fills it.
    camposBoleto(b, pg);
    if (s.servicoDup) {
        ui::Panel* d = painel(pg, n("pnlTipoServicoDup", b), 44);
        grupo(d, s.servicoDup, "Tipo de Serviço", "FINALIDADE_DOC", s.itensDup, 8, 0, 560, 3);
    }
    // The box goes into the code panel made earlier, below the edit, so calling this late does not
    // change its place. It spans 46 to 65 and just fits the panel's height of 66.
    if (t == "TabBrasil") caixa(c, "ckPagFGTSBB", "Pagamento FGTS", "PAGAMENTO_FGTS", 176, 46, 140);
    if (t == "TabReal") caixa(c, "ckPagFGTSReal", "Pagamento FGTS", "PAGAMENTO_FGTS", 176, 46, 140);
    // These groups write to the same columns as the ones on the credit page of this tab. The TT
    // ending keeps both sets apart in controles.
    if (t == "tabSafra") {
        ui::Panel* q = painel(pg, "pnlSafraTT", 80);
        grupo(q, "rgSafraCodigoOcorrenciaTT", "Ocorrência", "INDICATIVO_FORMA_PAGAMENTO",
              {{"01", "Inclusão"}, {"02", "Alteração"}, {"03", "Exclusão"}, {"04", "Autorização"}, {"05", "Bloqueio"},
               {"06", "Desbloqueio"}},
              8, 0, 300, 2);
        grupo(q, "rgSafraTipoDocumentoTT", "Tipo de Documento", "TIPO_DOCUMENTO",
              {{"DUP", "DUP"}, {"NF", "NF"}, {"REC", "REC"}, {"NFF", "NFF"}, {"BLQ", "BLQ"}, {"OUT", "OUT"}, {"NP", "NP"}},
              316, 0, 300, 4);
    }
}

// The grid of the fields the slip's map fills: five lines of caption and value.
void Montador::camposBoleto(const Banco& b, ui::TabSheet* pg) {
    const int linha = 22;
    ui::Panel* p = painel(pg, n("pnlCamposBoleto", b), 5 * linha + 8);
    // The grid repeats one template panel for every record, so two edits are enough for all five
    // lines. It is created directly with the form as its owner, then named, given its parent and
    // registered by hand.
    auto* g = new ui::data::DBCtrlGrid(&f_);
    g->setName(n("grdCamposBoleto", b));
    g->setParent(p);
    g->setBounds(176, 2, 450, 5 * linha + 4);
    g->setRowCount(5);
    g->setPanelHeight(linha);
    // The lines come from the map of the slip's code, so the user may change a value but not add
    // or remove a line.
    g->setAllowInsert(false);
    g->setAllowDelete(false);
    g->panel()->setName(n("pnlLinhaCamposBoleto", b));
    f_.controles[g->name()] = g;
    // Builds an edit on the template panel and gives it a column but no source. The helper edit()
    // would not do, since it ties the control to the modality row and these lines come from the
    // grid's own source.
    auto campo = [&](const std::string& nome, const char* coluna, int x, int w) {
        auto* e = construcao::Cria<ui::data::DBEdit>(&f_, g->panel(), nome);
        e->setDataField(coluna);
        e->setBounds(x, 1, w, 20);
        e->setTabStop(true);
        f_.controles[nome] = e;
        return e;
    };
    // The description only names the field, so it is read-only, skipped by the Tab key and
    // coloured like the background. The Tab key then goes from value to value.
    ui::data::DBEdit* descricao = campo(n("dbeDescricaoCampoBoleto", b), "DESCRICAO_CAMPO", 2, 200);
    descricao->setReadOnly(true);
    descricao->setTabStop(false);
    descricao->setColor(ui::clBtnFace);
    // The name comes from the form's own function, so the code that looks the edit up and the code
    // that creates it cannot drift apart.
    campo(TF_Titulo_Pagar_Detalhe_Modalidade::EditValorCampoBoleto(b.tab), "VALOR_CAMPO", 206, 220);
    // Set last, when the template panel is complete. All slip pages share the form's DS_Grid, so
    // the grids of the different banks show the same records.
    g->setDataSource(f_.DS_Grid);
    rotulo(p, n("lblCamposBoleto", b), "Campos do Código", 8, 4, 160);
}

// Builds the page for bills with a bar code: the code, its typed line in four blocks, the dates
// and the amount. Here the code is bound directly to the row, unlike on the slip page. Each bank
// with this page needs an entry in ContasTab, because the result is dereferenced without a test.
void Montador::contas(const Banco& b, ui::TabSheet* pg) {
    const std::string t = b.tab;
    const modalidade_banco::ContasTab& nomes = *modalidade_banco::ContasDoTab(b.tab);
    ui::Panel* p = painel(pg, n("pnlCodBarCta", b), 66);
    grupo(p, nomes.leiaute, "Leitura", nullptr, {{"0", "Código de Barra"}, {"1", "Linha Digitável"}}, 8, 0, 160);
    rotulo(p, n("lblCodBarCta", b), "Código de Barras", 176, 4, 200);
    edit(p, nomes.codBarra, "CODIGO_BARRA_BOLETO", 176, 22, 380, 44);
    // The two clear buttons are optional, and a bank without a name for one does not get it.
    if (nomes.limpaBarra) botao(p, nomes.limpaBarra, "Limpar", 560, 22, 60);
    const char* leitor = t == "TbSSicoob" ? "LblCodBarCtoSicoob" : t == "TabBradescoCNAB240" ? "Label263"
                                                              : t == "TabSantander"       ? "Label269"
                                                                                          : nullptr;
    if (leitor) rotulo(p, leitor, "", 626, 25, 100);
    ui::Panel* l = painel(pg, n("pnlLinhaCta", b), 50);
    rotulo(l, n("lblLinhaCta", b), "Linha Digitável", 8, 4, 200);
    // Four blocks of 12 digits make up the 48 digits of a bill's typed line. Block i goes to the
    // column ending in i but takes its name from position i - 1, and the edits start at 8, 136,
    // 264 and 392.
    for (int i = 1; i <= 4; ++i) {
        const std::string coluna = "LINHA_DIGITAVEL_BLOCO" + std::to_string(i);
        edit(l, nomes.blocos[i - 1], coluna.c_str(), 8 + (i - 1) * 128, 22, 122, 12);
    }
    if (nomes.limpaBlocos) botao(l, nomes.limpaBlocos, "Limpar", 520, 22, 60);
    ui::Panel* d = painel(pg, n("pnlDatasCta", b), 50);
    rotulo(d, n("lblVencimentoCta", b), "Vencimento", 8, 4, 100);
    edit(d, nomes.vencimento, "DATA_VENCIMENTO_BOLETO", 8, 22, 90, 10);
    rotulo(d, n("lblPagamentoCta", b), "Pagamento", 106, 4, 100);
    edit(d, n("dbePagamentoCta", b), "DATA_PAGAMENTO_BOLETO", 106, 22, 90, 10);
    rotulo(d, n("lblValorCta", b), "Valor", 204, 4, 140);
    // Read-only here, while the edit in the tab's header changes the same VALOR column.
    edit(d, nomes.valor, "VALOR", 204, 22, 110)->setReadOnly(true);
    const char* fgts = t == "TbSSicoob" ? "CkBPgtoFGTSSicoob" : t == "tabSofisa" ? "cxDBCheckBox1"
                                                           : t == "tabBanrisul" ? "cxDBCheckBox2"
                                                                                : nullptr;
    // Three tabs offer the FGTS payment. The tick box sits beside the dates, while the identifier
    // and the seal number have a panel of their own that can be hidden until they are needed.
    if (fgts) {
        caixa(d, fgts, "Pagamento FGTS", "PAGAMENTO_FGTS", 330, 24, 140);
        ui::Panel* g = painel(pg, n("pnlFGTSCta", b), 50);
        rotulo(g, n("lblIdFGTSCta", b), "Identificador FGTS", 8, 4, 140);
        edit(g, n("dbeIdFGTSCta", b), "ID_FGTS", 8, 22, 130, 16);
        rotulo(g, n("lblLacreCta", b), "Lacre Conectividade Social", 146, 4, 180);
        edit(g, n("dbeLacreCta", b), "NUMERO_LACRE_CONECT_SOCIAL", 146, 22, 130, 9);
        edit(g, n("dbeDigLacreCta", b), "DIGITO_LACRE_CONECT_SOCIAL", 280, 22, 30, 2);
    }
}

// Builds the page of taxes without a bar code. The taxpayer's panel is common to the banks; after
// it tabBanrisul, tabSofisa and TbSSicoob get a fixed set of panels and the method returns, while
// the others get those listed in paineisTributo, in that order.
void Montador::tributo(const Banco& b, ui::TabSheet* pg) {
    ui::Panel* f = painel(pg, n("pnlContribuinte", b), 50);
    const std::string t = b.tab;
    rotulo(f, n("lblReceita", b), "Código Receita", 8, 4, 110);
    edit(f, t == "TabUnibanco" ? std::string("dbeCodReceitaUnb") : n("dbeReceita", b), "CODIGO_RECEITA_TRIBUTO", 8, 22,
         70, 6);
    rotulo(f, n("lblTipoContribuinte", b), "Tipo Contribuinte", 126, 4, 120);
    edit(f, n("dbeTipoContribuinte", b), "TIPO_CONTRIBUINTE", 126, 22, 30, 1);
    rotulo(f, n("lblIdContribuinte", b), "Identificação", 254, 4, 110);
    edit(f, n("dbeIdContribuinte", b), "ID_CONTRIBUINTE", 254, 22, 130, 14);
    rotulo(f, n("lblNomeContribuinte", b), "Nome Contribuinte", 392, 4, 140);
    edit(f, n("dbeNomeContribuinte", b), "NOME_CONTRIBUINTE", 392, 22, 300, 40);
    const bool nova = t == "tabBanrisul" || t == "tabSofisa" || t == "TbSSicoob";
    if (b.exercicioRotulo && nova) {
        // Six characters for month and year, such as 032024. The optional panel of the other banks
        // allows eight in the same EXERCICIO column, so the format depends on the bank.
        campo(pg, n("pnlExercicio", b), b.exercicioRotulo, "Exercício (MMAAAA)", b.exercicioEdit, "EXERCICIO", 90, 6);
        ui::Panel* r = painel(pg, n("pnlReferencia", b), kLinha);
        rotulo(r, b.referenciaRotulo, "Nº Referência", 8, 6, 100);
        edit(r, b.referenciaEdit, "NUMERO_REFERENCIA_TRIBUTO", 112, 3, 150, 17);
        const std::string cp = b.s;
        // The names of TbSSicoob follow a different pattern; the other two carry the suffix in the
        // middle, as in edtSofisaTributoCodPagamento.
        const std::string codigo = t == "TbSSicoob" ? std::string("Edt_CodigoPagamentoSicoob")
                                                    : "edt" + cp + "TributoCodPagamento";
        const std::string busca = t == "TbSSicoob" ? std::string("SpBCodigoPagamentoSicoob")
                                                   : "btn" + cp + "TributoCodPagamento";
        rotulo(r, "lblCodigoPagamento" + cp, "Código Pagamento", 272, 6, 120);
        edit(r, codigo, "CODIGO_PARAMETRO_PAG_INSS", 396, 3, 60, 6);
        botao(r, busca, "...", 460, 3, 22);
        texto(r, "txtCodigoPagamento" + cp, "DESCRICAO_PARAMETRO_PAG_INSS", 486, 6, 240);
        campo(pg, n("pnlOutrasEntidades", b), n("lblOutrasEntidades", b), "Valor Outras Entidades",
              n("dbeOutrasEntidades", b), "VALOR_OUTRAS_ENTIDADES", 110);
        ui::Panel* g = painel(pg, n("pnlFGTSTrib", b), 50);
        rotulo(g, n("lblIdFGTSTrib", b), "Identificador FGTS", 8, 4, 140);
        edit(g, n("dbeIdFGTSTrib", b), "ID_FGTS", 8, 22, 130, 16);
        rotulo(g, n("lblLacreTrib", b), "Lacre Conectividade Social", 146, 4, 180);
        edit(g, n("dbeLacreTrib", b), "NUMERO_LACRE_CONECT_SOCIAL", 146, 22, 130, 9);
        edit(g, n("dbeDigLacreTrib", b), "DIGITO_LACRE_CONECT_SOCIAL", 280, 22, 30, 2);
        // Leaves before the optional panels, so a suffix added to paineisTributo of one of these
        // three banks would have no effect.
        return;
    }
    if (b.referenciaRotulo) {
        ui::Panel* r = painel(pg, n("pnlReferenciaFixa", b), kLinha);
        rotulo(r, b.referenciaRotulo, "Nº Referência", 8, 6, kRotulo);
        edit(r, b.referenciaEdit, "NUMERO_REFERENCIA_TRIBUTO", 186, 3, 150, 17);
    }
    // The outer loop follows the bank's list, so that list and not kPaineisTributo sets the order.
    // The inner loop does not stop at a match, and a suffix repeated in kPaineisTributo would be
    // built twice.
    for (const char* suf : b.paineisTributo)
        for (const PainelTributo& pt : kPaineisTributo) {
            if (std::string(pt.sufixo) != suf) continue;
            const bool exercicio = std::string(suf) == "Exercicio";
            const bool documentoUnb = std::string(suf) == "TipoDocumentoTrib" && t == "TabUnibanco";
            ui::Panel* p = campo(pg, "pnl" + std::string(suf) + b.s,
                                 exercicio ? std::string(b.exercicioRotulo) : "lbl" + std::string(suf) + b.s,
                                 pt.caption,
                                 exercicio      ? std::string(b.exercicioEdit)
                                 : documentoUnb ? std::string("dbeTipoDocUnb")
                                                : "dbe" + std::string(suf) + b.s,
                                 pt.campo, pt.largura, pt.tamanho);
            // campo() starts its edit at 186 and this one is 40 wide, ending at 226, so the two
            // buttons fit from 232 on. A larger width in kPaineisTributo would run into them.
            if (documentoUnb) {
                botao(p, "psqTipoDocUnb", "...", 232, 3, 22);
                botao(p, "psqCodPagGPSUnb", "GPS", 258, 3, 40);
            }
            // The edit ends at 186 + 70 = 256, and the button at 262 and the description at 290
            // follow from that width.
            if (std::string(suf) == "CodigoPagamento") {
                botao(p, "psqCodigoPagamento" + std::string(b.s), "...", 262, 3, 22);
                texto(p, "txtCodigoPagamento" + std::string(b.s), "DESCRICAO_PARAMETRO_PAG_INSS", 290, 6, 300);
            }
        }
}

// Builds the vehicle data for the vehicle taxes. EXERCICIO is limited to a four-digit year here,
// though the tax page writes longer values to the same column.
void Montador::ipva(const Banco& b, ui::TabSheet* pg) {
    ui::Panel* p = painel(pg, n("pnlVeiculo", b), 50);
    rotulo(p, n("lblRenavam", b), "Renavam", 8, 4, 90);
    edit(p, n("dbeRenavam", b), "RENAVAM", 8, 22, 110, 11);
    rotulo(p, n("lblPlaca", b), "Placa", 126, 4, 60);
    edit(p, n("dbePlaca", b), "PLACA", 126, 22, 70, 7);
    rotulo(p, n("lblUF", b), "UF", 204, 4, 30);
    edit(p, n("dbeUF", b), "UNIDADE_FEDERATIVA", 204, 22, 30, 2);
    rotulo(p, n("lblMunicipio", b), "Município", 242, 4, 90);
    edit(p, n("dbeMunicipio", b), "CODIGO_MUNICIPIO", 242, 22, 70, 7);
    rotulo(p, n("lblExercicioIpva", b), "Exercício", 320, 4, 70);
    edit(p, n("dbeExercicioIpva", b), "EXERCICIO", 320, 22, 60, 4);
    // This tab also asks for the instalment. It shares its column with the Parcela panel of the
    // tax page, which allows 13 characters where this one allows 2.
    if (std::string(b.tab) == "TabReal")
        campo(pg, "pnlParcelaIpvaReal", "lblParcelaIpvaReal", "Nº Parcela", "dbeParcelaIpvaReal",
              "NUMERO_PARCELA_NOTIFICACAO", 60, 2);
}

// Builds the PIX page in three panels: purpose, key and QR code. tabBanrisul has no such page, as
// its PIX fields are part of the credit page.
void Montador::pix(const Banco& b, ui::TabSheet* pg) {
    const std::string t = b.tab;
    // TabItau and tabSofisa have names of their own, and any other tab falls through to the last
    // set, now used by TabBradescoCNAB240. A further bank with a PIX page needs its own names, or
    // its controls would replace those in controles.
    const char* tipo = t == "TabItau" ? "cxTipoChave" : t == "tabSofisa" ? "ckb_Sofisa_tipo_chave_pix"
                                                                          : "cxDBRG_tipo_chave_pix";
    const char* chave = t == "TabItau" ? "memoChave" : t == "tabSofisa" ? "edt_Sofisa_chave_pix" : "DBM_chave_pix";
    const char* qr = t == "TabItau" ? "memoQRCode" : t == "tabSofisa" ? "edt_sofisa_pix_qrcode" : "DBM_pix_qrcode";
    const char* finalidade = t == "TabItau"     ? "cxDBRG_itau_pix"
                             : t == "tabSofisa" ? "ckb_sofisa_tipo_do_pagamento"
                                                : "cxDBRG_tipo_do_pagamento";
    // The purpose is stored in FINALIDADE_DOC with codes that depend on the bank: salaries are 15
    // on TabItau and 03 on the other tabs.
    const Itens itensFinalidade = t == "TabItau"
                                      ? Itens{{"10", "Crédito em Conta"}, {"15", "Pagamento Salários"}, {"20", "Fornecedores"}}
                                      : Itens{{"01", " Crédito em Conta"}, {"02", "Pagamento de Aluguel"},
                                              {"03", "Pagamento de Salários"}};
    ui::Panel* p = painel(pg, n("pnlPixFinalidade", b), 44);
    grupo(p, finalidade, "Finalidade", "FINALIDADE_DOC", itensFinalidade, 8, 0, 560, 3);
    ui::Panel* c = painel(pg, n("pnlPixChave", b), 84);
    grupo(c, tipo, "Tipo Chave", "TIPO_CHAVE", kChave4, 8, 0, 250, 2);
    rotulo(c, n("lblChavePix", b), "Chave PIX", 266, 4, 100);
    // The limit of 36 is the length of a random key, a UUID written with its hyphens.
    memo(c, chave, "CHAVE_PIX", 266, 22, 300, 40, 36);
    ui::Panel* q = painel(pg, n("pnlPixQRCode", b), 84);
    rotulo(q, n("lblQRCode", b), "QR Code (copia e cola)", 8, 4, 200);
    // No maximum length is passed, because the copy-and-paste text of a PIX QR code varies in
    // size.
    memo(q, qr, "PIX_QRCODE", 8, 22, 700, 56);
}

// Builds the five pages of TabBradesco: account credit, DOC, slips, cheque and DDA. The first and
// third reuse credito() and boleto() with this bank's names, and the rest is specific to this tab.
// Several pages edit the same columns of the one modality row, such as CODIGO_BANCO_FORNECEDOR, so
// a change on one page is a change for the others.
void Montador::pagFor(const Banco& b, ui::PageControl* pc) {
    ui::TabSheet* cc = pagina(pc, "TabSheet_cc", "Crédito em Conta Corrente");
    credito(b, cc);
    campo(cc, "pnlTipoDocumentoPagFor", "lblTipoDocumentoPagFor", "Tipo de Documento", "DBEdit24", "TIPO_DOCUMENTO", 40, 2);
    ui::TabSheet* doc = pagina(pc, "TabSheet_doc", "DOC - Documento de Ordem de Crédito");
    ui::Panel* d = painel(doc, "pnlDocPagFor", 62);
    // CAMPO_LIVRE holds the letter C or D here, while the DDA page uses the same column for free
    // text of up to 25 characters.
    grupo(d, "rgTitularidadePagFor", "Titularidade", "CAMPO_LIVRE",
          {{"C", "C (Outra Titularidade)"}, {"D", "D (Mesma Titularidade)"}}, 8, 0, 200);
    // The title's judicial-deposit purpose and the modality's purpose take the same place.
    // The title's own purpose, bound to the title once the screen knows it.
    dynamic_cast<ui::data::DBRadioGroup*>(
        grupo(d, "rgDocDepositoJudicial", "Finalidade", "FINALIDADE_DOC",
              {{"1", "Crédito em Conta Corrente"}, {"12", "DOC para Depósito Judicial"}}, 216, 0, 230))
        ->setDataSource(nullptr);
    grupo(d, "rgFinalidadePagFor", "Finalidade", "FINALIDADE_DOC",
          {{"1", "Crédito em Conta Corrente"}, {"2", "Pagamento de Aluguel"}, {"3", "Pagamento de Duplicatas"}}, 454,
          0, 270, 2);
    ui::Panel* c = painel(doc, "pnlContaDocPagFor", 62);
    // The codes have two digits and tell individual from joint accounts. The DDA page writes 1 or
    // 2 to the same TIPO_CONTA column, so the two pages do not share a set of values.
    grupo(c, "rgTipoContaDocPagFor", "Tipo de Conta", "TIPO_CONTA",
          {{"01", "Conta Corrente Individual"}, {"02", "Conta Poupança Individual"}, {"03", "Depósito Judicial"},
           {"11", "Conta Corrente Conjunta"}, {"12", "Conta Poupança Conjunta"}, {"13", "Depósito Judicial Conjunto"}},
          8, 0, 600, 3);
    ui::Panel* b26 = painel(doc, "pnlBancoDocPagFor", kLinha);
    rotulo(b26, "lblBancoDocPagFor", "Banco", 8, 6, 60);
    edit(b26, "DBEdit26", "CODIGO_BANCO_FORNECEDOR", 76, 3, 50, 3);
    botao(b26, "SpeedButton3", "...", 130, 3, 22);
    ui::TabSheet* terceiro = pagina(pc, "TabSheet_terceiro", "Títulos de Terceiros");
    boleto(b, terceiro);
    ui::TabSheet* cheque = pagina(pc, "TabSheet_ChequeOp", "Cheque OP");
    campo(cheque, "pnlChequePagFor", "lblChequePagFor", "Instrução", "DBEdit25", "INSTRUCAO", 300, 40);
    ui::TabSheet* dda = pagina(pc, "TabDDA", "Rastreamento de Titulos (DDA)");
    campo(dda, "pnlRastreamento", "lblRastreamento", "Código de Rastreamento", "DBEdit34", "CODIGO_RASTREAMENTO", 200, 25);
    grupo(painel(dda, "pnlTipoContaDDA", 44), "cxDBRadioGroup10", "Tipo de Conta", "TIPO_CONTA",
          {{"1", "Conta Corrente"}, {"2", "Poupança"}}, 8, 0, 260, 2);
    ui::Panel* bd = painel(dda, "pnlBancoDDA", kLinha);
    rotulo(bd, "lblBancoDDA", "Banco do Título", 8, 6, kRotulo);
    edit(bd, "DBEdit115", "CODIGO_BANCO_FORNECEDOR", 186, 3, 50, 3);
    botao(bd, "SpeedButton4", "...", 240, 3, 22);
    ui::Panel* p14 = painel(dda, "Panel14", 50);
    rotulo(p14, "lblMoedaDDA", "Moeda", 8, 4, 60);
    edit(p14, "DBEdit27", "MOEDA", 8, 22, 40, 1);
    rotulo(p14, "lblCampoLivreDDA", "Campo Livre", 56, 4, 100);
    edit(p14, "DBEdit28", "CAMPO_LIVRE", 56, 22, 200, 25);
    rotulo(p14, "lblDigitoDDA", "Dv", 264, 4, 30);
    edit(p14, "DBEdit29", "DIGITO_CODIGO_BARRA", 264, 22, 30, 1);
    rotulo(p14, "lblReconhecimentoDDA", "Reconhecimento da Dívida", 302, 4, 170);
    edit(p14, "DBEdit30", "RECONHECIMENTO_DIVIDA", 302, 22, 40, 1);
    rotulo(p14, "lblMotivoDDA", "Motivo da Alegação", 480, 4, 140);
    edit(p14, "DBEdit31", "CODIGO_MOTIVO_ALEGACAO", 480, 22, 40, 2);
}

// Fills one tab from its table entry. The header and payee panels are created first, then the page
// control, which takes the space they leave and grows when one of them is hidden. Pages are added
// in the order of the calls below.
void Montador::banco(const Banco& b, ui::TabSheet* tab) {
    cabecalho(b, tab);
    favorecidos(b, tab);
    auto* pc = construcao::Cria<ui::PageControl>(&f_, tab, b.paginas);
    pc->setAlign(ui::Align::Client);
    f_.controles[b.paginas] = pc;
    // This tab builds its own set of pages, so the page names in its entry are not looked at.
    if (std::string(b.tab) == "TabBradesco") {
        pagFor(b, pc);
        return;
    }
    const std::string t = b.tab;
    // Selects captions only. It includes tabSafra, which the flag of the same name in tributo()
    // leaves out, as that bank has no tax page.
    const bool nova = t == "tabBanrisul" || t == "tabSafra" || t == "tabSofisa" || t == "TbSSicoob";
    // A null name means the bank lacks the page, and neither the page nor its controls are
    // created. The same test guards the pages that follow.
    if (b.credito) credito(b, pagina(pc, b.credito, nova ? "Crédito em Conta Corrente" : "Crédito em Conta"));
    if (b.boleto)
        boleto(b, pagina(pc, b.boleto, t == "tabBanrisul" ? "Liquidação de Títulos em Carteira de Cobrança"
                                       : t == "tabSafra"  ? "Liquidação de cobrança"
                                                          : "Títulos / Boletos"));
    if (b.contas) contas(b, pagina(pc, b.contas, "Contas e Tributos com Código de Barras"));
    if (b.tributo) tributo(b, pagina(pc, b.tributo, nova ? "Tributo" : "Tributos sem Código de Barras"));
    if (b.ipva) ipva(b, pagina(pc, b.ipva, "IPVA / DPVAT / Licenciamento"));
    if (b.pix) pix(b, pagina(pc, b.pix, "PIX"));
}

} // namespace

// Creates the bank tabs in the order of modalidade_banco::Tabs() and enters each in the tabs map
// before filling it. ds must be the source of the modality row, as nearly all bound controls use
// it. Run it once per form: a second call would create every tab and control again under the same
// names.
void TF_Titulo_Pagar_Detalhe_Modalidade::MontaTabs(db::DataSource* ds) {
    Montador m(*this, ds);
    for (const modalidade_banco::TabBanco& t : modalidade_banco::Tabs()) {
        ui::TabSheet* tab = construcao::Pagina(this, PageControl1, t.nome, t.caption);
        tabs[t.nome] = tab;
        // The table is searched by name, so its order need not follow that of Tabs(). A tab
        // without an entry is still created, but stays empty.
        for (const Banco& b : Bancos())
            if (std::string(b.tab) == t.nome) m.banco(b, tab);
    }
}
