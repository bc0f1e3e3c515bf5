#pragma once
// The control grid: one panel repeated for each row of a data source's
// dataset. The data controls put on the panel are bound to the same source;
// the panel of the current row holds the live controls, the other panels show
// what those controls would show for their rows.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/datasource.h"
#include "ui/stdctrls.h"

namespace ui::data {

class DBCtrlGrid : public WinControl {
    VELTA_UI_CLASS("TDBCtrlGrid", WinControl)
public:
    explicit DBCtrlGrid(Component* owner = nullptr);
    ~DBCtrlGrid() override;

    db::DataSource* dataSource() const;
    // Binds the grid and every data control on its panel to the source.
    void setDataSource(db::DataSource* s);
    // The panel the controls are put on (owned by the grid's owner).
    Panel* panel() const { return panel_; }

    // Panels shown at a time (rows) and side by side (columns).
    int rowCount() const { return rowCount_; }
    void setRowCount(int n);
    int colCount() const { return colCount_; }
    void setColCount(int n);
    int panelHeight() const { return panelHeight_; }
    void setPanelHeight(int h) { assign(panelHeight_, h, prop::PanelHeight); }
    bool allowInsert() const { return allowInsert_; }
    void setAllowInsert(bool v) { assign(allowInsert_, v, prop::AllowInsert); }
    bool allowDelete() const { return allowDelete_; }
    void setAllowDelete(bool v) { assign(allowDelete_, v, prop::AllowDelete); }

    // The first row shown (1-based display row) and the panel of the current row (0-based, -1 when none).
    int topRow() const { return topRow_; }
    int panelIndex() const;
    int panelCount() const { return rowCount_ * colCount_; }
    // The display row a panel shows (0 when the panel is empty).
    int rowOfPanel(int panel) const;
    // A click on a panel: the dataset moves to its row.
    void clickPanel(int panel);
    // What each data control of the panel shows for the panel's row (control, text).
    std::vector<std::pair<Control*, std::string>> panelTexts(int panel);

    bool wantsKey(Key key, Shift shift) const override;
    void keyDown(Key& key, Shift shift) override;

    Event<Component*, int /*panel*/> OnPaintPanel;

protected:
    void notification(Component* c, Operation op) override;

private:
    class Link;
    void followCurrent();
    void bindControls(WinControl* parent, db::DataSource* s);
    std::unique_ptr<Link> link_;
    Panel* panel_ = nullptr;
    int rowCount_ = 3, colCount_ = 1, panelHeight_ = 72;
    bool allowInsert_ = true, allowDelete_ = true;
    int topRow_ = 1;
};

} // namespace ui::data
