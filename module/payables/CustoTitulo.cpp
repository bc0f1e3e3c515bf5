/*
 * Decides, from facts the caller has already gathered, whether the cost rows of a payable title
 * may be changed or posted, and words the refusals. Nothing here looks data up or keeps state
 * between calls. The two row checks stop at the first refusal and return it with its message kind;
 * an empty result lets the operation go on. The invoice lock and the minimum term keep the
 * decision apart from its message, so the caller joins the two.
 */
#include "CustoTitulo.h"

namespace Pagar {

const char* PalavraOperacao(OperacaoCusto op) {
    switch (op) {
    case OperacaoCusto::Adicionar: return "adicionar";
    case OperacaoCusto::Alterar: return "alterar";
    case OperacaoCusto::Excluir: return "excluir";
    }
    return "";
}

// The first flag gates adding and changing as well as deleting, and an empty flag counts as 0. The
// second counts only for state A or V with the approval switch on, where an explicit 0 refuses but
// an empty flag passes.
Verificacao VerificaPermissaoDistribuicao(OperacaoCusto op, const PermissaoCusto& p) {
    const std::string palavra = PalavraOperacao(op);
    if (p.permiteExcluirDistribFin.value_or(0) == 0)
        return informacao("Usuário não possui permissão para " + palavra + " a Distribuição Financeira !");
    if (!p.aprovacaoPagamento || (p.situacaoAprovacao != "A" && p.situacaoAprovacao != "V")) return std::nullopt;
    if (p.origem != "P" && p.alterarDistribuicao && *p.alterarDistribuicao == 0)
        return informacao("Usuário não possui permissão para " + palavra +
                          " a Distribuição Financeira de Títulos Aprovados ou Vistados !");
    return std::nullopt;
}

Verificacao VerificaLinhaCusto(const FatosLinhaCusto& f, bool* limpaObjeto) {
    if (limpaObjeto) *limpaObjeto = false;
    // Under the unified chart, the lookup refusals below need at least two cost objects on the
    // account; with 0 or 1 a failed lookup is passed over.
    const bool variasContas = f.possuiObjetoCusto > 1;
    if (!f.metodoC) {
        if (f.empenhosDoUsuario == 0) {
            if (!f.unificado) return aviso("Empenho Inexistente ou não permitido para o usuário!");
            if (variasContas) return aviso("Conta Contábil Inexistente ou não permitida para o usuário!");
        }
        if (f.temObjeto && f.objetosDoUsuario == 0) {
            if (!f.unificado) return aviso("Objeto Custo Inexistente ou não permitido para o usuário!");
            if (variasContas)
                return aviso("Objeto Custo não permitido para o usuário ou Objeto de Custo não configurado para a "
                             "conta, verifique no Plano de Contas Unificado, aba Objeto Custo!");
        }
    }
    if (!f.empenhoComObjeto) {
        if (!f.unificado) return aviso("Empenho não cadastrado ou não permitido para o objeto de custo!");
        if (variasContas) return aviso("Conta Contábil não cadastrada ou não permitida para o objeto de custo!");
    }
    if (f.temObjeto && !f.usuarioUsaObjeto && (!f.unificado || variasContas))
        return aviso("Objeto Custo não cadastrado ou não permitido para o usuário!");
    if (f.tipoGrupo != "D" && f.tipoGrupo != "I")
        return erro("O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !");
    if (f.unificado) {
        if (f.possuiObjetoCusto >= 1 && !f.objetoNaConta)
            return erro("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ");
        // Set before the account check, so the flag can be true even when that check then refuses
        // the row.
        if (f.possuiCentroCusto == 0 && f.temObjeto && limpaObjeto) *limpaObjeto = true;
        if (f.temEmpenho && !f.contaValida)
            return erro("Conta Contábil inválida ou não visível no Módulo Financeiro! É necessário configurá-la no "
                        "cadastro de Plano de Contas! ");
    }
    return std::nullopt;
}

int PrazoMinimoCusto(int diasMinimoLocal, std::optional<int> menorMinimoEmpenho) {
    // The override wins even when it is the larger: 30 locally and 45 on the commitment gives 45.
    return menorMinimoEmpenho ? *menorMinimoEmpenho : diasMinimoLocal;
}

Recusa PrazoMinimoRecusado(int minimo) {
    return informacao("O prazo de vencimento deve ser maior que " + std::to_string(minimo) + " dias!");
}

bool DistribuicaoDaNota(const TituloDaNota& t) {
    // Both dates must be present before they are compared, and equal dates lock the title.
    return t.temNota && t.origemTitulo == "M" && t.origemNota == "M" && t.dataSistemaCustoNE && t.dataEntradaNota &&
           *t.dataSistemaCustoNE <= *t.dataEntradaNota;
}

Recusa RecusaDistribuicaoDaNota() {
    return erro("Operação não permitida ! Para ajustar a Distribuição Financeira de Títulos originados de Notas de "
                "Entrada, é necessário ajustar a Distribuição Financeira da Nota!");
}

std::string MensagemFaltaDistribuir(const std::string& valor) {
    return "Atenção! Faltam " + valor + " a serem distribuídos na apuração dos custos!!!";
}

} // namespace Pagar
