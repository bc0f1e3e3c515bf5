/*
 * Sets up the state behind the slip run and handles a slip's life after it is composed: storing
 * the PDF, fetching it back, and opening or printing a batch. The constructor builds the queries
 * and attaches FormCreate, which then keeps copies of the two selection texts and reads the
 * billing settings. GravarBoletoGerado writes the rows that BoletoArmazenado counts and
 * carregarBoleto turns back into files under PastaBoletos. The Substitui methods pass their work
 * to the functions of the boleto namespace, handing the form's lookups to those that need the
 * database. SubstituiInstrucoes also leaves two results in fields of the form, so they belong to
 * the latest call.
 */
#include "U_EdocImpressaoBoleto.h"
#include "U_EdocImpressaoBoleto_selecao.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/datasource.h"
#include "db/field.h"
#include "db/query.h"
#include "db/transaction.h"
#include "framework/ConsultaModulo.h"
#include "framework/Construcao.h"
#include "io/files.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"

TF_eDocImpressaoBoleto* F_eDocImpressaoBoleto = nullptr;

bool AvisoNotificacaoExibido = false;

namespace {

const char* const kSqlParametros = "SELECT valor_minimo_boleto, taxa_adicional, desconto_abatimento_boleto\n"
                                   "  FROM VELTA_VEN.PARAMETROS WHERE codigo_empresa = :codigo_empresa";

const char* const kSqlParametrosFinanceiro = "SELECT IMPRIME_COMPROVANTE_ENTREGA, CAMINHO_IMAGENS_COBREBEMX\n"
                                             "  FROM VELTA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA";

// MAX keeps the inner select to a single value however many rows CONFIG_VELTA has. On an empty
// table it yields NULL, the comparison is not true and :EMPRESA is used unchanged. Under METODO_E,
// 1 reads 3 and 2 reads 4, while 5 stays 5.
const char* const kSqlDadosCedente =
    "SELECT E.RAZAO_SOCIAL CEDENTE, E.CGC, E.ENDERECO, E.CEP, E.BAIRRO, E.CIDADE, E.UF\n"
    "  FROM VELTA_FIS.EMPRESA E\n"
    " WHERE E.CODIGO_EMPRESA =\n"
    "       CASE WHEN (SELECT MAX(C.CALCULO_FATURAMENTO) FROM VELTA.CONFIG_VELTA C) = 'METODO_E'\n"
    "            THEN CASE :EMPRESA WHEN 1 THEN 3 WHEN 2 THEN 4 ELSE :EMPRESA END\n"
    "            ELSE :EMPRESA END";

// The account is joined on the parameter alone with a LEFT JOIN, so the bank's row survives when
// the account is not found; NVL then turns the missing flag into 0 and the bank's text is taken.
// Both CASE expressions test the same flag, so GERAR_OBS_PADRAO_VARIAVEIS can be non-zero only
// together with the account's own text. An account that uses its own text but has none yields
// NULL, not the bank's text.
const char* const kSqlObservacaoBanco =
    "SELECT CASE WHEN NVL(C.UTILIZA_OBSERVACAO_BOLETO, 0) = 1 THEN C.OBSERVACAO_BOLETO\n"
    "            ELSE B.OBSERVACAO_BOLETO END OBSERVACAO_BOLETO,\n"
    "       CASE WHEN NVL(C.UTILIZA_OBSERVACAO_BOLETO, 0) = 1 THEN NVL(C.GERAR_OBS_PADRAO_VARIAVEIS, 0)\n"
    "            ELSE 0 END GERAR_OBS_PADRAO_VARIAVEIS\n"
    "  FROM VELTA_FIN.BANCO B\n"
    "  LEFT JOIN VELTA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE\n"
    " WHERE B.CODIGO_BANCO = :BANCO";

// Each half of the UNION ALL fills its own columns and leaves the other account's as NULL. MAX
// skips NULLs, so it folds the two rows into one without mixing the accounts, and without a GROUP
// BY there is one row even when neither account exists. POSTO_AGENCIA is the exception: both
// halves fill it, so the greater of the two values wins.
const char* const kSqlAgenciaBoleto =
    "SELECT MAX(CODIGO_AGENCIA_DEFAULT) CODIGO_AGENCIA_DEFAULT, MAX(DIGITO_AGENCIA_DEFAULT) DIGITO_AGENCIA_DEFAULT,\n"
    "       MAX(NUMERO_CONTA_DEFAULT) NUMERO_CONTA_DEFAULT, MAX(DIGITO_CONTA_DEFAULT) DIGITO_CONTA_DEFAULT,\n"
    "       MAX(PREFIXO_BOLETO_DEFAULT) PREFIXO_BOLETO_DEFAULT,\n"
    "       MAX(CODIGO_AGENCIA_CORRESPONDENTE) CODIGO_AGENCIA_CORRESPONDENTE,\n"
    "       MAX(DIGITO_AGENCIA_CORRESPONDENTE) DIGITO_AGENCIA_CORRESPONDENTE,\n"
    "       MAX(NUMERO_CONTA_CORRESPONDENTE) NUMERO_CONTA_CORRESPONDENTE,\n"
    "       MAX(DIGITO_CONTA_CORRESPONDENTE) DIGITO_CONTA_CORRESPONDENTE,\n"
    "       MAX(PREFIXO_BOLETO_CORRESPONDENTE) PREFIXO_BOLETO_CORRESPONDENTE,\n"
    "       MAX(POSTO_AGENCIA) POSTO_AGENCIA\n"
    "  FROM (SELECT A.CODIGO_AGENCIA CODIGO_AGENCIA_DEFAULT, A.DIGITO_AGENCIA DIGITO_AGENCIA_DEFAULT,\n"
    "               C.NUMERO_CONTA NUMERO_CONTA_DEFAULT, C.DIGITO_CONTA DIGITO_CONTA_DEFAULT,\n"
    "               C.PREFIXO_BOLETO PREFIXO_BOLETO_DEFAULT, NULL CODIGO_AGENCIA_CORRESPONDENTE,\n"
    "               NULL DIGITO_AGENCIA_CORRESPONDENTE, NULL NUMERO_CONTA_CORRESPONDENTE,\n"
    "               NULL DIGITO_CONTA_CORRESPONDENTE, NULL PREFIXO_BOLETO_CORRESPONDENTE, A.POSTO_AGENCIA\n"
    "          FROM VELTA_FIN.CONTA_CORRENTE C\n"
    "          LEFT JOIN VELTA_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA\n"
    "         WHERE C.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE\n"
    "        UNION ALL\n"
    "        SELECT NULL, NULL, NULL, NULL, NULL, A.CODIGO_AGENCIA, A.DIGITO_AGENCIA, C.NUMERO_CONTA,\n"
    "               C.DIGITO_CONTA, C.PREFIXO_BOLETO, A.POSTO_AGENCIA\n"
    "          FROM VELTA_FIN.CONTA_CORRENTE C\n"
    "          LEFT JOIN VELTA_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA\n"
    "         WHERE C.SEQUENCIAL_CONTA_CORRENTE = :SEQ_CONTA_CORRESPONDENTE)";

// A null setting becomes blank text, so Calculo_Mora and Calculo_Multa can be plain strings.
std::string texto(const core::Variant& v) { return v.isNull() ? std::string() : v.toString(); }

// A stored name as a base name of the slips' folder: no folder part, none of
// the characters a file name may not hold, and never "." or "..".
std::string nomeSeguro(const std::string& nome) {
    std::string n = Funcoes::NomeArquivoValido(core::trim(nome));
    // The search finds nothing both for an empty name and for one made only of dots, so "", "."
    // and "..." all come back empty. carregarBoleto takes the empty result as the signal to
    // generate a name.
    if (n.find_first_not_of('.') == std::string::npos) return {};
    return n;
}

// "Tit" + the receivable + the digits of the current date and time as the
// application writes them + ".pdf".
std::string NomeArquivoBoleto(double SequencialTitulo) {
    std::string digitos;
    // Only digits are kept, which drops the date and time separators that do not belong in a file
    // name: a time written 14:07:09 contributes 140709.
    for (char c : core::dateTimeToStr(core::Clock::now()))
        if (c >= '0' && c <= '9') digitos += c;
    return "Tit" + core::floatToStr(SequencialTitulo) + digitos + ".pdf";
}

} // namespace

