#pragma once
// The grid toolkit: a grid control showing one view, table views and banded
// table views bound to a data source, their columns (caption, header
// alignment, field, width, visibility, sort order, grouping, check-box
// columns), footer summaries, styles, a custom-draw hook per cell, best fit.
//
// A view keeps its own copy of the dataset's rows (its records, in dataset
// order) and orders them by its sorted and grouped columns without moving the
// dataset. The focused record follows the dataset's current row.
//
// Rows of a view are display rows, counted from 0: group rows and the data
// rows of expanded groups (every record when nothing is grouped).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/variant.h"
#include "db/datasource.h"
#include "ui/control.h"
#include "ui/data/canvas.h"
#include "ui/data/gridstyle.h"
#include "ui/event.h"

namespace ui::data {

class GridDBTableView;
struct CellInfo;

enum class SortOrder { None, Ascending, Descending };
enum class SummaryKind { None, Sum, Min, Max, Count, Average };

// How a column shows and edits its values.
struct ColumnProperties {
    enum class Kind { Text, CheckBox };
    Kind kind = Kind::Text;
    // Check boxes: the values ticked and unticked stand for.
    core::Variant valueChecked = true;
    core::Variant valueUnchecked = false;
    Alignment alignment = Alignment::LeftJustify;
    // Numbers and dates: the platform's format string (empty: the field's display text).
    std::string displayFormat;
    bool readOnly = false;
};

class GridColumn : public Component {
    VELTA_UI_CLASS("TcxGridDBColumn", Component)
public:
    explicit GridColumn(Component* owner = nullptr) : Component(owner) {}
    ~GridColumn() override;

    GridDBTableView* gridView() const { return view_; }
    // Puts the column at the end of a view's columns (null takes it out).
    void setGridView(GridDBTableView* v);
    int index() const;

    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& c) { assign(caption_, c, prop::Caption); }
    Alignment headerAlignmentHorz() const { return headerAlignment_; }
    void setHeaderAlignmentHorz(Alignment a) { assign(headerAlignment_, a, prop::HeaderAlignmentHorz); }
    // DataBinding.FieldName.
    const std::string& fieldName() const { return fieldName_; }
    void setFieldName(const std::string& f);
    db::Field* field() const;
    int width() const { return width_; }
    void setWidth(int w) { assign(width_, w, prop::Width); }
    bool visible() const { return visible_; }
    void setVisible(bool v) { assign(visible_, v, prop::Visible); }
    SortOrder sortOrder() const { return sortOrder_; }
    void setSortOrder(SortOrder s);
    // Position among the sorted columns (-1: not sorted).
    int sortIndex() const { return sortIndex_; }
    void setSortIndex(int i);
    // Position among the grouping columns (-1: not grouped).
    int groupIndex() const { return groupIndex_; }
    void setGroupIndex(int i);

    ColumnProperties& properties() { return properties_; }
    const ColumnProperties& properties() const { return properties_; }
    void setProperties(const ColumnProperties& p);
    // Check-box column with its ticked and unticked values.
    void setCheckBox(const core::Variant& checked, const core::Variant& unchecked);
    bool isCheckBox() const { return properties_.kind == ColumnProperties::Kind::CheckBox; }

    // Options.
    bool editing() const { return editing_; }
    void setEditing(bool v) { assign(editing_, v, prop::OptionsEditing); }
    bool focusing() const { return focusing_; }
    void setFocusing(bool v) { assign(focusing_, v, prop::OptionsFocusing); }
    bool sorting() const { return sorting_; }
    void setSorting(bool v) { assign(sorting_, v, prop::OptionsSorting); }
    bool filtering() const { return filtering_; }
    void setFiltering(bool v) { assign(filtering_, v, prop::OptionsFiltering); }
    bool grouping() const { return grouping_; }
    void setGrouping(bool v) { assign(grouping_, v, prop::OptionsGrouping); }

