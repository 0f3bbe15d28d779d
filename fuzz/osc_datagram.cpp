// OSC datagrams as they arrive: sent over a real UDP socket on 127.0.0.1 to the OSC interface's
// input port, read and dispatched by its own slot, with all eight inputs listening under
// addresses the tests use. Whatever arrives, only inputs A to H receive values.
//
// Input: one datagram.
#include "engine/engineoutputconstants.h"
#include "engine/oscinterface.h"
#include "fuzz/support/fuzzsupport.h"
#include "tests/support/freeudpport.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QThread>
#include <QUdpSocket>

namespace {

// The largest payload of one UDP datagram over IPv4.
constexpr std::size_t largestDatagram = 65507;

struct Bench
{
    OscInterface osc;
    QUdpSocket sender;
    quint16 port = 0;

    Bench()
    {
        // A port of its own, so runs side by side (and a running editor) do not meet. Port 0 turns
        // the input off: a free port is looked up, and looked up again should another program
        // take it first.
        osc.slotSetOutputIPAddress(QStringLiteral("127.0.0.1"));
        for (int tries = 0; tries < 10 && (tries == 0 || !osc.isListening()); ++tries)
            osc.slotSetInputPort(freeUdpPort());
        port = osc.socket().localPort();
        if (!osc.isListening() || port == 0)
            FuzzSupport::fail("the OSC interface could not listen on 127.0.0.1");
        const char *const tags[EngineOutput::oscInputCount] = {"/trevalon", "/a", "/abcd", "/x", "/g", "/m", "", "/é"};
        for (int i = 0; i < EngineOutput::oscInputCount; ++i) {
            osc.slotSetOSCAddressTags(i, QString::fromUtf8(tags[i]));
            osc.slotSetInputEnable(i, true);
        }
        QObject::connect(&osc, &OscInterface::signalSendOscMessageToSource, &osc, [](int input, int) {
            if (input < 0 || input >= EngineOutput::oscInputCount)
                FuzzSupport::fail("a datagram reached an input that does not exist");
        });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Bench *bench = new Bench;
    if (size > largestDatagram)
        return 0;
    if (bench->sender.writeDatagram(reinterpret_cast<const char *>(data), qint64(size), QHostAddress::LocalHost, bench->port) < 0)
        FuzzSupport::fail("a datagram could not be sent to 127.0.0.1");
    // Loopback delivers at once, nearly always; a datagram still on its way gets a second.
    QElapsedTimer waited;
    waited.start();
    while (!bench->osc.socket().hasPendingDatagrams()) {
        if (waited.elapsed() > 1000)
            FuzzSupport::fail("a datagram sent to 127.0.0.1 did not arrive");
        QThread::yieldCurrentThread();
    }
    bench->osc.slotReadPendingDatagrams();
    return 0;
}
