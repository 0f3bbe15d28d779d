#include "app/Mainwindow.h"

#include "app/appconstants.h"
#include "app/hostedoutputports.h"
#include "app/mainform.h"
#include "app/panelforms.h"
#include "app/zel_updates.h"
#include "calibration/cvcal.h"
#include "calibration/pedalcal.h"
#include "device/controllerprotocol.h"
#include "device/controllerimages.h"
#include "device/deviceconstants.h"
#include "device/midi/jack/jackmidi.h"
#include "device/mididevicemanager.h"
#include "device/zel_decode.h"
#include "device/zel_encode.h"
#include "device/zel_ports.h"
#include "editors/key.h"
#include "editors/navkey.h"
#include "engine/datacooker.h"
#include "engine/midiparse.h"
#include "engine/oscinterface.h"
#include "engine/pedal.h"
#include "forms/messagedialog.h"
#include "forms/popupcombobox.h"
#include "forms/screenfit.h"
#include "foundation/applauncher.h"
#include "foundation/quotedvalue.h"
#include "foundation/storewriter.h"
#include "foundation/versiontext.h"
#include "image/sysexcomposer.h"
#include "library/copypastehandler.h"
#include "library/importoldpresethandler.h"
#include "library/presetinterface.h"
#include "resources/fontloader.h"
#include "settings/setlist.h"
#include "settings/settings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// The frameless loading splash: the AppLoadForm on a window of its own, alive while the
// constructor runs.
struct Splash
{
    Splash()
    {
        form.setupUi(&widget);
        const QList<QScreen *> screens = QGuiApplication::screens();
        if (!screens.isEmpty()) {
            const QRect screen = screens.first()->geometry();
            widget.move(screen.width() / 2 - widget.width() / 2, screen.height() / 2 - widget.height() / 2);
        }
        widget.setWindowTitle(QStringLiteral("Loading Trevalon"));
        widget.setWindowFlags(Qt::FramelessWindowHint);
        widget.show();
    }
    void status(const char *text) { form.Text->setText(QString::fromLatin1(text)); }
    void progress(int value) { form.progressBar->setValue(value); }

    QWidget widget;
    Ui_AppLoadForm form;
};

// Reads a style resource whole into `text`; the file stays open for the window's life.
bool readStyleFile(QFile &file, const char *path, QString *text)
{
    file.setFileName(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = QString::fromLatin1(file.readAll());
    return true;
}

} // namespace

void MainWindow::banner(const char *phase)
{
    qDebug().noquote() << QStringLiteral("------------ %1 ---------------------------------------------------")
                              .arg(QLatin1String(phase));
}

void MainWindow::parseVersion(const QString &literal, QByteArray *version, QString *suffix)
{
    const QStringList parts = literal.split(QLatin1Char('.'));
    version->clear();
    for (int i = 0; i < parts.size() && i < 3; ++i)
        version->append(char(parts.at(i).toInt(nullptr, 10)));
    *suffix = parts.size() > 3 ? parts.at(3) : QString();
}

void MainWindow::checkDefaultDir(QSettings &store)
{
    const QString key = QLatin1String(AppSettingsKey::defaultDir);
    const QString stored = store.value(key).toString();
    qDebug().noquote() << "Default file save location - pre: " << QuotedValue::of(stored);
    const QFileInfo info(stored);
    const bool keep = !stored.isEmpty() && info.isDir() && !stored.contains(QLatin1String("Contents/MacOS"));
    if (!keep) {
        QString desktop;
        for (const QString &candidate : QStandardPaths::standardLocations(QStandardPaths::DesktopLocation)) {
            if (QFileInfo(candidate).isDir()) {
                desktop = candidate;
                break;
            }
        }
        // No Desktop folder exists yet: the platform's Desktop location is still the one meant.
        if (desktop.isEmpty())
            desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        qDebug() << "Desktop: " << desktop;
        store.setValue(key, desktop);
    }
    qDebug().noquote() << "Default file save location - post: "
                       << QuotedValue::of(store.value(key).toString());
}