TF_eDocImpressaoBoleto::TF_eDocImpressaoBoleto(ui::Component* AOwner) : TFilter(AOwner) {
    filtro::NomeUnico(*this, "F_eDocImpressaoBoleto");
    setCaption("Detalhe Nota Faturada");
    B_Sair = construcao::Botao(this, ToolBar1, "B_Sair", "&Sair");
    construcao::AoClicar(B_Sair, this, &TF_eDocImpressaoBoleto::B_SairClick);

    // Both selection texts come from the same builder and differ only by its flag. FormCreate
    // copies them before the run sets a text of its own.
    Q_Impressao_Boleto_Laser = framework::ConsultaModulo(boleto::TextoSelecao(true), "Q_Impressao_Boleto_Laser");
    Q_Impressao_Boleto_Avulsa_Laser =
        framework::ConsultaModulo(boleto::TextoSelecao(false), "Q_Impressao_Boleto_Avulsa_Laser");
    Q_Parametros = framework::ConsultaModulo(kSqlParametros, "Q_Parametros");
    Q_ParametrosFinanceiro = framework::ConsultaModulo(kSqlParametrosFinanceiro, "Q_ParametrosFinanceiro");
    Q_DadosCedente = framework::ConsultaModulo(kSqlDadosCedente, "Q_DadosCedente");
    Q_Observacao_Banco = framework::ConsultaModulo(kSqlObservacaoBanco, "Q_Observacao_Banco");
    Q_AgenciaBoleto = framework::ConsultaModulo(kSqlAgenciaBoleto, "Q_AgenciaBoleto");
    Consultas = boleto::ConsultasInstrucao::doBanco();
    montaDuplicata();
    // Attached after the queries are built, because FormCreate dereferences both selection queries
    // to copy their text.
    construcao::Liga(OnCreate, this, &TF_eDocImpressaoBoleto::FormCreate);
}

