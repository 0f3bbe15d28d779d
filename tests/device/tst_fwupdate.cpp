// The firmware update window: its form, its pages and buttons through confirmation, success,
// failure and close, and the console.
#include "device/fwupdate.h"
#include "tests/support/logcapture.h"
#include "tests/support/metamethods.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QtTest>

// Each test drives a fresh window from init() by mouse clicks, key presses or direct slot calls,
// and reads the outcome from the three signal spies and from child widgets found by object name.
// No real update runs: signalRequestFwUpdate is only counted, and the test itself plays the
// updater's part by calling slotFwUpdateComplete(), slotFwUpdateTimeout() and the console and
// progress slots.
class tst_FwUpdate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void form();
    void signalsAndSlotsInOrder();
    void confirmThenSucceed();
    void failureOffersAbort();
    void cancelOnConfirmationPage();
    void secondCloseReportsFailure();
    void timeoutOffersAbort();
    void consoleInsertsTextAsReceived();
    void consoleKeepsAppendingAtTheEnd();
    void progressSurvivesClose();
    void returnPressesNothingEscapeCloses();
    void programmaticPresses();
    void withoutFirmwareOnlyClosing();

private:
    // Looks a widget up by type and object name. A miss ends the whole run through qFatal()
    // instead of returning null, so callers use the pointer unchecked, and renaming a widget in
    // the form stops all the tests that would follow.
    template<typename T>
    T *child(const char *name) const
    {
        T *found = m_window->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    QString console() const { return child<QTextEdit>("console")->toPlainText(); }
    // Asks isHidden(), not isVisible(): a child of a closed window is never visible, but it is
    // hidden only if it was hidden itself. The answer therefore still means something after a
    // close.
    bool doneVisible() const { return !child<QPushButton>("butt_done")->isHidden(); }

    // The spies below watch this window, so they are declared after it and go before it.
    std::unique_ptr<fwUpdate> m_window;
    std::unique_ptr<QSignalSpy> m_request;
    std::unique_ptr<QSignalSpy> m_success;
    std::unique_ptr<QSignalSpy> m_closed;
};

void tst_FwUpdate::init()
{
    m_window = std::make_unique<fwUpdate>(nullptr, QStringLiteral("Trevalon"),
                                          QStringLiteral("Application Firmware Version: 2.0.4\n\n"));
    // The spies are attached before the window is shown, so their counts cover everything from the
    // first show on.
    m_request = std::make_unique<QSignalSpy>(m_window.get(), &fwUpdate::signalRequestFwUpdate);
    m_success = std::make_unique<QSignalSpy>(m_window.get(), &fwUpdate::signalFwUpdateSuccess);
    m_closed = std::make_unique<QSignalSpy>(m_window.get(), &fwUpdate::signalFwUpdateSuccessCloseDialog);
    m_window->show();
    // Visibility checks, clicks and keys need a window that is really on screen; if it is not
    // exposed in time, the test function is not run.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_FwUpdate::cleanup()
{
    m_request.reset();
    m_success.reset();
    m_closed.reset();
    m_window.reset();
}

// Pins the form in pixels, each rectangle relative to the widget's parent. On a width of 500 the
// first page's buttons span 162 to 338 with a gap of 16 between them, and "Done" spans 210 to 290,
// so both arrangements are centred.
void tst_FwUpdate::form()
{
    QCOMPARE(m_window->size(), QSize(500, 350));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Trevalon"));
    // The version text comes back as it was handed to the constructor, trailing line breaks
    // included.
    QCOMPARE(m_window->appVersionText(), QStringLiteral("Application Firmware Version: 2.0.4\n\n"));
    auto *stack = child<QStackedWidget>("stack");
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("page_confirm"));
    QCOMPARE(stack->widget(1)->objectName(), QStringLiteral("page_progress"));
    QCOMPARE(child<QPushButton>("butt_cancel")->geometry(), QRect(162, 310, 80, 24));
    QCOMPARE(child<QPushButton>("butt_ok")->geometry(), QRect(258, 310, 80, 24));
    QCOMPARE(child<QPushButton>("butt_done")->geometry(), QRect(210, 310, 80, 24));
    QCOMPARE(child<QTextBrowser>("textBrowser")->geometry(), QRect(16, 10, 469, 289));
    QCOMPARE(child<QTextEdit>("console")->geometry(), QRect(16, 10, 469, 249));
    QCOMPARE(child<QProgressBar>("progressBar")->geometry(), QRect(50, 289, 400, 16));
    QCOMPARE(child<QLabel>("interrupt_warning")->text(), QStringLiteral("DO NOT interrupt the firmware update!"));
    QCOMPARE(child<QPushButton>("butt_cancel")->text(), QStringLiteral("Cancel"));
    QCOMPARE(child<QPushButton>("butt_ok")->text(), QStringLiteral("Ok"));
    QVERIFY(!doneVisible());
    QVERIFY(child<QTextEdit>("console")->isReadOnly());
    QVERIFY(console().isEmpty());
    QCOMPARE(child<QProgressBar>("progressBar")->value(), 0);
    QVERIFY(!child<QProgressBar>("progressBar")->isTextVisible());
    // The confirmation text and the button styles come from the built-in resources.
    QVERIFY(child<QTextBrowser>("textBrowser")->toHtml().contains(QLatin1String("Droid Sans Mono")));
    QVERIFY(child<QPushButton>("butt_ok")->styleSheet().contains(QLatin1String("rgb(162, 0, 0)")));
    QVERIFY(child<QPushButton>("butt_cancel")->styleSheet().contains(QLatin1String("rgb(150, 150, 150)")));
}

