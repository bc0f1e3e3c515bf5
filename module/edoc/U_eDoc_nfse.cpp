// The NFS-e send, results, discard and resolve of the electronic-document screen.
#include "edoc/U_eDoc_nfse.h"

#include "edoc/operations/U_eDocDialogos.h"
#include "framework/CamposLinha.h"
#include "ui/application.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "edoc/tx2/U_TX2.h"
#include "edoc/U_eDoc.h"
#include "edoc/pages/nfse/PaginaNFSe.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/application.h"

namespace EDocNFSe {

using ClienteEDoc::TipoDocumento;

namespace {

// A note id as the gateway's integration id ("15", not "15.0").
std::string inteiro(double v) { return core::formatFloat("0", v); }

// Just `texto` is upper-cased, so `trecho` has to be given in capitals ("NENHUM") or it will not
// match.
bool contem(const std::string& texto, const char* trecho) {
    return core::upper(texto).find(trecho) != std::string::npos;
}

// The text after `abertura` up to the next ")".
std::string entre(const std::string& linha, const std::string& abertura) {
    // The match is case-sensitive, and a missing `abertura` gives an empty string. With "rps(" the
    // line "x rps( 123 ) y" gives "123"; without a closing ")" the rest of the line is taken.
    const std::size_t p = linha.find(abertura);
    if (p == std::string::npos) return {};
    const std::size_t inicio = p + abertura.size();
    const std::size_t fim = linha.find(')', inicio);
    return core::trim(linha.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio));
}

// Skips leading blank lines and returns the first line with content, untrimmed. A reply that is
// blank throughout gives an empty string, which lerLinhaNFSe then rejects for lacking the
// delimiter.
std::string primeiraLinha(const std::string& resposta) {
    for (const std::string& l : ClienteEDoc::Linhas(resposta))
        if (!core::trim(l).empty()) return l;
    return {};
}

} // namespace

// ---- Readers ------------------------------------------------------------------------------

TRetornoManager lerLinhaNFSe(const std::string& linha, const std::string& delimitador, double id_padrao) {
    const std::string l = primeiraLinha(linha);
    // A reply without the delimiter cannot be split into fields, so its text is raised as the
    // error message instead of being read as a note.
    if (delimitador.empty() || l.find(delimitador) == std::string::npos)
        throw ClienteEDoc::ErroManagerEDoc("Resposta inesperada do Manager eDoc: " + core::trim(l));
    const auto c = ClienteEDoc::SeparaCampos(l, delimitador);
    // Fields past the end of a short line read as empty, so a reply with fewer columns still
    // produces the full layout below.
    auto campo = [&c](std::size_t i) { return i < c.size() ? c[i] : std::string(); };
    // The NFS-e list has no status code: its fields are put where the
    // document reader takes them (protocol, key, code, message, state, ...).
    const std::string d = delimitador;
    // The empty text in third place stands in for the missing status code and pushes the later
    // fields one place on: input field 2 lands in position 3 and field 10 in position 11, giving
    // twelve fields from eleven.
    const std::string comoDocumento = campo(0) + d + campo(1) + d + "" + d + campo(2) + d + campo(3) + d + campo(4) +
                                      d + campo(5) + d + campo(6) + d + campo(7) + d + campo(8) + d + campo(9) + d +
                                      campo(10);
    TRetornoManager r = ClienteEDoc::LeRetornoManager(comoDocumento, delimitador, id_padrao, TipoDocumento::NFSe);
    // In an NFS-e line the key position carries the integration id, which is the note id that
    // inteiro() sent. When it is blank, id_documento stays as the reader left it, and that reader
    // was given id_padrao.
    const std::string integracao = core::trim(r.chaveAcesso);
    if (!integracao.empty()) {
        char* fim = nullptr;
        const double id = std::strtod(integracao.c_str(), &fim);
        // The whole text must be a finite number: "15" gives 15, while "15x" stops at the "x" and
        // throws, so a partly read id never reaches another note's status.
        if (fim && *fim == '\0' && std::isfinite(id)) r.id_documento = id;
        else throw ClienteEDoc::ErroManagerEDoc("Código de integração inválido no retorno do Manager eDoc: " +
                                                integracao);
    }
    const std::string estado = core::upper(core::trim(r.situacao));
    // Registered and pending notes become "D", which atualizarSituacaoNFSe handles by discarding
    // the note at the gateway and returning it to typing. Other states keep the value the reader
    // gave them.
    if (estado == "REGISTRADA" || estado == "PENDENTE") r.situacao = "D";
    // Copied after the mapping above, so the description and the fallback message below show the
    // mapped state.
    r.descricaoSituacao = r.situacao;
    if (core::trim(r.descricaoRetorno).empty()) r.descricaoRetorno = r.descricaoSituacao;
    return r;
}

