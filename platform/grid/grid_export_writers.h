#pragma once
// The writers behind exportGridToFile, one per file kind. Each returns an
// empty text on success, else the reason.
#include <QString>

#include <functional>

class GridExportSheet;

// A workbook is written beside its target under a hidden temporary name,
// then moved over it: a failure leaves the old file as it was.
QString temporaryPathBeside(const QString &fileName);
// Moves the finished temporary file over the target; empty text, or why not
// (the temporary file is then removed).
QString moveOverTarget(const QString &temp, const QString &fileName);

// Deflate level of writeGridXlsx: fast, as most of the file's bytes are
// markup that packs well anyway (the reference writer packs at zlib's 6).
constexpr int XlsxDeflateLevel = 1;
// progress(done, of) is told the rows written now and then.
QString writeGridXlsx(const GridExportSheet &sheet, const QString &fileName,
                      const std::function<void(int done, int of)> &progress = {},
                      int deflateLevel = XlsxDeflateLevel);
// The same workbook through libxlsxwriter: slower (its deflate and one call
// per cell); kept as the reference the tests and the bench compare with.
QString writeGridXlsxReference(const GridExportSheet &sheet, const QString &fileName);
QString writeGridXls(const GridExportSheet &sheet, const QString &fileName);
QString writeGridText(const GridExportSheet &sheet, const QString &fileName);
QString writeGridHtml(const GridExportSheet &sheet, const QString &fileName, const QString &title);
QString writeGridXml(const GridExportSheet &sheet, const QString &fileName);
