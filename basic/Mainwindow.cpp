#include "basic/Mainwindow.h"

#include "basic/basicconstants.h"
#include "basic/basiclog.h"
#include "basic/key.h"
#include "basic/presetinterface.h"
#include "basic/sendbuttonstyles.h"
#include "resources/fontloader.h"
#include "ui_Mainwindow.h"
#include "ui_aboutform.h"

#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

namespace basic {

namespace {

const char *const overlayStyle = "QWidget{ background: rgba(0,0,0,200); }";

// A built-in style text; empty when the resource cannot be opened.
QString readStyleText(const char *path, bool *ok = nullptr)
{
    QFile file{QString::fromLatin1(path)};
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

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
    const QString key = QLatin1String(BasicSettingsKey::defaultDir);
    const QString stored = store.value(key).toString();
    qDebug() << "Default file save location - pre: " << stored;
    const QFileInfo info(stored);
    const bool usable = !stored.isEmpty() && info.exists() && info.isDir()
                        && !info.absoluteFilePath().contains(QLatin1String("Contents/MacOS"));
    if (!usable) {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        qDebug() << "Desktop: " << desktop;
        store.setValue(key, desktop);
    }
    qDebug() << "Default file save location - post: " << store.value(key).toString();
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , scrollFilter(nullptr)
{
    ui = new Ui_MainWindow;
    ui->setupUi(this);
    aboutUi = new Ui_AboutForm;
    controllerConnected = false;
    sendButtonStyles = new SendButtonStyles;

    QCoreApplication::setApplicationName(QLatin1String(BasicApp::applicationName));
    QCoreApplication::setOrganizationName(QLatin1String(BasicApp::organisationName));
    QCoreApplication::setOrganizationDomain(QLatin1String(BasicApp::organisationDomain));

    parseVersion(QLatin1String(BasicApp::versionLiteral), &appVersion, &appVersionSuffix);
    appFirmwareVersion = QByteArray(reinterpret_cast<const char *>(BasicApp::firmwareVersion), 3);

    qDebug() << "Trevalon Basic Editor - Application Version: " << appVersion
             << " Firmware Version: " << appFirmwareVersion;
    qDebug() << "System Locale: " << QLocale::system().name() << " Time: "
             << QDateTime::currentDateTime().toString(QStringLiteral("yyyy::MM::dd::hh:mm:ss"));

    qDebug() << "Load application settings";
    settings = new QSettings;
    checkDefaultDir(*settings);

    qDebug() << "PresetInterface";
    presetInterface = new PresetInterface(this);

    qDebug() << "EventFilter";
    installEventFilter(&scrollFilter);
    for (QWidget *widget : allWidgets()) {
        widget->installEventFilter(&scrollFilter);
        widget->setAttribute(Qt::WA_MacShowFocusRect, false);
    }

    for (int n = 1; n <= keyCount; ++n)
        keys << new Key(ui->centralWidget, n);

    const QSize tile = keys.at(5)->size();
    keyOverlay = new QWidget(ui->centralWidget);
    keyOverlay->hide();
    keyOverlay->resize(5 * (tile.width() + 14), 2 * tile.height() + 40);
    keyOverlay->setStyleSheet(QLatin1String(overlayStyle));

    factoryPresetLabel = new QLabel(ui->centralWidget);
    factoryPresetLabel->hide();
    factoryPresetLabel->resize(keyOverlay->size());
    factoryPresetLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    factoryPresetLabel->setStyleSheet(QStringLiteral("font: 26pt \"Futura\"; color: white"));

    windowOverlay = new QWidget(this);
    windowOverlay->hide();
    windowOverlay->resize(size());
    windowOverlay->setStyleSheet(QLatin1String(overlayStyle));

    aboutPanel = new QWidget(this);
    aboutPanel->hide();
    aboutUi->setupUi(aboutPanel);
    aboutPanel->move(width() / 2 - aboutPanel->width() / 2, height() / 2 - aboutPanel->height() / 2);

    slotConnectInterfaces();

    ui->connectedLabel->setText(QStringLiteral("NOT CONNECTED"));
    ui->connectedLabel->setStyleSheet(QStringLiteral(
        "font: 8pt \"Futura-Normal\";background: rgba(0,0,0,0);color: rgba(200,200,200,255);border: 0px solid rgba(0,174,239,0);"));

    grayButtonStyleSheet = readStyleText(":/stylesheets/GrayButtonStyleSheet.qss");
    bool ok = false;
    dialogStyleSheet = readStyleText(":/stylesheets/appDialog_Trevalon_WIN.qss", &ok);
    if (!ok)
        qDebug() << "ERROR: could not open stylesheet: " << ":/stylesheets/appDialog_Trevalon_WIN.qss";

    presetInterface->slotRecallPreset(0);
    for (Key *key : std::as_const(keys))
        key->slotConnectElements();

    for (QWidget *widget : allWidgets())
        widget->setContextMenuPolicy(Qt::NoContextMenu);
    for (QAbstractSpinBox *spin : findChildren<QAbstractSpinBox *>())
        spin->installEventFilter(&scrollFilter);

    qDebug() << "------------ [FONTS SETUP] ---------------------------------------------------";
    FontLoader::registerBuiltInFonts();

    ui->noFocus->setFocus(Qt::OtherFocusReason);
    controllerConnected = false;
    forcedUpdatePending = false;

    if (!presetInterface->readProblem().isEmpty())
        slotCreateDialog(presetInterface->readProblem());
}

MainWindow::~MainWindow()
{
    delete ui;
}

QList<QWidget *> MainWindow::allWidgets() const
{
    return findChildren<QWidget *>();
}

void MainWindow::slotConnectInterfaces()
{
    connect(ui->currentPreset, &QComboBox::currentIndexChanged, presetInterface, &PresetInterface::slotRecallPreset);
    connect(presetInterface, &PresetInterface::signalRecallPreset, this, &MainWindow::slotRecallPreset);
    for (Key *key : std::as_const(keys))
        connect(presetInterface, &PresetInterface::signalRecallPreset, key, &Key::slotRecallPreset);
    connect(ui->midiChannel, &QSpinBox::valueChanged, presetInterface, &PresetInterface::slotStoreGlobal);
    connect(ui->sensitivity, &QDoubleSpinBox::valueChanged, presetInterface, &PresetInterface::slotStoreGlobal);
    connect(ui->pedalCC, &QSpinBox::valueChanged, presetInterface, &PresetInterface::slotStoreGlobal);
    connect(ui->navPadCC, &QSpinBox::valueChanged, presetInterface, &PresetInterface::slotStoreGlobal);
    connect(ui->backlight, &QCheckBox::clicked, presetInterface, &PresetInterface::slotStoreGlobal);
    connect(ui->displayName, &QLineEdit::textEdited, presetInterface, &PresetInterface::slotStoreGlobal);
    for (Key *key : std::as_const(keys)) {
        connect(key, &Key::signalStoreValue, presetInterface, &PresetInterface::slotStoreValue);
        connect(key, &Key::signalCheckSavedState, presetInterface, &PresetInterface::slotCheckSaveState);
    }
    connect(presetInterface, &PresetInterface::signalPresetDirty, this, &MainWindow::slotDisplaySaveState);
    connect(ui->update, &QPushButton::clicked, presetInterface, &PresetInterface::slotUpdateClicked);
    connect(ui->revert, &QToolButton::clicked, presetInterface, &PresetInterface::slotRevertPreset);
    ui->update->setText(QStringLiteral("SAVE"));
    connect(presetInterface, &PresetInterface::signalErrorMessage, this, &MainWindow::slotCreateDialog);
}

void MainWindow::slotCreateDialog(QString dialogText)
{
    QDialog dialog(this, Qt::FramelessWindowHint);
    dialog.setModal(true);
    dialog.setStyleSheet(dialogStyleSheet);
    dialog.setMinimumSize(400, 125);
    dialog.setFixedSize(400, 125);
    qDebug() << "parent x: " << width() << " y: " << height() << " dialogX: " << dialog.x() << "dialogY: " << dialog.y();
    // The dialog is a window of its own: place it by screen position, centred on this window.
    dialog.move(mapToGlobal(QPoint(width() / 2 - 200, height() / 2 - 62)));

    auto *label = new QLabel(dialogText, &dialog);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(380, 77);
    label->setFixedSize(380, 77);
    label->move(10, 10);

    auto *button = new QPushButton(QStringLiteral("Ok"), &dialog);
    button->setStyleSheet(grayButtonStyleSheet);
    button->setGeometry(165, 77, 70, 28);
    connect(button, &QPushButton::clicked, &dialog, &QDialog::close);
    dialog.exec();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    qDebug() << "closing...";
    event->accept();
}

} // namespace basic
