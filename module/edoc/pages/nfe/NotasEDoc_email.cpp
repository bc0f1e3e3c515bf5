// What the note pages of the e-document screen share about the e-mail resend
// and the XML export: the selected NF-e or NFS-e e-mailed again by the gateway
// to their billing addresses (the NF-e with their bank slips when the company
// sends them), or their XML saved into a folder the user chooses.
#include "edoc/pages/nfe/NotasEDoc.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "edoc/pages/KitSaida.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"

using ClienteEDoc::TipoDocumento;
using namespace EDocPagina;

namespace {

namespace fs = std::filesystem;
using Campos = std::vector<std::pair<std::string, std::string>>;

// The note's own issue date and number (the NFS-e export asks for that range).
const char* const kSqlNotaExportacao =
    "SELECT NF.DATA_EMISSAO, NF.NUMERO_DOCUMENTO FROM VELTA_NFE.NOTA_FISCAL NF\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL";

} // namespace

// ---- Resend ------------------------------------------------------------------------------------

namespace EDoc {

// Resends in two stages: the notes' own e-mails, then their bank slips. A negative result from
// reenviaEmails ends the whole operation, so the slips are never offered after it.
void NotasEDoc::reenviarEmail() {
    ReligaBotoes religa{tela};
    if (reenviaEmails(tela, EDocPagina::ChecagemSelecao::ReenviarEmail, [this] { return tela.selecionarNFe(); },
                      "Deseja reenviar o email da nota Fiscal eletrônica?",
                      [this](db::DataSet& s) { gerenciaReenvioemails(s); }) < 0)
        return;
    // The tests run left to right: the switch is read only from an open Q_Parametros with a row,
    // and the user is asked only when ENVIAR_EMAIL_BOLETO is exactly 1.
    db::Query& p = tela.cliente().Q_Parametros;
    if (p.active() && !p.isEmpty() && campos::numero(p, "ENVIAR_EMAIL_BOLETO") == 1 &&
        pergunta("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?")) {
        barra.RichProgresso->clearLog();
        tela.habilitarBotoes(false, false);
        // The selection is fetched again for the slips, because the dataset of the first stage is
        // known only inside its callback. The test is needed as well: calling an unbound
        // std::function throws std::bad_function_call.
        if (reenviarBoletos) reenviarBoletos(*tela.selecionarNFe());
    }
}

// Moves the dataset's own cursor from the first row to the end, so a caller that needs a current
// row afterwards must position it again. An empty selection sends nothing.
void NotasEDoc::gerenciaReenvioemails(db::DataSet& s) {
    for (s.first(); !s.eof(); s.next())
        enviarEmailNFe(campos::textoAparado(s, "CHAVE_ACESSO"), campos::textoAparado(s, "NOME_DEST"), campos::textoAparado(s, "NUMERO_DOCUMENTO"),
                       campos::numero(s, "ID_ENTIDADE_DEST"));
}

// Here the caller hands over the selection instead of this method running it. The check comes
// before the question and the question before the log is cleared, so a rejected selection or a
// "no" leaves the previous log on the screen.
void NotasEDoc::reenviarEmailNFSe(db::DataSet& s) {
    ReligaBotoes religa{tela};
    if (!verificaSelecao(EDocPagina::ChecagemSelecao::ReenviarEmailNFSe, s)) return;
    if (!pergunta("Deseja reenviar o email da NFS-e?")) return;
    barra.RichProgresso->clearLog();
    gerenciaEnvioemailsNFSe(s);
}

// One enviarEmailNFSe per row. The buttons are switched off before the first note and back on
// after the last, since each note may need several gateway calls.
void NotasEDoc::gerenciaEnvioemailsNFSe(db::DataSet& s) {
    tela.habilitarBotoes(false, false);
    for (s.first(); !s.eof(); s.next())
        enviarEmailNFSe(static_cast<int>(campos::numero(s, "ID_NOTA_FISCAL")), campos::textoAparado(s, "NOME_DEST"),
                        campos::textoAparado(s, "NUMERO_DOCUMENTO"), campos::numero(s, "ID_ENTIDADE_DEST"));
    tela.habilitarBotoes(true, false);
}

void NotasEDoc::enviarEmailNFe(const std::string& chave, const std::string& nome, const std::string& numero,
                               double id_entidade) {
    // The two lambdas capture the parameters by reference, so they may be used only while this
    // call lasts. The addresses are passed as the callable that daEntidade returns, not as a ready
    // list.
    enviaEmail(tela, {.tipo = TipoDocumento::NFe,
                       .enderecos = daEntidade(id_entidade),
                       .campos =
                           [&](const std::string& endereco) {
                               // Called once for a given address; only the address differs between
                               // the messages of one note. Note 123 gets the subject "NOTA FISCAL
                               // ELETRÔNICA : 123".
                               return porChave(endereco, chave, "NOTA FISCAL ELETRÔNICA : " + numero,
                                               "Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica");
                           },
                       .semEndereco = "Não  existe email cadastrado para destinatário: " + nome + ", nota :" + numero,
                       .resultado = [&](const std::string&) { return "! Nota: " + numero + " ! Destinatário :" + nome; }});
}

void NotasEDoc::enviarEmailNFSe(int id_nota_fiscal, const std::string& nome, const std::string& numero,
                                double id_entidade) {
    // These three pass data from one callback to another: enderecos fills them and campos reads
    // them. The addresses must therefore be asked for before any message is built; in the other
    // order the handle, CNPJ and city would go out empty.
    std::string handle, cnpj, cidade;
    ClienteEDoc::ClienteManagerEDoc& c = tela.cliente();
    enviaEmail(tela,
               {.tipo = TipoDocumento::NFSe,
                .enderecos =
                    [&] {
                        // The second pair of parentheses runs the callable at once, because the
                        // list itself decides whether the rest is needed. Without an address the
                        // gateway is not asked for a handle.
                        std::vector<std::string> r = daEntidade(id_entidade)();
                        if (!r.empty()) {
                            db::Query& p = c.Q_Parametros;
                            // Without an open parameter row the CNPJ comes from the gateway client
                            // instead, while the city has no such substitute and stays empty.
                            cnpj = p.active() && !p.isEmpty() ? campos::textoAparado(p, "CNPJ") : c.cnpj();
                            cidade = p.active() && !p.isEmpty() ? campos::textoAparado(p, "CIDADE") : std::string();
                            // Looked up here rather than in campos, so that a note with three
                            // addresses asks for its handle once and not three times.
                            handle = c.consultarHandleNFSe(cnpj, std::to_string(id_nota_fiscal));
                        }
                        return r;
                    },
                .campos =
                    [&](const std::string& endereco) {
                        // The names on the left are the gateway's parameter names and must stay as
                        // written. Both copy fields are sent, but empty.
                        return Campos{{"EmailTomador", endereco},
                                      {"Handle", handle},
                                      {"CNPJ", cnpj},
                                      {"NomeCidade", cidade},
                                      {"EmailCCo", ""},
                                      {"EmailCC", ""},
                                      {"Assunto", "Envio de Nota de Serviço Eletronica - " + numero},
                                      {"Texto", "Segue em anexo o XML e o PDF da Nota de Servico Eletronica, "
                                                "numero documento: " +
                                                    numero}};
                    },
                .semEndereco = "Não existe email cadastrado para destinatário: " + nome + ", nota :" + numero,
                .resultado = [&](const std::string&) { return "! Nota: " + numero + " ! Destinatário :" + nome; }});
}

// ---- Export ------------------------------------------------------------------------------------

void NotasEDoc::exportarXml(bool nfse) {
    // Both kinds of note take their rows from selecionarNFe; the flag only chooses how
    // exportarXmlNFe obtains each file.
    exportaXml(tela, EDocPagina::ChecagemSelecao::ExportaXml, [this] { return tela.selecionarNFe(); },
               [this, nfse](db::DataSet& s, const std::string& caminho) {
                   exportarXmlNFe(campos::textoAparado(s, "CHAVE_ACESSO"), caminho, campos::numero(s, "ID_NOTA_FISCAL"),
                                  nfse);
               });
}

// An NF-e is fetched by its access key and written directly. An NFS-e takes longer: its date and
// number are read from the database, the gateway answers with an address, and the file behind it
// is downloaded, checked and moved into place. Both run inside exporta, and the NFS-e steps report
// failure by throwing.
void NotasEDoc::exportarXmlNFe(const std::string& chave, const std::string& caminho, double id_nota_fiscal,
                               bool nfse) {
    ClienteEDoc::ClienteManagerEDoc& c = tela.cliente();
    exporta(tela, [&] {
        if (!nfse) {
            const fs::path destino = arquivoXml(caminho, chave, true);
            gravaXml(tela, destino, c.xml(TipoDocumento::NFe, chave));
            return;
        }
        auto q = framework::ConsultaModulo(kSqlNotaExportacao, "Q_cancelamento");
        q->paramByName("ID_NOTA_FISCAL").setValue(core::Variant(id_nota_fiscal));
        q->open();
        // Must come before the two field reads below, which need a current row.
        if (q->isEmpty()) throw core::Exception("Nota não encontrada.");
        const std::string numero = campos::textoAparado(*q, "NUMERO_DOCUMENTO");
        const std::string data = core::formatDateTime("dd/mm/yyyy", q->fieldByName("DATA_EMISSAO").asDateTime());
        const fs::path destino = arquivoXml(caminho, numero, false);
        db::Query& p = c.Q_Parametros;
        std::string cidade = p.active() && !p.isEmpty() ? campos::textoAparado(p, "CIDADE") : std::string();
        // Covers a closed or empty Q_Parametros as well as a row with a blank city, so the request
        // always names one.
        if (cidade.empty()) cidade = "BIRIGUI";
        // The gateway takes a range of dates and numbers; giving the same value at both ends
        // narrows it to this note. Number 123 is asked for as 123 to 123.
        const std::string url = c.exportaXmlNFSe(data, data, numero, numero, cidade);
        // Searching with rfind from position 0 can only match at the start, so this is a prefix
        // test. The added "/" matters: if the server address ends in "edoc", one that continues as
        // "edoc2/..." is refused. The address passes through ocultaSenha before it is put into the
        // message.
        if (url.rfind(c.ServerURL() + "/", 0) != 0)
            throw core::Exception("O endereço do XML não pertence ao Manager eDoc: " + c.ocultaSenha(url));
        // Downloaded beside its place, checked, then renamed into it.
        const fs::path baixado = destino.parent_path() / ("." + destino.filename().string() + ".baixado");
        // For a destination named 123.xml the download goes to ".123.xml.baixado" in the same
        // folder, so an interrupted or invalid download never stands under the final name.
        c.baixar(url, baixado);
        std::ifstream in(baixado, std::ios::binary);
        const std::string conteudo((std::istreambuf_iterator<char>(in)), {});
        // Closed before the file is removed or renamed, because Windows can refuse both while a
        // stream holds it open.
        in.close();
        // Taking an error code keeps the file calls from throwing, so a failed clean-up cannot
        // replace the message the user should see.
        std::error_code ec;
        if (!utf8Valido(conteudo)) {
            fs::remove(baixado, ec);
            throw core::Exception("O XML da NFS-e " + numero + " não é um texto UTF-8 válido.");
        }
        // A file already at the destination is replaced. If the move fails, the temporary file is
        // removed and the error names the destination; reusing ec for that removal is harmless, as
        // it has been tested by then.
        fs::rename(baixado, destino, ec);
        if (ec) {
            fs::remove(baixado, ec);
            throw core::Exception("Não foi possível gravar o arquivo " + destino.string());
        }
    });
}

} // namespace EDoc
