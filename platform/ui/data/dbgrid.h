#pragma once
// The data grid: the rows of a data source's dataset in columns, one row the
// current record. Columns name their fields; without columns of its own the
// grid shows every visible field. Cells are edited in place (the in-place
// editor writes the field when the cell is left, Enter is pressed or the
// dataset posts); the draw event may change the canvas's colours before the
// cell is drawn.
//
// Rows count from 1 in dataset order (in insert state the new row included);
// columns count from 0.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/datasource.h"
#include "ui/control.h"
#include "ui/data/canvas.h"
#include "ui/event.h"
#include "ui/graphics.h"
#include "ui/strings.h"

namespace ui::data {

class DBGrid;

enum class GridOption : std::uint32_t {
    None = 0,
    Editing = 1 << 0,
    AlwaysShowEditor = 1 << 1,
    Titles = 1 << 2,
    Indicator = 1 << 3,
    ColumnResize = 1 << 4,
    ColLines = 1 << 5,
    RowLines = 1 << 6,
    Tabs = 1 << 7,
    RowSelect = 1 << 8,
    AlwaysShowSelection = 1 << 9,
    ConfirmDelete = 1 << 10,
    CancelOnExit = 1 << 11,
    MultiSelect = 1 << 12,
};
constexpr GridOption operator|(GridOption a, GridOption b) {
    return static_cast<GridOption>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr GridOption operator&(GridOption a, GridOption b) {
    return static_cast<GridOption>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr GridOption operator~(GridOption a) { return static_cast<GridOption>(~static_cast<std::uint32_t>(a)); }
constexpr bool has(GridOption set, GridOption o) { return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(o)) != 0; }
inline constexpr GridOption defaultGridOptions = GridOption::Editing | GridOption::Titles | GridOption::Indicator |
                                                 GridOption::ColumnResize | GridOption::ColLines | GridOption::RowLines |
                                                 GridOption::Tabs | GridOption::ConfirmDelete | GridOption::CancelOnExit;

// The state of a cell being drawn.
enum class GridDrawState : std::uint8_t { None = 0, Selected = 1, Focused = 2, Fixed = 4 };
constexpr GridDrawState operator|(GridDrawState a, GridDrawState b) {
    return static_cast<GridDrawState>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool has(GridDrawState set, GridDrawState s) { return (static_cast<int>(set) & static_cast<int>(s)) != 0; }

// A column of the grid. Setters tell the grid's observers ("Columns").
class Column {
public:
    struct Title {
        std::string caption;
        Alignment alignment = Alignment::LeftJustify;
        Font font;
        Color color = clBtnFace;
    };

    DBGrid& grid() const { return grid_; }
    int index() const;
    const std::string& fieldName() const { return fieldName_; }
    void setFieldName(const std::string& name);
    // The field of the grid's open dataset, or null.
    db::Field* field() const;

    const Title& title() const { return title_; }
    // The caption shown: the title's own, else the field's display label, else the field name.
    std::string titleCaption() const;
    void setTitleCaption(const std::string& c);
    void setTitleAlignment(Alignment a);
    void setTitleFont(const Font& f);
    void setTitleColor(Color c);

    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment a);
    int width() const { return width_; }
    void setWidth(int w);
    bool visible() const { return visible_; }
    void setVisible(bool v);
    // The column that takes the room the others leave when the grid is wider
    // than its columns (a maximised window); it never gets narrower than its
    // width. One such column per grid: the first one counts.
    bool fillsRoom() const { return fillsRoom_; }
    void setFillsRoom(bool v);
    Color color() const { return color_; }
    void setColor(Color c);
    const Font& font() const { return font_; }
    void setFont(const Font& f);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool v);
    Strings& pickList() { return pickList_; }
    const Strings& pickList() const { return pickList_; }
    // A check-box column: the cell shows a tick when the field holds
    // `checked` and none when it holds `unchecked` (compared as text); a click
    // or the space bar flips it.
    void setCheckBox(const std::string& checked, const std::string& unchecked);
    bool isCheckBox() const { return checkBox_; }
    const std::string& valueChecked() const { return valueChecked_; }
    const std::string& valueUnchecked() const { return valueUnchecked_; }

private:
    friend class DBGrid;
    Column(DBGrid& grid, std::string fieldName);
    void changed();
    DBGrid& grid_;
    std::string fieldName_;
    Title title_;
    Alignment alignment_ = Alignment::LeftJustify;
    int width_ = 64;
    bool visible_ = true;
    bool fillsRoom_ = false;
    Color color_ = clWindow;
    Font font_;
    bool readOnly_ = false;
    Strings pickList_;
    bool checkBox_ = false;
    std::string valueChecked_, valueUnchecked_;
};

// What a cell looks like once drawn.
struct CellPaint {
    std::string text;
    Font font;
    Color brush = clWindow;
    Alignment alignment = Alignment::LeftJustify;
    GridDrawState state = GridDrawState::None;
    int check = -1;   // check-box columns: 0 unticked, 1 ticked, 2 neither value
};

class DBGrid : public WinControl {
    VELTA_UI_CLASS("TDBGrid", WinControl)
public:
    explicit DBGrid(Component* owner = nullptr);
    ~DBGrid() override;

