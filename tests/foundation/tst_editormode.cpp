// The editor mode's stored texts: the settings store and the files of both modes are keyed by
// them, so they must read back byte for byte, and a text that names neither mode must never be
// taken for one.
#include "foundation/editormode.h"

#include <QTest>

class tst_EditorMode : public QObject
{
    Q_OBJECT

private slots:
    void fromText_data();
    void fromText();
    void textRoundTrips();
};

void tst_EditorMode::fromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<EditorMode>("mode");
    QTest::newRow("standalone") << QStringLiteral("standalone") << EditorMode::Standalone;
    QTest::newRow("hosted") << QStringLiteral("hosted") << EditorMode::Hosted;
    // What a first start stores: the capital keeps the first start in standalone mode.
    QTest::newRow("first-start Hosted") << QStringLiteral("Hosted") << EditorMode::Unset;
    QTest::newRow("Standalone") << QStringLiteral("Standalone") << EditorMode::Unset;
    QTest::newRow("empty") << QString() << EditorMode::Unset;
    QTest::newRow("padded") << QStringLiteral(" hosted") << EditorMode::Unset;
    QTest::newRow("trailing nul") << QString::fromLatin1("hosted\0", 7) << EditorMode::Unset;
    QTest::newRow("prefix") << QStringLiteral("host") << EditorMode::Unset;
}

void tst_EditorMode::fromText()
{
    QFETCH(QString, text);
    QFETCH(EditorMode, mode);
    QCOMPARE(editorModeFromText(text), mode);
}

void tst_EditorMode::textRoundTrips()
{
    QCOMPARE(editorModeText(EditorMode::Standalone).toUtf8(), QByteArray("standalone"));
    QCOMPARE(editorModeText(EditorMode::Hosted).toUtf8(), QByteArray("hosted"));
    QVERIFY(editorModeText(EditorMode::Unset).isEmpty());
    for (EditorMode mode : {EditorMode::Standalone, EditorMode::Hosted})
        QCOMPARE(editorModeFromText(editorModeText(mode)), mode);
}

QTEST_GUILESS_MAIN(tst_EditorMode)
#include "tst_editormode.moc"
