// The mode button on real MIDI ports (the private JACK server): hosted mode on a "Trevalon Share"
// loopback that another client offers, as a virtual-port driver would, and on the program's own
// pair of that name, which a second client then uses; back to standalone, with the unsaved edits
// of both modes dropped; the program's own pair feeding the auxiliary inputs; and, across two
// program starts, the presets saved and the preset each mode remembers.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "app/panelforms.h"
#include "device/mididevicemanager.h"
#include "device/midi/midiport.h"
#include "device/zel_ports.h"
#include "editors/key.h"
#include "editors/modline.h"
#include "editors/navkey.h"
#include "engine/alphanummanager.h"
#include "engine/datacooker.h"
#include "engine/midiinput.h"
#include "library/presetinterface.h"
#include "settings/setlist.h"
#include "settings/settings.h"
#include "tests/app/apptestsupport.h"
#include "tests/library/libraryfixture.h"
#include "tests/support/modalcloser.h"
#include "tests/support/otherprogram.h"
#include "tests/support/testenv.h"
#include "tools/simcontroller/shareloopback.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

namespace {

const QString share = QStringLiteral("Trevalon Share");

QList<QWidget *> cvSources(MainWindow *w)
{
    return {static_cast<QWidget *>(w->ui->cv1_sources), static_cast<QWidget *>(w->ui->cv2_sources),
            static_cast<QWidget *>(w->ui->cv1label_sources), static_cast<QWidget *>(w->ui->cv2label_sources)};
}

QString fileName(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

} // namespace

class tst_ModeSwitch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void switchThereAndBack_data();
    void switchThereAndBack();
    void ownShareFeedsAuxiliaryInputs();
    void presetsAcrossTwoStarts();

private:
    // Types a display name into the current preset, as the user does.
    void typeDisplayName(const QString &text);
    void verifyStandalone();

    std::unique_ptr<AppTest::FreshHome> m_home;
    std::unique_ptr<ModalCloser> m_closer;
    std::unique_ptr<MainWindow> m_window;
};

void tst_ModeSwitch::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    m_home = std::make_unique<AppTest::FreshHome>();
    m_closer = std::make_unique<ModalCloser>();
    m_window = AppTest::buildWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    verifyStandalone();
}

void tst_ModeSwitch::cleanupTestCase()
{
    m_window.reset();
    m_closer.reset();
    m_home.reset();
}

void tst_ModeSwitch::typeDisplayName(const QString &text)
{
    QLineEdit *field = m_window->ui->displayName;
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QCOMPARE(field->text(), text);
}

void tst_ModeSwitch::verifyStandalone()
{
    MainWindow *w = m_window.get();
    QCOMPARE(w->editorMode, EditorMode::Standalone);
    QCOMPARE(w->ui->mode->text(), QStringLiteral("Standalone"));
    QCOMPARE(w->settingsStore->value("previousMode").toString(), QStringLiteral("standalone"));
    QVERIFY(w->ui->update->isEnabled());
    for (QWidget *widget : cvSources(w))
        QVERIFY(!widget->isHidden());
    QVERIFY(!w->shareManager->isInputOpen());
    QVERIFY(!w->shareManager->isOutputOpen());
    QCOMPARE(fileName(w->presets->presetFilePath), QStringLiteral("presets.json"));
    QCOMPARE(fileName(w->setlist->path()), QStringLiteral("setlist.json"));
    QCOMPARE(w->ui->presetmenu->itemText(7), QStringLiteral("Mainstage Tutorial"));
    QCOMPARE(w->importOldPresetsAction->text(), QStringLiteral("Import Standalone Presets from V1.21"));
    QCOMPARE(w->keys.at(0)->modline(0)->findChild<QComboBox *>(QStringLiteral("source"))->count(), 35);
}

void tst_ModeSwitch::switchThereAndBack_data()
{
    QTest::addColumn<bool>("loopback");
    QTest::newRow("loopback offered by another client") << true;
    QTest::newRow("the program's own pair") << false;
}

