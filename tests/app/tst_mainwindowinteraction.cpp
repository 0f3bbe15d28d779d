// The Advanced Editor's main window at work: focus leaving the edit fields, the message dialog,
// closing, the mode button without a share port, the key lockout fed by the sensor stream and
// the in-window panels.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "app/panelforms.h"
#include "device/mididevicemanager.h"
#include "editors/key.h"
#include "library/importoldpresethandler.h"
#include "engine/datacooker.h"
#include "library/presetinterface.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalcloser.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

class tst_MainWindowInteraction : public QObject
{
    Q_OBJECT

private slots:
    void focusLeavesEditFields_data();
    void focusLeavesEditFields();
    void messageDialog();
    void modeButtonWithoutSharePort();
    void downloadLoopMidiAddress_data();
    void downloadLoopMidiAddress();
    void storedTextsAreLoggedShort_data();
    void storedTextsAreLoggedShort();
    void keyLockoutThroughSensorStream();
    void inWindowPanels();
    // Last: it closes the window the others share.
    void closeStoresStandalone();
    void cleanupTestCase();

private:
    // One window for every test: none is about what a start does.
    AppTest::SharedWindow m_shared;
};

void tst_MainWindowInteraction::cleanupTestCase()
{
    m_shared.reset();
}

void tst_MainWindowInteraction::focusLeavesEditFields_data()
{
    QTest::addColumn<int>("eventType");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("moves");
    // Tab takes the focus to label_3 and then, as usual, on to the next widget.
    QTest::newRow("window activated") << int(QEvent::WindowActivate) << 0 << true;
    QTest::newRow("Escape") << int(QEvent::KeyPress) << int(Qt::Key_Escape) << true;
    QTest::newRow("Tab") << int(QEvent::KeyPress) << int(Qt::Key_Tab) << true;
    QTest::newRow("Return") << int(QEvent::KeyPress) << int(Qt::Key_Return) << true;
    QTest::newRow("Enter") << int(QEvent::KeyPress) << int(Qt::Key_Enter) << true;
    QTest::newRow("a letter") << int(QEvent::KeyPress) << int(Qt::Key_A) << false;
    QTest::newRow("Escape released") << int(QEvent::KeyRelease) << int(Qt::Key_Escape) << false;
}

void tst_MainWindowInteraction::focusLeavesEditFields()
{
    QFETCH(int, eventType);
    QFETCH(int, key);
    QFETCH(bool, moves);
    ModalCloser closer;
    MainWindow *window = m_shared.get();
    window->ui->displayName->setFocus(Qt::OtherFocusReason);
    QCOMPARE(window->focusWidget(), window->ui->displayName);
    if (eventType == QEvent::WindowActivate) {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(window, &activate);
    } else {
        QKeyEvent press(QEvent::Type(eventType), key, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
    }
    if (!moves)
        QCOMPARE(window->focusWidget(), window->ui->displayName);
    else if (key == Qt::Key_Tab)
        QVERIFY(window->focusWidget() != window->ui->displayName && window->focusWidget() != window->ui->label_3);
    else
        QCOMPARE(window->focusWidget(), window->ui->label_3);
}

void tst_MainWindowInteraction::messageDialog()
{
    ModalCloser closer;
    MainWindow *window = m_shared.get();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QRect geometry;
    QRect labelGeometry;
    QRect buttonGeometry;
    QString labelText;
    QString buttonText;
    bool frameless = false;
    bool modal = false;
    QColor frame;
    QColor labelColour;
    int labelPixels = 0;
    QSize busyTextSize;
    QColor buttonBorder;
    QColor buttonInside;
    QColor buttonPressed;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        modal = dialog->isModal();
        frameless = dialog->windowFlags().testFlag(Qt::FramelessWindowHint);
        geometry = QRect(window->mapFromGlobal(dialog->pos()), dialog->size());
        auto *label = dialog->findChild<QLabel *>();
        labelGeometry = label->geometry();
        labelText = label->text();
        auto *button = dialog->findChild<QPushButton *>();
        buttonGeometry = button->geometry();
        buttonText = button->text();
        // The look the dialog's style sheet gives, as the user sees it: a white frame, white
        // 14 px text, a button with a blue border that fills blue while it is held down.
        const QImage shown = dialog->grab().toImage();
        frame = shown.pixelColor(1, shown.height() / 2);
        labelColour = label->palette().color(QPalette::WindowText);
        labelPixels = label->font().pixelSize();
        // A port's message still fits its label at that size, with the longest of JACK's reasons.
        busyTextSize = label->fontMetrics().size(
            0,
            QStringLiteral("ERROR: MIDI output port \"Trevalon Share\"\ncould not be opened:\n"
                           "the JACK server has not answered an earlier call yet"));
        const QImage up = button->grab().toImage();
        buttonBorder = up.pixelColor(0, up.height() / 2);
        buttonInside = up.pixelColor(3, 3);
        QTest::mousePress(button, Qt::LeftButton);
        buttonPressed = button->grab().toImage().pixelColor(3, 3);
        QTest::mouseRelease(button, Qt::LeftButton);
    });
    window->slotCreateDialog(QStringLiteral("Something to tell"));
    QVERIFY(modal);
    QVERIFY(frameless);
    QCOMPARE(geometry, QRect(240, 87, 400, 125));
    // The text's room ends where the button starts.
    QCOMPARE(labelGeometry, QRect(10, 10, 380, 67));
    QCOMPARE(labelText, QStringLiteral("Something to tell"));
    QCOMPARE(buttonGeometry, QRect(165, 77, 70, 28));
    QCOMPARE(buttonText, QStringLiteral("Ok"));
    const QColor blue(0, 174, 239);
    const QColor panel(35, 31, 32);
    QCOMPARE(frame, QColor(Qt::white));
    QCOMPARE(labelColour, QColor(Qt::white));
    QCOMPARE(labelPixels, 14);
    QVERIFY2(
        busyTextSize.width() <= labelGeometry.width()
            && busyTextSize.height() <= labelGeometry.height(),
        qPrintable(QStringLiteral("%1 x %2").arg(busyTextSize.width()).arg(busyTextSize.height())));
    QCOMPARE(buttonBorder, blue);
    QCOMPARE(buttonInside, panel);
    QCOMPARE(buttonPressed, blue);
    QCOMPARE(closer.closed(), 0);
}

