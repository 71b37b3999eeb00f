/*
 * Helpers that windows use to build their forms: icons and buttons, rows of captions and fields,
 * text limits, column widths and the check of date boxes. They share no state apart from the
 * one-time registration of the icon resource. The buddy link that addFieldRows sets between a
 * label and its field is what fieldCaption later follows, and refuseBadDate uses that caption to
 * name the box in its message.
 */
#include "forms/form_builders.h"

#include "forms/form_style.h"
#include "core/messages.h"
#include "platform/widgets/date_box.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope.
static void initFormsIconResource()
{
    Q_INIT_RESOURCE(forms_icons);
}

namespace forms {

void initIcons()
{
    // A local static is initialised once, so later calls cost nothing and icon() can call this
    // each time.
    static const bool done = (initFormsIconResource(), true);
    Q_UNUSED(done);
}

QIcon icon(const QString &name)
{
    initIcons();
    return QIcon(QStringLiteral(":/forms/icons/") + name + QStringLiteral(".svg"));
}

QToolButton *makeToolButton(QWidget *parent, const QString &text, const QString &iconName)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    if (!iconName.isEmpty())
        b->setIcon(icon(iconName));
    b->setIconSize(QSize(20, 20));
    b->setToolButtonStyle(iconName.isEmpty() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setMinimumWidth(76);
    // The button can be reached with Tab, but a click doesn't take the focus from the field being
    // edited.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

ToolBar::ToolBar(QWidget *parent) : m_bar(new QWidget(parent)), m_row(new QHBoxLayout(m_bar))
{
    styleToolBar(m_bar);
    m_row->setContentsMargins(8, 4, 8, 4);
    m_row->setSpacing(4);
}

QToolButton *ToolBar::add(const QString &text, const QString &iconName)
{
    QToolButton *b = makeToolButton(m_bar, text, iconName);
    m_row->addWidget(b);
    return b;
}

void ToolBar::addWidget(QWidget *w)
{
    m_row->addWidget(w);
}

void ToolBar::addStretch()
{
    m_row->addStretch(1);
}

SaveButtons makeSaveButtons(QWidget *parent)
{
    SaveButtons b;
    b.saveNew = new QPushButton(icon(QStringLiteral("add")), QStringLiteral("保存新增(&S)"), parent);
    b.saveExit = new QPushButton(icon(QStringLiteral("edit")), QStringLiteral("保存退出(&A)"), parent);
    b.cancel = new QPushButton(icon(QStringLiteral("close")), QStringLiteral("取消退出(&C)"), parent);
    for (QPushButton *p : {b.saveNew, b.saveExit, b.cancel}) {
        // Without these two, QDialog could make one of the buttons its default and press it on
        // Enter in a field.
        p->setAutoDefault(false);
        p->setDefault(false);
        p->setMinimumSize(112, 30);
    }
    return b;
}

// A null button is skipped, so a window can leave one out.
void addSaveButtonRow(QBoxLayout *into, const SaveButtons &buttons)
{
    QWidget *parent = buttons.saveNew ? buttons.saveNew->parentWidget() : nullptr;
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    into->addWidget(line);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (QPushButton *p : {buttons.saveNew, buttons.saveExit, buttons.cancel})
        if (p)
            row->addWidget(p);
    into->addLayout(row);
}

void addSaveButtonColumn(QBoxLayout *row, const SaveButtons &buttons)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    column->addStretch(1);
    for (QPushButton *p : {buttons.saveNew, buttons.saveExit, buttons.cancel})
        if (p)
            column->addWidget(p);
    row->addLayout(column);
}

// `row` is both input and output: starting at 2 with three rows, it comes back as 5, ready for the
// next call. The labels come back in the order of the rows, one for each; a row without a field
// leaves column 1 free for the caller.
std::vector<QLabel *> addFieldRows(QGridLayout *grid, int &row, const std::vector<FieldRow> &rows)
{
    std::vector<QLabel *> labels;
    QWidget *parent = grid->parentWidget();
    for (const FieldRow &r : rows) {
        auto *l = new QLabel(r.caption, parent);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (r.field)
            l->setBuddy(r.field);
        grid->addWidget(l, row, 0);
        if (r.field)
            grid->addWidget(r.field, row, 1);
        labels.push_back(l);
        ++row;
    }
    return labels;
}

namespace {

template <typename Edit>
void cutAt(Edit *edit, int limit)
{
    QObject::connect(edit, &Edit::textChanged, edit, [edit, limit] {
        const QString t = edit->toPlainText();
        if (t.size() <= limit)
            return;
        // Setting the text fires textChanged again; that inner call finds the text within the
        // limit and returns, which ends the recursion. With a limit of 5, "abcdefg" becomes
        // "abcde" with the cursor at its end. A cut also resets the undo history and drops any
        // rich formatting.
        edit->setPlainText(t.left(limit));
        edit->moveCursor(QTextCursor::End);
    });
}

} // namespace

void limitTextLength(QTextEdit *edit, int limit) { cutAt(edit, limit); }
void limitTextLength(QPlainTextEdit *edit, int limit) { cutAt(edit, limit); }

GridColumn listColumn(const char *field, const char *caption, int width)
{
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.caption = QString::fromUtf8(caption);
    c.width = width;
    c.readOnly = true;
    c.headerAlignment = Qt::AlignCenter;
    return c;
}

// Scales the design widths to `room` without going below `least`. Design {100, 200, 100}, least
// {50, 50, 150} and room 400 first give {100, 200, 150}, 50 too wide. The columns can give 50, 150
// and 0, so they lose 12, 37 and 0, and the last pixel comes off the first: {87, 163, 150}. When
// the least widths alone exceed the room, they are returned as they are, wider than the room. An
// empty result means there was nothing to scale.
std::vector<int> fitColumnWidths(const std::vector<int> &design, const std::vector<int> &least, int room)
{
    const size_t n = std::min(design.size(), least.size());
    int designSum = 0;
    for (size_t i = 0; i < n; ++i)
        designSum += std::max(0, design[i]);
    if (n == 0 || designSum <= 0 || room <= 0)
        return {};
    std::vector<int> width(n);
    int sum = 0;
    for (size_t i = 0; i < n; ++i) {
        width[i] = std::max(least[i], int(qint64(std::max(0, design[i])) * room / designSum));
        sum += width[i];
    }
    int spare = 0;
    for (size_t i = 0; i < n; ++i)
        spare += width[i] - least[i];
    if (sum > room && spare > 0) {
        const int excess = std::min(sum - room, spare);
        for (size_t i = 0; i < n; ++i) {
            // Rounding down keeps each cut within what the column can give, but may leave a few
            // pixels over for the loop below. The 64-bit product avoids an overflow.
            const int cut = int(qint64(width[i] - least[i]) * excess / spare);
            width[i] -= cut;
            sum -= cut;
        }
    }
    // what is still over comes off the first columns that can give, what is
    // short goes to the last column
    for (size_t i = 0; i < n && sum > room; ++i) {
        const int take = std::min(sum - room, width[i] - least[i]);
        width[i] -= take;
        sum -= take;
    }
    // Three equal columns without least widths in a room of 100 get 33 each, and the last one
    // becomes 34.
    if (sum < room)
        width[n - 1] += room - sum;
    return width;
}

// Climbs from the field and at each level looks at the labels lying directly in the parent, so the
// nearest caption wins. A label also matches when its buddy contains the field, as with the inner
// editor of a composite box. Without a match the accessible name is used.
QString fieldCaption(const QWidget *field)
{
    if (!field)
        return QString();
    for (const QWidget *w = field; w; w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        if (!parent)
            break;
        for (const QLabel *l : parent->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (l->buddy() && (l->buddy() == field || l->buddy()->isAncestorOf(field)))
                return l->text();
    }
    return field->accessibleName();
}

// Stops at the first box that isn't acceptable, so one call reports one problem; null means none
// was found. Null entries are skipped.
DateBox *refuseBadDate(std::initializer_list<DateBox *> boxes)
{
    for (DateBox *box : boxes) {
        if (!box || box->isAcceptable())
            continue;
        ShowMsg(DateEntryMessage(fieldCaption(box)));
        // bring every tab page that holds the box forward
        for (QWidget *w = box; w && w->parentWidget(); w = w->parentWidget()) {
            // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the
            // grandparent of a page. Climbing on to the top also handles nested tabs, and it comes
            // before setFocus because a box on a hidden page can't take the focus.
            if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget())) {
                const int i = tabs->indexOf(w);
                if (i >= 0)
                    tabs->setCurrentIndex(i);
            }
        }
        box->setFocus();
        box->lineEdit()->selectAll();
        return box;
    }
    return nullptr;
}

// Sets no buddy, so fieldCaption finds this label only if the caller sets one.
QLabel *makeCaption(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLineEdit *makeTextBox(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

} // namespace forms
