#pragma once
// Text boxes of the notice board, the notes and the update log: plain text
// whose web addresses show as links. A click on a link opens it in the
// default browser, and only when it is an http or https address; any
// other text that looks like an address is left as text.
#include <QList>
#include <QTextBrowser>
#include <QTextEdit>

class QSyntaxHighlighter;

namespace forms {

struct TextLink {
    int position = 0;   // in characters of the plain text
    int length = 0;
    QString href;       // the address a click opens
};

// The web addresses in a plain text: "http://…", "https://…" and "www.…"
// (opened as http), ending at blanks, quotes, angle brackets and Chinese
// punctuation; trailing full stops and commas are not part of them.
QList<TextLink> findWebLinks(const QString &text);

} // namespace forms

// Read-only text with its links clickable.
class LinkTextView : public QTextBrowser {
    Q_OBJECT
public:
    explicit LinkTextView(QWidget *parent = nullptr);

    // Shows the text as it stands and marks its links.
    void setPlainContent(const QString &text);
    // Marks the links of the text already in the document (kept formats).
    void markLinks();

Q_SIGNALS:
    // After a click on a link: the address and whether it was opened.
    void linkActivated(const QString &href, bool opened);

private:
    void openLink(const QUrl &url);
};

// Editable plain text that shows its web addresses as links.
class LinkTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit LinkTextEdit(QWidget *parent = nullptr);

private:
    QSyntaxHighlighter *m_highlighter;
};
