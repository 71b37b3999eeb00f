#pragma once
// The writers behind exportGridToFile, one per file kind. Each returns an
// empty text on success, else the reason.
#include <QString>

class GridExportSheet;

QString writeGridXlsx(const GridExportSheet &sheet, const QString &fileName);
QString writeGridXls(const GridExportSheet &sheet, const QString &fileName);
QString writeGridText(const GridExportSheet &sheet, const QString &fileName);
QString writeGridHtml(const GridExportSheet &sheet, const QString &fileName, const QString &title);
QString writeGridXml(const GridExportSheet &sheet, const QString &fileName);
