/*
 * Turns the XML of an authorised document into the bytes of a PDF. The public functions parse the
 * XML, choose a form by the root element or build the correction letter, and run under one
 * process-wide mutex. Each form draws its title band from top to bottom with a running y in
 * millimetres, which starts where the shared header ends. The document forms then load their rows
 * into a memory source and bind a table to it. The footer comes next, and rendering must come
 * last, while the parsed XML and the rows are still alive.
 */
#include "edoc/testing/autoridade/Impressos.h"

#include "core/format.h"
#include "report/document.h"
#include "report/model.h"
#include "report/output.h"
#include "report/rowsource.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace ClienteEDoc::testing::autoridade {

namespace {

using report::mmToUnits;

// One mutex for the whole process, created on first use, which the language makes thread-safe. It
// is not recursive: code that already holds it must not call a function that locks it again.
std::mutex& trava() {
    static std::mutex m;
    return m;
}

// A band drawn in millimetres: texts, boxes and fields with their captions.
struct Folha {
    // Borrowed, not owned: whatever is added belongs to the band, so a Folha is cheap to make on
    // the spot but must not outlive its report.
    report::Band& band;

    // Position and size are in millimetres and converted here, while the font size is passed on as
    // it is. The label returned is the one in the band, so callers can still change it, as the red
    // CANCELADA and the stretching texts do.
    report::Label& texto(double x, double y, double w, double h, const std::string& t, double tamanho = 7.5,
                         bool negrito = false, report::Alignment a = report::Alignment::Left) {
        auto& l = band.add<report::Label>();
        l.left = mmToUnits(x);
        l.top = mmToUnits(y);
        l.width = mmToUnits(w);
        l.height = mmToUnits(h);
        l.caption = t;
        l.font.size = tamanho;
        l.font.bold = negrito;
        l.alignment = a;
        l.wordWrap = true;
        return l;
    }
    void caixa(double x, double y, double w, double h) {
        auto& s = band.add<report::Shape>();
        s.shape = report::ShapeKind::Rectangle;
        s.left = mmToUnits(x);
        s.top = mmToUnits(y);
        s.width = mmToUnits(w);
        s.height = mmToUnits(h);
        s.penWidth = 0.8;
    }
    // The caption takes the top strip and the value starts 2.8 mm down with a height of h - 3.0,
    // so it ends 0.2 mm above the lower line. For h = 8 that leaves 5 mm for the value, and for h
    // = 10 it leaves 7 mm. A much smaller h would leave the value no room.
    void campo(double x, double y, double w, double h, const std::string& titulo, const std::string& valor,
               bool direita = false, bool negrito = false) {
        caixa(x, y, w, h);
        texto(x + 0.8, y + 0.3, w - 1.6, 2.8, titulo, 5);
        texto(x + 0.8, y + 2.8, w - 1.6, h - 3.0, valor, 7.5, negrito,
              direita ? report::Alignment::Right : report::Alignment::Left);
    }
    void barras(double x, double y, double w, double h, const std::string& dados,
                report::BarcodeType tipo = report::BarcodeType::Code128) {
        auto& b = band.add<report::Barcode>();
        b.symbology = tipo;
        b.data = dados;
        b.left = mmToUnits(x);
        b.top = mmToUnits(y);
        b.width = mmToUnits(w);
        b.height = mmToUnits(h);
    }
    // Three millimetres high over the full 190 mm, so callers that put fields beneath it move y on
    // by 3.
    void titulo(double y, const std::string& t) { texto(0, y, 190, 3, t, 6, true); }
};

// A path that finds nothing gives a null node, whose child_value is "", and a null n behaves the
// same way. The forms rely on this: an optional element that is absent prints as a blank and needs
// no test.
std::string v(const pugi::xml_node& n, const char* caminho) {
    return n.first_element_by_path(caminho).child_value();
}

// Empty text stays empty, so a missing amount prints as a blank and not as a zero. Text that
// doesn't start with a number is read by strtod as 0.
std::string dinheiro(const std::string& texto) {
    if (texto.empty()) return {};
    return core::formatFloat(",0.00", std::strtod(texto.c_str(), nullptr));
}

// Same rule for blanks as dinheiro, but with four decimals; it also serves unit prices and the
// total weight.
std::string quantidade(const std::string& texto) {
    if (texto.empty()) return {};
    return core::formatFloat(",0.0000", std::strtod(texto.c_str(), nullptr));
}

// "2026-12-19T10:30:00-03:00" as "19/12/2026 10:30:00".
std::string dataHora(const std::string& iso) {
    // Nineteen characters reach the end of the seconds, the last position read below. Anything
    // shorter, the empty string included, comes back unchanged, and the offset after the seconds
    // is dropped.
    if (iso.size() < 19) return iso;
    return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4) + " " + iso.substr(11, 8);
}


