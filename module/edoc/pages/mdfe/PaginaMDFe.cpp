// The MDF-e page of the e-document screen: its tab, the entry on the MDF-e of
// key 16, the MDF-e of a shipping list or trip, the selection, the batch send
// with its per-key results and the MDF-e's state setters, the service status
// and the emission modes.
#include "edoc/pages/mdfe/PaginaMDFe.h"

#include <algorithm>

#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "edoc/tx2/U_TX2.h"
#include "edoc/tx2/U_eDocCTe.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"
#include "ui/application.h"
#include "ui/data/gridview.h"
#include "ui/dialogs.h"
#include "edoc/U_eDoc_pagina.h"
#include "edoc/U_StatusEDoc.h"
#include "edoc/pages/KitEstado.h"
#include "edoc/pages/KitSelecao.h"
#include "framework/CamposLinha.h"
#include "framework/Construcao.h"

using namespace Funcoes;
using ClienteEDoc::TipoDocumento;
using ClienteEDoc::TMDFe;
using ClienteEDoc::TRetornoManager;

using campos::textoLinha;
using campos::numeroLinha;
using EDocPagina::aviso;
using EDocPagina::naReplicacao;
using EDocPagina::comCommit;
using EDocPagina::executaBloco;

namespace {

// The CT-e builder's log (of the MDF-e's CT-e groups) is the screen's.
class TelaCTeDoMDFe : public EDocCTe::TelaCTe {
public:
    // Keeps a reference to the screen, so the screen must outlive this object. The batch send
    // creates it on the stack for one document at a time.
    explicit TelaCTeDoMDFe(EDoc::TelaEDoc& t) : t_(t) {}
    void exibirLog(const std::string& texto, ui::Color cor) override { t_.exibirLog(texto, cor); }

private:
    EDoc::TelaEDoc& t_;
};

// A copy of what the send needs from one selected row, so the loops do not depend on where the
// query's cursor stands.
struct MDFeSelecionado {
    double id = 0;
    std::string numero, chave;
    double romaneio = 0;
    int empresa = 0;
};

// Copies the rows into memory and puts the cursor back on the first one. A closed dataset gives an
// empty list. The access key is trimmed here because enviarLoteMDFe later compares it for equality
// with the trimmed key from the gateway.
std::vector<MDFeSelecionado> lerMDFe(db::DataSet& s) {
    std::vector<MDFeSelecionado> r;
    if (!s.active()) return r;
    for (s.first(); !s.eof(); s.next())
        r.push_back({numeroLinha(s, "ID_MDFE"), textoLinha(s, "NUMERO_MDFE"), core::trim(textoLinha(s, "CHAVE_ACESSO")),
                     numeroLinha(s, "SEQUENCIAL_ROMANEIO"), static_cast<int>(numeroLinha(s, "CODIGO_EMPRESA"))});
    s.first();
    return r;
}

} // namespace

