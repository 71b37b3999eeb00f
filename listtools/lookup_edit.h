#pragma once
// The drop-down edits of coded fields and the popup panel that shows a
// lookup frame under them.
//
// Convention for every editor of the client: a code-table or entity field is
// a LookupEdit. Its text is the picked display text and its Tag (tag(),
// setTag(), also the Q_PROPERTY "Tag") the picked key, 0 for none. The
// editor reads tag() when it saves. The edit is read-only for typing.
//
// How a host embeds a lookup (once per host form):
//
//   PL_OneQuery = new LookupPanel(this);                 // hidden popup
//   Frm_AA_OneQuery1 = new TFrm_AA_OneQuery(PL_OneQuery); // the frame fills the panel
//   Box_Unit = new LookupEdit(this);
//   Box_Unit->setPopupPanel(PL_OneQuery);
//   connect(Box_Unit, &LookupEdit::popupInit, this, [this] {
//       Frm_AA_OneQuery1->OpenLookup(PL_OneQuery, Box_Unit, "aa_unit", "unitid", "*", "");
//   });
//
// Down in the edit (or its drop-down button) emits popupInit(), where the
// host configures the frame, then shows the panel under the edit with the
// focus in the frame's search box. The frame closes the panel after a pick.
// Grid cells use the panel directly: a popup column's handler calls
// OpenLookup of the frame in grid mode and then panel->popupUnder(editor).
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QVariant>

class LookupPanel;
class QIcon;

// The small arrow of a read-only drop-down edit (also the sign-in pickers').
QIcon DropDownArrowIcon();

class LookupEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int Tag READ tag WRITE setTag NOTIFY tagChanged)
public:
    explicit LookupEdit(QWidget *parent = nullptr);

    int tag() const { return m_tag; }
    void setTag(int tag);
    // Text and Tag at once.
    void setPick(int id, const QString &text);
    void clearPick() { setPick(0, QString()); }

    void setPopupPanel(LookupPanel *panel);
    LookupPanel *popupPanel() const { return m_panel; }
    // popupInit(), then the panel under the edit. Nothing while disabled.
    void dropDown();
    bool isPopupOpen() const;
    // Hides the panel when it is open for this edit.
    void closePopup();

signals:
    // The drop-down is about to open: configure the lookup frame here.
    void popupInit();
    void tagChanged(int tag);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_tag = 0;
    QPointer<LookupPanel> m_panel;
};

// A popup window that holds one lookup frame. Its width is set by the frame
// on each opening; it closes on a click outside, like any drop-down.
class LookupPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDefaultWidth = 300;
    static constexpr int kDefaultHeight = 260;

    explicit LookupPanel(QWidget *host);

    // Puts the frame into the panel (the frames do it when created in one).
    void setFrame(QWidget *frame);
    QWidget *frame() const { return m_frame; }
    // Shows the panel under the anchor (above it when the screen ends),
    // focused on the frame.
    void popupUnder(QWidget *anchor);
    void closePopup();
    QWidget *anchor() const { return m_anchor; }

signals:
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<QWidget> m_frame;
    QPointer<QWidget> m_anchor;
};

// Writes a picked value into a host's companion control, whatever it is:
// a line edit or label gets the text, a spin box the number, a plain or rich
// text edit the text. Null controls are skipped.
void SetControlText(QWidget *control, const QString &text);
// A number from a table value: exact text for text controls, the value for
// spin boxes.
void SetControlNumber(QWidget *control, const QVariant &value);
// The text a companion control shows (for tests and hosts).
QString ControlText(const QWidget *control);
