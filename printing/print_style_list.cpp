/*
 * Shows the local print styles of one report kind and lets the user act on the focused one. The
 * kind tree sets Flag2, LoadPrintStyles reads the matching "printcfg" rows into m_Query_Print, and
 * the grid displays that table. The handlers take RecID and PrintFile from the focused grid row:
 * RecID leads to the database row, PrintFile to the template in the "Print" folder. Adding,
 * importing and retitling go through the editor window, whose saved RecID decides which row is
 * focused after the reload. Uploading is the one step done on a worker thread, so it copies the
 * row's values before the worker starts.
 */
#include "printing/print_style_list.h"

#include "printing/print_runner.h"
#include "printing/print_style_edit.h"
#include "printing/print_styles.h"

#include "core/datamodule.h"
#include "core/globals.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/right_codes.h"
#include "core/rights.h"
#include "core/server_request.h"
#include "core/worker_road.h"
#include "platform/data/base64.h"
#include "platform/grid/data_grid.h"
#include "platform/localdb/localdb.h"
#include "platform/net/http_client.h"
#include "platform/report/report_preview.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kFilter = QStringLiteral("*.fr3|*.FR3");
const QString kDialogFilter = QStringLiteral("报表文件 (*.fr3 *.FR3)");

// Base64 in lines of 76 characters parted by CR LF, as uploads carry files.
QString fileData(const QByteArray &bytes)
{
    const QByteArray b64 = Base64::encode(bytes);
    QString out;
    // Each full 76 characters add a two-character break, hence one extra per 38. For example, 100
    // bytes encode to 136 characters, which become lines of 76 and 60 with one break: 138 in all,
    // within the 141 reserved.
    out.reserve(b64.size() + b64.size() / 38 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        // The break goes before each line but the first, so the text has no trailing CR LF and an
        // empty file gives an empty string.
        if (i)
            out += QStringLiteral("\r\n");
        out += QString::fromLatin1(b64.mid(i, 76));
    }
    return out;
}

} // namespace

