#pragma once
// Unit U_SAT: the CF-e SAT client of the point of sale. A coupon becomes a
// CF-e through the SAT device behind the e-document gateway installed at its
// point of sale (SAT_IP, SAT_PORTA), which speaks the gateway's API under
// "/ManagerAPIWeb/nfce/". TSAT serves one coupon for one operation: it
// composes the CF-e as TX2 text, sends, queries, cancels and prints it, and
// records the outcome in VELTA_PDV.CUPOM.
//
// The queries run on the point-of-sale connection the caller hands over (the
// point-of-sale interface's), or on a connection of their own when none is
// given; the tcBDE coupon query runs on the module's connection. The shared
// worker TF_SAT lives while any TSAT uses it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "db/database.h"
#include "db/query.h"
#include "edoc/U_ClienteManagerEDoc.h"
#include "edoc/pos/U_PDV_tipos.h"
#include "ui/comctrls.h"

namespace SAT {

using ClienteEDoc::TRetornoManager;
using ClienteEDoc::TTipoConexao;

// The text with each accented letter of the table (lower and upper case:
// á ç é í ó ú à è ì ò ù â ê î ô û ã õ ë ü) replaced by its plain letter, and
// the ordinal signs º ª by "."; every other character kept.
std::string ReplaceCaracteres(std::string_view valor);

// The SAT has no record of the coupon.
class TRegistroNaoEncontrado : public core::Exception {
public:
    using core::Exception::Exception;
};

// What the point-of-sale interface asks of a SAT client.
class ClienteSAT {
public:
    virtual ~ClienteSAT() = default;
    virtual TRetornoManager enviarCFESat(int vExisteCST900, PDV::TNFCe& rCFe, const db::DataSet& q_Parametros,
                                         ui::ProgressLog* mmFita) = 0;
    virtual TRetornoManager ConsultarCFeSAT() = 0;
    virtual TRetornoManager CancelarCFESAT(const std::string& Chave_Acesso, const std::string& justificativa) = 0;
    virtual std::string ImprimirCFE(const std::string& chaveAcesso) = 0;
    // Why the print that follows an authorisation in enviarCFESat did not
    // happen ("" when it did): the CF-e stays authorised, the caller says so.
    virtual std::string falhaImpressao() const { return {}; }
};

// The hidden worker: the coupon, settings and tag queries and the character
// table. One instance is shared by the TSAT objects alive at a time.
class TF_SAT {
public:
    // `conexao`: the point-of-sale connection (nullptr: one of its own).
    explicit TF_SAT(db::Database* conexao);
    ~TF_SAT();
    TF_SAT(const TF_SAT&) = delete;
    TF_SAT& operator=(const TF_SAT&) = delete;

    db::Query Q_PDV_CUPOM, Q_PDV_CUPOM_DBE, Q_PARAMETRO_PDV, Q_TagsSAT, Q_TagsSatItem, Q_TagsRecebCupom;

    // The lines NAME=value of the current row, up to the column FIM; Null
    // columns skipped; values through ReplaceCaracteres, joined into one line
    // and trimmed.
    static void GerarTags(std::vector<std::string>& arquivo, const db::DataSet& Q_Tags);
    static std::string ReplaceCaracteres(std::string_view valor) { return SAT::ReplaceCaracteres(valor); }

    db::Database& conexao() { return *conexao_; }
    // A private folder of this worker under the temporary folder, with its trailing separator.
    std::string pastaTemporaria();
    void fechaConsultas();

private:
    std::unique_ptr<db::Database> propria_;
    db::Database* conexao_ = nullptr;
    std::string pasta_;
};

// The worker the TSAT objects share: made by the first, kept while any lives.
std::shared_ptr<TF_SAT> F_SAT(db::Database* conexao);

class TSAT : public ClienteSAT {
public:
    // The coupon with its point of sale's SAT settings (tcDBE on the
    // point-of-sale connection, tcBDE on the module's), checked in order.
    TSAT(double id_cupom, TTipoConexao tipoConexao, db::Database* conexaoPDV = nullptr);
    // Only a point of sale's SAT settings (address and port checked).
    struct SoPDV {
        double sequencialPDV = 0;
    };
    explicit TSAT(SoPDV pdv, db::Database* conexaoPDV = nullptr);
    ~TSAT() override;

    TRetornoManager enviarCFESat(int vExisteCST900, PDV::TNFCe& rCFe, const db::DataSet& q_Parametros,
                                 ui::ProgressLog* mmFita) override;
    TRetornoManager ConsultarCFeSAT() override;
    TRetornoManager CancelarCFESAT(const std::string& Chave_Acesso, const std::string& justificativa) override;
    // A print the spooler did not take, or a file that is not a PDF, raises
    // naming the file.
    std::string ImprimirCFE(const std::string& chaveAcesso) override;
    std::string falhaImpressao() const override { return FFalhaImpressao; }
    void GerarTX2Sat(int vExisteCST900, PDV::TNFCe& rCFe, const db::DataSet& q_Parametros, ui::ProgressLog* mmFita);
    void AtualizarSituacaoCupom(const std::string& situacao);

    const std::string& descricao() const { return FDescricao; }
    const std::string& chave() const { return FChave; }
    const std::string& numeroCupom() const { return FNumeroCupom; }
    const std::string& protocolo() const { return FProtocolo; }
    const std::string& delimitador() const { return FDelimitador; }
    const std::string& Stat() const { return FStat; }
    const std::string& NomeImpressora() const { return FNomeImpressora; }
    const std::string& Serie() const { return FSerie; }
    TF_SAT& form() { return *form_; }
    ClienteEDoc::ClienteManagerEDoc& cliente() { return *cliente_; }

    // The downloaded PDF is handed to the print spooler by this
    // (Funcoes::ImprimeArquivo unless a test replaces it).
    std::function<bool(const std::string&)> imprimeArquivo;

private:
    void configura(const db::DataSet& linha);
    void excecao(const std::string& retorno) const;
    std::vector<std::string> separa(const std::string& retorno, int maximo) const;

    std::string FPortaSat, FIpSat, FSerie;
    double FSequencialPDV = 0;
    std::string FIdCupom, FDelimitador, FDescricao, FChave, FNumeroCupom, FProtocolo, FStat, FNumeroCupomConsulta,
        FNomeImpressora, FFormaImpressao, FDataEmissao, FHoraEmissao, FFalhaImpressao;
    std::shared_ptr<TF_SAT> form_;
    std::unique_ptr<ClienteEDoc::ClienteManagerEDoc> cliente_;
};

} // namespace SAT
