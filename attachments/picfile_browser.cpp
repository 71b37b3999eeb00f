/*
 * Shows the attachments of one record as tiles and lets the user add, edit, delete, open and
 * export them. FormShow builds the query condition, LoadPicFileList fetches the rows in a worker,
 * and fillTiles makes one tile per row and starts a ThumbnailLoader for the pictures. Tile i
 * stands for row i of FDM_Master1, so both must be filled and shortened together. Work that
 * finishes later finds its tile by picfileid instead, since positions shift after a deletion. Edit
 * and delete act on the ticked tiles, open and export on a single one.
 */
#include "attachments/picfile_browser.h"

#include "attachments/attachment_widgets.h"
#include "attachments/file_choosers.h"
#include "attachments/image_viewer.h"
#include "attachments/pdf_viewer.h"
#include "attachments/pending_rows.h"
#include "attachments/picfile_editor.h"
#include "attachments/picfile_senders.h"
#include "attachments/thumbnail_loader.h"
#include "core/data_colours.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/path_safety.h"
#include "core/right_codes.h"
#include "core/rights.h"
#include "core/worker_road.h"
#include "forms/form_builders.h"
#include "forms/row_walk.h"
#include "platform/net/http_client.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The row's keys as compact JSON text, which OpenItem and ExportItem parse again instead of
// reading the table.
constexpr int KeysRole = Qt::UserRole;
constexpr int RemarkRole = Qt::UserRole + 1;
constexpr int IdRole = Qt::UserRole + 2;     // picfileid, where thumbnails are delivered
constexpr int Side = 256;

// Draws the remark (the tile's bottom text) in red under the name.
class TileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class draws icon, name and tick box in a rectangle 18 pixels shorter, and the freed
    // strip takes the remark. The same 18 appears in editorEvent and sizeHint; all three must
    // change together.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        o.rect.setBottom(o.rect.bottom() - 18);
        QStyledItemDelegate::paint(painter, o, index);
        // The pen and brush set below must not carry over to the next tile, which is painted with
        // the same painter.
        painter->save();
        if (option.state & QStyle::State_Selected) {
            // the current tile (the one "导出图文" and a double click act on) gets a red frame
            painter->setPen(QPen(QColor(DataColour::CurrentTile), 3));
            painter->setBrush(Qt::NoBrush);
            // Inset by 2 so that the 3 pixel pen stays inside the tile.
            painter->drawRect(option.rect.adjusted(2, 2, -2, -2));
        }
        painter->setPen(QColor(DataColour::TileRemark));
        // In a tile with rows 0 to 289 the base part ends at 271 and this strip covers 272 to 288,
        // so the two never overlap.
        const QRect bottom(option.rect.left(), option.rect.bottom() - 17, option.rect.width(), 17);
        painter->drawText(bottom, Qt::AlignCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(index.data(RemarkRole).toString(), Qt::ElideRight,
                                                        bottom.width()));
        painter->restore();
    }
    // the tick box is hit-tested in the same shortened rectangle it is drawn in
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        QStyleOptionViewItem o(option);
        o.rect.setBottom(o.rect.bottom() - 18);
        return QStyledItemDelegate::editorEvent(event, model, o, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize s = QStyledItemDelegate::sizeHint(option, index);
        // At least 256 + 16 = 272 wide, and 18 higher than the base size to make room for the
        // remark.
        return {qMax(s.width(), Side + 16), s.height() + 18};
    }
};

// A tile for a row without a thumbnail: the type icon, or a plain card
// with the extension.
QPixmap placeholder(const QString &filetype)
{
    const QString icon = TypeIconPath(Session().AppPath + QStringLiteral("/Filetype"), filetype);
    QPixmap pm(Side, Side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // An icon file that can't be loaded gives a null pixmap and falls through to the drawn card,
    // just like a type without an icon.
    const QPixmap typeIcon = icon.isEmpty() ? QPixmap() : QPixmap(icon);
    if (!typeIcon.isNull()) {
        // Fitted into a 128 pixel box and centred: an icon scaled to 128 x 64 lands at (64, 96).
        const QPixmap scaled = typeIcon.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawPixmap((Side - scaled.width()) / 2, (Side - scaled.height()) / 2, scaled);
        return pm;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(DataColour::PlaceholderLine), 2));
    p.setBrush(QColor(DataColour::PlaceholderBack));
    // Centred on the 256 pixel tile: 64 + 128 + 64 across and 40 + 176 + 40 down.
    p.drawRoundedRect(QRectF(64, 40, 128, 176), 8, 8);
    QFont f = p.font();
    f.setPixelSize(28);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(DataColour::PlaceholderText));
    p.drawText(QRect(64, 40, 128, 176), Qt::AlignCenter, filetype.isEmpty() ? QStringLiteral("?") : filetype.toUpper());
    return pm;
}