// Puts a blank before each group of four but the first: a key of 44 digits becomes 11 groups and
// 54 characters. A length that is no multiple of four leaves a short last group, and an empty key
// gives an empty string.
std::string chaveFormatada(const std::string& chave) {
    std::string r;
    for (std::size_t i = 0; i < chave.size(); i += 4) r += (i ? " " : "") + chave.substr(i, 4);
    return r;
}

// The length alone decides: 14 characters are cut as a CNPJ, "12345678000195" giving
// "12.345.678/0001-95", and 11 as a CPF in the form 000.000.000-00. Any other length, zero
// included, is returned untouched.
std::string cnpjFormatado(const std::string& d) {
    if (d.size() == 14)
        return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" + d.substr(12);
    if (d.size() == 11) return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9);
    return d;
}

// The first identifier with text wins, in the order CNPJ, CPF, idEstrangeiro. The last is printed
// as it stands, and the result is empty when none is present.
std::string documentoDe(const pugi::xml_node& n) {
    if (!v(n, "CNPJ").empty()) return cnpjFormatado(v(n, "CNPJ"));
    if (!v(n, "CPF").empty()) return cnpjFormatado(v(n, "CPF"));
    return v(n, "idEstrangeiro");
}

// Number and complement bring their own separators, so leaving one out leaves no stray comma or
// blank. A null node gives an empty string.
std::string endereco(const pugi::xml_node& e) {
    std::string r = v(e, "xLgr");
    if (!v(e, "nro").empty()) r += ", " + v(e, "nro");
    if (!v(e, "xCpl").empty()) r += " " + v(e, "xCpl");
    return r;
}

// `ender` is the name of the address element inside emit. The result has two lines, street and
// town, and a third only when there is a telephone; the header's box leaves 12 mm for them.
std::string emitente(const pugi::xml_node& emit, const char* ender) {
    const pugi::xml_node e = emit.child(ender);
    std::string r = endereco(e);
    if (!v(e, "xBairro").empty()) r += " - " + v(e, "xBairro");
    r += "\n" + v(e, "xMun") + " - " + v(e, "UF");
    if (!v(e, "CEP").empty()) r += " - CEP " + v(e, "CEP");
    if (!v(e, "fone").empty()) r += "\nFone " + v(e, "fone");
    return r;
}

// The header every form shares: emitter, the form's name, number and series,
// the key as a bar code and as text, the authorisation protocol.
struct Cabecalho {
    // Both places that build a Cabecalho fill it by position. Since these are all strings, a
    // reordered or inserted field would still compile and print values under the wrong captions,
    // so change the initialisers together with this list.
    std::string forma, descricao, numero, serie, chave, protocolo, dhRecbto, cancelamento, tpAmb;
    // A handle into the parsed XML, not a copy: the document must stay alive until the header is
    // drawn.
    pugi::xml_node emit;
    // Comes last so that the positional initialisers can leave it out and keep this default.
    const char* ender = "enderEmit";
};

// The header of an authorised document: number and series of its ide, key and protocol of its infProt.
Cabecalho doDocumento(std::string forma, std::string descricao, const pugi::xml_node& inf, const char* numero,
                      const pugi::xml_node& prot, const char* chave, const std::string& cancelamento) {
    // The names of the number and key elements are parameters because they differ by document: nNF
    // and chNFe, nCT and chCTe, nMDF and chMDFe. Series, protocol and environment have the same
    // names in the three.
    const pugi::xml_node ide = inf.child("ide");
    return {std::move(forma),   std::move(descricao), v(ide, numero),        v(ide, "serie"),
            v(prot, chave),     v(prot, "nProt"),     v(prot, "dhRecbto"),   cancelamento,
            v(ide, "tpAmb"),    inf.child("emit")};
}