TFrm_PR_PrintCfgList::TFrm_PR_PrintCfgList(QWidget *owner) : forms::FormWindow(owner)
{
    // sized here, once, to the screen and then to the main window
    sizeToMainOnShow = false;
    leastSize = {};
    setWindowTitle(QStringLiteral("打印配置"));
    report::FitDialogToScreen(this, 1000, 600);
    m_TreeView1 = new QTreeWidget(this);
    m_TreeView1->setHeaderHidden(true);
    m_TreeView1->setFrameShape(QFrame::NoFrame);
    m_TreeView1->setMaximumWidth(180);
    // The position in the tree equals the kind's flag2, and selectKind relies on that to find the
    // item by index. Keep the order in step with the name, sample and file base tables.
    for (int k = 0; k < 4; ++k) {
        auto *item = new QTreeWidgetItem(m_TreeView1, {PrintKindName(k)});
        item->setData(0, Qt::UserRole, k);
    }
    m_cxGDBTV_M = new DataGrid(this);
    GridOptions o;
    o.checkBoxes = true;
    o.footer = false;
    m_cxGDBTV_M->setOptions(o);
    GridDefinition def;
    // Columns are read-only because the grid only displays; names and titles change through the
    // editor window, which saves to the database.
    auto col = [&](const char *field, const char16_t *caption, int width, GridEditorKind editor = GridEditorKind::Text) {
        GridColumn c;
        c.field = QString::fromLatin1(field);
        c.caption = QString::fromUtf16(caption);
        c.width = width;
        c.readOnly = true;
        c.editor = editor;
        def.columns.push_back(c);
    };
    col("stylename", u"样式名称", 160);
    col("MydefineName", u"自定义抬头", 160);
    col("remark", u"说明", 160);
    col("postdatetime", u"更新时间", 200);
    col("postop", u"更新人", 120);
    col("defaultstyle", u"默认", 80, GridEditorKind::CheckBox);
    col("PrintFile", u"打印文件名称", 160);
    m_cxGDBTV_M->setDefinition(def);
    // focusKey and focusedKey work on this field, so the row focus can be restored by RecID after
    // a reload.
    m_cxGDBTV_M->setKeyField(QStringLiteral("RecID"));
    m_cxGDBTV_M->setTable(&m_Query_Print);

    auto *buttons = new QVBoxLayout;
    auto button = [&](const char16_t *caption) {
        auto *b = new QPushButton(QString::fromUtf16(caption), this);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_BtnDesign = button(u"编辑样式");
    m_BtnAdd = button(u"新增样式");
    m_BtnTitle = button(u"修改抬头");
    m_BtnImport = button(u"导入样式");
    m_BtnExport = button(u"导出样式");
    m_BtnRestore = button(u"恢复默认样式");
    m_BtnDelete = button(u"删除样式");
    m_BtnPreview = button(u"预览样式");
    m_BtnUpload = button(u"上传样式");
    buttons->addStretch();
    m_BtnClose = button(u"退出(&C)");
    auto *lay = new QHBoxLayout(this);
    lay->addWidget(m_TreeView1);
    lay->addWidget(m_cxGDBTV_M, 1);
    lay->addLayout(buttons);

    connect(m_TreeView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { selectKind(item->data(0, Qt::UserRole).toInt()); });
    connect(m_BtnDesign, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BtnDesignClick);
    connect(m_BtnAdd, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BtnAddClick);
    connect(m_BtnTitle, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BtnTitleClick);
    // clicked carries a bool, which does not fit the handler's QString parameter. The lambda drops
    // it, so the default empty path applies and the file dialog opens.
    connect(m_BtnImport, &QPushButton::clicked, this, [this] { BtnImportClick(); });
    connect(m_BtnExport, &QPushButton::clicked, this, [this] { BtnExportClick(); });
    connect(m_BtnRestore, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BtnRestoreClick);
    connect(m_BtnDelete, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BtnDeleteClick);
    connect(m_BtnPreview, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BtnPreviewClick);
    connect(m_BtnUpload, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BtnUploadClick);
    connect(m_BtnClose, &QPushButton::clicked, this, &QDialog::reject);

    // Item 1 matches the initial Flag2 of 1. Setting the current item does not emit itemClicked,
    // so the first load has to be called here.
    m_TreeView1->setCurrentItem(m_TreeView1->topLevelItem(1));
    LoadPrintStyles();
    if (owner) {
        SizeFormToMain(this);
        EnsureMinFormSize(this);
    }
}

void TFrm_PR_PrintCfgList::selectKind(int flag2)
{
    // Choosing a kind also drops any narrower ListCondition set from outside. An index without a
    // tree item leaves the tree selection alone, yet the list is still loaded for that flag2.
    Flag1 = 0;
    Flag2 = flag2;
    ListCondition = QStringLiteral(" 1=1");
    if (QTreeWidgetItem *it = m_TreeView1->topLevelItem(flag2))
        m_TreeView1->setCurrentItem(it);
    LoadPrintStyles();
}

void TFrm_PR_PrintCfgList::LoadPrintStyles(int recId)
{
    // A local file: read on the main thread, it takes no time.
    LocalDb db;
    // Closing first means that a database that cannot be opened leaves the list without rows, not
    // with those of the previous kind.
    m_Query_Print.close();
    if (OpenPrintCfgDb(db))
        db.queryInto(m_Query_Print,
                     QStringLiteral("select * from printcfg where") + ListCondition
                         + QStringLiteral(" and flag1=? and flag2=? order by defaultstyle,curno asc"),
                     {Flag1, Flag2});
    m_cxGDBTV_M->setTable(&m_Query_Print);
    m_cxGDBTV_M->clearSortOrder();
    // A RecID that is no longer in the list, or belongs to another kind, falls through to the
    // first row.
    if (recId > 0 && m_cxGDBTV_M->focusKey(recId))
        return;
    if (m_Query_Print.recordCount() > 0)
        m_cxGDBTV_M->focusFirstRow();
}

// Shows the denial message itself, so callers simply return on false. `operation` is just the word
// put into that message.
bool TFrm_PR_PrintCfgList::passes(const QString &right, const QString &operation)
{
    if (HasRight(right))
        return true;
    ShowMsg(RightDenialText(QStringLiteral("员工目录->员工资料->打印配置"), operation));
    return false;
}

int TFrm_PR_PrintCfgList::focusedRecId() const
{
    return m_cxGDBTV_M->focusedKey().toInt();
}

QString TFrm_PR_PrintCfgList::focusedText(const char *column) const
{
    return m_cxGDBTV_M->focusedValue(QString::fromLatin1(column)).toString();
}

QString TFrm_PR_PrintCfgList::focusedFile() const
{
    // A rejected name becomes an empty path, which callers must test for before they touch the
    // file.
    return PrintStyleFile(focusedText("PrintFile")).value_or(QString());
}

void TFrm_PR_PrintCfgList::openEditor(int isModify, const QString &source, const QString &presetName)
{
    TFrm_PR_PrintCfgEdit1 edit(this);
    edit.IsModify = isModify;
    // A new style gets RecID 0. The fields have to be set before exec(), since the editor fills
    // its inputs from them when it is shown or saved.
    edit.RecID = isModify ? focusedRecId() : 0;
    edit.Flag1 = Flag1;
    edit.Flag2 = Flag2;
    edit.SourceFile = source;
    edit.PresetName = presetName;
    if (edit.exec() == QDialog::Accepted)
        LoadPrintStyles(edit.savedRecId());
}

void TFrm_PR_PrintCfgList::BtnDesignClick()
{
    // The right is checked before the emptiness, so a user without it sees the denial even on an
    // empty list; with it, an empty list ends the handler silently.
    if (!passes(Rights::PrintStyleModify, QStringLiteral("修改")) || m_Query_Print.isEmpty())
        return;
    if (focusedText("PrintFile").isEmpty()) {
        ShowMsg(QStringLiteral("请选择您要编辑的报表！"));
        return;
    }
    const QString file = focusedFile();
    if (file.isEmpty() || !QFile::exists(file)) {
        ShowMsg(QStringLiteral("报表文件不存在或丢失！"));
        return;
    }
    // The preview makes the same call with false as the first argument.
    PrintReportByCfg(true, 0, QString(), QString(), nullptr, false, focusedRecId(), this);
}

void TFrm_PR_PrintCfgList::BtnAddClick()
{
    if (passes(Rights::PrintStyleAdd, QStringLiteral("新增")))
        openEditor(0, QString(), QString());
}

void TFrm_PR_PrintCfgList::BtnTitleClick()
{
    if (passes(Rights::PrintStyleModify, QStringLiteral("修改")) && !m_Query_Print.isEmpty())
        openEditor(1, QString(), QString());
}

void TFrm_PR_PrintCfgList::BtnImportClick(const QString &chosenFile)
{
    if (!passes(Rights::PrintStyleAdd, QStringLiteral("新增")))
        return;
    // A path passed by the caller skips the dialog; a cancelled dialog returns an empty string and
    // ends the import.
    const QString file = !chosenFile.isEmpty()
        ? chosenFile
        : QFileDialog::getOpenFileName(this, QStringLiteral("导入样式"), QString(), kDialogFilter);
    if (file.isEmpty())
        return;
    // Only the last suffix is cut off, so "label.v2.fr3" proposes the name "label.v2". The list
    // gains a row only if the editor is accepted.
    openEditor(0, file, QFileInfo(file).completeBaseName());
}

void TFrm_PR_PrintCfgList::BtnExportClick(const QString &chosenPath)
{
    if (!passes(Rights::PrintStyleExport, QStringLiteral("导出")) || m_Query_Print.isEmpty())
        return;
    const QString path = !chosenPath.isEmpty()
        ? chosenPath
        : QFileDialog::getSaveFileName(this, QStringLiteral("导出样式"), focusedText("stylename") + QStringLiteral(".fr3"),
                                       kDialogFilter);
    if (path.isEmpty())
        return;
    const QString file = focusedFile();
    QFile in(file);
    QSaveFile out(path);
    // The order matters: the target is opened only once the template is open for reading.
    // QSaveFile writes to a temporary file and replaces the target on commit, so any failure
    // before that leaves an already existing export as it was.
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0
        || !out.commit()) {
        ShowMsg(QStringLiteral("导出失败！"));
        return;
    }
    ShowMsg(QStringLiteral("导出成功！"));
}

