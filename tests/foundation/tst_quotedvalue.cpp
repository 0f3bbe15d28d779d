// A value from a user's file as notices and log lines quote it: short, on one line, marked where
// it was cut.
#include "foundation/quotedvalue.h"

#include <QVariantList>
#include <QVariantMap>
#include <QtTest>

class tst_QuotedValue : public QObject
{
    Q_OBJECT

private slots:
    void quoted_data();
    void quoted();
    void hugeTextsStayShortAndOnOneLine();
    void shortenedLeavesQuotesToTheMessage_data();
    void shortenedLeavesQuotesToTheMessage();
};

void tst_QuotedValue::quoted_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");

    // Exactly the number of characters shown whole; the rows below add to it or stay just under it
    // to test the edge.
    const QString forty(40, QLatin1Char('a'));
    QTest::newRow("text") << QVariant(QStringLiteral("on")) << QStringLiteral("\"on\"");
    QTest::newRow("empty text") << QVariant(QString()) << QStringLiteral("\"\"");
    QTest::newRow("40 characters, whole")
        << QVariant(forty) << QLatin1Char('"') + forty + QLatin1Char('"');
    // The closing quote stands before the ellipsis, so the mark can't be read as part of the
    // value. The count is that of the whole text, not of what is left out.
    QTest::newRow("41 characters, cut")
        << QVariant(forty + QLatin1Char('b'))
        << QLatin1Char('"') + forty + QStringLiteral("\"\u2026 (41 characters)");
    QTest::newRow("line breaks and tabs")
        << QVariant(QStringLiteral("a\nb\r\nc\td")) << QStringLiteral("\"a\\nb\\r\\nc\\td\"");
    QTest::newRow("other controls and line separators")
        << QVariant(QStringLiteral("a\x1b[2Jb\u2028c\u0085d"))
        << QStringLiteral("\"a\\u001b[2Jb\\u2028c\\u0085d\"");
    // Cut as the reader counts characters: an accented letter or a pair of surrogates is one.
    QTest::newRow("accents and surrogates count once")
        << QVariant(QString(39, QLatin1Char('x')) + QStringLiteral("e\u0301\U0001F3B9z"))
        << QLatin1Char('"') + QString(39, QLatin1Char('x'))
               + QStringLiteral("e\u0301\"\u2026 (42 characters)");
    // 39 letters and one pair make 40 characters but 41 UTF-16 units; a cut after 40 units would
    // leave half a pair.
    QTest::newRow("a pair of surrogates is not split")
        << QVariant(QString(39, QLatin1Char('x')) + QStringLiteral("\U0001F3B9\U0001F3B9"))
        << QLatin1Char('"') + QString(39, QLatin1Char('x'))
               + QStringLiteral("\U0001F3B9\"\u2026 (41 characters)");
    // What is shown keeps within 80 UTF-16 units, escapes included: characters of many units
    // end it before the 40th, and one character longer than that alone is cut between its code
    // points, its length then told in code points.
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA"); // one character, four units
    // Twenty flags of four units fill the 80 units exactly, long before the 40th character.
    QTest::newRow("characters of four units: twenty of thirty")
        << QVariant(flag.repeated(30))
        << QLatin1Char('"') + flag.repeated(20) + QStringLiteral("\"\u2026 (30 characters)");
    // Each escape takes six units: thirteen make 78, and a fourteenth would reach 84. An escape is
    // not cut in the middle.
    QTest::newRow("controls shown as escapes: thirteen of forty")
        << QVariant(QString(40, QChar(0x1b)))
        << QLatin1Char('"') + QStringLiteral("\\u001b").repeated(13)
               + QStringLiteral("\"\u2026 (40 characters)");
    // The letter and 79 accents make 80 units. The whole is a single character, so the length is
    // told as 1 + 100,000 code points.
    QTest::newRow("one letter with 100,000 accents")
        << QVariant(QLatin1Char('e') + QString(100000, QChar(0x301)))
        << QStringLiteral("\"e") + QString(79, QChar(0x301))
               + QStringLiteral("\"\u2026 (100001 code points)");
    // 30 + 1 + 49 units make 80, and the whole text has 30 + 1 + 100 = 131 code points.
    QTest::newRow("a long character after others fills the rest")
        << QVariant(QString(30, QLatin1Char('x')) + QLatin1Char('a') + QString(100, QChar(0x301)))
        << QLatin1Char('"') + QString(30, QLatin1Char('x')) + QLatin1Char('a')
               + QString(49, QChar(0x301)) + QStringLiteral("\"\u2026 (131 code points)");
    // One unit for the x, two for the symbol and 38 pairs make 79; another pair would reach 81, so
    // one unit stays unused.
    QTest::newRow("a character of surrogate pairs longer than what is shown")
        << QVariant(QStringLiteral("x") + QStringLiteral("\U0001F3B9")
                    + QStringLiteral("\U000E0101").repeated(50))
        << QStringLiteral("\"x\U0001F3B9") + QStringLiteral("\U000E0101").repeated(38)
               + QStringLiteral("\"\u2026 (52 code points)");
    // Too large for 32 bits, and written out in digits rather than with an exponent.
    QTest::newRow("whole number") << QVariant(qlonglong(5000000000))
                                  << QStringLiteral("5000000000");
    QTest::newRow("fraction") << QVariant(0.29) << QStringLiteral("0.29");
    QTest::newRow("true") << QVariant(true) << QStringLiteral("true");
    QTest::newRow("null") << QVariant::fromValue(nullptr) << QStringLiteral("null");
    // A QVariant without a value reads like a JSON null, whereas the null QString in the second
    // row is still text and shows as empty quotes.
    QTest::newRow("nothing") << QVariant() << QStringLiteral("null");
    QTest::newRow("short list") << QVariant(QVariantList{1, QStringLiteral("a")})
                                << QStringLiteral("[1,\"a\"]");
    // Thirty digits, 29 commas and two brackets are 61 characters; the first 40 end after the
    // twentieth 7. A cut list gets no closing bracket and no quotes.
    QTest::newRow("long list") << QVariant(QVariantList(
        30, 7)) << QStringLiteral("[7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7\u2026 (61 characters)");
    // The JSON form has already escaped the line break, and it must not be escaped a second time.
    QTest::newRow("object with a line break")
        << QVariant(QVariantMap{{QStringLiteral("k"), QStringLiteral("x\ny")}})
        << QStringLiteral("{\"k\":\"x\\ny\"}");
}

