/*
 * Turns a dataset row into the members of a JSON object, driven by lists that pair a column with a
 * member name and a value type. Five such lists live in one static holder: CriaMapasPlugBoleto
 * fills them, LiberaMapasPlugBoleto empties them, and the accessors hand out references to those
 * same lists. LinhaParaJSON walks a list in order, looks up the column in the row, and writes
 * either the converted value or a default for the type when the column is absent. The lists must
 * therefore be built before a row is converted, and entries taken from them must not be kept past
 * their release. No locking guards the shared lists.
 */
#include "MapasJSONBoleto.h"

#include <cmath>

#include "core/datetime.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/dataset.h"
#include "db/field.h"

namespace boleto {

namespace {

struct Mapas {
    ListaMapas titulo, impressao, cedente, conta, convenio;
};
// The holder is created on first use and lasts until the program ends, so references to its lists
// stay valid; releasing the maps empties the lists but keeps the list objects.
Mapas& mapas() {
    static Mapas m;
    return m;
}

// The column doubles as the list key, which is what lets PelaChave find an entry by the name of a
// dataset field. Entries without a column get an empty key, and several of them may share it.
void entrada(ListaMapas& l, const char* coluna, const char* api, TJSONTipoCampo tipo) {
    l.Adiciona(coluna, std::make_unique<TDeDadosParaJSON>(coluna, api, tipo));
}
// The name is stored only as the key; column and member stay empty. These entries record a name
// and its type and carry no row mapping.
void chave(ListaMapas& l, const char* nome, TJSONTipoCampo tipo) {
    l.Adiciona(nome, std::make_unique<TDeDadosParaJSON>("", "", tipo));
}

// Every "Á" (C3 81) becomes "A".
std::string semAAgudoMaiusculo(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The casts matter because plain char may be signed, and a negative value would not equal
        // 0xC3. The bound check lets a final lone C3 byte be copied as it is. Lowercase "á" is C3
        // A1 and does not match, so "ÁGUA á" becomes "AGUA á".
        if (static_cast<unsigned char>(s[i]) == 0xC3 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x81) {
            r.push_back('A');
            // Skips the second byte of the pair; otherwise a stray 81 would follow the "A" and
            // break the UTF-8 text.
            ++i;
        } else {
            r.push_back(s[i]);
        }
    }
    return r;
}

// Finds the field by its upper-cased name, so a mixed-case entry such as "SacadoTelefone" can
// match a column SACADOTELEFONE. An empty name yields null at once, which sends the entry to its
// default value.
const db::Field* campo(const db::DataSet& d, const std::string& nome) {
    if (nome.empty()) return nullptr;
    return d.findField(core::upper(nome));
}

} // namespace

// A linear search in insertion order: with duplicate keys the earliest entry wins. The returned
// pointer belongs to the list and dies with Libera.
const TDeDadosParaJSON* ListaMapas::PelaChave(const std::string& chave) const {
    const std::string procurada = core::upper(chave);
    for (const auto& [k, e] : itens_)
        if (core::upper(k) == procurada) return e.get();
    return nullptr;
}

void ListaMapas::Libera() {
    for (auto& item : itens_) {
        try {
            item.second.reset();
        } catch (...) {
        }
    }
    // Removes the pairs whose entries were just released, so Quantidade drops to 0 and no index
    // leads to a null entry. A second call finds nothing to do.
    itens_.clear();
}

