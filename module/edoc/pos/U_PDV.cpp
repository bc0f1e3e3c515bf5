// The point-of-sale interface: its connection, set-up, coupon state writers,
// operation log, server date and private folder.
#include "edoc/pos/U_PDV.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "framework/ConsultaModulo.h"
#include "io/files.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace PDV {

namespace {

constexpr const char* kCR = "\r";
// Passed to RegistrarLogNFCe in place of a message, this text is a command: store the log as it
// stands and add no line to the memo.
constexpr const char* kGravar = "Gravar";

// Identifiers travel as double but are bound as whole numbers, rounded to the nearest, so
// 1233.9999999 is sent as 1234 and still matches its row.
core::Variant idVariant(double id) { return core::Variant(static_cast<long long>(std::llround(id))); }

std::string texto(const core::Variant& v) { return v.isNull() ? std::string() : v.toString(); }

// The module's connection the interface opened for a program that has none,
// shared by the interfaces of the process while any of them lives.
std::mutex& travaModulo() {
    // Created at first use, which C++ makes thread-safe, and guards the pointer kept by
    // moduloAberto.
    static std::mutex m;
    return m;
}
// A weak pointer, so this record does not keep the connection alive. When the last interface
// holding it is destroyed, lock() returns null and the next interface opens a new one.
std::weak_ptr<db::Database>& moduloAberto() {
    static std::weak_ptr<db::Database> d;
    return d;
}

} // namespace

// Gives an interface its share of the module connection: the one already opened by another
// interface, null when the program has its own under that name, or a newly opened one. A null
// result is therefore a normal outcome and not a failure.
std::shared_ptr<db::Database> InterfacePDV::abreConexaoModulo(db::Database& conexao) {
    // Held through the whole opening, so that two interfaces built at once on different threads
    // cannot both find nothing and open a connection each.
    std::lock_guard<std::mutex> g(travaModulo());
    // Must come before the lookup by name. The shared connection is created under the same name,
    // and taking it for the program's own would return null and leave this interface without a
    // share in its lifetime.
    if (std::shared_ptr<db::Database> d = moduloAberto().lock()) return d;
    if (db::Database::find(framework::kConexaoModulo)) return nullptr;   // the program's own
    auto d = std::make_shared<db::Database>(framework::kConexaoModulo);
    d->setName("ConexaoModuloPDV");
    d->setDriverName(conexao.driverName());
    d->setLoginPrompt(false);
    // The session company of the program's connection, so that the
    // company's e-document settings and lookups read as they do there.
    core::Variant empresa;
    try {
        db::Query q;
        q.setDatabase(&conexao);
        q.setSql("SELECT VELTA.PKG_VELTA.GET_EMPRESA EMPRESA FROM DUAL");
        q.open();
        if (!q.eof()) empresa = q.field(0).value();
    } catch (const std::exception&) {
        // a database without the session package: the company stays unset
    }
    // Carries over the server and user names where the program's connection has them, and adds the
    // company if one was read. The session itself is obtained later from the program's connection.
    std::vector<std::string> parametros;
    for (const char* p : {"SERVER NAME", "USER NAME"})
        if (conexao.hasParam(p)) parametros.push_back(std::string(p) + "=" + conexao.paramValue(p));
    if (!empresa.isNull()) parametros.push_back("DEFAULT COMPANY=" + empresa.toString());
    d->setParams(std::move(parametros));
    // Set before the opening so that the first connect already runs it. The company is captured by
    // value because the handler outlives this function's local variables.
    d->afterConnect = [empresa](db::Database& m) {
        if (empresa.isNull()) return;
        db::Query q;
        q.setDatabase(&m);
        q.setSql("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:EMPRESA); END;");
        q.paramByName("EMPRESA").setValue(empresa);
        q.execSQL();
    };
    try {
        // A session of its own, of the same user, granted by the program's.
        d->openGranted(conexao);
    } catch (const std::exception&) {
        // A session that grants none (a private in-memory database): the
        // program's own session, its company already set, serves the
        // module's statements too.
        d->close();
        d->adopt(conexao.handle());
    }
    // Recorded after the session is usable; an exception on the way leaves the record empty, and
    // the next interface tries again.
    moduloAberto() = d;
    return d;
}

