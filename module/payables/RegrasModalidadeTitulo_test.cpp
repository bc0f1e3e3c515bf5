// The before-post run of a modality row: which step refuses first, with which
// message and focus, and what the steps write into the row.
#include "payables/RegrasModalidadeTitulo.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using Pagar::ContextoModalidadeTitulo;
using Pagar::FocoModalidade;
using Pagar::LinhaModalidadeTitulo;

// The expected texts are compared whole with the refusal's message, so spacing, punctuation and
// line breaks count. A change of wording in the rules must be made here too.
const char* const MsgValor = "O valor a pagar não pode ser maior que o valor do título!";
const char* const MsgBoleto =
    "Atenção! O valor aberto do título é diferente do valor contido na linha digitável do Boleto. Verifique!";
const char* const MsgMesmoBanco = "Atenção! Esta modalidade de pagamento só é permitida entre contas do mesmo banco";
const char* const MsgOutroBanco =
    "Atenção! Esta modalidade de pagamento só é permitida entre contas de bancos diferentes";
const char* const MsgUnibanco = "Atenção! Esta modalidade de pagamento só é permitida entre contas do banco 409-Unibanco!.";
const char* const MsgCodBarra = "Atenção! É obrigatório o preenchimento do código de barras. Por favor verique.";
const char* const MsgVencimento = "Atenção! É obrigatório o preenchimento da data vencimento Por favor verique.";
const char* const MsgCNPJ = "CNPJ do Favorecido inválido !";
const char* const MsgCPF = "CPF do Favorecido inválido !";

// A title of 1,000.00 net with a registered modality of 600.00; a new row of
// 400.00 on paying bank 341, form "01", that every step accepts.
LinhaModalidadeTitulo linhaBase() {
    LinhaModalidadeTitulo l;
    // Paying and supplier bank are both 341, so cases that change only one of them also change the
    // bank pair.
    l.bancoModalidade = 341;
    l.modalidade = "01";
    l.valor = 400.00;
    l.bancoFornecedor = 341;
    l.agenciaFornecedor = "1234";
    // Agency and account hold digits only, as the check-digit step for 237 slips needs; cases of
    // that step change just what they test.
    l.contaFornecedor = "12345";
    return l;
}
ContextoModalidadeTitulo contextoBase() {
    ContextoModalidadeTitulo c;
    // 600 registered plus the row's 400 reaches the net value of 1,000 exactly, so one cent more
    // is refused.
    c.totais = {600.00, 0};
    c.valorLiquido = c.valorTitulo = c.valorAtualizado = 1000.00;
    // The open amount differs from the title's value, so a slip of 800 can match only this one and
    // a slip of 1,000 cannot match it.
    c.valorAberto = 800.00;
    return c;
}

