// Coupon cancellation in a transaction of the point-of-sale connection,
// number voiding, printing, e-mail and the authorised XML.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/transaction.h"
#include "edoc/pos/U_PDV.h"
#include "routines/FuncoesInterface.h"
#include "ui/application.h"

namespace PDV {

namespace {

using ClienteEDoc::ParametrosURL;
using ClienteEDoc::TipoDocumento;

const std::string kHifens(40, '-');

// Ids travel as double in this interface. Rounding before the integer bind keeps 1234.9999999 from
// being cut to 1234, which would address another coupon.
core::Variant id(double v) { return core::Variant(static_cast<long long>(std::llround(v))); }

// A null column reads as an empty text, so callers can compare states and keys without a separate
// null test.
std::string texto(const core::Variant& v) { return v.isNull() ? std::string() : v.toString(); }

// TeNFE alone maps to the NF-e; every other kind goes to the gateway as an NFC-e.
TipoDocumento tipoDocumento(TTipoEnvioNFCe tipo) {
    return tipo == TTipoEnvioNFCe::TeNFE ? TipoDocumento::NFe : TipoDocumento::NFCe;
}

// Exactly 44 ASCII digits. The key also becomes a file name in the temporary folder, so this test
// keeps separators and dots out of the path.
bool chaveValida(const std::string& chave) {
    if (chave.size() != 44) return false;
    for (char c : chave)
        if (c < '0' || c > '9') return false;
    return true;
}

// The scheme, host and port of an address.
std::string origem(const std::string& url) {
    const auto p = url.find("://");
    if (p == std::string::npos) return {};
    const std::string resto = url.substr(p + 3);
    return url.substr(0, p + 3) + resto.substr(0, resto.find('/'));
}

bool contemSemCaixa(const std::string& t, const std::string& parte) {
    return core::upper(t).find(core::upper(parte)) != std::string::npos;
}

} // namespace

// Binds the cancellation query to the point-of-sale connection and installs the default file and
// printing callbacks. It overwrites whatever those callbacks held, so a caller's own replacements
// must be set after it has run.
void InterfacePDV::preparaCancelamento() {
    Q_Cancelamento_NFCe.setName("Q_Cancelamento_NFCe");
    Q_Cancelamento_NFCe.setDatabase(&conexao_);
    Q_Cancelamento_NFCe.setSql("SELECT CANCELAMENTO_DATA, SITUACAO, CANCELAMENTO_MOTIVO, NUMERO_CUPOM, DATA_EMISSAO,\n"
                               "       CHAVE_ACESSO, ID_CUPOM\n"
                               "  FROM VELTA_PDV.CUPOM\n"
                               " WHERE ID_CUPOM = :P_ID_CUPOM");
    abreArquivo = [](const std::string& f) { return Funcoes::AbreArquivo(f); };
    imprimeArquivo = [](const std::string& f) { return Funcoes::ImprimeArquivo(f); };
    // The lambda keeps `this`, which holds because the class cannot be copied. With "I", an NFC-e
    // is printed here only under form L; under E and P the call returns without asking for a
    // print.
    imprimeAutorizado = [this](const std::string& chave, TTipoEnvioNFCe tipo) {
        ImprimirNFe_NFCeManagerEdoc("", chave, tipo, "I");
    };
}

// ---- Cancellation ------------------------------------------------------------------------------

bool InterfacePDV::caixaFechadoCupom(double idCupom) {
    // A closing without a company counts for any company. The comparison uses the coupon's
    // creation, not its emission: for a coupon created at 10:00, a closing at 18:00 that day
    // blocks it and one from the day before does not. An equal time blocks too.
    auto q = consulta("SELECT COUNT(*) QTD FROM VELTA_PDV.CUPOM C\n"
                      "  JOIN VELTA_PDV.FECHAMENTO F ON F.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV\n"
                      "   AND (F.CODIGO_EMPRESA IS NULL OR F.CODIGO_EMPRESA = C.CODIGO_EMPRESA)\n"
                      " WHERE C.ID_CUPOM = :ID_CUPOM AND F.DATA_FECHAMENTO >= C.CRIACAO_DATA");
    q->paramByName("ID_CUPOM").setValue(id(idCupom));
    q->open();
    return q->fieldByName("QTD").asInteger() > 0;
}

void InterfacePDV::interpretarRetornoCancelamentoCupom(const std::string& retorno, TRetornoManager& rm) {
    // Fields come in the order protocol, code, description; a shorter reply leaves the missing
    // ones empty. The coupon's state is not set here, so this reply alone never confirms a
    // cancellation.
    const auto c = ClienteEDoc::SeparaCampos(core::trim(retorno), cliente_->delimitador(), 3);
    rm.protocoloCancelamento = c.size() > 0 ? c[0] : std::string();
    rm.codigoRetorno = c.size() > 1 ? c[1] : std::string();
    rm.descricaoRetorno = c.size() > 2 ? c[2] : std::string();
}

// Writes the cancellation locally first, then asks the gateway, then looks the document up and
// commits only if its state is C. A refusal by the gateway rolls back and returns normally with a
// red line in the memo, while an error ends in core::Abort; a caller must therefore not take a
// normal return as proof of cancellation.
void InterfacePDV::CancelarNFCe(double id_Cupom, const std::string& chave_Acesso, const std::string& Justificativa,
                                ui::ProgressLog* mmFita, const std::string& UserName, TTipoEnvioNFCe TipoEnvio) {
    const std::string w = TipoEnvio == TTipoEnvioNFCe::TeNFE ? "NFe" : "NFCe";
    log(kHifens, mmFita, id_Cupom, EstiloLinha::Normal);
    log("Cancelando " + w + "...", mmFita, id_Cupom, EstiloLinha::Normal);
    // The query is a shared member that may still be open on another coupon, so it is closed
    // before the new parameter is bound.
    Q_Cancelamento_NFCe.close();
    Q_Cancelamento_NFCe.paramByName("P_ID_CUPOM").setValue(id(id_Cupom));
    Q_Cancelamento_NFCe.open();
    // Tested before the transaction starts, so a coupon in another state leaves with only the box
    // and the closing line, and nothing to roll back.
    if (texto(Q_Cancelamento_NFCe.fieldByName("SITUACAO").value()) != "A") {
        mostraMensagem("Atenção! Somente é permitido cancelar uma nota fiscal de consumidor eletrônica na situação "
                       "\"Autorizada\"!",
                       "Atenção", ui::MB_OK | ui::MB_ICONWARNING, id_Cupom);
        log(kHifens, mmFita, id_Cupom, EstiloLinha::Normal);
        return;
    }
    // The gateway is asked to cancel the key stored on the coupon, not the one passed by the
    // caller.
    const std::string chaveGuardada = texto(Q_Cancelamento_NFCe.fieldByName("CHAVE_ACESSO").value());
    db::Transaction t(conexao_, db::Transaction::Mode::Take);
    try {
        // Thrown inside the try so that a closed till takes the same way out as other errors:
        // rollback, box and Abort.
        if (caixaFechadoCupom(id_Cupom)) throw core::Exception("Fechamento de caixa já realizado.");
        // The local update precedes the request, so a database failure stops the operation before
        // the gateway is asked for something a rollback cannot undo. In this format "nn" is the
        // minutes, "mm" being the month, and the date is the database server's rather than the
        // workstation's.
        setarCupomCancelado(id_Cupom, core::formatDateTime("dd/mm/yyyy hh:nn:ss", fDataServidor()), Justificativa,
                            UserName);
        const std::string r = cliente_->cancela(tipoDocumento(TipoEnvio), chaveGuardada, Justificativa);
        cliente_->validaException(r);
        TRetornoManager rm;
        interpretarRetornoCancelamentoCupom(r, rm);
        // Kept aside because the lookup below receives the same record by reference and may
        // replace the description; the failure line must show the answer to the cancellation
        // itself.
        const std::string mensagem = rm.descricaoRetorno;
        // The state tested next comes from this lookup by key, since the parsing above fills only
        // protocol, code and description.
        if (TipoEnvio == TTipoEnvioNFCe::teNFCE || TipoEnvio == TTipoEnvioNFCe::TeNFE)
            consultarCupomPorChave(chave_Acesso, TipoEnvio, rm, id_Cupom);
        if (rm.situacao == "C") {
            salvarProtocoloCancelamentoCupom(id_Cupom, rm.protocoloCancelamento);
            log("   Evento Registrado e Vinculado a " + w + "!", mmFita, id_Cupom, EstiloLinha::Sucesso);
            t.commit();
        } else {
            // Takes back the C state, date, reason and user written above.
            t.rollback();
            log("   " + mensagem, mmFita, id_Cupom, EstiloLinha::Falha);
        }
    } catch (const std::exception& e) {
        const std::string m = oculta(e.what());
        // Rolled back before the box, so that a modal message waiting for the user does not hold
        // the transaction and its row locks open.
        t.rollback();
        mostraMensagem("Ocorreu um erro durante o cancelamento do Cupom! " + m, "Erro", ui::MB_OK | ui::MB_ICONERROR,
                       id_Cupom);
        // A failure to write the log is swallowed here, otherwise it would replace the Abort
        // below.
        try {
            log("   " + m, mmFita, id_Cupom, EstiloLinha::Falha);
        } catch (...) {
        }
        // The error has already been shown, so Abort ends the caller's operation without carrying
        // the text a second time.
        throw core::Abort();
    }
    log(kHifens, mmFita, id_Cupom, EstiloLinha::Normal);
}

// ---- Voiding --------------------------------------------------------------------------------------

void InterfacePDV::interpretarRetornoInutilizacao(const std::string& retorno, TRetornoManager& rm) {
    // Same layout as the cancellation reply, but the first field goes to `protocolo` instead of
    // `protocoloCancelamento`.
    const auto c = ClienteEDoc::SeparaCampos(core::trim(retorno), cliente_->delimitador(), 3);
    rm.protocolo = c.size() > 0 ? c[0] : std::string();
    rm.codigoRetorno = c.size() > 1 ? c[1] : std::string();
    rm.descricaoRetorno = c.size() > 2 ? c[2] : std::string();
}

// Success needs "|102|" with both bars and none of the failure words. With "|" as the delimiter,
// "P|102|Homologada" passes, while "P|241|Rejeicao: faixa" raises "Rejeicao: faixa".
void InterfacePDV::validarRetornoInutilizacao(const std::string& retorno) {
    // The authority's code of a voided range stands between literal bars,
    // whatever the gateway's delimiter.
    const bool falhou = retorno.find("EXCEPTION") != std::string::npos || contemSemCaixa(retorno, "REJEICAO") ||
                        contemSemCaixa(retorno, "Rejeição") || retorno.find("|102|") == std::string::npos;
    if (!falhou) return;
    // A reply with fewer than three fields is raised whole, so the user still sees what came back.
    const auto c = ClienteEDoc::SeparaCampos(retorno, cliente_->delimitador(), 3);
    throw core::Exception(oculta(c.size() > 2 ? c[2] : retorno));
}

TRetornoManager InterfacePDV::InutilizarNFCe(const std::string& Serie, const std::string& NotaIni,
                                             const std::string& NotaFin, const std::string& motivo,
                                             bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio) {
    // Two-digit year of the server's date: "2025" gives "25".
    const std::string ano = core::formatDateTime("yyyy", ServerDate()).substr(2, 2);
    const std::string r = cliente_->inutiliza(tipoDocumento(TipoEnvio), ano, Serie, NotaIni, NotaFin, motivo);
    TRetornoManager rm;
    interpretarRetornoInutilizacao(r, rm);
    rm.retorno_completo = r;
    // Validated last, on the raw reply. Without MostrarExcecao a refusal raises nothing here, and
    // the caller has to read the code and description in the record.
    if (MostrarExcecao) validarRetornoInutilizacao(r);
    return rm;
}

// ---- Printing ---------------------------------------------------------------------------------------

std::string InterfacePDV::baixaPdf(const std::string& chave, TTipoEnvioNFCe TipoEnvio, const ParametrosURL& q) {
    // The gateway answers with an address, not with the document; the PDF is fetched in a second
    // step.
    const std::string r = cliente_->imprime(tipoDocumento(TipoEnvio), q);
    cliente_->validaException(r);
    const std::string url = ClienteEDoc::LeEndereco(r, cliente_->delimitador());
    // A plain text comparison: ServerURL must hold scheme, host and port in the same spelling and
    // without a trailing slash, or every PDF is refused.
    if (origem(url) != cliente_->ServerURL())
        throw core::Exception("O endereço do PDF não pertence ao Manager eDoc: " + oculta(url));
    const std::string pasta = GetNomeDiretorioTemp();
    if (pasta.empty()) throw core::Exception("Não foi possível criar a pasta temporária.");
    const std::string arquivo = pasta + chave + ".pdf";
    cliente_->baixar(url, arquivo);
    // Checks the signature at the start of the file, because a download can succeed and still
    // bring an error page. A missing or shorter file gives a count below 5 and is refused as well.
    std::ifstream in(arquivo, std::ios::binary);
    char cabeca[5] = {};
    in.read(cabeca, 5);
    if (in.gcount() != 5 || std::string(cabeca, 5) != "%PDF-") {
        in.close();
        // The error_code form does not throw, so a failed removal cannot hide the error raised
        // next.
        std::error_code ec;
        std::filesystem::remove(arquivo, ec);
        throw core::Exception("O arquivo recebido do Manager eDoc não é um PDF.");
    }
    return arquivo;
}

// Answers the gateway's reply only when the gateway itself prints (second copies under forms E and
// P); the other paths that succeed answer an empty text. A blank key is ignored quietly, whereas a
// malformed one raises.
std::string InterfacePDV::ImprimirNFe_NFCeManagerEdoc(const std::string& /*ID_CUPOM*/, const std::string& chaveDada,
                                                      TTipoEnvioNFCe TipoEnvio, const std::string& TipoImpressao) {
    const std::string chave = core::trim(chaveDada);
    if (chave.empty()) return {};
    try {
        if (!chaveValida(chave)) throw core::Exception("Chave de acesso inválida: " + chave);
        // Kinds other than teNFCE ignore the printing form: the PDF is requested as an NF-e and
        // opened on the desktop.
        if (TipoEnvio != TTipoEnvioNFCe::teNFCE) {
            ParametrosURL q("?chavenota=");
            q.valor(chave).literal("&url=1&ModoImpressao=PDF");
            const std::string arquivo = baixaPdf(chave, TTipoEnvioNFCe::TeNFE, q);
            // Opened, or an error naming the file: never a silent success.
            if (!abreArquivo || !abreArquivo(arquivo))
                throw core::Exception("Não foi possível abrir o arquivo " + arquivo + ".");
            return {};
        }
        const std::string& forma = parametros_.formaImpressao;
        // Form E prints at the gateway, and only second copies. The printer is named only when
        // configured, and the space in the added text is already written as %20 because it goes in
        // as a literal.
        if (forma == "E" && TipoImpressao == "R") {
            ParametrosURL q("?ChaveNota=");
            q.valor(chave).literal("&Url=0&ModoImpressao=impressora");
            if (!parametros_.impressora.empty()) q.literal("&Impressora=").valor(parametros_.impressora);
            q.literal("&quantidade=1&TextoLivre=SEGUNDA%20VIA");
            return cliente_->imprime(TipoDocumento::NFCe, q);
        }
        if (forma == "P" && TipoImpressao == "R") return cliente_->printManager(chave, TipoDocumento::NFCe);
        // The one form that prints from this workstation, for first and second copies alike; only
        // the second carries the extra text.
        if (forma == "L") {
            ParametrosURL q("?chavenota=");
            q.valor(chave).literal("&url=1");
            if (TipoImpressao == "R") q.literal("&TextoLivre=SEGUNDA%20VIA");
            const std::string arquivo = baixaPdf(chave, TTipoEnvioNFCe::teNFCE, q);
            if (!imprimeArquivo || !imprimeArquivo(arquivo))
                throw core::Exception("Não foi possível imprimir o arquivo " + arquivo + ".");
        }
        return {};
    } catch (const std::exception& e) {
        // Gateway errors may quote a request with the password in it, so the text is masked. The
        // original exception type is lost on the way.
        throw core::Exception(oculta(e.what()));
    }
}

// Always a second copy, whatever the coupon's history; the memo is not used.
void InterfacePDV::ImprimirNFCe(const std::string& chave_acesso, ui::ProgressLog*) {
    ImprimirNFe_NFCeManagerEdoc("", chave_acesso, TTipoEnvioNFCe::teNFCE, "R");
}

void InterfacePDV::PreviewNFCe(const std::string& chave_acesso, ui::ProgressLog* mmFita) {
    log(kHifens, mmFita, 0, EstiloLinha::Normal);
    log("  Gerando PDF...", mmFita, 0, EstiloLinha::Normal);
    // The NF-e print request downloads the PDF and opens it (once); what
    // kept it from opening goes to the memo in red before it reaches the caller.
    try {
        // Passing TeNFE, even for an NFC-e key, is what selects the branch that opens the PDF
        // instead of printing it by the configured form.
        ImprimirNFe_NFCeManagerEdoc("", chave_acesso, TTipoEnvioNFCe::TeNFE, "I");
    } catch (const std::exception& e) {
        log("   " + oculta(e.what()), mmFita, 0, EstiloLinha::Falha);
        log(kHifens, mmFita, 0, EstiloLinha::Normal);
        throw;
    }
    log(kHifens, mmFita, 0, EstiloLinha::Normal);
}

// ---- E-mail and XML ---------------------------------------------------------------------------------

void InterfacePDV::EnviarEmailNFCe(double idCupom, const std::string& Emails, const std::string& Chave_Acesso,
                                   ui::ProgressLog* mmFita, TTipoEnvioNFCe TipoEnvio) {
    (void)idCupom;
    if (Emails.empty()) return;
    log(kHifens, mmFita, 0, EstiloLinha::Normal);
    log("Enviando e-mail...", mmFita, 0, EstiloLinha::Normal);
    std::string r;
    std::string falha;
    // The failure is held back so the memo block gets its text and closing line first; it is
    // raised after them.
    try {
        r = cliente_->email(tipoDocumento(TipoEnvio), {{"EmailDestinatario", Emails}, {"ChaveNota", Chave_Acesso}});
    } catch (const std::exception& e) {
        falha = oculta(e.what());
        r = falha;
    }
    log("   " + r, mmFita, 0, EstiloLinha::Normal);
    log("   E-mail enviado para: " + Emails, mmFita, 0, EstiloLinha::Normal);
    log(kHifens, mmFita, 0, EstiloLinha::Normal);
    if (!falha.empty()) throw core::Exception(falha);
    // Reached only when the request itself went through; it raises if the reply is one of the
    // gateway's exceptions.
    cliente_->validaException(r);
}

std::string InterfacePDV::consultarXmlCupom(const std::string& chave, TTipoEnvioNFCe TipoEnvio) {
    const std::string r = cliente_->consultarXmlAutorizado(tipoDocumento(TipoEnvio), chave);
    cliente_->validaException(r);
    std::string xml = removerCDATA(core::trim(r));
    // The gateway reports a missing document as ordinary text. Turning it into an empty string
    // lets callers test for emptiness and keeps the sentence from being saved as XML.
    if (xml == "Nenhum registro encontrado") xml.clear();
    return xml;
}

void InterfacePDV::RecuperarXMLNFCe(const std::string& chaveDada, ui::ProgressLog* mmFita, double id_Cupom,
                                    TTipoEnvioNFCe TipoEnvio) {
    const std::string chave = core::trim(chaveDada);
    if (chave.empty()) return;
    log(kHifens, mmFita, 0, EstiloLinha::Normal);
    log("Recuperando o xml...", mmFita, 0, EstiloLinha::Normal);
    if (!chaveValida(chave)) throw core::Exception("Chave de acesso inválida: " + chave);
    const std::string xml = consultarXmlCupom(chave, TipoEnvio);
    if (!core::trim(xml).empty()) {
        const std::string pasta = GetNomeDiretorioTemp();
        if (pasta.empty()) throw core::Exception("Não foi possível criar a pasta temporária.");
        const std::string arquivo = pasta + chave + ".xml";
        {
            // Binary mode keeps the bytes as received, which matters for a signed XML. The inner
            // scope closes the file before its path is announced and a viewer may open it.
            std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
            out << xml;
            if (!out) throw core::Exception("Não foi possível gravar o arquivo " + arquivo);
        }
        log("   Arquivo xml gerado em: " + arquivo, mmFita, 0, EstiloLinha::Normal);
        // Where no box can be shown the answer is IDNO, so a background thread never opens a
        // viewer. Coupon 0 sends the question's text to the point of sale's log in that case.
        const int resposta = mostraMensagem("Deseja visualizar o arquivo XML referente ao cupom nº " +
                                                std::to_string(std::llround(id_Cupom)) + "?",
                                            "Confirmação", ui::MB_YESNO | ui::MB_ICONQUESTION, 0, ui::IDNO);
        if (resposta == ui::IDYES) abreArquivo(arquivo);
    } else {
        // A document that is not found is only reported in the memo, unlike an invalid key or a
        // gateway failure, which raise.
        log("  Não foi possível recuperar o xml.", mmFita, 0, EstiloLinha::Normal);
    }
    log(kHifens, mmFita, 0, EstiloLinha::Normal);
}

} // namespace PDV