void tst_MainWindowInteraction::modeButtonWithoutSharePort()
{
    MainWindow *window = m_shared.get();
    QList<QUrl> urls;
    window->openUrl = [&](const QUrl &url) {
        urls << url;
        return true;
    };
    QString title;
    QString text;
    QRect geometry;
    QRect labelGeometry;
    QSize textSize;
    QMap<QString, QRect> buttons;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        title = dialog->windowTitle();
        auto *label = dialog->findChild<QLabel *>();
        text = label->text();
        labelGeometry = label->geometry();
        textSize = label->fontMetrics().size(0, text);
        geometry = QRect(window->mapFromGlobal(dialog->pos()), dialog->size());
        for (QPushButton *each : dialog->findChildren<QPushButton *>())
            buttons.insert(each->text(), each->geometry());
        QTest::mouseClick(dialog->findChild<QPushButton *>(), Qt::LeftButton);
    });
    // An edit the user has not saved: the standalone file is read again all the same.
    window->presets->slotStoreValue(QStringLiteral("preset_displayname"), QStringLiteral("EDIT"), 0);
    // This program runs without a MIDI system: no "Trevalon Share" port, and the program cannot
    // offer its own either, so the switch to hosted is refused with a dialog that says what
    // helps on this system, and offers nothing to download.
    QTest::mouseClick(window->ui->mode, Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Virtual MIDI Port Not Detected"));
    QCOMPARE(text,
             QStringLiteral(
                 "Hosted Mode requires the MIDI port \"Trevalon Share\".\n\nThe editor could not "
                 "open its own \"Trevalon Share\" ports:\nno MIDI system answers. Start JACK or "
                 "make ALSA's sequencer\navailable, then try again."));
    QCOMPARE(geometry, QRect(440 - 275, 149 - 75, 550, 150));
    QCOMPARE(labelGeometry, QRect(10, 10, 530, 106));
    QVERIFY2(textSize.width() <= labelGeometry.width()
                 && textSize.height() <= labelGeometry.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(textSize.width()).arg(textSize.height())));
    QCOMPARE(buttons, (QMap<QString, QRect>{{QStringLiteral("Ok"), QRect(210, 116, 130, 24)}}));
    QVERIFY(urls.isEmpty());
    QCOMPARE(window->editorMode, EditorMode::Standalone);
    QCOMPARE(window->ui->mode->text(), QStringLiteral("Standalone"));
    QCOMPARE(window->settingsStore->value("previousMode").toString(), QStringLiteral("standalone"));
    QVERIFY(!window->shareManager->isOutputOpen());
    QVERIFY(!window->shareManager->isInputOpen());
    QVERIFY(window->ui->update->isEnabled());
    QCOMPARE(window->presets->presetMap(0).value(QStringLiteral("preset_displayname")).toString(),
             QStringLiteral("PRGM"));
}

