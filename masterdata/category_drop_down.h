#pragma once
// The category drop-down of the product and customer editors: a read-only
// LookupEdit whose popup holds the category tree (root "全部") with
// "清空数据" and "退出". A double click or Enter on a node picks it (the root
// clears the pick) and moves the focus on.
#include "listtools/tree_pick_popup.h"
#include "platform/net/http_client.h"

#include <QList>
#include <QPointer>
#include <functional>

class CategoryDropDown : public TreePickPopup {
    Q_OBJECT
public:
    // `edit` gets the pick.
    CategoryDropDown(LookupEdit *edit, QWidget *host);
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
