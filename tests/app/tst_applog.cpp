// The main window's debug lines: switched by the default category's rules, as plain qDebug()
// lines are, and not built at all while that category's debug lines are off.
#include "app/applog.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QtTest>

namespace {

// Counts how often a line that carries it is built.
struct Counted
{
};
int built = 0;

QDebug operator<<(QDebug debug, const Counted &)
{
    ++built;
    return debug << "counted";
}

struct Written
{
    QString category;
    QString message;
};
QList<Written> written;

void record(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    written.append({QString::fromLatin1(context.category ? context.category : ""), message});
}

} // namespace

class tst_AppLog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void sameRulesAsPlainLines_data();
    void sameRulesAsPlainLines();
};

void tst_AppLog::cleanup()
{
    qInstallMessageHandler(nullptr);
    QLoggingCategory::setFilterRules(QString());
}

void tst_AppLog::sameRulesAsPlainLines_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<bool>("on");
    QTest::newRow("default lines off") << QStringLiteral("default.debug=false") << false;
    QTest::newRow("every line off") << QStringLiteral("*.debug=false") << false;
    QTest::newRow("default lines on") << QStringLiteral("default.debug=true") << true;
    QTest::newRow("other categories off") << QStringLiteral("trevalon.*.debug=false") << true;
}

void tst_AppLog::sameRulesAsPlainLines()
{
    QFETCH(QString, rules);
    QFETCH(bool, on);
    QLoggingCategory::setFilterRules(rules);
    written.clear();
    built = 0;
    qInstallMessageHandler(record);
    appDebug() << "window line" << Counted();
    QCOMPARE(built, on ? 1 : 0);
    qDebug() << "plain line";
    qInstallMessageHandler(nullptr);

    QStringList messages;
    for (const Written &line : std::as_const(written)) {
        messages << line.message;
        // Written as a plain line is: in the default category, whose name a line does not show.
        QCOMPARE(line.category, QStringLiteral("default"));
    }
    const QStringList expected =
        on ? QStringList{QStringLiteral("window line counted"), QStringLiteral("plain line")}
           : QStringList();
    QCOMPARE(messages, expected);
}

QTEST_MAIN(tst_AppLog)
#include "tst_applog.moc"
