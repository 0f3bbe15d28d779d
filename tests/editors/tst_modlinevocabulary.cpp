// The menu vocabulary of the key and nav pad editors: sizes, order and the destination codes.
#include "editors/modlinevocabulary.h"

#include <QTest>

using namespace ModlineVocabulary;

class tst_ModlineVocabulary : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data();
    void sizes();
    void contents();
    void destinationCodes();
    void modeOfText();
};

void tst_ModlineVocabulary::sizes_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<int>("size");
    QTest::newRow("hosted sources") << SourceList(Mode::Hosted) << 57;
    QTest::newRow("standalone sources") << SourceList(Mode::Standalone) << 35;
    QTest::newRow("hosted nav sources") << NavSourceList(Mode::Hosted) << 25;
    QTest::newRow("standalone nav sources") << NavSourceList(Mode::Standalone) << 4;
    QTest::newRow("hosted destinations") << DestinationList(Mode::Hosted) << 13;
    QTest::newRow("standalone destinations") << DestinationList(Mode::Standalone) << 8;
    QTest::newRow("hosted tables") << TableList(Mode::Hosted) << 18;
    QTest::newRow("standalone tables") << TableList(Mode::Standalone) << 15;
    QTest::newRow("hosted nav tables") << NavTableList(Mode::Hosted) << 6;
    QTest::newRow("standalone nav tables are the standalone tables") << NavTableList(Mode::Standalone) << 15;
    QTest::newRow("hosted display modes") << DisplayModeList(Mode::Hosted) << 5;
    QTest::newRow("standalone display modes") << DisplayModeList(Mode::Standalone) << 4;
}

void tst_ModlineVocabulary::sizes()
{
    QFETCH(QStringList, list);
    QFETCH(int, size);
    QCOMPARE(list.size(), size);
    QCOMPARE(QSet<QString>(list.cbegin(), list.cend()).size(), size);   // no repeats
}

void tst_ModlineVocabulary::contents()
{
    const QStringList hosted = SourceList(Mode::Hosted);
    QCOMPARE(hosted.mid(12, 12),
             (QStringList{"Random Single", "Top", "Bottom", "Fast Trig", "Dbl Trig", "Long Trig", "Off Trig",
                          "Fast Trig Latch", "Dbl Trig Latch", "Long Trig Latch", "Pedal", "Nav Yx10 & Key"}));
    QCOMPARE(hosted.at(24), QStringLiteral("Key 1 Pressed"));
    QCOMPARE(hosted.at(33), QStringLiteral("Key 0 Pressed"));
    QCOMPARE(hosted.at(34), QStringLiteral("Other Key Pressed"));
    QCOMPARE(hosted.at(40), QStringLiteral("Modline 6 Output"));
    QCOMPARE(hosted.at(41), QStringLiteral("MIDI A"));
    QCOMPARE(hosted.last(), QStringLiteral("OSC H"));
    QVERIFY(!hosted.contains(QStringLiteral("Init")));

    const QStringList standalone = SourceList(Mode::Standalone);
    QCOMPARE(standalone.mid(13, 5), (QStringList{"Dbl Trig", "Long Trig", "Pedal", "Init", "Nav Yx10 & Key"}));
    QCOMPARE(standalone.at(28), QStringLiteral("Other Key Pressed"));
    QCOMPARE(standalone.last(), QStringLiteral("Modline 6 Output"));

    QCOMPARE(TableList(Mode::Hosted).mid(5, 5),
             (QStringList{"Toggle", "Counter Inc", "Counter Dec", "Counter Set", "Random"}));
    QCOMPARE(TableList(Mode::Hosted).last(), QStringLiteral("Locrian"));
    QCOMPARE(TableList(Mode::Standalone).mid(5, 3), (QStringList{"Toggle", "Random", "Major"}));
    QCOMPARE(NavTableList(Mode::Hosted),
             (QStringList{"Linear", "Sine", "Cosine", "Exponential", "Logarithmic", "Toggle"}));
    QCOMPARE(NavSourceList(Mode::Standalone), (QStringList{"None", "Nav Y Inc-Dec", "Pedal", "Init"}));
    QCOMPARE(NavSourceList(Mode::Hosted).at(16), QStringLiteral("Pedal"));
    QCOMPARE(NavSourceList(Mode::Hosted).last(), QStringLiteral("MIDI H"));
    QCOMPARE(DisplayModeList(Mode::Standalone), (QStringList{"None", "Always", "Initial/Return", "Immed Param"}));
    QCOMPARE(DestinationList(Mode::Standalone), DestinationList(Mode::Hosted).mid(0, 8));
}

void tst_ModlineVocabulary::destinationCodes()
{
    const QStringList d = DestinationList(Mode::Hosted);
    QCOMPARE(d.indexOf(QStringLiteral("MMC")), int(DestMMC));
    QCOMPARE(d.indexOf(QStringLiteral("OSC")), int(DestOSC));
    QCOMPARE(d.indexOf(QStringLiteral("Poly Aftertouch")), int(DestPolyAftertouch));
    QCOMPARE(d.indexOf(QStringLiteral("X Inc Set")), int(DestXIncSet));
    QCOMPARE(DestinationList(Mode::Standalone).indexOf(QStringLiteral("MMC")), int(DestMMC));
}

void tst_ModlineVocabulary::modeOfText()
{
    QCOMPARE(modeOf(QStringLiteral("hosted")), Mode::Hosted);
    QCOMPARE(modeOf(QStringLiteral("standalone")), Mode::Standalone);
    QCOMPARE(modeOf(QString()), Mode::Standalone);
}

QTEST_GUILESS_MAIN(tst_ModlineVocabulary)
#include "tst_modlinevocabulary.moc"