// Returns the y of the first free millimetre, where the form must go on. It is 38 for a plain
// document; the cancellation notice adds 15 and the homologation notice adds 5, so a cancelled
// document in homologation starts its own fields at 58.
double cabecalho(Folha& f, const Cabecalho& c) {
    f.caixa(0, 0, 80, 30);
    f.texto(1, 1, 78, 8, v(c.emit, "xNome"), 9, true);
    f.texto(1, 10, 78, 12, emitente(c.emit, c.ender), 6.5);
    f.texto(1, 23, 78, 6,
            "CNPJ/CPF " + documentoDe(c.emit) + (v(c.emit, "IE").empty() ? "" : "   IE " + v(c.emit, "IE")), 6.5);
    f.caixa(80, 0, 35, 30);
    f.texto(81, 1, 33, 6, c.forma, 12, true, report::Alignment::Center);
    f.texto(81, 7, 33, 9, c.descricao, 5.5, false, report::Alignment::Center);
    f.texto(81, 17, 33, 5, "Nº " + c.numero, 8, true, report::Alignment::Center);
    f.texto(81, 22, 33, 5, "SÉRIE " + c.serie, 8, true, report::Alignment::Center);
    f.caixa(115, 0, 75, 30);
    // The bar code keeps its quiet zones clear of the box's lines.
    f.barras(120, 2, 65, 12.5, c.chave);
    f.texto(116, 16, 73, 3, "CHAVE DE ACESSO", 5);
    f.texto(116, 19, 73, 4, chaveFormatada(c.chave), 6, false, report::Alignment::Center);
    f.texto(116, 24, 73, 5, "Consulta de autenticidade no portal nacional ou no site da Sefaz autorizadora", 5,
            false, report::Alignment::Center);
    // The date follows the protocol only when there is one, so no dangling dash is printed.
    f.campo(0, 30, 190, 8, "PROTOCOLO DE AUTORIZAÇÃO DE USO",
            c.protocolo + (c.dhRecbto.empty() ? "" : " - " + dataHora(c.dhRecbto)), false, true);
    double y = 38;
    if (!c.cancelamento.empty()) {
        auto& l = f.texto(0, y, 190, 10, "CANCELADA", 24, true, report::Alignment::Center);
        l.font.color = report::colors::red;
        f.texto(0, y + 10, 190, 4, "Cancelamento homologado: protocolo " + c.cancelamento, 7, true,
                report::Alignment::Center);
        y += 15;
    }
    // Value 2 of tpAmb is the homologation environment. This notice goes below the cancellation
    // one when both apply, which is why it uses y and not a fixed position.
    if (c.tpAmb == "2") {
        f.texto(0, y, 190, 4, "EMITIDO EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL", 8, true,
                report::Alignment::Center);
        y += 5;
    }
    return y;
}

// Fills the summary band: the free text from 4 to 20 mm and the fixed notice from 22 to 28 mm,
// within a height of 30.
void rodape(report::Report& r, const std::string& adicional) {
    auto& s = r.summary();
    s.height = mmToUnits(30);
    Folha f{s};
    f.titulo(1, "DADOS ADICIONAIS");
    auto& l = f.texto(0, 4, 190, 16, adicional, 6.5);
    // The additional information comes from the document and has no fixed length, so its label may
    // grow beyond the 16 mm given here.
    l.autoStretch = true;
    f.texto(0, 22, 190, 6,
            "Impresso pelo gateway de demonstração velta-gateway: a assinatura digital deste documento foi feita com "
            "um certificado de demonstração e não tem validade.",
            5.5);
}

// A detail band of columns over rows held in memory.
struct Coluna {
    // The heading and the field name are plain pointers; the tables here pass string literals.
    // `campo` has to match a column name given to the row source, and `largura` is in millimetres.
    const char* titulo;
    const char* campo;
    double largura;
    bool direita;
};

// Binds the rows to the report and builds the heading and detail bands from one list of columns.
// The report keeps a pointer to `linhas`, so the caller must hold the source until the PDF is
// rendered. The widths should add up to 190, as 20+64+15+9+10+10+20+20+22 does for the products.
void tabela(report::Report& r, report::MemoryRowSource& linhas, const std::vector<Coluna>& colunas) {
    r.dataSet = &linhas;
    auto& ch = r.columnHeader();
    ch.height = mmToUnits(5);
    auto& d = r.detail();
    d.height = mmToUnits(4.2);
    double x = 0;
    Folha cab{ch};
    // Heading and field are placed in the same pass from the same x, which keeps them aligned. For
    // the products x runs 0, 20, 84, 99 and so on; the half millimetre on either side keeps text
    // off the column's lines.
    for (const Coluna& c : colunas) {
        cab.caixa(x, 0, c.largura, 5);
        cab.texto(x + 0.5, 0.8, c.largura - 1, 4, c.titulo, 5.5, true,
                  c.direita ? report::Alignment::Right : report::Alignment::Left);
        auto& t = d.add<report::DBText>();
        t.field = c.campo;
        t.left = mmToUnits(x + 0.5);
        t.top = mmToUnits(0.4);
        t.width = mmToUnits(c.largura - 1);
        t.height = mmToUnits(3.6);
        t.font.size = 6.5;
        t.alignment = c.direita ? report::Alignment::Right : report::Alignment::Left;
        x += c.largura;
    }
}