void tst_QuotedValue::quoted()
{
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    QCOMPARE(QuotedValue::of(value), shown);
    // Text can also be passed as a plain QString, and both ways must give the same result.
    if (value.typeId() == QMetaType::QString)
        QCOMPARE(QuotedValue::of(value.toString()), shown);
}

void tst_QuotedValue::hugeTextsStayShortAndOnOneLine()
{
    // 100 KB of lines, as a file may hold in any text value.
    QString text;
    while (text.size() < 100 * 1024)
        text += QStringLiteral("a line of a text of no end\n");
    const QString shown = QuotedValue::of(text);
    // A line has 27 characters with its break, so 13 of the second line still fit. The break
    // counts as one character though it is shown as two.
    QCOMPARE(shown,
             QStringLiteral("\"a line of a text of no end\\na line of a t\"\u2026 (%1 characters)")
                 .arg(text.size()));
    QVERIFY(!shown.contains(QLatin1Char('\n')));
    // Each of the 20,000 entries holds line breaks itself; the bound of 100 leaves room for the
    // ellipsis and the length after the cut.
    const QString list = QuotedValue::of(QVariant(QVariantList(20000, text.left(100))));
    QVERIFY2(list.size() < 100 && !list.contains(QLatin1Char('\n')), qPrintable(list));
}

// For a message that quotes the value itself: cut and on one line the same, without the quotes
// and the length.
void tst_QuotedValue::shortenedLeavesQuotesToTheMessage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString forty(40, QLatin1Char('a'));
    QTest::newRow("short") << QStringLiteral("First") << QStringLiteral("First");
    QTest::newRow("40 characters, whole") << forty << forty;
    QTest::newRow("41 characters, cut") << forty + QLatin1Char('b') << forty + QChar(0x2026);
    // Five lines of seven characters and five more characters make 40; with the five escaped
    // breaks that is 45 units, well within the 80.
    QTest::newRow("lines of 100 KB")
        << QStringLiteral("a name\n").repeated(15000)
        << QStringLiteral("a name\\n").repeated(5) + QStringLiteral("a nam") + QChar(0x2026);
    // The limit of 80 units holds here too: the letter and 79 accents, then the ellipsis.
    QTest::newRow("one letter with 100,000 accents")
        << QLatin1Char('e') + QString(100000, QChar(0x301))
        << QLatin1Char('e') + QString(79, QChar(0x301)) + QChar(0x2026);
}

void tst_QuotedValue::shortenedLeavesQuotesToTheMessage()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(QuotedValue::shortened(text), shown);
}

QTEST_GUILESS_MAIN(tst_QuotedValue)
#include "tst_quotedvalue.moc"