// Takes the RPS number and series out of the "already exists" answer: "rps(123) série(1)" yields
// "123" and "1". A marker that is not found leaves its output empty.
void rpsJaExistente(const std::string& linha, std::string& numero, std::string& serie) {
    numero = entre(linha, "rps(");
    serie = entre(linha, "série(");
}

// ---- The page's operations ------------------------------------------------------------------

GerenciadorNFSe::GerenciadorNFSe(TF_eDoc& tela, EDocEnvio::EnvioNFe& envio) : tela_(tela), envio_(envio) {}

ClienteEDoc::ClienteManagerEDoc& GerenciadorNFSe::cliente() { return tela_.cliente(); }

// Gives an empty name when the parameter query is absent, closed or without rows, so callers need
// no check of their own before using it.
std::string GerenciadorNFSe::cidade() const {
    const db::Query* p = tela_.Q_Parametros;
    return p && p->active() && !p->isEmpty() ? campos::texto(*p, "cidade") : std::string();
}

// Errors of single reply lines are dealt with inside enviarLoteNFSe, so the later steps still run
// after one. A failure while building or sending the batch lands in the catch here and skips the
// titles, the hook and the reselection. Messages pass through ocultaSenha before they are logged.
void GerenciadorNFSe::enviarNFSe(db::Query* selecao) {
    if (!selecao) return;
    try {
        if (!envio_.validarSelecaoEnvio("E")) return;
        if (!selecao->isEmpty()) tela_.paginaNFSe().atualizarStatusServico();
        tela_.RichProgresso->clearLog();
        enviarLoteNFSe(*selecao);
        tela_.exibirLog("", ui::clBlack);
        // Must come before the hook, so that list 10 already holds this selection's titles when
        // the hook is called.
        titulosParaBoletos(*selecao);
        if (envio_.ganchos.boletosAposEnvio) envio_.ganchos.boletosAposEnvio(*selecao);
        tela_.reselecionarNFe(selecao);
    } catch (const std::exception& e) {
        tela_.exibirLog(cliente().ocultaSenha(e.what()), ui::clRed);
    }
}

void GerenciadorNFSe::titulosParaBoletos(db::DataSet& selecao) {
    // List 10 is emptied first, otherwise titles from an earlier send would stay mixed with the
    // new ones.
    Funcoes::LimpaClausulaIn(10);
    auto q = framework::ConsultaModulo(
        "SELECT R.SEQUENCIAL_TITULO_RECEBER\n"
        "  FROM VELTA_MAT.NOTA_SAIDA NS\n"
        "  JOIN VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
        " WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
        " ORDER BY R.SEQUENCIAL_TITULO_RECEBER",
        "Q_TitulosNFSe");
    // One query is closed and reopened with a new parameter for each note. A note without related
    // titles adds nothing, and one with three titles adds three entries.
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        q->close();
        q->paramByName("ID_NOTA_FISCAL").setValue(core::Variant(campos::numero(selecao, "ID_NOTA_FISCAL")));
        q->open();
        for (q->first(); !q->eof(); q->next())
            Funcoes::InsereClausulaIn(10, core::Variant(campos::numero(*q, "SEQUENCIAL_TITULO_RECEBER")));
    }
    // Puts the selection back on its first row, since the loop leaves it at the end.
    selecao.first();
}

