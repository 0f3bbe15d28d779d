#include "settings/settings.h"

#include "foundation/clock.h"
#include "foundation/atomicfile.h"
#include "foundation/datafolder.h"
#include "foundation/quotedvalue.h"
#include "forms/heldstylesheets.h"
#include "engine/midiinput.h"
#include "library/jsonobjectfile.h"
#include "settings/settingsconstants.h"
#include "settings/settingslog.h"
#include "settings/settingsranges.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

#include <climits>
#include <optional>

using namespace SettingsConstants;

namespace {

const char *const rowLetters = "abcdefgh";

// A stored number as an int, whatever JSON made of it: out-of-range numbers come out at the
// nearest end of the int range (the widget then clamps them to its own), other kinds as QVariant
// converts them (0 for texts that are no number, lists and null).
int intOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return int(qBound(double(INT_MIN), value.toDouble(), double(INT_MAX)));
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return int(qBound(qlonglong(INT_MIN), value.toLongLong(), qlonglong(INT_MAX)));
    default:
        return value.toInt();
    }
}

// A gain slider's position for a stored gain: the gain is clamped to the slider's range before
// it becomes an integer, so no stored number can overflow the conversion.
double gainWithin(const QSlider *slider, double gain)
{
    return qBound(slider->minimum() / 100.0, gain, slider->maximum() / 100.0);
}

// The built-in settings file, whole.
QByteArray builtInBytes()
{
    QFile file(QString::fromLatin1(settingsSeed));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isClass(const QObject *object, const char *className)
{
    return qstrcmp(object->metaObject()->className(), className) == 0;
}

// Connects (on) or disconnects (off) one signal and slot; connecting twice makes one connection.
template<typename Sender, typename Signal, typename Receiver, typename Slot>
void link(bool on, const Sender *sender, Signal signal, const Receiver *receiver, Slot slot)
{
    if (on)
        QObject::connect(sender, signal, receiver, slot, Qt::UniqueConnection);
    else
        QObject::disconnect(sender, signal, receiver, slot);
}

} // namespace

Settings::Settings(QWidget *parent)
    : QWidget(parent)
    , m_clock(Clock::current())
{
    // The holder has no content of its own; only its tool window is ever shown.
    hide();
    m_saveTimer = m_clock->createTimer([this] { slotSaveSettingsTimeout(); });

    m_window = new QWidget(this, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    m_window->hide();
    // Hidden until asked for, the window takes its style sheets when it is first shown.
    HeldStyleSheets::hold(m_window);
    m_form.setupUi(m_window);
    m_window->setWindowTitle(QString::fromLatin1(SettingsConstants::windowTitle));

    const QString folder = DataFolder::path();
    if (folder.isEmpty())
        qCWarning(lcSettings) << noLocation;
    m_path = folder + QLatin1String(settingsFile);
    QString reason;
    // A save the program did not live to finish leaves its temporary file behind.
    if (DataFolder::make(folder, &reason))
        AtomicFile::removeStaleTemporaries(folder, {QFileInfo(m_path).fileName()});
    const DataFolder::Placed placed =
        DataFolder::place(folder, QLatin1String(settingsFile), builtInBytes());
    if (placed.standsIn) {
        // Where the file cannot be, the built-in settings are used and nothing is written.
        qCWarning(lcSettings).noquote() << seedNotCopied << m_path << "-" << placed.reason;
        m_standIn = true;
        m_dataFolderProblem = DataFolder::standInNotice(folder, placed.reason);
    } else if (!QFileInfo(m_path).isFile()
               || !QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner)) {
        // A folder of that name keeps its own permissions: read and write alone would lock the
        // user out of what it holds.
        qCDebug(lcSettings) << permissionsFailed;
    }
    qCDebug(lcSettings).noquote() << "settingsFileDestPath: " + m_path;

    for (int row = 0; row < auxRowCount; ++row) {
        m_midiInputs[std::size_t(row)] = std::make_unique<MidiInput>();
        m_midiInputs[std::size_t(row)]->hide();
        m_midiInputs[std::size_t(row)]->setInstance(QString(QLatin1Char(rowLetters[row])).toUpper());
    }

    slotConnectElements();

    m_form.settingsViews->setCurrentIndex(0);
    for (QRadioButton *tab : {m_form.settingsglobalbutton, m_form.settingskeybutton, m_form.settingsinputbutton})
        connect(tab, &QRadioButton::clicked, this, &Settings::slotViewSelector);
    m_window->setFixedSize(m_window->width(), pageHeights[0]);
    m_window->move(m_window->pos());
}

Settings::~Settings() = default;

QComboBox *Settings::midiThruMenu() const
{
    return m_form.midi_thru;
}

MidiInput *Settings::midiInput(int row) const
{
    return row >= 0 && row < auxRowCount ? m_midiInputs[std::size_t(row)].get() : nullptr;
}

QComboBox *Settings::deviceCombo(int row) const
{
    return row >= 0 && row < auxRowCount ? m_deviceCombos[std::size_t(row)] : nullptr;
}

// ---- file ----------------------------------------------------------------------------------

void Settings::setNoticeTeller(FileNotices::Teller teller)
{
    m_notices.setTeller(std::move(teller));
}

void Settings::setNoticeTeller(FileNotices::ImmediateTeller teller)
{
    m_notices.setTeller(std::move(teller));
}

void Settings::setStore(QSettings *store)
{
    m_store = store;
}