TF_eDocImpressaoBoleto::~TF_eDocImpressaoBoleto() {
    // The report only borrows ppBDEPpDuplicata, so the link is cut before the members are
    // destroyed. They then go in reverse order of declaration: the report, the source, the data
    // source and last the query these rest on.
    ppRpDuplicata.dataSet = nullptr;
    // Compared first so that destroying one form does not clear the pointer while it refers to
    // another.
    if (F_eDocImpressaoBoleto == this) F_eDocImpressaoBoleto = nullptr;
}

void TF_eDocImpressaoBoleto::FormCreate(ui::Component*) {
    AvisoNotificacaoExibido = false;
    Empresa = 0;
    // Replaces the field's initial 0, which ImprimeBoletosGerados would take as a request to open
    // the file instead of printing it.
    Imprimir = 1;
    Faturamento = 0;
    sql_boleto_laser = Q_Impressao_Boleto_Laser->sql().text();
    sql_boleto_avulso = Q_Impressao_Boleto_Avulsa_Laser->sql().text();
    auto q = framework::ConsultaModulo("SELECT /*PRG# 9070*/ calculo_faturamento FROM velta.config_velta");
    q->open();
    // Only the first row is read; an empty configuration table leaves the method blank, which
    // matches no named method.
    Metodo_Faturamento = q->isEmpty() ? std::string() : q->field(0).asString();
    q->close();
    Calculo_Mora = texto(Funcoes::LeConfiguracao("calculo_mora"));
    Calculo_Multa = texto(Funcoes::LeConfiguracao("calculo_multa"));
}

void TF_eDocImpressaoBoleto::B_SairClick(ui::Component*) { close(); }

