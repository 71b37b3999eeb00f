#pragma once
// The statistics windows for the shell: each returns a new window for the
// main window to host (its mode global already set by the command).
class QWidget;

QWidget *NewPactTJ1(QWidget *owner);
QWidget *NewPactTJ2(QWidget *owner);
QWidget *NewPactTJ3(QWidget *owner);
QWidget *NewPactTJ4(QWidget *owner);
