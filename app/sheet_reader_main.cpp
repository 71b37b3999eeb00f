// Reads one .xls workbook for the client in a process of its own (see
// SpreadsheetReader::setXlsReaderProgram): contract-sheet-reader <file> [<sheet>]
#include "platform/sheet/spreadsheet_reader.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 4;
    const int code = RunXlsReaderProgram(app.arguments().mid(1), out);
    out.flush();
    return code;
}
