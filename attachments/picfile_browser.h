#pragma once
// TFrm_Clt_PicFile1 "图文管理": the attachments of one contract or staff
// member as 256-pixel tiles with tick boxes. Every row gets a tile (a
// placeholder until or unless its thumbnail arrives), so 总数 always equals
// the tiles. Thumbnails come in parallel, a bounded number at once.
#include "attachments/picfile_rules.h"
#include "forms/form_window.h"
#include "platform/data/memtable.h"

#include <QJsonObject>
#include <QPointer>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QProgressBar;
class QToolButton;
class ThumbnailLoader;

// The keys a tile carries (its "top text" JSON object).
QJsonObject PicFileItemKeys(const MemTable &table, int row);
// The tile's info text: "【√】" for the default attachment, then the name (one
// blank when empty).
QString PicFileInfoText(const QString &username, bool defaultflag);

class TFrm_Clt_PicFile1 : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFile1(QWidget *owner = nullptr);
    ~TFrm_Clt_PicFile1() override;

    int ReferBillType = 0;
    int ReferMasterId = 0;
    int ReferDetailId = 0;
    QString ListCondition;

    void LoadPicFileList();
    void SpBtAddClick();
    void SpBtEditClick();
    void SpBtDeleteClick();
    void OpenItem(int index);
    void ExportItem(int index);
    void SetAllChecked(bool on);

    // for tests and the bench
    QListWidget *view() const { return ImageEnMView1; }
    const MemTable &rows() const { return FDM_Master1; }
    int tileCount() const;
    bool thumbnailsLoading() const;
    // 0 总数, 1 当前, 2 the thumbnails' wait text while they come (else empty)
    QString statusText(int panel) const;

signals:
    void listLoaded();
    void thumbnailsLoaded();
    void firstThumbnail();
    void deletionDone();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void fillTiles();
    // The tile of an attachment, -1 when it is not shown.
    int tileOf(qint64 id) const;
    void setThumbnail(qint64 key, const QImage &image);
    void updateStatus();
    QList<int> checkedItems() const;
    bool testRight(const char *operation, const QString &word) const;
    void downloadWholeFile(const QString &fileuid, const QString &username);

    MemTable FDM_Master1;
    QListWidget *ImageEnMView1 = nullptr;
    QToolButton *SpBtAdd = nullptr;
    QToolButton *SpBtEdit = nullptr;
    QToolButton *SpBtDelete = nullptr;
    QToolButton *SpBtClose = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QLabel *LB_ThumbWait = nullptr;   // beside the progress bar while thumbnails come
    QLabel *StatusTotal = nullptr;
    QLabel *StatusCurrent = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPointer<ThumbnailLoader> m_loader;
    bool m_firstSignalled = false;
};
