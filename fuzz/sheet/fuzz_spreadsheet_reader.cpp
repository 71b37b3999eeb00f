// Workbook bytes of either format: open, list the sheets, read each whole
// and touch its cells.
#include "platform/sheet/spreadsheet_reader.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    SpreadsheetReader reader;
    if (!reader.openData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        return 0;
    const QStringList names = reader.sheetNames();
    for (int i = 0; i < names.size() && i < 8; ++i) {
        SheetData sheet;
        if (!reader.readSheet(i, sheet))
            continue;
        // A few bytes may place one cell at row 30000, column 16000: the
        // grid is walked up to a budget (the import reads only the columns
        // it pairs), else one input takes many seconds.
        qsizetype total = 0;
        qsizetype budget = qsizetype(1) << 20;
        for (qsizetype r = 0; r < sheet.rowCount() && budget > 0; ++r)
            for (int c = 0; c < sheet.columnCount() && budget-- > 0; ++c)
                total += sheet.cellView(r, c).size();
        (void)total;
    }
    return 0;
}
