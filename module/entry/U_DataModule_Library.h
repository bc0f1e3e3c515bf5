#pragma once
// TDataModule_Library: the module's data module. It holds the one database
// connection of the module (Database1, "Data_Base"), the three-language
// dispatcher, the grid localizer, the shared image lists and the grid styles
// (the "Windows Standard" sheets Default and Default2).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "ui/comctrls.h"
#include "ui/form.h"
#include "ui/graphics.h"
#include "ui/data/gridstyle.h"
#include "ui/language.h"

// The grid toolkit's texts, read from "traducaodevexpress.ini" beside the host
// program: one "key=value" line per text ("#" or ";" starts a comment, blank
// lines are skipped, a "[section]" line names the language of the lines below
// it). Until it is activated the toolkit keeps its own texts.
class TcxLocalizer : public ui::Component {
    VELTA_UI_CLASS("TcxLocalizer", ui::Component)
public:
    explicit TcxLocalizer(ui::Component* AOwner = nullptr) : ui::Component(AOwner) {}

    // Reads the file; throws core::Exception when it cannot be read.
    void LoadFromFile(const std::string& path);
    // Languages found in the file, in order (a file without sections has one).
    int LanguageCount() const { return static_cast<int>(languages_.size()); }
    const std::string& FileName() const { return fileName_; }
    // 0: the toolkit's own texts; 1 and up: the file's languages in order.
    int LanguageIndex() const { return languageIndex_; }
    void SetLanguageIndex(int index) { languageIndex_ = index; }
    bool Active() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    // The text of a key in the chosen language; `fallback` when the localizer is
    // not active or has no such text.
    std::string Text(const std::string& key, const std::string& fallback = {}) const;

private:
    struct Language {
        std::string name;
        std::map<std::string, std::string> texts;
    };
    std::vector<Language> languages_;
    std::string fileName_;
    int languageIndex_ = 0;
    bool active_ = false;
};

class TDataModule_Library : public ui::DataModule {
    VELTA_UI_CLASS("TDataModule_Library", ui::DataModule)
public:
    explicit TDataModule_Library(ui::Component* AOwner = nullptr);
    ~TDataModule_Library() override;

    std::unique_ptr<db::Database> Database1;
    ui::LangDispatcher* siLangDispatcher_Main = nullptr;
    TcxLocalizer* cxLocalizer = nullptr;
    ui::ImageList* imageListVeiculos = nullptr;
    ui::ImageList* ImageListCheckListVeiculos = nullptr;
    ui::ImageList* ImageListPneus = nullptr;
    ui::data::StyleRepository* Main_StyleRepository = nullptr;
    ui::data::GridTableViewStyleSheet* Default = nullptr;           // plain table views
    ui::data::GridBandedTableViewStyleSheet* Default2 = nullptr;    // banded table views

    // Runs when Database1 opens a connection of its own (never when it adopts
    // the host's session): the application role, the national settings and the
    // session company.
    void Database1AfterConnect(db::Database& Sender);
    // Loads the grid localizer from "traducaodevexpress.ini" beside the host
    // program, when that file exists.
    void DataModuleCreate(ui::Component* Sender);
    // Sets the session company of the database package.
    void SetEmpresa(double codigo_empresa);

    // The driver settings of the connection as designed.
    static std::vector<std::string> ParametrosProjeto();
};

// "SET ROLE VELTA_USER IDENTIFIED BY <password>", the password written so that
// it cannot change the statement: as it stands when it is a plain word, as
// Oracle's quoted password otherwise. A password holding a double quote or a
// control character is refused (core::Exception, without the password).
std::string ComandoSetRole(const std::string& senha);

extern TDataModule_Library* DataModule_Library;
