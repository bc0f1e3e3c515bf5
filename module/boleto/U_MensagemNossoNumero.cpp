/*
 * Warns the user when the numbers reserved for bank slips have run out or are about to.
 * VerificaFaixaNossoNumero reads the counter, the limit and the account's warning settings into a
 * FaixaNossoNumero, TextoFaixaNossoNumero decides from those values alone whether there is a text,
 * and MostrarMensagemNossoNumero shows it in a modal dialog. The decision touches neither database
 * nor screen, so it can be tried with plain values.
 */
#include "U_MensagemNossoNumero.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "db/field.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "framework/Construcao.h"
#include "framework/Dialogos.h"
#include "ui/application.h"

namespace {

// A null numbering type counts as 'B', which takes the bank's counter; 'C' takes the account's.
// Other types have no branch in the CASE and give a null counter, which is later counted as 0. The
// joins return a row only if the account belongs to an agency of the given bank.
const char* const kSqlFaixa =
    "SELECT NVL(B.TIPO_NUMERACAO_BOLETO, 'B') TIPO_NUMERACAO_BOLETO,\n"
    "       CASE NVL(B.TIPO_NUMERACAO_BOLETO, 'B') WHEN 'B' THEN NVL(B.NUMERO_BOLETO, 0)\n"
    "                                                WHEN 'C' THEN NVL(C.NUMERO_BOLETO, 0) END NUMERO_BOLETO,\n"
    "       B.NOME NOME_BANCO,\n"
    "       C.NUMERO_CONTA || '-' || C.DIGITO_CONTA || '(' || C.NOME_CONTA_CORRENTE || ')' NOME_CONTA,\n"
    "       C.NOSSO_NUMERO_INI, C.NOSSO_NUMERO_FIM, C.FLAG_MENSAGEM, C.QUANTIDADE_RESTA_MSG\n"
    "  FROM VELTA_FIN.BANCO B, VELTA_FIN.AGENCIA A, VELTA_FIN.CONTA_CORRENTE C\n"
    " WHERE A.CODIGO_BANCO = B.CODIGO_BANCO\n"
    "   AND C.SEQUENCIAL_AGENCIA = A.SEQUENCIAL_AGENCIA\n"
    "   AND B.CODIGO_BANCO = :CODIGO_BANCO\n"
    "   AND C.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE";

// Whole numbers without grouping or decimals; others as the settings write them.
std::string numero(double v) {
    // Below 1e15 a double holds whole numbers exactly and the cast cannot overflow, so 1000
    // becomes "1000".
    if (std::floor(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    return core::floatToStr(v);
}

} // namespace

// Picks the short text when the numbering type equals Tipo and the one naming the account
// otherwise. The callers here pass "B", since a counter kept by the bank is not tied to one
// account.
void EscolherTextoFaixa(const std::string& TipoNumeracao, const std::string& Tipo, const std::string& TextoCurto,
                        const std::string& TextoConta, std::string& Saida) {
    Saida = TipoNumeracao == Tipo ? TextoCurto : TextoConta;
}

// Compares the limit with the next number, not the last one used. With limit 1000 and counter 999
// the next is 1000 and the range counts as ended. With counter 950 and QuantidadeRestaMsg 50, 950
// + 50 reaches 1000 and the range is running out; with 49 there is no text.
std::optional<std::string> TextoFaixaNossoNumero(const FaixaNossoNumero& f) {
    // Without a limit there is nothing to compare, so no text is made.
    if (!f.NossoNumeroFim) return std::nullopt;
    const double atual = f.NumeroBoleto.value_or(0);
    const double proximo = atual + 1;
    const std::string cr = "\r";
    const std::string cauda = cr + "Nosso-Número: " + cr + " Atual  -> " + numero(proximo) + cr + " Limite -> " +
                              f.NossoNumeroFimTexto + cr + cr + "Entre em contato com o Banco " + f.NomeBanco +
                              ", para obter uma nova faixa.";
    std::string x;
    // Tested first, because an ended range usually meets the second condition too. This branch
    // does not look at FlagMensagem; only the early warning below depends on it.
    if (*f.NossoNumeroFim <= proximo) {
        EscolherTextoFaixa(f.TipoNumeracao, "B", "acabou!", "da conta corrente " + f.NomeConta + " acabou!", x);
        return "A faixa de nosso-número " + x + cauda;
    }
    if (*f.NossoNumeroFim <= atual + f.QuantidadeRestaMsg && f.FlagMensagem == 1) {
        EscolherTextoFaixa(f.TipoNumeracao, "B", "está acabando!!",
                           "da conta corrente " + f.NomeConta + " está acabando!!", x);
        return "A faixa de nosso-número atual " + x + cauda;
    }
    return std::nullopt;
}

// Runs the check for one bank and account. The try block also covers the dialog, so an error while
// showing it does not reach the caller either.
void VerificaFaixaNossoNumero(double CodigoBanco, double SequencialContaCorrente) {
    try {
        auto q = framework::ConsultaModulo(kSqlFaixa, "Q_FaixaNossoNumero");
        q->paramByName("CODIGO_BANCO").setAsFloat(CodigoBanco);
        q->paramByName("SEQUENCIAL_CONTA_CORRENTE").setAsFloat(SequencialContaCorrente);
        q->open();
        if (q->isEmpty()) return;
        FaixaNossoNumero f;
        f.TipoNumeracao = q->fieldByName("TIPO_NUMERACAO_BOLETO").asString();
        // A null counter stays unset here and is taken as 0 when the text is made.
        if (!q->fieldByName("NUMERO_BOLETO").isNull()) f.NumeroBoleto = q->fieldByName("NUMERO_BOLETO").asFloat();
        f.NomeBanco = q->fieldByName("NOME_BANCO").asString();
        f.NomeConta = q->fieldByName("NOME_CONTA").asString();
        if (!q->fieldByName("NOSSO_NUMERO_FIM").isNull())
            f.NossoNumeroFim = q->fieldByName("NOSSO_NUMERO_FIM").asFloat();
        // The limit is also kept as the field writes it, for display; the float above serves only
        // the comparisons.
        f.NossoNumeroFimTexto = q->fieldByName("NOSSO_NUMERO_FIM").asString();
        f.FlagMensagem = campos::inteiro(q->fieldByName("FLAG_MENSAGEM"));
        f.QuantidadeRestaMsg = campos::numero(q->fieldByName("QUANTIDADE_RESTA_MSG"));
        // The values are already copied, so the query need not stay open while the dialog waits
        // for the user.
        q->close();
        if (const auto texto = TextoFaixaNossoNumero(f)) MostrarMensagemNossoNumero(*texto);
    } catch (...) {
        // A warning only: the slip run goes on whatever happened here.
    }
}

TF_MensagemNossoNumero* F_MensagemNossoNumero = nullptr;

// Creates the dialog, fills in the text and returns only after the user closes it.
void MostrarMensagemNossoNumero(const std::string& Texto) {
    F_MensagemNossoNumero = ui::make<TF_MensagemNossoNumero>(&ui::application());
    auto dono = DialogoPtr<TF_MensagemNossoNumero>::doMembro(F_MensagemNossoNumero);
    // The text's lines end in a bare CR; the labels break lines at LF.
    std::string linhas = Texto;
    std::replace(linhas.begin(), linhas.end(), '\r', '\n');
    F_MensagemNossoNumero->lblMensagem->setCaption(linhas);
    F_MensagemNossoNumero->showModal();
}

// Builds the dialog in code on top of the base form, whose B_Sair button is relabelled. The text
// labels are 446 wide, the client width of 470 less 12 on each side.
TF_MensagemNossoNumero::TF_MensagemNossoNumero(ui::Component* AOwner) : TF_Single_Form5(AOwner) {
    setName("F_MensagemNossoNumero");
    setCaption("Limite da Faixa de Nosso Número atingido ...");
    setPosition(ui::Position::ScreenCenter);
    setBorderStyle(ui::BorderStyle::Dialog);
    setClientWidth(470);
    setClientHeight(250);
    B_Sair->setCaption("&Ok");

    auto* painel = construcao::Cria<ui::Panel>(this, this, "PanelMensagem");
    painel->setAlign(ui::Align::Client);
    painel->setBevelOuter(ui::BevelCut::None);

    lblMensagem = construcao::Cria<ui::Label>(this, painel, "lblMensagem");
    lblMensagem->setBounds(12, 10, 446, 130);
    lblMensagem->setAlignment(ui::Alignment::Center);
    lblMensagem->setWordWrap(true);
    // Automatic sizing is off so that the label keeps its bounds and long texts wrap inside them.
    lblMensagem->setAutoSize(false);
    // The font is changed on a copy and has to be set back for the colour and style to take
    // effect.
    ui::Font fonte = lblMensagem->font();
    fonte.color = ui::clRed;
    fonte.style = ui::FontStyle::Bold;
    lblMensagem->setFont(fonte);

    lblObservacao =
        construcao::Cria<ui::Label>(this, painel, "lblObservacao",
                                    "Observação: Caso não deseje visualizar esta mensagem até que se atualize \n"
                                    "a Faixa de números válidos, acesse o cadastro de Contas Correntes \n"
                                    "e desmarque a opção de \"Exibir aviso de término da faixa\".");
    // Starts at 150, below the message label that ends at 140, and ends at 198 of the 250
    // available.
    lblObservacao->setBounds(12, 150, 446, 48);
    lblObservacao->setWordWrap(true);
    lblObservacao->setAutoSize(false);
}