void MainWindow::setApplicationIdentity()
{
    QCoreApplication::setApplicationName(QLatin1String(AppConstants::applicationName));
    QCoreApplication::setOrganizationName(QLatin1String(AppConstants::organisationName));
    QCoreApplication::setOrganizationDomain(QLatin1String(AppConstants::organisationDomain));
}

EditorMode MainWindow::startMode(const QSettings &store)
{
    return editorModeFromText(store
                                  .value(QLatin1String(AppSettingsKey::previousMode),
                                         QLatin1String(EditorModes::firstStartMode))
                                  .toString());
}

EditorMode MainWindow::modeBeforeStartSwitch(QSettings &store)
{
    const QString key = QLatin1String(AppSettingsKey::previousMode);
    if (!store.contains(key))
        store.setValue(key, QLatin1String(EditorModes::firstStartMode));
    // The switch toggles: a stored "hosted" asks for hosted, anything else for standalone.
    return startMode(store) == EditorMode::Hosted ? EditorMode::Standalone : EditorMode::Hosted;
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , displaySink(nullptr)
    , scrollFilter(nullptr)
    , midiFormatter(nullptr)
{
    // The window's style sheet comes before any child: set afterwards (by the form), it would
    // restyle at once every child that has a style sheet of its own, the calibration dialogs
    // whole among them.
    setStyleSheet(Ui_MainWindow::windowStyleSheet());
    // Member phase: the six panels (plain children at a new widget's default size) and the forms.
    saveAsPanel = new QWidget(this);
    deletePanel = new QWidget(this);
    aboutPanel = new QWidget(this);
    importProgressPanel = new QWidget(this);
    importNotFoundPanel = new QWidget(this);
    modlineWarningPanel = new QWidget(this);
    ui = new Ui_MainWindow;
    saveAsUi = new Ui_saveAsDialogForm;
    deleteUi = new Ui_deleteDialogForm;
    aboutUi = new Ui_AboutForm;
    importProgressUi = new Ui_ImportOldPresetsForm;
    importNotFoundUi = new Ui_ImportOldNotFoundForm;
    modlineWarningUi = new Ui_ModlineWarningForm;
    openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    launcher = std::make_unique<AppLauncher>();

    setApplicationIdentity();
    // The program's JACK client bears its name; the Advanced Editor holds a second one for the
    // output of its own "Trevalon Share" pair.
    JackMidi::setProgram(QLatin1String(AppConstants::applicationName), true);

    settingsStore = new QSettings(this);
    selectionStore = std::make_unique<StoreWriter>(*settingsStore);
    // A value that is not a number reads as 0.
    lastConnectedRevision = settingsStore->value(QLatin1String(AppSettingsKey::lastConnectedRevision), 3).toUInt();

    parseVersion(QLatin1String(AppConstants::versionLiteral), &appVersion, &appVersionSuffix);
    expectedFirmwareVersion = QByteArray(reinterpret_cast<const char *>(AppConstants::expectedFirmwareVersion), 3);
    qDebug().noquote() << "Trevalon Advanced Editor - Application Version:"
                       << versionText("%1.%2.%3", appVersion)
                       << "Firmware Version:" << versionText("%1.%2.%3", expectedFirmwareVersion);
    qDebug() << "System Locale: " << QLocale::system().name() << " Time: "
             << Clock::current()->localDateTime().toString(
                    QStringLiteral("yyyy::MM::dd::hh:mm:ss"));

    startingUp = true;

    banner("[Appload Widget SETUP]");
    Splash splash;

    ports = new ZEL_Ports(this);
    connect(ports, &ZEL_Ports::signalPortUpdated, this, &MainWindow::slotMIDIPortChange);
    connect(ports, &ZEL_Ports::signalClearPortMaps, this, &MainWindow::slotClearMIDIThruDropdown);
    deviceManager = new MidiDeviceManager(this, ControllerProtocol::pidTrevalon2, QStringLiteral("Trevalon"), ports);
    packetDecoder = new ZEL_Decode(nullptr);
    packetEncoder = new ZEL_Encode(13, nullptr);

    banner("[FIRMWARE SETUP]");
    for (const QString &missing : ControllerImages::open(deviceManager, expectedFirmwareVersion))
        slotCreateDialog(missing);

    // MIDI of the share port reaches the echo block before the auxiliary inputs.
    shareManager = new MidiDeviceManager(this, 0, QLatin1String(EditorModes::sharePortName), ports);
    connect(shareManager, &MidiDeviceManager::signalRxMidi_raw, this, &MainWindow::hosted_slotReceiveMIDI);
    shareFeedbackTimer.start();
    const QString letters = QStringLiteral("ABCDEFGH");
    for (const QChar letter : letters)
        auxInputManagers << new MidiDeviceManager(
            this, 0, QStringLiteral("MIDI Input %1").arg(letter), ports);
    using AuxSlot = void (MainWindow::*)(uchar, uchar, uchar, uchar);
    const AuxSlot auxSlots[] = {&MainWindow::slotParseMidiAuxIn_A, &MainWindow::slotParseMidiAuxIn_B,
                                &MainWindow::slotParseMidiAuxIn_C, &MainWindow::slotParseMidiAuxIn_D,
                                &MainWindow::slotParseMidiAuxIn_E, &MainWindow::slotParseMidiAuxIn_F,
                                &MainWindow::slotParseMidiAuxIn_G, &MainWindow::slotParseMidiAuxIn_H};
    for (int i = 0; i < auxInputManagers.size(); ++i)
        connect(auxInputManagers.at(i), &MidiDeviceManager::signalRxMidi_raw, this, auxSlots[i]);
    connect(shareManager, &MidiDeviceManager::signalRxMidi_raw, this, &MainWindow::slotParseMidiAuxIn_TrevalonShare);
    thruManager = new MidiDeviceManager(this, 0, QStringLiteral("MIDI THRU"), ports);
    hostedOutputs = std::make_unique<HostedOutputPorts>(ports);
    // Waiting messages follow their ports' connections, which settle in real time: the wait runs
    // on the system clock whatever clock the window reads, as the output drain does.
    m_outputWaitTimer = Clock::system()->createTimer([this] { flushWaitingOutputs(); });

    updateChecker = new ZEL_Updates(this, QLatin1String(AppConstants::productName), settingsStore, appVersion,
                                    ZEL_Updates::configuredVersionCheckUrl(*settingsStore));

    banner("[EXPRESSION PEDAL AND CV CALIBRATION]");
    // Both open their own view of the settings store: the names above are set by now.
    pedalCalDialog = new pedalCal(this);
    cvCalDialog = new cvCal(this);

    checkDefaultDir(*settingsStore);

    banner("[MainWindow UI SETUP]");
    ui->setupUi(this);
    setWindowTitle(QLatin1String(AppConstants::applicationName));
    setFixedSize(AppConstants::windowWidth, AppConstants::windowHeight);
    ui->statusBar->hide();
    const int left = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().width() / 4 : 0;
    // Where that, with the window manager's frame, leaves the screen's available area (a small
    // screen, a panel at the side), the window asks for the nearest place inside it.
    ScreenFit::askForGeometry(this, QRect(left, AppConstants::windowTop, AppConstants::windowWidth,
                                          AppConstants::windowHeight));

    banner("[FONTS SETUP]");
    FontLoader::registerBuiltInFonts();

    banner("[LOAD STYLESHEETS]");
    if (!readStyleFile(m_fwUpdateStyleFile, AppResources::fwUpdateStyleSheet, &fwUpdateStyleSheet))
        qDebug() << "ERROR - could not find fwUpdate style file: " << &m_fwUpdateStyleFile;
    if (!readStyleFile(m_appDialogStyleFile, AppResources::appDialogStyleSheet, &appDialogStyleSheet))
        qDebug() << "ERROR: could not open stylesheet: " << m_appDialogStyleFile.fileName();

    banner("[SETUP CONNECTION INDICATOR]");
    ui->connectedLabel->setText(QStringLiteral("TREVALON NOT CONNECTED"));
    ui->connectedLabel->setStyleSheet(QStringLiteral("font: 7pt \"Futura\"; color: rgba(200,200,200,255); "
                                                     "background: rgba(40, 40, 40, 255); padding-left: 5px; "
                                                     "padding-top: 2px; padding-bottom: 2px;"));

    composer = new SysExComposer(this);
    presets = new PresetInterface(this, {ui->cv1_sources, ui->cv1_control, ui->cv1_ch, ui->cv1_notes,
                                         ui->cv2_sources, ui->cv2_control, ui->cv2_ch, ui->cv2_notes});
    presets->setSettingsStore(settingsStore);
    // The start switches to the mode the user left; its preset file is parsed meanwhile.
    presets->readAhead(startMode(*settingsStore));
    banner("[Copy/Paste SETUP]");
    copyPaste = new CopyPasteHandler(presets, this);
    banner("[midiParse SETUP]");
    midiParse = new MidiParse(nullptr);
    dialogOverlay = new QWidget(this);
    banner("[Legacy Preset Import SETUP]");
    importOldPresets = new ImportOldPresetHandler(presets, nullptr);
    banner("[OSC SETUP]");
    osc = new OscInterface(nullptr);
    dialogOverlay->hide();
    dialogOverlay->setGeometry(0, 0, AppConstants::windowWidth, AppConstants::windowHeight);
    dialogOverlay->setStyleSheet(QStringLiteral("background: rgba(0,0,0,200);"));

    slotPopulateSourceDestLists();

    banner("[KEYS SETUP]");
    splash.status("Loading Keys...");
    for (int index = 0; index < 10; ++index) {
        QCoreApplication::processEvents();
        auto *key = new Key(this, index);
        key->slotSetMainWindow(this);
        keys << key;
        splash.progress(9 * index);
    }
    navKey = new NavKey(this);
    watchRowOutputs();
    splash.progress(100);

    splash.status("Loading dialogs...");
    splash.progress(0);
    banner("[DIALOGS AND WINDOWS SETUP]");
    const int w = width();
    const int h = height();
    saveAsPanel->hide();
    saveAsPanel->move(w / 2 - saveAsPanel->width() / 2, h / 2 - saveAsPanel->height());
    saveAsUi->setupUi(saveAsPanel);
    splash.progress(12);
    deletePanel->hide();
    deletePanel->move(w / 2 - deletePanel->width(), h / 2 - deletePanel->height());
    deleteUi->setupUi(deletePanel);
    splash.progress(25);
    auto centred = [w, h](QWidget *panel, auto *form, int progress, Splash &s) {
        panel->hide();
        form->setupUi(panel);
        panel->move(w / 2 - panel->width() / 2, h / 2 - panel->height() / 2);
        s.progress(progress);
    };
    centred(aboutPanel, aboutUi, 37, splash);
    centred(importProgressPanel, importProgressUi, 50, splash);
    centred(importNotFoundPanel, importNotFoundUi, 63, splash);
    centred(modlineWarningPanel, modlineWarningUi, 75, splash);
    settings = new Settings(this);
    splash.progress(88);
    setlist = new Setlist(this);
    // What goes wrong with the settings and setlist files is told in the window's message
    // dialog once the event loop runs, never from inside a read or a save. It counts as told
    // once the dialog is on screen: a start that ends before then has told nothing.
    const auto tellInDialog = [this](const QString &, const QString &text,
                                     const FileNotices::Shown &shown) { tellNotice(text, shown); };
    settings->setNoticeTeller(tellInDialog);
    settings->setStore(settingsStore);
    setlist->setNoticeTeller(tellInDialog);
    // Where the data folder cannot keep the files, the built-in defaults stand in for them and
    // nothing is written: told once for all of them.
    for (const QString &problem : {presets->dataFolderProblem(), settings->dataFolderProblem(),
                                   setlist->dataFolderProblem()}) {
        if (!problem.isEmpty()) {
            tellInDialog(QString(), problem, FileNotices::Shown());
            m_toldNothingSaved = true;
            break;
        }
    }
    splash.progress(100);
    settingsThruMenu = settings->midiThruMenu();

    banner("[CONNECT INTERFACES]");
    splash.status("Connecting Interfaces...");
    splash.progress(0);
    slotConnectInterfaces();
    for (Key *key : std::as_const(keys))
        key->slotConnectElements();
    splash.progress(10);
    navKey->slotConnectElements();
    slotInitMenuBar();
    splash.progress(20);
    // The recall reaches the pedal dialog and, through the menu's connection, the CV dialog.
    settings->slotReadSettings();
    settings->slotConnectElements();
    settings->slotRecallSettings();
    splash.progress(30);

    editorMode = modeBeforeStartSwitch(*settingsStore);
    banner("[SET MODE]");
    slotSetMode();
    splash.progress(50);

    banner("[LOAD PRESET]");
    slotRecallLastSelectedPreset();
    splash.progress(75);

    banner("[LOAD TABLE]");
    keys.first()->cooker()->pedal()->slotResetCalibrate();
    splash.progress(90);

    banner("[DISABLE CONTEXT MENUS]");
    auto refuseMenusAndWheel = [this](QWidget *widget) {
        widget->setContextMenuPolicy(Qt::NoContextMenu);
        widget->installEventFilter(&scrollFilter);
    };
    // Plain list menus have their popup lists built now, so the lists are among the widgets
    // below; a list built when first opened gets the same then.
    for (QComboBox *combo : findChildren<QComboBox *>()) {
        if (auto *lazy = dynamic_cast<PopupComboBox *>(combo))
            lazy->setListPreparation(refuseMenusAndWheel);
        else
            combo->view();
    }
    for (QWidget *widget : allWidgets())
        refuseMenusAndWheel(widget);
    splash.progress(100);

    slotUpdateAboutWindow();
    m_runEnd = std::make_unique<RunEnd>(this, deviceManager, endOfRunSteps());
    ports->pollTimer()->start(AppConstants::portScanIntervalMs);

    splash.widget.close();
    deviceConnected = false;
    forcedFirmwareUpdate = false;
    startingUp = false;
}

MainWindow::~MainWindow()
{
    // The editors call back into this window and the managers use the port list: both go while
    // the window is whole.
    qDeleteAll(keys);
    keys.clear();
    delete navKey;
    navKey = nullptr;
    qDeleteAll(auxInputManagers);
    auxInputManagers.clear();
    delete shareManager;
    delete thruManager;
    hostedOutputs.reset();
    delete deviceManager;
    delete importOldPresets;
    delete osc;
    delete midiParse;
    delete updateChecker;
    delete packetEncoder;
    delete packetDecoder;
    delete ui;
    delete saveAsUi;
    delete deleteUi;
    delete aboutUi;
    delete importProgressUi;
    delete importNotFoundUi;
    delete modlineWarningUi;
}

QWidget *MainWindow::newOverlay()
{
    auto *overlay = new QWidget(this);
    overlay->hide();
    overlay->setGeometry(0, 0, AppConstants::windowWidth, AppConstants::windowHeight);
    overlay->setStyleSheet(QStringLiteral("background: rgba(0,0,0,200);"));
    return overlay;
}

QList<QWidget *> MainWindow::allWidgets() const
{
    return findChildren<QWidget *>();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // After a relaunch, or a second time (Quit closes the windows the close left), there is
    // nothing left to do.
    endRun();
    event->accept();
}

bool MainWindow::endRun(const std::function<void()> &last)
{
    return m_runEnd->run(last);
}

RunEnd::Steps MainWindow::endOfRunSteps()
{
    RunEnd::Steps steps;
    steps.savePending = [this] {
        // What waited for the event loop is shown while the window still shows.
        showWaitingNotices();
        // No timer outlives the window: a settings edit whose save is still to come is written
        // now and sent as the save would send it, while the controller is still connected.
        if (settings->savePending())
            composer->composeSettingsNow(settings->settingsMapGlobal, settings->pedalTable);
    };
    steps.outputs = [this] { return outputManagers(); };
    steps.otherWindows = [this] {
        QList<QWidget *> windows;
        for (Key *key : std::as_const(keys))
            windows << key->keyWindow();
        return windows;
    };
    steps.afterControllerClosed = [this] {
        qDebug() << "closing...";
        // The switch toggles to standalone and stores it, so the next start is in standalone
        // mode; the controller, whose ports are closed, receives nothing of it. It comes after
        // the settings were saved: leaving hosted mode turns Adjacent Key Lockout, a hosted
        // mode only, into Multiple Key Mode and starts the save timer, a save that never comes.
        // The file keeps what the user saved, and the next start, in standalone mode, makes the
        // same change.
        editorMode = EditorMode::Hosted;
        slotSetMode();
    };
    // The selected presets go through their writer into the settings store; the mode, stored by
    // the switch above, reaches the file at the sync. The new copy of a relaunch reads both.
    steps.flushStoreWriters = [this] { return selectionStore->flush(); };
    steps.stores = [this] { return QList<QSettings *>{settingsStore}; };
    // A user told at the start that nothing can be saved (a home that cannot be written) is not
    // told again for the store beside the data folder: the end's log line says it.
    steps.tell = [this](const QString &text) {
        if (!m_toldNothingSaved)
            tellNotice(text, {});
    };
    steps.endEventLoop = [this] { launcher->quit(); };
    return steps;
}

QList<MidiDeviceManager *> MainWindow::outputManagers() const
{
    QList<MidiDeviceManager *> managers{deviceManager, shareManager, thruManager};
    managers << auxInputManagers;
    if (hostedOutputs)
        managers << hostedOutputs->managers();
    return managers;
}

void MainWindow::tellNotice(const QString &text, const std::function<void()> &shown)
{
    // Once the run has ended no window can show it: the notice's own log line is all.
    if (m_runEnd && m_runEnd->begun() && !m_runEnd->ending())
        return;
    m_waitingNotices.append({text, shown});
    if (m_runEnd && m_runEnd->ending()) {
        showWaitingNotices();
        return;
    }
    if (!std::exchange(m_noticesPosted, true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
            m_noticesPosted = false;
            showWaitingNotices();
            },
            Qt::QueuedConnection);
    }
}

