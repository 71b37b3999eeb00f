#include "forms/form_window.h"

#include "core/grid_layout.h"
#include "core/worker_road.h"
#include "forms/enter_chain.h"
#include "forms/form_style.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMutex>
#include <QPointer>

#include <algorithm>

namespace forms {

namespace {

QMutex g_openerMutex;
DocumentOpener g_opener;

} // namespace

void SetDocumentOpener(DocumentOpener opener)
{
    QMutexLocker lock(&g_openerMutex);
    g_opener = std::move(opener);
}

QWidget *OpenDocumentWindow(const QString &caption, const DocumentFactory &create)
{
    DocumentOpener opener;
    {
        QMutexLocker lock(&g_openerMutex);
        opener = g_opener;
    }
    return opener ? opener(caption, create) : nullptr;
}

FormWindow::FormWindow(QWidget *owner) : QDialog(owner)
{
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
}

EnterChain &FormWindow::enterChain()
{
    if (!m_chain)
        m_chain = new EnterChain(this);
    return *m_chain;
}

void FormWindow::chainOnEnter(std::initializer_list<QWidget *> fields)
{
    enterChain().add(fields);
}

void FormWindow::countBusy(WorkerOptions &options)
{
    ++m_busy;
    QPointer<FormWindow> self(this);
    options.onBusy = [self, inner = std::move(options.onBusy)](bool busy) {
        if (!busy && self)
            --self->m_busy;
        if (inner)
            inner(busy);
    };
}

QMdiSubWindow *FormWindow::host() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

bool FormWindow::isDocument() const
{
    return host() != nullptr;
}

void FormWindow::closeForm()
{
    if (QMdiSubWindow *h = host())
        h->close();
    else
        reject();
}

void FormWindow::reject()
{
    if (QMdiSubWindow *h = host()) {
        h->close();
        return;
    }
    QDialog::reject();
}

void FormWindow::runClose()
{
    if (m_closed)
        return;
    m_closed = true;
    FormClose();
    emit formClosed();
}

void FormWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_closed = false;
    setMinimumSize(minimumSize().expandedTo(leastSize));
    if (sizeToMainOnShow && !isDocument())
        SizeFormToMain(this);
    FormShow();
}

void FormWindow::closeEvent(QCloseEvent *event)
{
    if (isDocument()) {
        // the host is closing us: no reject (it would close the host again)
        runClose();
        event->accept();
        return;
    }
    QDialog::closeEvent(event);
}

void FormWindow::done(int r)
{
    runClose();
    QDialog::done(r);
}

} // namespace forms
