// The resend of e-mails and the XML export of the e-document screen: the
// selected documents of the active page (NF-e, NFS-e, CT-e or trip, MDF-e)
// e-mailed again by the gateway to their billing addresses, or their XML
// saved into a folder the user chooses.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "edoc/U_eDoc.h"
#include "edoc/pages/KitSaida.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"

using ClienteEDoc::TipoDocumento;
using namespace EDocPagina;

namespace {

namespace fs = std::filesystem;
using Campos = std::vector<std::pair<std::string, std::string>>;

// The note's own issue date and number (the NFS-e export asks for that range).
const char* const kSqlNotaExportacao =
    "SELECT NF.DATA_EMISSAO, NF.NUMERO_DOCUMENTO FROM VELTA_NFE.NOTA_FISCAL NF\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL";

// ---- Selection checks -------------------------------------------------------------------

} // namespace

// ---- Buttons -----------------------------------------------------------------------------------

void TF_eDoc::btnReenviaClick(ui::Component*) {
    reenviarEmailFacade();
    if (TabSheetRomaneio->tabVisible()) {
        if (enviarEmailTransportadora) enviarEmailTransportadora(*selecionarNFe());
        if (enviarLayoutExpedicao) enviarLayoutExpedicao(*selecionarNFe());
    }
}

void TF_eDoc::btnExportaClick(ui::Component*) { exportarXmlFacade(); }

// ---- Checks ------------------------------------------------------------------------------------

// ---- Resend ------------------------------------------------------------------------------------

void TF_eDoc::reenviarEmailFacade() {
    if (EDoc::PaginaEDoc* p = paginaConvertida()) {
        p->reenviarEmail();
        return;
    }
    ReligaBotoes religa{*this};
    const auto roda = [this](EDocPagina::ChecagemSelecao c, db::Query* (TF_eDoc::*seleciona)(), const char* questao,
                             void (TF_eDoc::*laco)(db::DataSet&)) -> int {
        db::Query* sel = (this->*seleciona)();
        if (!verificaSelecao(c, *sel)) return -1;
        if (!pergunta(questao)) return 0;
        RichProgresso->clearLog();
        habilitarBotoes(false, false);
        (this->*laco)(*(this->*seleciona)());
        return 1;
    };
    if (abaNFSeAtiva()) {
        gerenciaReenvioemailsNFSe(*selecionarNFSe());
    } else {
        if (roda(EDocPagina::ChecagemSelecao::ReenviarEmail, &TF_eDoc::selecionarNFe,
                 "Deseja reenviar o email da nota Fiscal eletrônica?", &TF_eDoc::gerenciaReenvioemails) < 0)
            return;
        db::Query& p = cliente().Q_Parametros;
        if (p.active() && !p.isEmpty() && campos::numero(p, "ENVIAR_EMAIL_BOLETO") == 1 &&
            pergunta("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?")) {
            RichProgresso->clearLog();
            habilitarBotoes(false, false);
            if (reenviarBoletos) reenviarBoletos(*selecionarNFe());
        }
    }
}

void TF_eDoc::gerenciaReenvioemails(db::DataSet& s) {
    for (s.first(); !s.eof(); s.next())
        enviarEmailNFe(campos::textoAparado(s, "CHAVE_ACESSO"), campos::textoAparado(s, "NOME_DEST"), campos::textoAparado(s, "NUMERO_DOCUMENTO"),
                       campos::numero(s, "ID_ENTIDADE_DEST"));
}

void TF_eDoc::gerenciaReenvioemailsNFSe(db::DataSet& s) {
    ReligaBotoes religa{*this};
    if (!verificaSelecao(EDocPagina::ChecagemSelecao::ReenviarEmailNFSe, s)) return;
    if (!pergunta("Deseja reenviar o email da NFS-e?")) return;
    RichProgresso->clearLog();
    gerenciaEnvioemailsNFSe(s);
}

void TF_eDoc::gerenciaEnvioemailsNFSe(db::DataSet& s) {
    habilitarBotoes(false, false);
    for (s.first(); !s.eof(); s.next())
        enviarEmailNFSe(static_cast<int>(campos::numero(s, "ID_NOTA_FISCAL")), campos::textoAparado(s, "NOME_DEST"),
                        campos::textoAparado(s, "NUMERO_DOCUMENTO"), campos::numero(s, "ID_ENTIDADE_DEST"));
    habilitarBotoes(true, false);
}

namespace {

} // namespace

void TF_eDoc::enviarEmailNFe(const std::string& chave, const std::string& nome, const std::string& numero,
                             double id_entidade) {
    enviaEmail(*this, {.tipo = TipoDocumento::NFe,
                       .enderecos = daEntidade(id_entidade),
                       .campos =
                           [&](const std::string& endereco) {
                               return porChave(endereco, chave, "NOTA FISCAL ELETRÔNICA : " + numero,
                                               "Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica");
                           },
                       .semEndereco = "Não  existe email cadastrado para destinatário: " + nome + ", nota :" + numero,
                       .resultado = [&](const std::string&) { return "! Nota: " + numero + " ! Destinatário :" + nome; }});
}

