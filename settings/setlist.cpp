#include "settings/setlist.h"

#include "foundation/atomicfile.h"
#include "foundation/datafolder.h"
#include "library/jsonobjectfile.h"
#include "settings/setlistconstants.h"
#include "settings/settingslog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

using namespace SetlistConstants;

namespace {

QString dataFolder()
{
    return DataFolder::path();
}

// The number that follows `prefix` in an object name ("setlistmenu7" gives 7); 0 when none.
int numberAfter(const QString &objectName, const char *prefix)
{
    QString rest = objectName;
    rest.remove(QLatin1String(prefix));
    return rest.toInt();
}

bool isEmptyEntry(const QString &text)
{
    return text.contains(QLatin1String(emptyEntry));
}

} // namespace

Setlist::Setlist(QWidget *parent)
    : QWidget(parent)
{
    // The setlist's own widget only gives the window an owner; it must never cover its
    // parent's controls.
    hide();
    m_window = new QWidget(this);
    m_window->hide();
    m_window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setupForm();
    slotInitComponents();
    m_populating = false;
    m_position = -1;

    prepareDataFolder();

    // An explicit placement, which the window keeps when it is first shown.
    const QPoint at = m_window->pos();
    m_window->move(at.x(), qMax(0, at.y()));
}

Setlist::~Setlist() = default;

void Setlist::prepareDataFolder()
{
    const QString folder = dataFolder();
    if (folder.isEmpty())
        qCWarning(lcSettings) << noLocation;
    QString reason;
    // A save the program did not live to finish leaves its temporary file behind.
    if (DataFolder::make(folder, &reason))
        AtomicFile::removeStaleTemporaries(
            folder, {QLatin1String(hostedFile).mid(1), QLatin1String(standaloneFile).mid(1)});
    const struct
    {
        const char *file;
        const char *source;
    } defaults[] = {{hostedFile, hostedDefault}, {standaloneFile, standaloneDefault}};
    for (const auto &entry : defaults) {
        // The user's file is never replaced: once put there, it is theirs.
        QFile source(QLatin1String(entry.source));
        const DataFolder::Placed placed = DataFolder::place(
            folder, QLatin1String(entry.file),
            source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray());
        if (placed.standsIn) {
            // Where the file cannot be, the built-in setlist is used and nothing is written.
            qCWarning(lcSettings).noquote() << defaultNotCopied << placed.file << "-" << placed.reason;
            m_standIns.insert(placed.file, QLatin1String(entry.source));
            if (m_dataFolderProblem.isEmpty())
                m_dataFolderProblem = DataFolder::standInNotice(folder, placed.reason);
        } else if (QFileInfo(placed.file).isFile()
                   && !QFile::setPermissions(placed.file, QFile::ReadOwner | QFile::WriteOwner)) {
            // A folder of that name keeps its own permissions: read and write alone would lock
            // the user out of what it holds.
            qCDebug(lcSettings) << permissionsFailed;
        }
    }
}

