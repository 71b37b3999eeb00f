#pragma once
// The start page "导航窗口": a web view showing the page built from our
// template with the current notices, the print styles to update and the
// reminder counts. Every link of the page is caught before the view follows
// it and turned into a command of the client; nothing else is followed.
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class WaitSpinner;
class WebView;

// Not on a forms/ base: the start page, a tab of the main window that is never closed
class TFrm_XT_Welcome : public QWidget {
    Q_OBJECT
public:
    // The owner is the main window; the creation starts LoadPage.
    explicit TFrm_XT_Welcome(QWidget *owner = nullptr);
    ~TFrm_XT_Welcome() override;

    // The page's view; null when the web engine could not be loaded (a
    // note then stands in its place and the links are not reachable).
    WebView *CppWebBrowser1 = nullptr;
    QLabel *EngineMissing = nullptr;
    WaitSpinner *AID_Tree = nullptr;
    QString Memo_Sample;   // the page template
    QString Memo_index;    // the page written last

    HttpClient NHP_Callboard;
    HttpClient NHP_Print;
    HttpClient NHP_Warn;
    MemTable FDM_Callboard;
    MemTable FDM_Print;
    MemTable FDM_Warn;
    int PrintStyleCount = 0;

    // Loads notices, print-style count and reminder counts on a worker, then
    // builds the page. The page stays usable meanwhile.
    void LoadPage();
    // LoadPage now, or once the load under way has ended (it may have read
    // the counts before the change that asks for this).
    void ReloadPage();
    // Fills the template, writes the page file and shows it. False (the view
    // keeps what it showed) when the file could not be written.
    bool BuildNavigatorPage();
    // Acts on one of the page's own link names.
    void CppWebBrowser1BeforeNavigate2(const QString &linkName);
    // Mirrors the server's print styles, then builds the page again.
    void StartPrintSync();
    // Opens the reminder list of a kind, modally.
    void ShowWarnList(int kind);

    QString pageFilePath() const;
    bool isLoading() const { return m_loads > 0; }

    // Runs a main-window command by its handler name; by default on the main
    // window that holds the page.
    std::function<void(const QString &handler)> RunMainCommand;
    // Opens the reminder list; by default the modal TFrm_XT_WarnList1.
    std::function<void(int kind)> OpenWarnList;

    // The reader of one notice (the notice board sets it).
    using NoticeReader = std::function<void(QWidget *owner, int callboardId)>;
    static void SetNoticeReader(NoticeReader reader);

Q_SIGNALS:
    void pageBuilt();              // the page file was written and the view sent to it
    void pageLoaded(bool ok);      // the view finished loading the page
    void loadEnded();              // a LoadPage worker ended

private:
    void runMainCommand(const QString &handler);
    // Lets only the page file itself load; the page's own links are refused
    // and acted on afterwards.
    bool acceptNavigation(const QUrl &url, bool isMainFrame);
    int m_loads = 0;
    bool m_reloadDue = false;
    QString m_pageFolder;
};
