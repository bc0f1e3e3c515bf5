// The form-of-payment controls of the payment-modality screen's older bank
// tabs: the combos of Banco do Brasil, Real, Unibanco, Bradesco PagFor and
// HSBC, and the form-of-posting selectors of Itaú, Santander, Bradesco CNAB
// 240 and Citibank. Each writes the chosen form and the columns it needs,
// clears those it does not use, and has the tab arranged again.
#include "ChavePix.h"
#include "ConfiguraModalidade.h"
#include "FormasLancamento.h"
#include "LinhaDoConjunto.h"
#include "U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "core/errors.h"
#include "core/utf.h"
#include "CamposTitulo.h"
#include "framework/ConsultaModulo.h"
#include "ui/dialogs.h"

namespace {

using campos::texto;

// Tells whether the row accepts writes. FormaComboChange skips its own writes when this is false,
// and FormaLancamentoChange then just has the tab arranged.
bool editando(const db::DataSet& d) {
    return d.state() == db::DataSetState::Edit || d.state() == db::DataSetState::Insert;
}
using campos_titulo::inteiro;

// Sets the columns to Null and skips those the dataset does not have, so one list can serve rows
// with different columns.
void limpa(db::DataSet& d, std::initializer_list<const char*> colunas) {
    for (const char* c : colunas)
        if (db::Field* f = d.findField(c)) f->clear();
}
// Has no effect, and gives no sign of it, when the column is not in the dataset; a misspelled name
// therefore goes unnoticed.
void define(db::DataSet& d, const char* coluna, const std::string& v) {
    if (db::Field* f = d.findField(coluna)) f->setAsString(v);
}

// The supplier's bank is not in this list, so clearing the account keeps CODIGO_BANCO_FORNECEDOR.
const std::initializer_list<const char*> kAgenciaConta = {"CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
                                                          "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"};
const std::initializer_list<const char*> kCodigoPagamento = {"CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"};

// The supplier's bank as the paying-bank exit restores it: the one stored on
// this modality row, else the supplier's, else the supplier entity's first
// active account's.
const char* const SQL_BancoFornecedor =
    "SELECT COALESCE((SELECT M.CODIGO_BANCO_FORNECEDOR FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE M\n"
    "                  WHERE M.ID_TITULO_PAGAR_MODALIDADE = :MODALIDADE),\n"
    "                (SELECT F.CODIGO_BANCO FROM VELTA_MAT.FORNECEDOR F, VELTA_FIN.TITULO_PAGAR T\n"
    "                  WHERE T.SEQUENCIAL_TITULO_PAGAR = :TITULO AND F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR),\n"
    "                (SELECT MIN(C.CODIGO_BANCO) FROM VELTA_FIN.CONTA_CORRENTE_ENTIDADE C,\n"
    "                        VELTA_MAT.FORNECEDOR F, VELTA_FIN.TITULO_PAGAR T\n"
    "                  WHERE T.SEQUENCIAL_TITULO_PAGAR = :TITULO AND F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR\n"
    "                    AND C.ID_ENTIDADE = F.ID_ENTIDADE AND C.ATIVA = 1)) AS BANCO FROM DUAL";

} // namespace

// The combos show the row's DESCRICAO_MODALIDADE and follow it when the row
// changes: only a text the column does not hold yet is the user's choice.
bool TF_Titulo_Pagar_Detalhe_Modalidade::EscolhaDoUsuario(const ui::ComboBox& c) const {
    // The answer holds only until the handlers store the combo's text in DESCRICAO_MODALIDADE. It
    // has to be asked before that write, and a repeated change event with the same text then ends
    // at this test.
    return c.text() != texto(Linha().findField("DESCRICAO_MODALIDADE"));
}

