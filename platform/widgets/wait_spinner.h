#pragma once
// Activity indicator: a ring of sectors, one of them bright, the bright one
// walking round while the spinner is animated.
#include <QColor>
#include <QWidget>

class QTimer;

class WaitSpinner : public QWidget {
    Q_OBJECT
public:
    explicit WaitSpinner(QWidget *parent = nullptr);

    void start();
    void stop();
    bool isAnimating() const;

    // Index of the bright sector (0..sectorCount()-1).
    int step() const { return m_step; }
    int sectorCount() const { return m_sectors; }

    void setColor(const QColor &c);
    QColor color() const { return m_color; }
    // Time between two steps of the animation.
    void setInterval(int ms);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void advance();

    QTimer *m_timer;
    QColor m_color = Qt::white;
    int m_sectors = 12;
    int m_step = 0;
};
