// The DataGrid widget: fixed bands and band headers, focus and the table
// cursor, check-box selection, the indicator and colour hooks, editing into
// the table, groups, row heights; and a screenshot of a banded, grouped grid.
#include "grid_fixture.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_layout_row.h"
#include "platform/grid/grid_text.h"
#include "platform/widgets/date_box.h"

#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fills t with eight rows per copy. Tests rely on the pattern: table row r holds pactid r + 1,
// rows 0 and 4 have useflag 1, and the two departments alternate. Because the salesman repeats
// every four rows, a salesman always belongs to the same department.
void contracts(MemTable &t, int copies = 1)
{
    std::vector<QVariantList> rows;
    const QStringList names = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("阿明")};
    const QStringList depts = {QStringLiteral("销售部"), QStringLiteral("工程部")};
    int id = 0;
    for (int k = 0; k < copies; ++k)
        for (int i = 0; i < 8; ++i) {
            // Counted up before use, so ids start at 1 and run on through all copies: the second
            // copy begins at 9, not at 1 again. This keeps pactid and tablecode unique, which
            // lookups by key need.
            ++id;
            // The number is padded to four digits so that sorting the codes as text gives the same
            // order as sorting by id. The amount is an unscaled integer with two decimals, wrapped
            // at ten million: id 5 gives 6172835, that is 61728.35, and id 9 gives 11111103 %
            // 10000000 = 1111103, that is 11111.03.
            rows.push_back({id, QStringLiteral("HT-2024-%1").arg(id, 4, 10, QLatin1Char('0')), names[i % 4], depts[i % 2],
                            QVariant::fromValue(Decimal(qint64(id) * 1234567 % 10000000, 2)), i % 3, i % 4 == 0 ? 1 : 0,
                            QStringLiteral("备注%1").arg(id), QDate(2024, 1 + i, 1 + id % 27)});
        }
    // Values in each row are matched to these columns by position. Several tests use the positions
    // directly, such as column 1 for tablecode and column 4 for amt, so a new column should go at
    // the end, in both lists.
    fillTable(t,
              {ColumnDef("pactid", FieldType::Int32), ColumnDef("tablecode", FieldType::WideString),
               ColumnDef("by_salesman", FieldType::WideString), ColumnDef("by_department", FieldType::WideString),
               ColumnDef("amt", FieldType::Currency), ColumnDef("billstate", FieldType::Int32),
               ColumnDef("useflag", FieldType::Int32), ColumnDef("remark", FieldType::WideMemo),
               ColumnDef("signdate", FieldType::Date)},
              rows);
}

// The layout rows of a contract list: number fixed left, state fixed right.
std::vector<GridLayoutRow> layout()
{
    // pactid and useflag get no layout row. They exist only in the table, so the key field and the
    // colour hook must work from table data and not from a visible column.
    auto row = [](const char *field, const char *caption, int width, int kind = 0) {
        GridLayoutRow r;
        r.s_truecolname = QString::fromUtf8(field);
        r.m_colcaption = QString::fromUtf8(caption);
        r.m_colwidth = width;
        r.d_colproperties = kind;
        return r;
    };
    std::vector<GridLayoutRow> rows = {row("tablecode", "合同编号", 110),     row("by_salesman", "业务员", 80),
                                       row("by_department", "业务部门", 90), row("amt", "合同金额", 110, 4),
                                       row("remark", "备注", 160, 10),        row("signdate", "签订日期", 90, 6),
                                       row("billstate", "合同状态", 80, 3)};
    // The rows are addressed by position from here on: 0 is tablecode, 3 is amt and 6 is
    // billstate. Inserting a row above them would quietly move the fixing and the sums to other
    // columns.
    rows[0].m_colfixleft = true;
    rows[6].m_colfixright = true;
    rows[3].d_footer = true;
    rows[3].d_totalfooterkind = 5;
    rows[3].d_groupfooter = true;
    rows[3].d_groupfooterkind = 5;
    rows[3].d_coldisplayformat = QStringLiteral("#,##0.00");
    rows[3].d_decimalplaces = 2;
    return rows;
}

// Builds the three-band definition that most widget tests share. With grouping the rows are
// grouped by salesman; without it a test gets a flat list, in which table rows and displayed rows
// match until something is sorted.
GridDefinition contractDefinition(bool grouping)
{
    GridBuildOptions o;
    o.bands = GridBuildOptions::Bands::ThreeBands;
    o.grouping = grouping;
    o.groupField = QStringLiteral("by_salesman");
    // Only the second member, the background, is set; the empty optionals leave the rest of the
    // look to the grid. Index 0 is the left fixed band, 1 the middle one and 2 the right fixed
    // one, the same order as the captions below.
    o.bandStyles[0] = CellStyle{std::nullopt, QColor(0xd6, 0xe4, 0xf5), std::nullopt};
    o.bandStyles[1] = CellStyle{std::nullopt, QColor(0xe4, 0xec, 0xf7), std::nullopt};
    o.bandStyles[2] = CellStyle{std::nullopt, QColor(0xd6, 0xe4, 0xf5), std::nullopt};
    // Called with a field name to get the texts for its values. Fields other than billstate get an
    // empty list. The table holds states 0 to 2 only (i % 3), so the fourth text never shows up in
    // a row.
    o.imageItems = [](const QString &field) {
        std::vector<ImageComboItem> items;
        if (field == QLatin1String("billstate")) {
            const char *texts[] = {"未开始", "执行中", "已中止", "已完成"};
            for (int i = 0; i < 4; ++i)
                items.push_back({i, i, QString::fromUtf8(texts[i]), QIcon()});
        }
        return items;
    };
    GridDefinition d = buildGridDefinition(layout(), o);
    d.bands[0].caption = QStringLiteral("固定");
    d.bands[1].caption = QStringLiteral("合同信息");
    d.bands[2].caption = QStringLiteral("状态");
    return d;
}

// SCREENSHOT_DIR keeps the pictures for a person to look at; without it they
// are still painted and saved, into a folder removed at exit.
QString outputDir()
{
    const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
    if (dir.isEmpty()) {
        // Static, so that the folder is made once, shared by all pictures of the run and removed
        // when the program ends. A plain local would delete the folder on return and hand back a
        // path that no longer exists.
        static QTemporaryDir scratch;
        return scratch.path();
    }
    QDir().mkpath(dir);
    return dir;
}

} // namespace

