#pragma once

#include <QString>

#include <memory>
#include <vector>

class MidiInPort;
class MidiOutPort;

// Test equipment: the loopback port that a virtual-port driver gives on other systems. An input
// and an output, both named "Trevalon Share" as the editor lists them; everything written to the
// input comes back out of the output to every reader, the writer included.
class ShareLoopback
{
public:
    explicit ShareLoopback(const QString &portName = QStringLiteral("Trevalon Share"));
    ~ShareLoopback();
    ShareLoopback(const ShareLoopback &) = delete;
    ShareLoopback &operator=(const ShareLoopback &) = delete;

    // Opens both ports; false with the MIDI library's text in `error` when one fails.
    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const { return m_relay != nullptr; }
    QString portName() const { return m_portName; }

private:
    struct Relay;
    static void onInput(double, std::vector<unsigned char> *message, void *user);

    QString m_portName;
    std::unique_ptr<MidiInPort> m_in;
    std::unique_ptr<MidiOutPort> m_out;
    std::unique_ptr<Relay> m_relay;
};
