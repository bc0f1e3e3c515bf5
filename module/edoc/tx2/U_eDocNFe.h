#pragma once
// Unit U_eDocNFe: the TX2 text of one NF-e (gerarTX2NFe), its block writers,
// checks, payment rules and lookups.
//
// The database renders every field: each tag query's columns are named after
// the TX2 fields (the national layout's tag with its group suffix) and hold
// the values as text, Null where a field does not belong in the document; the
// TX2 writer (TX2::gerarLinhasTX2) turns a row into lines. The builder only
// puts the blocks in order, wraps the repeated groups in their markers and
// makes the checks that stop a note.
//
// What the builder needs of the electronic-document screen (the environment
// label, the gateway's NFC-e status, the printer selector and the progress
// log) comes through TelaNFe, so that it runs without the screen.
//
// Every tag query is a member dataset of TGeradorNFe and is closed when its
// block is done, also when the block fails.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/datetime.h"
#include "core/variant.h"
#include "db/query.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "edoc/tx2/CorLog.h"

namespace EDocNFe {

using ClienteEDoc::TNFe;
using Linhas = ClienteEDoc::LinhasTX2;

// What the builder takes from the screen.
class TelaNFe {
public:
    virtual ~TelaNFe() = default;
    // The text of the environment label (lblAmbiente), "" when not known.
    virtual std::string rotuloAmbiente() const = 0;
    // The environment that the gateway's NFC-e status reports, "" when none.
    virtual std::string ambienteStatusNFCe() = 0;
    // The printer selector is on its first entry ("Impressora Padrão eDoc").
    virtual bool impressoraPadraoEDoc() const = 0;
    // One line of the progress log.
    virtual void exibirLog(const std::string& texto, TX2::CorLog cor) = 0;
};

// The message of a card payment code (16 to 19) used before its date of force.
std::string mensagemMeioPagamentoNaoVigente(core::DateTime vigencia, const std::string& ambiente);

// The hash parameter of the header query for a key: empty with the switch off.
// The CSRT code comes from the deployment (TX2::CodigoCSRT), never from the
// database; it is not logged and not put into any error text.
std::string hashCSRTNota(int envia_hash_resp_tecnico, const std::string& id_csrt, const std::string& chave);

// The upper-cased first character of the label, "P" when it is empty.
std::string ambienteCabecalho(const std::string& rotuloAmbiente);

// ---- Lookups -------------------------------------------------------------------------
// Each on the connection named `conexao`.

// The note's document-model code; "55" when it has no model or the model is blank.
std::string obterModeloDocumento(int id_nota, const std::string& conexao);
// CODIGO_EMPRESA of the note (0 when the note does not exist).
double obterEmpresaNota(int id_nota, const std::string& conexao);
// TIPO_DOCUMENTO of the note: 0 incoming, 1 outgoing (-1 when the note does not exist).
int obterTipoDocumentoNota(int id_nota, const std::string& conexao);
// The intermediary's CNPJ and the seller's profile of the note's order category ("" when none).
std::string obterCnpjIntermediador(int id_nota, const std::string& conexao);
std::string obterPerfilIntermediador(int id_nota, const std::string& conexao);

// ---- Checks ------------------------------------------------------------------------------

// An individual emitter ('F') may only use the series 920 to 969; raises otherwise.
void validarSeriePessoaFisica(const std::string& tipoPessoa, const std::string& serie);

// ---- The builder -------------------------------------------------------------------

class TGeradorNFe {
public:
    // The builder's queries run on the connection named `conexao`.
    TGeradorNFe(TelaNFe& tela, std::string conexao);

    // Builds the note nfe.id_nota into nfe.NFe (replacing what it held), sets
    // nfe.chave_acesso and stores the text in ARQUIVO_TX2. Raises
    // core::Exception on the checks, core::Abort (the note back in typing,
    // the reason in the log) on a card payment code before its date of force.
    void gerarTX2NFe(TNFe& nfe);

    // The block writers, each appending to `lista`.
    void validarCategoriaNotaEntrada(int id_nota);
    void gerarTagsReferenciasNFe(Linhas& lista, int id_nota);
    void gerarTagsCobrancaNFe(Linhas& lista, int id_nota);
    void gerarTagsExportacaoNFe(Linhas& lista, int id_nota);
    void gerarTagsObsContNFe(Linhas& lista, int id_nota);
    void gerarTagsAutXML(Linhas& lista, int id_nota);
    void gerarTagsItensNFe(Linhas& lista, int id_nota);
    void gerarTagsAdicoesDINFe(Linhas& lista, int id_item_di);
    void gerarTagsPagamentoNFe(Linhas& lista, int id_nota);

