// A child of bench_startup: starts as a program does, shows its first window
// and prints the milliseconds since the process began once that window has
// been painted and flushed to the display, then quits. Built four ways (see
// CMakeLists.txt).
#include <QApplication>
#include <QBackingStore>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <dlfcn.h>

#ifdef CHILD_CLIENT
#include "app/install_windows.h"
#include "forms/form_style.h"
#include "shell/login_dialog.h"
#else
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#endif
#ifdef CHILD_ENGINE_LINKED
#include <QWebEngineProfile>
#endif
#ifdef CHILD_MODULES_LINKED
#define POINTERHOLDER_TRANSITION 4
#include <QCamera>
#include <QChart>
#include <QPdfDocument>
#include <QPdfView>
#include <qpdf/QPDF.hh>
#endif

namespace {

// Milliseconds since the process started (CLOCK_MONOTONIC against the
// parent's stamp passed on the command line).
double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

bool g_painted = false;

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            g_painted = true;
        return QObject::eventFilter(o, e);
    }
};

} // namespace

// Stands in for Qt's own, as the probe does in the client: the first flush
// after the first paint is the moment measured.
void QBackingStore::flush(const QRegion &region, QWindow *window, const QPoint &offset)
{
    using Flush = void (*)(QBackingStore *, const QRegion &, QWindow *, const QPoint &);
    static const auto real = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint"));
    real(this, region, window, offset);
    static bool done = false;
    if (g_painted && !done) {
        done = true;
        std::printf("painted %.3f\n", nowMs());
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
#ifdef CHILD_ENGINE_LINKED
    // Keeps the engine's library referenced, as the client did.
    if (argc > 99)
        QWebEngineProfile::defaultProfile();
#endif
#ifdef CHILD_MODULES_LINKED
    // Keeps the libraries of the lazily loaded modules referenced, as the
    // client linked them before.
    if (argc > 99) {
        QChart chart;
        QCamera camera;
        QPDF pdf;
        QPdfDocument document;
        QPdfView view;
    }
#endif
#ifdef CHILD_CLIENT
    forms::applyClientFont();
    InstallClientWindows();
    TFrm_Clt_LoginUser dialog(nullptr);
    dialog.LoginMode = 1;
#else
    // The same fields and captions as the client's sign-in dialog: the
    // first Chinese text costs the font fallback in either program.
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("系统登陆"));
    auto *form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("账   套："), new QLineEdit(&dialog));
    form->addRow(QStringLiteral("操作员："), new QLineEdit(&dialog));
    auto *password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    password->setPlaceholderText(QStringLiteral("请输入密码"));
    form->addRow(QStringLiteral("密   码："), password);
    form->addRow(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog));
#endif
    FirstPaint spy;
    dialog.installEventFilter(&spy);
    dialog.show();
    return app.exec();
}
