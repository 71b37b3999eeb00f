#pragma once
// "在线升级": checks the update site, shows the current and the latest build
// with the release notes, downloads the updater with its signature and
// hands over to it. UpdateMode 1: from the running main window (owned by
// it); 2: at start-up before any main window (a top-level window that
// downloads a newer build by itself and starts the updater at once).
// Opener: set UpdateMode; TFrm_PC_UpdateVer dlg(owner); dlg.exec().
#include "forms/form_window.h"
#include "platform/net/http_client.h"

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

class TFrm_PC_UpdateVer : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_PC_UpdateVer(QWidget *owner = nullptr);
    ~TFrm_PC_UpdateVer() override;

    QLabel *LB_Msg() const { return m_LB_Msg; }
    QLabel *LB_OldVer() const { return m_LB_OldVer; }
    QLabel *LB_NewVer() const { return m_LB_NewVer; }
    QLabel *LB_Title() const { return m_LB_Title; }
    LinkTextView *LB_Content() const { return m_LB_Content; }
    QProgressBar *PB_Progress() const { return m_PB_Progress; }
    QLabel *LB_Progress() const { return m_LB_Progress; }
    QPushButton *BitBtn1() const { return m_BitBtn1; }
    QPushButton *BitBtn2() const { return m_BitBtn2; }
    QLabel *LB_OfficialURL() const { return m_LB_OfficialURL; }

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
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_LB_Msg = nullptr;
    QLabel *m_LB_OldVer = nullptr;
    QLabel *m_LB_NewVer = nullptr;
    QLabel *m_LB_Title = nullptr;
    LinkTextView *m_LB_Content = nullptr;
    QProgressBar *m_PB_Progress = nullptr;
    QLabel *m_LB_Progress = nullptr;
    QPushButton *m_BitBtn1 = nullptr;
    QPushButton *m_BitBtn2 = nullptr;
    QLabel *m_LB_Ownership = nullptr;
    QLabel *m_LB_OfficialURL = nullptr;
    HttpClient NetHttp_UpdateVer;

    void RunDownload();
    void ShowDownloadState(int state);
    void downloadFinished(const DownloadResult &result);
    void closeNow();

    int m_mode = 1;
    bool m_checking = false;
    bool m_closing = false;
    std::shared_ptr<UpgraderDownload> m_download; // while a download runs
};
