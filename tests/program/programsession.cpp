#include "tests/program/programsession.h"

#include "basic/sysexcomposer.h"
#include "image/sysexcomposer.h"
#include "tests/program/programrun.h"
#include "tests/support/midicapture.h"
#include "tests/support/xdesktop.h"
#include "tools/simcontroller/simcontroller.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSettings>
#include <QtTest>

namespace ProgramSession {

QJsonObject builtInFile(const QString &name)
{
    return readJson(QStringLiteral(TREVALON_SOURCE_DIR "/resources/presets/") + name);
}

void setModline(QJsonObject &preset, const QString &prefix, std::initializer_list<Field> fields)
{
    for (const Field &field : fields)
        preset.insert(prefix + QLatin1String(field.first), QJsonValue::fromVariant(field.second));
}

void setGlobal(QJsonObject &settings, std::initializer_list<Field> fields)
{
    QJsonObject global = settings.value(QStringLiteral("Global")).toObject();
    for (const Field &field : fields)
        global.insert(QLatin1String(field.first), QJsonValue::fromVariant(field.second));
    settings.insert(QStringLiteral("Global"), global);
}

QJsonObject setlistFile(const QStringList &names)
{
    QJsonObject setlist;
    for (int i = 0; i < 16; ++i)
        setlist.insert(QString::number(i), i < names.size() ? names.at(i) : QStringLiteral("[EMPTY]"));
    return setlist;
}

QJsonObject allToSharePort(QJsonObject presets)
{
    for (auto preset = presets.begin(); preset != presets.end(); ++preset) {
        QJsonObject fields = preset.value().toObject();
        for (auto field = fields.begin(); field != fields.end(); ++field) {
            if (field.key().endsWith(QLatin1String("_device")))
                field.value() = QStringLiteral("Trevalon Share");
        }
        preset.value() = fields;
    }
    return presets;
}

QJsonObject readJson(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

bool writeJson(const QString &path, const QJsonObject &object)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) >= 0 && file.commit();
}

bool writeStore(const QString &storeFile, std::initializer_list<std::pair<const char *, QString>> values)
{
    QSettings store(storeFile, QSettings::IniFormat);
    store.setValue(QStringLiteral("softwareUpdateCheckUrl"), QStringLiteral("http://127.0.0.1:9/softwareVersionCheck.json"));
    for (const auto &value : values)
        store.setValue(QLatin1String(value.first), value.second);
    store.sync();
    return store.status() == QSettings::NoError;
}

namespace {

// Waits until `size` stays the same for 300 ms, at most 10 s; the size then.
qsizetype quietSize(const std::function<qsizetype()> &size)
{
    // JACK hands the last bytes over within a few periods.
    QDeadlineTimer deadline(10000);
    qsizetype last = -1;
    while (last != size() && !deadline.hasExpired()) {
        last = size();
        QTest::qWait(300);
    }
    return last;
}

} // namespace

qsizetype settled(SimController &controller)
{
    return quietSize([&controller] { return controller.received().size(); });
}

void settled(const MidiCapture &capture)
{
    quietSize([&capture] { return capture.stream().size(); });
}

QList<QByteArray> composedSetlist(const QString &dataFolder, const QStringList &names, const QJsonObject &settings)
{
    QFile file(dataFolder + QStringLiteral("/presets.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QVariantMap presets = QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
    QList<QVariantMap> setlist;
    for (const QString &name : names) {
        // The first preset of the name, as the program sends it.
        for (auto it = presets.cbegin(); it != presets.cend(); ++it) {
            if (it.value().toMap().value(QStringLiteral("preset_name")).toString() == name) {
                setlist << it.value().toMap();
                break;
            }
        }
    }
    SysExComposer composer;
    composer.connected = true;
    QList<QByteArray> sent;
    QObject::connect(
        &composer, &SysExComposer::signalSendSysEx, &composer,
        [&sent](uchar *data, int length) { sent << QByteArray(reinterpret_cast<const char *>(data), length); },
        Qt::DirectConnection);
    composer.slotComposeAttributeListFromSetlist(setlist, settings.toVariantMap(), {});
    return sent;
}

QList<QByteArray> composedBasicPresets(const QString &presetFile)
{
    QFile file(presetFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QVariantMap master = QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
    basic::SysExComposer composer;
    QList<QByteArray> sent;
    QObject::connect(
        &composer, &basic::SysExComposer::signalSendSysEx, &composer,
        [&sent](uchar *data, int length) { sent << QByteArray(reinterpret_cast<const char *>(data), length); },
        Qt::DirectConnection);
    composer.slotComposeAttributeListFromPreset({}, master, 0);
    return sent;
}


} // namespace ProgramSession

// The forms' fixed geometry, in their own pixels: the Advanced Editor's "Send To Trevalon" lies
// at (26, 90) in the main form (its frame at (10, 18), the button at (16, 72), 209 x 33) and the
// indicator at (480, 105), 201 x 29; the Basic Editor's SAVE + SEND at (845, 272), 140 x 50, and
// its indicator at (850, 57), 131 x 20.
const ProgramWindow::Form ProgramWindow::advanced{QStringLiteral("Trevalon Advanced Editor"), 880, QPoint(130, 106),
                                                  QRect(480, 105, 201, 29)};
const ProgramWindow::Form ProgramWindow::basic{QStringLiteral("Trevalon Basic Editor"), 995, QPoint(915, 297),
                                               QRect(850, 57, 131, 20)};

ProgramWindow::ProgramWindow(XDesktop &desktop, const ProgramRun &program, const Form &form)
    : m_desktop(desktop), m_program(program), m_form(form)
{
}

bool ProgramWindow::find(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The program builds its window before its event loop runs: wait for both, reading its output.
    while (!m_window && !deadline.hasExpired() && m_program.isRunning()) {
        m_window = m_desktop.findWindow(m_program.pid(), m_form.title, 0);
        QTest::qWait(100);
    }
    if (!m_window)
        return false;
    // The program scales its forms (QT_SCALE_FACTOR): the window's width on screen tells by how much.
    m_scale = double(m_desktop.geometry(m_window).width()) / m_form.width;
    while (!deadline.hasExpired()) {
        if (ping(500) >= 0)
            return true;
        QTest::qWait(100);
    }
    return false;
}

bool ProgramWindow::click(QPoint formPoint)
{
    return m_window && m_desktop.click(m_window, QPoint(qRound(formPoint.x() * m_scale), qRound(formPoint.y() * m_scale)));
}

bool ProgramWindow::showsConnected()
{
    const QRect area(qRound(m_form.indicator.x() * m_scale), qRound(m_form.indicator.y() * m_scale),
                     qRound(m_form.indicator.width() * m_scale), qRound(m_form.indicator.height() * m_scale));
    const QImage image = m_desktop.grab(m_window, area);
    int green = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qGreen(pixel) >= 150 && qRed(pixel) <= 80 && qBlue(pixel) <= 80)
                ++green;
        }
    }
    // A few strokes of text, not a stray pixel.
    return green >= 20;
}

bool ProgramWindow::close()
{
    return m_window && m_desktop.requestClose(m_window);
}

int ProgramWindow::ping(int timeoutMs)
{
    if (!m_window)
        return -1;
    // The program reads its output pipe too while the test waits: keep the test's events moving.
    QCoreApplication::processEvents();
    return m_desktop.ping(m_window, timeoutMs);
}
