#pragma once
// The modal preview of a prepared report: pages drawn as they scroll into
// view, zoom, page navigation, find, page setup, print and PDF export.
#include <QDialog>
#include <QSize>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QSpinBox;

namespace report {
struct PreparedReport;
class PageView;

// Gives a dialog the size wanted, but never more than the screen it opens on
// leaves free (small screens such as 1024x600). Its show centres it on its
// owner's window.
void FitDialogToScreen(QWidget *dialog, int width, int height);

class ReportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    ReportPreviewDialog(std::shared_ptr<const PreparedReport> report, const QString &title, QWidget *parent = nullptr);
    ~ReportPreviewDialog() override;

    // When the report given is only its first pages: lays out the whole
    // report on a worker (stopping when `cancel` is set) and shows it when
    // done. The function must only read what stays alive and unchanged
    // while this window is open.
    using LayoutAll = std::function<std::shared_ptr<const PreparedReport>(const std::atomic<bool> &cancel)>;
    void setRemainder(LayoutAll layoutAll);
    // Waits for the whole report; false when it could not be laid out.
    bool waitComplete();
    bool isComplete() const;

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void print();
    void exportPdf();
    void pageSetup();
    void updatePageLabel();
    void message(const QString &m);
    void applyRemainder();
    void setReport(std::shared_ptr<const PreparedReport> report);

    std::shared_ptr<const PreparedReport> m_report;
    QString m_title;
    PageView *m_view = nullptr;
    QComboBox *m_zoom = nullptr;
    QSpinBox *m_page = nullptr;
    QLabel *m_pages = nullptr;
    // The page last asked for and the scroll position that showed it: a
    // short last page cannot scroll to the top, yet it is the one shown.
    int m_askedPage = -1;
    int m_askedScroll = -1;
    QLineEdit *m_find = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    bool m_userPaper = false;
    bool m_output = false;
    std::function<void(const QString &)> m_sink;
    int m_hitPage = -1, m_hitItem = -1;
    int m_zoomMode = -1;
    QSize m_fitViewport;          // the viewport the fitting zoom was made for

    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::mutex m_resultMutex;
    std::shared_ptr<const PreparedReport> m_result;
    QString m_resultError;
    bool m_failed = false;
};

// Prints without a dialog on the default printer. False when printing failed.
bool printWithoutDialog(const PreparedReport &report, const QString &title);

} // namespace report
