#pragma once
// The expedition layout file of the shipping-list page: for each note sent
// (or whose e-mail is sent again) whose customer asks for it, a data file in
// the customer's layout (fixed width, text separated by ";", "|" or ",", CSV
// with headings, or JSON), queued to the customer's billing addresses in the
// notification queue with the file attached.
//
// The data statement is composed from the layout's fields over the view
// VELTA_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC: each field must be a column of
// that view with an identifier's name; the columns are named by position (the
// headings, which may hold any character, are written from the layout and
// never enter the statement); the note is a bound value. The number, date and text formatting run as
// bound statements on the module's connection. Files are written in a
// private folder of the process, in the installation's ANSI code page, and
// deleted once queued.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/variant.h"
#include "db/query.h"
#include "ui/graphics.h"

class TF_eDoc;
namespace EDocEnvio {
class EnvioNFe;
}

namespace EDocExpedicao {

// ---- Field kinds and format routines ------------------------------------------------------

// By the heading: "Texto Fixo..." a fixed text, "Zeros..." zeros, "Data..." a
// date, a heading holding "HORA" (any case) a time; else a number when the
// column is numeric, else a text.
enum class Tipo { TextoFixo, Zeros, Data, Hora, Numero, Texto };
Tipo tipoCampo(const std::string& cabecalho, bool numerico);

// The value in fill mode by the mask F ("," read as ".", "FM" dropped), cut to
// the mask's length; with a "," in F the result's "." become ",". Null gives "".
std::string formatarNumeroLayout(const core::Variant& valor, const std::string& formato);
// The text (dd/mm/yyyy hh24:mi:ss, the time optional) as a date by the mask
// F ("," read as ".").
std::string formatarDataHoraLayout(const std::string& valor, const std::string& formato);
// The text padded with blanks or cut to F's length (an empty text as one blank).
std::string completarTextoLayout(const std::string& valor, const std::string& formato);

// ".txt" for "F", "P", "I", "T"; ".csv" for "E"; ".json" for "J"; "" otherwise.
std::string extensaoLayout(const std::string& formato);

// A field name the data statement may hold: letters, digits and "_", starting
// with a letter, at most 30 characters.
bool campoValido(const std::string& campo);

// The installation's ANSI code page: the setting VELTA_PAGINA_CODIGO_ANSI
// (environment), "WINDOWS-1252" by default.
std::string paginaCodigoAnsi();
// UTF-8 text in that code page; a character it lacks raises core::Exception.
std::string paraAnsi(const std::string& utf8);

// One field of a layout, in order.
struct CampoLayout {
    std::string campo;       // column of the data view
    std::string cabecalho;   // heading (the registry's description)
    std::string formato;     // format text F
};

// The file's text (UTF-8) of a data dataset whose columns are the layout's
// fields in order, for the format letter; "" for an unknown format. `posicao`
// and `cabecalho` follow the field being written (for the failure's message).
std::string textoLayout(db::DataSet& dados, const std::vector<CampoLayout>& campos, const std::string& formato,
                        int* posicao = nullptr, std::string* cabecalho = nullptr);

// ---- The page's step -----------------------------------------------------------------------

class LayoutExpedicao {
public:
    using Log = std::function<void(const std::string&, ui::Color)>;
    // `numeroPedido` gives the order number of the note being sent (its
    // ID_NOTA_FISCAL), which the notification's template names.
    LayoutExpedicao(Log log, std::function<std::string(double)> numeroPedido);
    ~LayoutExpedicao();

    // Every note of the selection (ID_NOTA_FISCAL, NUMERO_DOCUMENTO,
    // CODIGO_EMPRESA, ID_ENTIDADE_DEST, NOME_DEST); never raises.
    void enviarLayoutExpedicao(db::DataSet& notas);
    void gerarLayoutExpedicao(const std::vector<CampoLayout>& campos, const std::string& numero_documento,
                              double codigo_empresa, const std::string& nome_destinatario, double id_layout,
                              double id_nota_fiscal, double id_entidade_destino);
    std::string formatoLayoutExpedicao(double id_layout);
    // The layout's fields joined with the registry, in order.
    std::vector<CampoLayout> camposLayout(double id_layout);
    // The data statement of the fields (raises core::Exception on a field
    // that is not a column of the data view).
    // `posicao` and `cabecalho` follow the field being composed.
    std::string sqlDados(const std::vector<CampoLayout>& campos, int* posicao = nullptr,
                         std::string* cabecalho = nullptr);
    // Queues one e-mail with the file: the notification and its attachment
    // are committed together or not at all. False after the red line.
    bool notificarLayoutExpedicao(const std::string& arquivo, const std::string& email, double codigo_empresa,
                                  const std::string& numero_documento, const std::string& chave);

    // The private folder the files are written in (made on first use).
    const std::string& pasta();

private:
    void vermelho(const std::string& texto);

    Log log_;
    std::function<std::string(double)> numeroPedido_;
    double notaEmEnvio_ = 0;   // ID_NOTA_FISCAL of the note whose file is queued
    std::string pasta_;
    bool mensagemFinal_ = false;
    bool textoEncontrado_ = false;
};

// Binds the expedition file to the send's hook arquivosExpedicao (the
// shipping-list page's send and re-send).
void ligarExpedicao(TF_eDoc& tela, EDocEnvio::EnvioNFe& envio);

} // namespace EDocExpedicao
