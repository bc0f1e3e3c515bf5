#pragma once
// The grid toolkit's styles: a repository of named styles (background colour,
// text colour, font) and style sheets that give a table view one style per
// element (content, even and odd rows, selection, footer, header, ...).
#include <string>
#include <vector>

#include "ui/component.h"
#include "ui/graphics.h"

namespace ui::data {

class Style : public Component {
    VELTA_UI_CLASS("TcxStyle", Component)
public:
    explicit Style(Component* owner = nullptr) : Component(owner) {}
    // Unassigned values leave the element's own (clDefault / no font).
    Color color() const { return color_; }
    void setColor(Color c) { assign(color_, c, prop::Color); }
    Color textColor() const { return textColor_; }
    void setTextColor(Color c) { assign(textColor_, c, prop::TextColor); }
    bool hasFont() const { return hasFont_; }
    const Font& font() const { return font_; }
    void setFont(const Font& f);

private:
    Color color_ = clDefault;
    Color textColor_ = clDefault;
    Font font_;
    bool hasFont_ = false;
};

// The elements of a table view that take a style.
struct ViewStyles {
    Ptr<Style> content, contentEven, contentOdd, inactive, selection, footer, group, groupByBox, header,
        indicator, preview, bandHeader;
};

class GridTableViewStyleSheet : public Component {
    VELTA_UI_CLASS("TcxGridTableViewStyleSheet", Component)
public:
    explicit GridTableViewStyleSheet(Component* owner = nullptr) : Component(owner) {}
    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& c) { assign(caption_, c, prop::Caption); }
    ViewStyles& styles() { return styles_; }
    const ViewStyles& styles() const { return styles_; }

private:
    std::string caption_;
    ViewStyles styles_;
};

class GridBandedTableViewStyleSheet : public GridTableViewStyleSheet {
    VELTA_UI_CLASS("TcxGridBandedTableViewStyleSheet", GridTableViewStyleSheet)
public:
    explicit GridBandedTableViewStyleSheet(Component* owner = nullptr) : GridTableViewStyleSheet(owner) {}
};

// Holds the styles and sheets it creates (they are its components).
class StyleRepository : public Component {
    VELTA_UI_CLASS("TcxStyleRepository", Component)
public:
    explicit StyleRepository(Component* owner = nullptr) : Component(owner) {}
    Style* createStyle(const std::string& name);
    template <class Sheet = GridTableViewStyleSheet>
    Sheet* createStyleSheet(const std::string& name) {
        auto* s = new Sheet(this);
        if (!name.empty()) s->setName(name);
        return s;
    }
    std::vector<Style*> styles() const;
    std::vector<GridTableViewStyleSheet*> styleSheets() const;
    Style* findStyle(const std::string& name) const { return find<Style>(name); }
    GridTableViewStyleSheet* findStyleSheet(const std::string& name) const {
        return find<GridTableViewStyleSheet>(name);
    }
};

// The "Windows Standard" look shared by the screens' grids: 23 styles
// ("cxStyle1" ... "cxStyle23") and the sheets "Default" (plain table views,
// the first eleven styles in 11-pixel Verdana) and "Default2" (banded views,
// the other twelve in 13-pixel Tahoma, with the band header).
struct StandardSheets {
    GridTableViewStyleSheet* tableView = nullptr;
    GridBandedTableViewStyleSheet* bandedView = nullptr;
};
StandardSheets createStandardStyleSheets(StyleRepository& repository);

} // namespace ui::data
