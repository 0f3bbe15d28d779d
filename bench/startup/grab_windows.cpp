// Grabs every window of both editors to PNG files and writes what each widget shows of its style
// (font, palette, popup list widths) to a text file, so that a change to how the forms are styled
// can be checked pixel for pixel against the build before it.
//
//   startup_grabwindows advanced|basic <folder>     grabs one program's windows into <folder>
//   startup_grabwindows --compare <before> <after>   lists the files that differ, by pixels
//
// The Advanced Editor is grabbed in standalone and in hosted mode (hosted mode needs a JACK
// server for its share port: run it with JACK_DEFAULT_SERVER naming one), every key and nav pad
// window with its LED and display settings hidden and shown, every page of a stacked form, and
// every hidden panel of a main window shown over it. The Basic Editor seeds its presets from
// presets/ beside this program, where the build puts them. Either program runs in a home folder
// of its own, and the Advanced Editor's check for a newer version finds a closed local port: the
// user's settings and files stay as they were, and no grab waits on the network.
//
// Exits with 1 when a mode could not be reached, a file could not be written, or (--compare) a
// file differs, is in one folder only or cannot be read.
#include "app/Mainwindow.h"
#include "app/startup.h"
#include "bench/support/benchwindow.h"
#include "foundation/programstart.h"
#include "basic/Mainwindow.h"
#include "basic/basicconstants.h"
#include "calibration/cvcal.h"
#include "calibration/pedalcal.h"
#include "device/fwupdate.h"
#include "device/troubleshoot.h"
#include "editors/key.h"
#include "editors/keyforms.h"
#include "editors/navkey.h"
#include "editors/navkeyforms.h"
#include "forms/popupcombobox.h"
#include "forms/screenfit.h"
#include "settings/setlist.h"
#include "settings/settings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QStackedWidget>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

QString pathOf(const QWidget *w)
{
    QStringList names;
    for (const QWidget *p = w; p; p = p->parentWidget())
        names.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                : p->objectName());
    return names.join(QLatin1Char('/'));
}

class Grabber
{
public:
    explicit Grabber(const QString &folder)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
    }

    // Whether every file was written and every mode reached.
    bool complete() const { return m_failures == 0; }
    void failed() { ++m_failures; }

    void save(const QString &name, QWidget *w)
    {
        QCoreApplication::processEvents();
        const QString file = QStringLiteral("%1/%2.png").arg(m_folder, name);
        if (!w->grab().toImage().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            failed();
        }
    }

    // The window as it is, each page of its stacked forms, and each hidden panel shown over it.
    void window(const QString &name, QWidget *window)
    {
        window->show();
        save(name, window);
        int stack = 0;
        for (QStackedWidget *pages : window->findChildren<QStackedWidget *>()) {
            const int current = pages->currentIndex();
            for (int i = 0; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                save(QStringLiteral("%1-stack%2-page%3")
                         .arg(name, QString::number(stack), QString::number(i)),
                     window);
            }
            pages->setCurrentIndex(current);
            ++stack;
        }
        window->hide();
    }

    void panels(const QString &name, QWidget *window)
    {
        window->show();
        QList<QWidget *> candidates;
        for (QObject *o : window->children())
            if (auto *w = qobject_cast<QWidget *>(o))
                candidates << w;
        if (auto *main = qobject_cast<QMainWindow *>(window))
            for (QObject *o : main->centralWidget()->children())
                if (auto *w = qobject_cast<QWidget *>(o))
                    candidates << w;
        int n = 0;
        for (QWidget *w : candidates) {
            if (w->isWindow() || !w->isHidden() || w->findChildren<QWidget *>().isEmpty())
                continue;
            w->show();
            w->raise();
            save(QStringLiteral("%1-panel%2-%3").arg(name, QString::number(n++), w->objectName()),
                 window);
            w->hide();
        }
    }

    // What every widget below `root` shows of its style, one line each, sorted; every popup list
    // is built for it first, so this comes after the grabs.
    void describe(const QString &name, QWidget *root)
    {
        QFile file(QStringLiteral("%1/%2.txt").arg(m_folder, name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(file.fileName()),
                         qPrintable(file.errorString()));
            failed();
            return;
        }
        for (QComboBox *combo : root->findChildren<QComboBox *>())
            PopupComboBox::listOf(combo);
        QList<QWidget *> all{root};
        all += root->findChildren<QWidget *>();
        QStringList lines;
        for (QWidget *w : all) {
            QString line;
            QTextStream out(&line);
            const QPalette p = w->palette();
            out << pathOf(w) << ' ' << w->metaObject()->className() << ' ' << w->geometry().x()
                << ',' << w->geometry().y() << ',' << w->width() << 'x' << w->height()
                << (w->isHidden() ? " hidden" : "") << " font=" << w->font().toString();
            for (auto role :
                 {QPalette::WindowText, QPalette::Window, QPalette::Base, QPalette::Text,
                  QPalette::Button, QPalette::ButtonText, QPalette::Highlight})
                out << ' ' << p.color(QPalette::Active, role).name(QColor::HexArgb) << '/'
                    << p.color(QPalette::Disabled, role).name(QColor::HexArgb);
            if (auto *combo = qobject_cast<QComboBox *>(w)) {
                QAbstractItemView *list = PopupComboBox::listOf(combo);
                out << " hint=" << combo->minimumSizeHint().width()
                    << " list=" << list->minimumWidth() << '-' << list->maximumWidth()
                    << " listfont=" << list->font().toString();
            }
            out.flush();
            lines << line;
        }
        // In an order that does not depend on when the lists were built.
        lines.sort();
        const QByteArray text = lines.join(QLatin1Char('\n')).toUtf8() + '\n';
        if (file.write(text) != text.size() || !file.flush()) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(file.fileName()),
                         qPrintable(file.errorString()));
            failed();
        }
    }

