#pragma once
// TFrm_AA_BaseList ("系统字典"): the fixed tree of the 18 dictionaries and
// the rows of the chosen one; add and modify through the dictionary item
// editor, delete the ticked rows, refresh and export. The main window
// re-reads the default dictionary values after it closes.
#include "forms/list_window.h"
#include "masterdata/dictionary_rules.h"

class QTreeWidget;

class TFrm_AA_BaseList : public forms::ListWindow {
    Q_OBJECT
public:
    explicit TFrm_AA_BaseList(QWidget *owner = nullptr);
    static forms::ListSpec listSpec();

    static constexpr int kClientWidth = 598;
    static constexpr int kClientHeight = 544;

    QTreeWidget *TreeView1;
    QString DictTable;
    QString DictKeyField;
    QString DictCaption;

    // The click on a node: takes its dictionary and loads it.
    void TreeView1Click();
    void selectDictionary(int index);

protected:
    void openEditor(int isModify) override;

private:
    void takeDictionary(int index);
};