void tst_FwUpdate::signalsAndSlotsInOrder()
{
    // The list is compared in order, so adding, renaming or reordering a signal or slot of the
    // window fails here and the list must be changed along with it.
    QCOMPARE(ownMethods(fwUpdate::staticMetaObject),
             QStringList({"signal signalRequestFwUpdate()", "signal signalFwUpdateSuccess()",
                          "signal signalFwUpdateSuccessCloseDialog(bool)", "slotPressButtDone()", "slotPressButtOk()",
                          "slotRequestFwUpdate()", "slotAppendTextToConsole(QString)", "slotUpdateProgressBar(int)",
                          "slotClearText()", "slotFwUpdateTimeout()", "slotFwUpdateComplete(bool)",
                          "closeEvent(QCloseEvent*)"}));
}

void tst_FwUpdate::confirmThenSucceed()
{
    QTest::mouseClick(child<QPushButton>("butt_ok"), Qt::LeftButton);
    QCOMPARE(m_request->count(), 1);
    QCOMPARE(child<QStackedWidget>("stack")->currentIndex(), 1);
    QVERIFY(child<QLabel>("interrupt_warning")->isVisible());
    QVERIFY(!doneVisible());

    // Puts text in the console so that finding it empty after the close proves that closing
    // cleared it.
    m_window->slotAppendTextToConsole(QStringLiteral("\nFirmware update complete.\n"));
    m_window->slotFwUpdateComplete(true);
    // Success is announced on completion, not on closing; the same count after the click on "Done"
    // shows that closing does not announce it again.
    QCOMPARE(m_success->count(), 1);
    QCOMPARE(child<QProgressBar>("progressBar")->value(), 100);
    QVERIFY(!child<QLabel>("interrupt_warning")->isVisible());
    QVERIFY(doneVisible());
    QCOMPARE(child<QPushButton>("butt_done")->text(), QStringLiteral("Done"));
    QVERIFY(m_window->updateSuccessful());

    QTest::mouseClick(child<QPushButton>("butt_done"), Qt::LeftButton);
    QCOMPARE(m_closed->count(), 1);
    // The signal carries true although updateSuccessful() is false once the window has closed: the
    // close reports the result and then forgets it, so a receiver has to take it from the
    // argument.
    QCOMPARE(m_closed->first().first().toBool(), true);
    QCOMPARE(m_success->count(), 1);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(child<QStackedWidget>("stack")->currentIndex(), 0);
    QVERIFY(console().isEmpty());
    QVERIFY(!doneVisible());
    QVERIFY(!m_window->updateSuccessful());
}

