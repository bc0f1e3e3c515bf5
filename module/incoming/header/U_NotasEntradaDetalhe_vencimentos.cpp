// The payable titles of the invoice: the header adds, changes, deletes and
// detaches them through the payable-title list and its detail screen, and
// checks that they add up to the invoice total.
#include "U_NotasEntradaDetalhe.h"

#include "U_NotasEntrada.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "core/errors.h"
#include "core/format.h"
#include "db/field.h"
#include "framework/ConsultaModulo.h"
#include "payables/EncargosTitulo.h"
#include "routines/Funcoes.h"
#include "ui/application.h"

namespace {

// Binds by position: valores[0] goes to parameter "1", valores[1] to "2", so the SQL must number
// its placeholders from :1 in the order of the vector. The query comes back already open, and the
// caller owns it; a field reference taken from it lasts only as long as the pointer.
std::unique_ptr<db::Query> consultaVenc(const std::string& sql, const std::vector<core::Variant>& valores) {
    auto q = std::make_unique<db::Query>("Q_Vencimento");
    framework::NaConexaoModulo(*q);
    q->setSql(sql);
    for (std::size_t i = 0; i < valores.size(); ++i) q->paramByName(std::to_string(i + 1)).setValue(valores[i]);
    q->open();
    return q;
}
// Null comes back both when no row matches and when the first column of the first row is null. A
// caller that needs to know whether a row exists must select something that cannot be null, as
// SQL_ClienteFornecedor does with its constant 1.
core::Variant primeiro(const std::string& sql, const std::vector<core::Variant>& valores) {
    auto q = consultaVenc(sql, valores);
    return q->isEmpty() ? core::Variant() : q->field(0).value();
}
// Null reads as empty text, so a company without a title suffix adds nothing to the title number.
std::string textoDe(const core::Variant& v) { return v.isNull() ? std::string() : v.toString(); }
// Null reads as zero, so a missing default species, a missing category flag and a sum over no
// titles take the same path as a stored zero.
double numeroDe(const core::Variant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

// The list and its detail screen for one command, released in every case.
struct TelasTitulo {
    // Both screens live in globals, so one instance at a time is the rule. The list must exist
    // first, since the detail is built on it, and setDetalhe then links the list back to its
    // detail.
    TelasTitulo() {
        ui::application().createForm(F_Titulo_Pagar);
        F_Titulo_Pagar_Detalhe = ui::make<TF_Titulo_Pagar_Detalhe>(&ui::application(), F_Titulo_Pagar);
        F_Titulo_Pagar->setDetalhe(F_Titulo_Pagar_Detalhe);
        if (F_Titulo_Pagar->Q_Empresa && !F_Titulo_Pagar->Q_Empresa->active()) F_Titulo_Pagar->Q_Empresa->open();
    }
    // The detail goes before the list it was built on, and the globals are nulled so that no
    // dangling pointer remains. The handlers declare this object inside their try block, so the
    // screens are already gone when devolveCabecalho runs, after success and after an exception
    // alike.
    ~TelasTitulo() {
        if (F_Titulo_Pagar_Detalhe) F_Titulo_Pagar_Detalhe->free();
        if (F_Titulo_Pagar) F_Titulo_Pagar->free();
        F_Titulo_Pagar_Detalhe = nullptr;
        F_Titulo_Pagar = nullptr;
    }
    // Loads the list's query with one title key as the current user sees it; callers read an empty
    // result as a title the user may not touch. The query belongs to the list screen, so the
    // reference must not outlive this object.
    db::Query& titulos(double chave, bool todos) {
        db::Query& q = *F_Titulo_Pagar->Q_TituloPagar;
        q.close();
        q.paramByName("CHAVE").setAsFloat(chave);
        q.paramByName("EMPRESA").setAsFloat(0);
        q.paramByName("USUARIO").setAsString(Funcoes::UsuarioAtual());
        if (todos)
            for (const char* p : {"ABERTO", "LIQUIDADO", "VENCIDO"}) q.paramByName(p).setAsString("S");
        q.open();
        return q;
    }
};

// Returns a row when the entity code has a relationship of type 3. The add command uses it to
// decide whether an invoice's client can stand as the supplier of a title.
const char* const SQL_ClienteFornecedor = R"SQL(SELECT 1 FROM VELTA_VEN.ENTIDADE E
  JOIN VELTA_VEN.RELACIONAMENTO_ENTIDADE R ON R.ID_ENTIDADE = E.ID_ENTIDADE
  JOIN VELTA_VEN.TIPO_ENTIDADE T ON T.CODIGO_TIPO_ENTIDADE = R.CODIGO_TIPO_ENTIDADE
 WHERE T.CODIGO_TIPO_ENTIDADE = 3 AND E.CODIGO_ENTIDADE = :1)SQL";

// The fallback when the company names no default species. It finds nothing unless the user is
// linked to the species, and the caller reads its columns by position, so their order matters.
const char* const SQL_EspecieDup = R"SQL(SELECT E.SEQUENCIAL_ESPECIE_TITULO, E.DESCRICAO, E.CODIGO_ESPECIE
  FROM VELTA_FIN.ESPECIE_TITULO E
 WHERE E.CODIGO_ESPECIE = 'DUP'
   AND EXISTS (SELECT 1 FROM VELTA_FIN.ESPECIE_TITULO_USUARIO U
                WHERE U.SEQUENCIAL_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO AND U.USUARIO = :1))SQL";

