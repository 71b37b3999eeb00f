#pragma once
// The reader of one notice ("公告信息"), opened from the start page: the
// title, a line with author, time, readings and length, and the text.
// Every opening counts one reading on the server.
#include "forms/form_window.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"

class LinkTextView;
class QLabel;
class WaitSpinner;

class TFrm_Clt_CallboardQuery1 : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_CallboardQuery1(QWidget *owner = nullptr);

    int CallboardId = 0;   // set by the opener

    QLabel *LB_Title() const { return m_LB_Title; }
    QLabel *LB_Viewcnt() const { return m_LB_Viewcnt; }
    WaitSpinner *AID_Tree() const { return m_AID_Tree; }
    LinkTextView *cxRichEdit1() const { return m_cxRichEdit1; }

    void LoadNotice();
    void CountReading();

    bool isLoading() const { return m_loading; }
    bool isCounting() const { return m_counting; }

    // The information line: "发布人：" + author, "发布时间：" + time
    // (yyyy-mm-dd hh:mm), "阅读：" + readings, "字符数：" + length,
    // six blanks apart.
    static QString InfoLine(MemTable &notice);

Q_SIGNALS:
    void loadFinished();
    void countFinished();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    MemTable FDM_Edit1;
    HttpClient NHP_Edit1;

    QLabel *m_LB_Title;
    QLabel *m_LB_Viewcnt;
    WaitSpinner *m_AID_Tree;
    LinkTextView *m_cxRichEdit1;

    bool m_loading = false;
    bool m_counting = false;
};

// Opens the reader of a notice modally and frees it afterwards.
void OpenCallboardReader(QWidget *owner, int callboardId);
