/*
 * Shows a dialog of fixed size with a header picture painted in code and texts taken from
 * Session(). The constructor builds the layout and fills in telephone, QQ number and web address,
 * while FormShow sets the ownership notice and the version again at each show. Two labels behave
 * as links: eventFilter turns a left-button release on them into a call of their click method.
 * Those methods copy the label's text first and then try the browser.
 */
#include "shell/about_box.h"

#include "core/config_ini.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/startup.h"
#include "forms/form_style.h"
#include "platform/os/shell_open.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

// Logical pixels. The picture takes 118 of the 358 in height, which leaves 240 for the panel of
// texts.
constexpr int kWidth = 546;
constexpr int kHeight = 358;
constexpr int kPictureHeight = 118;

// The picture at the top: the product's mark and title on a blue band.
QPixmap headerPicture(qreal ratio)
{
    // The pixmap is sized in physical pixels and then told its ratio, so all drawing below stays
    // in logical units. At ratio 2 it holds 1092 by 236 pixels, yet the painter still works in 546
    // by 118.
    QPixmap pm(QSize(kWidth, kPictureHeight) * ratio);
    pm.setDevicePixelRatio(ratio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, kWidth, kPictureHeight);
    g.setColorAt(0, QColor(forms::colour::AboutPictureTop));
    g.setColorAt(1, QColor(forms::colour::AboutPictureBottom));
    // A new pixmap has undefined content, so the gradient has to be painted before anything else.
    p.fillRect(QRect(0, 0, kWidth, kPictureHeight), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(forms::colour::AboutGlow));
    // Both circles have their centre outside the picture, which cuts them off. The first is
    // centred 10 above the top and reaches down to 110; the second is centred at 138, below the
    // bottom edge, and shows from 58 on.
    p.drawEllipse(QPointF(kWidth - 60, -10), 120, 120);
    p.drawEllipse(QPointF(kWidth - 10, kPictureHeight + 20), 80, 80);

    QPainterPath tile;
    tile.addRoundedRect(QRectF(28, 27, 64, 64), 14, 14);
    p.fillPath(tile, QColor::fromRgba(forms::colour::AboutTile));
    QSvgRenderer mark(QStringLiteral(":/shell/icons/contract.svg"));
    // Centres the 40-pixel mark on the 64-pixel tile with 12 on each side: 28 + 12 = 40 and 27 +
    // 12 = 39.
    mark.render(&p, QRectF(40, 39, 40, 40));

    QFont title = p.font();
    title.setPixelSize(24);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(forms::colour::AboutTitle));
    const QString name = Session().ProductTitle.isEmpty() ? QStringLiteral("合同管理系统") : Session().ProductTitle;
    // The text starts at 110, right of the tile that ends at 92, and its box ends at 526, 20 short
    // of the edge.
    p.drawText(QRectF(110, 30, kWidth - 130, 34), Qt::AlignLeft | Qt::AlignVCenter, name);
    // Starts as a copy of the title font, so bold has to be switched off again.
    QFont sub = title;
    sub.setPixelSize(13);
    sub.setBold(false);
    p.setFont(sub);
    p.setPen(QColor(forms::colour::AboutSubtitle));
    p.drawText(QRectF(110, 64, kWidth - 130, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("合同登记 · 收付款跟踪 · 提醒与统计"));
    return pm;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setStyleSheet(QStringLiteral("color:%1;").arg(forms::css(forms::colour::AboutCaption)));
    return l;
}

QLabel *value(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    // The values come from the session, so any markup in them is shown literally instead of being
    // rendered.
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}

} // namespace

