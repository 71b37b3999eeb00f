/*
 * Collects local PDF files into an ordered list, merges them on a worker into a temporary file,
 * previews the result and copies it to a path the user picks. The list widget is the only record
 * of the inputs: each item carries its full path, and row order is merge order. A successful merge
 * leaves its output path in m_merged, from which saving copies, so a save needs a merge before it.
 * closeMerged() ends the life of that temporary file, before each new merge and after a save. The
 * worker jobs touch the widgets only inside ctx.sync.
 */
#include "attachments/pdf_merge.h"

#include "attachments/file_choosers.h"
#include "attachments/pdf_pane.h"
#include "attachments/picfile_rules.h"
#include "core/globals.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/startup.h"
#include "core/worker_road.h"
#include "platform/lazymod/lazy_module.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {
// Item data role in column 0 for the full path. The visible text is the bare file name, which
// cannot locate the file and may occur twice.
constexpr int PathRole = Qt::UserRole;
}

bool MergePdfFiles(const QStringList &inputs, const QString &output, QString *failedFile, QString *error)
{
    return MergePdfDocuments(inputs, output, failedFile, error);
}

// The order of `names` is kept and only the finds inside each folder are sorted. Duplicates stay
// in, and a name that is neither a folder nor a PDF file adds nothing.
QStringList CollectPdfFiles(const QStringList &names)
{
    QStringList out;
    for (const QString &name : names) {
        const QFileInfo info(name);
        if (info.isDir()) {
            QStringList found;
            QDirIterator it(info.absoluteFilePath(), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString f = it.next();
                if (f.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
                    found.append(f);
            }
            // The directory iterator promises no order, so the full paths are sorted as plain
            // strings: "10.pdf" comes before "2.pdf" in the same folder.
            found.sort();
            out += found;
        } else if (info.isFile() && info.suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0) {
            out.append(info.absoluteFilePath());
        }
    }
    return out;
}

QString ProposedMergeName(const QDateTime &now)
{
    return QStringLiteral("LXS_") + VersionText(Session().ClientVersion) + QLatin1Char('_')
           + now.toString(QStringLiteral("yyyy-MM-dd_hhmmss")) + QStringLiteral(".pdf");
}

TFrm_Clt_PicFile8::TFrm_Clt_PicFile8(QWidget *owner) : forms::FormWindow(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_PicFile8"));
    setWindowTitle(QStringLiteral("合并PDF"));
    resize(951, 492);
    setAcceptDrops(true);
    auto *root = new QVBoxLayout(this);
    auto *split = new QSplitter(this);
    auto *left = new QWidget(split);
    auto *leftLayout = new QHBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QVBoxLayout;
    auto tool = [left, buttons](const QString &hint) {
        auto *b = new QToolButton(left);
        // The button shows the first two characters of the hint, "添加" for "添加文件"; the tooltip has
        // it whole.
        b->setText(hint.left(2));
        b->setToolTip(hint);
        buttons->addWidget(b);
        return b;
    };
    QToolButton *add = tool(QStringLiteral("添加文件"));
    QToolButton *remove = tool(QStringLiteral("删除文件"));
    QToolButton *up = tool(QStringLiteral("上移文件"));
    QToolButton *down = tool(QStringLiteral("下移文件"));
    buttons->addStretch(1);
    ListView1 = new QTreeWidget(left);
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({QStringLiteral("文件名称"), QStringLiteral("文件大小")});
    ListView1->setColumnWidth(0, 260);
    ListView1->setColumnWidth(1, 110);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setToolTip(QStringLiteral("单击右键操作"));
    ListView1->setDragDropMode(QAbstractItemView::InternalMove);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->setAlternatingRowColors(true);
    leftLayout->addLayout(buttons);
    leftLayout->addWidget(ListView1, 1);
    auto *middle = new QWidget(split);
    auto *middleLayout = new QVBoxLayout(middle);
    BitBtn1 = new QPushButton(QStringLiteral("合并PDF>>"), middle);
    middleLayout->addStretch(1);
    middleLayout->addWidget(BitBtn1);
    middleLayout->addStretch(1);
    PdfPaneSlot preview = OpenPdfPane(split);
    m_pdf = std::move(preview.pane);
    // Fixes the order as list 0, merge button 1, preview 2, which the stretch indices below rely
    // on. Index 1 gets no stretch, so extra width goes to the outer two.
    split->addWidget(left);
    split->addWidget(middle);
    split->addWidget(preview.widget);
    split->setStretchFactor(0, 4);
    split->setStretchFactor(2, 4);
    root->addWidget(split, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    BitBtn4 = new QPushButton(QStringLiteral("保存(&S)"), this);
    auto *close = new QPushButton(QStringLiteral("退出(&C)"), this);
    bottom->addWidget(BitBtn4);
    bottom->addWidget(close);
    // no default button: Enter in the list must not merge or save
    for (QPushButton *b : {BitBtn1, BitBtn4, close})
        b->setAutoDefault(false);
    root->addLayout(bottom);

    auto *menu = new QMenu(this);
    QAction *clear = menu->addAction(QStringLiteral("清空文件"));
    connect(clear, &QAction::triggered, this, &TFrm_Clt_PicFile8::N6Click);
    // An item view reports this position in viewport coordinates, so it is mapped from the
    // viewport and not from the tree itself.
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(ListView1->viewport()->mapToGlobal(p)); });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &TFrm_Clt_PicFile8::SpeedButton2Click);
    connect(add, &QToolButton::clicked, this, &TFrm_Clt_PicFile8::SpeedButton1Click);
    connect(remove, &QToolButton::clicked, this, &TFrm_Clt_PicFile8::SpeedButton2Click);
    connect(up, &QToolButton::clicked, this, &TFrm_Clt_PicFile8::SpeedButton3Click);
    connect(down, &QToolButton::clicked, this, &TFrm_Clt_PicFile8::SpeedButton4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_PicFile8::BitBtn1Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFrm_Clt_PicFile8::BitBtn4Click);
    connect(close, &QPushButton::clicked, this, &TFrm_Clt_PicFile8::closeForm);
}

