#pragma once
// The category drop-down of the product and customer editors: a read-only
// LookupEdit whose popup holds the category tree (root "全部") with
// "清空数据" and "退出". A double click or Enter on a node picks it (the root
// clears the pick) and moves the focus on.
#include "platform/net/http_client.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <functional>

class LookupEdit;
class LookupPanel;
class MemTable;
class QToolButton;
class QTreeWidget;

class CategoryDropDown : public QFrame {
    Q_OBJECT
public:
    // `edit` gets the pick; `next` takes the focus after a pick.
    CategoryDropDown(LookupEdit *edit, QWidget *host);

    void setNextFocus(QWidget *next) { m_next = next; }
    // Rebuilds the tree from the loaded rows.
    void fill(MemTable &rows, const QString &keyField);
    // Picks the current node as a double click does.
    void pickCurrent();
    void clearPick();

    LookupPanel *panel() const { return m_panel; }
    QTreeWidget *TreeView1;
    QToolButton *SpBtClear;   // 清空数据
    QToolButton *SpBtClose;   // 退出

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void closeBack();

    QPointer<LookupEdit> m_edit;
    QPointer<QWidget> m_next;
    LookupPanel *m_panel;
};

// What the product and customer editors load beside their record: the
// category tree of the drop-down and the operator's captions of the field
// panels (label layout).
struct EditorSideLoads {
    QString treeTable;
    QString treeKeyField;
    QString labelLayout;
    CategoryDropDown *picker = nullptr;
    QList<QWidget *> labelPanels;
};
// Starts both on quiet workers of `owner`; `ended` runs on the main thread
// after each while `owner` lives.
void StartEditorSideLoads(QWidget *owner, const HttpClient &client, const EditorSideLoads &loads,
                          std::function<void()> ended);
