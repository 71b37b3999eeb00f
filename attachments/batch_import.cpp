/*
 * Gathers local files in a grid and uploads them, each matched to a contract by a text taken from
 * its name. FormShow fills the match modes and has a worker load the table behind the grid;
 * AddFiles then appends the chosen files to it. Saving fixes the mode, separator and server target
 * on the GUI thread, and RunPendingPass sends one request per pending row. ReferBillType must be
 * set before exec, as it goes into both the added rows and the requests.
 */
#include "attachments/batch_import.h"

#include "attachments/attachment_widgets.h"
#include "attachments/file_choosers.h"
#include "attachments/pending_rows.h"
#include "attachments/picfile_senders.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/worker_road.h"
#include "forms/enter_chain.h"
#include "platform/grid/data_grid.h"
#include "platform/net/http_client.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TFrm_Clt_InputFile1::TFrm_Clt_InputFile1(QWidget *owner) : forms::FormWindow(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_InputFile1"));
    resize(953, 527);
    auto *root = new QVBoxLayout(this);
    Label1 = AddHeaderRow(this, root, &ProgressBar1);
    auto *tools = new QHBoxLayout;
    QToolButton *add = AddToolButton(this, tools, "SpBtAdd", QStringLiteral("选择图文"));
    QToolButton *remove = AddToolButton(this, tools, "SpeedButton2", QStringLiteral("删除"));
    QToolButton *clear = AddToolButton(this, tools, "SpeedButton4", QStringLiteral("清空"));
    tools->addStretch(1);
    tools->addWidget(new QLabel(QStringLiteral("匹配方式："), this));
    BoxPrintStyle1 = new QComboBox(this);
    BoxPrintStyle1->setObjectName(QStringLiteral("BoxPrintStyle1"));
    // filled on the first show, after the window has been laid out
    BoxPrintStyle1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    tools->addWidget(BoxPrintStyle1);
    tools->addWidget(new QLabel(QStringLiteral("分隔符："), this));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFixedWidth(60);
    tools->addWidget(Edit1);
    BoxPrintStyle2 = new QComboBox(this);
    // Hidden from the user, yet its index goes out with each request as addflag.
    BoxPrintStyle2->setVisible(false);
    tools->addWidget(BoxPrintStyle2);
    root->addLayout(tools);
    cxGDBTV_M = AddPicFileGrid(this, root, &FDM_Master1, PendingRowsGridDefinition(), true);
    const auto [save, close] = AddBottomButtons(this, root, QStringLiteral("保存(&O)"), QStringLiteral("退出(&C)"));
    save->setObjectName(QStringLiteral("BitBtn4"));

    connect(add, &QToolButton::clicked, this, &TFrm_Clt_InputFile1::SpBtAddClick);
    connect(remove, &QToolButton::clicked, this, &TFrm_Clt_InputFile1::SpeedButton2Click);
    connect(clear, &QToolButton::clicked, this, &TFrm_Clt_InputFile1::SpeedButton4Click);
    connect(save, &QPushButton::clicked, this, &TFrm_Clt_InputFile1::BitBtn4Click);
    connect(close, &QPushButton::clicked, this, &TFrm_Clt_InputFile1::closeForm);
    // Enter moves from the match mode to the separator, then to "保存"
    chainOnEnter({BoxPrintStyle1, Edit1});
    enterChain().setTail([tail = save] { return tail; });
}

void TFrm_Clt_InputFile1::FormShow()
{
    setWindowTitle(LangText(QStringLiteral("导入合同图文")));
    // The entries follow the order of ImportMatchModes(), and BitBtn4Click relies on this when it
    // looks up the mode by the current index.
    for (const MatchMode &m : ImportMatchModes())
        BoxPrintStyle1->addItem(m.caption, m.object);
    BoxPrintStyle1->setCurrentIndex(0);
    Label1->setText(QStringLiteral("    说明：通过文件数据快速导入到系统中！如匹配成功，则添加到相应的合同中！"));
    BoxPrintStyle2->addItem(LangText(QStringLiteral("合同编号")), 0);
    BoxPrintStyle2->addItem(LangText(QStringLiteral("合同名称")), 1);
    // Index 1, the contract name, is what BitBtn4Click sends as addflag while this selection
    // stands.
    BoxPrintStyle2->setCurrentIndex(1);
    QPointer<TFrm_Clt_InputFile1> self(this);
    RunWorker(this, Session().WaitLoadingText, [self](WorkerContext &ctx) {
        HttpClient client;
        auto table = std::make_shared<MemTable>();
        SrvGetPackData(*table, client, 0, QStringLiteral("aa_picfile a"), QStringLiteral("*"),
                       QStringLiteral("picfileid asc"), 1, QStringLiteral("picfileid=0"));
        ctx.sync([&] {
            self->FDM_Master1 = std::move(*table);
            // When the request leaves the table closed, the local column list takes its place;
            // with a closed table AddFiles would turn every choice away.
            if (!self->FDM_Master1.isOpen())
                self->FDM_Master1.setColumns(PicFileColumns());
            for (int c = 0; c < self->FDM_Master1.columnCount(); ++c)
                self->FDM_Master1.setColumnReadOnly(c, false);
            emit self->loaded();
        });
    });
}