// Must keep the same columns in the same order as SQL_EspecieDup, because one block of code reads
// the result of whichever query ran.
const char* const SQL_EspeciePorChave = R"SQL(SELECT E.SEQUENCIAL_ESPECIE_TITULO, E.DESCRICAO, E.CODIGO_ESPECIE
  FROM VELTA_FIN.ESPECIE_TITULO E
 WHERE E.SEQUENCIAL_ESPECIE_TITULO = :1
   AND EXISTS (SELECT 1 FROM VELTA_FIN.ESPECIE_TITULO_USUARIO U
                WHERE U.SEQUENCIAL_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO AND U.USUARIO = :2))SQL";

// The first purchase order the invoice delivered that names a budget account,
// for a company with a cost object, with the order's index value at the
// invoice's issue date.
const char* const SQL_OrdemCustoAutomatico = R"SQL(SELECT OC.VALOR_TOTAL,
       VELTA_FIN.VALOR_INDICE(OC.CODIGO_INDICE, N.DATA_EMISSAO) AS VALOR_INDICE,
       OC.CODIGO_EMPENHO, E.CODIGO_OBJETO_CUSTO
  FROM VELTA_MAT.ORDEM_COMPRA_ENTREGUE OE
  JOIN VELTA_MAT.ORDEM_COMPRA OC ON OC.ANO_ORDEM_COMPRA = OE.ANO_ORDEM_COMPRA
                                AND OC.NUMERO_ORDEM_COMPRA = OE.NUMERO_ORDEM_COMPRA
  JOIN VELTA_FIN.INDICE I ON I.CODIGO_INDICE = OC.CODIGO_INDICE
  JOIN VELTA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = OE.SEQUENCIAL_NOTA_ENTRADA
  JOIN VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA
 WHERE OE.SEQUENCIAL_NOTA_ENTRADA = :1 AND OC.CODIGO_EMPENHO IS NOT NULL AND E.CODIGO_OBJETO_CUSTO IS NOT NULL
 ORDER BY OE.ANO_ORDEM_COMPRA, OE.NUMERO_ORDEM_COMPRA)SQL";

