#pragma once
// Acting on the modal dialogs a test's command opens, without blocking the
// test: a timer looks for the dialog while the command's exec() runs.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Calls act with the next modal dialog of type T once it shows; the flag
// says whether it came within the time. Setting the flag first cancels it.
template <class T>
std::shared_ptr<bool> onNextModal(std::function<void(T *)> act, int timeoutMs = 15000)
{
    auto done = std::make_shared<bool>(false);
    auto *timer = new QTimer;
    timer->setInterval(20);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, done, waited, timeoutMs] {
        *waited += 20;
        if (*done) {
            timer->stop();
            timer->deleteLater();
        } else if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            *done = true;
            act(w);
        } else if (*waited > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return done;
}
