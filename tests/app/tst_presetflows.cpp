// The preset flows of the main window in standalone mode, through its real form and panels: Save
// As and its refusals, the display name, the SAVE button's looks, the remembered preset, key
// selection, the modline warning, recall from the setlist, the send button's cycle without a
// controller, and broken setlist files met by a mode switch. The program runs without a MIDI
// system, so the window stays in standalone mode; one window serves every test.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "app/panelforms.h"
#include "editors/key.h"
#include "editors/modline.h"
#include "editors/navkey.h"
#include "engine/alphanummanager.h"
#include "foundation/storewriter.h"
#include "image/sysexcomposer.h"
#include "library/presetinterface.h"
#include "settings/setlist.h"
#include "tests/app/apptestsupport.h"
#include "tests/library/libraryfixture.h"
#include "tests/support/modalcloser.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

namespace {

const QString lastStandalone = QStringLiteral("LAST_STANDALONE_PRESET_SELECTED");

// The last selected preset as the settings store holds it, once the window's writer has put
// every selection so far there.
QVariant storedSelection(MainWindow *w)
{
    w->selectionStore->flush();
    return w->settingsStore->value(lastStandalone);
}

// The SAVE button as drawn: its border colour and its background colour.
QPair<QColor, QColor> saveButtonColours(QToolButton *save)
{
    const QImage image = save->grab().toImage();
    return {image.pixelColor(0, image.height() / 2), image.pixelColor(4, 3)};
}

const QPair<QColor, QColor> dirtyLook{QColor(255, 0, 0), QColor(255, 0, 0)};
const QPair<QColor, QColor> cleanLook{QColor(230, 0, 134), QColor(40, 40, 40)};

} // namespace

class tst_PresetFlows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void saveAs_data();
    void saveAs();
    void displayNameEdit();
    void rememberedPreset_data();
    void rememberedPreset();
    void presetMenuSelection_data();
    void presetMenuSelection();
    void keySelection();
    void modlineWarning();
    void recallFromSetlist_data();
    void recallFromSetlist();
    void sendWithoutController();
    void brokenSetlistFile_data();
    void brokenSetlistFile();

private:
    QString presetFile() const { return m_window->presets->presetFilePath; }
    QVariantMap savedPreset(int n) const;
    // The preset that is current, chosen by the user in the selector.
    void pick(int n);
    // Deletes the presets that Save As added, as the user would.
    void backToTenPresets();

    std::unique_ptr<AppTest::FreshHome> m_home;
    std::unique_ptr<ModalCloser> m_closer;
    std::unique_ptr<MainWindow> m_window;
};

void tst_PresetFlows::initTestCase()
{
    m_home = std::make_unique<AppTest::FreshHome>();
    m_closer = std::make_unique<ModalCloser>();
    m_window = AppTest::buildWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(m_window->editorMode, EditorMode::Standalone);
    QCOMPARE(m_window->ui->presetmenu->count(), 10);
}

void tst_PresetFlows::cleanupTestCase()
{
    m_window.reset();
    m_closer.reset();
    m_home.reset();
}

QVariantMap tst_PresetFlows::savedPreset(int n) const
{
    return readJsonObjectFile(presetFile()).value(m_window->presets->slotGetPresetStringFromInt(n)).toMap();
}

void tst_PresetFlows::pick(int n)
{
    m_window->ui->presetmenu->setCurrentIndex(n);
    QCOMPARE(m_window->presets->currentPresetNum, n);
}

void tst_PresetFlows::backToTenPresets()
{
    m_window->presets->slotReadJSON();
    while (m_window->ui->presetmenu->count() > 10) {
        m_window->slotSetPresetMenu(10);
        QTest::mouseClick(m_window->ui->deletepreset, Qt::LeftButton);
        QTest::mouseClick(m_window->deleteUi->delete_2, Qt::LeftButton);
    }
    QCOMPARE(m_window->presets->slotGetNumPresetsInJson(), 10);
}

