#pragma once
// What a user cannot reach in a window: its commands (buttons), paging bars
// and grids that lie outside the room it has, or are cut by a widget they
// sit in. Widgets inside a scroll area of the window are left out (they
// scroll into view), a grid itself is not.
#include <QStringList>

class QWidget;

// The widgets of `top` outside `room` (measured in `room`'s coordinates),
// one line each: class, name, button text, place and size.
QStringList WidgetsOutside(QWidget *top, QWidget *room);
// The same on every page of every tab widget of `top`.
QStringList WidgetsOutsideOnEveryPage(QWidget *top, QWidget *room);
