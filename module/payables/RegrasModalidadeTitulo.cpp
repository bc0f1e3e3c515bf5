/*
 * Runs a payable's modality row through two chains of checks in which an empty result means go on
 * and a filled one stops the run. The first chain picks the PIX and payee checks by paying bank;
 * the second compares amounts and then fills, clears or flags bank-specific columns. The row is
 * taken by reference and changed on the way, so callers must read it back afterwards and not rely
 * on a refusal leaving it as it was. The small helpers attach the focus target to refusals from
 * the shared rules.
 */
#include "payables/RegrasModalidadeTitulo.h"

#include "core/utf.h"
#include "payables/ChavePix.h"

namespace Pagar {

namespace {

// An empty check stays empty, so callers can write `if (auto r = recusa(...)) return r;` and fall
// through on acceptance.
VerificacaoModalidade recusa(const Verificacao& v, FocoModalidade foco = FocoModalidade::Nenhum) {
    if (!v) return std::nullopt;
    return RecusaModalidade{*v, foco};
}

VerificacaoModalidade favorecido(const LinhaModalidadeTitulo& l, const ContextoModalidadeTitulo& c) {
    return recusa(ValidaFavorecidoModalidade(c.validarCnpjCpf, l.razaoSocialFavorecido, l.cnpjCpfFavorecido,
                                             l.tipoPessoaFavorecido));
}

// The account type is copied back before the result is returned, so the row keeps the value the
// PIX check left there even when it refuses.
VerificacaoModalidade pix(LinhaModalidadeTitulo& l, int banco) {
    ModalidadePix p{l.modalidade, l.tipoChave, l.chavePix, l.tipoConta, l.finalidadeDoc, l.pixQrcode};
    const Verificacao v = VerificaPixModalidade(banco, p);
    l.tipoConta = p.tipoConta;
    return recusa(v);
}

bool umDe(const std::string& m, std::initializer_list<const char*> codigos) {
    for (const char* c : codigos)
        if (m == c) return true;
    return false;
}

} // namespace

VerificacaoModalidade VerificaBancoDaModalidade(LinhaModalidadeTitulo& l, const ContextoModalidadeTitulo& c) {
    // A row without a paying bank passes here; the row chain refuses it later, after the value and
    // slip checks.
    if (!l.bancoModalidade) return std::nullopt;
    const int banco = *l.bancoModalidade;
    switch (banco) {
    case 237:
        // PIX goes first, so a row failing both checks shows the PIX message; for 341 the payee
        // message wins.
        if (auto r = pix(l, banco)) return r;
        return favorecido(l, c);
    case 399:
    case 1:
    case 275:
    case 409:
        if (ExigeDocumentoFavorecido(banco, l.modalidade, l.finalidadeDoc)) return favorecido(l, c);
        return std::nullopt;
    case 341:
        if (ExigeDocumentoFavorecido(banco, l.modalidade, l.finalidadeDoc))
            if (auto r = favorecido(l, c)) return r;
        return pix(l, banco);
    // Bank 756 also lands here: its payee check runs in the row chain instead.
    default: return std::nullopt;
    }
}

VerificacaoModalidade VerificaLinhaModalidade(LinhaModalidadeTitulo& l, const ContextoModalidadeTitulo& c) {
    // 3. The modalities may not exceed the title's net value.
    if (auto r = recusa(VerificaValorModalidade(c.valorLiquido, c.totais, l.valorAntigo, l.valor), FocoModalidade::Valor))
        return r;
    // 4. The slip's value must be one of the title's amounts.
    if (auto r = recusa(VerificaValorBoleto(l.bancoFornecedor, l.valorDocumento, c.valorTitulo, c.valorAberto,
                                            c.valorAtualizado),
                        FocoModalidade::Descricao))
        return r;
    // 5. Bradesco slips of other banks: digits-only account, computed check digits.
    if (l.bancoFornecedor == 237 && l.modalidade == "31") {
        // This rule throws instead of answering a Verificacao. Both digits are assigned after it
        // returns, so a refusal leaves the old digits in the row.
        try {
            const DigitosContaFornecedor d = DigitosContaBradesco(l.agenciaFornecedor, l.contaFornecedor);
            l.digitoAgenciaFornecedor = d.digitoAgencia;
            l.digitoContaFornecedor = d.digitoConta;
        } catch (const RegraRecusada& e) {
            return RecusaModalidade{e.recusa(), FocoModalidade::Nenhum};
        }
    }
    // 6. The paying bank is required.
    if (!l.bancoModalidade) return RecusaModalidade{erro("É necessário informar o Banco! "), FocoModalidade::Nenhum};
    const int banco = *l.bancoModalidade;
    // 7. Modalities bound to the same or to another bank.
    if (auto r = recusa(VerificaBancosModalidade(banco, l.modalidade, l.bancoFornecedor))) return r;
    // 8. Santander keeps a bar code only for bills and slips.
    if (banco == 33 && !umDe(l.modalidade, {"11", "30", "31"})) l.codigoBarraBoleto.clear();
    // 9. Bradesco CNAB 240: the slip's bank, and the bills' bar code.
    if (banco == 237 && c.leiautePagfor == "CNAB 240") {
        // Only an empty slip bank is filled, and before the bar-code check, so a row refused there
        // already holds 237.
        if (!l.codigoBanco) l.codigoBanco = banco;
        if (l.modalidade == "11")
            if (auto r = recusa(VerificaCodigoBarrasTributo(l.codigoBarraBoleto, l.vencimentoBoleto, l.pagamentoBoleto)))
                return r;
    }
    // 10. Sicoob: payee, slip's bank, bills' bar code, tax columns only for "16".
    if (banco == 756) {
        if (auto r = favorecido(l, c)) return r;
        if (!l.codigoBanco) l.codigoBanco = banco;
        if (l.modalidade == "11")
            if (auto r = recusa(VerificaCodigoBarrasTributo(l.codigoBarraBoleto, l.vencimentoBoleto, l.pagamentoBoleto)))
                return r;
        // The flag is only raised, never lowered, so a row must arrive with it false for "16" to
        // keep its tax columns.
        if (l.modalidade != "16") l.limpaTributo = true;
    }
    return std::nullopt;
}

VerificacaoModalidade VerificaModalidadeAntesDeGravar(LinhaModalidadeTitulo& l, const ContextoModalidadeTitulo& c) {
    // A payee or PIX refusal therefore hides any value refusal on the same row.
    if (auto r = VerificaBancoDaModalidade(l, c)) return r;
    return VerificaLinhaModalidade(l, c);
}

double CarteiraTitulo(double saldo, double totalLancado, double totalRejeitado) {
    // With a balance of 1,000, 600 launched and 100 of that rejected, 500 is claimed and 500
    // remains.
    return saldo - (totalLancado - totalRejeitado);
}

} // namespace Pagar
