/*
 * Supplies the widget that PDF windows put in their layout: the real view when a pane can be made,
 * otherwise a label with the reason, so callers can add slot.widget unchecked. A factory that has
 * been set takes the place of the module's CreatePdfPane.
 */
#include "attachments/pdf_pane.h"

#include "core/messages.h"
#include "platform/lazymod/lazy_module.h"

#include <QLabel>
#include <utility>

namespace {

// A function-local static is built on first use, so it is ready whatever the initialisation order.
PdfPaneFactory &factory()
{
    static PdfPaneFactory f;
    return f;
}

} // namespace

PdfPaneFactory SetPdfPaneFactory(PdfPaneFactory f) { return std::exchange(factory(), std::move(f)); }

PdfPaneSlot OpenPdfPane(QWidget *parent)
{
    PdfPaneSlot slot;
    QString error;
    slot.pane = factory() ? factory()(parent, &error) : CreatePdfPane(parent, &error);
    if (slot.pane) {
        slot.widget = slot.pane->widget();
        return slot;
    }
    slot.reason = LangText(QStringLiteral("无法显示PDF文件：")) + error;
    auto *label = new QLabel(slot.reason, parent);
    label->setObjectName(QStringLiteral("PdfPaneMissing"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    slot.widget = label;
    return slot;
}

void ShowPdfPaneBusy(QWidget *view, bool busy)
{
    if (!view)
        return;
    // The label is made once and then found again by its object name.
    auto *label = view->findChild<QLabel *>(QStringLiteral("PdfPaneBusy"), Qt::FindDirectChildrenOnly);
    if (!label && !busy)
        return;
    if (!label) {
        label = new QLabel(LangText(QStringLiteral("正在打开文件，请稍候.......")), view);
        label->setObjectName(QStringLiteral("PdfPaneBusy"));
        label->setAlignment(Qt::AlignCenter);
        label->setAutoFillBackground(true);
    }
    // No layout manages the label, so it is fitted to the view on each call.
    label->setGeometry(view->rect());
    label->raise();
    label->setVisible(busy);
}
