/*
 * Loads a text file named after the client version into a text view and colours parts of it. The
 * constructor builds the window and calls LoadLog, which has ReadLogText turn the bytes into text.
 * Colouring waits for FormShow, so ColourLog works on a document that is already filled. It
 * addresses text by character position and leaves the clipping to colourStretch.
 */
#include "shell/update_log_viewer.h"

#include "core/data_colours.h"
#include "core/error_log.h"
#include "core/globals.h"
#include "core/startup.h"
#include "forms/form_style.h"
#include "forms/record_text.h"
#include "forms/link_text_view.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

void colourStretch(QTextDocument *doc, int position, int length, const QColor &colour, bool bold)
{
    // characterCount includes the closing paragraph mark, hence the 1 taken off. A text of 100
    // characters counts 101, so end is at most 100 and a stretch starting at 171 is skipped.
    const int end = qMin(position + length, doc->characterCount() - 1);
    if (position < 0 || position >= end)
        return;
    QTextCursor c(doc);
    c.setPosition(position);
    c.setPosition(end, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setForeground(colour);
    if (bold)
        f.setFontWeight(QFont::Bold);
    // Merging changes only the properties set in f and keeps the rest of the text's format.
    c.mergeCharFormat(f);
}

} // namespace

TFrm_Clt_UpdateLog::TFrm_Clt_UpdateLog(QWidget *owner) : forms::FormWindow(owner)
{
    // the whole client area of the main window, sized here
    sizeToMainOnShow = false;
    setWindowTitle(QStringLiteral("升级日志"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_RichEdit1 = new LinkTextView(this);
    m_RichEdit1->setFrameShape(QFrame::NoFrame);
    m_RichEdit1->document()->setDocumentMargin(14);
    root->addWidget(m_RichEdit1);
    leastSize = {forms::MinFormWidth, forms::MinFormHeight};
    setMinimumSize(leastSize);
    if (Session().MainClientWidth > 0 && Session().MainClientHeight > 0)
        resize(Session().MainClientWidth, Session().MainClientHeight);
    LoadLog();
}

QString TFrm_Clt_UpdateLog::LogFilePath()
{
    return QDir(Session().AppPath)
        .filePath(QStringLiteral("KQ_updatelog") + VersionText(Session().ClientVersion) + QStringLiteral(".txt"));
}

QString TFrm_Clt_UpdateLog::ReadLogText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = f.readAll();
    // readAll returns whatever it got before an error, so a partly read file is caught here and
    // treated as unreadable.
    if (f.error() != QFileDevice::NoError)
        return QString();
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder dec(*bom);
        QString text = dec(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    // UTF-8 is tried before GB18030 because Chinese text in GB18030 is seldom valid UTF-8, so an
    // error here is a good sign of the other encoding. Stateless makes a sequence cut off at the
    // end count as an error too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GB18030");
    // Where Qt has no GB18030 converter, the UTF-8 result is kept, with replacement characters for
    // the bad bytes.
    return gbk.isValid() ? gbk(bytes) : text;
}

void TFrm_Clt_UpdateLog::LoadLog()
{
    try {
        const QString path = LogFilePath();
        if (QFile::exists(path))
            m_RichEdit1->setPlainContent(ReadLogText(path));
    } catch (...) {
        LogCaughtException("reading the update log");
        m_RichEdit1->clear();
    }
}

void TFrm_Clt_UpdateLog::ColourLog()
{
    QTextDocument *doc = m_RichEdit1->document();
    m_RichEdit1->setUpdatesEnabled(false);
    // a fixed stretch of the file's header
    colourStretch(doc, 171, 83, QColor(DataColour::LogHeader), false);
    const QString text = doc->toPlainText();
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QTextDocument::FindFlags how = QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords;
    for (const QString &line : lines) {
        int length = 0;
        QColor colour;
        // The lengths count characters from where the line's text is found. A line holding both
        // phrases takes this first branch.
        if (line.contains(QStringLiteral("升级内容："))) {
            length = 13;
            colour = QColor(DataColour::LogContent);
        } else if (line.contains(QStringLiteral("正式版发布！"))) {
            length = 14;
            colour = QColor(DataColour::LogRelease);
        } else {
            continue;
        }
        // The first place the line's text stands: a repeated heading
        // colours its first appearance only.
        const QTextCursor found = doc->find(line, 0, how);
        if (!found.isNull())
            colourStretch(doc, found.selectionStart(), length, colour, true);
    }
    m_RichEdit1->setUpdatesEnabled(true);
    m_RichEdit1->setFocus(Qt::OtherFocusReason);
    QTextCursor start(doc);
    start.movePosition(QTextCursor::Start);
    m_RichEdit1->setTextCursor(start);
}
