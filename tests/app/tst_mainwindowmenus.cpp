// The Advanced Editor's menu bar, found by its texts: the menus and items at start, the items
// other flows enable, the firmware-check override, the calibration items, the manual and the
// data folder. The tool-tip and revision choices read at start are tst_mainwindowmenuchoices.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "calibration/cvcal.h"
#include "calibration/pedalcal.h"
#include "device/zel_encode.h"
#include "library/copypastehandler.h"
#include "settings/settings.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/modalcloser.h"
#include "tools/simcontroller/zelmessage.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

using AppTest::FreshHome;
using AppTest::menu;
using AppTest::menuItem;

// The tests find items by menu title and text, trigger them and look at the outcome in the window,
// the settings store, the packets sent or the dialogs opened. All but missingMenuStyle work on the
// shared window, so its state carries over from one test to the next. Qt Test runs the slots in
// the order of their declaration, and the two start tests must stay ahead of those that copy,
// toggle or open something. Where a test needs a new start, it makes a FreshHome and builds a
// window of its own.
class tst_MainWindowMenus : public QObject
{
    Q_OBJECT

private slots:
    void menusAtStart();
    void itemsAtStart_data();
    void itemsAtStart();
    void pasteItemsFollowTheClipboards();
    void firmwareCheckOverride();
    void calibrationItems();
    void programChannelReachesTheCvDialog();
    void manualAndDataFolder();
    void manualAndDataFolderTheSystemCannotOpen();
    void missingMenuStyle();
    void cleanupTestCase();

private:
    // One window for the tests that need no window of their own: a first start, whose menus
    // and items are read from it first; then the other tests use it.
    AppTest::SharedWindow m_shared;
};

// Qt Test calls this after the last test function, so the shared window is released inside the run
// and not left to the destruction of the test object.
void tst_MainWindowMenus::cleanupTestCase()
{
    m_shared.reset();
}

// Reads the log lines and dialogs recorded while the shared window was built, along with its
// untouched state. A test placed before this one could already have changed the store or the
// checked items.
void tst_MainWindowMenus::menusAtStart()
{
    MainWindow *w = m_shared.get();
    const QStringList lines = m_shared.constructionLines();
    QCOMPARE(lines.filter(QStringLiteral("slotInitMenuBar called")).size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("Could not find menubar stylesheet")).size(), 0);

    // A child of the window across its top, styled from the resource.
    QCOMPARE(w->mainMenuBar->parentWidget(), w);
    // QMainWindow::menuBar() creates an empty bar when the window has none, so this shows that the
    // menus sit in a separate child widget and not in the bar that QMainWindow lays out itself.
    QVERIFY(w->menuBar() != w->mainMenuBar);
    QCOMPARE(w->mainMenuBar->geometry(), QRect(0, 0, 880, 25));
    QVERIFY(!w->mainMenuBar->isHidden());
    QFile style(QStringLiteral(":/resources/menuBarWin.qss"));
    QVERIFY(style.open(QIODevice::ReadOnly));
    QCOMPARE(w->mainMenuBar->styleSheet(), QString::fromLatin1(style.readAll()));

    // Titles are compared exactly. "Edit " ends in a space, and each lookup in that menu has to
    // pass it the same way.
    QStringList titles;
    QStringList names;
    for (QAction *action : w->mainMenuBar->actions()) {
        titles << action->text();
        names << action->menu()->objectName();
    }
    QCOMPARE(titles, QStringList({"File", "Edit ", "Hardware", "Help"}));
    QCOMPARE(names, QStringList({"FileMenu", "EditMenu", "HardwareMenu", "HelpMenu"}));

    QStringList help;
    // A separator is written as "---" so that its position is compared together with the texts.
    for (QAction *action : menu(w, "Help")->actions())
        help << (action->isSeparator() ? QStringLiteral("---") : action->text());
    QCOMPARE(help, QStringList({"About Trevalon Advanced Editor", "Troubleshoot Connection", "Documentation...", "---",
                                "Hide Tool Tips"}));

    // A first start shows tool tips and stores that choice; nothing else is stored.
    const auto store = AppTest::store();
    QCOMPARE(store->value("toolTipsEnabled"), QVariant(1));
    QVERIFY(!store->contains("HW_PORT_DISPLAY"));
    QVERIFY(!store->contains("IGNORE_FW_CHECKS"));
    QVERIFY(w->scrollFilter.showToolTips);
    // "Auto Detect" is checked although HW_PORT_DISPLAY is absent: the default is shown without
    // being written to the store.
    QCOMPARE(menuItem(w, "Hardware", "Auto Detect")->isChecked(), true);
    QCOMPARE(menuItem(w, "Hardware", "Trevalon 3")->isChecked(), false);
    QCOMPARE(menuItem(w, "Hardware", "Ignore Firmware Version Checks")->isChecked(), false);
    // The mode switch at start named the old-preset import for standalone mode.
    QCOMPARE(w->importOldPresetsAction->text(), QStringLiteral("Import Standalone Presets from V1.21"));
    QCOMPARE(m_shared.constructionDialogs(), QStringList());
}