private:
    QString m_folder;
    int m_failures = 0;
};

void advanced(Grabber &g, BenchWindow &bench)
{
    MainWindow &window = *bench.create();
    window.show();
    QCoreApplication::processEvents();
    for (EditorMode mode : {EditorMode::Standalone, EditorMode::Hosted}) {
        const QString m = editorModeText(mode);
        if (window.editorMode != mode) {
            // A mode that cannot start says so in a modal box: it is closed at once, so that the
            // run goes on and reports the mode as not reached.
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [] {
                if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    box->reject();
            });
            closer.start(50);
            window.slotSetMode();
            closer.stop();
            if (window.editorMode != mode) {
                std::fprintf(stderr, "cannot switch to %s mode (no JACK server?)\n", qPrintable(m));
                g.failed();
                continue;
            }
        }
        g.window(m + QStringLiteral("-main"), &window);
        g.panels(m + QStringLiteral("-main"), &window);
        window.show();
        for (Key *key : std::as_const(window.keys)) {
            const QString name = QStringLiteral("%1-key%2").arg(m).arg(key->keyIndex());
            g.window(name, key->keyWindow());
            key->keyWindowForm().ledDisplayCheckBox->click();
            g.window(name + QStringLiteral("-led"), key->keyWindow());
            key->keyWindowForm().ledDisplayCheckBox->click();
        }
        g.window(m + QStringLiteral("-nav"), window.navKey->navWindow());
        if (QCheckBox *led = window.navKey->navWindow()->findChild<QCheckBox *>(
                QStringLiteral("showLEDSettings"))) {
            led->click();
            g.window(m + QStringLiteral("-nav-led"), window.navKey->navWindow());
            led->click();
        }
        g.window(m + QStringLiteral("-settings"), window.settings->settingsWindow());
        g.window(m + QStringLiteral("-setlist"), window.setlist->setlistWindow());
        g.window(m + QStringLiteral("-pedalcal"), window.pedalCalDialog);
        g.window(m + QStringLiteral("-cvcal"), window.cvCalDialog);
        if (window.fwUpdateWindow)
            g.window(m + QStringLiteral("-fwupdate"), window.fwUpdateWindow);
        if (window.troubleshootWindow)
            g.window(m + QStringLiteral("-troubleshoot"), window.troubleshootWindow);
        g.describe(m + QStringLiteral("-main"), &window);
        for (Key *key : std::as_const(window.keys))
            g.describe(QStringLiteral("%1-key%2").arg(m).arg(key->keyIndex()), key->keyWindow());
        g.describe(m + QStringLiteral("-nav"), window.navKey->navWindow());
    }
}

