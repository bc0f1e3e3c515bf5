// The notification queue (notificar) and the composer.
#include "U_Notify.h"

#include <gtest/gtest.h>

#include "U_PesquisaGlobal2.h"
#include "core/errors.h"
#include "framework/testing/BancoTeste.h"
#include "io/files.h"
#include "suitedb/test_support.h"
#include "ui/application.h"

namespace {

using framework::testing::TelaTeste;

// Fixture for the whole unit: a composer screen, two real files on disk and a list of hand-built
// notifications. The helpers below write through banco or allocate with new. TearDown releases the
// notifications in lista and the recipients in entidades, so a test that puts its objects there
// has nothing to free itself.
class TF_NotifyTeste : public TelaTeste {
protected:
    void SetUp() override {
        // Remembers whether the search screen already existed, so that TearDown frees it only when
        // it appeared during this test and leaves an earlier one alone.
        criouPesquisa = F_PesquisaGlobal2 == nullptr;
        tela = ui::make<TF_Notify>(&ui::application());
        arquivoA = pasta.file("boleto.pdf");
        arquivoB = pasta.file("nota.xml");
        // The content holds a 0 and a 255 on purpose: a blob cut at the zero or converted as text
        // would no longer equal the file when it is read back.
        io::writeFile(arquivoA, core::Bytes{'%', 'P', 'D', 'F', 0, 1, 2, 255});
        io::writeFile(arquivoB, std::string_view("<nfe/>"));
    }
    void TearDown() override {
        // The screen goes first because it may still hold a plain pointer to entidades
        // (ListaEntidades), whose objects are deleted further down.
        if (tela) tela->free();
        if (criouPesquisa && F_PesquisaGlobal2) {
            auto* p = F_PesquisaGlobal2;
            // The global is cleared before the object is freed, so nothing running during the
            // destruction can reach it through F_PesquisaGlobal2.
            F_PesquisaGlobal2 = nullptr;
            p->free();
        }
        for (ui::Strings* l : {&lista, &entidades}) {
            if (l == &lista) LiberaListaNotificacoes(lista);
        }
        // The list holds only pointers stored as integers, so clearing it would leak the
        // recipients; they are deleted first.
        for (int i = 0; i < entidades.count(); ++i) delete EntidadeDaLista(entidades, i);
        entidades.clear();
    }
    // Returns an attachment the caller must hand over to TNotificacoes::adicionarAnexo, which
    // becomes its owner. It also works for a path that doesn't exist: the size text is then "-1
    // bytes", which lets a test prepare an attachment that fails later.
    TAnexo* anexo(const std::string& caminho, double entidade) {
        auto* a = new TAnexo;
        a->nomeArquivo = io::extractFileName(caminho);
        a->caminhoArquivo = caminho;
        a->tamanhoArquivo = tela->getTamanhoArquivoFormatado(caminho);
        a->idEntidade = entidade;
        return a;
    }
    // Builds a complete notification that passes validation when destino is valid, and files it in
    // lista. The returned pointer is for adjusting it afterwards; lista stays responsible for it.
    // The placeholders are written in differing letter case in the subject, the message and the
    // tags, so the replacement has to ignore case.
    TNotificacoes* notificacao(double entidade, const std::string& destino) {
        auto* n = new TNotificacoes;
        n->chave = entidade;
        n->tabela = "VELTA_FIN.TITULO_RECEBER";
        n->remetente = "cobranca@velta.com.br";
        n->destinatario = destino;
        n->assunto = "Boleto <NOME>";
        n->mensagem = "Prezado <nome>, seguem: <lista_anexo>.";
        n->nome = "Cliente " + std::to_string(static_cast<int>(entidade));
        n->codigoEmpresa = 1;
        n->idProcesso = 1;
        n->Entidade->idEntidade = entidade;
        // The value is left empty because sending supplies it: the file names that apply to the
        // recipient, joined by "; ".
        n->Entidade->adicionarTag("<LISTA_ANEXO>", "");
        n->Entidade->adicionarTag("<NOME>", "Cliente " + std::to_string(static_cast<int>(entidade)));
        lista.add(n->nome.toString(), reinterpret_cast<std::intptr_t>(n));
        return n;
    }
    void entidade(int id, int codigo, const std::string& nome) {
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME) VALUES (:1, :2, :3)",
                      {id, codigo, nome});
    }
    // An empty tipo is bound as an empty Variant, giving an address without a type, which the
    // composer doesn't pick for a process that wants FI.
    void email(int id, const std::string& tipo, const std::string& endereco) {
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                      "VALUES (VELTA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :1, :2, :3)",
                      {id, tipo.empty() ? core::Variant() : core::Variant(tipo), endereco});
    }

    suitedb::testing::TempDir pasta;
    std::string arquivoA, arquivoB;
    TF_Notify* tela = nullptr;
    ui::Strings lista, entidades;
    bool criouPesquisa = false;
};