std::string TF_eDocImpressaoBoleto::PastaBoletos() {
    // The statics are shared by all instances, so the forms of one process write into the same
    // folder. base remembers which temporary folder the cached path was made under.
    static std::string base, pasta;
    const std::string temporaria = io::tempFolder();
    std::error_code ec;
    // A new folder is made on first use, when the temporary folder has changed, or when the cached
    // one has been deleted meanwhile. The error_code overload does not throw, so a folder that
    // cannot be examined is treated as gone.
    if (pasta.empty() || base != temporaria || !std::filesystem::is_directory(pasta, ec)) {
        // mkdtemp overwrites the six X characters in place, so the template must be a modifiable
        // string. No separator is added here, so the temporary folder's path has to end with one:
        // "/tmp/" gives something like "/tmp/velta-boletos-a1B2c3".
        std::string modelo = temporaria + "velta-boletos-XXXXXX";
        if (!::mkdtemp(modelo.data())) throw core::Exception("Não foi possível criar a pasta temporária dos boletos.");
        // The statics change only after the folder exists, so a failed attempt is not cached and
        // the next call tries again. The trailing slash lets callers append a bare file name.
        base = temporaria;
        pasta = modelo + "/";
    }
    return pasta;
}

// The instruction lines are taken from 8 down to 1. All of them are strings, so a call that passes
// them in ascending order still compiles and stores them reversed. The result is true whenever the
// method returns; failures leave it as exceptions.
bool TF_eDocImpressaoBoleto::GravarBoletoGerado(
    const std::string& Arquivo, const std::string& Origem, const ui::Strings& Mensagem, const std::string& Linha8,
    const std::string& Linha7, const std::string& Linha6, const std::string& Linha5, const std::string& Linha4,
    const std::string& Linha3, const std::string& Linha2, const std::string& Linha1, const std::string& LinhaDigitavel,
    const std::string& Justificativa, double Valor, double SequencialTitulo) {
    // Read before the transaction starts, so the transaction spans database work only.
    const core::Bytes pdf = io::readFile(Arquivo);
    db::Transaction transacao(db::Database::byName(framework::kConexaoModulo));
    // The database supplies the key, the user and the creation time. carregarBoleto sorts by that
    // time and key to find the newest slip, so each call adds a row and earlier slips remain.
    auto ins = framework::ConsultaModulo(
        "INSERT INTO VELTA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER,\n"
        "  NOME_ARQUIVO, BOLETO_IMPRESSO, USUARIO_CRIACAO, DATA_CRIACAO, ORIGEM, VALOR_BOLETO,\n"
        "  LINHA_INSTRUCAO_1, LINHA_INSTRUCAO_2, LINHA_INSTRUCAO_3, LINHA_INSTRUCAO_4, LINHA_INSTRUCAO_5,\n"
        "  LINHA_INSTRUCAO_6, LINHA_INSTRUCAO_7, LINHA_INSTRUCAO_8, MENSAGEM_COMPLETA, JUSTIFICATIVA)\n"
        "VALUES (VELTA_FIN.SQ_TITULO_RECEBER_BOLETO.NEXTVAL, :SEQUENCIAL_TITULO_RECEBER, :NOME_ARQUIVO,\n"
        "  :BOLETO_IMPRESSO, USER, SYSDATE, :ORIGEM, :VALOR_BOLETO, :LINHA_INSTRUCAO_1, :LINHA_INSTRUCAO_2,\n"
        "  :LINHA_INSTRUCAO_3, :LINHA_INSTRUCAO_4, :LINHA_INSTRUCAO_5, :LINHA_INSTRUCAO_6, :LINHA_INSTRUCAO_7,\n"
        "  :LINHA_INSTRUCAO_8, :MENSAGEM_COMPLETA, :JUSTIFICATIVA)",
        "Q_GravaBoleto");
    ins->paramByName("SEQUENCIAL_TITULO_RECEBER").setAsFloat(SequencialTitulo);
    // Only the base name is stored, since the folder is temporary; carregarBoleto joins the name
    // to the current folder.
    ins->paramByName("NOME_ARQUIVO").setAsString(io::extractFileName(Arquivo));
    ins->paramByName("BOLETO_IMPRESSO").setAsBlob(pdf);
    ins->paramByName("ORIGEM").setAsString(Origem);
    ins->paramByName("VALOR_BOLETO").setAsFloat(Valor);
    // Puts the descending arguments back in ascending order: index 0 is Linha1 and goes to
    // LINHA_INSTRUCAO_1, index 7 is Linha8 and goes to LINHA_INSTRUCAO_8.
    const std::string* linhas[] = {&Linha1, &Linha2, &Linha3, &Linha4, &Linha5, &Linha6, &Linha7, &Linha8};
    for (int i = 0; i < 8; ++i) ins->paramByName("LINHA_INSTRUCAO_" + std::to_string(i + 1)).setAsString(*linhas[i]);
    std::string mensagem;
    // The line break goes before every line but the first, so "A" and "B" become two lines with no
    // break at the end, and an empty list gives an empty text.
    for (int i = 0; i < Mensagem.count(); ++i) mensagem += (i ? "\n" : "") + Mensagem[i];
    ins->paramByName("MENSAGEM_COMPLETA").setAsString(mensagem);
    ins->paramByName("JUSTIFICATIVA").setAsString(Justificativa);
    ins->execSQL();

    auto upd =
        framework::ConsultaModulo("UPDATE VELTA_FIN.TITULO_RECEBER SET LINHA_DIGITAVEL_BOLETO = :LINHA_DIGITAVEL\n"
                                  " WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER",
                                  "Q_GravaLinhaDigitavel");
    upd->paramByName("LINHA_DIGITAVEL").setAsString(LinhaDigitavel);
    upd->paramByName("SEQUENCIAL_TITULO_RECEBER").setAsFloat(SequencialTitulo);
    upd->execSQL();
    // An update that matches no row is not a database error, so it has to be checked here.
    // Throwing skips the commit below, which keeps the inserted slip from standing without its
    // receivable.
    if (upd->rowsAffected() != 1)
        throw core::Exception("Título a receber " + core::floatToStr(SequencialTitulo) + " não encontrado.");
    transacao.commit();
    return true;
}

