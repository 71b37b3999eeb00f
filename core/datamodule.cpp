/*
 * Builds what the windows share: grid styles, status icons, the local database definitions and
 * Qt's translations. The constructor does this in one pass, and it relies on the session already
 * holding the program path, the official address, the client version and the pool names. Styles
 * and icons come first and cope without a GUI. The pool must be defined before the print database
 * is opened from it, and a failure there ends construction. Icons are only named at this stage;
 * their pictures are drawn and cached on first use.
 */
#include "datamodule.h"

#include "core/data_colours.h"
#include "globals.h"
#include "startup.h"
#include "platform/os/signature_check.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QLibraryInfo>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QTranslator>

#include <stdexcept>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE declares a global function and does
// not work from inside a namespace.
static void initCoreIcons()
{
    Q_INIT_RESOURCE(core_icons);
}

namespace {

// Draws its picture the first time a size is asked for: the data module is
// made before the first window, and few of its pictures are seen before the
// register opens.
class LazySvgIconEngine final : public QIconEngine {
public:
    explicit LazySvgIconEngine(const QString &path) : m_path(path) {}

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        Q_UNUSED(state)
        const int side = std::min(size.width(), size.height());
        if (side <= 0)
            return {};
        // The state is left out of the key because on and off look alike, while each mode has its
        // own picture. The cache may drop an entry at any time; the picture is then drawn again.
        const QString key = QStringLiteral("lazysvg:%1:%2:%3").arg(m_path).arg(side).arg(int(mode));
        QPixmap pm;
        if (QPixmapCache::find(key, &pm))
            return pm;
        QSvgRenderer svg(m_path);
        if (!svg.isValid())
            return {};
        pm = QPixmap(side, side);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        svg.render(&p);
        p.end();
        // The style derives the disabled, active or selected look from the normal picture. When it
        // returns nothing, the normal picture is used and cached for that mode.
        if (mode != QIcon::Normal) {
            QStyleOption opt;
            if (const QPixmap styled = QApplication::style()->generatedIconPixmap(mode, pm, &opt); !styled.isNull())
                pm = styled;
        }
        QPixmapCache::insert(key, pm);
        return pm;
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // On a screen with ratio 2 a 24 by 24 area asks for 48 pixels, and the ratio set below
        // makes them cover 24 units again, so the picture stays sharp. Setting it changes this
        // copy, not the cached pixmap.
        QPixmap pm = pixmap(rect.size() * dpr, mode, state);
        pm.setDevicePixelRatio(dpr);
        painter->drawPixmap(rect, pm);
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(24, 24), QSize(48, 48)}; }
    QIconEngine *clone() const override { return new LazySvgIconEngine(m_path); }
    QString key() const override { return QStringLiteral("lazysvg"); }

private:
    QString m_path;
};

// A missing picture gives a null icon instead of an error, so the image lists keep their
// positions. The QIcon takes ownership of the engine.
QIcon svgIcon(const QString &name)
{
    const QString path = QStringLiteral(":/icons/status/") + name + QStringLiteral(".svg");
    if (!QFile::exists(path))
        return {};
    return QIcon(new LazySvgIconEngine(path));
}

QFont gridFont(bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("sans-serif")});
    // A size in pixels, unlike one in points, does not change with the screen's logical
    // resolution.
    f.setPixelSize(15);
    f.setBold(bold);
    return f;
}

GridTextStyle style(const QColor &background, const QColor &text, bool bold)
{
    GridTextStyle s;
    s.background = background;
    s.foreground = text;
    s.font = gridFont(bold);
    s.hasFont = true;
    return s;
}

} // namespace

