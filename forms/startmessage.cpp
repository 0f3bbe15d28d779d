#include "forms/startmessage.h"

#include "forms/formslog.h"
#include "forms/messagedialog.h"
#include "forms/resourcetext.h"
#include "foundation/datafolder.h"
#include "foundation/instancelock.h"

#include <QCoreApplication>
#include <QDir>

namespace StartMessage {

void tell(const QString &text, const QString &buttonStyleSheet)
{
    qCWarning(lcForms).noquote() << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    MessageDialog::exec(nullptr, text,
                        FormHelpers::readResource(QStringLiteral(":/stylesheets/appDialog_Trevalon_WIN.qss")),
                        buttonStyleSheet);
}

QString claimDataFolder(std::unique_ptr<InstanceLock> *lock)
{
    const QString folder = DataFolder::path();
    QString reason;
    if (!DataFolder::make(folder, &reason)) {
        qCDebug(lcForms).noquote() << "the data folder is not locked:" << folder << "-" << reason;
        return QString();
    }
    *lock = std::make_unique<InstanceLock>(folder);
    switch ((*lock)->acquire(&reason)) {
    case InstanceLock::Outcome::Held:
        return QString();
    case InstanceLock::Outcome::NotPossible:
        qCDebug(lcForms).noquote() << "the data folder is not locked:" << folder << "-" << reason;
        lock->reset();
        return QString();
    case InstanceLock::Outcome::HeldByOther:
        break;
    }
    qCDebug(lcForms).noquote() << reason;
    return QStringLiteral("%1 is already running.\nOnly one copy at a time can use its files in\n%2")
        .arg(QCoreApplication::applicationName(), QDir::toNativeSeparators(folder));
}

} // namespace StartMessage
