#pragma once
// The nosso-número range check. Each slip account has the range the bank
// granted (NOSSO_NUMERO_INI to NOSSO_NUMERO_FIM); the counter is the bank's
// (numbering type "B") or the account's ("C"). After a slip took its number
// the check warns, in TF_MensagemNossoNumero, when the range has run out or is
// about to (the account's FLAG_MENSAGEM and QUANTIDADE_RESTA_MSG). It only
// warns: every error of its own is swallowed and the caller goes on.
#include <optional>
#include <string>

#include "framework/C_Single_Form5.h"
#include "ui/stdctrls.h"

// The values read for one bank and account.
struct FaixaNossoNumero {
    std::string TipoNumeracao = "B";    // the bank's, "B" when Null
    std::optional<double> NumeroBoleto; // the last number taken (Null for another type)
    std::string NomeBanco;
    std::string NomeConta; // number "-" digit "(" name ")"
    std::optional<double> NossoNumeroFim;
    std::string NossoNumeroFimTexto; // the column as text
    int FlagMensagem = 0;
    double QuantidadeRestaMsg = 0;
};

// The warning text for these values, or nothing when the range is fine. CR
// (a carriage return, no line feed) separates its lines.
std::optional<std::string> TextoFaixaNossoNumero(const FaixaNossoNumero& f);

// Reads the range of the bank and account and shows at most one warning.
void VerificaFaixaNossoNumero(double CodigoBanco, double SequencialContaCorrente);
// The warning dialog with the text (its CR-ended lines as lines), modal;
// released also when showing fails.
void MostrarMensagemNossoNumero(const std::string& Texto);
// TextoCurto when TipoNumeracao equals Tipo, else TextoConta.
void EscolherTextoFaixa(const std::string& TipoNumeracao, const std::string& Tipo, const std::string& TextoCurto,
                        const std::string& TextoConta, std::string& Saida);

class TF_MensagemNossoNumero : public TF_Single_Form5 {
    VELTA_UI_CLASS("TF_MensagemNossoNumero", TF_Single_Form5)
public:
    explicit TF_MensagemNossoNumero(ui::Component* AOwner = nullptr);

    ui::Label* lblMensagem = nullptr;   // red, bold, centred, word-wrapped
    ui::Label* lblObservacao = nullptr; // how to switch the warning off
};

// The dialog while MostrarMensagemNossoNumero shows it.
extern TF_MensagemNossoNumero* F_MensagemNossoNumero;
