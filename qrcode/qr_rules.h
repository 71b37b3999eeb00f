#pragma once
// Pure rules of the contract QR code and of the QR content set-up: the
// link, the move buttons, the page of the preview and the body that saves
// one style's rows.
#include "platform/grid/grid_layout_row.h"
#include "platform/net/json_request.h"

#include <QString>
#include <vector>

class MemTable;

// The parts of the link under which the server shows a contract.
struct QrLinkParts {
    QString srvUrl;     // ends with "/"
    QString host;       // the server address as entered in the connection set-up
    int accountId = 0;
    int staffId = 0;
    int pactId = 0;
    QString token;      // the contract's QR token ("qrtoken"), the address's secret part
};

// SrvUrl + "U_ViewData/" + host/account/staff/pact + "?json=false", then
// "&key=" + token when the contract has one; empty when no staff member is
// chosen (staff id 0), which hides the code.
QString QrViewLink(const QrLinkParts &parts);

// Which of 首张, 上一张, 下一张, 尾张 are enabled on row `rowNo` (1-based) of
// `rowCount` rows.
struct QrMoveButtons {
    bool first = false;
    bool prior = false;
    bool next = false;
    bool last = false;
    bool operator==(const QrMoveButtons &) const = default;
};
QrMoveButtons QrMoveButtonStates(int rowCount, int rowNo);

// The number of QR styles ("样式1" to "样式6").
inline constexpr int QrStyleCount = 6;

// The condition of one style's shared rows on "aa_stafflvcfg".
QString QrLayoutCondition(const QString &gridName, int style);

// Special characters of HTML (& < > " ') as entities.
QString HtmlEscaped(const QString &text);

// The page template: four placeholders, no script, a policy that forbids
// scripts, frames and anything fetched.
QString QrPageTemplate();

// "<tr><th>caption</th><td>sample</td></tr>" for every shown row, ordered by
// 自定义顺序 (rows with equal numbers in their present order); captions escaped.
QString QrPreviewRows(const std::vector<GridLayoutRow> &rows);

// The template with its placeholders replaced; the notice is escaped.
QString QrPreviewPage(const QString &pageTemplate, const std::vector<GridLayoutRow> &rows, const QString &notice);

// "XT_ColCfg/" for the rows of one QR style: owner NULL, "qrcodeflag" "1",
// "qrcodestyle" the style as a number, the style in "s_bycolname" of every
// row. A missing text is written as '', any other missing value as NULL.
JsonRequest QrConfigRequest(const QString &gridName, const MemTable &rows, int style);