bool TF_eDocImpressaoBoleto::BoletoArmazenado(double SequencialTitulo) {
    auto q = framework::ConsultaModulo("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER_BOLETO\n"
                                       " WHERE SEQUENCIAL_TITULO_RECEBER = :SEQ_BOLETO",
                                       "Q_BoletoArmazenado");
    q->paramByName("SEQ_BOLETO").setAsFloat(SequencialTitulo);
    q->open();
    // COUNT(*) returns one row even when nothing matches, so the field can be read without testing
    // for an empty result.
    return q->field(0).asInteger() > 0;
}

std::string TF_eDocImpressaoBoleto::carregarBoleto(double SequencialTitulo) {
    try {
        // SYSDATE has a resolution of one second, so two slips stored within the same second tie
        // on DATA_CRIACAO; the descending key then puts the later one first. Only the first row is
        // used.
        auto q = framework::ConsultaModulo("SELECT BOLETO_IMPRESSO, NOME_ARQUIVO FROM VELTA_FIN.TITULO_RECEBER_BOLETO\n"
                                           " WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER\n"
                                           " ORDER BY DATA_CRIACAO DESC, ID_TITULO_RECEBER_BOLETO DESC",
                                           "Q_CarregaBoleto");
        q->paramByName("SEQUENCIAL_TITULO_RECEBER").setAsFloat(SequencialTitulo);
        q->open();
        if (q->isEmpty()) return {};
        std::string nome = nomeSeguro(q->fieldByName("NOME_ARQUIVO").asString());
        if (nome.empty()) nome = NomeArquivoBoleto(SequencialTitulo);
        const std::string caminho = PastaBoletos() + nome;
        io::writeFile(caminho, q->fieldByName("BOLETO_IMPRESSO").asBytes());
        return caminho;
    } catch (...) {
        // A failed query or write gives the same empty path as a receivable with no slip, so the
        // caller cannot tell the two apart.
        return {};
    }
}

bool TF_eDocImpressaoBoleto::ImprimeBoletosGerados(const ui::Strings& Boletos) {
    try {
        // TRIM on both sides lets the names match even when one of them is padded with blanks.
        auto q = framework::ConsultaModulo("SELECT MODO_EMISSAO_DOCUMENTO_EDOC FROM VELTA_RH.FUNCIONARIO\n"
                                           " WHERE TRIM(USERNAME) = TRIM(USER)",
                                           "Q_ModoEmissao");
        q->open();
        // A user without an employee row counts as not viewing, so Imprimir alone decides. With
        // the initial Imprimir of 1, mode "V" opens the merged file and any other mode prints it.
        const bool visualiza = !q->isEmpty() && q->field(0).asString() == "V";
        q->close();
        const std::string juntado = Funcoes::JuntaPDFs(Boletos, "Merge.pdf");
        // A desktop program that could not be started is a failure too.
        if (visualiza || Imprimir == 0) return Funcoes::AbreArquivo(juntado);
        return Funcoes::ImprimeArquivo(juntado);
    } catch (...) {
        return false;
    }
}