// Strips one CDATA wrapper from an XML text: "<![CDATA[<a/>]]>" becomes "<a/>". Text without the
// markers comes back unchanged.
std::string removerCDATA(const std::string& entrada) {
    std::string t = entrada;
    // The search includes the "<" of the XML that follows, but 9 characters, the length of
    // "<![CDATA[", are erased, so that "<" stays in the text.
    if (core::upper(t).find("<![CDATA[<") != std::string::npos) t.erase(0, std::min<std::size_t>(9, t.size()));
    // The longer ending is tried first. Taking "]]>" away beforehand would leave the delimiter
    // text behind, no longer recognisable by the longer search.
    for (const char* marca : {"\\\\linedelimiter]]>", "]]>"}) {
        const std::size_t p = t.find(marca);
        if (p != std::string::npos) t.erase(p, std::char_traits<char>::length(marca));
    }
    return t;
}

// Prepares the interface without reading any settings; setarParametrosEDocNFCe has to be called
// for those. The client finds its connection by the module's name, which is why abreConexaoModulo
// is part of construction. The constructing thread is remembered in threadUI_.
InterfacePDV::InterfacePDV(db::Database& conexao)
    : Q_Parametros_NFCe_DBE("Q_Parametros_NFCe_DBE"), conexao_(conexao), conexaoModulo_(abreConexaoModulo(conexao)),
      cliente_(std::make_unique<ClienteEDoc::ClienteManagerEDoc>(framework::kConexaoModulo)),
      threadUI_(std::this_thread::get_id()) {
    Q_Parametros_NFCe_DBE.setDatabase(&conexao_);
    // SEQUENCIAL_PDV 0 lifts the till filter, and the ordering then puts the lowest-numbered till
    // of the company first. A contingency emission type that is null or 0 is read as 9, while any
    // other value is kept.
    Q_Parametros_NFCe_DBE.setSql(
        "SELECT P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_SENHA, P.EDOC_SERIE_SCAN,\n"
        "       P.EDOC_MOTIVOS_CONTINGENCIA, P.EDOC_DELIMITADOR, P.VERSAO_XML_NFCE, P.VERSAO_XML,\n"
        "       VELTA_PDV.SO_NUMERO(E.CGC) CNPJ, P.IMPRESSORAS_EDOC, PDV.NFCE_IMPRESSORA, PDV.FORMA_IMPRESSAO,\n"
        "       PDV.SERIE_NOTA, VE.SERIE SERIE_NFE, PDV.CONTINGENCIA_FORMA,\n"
        "       CASE WHEN NVL(PDV.TIPO_EMISSAO_CONTINGENCIA, 0) = 0 THEN 9\n"
        "            ELSE PDV.TIPO_EMISSAO_CONTINGENCIA END TIPO_EMISSAO_CONTINGENCIA,\n"
        "       NVL(PDV.CONTINGENCIA_MOTIVO, 'Contingência OFFLINE configurada automaticamente pelo sistema')\n"
        "         CONTINGENCIA_MOTIVO,\n"
        "       PDV.SEQUENCIAL_PDV\n"
        "  FROM VELTA_PDV.PARAMETROS P\n"
        "  JOIN VELTA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
        "  JOIN VELTA_PDV.PDV PDV ON PDV.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
        "  LEFT JOIN VELTA_PDV.PARAMETROS_VENDA VE ON VE.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
        " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
        "   AND (:SEQUENCIAL_PDV = 0 OR PDV.SEQUENCIAL_PDV = :SEQUENCIAL_PDV)\n"
        " ORDER BY PDV.SEQUENCIAL_PDV");
    preparaTX2();
    preparaEnvio();
    preparaCancelamento();
    // The default factory captures this object and its connection, so a copy of it must not be
    // called after the interface is destroyed.
    fabricaSAT = [this](double idCupom, TTipoConexao tipo) -> std::unique_ptr<SAT::ClienteSAT> {
        return std::make_unique<SAT::TSAT>(idCupom, tipo, &conexao_);
    };
}

