// The six receipt layouts, A4 portrait. B to F print one receipt per row of
// Q_Recibo (a creditor with its settled flag), A one per selected title. The
// printables of a receipt are lines of text filled before each print from the
// current row; a layout with two copies repeats them one block below.
#include <memory>

#include "U_Titulo_Pagar_DataPagamento.h"
#include "framework/CamposLinha.h"
#include "core/format.h"
#include "db/field.h"
#include "payables/Extenso.h"
#include "report/dataset_source.h"
#include "report/model.h"
#include "core/utf.h"
#include "routines/Funcoes.h"

namespace {

using Pagar::LayoutRecibo;

// The part after the semicolon formats negative amounts with a leading minus. Zero uses the first
// part and prints with two decimals, not as a blank.
constexpr const char* kFormatoValor = "#,0.00;-#,0.00";
// Height of one line of text; taller boxes are given as multiples of it.
constexpr double kLinha = 14;

// Returns the number alone; callers put the currency sign before it.
std::string valor(double v) { return core::formatFloat(kFormatoValor, v); }
// A date of the row in Portuguese words; empty without one.
std::string dataExtenso(const db::DataSet& d, const char* campo) {
    const auto data = campos::data(d, campo);
    return data ? Pagar::DataPorExtenso(*data) : std::string();
}

// The lines of one copy, placed from the top of its block.
struct Bloco {
    // The labels belong to the band. A Bloco is only a cursor used while the layout is built, and
    // nothing keeps it afterwards.
    report::Band& banda;
    // Tells the copies apart in the label names: _1 and _2 in layouts B to F, empty in layout A.
    // The filling methods build the same names to find the labels again.
    std::string sufixo;
    // Distance from the top of the band where the next label goes; only desce changes it.
    double topo;
    double largura;
    // Adds a label without moving down, so several calls in a row share one line. The caller then
    // calls desce, normally with the height it used here.
    report::Label& linha(const std::string& nome, double altura = kLinha, double esquerda = 0, double larg = 0,
                         bool negrito = false, double tamanho = 8) {
        auto& l = banda.add<report::Label>("rb" + nome + sufixo);
        l.left = esquerda;
        l.top = topo;
        // A width of 0 means up to the right edge: with esquerda at 320 the label gets largura -
        // 320.
        l.width = larg > 0 ? larg : largura - esquerda;
        l.height = altura;
        l.font.bold = negrito;
        l.font.size = tamanho;
        return l;
    }
    void desce(double altura = kLinha) { topo += altura; }
};

// Null both when no printable has the name and when the one found is not a label.
report::Label* rotulo(report::Report& r, const std::string& nome) {
    return dynamic_cast<report::Label*>(r.find(nome));
}
// A name the layout lacks is passed over. PreencheRecibo depends on this: it writes the due date
// for every layout, though only E has a label for it.
void escreve(report::Report& r, const std::string& nome, const std::string& caption) {
    if (auto* l = rotulo(r, nome)) l->caption = caption;
}

// Turns the enum into a name such as LAYOUT_C by using its number as an index, so LayoutRecibo has
// to run from A to F starting at 0.
int vias(LayoutRecibo l) { return Pagar::LayoutDoRecibo(std::string("LAYOUT_") + "ABCDEF"[static_cast<int>(l)]).vias; }

// Lines of text the box of the forms of payment holds: C lists the first
// four; D, with one copy, has the room of a page; F the room two copies leave.
int linhasFormas(LayoutRecibo l) { return l == LayoutRecibo::C ? 4 : l == LayoutRecibo::D ? 24 : 6; }

} // namespace

