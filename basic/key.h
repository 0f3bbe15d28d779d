#pragma once

#include "ui_key.h"

#include <QList>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

class QCheckBox;
class QSpinBox;

namespace basic {

// One foot key's tile: a name, one of six sources and the few numbers that source needs. Every
// edit goes straight to the preset store together with the key's two derived modlines.
class Key : public QWidget
{
    Q_OBJECT

public:
    explicit Key(QWidget *parent = nullptr, int keyNumber = 0);
    ~Key() override;

    int keyNumber = 0;
    QList<QCheckBox *> sourceButtons; // in page order: note, pressure, toggle, X/Y, Y inc, program
    bool keyEventsDisabled = false;
    Ui_KeyForm keyForm;

signals:
    void signalStoreValue(QString name, QVariant value, int presetNum);
    void signalCheckSavedState();

public slots:
    void slotConnectElements();
    void slotValueChanged();
    void slotRecallPreset(QVariantMap preset, QVariantMap master);
    void slotEnableDisableKeyEvents(bool disabled);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The edit handler; `from` is the widget whose signal started it, or null.
    void valueChanged(QObject *from);
    void deriveSourceRow();
    // What follows every edit once its values are stored: the source row, the focus, the check.
    void finishEdit();
    void store(const char *field, const QVariant &value);
    QString field(const char *name) const;
    // The sixteen editing widgets (the source boxes are in `sourceButtons`).
    QList<QWidget *> editingWidgets() const;

    struct SpinField
    {
        QSpinBox *box;
        const char *field;
        QString key{}; // this tile's key of the field, made once: every recall looks them all up
    };
    QList<SpinField> m_spinFields; // the thirteen spin boxes in fill order, each with its field
    // What every recall reads besides the numbers, made once.
    QList<QWidget *> m_editingWidgets;
    QString m_sourceKey;
    QString m_nameKey;
    QString m_noteToggleKey;
    QString m_xyLatchKey;
    // While a recall fills the numbers, and whether one of them changed and was stored back.
    bool m_recalling = false;
    bool m_recallChanged = false;
};

} // namespace basic