void Settings::slotReadSettings()
{
    if (m_standIn) {
        settingsMapGlobal = JsonObjectFile::parse(builtInBytes()).map;
        return;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCDebug(lcSettings).noquote() << QLatin1String(jsonNotFound) + m_path;
        takeDefaultsForFileThatDoesNotOpen(file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    m_fileUnopened = false;
    m_notices.resolved(FileNotices::Problem::CannotOpen, m_path);
    const JsonObjectFile::ParseResult parsed = JsonObjectFile::parse(bytes);
    m_fileProtected = false;
    m_protectedBytes.clear();
    m_protectedTrouble = Trouble();
    // A file the user may read but not write is used all the same; nothing is written to it.
    QString readOnlyReason;
    m_fileReadOnly = !AtomicFile::canReplace(m_path, &readOnlyReason);
    // The copy kept aside must be the file as it is: reading in text mode drops every carriage
    // return.
    const auto asIs = [this, &bytes] {
        QFile onDisk(m_path);
        return onDisk.open(QIODevice::ReadOnly) ? onDisk.readAll() : bytes;
    };
    const QVariant global = parsed.map.value(QLatin1String(globalKey));
    if (parsed.status == JsonObjectFile::Parsed::Object && global.typeId() == QMetaType::QVariantMap) {
        settingsMapGlobal = parsed.map;
        // Settings the file lacks, or holds as the wrong kind of value, would reach the window
        // and the controller as 0, and a number out of its setting's range would be shown as the
        // nearest value its widget takes but sent as it stands: the defaults, or the nearest
        // values in range, stand in, and the file is written whole at the next save, once its
        // bytes are kept aside.
        QVariantMap completed = global.toMap();
        const QStringList wrong = completeWithDefaults(&completed);
        Trouble trouble;
        if (!wrong.isEmpty()) {
            settingsMapGlobal.insert(QLatin1String(globalKey), completed);
            trouble = {Trouble::Completed, wrong.join(QLatin1Char('\n'))};
        }
        reportRead(asIs(), trouble, readOnlyReason);
        return;
    }
    // The other entries of a file whose "Global" is no object are the user's as they stand; the
    // settings themselves are not there.
    const Trouble trouble =
        parsed.status == JsonObjectFile::Parsed::Object
            ? takeDefaultsForUnreadableFile(QStringLiteral("its \"Global\" is no JSON object"), parsed.map)
            : takeDefaultsForUnreadableFile(parsed.status == JsonObjectFile::Parsed::Empty
                                                ? QStringLiteral("the file is empty")
                                                : parsed.error);
    reportRead(asIs(), trouble, readOnlyReason);
}

void Settings::reportRead(const QByteArray &bytes, const Trouble &trouble, const QString &readOnlyReason)
{
    if (m_fileReadOnly) {
        // Nothing is written, so nothing is kept aside; what the window and the controller get
        // instead of the file's values is told with it.
        QString text = QString::fromLatin1(readOnlyNotice).arg(readOnlyReason);
        if (trouble.kind == Trouble::Unreadable)
            text += QString::fromLatin1(readOnlyUnreadableTail).arg(trouble.detail);
        else if (trouble.kind == Trouble::Completed)
            text += QString::fromLatin1(readOnlyCompletedTail).arg(trouble.detail);
        m_notices.tellOnce(FileNotices::Problem::ReadOnly, m_path, readOnlyReason + trouble.detail,
                           QLatin1String(noticeTitle), text);
        return;
    }
    m_notices.resolved(FileNotices::Problem::ReadOnly, m_path);
    // An empty file loses nothing when it is written over.
    if (trouble.kind == Trouble::None || bytes.trimmed().isEmpty())
        return;
    keepAside(bytes, trouble);
}

namespace {

// Whether a stored value is of the kind its default is: a number (a check box's true or false
// included) where the default is a number, a text where it is a text.
bool sameKind(const QVariant &value, const QVariant &defaultValue)
{
    if (defaultValue.typeId() == QMetaType::QString)
        return value.typeId() == QMetaType::QString;
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// The kind of a value read from JSON, for a warning.
QString kindOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return QStringLiteral("a text");
    case QMetaType::QVariantList:
        return QStringLiteral("a list");
    case QMetaType::QVariantMap:
        return QStringLiteral("an object");
    case QMetaType::Bool:
        return QStringLiteral("true or false");
    default:
        return value.isNull() ? QStringLiteral("null") : QStringLiteral("a number");
    }
}

// The first few of `items` joined, and how many more there are: the user is told what kind of
// thing went wrong, the log line names every one.
QString someOf(const QStringList &items, const QString &separator)
{
    constexpr int named = 3;
    if (items.size() <= named + 1)
        return items.join(separator);
    return items.mid(0, named).join(separator) + separator
           + QStringLiteral("and %1 more").arg(items.size() - named);
}

// A key-safety button as a file holds it: on (1 or true), off (0 or false), or neither.
enum class Button { Off, On, Neither };

Button buttonOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? Button::On : Button::Off;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        const double number = value.toDouble();
        return number == 1 ? Button::On : number == 0 ? Button::Off : Button::Neither;
    }
    default:
        return Button::Neither;
    }
}

// Any value as a file holds it, for the user: a text quoted short and on one line.
QString valueText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
        return kindOf(value);
    default:
        return QuotedValue::of(value);
    }
}

} // namespace

int Settings::keySafetyChoice(const QVariantMap &global)
{
    int ons = 0;
    int choice = defaultKeySafety;
    for (int i = 0; i < 3; ++i) {
        if (buttonOf(global.value(QLatin1String(keySafetyKeys[i]))) == Button::On) {
            ++ons;
            choice = i;
        }
    }
    return ons == 1 ? choice : defaultKeySafety;
}

QString Settings::settleKeySafety(const QVariantMap &originals, QVariantMap *global)
{
    const int choice = keySafetyChoice(originals);
    int ons = 0;
    bool neither = false;
    bool offOrLacking = true;
    QStringList read;
    for (int i = 0; i < 3; ++i) {
        const QString key = QLatin1String(keySafetyKeys[i]);
        const auto found = originals.constFind(key);
        const Button button = found == originals.cend() ? Button::Off : buttonOf(*found);
        ons += button == Button::On ? 1 : 0;
        neither = neither || button == Button::Neither;
        offOrLacking = offOrLacking && button == Button::Off;
        read << key + QLatin1Char(' ') + (found == originals.cend() ? QStringLiteral("none") : valueText(*found));
        // The file's own value where it says what is used (true stays true), else 1 or 0.
        if (i == choice)
            global->insert(key, button == Button::On ? *found : QVariant(1));
        else
            global->insert(key, found != originals.cend() && button == Button::Off ? *found : QVariant(0));
    }
    // One button on, the others off, is the choice; a file that lacks some and has none on takes
    // the default, as every lacking setting does, and is told so as lacking. A value no button
    // takes is told here, with the choice it leads to, and nowhere else.
    if ((ons == 1 && !neither) || (offOrLacking && originals.size() < 3))
        return QString();
    const QString name = QLatin1String(keySafetyNames[choice]);
    qCWarning(lcSettings).noquote()
        << QStringLiteral("%1 holds no one key-safety choice (%2): %3 is used")
               .arg(m_path, read.join(QStringLiteral(", ")), name);
    return QStringLiteral("Key safety: %1 (now %2).").arg(read.join(QStringLiteral(", ")), name);
}