// The new title's cost row from the invoice's first purchase order; none
// without such an order or an invoice total.
void insereCustoAutomatico(double chaveNota, double totalNota, double chaveTitulo, double valorTitulo) {
    // The query is sorted by year and number, so with several orders only the lowest one with a
    // budget account counts; the others add nothing to the cost.
    auto q = consultaVenc(SQL_OrdemCustoAutomatico, {core::Variant(chaveNota)});
    if (q->isEmpty()) return;
    // A missing index value is passed on as nullopt and not as zero, so the calculation can tell
    // the two apart. For an invoice and a title of 1000, an order of 100 with index value 5 gives
    // a cost of 500, and an order of 500 without an index value also gives 500.
    const db::Field& indice = q->fieldByName("VALOR_INDICE");
    const std::optional<double> valor =
        Pagar::ValorCustoAutomatico(q->fieldByName("VALOR_TOTAL").asFloat(),
                                    indice.isNull() ? std::nullopt : std::optional<double>(indice.asFloat()), totalNota,
                                    valorTitulo);
    if (!valor) return;
    db::Query ins("Q_CustoAutomatico");
    framework::NaConexaoModulo(ins);
    ins.setSql("INSERT INTO VELTA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
               "CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR) VALUES (:ID, :TITULO, :OBJETO, :EMPENHO, :VALOR)");
    ins.paramByName("ID").setAsFloat(Funcoes::ProximoSequencial("VELTA_FIN.SQ_CUSTO_TITULO_PAGAR"));
    ins.paramByName("TITULO").setAsFloat(chaveTitulo);
    // Neither this column nor CODIGO_EMPENHO can be null here, as the query's WHERE clause has
    // already dropped such rows.
    ins.paramByName("OBJETO").setValue(q->fieldByName("CODIGO_OBJETO_CUSTO").value());
    ins.paramByName("EMPENHO").setValue(q->fieldByName("CODIGO_EMPENHO").value());
    ins.paramByName("VALOR").setAsFloat(*valor);
    ins.execSQL();
}

} // namespace

// After a title command: the header's dataset is the invoice again (the
// title screens share the detail protocol's state) and the titles are reread.
void TF_NotasEntradaDetalhe::devolveCabecalho(TF_NotasEntradaDetalhe& t, db::Query* cabecalho) {
    // The handlers choose this dataset before they open the title screens and pass it in on both
    // the normal and the failing exit, so the header does not go on working with a title's
    // dataset.
    t.MainTable = cabecalho;
    const core::Variant chave = t.Nota().fieldByName("SEQUENCIAL_NOTA_ENTRADA").value();
    t.reabre(t.Q_Titulo_Pagar, [&](db::Query& q) { q.paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(chave); });
}

