/*
 * Supplies a DataGrid with its cell editors: it creates, fills, reads back and places them. The
 * column's editor kind picks the widget in createEditor; setEditorData and setModelData then go by
 * the widget's class and ask the kind again only where one class serves several kinds. Values
 * enter an editor through the model's EditRole and leave through the model's setData, which is
 * skipped when the entry changes nothing. A date box takes its keys in an inner line edit, so
 * eventFilter passes the events that end an edit on in the box's name.
 */
#include "grid_delegate.h"

#include "data_grid.h"
#include "number_format.h"
#include "platform/widgets/date_box.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QSpinBox>

namespace {

// Null or invalid gives an empty text, so an empty cell opens blank and not as 0. Decimal and
// double are formatted with the column's decimals; other types, such as integers, keep their own
// text.
QString numberEditText(const QVariant &v, int decimals)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return formatPlainNumber(v.value<Decimal>(), decimals >= 0 ? std::max(decimals, 0) : -1);
    if (v.metaType().id() == QMetaType::Double)
        return formatPlainNumber(v.toDouble(), decimals);
    return v.toString();
}

} // namespace

// The arrow button and the Down key emit the same signal, so the handler connected in createEditor
// serves both.
GridPopupEdit::GridPopupEdit(QWidget *parent) : QLineEdit(parent)
{
    QAction *a = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    a->setToolTip(QStringLiteral("下拉选择"));
    connect(a, &QAction::triggered, this, &GridPopupEdit::popupRequested);
}

// Down, with or without Alt, asks for the popup and is not handed to the line edit; other keys
// edit the text as usual.
void GridPopupEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Down || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        emit popupRequested();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

GridDelegate::GridDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid)
{
}

// Returning null means that no editor opens for the cell. Kinds with their own widget return from
// inside the switch; Text leaves it for the plain line edit at the end.
QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(option);
    const GridModel *model = m_grid->gridModel();
    const GridColumn &c = model->column(index.column());
    switch (c.editor) {
    case GridEditorKind::CheckBox:
    case GridEditorKind::Image:
        return nullptr;
    case GridEditorKind::Date: {
        // the client's one date box; a date cell may be left empty
        auto *e = new DateBox(parent);
        e->setAllowEmpty(true);
        e->lineEdit()->setFrame(false);
        // The filter has to sit on the inner line edit, where the keys arrive. The cast is needed
        // because createEditor is const while installEventFilter takes a non-const object.
        e->lineEdit()->installEventFilter(const_cast<GridDelegate *>(this));
        return e;
    }
    case GridEditorKind::ImageCombo: {
        auto *e = new QComboBox(parent);
        // Each item carries its value as item data: setEditorData searches by it and setModelData
        // writes it, never the caption.
        for (const ImageComboItem &it : c.imageItems)
            e->addItem(it.icon, it.text, it.value);
        e->setFrame(false);
        return e;
    }
    case GridEditorKind::Combo: {
        auto *e = new QComboBox(parent);
        e->setEditable(true);
        e->addItems(c.comboItems);
        e->setFrame(false);
        return e;
    }
    case GridEditorKind::Progress: {
        auto *e = new QSpinBox(parent);
        // The spin box holds its value within 0 to 100, whatever is typed or loaded.
        e->setRange(0, 100);
        e->setFrame(false);
        return e;
    }
    case GridEditorKind::Memo:
        return new QPlainTextEdit(parent);
    case GridEditorKind::Currency:
    case GridEditorKind::Calc: {
        auto *e = new QLineEdit(parent);
        const int d = c.decimals;
        // Negative decimals allow a fraction of any length, 0 allows none, otherwise at most that
        // many digits. With 2, "-12.34" passes and a third fraction digit is refused. Empty text
        // matches too, so a number can be cleared.
        const QString frac = d < 0 ? QStringLiteral("(\\.\\d*)?") : d == 0 ? QString() : QStringLiteral("(\\.\\d{0,%1})?").arg(d);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,15}") + frac), e));
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setFrame(false);
        return e;
    }
    case GridEditorKind::Popup: {
        auto *e = new GridPopupEdit(parent);
        e->setFrame(false);
        // The handler expects a table row, while the index holds a display row, which also counts
        // group rows.
        const int tableRow = model->tableRow(index.row());
        // Copied, because the lambda lives as long as the editor and must not hold a reference
        // into the column.
        const GridPopupHandler handler = c.popupHandler;
        QPointer<DataGrid> grid(m_grid);
        QPointer<GridPopupEdit> guard(e);
        connect(e, &GridPopupEdit::popupRequested, e, [grid, guard, handler, tableRow]() {
            if (grid && guard && handler)
                handler(grid.data(), tableRow, guard.data());
        });
        return e;
    }
    case GridEditorKind::Text:
        break;
    }
    auto *e = new QLineEdit(parent);
    e->setFrame(false);
    const int tc = model->tableColumnOf(index.column());
    // The length limit needs a real table column behind the cell, and applies only to text types
    // with a declared size: size 20 stops typing at 20 characters.
    if (tc >= 0 && model->table()) {
        const ColumnDef &def = model->table()->column(tc);
        if (isTextType(def.type) && def.size > 0)
            e->setMaxLength(def.size);
    }
    return e;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const GridModel *model = m_grid->gridModel();
    const GridColumn &c = model->column(index.column());
    const QVariant v = index.data(Qt::EditRole);
    if (auto *e = qobject_cast<DateBox *>(editor)) {
        e->setDate(v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate());
        e->lineEdit()->selectAll();
        return;
    }
    if (auto *e = qobject_cast<QComboBox *>(editor)) {
        if (c.editor == GridEditorKind::ImageCombo) {
            int found = -1;
            // Compares texts and not variants, so values of different types match when their text
            // is equal. Without a match the index stays -1, and setModelData then leaves the cell
            // alone.
            for (int i = 0; i < e->count(); ++i)
                if (GridModel::valueText(e->itemData(i)) == GridModel::valueText(v)) {
                    found = i;
                    break;
                }
            e->setCurrentIndex(found);
        } else {
            // The combo is editable, so a value that is not in its list is still shown.
            e->setCurrentText(GridModel::valueText(v));
        }
        return;
    }
    if (auto *e = qobject_cast<QSpinBox *>(editor)) {
        e->setValue(v.toInt());
        return;
    }
    if (auto *e = qobject_cast<QPlainTextEdit *>(editor)) {
        e->setPlainText(v.toString());
        return;
    }
    if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        if (c.editor == GridEditorKind::Currency || c.editor == GridEditorKind::Calc)
            e->setText(numberEditText(v, c.decimals));
        else
            e->setText(GridModel::valueText(v));
        e->selectAll();
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

