#pragma once
// Unit U_eDocCTe: the TX2 text of one CT-e (gerarTX2CTe), the batch header of
// the CT-e layouts sent in batches, the checks made before a CT-e is composed
// and the list of CT-e keys of an MDF-e's unloading municipality.
//
// As for the NF-e, the database renders every field: the tag queries' columns
// are named after the TX2 fields of the gateway's CT-e layout (tag,
// underscore, the tag's number: cUF_5) and hold the values as text, Null where
// a field does not belong in the document; TX2::gerarLinhasTX2 turns a row
// into lines. The main query is the union of one select per layout version
// (2.00, 3.00, 4.00), chosen by the CT-e's VERSAO_MODAL. Unlike the NF-e, the
// groups follow the main block ("incluirCTe" ... "salvarCTe"), each row in its
// own word pair ("incluirComp" ... "salvarComp").
//
// The builder logs through TelaCTe, so that it runs without the screen. Every
// tag query is a member dataset and is closed when its block is done, also
// when the block fails; only the settings (Q_Parametros) stay open.
#include <string>
#include <string_view>
#include <vector>

#include "db/query.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "edoc/tx2/CorLog.h"

namespace EDocCTe {

using ClienteEDoc::TCTe;
using Linhas = std::vector<std::string>;

// What the builder takes from the screen.
class TelaCTe {
public:
    virtual ~TelaCTe() = default;
    // One line of the progress log.
    virtual void exibirLog(const std::string& texto, TX2::CorLog cor) = 0;
};

// A state abbreviation as the CT-e accepts it: the empty text, or exactly one
// of the 27 states and "FN", in any case ("sp" passes; "S", "SPMG", "XX" fail).
bool validarUF(std::string_view uf);

// The access key `chave` with the emission form `forma` (1 to 9) as its 35th
// digit and its check digit (modulo 11) recomputed; `chave` as it is when it
// is not 44 digits or the form is not one digit.
std::string chaveNaForma(const std::string& chave, int forma);

// The message of a CT-e whose database did not produce its key.
inline constexpr const char* kMensagemChaveInvalida = "Atenção! A Chave de acesso não foi gerada corretamente!";

class TGeradorCTe {
public:
    // The builder for the CT-e of one company, whose e-document settings
    // (VELTA_NFE.PARAMETROS) give the layout version in use and the switch of
    // the technical responsible's hash. Its queries run on the connection
    // named `conexao`.
    TGeradorCTe(TelaCTe& tela, double codigoEmpresa, std::string conexao);

    // Draws the next batch number (VELTA_FIS.SQ_CTE_NUMERO_LOTE) and answers
    // it. Unless the trimmed layout version is "4.00", appends the batch
    // header: "incluirenviCTe", "idLote=" + number, "versao=" + the version as
    // stored, "salvarenviCTe" and "Formato=tx2".
    double gerarCabecalhoLoteCTe(Linhas& lista);

    // Composes cte.id_cte into cte.CTe (replacing what it held), sets
    // cte.chave_acesso and stores the text (salvarTX2CTe). Raises
    // core::Exception(kMensagemChaveInvalida), with nothing appended and
    // nothing stored, when the key is blank; database errors propagate.
    void gerarTX2CTe(TCTe& cte);

    // The checks of the tags the tax authority most often rejects. Each
    // failure is a red line of the log (the first one of the CT-e after one
    // empty red line); a CT-e without vehicle gets a black line only. All
    // checks run; false when any failed. Never raises: a database failure is
    // logged in red and answers false.
    bool validarTagsCTe(const std::string& identificacao, double id_cte);

    // Writes the record's text into ARQUIVO_TX2 of its CT-e. A failure is not
    // raised (the send goes on); the answer is whether the text was stored.
    bool salvarTX2CTe(const TCTe& cte);

    // For the MDF-e builder: "incluirinfCTe", "chCTe_49=" + key,
    // "salvarinfCTe" for each CT-e document of the MDF-e unloaded in the
    // municipality of that IBGE code.
    void gerarTagsMDFeCTe(Linhas& lista, int id_mdfe, int codigo_municipio_ibge);

    // Every tag query of the builder (not the settings), for the check that
    // none stays open.
    std::vector<const db::Query*> datasets() const;

    // The company's settings: versao_cte_modal, envia_hash_resp_tecnico,
    // id_csrt_resp_tecnico.
    db::Query Q_Parametros;
    db::Query Q_ChaveCTe, Q_TagsCTe;
    db::Query Q_TagsCTeInfNFe, Q_TagsCTeInfOutros, Q_TagsCTeCompPrest, Q_TagsCTeCarga, Q_TagsCTeSeguro;
    db::Query Q_CTeDocAnteeriorEmissor, Q_CteDocAnterior, Q_TagsCTeDocMultimodal;
    db::Query Q_TagsCTeComplemento, Q_TagsCTeComplementoCompPrest, Q_TagsCTeValePedagio;
    db::Query Q_TagsCTeVeiculos, Q_TagsCTeMotoristas, Q_EnvEmail, Q_TagsMDFeCTe;

private:
    void abrirParametros();
    void grupos(Linhas& lista, db::Query& q, double id_cte, const std::string& grupo);
    void grupoDocAnterior(Linhas& lista, double id_cte);
    void gruposComplemento(Linhas& lista, double id_cte);
    void gruposObsCont(Linhas& lista, db::Query& q, double id_cte, const std::string& grupo);
    void linhaEmail(Linhas& lista, double id_cte);

    // A query of the builder on its connection, with its statement.
    void prepara(db::Query& q, std::string_view sql) const;

    TelaCTe& tela_;
    double empresa_;
    std::string conexao_;
};

} // namespace EDocCTe
