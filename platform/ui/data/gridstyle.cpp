/*
 * Creates styles and style sheets in a repository and fills it with the standard look. The
 * repository keeps no separate lists: what it creates becomes its component, and the listing
 * methods filter the components by type. createStandardStyleSheets passes one counter through both
 * fills, so the style numbers run on from the plain sheet into the banded one.
 */
#include "ui/data/gridstyle.h"

namespace ui::data {

void Style::setFont(const Font& f) {
    // The hasFont_ test lets a first font through even when it equals the default one already in
    // font_.
    if (hasFont_ && f == font_) return;
    font_ = f;
    hasFont_ = true;
    changed(prop::Font);
}

Style* StyleRepository::createStyle(const std::string& name) {
    auto* s = new Style(this);
    if (!name.empty()) s->setName(name);
    return s;
}

std::vector<Style*> StyleRepository::styles() const {
    std::vector<Style*> out;
    for (Component* c : components())
        if (auto* s = dynamic_cast<Style*>(c)) out.push_back(s);
    return out;
}

// The cast also matches banded sheets, since their class derives from the plain one.
std::vector<GridTableViewStyleSheet*> StyleRepository::styleSheets() const {
    std::vector<GridTableViewStyleSheet*> out;
    for (Component* c : components())
        if (auto* s = dynamic_cast<GridTableViewStyleSheet*>(c)) out.push_back(s);
    return out;
}

namespace {

// Colours of the standard look (0x00BBGGRR values).
constexpr Color kEvenRows = 15593713;
constexpr Color kSelection = 6956042;
constexpr Color kFooter = 13160660;
constexpr Color kGroupByBox = 10841658;
constexpr Color kHeader = 12377822;

Font pixelFont(const char* name, int pixels) {
    Font f;
    f.name = name;
    // A negative height gives the size of the characters in pixels, which averageCharWidth also
    // relies on.
    f.setHeight(-pixels);
    return f;
}

// Fills a sheet from consecutive styles starting at `next`.
void fillSheet(StyleRepository& repo, ViewStyles& st, int& next, const Font& font, bool bandHeader) {
    // A text colour of clDefault is not set at all, so the element keeps its own.
    auto make = [&](Color color, Color text) {
        Style* s = repo.createStyle("cxStyle" + std::to_string(next++));
        s->setColor(color);
        if (text != clDefault) s->setTextColor(text);
        s->setFont(font);
        return s;
    };
    // The order of these calls fixes the names: in the first fill content is cxStyle1, header
    // cxStyle9 and preview cxStyle11. Inserting a call renumbers all the later styles.
    st.content = make(clWhite, clDefault);
    st.contentEven = make(kEvenRows, clDefault);
    st.contentOdd = make(clWhite, clDefault);
    st.inactive = make(kSelection, clWhite);
    st.selection = make(kSelection, clWhite);
    st.footer = make(kFooter, clDefault);
    st.group = make(clGray, kFooter);
    st.groupByBox = make(kGroupByBox, clWhite);
    st.header = make(kHeader, clDefault);
    st.indicator = make(kFooter, clDefault);
    st.preview = make(clWhite, kSelection);
    if (bandHeader) st.bandHeader = make(kFooter, clDefault);
}

} // namespace

StandardSheets createStandardStyleSheets(StyleRepository& repository) {
    StandardSheets out;
    // Numbering starts at 1 on each call, so a second call on the same repository asks for the
    // same names again.
    int next = 1;
    out.tableView = repository.createStyleSheet<GridTableViewStyleSheet>("Default");
    out.tableView->setCaption("Windows Standard");
    fillSheet(repository, out.tableView->styles(), next, pixelFont("Verdana", 11), false);
    out.bandedView = repository.createStyleSheet<GridBandedTableViewStyleSheet>("Default2");
    out.bandedView->setCaption("Windows Standard");
    fillSheet(repository, out.bandedView->styles(), next, pixelFont("Tahoma", 13), true);
    return out;
}

} // namespace ui::data