    // Every dataset of the builder, for the check that none stays open.
    std::vector<const db::Query*> datasets() const;

    // Header parameters.
    db::Query Q_UsuarioPreferencias, Q_ParametrosNFe, Q_ChaveNota;
    // Header and references.
    db::Query Q_TagsNFe;
    db::Query Q_TagsNFeRefComplementoEntrada, Q_nfRef_Exportacao_indireta, Q_TagsNFeRefDevolucao,
        Q_TagsNFeRefEntradaDocumentos, Q_TagsNFeRefSaidaDocumentos, Q_TagsNFeRefECF, Q_TagsNFeRefCupom,
        Q_TagsNFeRefNotasProdutor, Q_TagsNFeRefDevolucaoExportIndireta;
    db::Query Q_CategoriaNotaEntrada;
    // Billing, export, observations, readers.
    db::Query Q_TagsNFeFatura, Q_TagsNFeDuplicatas, Q_TagsNFeExportacao, Q_ObsCont, Q_TagsNFeAutorizaXML;
    // Items; the import declarations, the export orders with the drawback
    // numbers, and the indirect exports are read for all items of the note at
    // once (parameter id_nota), the additions per declaration.
    db::Query Q_TagsNFeItem, Q_TagsNFeItemDI, Q_TagsNFeItemDIAdicoes, Q_TagsNFeItemExportacao, Q_DetExportIndireta;
    // Payments.
    db::Query Q_TagsNFePagamentoCartao, Q_Parte_YB, Q_ParteNFe;

private:
    // What the note-wide item queries found for one item, as TX2 lines.
    struct PartesItem {
        bool temDI = false;
        int id_di = 0;        // the first import declaration, whose additions follow its lines
        Linhas di;
        Linhas exportacao;    // the buyer's order of an exported item
        std::string drawback; // trimmed, "" when none
        std::vector<Linhas> exportacoesIndiretas;
    };
    using PartesItens = std::unordered_map<int, PartesItem>;
    PartesItens lerPartesItens(int id_nota);
    void gerarTagsDINFe(Linhas& lista, const PartesItem& item);
    void gerarTagsExportacaoItemNFe(Linhas& lista, const PartesItem& item);
    void gerarTagsDetExport(Linhas& lista, const PartesItem& item);

    // The note's document model and company: those read when the note's
    // build began while it runs (emCurso_), else read for `id_nota`.
    std::string modeloDe(int id_nota) const;
    double empresaDe(int id_nota) const;
    // Whether the company `empresa` of the note is of the Simples Nacional
    // (read with the note's model and company while the note is built).
    bool simplesDe(int id_nota, double empresa) const;

    // A query of the builder on its connection, with its statement.
    void prepara(db::Query& q, std::string_view sql) const;

    TelaNFe& tela_;
    std::string conexao_;
    int id_nota_ = 0;
    bool emCurso_ = false;
    // Whether the items of the note being built can have parts, and whether
    // it refers to other documents (its header tells).
    bool comPartes_ = true;
    bool comReferencias_ = true;
    // The same for an export place and an observation of the taxpayer.
    bool comExportacao_ = true;
    bool comObsCont_ = true;
    // Whether the recipient or the carrier has a billing address (the lookup at
    // the start of the build tells).
    bool comEmails_ = true;
    // The same for readers of the note's XML.
    bool comAutorizaXML_ = true;
    std::string modelo_;
    double empresa_ = 0;
    bool simples_ = false;
    // The note's model and company as its row holds them (the model untrimmed).
    core::Variant modeloNota_, empresaNota_;
    // The date of force of note 2020.006 in the header's environment, as the
    // header read it (0 when the note has none), until then empty.
    std::optional<core::DateTime> vigencia2020006_;
    // The header's environment letter.
    std::string ambienteCabecalho_;
    // The rest of what the blocks look up about the note while it is built,
    // read with its model and company: its type (-1 when unknown), its
    // category's intermediary, and the gateway environment of the company's
    // NF-e parameters (-1 until the header reads them, 1 when they hold none).
    int tipoDocumento_ = -1;
    std::string cnpjIntermediador_;
    std::string perfilIntermediador_;
    int ambienteNFe_ = -1;
};

// One call: a builder of its own for the note.
void gerarTX2NFe(TNFe& nfe, TelaNFe& tela, const std::string& conexao);

} // namespace EDocNFe
