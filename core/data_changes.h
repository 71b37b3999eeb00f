#pragma once
// Writes of this client that the server took, announced by table from
// whichever thread made them, so a window that shows figures over those
// tables (the start page's reminder counts) can read them again.
#include <QObject>
#include <QString>

class DataChanges : public QObject {
    Q_OBJECT
public:
    static DataChanges &instance();
    // Any thread; receivers on the main thread get it queued.
    static void announce(const QString &table);

Q_SIGNALS:
    void tableWritten(const QString &table);

private:
    DataChanges() = default;
};
