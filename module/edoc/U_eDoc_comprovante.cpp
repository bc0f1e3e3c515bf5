// Delivery receipts ("Comprovante de Entrega") and the stub list ("Relação
// de Canhotos") of the selected notes. A receipt page holds a fixed number of
// item lines, so a note with many items gets several pages numbered within
// the note ("Pag." n/m); every receipt is equally high, the space of missing
// lines kept blank; the totals print on the note's last page only, the
// continuation dots on the others; each page prints in copies ("1a. Via",
// "2a. Via"). A meat sale's receipts end with the traceability page of the
// carcasses (U_eDoc_comprovante_rastreio.cpp).
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Construcao.h"
#include "U_eDoc.h"
#include "U_eDoc_comprovante.h"
#include "U_eDoc_relatorio.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "framework/U_Preview.h"
#include "report/rowsource.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

using namespace Funcoes;

namespace {

using EDocRelatorio::mm;

const char* const kSqlCategoria =
    "SELECT NVL(CP.GERA_DOC_SEM_VALIDADE_FISCAL, 0) GERA FROM VELTA_NFE.NOTA_FISCAL NF\n"
    "  LEFT JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA\n"
    "  JOIN VELTA_VEN.CATEGORIA_PEDIDO CP\n"
    "    ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = NVL(NS.SEQUENCIAL_CATEGORIA_PEDIDO, NF.CATEGORIA)\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL";

// The notes of key 1 with their header data.
const char* const kSqlNotas =
    "SELECT V.ID_NOTA_FISCAL, V.NUMERO_DOCUMENTO, V.SERIE, V.DATA_EMISSAO, V.EMIT_NOME, V.DEST_NOME,\n"
    "       V.DEST_CPF_CNPJ, V.DEST_LOGRADOURO || ', ' || V.DEST_NUMERO DEST_ENDERECO,\n"
    "       'CEP ' || V.DEST_CEP || ' - ' || V.DEST_BAIRRO || ' - ' || V.DEST_CIDADE || ' - ' || V.DEST_UF\n"
    "       DEST_ENDERECO2, 'Fone:' || V.DEST_FONE DEST_FONE, NF.SEQUENCIAL_PEDIDO,\n"
    "       NVL(P.IMPRIME_RECIBO_PGTO_ENTREGA, 0) IMPRIME_RECIBO_PGTO_ENTREGA\n"
    "  FROM VELTA_NFE.VW_NFE2 V JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL\n"
    "  LEFT JOIN VELTA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = NF.CODIGO_EMPRESA\n"
    " WHERE V.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    " ORDER BY V.ID_NOTA_FISCAL";

// The item lines of the notes of key 1 (the receipt's lines).
const char* const kSqlComprovante =
    "SELECT I.ID_NOTA_FISCAL, I.CODIGO_PRODUTO, I.DESCRICAO, I.UNIDADE, I.QUANTIDADE, I.VALOR_UNITARIO,\n"
    "       ROUND(NVL(I.QUANTIDADE, 0) * NVL(I.VALOR_UNITARIO, 0), 2) TOTAL\n"
    "  FROM VELTA_NFE.ITEM_NOTA I\n"
    " WHERE I.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    " ORDER BY I.ID_NOTA_FISCAL, I.NUMERO_ITEM, I.ID_ITEM_NOTA";

const char* const kSqlComprovanteTitulos =
    "SELECT T.NUMERO_TITULO, T.DATA_VENCIMENTO, T.VALOR FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    "  JOIN VELTA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    "  JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.SEQUENCIAL_NOTA = R.SEQUENCIAL_NOTA_SAIDA\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL ORDER BY T.DATA_VENCIMENTO, T.SEQUENCIAL_TITULO_RECEBER";

// The stub list of the notes of key 13.
const char* const kSqlCanhotos =
    "SELECT V.NUMERO_DOCUMENTO, V.SERIE, V.DATA_EMISSAO, V.DEST_NOME, V.DEST_CPF_CNPJ, V.VALOR_TOTAL,\n"
    "       V.CHAVE_ACESSO, V.EMIT_NOME, 'SÉRIE : ' || V.SERIE SERIE_TEXTO, 'No. ' || V.NUMERO_DOCUMENTO NUMERO_TEXTO\n"
    "  FROM VELTA_NFE.VW_NFE2 V\n"
    " WHERE V.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 13)\n"
    " ORDER BY V.DATA_EMISSAO, V.NUMERO_DOCUMENTO";

std::string data(const db::DataSet& d, const char* campo) {
    const auto v = campos::data(d, campo);
    return v ? core::formatDateTime("dd/mm/yyyy", *v) : std::string();
}
std::string valor(double v) { return core::formatFloat("###,##0.00", v); }

// A caption on one line.
report::Label& rotulo(report::Band& b, const std::string& nome, const std::string& caption, double x, double y,
                      double w, double h = 4, double tamanho = 8, bool negrito = false) {
    return EDocRelatorio::rotulo(b, nome, caption, x, y, w, h, tamanho, negrito, false);
}

struct Linha {
    std::string codigo, descricao, unidade, quantidade, unitario, total;
    double valor = 0;
};
struct Nota {
    std::map<std::string, std::string> campos;
    std::vector<Linha> linhas;
    std::string titulos;
};

const char* const kColunas[] = {"Código", "Descrição", "Un.", "Quantidade", "Valor Unit.", "Total"};
const double kX[] = {2, 24, 112, 124, 148, 170};
const double kW[] = {21, 87, 11, 23, 21, 18};

void mostra(TF_eDoc& t, report::Report& r) {
    auto* v = new TF_Preview(&t);
    try {
        v->Execute(r);
    } catch (...) {
        v->free();
        throw;
    }
    v->free();
}

} // namespace