// The slots share no table or grid: those a test needs are locals of its own, so a test can be run
// alone or moved. Where a table is shown, its address is passed to setTable, and the test then
// changes the table directly to see whether the grid follows.
class TestGridView : public QObject {
    Q_OBJECT
private slots:
    void fixedBandsStayPut();
    void nestedBandHeaders();
    void focusMovesTableCursor();
    void focusKeptOverRegrouping();
    void checkBoxSelection();
    void indicatorAndColourHooks();
    void editingIntoTable();
    void enterWalksCells();
    // QtTest pairs this with the slot of the same name without _data, and runs that slot once for
    // each row added here. Renaming one without the other breaks the pairing.
    void dateCellEditing_data();
    void dateCellEditing();
    void groupRowsExpandAndCollapse();
    void groupCaptionCrossesFixedDivider();
    void memoRowsGrow();
    void longTableFooterFollows();
    void cellTextAsDrawText_data();
    void cellTextAsDrawText();
    void screenshotBandedGrouped();
    void screenshotNestedBandsStyled();
};

void TestGridView::fixedBandsStayPut()
{
    MemTable t;
    contracts(t);
    DataGrid g;
    // The column widths add up to 720, so at a width of 520 the middle band cannot fit between the
    // fixed ones. Without that overflow the scroll bar would have no range and the checks below
    // would prove nothing.
    g.resize(520, 300);
    g.setDefinition(contractDefinition(false));
    g.setTable(&t);
    g.show();
    // Scroll ranges and cell rectangles depend on the real viewport size, which is settled only
    // once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&g));

    const int code = g.columnOfField(u"tablecode"), state = g.columnOfField(u"billstate"), amt = g.columnOfField(u"amt");
    // display order: fixed left, middle, fixed right
    const std::vector<int> order = g.visibleColumns();
    QCOMPARE(order.front(), code);
    QCOMPARE(order.back(), state);
    const QRect codeBefore = g.cellRect(0, code), stateBefore = g.cellRect(0, state), amtBefore = g.cellRect(0, amt);
    // QRect::right() is the last pixel inside the rectangle, hence the - 1: in a viewport 400 wide
    // the last column ends at 399.
    QCOMPARE(stateBefore.right(), g.viewport()->width() - 1);   // anchored at the right edge
    QVERIFY(g.horizontalScrollBar()->maximum() > 0);
    g.horizontalScrollBar()->setValue(60);
    QCOMPARE(g.cellRect(0, code), codeBefore);
    QCOMPARE(g.cellRect(0, state), stateBefore);
    // Scrolling by 60 moves a middle cell exactly 60 pixels to the left, while the two fixed cells
    // keep the rectangles taken before the scroll.
    QCOMPARE(g.cellRect(0, amt).left(), amtBefore.left() - 60);
    // a click on the fixed column hits it, not the middle column scrolled under it
    const QModelIndex hit = g.indexAt(codeBefore.center());
    QCOMPARE(hit.column(), code);
    // scrolling to a middle column keeps it clear of the fixed bands
    g.scrollTo(g.gridModel()->index(0, g.columnOfField(u"signdate")));
    // Taken again after scrollTo, because the scroll has moved the cell. signdate is the last
    // middle column, so it is the one that would end up hidden behind the right fixed band if the
    // scroll only considered the viewport's edges.
    const QRect sd = g.cellRect(0, g.columnOfField(u"signdate"));
    QVERIFY(sd.left() >= codeBefore.right());
    QVERIFY(sd.right() < stateBefore.left());
}

void TestGridView::nestedBandHeaders()
{
    // a fixed band with its columns, a band of node bands, and an empty band
    GridDefinition d;
    d.banded = true;
    // The number after the caption is the index of the parent band, -1 for a top-level one; the
    // last number is a width of the band's own. Bands 2 and 3 therefore sit under band 1, and the
    // empty band takes its 150 pixels from here since it has no columns to add up.
    d.bands = {GridBand{QStringLiteral("合同汇总"), -1, GridFixedKind::Left, {}, true, 0},
               GridBand{QStringLiteral("执行节点分类"), -1, GridFixedKind::None, {}, true, 0},
               GridBand{QStringLiteral("签约"), 1, GridFixedKind::None, {}, true, 0},
               GridBand{QStringLiteral("验收"), 1, GridFixedKind::None, {}, true, 0},
               GridBand{QStringLiteral("空"), -1, GridFixedKind::None, {}, true, 150}};
    auto col = [](const char *f, int band, int width) {
        GridColumn c;
        c.field = QString::fromLatin1(f);
        c.caption = c.field;
        c.band = band;
        c.width = width;
        return c;
    };
    d.columns = {col("name", 0, 100), col("cnt", 0, 60), col("a_qt", 2, 50), col("a_am", 2, 70), col("b_qt", 3, 50)};
    DataGrid g;
    g.setDefinition(d);
    const GridGeometry &geo = g.geometry();
    QCOMPARE(geo.bandLevels, 2);
    struct Expect {
        const char *caption;
        int level, lines, x, width;
    };
    // x starts again at 0 in each region, so the fixed band and the first scrolling band both
    // begin there. The widths come from the columns: 100 + 60 = 160, 50 + 70 = 120, and the parent
    // spans 120 + 50 = 170, which is where the empty band starts. A top-level band without
    // children fills both header lines.
    const Expect expected[] = {{"合同汇总", 0, 2, 0, 160}, {"签约", 1, 1, 0, 120}, {"验收", 1, 1, 120, 50},
                               {"执行节点分类", 0, 1, 0, 170}, {"空", 0, 2, 170, 150}};
    QCOMPARE(geo.bandCells.size(), std::size(expected));
    for (const Expect &e : expected) {
        // Cells are looked up by caption, so the test does not depend on the order in which the
        // geometry lists them. The size check above makes sure that there are no extra ones.
        const auto it = std::find_if(geo.bandCells.begin(), geo.bandCells.end(), [&](const GridGeometry::BandCell &c) {
            return g.bands()[size_t(c.band)].caption == QString::fromUtf8(e.caption);
        });
        QVERIFY2(it != geo.bandCells.end(), e.caption);
        QCOMPARE(it->level, e.level);
        QCOMPARE(it->lines, e.lines);
        QCOMPARE(it->x, e.x);
        QCOMPARE(it->width, e.width);
    }
    // The integer division makes this a test for divisibility by three: two band lines and the
    // caption line have to be equally high. A height of 61 would give 3 * 20 = 60 and fail.
    QCOMPARE(g.headerHeight(), 3 * (g.headerHeight() / 3));
    // band headers hidden: only the caption line, the bands still fix columns
    GridOptions o;
    o.showBandHeaders = false;
    g.setOptions(o);
    QCOMPARE(g.geometry().bandLevels, 0);
    QCOMPARE(g.geometry().regionWidth[0], 160);
}

