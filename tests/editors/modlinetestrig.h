#pragma once

#include "editors/editormodeswitch.h"
#include "editors/editorsconstants.h"
#include "editors/editorwiring.h"
#include "editors/modlinevocabulary.h"
#include "foundation/clock.h"
#include "tests/support/manualclock.h"
#include "presetlibrarystub.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>
#include <QTest>
#include <QVariantMap>
#include <QWidget>

#include <QList>

#include <memory>

// Records what a modline row emits on its output side, one text per emission, so chain tests can
// compare whole sequences.
template<typename Row>
QStringList *recordOutput(Row *row, QObject *context, QStringList *log)
{
    QObject::connect(row, &Row::hosted_signalNoteSet, context, [log](const QString &p, int c, int n, int v) {
        *log << QStringLiteral("noteSet %1 %2 %3 %4").arg(p).arg(c).arg(n).arg(v);
    });
    QObject::connect(row, &Row::hosted_signalNoteLive, context,
                     [log](const QString &p, int c, int o, int n, int v) {
                         *log << QStringLiteral("noteLive %1 %2 %3 %4 %5").arg(p).arg(c).arg(o).arg(n).arg(v);
                     });
    QObject::connect(row, &Row::hosted_signalCC, context, [log](const QString &p, int c, int n, int v) {
        *log << QStringLiteral("cc %1 %2 %3 %4").arg(p).arg(c).arg(n).arg(v);
    });
    QObject::connect(row, &Row::hosted_signalBank, context, [log](const QString &p, int c, int m, int l) {
        *log << QStringLiteral("bank %1 %2 %3 %4").arg(p).arg(c).arg(m).arg(l);
    });
    QObject::connect(row, &Row::hosted_signalOSC, context, [log](const QString &a, int v) {
        *log << QStringLiteral("osc %1 %2").arg(a).arg(v);
    });
    QObject::connect(row, &Row::hosted_signalProgram, context, [log](const QString &p, int c, int v) {
        *log << QStringLiteral("program %1 %2 %3").arg(p).arg(c).arg(v);
    });
    QObject::connect(row, &Row::hosted_signalPitchBend, context, [log](const QString &p, int c, int l, int m) {
        *log << QStringLiteral("pitchBend %1 %2 %3 %4").arg(p).arg(c).arg(l).arg(m);
    });
    QObject::connect(row, &Row::hosted_signalMMC, context, [log](const QString &p, int id, const QString &f) {
        *log << QStringLiteral("mmc %1 %2 %3").arg(p).arg(id).arg(f);
    });
    QObject::connect(row, &Row::hosted_signalAftertouch, context, [log](const QString &p, int c, int v) {
        *log << QStringLiteral("aftertouch %1 %2 %3").arg(p).arg(c).arg(v);
    });
    QObject::connect(row, &Row::hosted_signalPolyAftertouch, context,
                     [log](const QString &p, int c, int n, int v) {
                         *log << QStringLiteral("polyAftertouch %1 %2 %3 %4").arg(p).arg(c).arg(n).arg(v);
                     });
    QObject::connect(row, &Row::hosted_signalYIncSet, context,
                     [log](int v) { *log << QStringLiteral("yIncSet %1").arg(v); });
    QObject::connect(row, &Row::hosted_signalXIncSet, context,
                     [log](int v) { *log << QStringLiteral("xIncSet %1").arg(v); });
    QObject::connect(row, &Row::hosted_signalSendParamDisplayOutput, context,
                     [log](int m, int v) { *log << QStringLiteral("display %1 %2").arg(m).arg(v); });
    return log;
}

// The four steps the main window's mode switch takes on a row, with the row's lists of the mode.
template<typename Row>
void switchRowMode(Row *row, EditorMode mode, const QStringList &sources, const QStringList &tables)
{
    EditorModeSwitch::switchRow(row, mode, sources, ModlineVocabulary::DestinationList(mode),
                                tables);
}

// Edits one widget of a row the way its user would change it: a menu text, a number, a radio
// button's state, or text typed into a line.
inline void editWidget(QWidget *w, const QVariant &input)
{
    if (auto *combo = qobject_cast<QComboBox *>(w))
        combo->setCurrentText(input.toString());
    else if (auto *spin = qobject_cast<QSpinBox *>(w))
        spin->setValue(input.toInt());
    else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(w))
        dspin->setValue(input.toDouble());
    else if (auto *radio = qobject_cast<QRadioButton *>(w))
        radio->setChecked(input.toBool());
    else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        edit->setFocus();
        QTest::keyClicks(edit, input.toString());
    }
}

// One modline row of either kind in a window, with a stand-in preset library connected the way the
// main window connects them, the lists of its mode and a port menu. The engine clock is manual.
template<typename Row>
struct ModlineRig
{
    ManualClock clock;
    Clock::Scope scope{&clock};
    PresetLibraryStub library;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Row *row = nullptr;
    QStringList output;

    template<typename... Args>
    explicit ModlineRig(EditorMode mode, Args... rowArgs)
    {
        row = new Row(window.get(), rowArgs...);
        row->slotConnectElements();
        EditorWiring::rowToPresetLibrary(row, &library);
        recordOutput(row, &library, &output);
        setMode(mode);
        library.clear();
    }

    void setMode(EditorMode mode)
    {
        using namespace ModlineVocabulary;
        switchRowMode(row, mode, sourceList(mode), tableList(mode));
        if (mode == EditorMode::Hosted)
            setPorts({{"Trevalon Share", 0}, {"Trevalon", 1}, {"Synth", 2}});
        else
            setPorts({{"Trevalon USB MIDI", 0}, {"Trevalon TRS MIDI Out", 1}, {"Trevalon CV Out", 2}});
    }

    // Refills the port menu the way the main window does, with the row's links off.
    void setPorts(const QMap<QString, int> &ports) { EditorModeSwitch::refillDeviceMenu(row, ports); }

    static QStringList sourceList(EditorMode m);
    static QStringList tableList(EditorMode m);
};

// Several rows of one kind in one window, as a key or the nav pad holds them, each connected and
// storing into one stand-in preset library. The engine clock is manual.
template<typename Row>
struct ModlineRowSet
{
    ManualClock clock;
    Clock::Scope scope{&clock};
    PresetLibraryStub library;
    QWidget window;
    QList<Row *> rows;

    // makeRow(window, index) constructs row index.
    template<typename MakeRow>
    ModlineRowSet(int count, MakeRow makeRow)
    {
        for (int i = 0; i < count; ++i) {
            Row *row = makeRow(&window, i);
            row->slotConnectElements();
            EditorWiring::rowToPresetLibrary(row, &library);
            rows << row;
        }
    }
};
