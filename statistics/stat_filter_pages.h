#pragma once
// The filter pages of a statistics window, built from its descriptor's
// rows: "条件1" (GridPanel3), "条件2" (GridPanel1) and "条件3" (GridPanel2),
// each row a check box, a right-aligned caption and an editor (a pair of
// date pickers, a text edit, a drop-down lookup, a fixed list or a list of
// ticked items). The window reads them as FilterValues on the main thread.
#include "statistics/stat_descriptor.h"

#include <QObject>
#include <QPointer>
#include <array>
#include <vector>

class LookupEdit;
class LookupPanel;
class QAction;
class QCheckBox;
class QComboBox;
class QDate;
class DateBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;

namespace stats {

struct FilterWidgets {
    QCheckBox *check = nullptr;
    QLabel *label = nullptr;
    DateBox *from = nullptr;
    DateBox *to = nullptr;
    QLineEdit *edit = nullptr;          // Text and Amount
    LookupEdit *lookup = nullptr;
    QComboBox *combo = nullptr;
    QToolButton *checkCombo = nullptr;
    std::vector<QAction *> ticks;       // the items of a check combo
};

struct LookupHosts {
    LookupPanel *onePanel = nullptr;
    TFrm_AA_OneQuery *one = nullptr;
    LookupPanel *twoPanel = nullptr;
    TFrm_AA_TwoQuery *two = nullptr;
};

class StatFilterPages : public QObject {
    Q_OBJECT
public:
    StatFilterPages(QWidget *host, const std::vector<FilterRow> &rows, int mode, const LookupHosts &lookups);

    QWidget *GridPanel3 = nullptr;   // 条件1
    QWidget *GridPanel1 = nullptr;   // 条件2
    QWidget *GridPanel2 = nullptr;   // 条件3
    std::array<QWidget *, 3> pages() const { return {GridPanel3, GridPanel1, GridPanel2}; }

    // Pickers from the first day of today's month to today, lists on their
    // design items, check boxes as designed.
    void SetDefaults(const QDate &today);
    // Ticks or clears every enabled check box of the pages.
    void CheckAll(bool on);
    // The amount edits hold "0" after a negative or non-numeric text.
    void NormalizeAmountText();
    // One value per row, in row order.
    std::vector<FilterValue> Values() const;
    // The dates of the ticked rows can be read; else the first bad one is
    // refused by name and focused.
    bool CheckDates();

    const FilterWidgets &widgets(int row) const { return m_widgets.at(size_t(row)); }
    const FilterWidgets *widgets(const QString &id) const;
    int rowCount() const { return int(m_rows.size()); }
    // Ticks one item of a check combo.
    void setTicked(const QString &id, int item, bool on);

private:
    QWidget *pageOf(FilterPage page) const;
    void buildRow(int index, const LookupHosts &lookups);
    void updateCheckComboText(int index);

    std::vector<FilterRow> m_rows;
    std::vector<FilterWidgets> m_widgets;
    int m_mode = 0;
};

} // namespace stats
