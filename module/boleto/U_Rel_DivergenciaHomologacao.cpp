/*
 * Lays out the list of changed fields in code, one detail row per divergence, and shows it in a
 * viewer. The constructor makes the query, wraps it as the report's data set and builds the bands;
 * it reads no data. Printing then binds the session, opens the query, fills the two captions the
 * constructor left blank and runs the viewer. The header and detail fields draw on the same query
 * by column name, so its aliases and the layout must change together.
 */
#include "U_Rel_DivergenciaHomologacao.h"

#include "HomologacaoBoleto.h"
#include "framework/U_Preview.h"
#include "db/query.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/graphics.h"

TF_Rel_DivergenciaHomologacao* F_Rel_DivergenciaHomologacao = nullptr;

namespace {

double mm(double v) { return report::mmToUnits(v); }

// Adds a fixed text 5 mm high. The reference is to the label held by the band, not a copy, so the
// constructor can keep its address for captions set at print time.
report::Label& rotulo(report::Band& b, const std::string& texto, double x, double y, double w, double tamanho = 8,
                      bool negrito = false) {
    auto& l = b.add<report::Label>();
    l.caption = texto;
    l.left = mm(x);
    l.top = mm(y);
    l.width = mm(w);
    l.height = mm(5);
    l.font.size = tamanho;
    l.font.bold = negrito;
    return l;
}

// memo turns on wrapping and stretching together, for the detail columns, whose values may need
// more than one line.
report::DBText& campo(report::Band& b, const std::string& nome, double x, double y, double w, bool memo = false) {
    auto& t = b.add<report::DBText>();
    t.field = nome;
    t.left = mm(x);
    t.top = mm(y);
    t.width = mm(w);
    t.height = mm(5);
    t.font.size = 8;
    t.wordWrap = memo;
    t.autoStretch = memo;
    return t;
}

// The (+) outer joins keep a divergence whose account, title or kind is not found. Company and
// bank come through the title, agency through the account. Oracle joins Null as empty text, so
// company 1 reads "(01)" plus its name, while a row without a title reads "()".
const char* const kSql =
    "SELECT D.CAMPO_ALTERADO, D.VALOR_ANTIGO, D.VALOR_NOVO,\n"
    "       CC.NUMERO_CONTA || '-' || CC.DIGITO_CONTA || ' - ' || CC.NOME_CONTA_CORRENTE CONTA_DESCRICAO,\n"
    "       AG.CODIGO_AGENCIA || ' - ' || AG.NOME AGENCIA_DESCRICAO,\n"
    "       '(' || LPAD(T.CODIGO_EMPRESA, 2, '0') || ')' || E.RAZAO_SOCIAL RAZAO_SOCIAL,\n"
    "       T.CODIGO_BANCO || ' - ' || B.NOME BANCO_DESCRICAO,\n"
    "       D.ID_ESPECIE_COBRANCA || ' - ' || EC.DESCRICAO ESPECIE_COBRANCA_DESCRICAO\n"
    "  FROM VELTA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO D, VELTA_FIN.CONTA_CORRENTE CC, VELTA_FIN.AGENCIA AG,\n"
    "       VELTA_FIN.BANCO B, VELTA_FIN.TITULO_RECEBER T, VELTA_FIS.EMPRESA E, VELTA_FIN.ESPECIE_COBRANCA EC\n"
    " WHERE CC.SEQUENCIAL_CONTA_CORRENTE(+) = D.SEQUENCIAL_CONTA_CORRENTE\n"
    "   AND AG.SEQUENCIAL_AGENCIA(+) = CC.SEQUENCIAL_AGENCIA\n"
    "   AND B.CODIGO_BANCO(+) = T.CODIGO_BANCO\n"
    "   AND T.SEQUENCIAL_TITULO_RECEBER(+) = D.SEQUENCIAL_TITULO_RECEBER\n"
    "   AND E.CODIGO_EMPRESA(+) = T.CODIGO_EMPRESA\n"
    "   AND EC.ID_ESPECIE_COBRANCA(+) = D.ID_ESPECIE_COBRANCA\n"
    "   AND D.SESSAO = :SESSAO\n"
    " ORDER BY D.CAMPO_ALTERADO";

} // namespace

