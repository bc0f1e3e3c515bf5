/*
 * Turns the current row of the slip selection into one bank slip and sends it to the system's
 * printer. The run creates the account object, fills it from the row, the agency query and the
 * finance parameters, adds the row as its single document and prints. The account object then
 * converts each document into the slip component's title, which draws the file. The account must
 * be configured before the document is added, because the length test on the nosso número reads
 * the bank, carteira and agreement already stored there. Refusals leave by exception or abort, so
 * a refused title never reaches the printer.
 */
#include "BoletoCobreBemX.h"

#include <tuple>

#include "BoletoCodigos.h"
#include "ComposicaoBoletoForm.h"
#include "U_EdocImpressaoBoleto.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/field.h"
#include "db/query.h"
#include "framework/ConsultaModulo.h"
#include "io/process.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"
#include "ui/dialogs.h"

namespace cobrebemx {

namespace {

// "1234-5" as ("1234", "5"); without "-" the whole text and no digit.
std::pair<std::string, std::string> comDigito(const std::string& texto) {
    // The last hyphen splits the text, so "12-34-5" gives ("12-34", "5"), and "12345-" gives an
    // empty digit.
    const std::size_t hifen = texto.rfind('-');
    if (hifen == std::string::npos) return {core::trim(texto), std::string()};
    return {core::trim(texto.substr(0, hifen)), core::trim(texto.substr(hifen + 1))};
}

// A date "dd/mm/yyyy"; 0 when the text is not one.
core::DateTime data(const std::string& texto) {
    const std::string t = core::trim(texto);
    if (t.size() != 10 || t[2] != '/' || t[5] != '/') return 0;
    const std::string dia = t.substr(0, 2), mes = t.substr(3, 2), ano = t.substr(6);
    // Eight digits left after filtering prove that all eight positions were digits, which keeps
    // signs and blanks away from stoi.
    if (gb::SoDigitos(dia + mes + ano).size() != 8) return 0;
    try {
        return core::encodeDate(std::stoi(ano), std::stoi(mes), std::stoi(dia));
    } catch (const std::exception&) {
        // A well-shaped text that the conversion refuses ends as 0, the same answer as a text of
        // the wrong shape.
        return 0;
    }
}

std::string moeda(double v) { return core::formatFloat(",0.00", v); }

} // namespace

// Rebuilds a whole title from the account and one document on each call and changes neither.
// Agency and account are split at their hyphen, while the beneficiary code is split by position.
TgbTitulo TContaCorrente::Titulo(const TDocumentoCobranca& doc) const {
    TgbTitulo t;
    TgbCedente& ced = t.Cedente;
    TgbContaBancaria& conta = ced.ContaBancaria;
    conta.Banco.Codigo = CodigoBanco;
    std::tie(conta.CodigoAgencia, conta.DigitoAgencia) = comDigito(CodigoAgencia);
    std::tie(conta.NumeroConta, conta.DigitoConta) = comDigito(NumeroContaCorrente);
    conta.PostoAgencia = PostoAgencia;
    // Punctuation goes first, then the last digit becomes the check digit: "12345-6" is read as
    // "123456" and gives "12345" and "6". A code of a single digit is kept whole with no check
    // digit.
    const std::string codigo = gb::SoDigitos(CodigoCedente);
    ced.CodigoCedente = codigo.size() > 1 ? codigo.substr(0, codigo.size() - 1) : codigo;
    ced.DigitoCodigoCedente = codigo.size() > 1 ? codigo.substr(codigo.size() - 1) : std::string();
    ced.CodigoConvenio = CodigoConvenio;
    ced.Nome = NomeCedente;
    ced.NumeroCPFCGC = CPFCNPJCedente;
    // Eleven digits make a person (CPF); any other length, an empty text included, counts as a
    // company.
    ced.TipoInscricao = gb::SoDigitos(CPFCNPJCedente).size() == 11 ? TTipoInscricao::tiPessoaFisica
                                                                   : TTipoInscricao::tiPessoaJuridica;
    t.Carteira = Carteira;
    t.NumeroDocumento = doc.NumeroDocumento;
    t.DataDocumento = data(doc.DataDocumento);
    t.DataProcessamento = data(doc.DataProcessamento);
    t.DataVencimento = data(doc.DataVencimento);
    t.ValorDocumento = doc.ValorDocumento;
    t.ValorDesconto = doc.ValorDesconto;
    // The number without the digit it carries when the component does not work it.
    std::string numero = core::trim(doc.NossoNumero);
    // At most one digit is dropped, and only when the number is longer than the layout takes: with
    // a mask of 8 nines, "123456789" becomes "12345678", while "12345678" stays as it is.
    if (!doc.CalculaDacNossoNumero && numero.size() > MascaraNossoNumero().size()) numero.pop_back();
    t.NossoNumero = numero;

    TgbPessoa& sacado = t.Sacado;
    sacado.Nome = doc.NomeSacado;
    // A filled CPF decides for a person even if a CNPJ is present too; AdicionarTituloCobreBemX
    // fills just one of them.
    const bool fisica = !doc.CPFSacado.empty();
    sacado.TipoInscricao = fisica ? TTipoInscricao::tiPessoaFisica : TTipoInscricao::tiPessoaJuridica;
    sacado.NumeroCPFCGC = fisica ? doc.CPFSacado : doc.CNPJSacado;
    sacado.Endereco.Rua = doc.EnderecoSacado;
    sacado.Endereco.Bairro = doc.BairroSacado;
    sacado.Endereco.Cidade = doc.CidadeSacado;
    sacado.Endereco.Estado = doc.EstadoSacado;
    sacado.Endereco.CEP = doc.CepSacado;

    // Each of the four charges adds its own line only when above zero, so a title without interest
    // or fine gets no such instruction. They come before the bank's own instruction lines.
    if (doc.ValorJurosDiaAtraso > 0)
        t.Instrucoes.push_back("Após o vencimento cobrar juros de R$ " + moeda(doc.ValorJurosDiaAtraso) +
                               " por dia de atraso.");
    if (doc.PercentualJurosDiaAtraso > 0)
        t.Instrucoes.push_back("Após o vencimento cobrar juros de " + moeda(doc.PercentualJurosDiaAtraso) +
                               "% por dia de atraso.");
    if (doc.valorMultaAtraso > 0)
        t.Instrucoes.push_back("Após o vencimento cobrar multa de R$ " + moeda(doc.valorMultaAtraso) + ".");
    if (doc.PercentualMultaAtraso > 0)
        t.Instrucoes.push_back("Após o vencimento cobrar multa de " + moeda(doc.PercentualMultaAtraso) + "%.");
    std::string linha;
    // The added line break flushes the last line, which would otherwise be lost when the text does
    // not end in one. Carriage returns are skipped so that Windows line ends work, and blank lines
    // are dropped; a kept line keeps its indentation.
    for (char c : doc.PadroesBoleto.InstrucoesCaixa + "\n") {
        if (c == '\r') continue;
        if (c != '\n') {
            linha += c;
            continue;
        }
        if (!core::trim(linha).empty()) t.Instrucoes.push_back(linha);
        linha.clear();
    }

    const TPadroesBoletoImpresso& impresso = PadroesBoleto.PadroesBoletoImpresso;
    // Both conditions are needed: the personalised layout name without any HTML falls back to the
    // receipt on top.
    if (impresso.LayoutBoleto == "PadraoReciboPersonalizado" && !impresso.HTMLReciboPersonalizado.empty()) {
        t.LayoutRecibo = TLayoutRecibo::lrReciboPersonalizado;
        t.HTMLRecibo = impresso.HTMLReciboPersonalizado;
    } else {
        t.LayoutRecibo = TLayoutRecibo::lrCarneReciboTopo;
    }
    t.MargemSuperior = impresso.MargemSuperior;
    return t;
}

// Probes the layout with a throwaway title instead of keeping a table of widths: the "0" comes
// back fitted to the layout, and its length becomes the count of nines. Titulo and
// AdicionarTituloCobreBemX use only that length, to tell whether a number already carries its
// check digit.
std::string TContaCorrente::MascaraNossoNumero() const {
    // The layout of the account's bank for a number of one digit: how many it takes.
    TgbTitulo t;
    t.Cedente.ContaBancaria.Banco.Codigo = CodigoBanco;
    t.Carteira = Carteira;
    t.NossoNumero = "0";
    // A fixed, valid due date keeps the probe independent of the documents.
    t.DataVencimento = core::encodeDate(2030, 1, 1);
    t.Cedente.CodigoConvenio = CodigoConvenio;
    try {
        return std::string(gb::MontaCampoLivre(t.DadosDoCampoLivre()).nossoNumero.size(), '9');
    } catch (const core::Exception&) {
        // An empty mask has length 0, so no filled number counts as short enough for
        // AdicionarTituloCobreBemX to ask for a calculated digit.
        return {};
    }
}

// The file names come back in the order of the documents.
std::vector<std::string> TContaCorrente::GeraBoletos() const {
    std::vector<std::string> arquivos;
    for (std::size_t i = 0; i < DocumentosCobranca.Count(); ++i) {
        std::string arquivo;
        std::vector<std::string> mensagem;
        Titulo(DocumentosCobranca[i]).GerarPDF("X", "", arquivo, mensagem);
        arquivos.push_back(arquivo);
    }
    return arquivos;
}

void TContaCorrente::ImprimeBoletosSemPreview() const {
    // The whole list of files is made before the first one is printed. A print that fails stops
    // the loop, but the slips before it have already been handed to the system.
    for (const std::string& arquivo : GeraBoletos())
        if (!io::printDocument(arquivo))
            throw core::Exception("Não foi possível imprimir o boleto " + arquivo + ".");
}

} // namespace cobrebemx

