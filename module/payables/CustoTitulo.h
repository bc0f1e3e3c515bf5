#pragma once
// The rules of a payable title's cost distribution that need no screen: who
// may change the rows, which facts of a row refuse its posting and in which
// order, the lock on titles of incoming invoices and the warning of a value
// left undistributed. The tab of the title detail screen gathers the facts
// by its lookups and shows what these answer.
#include <optional>
#include <string>

#include "payables/Recusa.h"

namespace Pagar {

enum class OperacaoCusto { Adicionar = 0, Alterar = 1, Excluir = 2 };

// "adicionar", "alterar" or "excluir".
const char* PalavraOperacao(OperacaoCusto op);

// The user's flags come from the employee row of the database user (empty
// when there is none); `aprovacaoPagamento` is the configuration switch.
struct PermissaoCusto {
    std::optional<int> permiteExcluirDistribFin;
    std::optional<int> alterarDistribuicao;
    bool aprovacaoPagamento = false;
    std::string situacaoAprovacao;  // "A" approved, "V" endorsed
    std::string origem;             // "P" needs no change flag
};
Verificacao VerificaPermissaoDistribuicao(OperacaoCusto op, const PermissaoCusto& p);

// What the lookups found for a row about to be posted.
struct FatosLinhaCusto {
    bool metodoC = false;            // calculo_faturamento is "METODO_C"
    bool unificado = false;          // plano_contas_unificado 1
    int possuiObjetoCusto = 0;       // cost objects of the row's account
    int possuiCentroCusto = 0;       // the account takes a cost centre
    bool temObjeto = false;          // CODIGO_OBJETO_CUSTO set
    bool temEmpenho = true;          // CODIGO_EMPENHO set
    int empenhosDoUsuario = 0;       // user links allowing the commitment
    int objetosDoUsuario = 0;        // the same restricted to the object
    bool empenhoComObjeto = false;   // commitment and object belong together
    bool usuarioUsaObjeto = false;   // the user may use the object with it
    std::string tipoGrupo;           // TIPO of the commitment's group
    bool objetoNaConta = false;      // unified: an active object of the account
    bool contaValida = false;        // unified: active financial commitment, visible account
};
// Steps 1 to 4 and 6 of the checks before posting, in order; the first
// refusal wins. Under the unified chart an account without cost centre has
// its object cleared: `limpaObjeto` tells the caller.
Verificacao VerificaLinhaCusto(const FatosLinhaCusto& f, bool* limpaObjeto = nullptr);

// The minimum term between issue and due date: the location's minimum,
// replaced by the smallest of the commitment's overrides when there is one.
int PrazoMinimoCusto(int diasMinimoLocal, std::optional<int> menorMinimoEmpenho);
Recusa PrazoMinimoRecusado(int minimo);

// An invoice title whose invoice was entered on or after the date from which
// invoice titles take their distribution from the invoice. Dates as day numbers.
struct TituloDaNota {
    bool temNota = false;
    std::string origemTitulo, origemNota;
    std::optional<double> dataSistemaCustoNE, dataEntradaNota;
};
bool DistribuicaoDaNota(const TituloDaNota& t);
// The refusal of an add, delete or move of a row of such a title.
Recusa RecusaDistribuicaoDaNota();

// "Atenção! Faltam <valor> a serem distribuídos na apuração dos custos!!!"
std::string MensagemFaltaDistribuir(const std::string& valor);

} // namespace Pagar
