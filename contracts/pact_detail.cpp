/*
 * Shows one contract as rows of caption and value and steps through the list it was opened from.
 * When the window is shown, the cursor of the list copy is put on the contract and a first worker
 * turns the column layout into caption rows and a field list. When that worker ends, a second one
 * reads the contract by its key and fills in the values. A step moves the cursor, takes the key of
 * the row it lands on and runs the second load alone, so it relies on the field list left by the
 * first. Both workers write the shown table inside sync.
 */
#include "contracts/pact_detail.h"

#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/grid_helpers.h"
#include "core/grid_layout.h"
#include "core/messages.h"
#include "core/sql_text.h"
#include "core/worker_road.h"
#include "forms/form_builders.h"
#include "platform/grid/data_grid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

// rowCurrent counts from 1. At 1 of 5 the forward pair is on, at 5 of 5 the backward pair, at 3 of
// 5 both; a list of one row or none leaves both off.
PactDetailNav PactDetailNavState(int rowTotal, int rowCurrent)
{
    PactDetailNav n;
    if (rowTotal <= 1)
        return n;
    n.firstPrior = rowCurrent > 1;
    n.nextLast = rowCurrent < rowTotal;
    return n;
}

// fields and captions are appended together, so index i of one belongs to index i of the other.
// LoadDetailValues depends on this, as it writes the values by row number.
PactDetailRows PactDetailRowsOf(const std::vector<GridLayoutRow> &rows)
{
    PactDetailRows out;
    // The key leads the list even when the layout has no rows, because PactDetailValues needs it
    // to recognise the contract.
    out.fieldList = QStringLiteral("pactid");
    for (const GridLayoutRow &r : rows) {
        if (r.s_truecolname.compare(u"picfile", Qt::CaseInsensitive) == 0 || !IsSafeColumnName(r.s_truecolname))
            continue;
        out.fieldList += QLatin1Char(',') + r.s_truecolname;
        out.fields.append(r.s_truecolname);
        out.captions.append(GridCfgCaption(r));
    }
    return out;
}

// The result has one text per field, in the order of the fields, whatever was loaded, so the
// caller can match it to rows by index. A column missing from the table costs only its own text.
QStringList PactDetailValues(const MemTable &contract, int pactId, const QStringList &fields)
{
    QStringList out;
    const int key = contract.isOpen() ? contract.findColumn(u"pactid") : -1;
    // The tests run from left to right: row 0 is read only once the key column and at least one
    // row are known to exist.
    const bool ok = key >= 0 && contract.recordCount() >= 1 && contract.intValue(0, key) == pactId;
    for (const QString &f : fields) {
        const int c = ok ? contract.findColumn(f) : -1;
        out.append(c < 0 ? QString() : contract.text(0, c));
    }
    return out;
}