void tst_ModeSwitch::switchThereAndBack()
{
    QFETCH(bool, loopback);
    MainWindow *w = m_window.get();
    ShareLoopback driver;
    if (loopback) {
        QString error;
        QVERIFY2(driver.start(&error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(w->ports->outputPortIndex(share) >= 0, 5000);
    } else {
        QCOMPARE(w->ports->outputPortIndex(share), -1);
    }
    // Edits not saved before a switch are gone after it.
    typeDisplayName(QStringLiteral("SOLO"));
    const int standalonePreset = w->ui->presetmenu->currentIndex();
    QTest::mouseClick(w->keys.at(1)->keyBoxForm().keyBackground, Qt::LeftButton);
    w->copyKeyAction->trigger();
    QVERIFY(w->pasteKeyAction->isEnabled());

    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(m_closer->closed(), 0);
    QCOMPARE(w->editorMode, EditorMode::Hosted);
    QCOMPARE(w->ui->mode->text(), QStringLiteral("Hosted"));
    QCOMPARE(w->settingsStore->value("previousMode").toString(), QStringLiteral("hosted"));
    QVERIFY(!w->ui->update->isEnabled());
    for (QWidget *widget : cvSources(w))
        QVERIFY(widget->isHidden());
    QVERIFY(!w->pasteKeyAction->isEnabled());
    QCOMPARE(fileName(w->presets->presetFilePath), QStringLiteral("hosted_presets.json"));
    QCOMPARE(fileName(w->setlist->path()), QStringLiteral("hosted_setlist.json"));
    QCOMPARE(w->ui->presetmenu->itemText(7), QStringLiteral("Mainstage Tutorial Video"));
    QCOMPARE(w->setlist->menus().at(7)->currentText(), QStringLiteral("Mainstage Tutorial Video"));
    QCOMPARE(w->importOldPresetsAction->text(), QStringLiteral("Import Hosted Presets from V1.21"));
    QCOMPARE(w->keys.at(0)->modline(0)->findChild<QComboBox *>(QStringLiteral("source"))->count(), 57);
    QVERIFY(w->shareManager->isInputOpen());
    QVERIFY(w->shareManager->isOutputOpen());
    QCOMPARE(w->shareManager->outputPortName(), share);
    QCOMPARE(w->shareManager->hasVirtualPorts(), !loopback);

    if (!loopback) {
        // Another program finds the pair under the program's name and writes to it.
        OtherProgram other;
        const QRegularExpression ours(QStringLiteral("^Trevalon Advanced Editor(-\\d+)?:Trevalon Share$"));
        int sink = -1;
        QTRY_VERIFY_WITH_TIMEOUT((sink = OtherProgram::onlyMatch(other.sinks(), ours)) >= 0, 5000);
        QVERIFY(OtherProgram::onlyMatch(other.sources(), ours) >= 0);
        // The manager reports from the MIDI library's thread; this hears it on its own.
        QList<QByteArray> heard;
        connect(w->shareManager, &MidiDeviceManager::signalRxMidi_raw, this,
                [&](uchar status, uchar d1, uchar d2, uchar chan) {
                    heard << (QByteArray(1, char(status)) + char(d1) + char(d2) + char(chan));
                });
        other.writeTo(sink);
        other.send(QByteArray::fromHex("c203"));
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 1, 5000);
        QCOMPARE(heard.first().toHex(' '), QByteArray("c0 03 00 02"));
        disconnect(w->shareManager, &MidiDeviceManager::signalRxMidi_raw, this, nullptr);
    }

    // In hosted mode a typed display name goes to the controller's display at once.
    QSignalSpy display(&w->navKey->displayManager(), &AlphaNumManager::signalSendPacket);
    typeDisplayName(QStringLiteral("HOST"));
    QVERIFY(display.count() >= 4);
    QList<QList<QVariant>> last = display.mid(display.count() - 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(last.at(i), (QList<QVariant>{uchar(0xB0), uchar(50 + i), uchar(QStringLiteral("HOST").at(i).unicode())}));
    const int hostedPreset = w->ui->presetmenu->currentIndex();

    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    verifyStandalone();
    QCOMPARE(w->ui->presetmenu->currentIndex(), standalonePreset);
    QVERIFY(w->ui->displayName->text() != QLatin1String("SOLO"));
    QVERIFY(!w->presets->workingMasterMap.isEmpty());
    QCOMPARE(w->presets->workingMasterMap, w->presets->savedMasterMap);
    if (!loopback) {
        OtherProgram other;
        // The program's own pair is gone; what the share manager opened stays, disconnected.
        const QRegularExpression ownPair(QStringLiteral(":Trevalon Share$"));
        QTRY_VERIFY2_WITH_TIMEOUT(other.sinks().filter(ownPair).isEmpty(),
                                  qPrintable(other.sinks().join(QLatin1Char(','))), 5000);
    }

    // And to hosted once more: the hosted edit is gone too.
    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Hosted);
    QCOMPARE(w->ui->presetmenu->currentIndex(), hostedPreset);
    QVERIFY(w->ui->displayName->text() != QLatin1String("HOST"));
    QCOMPARE(w->presets->workingMasterMap, w->presets->savedMasterMap);
    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    verifyStandalone();
    QCOMPARE(m_closer->closed(), 0);
}

void tst_ModeSwitch::ownShareFeedsAuxiliaryInputs()
{
    // Hosted mode on the program's own pair: every auxiliary row's menu offers "Trevalon Share",
    // a row's stored pick recalls it, and what another program writes into the pair reaches
    // the "MIDI C" source of a key row.
    MainWindow *w = m_window.get();
    Settings *s = w->settings;
    const int rows = int(w->auxInputManagers.size());
    QCOMPARE(w->ports->outputPortIndex(share), -1);
    for (int row = 0; row < rows; ++row)
        QCOMPARE(s->deviceCombo(row)->findText(share), -1);
    // Row C's pick from an earlier session.
    w->settingsStore->setValue("midic_settings_device", share);

    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Hosted);
    QVERIFY(w->shareManager->hasVirtualPorts());
    for (int row = 0; row < rows; ++row)
        QVERIFY(s->deviceCombo(row)->findText(share) >= 0);
    QCOMPARE(s->deviceCombo(2)->currentText(), share);
    // The share port's manager holds the pair; no auxiliary manager opens anything for it.
    for (MidiDeviceManager *manager : std::as_const(w->auxInputManagers))
        QVERIFY(!manager->isInputOpen() && !manager->isOutputOpen());

    // Row C takes control change 9 on channel 3, set in the settings window as the user does and
    // copied into the row's filter as the settings save does; key 1's first row plays "MIDI C".
    QWidget *form = s->settingsWindow();
    form->findChild<QCheckBox *>(QStringLiteral("midic_settings_enable"))->setChecked(true);
    form->findChild<QSpinBox *>(QStringLiteral("midic_settings_channel"))->setValue(3);
    form->findChild<QComboBox *>(QStringLiteral("midic_settings_messagetype"))
        ->setCurrentText(QStringLiteral("CC"));
    form->findChild<QSpinBox *>(QStringLiteral("midic_settings_number"))->setValue(9);
    s->slotSetMidiInputLineParams();
    QCOMPARE(s->midiInput(2)->deviceName(), share);
    DataCooker *cooker = w->keys.at(0)->cooker();
    cooker->slotSetSource(QStringLiteral("MIDI C"), 0);
    QSignalSpy played(cooker, &DataCooker::signalTransformSource);

    OtherProgram other;
    const QRegularExpression ours(
        QStringLiteral("^Trevalon Advanced Editor(-\\d+)?:Trevalon Share$"));
    int sink = -1;
    QTRY_VERIFY_WITH_TIMEOUT((sink = OtherProgram::onlyMatch(other.sinks(), ours)) >= 0, 5000);
    other.writeTo(sink);
    // The other program's new connection carries MIDI from JACK's next cycle on: a control
    // change row C does not count goes until the share port's manager hears one.
    QVERIFY(AppTest::probeUntilHeard(w->shareManager, 0xB2, 10,
                                     [&other] { other.send(QByteArray::fromHex("b20a00")); }));
    played.clear();
    other.send(QByteArray::fromHex("b20955"));
    QTRY_VERIFY_WITH_TIMEOUT(!played.isEmpty(), 5000);
    QCOMPARE(played.first(), (QList<QVariant>{0x55, 0, QStringLiteral("MIDI C")}));
    // Another channel is no message of row C's.
    other.send(QByteArray::fromHex("b30956"));
    other.send(QByteArray::fromHex("b20957"));
    QTRY_COMPARE_WITH_TIMEOUT(played.size(), 2, 5000);
    QCOMPARE(played.last().first().toInt(), 0x57);

    // Back in standalone mode the pair is closed and no longer offered.
    form->findChild<QCheckBox *>(QStringLiteral("midic_settings_enable"))->setChecked(false);
    cooker->slotSetSource(QStringLiteral("None"), 0);
    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    verifyStandalone();
    for (int row = 0; row < rows; ++row)
        QCOMPARE(s->deviceCombo(row)->findText(share), -1);
    QCOMPARE(w->settingsStore->value("midic_settings_device").toString(), share);
    QCOMPARE(m_closer->closed(), 0);
}

