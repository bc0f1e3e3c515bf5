#include "U_gbTitulo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "BoletoCodigos.h"
#include "core/errors.h"
#include "core/format.h"
#include "io/files.h"

std::string SiglaEspecieDocumento(TEspecieDocumento especie) {
    switch (especie) {
    case TEspecieDocumento::edCheque: return "CH";
    case TEspecieDocumento::edDuplicataMercantil: return "DM";
    case TEspecieDocumento::edDuplicataMercantialIndicacao: return "DMI";
    case TEspecieDocumento::edDuplicataServico: return "DS";
    case TEspecieDocumento::edNotaPromissoria: return "NP";
    case TEspecieDocumento::edRecibo: return "RC";
    case TEspecieDocumento::edFatura: return "FAT";
    case TEspecieDocumento::edOutros: break;
    }
    return "OU";
}

std::string FormataCPFCNPJ(TTipoInscricao tipo, const std::string& numero) {
    std::string n = gb::SoDigitos(numero);
    // A number kept in 15 digits has a zero in front of its 14.
    if (n.size() == 15 && n[0] == '0') n.erase(0, 1);
    if (tipo == TTipoInscricao::tiPessoaFisica && n.size() == 14 && n.compare(0, 3, "000") == 0) n.erase(0, 3);
    if (n.size() == 11)
        return n.substr(0, 3) + "." + n.substr(3, 3) + "." + n.substr(6, 3) + "-" + n.substr(9);
    if (n.size() == 14)
        return n.substr(0, 2) + "." + n.substr(2, 3) + "." + n.substr(5, 3) + "/" + n.substr(8, 4) + "-" + n.substr(12);
    return numero;
}

std::string TgbBanco::CodigoComDigito() const {
    const std::string b = gb::AjustaDireita(gb::SoDigitos(Codigo), 3);
    return b + "-" + gb::DigitoBanco(b);
}

gb::DadosCampoLivre TgbTitulo::DadosDoCampoLivre() const {
    const TgbContaBancaria& c = Cedente.ContaBancaria;
    gb::DadosCampoLivre x;
    x.banco =
        gb::SoDigitos(c.Banco.Codigo).empty() ? c.Banco.Codigo : gb::AjustaDireita(gb::SoDigitos(c.Banco.Codigo), 3);
    const bool correspondente = gb::SoDigitos(c.BancoCorrespondente) == "320";
    x.agencia = correspondente ? c.CodigoAgenciaCorrespondente : c.CodigoAgencia;
    x.conta = correspondente ? c.NumeroContaCorrespondente : c.NumeroConta;
    x.digitoConta = correspondente ? c.DigitoContaCorrespondente : c.DigitoConta;
    x.digitoAgencia = correspondente ? c.DigitoAgenciaCorrespondente : c.DigitoAgencia;
    x.postoAgencia = c.PostoAgencia;
    x.carteira = Carteira;
    x.nossoNumero = NossoNumero;
    x.codigoCedente = Cedente.CodigoCedente;
    x.digitoCedente = Cedente.DigitoCodigoCedente;
    x.convenio = Cedente.CodigoConvenio;
    x.tipoContrato = c.TipoContrato;
    x.numeroContrato = c.NumeroContrato;
    x.digitoContrato = c.DigitoContrato;
    x.parcela = Parcela;
    x.numeroDocumento = NumeroDocumento;
    x.documentoCedente = Cedente.NumeroCPFCGC;
    x.dataJuliana = DataJuliana;
    x.vencimento = DataVencimento;
    x.dataDocumento = DataDocumento;
    x.valor = ValorDocumento;
    x.emissaoBanco = EmissaoBoleto == TEmissaoBoleto::ebBancoEmite;
    x.cobrancaRegistrada = CobrancaRegistrada;
    x.tipoIdentificador = TipoIdentificadorBoleto;
    x.cedente7posicoes = Cedente.Cedente7posicoes;
    x.imprimirDigito = c.ImprimirDigitoBoleto;
    x.nossoNumeroRegraPadrao = c.NossoNumeroRegraPadrao;
    return x;
}

TgbCodigoBarra TgbTitulo::CodigoBarra() const {
    TgbCodigoBarra r;
    const gb::DadosCampoLivre dados = DadosDoCampoLivre();
    r.Campo = gb::MontaCampoLivre(dados);
    r.Codigo = gb::MontaCodigoBarras(dados.banco, DataVencimento, ValorDocumento, r.Campo.campoLivre);
    r.LinhaDigitavel = gb::LinhaDigitavelDoCodigo(r.Codigo);
    r.LinhaDigitavelFormatada = gb::FormataLinhaDigitavel(r.LinhaDigitavel);
    return r;
}

std::vector<std::string> TgbTitulo::MensagemImpressa() const {
    std::vector<std::string> linhas;
    const core::FormatSettings& fs = core::FormatSettings::global();
    if (ValorMoraJuros > 0)
        linhas.push_back("Após o vencimento cobrar mora de R$ " + core::formatFloat(",0.00", ValorMoraJuros, fs) +
                         " ao dia.");
    if (ValorDesconto > 0 && DataDesconto > 0)
        linhas.push_back("Conceder desconto de R$ " + core::formatFloat(",0.00", ValorDesconto, fs) + " até " +
                         core::formatDateTime("dd/mm/yyyy", DataDesconto, fs) + ".");
    if (ValorAbatimento > 0)
        linhas.push_back("Conceder abatimento de R$ " + core::formatFloat(",0.00", ValorAbatimento, fs) +
                         (DataAbatimento > 0 ? " até " + core::formatDateTime("dd/mm/yyyy", DataAbatimento, fs) : "") +
                         ".");
    if (DescontoAbatimento > 0)
        linhas.push_back("Conceder abatimento de R$ " + core::formatFloat(",0.00", DescontoAbatimento, fs) +
                         " sobre o valor do título.");
    for (const std::string& l : Instrucoes) linhas.push_back(l);
    return linhas;
}

std::string TgbTitulo::PastaPDF() {
    const std::string pasta = io::tempFolder() + "velta-boletos-" + std::to_string(::getuid()) + "/";
    if (::mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST)
        throw core::Exception("Não foi possível criar a pasta dos boletos " + pasta + ": " + std::strerror(errno));
    struct stat st {};
    // A folder of somebody else, or a link put in its place, is not used.
    if (::lstat(pasta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        throw core::Exception("A pasta dos boletos " + pasta + " não é de uso exclusivo deste usuário.");
    return pasta;
}