int TF_eDoc::geraDocSemValidadeFiscal(int id_nota_fiscal) {
    auto q = framework::ConsultaModulo(kSqlCategoria, "Q_GeraDocSemValidade");
    q->paramByName("ID_NOTA_FISCAL").setValue(core::Variant(id_nota_fiscal));
    q->open();
    return q->isEmpty() ? 0 : q->field(0).asInteger();
}

void TF_eDoc::btnComprovanteClick(ui::Component*) {
    try {
        db::Query* sel = selecionarNFe();
        if (sel->isEmpty()) {
            ui::messageDlg("Nenhum Documento Selecionado para Impressão do Comprovante!", ui::MsgDlgType::Warning,
                           ui::MsgDlgBtn::OK);
            return;
        }
        std::string recusados;
        for (sel->first(); !sel->eof(); sel->next()) {
            const std::string situacao = campos::textoAparado(*sel, "SITUACAO");
            const db::Field* forma = sel->findField("FORMA_EMISSAO");
            if (situacao != "A" && situacao != "C" && (!forma || forma->isNull() || forma->asInteger() == 1) &&
                geraDocSemValidadeFiscal(campos::inteiro(sel->findField("ID_NOTA_FISCAL"))) == 0)
                recusados += (recusados.empty() ? "" : ", ") + campos::textoAparado(*sel, "NUMERO_DOCUMENTO");
        }
        if (!recusados.empty()) {
            // Nothing is printed: no sentence tells of other notes printed.
            ui::messageDlg("Os Documentos " + recusados +
                               " não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!",
                           ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
            return;
        }
        LimpaClausulaIn(13);
        EscolhaComprovantes escolha;
        if (!dialogoComprovantes || !dialogoComprovantes(escolha)) return;
        if (escolha.comprovanteEntrega) imprimeComprovante(13, escolha.vVisualiza);
        if (escolha.relacaoCanhotos) imprimirRelacaoCanhotos(escolha.vVisualiza);
    } catch (const std::exception& e) {
        exibirLog(e.what(), ui::clRed);
    }
}

void TF_eDoc::imprimeComprovante(int linhas, bool visualiza) {
    if (linhas <= 0) linhas = 13;
    // The notes, their lines and titles.
    std::vector<double> ordem;
    std::map<double, Nota> notas;
    {
        auto q = framework::ConsultaModulo(kSqlNotas, "Q_ComprovanteNotas");
        q->open();
        for (; !q->eof(); q->next()) {
            const double id = campos::numero(*q, "ID_NOTA_FISCAL");
            ordem.push_back(id);
            Nota& n = notas[id];
            for (const char* c : {"NUMERO_DOCUMENTO", "SERIE", "EMIT_NOME", "DEST_NOME", "DEST_CPF_CNPJ",
                                  "DEST_ENDERECO", "DEST_ENDERECO2", "DEST_FONE", "IMPRIME_RECIBO_PGTO_ENTREGA",
                                  "SEQUENCIAL_PEDIDO"})
                n.campos[c] = campos::textoAparado(*q, c);
            n.campos["DATA_EMISSAO"] = data(*q, "DATA_EMISSAO");
        }
    }
    {
        auto q = framework::ConsultaModulo(kSqlComprovante, "Q_Comprovante");
        q->open();
        for (; !q->eof(); q->next()) {
            auto it = notas.find(campos::numero(*q, "ID_NOTA_FISCAL"));
            if (it == notas.end()) continue;
            Linha l;
            l.codigo = campos::textoAparado(*q, "CODIGO_PRODUTO");
            l.descricao = core::copyUtf16(campos::textoAparado(*q, "DESCRICAO"), 1, 48);
            l.unidade = campos::textoAparado(*q, "UNIDADE");
            l.quantidade = core::formatFloat("###,##0.000", campos::numero(*q, "QUANTIDADE"));
            l.unitario = valor(campos::numero(*q, "VALOR_UNITARIO"));
            l.valor = campos::numero(*q, "TOTAL");
            l.total = valor(l.valor);
            it->second.linhas.push_back(l);
        }
    }
    for (double id : ordem) {
        auto q = framework::ConsultaModulo(kSqlComprovanteTitulos, "Q_ComprovanteTitulos");
        q->paramByName("ID_NOTA_FISCAL").setValue(core::Variant(id));
        q->open();
        std::string t;
        for (; !q->eof(); q->next())
            t += (t.empty() ? "Vencimentos: " : "; ") + campos::textoAparado(*q, "NUMERO_TITULO") + " " +
                 data(*q, "DATA_VENCIMENTO") + " " + valor(campos::numero(*q, "VALOR"));
        notas[id].titulos = t;
    }

    // The carcass traceability of the notes' orders (key 13), one text per column.
    LimpaClausulaIn(13);
    for (double id : ordem)
        if (!notas[id].campos["SEQUENCIAL_PEDIDO"].empty())
            InsereClausulaIn(13, core::Variant(std::stod(notas[id].campos["SEQUENCIAL_PEDIDO"])));
    auto rastreio = std::make_shared<const std::vector<comprovante::LinhaRastreio>>(comprovante::leRastreabilidade());
    std::set<std::string> pedidosRastreados;
    for (const auto& l : *rastreio) pedidosRastreados.insert(l.pedido);

    // One row per note, page and copy (the rows of Q_ComprovanteQuebra), then
    // one per box of the traceability page.
    auto linhasRelatorio = std::make_shared<report::MemoryRowSource>(std::vector<std::string>{
        "ID_NOTA_FISCAL", "QUEBRA", "QUEBRA_FINAL", "INICIO_SELECAO", "FIM_SELECAO", "VIA", "TIPO", "RASTREIO",
        "CLIENTE"});
    for (double id : ordem) {
        const int n = static_cast<int>(notas[id].linhas.size());
        if (n == 0) continue;
        const int paginas = (n + linhas - 1) / linhas;
        for (int p = 1; p <= paginas; ++p)
            for (int via = 1; via <= std::max(1, viasComprovante); ++via)
                linhasRelatorio->addRow({core::Variant(id), core::Variant(p), core::Variant(paginas),
                                         core::Variant(p * linhas - (linhas - 1)), core::Variant(p * linhas),
                                         core::Variant(via), core::Variant("C"), core::Variant(0),
                                         core::Variant("")});
    }
    if (linhasRelatorio->rowCount() > 0)
        for (std::size_t i = 0; i < rastreio->size(); ++i)
            linhasRelatorio->addRow({core::Variant(0), core::Variant(0), core::Variant(0), core::Variant(0),
                                     core::Variant(0), core::Variant(0), core::Variant("R"),
                                     core::Variant(static_cast<int>(i)), core::Variant((*rastreio)[i].cliente)});

    // The report: one receipt per row, always of the same height.
    auto r = std::shared_ptr<report::Report>(new report::Report(), [linhasRelatorio](report::Report* p) {
        delete p;
    });
    r->title = "Comprovante de Entrega";
    r->page.paper = report::PaperSize::A4;
    r->page.leftMargin = r->page.rightMargin = r->page.topMargin = r->page.bottomMargin = 8;
    r->dataSet = linhasRelatorio.get();
    r->printIfEmpty = false;
    report::Band& b = r->detail();
    b.name = "ppDetailBand8";
    const double altura = 44 + linhas * 4.2 + 34;
    b.height = mm(altura);
    auto& moldura = b.add<report::Shape>("ppMolduraComprovante");
    moldura.shape = report::ShapeKind::Rectangle;
    moldura.left = 0;
    moldura.top = 0;
    moldura.width = mm(192);
    moldura.height = mm(altura - 2);
    rotulo(b, "ppLabelTitulo", "Comprovante de Entrega", 2, 2, 80, 6, 12, true);
    auto& via = rotulo(b, "ppLabel387", "", 110, 3, 25, 5, 9, true);
    auto& pagina = rotulo(b, "ppLabelPagina", "", 150, 3, 40, 5, 9);
    auto& emitente = rotulo(b, "ppEmitente", "", 2, 10, 120, 5, 9, true);
    auto& documento = rotulo(b, "ppDocumento", "", 125, 10, 65, 5, 9);
    auto& cliente = rotulo(b, "ppCliente", "", 2, 16, 188, 5, 9);
    auto& endereco = rotulo(b, "ppEndereco", "", 2, 21, 188, 5, 8);
    auto& endereco2 = rotulo(b, "ppEndereco2", "", 2, 26, 188, 5, 8);
    for (int c = 0; c < 6; ++c) rotulo(b, std::string("ppTitulo") + std::to_string(c), kColunas[c], kX[c], 38, kW[c], 4, 8, true);
    report::Label* colunas[6];
    for (int c = 0; c < 6; ++c) {
        colunas[c] = &rotulo(b, std::string("ppColuna") + std::to_string(c), "", kX[c], 43, kW[c], linhas * 4.2, 8);
        if (c >= 3) colunas[c]->alignment = report::Alignment::Right;
    }
    const double base = 44 + linhas * 4.2;
    auto& pontos = rotulo(b, "ppLabel366", "Continua na próxima página ...", 2, base + 1, 120, 5, 8);
    auto& itens = rotulo(b, "ppLabel369", "", 2, base + 1, 60, 5, 8, true);
    auto& total = rotulo(b, "ppDBText327", "", 130, base + 1, 60, 5, 9, true);
    total.alignment = report::Alignment::Right;
    auto& vencimentos = rotulo(b, "ppTitulos", "", 2, base + 7, 188, 5, 8);
    auto& recibo = rotulo(b, "ppRecibo", "", 2, base + 13, 188, 5, 8);
    rotulo(b, "ppAssinatura", "Data: ____/____/________     Assinatura: ______________________________________", 2,
           base + 24, 188, 5, 8);

    // The band's printables, held by the report, reached by pointer.
    struct Rotulos {
        report::Label *via, *pagina, *emitente, *documento, *cliente, *endereco, *endereco2, *pontos, *itens, *total,
            *vencimentos, *recibo;
        report::Label* colunas[6];
    } p{&via, &pagina, &emitente, &documento, &cliente, &endereco, &endereco2, &pontos, &itens, &total,
        &vencimentos, &recibo, {colunas[0], colunas[1], colunas[2], colunas[3], colunas[4], colunas[5]}};
    // The traceability page after the receipts, the logo read once per screen.
    const comprovante::Ganchos rastreioGanchos =
        comprovante::montaRastreabilidade(*r, b, *linhasRelatorio, rastreio, [this] {
            if (tagLogoRastreio == 0) {
                tagLogoRastreio = 1;
                if (auto logo = LogotipoEmpresa()) logoRastreio = logo->data;
            }
            return logoRastreio;
        });
    b.beforePrint = [p, linhasRelatorio, notas, linhas, pedidosRastreados, rastreioGanchos](report::Band& banda,
                                                                                              bool&) {
        if (linhasRelatorio->value("TIPO").toString() == "R") {
            rastreioGanchos.rastreio(banda);
            return;
        }
        rastreioGanchos.recibo(banda);
        const double id = linhasRelatorio->value("ID_NOTA_FISCAL").toDouble();
        const int quebra = linhasRelatorio->value("QUEBRA").toInt();
        const int quebraFinal = linhasRelatorio->value("QUEBRA_FINAL").toInt();
        const Nota& n = notas.at(id);
        p.via->caption = linhasRelatorio->value("VIA").toInt() == 1 ? "1a. Via" : "2a. Via";
        p.pagina->caption = "Pag. " + std::to_string(quebra) + "/" + std::to_string(quebraFinal);
        p.emitente->caption = n.campos.at("EMIT_NOME");
        p.documento->caption = "Nota: " + n.campos.at("NUMERO_DOCUMENTO") + "  Emissão: " + n.campos.at("DATA_EMISSAO");
        p.cliente->caption = n.campos.at("DEST_NOME") + "  " + n.campos.at("DEST_CPF_CNPJ");
        p.endereco->caption = n.campos.at("DEST_ENDERECO") + "  " + n.campos.at("DEST_FONE");
        p.endereco2->caption = n.campos.at("DEST_ENDERECO2");
        std::string textos[6];
        const std::size_t inicio = static_cast<std::size_t>(quebra - 1) * static_cast<std::size_t>(linhas);
        for (std::size_t i = inicio; i < n.linhas.size() && i < inicio + static_cast<std::size_t>(linhas); ++i) {
            const Linha& l = n.linhas[i];
            const std::string v[6] = {l.codigo, l.descricao, l.unidade, l.quantidade, l.unitario, l.total};
            for (int c = 0; c < 6; ++c) textos[c] += (i == inicio ? "" : "\n") + v[c];
        }
        for (int c = 0; c < 6; ++c) p.colunas[c]->caption = textos[c];
        // The totals on the note's last page only; the dots on the others.
        const bool ultima = quebra == quebraFinal;
        double soma = 0;
        for (const Linha& l : n.linhas) soma += l.valor;
        p.pontos->enabled = !ultima;
        p.itens->enabled = p.total->enabled = p.vencimentos->enabled = ultima;
        // The payment receipt when the company asks for it, unless the note's order
        // carries traceability (the summary then takes its place).
        p.recibo->enabled = ultima && n.campos.at("IMPRIME_RECIBO_PGTO_ENTREGA") == "1" &&
                            !pedidosRastreados.count(n.campos.at("SEQUENCIAL_PEDIDO"));
        p.itens->caption = "Itens: " + std::to_string(n.linhas.size());
        p.total->caption = "Total: " + valor(soma);
        p.vencimentos->caption = n.titulos;
        p.recibo->caption = "Recebemos de " + n.campos.at("DEST_NOME") + " (" + n.campos.at("DEST_CPF_CNPJ") +
                         ") a importância de R$ " + valor(soma);
    };
    ppComprovante = r;
    if (linhasRelatorio->rowCount() == 0) return;
    if (visualiza) {
        r->device = report::OutputDevice::Screen;
        mostra(*this, *r);
    } else {
        imprimeRelatorio(*r);
    }
}

void TF_eDoc::imprimirRelacaoCanhotos(bool visualiza) {
    LimpaClausulaIn(13);
    db::Query* sel = selecionarNFe();
    for (sel->first(); !sel->eof(); sel->next()) InsereClausulaIn(13, core::Variant(campos::numero(*sel, "ID_NOTA_FISCAL")));
    auto q = std::shared_ptr<db::Query>(framework::ConsultaModulo(kSqlCanhotos, "Q_Canhotos"));
    q->open();
    if (q->isEmpty()) return;
    auto linhas = std::make_shared<report::MemoryRowSource>(
        std::vector<std::string>{"NUMERO_TEXTO", "SERIE_TEXTO", "DATA_EMISSAO", "DEST_NOME", "VALOR_TOTAL", "CHAVE_ACESSO"});
    for (; !q->eof(); q->next())
        linhas->addRow({core::Variant(campos::textoAparado(*q, "NUMERO_TEXTO")), core::Variant(campos::textoAparado(*q, "SERIE_TEXTO")),
                        core::Variant(data(*q, "DATA_EMISSAO")), core::Variant(campos::textoAparado(*q, "DEST_NOME")),
                        core::Variant(valor(campos::numero(*q, "VALOR_TOTAL"))),
                        core::Variant(campos::textoAparado(*q, "CHAVE_ACESSO"))});
    auto r = std::shared_ptr<report::Report>(new report::Report(), [linhas](report::Report* p) { delete p; });
    r->title = "Relação de Canhotos";
    r->page.leftMargin = r->page.rightMargin = r->page.topMargin = r->page.bottomMargin = 10;
    r->dataSet = linhas.get();
    rotulo(r->titleBand(), "ppTituloCanhotos", "Relação de Canhotos", 0, 0, 120, 7, 13, true);
    r->titleBand().height = mm(10);
    report::Band& d = r->detail();
    d.height = mm(6);
    const struct {
        const char* campo;
        double x, w;
    } campos[] = {{"NUMERO_TEXTO", 0, 24}, {"SERIE_TEXTO", 25, 20}, {"DATA_EMISSAO", 46, 20},
                  {"DEST_NOME", 67, 60},   {"VALOR_TOTAL", 128, 24}};
    for (const auto& c : campos) EDocRelatorio::campo(d, "", nullptr, c.campo, c.x, 0, c.w, 5, 8, "");
    ppCanhotos = r;
    if (visualiza) {
        r->device = report::OutputDevice::Screen;
        mostra(*this, *r);
    } else {
        imprimeRelatorio(*r);
    }
}