InterfacePDV::~InterfacePDV() {
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do. The folder exists only if GetNomeDiretorioTemp made one, hence the test for an empty
    // path.
    std::error_code ec;
    if (!pastaTemp_.empty()) std::filesystem::remove_all(pastaTemp_, ec);
}

// ---- Set-up ------------------------------------------------------------------------

void InterfacePDV::setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                           TOrigemEnvio_Log Origem_Envio_log) {
    // Loads the settings from one of two sources, the point-of-sale tables for tcDBE or the
    // client's own query otherwise. When the company has no row the method returns early: the
    // connection type has changed by then, but the company, till, origin and settings of an
    // earlier call remain.
    FtipoConexao = tipoConexao;
    if (tipoConexao == TTipoConexao::tcDBE) {
        db::Query& q = Q_Parametros_NFCe_DBE;
        q.close();
        q.paramByName("CODIGO_EMPRESA").setAsInteger(empresa);
        q.paramByName("SEQUENCIAL_PDV").setValue(idVariant(Sequencial_PDV));
        q.open();
        if (q.isEmpty()) return;
        cliente_->configurarDe(q);
        // Filled apart and moved in at the end, so that an exception while reading a field leaves
        // the previous settings whole.
        ParametrosPDV p;
        p.serieScan = texto(q.fieldByName("EDOC_SERIE_SCAN").value());
        p.motivosContingencia = texto(q.fieldByName("EDOC_MOTIVOS_CONTINGENCIA").value());
        p.versaoXmlNFCe = texto(q.fieldByName("VERSAO_XML_NFCE").value());
        p.versaoXml = texto(q.fieldByName("VERSAO_XML").value());
        p.impressorasEdoc = texto(q.fieldByName("IMPRESSORAS_EDOC").value());
        p.impressora = texto(q.fieldByName("NFCE_IMPRESSORA").value());
        p.formaImpressao = texto(q.fieldByName("FORMA_IMPRESSAO").value());
        p.serieNota = texto(q.fieldByName("SERIE_NOTA").value());
        p.serieNFe = texto(q.fieldByName("SERIE_NFE").value());
        p.contingenciaForma = texto(q.fieldByName("CONTINGENCIA_FORMA").value());
        p.tipoEmissaoContingencia = q.fieldByName("TIPO_EMISSAO_CONTINGENCIA").asInteger();
        p.contingenciaMotivo = texto(q.fieldByName("CONTINGENCIA_MOTIVO").value());
        parametros_ = std::move(p);
        // Taken from the row and not from the argument: a call with till 0 ends up with the number
        // of the first till found.
        sequencialPDV_ = q.fieldByName("SEQUENCIAL_PDV").asFloat();
    } else {
        db::Query& q = cliente_->Q_Parametros;
        q.close();
        q.paramByName("codigo_empresa").setAsInteger(empresa);
        q.open();
        if (q.isEmpty()) return;
        cliente_->configurarDe(q);
        // Cleared first because this source fills three of the fields; the series, printer and XML
        // versions of an earlier tcDBE call would otherwise linger.
        parametros_ = ParametrosPDV{};
        parametros_.serieScan = texto(q.fieldByName("edoc_serie_scan").value());
        parametros_.motivosContingencia = texto(q.fieldByName("edoc_motivos_contingencia").value());
        parametros_.impressorasEdoc = texto(q.fieldByName("impressoras_edoc").value());
        // This query is filtered by company alone, so the till can come only from the caller.
        sequencialPDV_ = Sequencial_PDV;
    }
    empresa_ = empresa;
    fOrigemEnvioNota = Origem_Envio_log;
}

// ---- Statements ----------------------------------------------------------------------

