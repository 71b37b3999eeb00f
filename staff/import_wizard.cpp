/*
 * Runs a three-page import: choose a workbook and sheet, pair the kind's captions with the sheet's
 * columns, then send the rows and list the results. BitBtn2Click drives the way forward and
 * BitBtn1Click the way back. The chosen sheet is read whole into m_sheet by a worker, and both the
 * pairing grid and the run work from that copy. Workers touch widgets only through ctx.sync,
 * because the window may close while they are busy. ImportKind must be set before the window is
 * shown, since captions, template and required fields all follow from it.
 */
#include "staff/import_wizard.h"

#include "core/error_log.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/server_request.h"
#include "core/worker_road.h"
#include "platform/os/shell_open.h"
#include "platform/sheet/sheet_data.h"
#include "platform/sheet/spreadsheet_reader.h"
#include "staff/import_kinds.h"
#include "staff/import_run.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Tells a workbook saved again since it was listed.
std::pair<qint64, qint64> bookStamp(const QString &path)
{
    const QFileInfo info(path);
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

// The href is only a placeholder: the label does not open it but emits linkActivated, and the
// caller decides what a click does. The text is escaped because it goes into rich text, so "a&b"
// is written as "a&amp;b" and still shows as typed.
QLabel *link(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), parent);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return l;
}

} // namespace

TFrm_Clt_InputData1::TFrm_Clt_InputData1(QWidget *owner) : forms::FormWindow(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_InputData1"));
    setWindowTitle(QStringLiteral("导入数据"));
    resize(840, 402);
    // The window keeps the size given above when it is shown. The 640 by 380 minimum is set twice,
    // once for the base class in leastSize and once for Qt itself.
    sizeToMainOnShow = false;
    leastSize = {640, 380};
    setMinimumSize(leastSize);
    buildPages();
}

// Defaulted here and not in the header, because destroying m_reader needs the full
// SpreadsheetReader type, which the header only declares.
TFrm_Clt_InputData1::~TFrm_Clt_InputData1() = default;