// Runs before each print and looks through the detail and page header bands for images whose name
// starts with rbLogo. Images already tried are remembered in logosTentados_, so later prints pass
// over them.
void TF_Titulo_Pagar_DataPagamento::CarregaLogotipos(report::Report& r) {
    // Each logo image is loaded once: the first print reads the company's logo
    // into every image of the layout; a failure leaves them empty.
    std::shared_ptr<const core::Bytes> figura;
    // Set even when reading fails, so one call asks for the company's logo at most once, however
    // many images it fills.
    bool lida = false;
    for (const report::Band* banda : {r.findBand(report::BandKind::Detail), r.findBand(report::BandKind::PageHeader)}) {
        if (!banda) continue;
        for (const auto& p : banda->printables()) {
            auto* img = dynamic_cast<report::Image*>(p.get());
            if (!img || img->name.rfind("rbLogo", 0) != 0 || img->hasPicture() || logosTentados_.count(img)) continue;
            // Marked before the attempt, so that an image whose logo is missing or unreadable is
            // not tried again at every print.
            logosTentados_.insert(img);
            if (!lida) {
                lida = true;
                // An error while reading the logo must not stop the receipt, so it is dropped and
                // the images stay empty.
                try {
                    if (auto l = Funcoes::LogotipoEmpresa()) figura = std::make_shared<const core::Bytes>(l->data.begin(), l->data.end());
                } catch (...) {
                    figura.reset();
                }
            }
            if (!figura) continue;
            try {
                img->setPicture(*figura);
            } catch (...) {
                // Removes whatever a failed load may have left, so that the image prints empty.
                img->clear();
            }
        }
    }
}

// Lays out the labels with their fixed captions only; the texts that vary are written at print
// time by PreencheRecibo. The report's callbacks keep this form's pointer, so the form has to
// outlive the report.
std::unique_ptr<report::Report> TF_Titulo_Pagar_DataPagamento::MontaRecibo(LayoutRecibo layout) {
    // Created once and kept by the form, because the report stores only a plain pointer to it.
    if (!fonteRecibo_) fonteRecibo_ = std::make_unique<report::DataSetSource>(*Q_Recibo);
    auto r = std::make_unique<report::Report>();
    r->title = "Recibo";
    r->page.paper = report::PaperSize::A4;
    r->page.orientation = report::Orientation::Portrait;
    r->dataSet = fonteRecibo_.get();
    // With no creditor selected nothing is printed, not even a blank receipt.
    r->printIfEmpty = false;
    const double largura = r->bandWidth();
    const bool f = layout == LayoutRecibo::F;
    // C and D take their total and payment forms from the payment history, which PreencheRecibo
    // tests with the same condition.
    const bool cd = layout == LayoutRecibo::C || layout == LayoutRecibo::D;

    report::Group& g = r->addGroup("grCredor");
    // Receipts are grouped by creditor, and only F starts a new page for each.
    g.fields = {"CODIGO_CREDOR"};
    g.newPage = f;

    report::Band& detalhe = r->detail();
    const int n = vias(layout);
    // The second copy starts below the first one's last line.
    constexpr double kEntreVias = 8;
    // Still 0 in the first pass, where v is 0 as well and the block starts at the top. Its final
    // height is then known and places the second copy.
    double altoBloco = 0;
    for (int v = 0; v < n; ++v) {
        // Copies are numbered from 1 in the names, matching the loop in PreencheRecibo.
        Bloco b{detalhe, "_" + std::to_string(v + 1), v * (altoBloco + kEntreVias), largura};
        // The name has to start with rbLogo, or CarregaLogotipos would not find the image.
        auto& logo = detalhe.add<report::Image>("rbLogo" + b.sufixo);
        logo.left = 0;
        logo.top = b.topo;
        logo.width = 90;
        logo.height = 40;
        logo.fit = report::ImageFit::KeepAspect;
        // Starts at 100 to stay clear of the logo, which is 90 wide.
        b.linha("Titulo", 22, 100, 200, true, 16).caption = " Recibo";
        b.linha("Via", kLinha, 320, 80, true).caption = v == 0 ? "1ª Via" : "2ª Via";
        b.linha("ValorRecebidoRotulo", kLinha, 520, 0, true).caption = "Valor Recebido";
        b.desce(18);
        b.linha("Valor", kLinha, 520, 0, true, 10);
        // With the 18 before it this comes to 46, which takes the company lines below the 40-high
        // logo.
        b.desce(28);
        b.linha("Empresa", kLinha, 0, 0, true);
        b.desce();
        b.linha("Filial");
        b.desce();
        b.linha("Cidade");
        b.desce();
        // Shares its line with the CNPJ: 300 wide from the left, the other starting at 320, and a
        // single desce after both.
        b.linha("Inscricao", kLinha, 0, 300);
        b.linha("Cnpj", kLinha, 320, 0);
        b.desce();
        b.linha("Fone");
        b.desce(22);
        // Two lines high and wrapped, since the sentence ends with a company name of unknown
        // length.
        b.linha("Declaro", kLinha * 2).wordWrap = true;
        b.desce(kLinha * 2);
        b.linha("Importancia", kLinha, 0, 0, true);
        b.desce();
        b.linha("Extenso", kLinha * 2).wordWrap = true;
        b.desce(kLinha * 2);
        b.linha("Referente");
        b.desce();
        b.linha("Titulos", kLinha * 2).wordWrap = true;
        b.desce(kLinha * 2);
        b.linha("Emissao", kLinha * 2).wordWrap = true;
        b.desce(kLinha * 2);
        // Only E gets this label, which makes its block 28 taller than B's.
        if (layout == LayoutRecibo::E) {
            b.linha("Vencimento", kLinha * 2).wordWrap = true;
            b.desce(kLinha * 2);
        }
        if (f) {
            b.linha("Observacao", kLinha * 2).wordWrap = true;
            b.desce(kLinha * 2);
        }
        if (f || cd) {
            b.linha("FormasRotulo", kLinha, 0, 0, true).caption =
                f ? "Através das formas de Pagamento:" : "Através das formas de pagamento:";
            b.desce();
            // The height follows linhasFormas, the same limit PreencheRecibo uses for F when it
            // reads the rows, so box and text have to change together.
            auto& formas = b.linha("Formas", kLinha * linhasFormas(layout));
            formas.font.size = 7;
            b.desce(kLinha * linhasFormas(layout));
        }
        if (layout == LayoutRecibo::C) {
            b.linha("ObservacoesRotulo", kLinha, 0, 0, true).caption = "Observações:";
            b.desce();
            auto& obs = b.linha("Observacoes", kLinha * 4);
            obs.font.size = 7;
            b.desce(kLinha * 4);
        }
        b.desce(4);
        b.linha("Fechamento", kLinha * 2).wordWrap = true;
        b.desce(kLinha * 2);
        b.linha("Local");
        b.desce(26);
        b.linha("Assinatura", kLinha, 300, 200).caption = "Assinatura";
        b.desce();
        b.linha("Nome");
        b.desce();
        b.linha("Endereco");
        b.desce();
        b.linha("CidadeCredor", kLinha, 0, 300);
        b.linha("Documento", kLinha, 320, 0);
        b.desce();
        // Taken only from the first copy. For F it comes to 504, so a second copy starts at 504 +
        // 8 = 512.
        if (v == 0) altoBloco = b.topo;
    }
    // There is a gap between copies but none after the last. Two copies of F need 2 * 504 + 8 =
    // 1016.
    detalhe.height = n * altoBloco + (n - 1) * kEntreVias;
    // The callback needs the report itself, but r is moved out on return. The object stays at the
    // same address, so the plain pointer remains valid for as long as the report lives.
    report::Report* rel = r.get();
    // Runs before each detail row, when Q_Recibo stands on the creditor about to be printed.
    detalhe.beforePrint = [this, rel, layout](report::Band&, bool&) { PreencheRecibo(*rel, layout); };
    r->beforePrint = [this](report::Report& rep, bool&) { CarregaLogotipos(rep); };
    return r;
}

