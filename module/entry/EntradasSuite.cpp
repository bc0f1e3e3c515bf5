/*
 * Opens the suite's entries, for a document the user picks or for none. The table kEntradas ties
 * an entry to its caption and pick query; EscolheEAbreEntradaSuite runs that query in the shared
 * search screen, takes the chosen key as a double and passes it to AbreEntradaSuite, which
 * dispatches to the matching screen or operation. The key travels as a keyed list filled
 * beforehand, as a call argument, or in fields set before the screen shows. Screens live mainly in
 * global pointers, so small guards free them and clear the pointer however the opening ends.
 */
#include "EntradasSuite.h"

#include <algorithm>
#include <stdexcept>

#include "U_PesquisaGlobal.h"
#include "boleto/BoletosTituloReceber.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/dataset.h"
#include "core/variant.h"
#include "edoc/U_eDoc.h"
#include "edoc/operations/U_ImprimeDocumento.h"
#include "edoc/operations/U_LayoutNotaFiscal.h"
#include "framework/ConsultaModulo.h"
#include "framework/Construcao.h"
#include "incoming/header/U_NotasEntrada.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "payables/U_Banco.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/stdctrls.h"

namespace entry {
namespace {

using core::Variant;

// The notes of the shipping lists (their view lists every note of a list's orders).
const char* const SQL_Romaneios =
    "SELECT V.SEQUENCIAL_ROMANEIO ROMANEIO, COUNT(*) NOTAS\n"
    "  FROM VELTA_VEN.V_NOTAS_ROMANEIO V\n"
    " GROUP BY V.SEQUENCIAL_ROMANEIO\n"
    " ORDER BY V.SEQUENCIAL_ROMANEIO";
const char* const SQL_Viagens =
    "SELECT V.ID_CTE_VIAGEM VIAGEM, V.CODIGO_EMPRESA EMPRESA, V.DATA_VIAGEM DATA\n"
    "  FROM VELTA_FIS.CTE_VIAGEM V\n"
    " ORDER BY V.ID_CTE_VIAGEM";
// Without the IS NOT NULL filter, the settlements with no order would form a group of their own,
// and picking that row would return a null key, which EscolheEAbreEntradaSuite takes as no choice.
const char* const SQL_OrdensCompra =
    "SELECT A.ID_ORDEM_COMPRA_GADO ORDEM, COUNT(*) ACERTOS\n"
    "  FROM VELTA_PEC.ACERTO A\n"
    " WHERE A.ID_ORDEM_COMPRA_GADO IS NOT NULL\n"
    " GROUP BY A.ID_ORDEM_COMPRA_GADO\n"
    " ORDER BY A.ID_ORDEM_COMPRA_GADO";
// The document's id comes first, as in the other pick queries: one ResultField setting serves them
// all, so a new query must keep its key in that position.
const char* const SQL_CTes =
    "SELECT C.ID_CTE, C.NUMERO_DOCUMENTO NUMERO, C.SERIE, C.CODIGO_EMPRESA EMPRESA,\n"
    "       VELTA_NFE.DESCRICAO_SITUACAO(C.SITUACAO, 'NF') SITUACAO\n"
    "  FROM VELTA_FIS.CTE C\n"
    " ORDER BY C.NUMERO_DOCUMENTO";
const char* const SQL_MDFes =
    "SELECT M.ID_MDFE, M.NUMERO_DOCUMENTO NUMERO, M.SERIE, M.CODIGO_EMPRESA EMPRESA,\n"
    "       VELTA_NFE.DESCRICAO_SITUACAO(M.SITUACAO, 'NF') SITUACAO\n"
    "  FROM VELTA_FIS.MDFE M\n"
    " ORDER BY M.NUMERO_DOCUMENTO";
// The outgoing notes of one species.
#define SQL_NOTAS_SAIDA(ESPECIE)                                                                  \
    "SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO NUMERO, NF.SERIE, NF.CODIGO_EMPRESA EMPRESA,\n" \
    "       VELTA_NFE.DESCRICAO_SITUACAO(NF.SITUACAO, 'NF') SITUACAO\n"                          \
    "  FROM VELTA_NFE.NOTA_FISCAL NF\n"                                                          \
    "  JOIN VELTA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL\n"                    \
    " WHERE NF.ESPECIE = '" ESPECIE "'\n"                                                        \
    " ORDER BY NF.CODIGO_EMPRESA, NF.NUMERO_DOCUMENTO"
const char* const SQL_TitulosReceber =
    "SELECT T.SEQUENCIAL_TITULO_RECEBER TITULO, T.NUMERO_TITULO NUMERO, T.CODIGO_EMPRESA EMPRESA,\n"
    "       T.DATA_VENCIMENTO VENCTO, T.VALOR\n"
    "  FROM VELTA_FIN.TITULO_RECEBER T\n"
    " ORDER BY T.SEQUENCIAL_TITULO_RECEBER";
// The loads of the companies whose sales parameters name a monitoring provider.
const char* const SQL_Cargas =
    "SELECT R.SEQUENCIAL_ROMANEIO ROMANEIO, R.CODIGO_EMPRESA EMPRESA, P.LAYOUT_INTEGRACAO LAYOUT,\n"
    "       NVL(R.STATUS_MONITORAMENTO, 0) STATUS\n"
    "  FROM VELTA_VEN.ROMANEIO R\n"
    "  JOIN VELTA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = R.CODIGO_EMPRESA\n"
    " ORDER BY R.SEQUENCIAL_ROMANEIO";
// The orders the routing works on: its load's vehicle is the routing vehicle.
const char* const SQL_Pedidos =
    "SELECT P.SEQUENCIAL_PEDIDO PEDIDO, P.CODIGO_EMPRESA EMPRESA, P.SEQUENCIAL_ROMANEIO ROMANEIO,\n"
    "       R.CODIGO_VEICULO VEICULO\n"
    "  FROM VELTA_VEN.PEDIDO P\n"
    "  LEFT JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO\n"
    " ORDER BY P.SEQUENCIAL_PEDIDO";

// The fourth value is the pick query, tested by its first character: an empty one skips the choice
// and the entry opens with document 0. It must therefore never be a null pointer. SQL_NOTAS_SAIDA
// is a macro so that the species is joined into the literal at compile time and the table can hold
// plain pointers.
const std::vector<DescricaoEntradaSuite> kEntradas = {
    {EntradaSuite::Romaneios, "Romaneios", "Ex_Romaneios", SQL_Romaneios, "F_eDoc"},
    {EntradaSuite::Viagens, "Viagens", "Ex_Viagens", SQL_Viagens, "F_eDoc"},
    {EntradaSuite::OrdemCompra, "Ordem de Compra", "Ex_OrdemCompra", SQL_OrdensCompra, "F_eDoc"},
    {EntradaSuite::CTe, "CT-e", "Ex_CTe", SQL_CTes, "F_eDoc"},
    {EntradaSuite::MDFe, "MDF-e", "Ex_MDFe", SQL_MDFes, "F_eDoc"},
    {EntradaSuite::NFSe, "NFS-e", "Ex_NFSe", SQL_NOTAS_SAIDA("NFSE"), "F_eDoc"},
    {EntradaSuite::NFeSaida, "NF-e de Saída", "Ex_NFeSaida", SQL_NOTAS_SAIDA("NFE"), "F_eDoc"},
    {EntradaSuite::TitulosPagar, "Títulos a Pagar", "Ex_TitulosPagar", "", "F_Titulo_Pagar"},
    {EntradaSuite::Bancos, "Bancos", "Ex_Bancos", "", "F_Banco"},
    {EntradaSuite::BoletosReceber, "Boletos a Receber", "Ex_BoletosReceber", SQL_TitulosReceber, ""},
    {EntradaSuite::LayoutsNota, "Layouts de Nota", "Ex_LayoutsNota", "", "F_LayoutNotaFiscal"},
    {EntradaSuite::ModelosDocumento, "Modelos de Documento", "Ex_ModelosDocumento", "", "F_ImprimeDocumento"},
    {EntradaSuite::Monitoramento, "Monitoramento", "Ex_Monitoramento", SQL_Cargas,
     "F_IntegracaoMonitoramentoViagens"},
    {EntradaSuite::Roteirizacao, "Roteirização", "Ex_Roteirizacao", SQL_Pedidos, "F_IntegracaoMonitoramentoViagens"},
};

#undef SQL_NOTAS_SAIDA

// Runs a query whose one parameter must be named CHAVE and gives the first field of its first row.
// No row and a null field both come back as a null Variant, so callers cannot tell them apart.
Variant primeiroValor(const std::string& sql, double chave) {
    auto q = framework::ConsultaModulo(sql, "Q_EntradaSuite");
    q->paramByName("CHAVE").setAsFloat(chave);
    q->open();
    return q->isEmpty() ? Variant() : q->field(0).value();
}

// Null becomes 0, so a missing row or an unset column ends up as code 0 in the callers.
double numero(const Variant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

// A screen of one opening, freed however it ends.
template <class T>
struct Tela {
    // A reference to the pointer variable, not to the screen: the guard can be declared before the
    // screen exists and frees whatever the variable holds at the end of the scope, or nothing if
    // creation failed before setting it.
    T*& global;
    ~Tela() {
        if (T* t = global) {
            // Cleared before the free, so that code run while the screen is being destroyed finds
            // null instead of a half-destroyed object.
            global = nullptr;
            t->free();
        }
    }
};

// The electronic-document screen wired as every opening wires it, one entry run on it.
template <class F>
void naTelaEDoc(F&& entrada) {
    // The guard comes before the creation, so a failure partway through the wiring still frees a
    // screen already stored in F_eDoc.
    Tela<TF_eDoc> tela{F_eDoc};
    CriaTelaEDoc();
    entrada(*F_eDoc);
}

// The caller's list of documents under its key, emptied first.
void lista(int chave, double documento) {
    // Clearing first keeps documents of an earlier opening under the same key out of this one.
    // Callers fill the list before the screen is built, because the entries that use it receive no
    // document argument.
    Funcoes::LimpaClausulaIn(chave);
    Funcoes::InsereClausulaIn(chave, Variant(documento));
}

// Drops the fraction, so 1234.9 gives 1234. The value must fit an int; outside that range the
// conversion is undefined in C++.
int inteiro(double v) { return static_cast<int>(v); }

void abreTitulosPagar() {
    // The list with its detail screen, as every opening of a title has it.
    Tela<TF_Titulo_Pagar> lista{F_Titulo_Pagar};
    Tela<TF_Titulo_Pagar_Detalhe> detalhe{F_Titulo_Pagar_Detalhe};
    ui::application().createForm(F_Titulo_Pagar);
    // The list must already exist, because the detail's constructor receives it; setDetalhe then
    // gives the list its link back. Both links are in place before the modal loop starts.
    F_Titulo_Pagar_Detalhe = ui::make<TF_Titulo_Pagar_Detalhe>(&ui::application(), F_Titulo_Pagar);
    F_Titulo_Pagar->setDetalhe(F_Titulo_Pagar_Detalhe);
    F_Titulo_Pagar->showModal();
    // The detail is freed first (it leaves the list when it goes), then the list.
}

// The trip-monitoring screen on a load of its company, prepared as its
// callers prepare it; `preparo` adjusts it before it shows.
template <class F>
void naTelaMonitoramento(double romaneio, double empresa, F&& preparo) {
    Tela<TF_IntegracaoMonitoramentoViagens> tela{F_IntegracaoMonitoramentoViagens};
    F_IntegracaoMonitoramentoViagens = ui::make<TF_IntegracaoMonitoramentoViagens>(&ui::application());
    TF_IntegracaoMonitoramentoViagens& t = *F_IntegracaoMonitoramentoViagens;
    // Company and load are set before `preparo` runs, since preparaRoteirizacao reads the company
    // for its message, and everything is in place before the screen shows.
    t.vCodigoEmpresa = inteiro(empresa);
    t.vSequencialRomaneio = romaneio;
    preparo(t);
    t.showModal();
}

// The two alterations of the routing, which no button of the monitoring
// screen offers: the provider's log-in, then the order's reference point or
// the routing vehicle.
void alteracaoRoteirizacao(TF_IntegracaoMonitoramentoViagens& t, bool veiculo) {
    // The order of the tests matters: the field is read only when the parameters query is open and
    // has a row. This check reads the screen's own query at click time, apart from the one that
    // decided the buttons' visibility.
    const bool ravex = t.Q_Parametros->active() && !t.Q_Parametros->isEmpty() &&
                       t.Q_Parametros->fieldByName("LAYOUT_INTEGRACAO").asString() == "X";
    if (!ravex) {
        t.exibirLog("A roteirização usa a integração Ravex: os parâmetros de vendas da empresa " +
                        std::to_string(t.vCodigoEmpresa) + " não a indicam.",
                    ui::clRed);
        return;
    }
    t.actionButton = veiculo ? "Altera Veículo" : "Altera Ponto de Referência";
    // A refused log-in ends here, before any data is opened or any alteration is sent.
    if (!t.Autenticacao(t.vIdApi, "Authenticate")) return;
    if (veiculo) {
        // Both branches open the data of their alteration first and only then call the provider.
        t.AbreVeiculoRoteirizacao();
        t.alterarVeiculoRavex(t.vIdApi, "alterarVeiculo");
    } else {
        t.openQuerys("EnviaPedidoRavex");
        t.alterarPontoReferencia(t.vIdApi, "AlterarPontoReferencia");
    }
}

// The routing's use of the screen: its four routing actions shown in place
// of the monitoring ones, and the two alterations beside them, when the
// order's company routes with Ravex; for any other provider the screen shows
// none of them and says why.
void preparaRoteirizacao(TF_IntegracaoMonitoramentoViagens& t, double pedido) {
    t.vPedidoRoteirizacao = pedido;
    // The inner join gives no row for an order without a load, so the vehicle becomes 0 instead of
    // failing.
    t.vCodigoVeiculoRoteirizacao = numero(primeiroValor(
        "SELECT R.CODIGO_VEICULO FROM VELTA_VEN.PEDIDO P JOIN VELTA_VEN.ROMANEIO R "
        "ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO WHERE P.SEQUENCIAL_PEDIDO = :CHAVE",
        pedido));
    const Variant frete = primeiroValor(
        "SELECT V.FRETE_PADRAO FROM VELTA_VEN.PEDIDO P JOIN VELTA_VEN.PARAMETROS V "
        "ON V.CODIGO_EMPRESA = P.CODIGO_EMPRESA WHERE P.SEQUENCIAL_PEDIDO = :CHAVE",
        pedido);
    t.vFretePadrao = frete.isNull() ? std::string() : frete.toString();
    const Variant tipo = primeiroValor(
        "SELECT T.DESCRICAO FROM VELTA_VEN.PEDIDO P JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
        "JOIN VELTA_FIN.TIPO_CLIENTE T ON T.SEQUENCIAL_TIPO_CLIENTE = C.SEQUENCIAL_TIPO_CLIENTE "
        "WHERE P.SEQUENCIAL_PEDIDO = :CHAVE",
        pedido);
    t.vDescricaoTipoCliente = tipo.isNull() ? std::string() : tipo.toString();
    // The routing id: the company's last route import, read again when the
    // routing is cancelled (an import on this screen is the last one then).
    const auto ultimaRoteirizacao = [pedido] {
        // MAX without GROUP BY returns one row even when nothing matches, with a null value;
        // numero turns that into 0, so a company with no import gets id 0.
        return numero(primeiroValor(
            "SELECT MAX(R.ID_RETORNO_ROTEIRIZADOR) FROM VELTA_VEN.RETORNO_ROTEIRIZADOR R "
            "JOIN VELTA_VEN.PEDIDO P ON P.CODIGO_EMPRESA = R.CODIGO_EMPRESA WHERE P.SEQUENCIAL_PEDIDO = :CHAVE",
            pedido));
    };
    t.vidRetornoRoteirizador = ultimaRoteirizacao();
    // Replaces the button's handler with one that refreshes the id and then calls the screen's own
    // method. If the screen opened with id 56 and an import made on it stores 57, cancelling works
    // on 57. The handler runs after this function has returned, so the lookup is captured by copy,
    // while `t` lives until the modal screen closes.
    t.btnCancelaRota->OnClick = [&t, ultimaRoteirizacao](ui::Component* s) {
        t.vidRetornoRoteirizador = ultimaRoteirizacao();
        t.btnCancelaRotaClick(s);
    };
    t.setCaption("Roteirização do pedido " + core::floatToStr(pedido) + " - Integração Monitoramento de Viagens");
    for (ui::Button* b : {t.btn_Envia, t.btnCorrige, t.btnCancela}) b->setVisible(false);
    auto* grupo = t.btnEnviaCarga->parent();
    auto* pontoReferencia =
        construcao::Cria<ui::Button>(&t, grupo, "btnAlteraPontoReferencia", "Altera Ponto Ref.");
    auto* veiculo = construcao::Cria<ui::Button>(&t, grupo, "btnAlteraVeiculo", "Altera Veículo");
    // Read through the order, so the provider is that of the order's company.
    const Variant layout = primeiroValor(
        "SELECT V.LAYOUT_INTEGRACAO FROM VELTA_VEN.PEDIDO P JOIN VELTA_VEN.PARAMETROS V "
        "ON V.CODIGO_EMPRESA = P.CODIGO_EMPRESA WHERE P.SEQUENCIAL_PEDIDO = :CHAVE",
        pedido);
    const bool ravex = !layout.isNull() && layout.toString() == "X";
    // Six buttons in one row: 120 wide with a gap of 8 gives the step of 128, so they start at 12,
    // 140, 268, 396, 524 and 652, and the last ends at 772.
    int x = 12;
    for (ui::Button* b : {t.btnProcessaRetorno, t.btnCancelaRota, t.btnEnviaCarga, t.btnEnviaPedidos,
                          pontoReferencia, veiculo}) {
        b->setBounds(x, 20, 120, 28);
        // Set both ways, so another provider's company sees neither the four existing buttons nor
        // the two new ones.
        b->setVisible(ravex);
        x += 128;
    }
    if (!ravex)
        t.exibirLog("A roteirização usa a integração Ravex: os parâmetros de vendas da empresa " +
                        std::to_string(t.vCodigoEmpresa) + " não a indicam.",
                    ui::clHighlight);
    pontoReferencia->OnClick = [&t](ui::Component*) { alteracaoRoteirizacao(t, false); };
    veiculo->OnClick = [&t](ui::Component*) { alteracaoRoteirizacao(t, true); };
}

// Each column of a pick list as wide as its longest value (up to 40 characters).
void larguraPelosDados(db::DataSet& lista) {
    // One slot per column, starting at 0, so an empty list leaves the widths to the fields' own
    // settings. Lengths are counted in UTF-16 units, not bytes: "São" counts 3, although it takes
    // 4 bytes in UTF-8.
    std::vector<int> larguras(static_cast<std::size_t>(lista.fieldCount()), 0);
    for (lista.first(); !lista.eof(); lista.next())
        for (int i = 0; i < lista.fieldCount(); ++i)
            larguras[static_cast<std::size_t>(i)] = std::max(
                larguras[static_cast<std::size_t>(i)], static_cast<int>(core::utf16Length(lista.field(i).asString())));
    // The measuring pass leaves the cursor at the end; this returns it to the first row for the
    // user.
    lista.first();
    for (int i = 0; i < lista.fieldCount(); ++i) {
        db::Field& f = lista.field(i);
        // The data can widen a column, and the limit of 40 applies last: a width of 10 with a
        // longest value of 25 becomes 25, with one of 60 becomes 40, and a declared width of 50 is
        // also cut to 40.
        f.setDisplayWidth(std::min(40, std::max(f.displayWidth(), larguras[static_cast<std::size_t>(i)])));
    }
}

} // namespace

const std::vector<DescricaoEntradaSuite>& EntradasSuite() { return kEntradas; }

// Looks the entry up by its enum value, not by position, so the table's order is free. An enum
// value added without a row in the table ends in the exception.
const DescricaoEntradaSuite& Descricao(EntradaSuite entrada) {
    for (const DescricaoEntradaSuite& d : kEntradas)
        if (d.entrada == entrada) return d;
    throw std::logic_error("entrada da suíte sem descrição");
}

// What `documento` means depends on the entry: a load, trip, order, note or title key. Payable
// titles, banks, note layouts and document models ignore it. The switch has no default, so a value
// without a case opens nothing.
void AbreEntradaSuite(EntradaSuite entrada, double documento) {
    switch (entrada) {
    case EntradaSuite::Romaneios:
        lista(kChaveRomaneiosViagens, documento);
        return naTelaEDoc([](TF_eDoc& t) { t.gerenciarRomaneio(); });
    case EntradaSuite::Viagens:
        lista(kChaveRomaneiosViagens, documento);
        return naTelaEDoc([](TF_eDoc& t) { t.gerenciarViagem(); });
    case EntradaSuite::OrdemCompra:
        return naTelaEDoc([documento](TF_eDoc& t) { t.gerenciarOrdemCompra(inteiro(documento)); });
    case EntradaSuite::CTe:
        lista(kChaveCTe, documento);
        return naTelaEDoc([](TF_eDoc& t) { t.gerenciarCTe(); });
    case EntradaSuite::MDFe:
        lista(kChaveMDFe, documento);
        return naTelaEDoc([](TF_eDoc& t) { t.gerenciarMDFe(); });
    case EntradaSuite::NFSe:
        lista(kChaveNFSe, documento);
        // Unlike its neighbours, this call is also told which list key to read.
        return naTelaEDoc([](TF_eDoc& t) { t.gerenciarNFSe(kChaveNFSe); });
    case EntradaSuite::NFeSaida:
        return naTelaEDoc([documento](TF_eDoc& t) { t.gerenciarNFe(inteiro(documento)); });
    case EntradaSuite::TitulosPagar:
        return abreTitulosPagar();
    case EntradaSuite::Bancos: {
        // As "Cadastrar Bancos" opens it.
        Tela<TF_Banco> tela{F_Banco};
        F_Banco = ui::make<TF_Banco>(&ui::application());
        F_Banco->showModal();
        return;
    }
    case EntradaSuite::BoletosReceber:
        boleto::GerarBoletosTituloReceber({documento}, TOperacaoBoleto::opVisualizar);
        return;
    case EntradaSuite::LayoutsNota: {
        // The layouts print with the invoice queries of an e-document screen of their own.
        TF_eDoc* notas = nullptr;
        // Guards a local pointer, so F_eDoc is left untouched. Being declared before the layout
        // screen's guard, it is destroyed after it: the layout screen holds a reference to this
        // one and must go first.
        Tela<TF_eDoc> telaNotas{notas};
        notas = new TF_eDoc(&ui::application());
        Tela<TF_LayoutNotaFiscal> tela{F_LayoutNotaFiscal};
        F_LayoutNotaFiscal = ui::make<TF_LayoutNotaFiscal>(&ui::application(), *notas);
        F_LayoutNotaFiscal->showModal();
        return;
    }
    case EntradaSuite::ModelosDocumento: {
        ui::Ptr<TF_ImprimeDocumento> f = ui::make<TF_ImprimeDocumento>(&ui::application());
        // Frees the screen on any exit, including an exception from showModal. `libera` is
        // declared after `f`, so its destructor runs while `f` can still be read.
        struct Libera {
            ui::Ptr<TF_ImprimeDocumento>& f;
            ~Libera() {
                if (TF_ImprimeDocumento* t = f.get()) t->free();
            }
        } libera{f};
        f->showModal();
        return;
    }
    case EntradaSuite::Monitoramento: {
        const double empresa = numero(
            primeiroValor("SELECT CODIGO_EMPRESA FROM VELTA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = :CHAVE", documento));
        // Monitoring needs no adjustment, so the preparation is empty and the screen shows as
        // built.
        return naTelaMonitoramento(documento, empresa, [](TF_IntegracaoMonitoramentoViagens&) {});
    }
    case EntradaSuite::Roteirizacao: {
        const double empresa = numero(
            primeiroValor("SELECT CODIGO_EMPRESA FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :CHAVE", documento));
        // An order not yet in a load gives 0 here, and the screen opens with load 0.
        const double romaneio = numero(
            primeiroValor("SELECT SEQUENCIAL_ROMANEIO FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :CHAVE", documento));
        return naTelaMonitoramento(romaneio, empresa,
                                   [documento](TF_IntegracaoMonitoramentoViagens& t) { preparaRoteirizacao(t, documento); });
    }
    }
}

// Returns false only when the user leaves the search without choosing; otherwise the entry is
// opened and the result is true. An entry without a description throws before anything is shown.
bool EscolheEAbreEntradaSuite(EntradaSuite entrada) {
    const DescricaoEntradaSuite& d = Descricao(entrada);
    double documento = 0;
    if (*d.documentos) {
        // The search screen is created on first use and then kept for later searches, so its
        // query, result field, search mode and caption are set again each time.
        if (!F_PesquisaGlobal) ui::application().createForm(F_PesquisaGlobal);
        db::Query& q = *F_PesquisaGlobal->Query;
        q.close();
        q.setSql(d.documentos);
        F_PesquisaGlobal->ResultField = 1;
        F_PesquisaGlobal->WordSearch = false;
        F_PesquisaGlobal->setCaption(std::string("Escolha o documento - ") + d.legenda);
        // The columns as wide as what they show (an expression's text has no declared size).
        struct Restaura {
            // The search screen outlives this call, so its previous afterOpen handler must come
            // back, whether a row is chosen, the search is abandoned or Open throws. `antes` is
            // copied before the handler below is assigned, and the restoring happens at the end of
            // this block, before the entry itself opens.
            db::Query& q;
            db::DataSetEvent antes;
            ~Restaura() { q.afterOpen = antes; }
        } restaura{q, q.afterOpen};
        q.afterOpen = [](db::DataSet& lista) { larguraPelosDados(lista); };
        const Variant escolhido = F_PesquisaGlobal->Open();
        if (escolhido.isNull()) return false;
        documento = escolhido.toDouble();
    }
    AbreEntradaSuite(entrada, documento);
    return true;
}

} // namespace entry
