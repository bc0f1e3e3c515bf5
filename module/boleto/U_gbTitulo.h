#pragma once
// TgbTitulo: the bank-slip component. One title with its cedente (and the
// cedente's bank account), payer and guarantor; it answers the bar code and
// typed line of the title by the collection standard and renders the slip
// into a PDF (payer's receipt, compensation slip and, on request, the
// delivery receipt) through the report engine. A new object, or Reinicia(),
// holds the design-time values.
#include <string>
#include <vector>

#include "BoletoBancos.h"
#include "core/datetime.h"

namespace report {
struct Document;
}

enum class TTipoInscricao { tiPessoaFisica, tiPessoaJuridica, tiOutro };
enum class TTipoOcorrencia { toRemessaRegistrar, toRemessaBaixar, toRemessaAlterarVencimento };
enum class TAceiteDocumento { adSim, adNao };
enum class TImprimeComprovanteEntrega { aSim, aNao };
enum class TImprimeFichaRegistro { tSim, tNao };
enum class TEmissaoBoleto { ebClienteEmite, ebBancoEmite };
// What stands above the compensation slip: the payer's receipt, a carnet's
// receipt stub, or a receipt of the bank's own (HTMLRecibo).
enum class TLayoutRecibo { lrReciboPagador, lrCarneReciboTopo, lrReciboPersonalizado };
enum class TEspecieDocumento {
    edCheque,
    edDuplicataMercantil,
    edDuplicataMercantialIndicacao,
    edDuplicataServico,
    edNotaPromissoria,
    edRecibo,
    edFatura,
    edOutros
};
// The species as printed ("DM", "RC", "FAT" ...).
std::string SiglaEspecieDocumento(TEspecieDocumento especie);

// A CPF (11 digits) or CNPJ (14; 15 with a zero in front) as printed:
// "123.456.789-01", "04.407.136/0001-71". Any other text is returned as given.
std::string FormataCPFCNPJ(TTipoInscricao tipo, const std::string& numero);

// The text of an HTML fragment as printed: tags left out, line and paragraph
// ends (br, p, div, tr, li, headings) as line breaks, cells apart by blanks,
// the usual character entities decoded, blank runs and empty lines folded.
std::string TextoDoHTML(const std::string& html);

struct TgbEndereco {
    std::string Rua, Numero, Complemento, Bairro, Cidade, Estado, CEP;
};

struct TgbPessoa {
    TTipoInscricao TipoInscricao = TTipoInscricao::tiPessoaFisica;
    std::string Nome, NumeroCPFCGC;
    TgbEndereco Endereco;
};

struct TgbBanco {
    std::string Codigo;
    // The three-digit code and its digit ("237-2").
    std::string CodigoComDigito() const;
};

struct TgbContaBancaria {
    TgbBanco Banco;
    std::string CodigoAgencia, DigitoAgencia, PostoAgencia, NumeroConta, DigitoConta;
    std::string BancoCorrespondente, CodigoAgenciaCorrespondente, DigitoAgenciaCorrespondente,
        NumeroContaCorrespondente, DigitoContaCorrespondente;
    std::string CIP, TipoConta, UsoBanco, TipoContrato, NumeroContrato, DigitoContrato;
    std::string BoletoResponsabilidade = "B";
    int ImprimirDigitoBoleto = 0;
    int NossoNumeroRegraPadrao = 0;
};

struct TgbCedente : TgbPessoa {
    std::string RazaoSocial, EnderecoCedente, IdentificacaoEmpresa, CodigoEmpresaBanco, CodigoCedente,
        DigitoCodigoCedente, CodigoConvenio, LinhaDigitavelRecibPagador;
    bool Cedente7posicoes = false;
    TgbContaBancaria ContaBancaria;
};

struct TgbCodigoBarra {
    std::string Codigo;         // 44 digits
    std::string LinhaDigitavel; // 47 digits
    std::string LinhaDigitavelFormatada;
    gb::CampoLivre Campo;
};

class TgbTitulo {
public:
    TTipoOcorrencia TipoOcorrencia = TTipoOcorrencia::toRemessaRegistrar;
    std::string LocalPagamento = "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO";
    core::DateTime DataVencimento = 0, DataDocumento = 0, DataProcessamento = 0;
    core::DateTime DataDesconto = 0, DataAbatimento = 0;
    std::string DataJuliana, Parcela, NumeroDocumento, NossoNumero, Carteira;
    int TipoIdentificadorBoleto = 4;
    int CobrancaRegistrada = 1;
    // Amounts, kept to four decimals.
    double ValorDocumento = 0, ValorDesconto = 0, ValorAbatimento = 0, ValorMoraJuros = 0, DescontoAbatimento = 0;
    TAceiteDocumento AceiteDocumento = TAceiteDocumento::adNao;
    TEspecieDocumento EspecieDocumento = TEspecieDocumento::edRecibo;
    TImprimeComprovanteEntrega ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aNao;
    TImprimeFichaRegistro ImprimeFichaRegistro = TImprimeFichaRegistro::tNao;
    TEmissaoBoleto EmissaoBoleto = TEmissaoBoleto::ebClienteEmite;
    int GeraObsevacaoPadraoVariaveis = 0;
    std::vector<std::string> Instrucoes;
    TLayoutRecibo LayoutRecibo = TLayoutRecibo::lrReciboPagador;
    std::string HTMLRecibo;  // the receipt of lrReciboPersonalizado, printed as its text
    double MargemSuperior = 0; // millimetres added above the slip

    TgbCedente Cedente;
    TgbPessoa Sacado;
    TgbPessoa SacadoAvalista;

    // Back to the design-time values.
    void Reinicia() { *this = TgbTitulo(); }

    // What the bank's layout takes from this title (the correspondent 320's
    // agency and account stand for the default ones).
    gb::DadosCampoLivre DadosDoCampoLivre() const;
    // The bar code and typed line. Throws core::Exception naming the bank when
    // it has no layout, or when the title's values do not fit the code.
    TgbCodigoBarra CodigoBarra() const;

    // The instruction lines as printed on the slip.
    std::vector<std::string> MensagemImpressa() const;

    // The slip laid out on its A4 page, as GerarPDF writes it. OrigemGeracao
    // is printed in the receipt's footer.
    report::Document Documento(const std::string& OrigemGeracao) const;

    // Renders the slip. Operacao "X" exports only (nothing is printed or
    // previewed); any other operation is refused. The file is written in a
    // folder of this user's own under the temporary folder, named "Tit" +
    // NossoNumero + NumeroDocumento + the digits of the current date and time +
    // ".pdf"; Arquivo gets its path and MensagemInstrucao the instruction lines
    // as printed. OrigemGeracao is the run's origin code, printed in the
    // receipt's footer. Throws core::Exception on a bank without layout or a
    // file that cannot be written.
    void GerarPDF(const std::string& Operacao, const std::string& OrigemGeracao, std::string& Arquivo,
                  std::vector<std::string>& MensagemInstrucao) const;

    // The private folder the PDFs go to (created with owner-only access).
    static std::string PastaPDF();
};
