/*
 * Builds the module's connection, language, image and style objects, and prepares each database
 * session the module opens for itself. The constructor only creates and wires: the session steps
 * wait in afterConnect until Database1 opens, and the grid texts load when OnCreate fires. Those
 * steps and SetEmpresa go through executa, which reaches the connection by its name "Data_Base".
 * The language dispatcher is also registered in Funcoes, so the destructor has to withdraw it.
 */
#include "U_DataModule_Library.h"

#include <cctype>
#include <filesystem>
#include <optional>
#include <fstream>

#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/query.h"
#include "framework/ConexaoPropria.h"
#include "integrations/U_Rastreabilidade.h"
#include "routines/Funcoes.h"
#include "ui/application.h"

TDataModule_Library* DataModule_Library = nullptr;

// ---- Grid localizer -------------------------------------------------------------------

void TcxLocalizer::LoadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw core::Exception("Não foi possível ler o arquivo " + path);
    // Lines are gathered in a local list and languages_ is replaced only at the end, so a file
    // that cannot be opened leaves the earlier texts in place.
    std::vector<Language> lidos;
    std::string linha;
    bool primeira = true;
    while (std::getline(in, linha)) {
        // With the mark left in, a first line "[Portuguese]" would not begin with '[' and its
        // section would be lost.
        if (primeira && linha.rfind("\xEF\xBB\xBF", 0) == 0) linha.erase(0, 3);   // UTF-8 mark
        primeira = false;
        const std::string t = core::trim(linha);
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        // A lone "[" fails the test on the last character, so t has at least two characters and
        // size() - 2 cannot wrap.
        if (t.front() == '[' && t.back() == ']') {
            lidos.push_back({core::trim(t.substr(1, t.size() - 2)), {}});
            continue;
        }
        // Only the first '=' splits: "a=b=c" gives key "a" and text "b=c".
        const std::size_t igual = t.find('=');
        if (igual == std::string::npos) continue;
        // Texts above the first section go to an unnamed language, which then takes index 1 and
        // moves the first named one to 2.
        if (lidos.empty()) lidos.push_back({"", {}});
        lidos.back().texts[core::trim(t.substr(0, igual))] = core::trim(t.substr(igual + 1));
    }
    languages_ = std::move(lidos);
    fileName_ = path;
}

std::string TcxLocalizer::Text(const std::string& key, const std::string& fallback) const {
    // The index counts from 1: with two languages, 2 reads languages_[1] and 3 gives the fallback.
    // SetLanguageIndex does no check, so the range is guarded here.
    if (!active_ || languageIndex_ < 1 || languageIndex_ > LanguageCount()) return fallback;
    const auto& textos = languages_[static_cast<std::size_t>(languageIndex_ - 1)].texts;
    auto it = textos.find(key);
    return it == textos.end() ? fallback : it->second;
}

namespace {

ui::ImageList* listaImagens(ui::Component* dono, const char* nome, int largura, int altura) {
    auto* l = new ui::ImageList(dono);
    l->setName(nome);
    l->setWidth(largura);
    l->setHeight(altura);
    l->setTransparentDrawing(true);
    return l;
}

// Runs a statement on a query of its own; a database error reaches the caller
// with its code and text, without the engine's technical detail.
void executa(const std::string& sql, double* empresa = nullptr) {
    db::Query q;
    q.setDatabaseName("Data_Base");
    q.sql().add(sql);
    if (empresa) q.paramByName("empresa").setAsFloat(*empresa);
    try {
        q.execSQL();
    } catch (const core::DatabaseError& e) {
        // The code is kept so callers can still tell errors apart; the text is filtered because
        // the SET ROLE statement carries the password.
        throw core::DatabaseError(e.code(), Funcoes::OcultaSegredos(e.what()));
    }
}

} // namespace

std::string ComandoSetRole(const std::string& senha) { return framework::ComandoSetRole(senha); }

// ---- Data module -----------------------------------------------------------------------