void TFrm_PR_PrintCfgList::BtnRestoreClick()
{
    if (!passes(Rights::PrintStyleModify, QStringLiteral("修改")) || m_Query_Print.isEmpty())
        return;
    if (!AskYesNo(QStringLiteral("是否确定恢复默认样式？"), this))
        return;
    if (focusedText("PrintFile").isEmpty()) {
        ShowMsg(QStringLiteral("请选择您要恢复的报表！"));
        return;
    }
    // The sample depends on the selected kind, not on the row: kind 1 restores from
    // "Print_bak/Sample_pactlist.fr3". Only the template's content is replaced; the row keeps its
    // name, title and posting time.
    const QString sample = Session().AppPath + QStringLiteral("/Print_bak/") + PrintKindSample(Flag2);
    const QString file = focusedFile();
    if (!QFile::exists(sample) || file.isEmpty()) {
        ShowMsg(QStringLiteral("报表文件不存在或丢失！"));
        return;
    }
    // Through a temporary copy: a failed copy leaves the style's own file.
    QFile in(sample);
    QSaveFile out(file);
    const bool ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) && out.write(in.readAll()) >= 0
        && out.commit();
    ShowMsg(ok ? QStringLiteral("恢复成功！") : QStringLiteral("恢复失败！"));
}

void TFrm_PR_PrintCfgList::BtnDeleteClick()
{
    if (!passes(Rights::PrintStyleDelete, QStringLiteral("删除")) || m_Query_Print.isEmpty())
        return;
    if (!AskYesNo(QStringLiteral("是否确定删除？"), this))
        return;
    // Both values come from the focused row, so they are taken before the reload moves the focus.
    const int recId = focusedRecId();
    const QString file = focusedFile();
    LocalDb db;
    // The row goes first. If the database refuses, the handler stops here and the template stays
    // with its row.
    if (!OpenPrintCfgDb(db) || !db.exec(QStringLiteral("delete from printcfg where RecID=?"), {recId})) {
        ShowMsg(QStringLiteral("删除失败！") + db.lastError());
        return;
    }
    // Only a plain name inside "Print" is removed; an old row naming a path
    // elsewhere loses its row, never someone else's file.
    if (!file.isEmpty() && QFile::exists(file))
        QFile::remove(file);
    LoadPrintStyles();
}