// Works out the total and the lists once, then writes the same texts into each copy. It reads the
// current rows of the open queries, so it is only meaningful while the report is moving through
// Q_Recibo.
void TF_Titulo_Pagar_DataPagamento::PreencheRecibo(report::Report& r, LayoutRecibo layout) {
    const db::DataSet& rec = *Q_Recibo;
    const db::DataSet& emp = *Q_Empresa_Report;
    const db::DataSet& firma = *Q_Firma;
    const bool f = layout == LayoutRecibo::F;
    const bool cd = layout == LayoutRecibo::C || layout == LayoutRecibo::D;
    const core::Variant credor = Q_Recibo->fieldByName("CODIGO_CREDOR").value();

    double total = 0;
    std::string referencia = "referente ao pagamento do(s):";
    std::vector<std::string> formas, observacoes;
    if (cd) {
        // The sum lives in the form and would otherwise carry over from the previous creditor's
        // receipt.
        v_valor_titulo = 0;
        Q_HistoricoPagamento->close();
        Q_HistoricoPagamento->paramByName("CODIGO_CREDOR").setValue(credor);
        db::Param& p = Q_HistoricoPagamento->paramByName("DATA");
        // The type is set explicitly, so that the parameter still counts as a date when it is
        // cleared for want of an informed one.
        p.setDataType(db::FieldType::Date);
        if (auto d = DataInformada()) p.setAsDateTime(*d);
        else p.clear();
        Q_HistoricoPagamento->open();
        db::Query& h = *Q_HistoricoPagamento;
        // Without history the receipt still prints, with a total of 0, the general reference text
        // and empty lists.
        if (!h.isEmpty()) {
            h.first();
            std::optional<core::DateTime> baixa;
            if (!h.fieldByName("DATA_BAIXA").isNull()) baixa = h.fieldByName("DATA_BAIXA").asDateTime();
            // Count and dates come from the first row only. The settlement date is passed as empty
            // when the row has none.
            referencia = Pagar::TextoReferenciaRecibo(static_cast<int>(campos::numero(h, "QTD_BAIXAS")), baixa,
                                                      h.fieldByName("DATA_PAGAMENTO").asDateTime());
            std::vector<Pagar::ObservacaoRecibo> obs;
            for (; !h.eof(); h.next()) {
                // Every row counts towards the total, even those that C does not list: with six
                // payments it shows four forms but the sum of six.
                v_valor_titulo += campos::numero(h, "VALOR_LIQUIDO");
                formas.push_back(campos::texto(h, "DESCRICAO"));
                obs.push_back({campos::texto(h, "TITULO"), campos::texto(h, "OBSERVACAO")});
            }
            if (layout == LayoutRecibo::C) {
                if (formas.size() > 4) formas.resize(4);
                // Built from all the rows, not just from the four whose form of payment is listed.
                observacoes = Pagar::LinhasObservacaoRecibo(obs);
            }
            h.first();
        }
        total = v_valor_titulo;
    } else {
        // Each receipt shows its own creditor's paid total.
        total = AbrePagamento(credor);
    }

    const int n = vias(layout);
    // Starts at 1 to rebuild the suffixes given by MontaRecibo.
    for (int v = 1; v <= n; ++v) {
        const std::string s = "_" + std::to_string(v);
        escreve(r, "rbValor" + s, "R$ " + valor(total));
        escreve(r, "rbEmpresa" + s, "Empresa " + campos::texto(emp, "RAZAO_SOCIAL"));
        escreve(r, "rbFilial" + s, "Filial " + campos::texto(emp, "FILIAL"));
        escreve(r, "rbCidade" + s, campos::texto(emp, "ENDERECO"));
        // F reads the formatted columns of the company's registrations, the other layouts the
        // plain ones.
        if (f) {
            escreve(r, "rbInscricao" + s, "Inscrição Estadual " + campos::texto(emp, "INSCRICAO_ESTADUAL_FORMATADO"));
            escreve(r, "rbCnpj" + s, "CNPJ " + campos::texto(emp, "CGC_FORMATADO"));
        } else {
            escreve(r, "rbInscricao" + s, "Inscr. Est. " + campos::texto(emp, "INSCRICAO_ESTADUAL"));
            escreve(r, "rbCnpj" + s, "CNPJ " + campos::texto(emp, "CGC"));
        }
        escreve(r, "rbFone" + s, "Fone/Fax " + campos::texto(emp, "FAX"));
        escreve(r, "rbDeclaro" + s,
                std::string(f ? "DECLARO, para os devidos fins de direito, ter recebido da empresa "
                              : "DECLARO, para os devidos fins de direito, ter recebido da firma ") +
                    campos::texto(firma, "RAZAO_SOCIAL"));
        escreve(r, "rbImportancia" + s, "a importância líquida de R$ " + valor(total));
        // The words spell the amount written before them.
        escreve(r, "rbExtenso" + s, "(" + Pagar::ValorPorExtenso(total) + ")");
        escreve(r, "rbReferente" + s, referencia);
        escreve(r, "rbTitulos" + s, "Título(s): " + campos::texto(rec, "NUMERO_TITULO"));
        escreve(r, "rbEmissao" + s,
                std::string(f ? "Data de Emissão: " : "Emissão(ões): ") + campos::texto(rec, "EMISSAO"));
        escreve(r, "rbVencimento" + s, "Vencimento(s): " + campos::texto(rec, "VENCIMENTO"));
        escreve(r, "rbObservacao" + s, "Observação: " + campos::texto(rec, "OBSERVACAO"));
        if (f) {
            // Reopened for every copy, so each lists the forms of payment from the first row on.
            Q_FormaPagamento->close();
            Q_FormaPagamento->open();
            std::string linhas;
            int k = 0;
            // Stops at the lines the box can hold, six for F; further rows are not printed.
            for (Q_FormaPagamento->first(); !Q_FormaPagamento->eof() && k < linhasFormas(layout);
                 Q_FormaPagamento->next(), ++k) {
                // The break goes before every line but the first, which leaves no blank line at
                // the end.
                if (!linhas.empty()) linhas += '\n';
                linhas += campos::texto(*Q_FormaPagamento, "TIPO") + "  " +
                          campos::texto(*Q_FormaPagamento, "DOCUMENTO") + "  " +
                          campos::texto(*Q_FormaPagamento, "DATA") + "  " + campos::texto(*Q_FormaPagamento, "VALOR");
            }
            escreve(r, "rbFormas" + s, linhas);
        } else if (cd) {
            std::string linhas;
            for (const std::string& l : formas) linhas += (linhas.empty() ? "" : "\n") + l;
            escreve(r, "rbFormas" + s, linhas);
            // Stays empty for D, which has no such label either, so the write below does nothing
            // there.
            std::string obs;
            for (const std::string& l : observacoes) obs += (obs.empty() ? "" : "\n") + l;
            escreve(r, "rbObservacoes" + s, obs);
        }
        const std::string quitacao = "Por ser verdade, firmo o presente recibo, dando ampla, geral e irrevogável "
                                     "quitação, nada mais tendo a receber. ";
        // && binds tighter than ?:, so the short closing is used only in F and only while the
        // settled flag is not 1. All other receipts give full discharge.
        escreve(r, "rbFechamento" + s,
                f && campos::numero(rec, "BAIXA_LIQUIDADA") != 1 ? "Por ser verdade, firmo o presente recibo. "
                                                                 : quitacao);
        // F takes a column holding city and state together, the others the city alone.
        escreve(r, "rbLocal" + s,
                (f ? campos::texto(firma, "CIDADE_UF") : campos::texto(firma, "CIDADE")) + ", " +
                    dataExtenso(rec, "ATUAL_EMISSAO"));
        escreve(r, "rbNome" + s, "Nome " + campos::texto(rec, "RAZAO_SOCIAL_CREDOR"));
        escreve(r, "rbEndereco" + s, "Endereço " + campos::texto(rec, "ENDERECO_CREDOR"));
        escreve(r, "rbCidadeCredor" + s, "Cidade " + campos::texto(rec, "CIDADE_CREDOR"));
        escreve(r, "rbDocumento" + s, "CPF/CNPJ: " + campos::texto(rec, "CGC"));
    }
}

