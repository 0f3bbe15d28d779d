// Writes the Basic Editor's seed preset file from the default preset, so the file the program
// copies on its first run always matches the code. Run by the build:
//   trevalon-basic-seedgen <folder>/presets/trevalonezpz.json
#include "basic/basicpreset.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: trevalon-basic-seedgen <seed file>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QString error;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())
        || !basic::BasicPreset::writeFileAtomically(path, basic::BasicPreset::toJson(basic::BasicPreset::seedMasterMap()),
                                                    &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[1], qPrintable(error));
        return 1;
    }
    return 0;
}
