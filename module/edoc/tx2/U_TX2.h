#pragma once
// Unit U_TX2: the TX2 text in which every fiscal document is handed to the
// e-document gateway, and the small services its builders share.
//
// - The writer: the field lines NAME=value of the current row of a tag query
//   (every column but the last, whose value is the row's key), the batch
//   header "NumLote=" from the sequence VELTA_NFE.SQ_NUMERO_LOTE, and the hash
//   of the technical responsible's CSRT code.
// - The e-mail lines that ask the gateway to mail the authorised document to
//   the note's recipient and carrier (their billing addresses, 'FA').
// - The storage of the composed text in ARQUIVO_TX2 of the note.
// - The validity of a technical note of the tax authority for a company,
//   document model and environment (the database function
//   VELTA_PDV.DATAVIGENCIANOTATECNICA), and its tests for an MDF-e.
//
// Everything runs with bound parameters on the connection whose name the
// caller hands in (`conexao`). A TX2 text is a list of lines; on the wire and in the database
// each line is followed by CR LF.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"
#include "db/dataset.h"
#include "db/query.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"

namespace TX2 {

using ClienteEDoc::TNFe;

// ---- The writer ----------------------------------------------------------------------

// A value as it may stand on one TX2 line: every character that a reader
// could take for the end of a line (CR, LF, VT, FF, NEL U+0085, the line and
// paragraph separators U+2028 and U+2029) and every other control character
// (TAB, NUL ...) ends a line here; the lines are trimmed and joined by single
// blanks and the whole trimmed. A value can so never add a line of its own
// (a marker, a field or a second document).
std::string ValorTX2(std::string_view valor);

// Appends the field lines of the tag query's current row: for each column but
// the last, in column order, NAME=value when the value is not Null, the value
// being the column's text through ValorTX2 (a blank value still gives
// "NAME="). NAME is the column's name as the dataset reports it. A query with
// fewer than two columns, or without a current row, writes nothing.
void gerarLinhasTX2(std::vector<std::string>& lista, const db::DataSet& tagQuery);
// The same for a query whose last `colunasChave` columns are keys, none of
// them written.
void gerarLinhasTX2(std::vector<std::string>& lista, const db::DataSet& tagQuery, int colunasChave);
// The same into a TX2 text being built.
void gerarLinhasTX2(ClienteEDoc::LinhasTX2& lista, const db::DataSet& tagQuery);
void gerarLinhasTX2(ClienteEDoc::LinhasTX2& lista, const db::DataSet& tagQuery, int colunasChave);

// Takes the next value of VELTA_NFE.SQ_NUMERO_LOTE, appends "NumLote=" + the
// number (no decimals) and returns the number. A missing sequence raises
// "Sequence velta_nfe.sq_numero_lote não existe!".
double gerarNumeroLote(ClienteEDoc::LinhasTX2& lista, const std::string& conexao);

// The hash of the technical responsible (hashCSRT): the Base64 form of the
// SHA-1 digest of the CSRT code followed by the document's 44-digit access
// key, both taken byte for byte.
std::string gerarHashCSRT(std::string_view csrt, std::string_view chaveAcesso);

// The CSRT code of the technical responsible whose identifier the company's
// e-document settings hold (id_csrt_resp_tecnico). The code is a secret of the
// deployment, never kept in the database: the environment variable
// VELTA_NOTASENTRADA_CSRT_<id>, or else the line "csrt_<id> = code" of the
// module's configuration file (core::moduleSettingsFile, owner-only like
// the role password; another file is refused with core::Exception). Nothing
// when neither has it or the identifier is not made of letters and digits.
// The code is never logged or put into an error text.
std::optional<std::string> CodigoCSRT(std::string_view id_csrt);
std::optional<std::string> CodigoCSRTDoArquivo(const std::filesystem::path& arquivo, std::string_view id_csrt);

// The hash the header query of a note takes: empty unless the settings'
// switch envia_hash_resp_tecnico is 1; then gerarHashCSRT of the configured
// code and the key. A switch at 1 without a configured code raises
// "Atenção! Código CSRT do responsável técnico <id> não configurado!".
std::string obterHashCSRT(int envia_hash_resp_tecnico, std::string_view id_csrt, std::string_view chaveAcesso);

// The lines as one text, each followed by CR LF.
std::string TextoTX2(const std::vector<std::string>& linhas);
// A text being built is that text already.
const std::string& TextoTX2(const ClienteEDoc::LinhasTX2& linhas);

// ---- E-mail lines --------------------------------------------------------------------

// The billing addresses ('FA') of the note's recipient entity and of its
// carrier's entity, each list joined by "," (ordered by address, an address
// listed once), and the note's number ("" when neither has an address).
void buscarEmailsDocumento(int id_nota, std::string& destinatarios, std::string& numero_documento,
                           std::string& transportadora, const std::string& conexao);

// Appends the NF-e e-mail lines: "EmailDestinatario=" with the recipient's
// addresses (or the carrier's when the recipient has none), "EmailCCo=" with
// the carrier's when both have some, then the subject, the text and
// "AnexaPDF=1". Nothing when neither has an address. Addresses and number
// pass through ValorTX2.
void gerarLinhasEmailNFe(TNFe& nfe, const std::string& conexao);
// The same for an NFS-e: addresses joined by ";", the NFS-e subject and text,
// no "AnexaPDF" line.
void gerarLinhasEmailNFSe(TNFe& nfe, const std::string& conexao);

// ---- Stored text ---------------------------------------------------------------------

// Writes the record's TX2 text into ARQUIVO_TX2 of its note. The send goes on
// whatever happens here: a failure (or a note that does not exist) is not
// raised, the answer is only whether the text was stored.
bool gravarArquivoTX2(const TNFe& nfe, const std::string& conexao);

// ---- Technical notes in force ----------------------------------------------------

// The environment letter of the screen's environment label: its first
// character as it stands, "P" when the label is empty.
std::string LetraAmbiente(std::string_view rotuloAmbiente);

// The date from which the technical note `codigo` in version `versao` is in
// force for the company, document model and environment; 0 (no date) when the
// database knows none.
core::DateTime obterDataVigenciaNT(const std::string& codigo, const std::string& modelo, const std::string& ambiente,
                                   double versao, double empresa, const std::string& conexao);

// The company and document model of an MDF-e (model "58" when empty); false
// when the MDF-e does not exist.
bool dadosModeloMDFe(double id_mdfe, double& empresa, std::string& modelo, const std::string& conexao);

// The date of force of a technical note for the MDF-e's company and model in
// the environment of the screen's label; 01/01/2021 when the MDF-e does not
// exist.
core::DateTime obterDataVigenciaNTMDFe(const std::string& codigo, double versao, double id_mdfe,
                                       std::string_view rotuloAmbiente, const std::string& conexao);

// In force: its date is later than 01/01/2021 and not later than the database
// server's date and time.
bool notaTecnicaVigente(const std::string& codigo, double versao, double id_mdfe, std::string_view rotuloAmbiente,
                        const std::string& conexao);

// Technical note 2021.001, version 1.01.
bool notaTecnica2021001Vigente(double id_mdfe, std::string_view rotuloAmbiente, const std::string& conexao);

// ---- NFS-e: the RPS ------------------------------------------------------------------
// The RPS (provisional service receipt) of a service note, in the layout of
// the company's municipality: the gateway's standard layout, or the layout of
// BIRIGUI. The tag queries render every field as text, named after the
// layout's fields; the writer above turns their rows into lines.

// The layout of BIRIGUI serves the company: its city, trimmed and upper-cased,
// is "BIRIGUI" (the tag queries choose the company's rows the same way).
bool layoutBiriguiNFSe(std::string_view cidade);

// The printing data of the note's RPS (the query Q_DadosImpressaoNFSe):
// "NumeroFatura=" the greatest title number, "|ValorTotalLiquido=" the sum of
// the outgoing invoice's receivables, "|DataVencimentoFatura=" the due date of
// a single title or "Parcelado", "|PrestacaoServ=xxxxx", "|ValorExtenso=" the
// sum in words, "|EndCobranca=" the customer's address. Nothing when the note
// has no receivable.
std::optional<std::string> dadosImpressaoNFSe(int id_nota, const std::string& conexao);

// Composes the RPS of nfe.id_nota into nfe.NFe (replacing what it held), in
// the layout of `cidade`, and stores the text in ARQUIVO_TX2. `impressora`
// appends the printer line (none when empty). Database errors propagate.
void gerarRPSNFSe(TNFe& nfe, std::string_view cidade, const std::string& conexao,
                  const std::function<void(std::vector<std::string>&)>& impressora = {});

// The SQL texts of the RPS's queries (parameters ID_NOTA_FISCAL and, for the
// two field queries, DADOS_IMPRESSAO).
extern const char* const SQL_DadosImpressaoNFSe;
extern const char* const SQL_TagsNFSe;
extern const char* const SQL_TagsNFSeBirigui;
extern const char* const SQL_FaturaNFSe;
extern const char* const SQL_ItensNFSeBirigui;
// ---- MDF-e text of layout 3.00 (U_TX2_mdfe.cpp) ----------------------------------------
using ClienteEDoc::TMDFe;
using Linhas = std::vector<std::string>;

// Whether the technical notes that add MDF-e fields are in force for the
// MDF-e: 2021.001 version 1.01, 2021.002 version 1.02, 2022.001 version 1.
struct ParametrosNTMDFe {
    bool nt2021001 = false;
    bool nt2021002 = false;
    bool nt2022001 = false;
};
ParametrosNTMDFe parametrosNTMDFe(double id_mdfe, std::string_view rotuloAmbiente, const std::string& conexao);

// The CT-e keys of an MDF-e's unloading municipality (the CT-e builder's
// gerarTagsMDFeCTe): list, MDF-e id, the municipality's IBGE code.
using TagsCTeDaDescarga = std::function<void(Linhas&, int, int)>;

// Composes mdfe.id_mdfe for batch `lote` into mdfe.MDFe (replacing what it
// held): "incluirenviMDFe", "idLote=", "versao=3.00", the main row and
// "salvarenviMDFe", then the groups in their order (loading and route,
// unloading municipalities with their CT-e, CT, NF-e and NF, seals, road
// data, CIOT, drivers, trailers, toll vouchers, contracting parties when
// there is neither a complete CIOT nor a toll voucher, insurance with its
// registration numbers, freight payments, their components and instalments),
// a group without rows writing neither word. Sets mdfe.chave_acesso and
// stores the text (salvarTX2MDFe). A blank key raises "Atenção! A Chave de
// acesso não foi gerada corretamente!" with nothing composed or stored.
void gerarTX2MDFe(TMDFe& mdfe, double lote, const ParametrosNTMDFe& nt, const TagsCTeDaDescarga& tagsCTe,
                  const std::string& conexao);
// Writes the record's text into ARQUIVO_TX2 of its MDF-e; a failure is not
// raised (the answer is whether the text was stored).
bool salvarTX2MDFe(const TMDFe& mdfe, const std::string& conexao);
// The next value of VELTA_FIS.SQ_MDFE_NUMERO_LOTE.
double gerarNumeroLoteMDFe(const std::string& conexao);

// ---- The builders' tag queries -------------------------------------------------------------

// A builder's query on the connection named `conexao`, with its statement.
void prepara(db::Query& q, std::string_view sql, const std::string& conexao);

// The database server's date and time, asked on the connection named `conexao`.
core::DateTime dataHoraServidor(const std::string& conexao);

// The next value of a builder's batch sequence (a fixed schema.name of the
// builder's own, never a text from outside), asked on the connection named
// `conexao`. A sequence the database lacks raises
// "Sequence <sequencia> não existe!".
double proximoValorSequencia(std::string_view sequencia, const std::string& conexao);

// Closes a tag query when its block ends, whatever happens in it.
class Fecha {
public:
    explicit Fecha(db::Query& q) : q_(q) {}
    ~Fecha() {
        try {
            q_.close();
        } catch (...) {
        }
    }
    Fecha(const Fecha&) = delete;
    Fecha& operator=(const Fecha&) = delete;

private:
    db::Query& q_;
};

} // namespace TX2
