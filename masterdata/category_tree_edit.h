#pragma once
// TFrm_Clt_TreeEdit1 ("分类资料"): name and number of one node of a category
// table, new or existing, saved through "AA_Tree1/". The server numbers a
// node whose number is left empty and keeps the code paths. The tree list
// reloads when Saved is 1.
//
// Modes 0 and 1 stay inserts for the dialog's life: after "保存新增" the
// name empties and the number stays for the next node under the same
// parent. Mode 2 reads the node back at show (a node deleted meanwhile
// cannot be saved); its saved texts become the baseline, so a second save
// without changes sends nothing.
#include "forms/record_editor.h"
#include "masterdata/tree_rules.h"

class QLabel;
class QLineEdit;

class TFrm_Clt_TreeEdit1 : public forms::RecordEditor {
    Q_OBJECT
public:
    // The category table and its key column name the rights and the node's row.
    TFrm_Clt_TreeEdit1(const QString &treeTable, const QString &treeKeyField, QWidget *owner = nullptr);

    static constexpr int kClientWidth = 347;
    static constexpr int kClientHeight = 138;

    // Set by the tree list before showing.
    int NodeEditMode = 0;        // 0 same level, 1 below, 2 modify
    qint64 ParentNodeId = -1;
    qint64 NodeId = 0;           // mode 2
    const QString TreeTable;
    const QString TreeKeyField;
    // Read by the tree list: 1 after any successful save.
    int Saved = 0;
    int Cancelled = 0;
    QString BaselineName;
    QString BaselineCode;

    QLineEdit *Edit1 = nullptr;  // 名称 (preset by the list in mode 2)
    QLineEdit *Edit2 = nullptr;  // 编号
    QLabel *Label1 = nullptr;

    // 取消退出: closes without the question.
    void BitBtn3Click();
    // Esc, the title bar's cross and 取消退出: the three-way question first
    // when something changed and the applicable save button is enabled.
    void reject() override;

protected:
    void FormShow() override;
    void buildFields(QVBoxLayout *root) override;
    void clearForNew() override;
    void fillFromRecord() override;
    bool validate() override;
    forms::SavePlan planSave(const QString &now) override;
    QWidget *firstField() override;
    QWidget *nextOnEnter(QWidget *from) override;
    bool hasChanges() override;

private:
    TreeNodeText typed() const;
    bool modifying() const { return NodeEditMode == int(::NodeEditMode::Modify); }

    bool m_closeAfterSave = false;
    bool m_leaving = false;
};