void tst_FwUpdate::failureOffersAbort()
{
    m_window->slotPressButtOk();
    m_window->slotAppendTextToConsole(QStringLiteral("log"));
    m_window->slotFwUpdateComplete(false);
    QCOMPARE(m_success->count(), 0);
    // The console adds no line breaks of its own, so the one after "log" belongs to the failure
    // text. Only the start of that text and its final blank are pinned; what stands between is
    // left open.
    QVERIFY(console().startsWith(QLatin1String("log\nFirmware update failed.\nPlease try again, and if you continue to have issues, "
                                               "copy/paste this log and open a support ticket at:\n\n")));
    QVERIFY(console().endsWith(QLatin1Char(' ')));
    QVERIFY(doneVisible());
    QCOMPARE(child<QPushButton>("butt_done")->text(), QStringLiteral("Abort"));
    QVERIFY(!child<QLabel>("interrupt_warning")->isVisible());

    QTest::mouseClick(child<QPushButton>("butt_done"), Qt::LeftButton);
    QCOMPARE(m_closed->count(), 1);
    QCOMPARE(m_closed->first().first().toBool(), false);
    // Closing also puts back the caption and the warning, so that the next update does not start
    // with "Abort" showing.
    QCOMPARE(child<QPushButton>("butt_done")->text(), QStringLiteral("Done"));
    QVERIFY(!doneVisible());
    QVERIFY(!child<QLabel>("interrupt_warning")->isHidden());
}

void tst_FwUpdate::cancelOnConfirmationPage()
{
    // Text can reach the console before any update is confirmed; cancelling clears it as well.
    m_window->slotAppendTextToConsole(QStringLiteral("Device Firmware Version: 1.0.4"));
    QTest::mouseClick(child<QPushButton>("butt_cancel"), Qt::LeftButton);
    QCOMPARE(m_request->count(), 0);
    QCOMPARE(m_closed->count(), 1);
    QCOMPARE(m_closed->first().first().toBool(), false);
    QVERIFY(console().isEmpty());
    QCOMPARE(child<QStackedWidget>("stack")->currentIndex(), 0);
}

void tst_FwUpdate::secondCloseReportsFailure()
{
    m_window->slotPressButtOk();
    m_window->slotFwUpdateComplete(true);
    m_window->close();
    // Nothing is run between the two closes, so the second one shows that a success is reported
    // once and not carried over to the next showing.
    m_window->show();
    m_window->close();
    QCOMPARE(m_closed->count(), 2);
    QCOMPARE(m_closed->at(0).first().toBool(), true);
    QCOMPARE(m_closed->at(1).first().toBool(), false);
    QCOMPARE(m_success->count(), 1);
}

void tst_FwUpdate::timeoutOffersAbort()
{
    m_window->slotPressButtOk();
    m_window->slotAppendTextToConsole(QStringLiteral("kept"));
    m_window->slotFwUpdateTimeout();
    QCOMPARE(child<QPushButton>("butt_done")->text(), QStringLiteral("Abort"));
    QVERIFY(doneVisible());
    QVERIFY(!child<QLabel>("interrupt_warning")->isVisible());
    // Unlike a reported failure, a timeout writes nothing to the console itself.
    QCOMPARE(console(), QStringLiteral("kept"));
    QVERIFY(!m_window->updateSuccessful());
}

void tst_FwUpdate::consoleInsertsTextAsReceived()
{
    LogCapture log;
    m_window->slotAppendTextToConsole(QStringLiteral("one"));
    m_window->slotAppendTextToConsole(QStringLiteral("two"));
    m_window->slotAppendTextToConsole(QStringLiteral("\nthree\n"));
    // Pieces are joined as they come, with no paragraph per call: "one" and "two" share a line,
    // and only the breaks inside the third piece start new ones.
    QCOMPARE(console(), QStringLiteral("onetwo\nthree\n"));
    QVERIFY(log.lines().contains(QStringLiteral("slotAppendTextToConsole called - thisText: one")));
    m_window->slotClearText();
    QVERIFY(console().isEmpty());
    QVERIFY(log.lines().contains(QStringLiteral("slotClearText called")));
}

void tst_FwUpdate::consoleKeepsAppendingAtTheEnd()
{
    auto *edit = child<QTextEdit>("console");
    m_window->slotAppendTextToConsole(QStringLiteral("first line\n"));
    // Selects positions 2 to 5 of "first line", which is "rst". Text inserted at the user's cursor
    // would replace that selection; it has to land at the end and leave the selection alone.
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(2);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    m_window->slotAppendTextToConsole(QStringLiteral("second"));
    QCOMPARE(console(), QStringLiteral("first line\nsecond"));
    QCOMPARE(edit->textCursor().selectedText(), QStringLiteral("rst"));
}

