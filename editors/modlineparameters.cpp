/*
 * Copies a row's widget values into plain fields in one pass, so that later processing works from
 * one consistent set.
 */
#include "editors/modlineparameters.h"

#include "editors/modlineoutput.h"
#include "editors/modlinerowwidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

void ModlineParameters::take(const ModlineRowWidgets &f)
{
    enabled = f.enable->isChecked();
    gain = float(f.gain->value());
    offset = f.offset->value();
    tableName = f.table->currentText();
    min = f.min->value();
    max = f.max->value();
    slew = f.slew->value();
    delayTime = f.delay->value();
    destinationName = f.destination->currentText();
    // Needs the name copied just above; "CC" gives 3, its position in the hosted list.
    outputCode = ModlineOutput::codeOf(destinationName);
    sourceName = f.source->currentText();
}
