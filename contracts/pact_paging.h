#pragma once
// The paging bar of the contract list as a state machine: what a press of
// 首页/上一页/下一页/尾页/全部 (or a new query, or 刷新) asks the server for, and
// which buttons are enabled and what the status bar says once the answer
// is in. Pure; the window keeps one PagingState.
#include <QString>
#include <array>

enum class PagePress { First, Prior, Next, Last, All, NewQuery, Refresh };

// Buttons in bar order.
enum PageButton { BtnFirst, BtnPrior, BtnNext, BtnLast, BtnAll, PageButtonCount };

struct PagingState {
    int queryFlag = 1;      // "flag": 1 one page, 0 every row
    int curPage = 1;        // "curpage", from 1
    int pageCount = 0;      // "datapage" of the last answer
    int dataCount = 0;      // "datacount" of the last answer
    int pageCommand = 0;    // 0 first page or new query, 1 prior, 2 next, 3 last, 4 all
    std::array<bool, PageButtonCount> enabled{true, true, true, true, true};
};

// The members a press sets before the load. The page asked for is never
// below 1 (a "尾页" after an empty answer asks for page 1).
PagingState PressPage(PagingState state, PagePress press);

// The state after an answer with these counts: the buttons of the bar and
// the page shown (kept within the answer's pages).
PagingState PageLoaded(PagingState state, int pageCount, int dataCount);

// "总记录：n", "总页数：n", "当前页：n".
std::array<QString, 3> PageStatusTexts(const PagingState &state);
