#pragma once
// The decisions of an item's lot page taken from a few values: the grid's
// columns, the checks before a lot is written, when leaving a column writes
// the lot, and how the lot total compares with the item's stock quantity.
// Plain functions; the screen reads the row, asks these and acts.
#include <optional>
#include <string>

namespace lotes {

// Columns of the lot grid.
enum Coluna : int {
    ColunaNumero = 0,
    ColunaCodigo = 1,
    ColunaProduto = 2,
    ColunaUnidade = 3,
    ColunaQuantidade = 4,
    ColunaValidade = 5,
    ColunaLoteFabrica = 6,
    ColunaDocumento = 7,
    ColunaReferencia = 8,
};

// The document and reference columns show when the material's family takes
// its lots from purchase orders; the last column the user fills follows.
bool ColunasDeCompraVisiveis(int loteValidadeCompra);
int UltimaColunaEditavel(int loteValidadeCompra);

// A lot as the checks read it; dates as day numbers.
struct LoteDigitado {
    std::optional<double> quantidade;
    std::optional<double> validade;
    std::string numeroLoteFabrica;   // trimmed
    bool temItem = false;            // SEQUENCIAL_ITEM_ENTRADA filled
};

struct RecusaLote {
    std::string mensagem;
    int coluna = -1;                 // where the grid goes; -1: stays
};

inline constexpr const char* MsgQuantidadeZero = "Quantidade do Lote não pode ser zero! ";
inline constexpr const char* MsgValidadeNula = "Data de Validade não pode ser nula! ";
inline constexpr const char* MsgLoteNulo = "Número do Lote não pode ser nulo! ";
inline constexpr const char* MsgValidadeVencida = "Data de Validade tem que ser maior que a Data Atual !";
inline constexpr const char* MsgSemItem = "Sequencial Item Entrada não pode ser nulo !";
inline constexpr const char* MsgLoteMaiorQueNota = "Quantidade do Lote não pode ser maior que a Quantidade da Nota !";
inline constexpr const char* MsgLoteDivergente = "Quantidade da Nota divergente da Quantidade do Lote!";

// The first refusal of a lot about to be written, in the screen's order.
// While a lot is being added (`adicionando`) only the entry item is required.
// `agora` is the server's date and time: the validity must be later.
std::optional<RecusaLote> VerificaLote(const LoteDigitado& lote, double agora, bool adicionando);

// Leaving the quantity or validity column writes a lot in edit once its
// validity, quantity and factory lot number are all filled.
bool GravaAoSairDaColuna(int coluna, const LoteDigitado& lote);

// The lot total against the item's stock quantity, both read to the four
// decimals the quantities are stored with.
bool LoteExcedeNota(double totalLote, double quantidadeUnd);
bool LoteDivergeDaNota(double totalLote, double quantidadeUnd);

// The lots and the transfers into the item, in the material's stock unit; an
// own lot also transferred into the item counts once, as the list shows it.
inline constexpr const char* SQL_TotalLote = R"SQL(SELECT /*PRG# 6775*/
       NVL(SUM(VELTA_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA(X.SEQUENCIAL_PRODUTO, X.QUANTIDADE)), 0) TOTAL_LOTE
  FROM (SELECT L.SEQUENCIAL_PRODUTO, L.QUANTIDADE FROM VELTA_MAT.LOTE_VALIDADE L
         WHERE L.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA
           AND NOT EXISTS (SELECT 1 FROM VELTA_MAT.LOTE_VALIDADE_TRANSFERENCIA T
                            WHERE T.ID_LOTE_VALIDADE = L.ID_LOTE_VALIDADE
                              AND T.SEQUENCIAL_ITEM_ENTRADA = L.SEQUENCIAL_ITEM_ENTRADA)
        UNION ALL
        SELECT L.SEQUENCIAL_PRODUTO, T.QUANTIDADE FROM VELTA_MAT.LOTE_VALIDADE_TRANSFERENCIA T
          JOIN VELTA_MAT.LOTE_VALIDADE L ON L.ID_LOTE_VALIDADE = T.ID_LOTE_VALIDADE
         WHERE T.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA) X)SQL";

} // namespace lotes