QString text(const MemTable &t, int row, const char *column)
{
    const int c = t.findColumn(QString::fromLatin1(column));
    return c < 0 ? QString() : t.text(row, c);
}

// Null and missing columns read as 0, so an absent showflag means no thumbnail and an absent
// defaultflag means not default.
qint64 number(const MemTable &t, int row, const char *column)
{
    const int c = t.findColumn(QString::fromLatin1(column));
    return c < 0 || t.isNull(row, c) ? 0 : t.intValue(row, c);
}

} // namespace

// Ids and flags are stored as strings, and true is "-1" for defaultflag but "1" for showflag.
// fillTiles compares against exactly these texts, so a change of format here must be made there
// too.
QJsonObject PicFileItemKeys(const MemTable &t, int row)
{
    QJsonObject o;
    o.insert(QStringLiteral("picfileid"), QString::number(number(t, row, "picfileid")));
    o.insert(QStringLiteral("referbilltype"), QString::number(number(t, row, "referbilltype")));
    o.insert(QStringLiteral("refermasterid"), QString::number(number(t, row, "refermasterid")));
    o.insert(QStringLiteral("referdetailid"), QString::number(number(t, row, "referdetailid")));
    o.insert(QStringLiteral("filename"), text(t, row, "filename"));
    o.insert(QStringLiteral("username"), text(t, row, "username"));
    o.insert(QStringLiteral("showflag"), QString::number(number(t, row, "showflag")));
    o.insert(QStringLiteral("defaultflag"), number(t, row, "defaultflag") != 0 ? QStringLiteral("-1") : QStringLiteral("0"));
    o.insert(QStringLiteral("filetype"), text(t, row, "filetype"));
    return o;
}

QString PicFileInfoText(const QString &username, bool defaultflag)
{
    // One space stands in for an empty name, so the tile still has a line of text under its icon.
    const QString name = username.isEmpty() ? QStringLiteral(" ") : username;
    return defaultflag ? QStringLiteral("【√】") + name : name;
}

