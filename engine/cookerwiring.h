#pragma once

#include "engine/datacooker.h"
#include "engine/navdatacooker.h"

#include <QList>
#include <QObject>

// Connections to and between the cookers that the main window makes, stated once so that whoever
// else feeds the cookers (the engine's and the editors' test rigs, the benchmarks) wires them the
// same way. A template's first parameter is the sender: the main window or the settings window
// in the program, a test's recorder elsewhere; it must declare the signals named here.
namespace CookerWiring {

// The sensor stream to one cooker, key or nav pad. The window connects the ten key cookers in
// key order, then the nav cooker.
template<typename Stream, typename Cooker>
void sensorStreamToCooker(Stream *stream, Cooker *cooker)
{
    QObject::connect(stream, &Stream::signalUpdateSensor, cooker, &Cooker::slotUpdateVals);
}

// The settings window's key settings to every key cooker, cooker after cooker in list order.
template<typename Settings>
void keySettingsToCookers(Settings *settings, const QList<DataCooker *> &cookers)
{
    for (DataCooker *c : cookers) {
        QObject::connect(settings, &Settings::signalSetGlobalGain, c,
                         &DataCooker::slotSetGlobalGain);
        QObject::connect(settings, &Settings::signalSetSensorResponse, c,
                         &DataCooker::slotSetSensorResponse);
        QObject::connect(settings, &Settings::signalSetKeySafetyMode, c,
                         &DataCooker::slotSetKeySafetyMode);
        QObject::connect(settings, &Settings::signalSetKeyOnThresh, c,
                         &DataCooker::slotSetOnThresh);
        QObject::connect(settings, &Settings::signalSetKeyOffThresh, c,
                         &DataCooker::slotSetOffThresh);
        QObject::connect(settings, &Settings::signalSetKeyXAccel, c, &DataCooker::slotSetXAccel);
        QObject::connect(settings, &Settings::signalSetKeyXDeadZone, c,
                         &DataCooker::slotSetXDeadZone);
        QObject::connect(settings, &Settings::signalSetKeyYAccel, c, &DataCooker::slotSetYAccel);
        QObject::connect(settings, &Settings::signalSetKeyYDeadZone, c,
                         &DataCooker::slotSetYDeadZone);
    }
}

// The settings window's gain and nav pad settings to the nav cooker; connected after the key
// cookers, so the gain reaches the nav pad last.
template<typename Settings>
void navSettingsToCooker(Settings *settings, NavDataCooker *nav)
{
    QObject::connect(settings, &Settings::signalSetGlobalGain, nav,
                     &NavDataCooker::slotSetGlobalGain);
    QObject::connect(settings, &Settings::signalSetNavNorthOnThresh, nav,
                     &NavDataCooker::slotSetOnThreshN);
    QObject::connect(settings, &Settings::signalSetNavNorthOffThresh, nav,
                     &NavDataCooker::slotSetOffThreshN);
    QObject::connect(settings, &Settings::signalSetNavSouthOnThresh, nav,
                     &NavDataCooker::slotSetOnThreshS);
    QObject::connect(settings, &Settings::signalSetNavSouthOffThresh, nav,
                     &NavDataCooker::slotSetOffThreshS);
    QObject::connect(settings, &Settings::signalSetNavEastOnThresh, nav,
                     &NavDataCooker::slotSetOnThreshE);
    QObject::connect(settings, &Settings::signalSetNavEastOffThresh, nav,
                     &NavDataCooker::slotSetOffThreshE);
    QObject::connect(settings, &Settings::signalSetNavWestOnThresh, nav,
                     &NavDataCooker::slotSetOnThreshW);
    QObject::connect(settings, &Settings::signalSetNavWestOffThresh, nav,
                     &NavDataCooker::slotSetOffThreshW);
    QObject::connect(settings, &Settings::signalSetNavYIncAccel, nav,
                     &NavDataCooker::slotSetYAccel);
}

// Every key's press reaches the cooker of every key, its own included, in list order.
inline void keyPressesToCookers(const QList<DataCooker *> &cookers)
{
    for (DataCooker *from : cookers) {
        for (DataCooker *to : cookers)
            QObject::connect(from, &DataCooker::signalThisKeyPressed, to, &DataCooker::slotReceiveKeyPressed);
    }
}

// The nav pad's Y counter, as decade and as count, reaches every key cooker in list order.
inline void navCountersToCookers(NavDataCooker *nav, const QList<DataCooker *> &cookers)
{
    for (DataCooker *to : cookers) {
        QObject::connect(nav, &NavDataCooker::signalNavDecade, to, &DataCooker::slotReceiveNavDecade);
        QObject::connect(nav, &NavDataCooker::signalNavY, to, &DataCooker::slotReceiveNavY);
    }
}

} // namespace CookerWiring