// The layouts draw up to x = 190, which is what a sheet 210 mm wide leaves between two side
// margins of 10. Changing these margins means changing the widths of every form.
void configura(report::Report& r, const std::string& titulo) {
    r.title = titulo;
    r.page.leftMargin = r.page.rightMargin = 10;
    r.page.topMargin = r.page.bottomMargin = 8;
}

// Preparing the report consumes its bands and rows, so this comes after all drawing. The string is
// only a container of bytes: it can hold zeros, so its size must be used and not a C string
// length.
std::string pdf(report::Report& r) {
    const report::Document doc = r.prepare();
    const std::vector<std::uint8_t> b = report::renderPdf(doc);
    return std::string(b.begin(), b.end());
}

// Throws on input that doesn't parse, empty input included. load_buffer works on its own copy, so
// `xml` may go afterwards, but nodes are handles into the returned document and the caller must
// keep it while they are in use.
pugi::xml_document le(const std::string& xml) {
    pugi::xml_document d;
    if (!d.load_buffer(xml.data(), xml.size())) throw std::runtime_error("the document to print is not XML");
    return d;
}

// ---- DANFE ----------------------------------------------------------------------------------

std::string danfe(const pugi::xml_node& proc, const std::string& cancelamento) {
    const pugi::xml_node nfe = proc.child("NFe");
    const pugi::xml_node inf = nfe.child("infNFe");
    const pugi::xml_node ide = inf.child("ide");
    const pugi::xml_node prot = proc.first_element_by_path("protNFe/infProt");
    // Model 65 is the consumer's NFC-e. It shares this layout and differs in the form's name, its
    // description and the QR code block.
    const bool nfce = v(ide, "mod") == "65";
    report::Report r;
    configura(r, std::string(nfce ? "DANFE NFC-e " : "DANFE ") + v(prot, "chNFe"));
    auto& t = r.titleBand();
    Folha f{t};
    const Cabecalho c = doDocumento(nfce ? "DANFE NFC-e" : "DANFE",
                                    nfce ? "Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"
                                         : "Documento Auxiliar da Nota Fiscal Eletrônica\n" +
                                               std::string(v(ide, "tpNF") == "0" ? "0 - ENTRADA" : "1 - SAÍDA"),
                                    inf, "nNF", prot, "chNFe", cancelamento);
    // From here y is the cursor: a row of fields takes 8 mm, with 1 more before a new section, and
    // a section title takes 3.
    double y = cabecalho(f, c);
    f.campo(0, y, 130, 8, "NATUREZA DA OPERAÇÃO", v(ide, "natOp"));
    f.campo(130, y, 60, 8, "DATA E HORA DE EMISSÃO", dataHora(v(ide, "dhEmi")));
    y += 9;
    const pugi::xml_node dest = inf.child("dest");
    f.titulo(y, "DESTINATÁRIO / REMETENTE");
    y += 3;
    // An NFC-e may carry no dest. The null node tests false and brings this text, while the
    // address fields below read through it and stay blank.
    f.campo(0, y, 120, 8, "NOME / RAZÃO SOCIAL", dest ? v(dest, "xNome") : "CONSUMIDOR NÃO IDENTIFICADO");
    f.campo(120, y, 40, 8, "CNPJ / CPF", dest ? documentoDe(dest) : "");
    f.campo(160, y, 30, 8, "INSCRIÇÃO ESTADUAL", v(dest, "IE"));
    y += 8;
    const pugi::xml_node ed = dest.child("enderDest");
    f.campo(0, y, 100, 8, "ENDEREÇO", endereco(ed));
    f.campo(100, y, 50, 8, "MUNICÍPIO", v(ed, "xMun"));
    f.campo(150, y, 10, 8, "UF", v(ed, "UF"));
    f.campo(160, y, 30, 8, "CEP", v(ed, "CEP"));
    y += 9;
    const pugi::xml_node tot = inf.first_element_by_path("total/ICMSTot");
    f.titulo(y, "CÁLCULO DO IMPOSTO");
    y += 3;
    const std::pair<const char*, const char*> linha1[] = {{"BASE DE CÁLC. DO ICMS", "vBC"},
                                                           {"VALOR DO ICMS", "vICMS"},
                                                           {"BASE DE CÁLC. ICMS S.T.", "vBCST"},
                                                           {"VALOR DO ICMS SUBST.", "vST"},
                                                           {"V. TOTAL PRODUTOS", "vProd"}};
    // Five fields of 38 mm fill the 190; the last starts at 152.
    for (int i = 0; i < 5; ++i) f.campo(38.0 * i, y, 38, 8, linha1[i].first, dinheiro(v(tot, linha1[i].second)), true);
    y += 8;
    const std::pair<const char*, const char*> linha2[] = {{"VALOR DO FRETE", "vFrete"}, {"VALOR DO SEGURO", "vSeg"},
                                                           {"DESCONTO", "vDesc"},      {"OUTRAS DESPESAS", "vOutro"},
                                                           {"VALOR TOTAL IPI", "vIPI"}};
    // Five fields of 30 mm end at 150, where the wider total begins.
    for (int i = 0; i < 5; ++i) f.campo(30.0 * i, y, 30, 8, linha2[i].first, dinheiro(v(tot, linha2[i].second)), true);
    f.campo(150, y, 40, 8, "VALOR TOTAL DA NOTA", dinheiro(v(tot, "vNF")), true, true);
    y += 9;
    const pugi::xml_node transp = inf.child("transp");
    f.titulo(y, "TRANSPORTADOR / VOLUMES TRANSPORTADOS");
    y += 3;
    f.campo(0, y, 120, 8, "RAZÃO SOCIAL", v(transp, "transporta/xNome"));
    f.campo(120, y, 40, 8, "MODALIDADE DO FRETE", v(transp, "modFrete"));
    f.campo(160, y, 30, 8, "PLACA DO VEÍCULO", v(transp, "veicTransp/placa"));
    y += 9;
    if (nfce) {
        const std::string qr = v(nfe, "infNFeSupl/qrCode");
        // The QR code moves y by its 28 mm and a gap of 1 only when it is drawn, so a document
        // without one leaves no hole in the page.
        if (!qr.empty()) {
            f.barras(0, y, 28, 28, qr, report::BarcodeType::QrCode);
            f.texto(30, y + 2, 160, 8, "Consulte pela chave de acesso em " + v(nfe, "infNFeSupl/urlChave"), 7);
            y += 29;
        }
    }
    f.titulo(y, "DADOS DOS PRODUTOS / SERVIÇOS");
    // Set last, because the notices and the QR code make y vary; a fixed height would clip the
    // title or leave a gap above the table. An NF-e in homologation starts at 43, reaches 104 here
    // and gets a band of 107.5 mm.
    t.height = mmToUnits(y + 3.5);

    // Must live until pdf(r) returns, since the report only points to it. Each row gives its
    // values in the order of these names.
    auto linhas = std::make_unique<report::MemoryRowSource>(
        std::vector<std::string>{"cProd", "xProd", "NCM", "CST", "CFOP", "uCom", "qCom", "vUnCom", "vProd"});
    for (pugi::xml_node det : inf.children("det")) {
        const pugi::xml_node p = det.child("prod");
        // The ICMS group holds one child whose name changes with the tax situation, such as ICMS00
        // or ICMSSN102, so it is taken by position and not by name.
        const pugi::xml_node icms = det.first_element_by_path("imposto/ICMS").first_child();
        // The origin digit goes before the CST, or before the CSOSN when there is no CST: origin 0
        // with CST 00 prints 000, and with CSOSN 102 it prints 0102.
        const std::string cst = v(icms, "orig") + (v(icms, "CST").empty() ? v(icms, "CSOSN") : v(icms, "CST"));
        linhas->addRow({core::Variant(v(p, "cProd")), core::Variant(v(p, "xProd")), core::Variant(v(p, "NCM")),
                        core::Variant(cst), core::Variant(v(p, "CFOP")), core::Variant(v(p, "uCom")),
                        core::Variant(quantidade(v(p, "qCom"))), core::Variant(quantidade(v(p, "vUnCom"))),
                        core::Variant(dinheiro(v(p, "vProd")))});
    }
    tabela(r, *linhas,
           {{"CÓDIGO", "cProd", 20, false},
            {"DESCRIÇÃO DO PRODUTO / SERVIÇO", "xProd", 64, false},
            {"NCM", "NCM", 15, false},
            {"CST", "CST", 9, false},
            {"CFOP", "CFOP", 10, false},
            {"UN", "uCom", 10, false},
            {"QUANT.", "qCom", 20, true},
            {"V. UNIT.", "vUnCom", 20, true},
            {"V. TOTAL", "vProd", 22, true}});
    std::string adicional = v(inf, "infAdic/infCpl");
    if (!v(inf, "infAdic/infAdFisco").empty()) adicional += "\n" + v(inf, "infAdic/infAdFisco");
    rodape(r, adicional);
    return pdf(r);
}