namespace EDoc {

// Prepares the page's queries without opening any of them; the raw pointers refer to objects held
// by consultas_ and fonte_, which live as long as the page.
PaginaMDFe::PaginaMDFe(TelaEDoc& t) : PaginaEDoc(t) {
    Q_MDFe = consulta("Q_MDFe", SQL_eDoc_MDFe);
    // Cached updates keep edits of the rows, such as the selection marks, in the dataset.
    Q_MDFe->setCachedUpdates(true);
    fonte_ = std::make_unique<db::DataSource>("DS_MDFe", Q_MDFe);
    DS_MDFe = fonte_.get();
    // Runs at each opening, so the formats are applied again after habilitaEdocViagem has replaced
    // the SQL text. findField is used so that a text without one of these totals still opens.
    Q_MDFe->afterOpen = [](db::DataSet& d) {
        EDocPagina::formataValores(d);
        if (db::Field* f = d.findField("TOTAL_VALOR_MERCADORIA_TRANSP")) f->setDisplayFormat("#,0.00");
        if (db::Field* f = d.findField("TOTAL_QUANTIDADE_DOC")) f->setDisplayFormat("#,0");
    };
    Q_MDFeSelecionado = consulta("Q_MDFeSelecionado", SQL_eDoc_MDFeSelecionado);
    Q_MDFeSelecionado->setCachedUpdates(true);
    Q_VerificaFatVia_MDFe = consulta("Q_VerificaFatVia_MDFe", SQL_eDoc_VerificaFatVia_MDFe);
    Q_MDFeRomaneioViagem = consulta("Q_MDFeRomaneioViagem", SQL_eDoc_MDFeRomaneioViagem);
    Q_CancelamentoMDFe = consulta("Q_CancelamentoMDFe", SQL_eDoc_CancelamentoMDFe);
    Q_EncerramentoMDFe = consulta("Q_EncerramentoMDFe", SQL_eDoc_EncerramentoMDFe);
    Q_DadosCondutorMDFe = consulta("Q_DadosCondutorMDFe", SQL_eDoc_DadosCondutorMDFe);
}

// The grid view must let go of the data source before fonte_, its owner, is destroyed with the
// members. The pointer is null when montar never ran.
PaginaMDFe::~PaginaMDFe() {
    if (DBTVMDFe) DBTVMDFe->setDataSource(nullptr);
}

db::Query* PaginaMDFe::consulta(const char* nome, const std::string& sql) {
    return EDocPagina::novaConsulta(consultas_, nome, sql);
}

// The columns of the list.
const std::initializer_list<EDocPagina::Coluna> kColunasMDFe = {
    {"ID_MDFE", "ID", 50},
    {"NUMERO_MDFE", "Número", 70},
    {"SERIE", "Série", 40},
    {"DESCRICAO_SITUACAO", "Situação", 120},
    {"MODO", "Modo", 90},
    {"DESCRICAO_TIPO_EMITENTE", "Emitente", 150},
    {"TOTAL_QUANTIDADE_DOC", "Docs", 45},
    {"TOTAL_VALOR_MERCADORIA_TRANSP", "Valor Carga", 90},
    {"CHAVE_ACESSO", "Chave de Acesso", 300},
};

// Must run before preparaMDFe and the selection methods, which use the tab, view and button
// created here.
void PaginaMDFe::montar() {
    TabSheetMDFe = EDocPagina::criaAba(tela, "TabSheetMDFe", "MDFe");
    GridMDFe = EDocPagina::criaGrade(tela, TabSheetMDFe, "GridMDFe", "DBTVMDFe", DS_MDFe, kColunasMDFe, DBTVMDFe);
    ui::Form* dono = &tela.formulario();
    btnObservacaoMDFe = construcao::Cria<ui::Button>(dono, barra.Panel1, "btnObservacaoMDFe", "Observações");
    btnObservacaoMDFe->setBounds(8, 54, 90, 25);
    // Stays hidden until preparaMDFe opens the page on its own.
    btnObservacaoMDFe->setVisible(false);
    construcao::AoClicar(btnObservacaoMDFe, this, &PaginaMDFe::btnObservacaoMDFeClick);
    // These two buttons belong to the shared bar, not to this page; only their click handlers are
    // set here.
    construcao::AoClicar(barra.btnEncerra, this, &PaginaMDFe::btnEncerraClick);
    construcao::AoClicar(barra.btnInserirCondutor, this, &PaginaMDFe::btnInserirCondutorClick);
}

// ---- Entry --------------------------------------------------------------------------------

bool PaginaMDFe::preparaMDFe() {
    // 1. The MDF-e page alone.
    tela.mostrarSomente(TabSheetMDFe);
    barra.Panel1->setVisible(true);
    for (ui::Button* b : {barra.btnEncerra, barra.btnPreview, barra.btnExporta}) b->setVisible(true);
    for (ui::Button* b : {barra.btnInserirCondutor, barra.btnComprovante, barra.btnInutiliza, barra.btnDocumentos, barra.btnTermoCompromisso,
                          barra.BtnCertificados, barra.btnExportaRomaneioExcel, barra.btnObservacoesRomaneio, barra.btnObservacoesCompraGado})
        b->setVisible(false);
    tela.posicionaImpressao("DAMDFE", 350);
    btnObservacaoMDFe->setVisible(true);
    btnObservacaoMDFe->setLeft(8);
    // 2. The list.
    Q_MDFe->close();
    // Restores the page's own text, because habilitaEdocViagem may have left the shipping list or
    // trip text in the same query.
    Q_MDFe->setSql(SQL_eDoc_MDFe);
    Q_MDFe->open();
    // Leaves before the gateway set-up, since there is no issuer to take it from. The page itself
    // has already been shown by then.
    if (Q_MDFe->isEmpty()) {
        aviso("Nenhum documento eletrônico (Próprio) a ser gerenciado");
        return false;
    }
    // 3. The gateway of the first MDF-e's issuer.
    Q_MDFe->first();
    // The set-up follows the first row only, even if later rows have another issuer. It has to
    // come before the reasons are loaded below, which read the client's Q_Parametros.
    tela.setarParametrosEDoc(Q_MDFe->fieldByName("EMITENTE_CNPJ").value());
    tela.VerificaVencimentoCertificado("mdfe");
    // Without a parameter row the reasons are loaded from an empty text instead of reading a field
    // that has no row.
    tela.carregarMotivosContingencia(campos::temLinha(tela.cliente().Q_Parametros)
                                    ? textoLinha(tela.cliente().Q_Parametros, "edoc_motivos_contingencia")
                                    : std::string());
    carregarModos();
    return true;
}

// ---- Selection ----------------------------------------------------------------------------

db::Query* PaginaMDFe::selecionarMDFe() {
    // The marks are first written as the key 1 list, then the query is run again to read them
    // back. The result is the page's shared query, so a later call changes the rows under anyone
    // still holding the pointer.
    EDocPagina::selecionarPorGrade(DBTVMDFe, "ID_MDFE");
    Q_MDFeSelecionado->close();
    Q_MDFeSelecionado->open();
    return Q_MDFeSelecionado;
}

// Only 1 marks the rows; any other value clears them. The list is read again first, so the marks
// are set on fresh rows, while the inversion below must work on the marks as they stand.
void PaginaMDFe::marcarTodosMDFe(int valor) {
    if (!Q_MDFe->active()) return;
    Q_MDFe->close();
    Q_MDFe->open();
    EDocPagina::marcarPorGrade(Q_MDFe, DBTVMDFe, "NUMERO_MDFE", "NUMERO_MDFE", valor == 1 ? Marca::Todos : Marca::Nenhum,
                               false);
}

void PaginaMDFe::inverterSelecaoMDFe() {
    if (!Q_MDFe->active()) return;
    EDocPagina::marcarPorGrade(Q_MDFe, DBTVMDFe, "NUMERO_MDFE", "NUMERO_MDFE", Marca::Inverter, false);
}

// Sets the SEL mark again, by ID_MDFE, on the rows of the list that were in the given selection,
// so that the user keeps the marks after a send.
void PaginaMDFe::reselecionarMDFe(db::DataSet* selecao) {
    EDocPagina::reseleciona(
        tela, [this] { return Q_MDFe; }, selecao, "ID_MDFE", [](db::DataSet& lista) { EDocPagina::defineSel(lista, 1); });
}

// ---- Send ---------------------------------------------------------------------------------

bool PaginaMDFe::validarSelecaoMDFe(const std::string& operacao) {
    // The checks do not stop at the first failure: ok only ever goes to false, so the user gets
    // the warnings of each check in one attempt.
    bool ok = EDocPagina::temSelecao(*Q_MDFeSelecionado, "Atenção! Selecione um MDFe para prosseguir! ");
    db::Query v("Q_ValidaSelecaoMDFe");
    framework::NaConexaoModulo(v);
    // Looks for selected rows in the wrong state, so an empty result is the good case. For
    // operation E a row in 'P' is returned and refused, while a row in 'D' is not; for other
    // operations 'P' is expected. NVL matters because a null status compared with <> would never
    // be returned and would pass unnoticed. The query reads key 1, so it must run while that key
    // still holds this selection.
    v.setSql("SELECT M.NUMERO_DOCUMENTO NUMERO_MDFE, M.ID_MDFE FROM VELTA_FIS.MDFE M\n"
             " WHERE M.ID_MDFE IN (SELECT I.NUMERO FROM VELTA.CLAUSULA_IN I WHERE I.CHAVE = 1)\n"
             "   AND NVL(M.SITUACAO, ' ') <> CASE WHEN :OPERACAO = 'E' THEN 'D' ELSE 'P' END");
    v.paramByName("OPERACAO").setValue(core::Variant(operacao));
    if (!EDocPagina::nenhumForaDoEstado(v, operacao == "E"
                                               ? "Atenção! Somente é permitido enviar MDFe em Digitação!\n"
                                                 "Utilize o botão resolver caso tenha MDFe em Processamento."
                                               : "Atenção! Somente é permitido resolver MDFe em Processamento!\n"
                                                 "Utilize o botão enviar caso tenha MDFe em Digitação."))
        ok = false;
    // A reason is demanded only when sending in the mode with code 2, the contingency one;
    // resolving never asks for it.
    if (!EDocPagina::motivoInformado(operacao == "E" && formaEmissao().codigo == 2, tela.motivoContingencia()))
        ok = false;
    return ok;
}

// Runs in two stages: the notes of all the selected MDF-e are checked first, and only then is the
// batch validated and sent. One unsettled note therefore stops the whole selection before any
// MDF-e has been claimed or changed.
void PaginaMDFe::enviarMDFe(db::Query* selecao) {
    if (!selecao) return;
    // 1. The NF-e of each MDF-e's shipping list must be settled.
    for (const MDFeSelecionado& m : lerMDFe(*selecao)) {
        db::Query q("Q_VerificaNotasMDFe");
        framework::NaConexaoModulo(q);
        q.setSql(SQL_eDoc_VerificaNotasMDFe);
        q.paramByName("ID_MDFE").setValue(core::Variant(m.id));
        q.paramByName("SEQUENCIAL_ROMANEIO").setValue(core::Variant(m.romaneio));
        q.open();
        // A returned row means a note that is not settled; an empty result lets the loop go on to
        // the next MDF-e.
        if (!q.isEmpty()) {
            aviso("Atenção! Não foi possível transmitir MDFe: Documento " + m.numero +
                      "\nPossui nota(s) em que a situação não está Autorizada, Cancelada ou Contingência.");
            return;
        }
    }
    EDocPagina::registraFalha(
        tela,
        [&] {
            // A refused selection leaves here, before the log is cleared, so the earlier messages
            // stay on the screen.
            if (!validarSelecaoMDFe("E")) return;
            if (!selecao->isEmpty()) atualizarStatusServico();
            barra.RichProgresso->clearLog();
            TRetornoManager ultimo;
            enviarLoteMDFe(selecao, ultimo);
            tela.exibirLog("", ui::clBlack);
            reselecionarMDFe(selecao);
        },
        [&] { reselecionarMDFe(selecao); });
}

double PaginaMDFe::gerarNumeroLoteMDFe() { return TX2::gerarNumeroLoteMDFe(framework::kConexaoModulo); }

// Writes the mode now chosen in the combo to the MDF-e's row and its description to the record
// being built, so the stored mode and the sent one agree.
void PaginaMDFe::setarFormaEmissaoMDFe(TMDFe& mdfe) {
    const ClienteEDoc::TFormaEmissao forma = formaEmissao();
    mdfe.descricaoFormaEmissao = forma.descricao;
    // Outside contingency the date and the reason are written as null, which clears what an
    // earlier contingency attempt left in the row. In contingency the date is the server's, not
    // the workstation's.
    const bool contingencia = forma.codigo == 2;
    executaBloco("Q_AtualizaMDFe", comCommit("UPDATE VELTA_FIS.MDFE SET FORMA_EMISSAO = :P_FORMA_EMISSAO,\n"
                              "       CONTINGENCIA_DATA = :P_DATA_CONTINGENCIA,\n"
                              "       CONTINGENCIA_JUSTIFICATIVA = :P_JUSTIFICATIVA\n"
                              " WHERE ID_MDFE = :P_ID_MDFE"),
                {{"P_FORMA_EMISSAO", core::Variant(static_cast<int>(forma.codigo))},
                 {"P_DATA_CONTINGENCIA", contingencia ? core::Variant::dateTime(DataHoraServidor()) : core::Variant()},
                 {"P_JUSTIFICATIVA", contingencia ? core::Variant(tela.motivoContingencia()) : core::Variant()},
                 {"P_ID_MDFE", core::Variant(mdfe.id_mdfe)}},
                "Problemas ao setar a forma de Emissão do MDFe! ");
}

// Also records the session's database user as the one who transmitted. Besides being a setter for
// callers, it is the step taken when a gateway result comes back as 'P'.
void PaginaMDFe::setarSituacaoMDFeProcessamento(double id_mdfe) {
    executaBloco("Q_AtualizaMDFe", comCommit("UPDATE VELTA_FIS.MDFE SET SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER) "
                              "WHERE ID_MDFE = :ID_MDFE"),
                {{"ID_MDFE", core::Variant(id_mdfe)}}, "Problemas ao setar a MDFe em processamento\n");
}

// Claims each MDF-e, builds one text for those claimed, sends it once, then asks the gateway for
// each returned key and stores the outcome row by row. On return, retorno holds the last result
// handled, or is untouched when none was.
void PaginaMDFe::enviarLoteMDFe(db::Query* selecao, TRetornoManager& retorno) {
    ClienteEDoc::ClienteManagerEDoc& cliente = tela.cliente();
    // With automatic numbering on at the gateway the send is refused here, before a batch number
    // is taken or any MDF-e is claimed.
    if (cliente.consultarNumeracaoAutomatica("MDFE") == "1")
        throw core::Exception("Atenção! Operação não permitida!\n    O ducumento MDF-e está com numeração\n"
                              "      automática ativa no ManagerEdoc.");
    const std::vector<MDFeSelecionado> mdfe = lerMDFe(*selecao);
    tela.exibirLog("Montando lote de envio MDFe...", ui::clBlack);
    const double lote = gerarNumeroLoteMDFe();
    // The format line stands once at the head of the batch; the lines of each MDF-e are appended
    // after it.
    TX2::Linhas texto{"Formato=tx2"};
    TMDFe registro;
    // Only the MDF-e this send claims from typing go into the batch.
    std::vector<double> assumidos;
    for (const MDFeSelecionado& m : mdfe) {
        // Starts from an empty record each time, so that no lines or fields of the previous MDF-e
        // slip into this one.
        registro = TMDFe{};
        registro.id_mdfe = static_cast<int>(m.id);
        // Claims the MDF-e only if it is still in 'D'. One that another send has taken in the
        // meantime is logged and left out, and the rest of the batch goes on.
        if (!EDocPagina::assumeMDFe(m.id, "D")) {
            EDocPagina::naoAssumido(tela, "MDFe " + m.numero, "D", false);
            continue;
        }
        assumidos.push_back(m.id);
        setarFormaEmissaoMDFe(registro);
        // A hook, when set, replaces the standard builder completely; either way the result is
        // expected in registro.MDFe.
        if (ganchosMDFe.gerarTX2) {
            ganchosMDFe.gerarTX2(registro, lote);
        } else {
            TelaCTeDoMDFe log(tela);
            // The CT-e builder is made for the company of this MDF-e. The callback below holds it
            // by reference, so it must live until gerarTX2MDFe returns.
            EDocCTe::TGeradorCTe cte(log, m.empresa, framework::kConexaoModulo);
            TX2::gerarTX2MDFe(registro, lote, TX2::parametrosNTMDFe(m.id, barra.lblAmbiente->caption(), framework::kConexaoModulo),
                              [&cte](TX2::Linhas& l, int id, int ibge) { cte.gerarTagsMDFeCTe(l, id, ibge); },
                              framework::kConexaoModulo);
        }
        texto.insert(texto.end(), registro.MDFe.begin(), registro.MDFe.end());
        tela.exibirLog("MDFe " + m.numero + " adicionado ao lote.", ui::clBlack);
    }
    // Nothing was claimed, so no empty batch is sent.
    if (assumidos.empty()) return;
    tela.exibirLog("Enviando Lote...aguardando retorno da SEFAZ", ui::clBlack);
    const std::string resposta = cliente.envia(TipoDocumento::MDFe, TX2::TextoTX2(texto));
    // The reply is checked before it is parsed, so an error text raised here is not taken for a
    // list of keys.
    cliente.validaException(resposta);
    // The keys of the reply; each read back by its own query.
    const std::string& d = cliente.delimitador();
    std::vector<std::string> linhas;
    for (const std::string& l : ClienteEDoc::Linhas(resposta)) {
        if (core::trim(l).empty()) continue;
        std::string resto = l;
        // In an ordinary line the key is the second field, so everything up to the first delimiter
        // is cut off. In lines with "999" or the contingency word the key already comes first.
        if (l.find("999") == std::string::npos && core::upper(l).find("CONTINGÊNCIA") == std::string::npos) {
            const auto p = resto.find(d);
            resto = p == std::string::npos ? std::string() : resto.substr(p + d.size());
        }
        // Takes the text up to the next delimiter, or all of it when there is none. With ; as the
        // delimiter, "10;KEY;ok" becomes "KEY;ok" above and "KEY" here. An ordinary line without a
        // delimiter gives an empty key and is skipped.
        const std::string chave = core::trim(resto.substr(0, resto.find(d)));
        if (chave.empty()) continue;
        // The order of the requested fields matters: chave is second, which is why the loop below
        // takes the key from campos[1].
        const std::string lido = cliente.consultarChave(
            TipoDocumento::MDFe,
            "nprotenvio,chave,cstat,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nmdf,serie,nprotcanc,"
            "dtEncerramento,nprotenc,nlote",
            chave);
        for (const std::string& x : ClienteEDoc::Linhas(lido))
            if (!core::trim(x).empty()) linhas.push_back(x);
    }
    // Read once, so that all rows of this reply are handled with the same mode even though it
    // comes from a combo on the screen.
    const std::string forma = formaEmissao().descricao;
    for (const std::string& linha : linhas) {
        // Each row has its own block, and a return inside it skips only that row. Rows that are
        // too short, or whose key is not in the selection, change nothing.
        EDocPagina::registraFalha(tela, [&] {
            const auto campos = ClienteEDoc::SeparaCampos(linha, d);
            if (campos.size() < 2) return;
            const std::string chave = core::trim(campos[1]);
            const auto m = std::find_if(mdfe.begin(), mdfe.end(), [&](const MDFeSelecionado& x) { return x.chave == chave; });
            if (chave.empty() || m == mdfe.end()) return;
            if (std::find(assumidos.begin(), assumidos.end(), m->id) == assumidos.end()) return;   // another user's
            TRetornoManager r;
            cliente.tratarRetornoManager(static_cast<int>(m->id), m->chave, r, false, forma, linha, TipoDocumento::MDFe);
            // Passing false means a result of 'D' does not put the MDF-e back in typing here; only
            // the resolve does that.
            atualizarSituacaoMDFe(r, false);
            exibirRetornoMDFe(r);
            retorno = r;
        });
    }
}

// ---- Results ------------------------------------------------------------------------------

void PaginaMDFe::atualizarSituacaoMDFe(TRetornoManager& r, bool resolvendo) {
    // The XML is stored before the status, so if storing it fails the status stays as it was. Then
    // exactly one setter is chosen by the status letter, and a letter not listed changes nothing
    // more.
    salvarXmlMDFe(r);
    if (r.situacao == "E") setarSituacaoMDFeEncerrado(r);
    else if (r.situacao == "A") setarSituacaoMDFeAutorizado(r);
    else if (r.situacao == "G") setarSituacaoMDFeDenegado(r.id_documento);
    else if (r.situacao == "C") setarSituacaoMDFeCancelado(r.id_documento, r.chaveAcesso);
    else if (r.situacao == "P") setarSituacaoMDFeProcessamento(r.id_documento);
    else if (r.situacao == "D" && resolvendo) {
        // The row goes back to typing first and is then discarded at the gateway. If the discard
        // throws, the row has already been updated.
        setarSituacaoMDFeDigitacao(r.id_documento);
        descartarMDFe(r.chaveAcesso);
    }
}

// Without any XML the column keeps what it had, so an empty answer never overwrites a stored
// document.
void PaginaMDFe::salvarXmlMDFe(const TRetornoManager& r) {
    const std::string xml = EDocPagina::xmlDoDocumento(tela.cliente(), r.xmlDestinatario,
                                                       [&] { return tela.cliente().consultarXmlMDFe(r.chaveAcesso); });
    if (xml.empty()) return;
    db::Query q("Q_XmlMDFe");
    framework::NaConexaoModulo(q);
    q.setSql(comCommit("UPDATE VELTA_FIS.MDFE SET ARQUIVO_MDFE = :XML WHERE ID_MDFE = :ID_MDFE"));
    // The type is set before the value so that the XML is bound as long text and not as an
    // ordinary string.
    q.paramByName("XML").setDataType(db::FieldType::Memo);
    q.paramByName("XML").setValue(core::Variant(xml));
    q.paramByName("ID_MDFE").setValue(core::Variant(r.id_documento));
    try {
        q.execSQL();
    } catch (const std::exception& e) {
        throw core::Exception(std::string("Problemas ao setar o XML no MDFe!\n") + e.what());
    }
}

// Ignores any result that is not 'A', so a direct call cannot mark another outcome as authorized.
// The date arrives as text and must be day, month, year with a 24-hour time, or the conversion in
// the database fails.
void PaginaMDFe::setarSituacaoMDFeAutorizado(const TRetornoManager& r) {
    if (r.situacao != "A") return;
    executaBloco("Q_AtualizaMDFe", comCommit("UPDATE VELTA_FIS.MDFE SET SITUACAO = 'A',\n"
                              "       DATA_AUTORIZACAO = TO_DATE(:DATA, 'dd/MM/YYYY HH24:MI:ss'),\n"
                              "       NUMERO_PROTOCOLO = :PROTOCOLO WHERE ID_MDFE = :ID_MDFE"),
                {{"DATA", core::Variant(r.dataAutorizacao)},
                 {"PROTOCOLO", core::Variant(r.protocolo)},
                 {"ID_MDFE", core::Variant(r.id_documento)}},
                "Problemas ao setar a MDFe para Autorizada\n");
}

// Works like the authorized setter, but fills the closing date, protocol and user, leaving the
// authorization protocol in its own column.
void PaginaMDFe::setarSituacaoMDFeEncerrado(const TRetornoManager& r) {
    if (r.situacao != "E") return;
    executaBloco("Q_AtualizaMDFe", comCommit("UPDATE VELTA_FIS.MDFE SET SITUACAO = 'E',\n"
                              "       DATA_ENCERRAMENTO = TO_DATE(:DATA, 'dd/MM/YYYY HH24:MI:ss'),\n"
                              "       NUMERO_PROTOCOLO_ENCERRAMENTO = :PROTOCOLO, USUARIO_ENCERRAMENTO = USER\n"
                              " WHERE ID_MDFE = :ID_MDFE"),
                {{"DATA", core::Variant(r.dataEncerramento)},
                 {"PROTOCOLO", core::Variant(r.protocoloEncerramento)},
                 {"ID_MDFE", core::Variant(r.id_documento)}},
                "Problemas ao setar a MDFe para Encerrada\n");
}

// Takes only the id and key, and asks the gateway itself for the cancellation date and XML. If the
// query by key fails, the row is not updated; if only the XML cannot be read, the cancellation is
// still stored, with an empty XML.
void PaginaMDFe::setarSituacaoMDFeCancelado(double id_mdfe, const std::string& chave) {
    const std::string prefixo = "Problemas ao setar a MDFe Cancelado\n";
    TRetornoManager lido;
    // Errors raised inside this block carry the same prefix as those of the update below.
    const std::string xml = EDocPagina::comPrefixo(prefixo, [&] {
        consultarMDFePorChave(chave, lido, id_mdfe);
        return consultarXmlCancelamentoMDFe(chave);
    });
    executaBloco("Q_AtualizaMDFe", naReplicacao("UPDATE VELTA_FIS.MDFE SET SITUACAO = 'C', USUARIO_CANCELAMENTO = USER,\n"
                                 "       XML_CANCELAMENTO = :XML,\n"
                                 "       DATA_CANCELAMENTO = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS')\n"
                                 " WHERE ID_MDFE = :ID_MDFE"),
                {{"XML", core::Variant(xml)},
                 {"DATA", core::Variant(lido.dataCancelamento)},
                 {"ID_MDFE", core::Variant(id_mdfe)}},
                prefixo);
}

void PaginaMDFe::setarSituacaoMDFeDenegado(double id_mdfe) {
    executaBloco("Q_AtualizaMDFe", naReplicacao("UPDATE VELTA_FIS.MDFE SET SITUACAO = 'G' WHERE ID_MDFE = :ID_MDFE"),
                {{"ID_MDFE", core::Variant(id_mdfe)}}, "");
}

void PaginaMDFe::setarSituacaoMDFeDigitacao(double id_mdfe) {
    // Typing also resets the mode to 1, so an MDF-e that had been tried in contingency does not
    // keep that mode. The contingency date and reason are not touched here; the next send rewrites
    // them.
    executaBloco("Q_AtualizaMDFe", comCommit("UPDATE VELTA_FIS.MDFE SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_MDFE = :ID_MDFE"),
                {{"ID_MDFE", core::Variant(id_mdfe)}}, "Problemas ao setar a MDFe em digitação\n");
}

// Changes the set-up of the screen's shared client and does not put the previous issuer back, so
// calls made afterwards run with the set-up left here.
void PaginaMDFe::consultarMDFePorChave(const std::string& chave, TRetornoManager& r, double id_mdfe) {
    // The company's own CNPJ, as the set-up by Null gives it.
    tela.setarParametrosEDoc(core::Variant());
    tela.cliente().consultarMDFePorChave(chave, r, id_mdfe);
}

// A failure is turned into an empty text so that it does not block the cancellation. Abort is
// passed on, because it must still stop the whole operation.
std::string PaginaMDFe::consultarXmlCancelamentoMDFe(const std::string& chave) {
    try {
        return tela.cliente().consultarXmlCancelamento(TipoDocumento::MDFe, chave);
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

// The reply is checked as well as the call, so a refusal by the gateway is reported like any other
// error. Abort passes through without the added message.
void PaginaMDFe::descartarMDFe(const std::string& chave) {
    try {
        tela.cliente().validaException(tela.cliente().descarta(TipoDocumento::MDFe, chave));
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw core::Exception(std::string("Problemas ao descartar MDFe do Manager e-Doc!") + e.what());
    }
}

void PaginaMDFe::exibirRetornoMDFe(const TRetornoManager& r) {
    const std::string inicio = "MDFe: " + r.numero_documento + " : Resultado: ";
    // A cancellation, or 'P' in contingency, counts as success and is shown in green without the
    // return code. The same 'P' in another mode falls through to the red line below.
    if (r.situacao == "C" || (r.situacao == "P" && r.descricaoFormaEmissao == "CONTINGENCIA")) {
        tela.exibirLog(inicio + r.descricaoRetorno, ui::clGreen);
        return;
    }
    const std::string linha = inicio + core::trim(r.codigoRetorno) + "  " + r.descricaoRetorno;
    if (r.situacao == "P" || r.situacao == "D" || r.situacao == "G") tela.exibirLog(linha, ui::clRed);
    else if (r.situacao == "A" || r.situacao == "E") tela.exibirLog(linha, ui::clGreen);
    else tela.exibirLog(linha, ui::clBlack);
}

// ---- The MDF-e of a shipping list or trip -------------------------------------------------

void PaginaMDFe::verificarMDFeViagem(int sequencial_romaneio, int id_cte_viagem) {
    // The query is closed before the parameters are set so that opening it runs with the new
    // values. It only tests whether such an MDF-e exists; the list is filled by
    // habilitaEdocViagem.
    Q_VerificaFatVia_MDFe->close();
    Q_VerificaFatVia_MDFe->paramByName("SEQUENCIAL_ROMANEIO").setValue(core::Variant(sequencial_romaneio));
    Q_VerificaFatVia_MDFe->paramByName("ID_CTE_VIAGEM").setValue(core::Variant(id_cte_viagem));
    Q_VerificaFatVia_MDFe->open();
    if (!Q_VerificaFatVia_MDFe->isEmpty()) habilitaEdocViagem(sequencial_romaneio, id_cte_viagem);
}

// Reuses the page's main list with another SQL text, and that text stays in Q_MDFe afterwards.
// Marking all and showing the page reopen the query with it until preparaMDFe restores the normal
// one.
void PaginaMDFe::habilitaEdocViagem(int sequencial_romaneio, int id_cte_viagem) {
    Q_MDFe->close();
    Q_MDFe->setSql(Q_MDFeRomaneioViagem->sql().text());
    // The parameters belong to the text just set, so they can be filled only after setSql.
    Q_MDFe->paramByName("SEQUENCIAL_ROMANEIO").setValue(core::Variant(sequencial_romaneio));
    Q_MDFe->paramByName("ID_CTE_VIAGEM").setValue(core::Variant(id_cte_viagem));
    Q_MDFe->open();
    // The tab is only ever turned on here; an empty result leaves its visibility as it was.
    if (!Q_MDFe->isEmpty()) TabSheetMDFe->setTabVisible(true);
}

// ---- The page's steps -------------------------------------------------------------------------

void PaginaMDFe::marcar(Marca m) {
    // Inversion keeps the rows as loaded, while the other choices go through marcarTodosMDFe,
    // which reads the list again.
    if (m == Marca::Inverter) inverterSelecaoMDFe();
    else marcarTodosMDFe(m == Marca::Todos ? 1 : 0);
}

// The marks are read inside the controlled block, so what is sent is the selection at that moment.
void PaginaMDFe::enviar() {
    EDocPagina::enviaComControle(tela, [this] { enviarMDFe(selecionarMDFe()); });
}

void PaginaMDFe::resolver() { resolverMDFeSelecionados(selecionarMDFe()); }

void PaginaMDFe::cancelar() { cancelarMDFeFacade(); }

void PaginaMDFe::inutilizar() {
    barra.RichProgresso->clearLog();
    aviso("Falta Desenvolver!");
}

bool PaginaMDFe::sondarGateway() {
    tela.cliente().verificarManagerAtivo(TipoDocumento::NFe);
    return true;
}

void PaginaMDFe::atualizarStatusServico() {
    EDocPagina::consultaStatusServico(tela, TipoDocumento::MDFe, StatusEDoc::validarStatusMDFe);
}

// The chosen index is read before the items are cleared, since clearing can lose it. Contingency
// (1) is kept; anything else, including no choice (-1), becomes Normal (0). The order of the items
// matters because formaEmissao works from the index.
void PaginaMDFe::carregarModos() {
    ui::ComboBox* combo = barra.comboModo;
    const int anterior = combo->itemIndex();
    combo->items().clear();
    combo->items().add("Normal");
    combo->items().add("Contingência");
    combo->setItemIndex(anterior == 1 ? 1 : 0);
}

ClienteEDoc::TFormaEmissao PaginaMDFe::formaEmissao() const {
    return StatusEDoc::formaEmissaoMDFe(barra.comboModo->itemIndex());
}

// Any description other than "Normal", in whatever case, is treated as contingency. The service
// status update is handed over as a callback instead of being called directly.
void PaginaMDFe::alterarModo() {
    const std::string descricao = formaEmissao().descricao;
    const bool contingencia = core::upper(descricao) != "NORMAL";
    EDocPagina::alteraModo(tela, TipoDocumento::MDFe, descricao, contingencia,
                           EDocPagina::textoModo(contingencia, contingencia ? "" : "Normal"), {},
                           [this] { atualizarStatusServico(); });
}

void PaginaMDFe::aoMostrar() {
    // Reads the list again with whichever text it holds at the time, the page's own or that of a
    // shipping list or trip.
    if (!Q_MDFe->sql().empty()) {
        Q_MDFe->close();
        Q_MDFe->open();
    }
    for (ui::Button* b : {barra.btnInserirCondutor, barra.btnComprovante, barra.btnDocumentos,
                          barra.btnTermoCompromisso, barra.btnPreview, barra.btnInutiliza, barra.BtnCertificados})
        b->setVisible(false);
    barra.btnEncerra->setVisible(true);
    barra.btnExporta->setVisible(true);
    tela.posicionaImpressao("DAMDFE", 350);
    // With an empty or closed list the gateway set-up, reasons, modes and status are all left as
    // they were.
    if (Q_MDFe->active() && !Q_MDFe->isEmpty()) {
        const db::Field* cnpj = Q_MDFe->findField("EMITENTE_CNPJ");
        // When the current text has no EMITENTE_CNPJ, Null is passed on. The reasons on the next
        // line come from the parameters of this set-up, and the status is asked last, once the
        // modes are loaded.
        tela.setarParametrosEDoc(cnpj ? cnpj->value() : core::Variant());
        tela.carregarMotivosContingencia(textoLinha(tela.cliente().Q_Parametros, "edoc_motivos_contingencia"));
        carregarModos();
        tela.atualizarStatusFacade();
    }
}

bool verificarVinculoMDFe(db::Query& documentos, double id_cte, double id_nota_fiscal) {
    documentos.close();
    documentos.paramByName("ID_CTE").setValue(core::Variant(id_cte));
    documentos.paramByName("ID_NOTA_FISCAL").setValue(core::Variant(id_nota_fiscal));
    documentos.open();
    // No MDF-e carries the document, so there is no link, and the caller has no row to read a
    // description from.
    if (documentos.isEmpty()) return false;
    documentos.first();
    const std::string s = campos::textoLinha(documentos, "SITUACAO_MDFE");
    // Only the first row decides. For example 'A' or 'P' gives true, 'D' or 'C' gives false, and
    // an empty status counts as a link.
    return s != "D" && s != "C";
}

} // namespace EDoc
