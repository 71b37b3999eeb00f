#pragma once
// The summary, node, record and shipment statistics for the shell: each
// returns a new window for the main window to host (its mode global already
// set by the command).
class QWidget;

QWidget *NewPactTJ5(QWidget *owner);
QWidget *NewPactTJ6(QWidget *owner);
QWidget *NewPactTJ8(QWidget *owner);
QWidget *NewPactTJ9(QWidget *owner);
