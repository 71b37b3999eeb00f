// Workbook bytes of either format: open, list the sheets, read each whole
// and touch every cell.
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
        qsizetype total = 0;
        for (qsizetype r = 0; r < sheet.rowCount(); ++r)
            for (int c = 0; c < sheet.columnCount(); ++c)
                total += sheet.cellView(r, c).size();
        (void)total;
    }
    return 0;
}
