// The roads of the bank slips of the receivables: the slip run that the
// suite's receivables screen starts ("Boletos a Receber") on the open
// receivables of one outgoing note, in receivables-screen mode.
#include "Roteiro_test.h"

#include <chrono>
#include <thread>

#include "Parceiros_test.h"
#include "core/variant.h"
#include "ui/testing/scripted_backend.h"

namespace roteiros {

namespace {

// The outgoing note of the demo (its SEQUENCIAL_NOTA_SAIDA) whose open
// receivables of slip species meet `condicao` (on T, the receivable).
std::string notaSaidaComTitulos(const std::string& condicao) {
    return "SELECT MIN(R.SEQUENCIAL_NOTA_SAIDA) FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R JOIN "
           "VELTA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER JOIN "
           "VELTA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA JOIN VELTA_MAT.NOTA_SAIDA "
           "S ON S.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA WHERE S.SITUACAO = 'I' AND E.TIPO = 'CO' AND "
           "T.DATA_BAIXA IS NULL AND " +
           condicao;
}

const std::string kSemBoleto = "NOT EXISTS (SELECT 1 FROM VELTA_FIN.TITULO_RECEBER_BOLETO B WHERE "
                               "B.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER)";
const std::string kComBoleto = "EXISTS (SELECT 1 FROM VELTA_FIN.TITULO_RECEBER_BOLETO B WHERE "
                               "B.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER)";
// The receivable's customer has a financial e-mail (where its slips go).
const std::string kComEmailFinanceiro =
    "EXISTS (SELECT 1 FROM VELTA_FIN.CLIENTE C JOIN VELTA_VEN.ENTIDADE_EMAIL M ON M.ID_ENTIDADE = C.ID_ENTIDADE WHERE "
    "C.CODIGO_CLIENTE = T.CODIGO_CLIENTE AND M.TIPO_MAIL = 'FI' AND M.EMAIL LIKE '%@%')";
std::string noBanco(int banco) { return "T.CODIGO_BANCO = " + std::to_string(banco); }

// The open receivables of the note :nota.
const std::string kTitulosDaNota = "FROM VELTA_FIN.TITULO_RECEBER T JOIN VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON "
                                   "R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER WHERE "
                                   "R.SEQUENCIAL_NOTA_SAIDA = :nota AND T.DATA_BAIXA IS NULL";

// The accounts of the demo are in homologation: each slip of the run warns
// so (the user confirms) and records the settings' key.
Passo confirmaHomologacao() {
    Passo x = faz("confirma cada aviso de conta em homologação", [](Percurso& p, ui::Form&) {
        p.ui.onMessageContaining("ATENÇÃO! Conta Corrente em Homologação!").always().answer(ui::mrOk);
    });
    x.evento = false;
    return x;
}

// The warning that the account's nosso-número range is near its end, closed by its "Ok".
Passo fechaAvisoDeFaixa() {
    Passo x = faz("fecha o aviso de fim da faixa de nosso número", [](Percurso& p, ui::Form&) {
        p.ui.onModal("F_MensagemNossoNumero").always().click("B_Sair");
    });
    x.evento = false;
    return x;
}

// What the desktop was handed before the run, kept as :entregues.
Passo contaEntregues() {
    Passo x = faz("conta os documentos entregues à área de trabalho", [](Percurso& p, ui::Form&) {
        p.valores["entregues"] = core::Variant(static_cast<long long>(documentosEntregues()));
    });
    x.evento = false;
    return x;
}

// The merged slips reached the desktop's opener or spooler (it copies them a
// moment after it is started: a bounded wait).
Conferencia boletosEntregues() {
    return {"os boletos abertos ou impressos", [](Percurso& p) -> std::string {
                const auto antes = static_cast<std::size_t>(p.valores["entregues"].toDouble());
                for (int i = 0; i < 100 && documentosEntregues() <= antes; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return documentosEntregues() > antes ? std::string() : "nenhum PDF chegou à área de trabalho";
            }};
}

// Every open receivable of the note has its stored slip and its typed line.
std::vector<Conferencia> boletosGravados() {
    return {boletosEntregues(),
            nenhum("nenhum título da nota sem boleto armazenado",
                   "SELECT COUNT(*) " + kTitulosDaNota +
                       " AND NOT EXISTS (SELECT 1 FROM VELTA_FIN.TITULO_RECEBER_BOLETO B WHERE "
                       "B.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER)"),
            nenhum("nenhum título da nota sem linha digitável",
                   "SELECT COUNT(*) " + kTitulosDaNota + " AND TRIM(T.LINHA_DIGITAVEL_BOLETO) IS NULL"),
            nenhum("nenhum boleto armazenado vazio",
                   "SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER_BOLETO B WHERE B.SEQUENCIAL_TITULO_RECEBER IN "
                   "(SELECT T.SEQUENCIAL_TITULO_RECEBER " +
                       kTitulosDaNota + ") AND (B.BOLETO_IMPRESSO IS NULL OR TRIM(B.NOME_ARQUIVO) IS NULL)")};
}

} // namespace

std::vector<Roteiro> roteirosDeBoletos() {
    std::vector<Roteiro> r;
    const std::pair<int, const char*> bancos[] = {{1, "Banco do Brasil"}, {104, "Caixa"},     {237, "Bradesco"},
                                                  {341, "Itaú"},          {707, "Daycoval"},  {741, "BRP"},
                                                  {756, "Sicoob"},        {748, "Sicredi"}};
    for (const auto& [banco, nome] : bancos) {
        std::vector<Conferencia> fim = boletosGravados();
        fim.push_back(nenhum("a chave da parametrização gravada em cada conta da nota em homologação",
                             "SELECT COUNT(*) " + kTitulosDaNota +
                                 " AND EXISTS (SELECT 1 FROM VELTA_FIN.HOMOLOGACAO_BOLETO H WHERE "
                                 "H.SEQUENCIAL_CONTA_CORRENTE = T.SEQUENCIAL_CONTA_CORRENTE AND "
                                 "H.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA AND H.CHAVE_BOLETO IS NULL)"));
        std::vector<Passo> passos = {contaEntregues(), confirmaHomologacao()};
        if (banco == 104 || banco == 707 || banco == 756) passos.push_back(fechaAvisoDeFaixa());
        r.push_back({std::string("Imprime os boletos novos de uma nota de saída cobrada pelo ") + nome,
                     boletosAReceber(notaSaidaComTitulos(noBanco(banco) + " AND " + kSemBoleto)), passos, fim});
    }
    // Sent: each new slip also goes to the customer's financial e-mail, with its PDF.
    r.push_back({"Envia por e-mail os boletos novos de uma nota de saída",
                 boletosAReceber(notaSaidaComTitulos(kSemBoleto + " AND " + kComEmailFinanceiro),
                                 true),
                 {contaEntregues(), confirmaHomologacao()},
                 {boletosGravados()[1], boletosGravados()[2], 
                  nenhum("nenhum título da nota sem o e-mail do seu boleto, com o PDF",
                         "SELECT COUNT(*) " + kTitulosDaNota +
                             " AND NOT EXISTS (SELECT 1 FROM VELTA.NOTIFICACAO N JOIN VELTA.NOTIFICACAO_ANEXO A ON "
                             "A.ID_NOTIFICACAO = N.ID_NOTIFICACAO WHERE N.TABELA = 'VELTA_FIN.TITULO_RECEBER' AND "
                             "N.CHAVE = TO_CHAR(T.SEQUENCIAL_TITULO_RECEBER) AND N.ASSUNTO = 'Boleto de cobrança' AND "
                             "N.DESTINATARIO LIKE '%@%' AND A.ANEXO IS NOT NULL)")}});

    // The note's receivable that has its slip stored is printed from it (none
    // is composed again); the others get theirs.
    r.push_back({"Reimprime o boleto já armazenado de um título a receber",
                 boletosAReceber(notaSaidaComTitulos(kComBoleto)),
                 {contaEntregues(), confirmaHomologacao(), fechaAvisoDeFaixa()},
                 {boletosGravados()[0], boletosGravados()[1], boletosGravados()[2],
                  nenhum("nenhum título da nota com o boleto armazenado duas vezes",
                         "SELECT COUNT(*) " + kTitulosDaNota +
                             " AND (SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER_BOLETO B WHERE "
                             "B.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER) > 1")}});
    return r;
}

} // namespace roteiros
