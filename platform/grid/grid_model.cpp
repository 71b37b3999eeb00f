/*
 * Presents a MemTable as a flat Qt table model with sorting, nested groups, summaries and row
 * checks. Work runs in stages: sort and group columns give m_order, the table rows in sequence;
 * runs of equal group values in it become m_groups; these and their expanded flags become
 * m_display, the rows a view sees. Without sorting or grouping the order is implicit and needs no
 * lists. The table announces resets and row changes in pairs of calls, before and after, which are
 * turned into Qt's begin and end calls, so the stages must be rebuilt between the two.
 */
#include "grid_model.h"

#include "grid_sort.h"

#include <QFont>
#include <QHash>
#include <algorithm>
#include <numeric>

namespace {

// How many of the rows first..last lie among the first `count` rows.
int rowsWithin(int count, int first, int last)
{
    // Both ends are cut to `count`, so a range partly or wholly past it is handled: with count 10,
    // rows 8 to 12 give 10 - 8 = 2, and rows 12 to 14 give 10 - 10 = 0.
    return std::max(0, std::min(last + 1, count) - std::min(first, count));
}

// Bool is left out on purpose of this test's one use, the default alignment: a boolean column is
// aligned left, not right like a number.
bool isNumericStorage(StorageKind k)
{
    return k == StorageKind::Int || k == StorageKind::Decimal || k == StorageKind::Float;
}

// Bool counts as an integer here, so in sameValue a cell holding true matches an item value of 1.
bool isIntegerType(int id)
{
    return id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt || id == QMetaType::ULongLong
        || id == QMetaType::Bool || id == QMetaType::Short || id == QMetaType::UShort;
}

// Tries the exact type first, then integers, then floating point, and parses the text of anything
// else. The result is empty when that text is not a number, which sends sameValue to its text
// comparison.
std::optional<Decimal> numberOf(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>();
    const int id = v.metaType().id();
    if (isIntegerType(id))
        return Decimal(v.toLongLong(), 0);
    if (id == QMetaType::Double || id == QMetaType::Float)
        return Decimal::fromDouble(v.toDouble(), 10);
    return Decimal::parse(v.toString());
}

// Numbers compared by value, everything else as text.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // Null equals null and nothing else, so a null cell does not match an item whose value is 0 or
    // an empty text.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const int ia = a.metaType().id(), ib = b.metaType().id();
    // Two integers are compared directly, which spares building two Decimals for the common case
    // of integer codes.
    if (isIntegerType(ia) && isIntegerType(ib))
        return a.toLongLong() == b.toLongLong();
    const auto na = numberOf(a), nb = numberOf(b);
    // Both sides must be numbers: the text "1" equals the integer 1, while "A1" against 1 falls
    // through to the comparison of texts.
    if (na && nb)
        return *na == *nb;
    return a.toString() == b.toString();
}

} // namespace

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent)
{
}

GridModel::~GridModel()
{
    // The table holds a pointer to this observer and would go on calling a destroyed object. After
    // tableDestroyed the pointer is null and there is nothing to leave.
    if (m_table)
        m_table->removeObserver(this);
}

// ------------------------------------------------------------------ setup

void GridModel::setTable(MemTable *table)
{
    // Swaps the table inside one model reset while columns, sort keys and group columns stay in
    // force. Column numbers, summary computers and ranks all belong to the old table, so they are
    // renewed before rebuildOrder, which reads them.
    beginResetModel();
    if (m_table)
        m_table->removeObserver(this);
    // The table is watched, not owned: the model registers with it and signs off but does not
    // delete it.
    m_table = table;
    if (m_table)
        m_table->addObserver(this);
    resetChecks(m_table ? m_table->recordCount() : 0);
    resolveColumns();
    rebuildComputers();
    dropRankCache();
    rebuildOrder();
    endResetModel();
    emit checksChanged();
    emit summariesChanged();
}

// Replaces the column list. Sort keys, group columns and summary items refer to columns by index
// and would point at the wrong ones, so they are cleared; a caller sets them again after this
// call. The rank cache can stay, since it is keyed by table column and the table is unchanged.
void GridModel::setColumns(std::vector<GridColumn> columns)
{
    beginResetModel();
    m_cols = std::move(columns);
    m_sort.clear();
    m_groupCols.clear();
    m_footerItems.clear();
    m_groupItems.clear();
    resolveColumns();
    rebuildComputers();
    rebuildOrder();
    endResetModel();
    emit summariesChanged();
    emit groupingChanged();
}

// Fills two lists parallel to m_cols: the table column behind each grid column and its parsed
// display format. A column keeps -1 when there is no table or its field name is empty, and the
// readers take a negative number as "no data".
void GridModel::resolveColumns()
{
    m_tableCol.assign(m_cols.size(), -1);
    m_pictures.clear();
    m_pictures.reserve(m_cols.size());
    for (size_t c = 0; c < m_cols.size(); ++c) {
        if (m_table && !m_cols[c].field.isEmpty())
            m_tableCol[c] = m_table->findColumn(m_cols[c].field);
        m_pictures.emplace_back(m_cols[c].displayFormat);
    }
}

// To be run again whenever the table, the item lists or the column list is replaced. It makes the
// computers only; the cached values stay stale until computeSummaries runs.
void GridModel::rebuildComputers()
{
    m_footerComp = SummaryComputer(m_table, m_footerItems, m_cols);
    m_groupComp = SummaryComputer(m_table, m_groupItems, m_cols);
}

// Field names match without regard to case, and the first column wins when two share a field.
// Gives -1 when none matches.
int GridModel::columnOfField(QStringView field) const
{
    for (size_t c = 0; c < m_cols.size(); ++c)
        if (QStringView(m_cols[c].field).compare(field, Qt::CaseInsensitive) == 0)
            return int(c);
    return -1;
}

// An index out of range and a column without table data both give -1, so callers need a single
// test.
int GridModel::tableColumnOf(int gridColumn) const
{
    if (gridColumn < 0 || gridColumn >= int(m_tableCol.size()))
        return -1;
    return m_tableCol[size_t(gridColumn)];
}

// A width under 8 is raised to 8, so a column cannot shrink to nothing. An index out of range is
// ignored, and no signal is sent.
void GridModel::setColumnWidth(int column, int width)
{
    if (column >= 0 && column < int(m_cols.size()))
        m_cols[size_t(column)].width = std::max(8, width);
}

void GridModel::setSummaries(std::vector<GridSummaryItem> footer, std::vector<GridSummaryItem> group)
{
    // Must be read before the lists are replaced: the group items decide whether groups have
    // footer rows at all.
    const bool footerRowsBefore = hasFooterGroupItems();
    m_footerItems = std::move(footer);
    m_groupItems = std::move(group);
    rebuildComputers();
    // Gaining or losing the footer items can change the number of display rows, which needs a
    // model reset. Otherwise the rows stay and a repaint of the cells is enough.
    if (isGrouped() && footerRowsBefore != hasFooterGroupItems()) {
        beginResetModel();
        computeSummaries();
        rebuildDisplay();
        endResetModel();
    } else {
        computeSummaries();
        if (displayCount() > 0)
            emit dataChanged(index(0, 0), index(displayCount() - 1, columnCount() - 1));
    }
    emit summariesChanged();
}

// ------------------------------------------------------------------ order

