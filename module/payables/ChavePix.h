#pragma once
// PIX keys of the payment modalities: the key types, the key's maximum length
// by type, the checks on leaving a key edit, what typing may add to a key, and
// the checks a PIX modality row must pass before it is saved (banks 237 and 341).
#include <optional>
#include <string>
#include <string_view>

#include "payables/MapaCampos.h"
#include "payables/Recusa.h"

namespace Pagar {

// The key-type choice's position (the stored TIPO_CHAVE is the position + 1,
// written "01" to "05").
enum class TipoChavePix { Telefone = 0, Email = 1, CpfCnpj = 2, Aleatoria = 3, DadosBancarios = 4 };

// Maximum length of a key of the type at `posicao` (-1 when none is chosen):
// 14 phone ("+55" and 11 digits), 77 e-mail, 14 CPF/CNPJ, otherwise 36.
int TamanhoMaximoChave(int posicao);

// The checks on leaving a key edit: an e-mail key needs an at sign, a CPF/CNPJ
// key 11 or 14 characters once trimmed. Blank keys are accepted.
Verificacao VerificaChavePix(int posicao, std::string_view chave);

// The key as stored after an accepted exit: in upper case.
std::string ChavePixGravada(std::string_view chave);

// Typing a character into a key edit. Phone and CPF/CNPJ keys take digits and
// Backspace (8) only. A phone key that holds exactly one digit becomes "+55"
// followed by it before the typed character is added.
struct TeclaChave {
    bool aceita = true;          // false: the character is dropped
    std::string textoAntes;      // the key's text before the character is added
};
TeclaChave TeclaChavePix(int posicao, std::string_view textoAtual, char tecla);

// Banrisul: the supplier's account edits are enabled when the key-type choice
// is disabled, when no type is chosen, or for "Dados Bancários".
bool ContaFornecedorHabilitada(bool escolhaHabilitada, int posicao);
// The position of a stored key type ("01" to "05"); -1 for none (empty), and
// for any other text a position that is no type's.
int PosicaoTipoChave(std::string_view tipoChave);

// Banrisul: PIX ("009") in the compensation choice is for modality "45" only.
Verificacao VerificaCompensacaoPix(std::string_view codigoCompensacao, std::string_view modalidade);

// The PIX columns of a modality row, as the save checks read them.
struct ModalidadePix {
    std::string modalidade;                 // MODALIDADE_PAGAMENTO
    std::optional<std::string> tipoChave;   // TIPO_CHAVE (null when not chosen)
    std::string chavePix;                   // CHAVE_PIX
    std::string tipoConta;                  // TIPO_CONTA
    std::string finalidadeDoc;              // FINALIDADE_DOC
    std::string pixQrcode;                  // PIX_QRCODE
};

// The save checks of a PIX row of paying bank 237 or 341 (other banks and
// modalities other than 45 and 47: nothing). They write TIPO_CONTA "1" and "2"
// as "01" and "02".
Verificacao VerificaPixModalidade(int bancoModalidade, ModalidadePix& linha);

// The supplier's registered key (VELTA_MAT.FORNECEDOR).
struct ChaveFornecedor {
    std::string tipoChave;
    std::string chavePix;
};

// An empty key and an empty key type of the row take the supplier's.
void PreencheChaveDoFornecedor(LinhaModalidade& linha, const ChaveFornecedor& fornecedor);

// How a PIX form of posting prepares a new modality row (the columns written
// through the row interface):
// - Banrisul "45": compensation "009"; unless the key type is "Dados
//   Bancários" the supplier's account and the key are cleared; the QR code,
//   the typed-line blocks and the slip dates are cleared; an empty key and key
//   type then take the supplier's (PreencheChaveDoFornecedor).
void PreparaPixBanrisul(LinhaModalidade& linha, bool dadosBancarios, const ChaveFornecedor& fornecedor);
// - Sofisa "45" and "47": the supplier's account, key, key type, QR code,
//   blocks and slip dates are cleared.
void PreparaPixSofisa(LinhaModalidade& linha);
// - Itaú and Bradesco CNAB 240: a transfer fills an empty key and key type from
//   the supplier and clears the supplier's account and the QR code; a QR code
//   clears the supplier's account, the key and its type. Itaú also sets the
//   PIX purpose "20" (Fornecedores).
void PreparaPixItauBradesco(LinhaModalidade& linha, bool qrCode, bool itau, const ChaveFornecedor& fornecedor);

} // namespace Pagar
