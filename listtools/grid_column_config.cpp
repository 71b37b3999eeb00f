/*
 * Lets the signed-in operator edit one grid's saved column layout in a modal dialog and sends the
 * result to the server. A load runs in a worker, turns the layout rows into a MemTable and hands
 * it to the dialog, whose grid edits that table in place. Saving commits the open cell, checks
 * widths and orders, renumbers the order, posts a copy of the table and loads it again; restoring
 * deletes the operator's rows and reloads. Copying to other operators leaves the shown table
 * alone. GridCfgChanged carries the outcome back to the caller, and GridName must be set before
 * the dialog is shown.
 */
#include "grid_column_config.h"
#include "core/data_colours.h"
#include "core/right_codes.h"
#include "core/save_result.h"

#include "editor_hooks.h"

#include "core/generic_senders.h"
#include "core/grid_helpers.h"
#include "core/globals.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/server_request.h"
#include "core/sql_text.h"
#include "core/worker_road.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/style_colours.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace {

const QString kGridCfgLoadingText = QStringLiteral("正在加载数据，请稍候......");
const QString kSavingText = QStringLiteral("正在保存数据，请稍候......");
const QString kRestoringText = QStringLiteral("正在恢复默认列配置，请稍候......");
const QString kCopyingText = QStringLiteral("正在复制数据，请稍候......");

// The editing grid: field, caption, relative width, editor. The fixed-column
// flags show only for the grids that have fixed columns.
struct ConfigColumn {
    const char *field;
    const char *caption;
    int width;
    GridEditorKind editor;
    bool readOnly;
    bool visible;
};
// The array order is the grid's column order, and LayoutConfigWidths returns its widths in the
// same order, so a column added here reaches both. The two fixed-column flags start hidden;
// applyRows decides their visibility once the grid name is known.
const ConfigColumn kColumns[] = {
    {"d_colcaption", "系统列名", 120, GridEditorKind::Text, true, true},
    {"m_colcaption", "自定义列名", 120, GridEditorKind::Text, false, true},
    {"m_colwidth", "自定义列宽", 90, GridEditorKind::Currency, false, true},
    {"m_colno", "自定义顺序", 90, GridEditorKind::Currency, false, true},
    {"m_showflag", "显示列", 70, GridEditorKind::CheckBox, false, true},
    {"m_colfixleft", "左固定列", 70, GridEditorKind::CheckBox, false, false},
    {"m_colfixright", "右固定列", 70, GridEditorKind::CheckBox, false, false},
};

// The answer's "msg", or `failure` when the request failed or carries none.
QString replyMessage(const ServerReply &reply, const QString &failure)
{
    // A reply that has a "msg" is passed on even when that text reports an error, so callers must
    // still test the result with IsSaveSuccess. The fallback covers only an invalid reply or one
    // without the field.
    bool found = false;
    const QString msg = reply.isValid() ? reply.text(QStringLiteral("msg"), &found) : QString();
    return found ? LangText(msg) : LangText(failure);
}

// Used both by SaveConfig on the calling thread and by the save worker, so it works only on its
// arguments and touches no widget.
QString postColCfg(HttpClient &client, const QString &gridName, const MemTable &rows)
{
    return replyMessage(PostToServer(client, QStringLiteral("XT_ColCfg/"), ColCfgRequest(gridName, rows)),
                        QStringLiteral("保存失败！"));
}

QString postColCopy(HttpClient &client, const QString &gridName, int source, const QStringList &targets)
{
    return replyMessage(PostToServer(client, QStringLiteral("XT_ColCopy/"), ColCopyRequest(gridName, source, targets)),
                        QStringLiteral("复制失败！"));
}

// Columns of "fldname" after "staffid,gridname": the table's columns without
// the first and without the owner and key columns.
std::vector<int> valueColumns(const MemTable &rows)
{
    std::vector<int> cols;
    for (int c = 1; c < rows.columnCount(); ++c) {
        const QString name = rows.column(c).name.toLower();
        if (name == u"recid" || name == u"stafflvcfgid" || name == u"staffid" || name == u"gridname")
            continue;
        // A name that fails this test is left out of the field list and of the values alike, so
        // the row stays consistent without it.
        if (!IsSafeColumnName(name))
            continue;
        cols.push_back(c);
    }
    return cols;
}

} // namespace

