#pragma once
// The update log ("升级日志"): a document window showing the version
// history file installed beside the program, read-only, with the header
// stretch and the headings of the versions coloured.
#include "forms/form_window.h"

class LinkTextView;

class TFrm_Clt_UpdateLog : public forms::FormWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_UpdateLog(QWidget *owner = nullptr);

    LinkTextView *RichEdit1() const { return m_RichEdit1; }

    // AppPath + "/KQ_updatelog" + the client version ("7.1") + ".txt".
    static QString LogFilePath();
    // The file's text (UTF-16 or UTF-8 with their marks, UTF-8, else GBK);
    // empty when it is missing or unreadable.
    static QString ReadLogText(const QString &path);

    // At creation: the file into the box (an error leaves it empty).
    void LoadLog();
    // When shown: the header stretch green, the headings red or maroon and
    // bold, the caret at the start.
    void ColourLog();

protected:
    void FormShow() override { ColourLog(); }

private:
    LinkTextView *m_RichEdit1;
};