TFrm_Clt_PicFile1::TFrm_Clt_PicFile1(QWidget *owner) : forms::FormWindow(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_PicFile1"));
    setWindowTitle(QStringLiteral("图文管理"));
    resize(900, 387);
    auto *root = new QVBoxLayout(this);
    forms::ToolBar bar(this);
    SpBtAdd = bar.add(QStringLiteral("新增"), QStringLiteral("add"));
    SpBtEdit = bar.add(QStringLiteral("修改"), QStringLiteral("edit"));
    SpBtDelete = bar.add(QStringLiteral("删除"), QStringLiteral("delete"));
    bar.addStretch();
    SpBtClose = bar.add(QStringLiteral("    退出    "), QStringLiteral("close"));
    SpBtAdd->setObjectName(QStringLiteral("SpBtAdd"));
    SpBtEdit->setObjectName(QStringLiteral("SpBtEdit"));
    SpBtDelete->setObjectName(QStringLiteral("SpBtDelete"));
    SpBtClose->setObjectName(QStringLiteral("SpBtClose"));
    root->addWidget(bar.widget());

    ImageEnMView1 = new QListWidget(this);
    ImageEnMView1->setObjectName(QStringLiteral("ImageEnMView1"));
    ImageEnMView1->setViewMode(QListView::IconMode);
    ImageEnMView1->setIconSize(QSize(Side, Side));
    ImageEnMView1->setResizeMode(QListView::Adjust);
    ImageEnMView1->setMovement(QListView::Static);
    // The view measures one tile and uses its size for the others. That holds because the icons
    // share one size and names don't wrap.
    ImageEnMView1->setUniformItemSizes(true);
    ImageEnMView1->setSpacing(6);
    ImageEnMView1->setWordWrap(false);
    ImageEnMView1->setToolTip(QStringLiteral("单击右键更多操作......"));
    // setItemDelegate doesn't take ownership, so the list is made the delegate's parent.
    ImageEnMView1->setItemDelegate(new TileDelegate(ImageEnMView1));
    ImageEnMView1->setContextMenuPolicy(Qt::CustomContextMenu);
    QFont f = ImageEnMView1->font();
    f.setFamilies({QStringLiteral("Microsoft YaHei UI"), f.family()});
    f.setPixelSize(12);
    ImageEnMView1->setFont(f);
    root->addWidget(ImageEnMView1, 1);

    auto *status = new QHBoxLayout;
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setFixedWidth(90);
    ProgressBar1->setVisible(false);
    // the tiles stay usable while their thumbnails come
    LB_ThumbWait = new QLabel(LangText(QStringLiteral("正在加载图片，请稍候......")), this);
    LB_ThumbWait->setVisible(false);
    StatusTotal = new QLabel(QStringLiteral("总数：0"), this);
    StatusCurrent = new QLabel(QStringLiteral("当前：0"), this);
    StatusTotal->setFixedWidth(105);
    StatusCurrent->setFixedWidth(105);
    status->addWidget(LB_ThumbWait);
    status->addWidget(ProgressBar1);
    status->addWidget(StatusTotal);
    status->addWidget(StatusCurrent);
    status->addStretch(1);
    root->addLayout(status);

    PopupMenu1 = new QMenu(this);
    QAction *refresh = PopupMenu1->addAction(QStringLiteral("刷新"));
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    addAction(refresh); // F5 works without the menu open
    PopupMenu1->addSeparator();
    QAction *all = PopupMenu1->addAction(QStringLiteral("全选"));
    QAction *none = PopupMenu1->addAction(QStringLiteral("全清"));
    PopupMenu1->addSeparator();
    QAction *exportFile = PopupMenu1->addAction(QStringLiteral("导出图文"));
    connect(refresh, &QAction::triggered, this, &TFrm_Clt_PicFile1::LoadPicFileList);
    connect(all, &QAction::triggered, this, [this] { SetAllChecked(true); });
    connect(none, &QAction::triggered, this, [this] { SetAllChecked(false); });
    // Export takes the current tile, not the ticked ones. With no current tile the row is -1 and
    // ExportItem returns at once.
    connect(exportFile, &QAction::triggered, this, [this] { ExportItem(ImageEnMView1->currentRow()); });
    // For a scroll area the position arrives in viewport coordinates, so the viewport does the
    // mapping.
    connect(ImageEnMView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(ImageEnMView1->viewport()->mapToGlobal(p)); });
    connect(ImageEnMView1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { OpenItem(ImageEnMView1->row(item)); });
    connect(ImageEnMView1, &QListWidget::currentRowChanged, this, [this](int) { updateStatus(); });
    connect(SpBtAdd, &QToolButton::clicked, this, &TFrm_Clt_PicFile1::SpBtAddClick);
    connect(SpBtEdit, &QToolButton::clicked, this, &TFrm_Clt_PicFile1::SpBtEditClick);
    connect(SpBtDelete, &QToolButton::clicked, this, &TFrm_Clt_PicFile1::SpBtDeleteClick);
    connect(SpBtClose, &QToolButton::clicked, this, &TFrm_Clt_PicFile1::closeForm);
}

// Done in the body, before members and child objects are destroyed, so the loading ends while the
// form is still whole.
TFrm_Clt_PicFile1::~TFrm_Clt_PicFile1() { delete m_loader; }

void TFrm_Clt_PicFile1::FormShow()
{
    // The owner ids must be set before the form is shown. The condition is built once here, and F5
    // and the reloads after an edit reuse it.
    ListCondition = PicFileListCondition({ReferBillType, ReferMasterId, ReferDetailId}, HasRight(Rights::SecretFileBrowse));
    LoadPicFileList();
}