QStringList Settings::completeWithDefaults(QVariantMap *global)
{
    slotConstructSettingsDefaultMap();
    // The three key-safety buttons as the file has them.
    QVariantMap keySafety;
    for (const char *key : keySafetyKeys) {
        const auto found = global->constFind(QLatin1String(key));
        if (found != global->cend())
            keySafety.insert(QLatin1String(key), *found);
    }
    int missing = 0;
    QStringList wrongKind;
    QStringList wrongKindKeys;
    QStringList outOfRange;
    QStringList outOfRangeShort;
    for (auto it = settingsMapDefault.cbegin(); it != settingsMapDefault.cend(); ++it) {
        const auto stored = global->find(it.key());
        if (stored == global->end()) {
            global->insert(it.key(), it.value());
            ++missing;
            continue;
        }
        // The key-safety buttons are one choice, settled and told below as one.
        if (keySafety.contains(it.key()))
            continue;
        if (!sameKind(*stored, it.value())) {
            wrongKind << QStringLiteral("%1 (%2)").arg(it.key(), kindOf(*stored));
            wrongKindKeys << it.key();
            *stored = it.value();
            continue;
        }
        const std::optional<SettingsRanges::Range> range = SettingsRanges::of(it.key());
        QVariant used;
        if (range && !SettingsRanges::within(*range, *stored, it.value(), &used)) {
            const bool noNearest =
                range->kind == SettingsRanges::Kind::OnOff || range->kind == SettingsRanges::Kind::Choice;
            outOfRange << QStringLiteral("%1 read %2, used %3%4")
                              .arg(it.key(), QuotedValue::of(*stored), QuotedValue::of(used),
                                   noNearest ? QStringLiteral(" (its default)") : QString());
            outOfRangeShort << QStringLiteral("%1 %2 (now %3)").arg(it.key(), QuotedValue::of(*stored), QuotedValue::of(used));
            *stored = used;
        }
    }
    QStringList told;
    if (missing > 0) {
        qCWarning(lcSettings).noquote()
            << QStringLiteral("%1 lacks %2 of its %3 settings: their defaults are used")
                   .arg(m_path, QString::number(missing), QString::number(settingsMapDefault.size()));
        told << QStringLiteral("Missing: %1 of the %2 settings.").arg(missing).arg(settingsMapDefault.size());
    }
    if (!wrongKind.isEmpty()) {
        qCWarning(lcSettings).noquote()
            << QStringLiteral("%1 holds the wrong kind of value for %2: the defaults are used")
                   .arg(m_path, wrongKind.join(QStringLiteral(", ")));
        told << QStringLiteral("Of the wrong kind: %1.").arg(someOf(wrongKindKeys, QStringLiteral(", ")));
    }
    if (!outOfRange.isEmpty()) {
        qCWarning(lcSettings).noquote()
            << QStringLiteral("%1 holds values out of range: %2").arg(m_path, outOfRange.join(QStringLiteral("; ")));
        told << QStringLiteral("Out of range: %1.").arg(someOf(outOfRangeShort, QStringLiteral(", ")));
    }
    const QString keySafetyLine = settleKeySafety(keySafety, global);
    if (!keySafetyLine.isEmpty())
        told << keySafetyLine;
    return told;
}

bool Settings::keepAside(const QByteArray &bytes, const Trouble &trouble)
{
    const JsonObjectFile::KeptCopy kept =
        JsonObjectFile::keepAside(m_path, bytes, QLatin1String(unreadableSuffix));
    if (kept.outcome == JsonObjectFile::KeptCopy::Failed) {
        qCWarning(lcSettings).noquote() << "no copy of the settings file could be kept (" + kept.error
                + "): it is not written over";
        m_fileProtected = true;
        m_protectedBytes = bytes;
        m_protectedTrouble = trouble;
        const QString file = QDir::toNativeSeparators(m_path);
        const QString text =
            trouble.kind == Trouble::Unreadable
                ? QString::fromLatin1(notKeptAsideUnreadableNotice).arg(file, trouble.detail, kept.error)
                : QString::fromLatin1(notKeptAsideCompletedNotice).arg(file, trouble.detail, kept.error);
        m_notices.tellOnce(FileNotices::Problem::NotKeptAside, m_path, kept.error, QLatin1String(noticeTitle), text);
        return false;
    }
    m_fileProtected = false;
    m_protectedBytes.clear();
    m_notices.resolved(FileNotices::Problem::NotKeptAside, m_path);
    const bool madeNow = kept.outcome == JsonObjectFile::KeptCopy::Written;
    qCDebug(lcSettings).noquote() << (madeNow ? "the settings file as it was is kept as"
                                              : "a copy of the settings file as it is is already kept as")
                                  << kept.path;
    tellKeptAside(kept.path, trouble, madeNow);
    return true;
}

