/*
 * Turns descriptor rows into three pages of widgets and reads the widgets back as FilterValues.
 * m_rows and m_widgets run in parallel: one index names a row, its widgets and its value, and the
 * pointers left null in a FilterWidgets tell the later passes which editor the row has. The
 * constructor builds the rows in descriptor order; dates, list presets and ticked items are filled
 * in only by SetDefaults. Values just reads the current state, so a caller that wants amounts
 * normalised or dates checked runs NormalizeAmountText and CheckDates before it.
 */
#include "statistics/stat_filter_pages.h"

#include "statistics/stat_where.h"

#include "forms/form_builders.h"
#include "listtools/code_lookup_frame.h"
#include "listtools/entity_lookup_frame.h"
#include "listtools/lookup_edit.h"
#include "platform/widgets/date_box.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace stats {

namespace {

// The page is a child of host, which therefore owns it. The three columns take the check box, the
// caption and the editor that buildRow adds.
QWidget *makePage(QWidget *host, const char *name)
{
    auto *page = new QWidget(host);
    page->setObjectName(QString::fromLatin1(name));
    auto *g = new QGridLayout(page);
    g->setContentsMargins(4, 6, 4, 6);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(6);
    // 10 %, 30 % and 60 % of the width
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 3);
    g->setColumnStretch(2, 6);
    return page;
}

DateBox *picker(QWidget *parent, const QString &name)
{
    auto *d = new DateBox(parent);
    d->setObjectName(name);
    return d;
}

} // namespace

// m_widgets gets its full size before the first row is built and is not resized later, so pointers
// handed out by widgets() stay valid as long as this object lives.
StatFilterPages::StatFilterPages(QWidget *host, const std::vector<FilterRow> &rows, int mode,
                                 const LookupHosts &lookups)
    : QObject(host), m_rows(rows), m_widgets(rows.size()), m_mode(mode)
{
    GridPanel3 = makePage(host, "GridPanel3");
    GridPanel1 = makePage(host, "GridPanel1");
    GridPanel2 = makePage(host, "GridPanel2");
    for (size_t i = 0; i < m_rows.size(); ++i)
        buildRow(int(i), lookups);
    // The stretching row sits below the last filter row and takes up the spare height, which keeps
    // the filters packed at the top. It has to come after all buildRow calls, because they append
    // at rowCount() and would otherwise land beneath it.
    for (QWidget *p : pages()) {
        auto *g = static_cast<QGridLayout *>(p->layout());
        g->setRowStretch(g->rowCount(), 1);
    }
}

QWidget *StatFilterPages::pageOf(FilterPage page) const
{
    switch (page) {
    case FilterPage::Dates: return GridPanel3;
    case FilterPage::Fields: return GridPanel1;
    case FilterPage::More: return GridPanel2;
    }
    return GridPanel2;
}

void StatFilterPages::buildRow(int index, const LookupHosts &lookups)
{
    const FilterRow &row = m_rows[size_t(index)];
    FilterWidgets &w = m_widgets[size_t(index)];
    QWidget *page = pageOf(row.page);
    auto *g = static_cast<QGridLayout *>(page->layout());
    // An empty QGridLayout already reports one row, so the first filter goes into grid row 1 and
    // row 0 stays empty, taking no height.
    const int r = g->rowCount();

    w.check = new QCheckBox(page);
    w.check->setObjectName(row.checkName);
    w.label = new QLabel(row.caption.at(m_mode), page);
    w.label->setObjectName(row.labelName);
    w.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QWidget *editor = nullptr;
    switch (row.kind) {
    case FilterKind::DateRange: {
        auto *pair = new QWidget(page);
        auto *v = new QVBoxLayout(pair);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        w.from = picker(pair, row.editorName);
        w.to = picker(pair, row.editorName2);
        v->addWidget(w.from);
        v->addWidget(w.to);
        w.label->setBuddy(pair);
        editor = pair;
        break;
    }
    case FilterKind::Text:
    case FilterKind::Amount:
        w.edit = new QLineEdit(page);
        w.edit->setObjectName(row.editorName);
        w.edit->setMaxLength(row.maxLength);
        if (row.kind == FilterKind::Amount)
            w.edit->setText(QStringLiteral("0"));
        editor = w.edit;
        break;
    case FilterKind::Lookup: {
        auto *box = new LookupEdit(page);
        box->setObjectName(row.editorName);
        box->setPlaceholderText(row.hint);
        w.lookup = box;
        editor = box;
        // The popup handlers hold copies of the spec and the mode. The frames and panels are held
        // through QPointer: if a frame is destroyed before this page, the pointer reads null and
        // the popup handler does nothing.
        const LookupSpec spec = row.lookup;
        const int mode = m_mode;
        if (spec.frame == LookupFrame::Entity) {
            box->setPopupPanel(lookups.twoPanel);
            QPointer<TFrm_AA_TwoQuery> two(lookups.two);
            QPointer<LookupPanel> panel(lookups.twoPanel);
            connect(box, &LookupEdit::popupInit, this, [this, box, spec, mode, two, panel] {
                if (!two)
                    return;
                // The linked row is looked up when the popup opens, not while building, because
                // its editor may be created after this one. An unknown id, or a row that is not a
                // lookup, passes null.
                const FilterWidgets *linked = spec.linkedFilter.isEmpty() ? nullptr : widgets(spec.linkedFilter);
                two->OpenLookup(panel, box, spec.source, spec.key, spec.fields, spec.extra.at(mode),
                                linked ? linked->lookup : nullptr);
            });
        } else {
            box->setPopupPanel(lookups.onePanel);
            QPointer<TFrm_AA_OneQuery> one(lookups.one);
            QPointer<LookupPanel> panel(lookups.onePanel);
            connect(box, &LookupEdit::popupInit, this, [box, spec, mode, one, panel] {
                if (one)
                    one->OpenLookup(panel, box, spec.source, spec.key, spec.fields, spec.extra.at(mode));
            });
        }
        break;
    }
    case FilterKind::Combo:
        w.combo = new QComboBox(page);
        w.combo->setObjectName(row.editorName);
        // This entry takes index 0, so row.items[i] sits at combo index i + 1. Values() and
        // defaultIndex both count with it included.
        w.combo->addItem(QStringLiteral("全部"), -1);
        for (int i = 0; i < row.items.size(); ++i)
            w.combo->addItem(row.items.at(i), i < row.values.size() ? row.values.at(i) : QString());
        editor = w.combo;
        break;
    case FilterKind::CheckCombo: {
        auto *button = new QToolButton(page);
        button->setObjectName(row.editorName);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *menu = new QMenu(button);
        // ticks[i] belongs to row.items[i]; SetDefaults, setTicked and Values rely on that order.
        for (int i = 0; i < row.items.size(); ++i) {
            QAction *a = menu->addAction(row.items.at(i));
            a->setCheckable(true);
            w.ticks.push_back(a);
            connect(a, &QAction::toggled, this, [this, index] { updateCheckComboText(index); });
        }
        button->setMenu(menu);
        w.checkCombo = button;
        editor = button;
        break;
    }
    }
    g->addWidget(w.check, r, 0);
    g->addWidget(w.label, r, 1);
    g->addWidget(editor, r, 2);
    w.check->setChecked(row.checked);
    w.check->setEnabled(row.enabled);
}