// The order in which the pages are added to m_pages fixes their indexes: file choice is 0, pairing
// is 1 and results is 2. showPage, currentPage and both step buttons rely on these numbers, so a
// page put in between would shift them all.
void TFrm_Clt_InputData1::buildPages()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *top = boldLabel(QStringLiteral("    说明：通过Excel文件数据快速导入到系统中！"), this);
    top->setMinimumHeight(70);
    root->addWidget(top);

    m_pages = new QStackedWidget(this);
    root->addWidget(m_pages, 1);

    // page 1: kind, file, sheet
    auto *p1 = new QWidget(m_pages);
    auto *g1 = new QGridLayout(p1);
    g1->setColumnStretch(0, 9);
    g1->setColumnStretch(1, 1);
    m_Box_InputFlag = new QComboBox(p1);
    m_Edit1 = new QLineEdit(p1);
    m_Edit1->setReadOnly(true);
    m_SpeedButton1 = new QToolButton(p1);
    m_SpeedButton1->setText(QStringLiteral("选择文件"));
    m_Box_Sheet = new QComboBox(p1);
    auto *templateLink = link(QStringLiteral("查看导入模板"), p1);
    templateLink->setToolTip(QStringLiteral("查看导入模板"));
    connect(templateLink, &QLabel::linkActivated, this, [this] { Label5Click(); });
    connect(m_SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    g1->addWidget(new QLabel(QStringLiteral("1、请选择导入类别："), p1), 0, 0);
    g1->addWidget(m_Box_InputFlag, 1, 0);
    g1->addWidget(new QLabel(QStringLiteral("2、请选择文件："), p1), 2, 0);
    g1->addWidget(templateLink, 2, 1);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_Edit1, 1);
    fileRow->addWidget(m_SpeedButton1);
    g1->addLayout(fileRow, 3, 0);
    g1->addWidget(new QLabel(QStringLiteral("3、请选择工作表："), p1), 4, 0);
    g1->addWidget(m_Box_Sheet, 5, 0);
    g1->setRowStretch(6, 1);
    m_pages->addWidget(p1);

    // page 2: pairing
    auto *p2 = new QWidget(m_pages);
    auto *v2 = new QVBoxLayout(p2);
    auto *head2 = new QHBoxLayout;
    head2->addWidget(new QLabel(QStringLiteral("请选择系统和文件字段进行匹配："), p2));
    auto *required = new QLabel(QStringLiteral("(带*号的为必选字段)"), p2);
    required->setObjectName(QStringLiteral("RequiredNote"));
    head2->addWidget(required);
    head2->addStretch(1);
    v2->addLayout(head2);
    m_ValueListEditor1 = new QTableWidget(0, 2, p2);
    m_ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("系统字段"), QStringLiteral("文件字段")});
    m_ValueListEditor1->verticalHeader()->hide();
    m_ValueListEditor1->verticalHeader()->setDefaultSectionSize(22);
    m_ValueListEditor1->setColumnWidth(0, 160);
    m_ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    m_ValueListEditor1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ValueListEditor1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets eventFilter see Backspace and Delete while the table itself has the focus. The combo
    // boxes in its cells get the same filter in buildPairingGrid, because a focused combo receives
    // the keys instead of the table.
    m_ValueListEditor1->installEventFilter(this);
    v2->addWidget(m_ValueListEditor1, 1);
    m_pages->addWidget(p2);

    // page 3: results
    auto *p3 = new QWidget(m_pages);
    auto *g3 = new QGridLayout(p3);
    m_ListView3 = new QListWidget(p3);
    m_ListView2 = new QListWidget(p3);
    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("导出成功信息(Txt)"), this, [this] { SaveResultList(false); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("导出错误信息(Txt)"), this, [this] { SaveResultList(true); });
    // Both lists share one menu, and each action names its own list, so either result can be saved
    // from a right click on either side. Each handler captures its own list pointer to map the
    // click position from that list's viewport.
    for (QListWidget *l : {m_ListView3, m_ListView2}) {
        l->setToolTip(QStringLiteral("单击右键操作更多......"));
        l->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(l, &QWidget::customContextMenuRequested, this,
                [menu, l](const QPoint &pos) { menu->popup(l->viewport()->mapToGlobal(pos)); });
    }
    g3->addWidget(new QLabel(QStringLiteral("以下成功导入的单据："), p3), 0, 0);
    g3->addWidget(new QLabel(QStringLiteral("以下由于错误未成功导入的单据："), p3), 0, 1);
    g3->addWidget(m_ListView3, 1, 0);
    g3->addWidget(m_ListView2, 1, 1);
    m_pages->addWidget(p3);

    // bottom bar
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 8, 8, 8);
    // Without an address no link is added, and the bar starts with the progress bar.
    if (!Session().OfficialUrl.isEmpty()) {
        auto *site = link(Session().OfficialUrl, this);
        connect(site, &QLabel::linkActivated, this, [] { OpenWebAddress(Session().OfficialUrl); });
        bottom->addWidget(site);
    }
    m_ProgressBar1 = new QProgressBar(this);
    m_ProgressBar1->hide();
    bottom->addWidget(m_ProgressBar1, 1);
    bottom->addStretch(0);
    m_BitBtn1 = new QPushButton(QStringLiteral("上一步(&P)"), this);
    m_BitBtn2 = new QPushButton(QStringLiteral("下一步(&N)"), this);
    m_BitBtn4 = new QPushButton(QStringLiteral("退出(&C)"), this);
    for (QPushButton *b : {m_BitBtn1, m_BitBtn2, m_BitBtn4}) {
        // Push buttons in a dialog are auto-default unless told otherwise, so Enter in a field
        // could press one of them and change the step or close the window.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    m_BitBtn1->setEnabled(false);
    connect(m_BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(m_BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(m_BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    root->addLayout(bottom);
}

// The box receives one entry, the kind set by the caller, so it shows the kind and offers no other
// choice. Later steps read ImportKind itself and not the box.
void TFrm_Clt_InputData1::FormShow()
{
    const ImportKindInfo &kind = ImportKindOf(ImportKind);
    m_Box_InputFlag->clear();
    m_Box_InputFlag->addItem(LangText(kind.boxItem), kind.kind);
    m_Box_InputFlag->setCurrentIndex(0);
    setWindowTitle(LangText(kind.caption));
    showPage(0);
}

void TFrm_Clt_InputData1::FormClose()
{
    m_reader.reset(); // the workbook (and an .xls reader process) let go
}

void TFrm_Clt_InputData1::showPage(int page)
{
    m_pages->setCurrentIndex(page);
}

int TFrm_Clt_InputData1::currentPage() const
{
    return m_pages->currentIndex();
}

void TFrm_Clt_InputData1::SpeedButton1Click()
{
    const QString path = QFileDialog::getOpenFileName(this, QString(), QFileInfo(m_Edit1->text()).absolutePath(),
                                                      QStringLiteral("Excel文件(*.xls *.xlsx)"));
    if (!path.isEmpty())
        SetFile(path);
}

// Opens the workbook at once to list its sheets, and keeps the reader so that readChosenSheet need
// not open the file again. A path that does not exist leaves the previous choice untouched.
void TFrm_Clt_InputData1::SetFile(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        ShowMsg(LangText(QStringLiteral("您要导入的文件不存在，请重新选择！")));
        m_Edit1->setFocus();
        return;
    }
    m_Edit1->setText(QDir::toNativeSeparators(path));
    // The old workbook's state is dropped before the new one is opened. If opening fails, the
    // sheet box stays empty and BitBtn2Click stops at its sheet check, so sheets of the earlier
    // file cannot be picked under the new path.
    m_Box_Sheet->clear();
    m_bookPath.clear();
    m_reader.reset();
    auto reader = std::make_unique<SpreadsheetReader>();
    // Taken before the file is opened: a save that happens during opening then gives a different
    // stamp later, and the file is read anew.
    m_bookStamp = bookStamp(path);
    if (!reader->open(path)) {
        ShowMsg(WorkbookErrorText(reader->errorText()));
        return;
    }
    m_bookPath = path;
    m_Box_Sheet->addItems(reader->sheetNames());
    m_reader = std::move(reader);
    if (m_Box_Sheet->count() > 0)
        m_Box_Sheet->setCurrentIndex(0);
    m_Box_Sheet->setFocus();
}

namespace {

// Opens a file with the desktop's program for its kind, or says why not.
void openOrSay(const QString &path)
{
    if (!OpenLocalFile(path))
        ShowMsg(QStringLiteral("没有可以打开此类文件的程序，请安装后再试，或到以下位置手工打开：\n")
                + QDir::toNativeSeparators(path));
}

} // namespace

// The template is looked up by kind in the Template folder beneath AppPath. Its existence is
// checked first, so a missing template gets its own message and not the one about no program for
// the file type.
void TFrm_Clt_InputData1::Label5Click()
{
    const QString path = Session().AppPath + QStringLiteral("/Template/") + ImportKindOf(ImportKind).templateFile;
    if (!QFileInfo::exists(path)) {
        ShowMsg(QStringLiteral("导入模板不存在！"));
        return;
    }
    openOrSay(path);
}

// Moves one step forward. From the file page it only starts the read, and the worker turns the
// page when the sheet has arrived; from the pairing page it checks the required fields and starts
// the import. It does nothing on the result page or while a worker is busy.
void TFrm_Clt_InputData1::BitBtn2Click()
{
    if (isBusy())
        return;
    if (currentPage() == 0) {
        // The edit shows native separators, so they are turned back to "/" before the path is
        // compared with m_bookPath in readChosenSheet.
        const QString path = QDir::fromNativeSeparators(m_Edit1->text());
        if (path.isEmpty()) {
            ShowMsg(LangText(QStringLiteral("请选择您要导入的文件！")));
            m_Edit1->setFocus();
            return;
        }
        if (!QFileInfo::exists(path)) {
            ShowMsg(LangText(QStringLiteral("您要导入的文件不存在，请重新选择！")));
            m_Edit1->setFocus();
            return;
        }
        if (m_Box_Sheet->currentText().isEmpty()) {
            ShowMsg(LangText(QStringLiteral("请选择您要导入的工作表！")));
            m_Box_Sheet->setFocus();
            return;
        }
        readChosenSheet(path);
        return;
    }
    if (currentPage() == 1 && m_sheet) {
        QStringList captions;
        QList<int> pairing;
        for (int r = 0; r < m_ValueListEditor1->rowCount(); ++r) {
            captions << captionOfRow(r);
            // The grid holds column names while the check wants positions, so each name is looked
            // up again. With columns A, B, C a row set to C gives 2; a name that is not among the
            // columns, such as the blank of an unpaired row, gives -1.
            pairing << int(m_sheet->columns().indexOf(pairedColumn(r)));
        }
        if (FirstUnpairedRequired(captions, pairing, ImportKindOf(ImportKind).needed) >= 0) {
            ShowMsg(LangText(QStringLiteral("带*号的为必选字段，请重新选择！")));
            return;
        }
        // Emptied before each run, since a user can go back, change the pairing and import again;
        // otherwise the lines of both runs would be mixed.
        m_ListView2->clear();
        m_ListView3->clear();
        showPage(2);
        m_BitBtn1->setEnabled(true);
        m_BitBtn2->setEnabled(false);
        StartImport();
    }
}

// Reads the chosen sheet on a worker and, on success, hands reader, stamp and data to the window
// in one step and shows the pairing page. On failure the window stays on the file page, and
// m_reader is left empty, so the next attempt opens the file afresh.
void TFrm_Clt_InputData1::readChosenSheet(const QString &path)
{
    // the sheet is read whole now, on a worker: the run then works from memory
    const QString sheetName = m_Box_Sheet->currentText();
    const std::pair<qint64, qint64> stamp = bookStamp(path);
    // the reader that listed the sheets goes to the worker, which opens one
    // itself when the file changed since
    auto held = std::make_shared<std::unique_ptr<SpreadsheetReader>>();
    if (m_reader && m_bookPath == path && m_bookStamp == stamp) {
        // Qt lets an object be pushed away only from the thread it lives in. The window's thread
        // therefore detaches the reader here, and the worker may then pull it to itself, as an
        // object without a thread can be claimed by the current one.
        m_reader->moveToThread(nullptr);
        *held = std::move(m_reader);
    }
    // Closes a reader that did not qualify, because the path or the stamp differs. After a
    // handover m_reader is already null and this has no effect.
    m_reader.reset();
    QPointer<TFrm_Clt_InputData1> self(this);
    WorkerOptions options;
    options.waitText = LangText(QStringLiteral("正在加载数据，请稍候......"));
    options.disableWindow = false; // "退出" cancels the read
    options.onBusy = [self](bool busy) {
        if (self)
            self->setReading(busy);
    };
    countBusy(options);
    RunWorker(this, options, [held, path, sheetName, stamp, self](WorkerContext &ctx) {
        std::unique_ptr<SpreadsheetReader> reader = std::move(*held);
        const auto closed = [&ctx] { return !ctx.windowAlive(); };
        if (reader) {
            reader->moveToThread(QThread::currentThread());
            reader->setCancelCheck(closed);
        } else {
            reader = std::make_unique<SpreadsheetReader>();
            reader->setCancelCheck(closed);
            // The result is not tested here; isOpen below catches a failed opening, and errorText
            // then supplies the reason in the same way as for a failed read.
            reader->open(path);
        }
        auto sheet = std::make_shared<SheetData>();
        const bool ok = reader->isOpen() && reader->readSheet(sheetName, *sheet);
        // The check refers to ctx, which belongs to this worker call, while the reader may live on
        // in the window. It is removed before the reader leaves, or a later call would use a dead
        // reference.
        reader->setCancelCheck({});
        if (!ok) {
            const QString error = reader->errorText();
            reader.reset(); // a reader that failed is not asked again
            ctx.sync([&] { ctx.setMessage(WorkbookErrorText(error)); });
            return;
        }
        // back to the window's thread, or ended here when the window went
        SpreadsheetReader *raw = reader.get();
        raw->moveToThread(nullptr);
        const bool handed = ctx.sync([&] {
            raw->moveToThread(QThread::currentThread());
            self->m_reader = std::move(reader);
            self->m_bookPath = path;
            self->m_bookStamp = stamp;
            // m_sheet has to be set before buildPairingGrid, which takes the column names from it,
            // and the grid has to be filled before its page is shown.
            self->m_sheet = std::move(sheet);
            self->buildPairingGrid();
            self->showPage(1);
        });
        // When the window has gone, the block above did not run and this function still owns the
        // reader. It is attached to the current thread first, so that it is destroyed in the
        // thread it belongs to.
        if (!handed && reader) {
            reader->moveToThread(QThread::currentThread());
            reader.reset();
        }
    });
}

void TFrm_Clt_InputData1::setReading(bool reading)
{
    m_pages->setEnabled(!reading);
    // Back depends on the page shown at the time of the call. After a successful read the page is
    // 1 and the button comes on; after a failed one the page is still 0 and it stays off.
    m_BitBtn1->setEnabled(!reading && currentPage() != 0);
    m_BitBtn2->setEnabled(!reading);
}

// Going back keeps the data. From the results the pairing grid returns with the choices made in
// it, while from the pairing page to the file page the sheet stays in m_sheet; pressing Next there
// reads it again and rebuilds the grid, which replaces choices made by hand.
void TFrm_Clt_InputData1::BitBtn1Click()
{
    if (isBusy())
        return;
    if (currentPage() == 2) {
        showPage(1);
        m_BitBtn1->setEnabled(true);
        m_BitBtn2->setEnabled(true);
    } else if (currentPage() == 1) {
        showPage(0);
        m_BitBtn1->setEnabled(false);
        m_BitBtn2->setEnabled(true);
    }
}

void TFrm_Clt_InputData1::buildPairingGrid()
{
    const ImportKindInfo &kind = ImportKindOf(ImportKind);
    const QStringList captions = kind.fields;
    const QStringList columns = m_sheet->columns();
    const QList<int> pairing = PairImportColumns(captions, columns, kind.shortForms);
    // Setting the count to 0 first deletes the old items and combo boxes, so nothing from the
    // previously read sheet remains in the rows.
    m_ValueListEditor1->setRowCount(0);
    m_ValueListEditor1->setRowCount(int(captions.size()));
    for (int r = 0; r < captions.size(); ++r) {
        auto *key = new QTableWidgetItem(ImportCaptionShown(kind, captions.at(r)));
        // The shown text may carry a mark that is not part of the caption, so the plain caption is
        // kept beside it. captionOfRow reads this value and never the cell text.
        key->setData(Qt::UserRole, captions.at(r));     // what the rows are sent under
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_ValueListEditor1->setItem(r, 0, key);
        auto *box = new QComboBox(m_ValueListEditor1);
        box->setMaxVisibleItems(20);
        box->addItem(QString());
        box->addItems(columns);
        // Entry 0 is the blank one, so every column sits one place further down: a pairing of 2
        // selects entry 3, and -1 selects the blank.
        box->setCurrentIndex(pairing.at(r) + 1);
        m_ValueListEditor1->setCellWidget(r, 1, box);
        box->installEventFilter(this);
    }
}

QString TFrm_Clt_InputData1::captionOfRow(int row) const
{
    const QTableWidgetItem *key = m_ValueListEditor1->item(row, 0);
    return key ? key->data(Qt::UserRole).toString() : QString();
}

QString TFrm_Clt_InputData1::pairedColumn(int row) const
{
    auto *box = qobject_cast<QComboBox *>(m_ValueListEditor1->cellWidget(row, 1));
    return box ? box->currentText() : QString();
}

// A name that is not in the box falls back to entry 0, the blank, so an unknown column clears the
// pairing. eventFilter relies on this when it passes an empty name.
void TFrm_Clt_InputData1::setPairedColumn(int row, const QString &column)
{
    if (auto *box = qobject_cast<QComboBox *>(m_ValueListEditor1->cellWidget(row, 1)))
        box->setCurrentIndex(box->findText(column) < 0 ? 0 : box->findText(column));
}

bool TFrm_Clt_InputData1::eventFilter(QObject *watched, QEvent *e)
{
    // Backspace or Delete empties the value of the focused row
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            // The table's current row is only the starting value. If the key went to a combo box,
            // the row holding that box wins, as a combo can have the focus while another row is
            // current. Without any row the key is passed on.
            int row = m_ValueListEditor1->currentRow();
            for (int r = 0; r < m_ValueListEditor1->rowCount(); ++r)
                if (m_ValueListEditor1->cellWidget(r, 1) == watched)
                    row = r;
            if (row >= 0) {
                setPairedColumn(row, QString());
                // Ends the event here, so neither the table nor the combo box handles the same key
                // again.
                return true;
            }
        }
    }
    return forms::FormWindow::eventFilter(watched, e);
}

