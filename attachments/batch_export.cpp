/*
 * Lists the attachments of the records picked in another grid and writes their files into a chosen
 * folder. On show, the record keys are read on the GUI thread, and a worker then fetches the
 * attachment rows and moves them into FDM_Master1, the table behind the grid. The export button
 * hands the pending rows to RunPendingPass, whose work callback picks a name, downloads the data
 * and saves the file. SourceBandedView and ReferBillType must be set before exec, because loading
 * starts in FormShow.
 */
#include "attachments/batch_export.h"

#include "attachments/attachment_widgets.h"
#include "attachments/file_choosers.h"
#include "attachments/pending_rows.h"
#include "attachments/picfile_senders.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/right_codes.h"
#include "core/rights.h"
#include "core/worker_road.h"
#include "forms/enter_chain.h"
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
    // Only the first column of the shared definition is kept; the others are chosen for this
    // window.
    const GridColumn state = d.columns.front();
    d.columns = {state,
                 PicFileGridColumn("defaultflag", QStringLiteral("默认"), 60, GridEditorKind::CheckBox, false),
                 PicFileGridColumn("bm", QStringLiteral("保密"), 60, GridEditorKind::CheckBox, false),
                 PicFileGridColumn("by_refercode", QStringLiteral("编号"), 200, GridEditorKind::Text, true),
                 PicFileGridColumn("by_refername", QStringLiteral("名称"), 200, GridEditorKind::Text, true),
                 PicFileGridColumn("username", QStringLiteral("图文"), 200, GridEditorKind::Text, false),
                 PicFileGridColumn("remark", QStringLiteral("备注"), 200, GridEditorKind::Text, false),
                 PicFileGridColumn("filetype", QStringLiteral("类型"), 70, GridEditorKind::Text, true),
                 PicFileGridColumn("filesize", QStringLiteral("大小"), 70, GridEditorKind::Text, true)};
    return d;
}

} // namespace

TFrm_Clt_OutputFile1::TFrm_Clt_OutputFile1(QWidget *owner) : forms::FormWindow(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_OutputFile1"));
    setWindowTitle(QStringLiteral("导出图文"));
    resize(999, 530);
    auto *root = new QVBoxLayout(this);
    Label1 = AddHeaderRow(this, root, &ProgressBar1);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("导出路径："), this));
    FolderEdit = new QLineEdit(this);
    FolderEdit->setReadOnly(true);
    FolderEdit->setFixedWidth(400);
    FolderEdit->setPlaceholderText(QStringLiteral("*导出存放原始图文的路径"));
    FolderEdit->setToolTip(QStringLiteral("*导出存放原始图文的路径"));
    row->addWidget(FolderEdit);
    QToolButton *browse = AddToolButton(this, row, "ButtonEdit1", QStringLiteral("..."));
    QToolButton *remove = AddToolButton(this, row, "SpeedButton1", QStringLiteral("删除"));
    QToolButton *clear = AddToolButton(this, row, "SpeedButton2", QStringLiteral("清空"));
    row->addStretch(1);
    root->addLayout(row);
    cxGDBTV_M = AddPicFileGrid(this, root, &FDM_Master1, exportGrid(), false);
    const auto [run, close] = AddBottomButtons(this, root, QStringLiteral("导出(&O)"), QStringLiteral("退出(&C)"));

    connect(browse, &QToolButton::clicked, this, &TFrm_Clt_OutputFile1::ChooseFolderClick);
    connect(remove, &QToolButton::clicked, this, &TFrm_Clt_OutputFile1::SpeedButton1Click);
    connect(clear, &QToolButton::clicked, this, &TFrm_Clt_OutputFile1::SpeedButton2Click);
    connect(run, &QPushButton::clicked, this, &TFrm_Clt_OutputFile1::BitBtn1Click);
    connect(close, &QPushButton::clicked, this, &TFrm_Clt_OutputFile1::closeForm);
    // Enter in the folder box moves to "导出"
    chainOnEnter({FolderEdit});
    enterChain().setTail([tail = run] { return tail; });
}

void TFrm_Clt_OutputFile1::FormShow()
{
    Label1->setText(QStringLiteral("    说明：将合同原始图文导出到电脑上！"));
    loadExportList();
}

