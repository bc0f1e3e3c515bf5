// The row rules of a payable title on the list's dataset: the defaults of a
// new title, the checks before a post, the follow-up after post and edit, and
// the checks before a delete.
#include "U_Titulo_Pagar.h"

#include "Recusa.h"
#include "Titulo.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/field.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace {

// Runs a query on the module's connection and returns the first column of its first row. No row
// gives an empty variant and a NULL column a null one; callers test both with isNull(), so they
// cannot tell a missing row from a missing value.
core::Variant valor(const std::string& sql, const std::vector<std::pair<const char*, core::Variant>>& binds) {
    db::Query q("Q_Valor");
    framework::NaConexaoModulo(q);
    q.setSql(sql);
    for (const auto& [nome, v] : binds) q.paramByName(nome).setValue(v);
    q.open();
    if (q.isEmpty()) return {};
    return q.field(0).value();
}

// A column the dataset does not have counts as null, so the rules below treat an absent column
// just like an empty one.
bool nulo(db::DataSet& d, const char* campo) {
    db::Field* f = d.findField(campo);
    return !f || f->isNull();
}
using campos::numero;
using campos::texto;
// Passes over a column the dataset does not have, so a misspelt column name here leaves no trace
// beyond the value not being set.
void poe(db::DataSet& d, const char* campo, const core::Variant& v) {
    if (db::Field* f = d.findField(campo)) f->setValue(v);
}

// Shows the message first and then throws core::Abort, which leaves the dataset event before the
// post or delete goes on. It never returns, so the code after a call can rely on the rule having
// passed.
[[noreturn]] void recusa(const std::string& mensagem, ui::MsgDlgType tipo) {
    ui::messageDlg(mensagem, tipo, ui::MsgDlgBtn::OK);
    throw core::Abort();
}
// An empty result means the rule passed and control goes back to the caller. A filled one becomes
// a dialog of the matching kind and ends in recusa; a kind that is neither Aviso nor Informacao is
// shown as an error.
void verifica(const Pagar::Verificacao& v) {
    if (!v) return;
    const ui::MsgDlgType t = v->tipo == Pagar::TipoMensagem::Aviso        ? ui::MsgDlgType::Warning
                             : v->tipo == Pagar::TipoMensagem::Informacao ? ui::MsgDlgType::Information
                                                                          : ui::MsgDlgType::Error;
    recusa(v->mensagem, t);
}

// The species permissions are compared with this name by plain equality in SQL, so they have to be
// stored in upper case and without outer blanks to match.
std::string usuarioMaiusculo() { return core::upper(core::trim(Funcoes::UsuarioAtual())); }

// One row is enough to allow the company. The query binds no user, so the restriction to the
// current user has to come from EMPRESAS_PERMITIDAS itself.
bool empresaPermitida(double codigo) {
    return !valor("SELECT 1 FROM VELTA.EMPRESAS_PERMITIDAS WHERE CODIGO_EMPRESA = :C", {{"C", core::Variant(codigo)}})
                .isNull();
}

} // namespace

// ---------------------------------------------------------------- insert

