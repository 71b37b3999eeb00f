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

// onNextModal for an act that uses the case's locals: the wait ends with the
// returned object, so a case that returns early (a failed check) never has
// its act run later on another case's dialog, writing to locals long gone.
class ModalWait {
public:
    explicit ModalWait(std::shared_ptr<bool> done) : m_done(std::move(done)) {}
    ModalWait(ModalWait &&other) noexcept : m_done(std::move(other.m_done)) {}
    ModalWait &operator=(ModalWait &&) = delete;
    ModalWait(const ModalWait &) = delete;
    ~ModalWait()
    {
        if (m_done)
            *m_done = true;
    }
    // Whether the act ran; setting it cancels the wait.
    bool &operator*() const { return *m_done; }

private:
    std::shared_ptr<bool> m_done;
};

template <class T>
[[nodiscard]] ModalWait onNextModalInCase(std::function<void(T *)> act, int timeoutMs = 15000)
{
    return ModalWait(onNextModal<T>(std::move(act), timeoutMs));
}