// This step and the next two take the receivable's number and the form's Consultas, because their
// values are looked up. The later single steps work only from their arguments.
std::string TF_eDocImpressaoBoleto::SubstituiNumeroNota(const std::string& Texto, double SequencialTitulo) {
    return boleto::SubstituiNumeroNota(Texto, SequencialTitulo, Consultas);
}
std::string TF_eDocImpressaoBoleto::SubstituiNumeroPedido(const std::string& Texto, double SequencialTitulo) {
    return boleto::SubstituiNumeroPedido(Texto, SequencialTitulo, Consultas);
}
std::string TF_eDocImpressaoBoleto::SubstituiCodigoClienteAgente(const std::string& Texto, double SequencialTitulo) {
    return boleto::SubstituiCodigoClienteAgente(Texto, SequencialTitulo, Consultas);
}
std::string TF_eDocImpressaoBoleto::SubstituiValorAbatimento(const std::string& Texto, int GerarObsPadraoVariaveis,
                                                             double OpcaoValor, double DescontoAbatimento) {
    // The option arrives as a double and is cut to an integer, so a fraction is dropped: 1.9
    // becomes 1.
    return boleto::SubstituiValorAbatimento(Texto, GerarObsPadraoVariaveis, static_cast<int>(OpcaoValor),
                                            DescontoAbatimento);
}
std::string TF_eDocImpressaoBoleto::SubstituiValorMultaTitulo(const std::string& Texto, double ValorMulta) {
    return boleto::SubstituiValorMultaTitulo(Texto, ValorMulta);
}
std::string TF_eDocImpressaoBoleto::SubstituiDiasProtesto(const std::string& Texto, int GerarObsPadraoVariaveis,
                                                          double DiasProtesto) {
    return boleto::SubstituiDiasProtesto(Texto, GerarObsPadraoVariaveis, DiasProtesto);
}
std::string TF_eDocImpressaoBoleto::SubstituiMulta(const std::string& Texto, double Multa, double ValorMulta) {
    return boleto::SubstituiMulta(Texto, Multa, ValorMulta);
}
std::string TF_eDocImpressaoBoleto::SubstituiMoraDiaria(const std::string& Texto, double PercentualMoraDiaria,
                                                        double MoraDiaria) {
    return boleto::SubstituiMoraDiaria(Texto, PercentualMoraDiaria, MoraDiaria);
}
std::string TF_eDocImpressaoBoleto::SubstituiDesconto(const std::string& Texto, double Desconto, double ValorDesconto) {
    return boleto::SubstituiDesconto(Texto, Desconto, ValorDesconto);
}
// In the two date steps the date comes first and the text second, the reverse of the other steps.
// Both are strings, so swapped arguments compile.
std::string TF_eDocImpressaoBoleto::SubstituiDataDesconto(const std::string& DataTexto, const std::string& Texto) {
    return boleto::SubstituiDataDesconto(DataTexto, Texto);
}
std::string TF_eDocImpressaoBoleto::SubstituiDataProtesto(const std::string& DataTexto, const std::string& Texto) {
    return boleto::SubstituiDataProtesto(DataTexto, Texto);
}

std::string TF_eDocImpressaoBoleto::SubstituiInstrucoes(const std::string& Observacao,
                                                        const boleto::ValoresInstrucao& v, int GerarObsPadraoVariaveis,
                                                        int OpcaoValor) {
    const auto r = boleto::SubstituiInstrucoes(Observacao, v, GerarObsPadraoVariaveis, OpcaoValor, Consultas);
    // The two flags are overwritten on every call, so they must be read before the next
    // receivable's text is composed.
    ObservacaoValorAbatimento = r.ObservacaoValorAbatimento;
    ObservacaoDiasProtesto = r.ObservacaoDiasProtesto;
    return r.texto;
}
