#pragma once
// Which controls of the payable-title detail screen accept input, computed from
// the title row, its state, how the screen was opened and the configuration
// switches. The rules run in a fixed order and a later rule overrides an earlier
// one for the same control, so the whole computation is one pure function.
#include <optional>
#include <string>
#include <vector>

namespace Pagar {

enum class EstadoLinha { Navegacao, Edicao, Insercao };

// Origin values by choice index; the academic switch inserts "C" before "O".
std::vector<char> OrigensTitulo(bool utilizaAcademico);
// The captions of the origin choices, in the same order.
std::vector<std::string> LegendasOrigem(bool utilizaAcademico);
// Index of an origin value among the choices, -1 when it is not one of them.
int IndiceOrigem(char origem, bool utilizaAcademico);

struct EntradaHabilitacao {
    // the title row
    char origem = 'M';
    std::string situacaoAprovacao;       // situacao_aprovacao
    bool tributacaoEntrada = false;      // SEQUENCIAL_TRIBUTACAO_ENTRADA set
    bool integrado = false;              // Data_Integracao set and Numero_Recno_DataFlex not 0
    EstadoLinha estado = EstadoLinha::Navegacao;
    // the screen and the list
    bool ativaOuDesativa = true;         // opened for editing
    bool listaVisivel = false;           // the list screen is visible
    bool tituloDaNota = false;           // the invoice header is adding the title
    int alteraTituloPagar = 1;           // ALTERA_TITULO_PAGAR of the parameters
    bool temHistoricoPagamento = false;
    // configuration
    int aprovacaoPagamento = 0;
    bool replicacaoDados = false;
    bool metodoC = false;                // CALCULO_FATURAMENTO is "METODO_C"
    bool utilizaAcademico = false;
    // the session user's ALTERAR_DISTRIBUICAO, when the employee row exists
    std::optional<int> alterarDistribuicao;
    bool alteraDistribuicaoAnterior = false;
    // stored row (read by key) for the METODO_C location rule
    bool recnoArmazenado = false;
    int diasAteVencimentoOriginal = 0;   // from the server's date
    std::string situacaoArmazenada;
    // answers of the other rules
    bool travaLocalCobranca = false;     // the user's default collection location locks it
    bool habilitarDataEmissao = false;   // the list's issue-date rule
};

struct EstadoControles {
    bool origem = true, origemSomenteLeitura = false;
    bool empresa = true, empresaSomenteLeitura = false;
    bool especie = true, numero = true, fornecedor = true, local = true;
    bool contrato = true, documento = true;
    bool dataEmissao = true, vencimentoOriginal = true, vencimento = true;
    bool indice = true, valor = true;
    bool encargos = true, numeroTituloBanco = true, taxaBoleto = true;
    bool desconto = true;
    bool custoAdiciona = true, custoModifica = true, custoExclui = true;
    bool gerarParcelas = true, novo = true;
    bool observacao = true, observacaoPagFor = true;
    bool ocorrencias = true, modalidadeModifica = true, modalidadeExclui = true;
    bool abaNotaEntrada = true, rotuloEmissao = true;
    bool alteraDistribuicao = false;
    std::vector<bool> escolhas;          // one per origin choice
};

EstadoControles RegrasHabilitacao(const EntradaHabilitacao& e);

// Days allowed between issue and due date: the location's minimum, replaced by
// the smallest commitment minimum when there is one (negative means none).
// True when the title keeps to it.
bool PrazoMinimoAtendido(int diasMinimoLocal, int menorMinimoEmpenho, int diasEmissaoVencimento);

}  // namespace Pagar
