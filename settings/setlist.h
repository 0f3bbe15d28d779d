#pragma once

#include "foundation/editormode.h"
#include "library/filenotices.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QEvent;
class QLabel;

// The setlist of the current editor mode: sixteen positions, each a preset of the mode or
// "[EMPTY]", chosen in the setlist window's menus, stored in the mode's setlist file, sent by
// the standalone download and stepped through by the nav pad in hosted mode.
class Setlist : public QWidget
{
    Q_OBJECT

public:
    explicit Setlist(QWidget *parent = nullptr);
    ~Setlist() override;

    // The names of the used positions in menu order: every menu text except exactly "[EMPTY]".
    QStringList activePresetNames() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Where the user is told of a problem with a setlist file: one that can be read but not
    // written, one that could not be read nor kept aside, a save that failed. Each is told once.
    void setNoticeTeller(FileNotices::Teller teller);
    void setNoticeTeller(FileNotices::ImmediateTeller teller);
    // What the user is to be told when the data folder could not be made or a setlist file not
    // be put there: the built-in setlist then stands in for it and nothing is written. Empty
    // when both files are in place.
    QString dataFolderProblem() const { return m_dataFolderProblem; }

    // State, for the main window and tests.
    EditorMode mode() const { return m_mode; }
    QWidget *setlistWindow() const { return m_window; }
    const QList<QComboBox *> &menus() const { return m_menus; }
    const QList<QCheckBox *> &enableBoxes() const { return m_enableBoxes; }
    const QVariantMap &setlistMap() const { return m_setlistMap; }
    QString path() const { return m_path; }
    bool allEmpty() const { return m_allEmpty; }
    bool populating() const { return m_populating; }
    int position() const { return m_position; }

signals:
    void signalRecallPresetFromSetlist(QString presetName);
    void signalFixDropDownWidth(QComboBox *);

public slots:
    void slotMenuChanged(int menuNum);
    void slotCheckBoxClicked();
    void slotInitComponents();
    void slotShowSetlist();
    void slotPopulateSetlistMenus(QComboBox *presetMenu);
    void slotCompileSetlist();
    void slotRefreshSetlistMenus(QComboBox *presetMenu);
    void slotSetMode(EditorMode m);
    void slotUpdateJSONPath();
    void slotReadSetlist();
    void slotWriteSetlist();
    void slotChangePreset(bool prevOrNext);

private:
    void setupForm();
    void prepareDataFolder();

    EditorMode m_mode = EditorMode::Unset;
    QWidget *m_window = nullptr;
    QLabel *m_titleLabel = nullptr;
    QList<QComboBox *> m_menus;
    QList<QCheckBox *> m_enableBoxes;
    QVariantMap m_setlistMap;
    QString m_path;
    // Nothing can be stepped to before the first compile.
    bool m_allEmpty = true;
    bool m_populating = false;
    int m_position = -1;
    // Files not written over until they read again: they could not be opened, or held bytes
    // that could not be parsed nor kept aside.
    QSet<QString> m_protectedFiles;
    // Files the user may read but not write: nothing is written to them.
    QSet<QString> m_readOnlyFiles;
    // Files that could not be put in the data folder, with the built-in file read in their
    // place: nothing is written to them.
    QHash<QString, QString> m_standIns;
    QString m_dataFolderProblem;
    FileNotices m_notices;
};