// Gathers the input on the main thread and runs the rows on a worker. The pairing is resolved to
// column positions once, so nothing in the grid is read during the run, and m_sheet must have been
// set by readChosenSheet.
void TFrm_Clt_InputData1::StartImport()
{
    // everything the worker needs, copied here on the main thread
    auto input = std::make_shared<ImportRunInput>();
    input->kind = ImportKind;
    for (int r = 0; r < m_ValueListEditor1->rowCount(); ++r) {
        input->captions << captionOfRow(r);
        input->pairing << int(m_sheet->columns().indexOf(pairedColumn(r)));
    }
    input->head = ServerRequestHead();
    input->url = Session().SrvUrl + QStringLiteral("AA_InputData/");
    input->tokenHeader = SessionTokenHeader;
    input->token = Session().SessionToken.toLatin1();
    const int accountId = Session().AccountId;
    const int opId = Session().OpId;
    // the worker's own reference: the window may go while it reads
    std::shared_ptr<const SheetData> sheet = m_sheet;
    // The bar counts rows, one step for each result, so 300 rows give a range of 0 to 300.
    // QProgressBar takes int, hence the cap at INT_MAX for a larger row count.
    m_ProgressBar1->setRange(0, int(std::min<qsizetype>(sheet->rowCount(), INT_MAX)));
    m_ProgressBar1->setValue(0);
    m_ProgressBar1->show();
    QPointer<TFrm_Clt_InputData1> self(this);
    WorkerOptions options;
    options.waitText = QStringLiteral("正在保存数据，请稍候......");
    options.onBusy = [self](bool busy) {
        // Only the end of the work matters here. The bar is reset and hidden before importFinished
        // is sent, so a receiver finds the window already at rest.
        if (self && !busy) {
            self->m_ProgressBar1->setValue(0);
            self->m_ProgressBar1->hide();
            emit self->importFinished();
        }
    };
    countBusy(options);
    RunWorker(this, options, [input, sheet, accountId, opId, self](WorkerContext &ctx) {
        QStringList failedLines;
        RunImportRows(
            *input, *sheet,
            [&](const ImportRowResult &r) {
                // Noted before the call to the window, so a failed row still reaches the error log
                // below if the window closes in the meantime.
                if (r.failed)
                    failedLines << r.line;
                ctx.sync([&] {
                    (r.failed ? self->m_ListView2 : self->m_ListView3)->addItem(r.line);
                    self->m_ProgressBar1->setValue(self->m_ProgressBar1->value() + 1);
                });
            },
            [&] { return !ctx.windowAlive(); });
        // Written on the worker after the rows are done, with the account and operator ids copied
        // at the start.
        for (const QString &line : std::as_const(failedLines))
            WriteErrorLog(0, accountId, opId, QString::fromLatin1(ErrorCodeImport), line);
    });
}

QStringList TFrm_Clt_InputData1::linesOf(const QListWidget *list) const
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

QStringList TFrm_Clt_InputData1::successLines() const
{
    return linesOf(m_ListView3);
}

QStringList TFrm_Clt_InputData1::errorLines() const
{
    return linesOf(m_ListView2);
}

// The lines come from the list widgets, so the file holds what the lists show at that moment. An
// empty list writes nothing and opens nothing; otherwise the file is opened once it has been
// written.
void TFrm_Clt_InputData1::SaveResultList(bool errors)
{
    const QStringList lines = errors ? errorLines() : successLines();
    if (lines.isEmpty())
        return;
    const QString path = ImportResultFolder()
                         + (errors ? QStringLiteral("/InErrorInfo.txt") : QStringLiteral("/InSuccessInfo.txt"));
    QString error;
    if (!WriteImportResultFile(path, lines, &error)) {
        ShowMsg(QStringLiteral("保存失败：") + error);
        return;
    }
    openOrSay(path);
}
