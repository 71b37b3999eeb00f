/*
 * Worker threads claim jobs from one shared atomic counter, download and decode each picture, and
 * post the result as a queued call to the loader's thread. Only that thread changes m_done and
 * emits the signals. start() fills m_jobs and m_target before the first thread exists and the
 * workers only read them, so they need no lock.
 */
#include "attachments/thumbnail_loader.h"

#include "attachments/picture_decode.h"
#include "core/error_log.h"

#include <QMetaObject>

ThumbnailLoader::ThumbnailLoader(QObject *parent) : QObject(parent) {}

ThumbnailLoader::~ThumbnailLoader()
{
    cancel();
    for (std::thread &t : m_threads)
        t.join();
}

void ThumbnailLoader::cancel() { m_cancel = true; }

void ThumbnailLoader::start(const ServerTarget &target, std::vector<ThumbnailJob> jobs, int parallel)
{
    m_target = target;
    m_jobs = std::move(jobs);
    m_pending = int(m_jobs.size());
    if (m_jobs.empty()) {
        QMetaObject::invokeMethod(this, &ThumbnailLoader::finished, Qt::QueuedConnection);
        return;
    }
    const int threads = qBound(1, parallel, int(m_jobs.size()));
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { run(); });
}

void ThumbnailLoader::run()
{
    const HttpClient client; // the library's defaults, as the thumbnail threads had
    HttpTransferControl control;
    control.cancel = &m_cancel;
    for (;;) {
        // Each fetch_add hands out a different index, so no job is loaded twice; with 3 jobs,
        // index 3 or above ends a worker.
        const int at = m_next.fetch_add(1);
        if (at >= int(m_jobs.size()) || m_cancel)
            return;
        const ThumbnailJob job = m_jobs[size_t(at)];
        QImage image;
        try {
            const QByteArray data =
                DownloadPicFile(client, m_target, QStringLiteral("l_") + job.filename, control);
            if (!data.isEmpty() && !m_cancel)
                image = DecodeThumbnail(data, 256, nullptr);
        } catch (...) {
            // An exception leaving a std::thread would end the process. The empty image is still
            // posted below, so m_pending can reach zero.
            LogCaughtException("ThumbnailLoader");
        }
        if (m_cancel)
            return;
        // queued to the loader's thread; a destroyed loader drops the call
        QMetaObject::invokeMethod(
            this,
            [this, key = job.key, image] {
                ++m_done;
                emit thumbnailReady(key, image);
                if (--m_pending == 0)
                    emit finished();
            },
            Qt::QueuedConnection);
    }
}
