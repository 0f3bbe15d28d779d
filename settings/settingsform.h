#pragma once

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QWidget;

// The settings window's form: four pages of fixed-position widgets on a 320 x 492 widget. Every
// widget that carries a setting is named after its settings key.
class SettingsForm
{
public:
    // Builds the widget tree on `form` (named "settingsForm" unless it has a name already).
    void setupUi(QWidget *form);

    // One key's row of the keys page; row keyN is entry N - 1.
    struct KeyRow
    {
        QSpinBox *xaccel = nullptr;
        QSpinBox *yaccel = nullptr;
        QSpinBox *onthresh = nullptr;
        QSpinBox *offthresh = nullptr;
        QSpinBox *xdead = nullptr;
        QSpinBox *ydead = nullptr;
    };
    // The nav pad's thresholds in the order north, south, east, west.
    struct NavRow
    {
        std::array<QSpinBox *, 4> onthresh{};
        std::array<QSpinBox *, 4> offthresh{};
        QSpinBox *yaccel = nullptr;
    };
    // One auxiliary MIDI input row, A to H.
    struct AuxRow
    {
        QCheckBox *enable = nullptr;
        QComboBox *device = nullptr;
        QSpinBox *channel = nullptr;
        QComboBox *messagetype = nullptr;
        QSpinBox *number = nullptr;
        QSpinBox *inputvalue = nullptr;
    };
    // One OSC input, A to H.
    struct OscRow
    {
        QCheckBox *enable = nullptr;
        QLineEdit *route = nullptr;
        QSpinBox *value = nullptr;
    };

    QRadioButton *settingsglobalbutton = nullptr;
    QRadioButton *settingskeybutton = nullptr;
    QRadioButton *settingsinputbutton = nullptr;
    QStackedWidget *settingsViews = nullptr;

    // Global page.
    QCheckBox *scenechange_enable = nullptr;
    QCheckBox *sensorresponse_checkbox = nullptr;
    QCheckBox *displaymode_checkbox = nullptr;
    QFrame *frame_2 = nullptr;
    QRadioButton *keylockoutmode = nullptr;
    QRadioButton *adjacentkeymode = nullptr;
    QRadioButton *multiplekeymode = nullptr;
    QComboBox *progChgCh = nullptr;
    QSlider *backlight_slider = nullptr;
    QLabel *label_sensitivity = nullptr;
    QSlider *global_gain_slider = nullptr;
    QSlider *global_gain_slider_hosted = nullptr;
    QToolButton *global_gain_resetbutton = nullptr;

    // Keys page.
    std::array<KeyRow, 10> keyRows{};
    NavRow nav;
    QToolButton *resetToDefaults = nullptr;

    // Inputs page.
    QFrame *midiinputframe = nullptr;
    std::array<AuxRow, 8> auxRows{};
    QFrame *midithruframe = nullptr;
    QComboBox *midi_thru = nullptr;
    QFrame *oscinputframe = nullptr;
    std::array<OscRow, 8> oscRows{};
    std::array<QSpinBox *, 4> oscIp{};
    QSpinBox *osc_out_port = nullptr;
    QSpinBox *osc_in_port = nullptr;

    // Pedal page (never shown).
    QPushButton *startcalibration_button = nullptr;
    QSlider *livepedalvalue = nullptr;
    QSlider *pedalsmoothing = nullptr;
    QPushButton *resetcalibration_button = nullptr;

private:
    void setupGlobalPage(QWidget *page);
    void setupKeysPage(QWidget *page);
    void setupInputPage(QWidget *page);
    void setupPedalPage(QWidget *page);
    void setupTabOrder();
};