void tst_FwUpdate::progressSurvivesClose()
{
    m_window->slotPressButtOk();
    m_window->slotUpdateProgressBar(40);
    m_window->close();
    m_window->show();
    // The bar is the exception to what closing resets: it keeps its 40 while the page and the
    // console start over.
    QCOMPARE(child<QProgressBar>("progressBar")->value(), 40);
}

void tst_FwUpdate::returnPressesNothingEscapeCloses()
{
    m_window->activateWindow();
    // In a dialog, Return and Enter would normally press a default button, which here could start
    // an update or close the window unasked.
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QTest::keyClick(m_window.get(), Qt::Key_Enter);
    QCOMPARE(m_request->count(), 0);
    QCOMPARE(m_closed->count(), 0);
    m_window->slotPressButtOk();
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    // The one request is from the slot call above; Return on the progress page adds none.
    QCOMPARE(m_request->count(), 1);
    QCOMPARE(m_closed->count(), 0);
    QVERIFY(m_window->isVisible());

    // Escape takes the same way out as the buttons, even on the progress page: one close reported
    // without success, and back to the first page.
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QCOMPARE(m_closed->count(), 1);
    QCOMPARE(m_closed->first().first().toBool(), false);
    QCOMPARE(child<QStackedWidget>("stack")->currentIndex(), 0);
}

// Calling the slots directly has to do what the clicks do: one request, then one reported close.
void tst_FwUpdate::programmaticPresses()
{
    m_window->slotPressButtOk();
    QCOMPARE(m_request->count(), 1);
    m_window->slotFwUpdateComplete(true);
    m_window->slotPressButtDone();
    QCOMPARE(m_closed->count(), 1);
    QVERIFY(!m_window->isVisible());
}

// Where the build carries no controller firmware, the first page says so and offers only
// closing, at the place of "Done"; closing reports no success. Carried again, the page is the
// confirmation as before.
void tst_FwUpdate::withoutFirmwareOnlyClosing()
{
    QVERIFY(m_window->firmwareCarried());
    // Kept to check at the end that the page comes back word for word.
    const QString confirmation = child<QTextBrowser>("textBrowser")->toPlainText();
    QVERIFY(confirmation.contains(QLatin1String("Press OK to begin the update.")));
    m_window->setFirmwareCarried(false);
    QVERIFY(!m_window->firmwareCarried());
    const QString text = child<QTextBrowser>("textBrowser")->toPlainText();
    QVERIFY2(
        text.contains(QLatin1String("This build of the editor carries no controller firmware: it "
                                    "cannot update the Trevalon's firmware.")),
        qPrintable(text));
    QVERIFY(!text.contains(QLatin1String("Press OK")));
    QVERIFY(child<QPushButton>("butt_ok")->isHidden());
    // The "Close" button is "Cancel" under another caption, moved from x 162 to 210, so both
    // caption and place have to be restored later.
    QPushButton *close = child<QPushButton>("butt_cancel");
    QVERIFY(close->isVisible());
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QCOMPARE(close->geometry(), QRect(210, 310, 80, 24));
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_closed->count(), 1);
    QCOMPARE(m_closed->first().first().toBool(), false);
    QCOMPARE(m_request->count(), 0);

    // The window is still closed from the click above, so the switch back works on a hidden
    // window, and the last check has to ask isHidden() rather than isVisible().
    m_window->setFirmwareCarried(true);
    QCOMPARE(child<QTextBrowser>("textBrowser")->toPlainText(), confirmation);
    QCOMPARE(child<QPushButton>("butt_cancel")->text(), QStringLiteral("Cancel"));
    QCOMPARE(child<QPushButton>("butt_cancel")->geometry(), QRect(162, 310, 80, 24));
    QVERIFY(!child<QPushButton>("butt_ok")->isHidden());
}

// Widgets need a full QApplication, which the guiless variant of this macro does not create.
QTEST_MAIN(tst_FwUpdate)
#include "tst_fwupdate.moc"