void Setlist::setupForm()
{
    if (m_window->objectName().isEmpty())
        m_window->setObjectName(QLatin1String(windowName));
    m_window->resize(windowWidth, windowHeight);
    m_window->setMinimumSize(windowMinimumWidth, windowHeight);
    m_window->setMaximumSize(windowWidth, windowHeight);
    m_window->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_window->setWindowTitle(QLatin1String(setlistTitle));
    m_window->setStyleSheet(QLatin1String(windowStyleSheet));

    m_titleLabel = new QLabel(QLatin1String(heading), m_window);
    m_titleLabel->setObjectName(QStringLiteral("titlelabel"));
    m_titleLabel->setGeometry(10, 6, 223, 25);
    QFont bold = m_titleLabel->font();
    bold.setWeight(QFont::Bold);
    m_titleLabel->setFont(bold);
    m_titleLabel->setStyleSheet(QLatin1String(headingStyleSheet));

    // Creation order is the order slotInitComponents collects the rows in.
    for (int n = 1; n <= positionCount; ++n) {
        auto *box = new QCheckBox(m_window);
        box->setObjectName(QLatin1String(enablePrefix) + QString::number(n));
        box->setGeometry(boxX, firstRowY + rowSpacing * (n - 1), boxSize, boxSize);
        box->setStyleSheet(QString::fromLatin1(enableStyleSheet).arg(n));
        // The box only shows whether its position is used; a key press must not check it
        // while its menu shows "[EMPTY]".
        box->setFocusPolicy(Qt::NoFocus);
    }
    for (int n = 1; n <= positionCount; ++n) {
        auto *menu = new QComboBox(m_window);
        menu->setObjectName(QLatin1String(menuPrefix) + QString::number(n));
        menu->setGeometry(menuX, firstRowY + rowSpacing * (n - 1), menuWidth, menuHeight);
        menu->setEditable(false);
        // Placeholders until the first population replaces them.
        if (n == 1) {
            for (int i = 0; i < 22; ++i)
                menu->addItem(QStringLiteral("New Item"));
        } else {
            menu->addItem(QStringLiteral("PRESET_NAME_HERE"));
            for (int i = 1; i <= 10; ++i)
                menu->addItem(QString::number(i));
        }
    }
}

void Setlist::slotInitComponents()
{
    m_enableBoxes.clear();
    m_menus.clear();
    const QList<QWidget *> descendants = m_window->findChildren<QWidget *>();
    for (QWidget *widget : descendants) {
        const QString name = widget->objectName();
        if (name.contains(QLatin1String(enablePrefix))) {
            if (auto *box = qobject_cast<QCheckBox *>(widget)) {
                m_enableBoxes.append(box);
                box->installEventFilter(this);
            }
        } else if (name.contains(QLatin1String("menu"))) {
            if (auto *menu = qobject_cast<QComboBox *>(widget)) {
                m_menus.append(menu);
                connect(menu, &QComboBox::currentIndexChanged, this, &Setlist::slotMenuChanged, Qt::UniqueConnection);
            }
        }
    }
}

void Setlist::slotMenuChanged(int)
{
    auto *menu = qobject_cast<QComboBox *>(sender());
    if (!menu)
        return;
    const int n = numberAfter(menu->objectName(), menuPrefix);
    // The menu's own index: -1 while it is being cleared counts as in use.
    if (auto *box = m_window->findChild<QCheckBox *>(QLatin1String(enablePrefix) + QString::number(n)))
        box->setChecked(menu->currentIndex() != 0);
    if (!m_populating)
        slotCompileSetlist();
}

bool Setlist::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return false;
    if (!watched->objectName().contains(QLatin1String(enablePrefix)))
        return false;
    // A press never checks a box: a checked box empties its position, and every press is taken.
    auto *box = qobject_cast<QCheckBox *>(watched);
    if (box && box->isChecked()) {
        const int n = numberAfter(watched->objectName(), enablePrefix);
        if (auto *menu = m_window->findChild<QComboBox *>(QLatin1String(menuPrefix) + QString::number(n)))
            menu->setCurrentIndex(0);
        box->setChecked(false);
    }
    return true;
}

void Setlist::slotCheckBoxClicked()
{
    slotCompileSetlist();
}

void Setlist::slotShowSetlist()
{
    const QPoint at = m_window->pos();
    QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = m_window->screen();
    const QSize screenSize = screen ? screen->size() : QSize();
    const QString screenName = screen ? screen->name() : QString();
    const int width = m_window->width();
    const int height = m_window->height();
    int x = at.x();
    int y = at.y();
    bool move = false;
    if (x + width > screenSize.width() || x < 0) {
        x = (screenSize.width() - width) / 2;
        move = true;
    }
    if (y + height > screenSize.height() || y < 0) {
        y = (screenSize.height() - height) / 2;
        move = true;
    }
    if (move) {
        m_window->move(x, y);
        qCDebug(lcSettings) << "Window moved to Monitor:" << screenName;
    } else {
        qCDebug(lcSettings) << "Window located on Monitor:" << screenName;
    }
    qCDebug(lcSettings) << "Active Monitor Width:" << screenSize.width() << "Active Monitor Height:"
                        << screenSize.height() << "Window Position:" << x << "," << y << "Window Dimensions:"
                        << width << "x" << height;
    m_window->show();
    m_window->raise();
}