    // Footer summary of the column.
    SummaryKind summaryKind() const { return summaryKind_; }
    const std::string& summaryFormat() const { return summaryFormat_; }
    void setSummary(SummaryKind k, const std::string& format = {});

    // Own styles (over the view's).
    Ptr<Style> contentStyle, headerStyle, footerStyle;

    // Banded views: the band the column sits in and its place there.
    int bandIndex() const { return bandIndex_; }
    void setBandIndex(int b) { assign(bandIndex_, b, prop::PositionBandIndex); }
    int rowIndex() const { return rowIndex_; }
    void setRowIndex(int r) { assign(rowIndex_, r, prop::PositionRowIndex); }

    // Per-column custom draw (runs before the view's).
    Event<GridDBTableView*, Canvas&, const CellInfo&, bool& /*done*/> OnCustomDrawCell;

protected:
    void beforeDestruction() override;

private:
    friend class GridDBTableView;
    void changedInView(ui::Property what);
    GridDBTableView* view_ = nullptr;
    std::string caption_;
    Alignment headerAlignment_ = Alignment::LeftJustify;
    std::string fieldName_;
    int width_ = 64;
    bool visible_ = true;
    SortOrder sortOrder_ = SortOrder::None;
    int sortIndex_ = -1;
    int groupIndex_ = -1;
    ColumnProperties properties_;
    bool editing_ = true, focusing_ = true, sorting_ = true, filtering_ = true, grouping_ = true;
    SummaryKind summaryKind_ = SummaryKind::None;
    std::string summaryFormat_;
    int bandIndex_ = 0;
    int rowIndex_ = 0;
};

// What the custom-draw hook is told about the cell.
struct CellInfo {
    int row = -1;                 // display row
    int record = -1;              // record index in the view (dataset order), -1 for group rows
    GridColumn* column = nullptr;
    core::Variant value;          // the record's value of the column
    std::string text;             // the text the cell shows
    bool selected = false;        // the focused record (or a selected one)
    bool focused = false;         // ... and the view has the focus
    bool groupRow = false;
    Rect bounds;
};

// A display row.
struct ViewRow {
    enum class Kind { Data, Group };
    Kind kind = Kind::Data;
    int record = -1;   // data rows: record index; group rows: first record of the group
    int level = 0;     // group level (0 outermost)
    std::string text;  // group rows: "Caption : value"
    bool expanded = false;
};

// What a cell looks like once drawn.
struct ViewCellPaint {
    std::string text;
    Font font;
    Color brush = clWindow;
    Alignment alignment = Alignment::LeftJustify;
    int check = -1;   // check-box columns: 0 unticked, 1 ticked, 2 neither
    bool selected = false;
};

struct TableViewOptions {
    // OptionsView
    bool footer = false, groupByBox = true, header = true, indicator = false, columnAutoWidth = false,
         gridLines = true;
    // OptionsData
    bool editing = true, inserting = true, deleting = true, appending = false;
    // OptionsSelection
    bool cellSelect = true, hideSelection = false, multiSelect = false, invertSelect = true;
    // OptionsCustomize
    bool columnSorting = true, columnGrouping = true, columnMoving = true;
    bool operator==(const TableViewOptions&) const = default;
};

class GridDBTableView : public Component {
    VELTA_UI_CLASS("TcxGridDBTableView", Component)
public:
    explicit GridDBTableView(Component* owner = nullptr);
    ~GridDBTableView() override;

    // --- data ----------------------------------------------------------------
    // DataController.DataSource.
    db::DataSource* dataSource() const;
    void setDataSource(db::DataSource* s);
    db::DataSet* dataSet() const;
    // Reads the rows again from the dataset.
    void refresh();

