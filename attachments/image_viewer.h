#pragma once
// TFrm_Clt_PicFile2 "原始图片": the full-size pictures of the browser's list
// (pictures and .psd files), fetched in four parts, decoded off the GUI
// thread; navigation, turning, wheel zoom, fit, particulars and export.
#include "attachments/picfile_senders.h"
#include "forms/form_window.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <atomic>
#include <memory>

class MemTable;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QProgressBar;
class QTextEdit;
class QTimer;
class QToolButton;

// The four navigation buttons' states for row `rowNo` (1-based) of `rowCount`.
struct NavState {
    bool first = false, prior = false, next = false, last = false;
    bool operator==(const NavState &) const = default;
};
NavState NavigationState(int rowNo, int rowCount);

class TFrm_Clt_PicFile2 : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFile2(QWidget *owner = nullptr);
    ~TFrm_Clt_PicFile2() override;

    int ReferBillType = 0;
    QString FileUid;
    qint64 PicFileId = 0;
    MemTable *FDM_Master1 = nullptr; // the browser's table; only read

    void SpBtFirstClick();
    void SpBtPriorClick();
    void SpBtNextClick();
    void SpBtLastClick();
    void ToolButton5Click();
    void Rotate(int degrees);
    void FitToWindow();

    // for tests
    int rowCount() const { return int(m_rows.size()); }
    int rowNo() const { return m_pos + 1; }
    NavState navState() const;
    QImage shownImage() const { return m_image; }
    // what the view shows: the picture, or the file type's icon when it cannot be drawn
    QPixmap shownPixmap() const;
    QString particulars() const;
    QString statusText(int panel) const;
    QString lastError() const { return m_lastError; }
    bool downloading() const { return isBusy(); }

signals:
    void downloadDone(bool ok);

protected:
    void FormShow() override;
    void FormClose() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void moveTo(int pos);
    void startDownload();
    void showPicture(const QImage &image);
    void showTypeIcon();
    void fillParticulars();
    void updateProgress();
    QString field(const char *column) const;

    std::vector<int> m_rows; // table rows of pictures
    int m_pos = -1;
    QImage m_image;
    int m_rotation = 0;
    QString m_lastError;
    QElapsedTimer m_started;
    std::shared_ptr<PartedProgress> m_progress;
    std::shared_ptr<std::atomic<bool>> m_cancel;

    QToolButton *SpBtFirst = nullptr;
    QToolButton *SpBtPrior = nullptr;
    QToolButton *SpBtNext = nullptr;
    QToolButton *SpBtLast = nullptr;
    QToolButton *ToolButton5 = nullptr;
    QToolButton *ToolButton4 = nullptr;
    QTextEdit *RichEdit1 = nullptr;
    QGraphicsView *ImageEnView1 = nullptr;
    QGraphicsScene *m_scene = nullptr;
    QGraphicsPixmapItem *m_item = nullptr;
    QWidget *PL_Progress = nullptr;
    QProgressBar *PB_Progress = nullptr;
    QLabel *LB_Progress = nullptr;
    QLabel *StatusTotal = nullptr;
    QLabel *StatusCurrent = nullptr;
    QTimer *m_progressTimer = nullptr;
};