void Setlist::slotPopulateSetlistMenus(QComboBox *presetMenu)
{
    if (!presetMenu)
        return;
    m_populating = true;
    for (QComboBox *menu : std::as_const(m_menus)) {
        menu->clear();
        menu->addItem(QLatin1String(emptyEntry));
        for (int i = 0; i < presetMenu->count(); ++i)
            menu->addItem(presetMenu->itemText(i));
        emit signalFixDropDownWidth(menu);
    }
    m_populating = false;
}

void Setlist::slotRefreshSetlistMenus(QComboBox *presetMenu)
{
    m_populating = true;
    const int n = qMin(int(m_setlistMap.size()), int(m_menus.size()));
    for (int i = 0; i < n; ++i) {
        const QString key = QString::number(i);
        // A missing position names no preset (not the preset whose name is empty).
        if (!m_setlistMap.contains(key))
            continue;
        const QString name = m_setlistMap.value(key).toString();
        int k = presetMenu ? presetMenu->findText(name) : -1;
        QComboBox *menu = m_menus.at(i);
        if (k + 1 >= menu->count())
            k = -1;
        menu->setCurrentIndex(k + 1);
    }
    m_populating = false;
    slotCompileSetlist();
}

void Setlist::slotCompileSetlist()
{
    m_setlistMap.clear();
    m_allEmpty = true;
    for (int i = 0; i < m_menus.size(); ++i) {
        const QString text = m_menus.at(i)->currentText();
        m_setlistMap.insert(QString::number(i), text);
        if (!isEmptyEntry(text))
            m_allEmpty = false;
    }
    slotWriteSetlist();
}

void Setlist::slotSetMode(EditorMode m)
{
    m_mode = m;
}

void Setlist::slotUpdateJSONPath()
{
    m_path =
        dataFolder() + QLatin1String(m_mode == EditorMode::Hosted ? hostedFile : standaloneFile);
}

void Setlist::setNoticeTeller(FileNotices::Teller teller)
{
    m_notices.setTeller(std::move(teller));
}

void Setlist::setNoticeTeller(FileNotices::ImmediateTeller teller)
{
    m_notices.setTeller(std::move(teller));
}