std::unique_ptr<db::Query> InterfacePDV::consulta(const std::string& sql, const std::string& nome) {
    // Builds a query on the program's connection, not the module's, and hands it to the caller
    // unopened and unexecuted.
    auto q = std::make_unique<db::Query>(nome);
    q->setDatabase(&conexao_);
    q->setSql(sql);
    return q;
}

// Wraps the statements in one PL/SQL block, so they succeed or fail together. The body must bring
// its own semicolons. A COMMIT inside the block is skipped when a statement fails; when reached,
// it ends the session's whole transaction, including work the caller had pending on the same
// connection.
void InterfacePDV::executaBloco(const std::string& corpo,
                                const std::vector<std::pair<std::string, core::Variant>>& valores, bool commit,
                                const std::string& prefixo) {
    // Without commit the changes stay pending, and ending the transaction is up to the caller.
    auto q = consulta(commit ? "BEGIN\n  " + corpo + "\n  COMMIT;\nEND;" : "BEGIN\n  " + corpo + "\nEND;");
    for (const auto& [nome, valor] : valores) q->paramByName(nome).setValue(valor);
    try {
        q->execSQL();
    } catch (const std::exception& e) {
        // The prefix tells which operation failed, and the joined text passes through oculta
        // before anyone sees it.
        throw core::Exception(oculta(prefixo + e.what()));
    }
}

// ---- Coupon state writers ---------------------------------------------------------------

void InterfacePDV::setarCupomProcessamento(double idCupom) {
    // The state writers here share this shape: one letter into SITUACAO, committed at once, with
    // an error text of their own. An id that matches no coupon updates nothing and raises no
    // error.
    executaBloco("UPDATE VELTA_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = :ID_CUPOM;",
                 {{"ID_CUPOM", idVariant(idCupom)}}, true,
                 std::string("Problemas ao setar a situação da NFCe para Em Processamento!") + kCR);
}

void InterfacePDV::setarCupomDigitacao(double idCupom) {
    executaBloco("UPDATE VELTA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = :ID_CUPOM;",
                 {{"ID_CUPOM", idVariant(idCupom)}}, true,
                 std::string("Problemas ao setar a situação da NFCe para Digitação") + kCR);
}

void InterfacePDV::setarCupomDenegado(double idCupom) {
    executaBloco("UPDATE VELTA_PDV.CUPOM SET SITUACAO = 'G' WHERE ID_CUPOM = :ID_CUPOM;",
                 {{"ID_CUPOM", idVariant(idCupom)}}, true,
                 std::string("Problemas ao setar a situação da NFCe para Denegada!") + kCR);
}

// State 'B' marks a coupon as not transmitted, distinct from 'G', which setarCupomDenegado writes
// for one that was denied.
void InterfacePDV::setarCupomNaoTransmitido(double idCupom) {
    executaBloco("UPDATE VELTA_PDV.CUPOM SET SITUACAO = 'B' WHERE ID_CUPOM = :ID_CUPOM;",
                 {{"ID_CUPOM", idVariant(idCupom)}}, true,
                 std::string("Problemas ao setar a situação da NFCe para Não Transmitido") + kCR);
}

// Writes the state together with protocol, date and access key in one update, so an authorised
// coupon is not seen without them.
void InterfacePDV::setarCupomAutorizado(double idCupom, const TRetornoManager& r) {
    const std::string prefixo = "Ocorreu o seguinte erro ao atualizar a NFCe com autorizada: ";
    // Serves when the answer brings no date; it comes from the program's clock, not from
    // ServerDate.
    core::DateTime data = core::Clock::now();
    if (!core::trim(r.dataAutorizacao).empty()) {
        try {
            data = core::strToDateTime(core::trim(r.dataAutorizacao));
        } catch (const std::exception& e) {
            // A date that cannot be read stops the method before the update, so the coupon keeps
            // its former state.
            throw core::Exception(oculta(prefixo + e.what()));
        }
    }
    executaBloco("UPDATE VELTA_PDV.CUPOM SET SITUACAO = 'A', NUMERO_PROTOCOLO = :NUMERO_PROTOCOLO,\n"
                 "         DATA_AUTORIZACAO = :DATA_AUTORIZACAO, CHAVE_ACESSO = :CHAVE_ACESSO\n"
                 "   WHERE ID_CUPOM = :ID_CUPOM;",
                 {{"NUMERO_PROTOCOLO", core::Variant(r.protocolo)},
                  {"DATA_AUTORIZACAO", core::Variant::dateTime(data)},
                  {"CHAVE_ACESSO", core::Variant(r.chaveAcesso)},
                  {"ID_CUPOM", idVariant(idCupom)}},
                 true, prefixo);
}