TFrm_About::TFrm_About(QWidget *owner) : forms::FormWindow(owner)
{
    setObjectName(QStringLiteral("Frm_About"));
    setWindowTitle(QStringLiteral("关于我们"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The base applies a least size and the main window's size on the first show; both are turned
    // off here so that the fixed size holds.
    sizeToMainOnShow = false;
    leastSize = {};
    setFixedSize(kWidth, kHeight);
    setStyleSheet(QStringLiteral("QDialog#Frm_About { background: %1; }").arg(forms::css(forms::colour::PanelBack)));

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_Image1 = new QLabel(this);
    m_Image1->setObjectName(QStringLiteral("Image1"));
    m_Image1->setFixedSize(kWidth, kPictureHeight);
    m_Image1->setScaledContents(true);
    // Painted once, for the pixel ratio at construction; scaled contents fit the picture to the
    // label.
    m_Image1->setPixmap(headerPicture(devicePixelRatioF()));
    v->addWidget(m_Image1);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("GridPanel1"));
    m_GridPanel1 = new QGridLayout(panel);
    m_GridPanel1->setContentsMargins(36, 22, 36, 18);
    m_GridPanel1->setHorizontalSpacing(12);
    m_GridPanel1->setVerticalSpacing(15);
    // The width is shared 2:5:1. The values span columns 1 and 2 and so get six of eight parts,
    // while the notice spans all three.
    m_GridPanel1->setColumnStretch(0, 2);
    m_GridPanel1->setColumnStretch(1, 5);
    m_GridPanel1->setColumnStretch(2, 1);

    m_LB_Ownership = value(QStringLiteral("LB_Ownership"), panel);
    m_LB_Ownership->setAlignment(Qt::AlignCenter);
    m_LB_Ownership->setWordWrap(true);
    m_LB_Ownership->setStyleSheet(QStringLiteral("color:%1;").arg(forms::css(forms::colour::AboutOwnership)));
    m_GridPanel1->addWidget(m_LB_Ownership, 0, 0, 1, 3);

    m_LB_Ver = value(QStringLiteral("LB_Ver"), panel);
    m_LB_Phone = value(QStringLiteral("LB_Phone"), panel);
    m_LB_QQ = value(QStringLiteral("LB_QQ"), panel);
    m_LB_OfficialURL = value(QStringLiteral("LB_OfficialURL"), panel);
    m_GridPanel1->addWidget(caption(QStringLiteral("版本："), panel), 1, 0);
    m_GridPanel1->addWidget(m_LB_Ver, 1, 1, 1, 2);
    m_GridPanel1->addWidget(caption(QStringLiteral("联系电话："), panel), 2, 0);
    m_GridPanel1->addWidget(m_LB_Phone, 2, 1, 1, 2);
    m_GridPanel1->addWidget(caption(QStringLiteral("QQ："), panel), 3, 0);
    m_GridPanel1->addWidget(m_LB_QQ, 3, 1, 1, 2);
    m_GridPanel1->addWidget(caption(QStringLiteral("官方网站："), panel), 4, 0);
    m_GridPanel1->addWidget(m_LB_OfficialURL, 4, 1, 1, 2);
    // The empty row 5 takes the spare height, which keeps the lines above together.
    m_GridPanel1->setRowStretch(5, 1);

    m_LB_QQ->setCursor(Qt::PointingHandCursor);
    m_LB_QQ->setToolTip(QStringLiteral("点击联系我们"));
    m_LB_QQ->setStyleSheet(QStringLiteral("color:%1;").arg(forms::css(forms::colour::WebLink)));
    m_LB_OfficialURL->setCursor(Qt::PointingHandCursor);
    m_LB_OfficialURL->setToolTip(QStringLiteral("访问官方网站"));
    m_LB_OfficialURL->setStyleSheet(
        QStringLiteral("color:%1; text-decoration: underline;").arg(forms::css(forms::colour::AboutWebLink)));
    // QLabel has no signal for a plain click, so the mouse events of these two labels are caught
    // in eventFilter.
    m_LB_QQ->installEventFilter(this);
    m_LB_OfficialURL->installEventFilter(this);
    v->addWidget(panel, 1);

    // Set once here; unlike the version and the notice, these three are not read again by
    // FormShow.
    m_LB_OfficialURL->setText(Session().OfficialUrl);
    m_LB_Phone->setText(Session().ContactPhone);
    m_LB_QQ->setText(Session().ContactQQ);
}

QString TFrm_About::VersionLabelText()
{
    return QStringLiteral("V") + VersionText(Session().ClientVersion) + QStringLiteral("(Build")
           + QString::number(Session().ClientBuild) + QStringLiteral(")[A") + QString::number(Session().SrvActDbVer)
           + QStringLiteral("-S") + QString::number(Session().SrvSysDbVer) + u']';
}

QString TFrm_About::QQContactUrl()
{
    QString site = ReadConfigText(QStringLiteral("Other"), QStringLiteral("ContactQQSite")).trimmed();
    // Trailing slashes go first, so "site//" and "site" both lead to "site/msgrd".
    while (site.endsWith(u'/'))
        site.chop(1);
    const QString number = Session().ContactQQ.trimmed();
    if (site.isEmpty() || number.isEmpty())
        return QString();
    QUrl url(site + QStringLiteral("/msgrd"));
    QUrlQuery q;
    // Query items are encoded by QUrlQuery, so the number cannot run into the next parameter.
    q.addQueryItem(QStringLiteral("v"), QStringLiteral("3"));
    q.addQueryItem(QStringLiteral("uin"), number);
    q.addQueryItem(QStringLiteral("site"), QStringLiteral("qq"));
    q.addQueryItem(QStringLiteral("menu"), QStringLiteral("yes"));
    url.setQuery(q);
    return url.toString(QUrl::FullyEncoded);
}

void TFrm_About::FormShow()
{
    m_LB_Ownership->setText(Session().OwnershipNotice);
    m_LB_Ver->setText(VersionLabelText());
}

void TFrm_About::showEvent(QShowEvent *event)
{
    // the first show's FormShow is the base's
    if (wasShown())
        FormShow();
    forms::FormWindow::showEvent(event);
}

// The copy is made before the address is tested, so the user has the text even when no browser
// opens. An empty address ends the click quietly; a failed opening is reported.
void TFrm_About::LB_OfficialURLClick()
{
    QGuiApplication::clipboard()->setText(m_LB_OfficialURL->text());
    const QString url = Session().OfficialUrl.trimmed();
    if (url.isEmpty())
        return;
    if (!OpenWebAddress(url))
        ShowErrorMsg(QStringLiteral("无法打开官方网站：") + url);
}

// Works like LB_OfficialURLClick but stays silent: without a configured site the click just copies
// the number.
void TFrm_About::LB_QQClick()
{
    QGuiApplication::clipboard()->setText(m_LB_QQ->text());
    const QString url = QQContactUrl();
    if (!url.isEmpty())
        OpenWebAddress(url);
}

bool TFrm_About::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested first because the cast to QMouseEvent is valid for mouse events only.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_LB_OfficialURL) {
            LB_OfficialURLClick();
            // The event ends here; whatever is not a left release on one of the two labels goes on
            // to the base.
            return true;
        }
        if (watched == m_LB_QQ) {
            LB_QQClick();
            return true;
        }
    }
    return forms::FormWindow::eventFilter(watched, event);
}
