// The carcass traceability page of the delivery receipts (see U_eDoc_comprovante.h).
#include "U_eDoc_comprovante.h"
#include "U_eDoc_relatorio.h"

#include <map>

#include "core/format.h"
#include "core/utf.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"

namespace comprovante {

namespace {

using EDocRelatorio::mm;

// Each shipped box of the orders of key 13, through its production lot and the
// boning weighing it came from, to the quarter, the slaughter record and its
// batch; with the note of the order among the notes printed (key 1), for
// companies that print the traceability.
const char* const kSqlRastreabilidade =
    "SELECT DISTINCT IP.SEQUENCIAL_PEDIDO, Q.DESCRICAO ESPECIE, RA.SEQUENCIAL_ABATE, LA.DATA_ABATE,\n"
    "       IPL.NUMERO_CAIXA, IPL.SEQUENCIAL_PRODUTO, PR.CODIGO_PRODUTO, PR.DESCRICAO DESCRICAO_PRODUTO,\n"
    "       IPL.QUANTIDADE, IPL.PESO, IP.VALOR_UNITARIO,\n"
    "       ROUND(NVL(IPL.PESO, 0) * NVL(IP.VALOR_UNITARIO, 0), 2) VALOR,\n"
    "       PE.CODIGO_CLIENTE, V.DEST_NOME CLIENTE, V.DEST_CPF_CNPJ CPF_CNPJ_CLIENTE, V.DEST_CIDADE, V.DEST_UF,\n"
    "       PE.CODIGO_CONDICAO, V.NUMERO_DOCUMENTO, V.DATA_EMISSAO, V.EMIT_NOME EMPRESA\n"
    "  FROM VELTA_VEN.ITEM_PEDIDO IP\n"
    "  JOIN VELTA_VEN.ITEM_PEDIDO_LOTE IPL ON IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO\n"
    "  JOIN VELTA_PCP.LOTE_ENTRADA LE ON LE.NUMERO_CAIXA = IPL.NUMERO_CAIXA\n"
    "  JOIN VELTA_PCP.ITEM_TABELA_PCP ITP ON ITP.ID_ITEM_TABELA_PCP = LE.ID_ITEM_TABELA_PCP\n"
    "  JOIN VELTA_PEC.PESAGEM_DESOSSA PD ON PD.ID_ORDEM_PRODUCAO = ITP.ID_ORDEM_PRODUCAO\n"
    "   AND PD.SEQUENCIAL_PRODUTO = ITP.SEQUENCIAL_PRODUTO\n"
    "  JOIN VELTA_PCP.QUARTEIO Q ON Q.ID_QUARTEIO = PD.ID_QUARTEIO\n"
    "  JOIN VELTA_PEC.REGISTRO_ABATE RA ON RA.ID_REGISTRO_ABATE = PD.ID_REGISTRO_ABATE\n"
    "  JOIN VELTA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = RA.ID_LOTE_ABATE\n"
    "  JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.SEQUENCIAL_PEDIDO = IP.SEQUENCIAL_PEDIDO\n"
    "   AND NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "  JOIN VELTA_NFE.VW_NFE2 V ON V.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL\n"
    "  JOIN VELTA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = NF.CODIGO_EMPRESA\n"
    "  LEFT JOIN VELTA_VEN.PEDIDO PE ON PE.SEQUENCIAL_PEDIDO = IP.SEQUENCIAL_PEDIDO\n"
    "  LEFT JOIN VELTA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IPL.SEQUENCIAL_PRODUTO\n"
    " WHERE IP.SEQUENCIAL_PEDIDO IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 13)\n"
    "   AND NVL(P.IMP_RASTREAB_COMPROV_ENTREGA, 0) = 1\n"
    " ORDER BY V.DEST_NOME, PE.CODIGO_CLIENTE, RA.SEQUENCIAL_ABATE, IP.SEQUENCIAL_PEDIDO, IPL.NUMERO_CAIXA";

// One row for each installment. Ordering by PARCELA keeps the terms in payment order, so condicao
// can join them as they come.
const char* const kSqlParcelas =
    "SELECT DIAS FROM VELTA_VEN.PARCELA_CONDICAO WHERE CODIGO_CONDICAO = :CODIGO_CONDICAO ORDER BY PARCELA";

// A date as dd/mm/yyyy. A null date gives an empty text, so its cell prints blank.
std::string data(const db::DataSet& d, const char* campo) {
    const auto v = campos::data(d, campo);
    return v ? core::formatDateTime("dd/mm/yyyy", *v) : std::string();
}
// The payment condition as its code and its terms: "3 - 30/60/90 DIAS",
// "1 - À VISTA" (a single installment on the day); the code alone when it has
// no installments; empty when the order has none.
std::string condicao(const db::DataSet& d, std::map<std::string, std::string>& lidas) {
    const std::string codigo = campos::textoAparado(d, "CODIGO_CONDICAO");
    if (codigo.empty()) return {};
    // The list has a row for each box, so the same condition comes up again and again. `lidas`
    // keeps the finished text by code: forty boxes sold on two conditions run the installment
    // query twice, not forty times.
    auto it = lidas.find(codigo);
    if (it != lidas.end()) return it->second;
    auto q = framework::ConsultaModulo(kSqlParcelas, "Q_ParcelasCondicao");
    q->paramByName("CODIGO_CONDICAO").setValue(core::Variant(campos::numero(d, "CODIGO_CONDICAO")));
    q->open();
    std::string prazos;
    int parcelas = 0;
    // Stays true only while every installment has 0 days: 0 alone, or 0 and 0, reads "À VISTA",
    // but 0 and 30 reads "0/30 DIAS". It is also still true when there are no installments, which
    // is why `parcelas` is tested before it is used.
    bool aVista = true;
    for (; !q->eof(); q->next(), ++parcelas) {
        const int dias = campos::inteiro(q->findField("DIAS"));
        aVista = aVista && dias == 0;
        // The slash goes before every term but the first: 14 and 28 build "14/28".
        prazos += (prazos.empty() ? "" : "/") + std::to_string(dias);
    }
    std::string t = codigo;
    if (parcelas > 0) t += aVista ? " - À VISTA" : " - " + prazos + " DIAS";
    // The bare code of a condition without installments is stored too, so that case is not queried
    // again either.
    return lidas[codigo] = t;
}

// A caption on one line.
report::Label& rotulo(report::Band& b, const std::string& nome, const std::string& caption, double x, double y,
                      double w, double h, double tamanho, bool negrito = false) {
    return EDocRelatorio::rotulo(b, nome, caption, x, y, w, h, tamanho, negrito, false);
}

// The columns of a box's line.
struct Coluna {
    const char* titulo;
    // The member of LinhaRastreio the column prints. Being a pointer to member, it lets one table
    // drive both the titles and the cells, the text being picked from the box at print time.
    std::string LinhaRastreio::*campo;
    // Left edge and width in the units rotulo takes, shared by the title and the cell under it.
    double x, w;
    bool direita;
};
// The columns run left to right and must not overlap. The last ends at 178 + 14 = 192, the width
// of the rule drawn under the titles, so widening one column means taking the room from another.
// The right-aligned "Seq. Abate" ends at 103 and the next column starts at 104, which keeps the
// two texts apart.
const Coluna kColunas[] = {
    {"Pedido", &LinhaRastreio::pedido, 0, 12, false},
    {"Documento", &LinhaRastreio::documento, 12, 16, false},
    {"Data", &LinhaRastreio::data, 28, 15, false},
    {"Cond. Pagto.", &LinhaRastreio::condicao, 43, 23, false},
    {"Espécie", &LinhaRastreio::especie, 66, 23, false},
    {"Seq. Abate", &LinhaRastreio::abate, 89, 14, true},
    {"Data Abate", &LinhaRastreio::dataAbate, 104, 15, false},
    {"Produto", &LinhaRastreio::produto, 120, 26, false},
    {"Qtde.", &LinhaRastreio::quantidade, 146, 8, true},
    {"Peso", &LinhaRastreio::peso, 154, 11, true},
    {"Vlr. Unit.", &LinhaRastreio::unitario, 165, 13, true},
    {"Valor", &LinhaRastreio::valor, 178, 14, true},
};

bool ehRastreio(const report::RowSource& f) { return f.value("TIPO").toString() == "R"; }

} // namespace

// The vector keeps the query's order, and RASTREIO is an index into it, so it must not be sorted
// or filtered once the row source is built. The order also matters to the page: the boxes of a
// customer have to be adjacent, or that customer's block would open more than once.
std::vector<LinhaRastreio> leRastreabilidade() {
    std::vector<LinhaRastreio> r;
    std::map<std::string, std::string> condicoes;
    auto q = framework::ConsultaModulo(kSqlRastreabilidade, "Q_ComprovanteRastreabilidade");
    q->open();
    const auto valor = [](double v, const char* mascara) { return core::formatFloat(mascara, v); };
    for (; !q->eof(); q->next()) {
        LinhaRastreio l;
        const std::string codigo = campos::textoAparado(*q, "CODIGO_CLIENTE");
        // The separator appears only with a code. The order is left-joined, so the code can be
        // missing, and then the name stands alone.
        l.cliente = (codigo.empty() ? "" : codigo + " - ") + campos::textoAparado(*q, "CLIENTE");
        l.documentoCliente = campos::textoAparado(*q, "CPF_CNPJ_CLIENTE");
        const std::string cidade = campos::textoAparado(*q, "DEST_CIDADE"), uf = campos::textoAparado(*q, "DEST_UF");
        // City and state are joined by " - " only when both are present; with one missing, the
        // other prints by itself.
        l.cidade = cidade + (cidade.empty() || uf.empty() ? "" : " - ") + uf;
        l.condicao = condicao(*q, condicoes);
        l.empresa = campos::textoAparado(*q, "EMPRESA");
        l.pedido = campos::textoAparado(*q, "SEQUENCIAL_PEDIDO");
        l.documento = campos::textoAparado(*q, "NUMERO_DOCUMENTO");
        l.data = data(*q, "DATA_EMISSAO");
        l.especie = campos::textoAparado(*q, "ESPECIE");
        l.abate = campos::textoAparado(*q, "SEQUENCIAL_ABATE");
        l.dataAbate = data(*q, "DATA_ABATE");
        std::string produto = campos::textoAparado(*q, "CODIGO_PRODUTO");
        // The product is left-joined as well: when its code is missing, the box's own
        // SEQUENCIAL_PRODUTO takes its place, so the cell still identifies the product.
        if (produto.empty()) produto = campos::textoAparado(*q, "SEQUENCIAL_PRODUTO");
        const std::string descricao = campos::textoAparado(*q, "DESCRICAO_PRODUTO");
        // Cut to 16 characters to suit the narrow column. "200 PICANHA BOVINA" becomes "200
        // PICANHA BOVI". Counting in UTF-16 units makes an accented letter count as one and never
        // splits it, as a cut by bytes could.
        l.produto = core::copyUtf16(produto + (descricao.empty() ? "" : " " + descricao), 1, 16);
        l.quantidade = valor(campos::numero(*q, "QUANTIDADE"), "###,##0");
        l.peso = valor(campos::numero(*q, "PESO"), "###,##0.000");
        l.unitario = valor(campos::numero(*q, "VALOR_UNITARIO"), "###,##0.00");
        // The product was already rounded to cents in the query: 18.420 at 62.90 is 1158.618,
        // printed as 1.158,62. It is not recomputed from the formatted weight and price.
        l.valor = valor(campos::numero(*q, "VALOR"), "###,##0.00");
        r.push_back(std::move(l));
    }
    return r;
}

// Call it once the receipt's printables are on `detalhe` and the band has its final height, since
// both are recorded here. `fonte` is captured by reference and the closures keep references and
// pointers to the report's own parts, so the source and the report must outlive every print;
// `linhas` is kept alive by the shared pointer.
Ganchos montaRastreabilidade(report::Report& r, report::Band& detalhe, const report::RowSource& fonte,
                             std::shared_ptr<const std::vector<LinhaRastreio>> linhas,
                             std::function<std::vector<std::uint8_t>()> logo) {
    // The box of the source's current row, looked up at print time. It makes sense only on an "R"
    // row, so callers establish that first; an index outside the list throws from at().
    const auto atual = [&fonte, linhas]() -> const LinhaRastreio& {
        return linhas->at(static_cast<std::size_t>(fonte.value("RASTREIO").toInt()));
    };

    // The page's header, on a page of its own after the receipts.
    report::Group& pagina = r.addGroup("ppGroupRastreabilidade");
    // The key changes when the rows pass from "C" to "R", so with the boxes after the receipts
    // this header opens once for the whole list.
    pagina.key = [](const report::RowSource& f) { return f.value("TIPO").toString(); };
    report::Band& cabecalho = pagina.header();
    cabecalho.name = "ppGroupHeaderBand7";
    cabecalho.forceNewPage = true;
    cabecalho.height = mm(28);
    auto& imagem = cabecalho.add<report::Image>("ppImage1SbrCompRast");
    imagem.fit = report::ImageFit::KeepAspect;
    imagem.left = 0;
    imagem.top = 0;
    imagem.width = mm(34);
    imagem.height = mm(22);
    rotulo(cabecalho, "ppTituloRastreabilidade", "Comprovante de entrega de mercadorias", 38, 2, 150, 7, 13, true);
    auto& empresa = rotulo(cabecalho, "ppEmpresaRastreabilidade", "", 38, 11, 150, 5, 9, true);
    rotulo(cabecalho, "ppEmissaoRastreabilidade", "Emitido em " + core::formatDateTime("dd/mm/yyyy", core::Clock::now()),
           38, 17, 150, 5, 8);
    // Held by shared pointer so that every copy of the hook sees the same flag.
    auto logoLido = std::make_shared<bool>(false);
    // The receipt rows form a group of their own under this key, so the header comes up for them
    // too and is suppressed here. The test must precede atual(), as a receipt row has no box.
    cabecalho.beforePrint = [&fonte, &imagem, &empresa, atual, logo, logoLido](report::Band&, bool& imprime) {
        imprime = ehRastreio(fonte);
        if (!imprime) return;
        empresa.caption = atual().empresa;
        // The flag is raised before the callback runs, so a logo that comes back empty or throws
        // is not asked for again on later pages.
        if (*logoLido || !imagem.enabled || !logo) return;
        *logoLido = true;
        try {
            if (auto bytes = logo(); !bytes.empty()) imagem.setPicture(std::move(bytes));
        } catch (const std::exception&) {
            // The page prints without the logo.
        }
    };

    // Each customer's block: its data and the column titles.
    report::Group& cliente = r.addGroup("ppGroupClienteRastreabilidade");
    // TIPO is part of the key so that the first box opens a block even if the receipt row before
    // it carries the same CLIENTE. The \x1f control character keeps the two values from running
    // together.
    cliente.key = [](const report::RowSource& f) {
        return f.value("TIPO").toString() + "\x1f" + f.value("CLIENTE").toString();
    };
    report::Band& bloco = cliente.header();
    bloco.name = "ppGroupHeaderClienteRastreabilidade";
    bloco.height = mm(16);
    // These three captions start empty and are filled by the band's hook from the first box of
    // each block.
    auto& nome = rotulo(bloco, "ppClienteRastreabilidade", "", 0, 2, 110, 5, 9, true);
    auto& documento = rotulo(bloco, "ppCpfCnpjRastreabilidade", "", 112, 2, 40, 5, 8);
    auto& cidade = rotulo(bloco, "ppCidadeRastreabilidade", "", 152, 2, 40, 5, 8);
    for (const Coluna& c : kColunas) {
        auto& t = rotulo(bloco, std::string("ppTituloRastreio") + c.titulo, c.titulo, c.x, 10, c.w, 5, 6.5, true);
        if (c.direita) t.alignment = report::Alignment::Right;
    }
    auto& linha = bloco.add<report::Shape>("ppLinhaRastreabilidade");
    linha.shape = report::ShapeKind::HorizontalLine;
    linha.left = 0;
    // Just below the titles, which end at 10 + 5 = 15, and still inside the block's 16.
    linha.top = mm(15.5);
    linha.width = mm(192);
    linha.height = 1;
    bloco.beforePrint = [&fonte, &nome, &documento, &cidade, atual](report::Band&, bool& imprime) {
        imprime = ehRastreio(fonte);
        if (!imprime) return;
        const LinhaRastreio& l = atual();
        nome.caption = "Cliente: " + l.cliente;
        documento.caption = l.documentoCliente;
        cidade.caption = l.cidade;
    };

    // The box's line on the detail band, off on the receipt pages.
    std::vector<report::Printable*> recibo;
    // Listed before the cells are added, so it holds the receipt's printables alone. Anything put
    // on the band after this call is in neither list, and the hooks would leave it showing on both
    // kinds of row.
    for (const auto& p : detalhe.printables()) recibo.push_back(p.get());
    std::vector<std::pair<report::Label*, std::string LinhaRastreio::*>> celulas;
    for (const Coluna& c : kColunas) {
        auto& l = rotulo(detalhe, std::string("ppRastreio") + c.titulo, "", c.x, 0.3, c.w, 4, 6.5);
        if (c.direita) l.alignment = report::Alignment::Right;
        // Off from the start, so the band is laid out as a receipt until a hook says otherwise.
        l.enabled = false;
        celulas.emplace_back(&l, c.campo);
    }
    Ganchos g;
    // Needs the source to stand on an "R" row. The lists are copied into the hook, but their
    // pointers still refer to printables of the detail band.
    g.rastreio = [recibo, celulas, atual](report::Band& b) {
        for (report::Printable* p : recibo) p->enabled = false;
        const LinhaRastreio& l = atual();
        for (const auto& [rotuloCelula, campo] : celulas) {
            rotuloCelula->enabled = true;
            rotuloCelula->caption = l.*campo;
        }
        // Fits the cells, which end at 0.3 + 4 = 4.3, so the boxes print as close lines instead of
        // each taking a receipt's height.
        b.height = mm(4.4);
    };
    // The height is captured now, before rastreio can shrink the band; a height given to the band
    // later would be overwritten by this one.
    g.recibo = [recibo, celulas, altura = detalhe.height](report::Band& b) {
        // Turns on every receipt printable, including one that was off when the list was made.
        // Whatever a given receipt hides must therefore be switched off after this hook, for each
        // row.
        for (report::Printable* p : recibo) p->enabled = true;
        for (const auto& c : celulas) c.first->enabled = false;
        b.height = altura;
    };
    return g;
}

} // namespace comprovante