// The combos of Banco do Brasil, Real, Unibanco, Bradesco PagFor and HSBC.
void TF_Titulo_Pagar_Detalhe_Modalidade::FormaComboChange(const std::string& combo) {
    // A combo can change while no row is loaded; there is nothing to write then, and Linha() must
    // not be reached.
    if (!MainTable || !MainTable->active()) return;
    db::DataSet& d = Linha();
    auto* c = Controle<ui::ComboBox>(combo);
    if (!EscolhaDoUsuario(*c)) return;
    const int item = c->itemIndex();
    const long long banco = inteiro(d.findField("CODIGO_BANCO_MODALIDADE"));
    // Passed on to the column rules because a new row gets defaults that would overwrite stored
    // values on an existing one.
    const bool insere = d.state() == db::DataSetState::Insert;
    // The item index has a meaning just within its own bank's list. A combo name that matches none
    // of the tests falls to the HSBC list, so a new combo needs its own branch.
    const std::vector<modalidade_banco::ItemForma>& itens =
        combo == "dbFormaLancamento"       ? modalidade_banco::ItensFormaBancoBrasil()
        : combo == "dbFormaLancamentoReal" ? modalidade_banco::ItensFormaReal()
        : combo == "dbFormaLancamentoUnb"  ? modalidade_banco::ItensFormaUnibanco()
        : combo == "DBComboBox1"           ? modalidade_banco::ItensFormaBradescoPagFor()
                                           : modalidade_banco::ItensFormaHSBC();
    // An index of -1 or beyond the list gives an empty form, and the form already on the row is
    // then kept.
    const std::string forma =
        item >= 0 && static_cast<std::size_t>(item) < itens.size() ? itens[static_cast<std::size_t>(item)].forma : "";
    if (editando(d)) {
        // Storing the text makes the row agree with the combo, which is what EscolhaDoUsuario
        // compares.
        define(d, "DESCRICAO_MODALIDADE", c->text());
        if (!forma.empty()) define(d, "MODALIDADE_PAGAMENTO", forma);
    }
    if (combo == "dbFormaLancamento") {
        // Stops before the rules and the rearrangement when the row belongs to another bank; the
        // description and form above are already written by then.
        if (banco != 1) return;
        Aplica(modalidade_banco::AjustaCamposTributo(item, insere));
    } else if (combo == "dbFormaLancamentoReal") {
        Aplica(modalidade_banco::CamposFormaReal(item, insere, static_cast<int>(inteiro(d.findField("PAGAMENTO_FGTS")))));
    } else if (combo == "dbFormaLancamentoUnb") {
        Aplica(modalidade_banco::CamposFormaUnibanco(item, insere));
    } else {
        // PagFor and HSBC arrange their pages themselves.
        if (forma.empty()) return;
        // The supplier bank takes part in the rules: choosing HSBC's item 7, form 31, on a row
        // whose supplier bank is 399 clears that bank.
        const long long fornecedor = inteiro(d.findField("CODIGO_BANCO_FORNECEDOR"));
        Aplica(combo == "DBComboBox1" ? modalidade_banco::ComboBradescoPagFor(forma, insere, fornecedor)
                                      : modalidade_banco::ComboHSBC(forma, insere, fornecedor));
        return;
    }
    ConfiguraModalidadeBanco();
}