// Built apart from the other layouts because it reads its own query and prints a single copy, so
// its label names have no suffix.
std::unique_ptr<report::Report> TF_Titulo_Pagar_DataPagamento::MontaLayoutA() {
    if (!fonteLayoutA_) fonteLayoutA_ = std::make_unique<report::DataSetSource>(*Q_Recibo_layoutA);
    auto r = std::make_unique<report::Report>();
    r->title = "Recibo";
    r->page.paper = report::PaperSize::A4;
    r->page.orientation = report::Orientation::Portrait;
    r->dataSet = fonteLayoutA_.get();
    r->printIfEmpty = false;
    const double largura = r->bandWidth();
    report::Group& g = r->addGroup("grTitulo");
    // One group per title, where the other layouts group by creditor.
    g.fields = {"NUMERO_TITULO"};
    report::Band& detalhe = r->detail();
    Bloco b{detalhe, "", 0, largura};
    // The bare name still matches the prefix CarregaLogotipos looks for. Left and top are not set,
    // as the logo sits in the corner.
    auto& logo = detalhe.add<report::Image>("rbLogo");
    logo.width = 90;
    logo.height = 40;
    logo.fit = report::ImageFit::KeepAspect;
    auto& t = b.linha("Titulo", 24, 0, 0, true, 16);
    t.caption = "R E C I B O";
    t.alignment = report::Alignment::Center;
    // Passes both the 24-high title and the 40-high logo that share the top of the page.
    b.desce(48);
    // Each name makes a pair on one line, such as rbRotuloValor with the fixed text and rbValor
    // with the amount.
    for (const char* nome : {"Valor", "Acrescimos", "Descontos", "Liquido"}) {
        b.linha(std::string("Rotulo") + nome, kLinha, 0, 180, true);
        b.linha(nome, kLinha, 190, 200);
        b.desce();
    }
    // The captions come after the loop because escreve ignores labels that have not been added
    // yet.
    escreve(*r, "rbRotuloValor", "VALOR .....................");
    escreve(*r, "rbRotuloAcrescimos", "ACRÉSCIMOS..........");
    escreve(*r, "rbRotuloDescontos", "DESCONTOS...........");
    escreve(*r, "rbRotuloLiquido", "LÍQUIDO...................");
    b.desce(10);
    b.linha("RecebemosDe", kLinha, 0, 0, true);
    b.desce();
    b.linha("Importancia", kLinha * 2).wordWrap = true;
    b.desce(kLinha * 2);
    b.linha("Referente");
    b.desce(20);
    b.linha("Banco", kLinha, 0, 200);
    b.linha("Agencia", kLinha, 210, 200);
    b.linha("Conta", kLinha, 420, 0);
    b.desce(20);
    for (const char* nome : {"Nome", "Endereco", "CidadeUf", "Documento", "Fone"}) {
        b.linha(nome);
        b.desce();
    }
    b.desce(20);
    b.linha("Local");
    b.desce(40);
    b.linha("Assinatura", kLinha, 300, 200).caption = "Assinatura";
    b.desce(30);
    // The steps above add up to 356, including the last 30, which keep the signature away from the
    // next receipt.
    detalhe.height = b.topo;
    report::Report* rel = r.get();
    // Fills the labels for each title just before its row prints, through a plain pointer as in
    // MontaRecibo.
    detalhe.beforePrint = [this, rel](report::Band&, bool&) { PreencheLayoutA(*rel); };
    r->beforePrint = [this](report::Report& rep, bool&) { CarregaLogotipos(rep); };
    return r;
}

