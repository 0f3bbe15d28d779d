#include "engine/alphanummanager.h"
#include "tests/support/manualclock.h"

#include <QTest>

namespace {

// The display messages a text of four characters gives.
QStringList shows(const QString &text)
{
    QStringList packets;
    for (int i = 0; i < text.size(); ++i)
        packets << QStringLiteral("b0 %1 %2").arg(50 + i, 2, 16, QLatin1Char('0'))
                       .arg(text.at(i).unicode() & 0xFF, 2, 16, QLatin1Char('0'));
    return packets;
}

} // namespace

class tst_AlphaNumManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void alwaysShowsTheNamePadded();
    void parameterTexts_data();
    void parameterTexts();
    void initialReturnOpensAndReturns();
    void onceSequence();
    void noneShowsPresetNameAndNeverValues();
    void immedParamOpensAtOnce();
    void anotherKeyClosesTheParameterDisplay();
    void modeWithoutAName();
    void longAndWideTexts();
    void navPadManager();

private:
    AlphaNumManager *makeManager(int key, const QString &mode);
    ManualClock *m_clock = nullptr;
    Clock::Scope *m_scope = nullptr;
    AlphaNumManager *m_manager = nullptr;
    QStringList m_sent;
};

void tst_AlphaNumManager::init()
{
    m_clock = new ManualClock;
    m_scope = new Clock::Scope(m_clock);
    m_sent.clear();
}

void tst_AlphaNumManager::cleanup()
{
    delete m_manager;
    m_manager = nullptr;
    delete m_scope;
    delete m_clock;
}

AlphaNumManager *tst_AlphaNumManager::makeManager(int key, const QString &mode)
{
    m_manager = new AlphaNumManager;
    m_manager->setKeyNumber(key);
    m_manager->setDisplayMode(mode);
    m_manager->setKeyName(QStringLiteral("KEY%1").arg(key));
    m_manager->setPresetDisplayName(QStringLiteral("PRST"));
    connect(m_manager, &AlphaNumManager::signalSendPacket, this, [this](uchar s, uchar d1, uchar d2) {
        const char bytes[] = {char(s), char(d1), char(d2)};
        m_sent << QString::fromLatin1(QByteArray(bytes, 3).toHex(' '));
    });
    return m_manager;
}

void tst_AlphaNumManager::alwaysShowsTheNamePadded()
{
    AlphaNumManager *m = makeManager(3, "Always");
    m->setKeyName("AB");
    m->slotDisplayKeyName(3);
    QCOMPARE(m_sent, QStringList({"b0 32 41", "b0 33 42", "b0 34 20", "b0 35 20"}));
    m_sent.clear();
    m->slotOpenParamDisplay();
    m->slotDisplayParam(0, 50);   // "Always" never shows values
    QVERIFY(m_sent.isEmpty());
}

void tst_AlphaNumManager::parameterTexts_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("V 7") << "V" << 7 << "V  7";
    QTest::newRow("P 5") << "P" << 5 << "P  5";
    QTest::newRow("P 57") << "P" << 57 << "P 57";
    QTest::newRow("P 127") << "P" << 127 << "P127";
    QTest::newRow("two-character prefix 9") << "Vo" << 9 << "Vo 9";
    QTest::newRow("two-character prefix 10") << "Vo" << 10 << "Vo10";
    QTest::newRow("two-character prefix 100") << "Vo" << 100 << "V100";
    QTest::newRow("no prefix 0") << "" << 0 << "   0";
    QTest::newRow("no prefix 99") << "" << 99 << "  99";
    // A prefix is the user's text, never a template.
    QTest::newRow("prefix %1, 5") << "%1" << 5 << "%1 5";
    QTest::newRow("prefix %, 42") << "%" << 42 << "% 42";
}

void tst_AlphaNumManager::parameterTexts()
{
    QFETCH(QString, prefix);
    QFETCH(int, value);
    QFETCH(QString, text);
    AlphaNumManager *m = makeManager(0, "Immed Param");
    m->setPrefix(prefix);
    m->slotDisplayKeyName(0);
    m->slotDisplayParam(2, value);
    QCOMPARE(m_sent, shows(text));
    // The padded prefix is kept.
    QCOMPARE(m->prefix(), AlphaNumManager::normalisedPrefix(prefix));
    QCOMPARE(m->prefix().size() >= 2, true);
}

void tst_AlphaNumManager::initialReturnOpensAndReturns()
{
    AlphaNumManager *m = makeManager(1, "Initial/Return");
    m->setKeyName("VOL");
    m->setPrefix("V");
    m->slotDisplayKeyName(1);
    QCOMPARE(m_sent, shows("VOL "));
    m_sent.clear();
    m_clock->advance(249);
    m->slotDisplayParam(0, 7);    // not open yet
    QVERIFY(m_sent.isEmpty());
    m_clock->advance(1);
    QVERIFY(m->isParamDisplayOpen());
    m->slotDisplayParam(0, 7);
    QCOMPARE(m_sent, shows("V  7"));
    m_sent.clear();
    m->slotKeyOff(2);             // another key's release
    m->slotKeyOff(1);
    m_clock->advance(249);
    QVERIFY(m_sent.isEmpty());
    m_clock->advance(1);
    QCOMPARE(m_sent, shows("VOL "));
    // The parameter display stays open: a later value overwrites the name again.
    m_sent.clear();
    m->slotDisplayParam(0, 8);
    QCOMPARE(m_sent, shows("V  8"));
}