const ColumnRanks &GridModel::ranksOf(int tableColumn)
{
    // Ranks are made once per table column and kept until the column's data or the row numbering
    // changes. The search is linear, as the list holds just the columns used for sorting or
    // grouping.
    for (auto &entry : m_rankCache)
        if (entry.first == tableColumn)
            return *entry.second;
    // The ranks live behind a shared pointer, so a reference given out stays valid when the cache
    // list grows. rebuildOrder relies on this while it gathers the ranks of several group columns.
    auto r = std::make_shared<ColumnRanks>(rankColumn(*m_table, tableColumn));
    m_rankCache.emplace_back(tableColumn, r);
    return *r;
}

std::optional<Qt::SortOrder> GridModel::sortOrderOf(int column) const
{
    for (const SortKey &k : m_sort)
        if (k.column == column)
            return k.order;
    return std::nullopt;
}

// Rebuilds everything that depends on the row order, from the sort itself to the display rows. It
// sends no signals: the caller must have opened a model reset or a layout change around it.
void GridModel::rebuildOrder()
{
    const int n = m_table ? m_table->recordCount() : 0;

    struct Key {
        int tableColumn;
        bool descending;
    };
    // Keys go from most to least significant. Group columns come first, whatever the sort keys
    // say, because the rows of one group must lie together for rebuildGroups to find it as one
    // run.
    std::vector<Key> keys;
    std::vector<const ColumnRanks *> groupRanks;
    for (int g : m_groupCols) {
        // A group column that is also a sort key takes its direction from there, and is ascending
        // otherwise. The loop below then skips that sort key, as its column is already in the
        // list.
        const auto ord = sortOrderOf(g);
        keys.push_back({tableColumnOf(g), ord && *ord == Qt::DescendingOrder});
    }
    for (const SortKey &k : m_sort)
        if (std::find(m_groupCols.begin(), m_groupCols.end(), k.column) == m_groupCols.end())
            keys.push_back({tableColumnOf(k.column), k.order == Qt::DescendingOrder});
    const bool sorted = std::any_of(keys.begin(), keys.end(), [](const Key &k) { return k.tableColumn >= 0; });
    // The implicit order holds just when no key has table data and no group column is set.
    // Grouping needs a written-out m_order even without a usable key, since the group code indexes
    // it directly.
    m_identityOrder = !sorted && m_groupCols.empty();
    m_identityRows = n;
    // The swap with an empty vector gives the memory back, which clear() would not do.
    if (m_identityOrder)
        std::vector<int>().swap(m_order);
    else
        fillIdentityOrder();
    if (n > 0 && sorted) {
        // least significant key first: each counting pass is stable
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            if (it->tableColumn >= 0)
                stableSortByRanks(m_order, ranksOf(it->tableColumn), it->descending);
    }
    // A group column without table data gets a null entry, so the list stays parallel to
    // m_groupCols. rebuildGroups then sees one equal value for the whole level.
    if (n > 0)
        for (int g : m_groupCols) {
            const int tc = tableColumnOf(g);
            groupRanks.push_back(tc >= 0 ? &ranksOf(tc) : nullptr);
        }
    // The sequence matters: groups are cut from the order, summaries run over the ranges of the
    // groups, and the display rows are laid out from the groups.
    rebuildPositions();
    rebuildGroups(groupRanks);
    computeSummaries();
    rebuildDisplay();
}

// Writes the implicit order out as a real list before an edit that would break it. The flag is
// cleared before rebuildPositions, which otherwise would drop the positions instead of filling
// them.
void GridModel::makeOrderExplicit()
{
    if (!m_identityOrder)
        return;
    fillIdentityOrder();
    m_identityOrder = false;
    rebuildPositions();
}

const std::vector<int> &GridModel::orderedTableRows() const
{
    // While the order is implicit, m_order is only a cache filled on first request. A size other
    // than the row count marks it as not filled yet.
    if (m_identityOrder && int(m_order.size()) != m_identityRows)
        fillIdentityOrder();
    return m_order;
}

void GridModel::fillIdentityOrder() const
{
    m_order.resize(size_t(m_identityRows));
    std::iota(m_order.begin(), m_order.end(), 0);
}

// Makes m_posOfRow the inverse of m_order: the order {2, 0, 1} gives the positions {1, 2, 0}. This
// needs m_order to hold each table row exactly once. The implicit order needs no list, as row and
// position are the same.
void GridModel::rebuildPositions()
{
    if (m_identityOrder) {
        std::vector<int>().swap(m_posOfRow);
        return;
    }
    m_posOfRow.assign(m_order.size(), 0);
    for (int p = 0; p < int(m_order.size()); ++p)
        m_posOfRow[size_t(m_order[size_t(p)])] = p;
}

// Cuts the order into nested groups in one pass. They are stored parent first, and subtreeEnd is
// the index after the last descendant. Rows (A,x), (A,y), (B,x) give 0 = A, 1 = x, 2 = y, 3 = B, 4
// = x; group 0 then covers positions 0 to 1 with subtreeEnd 3.
void GridModel::rebuildGroups(const std::vector<const ColumnRanks *> &ranks)
{
    m_groups.clear();
    m_leafGroupOfPos.clear();
    const int G = int(m_groupCols.size());
    const int n = orderCount();
    if (G == 0 || n == 0)
        return;
    m_leafGroupOfPos.assign(size_t(n), -1);
    // The group now open on each level, or -1 before the first row opens them.
    std::vector<int> open(size_t(G), -1);
    auto rankAt = [&](int level, int row) -> quint32 {
        const ColumnRanks *r = ranks[size_t(level)];
        return r ? r->rank[size_t(row)] : 0;
    };
    for (int pos = 0; pos < n; ++pos) {
        const int row = m_order[size_t(pos)];
        // L is the outermost level whose value differs from the row before; G means no level
        // differs and the row joins the open groups.
        int L = G;
        if (pos == 0) {
            L = 0;
        } else {
            const int prev = m_order[size_t(pos - 1)];
            // Equal ranks stand for equal values, so integers are compared here and no cell is
            // read. The outermost difference decides: under a new outer value the inner groups
            // start afresh, even when the inner value repeats.
            for (int l = 0; l < G; ++l)
                if (rankAt(l, row) != rankAt(l, prev)) {
                    L = l;
                    break;
                }
        }
        if (L < G) {
            // Groups are closed before new ones are added, so the present size of m_groups is the
            // end of each closed subtree.
            for (int l = G - 1; l >= L; --l) {
                const int g = open[size_t(l)];
                if (g >= 0) {
                    m_groups[size_t(g)].end = pos;
                    m_groups[size_t(g)].subtreeEnd = int(m_groups.size());
                }
            }
            // Outer levels are opened first, so open[l - 1] already names the new parent when the
            // inner group is made.
            for (int l = L; l < G; ++l) {
                GroupInfo gi;
                gi.level = l;
                gi.parent = l > 0 ? open[size_t(l - 1)] : -1;
                gi.begin = pos;
                gi.expanded = m_expandDefault;
                open[size_t(l)] = int(m_groups.size());
                m_groups.push_back(gi);
            }
        }
        m_leafGroupOfPos[size_t(pos)] = open[size_t(G - 1)];
    }
    // The groups still open after the last row end at n. The early return for an empty table
    // guarantees that each level has an open group here.
    for (int l = G - 1; l >= 0; --l) {
        GroupInfo &g = m_groups[size_t(open[size_t(l)])];
        g.end = n;
        g.subtreeEnd = int(m_groups.size());
    }
}

