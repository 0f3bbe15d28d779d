/*
 * Builds the key editors and, on request, the nav editor, and connects them the way the main
 * window does, with recorders at the far ends. Sensor values enter through signalUpdateSensor and
 * go to the cookers; what the rows send out passes through the formatter into the midi list, and
 * what the displays send passes through the sink into the device list. A test constructs the
 * harness, usually picks a mode with setMode(), feeds sensors or recalls presets, and then
 * compares the lists.
 */
#include "editorharness.h"

#include "editors/editormodeswitch.h"
#include "editors/editorwiring.h"
#include "editors/modline.h"
#include "editors/modlinevocabulary.h"
#include "editors/navkey.h"
#include "editors/navmodline.h"
#include "engine/cookerwiring.h"
#include "engine/datacooker.h"
#include "engine/navdatacooker.h"

#include <QComboBox>
#include <QCoreApplication>

using namespace ModlineVocabulary;

namespace {

// Always two lower-case digits per byte, so texts compare exactly: 0x90, 5 and 127 give "90 05
// 7f".
QString hex3(uchar a, uchar b, uchar c)
{
    return QStringLiteral("%1 %2 %3").arg(a, 2, 16, QLatin1Char('0')).arg(b, 2, 16, QLatin1Char('0')).arg(
        c, 2, 16, QLatin1Char('0'));
}

} // namespace

EditorHarness::EditorHarness(bool withNav, int keyCount)
{
    formatter = new MidiFormatOutput(this);
    sink = new DisplaySink(this);
    connect(formatter, &MidiFormatOutput::signalSendMidiPacketList, this,
            [this](const QString &port, uchar s, uchar d1, uchar d2, uchar ch) {
        midi << QStringLiteral("%1 %2 %3").arg(port, hex3(s, d1, d2), QString::number(ch));
    });

    for (int k = 0; k < keyCount; ++k) {
        auto *key = new Key(this, k);
        key->slotSetMainWindow(this);
        m_keys << key;
    }
    if (withNav)
        m_nav = new NavKey(this);

    // The window's wiring, with this object in the window's and the preset library's place and
    // recording what would go to the controller.
    for (Key *key : m_keys) {
        EditorWiring::recallToEditor(this, key);
        for (int i = 0; i < 6; ++i)
            EditorWiring::rowOutputToFormatter(key->modline(i), formatter);
        EditorWiring::editorToPresetLibrary(key, &library);
        // A selection is recorded and then passed to every key, so the outline goes on for the
        // selected key and off for all the others.
        connect(key, &Key::signalKeySelected, this, [this](int k) {
            selectedKeys << k;
            for (Key *each : m_keys)
                each->slotSelectedKeyOutline(each->keyIndex() == k);
        });
        EditorWiring::deletesToRows(key);
        CookerWiring::sensorStreamToCooker(this, key->cooker());
    }
    // Without a nav key the display manager is passed as a null pointer, here and in the
    // connection to the controller below.
    EditorWiring::keyPressesToDisplays(m_keys, m_nav ? &m_nav->displayManager() : nullptr);
    CookerWiring::keyPressesToCookers(EditorWiring::cookersOf(m_keys));
    if (m_nav)
        wireNav();
    EditorWiring::displaysToController(m_keys, m_nav ? &m_nav->displayManager() : nullptr, sink,
                                       this, &EditorHarness::deviceMessage);
    // Runs only after all the wiring above is in place, for the keys first and then for the nav
    // key.
    for (Key *key : m_keys)
        key->slotConnectElements();
    if (m_nav)
        m_nav->slotConnectElements();
}

EditorHarness::~EditorHarness()
{
    // Every new widget queues a polish request that the program's event loop delivers; a test
    // rarely runs the loop, and each widget destroyed with its request still queued searches
    // the whole queue, which for the thousands of widgets of ten keys takes quadratic time.
    QCoreApplication::removePostedEvents(nullptr, QEvent::PolishRequest);
    // The editors go before the clock they took their timers from.
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    // Children left to QWidget's destructor would be deleted after this object's members, the
    // clock included. The formatter and sink go here, after the editors that feed them.
    delete formatter;
    formatter = nullptr;
    delete sink;
    sink = nullptr;
}