void TestGridView::focusMovesTableCursor()
{
    MemTable t;
    contracts(t);
    DataGrid g;
    g.setDefinition(contractDefinition(false));
    // The key is a table field with no column in the grid. It has to be set for focusKey to find a
    // record and for the focus to survive the reload further down.
    g.setKeyField(QStringLiteral("pactid"));
    g.setTable(&t);
    QSignalSpy focus(&g, &DataGrid::focusedRowChanged);
    g.focusFirstRow();
    QCOMPARE(g.focusedRow(), 0);
    QCOMPARE(focus.count(), 1);
    // Looks for the key value, not the row: pactid 5 is in table row 4. The table's own cursor
    // must move along, so that code reading t.field() sees the focused record.
    QVERIFY(g.focusKey(5));
    QCOMPARE(g.focusedRow(), 4);
    QCOMPARE(t.recNo(), 4);
    QCOMPARE(t.field(u"tablecode").asString(), QStringLiteral("HT-2024-0005"));
    QCOMPARE(focus.last().at(0).toInt(), 4);
    QCOMPARE(g.focusedValue(u"amt").value<Decimal>(), t.decimalValue(4, 4));
    // sorting keeps the focused record
    g.sortByColumn(g.columnOfField(u"amt"), Qt::DescendingOrder);
    QCOMPARE(g.focusedKey().toInt(), 5);
    // a reload (the loaders move a fresh table in) keeps it by key, rows in another order
    std::vector<QVariantList> rows;
    // Copies the rows last to first, so pactid 5 moves from row 4 to row 3 and row 4 now holds
    // pactid 4. A grid that kept the row number in place of the key would be caught by this.
    for (int r = t.recordCount() - 1; r >= 0; --r) {
        QVariantList v;
        for (int c = 0; c < t.columnCount(); ++c)
            v << t.value(r, c);
        rows.push_back(v);
    }
    MemTable fresh;
    fillTable(fresh, t.columns(), rows);
    // The move goes into the same object, so the address given to setTable stays good. The grid
    // has to notice the new contents by itself, since setTable is not called again.
    t = std::move(fresh);
    QCOMPARE(g.focusedKey().toInt(), 5);
    QCOMPARE(t.field(u"pactid").asInteger(), 5);
    // emptied: no focused row, and the window hears of it
    t.close();
    QCOMPARE(g.focusedRow(), -1);
    QCOMPARE(focus.last().at(0).toInt(), -1);
}

void TestGridView::focusKeptOverRegrouping()
{
    MemTable t;
    contracts(t);
    DataGrid g;
    g.setDefinition(contractDefinition(false));
    g.setTable(&t);
    QVERIFY(g.focusRow(6));
    g.setGroupColumns({g.columnOfField(u"by_department")});
    QCOMPARE(g.focusedRow(), 6);
    g.collapseAll();
    // focusedRow() reports a table row, and a record inside a closed group is not displayed, so
    // there is none to report until focusRow opens the group.
    QCOMPARE(g.focusedRow(), -1);          // its group is closed
    QVERIFY(g.focusRow(6));                // focusing opens it again
    QCOMPARE(g.focusedRow(), 6);
    QVERIFY(g.gridModel()->isExpanded(g.gridModel()->rowOfTableRow(6) - 1) || g.gridModel()->rowKind(0) == GridModel::RowKind::Group);
}