QString ColCfgValueText(const MemTable &rows, int row, int col)
{
    // Null is tested before the type, since the typed readers below return a plain value and a
    // null flag or number would otherwise be written as one.
    if (rows.isNull(row, col))
        return SqlNull();
    const ColumnDef &def = rows.column(col);
    switch (storageOf(def.type)) {
    case StorageKind::Bool:
        return rows.intValue(row, col) != 0 ? QStringLiteral("1") : QStringLiteral("0");
    case StorageKind::Int:
        return SqlNumber(rows.intValue(row, col));
    case StorageKind::Decimal:
        return SqlNumber(rows.decimalValue(row, col));
    case StorageKind::Float:
        // SqlNumber yields no value for a float it cannot write as a number; NULL then takes its
        // place, so the row keeps its count of values.
        return SqlNumber(rows.floatValue(row, col)).value_or(SqlNull());
    case StorageKind::Bytes:
        // Binary content is not carried in this request; the column keeps its place with NULL.
        return SqlNull();
    case StorageKind::Text:
    case StorageKind::Date:
    case StorageKind::Time:
    case StorageKind::DateTime:
        return SqlText(rows.text(row, col));
    }
    return SqlNull();
}

// Grid names are compared exactly with this list, which is built once on first use. Being listed
// only makes the two fixed-column flags visible in the dialog; the flags of other grids are still
// sent with a save.
const QStringList &FixedColumnGrids()
{
    static const QStringList grids = {
        QStringLiteral("合同目录主项"),       QStringLiteral("合同明细统计1"),   QStringLiteral("收款单统计1"),
        QStringLiteral("付款单统计1"),        QStringLiteral("收款发票统计1"),   QStringLiteral("付款发票统计1"),
        QStringLiteral("收款计划统计1"),      QStringLiteral("付款计划统计1"),   QStringLiteral("合同执行情况统计1"),
        QStringLiteral("合同自定义提醒统计1"), QStringLiteral("合同明细统计2"),   QStringLiteral("合同明细统计3"),
        QStringLiteral("合同发货明细统计1"),
    };
    return grids;
}

// The cells are filled by position, so the column list and the run of set calls must stay in the
// same order. For example, "m_showflag" is column 9 and is written by the tenth call; a column
// inserted in only one of the two places shifts every value after it.
MemTable GridLayoutTable(const std::vector<GridLayoutRow> &rows)
{
    MemTable t;
    auto text = [](const char *n, int size = 100) { return ColumnDef(QString::fromLatin1(n), FieldType::WideString, size); };
    auto integer = [](const char *n) { return ColumnDef(QString::fromLatin1(n), FieldType::Int32); };
    auto flag = [](const char *n) { return ColumnDef(QString::fromLatin1(n), FieldType::Boolean); };
    t.setColumns({integer("stafflvcfgid"), integer("staffid"), text("gridname"), text("s_truecolname"),
                  text("s_bycolname"), text("d_colcaption"), text("m_colcaption"), integer("m_colwidth"),
                  integer("m_colno"), flag("m_showflag"), flag("m_colfixleft"), flag("m_colfixright"),
                  integer("d_colproperties"), flag("d_readonly"), integer("d_decimalplaces"),
                  text("d_coldisplayformat", 50), integer("d_popupcontrolflag"), flag("d_footer"),
                  integer("d_totalfooterkind"), integer("d_totalfooterposition"), flag("d_groupfooter"),
                  integer("d_groupfooterkind"), integer("d_groupfooterposition"), text("b_colcaption"),
                  text("e_colcaption")});
    t.reserve(int(rows.size()));
    for (const GridLayoutRow &r : rows) {
        const int slot = t.appendRawRow();
        int c = 0;
        // Rows without a "stafflvcfgid" take "recid" as their key. The key is for the table only:
        // valueColumns leaves it out of a save.
        t.setIntRaw(slot, c++, r.stafflvcfgid ? r.stafflvcfgid : r.recid);
        t.setIntRaw(slot, c++, r.staffid);
        t.setTextRaw(slot, c++, QString(r.gridname));
        t.setTextRaw(slot, c++, QString(r.s_truecolname));
        t.setTextRaw(slot, c++, QString(r.s_bycolname));
        t.setTextRaw(slot, c++, QString(r.d_colcaption));
        t.setTextRaw(slot, c++, QString(r.m_colcaption));
        t.setIntRaw(slot, c++, r.m_colwidth);
        t.setIntRaw(slot, c++, r.m_colno);
        t.setIntRaw(slot, c++, r.m_showflag);
        t.setIntRaw(slot, c++, r.m_colfixleft);
        t.setIntRaw(slot, c++, r.m_colfixright);
        t.setIntRaw(slot, c++, r.d_colproperties);
        t.setIntRaw(slot, c++, r.d_readonly);
        t.setIntRaw(slot, c++, r.d_decimalplaces);
        t.setTextRaw(slot, c++, QString(r.d_coldisplayformat));
        t.setIntRaw(slot, c++, r.d_popupcontrolflag);
        t.setIntRaw(slot, c++, r.d_footer);
        t.setIntRaw(slot, c++, r.d_totalfooterkind);
        t.setIntRaw(slot, c++, r.d_totalfooterposition);
        t.setIntRaw(slot, c++, r.d_groupfooter);
        t.setIntRaw(slot, c++, r.d_groupfooterkind);
        t.setIntRaw(slot, c++, r.d_groupfooterposition);
        t.setTextRaw(slot, c++, QString(r.b_colcaption));
        t.setTextRaw(slot, c++, QString(r.e_colcaption));
    }
    t.first();
    return t;
}

