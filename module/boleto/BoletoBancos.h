#pragma once
// The free field (positions 20 to 44 of the bar code) and the nosso-número
// check digit of each bank the slip component issues, each by that bank's
// collection layout. Needs only the core layer.
#include <string>
#include <vector>

#include "core/datetime.h"

namespace gb {

// What a bank's layout takes into its free field. Texts are read for their
// digits and fitted to the layout's widths (zeros on the left, the rightmost
// digits when longer).
struct DadosCampoLivre {
    std::string banco; // the layout's bank ("237" also for 107 and 741)
    std::string agencia, digitoAgencia, postoAgencia, conta, digitoConta;
    std::string carteira;
    std::string nossoNumero; // the number the database gave the title
    std::string codigoCedente, digitoCedente;
    std::string convenio; // agreement, operation or contract code of the bank
    std::string tipoContrato, numeroContrato, digitoContrato;
    std::string parcela;
    std::string numeroDocumento; // the title's document number (Itaú's special portfolios)
    std::string documentoCedente; // the beneficiary's CPF or CNPJ
    std::string dataJuliana; // day of the year (3) and last digit of the year; empty: from the due date
    core::DateTime vencimento = 0;
    core::DateTime dataDocumento = 0; // the title's issue date (Sicredi's year); 0: the due date's
    double valor = 0;                 // the slip's value (Sicredi marks whether one is printed)
    bool emissaoBanco = false;        // the bank issues the slip (Banrisul's product, C6's layout)
    int cobrancaRegistrada = 1;
    int tipoIdentificador = 4;      // HSBC without registration: 4 ties the number to the due date, 5 does not
    bool cedente7posicoes = false;  // Caixa: the beneficiary code has seven digits
    int imprimirDigito = 0;         // 1: the printed nosso número carries its check digit
    int nossoNumeroRegraPadrao = 0; // 1: the bank's rule builds the number from the agreement and the sequence
};

struct CampoLivre {
    std::string campoLivre;          // 25 digits
    std::string nossoNumero;         // the digits of the number as the layout uses it
    std::string digito;              // its check digit ("" when the layout has none)
    std::string nossoNumeroImpresso; // as printed on the slip
};

// The bank codes that have a layout here.
const std::vector<std::string>& BancosAtendidos();
bool BancoAtendido(const std::string& banco);

// The free field of the bank. Throws core::Exception naming the bank when it
// has no layout here.
CampoLivre MontaCampoLivre(const DadosCampoLivre& dados);

// The check digit of a bank's own agency or account number as printed
// ("" for a bank whose slips print the digits given).
std::string DigitoBanco(const std::string& banco);

} // namespace gb