bool GridModel::hasFooterGroupItems() const
{
    for (const GridSummaryItem &it : m_groupItems)
        if (it.position == GridSummaryPosition::Footer)
            return true;
    return false;
}

// A footer row needs both a visible mode and at least one group item placed in the footer. In the
// mode that is neither Hidden nor Always it shows only while its group is expanded.
bool GridModel::footerVisibleFor(const GroupInfo &g) const
{
    if (m_footerMode == GroupFooterMode::Hidden || !hasFooterGroupItems())
        return false;
    return m_footerMode == GroupFooterMode::Always || g.expanded;
}

// Lays out the rows a view sees from the groups and their expanded flags. It needs no new sort and
// keeps group numbers, so expanding and collapsing call it alone.
void GridModel::rebuildDisplay()
{
    m_display.clear();
    // Without groups the display row is the position in the order, so both lists are dropped and
    // their memory is released.
    if (m_groups.empty()) {
        std::vector<DisplayRow>().swap(m_display);
        std::vector<int>().swap(m_displayOfRow);
        return;
    }
    const int tableRows = m_table ? m_table->recordCount() : 0;
    // -1 marks a table row hidden in a collapsed group; the rows laid out below overwrite it.
    m_displayOfRow.assign(size_t(tableRows), -1);
    int number = 0;
    // Room for the largest case, where each group adds a heading and a footer to the data rows.
    m_display.reserve(m_order.size() + m_groups.size() * 2);
    const int G = int(m_groupCols.size());
    std::function<void(int)> emitGroup = [&](int g) {
        const GroupInfo &gi = m_groups[size_t(g)];
        // Only data rows are numbered: "序号" counts records, not group headings.
        m_display.push_back({g, 0, quint8(RowKind::Group), quint8(gi.level)});
        if (gi.expanded) {
            if (gi.level < G - 1) {
                // Jumping to subtreeEnd visits the direct children and passes over their
                // descendants, which the recursion handles.
                for (int c = g + 1; c < gi.subtreeEnd; c = m_groups[size_t(c)].subtreeEnd)
                    emitGroup(c);
            } else {
                for (int p = gi.begin; p < gi.end; ++p) {
                    const int row = m_order[size_t(p)];
                    // The display row is noted before the push, while the list size is still the
                    // index the new entry will get. Rows of collapsed groups are not reached and
                    // take no number, so the numbers shown run without gaps.
                    m_displayOfRow[size_t(row)] = int(m_display.size());
                    m_display.push_back({row, ++number, quint8(RowKind::Data), quint8(gi.level + 1)});
                }
            }
        }
        // Stands outside the expanded test, so a collapsed group still gets its footer row in the
        // mode Always.
        if (footerVisibleFor(gi))
            m_display.push_back({g, 0, quint8(RowKind::GroupFooter), quint8(gi.level)});
    };
    for (int g = 0; g < int(m_groups.size()); g = m_groups[size_t(g)].subtreeEnd)
        emitGroup(g);
}

// Marks the footer values as not computed; footerCell does the work on first request. A change
// that touches many items thus costs nothing until a footer is drawn.
void GridModel::computeFooter()
{
    m_footerValues.assign(size_t(m_footerComp.itemCount()), SummaryCell());
    m_footerReady.assign(size_t(m_footerComp.itemCount()), 0);
}

// Computes a value once and keeps it until its ready flag is cleared. The item must lie within the
// lists; footerText checks this before it calls.
const SummaryCell &GridModel::footerCell(int item) const
{
    SummaryCell &cell = m_footerValues[size_t(item)];
    if (!m_footerReady[size_t(item)]) {
        // A null order tells the computer to take the rows in table order, so the implicit order
        // need not be written out.
        m_footerComp.computeOne(item, m_identityOrder ? nullptr : m_order.data(), size_t(orderCount()), cell);
        m_footerReady[size_t(item)] = 1;
    }
    return cell;
}

void GridModel::computeSummaries()
{
    computeFooter();
    const int items = m_groupComp.itemCount();
    // One flat list, with the cells of a group side by side: item i of group g lies at g * items +
    // i. groupCell and cellChanged use the same formula.
    m_groupValues.assign(m_groups.size() * size_t(items), SummaryCell());
    if (items == 0)
        return;
    // Texts are made when a group row is shown: a list grouped by a key of
    // its own has as many groups as rows. Groups are summed on a few threads
    // (each reads the table only and writes its own cells): over a million
    // rows in group order the time goes in waiting on memory.
    size_t rows = 0;
    for (const GroupInfo &gi : m_groups)
        rows += size_t(gi.end - gi.begin);
    const SummaryComputer &comp = m_groupComp;
    const int *order = m_order.data();
    SummaryCell *out = m_groupValues.data();
    const GroupInfo *groups = m_groups.data();
    forEachOnThreads(m_groups.size() * size_t(items), rows * size_t(items), [&](size_t task) {
        // A task number is taken apart into group and item: with 3 items, task 7 is item 1 of
        // group 2. No two tasks share an output cell, so the threads need no lock.
        const size_t g = task / size_t(items);
        const int item = int(task % size_t(items));
        const GroupInfo &gi = groups[g];
        comp.computeOne(item, order + gi.begin, size_t(gi.end - gi.begin), out[task], false);
    });
}

