#include "attachments/batch_import.h"

#include "attachments/file_choosers.h"
#include "attachments/pending_rows.h"
#include "attachments/picfile_senders.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/worker_road.h"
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

TFrm_Clt_InputFile1::TFrm_Clt_InputFile1(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_InputFile1"));
    resize(953, 527);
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

    auto *tools = new QHBoxLayout;
    auto tool = [this, tools](const QString &caption) {
        auto *b = new QToolButton(this);
        b->setText(caption);
        b->setAutoRaise(true);
        tools->addWidget(b);
        return b;
    };
    QToolButton *add = tool(QStringLiteral("选择图文"));
    QToolButton *remove = tool(QStringLiteral("删除"));
    QToolButton *clear = tool(QStringLiteral("清空"));
    tools->addStretch(1);
    tools->addWidget(new QLabel(QStringLiteral("匹配方式："), this));
    BoxPrintStyle1 = new QComboBox(this);
    tools->addWidget(BoxPrintStyle1);
    tools->addWidget(new QLabel(QStringLiteral("分隔符："), this));
    Edit1 = new QLineEdit(this);
    Edit1->setFixedWidth(60);
    tools->addWidget(Edit1);
    BoxPrintStyle2 = new QComboBox(this);
    BoxPrintStyle2->setVisible(false);
    tools->addWidget(BoxPrintStyle2);
    root->addLayout(tools);

    cxGDBTV_M = new DataGrid(this);
    GridOptions o;
    o.footer = false;
    o.editable = true;
    o.sorting = false;
    o.checkBoxes = true;
    o.autoRowHeight = true;
    o.enterMovesToNextCell = true;
    cxGDBTV_M->setOptions(o);
    cxGDBTV_M->setDefinition(PendingRowsGridDefinition());
    cxGDBTV_M->setTable(&FDM_Master1);
    ApplyGridStyles(cxGDBTV_M);
    root->addWidget(cxGDBTV_M, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *save = new QPushButton(QStringLiteral("保存(&O)"), this);
    auto *close = new QPushButton(QStringLiteral("退出(&C)"), this);
    bottom->addWidget(save);
    bottom->addWidget(close);
    root->addLayout(bottom);

    connect(add, &QToolButton::clicked, this, &TFrm_Clt_InputFile1::SpBtAddClick);
    connect(remove, &QToolButton::clicked, this, &TFrm_Clt_InputFile1::SpeedButton2Click);
    connect(clear, &QToolButton::clicked, this, &TFrm_Clt_InputFile1::SpeedButton4Click);
    connect(save, &QPushButton::clicked, this, &TFrm_Clt_InputFile1::BitBtn4Click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_Clt_InputFile1::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    setWindowTitle(LangText(QStringLiteral("导入合同图文")));
    for (const MatchMode &m : ImportMatchModes())
        BoxPrintStyle1->addItem(m.caption, m.object);
    BoxPrintStyle1->setCurrentIndex(0);
    Label1->setText(QStringLiteral("    说明：通过文件数据快速导入到系统中！如匹配成功，则添加到相应的合同中！"));
    BoxPrintStyle2->addItem(LangText(QStringLiteral("合同编号")), 0);
    BoxPrintStyle2->addItem(LangText(QStringLiteral("合同名称")), 1);
    BoxPrintStyle2->setCurrentIndex(1);
    SizeFormToMain(this);
    QPointer<TFrm_Clt_InputFile1> self(this);
    RunWorker(this, WaitLoadingText, [self](WorkerContext &ctx) {
        HttpClient client;
        auto table = std::make_shared<MemTable>();
        SrvGetPackData(*table, client, 0, QStringLiteral("aa_picfile a"), QStringLiteral("*"),
                       QStringLiteral("picfileid asc"), 1, QStringLiteral("picfileid=0"));
        ctx.sync([&] {
            self->FDM_Master1 = std::move(*table);
            if (!self->FDM_Master1.isOpen())
                self->FDM_Master1.setColumns(PicFileColumns());
            for (int c = 0; c < self->FDM_Master1.columnCount(); ++c)
                self->FDM_Master1.setColumnReadOnly(c, false);
            emit self->loaded();
        });
    });
}

void TFrm_Clt_InputFile1::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    EnsureMinFormSize(this);
}

void TFrm_Clt_InputFile1::SetMatchMode(int index, const QString &separator)
{
    BoxPrintStyle1->setCurrentIndex(index);
    Edit1->setText(separator);
}

void TFrm_Clt_InputFile1::AddFiles(const QStringList &paths)
{
    if (m_busy || paths.isEmpty() || !FDM_Master1.isOpen())
        return;
    AddFilesOptions options;
    options.owner = {ReferBillType, 0, 0};
    const QString message = AddedFilesMessage(AddLocalFiles(FDM_Master1, paths, options));
    if (!message.isEmpty())
        ShowMsg(LangText(message));
}

void TFrm_Clt_InputFile1::SpBtAddClick() { AddFiles(ChooseOpenFiles(this, LangText(QStringLiteral("选择图文")))); }

void TFrm_Clt_InputFile1::SpeedButton2Click()
{
    if (m_busy || !FDM_Master1.isOpen() || FDM_Master1.isEmpty())
        return;
    const int row = cxGDBTV_M->focusedRow();
    if (row < 0 || UpStatusOf(FDM_Master1, row) == UpDone)
        return;
    if (AskYesNo(LangText(QStringLiteral("是否确定删除数据？")), this))
        FDM_Master1.deleteRow(row);
}

void TFrm_Clt_InputFile1::SpeedButton4Click()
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

void TFrm_Clt_InputFile1::BitBtn4Click()
{
    if (m_busy)
        return;
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty()) {
        ShowMsg(LangText(QStringLiteral("请选择图文！")));
        return;
    }
    cxGDBTV_M->commitEdit();
    const int modeIndex = qMax(0, BoxPrintStyle1->currentIndex());
    const MatchMode mode = ImportMatchModes().value(modeIndex);
    const QString separator = Edit1->text();
    if (mode.bySeparator && separator.isEmpty()) {
        ShowMsg(LangText(QStringLiteral("分隔符不能为空！")));
        Edit1->setFocus();
        return;
    }
    const int addflag = BoxPrintStyle2->currentIndex();
    const int kind = ReferBillType;
    const std::vector<PendingUpload> pending = CollectPendingRows(FDM_Master1);
    const ServerTarget target = ServerTarget::current();
    m_busy = true;
    m_failures.clear();
    ProgressBar1->setRange(0, int(pending.size()));
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    QPointer<TFrm_Clt_InputFile1> self(this);
    RunWorker(this, WaitSavingText, [self, pending, mode, separator, addflag, kind, target](WorkerContext &ctx) {
        HttpClient client;
        QStringList failures;
        for (const PendingUpload &p : pending) {
            RowOutcome outcome;
            const QString value = ImportMatchValue(p.data.username, mode.bySeparator, separator);
            if (value.trimmed().isEmpty()) {
                outcome = {false, QStringLiteral("文件名称中没有可匹配的内容")};
            } else {
                QByteArray file;
                outcome = ReadPendingFile(p.data.filepath, &file);
                if (outcome.ok) {
                    JsonRequest body = target.head;
                    AddInputFile(body, p.data, kind, target.opId, QDateTime::currentDateTime(), EncodeFileBase64(file),
                                 mode.column, value, addflag);
                    file.clear();
                    const PostOutcome sent = SendPicFileRequest(client, target, QStringLiteral("AA_InputFile/"), body);
                    outcome = {sent.ok(), sent.transferred ? LangText(sent.msg)
                                                           : LangText(QStringLiteral("传输失败：")) + sent.msg};
                }
            }
            if (!outcome.ok)
                failures.append(UploadFailureLine(p.row, p.data.username, outcome.reason));
            const bool alive = ctx.sync([&] {
                SetUpStatus(self->FDM_Master1, p.row, outcome.ok ? UpDone : UpFailed);
                self->ProgressBar1->setValue(self->ProgressBar1->value() + 1);
            });
            if (!alive)
                return;
        }
        ctx.sync([&] {
            self->m_busy = false;
            self->m_failures = failures;
            self->ProgressBar1->setVisible(false);
            emit self->importDone();
        });
        if (!failures.isEmpty())
            ctx.setMessage(LangText(QStringLiteral("以下图文未能导入：")) + QStringLiteral("\r\n")
                           + failures.join(QStringLiteral("\r\n")));
    });
}