// The selectors of Itaú, Santander, Bradesco CNAB 240 and Citibank: the
// position's form, then each bank's resets.
void TF_Titulo_Pagar_Detalhe_Modalidade::FormaLancamentoChange(const std::string& seletor) {
    if (!MainTable || !MainTable->active()) return;
    db::DataSet& d = Linha();
    // The bank comes from the control's name and not from the row. A name outside the first three
    // is taken as Citibank.
    const int banco = seletor == "dbFormaLancamentoItau"         ? 341
                      : seletor == "dbFormaLancamentoSantander"  ? 33
                      : seletor == "DBCBFormaLancamentoBradesco" ? 237
                                                                 : 745;
    auto* c = Controle<ui::ComboBox>(seletor);
    if (!EscolhaDoUsuario(*c)) return;
    const int posicao = c->itemIndex();
    const bool insere = d.state() == db::DataSetState::Insert;
    const bool edita = editando(d);
    // Empty when the position has no form for this bank. MODALIDADE_PAGAMENTO is then left as it
    // was.
    const std::optional<std::string> codigo = Pagar::CodigoDaPosicao(banco, posicao);
    if (edita) define(d, "DESCRICAO_MODALIDADE", c->text());
    Pagar::LinhaDoConjunto linha(d);
    // Shows the tab before activating it, and does nothing if the page is not found or has no page
    // control.
    auto paginaPix = [this](const char* pagina) {
        if (auto* p = dynamic_cast<ui::TabSheet*>(Achado(pagina)))
            if (ui::PageControl* pc = p->pageControl()) {
                p->setTabVisible(true);
                pc->setActivePage(p);
            }
    };
    // Nothing below may write to a row that is not being edited, so just the arrangement is
    // refreshed.
    if (!edita) {
        ConfiguraModalidadeBanco();
        return;
    }
    if (banco == 341 || banco == 237) {
        // Defaults for a new row. An existing row keeps the values stored in these columns.
        if (insere) {
            define(d, "TIPO_PESSOA_FAVORECIDO", "F");
            define(d, "TIPO_CONTRIBUINTE", "2");
            define(d, "FINALIDADE_DOC", banco == 341 ? "20" : "01");
        }
        if (codigo) define(d, "MODALIDADE_PAGAMENTO", *codigo);
        const bool itau = banco == 341;
        // Positions 1 and 6 of Itaú and 2 of Bradesco drop the branch and account data, so values
        // from an earlier choice do not stay on the row.
        if ((itau && (posicao == 1 || posicao == 6)) || (!itau && posicao == 2)) limpa(d, kAgenciaConta);
        // The two banks number these in opposite order: transfer 21 and QR code 22 at Itaú, but QR
        // code 17 and transfer 18 at Bradesco.
        const int transferencia = itau ? 21 : 18, qrCode = itau ? 22 : 17;
        if (posicao == transferencia || posicao == qrCode) {
            Pagar::PreparaPixItauBradesco(linha, posicao == qrCode, itau, ChaveDoFornecedor());
            paginaPix(itau ? "tbPIX" : "TabPix");
        }
    } else if (banco == 33) {
        // Done before the form is known, so for Santander even form 16, which the test near the
        // end spares, starts with these columns empty.
        limpa(d, kCodigoPagamento);
        // Position 0 forces the supplier bank to 33. Moving to another position has to undo that:
        // with a supplier at bank 1, choosing position 1 turns 33 back into 1.
        if (inteiro(d.findField("CODIGO_BANCO_MODALIDADE")) == 33 && posicao != 0) {
            // The supplier's own bank comes back for a form that is not a Santander credit.
            auto q = framework::ConsultaModulo(SQL_BancoFornecedor, "Q_BancoFornecedor");
            q->paramByName("TITULO").setValue(core::Variant(titulo_.sequencial));
            const db::Field* id = d.findField("ID_TITULO_PAGAR_MODALIDADE");
            // A missing column or a row without an id gives Null. The first subquery then finds
            // nothing and COALESCE goes on to the supplier's bank.
            q->paramByName("MODALIDADE").setValue(id ? id->value() : core::Variant());
            q->open();
            const core::Variant bancoFornecedor = q->eof() ? core::Variant() : q->field(0).value();
            // Written even when no bank was found, so the 33 of an earlier choice does not survive
            // as if it were the supplier's.
            if (db::Field* f = d.findField("CODIGO_BANCO_FORNECEDOR")) f->setValue(bancoFornecedor);
            core::Variant nome;
            if (!bancoFornecedor.isNull()) {
                auto n = framework::ConsultaModulo("SELECT NOME FROM VELTA_FIN.BANCO WHERE CODIGO_BANCO = :BANCO", "Q_NomeBanco");
                n->paramByName("BANCO").setValue(bancoFornecedor);
                n->open();
                if (!n->eof()) nome = n->field(0).value();
            }
            // Follows the bank just written. It becomes Null when the bank is Null or not
            // registered, so an old name is not left beside a different code.
            if (db::Field* f = d.findField("BANCO_CREDITO")) f->setValue(nome);
        }
        if (insere) define(d, "FINALIDADE_DOC", "20");
        if (codigo) define(d, "MODALIDADE_PAGAMENTO", *codigo);
        if (posicao == 0) {
            define(d, "CODIGO_COMPENSACAO", "000");
            // The supplier bank is a number: 33 however it is written.
            if (inteiro(d.findField("CODIGO_BANCO_FORNECEDOR")) != 33) {
                ui::messageDlgCaption(".:: Somente Transferência Bancária ::.",
                                      "Atenção !\r\n\r\nÉ necessário que o fornecedor, possua uma conta no Banco Santander "
                                      "para efetuar o pagamento!!",
                                      ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
                // The choice is not rejected: after the message the row goes on with bank 33.
                define(d, "CODIGO_BANCO_FORNECEDOR", "33");
            }
        } else if (posicao == 1) {
            define(d, "CODIGO_COMPENSACAO", "700");
        } else if (posicao == 3) {
            limpa(d, kAgenciaConta);
        }
        // Positions outside this list cannot carry the title's electronic payment note. The
        // warning below changes nothing on the row, so the chosen form stands.
        const bool permiteObservacao = posicao == 0 || posicao == 1 || posicao == 2 || posicao == 3 || posicao == 8;
        // A title without this column, or with just blanks in it, raises no warning.
        const auto observacao = tituloColunas_.find("OBSERVACAO_PAGFOR");
        if (!permiteObservacao && observacao != tituloColunas_.end() && !core::trim(observacao->second).empty())
            ui::messageDlg("Atenção! O Título possui observação Pagamento Eletrônico e a Modalidade selecionada não "
                           "permite o envio.\r\nPor Favor verificar.",
                           ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
    } else {
        limpa(d, {"CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS", "FINALIDADE_DOC", "CODIGO_COMPENSACAO"});
        if (insere) define(d, "TIPO_PESSOA_FAVORECIDO", "F");
        if (codigo) define(d, "MODALIDADE_PAGAMENTO", *codigo);
        // The branch column belongs to position 2, form 073; moving from there to position 0
        // empties it.
        if (posicao != 2) limpa(d, {"CODIGO_FILIAL"});
    }
    // Form 16 keeps its payment code. When the position gave no form, the one on the row decides.
    // Citibank is left out because its branch has already cleared both columns.
    if (banco != 745 && codigo.value_or(texto(d.findField("MODALIDADE_PAGAMENTO"))) != "16") limpa(d, kCodigoPagamento);
    // Comes last so that the tab is arranged from the columns as the choice left them.
    ConfiguraModalidadeBanco();
}

// Connects the controls to the two handlers. Each closure keeps its own copy of the control's
// name, which the handlers use to tell the banks apart, so names here and in their conditions must
// match.
void TF_Titulo_Pagar_Detalhe_Modalidade::LigaEventosFormas() {
    for (const char* nome : {"dbFormaLancamento", "dbFormaLancamentoReal", "dbFormaLancamentoUnb", "DBComboBox1", "DBComboBox2"})
        Controle<ui::ComboBox>(nome)->OnChange = [this, n = std::string(nome)](ui::Component*) { FormaComboChange(n); };
    for (const char* nome : {"dbFormaLancamentoItau", "dbFormaLancamentoSantander", "DBCBFormaLancamentoBradesco",
                             "dbFormaLancamentoCtb"})
        Controle<ui::ComboBox>(nome)->OnChange = [this, n = std::string(nome)](ui::Component*) {
            FormaLancamentoChange(n);
        };
}