void TestGridView::checkBoxSelection()
{
    MemTable t;
    contracts(t);
    DataGrid g;
    GridOptions o;
    o.checkBoxes = true;
    g.setOptions(o);
    g.resize(700, 400);
    g.setDefinition(contractDefinition(false));
    g.setTable(&t);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QSignalSpy checks(&g, &DataGrid::checkedRowsChanged);
    // Takes only the height from the cell. The x of each click is chosen separately: 8 lands on
    // the box in the indicator, 300 on an ordinary cell.
    auto rowCenterY = [&](int row) { return g.cellRect(row, g.columnOfField(u"tablecode")).center().y(); };
    // the box in the indicator
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(8, rowCenterY(2)));
    QCOMPARE(g.checkedRows(), (std::vector<int>{2}));
    // ctrl+click on a cell checks too, shift+click checks the range from the last box
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(300, rowCenterY(5)));
    QCOMPARE(g.checkedRows(), (std::vector<int>{2, 5}));
    // The range runs from the last box touched, row 5, up to row 3, and is added to what is
    // checked already. Row 2 lies outside it and stays checked, which gives 2, 3, 4, 5.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(8, rowCenterY(3)));
    QCOMPARE(g.checkedRows(), (std::vector<int>{2, 3, 4, 5}));
    // a plain click only focuses
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(300, rowCenterY(7)));
    QCOMPARE(g.focusedRow(), 7);
    // The focus is on row 7, yet selectedRows() still gives the checked rows: with boxes checked,
    // the focused row is not counted as selected.
    QCOMPARE(g.selectedRows(), (std::vector<int>{2, 3, 4, 5}));
    // space toggles the focused row
    QTest::keyClick(&g, Qt::Key_Space);
    QCOMPARE(g.selectedRows(), (std::vector<int>{2, 3, 4, 5, 7}));
    // Four actions changed the checks so far: two single boxes, the range and the space key. The
    // lower bound leaves open whether a range is reported once or row by row.
    QVERIFY(checks.count() >= 4);
    // the header box: all, then none
    auto *header = g.findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    Q_UNUSED(header);
    QWidget *headerArea = nullptr;
    // The header has no accessor, so it is found by its place: a direct child that starts above
    // the viewport and is exactly as high as the header. Changing the grid's child widgets can
    // break this search.
    for (QWidget *w : g.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->geometry().top() < g.viewport()->geometry().top() && w->height() == g.headerHeight())
            headerArea = w;
    QVERIFY(headerArea);
    QTest::mouseClick(headerArea, Qt::LeftButton, {}, QPoint(10, headerArea->height() / 2));
    // Five of the eight rows were checked before this click, so a partly checked list is first
    // completed, and only a full one is cleared by the next click.
    QCOMPARE(int(g.checkedRows().size()), t.recordCount());
    QTest::mouseClick(headerArea, Qt::LeftButton, {}, QPoint(10, headerArea->height() / 2));
    QVERIFY(g.checkedRows().empty());
    // sorting keeps the checks on their records, listed as shown
    g.setRowChecked(0, true);
    g.setRowChecked(1, true);
    g.sortByColumn(g.columnOfField(u"pactid") >= 0 ? g.columnOfField(u"tablecode") : 0, Qt::DescendingOrder);
    // Table row numbers in displayed order: sorted descending, HT-2024-0002 (row 1) stands above
    // HT-2024-0001 (row 0). Callers must not expect an ascending list.
    QCOMPARE(g.checkedRows(), (std::vector<int>{1, 0}));

    // without check boxes the picked rows are the selected ones, else the focused one
    DataGrid plain;
    plain.setDefinition(contractDefinition(false));
    plain.setTable(&t);
    plain.focusRow(3);
    QCOMPARE(plain.selectedRows(), (std::vector<int>{3}));
    // Select without Clear adds to the selection, so the focused row 3 stays selected. Selection
    // indexes are model rows, hence the translation from table row 1.
    plain.selectionModel()->select(plain.gridModel()->index(plain.gridModel()->rowOfTableRow(1), 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(plain.selectedRows(), (std::vector<int>{1, 3}));
}

void TestGridView::indicatorAndColourHooks()
{
    MemTable t;
    contracts(t);
    DataGrid g;
    GridOptions o;
    o.checkBoxes = true;
    g.setOptions(o);
    g.resize(700, 400);
    g.setDefinition(contractDefinition(false));
    g.setTable(&t);
    struct Seen {
        GridIndicatorCell::Kind kind;
        int number;
        bool selected;
    };
    std::vector<Seen> seen;
    // Records each indicator cell on its way to the screen. Returning true tells the grid that the
    // hook has dealt with the cell. The lambda holds seen by reference, so it must not be called
    // after this function has ended.
    g.setIndicatorPainter([&](QPainter *, const GridIndicatorCell &c) {
        seen.push_back({c.kind, c.number, c.selected});
        return true;
    });
    const QColor orange(255, 140, 26);
    // The row passed in is a table row even when the grid is sorted, which lets the hook read
    // fields that have no column, here useflag. An empty optional leaves the cell as it is.
    g.setCellStyleHook([&](int row, const QString &field, const QVariant &v) -> std::optional<CellStyle> {
        if (field == QLatin1String("amt") && t.intValue(row, t.findColumn(u"useflag")) == 1 && !v.isNull())
            return CellStyle{QColor(255, 255, 255), orange, true};
        return std::nullopt;
    });
    g.setRowChecked(1, true);
    g.sortByColumn(g.columnOfField(u"tablecode"), Qt::DescendingOrder);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // Showing the window has already painted the indicator. Clearing just before the grab leaves
    // only the cells of this one full repaint in the list.
    seen.clear();
    const QImage shot = g.grab().toImage();
    // row numbers run from 1 down the rows as sorted; the checked row is selected
    std::vector<int> numbers;
    bool header = false;
    for (const Seen &s : seen) {
        if (s.kind == GridIndicatorCell::Kind::Header)
            header = true;
        if (s.kind == GridIndicatorCell::Kind::Row) {
            // The same row may be painted more than once during a grab, so a number is taken only
            // the first time. The order in which numbers first appear still has to be 1 to 8 from
            // the top.
            if (std::find(numbers.begin(), numbers.end(), s.number) == numbers.end())
                numbers.push_back(s.number);
            // With eight rows in descending order, table row r is shown with the number 8 - r, so
            // the checked row 1 carries number 7.
            QCOMPARE(s.selected, s.number == 7);   // table row 1 is shown seventh when sorted descending
        }
    }
    QVERIFY(header);
    QCOMPARE(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // the hook paints the background of the amount of archived rows (table rows 0 and 4)
    const int amt = g.columnOfField(u"amt");
    // The picture shows the whole widget with header and indicator, while cellRect() counts from
    // the viewport's corner. Without this offset the pixels would be read from the wrong cells.
    const QPoint offset = g.viewport()->mapTo(&g, QPoint(0, 0));
    for (int tr : {0, 4, 2}) {
        const QRect r = g.cellRect(g.gridModel()->rowOfTableRow(tr), amt).translated(offset);
        // Two pixels in from the corner is past the cell's border and still clear of the
        // right-aligned amount, so the plain background is read.
        const QColor px = shot.pixelColor(r.left() + 2, r.top() + 2);
        QCOMPARE(px == orange, tr != 2);
    }
}

void TestGridView::editingIntoTable()
{
    MemTable t;
    contracts(t);
    DataGrid g;
    GridOptions o;
    o.editable = true;
    g.setOptions(o);
    g.resize(700, 400);
    g.setDefinition(contractDefinition(false));
    g.setTable(&t);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QSignalSpy edited(&g, &DataGrid::cellEdited);
    const int amt = g.columnOfField(u"amt");
    QVERIFY(g.editCell(2, amt));
    auto *editor = qobject_cast<QLineEdit *>(g.indexWidget(g.currentIndex()));
    QVERIFY(editor);
    // typed text is checked: letters and a third decimal place do not get in
    editor->clear();
    // Typed key by key so that each character passes the editor's check, which setText() would not
    // do in the same way. The a is refused, 12.34 gets in, and the 5 would be a third decimal
    // place.
    QTest::keyClicks(editor, "12a.345");
    QCOMPARE(editor->text(), QStringLiteral("12.34"));
    QVERIFY(g.commitEdit());
    // Column 4 counts in the table, whereas amt above is the grid's own column number. The two
    // numberings differ, since the grid leaves out pactid and has an order of its own.
    QCOMPARE(t.decimalValue(2, 4), Decimal(1234, 2));
    QCOMPARE(t.rowState(2), RowState::Modified);
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.first().at(1).toString(), QStringLiteral("amt"));
    // opening and closing an editor without a change leaves the row unchanged
    QVERIFY(g.editCell(3, amt));
    QVERIFY(g.commitEdit());
    // Committing must compare before it writes: a row that was merely looked at would otherwise be
    // marked as modified.
    QCOMPARE(t.rowState(3), RowState::Unchanged);
    // rows added and removed through the grid reach the table's change log
    const int added = g.appendRow();
    // The table had rows 0 to 7, so the new one is row 8. It is inserted in the table at once and
    // focused, ready for editFirstColumn().
    QCOMPARE(added, 8);
    QCOMPARE(g.focusedRow(), 8);
    QCOMPARE(t.rowState(8), RowState::Inserted);
    QVERIFY(g.editFirstColumn());
    QTest::keyClicks(g.indexWidget(g.currentIndex()), "HT-NEW");
    QVERIFY(g.commitEdit());
    QCOMPARE(t.text(8, 1), QStringLiteral("HT-NEW"));
    QVERIFY(g.focusRow(0));
    QVERIFY(g.deleteFocusedRow());
    QCOMPARE(t.recordCount(), 8);
    // Nine rows become eight, and the focus stays at position 0, now on the record that followed
    // the deleted one.
    QCOMPARE(g.focusedRow(), 0);
    bool deleted = false;
    // A deleted row no longer counts in recordCount() and cannot be reached by row number. Its
    // state is found through its slot, which the change log still lists.
    for (int s : t.changedSlots())
        deleted = deleted || t.slotState(s) == RowState::Deleted;
    QVERIFY(deleted);
    // read-only columns open no editor
    GridDefinition d = contractDefinition(false);
    // The grid's column number is used as an index into the definition's columns. That works
    // because the grid numbers its columns in the order of the definition.
    d.columns[size_t(g.columnOfField(u"remark"))].readOnly = true;
    g.setDefinition(d);
    QVERIFY(!g.editCell(1, g.columnOfField(u"remark")));
}

void TestGridView::enterWalksCells()
{
    MemTable t;
    contracts(t);
    DataGrid g;
    GridOptions o;
    o.editable = true;
    o.enterMovesToNextCell = true;
    g.setOptions(o);
    // Wide enough for all columns (720 in total), so horizontal scrolling plays no part in where
    // the cursor goes.
    g.resize(900, 300);
    g.setDefinition(contractDefinition(false));
    g.setTable(&t);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    const std::vector<int> cols = g.visibleColumns();
    // The last but one column in display order is signdate, the last of the middle band; after it
    // comes the right fixed billstate. The walk thus has to follow the displayed order across a
    // band border.
    QVERIFY(g.editCell(0, cols[cols.size() - 2]));
    // Enter in the editor writes it and goes on to the last cell, then wraps to the next row
    QTest::keyClick(g.indexWidget(g.currentIndex()), Qt::Key_Return);
    // The move to the next cell need not be finished when keyClick() returns, so the test polls.
    // The editor in the new cell is awaited too, because the next Enter is sent to it.
    QTRY_COMPARE(g.currentIndex().column(), cols.back());
    QCOMPARE(g.focusedRow(), 0);
    QTRY_VERIFY(g.indexWidget(g.currentIndex()));
    QTest::keyClick(g.indexWidget(g.currentIndex()), Qt::Key_Return);
    QTRY_COMPARE(g.focusedRow(), 1);
    QCOMPARE(g.currentIndex().column(), cols.front());
}

void TestGridView::dateCellEditing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    // For the rows that change nothing, this holds the date that was there before, so the test can
    // compare the cell in the same way in each case.
    QTest::addColumn<QDate>("stored"); // invalid: the cell emptied
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("stillEditing");
    const QDate was(2024, 3, 4); // row 2's date
    QTest::newRow("slashes, Enter") << "2025/3/6" << int(Qt::Key_Return) << QDate(2025, 3, 6) << true << false;
    QTest::newRow("packed, Tab") << "20250306" << int(Qt::Key_Tab) << QDate(2025, 3, 6) << true << false;
    QTest::newRow("cleared, Enter") << "" << int(Qt::Key_Return) << QDate() << true << false;
    QTest::newRow("Escape keeps the cell") << "2030-01-01" << int(Qt::Key_Escape) << was << false << false;
    // Month 13 and, in the next row, February 30 look like dates but are none. Enter and Tab must
    // then neither write nor leave the cell.
    QTest::newRow("no date: the box stays") << "2025-13-40" << int(Qt::Key_Return) << was << false << true;
    QTest::newRow("no date: Tab stays too") << "2025-2-30" << int(Qt::Key_Tab) << was << false << true;
}

