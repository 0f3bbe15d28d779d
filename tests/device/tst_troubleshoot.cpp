// The connection troubleshooter: advice texts, status lines and their trimming, the ports pane,
// the report on the clipboard, and the window itself.
#include "device/troubleshoot.h"
#include "foundation/clock.h"
#include "tests/support/logcapture.h"
#include "tests/support/metamethods.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QtTest>

// Drives a live troubleshooter window through its slots and buttons and reads the results back
// from its three text panes. init() builds a fresh window before each test function and each data
// row, and cleanup() destroys it, so log lines and advice do not carry over. The panes and buttons
// are found by object name, which makes those names part of what the tests fix. Within one test
// the calls build on each other: the advice left by one report is the starting point for the next
// check.
class tst_Troubleshoot : public QObject
{
    Q_OBJECT

public slots:
    // Stands in for the browser. It sits among the public slots because QtTest runs private slots
    // as tests, and it must stay a slot because QDesktopServices calls it by the name "openUrl".
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    void init();
    void cleanup();
    void window();
    void slotsInOrder();
    void adviceTexts_data();
    void adviceTexts();
    void statusLineTrimming_data();
    void statusLineTrimming();
    void updateAdviceOnlyForExactTexts();
    void adviceFollowsReports();
    void portsPaneShowsLatestListing();
    void reportOnClipboard();
    void tutorialOpensBrowserOnlyOnRequest();

private:
    // Finds the pane by object name and dereferences the result unchecked, so renaming a pane in
    // the window makes the tests crash rather than fail with a message.
    QString pane(const char *name) const { return m_window->findChild<QTextEdit *>(QLatin1String(name))->toPlainText(); }
    QString advice() const { return pane("troubleWindow"); }
    // Takes the text after the last line feed, which is the newest entry as long as that entry is
    // a single line. For a message with inner line feeds it would return just the final part,
    // without the time stamp.
    QString lastStatus() const { return pane("statusWindow").split(QLatin1Char('\n')).last(); }

    std::unique_ptr<troubleshoot> m_window;
    // Filled by openUrl() and not emptied by init(), unlike the window. A second test that
    // installs the URL handler would have to clear it before counting.
    QList<QUrl> m_opened;
};

void tst_Troubleshoot::init()
{
    // The version text ends in two line feeds on purpose: window() expects the first log entry to
    // stop right after 2.0.4, so the window has to drop them.
    m_window = std::make_unique<troubleshoot>(nullptr, QStringLiteral("Trevalon"),
                                              QStringLiteral("Application Firmware Version: 2.0.4\n\n"));
}

void tst_Troubleshoot::cleanup()
{
    // QtTest calls this even after a failed check, so the old window is gone before init() makes
    // the next one.
    m_window.reset();
}

void tst_Troubleshoot::window()
{
    // The constructor must not show the window. The checks down to the button lookup therefore
    // describe its state before the first show.
    QVERIFY(m_window->isHidden());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Troubleshooting"));
    QCOMPARE(m_window->size(), QSize(1000, 480));
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QVERIFY(m_window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!m_window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QCOMPARE(m_window->windowModality(), Qt::NonModal);
    for (const char *name : {"statusWindow", "portsWindow", "troubleWindow"})
        QVERIFY(m_window->findChild<QTextEdit *>(QLatin1String(name))->isReadOnly());
    QCOMPARE(pane("portsWindow"), QStringLiteral("Initialized"));
    // The stamp is hours, minutes, seconds and three digits of milliseconds, all parted by colons.
    // The pattern is anchored at both ends, so a second log entry at start-up would fail here.
    QVERIFY(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d\\]: Log initialized - Application Firmware Version: 2.0.4$"))
                .match(pane("statusWindow")).hasMatch());
    // A new window assumes that no device was found; the advice changes once a report arrives.
    QCOMPARE(advice(), m_window->adviceText(troubleshoot::NotDetected));
    auto *close = m_window->findChild<QPushButton *>(QStringLiteral("butt_close"));
    // A push button in a dialog turns autoDefault on by itself, and Enter could then press it. The
    // window has to switch it off explicitly.
    QVERIFY(!close->autoDefault());

    // The window takes its style sheets when it is first shown.
    m_window->show();
    // Waits until the window is really on screen, because the style sheet check and the mouse
    // clicks below depend on the show having been processed.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(close->styleSheet().contains(QLatin1String("rgb(162, 0, 0)")));
    // A click on this button must leave the window open; the close button is clicked afterwards to
    // show the difference.
    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("butt_youtube")), Qt::LeftButton);
    QVERIFY(m_window->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(m_window->isHidden());
    // Closing only hides: the log goes on.
    m_window->slotAppendToStatusLog(QStringLiteral("later"));
    QVERIFY(lastStatus().endsWith(QLatin1String("]: later")));
}

