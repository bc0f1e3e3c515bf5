// The TX2 text of a point-of-sale coupon: NFC-e, or the NF-e a coupon
// becomes. The tag queries render the fields; the builder puts the blocks in
// order and makes the payment checks.
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/utf.h"
#include "edoc/tx2/U_TX2.h"
#include "edoc/tx2/U_eDocNFe.h"
#include "edoc/pos/U_PDV.h"
#include "edoc/pos/U_PDV_tx2_sql.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"

namespace PDV {

namespace {

// Keys travel through this class as double. Rounding to the nearest integer before binding means a
// value such as 1233.9999 is sent as 1234 and not cut to 1233.
core::Variant id(double v) { return core::Variant(static_cast<long long>(std::llround(v))); }

// Turns a null field into an empty string, so callers can compare or trim the result without a
// null test of their own.
std::string texto(const core::Variant& v) { return v.isNull() ? std::string() : v.toString(); }

// Closes a tag query when its block ends, also on failure.
struct Fecha {
    // Held by reference, so the query must outlive this object. The queries guarded here are
    // members of InterfacePDV, which outlive the local guards.
    db::Query& q;
    ~Fecha() {
        try {
            // A destructor that lets an exception out ends the program, and this one also runs
            // while another exception is unwinding. A failing close is therefore swallowed and the
            // first error stays the one reported.
            q.close();
        } catch (...) {
        }
    }
};

// Gives the tag name of a TX2 line in upper case: "indIntermed_B25c=1" becomes "INDINTERMED_B25C".
// A line without "=", such as "SALVAR", is taken whole, so names must be compared with an
// upper-cased constant.
std::string nomeLinha(const std::string& linha) {
    const std::size_t p = linha.find('=');
    return core::upper(p == std::string::npos ? linha : linha.substr(0, p));
}

// Exact text comparison: "17" matches, but a padded " 17" would not.
bool codigoMeioPagamentoNovo(const std::string& codigo) {
    return codigo == "16" || codigo == "17" || codigo == "18" || codigo == "19";
}

} // namespace

// Must run before gerarTX2NFCe, because that method and its helpers only set parameters and open
// these queries; their session and SQL come from here.
void InterfacePDV::preparaTX2() {
    // The table holds pointers to the member queries, so the loop sets up the real objects and not
    // copies.
    const std::pair<db::Query*, std::string> consultas[] = {
        {&Q_TagsNFCe, sql::TagsNFCe()},
        {&Q_TagsNFCe_Soma_Totais, sql::TagsNFCeSomaTotais()},
        {&Q_TagsNFCeItem, sql::TagsNFCeItem()},
        {&Q_ParteNFCe, sql::ParteNFCe()},
        {&Q_TagsNFCeExtra, sql::TagsNFCeExtra()},
        {&Q_existeCST900_NFCe, sql::ExisteCST900()},
    };
    // Inside this loop texto is the SQL of the pair and hides the function of the same name.
    for (const auto& [q, texto] : consultas) {
        q->setDatabase(&conexao_);
        q->setSql(texto);
    }
    // The intermediary too runs on the point of sale's own session: the
    // background sender builds coupons on a thread of its own, and the
    // module's connection belongs to the screens' thread.
    Q_Parte_YB.setDatabase(&conexao_);
    Q_Parte_YB.setSql(sql::ParteYB());
}

void InterfacePDV::gerarLinhasTX2PDV(std::vector<std::string>& lista, const db::DataSet& dataset) {
    TX2::gerarLinhasTX2(lista, dataset);
}

// The label supplied by rotuloAmbiente wins. If no such function is set, or it returns only
// blanks, the environment comes from the client's NFC-e status. The result may still be blank,
// which gerarTagsPagamentoNFCe handles itself.
std::string InterfacePDV::ambienteEmissao() {
    std::string a = rotuloAmbiente ? rotuloAmbiente() : std::string();
    if (!core::trim(a).empty()) return a;
    return StatusEDoc::ValidarStatusNFCe(cliente_->status(ClienteEDoc::TipoDocumento::NFCe)).Ambiente;
}

double InterfacePDV::GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio) {
    // With teNFCE each call draws a new value from the Oracle sequence, and a rollback does not
    // give it back. Calling twice for one lot therefore yields two different numbers and leaves a
    // gap.
    auto q = consulta(TipoEnvio == TTipoEnvioNFCe::teNFCE
                          ? "SELECT VELTA_PDV.SQ_NUMERO_LOTE_NFCE.NEXTVAL NUMERO FROM DUAL"
                          : "SELECT VELTA_PDV.SQ_NUMERO_LOTE_NFE NUMERO FROM DUAL");
    q->open();
    return q->fieldByName("NUMERO").asFloat();
}