QString ColCfgFieldList(const MemTable &rows)
{
    // These two names come first because ColCfgRequest starts each row with the owner and the grid
    // name; the two places must change together.
    QStringList names = {QStringLiteral("staffid"), QStringLiteral("gridname")};
    for (int c : valueColumns(rows))
        names << rows.column(c).name;
    return names.join(QLatin1Char(','));
}

// Builds one "insertdata" entry per row, numbered from 0, with "rowcnt" giving how many follow. A
// closed table gives a count of 0 and no entries. Any negative style means an operator's layout;
// style 0 is already a QR set-up.
JsonRequest ColCfgRequest(const QString &gridName, const MemTable &rows, int qrCodeStyle)
{
    const bool qr = qrCodeStyle >= 0;
    JsonRequest r = ServerRequestHead();
    r.addString(QStringLiteral("gridname"), gridName);
    const int count = rows.isOpen() ? rows.recordCount() : 0;
    r.addInt(QStringLiteral("rowcnt"), count);
    r.addString(QStringLiteral("fldname"), ColCfgFieldList(rows));
    r.addString(QStringLiteral("qrcodeflag"), qr ? QStringLiteral("1") : QStringLiteral("0"));
    r.addString(QStringLiteral("qrcodestyle"), QString::number(qr ? qrCodeStyle : 0));
    const std::vector<int> cols = valueColumns(rows);
    const QString owner = qr ? SqlNull() : SqlNumber(qint64(RequestSession().OpId));
    // Every row starts with the same two values. For operator 7 the line begins with 7 and the
    // quoted grid name, then the values of valueColumns follow in the order of "fldname".
    const QString head = owner + QLatin1Char(',') + SqlText(gridName);
    for (int row = 0; row < count; ++row) {
        QString line = head;
        for (int c : cols)
            line += QLatin1Char(',') + ColCfgValueText(rows, row, c);
        r.addStringArray(QStringLiteral("insertdata%1").arg(row), {line});
    }
    return r;
}

// Each target gets its own entry: the targets 8 and 9 give a "rowcnt" of 2, with "8" in
// "insertdata0" and "9" in "insertdata1".
JsonRequest ColCopyRequest(const QString &gridName, int sourceOperatorId, const QStringList &targets)
{
    JsonRequest r = ServerRequestHead();
    r.addString(QStringLiteral("gridname"), gridName);
    r.addInt(QStringLiteral("souid"), sourceOperatorId);
    r.addInt(QStringLiteral("rowcnt"), targets.size());
    for (int i = 0; i < targets.size(); ++i)
        r.addStringArray(QStringLiteral("insertdata%1").arg(i), {targets[i]});
    return r;
}