// The first two columns find the item and the others are what it must show. An empty objectName
// means the item has none, and an empty key sequence means it has no shortcut.
void tst_MainWindowMenus::itemsAtStart_data()
{
    QTest::addColumn<QString>("menuTitle");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checkable");
    const QKeySequence none;
    QTest::newRow("Export Preset") << "File" << "Export Preset" << "exportPreset" << none << true << false;
    QTest::newRow("Import Preset") << "File" << "Import Preset" << "importPreset" << none << true << false;
    QTest::newRow("Import old presets") << "File" << "Import Standalone Presets from V1.21" << "importOldPresets" << none
                                        << true << false;
    QTest::newRow("Open data folder") << "File" << "Open Editor Preset Directory" << "openAppDataDir" << none << true
                                      << false;
    QTest::newRow("Clear Preset") << "Edit " << "Clear Preset" << "" << none << true << false;
    QTest::newRow("Copy Preset") << "Edit " << "Copy Preset" << "" << QKeySequence("Ctrl+Shift+C") << true << false;
    // The paste items start disabled because nothing has been copied;
    // pasteItemsFollowTheClipboards enables them later on this same window.
    QTest::newRow("Paste Preset") << "Edit " << "Paste Preset" << "" << QKeySequence("Ctrl+Shift+V") << false << false;
    QTest::newRow("Paste Preset to New") << "Edit " << "Paste Preset to New" << "" << none << false << false;
    QTest::newRow("Copy Key") << "Edit " << "Copy Key" << "" << QKeySequence("Ctrl+C") << false << false;
    QTest::newRow("Paste Key") << "Edit " << "Paste Key" << "" << QKeySequence("Ctrl+V") << false << false;
    QTest::newRow("Reset") << "Hardware" << "Reset Settings to Default" << "" << none << true << false;
    QTest::newRow("Pedal") << "Hardware" << "Calibrate Expression Pedal" << "" << none << true << false;
    QTest::newRow("CV") << "Hardware" << "Calibrate CV Outs" << "" << QKeySequence("Ctrl+Shift+O") << true << false;
    QTest::newRow("Firmware") << "Hardware" << "Force Firmware Update..." << "" << none << false << false;
    QTest::newRow("Revision 1/2") << "Hardware" << "Trevalon 1/2" << "" << none << true << true;
    QTest::newRow("Revision 3") << "Hardware" << "Trevalon 3" << "" << none << true << true;
    QTest::newRow("Revision auto") << "Hardware" << "Auto Detect" << "" << none << true << true;
    QTest::newRow("Ignore checks") << "Hardware" << "Ignore Firmware Version Checks" << "" << none << true << true;
    QTest::newRow("About") << "Help" << "About Trevalon Advanced Editor" << "" << none << true << false;
    QTest::newRow("Troubleshoot") << "Help" << "Troubleshoot Connection" << "" << none << true << false;
    QTest::newRow("Documentation") << "Help" << "Documentation..." << "" << none << true << false;
}

void tst_MainWindowMenus::itemsAtStart()
{
    QFETCH(QString, menuTitle);
    QFETCH(QString, text);
    QFETCH(QString, objectName);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, enabled);
    QFETCH(bool, checkable);
    QAction *action = menuItem(m_shared.get(), menuTitle, text);
    // Ends the row when no item was found, before the pointer is used.
    QVERIFY(action);
    QCOMPARE(action->objectName(), objectName);
    QCOMPARE(action->shortcut(), shortcut);
    QCOMPARE(action->isEnabled(), enabled);
    QCOMPARE(action->isCheckable(), checkable);
}

