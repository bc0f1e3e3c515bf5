#pragma once
// Conditions the cost row screens' statements share, as SQL text pieces
// (parameters :CODIGO_EMPRESA, :CODIGO_EMPENHO; table aliases given).

// The account of the code belongs to the company or to a company that has it
// as a branch, and has no child accounts.
#define CONTA_DA_EMPRESA(C)                                                                                     \
    "(" C ".CODIGO_EMPRESA = :CODIGO_EMPRESA OR " C ".CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA FROM "       \
    "VELTA_FIS.FILIAL FI WHERE FI.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA)) AND "                               \
    "VELTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(" C ".CODIGO_CONTA_CONTABIL) = 0"
// A cost object that the employee of the database user may use.
#define OBJETO_DO_USUARIO(O)                                                                                    \
    "EXISTS (SELECT 1 FROM VELTA_GER.OBJETO_CUSTO_FUNCIONARIO OCF JOIN VELTA_RH.FUNCIONARIO FU "               \
    "ON FU.CODIGO_FUNCIONARIO = OCF.CODIGO_FUNCIONARIO WHERE OCF.CODIGO_OBJETO_CUSTO = " O                      \
    " AND FU.USERNAME = USER)"

// Cost object listed for the account numbered like the code.
#define OBJETO_NA_CONTA(O)                                                                                      \
    "EXISTS (SELECT 1 FROM VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X JOIN VELTA_FIS.CONTA_CONTABIL C "           \
    "ON C.CODIGO_CONTA_CONTABIL = X.CODIGO_CONTA_CONTABIL WHERE X.CODIGO_OBJETO_CUSTO = " O                     \
    " AND C.CONTA = :CODIGO_EMPENHO AND " CONTA_DA_EMPRESA("C") ")"
// The account numbered like the code lists no cost object at all.
#define CONTA_SEM_OBJETOS                                                                                       \
    "NOT EXISTS (SELECT 1 FROM VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X JOIN VELTA_FIS.CONTA_CONTABIL C "       \
    "ON C.CODIGO_CONTA_CONTABIL = X.CODIGO_CONTA_CONTABIL WHERE C.CONTA = :CODIGO_EMPENHO AND "                 \
    CONTA_DA_EMPRESA("C") ")"
// Cost object linked to the code for the company.
#define OBJETO_DO_EMPENHO(O)                                                                                    \
    "EXISTS (SELECT 1 FROM VELTA_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_OBJETO_CUSTO = " O                        \
    " AND EC.CODIGO_EMPENHO = :CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = :CODIGO_EMPRESA)"