// The index counts in the order of ImportMatchModes(). FormShow must have filled the box first,
// since an empty box has nothing to select.
void TFrm_Clt_InputFile1::SetMatchMode(int index, const QString &separator)
{
    BoxPrintStyle1->setCurrentIndex(index);
    Edit1->setText(separator);
}

void TFrm_Clt_InputFile1::AddFiles(const QStringList &paths)
{
    // Until the worker of FormShow has delivered the table, files are ignored without a message,
    // and so is an empty list.
    if (isBusy() || paths.isEmpty() || !FDM_Master1.isOpen())
        return;
    AddFilesOptions options;
    // Both ids are 0 because the contract is not known yet; the match value sent with each file
    // finds it.
    options.owner = {ReferBillType, 0, 0};
    const QString message = AddedFilesMessage(AddLocalFiles(FDM_Master1, paths, options));
    if (!message.isEmpty())
        ShowMsg(LangText(message));
}

void TFrm_Clt_InputFile1::SpBtAddClick() { AddFiles(ChooseOpenFiles(this, LangText(QStringLiteral("选择图文")))); }

void TFrm_Clt_InputFile1::SpeedButton2Click()
{
    // Refused while busy, because a running pass writes its statuses by row number.
    if (!isBusy())
        DeletePendingRow(this, FDM_Master1, cxGDBTV_M);
}

void TFrm_Clt_InputFile1::SpeedButton4Click()
{
    if (!isBusy())
        ClearPendingRows(this, FDM_Master1);
}

void TFrm_Clt_InputFile1::BitBtn4Click()
{
    if (isBusy())
        return;
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty()) {
        ShowMsg(LangText(QStringLiteral("请选择图文！")));
        return;
    }
    // A name still being edited must reach the table first, because the match value is taken from
    // username.
    cxGDBTV_M->commitEdit();
    // With nothing selected the index is -1 and qMax makes it 0; value() returns a default
    // MatchMode if the list has no such entry, so the lookup cannot run out of range.
    const MatchMode mode = ImportMatchModes().value(qMax(0, BoxPrintStyle1->currentIndex()));
    const QString separator = Edit1->text();
    // The separator is required only by the modes that split the name; the others accept an empty
    // box.
    if (mode.bySeparator && separator.isEmpty()) {
        ShowMsg(LangText(QStringLiteral("分隔符不能为空！")));
        Edit1->setFocus();
        return;
    }
    const int addflag = BoxPrintStyle2->currentIndex();
    const int kind = ReferBillType;
    const ServerTarget target = ServerTarget::current();
    m_failures.clear();
    PendingPass pass;
    pass.options.waitText = Session().WaitSavingText;
    pass.usable = [this] { emit importDone(); };
    countBusy(pass.options);
    pass.failureHead = QStringLiteral("以下图文未能导入：");
    pass.work = [mode, separator, addflag, kind, target](const PendingUpload &p) {
        // Worked out before the file is read, so a name with nothing to match costs neither a read
        // nor a request.
        const QString value = ImportMatchValue(p.data.username, mode.bySeparator, separator);
        // an empty value would match every contract without a number or name
        if (value.trimmed().isEmpty())
            return RowOutcome {false, QStringLiteral("文件名称中没有可匹配的内容")};
        QByteArray file;
        // A file that can no longer be read fails with the reader's own reason, and nothing is
        // sent for it.
        const RowOutcome read = ReadPendingFile(p.data.filepath, &file);
        if (!read.ok)
            return read;
        // Each row starts from a fresh copy of the head, so no fields of the previous file remain
        // in the request.
        JsonRequest body = target.head;
        AddInputFile(body, p.data, kind, target.opId, QDateTime::currentDateTime(), EncodeFileBase64(file), mode.column,
                     value, addflag);
        // The request now carries the content as Base64, about a third larger than the file: 30 MB
        // become 40 MB. Dropping the raw bytes first keeps them out of memory during the transfer.
        file.clear();
        const PostOutcome sent = SendPicFileRequest(HttpClient(), target, QStringLiteral("AA_InputFile/"), body);
        // A reply from the server is translated and shown as it is; a failed transfer gets a
        // heading before its message. RunPendingPass uses this text only for failed rows.
        return RowOutcome {sent.ok(), sent.transferred ? LangText(sent.msg) : LangText(QStringLiteral("传输失败：")) + sent.msg};
    };
    pass.done = [this](const QStringList &failures) { m_failures = failures; };
    // The pending rows are collected here, after commitEdit and the checks above, so the pass
    // works on the names as they stood at the click.
    RunPendingPass(this, &FDM_Master1, ProgressBar1, CollectPendingRows(FDM_Master1), pass);
}
