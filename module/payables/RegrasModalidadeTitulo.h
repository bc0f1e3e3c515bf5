#pragma once
// The checks and adjustments a payable title's modality row goes through
// before it is posted, in the order the detail screen runs them: the paying
// bank's own checks (payee document, PIX), then — after the modality screen
// has copied its slip field grid into the row — the value, slip value, account
// digits, bank, bank-pair, bar-code and tax-column steps. The first refusal
// ends the run; what earlier steps wrote stays in the row.
#include <optional>
#include <string>

#include "core/datetime.h"
#include "payables/Modalidade.h"
#include "payables/Recusa.h"

namespace Pagar {

// The columns of the modality row the steps read and write.
struct LinhaModalidadeTitulo {
    std::optional<int> bancoModalidade;          // CODIGO_BANCO_MODALIDADE
    std::string modalidade;                      // MODALIDADE_PAGAMENTO
    std::string finalidadeDoc;                   // FINALIDADE_DOC
    double valor = 0;                            // VALOR
    std::optional<double> valorAntigo;           // the stored VALOR of a row being edited
    int bancoFornecedor = 0;                     // CODIGO_BANCO_FORNECEDOR (0: null)
    std::string agenciaFornecedor, digitoAgenciaFornecedor;   // CODIGO_/DIGITO_AGENCIA_FORNECEDOR
    std::string contaFornecedor, digitoContaFornecedor;       // CONTA_CORRENTE_/DIGITO_CONTA_FORNECEDOR
    double valorDocumento = 0;                   // VALOR_DOCUMENTO
    std::string codigoBarraBoleto;               // CODIGO_BARRA_BOLETO
    std::optional<core::DateTime> vencimentoBoleto, pagamentoBoleto;
    std::optional<int> codigoBanco;              // CODIGO_BANCO (the slip's bank)
    std::optional<std::string> tipoChave;        // TIPO_CHAVE
    std::string chavePix, tipoConta, pixQrcode;
    std::string razaoSocialFavorecido, cnpjCpfFavorecido, tipoPessoaFavorecido;
    // Bank 756 other than modality "16" clears the tax reference and the INSS
    // parameter (NUMERO_REFERENCIA_TRIBUTO, ID_/CODIGO_/DESCRICAO_PARAMETRO_PAG_INSS).
    bool limpaTributo = false;
};

// What the steps read around the row.
struct ContextoModalidadeTitulo {
    bool validarCnpjCpf = false;     // configuration validar_cnpj_cpf = 1
    TotaisModalidade totais;         // Q_Total_Modalidade, reopened before the value step
    double valorLiquido = 0;         // the title's VALOR_LIQUIDO
    double valorTitulo = 0;          // VALOR
    double valorAberto = 0;          // VALOR_ABERTO
    double valorAtualizado = 0;      // VALOR_ATUALIZADO
    std::string leiautePagfor;       // the paying bank's electronic-payment layout
};

// The control of the modality screen that takes the focus after a refusal.
enum class FocoModalidade { Nenhum, Valor, Descricao };

struct RecusaModalidade {
    Recusa recusa;
    FocoModalidade foco = FocoModalidade::Nenhum;
};
using VerificacaoModalidade = std::optional<RecusaModalidade>;

// Step 1: the paying bank's checks (237: PIX then payee; 399, 1, 275, 409:
// payee unless the modality or purpose exempts it; 341: payee unless exempt,
// then PIX).
VerificacaoModalidade VerificaBancoDaModalidade(LinhaModalidadeTitulo& linha, const ContextoModalidadeTitulo& c);

// Steps 3 to 10, on the row as the slip grid left it.
VerificacaoModalidade VerificaLinhaModalidade(LinhaModalidadeTitulo& linha, const ContextoModalidadeTitulo& c);

// Both, with nothing between them (no modality screen to copy a grid).
VerificacaoModalidade VerificaModalidadeAntesDeGravar(LinhaModalidadeTitulo& linha, const ContextoModalidadeTitulo& c);

// The portfolio of a title: the net value less what was paid, less what the
// modalities already claim (launched less rejected); 0 rows claim nothing.
double CarteiraTitulo(double saldo, double totalLancado, double totalRejeitado);

} // namespace Pagar