std::vector<std::string> TDataModule_Library::ParametrosProjeto() {
    // "DEFAULT COMPANY" is read back by Database1AfterConnect to choose the session company.
    return {"NET PROTOCOL=TNS",       "OPEN MODE=READ/WRITE",
            "SCHEMA CACHE SIZE=8",    "LANGDRIVER=BLLT1PT0",
            "SQLQRYMODE=SERVER",      "SQLPASSTHRU MODE=SHARED AUTOCOMMIT",
            "SCHEMA CACHE TIME=-1",   "MAX ROWS=-1",
            "BATCH COUNT=200",        "ENABLE SCHEMA CACHE=FALSE",
            "ENABLE BCD=FALSE",       "ENABLE INTEGERS=FALSE",
            "LIST SYNONYMS=NONE",     "ROWSET SIZE=20",
            "BLOBS TO CACHE=6144",    "BLOB SIZE=8192",
            "DEFAULT COMPANY=1"};
}

TDataModule_Library::TDataModule_Library(ui::Component* AOwner) : ui::DataModule(AOwner) {
    setName("DataModule_Library");

    Database1 = std::make_unique<db::Database>("Data_Base");
    Database1->setName("Database1");
    Database1->setDriverName("ORACLE");
    Database1->setLoginPrompt(false);
    Database1->setParams(ParametrosProjeto());
    Database1->afterConnect = [this](db::Database& d) { Database1AfterConnect(d); };

    siLangDispatcher_Main = new ui::LangDispatcher(this);
    siLangDispatcher_Main->setName("siLangDispatcher_Main");
    siLangDispatcher_Main->setActiveLanguage(1);
    Funcoes::DefineDispatcherIdiomas(siLangDispatcher_Main);
    // The traceability export of the NF-e send, through the service's client library.
    rastreabilidade::InstalarRastreabilidade();

    cxLocalizer = new TcxLocalizer(this);
    cxLocalizer->setName("cxLocalizer");

    imageListVeiculos = listaImagens(this, "imageListVeiculos", 256, 150);
    ImageListCheckListVeiculos = listaImagens(this, "ImageListCheckListVeiculos", 256, 150);
    ImageListPneus = listaImagens(this, "ImageListPneus", 48, 70);

    Main_StyleRepository = new ui::data::StyleRepository(this);
    Main_StyleRepository->setName("Main_StyleRepository");
    const ui::data::StandardSheets folhas = ui::data::createStandardStyleSheets(*Main_StyleRepository);
    Default = folhas.tableView;
    Default2 = folhas.bandedView;

    OnCreate = [this](ui::Component* s) { DataModuleCreate(s); };
}

TDataModule_Library::~TDataModule_Library() {
    // The pointer is compared first so that a dispatcher registered by another object is not
    // cleared.
    if (Funcoes::DispatcherIdiomas() == siLangDispatcher_Main) Funcoes::DefineDispatcherIdiomas(nullptr);
    rastreabilidade::RemoverRastreabilidade();
    if (Database1) Database1->close();
}

void TDataModule_Library::DataModuleCreate(ui::Component*) {
    const std::filesystem::path arquivo =
        std::filesystem::path(ui::application().exeFolder()) / "traducaodevexpress.ini";
    std::error_code ec;
    // The error_code overload does not throw; a missing file simply leaves the localizer inactive.
    if (!std::filesystem::is_regular_file(arquivo, ec)) return;
    // Activation comes last, so a failed read throws before the localizer starts answering.
    cxLocalizer->LoadFromFile(arquivo.string());
    cxLocalizer->SetLanguageIndex(1);
    cxLocalizer->SetActive(true);
}

void TDataModule_Library::Database1AfterConnect(db::Database& Sender) {
    const std::optional<std::string> senha = Funcoes::SenhaPapelAplicacao();
    if (!senha)
        throw core::Exception("A senha do papel VELTA_USER não está configurada: defina "
                              "VELTA_NOTASENTRADA_ROLE_PASSWORD ou role_password no arquivo de configuração do "
                              "módulo.");
    // The role comes first so that the package calls below run with its privileges.
    executa(ComandoSetRole(*senha));
    executa("BEGIN VELTA.SET_NLS_PARAMETERS; END;");
    // "7" gives 7.0; text that is no number, such as "abc", gives company 1.
    double empresa = core::tryStrToFloat(core::trim(Sender.paramValue("DEFAULT COMPANY"))).value_or(1.0);
    executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:empresa); END;", &empresa);
}

void TDataModule_Library::SetEmpresa(double codigo_empresa) {
    // The "DEFAULT COMPANY" setting is not changed, so a later reconnection starts again from the
    // configured company.
    executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:empresa); END;", &codigo_empresa);
}