// Presets and keys have separate clipboards. Copying a preset enables both preset paste items and
// leaves "Paste Key" off, copying a key enables "Paste Key", and the refused mode switch at the
// end disables "Paste Key" alone.
void tst_MainWindowMenus::pasteItemsFollowTheClipboards()
{
    ModalCloser closer;
    MainWindow *w = m_shared.get();
    QAction *pastePreset = menuItem(w, "Edit ", "Paste Preset");
    QAction *pasteNew = menuItem(w, "Edit ", "Paste Preset to New");
    QAction *pasteKey = menuItem(w, "Edit ", "Paste Key");
    // Nothing is copied yet: the paste items are off, as itemsAtStart found them.
    QVERIFY(!pastePreset->isEnabled());
    QVERIFY(!pasteKey->isEnabled());
    // The user picks a preset, then copies it.
    QVERIFY(w->ui->presetmenu->count() > 1);
    // Index 1 is the second entry, which is why the count was checked to be above 1.
    w->ui->presetmenu->setCurrentIndex(1);
    menuItem(w, "Edit ", "Copy Preset")->trigger();
    QVERIFY(pastePreset->isEnabled());
    QVERIFY(pasteNew->isEnabled());
    QVERIFY(!pasteKey->isEnabled());

    // The key is chosen and copied through the handler's slots, without a click on a key or the
    // "Copy Key" item.
    w->copyPaste->slotSetCurrentKey(2);
    w->copyPaste->slotCopyKey();
    QVERIFY(pasteKey->isEnabled());
    // No share port here: the switch is refused with its dialog and standalone is applied again.
    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    // A count of exactly one also shows that the copying before the click opened no dialog.
    QCOMPARE(closer.closed(), 1);
    QVERIFY(!pasteKey->isEnabled());
    QVERIFY(pastePreset->isEnabled());
    QVERIFY(pasteNew->isEnabled());
}

void tst_MainWindowMenus::firmwareCheckOverride()
{
    // Declared outside the block because the value has to move from the shared window's store into
    // the one of the fresh home below.
    QVariant stored;
    {
        // The block ends this closer before the second one is made, so the dialogs of the two
        // starts are counted apart.
        ModalCloser closer;
        MainWindow *w = m_shared.get();
        QAction *ignore = menuItem(w, "Hardware", "Ignore Firmware Version Checks");
        ignore->trigger();
        QCOMPARE(closer.texts(),
                 QStringList({"WARNING: This feature is experimental and\nmay produce unexpected results!"}));
        QCOMPARE(AppTest::store()->value("IGNORE_FW_CHECKS"), QVariant(true));
        ignore->trigger();
        // Only switching the override on warns. The count goes 1 for on, still 1 for off, then 2
        // for on again, which leaves true as the value for the next start.
        QCOMPARE(closer.closed(), 1);
        QCOMPARE(AppTest::store()->value("IGNORE_FW_CHECKS"), QVariant(false));
        ignore->trigger();
        QCOMPARE(closer.closed(), 2);
        stored = AppTest::store()->value("IGNORE_FW_CHECKS");
    }
    // The next start, with the choice stored as the item left it, shows it and no dialog.
    FreshHome home;
    AppTest::store()->setValue("IGNORE_FW_CHECKS", stored);
    ModalCloser closer;
    auto w = AppTest::buildWindow();
    QVERIFY(menuItem(w.get(), "Hardware", "Ignore Firmware Version Checks")->isChecked());
    QCOMPARE(closer.closed(), 0);
}

