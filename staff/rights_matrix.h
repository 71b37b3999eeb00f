#pragma once
// The rights of one staff member as the matrix of the editor's tab
// "权限设置": modules 001-072 by operations 02-07 of the right group "01".
// It keeps the marks as loaded and as edited, and turns the edited cells into
// appended and deleted rows of the member's "xt_authoritydetail" table.
// Codes outside the matrix are never touched.
#include <QString>
#include <QStringList>
#include <QtCore/qnamespace.h>
#include <array>

class MemTable;

class RightsMatrix {
public:
    static constexpr int ModuleCount = 72;
    static constexpr int FirstOperation = 2;   // "浏览/限制"
    static constexpr int LastOperation = 7;    // "打印"
    static constexpr int OperationCount = LastOperation - FirstOperation + 1;

    // "01" + module (3 digits) + operation (2 digits)
    static QString code(int module, int operation);
    // Module and operation of a code of group 01 inside the matrix; false
    // for any other text (other groups, modules, operations, lengths).
    static bool parseCode(QStringView code, int &module, int &operation);
    // "浏览/限制" ... "打印"
    static const QStringList &operationNames();

    // Gives a rights table without columns (a new member, nothing loaded)
    // the columns of "xt_authoritydetail": key, owner, code.
    static void prepareTable(MemTable &rights);

    // Every cell empty and unchanged.
    void clear();
    // Marks and loaded marks from the member's codes (others are ignored).
    void load(const QStringList &codes);
    // The same from the "tablecode" column of the loaded rights table.
    void load(const MemTable &rights);

    bool isMarked(int module, int operation) const;
    bool isChanged(int module, int operation) const;

    // A click: flips one cell. Out-of-matrix cells are ignored.
    void toggle(int module, int operation);
    // Batch commands of the grid's menu.
    void setAll(bool marked);
    void setRow(int module, bool marked);
    void setColumn(int operation, bool marked);

    // CountRightChanges: true when any cell differs from its loaded mark;
    // granted and revoked receive the counts.
    bool countChanges(int *granted = nullptr, int *revoked = nullptr) const;
    // ApplyRightChanges: a changed marked cell appends a row with only
    // "tablecode" set unless the table has the code already; a changed empty
    // cell deletes the table's rows of the code. The cells then count as
    // loaded. Rows of codes outside the matrix stay as they are.
    void applyChanges(MemTable &rights);

private:
    struct Cell {
        bool mark = false;
        bool loaded = false;
    };
    static bool inMatrix(int module, int operation);
    Cell &at(int module, int operation) { return m_cells[size_t((module - 1) * OperationCount + operation - FirstOperation)]; }
    const Cell &at(int module, int operation) const
    {
        return m_cells[size_t((module - 1) * OperationCount + operation - FirstOperation)];
    }
    std::array<Cell, ModuleCount * OperationCount> m_cells {};
};

// Which grid cell a mouse press may toggle: only a left press on an
// operation cell (row 1-72, column 2-7 of the grid whose first two columns
// and first row are fixed). A right press opens the menu and changes nothing.
bool RightPressToggles(Qt::MouseButton button, int row, int column);