// Unlike the other state writers it does not commit: both updates wait for the caller to confirm
// or roll back. The date must come as text in the form DD/MM/YYYY HH24:MI:ss, or TO_DATE fails and
// neither update holds. The coupon's receipts are set back to unsent when an active payment form
// with SEFAZ code '05' exists.
void InterfacePDV::setarCupomCancelado(double idCupom, const std::string& data, const std::string& motivo,
                                       const std::string& usuario) {
    executaBloco("UPDATE VELTA_PDV.CUPOM SET SITUACAO = 'C',\n"
                 "         CANCELAMENTO_DATA = TO_DATE(:CANCELAMENTO_DATA, 'DD/MM/YYYY HH24:MI:ss'),\n"
                 "         CANCELAMENTO_MOTIVO = :CANCELAMENTO_MOTIVO, CANCELAMENTO_USER = :CANCELAMENTO_USER,\n"
                 "         SITUACAO_WS_OFFLINE = 'P'\n"
                 "   WHERE ID_CUPOM = :ID_CUPOM;\n"
                 "  UPDATE VELTA_PDV.CUPOM_RECEBIMENTO SET RECEBIMENTO_ENVIADO = 0\n"
                 "   WHERE ID_CUPOM = :ID_CUPOM\n"
                 "     AND EXISTS (SELECT 1 FROM VELTA_PDV.FORMA_PAGAMENTO FP\n"
                 "                  WHERE FP.CODIGO_FORMA_PGTO_SEFAZ = '05' AND FP.ATIVO = 1);",
                 {{"CANCELAMENTO_DATA", core::Variant(data)},
                  {"CANCELAMENTO_MOTIVO", core::Variant(motivo)},
                  {"CANCELAMENTO_USER", core::Variant(usuario)},
                  {"ID_CUPOM", idVariant(idCupom)}},
                 false, "");
}

// This block commits, so a setarCupomCancelado still pending on the same session becomes permanent
// with it.
void InterfacePDV::salvarProtocoloCancelamentoCupom(double idCupom, const std::string& protocolo) {
    executaBloco("UPDATE VELTA_PDV.CUPOM SET CANCELAMENTO_PROTOCOLO = :CANCELAMENTO_PROTOCOLO\n"
                 "   WHERE ID_CUPOM = :ID_CUPOM;",
                 {{"CANCELAMENTO_PROTOCOLO", core::Variant(protocolo)}, {"ID_CUPOM", idVariant(idCupom)}}, true,
                 "Ocorreu o seguinte erro ao atualizar no banco de dados o XML de cancelamento: ");
}

// Declared noexcept, which would end the program if an exception escaped; the catch-all is what
// keeps that promise.
void InterfacePDV::salvarTX2Cupom(const TNFCe& nfce) noexcept {
    try {
        // Every line is closed by CR LF, the last included: lines A and B are stored as A, CR LF,
        // B, CR LF.
        std::string tx2;
        for (const std::string& l : nfce.NFCe) {
            tx2 += l;
            tx2 += "\r\n";
        }
        auto q = consulta("BEGIN\n  UPDATE VELTA_PDV.CUPOM SET TXT2 = :TXT2 WHERE ID_CUPOM = :ID_CUPOM;\n"
                          "  COMMIT;\nEND;");
        q->paramByName("TXT2").setAsMemo(tx2);
        q->paramByName("ID_CUPOM").setValue(idVariant(nfce.id_NFCe));
        q->execSQL();
    } catch (...) {
        // The stored text is a copy for reference only; the send goes on without it.
    }
}

