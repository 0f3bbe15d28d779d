#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class MainWindow;
class MidiInPort;
class MidiOutPort;
class QAction;
class QMenu;
class QSettings;

namespace AppTest {

// A fresh, empty home for one test: HOME, XDG_CONFIG_HOME and XDG_DATA_HOME point into a new
// temporary folder (with an empty Desktop folder), so the settings store and the data folder
// start empty. The previous home's files are removed when the next one takes over.
class FreshHome
{
public:
    FreshHome();
    ~FreshHome();

    // Points the environment and the settings store at this home again, after a later home
    // took over (a window kept across tests finds its files here).
    void activate();

    QString path() const { return m_dir.path(); }
    QString desktop() const { return path() + QStringLiteral("/home/Desktop"); }

private:
    QTemporaryDir m_dir;
};

// The main window's settings store as the program opens it.
std::unique_ptr<QSettings> store();

// Builds the main window while a message handler records every line; `connectWarnings`
// receives the lines that report a failed connection, `lines` every line.
std::unique_ptr<MainWindow> buildWindow(QStringList *connectWarnings = nullptr, QStringList *lines = nullptr);

// The menu with this title in the window's menu bar, or nullptr.
QMenu *menu(MainWindow *window, const QString &title);
// The item with this text in the menu or its submenus, or nullptr.
QAction *menuItem(QMenu *menu, const QString &text);
QAction *menuItem(MainWindow *window, const QString &menuTitle, const QString &text);

// A client that offers the "Trevalon Share" port in both directions while it lives, as a
// virtual-port driver would.
class SharePort
{
public:
    SharePort();
    ~SharePort();
    bool open(QString *error);

private:
    std::unique_ptr<MidiInPort> m_in;
    std::unique_ptr<MidiOutPort> m_out;
};

// The start-mode table: the stored "previousMode" values, each with the share port offered
// or not, and the mode the window starts in. `checkStartMode` starts a window for the current
// row in a fresh home and checks the mode throughout the window.
void addStartModeRows(bool sharePort);
void checkStartMode();

} // namespace AppTest