void tst_MainWindowMenus::calibrationItems()
{
    ModalCloser closer;
    MainWindow *w = m_shared.get();
    // A child widget reports isVisible() as false while its window is hidden, so the overlay
    // checks need the window on screen.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // What the window hands the device: every packet decoded, while this test runs.
    QList<ZelMessage::Decoded> packets;
    // The context object ties the connection to this test. It is declared after the packet list
    // and so destroyed before it; the shared window lives on, and without this a later packet
    // would be written to a list that is gone.
    QObject listening;
    connect(w->packetEncoder, &ZEL_Encode::signalSendSysEx, &listening,
            [&packets](uchar *sysEx, int len) {
        // One is added because len is taken as the index of the last byte, not as the number of
        // bytes. QByteArray copies the bytes, so nothing here depends on the sender's buffer after
        // the call.
        packets << ZelMessage::decode(QByteArray(reinterpret_cast<const char *>(sysEx), len + 1));
    });
    // Turns each packet into its category type as four hex digits, a colon and its first block in
    // hex: type 9 with block 00 03 00 00 gives "0009:00030000". A packet without blocks ends at
    // the colon. The list is emptied on each call, so a call reports just what was sent since the
    // previous one.
    auto blocks = [&packets] {
        QStringList all;
        for (const ZelMessage::Decoded &packet : packets)
            all << QStringLiteral("%1:%2").arg(packet.categoryType, 4, 16, QLatin1Char('0'))
                       .arg(QString::fromLatin1(packet.blocks.value(0).toHex()));
        packets.clear();
        return all;
    };

    menuItem(w, "Hardware", "Calibrate Expression Pedal")->trigger();
    QVERIFY(w->pedalCalOverlay->isVisible());
    QCOMPARE(w->pedalCalOverlay->geometry(), QRect(0, 0, 880, 299));
    QVERIFY(w->pedalCalDialog->isVisible());
    // The dialog must not be modal: trigger() returns while it is open, and the checks run beside
    // it.
    QVERIFY(!w->pedalCalDialog->isModal());
    QCOMPARE(blocks(), QStringList({"0009:00030000", "0009:00040200", "0009:00090000", "0009:00080000"}));
    QVERIFY(w->pedalCalDialog->close());
    QVERIFY(!w->pedalCalOverlay->isVisible());
    // Closing sends the same four messages in the same order as opening, with only the third byte
    // of each block changed, for example 00 04 02 00 on opening and 00 04 00 00 on closing.
    QCOMPARE(blocks(), QStringList({"0009:00030100", "0009:00040000", "0009:00090100", "0009:00080100"}));

    menuItem(w, "Hardware", "Calibrate CV Outs")->trigger();
    QVERIFY(w->cvCalOverlay->isVisible());
    QVERIFY(w->cvCalDialog->isVisible());
    // Opening the CV dialog sends one packet without a block; closing it sends nothing, so the
    // list further down is empty.
    QCOMPARE(blocks(), QStringList({"0104:"}));
    QVERIFY(w->cvCalDialog->close());
    QVERIFY(!w->cvCalOverlay->isVisible());
    QCOMPARE(blocks(), QStringList());

    menuItem(w, "Help", "About Trevalon Advanced Editor")->trigger();
    QVERIFY(w->dialogOverlay->isVisible());
    QVERIFY(w->aboutPanel->isVisible());
    // The About panel is shown inside the window over an overlay. The zero covers the calibration
    // items too: none of the three opened a modal dialog.
    QCOMPARE(closer.closed(), 0);
}

void tst_MainWindowMenus::programChannelReachesTheCvDialog()
{
    MainWindow *w = m_shared.get();
    auto *channel = w->settings->settingsWindow()->findChild<QComboBox *>(QStringLiteral("progChgCh"));
    QVERIFY(channel);
    // The combo box index is passed on unchanged up to 15. Index 16 must leave the channel at 15,
    // and the final 0 shows that the value can go down again.
    for (const auto &[index, expected] : {std::pair{4, 4}, std::pair{15, 15}, std::pair{16, 15}, std::pair{0, 0}}) {
        channel->setCurrentIndex(index);
        QCOMPARE(int(w->cvCalDialog->nrpnChannel), expected);
    }
}

void tst_MainWindowMenus::manualAndDataFolder()
{
    MainWindow *w = m_shared.get();
    QList<QUrl> opened;
    // Stands in for the system's opener, so no browser or file manager starts. Returning true
    // reports success, and then no message dialog may appear. The function writes to a list local
    // to the test, so each test that opens an address sets its own first.
    w->openUrl = [&opened](const QUrl &url) {
        opened << url;
        return true;
    };
    ModalCloser closer;
    menuItem(w, "Help", "Documentation...")->trigger();
    menuItem(w, "File", "Open Editor Preset Directory")->trigger();
    QCOMPARE(closer.closed(), 0);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.at(0).path(), QStringLiteral("/products/trevalon/Manuals/Trevalon_Manual_v3.0.pdf"));
    QVERIFY(opened.at(0).isValid());
    QCOMPARE(opened.at(0).scheme(), QStringLiteral("https"));
    // The expected folder is asked of QStandardPaths in the same process, so the test holds for
    // whatever home directory is in use.
    QCOMPARE(opened.at(1), QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    QVERIFY(opened.at(1).isLocalFile());
}