// Everything comes from the current row of the layout's own query, amounts included; no other
// query is opened and nothing is summed.
void TF_Titulo_Pagar_DataPagamento::PreencheLayoutA(report::Report& r) {
    const db::DataSet& t = *Q_Recibo_layoutA;
    escreve(r, "rbValor", "R$ " + valor(campos::numero(t, "VALOR")));
    escreve(r, "rbAcrescimos", "R$ " + valor(campos::numero(t, "ACRESCIMOS")));
    escreve(r, "rbDescontos", "R$ " + valor(campos::numero(t, "DESCONTOS")));
    escreve(r, "rbLiquido", "R$ " + valor(campos::numero(t, "VALOR_LIQUIDO")));
    escreve(r, "rbRecebemosDe", campos::texto(t, "RECEBEMOS_DE"));
    escreve(r, "rbImportancia", "A Importância de : (" + Pagar::ValorPorExtenso(campos::numero(t, "VALOR")) + ")");
    escreve(r, "rbReferente", "Referente a: " + campos::texto(t, "NUMERO_TITULO"));
    escreve(r, "rbBanco", "BANCO " + campos::texto(t, "BANCO_CREDOR"));
    escreve(r, "rbAgencia", "AGENCIA " + campos::texto(t, "AGENCIA_CREDOR"));
    escreve(r, "rbConta", "C/ CORRENTE " + campos::texto(t, "CONTA_CREDOR"));
    escreve(r, "rbNome", campos::texto(t, "RAZAO_SOCIAL_CREDOR"));
    escreve(r, "rbEndereco", campos::texto(t, "ENDERECO_CREDOR"));
    escreve(r, "rbCidadeUf", campos::texto(t, "CIDADE_CREDOR") + " - " + campos::texto(t, "UF_CREDOR"));
    escreve(r, "rbDocumento", "CNPJ/CPF: " + campos::texto(t, "CGC"));
    escreve(r, "rbFone", "FONE: " + campos::texto(t, "TELEFONE_CREDOR"));
    // The date written out is the title's due date, not the day of printing, and the city is the
    // company's, not the creditor's.
    escreve(r, "rbLocal", core::upper(campos::texto(t, "CIDADE_EMPRESA")) + ", " + dataExtenso(t, "DATA_VENCIMENTO"));
}
