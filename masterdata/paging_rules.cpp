/*
 * Keeps the state of a paged list in two steps around a load. ApplyPageCommand moves the state
 * before the load, the caller then sets PageCount, and PageButtonsAfterLoad derives the buttons,
 * using PageAction to know which move led there. The second step may also correct CurPage, so read
 * the page number after it.
 */
#include "masterdata/paging_rules.h"

#include "core/messages.h"

void ApplyPageCommand(PagingState &s, PageCommand command)
{
    switch (command) {
    case PageCommand::First:
    case PageCommand::Reset:
        s.CurPage = 1;
        s.PageFlag = 1;
        s.PageAction = 0;
        break;
    case PageCommand::Previous:
        s.PageFlag = 1;
        // Not bounded here: from page 1 this gives 0, which PageButtonsAfterLoad sets back to 1.
        s.CurPage -= 1;
        s.PageAction = 1;
        break;
    case PageCommand::Next:
        s.PageFlag = 1;
        s.CurPage += 1;
        s.PageAction = 2;
        break;
    case PageCommand::Last:
        s.PageFlag = 1;
        s.CurPage = s.PageCount;
        s.PageAction = 3;
        break;
    case PageCommand::All:
        s.CurPage = 1;
        s.PageFlag = 0;
        s.PageAction = 4;
        break;
    }
}

PageButtons PageButtonsAfterLoad(PagingState &s)
{
    PageButtons b;
    // Of these values only b.all outlives the switch, and only for action 0; the other cases
    // assign every button themselves.
    if (s.CurPage == 1) {
        const bool more = s.PageCount > 1;
        b.next = b.last = b.all = more;
        b.first = b.previous = false;
    }
    switch (s.PageAction) {
    case 0:
        b.first = b.previous = false;
        b.next = b.last = s.CurPage < s.PageCount;
        break;
    case 1:
        if (s.CurPage <= 1) {
            b.first = b.previous = false;
            if (s.CurPage < 1)
                s.CurPage = 1;
        } else {
            b.first = b.previous = true;
        }
        // Compared after the correction above: page 0 of 3 has become 1, so next and last are
        // enabled.
        b.next = b.last = s.CurPage < s.PageCount;
        b.all = s.PageCount > 1;
        break;
    case 2:
        if (s.CurPage >= s.PageCount) {
            b.next = b.last = false;
            // Page 6 of 5 becomes 5. With no pages at all CurPage stays as it is instead of
            // turning 0.
            if (s.CurPage > s.PageCount && s.PageCount > 0)
                s.CurPage = s.PageCount;
        } else {
            b.next = b.last = true;
        }
        b.first = b.previous = s.CurPage > 1;
        b.all = s.PageCount > 1;
        break;
    case 3:
        b.next = b.last = false;
        b.first = b.previous = s.CurPage > 1;
        b.all = s.PageCount > 1;
        break;
    default:
        // With all rows shown there is nothing to page through, so this also drops what the page 1
        // block set.
        b = PageButtons();
        break;
    }
    return b;
}

QString PageCountText(int count)
{
    return LangText(QStringLiteral("总记录：")) + QString::number(count);
}

QString PagePagesText(int pages)
{
    return LangText(QStringLiteral("总页数：")) + QString::number(pages);
}

QString PageCurrentText(int page)
{
    return LangText(QStringLiteral("当前页：")) + QString::number(page);
}
