#pragma once
// Paged lists: the server pages, the client asks for one page ("flag" 1 and
// "curpage") or for every row ("flag" 0). The state and its button rules
// are pure functions; PagingBar shows them (首页/上一页/下一页/尾页/全部 and
// the three status texts).
#include <QStringList>
#include <QWidget>

class QLabel;
class QToolButton;

namespace forms {

enum class PageAction {
    First,    // 首页
    Prior,    // 上一页
    Next,     // 下一页
    Last,     // 尾页
    All,      // 全部
    Query,    // a new query (查询, a tree click): page 1
    Refresh,  // 刷新: the same request again
};

struct PagingState {
    int queryFlag = 1;     // 1 one page, 0 every row
    int curPage = 1;       // page asked for and shown, from 1
    int pageCount = 0;     // of the last answer
    int dataCount = 0;     // rows of the last answer's whole result
    int pageCommand = 0;   // 0 first/new query, 1 prior, 2 next, 3 last, 4 all
    // buttons
    bool first = false;
    bool prior = false;
    bool next = false;
    bool last = false;
    bool all = false;

    bool operator==(const PagingState &) const = default;
};

// Before a load: the members the action sets. The page asked for is never
// below 1.
void beginPageAction(PagingState &s, PageAction action);
// After a load: the answer's counts (0 and 0 after a failed load) and the
// buttons. The shown page never drops below 1.
void endPageLoad(PagingState &s, int pageCount, int dataCount);
// Rows that joined or left the shown result without a load (a saved new
// record appended, a deleted one removed): the total follows, never below 0.
void countRowsChanged(PagingState &s, int delta);
// "总记录：n", "总页数：n", "当前页：n".
QStringList pageStatusTexts(const PagingState &s);

// The paging bar: the three status panels on the left, the five buttons on
// the right (named after their members). It only shows a state and reports
// clicks of enabled buttons.
class PagingBar : public QWidget {
    Q_OBJECT
public:
    explicit PagingBar(QWidget *parent = nullptr);

    void showState(const PagingState &s);

    QToolButton *SpBtFirst;
    QToolButton *SpBtPrior;
    QToolButton *SpBtNext;
    QToolButton *SpBtLast;
    QToolButton *SpBtAll;
    QLabel *StatusPanels[3];

Q_SIGNALS:
    void actionRequested(forms::PageAction action);
};

} // namespace forms
