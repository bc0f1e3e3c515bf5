#pragma once
// What the e-document screen calls of the bank-slip subsystem: the slip form
// of one run and the routines of the slip-registration service. The screen
// builds its defaults over the module's bank-slip form; a test replaces them
// with recording ones.
#include <functional>
#include <memory>
#include <string>

#include "boleto/U_EdocImpressaoBoleto.h"
#include "db/dataset.h"
#include "ui/comctrls.h"

class TF_eDoc;

// The slip form of one run (created, used and released by one call).
class FormularioBoletoEDoc {
public:
    virtual ~FormularioBoletoEDoc() = default;
    // Produces the slips of the outgoing notes of key 9; false when the run failed.
    virtual bool GerenciarGeracaoBoleto(TOperacaoBoleto operacao, bool enviar, bool somenteLinhaDigitavel) = 0;
    // Shows the duplicata report of the outgoing notes of key 8 (nothing when it has no rows).
    virtual void visualizarDuplicatas() = 0;
};

struct RotinasBoletoEDoc {
    // The form with its company and its "send only when not generated yet" switch.
    std::function<std::unique_ptr<FormularioBoletoEDoc>(double empresa, int enviaApenasSeNaoExistir)> criarFormulario;
    // The slip-registration service: register the titles, print each, print the batch.
    std::function<void(db::DataSet& titulos, db::DataSet& observacoes, ui::ProgressLog& log)> registrarBoletos;
    std::function<void(db::DataSet& titulos, const std::string& origem, const std::string& chamador)> imprimirBoleto;
    std::function<void(db::DataSet& titulos, const std::string& acao)> imprimirBoletosLote;
    // The homologation of an account's slip settings (warning when `avisar`).
    std::function<bool(const std::string& conta, bool avisar, double especie, double contaCorrente)> boletoHomologado;
    // The named duplicata print routines; the module registers none.
    using RotinaImpressaoExterna = void (*)(TF_eDoc&);
    static RotinaImpressaoExterna rotinaImpressaoExterna(const std::string& nome);
};
