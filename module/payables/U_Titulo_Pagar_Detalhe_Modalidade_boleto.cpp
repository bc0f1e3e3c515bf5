// The slip pages of the payment-modality screen: the bar-code field map
// applied to a typed code, the grid of the mapped fields, the slip's bank and
// bar-code type with their searches and F3 keys, and the account pages'
// lookups that complete them (the Bradesco DDA bank, the Citibank branch).
#include <utility>

#include "CadastroBancos.h"
#include "CodigoBarras.h"
#include "LinhaDoConjunto.h"
#include "MapaCampos.h"
#include "ModalidadeBanco.h"
#include "U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "CamposTitulo.h"
#include "framework/ConsultaModulo.h"
#include "framework/U_PesquisaGlobal.h"
#include "ui/data/dbcontrolgrid.h"
#include "ui/dialogs.h"

namespace {

using campos::texto;

// Field writes in these methods depend on this test. Methods that act on a user's choice call
// edit() when it is false, while the ones that only follow the screen return and leave the row
// alone.
bool editando(const db::DataSet& d) {
    return d.state() == db::DataSetState::Edit || d.state() == db::DataSetState::Insert;
}
using campos_titulo::inteiro;

// One value of a statement on the module's connection, Null when no row.
core::Variant valor(const std::string& sql, const std::vector<core::Variant>& binds) {
    // The statements passed here name their parameters :1, :2 and so on.
    auto q = framework::ConsultaModulo(sql, "Q_ConsultaBoleto");
    // Binds are matched by position: binds[0] fills :1 and binds[1] fills :2, so the order of the
    // list must follow the numbers in the statement.
    for (std::size_t i = 0; i < binds.size(); ++i) q->paramByName(std::to_string(i + 1)).setValue(binds[i]);
    q->open();
    // Only the first column of the first row is read. A found row whose column is null gives the
    // same Null as no row at all.
    return q->eof() ? core::Variant() : q->field(0).value();
}

// A lookup whose failure leaves the text empty.
std::string nomeOuVazio(const std::string& sql, const std::vector<core::Variant>& binds) {
    // A failed query, a missing row and a null column all end as the same empty text, so a caller
    // that tests for empty cannot tell them apart.
    try {
        const core::Variant v = valor(sql, binds);
        return v.isNull() ? std::string() : v.toString();
    } catch (const std::exception&) {
        return {};
    }
}

const char* const kAdvertencia = ".:: Advertência ::.";
const char* const kInformeBanco = "Informe o banco do fornecedor/pagamento para continuar!";
const char* const kBancoNaoEncontrado = "Banco não encontrado. Verifique!";
const char* const kSemMapa =
    "Atenção! O tipo de código de barras do boleto não tem campos parametrizados para este layout.\r"
    "Informe o banco e o tipo de código de barras do boleto!";

// TIPO is the layout number given by LeiauteBoleto, 0 or 1, so one bar-code type can hold a
// separate map for each form of the code.
const char* const SQL_MapaBoleto =
    "SELECT ORDEM, POSICAO, TAMANHO, NOME_CAMPO, DESCRICAO FROM VELTA_FIN.V_CONFIG_BOLETO\n"
    " WHERE ID_TIPO_CODBAR = :ID_TIPO_CODBAR AND TIPO = :TIPO ORDER BY ORDEM";
// BuscaTipoCodBar takes the second column, the code, as the result, so the order of the two
// columns matters. It binds only :CODIGO_BANCO itself; :WordSearch is left to the search screen.
const char* const SQL_BuscaTipoCodBar =
    "SELECT DESCRICAO AS \"Descrição\", ID_TIPO_CODBAR AS \"Código\" FROM VELTA_FIN.TIPO_CODBAR\n"
    " WHERE CODIGO_BANCO = :CODIGO_BANCO AND UPPER(DESCRICAO) LIKE :WordSearch ORDER BY DESCRICAO";

} // namespace