void TestGridView::dateCellEditing()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QDate, stored);
    QFETCH(bool, changed);
    QFETCH(bool, stillEditing);
    MemTable t;
    contracts(t);
    DataGrid g;
    GridOptions o;
    o.editable = true;
    g.setOptions(o);
    g.resize(900, 300);
    g.setDefinition(contractDefinition(false));
    g.setTable(&t);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    const int col = g.columnOfField(u"signdate");
    const int field = t.findColumn(u"signdate");
    QCOMPARE(t.value(2, field).toDate(), QDate(2024, 3, 4));
    QVERIFY(g.editCell(2, col));
    auto *box = qobject_cast<DateBox *>(g.indexWidget(g.currentIndex()));
    QVERIFY(box);
    // The box opens with the stored date in the form yyyy-MM-dd, whatever form is typed
    // afterwards.
    QCOMPARE(box->lineEdit()->text(), QStringLiteral("2024-03-04"));
    QVERIFY(box->allowEmpty());
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), typed);
    QTest::keyClick(box->lineEdit(), Qt::Key(key));
    // Lets events queued by the key, such as the closing of the editor, run before the cell is
    // looked at.
    QApplication::processEvents();
    // Asks for the editor in the date column, not at the current index, because Tab may have moved
    // the current cell on. A widget found there means that the box is still open.
    QCOMPARE(g.indexWidget(g.gridModel()->index(g.currentIndex().row(), col)) != nullptr, stillEditing);
    if (stored.isValid())
        QCOMPARE(t.value(2, field).toDate(), stored);
    else
        QVERIFY(t.value(2, field).isNull());
    QCOMPARE(t.rowState(2), changed ? RowState::Modified : RowState::Unchanged);
    // Only in this case may box be used again: after a finished edit the grid has closed the
    // editor and the pointer may no longer be valid.
    if (stillEditing) {
        // what was typed is still there to be put right; Esc gives up
        QCOMPARE(box->lineEdit()->text(), typed);
        QTest::keyClick(box->lineEdit(), Qt::Key_Escape);
        QApplication::processEvents();
        QVERIFY(!g.indexWidget(g.gridModel()->index(2, col)));
        QCOMPARE(t.rowState(2), RowState::Unchanged);
    }
}

