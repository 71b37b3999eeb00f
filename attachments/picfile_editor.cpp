/*
 * Keeps the pending attachment rows of one owner in FDM_Master1 and sends them to the server.
 * FormShow and load() read the owner ids, IsModify and PicFileCondition, so these must be set
 * before the form is shown. The file dialog, camera, PDF merge and row copy all append to the one
 * table that the grid edits, and nothing reaches the server until BitBtn4Click passes the pending
 * rows to RunPendingPass. IsModify 0 uploads whole files, while other values send only column
 * changes and switch the add tools off.
 */
#include "attachments/picfile_editor.h"

#include "attachments/attachment_widgets.h"
#include "attachments/camera_capture.h"
#include "attachments/file_choosers.h"
#include "attachments/pdf_merge.h"
#include "attachments/pending_rows.h"
#include "attachments/picfile_senders.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/startup.h"
#include "core/worker_road.h"
#include "platform/grid/data_grid.h"
#include "platform/net/http_client.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TFrm_Clt_PicFile3::TFrm_Clt_PicFile3(QWidget *owner) : forms::FormWindow(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_PicFile3"));
    setWindowTitle(QStringLiteral("编辑图文"));
    resize(986, 532);
    auto *root = new QVBoxLayout(this);
    Label1 = AddHeaderRow(this, root, &ProgressBar1);
    auto *tools = new QHBoxLayout;
    SpBtAdd = AddToolButton(this, tools, "SpBtAdd", QStringLiteral("选择图文"));
    SpeedButton1 = AddToolButton(this, tools, "SpeedButton1", QStringLiteral("图像采集"));
    SpeedButton3 = AddToolButton(this, tools, "SpeedButton3", QStringLiteral("复制图文"));
    SpeedButton2 = AddToolButton(this, tools, "SpeedButton2", QStringLiteral("删除"));
    SpeedButton4 = AddToolButton(this, tools, "SpeedButton4", QStringLiteral("清空"));
    tools->addStretch(1);
    SpeedButton5 = AddToolButton(this, tools, "SpeedButton5", QStringLiteral("合并PDF"));
    root->addLayout(tools);
    // The grid gets the address of FDM_Master1, so the member has to stay the same object for the
    // life of the form.
    cxGDBTV_M = AddPicFileGrid(this, root, &FDM_Master1, PendingRowsGridDefinition(), true);
    std::tie(BitBtn4, BitBtn1) = AddBottomButtons(this, root, QStringLiteral("保存(&O)"), QStringLiteral("退出(&C)"));

    connect(SpBtAdd, &QToolButton::clicked, this, &TFrm_Clt_PicFile3::SpBtAddClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrm_Clt_PicFile3::SpeedButton1Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrm_Clt_PicFile3::SpeedButton3Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFrm_Clt_PicFile3::SpeedButton2Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TFrm_Clt_PicFile3::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TFrm_Clt_PicFile3::SpeedButton5Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFrm_Clt_PicFile3::BitBtn4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_PicFile3::closeForm);
    connect(cxGDBTV_M, &DataGrid::cellEdited, this, &TFrm_Clt_PicFile3::markDirty);
}

void TFrm_Clt_PicFile3::FormShow()
{
    Label1->setText(LangText(QStringLiteral("    说明：可批量新增或修改") + QStringLiteral("合同") + QStringLiteral("图文！")));
    // The tools that add or remove rows show only in add mode; edit mode leaves just the grid and
    // the save and exit buttons.
    const bool add = IsModify == 0;
    for (QToolButton *b : {SpBtAdd, SpeedButton1, SpeedButton3, SpeedButton2, SpeedButton4, SpeedButton5})
        b->setVisible(add);
    load();
}