void Settings::tellKeptAside(const QString &copy, const Trouble &trouble, bool madeNow)
{
    // A copy found again was made at an earlier start: the user heard of it if they saw its
    // notice then (a start can end before its notice is shown).
    if (madeNow) {
        // A new copy, perhaps where the user removed one they were told of: news again.
        rememberCopy(copy, false);
        m_notices.resolved(FileNotices::Problem::KeptAside, m_path);
    } else if (copyShown(copy)) {
        return;
    }
    const QString file = QDir::toNativeSeparators(m_path);
    const QString text =
        trouble.kind == Trouble::Unreadable
            ? QString::fromLatin1(unreadableNotice).arg(file, trouble.detail, QDir::toNativeSeparators(copy))
            : QString::fromLatin1(completedNotice).arg(file, trouble.detail, QDir::toNativeSeparators(copy));
    const QPointer<Settings> self(this);
    m_notices.tellOnce(FileNotices::Problem::KeptAside, m_path, copy, QLatin1String(noticeTitle), text,
                       [self, copy] {
                           if (self)
                               self->rememberCopy(copy, true);
                       });
}

bool Settings::copyShown(const QString &copy) const
{
    const QStringList shown =
        m_store ? m_store->value(QLatin1String(copiesShownKey)).toStringList() : m_copiesShown;
    return shown.contains(copy);
}

void Settings::rememberCopy(const QString &copy, bool shown)
{
    QStringList list =
        m_store ? m_store->value(QLatin1String(copiesShownKey)).toStringList() : m_copiesShown;
    // Copies the user has since removed need no memory.
    QStringList kept;
    for (const QString &entry : std::as_const(list)) {
        if (entry != copy && QFileInfo::exists(entry))
            kept << entry;
    }
    if (shown)
        kept << copy;
    if (!m_store) {
        m_copiesShown = kept;
        return;
    }
    if (kept.isEmpty())
        m_store->remove(QLatin1String(copiesShownKey));
    else
        m_store->setValue(QLatin1String(copiesShownKey), kept);
    // Kept at once: the program may end before the store writes it by itself.
    m_store->sync();
}

void Settings::takeDefaultsForFileThatDoesNotOpen(const QString &reason)
{
    // A file that is there but does not open (a folder of that name, a link that leads nowhere,
    // a file of another account) holds settings of the user's that this start cannot see: an
    // empty map would send thresholds, gains and the backlight as 0 to the engine and the
    // controller, and a save would put a new file in its place. The defaults stand in, nothing
    // is written to it for the rest of the run, and the next start reads it again.
    const QFileInfo info(m_path);
    const bool present = info.exists() || info.isSymLink();
    qCWarning(lcSettings).noquote()
        << "the settings file cannot be opened -" << m_path << reason
        << (present ? "- the defaults are used and it is not written over"
                    : "- the defaults are used");
    // What an earlier read of this run brought stays.
    if (settingsMapGlobal.value(QLatin1String(globalKey)).typeId() != QMetaType::QVariantMap) {
        slotConstructSettingsDefaultMap();
        settingsMapGlobal.insert(QLatin1String(globalKey), settingsMapDefault);
    }
    // A file that is not there at all loses nothing when the next save writes one.
    m_fileUnopened = present;
    if (!present)
        return;
    m_notices.tellOnce(
        FileNotices::Problem::CannotOpen, m_path, reason, QLatin1String(noticeTitle),
        QString::fromLatin1(cannotOpenNotice).arg(QDir::toNativeSeparators(m_path), reason));
}

Settings::Trouble Settings::takeDefaultsForUnreadableFile(const QString &reason, const QVariantMap &others)
{
    qCWarning(lcSettings).noquote() << QLatin1String(jsonNotParsed) + m_path << "-" << reason;
    // An empty map would send thresholds, backlight and gain 0 to the controller and the next
    // save would write only the keys stored since: the defaults stand in, and the file's bytes
    // are kept before a save replaces them.
    slotConstructSettingsDefaultMap();
    settingsMapGlobal = others;
    settingsMapGlobal.insert(QLatin1String(globalKey), settingsMapDefault);
    return {Trouble::Unreadable, reason};
}

void Settings::slotWriteSettings()
{
    QString error;
    if (m_standIn) {
        // The user heard at the start that nothing can be saved.
        error = QStringLiteral("the built-in settings stand in for it");
    } else if (m_fileUnopened) {
        // The user was told when it was read; its content is the user's, unseen.
        error = QStringLiteral(
            "it could not be opened when the settings were read, so it is not written over");
    } else if (m_fileReadOnly) {
        error = QStringLiteral("it can be read but not written");
    } else if (m_fileProtected && !keepAside(m_protectedBytes, m_protectedTrouble)) {
        // Told once for each reason the system gives; the edits stay in memory.
        error = QStringLiteral("no copy of its content as it was could be kept, so it is not written over");
    } else if (JsonObjectFile::write(m_path, settingsMapGlobal, &error)) {
        m_notices.resolved(FileNotices::Problem::SaveFailed, m_path);
        return;
    } else {
        m_notices.tellOnce(FileNotices::Problem::SaveFailed, m_path, error,
                           QLatin1String(noticeTitle),
                           QString::fromLatin1(saveFailedNotice).arg(error));
    }
    qCDebug(lcSettings).noquote() << QLatin1String(jsonNotFound) + m_path << "-" << error;
}

void Settings::slotStoreSettings(QString name, QVariant value)
{
    QVariantMap global = settingsMapGlobal.value(QLatin1String(globalKey)).toMap();
    global.insert(name, value);
    settingsMapGlobal.insert(QLatin1String(globalKey), global);
    qCDebug(lcSettings) << "update the settings preset" << name << value << value.toLongLong();
}

// ---- edit cycle ----------------------------------------------------------------------------