void TFrm_Clt_PicFile1::FormClose()
{
    if (m_loader)
        m_loader->cancel();
}

int TFrm_Clt_PicFile1::tileCount() const { return ImageEnMView1->count(); }

bool TFrm_Clt_PicFile1::thumbnailsLoading() const { return m_loader && m_loader->running(); }

// Panel 0 is the total, 2 the waiting text, and any other number the current position. isVisibleTo
// answers for the label itself, even while the form is not on screen.
QString TFrm_Clt_PicFile1::statusText(int panel) const
{
    if (panel == 2)
        return LB_ThumbWait->isVisibleTo(this) ? LB_ThumbWait->text() : QString();
    return panel == 0 ? StatusTotal->text() : StatusCurrent->text();
}

void TFrm_Clt_PicFile1::LoadPicFileList()
{
    delete m_loader; // cancels and waits for a loading still running
    // Copied for the worker, so that it doesn't read the form's member from its own thread.
    const QString condition = ListCondition;
    QPointer<TFrm_Clt_PicFile1> self(this);
    RunWorker(this, Session().WaitLoadingText, [self, condition](WorkerContext &ctx) {
        HttpClient client;
        auto table = std::make_shared<MemTable>();
        SrvGetPackData(*table, client, 0, QStringLiteral("v_aa_picfilelist a"), QStringLiteral("*"),
                       QStringLiteral("defaultflag desc,picfileid asc"), 1, condition);
        // Table and tiles are replaced in one synced step; in between, tile i would no longer
        // match row i.
        ctx.sync([&] {
            self->FDM_Master1 = std::move(*table);
            self->fillTiles();
        });
    });
}

void TFrm_Clt_PicFile1::fillTiles()
{
    // Repainting is held back until the tiles are all in, so a long list is not redrawn for each
    // one.
    ImageEnMView1->setUpdatesEnabled(false);
    ImageEnMView1->clear();
    std::vector<ThumbnailJob> jobs;
    // A table that isn't open counts as zero rows and leaves an empty view.
    const int rows = FDM_Master1.isOpen() ? FDM_Master1.recordCount() : 0;
    for (int row = 0; row < rows; ++row) {
        const QJsonObject keys = PicFileItemKeys(FDM_Master1, row);
        auto *item = new QListWidgetItem(
            QIcon(placeholder(keys.value(QStringLiteral("filetype")).toString())),
            PicFileInfoText(keys.value(QStringLiteral("username")).toString(),
                            keys.value(QStringLiteral("defaultflag")).toString() == u"-1"));
        const QString remark = text(FDM_Master1, row, "remark");
        item->setData(KeysRole, QString::fromUtf8(QJsonDocument(keys).toJson(QJsonDocument::Compact)));
        item->setData(RemarkRole, remark.isEmpty() ? QStringLiteral(" ") : remark);
        item->setData(IdRole, number(FDM_Master1, row, "picfileid"));
        item->setToolTip(keys.value(QStringLiteral("username")).toString());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        ImageEnMView1->addItem(item);
        // Only rows with showflag "1" are queued for a thumbnail; the others keep their
        // placeholder for good.
        if (keys.value(QStringLiteral("showflag")).toString() == u"1")
            jobs.push_back({number(FDM_Master1, row, "picfileid"), keys.value(QStringLiteral("filename")).toString()});
    }
    if (rows > 0)
        ImageEnMView1->setCurrentRow(0);
    ImageEnMView1->setUpdatesEnabled(true);
    updateStatus();
    // Sent before any thumbnail is asked for, so listeners see the complete list with
    // placeholders.
    emit listLoaded();

    m_firstSignalled = false;
    // With no jobs the range is 0 to 0, which Qt draws as a busy bar, so the bar is hidden in that
    // case.
    ProgressBar1->setRange(0, int(jobs.size()));
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(!jobs.empty());
    LB_ThumbWait->setVisible(!jobs.empty());
    auto *loader = new ThumbnailLoader(this);
    m_loader = loader;
    // Progress moves for each delivery, even one whose image is null or whose tile is gone.
    // Otherwise three jobs with one bad picture would stop at 2 of 3.
    connect(loader, &ThumbnailLoader::thumbnailReady, this, [this](qint64 key, const QImage &image) {
        setThumbnail(key, image);
        ProgressBar1->setValue(ProgressBar1->value() + 1);
        if (!m_firstSignalled) {
            m_firstSignalled = true;
            emit firstThumbnail();
        }
    });
    connect(loader, &ThumbnailLoader::finished, this, [this] {
        ProgressBar1->setVisible(false);
        LB_ThumbWait->setVisible(false);
        emit thumbnailsLoaded();
    });
    // Started last, once the signals are connected. The jobs are moved away here, so their count
    // has to be used before this.
    loader->start(ServerTarget::current(), std::move(jobs));
}

