/*
 * Hosts a QML document in a small fixed-size widget and turns slot calls into calls of the
 * document's functions by name. The constructor nests a form, a container and a Quick view, loads
 * the document and keeps its root item in qmlRoot. Each slot asks hasDocument first, so after a
 * failed load the widget still shows, and a drawing request only writes a debug line.
 */
#include "calibration/tableinerface.h"

#include "calibration/calibrationconstants.h"
#include "calibration/calibrationlog.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QQmlContext>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWidget>
#include <QUrl>
#include <QVBoxLayout>

TableInerface::TableInerface(QWidget *parent)
    : QWidget(parent, Qt::WindowFlags())
{
    setFixedSize(Calibration::tableViewSize, Calibration::tableViewSize);

    auto *form = new QWidget(this);
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("PedalLiveTableForm"));
    form->resize(400, 300);
    form->setWindowTitle(QCoreApplication::translate("PedalLiveTableForm", "Form"));
    QMetaObject::connectSlotsByName(form);

    viewContainer = new QWidget(form);
    auto *view = new QQuickWidget;
    view->setSource(QUrl(QLatin1String(Calibration::tableDocument)));
    view->rootContext()->setContextProperty(QStringLiteral("TableInterface"), this);
    auto *layout = new QVBoxLayout(viewContainer);
    // The view was made without a parent; adding it to the container's layout makes it the
    // container's child, which deletes it along with the form and this widget.
    layout->addWidget(view);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setStretch(0, 0);

    qmlRoot = view->rootObject();
    if (!qmlRoot) {
        QStringList errors;
        for (const QQmlError &error : view->errors())
            errors << error.toString();
        calibrationDebug() << "TableInerface: " << Calibration::tableDocument
                           << " did not load, the table cannot be drawn - " << errors.join(QStringLiteral("; "));
    }
    show();
}

TableInerface::~TableInerface() = default;

bool TableInerface::hasDocument(const char *function, const char *caller)
{
    if (qmlRoot)
        return true;
    calibrationDebug() << caller << ": no calibration table document, " << function << " not drawn";
    return false;
}

void TableInerface::slotDrawTable(float x, float y, float width)
{
    // The arguments travel as QVariant because invokeMethod matches parameter types exactly, and a
    // QML function's untyped parameters are QVariant; a plain float would find no match.
    if (hasDocument("drawBlock", "slotDrawTable"))
        QMetaObject::invokeMethod(qmlRoot, "drawBlock", Qt::AutoConnection, Q_ARG(QVariant, QVariant(x)),
                                  Q_ARG(QVariant, QVariant(y)), Q_ARG(QVariant, QVariant(width)));
}

void TableInerface::slotClearTable()
{
    if (hasDocument("clearBlocks", "slotClearTable"))
        QMetaObject::invokeMethod(qmlRoot, "clearBlocks", Qt::AutoConnection);
}

void TableInerface::slotDrawLinear()
{
    if (hasDocument("drawLinear", "slotDrawLinear"))
        QMetaObject::invokeMethod(qmlRoot, "drawLinear", Qt::AutoConnection);
}
