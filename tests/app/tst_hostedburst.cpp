// Bursts of hosted output through the real Advanced Editor window on the MIDI tests' JACK server,
// read by RtMidi inputs of other clients, as programs that read one message per event: every
// message leaves as an event of its own, however long the queue behind it grows, both on the
// program's own "Trevalon Share" pair (what a user without a loopback driver has) and on a port a
// hosted key row sends to.
#include "app/Mainwindow.h"
#include "app/hostedoutputports.h"
#include "device/mididevicemanager.h"
#include "editors/key.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/midicapture.h"
#include "tests/support/modalcloser.h"
#include "tests/support/otherprogram.h"
#include "tests/support/testenv.h"

#include <QSettings>
#include <QtTest>

namespace {

const QString share = QStringLiteral("Trevalon Share");
const QString synth = QStringLiteral("Burst Synth");
constexpr int burstSize = 2000;

} // namespace

class tst_HostedBurst : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void burstArrivesOneMessagePerEvent_data();
    void burstArrivesOneMessagePerEvent();

private:
    std::unique_ptr<AppTest::FreshHome> m_home;
    // Reads the program's own share output by the name JACK gives it, as another program does.
    std::unique_ptr<OtherProgram> m_shareReader;
    // A synthesiser's input that a hosted key row sends to.
    TestPort m_synth;
    std::unique_ptr<MainWindow> m_window;
};

void tst_HostedBurst::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    m_home = std::make_unique<AppTest::FreshHome>();
    // The user left the program in hosted mode: it starts there, on its own share pair, as no
    // other program offers the port.
    AppTest::store()->setValue(QStringLiteral("previousMode"), QStringLiteral("hosted"));
    QVERIFY2(m_synth.open(synth, true, false, &why), qPrintable(why));
    m_shareReader = std::make_unique<OtherProgram>();

    ModalCloser closer;
    m_window = AppTest::buildWindow();
    MainWindow *w = m_window.get();
    QCOMPARE(w->editorMode, EditorMode::Hosted);
    QVERIFY(w->shareManager->hasVirtualPorts());

    const QRegularExpression ownShareOutput(
        QStringLiteral("^Trevalon Advanced Editor-\\d+:Trevalon Share$"));
    int source = -1;
    QTRY_VERIFY_WITH_TIMEOUT(
        (source = OtherProgram::onlyMatch(m_shareReader->sources(), ownShareOutput)) >= 0, 5000);
    m_shareReader->listenTo(source);
    // The reader's own new connection carries MIDI from one of JACK's next cycles on: a message
    // outside the counted streams goes until the reader hears one.
    const QByteArray probe = QByteArray::fromHex("bf7f7f");
    QVERIFY(AppTest::probeUntilRead([w] { w->hosted_slotSendPacket(share, 0xB0, 0x7F, 0x7F, 15); },
                                     [this, &probe] {
                                         return m_shareReader->messages().contains(probe);
                                     }));

    // Key 10's second row sends control changes to the synthesiser: the window opens its port
    // ahead of use.
    QTRY_VERIFY_WITH_TIMEOUT(w->externalDevices.contains(synth), 5000);
    AppTest::aimRow(w->keys.at(9)->modline(1), true, synth);
    QTRY_VERIFY_WITH_TIMEOUT(w->hostedOutputs->holder(synth)
                                 && w->hostedOutputs->holder(synth)->isOutputLive(),
                             5000);
    QCOMPARE(closer.closed(), 0);
}

void tst_HostedBurst::cleanupTestCase()
{
    m_window.reset();
    m_shareReader.reset();
    m_synth.reader.reset();
    m_home.reset();
}

void tst_HostedBurst::burstArrivesOneMessagePerEvent_data()
{
    QTest::addColumn<bool>("toShare");
    // How many of the messages go out a few per millisecond, as a stream of sensor updates does,
    // before the rest go at once.
    QTest::addColumn<int>("paced");
    QTest::newRow("Trevalon Share, all at once") << true << 0;
    QTest::newRow("Trevalon Share, a stream that ends in a burst") << true << 1500;
    QTest::newRow("a key row's own port, all at once") << false << 0;
}

void tst_HostedBurst::burstArrivesOneMessagePerEvent()
{
    QFETCH(bool, toShare);
    QFETCH(int, paced);
    MainWindow *w = m_window.get();
    ModalCloser closer;
    m_shareReader->clearReceived();
    m_synth.capture.clear();
    const QString port = toShare ? share : synth;
    const auto seen = [&] { return toShare ? m_shareReader->messages() : m_synth.capture.messages(); };
    const auto bytesSeen = [&] {
        return toShare ? m_shareReader->received().size() : m_synth.capture.stream().size();
    };

    for (int n = 0; n < burstSize; ++n) {
        const QByteArray message = AppTest::countedMessage(n);
        // The routing's slot, as the key rows' output reaches it.
        w->hosted_slotSendPacket(port, uchar(message.at(0)), uchar(message.at(1)),
                                 uchar(message.at(2)), 0);
        if (n < paced && n % 3 == 2)
            QTest::qWait(1);
    }
    // Every byte arrives, in events of whatever size; then no more for a moment.
    const bool allBytes = QTest::qWaitFor([&] { return bytesSeen() >= 3 * burstSize; }, 20000);
    QTest::qWait(100);
    const QString difference = AppTest::countedStreamDifference(seen(), 0, burstSize);
    QVERIFY2(difference.isEmpty(),
             qPrintable(difference + (allBytes ? QString() : QStringLiteral("; bytes missing after 20 s"))
                        + TestEnv::xrunNote()));
    QCOMPARE(closer.closed(), 0);
}

QTEST_MAIN(tst_HostedBurst)
#include "tst_hostedburst.moc"