void TF_Titulo_Pagar::Q_TituloPagarAfterInsert(db::DataSet& d) {
    // The key is drawn when the row is inserted, not when it is posted, because the rules before
    // the post already look up the description and the abatement by it. A cancelled insert
    // therefore leaves a gap in the sequence.
    poe(d, "SEQUENCIAL_TITULO_PAGAR", core::Variant(Funcoes::ProximoSequencial("VELTA_FIN.SQ_TITULO_PAGAR")));
    const core::Variant sessao = Funcoes::EmpresaAtual();
    // The company chosen on the list wins and 0 means none was chosen. With 0 chosen and session
    // company 3 the title gets 3; with no session company either it gets 0.
    const double empresa = EmpresaEscolhida() != 0 ? EmpresaEscolhida() : (sessao.isNull() ? 0.0 : sessao.toDouble());
    poe(d, "CODIGO_EMPRESA", core::Variant(empresa));
    const char* nomeEmpresa = "SELECT RAZAO_SOCIAL FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :C";
    poe(d, "RAZAO_SOCIAL_EMPRESA", valor(nomeEmpresa, {{"C", core::Variant(empresa)}}));
    // The collection place is looked up for the session's company, not for the company chosen on
    // the list. Without a row, or with a NULL in it, the session's company is the place.
    core::Variant local = valor("SELECT CODIGO_EMPRESA_LOCAL_TIT_PAGAR FROM VELTA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :C",
                                {{"C", sessao}});
    if (local.isNull()) local = sessao;
    poe(d, "CODIGO_EMPRESA_LOCAL", local);
    poe(d, "RAZAO_SOCIAL_LOCAL", valor(nomeEmpresa, {{"C", local}}));
    poe(d, "CODIGO_USUARIO", core::Variant(Funcoes::CodigoUsuarioAtual()));
    // This origin, together with the insert state, is what puts a new title under the issue-date
    // window of ValidaDataEmissao.
    poe(d, "ORIGEM", core::Variant("D"));
    poe(d, "USUARIO_CRIACAO", core::Variant(Funcoes::UsuarioAtual()));
    poe(d, "MODALIDADE_PAGAMENTO", core::Variant("00"));
    // The amounts start at 0 instead of null. For a title without abatement occurrences, the sum
    // computed before the post then equals ABATIMENTO and nothing is rewritten.
    for (const char* c : {"VALOR", "VALOR_PAGO", "VALOR_LIQUIDO", "DESPESAS", "ABATIMENTO", "DESCONTO", "MULTA",
                          "MORA_DIARIA", "JUROS_MULTA", "JUROS_MORA", "DESCONTO_DIARIO", "VALOR_JUROS",
                          "VALOR_CARTEIRA", "TAXA_BOLETO", "VALOR_FECHAMENTO_CAMBIO"})
        poe(d, c, core::Variant(0.0));
    // These two columns are a pair: AjustaTipoDesconto derives the stored code from the displayed
    // text before each post, so a default has to be set in both.
    poe(d, "TIPO_DESCONTO", core::Variant("P"));
    poe(d, "DESC_TIPO_DESCONTO", core::Variant("%"));

    // The first species the user may use: DUP, then TIT, then any other.
    db::Query especie("Q_Especie");
    framework::NaConexaoModulo(especie);
    // Only the first row is read, so the ORDER BY makes the choice. A user with both TIT and DUP
    // gets DUP whichever key is lower; among the other species the lowest key wins.
    especie.setSql("SELECT E.SEQUENCIAL_ESPECIE_TITULO, E.CODIGO_ESPECIE, E.DESCRICAO\n"
                   "  FROM VELTA_FIN.ESPECIE_TITULO E\n"
                   "  JOIN VELTA_FIN.ESPECIE_TITULO_USUARIO U ON U.SEQUENCIAL_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO\n"
                   " WHERE U.USUARIO = :USUARIO\n"
                   " ORDER BY CASE E.CODIGO_ESPECIE WHEN 'DUP' THEN 0 WHEN 'TIT' THEN 1 ELSE 2 END,\n"
                   "          E.SEQUENCIAL_ESPECIE_TITULO");
    especie.paramByName("USUARIO").setAsString(usuarioMaiusculo());
    especie.open();
    // A user with no permitted species gets a title without one, and the species rule refuses the
    // post for as long as no permission exists.
    if (!especie.isEmpty()) {
        poe(d, "SEQUENCIAL_ESPECIE_TITULO", especie.field(0).value());
        poe(d, "CODIGO_ESPECIE", especie.field(1).value());
        poe(d, "DESCRICAO_ESPECIE_TITULO", especie.field(2).value());
    }

    db::Query indice("Q_Indice");
    framework::NaConexaoModulo(indice);
    // The LEFT JOIN keeps the company's index code when INDICE has no row for it; only the
    // description is then null.
    indice.setSql("SELECT E.CODIGO_INDICE, I.DESCRICAO FROM VELTA_FIS.EMPRESA E\n"
                  "  LEFT JOIN VELTA_FIN.INDICE I ON I.CODIGO_INDICE = E.CODIGO_INDICE\n"
                  " WHERE E.CODIGO_EMPRESA = :C");
    indice.paramByName("C").setAsFloat(empresa);
    indice.open();
    if (!indice.isEmpty()) {
        poe(d, "CODIGO_INDICE", indice.field(0).value());
        poe(d, "DESCRICAO_INDICE", indice.field(1).value());
    }
    // These four columns take over the display format of VALOR, so they follow it if it changes.
    // If the dataset has no VALOR column their format becomes empty.
    const std::string formato = d.findField("VALOR") ? d.fieldByName("VALOR").displayFormat() : std::string();
    for (const char* c : {"MULTA", "MORA_DIARIA", "DESPESAS", "ABATIMENTO"})
        if (db::Field* f = d.findField(c)) f->setDisplayFormat(formato);
    poe(d, "DATA_EMISSAO", core::Variant::dateTime(core::Clock::today()));
}