void Settings::slotValueChanged()
{
    QObject *widget = sender();
    if (!widget)
        return;
    const QString name = widget->objectName();
    if (name != QLatin1String(livePedalValue))
        m_saveTimer->start(saveDelayMs);
    // The line editors inside the spin boxes: typing only restarts the timer.
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
        return;

    QString key = name;
    QVariant value;
    if (isClass(widget, "QSpinBox")) {
        value = static_cast<QSpinBox *>(widget)->value();
        qCDebug(lcSettings).noquote() << "_________ SpinBox: settings slot vlaue changed" << key;
    } else if (isClass(widget, "QDoubleSpinBox")) {
        value = static_cast<QDoubleSpinBox *>(widget)->value();
    } else if (isClass(widget, "QSlider")) {
        auto *slider = static_cast<QSlider *>(widget);
        qCDebug(lcSettings).noquote() << "slider " + name + " value: " << slider->value();
        const bool standaloneGain = name == QLatin1String(gainSlider);
        const bool hostedGain = name == QLatin1String(hostedGainSlider);
        if (standaloneGain || hostedGain) {
            const double gain = slider->value() / 100.0;
            key = QLatin1String(standaloneGain ? gainKey : hostedGainKey);
            value = gain;
            if ((standaloneGain && m_mode == EditorMode::Standalone)
                || (hostedGain && m_mode == EditorMode::Hosted))
                showSensitivity(gain);
        } else if (name == QLatin1String(backlightSlider)) {
            value = slider->value();
        } else {
            return;
        }
    } else if (isClass(widget, "QCheckBox")) {
        value = static_cast<QCheckBox *>(widget)->isChecked();
    } else if (isClass(widget, "QComboBox")) {
        auto *combo = static_cast<QComboBox *>(widget);
        if (name == QLatin1String(progChgCh)) {
            const int index = combo->currentIndex();
            value = index == programChannelDisabledIndex ? programChannelDisabledValue : index;
        } else {
            value = combo->currentText();
        }
        qCDebug(lcSettings).noquote() << "_________ ComboBox: settings slot value changed" << key;
        if (name.contains(QLatin1String(deviceMarker)))
            emit signalUpdateMIDIAuxDropdowns(name, combo->currentText());
    } else if (isClass(widget, "QLineEdit")) {
        value = static_cast<QLineEdit *>(widget)->text();
    } else if (isClass(widget, "QRadioButton")) {
        value = static_cast<QRadioButton *>(widget)->isChecked();
    } else {
        return;
    }
    emit signalStoreValue(key, value);
}

void Settings::slotSaveSettingsTimeout()
{
    save();
    sendSettingsLater();
}

void Settings::save()
{
    m_saveTimer->stop();
    slotWriteSettings();
    slotEmitAllSettings();
    slotSetMidiInputLineParams();
}

bool Settings::savePending()
{
    const bool saveDue = m_saveTimer->isActive();
    if (saveDue)
        save();
    const bool sendDue = saveDue || m_sendsWaiting > 0;
    // The sends still to come are the caller's now.
    ++m_sendRound;
    m_sendsWaiting = 0;
    return sendDue;
}

void Settings::slotSendSettingsMIDI()
{
    sendSettingsLater();
}

void Settings::sendSettingsLater()
{
    ++m_sendsWaiting;
    m_clock->singleShot(sendDelayMs, this, [this, round = m_sendRound] {
        // One that savePending took over is not sent again.
        if (round != m_sendRound)
            return;
        --m_sendsWaiting;
        emit signalUpdateSettings();
    });
}

void Settings::slotWriteDefaultSettings()
{
    slotConstructSettingsDefaultMap();
    settingsMapGlobal.insert(QLatin1String(globalKey), settingsMapDefault);
    slotWriteSettings();
    sendSettingsLater();
}

void Settings::slotRecallSettings()
{
    emit signalRecallSettings(settingsMapGlobal.value(QLatin1String(globalKey)).toMap());
}

void Settings::slotConstructSettingsDefaultMap()
{
    QVariantMap &d = settingsMapDefault;
    // On/off keys are the integers 0 and 1 here, as in the built-in file.
    d.insert(QStringLiteral("scenechange_enable"), 1);
    d.insert(QStringLiteral("sensorresponse_checkbox"), 0);
    d.insert(QStringLiteral("displaymode_checkbox"), 0);
    d.insert(QStringLiteral("keylockoutmode"), 1);
    d.insert(QStringLiteral("adjacentkeymode"), 0);
    d.insert(QStringLiteral("multiplekeymode"), 0);
    d.insert(QLatin1String(progChgCh), 9);
    d.insert(QLatin1String(backlightSlider), 48);
    d.insert(QLatin1String(gainKey), 1.0);
    d.insert(QLatin1String(hostedGainKey), 1.0);
    for (int n = 1; n <= keyRowCount; ++n) {
        const QString row = QStringLiteral("key%1_settings_").arg(n);
        d.insert(row + QLatin1String("xaccel"), 0);
        d.insert(row + QLatin1String("yaccel"), 0);
        d.insert(row + QLatin1String("onthresh"), 50);
        d.insert(row + QLatin1String("offthresh"), 45);
        d.insert(row + QLatin1String("xdead"), 6);
        d.insert(row + QLatin1String("ydead"), 6);
    }
    for (const char *side : {"north", "south", "east", "west"}) {
        d.insert(QStringLiteral("nav_%1_settings_onthresh").arg(QLatin1String(side)), 50);
        d.insert(QStringLiteral("nav_%1_settings_offthresh").arg(QLatin1String(side)), 45);
    }
    d.insert(QStringLiteral("nav_settings_yaccel"), 0);
    for (int row = 0; row < auxRowCount; ++row) {
        const QString prefix = QStringLiteral("midi%1_settings_").arg(QLatin1Char(rowLetters[row]));
        d.insert(prefix + QLatin1String("enable"), 0);
        d.insert(prefix + QLatin1String("device"), QStringLiteral("IAC Driver Bus"));
        d.insert(prefix + QLatin1String("channel"), 1);
        d.insert(prefix + QLatin1String("messagetype"), QStringLiteral("Note"));
        d.insert(prefix + QLatin1String("number"), 60);
    }
    for (int input = 0; input < oscInputCount; ++input) {
        const QString prefix = QStringLiteral("osc%1_input_").arg(QLatin1Char(rowLetters[input]));
        d.insert(prefix + QLatin1String("enable"), 0);
        d.insert(prefix + QLatin1String("route"), QString());
    }
    for (int part = 1; part <= 4; ++part)
        d.insert(QStringLiteral("osc_ip_%1").arg(part), 0);
    d.insert(QStringLiteral("osc_out_port"), 0);
    d.insert(QStringLiteral("osc_in_port"), 0);
    d.insert(QStringLiteral("pedal_calibration_min"), 30);
    d.insert(QStringLiteral("pedal_calibration_max"), 220);
    d.insert(QStringLiteral("pedal_calibration_table"), 0);
}

