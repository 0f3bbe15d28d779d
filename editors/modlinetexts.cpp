/*
 * Holds the wording of the modline forms in one place, so that key and nav rows show the same
 * tooltips and menu items. The tooltips are constant character arrays that become a QString where
 * a form uses them, while the menu functions build a fresh list on each call. Some menu items are
 * explained by name in a tooltip, so the two have to change together.
 */
#include "editors/modlinetexts.h"

namespace ModlineTexts {

// A const array at namespace scope is normally private to its source file. The extern declarations
// in the included header give these external linkage, so that the forms can link to them.
const char enableTip[] = "Enables/Disables the modline.";
// Neighbouring literals are joined without a separator, so the space at the end of a piece
// matters. Qt recognises the tags and shows the tooltip as rich text.
const char initModeTip[] =
    "Sets the init mode.<p><b>None</b>: Off. No init value will be sent.<p><b>Once</b>: Outputs the set init "
    "value the first time this preset is selected/loaded.<p><b>Always</b>: Outputs the set init value every "
    "time this preset is selected/loaded.";
const char initValueTip[] = "This value will be sent through the modline if an init mode is enabled.";
const char rawTip[] = "Live display of sensor data <br>coming from Trevalon.<p>(Hosted mode only)";
const char sourceTip[] = "Sets the type of sensor data coming from the Trevalon.";
const char gainTip[] = "Multiply by the set amount.";
const char offsetTip[] = "Add the set amount <br>(use negative numbers to subtract).";
const char resultTip[] =
    "Live display of the modline <br>data after the gain and offset stage.<p>(Hosted mode only)";
const char tableTip[] =
    "Sets the type of curve to apply to the modline data.<p>Also used to set up toggles and interact with "
    "the key counter.";
const char minTip[] = "Sets the minimum value that can be output (range: 0-127).";
const char maxTip[] = "Sets the maximum value that can be output (range: 0-127).";
// The time is in milliseconds, so the 3000 of the example is three seconds; the spin box for it
// stops at 5000.
const char slewTip[] =
    "The amount of time (in milliseconds) it takes to slide/interpolate to the next value<p>Smaller values "
    "can smooth out jumpy data, while larger values can create ramps between values.<p><b>Example</b>: A "
    "value of 127 going through the modline with a smoothing value of 3000 would result in a three second "
    "ramp up to 127.";
const char delayTip[] =
    "The amount of time (in milliseconds) to delay the modline data.<p><b>Example</b>: A delay of 2000 would "
    "delay any messages by two seconds.";
const char outputValueTip[] =
    "Live display of the modline <br>data after the table, min/max, smoothing, and delay.<p>(Hosted mode "
    "only)";
const char destinationTip[] = "Sets the type of MIDI message to output.";
const char ccNumberTip[] = "Sets the CC number to send the modline data on.";
const char mmcFunctionTip[] = "Sets the type of MMC message to output.";
const char channelTip[] = "Sets the MIDI channel to output on.";
const char devicePortTip[] = "Sets the MIDI port to which the message will be output.";
const char oscRouteTip[] = "Sets the routing prefix for the OSC message.";
const char displayLinkTip[] =
    "This selects which modline's <br>data will be used for the display parameters above. Only one may be "
    "selected per key.";
const char mmcIdTip[] = "Sets the device ID for the receiving MMC device.";
// Explains the items of ledModes() in the same order and by the same names; a change to that list
// needs one here too.
const char ledTip[] =
    "Sets how this LED follows the modline's output.<p><b>None</b>: The modline leaves this LED alone."
    "<p><b>True</b>: On while the output is above 0.<p><b>False</b>: On while the output is 0."
    "<p><b>Flash True</b>: Flashes while the output is above 0.<p><b>Flash False</b>: Flashes while the "
    "output is 0.<p><b>Flash Fast True</b>: Flashes fast while the output is above 0.<p><b>Flash Fast "
    "False</b>: Flashes fast while the output is 0.<p><b>Blink True</b>: Blinks while the output is above 0."
    "<p><b>Blink False</b>: Blinks while the output is 0.<p><b>Off</b>: The modline keeps this LED off.";

QStringList initModes()
{
    return {"None", "Once", "Always"};
}

// The chosen text itself is sent with the MMC signal, so these items are values as well as labels,
// and a new wording changes what the receiver gets.
QStringList mmcFunctions()
{
    return {"Stop", "Play", "Deferred Play", "Fast Forward", "Rewind", "Punch In", "Punch Out", "Pause"};
}

// "None" and "Off" are different choices: the first leaves the LED to others, the second keeps it
// dark.
QStringList ledModes()
{
    return {"None", "True", "False", "Flash True", "Flash False", "Flash Fast True", "Flash Fast False",
            "Blink True", "Blink False", "Off"};
}

} // namespace ModlineTexts
