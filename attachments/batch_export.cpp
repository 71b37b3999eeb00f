#include "attachments/batch_export.h"

#include "attachments/file_choosers.h"
#include "attachments/pending_rows.h"
#include "attachments/picfile_senders.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/worker_road.h"
#include "platform/grid/data_grid.h"
#include "platform/net/http_client.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

GridDefinition exportGrid()
{
    GridDefinition d = PendingRowsGridDefinition();
    auto column = [](const char *field, const QString &caption, int width, GridEditorKind editor, bool readOnly) {
        GridColumn c;
        c.field = QString::fromLatin1(field);
        c.caption = caption;
        c.width = width;
        c.editor = editor;
        c.readOnly = readOnly;
        return c;
    };
    const GridColumn state = d.columns.front();
    d.columns = {state,
                 column("defaultflag", QStringLiteral("默认"), 60, GridEditorKind::CheckBox, false),
                 column("bm", QStringLiteral("保密"), 60, GridEditorKind::CheckBox, false),
                 column("by_refercode", QStringLiteral("编号"), 200, GridEditorKind::Text, true),
                 column("by_refername", QStringLiteral("名称"), 200, GridEditorKind::Text, true),
                 column("username", QStringLiteral("图文"), 200, GridEditorKind::Text, false),
                 column("remark", QStringLiteral("备注"), 200, GridEditorKind::Text, false),
                 column("filetype", QStringLiteral("类型"), 70, GridEditorKind::Text, true),
                 column("filesize", QStringLiteral("大小"), 70, GridEditorKind::Text, true)};
    return d;
}

} // namespace

TFrm_Clt_OutputFile1::TFrm_Clt_OutputFile1(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_OutputFile1"));
    setWindowTitle(QStringLiteral("导出图文"));
    resize(999, 530);
    auto *root = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    Label1 = new QLabel(this);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setFixedWidth(148);
    ProgressBar1->setVisible(false);
    head->addWidget(Label1, 1);
    head->addWidget(ProgressBar1);
    root->addLayout(head);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("导出路径："), this));
    FolderEdit = new QLineEdit(this);
    FolderEdit->setReadOnly(true);
    FolderEdit->setFixedWidth(400);
    FolderEdit->setPlaceholderText(QStringLiteral("*导出存放原始图文的路径"));
    FolderEdit->setToolTip(QStringLiteral("*导出存放原始图文的路径"));
    auto *browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    auto *remove = new QToolButton(this);
    remove->setText(QStringLiteral("删除"));
    remove->setAutoRaise(true);
    auto *clear = new QToolButton(this);
    clear->setText(QStringLiteral("清空"));
    clear->setAutoRaise(true);
    row->addWidget(FolderEdit);
    row->addWidget(browse);
    row->addWidget(remove);
    row->addWidget(clear);
    row->addStretch(1);
    root->addLayout(row);

    cxGDBTV_M = new DataGrid(this);
    GridOptions o;
    o.footer = false;
    o.editable = true;
    o.sorting = false;
    o.autoRowHeight = true;
    o.enterMovesToNextCell = true;
    cxGDBTV_M->setOptions(o);
    cxGDBTV_M->setDefinition(exportGrid());
    cxGDBTV_M->setTable(&FDM_Master1);
    ApplyGridStyles(cxGDBTV_M);
    root->addWidget(cxGDBTV_M, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *run = new QPushButton(QStringLiteral("导出(&O)"), this);
    auto *close = new QPushButton(QStringLiteral("退出(&C)"), this);
    bottom->addWidget(run);
    bottom->addWidget(close);
    root->addLayout(bottom);

    connect(browse, &QToolButton::clicked, this, &TFrm_Clt_OutputFile1::ChooseFolderClick);
    connect(remove, &QToolButton::clicked, this, &TFrm_Clt_OutputFile1::SpeedButton1Click);
    connect(clear, &QToolButton::clicked, this, &TFrm_Clt_OutputFile1::SpeedButton2Click);
    connect(run, &QPushButton::clicked, this, &TFrm_Clt_OutputFile1::BitBtn1Click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_Clt_OutputFile1::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    Label1->setText(QStringLiteral("    说明：将合同原始图文导出到电脑上！"));
    SizeFormToMain(this);
    loadExportList();
}

void TFrm_Clt_OutputFile1::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    EnsureMinFormSize(this);
}