DataGrid *NewLayoutConfigGrid(QWidget *owner, MemTable *rows, const QStringList &markedFields)
{
    auto *grid = new DataGrid(owner);
    grid->setObjectName(QStringLiteral("cxGrid1"));
    GridOptions o;
    o.indicator = true;
    o.indicatorWidth = 35;
    o.footer = false;
    o.groupFooters = GroupFooterMode::Hidden;
    o.editable = true;
    // With sorting off, rows stay in table order, so the row number invalidRow returns can be used
    // to focus the grid row.
    o.sorting = false;
    o.multiSelect = false;
    o.enterMovesToNextCell = true;
    grid->setOptions(o);
    ApplyGridStyles(grid);
    GridDefinition def;
    for (const ConfigColumn &c : kColumns) {
        GridColumn col;
        col.field = QString::fromLatin1(c.field);
        col.caption = QString::fromUtf8(c.caption);
        col.width = c.width;
        col.editor = c.editor;
        col.readOnly = c.readOnly;
        col.visible = c.visible;
        // Width and order are integer columns in the table, so the numeric editor is limited to no
        // decimals.
        if (c.editor == GridEditorKind::Currency) {
            col.decimals = 0;
            col.alignment = Qt::AlignRight | Qt::AlignVCenter;
        }
        def.columns.push_back(col);
    }
    grid->setDefinition(def);
    // The marked fields are captured by value because the hook is called long after this function
    // has returned. The palette is read on each call, so the background follows a change of the
    // owner's palette.
    grid->setCellStyleHook([owner, markedFields](int, const QString &field, const QVariant &) -> std::optional<CellStyle> {
        if (!markedFields.contains(field))
            return std::nullopt;
        CellStyle s;
        s.foreground = QColor(DataColour::MarkedColumn);
        s.background = owner->palette().color(QPalette::Button);
        s.bold = true;
        return s;
    });
    grid->setTable(rows);
    return grid;
}

// Includes the widths of the hidden flag columns, so position n here is column n of the grid
// whether or not it is visible.
std::vector<int> LayoutConfigWidths()
{
    std::vector<int> widths;
    for (const ConfigColumn &c : kColumns)
        widths.push_back(c.width);
    return widths;
}

// Size comes before position: the dialog is fitted to the main window if that size is known, then
// raised to the minimum, and only then centred, because the centre is worked out from the final
// rectangle.
void PlaceLayoutConfigDialog(QWidget *dialog)
{
    if (Session().MainClientWidth > 0 && Session().MainClientHeight > 0)
        SizeFormToMain(dialog);
    EnsureMinFormSize(dialog);
    if (QScreen *screen = dialog->screen())
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());
}

bool OpenGridColumnConfig(const QString &gridName)
{
    if (!HasRight(Rights::GridColumnsAdd)) {
        ShowMsg(RightDenialText(QStringLiteral("员工目录->员工资料->表格列配置"), QStringLiteral("新增")));
        return false;
    }
    TFrm_Clt_GridCfg dialog;
    dialog.GridName = gridName;
    dialog.exec();
    // The result of exec() is not used, because the exit button always rejects, even after a
    // successful save. The flag alone tells whether the caller has to rebuild its grid.
    return dialog.GridCfgChanged == 1;
}

TFrm_Clt_GridCfg::TFrm_Clt_GridCfg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_GridCfg"));
    setWindowTitle(QStringLiteral("表格列配置"));
    resize(kClientWidth, kClientHeight);
    NHP_Edit1.setConnectionTimeout(HttpClient::DefaultConnectionTimeout);
    NHP_Edit1.setResponseTimeout(HttpClient::DefaultResponseTimeout);

    // The grid works on the address of m_FDM_Master1, so later loads assign into that member and
    // never replace the table object.
    m_cxGrid1 = NewLayoutConfigGrid(this, &m_FDM_Master1, {QStringLiteral("d_colcaption")});
    m_cxGDBTV_M = m_cxGrid1;

    auto greenButton = [this](const QString &name, const QString &text) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setAutoRaise(true);
        b->setStyleSheet(QStringLiteral("QToolButton { color: %1; } QToolButton:disabled { color: %2; }")
                          .arg(style::css(style::colour::Success), style::css(style::colour::DisabledText)));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return b;
    };
    m_SpeedButton7 = greenButton(QStringLiteral("SpeedButton7"), QStringLiteral("恢复默认列配置"));
    m_SpeedButton6 = greenButton(QStringLiteral("SpeedButton6"), QStringLiteral("复制操作员列配置"));
    m_BitBtn1 = new QPushButton(QStringLiteral("保存(&S)"), this);
    m_BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one. In this grid Enter moves to the next cell, so it must not start a save.
    m_BitBtn1->setAutoDefault(false);
    m_BitBtn3 = new QPushButton(QStringLiteral("退出(&C)"), this);
    m_BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    m_BitBtn3->setAutoDefault(false);
    if (!HasStaffSelector()) {
        m_SpeedButton6->setEnabled(false);
        m_SpeedButton6->setToolTip(EditorMissingTip);
    }

    auto *side = new QVBoxLayout;
    side->setContentsMargins(6, 6, 6, 6);
    side->addWidget(m_SpeedButton7);
    side->addWidget(m_SpeedButton6);
    side->addStretch(1);
    side->addWidget(m_BitBtn1);
    side->addWidget(m_BitBtn3);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_cxGrid1, 1);
    layout->addLayout(side);
    m_BitBtn1->setMinimumWidth(120);

    connect(m_BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(m_BitBtn3, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_SpeedButton7, &QToolButton::clicked, this, [this] { SpeedButton7Click(); });
    connect(m_SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });
}

