#pragma once
// Cell editors of a DataGrid, one per editor kind: line edits for text and
// numbers (numbers checked while typing), the client's date box (Enter and
// Tab write a date or an emptied cell, Esc leaves the cell), combo boxes, a
// drop-down edit whose button (or Down) calls the column's popup handler,
// a multi-line edit for memos. Check boxes toggle without an editor.
#include <QLineEdit>
#include <QStyledItemDelegate>

class DataGrid;

// The editor of a popup column: a line edit with a drop-down button.
class GridPopupEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit GridPopupEdit(QWidget *parent = nullptr);
signals:
    void popupRequested();
protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(DataGrid *grid);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    DataGrid *m_grid;
};
