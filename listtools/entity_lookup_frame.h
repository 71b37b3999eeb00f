#pragma once
// TFrm_AA_TwoQuery: the drop-down list through which editors, lists and
// statistics windows choose a coded entity: a customer or supplier
// ("aa_company"), a staff member ("v_aa_stafflist"), a product
// ("v_aa_goodslist"), a product line of a contract ("v_aa_pactgoodslist"),
// a contract ("v_aa_pactlist"), an invoice ("v_aa_pactinvoicelist") or a
// plan ("v_aa_pactprojectlist") of a contract. Embedded once per host in a
// LookupPanel (the host's PL_TwoQuery).
//
// Edit mode, from a LookupEdit's popupInit():
//
//   Frm_AA_TwoQuery1->OpenLookup(PL_TwoQuery, Box_Salesman, "v_aa_stafflist", "staffid",
//                                "staffid,tablecode,name,departmentid,by_department", "ywy_flag=1",
//                                Box_Department);
//
// A pick writes the display text into the edit and the key into its Tag,
// and fills the companions the host gave: the seven info edits (company
// contacts, invoice number), the department edit (a salesman's department)
// and the charge edits of SetChargeEdits (invoice and plan amounts, the
// plan's currency and charge type).
//
// Grid mode, from the popup handler of a line grid's column:
//
//   col.popupHandler = [this](DataGrid *grid, int, QWidget *editor) {
//       Frm_AA_TwoQuery1->OpenGridLookup(PL_TwoQuery, &FDM_Detail1, grid, "by_goodsno",
//                                        "v_aa_goodslist", "goodsid", "*", "");
//       PL_TwoQuery->popupUnder(editor);
//   };
//
// A pick copies the picked row into the current line (appended when the
// table is empty), posts it and opens the editor of the next visible column
// (or moves to the next row after the last one).
//
// Typed search text is taken literally in the LIKE tests. Contract product
// lines are identified by "pactgoodsid", so two lines of the same product
// stay apart.
#include "lookup_frame_base.h"

#include <array>

class DataGrid;
class MemTable;

class TFrm_AA_TwoQuery : public LookupFrameBase {
    Q_OBJECT
public:
    explicit TFrm_AA_TwoQuery(QWidget *parent = nullptr);

    using InfoEditList = std::array<QWidget *, 7>;

    std::array<QPointer<QWidget>, 7> InfoEdits;
    QPointer<LookupEdit> DepartmentEdit;
    QPointer<LookupEdit> ChargeCurrencyEdit;
    QPointer<LookupEdit> ChargeTypeEdit;
    QPointer<QWidget> UnpaidAmountEdit;
    QPointer<QWidget> AmountEdit;
    QString AddTable;

    void OpenLookup(const LookupRequest &request) override;
    // Edit mode.
    void OpenLookup(QWidget *hostPanel, LookupEdit *targetEdit, const QString &source, const QString &keyField,
                    const QString &fieldList, const QString &extraCondition, LookupEdit *departmentEdit = nullptr,
                    const InfoEditList &infoEdits = {});

    // Companions of invoice and plan picks (the receipt and payment editor);
    // kept until set again. unpaidAmount receives "by_wjamt", amount
    // "invoiceamt" or "amt".
    void SetChargeEdits(LookupEdit *chargeCurrency, LookupEdit *chargeType, QWidget *unpaidAmount, QWidget *amount);

    void PickCurrent() override;
    void SpBtClearClick() override;
    void SpBtAddClick() override;

protected:
    QString searchConditionFor(const QString &text) const override;
    QString scopeCondition() const override;

private:
    bool isStaffSource() const;
    void pickIntoEdit(int row);
    void pickIntoGrid(int row);
    QStringList gridKeyTargets() const;
    void updateAddButton();
};

// The search columns of a source (the LIKE tests of the typed text).
QStringList EntityLookupSearchColumns(const QString &source);
