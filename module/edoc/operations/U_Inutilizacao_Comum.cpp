/*
 * Supplies the steps a range-voiding screen strings together, keeping no state of its own and
 * working on the queries and controls handed in. LeFaixa checks the entry row and copies it into a
 * Faixa, and ChamaGateway runs the caller's exchange and turns its errors into messages. Within
 * that exchange validaException stops refusals, leAceite splits an accepted reply, and GravaAceite
 * stores it. ReabreEntrada then clears the row for the next range.
 */
#include "U_Inutilizacao_Comum.h"

#include "framework/C_DetailGrid5.h"
#include "core/errors.h"
#include "core/utf.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "framework/Construcao.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/field.h"
#include "db/transaction.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "ui/data/dbgrid.h"
#include "ui/dialogs.h"

namespace inutilizacao {

bool ehRecusa(const std::string& retorno) {
    if (retorno.find("EXCEPTION") != std::string::npos) return true;
    const std::string maiusculas = core::upper(retorno);
    if (maiusculas.find("REJEICAO") != std::string::npos) return true;
    // The accented word goes through the same core::upper as the reply, so both sides match
    // however that function treats accents.
    if (maiusculas.find(core::upper("Rejeição")) != std::string::npos) return true;
    // A reply that is not recognised counts as refused, the empty one included, so nothing is
    // stored without the marker.
    return retorno.find("|102|") == std::string::npos;
}

std::string textoRecusa(const std::string& retorno) {
    std::string texto = retorno;
    // For example, "EXCEPTION,7,Sem resposta" becomes "Sem resposta", "a,b" becomes "b", and a
    // text without commas stays whole.
    for (int i = 0; i < 2; ++i) {
        const std::size_t p = texto.find(',');
        if (p == std::string::npos) break;
        texto.erase(0, p + 1);
    }
    return texto;
}

void validaException(const std::string& retorno) {
    if (ehRecusa(retorno)) throw core::Exception(textoRecusa(retorno));
}

// For example, "123|102|Faixa inutilizada" turns into "123 102 Faixa inutilizada". The protocol is
// "123" and, with `cte`, the cut at the next blank drops "102" and leaves "Faixa inutilizada". A
// reply of one word gives a protocol and an empty text.
Aceite leAceite(const std::string& retorno, bool cte) {
    std::string texto = core::trim(retorno);
    for (char& c : texto)
        if (c == '|' || c == ';') c = ' ';
    Aceite a;
    const std::size_t branco = texto.find(' ');
    if (branco == std::string::npos) {
        a.protocolo = texto;
        return a;
    }
    a.protocolo = texto.substr(0, branco);
    texto.erase(0, branco + 1);
    const std::size_t corte = texto.find(cte ? ' ' : ',');
    if (corte != std::string::npos) texto.erase(0, corte + 1);
    a.texto = texto;
    return a;
}

std::size_t caracteres(const std::string& texto) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "ção" takes five bytes but
    // counts as three.
    for (unsigned char c : texto)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace inutilizacao

namespace inutilizacao {

bool validaEntrada(const db::DataSet& entrada, const std::string& motivo, bool exigeEmitente) {
    auto falha = [](const char* texto, ui::MsgDlgType tipo) {
        ui::messageDlg(texto, tipo, ui::MsgDlgBtn::OK);
        return false;
    };
    const std::string inicial = campos::texto(entrada, "NUMERO_INICIAL");
    const std::string final_ = campos::texto(entrada, "NUMERO_FINAL");
    if (inicial.empty()) return falha("O Campo faixa inicial deve ser preenchido!", ui::MsgDlgType::Error);
    if (final_.empty()) return falha("O Campo faixa final deve ser preenchido!", ui::MsgDlgType::Error);
    if (campos::texto(entrada, "SERIE").empty()) return falha("O Campo Série deve ser preenchido!", ui::MsgDlgType::Error);
    if (exigeEmitente && campos::texto(entrada, "ID_ENTIDADE_EMIT").empty())
        return falha("O Emitente deve ser preenchido!", ui::MsgDlgType::Error);
    // Runs after the checks for empty fields, so both numbers are present. Equal numbers pass,
    // which allows a range of one.
    if (entrada.fieldByName("NUMERO_FINAL").asFloat() < entrada.fieldByName("NUMERO_INICIAL").asFloat())
        return falha("O campo faixa inicial não pode ser maior que o campo faixa final!", ui::MsgDlgType::Warning);
    // Fourteen characters fail and fifteen pass; accented letters count once.
    if (caracteres(motivo) < 15)
        return falha("O Campo motivo deve ser preenchido e ter mais de 15 caracteres!", ui::MsgDlgType::Error);
    return true;
}

std::string anoServidor() {
    auto q = framework::ConsultaModulo("SELECT TO_CHAR(SYSDATE, 'YY') ANO FROM DUAL", "Q_Ano");
    q->open();
    const std::string ano = q->fieldByName("ANO").asString();
    // The year as a number: no leading zero.
    std::size_t i = 0;
    while (i + 1 < ano.size() && ano[i] == '0') ++i;
    // "05" gives "5" and "00" gives "0", because the loop stops before the last digit.
    return ano.substr(i);
}

void PreparaBarra(TF_DetailGrid5& tela) {
    tela.B_Novo->setVisible(false);
    tela.ToolButton1->setVisible(false);
    tela.B_Grava->setCaption("&Inutilizar");
    tela.B_Grava->setHint("Inutiliza faixa de numeração");
}

ui::Label* Rotulo(ui::Component* dono, ui::WinControl* pai, const std::string& nome, const std::string& texto,
                  int x, int y) {
    auto* l = construcao::Cria<ui::Label>(dono, pai, nome, texto);
    l->setBounds(x, y, 90, 14);
    return l;
}

ui::data::DBEdit* Campo(ui::Component* dono, ui::WinControl* pai, db::DataSource* fonte, const std::string& nome,
                        const std::string& campo, int x, int y, int largura) {
    // The kit's bound edit without its own label sits 16 below the point given.
    return construcao::CampoLigado(dono, pai, nome, "", fonte, campo, x, y - 16, largura);
}

Consultas CriaConsultas(const char* entrada, const char* lista, std::function<void(db::DataSet&)> novaLinha) {
    Consultas c;
    c.entrada = framework::ConsultaModulo(entrada, "Q_Inutilizacao");
    // Changes to the entry row stay in memory; the lasting record is written by the separate
    // insert in GravaAceite.
    c.entrada->setCachedUpdates(true);
    c.entrada->onNewRecord = std::move(novaLinha);
    c.dsEntrada = std::make_unique<db::DataSource>("DS_Inutilizacao", c.entrada.get());
    c.lista = framework::ConsultaModulo(lista, "Q_Inutilizacoes");
    c.dsLista = std::make_unique<db::DataSource>("DS_Inutilizacoes", c.lista.get());
    return c;
}

ui::data::DBGrid* GradeFaixas(ui::Component* dono, ui::WinControl* pai, db::DataSource* fonte) {
    auto* g = construcao::GradeConsulta(dono, pai, "DBGrid1", fonte);
    g->addColumn("SERIE", "Série")->setWidth(40);
    g->addColumn("NUMERO_INICIAL", "Faixa Inicial")->setWidth(80);
    g->addColumn("NUMERO_FINAL", "Faixa Final")->setWidth(80);
    g->addColumn("MOTIVO", "Motivo")->setWidth(170);
    g->addColumn("DATA_CRIACAO", "Data")->setWidth(125);
    g->addColumn("NUMERO_PROTOCOLO", "Protocolo")->setWidth(120);
    g->addColumn("USUARIO_CRIACAO", "Usuário")->setWidth(70);
    return g;
}

bool Confirma() {
    return ui::messageDlg("Deseja realmente Inutilizar essa faixa de numeração?", ui::MsgDlgType::Confirmation,
                          ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No) == ui::mrYes;
}

std::optional<Faixa> LeFaixa(db::Query& d, const std::string& motivo, bool exigeEmitente,
                             const std::function<core::Variant()>& empresa) {
    // Has to precede the checks, which read the row's fields.
    if (d.isEditing()) d.updateRecord();
    if (!validaEntrada(d, motivo, exigeEmitente)) return std::nullopt;
    Faixa f;
    try {
        f.empresa = empresa();
        if (!d.isEditing()) d.edit();
        d.fieldByName("CODIGO_EMPRESA").setValue(f.empresa);
        f.serie = campos::texto(d, "SERIE");
        f.inicial = campos::texto(d, "NUMERO_INICIAL");
        f.final_ = campos::texto(d, "NUMERO_FINAL");
        f.motivo = motivo;
    } catch (const core::Abort&) {
        // Abort passes through unchanged; the handler below would otherwise wrap it in an error
        // text.
        throw;
    } catch (const std::exception& e) {
        throw core::Exception(std::string("Problemas ao Inutilizar numeração!\r") + e.what());
    }
    return f;
}

void ChamaGateway(ClienteEDoc::ClienteManagerEDoc& cliente, const std::function<void()>& chamada) {
    try {
        chamada();
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // The call returns normally after a failure, so the caller gets no sign of it beyond this
        // message.
        ui::messageDlg(cliente.ocultaSenha(std::string("Problemas ao inutilizar faixa de numeração!\r") + e.what()),
                       ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    }
}

void GravaAceite(db::Query& d, const char* insere, std::initializer_list<const char*> colunas,
                 const std::function<void(db::Query&)>& extras, const Aceite& aceite) {
    {
        // The inner block ends the transaction before the message box opens, so it is not held
        // while the user reads.
        db::Transaction t(db::Database::byName(framework::kConexaoModulo));
        auto q = framework::ConsultaModulo(insere, "Q_InsereInutilizacao");
        // Each name serves twice, as the entry row's column and as the statement's parameter, so
        // both must have it.
        for (const char* c : colunas) q->paramByName(c).setValue(d.fieldByName(c).value());
        if (extras) extras(*q);
        q->paramByName("NUMERO_PROTOCOLO").setValue(core::Variant(aceite.protocolo));
        q->execSQL();
        t.commit();
    }
    // Reached only after the commit, so the row never shows a protocol that was not stored.
    if (!d.isEditing()) d.edit();
    d.fieldByName("NUMERO_PROTOCOLO").setValue(core::Variant(aceite.protocolo));
    ui::messageDlg(aceite.texto, ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
}

void ReabreEntrada(db::Query& d) {
    if (d.active()) {
        // The open edit is cancelled first, then the cached changes, and only then is the query
        // closed. On first use it is simply opened.
        if (d.isEditing()) d.cancel();
        d.cancelUpdates();
        d.close();
    }
    d.open();
}

} // namespace inutilizacao