TF_Rel_DivergenciaHomologacao::TF_Rel_DivergenciaHomologacao(ui::Component* AOwner) : ui::Form(AOwner) {
    setName("F_Rel_DivergenciaHomologacao");
    Q_DivergenciaHomologacaoBoleto = framework::ConsultaModulo(kSql, "Q_DivergenciaHomologacaoBoleto");
    // The source reads through the query, so the query must exist first. The header declares
    // query, source and report in that order, and destruction runs in reverse, so neither user
    // outlives what it reads.
    ppDB_DivergenciaHomologacao = std::make_unique<report::DataSetSource>(*Q_DivergenciaHomologacaoBoleto);

    auto& r = ppR_DivergenciaHomologacao;
    r.page.paper = report::PaperSize::Letter;
    // Set without mm(), unlike the band measures. Taken as millimetres, Letter's 215.9 less twice
    // 6.35 leaves 203.2, which is why the layout ends at 203.
    r.page.leftMargin = r.page.rightMargin = r.page.topMargin = r.page.bottomMargin = 6.35;
    r.dataSet = ppDB_DivergenciaHomologacao.get();
    r.beforePrint = [this](report::Report&, bool&) { ppR_DivergenciaHomologacaoBeforePrint(); };

    auto& cab = r.pageHeader();
    cab.height = mm(52);
    ppImg_Logotipo = &cab.add<report::Image>("ppImg_Logotipo");
    ppImg_Logotipo->fit = report::ImageFit::KeepAspect;
    ppImg_Logotipo->left = 0;
    ppImg_Logotipo->top = 0;
    ppImg_Logotipo->width = mm(35);
    ppImg_Logotipo->height = mm(18);
    ppLbl_Titulo = &rotulo(cab, "", 40, 4, 150, 12, true);
    const char* legendas[] = {"Empresa:", "Banco:", "Agência:", "Conta Corrente:", "Espécie Cobrança:"};
    const char* colunas[] = {"RAZAO_SOCIAL", "BANCO_DESCRICAO", "AGENCIA_DESCRICAO", "CONTA_DESCRICAO",
                             "ESPECIE_COBRANCA_DESCRICAO"};
    // Captions and columns pair by index, so both arrays and the count of 5 change together. The
    // rows start at 20 mm, below the 18 mm logo, and the last one ends at 45, just above the
    // column captions at 46.
    for (int i = 0; i < 5; ++i) {
        rotulo(cab, legendas[i], 0, 20 + i * 5, 30, 8, true);
        campo(cab, colunas[i], 32, 20 + i * 5, 170);
    }
    rotulo(cab, "Campo Alterado", 0, 46, 60, 8, true);
    rotulo(cab, "Valor Antigo", 62, 46, 70, 8, true);
    rotulo(cab, "Valor Novo", 134, 46, 69, 8, true);
    auto& linha = cab.add<report::Shape>();
    linha.left = 0;
    linha.top = mm(51);
    linha.width = mm(203);
    linha.height = mm(0.5);

    auto& det = r.detail();
    det.height = mm(6);
    // The left offsets 0, 62 and 134 repeat those of the column captions in the header; move them
    // together.
    campo(det, "CAMPO_ALTERADO", 0, 0.5, 60, true);
    campo(det, "VALOR_ANTIGO", 62, 0.5, 70, true);
    campo(det, "VALOR_NOVO", 134, 0.5, 69, true);

    auto& rod = r.pageFooter();
    rod.height = mm(8);
    rotulo(rod, "VORTALIX Software", 0, 1, 40);
    rotulo(rod, "Usuário:", 45, 1, 15);
    ppLbl_Usuario = &rotulo(rod, "", 60, 1, 35);
    rotulo(rod, "Emissão:", 98, 1, 15);
    auto& emissao = rod.add<report::SysData>();
    emissao.data = report::SystemData::DateTime;
    emissao.format = "dd/mm/yyyy h:nn";
    emissao.left = mm(113);
    emissao.top = mm(1);
    emissao.width = mm(35);
    emissao.height = mm(5);
    emissao.font.size = 8;
    auto& pagina = rod.add<report::SysData>();
    pagina.data = report::SystemData::PageOfCount;
    pagina.left = mm(160);
    pagina.top = mm(1);
    pagina.width = mm(43);
    pagina.height = mm(5);
    pagina.font.size = 8;
    pagina.alignment = report::Alignment::Right;
}

TF_Rel_DivergenciaHomologacao::~TF_Rel_DivergenciaHomologacao() {
    // Clears the global only when it points to this form, so destroying another instance leaves
    // the current one reachable.
    if (F_Rel_DivergenciaHomologacao == this) F_Rel_DivergenciaHomologacao = nullptr;
}

void TF_Rel_DivergenciaHomologacao::ppR_DivergenciaHomologacaoBeforePrint() {
    if (logoCarregado_ || ppImg_Logotipo == nullptr || !ppImg_Logotipo->enabled) return;
    // Set before the load, so an attempt that throws or finds no logo is not repeated at the next
    // print. A disabled image returns earlier and leaves the flag alone, so it can still load once
    // enabled.
    logoCarregado_ = true;
    try {
        if (auto logo = Funcoes::LogotipoEmpresa(); logo && !logo->empty()) ppImg_Logotipo->setPicture(logo->data);
    } catch (const std::exception&) {
        // The report prints without the logo.
    }
}

void TF_Rel_DivergenciaHomologacao::Pr_ImprimeDivergenciaHomologacao() {
    // Closed first so that a second print on the same form reads again with the session bound
    // below.
    Q_DivergenciaHomologacaoBoleto->close();
    Q_DivergenciaHomologacaoBoleto->paramByName("SESSAO").setAsString(boleto::SessaoHomologacao());
    Q_DivergenciaHomologacaoBoleto->open();
    ppLbl_Usuario->caption = Funcoes::UsuarioAtual();
    ppLbl_Titulo->caption = "Divergências Homologação Boleto";
    ppR_DivergenciaHomologacao.title = ppLbl_Titulo->caption;
    // Cleans up on return and on an exception alike. It is declared before the viewer is made,
    // hence the null test, and it frees the viewer before closing the query that the report reads.
    struct Fecha {
        TF_Rel_DivergenciaHomologacao& f;
        ~Fecha() {
            if (f.F_Preview) f.F_Preview->free();
            f.F_Preview = nullptr;
            f.Q_DivergenciaHomologacaoBoleto->close();
        }
    } fecha{*this};
    F_Preview = ui::make<TF_Preview>(this);
    // Must not return before the viewer is done with the report, because fecha frees the viewer
    // and closes the query right after.
    F_Preview->Execute(ppR_DivergenciaHomologacao);
}