// Rebuilds the order for new sort keys as a layout change instead of a reset, so a view can keep
// its selection and current cell. Group numbers and display rows become invalid in rebuildOrder,
// so what must survive is saved first by value or by table row.
void GridModel::relayout()
{
    // Remember collapsed groups by their first row's group values, persistent
    // indexes by what they point at.
    QSet<QString> collapsed;
    auto groupKey = [this](int g) {
        const GroupInfo &gi = m_groups[size_t(g)];
        const int row = m_order[size_t(gi.begin)];
        QString key;
        for (int l = 0; l <= gi.level; ++l) {
            const int tc = tableColumnOf(m_groupCols[size_t(l)]);
            // The separator keeps the values of different levels apart: "ab" and "c" must not give
            // the same key as "a" and "bc".
            key += (tc >= 0 ? m_table->text(row, tc) : QString()) + QChar(0x1f);
        }
        return key;
    };
    for (int g = 0; g < int(m_groups.size()); ++g)
        if (!m_groups[size_t(g)].expanded)
            collapsed.insert(groupKey(g));

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read only after the signal above, because a view or proxy may create persistent indexes in
    // answer to it.
    const QModelIndexList persistent = persistentIndexList();
    struct Target {
        RowKind kind;
        int tableRow;
        QString groupKey;
        int column;
    };
    std::vector<Target> targets;
    targets.reserve(size_t(persistent.size()));
    for (const QModelIndex &i : persistent) {
        // Data rows are remembered by table row, which sorting does not change. Headings need the
        // value key, since a new direction can renumber the groups.
        const DisplayRow d = displayAt(i.row());
        Target t{RowKind(d.kind), -1, QString(), i.column()};
        if (t.kind == RowKind::Data)
            t.tableRow = d.ref;
        else
            t.groupKey = groupKey(d.ref);
        targets.push_back(std::move(t));
    }

    rebuildOrder();
    // rebuildGroups gave the groups the default state, so the collapsed ones are marked again and
    // the display is laid out a second time.
    if (!collapsed.isEmpty()) {
        for (int g = 0; g < int(m_groups.size()); ++g)
            if (collapsed.contains(groupKey(g)))
                m_groups[size_t(g)].expanded = false;
        rebuildDisplay();
    }
    QHash<QString, int> groupRows;
    if (isGrouped())
        for (int r = 0; r < int(m_display.size()); ++r)
            if (m_display[size_t(r)].kind == quint8(RowKind::Group))
                groupRows.insert(groupKey(m_display[size_t(r)].ref), r);

    QModelIndexList to;
    to.reserve(persistent.size());
    for (const Target &t : targets) {
        // Stays -1 for a row hidden in a collapsed group and for a group footer; their persistent
        // indexes become invalid.
        int row = -1;
        if (t.kind == RowKind::Data)
            row = displayOfTableRow(t.tableRow);
        else if (t.kind == RowKind::Group)
            row = groupRows.value(t.groupKey, -1);
        to.append(row >= 0 ? index(row, t.column) : QModelIndex());
    }
    // The persistent indexes must be moved before layoutChanged, as views read them in answer to
    // that signal.
    changePersistentIndexList(persistent, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit summariesChanged();
}

// ------------------------------------------------------------------ sorting and grouping

void GridModel::sort(int column, Qt::SortOrder order)
{
    // A column out of range, such as the -1 Qt uses for "no sorting", brings back the table's own
    // order.
    if (column < 0 || column >= int(m_cols.size())) {
        clearSort();
        return;
    }
    m_sort = {SortKey{column, order}};
    relayout();
}

void GridModel::setSortKeys(std::vector<SortKey> keys)
{
    // Keys of unknown columns are dropped; the rest keep their order, with the first as the most
    // significant.
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [&](const SortKey &k) { return k.column < 0 || k.column >= int(m_cols.size()); }),
               keys.end());
    m_sort = std::move(keys);
    relayout();
}

void GridModel::clearSort()
{
    if (m_sort.empty())
        return;
    m_sort.clear();
    relayout();
}

void GridModel::setGroupColumns(std::vector<int> columns)
{
    columns.erase(std::remove_if(columns.begin(), columns.end(),
                                 [&](int c) { return c < 0 || c >= int(m_cols.size()); }),
                  columns.end());
    // Display rows store the level in one byte, and data rows take the level after the innermost
    // group. With 250 columns the highest level is 250, which still fits under 255.
    if (columns.size() > 250)
        columns.resize(250);
    beginResetModel();
    m_groupCols = std::move(columns);
    rebuildOrder();
    endResetModel();
    emit groupingChanged();
    emit summariesChanged();
}

void GridModel::setGroupFooterMode(GroupFooterMode mode)
{
    if (mode == m_footerMode)
        return;
    // The mode changes only which footer rows are shown, so order, groups and summaries stay as
    // they are.
    beginResetModel();
    m_footerMode = mode;
    rebuildDisplay();
    endResetModel();
}

int GridModel::displayRowOfGroup(int group) const
{
    // Gives -1 when the group's heading is itself hidden in a collapsed parent. The search runs
    // through the display rows, so avoid calling it for many groups in a row.
    for (int r = 0; r < int(m_display.size()); ++r)
        if (m_display[size_t(r)].kind == quint8(RowKind::Group) && m_display[size_t(r)].ref == group)
            return r;
    return -1;
}

// Opens or closes one group with a plain insert or removal, which leaves scroll position and
// selection to the view. Inner groups keep their own flags, so they come back as they were when
// the outer group opens again.
void GridModel::setExpanded(int row, bool expanded)
{
    if (row < 0 || row >= displayCount() || rowKind(row) != RowKind::Group)
        return;
    const int g = m_display[size_t(row)].ref;
    if (m_groups[size_t(g)].expanded == expanded)
        return;
    // Only the rows under the group change: one block right after its row.
    const int oldSize = int(m_display.size());
    // The new layout is built first because its size gives the number of rows to announce.
    std::vector<DisplayRow> oldDisplay = m_display;
    std::vector<int> oldOfRow = m_displayOfRow;
    m_groups[size_t(g)].expanded = expanded;
    rebuildDisplay();
    const int newSize = int(m_display.size());
    std::vector<DisplayRow> newDisplay;
    std::vector<int> newOfRow;
    // The new lists are set aside and the old ones put back, as Qt expects the old row count until
    // the begin call has returned. The new ones go in between the begin and end calls.
    newDisplay.swap(m_display);
    newOfRow.swap(m_displayOfRow);
    m_display.swap(oldDisplay);
    m_displayOfRow.swap(oldOfRow);
    if (newSize < oldSize) {
        // Closing row 3 while the list goes from 20 to 15 rows announces rows 4 to 8, which is
        // five rows. A footer that vanishes with its group directly follows that block, so it is
        // part of the range.
        beginRemoveRows(QModelIndex(), row + 1, row + oldSize - newSize);
        m_display.swap(newDisplay);
        m_displayOfRow.swap(newOfRow);
        endRemoveRows();
    } else if (newSize > oldSize) {
        beginInsertRows(QModelIndex(), row + 1, row + newSize - oldSize);
        m_display.swap(newDisplay);
        m_displayOfRow.swap(newOfRow);
        endInsertRows();
    } else {
        m_display.swap(newDisplay);
        m_displayOfRow.swap(newOfRow);
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {ExpandedRole});
    // The data rows further down get new numbers, so the row header below the group must be
    // redrawn.
    if (newSize > row + 1)
        emit headerDataChanged(Qt::Vertical, row + 1, newSize - 1);
}

bool GridModel::isExpanded(int row) const
{
    if (row < 0 || row >= displayCount() || rowKind(row) != RowKind::Group)
        return false;
    return m_groups[size_t(m_display[size_t(row)].ref)].expanded;
}

void GridModel::expandAll()
{
    // One reset replaces what would be a separate insert for each group.
    beginResetModel();
    for (GroupInfo &g : m_groups)
        g.expanded = true;
    rebuildDisplay();
    endResetModel();
}

void GridModel::collapseAll()
{
    beginResetModel();
    for (GroupInfo &g : m_groups)
        g.expanded = false;
    rebuildDisplay();
    endResetModel();
}

// Opens the groups around a table row until the row is displayed. Nothing happens without
// grouping, for a row out of range or for one already shown.
void GridModel::revealTableRow(int tableRow)
{
    if (!isGrouped() || tableRow < 0 || tableRow >= orderCount())
        return;
    if (m_displayOfRow[size_t(tableRow)] >= 0)
        return;
    // expand from the outermost group inwards, each one its own insert
    std::vector<int> chain;
    // Walks from the innermost group to the outermost through the parents, whose parent is -1. The
    // list is used backwards, because the heading of an inner group has no display row until its
    // parents are open.
    for (int g = m_leafGroupOfPos[size_t(positionOf(tableRow))]; g >= 0; g = m_groups[size_t(g)].parent)
        chain.push_back(g);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (m_groups[size_t(*it)].expanded)
            continue;
        // The display row is looked up anew each time, since the step before moved the rows. The
        // group numbers in the chain stay valid, as expanding does not rebuild m_groups.
        setExpanded(displayRowOfGroup(*it), true);
    }
}

// ------------------------------------------------------------------ rows

