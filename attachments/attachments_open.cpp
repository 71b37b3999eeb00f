/*
 * Connects callers to the attachment windows through two installed handlers and two direct
 * functions. Each creates its window on the stack, sets the fields it needs before exec, and
 * destroys it once exec returns.
 */
#include "attachments/attachments_open.h"

#include "attachments/batch_export.h"
#include "attachments/batch_import.h"
#include "attachments/pdf_merge.h"
#include "attachments/picfile_browser.h"
#include "core/rights.h"
#include "platform/grid/data_grid.h"

void InstallAttachmentWindows()
{
    SetPicFilesWindow([](int kind, int masterId, int detailId) {
        TFrm_Clt_PicFile1 window;
        window.ReferBillType = kind;
        window.ReferMasterId = masterId;
        window.ReferDetailId = detailId;
        window.exec();
    });
    // The window keeps both pointers, not copies, so table and view must outlive exec.
    SetOutputFileWindow([](int kind, MemTable *table, DataGrid *view) {
        TFrm_Clt_OutputFile1 window;
        window.SourceTable = table;
        window.SourceBandedView = view;
        window.ReferBillType = kind;
        window.exec();
    });
}

void OpenPdfMerge(QWidget *owner)
{
    TFrm_Clt_PicFile8 window(owner);
    window.exec();
}

void OpenBatchImport(QWidget *owner)
{
    TFrm_Clt_InputFile1 window(owner);
    window.ReferBillType = 0;
    window.exec();
}