// Stores both sides of the exchange in one committed update. The XML loses its CDATA wrapper
// first, while the answer is kept exactly as received.
void InterfacePDV::GravarXMLRetornoSefaz(const std::string& XMLEnvio_RetornadoSEFAZ,
                                         const std::string& RetornoSEFAZ, double id_cupom) {
    const std::string prefixo = "Ocorreu o seguinte erro ao gravar o XML de retorno: ";
    auto q = consulta("BEGIN\n  UPDATE VELTA_PDV.CUPOM SET XML_SEFAZ = :XML_SEFAZ, RETORNO_SEFAZ = :RETORNO_SEFAZ\n"
                      "   WHERE ID_CUPOM = :ID_CUPOM;\n  COMMIT;\nEND;");
    // Bound as memo because these texts can be far longer than an ordinary string parameter takes.
    q->paramByName("XML_SEFAZ").setAsMemo(removerCDATA(XMLEnvio_RetornadoSEFAZ));
    q->paramByName("RETORNO_SEFAZ").setAsMemo(RetornoSEFAZ);
    q->paramByName("ID_CUPOM").setValue(idVariant(id_cupom));
    try {
        q->execSQL();
    } catch (const std::exception& e) {
        throw core::Exception(oculta(prefixo + e.what()));
    }
}

// A failed lookup does not stop the caller: the error is shown or logged and an empty description
// returned. An unknown state also gives an empty text when the function yields null, so empty does
// not tell the two apart.
std::string InterfacePDV::obterDescricaoSituacaoCupom(const std::string& situacao) {
    try {
        auto q = consulta("SELECT SUBSTR(VELTA_PDV.DESCRICAO_SITUACAO(:SITUACAO),1,100) DESCRICAO_SITUACAO\n"
                          "  FROM DUAL");
        q->paramByName("SITUACAO").setAsString(situacao);
        q->open();
        return q->isEmpty() ? std::string() : texto(q->fieldByName("DESCRICAO_SITUACAO").value());
    } catch (const std::exception& e) {
        // Coupon 0 is passed because none is known here; without a screen the message therefore
        // goes to the general log.
        mostraMensagem(oculta(std::string("Ocorreu o seguinte erro ao buscar a situação da NFCe:") + e.what()),
                       "Atenção", ui::MB_OK | ui::MB_ICONWARNING, 0);
        return {};
    }
}

// ---- Operation log ---------------------------------------------------------------------

std::string InterfacePDV::textoFita(ui::ProgressLog& fita) const {
    // Joins what the memo shows with the lines that wait because another thread wrote them, so a
    // stored log holds both, the waiting ones at the end.
    std::string t = fita.lines().text();
    // find is used because indexing the map would insert an entry, which a const method cannot do.
    const auto p = linhasPendentes_.find(&fita);
    if (p != linhasPendentes_.end())
        for (const std::string& l : p->second) {
            t += l;
            t += ui::Strings::lineBreak;
        }
    return t;
}

// Three routes in order of preference: the caller's own writer, the waiting list when off the
// interface thread, and last the memo with the colour of the current style.
void InterfacePDV::escreveNaFita(ui::ProgressLog& fita, const std::string& linha) {
    if (ui.escreveFita) {
        ui.escreveFita(fita, linha, estilo_);
        return;
    }
    if (!naThreadInterface()) {
        // No widget is touched off the user-interface thread: the line waits
        // with the memo's text for the next stored log.
        linhasPendentes_[&fita].push_back(linha);
        return;
    }
    switch (estilo_) {
    case EstiloLinha::Normal: fita.addLine(linha, ui::clBlack); break;
    case EstiloLinha::Sucesso: fita.addLine(linha, ui::clGreen, ui::FontStyle::Bold); break;
    case EstiloLinha::Falha: fita.addLine(linha, ui::clRed, ui::FontStyle::Bold); break;
    }
}