TClt_DM1::TClt_DM1(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("Clt_DM1"));
    makeStyles();
    makeImages();

    EditSession().UpgradeCancelled = 1;
    // A downloaded updater left over from an earlier run is never started later.
    EditSession().UpgraderPath = RequestSession().AppPath + QStringLiteral("/LxsUpgrader.exe");
    if (QFile::exists(RequestSession().UpgraderPath))
        QFile::remove(RequestSession().UpgraderPath);
    // Tested apart from the program file, so a signature left behind on its own is removed too.
    const QString sig = SignatureCheck::signaturePath(RequestSession().UpgraderPath);
    if (QFile::exists(sig))
        QFile::remove(sig);
    EditSession().UpdateVersionNo = 42;
    // Put together once from the session as it stands now; a later change of the address or
    // version does not reach the two links.
    const QString updateBase =
        RequestSession().OfficialUrl + QStringLiteral("/down/upload/soft/x86/") + VersionText(RequestSession().ClientVersion);
    EditSession().UpdateExeUrl = updateBase + QStringLiteral("/c/cltupdate.exe");
    EditSession().UpdateInfoUrl = updateBase + QStringLiteral("/c/clt.ini");

    DefineConnectionPool();
    QString error;
    if (!OpenPooled(RequestSession().PoolPrintCfgName, Con_Print, &error))
        throw std::runtime_error(error.toStdString());

    // Comes after the step that can throw: a constructor that throws runs no destructor, and the
    // translators would then be left installed with nobody to delete them.
    loadTranslations();
}

TClt_DM1::~TClt_DM1()
{
    CloseLocalConnections();
    // Going with the application object, whose list of translators is gone
    // by then: a translator takes itself out of it only while it exists.
    qDeleteAll(m_translators);
    m_translators.clear();
    // Clears the global only when it points here, so destroying another instance does not take the
    // current one away.
    if (Clt_DM1 == this)
        Clt_DM1 = nullptr;
}

void TClt_DM1::DefineConnectionPool()
{
    // Assigns the whole list, so a second call refreshes the definitions instead of doubling them.
    // The values are copied from the session and no file is opened here.
    m_pool = {
        {RequestSession().PoolConCfgName, RequestSession().AppPath + QLatin1Char('/') + ConCfgFileName,
         RequestSession().LocalDbPassword},
        {RequestSession().PoolGridCfgName, RequestSession().AppPath + QLatin1Char('/') + GridCfgFileName,
         RequestSession().LocalDbPassword},
        {RequestSession().PoolPrintCfgName, RequestSession().AppPath + QLatin1Char('/') + PrintCfgFileName,
         RequestSession().LocalDbPassword},
    };
}

bool TClt_DM1::OpenPooled(const QString &definitionName, LocalDb &db, QString *error) const
{
    for (const LocalDbDefinition &d : m_pool) {
        // The first definition of that name decides: when its file fails to open, no other is
        // tried. The connection belongs to the caller, and the error text is touched only on
        // failure.
        if (d.name != definitionName)
            continue;
        if (db.open(d.database, d.password))
            return true;
        if (error)
            *error = db.lastError();
        return false;
    }
    if (error)
        *error = QStringLiteral("未定义的本地数据库连接：%1").arg(definitionName);
    return false;
}

void TClt_DM1::CloseLocalConnections()
{
    Con_Print.close();
    // From here on OpenPooled refuses each name as undefined until DefineConnectionPool is called
    // again.
    m_pool.clear();
}