TFrm_AA_PactDetail1::TFrm_AA_PactDetail1(QWidget *owner) : forms::FormWindow(owner)
{
    setObjectName(QStringLiteral("TFrm_AA_PactDetail1"));
    setWindowTitle(QStringLiteral("合同详情"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(896, 512);
    for (HttpClient *c : {&NHP_Detail1, &NHP_Detail2})
        c->setResponseTimeout(180000);
    // The column order matters: the loads below write this table by index, 0 for the row number, 1
    // for the caption and 2 for the value.
    FDM_Detail1.setColumns({ColumnDef(QStringLiteral("pactid"), FieldType::Int32),
                            ColumnDef(QStringLiteral("name"), FieldType::WideString, 100),
                            ColumnDef(QStringLiteral("remark"), FieldType::WideString, 500)});

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    forms::ToolBar bar(this);
    auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, bar.widget());
        b->setObjectName(QString::fromLatin1(name));
        // A push button with the focus would use the left and right arrow keys itself to move the
        // focus, and keyPressEvent needs them for stepping.
        b->setFocusPolicy(Qt::NoFocus);
        bar.addWidget(b);
        return b;
    };
    SpBtFirst = button("SpBtFirst", QStringLiteral("首条(&F)"));
    SpBtPrior = button("SpBtPrior", QStringLiteral("上一条(&P)"));
    SpBtNext = button("SpBtNext", QStringLiteral("下一条(&N)"));
    SpBtLast = button("SpBtLast", QStringLiteral("尾条(&E)"));
    bar.addStretch();
    ToolButton4 = button("ToolButton4", QStringLiteral("    退出    "));
    v->addWidget(bar.widget());

    cxGrid2 = new DataGrid(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    GridOptions o;
    o.indicator = false;
    o.footer = false;
    o.editable = false;
    o.sorting = false;
    o.multiSelect = false;
    o.autoRowHeight = true;
    cxGrid2->setOptions(o);
    ApplyGridStyles(cxGrid2);
    GridDefinition d;
    GridColumn name = forms::listColumn("name", "标题", 200);
    GridColumn value = forms::listColumn("remark", "内容", 640);
    value.wrap = true;
    d.columns = {name, value};
    cxGrid2->setDefinition(d);
    cxGrid2->setKeyField(QStringLiteral("pactid"));
    cxGrid2->setTable(&FDM_Detail1);
    v->addWidget(cxGrid2, 1);
    cxGrid2->viewport()->installEventFilter(this);

    auto *status = new QStatusBar(this);
    StatusTotal = new QLabel(QStringLiteral("总数：0"), status);
    StatusCurrent = new QLabel(QStringLiteral("当前：0"), status);
    for (QLabel *l : {StatusTotal, StatusCurrent}) {
        l->setMinimumWidth(105);
        status->addWidget(l);
    }
    v->addWidget(status);

    AutoResfreshPop1 = new QMenu(this);
    N6 = AutoResfreshPop1->addAction(QStringLiteral("刷新"));
    N6->setShortcut(QKeySequence(Qt::Key_F5));
    N6->setShortcutContext(Qt::WindowShortcut);
    // The action is added to the window as well, so that F5 works without the popup menu being
    // open.
    addAction(N6);
    cxGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { AutoResfreshPop1->popup(cxGrid2->viewport()->mapToGlobal(p)); });
    connect(N6, &QAction::triggered, this, [this] {
        if (!isBusy())
            BuildDetailRows();
    });
    connect(SpBtFirst, &QPushButton::clicked, this, &TFrm_AA_PactDetail1::SpBtFirstClick);
    connect(SpBtPrior, &QPushButton::clicked, this, &TFrm_AA_PactDetail1::SpBtPriorClick);
    connect(SpBtNext, &QPushButton::clicked, this, &TFrm_AA_PactDetail1::SpBtNextClick);
    connect(SpBtLast, &QPushButton::clicked, this, &TFrm_AA_PactDetail1::SpBtLastClick);
    connect(ToolButton4, &QPushButton::clicked, this, &forms::FormWindow::reject);
}

bool TFrm_AA_PactDetail1::eventFilter(QObject *watched, QEvent *event)
{
    // the values take the width the captions leave, also once the rows
    // bring the vertical scroll bar
    if (watched == cxGrid2->viewport() && event->type() == QEvent::Resize) {
        const int room = cxGrid2->viewport()->width();
        // A viewport of 880 with a caption column of 200 gives the values 880 - 200 - 2 = 678;
        // below that they keep at least 200.
        cxGrid2->setColumnWidth(1, std::max(200, room - cxGrid2->column(0).width - 2));
    }
    return forms::FormWindow::eventFilter(watched, event);
}

void TFrm_AA_PactDetail1::FormShow()
{
    // The cursor has to be on the shown contract before recNo is read below, and the first step
    // starts from it too.
    if (FDM_Refer.isOpen())
        FDM_Refer.locate(u"pactid", PactId);
    RowTotal = FDM_Refer.isOpen() ? FDM_Refer.recordCount() : 0;
    RowCurrent = RowTotal > 0 ? FDM_Refer.recNo() + 1 : 0;
    setButtons();
    BuildDetailRows();
}

void TFrm_AA_PactDetail1::setButtons()
{
    const PactDetailNav n = PactDetailNavState(RowTotal, RowCurrent);
    SpBtFirst->setEnabled(n.firstPrior);
    SpBtPrior->setEnabled(n.firstPrior);
    SpBtNext->setEnabled(n.nextLast);
    SpBtLast->setEnabled(n.nextLast);
}