// ---- DACTE ----------------------------------------------------------------------------------

std::string participante(const pugi::xml_node& n) {
    // Sender, recipient and the others may be absent; without this test their fields would show a
    // lone dash.
    if (!n) return {};
    return v(n, "xNome") + " - " + documentoDe(n);
}

// Follows the same course as the DANFE, but its one table lists both the parts of the price and
// the invoices carried.
std::string dacte(const pugi::xml_node& proc, const std::string& cancelamento) {
    const pugi::xml_node inf = proc.first_element_by_path("CTe/infCte");
    const pugi::xml_node ide = inf.child("ide");
    const pugi::xml_node prot = proc.first_element_by_path("protCTe/infProt");
    report::Report r;
    configura(r, "DACTE " + v(prot, "chCTe"));
    auto& t = r.titleBand();
    Folha f{t};
    // Only modal 01 is spelled out; another code is printed as it comes.
    const Cabecalho c = doDocumento("DACTE",
                                    "Documento Auxiliar do Conhecimento de Transporte Eletrônico\nModal " +
                                        std::string(v(ide, "modal") == "01" ? "Rodoviário" : v(ide, "modal")),
                                    inf, "nCT", prot, "chCTe", cancelamento);
    double y = cabecalho(f, c);
    f.campo(0, y, 130, 8, "CFOP - NATUREZA DA PRESTAÇÃO", v(ide, "CFOP") + " - " + v(ide, "natOp"));
    f.campo(130, y, 60, 8, "DATA E HORA DE EMISSÃO", dataHora(v(ide, "dhEmi")));
    y += 8;
    f.campo(0, y, 95, 8, "INÍCIO DA PRESTAÇÃO", v(ide, "xMunIni") + " - " + v(ide, "UFIni"));
    f.campo(95, y, 95, 8, "TÉRMINO DA PRESTAÇÃO", v(ide, "xMunFim") + " - " + v(ide, "UFFim"));
    y += 9;
    // The order here is the order in the grid of two columns: index 0 goes to x 0 and 1 to x 95,
    // then 2 and 3 repeat that 10 mm lower. An absent party keeps its box, with the value blank.
    const std::pair<const char*, const char*> partes[] = {
        {"REMETENTE", "rem"}, {"DESTINATÁRIO", "dest"}, {"EXPEDIDOR", "exped"}, {"RECEBEDOR", "receb"}};
    // Two lines of room: a long name and its document wrap within the field.
    for (int i = 0; i < 4; ++i)
        f.campo(95.0 * (i % 2), y + 10.0 * (i / 2), 95, 10, partes[i].first, participante(inf.child(partes[i].second)));
    // Two rows of 10 mm and a gap of 1.
    y += 21;
    const pugi::xml_node carga = inf.first_element_by_path("infCTeNorm/infCarga");
    f.campo(0, y, 100, 8, "PRODUTO PREDOMINANTE", v(carga, "proPred"));
    f.campo(100, y, 45, 8, "VALOR TOTAL DA CARGA", dinheiro(v(carga, "vCarga")), true);
    std::string q;
    // Joins the measures in one field, with the quantities as the XML writes them: two infQ print
    // as "KG 120.0000; UN 8.0000".
    for (pugi::xml_node iq : carga.children("infQ")) q += (q.empty() ? "" : "; ") + v(iq, "tpMed") + " " + v(iq, "qCarga");
    f.campo(145, y, 45, 8, "QUANTIDADES", q);
    y += 8;
    const pugi::xml_node prest = inf.child("vPrest");
    f.campo(0, y, 95, 8, "VALOR TOTAL DO SERVIÇO", dinheiro(v(prest, "vTPrest")), true, true);
    f.campo(95, y, 95, 8, "VALOR A RECEBER", dinheiro(v(prest, "vRec")), true, true);
    y += 9;
    f.titulo(y, "COMPONENTES DO VALOR DA PRESTAÇÃO E DOCUMENTOS ORIGINÁRIOS");
    t.height = mmToUnits(y + 3.5);

    auto linhas = std::make_unique<report::MemoryRowSource>(std::vector<std::string>{"nome", "valor"});
    for (pugi::xml_node comp : prest.children("Comp"))
        linhas->addRow({core::Variant(v(comp, "xNome")), core::Variant(dinheiro(v(comp, "vComp")))});
    // These rows follow the price components in the same source; their value is an empty string
    // because the row needs both columns.
    for (pugi::xml_node d : inf.first_element_by_path("infCTeNorm/infDoc").children("infNFe"))
        linhas->addRow({core::Variant("NF-e " + chaveFormatada(v(d, "chave"))), core::Variant(std::string())});
    tabela(r, *linhas, {{"COMPONENTE / DOCUMENTO", "nome", 150, false}, {"VALOR", "valor", 40, true}});
    rodape(r, v(inf, "compl/xObs"));
    return pdf(r);
}