void tst_AlphaNumManager::onceSequence()
{
    AlphaNumManager *m = makeManager(4, "Once");
    m->setKeyName("ONCE");
    m->slotDisplayKeyName(4);
    QCOMPARE(m_sent, shows("ONCE"));
    m_sent.clear();
    // A second press within the second shows the name again and schedules another opening.
    m_clock->advance(500);
    m->slotDisplayKeyName(4);
    QCOMPARE(m_sent, shows("ONCE"));
    m_sent.clear();
    m_clock->advance(500);
    QVERIFY(m->isParamDisplayOpen());
    m->slotDisplayParam(0, 42);
    QCOMPARE(m_sent, shows("  42"));
    m_sent.clear();
    // More than a second later, a press shows nothing.
    m_clock->advance(1000);
    m->slotDisplayKeyName(4);
    QVERIFY(m_sent.isEmpty());
    // After another key was pressed, the next press shows the name again.
    m->slotDisplayKeyName(7);
    QVERIFY(!m->isParamDisplayOpen());
    m->slotDisplayParam(0, 42);
    QVERIFY(m_sent.isEmpty());
    m->slotDisplayKeyName(4);
    QCOMPARE(m_sent, shows("ONCE"));
    // A release does nothing in this mode.
    m_sent.clear();
    m->slotKeyOff(4);
    m_clock->advance(2000);
    QVERIFY(m_sent.isEmpty());
}

void tst_AlphaNumManager::noneShowsPresetNameAndNeverValues()
{
    AlphaNumManager *m = makeManager(0, "None");
    m->setPresetDisplayName("Hi");
    m->slotDisplayKeyName(0);
    QCOMPARE(m_sent, shows("Hi  "));
    m_sent.clear();
    m->slotOpenParamDisplay();
    m->slotDisplayParam(0, 3);
    QVERIFY(m_sent.isEmpty());
    m->slotPresetChangeDisplayPresetName();
    QCOMPARE(m_sent, shows("Hi  "));
}

void tst_AlphaNumManager::immedParamOpensAtOnce()
{
    AlphaNumManager *m = makeManager(5, "Immed Param");
    m->slotDisplayParam(0, 1);
    QVERIFY(m_sent.isEmpty());
    m->slotDisplayKeyName(5);
    QVERIFY(m_sent.isEmpty());    // shows nothing itself
    QVERIFY(m->isParamDisplayOpen());
    m->slotDisplayParam(3, 1);
    QCOMPARE(m_sent, shows("   1"));
}

void tst_AlphaNumManager::anotherKeyClosesTheParameterDisplay()
{
    AlphaNumManager *m = makeManager(2, "Immed Param");
    m->slotDisplayKeyName(2);
    QVERIFY(m->isParamDisplayOpen());
    m->slotDisplayKeyName(3);
    QVERIFY(!m->isParamDisplayOpen());
    m->slotDisplayParam(0, 9);
    QVERIFY(m_sent.isEmpty());
}

void tst_AlphaNumManager::modeWithoutAName()
{
    // A display mode that is not in the list reaches the manager as an empty text.
    AlphaNumManager *m = makeManager(0, QString());
    m->slotDisplayKeyName(0);
    m->slotOpenParamDisplay();
    m->slotDisplayParam(0, 9);
    m->slotKeyOff(0);
    m_clock->advance(2000);
    QVERIFY(m_sent.isEmpty());
}

void tst_AlphaNumManager::longAndWideTexts()
{
    AlphaNumManager *m = makeManager(0, "Always");
    m->slotFormatAndOutputString("ABCDEF");
    QCOMPARE(m_sent, shows("ABCDEF"));   // controllers 54 and 55 follow
    m_sent.clear();
    // A character above 127 goes out as its low byte; the MIDI manager refuses it.
    m->slotFormatAndOutputString(QString::fromUtf8("\xc3\xa9"));
    QCOMPARE(m_sent, QStringList({"b0 32 e9", "b0 33 20", "b0 34 20", "b0 35 20"}));
    m_sent.clear();
    // Beyond 255 the low byte would be another character (U+0141 would show as "A", U+017A as
    // "z"): such characters are not sent; their neighbours keep their places.
    m->slotFormatAndOutputString(QString::fromUtf8("\xc5\x81" "d" "\xc5\xba" "\xe2\x82\xac"));
    QCOMPARE(m_sent, QStringList({"b0 33 64"}));
    m_sent.clear();
    // A very long text stops at the last controller number instead of wrapping around to 0.
    m->slotFormatAndOutputString(QString(300, QLatin1Char('x')));
    QCOMPARE(m_sent.size(), 78);
    QCOMPARE(m_sent.last(), QStringLiteral("b0 7f 78"));
}

void tst_AlphaNumManager::navPadManager()
{
    AlphaNumManager *m = makeManager(99, "Immed Param");
    m->slotDisplayKeyName(99);
    QVERIFY(m->isParamDisplayOpen());
    // Any key's release closes the nav pad's parameter display.
    m->slotCloseParamDisplay();
    QVERIFY(!m->isParamDisplayOpen());
    m->slotKeyOffTimeout();
    m_clock->advance(250);
    QCOMPARE(m_sent, shows("KEY99"));
    m->slotDrainFIFO();   // nothing fills the packet list; emptying it is harmless
}

QTEST_GUILESS_MAIN(tst_AlphaNumManager)
#include "tst_alphanummanager.moc"