TFrm_Clt_GridCfg::~TFrm_Clt_GridCfg()
{
    // Members are destroyed before the QWidget base deletes its children, so without this the grid
    // would still point to a table that no longer exists.
    m_cxGrid1->setTable(nullptr);
}

void TFrm_Clt_GridCfg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event again when a hidden or minimised window returns. Only the first one
    // places the dialog and loads; a second load would overwrite unsaved edits.
    if (m_shown)
        return;
    m_shown = true;
    PlaceLayoutConfigDialog(this);
    FormShow();
}

void TFrm_Clt_GridCfg::FormShow()
{
    startLoad();
}

void TFrm_Clt_GridCfg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitColumns();
}

void TFrm_Clt_GridCfg::fitColumns()
{
    FitGridColumns(m_cxGrid1, LayoutConfigWidths());
}

void TFrm_Clt_GridCfg::setBusy(bool busy)
{
    m_busy = busy;
    // Going busy only records the state; the end of the work also focuses the first row and emits
    // workFinished, whether the work succeeded or not.
    if (!busy) {
        FocusFirstGridRow(m_cxGrid1);
        emit workFinished();
    }
}

// Shared by load, save and restore. It replaces the whole table, so edits not yet saved are lost,
// and refits the columns last because showing or hiding the fixed flags changes the space to
// divide.
void TFrm_Clt_GridCfg::applyRows(MemTable &&rows, const QString &kind)
{
    m_FDM_Master1 = std::move(rows);
    ConfigKind = kind;
    setWindowTitle(LangText(QStringLiteral("表格列配置(当前：")) + LangText(ConfigKind) + QStringLiteral(")"));
    const bool fixed = FixedColumnGrids().contains(GridName);
    m_cxGrid1->setColumnVisible(m_cxGrid1->columnOfField(u"m_colfixleft"), fixed);
    m_cxGrid1->setColumnVisible(m_cxGrid1->columnOfField(u"m_colfixright"), fixed);
    fitColumns();
}

void TFrm_Clt_GridCfg::startLoad()
{
    const QString gridName = GridName;
    // The worker gets its own copies of the client and the grid name, so it does not read the
    // dialog's members from its thread. The lambda is mutable because the request functions take
    // the client by non-const reference.
    HttpClient client = NHP_Edit1;
    QPointer<TFrm_Clt_GridCfg> self(this);
    WorkerOptions options;
    options.waitText = kGridCfgLoadingText;
    options.onBusy = [self](bool busy) {
        if (self)
            self->setBusy(busy);
    };
    RunWorker(this, std::move(options), [self, gridName, client](WorkerContext &ctx) mutable {
        const GridCfgResult result = LoadGridCfg(gridName, false, client);
        MemTable rows = GridLayoutTable(result.rows);
        ctx.sync([&] { self->applyRows(std::move(rows), result.source); });
    });
}