    // --- columns -------------------------------------------------------------
    // A new column owned by the view's owner (the screen), named `name`.
    GridColumn* createColumn(const std::string& name = {});
    int columnCount() const { return static_cast<int>(columns_.size()); }
    GridColumn* column(int index) const;
    const std::vector<GridColumn*>& columns() const { return columns_; }
    GridColumn* columnByFieldName(const std::string& fieldName) const;
    // The columns shown, in order.
    std::vector<GridColumn*> visibleColumns() const;
    void moveColumn(GridColumn* c, int index);
    GridColumn* focusedColumn() const { return focusedColumn_.get(); }
    void setFocusedColumn(GridColumn* c);

    // --- records and rows ----------------------------------------------------
    int recordCount() const { return static_cast<int>(records_.size()); }
    // The record's value of a column (Null for an unbound column).
    core::Variant value(int record, const GridColumn* column) const;
    // The text the record shows in a column.
    std::string displayText(int record, const GridColumn* column) const;
    int rowCount() const { return static_cast<int>(rows_.size()); }
    const ViewRow& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }
    // The focused record (the dataset's current row), -1 when none.
    int focusedRecordIndex() const;
    // The display row of the focused record, -1 when hidden in a collapsed group.
    int focusedRowIndex() const;
    // Moves the dataset to the record of a data row (a group row expands or collapses).
    void clickRow(int row, GridColumn* column = nullptr);
    void dblClickRow(int row, GridColumn* column = nullptr);

    // --- sorting and grouping --------------------------------------------------
    // The sorted columns in sort order; grouped columns come first in the order of the rows.
    std::vector<GridColumn*> sortedColumns() const;
    std::vector<GridColumn*> groupedColumns() const;
    void clearSorting();
    void fullExpand();
    void fullCollapse();
    // The display rows with every group expanded (what an export writes).
    std::vector<ViewRow> expandedRows() const;
    void setRowExpanded(int row, bool expanded);
    // A click on a column header: OnColumnHeaderClick, then (when the view and
    // the column allow sorting) the view sorts by that column alone, toggling
    // between ascending and descending.
    void clickHeader(GridColumn* c);

    // --- footer ----------------------------------------------------------------
    // The column's footer summary over every record (Null when none).
    core::Variant footerValue(const GridColumn* c) const;
    // The footer text: the summary in the column's format.
    std::string footerText(const GridColumn* c) const;

    // --- check boxes and editing ---------------------------------------------
    // The user ticks or unticks a check-box cell: the dataset moves to the
    // record and the field takes the other value.
    bool toggleCheck(int row, GridColumn* c);
    // Writes a text typed in a cell into its field (the dataset moves and edits).
    bool setCellText(int row, GridColumn* c, const std::string& text);

    // --- appearance ------------------------------------------------------------
    TableViewOptions& options() { return options_; }
    const TableViewOptions& options() const { return options_; }
    void setOptions(const TableViewOptions& o);
    ViewStyles& styles() { return styles_; }
    const ViewStyles& styles() const { return styles_; }
    GridTableViewStyleSheet* styleSheet() const { return styleSheet_.get(); }
    void setStyleSheet(GridTableViewStyleSheet* s);
    // The style of an element: the view's own, else its sheet's (null when neither).
    Style* styleOf(Ptr<Style> ViewStyles::*element) const;
    // Widths from the texts of the header, the cells and the footer.
    void applyBestFit(GridColumn* only = nullptr);
    // Draws a cell of a display row.
    ViewCellPaint drawCell(int row, GridColumn* c, bool viewFocused = false);
    void styleChanged() { changed(prop::Styles); }

    // --- events ------------------------------------------------------------------
    Event<GridDBTableView*, Canvas&, const CellInfo&, bool& /*done*/> OnCustomDrawCell;
    Event<GridDBTableView*, GridColumn*> OnColumnHeaderClick;
    Event<GridDBTableView*, int /*row*/, GridColumn*> OnCellClick;
    Event<GridDBTableView*, int /*row*/, GridColumn*> OnCellDblClick;
    Event<GridDBTableView*, int /*previous record*/, int /*focused record*/> OnFocusedRecordChanged;
    // A user's edit of a cell (a check box ticked, a text typed), after the value is set.
    Event<GridDBTableView*, GridColumn*> OnEditValueChanged;
    Event<GridDBTableView*, GridColumn* /*previous*/, GridColumn* /*focused*/> OnFocusedItemChanged;