// ---- Lookups (all on the point of sale's own session) ----------------------------------------

double InterfacePDV::obterEmpresaCupom(double idCupom) {
    auto q = consulta("SELECT CODIGO_EMPRESA FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM");
    q->paramByName("ID_CUPOM").setValue(id(idCupom));
    q->open();
    // A coupon that is not found gives 0 and not an error, so the caller goes on with company 0.
    return q->isEmpty() ? 0 : q->fieldByName("CODIGO_EMPRESA").asFloat();
}

std::string InterfacePDV::obterModeloDocumentoCupom(double idCupom) {
    auto q = consulta("SELECT M.CODIGO FROM VELTA_PDV.CUPOM C\n"
                      "  JOIN VELTA_PDV.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = C.ID_MODELO_DOCUMENTO_EFD\n"
                      " WHERE C.ID_CUPOM = :ID_CUPOM");
    q->paramByName("ID_CUPOM").setValue(id(idCupom));
    q->open();
    return q->isEmpty() ? std::string() : texto(q->fieldByName("CODIGO").value());
}

double InterfacePDV::obterCategoriaCupom(double idCupom) {
    auto q = consulta("SELECT SEQUENCIAL_CATEGORIA_PEDIDO FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM");
    q->paramByName("ID_CUPOM").setValue(id(idCupom));
    q->open();
    // With no coupon row the category is 0, and gerarTagsPagamentoNFCe passes that on to the two
    // intermediary lookups below.
    return q->isEmpty() ? 0 : q->fieldByName("SEQUENCIAL_CATEGORIA_PEDIDO").asFloat();
}

std::string InterfacePDV::obterCnpjIntermediadorCupom(double categoria) {
    auto q = consulta("SELECT CNPJ_INTERMEDIADOR FROM VELTA_PDV.CATEGORIA_PEDIDO\n"
                      " WHERE SEQUENCIAL_CATEGORIA_PEDIDO = :CATEGORIA");
    q->paramByName("CATEGORIA").setValue(id(categoria));
    q->open();
    // No category row and a null column both end as an empty string, so the caller cannot tell
    // them apart.
    return q->isEmpty() ? std::string() : texto(q->fieldByName("CNPJ_INTERMEDIADOR").value());
}

std::string InterfacePDV::obterPerfilIntermediadorCupom(double categoria) {
    auto q = consulta("SELECT IDENTIFICACAO_PERFIL FROM VELTA_PDV.CATEGORIA_PEDIDO\n"
                      " WHERE SEQUENCIAL_CATEGORIA_PEDIDO = :CATEGORIA");
    q->paramByName("CATEGORIA").setValue(id(categoria));
    q->open();
    return q->isEmpty() ? std::string() : texto(q->fieldByName("IDENTIFICACAO_PERFIL").value());
}

// Asks the database function from which date a technical note is in force for this company,
// document model, version and environment letter. A null answer becomes 0, a date so early that
// the 2021 test in gerarTagsPagamentoNFCe rejects it.
core::DateTime InterfacePDV::obterDataVigenciaNTCupom(const std::string& nota, const std::string& modelo,
                                                     const std::string& ambiente, double versao, double empresa) {
    auto q = consulta("SELECT velta_pdv.datavigencianotatecnica(:CODTECNICO, :EMPRESA, :MODELO_DOCUMENTO, :VERSAO,\n"
                      "                                         :AMBIENTE) DATA_VIGENCIA FROM DUAL");
    q->paramByName("CODTECNICO").setAsString(nota);
    q->paramByName("EMPRESA").setValue(id(empresa));
    q->paramByName("MODELO_DOCUMENTO").setAsString(modelo);
    q->paramByName("VERSAO").setAsFloat(versao);
    q->paramByName("AMBIENTE").setAsString(ambiente);
    q->open();
    const db::Field& f = q->fieldByName("DATA_VIGENCIA");
    return f.isNull() ? 0 : f.asDateTime();
}