namespace {

// A column absent from the row reads the same as a null one, so a misspelt column name shows up as
// an empty value and not as an error.
core::Variant valor(const gb::Campos& c, const char* coluna) {
    auto it = c.find(coluna);
    return it == c.end() ? core::Variant() : it->second;
}

// Null or absent gives an empty text.
std::string texto(const gb::Campos& c, const char* coluna) {
    const core::Variant v = valor(c, coluna);
    return v.isNull() ? std::string() : v.toString();
}

// Null or absent gives 0, so callers that must tell null from zero test valor() first.
double numero(const gb::Campos& c, const char* coluna) {
    const core::Variant v = valor(c, coluna);
    return v.isNull() ? 0.0 : v.toDouble();
}

// The run's refusal: its dialog and a silent abort, or an exception with the
// text (without its trailing blank) in the receivables-screen mode.
[[noreturn]] void recusa(const TF_eDocImpressaoBoleto& form, const std::string& texto) {
    // Neither path returns, and callers count on it: they go on after the call as if the refused
    // condition could not hold.
    if (form.ImpressaoBoletoPelaTelaTituloReceber) throw core::Exception(core::trimRight(texto));
    ui::messageDlg(texto, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    core::abort();
}

// A selection without a current row raises an exception here, so the callers can use the result
// without testing it.
gb::Campos linhaAtual(const TF_eDocImpressaoBoleto& form) {
    const std::optional<gb::Campos> linha = gb::CamposDaLinha(*form.Q_Impressao_Boleto_Laser);
    if (!linha) throw core::Exception("A seleção dos boletos não tem título corrente.");
    return *linha;
}

} // namespace

// An absent column, a null or any value other than 1 means the account does not use the component.
bool UtilizaCobreBemX(const gb::Campos& linha) {
    auto it = linha.find("UTILIZA_COBREBEMX");
    return it != linha.end() && !it->second.isNull() && it->second.toDouble() == 1;
}

std::string LayoutHTMLCobreBemX(double Banco) {
    auto q = framework::ConsultaModulo(
        "SELECT HTML_BOLETO_COBREBEMX FROM VELTA_FIN.BANCO WHERE CODIGO_BANCO = :CODIGO_BANCO", "Q_LayoutCobreBemX");
    q->paramByName("CODIGO_BANCO").setAsFloat(Banco);
    q->open();
    return q->isEmpty() ? std::string() : q->fieldByName("HTML_BOLETO_COBREBEMX").asString();
}

// Needs form.CobreBemX to exist already. The image folder is checked before anything is written to
// the component, so a refusal leaves it as it was.
void ConfigurarContaCobreBemX(TF_eDocImpressaoBoleto& form) {
    const gb::Campos linha = linhaAtual(form);
    const std::optional<gb::Campos> financeiro = gb::CamposDaLinha(*form.Q_ParametrosFinanceiro);
    const std::string imagens = financeiro ? texto(*financeiro, "CAMINHO_IMAGENS_COBREBEMX") : std::string();
    if (imagens.empty()) recusa(form, "É necessário informar o caminho das imagens nos Parâmetros Financeiro! ");

    db::Query& agencia = *form.Q_AgenciaBoleto;
    // Closed before the parameters change, so that the open below runs for this row's accounts.
    agencia.close();
    agencia.paramByName("SEQUENCIAL_CONTA_CORRENTE").setValue(valor(linha, "SEQ_CONTA_CORRENTE_DEFAULT"));
    agencia.paramByName("SEQ_CONTA_CORRESPONDENTE").setValue(valor(linha, "SEQ_CONTA_CORRESPONDENTE"));
    agencia.open();
    // When no agency is found the row is replaced by an empty one, and the agency fields below
    // become empty texts.
    const gb::Campos ag = gb::CamposDaLinha(agencia).value_or(gb::Campos{});
    agencia.close();

    cobrebemx::TContaCorrente& c = *form.CobreBemX;
    c.CodigoAgencia = texto(ag, "CODIGO_AGENCIA_DEFAULT");
    const std::string digitoAgencia = core::trim(texto(ag, "DIGITO_AGENCIA_DEFAULT"));
    // The hyphen is added only with a digit, giving the "1234-5" form that Titulo splits again.
    if (!digitoAgencia.empty()) c.CodigoAgencia += "-" + digitoAgencia;
    // Here the hyphen is always written; a blank digit gives "12345-", which splits back into the
    // account and an empty digit.
    c.NumeroContaCorrente = texto(linha, "CONTA_CORRENTE_DEFAULT") + "-" + texto(linha, "DIGITO_CONTA_CORRENTE_DEFAULT");
    c.CodigoCedente = core::trim(texto(linha, "CODIGO_CEDENTE_FORMATADO"));
    c.InicioNossoNumero = "1";
    c.FimNossoNumero = "4";
    c.ProximoNossoNumero = "2";
    // The layout's bank and its data, and the beneficiary the slip names.
    const double banco = numero(linha, "CODIGO_BANCO");
    // Banks 107 and 741 are drawn with the layout of 237, so the number's mask follows that layout
    // as well.
    c.CodigoBanco = banco == 107 || banco == 741 ? "237" : core::Variant(banco).toString();
    // Only a null CARTEIRA_IMPRESSAO falls back to CARTEIRA; an empty text that is not null is
    // used as it stands.
    c.Carteira = valor(linha, "CARTEIRA_IMPRESSAO").isNull() ? texto(linha, "CARTEIRA")
                                                             : texto(linha, "CARTEIRA_IMPRESSAO");
    c.CodigoConvenio = texto(linha, "CODIGO_EMPRESA_BANCO");
    c.PostoAgencia = texto(ag, "POSTO_AGENCIA");
    c.NomeCedente = texto(linha, "NOME_EMPRESA");
    c.CPFCNPJCedente = texto(linha, "CNPJ");

    // E-mail standards: the component never mails (each document says so).
    cobrebemx::TPadroesBoletoEmail& email = c.PadroesBoleto.PadroesBoletoEmail;
    email.SMTP.Servidor = "localhost";
    email.SMTP.Porta = 25;
    email.SMTP.Usuario.clear();
    email.SMTP.Senha.clear();
    email.URLImagensCodigoBarras.clear();
    email.URLLogotipo.clear();
    email.PadroesEmail.Assunto = "Boleto de Cobrança";
    email.PadroesEmail.EmailFrom.Endereco = texto(linha, "EMAIL_FINANCEIRO");
    email.PadroesEmail.EmailFrom.Nome = texto(linha, "NOME_EMPRESA");
    email.PadroesEmail.FormaEnvio = 0;

    // The folder closed by its separator ("\\" of a Windows folder kept as given).
    form.CaminhoExe = imagens.back() == '\\' || imagens.back() == '/' ? imagens : imagens + "/";
    cobrebemx::TPadroesBoletoImpresso& impresso = c.PadroesBoleto.PadroesBoletoImpresso;
    impresso.CaminhoImagensCodigoBarras = form.CaminhoExe;
    // CaminhoExe serves twice, so the order matters: the folder is copied to the print standards
    // first, and only then does the field grow into the logo's full path. After this call it holds
    // a file name, not a folder.
    form.CaminhoExe += "BannerCBX.gif";
    impresso.ArquivoLogotipo = form.CaminhoExe;
    impresso.MargemSuperior = 3;
}

// Expects the account configured for the same row, since the mask used near the end depends on its
// bank, carteira and agreement.
void AdicionarTituloCobreBemX(TF_eDocImpressaoBoleto& form) {
    const gb::Campos linha = linhaAtual(form);
    cobrebemx::TContaCorrente& c = *form.CobreBemX;
    // Documents left from an earlier call would be printed again with this one.
    c.DocumentosCobranca.Clear();
    cobrebemx::TPadroesBoletoImpresso& impresso = c.PadroesBoleto.PadroesBoletoImpresso;
    const std::string html = LayoutHTMLCobreBemX(numero(linha, "CODIGO_BANCO"));
    if (!html.empty()) {
        impresso.LayoutBoleto = "PadraoReciboPersonalizado";
        impresso.HTMLReciboPersonalizado = html;
    } else {
        // HTML from an earlier title may remain in the standards, but Titulo ignores it under this
        // layout name.
        impresso.LayoutBoleto = "CarnetReciboTopo";
    }

    // The reference points into the collection's vector, so another Add or a Clear while it is in
    // use would leave it dangling.
    cobrebemx::TDocumentoCobranca& d = c.DocumentosCobranca.Add();
    d.NumeroDocumento = Funcoes::NomeArquivoValido(texto(linha, "NUMERO_DOCUMENTO"));
    d.NomeSacado = texto(linha, "NOME_CLIENTE");
    // Any type other than "F", blank included, puts the number in the CNPJ.
    if (texto(linha, "TIPO_INSCRICAO") == "F") d.CPFSacado = texto(linha, "CNPJ_CLIENTE");
    else d.CNPJSacado = texto(linha, "CNPJ_CLIENTE");
    d.EnderecoSacado = texto(linha, "ENDERECO");
    d.BairroSacado = texto(linha, "BAIRRO");
    d.CidadeSacado = texto(linha, "CIDADE");
    d.EstadoSacado = texto(linha, "UF");
    d.CepSacado = texto(linha, "CEP");
    // Both dates are the day of printing, not a date of the title.
    d.DataDocumento = d.DataProcessamento = core::formatDateTime("dd/mm/yyyy", core::Clock::today());
    // A null due date leaves the text empty, which Titulo turns into date 0.
    if (!valor(linha, "DATA_VENCIMENTO").isNull())
        d.DataVencimento = core::formatDateTime("dd/mm/yyyy", valor(linha, "DATA_VENCIMENTO").toDateTime());
    d.ValorDocumento = numero(linha, "VALOR");
    // Interest and fine by the installation's methods: a daily percentage
    // ("METODO_C") and a percentage fine ("METODO_A") go as percentages.
    if (form.Calculo_Mora != "METODO_C") d.ValorJurosDiaAtraso = numero(linha, "MORA_DIARIA");
    else d.PercentualJurosDiaAtraso = numero(linha, "MORA_DIARIA");
    if (form.Calculo_Multa != "METODO_A") d.valorMultaAtraso = numero(linha, "MULTA");
    else d.PercentualMultaAtraso = numero(linha, "MULTA");
    d.ValorOutrosAcrescimos = 0;
    d.PadroesBoleto.Demonstrativo.clear();

    // The observation of the correspondent bank or the title's, with its placeholders.
    db::Query& obs = *form.Q_Observacao_Banco;
    obs.close();
    // The correspondent bank's observation takes precedence; the form's bank is used only when the
    // row names none.
    obs.paramByName("BANCO").setAsFloat(valor(linha, "BANCO_CORRESPONDENTE").isNull()
                                            ? form.Codigo_Banco
                                            : numero(linha, "BANCO_CORRESPONDENTE"));
    obs.paramByName("SEQUENCIAL_CONTA_CORRENTE").setValue(valor(linha, "SEQ_CONTA_CORRENTE_DEFAULT"));
    obs.open();
    const gb::Campos observacao = gb::CamposDaLinha(obs).value_or(gb::Campos{});
    obs.close();
    if (!valor(observacao, "OBSERVACAO_BOLETO").isNull()) {
        d.PadroesBoleto.InstrucoesCaixa =
            form.SubstituiInstrucoes(texto(observacao, "OBSERVACAO_BOLETO"), boleto::ValoresDaLinha(linha),
                                     static_cast<int>(numero(observacao, "GERAR_OBS_PADRAO_VARIAVEIS")), 0);
    } else {
        // Without an observation these are cleared, because the discount test below reads the
        // first one and an amount left from an earlier title would suppress this title's discount.
        form.ObservacaoValorAbatimento = 0;
        form.ObservacaoDiasProtesto = 0;
    }
    const std::optional<gb::Campos> parametros = gb::CamposDaLinha(*form.Q_Parametros);
    const bool abatimento = parametros && numero(*parametros, "DESCONTO_ABATIMENTO_BOLETO") == 1;
    // Must follow the observation step. The discount needs the parameter at 1 and no abatement
    // amount from the observation: with a DESCONTO_ABATIMENTO of 50 the slip shows 50 when that
    // amount is 0, and none otherwise.
    d.ValorDesconto = abatimento && form.ObservacaoValorAbatimento == 0 ? numero(linha, "DESCONTO_ABATIMENTO") : 0;

    d.EnderecosEmailSacado.push_back({d.NomeSacado, std::string()});
    d.ControleProcessamentoDocumento = {0, 0, 0};
    d.NossoNumero = form.NumeroBoletoTitulo;
    // A number no longer than the mask has no check digit yet. With 11 nines, 11 digits ask the
    // component to work it out, while 12 digits leave the flag off and Titulo removes the last
    // one.
    if (!d.NossoNumero.empty() && d.NossoNumero.size() < c.MascaraNossoNumero().size() + 1)
        d.CalculaDacNossoNumero = true;
    // The empty test comes first so that an empty text is not converted to a number. A number made
    // only of zeros is refused too.
    if (d.NossoNumero.empty() || core::Variant(core::trim(d.NossoNumero)).toDouble() == 0)
        recusa(form, "Nosso Número em branco ou Inválido (" + d.NossoNumero + ")");
}

// A new component for every title keeps accounts, standards and documents of the previous one from
// carrying over.
void ImprimirBoletoCobreBemX(TF_eDocImpressaoBoleto& form) {
    form.CobreBemX = std::make_shared<cobrebemx::TContaCorrente>();
    ConfigurarContaCobreBemX(form);
    AdicionarTituloCobreBemX(form);
    form.CobreBemX->ImprimeBoletosSemPreview();
}