// ---- window --------------------------------------------------------------------------------

void Settings::slotOpenSettings()
{
    QPoint position = m_window->pos();
    QScreen *screen = QGuiApplication::screenAt(position);
    // A window left on a screen that has since gone is placed on the primary screen.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const int sw = screen->size().width();
        const int sh = screen->size().height();
        const int w = m_window->width();
        const int h = m_window->height();
        bool moveX = false;
        if (position.x() + w > sw || position.x() < 0) {
            position.setX((sw - w) / 2);
            moveX = true;
        }
        if (position.y() + h > sh || position.y() < 0) {
            position.setY((sh - h) / 2);
            m_window->move(position);
            qCDebug(lcSettings) << "Window moved to Monitor:" << screen->name();
        } else if (moveX) {
            m_window->move(position);
            qCDebug(lcSettings) << "Window moved to Monitor:" << screen->name();
        } else {
            qCDebug(lcSettings) << "Window located on Monitor:" << screen->name();
        }
        qCDebug(lcSettings) << "Active Monitor Width:" << sw << "Active Monitor Height:" << sh
                            << "Window Position:" << position.x() << "," << position.y()
                            << "Window Dimensions:" << w << "x" << h;
    }
    m_window->show();
    m_window->raise();
}

void Settings::slotCloseSettings()
{
    m_window->hide();
    m_window->lower();
}

void Settings::slotViewSelector()
{
    const QObject *tab = sender();
    const QRadioButton *tabs[] = {m_form.settingsglobalbutton, m_form.settingskeybutton, m_form.settingsinputbutton};
    for (int page = 0; page < 3; ++page) {
        if (tab == tabs[page]) {
            m_form.settingsViews->setCurrentIndex(page);
            m_window->setFixedSize(windowWidth, pageHeights[page]);
        }
    }
}

// ---- widgets and recall --------------------------------------------------------------------

void Settings::slotConnectElements()
{
    // Connections a recall leaves in place.
    connect(m_form.global_gain_resetbutton, &QToolButton::clicked, this, &Settings::slotResetGlobalGain,
            Qt::UniqueConnection);
    connect(m_form.resetToDefaults, &QToolButton::clicked, this, &Settings::slotResetKeySeettings,
            Qt::UniqueConnection);
    for (QComboBox *combo : m_window->findChildren<QComboBox *>()) {
        const QString name = combo->objectName();
        if (!isClass(combo, "QComboBox") || !name.contains(QLatin1String(deviceMarker)))
            continue;
        // The row comes from the name's letter: "midia_settings_device" is row 0.
        const int row = name.size() > 4 ? name.at(4).unicode() - 'a' : -1;
        if (row < 0 || row >= auxRowCount) {
            qCWarning(lcSettings) << "device drop-down without a row a to h ignored:" << name;
            continue;
        }
        m_deviceCombos[std::size_t(row)] = combo;
        connect(combo, &QComboBox::activated, this, &Settings::slotUserChangedMIDIaux, Qt::UniqueConnection);
    }
    // The widgets that ask for the settings send without waiting for the save.
    connect(m_form.backlight_slider, &QSlider::valueChanged, this, &Settings::slotSendSettingsMIDI, Qt::UniqueConnection);
    connect(m_form.progChgCh, &QComboBox::currentIndexChanged, this, &Settings::slotSendSettingsMIDI,
            Qt::UniqueConnection);
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
             m_form.scenechange_enable, m_form.sensorresponse_checkbox, m_form.displaymode_checkbox,
             m_form.keylockoutmode, m_form.adjacentkeymode, m_form.multiplekeymode})
        connect(button, &QAbstractButton::clicked, this, &Settings::slotSendSettingsMIDI, Qt::UniqueConnection);
    connect(m_form.global_gain_slider, &QSlider::valueChanged, this, &Settings::slotSendSettingsMIDI,
            Qt::UniqueConnection);
    connect(m_form.global_gain_resetbutton, &QToolButton::clicked, this, &Settings::slotSendSettingsMIDI,
            Qt::UniqueConnection);

    linkElements(true);
}

void Settings::slotDisconnectElements()
{
    linkElements(false);
}

void Settings::linkElements(bool on)
{
    for (QWidget *widget : m_window->findChildren<QWidget *>()) {
        const QString name = widget->objectName();
        if (isClass(widget, "QSpinBox")) {
            // The live value displays are no settings.
            if (!name.contains(QLatin1String("value")))
                link(on, static_cast<QSpinBox *>(widget), &QSpinBox::valueChanged, this, &Settings::slotValueChanged);
        } else if (isClass(widget, "QDoubleSpinBox")) {
            link(on, static_cast<QDoubleSpinBox *>(widget), &QDoubleSpinBox::valueChanged, this,
                 &Settings::slotValueChanged);
        } else if (isClass(widget, "QSlider")) {
            link(on, static_cast<QSlider *>(widget), &QSlider::valueChanged, this, &Settings::slotValueChanged);
        } else if (isClass(widget, "QCheckBox")) {
            link(on, static_cast<QCheckBox *>(widget), &QCheckBox::clicked, this, &Settings::slotValueChanged);
        } else if (isClass(widget, "QComboBox")) {
            auto *combo = static_cast<QComboBox *>(widget);
            if (name == QLatin1String(progChgCh))
                link(on, combo, &QComboBox::currentIndexChanged, this, &Settings::signalUpdateNRPNChannel);
            link(on, combo, &QComboBox::currentIndexChanged, this, &Settings::slotValueChanged);
        } else if (isClass(widget, "QLineEdit")) {
            link(on, static_cast<QLineEdit *>(widget), &QLineEdit::textEdited, this, &Settings::slotValueChanged);
        } else if (isClass(widget, "QRadioButton")) {
            if (name.contains(QLatin1String("sensorresponse")) || name.contains(QLatin1String("mode")))
                link(on, static_cast<QRadioButton *>(widget), &QRadioButton::toggled, this, &Settings::slotValueChanged);
        }
    }
    for (int row = 0; row < auxRowCount; ++row)
        link(on, m_midiInputs[std::size_t(row)].get(), &MidiInput::signalSendInputToModlines,
             m_form.auxRows[std::size_t(row)].inputvalue, &QSpinBox::setValue);
    link(on, this, &Settings::signalRecallSettings, this, &Settings::slotRecallPreset);
    link(on, this, &Settings::signalStoreValue, this, &Settings::slotStoreSettings);
}