void TFrm_PR_PrintCfgList::BtnPreviewClick()
{
    if (m_Query_Print.isEmpty())
        return;
    if (focusedText("PrintFile").isEmpty()) {
        ShowMsg(QStringLiteral("请选择您要预览的样式！"));
        return;
    }
    const QString file = focusedFile();
    if (file.isEmpty() || !QFile::exists(file)) {
        ShowMsg(QStringLiteral("样式文件不存在或丢失！"));
        return;
    }
    PrintReportByCfg(false, 0, QString(), QString(), nullptr, false, focusedRecId(), this);
}

void TFrm_PR_PrintCfgList::BtnUploadClick()
{
    if (m_Query_Print.isEmpty() || !passes(Rights::PrintStyleAdd, QStringLiteral("新增")))
        return;
    if (!AskYesNo(QStringLiteral("是否确定上传样式？"), this))
        return;
    // Everything the worker needs, copied here.
    const int recId = focusedRecId();
    const QString file = focusedFile();
    JsonRequest req = ServerRequestHead();
    const auto text = [this](const char *c) { return focusedText(c); };
    req.addString(QStringLiteral("stylename"), text("stylename"));
    req.addString(QStringLiteral("defaultname"), text("DefaultName"));
    req.addString(QStringLiteral("mydefinename"), text("MydefineName"));
    req.addString(QStringLiteral("printfile"), text("PrintFile"));
    // Numbers travel as decimal text, and an empty or non-numeric cell is sent as "0".
    for (const char *c : {"flag1", "flag2", "qty", "curno"})
        req.addString(QString::fromLatin1(c), QString::number(m_cxGDBTV_M->focusedValue(QString::fromLatin1(c)).toInt()));
    // The flag is sent as "-1" for true and "0" for false; flagValue in the synchronisation reads
    // any non-zero number as true.
    req.addString(QStringLiteral("defaultstyle"),
                  m_cxGDBTV_M->focusedValue(u"defaultstyle").toBool() ? QStringLiteral("-1") : QStringLiteral("0"));
    req.addString(QStringLiteral("remark"), text("remark"));
    const QString opName = Session().OpName;
    // The worker gets its own copy of the data module's client, or a default one without a data
    // module. The shared pointer keeps it alive for as long as the lambda that captured it.
    auto client = std::make_shared<HttpClient>(Clt_DM1 ? Clt_DM1->NHP_File1 : HttpClient());
    // The lambda is mutable because it completes its own copy of the request with the file data
    // and the operator. Reading and encoding the template here keeps that work off the window's
    // thread.
    RunWorker(this, QStringLiteral("正在保存数据，请稍候......"), [=, this](WorkerContext &ctx) mutable {
        QFile f(file);
        if (file.isEmpty() || !f.open(QIODevice::ReadOnly)) {
            ctx.setMessage(QStringLiteral("上传失败：报表文件无法读取！"));
            return;
        }
        req.addString(QStringLiteral("filedata"), fileData(f.readAll()));
        req.addString(QStringLiteral("postop"), opName);
        ServerReply reply = PostToServer(*client, QStringLiteral("PR_File/"), req);
        bool read = false;
        const QString msg = ReplyMessage(reply, QStringLiteral("上传失败：服务器没有回应！"), &read);
        // An empty message means the server accepted the upload; any other text is shown and the
        // local row stays unchanged.
        if (!msg.isEmpty()) {
            ctx.setMessage(msg);
            return;
        }
        const QString posted = QString::fromUtf8(reply.utf8(u"postdatetime").data(), qsizetype(reply.utf8(u"postdatetime").size()));
        LocalDb db;
        // From here on the server already has the style, so a local failure is reported as a
        // successful upload with a stale local row. Without a posting time NULL is stored, which
        // PrintStyleNeedsUpdate treats as out of date.
        if (!OpenPrintCfgDb(db)
            || !db.exec(QStringLiteral("update printcfg set postop=?, postdatetime=? where RecID=?"),
                        {opName, posted.isEmpty() ? QVariant() : QVariant(posted), recId})) {
            ctx.setMessage(QStringLiteral("上传成功，但本地记录未能更新！"));
            return;
        }
        // The reload changes the table and the grid, so it is handed to sync instead of being
        // called from the worker directly.
        ctx.sync([this, recId] { LoadPrintStyles(recId); });
        ctx.setMessage(QStringLiteral("上传成功！"));
    });
}