// Needs m_nav and the complete list of keys, because the nav cooker's counters are connected to
// the cookers of all keys.
void EditorHarness::wireNav()
{
    EditorWiring::recallToEditor(this, m_nav);
    for (int i = 0; i < 6; ++i)
        EditorWiring::rowOutputToFormatter(m_nav->modline(i), formatter);
    EditorWiring::deletesToRows(m_nav);
    EditorWiring::editorToPresetLibrary(m_nav, &library);
    NavDataCooker *navCooker = &m_nav->cooker();
    CookerWiring::sensorStreamToCooker(this, navCooker);
    CookerWiring::navCountersToCookers(navCooker, EditorWiring::cookersOf(m_keys));
    EditorWiring::navPressToDisplay(m_nav);
    EditorWiring::navReleaseToDisplay(m_nav);
}

void EditorHarness::setMode(EditorMode mode)
{
    m_mode = mode;
    for (Key *key : m_keys)
        EditorModeSwitch::switchKey(key, mode, DisplayModeList(mode), SourceList(mode),
                                    DestinationList(mode), TableList(mode));
    if (m_nav)
        EditorModeSwitch::switchNav(m_nav, mode, DisplayModeList(mode), NavSourceList(mode),
                                    DestinationList(mode), NavTableList(mode));
    // Only the hosted mode hands preset names to the keys, so a test has to fill presetNames
    // before it calls setMode().
    if (mode == EditorMode::Hosted) {
        for (Key *key : m_keys)
            key->stateRecall().slotInit(presetNames, key->keyIndex());
    }
    // The output ports of the mode, as the main window passes them after a switch.
    QMap<QString, int> ports;
    // Maps each port name to its index. The menus are refilled after the editors have been
    // switched, so they end up with the ports of the new mode.
    if (mode == EditorMode::Hosted)
        ports = {{QStringLiteral("Trevalon Share"), 0}, {QStringLiteral("Synth"), 1}};
    else
        ports = {{QStringLiteral("Trevalon USB MIDI"), 0}, {QStringLiteral("Trevalon TRS MIDI Out"), 1},
                 {QStringLiteral("Trevalon CV Out"), 2}};
    for (Key *key : m_keys) {
        for (int i = 0; i < 6; ++i)
            EditorModeSwitch::refillDeviceMenu(key->modline(i), ports);
    }
    // The condition includes m_nav, so the loop does not run at all without a nav key.
    for (int i = 0; m_nav && i < 6; ++i)
        EditorModeSwitch::refillDeviceMenu(m_nav->modline(i), ports);
}

// The sensors of a key are four consecutive controls, sent as four separate updates. feedKey(2,
// 100) sends 100 and then, by the default arguments, three zeros, which resets the other sensors.
void EditorHarness::feedKey(int index, int s0, int s1, int s2, int s3)
{
    const int base = DataCooker::baseControl(index);
    feed(base, s0);
    feed(base + 1, s1);
    feed(base + 2, s2);
    feed(base + 3, s3);
}

// Stands in for the window's side of the lockout and passes the press or release on with the
// cookers of all keys.
void EditorHarness::slotLockoutKeyPressedReleased(int keyNumber, bool pressedReleased)
{
    applyKeyLockout(EditorWiring::cookersOf(m_keys), keyNumber, pressedReleased);
}

// The time is read from the manual clock, so it changes only when the test advances it and can be
// compared exactly, as in "b0 14 41 @20".
void EditorHarness::deviceMessage(uchar status, uchar d1, uchar d2)
{
    device << QStringLiteral("%1 @%2").arg(hex3(status, d1, d2)).arg(m_clock.now());
}