void tst_PresetFlows::saveAs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("[EMPTY]") << QStringLiteral("[EMPTY]") << false;
    QTest::newRow("name of a saved preset") << QStringLiteral("Toggles") << false;
    // Preset 3's name was changed in the working copy only: its saved name still counts.
    QTest::newRow("saved name of a preset renamed unsaved") << QStringLiteral("Pressure") << false;
    QTest::newRow("working name of a preset renamed unsaved") << QStringLiteral("Renamed") << true;
    QTest::newRow("other letter case") << QStringLiteral("toggles") << true;
    QTest::newRow("leading blank") << QStringLiteral(" Toggles") << true;
    QTest::newRow("trailing blank") << QStringLiteral("Toggles ") << true;
    QTest::newRow("[EMPTY] inside a name") << QStringLiteral("My [EMPTY] set") << true;
    QTest::newRow("quotes and backslashes") << QStringLiteral(R"(say "hi" \ C:\new\"")") << true;
    QTest::newRow("non-ASCII") << QStringLiteral("Grüße – 音楽 🎹") << true;
    QTest::newRow("long") << QStringLiteral("Long name ").repeated(40) << true;
    QTest::newRow("the name just saved") << QStringLiteral("Grüße – 音楽 🎹") << false;
}

void tst_PresetFlows::saveAs()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    MainWindow *w = m_window.get();
    PresetInterface *p = w->presets;
    pick(3);
    p->slotStoreValue(QStringLiteral("preset_name"), QStringLiteral("Renamed"), 3);
    const int before = p->slotGetNumPresetsInJson();
    const QByteArray fileBefore = readFileBytes(presetFile());

    QTest::mouseClick(w->ui->saveas, Qt::LeftButton);
    QVERIFY(w->saveAsPanel->isVisible());
    QVERIFY(w->dialogOverlay->isVisible());
    QVERIFY(w->saveAsUi->name->hasFocus());
    w->saveAsUi->name->setText(name);
    QTest::mouseClick(w->saveAsUi->save, Qt::LeftButton);

    if (!accepted) {
        // Nothing happens: the panel stays open with the typed name, no preset is added.
        QVERIFY(w->saveAsPanel->isVisible());
        QVERIFY(w->dialogOverlay->isVisible());
        QCOMPARE(w->saveAsUi->name->text(), name);
        QCOMPARE(p->slotGetNumPresetsInJson(), before);
        QCOMPARE(w->ui->presetmenu->count(), before);
        QCOMPARE(readFileBytes(presetFile()), fileBefore);
        QTest::mouseClick(w->saveAsUi->cancel, Qt::LeftButton);
        QVERIFY(!w->saveAsPanel->isVisible());
        QVERIFY(!w->dialogOverlay->isVisible());
        return;
    }
    QVERIFY(!w->saveAsPanel->isVisible());
    QVERIFY(!w->dialogOverlay->isVisible());
    // The new preset is the last one, in the file as typed, selected, recalled and remembered.
    QCOMPARE(p->slotGetNumPresetsInJson(), before + 1);
    QCOMPARE(savedPreset(before).value(QStringLiteral("preset_name")).toString(), name);
    QCOMPARE(w->ui->presetmenu->count(), before + 1);
    QCOMPARE(w->ui->presetmenu->currentIndex(), before);
    QCOMPARE(w->ui->presetmenu->currentText(), name);
    QCOMPARE(p->currentPresetNum, before);
    QCOMPARE(storedSelection(w).toInt(), before);
    // The setlist menus offer it too.
    QCOMPARE(w->setlist->menus().at(0)->itemText(before + 1), name);
    // The source preset is back to its saved state: its unsaved name is gone.
    QCOMPARE(p->presetMap(3).value(QStringLiteral("preset_name")).toString(), QStringLiteral("Pressure"));
}

