// Constructs the setlist and exits: run by tst_setlist with a home folder whose data folder
// cannot be created, where the setlist must stop the program with its fatal message.
#include "settings/setlist.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("Trevalon Advanced Editor"));
    Setlist setlist;
    return 0;
}