void CriaMapasPlugBoleto() {
    Mapas& m = mapas();
    // Starts from empty lists, so a repeated call rebuilds them: the title list stays at 58
    // entries instead of growing to 116.
    LiberaMapasPlugBoleto();
    using T = TJSONTipoCampo;
    // Row order here is the order of the members in the JSON object. An empty column means the
    // member is sent with the default of its type, which for these strings is "". Dates are mapped
    // as strings too, so they go out as the field's display text.
    const std::pair<const char*, const char*> titulo[] = {
        {"LOCAL_PAGAMENTO", "TituloLocalPagamento"},
        {"CONTA_CORRENTE_DEFAULT", "CedenteContaNumero"},
        {"DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV"},
        {"ID_ESPECIE_COBRANCA", "CedenteConvenioNumero"},
        {"CODIGO_BANCO", "CedenteContaCodigoBanco"},
        {"CNPJ_CLIENTE", "SacadoCPFCNPJ"},
        {"EMAIL_FINANCEIRO", "SacadoEmail"},
        {"ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero"},
        {"BAIRRO", "SacadoEnderecoBairro"},
        {"CEP", "SacadoEnderecoCep"},
        {"CIDADE", "SacadoEnderecoCidade"},
        {"COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento"},
        {"ENDERECO", "SacadoEnderecoLogradouro"},
        {"SacadoEnderecoPais", "SacadoEnderecoPais"},
        {"UF", "SacadoEnderecoUf"},
        {"NOME_CLIENTE", "SacadoNome"},
        {"SacadoTelefone", "SacadoTelefone"},
        {"SacadoCelular", "SacadoCelular"},
        {"DATA_EMISSAO", "TituloDataEmissao"},
        {"DATA_VENCIMENTO", "TituloDataVencimento"},
        {"NUMERO_TITULO_BANCO", "TituloNossoNumero"},
        {"NUMERO_TITULO", "TituloNumeroDocumento"},
        {"VALOR", "TituloValor"},
        {"ACEITE_COBRANCA", "TituloAceite"},
        {"TituloDocEspecie", "TituloDocEspecie"},
        {"", "TituloCodDesconto"},
        {"DATA_DESCONTO", "TituloDataDesconto"},
        {"DESCONTO", "TituloValorDescontoTaxa"},
        {"", "TituloCodDesconto2"},
        {"", "TituloDataDesconto2"},
        {"", "TituloValorDescontoTaxa2"},
        {"", "TituloCodigoJuros"},
        {"", "TituloDataJuros"},
        {"", "TituloValorJuros"},
        {"TituloCodigoMulta", "TituloCodigoMulta"},
        {"TituloDataMulta", "TituloDataMulta"},
        {"MULTA", "TituloValorMultaTaxa"},
        {"TituloCodProtesto", "TituloCodProtesto"},
        {"DIAS_PROTESTO", "TituloPrazoProtesto"},
        {"", "TituloCodBaixaDevolucao"},
        {"", "TituloPrazoBaixa"},
        {"", "TituloSacadorAvalista"},
        {"", "TituloSacadorAvalistaEndereco"},
        {"", "TituloSacadorAvalistaCidade"},
        {"", "TituloSacadorAvalistaCEP"},
        {"", "TituloSacadorAvalistaUF"},
        {"", "TituloInscricaoSacadorAvalista"},
        {"", "TituloEmissaoBoleto"},
        {"", "TituloCategoria"},
        {"", "TituloPostagemBoleto"},
        {"", "TituloCodEmissaoBloqueto"},
        {"", "TituloOutrosAcrescimos"},
        {"", "TituloInformacoesAdicionais"},
        {"", "TituloInstrucoes"},
        {"", "TituloParcela"},
        {"", "TituloVariacaoCarteira"},
        {"", "TituloCodigoReferencia"},
        {"", "TituloTipoCobranca"},
    };
    // TituloValor is the one title member formatted as money. The conversion to std::string makes
    // this a comparison of text; comparing the raw pointers would compare addresses.
    for (const auto& [coluna, api] : titulo)
        entrada(m.titulo, coluna, api, std::string(api) == "TituloValor" ? T::tpMoney : T::tpString);
    // An integer, so a row without this column yields the number 0 and not an empty string.
    entrada(m.impressao, "TIPO_IMPRESSAO_PLUGBOLETO", "TipoImpressao", T::tpInteger);
    for (const char* k : {"CedenteRazaoSocial", "CedenteNomeFantasia", "CedenteCPFCNPJ", "CedenteEnderecoLogradouro",
                          "CedenteEnderecoNumero", "CedenteEnderecoComplemento", "CedenteEnderecoBairro",
                          "CedenteEnderecoCEP", "CedenteEnderecoCidadeIBGE", "CedenteTelefone", "CedenteEmail"})
        chave(m.cedente, k, T::tpString);
    for (const char* k : {"ContaCodigoBanco", "ContaAgencia", "ContaAgenciaDV", "ContaNumero", "ContaNumeroDV",
                          "ContaTipo", "ContaCodigoBeneficiario", "ContaCodigoEmpresa"})
        chave(m.conta, k, T::tpString);
    chave(m.conta, "ContaValidacaoAtiva", T::tpBoolean);
    chave(m.conta, "ContaImpressaoAtualizada", T::tpBoolean);
    // Types vary from key to key here, so they are paired with the names instead of being fixed
    // for the whole loop.
    const std::pair<const char*, TJSONTipoCampo> convenio[] = {
        {"ConvenioNumero", T::tpString},        {"ConvenioDescricao", T::tpString},
        {"ConvenioCarteira", T::tpString},      {"ConvenioEspecie", T::tpString},
        {"ConvenioPadraoCNAB", T::tpString},    {"ConvenioReiniciarDiariamente", T::tpBoolean},
        {"ConvenioNumeroRemessa", T::tpString}, {"ConvenioUtilizaVan", T::tpBoolean},
        {"Conta", T::tpInteger},                {"ConvenioDensidaDeRemessa", T::tpInteger},
        {"ConvenioApiId", T::tpString},         {"ConvenioApiKey", T::tpString},
        {"ConvenioApiSecret", T::tpString},     {"ConvenioEstacao", T::tpString},
        {"ConvenioNossoNumeroBanco", T::tpBoolean}};
    for (const auto& [k, t] : convenio) chave(m.convenio, k, t);
}

