/*
 * Turns the query rows of one receivable into a filled slip, and returns the texts that go with
 * it: the typed line, the observation lines and the agency data. Rows become maps of values by
 * field name, and CompoeBoleto reads them through a small reader that treats a missing column as
 * Null. The numbered steps depend on their order: later ones overwrite or test what earlier ones
 * set, and the typed line is worked out once the bank, account, portfolio, number and value are in
 * place. The lookup and the substitution of the observation come in as optional callbacks.
 */
#include "ComposicaoBoleto.h"

#include <cmath>

#include "BoletoCodigos.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/round.h"
#include "core/utf.h"
#include "db/dataset.h"
#include "db/field.h"
#include "routines/FuncoesInterface.h"
#include "routines/Rotinas.h"

namespace gb {

namespace {

// A column the query did not bring reads as Null, the same as a column without value, so callers
// need no separate test for it.
core::Variant valorDe(const Campos& c, const char* nome) {
    const auto it = c.find(nome);
    return it == c.end() ? core::Variant() : it->second;
}

// The first `n` characters of a UTF-8 text.
std::string primeiros(const std::string& s, std::size_t n) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls just
    // before a leading byte and never splits an accented letter. Three characters of "ATÉ O" give
    // "ATÉ", which is four bytes.
    std::size_t contados = 0, i = 0;
    for (; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (contados == n) break;
            ++contados;
        }
    }
    return s.substr(0, i);
}

// A text read as a number the way the run reads codes: empty or not numeric
// raises core::ConvertError.
double numeroEstrito(const core::Variant& v) {
    if (v.isNumeric()) return v.toDouble();
    const std::string t = core::trim(v.toString());
    if (t.empty()) throw core::ConvertError("'' não é um valor numérico válido");
    // The trimmed text goes back into a Variant so that its conversion decides whether it is a
    // number.
    return core::Variant(t).toDouble();
}

// Amounts are kept to four decimals, not two.
double moeda(double v) { return core::roundTo(v, 4); }

// Typed access to one row by column name. It keeps a reference, so the map must outlive the
// reader.
struct Leitor {
    const Campos& c;
    core::Variant v(const char* n) const { return valorDe(c, n); }
    std::string s(const char* n) const { return v(n).toString(); }
    bool nulo(const char* n) const { return v(n).isNull(); }
    // A number as a field reads it: Null gives 0.
    double n(const char* nome) const {
        const core::Variant x = v(nome);
        return x.isNull() ? 0.0 : x.toDouble();
    }
    // Rounds to the nearest whole number instead of cutting, so 0.9999 reads as 1. Null reads as
    // 0, which leaves a flag compared with 1 switched off.
    int i(const char* nome) const { return static_cast<int>(std::lround(n(nome))); }
    core::DateTime d(const char* nome) const {
        const core::Variant x = v(nome);
        return x.isNull() ? 0.0 : x.toDateTime();
    }
};

// The text of a number as Variant writes it. Step 15 compares such a text with "399", so a whole
// number must come out without decimals.
std::string geral(double v) { return core::Variant(v).toString(); }

} // namespace

// Copies the current row, so the dataset may move on afterwards. A closed, empty or finished
// dataset gives no row at all rather than an empty map.
std::optional<Campos> CamposDaLinha(const db::DataSet& ds) {
    if (!ds.active() || ds.isEmpty() || ds.eof()) return std::nullopt;
    Campos c;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const db::Field& f = ds.field(i);
        std::string nome = f.fieldName();
        for (char& ch : nome)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        // Names are folded to capitals in ASCII only. If two columns end up with the same name,
        // the later one wins.
        c[nome] = f.value();
    }
    return c;
}

// Reduces the document to digits, drops the leading zeros and pads to 14: "123.456.789-01" gives
// "00012345678901", and "011222333000181" gives "11222333000181". A text without digits gives
// fifteen zeros, while one made of zeros alone gives fourteen. More than 14 digits after the
// leading zeros are kept whole.
std::string FormataDocumentoAvalista(const std::string& texto) {
    const std::string digitos = SoDigitos(texto);
    if (digitos.empty()) return "000000000000000";
    const std::size_t primeiro = digitos.find_first_not_of('0');
    const std::string numero = primeiro == std::string::npos ? std::string() : digitos.substr(primeiro);
    return numero.size() >= 14 ? numero : std::string(14 - numero.size(), '0') + numero;
}

