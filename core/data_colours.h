#pragma once
// The colours that carry a meaning in the data: side and state of a
// contract, approval state, amounts, marks of required fields and of the
// grids' layouts. Grid rules and windows of every layer above core take them
// from here by what they mean; the windows' own look (panels, bands, links,
// spinners) is in platform/widgets/style_colours.h. Settings such as
// HighlightColor1/2 (outstanding amounts) are not constants and stay in
// core/globals.h. scripts/check-literals refuses a colour written elsewhere.
#include <QColor>

namespace DataColour {

// Side of a contract ("balancetype").
inline constexpr QRgb ReceivingSide = 0x008000;
inline constexpr QRgb PayingSide = 0xff0000;
// State of a contract ("billstate"): 未开始, 执行中, 已中止.
inline constexpr QRgb StateNotStarted = 0xff0000;
inline constexpr QRgb StateRunning = 0x008080;
inline constexpr QRgb StateStopped = 0xff00ff;
// Approval state ("pass_state"): 未提交, 已提交, 已通过, 未通过.
inline constexpr QRgb PassNotSubmitted = 0xff0000;
inline constexpr QRgb PassSubmitted = 0x3198ff;
inline constexpr QRgb PassApproved = 0x008080;
inline constexpr QRgb PassRefused = 0xff00ff;
// A sub-contract ("pactflag" 1).
inline constexpr QRgb SubContract = 0x800080;
// A count of attachments or a shipped quantity that is not zero.
inline constexpr QRgb NonZeroCount = 0x0000ff;
// An amount, a quantity or a date that is not zero.
inline constexpr QRgb Amount = 0xff0000;
// Text on a highlighted (outstanding amount) background.
inline constexpr QRgb OnHighlight = 0xffffff;
// Zero values and read-only contents.
inline constexpr QRgb Zero = 0x808080;

// Marks of fields and texts: a required field or its caption; an emphasised
// text (a notice line, the administrator flag, the values of a record text);
// a ticked right; a marked column of a layout; an empty value in a QR text.
inline constexpr QRgb Required = 0xff0000;
inline constexpr QRgb Emphasis = 0xff0000;
inline constexpr QRgb RightTicked = 0xff0000;
inline constexpr QRgb MarkedColumn = 0xff0000;
inline constexpr QRgb EmptyValue = 0x808080;
// The contract editor's field groups: the two parties, amounts and dates,
// states, the sub-contract link, user fields.
inline constexpr QRgb GroupMain = Required;
inline constexpr QRgb GroupPartyA = 0x008000;
inline constexpr QRgb GroupPartyB = 0x8000ff;
inline constexpr QRgb GroupAmounts = 0x0000ff;
inline constexpr QRgb GroupStates = 0x008080;
inline constexpr QRgb GroupLink = 0x800080;
inline constexpr QRgb GroupUser = 0x808000;

// The update log: the header stretch, "升级内容：" and "正式版发布！".
inline constexpr QRgb LogHeader = 0x008000;
inline constexpr QRgb LogContent = 0xff0000;
inline constexpr QRgb LogRelease = 0x800000;

// The grids' shared styles (the data module) and the layout painter.
inline constexpr QRgb SelectionBack = 0xffff00;
inline constexpr QRgb SelectionText = 0x800000;
inline constexpr QRgb FooterText = 0xff0000;
inline constexpr QRgb GroupText = 0x0000ff;
inline constexpr QRgb GroupSummaryBack = 0xffff80;
inline constexpr QRgb GroupSummaryText = 0xff00ff;
inline constexpr QRgb Band1Back = 0x8ac5ff;
inline constexpr QRgb Band2Back = 0xffd6ac;
inline constexpr QRgb Band3Back = 0xe1e1ff;
inline constexpr QRgb Band3Text = 0xff0000;
inline constexpr QRgb Band4Back = 0xe1e1ff;
inline constexpr QRgb FixedColumnBand = 0x00ffff;
inline constexpr QRgb LayoutCaption = 0xff0000; // caption and hidden-column cells of the layout editor
inline constexpr QRgb LayoutText = 0x000000;

// Attachments: the frame of the current tile, a tile's remark, a picture
// that cannot be shown.
inline constexpr QRgb CurrentTile = 0xff0000;
inline constexpr QRgb TileRemark = 0xff0000;
inline constexpr QRgb PlaceholderLine = 0x969696;
inline constexpr QRgb PlaceholderBack = 0xf5f5f5;
inline constexpr QRgb PlaceholderText = 0x6e6e6e;
inline constexpr QRgb PageFrame = 0xa0a0a0; // a PDF page's thumbnail
inline constexpr QRgb PaperBack = 0xffffff;

} // namespace DataColour
