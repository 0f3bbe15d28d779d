#pragma once

#include <QByteArray>

#include <array>

// Test equipment: stand-in firmware and bootloader images. The controller's real images are not
// part of this project; these are sequences of SysEx messages under the non-commercial
// identifier (7D) that only the simulated controller accepts. Each names its kind and the
// version it installs and has an exact size, so it can take a real image's file name and size.
namespace StandInFirmware {

enum class Kind : unsigned char { Firmware = 0x01, Bootloader = 0x02 };
using Version = std::array<unsigned char, 3>;

// An image of exactly `size` bytes (at least 300).
QByteArray build(Kind kind, const Version &version, int size);

// Follows the messages of one image as they arrive, in order, and checks every byte.
class Receiver
{
public:
    enum class Result { NotStandIn, InProgress, Complete, Broken };

    // One complete message, F0 to F7.
    Result feed(const QByteArray &message);
    Kind kind() const { return m_kind; }
    Version version() const { return m_version; }
    void reset();

private:
    bool m_active = false;
    Kind m_kind = Kind::Firmware;
    Version m_version{0, 0, 0};
    int m_next = 0;
    int m_count = 0;
};

} // namespace StandInFirmware