void StatFilterPages::updateCheckComboText(int index)
{
    FilterWidgets &w = m_widgets[size_t(index)];
    QStringList on;
    for (QAction *a : w.ticks)
        if (a->isChecked())
            on.append(a->text());
    w.checkCombo->setText(on.join(QLatin1Char(',')));
}

// Text, amount and lookup editors are left as they are; only check boxes, dates, fixed lists and
// ticked items are reset.
void StatFilterPages::SetDefaults(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const FilterRow &row = m_rows[i];
        FilterWidgets &w = m_widgets[i];
        w.check->setChecked(row.checked);
        if (w.from) {
            w.from->setDate(first);
            w.to->setDate(today);
        }
        if (w.combo) {
            // The preset is chosen by mode, clamped to the list: {1, 2} gives 2 in mode 1, {1}
            // gives 1 in either mode, and an empty list gives index 0, the "全部" entry.
            int index = 0;
            if (!row.defaultIndex.empty())
                index = row.defaultIndex[size_t(qBound(0, m_mode, int(row.defaultIndex.size()) - 1))];
            w.combo->setCurrentIndex(qBound(0, index, w.combo->count() - 1));
        }
        if (w.checkCombo) {
            for (size_t k = 0; k < w.ticks.size(); ++k)
                w.ticks[k]->setChecked(std::find(row.ticked.begin(), row.ticked.end(), int(k)) != row.ticked.end());
            // toggled fires only when a tick changes, so the button text is also set here for the
            // case where the defaults match the current ticks.
            updateCheckComboText(int(i));
        }
    }
}

// A row whose check box is disabled keeps its state, so a filter the descriptor locks on cannot be
// cleared from here.
void StatFilterPages::CheckAll(bool on)
{
    for (const FilterWidgets &w : m_widgets)
        if (w.check->isEnabled())
            w.check->setChecked(on);
}

// The stats:: prefix is needed to reach the free function; the plain name would find this member,
// which takes no argument.
void StatFilterPages::NormalizeAmountText()
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].kind == FilterKind::Amount && m_widgets[i].edit)
            m_widgets[i].edit->setText(stats::NormalizeAmountText(m_widgets[i].edit->text()));
}

// The refusal test stands last in the condition, so rows without dates or with a cleared check box
// are never refused, and the loop ends at the first bad row.
bool StatFilterPages::CheckDates()
{
    for (const FilterWidgets &w : m_widgets)
        if (w.from && w.check->isChecked() && forms::refuseBadDate({w.from, w.to}))
            return false;
    return true;
}

// Members that do not fit the row's kind keep their FilterValue defaults. An unchecked row still
// reports its editor's content, so the reader has to look at checked first.
std::vector<FilterValue> StatFilterPages::Values() const
{
    std::vector<FilterValue> out(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const FilterWidgets &w = m_widgets[i];
        FilterValue &v = out[i];
        v.checked = w.check->isChecked();
        if (w.from) {
            v.from = w.from->date().toString(QStringLiteral("yyyy-MM-dd"));
            v.to = w.to->date().toString(QStringLiteral("yyyy-MM-dd"));
        }
        if (w.edit)
            v.text = w.edit->text();
        if (w.lookup)
            v.id = w.lookup->tag();
        if (w.combo)
            v.index = w.combo->currentIndex();
        for (QAction *a : w.ticks)
            v.ticked.push_back(a->isChecked());
    }
    return out;
}

const FilterWidgets *StatFilterPages::widgets(const QString &id) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return &m_widgets[i];
    return nullptr;
}

// Setting the action emits toggled, which refreshes the button text. An unknown id, a row without
// ticked items or an item out of range is ignored.
void StatFilterPages::setTicked(const QString &id, int item, bool on)
{
    const FilterWidgets *w = widgets(id);
    if (w && item >= 0 && item < int(w->ticks.size()))
        w->ticks[size_t(item)]->setChecked(on);
}

} // namespace stats