// Both notifications carry the same two attachments, one for everybody (0) and one for entity 20.
// The difference between the queued rows therefore comes only from the entity filter, which must
// apply to the stored files and to the names listed in the message.
TEST_F(TF_NotifyTeste, NotificarGravaFilaEAnexosDaEntidade) {
    TNotificacoes* n10 = notificacao(10, "a@cliente.com.br");
    n10->adicionarAnexo(anexo(arquivoA, 0));
    n10->adicionarAnexo(anexo(arquivoB, 20));   // another entity's
    TNotificacoes* n20 = notificacao(20, "b@cliente.com.br");
    n20->adicionarAnexo(anexo(arquivoA, 0));
    n20->adicionarAnexo(anexo(arquivoB, 20));

    EXPECT_TRUE(tela->notificar(lista));
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO"), 2);
    const auto id10 = banco.valor("SELECT ID_NOTIFICACAO FROM VELTA.NOTIFICACAO WHERE CHAVE = '10'");
    EXPECT_EQ(banco.valor("SELECT ASSUNTO FROM VELTA.NOTIFICACAO WHERE CHAVE = '10'").toString(), "Boleto Cliente 10");
    EXPECT_EQ(banco.valor("SELECT MENSAGEM FROM VELTA.NOTIFICACAO WHERE CHAVE = '10'").toString(),
              "Prezado Cliente 10, seguem: boleto.pdf.");
    EXPECT_EQ(banco.valor("SELECT MENSAGEM FROM VELTA.NOTIFICACAO WHERE CHAVE = '20'").toString(),
              "Prezado Cliente 20, seguem: boleto.pdf; nota.xml.");
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO WHERE TIPO = 'E' AND ENVIADO = 0 "
                          "AND ID_PROCESSO_NOTIFICACAO = 1 AND CODIGO_EMPRESA = 1 "
                          "AND TABELA = 'VELTA_FIN.TITULO_RECEBER' AND DATA_CRIACAO IS NOT NULL "
                          "AND USUARIO_CRIACAO = :1 AND REMETENTE = 'cobranca@velta.com.br'",
                          {banco.usuario()}),
              2);
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO_ANEXO WHERE ID_NOTIFICACAO = :1", {id10}), 1);
    // Compares the stored blob with the file byte by byte, so the content is checked and not just
    // the presence of a row.
    EXPECT_EQ(banco.valor("SELECT ANEXO FROM VELTA.NOTIFICACAO_ANEXO WHERE ID_NOTIFICACAO = :1", {id10}).toBytes(),
              io::readFile(arquivoA));
    // One row for entity 10 (boleto.pdf) plus two for entity 20 (boleto.pdf and nota.xml).
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO_ANEXO"), 3);
    // The transaction of the last notification must be closed too, or the rows would depend on a
    // later commit by someone else.
    EXPECT_FALSE(banco.database().inTransaction());
}

