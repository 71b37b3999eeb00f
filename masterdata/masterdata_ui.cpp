/*
 * Builds the widgets and columns the master-data windows have in common and holds the small
 * behaviours that go with them. buildEditHead only creates the fields: the editor must pass their
 * events to editHeadEvent for the mnemonic to be filled, and call chainEditFields for the Enter
 * order. Nothing is kept here between calls; the widgets belong to the parents passed in.
 */
#include "masterdata/masterdata_ui.h"

#include "core/data_colours.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/text_utils.h"
#include "forms/enter_chain.h"
#include "platform/grid/grid_layout_row.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QTabWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace md {

GridBuildOptions layoutColumns(GridBuildOptions options, std::function<void(const GridLayoutRow &, GridColumn &)> more)
{
    // The caller's own hook is copied out before it is replaced, so the new one can run it first.
    // The order is base, then the layout's rules, then `more`, which therefore has the last word
    // on a column.
    const auto base = options.adjustColumn;
    options.adjustColumn = [base, more](const GridLayoutRow &row, GridColumn &column) {
        if (base)
            base(row, column);
        column.headerAlignment = Qt::AlignCenter;
        // The layout can lock a column but not unlock one that is already read-only.
        column.readOnly = column.readOnly || row.d_readonly;
        if (more)
            more(row, column);
    };
    return options;
}

GridColumn listColumn(const char *field, const char16_t *caption, int width, bool check)
{
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.caption = QString::fromUtf16(caption);
    c.width = width;
    c.readOnly = true;
    c.headerAlignment = Qt::AlignCenter;
    if (check)
        c.editor = GridEditorKind::CheckBox;
    return c;
}

QLineEdit *lineEdit(QWidget *parent, int maxLength)
{
    auto *e = new QLineEdit(parent);
    // The limit also cuts text set by code, not just typed text.
    e->setMaxLength(maxLength);
    return e;
}

EditHead buildEditHead(QWidget *owner, QBoxLayout *root, const QString &nameCaption, const QString &numberCaption,
                       const QString &fourthCaption)
{
    EditHead h;
    h.panel = new QWidget(owner);
    auto *head = new QGridLayout(h.panel);
    h.nameLabel = requiredLabel(nameCaption, h.panel);
    h.numberLabel = requiredLabel(numberCaption, h.panel);
    h.name = lineEdit(h.panel, 200);
    h.namecode = lineEdit(h.panel, 200);
    h.number = lineEdit(h.panel, 50);
    h.number->setPlaceholderText(QStringLiteral("编号为空，保存新增时系统自动编号"));
    h.fourth = lineEdit(h.panel, 100);
    head->addWidget(h.nameLabel, 0, 0, Qt::AlignRight);
    head->addWidget(h.name, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("助记码："), h.panel), 0, 2, Qt::AlignRight);
    head->addWidget(h.namecode, 0, 3);
    head->addWidget(h.numberLabel, 1, 0, Qt::AlignRight);
    head->addWidget(h.number, 1, 1);
    head->addWidget(new QLabel(fourthCaption, h.panel), 1, 2, Qt::AlignRight);
    head->addWidget(h.fourth, 1, 3);
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 1);
    root->addWidget(h.panel);

    h.pages = new QTabWidget(owner);
    h.page = new QWidget(h.pages);
    h.pages->addTab(h.page, QStringLiteral("基本信息"));
    root->addWidget(h.pages, 1);
    return h;
}

void editHeadEvent(const EditHead &head, QObject *watched, QEvent *event)
{
    // Works only when the editor has installed its event filter on both fields, as nothing here
    // does so.
    if (event->type() == QEvent::FocusOut && (watched == head.name || watched == head.namecode))
        FillMnemonic(head.name, head.namecode);
}

void chainEditFields(const EditHead &head, QObject *owner, const QList<QWidget *> &chain)
{
    auto *enter = new forms::EnterChain(owner);
    enter->add(std::vector<QWidget *>(chain.begin(), chain.end()));
    QTabWidget *pages = head.pages;
    // A field on a tab that is not current is hidden and cannot take the focus, so its page is
    // brought up before the field is tried. Fields in the panel above the tabs match no page and
    // leave the current one as it is.
    enter->setBeforeTry([pages](QWidget *field) {
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(field))
                pages->setCurrentIndex(i);
    });
}

QFrame *sunkenPanel(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

QLabel *requiredLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    markRequired(l);
    return l;
}

void markRequired(QWidget *field)
{
    QPalette p = field->palette();
    // Labels draw with WindowText and line edits with Text, so setting both makes this work for
    // either kind of field.
    p.setColor(QPalette::WindowText, QColor(DataColour::Required));
    p.setColor(QPalette::Text, QColor(DataColour::Required));
    field->setPalette(p);
}

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    release();
}

void BusyCursor::release()
{
    // Override cursors form a stack, and each set needs exactly one restore. The flag lets a
    // caller release early, say before a message box, without the destructor popping a second
    // time.
    if (m_on) {
        m_on = false;
        QApplication::restoreOverrideCursor();
    }
}

void FillMnemonic(QLineEdit *name, QLineEdit *mnemonic)
{
    // Changing the name later does not touch a mnemonic that is already there; clearing the
    // mnemonic and leaving either field derives it afresh.
    if (mnemonic->text().isEmpty() && !name->text().isEmpty())
        mnemonic->setText(PinyinCode(name->text()));
}

} // namespace md
