#pragma once

// What the connection troubleshooter advises, by situation; "%1" stands for the device name.
namespace TroubleshootAdvice {

// The controller's port has not been seen.
inline constexpr char adviceNotDetected[] =
    "The %1 MIDI port has not been detected by the operating system. If you have plugged in the device and still see this message, try the following:\n"
    "\n"
    "1) Disconnect %1.\n"
    "3) Disconnect ALL other MIDI devices from your computer.\n"
    "4) Close all other applications.\n"
    "5) Close and then re-open the %1 editor.\n"
    "\n"
    "Before proceeding to the next step, make sure that you are using a USB cable that you know works. Test it with other USB MIDI devices and verify that power and data work. When in doubt, try swapping the cable.\n"
    "\n"
    "6) Reconnect %1 directly to the computer, do not use a USB hub.\n"
    "\n"
    "If %1 is still not detected:\n"
    "\n"
    "7) Open the Windows Device Manager by holding down the Windows key and pressing R, and then typing \"devmgmt.msc\" and pressing enter.\n"
    "8) Scroll down and double click \"Sound, video and game controllers\". %1 should be listed, double click it and verify that the Device Status says \"This device is working properly.\"\n"
    "9) If you're still having issues connecting, try right clicking %1 and selecting \"Update Driver\". If that doesn't work, try \"Uninstall device\" and rebooting.\n"
    "8) If none of the above works, contact support and copy/paste the diagnostic report into your support ticket.";

// The port is there, but no version answer yet.
inline constexpr char adviceNoVersionAnswer[] =
    "%1 has not responded to the firmware version request. \n"
    "1) Disconnect %1.\n"
    "2) Disconnect ALL other MIDI devices from your computer.\n"
    "3) Close all other applications.\n"
    "4) Close and then re-open the %1 editor.\n"
    "5) Reconnect %1 directly to the computer, do not use a USB hub.\n"
    "6) If %1 still doesn't respond, contact support and copy/paste the diagnostic report into your support ticket.";

// The controller waits in its bootloader.
inline constexpr char adviceBootloaderMode[] =
    "%1 is connected and in bootloader mode.\n"
    "\n"
    "1) If you haven't already been prompted to update, go to the \"Hardware\" menu and select \"Update Firmware...\"\n"
    "2) Follow the prompts to complete the update.\n";

// The controller answered the version request.
inline constexpr char adviceVersionAnswered[] =
    "%1 has responded to the firmware version request. One of two things should happen next:\n"
    "\n"
    "A) The Application Firmware Version and the Device Firmware Versions match, the editor should connect.\n"
    "or\n"
    "B) The Application and Device firmware versions do not match, the editor will prompt you to update the firmware.\n"
    "\n"
    "If neither is the case, contact support and copy/paste the diagnostic report into your support ticket.";

// A firmware update is under way.
inline constexpr char adviceUpdateUnderWay[] =
    "The editor is attempting to update the %1 firmare. If the process does not complete successfully:\n"
    "\n"
    "1) Disconnect %1.\n"
    "2) Disconnect ALL other MIDI devices from your computer.\n"
    "3) Close all other applications.\n"
    "4) Close and then re-open the %1 editor.\n"
    "5) Reconnect %1 directly to the computer, do not use a USB hub.\n"
    "6) Retry the firmware update process.\n"
    "7) If the firmware update process fails again, contact support and copy/paste the diagnostic report into your support ticket.\n";

// The firmware update failed.
inline constexpr char adviceUpdateFailed[] =
    "The firmware update has failed.\n"
    "\n"
    "1) Disconnect %1.\n"
    "2) Disconnect ALL other MIDI devices from your computer.\n"
    "3) Close all other applications.\n"
    "4) Close and then re-open the %1 editor.\n"
    "5) Reconnect %1 directly to the computer, do not use a USB hub.\n"
    "6) Follow the prompts to attempt the firmware update again.\n"
    "7) If %1 still doesn't respond, contact support and copy/paste the diagnostic report into your support ticket.";

} // namespace TroubleshootAdvice