// Nearly every slip method starts here, so that one handler serves all the bank tabs: the page is
// found from the row, not from the control that fired. The result is nullptr when the dataset is
// closed, when the bank has no tab or when its tab has no slip page, and callers must test for it.
const modalidade_banco::BoletoTab* TF_Titulo_Pagar_Detalhe_Modalidade::BoletoDaLinha() const {
    if (!MainTable || !MainTable->active()) return nullptr;
    // The bank code alone does not settle the tab. The paying bank's layout in leiaute_pagfor is
    // needed too, so it must be current before any slip method runs.
    const auto tab = modalidade_banco::TabDoBanco(inteiro(MainTable->findField("CODIGO_BANCO_MODALIDADE")), leiaute_pagfor);
    return tab ? modalidade_banco::BoletoDoTab(tab->nome) : nullptr;
}

// The map rows of the row's bar-code type for a layout, in application order.
// Rows naming the row's key, its title, its paying bank or its form are left
// out: a map may not rewrite what identifies the row.
std::vector<Pagar::CampoMapa> TF_Titulo_Pagar_Detalhe_Modalidade::MapaBoleto(int leiaute) const {
    std::vector<Pagar::CampoMapa> mapa;
    const db::Field* tipo = Linha().findField("ID_TIPO_CODBAR");
    auto q = framework::ConsultaModulo(SQL_MapaBoleto, "Q_MapaBoleto");
    // A row without a type asks for type 0 rather than null. CarregaCamposBoleto leaves before
    // this point in that case, but SetarCodBarraBoleto can still get here when the bank has no
    // default type.
    q->paramByName("ID_TIPO_CODBAR").setValue(tipo && !tipo->isNull() ? tipo->value() : core::Variant(0));
    q->paramByName("TIPO").setValue(core::Variant(leiaute));
    q->open();
    for (; !q->eof(); q->next()) {
        Pagar::CampoMapa c;
        c.ordem = q->fieldByName("ORDEM").asInteger();
        c.posicao = q->fieldByName("POSICAO").asInteger();
        c.tamanho = q->fieldByName("TAMANHO").asInteger();
        // The name is used later to find a column of the modality row, so padding around it is
        // removed. The description is kept as stored.
        c.nomeCampo = core::trim(q->fieldByName("NOME_CAMPO").asString());
        c.descricao = q->fieldByName("DESCRICAO").asString();
        mapa.push_back(std::move(c));
    }
    return mapa;
}

// Returns 1, the typed line, only when the selector exists and its second option is chosen. A
// missing selector, no choice or the first option all give 0, the bar code.
int TF_Titulo_Pagar_Detalhe_Modalidade::LeiauteBoleto(const modalidade_banco::BoletoTab& b) const {
    auto* g = dynamic_cast<ui::RadioGroup*>(Achado(b.leiaute));
    return g && g->itemIndex() == 1 ? 1 : 0;
}

