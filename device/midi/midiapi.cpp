/*
 * Picks ALSA or JACK once per process. The first current() call hands choose() the environment
 * value and probeAlsa() as its test, then logs the outcome and keeps it. choose() itself reads no
 * environment and logs nothing: its text goes back through `message`.
 */
#include "device/midi/midiapi.h"

#include "device/midi/midilog.h"

#include <RtMidi.h>

#include <memory>

namespace MidiApiChooser {

QString apiName(MidiSystemApi api)
{
    return api == MidiSystemApi::Alsa ? QStringLiteral("alsa") : QStringLiteral("jack");
}

bool probeAlsa(QString *error)
{
    try {
        auto probe = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "Trevalon probe");
        // RtMidi built without ALSA falls back to another API instead of throwing, so the API it
        // got is compared; `error` then stays untouched.
        return probe->getCurrentApi() == RtMidi::LINUX_ALSA;
    } catch (const RtMidiError &e) {
        if (error)
            *error = QString::fromStdString(e.getMessage());
        return false;
    }
}

MidiSystemApi choose(const QString &forced, bool (*alsaWorks)(QString *error), QString *message)
{
    // " JACK " counts as "jack", and blanks alone as unset.
    const QString value = forced.trimmed().toLower();
    if (value == QLatin1String("jack"))
        return MidiSystemApi::Jack;
    if (value == QLatin1String("alsa")) {
        QString error;
        if (!alsaWorks(&error) && message) {
            // Forced ALSA stays ALSA: the user asked for it; clients then fail cleanly
            // at creation and the program runs with no ports.
            *message = QStringLiteral("TREVALON_MIDI_API=alsa, but ALSA does not work here: %1").arg(error);
        }
        return MidiSystemApi::Alsa;
    }
    if (!value.isEmpty() && message) {
        *message = QStringLiteral("TREVALON_MIDI_API=\"%1\" is not understood; accepted values are "
                                  "\"alsa\" and \"jack\". Using the default.")
                       .arg(forced);
    }
    QString error;
    if (alsaWorks(&error))
        return MidiSystemApi::Alsa;
    // A warning about an unknown value is kept: with "oss" and no ALSA, the caller reads about
    // "oss" only.
    if (message && message->isEmpty())
        *message = QStringLiteral("ALSA sequencer unavailable (%1); using JACK").arg(error);
    return MidiSystemApi::Jack;
}

MidiSystemApi current()
{
    // Threads making the first call together wait for one probe; later changes to the environment
    // have no effect.
    static const MidiSystemApi api = [] {
        QString message;
        const MidiSystemApi chosen =
            choose(qEnvironmentVariable("TREVALON_MIDI_API"), &probeAlsa, &message);
        if (!message.isEmpty())
            qCWarning(lcMidi).noquote() << message;
        qCInfo(lcMidi).noquote() << "MIDI API:" << apiName(chosen);
        return chosen;
    }();
    return api;
}

} // namespace MidiApiChooser