// Sorts row indexes by their order number, then gives each row its rank plus one. Orders 3, 1, 3,
// 10 become 2, 1, 3, 4: the stable sort keeps the first 3 ahead of the second. Negative numbers
// are allowed and simply sort to the front.
QList<int> RenumberedColumnOrder(const QList<qint64> &orders)
{
    QList<int> byOrder(orders.size());
    std::iota(byOrder.begin(), byOrder.end(), 0);
    std::stable_sort(byOrder.begin(), byOrder.end(), [&orders](int a, int b) { return orders[a] < orders[b]; });
    QList<int> numbers(orders.size());
    for (int rank = 0; rank < byOrder.size(); ++rank)
        numbers[byOrder[rank]] = rank + 1;
    return numbers;
}

// Checks row by row, width before order, and stops at the first problem. A closed table or a
// missing column passes. Null is refused, a width may be 0 up to kMaxColumnWidth, and the message
// counts rows from 1 while the returned index counts from 0.
int TFrm_Clt_GridCfg::invalidRow(QString *message) const
{
    if (!m_FDM_Master1.isOpen())
        return -1;
    const int widthCol = m_FDM_Master1.findColumn(u"m_colwidth");
    const int orderCol = m_FDM_Master1.findColumn(u"m_colno");
    const int captionCol = m_FDM_Master1.findColumn(u"d_colcaption");
    for (int r = 0; r < m_FDM_Master1.recordCount(); ++r) {
        const QString caption = captionCol >= 0 ? m_FDM_Master1.text(r, captionCol) : QString();
        if (widthCol >= 0) {
            const qint64 w = m_FDM_Master1.intValue(r, widthCol);
            if (m_FDM_Master1.isNull(r, widthCol) || w < 0 || w > kMaxColumnWidth) {
                if (message)
                    *message = QStringLiteral("第%1行【%2】的自定义列宽必须是0到%3之间的整数！")
                                   .arg(r + 1)
                                   .arg(caption)
                                   .arg(kMaxColumnWidth);
                return r;
            }
        }
        if (orderCol >= 0) {
            const qint64 n = m_FDM_Master1.intValue(r, orderCol);
            if (m_FDM_Master1.isNull(r, orderCol) || n < -99999 || n > 99999) {
                if (message)
                    *message = QStringLiteral("第%1行【%2】的自定义顺序必须是整数！").arg(r + 1).arg(caption);
                return r;
            }
        }
    }
    return -1;
}

// Sends the table as it stands: unlike BitBtn1Click it commits no open cell, checks nothing and
// does not renumber, and the caller waits for the reply.
QString TFrm_Clt_GridCfg::SaveConfig(HttpClient &client) const
{
    return postColCfg(client, GridName, m_FDM_Master1);
}

QString TFrm_Clt_GridCfg::CopyConfig(HttpClient &client) const
{
    return postColCopy(client, GridName, SourceOperatorId, CopyTargets);
}

void TFrm_Clt_GridCfg::BitBtn1Click()
{
    // The value still in the open cell editor must reach the table first, or the check and the
    // copy sent to the server would miss it.
    m_cxGrid1->commitEdit();
    QString problem;
    const int bad = invalidRow(&problem);
    if (bad >= 0) {
        ShowWarningMsg(problem);
        m_cxGrid1->focusRow(bad);
        return;
    }
    // Runs only after the check, so no null order takes part. The new numbers go into the shown
    // table as well and stay there if the save fails.
    if (const int orderCol = m_FDM_Master1.findColumn(u"m_colno"); orderCol >= 0) {
        QList<qint64> orders;
        for (int r = 0; r < m_FDM_Master1.recordCount(); ++r)
            orders << m_FDM_Master1.intValue(r, orderCol);
        const QList<int> numbers = RenumberedColumnOrder(orders);
        for (int r = 0; r < numbers.size(); ++r)
            if (numbers[r] != orders[r])
                m_FDM_Master1.setValue(r, orderCol, numbers[r]);
    }
    const QString gridName = GridName;
    // A copy, so the worker sends the rows as they were at the click, whatever happens to the
    // shown table meanwhile.
    const MemTable rows = m_FDM_Master1;
    HttpClient client = NHP_Edit1;
    QPointer<TFrm_Clt_GridCfg> self(this);
    WorkerOptions options;
    options.waitText = kSavingText;
    options.onBusy = [self](bool busy) {
        if (self)
            self->setBusy(busy);
    };
    RunWorker(this, std::move(options), [self, gridName, rows, client](WorkerContext &ctx) mutable {
        const QString result = postColCfg(client, gridName, rows);
        if (!IsSaveSuccess(result)) {
            // On failure the reload is skipped, which leaves the operator's edits in the grid for
            // another try.
            ctx.setMessage(result);
            return;
        }
        ctx.sync([&] { self->GridCfgChanged = 1; });
        ctx.setMessage(QStringLiteral("保存成功！"));
        // What is shown is what the server now holds.
        ctx.setWaitText(kGridCfgLoadingText);
        const GridCfgResult loaded = LoadGridCfg(gridName, false, client);
        MemTable fresh = GridLayoutTable(loaded.rows);
        ctx.sync([&] { self->applyRows(std::move(fresh), loaded.source); });
    });
}

