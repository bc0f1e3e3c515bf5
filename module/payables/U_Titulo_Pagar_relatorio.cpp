// The listing of the payable-title list: the state boxes and the company in
// the header, one line per title and the totals of the four values.
#include "U_Titulo_Pagar.h"

#include "U_Preview.h"
#include "framework/CamposLinha.h"
#include "core/format.h"
#include "db/field.h"
#include "report/dataset_source.h"
#include "report/model.h"
#include "routines/Funcoes.h"
#include "ui/application.h"

namespace {

// One entry sets a column in up to three bands: its heading, its field in the detail line and,
// when valor is true, its sum in the summary. Left edges are not stored; they follow from the
// widths.
struct ColunaListagem {
    const char* titulo;
    const char* campo;
    double largura;
    bool valor;
};
// The order here is the print order. Exactly four entries have valor set, and the totals and their
// labels are handled as four; another value column needs those arrays and loops widened too.
const ColunaListagem kListagem[] = {
    {"Emp.", "CODIGO_EMPRESA", 30, false},       {"Chave", "SEQUENCIAL_TITULO_PAGAR", 44, false},
    {"Esp.", "CODIGO_ESPECIE", 32, false},        {"Número", "NUMERO_TITULO", 62, false},
    {"Favorecido", "RAZAO_SOCIAL_FORNECEDOR", 150, false}, {"Emissão", "DATA_EMISSAO", 58, false},
    {"Vencimento", "DATA_VENCIMENTO", 58, false}, {"Vr. Original", "VALOR", 62, true},
    {"Vr. Aberto", "VALOR_ABERTO", 62, true},     {"Vr. Atualizado", "VALOR_ATUALIZADO", 70, true},
    {"Vr.Pago", "VALOR_PAGO", 62, true},
};

std::string marca(bool marcado, const char* texto) { return std::string(marcado ? "[X] " : "[  ] ") + texto; }

} // namespace

// Builds the fixed layout and keeps pointers to the parts whose content changes. PreparaRelatorio
// writes through them, so it can only run after this method. The parts belong to the report and
// live as long as relatorio_.
void TF_Titulo_Pagar::MontaRelatorio() {
    fonteRelatorio_ = std::make_unique<report::DataSetSource>(*Q_TituloPagar);
    relatorio_ = std::make_unique<report::Report>();
    ppRelatorio = relatorio_.get();
    report::Report& r = *ppRelatorio;
    r.title = "Listagem de Títulos a Pagar";
    r.page.paper = report::PaperSize::A4;
    r.page.orientation = report::Orientation::Portrait;
    r.page.leftMargin = r.page.rightMargin = r.page.topMargin = r.page.bottomMargin = 6.35;
    r.device = report::OutputDevice::Screen;
    // The report gets a plain pointer, so fonteRelatorio_ has to live as long as the report is
    // used.
    r.dataSet = fonteRelatorio_.get();
    const double largura = r.bandWidth();

    report::Band& cabecalho = r.pageHeader();
    cabecalho.height = 70;
    auto& titulo = cabecalho.add<report::Label>("ppTitulo");
    titulo.caption = "Listagem de Títulos a Pagar";
    titulo.font.size = 12;
    titulo.font.bold = true;
    titulo.alignment = report::Alignment::Center;
    titulo.alignToBand = true;
    titulo.width = largura;
    titulo.height = 20;
    const char* nomes[] = {"ppCheckAbertos", "ppCheckLiquidados", "ppCheckVencidos", "ppCheckPagFor"};
    for (int i = 0; i < 4; ++i) {
        auto& l = cabecalho.add<report::Label>(nomes[i]);
        l.left = i * 90.0;
        l.top = 28;
        l.width = 86;
        // The index ties each label to its box: PreparaRelatorio fills 0 to 3 in the same order as
        // the names above. The labels stand at 0, 90, 180 and 270, each 86 wide.
        marcas_[i] = &l;
    }
    ppLogotipo_ = &cabecalho.add<report::Image>("ppLogotipo");
    ppLogotipo_->left = largura - 90;
    ppLogotipo_->width = 90;
    ppLogotipo_->height = 40;
    auto& rotulo = cabecalho.add<report::Label>("ppLabelEmpresa");
    rotulo.caption = "Empresa:";
    rotulo.font.bold = true;
    rotulo.top = 48;
    rotulo.width = 56;
    ppEmpresa_ = &cabecalho.add<report::Label>("ppEmpresa");
    ppEmpresa_->left = 60;
    ppEmpresa_->top = 48;
    ppEmpresa_->width = 400;

    report::Band& titulos = r.columnHeader();
    titulos.height = 18;
    report::Band& detalhe = r.detail();
    detalhe.height = 15;
    report::Band& resumo = r.summary();
    resumo.height = 20;
    auto& total = resumo.add<report::Label>("ppTotal");
    total.caption = "Total";
    total.font.bold = true;
    int n = 0;
    double esquerda = 0;
    for (const ColunaListagem& c : kListagem) {
        auto& l = titulos.add<report::Label>(std::string("ppCol") + c.campo);
        l.caption = c.titulo;
        l.left = esquerda;
        l.width = c.largura;
        l.font.bold = true;
        auto& t = detalhe.add<report::DBText>(std::string("ppDB") + c.campo);
        t.field = c.campo;
        t.left = esquerda;
        t.width = c.largura;
        t.height = 14;
        t.font.size = 7;
        if (c.valor) {
            t.displayFormat = "##,##0.00";
            t.alignment = report::Alignment::Right;
            l.alignment = report::Alignment::Right;
            auto& s = resumo.add<report::Label>(std::string("ppSoma") + c.campo);
            s.left = esquerda;
            s.width = c.largura;
            s.alignment = report::Alignment::Right;
            s.font.bold = true;
            // n advances for value columns only, so the sums lie in the order in which
            // PreparaRelatorio adds up the totals.
            somas_[n++] = &s;
        } else if (std::string(c.campo).rfind("DATA_", 0) == 0) {
            // A column counts as a date by its name: rfind with position 0 matches only a name
            // that begins with DATA_.
            t.displayFormat = "dd/mm/yyyy";
        }
        // A gap of 2 separates the columns, so the first three start at 0, 32 and 78, and the last
        // ends at 710.
        esquerda += c.largura + 2;
    }

    report::Band& rodape = r.pageFooter();
    rodape.height = 20;
    auto& sistema = rodape.add<report::Label>("ppSistema");
    sistema.caption = "VELTA - Sistemas Corporativos";
    sistema.width = 200;
    ppEmissao_ = &rodape.add<report::Label>("ppEmissao");
    ppEmissao_->left = 210;
    ppEmissao_->width = 180;
    auto& pagina = rodape.add<report::SysData>("ppPagina");
    pagina.data = report::SystemData::PageNumber;
    pagina.left = 400;
    pagina.width = 60;
    ppUsuario_ = &rodape.add<report::Label>("ppUsuario");
    ppUsuario_->left = 470;
    ppUsuario_->width = largura - 470;
    ppUsuario_->alignment = report::Alignment::Right;
}