    // --- data --------------------------------------------------------------
    db::DataSource* dataSource() const;
    void setDataSource(db::DataSource* s);
    db::DataSet* dataSet() const;

    // --- columns -----------------------------------------------------------
    // Adds a column of its own (the grid stops showing every field).
    Column* addColumn(const std::string& fieldName, const std::string& title = {});
    void removeColumn(int index);
    void clearColumns();
    int columnCount() const { return static_cast<int>(columns_.size()); }
    Column* column(int index) const;
    Column* columnByField(const std::string& fieldName) const;
    // True when the columns are the grid's own, false when made from the fields.
    bool customColumns() const { return custom_; }
    void moveColumn(int from, int to);

    // --- options -----------------------------------------------------------
    GridOption options() const { return options_; }
    void setOptions(GridOption o);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool v);
    bool defaultDrawing() const { return defaultDrawing_; }
    void setDefaultDrawing(bool v) { assign(defaultDrawing_, v, prop::DefaultDrawing); }
    const Font& titleFont() const { return titleFont_; }
    void setTitleFont(const Font& f) { assign(titleFont_, f, prop::TitleFont); }
    int defaultRowHeight() const { return rowHeight_; }
    void setDefaultRowHeight(int h) { assign(rowHeight_, h, prop::DefaultRowHeight); }

