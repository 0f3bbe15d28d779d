/*
 * Declares a key editor that joins a box inside the parent widget with a separate top-level
 * window. Library signals come in through the recall slots, and edits leave through the store and
 * check signals; the cooker and managers are handed out by accessors so that outside code can wire
 * them. The counter, the shown rows and the mode live here and are changed by the slots. The mode
 * should be set before the elements are connected, because connecting reads it.
 */
#pragma once

#include "editors/connectionlist.h"
#include "editors/keyfields.h"
#include "editors/keyforms.h"
#include "editors/stylesheetset.h"
#include "engine/alphanummanager.h"
#include "engine/cookerkey.h"
#include "engine/ledmanager.h"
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

class DataCooker;
class KeySafetyLockout;
class Modline;
class QComboBox;

// The editor of one of the ten foot keys: its box on the main window, its key window with the
// key's own fields and six modline rows, and the key's hosted-mode cooker, display and LED
// managers and per-preset live state.
class Key : public QWidget, public CookerKey
{
    Q_OBJECT

public:
    explicit Key(QWidget *parent = nullptr, int keyIndex = 0);
    ~Key() override;

    int keyIndex() const { return m_keyIndex; }
    EditorMode mode() const { return m_mode; }
    int shownModlines() const { return m_shownModlines; }
    bool displaySettingsShown() const { return m_displaySettingsShown; }
    int counter() const { return m_counter; }
    QString currentPresetName() const { return m_currentPresetName; }

    QWidget *keyBox() const { return m_keyBox; }
    QWidget *keyWindow() const { return m_keyWindow.get(); }
    const KeyBoxForm &keyBoxForm() const { return *m_keyBoxForm; }
    const KeyWindowForm &keyWindowForm() const { return *m_keyWindowForm; }
    QComboBox *displayModeComboBox() const;
    // at() throws for an index past the last row, and a negative index turns into a huge size_t
    // and is caught the same way.
    Modline *modline(int index) const { return m_modlines.at(size_t(index)); }
    DataCooker *cooker() const { return m_cooker; }
    AlphaNumManager &displayManager() { return m_displayManager; }
    LEDManager &ledManager() { return m_ledManager; }
    StateRecall &stateRecall() { return m_stateRecall; }
    QButtonGroup &displayLinkGroup() { return m_displayLinkGroup; }

    // The key's main window, through which its cooker reaches the key-safety lockout.
    KeySafetyLockout *cookerMainWindow() const override { return m_mainWindow; }

signals:
    // The key itself passes -1 as presetNum with every store.
    void signalStoreValue(const QString &name, const QVariant &value, int presetNum);
    void signalCheckSavedState();
    void signalDeleteModline(int numModlines, bool disable);
    void signalCounterValue(int val);
    // Carries the key's index after a click on its background, or -1 when its window is opened.
    void signalKeySelected(int val);
    void signalFixDropDownWidth(QComboBox *comboBox);

public slots:
    void slotOpenWindow();
    void slotConnectElements();
    void slotDisconnectElements();
    void slotValueChanged();
    void slotResetModlinesLastVal();
    void slotRecallPreset(const QVariantMap &preset, const QVariantMap &masterMap);
    void slotSetMode(EditorMode m);
    void slotPopulateMenus(const QStringList &displayModes);
    void slotSetAlphaNumSettings();
    void slotCounter(const QString &whatToDo, int val);
    void slotShowDisplaySettings();
    void slotRecallShowModlines(const QVariantMap &preset, const QVariantMap &masterMap);
    void slotAddSubtractModlines();
    void slotWindowHeight(int shownModlines);
    void slotSetPresetName(const QString &presetName);
    void slotBackgroundClicked();
    void slotSelectedKeyOutline(bool outlined);
    void slotSetMainWindow(KeySafetyLockout *mainWindow);

private:
    bool isHosted() const;
    QString fieldKey(const char *field) const;
    KeyFields fields() const;
    void storeLiveState(const QVariantMap &preset);
    void restoreLiveState();

    KeySafetyLockout *m_mainWindow = nullptr;
    std::unique_ptr<KeyWindowForm> m_keyWindowForm;
    StateRecall m_stateRecall;
    StyleSheetSet m_styleSheets;
    QButtonGroup m_displayLinkGroup;
    int m_keyIndex;
    QWidget *m_keyBox = nullptr;                 // Qt child of the key
    std::unique_ptr<QWidget> m_keyWindow;        // top-level, owned by the key
    // The loops in key.cpp run to PresetKeys::modlinesPerKey and index without a check, so the
    // size must match that constant.
    std::array<Modline *, 6> m_modlines{};       // Qt children of the key window
    int m_shownModlines = 6;
    // While Unset the key does not count as hosted, and recalls neither file nor load live state.
    EditorMode m_mode = EditorMode::Unset;
    bool m_displaySettingsShown = false;
    DataCooker *m_cooker = nullptr;              // Qt child of the key, hidden
    AlphaNumManager m_displayManager;
    LEDManager m_ledManager;
    int m_counter = 0;
    // Name under which the running state will be filed at the next hosted recall; recalls in other
    // modes leave it unchanged.
    QString m_currentPresetName;
    std::unique_ptr<KeyBoxForm> m_keyBoxForm;
    // Holds just the links of slotConnectElements(). The constructor's button links stay outside
    // it, so opening the window or adding rows keeps working while these are cut.
    ConnectionList m_connections;
};
