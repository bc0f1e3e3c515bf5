// The save checks of the invoice row and the after-post update.
#include <optional>

#include "U_NotasEntrada.h"
#include "U_NotasEntradaDetalhe.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/field.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

namespace {

// Builds a query on the module's connection and hands it over unopened: the caller sets the
// parameters and opens it. The unique_ptr frees it at the end of the check, also when recusa
// leaves by exception.
std::unique_ptr<db::Query> consulta(const char* sql) {
    auto q = std::make_unique<db::Query>("Q_Checagem");
    framework::NaConexaoModulo(*q);
    q->setSql(sql);
    return q;
}

bool vazio(const db::Field& f) { return f.isNull() || core::trim(f.asString()).empty(); }

// Two values the same: both empty, or equal as numbers when both are, else as texts.
bool mesmoValor(const core::Variant& a, const core::Variant& b) {
    // A null matches only another null. Past this point texts are trimmed and compared as numbers
    // when both can be read so: "001" equals "1", while "1A" and "1" differ as texts.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    const std::string ta = core::trim(a.toString()), tb = core::trim(b.toString());
    const auto na = core::tryStrToFloat(ta), nb = core::tryStrToFloat(tb);
    if (na && nb) return *na == *nb;
    return ta == tb;
}

// Shows the header's "Dados" page and puts the focus on the control (or makes
// it the control that takes the focus when the screen shows).
void focaNaAbaDados(ui::WinControl* controle) {
    // The header may not be open when the row is saved from the list, and then the message alone
    // has to do. The page is brought forward before canFocus is asked, so the answer concerns the
    // control on the page now in front.
    TF_NotasEntradaDetalhe* h = F_NotasEntradaDetalhe;
    if (!h) return;
    h->PageControl1->setActivePage(h->TabSheet1);
    if (controle) {
        if (controle->canFocus()) controle->setFocus();
        else h->setActiveControl(controle);
    }
}

void focaSemMudarAba(ui::WinControl* controle) {
    TF_NotasEntradaDetalhe* h = F_NotasEntradaDetalhe;
    if (!h || !controle) return;
    if (controle->canFocus()) controle->setFocus();
    else h->setActiveControl(controle);
}

// Where a refusal sends the user: Nenhum leaves the focus alone, AbaDados brings the "Dados" page
// forward first, Controle goes to the control without changing the page.
enum class Foco { Nenhum, AbaDados, Controle };

// Refuses the row for the checks below. The message comes first and the focus moves after it, so
// the user lands on the field once the dialog is closed; the throw then leaves the check and
// Q_Nota_EntradaBeforePost with it. As this never returns, callers need no return or else after
// it.
[[noreturn]] void recusa(const std::string& mensagem, ui::MsgDlgType tipo = ui::MsgDlgType::Error,
                         Foco foco = Foco::Nenhum, ui::WinControl* controle = nullptr) {
    ui::messageDlg(mensagem, tipo, ui::MsgDlgBtn::OK);
    if (foco == Foco::AbaDados) focaNaAbaDados(controle);
    else if (foco == Foco::Controle) focaSemMudarAba(controle);
    throw core::Abort();
}

// Takes a pointer to member instead of the control, so callers can name a header field without
// first testing whether the header is open. With no header it gives null, which both focus
// functions accept.
template <class T>
ui::WinControl* controle(T* TF_NotasEntradaDetalhe::*membro) {
    return F_NotasEntradaDetalhe ? static_cast<ui::WinControl*>(F_NotasEntradaDetalhe->*membro) : nullptr;
}

// The first code of a table whose CNPJ column equals the text; 0 when none.
double codigoPorCnpj(const char* sql, const std::string& cnpj) {
    // The queries passed in use MIN, so with no match they still return one row, holding null, and
    // with several matches the lowest code is taken. Their SQL has to name the parameter CGC.
    auto q = consulta(sql);
    q->paramByName("CGC").setAsString(cnpj);
    q->open();
    return campos::numero(&q->field(0));
}

// Compares the row with what is stored, read again by key, not with the fields' old values. Both
// joins are inner, so a new row or an invoice without an NF-e gives no record and passes. Species,
// series and company come from the NF-e; the category is the stored one, not one just chosen.
void verificaDocumentoGravado(db::DataSet& d) {
    auto q = consulta(
        "SELECT E.NOTA_ENTRADA, E.CODIGO_FORNECEDOR, N.SITUACAO, N.SERIE, N.CODIGO_EMPRESA, N.ESPECIE,\n"
        "       C.IMPRIME_NOTA_DEVOLUCAO\n"
        "  FROM VELTA_MAT.NOTA_ENTRADA E\n"
        "  JOIN VELTA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = E.ID_NOTA_FISCAL\n"
        "  JOIN VELTA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = E.SEQUENCIAL_CATEGORIA_ENTRADA\n"
        " WHERE E.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA");
    q->paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(d.fieldByName("SEQUENCIAL_NOTA_ENTRADA").value());
    q->open();
    if (q->isEmpty()) return;

    const bool outroNumero = !mesmoValor(d.fieldByName("NOTA_ENTRADA").value(), q->fieldByName("NOTA_ENTRADA").value());
    const bool mesmaEspecie = mesmoValor(d.fieldByName("ESPECIE").value(), q->fieldByName("ESPECIE").value());
    const bool mesmaSerie = mesmoValor(d.fieldByName("SERIE").value(), q->fieldByName("SERIE").value());
    const bool autorizada = !q->fieldByName("SITUACAO").isNull() && q->fieldByName("SITUACAO").asString() == "A";
    // Refuses a new number alone on an authorised NF-e. With 10 and series 1 stored, typing 11 and
    // leaving the rest stops here, while 010 is no change at all. Typing 11 with series 2 passes
    // this test and is refused by the next one if the category has IMPRIME_NOTA_DEVOLUCAO = 1.
    if (outroNumero && autorizada && mesmaEspecie && mesmaSerie &&
        mesmoValor(d.fieldByName("CODIGO_EMPRESA").value(), q->fieldByName("CODIGO_EMPRESA").value()) &&
        mesmoValor(d.fieldByName("CODIGO_FORNECEDOR").value(), q->fieldByName("CODIGO_FORNECEDOR").value()))
        recusa("Esta nota já foi transmitida, impossível alterar sua numeração!", ui::MsgDlgType::Error, Foco::Controle,
               controle(&TF_NotasEntradaDetalhe::DBEdit4));
    const db::Field& imprime = q->fieldByName("IMPRIME_NOTA_DEVOLUCAO");
    if ((outroNumero || !mesmaEspecie || !mesmaSerie) && !imprime.isNull() && imprime.asInteger() == 1)
        recusa("Não é permitido alterar série, espécie ou numeração de notas quando Categoria Imprime Nota Devolução! "
               "Pois notas com esta opção são transmitidas!",
               ui::MsgDlgType::Error, Foco::Controle, controle(&TF_NotasEntradaDetalhe::DBEdit4));
}

void verificaOrdensCompra(db::DataSet& d) {
    db::Field& emissao = d.fieldByName("DATA_EMISSAO");
    // The count below is run only when the emission date was changed, is not null, and the header
    // is open with validar_emissao_compra() true.
    if (mesmoValor(emissao.value(), emissao.oldValue())) return;
    if (!F_NotasEntradaDetalhe || !F_NotasEntradaDetalhe->validar_emissao_compra()) return;
    if (emissao.isNull()) return;
    auto q = consulta(
        "SELECT COUNT(*) QTDE\n"
        "  FROM VELTA_MAT.V_ORDEM_COMPRA_ENTREGUE O\n"
        " WHERE O.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
        "   AND O.DATA_EMISSAO > :DATA_EMISSAO");
    q->paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(d.fieldByName("SEQUENCIAL_NOTA_ENTRADA").value());
    q->paramByName("DATA_EMISSAO").setAsDate(core::dateOf(emissao.asDateTime()));
    q->open();
    if (q->fieldByName("QTDE").asInteger() > 0)
        recusa("ATENÇÃO: Há orden(s) de compra(s) com a emissão maior que a emissão da nota !");
}

void verificaDatas(db::DataSet& d) {
    const db::Field& emissao = d.fieldByName("DATA_EMISSAO");
    const db::Field& entrada = d.fieldByName("DATA_ENTRADA");
    // With either date empty there is nothing to compare. Equal moments pass; an entry earlier
    // than the emission is refused.
    if (emissao.isNull() || entrada.isNull()) return;
    if (entrada.asDateTime() < emissao.asDateTime())
        recusa("ATENÇÃO: A data emissão da nota não pode ser maior que a data entrada!");
}

void verificaPedidosDevolvidos(db::DataSet& d) {
    // The order is taken from the BOLETIM_OCORRENCIA_DEV row itself, or from its items where that
    // row names none. The key appears twice in the text under one parameter name, so it is set
    // once. An invoice with no such rows gives an empty result and passes.
    auto q = consulta(
        "SELECT P.NUMERO_PEDIDO, MIN(P.DATA_FATURAMENTO) DATA_FATURAMENTO\n"
        "  FROM VELTA_VEN.PEDIDO P\n"
        " WHERE P.SEQUENCIAL_PEDIDO IN (SELECT B.SEQUENCIAL_PEDIDO\n"
        "                                 FROM VELTA_VEN.BOLETIM_OCORRENCIA_DEV B\n"
        "                                WHERE B.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
        "                                  AND B.SEQUENCIAL_PEDIDO IS NOT NULL\n"
        "                               UNION\n"
        "                               SELECT I.SEQUENCIAL_PEDIDO\n"
        "                                 FROM VELTA_VEN.BOLETIM_OCORRENCIA_DEV B\n"
        "                                 JOIN VELTA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM I\n"
        "                                   ON I.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV\n"
        "                                WHERE B.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
        "                                  AND B.SEQUENCIAL_PEDIDO IS NULL)\n"
        " GROUP BY P.NUMERO_PEDIDO\n"
        " ORDER BY P.NUMERO_PEDIDO");
    q->paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(d.fieldByName("SEQUENCIAL_NOTA_ENTRADA").value());
    q->open();
    if (q->isEmpty()) return;
    const db::Field& faturamento = q->fieldByName("DATA_FATURAMENTO");
    const db::Field& emissao = d.fieldByName("DATA_EMISSAO");
    if (faturamento.isNull() || emissao.isNull()) return;
    if (faturamento.asDateTime() > emissao.asDateTime())
        recusa("ATENÇÃO: A data emissão da nota de devolução não pode ser menor que a data faturamento do pedido "
               "devolvido! Pedido: " +
               q->fieldByName("NUMERO_PEDIDO").asString() +
               " Data Faturamento: " + core::dateTimeToStr(faturamento.asDateTime()));
}

void verificaContas(db::DataSet& d) {
    TF_NotasEntradaDetalhe* h = F_NotasEntradaDetalhe;
    // Applies only with the header open and a unified chart. Beyond checking, this function may
    // empty CODIGO_OBJETO_CUSTO on the row being saved, so it has to run before the post.
    if (!h || h->plano_contas_unificado != 1) return;
    db::Field& empenho = d.fieldByName("CODIGO_EMPENHO");
    db::Field& objeto = d.fieldByName("CODIGO_OBJETO_CUSTO");
    // Called before Q_ContaContabil is read, as the flags below belong to the account of this row.
    // If the query ends up closed or empty, both flags are taken as 0: no object is checked and a
    // filled one is cleared.
    h->verifica_conta_contabil(campos::numero(&empenho));
    db::Query& conta = *h->Q_ContaContabil;
    const bool achou = conta.active() && !conta.isEmpty();
    const int objetos = achou && !conta.fieldByName("POSSUI_OBJETO_CUSTO").isNull()
                            ? conta.fieldByName("POSSUI_OBJETO_CUSTO").asInteger()
                            : 0;
    const int centro = achou && !conta.fieldByName("POSSUI_CENTRO_CUSTO").isNull()
                           ? conta.fieldByName("POSSUI_CENTRO_CUSTO").asInteger()
                           : 0;
    if (objetos >= 1) {
        auto q = consulta(
            "SELECT COUNT(*) QTDE\n"
            "  FROM VELTA_GER.OBJETO_CUSTO O\n"
            "  JOIN VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X ON X.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO\n"
            " WHERE O.ATIVO = 1\n"
            "   AND O.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO\n"
            "   AND X.CODIGO_CONTA_CONTABIL = :CODIGO_CONTA_CONTABIL");
        // A null object matches no row in SQL, so the count is 0 and the save is refused: for
        // these accounts the object is required, not just checked when present.
        q->paramByName("CODIGO_OBJETO_CUSTO").setValue(objeto.value());
        q->paramByName("CODIGO_CONTA_CONTABIL").setValue(conta.fieldByName("CODIGO_CONTA_CONTABIL").value());
        q->open();
        if (q->fieldByName("QTDE").asInteger() == 0)
            recusa("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ");
    }
    if (centro == 0 && !vazio(objeto)) objeto.clear();
    if (!vazio(empenho)) {
        // The code must be active, of type 1, and tied to an account with POSSUI_FILHOS = 0 that
        // belongs to the invoice's company or to one FILIAL links to it. A filled code that fails
        // any of these counts 0 and is refused; an empty one skips the check.
        auto q = consulta(
            "SELECT COUNT(*) QTDE\n"
            "  FROM VELTA_GER.EMPENHO E\n"
            "  JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO\n"
            " WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO\n"
            "   AND E.ATIVO = 1\n"
            "   AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
            "   AND (C.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
            "        OR C.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM VELTA_FIS.FILIAL F\n"
            "                                 WHERE F.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA))\n"
            "   AND VELTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0");
        q->paramByName("CODIGO_EMPENHO").setValue(empenho.value());
        q->paramByName("CODIGO_EMPRESA").setValue(d.fieldByName("CODIGO_EMPRESA").value());
        q->open();
        if (q->fieldByName("QTDE").asInteger() == 0)
            recusa("Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! É "
                   "necessário configurá-la no cadastro de Plano de Contas! ");
    }
}

struct FlagsCategoria {
    int imprime = 0;
    int patrimonio = 0;
};

// Null columns, and a category that is null or not found, read as 0 in both flags, so the
// comparison below treats them like a category with neither option.
FlagsCategoria flagsCategoria(const core::Variant& categoria) {
    auto q = consulta(
        "SELECT NVL(IMPRIME_NOTA_DEVOLUCAO, 0) IMPRIME, NVL(CONTROLE_PATRIMONIAL, 0) PATRIMONIO\n"
        "  FROM VELTA_MAT.CATEGORIA_NOTA_ENTRADA\n"
        " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA");
    q->paramByName("SEQUENCIAL_CATEGORIA_ENTRADA").setValue(categoria);
    q->open();
    FlagsCategoria r;
    if (!q->isEmpty()) {
        r.imprime = q->fieldByName("IMPRIME").asInteger();
        r.patrimonio = q->fieldByName("PATRIMONIO").asInteger();
    }
    return r;
}

void verificaCategoria(db::DataSet& d) {
    db::Field& categoria = d.fieldByName("SEQUENCIAL_CATEGORIA_ENTRADA");
    // A change of category passes as long as both flags stay the same. Going from 3 with (1, 0) to
    // 5 with (1, 0) is accepted; going to 7 with (0, 1) stops at the print flag, and the second
    // comparison is not reached.
    if (mesmoValor(categoria.value(), categoria.oldValue())) return;
    const FlagsCategoria antiga = flagsCategoria(categoria.oldValue());
    const FlagsCategoria nova = flagsCategoria(categoria.value());
    const std::string de = categoria.oldValue().isNull() ? std::string() : categoria.oldValue().toString();
    const std::string para = categoria.asString();
    if (antiga.imprime != nova.imprime) {
        if (nova.imprime == 0)
            recusa("Não é possível alterar a categoria " + de + " que imprime nota, para a " + para +
                   " que não imprime!");
        recusa("Não é possível alterar a categoria " + de + " que não imprime nota, para a " + para + " que imprime!");
    }
    if (antiga.patrimonio != nova.patrimonio) {
        if (nova.patrimonio == 0)
            recusa("Não é possível alterar a categoria " + de + " que Gera Patrimonio/Bem, para a " + para +
                   " que Não Gera Patrimonio/Bem!");
        recusa("Não é possível alterar a categoria " + de + " que Não Gera Patrimonio/Bem, para a " + para +
               " que Gera Patrimonio/Bem!");
    }
}

// A number typed as text (series, model, number of the key check): read
// trimmed, and a text that is no number raises, where campos::inteiro reads 0.
int inteiroDoTexto(const db::Field& f) {
    if (f.isNull()) return 0;
    const std::string t = core::trim(campos::texto(&f));
    if (auto n = core::tryStrToInt(t)) return static_cast<int>(*n);
    return static_cast<int>(core::strToFloat(t));
}

void verificaDocumentoEletronico(db::DataSet& d) {
    TF_NotasEntradaDetalhe* h = F_NotasEntradaDetalhe;
    // Whether the header's key field is enabled decides if the invoice counts as electronic here.
    // With the header closed or that field disabled, none of the checks below run.
    if (!h || !h->DBEdit_ChaveAcessoNFe->enabled()) return;
    const db::Field& chave = d.fieldByName("CHAVE_ACESSO_NFE");
    if (vazio(chave))
        recusa("Para o Modelo de Documento Digitado é Obrigatório Informar a Chave de Acesso!",
               ui::MsgDlgType::Warning, Foco::AbaDados, h->DBEdit_ChaveAcessoNFe);
    const db::Field& serie = d.fieldByName("SERIE");
    // Has to come before the key check: inteiroDoTexto(serie) further down would raise on a series
    // such as B1, where this gives a clear message and moves to the field.
    if (vazio(serie) || !core::tryStrToInt(core::trim(serie.asString())))
        recusa("Para Documento Eletrônico é Permitido Apenas Série Numérica, Por Favor Verifique!",
               ui::MsgDlgType::Warning, Foco::AbaDados, h->DBEdit44);

    const std::string estado = campos::texto(&d.fieldByName("UF_CLIENTE_FORNECEDOR"));
    auto q = consulta(
        "SELECT /*PRG #1754*/ codigo_orgao_sefaz FROM velta_mat.estado\n"
        "WHERE UF = :uf ");
    q->paramByName("uf").setAsString(estado);
    q->open();
    if (q->isEmpty())
        recusa("Estado (" + estado +
                   ") Informado no Cadastro do fornecedor, Não Informado no Cadastro de Estado, Por Favor Verifique o "
                   "Cadastro!",
               ui::MsgDlgType::Warning);
    const db::Field& orgao = q->fieldByName("CODIGO_ORGAO_SEFAZ");
    if (orgao.isNull() || orgao.asFloat() == 0)
        recusa("É Necessário informar o Código do Orgão Sefaz para o Estado " + estado +
                   ", Essa Código deve ser informado no Cadastro de estado!",
               ui::MsgDlgType::Warning);

    std::string mensagem;
    const std::string cnpj = campos::texto(&d.fieldByName("CGC_FORNECEDOR"));
    // The result comes back as text in mensagem: empty means accepted, anything else is shown to
    // the user and refuses the save. A null emission date goes in as 0.0, and a null number as 0.
    Funcoes::ValidaChaveAcesso(chave.asString(), orgao.asInteger(), cnpj,
                               d.fieldByName("DATA_EMISSAO").isNull() ? 0.0
                                                                      : d.fieldByName("DATA_EMISSAO").asDateTime(),
                               inteiroDoTexto(d.fieldByName("CODIGO_MODELO_DOCUMENTO")), inteiroDoTexto(serie),
                               inteiroDoTexto(d.fieldByName("NOTA_ENTRADA")), std::string(), mensagem);
    if (!mensagem.empty())
        recusa(mensagem, ui::MsgDlgType::Warning, Foco::AbaDados, h->DBEdit_ChaveAcessoNFe);
}

} // namespace