// No file manager, browser or desktop launcher: the message dialog says so once for each, with
// the folder's path or the address whole on lines that fit its label.
void tst_MainWindowMenus::manualAndDataFolderTheSystemCannotOpen()
{
    MainWindow *w = m_shared.get();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QList<QUrl> opened;
    // Returning false plays the system that cannot open anything; the address is still recorded,
    // to be compared with the text in the dialog.
    w->openUrl = [&opened](const QUrl &url) {
        opened << url;
        return false;
    };
    // The texts of the dialogs the item opens; each must fit its label.
    QStringList overflowing;
    // Triggering the item blocks in the modal dialog's own event loop. The zero timer is therefore
    // started first: it fires inside that loop, reads and measures the label, and closes the
    // dialog so that trigger() can return. If no dialog is open the list stays empty, and the
    // caller's check for one text fails.
    const auto shown = [w, &overflowing](QAction *item) {
        QStringList texts;
        QTimer::singleShot(0, w, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto *label = dialog->findChild<QLabel *>();
            texts << label->text();
            // With no flags set, the font metrics break the text at its newlines only, so a single
            // line wider than the label counts as overflowing even if the height fits.
            const QSize needed = label->fontMetrics().size(0, label->text());
            if (needed.width() > label->width() || needed.height() > label->height())
                overflowing << QStringLiteral("%1 x %2 in %3 x %4: %5")
                                   .arg(needed.width())
                                   .arg(needed.height())
                                   .arg(label->width())
                                   .arg(label->height())
                                   .arg(label->text());
            dialog->close();
        });
        item->trigger();
        return texts;
    };
    const QStringList manual = shown(menuItem(w, "Help", "Documentation..."));
    QCOMPARE(manual.size(), 1);
    QVERIFY2(
        manual.first().startsWith(QStringLiteral("The system could not open the documentation:\n")),
        qPrintable(manual.first()));
    // The address may be spread over several lines. Dropping the first line and then the newlines
    // joins it again: "intro", "abc/" and "def" on three lines become "abc/def", which must equal
    // the address that was tried.
    QCOMPARE(manual.first().section(QLatin1Char('\n'), 1).remove(QLatin1Char('\n')),
             opened.at(0).toString());

    const QStringList folder = shown(menuItem(w, "File", "Open Editor Preset Directory"));
    QCOMPARE(folder.size(), 1);
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The expected text is built from the dialog's own remaining lines, so this comparison tests
    // the first line alone; the path is compared in the next step.
    QCOMPARE(folder.first(), QStringLiteral("The system could not open the preset folder:\n%1")
                                 .arg(folder.first().section(QLatin1Char('\n'), 1)));
    QCOMPARE(folder.first().section(QLatin1Char('\n'), 1).remove(QLatin1Char('\n')), path);
    QCOMPARE(opened.size(), 2);
    // Checked last, so that the failure message can list the measurements of both dialogs.
    QVERIFY2(overflowing.isEmpty(), qPrintable(overflowing.join(QLatin1Char('\n'))));
}

void tst_MainWindowMenus::missingMenuStyle()
{
    FreshHome home;
    ModalCloser closer;
    // Unregisters the compiled-in style for the whole process, not just for this window, and so
    // has to come before the window is built.
    Q_CLEANUP_RESOURCE(trevalon_menustyle);
    QStringList lines;
    auto w = AppTest::buildWindow(nullptr, &lines);
    // Registered again before the first check, because a failing QCOMPARE returns at once and
    // would leave the process without the style.
    Q_INIT_RESOURCE(trevalon_menustyle);
    // The message must be logged exactly once; menusAtStart checks that it does not occur when the
    // resource is present.
    QCOMPARE(lines.filter(QStringLiteral("ERROR - Could not find menubar stylesheet: ")).size(), 1);
    QCOMPARE(w->mainMenuBar->styleSheet(), QString());
    // The menus are all there, in the default look.
    QCOMPARE(w->mainMenuBar->actions().size(), 4);
    QCOMPARE(closer.closed(), 0);
}

QTEST_MAIN(tst_MainWindowMenus)
#include "tst_mainwindowmenus.moc"