void Settings::slotRecallPreset(QVariantMap preset)
{
    qCDebug(lcSettings) << "slotRecallPreset called";
    slotDisconnectElements();
    for (QWidget *widget : m_window->findChildren<QWidget *>()) {
        const QString name = widget->objectName();
        const QVariant v = preset.value(name);
        if (isClass(widget, "QSpinBox")) {
            static_cast<QSpinBox *>(widget)->setValue(intOf(v));
        } else if (isClass(widget, "QDoubleSpinBox")) {
            static_cast<QDoubleSpinBox *>(widget)->setValue(v.toDouble());
        } else if (isClass(widget, "QSlider")) {
            auto *slider = static_cast<QSlider *>(widget);
            if (name == QLatin1String(gainSlider)) {
                const double gain = gainWithin(slider, preset.value(QLatin1String(gainKey)).toDouble());
                slider->setValue(qRound(gain * 100.0));
                showSensitivity(gain);
            } else if (name == QLatin1String(hostedGainSlider)) {
                slider->setValue(qRound(gainWithin(slider, preset.value(QLatin1String(hostedGainKey)).toDouble()) * 100.0));
            } else if (name == QLatin1String(backlightSlider)) {
                slider->setValue(intOf(preset.value(QLatin1String(backlightSlider))));
            }
        } else if (isClass(widget, "QCheckBox")) {
            // In hosted mode the scene-change box is disabled and keeps what it shows.
            if (widget != m_form.scenechange_enable || m_mode != EditorMode::Hosted)
                static_cast<QCheckBox *>(widget)->setChecked(v.toBool());
        } else if (isClass(widget, "QComboBox")) {
            auto *combo = static_cast<QComboBox *>(widget);
            if (name == QLatin1String(progChgCh)) {
                int index = intOf(v);
                if (index == programChannelDisabledValue)
                    index = programChannelDisabledIndex;
                combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
            } else {
                combo->setCurrentIndex(combo->findText(v.toString(), Qt::MatchExactly | Qt::MatchCaseSensitive));
            }
        } else if (isClass(widget, "QLineEdit")) {
            // The spin boxes' own line editors carry no setting.
            if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
                static_cast<QLineEdit *>(widget)->setText(v.toString());
        } else if (isClass(widget, "QRadioButton")) {
            // The key-safety buttons below; the checked button of an exclusive group stays checked.
            if (!isKeySafety(widget))
                static_cast<QRadioButton *>(widget)->setChecked(v.toBool());
        }
    }
    // The three key-safety buttons are one choice, which the window shows whatever the map
    // holds, as the hosted engine and the controller take it.
    keySafetyButton(keySafetyChoice(preset))->setChecked(true);
    slotConnectElements();
    slotEmitAllSettings();
    // What a recall brings must act at once, not only after the next edit's save: the input
    // rows take their ports, and the CV dialog the program-change channel.
    slotSetMidiInputLineParams();
    if (m_form.progChgCh->currentIndex() >= 0)
        emit signalUpdateNRPNChannel(m_form.progChgCh->currentIndex());
}

void Settings::slotEmitAllSettings()
{
    for (int n = 1; n <= keyRowCount; ++n) {
        const SettingsForm::KeyRow &row = m_form.keyRows[std::size_t(n - 1)];
        // Row keyN belongs to the key labelled (N - 1) mod 10, whose cooker has index (N + 8) mod 10.
        const int key = (n + 8) % 10;
        emit signalSetKeyOnThresh(key, row.onthresh->value());
        emit signalSetKeyOffThresh(key, row.offthresh->value());
        emit signalSetKeyYDeadZone(key, row.ydead->value());
        emit signalSetKeyXDeadZone(key, row.xdead->value());
        emit signalSetKeyYAccel(key, row.yaccel->value());
        emit signalSetKeyXAccel(key, row.xaccel->value());
    }
    const SettingsForm::NavRow &nav = m_form.nav;
    emit signalSetNavNorthOnThresh(nav.onthresh[0]->value());
    emit signalSetNavNorthOffThresh(nav.offthresh[0]->value());
    emit signalSetNavSouthOnThresh(nav.onthresh[1]->value());
    emit signalSetNavSouthOffThresh(nav.offthresh[1]->value());
    emit signalSetNavEastOnThresh(nav.onthresh[2]->value());
    emit signalSetNavEastOffThresh(nav.offthresh[2]->value());
    emit signalSetNavWestOnThresh(nav.onthresh[3]->value());
    emit signalSetNavWestOffThresh(nav.offthresh[3]->value());
    emit signalSetNavYIncAccel(nav.yaccel->value());

    emit signalSetGlobalGain(float(currentGainSlider()->value() * 0.01));
    emit signalSetKeySafetyMode(m_form.multiplekeymode->isChecked() ? 2 : m_form.adjacentkeymode->isChecked() ? 1 : 0);
    const bool hosted = m_mode == EditorMode::Hosted;
    const bool standalone = m_mode == EditorMode::Standalone;
    if (standalone)
        emit signalSetSceneChanging(m_form.scenechange_enable->isChecked());
    else if (hosted)
        emit signalSetSceneChanging(false);
    // The box reads "Maximum" when checked; the two modes take the opposite codes for it.
    const bool maximum = m_form.sensorresponse_checkbox->isChecked();
    if (hosted)
        emit signalSetSensorResponse(maximum ? 0 : 1);
    else if (standalone)
        emit signalSetSensorResponse(maximum ? 1 : 0);
    emit signalSetDisplayMode(m_form.displaymode_checkbox->isChecked() ? 1 : 0);

    emit signalSetOscOutPort(m_form.osc_out_port->value());
    emit signalSetOscInPort(m_form.osc_in_port->value());
    emit signalSetOscIP(QStringLiteral("%1.%2.%3.%4")
                            .arg(m_form.oscIp[0]->value())
                            .arg(m_form.oscIp[1]->value())
                            .arg(m_form.oscIp[2]->value())
                            .arg(m_form.oscIp[3]->value()));
    for (int input = 0; input < oscInputCount; ++input)
        emit signalSetOscEnable(input, m_form.oscRows[std::size_t(input)].enable->isChecked());
    for (int input = 0; input < oscInputCount; ++input)
        emit signalSetOscAddress(input, m_form.oscRows[std::size_t(input)].route->text());
}

