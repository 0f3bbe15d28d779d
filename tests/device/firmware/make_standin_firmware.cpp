// Writes the stand-in firmware images into the folder given as the only argument.
#include "tests/device/firmware/standinimages.h"

#include <QDir>
#include <QSaveFile>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: make_standin_firmware <output folder>\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Asking for "." creates the folder itself with its missing parents, and succeeds when it
    // already exists.
    if (!folder.mkpath(QStringLiteral("."))) {
        err << "cannot create " << folder.path() << "\n";
        return 1;
    }
    for (const StandInImages::Image &image : StandInImages::images) {
        const QByteArray bytes = StandInFirmware::build(image.kind, image.version, image.size);
        QSaveFile file(folder.filePath(QString::fromLatin1(image.fileName)));
        // An image of another length than listed is refused. QSaveFile puts the file in place only
        // on commit, so a failed write leaves no partial image under its name.
        if (bytes.size() != image.size || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
            || !file.commit()) {
            err << "cannot write " << image.fileName << "\n";
            return 1;
        }
    }
    return 0;
}
