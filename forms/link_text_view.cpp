/*
 * Finds web addresses in plain text and shows them as links, in a read-only view and in an
 * editable box. Both take their positions from findWebLinks, so the same text gets the same links
 * in either. The view writes anchors into its document, and a click runs through anchorClicked to
 * openLink, which tries to open the address and reports the result. The editable box only colours
 * its text through a highlighter, so its links have no anchors.
 */
#include "forms/link_text_view.h"

#include "platform/os/shell_open.h"

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace forms {

QList<TextLink> findWebLinks(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("(?:https?://|www\\.)[^\\s<>\"'\\x{3000}-\\x{303F}\\x{FF01}-\\x{FF0F}\\x{FF1A}-\\x{FF20}\\x{FF3B}-\\x{FF40}\\x{FF5B}-\\x{FF65}]+"),
        QRegularExpression::CaseInsensitiveOption);
    QList<TextLink> links;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        QString found = m.captured(0);
        while (!found.isEmpty() && QStringLiteral(".,;:!?)]}").contains(found.back()))
            found.chop(1);
        const bool bare = found.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
        if (bare ? found.size() <= 4 : !found.contains(QLatin1String("://")) || found.endsWith(QLatin1String("://")))
            continue;
        TextLink l;
        l.position = int(m.capturedStart(0));
        l.length = int(found.size());
        l.href = bare ? QStringLiteral("http://") + found : found;
        links.append(l);
    }
    return links;
}

} // namespace forms

namespace {

QTextCharFormat linkFormat(const QPalette &palette)
{
    QTextCharFormat f;
    f.setForeground(palette.color(QPalette::Link));
    f.setFontUnderline(true);
    return f;
}

class LinkHighlighter : public QSyntaxHighlighter {
public:
    LinkHighlighter(QTextDocument *doc, QWidget *owner) : QSyntaxHighlighter(doc), m_owner(owner) {}

protected:
    // Runs per paragraph, so the link positions count from the start of that block, as setFormat
    // expects.
    void highlightBlock(const QString &text) override
    {
        const QTextCharFormat f = linkFormat(m_owner->palette());
        for (const forms::TextLink &l : forms::findWebLinks(text))
            setFormat(l.position, l.length, f);
    }

private:
    QWidget *m_owner;
};

} // namespace

LinkTextView::LinkTextView(QWidget *parent) : QTextBrowser(parent)
{
    setReadOnly(true);
    // With both switches off the browser does not navigate by itself; it only emits anchorClicked.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QTextBrowser::anchorClicked, this, &LinkTextView::openLink);
}

void LinkTextView::setPlainContent(const QString &text)
{
    setPlainText(text);
    markLinks();
}

// Plain-text offsets serve as cursor positions because a paragraph break counts as one character
// in both. Call it after the text is set, since later text is not marked.
void LinkTextView::markLinks()
{
    QTextDocument *doc = document();
    const QString text = doc->toPlainText();
    const QList<forms::TextLink> links = forms::findWebLinks(text);
    if (links.isEmpty())
        return;
    QTextCursor c(doc);
    c.beginEditBlock();
    for (const forms::TextLink &l : links) {
        c.setPosition(l.position);
        c.setPosition(l.position + l.length, QTextCursor::KeepAnchor);
        QTextCharFormat f = linkFormat(palette());
        f.setAnchor(true);
        f.setAnchorHref(l.href);
        c.mergeCharFormat(f);
    }
    c.endEditBlock();
}

void LinkTextView::openLink(const QUrl &url)
{
    const QString href = url.toString();
    // Only web addresses leave the program; nothing here runs a file.
    const bool opened = OpenWebAddress(href);
    emit linkActivated(href, opened);
}

LinkTextEdit::LinkTextEdit(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_highlighter = new LinkHighlighter(document(), this);
}
