/*
 * Translates between the position chosen in a bank's posting selector and the modality code it
 * stands for. FormasLancamento picks a constant table by bank number, and the two lookups search
 * that table in opposite directions. A bank without a table yields an empty list, so both lookups
 * then return no value without a special case.
 */
#include "payables/FormasLancamento.h"

namespace Pagar {

// The tables are local statics, built on the first call and kept until the program ends, so the
// returned reference stays valid and later calls build nothing. Callers share the same vectors,
// which the const return keeps them from changing.
const std::vector<FormaLancamento>& FormasLancamento(int banco) {
    // posicao must equal the entry's index, here 0 to 22. Positions do not follow code order: 20
    // is "60" while 21 is "45". Append new forms at the end, because inserting one in the middle
    // shifts the positions after it and changes what an already held position means.
    static const std::vector<FormaLancamento> itau{
        {0, "CRÉDITO EM CONTA CORRENTE NO ITAÚ", "01"},
        {1, "CHEQUE PAGAMENTO/ADMINISTRATIVO", "02"},
        {2, "DOC \"C\"", "03"},
        {3, "CRÉDITO EM CONTA POUPANÇA NO ITAÚ", "05"},
        {4, "CRÉDITO EM CONTA CORRENTE DE MESMA TITULARIDADE", "06"},
        {5, "DOC \"D\"", "07"},
        {6, "ORDEM DE PAGAMENTO À DISPOSIÇÃO", "10"},
        {7, "PAGAMENTO DE CONCESSIONÁRIAS", "13"},
        {8, "DARF NORMAL", "16"},
        {9, "GPS - GUIA DA PREVIDÊNCIA SOCIAL", "17"},
        {10, "DARF SIMPLES", "18"},
        {11, "IPTU", "19"},
        {12, "GARE - SP ICMS", "22"},
        {13, "IPVA", "25"},
        {14, "DPVAT", "27"},
        {15, "GR-PR - COM CÓDIGO DE BARRAS", "28"},
        {16, "PAGAMENTO DE TÍTULOS EM COBRANÇA NO ITAÚ", "30"},
        {17, "PAGAMENTO DE TÍTULOS EM COBRANÇA EM OUTROS BANCOS", "31"},
        {18, "TED - OUTRO TITULAR", "41"},
        {19, "TED - MESMO TITULAR", "43"},
        {20, "CARTÃO SALÁRIO", "60"},
        {21, "PIX TRANSFERÊNCIA", "45"},
        {22, "PIX QR-CODE", "47"},
    };
    // Positions mean something only together with their bank: position 3 is "10" here, "05" for
    // bank 341 and "01" for bank 237.
    static const std::vector<FormaLancamento> santander{
        {0, "Crédito em Conta Corrente", "01"},
        {1, "Transferências para outros bancos (DOC, TED CIP e TED STR)", "03"},
        {2, "Crédito em Conta Poupança", "05"},
        {3, "Ordem de Pagamento/Recibo", "10"},
        {4, "Pagamento de Contas e Tributos com Código de Barras", "11"},
        {5, "Tributo - DARF Normal", "16"},
        {6, "Tributo - GPS (Guia da Previdência Social)", "17"},
        {7, "Tributo - DARF Simples", "18"},
        {8, "Caixa \"Autenticação\"", "20"},
        {9, "Tributo - GARE SP ICMS", "22"},
        {10, "Tributo - GARE SP DR", "23"},
        {11, "Tributo - GARE SP ITCMD", "24"},
        {12, "Tributo - IPVA SP, RS e MG", "25"},
        {13, "Tributo - LICENCIAMENTO SP, RS e MG", "26"},
        {14, "Tributo - DPVAT SP, RS e MG", "27"},
        {15, "Liquidação de Títulos do Próprio Banco", "30"},
        {16, "Liquidação de Títulos outros Bancos", "31"},
        {17, "Ordem de Crédito por Teleprocessamento - OCT", "35"},
    };
    // The entries run alphabetically by caption, so the codes look shuffled. Adding a form in its
    // alphabetical place would renumber the positions that follow.
    static const std::vector<FormaLancamento> bradesco{
        {0, "Cadastro de favorecidos", "99"},
        {1, "Cartão Salário", "04"},
        {2, "Cheque Pagamento / Administrativo", "02"},
        {3, "Crédito em Conta Corrente", "01"},
        {4, "Crédito em Conta Poupança", "05"},
        {5, "Débito em Conta Corrente", "50"},
        {6, "Depósito Judicial em Conta Corrente", "71"},
        {7, "Depósito Judicial em Poupança", "72"},
        {8, "DOC/TED", "03"},
        {9, "Extrato de Conta Corrente", "40"},
        {10, "Extrato de Conta Investimento", "73"},
        {11, "Extrato para Gestão de Caixa", "70"},
        {12, "Liquidação de Títulos do Próprio Banco", "30"},
        {13, "OP à Disposição", "10"},
        {14, "Pagamento com Autenticação", "20"},
        {15, "Pagamento de Contas e Tributos com Código de Barras", "11"},
        {16, "Pagamento de Títulos de Outros Bancos", "31"},
        {17, "Pix QR-CODE", "47"},
        {18, "Pix Transferência", "45"},
        {19, "TED - Mesma Titularidade", "43"},
        {20, "TED - Outra Titularidade", "41"},
        {21, "TED para Transferência de Conta Investimento", "44"},
        {22, "Tributo - DARF Normal", "16"},
        {23, "Tributo - DARF Simples", "18"},
        {24, "Tributo - DARJ", "21"},
        {25, "Tributo - DPVAT", "27"},
        {26, "Tributo - GARE-SP DR", "23"},
        {27, "Tributo - GARE-SP ICMS", "22"},
        {28, "Tributo - GARE-SP ITCMD", "24"},
        {29, "Tributo - GPS (Guia da Previdência Social)", "17"},
        {30, "Tributo - IPTU - Prefeituras", "19"},
        {31, "Tributo - IPVA", "25"},
        {32, "Tributo - Licenciamento", "26"},
    };
    // These codes have three digits with a leading zero. They are compared as text, so the zero is
    // part of the code and "81" would not find "081".
    static const std::vector<FormaLancamento> citibank{
        {0, "DOC COMPE", "071"},
        {1, "Transf. de fundos de uma conta Citibank para outra conta Citibank", "072"},
        {2, "Cheque administrativo", "073"},
        {3, "Pagamento de título bancário (Ficha de Compensação)", "081"},
        {4, "TED (novo)", "083"},
    };
    // Gives the default branch something lasting to return by reference.
    static const std::vector<FormaLancamento> nenhuma;
    switch (banco) {
    case 341: return itau;
    case 33: return santander;
    case 237: return bradesco;
    case 745: return citibank;
    default: return nenhuma;
    }
}

// Matches the posicao field instead of indexing the vector, so a negative or too large position
// simply finds nothing. The result is an own copy of the code: (341, 21) gives "45".
std::optional<std::string> CodigoDaPosicao(int banco, int posicao) {
    for (const auto& f : FormasLancamento(banco))
        if (f.posicao == posicao) return std::string(f.codigo);
    return std::nullopt;
}

// The inverse of CodigoDaPosicao. The first match wins, which is unambiguous only while a code
// appears once in its bank's table. The text must match exactly, with no trimming or padding:
// (237, "45") gives 18.
std::optional<int> PosicaoDoCodigo(int banco, std::string_view codigo) {
    for (const auto& f : FormasLancamento(banco))
        if (codigo == f.codigo) return f.posicao;
    return std::nullopt;
}

} // namespace Pagar