TFrm_Clt_PicFile8::~TFrm_Clt_PicFile8() = default;

// Walks the top-level items from top to bottom; this is the order in which the pages are merged.
QStringList TFrm_Clt_PicFile8::listedFiles() const
{
    QStringList out;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        out.append(ListView1->topLevelItem(i)->data(0, PathRole).toString());
    return out;
}

int TFrm_Clt_PicFile8::currentRow() const
{
    return ListView1->currentItem() ? ListView1->indexOfTopLevelItem(ListView1->currentItem()) : -1;
}

void TFrm_Clt_PicFile8::setCurrentRow(int row) { ListView1->setCurrentItem(ListView1->topLevelItem(row)); }

void TFrm_Clt_PicFile8::selectRow(int row) { setCurrentRow(row); }

// Counts the pages in the preview, so it is 0 without the view module even when a merged file
// exists.
int TFrm_Clt_PicFile8::mergedPages() const { return m_pdf ? m_pdf->pageCount() : 0; }

// Does nothing while a job is running. The worker does the folder scan and reads the sizes; the
// tree items are then built in ctx.sync because widgets belong to the GUI thread.
void TFrm_Clt_PicFile8::AddFiles(const QStringList &names, bool chosen)
{
    if (isBusy())
        return;
    struct Entry {
        QString path;
        qint64 size = 0;
    };
    // the dialog's files, or a drop that may hold large folders
    const QString waitText = chosen ? Session().WaitLoadingText : LangText(QStringLiteral("正在加载识别，请稍候......"));
    QPointer<TFrm_Clt_PicFile8> self(this);
    WorkerOptions options;
    options.waitText = waitText;
    // told once the window is usable again
    options.onBusy = [self](bool busy) {
        if (!busy)
            emit self->filesAdded();
    };
    // Has to come before std::move hands the options away.
    countBusy(options);
    RunWorker(this, std::move(options), [self, names, chosen](WorkerContext &ctx) {
        std::vector<Entry> entries;
        QString error;
        for (const QString &name : names) {
            const QFileInfo info(name);
            // The first unreadable chosen file ends the loop, but what was gathered before it is
            // still listed. With A good, B missing and C good, A is added, the message names B,
            // and C is not reached.
            if (chosen && !(info.isFile() && info.isReadable())) {
                error = LangText(QStringLiteral("文件不存在或无法读取：")) + name;
                break;
            }
            // Chosen files pass through the same filter as dropped ones, so a name without the pdf
            // suffix is left out here.
            for (const QString &path : CollectPdfFiles({name}))
                entries.push_back({path, QFileInfo(path).size()});
        }
        ctx.sync([&] {
            for (const Entry &e : entries) {
                auto *item = new QTreeWidgetItem({QFileInfo(e.path).fileName(), PicFileSizeText(e.size)});
                item->setData(0, PathRole, e.path);
                item->setToolTip(0, e.path);
                // Without drop on items, a dragged row can land only between rows. Dropped onto
                // another row it would become its child, and listedFiles() reads top-level items
                // only.
                item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
                self->ListView1->addTopLevelItem(item);
            }
        });
        if (!error.isEmpty())
            ctx.setMessage(LangText(QStringLiteral("选择文件失败！详细信息：")) + error);
    });
}