// Saves the invoice, fills a new title from it and shows that title in the detail screen. The save
// comes first because the title refers to the invoice by its key and copies its saved values.
void TF_NotasEntradaDetalhe::b_add_vencimentoClick(ui::Component*) {
    flag = "Adiciona";
    if (MainTable && !MainTable->isEditing()) MainTable->edit();
    Grava();
    // The save may have ended the edit, so the invoice is put back into it and the user can go on
    // changing the header.
    if (MainTable && !MainTable->isEditing()) MainTable->edit();
    db::DataSet& n = Nota();
    // The budget account is found through the tax number shown on the screen, not through the
    // supplier code; without a match it is null and the title's field is set to null.
    const core::Variant empenho = primeiro("SELECT CODIGO_EMPENHO FROM VELTA_MAT.FORNECEDOR WHERE CGC = :1",
                                           {core::Variant(DBEdit_CgcFornecedor->text())});
    // The header can also be open without its list, and then its own MainTable is the invoice.
    db::Query* cabecalho = F_NotasEntrada ? F_NotasEntrada->Q_Nota_Entrada : MainTable;
    try {
        TelasTitulo telas;
        db::Query& t = telas.titulos(1, false);
        F_Titulo_Pagar->titulo = 1;
        t.insert();
        const double chaveNota = n.fieldByName("SEQUENCIAL_NOTA_ENTRADA").asFloat();
        const int empresa = n.fieldByName("CODIGO_EMPRESA").asInteger();
        const std::string usuario = Funcoes::UsuarioAtual();
        t.fieldByName("SEQUENCIAL_NOTA_ENTRADA").setAsFloat(chaveNota);
        // Columns reached through findField are optional and are skipped when the list's query
        // lacks them; those reached through fieldByName are expected to be there.
        if (db::Field* f = t.findField("NOTA_ENTRADA")) f->setAsString(n.fieldByName("NOTA_ENTRADA").asString());
        t.fieldByName("CODIGO_EMPRESA").setAsInteger(empresa);
        t.fieldByName("CODIGO_EMPRESA_LOCAL").setValue(Funcoes::EmpresaAtual());
        const db::Field& fornecedor = n.fieldByName("CODIGO_FORNECEDOR");
        // A supplier code of zero counts as no supplier. The invoice's client then takes its
        // place, but only if it is registered as a supplier too.
        if (!fornecedor.isNull() && fornecedor.asFloat() != 0) {
            t.fieldByName("CODIGO_FORNECEDOR").setAsFloat(fornecedor.asFloat());
        } else {
            const core::Variant cliente = n.fieldByName("CODIGO_CLIENTE").value();
            if (cliente.isNull() || primeiro(SQL_ClienteFornecedor, {cliente}).isNull()) {
                ui::messageDlg("Atenção! Este cliente não é um fornecedor!", ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
                // The abort leaves through the catch below, so the screens are released and the
                // header restored. The new title is not posted, while the invoice saved by Grava
                // stays saved.
                core::abort();
            }
            t.fieldByName("CODIGO_FORNECEDOR").setValue(cliente);
        }
        for (const char* d : {"DATA_EMISSAO", "DATA_VENCIMENTO_ORIGINAL", "DATA_VENCIMENTO"})
            t.fieldByName(d).setValue(n.fieldByName("DATA_ENTRADA").value());
        t.fieldByName("CODIGO_INDICE").setAsInteger(1);
        // The origin decides what deletion does later: b_exclui_vencimentoClick deletes an "M"
        // title but only detaches an "A" or "T" one.
        t.fieldByName("ORIGEM").setAsString("M");
        // Each new title proposes the whole invoice total, even when the invoice already has
        // titles; the sum is compared later, in Verifica_Vencimento.
        t.fieldByName("VALOR").setAsFloat(n.fieldByName("VALOR_TOTAL").asFloat());
        t.fieldByName("NUMERO_TITULO_BANCO").setAsString(".");
        if (db::Field* f = t.findField("CODIGO_EMPENHO")) f->setValue(empenho);
        // Invoice 123 with company suffix "-A" and complement "130" gives "123-A a 130"; with
        // neither, the number is just "123".
        std::string numero = n.fieldByName("NOTA_ENTRADA").asString() +
                             textoDe(primeiro("SELECT COMPLEMENTO_TITULO FROM VELTA_MAT.PARAMETRO_MATERIAIS "
                                              "WHERE CODIGO_EMPRESA = :1", {core::Variant(empresa)}));
        if (const db::Field* c = n.findField("NUMERO_COMPLEMENTO"); c && !c->isNull() && !c->asString().empty())
            numero += " a " + c->asString();
        t.fieldByName("NUMERO_TITULO").setAsString(numero);
        const double especieDefault = numeroDe(primeiro(
            "SELECT SEQUENCIAL_ESPECIE_DEFAULT FROM VELTA_MAT.PARAMETRO_MATERIAIS WHERE CODIGO_EMPRESA = :1",
            {core::Variant(empresa)}));
        // A company default of zero or null falls back to the species 'DUP'. A default the user is
        // not linked to does not fall back: the result is empty and the species fields stay unset.
        auto especie = especieDefault != 0
                           ? consultaVenc(SQL_EspeciePorChave, {core::Variant(especieDefault), core::Variant(usuario)})
                           : consultaVenc(SQL_EspecieDup, {core::Variant(usuario)});
        if (!especie->isEmpty()) {
            t.fieldByName("SEQUENCIAL_ESPECIE_TITULO").setValue(especie->field(0).value());
            if (db::Field* f = t.findField("DESCRICAO_ESPECIE_TITULO")) f->setValue(especie->field(1).value());
            if (db::Field* f = t.findField("CODIGO_ESPECIE")) f->setValue(especie->field(2).value());
        }
        if (db::Field* f = t.findField("RAZAO_SOCIAL_FORNECEDOR"))
            f->setValue(primeiro("SELECT RAZAO_SOCIAL FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                                 {t.fieldByName("CODIGO_FORNECEDOR").value()}));
        // Without its shortcut the menu item cannot start another title from the keyboard.
        F_Titulo_Pagar_Detalhe->Novo1->setShortCut({});
        F_Titulo_Pagar_Detalhe->TravaOrigem();
        // The cost row needs the key of a stored title, so with this setting on the title is
        // written before the screen opens and then put back into edit. With it off, the screen
        // receives a title still being inserted and no cost row is made here.
        if (numeroDe(Funcoes::LeConfiguracao("insere_titulo_automatico_nf")) == 1) {
            t.post();
            t.applyUpdates();
            t.commitUpdates();
            t.edit();
            const double totalNota = n.fieldByName("VALOR_TOTAL").asFloat();
            if (totalNota > 0)
                insereCustoAutomatico(chaveNota, totalNota, t.fieldByName("SEQUENCIAL_TITULO_PAGAR").asFloat(),
                                      t.fieldByName("VALOR").asFloat());
        }
        F_Titulo_Pagar_Detalhe->setAtivaOuDesativa(1);
        // The screen is opened directly and not through the list's buttons, so it has to be given
        // the dataset that holds the prepared title.
        F_Titulo_Pagar_Detalhe->MainTable = &t;
        F_Titulo_Pagar_Detalhe->showModal();
    } catch (...) {
        devolveCabecalho(*this, cabecalho);
        throw;
    }
    devolveCabecalho(*this, cabecalho);
}

// Loads the selected title into the list's query and changes it through the list's own button, so
// the list's rules for a change apply.
void TF_NotasEntradaDetalhe::b_modifica_vencimentoClick(ui::Component*) {
    if (!Q_Titulo_Pagar->active() || Q_Titulo_Pagar->isEmpty()) return;
    flag = "Modifica";
    db::Query* cabecalho = F_NotasEntrada ? F_NotasEntrada->Q_Nota_Entrada : MainTable;
    const double chave = Q_Titulo_Pagar->fieldByName("SEQUENCIAL_TITULO_PAGAR").asFloat();
    try {
        TelasTitulo telas;
        db::Query& t = telas.titulos(chave, true);
        if (!t.isEmpty()) {
            // This visit is for one existing title, so every way to start a new one is closed: the
            // button, the menu item and its shortcut.
            F_Titulo_Pagar_Detalhe->B_Novo->setVisible(false);
            F_Titulo_Pagar_Detalhe->Novo1->setVisible(false);
            F_Titulo_Pagar_Detalhe->Novo1->setEnabled(false);
            F_Titulo_Pagar_Detalhe->Novo1->setShortCut({});
            F_Titulo_Pagar_Detalhe->TravaOrigem();
            F_Titulo_Pagar->B_Altera->click();
        } else {
            ui::messageDlg("Usuário não possui direitos para alterar este vencimento !", ui::MsgDlgType::Information,
                           ui::MsgDlgBtn::OK);
        }
    } catch (...) {
        devolveCabecalho(*this, cabecalho);
        throw;
    }
    devolveCabecalho(*this, cabecalho);
}

// The title's origin decides between detaching it from the invoice and deleting it. Key and origin
// are read first, because devolveCabecalho reopens the query they come from.
void TF_NotasEntradaDetalhe::b_exclui_vencimentoClick(ui::Component*) {
    if (!Q_Titulo_Pagar->active() || Q_Titulo_Pagar->isEmpty()) return;
    const double chave = Q_Titulo_Pagar->fieldByName("SEQUENCIAL_TITULO_PAGAR").asFloat();
    const std::string origem = Q_Titulo_Pagar->fieldByName("ORIGEM").asString();
    db::Query* cabecalho = F_NotasEntrada ? F_NotasEntrada->Q_Nota_Entrada : MainTable;
    if (origem == "A" || origem == "T") {
        // Advances and contract titles live on: only the invoice lets go of them.
        db::Query q("Q_Desvincula");
        framework::NaConexaoModulo(q);
        q.setSql("UPDATE VELTA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = NULL WHERE SEQUENCIAL_TITULO_PAGAR = :titulo");
        q.paramByName("titulo").setAsFloat(chave);
        q.execSQL();
        // The title screens were not opened on this path, but the titles must still be reread so
        // that the detached one leaves the grid.
        devolveCabecalho(*this, cabecalho);
        return;
    }
    try {
        TelasTitulo telas;
        db::Query& t = telas.titulos(chave, true);
        // The header's titles are a read-only view: the title goes through the
        // list's dataset, which carries the title's delete checks.
        if (!t.isEmpty()) F_Titulo_Pagar_Detalhe->ExcluiRegistro(&t);
        else
            ui::messageDlg("Usuário não possui direitos para excluir este vencimento !", ui::MsgDlgType::Information,
                           ui::MsgDlgBtn::OK);
    } catch (...) {
        devolveCabecalho(*this, cabecalho);
        throw;
    }
    devolveCabecalho(*this, cabecalho);
}

// Refuses, by message and abort, an invoice whose titles do not add up to its total. It applies
// only to a nonzero total and a category whose flag is exactly 1; a missing category or a null
// flag means no check.
void TF_NotasEntradaDetalhe::Verifica_Vencimento() {
    db::DataSet& n = Nota();
    const double total = n.fieldByName("VALOR_TOTAL").asFloat();
    if (total == 0) return;
    const core::Variant obrigatorio =
        primeiro("SELECT OBRIGATORIO_TITULO_PAGAR FROM VELTA_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :1",
                 {n.fieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").value()});
    if (numeroDe(obrigatorio) != 1) return;
    // The sum comes from the database and not from the grid, so only titles already written count.
    // An invoice without titles gives zero and is refused.
    const double soma = numeroDe(primeiro("SELECT SUM(VALOR) FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                          {n.fieldByName("SEQUENCIAL_NOTA_ENTRADA").value()}));
    // Both values are compared as text rounded to cents, which hides floating-point residue:
    // against 1000, a sum of 999.999 passes and 999.99 does not.
    const std::string somaTexto = core::formatFloat("##,###,###,##0.00", soma);
    const std::string totalTexto = core::formatFloat("##,###,###,##0.00", total);
    if (somaTexto == totalTexto) return;
    ui::messageDlg("O total dos vencimentos ( " + somaTexto + " ) não confere com o \nvalor total da nota ( " +
                       totalTexto + " ) !",
                   ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    // The invoice is left in edit so the user can correct it, and the abort then stops the caller
    // before it goes on.
    if (MainTable && !MainTable->isEditing()) MainTable->edit();
    core::abort();
}

// The title values show with thousands and cents.
void TF_NotasEntradaDetalhe::Q_Titulo_PagarAfterOpen(db::DataSet& d) {
    // Columns the dataset lacks are skipped, so the list may name more than a given query selects.
    for (const char* c : {"VALOR", "VALOR_PAGO", "VALOR_ABERTO", "VALOR_ATUALIZADO", "VALOR_LIQUIDO"})
        if (db::Field* f = d.findField(c)) f->setDisplayFormat(",0.00");
}

// A title never keeps a company the user may not use.
void TF_NotasEntradaDetalhe::Q_Titulo_PagarBeforePost(db::DataSet& d) {
    db::Field* empresa = d.findField("CODIGO_EMPRESA");
    if (!empresa || empresa->isNull()) return;
    // The lookup asks for the company's own code under the permission condition, so null means
    // that the company does not exist or that the user may not use it.
    const core::Variant permitida = Funcoes::BuscaCampo("VELTA_FIS.EMPRESA", "CODIGO_EMPRESA", "CODIGO_EMPRESA",
                                                        "velta.permissao_empresa(codigo_empresa) = 1",
                                                        empresa->value());
    // The post is not refused: the title is saved without a company.
    if (permitida.isNull()) empresa->clear();
}
