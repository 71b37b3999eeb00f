// Reads one .xls workbook for the client in a process of its own (see
// SpreadsheetReader::setXlsReaderProgram): contract-sheet-reader <file>,
// then sheet numbers on standard input.
#include "platform/sheet/spreadsheet_reader.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QFile in;
    QFile out;
    // plain descriptors: answers go out as they are written, not when a
    // stdio buffer fills
    if (!in.open(0, QIODevice::ReadOnly | QIODevice::Unbuffered) || !out.open(1, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 4;
    const int code = RunXlsReaderProgram(app.arguments().mid(1), in, out);
    out.flush();
    return code;
}