void MainWindow::showWaitingNotices()
{
    while (!m_waitingNotices.isEmpty()) {
        const WaitingNotice notice = m_waitingNotices.takeFirst();
        // Runs inside the dialog's own event loop, once it shows.
        if (notice.shown)
            QTimer::singleShot(0, this, notice.shown);
        slotCreateDialog(notice.text);
    }
}

bool MainWindow::event(QEvent *event)
{
    bool takeFocus = event->type() == QEvent::WindowActivate;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        takeFocus = key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    // Out of any edit field, so a half-typed display name is left.
    if (takeFocus && ui && ui->label_3)
        ui->label_3->setFocus(Qt::OtherFocusReason);
    return QMainWindow::event(event);
}

void MainWindow::slotCreateDialog(QString dialogText)
{
    MessageDialog::exec(this, dialogText, appDialogStyleSheet, dialogButtonStyleSheet);
}

void MainWindow::slotFixDropDownWidth(QComboBox *thisDropDown)
{
    if (!thisDropDown)
        return;
    const int icon = thisDropDown->iconSize().width();
    const int scroll = thisDropDown->count() > thisDropDown->maxVisibleItems()
                           ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                           : 0;
    const bool displayMode = thisDropDown->objectName() == QLatin1String("leddisplaymode");
    QStringList texts;
    if (!displayMode) {
        for (int i = 0; i < thisDropDown->count(); ++i)
            texts << thisDropDown->itemText(i);
    }
    // The texts are measured in the list's own font, so the list must exist; a list not yet built
    // takes its width when it is (most are never opened, and building them all made the start
    // slow).
    auto width = [displayMode, texts, scroll, icon](const QAbstractItemView *list) {
        const QFontMetrics metrics(list->font());
        int text = 0;
        for (const QString &entry : texts)
            text = qMax(text, metrics.horizontalAdvance(entry));
        return displayMode ? 75 : text + scroll + icon;
    };
    if (auto *lazy = dynamic_cast<PopupComboBox *>(thisDropDown)) {
        lazy->setPopupMinimumWidth(width);
    } else {
        // The setlist's sixteen lists hold the same entries in the same font: measured once.
        QAbstractItemView *list = thisDropDown->view();
        const QString font = list->font().key();
        if (m_lastListWidth.font != font || m_lastListWidth.texts != texts
            || m_lastListWidth.scroll != scroll || m_lastListWidth.icon != icon
            || m_lastListWidth.displayMode != displayMode)
            m_lastListWidth = {font, texts, scroll, icon, displayMode, width(list)};
        list->setMinimumWidth(m_lastListWidth.width);
    }
}
