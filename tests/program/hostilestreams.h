#pragma once

#include <QByteArray>

#include <random>

// Seeded random and malformed MIDI for the running programs' input ports: the same seed gives the
// same messages in the same order.
class HostileStreams
{
public:
    explicit HostileStreams(unsigned int seed) : m_random(seed) {}

    // One message as a broken controller might send it: random bytes, SysEx without its end or
    // with bytes no SysEx may carry, framed packets with a wrong CRC or cut short, CV calibration
    // replies of any length but the record's, messages longer than the programs take, and the
    // sensor controllers and NRPNs the controller sends at random values.
    QByteArray controllerMessage();
    // One message of a random stream: channel messages of every kind on every channel (program
    // changes among them), running status, system and real-time bytes, SysEx junk, random bytes.
    // The first message and one in every few thousand after it is a channel message longer than
    // the programs take, which they refuse with a line that names the input it came in on.
    QByteArray midiMessage();

private:
    int below(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_random)); }
    char dataByte() { return char(below(128)); }
    char anyByte() { return char(below(256)); }
    QByteArray dataBytes(int count);
    QByteArray anyBytes(int count);

    std::mt19937 m_random;
    int m_midiMessages = 0;
};
