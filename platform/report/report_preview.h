#pragma once
// The modal preview of a prepared report: pages drawn as they scroll into
// view, zoom, page navigation, find, page setup, print and PDF export.
#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QSpinBox;

namespace report {
struct PreparedReport;
class PageView;

class ReportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    ReportPreviewDialog(std::shared_ptr<const PreparedReport> report, const QString &title, QWidget *parent = nullptr);
    ~ReportPreviewDialog() override;

    // Where failures go (a message box when not set).
    void setMessageSink(std::function<void(const QString &)> sink) { m_sink = std::move(sink); }
    // Whether the report was printed or exported from this window.
    bool wasOutput() const { return m_output; }

    // Zoom: 0 fit page, -1 fit width, otherwise percent.
    void setZoom(int zoom);
    double scale() const;
    int currentPage() const;
    void goToPage(int index);
    // Finds the next item holding the text after the current hit; false when none.
    bool findNext(const QString &text);
    bool exportPdfTo(const QString &path);
    bool printTo(QPrinter &printer, int from = 0, int to = 0);

private:
    void print();
    void exportPdf();
    void pageSetup();
    void updatePageLabel();
    void message(const QString &m);

    std::shared_ptr<const PreparedReport> m_report;
    QString m_title;
    PageView *m_view = nullptr;
    QComboBox *m_zoom = nullptr;
    QSpinBox *m_page = nullptr;
    QLabel *m_pages = nullptr;
    QLineEdit *m_find = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    bool m_userPaper = false;
    bool m_output = false;
    std::function<void(const QString &)> m_sink;
    int m_hitPage = -1, m_hitItem = -1;
};

// Prints without a dialog on the default printer. False when printing failed.
bool printWithoutDialog(const PreparedReport &report, const QString &title);

} // namespace report