// The values are loaded from onBusy(false), not right after RunWorker, because the field list they
// query is only known once this worker has run.
void TFrm_AA_PactDetail1::BuildDetailRows()
{
    QPointer<TFrm_AA_PactDetail1> self(this);
    WorkerOptions o;
    o.waitText = Session().WaitGridCfgText;
    o.onBusy = [self](bool busy) {
        if (self && !busy)
            self->LoadDetailValues();
    };
    // countBusy must get the options before the next call moves them away.
    countBusy(o);
    RunWorker(this, std::move(o), [self](WorkerContext &ctx) {
        const GridCfgResult layout = LoadGridCfg(QStringLiteral("合同目录主项"), true);
        const PactDetailRows rows = PactDetailRowsOf(layout.rows);
        ctx.sync([&] {
            self->DetailFieldList = rows.fieldList;
            self->m_fields = rows.fields;
            MemTable &t = self->FDM_Detail1;
            t.beginUpdate();
            t.clearRows();
            for (int i = 0; i < rows.captions.size(); ++i) {
                const int r = t.appendRawRow();
                t.setIntRaw(r, 0, i + 1);
                t.setTextRaw(r, 1, QString(rows.captions[i]));
                // The value stays null until LoadDetailValues writes it, so a new caption never
                // stands beside a value from the rows before.
                t.setNullRaw(r, 2);
            }
            t.mergeChangeLog();
            t.endUpdate();
        });
    });
}

void TFrm_AA_PactDetail1::LoadDetailValues()
{
    DetailCondition = QStringLiteral(" pactid=") + QString::number(PactId);
    QPointer<TFrm_AA_PactDetail1> self(this);
    // What the query needs is copied before the worker starts; the worker touches the window again
    // only inside sync.
    HttpClient client = NHP_Detail2;
    const QString fields = DetailFieldList, condition = DetailCondition;
    const QStringList names = m_fields;
    const int pactId = PactId;
    WorkerOptions o;
    o.waitText = Session().WaitLoadingText;
    o.onBusy = [self](bool busy) {
        if (!self || busy)
            return;
        // The counters are written when the load ends, not in step, so that they change together
        // with the values.
        self->StatusTotal->setText(LangText(QStringLiteral("总数：")) + QString::number(self->RowTotal));
        self->StatusCurrent->setText(LangText(QStringLiteral("当前：")) + QString::number(self->RowCurrent));
        emit self->valuesShown();
    };
    countBusy(o);
    RunWorker(this, std::move(o), [self, client, fields, condition, names, pactId](WorkerContext &ctx) mutable {
        MemTable contract;
        SrvGetPackData(contract, client, 1, QStringLiteral("v_aa_pactlist a"), fields, QStringLiteral("pactid asc"),
                       1, condition);
        const QStringList values = PactDetailValues(contract, pactId, names);
        ctx.sync([&] {
            self->FDM_Detail2 = std::move(contract);
            MemTable &t = self->FDM_Detail1;
            t.beginUpdate();
            // Rows and values come from the same layout; the double bound keeps the loop inside
            // both should their counts differ.
            for (int r = 0; r < t.recordCount() && r < values.size(); ++r)
                t.setValue(r, 2, values[r]);
            t.mergeChangeLog();
            t.endUpdate();
            t.first();
        });
    });
}

// how is 0 for first, 1 for prior, 2 for next and anything else for last. A step during a running
// load is dropped, not queued.
void TFrm_AA_PactDetail1::step(int how)
{
    if (isBusy() || !FDM_Refer.isOpen() || FDM_Refer.isEmpty())
        return;
    switch (how) {
    case 0: FDM_Refer.first(); break;
    case 1: FDM_Refer.prior(); break;
    case 2: FDM_Refer.next(); break;
    default: FDM_Refer.last(); break;
    }
    RowTotal = FDM_Refer.recordCount();
    RowCurrent = FDM_Refer.recNo() + 1;
    const int key = FDM_Refer.findColumn(u"pactid");
    PactId = key < 0 ? 0 : int(FDM_Refer.intValue(FDM_Refer.recNo(), key));
    setButtons();
    // Captions and field list depend on the layout and not on the contract, so only the values are
    // read again.
    LoadDetailValues();
}

void TFrm_AA_PactDetail1::SpBtFirstClick() { step(0); }
void TFrm_AA_PactDetail1::SpBtPriorClick() { step(1); }
void TFrm_AA_PactDetail1::SpBtNextClick() { step(2); }
void TFrm_AA_PactDetail1::SpBtLastClick() { step(3); }

// The keys follow the enabled state of the buttons; at either end of the list the key goes on to
// the base class.
void TFrm_AA_PactDetail1::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Left && SpBtPrior->isEnabled()) {
        SpBtPriorClick();
        return;
    }
    if (event->key() == Qt::Key_Right && SpBtNext->isEnabled()) {
        SpBtNextClick();
        return;
    }
    forms::FormWindow::keyPressEvent(event);
}
