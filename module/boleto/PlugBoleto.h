#pragma once
// The bank-slip registration service: receivables registered one request
// each (their integration id stored), the slip of a registered receivable
// rendered, downloaded and stored, and the batch of the requested slips
// rendered as one PDF that is printed or opened. JSON over HTTP with the
// service's three identity headers; bodies go in Windows-1252.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "MapasJSONBoleto.h"
#include "core/variant.h"
#include "ui/graphics.h"

namespace db {
class DataSet;
class Query;
}
namespace ui {
class Form;
}

namespace boleto {

// The settings of the service: the two base addresses (scheme and host), the
// software house's CNPJ and token, the payee's CNPJ and the two waits.
struct ConfiguracaoPlugBoleto {
    std::string urlRegistro;
    std::string urlImpressao;
    std::string cnpjSoftwareHouse;
    std::string tokenSoftwareHouse;
    std::string cnpjCedente;
    int esperaImpressaoMs = 5000;   // before the single slip is downloaded
    int esperaLoteMs = 6000;        // before the batch is downloaded
};
// Reads "name = value" lines (url_registro, url_impressao, cnpj_sh, token_sh,
// cnpj_cedente, espera_impressao_ms, espera_lote_ms) from a file only its
// owner may read; a file others may read, or that is missing, is refused.
ConfiguracaoPlugBoleto LeConfiguracaoPlugBoleto(const std::string& caminho);
// The file named by VELTA_PLUGBOLETO_CONFIG, else ~/.config/velta/plugboleto.conf.
std::string CaminhoConfiguracaoPlugBoleto();
// The settings in use: set by the caller (tests, the host), else read once from the file.
void DefineConfiguracaoPlugBoleto(const ConfiguracaoPlugBoleto& c);
const ConfiguracaoPlugBoleto& ConfiguracaoAtualPlugBoleto();

// Every JSON escape "\u" + four hex digits becomes its character; one
// Windows-1252 has no byte for becomes its letter without accent, or "?".
std::string TrocaEscapesUnicode(std::string_view json);
// Plain ASCII by best fit: accented letters lose their accents; other
// characters without an ASCII form become "?".
std::string ParaAscii(std::string_view utf8);

// The progress log: a text and its colour.
using LogProgresso = std::function<void(const std::string& texto, ui::Color cor)>;

// The eight message lines of an observation (CR and LF removed; each line the
// text up to and including the next ".", trimmed, cut to 70 characters and
// reduced to ASCII; an empty line once no "." is left).
std::vector<std::string> LinhasMensagemPlugBoleto(const std::string& observacao);
// The registration objects of every row (map list 1, then the message lines
// of the row's observation with its placeholders filled), as a JSON array text.
std::string MontarJSONBoletos(db::DataSet& recebiveis, const ListaMapas& mapa, db::Query& observacao);
// The print request: map list 2 over the current row, then "Boletos".
std::string MontarJSONImpressao(const db::DataSet& dados, const ListaMapas& mapa, const std::vector<std::string>& ids);

// Registers each receivable; successes and errors go to the log in two blocks
// (or, without a log, service errors to dialogs).
void RegistrarBoletosPlugBoleto(ui::Form* tela, db::DataSet& recebiveis, db::Query& observacao,
                                const LogProgresso* log);

// A downloaded slip on its way to the database.
struct TDadosBoleto {
    double sequencialTitulo = 0;
    double valorBoleto = 0;
    std::string nomeArquivo;
    std::string origem;
    std::string justificativa;
    core::Bytes arquivoBoleto;
};
// Stores the slip as the receivable's newest; a database error is shown and the run goes on.
void GravarBoletoPlugBoleto(ui::Form* tela, const TDadosBoleto& dados, const std::string& origem,
                            const std::string& justificativa);
// Per requested receivable with an integration id: its slip rendered,
// downloaded and stored ("E-DOC": only when none is stored yet;
// "TITULOS_RECEBER": always). A slip in failure ends the action silently
// after its two dialogs.
void ImprimirBoletoPlugBoleto(ui::Form* tela, db::DataSet& solicitados, const std::string& origem,
                              const std::string& fonte, const std::string& justificativa);
// The requested slips rendered as one PDF, saved as "VORTALIXPlugBoleto.pdf"
// in `pasta` (the user's private temporary folder when empty), then printed
// ("Print") or opened ("Open").
void ImprimirBoletosLotePlugBoleto(ui::Form* tela, db::DataSet& solicitados, const std::string& acao,
                                   const LogProgresso* log, const std::string& pasta);

} // namespace boleto