void TF_eDoc::enviarEmailNFSe(int id_nota_fiscal, const std::string& nome, const std::string& numero,
                              double id_entidade) {
    std::string handle, cnpj, cidade;
    enviaEmail(*this,
               {.tipo = TipoDocumento::NFSe,
                .enderecos =
                    [&] {
                        std::vector<std::string> r = daEntidade(id_entidade)();
                        if (!r.empty()) {
                            db::Query& p = cliente().Q_Parametros;
                            cnpj = p.active() && !p.isEmpty() ? campos::textoAparado(p, "CNPJ") : cliente().cnpj();
                            cidade = p.active() && !p.isEmpty() ? campos::textoAparado(p, "CIDADE") : std::string();
                            handle = cliente().consultarHandleNFSe(cnpj, std::to_string(id_nota_fiscal));
                        }
                        return r;
                    },
                .campos =
                    [&](const std::string& endereco) {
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

void TF_eDoc::exportarXmlFacade() {
    if (EDoc::PaginaEDoc* p = paginaConvertida()) {
        p->exportarXml();
        return;
    }
    ReligaBotoes religa{*this};
    try {
        const auto seleciona = [this]() -> db::Query* { return selecionarNFe(); };
        const EDocPagina::ChecagemSelecao c = EDocPagina::ChecagemSelecao::ExportaXml;
        if (!verificaSelecao(c, *seleciona())) throw core::Abort();
        if (!pergunta("Deseja realmente Exportar o XML?")) return;
        habilitarBotoes(false, false);
        std::string caminho;
        if (!siSelecionaPasta("Selecione a pasta", caminho)) return;
        RichProgresso->clearLog();
        gerenciaExportacao(*seleciona(), caminho);
        exibirLog("", ui::clGreen);
        exibirLog("Xml gerado com Sucesso no caminho: " + caminho, ui::clGreen);
    } catch (const core::Abort&) {
        // The check has told why.
    } catch (const std::exception& e) {
        RichProgresso->addLine(" " + std::string(e.what()), ui::clRed, ui::FontStyle::Bold);
    }
}

void TF_eDoc::gerenciaExportacao(db::DataSet& s, const std::string& caminho) {
    for (s.first(); !s.eof(); s.next())
        exportarXmlNFe(campos::textoAparado(s, "CHAVE_ACESSO"), caminho, campos::numero(s, "ID_NOTA_FISCAL"));
}

namespace {

} // namespace

void TF_eDoc::exportarXmlNFe(const std::string& chave, const std::string& caminho, double id_nota_fiscal) {
    exporta(*this, [&] {
        if (PageControl1->activePage() != TabSheetNFSe) {
            const fs::path destino = arquivoXml(caminho, chave, true);
            gravaXml(*this, destino, cliente().xml(TipoDocumento::NFe, chave));
            return;
        }
        auto q = framework::ConsultaModulo(kSqlNotaExportacao, "Q_cancelamento");
        q->paramByName("ID_NOTA_FISCAL").setValue(core::Variant(id_nota_fiscal));
        q->open();
        if (q->isEmpty()) throw core::Exception("Nota não encontrada.");
        const std::string numero = campos::textoAparado(*q, "NUMERO_DOCUMENTO");
        const std::string data = core::formatDateTime("dd/mm/yyyy", q->fieldByName("DATA_EMISSAO").asDateTime());
        const fs::path destino = arquivoXml(caminho, numero, false);
        db::Query& p = cliente().Q_Parametros;
        std::string cidade = p.active() && !p.isEmpty() ? campos::textoAparado(p, "CIDADE") : std::string();
        if (cidade.empty()) cidade = "BIRIGUI";
        const std::string url = cliente().exportaXmlNFSe(data, data, numero, numero, cidade);
        if (url.rfind(cliente().ServerURL() + "/", 0) != 0)
            throw core::Exception("O endereço do XML não pertence ao Manager eDoc: " + cliente().ocultaSenha(url));
        // Downloaded beside its place, checked, then renamed into it.
        const fs::path baixado = destino.parent_path() / ("." + destino.filename().string() + ".baixado");
        cliente().baixar(url, baixado);
        std::ifstream in(baixado, std::ios::binary);
        const std::string conteudo((std::istreambuf_iterator<char>(in)), {});
        in.close();
        std::error_code ec;
        if (!utf8Valido(conteudo)) {
            fs::remove(baixado, ec);
            throw core::Exception("O XML da NFS-e " + numero + " não é um texto UTF-8 válido.");
        }
        fs::rename(baixado, destino, ec);
        if (ec) {
            fs::remove(baixado, ec);
            throw core::Exception("Não foi possível gravar o arquivo " + destino.string());
        }
    });
}