// Stores the log when the origin is the till or the send thread, or when told to by "Gravar", and
// always needs a coupon id above 0. With a memo its whole text replaces the sales log; without one
// the single message replaces the send log. A new line is added to the memo after the storing, so
// it reaches the database with the next call. After messages A and B the stored text ends with A,
// and a closing "Gravar" brings in B.
void InterfacePDV::RegistrarLogNFCe(const std::string& OcorrenciaDada, ui::ProgressLog* mmFita, double idCupom) {
    const std::string Ocorrencia = oculta(OcorrenciaDada);
    const bool gravar = Ocorrencia == kGravar;
    const TOrigemEnvio_Log o = fOrigemEnvioNota;
    if ((o == TOrigemEnvio_Log::oePDV || o == TOrigemEnvio_Log::oeThreadEnvio || gravar) && idCupom > 0) {
        std::string log = "   ";
        if (mmFita) log = oculta(textoFita(*mmFita));
        try {
            // From the document manager the stored log is put in front of the memo's text, since
            // the update below replaces the whole column and would otherwise lose the earlier
            // entries.
            if (o == TOrigemEnvio_Log::oeGerenciadoreDOC && gravar) {
                auto q = consulta("SELECT LOG_OPERACAO_VENDA FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM");
                q->paramByName("ID_CUPOM").setValue(idVariant(idCupom));
                q->open();
                const std::string guardado = q->isEmpty() ? std::string()
                                                          : texto(q->fieldByName("LOG_OPERACAO_VENDA").value());
                if (!guardado.empty()) {
                    std::string t = guardado;
                    // A break is added only where the stored text does not end in one, which
                    // avoids blank lines between sessions. The size test comes first because
                    // size() - 2 is unsigned and would wrap round on a shorter text.
                    if (t.size() < 2 || t.compare(t.size() - 2, 2, ui::Strings::lineBreak) != 0)
                        t += ui::Strings::lineBreak;
                    log = t + log;
                }
            }
            if (mmFita) {
                auto q = consulta("BEGIN\n  UPDATE VELTA_PDV.CUPOM SET LOG_OPERACAO_VENDA = :P_DESCRICAO_LOG\n"
                                  "   WHERE ID_CUPOM = :P_ID_CUPOM;\n  COMMIT;\nEND;");
                q->paramByName("P_DESCRICAO_LOG").setAsMemo(log);
                q->paramByName("P_ID_CUPOM").setValue(idVariant(idCupom));
                q->execSQL();
            } else {
                auto q = consulta("BEGIN\n  UPDATE VELTA_PDV.CUPOM SET LOG_OPERACAO_ENVIO = :P_DESCRICAO_LOG\n"
                                  "   WHERE ID_CUPOM = :P_ID_CUPOM;\n  COMMIT;\nEND;");
                q->paramByName("P_DESCRICAO_LOG").setAsString(Ocorrencia);
                q->paramByName("P_ID_CUPOM").setValue(idVariant(idCupom));
                q->execSQL();
            }
        } catch (const std::exception& e) {
            // Leaves the method, so the message is not added to the memo either when the log could
            // not be stored.
            throw core::Exception(
                oculta(std::string("Ocorreu o seguinte erro ao tentar gerar o log no banco de dados: ") + e.what()));
        }
    }
    if (mmFita && !gravar) escreveNaFita(*mmFita, "   " + Ocorrencia);
}

// ---- Boxes ------------------------------------------------------------------------------

int InterfacePDV::mostraMensagem(const std::string& textoDado, const std::string& legenda, unsigned botoes,
                                 double idCupom, int padrao) {
    // Uses the caller's message handler if set, then a real box on the interface thread. Otherwise
    // nobody can be asked: the text is logged and padrao stands in for the answer, so callers must
    // choose one that suits an unattended run.
    const std::string t = oculta(textoDado);
    if (ui.mensagem) return ui.mensagem(t, legenda, botoes);
    if (naThreadInterface()) return ui::messageBox(t, legenda, botoes);
    registrarSemTela(t, idCupom);
    return padrao;
}

