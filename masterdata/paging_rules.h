#pragma once
// The navigation of the paged lists: what each page button asks for, and
// which buttons are enabled after the answer ("datapage" as PageCount).
#include <QString>

struct PagingState {
    int CurPage = 1;
    int PageFlag = 1;     // 1 one page, 0 all rows
    int PageAction = 0;   // 0 first page or new query, 1 previous, 2 next, 3 last, 4 all
    int PageCount = 0;
};

enum class PageCommand { First, Previous, Next, Last, All, Reset };
// Sets the state for the load the command starts ("查询" and a tree click reset).
void ApplyPageCommand(PagingState &s, PageCommand command);

struct PageButtons {
    bool first = false, previous = false, next = false, last = false, all = false;
    bool operator==(const PageButtons &) const = default;
};
// The buttons after a load with PageCount set; a page outside 1..PageCount
// is brought back into range.
PageButtons PageButtonsAfterLoad(PagingState &s);

// "总记录：" + count, "总页数：" + pages, "当前页：" + page.
QString PageCountText(int count);
QString PagePagesText(int pages);
QString PageCurrentText(int page);
