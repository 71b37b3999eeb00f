#pragma once
// TFrm_AA_OneQuery: the drop-down list of a code-table field (dictionaries
// and departments). Embedded once per host form in a LookupPanel; every
// LookupEdit of the host that looks up a code table opens it:
//
//   connect(Box_Chargetype, &LookupEdit::popupInit, this, [this] {
//       Frm_AA_OneQuery1->OpenLookup(PL_OneQuery, Box_Chargetype, "aa_chargetype", "chargetypeid", "*", "");
//   });
//
// It lists the table's rows in use ("name", "namecode"), narrows them while
// the user types (name or mnemonic containing the text, taken literally),
// and a pick writes "name" into the edit's text and the key into its Tag.
// "清空数据" sets the edit to empty text and Tag 0; "退出" leaves it as it was.
// "新增" opens the dictionary or department editor registered in
// editor_hooks.h (disabled with the tip "尚未提供" until one is).
//
// A code-table column of a line grid uses the same frame in grid mode
// (OpenGridLookup from the column's popup handler): a pick writes "name"
// into the target column and the key into the key column of the current
// line, posts it and opens the editor of the next column.
#include "lookup_frame_base.h"

#include <vector>

// Row of DictionaryCaptionMap: what "新增" hands to the dictionary editor.
struct DictionaryCaption {
    QString table;
    QString keyField;
    QString caption;      // caption word ("单位")
    QString listCaption;  // list caption ("计量单位")
};
// The seventeen dictionaries that "新增" can extend, in their fixed order.
const std::vector<DictionaryCaption> &DictionaryCaptionMap();
// The row of a table; nullptr when the table has none.
const DictionaryCaption *FindDictionaryCaption(const QString &table);

class TFrm_AA_OneQuery : public LookupFrameBase {
    Q_OBJECT
public:
    explicit TFrm_AA_OneQuery(QWidget *parent = nullptr);

    static constexpr int kPanelWidth = 400;

    QString DictTable;
    QString DictKeyField;
    QString DictNameField;
    QString DictCaption;
    QString DictListCaption;

    // Configures the frame for one drop-down and starts the load.
    void OpenLookup(QWidget *hostPanel, LookupEdit *targetEdit, const QString &table, const QString &keyField,
                    const QString &fieldList, const QString &extraCondition);
    void OpenLookup(const LookupRequest &request) override;

    void PickCurrent() override;
    void SpBtClearClick() override;
    void SpBtAddClick() override;

protected:
    QString searchConditionFor(const QString &text) const override;
    QString scopeCondition() const override;

private:
    void updateAddButton();
    void pickIntoGrid(int row);
};