int GridModel::tableRow(int row) const
{
    // Headings, footers and rows out of range give -1, so callers can use this as the test for a
    // data row.
    if (row < 0 || row >= displayCount())
        return -1;
    const DisplayRow d = displayAt(row);
    return d.kind == quint8(RowKind::Data) ? d.ref : -1;
}

// The reverse of tableRow, with -1 for a row hidden in a collapsed group. Without groups the
// position in the order is already the display row.
int GridModel::displayOfTableRow(int tableRow) const
{
    if (m_groups.empty())
        return tableRow >= 0 && tableRow < orderCount() ? positionOf(tableRow) : -1;
    return tableRow >= 0 && tableRow < int(m_displayOfRow.size()) ? m_displayOfRow[size_t(tableRow)] : -1;
}

int GridModel::rowOfTableRow(int tableRow) const
{
    return displayOfTableRow(tableRow);
}

// Headings and footers both name their group; data rows give -1.
int GridModel::groupOfRow(int row) const
{
    if (row < 0 || row >= displayCount())
        return -1;
    const DisplayRow d = displayAt(row);
    return d.kind == quint8(RowKind::Data) ? -1 : d.ref;
}

QString GridModel::groupCaption(int group) const
{
    const int level = m_groups[size_t(group)].level;
    const int col = m_groupCols[size_t(level)];
    return m_cols[size_t(col)].caption;
}

QString GridModel::groupValueText(int group) const
{
    const GroupInfo &gi = m_groups[size_t(group)];
    const int col = m_groupCols[size_t(gi.level)];
    const int tc = tableColumnOf(col);
    if (tc < 0 || gi.begin >= gi.end)
        return QString();
    // The first row speaks for the whole group, since its rows have equal values in this column.
    return formatValue(col, m_table->value(m_order[size_t(gi.begin)], tc));
}

QString GridModel::groupText(int row) const
{
    const int g = groupOfRow(row);
    if (g < 0)
        return QString();
    const GroupInfo &gi = m_groups[size_t(g)];
    QString value = groupValueText(g);
    if (value.isEmpty())
        value = QStringLiteral("（空）");
    // A group of 12 rows with the value "A" under the caption "部门" reads "部门：A  (12)". The count
    // is the length of the group's range, so rows of collapsed inner groups are included.
    return groupCaption(g) + QStringLiteral("：") + value + QStringLiteral("  (") + QString::number(gi.end - gi.begin)
        + QLatin1Char(')');
}

// ------------------------------------------------------------------ cells

QString GridModel::valueText(const QVariant &v)
{
    // Null gives an empty text, and a boolean gives 1 or 0 instead of Qt's "true" and "false".
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toPlainString();
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return MemTable::displayText(FieldType::WideString, v);
}

// The first matching item wins. The pointer leads into m_cols and is valid only until the columns
// are replaced.
const ImageComboItem *GridModel::imageItemFor(int column, const QVariant &v) const
{
    for (const ImageComboItem &it : m_cols[size_t(column)].imageItems)
        if (sameValue(it.value, v))
            return &it;
    return nullptr;
}

QString GridModel::formatValue(int column, const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return QString();
    const GridColumn &c = m_cols[size_t(column)];
    const NumberPicture &pic = m_pictures[size_t(column)];
    switch (c.editor) {
    // These kinds have no text. A check box shows its state through the check state role in
    // data().
    case GridEditorKind::CheckBox:
    case GridEditorKind::Image:
        return QString();
    case GridEditorKind::ImageCombo: {
        // A value without an item shows its raw text, so an unknown code stays visible. With
        // descriptions turned off a known code gives no text and leaves the cell to its icon.
        if (const ImageComboItem *it = imageItemFor(column, v))
            return c.showDescription ? it->text : QString();
        return valueText(v);
    }
    case GridEditorKind::Date:
        // The time of day is dropped; other types show their usual text.
        if (v.metaType().id() == QMetaType::QDateTime)
            return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        return valueText(v);
    case GridEditorKind::Progress:
        return valueText(v) + QLatin1Char('%');
    // Numbers of each storage type follow one rule: a display format wins, and without one the
    // column's count of decimals applies.
    case GridEditorKind::Currency:
    case GridEditorKind::Calc: {
        const QMetaType mt = v.metaType();
        if (mt == QMetaType::fromType<Decimal>()) {
            const Decimal d = v.value<Decimal>();
            return !pic.isEmpty() ? pic.format(d) : formatPlainNumber(d, c.decimals);
        }
        if (mt.id() == QMetaType::Double || mt.id() == QMetaType::Float)
            return !pic.isEmpty() ? pic.format(v.toDouble()) : formatPlainNumber(v.toDouble(), c.decimals);
        bool ok = false;
        const qlonglong i = v.toLongLong(&ok);
        // A text skips this integer branch even if it reads as a whole number, and goes to the
        // decimal parser below. Text that is not a number is then shown unchanged.
        if (ok && mt.id() != QMetaType::QString)
            return !pic.isEmpty() ? pic.format(qint64(i)) : formatPlainNumber(Decimal(i, 0), c.decimals);
        if (auto d = Decimal::parse(v.toString()))
            return !pic.isEmpty() ? pic.format(*d) : formatPlainNumber(*d, c.decimals);
        return v.toString();
    }
    default:
        return valueText(v);
    }
}

QString GridModel::displayText(int row, int column) const
{
    if (row < 0 || row >= displayCount() || column < 0 || column >= int(m_cols.size()))
        return QString();
    const DisplayRow d = displayAt(row);
    // In column 0 the heading text takes the place of a summary; the other columns of a heading,
    // and footer rows, show summaries.
    if (d.kind != quint8(RowKind::Data))
        return d.kind == quint8(RowKind::Group) && column == 0 ? groupText(row) : groupSummaryText(row, column);
    const int tc = m_tableCol[size_t(column)];
    if (tc < 0)
        return QString();
    // The raw readers take a storage slot, not a row number, so the row is translated first.
    const int slot = m_table->slotOfRow(d.ref);
    if (m_table->rawIsNull(slot, tc))
        return QString();
    const GridColumn &c = m_cols[size_t(column)];
    const StorageKind sk = storageOf(m_table->column(tc).type);
    // fast paths without a QVariant
    if (sk == StorageKind::Text && (c.editor == GridEditorKind::Text || c.editor == GridEditorKind::Memo
                                    || c.editor == GridEditorKind::Popup || c.editor == GridEditorKind::Combo))
        return m_table->rawText(slot, tc);
    if (sk == StorageKind::Decimal && (c.editor == GridEditorKind::Currency || c.editor == GridEditorKind::Calc)) {
        // The raw integer and the column's scale make up the number: 12345 with scale 2 is 123.45.
        const Decimal v(m_table->rawInt(slot, tc), m_table->column(tc).decimalScale());
        const NumberPicture &pic = m_pictures[size_t(column)];
        return !pic.isEmpty() ? pic.format(v) : formatPlainNumber(v, c.decimals);
    }
    if (sk == StorageKind::Int && c.editor == GridEditorKind::Text)
        return QString::number(m_table->rawInt(slot, tc));
    // Whatever the shortcuts above do not cover takes the general way. A shortcut must give the
    // same text as formatValue for its editor and storage kind.
    return formatValue(column, m_table->value(d.ref, tc));
}