// ---------------------------------------------------------------- post

bool TF_Titulo_Pagar::habilitarDataEmissao(db::DataSet& d) {
    // The window applies only while the row is being inserted, so editing an old title never
    // brings up its issue date. A window of 0 days turns the check off, and an empty origin does
    // not match.
    return d.state() == db::DataSetState::Insert && texto(d, "ORIGEM").substr(0, 1) == "D" &&
           DiasEmissaoTituloAvulso() > 0;
}

// A missing or NULL parameter gives 0, which switches the issue-date check off. The value is
// narrowed to a short, so the usable range ends at 32767. It is read again on each call, so a
// change takes effect at the next post.
int TF_Titulo_Pagar::DiasEmissaoTituloAvulso() {
    const core::Variant v = valor("SELECT VALOR_N FROM VELTA_FIS.PARAMETRO_CONTABIL WHERE NOME = :NOME",
                                  {{"NOME", core::Variant("p$dias_emissao_titulo_avulso")}});
    return v.isNull() ? 0 : static_cast<short>(v.toInt());
}

// Returns true when the window does not apply. Otherwise both dates are compared without their
// time; with a window of 5 days, an issue date 5 days back passes and one 6 days back does not. A
// refusal shows its own message and returns false, and the caller has to stop the post.
bool TF_Titulo_Pagar::ValidaDataEmissao(db::DataSet& d) {
    const bool habilitada = habilitarDataEmissao(d);
    if (!habilitada) return true;
    const auto v = Pagar::VerificaDataEmissao(true, core::dateOf(d.fieldByName("DATA_EMISSAO").asDateTime()),
                                              core::Clock::today(), DiasEmissaoTituloAvulso());
    if (v) {
        ui::messageBox(v->mensagem, "Atenção", ui::MB_ICONWARNING);
        return false;
    }
    return true;
}

// Works on Q_TituloPagar directly and takes the displayed text as the source, so a TIPO_DESCONTO
// set by other means is overwritten at the next post.
void TF_Titulo_Pagar::AjustaTipoDesconto() {
    poe(*Q_TituloPagar, "TIPO_DESCONTO", core::Variant(Pagar::TipoDescontoGravado(texto(*Q_TituloPagar, "DESC_TIPO_DESCONTO"))));
}