// Compares the whole list, so adding, removing, renaming or reordering a slot in the window fails
// here until the list is changed too. Signatures are in Qt's normalised form, where a const
// QString reference reads as QString.
void tst_Troubleshoot::slotsInOrder()
{
    QCOMPARE(ownMethods(troubleshoot::staticMetaObject),
             QStringList({"slotInputCount(int)", "slotOutputCount(int)", "slotInputPort(QString,int)",
                          "slotOutputPort(QString,int)", "slotDetected()", "slotBootloaderMode()", "slotConnected(bool)",
                          "slotSetDevVersion(QString,QString)", "slotRequestFwUpdate()", "slotFirmwareUpdated(bool)",
                          "slotAppendToStatusLog(QString)", "slotGatherReport()", "slotOpenYoutubeTutorial()",
                          "slotScrollTroubleUp()"}));
}

// One row per advice value, with the text given in full. The comparison is exact: spaces before a
// line feed count, and so do final line feeds, which A3 and A5 have and the other rows do not. The
// enum travels as an int, so it needs no metatype of its own, and adviceTexts() casts it back.
void tst_Troubleshoot::adviceTexts_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("text");
    QTest::newRow("A1") << int(troubleshoot::NotDetected) << QStringLiteral(
        "The Trevalon MIDI port has not been detected by the operating system. If you have plugged in the device and still see this message, try the following:\n"
        "\n"
        "1) Disconnect Trevalon.\n"
        "3) Disconnect ALL other MIDI devices from your computer.\n"
        "4) Close all other applications.\n"
        "5) Close and then re-open the Trevalon editor.\n"
        "\n"
        "Before proceeding to the next step, make sure that you are using a USB cable that you know works. Test it with other USB MIDI devices and verify that power and data work. When in doubt, try swapping the cable.\n"
        "\n"
        "6) Reconnect Trevalon directly to the computer, do not use a USB hub.\n"
        "\n"
        "If Trevalon is still not detected:\n"
        "\n"
        "7) Open the Windows Device Manager by holding down the Windows key and pressing R, and then typing \"devmgmt.msc\" and pressing enter.\n"
        "8) Scroll down and double click \"Sound, video and game controllers\". Trevalon should be listed, double click it and verify that the Device Status says \"This device is working properly.\"\n"
        "9) If you're still having issues connecting, try right clicking Trevalon and selecting \"Update Driver\". If that doesn't work, try \"Uninstall device\" and rebooting.\n"
        "8) If none of the above works, contact support and copy/paste the diagnostic report into your support ticket.");
    QTest::newRow("A2") << int(troubleshoot::NoVersionAnswer) << QStringLiteral(
        "Trevalon has not responded to the firmware version request. \n"
        "1) Disconnect Trevalon.\n"
        "2) Disconnect ALL other MIDI devices from your computer.\n"
        "3) Close all other applications.\n"
        "4) Close and then re-open the Trevalon editor.\n"
        "5) Reconnect Trevalon directly to the computer, do not use a USB hub.\n"
        "6) If Trevalon still doesn't respond, contact support and copy/paste the diagnostic report into your support ticket.");
    QTest::newRow("A3") << int(troubleshoot::BootloaderMode) << QStringLiteral(
        "Trevalon is connected and in bootloader mode.\n"
        "\n"
        "1) If you haven't already been prompted to update, go to the \"Hardware\" menu and select \"Update Firmware...\"\n"
        "2) Follow the prompts to complete the update.\n");
    QTest::newRow("A4") << int(troubleshoot::VersionAnswered) << QStringLiteral(
        "Trevalon has responded to the firmware version request. One of two things should happen next:\n"
        "\n"
        "A) The Application Firmware Version and the Device Firmware Versions match, the editor should connect.\n"
        "or\n"
        "B) The Application and Device firmware versions do not match, the editor will prompt you to update the firmware.\n"
        "\n"
        "If neither is the case, contact support and copy/paste the diagnostic report into your support ticket.");
    QTest::newRow("A5") << int(troubleshoot::UpdateUnderWay) << QStringLiteral(
        "The editor is attempting to update the Trevalon firmare. If the process does not complete successfully:\n"
        "\n"
        "1) Disconnect Trevalon.\n"
        "2) Disconnect ALL other MIDI devices from your computer.\n"
        "3) Close all other applications.\n"
        "4) Close and then re-open the Trevalon editor.\n"
        "5) Reconnect Trevalon directly to the computer, do not use a USB hub.\n"
        "6) Retry the firmware update process.\n"
        "7) If the firmware update process fails again, contact support and copy/paste the diagnostic report into your support ticket.\n");
    QTest::newRow("A6") << int(troubleshoot::UpdateFailed) << QStringLiteral(
        "The firmware update has failed.\n"
        "\n"
        "1) Disconnect Trevalon.\n"
        "2) Disconnect ALL other MIDI devices from your computer.\n"
        "3) Close all other applications.\n"
        "4) Close and then re-open the Trevalon editor.\n"
        "5) Reconnect Trevalon directly to the computer, do not use a USB hub.\n"
        "6) Follow the prompts to attempt the firmware update again.\n"
        "7) If Trevalon still doesn't respond, contact support and copy/paste the diagnostic report into your support ticket.");
}

