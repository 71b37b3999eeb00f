/*
 * Paging runs in two steps, in this order: PressPage turns a press into page, flag and command
 * before the request, and PageLoaded reads the same pageCommand after the answer to set the
 * buttons. Both work on a copy, so the caller must store what they return. A button no branch
 * touches keeps its earlier setting.
 */
#include "contracts/pact_paging.h"

PagingState PressPage(PagingState s, PagePress press)
{
    switch (press) {
    case PagePress::First:
    case PagePress::NewQuery:
        s.curPage = 1;
        s.queryFlag = 1;
        s.pageCommand = 0;
        break;
    case PagePress::Prior:
        s.queryFlag = 1;
        s.curPage -= 1;
        s.pageCommand = 1;
        break;
    case PagePress::Next:
        s.queryFlag = 1;
        s.curPage += 1;
        s.pageCommand = 2;
        break;
    case PagePress::Last:
        s.queryFlag = 1;
        s.curPage = s.pageCount;
        s.pageCommand = 3;
        break;
    case PagePress::All:
        s.curPage = 1;
        s.queryFlag = 0;
        s.pageCommand = 4;
        break;
    // Page, flag and command all stay, so a refresh after All asks for every row again.
    case PagePress::Refresh:
        break;
    }
    if (s.curPage < 1)
        s.curPage = 1;
    return s;
}

PagingState PageLoaded(PagingState s, int pageCount, int dataCount)
{
    s.pageCount = pageCount;
    s.dataCount = dataCount;
    auto set = [&s](PageButton b, bool on) { s.enabled[size_t(b)] = on; };
    // No other place switches BtnAll on, so later pages inherit it from page 1. With 5 pages Next,
    // Last and All come on; with 1 page all five go off.
    if (s.curPage == 1) {
        const bool more = s.pageCount > 1;
        set(BtnNext, more);
        set(BtnLast, more);
        set(BtnAll, more);
        set(BtnFirst, false);
        set(BtnPrior, false);
    }
    switch (s.pageCommand) {
    case 0:
        set(BtnFirst, false);
        set(BtnPrior, false);
        if (s.pageCount > s.curPage) {
            set(BtnNext, true);
            set(BtnLast, true);
        }
        break;
    case 1:
        if (s.curPage <= 1) {
            set(BtnFirst, false);
            set(BtnPrior, false);
            if (s.curPage < 1)
                s.curPage = 1;
        }
        if (s.curPage < s.pageCount) {
            set(BtnNext, true);
            set(BtnLast, true);
        }
        break;
    case 2:
        if (s.curPage >= s.pageCount) {
            set(BtnNext, false);
            set(BtnLast, false);
            // Page 4 asked for with 3 pages left becomes 3; with none left it becomes 1.
            if (s.curPage > s.pageCount)
                s.curPage = std::max(s.pageCount, 1);
        }
        if (s.curPage > 1) {
            set(BtnFirst, true);
            set(BtnPrior, true);
        }
        break;
    case 3:
        set(BtnNext, false);
        set(BtnLast, false);
        if (s.curPage > 1) {
            set(BtnFirst, true);
            set(BtnPrior, true);
        }
        break;
    case 4:
        // Must follow the page 1 block, which may just have enabled three buttons.
        s.enabled.fill(false);
        break;
    }
    return s;
}

std::array<QString, 3> PageStatusTexts(const PagingState &s)
{
    return {QStringLiteral("总记录：") + QString::number(s.dataCount),
            QStringLiteral("总页数：") + QString::number(s.pageCount),
            QStringLiteral("当前页：") + QString::number(s.curPage)};
}
