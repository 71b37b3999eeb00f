#pragma once
// The small builders every window uses: tool buttons and tool bars, the
// save/exit button row of the editors, labelled field rows and list columns.
#include "platform/grid/grid_types.h"

#include <QString>
#include <initializer_list>
#include <vector>

class DateBox;
class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QIcon;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class QWidget;

namespace forms {

// The windows' pictures (":/forms/icons/<name>.svg": add, edit, delete,
// close, export, refresh); safe to call more than once.
void initIcons();
QIcon icon(const QString &name);

// A flat tool button with text beside its picture (empty name: no picture).
QToolButton *makeToolButton(QWidget *parent, const QString &text, const QString &iconName);

// A tool bar strip in the shared style; buttons go left to right, a stretch
// pushes the rest to the right edge.
class ToolBar {
public:
    explicit ToolBar(QWidget *parent);
    QWidget *widget() const { return m_bar; }
    QHBoxLayout *layout() const { return m_row; }
    QToolButton *add(const QString &text, const QString &iconName);
    void addWidget(QWidget *w);
    void addStretch();

private:
    QWidget *m_bar;
    QHBoxLayout *m_row;
};

// The button row at the foot of a record editor: a line, then right-aligned
// "保存新增(&S)", "保存退出(&A)", "取消退出(&C)". None is a default button,
// so Enter in a field never saves.
struct SaveButtons {
    QPushButton *saveNew = nullptr;
    QPushButton *saveExit = nullptr;
    QPushButton *cancel = nullptr;
};
SaveButtons makeSaveButtons(QWidget *parent);
// The line and the row of the buttons, at the end of `into`.
void addSaveButtonRow(QBoxLayout *into, const SaveButtons &buttons);
// The same buttons in a column at the right end of `row`, at its foot.
void addSaveButtonColumn(QBoxLayout *row, const SaveButtons &buttons);

// Caption and field, one per grid row from `row` on: the caption in column
// 0 (right-aligned), the field in column 1. `row` ends after the last one.
struct FieldRow {
    QString caption;   // "标题："
    QWidget *field = nullptr;
};
std::vector<QLabel *> addFieldRows(QGridLayout *grid, int &row, const std::vector<FieldRow> &rows);

// A field's caption, right-aligned before it.
QLabel *makeCaption(QWidget *parent, const QString &text);
// A one-line text box named `name` that takes at most `maxLength` characters.
QLineEdit *makeTextBox(QWidget *parent, const char *name, int maxLength);

// A multi-line box that keeps at most `limit` characters: a longer text,
// typed or pasted, is cut there with the caret at its end.
void limitTextLength(QTextEdit *edit, int limit);
void limitTextLength(QPlainTextEdit *edit, int limit);

// A read-only list column of the given design width, header centred.
GridColumn listColumn(const char *field, const char *caption, int width);

// Widths that fill `room` in the proportions of the design widths without
// going below each column's least width; when the least widths do not fit
// the sum may exceed the room (the grid scrolls). Rounding left over goes
// to the last column.
std::vector<int> fitColumnWidths(const std::vector<int> &design, const std::vector<int> &least, int room);

// The caption of a field: the text of the label whose buddy it is (or
// holds it), else its accessible name.
QString fieldCaption(const QWidget *field);

// The first box that holds neither a date nor, where allowed, nothing:
// its refusal is shown (naming the field by its label), its tab brought
// forward and the box focused. nullptr when every box may be saved.
DateBox *refuseBadDate(std::initializer_list<DateBox *> boxes);

} // namespace forms