void tst_MainWindowInteraction::downloadLoopMidiAddress_data()
{
    QTest::addColumn<QVariant>("storedAddress");
    QTest::addColumn<QUrl>("opened");
    // Builds for systems with a virtual-port driver offer its download page.
    const QUrl standard(QStringLiteral("https://orvanta-instruments.example/downloads/loopmidi"));
    QTest::newRow("the default") << QVariant() << standard;
    QTest::newRow("address from the settings")
        << QVariant("http://mirror.example/loopmidi?x=1")
        << QUrl(QStringLiteral("http://mirror.example/loopmidi?x=1"));
    // The desktop opens whatever it is handed: a stored address that is no web page is not used.
    QTest::newRow("stored file address") << QVariant("file:///etc/passwd") << standard;
    QTest::newRow("stored program") << QVariant("/usr/bin/xterm") << standard;
}

void tst_MainWindowInteraction::downloadLoopMidiAddress()
{
    QFETCH(QVariant, storedAddress);
    QFETCH(QUrl, opened);
    MainWindow *window = m_shared.get();
    if (storedAddress.isValid())
        window->settingsStore->setValue("loopMidiDownloadAddress", storedAddress);
    else
        window->settingsStore->remove("loopMidiDownloadAddress");
    QList<QUrl> urls;
    window->openUrl = [&](const QUrl &url) {
        urls << url;
        return true;
    };
    window->slotDownloadLoopMIDI();
    QCOMPARE(urls, QList<QUrl>{opened});
}

// The settings store is a file the user may change: a text of any length read from it is quoted
// short and on one line where the window logs it.
void tst_MainWindowInteraction::storedTextsAreLoggedShort_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("the virtual-port driver's download page") << "loopMidiDownloadAddress";
    QTest::newRow("the thru port") << "midi_thru_port";
    QTest::newRow("the default folder") << "default_dir";
}

void tst_MainWindowInteraction::storedTextsAreLoggedShort()
{
    QFETCH(QString, key);
    MainWindow *window = m_shared.get();
    window->openUrl = [](const QUrl &) { return true; };
    const QString stored = QStringLiteral("http://a.example/%1\n").repeated(5000);
    window->settingsStore->setValue(key, stored);
    LogCapture log;
    if (key == QLatin1String("loopMidiDownloadAddress"))
        window->slotDownloadLoopMIDI();
    else if (key == QLatin1String("midi_thru_port"))
        window->slotRecallMIDIThru();
    else
        MainWindow::checkDefaultDir(*window->settingsStore);
    window->settingsStore->remove(key);
    // The thru's recall logs the stored port, and its set-up the port it waits for.
    const QStringList quoting = log.matching(QStringLiteral("\"http://a.example/%1\\nhttp://"));
    QCOMPARE(quoting.size(), key == QLatin1String("midi_thru_port") ? 2 : 1);
    for (const QString &line : quoting)
        QVERIFY2(line.endsWith(QStringLiteral("\u2026 (100000 characters)")), qPrintable(line));
    for (const QString &line : log.lines())
        QVERIFY2(line.size() < 300 && !line.contains(QLatin1Char('\n')),
                 qPrintable(line.left(300)));
}