// Deletes the operator's own rows for this grid and shows what the server then supplies. Success
// gives no message; a failed delete shows the reply and leaves the shown rows alone.
void TFrm_Clt_GridCfg::SpeedButton7Click()
{
    if (!AskYesNo(QStringLiteral("是否确定恢复默认列配置？"), this))
        return;
    m_cxGrid1->commitEdit();
    // Set on confirmation, before the request is sent, so the caller rebuilds its grid even if the
    // delete fails.
    GridCfgChanged = 1;
    const QString gridName = GridName;
    // Both parts are needed: the operator id keeps other operators' layouts, and the grid name
    // keeps this operator's other grids.
    const QString condition =
        QStringLiteral(" staffid=") + SqlNumber(qint64(Session().OpId)) + QStringLiteral(" and gridname=") + SqlText(gridName);
    HttpClient client = NHP_Edit1;
    QPointer<TFrm_Clt_GridCfg> self(this);
    WorkerOptions options;
    options.waitText = kRestoringText;
    options.onBusy = [self](bool busy) {
        if (self)
            self->setBusy(busy);
    };
    RunWorker(this, std::move(options), [self, gridName, condition, client](WorkerContext &ctx) mutable {
        const QString result = SrvDelete1(client, QStringLiteral("aa_stafflvcfg"), condition);
        if (!IsSaveSuccess(result)) {
            ctx.setMessage(result);
            return;
        }
        ctx.setWaitText(kGridCfgLoadingText);
        const GridCfgResult loaded = LoadGridCfg(gridName, false, client);
        MemTable fresh = GridLayoutTable(loaded.rows);
        ctx.sync([&] { self->applyRows(std::move(fresh), loaded.source); });
    });
}

void TFrm_Clt_GridCfg::SpeedButton6Click()
{
    if (!AskYesNo(QStringLiteral("复制操作员列配置将删除原有操作员的列配置，是否继续？"), this))
        return;
    CopyTargets.clear();
    const std::optional<StaffSelection> chosen = RunStaffSelector(this);
    if (chosen) {
        SourceOperatorId = chosen->sourceOperatorId;
        // The source itself and repeated ids are dropped. With source 5 and ticks 5, 8, 8, 9 the
        // targets are "8" and "9". A cancelled selector, or one with only the source ticked,
        // leaves the list empty and nothing is sent.
        for (int id : chosen->tickedStaffIds)
            if (id != SourceOperatorId && !CopyTargets.contains(QString::number(id)))
                CopyTargets << QString::number(id);
    }
    if (CopyTargets.isEmpty())
        return;
    const QString gridName = GridName;
    const int source = SourceOperatorId;
    // The worker uses this copy, since CopyTargets is cleared when the work ends.
    const QStringList targets = CopyTargets;
    HttpClient client = NHP_Edit1;
    QPointer<TFrm_Clt_GridCfg> self(this);
    WorkerOptions options;
    options.waitText = kCopyingText;
    options.onBusy = [self](bool busy) {
        if (!self)
            return;
        if (!busy)
            self->CopyTargets.clear();
        self->setBusy(busy);
    };
    // Neither the table nor GridCfgChanged is touched, so a copy alone does not make the caller
    // rebuild its grid.
    RunWorker(this, std::move(options), [gridName, source, targets, client](WorkerContext &ctx) mutable {
        const QString result = postColCopy(client, gridName, source, targets);
        ctx.setMessage(IsSaveSuccess(result) ? QStringLiteral("复制成功！") : result);
    });
}