void TFrm_Clt_OutputFile1::loadExportList()
{
    // the records, from the last selected to the first, read here on the GUI thread
    QList<qint64> ids;
    if (SourceBandedView && SourceBandedView->table()) {
        MemTable *source = SourceBandedView->table();
        QString key = SourceBandedView->keyField();
        // A view without a key field falls back on the key of its kind: staffid for ReferStaff,
        // pactid for the rest.
        if (key.isEmpty())
            key = ReferBillType == ReferStaff ? QStringLiteral("staffid") : QStringLiteral("pactid");
        const int keyCol = source->findColumn(key);
        // Ticked rows win over the selection, which counts only when nothing is ticked.
        std::vector<int> rows = SourceBandedView->checkedRows();
        if (rows.empty())
            rows = SourceBandedView->selectedRows();
        // nothing ticked: the record the user stands on, as a plain grid selects it
        if (rows.empty() && SourceBandedView->focusedRow() >= 0)
            rows.push_back(SourceBandedView->focusedRow());
        // Ticked rows 2, 5 and 9 give the ids of rows 9, 5 and 2. If the key column is not found,
        // keyCol is negative, the loop does not run and no attachments are listed.
        for (auto it = rows.rbegin(); keyCol >= 0 && it != rows.rend(); ++it)
            ids.append(source->intValue(*it, keyCol));
    }
    // Copied before the worker starts, so that it need not read the window's fields from another
    // thread.
    const int kind = ReferBillType;
    const bool secret = HasRight(Rights::SecretFileBrowse);
    QPointer<TFrm_Clt_OutputFile1> self(this);
    RunWorker(this, Session().WaitLoadingText, [self, ids, kind, secret](WorkerContext &ctx) {
        HttpClient client;
        auto list = std::make_shared<MemTable>();
        // This first request gives the list its columns; the rows are then appended record by
        // record. If the list stays closed, the loop below stops at once.
        SrvGetPackData(*list, client, 0, QStringLiteral("v_aa_picfilelist a"), QStringLiteral("*"),
                       QStringLiteral("picfileid asc"), 1, QStringLiteral("picfileid=0"));
        for (qint64 id : ids) {
            if (!list->isOpen())
                break;
            MemTable detail;
            // The record's key fills both id fields of the owner.
            PicFileOwner owner {kind, int(id), int(id)};
            SrvGetPackData(detail, client, 0, QStringLiteral("v_aa_picfilelist a"), QStringLiteral("*"),
                           QStringLiteral("picfileid asc"), 1, PicFileListCondition(owner, secret));
            // A detail table that did not open adds no rows, and the loop goes on with the next
            // record.
            for (int r = 0; detail.isOpen() && r < detail.recordCount(); ++r) {
                const int row = list->appendRowFrom(detail, r);
                // Each row starts as waiting, whatever status came with the data, so none counts
                // as done before this window has written it.
                SetUpStatus(*list, row, UpWaiting);
            }
        }
        ctx.sync([&] {
            // Moves the content into the member instead of exchanging the table object, so the
            // grid's pointer to FDM_Master1 stays valid.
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
    // With the cursor at the end, a path wider than the box shows its last folders.
    FolderEdit->setCursorPosition(int(folder.size()));
}

void TFrm_Clt_OutputFile1::ChooseFolderClick()
{
    const QString folder = ChooseFolder(this, LangText(QStringLiteral("请选择备份路径：")));
    // An empty result leaves the folder chosen earlier in the box.
    if (folder.isEmpty()) {
        ShowMsg(LangText(QStringLiteral("路径不能为空，请重新选择！")));
        return;
    }
    SetExportFolder(folder);
    FolderEdit->setFocus();
}

void TFrm_Clt_OutputFile1::SpeedButton1Click()
{
    // Pending rows are known by their number, so a deletion during a pass would put statuses on
    // the wrong rows.
    if (!isBusy())
        DeletePendingRow(this, FDM_Master1, cxGDBTV_M);
}

void TFrm_Clt_OutputFile1::SpeedButton2Click()
{
    if (!isBusy())
        ClearPendingRows(this, FDM_Master1);
}

void TFrm_Clt_OutputFile1::BitBtn1Click()
{
    if (isBusy())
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
    // Ends an edit in progress, so that a name still being typed reaches the table before the rows
    // are collected.
    cxGDBTV_M->commitEdit();
    // mkpath also succeeds when the folder exists. A failure does not stop here: folderOk goes
    // into the work callback, and each pending row fails with the same reason.
    const bool folderOk = QDir().mkpath(ExportFolder);
    const QString folder = ExportFolder;
    // Folder and server target are fixed at the click and copied into the callback, so later
    // changes in the window do not reach a running pass.
    const ServerTarget target = ServerTarget::current();
    m_written.clear();
    // names written by this run, shared by the rows of the one worker
    auto taken = std::make_shared<QSet<QString>>();
    // The callback is copied along with the pass; the shared pointers let its copies and the done
    // callback use the same set and list.
    auto written = std::make_shared<QStringList>();
    PendingPass pass;
    pass.options.waitText = Session().WaitLoadingText;
    pass.usable = [this] { emit exportDone(); };
    countBusy(pass.options);
    pass.failureHead = QStringLiteral("以下图文未能导出：");
    pass.work = [folder, folderOk, target, taken, written](const PendingUpload &p) {
        if (!folderOk)
            return RowOutcome {false, QStringLiteral("无法创建导出路径")};
        const QString name = UniqueExportName(folder, p.data.username, *taken);
        if (name.isEmpty())
            return RowOutcome {false, QStringLiteral("图文名称无效")};
        const QByteArray data = DownloadPicFile(HttpClient(), target, p.data.filename);
        // Empty data counts as a failed download, so a file of zero bytes is never written.
        if (data.isEmpty())
            return RowOutcome {false, QStringLiteral("下载失败")};
        // QSaveFile writes to a temporary file and puts it in place on commit, so a short write or
        // a full disk leaves no partial file under the final name.
        QSaveFile f(QDir(folder).filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
            return RowOutcome {false, QStringLiteral("写入失败：") + f.errorString()};
        // Entered only after the commit, so a failed row does not use up its name. Lower case
        // makes Plan.pdf and plan.pdf one entry.
        taken->insert(name.toLower());
        written->append(name);
        return RowOutcome {true, {}};
    };
    // The list is handed over after the last row, so lastWritten() stays empty while a pass is
    // under way.
    pass.done = [this, written](const QStringList &) { m_written = *written; };
    RunPendingPass(this, &FDM_Master1, ProgressBar1, CollectPendingRows(FDM_Master1), pass);
}
