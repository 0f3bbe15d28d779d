#pragma once

#include "engine/datacooker.h"
#include "engine/navdatacooker.h"

#include <QList>
#include <QObject>

// Connections between the cookers that the main window makes, stated once so that whoever else
// plays the main window (the engine's and the editors' test rigs, the benchmarks) wires the
// cookers the same way.
namespace CookerWiring {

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