// Accepts any drag with URLs; what is usable is sorted out after the drop.
void TFrm_Clt_PicFile8::dragEnterEvent(QDragEnterEvent *e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TFrm_Clt_PicFile8::dropEvent(QDropEvent *e)
{
    QStringList names;
    for (const QUrl &url : e->mimeData()->urls()) {
        // Remote URLs have no local path to scan and are left out.
        if (url.isLocalFile())
            names.append(url.toLocalFile());
    }
    AddFiles(names);
    e->acceptProposedAction();
}

void TFrm_Clt_PicFile8::SpeedButton1Click()
{
    const QStringList chosen =
        ChooseOpenFiles(this, LangText(QStringLiteral("添加文件")), QStringLiteral("PDF文件(*.pdf *.PDF)"));
    if (!chosen.isEmpty())
        AddFiles(chosen, true);
}

// Also runs on a double click in the list, hence the question before anything is removed.
void TFrm_Clt_PicFile8::SpeedButton2Click()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // takeTopLevelItem passes ownership to the caller, so the item must be deleted here.
    if (AskYesNo(LangText(QStringLiteral("是否确定删除文件？")), this))
        delete ListView1->takeTopLevelItem(row);
}

void TFrm_Clt_PicFile8::SpeedButton3Click()
{
    const int row = currentRow();
    if (row <= 0)
        return;
    // The argument is evaluated first, so the item is already out of the list when it is inserted.
    // Row 2 is taken and goes in at 1, ahead of its former neighbour.
    ListView1->insertTopLevelItem(row - 1, ListView1->takeTopLevelItem(row));
    setCurrentRow(row - 1);
}

void TFrm_Clt_PicFile8::SpeedButton4Click()
{
    const int row = currentRow();
    if (row < 0 || row >= ListView1->topLevelItemCount() - 1)
        return;
    // Taking row 1 moves the old row 2 up to 1, so inserting at 2 puts the item just behind it.
    // The check above keeps the last row out.
    ListView1->insertTopLevelItem(row + 1, ListView1->takeTopLevelItem(row));
    setCurrentRow(row + 1);
}

void TFrm_Clt_PicFile8::N6Click()
{
    // Only the list is emptied; the merged file and its preview stay until the next merge or the
    // closing of the window's document.
    if (ListView1->topLevelItemCount() > 0 && AskYesNo(LangText(QStringLiteral("是否确定清空文件？")), this))
        ListView1->clear();
}

// The preview lets go of the document before the file is deleted, since a system that locks open
// files would refuse the removal. Harmless to call when nothing has been merged.
void TFrm_Clt_PicFile8::closeMerged()
{
    if (m_pdf)
        m_pdf->close();
    if (!m_merged.isEmpty())
        QFile::remove(m_merged);
    m_merged.clear();
}

