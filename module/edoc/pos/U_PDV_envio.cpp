// Coupon send, resolve, re-send, consult and discard through the gateway.
#include <cmath>

#include "core/errors.h"
#include "core/utf.h"
#include "edoc/tx2/U_TX2.h"
#include "edoc/operations/U_SAT.h"
#include "edoc/pos/U_PDV.h"
#include "ui/application.h"

namespace PDV {

namespace {

using ClienteEDoc::TipoDocumento;

// Forty hyphens frame each operation in the log. Without a memo the coupon keeps just its last
// line, so this string is also what stays behind after an operation has run to its closing line.
const std::string kHifens(40, '-');
constexpr const char* kCR = "\r";

// Coupon ids travel as double, while the SQL parameters are bound as integers. Rounding to the
// nearest integer, instead of truncating, keeps an id such as 41.9999999 as 42.
core::Variant id(double v) { return core::Variant(static_cast<long long>(std::llround(v))); }

// A null column reads as an empty string, so the callers' comparisons with a state letter and
// their empty() tests treat null and empty alike.
std::string texto(const core::Variant& v) { return v.isNull() ? std::string() : v.toString(); }

// Both sides are raised to upper case before the search, so "Duplicidade de NF-e" matches the
// fragment "DUPLICIDADE". The plain contem below compares the letters as they stand.
bool contemSemCaixa(const std::string& texto, const std::string& parte) {
    return core::upper(texto).find(core::upper(parte)) != std::string::npos;
}

bool contem(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

TipoDocumento tipoDocumento(TTipoEnvioNFCe tipo) {
    return tipo == TTipoEnvioNFCe::TeNFE ? TipoDocumento::NFe : TipoDocumento::NFCe;
}

// The match is on the whole string and its case. An empty string may stand in the list as a value
// of its own, which atualizarSituacaoCupom uses for a coupon whose state came back empty.
bool umDe(const std::string& s, std::initializer_list<const char*> lista) {
    for (const char* x : lista)
        if (s == x) return true;
    return false;
}

// Cuts at the first CR or LF, so "a|b\r\nc" gives "a|b"; a text without a line break comes back
// whole. Replies are split into fields after this cut, which keeps a second record out of the last
// field.
std::string primeiraLinha(const std::string& t) {
    std::size_t fim = t.find_first_of("\r\n");
    return fim == std::string::npos ? t : t.substr(0, fim);
}

} // namespace

// Sets up what the other methods share: the coupon query that abreCupom runs and two replaceable
// hooks. The query's column list limits what fieldByName can read here, so a new state read from
// Q_NFCe needs its column added to this SELECT.
void InterfacePDV::preparaEnvio() {
    Q_NFCe.setName("Q_NFCe");
    Q_NFCe.setDatabase(&conexao_);
    Q_NFCe.setSql("SELECT SITUACAO, CHAVE_ACESSO, NUMERO_CUPOM, CRIACAO_USER, TIPO_EMISSAO_NFCE,\n"
                  "       SITUACAO_CUPOM_IGNORADO\n"
                  "  FROM VELTA_PDV.CUPOM\n"
                  " WHERE ID_CUPOM = :P_ID_CUPOM");
    ReplaceCaracteres = [](const std::string& t) { return SAT::ReplaceCaracteres(t); };
    // A counter screen stays painted while the gateway resolves; off the
    // user-interface thread no window is touched.
    processaMensagens = [this] {
        if (naThreadInterface()) ui::application().processMessages();
    };
}

// Closes and opens the shared cursor again, so its fields show the row as it was at this call.
// Code that needs the state after an update must call this again, as EnviarNFCe does after the
// send. Values needed beyond another call that reopens the cursor have to be copied first.
void InterfacePDV::abreCupom(double idCupom) {
    Q_NFCe.close();
    Q_NFCe.paramByName("P_ID_CUPOM").setValue(id(idCupom));
    Q_NFCe.open();
}

// The style reaches RegistrarLogNFCe through the member estilo_, not as an argument. It is set for
// one line and put back on both ways out, so a log failure does not leave later lines in the wrong
// style.
void InterfacePDV::log(const std::string& linha, ui::ProgressLog* mmFita, double idCupom, EstiloLinha estilo) {
    const EstiloLinha antes = estilo_;
    estilo_ = estilo;
    try {
        RegistrarLogNFCe(linha, mmFita, idCupom);
    } catch (...) {
        estilo_ = antes;
        throw;
    }
    estilo_ = antes;
}

// ---- State check and emission date --------------------------------------------------------

bool InterfacePDV::validarSituacaoCupom(const std::string& situacao, const std::string& letra,
                                        const TFormaEmissao& forma, double idCupom) {
    // The letter names the operation that asks: "E" needs a coupon in state D and "R" one in state
    // P. Each refusal shows its message and returns false without changing the coupon.
    if (letra == "E" && situacao != "D") {
        mostraMensagem(std::string("Atenção! Somente é permitido enviar NFCe em Digitação!") + kCR +
                           "Utilize o botão resolver caso tenha NFCe em Processamento.",
                       "Atenção", ui::MB_OK | ui::MB_ICONWARNING, idCupom);
        return false;
    }
    if (letra == "R" && situacao != "P") {
        mostraMensagem(std::string("Atenção! Somente é permitido resolver NFCe em Processamento!") + kCR +
                           "Utilize o botão enviar caso tenha NFCe em Digitação.",
                       "Atenção", ui::MB_OK | ui::MB_ICONWARNING, idCupom);
        return false;
    }
    // Any emission type other than 1 is a contingency and needs its reason. The text is trimmed
    // first, so a reason made of blanks, such as " ", is refused like an empty one.
    if (letra == "E" && forma.codigo != 1 && core::trim(forma.MotivoContingencia).empty()) {
        mostraMensagem("Atenção! Informe o motivo da Contingência para prosseguir! ", "Atenção",
                       ui::MB_OK | ui::MB_ICONWARNING, idCupom);
        return false;
    }
    return true;
}

// The date moves to now only for a coupon not yet authorised whose emission date lies in the
// current month; one dated last month keeps its date. The access key carries the year and month of
// emission, so a change inside the month still agrees with a key already given.
void InterfacePDV::atualizarDataEmissaoCupom(double idCupom) {
    executaBloco("UPDATE VELTA_PDV.CUPOM SET DATA_EMISSAO = SYSDATE\n"
                 "   WHERE ID_CUPOM = :ID_CUPOM AND DATA_AUTORIZACAO IS NULL\n"
                 "     AND TO_CHAR(DATA_EMISSAO, 'MM/YYYY') = TO_CHAR(SYSDATE, 'MM/YYYY');",
                 {{"ID_CUPOM", id(idCupom)}}, true, "");
}

// ---- Send ---------------------------------------------------------------------------------------

bool InterfacePDV::EnviarNFCe(double idCupom, ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                              TTipoEnvioNFCe TipoEnvio) {
    abreCupom(idCupom);
    const db::Field& tipoEmissao = Q_NFCe.fieldByName("TIPO_EMISSAO_NFCE");
    // A key issued offline (emission type 9) keeps its type: the coupon goes
    // with "ignorarmodo=true" in whatever mode the gateway is.
    const std::string chave = texto(Q_NFCe.fieldByName("CHAVE_ACESSO").value());
    // The emission type is the 35th character of the key, index 34, and the length test guards
    // shorter or empty keys. With a '9' there and the normal form chosen, tipo is 9 and not 1.
    const int tipo = chave.size() >= 35 && chave[34] == '9' ? 9 : FormaEmissaoSelecionada.codigo;
    // The update runs only when the stored type is null or differs. Its WHERE clause leaves a
    // coupon that already has an ID_TRANSMITIDO untouched.
    if (tipoEmissao.isNull() || tipoEmissao.asInteger() != tipo)
        executaBloco("UPDATE VELTA_PDV.CUPOM SET TIPO_EMISSAO_NFCE = :TIPO_EMISSAO\n"
                     "   WHERE ID_CUPOM = :ID_CUPOM AND NVL(ID_TRANSMITIDO, 0) = 0;",
                     {{"TIPO_EMISSAO", core::Variant(tipo)},
                      {"ID_CUPOM", id(idCupom)}},
                     true, "");
    atualizarDataEmissaoCupom(idCupom);
    if (!validarSituacaoCupom(texto(Q_NFCe.fieldByName("SITUACAO").value()), "E", FormaEmissaoSelecionada, idCupom))
        return false;

    TRetornoManager resultado;
    envioBarrado_ = false;
    if (TipoEnvio == TTipoEnvioNFCe::teNFCE) enviarLoteNFCe(mmFita, FormaEmissaoSelecionada, resultado, TipoEnvio, idCupom);
    else if (TipoEnvio == TTipoEnvioNFCe::TeNFE)
        enviarLoteNFePDV(mmFita, FormaEmissaoSelecionada, resultado, TipoEnvio, idCupom);
    // enviaLote hands failures back as text and not as a raised error, so a gateway error is
    // recognised by the word "Exception" in the description, as in "EspdManNFCeStandByException".
    // This test comes before the contingency rule at the end, which would otherwise count the
    // error as issued.
    if (contem(resultado.descricaoRetorno, "Exception")) return false;
    // A coupon the payment check kept from the gateway was not issued, in
    // contingency or not.
    if (envioBarrado_) return false;

    // The send changed the coupon in the database, so the row is read again before its state is
    // judged.
    abreCupom(idCupom);
    const std::string situacao = texto(Q_NFCe.fieldByName("SITUACAO").value());
    // A denied coupon (G) counts as a finished send just as an authorised one (A) does.
    if (situacao == "A" || situacao == "G") return true;
    // Under a contingency form the coupon counts as issued in whatever other state it is left. An
    // offline registration that went back to D returns true here, while D under form 1 returns
    // false.
    return FormaEmissaoSelecionada.codigo != 1;
}

void InterfacePDV::enviarLoteNFCe(ui::ProgressLog* mmFita, const TFormaEmissao& forma, TRetornoManager& resultado,
                                  TTipoEnvioNFCe TipoEnvio, double idCupom) {
    enviaLote(mmFita, forma, resultado, TipoEnvio, idCupom, false);
}

void InterfacePDV::enviarLoteNFePDV(ui::ProgressLog* mmFita, const TFormaEmissao& forma, TRetornoManager& resultado,
                                    TTipoEnvioNFCe TipoEnvio, double idCupom) {
    if (ui.limpaLogTela) ui.limpaLogTela();
    enviaLote(mmFita, forma, resultado, TipoEnvio, idCupom, true);
}

// Runs one send from the numbering check to the closing log lines. Failures caught here do not
// reach the caller as exceptions: they come back in resultado.descricaoRetorno, envioBarrado_ and
// exceptionStandBy, which EnviarNFCe then reads. The nfe flag chooses routes, wording and the few
// rules that differ between the two documents.
void InterfacePDV::enviaLote(ui::ProgressLog* mmFita, const TFormaEmissao& forma, TRetornoManager& resultado,
                             TTipoEnvioNFCe TipoEnvio, double idCupom, bool nfe) {
    const std::string w = nfe ? "NFe" : "NFCe";
    const TipoDocumento tipo = nfe ? TipoDocumento::NFe : TipoDocumento::NFCe;
    bool emProcessamento = false;
    // The stop flag and its text belong to one send. Both are cleared first, so a stop of the
    // previous coupon cannot be taken for one of this coupon.
    envioBarrado_ = false;
    paradaPagamento_.clear();
    try {
        abreCupom(idCupom);
        // With automatic numbering on, the send is refused before the coupon is marked as in
        // processing, so its state stays as it was.
        if (cliente_->consultarNumeracaoAutomatica(nfe ? "NFE" : "NFCE") == "1")
            throw core::Exception(std::string("Atenção! Operação não permitida!") + kCR + "    O ducumento " +
                                  (nfe ? "NF-e" : "NFC-e") + " está com numeração" + kCR +
                                  "      automática ativa no ManagerEdoc.");
        TNFCe rec;
        rec.id_NFCe = idCupom;
        rec.TipoEnvio = TipoEnvio;
        std::vector<std::string> lote = {"Formato=tx2"};
        lote.push_back("NumLote=" + std::to_string(std::llround(
                                        GerarNFCeNumeroLote(nfe ? TTipoEnvioNFCe::TeNFE : TTipoEnvioNFCe::teNFCE))));

        log("", mmFita, idCupom, EstiloLinha::Normal);
        log(kHifens, mmFita, idCupom, EstiloLinha::Normal);
        log("Início do Envio da " + w + " a SEFAZ", mmFita, idCupom, EstiloLinha::Normal);
        log(" ", mmFita, idCupom, EstiloLinha::Normal);

        // The coupon is marked P before the file is built and posted. If the connection drops
        // after the post, the coupon stays in P, the state from which ReenviarNFCe can ask the
        // gateway what became of it. The flag set next tells the stop handler that there is a mark
        // to take back.
        setarCupomProcessamento(idCupom);
        emProcessamento = true;
        gerarTX2NFCe(rec, mmFita);
        lote.insert(lote.end(), rec.NFCe.begin(), rec.NFCe.end());

        const std::string chaveGuardada = texto(Q_NFCe.fieldByName("CHAVE_ACESSO").value());
        if (!nfe) {
            const char tipoChave = chaveGuardada.size() >= 35 ? chaveGuardada[34] : '0';
            // An offline key sent under another form gets the override as the last line of the
            // file. Key type '9' with form 1 adds it; key type '9' with form 9 does not. A key
            // shorter than 35 characters counts as type '0' and adds nothing.
            if (tipoChave == '9' && forma.codigo != 9) lote.push_back("ignorarmodo=true");
        }
        // The coupon stores the same list that is posted, header lines and override included, and
        // stores it before the post. The saved text is therefore there even if the post fails.
        rec.NFCe = lote;
        salvarTX2Cupom(rec);

        log("   Enviando arquivo...", mmFita, idCupom, EstiloLinha::Normal);
        log("   Aguardando retorno da SEFAZ...", mmFita, idCupom, EstiloLinha::Normal);
        const std::string r = cliente_->envia(tipo, TX2::TextoTX2(lote));

        // The state is taken from a second request, a query by the coupon's stored key, and not
        // from the reply to the post. Descending handle order puts the newest record first, and
        // the reader takes the first line alone.
        ClienteEDoc::ParametrosURL q("?Campos=");
        q.literal(ClienteEDoc::CamposNFeLote).literal("&Visao=").literal(ClienteEDoc::Visao(tipo));
        q.literal("&Filtro=chave=").valor(chaveGuardada).literal("&Ordem=").valor("handle desc");
        const std::string consultaTexto = cliente_->obter(std::string(ClienteEDoc::Segmento(tipo)) + "/consulta", q);
        const auto campos = ClienteEDoc::SeparaCampos(primeiraLinha(r), cliente_->delimitador());
        // The key to print comes from the second field of the post's reply; a reply with a single
        // field leaves it empty.
        const std::string chave = campos.size() > 1 ? core::trim(campos[1]) : std::string();

        log("   Processando retorno da SEFAZ...", mmFita, idCupom, EstiloLinha::Normal);
        tratarRetornoCupom(chave, consultaTexto, resultado, forma.descricao, TipoEnvio, idCupom);
        GravarXMLRetornoSefaz(resultado.xmlDestinatario, consultaTexto, idCupom);
        // The state is stored before the post's reply is checked for an exception. When the
        // gateway refuses the post and does not know the coupon, the empty state first sends the
        // coupon back to typing, and then validaException raises the error that the handler below
        // logs.
        atualizarSituacaoCupom(resultado, mmFita, TipoEnvio);
        if (resultado.situacao != "A") cliente_->validaException(nfe ? resultado.descricaoRetorno + r : r);

        const auto imprime = [&] {
            if (imprimeAutorizado) imprimeAutorizado(chave, nfe ? TTipoEnvioNFCe::TeNFE : TTipoEnvioNFCe::teNFCE);
        };
        if (resultado.situacao == "A") {
            log("   Autorizado o uso da " + w, mmFita, idCupom, EstiloLinha::Sucesso);
            imprime();
        } else if (forma.codigo == 1) {
            // The normal form is tested before the registered states, so ENVIADA under form 1 is
            // logged as a failure and not printed. The same word under a contingency form is
            // logged as a success and printed.
            log("   " + resultado.descricaoRetorno, mmFita, idCupom, EstiloLinha::Falha);
        } else if (umDe(resultado.situacao, {"R", "ENVIADA", "REGISTRADA"})) {
            log("   " + resultado.descricaoRetorno, mmFita, idCupom, EstiloLinha::Sucesso);
            imprime();
        } else {
            log("   " + resultado.descricaoRetorno, mmFita, idCupom, EstiloLinha::Falha);
        }
    } catch (const core::Abort&) {
        // The payment check stopped the send: its line goes to the operation
        // log (the caller's memo, the coupon's log) as the send's other
        // failures do, and the coupon, never posted, goes back to typing.
        envioBarrado_ = true;
        const std::string m = oculta(paradaPagamento_);
        paradaPagamento_.clear();
        resultado.descricaoRetorno = m;
        try {
            if (!m.empty()) log("   " + m, mmFita, idCupom, EstiloLinha::Falha);
            // Without a memo or a screen the coupon keeps only its last line
            // (the closing one): the stop stays on the point of sale's log.
            if (!m.empty() && !mmFita && !ui.logTela) registrarNoLogPDV(m);
        } catch (...) {
            // The log's own failure must not hide the stop.
        }
        // Taken back only if the mark was made. Should this update fail, its message replaces the
        // stop's text in the result, since the coupon is then still in P.
        if (emProcessamento) {
            try {
                setarCupomDigitacao(idCupom);
            } catch (const std::exception& e) {
                resultado.descricaoRetorno = oculta(e.what());
            }
        }
    } catch (const std::exception& e) {
        // The coupon's state is left alone here, unlike in the handler above: the file may already
        // have reached the gateway, and returning it to typing would invite a second send.
        const std::string m = oculta(e.what());
        try {
            log("   " + m, mmFita, idCupom, EstiloLinha::Falha);
        } catch (...) {
            // The log's own failure must not hide the send's.
        }
        resultado.descricaoRetorno = m;
        // A failed NFC-e send sets the flag to true or false according to its message. A send that
        // ends without an exception leaves the flag with the value it had.
        if (!nfe) exceptionStandBy = contemSemCaixa(m, "EspdManNFCeStandByException");
    }
    estilo_ = EstiloLinha::Normal;
    try {
        log(" ", mmFita, idCupom, EstiloLinha::Normal);
        log("Término do Envio da " + w + " a SEFAZ", mmFita, idCupom, EstiloLinha::Normal);
        log(kHifens, mmFita, idCupom, EstiloLinha::Normal);
    } catch (...) {
        // The send's outcome is already in the result.
    }
}

// ---- Readers ----------------------------------------------------------------------------------

void InterfacePDV::interpretarRetornoCupom(const std::string& linhaDada, TRetornoManager& rm, double idDoc) {
    const std::string linha = primeiraLinha(linhaDada);
    // Thirteen is the field limit, so the last field keeps delimiters of its own: the XML
    // "<![CDATA[<x>|</x>]]>" stays whole. Short replies are accepted too, since campo returns an
    // empty string for a missing index, as with the five fields of "1|K|0|x|INUTILIZADA".
    const auto c = ClienteEDoc::SeparaCampos(linha, cliente_->delimitador(), 13);
    auto campo = [&](std::size_t i) { return i < c.size() ? c[i] : std::string(); };
    // The result is emptied before it is filled, so nothing of an earlier reading survives when
    // the caller passes the same object again.
    rm = TRetornoManager{};
    rm.id_documento = idDoc;
    rm.protocolo = campo(0);
    rm.chaveAcesso = campo(1);
    rm.digitoChaveAcesso = rm.chaveAcesso.empty() ? std::string() : rm.chaveAcesso.substr(rm.chaveAcesso.size() - 1);
    rm.codigoRetorno = campo(2);
    rm.descricaoRetorno = campo(3);
    rm.situacao = campo(4);
    rm.eMailEnviado = campo(5);
    rm.destinatariosEmail = campo(6);
    rm.dataCancelamento = campo(7);
    rm.dataAutorizacao = campo(8);
    rm.numero_documento = campo(9);
    rm.serie_documento = campo(10);
    rm.protocoloCancelamento = campo(11);
    if (!core::trim(campo(12)).empty()) rm.xmlDestinatario = campo(12);

    const std::string s = core::upper(rm.situacao);
    // Final words become one letter. Others, such as ENVIADA, RECEBIDA or REGISTRADA, keep their
    // word, and later methods compare with those words.
    if (s == "AUTORIZADA") rm.situacao = "A";
    else if (s == "CANCELADA") rm.situacao = "C";
    else if (s == "DENEGADA") rm.situacao = "G";
    else if (s == "REJEITADA" || s == "INUTILIZADA") rm.situacao = "D";

    // A fragment found in the description outweighs the state just derived. "REJEITADA" with
    // "Rejeicao: Duplicidade de NF-e" becomes D and then P, so the coupon is not discarded as a
    // plain rejection would be.
    static const char* const emProcessamento[] = {
        "INDEVIDO",           "EXISTE NFe JA AUTORIZADO", "LOTE EM PROCESSAMENTO",
        "DUPLICIDADE",        "INVALIDCONTENTTYPE",        "OPERATION TIMED OUT",
        "NAO CONSTA NA BASE DE DADOS DA SEFAZ", "NÃO CONSTA NA BASE DE DADOS DA SEFAZ", "ENVIADA", "ENVIADO",
    };
    bool p = false;
    for (const char* f : emProcessamento)
        if (contemSemCaixa(rm.descricaoRetorno, f)) p = true;
    // The "NULL" rule looks at the letter the word became: a denied coupon
    // ("DENEGADA", now G) stays denied.
    const std::string letra = core::upper(rm.situacao);
    // "NULL" in the text is the weaker rule and yields to a state starting with A, C or G.
    // RECEBIDA with "valor null" becomes P, while CANCELADA with "valor NULL" stays C.
    if (p) rm.situacao = "P";
    else if (contemSemCaixa(rm.descricaoRetorno, "NULL") &&
             !(letra.rfind("A", 0) == 0 || letra.rfind("C", 0) == 0 || letra.rfind("G", 0) == 0))
        rm.situacao = "P";
    if (!rm.situacao.empty()) rm.descricaoSituacao = obterDescricaoSituacaoCupom(rm.situacao);
}

// Reads the reply as usual and then, for a contingency form whose registration is accepted,
// overwrites part of the result. The form is recognised by its exact description. The first three
// forms also need their words in the reply, while "FSDA" and "Contingencia Offline" need none.
void InterfacePDV::tratarRetornoCupom(const std::string& chave, const std::string& resposta, TRetornoManager& rm,
                                      const std::string& f, TTipoEnvioNFCe TipoEnvio, double idDoc) {
    (void)chave;
    try {
        const std::string t = core::upper(resposta);
        bool registrada = false;
        if (f == "FS-DA") registrada = contem(t, "REGISTRADA") && contem(t, "999");
        else if (f == "DPEC") registrada = contem(t, "DPEC") && contem(t, "124") && contem(t, "RECEBIDO");
        else if (f == "OFFLINE") registrada = contem(t, "REGISTRADA");
        else if (f == "FSDA" || f == "Contingencia Offline") registrada = true;
        interpretarRetornoCupom(resposta, rm, idDoc);
        // Without a registration the plain reading stands, which is the normal form's path.
        if (!registrada) return;
        if (f == "FS-DA") rm.codigoRetorno = "999";
        else if (f == "DPEC") rm.codigoRetorno = "124";
        else if (f == "OFFLINE") {
            // R makes enviaLote print the coupon and atualizarSituacaoCupom return it to typing.
            rm.situacao = "R";
            rm.descricaoSituacao = "Em Digitação";
        } else if (rm.situacao != "REGISTRADA") {
            // Reached by "FSDA" and "Contingencia Offline". A REGISTRADA reply keeps its word,
            // which is printed and goes back to typing; another state becomes P and waits to be
            // resolved.
            rm.situacao = "P";
            rm.descricaoSituacao = "Processamento";
        }
        rm.descricaoRetorno = (TipoEnvio == TTipoEnvioNFCe::TeNFE ? "NFe emitida em Contingência "
                                                                  : "NFCe emitida em Contingência ") + f;
        rm.descricaoFormaEmissao = f;
    } catch (const std::exception& e) {
        throw core::Exception(oculta(std::string("Atenção! O Manager eDoc encontrou problemas com esta NFCe! Verifique! ") +
                                     kCR + e.what()));
    }
}

// Codes 100 and 150 get a fixed description in place of the gateway's text, with a wording of its
// own for a late NFC-e (150). Just the description changes: the state letter stays as
// interpretarRetornoCupom found it.
void InterfacePDV::consultarCupomPorChave(const std::string& chave, TTipoEnvioNFCe TipoEnvio, TRetornoManager& rm,
                                          double idDoc) {
    const TipoDocumento tipo = tipoDocumento(TipoEnvio);
    const std::string r = cliente_->consultarChave(tipo, ClienteEDoc::CamposNFeLote, chave, true);
    interpretarRetornoCupom(r, rm, idDoc);
    if (rm.descricaoRetorno == "100" || rm.codigoRetorno == "100" || rm.codigoRetorno == "150") {
        if (TipoEnvio == TTipoEnvioNFCe::TeNFE) rm.descricaoRetorno = "Autorizado o uso da NFe";
        else if (rm.codigoRetorno == "150") rm.descricaoRetorno = "Autorizado o uso da NFCe, Autorização Fora Do Prazo";
        else rm.descricaoRetorno = "Autorizado o uso da NFCe";
    }
}

// Turns the state read from the gateway into the coupon's own. A state outside these branches,
// such as C, changes nothing here; ReenviarNFCe handles a cancellation itself.
void InterfacePDV::atualizarSituacaoCupom(const TRetornoManager& rm, ui::ProgressLog* mmFita,
                                          TTipoEnvioNFCe TipoEnvio) {
    const std::string& s = rm.situacao;
    const double idCupom = rm.id_documento;
    if (s == "A") {
        setarCupomAutorizado(idCupom, rm);
    } else if (s == "G") {
        // A denied coupon first receives the authorisation data and then the denial. The order
        // matters, for the last call decides the state that remains.
        setarCupomAutorizado(idCupom, rm);
        setarCupomDenegado(idCupom);
    } else if (s == "P") {
        setarCupomProcessamento(idCupom);
    } else if (s == "D") {
        // A rejected document is discarded at the gateway before the coupon returns to typing. If
        // the discard raises, the second call is not reached and the coupon keeps its present
        // state.
        DescartarNFCe(idCupom, rm.chaveAcesso, mmFita, TipoEnvio);
        setarCupomDigitacao(idCupom);
    } else if (umDe(s, {"R", "ENVIADA", "RECEBIDA", "REGISTRADA", ""})) {
        setarCupomDigitacao(idCupom);
    }
}

// ---- Consult, discard, resolve -------------------------------------------------------------------

TRetornoManager InterfacePDV::ConsultarNFCe(double id_Cupom, const std::string& chave_Acesso, ui::ProgressLog* mmFita,
                                            TTipoEnvioNFCe TipoEnvio) {
    log(kHifens, mmFita, 0, EstiloLinha::Normal);
    log("Consultando NFCe...", mmFita, 0, EstiloLinha::Normal);
    log("   Aguardando retorno da SEFAZ...", mmFita, 0, EstiloLinha::Normal);
    TRetornoManager rm;
    consultarCupomPorChave(chave_Acesso, TipoEnvio, rm, id_Cupom);
    log("   " + rm.descricaoRetorno, mmFita, 0, EstiloLinha::Normal);
    log("Término da Consulta.", mmFita, 0, EstiloLinha::Normal);
    log(kHifens, mmFita, 0, EstiloLinha::Normal);
    // The reading is returned without being applied to the coupon; a caller that wants the state
    // stored has to do so itself.
    return rm;
}

void InterfacePDV::DescartarNFCe(double id_cupom, const std::string& chave_Acesso, ui::ProgressLog* mmFita,
                                 TTipoEnvioNFCe TipoEnvio) {
    const std::string w = TipoEnvio == TTipoEnvioNFCe::TeNFE ? "NFe" : "NFCe";
    log(kHifens, mmFita, id_cupom, EstiloLinha::Normal);
    log("   Descartando " + w + "...", mmFita, id_cupom, EstiloLinha::Normal);
    std::string r;
    try {
        r = cliente_->descarta(tipoDocumento(TipoEnvio), chave_Acesso);
        cliente_->validaException(r);
    } catch (const std::exception& e) {
        // A failed request and an exception reply both leave as one core::Exception with the same
        // opening words. ResolverNFCe catches it itself, while atualizarSituacaoCupom lets it pass
        // to its caller.
        throw core::Exception(oculta(std::string("Problemas ao descartar no Manager e-Doc! ") + e.what()));
    }
    log("   " + r, mmFita, id_cupom, EstiloLinha::Normal);
    log(kHifens, mmFita, id_cupom, EstiloLinha::Normal);
}

std::string InterfacePDV::ResolverNFCe(double id_cupom, const std::string& chave_Acesso, ui::ProgressLog* mmFita,
                                       TTipoEnvioNFCe TipoEnvio) {
    std::string resposta;
    const std::string w = TipoEnvio == TTipoEnvioNFCe::TeNFE ? "NFe" : "NFCe";
    log(kHifens, mmFita, 0, EstiloLinha::Normal);
    log("Consultando a " + w + "...", mmFita, 0, EstiloLinha::Normal);
    TRetornoManager rm;
    // This first query stands outside the try, so its failure goes to the caller and the coupon is
    // neither discarded nor returned to typing.
    consultarCupomPorChave(chave_Acesso, TipoEnvio, rm, id_cupom);
    try {
        if (!umDe(rm.situacao, {"P", "REGISTRADA", "ENVIADA", "RECEBIDA", "REJEITADA"})) {
            log("Somente os Cupons com a situação em: Processamento, Registrado, Enviado ou Recebido podem ser "
                "resolvidos!",
                mmFita, id_cupom, EstiloLinha::Normal);
        } else {
            log("Resolvendo...", mmFita, id_cupom, EstiloLinha::Normal);
            if (processaMensagens) processaMensagens();
            const std::string r = cliente_->resolve(tipoDocumento(TipoEnvio), chave_Acesso);
            if (processaMensagens) processaMensagens();
            // The reply is kept before it is checked, so an exception reply is still returned.
            // ReenviarNFCe passes that text on to TratarRejeicaoManagerNFCe.
            resposta = ReplaceCaracteres ? ReplaceCaracteres(r) : r;
            cliente_->validaException(r);
            TRetornoManager depois;
            consultarCupomPorChave(chave_Acesso, TipoEnvio, depois, id_cupom);
            atualizarSituacaoCupom(depois, mmFita, TipoEnvio);
            log(depois.descricaoRetorno, mmFita, id_cupom, EstiloLinha::Normal);
        }
    } catch (const std::exception& e) {
        const std::string m = oculta(e.what());
        try {
            log("   " + m, mmFita, id_cupom, EstiloLinha::Normal);
            exceptionStandBy = contemSemCaixa(m, "EspdManNFCeStandByException");
            // After a failed resolve the document is discarded, except when the gateway does not
            // have it, is in contingency mode or is on standby. In those three cases the coupon
            // just returns to typing. If the discard itself fails, the update is skipped and the
            // second error is logged.
            if (!contem(m, "EspdManNFCeHandleNotFoundException") &&
                !contem(m, "O ManagerEdoc está em modo de contingência") &&
                !contemSemCaixa(m, "EspdManNFCeStandByException"))
                DescartarNFCe(id_cupom, chave_Acesso, mmFita, TipoEnvio);
            setarCupomDigitacao(id_cupom);
        } catch (const std::exception& e2) {
            try {
                log("   " + oculta(e2.what()), mmFita, id_cupom, EstiloLinha::Falha);
            } catch (...) {
            }
        }
    }
    try {
        log(kHifens, mmFita, id_cupom, EstiloLinha::Normal);
    } catch (...) {
    }
    return resposta;
}

void InterfacePDV::TratarRejeicaoManagerNFCe(const std::string& retorno, double idCupom) {
    if (!contemSemCaixa(retorno, "DATA-HORA DE EMISSAO ATRASADA") &&
        !contemSemCaixa(retorno, "EspdManNFCeStandByException"))
        return;
    // Clears the pending offline mark of a coupon whose resolve met a late emission date or a
    // gateway on standby. Rows whose mark is not 1 are left alone.
    executaBloco("UPDATE VELTA_PDV.CUPOM SET RESOLVER_CONTINGENCIA_OFFLINE = 0\n"
                 "   WHERE ID_CUPOM = :ID_CUPOM AND RESOLVER_CONTINGENCIA_OFFLINE = 1;",
                 {{"ID_CUPOM", id(idCupom)}}, true, "");
}

// ---- Re-send -----------------------------------------------------------------------------------------

bool InterfacePDV::ReenviarNFCe(double idCupom, ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                const std::string& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente) {
    abreCupom(idCupom);
    // The three values are copied now because EnviarNFCe, called further down, reopens the same
    // cursor.
    const std::string chave = texto(Q_NFCe.fieldByName("CHAVE_ACESSO").value());
    const std::string situacaoCupom = texto(Q_NFCe.fieldByName("SITUACAO").value());
    const std::string ignorado = texto(Q_NFCe.fieldByName("SITUACAO_CUPOM_IGNORADO").value());
    if (core::trim(chave).empty()) return false;

    TRetornoManager rm;
    consultarCupomPorChave(chave, TipoEnvio, rm, idCupom);
    // The gateway's state wins over the local one. A coupon authorised there is brought up to date
    // here without another post, and one already at A returns at once.
    if (rm.situacao == "A") {
        if (situacaoCupom != "A") {
            log("O Cupom está AUTORIZADO na SEFAZ e no sistema não. Será feita a atualização da situação no sistema.",
                mmFita, idCupom, EstiloLinha::Normal);
            setarCupomAutorizado(idCupom, rm);
            log("Atualização realizada!", mmFita, idCupom, EstiloLinha::Normal);
            log(rm.descricaoRetorno, mmFita, idCupom, EstiloLinha::Normal);
        }
        return true;
    }
    if (rm.situacao == "C") {
        log("O Cupom está CANCELADO na SEFAZ e no sistema não. Será feita a atualização da situação no sistema.",
            mmFita, idCupom, EstiloLinha::Normal);
        if (situacaoCupom != "C") {
            setarCupomCancelado(idCupom, rm.dataCancelamento, "Cancelamento da NFCe", UserName);
            log("Atualização realizada!", mmFita, idCupom, EstiloLinha::Normal);
            log(rm.descricaoRetorno, mmFita, idCupom, EstiloLinha::Normal);
        }
        return false;
    }
    if (umDe(rm.situacao, {"RECEBIDA", "ENVIADA", "REGISTRADA", "P"})) {
        const std::string resposta = ResolverNFCe(idCupom, chave, mmFita, TipoEnvio);
        if (docPendente == 1) TratarRejeicaoManagerNFCe(resposta, idCupom);
        TRetornoManager depois;
        consultarCupomPorChave(chave, TipoEnvio, depois, idCupom);
        // The state is asked once more after the resolve, because ResolverNFCe returns the reply's
        // text and not the outcome. Only A counts as success.
        atualizarSituacaoCupom(depois, mmFita, TipoEnvio);
        return depois.situacao == "A";
    }
    if (!rm.situacao.empty()) {
        TRetornoManager depois;
        consultarCupomPorChave(chave, TipoEnvio, depois, idCupom);
        log(depois.descricaoRetorno, mmFita, idCupom, EstiloLinha::Normal);
        // Reached with other states, such as D or G. Nothing is posted or stored, and true means
        // that the gateway's text holds no "EXCEPTION", not that the coupon was authorised.
        return !contemSemCaixa(depois.descricaoRetorno, "EXCEPTION");
    }
    // The gateway does not have the coupon.
    if (situacaoCupom == "P") setarCupomDigitacao(idCupom);
    if (ignorado != "N" || situacaoCupom != "I")
        return EnviarNFCe(idCupom, mmFita, FormaEmissaoSelecionada, TipoEnvio);
    setarCupomNaoTransmitido(idCupom);
    log("Documento Não encontrado. Cupom foi ANULADA", mmFita, idCupom, EstiloLinha::Normal);
    return false;
}

} // namespace PDV
