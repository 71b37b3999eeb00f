#pragma once
// The left side of the product and customer lists: a page control whose
// first page is the category tree (menu 刷新/展开/收拢, an activity
// indicator while it loads), with room below the pages for the list's own
// buttons. The tree loads on a worker.
#include "platform/net/http_client.h"

#include <QString>
#include <QWidget>

class QTabWidget;
class QTreeWidget;
class QVBoxLayout;
class WaitSpinner;

class CategoryPages : public QWidget {
    Q_OBJECT
public:
    CategoryPages(const QString &treeTable, const QString &treeKeyField, QWidget *parent);

    QTabWidget *LeftPages;
    QTreeWidget *TreeView1;
    WaitSpinner *AID_Tree;
    HttpClient NHP_Tree;

    // Under the page control: the list's own buttons or radio buttons.
    QVBoxLayout *column() const { return m_column; }

    void LoadTree();
    bool isLoading() const { return m_loads > 0; }

    // The selected category: its id, name and levelcode (the root gives none).
    struct Category {
        qint64 id = 0;
        QString name;
        QString levelcode;
    };
    Category selected() const;

Q_SIGNALS:
    // A click on a node (the lists query again).
    void nodeClicked();

private:
    QString m_table;
    QString m_keyField;
    QVBoxLayout *m_column;
    int m_loads = 0;
};