// One notification has a good attachment followed by one whose file is missing, so a partial write
// would show up as a leftover row. The second notification proves that the loop continues after
// the rollback.
TEST_F(TF_NotifyTeste, NotificarFalhaDesfazANotificacaoESegue) {
    TNotificacoes* n10 = notificacao(10, "a@cliente.com.br");
    n10->adicionarAnexo(anexo(arquivoA, 0));
    n10->adicionarAnexo(anexo(pasta.file("sumiu.pdf"), 0));   // disappeared before sending
    notificacao(20, "b@cliente.com.br");
    // The message says the notification was not queued, and for whom.
    ui.onMessageContaining("Notificação não gerada para Cliente 10 (a@cliente.com.br): erro ao gerar o anexo "
                           "sumiu.pdf. Erro: ")
        .ofType(ui::MsgDlgType::Error);
    // The answer covers the whole list: it is false even though the notification for entity 20
    // gets queued.
    EXPECT_FALSE(tela->notificar(lista));
    // The failing notification is not queued half-way; the next one is.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO WHERE CHAVE = '10'"), 0);
    // Entity 20 has no attachments, so a row here could only be the boleto.pdf of the notification
    // that was rolled back.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO_ANEXO"), 0);
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO WHERE CHAVE = '20'"), 1);

    // An empty list answers false, so callers can't read true as "there was nothing to do".
    ui::Strings vazia;
    EXPECT_FALSE(tela->notificar(vazia));
}

TEST_F(TF_NotifyTeste, TamanhoFormatadoDoArquivo) {
    struct Caso { std::size_t bytes; const char* texto; };
    // The limit belongs to the smaller unit: 1024 is still shown in bytes, while 1025 / 1024 =
    // 1.0009 is rounded to "1 Kb". 1536 / 1024 gives 1.5, written with a decimal comma, and one
    // byte over 3 * 1048576 already uses Mb.
    const Caso casos[] = {{1024, "1024 bytes"}, {1025, "1 Kb"}, {1536, "1,5 Kb"}, {0, " bytes"},   // "#.##" writes nothing for zero
                          {3 * 1048576 + 1, "3 Mb"}};
    for (const auto& c : casos) {
        const std::string f = pasta.file("t" + std::to_string(c.bytes));
        io::writeFile(f, core::Bytes(c.bytes, 7));
        EXPECT_EQ(tela->getTamanhoArquivoFormatado(f), c.texto) << c.bytes;
    }
    // A missing file is reported as -1 rather than by an exception, and the formatter passes that
    // number on as it would a small size.
    EXPECT_EQ(tela->TamanhoArquivoBytes(pasta.file("nada")), -1);
    EXPECT_EQ(tela->getTamanhoArquivoFormatado(pasta.file("nada")), "-1 bytes");
}

TEST(NotifyEmail, RegrasDoEnderecoValido) {
    struct Caso { const char* email; bool ok; };
    const Caso casos[] = {
        {"ab@cd.co", true},      {"abc@de.com", true},   {"a@b.com", false},     // 7 characters
        {"ab.@cd.com", false},   {"ab@.cd.com", false},  {".ab@cd.com", false},  {"ab@cd.com.", false},
        {"ab@@cd.com", false},   {"ab@cd@e.com", false}, {"abcd@efgh", false},   {"joão@cd.com", false},
        {"ab;c@de.com", false},  {"a b@cde.com", true},  {"ab@cd.com²", false},  {"", false},
    };
    for (const auto& c : casos) EXPECT_EQ(EmailValido(c.email), c.ok) << c.email;
    EXPECT_EQ(NomeTipoEmail("FI"), "Financeiro");
    EXPECT_EQ(NomeTipoEmail(""), "Pessoal");
    // A type that isn't known gets this name instead of an empty text or an error, whereas an
    // empty type counts as personal.
    EXPECT_EQ(NomeTipoEmail("ZZ"), "Transferencia de Arquivos");
    EXPECT_EQ(TipoEmailProcesso(2, "PE"), "CP");
    // Process 7 is neither 1 nor 2, so the caller's own fallback comes back unchanged.
    EXPECT_EQ(TipoEmailProcesso(7, "TODOS"), "TODOS");
}