void tst_MainWindowInteraction::keyLockoutThroughSensorStream()
{
    ModalCloser closer;
    MainWindow *window = m_shared.get();
    for (Key *key : window->keys)
        key->cooker()->slotSetKeySafetyMode(0);
    // Each cooker's list as "3,7".
    auto lists = [&] {
        QStringList all;
        for (Key *key : window->keys) {
            QStringList numbers;
            for (int n : key->cooker()->pressedKeys())
                numbers << QString::number(n);
            all << numbers.join(QLatin1Char(','));
        }
        return all;
    };
    auto everywhere = [](const char *list) { return QStringList(10, QString::fromLatin1(list)); };
    const QStringList none = everywhere("");
    const int key3 = DataCooker::baseControl(3);
    // The controller's sensor stream reaches the cookers through the window; a press admitted by
    // key safety comes back to the window, which lists it in all ten cookers.
    emit window->signalUpdateSensor(uchar(key3), 100);
    QCOMPARE(lists(), everywhere("3"));
    // A second key stays out while key 3 is held (single-key mode).
    const int key5 = DataCooker::baseControl(5);
    emit window->signalUpdateSensor(uchar(key5), 100);
    QCOMPARE(lists(), everywhere("3"));
    emit window->signalUpdateSensor(uchar(key5), 0);
    emit window->signalUpdateSensor(uchar(key3), 0);
    QCOMPARE(lists(), none);

    // The lockout itself: a key is listed once, and one release removes it.
    window->slotLockoutKeyPressedReleased(3, true);
    window->slotLockoutKeyPressedReleased(3, true);
    window->slotLockoutKeyPressedReleased(7, true);
    QCOMPARE(lists(), everywhere("3,7"));
    window->slotLockoutKeyPressedReleased(3, false);
    window->slotLockoutKeyPressedReleased(3, false);
    window->slotLockoutKeyPressedReleased(7, false);
    QCOMPARE(lists(), none);
}

void tst_MainWindowInteraction::inWindowPanels()
{
    ModalCloser closer;
    MainWindow *window = m_shared.get();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QTest::mouseClick(window->ui->saveas, Qt::LeftButton);
    QVERIFY(window->dialogOverlay->isVisible());
    QVERIFY(window->saveAsPanel->isVisible());
    QCOMPARE(window->focusWidget(), window->saveAsUi->name);
    QTest::mouseClick(window->saveAsUi->cancel, Qt::LeftButton);
    QVERIFY(!window->dialogOverlay->isVisible());
    QVERIFY(!window->saveAsPanel->isVisible());

    QTest::mouseClick(window->ui->deletepreset, Qt::LeftButton);
    QVERIFY(window->dialogOverlay->isVisible());
    QVERIFY(window->deletePanel->isVisible());
    QTest::mouseClick(window->deleteUi->cancel, Qt::LeftButton);
    QVERIFY(!window->dialogOverlay->isVisible());
    QVERIFY(!window->deletePanel->isVisible());

    emit window->importOldPresets->signalPathFound();
    QVERIFY(window->importProgressPanel->isVisible());
    QCOMPARE(window->importProgressUi->importMessage->text(), QString());
    emit window->importOldPresets->signalImportingPresetNum(QStringLiteral("<center>Importing Presets Please Wait...</center>"));
    QCOMPARE(window->importProgressUi->importMessage->text(), QStringLiteral("<center>Importing Presets Please Wait...</center>"));
    emit window->importOldPresets->signalImportingComplete();
    QVERIFY(!window->importProgressPanel->isVisible());
    emit window->importOldPresets->signalPathNotFound();
    QVERIFY(window->importNotFoundPanel->isVisible());
    QVERIFY(!window->dialogOverlay->isVisible());
    QTest::mouseClick(window->importNotFoundUi->ok, Qt::LeftButton);
    QVERIFY(!window->importNotFoundPanel->isVisible());

    window->dialogOverlay->show();
    window->aboutPanel->show();
    QTest::mouseClick(window->aboutUi->ok, Qt::LeftButton);
    QVERIFY(!window->aboutPanel->isVisible());
    QVERIFY(!window->dialogOverlay->isVisible());
    window->modlineWarningPanel->show();
    QTest::mouseClick(window->modlineWarningUi->ok, Qt::LeftButton);
    QVERIFY(!window->modlineWarningPanel->isVisible());
    QCOMPARE(closer.closed(), 0);
}

void tst_MainWindowInteraction::closeStoresStandalone()
{
    ModalCloser closer;
    MainWindow *window = m_shared.get();
    window->show();
    AppTest::store()->setValue("previousMode", "hosted");
    LogCapture log;
    QVERIFY(window->close());
    QVERIFY(log.contains(QStringLiteral("closing...")));
    QCOMPARE(window->editorMode, EditorMode::Standalone);
    QCOMPARE(AppTest::store()->value("previousMode").toString(), QStringLiteral("standalone"));
    QCOMPARE(closer.closed(), 0);
}

QTEST_MAIN(tst_MainWindowInteraction)
#include "tst_mainwindowinteraction.moc"