void TFrm_Clt_PicFile1::setThumbnail(qint64 key, const QImage &image)
{
    // by the record's key: tiles deleted meanwhile shift the others' places
    QListWidgetItem *item = ImageEnMView1->item(tileOf(key));
    // tileOf gives -1 for a tile deleted meanwhile, and the list returns null for that row.
    if (!item || image.isNull())
        return; // the placeholder stays
    QPixmap tile(Side, Side);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    // A 256 x 192 image is drawn at (0, 32), leaving equal transparent bands above and below.
    p.drawImage((Side - image.width()) / 2, (Side - image.height()) / 2, image);
    // Painting must be finished before the pixmap is handed to the icon.
    p.end();
    item->setIcon(QIcon(tile));
}

void TFrm_Clt_PicFile1::updateStatus()
{
    const int count = ImageEnMView1->count();
    StatusTotal->setText(LangText(QStringLiteral("总数：")) + QString::number(count));
    // Counted from 1 for display. An empty list shows 0, while tiles without a current one show
    // max(0, -1) + 1 = 1.
    const int current = count == 0 ? 0 : qMax(0, ImageEnMView1->currentRow()) + 1;
    StatusCurrent->setText(LangText(QStringLiteral("当前：")) + QString::number(current));
}

void TFrm_Clt_PicFile1::SetAllChecked(bool on)
{
    for (int i = 0; i < ImageEnMView1->count(); ++i)
        ImageEnMView1->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Tile positions in ascending order, usable as row numbers of FDM_Master1 until something is
// deleted or reloaded.
QList<int> TFrm_Clt_PicFile1::checkedItems() const
{
    QList<int> out;
    for (int i = 0; i < ImageEnMView1->count(); ++i) {
        if (ImageEnMView1->item(i)->checkState() == Qt::Checked)
            out.append(i);
    }
    return out;
}

// The right code is a prefix for the kind of record plus the operation, so "03" for ReferPact
// tests "0101403". Other kinds of record are not restricted here and pass. The denial message is
// shown inside, so callers simply return.
bool TFrm_Clt_PicFile1::testRight(const char *operation, const QString &word) const
{
    QString code;
    QString path;
    if (ReferBillType == ReferPact) {
        code = QStringLiteral("01014") + QLatin1String(operation);
        path = QStringLiteral("基础数据->员工资料->合同图文");
    } else if (ReferBillType == ReferStaff) {
        code = QStringLiteral("01004") + QLatin1String(operation);
        path = QStringLiteral("基础数据->员工资料->员工图文");
    } else {
        return true;
    }
    if (HasRight(code))
        return true;
    ShowMsg(RightDenialText(path, word));
    return false;
}

void TFrm_Clt_PicFile1::SpBtAddClick()
{
    if (!testRight("03", QStringLiteral("新增")))
        return;
    TFrm_Clt_PicFile3 editor(this);
    editor.ReferBillType = ReferBillType;
    editor.ReferMasterId = ReferMasterId;
    editor.ReferDetailId = ReferDetailId;
    editor.IsModify = 0;
    editor.PicFileCondition = QStringLiteral("picfileid<0");
    editor.exec();
    // The list is fetched again only when the editor reports a save; a cancelled editor leaves
    // tiles and ticks as they were.
    if (editor.Saved != 0)
        LoadPicFileList();
}

void TFrm_Clt_PicFile1::SpBtEditClick()
{
    if (!testRight("04", QStringLiteral("修改")))
        return;
    const QList<int> ticked = checkedItems();
    if (ticked.isEmpty()) {
        ShowMsg(LangText(QStringLiteral("请选勾选！")));
        return;
    }
    QList<qint64> ids;
    // The tile number serves as the row number, which works because fillTiles adds tiles in row
    // order.
    for (int i : ticked)
        ids.append(number(FDM_Master1, i, "picfileid"));
    TFrm_Clt_PicFile3 editor(this);
    editor.ReferBillType = ReferBillType;
    editor.ReferMasterId = ReferMasterId;
    editor.ReferDetailId = ReferDetailId;
    editor.IsModify = 1;
    editor.PicFileCondition = PicFileIdCondition(ids);
    editor.exec();
    if (editor.Saved != 0)
        LoadPicFileList();
}

void TFrm_Clt_PicFile1::SpBtDeleteClick()
{
    // Leaves before the ticks are read, since work still running may be about to change the tiles.
    if (isBusy())
        return;
    if (!testRight("05", QStringLiteral("删除")))
        return;
    const QList<int> ticked = checkedItems();
    if (ticked.isEmpty()) {
        ShowMsg(LangText(QStringLiteral("请选勾选！")));
        return;
    }
    if (!AskYesNo(LangText(QStringLiteral("是否确定删除数据？")), this))
        return;
    struct Victim {
        int tile;
        qint64 id;
        QString filename;
        QString username;
    };
    QList<Victim> victims;
    // What the worker needs is copied out beforehand, so it touches neither the table nor the
    // widgets.
    for (int i : ticked)
        victims.append({i, number(FDM_Master1, i, "picfileid"), text(FDM_Master1, i, "filename"),
                        text(FDM_Master1, i, "username")});
    const ServerTarget target = ServerTarget::current();
    QPointer<TFrm_Clt_PicFile1> self(this);
    forms::RowWalk walk;
    // sent in the order shown; the accepted tiles leave the view by their keys
    walk.run = [victims, target](std::vector<qint64> &deleted, QStringList &failures) {
        HttpClient client;
        for (const Victim &v : victims) {
            // A fresh copy of the common head for each file, so the fields of one deletion don't
            // pile up in the next request.
            JsonRequest body = target.head;
            AddPostFileDelete(body, v.id, v.filename);
            const PostOutcome result = SendPicFileRequest(client, target, QStringLiteral("AA_PostFile/"), body);
            // A refused file is noted and the loop goes on, so one failure doesn't block the rest.
            if (result.ok()) {
                deleted.push_back(v.id);
                continue;
            }
            const QString why = result.msg.isEmpty() ? LangText(QStringLiteral("删除失败")) : LangText(result.msg);
            // Uses the position at the time of ticking. If tiles 0 and 2 were ticked and 0 is gone
            // by now, a failure of the other still reads 序号3, as the user saw it.
            failures.append(UploadFailureLine(v.tile, v.username, why));
        }
    };
    // Looked up by id at the time of removal, because earlier removals move the later tiles up.
    walk.placeOf = [self](qint64 id) { return self->tileOf(id); };
    walk.apply = [self](int tile) {
        // takeItem hands the item over to the caller, hence the delete. The table row of the same
        // number goes right after it to keep both in step.
        delete self->ImageEnMView1->takeItem(tile);
        self->FDM_Master1.deleteRow(tile);
    };
    walk.finished = [self](const QStringList &failures) {
        self->FDM_Master1.mergeChangeLog();
        self->updateStatus();
        if (!failures.isEmpty())
            ShowMsg(LangText(QStringLiteral("删除失败！")) + QStringLiteral("\r\n") + failures.join(QStringLiteral("\r\n")));
        // Sent after failures too, so it means the run has ended, not that everything was deleted.
        emit self->deletionDone();
    };
    WorkerOptions options;
    options.waitText = Session().WaitDeletingText;
    countBusy(options);
    forms::StartRowWalk(this, std::move(options), std::move(walk));
}

// Returns -1 when no tile carries the id, which setThumbnail relies on.
int TFrm_Clt_PicFile1::tileOf(qint64 id) const
{
    for (int i = 0; i < ImageEnMView1->count(); ++i)
        if (ImageEnMView1->item(i)->data(IdRole).toLongLong() == id)
            return i;
    return -1;
}

void TFrm_Clt_PicFile1::OpenItem(int index)
{
    QListWidgetItem *item = ImageEnMView1->item(index);
    if (!item)
        return;
    const QJsonObject keys = QJsonDocument::fromJson(item->data(KeysRole).toString().toUtf8()).object();
    const QString filename = keys.value(QStringLiteral("filename")).toString();
    const qint64 id = keys.value(QStringLiteral("picfileid")).toString().toLongLong();
    switch (PicFileOpenKind(keys.value(QStringLiteral("showflag")).toString().toInt(),
                            keys.value(QStringLiteral("filetype")).toString())) {
    case PicFileOpen::Image: {
        TFrm_Clt_PicFile2 viewer(this);
        viewer.ReferBillType = ReferBillType;
        viewer.FileUid = filename;
        viewer.PicFileId = id;
        // The viewer borrows the form's own table. The pointer stays valid because exec returns,
        // and the viewer is destroyed, within this block.
        viewer.FDM_Master1 = &FDM_Master1;
        viewer.exec();
        break;
    }
    case PicFileOpen::Pdf: {
        TFrm_Clt_PicFilePDF viewer(this);
        viewer.FileUid = filename;
        viewer.PicFileId = id;
        viewer.FDM_Master1 = &FDM_Master1;
        viewer.exec();
        break;
    }
    case PicFileOpen::Save:
        // Opening such a file means saving a copy, so it asks for the same right as ExportItem.
        if (!testRight("06", QStringLiteral("导出")))
            return;
        if (AskYesNo(LangText(QStringLiteral("该文档需下载后浏览，是否继续？")), this))
            downloadWholeFile(filename, keys.value(QStringLiteral("username")).toString());
        break;
    }
}

void TFrm_Clt_PicFile1::ExportItem(int index)
{
    QListWidgetItem *item = ImageEnMView1->item(index);
    if (!item)
        return;
    if (!testRight("06", QStringLiteral("导出")))
        return;
    const QJsonObject keys = QJsonDocument::fromJson(item->data(KeysRole).toString().toUtf8()).object();
    if (AskYesNo(LangText(QStringLiteral("是否确定下载图文？")), this))
        downloadWholeFile(keys.value(QStringLiteral("filename")).toString(),
                          keys.value(QStringLiteral("username")).toString());
}

void TFrm_Clt_PicFile1::downloadWholeFile(const QString &fileuid, const QString &username)
{
    // Read before the worker starts, so the download uses the server that was current at the
    // click.
    const ServerTarget target = ServerTarget::current();
    // the dialog opens in the user's documents (not the program folder) with
    // the attachment's plain base name
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // Proposes the user's file name, then the stored name if the first gives no usable path, and
    // at last just the folder.
    const QString proposed = SafeFilePath(folder, username).value_or(SafeFilePath(folder, fileuid).value_or(folder));
    QPointer<TFrm_Clt_PicFile1> self(this);
    RunWorker(this, Session().WaitLoadingText, [self, target, fileuid, proposed](WorkerContext &ctx) {
        HttpClient client;
        const QByteArray data = DownloadPicFile(client, target, fileuid);
        // Tested before the dialog opens, so nobody is asked for a place to save a file that
        // didn't arrive.
        if (data.isEmpty()) {
            ctx.setMessage(LangText(QStringLiteral("下载失败：服务器上没有该文件！")));
            return;
        }
        QString written;
        QString failure;
        ctx.sync([&] {
            const QString path = ChooseSaveFile(self, LangText(QStringLiteral("保存图文")), proposed);
            // Cancelling leaves `failure` empty, so the worker ends without a message.
            if (path.isEmpty())
                return;
            QSaveFile f(path);
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // full disk or a short write leaves an existing file untouched. The order of the three
            // tests matters: commit must not run after an incomplete write.
            if (f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.commit())
                written = path;
            else
                failure = f.errorString();
        });
        if (!failure.isEmpty())
            ctx.setMessage(LangText(QStringLiteral("保存失败！详细信息：")) + failure);
    });
}