// Every case starts from a valid notification and spoils one field, so the expected warning can
// only come from that field. Blank text counts as missing for the message and the address. In the
// last case the part before ";" is valid, so the empty part after it is what makes the list
// invalid.
TEST_F(TF_NotifyTeste, ValidacaoDaListaPrimeiraFalha) {
    struct Caso { const char* campo; const char* valor; const char* mensagem; };
    const Caso casos[] = {
        {"mensagem", "   ", "É Necessário Informar uma Mensagem para a Entidade: 10 - Cliente 10!"},
        {"remetente", "", "É Necessário Informar o Remetente para a Entidade: 10 - Cliente 10!"},
        {"assunto", "", "É Necessário Informar o Assunto para a Entidade: 10 - Cliente 10!"},
        {"destinatario", " ", "É Necessário informar o Email para a Entidade: 10 - Cliente 10!"},
        {"destinatario", "a@cliente.com.br;", "Email Inválido para a Entidade: 10 - Cliente 10!"},
    };
    for (const auto& c : casos) {
        // Drops the notification of the previous case, which would otherwise fail first and show
        // its own warning.
        LiberaListaNotificacoes(lista);
        TNotificacoes* n = notificacao(10, "a@cliente.com.br;b@cliente.com.br");
        core::Variant* alvo = std::string(c.campo) == "mensagem" ? &n->mensagem
                              : std::string(c.campo) == "remetente" ? &n->remetente
                              : std::string(c.campo) == "assunto"   ? &n->assunto
                                                                    : &n->destinatario;
        *alvo = c.valor;
        ui.onMessage(c.mensagem).ofType(ui::MsgDlgType::Warning);
        EXPECT_FALSE(tela->validarListaDeEmail(lista)) << c.mensagem;
    }
    LiberaListaNotificacoes(lista);
    // The same two addresses with nothing spoiled: this shows that ";" between valid addresses is
    // accepted.
    notificacao(10, "a@cliente.com.br;b@cliente.com.br");
    EXPECT_TRUE(tela->validarListaDeEmail(lista));
}

TEST_F(TF_NotifyTeste, AnexoRepetidoRecusado) {
    // A local object is enough here because adicionarAnexo stores a copy; the screen never takes
    // over this one.
    TAnexo a;
    a.nomeArquivo = "boleto.pdf";
    a.caminhoArquivo = arquivoA;
    EXPECT_TRUE(tela->adicionarAnexo(a, 10));
    ui.onMessage("ATENÇÃO: O Arquivo \" boleto.pdf\" já foi anexado. Por favor verifique.").ofType(ui::MsgDlgType::Warning);
    // The entity differs from the first call, yet the attachment is refused: the comparison goes
    // by file name alone.
    EXPECT_FALSE(tela->adicionarAnexo(a, 0));
    ASSERT_EQ(tela->listaAnexos.count(), 1);
    // The refused call must not touch the stored copy, which still belongs to entity 10 and not to
    // 0.
    EXPECT_EQ(reinterpret_cast<TAnexo*>(tela->listaAnexos.object(0))->idEntidade.toInt(), 10);
    tela->removerAnexo("boleto.pdf");
    EXPECT_EQ(tela->listaAnexos.count(), 0);
    // Removing a name that isn't listed has to pass quietly; the test would fail here on an
    // exception.
    tela->removerAnexo("outro.pdf");
}

// ---------------------------------------------------------------- composer

