/*
 * Holds two flags per cell, the mark as edited and the mark as loaded, and finds each change by
 * comparing them. A load empties the array and sets both flags for the codes it accepts; toggling
 * and the batch setters move only the edited one. countChanges reads the difference, and
 * applyChanges writes it to the rights table as added and deleted rows and then makes both flags
 * equal. The array access has no range check of its own, so the methods test the numbers or loop
 * within the limits first.
 */
#include "staff/rights_matrix.h"

#include "platform/data/memtable.h"

QString RightsMatrix::code(int module, int operation)
{
    // Zero padding keeps the length at seven characters, which parseCode relies on: module 5 with
    // operation 3 gives "0100503".
    return QStringLiteral("01%1%2").arg(module, 3, 10, QLatin1Char('0')).arg(operation, 2, 10, QLatin1Char('0'));
}

bool RightsMatrix::parseCode(QStringView code, int &module, int &operation)
{
    code = code.trimmed();
    if (code.size() != 7)
        return false;
    for (QChar c : code)
        if (c < u'0' || c > u'9')
            return false;
    if (code.first(2) != u"01")
        return false;
    // Both outputs are written before the range test, so they can hold numbers outside the matrix
    // when the result is false: "0107208" yields 72 and 8 and is refused.
    module = code.sliced(2, 3).toInt();
    operation = code.sliced(5, 2).toInt();
    return inMatrix(module, operation);
}

const QStringList &RightsMatrix::operationNames()
{
    static const QStringList names {QStringLiteral("浏览/限制"), QStringLiteral("新增"), QStringLiteral("修改"),
                                    QStringLiteral("删除"),      QStringLiteral("导出"), QStringLiteral("打印")};
    return names;
}

bool RightsMatrix::inMatrix(int module, int operation)
{
    return module >= 1 && module <= ModuleCount && operation >= FirstOperation && operation <= LastOperation;
}

void RightsMatrix::prepareTable(MemTable &rights)
{
    if (rights.hasField(u"tablecode"))
        return;
    rights.setColumns({ColumnDef(QStringLiteral("authoritydetailid"), FieldType::Int32),
                       ColumnDef(QStringLiteral("staffid"), FieldType::Int32),
                       ColumnDef(QStringLiteral("tablecode"), FieldType::WideString, 20)});
}

void RightsMatrix::clear()
{
    m_cells.fill(Cell {});
}

void RightsMatrix::load(const QStringList &codes)
{
    clear();
    for (const QString &c : codes) {
        int module = 0;
        int operation = 0;
        if (parseCode(c, module, operation))
            at(module, operation) = Cell {true, true};
    }
}

void RightsMatrix::load(const MemTable &rights)
{
    QStringList codes;
    const int col = rights.findColumn(u"tablecode");
    // Without the column the list stays empty, and the load below then just clears the matrix.
    if (col >= 0)
        for (int r = 0; r < rights.recordCount(); ++r)
            codes << rights.text(r, col);
    load(codes);
}

bool RightsMatrix::isMarked(int module, int operation) const
{
    return inMatrix(module, operation) && at(module, operation).mark;
}

bool RightsMatrix::isChanged(int module, int operation) const
{
    return inMatrix(module, operation) && at(module, operation).mark != at(module, operation).loaded;
}

void RightsMatrix::toggle(int module, int operation)
{
    if (inMatrix(module, operation))
        at(module, operation).mark = !at(module, operation).mark;
}

void RightsMatrix::setAll(bool marked)
{
    for (Cell &c : m_cells)
        c.mark = marked;
}

void RightsMatrix::setRow(int module, bool marked)
{
    if (module < 1 || module > ModuleCount)
        return;
    for (int op = FirstOperation; op <= LastOperation; ++op)
        at(module, op).mark = marked;
}

void RightsMatrix::setColumn(int operation, bool marked)
{
    // Without this test operation 8 of module 1 would land on index 6, which is operation 2 of
    // module 2.
    if (operation < FirstOperation || operation > LastOperation)
        return;
    for (int m = 1; m <= ModuleCount; ++m)
        at(m, operation).mark = marked;
}

bool RightsMatrix::countChanges(int *granted, int *revoked) const
{
    int g = 0;
    int r = 0;
    // A cell switched twice is back at its loaded mark and counts as neither granted nor revoked.
    for (const Cell &c : m_cells)
        if (c.mark != c.loaded)
            ++(c.mark ? g : r);
    if (granted)
        *granted = g;
    if (revoked)
        *revoked = r;
    return g + r > 0;
}

void RightsMatrix::applyChanges(MemTable &rights)
{
    prepareTable(rights);
    const int col = rights.findColumn(u"tablecode");
    // Row numbers shift with each deletion, so the row is searched afresh by code each time
    // instead of being remembered.
    auto rowOf = [&](const QString &code) {
        for (int r = 0; r < rights.recordCount(); ++r)
            if (rights.text(r, col).compare(code, Qt::CaseInsensitive) == 0)
                return r;
        return -1;
    };
    rights.beginUpdate();
    for (int m = 1; m <= ModuleCount; ++m) {
        for (int op = FirstOperation; op <= LastOperation; ++op) {
            Cell &c = at(m, op);
            if (c.mark == c.loaded)
                continue;
            const QString code = RightsMatrix::code(m, op);
            const int row = rowOf(code);
            if (c.mark && row < 0) {
                rights.append();
                rights.field(col).setString(code);
                rights.post();
            } else if (!c.mark) {
                // a code stored twice is revoked only when every row of it goes
                for (int r = rowOf(code); r >= 0; r = rowOf(code))
                    rights.deleteRow(r);
            }
            // Also reached when the code was in the table already, so a second call finds nothing
            // left to do.
            c.loaded = c.mark;
        }
    }
    rights.endUpdate();
}

bool RightPressToggles(Qt::MouseButton button, int row, int column)
{
    return button == Qt::LeftButton && row >= 1 && row <= RightsMatrix::ModuleCount
        && column >= RightsMatrix::FirstOperation && column <= RightsMatrix::LastOperation;
}
