// Constructs the preset store and exits: run by tst_presetfiles with a home folder whose data
// folder cannot be created, where the store must stop the program with its fatal message.
#include "library/presetinterface.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("Trevalon Advanced Editor"));
    PresetInterface store(nullptr, {});
    return 0;
}