void tst_Troubleshoot::adviceTexts()
{
    QFETCH(int, which);
    QFETCH(QString, text);
    // Asks for the text directly instead of bringing the window into the matching state. Which
    // report leads to which advice is checked in adviceFollowsReports().
    QCOMPARE(m_window->adviceText(troubleshoot::Advice(which)), text);
}

// The rows pin how line feeds around a message are cut before it is logged. They cover leading
// ones, trailing ones, both together, inner ones and a message that is nothing else.
void tst_Troubleshoot::statusLineTrimming_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged");
    QTest::newRow("one leading line feed") << "\nRequesting firmware version from device..." << "Requesting firmware version from device...";
    QTest::newRow("two leading, one trailing") << "\n\nGlobals Saved.\n" << "Globals Saved.";
    QTest::newRow("enclosing line feeds") << "\nSending Enter bootloader Command, device will reboot.\n" << "Sending Enter bootloader Command, device will reboot.";
    // Trailing line feeds go only together with leading ones: this message starts with a letter
    // and so stays as it is.
    QTest::newRow("no leading line feed keeps the trailing one") << "Plain text\n" << "Plain text\n";
    // Sets the limit of the trimming. Of three line feeds at each end two are removed and one
    // stays, so the result is a line feed, x and a line feed.
    QTest::newRow("three leading line feeds") << "\n\n\nx\n\n\n" << "\nx\n";
    QTest::newRow("inner line feeds stay") << "\na\nb" << "a\nb";
    // The single line feed is used up by the leading cut, which leaves nothing for a trailing one.
    // The entry is then a bare time stamp.
    QTest::newRow("only a line feed") << "\n" << "";
}

void tst_Troubleshoot::statusLineTrimming()
{
    QFETCH(QString, message);
    QFETCH(QString, logged);
    auto *status = m_window->findChild<QTextEdit *>(QStringLiteral("statusWindow"));
    // Removes the start-up entry, so that the pane holds just the message under test and the stamp
    // is at the very start of the text.
    status->clear();
    // The stamp is the time of day of the clock the window reads.
    const QString before =
        Clock::current()->localDateTime().time().toString(QStringLiteral("hh:mm:ss:zzz"));
    m_window->slotAppendToStatusLog(message);
    const QString text = status->toPlainText();
    static const QRegularExpression stamp(QStringLiteral("^\\[(\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d)\\]: "));
    const QRegularExpressionMatch match = stamp.match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    QVERIFY2(match.captured(1) >= before,
             qPrintable(match.captured(1) + QLatin1String(" < ") + before));
    // The pane turns each line feed into a paragraph of its own.
    QCOMPARE(text.mid(match.capturedLength()), logged);
}