void tst_ModeSwitch::presetsAcrossTwoStarts()
{
    cleanupTestCase();
    AppTest::FreshHome home;
    ModalCloser closer;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(!QFile::exists(data + QStringLiteral("/presets.json")));
    QStringList standaloneNames;
    {
        auto first = AppTest::buildWindow();
        first->show();
        QVERIFY(QFile::exists(data + QStringLiteral("/presets.json")));
        QVERIFY(QFile::exists(data + QStringLiteral("/hosted_presets.json")));
        PresetInterface *p = first->presets;
        QCOMPARE(first->ui->presetmenu->count(), 10);
        QCOMPARE(first->ui->presetmenu->itemText(0), QStringLiteral("Program Change"));

        // The user picks "Toggles", edits it and saves it.
        QSignalSpy dirty(p, &PresetInterface::signalPresetDirty);
        first->ui->presetmenu->setCurrentIndex(1);
        QCOMPARE(p->currentPresetNum, 1);
        p->slotStoreValue(QStringLiteral("key1_modline1_cc"), 42, -1);
        p->slotCheckSaveState();
        QCOMPARE(dirty.last().first().toBool(), true);
        QTest::mouseClick(first->ui->save, Qt::LeftButton);
        QCOMPARE(dirty.last().first().toBool(), false);
        QCOMPARE(readJsonObjectFile(p->presetFilePath).value(QStringLiteral("Preset_001")).toMap().value(
                     QStringLiteral("key1_modline1_cc")).toInt(),
                 42);
        // Saves it under a new name, then deletes that one.
        QTest::mouseClick(first->ui->saveas, Qt::LeftButton);
        first->saveAsUi->name->setText(QStringLiteral("My Preset"));
        QTest::mouseClick(first->saveAsUi->save, Qt::LeftButton);
        QCOMPARE(first->ui->presetmenu->count(), 11);
        QCOMPARE(p->currentPresetNum, 10);
        QCOMPARE(first->ui->presetmenu->currentText(), QStringLiteral("My Preset"));
        QTest::mouseClick(first->ui->deletepreset, Qt::LeftButton);
        QTest::mouseClick(first->deleteUi->delete_2, Qt::LeftButton);
        QCOMPARE(first->ui->presetmenu->count(), 10);
        QCOMPARE(first->ui->presetmenu->currentIndex(), 0);
        QCOMPARE(p->currentPresetNum, 0);
        for (int i = 0; i < first->ui->presetmenu->count(); ++i)
            standaloneNames << first->ui->presetmenu->itemText(i);

        // Preset 3 in standalone mode, preset 5 in hosted mode.
        first->ui->presetmenu->setCurrentIndex(3);
        QTest::mouseClick(first->ui->mode, Qt::LeftButton);
        QCOMPARE(first->editorMode, EditorMode::Hosted);
        QCOMPARE(first->ui->presetmenu->currentIndex(), 0);
        first->ui->presetmenu->setCurrentIndex(5);
        // Closing goes back to standalone, which shows its own preset again.
        QVERIFY(first->close());
        QCOMPARE(first->editorMode, EditorMode::Standalone);
        QCOMPARE(first->ui->presetmenu->currentIndex(), 3);
    }
    QCOMPARE(AppTest::store()->value("LAST_STANDALONE_PRESET_SELECTED").toInt(), 3);
    QCOMPARE(AppTest::store()->value("LAST_HOSTED_PRESET_SELECTED").toInt(), 5);
    // The selection made just before the window closed is in the file itself, not only in the
    // store objects the process keeps.
    const QList<QByteArray> storeLines = readFileBytes(AppTest::store()->fileName()).split('\n');
    QVERIFY(storeLines.contains("LAST_STANDALONE_PRESET_SELECTED=3"));
    QVERIFY(storeLines.contains("LAST_HOSTED_PRESET_SELECTED=5"));

    // The next start sees what was saved, and each mode its own preset.
    auto second = AppTest::buildWindow();
    QCOMPARE(second->editorMode, EditorMode::Standalone);
    QStringList names;
    for (int i = 0; i < second->ui->presetmenu->count(); ++i)
        names << second->ui->presetmenu->itemText(i);
    QCOMPARE(names, standaloneNames);
    QCOMPARE(second->presets->presetMap(1).value(QStringLiteral("key1_modline1_cc")).toInt(), 42);
    QCOMPARE(second->ui->presetmenu->currentIndex(), 3);
    QCOMPARE(second->presets->currentPresetNum, 3);
    QTest::mouseClick(second->ui->mode, Qt::LeftButton);
    QCOMPARE(second->ui->presetmenu->itemText(7), QStringLiteral("Mainstage Tutorial Video"));
    QCOMPARE(second->ui->presetmenu->currentIndex(), 5);
    QCOMPARE(second->presets->currentPresetNum, 5);
    QCOMPARE(second->ui->displayName->text(),
             second->presets->presetMap(5).value(QStringLiteral("preset_displayname")).toString());
    QTest::mouseClick(second->ui->mode, Qt::LeftButton);
    QCOMPARE(second->ui->presetmenu->currentIndex(), 3);
    QCOMPARE(second->presets->currentPresetNum, 3);
    QCOMPARE(closer.closed(), 0);
}

QTEST_MAIN(tst_ModeSwitch)
#include "tst_modeswitch.moc"