void TFrm_Clt_PicFile3::load()
{
    // The condition and the mode are copied before the worker starts, so its query does not read
    // form fields that the user interface may change.
    const QString condition = PicFileCondition;
    const bool add = IsModify == 0;
    QPointer<TFrm_Clt_PicFile3> self(this);
    RunWorker(this, Session().WaitLoadingText, [self, condition, add](WorkerContext &ctx) {
        HttpClient client;
        auto table = std::make_shared<MemTable>();
        SrvGetPackData(*table, client, 0, QStringLiteral("aa_picfile a"), QStringLiteral("*"),
                       QStringLiteral("picfileid asc"), 1, condition);
        // The table is filled apart from the form and handed over only here. The lambda captures
        // by reference, so it has to run before the worker function returns.
        ctx.sync([&] {
            // The move assigns into the existing member, so the pointer given to the grid stays
            // valid.
            self->FDM_Master1 = std::move(*table);
            // without the server's structure, new rows still have their columns
            if (!self->FDM_Master1.isOpen() && add)
                self->FDM_Master1.setColumns(PicFileColumns());
            // The loaded table brings its own column settings, so the read-only marks are cleared
            // after each load, not once in the constructor.
            for (int c = 0; c < self->FDM_Master1.columnCount(); ++c)
                self->FDM_Master1.setColumnReadOnly(c, false);
            FocusFirstGridRow(self->cxGDBTV_M);
            emit self->loaded();
        });
    });
}

// An edit of upstatus itself is ignored, so it cannot put a finished row back to waiting. In add
// mode a transferred row keeps its status, because sending it again would add a second attachment.
void TFrm_Clt_PicFile3::markDirty(int row, const QString &field)
{
    // a row changed after it was saved goes with the next save (edit mode)
    if (IsModify != 0 && field != u"upstatus" && UpStatusOf(FDM_Master1, row) == UpDone)
        SetUpStatus(FDM_Master1, row, UpWaiting);
}

// The open-table test means that files offered before load() has supplied the columns are dropped
// without a message.
void TFrm_Clt_PicFile3::AddFiles(const QStringList &paths, bool fromDialog)
{
    if (isBusy() || paths.isEmpty() || !FDM_Master1.isOpen())
        return;
    AddFilesOptions options;
    // The master and detail ids can be 0 here: BitBtn4Click takes the owner for the request from
    // the form fields, not from the row.
    options.owner = {ReferBillType, 0, 0};
    options.lowerExtension = fromDialog;
    const AddedFiles added = AddLocalFiles(FDM_Master1, paths, options);
    const QString message = AddedFilesMessage(added);
    if (!message.isEmpty())
        ShowMsg(LangText(message));
}

// Both click handlers that call this have already tested the mode and the busy state, so only the
// table is checked here.
void TFrm_Clt_PicFile3::AddReturnedFiles(const QStringList &paths, bool pictures)
{
    if (!FDM_Master1.isOpen())
        return;
    AddFilesOptions options;
    options.owner = {ReferBillType, ReferMasterId, ReferDetailId};
    options.lowerExtension = false;
    // Camera pictures pass 1 for both flags and merged PDF files pass 0, instead of leaving the
    // choice to the file type.
    options.forceShowflag = pictures ? 1 : 0;
    options.forceDefault = pictures ? 1 : 0;
    // Takes at most the first 100 paths; a shorter list goes through whole.
    const AddedFiles added = AddLocalFiles(FDM_Master1, paths.mid(0, 100), options);
    const QString message = AddedFilesMessage(added);
    if (!message.isEmpty())
        ShowMsg(LangText(message));
}

void TFrm_Clt_PicFile3::SpBtAddClick()
{
    // The slot is public, so it checks the mode itself and does not rely on the hidden button.
    if (IsModify != 0 || isBusy())
        return;
    AddFiles(ChooseOpenFiles(this, LangText(QStringLiteral("选择图文"))), true);
}

void TFrm_Clt_PicFile3::SpeedButton1Click()
{
    if (IsModify != 0 || isBusy())
        return;
    // The dialog lives on the stack and exec() blocks, so its results must be read before this
    // function returns.
    TFrm_Clt_PicFile5 camera(this);
    camera.exec();
    if (camera.Saved != 0)
        AddReturnedFiles(camera.CapturedFiles, true);
}