void tst_Troubleshoot::updateAdviceOnlyForExactTexts()
{
    // Puts the advice at VersionAnswered first, a value that differs from UpdateUnderWay, so that
    // a wrong match in the loop would show.
    m_window->slotSetDevVersion(QStringLiteral("Device Firmware Version: 1.0.4"), QStringLiteral("Device Bootloader Version: 1.0.0\n\n"));
    const QString answered = m_window->adviceText(troubleshoot::VersionAnswered);
    // Near misses: no line feeds at all, no trailing one, one leading too many, and a small f. The
    // third would read the same as the real message once trimmed, so the window has to compare the
    // raw text, before trimming.
    for (const char *near : {"Device bootloader detected.", "\nDevice bootloader detected.", "\n\nUpdating Firmware...\n", "\nUpdating firmware...\n"}) {
        m_window->slotAppendToStatusLog(QString::fromLatin1(near));
        QCOMPARE(advice(), answered);
    }
    m_window->slotAppendToStatusLog(QStringLiteral("\nDevice bootloader detected.\n"));
    QCOMPARE(advice(), m_window->adviceText(troubleshoot::UpdateUnderWay));
    // Returns the advice to VersionAnswered. Without this the pane would still show UpdateUnderWay
    // from the message before, and the next check would pass without proving anything.
    m_window->slotSetDevVersion(QStringLiteral("v"), QStringLiteral("b\n\n"));
    m_window->slotAppendToStatusLog(QStringLiteral("\nUpdating Firmware...\n"));
    QCOMPARE(advice(), m_window->adviceText(troubleshoot::UpdateUnderWay));
    // The raw message drives the advice, but the log still gets the trimmed form.
    QVERIFY(lastStatus().endsWith(QLatin1String("]: Updating Firmware...")));
}

void tst_Troubleshoot::adviceFollowsReports()
{
    // Including the end of the stamp in the comparison ties the text to the start of the entry, so
    // extra words in front of it would fail as well.
    auto statusEnds = [this](const QString &text) { return lastStatus().endsWith(QStringLiteral("]: ") + text); };
    m_window->slotDetected();
    QVERIFY(statusEnds(QStringLiteral("Trevalon MIDI port has been detected.")));
    QCOMPARE(advice(), m_window->adviceText(troubleshoot::NoVersionAnswer));

    m_window->slotSetDevVersion(QStringLiteral("Device Firmware Version: 1.0.4"), QStringLiteral("Device Bootloader Version: 1.0.0\n\n"));
    // One call writes two entries, and in the reverse order of its arguments: the bootloader
    // version comes first, the firmware version last. The two line feeds after the bootloader text
    // must not leave empty lines between them.
    const QStringList lines = pane("statusWindow").split(QLatin1Char('\n'));
    QVERIFY(lines.at(lines.size() - 2).endsWith(QLatin1String("]: Response: Device Bootloader Version: 1.0.0")));
    QVERIFY(statusEnds(QStringLiteral("Response: Device Firmware Version: 1.0.4")));
    QCOMPARE(advice(), m_window->adviceText(troubleshoot::VersionAnswered));

    // A disconnect is logged but leaves the advice alone, so the pane still shows the text for an
    // answered version request.
    m_window->slotConnected(false);
    QVERIFY(statusEnds(QStringLiteral("Trevalon disconnected.")));
    QCOMPARE(advice(), m_window->adviceText(troubleshoot::VersionAnswered));

    m_window->slotBootloaderMode();
    QVERIFY(statusEnds(QStringLiteral("Trevalon has been detected, and is in bootloader mode.")));
    QCOMPARE(advice(), m_window->adviceText(troubleshoot::BootloaderMode));

    m_window->slotRequestFwUpdate();
    QVERIFY(statusEnds(QStringLiteral("Beginning firmware update process.")));
    QCOMPARE(advice(), m_window->adviceText(troubleshoot::UpdateUnderWay));

    m_window->slotFirmwareUpdated(false);
    // The bool is written as a number, hence 0 here and 1 after the successful update.
    QVERIFY(statusEnds(QStringLiteral("Trevalon firmware update - success: 0")));
    QCOMPARE(advice(), m_window->adviceText(troubleshoot::UpdateFailed));

    m_window->slotFirmwareUpdated(true);
    QVERIFY(statusEnds(QStringLiteral("Trevalon firmware update - success: 1")));
    // After success the pane holds the plain word None, which is compared as a literal and not
    // through adviceText().
    QCOMPARE(advice(), QStringLiteral("None"));

    // Moves the advice away from None first, so that the following slotConnected(true) has to set
    // it again itself.
    m_window->slotDetected();
    m_window->slotConnected(true);
    QVERIFY(statusEnds(QStringLiteral("Trevalon is connected and the detected firmware is compatible with the editor.")));
    QCOMPARE(advice(), QStringLiteral("None"));
}