// Order matters here: the row is put in edit, the type is completed, the map is read, the old
// values are kept, the map is applied, and only then are the two code columns written. A fault or
// refusal at any step keeps the later ones from running.
void TF_Titulo_Pagar_Detalhe_Modalidade::SetarCodBarraBoleto() {
    const modalidade_banco::BoletoTab* b = BoletoDaLinha();
    if (!b) return;
    auto* edit = dynamic_cast<ui::CustomEdit*>(Achado(b->codBarra));
    // The code comes from the edit's text, not from the dataset, so it is the code as typed even
    // if the column does not hold it yet.
    const std::string codigo = edit ? edit->text() : std::string();
    // A code not fit for mapping ends the method before the row enters edit and before the grid
    // rebuild is armed, so nothing changes.
    if (!Pagar::CodigoParaMapear(codigo)) return;
    // The destructor rebuilds the field grid on every way out from here on, by return or by
    // exception, so the grid follows the row after a refused code too. It must swallow its own
    // exceptions: one escaping a destructor would end the program.
    struct Refaz {
        TF_Titulo_Pagar_Detalhe_Modalidade& f;
        ~Refaz() {
            try {
                f.CarregaCamposBoleto();
            } catch (...) {
                // the grid of a failed rebuild stays closed; the first fault is the one reported
            }
        }
    } refaz{*this};
    db::DataSet& d = Linha();
    if (!editando(d)) d.edit();
    // This must come after edit(), because it does nothing on a row that is not being edited, and
    // before the map is read, because the map is looked up by the type it may fill in.
    TomaTipoCodBarPadrao();
    std::vector<Pagar::CampoMapa> mapa;
    // Protected columns are dropped here, before the snapshot and the mapping, so the typed code
    // cannot write to them. The layout selector decides which of the type's maps is used.
    for (Pagar::CampoMapa& c : MapaBoleto(LeiauteBoleto(*b)))
        if (!Pagar::ColunaProtegidaMapa(c.nomeCampo)) mapa.push_back(std::move(c));
    // The map is empty when the type has no rows for this layout, and also when all its rows name
    // protected columns. No mapped column has been touched yet.
    if (mapa.empty()) {
        ui::messageDlg(kSemMapa, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        core::abort();
    }
    // What the mapped columns held, put back when a piece cannot be written.
    std::vector<std::pair<db::Field*, core::Variant>> antes;
    // Map rows whose name matches no column are skipped. If two rows name the same column, both
    // entries hold the value from before the mapping, so the order of restoring makes no
    // difference.
    for (const Pagar::CampoMapa& c : mapa)
        if (db::Field* f = d.findField(c.nomeCampo)) antes.emplace_back(f, f->value());
    Pagar::LinhaDoConjunto linha(d);
    Pagar::Verificacao r;
    try {
        r = Pagar::AplicaMapaCampos(codigo, mapa, linha);
    } catch (...) {
        // Only the mapped columns go back to their old values. The edit state and a default type
        // taken above stay, and the exception goes on to the caller.
        for (auto& [f, v] : antes) f->setValue(v);
        throw;
    }
    // A refusal comes back as a value instead of an exception. It is shown to the user, and the
    // abort keeps the two code columns from being written.
    if (r) {
        ui::messageDlg(r->mensagem, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        core::abort();
    }
    // The layout tells which of the two forms was typed, and so which one has to be rebuilt.
    GravaCodigosBoleto(codigo, LeiauteBoleto(*b) == 1);
}

// The slip's two code columns from the code accepted on its page: the bar
// code and the typed line, each given or rebuilt from the other, so that a
// new slip never keeps the codes of the one it replaces. A code that cannot
// be rebuilt (not a whole bar code) leaves the other column empty.
void TF_Titulo_Pagar_Detalhe_Modalidade::GravaCodigosBoleto(const std::string& codigo, bool linhaDigitavel) {
    db::DataSet& d = Linha();
    // This method does not open the edit itself; on a row that is only being browsed it writes
    // nothing.
    if (!editando(d)) return;
    const std::string barra = linhaDigitavel ? Pagar::LinhaDigitavelParaCodBarra(codigo) : codigo;
    const std::string linha = linhaDigitavel ? codigo : Pagar::CodBarraParaLinhaDigitavel(codigo);
    for (auto [coluna, v] : {std::pair{"CODIGO_BARRA_BOLETO", &barra}, std::pair{"LINHA_DIGITAVEL_BOLETO", &linha}})
        if (db::Field* f = d.findField(coluna)) {
            // An empty code is stored as null, not as an empty text.
            if (v->empty()) f->clear();
            else f->setAsString(*v);
        }
}

// A slip page shown with the slip's bank and no bar-code type takes the
// bank's default type, as leaving the bank edit gives it.
void TF_Titulo_Pagar_Detalhe_Modalidade::TomaTipoCodBarPadrao() {
    const modalidade_banco::BoletoTab* b = BoletoDaLinha();
    // Only a slip code edit that is showing counts; a row paid in another form must not receive a
    // bar-code type.
    if (!b || !Visivel(b->codBarra)) return;
    // The slip page is the page shown, not one whose tab is merely left visible.
    for (const ui::Control* c = Achado(b->codBarra); c; c = c->parent())
        if (const auto* p = dynamic_cast<const ui::TabSheet*>(c); p && p->pageControl() && p->pageControl()->activePage() != p)
            return;
    db::DataSet& d = Linha();
    db::Field* banco = d.findField("CODIGO_BANCO_FORNECEDOR");
    db::Field* tipo = d.findField("ID_TIPO_CODBAR");
    // A type already on the row is never replaced here. Without a slip bank there is nothing to
    // take a default from.
    if (!editando(d) || !banco || banco->isNull() || !tipo || !tipo->isNull()) return;
    const double codigo = campos::numero(banco);
    const double padrao = TipoCodBarPadrao(codigo);
    // The bank is remembered even when it has no default type, because SaidaBancoBoleto compares
    // the next bank against this value to see whether it changed.
    NovoCodBanco = codigo;
    if (padrao <= 0) return;
    tipo->setValue(core::Variant(padrao));
    Achado(b->rotuloTipo)
        ->setCaption(nomeOuVazio("SELECT DESCRICAO FROM VELTA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :1 AND CODIGO_BANCO = :2",
                                 {tipo->value(), banco->value()}));
    // The grid depends on the type, which has just changed.
    CarregaCamposBoleto();
}

// Reads the map for the type and layout, pairs it with the row's present values, and opens Q_Grid
// on a statement that selects those values from DUAL, one row per field.
void TF_Titulo_Pagar_Detalhe_Modalidade::CarregaCamposBoleto() {
    const modalidade_banco::BoletoTab* b = BoletoDaLinha();
    if (!b || !Achado(b->leiaute)) return;
    const db::Field* tipo = Linha().findField("ID_TIPO_CODBAR");
    // Without a type the method leaves before closing the grid, so whatever it showed stays.
    if (!tipo || tipo->isNull()) return;
    const std::vector<Pagar::CampoMapa> mapa = MapaBoleto(LeiauteBoleto(*b));
    // Closed before the new statement is set. When the map gives no fields the grid stays closed,
    // and SetaValorCampoBoleto then has nothing to write.
    Q_Grid->close();
    Pagar::LinhaDoConjunto linha(Linha());
    const std::vector<Pagar::LinhaGrade> grade = Pagar::CamposGrade(mapa, linha);
    if (grade.empty()) return;
    // One row of SQL_Boleto per field, its values bound under names of its own.
    std::string sql;
    // Each field needs parameter names of its own within the joined statement. For the second
    // field, ":VALOR_CAMPO AS VALOR_CAMPO" becomes ":VALOR_CAMPO_2 AS VALOR_CAMPO": the parameter
    // is numbered and the column name stays, so the grid's bindings still match.
    for (std::size_t i = 0; i < grade.size(); ++i) {
        std::string umaLinha = SQL_Boleto;
        for (const char* nome : {"DESCRICAO_CAMPO", "VALOR_CAMPO", "NOME_CAMPO"}) {
            // The colon keeps the column alias from matching, and the closing space marks the end
            // of the name. SQL_Boleto must therefore keep a space after each parameter.
            const std::string de = std::string(":") + nome + " ";
            const std::string para = std::string(":") + nome + "_" + std::to_string(i + 1) + " ";
            for (auto p = umaLinha.find(de); p != std::string::npos; p = umaLinha.find(de, p + para.size()))
                umaLinha.replace(p, de.size(), para);
        }
        // Three fields give three selects and nine parameters. UNION ALL keeps rows that happen to
        // be equal, which UNION would merge.
        sql += (i ? "\nUNION ALL\n" : "") + umaLinha;
    }
    Q_Grid->setSql(sql);
    // The suffix is built from i + 1 exactly as in the loop above; the two must change together.
    for (std::size_t i = 0; i < grade.size(); ++i) {
        const std::string n = "_" + std::to_string(i + 1);
        Q_Grid->paramByName("DESCRICAO_CAMPO" + n).setValue(core::Variant(grade[i].descricaoCampo));
        Q_Grid->paramByName("VALOR_CAMPO" + n).setValue(core::Variant(grade[i].valorCampo));
        Q_Grid->paramByName("NOME_CAMPO" + n).setValue(core::Variant(grade[i].nomeCampo));
    }
    Q_Grid->open();
}

// The way back from the grid to the modality row. It does nothing when the grid is closed or
// empty.
void TF_Titulo_Pagar_Detalhe_Modalidade::SetaValorCampoBoleto(bool todosCampos) {
    if (!Q_Grid || !Q_Grid->active() || Q_Grid->isEmpty() || !MainTable) return;
    db::DataSet& d = Linha();
    // Moving through the grid of a row that is only being viewed must not write to it or put it in
    // edit.
    if (!editando(d)) return;
    Pagar::LinhaDoConjunto linha(d);
    // Reads the grid's current row at the moment of each call, so it follows the cursor in the
    // loop below.
    auto daGrade = [this] {
        return Pagar::LinhaGrade{texto(Q_Grid->findField("DESCRICAO_CAMPO")), texto(Q_Grid->findField("VALOR_CAMPO")),
                                 texto(Q_Grid->findField("NOME_CAMPO"))};
    };
    if (!todosCampos) {
        Pagar::GravaCamposGrade({daGrade()}, 0, false, linha);
        return;
    }
    std::vector<Pagar::LinhaGrade> grade;
    // The rows are gathered first and written together afterwards. The walk leaves the grid's
    // cursor past the last row.
    for (Q_Grid->first(); !Q_Grid->eof(); Q_Grid->next()) grade.push_back(daGrade());
    Pagar::GravaCamposGrade(grade, 0, true, linha);
}

// Leaving the slip page's bank: the bank's name beside it, the bank's default
// bar-code type when the bank changed or the row has none, then the type's exit.
void TF_Titulo_Pagar_Detalhe_Modalidade::SaidaBancoBoleto() {
    const modalidade_banco::BoletoTab* b = BoletoDaLinha();
    if (!b) return;
    db::DataSet& d = Linha();
    db::Field* banco = d.findField("CODIGO_BANCO_FORNECEDOR");
    const std::string nome = banco && !banco->isNull()
                                 ? nomeOuVazio("SELECT NOME FROM VELTA_FIN.BANCO WHERE CODIGO_BANCO = :1", {banco->value()})
                                 : std::string();
    Achado(b->rotuloBanco)->setCaption(nome);
    auto* edit = Controle<ui::data::DBEdit>(b->banco);
    // Only this page reports an unknown bank, and a failed lookup counts as unknown because it
    // also gives an empty name. There is no abort, so the steps for the type below still run.
    if (std::string(b->tab) == "TabBradescoCNAB240" && nome.empty() && banco && !banco->isNull()) {
        ui::messageDlg(kBancoNaoEncontrado, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        if (edit->canFocus()) edit->setFocus();
    }
    db::Field* tipo = d.findField("ID_TIPO_CODBAR");
    const double codigo = campos::numero(banco);
    // NovoCodBanco still holds the bank of the last default here, which is how a changed bank is
    // recognised; it is updated only inside the branch.
    if (Pagar::PrecisaTipoCodBarPadrao(edit->text(), static_cast<int>(codigo), static_cast<int>(NovoCodBanco),
                                       !tipo || tipo->isNull())) {
        const double padrao = banco && !banco->isNull() ? TipoCodBarPadrao(codigo) : 0;
        NovoCodBanco = codigo;
        if (padrao > 0 && tipo && editando(d)) tipo->setValue(core::Variant(padrao));
    }
    // Runs even when the type did not change, so the description and grid are refreshed. With an
    // empty bank it ends in that method's warning and abort.
    SaidaTipoCodBar();
}

// Leaving the slip page's bar-code type: a slip bank is needed first; the
// type's description beside the edit and the field grid of the type.
void TF_Titulo_Pagar_Detalhe_Modalidade::SaidaTipoCodBar() {
    const modalidade_banco::BoletoTab* b = BoletoDaLinha();
    if (!b) return;
    db::DataSet& d = Linha();
    db::Field* banco = d.findField("CODIGO_BANCO_FORNECEDOR");
    if (!banco || banco->isNull()) {
        ui::messageDlgCaption(kAdvertencia, kInformeBanco, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        if (auto* e = Controle<ui::data::DBEdit>(b->banco); e->canFocus()) e->setFocus();
        core::abort();
    }
    db::Field* tipo = d.findField("ID_TIPO_CODBAR");
    // The type is looked up together with the slip bank, so a type that belongs to another bank
    // shows an empty description.
    const std::string descricao =
        tipo && !tipo->isNull()
            ? nomeOuVazio("SELECT DESCRICAO FROM VELTA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :1 AND CODIGO_BANCO = :2",
                          {tipo->value(), banco->value()})
            : std::string();
    Achado(b->rotuloTipo)->setCaption(descricao);
    CarregaCamposBoleto();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::BuscaBancoBoleto() {
    const modalidade_banco::BoletoTab* b = BoletoDaLinha();
    if (!b) return;
    auto* e = Controle<ui::data::DBEdit>(b->banco);
    if (e->canFocus()) e->setFocus();
    // The 2 picks the search's second column as the result, which must be the bank code since it
    // goes straight into CODIGO_BANCO_FORNECEDOR.
    const core::Variant escolhido = PesquisaGlobalUnica(this, SQL_BuscaBanco, 2, true);
    // Leaving the search without a choice ends here, before the row is put in edit.
    if (escolhido.isNull()) return;
    db::DataSet& d = Linha();
    if (!editando(d)) d.edit();
    d.fieldByName("CODIGO_BANCO_FORNECEDOR").setValue(escolhido);
    // The value was set from code, so the steps of leaving the edit are run by hand: name, default
    // type, description and grid.
    SaidaBancoBoleto();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::BuscaTipoCodBar() {
    const modalidade_banco::BoletoTab* b = BoletoDaLinha();
    if (!b) return;
    db::DataSet& d = Linha();
    db::Field* banco = d.findField("CODIGO_BANCO_FORNECEDOR");
    // On this page the search does not open without a slip bank; the focus goes to the bank edit
    // with no message. The other pages go on with a null bank, and since no CODIGO_BANCO equals
    // null in SQL their list comes up empty.
    if (std::string(b->tab) == "TabBrasil" && (!banco || banco->isNull())) {
        if (auto* e = Controle<ui::data::DBEdit>(b->banco); e->canFocus()) e->setFocus();
        return;
    }
    if (auto* e = Controle<ui::data::DBEdit>(b->tipo); e->canFocus()) e->setFocus();
    const core::Variant escolhido =
        PesquisaGlobalUnica(this, SQL_BuscaTipoCodBar, 2, true,
                            {{"CODIGO_BANCO", banco && !banco->isNull() ? banco->value() : core::Variant()}});
    if (escolhido.isNull()) return;
    if (!editando(d)) d.edit();
    d.fieldByName("ID_TIPO_CODBAR").setValue(escolhido);
    SaidaTipoCodBar();
}

// The Bradesco DDA page's bank: its name, and the title data panel for a
// bank other than Bradesco itself. A lookup that fails is ignored.
void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit115Exit(ui::Component*) {
    db::DataSet& d = Linha();
    db::Field* banco = d.findField("CODIGO_BANCO_FORNECEDOR");
    const bool definido = banco && !banco->isNull();
    // Set before the edit check, so the panel is also right for a row that is only being viewed.
    // Bank 341 shows it; 237 or no bank hides it.
    Achado("Panel14")->setVisible(definido && inteiro(banco) != 237);
    db::Field* nome = d.findField("BANCO_CREDITO");
    if (!nome || !editando(d)) return;
    try {
        // No bank, or a bank not on file, clears BANCO_CREDITO. A query that fails leaves the
        // earlier name in place.
        const core::Variant v =
            definido ? valor("SELECT NOME FROM VELTA_FIN.BANCO WHERE CODIGO_BANCO = :1", {banco->value()}) : core::Variant();
        nome->setValue(v);
    } catch (const std::exception&) {
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::psqFilialCitiBankClick(ui::Component*) {
    if (auto* e = Controle<ui::data::DBEdit>("dbeFilialCitiBank"); e->canFocus()) e->setFocus();
    // The fixed list, each branch's code and name bound.
    std::string sql;
    std::vector<std::pair<std::string, core::Variant>> parametros;
    int i = 0;
    for (const auto& [codigo, filial] : modalidade_banco::FiliaisCitibank()) {
        ++i;
        // The first branch uses C1 and F1, giving "SELECT :C1 AS "Código", :F1 AS "Filial" FROM
        // DUAL"; each further one is joined with UNION ALL under the next number.
        const std::string c = "C" + std::to_string(i), f = "F" + std::to_string(i);
        sql += (i > 1 ? "\nUNION ALL " : "") + std::string("SELECT :") + c + " AS \"Código\", :" + f +
               " AS \"Filial\" FROM DUAL";
        parametros.emplace_back(c, core::Variant(codigo));
        parametros.emplace_back(f, core::Variant(filial));
    }
    // Here the code is the first column, hence the 1. The statement has no :WordSearch, and the
    // flag that is true in the other searches is false.
    const core::Variant escolhido = PesquisaGlobalUnica(this, sql, 1, false, parametros);
    if (escolhido.isNull()) return;
    db::DataSet& d = Linha();
    if (!editando(d)) d.edit();
    d.fieldByName("CODIGO_FILIAL").setAsString(escolhido.toString());
    // Run by hand, as the value was set from code, so that the branch's name appears beside it.
    dbeFilialCitiBankExit(Achado("dbeFilialCitiBank"));
}

// Wires the same handlers on every slip tab. They carry no tab of their own, because each method
// finds the page through BoletoDaLinha when it runs.
void TF_Titulo_Pagar_Detalhe_Modalidade::LigaEventosBoleto() {
    // The key is consumed even when the condition refuses the search, so F3 goes no further. The
    // condition is tested at each key press, not once at wiring, and both functions are moved into
    // the handler because it outlives this call.
    auto f3 = [](ui::Control* edit, std::function<bool()> pode, std::function<void()> busca) {
        edit->OnKeyDown = [pode = std::move(pode), busca = std::move(busca)](ui::Component*, ui::Key& k, ui::ShiftState) {
            if (k != ui::VK_F3) return;
            k = 0;
            if (pode()) busca();
        };
    };
    for (const modalidade_banco::BoletoTab& b : modalidade_banco::BoletosTabs()) {
        auto* banco = Controle<ui::data::DBEdit>(b.banco);
        auto* tipo = Controle<ui::data::DBEdit>(b.tipo);
        auto* buscaBanco = dynamic_cast<ui::SpeedButton*>(Achado(b.buscaBanco));
        // Some tabs have no search button for the type; they get neither the click nor the F3
        // handler for it.
        auto* buscaTipo = b.buscaTipo ? dynamic_cast<ui::SpeedButton*>(Achado(b.buscaTipo)) : nullptr;
        banco->OnExit = [this](ui::Component*) { SaidaBancoBoleto(); };
        tipo->OnExit = [this](ui::Component*) { SaidaTipoCodBar(); };
        if (buscaBanco) {
            buscaBanco->OnClick = [this](ui::Component*) { BuscaBancoBoleto(); };
            // Either one being enabled is enough, so F3 is refused only when both the edit and its
            // button are disabled.
            f3(banco, [banco, buscaBanco] { return banco->enabled() || buscaBanco->enabled(); },
               [this] { BuscaBancoBoleto(); });
        }
        if (buscaTipo) {
            buscaTipo->OnClick = [this](ui::Component*) { BuscaTipoCodBar(); };
            const std::string aba = b.tab;
            // On these two tabs F3 follows the visibility of the search button instead of the
            // enabled state.
            const bool soVisivel = aba == "tabSafra" || aba == "tabSofisa";
            f3(tipo,
               [tipo, buscaTipo, soVisivel] {
                   return soVisivel ? buscaTipo->visible() : tipo->enabled() || buscaTipo->enabled();
               },
               [this] { BuscaTipoCodBar(); });
        }
        // The field grid's value edit writes its line back on leaving it.
        if (const char* v = EditValorCampoBoleto(b.tab))
            if (ui::Control* e = Achado(v))
                e->OnExit = [this](ui::Component*) {
                    // The text still in the edit has to reach the dataset first; otherwise the
                    // next call would copy the old value.
                    if (Q_Grid->active() && Q_Grid->state() != db::DataSetState::Browse) Q_Grid->updateRecord();
                    SetaValorCampoBoleto(false);
                };
    }
    // The grid's rows come from the field map, so the user cannot add one.
    Q_Grid->beforeInsert = [](db::DataSet&) { core::abort(); };
    // Fires while the cursor is still on the row being left, so its value is copied before the
    // move.
    Q_Grid->beforeScroll = [this](db::DataSet&) { SetaValorCampoBoleto(false); };
    Q_Grid->afterScroll = [this](db::DataSet&) { SetaValorCampoBoleto(false); };
    Achado("DBEdit115")->OnExit = [this](ui::Component* s) { DBEdit115Exit(s); };
    Achado("psqFilialCitiBank")->OnClick = [this](ui::Component* s) { psqFilialCitiBankClick(s); };
    auto* filial = Controle<ui::data::DBEdit>("dbeFilialCitiBank");
    f3(filial, [] { return true; }, [this] { psqFilialCitiBankClick(nullptr); });
}

const char* TF_Titulo_Pagar_Detalhe_Modalidade::EditValorCampoBoleto(std::string_view tab) {
    // Names are compared exactly, including the mix of "Tab", "tab" and "TbS". A slip tab without
    // an entry here gets no exit handler on its grid's value edit.
    static const std::pair<const char*, const char*> edits[] = {
        {"TabBrasil", "dbeCampoBoletoBB"},          {"TabSantander", "dbeCampoBoletoSantander"},
        {"tabBanrisul", "dbeCampoBoletoBanrisul"},  {"TabBradesco", "dbeCampoBoletoPagFor"},
        {"TabBradescoCNAB240", "dbeCampoBoletoBrd"}, {"TabItau", "dbeCampoBoletoItau"},
        {"TabReal", "dbeCampoBoletoReal"},          {"TabHSBC", "dbeCampoBoletoHSBC"},
        {"TabUnibanco", "dbeCampoBoletoUnb"},       {"tabSafra", "dbeCampoBoletoSafra"},
        {"tabSofisa", "dbeCampoBoletoSofisa"},      {"TabCitibank", "dbeCampoBoletouCtb"},
        {"TbSSicoob", "DBEdit184"}};
    for (auto [t, e] : edits)
        if (tab == t) return e;
    return nullptr;
}