// ---- The builder ----------------------------------------------------------------------------

void InterfacePDV::gerarTX2NFCe(TNFCe& rec, ui::ProgressLog* mmFita) {
    const std::string ambiente = ambienteEmissao();
    // Positions count from 1, so this takes the first character: "P..." gives "P". The tag queries
    // receive this letter, not the full label.
    const std::string letra = core::copyUtf16(ambiente, 1, 1);
    rec.NFCe.clear();
    // A reference, so each helper below appends straight to rec.NFCe. If one of them throws, the
    // record keeps the lines written so far, without the closing SALVAR.
    std::vector<std::string>& lista = rec.NFCe;
    lista.push_back("INCLUIR");
    const double empresa = obterEmpresaCupom(rec.id_NFCe);
    const std::string modelo = obterModeloDocumentoCupom(rec.id_NFCe);

    // Found out first because the totals query takes the answer as a parameter, 1 or 0.
    bool cst900 = false;
    {
        Fecha f{Q_existeCST900_NFCe};
        Q_existeCST900_NFCe.close();
        Q_existeCST900_NFCe.paramByName("P_ID_CUPOM").setValue(id(rec.id_NFCe));
        Q_existeCST900_NFCe.open();
        // A row whose ID_CUPOM_ITEM is null counts as no CST 900 item, so testing for an empty
        // result alone would not be enough.
        cst900 = !Q_existeCST900_NFCe.isEmpty() && !Q_existeCST900_NFCe.fieldByName("ID_CUPOM_ITEM").isNull();
    }

    // The guards stand before the opens, so a failure in a later open or in a helper still closes
    // whatever is open by then.
    Fecha fc{Q_TagsNFCe}, ft{Q_TagsNFCe_Soma_Totais}, fe{Q_TagsNFCeExtra};
    // These queries are members reused from coupon to coupon. Closing before setting parameters
    // makes the open run again for the present coupon.
    Q_TagsNFCe.close();
    Q_TagsNFCe.paramByName("PTIPO_ENVIO").setAsString(rec.TipoEnvio == TTipoEnvioNFCe::teNFCE ? "NFCE" : "NFE");
    Q_TagsNFCe.paramByName("P_ID_CUPOM").setValue(id(rec.id_NFCe));
    Q_TagsNFCe.paramByName("PVERSAO_XML").setAsString(parametros_.versaoXmlNFCe);
    Q_TagsNFCe.paramByName("PVERSAO_XML_NFE").setAsString(parametros_.versaoXml);
    Q_TagsNFCe.paramByName("AMBIENTE").setAsString(letra);
    Q_TagsNFCe.paramByName("EMPRESA").setValue(id(empresa));
    Q_TagsNFCe.paramByName("MODELO_DOC").setAsString(modelo);
    Q_TagsNFCe.open();

    Q_TagsNFCe_Soma_Totais.close();
    Q_TagsNFCe_Soma_Totais.paramByName("P_ID_CUPOM").setValue(id(rec.id_NFCe));
    Q_TagsNFCe_Soma_Totais.paramByName("PVERSAO_XML_NFE").setAsString(parametros_.versaoXml);
    Q_TagsNFCe_Soma_Totais.paramByName("PEXISTECST900").setAsInteger(cst900 ? 1 : 0);
    Q_TagsNFCe_Soma_Totais.open();

    // Decided by versaoXml, the NF-e layout version, even when the coupon goes out as NFC-e. The
    // comparison is on text, so only exactly "3.10" counts.
    const bool layout310 = parametros_.versaoXml == "3.10";
    if (layout310) {
        Q_TagsNFCeExtra.close();
        Q_TagsNFCeExtra.paramByName("P_ID_CUPOM").setValue(id(rec.id_NFCe));
        Q_TagsNFCeExtra.open();
    }

    gerarLinhasTX2PDV(lista, Q_TagsNFCe);
    gerarLinhasTX2PDV(lista, Q_TagsNFCe_Soma_Totais);
    gerarTagsItensNFCe(lista, mmFita, rec.id_NFCe);
    // An NFC-e always gets payment blocks, an NF-e only in layout 4.00. The call must follow the
    // header lines, because it reads the intermediary tag from the list and may remove it.
    if (rec.TipoEnvio == TTipoEnvioNFCe::teNFCE || parametros_.versaoXml == "4.00")
        gerarTagsPagamentoNFCe(lista, rec.id_NFCe);
    if (parametros_.formaImpressao == "E" && rec.TipoEnvio == TTipoEnvioNFCe::teNFCE &&
        !core::trim(parametros_.impressora).empty())
        lista.push_back("Impressora=" + TX2::ValorTX2(parametros_.impressora));
    gerarTagsEmailNFCe(lista, mmFita, rec.TipoEnvio, rec.id_NFCe);
    lista.push_back("SALVAR");
    // The extra lines of layout 3.10 belong after SALVAR, outside the INCLUIR block, although
    // their query was opened with the others.
    if (layout310) gerarLinhasTX2PDV(lista, Q_TagsNFCeExtra);
}