void LiberaMapasPlugBoleto() {
    Mapas& m = mapas();
    for (ListaMapas* l : {&m.titulo, &m.impressao, &m.cedente, &m.conta, &m.convenio}) l->Libera();
}

const ListaMapas& MapaTituloPlugBoleto() { return mapas().titulo; }
const ListaMapas& MapaImpressaoPlugBoleto() { return mapas().impressao; }
const ListaMapas& MapaCedentePlugBoleto() { return mapas().cedente; }
const ListaMapas& MapaContaPlugBoleto() { return mapas().conta; }
const ListaMapas& MapaConvenioPlugBoleto() { return mapas().convenio; }

// Adds to the given object: a member already there under the same name is overwritten, others
// stay. The row is read where the dataset currently stands, and moving it is left to the caller.
void LinhaParaJSON(const ListaMapas& mapa, const db::DataSet& linha, nlohmann::ordered_json& objeto) {
    using T = TJSONTipoCampo;
    for (std::size_t i = 0; i < mapa.Quantidade(); ++i) {
        const TDeDadosParaJSON& e = mapa.Entrada(i);
        const db::Field* f = campo(linha, e.NomeColunaDataSet());
        // Absent columns are handled apart from null ones, as there is no field to ask for a
        // value. The default depends on the entry's type alone.
        if (!f) {
            switch (e.TipoDoCampoJSON()) {
            case T::tpString: objeto[e.NomeColunaAPI()] = ""; break;
            case T::tpBoolean: objeto[e.NomeColunaAPI()] = false; break;
            case T::tpDate:
            case T::tpDateTime: objeto[e.NomeColunaAPI()] = nullptr; break;
            // Covers numeric, integer and money. A missing money column thus gives the number 0,
            // whereas a present one gives formatted text.
            default: objeto[e.NomeColunaAPI()] = 0; break;
            }
            continue;
        }
        // The entry is looked up again by the field's own name, so if two entries name the same
        // column, the first one's member and type apply. The current entry is the fallback for a
        // key that differs from its column.
        const TDeDadosParaJSON* item = mapa.PelaChave(f->fieldName());
        if (!item) item = &e;
        const std::string& membro = item->NomeColunaAPI();
        const bool flutuante = f->dataType() == db::FieldType::Float;
        const bool inteiro = f->dataType() == db::FieldType::Integer || f->dataType() == db::FieldType::LargeInt;
        switch (item->TipoDoCampoJSON()) {
        // Null becomes "" without asking for the display text.
        case T::tpString: objeto[membro] = semAAgudoMaiusculo(f->isNull() ? std::string() : f->displayText()); break;
        case T::tpNumeric:
            // A Float column is written as its display text, so 12.5 can appear as "12,5"; an
            // integer column is written as a JSON number, with null as 0.
            if (flutuante) objeto[membro] = f->displayText();
            else if (inteiro) objeto[membro] = f->isNull() ? 0LL : static_cast<long long>(f->asFloat());
            break;
        // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3. Reading through
        // asFloat also accepts a whole number held in a Float column.
        case T::tpInteger: objeto[membro] = f->isNull() ? 0LL : std::llround(f->asFloat()); break;
        case T::tpBoolean: objeto[membro] = !f->isNull() && f->asBoolean(); break;
        case T::tpDate:
            // Blank display text counts as no date and gives a JSON null, so the date value is not
            // read for a null field.
            if (core::trim(f->displayText()).empty()) objeto[membro] = nullptr;
            else objeto[membro] = core::formatDateTime("dd-mm-yyyy", f->asDateTime());
            break;
        // The quoted T in the mask is copied literally, and nn stands for minutes: 09:30:15 on 10
        // February 2025 gives "10-02-2025T09:30:15.000".
        case T::tpDateTime:
            if (core::trim(f->displayText()).empty()) objeto[membro] = nullptr;
            else objeto[membro] = core::formatDateTime("dd-mm-yyyy\"T\"hh:nn:ss.zzz", f->asDateTime());
            break;
        case T::tpMoney:
            // The result is a string with grouping and two decimals, not a JSON number: 1234.5
            // gives "1.234,50" under the test's separators, and null is formatted as zero.
            if (flutuante) objeto[membro] = core::formatFloat("#,##0.00", f->isNull() ? 0.0 : f->asFloat());
            break;
        }
    }
}

} // namespace boleto
