#pragma once
// Reading the rich text (RTF) that rich-text objects store: paragraphs,
// alignment, bold, italic, underline, strike-out, font size and colour, and
// the text itself in the document's code page or as Unicode escapes.
// Pictures, tables and other destinations are skipped.
#include "report_prepared.h"

#include <QByteArray>
#include <functional>
#include <vector>

namespace report {

std::vector<RichRun> parseRtf(const QByteArray &rtf);
// The runs as HTML for QTextDocument, each run's text through `text`.
QString richHtml(const std::vector<RichRun> &runs, const std::function<QString(const RichRun &)> &text);
QString richPlainText(const std::vector<RichRun> &runs);

} // namespace report
