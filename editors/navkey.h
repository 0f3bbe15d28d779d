/*
 * Declares the widget behind the nav pad and the state it keeps between recalls. Accessors hand
 * out its parts for wiring, slots bring in presets, modes and menus, and signals carry stores and
 * counter values out. The mode should be set before connecting or recalling, since both read it as
 * they run.
 */
#pragma once

#include "editors/connectionlist.h"
#include "editors/keyfields.h"
#include "editors/navkeyforms.h"
#include "engine/alphanummanager.h"
#include "engine/navdatacooker.h"
#include "engine/staterecall.h"
#include "foundation/editormode.h"

#include <QButtonGroup>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <memory>

class NavModline;
class QComboBox;

// The editor of the nav pad: its box on the main window, its window with the pad's own fields, the
// choice between modline and program-change mode and six nav modline rows, and the pad's cooker,
// display manager and per-preset live state.
class NavKey : public QWidget
{
    Q_OBJECT

public:
    explicit NavKey(QWidget *parent = nullptr);
    ~NavKey() override;

    QWidget *navWindow() const { return m_navWindow; }
    QWidget *navBox() const { return m_navBox; }
    const NavKeyWindowForm &windowForm() const { return *m_windowForm; }
    const NavBoxForm &boxForm() const { return *m_boxForm; }
    QComboBox *displayModeComboBox() const;
    // Takes an index from 0 to 5; at() throws std::out_of_range for anything else, a negative
    // index included.
    NavModline *modline(int index) const { return m_modlines.at(size_t(index)); }
    QWidget *overlay() const { return m_overlay; }
    // The references from here on are to members, so they last only as long as this object.
    NavDataCooker &cooker() { return m_cooker; }
    AlphaNumManager &displayManager() { return m_displayManager; }
    StateRecall &stateRecall() { return m_stateRecall; }
    QButtonGroup &displayLinkGroup() { return m_displayLinkGroup; }
    int visibleRows() const { return m_visibleRows; }
    EditorMode mode() const { return m_mode; }
    bool displaySettingsShown() const { return m_displaySettingsShown; }
    int counter() const { return m_counter; }
    // Changes only in hosted recalls, since a standalone recall skips the live state.
    QString lastRecalledPresetName() const { return m_lastPresetName; }

signals:
    void signalStoreValue(const QString &name, const QVariant &value, int presetNum);
    void signalCheckSavedState();
    void signalDeleteModline(int numModlines, bool disable);
    void signalCounterValue(int val);
    void signalFixDropDownWidth(QComboBox *comboBox);

public slots:
    void slotOpenWindow();
    void slotConnectElements();
    void slotDisconnectElements();
    void slotValueChanged();
    void slotRecallPreset(const QVariantMap &preset, const QVariantMap &masterMap);
    void slotSetMode(EditorMode m);
    void slotPopulateMenus(const QStringList &displayModes);
    void slotSetDataCookerSettings();
    void slotSetAlphaNumSettings();
    void slotCounter(const QString &whatToDo, int val);
    void slotShowDisplaySettings();
    void slotRecallShowModlines(const QVariantMap &preset, const QVariantMap &masterMap);
    void slotAddSubtractModlines();
    void slotWindowHeight(int rows);
    void slotSetPresetName(const QString &presetName);
    void slotUpdateModlineMode();
    void slotDisplayProgramChangeDecade(int decade);

private:
    // False for Unset as well, so an editor without a mode yet behaves as standalone.
    bool isHosted() const;
    KeyFields fields() const;
    void sendCounterParams();
    void storeLiveState(const QVariantMap &preset);
    void restoreLiveState();

    QWidget *m_navWindow = nullptr;              // Qt child, a top-level window by its flags
    QWidget *m_navBox = nullptr;                 // Qt child
    // Owns just the struct of pointers; the widgets themselves belong to the window.
    std::unique_ptr<NavKeyWindowForm> m_windowForm;
    // Loops over the rows run to PresetKeys::modlinesPerKey, so this size has to match that
    // constant.
    std::array<NavModline *, 6> m_modlines{};    // Qt children of the nav window
    QButtonGroup m_displayLinkGroup;
    int m_visibleRows = 2;
    EditorMode m_mode = EditorMode::Unset;
    bool m_displaySettingsShown = false;
    NavDataCooker m_cooker;
    AlphaNumManager m_displayManager;
    StateRecall m_stateRecall;
    // The live counter position, swapped with the preset in hosted mode.
    int m_counter = 0;
    // The name under which the current live state will be filed at the next hosted recall.
    QString m_lastPresetName;
    QWidget *m_overlay = nullptr;                // Qt child of the nav window
    std::unique_ptr<NavBoxForm> m_boxForm;
    // Holds the links that a recall takes down and makes again, not the permanent ones from the
    // constructor.
    ConnectionList m_connections;
};