protected:
    void notification(Component* c, Operation op) override;

private:
    friend class GridColumn;
    class Link;
    struct Record {
        std::vector<core::Variant> values;   // by dataset field index
        std::vector<std::string> texts;      // display texts by field index (bound fields only)
    };
    void addColumn(GridColumn* c);
    void removeColumn(GridColumn* c);
    void columnChanged(GridColumn* c, ui::Property what);
    void load();
    void loadCurrent(db::Field* field);
    void reorder();
    std::vector<ViewRow> buildRows(bool allExpanded) const;
    void focusChanged();
    int fieldIndexOf(const GridColumn* c) const;
    std::string formatValue(const GridColumn* c, const core::Variant& v, const std::string& text) const;
    int checkStateOf(const GridColumn* c, const core::Variant& v) const;

    std::unique_ptr<Link> link_;
    std::vector<GridColumn*> columns_;
    Ptr<GridColumn> focusedColumn_;
    std::vector<Record> records_;
    std::vector<Record> browseRecords_;     // the last rows read in browse state, by record number
    std::vector<std::string> fieldNames_;   // dataset field names at load (upper case), by index
    std::vector<int> order_;                // records in view order
    std::vector<ViewRow> rows_;
    std::vector<std::string> expandedGroups_;
    bool expandAll_ = false;
    TableViewOptions options_;
    ViewStyles styles_;
    Ptr<GridTableViewStyleSheet> styleSheet_;
    int lastFocused_ = -1;
    bool loading_ = false;
};

class GridDBBandedTableView : public GridDBTableView {
    VELTA_UI_CLASS("TcxGridDBBandedTableView", GridDBTableView)
public:
    struct Band {
        std::string caption;
        int width = 0;
        bool visible = true;
        Alignment alignment = Alignment::Center;
    };
    explicit GridDBBandedTableView(Component* owner = nullptr) : GridDBTableView(owner) {}
    int addBand(const std::string& caption, int width = 0);
    int bandCount() const { return static_cast<int>(bands_.size()); }
    const Band& band(int i) const { return bands_.at(static_cast<std::size_t>(i)); }
    void setBand(int i, const Band& b);
    // The columns of a band, in order.
    std::vector<GridColumn*> bandColumns(int band) const;

private:
    std::vector<Band> bands_;
};

// The grid control: it shows its active view (its first level's view).
class Grid : public WinControl {
    VELTA_UI_CLASS("TcxGrid", WinControl)
public:
    explicit Grid(Component* owner = nullptr);
    // Creates a view owned by the grid's owner (the screen) and adds it as a level.
    template <class View = GridDBTableView>
    View* createView(const std::string& name = {}) {
        auto* v = new View(owner() ? owner() : this);
        if (!name.empty()) v->setName(name);
        addLevel(v);
        return v;
    }
    void addLevel(GridDBTableView* view);
    int levelCount() const { return static_cast<int>(levels_.size()); }
    GridDBTableView* level(int i) const;
    GridDBTableView* activeView() const;
    void setActiveView(GridDBTableView* v);
    // The look and feel kind ("Office11", "Flat", "Standard", "UltraFlat").
    const std::string& lookAndFeel() const { return lookAndFeel_; }
    void setLookAndFeel(const std::string& k) { assign(lookAndFeel_, k, prop::LookAndFeel); }

protected:
    void notification(Component* c, Operation op) override;

private:
    std::vector<Ptr<GridDBTableView>> levels_;
    Ptr<GridDBTableView> active_;
    std::string lookAndFeel_ = "Standard";
};

// Average character width of a font, in pixels (for best fit and layout).
int averageCharWidth(const Font& f);

} // namespace ui::data
