#pragma once
// The report template file (.fr3 XML) as a tree of elements. Every element and
// attribute is kept in file order, known or not, so a save writes back what a
// load read.
#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>
#include <vector>

struct ReportNode {
    QString tag;
    QList<std::pair<QString, QString>> attrs;   // file order
    std::vector<ReportNode> children;
    QString text;                               // character content, rarely used

    bool has(QStringView name) const;
    QString attr(QStringView name, const QString &def = QString()) const;
    double num(QStringView name, double def = 0) const;
    int integer(QStringView name, int def = 0) const;
    bool flag(QStringView name, bool def = false) const;   // "True"/"False", "1"/"0"
    void setAttr(const QString &name, const QString &value);  // replaces in place or appends
    bool removeAttr(QStringView name);
    QString name() const { return attr(u"Name"); }

    // First descendant (or this node) with the given Name attribute.
    ReportNode *findByName(QStringView objectName);
    const ReportNode *findByName(QStringView objectName) const;
    bool operator==(const ReportNode &o) const = default;
};

class ReportTemplate {
public:
    // Reads the file. A file that is not well-formed is read again with stray
    // control characters and bare ampersands mended; when that fails too the
    // error names the line and column of the first fault. Bytes that the
    // declared encoding (UTF-8 when none) cannot read are read as GB18030, as
    // templates saved on Chinese systems are; encodingNote() then says so.
    bool loadFromData(const QByteArray &data, QString *error = nullptr);
    bool loadFromFile(const QString &path, QString *error = nullptr);
    // Writes in the encoding the last load read, declared as such (UTF-8
    // where that encoding cannot hold the text).
    QByteArray saveToData() const;
    bool saveToFile(const QString &path, QString *error = nullptr) const;

    bool isEmpty() const { return m_root.tag.isEmpty(); }
    ReportNode &root() { return m_root; }
    const ReportNode &root() const { return m_root; }
    // The "TfrxReportPage" children of the root, in order.
    std::vector<const ReportNode *> pages() const;
    std::vector<ReportNode *> pages();
    // Template carries script code (never run; the engine says so once).
    bool hasScript() const;
    // Whether the last load needed mending of the text.
    bool wasMended() const { return m_mended; }
    // The encoding the last load read the text in ("UTF-8", "GB18030", ...).
    QByteArray encoding() const { return m_encoding; }
    // Empty, or which encoding was used when the declared one failed.
    QString encodingNote() const { return m_encodingNote; }

private:
    ReportNode m_root;
    bool m_mended = false;
    QByteArray m_encoding = "UTF-8";
    bool m_bom = false;
    QString m_encodingNote;
};

// Band kinds by element name.
enum class BandKind {
    None, ReportTitle, ReportSummary, PageHeader, PageFooter, ColumnHeader, ColumnFooter,
    Header, Footer, MasterData, DetailData, SubdetailData, GroupHeader, GroupFooter, Child, Overlay,
};
BandKind bandKindOf(QStringView tag);
bool isDataBand(BandKind k);

// 96-dpi pixels per millimetre: the unit of objects and bands.
constexpr double kReportPxPerMm = 3.7795275591;