// Refreshes everything that depends on the moment of printing: the boxes, company, user, time and
// totals. It has to run before each output, or the listing shows the state of the previous one.
void TF_Titulo_Pagar::PreparaRelatorio() {
    if (!logotipoLido_) {
        // Set before the attempt, so a logo that fails is not tried again at every print. A logo
        // changed later is not picked up by this form.
        logotipoLido_ = true;
        try {
            if (auto logo = Funcoes::LogotipoEmpresa(); logo && !logo->empty()) ppLogotipo_->setPicture(logo->data);
        } catch (...) {
            // a logo that cannot be read or drawn leaves the place empty
            ppLogotipo_->clear();
        }
    }
    marcas_[0]->caption = marca(CheckBox1->checked(), "Abertos");
    marcas_[1]->caption = marca(CheckBox2->checked(), "Liquidados");
    marcas_[2]->caption = marca(CheckBox3->checked(), "Vencidos");
    marcas_[3]->caption = marca(CheckBox4->checked(), "PagFor");
    ppEmpresa_->caption = Combo_Empresa->text();
    ppEmissao_->caption = "Emissão: " + core::formatDateTime("mm/dd/yyyy h:nn:ss", core::Clock::now());
    ppUsuario_->caption = "Usuário: " + Funcoes::UsuarioAtual();

    double total[4] = {0, 0, 0, 0};
    db::Query& q = *Q_TituloPagar;
    // A closed list prints totals of zero instead of failing.
    if (q.active()) {
        // The loop moves the cursor through the whole list, so the user's row is remembered and
        // restored, and the controls are detached so that the grid does not follow.
        const db::Bookmark marcaLinha = q.bookmark();
        q.disableControls();
        for (q.first(); !q.eof(); q.next()) {
            int i = 0;
            for (const ColunaListagem& c : kListagem) {
                if (!c.valor) continue;
                // i restarts for each row and counts value columns only. Two titles of 300 and 150
                // leave 450 in total[0], the slot of VALOR.
                total[i++] += campos::numero(q, c.campo);
            }
        }
        // The bookmark may not be usable, for example when the list has no rows.
        if (q.bookmarkValid(marcaLinha)) q.gotoBookmark(marcaLinha);
        q.enableControls();
    }
    for (int i = 0; i < 4; ++i) somas_[i]->caption = core::formatFloat("##,##0.00", total[i]);
}

void TF_Titulo_Pagar::B_PrintClick(ui::Component*) {
    PreparaRelatorio();
    // The report walks the same dataset the grid shows, so the controls stay detached while the
    // preview is open. Each way out has to attach them again, or the grid would stop following the
    // list.
    Q_TituloPagar->disableControls();
    TF_Preview* preview = nullptr;
    try {
        preview = ui::make<TF_Preview>(&ui::application());
        preview->Execute(*ppRelatorio);
    } catch (...) {
        // preview is still null when creating the form is what failed.
        if (preview) preview->free();
        Q_TituloPagar->enableControls();
        throw;
    }
    preview->free();
    Q_TituloPagar->enableControls();
}