// An emptied date box leaves v invalid, which is how a date gets cleared.
void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const GridModel *gm = m_grid->gridModel();
    const GridColumn &c = gm->column(index.column());
    QVariant v;
    if (auto *e = qobject_cast<DateBox *>(editor)) {
        // a text that is no date never replaces the cell's value
        if (!e->isAcceptable())
            return;
        if (!e->isEmpty())
            v = e->date();
    } else if (auto *e = qobject_cast<QComboBox *>(editor)) {
        if (c.editor == GridEditorKind::ImageCombo) {
            if (e->currentIndex() < 0)
                return;
            v = e->currentData();
        } else {
            v = e->currentText();
        }
    } else if (auto *e = qobject_cast<QSpinBox *>(editor)) {
        v = e->value();
    } else if (auto *e = qobject_cast<QPlainTextEdit *>(editor)) {
        v = e->toPlainText();
    } else if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        v = e->text();
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // leave the row untouched when nothing changed: no needless row state
    const QVariant old = index.data(Qt::EditRole);
    // Equal text alone is not enough: the null state must agree as well, with an empty entry
    // counting as null.
    if (GridModel::valueText(old) == GridModel::valueText(v) && old.isNull() == (v.isNull() || GridModel::valueText(v).isEmpty()))
        return;
    // The same number written differently is no change: 12.50 typed over a Decimal 12.5 parses
    // equal and is dropped. An empty entry, or a cell that holds no Decimal, goes on to setData.
    if (c.editor == GridEditorKind::Currency || c.editor == GridEditorKind::Calc) {
        const QString t = v.toString().trimmed();
        if (!t.isEmpty() && !old.isNull() && Decimal::parse(t) && gm->cellValue(index.row(), index.column()).metaType() == QMetaType::fromType<Decimal>()
            && *Decimal::parse(t) == gm->cellValue(index.row(), index.column()).value<Decimal>())
            return;
    }
    model->setData(index, v, Qt::EditRole);
}

// The base filter commits and closes the editor it is handed, so it gets the box and not the line
// edit. Events of other objects reach it unchanged.
bool GridDelegate::eventFilter(QObject *object, QEvent *event)
{
    // A date box takes its keys in its line edit: the keys that end the edit
    // are answered here for the box, which is the editor the grid knows.
    auto *line = qobject_cast<QLineEdit *>(object);
    auto *box = line ? qobject_cast<DateBox *>(line->parentWidget()) : nullptr;
    if (!box || box->lineEdit() != line)
        return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // a text that is no date stays in the box to be put right (or Esc)
            if (!box->isAcceptable()) {
                QApplication::beep();
                return true;
            }
            [[fallthrough]];
        // Escape skips the date check above, so an unfinished date can always be abandoned.
        case Qt::Key_Escape:
            // taken here, so the box does not see the key a second time
            QStyledItemDelegate::eventFilter(box, event);
            return true;
        default: return false;
        }
    }
    // Returning false here keeps the edit open and lets the line edit handle the focus loss
    // itself. Any other loss goes to the base filter as if the box had lost the focus.
    if (event->type() == QEvent::FocusOut) {
        // the calendar drop-down is part of the box; a box the grid is
        // closing is no longer its editor
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason || QApplication::activePopupWidget()
            || m_grid->indexWidget(m_grid->currentIndex()) != box)
            return false;
        return QStyledItemDelegate::eventFilter(box, event);
    }
    return false;
}

void GridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(index);
    QRect r = option.rect;
    // A memo gets room for four lines even in a low row: with a line spacing of 16 it is at least
    // 72 pixels high and covers the rows below, while a cell of 100 keeps its 100.
    if (qobject_cast<QPlainTextEdit *>(editor))
        r.setHeight(std::max(r.height(), editor->fontMetrics().lineSpacing() * 4 + 8));
    editor->setGeometry(r);
}