void tst_PresetFlows::displayNameEdit()
{
    MainWindow *w = m_window.get();
    PresetInterface *p = w->presets;
    QLineEdit *field = w->ui->displayName;
    QSignalSpy controllerDisplay(&w->navKey->displayManager(), &AlphaNumManager::signalSendPacket);
    auto keysHold = [w](const QString &name) {
        for (Key *key : w->keys) {
            if (key->displayManager().presetDisplayName() != name)
                return false;
        }
        return w->navKey->displayManager().presetDisplayName() == name;
    };

    // Recalling shows the preset's display name and hands it to the keys; nothing turns dirty.
    pick(5);
    const QString saved = savedPreset(5).value(QStringLiteral("preset_displayname")).toString();
    QCOMPARE(field->text(), saved);
    QVERIFY(keysHold(saved));
    QCOMPARE(saveButtonColours(w->ui->save), cleanLook);

    // Each typed character is stored in the current preset, reaches the keys and makes SAVE dirty.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("AB"));
    QCOMPARE(p->presetMap(5).value(QStringLiteral("preset_displayname")).toString(), QStringLiteral("AB"));
    QCOMPARE(savedPreset(5).value(QStringLiteral("preset_displayname")).toString(), saved);
    QVERIFY(keysHold(QStringLiteral("AB")));
    QCOMPARE(saveButtonColours(w->ui->save), dirtyLook);
    // At most four characters.
    QTest::keyClicks(field, QStringLiteral("CDEF"));
    QCOMPARE(p->presetMap(5).value(QStringLiteral("preset_displayname")).toString(), QStringLiteral("ABCD"));
    // Typing the saved name again makes the preset clean.
    field->selectAll();
    QTest::keyClicks(field, saved);
    QCOMPARE(saveButtonColours(w->ui->save), cleanLook);
    // In standalone mode the controller's display is left alone.
    QCOMPARE(controllerDisplay.count(), 0);

    // A preset without a display name shows none, and is clean.
    const QString key = p->slotGetPresetStringFromInt(6);
    MasterPresetMap withoutName = p->savedMasterMap;
    QVariantMap preset = withoutName.value(key).toMap();
    preset.remove(QStringLiteral("preset_displayname"));
    withoutName.insert(key, preset);
    p->loadPresets(withoutName);
    pick(6);
    QCOMPARE(field->text(), QString());
    QVERIFY(keysHold(QString()));
    QCOMPARE(saveButtonColours(w->ui->save), cleanLook);
    QVERIFY(!p->presetMap(6).contains(QStringLiteral("preset_displayname")));
    // SAVE writes the edit and the look follows.
    pick(5);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("WXYZ"));
    QCOMPARE(saveButtonColours(w->ui->save), dirtyLook);
    QTest::mouseClick(w->ui->save, Qt::LeftButton);
    QCOMPARE(savedPreset(5).value(QStringLiteral("preset_displayname")).toString(), QStringLiteral("WXYZ"));
    QCOMPARE(saveButtonColours(w->ui->save), cleanLook);
}

void tst_PresetFlows::rememberedPreset_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("selected");   // -1: nothing is recalled
    QTest::newRow("a preset") << QVariant(6) << 6;
    QTest::newRow("the preset already selected") << QVariant(2) << 2;
    QTest::newRow("nothing remembered") << QVariant() << 0;
    QTest::newRow("negative") << QVariant(-1) << -1;
    QTest::newRow("the number of presets") << QVariant(10) << -1;
    QTest::newRow("far too large") << QVariant(100000) << -1;
    QTest::newRow("not a number") << QVariant(QStringLiteral("three")) << -1;
    QTest::newRow("a fraction") << QVariant(QStringLiteral("2.5")) << -1;
}

void tst_PresetFlows::rememberedPreset()
{
    QFETCH(QVariant, stored);
    QFETCH(int, selected);
    MainWindow *w = m_window.get();
    backToTenPresets();
    pick(0);
    pick(2);
    QCOMPARE(storedSelection(w).toInt(), 2);
    if (stored.isValid())
        w->settingsStore->setValue(lastStandalone, stored);
    else
        w->settingsStore->remove(lastStandalone);
    QSignalSpy recalled(w->presets, &PresetInterface::signalRecallPreset);
    w->slotRecallLastSelectedPreset();
    if (selected < 0) {
        QCOMPARE(recalled.count(), 0);
        QCOMPARE(w->ui->presetmenu->currentIndex(), 2);
        QCOMPARE(storedSelection(w), stored);
        return;
    }
    // A new selection is recalled by the selector's own connection, and then once more; the
    // selected entry once.
    QCOMPARE(recalled.count(), selected == 2 ? 1 : 2);
    QCOMPARE(recalled.last().first().toMap(), w->presets->presetMap(selected));
    QCOMPARE(w->ui->presetmenu->currentIndex(), selected);
    QCOMPARE(storedSelection(w).toInt(), selected);
}

