#pragma once
// The demo database: companies with branches and logos, users with rights,
// entities, suppliers, customers, carriers, materials and the reference rows
// the screens need. Random but reproducible from a seed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "db/sqlite/session.h"
#include "suitedb/demo/dados.h"

namespace suitedb::demo {

struct Tamanho {
    int gruposEmpresa = 1;      // each group: a head office and its branches
    int filiaisPorGrupo = 1;
    int usuarios = 3;
    int fornecedores = 20;
    int clientes = 30;
    int transportadoras = 4;
    int materiais = 60;
    int notasEntrada = 60;      // incoming invoices, 1 to 20 items each
};

// "small", "medium", "large" or a number of suppliers (the rest scales with it).
// Throws core::Exception on anything else.
Tamanho tamanhoPorNome(const std::string& nome);

struct Opcoes {
    Tamanho tamanho;
    std::uint64_t semente = 1;
    std::string senhaUsuarios;            // password of every demo user (required)
    int iteracoesSenha = 100000;
    // The day the demo's invoices lead up to (a tenth of them fall on it); 0: the
    // server's today. The same seed and day give the same database.
    core::DateTime dataBase = 0;
    // Called now and then while invoices are written (done, total).
    std::function<void(long long, long long)> progresso;
};

// What a generation made; later steps (invoices, titles, documents) use it.
struct Contexto {
    Random rnd{1};
    std::vector<int> empresas;            // CODIGO_EMPRESA, head offices first of each group
    std::vector<std::string> usuarios;    // USERNAME
    std::vector<long long> entidades;     // ID_ENTIDADE
    std::vector<long long> fornecedores;  // CODIGO_FORNECEDOR
    std::vector<long long> clientes;      // CODIGO_CLIENTE
    std::vector<long long> transportadoras;
    std::vector<long long> materiais;
    std::vector<long long> notasEntrada;  // SEQUENCIAL_NOTA_ENTRADA
};

// Programs (screens) the demo users get rights rows for.
const std::vector<std::string>& programasDemo();

// The session's server clock on the demo's day (at the hour of the day it is
// now), so that what the database stamps (SYSDATE) falls on that day too;
// the server's own clock when the demo's day is today.
void relogioDoDia(db::sqlite::Session& owner, const Opcoes& opcoes);

// Fills a database built by suitedb::create, on a session of the schema owner,
// in one transaction. Throws core::Exception when the database is not empty.
Contexto gerar(db::sqlite::Session& owner, const Opcoes& opcoes);

// What gerar writes before the invoices (reference rows, companies, users,
// suppliers, customers, carriers, materials), in one transaction: the
// database gerarNotasEntrada starts from. Refuses a database that is not empty.
Contexto gerarCadastros(db::sqlite::Session& owner, const Opcoes& opcoes);

// Moves every sequence SQ_<TABLE> past the highest key of <TABLE> (a table of
// the same schema with a one-column numeric key), so that rows added later
// with the sequence do not take a key the demo wrote by hand (the highest
// plus one, or a fixed number the demo walks name). gerar and criarMasterDemo
// end with it.
void acertarSequencias(db::sqlite::Session& owner);

// The incoming invoices of the demo (called by gerar after the parties and
// materials): categories, cities, rural properties, invoices in every status
// with items, tax lines, NF-e rows and access keys, customer returns, producer
// notes, complements, correction letters and some change history.
void gerarNotasEntrada(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);
// What the incoming screens read of those invoices (called by gerarNotasEntrada
// once they are written): categories with the switches the screens follow and
// invoices of them, a fiscal class for every NCM, producer notes itemised by
// description, products' warehouses, carriers only where the header shows them,
// the financial distribution wherever its page shows, the items' stock unit and
// unit cost, the suppliers' DIFAL form. Draws no random number.
void prepararNotasParaAsTelas(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);

// What the NF-e text of the demo's notes needs beyond the invoices (called by
// gerar after them): the companies' state and city codes, the entities'
// addresses, each note's nature of operation, recipient entity (for an
// incoming note its supplier) and entry date, each item's description and
// ICMS situation. It draws from a generator of its own.
void completarDocumentosNFe(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);
// The documents the companies issue, once every one exists (called by gerar
// last): state registrations of each state's length, the items' ICMS groups and
// the notes' totals, the returns' references to the sales they return, final
// consumers where the recipient has no registration.
void completarDocumentosProprios(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);
// The points of sale of the first company (after its e-document settings):
// counters on the demo gateway, products, payment forms and coupons.
void gerarPontosDeVenda(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);

// The accounts payable of the demo (called by gerar after the invoices): banks
// with bar-code types and field maps, accounts, the suppliers' accounts and PIX
// keys, the invoices' titles in every state with modalities, costs,
// occurrences, approvals and payments, and titles of the other origins. It
// draws from a generator of its own seeded from the demo's seed.
void gerarContasPagar(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);

// The receivables of the demo (called by gerar last): the slip settings of the
// banks and accounts, kinds of collection and portfolios, one to three
// receivables per outgoing invoice (every fifth invoice collected through its
// sales order) and stored slips for some. Draws from a generator of its own.
void gerarTitulosReceber(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);
// A Sicredi account whose slips the module issues (homologated for the slip
// species), collecting the receivables of the demo's last authorised NF-e;
// runs once every receivable of the demo exists.
void prepararTitulosSicredi(db::sqlite::Session& owner);
// An order's NF-e in typing (its key given, one item) with its outgoing invoice and receivable.
void gravarNotaEmDigitacao(db::sqlite::Session& s, int empresa, long long cliente, long long pedido,
                           const core::Variant& transportadora, long long numero, double dia);
// What the slips read once every receivable is there (accounts, customers, e-mail, homologation rows).
void completarBoletos(db::sqlite::Session& owner);
// A receivable of an outgoing note, collected like the demo's other
// receivables (the bank, account and kind of collection of the first one that
// has them), tied to the note and, when given, to its order. Without such a
// receivable to copy nothing is written; the sequences advance all the same.
long long gravarTituloDaNota(db::sqlite::Session& s, const core::Variant& empresa, const core::Variant& cliente,
                             const std::string& numero, const core::Variant& emissao,
                             const core::Variant& vencimento, double valor, long long notaSaida,
                             const core::Variant& pedido = {});
// The outgoing note (situation 'I', series 1) of the NF-e `idNota`, of its
// number, date, customer, order and value, the NF-e tied to it, and its
// receivable as gravarTituloDaNota writes it. Answers the note's sequence.
long long gravarNotaSaidaDaNota(db::sqlite::Session& s, const core::Variant& empresa, long long numero, double dia,
                                long long cliente, long long pedido, double valor, long long idNota);
// The integrations of the demo (called by gerar last): the registry row of
// the reclassification webhook and one reclassification of each kind.
void gerarIntegracoes(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);
// The trip monitoring of the demo (after the integrations): per provider one
// company with its registry API and resources, a driver, a vehicle and a load.
void gerarMonitoramento(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);
// The route-monitoring SOAP service of the demo (after the shipping lists): a
// company of layout "R" with a carrier on the monitoring system and a load of
// two invoiced orders waiting to be sent, one of them with boxes and lots.
void gerarMonitoramentoRotas(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);
// The voided number ranges of the demo (after the integrations): an NFS-e series per
// company, NF-e ranges and, on the first carrier (which issues CT-e), CT-e ranges.
void gerarInutilizacoes(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);
// The freight documents (after the voided ranges): CT-e categories, the first company's CT-e in
// each state, two trips with their orders and a closed MDF-e on the second trip.
void gerarDocumentosTransporte(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);
// The NF-e of the first company left in EPEC contingency (after the voided ranges).
void gerarContingenciaEPEC(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);
// The card payment links (called after gerarIntegracoes): the checkout API,
// its charge kind and one order in each card situation.
void gerarLinksPagamento(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);

// The demo's master database at `master` (refused when the file exists): the
// demo's first customer and product, two orders with an item each and shipped
// boxes under the first; the demo database `demo` gets two such orders of its
// own. The demo reaches the master through the link MASTER once the setting
// VELTA_MASTER_DATABASE (or "master_database") names the file.
void criarMasterDemo(const std::string& demo, const std::string& master);
// Document models of each kind: a report template and an ODT declaration.
void gerarModelosDocumento(db::sqlite::Session& owner);

// The service invoices (NFS-e) of the demo (called by gerar last): service
// notes of the first company in typing, processing and authorised, with their
// outgoing invoices, service items and receivables.
void gerarDocumentosNFSe(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);

// The company that issues no NF-e (called by gerar at its very end, so that
// no other row changes): a copy of the first company's registration with
// UTILIZA_NFE 0, its form layout by order category and shipping list 9103
// with a printed note and a note in typing.
void gerarEmpresaSemNFe(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);

// A copy of the row of `tabela` whose `chave` is `origem`, with the columns of
// `troca` replaced (nothing when there is no such row).
void copiaLinha(db::sqlite::Session& s, const std::string& tabela, const std::string& chave, const core::Variant& origem,
                const std::vector<std::pair<std::string, core::Variant>>& troca);
// One trip-monitoring provider (layout 'T', 'P' or 'X') on the company: its
// registry API and resources on the provider's demo port, trip monitoring
// switched on, a vehicle and the load `romaneio` of two orders on the route
// "ROTA-<load>", the first order's NF-e in typing (for Ravex the second
// order's authorised, the invoiced trip's note).
void gerarMonitoramentoDoProvedor(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes,
                                  const std::string& layout, int empresa, long long romaneio);
// The companies of the providers no generated company has (called by gerar at
// its very end, after the company without NF-e): a copy of the first
// company's registration per missing provider (Pathfind, Ravex), left out of
// `c.empresas` and of the users' companies, with the provider's load (104
// for Pathfind, 105 for Ravex).
void gerarEmpresasMonitoramento(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);

// The shipping lists of the demo (called by gerar last): two lists of the
// first company with outgoing NF-e in typing, the carrier e-mail and the
// expedition file of the first customer.
void gerarRomaneios(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);

// The delivery receipt of a meat sale (called by gerar last): an authorised
// outgoing NF-e of the first company whose order's boxes carry the carcass
// traceability the company prints on its receipts.
void gerarComprovantesEntrega(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);

// What the e-document screen's roads read (called by gerar once every
// document exists, before completarDocumentosProprios): the second company's
// own NF-e of closed incoming invoices in typing and in processing, the first
// company's EPEC notes with their source invoices, the rows of the shipping
// lists 9101 and 9102 with their invoices' weights, the commitment-term model,
// the second trip's freight letter and fuelling order, the insurer of the CT-e
// insurance rows, an edible product for the sanitary certificate, the
// invoicing e-mails, and the carriers' declaration reading its list's text
// lines. Draws no random number.
void prepararDocumentosEDoc(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);

// suitedb::create(path) followed by gerar.
Contexto criarDemo(const std::string& path, const Opcoes& opcoes);

// As criarDemo, built in "<path>.part" and moved to `path` only when complete:
// a run that is interrupted leaves no database at `path`, and the next run
// starts over. An existing `path` is refused and left alone.
Contexto criarDemoCompleto(const std::string& path, const Opcoes& opcoes);

// The traceability export of the demo (after the route monitoring): the first
// company reports its load 9401 (two orders invoiced as NF-e in typing, one of
// a marked customer and one of its head office's branch) with boxes of a
// production table cut from two carcasses of a slaughter lot.
void gerarRastreabilidade(db::sqlite::Session& owner, Contexto& c, const Opcoes& opcoes);

} // namespace suitedb::demo