void GerenciadorNFSe::enviarLoteNFSe(db::DataSet& selecao) {
    ClienteEDoc::ClienteManagerEDoc& c = cliente();
    tela_.exibirLog("Montando lote de envio NFSe...", ui::clBlack);
    const std::string nomeCidade = cidade();
    ClienteEDoc::LinhasTX2 lote{"formato=tx2"};
    // The `padrao` line is left out when layoutBiriguiNFSe accepts the city name; the other header
    // lines are the same for both cases.
    if (!TX2::layoutBiriguiNFSe(nomeCidade)) lote.push_back("padrao=TecnoNFSe");
    lote.push_back("nomecidade=" + TX2::ValorTX2(nomeCidade));
    std::string ultimoNumero;
    int assumidas = 0;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        TNFe nfe;
        nfe.id_nota = static_cast<int>(campos::numero(selecao, "ID_NOTA_FISCAL"));
        // Only an RPS this send claims from typing goes into the batch.
        if (!envio_.assumirNFe(nfe.id_nota, "D")) {
            envio_.exibirNaoAssumida("NFSe", campos::texto(selecao, "NUMERO_DOCUMENTO"), "D");
            continue;
        }
        // Counts claimed notes rather than rows: three selected with one refused gives 2, and the
        // batch goes out with those two.
        ++assumidas;
        envio_.atualizarNumeracaoSelecao(selecao);
        gerarNFSe(nfe);
        lote.acrescenta(nfe.NFe);
        // Ends up as the number of the last claimed note, not of the last selected row, because
        // refused rows skip this line. It is what informarChaveNFSe receives.
        ultimoNumero = campos::texto(selecao, "NUMERO_DOCUMENTO");
        tela_.exibirLog("NFSe " + ultimoNumero + " adicionada ao lote.", ui::clBlack);
    }
    // With nothing claimed the batch would hold just its header, so no request is made.
    if (assumidas == 0) return;
    tela_.exibirLog("Enviando Lote...aguardando retorno...", ui::clBlack);
    // The reply is read line by line: each line is one RPS's answer.
    const std::string resposta = c.envia(TipoDocumento::NFSe, TX2::TextoTX2(lote));
    for (const std::string& linha : ClienteEDoc::Linhas(resposta)) {
        // The try sits inside the loop so that a rejected line is logged and the following lines
        // are still processed.
        try {
            std::string retorno;
            // An RPS the gateway already holds gives no handle to work with; its current state is
            // fetched by number and series instead.
            if (contem(linha, "ESPDMANNFSEJAEXISTE")) {
                retorno = consultarNFSeJaExistente(linha);
            } else {
                const auto campos = ClienteEDoc::SeparaCampos(linha, c.delimitador());
                const std::string handle = campos.empty() ? std::string() : core::trim(campos.front());
                // A line whose first field is blank ends the reading of the reply, and the lines
                // after it are not processed.
                if (handle.empty()) break;
                c.validaException(linha);
                // Called once for each line that brings a handle, before the resolve request, and
                // skipped when no callback is bound.
                if (informarChaveNFSe) informarChaveNFSe(ultimoNumero);
                c.resolveNFSe(kCidadeResolve, handle);
                // The status is read from this query, made after the resolve, and not from the
                // batch reply, which is used here for its handle.
                retorno = c.consultarNFSePorHandle(handle);
            }
            // `retorno` is a new gateway answer in both branches, so it needs its own error check
            // before being parsed.
            c.validaException(retorno);
            // No note id is passed here, so the integration id inside the answer is what ties it
            // to a note.
            const TRetornoManager r = lerRetornoNFSe(retorno);
            atualizarSituacaoNFSe(r);
            envio_.exibirRetornoNFe(r, "NFS-e");
        } catch (const std::exception& e) {
            tela_.exibirLog(c.ocultaSenha(e.what()), ui::clRed);
            // The loop walks the reply and not the selection, so reselecting here does not disturb
            // the iteration.
            tela_.reselecionarNFe(&selecao);
        }
    }
}

// The generated text is left in rNFe.NFe, which enviarLoteNFSe appends to the batch. The printer
// line is supplied through the callback, so the generator does not need to know about the screen
// or the user's preferences.
void GerenciadorNFSe::gerarNFSe(TNFe& rNFe) {
    TX2::gerarRPSNFSe(rNFe, cidade(), framework::kConexaoModulo, [this](std::vector<std::string>& l) { linhaImpressoraNFSe(l); });
}

void GerenciadorNFSe::linhaImpressoraNFSe(std::vector<std::string>& linhas) {
    // The preference row of the user's entity (the employee whose user name is the database user).
    auto q = framework::ConsultaModulo("SELECT P.IMPRESSORA, P.UTILIZA_IMPRESSAO_EDOC FROM VELTA.USUARIO_PREFERENCIAS P\n"
                                       "  JOIN VELTA_RH.FUNCIONARIO F ON F.ID_ENTIDADE = P.ID_ENTIDADE\n"
                                       " WHERE UPPER(TRIM(F.USERNAME)) = UPPER(TRIM(USER))",
                                       "Q_UsuarioPreferencias");
    q->open();
    // A user without a preference row gets no printer line.
    if (q->isEmpty()) return;
    // 0 adds no line, 1 depends on the printer selector, and any other value adds the line
    // whatever the selector shows.
    const int uso = static_cast<int>(campos::numero(*q, "UTILIZA_IMPRESSAO_EDOC"));
    // Preference 1 names the user's printer only while the page's printer
    // selector is off its first item ("Impressora Padrão eDoc").
    if (uso != 0 && (uso != 1 || !tela_.impressoraPadraoEDoc()))
        linhas.push_back("IMPRESSORA=" + TX2::ValorTX2(campos::texto(*q, "IMPRESSORA")));
}

