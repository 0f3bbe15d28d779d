// Builds the settings window and exits: run by tst_settingsfile with a home folder whose data
// folder cannot be created, where the window must stop the program with its fatal message.
#include "settings/settings.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("Trevalon Advanced Editor"));
    Settings settings;
    return 0;
}