// ---- DAMDFE ---------------------------------------------------------------------------------

std::string damdfe(const pugi::xml_node& proc, const std::string& cancelamento) {
    // An absent element leaves its field blank here too, and the title band's height is again
    // taken from the final y.
    const pugi::xml_node inf = proc.first_element_by_path("MDFe/infMDFe");
    const pugi::xml_node ide = inf.child("ide");
    const pugi::xml_node prot = proc.first_element_by_path("protMDFe/infProt");
    report::Report r;
    configura(r, "DAMDFE " + v(prot, "chMDFe"));
    auto& t = r.titleBand();
    Folha f{t};
    const Cabecalho c =
        doDocumento("DAMDFE", "Documento Auxiliar de Manifesto Eletrônico de Documentos Fiscais\nModal Rodoviário", inf,
                    "nMDF", prot, "chMDFe", cancelamento);
    double y = cabecalho(f, c);
    const pugi::xml_node tot = inf.child("tot");
    f.campo(0, y, 40, 8, "UF CARREGAMENTO / DESCARGA", v(ide, "UFIni") + " / " + v(ide, "UFFim"));
    f.campo(40, y, 30, 8, "QTDE. CT-e", v(tot, "qCTe"), true);
    f.campo(70, y, 30, 8, "QTDE. NF-e", v(tot, "qNFe"), true);
    f.campo(100, y, 45, 8, "VALOR DA CARGA", dinheiro(v(tot, "vCarga")), true, true);
    f.campo(145, y, 45, 8, "PESO TOTAL", quantidade(v(tot, "qCarga")), true);
    y += 8;
    const pugi::xml_node rodo = inf.first_element_by_path("infModal/rodo");
    std::string condutores;
    // Drivers are joined with "; ", each with the CPF in brackets; cnpjFormatado punctuates it
    // through its branch for 11 digits.
    for (pugi::xml_node cd : rodo.first_element_by_path("veicTracao").children("condutor"))
        condutores += (condutores.empty() ? "" : "; ") + v(cd, "xNome") + " (" + cnpjFormatado(v(cd, "CPF")) + ")";
    f.campo(0, y, 40, 8, "PLACA", v(rodo, "veicTracao/placa"));
    f.campo(40, y, 40, 8, "RNTRC", v(rodo, "infANTT/RNTRC"));
    f.campo(80, y, 110, 8, "CONDUTORES", condutores);
    y += 8;
    f.campo(0, y, 190, 8, "DATA E HORA DE EMISSÃO", dataHora(v(ide, "dhEmi")));
    y += 9;
    f.titulo(y, "DOCUMENTOS POR MUNICÍPIO DE DESCARGA");
    t.height = mmToUnits(y + 3.5);
    auto linhas = std::make_unique<report::MemoryRowSource>(std::vector<std::string>{"municipio", "documento"});
    // One row for each document, with the town repeated on it. Within a town the CT-e come before
    // the NF-e, and a town that lists neither gives no row.
    for (pugi::xml_node m : inf.first_element_by_path("infDoc").children("infMunDescarga")) {
        for (pugi::xml_node d : m.children("infCTe"))
            linhas->addRow({core::Variant(v(m, "xMunDescarga")), core::Variant("CT-e " + chaveFormatada(v(d, "chCTe")))});
        for (pugi::xml_node d : m.children("infNFe"))
            linhas->addRow({core::Variant(v(m, "xMunDescarga")), core::Variant("NF-e " + chaveFormatada(v(d, "chNFe")))});
    }
    tabela(r, *linhas, {{"MUNICÍPIO", "municipio", 60, false}, {"DOCUMENTO", "documento", 130, false}});
    rodape(r, v(inf, "infAdic/infCpl"));
    return pdf(r);
}