void tst_PresetFlows::presetMenuSelection_data()
{
    QTest::addColumn<int>("selected");
    QTest::newRow("another preset") << 5;
    QTest::newRow("the preset shown") << 2;
}

// A selection made for the user (a program change on the share port, a pasted or a new preset)
// recalls the preset once, whether the menu changes or already shows it.
void tst_PresetFlows::presetMenuSelection()
{
    QFETCH(int, selected);
    MainWindow *w = m_window.get();
    backToTenPresets();
    pick(2);
    QSignalSpy recalled(w->presets, &PresetInterface::signalRecallPreset);
    w->slotSetPresetMenu(selected);
    QCOMPARE(recalled.count(), 1);
    QCOMPARE(recalled.first().first().toMap(), w->presets->presetMap(selected));
    QCOMPARE(w->ui->presetmenu->currentIndex(), selected);
    QCOMPARE(w->presets->currentPresetNum, selected);
    QCOMPARE(storedSelection(w).toInt(), selected);
}

void tst_PresetFlows::keySelection()
{
    MainWindow *w = m_window.get();
    auto outlined = [w] {
        QList<int> found;
        for (Key *key : w->keys) {
            if (key->keyBoxForm().keyBoxFrame->styleSheet().contains(QLatin1String("rgba(120,120,120,255)")))
                found << key->keyIndex();
        }
        return found;
    };
    QVERIFY(!w->copyKeyAction->isEnabled());
    QTest::mouseClick(w->keys.at(3)->keyBoxForm().keyBackground, Qt::LeftButton);
    QCOMPARE(outlined(), QList<int>{3});
    QVERIFY(w->copyKeyAction->isEnabled());
    QTest::mouseClick(w->keys.at(8)->keyBoxForm().keyBackground, Qt::LeftButton);
    QCOMPARE(outlined(), QList<int>{8});
    // A pasted preset selects no key; Copy Key stays available.
    w->copyPresetAction->trigger();
    w->pastePresetAction->trigger();
    QCOMPARE(outlined(), QList<int>{});
    QVERIFY(w->copyKeyAction->isEnabled());
    w->presets->slotRevertPreset();
}

void tst_PresetFlows::modlineWarning()
{
    MainWindow *w = m_window.get();
    PresetInterface *p = w->presets;
    pick(4);
    // Fifty modlines on, the most a standalone preset may have.
    int on = 0;
    for (int key = 1; key <= 10; ++key) {
        for (int row = 1; row <= 6; ++row, ++on)
            p->slotStoreValue(QStringLiteral("key%1_modline%2_enable").arg(key).arg(row), on < 50, -1);
    }
    w->slotSetPresetMenu(4);
    QAbstractButton *enable = nullptr;
    for (int i = 0; i < 6 && !enable; ++i) {
        auto *button = w->keys.at(8)->modline(i)->findChild<QAbstractButton *>(QStringLiteral("enable"));
        if (!button->isChecked())
            enable = button;
    }
    QVERIFY(enable);
    QVERIFY(!w->modlineWarningPanel->isVisible());
    // The user switches on a fifty-first: the panel tells why, and the modline is off again.
    enable->click();
    QVERIFY(w->modlineWarningPanel->isVisible());
    QCOMPARE(w->modlineWarningUi->label->text(),
             QStringLiteral("Standalone presets are limited to 50 active modlines.  To allow the full 66, move this "
                            "preset to Hosted Mode."));
    QVERIFY(!enable->isChecked());
    QTest::mouseClick(w->modlineWarningUi->ok, Qt::LeftButton);
    QVERIFY(!w->modlineWarningPanel->isVisible());
    p->slotRevertPreset();
}