// Returns the raw answer without checking it for errors; enviarLoteNFSe validates it together with
// the answers obtained by handle.
std::string GerenciadorNFSe::consultarNFSeJaExistente(const std::string& linha) {
    std::string numeroRps, serie;
    rpsJaExistente(linha, numeroRps, serie);
    return cliente().consultarNFSePorRps(cliente().cnpj(), numeroRps, serie);
}

std::string GerenciadorNFSe::consultarHandleNFSe(double id_nota_fiscal) {
    // The id must be written exactly as an integration id, without decimals, hence inteiro().
    return cliente().consultarHandleNFSe(cliente().cnpj(), inteiro(id_nota_fiscal));
}

TRetornoManager GerenciadorNFSe::lerRetornoNFSe(const std::string& linha, double id_padrao) {
    return lerLinhaNFSe(linha, cliente().delimitador(), id_padrao);
}

// Applies the gateway's state to the local note. A state without a branch here leaves the note
// unchanged, and a cancellation is recorded only when its hook is bound.
void GerenciadorNFSe::atualizarSituacaoNFSe(const TRetornoManager& r) {
    const int id = static_cast<int>(r.id_documento);
    if (r.situacao == "A") {
        envio_.setarSituacaoNFeAutorizada(id, r);
    } else if (r.situacao == "G") {
        envio_.denegarNFe(id);
    } else if (r.situacao == "C") {
        if (envio_.ganchos.setarSituacaoNFeCancelada)
            envio_.ganchos.setarSituacaoNFeCancelada(id, r.chaveAcesso, r.protocoloCancelamento, r.dataCancelamento);
    } else if (r.situacao == "P") {
        envio_.setarSituacaoNFeProcessamento(id);
    } else if (r.situacao == "D") {
        // The discard comes first because it throws on failure: the note then keeps its status
        // instead of returning to typing while the gateway still holds it.
        descartarNFSe(r.id_documento);
        envio_.setarSituacaoNFeDigitacao(id);
    }
}

void GerenciadorNFSe::descartarNFSe(double id_nota_fiscal) {
    ClienteEDoc::ClienteManagerEDoc& c = cliente();
    try {
        // The discard request takes the gateway's handle, which is not kept locally, so it is
        // looked up by the note id first.
        const std::string handle = consultarHandleNFSe(id_nota_fiscal);
        c.validaException(c.descartaNFSe(kCidadeDescarte, handle));
    } catch (const std::exception& e) {
        // Wraps the cause with a prefix and leaves passwords in the text unmasked; the catch
        // blocks that log it apply ocultaSenha.
        throw core::Exception(std::string("Problemas ao descartar NFse do Manager e-Doc! ") + e.what());
    }
}

// Follows the same steps as enviarNFSe, but validates with "R" and has no titles or boleto hook. A
// null selection does nothing.
void GerenciadorNFSe::resolverNFSeSelecionadas(db::Query* selecao) {
    if (!selecao) return;
    try {
        if (!envio_.validarSelecaoEnvio("R")) return;
        if (!selecao->isEmpty()) tela_.paginaNFSe().atualizarStatusServico();
        tela_.RichProgresso->clearLog();
        resolverNFSe(*selecao);
        tela_.exibirLog("", ui::clBlack);
        tela_.reselecionarNFe(selecao);
    } catch (const std::exception& e) {
        tela_.exibirLog(cliente().ocultaSenha(e.what()), ui::clRed);
    }
}