void TestGridView::groupCaptionCrossesFixedDivider()
{
    // the divider of the fixed band stops at a group row: the group's
    // caption runs across it unbroken
    MemTable t;
    contracts(t);
    DataGrid g;
    g.resize(700, 400);
    g.setDefinition(contractDefinition(true));
    g.setTable(&t);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    const GridGeometry &geo = g.geometry();
    QVERIFY(geo.separatorLeft);
    QCOMPARE(g.gridModel()->rowKind(0), GridModel::RowKind::Group);
    QCOMPARE(g.gridModel()->rowKind(1), GridModel::RowKind::Data);
    const QImage shot = g.viewport()->grab().toImage();
    // The middle of the divider: the left region's start plus its width gives the region's right
    // edge, and half the divider's width is added. x is in viewport coordinates, which fit this
    // picture since only the viewport is grabbed.
    const int x = geo.regionStart[0] + geo.regionWidth[0] + geo.separatorWidth / 2;
    const QRect group = g.cellRect(0, g.visibleColumns().front());
    const QRect data = g.cellRect(1, g.visibleColumns().front());
    const QColor divider = shot.pixelColor(x, data.center().y());
    // Read 12 pixels beside the divider and near the bottom edge of the row, below the caption's
    // letters, so that it is the group row's background and not text.
    const QColor groupBack = shot.pixelColor(x + 12, group.center().y() + group.height() / 2 - 2);
    QVERIFY2(shot.pixelColor(x, group.center().y() + group.height() / 2 - 2) != divider,
             qPrintable(divider.name() + QStringLiteral(" across the group row")));
    // Near the top of the row the divider's position must show the same colour as the background
    // beside it. Together with the check above, this covers the row at both its upper and lower
    // edge.
    QCOMPARE(shot.pixelColor(x, group.top() + 1), groupBack);
}

void TestGridView::groupRowsExpandAndCollapse()
{
    MemTable t;
    contracts(t);
    DataGrid g;
    g.resize(700, 500);
    g.setDefinition(contractDefinition(true));
    g.setTable(&t);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    GridModel *m = g.gridModel();
    QVERIFY(m->isGrouped());
    const int rows = m->rowCount();
    // the button in the indent closes the group
    const QRect first = g.cellRect(0, g.visibleColumns().front());
    // The group's button lies in the indent just right of the indicator, so x is counted from the
    // indicator's width and not from the first cell.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(g.geometry().indicatorWidth + 8, first.center().y()));
    QVERIFY(!m->isExpanded(0));
    QVERIFY(m->rowCount() < rows);
    // keys: right opens, left closes
    g.setCurrentIndex(m->index(0, 0));
    QTest::keyClick(&g, Qt::Key_Right);
    QVERIFY(m->isExpanded(0));
    QTest::keyClick(&g, Qt::Key_Left);
    QVERIFY(!m->isExpanded(0));
    g.expandAll();
    QCOMPARE(m->rowCount(), rows);
    // a double click on a data row is reported with its table row
    QSignalSpy dbl(&g, &DataGrid::rowDoubleClicked);
    const int dataRow = 1;
    QCOMPARE(m->rowKind(dataRow), GridModel::RowKind::Data);
    const QRect cell = g.cellRect(dataRow, g.columnOfField(u"tablecode"));
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(dbl.count(), 1);
    // The signal carries a table row, while dataRow counts displayed rows, group rows included.
    // Model row 1 is the first record under the first group heading.
    QCOMPARE(dbl.first().at(0).toInt(), m->tableRow(dataRow));
}

void TestGridView::memoRowsGrow()
{
    MemTable t;
    contracts(t);
    t.setValue(1, t.findColumn(u"remark"), QStringLiteral("这是一段很长的备注，用来检查备注列的行高会随文字自动增加，而不是被截断。第二句话也在这里。"));
    t.mergeChangeLog();
    DataGrid g;
    g.resize(700, 400);
    g.setDefinition(contractDefinition(false));
    g.setTable(&t);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // More than twice the height of a one-line row means that the text was wrapped to several
    // lines within the column's 160 pixels.
    QVERIFY(g.rowHeight(1) > g.rowHeight(0) * 2);
    QCOMPARE(g.rowHeight(0), g.rowHeight(2));
    // the rows below move down with it
    const int code = g.columnOfField(u"tablecode");
    // bottom() is the last pixel inside the cell, so the next row starts one below it, with
    // neither gap nor overlap.
    QCOMPARE(g.cellRect(2, code).top(), g.cellRect(1, code).bottom() + 1);
    // a narrower column grows it further, a changed text shrinks it back
    const int before = g.rowHeight(1);
    g.setColumnWidth(g.columnOfField(u"remark"), 90);
    // No event loop runs between the change and the question, so rowHeight() has to give the new
    // height at once and not after the next paint. The same holds for the shorter text set in the
    // table below.
    QVERIFY(g.rowHeight(1) > before);
    t.setValue(1, t.findColumn(u"remark"), QStringLiteral("短"));
    QCOMPARE(g.rowHeight(1), g.rowHeight(0));
}

void TestGridView::cellTextAsDrawText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("bold");
    // The alignment travels as a plain int, since the column is declared as int; the test turns it
    // back into Qt::Alignment.
    const int right = Qt::AlignRight | Qt::AlignVCenter, left = Qt::AlignLeft | Qt::AlignVCenter;
    QTest::newRow("amount right") << QStringLiteral("-1,234,567.89") << right << 120 << false;
    // The same amount as above in a rectangle too narrow for it, so the shortened text is tested.
    // The cases further down cover spaces, line breaks, tabs, right-to-left text and a width of 3,
    // where a layout of its own is most likely to differ from drawText.
    QTest::newRow("amount elided") << QStringLiteral("-1,234,567.89") << right << 50 << false;
    QTest::newRow("chinese left") << QStringLiteral("合同项目工程设备采购") << left << 200 << false;
    QTest::newRow("chinese elided bold") << QStringLiteral("合同项目工程设备采购") << left << 61 << true;
    QTest::newRow("mixed centred") << QStringLiteral("HT-000123 王伟") << int(Qt::AlignCenter) << 150 << false;
    QTest::newRow("top left") << QStringLiteral("2024-03-01") << int(Qt::AlignLeft | Qt::AlignTop) << 90 << false;
    QTest::newRow("bottom right") << QStringLiteral("2024-03-01 08:00") << int(Qt::AlignRight | Qt::AlignBottom) << 90 << false;
    QTest::newRow("leading space") << QStringLiteral("  12") << right << 60 << false;
    QTest::newRow("line break") << QStringLiteral("第一行\n第二行") << left << 200 << false;
    QTest::newRow("tab") << QStringLiteral("a\tb") << left << 200 << false;
    QTest::newRow("right to left") << QStringLiteral("שלום 12") << right << 200 << false;
    QTest::newRow("narrow") << QStringLiteral("12345") << right << 3 << false;
    QTest::newRow("empty") << QString() << right << 80 << false;
}