void tst_PresetFlows::recallFromSetlist_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("selected");
    QTest::newRow("a preset") << QStringLiteral("Notes") << 2;
    QTest::newRow("the first of two of that name") << QStringLiteral("Twice") << 5;
    QTest::newRow("other letter case") << QStringLiteral("notes") << 7;
    QTest::newRow("no such preset") << QStringLiteral("Gone") << 7;
}

void tst_PresetFlows::recallFromSetlist()
{
    QFETCH(QString, name);
    QFETCH(int, selected);
    MainWindow *w = m_window.get();
    PresetInterface *p = w->presets;
    backToTenPresets();
    for (int n : {5, 9})
        p->slotStoreValue(QStringLiteral("preset_name"), QStringLiteral("Twice"), n);
    w->slotPopulatePresetMenu();
    pick(7);
    emit w->setlist->signalRecallPresetFromSetlist(name);
    QCOMPARE(w->ui->presetmenu->currentIndex(), selected);
    QCOMPARE(p->currentPresetNum, selected);
    QCOMPARE(storedSelection(w).toInt(), selected);
    p->slotReadJSON();
    w->slotPopulatePresetMenu();
}

void tst_PresetFlows::sendWithoutController()
{
    MainWindow *w = m_window.get();
    QVERIFY(!w->composer->connected);
    QSignalSpy complete(w->composer, &SysExComposer::signalUpdateComplete);
    QSignalSpy sent(w->composer, &SysExComposer::signalSendSysEx);
    // Nothing goes out, and the button is armed again at once, every time, for one send a click.
    for (int click = 1; click <= 3; ++click) {
        QTest::mouseClick(w->ui->update, Qt::LeftButton);
        QCOMPARE(complete.count(), click);
        QVERIFY(w->ui->update->isEnabled());
    }
    QCOMPARE(sent.count(), 0);
}

void tst_PresetFlows::brokenSetlistFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("keptAside");
    QTest::addColumn<QStringList>("written");
    const QStringList empty(16, QStringLiteral("[EMPTY]"));
    QStringList twoUsed = empty;
    twoUsed[0] = QStringLiteral("Notes");
    twoUsed[3] = QStringLiteral("Pressure");
    QTest::newRow("empty") << QByteArray() << false << empty;
    QTest::newRow("not JSON") << QByteArray("{\"0\": \"Notes\",") << true << empty;
    QTest::newRow("an array") << QByteArray("[\"Notes\", \"Toggles\"]") << true << empty;
    QTest::newRow("keys like 07, a number, an unknown name")
        << QByteArray(R"({"0": "Notes", "1": 5, "07": "Toggles", "2": "Nowhere", "3": "Pressure"})") << false
        << twoUsed;
}

void tst_PresetFlows::brokenSetlistFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, keptAside);
    QFETCH(QStringList, written);
    MainWindow *w = m_window.get();
    backToTenPresets();
    const QString path = w->setlist->path();
    QFile::remove(path + QStringLiteral(".unreadable"));
    QVERIFY(writeFileBytes(path, content));
    // The refused switch applies standalone mode again, which reads the file and rewrites it
    // with sixteen positions.
    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Standalone);
    QStringList active = written;
    active.removeAll(QStringLiteral("[EMPTY]"));
    QCOMPARE(w->setlist->activePresetNames(), active);
    const QVariantMap file = readJsonObjectFile(path);
    QCOMPARE(file.size(), 16);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(file.value(QString::number(i)).toString(), written.at(i));
    // What could not be read is kept as it was.
    QCOMPARE(QFile::exists(path + QStringLiteral(".unreadable")), keptAside);
    if (keptAside)
        QCOMPARE(readFileBytes(path + QStringLiteral(".unreadable")), content);
}

QTEST_MAIN(tst_PresetFlows)
#include "tst_presetflows.moc"
