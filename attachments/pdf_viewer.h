#pragma once
// TFrm_Clt_PicFilePDF "浏览PDF文件": one PDF attachment, downloaded whole with
// progress and speed, shown with zoom, a page thumbnails pane and find.
#include "forms/form_window.h"

#include <QElapsedTimer>
#include <QPointF>
#include <atomic>
#include <memory>
#include <vector>

class MemTable;
class PdfPane;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QTextEdit;
class QTimer;
class QToolButton;

class TFrm_Clt_PicFilePDF : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFilePDF(QWidget *owner = nullptr);
    ~TFrm_Clt_PicFilePDF() override;

    QString FileUid;
    qint64 PicFileId = 0;
    MemTable *FDM_Master1 = nullptr; // the browser's table; only read

    void ToolButton5Click(); // 刷新
    void Find(const QString &text);
    void Zoom(double factor);

    // for tests
    int pageCount() const;
    int thumbnailCount() const;
    int findResults() const;
    QString findStatus() const;
    QString lastError() const { return m_lastError; }
    QString particulars() const;
    QString speedText() const;

signals:
    void downloadDone(bool ok);

protected:
    void FormShow() override;
    void FormClose() override;

private:
    struct Progress {
        std::atomic<qint64> received {0};
        std::atomic<qint64> total {0};
    };
    void showDocument(const QByteArray &data);
    void updateProgress();
    void fillThumbnails();
    void fillParticulars();
    QString field(const char *column) const;

    int m_row = -1;
    QString m_lastError;
    QElapsedTimer m_started;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::shared_ptr<Progress> m_progress;
    QTimer *m_progressTimer = nullptr;
    std::unique_ptr<PdfPane> m_pdf; // null without the PDF view module
    QString m_pdfMissing;           // then why, shown in its place
    struct FindHit {
        int page;
        QPointF at;
    };
    QString m_findFor;            // the text m_hits were found for
    std::vector<FindHit> m_hits;  // in page order
    int m_hitNo = -1;             // the hit shown
    QLabel *m_findStatus = nullptr;
    QListWidget *m_thumbs = nullptr;
    QLineEdit *m_findText = nullptr;
    QTextEdit *RichEdit1 = nullptr;
    QWidget *PL_Progress = nullptr;
    QProgressBar *PB_Progress = nullptr;
    QLabel *LB_Progress = nullptr;
};