QVariant GridModel::cellValue(int row, int column) const
{
    const int tr = tableRow(row);
    const int tc = tableColumnOf(column);
    // A heading, a footer or a column without table data gives an invalid value, so m_table is not
    // touched without a real cell behind it.
    if (tr < 0 || tc < 0)
        return QVariant();
    return m_table->value(tr, tc);
}

std::optional<CellStyle> GridModel::cellStyle(int row, int column) const
{
    if (!m_styleHook)
        return std::nullopt;
    // Styles apply to data rows only. The hook gets the table row, not the display row, so its
    // answer does not depend on sorting.
    const int tr = tableRow(row);
    if (tr < 0 || column < 0 || column >= int(m_cols.size()))
        return std::nullopt;
    const int tc = m_tableCol[size_t(column)];
    return m_styleHook(tr, m_cols[size_t(column)].field, tc >= 0 ? m_table->value(tr, tc) : QVariant());
}

void GridModel::setCellStyleHook(CellStyleHook hook)
{
    m_styleHook = std::move(hook);
    // A new hook can restyle any cell, so the whole grid is announced, limited to the three roles
    // that styles feed.
    if (displayCount() > 0)
        emit dataChanged(index(0, 0), index(displayCount() - 1, columnCount() - 1),
                         {Qt::ForegroundRole, Qt::BackgroundRole, Qt::FontRole});
}

// ------------------------------------------------------------------ summaries

bool GridModel::isFooterReady(int column) const
{
    // A column counts as ready when no item of it still waits to be computed, so a column without
    // items is ready. Asking does not start a computation.
    for (int i = 0; i < int(m_footerItems.size()) && i < int(m_footerReady.size()); ++i)
        if (m_footerItems[size_t(i)].column == column && !m_footerReady[size_t(i)])
            return false;
    return true;
}

QString GridModel::footerText(int column) const
{
    QString out;
    for (int i = 0; i < int(m_footerItems.size()); ++i) {
        if (m_footerItems[size_t(i)].column != column || i >= int(m_footerValues.size()))
            continue;
        // This call computes the value if it is still missing. Several items in one column are
        // joined with spaces, in the order of the items.
        const QString &t = footerCell(i).text;
        if (t.isEmpty())
            continue;
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += t;
    }
    return out;
}

const SummaryCell &GridModel::groupCell(int group, int item) const
{
    return m_groupValues[size_t(group) * size_t(m_groupComp.itemCount()) + size_t(item)];
}

QString GridModel::groupSummaryText(int row, int column) const
{
    if (row < 0 || row >= displayCount())
        return QString();
    const DisplayRow d = displayAt(row);
    if (d.kind == quint8(RowKind::Data))
        return QString();
    // Heading rows show the items placed at the group and footer rows those placed in the footer,
    // so an item appears on one of the two kinds of row.
    const GridSummaryPosition want = d.kind == quint8(RowKind::Group) ? GridSummaryPosition::Group : GridSummaryPosition::Footer;
    QString out;
    for (int i = 0; i < int(m_groupItems.size()); ++i) {
        const GridSummaryItem &it = m_groupItems[size_t(i)];
        if (it.column != column || it.position != want)
            continue;
        // Only the value was stored by computeSummaries; its text is made here, for the groups
        // that are really shown.
        const QString t = m_groupComp.textOf(i, groupCell(d.ref, i).value);
        if (t.isEmpty())
            continue;
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += t;
    }
    return out;
}

// ------------------------------------------------------------------ checks

bool GridModel::isChecked(int tableRow) const
{
    // Marks are kept by table row, so sorting and grouping do not move them. An empty list means
    // that nothing is checked.
    return tableRow >= 0 && tableRow < int(m_checked.size()) && m_checked[size_t(tableRow)];
}

// Forgets the marks and frees the list. The row count is kept apart in m_checkRows, because the
// list may be empty while the table has rows.
void GridModel::resetChecks(int rows)
{
    std::vector<quint8>().swap(m_checked);
    m_checkRows = rows;
    m_checkedCount = 0;
}

void GridModel::setChecked(int tableRow, bool on)
{
    // Returning when nothing changes keeps m_checkedCount exact: it must go up or down once per
    // real change.
    if (tableRow < 0 || tableRow >= m_checkRows || isChecked(tableRow) == on)
        return;
    // The list is made on the first mark, so a grid whose checks are not used pays nothing for it.
    if (m_checked.empty())
        m_checked.assign(size_t(m_checkRows), 0);
    m_checked[size_t(tableRow)] = on ? 1 : 0;
    m_checkedCount += on ? 1 : -1;
    // A row in a collapsed group has no header cell to redraw, but checksChanged is still sent for
    // it.
    const int r = rowOfTableRow(tableRow);
    if (r >= 0)
        emit headerDataChanged(Qt::Vertical, r, r);
    emit checksChanged();
}

void GridModel::setAllChecked(bool on)
{
    // Takes in all table rows, also those hidden in collapsed groups.
    if (on)
        m_checked.assign(size_t(m_checkRows), 1);
    else
        std::fill(m_checked.begin(), m_checked.end(), 0);
    m_checkedCount = on ? m_checkRows : 0;
    if (displayCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, displayCount() - 1);
    emit checksChanged();
}

Qt::CheckState GridModel::allCheckedState() const
{
    // An empty table counts as unchecked; without this test 0 == 0 below would report it as
    // checked.
    if (m_checkedCount == 0 || m_checkRows == 0)
        return Qt::Unchecked;
    return m_checkedCount == m_checkRows ? Qt::Checked : Qt::PartiallyChecked;
}

std::vector<int> GridModel::checkedTableRows() const
{
    std::vector<int> out;
    // Also guards the loop below, which indexes m_checked without a test: the list may be empty
    // when nothing is checked.
    if (m_checkedCount == 0)
        return out;
    out.reserve(size_t(m_checkedCount));
    // The result follows the sort order, not the table's, and includes rows of collapsed groups.
    for (int p = 0, n = orderCount(); p < n; ++p)
        if (m_checked[size_t(orderAt(p))])
            out.push_back(orderAt(p));
    return out;
}

// ------------------------------------------------------------------ model interface

int GridModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat even when grouped: headings are ordinary rows told apart by RowKindRole,
    // so no index has children.
    return parent.isValid() ? 0 : displayCount();
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cols.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= displayCount() || index.column() >= int(m_cols.size()))
        return QVariant();
    const int row = index.row(), col = index.column();
    const DisplayRow d = displayAt(row);
    const RowKind kind = RowKind(d.kind);
    // These roles are answered for each kind of row, so a view can ask any cell what sort of row
    // it belongs to.
    switch (role) {
    case RowKindRole:
        return int(kind);
    case TableRowRole:
        return kind == RowKind::Data ? d.ref : -1;
    case GroupLevelRole:
        return int(d.level);
    case ExpandedRole:
        return kind == RowKind::Group ? QVariant(m_groups[size_t(d.ref)].expanded) : QVariant();
    case FieldRole:
        return m_cols[size_t(col)].field;
    case RowStateRole:
        return kind == RowKind::Data ? QVariant(int(m_table->rowState(d.ref))) : QVariant();
    default:
        break;
    }
    // Headings and footers end here, so the code below may treat d.ref as a table row. Summaries
    // are aligned right, while the heading text in column 0 keeps the view's default.
    if (kind != RowKind::Data) {
        if (role == Qt::DisplayRole)
            return displayText(row, col);
        if (role == Qt::TextAlignmentRole && !(kind == RowKind::Group && col == 0))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant();
    }
    const GridColumn &c = m_cols[size_t(col)];
    const int tc = m_tableCol[size_t(col)];
    switch (role) {
    case Qt::DisplayRole:
        return displayText(row, col);
    case Qt::EditRole:
        return tc >= 0 ? m_table->value(d.ref, tc) : QVariant();
    case Qt::CheckStateRole:
        if (c.editor != GridEditorKind::CheckBox || tc < 0)
            return QVariant();
        // Null counts as unchecked, and any value other than 0 as checked.
        return QVariant::fromValue(m_table->isNull(d.ref, tc) || m_table->intValue(d.ref, tc) == 0 ? Qt::Unchecked : Qt::Checked);
    case Qt::DecorationRole:
        if (c.editor == GridEditorKind::ImageCombo && tc >= 0)
            if (const ImageComboItem *it = imageItemFor(col, m_table->value(d.ref, tc)))
                return it->icon.isNull() ? QVariant() : QVariant(it->icon);
        return QVariant();
    case Qt::TextAlignmentRole: {
        // The column's own alignment wins, then the editor kind, then the storage type.
        if (c.alignment)
            return QVariant::fromValue(*c.alignment);
        if (c.editor == GridEditorKind::CheckBox || c.editor == GridEditorKind::Image || c.editor == GridEditorKind::Progress)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        // An image combo over numeric codes shows texts or icons, so it is aligned left in spite
        // of its storage.
        const bool numeric = tc >= 0 && isNumericStorage(storageOf(m_table->column(tc).type))
            && c.editor != GridEditorKind::ImageCombo;
        return QVariant::fromValue(Qt::Alignment((numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
    case Qt::FontRole: {
        const auto st = cellStyle(row, col);
        if (!st)
            return QVariant();
        if (role == Qt::ForegroundRole && st->foreground)
            return *st->foreground;
        if (role == Qt::BackgroundRole && st->background)
            return *st->background;
        if (role == Qt::FontRole && st->bold) {
            // Only the weight is set; Qt's item delegates take family and size from the view's
            // font.
            QFont f;
            f.setBold(*st->bold);
            return f;
        }
        return QVariant();
    }
    default:
        return QVariant();
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // flags() is the single gate: it grants these bits only on data rows with a writable table
    // column, so tr and tc are valid below.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const int tr = tableRow(index.row());
    const int tc = tableColumnOf(index.column());
    const GridColumn &c = m_cols[size_t(index.column())];
    QVariant v = value;
    if (role == Qt::CheckStateRole) {
        if (c.editor != GridEditorKind::CheckBox)
            return false;
        // Only a full check turns the cell on; a partial state is stored as off.
        const bool on = value.toInt() == Qt::Checked;
        const StorageKind sk = storageOf(m_table->column(tc).type);
        // The value must suit the storage: a boolean column gets true or false, any other gets 1
        // or 0.
        v = sk == StorageKind::Bool ? QVariant(on) : QVariant(on ? 1 : 0);
    } else if (role != Qt::EditRole) {
        return false;
    }
    // Clearing the editor of a number or date column means "no value" and stores null. A text
    // column keeps the empty text as typed.
    if (v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty()
        && storageOf(m_table->column(tc).type) != StorageKind::Text)
        v = QVariant();
    m_table->setValue(tr, tc, v);   // records the change; cellChanged tells the views
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= int(m_cols.size()))
            return QVariant();
        if (role == Qt::DisplayRole)
            return m_cols[size_t(section)].caption;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(m_cols[size_t(section)].headerAlignment);
        if (role == FieldRole)
            return m_cols[size_t(section)].field;
        return QVariant();
    }
    if (section < 0 || section >= displayCount())
        return QVariant();
    const DisplayRow d = displayAt(section);
    // Headings and footers carry the number 0 and show nothing in the row header.
    if (role == Qt::DisplayRole)
        return d.number > 0 ? QVariant(d.number) : QVariant();
    if (role == Qt::CheckStateRole && d.kind == quint8(RowKind::Data))
        return QVariant::fromValue(isChecked(d.ref) ? Qt::Checked : Qt::Unchecked);
    return QVariant();
}

// The row check boxes sit in the vertical header, so they are set here and not through setData.
// Headings and footers refuse, as they have no table row to mark.
bool GridModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Vertical || role != Qt::CheckStateRole)
        return false;
    const int tr = tableRow(section);
    if (tr < 0)
        return false;
    setChecked(tr, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= displayCount())
        return Qt::NoItemFlags;
    const DisplayRow d = displayAt(index.row());
    if (d.kind == quint8(RowKind::GroupFooter))
        return Qt::ItemIsEnabled;
    if (d.kind == quint8(RowKind::Group))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn &c = m_cols[size_t(index.column())];
    const int tc = m_tableCol[size_t(index.column())];
    // Editing needs all of these at once: the model, the grid column and the table column must
    // allow it, and the field must exist. Image cells are excluded.
    if (m_editable && !c.readOnly && tc >= 0 && !m_table->column(tc).readOnly && c.editor != GridEditorKind::Image) {
        // A check box is toggled in place, so it gets the checkable bit and no text editor is
        // opened.
        if (c.editor == GridEditorKind::CheckBox)
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    return f;
}

// ------------------------------------------------------------------ table changes

void GridModel::tableAboutToReset()
{
    // Opens the reset once, however often the table announces it. While m_inReset is set the row
    // and cell notices are ignored, because tableReset rebuilds everything anyway.
    if (m_inReset)
        return;
    m_inReset = true;
    beginResetModel();
}

void GridModel::tableReset()
{
    // A reset that was not announced is opened here, so the begin and end calls stay paired.
    if (!m_inReset)
        beginResetModel();
    resetChecks(m_table ? m_table->recordCount() : 0);
    // The table may have other columns now, so field names are looked up again before the
    // computers and the order use them.
    resolveColumns();
    rebuildComputers();
    dropRankCache();
    rebuildOrder();
    // Cleared before endResetModel, so that a cell change made by a view in answer to the reset is
    // handled and not ignored.
    m_inReset = false;
    endResetModel();
    emit checksChanged();
    emit summariesChanged();
}

void GridModel::tableDestroyed()
{
    beginResetModel();
    // The pointer is dropped without removeObserver, since the table is going away. Each list that
    // refers to its rows is emptied with it.
    m_table = nullptr;
    m_identityOrder = true;
    m_identityRows = 0;
    m_order.clear();
    m_posOfRow.clear();
    m_groups.clear();
    m_leafGroupOfPos.clear();
    m_display.clear();
    m_displayOfRow.clear();
    resetChecks(0);
    // With -1 in each place the cell readers stop before they would use the null table. The
    // columns stay, so a later setTable can bind them again.
    m_tableCol.assign(m_cols.size(), -1);
    rebuildComputers();
    computeSummaries();
    dropRankCache();
    m_inReset = false;
    endResetModel();
}

void GridModel::rowsAboutToBeInserted(int first, int last)
{
    if (m_inReset)
        return;
    // New rows can fall into several groups and create new ones, so there is no single range to
    // announce. The flag tells rowsInserted to close this reset.
    if (isGrouped()) {
        m_pendingReset = true;
        beginResetModel();
        return;
    }
    // Unsorted rows appear where they were inserted; sorted ones are put at the end until the next
    // sort. Inserting rows 3 to 4 into ten rows announces 3 to 4 unsorted, and 10 to 11 sorted.
    const int pos = m_sort.empty() ? first : displayCount();
    beginInsertRows(QModelIndex(), pos, pos + (last - first));
}

void GridModel::rowsInserted(int first, int last)
{
    if (m_inReset)
        return;
    const int n = last - first + 1;
    // Ranks are stored by row number, so they no longer fit once rows have shifted.
    dropRankCache();
    // New rows start unchecked, and the marks behind them move along with their rows. An empty
    // list needs no change, only the row count does.
    if (!m_checked.empty())
        m_checked.insert(m_checked.begin() + first, size_t(n), 0);
    m_checkRows += n;
    if (m_pendingReset) {
        m_pendingReset = false;
        rebuildOrder();
        endResetModel();
        emit summariesChanged();
        return;
    }
    if (m_identityOrder && m_sort.empty()) {
        // rows inserted in place keep the identity
        m_identityRows += n;
        m_order.clear();
    } else {
        // Reached with an implicit order when the sort keys have no table data: the new rows were
        // announced at the end, so the order must be written out to put them there.
        makeOrderExplicit();
        // Existing entries are renumbered before the new rows are added. With the order {2, 0, 1},
        // a row inserted at 1 in a sorted grid gives {3, 0, 2} and then {3, 0, 2, 1}.
        for (int &row : m_order)
            if (row >= first)
                row += n;
        if (m_sort.empty()) {
            std::vector<int> add(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                add[size_t(i)] = first + i;
            m_order.insert(m_order.begin() + first, add.begin(), add.end());
        } else {
            for (int i = 0; i < n; ++i)
                m_order.push_back(first + i);
        }
    }
    // Everything must be up to date before endInsertRows, because views read the model in answer
    // to it.
    rebuildPositions();
    computeSummaries();
    rebuildDisplay();
    endInsertRows();
    // Rows behind the new ones have other numbers now, so the row header is redrawn.
    if (displayCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, displayCount() - 1);
    emit summariesChanged();
}

void GridModel::rowsAboutToBeRemoved(int first, int last)
{
    if (m_inReset)
        return;
    int lo = INT_MAX, hi = -1, visible = 0;
    // Finds where the rows are displayed while the old order still stands; after the removal this
    // can no longer be asked.
    for (int r = first; r <= last && r < orderCount(); ++r) {
        const int d = displayOfTableRow(r);
        if (d < 0)
            continue;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
        ++visible;
    }
    // A plain removal needs one unbroken block. Display rows 4, 5, 6 qualify, as 6 - 4 + 1 = 3;
    // rows 2, 5, 6 span five places for three rows and lead to a reset, as does grouping.
    if (isGrouped() || (visible > 0 && hi - lo + 1 != visible) || visible != last - first + 1) {
        m_pendingReset = true;
        beginResetModel();
        return;
    }
    beginRemoveRows(QModelIndex(), lo, hi);
}

void GridModel::rowsRemoved(int first, int last)
{
    if (m_inReset)
        return;
    const int n = last - first + 1;
    dropRankCache();
    // The marks of the removed rows are counted before the erase below takes them away.
    for (int r = first; r <= last && r < int(m_checked.size()); ++r)
        m_checkedCount -= m_checked[size_t(r)];
    if (!m_checked.empty())
        m_checked.erase(m_checked.begin() + first, m_checked.begin() + std::min<int>(last + 1, int(m_checked.size())));
    // Counted apart from the list above, which is empty as long as nothing was checked.
    m_checkRows -= rowsWithin(m_checkRows, first, last);
    if (m_pendingReset) {
        m_pendingReset = false;
        rebuildOrder();
        endResetModel();
        emit summariesChanged();
        emit checksChanged();
        return;
    }
    if (m_identityOrder) {
        // what is left of the identity is the identity
        m_identityRows -= rowsWithin(m_identityRows, first, last);
        m_order.clear();
    } else {
        std::vector<int> order;
        order.reserve(m_order.size());
        // Removed rows fall out and later ones move down by n, while the sequence stays sorted:
        // taking rows 1 to 2 out of {3, 0, 2, 1} leaves {1, 0}.
        for (int row : m_order) {
            if (row >= first && row <= last)
                continue;
            order.push_back(row > last ? row - n : row);
        }
        m_order.swap(order);
    }
    rebuildPositions();
    computeSummaries();
    rebuildDisplay();
    endRemoveRows();
    if (displayCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, displayCount() - 1);
    emit summariesChanged();
    emit checksChanged();
}

void GridModel::cellChanged(int row, int col)
{
    if (m_inReset || row < 0 || row >= orderCount())
        return;
    // Only the ranks of the changed column are dropped. The row keeps its place even if it is
    // sorted by that column; the next sort sees the new value.
    for (auto it = m_rankCache.begin(); it != m_rankCache.end();)
        it = it->first == col ? m_rankCache.erase(it) : it + 1;
    for (int g : m_groupCols)
        if (tableColumnOf(g) == col) {
            // the row may change groups
            beginResetModel();
            rebuildOrder();
            endResetModel();
            emit summariesChanged();
            return;
        }
    bool summaryChanged = false;
    for (int i = 0; i < m_footerComp.itemCount(); ++i)
        if (m_footerComp.readsColumn(i, col)) {
            // The footer value is only marked stale, so a run of many edits computes it once, when
            // it is next shown.
            m_footerReady[size_t(i)] = 0;
            summaryChanged = true;
        }
    if (isGrouped() && m_groupComp.itemCount() > 0) {
        const int items = m_groupComp.itemCount();
        // The row counts in its innermost group and in each parent, so the values are renewed up
        // the chain; other groups are not affected.
        for (int g = m_leafGroupOfPos[size_t(positionOf(row))]; g >= 0; g = m_groups[size_t(g)].parent) {
            const GroupInfo &gi = m_groups[size_t(g)];
            bool touched = false;
            for (int i = 0; i < items; ++i)
                if (m_groupComp.readsColumn(i, col)) {
                    // Reads the group's whole range again instead of adding a difference, since a
                    // maximum or minimum cannot be corrected from the new value alone.
                    m_groupComp.computeOne(i, m_order.data() + gi.begin, size_t(gi.end - gi.begin),
                                           m_groupValues[size_t(g) * size_t(items) + size_t(i)], false);
                    touched = true;
                }
            if (!touched)
                continue;
            summaryChanged = true;
            // A group can have both a heading and a footer row on display, or neither if a parent
            // is collapsed, so the display rows are searched.
            for (int r = 0; r < displayCount(); ++r) {
                const DisplayRow d = displayAt(r);
                if (d.kind != quint8(RowKind::Data) && d.ref == g)
                    emit dataChanged(index(r, 0), index(r, columnCount() - 1));
            }
        }
    }
    const int d = displayOfTableRow(row);
    // The whole row is announced, not just the cell: several grid columns may show the same field,
    // and the style hook may colour other cells by this value.
    if (d >= 0 && columnCount() > 0)
        emit dataChanged(index(d, 0), index(d, columnCount() - 1));
    if (summaryChanged)
        emit summariesChanged();
}