void TFrm_Clt_PicFile8::BitBtn1Click()
{
    if (isBusy())
        return;
    if (ListView1->topLevelItemCount() < 2) {
        ShowMsg(LangText(QStringLiteral("请选择两个或两个以上的PDF文件！")));
        return;
    }
    // The earlier result goes before the new merge starts, so after a failure m_merged is empty
    // and saving is refused.
    closeMerged();
    if (!m_temp.isValid()) {
        ShowMsg(LangText(QStringLiteral("无法创建临时文件夹！")));
        return;
    }
    const QStringList inputs = listedFiles();
    // The counter gives every merge its own name, merged_1.pdf, then merged_2.pdf, so an old file
    // that could not be deleted is not in the way.
    const QString output = m_temp.filePath(QStringLiteral("merged_%1.pdf").arg(++m_mergeCount));
    if (m_pdf)
        ShowPdfPaneBusy(m_pdf->widget(), true);
    QPointer<TFrm_Clt_PicFile8> self(this);
    // Written by the worker's sync step and read by onBusy, both of which run after this function
    // has returned; the shared pointer keeps the flag alive for them.
    auto merged = std::make_shared<bool>(false);
    WorkerOptions options;
    options.waitText = QStringLiteral("正在合并PDF文件，请稍候......");
    options.onBusy = [self, merged](bool busy) {
        if (!busy)
            emit self->mergeDone(*merged);
    };
    countBusy(options);
    RunWorker(this, std::move(options), [self, inputs, output, merged](WorkerContext &ctx) {
        QString failed, error;
        const bool ok = MergePdfFiles(inputs, output, &failed, &error);
        ctx.sync([&] {
            if (ok) {
                // Set even without a preview, so that the merged file can still be saved.
                self->m_merged = output;
                if (self->m_pdf)
                    self->m_pdf->load(output);
            }
            if (self->m_pdf)
                ShowPdfPaneBusy(self->m_pdf->widget(), false);
            *merged = ok;
        });
        if (!ok) {
            // Removes whatever a failed merge may have written; m_merged was not set to it.
            QFile::remove(output);
            // An empty `failed` means that no single input is to blame, so only the reason is
            // shown; otherwise the file is named too.
            ctx.setMessage(failed.isEmpty()
                               ? LangText(QStringLiteral("合并失败！详细信息：")) + error
                               : LangText(QStringLiteral("合并失败，文件无法读取：")) + QFileInfo(failed).fileName()
                                   + QStringLiteral("\r\n") + error);
        }
    });
}

void TFrm_Clt_PicFile8::BitBtn4Click()
{
    // an emptied list saves nothing, even with a merged document still shown
    if (ListView1->topLevelItemCount() == 0) {
        ShowMsg(LangText(QStringLiteral("请选择PDF文件！")));
        return;
    }
    // without the preview the merged file is saved unseen
    if (m_merged.isEmpty() || (m_pdf && m_pdf->pageCount() <= 0)) {
        ShowMsg(LangText(QStringLiteral("请先合并PDF！")));
        return;
    }
    // The typed name may lack an extension: "report" and "report." both become "report.pdf" below,
    // while "report.txt" is kept as it is.
    QString path = ChooseSaveFile(this, LangText(QStringLiteral("保存")),
                                  ProposedMergeName(QDateTime::currentDateTime()),
                                  QStringLiteral("PDF文件(*.pdf *.PDF)"));
    if (path.isEmpty())
        return;
    // the saved file becomes an attachment whose type comes from its extension
    if (QFileInfo(path).suffix().isEmpty())
        path = (path.endsWith(QLatin1Char('.')) ? path : path + QLatin1Char('.')) + QStringLiteral("pdf");
    // QFile::copy does not overwrite, so an existing target has to be removed first.
    if (QFile::exists(path) && !QFile::remove(path)) {
        ShowMsg(LangText(QStringLiteral("保存失败：无法替换文件 ")) + path);
        return;
    }
    if (!QFile::copy(m_merged, path)) {
        ShowMsg(LangText(QStringLiteral("保存失败：")) + path);
        return;
    }
    ShowMsg(LangText(QStringLiteral("保存成功！")));
    // Only a completed copy is recorded. The list and the temporary file are then cleared, so
    // another save needs a new merge.
    SavedFiles.append(path);
    Saved = 1;
    ListView1->clear();
    closeMerged();
}