void TFrm_Clt_OutputFile1::loadExportList()
{
    // the records, from the last selected to the first, read here on the GUI thread
    QList<qint64> ids;
    if (SourceBandedView && SourceBandedView->table()) {
        MemTable *source = SourceBandedView->table();
        QString key = SourceBandedView->keyField();
        if (key.isEmpty())
            key = ReferBillType == ReferStaff ? QStringLiteral("staffid") : QStringLiteral("pactid");
        const int keyCol = source->findColumn(key);
        std::vector<int> rows = SourceBandedView->checkedRows();
        if (rows.empty())
            rows = SourceBandedView->selectedRows();
        for (auto it = rows.rbegin(); keyCol >= 0 && it != rows.rend(); ++it)
            ids.append(source->intValue(*it, keyCol));
    }
    const int kind = ReferBillType;
    const bool secret = HasRight(QStringLiteral("0103402"));
    QPointer<TFrm_Clt_OutputFile1> self(this);
    RunWorker(this, WaitLoadingText, [self, ids, kind, secret](WorkerContext &ctx) {
        HttpClient client;
        auto list = std::make_shared<MemTable>();
        SrvGetPackData(*list, client, 0, QStringLiteral("v_aa_picfilelist a"), QStringLiteral("*"),
                       QStringLiteral("picfileid asc"), 1, QStringLiteral("picfileid=0"));
        for (qint64 id : ids) {
            if (!list->isOpen())
                break;
            MemTable detail;
            PicFileOwner owner {kind, int(id), int(id)};
            SrvGetPackData(detail, client, 0, QStringLiteral("v_aa_picfilelist a"), QStringLiteral("*"),
                           QStringLiteral("picfileid asc"), 1, PicFileListCondition(owner, secret));
            for (int r = 0; detail.isOpen() && r < detail.recordCount(); ++r) {
                const int row = list->appendRowFrom(detail, r);
                SetUpStatus(*list, row, UpWaiting);
            }
        }
        ctx.sync([&] {
            self->FDM_Master1 = std::move(*list);
            for (int c = 0; c < self->FDM_Master1.columnCount(); ++c)
                self->FDM_Master1.setColumnReadOnly(c, false);
            FocusFirstGridRow(self->cxGDBTV_M);
            emit self->listLoaded();
        });
    });
}

void TFrm_Clt_OutputFile1::SetExportFolder(const QString &folder)
{
    FolderEdit->setText(folder);
    FolderEdit->setCursorPosition(int(folder.size()));
}

void TFrm_Clt_OutputFile1::ChooseFolderClick()
{
    const QString folder = ChooseFolder(this, LangText(QStringLiteral("请选择备份路径：")));
    if (folder.isEmpty()) {
        ShowMsg(LangText(QStringLiteral("路径不能为空，请重新选择！")));
        return;
    }
    SetExportFolder(folder);
    FolderEdit->setFocus();
}

void TFrm_Clt_OutputFile1::SpeedButton1Click()
{
    if (m_busy || !FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    const int row = cxGDBTV_M->focusedRow();
    if (row < 0 || UpStatusOf(FDM_Master1, row) == UpDone)
        return;
    if (AskYesNo(LangText(QStringLiteral("是否确定删除数据？")), this))
        FDM_Master1.deleteRow(row);
}

void TFrm_Clt_OutputFile1::SpeedButton2Click()
{
    if (m_busy || !FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    if (!AskYesNo(LangText(QStringLiteral("是否确定清空数据？")), this))
        return;
    for (int row = FDM_Master1.recordCount() - 1; row >= 0; --row) {
        if (UpStatusOf(FDM_Master1, row) != UpDone)
            FDM_Master1.deleteRow(row);
    }
}

void TFrm_Clt_OutputFile1::BitBtn1Click()
{
    if (m_busy)
        return;
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty()) {
        ShowMsg(LangText(QStringLiteral("当前没有可以导出的图文！")));
        return;
    }
    ExportFolder = FolderEdit->text();
    if (ExportFolder.isEmpty()) {
        ShowMsg(LangText(QStringLiteral("请选择导出路径！")));
        return;
    }
    cxGDBTV_M->commitEdit();
    const bool folderOk = QDir().mkpath(ExportFolder);
    const std::vector<PendingUpload> pending = CollectPendingRows(FDM_Master1);
    const QString folder = ExportFolder;
    const ServerTarget target = ServerTarget::current();
    m_busy = true;
    m_written.clear();
    ProgressBar1->setRange(0, int(pending.size()));
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    QPointer<TFrm_Clt_OutputFile1> self(this);
    RunWorker(this, WaitLoadingText, [self, pending, folder, folderOk, target](WorkerContext &ctx) {
        HttpClient client;
        QSet<QString> taken;
        QStringList failures, written;
        for (const PendingUpload &p : pending) {
            QString reason;
            const QString name = UniqueExportName(folder, p.data.username, taken);
            if (!folderOk) {
                reason = QStringLiteral("无法创建导出路径");
            } else if (name.isEmpty()) {
                reason = QStringLiteral("图文名称无效");
            } else {
                const QByteArray data = DownloadPicFile(client, target, p.data.filename);
                if (data.isEmpty()) {
                    reason = QStringLiteral("下载失败");
                } else {
                    QSaveFile f(QDir(folder).filePath(name));
                    if (f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.commit()) {
                        taken.insert(name.toLower());
                        written.append(name);
                    } else {
                        reason = QStringLiteral("写入失败：") + f.errorString();
                    }
                }
            }
            if (!reason.isEmpty())
                failures.append(UploadFailureLine(p.row, p.data.username, reason));
            const bool alive = ctx.sync([&] {
                SetUpStatus(self->FDM_Master1, p.row, reason.isEmpty() ? UpDone : UpFailed);
                self->ProgressBar1->setValue(self->ProgressBar1->value() + 1);
            });
            if (!alive)
                return;
        }
        ctx.sync([&] {
            self->m_busy = false;
            self->m_written = written;
            self->ProgressBar1->setVisible(false);
            emit self->exportDone();
        });
        if (!failures.isEmpty())
            ctx.setMessage(LangText(QStringLiteral("以下图文未能导出：")) + QStringLiteral("\r\n")
                           + failures.join(QStringLiteral("\r\n")));
    });
}
