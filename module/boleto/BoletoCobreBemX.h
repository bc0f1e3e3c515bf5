#pragma once
// Accounts set to print their slips through the OLE slip component
// (CONTA_CORRENTE.UTILIZA_COBREBEMX = 1). The component is our own: an account
// object with the automation interface the run drives (the account and its
// standards, the collection documents, the print without preview). It draws
// each document with the slip component's layout of the account's bank and
// prints it through the system; nothing is stored or mailed.
#include <memory>
#include <string>
#include <vector>

#include "ComposicaoBoleto.h"

class TF_eDocImpressaoBoleto;

namespace cobrebemx {

struct TSMTP {
    std::string Servidor;
    int Porta = 25;
    std::string Usuario, Senha;
};
struct TEmailFrom {
    std::string Endereco, Nome;
};
struct TPadroesEmail {
    std::string Assunto;
    TEmailFrom EmailFrom;
    int FormaEnvio = 0;
};
struct TPadroesBoletoEmail {
    TSMTP SMTP;
    std::string URLImagensCodigoBarras, URLLogotipo;
    TPadroesEmail PadroesEmail;
};
struct TPadroesBoletoImpresso {
    std::string CaminhoImagensCodigoBarras, ArquivoLogotipo;
    double MargemSuperior = 0; // millimetres above the slip
    // "CarnetReciboTopo" (a carnet with the receipt on top) or
    // "PadraoReciboPersonalizado" (HTMLReciboPersonalizado in place of the payer's receipt).
    std::string LayoutBoleto = "CarnetReciboTopo";
    std::string HTMLReciboPersonalizado;
};
struct TPadroesBoleto {
    TPadroesBoletoEmail PadroesBoletoEmail;
    TPadroesBoletoImpresso PadroesBoletoImpresso;
};

struct TPadroesDocumento {
    std::string Demonstrativo, InstrucoesCaixa; // line breaks separate the lines
};
struct TEnderecoEmail {
    std::string Nome, Endereco;
};
struct TControleProcessamento {
    int Imprime = 0, EnviaEmail = 0, GravaRemessa = 0;
};

// One collection document. Dates are texts "dd/mm/yyyy".
struct TDocumentoCobranca {
    std::string NumeroDocumento, NomeSacado, CPFSacado, CNPJSacado, EnderecoSacado, BairroSacado, CidadeSacado,
        EstadoSacado, CepSacado;
    std::string DataDocumento, DataVencimento, DataProcessamento;
    double ValorDocumento = 0, ValorJurosDiaAtraso = 0, PercentualJurosDiaAtraso = 0, valorMultaAtraso = 0,
           PercentualMultaAtraso = 0, ValorDesconto = 0, ValorOutrosAcrescimos = 0;
    TPadroesDocumento PadroesBoleto;
    std::vector<TEnderecoEmail> EnderecosEmailSacado;
    TControleProcessamento ControleProcessamentoDocumento;
    std::string NossoNumero;
    // The component works the number's check digit; otherwise the number's
    // last digit is taken as its check digit and left out of the layout.
    bool CalculaDacNossoNumero = false;
};

class TDocumentosCobranca {
public:
    void Clear() { documentos_.clear(); }
    TDocumentoCobranca& Add() { return documentos_.emplace_back(); }
    std::size_t Count() const { return documentos_.size(); }
    const TDocumentoCobranca& operator[](std::size_t i) const { return documentos_.at(i); }

private:
    std::vector<TDocumentoCobranca> documentos_;
};

// The account. Besides the properties the run sets, the component keeps what
// its bank's layout needs (CodigoBanco, Carteira, CodigoConvenio, PostoAgencia)
// and the beneficiary printed on the slip (NomeCedente, CPFCNPJCedente).
class TContaCorrente {
public:
    std::string CodigoAgencia;       // "1234" or "1234-5"
    std::string NumeroContaCorrente; // "12345-6"
    std::string CodigoCedente;       // the beneficiary code followed by its digit
    std::string InicioNossoNumero, FimNossoNumero, ProximoNossoNumero;
    std::string CodigoBanco, Carteira, CodigoConvenio, PostoAgencia, NomeCedente, CPFCNPJCedente;
    TPadroesBoleto PadroesBoleto;
    TDocumentosCobranca DocumentosCobranca;

    // The nosso número's digits in the bank's layout, as a mask of nines.
    std::string MascaraNossoNumero() const;
    // The slip of each document on the account's bank layout (the receipt the
    // layout asks for on top), written into the component's private folder;
    // the files written. Throws core::Exception for a bank without layout or
    // a value that does not fit the code.
    std::vector<std::string> GeraBoletos() const;
    // Prints the documents' slips through the system's print, without preview.
    // Throws core::Exception when a slip cannot be made or printing cannot start.
    void ImprimeBoletosSemPreview() const;

    // The slip component's title of one document (exposed for the tests).
    TgbTitulo Titulo(const TDocumentoCobranca& documento) const;
};

} // namespace cobrebemx

// Whether the selection row's account prints through the OLE component.
bool UtilizaCobreBemX(const gb::Campos& linha);
// HTML_BOLETO_COBREBEMX of the bank; "" when it is null or the bank does not exist.
std::string LayoutHTMLCobreBemX(double Banco);

// Configures the form's component (CobreBemX) for the current row of the
// run's selection: the account from Q_AgenciaBoleto and the row, the e-mail
// and print standards from the finance parameters. Without an image folder
// in the finance parameters: the error dialog and a silent abort (an
// exception in the receivables-screen mode).
void ConfigurarContaCobreBemX(TF_eDocImpressaoBoleto& form);
// Adds the current row as the component's one collection document, with the
// layout of its bank, interest and fine by the installation's methods, the
// observation's instructions and the nosso número NumeroBoletoTitulo. An empty
// or zero number: the error dialog and a silent abort (an exception in the
// receivables-screen mode); a number that is not numeric raises
// core::ConvertError.
void AdicionarTituloCobreBemX(TF_eDocImpressaoBoleto& form);
// Creates the component into the form's CobreBemX, configures it, adds the
// current row and prints its slip without preview.
void ImprimirBoletoCobreBemX(TF_eDocImpressaoBoleto& form);