void GerenciadorNFSe::resolverNFSe(db::DataSet& selecao) {
    ClienteEDoc::ClienteManagerEDoc& c = cliente();
    tela_.exibirLog("Resolvendo...", ui::clBlack);
    // The ids first: a failed note reselects the page, which may touch the selection.
    struct Nota {
        double id;
        std::string numero, serie;
    };
    std::vector<Nota> notas;
    for (selecao.first(); !selecao.eof(); selecao.next())
        notas.push_back({campos::numero(selecao, "ID_NOTA_FISCAL"), campos::texto(selecao, "NUMERO_DOCUMENTO"),
                         campos::texto(selecao, "SERIE")});
    // Each note has its own try, so a failure is logged and the next note is still looked up.
    for (const Nota& n : notas) {
        try {
            tela_.exibirLog("NFSe " + n.numero, ui::clBlack);
            tela_.exibirLog("Consultando primeira tentativa...", ui::clBlack);
            std::string linha = c.consultarNFSePorIntegracao(inteiro(n.id));
            c.validaException(linha);
            // The first lookup uses the note id; if it answers that none was found, the second
            // uses the company's CNPJ with the RPS number and series. `linha` is replaced, so the
            // test that follows judges the latest answer.
            if (contem(linha, "NENHUM")) {
                tela_.exibirLog("  NFSe não localizada...", ui::clBlack);
                tela_.exibirLog("Consultando segunda tentativa......", ui::clBlack);
                linha = c.consultarNFSePorRps(c.cnpj(), n.numero, n.serie);
                c.validaException(linha);
            }
            if (!contem(linha, "NENHUM")) {
                tela_.exibirLog("Resolvendo NFSe...", ui::clBlack);
                // A line found by RPS may carry no integration id: it is this note's.
                const TRetornoManager r = lerRetornoNFSe(linha, n.id);
                atualizarSituacaoNFSe(r);
                envio_.exibirRetornoNFe(r, "NFS-e");
            } else {
                // Neither lookup knew the note, so it goes back to typing, the state from which
                // enviarLoteNFSe can claim it again.
                envio_.setarSituacaoNFeDigitacao(static_cast<int>(n.id));
                tela_.exibirLog("  NFSe não localizada, envie-a novamente...", ui::clBlack);
            }
        } catch (const std::exception& e) {
            tela_.exibirLog(c.ocultaSenha(e.what()), ui::clRed);
            tela_.reselecionarNFe(&selecao);
        }
    }
}

// ---- Binding ---------------------------------------------------------------------------------

std::function<void()> resolvedorNFSe(TF_eDoc& tela, EDocEnvio::EnvioNFe& envio) {
    // The returned function shares ownership of this object, which therefore lives as long as the
    // function does. The screen is held by plain pointer and must outlive it. No key callback is
    // set, since resolving does not use one.
    auto nfse = std::make_shared<GerenciadorNFSe>(tela, envio);
    TF_eDoc* t = &tela;
    return [nfse, t] { nfse->resolverNFSeSelecionadas(t->paginaNFSe().selecionarNFSe()); };
}

void ligarNFSe(TF_eDoc& tela, EDocEnvio::EnvioNFe& envio) {
    // One object serves both the send hook and the page's button; the lambdas that capture it keep
    // it alive after this function returns.
    auto nfse = std::make_shared<GerenciadorNFSe>(tela, envio);
    TF_eDoc* t = &tela;
    // The selection is taken when the hook runs, so it reflects what is marked at that moment and
    // not at binding time.
    envio.ganchos.enviarNFSe = [nfse, t] { nfse->enviarNFSe(t->paginaNFSe().selecionarNFSe()); };
    // A handle in the reply: the user types the key of the batch's last RPS.
    nfse->informarChaveNFSe = [](const std::string& numero) {
        TF_eDocSetaChaveNFSe* dialogo = nullptr;
        ui::application().createForm(dialogo);
        dialogo->edNFSe->setText(numero);
        try {
            dialogo->showModal();
        } catch (...) {
            dialogo->free();
            throw;
        }
        dialogo->free();
    };
    // The NF-e operations bind the page's resolve when they are bound; until
    // then the page's button resolves its notes.
    EDoc::OperacoesNotas& operacoes = tela.paginaNFSe().operacoes;
    // An operation that is already bound is kept, so the order of binding decides which one the
    // button runs.
    if (!operacoes.resolver)
        operacoes.resolver = [nfse, t] {
            // Without the gateway the failure panel keeps the buttons off.
            if (t->FSemControle) return;
            // Buttons stay off while the notes are resolved, which keeps a second run from
            // starting. resolverNFSeSelecionadas logs standard exceptions instead of passing them
            // on, so they are switched back on after a gateway failure too.
            t->habilitarBotoes(false, false);
            nfse->resolverNFSeSelecionadas(t->paginaNFSe().selecionarNFSe());
            t->habilitarBotoes(true, false);
        };
}

} // namespace EDocNFSe