void InterfacePDV::gerarTagsItensNFCe(std::vector<std::string>& lista, ui::ProgressLog*, double idCupom) {
    Fecha f{Q_TagsNFCeItem};
    Q_TagsNFCeItem.close();
    Q_TagsNFCeItem.paramByName("P_ID_CUPOM").setValue(id(idCupom));
    Q_TagsNFCeItem.open();
    // Each row becomes its own INCLUIRITEM/SALVARITEM pair, rendered from the row the query stands
    // on. Two items give two pairs, and a coupon without items adds nothing.
    for (Q_TagsNFCeItem.first(); !Q_TagsNFCeItem.eof(); Q_TagsNFCeItem.next()) {
        lista.push_back("INCLUIRITEM");
        gerarLinhasTX2PDV(lista, Q_TagsNFCeItem);
        lista.push_back("SALVARITEM");
    }
}

// Works on the list built so far: it reads the intermediary flag from the header lines, drops that
// line while the note is not in force, then appends one YA block per payment row and at most one
// YB block.
void InterfacePDV::gerarTagsPagamentoNFCe(std::vector<std::string>& lista, double idCupom) {
    const std::string marca = core::upper("indIntermed_B25c");
    std::string flag = "0";
    for (const std::string& l : lista)
        if (nomeLinha(l) == marca && core::trim(l.substr(l.find('=') + 1)) == "1") flag = "1";

    const double categoria = obterCategoriaCupom(idCupom);
    std::string ambiente = ambienteEmissao();
    // A blank environment counts as "P" here, so the date lookup and the payment query always
    // receive a letter.
    if (core::trim(ambiente).empty()) ambiente = "P";
    const std::string letra = core::copyUtf16(ambiente, 1, 1);
    const double empresa = obterEmpresaCupom(idCupom);
    const std::string modelo = obterModeloDocumentoCupom(idCupom);
    const core::DateTime vigencia = obterDataVigenciaNTCupom("2020.006", modelo, letra, 1, empresa);

    // The server's date on the point of sale's session as well.
    if (!(vigencia > core::encodeDate(2021, 1, 1) && ServerDate() >= vigencia)) {
        // Starts at 1 because entry 0 is the INCLUIR command. The loop leaves right after the
        // erase, as the iterator and index no longer fit the shortened list.
        for (std::size_t i = 1; i < lista.size(); ++i)
            if (nomeLinha(lista[i]) == marca) {
                lista.erase(lista.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        // Must follow the removal: the flag goes to both payment queries and decides on the YB
        // block, so header and blocks have to agree.
        flag = "0";
    }

    const std::string cnpjIntermediador = obterCnpjIntermediadorCupom(categoria);
    Fecha fp{Q_ParteNFCe}, fyb{Q_Parte_YB};
    Q_ParteNFCe.close();
    Q_ParteNFCe.paramByName("P_ID_CUPOM").setValue(id(idCupom));
    Q_ParteNFCe.paramByName("PVERSAO_XML").setAsString(parametros_.versaoXmlNFCe);
    Q_ParteNFCe.paramByName("ENVIOU_B25C").setAsString(flag);
    Q_ParteNFCe.paramByName("CNPJ_INTERMED").setAsString(cnpjIntermediador);
    Q_ParteNFCe.paramByName("EMPRESA").setValue(id(empresa));
    Q_ParteNFCe.paramByName("MODELO_DOC").setAsString(modelo);
    Q_ParteNFCe.paramByName("AMBIENTE").setAsString(letra);
    Q_ParteNFCe.open();

    // Codes 16 to 19 only from the date of force of note 2020.006 on.
    if (!Q_ParteNFCe.isEmpty() && codigoMeioPagamentoNovo(texto(Q_ParteNFCe.fieldByName("tPag_YA02").value())) &&
        core::Clock::now() < vigencia) {
        const std::string parada = EDocNFe::mensagemMeioPagamentoNaoVigente(vigencia, ambiente);
        // The failure style applies to this one message only and is put back before the throw, so
        // later log lines keep their former look.
        const EstiloLinha antes = estilo_;
        estilo_ = EstiloLinha::Falha;
        // The exception below carries no text, so the reason is kept in this member as well as on
        // the screen log.
        paradaPagamento_ = parada;
        logTela(parada, idCupom);
        estilo_ = antes;
        // Leaves before any YA block is written and ends gerarTX2NFCe too, so the list has no
        // SALVAR and must not be used as a finished document.
        throw core::Abort();
    }

    Q_Parte_YB.close();
    Q_Parte_YB.paramByName("ENVIOU_B25C").setAsString(flag);
    Q_Parte_YB.paramByName("CNPJ_INTERMED").setAsString(cnpjIntermediador);
    Q_Parte_YB.paramByName("ID_PERFIL").setAsString(obterPerfilIntermediadorCupom(categoria));
    Q_Parte_YB.open();

    for (Q_ParteNFCe.first(); !Q_ParteNFCe.eof(); Q_ParteNFCe.next()) {
        lista.push_back("INCLUIRPARTE=YA");
        gerarLinhasTX2PDV(lista, Q_ParteNFCe);
        lista.push_back("SALVARPARTE=YA");
    }
    // The intermediary block needs both the flag that survived the date check and a row from the
    // query. With the flag at "0" no YB lines appear, even if the query found data.
    if (flag == "1" && !Q_Parte_YB.isEmpty()) {
        lista.push_back("INCLUIRPARTE=YB");
        gerarLinhasTX2PDV(lista, Q_Parte_YB);
        lista.push_back("SALVARPARTE=YB");
    }
}

void InterfacePDV::gerarTagsEmailNFCe(std::vector<std::string>& lista, ui::ProgressLog*, TTipoEnvioNFCe TipoEnvio,
                                      double idCupom) {
    auto q = consulta("SELECT EMAIL FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM");
    q->paramByName("ID_CUPOM").setValue(id(idCupom));
    q->open();
    const std::string email = q->isEmpty() ? std::string() : core::trim(texto(q->fieldByName("EMAIL").value()));
    // Without an address none of the mail lines are written, neither subject and text nor the PDF
    // switch.
    if (email.empty()) return;
    lista.push_back("EmailDestinatario=" + TX2::ValorTX2(email));
    if (TipoEnvio == TTipoEnvioNFCe::TeNFE) {
        lista.push_back("Assunto= Você recebeu uma NF-e!");
        lista.push_back("Texto=Segue em anexo o XML e o PDF da NF-e");
    } else {
        lista.push_back("Assunto= Você recebeu uma NFC-e!");
        lista.push_back("Texto=Segue em anexo o XML e o PDF da NFC-e");
    }
    lista.push_back("AnexaPDF=1");
}

} // namespace PDV
