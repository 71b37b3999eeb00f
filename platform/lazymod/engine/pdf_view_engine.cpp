// The PDF view module: the only code that links Qt Pdf, loaded when the first
// PDF viewer or merge window opens.
#include "platform/lazymod/lazy_module.h"

#include <QBuffer>
#include <QImage>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfSelection>
#include <QPdfView>
#include <QPointer>

namespace {

// One viewer pane: a document and the widget that shows it. The widget belongs to its Qt parent
// too and may be deleted with it, so m_view is a QPointer and is tested before use.
class QtPdfPane : public PdfPane {
public:
    explicit QtPdfPane(QWidget *parent) : m_view(new QPdfView(parent))
    {
        m_view->setDocument(&m_document);
        m_view->setPageMode(QPdfView::PageMode::MultiPage);
        m_view->setZoomMode(QPdfView::ZoomMode::FitInView);
    }
    ~QtPdfPane() override
    {
        // The view goes before the document it shows. If the parent has already deleted it, the
        // pointer is null and delete does nothing.
        delete m_view.data();
        m_document.close();
    }

    QWidget *widget() override { return m_view; }

    bool load(const QByteArray &data) override
    {
        // The buffer must be closed before setData(), which QBuffer does not allow while it is
        // open.
        close();
        m_buffer.setData(data);
        m_buffer.open(QIODevice::ReadOnly);
        m_document.load(&m_buffer);
        return loaded();
    }

    bool load(const QString &path) override
    {
        close();
        m_document.load(path);
        return loaded();
    }

    void close() override
    {
        // The document lets go first, as it may be reading from the buffer. The empty array then
        // frees the old data.
        m_document.close();
        m_buffer.close();
        m_buffer.setData(QByteArray());
    }

    int pageCount() const override { return m_document.pageCount(); }
    QSizeF pagePointSize(int page) const override { return m_document.pagePointSize(page); }
    QImage render(int page, QSize size) override { return m_document.render(page, size); }
    QString pageText(int page) override { return m_document.getAllText(page).text(); }

    // at and length count characters in the page's text, the same text pageText() returns, so a
    // match found there can be located on the page.
    QRectF selectionBox(int page, int at, int length) override
    {
        return m_document.getSelectionAtIndex(page, at, length).boundingRectangle();
    }

    void jump(int page, QPointF at) override
    {
        // Without a document the page count is 0, so every page is refused.
        if (m_view && page >= 0 && page < m_document.pageCount())
            m_view->pageNavigator()->jump(page, at);
    }

    void fitInView() override
    {
        if (m_view)
            m_view->setZoomMode(QPdfView::ZoomMode::FitInView);
    }

    void zoomBy(double factor) override
    {
        if (!m_view)
            return;
        // The zoom factor only takes effect in Custom mode. It is held between 0.1 and 10: 8 times
        // 1.5 would be 12 and becomes 10.
        m_view->setZoomMode(QPdfView::ZoomMode::Custom);
        m_view->setZoomFactor(qBound(0.1, m_view->zoomFactor() * factor, 10.0));
    }

private:
    // Shared end of both load() overloads. A failed load leaves the pane empty, and a good one
    // returns to the fitted view even if zoomBy() had changed it.
    bool loaded()
    {
        if (m_document.status() == QPdfDocument::Status::Error) {
            close();
            return false;
        }
        fitInView();
        return true;
    }

    // the buffer outlives the document that reads it
    QBuffer m_buffer;
    QPdfDocument m_document;
    QPointer<QPdfView> m_view;
};

} // namespace

extern "C" __attribute__((visibility("default"))) PdfPane *contract_pdf_pane_create(QWidget *parent)
{
    // parent owns only the view inside; the pane itself belongs to the caller.
    return new QtPdfPane(parent);
}