void Setlist::slotReadSetlist()
{
    const auto standIn = m_standIns.constFind(m_path);
    if (standIn != m_standIns.cend()) {
        m_setlistMap = JsonObjectFile::read(*standIn).map;
        return;
    }
    QFile file(m_path);
    // Opening a missing file for writing creates it: an empty setlist. One that is there is
    // only read, so that a file the user may read but not write is read all the same.
    const QFileInfo info(m_path);
    const bool present = info.exists() || info.isSymLink();
    if (m_path.isEmpty()
        || !file.open((present ? QIODevice::ReadOnly : QIODevice::ReadWrite) | QIODevice::Text)) {
        qCDebug(lcSettings).noquote() << QLatin1String(fileNotFound) + m_path;
        // The map keeps what it held (perhaps the other mode's setlist): an atomic write could
        // replace this file all the same, so none is made until it reads again. The user hears
        // of it, since every change to the setlist is lost until then.
        if (!m_path.isEmpty()) {
            m_protectedFiles.insert(m_path);
            m_notices.tellOnce(
                FileNotices::Problem::CannotOpen, m_path, file.errorString(),
                QLatin1String(noticeTitle),
                QString::fromLatin1(cannotOpenNotice).arg(file.errorString(), info.fileName()));
        }
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    m_protectedFiles.remove(m_path);
    m_notices.resolved(FileNotices::Problem::CannotOpen, m_path);
    QString reason;
    const bool readOnly = !AtomicFile::canReplace(m_path, &reason);
    if (readOnly) {
        m_readOnlyFiles.insert(m_path);
        m_notices.tellOnce(FileNotices::Problem::ReadOnly, m_path, reason,
                           QLatin1String(noticeTitle),
                           QString::fromLatin1(readOnlyNotice).arg(reason));
    } else {
        m_readOnlyFiles.remove(m_path);
        m_notices.resolved(FileNotices::Problem::ReadOnly, m_path);
    }
    const JsonObjectFile::ParseResult parsed = JsonObjectFile::parse(bytes);
    // A file that is not written to needs no copy.
    if (parsed.status == JsonObjectFile::Parsed::Invalid && !readOnly) {
        // The setlist starts empty and is rewritten at once: keep what the user wrote first.
        qCWarning(lcSettings).noquote() << "setlist file could not be read -" << m_path << parsed.error;
        // The copy must be the file as it is: reading in text mode drops every carriage return.
        QFile onDisk(m_path);
        const JsonObjectFile::KeptCopy kept = JsonObjectFile::keepAside(
            m_path, onDisk.open(QIODevice::ReadOnly) ? onDisk.readAll() : bytes, QLatin1String(unreadableSuffix));
        if (kept.outcome == JsonObjectFile::KeptCopy::Failed) {
            qCWarning(lcSettings).noquote() << "no copy of it could be kept -" << kept.path << kept.error;
            m_protectedFiles.insert(m_path);
            m_notices.tellOnce(
                FileNotices::Problem::NotKeptAside, m_path, kept.error, QLatin1String(noticeTitle),
                QString::fromLatin1(notKeptAsideNotice).arg(kept.error, info.fileName()));
        } else {
            qCWarning(lcSettings).noquote() << "it is kept unchanged as" << kept.path;
            m_notices.resolved(FileNotices::Problem::NotKeptAside, m_path);
        }
    }
    m_setlistMap = parsed.map;
}

void Setlist::slotWriteSetlist()
{
    QString error;
    if (m_path.isEmpty()) {
        error = QStringLiteral("no setlist file is chosen");
    } else if (m_standIns.contains(m_path)) {
        // The user heard at the start that nothing can be saved.
        error = QStringLiteral("the built-in setlist stands in for it");
    } else if (m_protectedFiles.contains(m_path)) {
        error =
            QStringLiteral("it could not be read when it was loaded, so it is not written over");
    } else if (m_readOnlyFiles.contains(m_path)) {
        error = QStringLiteral("it can be read but not written");
    } else if (JsonObjectFile::write(m_path, m_setlistMap, &error)) {
        // Written whole or not at all: a failed write leaves the previous file.
        m_notices.resolved(FileNotices::Problem::SaveFailed, m_path);
        return;
    } else {
        m_notices.tellOnce(
            FileNotices::Problem::SaveFailed, m_path, error, QLatin1String(noticeTitle),
            QString::fromLatin1(saveFailedNotice).arg(error, QFileInfo(m_path).fileName()));
    }
    qCDebug(lcSettings).noquote() << QLatin1String(fileNotFound) + m_path << "-" << error;
}

void Setlist::slotChangePreset(bool prevOrNext)
{
    if (m_allEmpty) {
        m_position = -1;
        return;
    }
    // At most one round: a setlist whose menus are all empty after all finds nothing.
    int p = m_position;
    for (int tries = 0; tries < m_menus.size(); ++tries) {
        if (prevOrNext)
            p = p + 1 > lastPosition ? 0 : p + 1;
        else
            p = p - 1 < 0 ? lastPosition : p - 1;
        if (p < m_menus.size() && !isEmptyEntry(m_menus.at(p)->currentText())) {
            m_position = p;
            emit signalRecallPresetFromSetlist(m_setlistMap.value(QString::number(p)).toString());
            return;
        }
    }
    m_position = -1;
}

QStringList Setlist::activePresetNames() const
{
    QStringList names;
    for (const QComboBox *menu : m_menus) {
        const QString text = menu->currentText();
        if (text != QLatin1String(emptyEntry))
            names << text;
    }
    return names;
}