QRadioButton *Settings::keySafetyButton(int index) const
{
    QRadioButton *const buttons[] = {m_form.keylockoutmode, m_form.adjacentkeymode, m_form.multiplekeymode};
    return buttons[index >= 0 && index < 3 ? index : defaultKeySafety];
}

bool Settings::isKeySafety(const QObject *widget) const
{
    return widget == m_form.keylockoutmode || widget == m_form.adjacentkeymode || widget == m_form.multiplekeymode;
}

QSlider *Settings::currentGainSlider() const
{
    return m_mode == EditorMode::Standalone ? m_form.global_gain_slider
                                            : m_form.global_gain_slider_hosted;
}

void Settings::showSensitivity(double gain)
{
    m_form.label_sensitivity->setText(QString::fromLatin1(sensitivityText).arg(gain));
}

void Settings::slotSetMode(EditorMode m)
{
    m_mode = m;
    const bool hosted = m == EditorMode::Hosted;
    m_form.global_gain_slider_hosted->setVisible(hosted);
    m_form.global_gain_slider->setVisible(!hosted);
    showSensitivity((hosted ? m_form.global_gain_slider_hosted : m_form.global_gain_slider)->value() * 0.01);
    m_form.scenechange_enable->setEnabled(!hosted);
    m_form.midiinputframe->setEnabled(hosted);
    m_form.displaymode_checkbox->setEnabled(!hosted);
    m_form.adjacentkeymode->setEnabled(hosted);
    // Adjacent-key lockout exists only in hosted mode.
    if (!hosted && m_form.adjacentkeymode->isChecked())
        m_form.multiplekeymode->setChecked(true);
    m_form.oscinputframe->setEnabled(hosted);
    // The thru frame lies exactly over the input rows: one of the two shows per mode.
    m_form.midiinputframe->setVisible(hosted);
    m_form.midithruframe->setVisible(!hosted);
}

void Settings::slotResetGlobalGain()
{
    currentGainSlider()->setValue(gainSliderReset);
}

void Settings::slotResetKeySeettings()
{
    qCDebug(lcSettings) << "slotResetKeySeettings called";
    for (QSpinBox *box : m_window->findChildren<QSpinBox *>()) {
        if (!isClass(box, "QSpinBox"))
            continue;
        const QString name = box->objectName();
        if (name.contains(QLatin1String("onthresh")))
            box->setValue(resetOnThreshold);
        else if (name.contains(QLatin1String("offthresh")))
            box->setValue(resetOffThreshold);
        else
            box->setValue(0);
    }
}

void Settings::slotResetCalibration()
{
    pedalTable.clear();
    for (int value = 0; value < 127; ++value)
        pedalTable << value;
    emit signalResetCalibration();
}

// ---- auxiliary input rows ------------------------------------------------------------------

void Settings::slotPopulateInputMenus(QMap<QString, int> midiSources)
{
    for (QComboBox *combo : m_deviceCombos) {
        if (!combo)
            continue;
        const QString current = combo->currentText();
        // A refill is no choice of the user's: it stores nothing and tells nobody.
        const QSignalBlocker blocker(combo);
        combo->clear();
        combo->addItem(QString::fromLatin1(noDevice));
        combo->addItems(midiSources.keys());
        const int index = combo->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
        combo->setCurrentIndex(index >= 0 ? index : 0);
    }
}

void Settings::slotSetMidiInputLineParams()
{
    for (int row = 0; row < auxRowCount; ++row) {
        const SettingsForm::AuxRow &widgets = m_form.auxRows[std::size_t(row)];
        MidiInput *input = m_midiInputs[std::size_t(row)].get();
        input->setInputEnabled(widgets.enable->isChecked());
        input->setDeviceName(widgets.device->currentText());
        input->setChannel(widgets.channel->value());
        input->setMessageType(widgets.messagetype->currentText());
        input->setNumber(widgets.number->value());
    }
}

void Settings::slotUserChangedMIDIaux()
{
    auto *combo = qobject_cast<QComboBox *>(sender());
    if (!combo)
        return;
    qCDebug(lcSettings).noquote() << "slotUserChangedMIDIaux called - sender: " + combo->objectName();
    emit signalUserChangedMIDIaux(combo->objectName(), combo->currentText());
}

void Settings::slotSetOSCDisplayValue(int inputNum, int val)
{
    if (inputNum >= 0 && inputNum < oscInputCount)
        m_form.oscRows[std::size_t(inputNum)].value->setValue(val);
}

// ---- hooks that do nothing -----------------------------------------------------------------

void Settings::slotWritePedalTableToDisk(QByteArray)
{
}

void Settings::slotSetJSONPath()
{
}

void Settings::slotStartCalibration()
{
}

void Settings::slotStopCalibration()
{
}

void Settings::slotLoadTableOnStartup()
{
}

void Settings::slotSetLiveValue(int)
{
}

void Settings::slotHideComplete()
{
}

void Settings::slotStartCalibrationStandAlone()
{
}
