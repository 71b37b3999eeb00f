/*
 * Keeps the page state of a list and shows it as a bar of texts and buttons. A load is bracketed
 * by two calls: beginPageAction sets the page and flag to ask for, and endPageLoad turns the
 * answer's counts into the button flags. The bar holds no state of its own: a click only emits
 * actionRequested, and the buttons change when showState is called with the new state.
 */
#include "forms/paging.h"

#include "forms/form_builders.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace forms {

void beginPageAction(PagingState &s, PageAction action)
{
    switch (action) {
    case PageAction::First:
    case PageAction::Query:
        s.curPage = 1;
        s.queryFlag = 1;
        s.pageCommand = 0;
        break;
    case PageAction::Prior:
        s.queryFlag = 1;
        s.curPage = std::max(1, s.curPage - 1);
        s.pageCommand = 1;
        break;
    case PageAction::Next:
        s.queryFlag = 1;
        // No upper limit is applied here, since the page count may have changed on the server;
        // endPageLoad brings the page back once the new count is known.
        s.curPage += 1;
        s.pageCommand = 2;
        break;
    case PageAction::Last:
        s.queryFlag = 1;
        s.curPage = std::max(1, s.pageCount);
        s.pageCommand = 3;
        break;
    case PageAction::All:
        s.curPage = 1;
        s.queryFlag = 0;
        s.pageCommand = 4;
        break;
    // Page, flag and pageCommand all stay, so endPageLoad applies the button rules of the previous
    // action again.
    case PageAction::Refresh:
        break;
    }
}

void countRowsChanged(PagingState &s, int delta)
{
    s.dataCount = std::max(0, s.dataCount + delta);
}

void endPageLoad(PagingState &s, int pageCount, int dataCount)
{
    s.pageCount = std::max(0, pageCount);
    s.dataCount = std::max(0, dataCount);
    // Must run before the switch: "all" is set here for page 1, and command 4, which also has page
    // 1, then turns it off again. On other pages "all" keeps its earlier value.
    if (s.curPage == 1) {
        const bool more = s.pageCount > 1;
        s.next = s.last = s.all = more;
        s.first = s.prior = false;
    }
    switch (s.pageCommand) {
    case 0:
        s.first = s.prior = false;
        if (s.pageCount > s.curPage)
            s.next = s.last = true;
        break;
    case 1:
        if (s.curPage <= 1) {
            s.first = s.prior = false;
            s.curPage = 1;
        }
        // Going back from page 3 to 2 of 5 turns next and last on, while first and prior keep the
        // values they had on page 3.
        if (s.curPage < s.pageCount)
            s.next = s.last = true;
        break;
    case 2:
        // With 3 pages in the answer, a request for page 4 ends as page 3 with next and last off.
        if (s.curPage >= s.pageCount) {
            s.next = s.last = false;
            // an empty or failed answer has no pages: page 1 stays the floor
            s.curPage = std::max(1, std::min(s.curPage, s.pageCount));
        }
        if (s.curPage > 1)
            s.first = s.prior = true;
        break;
    case 3:
        s.next = s.last = false;
        if (s.curPage > 1)
            s.first = s.prior = true;
        break;
    case 4:
        s.first = s.prior = s.next = s.last = s.all = false;
        break;
    default:
        break;
    }
}

QStringList pageStatusTexts(const PagingState &s)
{
    return {QStringLiteral("总记录：") + QString::number(s.dataCount),
            QStringLiteral("总页数：") + QString::number(s.pageCount),
            QStringLiteral("当前页：") + QString::number(s.curPage)};
}

PagingBar::PagingBar(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    for (QLabel *&panel : StatusPanels) {
        panel = new QLabel(this);
        panel->setFixedWidth(105);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        row->addWidget(panel);
    }
    row->addStretch(1);
    auto button = [this, row](const char *name, const QString &text, PageAction action) {
        QToolButton *b = makeToolButton(this, text, QString());
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(60);
        b->setEnabled(false);
        row->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, b, action] {
            if (b->isEnabled())
                emit actionRequested(action);
        });
        return b;
    };
    SpBtFirst = button("SpBtFirst", QStringLiteral("首页"), PageAction::First);
    SpBtPrior = button("SpBtPrior", QStringLiteral("上一页"), PageAction::Prior);
    SpBtNext = button("SpBtNext", QStringLiteral("下一页"), PageAction::Next);
    SpBtLast = button("SpBtLast", QStringLiteral("尾页"), PageAction::Last);
    SpBtAll = button("SpBtAll", QStringLiteral("全部"), PageAction::All);
    // The default state leaves all five buttons off and shows the counts 0, 0 and page 1 until a
    // load reports.
    showState(PagingState());
}

void PagingBar::showState(const PagingState &s)
{
    SpBtFirst->setEnabled(s.first);
    SpBtPrior->setEnabled(s.prior);
    SpBtNext->setEnabled(s.next);
    SpBtLast->setEnabled(s.last);
    SpBtAll->setEnabled(s.all);
    const QStringList texts = pageStatusTexts(s);
    for (int i = 0; i < 3; ++i)
        StatusPanels[i]->setText(texts[i]);
}

} // namespace forms