void basicEditor(Grabber &g)
{
    basic::MainWindow window;
    g.window(QStringLiteral("basic-main"), &window);
    g.panels(QStringLiteral("basic-main"), &window);
    g.describe(QStringLiteral("basic-main"), &window);
}

int compare(const QString &before, const QString &after)
{
    int differing = 0;
    const QStringList grabbed{QStringLiteral("*.png"), QStringLiteral("*.txt")};
    const QStringList files = QDir(before).entryList(grabbed, QDir::Files);
    for (const QString &name : QDir(after).entryList(grabbed, QDir::Files)) {
        if (!files.contains(name)) {
            std::printf("only after: %s\n", qPrintable(name));
            ++differing;
        }
    }
    for (const QString &name : files) {
        const QString a = before + QLatin1Char('/') + name;
        const QString b = after + QLatin1Char('/') + name;
        if (!QFile::exists(b)) {
            std::printf("missing after: %s\n", qPrintable(name));
            ++differing;
            continue;
        }
        if (name.endsWith(QLatin1String(".txt"))) {
            QFile fa(a), fb(b);
            if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) {
                std::printf("cannot read: %s\n", qPrintable(name));
                ++differing;
            } else if (fa.readAll() != fb.readAll()) {
                std::printf("differs: %s\n", qPrintable(name));
                ++differing;
            }
            continue;
        }
        const QImage ia = QImage(a).convertToFormat(QImage::Format_ARGB32);
        const QImage ib = QImage(b).convertToFormat(QImage::Format_ARGB32);
        if (ia.isNull() || ib.isNull()) {
            std::printf("cannot read: %s\n", qPrintable(name));
            ++differing;
            continue;
        }
        if (ia.size() != ib.size()) {
            std::printf("differs in size: %s\n", qPrintable(name));
            ++differing;
            continue;
        }
        long pixels = 0;
        for (int y = 0; y < ia.height(); ++y)
            for (int x = 0; x < ia.width(); ++x)
                pixels += ia.pixel(x, y) != ib.pixel(x, y);
        if (pixels) {
            std::printf("differs: %s (%ld pixels)\n", qPrintable(name), pixels);
            ++differing;
        }
    }
    std::printf("%lld files compared, %d differ, are in one folder only or cannot be read\n",
                static_cast<long long>(files.size()), differing);
    return differing == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && QLatin1String(argv[1]) == QLatin1String("--compare")) {
        QCoreApplication app(argc, argv);
        return compare(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s advanced|basic <folder> | --compare <before> <after>\n",
                     argv[0]);
        return 2;
    }
    // Started as the program starts: the scale it chooses for the screen, its windows kept on it.
    const bool isBasic = QLatin1String(argv[1]) == QLatin1String("basic");
    const bool scaleChosen = ProgramStart::setScaleEnvironment();
    const std::unique_ptr<QApplication> app = ScreenFit::createApplication(
        argc, argv,
        isBasic ? QSize(basic::BasicApp::largestWindowWidth, basic::BasicApp::largestWindowHeight)
                : Startup::largestWindow(),
        scaleChosen);
    ScreenFit::keepWindowsOnScreen();
    Grabber g(QString::fromLocal8Bit(argv[2]));
    // The home folder of its own, for either program.
    BenchWindow bench;
    if (isBasic)
        basicEditor(g);
    else
        advanced(g, bench);
    return g.complete() ? 0 : 1;
}
