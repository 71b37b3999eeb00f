#pragma once
// The PDF view of the viewer and merge windows, from the PDF view module (or
// the factory tests set). Without the module the windows show the reason
// where the view would be and stay usable.
#include <QString>
#include <functional>
#include <memory>

class PdfPane;
class QWidget;

using PdfPaneFactory = std::function<std::unique_ptr<PdfPane>(QWidget *parent, QString *error)>;
// Replaces the factory of new windows (empty: the module); returns the old one.
PdfPaneFactory SetPdfPaneFactory(PdfPaneFactory factory);

struct PdfPaneSlot {
    std::unique_ptr<PdfPane> pane; // null without the module
    QWidget *widget = nullptr;     // the view, or a label with the reason
    QString reason;                // why there is no pane, as shown
};
PdfPaneSlot OpenPdfPane(QWidget *parent);

// "正在打开文件，请稍候......." over the view while a document is being
// fetched, merged or opened; `busy` false takes it away.
void ShowPdfPaneBusy(QWidget *view, bool busy);