// Each case starts from the accepted base row, changes a few columns and runs both chains
// together. The outcome is checked by message, by focus and, where a step writes to the row, by
// the columns it leaves. A case that should reach a late step must keep the earlier ones
// satisfied.
TEST(RegrasModalidadeTitulo, PassosAntesDeGravar) {
    const core::DateTime dia = core::encodeDate(2026, 5, 4);
    struct Caso {
        const char* nome;
        std::function<void(LinhaModalidadeTitulo&, ContextoModalidadeTitulo&)> prepara;
        std::string mensagem;   // "" : accepted
        FocoModalidade foco = FocoModalidade::Nenhum;
        // The row check is optional and runs after refusals as well as acceptances, since steps
        // may write before a later one refuses.
        std::function<void(const LinhaModalidadeTitulo&)> confere = nullptr;
    };
    const Caso casos[] = {
        {"o padrão de 400,00 passa", [](auto&, auto&) {}, ""},
        {"400,01 recusado", [](auto& l, auto&) { l.valor = 400.01; }, MsgValor, FocoModalidade::Valor},
        {"editar 600 para 500 conta 500",
         [](auto& l, auto&) {
             // The stored 600 is taken out before the new value counts: 600 - 600 + 500 = 500,
             // below 1,000. Counting both would give 1,100 and a refusal.
             l.valorAntigo = 600.00;
             l.valor = 500.00;
         },
         ""},
        {"editar 600 para 1000,01 recusado",
         [](auto& l, auto&) {
             // 600 - 600 + 1,000.01 is one cent over the net value, so leaving out the old value
             // does not lift the limit.
             l.valorAntigo = 600.00;
             l.valor = 1000.01;
         },
         MsgValor, FocoModalidade::Valor},
        {"modalidade paga fora do total",
         [](auto& l, auto& c) {
             // 1,600 less 600 leaves 1,000, exactly the net value, so a row of 0 still fits.
             // Without the subtraction the total would be over the limit.
             c.totais = {1600.00, 600.00};
             l.valor = 0;
         },
         ""},
        {"399 '03' com o mesmo banco",
         [](auto& l, auto&) {
             // "03" needs two different banks, so paying from 399 to 399 is refused.
             l.bancoModalidade = 399;
             l.modalidade = "03";
             l.bancoFornecedor = 399;
         },
         MsgOutroBanco},
        {"399 '01' com outro banco",
         [](auto& l, auto&) {
             // The base modality "01" is kept; on 399 it needs the same bank on both sides, and
             // 237 is another one.
             l.bancoModalidade = 399;
             l.bancoFornecedor = 237;
         },
         MsgMesmoBanco},
        {"409 '02' com o 341",
         [](auto& l, auto&) {
             // The supplier bank stays 341 from the base row, which "02" on 409 does not accept;
             // the next case changes only that bank and passes.
             l.bancoModalidade = 409;
             l.modalidade = "02";
         },
         MsgUnibanco},
        {"409 '02' com o 409",
         [](auto& l, auto&) {
             l.bancoModalidade = 409;
             l.modalidade = "02";
             l.bancoFornecedor = 409;
         },
         ""},
        {"boleto igual ao valor aberto", [](auto& l, auto&) { l.valorDocumento = 800.00; }, ""},
        {"boleto igual ao valor", [](auto& l, auto&) { l.valorDocumento = 1000.00; }, ""},
        {"boleto igual ao atualizado",
         [](auto& l, auto& c) {
             // 1,010 matches neither the value of 1,000 nor the open 800, so only the updated
             // amount can accept this slip.
             c.valorAtualizado = 1010.00;
             l.valorDocumento = 1010.00;
         },
         ""},
        {"boleto diferente dos três", [](auto& l, auto&) { l.valorDocumento = 999.99; }, MsgBoleto,
         FocoModalidade::Descricao},
        {"boleto do banco 33 não é conferido",
         [](auto& l, auto&) {
             // The same 999.99 was refused in the case above; only the supplier bank differs, so
             // that bank decides whether the slip is compared.
             l.bancoFornecedor = 33;
             l.valorDocumento = 999.99;
         },
         ""},
        {"237 '31' com hífen na conta",
         [](auto& l, auto&) {
             // The account rule throws here, and the chain turns the exception into an ordinary
             // refusal. The message quotes the account as it stands in the row.
             l.bancoFornecedor = 237;
             l.modalidade = "31";
             l.contaFornecedor = "12345-6";
         },
         "Atenção! A Conta Corrente informada(12345-6) possui caracteres especiais. Verifique o cadastro de Entidades!"},
        {"237 '31' só dígitos calcula os dígitos",
         [](auto& l, auto&) {
             l.bancoFornecedor = 237;
             l.modalidade = "31";
         },
         "", FocoModalidade::Nenhum,
         [](const LinhaModalidadeTitulo& l) {
             // Weighting the digits 2, 3, 4 and so on from the right and taking 11 less the
             // remainder of the sum by 11 gives these results: 1234 sums to 30, remainder 8, digit
             // 3; 12345 sums to 50, remainder 6, digit 5.
             EXPECT_EQ(l.digitoAgenciaFornecedor, "3");
             EXPECT_EQ(l.digitoContaFornecedor, "5");
         }},
        {"sem banco pagador", [](auto& l, auto&) { l.bancoModalidade.reset(); }, "É necessário informar o Banco! "},
        {"237 '45' e-mail sem arroba",
         [](auto& l, auto&) {
             l.bancoModalidade = 237;
             l.modalidade = "45";
             l.tipoChave = "02";
             // The key has a domain but no at sign, so the e-mail format check refuses it before
             // the required fields matter.
             l.chavePix = "fornecedor.com";
         },
         "O padrão do Tipo Chave E-mail está incorreto\r\nFavor verificar."},
        {"237 '45' CPF/CNPJ de 12 dígitos",
         [](auto& l, auto&) {
             l.bancoModalidade = 237;
             l.modalidade = "45";
             l.tipoChave = "03";
             // Twelve digits fall between the two accepted lengths, 11 and 14.
             l.chavePix = "123456789012";
         },
         "Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\r\nFavor verificar."},
        {"237 '45' sem tipo de conta",
         [](auto& l, auto&) {
             // Key type, key and purpose are all filled, so the empty account type from the base
             // row is the only gap.
             l.bancoModalidade = 237;
             l.modalidade = "45";
             l.tipoChave = "03";
             l.chavePix = "11222333000181";
             l.finalidadeDoc = "01";
         },
         "Os Campos: Tipo de Chave, Chave Pix, Tipo de Conta e Tipo de serviço são obrigatórios para a modalidade "
         "45.\r\nFavor Verificar!"},
        {"237 '45' completo grava a conta '01'",
         [](auto& l, auto&) {
             l.bancoModalidade = 237;
             l.modalidade = "45";
             l.tipoChave = "03";
             l.chavePix = "11222333000181";
             l.finalidadeDoc = "01";
             // The one-digit "1" comes back as "01", which shows that the check's change to the
             // account type reaches the row.
             l.tipoConta = "1";
         },
         "", FocoModalidade::Nenhum, [](const LinhaModalidadeTitulo& l) { EXPECT_EQ(l.tipoConta, "01"); }},
        {"237 '47' sem QR code",
         [](auto& l, auto&) {
             // The base row has no QR code, and the other two required fields are set, so the
             // refusal can only come from the code.
             l.bancoModalidade = 237;
             l.modalidade = "47";
             l.tipoConta = "2";
             l.finalidadeDoc = "01";
         },
         "Os Campos: Pix QR-CODE, Tipo de Conta e Tipo de serviço são obrigatórios para a modalidade 47.\r\nFavor "
         "Verificar!"},
        {"341 '45' não pede tipo de conta",
         [](auto& l, auto&) {
             l.modalidade = "45";
             l.tipoChave = "01";
             l.chavePix = "+5511999990000";
             l.finalidadeDoc = "20";
             // The account type is given as "2" and must come back as "02", so 341 normalises it
             // just as 237 does.
             l.tipoConta = "2";
         },
         "", FocoModalidade::Nenhum, [](const LinhaModalidadeTitulo& l) { EXPECT_EQ(l.tipoConta, "02"); }},
        {"341 '45' sem chave",
         [](auto& l, auto&) {
             // A key type without a key gets its own message rather than the list of required
             // fields.
             l.modalidade = "45";
             l.tipoChave = "01";
             l.finalidadeDoc = "20";
         },
         "O tipo de chave está marcado, necessário informar a chave pix."},
        {"341 '47' sem tipo de serviço",
         [](auto& l, auto&) {
             // The account type is empty here too, yet the message names only the QR code and the
             // service type, unlike the one for 237.
             l.modalidade = "47";
             l.pixQrcode = "00020126";
         },
         "Os Campos: Pix QR-CODE e Tipo de serviço são obrigatórios para a modalidade 47.\r\nFavor Verificar!"},
        {"33 '01' perde o código de barras",
         [](auto& l, auto&) {
             // Both banks are 33, so a same-bank rule on "01" cannot refuse the row before the bar
             // code is cleared.
             l.bancoModalidade = 33;
             l.bancoFornecedor = 33;
             l.codigoBarraBoleto = "23791";
         },
         "", FocoModalidade::Nenhum, [](const LinhaModalidadeTitulo& l) { EXPECT_EQ(l.codigoBarraBoleto, ""); }},
        {"33 '31' guarda o código de barras",
         [](auto& l, auto&) {
             // "31" is one of the modalities whose bar code survives. The supplier bank stays 341,
             // so the account-digit step does not run.
             l.bancoModalidade = 33;
             l.modalidade = "31";
             l.codigoBarraBoleto = "23791";
         },
         "", FocoModalidade::Nenhum, [](const LinhaModalidadeTitulo& l) { EXPECT_EQ(l.codigoBarraBoleto, "23791"); }},
        {"237 CNAB 240 '11' sem código de barras",
         [](auto& l, auto& c) {
             // The row check expects 237 as the slip's bank although the run is refused: the bank
             // is filled before the missing bar code is found.
             l.bancoModalidade = 237;
             l.modalidade = "11";
             c.leiautePagfor = "CNAB 240";
         },
         MsgCodBarra, FocoModalidade::Nenhum,
         [](const LinhaModalidadeTitulo& l) { EXPECT_EQ(l.codigoBanco, 237); }},
        {"237 de outro leiaute não confere o '11'",
         [](auto& l, auto& c) {
             // Only the layout differs from the case above. Neither the bar-code check nor the
             // filling of the slip's bank takes place.
             l.bancoModalidade = 237;
             l.modalidade = "11";
             c.leiautePagfor = "CNAB 500";
         },
         "", FocoModalidade::Nenhum, [](const LinhaModalidadeTitulo& l) { EXPECT_FALSE(l.codigoBanco); }},
        {"756 '11' sem vencimento",
         [dia](auto& l, auto&) {
             // Bar code and payment date are present, which leaves the due date as the only
             // missing field.
             l.bancoModalidade = 756;
             l.modalidade = "11";
             l.codigoBarraBoleto = "85800000000";
             l.pagamentoBoleto = dia;
         },
         MsgVencimento},
        {"756 '11' completo limpa o tributo",
         [dia](auto& l, auto&) {
             l.bancoModalidade = 756;
             l.modalidade = "11";
             // The slip's bank is set beforehand to show that 756 does not overwrite it.
             l.codigoBanco = 1;
             l.codigoBarraBoleto = "85800000000";
             l.vencimentoBoleto = l.pagamentoBoleto = dia;
         },
         "", FocoModalidade::Nenhum,
         [](const LinhaModalidadeTitulo& l) {
             EXPECT_TRUE(l.limpaTributo);
             EXPECT_EQ(l.codigoBanco, 1);
         }},
        {"756 '16' guarda o tributo",
         [](auto& l, auto&) {
             // No bar code or dates are needed, since only "11" checks them; the empty slip's bank
             // becomes 756.
             l.bancoModalidade = 756;
             l.modalidade = "16";
         },
         "", FocoModalidade::Nenhum,
         [](const LinhaModalidadeTitulo& l) {
             EXPECT_FALSE(l.limpaTributo);
             EXPECT_EQ(l.codigoBanco, 756);
         }},
        {"756 confere o favorecido",
         [](auto& l, auto& c) {
             // For 756 the payee is checked in the row chain, so the value must pass first. The
             // document has the right length for a CPF but wrong check digits.
             c.validarCnpjCpf = true;
             l.bancoModalidade = 756;
             l.modalidade = "16";
             l.razaoSocialFavorecido = "FAVORECIDO";
             l.tipoPessoaFavorecido = "F";
             l.cnpjCpfFavorecido = "12345678900";
         },
         MsgCPF},
        {"341 '01' confere o favorecido antes do valor",
         [](auto& l, auto& c) {
             // The row breaks two rules: 5,000 is over the limit and the named company has no
             // document. Getting the CNPJ message proves that the payee check comes first.
             c.validarCnpjCpf = true;
             l.valor = 5000;
             l.razaoSocialFavorecido = "FAVORECIDO";
             l.tipoPessoaFavorecido = "J";
         },
         MsgCNPJ},
        {"341 '22' isento do favorecido",
         [](auto& l, auto& c) {
             // The document is missing as in the case above, but modality "22" is exempt on 341,
             // so the check is not called.
             c.validarCnpjCpf = true;
             l.modalidade = "22";
             l.razaoSocialFavorecido = "FAVORECIDO";
             l.tipoPessoaFavorecido = "J";
         },
         ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Row and context are rebuilt for every case, since the rules write into the row and the
        // case may change both.
        LinhaModalidadeTitulo l = linhaBase();
        ContextoModalidadeTitulo ctx = contextoBase();
        c.prepara(l, ctx);
        const auto r = Pagar::VerificaModalidadeAntesDeGravar(l, ctx);
        // An accepted run is compared as an empty string, so one line covers both an unexpected
        // refusal and a missing one.
        EXPECT_EQ(r ? r->recusa.mensagem : std::string(), c.mensagem);
        // The focus has meaning only on a refusal. Accepted cases spell it out just to reach the
        // row check that follows it in the table.
        if (r) {
            EXPECT_EQ(r->foco, c.foco);
        }
        if (c.confere) c.confere(l);
    }
}

// The payee check follows the switch; valid, invalid and empty documents.
TEST(RegrasModalidadeTitulo, FavorecidoConformeAChave) {
    // With the switch on, punctuation in the document is ignored, a wrong last digit is refused,
    // and an empty document is refused when there is a name but accepted when there is none. With
    // it off, even "123" passes.
    struct Caso {
        bool ligado;
        const char* razao;
        const char* documento;
        const char* tipo;
        const char* mensagem;
    } casos[] = {
        {false, "FAVORECIDO", "123", "J", ""},
        {true, "FAVORECIDO", "11.222.333/0001-81", "J", ""},
        {true, "FAVORECIDO", "11222333000180", "J", MsgCNPJ},
        {true, "FAVORECIDO", "", "J", MsgCNPJ},
        {true, "FAVORECIDO", "", "F", MsgCPF},
        {true, "", "", "J", ""},
        {true, "FAVORECIDO", "529.982.247-25", "F", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.documento) + " " + c.tipo + (c.ligado ? " ligado" : " desligado"));
        LinhaModalidadeTitulo l = linhaBase();
        // Bank 237 has no payee exemption, and the base modality "01" passes its PIX check, so the
        // answer is the payee check's own.
        l.bancoModalidade = 237;
        l.razaoSocialFavorecido = c.razao;
        l.cnpjCpfFavorecido = c.documento;
        l.tipoPessoaFavorecido = c.tipo;
        ContextoModalidadeTitulo ctx = contextoBase();
        ctx.validarCnpjCpf = c.ligado;
        // Only the paying bank's chain is called, so value and slip rules cannot affect the
        // result.
        const auto r = Pagar::VerificaBancoDaModalidade(l, ctx);
        EXPECT_EQ(r ? r->recusa.mensagem : std::string(), c.mensagem);
    }
}

} // namespace