void TFrm_Clt_PicFile3::SpeedButton5Click()
{
    if (IsModify != 0 || isBusy())
        return;
    TFrm_Clt_PicFile8 merge(this);
    merge.exec();
    if (merge.Saved != 0)
        AddReturnedFiles(merge.SavedFiles, false);
}

void TFrm_Clt_PicFile3::SpeedButton3Click()
{
    if (IsModify != 0 || isBusy() || !FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    // Commits the open cell editor first, so that the copy includes the text just typed.
    cxGDBTV_M->commitEdit();
    const int row = cxGDBTV_M->focusedRow();
    if (row < 0)
        return;
    PicFileRow copy = ReadPicFileRow(FDM_Master1, row);
    if (!QFileInfo(copy.filepath).isFile()) {
        // the local file went away since it was chosen: say so rather than do nothing
        ShowMsg(LangText(QStringLiteral("复制失败，文件不存在：")) + copy.filepath);
        return;
    }
    // the copy is a file of its own on the server: a fresh stored name
    copy.filename = NewGuidText() + copy.filetype;
    // The copy drops the default mark, so duplicating a default row does not produce a second one.
    copy.defaultflag = false;
    const int added = AppendPicFileRow(FDM_Master1, copy, {ReferBillType, 0, 0});
    cxGDBTV_M->focusRow(added);
}

void TFrm_Clt_PicFile3::SpeedButton2Click()
{
    if (IsModify == 0 && !isBusy())
        DeletePendingRow(this, FDM_Master1, cxGDBTV_M);
}

void TFrm_Clt_PicFile3::SpeedButton4Click()
{
    if (IsModify == 0 && !isBusy())
        ClearPendingRows(this, FDM_Master1);
}

void TFrm_Clt_PicFile3::BitBtn4Click()
{
    if (isBusy())
        return;
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty()) {
        ShowMsg(LangText(QStringLiteral("请选择图文！")));
        return;
    }
    // Has to come before CollectPendingRows, or a value still in the cell editor would miss this
    // save.
    cxGDBTV_M->commitEdit();
    const bool add = IsModify == 0;
    const PicFileOwner owner {ReferBillType, ReferMasterId, ReferDetailId};
    // The target is read once, so all rows of the pass go to the same server under the same
    // operator id.
    const ServerTarget target = ServerTarget::current();
    m_failures.clear();
    PendingPass pass;
    pass.options.waitText = Session().WaitSavingText;
    pass.usable = [this] { emit saveDone(); };
    countBusy(pass.options);
    pass.failureHead = QStringLiteral("以下图文未能保存：");
    // Sends one row and captures only copies, never the form. In add mode the file is read here,
    // row by row, so the files are not all loaded up front; one that cannot be read returns its
    // own outcome and no request is sent. Edit mode reads no file.
    pass.work = [add, owner, target](const PendingUpload &p) {
        JsonRequest body = target.head;
        if (add) {
            QByteArray file;
            const RowOutcome read = ReadPendingFile(p.data.filepath, &file);
            if (!read.ok)
                return read;
            AddPostFileAdd(body, p.data, owner, target.opId, QDateTime::currentDateTime(), EncodeFileBase64(file));
        } else {
            AddPostFileEdit(body, p.data);
        }
        const PostOutcome sent = SendPicFileRequest(HttpClient(), target, QStringLiteral("AA_PostFile/"), body);
        // When the request got through, the text is the server's answer; otherwise the transport
        // error follows a fixed prefix, so the user can tell a refusal from a broken connection.
        return RowOutcome {sent.ok(), sent.transferred ? LangText(sent.msg) : LangText(QStringLiteral("传输失败：")) + sent.msg};
    };
    // One successful row is enough to set Saved, and later failures do not reset it, so 1 means
    // that something changed on the server, not that every row was saved.
    pass.applied = [this](const RowOutcome &outcome) {
        if (outcome.ok)
            Saved = 1;
    };
    pass.done = [this](const QStringList &failures) { m_failures = failures; };
    RunPendingPass(this, &FDM_Master1, ProgressBar1, CollectPendingRows(FDM_Master1), pass);
}
