#pragma once
// TFrm_Clt_TreeEdit1 ("分类资料"): name and number of one node of a category
// table, new or existing. Saves through "AA_Tree1/" on the main thread; the
// server numbers a node whose number is left empty and keeps the code paths.
// The tree list reloads when Saved is 1.
#include "masterdata/tree_rules.h"
#include "platform/net/http_client.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFrm_Clt_TreeEdit1 : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_TreeEdit1(QWidget *owner = nullptr);

    static constexpr int kClientWidth = 347;
    static constexpr int kClientHeight = 138;

    // Set by the tree list before showing.
    int NodeEditMode = 0;        // 0 same level, 1 below, 2 modify
    qint64 ParentNodeId = -1;
    qint64 NodeId = 0;           // mode 2
    QString TreeTable;
    QString TreeKeyField;
    // Read by the tree list: 1 after any successful save.
    int Saved = 0;
    int Cancelled = 0;
    QString BaselineName;
    QString BaselineCode;

    HttpClient NHP_Edit1;
    QLineEdit *Edit1;        // 名称 (preset by the list in mode 2)
    QLineEdit *Edit2;        // 编号
    QLabel *Label1;
    QPushButton *BitBtn1;    // 保存新增(&S)
    QPushButton *BitBtn2;    // 保存退出(&A)
    QPushButton *BitBtn3;    // 取消退出(&C)

    void FormShow();
    // Saves on the calling (main) thread; true when the save succeeded.
    bool Save();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool changed() const;
    QPushButton *firstEnabledButton() const;

    bool m_shown = false;
    bool m_closing = false;
};