// The rules run in order and the first refusal throws, so later ones are not reached. The row then
// stays in its edit or insert state and keeps the columns that earlier steps have already written.
void TF_Titulo_Pagar::Q_TituloPagarBeforePost(db::DataSet& d) {
    // 1-2: modality and creditor.
    if (nulo(d, "MODALIDADE_PAGAMENTO")) poe(d, "MODALIDADE_PAGAMENTO", core::Variant("00"));
    // The creditor's name is tested, not the code: a title with a null CODIGO_FORNECEDOR passes
    // here when the name is filled, and rule 7 skips it as well.
    if (nulo(d, "RAZAO_SOCIAL_FORNECEDOR")) recusa("Fornecedor inexistente ou inativo!", ui::MsgDlgType::Error);
    // 3-4: species key and display description.
    const core::Variant especie = Funcoes::BuscaCampo("VELTA_FIN.ESPECIE_TITULO", "SEQUENCIAL_ESPECIE_TITULO",
                                                      "CODIGO_ESPECIE", "", core::Variant(texto(d, "CODIGO_ESPECIE")));
    // The key is derived anew from CODIGO_ESPECIE at each post, so the code is what counts.
    // Changing the code alone is enough for rule 12 to test the permission of the new species.
    poe(d, "SEQUENCIAL_ESPECIE_TITULO", especie);
    // The database function receives just the key, not the values being edited, and its text is
    // cut to 40 characters.
    const core::Variant descricao = valor("SELECT SUBSTR(VELTA_FIN.DESCRICAO_TITULO(:CHAVE), 1, 40) FROM DUAL",
                                          {{"CHAVE", core::Variant(numero(d, "SEQUENCIAL_TITULO_PAGAR"))}});
    poe(d, "FAVORECIDO", descricao);
    const std::string origem = texto(d, "ORIGEM");
    // 5: enrolment of an academic title.
    if (origem == "C") {
        // The document is the enrolment's number; one that is no number names no enrolment.
        const std::string documento = core::trim(texto(d, "DOCUMENTO"));
        // Digits only and at most 15 of them, so std::stoll below can neither throw nor overflow.
        // "000123" becomes 123, while "12A" and an empty document are refused.
        const bool inteiro = !documento.empty() && documento.size() <= 15 &&
                             documento.find_first_not_of("0123456789") == std::string::npos;
        // A document that is no number, an unknown enrolment and one of another company all give
        // null here, and so lead to the same refusal.
        const core::Variant ok =
            !inteiro ? core::Variant()
                     : valor("SELECT 1 FROM velta_acad.matricula m JOIN velta_acad.serie s ON s.id_serie = m.id_serie\n"
                             "  JOIN velta_acad.curso c ON c.id_curso = s.id_curso\n"
                             " WHERE m.id_matricula = :M AND c.Codigo_Empresa = :E",
                             {{"M", core::Variant(static_cast<long long>(std::stoll(documento)))},
                              {"E", core::Variant(numero(d, "CODIGO_EMPRESA"))}});
        if (ok.isNull()) recusa("A matrícula informada não pertence a mesma empresa do título!", ui::MsgDlgType::Error);
    }
    // 6: term of the due date when the title has cost rows.
    if (detalhe_ && detalhe_->TemCusto()) {
        // The limit comes from the collection company, not from the title's own. A null or zero
        // limit, or a title lacking either date, skips the check.
        const core::Variant dias = valor("SELECT dias_vencimento_futuro_pagar FROM VELTA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :C",
                                         {{"C", core::Variant(numero(d, "CODIGO_EMPRESA_LOCAL"))}});
        if (!dias.isNull() && dias.toInt() > 0 && !nulo(d, "DATA_EMISSAO") && !nulo(d, "DATA_VENCIMENTO"))
            verifica(Pagar::VerificaPrazoVencimento(core::dateOf(d.fieldByName("DATA_EMISSAO").asDateTime()),
                                                    core::dateOf(d.fieldByName("DATA_VENCIMENTO").asDateTime()),
                                                    dias.toInt()));
    }
    // 7: the supplier's state.
    if (!nulo(d, "CODIGO_FORNECEDOR")) {
        // Two independent states are checked: the supplier's own and that of the entity behind it.
        // A supplier that is not found, a NULL state and a NULL entity all pass.
        db::Query f("Q_Fornecedor");
        framework::NaConexaoModulo(f);
        f.setSql("SELECT situacao, ID_ENTIDADE FROM VELTA_MAT.FORNECEDOR WHERE codigo_fornecedor = :F");
        f.paramByName("F").setAsFloat(numero(d, "CODIGO_FORNECEDOR"));
        f.open();
        if (!f.isEmpty()) {
            if (!f.field(0).isNull() && f.field(0).asString() == "I")
                recusa("ATENÇÃO: Este fornecedor está inativo !", ui::MsgDlgType::Warning);
            if (!f.field(1).isNull() && Funcoes::EntidadeAtiva(f.field(1).asFloat()) != 1)
                recusa("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ",
                       ui::MsgDlgType::Warning);
        }
    }
    // 8: the contract of a contract title.
    if (origem == "T" && numero(d, "CONTRATO_CAMBIO") == 0 && numero(d, "ID_CONTRATO_CAMBIO") == 0) {
        // A missing contract gets its own message, before the query that could only say that the
        // contract does not match. Titles carrying either exchange-contract number do not come
        // here at all.
        if (numero(d, "ID_CONTRATO") == 0) recusa("É necessário informar o contrato !", ui::MsgDlgType::Warning);
        // A contract without a supplier serves any supplier. An unknown contract, one of another
        // type and one of another supplier all return no row and share one message.
        const core::Variant ok = valor(
            "SELECT 1 FROM VELTA_FIN.CONTRATO C JOIN VELTA_FIN.TIPO_CONTRATO T ON T.ID_TIPO_CONTRATO = C.ID_TIPO_CONTRATO\n"
            " WHERE C.ID_CONTRATO = :C AND T.TIPO IN ('FO', 'DP', 'CG')\n"
            "   AND (C.CODIGO_FORNECEDOR = :F OR C.CODIGO_FORNECEDOR IS NULL)",
            {{"C", core::Variant(numero(d, "ID_CONTRATO"))}, {"F", core::Variant(numero(d, "CODIGO_FORNECEDOR"))}});
        if (ok.isNull()) recusa("Este contrato não pertence a este fornecedor !", ui::MsgDlgType::Warning);
    }
    // 9: the abatement is the sum of the abatement occurrences.
    const core::Variant abat = valor(
        "SELECT NVL(SUM(TO_NUMBER(H.COMPLEMENTO)), 0) FROM VELTA_FIN.HISTORICO_OCORRENCIA H\n"
        "  JOIN VELTA_FIN.OCORRENCIA_PAGAR O ON O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR\n"
        " WHERE H.SEQUENCIAL_TITULO_PAGAR = :T AND O.tipo_complemento = 'N' AND O.campo_modificacao = 'A'\n"
        "   AND O.tipo_modificacao = 'A' AND O.atualiza_titulo = 1",
        {{"T", core::Variant(numero(d, "SEQUENCIAL_TITULO_PAGAR"))}});
    const double abatimento = abat.isNull() ? 0.0 : abat.toDouble();
    // The occurrences decide the abatement: 12 typed on a title without any goes back to 0. The
    // column is written only when the value differs.
    if (abatimento != numero(d, "ABATIMENTO")) poe(d, "ABATIMENTO", core::Variant(abatimento));
    // 10: companies of the user.
    if (!empresaPermitida(numero(d, "CODIGO_EMPRESA")))
        recusa("Empresa não permitida para este usuário! ", ui::MsgDlgType::Error);
    if (!empresaPermitida(numero(d, "CODIGO_EMPRESA_LOCAL")))
        recusa("Local de Cobrança não permitido para este usuário! ", ui::MsgDlgType::Error);
    // The detail screen's edit of a column, focused after its refusal when it can be.
    auto foca = [this](const char* coluna) {
        // There is no edit to focus when the list works without a detail screen.
        ui::WinControl* e = detalhe_ ? detalhe_->EditDoCampo(coluna) : nullptr;
        if (e && e->canFocus()) e->setFocus();
    };
    // 11: a discount needs its limit date.
    if (numero(d, "DESCONTO") != 0 && nulo(d, "DATA_DESCONTO")) {
        // The dialog is shown directly because recusa would throw before the focus could be moved.
        ui::messageDlg("Foi informado Desconto para este Título mas não foi informado a Data Limite do Desconto. Por "
                       "favor, verifique!",
                       ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        foca("DATA_DESCONTO");
        throw core::Abort();
    }
    // 12: the species of the user.
    const core::Variant permitida =
        valor("SELECT 1 FROM VELTA_FIN.ESPECIE_TITULO_USUARIO WHERE SEQUENCIAL_ESPECIE_TITULO = :E AND USUARIO = :U",
              {{"E", core::Variant(numero(d, "SEQUENCIAL_ESPECIE_TITULO"))}, {"U", core::Variant(usuarioMaiusculo())}});
    if (permitida.isNull()) {
        ui::messageDlg("Espécie de título não permitida para o usuário! Por favor, verifique!", ui::MsgDlgType::Error,
                       ui::MsgDlgBtn::OK);
        foca("CODIGO_ESPECIE");
        throw core::Abort();
    }
    // 13-14.
    AjustaTipoDesconto();
    // ValidaDataEmissao has already told the user why, so the post is ended without a second
    // message.
    if (!ValidaDataEmissao(d)) throw core::Abort();
    // 15: the payee's account, and no new payee on an approved title.
    if (numero(d, "CODIGO_FAVORECIDO") <= 0) {
        // Without a payee the account is cleared, so one found for an earlier payee does not stay
        // on the title.
        poe(d, "ID_CONTA_CORRENTE_ENTIDADE", core::Variant());
    } else {
        // The account must belong to the supplier's entity and name the payee's entity as its
        // beneficiary. MIN picks the lowest key when several match, and gives NULL when none does,
        // which clears the column.
        poe(d, "ID_CONTA_CORRENTE_ENTIDADE",
            valor("SELECT MIN(C.ID_CONTA_CORRENTE_ENTIDADE) FROM VELTA_FIN.CONTA_CORRENTE_ENTIDADE C\n"
                  "  JOIN VELTA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = C.ID_ENTIDADE\n"
                  "  JOIN VELTA_MAT.FORNECEDOR P ON P.ID_ENTIDADE = C.ID_ENTIDADE_FAVORECIDO\n"
                  " WHERE F.CODIGO_FORNECEDOR = :F AND P.CODIGO_FORNECEDOR = :P",
                  {{"F", core::Variant(numero(d, "CODIGO_FORNECEDOR"))}, {"P", core::Variant(numero(d, "CODIGO_FAVORECIDO"))}}));
    }
    // Only an edited row has an earlier payee to compare with.
    if (d.state() == db::DataSetState::Edit) {
        const core::Variant antes = d.fieldByName("CODIGO_FAVORECIDO").oldValue();
        const core::Variant agora = d.fieldByName("CODIGO_FAVORECIDO").value();
        const bool mudou = antes.isNull() != agora.isNull() || (!antes.isNull() && antes.toDouble() != agora.toDouble());
        // The approval state is read from the table, not from the row in the list, so an approval
        // given after the list was loaded still counts.
        const core::Variant situacao =
            valor("SELECT situacao_aprovacao FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :T",
                  {{"T", core::Variant(numero(d, "SEQUENCIAL_TITULO_PAGAR"))}});
        if (mudou && !situacao.isNull() && situacao.toString() == "A")
            recusa("Atenção! O Favorecido não pode ser alterado com o Título Aprovado, caso necessário desfaça o "
                   "processo de aprovação!",
                   ui::MsgDlgType::Warning);
    }
}

// Needs detalhe_; both callers test it first. The origins are enabled before
// desabilita_origem_avulso runs, so that call has the last word on the standalone origin.
void TF_Titulo_Pagar::AjustaOrigens(db::DataSet& d) {
    const core::Variant academico = Funcoes::LeConfiguracao("utiliza_academico");
    detalhe_->HabilitaOrigens(Pagar::OrigensDoTitulo(texto(d, "ORIGEM"), !academico.isNull() && academico.toInt() == 1,
                                                     detalhe_->AdiantamentoFornecedorDetalhe()));
    detalhe_->desabilita_origem_avulso();
}

void TF_Titulo_Pagar::Q_TituloPagarAfterPost(db::DataSet& d) {
    // The whole follow-up concerns the detail screen, so a list used without one has nothing to do
    // here.
    if (!detalhe_) return;
    detalhe_->GeraCustoTituloPagar();
    const core::Variant replicacao = Funcoes::LeConfiguracao("utiliza_replicacao_dados");
    // The company is locked only under data replication and once the title has one; a null company
    // stays open to be filled in.
    if (!replicacao.isNull() && replicacao.toInt() == 1 && !nulo(d, "CODIGO_EMPRESA")) detalhe_->BloqueiaEmpresa();
    AjustaOrigens(d);
}

// Takes the approval state and the due date from the table, since the row in the list may be
// older. It has to run after the edit has begun, because it writes to the row.
void TF_Titulo_Pagar::Q_TituloPagarAfterEdit(db::DataSet& d) {
    if (db::Field* f = d.findField("VALOR_LIQUIDO")) f->setDisplayFormat("##,###,##0.00");
    if (detalhe_) AjustaOrigens(d);
    db::Query q("Q_Situacao");
    framework::NaConexaoModulo(q);
    q.setSql("SELECT situacao_aprovacao, DATA_VENCIMENTO FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :T");
    q.paramByName("T").setAsFloat(numero(d, "SEQUENCIAL_TITULO_PAGAR"));
    q.open();
    // A row that has been posted but not yet applied to the database is not found here and keeps
    // its own values.
    if (q.isEmpty()) return;
    poe(d, "SITUACAO_APROVACAO", q.field(0).value());
    poe(d, "SITUACAO", core::Variant(Pagar::SituacaoAprovacaoTexto(q.field(0).isNull() ? "" : q.field(0).asString())));
    // A NULL due date in the table does not wipe the one in the row, and an equal one is not
    // written again.
    if (!q.field(1).isNull() && (nulo(d, "DATA_VENCIMENTO") ||
                                 d.fieldByName("DATA_VENCIMENTO").asDateTime() != q.field(1).asDateTime()))
        poe(d, "DATA_VENCIMENTO", q.field(1).value());
}

// ---------------------------------------------------------------- delete

void TF_Titulo_Pagar::Q_TituloPagarBeforeDelete(db::DataSet& d) {
    const core::Variant aprovacao = Funcoes::LeConfiguracao("APROVACAO_PAGAMENTO");
    Pagar::PassosAprovacao passos;
    const bool comAprovacao = !aprovacao.isNull() && aprovacao.toInt() == 1;
    // Without the approval process the steps are not counted and passos keeps its defaults. COUNT
    // returns a row even for a title without steps, so toInt works on a number each time.
    if (comAprovacao) {
        const core::Variant chave(numero(d, "SEQUENCIAL_TITULO_PAGAR"));
        const char* conta = "SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR_APROVACAO WHERE SEQUENCIAL_TITULO_PAGAR = :T AND tipo = :K";
        passos.aprovacoes = valor(conta, {{"T", chave}, {"K", core::Variant("A")}}).toInt();
        passos.vistos = valor(conta, {{"T", chave}, {"K", core::Variant("V")}}).toInt();
        passos.reprovacoes = valor(conta, {{"T", chave}, {"K", core::Variant("R")}}).toInt();
    }
    // The first argument is false while v_origem is "O", as it is when the invoice header drives
    // the list. That is how a title whose origin the list itself refuses can still be deleted from
    // there.
    verifica(Pagar::VerificaExclusaoTitulo(v_origem != "O", texto(d, "ORIGEM"), comAprovacao, passos));
}
