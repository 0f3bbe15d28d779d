// The device windows in a build without the built-in style sheets and texts: each says so in the
// debug output and carries on with its form's own content.
#include "device/fwupdate.h"
#include "device/troubleshoot.h"
#include "tests/support/logcapture.h"

#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

class tst_DeviceWindowsFallback : public QObject
{
    Q_OBJECT

private slots:
    void firmwareWindowKeepsFormText();
    void troubleshooterWithoutStyle();
};

void tst_DeviceWindowsFallback::firmwareWindowKeepsFormText()
{
    QVERIFY(!QFile::exists(QStringLiteral(":/stylesheets/fwupdate_WIN.html")));
    LogCapture log;
    fwUpdate window(nullptr, QStringLiteral("Trevalon"));
    QVERIFY(log.lines().contains(QStringLiteral("ERROR - could not find fwUpdate HTML file: :/stylesheets/fwupdate_WIN.html")));
    // This build carries no firmware either: the confirmation is what a build with images shows.
    QVERIFY(!window.firmwareCarried());
    window.setFirmwareCarried(true);
    const QString text = window.findChild<QTextBrowser *>(QStringLiteral("textBrowser"))->toPlainText();
    QVERIFY(text.contains(QLatin1String("Press OK to begin the update.")));
    QVERIFY(window.findChild<QTextBrowser *>(QStringLiteral("textBrowser"))->toHtml().contains(QLatin1String("13pt")));
    QVERIFY(window.findChild<QPushButton *>(QStringLiteral("butt_ok"))->styleSheet().isEmpty());
    QVERIFY(window.findChild<QPushButton *>(QStringLiteral("butt_cancel"))->styleSheet().isEmpty());
    QSignalSpy request(&window, &fwUpdate::signalRequestFwUpdate);
    window.slotPressButtOk();
    QCOMPARE(request.count(), 1);
}

void tst_DeviceWindowsFallback::troubleshooterWithoutStyle()
{
    LogCapture log;
    troubleshoot window(nullptr, QStringLiteral("Trevalon"));
    QVERIFY(log.lines().contains(QStringLiteral("Error: could not find stylesheet: :/stylesheets/RedButtonStyleSheet.qss")));
    QVERIFY(window.findChild<QPushButton *>(QStringLiteral("butt_close"))->styleSheet().isEmpty());
    window.slotDetected();
}

QTEST_MAIN(tst_DeviceWindowsFallback)
#include "tst_devicewindowsfallback.moc"
