#pragma once
// TFrm_PR_PrintCfgList ("打印配置"): the local print styles per report kind,
// with design, new, title, import, export, restore, delete, preview and upload.
#include "forms/form_window.h"
#include "platform/data/memtable.h"

class DataGrid;
class QPushButton;
class QTreeWidget;

class TFrm_PR_PrintCfgList : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_PR_PrintCfgList(QWidget *owner = nullptr);

    DataGrid *cxGDBTV_M() const { return m_cxGDBTV_M; }
    const MemTable &Query_Print() const { return m_Query_Print; }
    int Flag1 = 0, Flag2 = 1;    // PrintStyleKind
    QString ListCondition = QStringLiteral(" 1=1");

    // Reloads the kind's styles and focuses `recId` (or the first row).
    void LoadPrintStyles(int recId = 0);
    void selectKind(int flag2);

    void BtnDesignClick();
    void BtnAddClick();
    void BtnTitleClick();
    void BtnImportClick(const QString &chosenFile = QString());
    void BtnExportClick(const QString &chosenPath = QString());
    void BtnRestoreClick();
    void BtnDeleteClick();
    void BtnPreviewClick();
    void BtnUploadClick();

private:
    QTreeWidget *m_TreeView1;
    DataGrid *m_cxGDBTV_M;
    MemTable m_Query_Print;
    QPushButton *m_BtnDesign, *m_BtnAdd, *m_BtnTitle, *m_BtnImport, *m_BtnExport, *m_BtnRestore, *m_BtnDelete, *m_BtnPreview,
        *m_BtnUpload, *m_BtnClose;

    bool passes(const QString &right, const QString &operation);
    int focusedRecId() const;
    QString focusedText(const char *column) const;
    // AppPath/Print/<PrintFile> of the focused row, or empty when the name
    // is not a plain file name.
    QString focusedFile() const;
    void openEditor(int isModify, const QString &source, const QString &presetName);
};