// Cuts the text into at most eight lines, each closed by its full stop: "Juros de 2%. Protesto."
// gives "Juros de 2%." and "Protesto.". Line breaks are removed first, so they neither end a line
// nor leave a space behind.
std::array<std::string, 8> LinhasDaObservacao(const std::string& observacao) {
    std::string texto;
    for (char ch : observacao)
        if (ch != '\r' && ch != '\n') texto += ch;
    std::array<std::string, 8> linhas;
    for (std::string& l : linhas) {
        const std::size_t ponto = texto.find('.');
        // With no full stop left, the remaining lines stay empty.
        if (ponto == std::string::npos) break;
        // The full stop stays in the line, and the trim takes off the space that followed the
        // previous one. The limit of 70 counts characters, not bytes.
        l = primeiros(core::trim(texto.substr(0, ponto + 1)), 70);
        texto.erase(0, ponto + 1);
    }
    return linhas;
}

// Fills `b` from the rows in `e`, after clearing what a previous slip left in it. A beneficiary
// code that is empty or not numeric raises core::ConvertError midway, so after an exception `b` is
// only partly filled and must not be used.
ResultadoComposicao CompoeBoleto(TgbTitulo& b, const EntradaComposicao& e) {
    b.Reinicia();
    ResultadoComposicao r;
    const Leitor row{e.linha}, ced{e.cedente}, ag{e.agencia};
    // The bank of the row, kept apart from the layout code chosen in step 4: banks 107 and 741
    // take the layout of 237, but the later tests on `banco` still tell them apart.
    const double banco = row.n("CODIGO_BANCO");
    const std::string& metodo = e.metodoFaturamento;
    TgbCedente& cedente = b.Cedente;
    // Both names are references into `b`, so what is written through them lands in the slip
    // itself.
    TgbContaBancaria& conta = cedente.ContaBancaria;

    // 1. Banco do Brasil: the agreement leads the nosso número.
    if (banco == 1) cedente.CodigoConvenio = e.numeroBoletoTitulo.substr(0, e.numeroBoletoTitulo.size() == 17 ? 7 : 6);
    // 2. Place of payment.
    if (!row.nulo("LOCAL_PAGAMENTO"))
        b.LocalPagamento = row.s("LOCAL_PAGAMENTO");
    else if (banco == 341)
        b.LocalPagamento = "APÓS O VENCIMENTO PAGUE SOMENTE NO ITAÚ";
    else
        b.LocalPagamento = row.s("CIDADE");
    // 3.
    cedente.LinhaDigitavelRecibPagador = row.s("LINHA_DIGITAVEL_RECIB_PAGADOR");
    b.DataVencimento = row.d("DATA_VENCIMENTO");
    b.DataJuliana = row.s("VENCIMENTO_JULIANO");
    b.Parcela = row.s("PARCELA");
    b.TipoIdentificadorBoleto = row.i("TIPO_IDENTIFICADOR_BOLETO");
    b.CobrancaRegistrada = row.i("COBRANCA_REGISTRADA");
    // 4. Banks 107 and 741 issue on bank 237's layout.
    conta.Banco.Codigo = banco == 107 || banco == 741 ? "237" : geral(banco);
    // 5.
    cedente.Nome = !row.s("NOME_CEDENTE").empty() ? row.s("NOME_CEDENTE") : ced.s("CEDENTE");
    // For bank 604 this replaces whichever name was chosen above, even when the column is empty.
    if (banco == 604) cedente.Nome = row.s("NOME_BENEFICIARIO");
    // The slip names the beneficiary with the CNPJ (or CPF) of the issuing company.
    cedente.NumeroCPFCGC = ced.s("CGC");
    // Eleven digits mean a person. Any other length, an empty document included, counts as a
    // company. Step 14 may rewrite the document but does not decide this again.
    cedente.TipoInscricao =
        SoDigitos(cedente.NumeroCPFCGC).size() == 11 ? TTipoInscricao::tiPessoaFisica : TTipoInscricao::tiPessoaJuridica;
    // 6, 7.
    if (row.i("IMPRIME_ENDERECO_CEDENTE") == 1) cedente.EnderecoCedente = row.s("ENDERECO_CEDENTE");
    cedente.IdentificacaoEmpresa = row.s("IDENTIFICACAO_EMPRESA_COBRANCA");
    cedente.CodigoEmpresaBanco = row.s("CODIGO_EMPRESA_BANCO");
    // 8. Cedente code, digit and agreement.
    const std::string codigoCedente = row.s("CODIGO_CEDENTE");
    // Banks 707 and 224 take the agreement from the operation column, and 707 also has its own
    // columns for the code and its digit. The code must be numeric in all three branches, because
    // it is padded through a number format.
    if (banco == 707) {
        cedente.CodigoCedente = core::formatFloat("000000000", numeroEstrito(row.v("CODIGO_CEDENTE_DAYCOVAL")));
        cedente.DigitoCodigoCedente = row.s("DIGITO_CEDENTE_DAYCOVAL");
        cedente.CodigoConvenio = row.s("OPERACAO_DAYCOVAL");
    } else if (banco == 224) {
        cedente.CodigoCedente = core::formatFloat("000000000", numeroEstrito(row.v("CODIGO_CEDENTE")));
        cedente.DigitoCodigoCedente = row.s("DIGITO_CEDENTE");
        cedente.CodigoConvenio = row.s("OPERACAO_DAYCOVAL");
    } else {
        // The length tested is that of the stored text, before padding. For bank 33, "12345"
        // becomes "0012345", while an eight-character code, like the codes of the other banks
        // here, is padded to nine.
        const bool curto = banco == 33 && codigoCedente.size() <= 7;
        cedente.CodigoCedente =
            core::formatFloat(curto ? "0000000" : "000000000", numeroEstrito(row.v("CODIGO_CEDENTE")));
        cedente.DigitoCodigoCedente = row.s("DIGITO_CEDENTE");
        cedente.CodigoConvenio = row.s("CODIGO_EMPRESA_BANCO");
    }
    // 9.
    cedente.Cedente7posicoes = banco == 104 && codigoCedente.size() == 7;
    // 10. The account.
    conta.NumeroConta = row.s("CONTA_CORRENTE_DEFAULT");
    conta.DigitoConta = row.s("DIGITO_CONTA_CORRENTE_DEFAULT");
    conta.TipoConta = row.s("TIPO_CONTA");
    conta.BancoCorrespondente = row.s("BANCO_CORRESPONDENTE");
    conta.UsoBanco = row.s("USO_BANCO_COBRANCA");
    conta.ImprimirDigitoBoleto = row.i("IMPRIME_DIGITO_VERIFICADOR");
    conta.CIP = row.s("CIP");
    conta.NossoNumeroRegraPadrao = row.i("NOSSO_NUMERO_REGRA_PADRAO");
    // Null means "B"; an empty text that is not Null is kept as it is.
    conta.BoletoResponsabilidade = row.nulo("BOLETO_RESPONSABILIDADE") ? "B" : row.s("BOLETO_RESPONSABILIDADE");
    // 11.
    b.AceiteDocumento = row.s("ACEITE_COBRANCA") == "S" ? TAceiteDocumento::adSim : TAceiteDocumento::adNao;
    // 12.
    if (banco == 246 || banco == 643) cedente.CodigoConvenio = row.s("CODIGO_CONVENIO_PAGAMENTO");
    // 13. Rural's contract inside the company identification.
    if (banco == 453) {
        const std::string id = row.s("IDENTIFICACAO_EMPRESA_COBRANCA");
        // Positions count from 0. A start beyond the end gives an empty text, where substr alone
        // would throw. "ABCD0176543215" gives type "01", contract "7654321" and digit "5".
        auto parte = [&](std::size_t de, std::size_t n) { return de < id.size() ? id.substr(de, n) : std::string(); };
        conta.TipoContrato = parte(4, 2);
        conta.NumeroContrato = parte(6, 7);
        conta.DigitoContrato = parte(13, 1);
    }
    // 14. The correspondent 320 issues for the company itself.
    const bool correspondente320 = conta.BancoCorrespondente == "320";
    // The beneficiary's document from step 5 is replaced by its FormataNumero15 form, and the
    // address comes from the company's row. Steps 23 and 25 test the same flag to leave out lines
    // of their own.
    if (correspondente320) {
        cedente.RazaoSocial = ced.s("CEDENTE");
        cedente.NumeroCPFCGC = Rotinas::FormataNumero15(ced.s("CGC"));
        cedente.Endereco.Rua = ced.s("ENDERECO");
        cedente.Endereco.CEP = ced.s("CEP");
        cedente.Endereco.Bairro = ced.s("BAIRRO");
        cedente.Endereco.Cidade = ced.s("CIDADE");
        cedente.Endereco.Estado = ced.s("UF");
    }
    // 15.
    if (conta.Banco.Codigo == "399" && row.i("COBRANCA_REGISTRADA") == 0) {
        // Replaces the street, and adds the complement, with the address stored in the
        // receivable's row.
        cedente.Endereco.Rua = row.s("ENDERECO_CEDENTE");
        cedente.Endereco.Complemento = row.s("COMPLEMENTO_CEDENTE");
    }
    // 16. Agency.
    conta.CodigoAgencia = ag.s("CODIGO_AGENCIA_DEFAULT");
    conta.DigitoAgencia = ag.s("DIGITO_AGENCIA_DEFAULT");
    conta.CodigoAgenciaCorrespondente = ag.s("CODIGO_AGENCIA_CORRESPONDENTE");
    conta.DigitoAgenciaCorrespondente = ag.s("DIGITO_AGENCIA_CORRESPONDENTE");
    conta.NumeroContaCorrespondente = ag.s("NUMERO_CONTA_CORRESPONDENTE");
    conta.DigitoContaCorrespondente = ag.s("DIGITO_CONTA_CORRESPONDENTE");
    conta.PostoAgencia = ag.s("POSTO_AGENCIA");
    r.postoAgencia = ag.s("POSTO_AGENCIA");
    // Six parts in a fixed order with five bars. An empty part keeps its bar, so a reader can go
    // by position: agency 1234 with digit 5 and no correspondent gives "1234|5||||".
    r.dadosAgenciaBoleto = ag.s("CODIGO_AGENCIA_DEFAULT") + "|" + ag.s("DIGITO_AGENCIA_DEFAULT") + "|" +
                           ag.s("CODIGO_AGENCIA_CORRESPONDENTE") + "|" + ag.s("DIGITO_AGENCIA_CORRESPONDENTE") + "|" +
                           ag.s("NUMERO_CONTA_CORRESPONDENTE") + "|" + ag.s("DIGITO_CONTA_CORRESPONDENTE");
    // 17.
    b.DataDocumento = row.d("DATA_EMISSAO");
    b.NumeroDocumento = Funcoes::NomeArquivoValido(row.s("NUMERO_TITULO"));
    b.DataProcessamento = e.agora;
    b.NossoNumero = e.numeroBoletoTitulo;
    // 18. Portfolio.
    const int registrada = row.i("COBRANCA_REGISTRADA"), tipoCarteira = row.i("TIPO_COBRANCA_CARTEIRA");
    // A filled print portfolio is used as it stands, except for two banks. Bank 741 has "19" in
    // both branches. Bank 399 turns it into "CSB" or "CNR" only while the portfolio type is 0,
    // which is also how a Null type reads.
    if (!row.nulo("CARTEIRA_IMPRESSAO")) {
        if (banco == 741)
            b.Carteira = "19";
        else if (banco == 399 && registrada == 1 && tipoCarteira == 0)
            b.Carteira = "CSB";
        else if (banco == 399 && registrada == 0 && tipoCarteira == 0)
            b.Carteira = "CNR";
        else
            b.Carteira = row.s("CARTEIRA_IMPRESSAO");
    } else {
        // Without a print portfolio the bank decides, and CARTEIRA is the last resort. Bank 422
        // has its fixed "02" only under METODO_H, and bank 399 depends on registration alone,
        // whatever the portfolio type.
        if (banco == 453)
            b.Carteira = "CS-46";
        else if (banco == 422 && metodo == "METODO_H")
            b.Carteira = "02";
        else if (banco == 399)
            b.Carteira = registrada == 1 ? "CSB" : "CNR";
        else if (banco == 741)
            b.Carteira = "19";
        else
            b.Carteira = row.s("CARTEIRA");
    }
    // 19.
    const double valor = row.n("VALOR");
    // The slip gets the rounded amount; `valor` stays unrounded for the interest and the texts
    // below.
    b.ValorDocumento = moeda(valor);
    // 20, 21. Discount, abatement and interest, none for a value brought up to date.
    if (e.opcaoValor != 2) {
        // The same column feeds two different fields: these three methods state it as an
        // abatement, the others as a discount with its date. Only METODO_E also dates the
        // abatement.
        if (metodo == "METODO_C" || metodo == "METODO_H" || metodo == "METODO_E") {
            b.ValorAbatimento = moeda(row.n("VALOR_DESCONTO"));
            if (metodo == "METODO_E") b.DataAbatimento = row.d("DATA_DESCONTO");
        } else {
            b.DataDesconto = row.d("DATA_DESCONTO");
            b.ValorDesconto = moeda(row.n("VALOR_DESCONTO"));
        }
        // The choice depends on calculoMora, not on the billing method. Under METODO_C the column
        // is a daily percentage, so 1000.00 at 0.2 gives 2.00 a day; otherwise it is already an
        // amount.
        b.ValorMoraJuros =
            moeda(e.calculoMora == "METODO_C" ? valor * row.n("MORA_DIARIA") / 100.0 : row.n("MORA_DIARIA"));
    }
    // 22.
    b.GeraObsevacaoPadraoVariaveis = 0;
    // From here on lines are only appended, so the order of the steps is the order on the slip.
    b.Instrucoes.clear();
    // 23. The observation of the bank or account.
    const double bancoObservacao =
        conta.BancoCorrespondente.empty() ? banco : numeroEstrito(core::Variant(conta.BancoCorrespondente));
    std::optional<Campos> obs;
    // The bank asked for is the correspondent when there is one, otherwise the row's own. Without
    // a callback, or without an observation found, the reader below works on an empty map and the
    // step adds nothing.
    if (e.observacao) obs = e.observacao(bancoObservacao, row.v("SEQ_CONTA_CORRENTE_DEFAULT"));
    const Campos vazio;
    // `vazio` is a named object because the reader keeps a reference to whichever map is chosen
    // here.
    const Leitor ob{obs ? *obs : vazio};
    bool observacaoAdicionada = false;
    std::string substituida;
    if (!ob.nulo("OBSERVACAO_BOLETO")) {
        if (!correspondente320) b.Instrucoes.push_back("  ");
        b.GeraObsevacaoPadraoVariaveis = ob.i("GERAR_OBS_PADRAO_VARIAVEIS");
        ObservacaoSubstituida sub;
        // The substitution can also report that the text already states the abatement or the
        // protest days. Without the callback the text goes in unchanged and those marks keep their
        // defaults.
        if (e.substitui)
            sub = e.substitui(ob.s("OBSERVACAO_BOLETO"), b.GeraObsevacaoPadraoVariaveis, e.opcaoValor);
        else
            sub.texto = ob.s("OBSERVACAO_BOLETO");
        // Kept whole because step 32 cuts the stored lines from this text, not from the
        // instructions.
        substituida = sub.texto;
        r.observacaoValorAbatimento = sub.observacaoValorAbatimento;
        r.observacaoDiasProtesto = sub.observacaoDiasProtesto;
        b.Instrucoes.push_back(substituida);
        observacaoAdicionada = true;
    }
    // This is the text before substitution, unlike the one placed on the slip.
    r.observacaoBoleto = ob.s("OBSERVACAO_BOLETO");
    // 24. Species.
    const std::string especie = core::trim(row.s("ESPECIE_BOLETO"));
    // Any other species leaves the field as the reset left it; step 25 may still replace it with
    // an invoice.
    if (especie == "DM")
        b.EspecieDocumento = TEspecieDocumento::edDuplicataMercantil;
    else if (especie == "DMI")
        b.EspecieDocumento = TEspecieDocumento::edDuplicataMercantialIndicacao;
    // 25. Lines by billing method.
    auto add = [&](std::string l) { b.Instrucoes.push_back(std::move(l)); };
    const std::string multa = row.s("MULTA");
    if (metodo == "METODO_B" && row.i("EMPRESA_LOCAL") == 1) {
        add("  ");
        // A value of exactly 300 falls in the 20-day text.
        add(valor > 300 ? "PROTESTAR APOS 05 DIAS CORRIDOS DO VENCIMENTO"
                        : "PROTESTAR APOS 20 DIAS CORRIDOS DO VENCIMENTO");
        add("  ");
        add("C.N.P.J./CEDENTE - " + ced.s("CGC"));
        add("  ");
        // Two blanks stand in for the blank and the observation that step 23 would have added, so
        // the line with the client code is the eighth either way. Eight is also how many lines
        // step 32 stores.
        if (!observacaoAdicionada) {
            add("  ");
            add("  ");
        }
        add("(" + row.s("CODIGO_CLIENTE_REPRESENTANTE") + ") (NF: " + geral(row.n("NOTA_SAIDA")) + ")");
    } else if (metodo == "METODO_E" && !observacaoAdicionada) {
        // These texts apply only when no observation was found. Bank 453 announces protest after 5
        // days and the others after 3. Bank 1 changes the species but gets no lines, and
        // correspondent 320 gets neither.
        if (banco == 453) {
            b.EspecieDocumento = TEspecieDocumento::edFatura;
            if (e.opcaoValor != 2) add("Apos o vencimento cobrar " + multa + "%");
            add("Sujeito a protesto apos 05 dias do vencimento");
        } else if (!correspondente320) {
            b.EspecieDocumento = TEspecieDocumento::edFatura;
            if (banco != 1) {
                // A value brought up to date drops the sentence about the fine, since step 26 says
                // the fine is already in it.
                if (e.opcaoValor != 2) add("Apos o vencimento cobrar " + multa + "%");
                add("***Ordem de pagamento nao quita o boleto***");
                add("Sujeito a protesto apos 03 dias do vencimento");
            }
        }
    } else if (metodo == "METODO_H" && banco == 107) {
        // Unlike METODO_E, this case does not ask whether there was an observation, so its lines
        // follow the observation when there is one.
        b.EspecieDocumento = TEspecieDocumento::edFatura;
        if (e.opcaoValor != 2)
            add("Após o vencimento cobrar R$" + core::formatFloat(",0.00", valor * row.n("MULTA")) +
                " diários, referentes a mora.");
        add("Crédito empenhado ao banco BBM o pagamento somente pode ser feito por este boleto.");
    }
    // 26.
    if (e.opcaoValor == 2) {
        add("ESTE BOLETO DESTINA-SE A PAGAMENTO EXCLUSIVO ATÉ A DATA EXPRESSA NO CAMPO VENCIMENTO.");
        add("VALOR COBRADO ATUALIZADO COM JUROS, MULTA E DEDUÇÕES DEVIDOS.");
    }
    // 27. Payer.
    b.Sacado.Nome = row.s("NOME_CLIENTE");
    // Only "F" makes the payer a person, whose document is kept as stored. Any other value, Null
    // included, means a company with its number put through FormataNumero15.
    if (row.s("TIPO_INSCRICAO") == "F") {
        b.Sacado.TipoInscricao = TTipoInscricao::tiPessoaFisica;
        b.Sacado.NumeroCPFCGC = row.s("CNPJ_CLIENTE");
    } else {
        b.Sacado.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
        b.Sacado.NumeroCPFCGC = Rotinas::FormataNumero15(row.s("CNPJ_CLIENTE"));
    }
    b.Sacado.Endereco.Rua = row.s("ENDERECO");
    b.Sacado.Endereco.CEP = row.s("CEP");
    b.Sacado.Endereco.Bairro = row.s("BAIRRO");
    b.Sacado.Endereco.Cidade = row.s("CIDADE");
    b.Sacado.Endereco.Estado = row.s("UF");
    // 28. The abatement, unless the observation already states it.
    const bool abatimento = e.parametros && Leitor{*e.parametros}.i("DESCONTO_ABATIMENTO_BOLETO") == 1;
    // Without a parameter row the abatement is off. When the substitution marked it as stated in
    // the observation, the field stays 0, so the slip does not give it twice.
    b.DescontoAbatimento = abatimento && r.observacaoValorAbatimento == 0 ? moeda(row.n("DESCONTO_ABATIMENTO")) : 0.0;
    // 29. Guarantor.
    if (!row.nulo("BANCO_CORRESPONDENTE") || row.i("IMPRIME_SACADOR_AVALISTA") == 1) {
        // A guarantor without a document still gets one made of zeros.
        b.SacadoAvalista.Nome = row.s("SACADOR_AVALISTA");
        b.SacadoAvalista.NumeroCPFCGC = FormataDocumentoAvalista(row.s("SACADOR_AVALISTA_CNPJ"));
    }
    // 30.
    if (e.parametrosFinanceiro)
        b.ImprimeComprovanteEntrega = Leitor{*e.parametrosFinanceiro}.i("IMPRIME_COMPROVANTE_ENTREGA") == 1
                                          ? TImprimeComprovanteEntrega::aSim
                                          : TImprimeComprovanteEntrega::aNao;
    // 31. The typed line; a bank without layout has none, and its PDF is refused.
    if (BancoAtendido(b.DadosDoCampoLivre().banco)) r.linhaDigitavel = b.CodigoBarra().LinhaDigitavel;
    // 32. The stored lines.
    if (observacaoAdicionada && !core::trim(substituida).empty()) {
        // With an observation, only its own sentences are stored; the blanks and the lines by
        // billing method stay on the slip alone.
        r.linhas = LinhasDaObservacao(substituida);
    } else {
        // Without one, the first eight instructions are stored, blanks included, and unused lines
        // stay empty.
        for (std::size_t n = 0; n < 8 && n < b.Instrucoes.size(); ++n) r.linhas[n] = primeiros(b.Instrucoes[n], 70);
    }
    return r;
}

} // namespace gb