    // --- rows and selection ------------------------------------------------
    // Rows read so far: the grid shows rows as the dataset reads them; a view
    // asks for more with fetchMore when it reaches the end (the dataset's last
    // and every move past the rows read read more too).
    int rowCount() const;
    bool canFetchMore() const;
    // Reads about `rows` more rows; returns how many rows the grid gained.
    int fetchMore(int rows = 64);
    int currentRow() const;
    // Rows in view (the renderer sets how many fit); the view follows the current row.
    int topRow() const { return topRow_; }
    int visibleRowCount() const { return visibleRows_; }
    void setVisibleRowCount(int n);
    void setTopRow(int row);
    // Moves the dataset `rows` rows (a wheel, a scroll bar).
    void scrollBy(int rows);
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);
    db::Field* selectedField() const;
    void setSelectedField(db::Field* f);

    // --- rows selected (GridOption::MultiSelect) ----------------------------
    // With MultiSelect a click with Ctrl flips the clicked row's selection, a
    // click with Shift selects the rows from the last row clicked to this one,
    // a plain click empties the selection (the current row alone is not a
    // selected row); Shift with Up/Down selects the rows passed,
    // Ctrl+Space flips the current row, Ctrl+A selects every row. The selected
    // rows are kept as bookmarks of the dataset: they follow their rows while
    // rows are inserted or deleted, rows deleted or filtered out leave the
    // selection, and the selection is emptied when the dataset closes or
    // opens again. Selected rows are drawn as selected.
    int selectedRowCount() const { return static_cast<int>(selectedRows_.size()); }
    // The selected rows in the dataset's order.
    std::vector<db::Bookmark> selectedRows() const;
    bool isSelected(const db::Bookmark& b) const;
    // Whether the dataset's current row is one of the selected.
    bool currentRowSelected() const;
    // Whether display row `row` is one of the selected.
    bool rowSelected(int row) const;
    // Selects (or deselects) the current row; false without MultiSelect or a current row.
    bool selectCurrentRow(bool select = true);
    void selectAll();
    void clearSelection();
    // Runs `fn` with the dataset on each selected row in turn (in the dataset's
    // order, the controls quiet); the current row is the same afterwards, also
    // when `fn` throws.
    void forEachSelectedRow(const std::function<void()>& fn);

    // --- cells -------------------------------------------------------------
    // The display text of a cell (the in-place editor's text for the cell being edited).
    std::string cellText(int row, int col);
    // Draws a cell: the canvas gets the cell's colours, the draw event runs (it
    // may change them and draw the cell itself through defaultDrawColumnCell),
    // and the cell as it was drawn comes back.
    CellPaint drawCell(int row, int col);
    // Draws the cell with the canvas as it stands (for the draw event).
    void defaultDrawColumnCell(const Rect& rect, int dataCol, Column* column, GridDrawState state);
    Canvas& canvas() { return canvas_; }
    Rect cellRect(int row, int col) const;

    // --- user actions --------------------------------------------------------
    void clickTitle(int col);
    // A click on a cell: the focus comes here, the dataset moves to the row, the
    // column is selected; with MultiSelect the shift state changes the selected rows.
    void clickCell(int row, int col, Shift shift = Shift::None);
    void dblClickCell(int row, int col);
    // Flips a check-box cell (the dataset moves to the row and goes into
    // edit); false when the cell is not a check box or cannot be changed.
    bool toggleCheck(int row, int col);

    // --- in-place editor ---------------------------------------------------
    bool editorMode() const { return editorMode_; }
    // Opens the editor on the selected cell (false when the cell cannot be edited).
    bool showEditor();
    void hideEditor();
    const std::string& editText() const { return editText_; }
    // Replaces the editor's text (as typing does); opens the editor when needed.
    bool setEditText(const std::string& text);
    // Hands the editor's text to the field.
    void updateData();
    bool canEditCell() const;

    // --- keyboard ------------------------------------------------------------
    bool wantsKey(Key key, Shift shift) const override;
    void keyDown(Key& key, Shift shift) override;
    void doExit() override;

    // --- events --------------------------------------------------------------
    Event<Component*, Column*> OnTitleClick;
    Event<Component*, Column*> OnCellClick;
    NotifyEvent OnColEnter;
    NotifyEvent OnColExit;
    NotifyEvent OnEditButtonClick;
    Event<Component*, const Rect&, int /*dataCol*/, Column*, GridDrawState> OnDrawColumnCell;

protected:
    void defaultKeyPress(KeyChar key) override;

private:
    friend class Column;
    class Link;
    void columnChanged();
    void buildDefaultColumns();
    void dataChanged();
    void layoutChanged();
    void recordChanged(db::Field* f);
    void scrolled();
    void editingChanged();
    void followCurrent();
    void commitEditor();
    void cancelEditing();
    void deleteRecord();
    db::Field* fieldOf(int col) const;
    int firstVisibleColumn() const;
    int nextVisibleColumn(int from, int step) const;

    std::unique_ptr<Link> link_;
    std::vector<std::unique_ptr<Column>> columns_;
    bool custom_ = false;
    GridOption options_ = defaultGridOptions;
    bool readOnly_ = false;
    bool defaultDrawing_ = true;
    Font titleFont_;
    int rowHeight_ = 17;
    int topRow_ = 1;
    int visibleRows_ = 10;
    int selected_ = 0;
    bool editorMode_ = false;
    std::string editText_;
    bool editModified_ = false;
    Canvas canvas_;
    // Texts of rows read in browse state, by record and column: what the grid
    // shows for rows it cannot read while a row is being edited.
    std::vector<std::vector<std::string>> shown_;
    void remember(int row, int col, const std::string& text);
    std::unordered_map<std::uint64_t, db::Bookmark> selectedRows_;   // by row id
    int anchorRow_ = 0;   // the row a Shift click or key selects from
    bool multiSelect() const { return has(options_, GridOption::MultiSelect); }
    db::Bookmark bookmarkOfRow(int row) const;
    void setRowSelected(const db::Bookmark& b, bool select);
    void selectRange(int from, int to);
    void pruneSelection();
    void selectionChanged();
    std::string remembered(int row, int col) const;
};

} // namespace ui::data
