// The menu vocabulary of the key and nav pad editors: sizes, order and the destination codes.
#include "editors/modlinevocabulary.h"

#include <QTest>

using namespace ModlineVocabulary;

// Qt Test runs each private slot as a test, in declaration order, except that sizes_data() only
// supplies rows for sizes(). A new check has to be declared under private slots to run.
class tst_ModlineVocabulary : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data();
    void sizes();
    void contents();
    void destinationCodes();
    void unsetModeGetsStandaloneLists();
};

// Each row pairs a freshly built list with its expected length, so adding or removing a menu entry
// means updating the count here as well as any shifted index in contents().
void tst_ModlineVocabulary::sizes_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<int>("size");
    QTest::newRow("hosted sources") << SourceList(EditorMode::Hosted) << 57;
    QTest::newRow("standalone sources") << SourceList(EditorMode::Standalone) << 35;
    QTest::newRow("hosted nav sources") << NavSourceList(EditorMode::Hosted) << 25;
    QTest::newRow("standalone nav sources") << NavSourceList(EditorMode::Standalone) << 4;
    QTest::newRow("hosted destinations") << DestinationList(EditorMode::Hosted) << 13;
    QTest::newRow("standalone destinations") << DestinationList(EditorMode::Standalone) << 8;
    QTest::newRow("hosted tables") << TableList(EditorMode::Hosted) << 18;
    QTest::newRow("standalone tables") << TableList(EditorMode::Standalone) << 15;
    QTest::newRow("hosted nav tables") << NavTableList(EditorMode::Hosted) << 6;
    QTest::newRow("standalone nav tables are the standalone tables")
        << NavTableList(EditorMode::Standalone) << 15;
    QTest::newRow("hosted display modes") << DisplayModeList(EditorMode::Hosted) << 5;
    QTest::newRow("standalone display modes") << DisplayModeList(EditorMode::Standalone) << 4;
}

void tst_ModlineVocabulary::sizes()
{
    // The names given to QFETCH must match the column names and types declared in sizes_data().
    QFETCH(QStringList, list);
    QFETCH(int, size);
    QCOMPARE(list.size(), size);
    // The set collapses equal strings, so 57 entries with one repeated would give 56 and fail.
    // Uniqueness matters because indexOf(), used in destinationCodes(), finds only the first
    // match.
    QCOMPARE(QSet<QString>(list.cbegin(), list.cend()).size(), size);   // no repeats
}

void tst_ModlineVocabulary::contents()
{
    const QStringList hosted = SourceList(EditorMode::Hosted);
    // Covers indices 12 to 23, so the key entries checked next follow on directly at 24.
    QCOMPARE(hosted.mid(12, 12),
             (QStringList{"Random Single", "Top", "Bottom", "Fast Trig", "Dbl Trig", "Long Trig", "Off Trig",
                          "Fast Trig Latch", "Dbl Trig Latch", "Long Trig Latch", "Pedal", "Nav Yx10 & Key"}));
    QCOMPARE(hosted.at(24), QStringLiteral("Key 1 Pressed"));
    // Key 0 comes after the other digits: 24 to 33 is ten places, with Key 1 first and Key 0 last.
    QCOMPARE(hosted.at(33), QStringLiteral("Key 0 Pressed"));
    QCOMPARE(hosted.at(34), QStringLiteral("Other Key Pressed"));
    QCOMPARE(hosted.at(40), QStringLiteral("Modline 6 Output"));
    QCOMPARE(hosted.at(41), QStringLiteral("MIDI A"));
    QCOMPARE(hosted.last(), QStringLiteral("OSC H"));
    QVERIFY(!hosted.contains(QStringLiteral("Init")));

    const QStringList standalone = SourceList(EditorMode::Standalone);
    // Covers indices 13 to 17. Ten places remain before Other Key Pressed at 28, the same gap as
    // in the hosted list.
    QCOMPARE(standalone.mid(13, 5), (QStringList{"Dbl Trig", "Long Trig", "Pedal", "Init", "Nav Yx10 & Key"}));
    QCOMPARE(standalone.at(28), QStringLiteral("Other Key Pressed"));
    QCOMPARE(standalone.last(), QStringLiteral("Modline 6 Output"));

    QCOMPARE(TableList(EditorMode::Hosted).mid(5, 5),
             (QStringList{"Toggle", "Counter Inc", "Counter Dec", "Counter Set", "Random"}));
    QCOMPARE(TableList(EditorMode::Hosted).last(), QStringLiteral("Locrian"));
    // Random directly follows Toggle here, without the three Counter entries of the hosted list,
    // which accounts for 15 tables against 18.
    QCOMPARE(TableList(EditorMode::Standalone).mid(5, 3),
             (QStringList{"Toggle", "Random", "Major"}));
    QCOMPARE(NavTableList(EditorMode::Hosted),
             (QStringList{"Linear", "Sine", "Cosine", "Exponential", "Logarithmic", "Toggle"}));
    QCOMPARE(NavSourceList(EditorMode::Standalone),
             (QStringList{"None", "Nav Y Inc-Dec", "Pedal", "Init"}));
    QCOMPARE(NavSourceList(EditorMode::Hosted).at(16), QStringLiteral("Pedal"));
    QCOMPARE(NavSourceList(EditorMode::Hosted).last(), QStringLiteral("MIDI H"));
    QCOMPARE(DisplayModeList(EditorMode::Standalone),
             (QStringList{"None", "Always", "Initial/Return", "Immed Param"}));
    // The standalone list must be a prefix of the hosted one, so an index below 8 means the same
    // destination in both modes.
    QCOMPARE(DestinationList(EditorMode::Standalone),
             DestinationList(EditorMode::Hosted).mid(0, 8));
}

// Ties list positions to the Dest codes: inserting or reordering entries without changing the enum
// fails here. A missing label makes indexOf() return -1.
void tst_ModlineVocabulary::destinationCodes()
{
    const QStringList d = DestinationList(EditorMode::Hosted);
    QCOMPARE(d.indexOf(QStringLiteral("MMC")), int(DestMMC));
    QCOMPARE(d.indexOf(QStringLiteral("OSC")), int(DestOSC));
    QCOMPARE(d.indexOf(QStringLiteral("Poly Aftertouch")), int(DestPolyAftertouch));
    QCOMPARE(d.indexOf(QStringLiteral("X Inc Set")), int(DestXIncSet));
    QCOMPARE(DestinationList(EditorMode::Standalone).indexOf(QStringLiteral("MMC")), int(DestMMC));
}

// An editor the main window has not given a mode yet gets the standalone lists.
void tst_ModlineVocabulary::unsetModeGetsStandaloneLists()
{
    // The braced list deduces one function pointer type, so all six functions must share a
    // signature. A failed QCOMPARE returns at once, leaving later lists unchecked.
    for (auto list :
         {SourceList, DestinationList, TableList, NavSourceList, NavTableList, DisplayModeList})
        QCOMPARE(list(EditorMode::Unset), list(EditorMode::Standalone));
}

// Runs under QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_ModlineVocabulary)
#include "tst_modlinevocabulary.moc"
