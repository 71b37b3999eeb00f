#pragma once
// "在线升级": checks the update site, shows the current and the latest build
// with the release notes, downloads the updater with its signature and
// hands over to it. UpdateMode 1: from the running main window (owned by
// it); 2: at start-up before any main window (a top-level window that
// downloads a newer build by itself and starts the updater at once).
// Opener: set UpdateMode; TFrm_PC_UpdateVer dlg(owner); dlg.exec().
#include "platform/net/http_client.h"

#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>

class LinkTextView;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;
struct UpgraderDownload;
struct DownloadResult;

class TFrm_PC_UpdateVer : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_PC_UpdateVer(QWidget *owner = nullptr);
    ~TFrm_PC_UpdateVer() override;

    QLabel *LB_Msg = nullptr;
    QLabel *LB_OldVer = nullptr;
    QLabel *LB_NewVer = nullptr;
    QLabel *LB_Title = nullptr;
    LinkTextView *LB_Content = nullptr;
    QProgressBar *PB_Progress = nullptr;
    QLabel *LB_Progress = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QLabel *LB_Ownership = nullptr;
    QLabel *LB_OfficialURL = nullptr;
    HttpClient NetHttp_UpdateVer;

    int CheckResult = 0;
    // Milliseconds since the download started are measured from here.
    QElapsedTimer DownloadStartTick;

    void StartCheck();
    void ShowCheckResult();
    void StartDownload();
    void FinishDownload();
    void BitBtn1Click();
    void BitBtn2Click();
    void ShowProgress(qint64 received, qint64 total);

    int mode() const { return m_mode; }
    bool isChecking() const { return m_checking; }
    bool isDownloading() const { return bool(m_download); }

    // What follows a saved download (tests replace it). The default: mode 2
    // starts the updater at once (RunUpgrader); otherwise the main window is
    // closed, and its exit starts the updater.
    std::function<void(int mode)> HandOver;

    // The release notes with their links, and the bold marks of their heads.
    static void SetReleaseNotes(QTextBrowser *view, const QString &content);

Q_SIGNALS:
    // A download worker has ended (saved, failed or cancelled).
    void downloadEnded();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RunDownload();
    void ShowDownloadState(int state);
    void downloadFinished(const DownloadResult &result);
    void closeNow();

    int m_mode = 1;
    bool m_checking = false;
    bool m_shownOnce = false;
    bool m_closing = false;
    std::shared_ptr<UpgraderDownload> m_download; // while a download runs
};