class ComposerTeste : public TF_NotifyTeste {
protected:
    // Fills the database before preparing the composer, since gerenciarNotificacoes reads senders
    // and recipients from it. Process 1 selects the FI addresses. Alfa has two of those and one
    // CP, Beta has only an untyped one, so the address column starts filled for one recipient and
    // empty for the other.
    void SetUp() override {
        TF_NotifyTeste::SetUp();
        banco.executa("INSERT INTO VELTA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, REMETENTE_DEFAULT) "
                      "VALUES (1, 'financeiro@velta.com.br')");
        entidade(10, 110, "Alfa Ltda");
        entidade(20, 220, "Beta SA");
        entidade(30, 330, "Funcionário");
        email(10, "FI", "fin@alfa.com.br");
        email(10, "CP", "compras@alfa.com.br");
        email(10, "FI", "fin2@alfa.com.br");
        email(20, "", "contato@beta.com.br");
        email(30, "PE", "eu@velta.com.br");
        // Ties the logged-in user to entity 30, whose address becomes the second sender offered.
        // Entity 30 isn't put in entidades, so it doesn't appear among the recipients.
        banco.executa("INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ID_ENTIDADE) "
                      "VALUES (1, 'Eu', :1, 30)",
                      {banco.usuario()});
        for (int id : {10, 20}) {
            auto* e = new TEntidade;
            e->idEntidade = id;
            e->adicionarTag("<LISTA_ANEXO>", "");
            entidades.add(std::to_string(id), reinterpret_cast<std::intptr_t>(e));
        }
        tela->gerenciarNotificacoes(1, "VELTA_FIN.TITULO_RECEBER", entidades, 1, true);
    }
};

TEST_F(ComposerTeste, PreparaRemetentesEDestinatarios) {
    EXPECT_TRUE(tela->Panel_Anexo->visible());
    EXPECT_EQ(tela->M_Mensagem->height(), 248);
    // The order matters: the default sender of the process comes first and is the one preselected,
    // followed by the user's own address.
    EXPECT_EQ(tela->CB_Remetente->items().items(),
              (std::vector<std::string>{"financeiro@velta.com.br", "eu@velta.com.br"}));
    EXPECT_EQ(tela->CB_Remetente->text(), "financeiro@velta.com.br");
    db::MemTable& d = *tela->Q_Destinatarios;
    ASSERT_EQ(d.recordCount(), 2);
    d.first();
    EXPECT_EQ(d.fieldByName("SELECIONADO").asInteger(), 1);
    EXPECT_EQ(d.fieldByName("CODIGO_CLIENTE").asInteger(), 110);
    EXPECT_EQ(d.fieldByName("RAZAO_SOCIAL").asString(), "Alfa Ltda");
    // Both FI addresses are joined with ";" in the form validation splits again, and the CP one is
    // left out.
    EXPECT_EQ(d.fieldByName("EMAIL").asString(), "fin@alfa.com.br;fin2@alfa.com.br");
    d.next();
    EXPECT_EQ(d.fieldByName("EMAIL").asString(), "");   // no FI address
    // The screen keeps a pointer to the caller's list, not a copy, so entidades must outlive its
    // use by the composer.
    EXPECT_EQ(tela->ListaEntidades, &entidades);

    tela->B_InverterSelecao->click();
    d.first();
    EXPECT_EQ(d.fieldByName("SELECIONADO").asInteger(), 0);
    tela->B_SelecionarTodos->click();
    d.last();
    EXPECT_EQ(d.fieldByName("SELECIONADO").asInteger(), 1);
    tela->B_DesmarcarTodos->click();
    // Read without moving to a particular row: after unticking everything, whichever row is
    // current must show 0.
    EXPECT_EQ(d.fieldByName("SELECIONADO").asInteger(), 0);

    // A second screen covers the variant without attachments, where the message box takes over the
    // room of the hidden panel (378 instead of 248 high). It has no owner, so the test frees it
    // itself. An unregistered process and an empty recipient list must also be accepted.
    TF_Notify* sem = ui::make<TF_Notify>(nullptr);
    ui::Strings nenhuma;
    sem->gerenciarNotificacoes(5, "T", nenhuma, 1, false);
    EXPECT_FALSE(sem->Panel_Anexo->visible());
    EXPECT_EQ(sem->M_Mensagem->height(), 378);
    sem->free();
}