// The first refusal ends the sequence by exception, so the order decides which message the user
// sees. Steps 3, 4 and 8 also write to the row: a filled CNPJ that matches nobody sets the code to
// 0. Step 2 compares the supplier code before step 3 replaces it. With the header closed, steps 5,
// 8 and 10 refuse nothing and change nothing.
void TF_NotasEntrada::Q_Nota_EntradaBeforePost(db::DataSet& DataSet) {
    // 1. Document model.
    if (vazio(DataSet.fieldByName("CODIGO_MODELO_DOCUMENTO")))
        recusa("É necessário informar o Modelo do Documento na Aba Dados! ", ui::MsgDlgType::Error, Foco::AbaDados,
               controle(&TF_NotasEntradaDetalhe::DBEdtModeloDocumento));
    // 2. Number, species and series of an invoice with an NF-e.
    verificaDocumentoGravado(DataSet);
    // 3 and 4. Supplier and customer by CNPJ.
    if (db::Field* cgc = DataSet.findField("CGC_FORNECEDOR"); cgc && !vazio(*cgc))
        DataSet.fieldByName("CODIGO_FORNECEDOR")
            .setAsFloat(codigoPorCnpj("SELECT MIN(CODIGO_FORNECEDOR) FROM VELTA_MAT.FORNECEDOR WHERE CGC = :CGC",
                                      cgc->asString()));
    // findField gives null where the query has no such column, and a blank CNPJ leaves the
    // customer code as it is. A filled one replaces the code, whatever it held before.
    if (db::Field* cgc = DataSet.findField("CGC_CLIENTE"); cgc && !vazio(*cgc))
        DataSet.fieldByName("CODIGO_CLIENTE")
            .setAsFloat(codigoPorCnpj("SELECT MIN(CODIGO_CLIENTE) FROM VELTA_FIN.CLIENTE WHERE CGC = :CGC",
                                      cgc->asString()));
    // 5. Purchase orders issued after the invoice.
    verificaOrdensCompra(DataSet);
    // 6. Entry before emission.
    verificaDatas(DataSet);
    // 7. Returned orders billed after the return.
    verificaPedidosDevolvidos(DataSet);
    // 8. Ledger account and cost object (unified chart).
    verificaContas(DataSet);
    // 9. Category change.
    verificaCategoria(DataSet);
    // 10. Electronic documents.
    verificaDocumentoEletronico(DataSet);
}

// Nothing is caught here, so an error raised by the procedure reaches the code that posted the
// row; the list's correction-letter command turns it into its own message. A row whose key is null
// or 0 is skipped, having no invoice to update.
void TF_NotasEntrada::Q_Nota_EntradaAfterPost(db::DataSet& DataSet) {
    const db::Field& seq = DataSet.fieldByName("SEQUENCIAL_NOTA_ENTRADA");
    if (seq.isNull() || seq.asFloat() == 0) return;
    db::Query q("Q_AtualizaNota");
    framework::NaConexaoModulo(q);
    q.sql().setText("BEGIN\n VELTA_MAT.ATUALIZA_NOTA_ENTRADA(:SEQUENCIAL_NOTA);\nEND;");
    q.paramByName("SEQUENCIAL_NOTA").setAsFloat(seq.asFloat());
    q.execSQL();
}
