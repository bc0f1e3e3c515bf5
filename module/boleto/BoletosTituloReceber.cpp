/*
 * Runs the bank-slip form over a chosen list of receivables and then shows the differences its
 * checks recorded. The list is not an argument of the form's run: it is put in the shared IN
 * clause first, under one key. A refusal does not end the function, because the form is freed and
 * the question about differences is still asked.
 */
#include "BoletosTituloReceber.h"

#include "HomologacaoBoleto.h"
#include "U_Rel_DivergenciaHomologacao.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace boleto {

ResultadoTituloReceber GerarBoletosTituloReceber(const std::vector<double>& titulos, TOperacaoBoleto operacao) {
    constexpr int kChaveTitulos = 10;
    Funcoes::LimpaClausulaIn(kChaveTitulos);
    for (double t : titulos) Funcoes::InsereClausulaIn(kChaveTitulos, core::Variant(t));
    // Only what this run's checks find is reported.
    ExcluirDivergenciasHomologacao();
    ResultadoTituloReceber r;
    {
        // Frees the form when the block is left, also when an exception that is not caught below
        // passes through.
        struct Libera {
            ~Libera() {
                if (F_eDocImpressaoBoleto) F_eDocImpressaoBoleto->free();
            }
        } libera;
        ui::application().createForm(F_eDocImpressaoBoleto);
        F_eDocImpressaoBoleto->ImpressaoBoletoPelaTelaTituloReceber = true;
        const bool envia = operacao != TOperacaoBoleto::opVisualizar;
        try {
            // An exception here leaves gerado at false, and the check for differences after the
            // block still runs.
            r.gerado = F_eDocImpressaoBoleto->GerarBoleto("M", envia ? "N" : "I", 0, core::Clock::today(), "", false,
                                                          envia, false);
        } catch (const core::Abort&) {
            // a step that showed its own message
        } catch (const core::Exception& e) {
            ui::messageDlg(e.what(), ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        }
    }
    r.divergencias = ExisteDivergenciaHomologacao();
    if (r.divergencias) {
        struct Libera {
            ~Libera() {
                if (F_Rel_DivergenciaHomologacao) F_Rel_DivergenciaHomologacao->free();
            }
        } libera;
        F_Rel_DivergenciaHomologacao = ui::make<TF_Rel_DivergenciaHomologacao>(&ui::application());
        F_Rel_DivergenciaHomologacao->Pr_ImprimeDivergenciaHomologacao();
    }
    return r;
}

} // namespace boleto