// Sends three times from one open composer: first without a message, then with a recipient lacking
// an address, then complete. The refused attempts must leave the typed text, the recipients and
// the attachment in place, because the later steps build on them.
TEST_F(ComposerTeste, EnviarValidaMantemOTextoEDepoisEnfileira) {
    ui.onMessage("Deseja Enviar as Notificações?").ofType(ui::MsgDlgType::Confirmation).answer(ui::mrYes).times(3);
    // Only Alfa is named although Beta lacks the message too: validation stops at the first
    // failure. On the second attempt Alfa passes, so the warning moves on to Beta.
    ui.onMessage("É Necessário Informar uma Mensagem para a Entidade: 10 - Alfa Ltda!");
    ui.onMessage("É Necessário informar o Email para a Entidade: 20 - Beta SA!");
    ui.onMessage("Notificações Geradas com Sucesso!").ofType(ui::MsgDlgType::Warning);
    ui.onFileDialog().answer(arquivoA);
    // The steps are only recorded here; they run once showModal opens the form, so the expected
    // dialogs have to be set up before that call.
    ui.onModal("F_Notify")
        .click("B_Anexar")
        .setText("E_Assunto", "Cobrança")
        .click("B_Enviar")   // no message yet: the composer stays with what was typed
        .verify([this](ui::Form& f) {
            EXPECT_TRUE(f.visible());
            EXPECT_EQ(tela->E_Assunto->text(), "Cobrança");
            EXPECT_EQ(tela->Q_Destinatarios->recordCount(), 2);
            EXPECT_EQ(tela->LV_Anexos->itemCount(), 1);
        })
        .setText("M_Mensagem", "Segue o boleto: <LISTA_ANEXO>")
        .click("B_Enviar")   // Beta has no address
        .run([this](ui::Form&) {
            // Types the address straight into the dataset behind the grid. The row is posted so
            // that the next send sees it.
            db::MemTable& d = *tela->Q_Destinatarios;
            d.last();
            d.edit();
            d.fieldByName("EMAIL").setAsString("Novo@Beta.com.br");
            d.post();
        })
        .click("B_Enviar");
    tela->showModal();

    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO"), 2);
    EXPECT_EQ(banco.valor("SELECT MENSAGEM FROM VELTA.NOTIFICACAO WHERE CHAVE = '20'").toString(),
              "Segue o boleto: boleto.pdf");
    // The queued row keeps the capitals as typed; only the copy recorded for the entity is turned
    // into small letters.
    EXPECT_EQ(banco.valor("SELECT DESTINATARIO FROM VELTA.NOTIFICACAO WHERE CHAVE = '20'").toString(),
              "Novo@Beta.com.br");
    EXPECT_EQ(banco.valor("SELECT REMETENTE FROM VELTA.NOTIFICACAO WHERE CHAVE = '10'").toString(),
              "financeiro@velta.com.br");
    // One attached file for two recipients gives a row per notification.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO_ANEXO"), 2);
    // The new address is recorded once, in small letters, with the process's type.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = 20 "
                          "AND EMAIL = 'novo@beta.com.br' AND TIPO_MAIL = 'FI'"),
              1);
    // Alfa's addresses were already on record, so sending adds nothing to its three.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = 10"), 3);
}

// Covers the two ways a click on send ends without queuing. With "yes" and nobody ticked the
// warning appears; with "no" the handler stops before the recipients are looked at, so no second
// warning is expected.
TEST_F(ComposerTeste, SemDestinatarioMarcadoAvisa) {
    tela->B_DesmarcarTodos->click();
    ui.onMessage("Deseja Enviar as Notificações?").answer(ui::mrYes);
    ui.onMessage("ATENÇÃO! Não existe(m) destinatário(s) selecionado(s). Por favor verifique.");
    tela->B_Enviar->click();
    ui.onMessage("Deseja Enviar as Notificações?").answer(ui::mrNo);
    tela->B_Enviar->click();
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO"), 0);
}

} // namespace