// Sends the line to the caller's screen or else to a log; unlike mostraMensagem it opens no box,
// even on the interface thread.
void InterfacePDV::logTela(const std::string& linha, double idCupom) {
    const std::string t = oculta(linha);
    if (ui.logTela) {
        ui.logTela(t);
        return;
    }
    // No screen of the caller's: the line is kept, whatever the thread.
    registrarSemTela(t, idCupom);
}

// Chooses where a text without a screen is kept. The condition repeats the one in
// RegistrarLogNFCe, which with any other origin or without a coupon would store nothing, so those
// texts go to the general log. The two conditions have to change together.
void InterfacePDV::registrarSemTela(const std::string& textoDado, double idCupom) {
    const std::string t = oculta(textoDado);
    const TOrigemEnvio_Log o = fOrigemEnvioNota;
    if (idCupom > 0 && (o == TOrigemEnvio_Log::oePDV || o == TOrigemEnvio_Log::oeThreadEnvio)) {
        RegistrarLogNFCe(t, nullptr, idCupom);
        return;
    }
    registrarNoLogPDV(t);
}

// Adds a row to the general log and commits it at once. Each text gets its own row here, whereas
// the coupon's send log holds just the latest one.
void InterfacePDV::registrarNoLogPDV(const std::string& t) {
    try {
        auto q = consulta("BEGIN\n  INSERT INTO VELTA.LOG_VELTA (USUARIO, DATA, FORM, ACTION, OBSERVACAO)\n"
                          "    VALUES (USER, SYSDATE, :FORM, 'MENSAGEM', :OBSERVACAO);\n  COMMIT;\nEND;");
        // Identifies the source as company and till: company 1 with till 3 is written as "PDV
        // 1/3".
        q->paramByName("FORM").setAsString("PDV " + std::to_string(empresa_) + "/" +
                                           std::to_string(std::llround(sequencialPDV_)));
        // Cut to the first 2000 UTF-16 units, so that a long message is shortened instead of
        // growing without limit.
        q->paramByName("OBSERVACAO").setAsString(core::copyUtf16(t, 1, 2000));
        q->execSQL();
    } catch (const std::exception& e) {
        throw core::Exception(
            oculta(std::string("Ocorreu o seguinte erro ao tentar gerar o log no banco de dados: ") + e.what()));
    }
}

// ---- Server date and files -----------------------------------------------------------------

core::DateTime InterfacePDV::ServerDate() {
    // Asks the database for the time, so that tills with differing clocks work from the same one.
    auto q = consulta("SELECT SYSDATE Data FROM DUAL");
    q->open();
    return q->fieldByName("Data").asDateTime();
}

// Same value as ServerDate, but a failure reaches the caller as one fixed message without the
// database's own text.
core::DateTime InterfacePDV::fDataServidor() {
    try {
        return ServerDate();
    } catch (const std::exception&) {
        throw core::Exception("Erro ao buscar a Data Servidor");
    }
}

// Creates the private folder at first request and returns the same one afterwards; if it was
// deleted meanwhile, a new one is made. An empty result means that no folder could be had, and
// callers must test for it before building a path.
std::string InterfacePDV::GetNomeDiretorioTemp() {
    if (!pastaTemp_.empty() && std::filesystem::is_directory(pastaTemp_)) return pastaTemp_;
    const std::string base = io::tempFolder();
    if (base.empty()) return {};
    std::string modelo = io::joinPath(base, "velta-pdv-XXXXXX");
    // mkdtemp replaces the six X in the buffer itself with a unique ending and creates the folder
    // with access for its owner alone, so modelo holds the real name afterwards.
    if (!mkdtemp(modelo.data())) return {};
    // The closing slash lets callers append a file name directly. Recording the path also hands
    // the folder to the destructor, which deletes it with all its contents, so nothing meant to
    // last belongs in it.
    pastaTemp_ = modelo + "/";
    return pastaTemp_;
}

} // namespace PDV
