#pragma once
// What other folders use of the attachments: the browser and the batch
// export behind OpenPicFiles and OpenOutputFile (core/rights.h), the PDF
// merge tool and the batch import of contract attachments.
class QWidget;

// Makes OpenPicFiles and OpenOutputFile open the attachment windows.
void InstallAttachmentWindows();
// "合并PDF": the merge tool on its own; nothing is read back.
void OpenPdfMerge(QWidget *owner);
// "导入合同图文" for contracts. The caller tests the right.
void OpenBatchImport(QWidget *owner);
