#pragma once
// Fetches the thumbnails ("l_" copies) of a list of attachments with a
// bounded number of requests at once, decodes them on its own threads and
// hands each one to the GUI thread as it arrives. Destroying the loader
// cancels the transfers and waits for its threads.
#include "attachments/picfile_senders.h"

#include <QImage>
#include <QObject>
#include <atomic>
#include <thread>
#include <vector>

struct ThumbnailJob {
    qint64 key = 0;      // the attachment's record key: tiles may go while it loads
    QString filename;    // stored name; "l_" + it is asked for
};

class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailLoader(QObject *parent = nullptr);
    ~ThumbnailLoader() override;

    static constexpr int DefaultParallel = 6;

    // Starts the jobs; a loader runs one list.
    void start(const ServerTarget &target, std::vector<ThumbnailJob> jobs, int parallel = DefaultParallel);
    void cancel();
    bool running() const { return m_pending > 0; }
    int done() const { return m_done; }

signals:
    // An empty image when the thumbnail is missing or unreadable.
    void thumbnailReady(qint64 key, const QImage &image);
    void finished();

private:
    void run();

    ServerTarget m_target;
    std::vector<ThumbnailJob> m_jobs;
    std::atomic<int> m_next {0};
    std::atomic<int> m_pending {0};
    int m_done = 0;
    std::atomic<bool> m_cancel {false};
    std::vector<std::thread> m_threads;
};
