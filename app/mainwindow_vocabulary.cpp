// The modline vocabulary lists of both modes.
#include "app/Mainwindow.h"

#include "editors/modlinevocabulary.h"

void MainWindow::slotPopulateSourceDestLists()
{
    using namespace ModlineVocabulary;
    standaloneDestinationList << DestinationList(Mode::Standalone);
    standaloneSourceList << SourceList(Mode::Standalone);
    standaloneTableList << TableList(Mode::Standalone);
    hostedDestinationList << DestinationList(Mode::Hosted);
    hostedSourceList << SourceList(Mode::Hosted);
    hostedTableList << TableList(Mode::Hosted);
    standaloneNavSourceList << NavSourceList(Mode::Standalone);
    hostedNavSourceList << NavSourceList(Mode::Hosted);
    hostedNavTableList << NavTableList(Mode::Hosted);
    hostedDisplayModeList << DisplayModeList(Mode::Hosted);
    standaloneDisplayModeList << DisplayModeList(Mode::Standalone);
}