void tst_Troubleshoot::portsPaneShowsLatestListing()
{
    // Fills the pane with an older listing, longer than the next one, so that leftovers would be
    // seen.
    m_window->slotInputCount(2);
    m_window->slotInputPort(QStringLiteral("Old In"), 0);
    m_window->slotInputPort(QStringLiteral("Old In 2"), 1);
    m_window->slotOutputCount(1);
    m_window->slotOutputPort(QStringLiteral("Old Out"), 0);

    // An input count starts a new listing and clears the old one. The output count that follows
    // adds to it, so inputs have to be reported before outputs.
    m_window->slotInputCount(1);
    // The number is printed as it was given and is not derived from the count: port 3 appears in a
    // listing of one port.
    m_window->slotInputPort(QStringLiteral("Trevalon Control Surface"), 3);
    m_window->slotOutputCount(1);
    m_window->slotOutputPort(QStringLiteral("Trevalon Control Surface"), 2);
    const QString listing = QStringLiteral("Number of MIDI Input Ports: 1\n\nInput port #3: Trevalon Control Surface\n\n"
                                           "Number of MIDI Output Ports: 1\n\nOutput port #2: Trevalon Control Surface");
    QCOMPARE(pane("portsWindow"), listing);

    // An output count without an input count goes below the old listing.
    m_window->slotOutputCount(0);
    // The count line brings its own line feed, which makes the empty line before a port entry.
    // With no port to follow, it remains as the end of the text.
    QCOMPARE(pane("portsWindow"), listing + QStringLiteral("\n\nNumber of MIDI Output Ports: 0\n"));
}

void tst_Troubleshoot::reportOnClipboard()
{
    m_window->slotInputCount(0);
    m_window->slotOutputCount(0);
    m_window->slotAppendToStatusLog(QStringLiteral("\nRequesting firmware version from device..."));
    // The window is shown so that the simulated click reaches a visible button, as it would for a
    // user.
    m_window->show();
    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("butt_gather")), Qt::LeftButton);
    const QString report = QGuiApplication::clipboard()->text();
    // Status and ports are set off by empty lines, while the advice follows its heading after a
    // single line feed. Passing the three texts in one arg() call replaces the markers in one
    // pass, so a percent sign and digit inside a pane would not be taken for a marker.
    const QString expected = QStringLiteral("Status:\n\n%1\n\nMIDI Ports:\n\n%2\n\nTroubleshooting:\n%3")
                                 .arg(pane("statusWindow"), pane("portsWindow"), advice());
    QCOMPARE(report, expected);
    QVERIFY(report.contains(QLatin1String("]: Requesting firmware version from device...")));

    // Built without arguments and then cleared pane by pane. The report must keep its headings and
    // line feeds when there is nothing to put between them.
    troubleshoot empty;
    empty.findChild<QTextEdit *>(QStringLiteral("statusWindow"))->clear();
    empty.findChild<QTextEdit *>(QStringLiteral("portsWindow"))->clear();
    empty.findChild<QTextEdit *>(QStringLiteral("troubleWindow"))->clear();
    empty.slotGatherReport();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Status:\n\n\n\nMIDI Ports:\n\n\n\nTroubleshooting:\n"));
}

void tst_Troubleshoot::tutorialOpensBrowserOnlyOnRequest()
{
    // Sends https addresses to openUrl() for the length of this test, so no real browser starts
    // and the requests can be counted.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    m_window->show();
    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("butt_youtube")), Qt::LeftButton);
    // Clicking the button alone must not open anything; the address is opened by the direct slot
    // call below.
    QVERIFY(m_opened.isEmpty());
    m_window->slotOpenYoutubeTutorial();
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().scheme(), QStringLiteral("https"));
    // Handlers are global to the application, so this one is removed again; otherwise later https
    // requests would still arrive at this object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

// Supplies main() with an application object and runs the private slots in the order of their
// declaration. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_MAIN(tst_Troubleshoot)
#include "tst_troubleshoot.moc"