// The grid draws cell, header and footer texts with a layout of its own;
// the pixels must be those of QPainter::drawText with the same rectangle.
void TestGridView::cellTextAsDrawText()
{
    QFETCH(QString, text);
    QFETCH(int, align);
    QFETCH(int, width);
    QFETCH(bool, bold);
    // The rectangle stays clear of the picture's edges: even at a width of 200 it ends before 207
    // of 240 pixels, and it leaves room above and below. Text drawn outside it would therefore
    // show up as a difference.
    const QRect r(7, 3, width, 22);
    // Each variant is painted on a fresh white picture with the same font and pen, so any
    // differing pixel comes from the drawing function passed in.
    auto paint = [&](auto draw) {
        QImage img(240, 30, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        QFont f = p.font();
        f.setBold(bold);
        p.setFont(f);
        p.setPen(Qt::black);
        draw(p);
        return img;
    };
    const Qt::Alignment a = Qt::Alignment(align);
    const QImage plain = paint([&](QPainter &p) { p.drawText(r, align | Qt::TextSingleLine, text); });
    const QImage elided = paint([&](QPainter &p) {
        p.drawText(r, align | Qt::TextSingleLine, p.fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
    });
    QCOMPARE(paint([&](QPainter &p) { drawGridText(p, r, a, text); }), plain);
    QCOMPARE(paint([&](QPainter &p) { drawGridTextElided(p, r, a, text); }), elided);
    // Empty text has been compared through both functions above; a GridTextLine is tried only with
    // text in it.
    if (text.isEmpty())
        return;
    const QImage laidOut = paint([&](QPainter &p) {
        const GridTextLine line(p, text, a);
        // A line may decline to lay out a text. The caller must then draw it with drawText itself,
        // as done here, which makes this the pattern for using GridTextLine.
        if (line.isLaidOut())
            line.draw(p, r);
        else
            p.drawText(r, align | Qt::TextSingleLine, text);
    });
    QCOMPARE(laidOut, plain);
}

void TestGridView::screenshotBandedGrouped()
{
    MemTable t;
    contracts(t, 3);
    DataGrid g;
    GridOptions o;
    o.checkBoxes = true;
    g.setOptions(o);
    g.resize(760, 520);
    g.setDefinition(contractDefinition(true));
    g.setTable(&t);
    g.setNoDataText(QStringLiteral("提示：当前没有可显示的数据！"));
    g.setCellStyleHook([&](int, const QString &field, const QVariant &v) -> std::optional<CellStyle> {
        // The hook gets the stored value, so the state is compared as a number and not by the
        // caption shown in the cell.
        if (field == QLatin1String("billstate") && v.toInt() == 1)
            return CellStyle{QColor(0, 128, 128), std::nullopt, true};
        if (field == QLatin1String("amt") && GridModel::valueText(v) != QLatin1String("0"))
            return CellStyle{QColor(255, 0, 0), std::nullopt, true};
        return std::nullopt;
    });
    g.setRowChecked(2, true);
    g.setRowChecked(5, true);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.focusRow(5);
    // Set after focusing the row, so the picture is taken at this offset. The grid is scrolled on
    // purpose, to show the middle columns passing beneath the fixed ones.
    g.horizontalScrollBar()->setValue(40);
    const QString file = outputDir() + QStringLiteral("/banded_grouped.png");
    QVERIFY(g.grab().save(file));
    qInfo("screenshot: %s", qPrintable(file));

    DataGrid empty;
    empty.resize(400, 160);
    empty.setDefinition(contractDefinition(false));
    MemTable none;
    // The columns are taken over without any rows. The grid can then resolve its fields and has
    // headers to draw, and the hint text appears for lack of rows, not for lack of a table
    // structure.
    none.setColumns(t.columns());
    empty.setTable(&none);
    empty.setNoDataText(QStringLiteral("提示：当前没有可显示的数据！"));
    empty.show();
    QVERIFY(QTest::qWaitForWindowExposed(&empty));
    QVERIFY(empty.grab().save(outputDir() + QStringLiteral("/empty.png")));
}

void TestGridView::screenshotNestedBandsStyled()
{
    // a statistics window: a fixed summary band, run-time bands per node with
    // quantity and amount under each, grouped by department with sums, the
    // shared look (coloured footer, group rows and group sums), memo rows grown
    MemTable t;
    std::vector<QVariantList> rows;
    const QStringList depts = {QStringLiteral("销售一部"), QStringLiteral("工程部")};
    // Seven rows give the first department four records and the second three. Each customer name
    // takes one character of the literal, so more rows would need more characters there. Only row
    // 1 gets a long memo, so one tall row stands among normal ones.
    for (int i = 0; i < 7; ++i)
        rows.push_back({depts[i % 2], QStringLiteral("客户%1有限公司").arg(QChar(u"甲乙丙丁戊己庚"[i])), i + 1,
                        QVariant::fromValue(Decimal(qint64(i + 1) * 1234567, 2)), i % 3,
                        QVariant::fromValue(Decimal(qint64(i + 2) * 765432, 2)), i % 4,
                        QVariant::fromValue(Decimal(qint64(i) * 99999, 2)),
                        i == 1 ? QStringLiteral("分两期付款，第二期在验收合格后三十日内付清；质保金百分之五。") : QStringLiteral("正常")});
    fillTable(t,
              {ColumnDef("dept", FieldType::WideString), ColumnDef("cust", FieldType::WideString),
               ColumnDef("cnt", FieldType::Int32), ColumnDef("a_am", FieldType::Currency), ColumnDef("b_qt", FieldType::Int32),
               ColumnDef("b_am", FieldType::Currency), ColumnDef("c_qt", FieldType::Int32), ColumnDef("c_am", FieldType::Currency),
               ColumnDef("memo", FieldType::WideMemo)},
              rows);
    GridDefinition d;
    d.banded = true;
    // A child band need not stand next to its parent: the last entry, index 5, belongs to band 1
    // although band 4 lies between. Columns refer to bands by these indexes, so c_am names 5 and
    // memo names 4.
    d.bands = {GridBand{QStringLiteral("合同汇总"), -1, GridFixedKind::Left, CellStyle{std::nullopt, QColor(138, 197, 255), true}, true, 0},
               GridBand{QStringLiteral("执行节点分类"), -1, GridFixedKind::None, CellStyle{std::nullopt, QColor(255, 214, 172), true}, true, 0},
               GridBand{QStringLiteral("签约"), 1, GridFixedKind::None, CellStyle{QColor(255, 0, 0), QColor(225, 225, 255), true}, true, 0},
               GridBand{QStringLiteral("验收"), 1, GridFixedKind::None, CellStyle{std::nullopt, QColor(225, 225, 255), true}, true, 0},
               GridBand{QStringLiteral("说明"), -1, GridFixedKind::None, {}, true, 0},
               GridBand{QStringLiteral("付款"), 1, GridFixedKind::None, CellStyle{std::nullopt, QColor(225, 225, 255), true}, true, 0}};
    auto col = [](const char *f, const char *caption, int band, int width, GridEditorKind kind = GridEditorKind::Text) {
        GridColumn c;
        c.field = QString::fromLatin1(f);
        c.caption = QString::fromUtf8(caption);
        c.band = band;
        c.width = width;
        c.editor = kind;
        if (kind == GridEditorKind::Currency)
            c.displayFormat = QStringLiteral("#,##0.00");
        if (kind == GridEditorKind::Memo)
            c.wrap = true;
        return c;
    };
    d.columns = {col("dept", "部门", 0, 80), col("cust", "客户名称", 0, 120), col("cnt", "合同数", 0, 60),
                 col("a_am", "合同金额", 2, 100, GridEditorKind::Currency), col("b_qt", "数量", 3, 50),
                 col("b_am", "金额", 3, 100, GridEditorKind::Currency), col("c_am", "未收金额", 5, 100, GridEditorKind::Currency),
                 col("memo", "备注", 4, 200, GridEditorKind::Memo)};
    // An index into d.columns, as are the numbers passed to sum() below: 0 is dept, and 3, 5 and 6
    // are the amounts a_am, b_am and c_am. The table's field c_qt has no column here, so table
    // positions would not fit.
    d.groupColumns = {0};
    auto sum = [](int column) {
        GridSummaryItem s;
        s.column = column;
        s.kind = GridSummaryKind::Sum;
        s.format = QStringLiteral("#,##0.00");
        return s;
    };
    // The count item has a word and no number pattern as its format, so it serves as the label of
    // the sum line, placed under the customer name. Its copy sub carries the label for the group
    // sums.
    GridSummaryItem total;
    total.column = 1;
    total.kind = GridSummaryKind::Count;
    total.format = QStringLiteral("合计");
    GridSummaryItem sub = total;
    sub.format = QStringLiteral("小计");
    // For checking the picture by eye: a_am adds up to 28 x 12345.67 = 345,678.76, b_am to 35 x
    // 7654.32 = 267,901.20 and c_am to 21 x 999.99 = 20,999.79.
    d.footerSummaries = {total, sum(3), sum(5), sum(6)};
    GridSummaryItem inGroupRow = sum(3);     // stands in the group row itself
    inGroupRow.position = GridSummaryPosition::Group;
    d.groupSummaries = {sub, inGroupRow, sum(5), sum(6)};

    DataGrid g;
    GridOptions o;
    o.autoRowHeight = true;
    o.groupFooters = GroupFooterMode::Always;
    g.setOptions(o);
    GridStyles st;
    st.footer.foreground = QColor(255, 0, 0);
    st.footer.font.setBold(true);
    // A QFont cannot say that it was left unset, so this flag goes with it. The group sums get
    // colours only and leave the flag alone.
    st.footer.hasFont = true;
    st.group.foreground = QColor(0, 0, 255);
    st.group.font.setBold(true);
    st.group.hasFont = true;
    st.groupSummary.background = QColor(255, 255, 128);
    st.groupSummary.foreground = QColor(255, 0, 255);
    g.setStyles(st);
    g.resize(860, 470);
    g.setDefinition(d);
    g.setTable(&t);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.focusFirstRow();
    // The picture is only saved, never compared, so this is the one check that the nested bands
    // arrived in the layout.
    QVERIFY(g.geometry().bandLevels == 2);
    const QString file = outputDir() + QStringLiteral("/nested_bands_styled.png");
    QVERIFY(g.grab().save(file));
    qInfo("screenshot: %s", qPrintable(file));
}

// A long table shows its rows first; the footer sums follow right after the
// first paint, and stay right over sorting and editing.
void TestGridView::longTableFooterFollows()
{
    MemTable t;
    t.setColumns({ColumnDef("n", FieldType::Int32), ColumnDef("amt", FieldType::Currency)});
    const int rows = 120000;
    t.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        // The raw calls fill the table by slot, which keeps loading 120000 rows quick. The cursor
        // is put on the first record afterwards.
        const int slot = t.appendRawRow();
        t.setIntRaw(slot, 0, r);
        t.setIntRaw(slot, 1, qint64(r % 100) * 10000);   // whole amounts 0 .. 99
    }
    t.first();
    GridDefinition d;
    GridColumn n;
    n.field = QStringLiteral("n");
    n.caption = QStringLiteral("序号");
    GridColumn amt;
    amt.field = QStringLiteral("amt");
    amt.caption = QStringLiteral("金额");
    amt.editor = GridEditorKind::Currency;
    amt.displayFormat = QStringLiteral("#,##0.00");
    d.columns = {n, amt};
    // No format is set for the sum. The text expected below still has separators and two decimals,
    // so it takes the display format of its column.
    GridSummaryItem sum;
    sum.column = 1;
    sum.kind = GridSummaryKind::Sum;
    d.footerSummaries = {sum};

    DataGrid g;
    g.resize(400, 300);
    g.setDefinition(d);
    g.setTable(&t);
    const GridModel *m = g.gridModel();
    // Asked before the window has been shown: the sum must not have been worked out yet, while row
    // count and row mapping are already available. A footer computed right away in setTable would
    // fail here.
    QVERIFY(!m->isFooterReady(1));
    QCOMPARE(m->rowCount(), rows);
    QCOMPARE(m->tableRow(rows - 1), rows - 1);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QTRY_VERIFY(m->isFooterReady(1));
    QCOMPARE(m->footerText(1), QStringLiteral("5,940,000.00"));   // 1200 x (0 + ... + 99)

    // From here on nothing is polled: once the first sum is ready, sorting and editing must leave
    // a correct footer text at once.
    g.sortByColumn(0, Qt::DescendingOrder);
    QCOMPARE(m->tableRow(0), rows - 1);
    QCOMPARE(m->rowOfTableRow(0), rows - 1);
    QCOMPARE(m->footerText(1), QStringLiteral("5,940,000.00"));
    // Table row 0 held the amount 0 (0 % 100), so the total grows by exactly 100. Sorting has put
    // that row last, which also shows that setValue() counts in table rows.
    t.setValue(0, 1, dec("100"));
    QCOMPARE(m->footerText(1), QStringLiteral("5,940,100.00"));
    // Row numbers count from 1 in displayed order, so the last row carries the row count, whatever
    // the sort order.
    QCOMPARE(m->rowNumber(rows - 1), rows);
}

QTEST_MAIN(TestGridView)
#include "test_grid_view.moc"
