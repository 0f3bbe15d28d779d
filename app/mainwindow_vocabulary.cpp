// The modline vocabulary lists of both modes.
#include "app/Mainwindow.h"

#include "editors/modlinevocabulary.h"

// Each line appends to its list instead of replacing it, so a second call would put every entry in
// twice. Call it once, before the lists are read.
void MainWindow::slotPopulateSourceDestLists()
{
    using namespace ModlineVocabulary;
    standaloneDestinationList << DestinationList(EditorMode::Standalone);
    standaloneSourceList << SourceList(EditorMode::Standalone);
    standaloneTableList << TableList(EditorMode::Standalone);
    hostedDestinationList << DestinationList(EditorMode::Hosted);
    hostedSourceList << SourceList(EditorMode::Hosted);
    hostedTableList << TableList(EditorMode::Hosted);
    standaloneNavSourceList << NavSourceList(EditorMode::Standalone);
    hostedNavSourceList << NavSourceList(EditorMode::Hosted);
    // The nav table list is filled for hosted mode alone, unlike the other kinds, which get both
    // modes.
    hostedNavTableList << NavTableList(EditorMode::Hosted);
    hostedDisplayModeList << DisplayModeList(EditorMode::Hosted);
    standaloneDisplayModeList << DisplayModeList(EditorMode::Standalone);
}
