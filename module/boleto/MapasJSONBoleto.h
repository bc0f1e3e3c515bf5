#pragma once
// The field maps of the bank-slip registration service: which dataset column
// feeds which JSON member and how its value is written. The five lists are
// built when the module loads and freed when it unloads; a row becomes one
// JSON object by one of them.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace db {
class DataSet;
}

enum class TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

// One map entry: the dataset column (may be empty), the JSON member (may be
// empty) and how the value is written.
class TDeDadosParaJSON {
public:
    TDeDadosParaJSON(std::string ANomeColunaDataSet, std::string ANomeColunaAPI, TJSONTipoCampo ATipoDoCampoJSon)
        : FNomeColunaDataSet(std::move(ANomeColunaDataSet)), FNomeColunaAPI(std::move(ANomeColunaAPI)),
          FTipoDoCampoJSON(ATipoDoCampoJSon) {}
    const std::string& NomeColunaDataSet() const { return FNomeColunaDataSet; }
    const std::string& NomeColunaAPI() const { return FNomeColunaAPI; }
    TJSONTipoCampo TipoDoCampoJSON() const { return FTipoDoCampoJSON; }
    void SetNomeColunaDataSet(std::string v) { FNomeColunaDataSet = std::move(v); }
    void SetNomeColunaAPI(std::string v) { FNomeColunaAPI = std::move(v); }
    void SetTipoDoCampoJSON(TJSONTipoCampo v) { FTipoDoCampoJSON = v; }

private:
    std::string FNomeColunaDataSet;
    std::string FNomeColunaAPI;
    TJSONTipoCampo FTipoDoCampoJSON;
};

namespace boleto {

// A text list whose items own their entry, in the order added.
class ListaMapas {
public:
    void Adiciona(std::string chave, std::unique_ptr<TDeDadosParaJSON> entrada) {
        itens_.emplace_back(std::move(chave), std::move(entrada));
    }
    std::size_t Quantidade() const { return itens_.size(); }
    const std::string& Chave(std::size_t i) const { return itens_[i].first; }
    const TDeDadosParaJSON& Entrada(std::size_t i) const { return *itens_[i].second; }
    // The first entry whose key equals `chave` (ignoring case); null when none.
    const TDeDadosParaJSON* PelaChave(const std::string& chave) const;
    // Frees each entry (a failure on one does not stop the others), then the items.
    void Libera();

private:
    std::vector<std::pair<std::string, std::unique_ptr<TDeDadosParaJSON>>> itens_;
};

// Builds the five lists (the module's start-up) and frees them (its end).
void CriaMapasPlugBoleto();
void LiberaMapasPlugBoleto();
// 1: the title fields of a registration body; 2: the print request; 3 to 5:
// the payee, account and agreement keys. Empty before CriaMapasPlugBoleto.
const ListaMapas& MapaTituloPlugBoleto();
const ListaMapas& MapaImpressaoPlugBoleto();
const ListaMapas& MapaCedentePlugBoleto();
const ListaMapas& MapaContaPlugBoleto();
const ListaMapas& MapaConvenioPlugBoleto();

// The dataset's current row as members of `objeto`, one per entry in list order.
void LinhaParaJSON(const ListaMapas& mapa, const db::DataSet& linha, nlohmann::ordered_json& objeto);

} // namespace boleto
