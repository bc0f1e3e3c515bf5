/*
 * Decides whether PIX data is acceptable, what a typed character does to a key, and which columns
 * a new PIX row starts with. The Verifica functions answer nullopt when they have no objection and
 * otherwise the message of the first check that fails, so the order of the checks decides what the
 * user reads. VerificaPixModalidade also rewrites the account type in the row it receives. The
 * Prepara functions work on a LinhaModalidade through shared clearing helpers, and there the order
 * of clearing and filling decides whether an earlier key survives.
 */
#include "payables/ChavePix.h"

#include <initializer_list>

#include "core/utf.h"

namespace Pagar {

int TamanhoMaximoChave(int posicao) {
    switch (posicao) {
    case 0: return 14;
    case 1: return 77;
    case 2: return 14;
    // Reached by the random key (3), by bank data (4) and by -1, when no type is chosen.
    default: return 36;
    }
}

Verificacao VerificaChavePix(int posicao, std::string_view chave) {
    const std::string t = core::trim(chave);
    if (t.empty()) return std::nullopt;
    if (posicao == static_cast<int>(TipoChavePix::Email) && t.find('@') == std::string::npos)
        return erro("O padrão do Tipo Chave E-mail está incorreto\r\nFavor verificar.");
    if (posicao == static_cast<int>(TipoChavePix::CpfCnpj)) {
        // Counted on the trimmed text, so " 11222333000181 " has 14 characters and passes.
        const std::size_t n = core::utf16Length(t);
        if (n != 11 && n != 14) return erro("Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\r\nFavor verificar.");
    }
    return std::nullopt;
}

std::string ChavePixGravada(std::string_view chave) { return core::upper(chave); }

// The typed character is not added here: the caller appends it to textoAntes when aceita is true.
// A refused character leaves the text as it was.
TeclaChave TeclaChavePix(int posicao, std::string_view textoAtual, char tecla) {
    TeclaChave r{true, std::string(textoAtual)};
    const bool telefone = posicao == static_cast<int>(TipoChavePix::Telefone);
    const bool documento = posicao == static_cast<int>(TipoChavePix::CpfCnpj);
    if (telefone || documento) {
        const bool digito = tecla >= '0' && tecla <= '9';
        if (!digito && tecla != '\b') {
            r.aceita = false;
            return r;
        }
    }
    // Only a key of exactly one digit gets the prefix, so it is not added twice. With "1" in the
    // edit and 9 typed, textoAntes is "+551" and the key becomes "+5519".
    if (telefone && textoAtual.size() == 1 && textoAtual[0] >= '0' && textoAtual[0] <= '9')
        r.textoAntes = "+55" + std::string(textoAtual);
    return r;
}

bool ContaFornecedorHabilitada(bool escolhaHabilitada, int posicao) {
    return !escolhaHabilitada || posicao < 0 || posicao == static_cast<int>(TipoChavePix::DadosBancarios);
}

int PosicaoTipoChave(std::string_view tipoChave) {
    if (tipoChave.empty()) return -1;
    // Position p is compared with the text "0" plus the digit p + 1, so "03" is found at p = 2.
    for (int p = 0; p <= static_cast<int>(TipoChavePix::DadosBancarios); ++p)
        if (tipoChave == std::string("0") + static_cast<char>('1' + p)) return p;
    // Gives 5, apart from the -1 of an empty type: ContaFornecedorHabilitada treats -1 as nothing
    // chosen and enables the account, but not 5.
    return static_cast<int>(TipoChavePix::DadosBancarios) + 1;
}

Verificacao VerificaCompensacaoPix(std::string_view codigoCompensacao, std::string_view modalidade) {
    if (codigoCompensacao == "009" && modalidade != "45")
        return informacao("Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\"");
    return std::nullopt;
}

Verificacao VerificaPixModalidade(int bancoModalidade, ModalidadePix& l) {
    if (bancoModalidade != 237 && bancoModalidade != 341) return std::nullopt;
    const bool bradesco = bancoModalidade == 237;
    auto vazio = [](const std::string& s) { return s.empty(); };
    // Changes only the one-digit forms; "01", "02" and an empty type stay as they are. It runs
    // after the key checks, so a row refused by those keeps its old value, and a row refused for a
    // missing field is already rewritten.
    auto normalizaConta = [&l] {
        if (l.tipoConta == "1") l.tipoConta = "01";
        else if (l.tipoConta == "2") l.tipoConta = "02";
    };
    if (l.modalidade == "45") {
        // Only a type that is present asks for the key here. A null type with an empty key goes on
        // to the required-field check and its longer message.
        if (l.tipoChave && vazio(l.chavePix))
            return aviso("O tipo de chave está marcado, necessário informar a chave pix.");
        // The row holds the stored codes, not positions: "02" is the e-mail key at position 1, and
        // "03" below is CPF/CNPJ at position 2.
        if (l.tipoChave && *l.tipoChave == "02" && l.chavePix.find('@') == std::string::npos)
            return erro("O padrão do Tipo Chave E-mail está incorreto\r\nFavor verificar.");
        if (l.tipoChave && *l.tipoChave == "03") {
            const std::size_t n = core::utf16Length(core::trim(l.chavePix));
            if (n != 11 && n != 14)
                return erro("Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\r\nFavor verificar.");
        }
        normalizaConta();
        // Null and an empty text both count as no type chosen.
        const bool faltaTipo = !l.tipoChave || l.tipoChave->empty();
        // Bank 237 also requires the account type; 341 takes the row without it. Modality 47 below
        // makes the same distinction.
        if (bradesco) {
            if (faltaTipo || vazio(l.chavePix) || vazio(l.tipoConta) || vazio(l.finalidadeDoc))
                return aviso("Os Campos: Tipo de Chave, Chave Pix, Tipo de Conta e Tipo de serviço são obrigatórios "
                             "para a modalidade 45.\r\nFavor Verificar!");
        } else if (faltaTipo || vazio(l.chavePix) || vazio(l.finalidadeDoc)) {
            return aviso("Os Campos: Tipo de Chave, Chave Pix e Tipo de serviço são obrigatórios para a modalidade "
                         "45.\r\nFavor Verificar!");
        }
    } else if (l.modalidade == "47") {
        normalizaConta();
        if (bradesco) {
            if (vazio(l.pixQrcode) || vazio(l.tipoConta) || vazio(l.finalidadeDoc))
                return aviso("Os Campos: Pix QR-CODE, Tipo de Conta e Tipo de serviço são obrigatórios para a "
                             "modalidade 47.\r\nFavor Verificar!");
        } else if (vazio(l.pixQrcode) || vazio(l.finalidadeDoc)) {
            return aviso("Os Campos: Pix QR-CODE e Tipo de serviço são obrigatórios para a modalidade 47.\r\nFavor "
                         "Verificar!");
        }
    }
    return std::nullopt;
}

namespace {

void limpa(LinhaModalidade& l, std::initializer_list<const char*> colunas) {
    for (const char* c : colunas) l.limpa(c);
}

void limpaConta(LinhaModalidade& l) {
    limpa(l, {"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
              "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"});
}

// Includes the QR code, so a form of posting that must keep it cannot use this helper.
void limpaBoleto(LinhaModalidade& l) {
    limpa(l, {"PIX_QRCODE", "LINHA_DIGITAVEL_BLOCO1", "LINHA_DIGITAVEL_BLOCO2", "LINHA_DIGITAVEL_BLOCO3",
              "LINHA_DIGITAVEL_BLOCO4", "DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO"});
}

} // namespace

// The two columns are decided separately, and an empty supplier value writes nothing. A row that
// has a key but no type keeps its key and takes only the type.
void PreencheChaveDoFornecedor(LinhaModalidade& l, const ChaveFornecedor& f) {
    if (l.vazio("CHAVE_PIX") && !f.chavePix.empty()) l.defineTexto("CHAVE_PIX", f.chavePix);
    if (l.vazio("TIPO_CHAVE") && !f.tipoChave.empty()) l.defineTexto("TIPO_CHAVE", f.tipoChave);
}

void PreparaPixBanrisul(LinhaModalidade& l, bool dadosBancarios, const ChaveFornecedor& fornecedor) {
    l.defineTexto("CODIGO_COMPENSACAO", "009");
    // With bank data chosen, the account and any key already typed stay, and the fill at the end
    // then touches only what is empty. Otherwise the key is cleared first, so the supplier's key
    // replaces it.
    if (!dadosBancarios) {
        limpaConta(l);
        limpa(l, {"TIPO_CHAVE", "CHAVE_PIX"});
    }
    limpaBoleto(l);
    PreencheChaveDoFornecedor(l, fornecedor);
}

void PreparaPixSofisa(LinhaModalidade& l) {
    limpaConta(l);
    limpa(l, {"TIPO_CHAVE", "CHAVE_PIX"});
    limpaBoleto(l);
}

void PreparaPixItauBradesco(LinhaModalidade& l, bool qrCode, bool itau, const ChaveFornecedor& fornecedor) {
    if (qrCode) {
        limpaConta(l);
        limpa(l, {"TIPO_CHAVE", "CHAVE_PIX"});
    } else {
        // Nothing clears the key on this path, so a typed key wins over the supplier's. The
        // typed-line blocks and slip dates also stay, since limpaBoleto is not called.
        PreencheChaveDoFornecedor(l, fornecedor);
        limpaConta(l);
        l.limpa("PIX_QRCODE");
    }
    if (itau) l.defineTexto("FINALIDADE_DOC", "20");
}

} // namespace Pagar