void TClt_DM1::makeStyles()
{
    QPalette pal;
    // A console process has no GUI palette and keeps the default-constructed one. The colours are
    // read once, so a later change of the system theme does not alter the styles.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        pal = QGuiApplication::palette();
    const QColor window = pal.color(QPalette::Base);
    const QColor windowText = pal.color(QPalette::Text);
    const QColor infoBk = pal.color(QPalette::ToolTipBase);
    const QColor btnHighlight = pal.color(QPalette::Light);
    // An invalid QColor, which means no colour given and is not the same as black.
    const QColor none;

    Style_Content = style(window, windowText, false);
    Style_ContentEven = style(none, windowText, false);
    Style_ContentOdd = style(infoBk, windowText, false);
    Style_Content_ReadOnly = style(none, QColor(DataColour::Zero), false);
    Style_Selection = style(QColor(DataColour::SelectionBack), QColor(DataColour::SelectionText), true);
    Style_Header = style(none, windowText, false);
    Style_Footer = style(window, QColor(DataColour::FooterText), true);
    Style_Indicator = style(btnHighlight, windowText, true);
    Style_Group = style(window, QColor(DataColour::GroupText), true);
    Style_GroupSummary = style(QColor(DataColour::GroupSummaryBack), QColor(DataColour::GroupSummaryText), true);
    Style_Background = style(window, none, false);
    Style_Header_Band = style(none, windowText, false);
    Style_Background_Band1 = style(QColor(DataColour::Band1Back), windowText, true);
    Style_Background_Band2 = style(QColor(DataColour::Band2Back), windowText, true);
    Style_Background_Band3 = style(QColor(DataColour::Band3Back), QColor(DataColour::Band3Text), true);
    Style_Background_Band4 = style(QColor(DataColour::Band4Back), windowText, true);
    Style_Footer_Band = style(window, windowText, true);
    Style_Fixcol_Band = style(QColor(DataColour::FixedColumnBand), windowText, true);
}

// The read-only, indicator, numbered band, footer band and fixed column styles are not part of the
// set; code that needs them takes the members directly.
GridStyles TClt_DM1::SharedGridStyles() const
{
    GridStyles s;
    s.content = Style_Content;
    s.contentEven = Style_ContentEven;
    s.contentOdd = Style_ContentOdd;
    s.header = Style_Header;
    s.selection = Style_Selection;
    s.footer = Style_Footer;
    s.group = Style_Group;
    s.groupSummary = Style_GroupSummary;
    s.background = Style_Background;
    s.bandHeader = Style_Header_Band;
    return s;
}

void TClt_DM1::makeImages()
{
    // Pictures need a GUI application; a console process gets empty lists.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // Has to precede the first svgIcon call, which looks the file up in these resources and
    // returns a null icon when it is not found.
    initCoreIcons();
    cxImgs_BillSource = {svgIcon(QStringLiteral("billsource_pc")), svgIcon(QStringLiteral("billsource_mobile"))};

    // Sized up front because the places are filled by index with gaps between them; the highest is
    // 18 + 3 = 21. Places not assigned below stay null icons.
    cxImgs_PactStatus = QList<QIcon>(22);
    for (int i = 0; i < 4; ++i)
        cxImgs_PactStatus[i] = svgIcon(QStringLiteral("pact_state_%1").arg(i));
    cxImgs_PactStatus[9] = svgIcon(QStringLiteral("pact_main"));
    cxImgs_PactStatus[10] = svgIcon(QStringLiteral("pact_sub"));
    cxImgs_PactStatus[11] = svgIcon(QStringLiteral("side_receive"));
    cxImgs_PactStatus[12] = svgIcon(QStringLiteral("side_pay"));
    for (int i = 0; i < 4; ++i)
        cxImgs_PactStatus[18 + i] = svgIcon(QStringLiteral("pass_%1").arg(i));

    cxImgs_PrintStatus = {svgIcon(QStringLiteral("print_0")), svgIcon(QStringLiteral("print_1")),
                          svgIcon(QStringLiteral("print_2"))};
    cxImgs_Tree = {svgIcon(QStringLiteral("tree_node")), svgIcon(QStringLiteral("tree_node_selected"))};
}

void TClt_DM1::loadTranslations()
{
    // Qt's own Chinese texts for its built-in dialogs and editors; a missing
    // translation leaves the built-in texts.
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &name : {QStringLiteral("qtbase_zh_CN")}) {
        auto *t = new QTranslator;
        // A translator is kept only when it both loads and installs. Installing does not pass
        // ownership to the application, so m_translators holds it for the destructor to delete.
        if (t->load(name, dir) && QCoreApplication::installTranslator(t))
            m_translators << t;
        else
            delete t;
    }
}
