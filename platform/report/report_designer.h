#pragma once
// The modal report designer: the page with its bands and objects, select,
// move and resize with the mouse or the arrow keys on a grid, add and delete
// memo, picture, line, bar code and QR code objects, a property panel, undo
// and redo, save to the template file.
#include "report_template.h"

#include <QDialog>
#include <QSizeF>
#include <QStringList>
#include <functional>
#include <memory>

class QGraphicsScene;
class QGraphicsView;
class QUndoStack;
class QLineEdit;
class QPlainTextEdit;
class QDoubleSpinBox;
class QSpinBox;
class QComboBox;
class QCheckBox;
class QTabBar;

namespace report {

class DesignItem;

// The caption of a band on the design canvas: its kind in words and its
// name, "页眉：PageHeader1".
QString bandCaption(BandKind kind, const QString &name);
// An object's text on the canvas: as it stands when its wrapped lines fit
// the box, else one line cut short with an ellipsis.
QString designLabel(const QString &text, const QFont &font, const QSizeF &box);

class ReportDesignerDialog : public QDialog {
    Q_OBJECT
public:
    // Edits `path`'s template. `fields` are "alias.field" names offered by the
    // field picker.
    ReportDesignerDialog(const QString &path, const QStringList &fields, QWidget *parent = nullptr);
    ~ReportDesignerDialog() override;

    bool isLoaded() const { return !m_template.isEmpty(); }
    QString loadError() const { return m_error; }
    ReportTemplate &reportTemplate() { return m_template; }
    bool save();
    bool isModified() const { return m_modified; }

    // The report pages of the template, one canvas each (subreport pages too).
    int pageCount() const;
    int currentPage() const { return m_page; }
    void setCurrentPage(int index);

    // Editing steps, also used by the buttons (and tests).
    void selectObject(const QString &name);
    QString selectedObject() const;
    void moveSelected(double dx, double dy);
    void resizeSelected(double dw, double dh);
    void setSelectedAttr(const QString &attr, const QString &value);
    // Adds an object of tag ("TfrxMemoView", ...) to the band under the
    // selection (or the first data band of the page shown); returns its name.
    QString addObject(const QString &tag);
    void deleteSelected();
    void undo();
    void redo();

    void setMessageSink(std::function<void(const QString &)> sink) { m_sink = std::move(sink); }
    // Asked on closing with unsaved changes: 0 save, 1 discard, 2 stay.
    void setSaveQuestion(std::function<int()> ask) { m_ask = std::move(ask); }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void reject() override;

private:
    friend class DesignItem;
    void rebuild();
    void rebuildTabs();
    void keepSelection();
    ReportNode *shownPage();
    void showProperties();
    void applyProperties();
    void snapshot();            // before every change
    ReportNode *nodeByName(const QString &name);
    ReportNode *bandOf(const QString &objectName);
    QString uniqueName(const QString &prefix) const;
    void itemMoved(const QString &name, const QPointF &bandPos);

    ReportTemplate m_template;
    QString m_path;
    QString m_error;
    QStringList m_fields;
    QGraphicsScene *m_scene = nullptr;
    QGraphicsView *m_view = nullptr;
    QTabBar *m_pageTabs = nullptr;
    int m_page = 0;
    std::vector<ReportNode> m_undo, m_redo;
    QString m_selected;
    bool m_modified = false;
    bool m_updating = false;
    std::function<void(const QString &)> m_sink;
    std::function<int()> m_ask;

    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QComboBox *m_fieldPicker = nullptr;
    QDoubleSpinBox *m_left = nullptr, *m_top = nullptr, *m_width = nullptr, *m_height = nullptr;
    QSpinBox *m_fontSize = nullptr;
    QCheckBox *m_bold = nullptr;
    QComboBox *m_align = nullptr;
    QSpinBox *m_frame = nullptr;
    QLineEdit *m_format = nullptr;
    QLineEdit *m_highlight = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
};

} // namespace report