// One form at a time: the report engine is not shared between threads.
template <class F>
std::string desenha(F&& f) {
    // Held until f has returned its string, so parsing, layout and rendering are all inside it; an
    // exception from f releases it as well.
    std::lock_guard<std::mutex> g(trava());
    return f();
}

} // namespace

// Throws std::runtime_error when the text is not XML or its root is not one of the three names
// below. The parsed document stays in the lambda because the forms work on nodes that point into
// it.
std::string desenhaDocumento(const std::string& proc, const std::string& cancelamento) {
    return desenha([&] {
        const pugi::xml_document d = le(proc);
        const pugi::xml_node raiz = d.document_element();
        const std::string nome = raiz.name();
        if (nome == "nfeProc") return danfe(raiz, cancelamento);
        if (nome == "cteProc") return dacte(raiz, cancelamento);
        if (nome == "mdfeProc") return damdfe(raiz, cancelamento);
        throw std::runtime_error("no printed form for " + nome);
    });
}

// Joins two sources: the event gives the key, the sequence and the text, and the corrected NF-e
// gives number, series, emitter and recipient. Both parsed documents must live until the PDF is
// made.
std::string desenhaCartaCorrecao(const std::string& procEvento, const std::string& procDocumento) {
    return desenha([&] {
        const pugi::xml_document e = le(procEvento);
        const pugi::xml_document d = le(procDocumento);
        const pugi::xml_node ev = e.document_element().first_element_by_path("evento/infEvento");
        // The registration repeats the element name infEvento under retEvento; the protocol and
        // its date are read from here, while the correction itself is in `ev`.
        const pugi::xml_node ret = e.document_element().first_element_by_path("retEvento/infEvento");
        const pugi::xml_node inf = d.document_element().first_element_by_path("NFe/infNFe");
        report::Report r;
    configura(r, "CC-e " + v(ev, "chNFe"));
        auto& t = r.titleBand();
        Folha f{t};
        // Filled by hand since doDocumento reads key and protocol from an infProt. The empty
        // string is the cancellation, so this form never carries that notice.
        Cabecalho c{"CC-e",
                    "CARTA DE CORREÇÃO ELETRÔNICA",
                    v(inf, "ide/nNF"),
                    v(inf, "ide/serie"),
                    v(ev, "chNFe"),
                    v(ret, "nProt"),
                    v(ret, "dhRegEvento"),
                    "",
                    v(ev, "tpAmb"),
                    inf.child("emit")};
        double y = cabecalho(f, c);
        f.campo(0, y, 60, 8, "SEQUÊNCIA DO EVENTO", v(ev, "nSeqEvento"));
        f.campo(60, y, 130, 8, "DATA E HORA DO EVENTO", dataHora(v(ev, "dhEvento")));
        y += 8;
        f.campo(0, y, 190, 8, "DESTINATÁRIO", participante(inf.child("dest")));
        y += 9;
        f.titulo(y, "CORREÇÃO");
        auto& texto = f.texto(0, y + 3.5, 190, 40, v(ev, "detEvento/xCorrecao"), 9);
        // The correction is free text, so its label may outgrow the 40 mm set aside for it.
        texto.autoStretch = true;
        y += 45;
        f.titulo(y, "CONDIÇÕES DE USO");
        f.texto(0, y + 3.5, 190, 25, v(ev, "detEvento/xCondUso"), 6);
        // Leaves room for the conditions, which end 28.5 mm below y. In homologation y is 105
        // here, so the band is 135 mm high.
        t.height = mmToUnits(y + 30);
        rodape(r, {});
        return pdf(r);
    });
}

// Lays out a one-line report and throws the result away, which makes the engine do its first work
// here and not during a real form. It takes the mutex itself, so it must not be called from inside
// desenha.
void preparaDesenho() {
    std::lock_guard<std::mutex> g(trava());
    report::Report r;
    configura(r, "preparo");
    Folha f{r.titleBand()};
    f.texto(0, 0, 50, 5, "0123456789 ÁÉÍÓÚ", 7);
    (void)r.prepare();
}

} // namespace ClienteEDoc::testing::autoridade
