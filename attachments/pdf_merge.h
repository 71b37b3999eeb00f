#pragma once
// TFrm_Clt_PicFile8 "合并PDF": local PDF files collected from the file dialog
// or dropped files and folders, ordered, merged into one document (qpdf),
// checked in the viewer and saved under a proposed name. A file that cannot
// be merged is named and nothing merged can be saved.
#include "forms/form_window.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class PdfPane;
class QTreeWidget;
class QPushButton;
class QToolButton;

// Merges the pages of `inputs` in order into `output`. On failure returns
// false with the failing input in `failedFile` (empty when writing failed)
// and the reason in `error`.
bool MergePdfFiles(const QStringList &inputs, const QString &output, QString *failedFile, QString *error);
// The PDF files among `names`: files ending in ".pdf" in any case, and those
// inside folders at any depth (by name within each folder).
QStringList CollectPdfFiles(const QStringList &names);
// "LXS_" + version + "_" + "yyyy-mm-dd_hhmmss" + ".pdf".
QString ProposedMergeName(const QDateTime &now);

class TFrm_Clt_PicFile8 : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFile8(QWidget *owner = nullptr);
    ~TFrm_Clt_PicFile8() override;

    int Saved = 0;
    QStringList SavedFiles; // merged files saved in this opening, in save order

    // Lists the PDF files among `names` (folders scanned at any depth) on a
    // worker behind the wait box; filesAdded() once they are in. Chosen files
    // (`chosen`) that cannot be read stop the listing with a message; dropped
    // names that are no PDF file are passed over silently.
    void AddFiles(const QStringList &names, bool chosen = false);
    void SpeedButton1Click();   // 添加文件
    void SpeedButton2Click();   // 删除文件
    void SpeedButton3Click();   // 上移文件
    void SpeedButton4Click();   // 下移文件
    void N6Click();             // 清空文件
    void BitBtn1Click();        // 合并PDF>>
    void BitBtn4Click();        // 保存

    // for tests
    QStringList listedFiles() const;
    void selectRow(int row);
    int mergedPages() const;
    QString mergedFile() const { return m_merged; }
    bool merging() const { return isBusy(); }

signals:
    void mergeDone(bool ok);
    void filesAdded();

protected:
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void closeMerged();

    int currentRow() const;
    void setCurrentRow(int row);

    QTreeWidget *ListView1 = nullptr;
    std::unique_ptr<PdfPane> m_pdf; // the preview; null without the PDF view module
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn4 = nullptr;
    QTemporaryDir m_temp;
    QString m_merged;
    int m_mergeCount = 0;
};
