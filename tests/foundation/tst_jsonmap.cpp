// A file's JSON object as the editors' map and back: the same keys, values and value types as Qt's
// own conversions give, so that files read and written through it keep their bytes.
#include "foundation/jsonmap.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Equal values of equal types, all the way down (QVariant's own == takes 1 and 1.0 as equal).
bool same(const QVariant &a, const QVariant &b, QString *where, const QString &path)
{
    // Once the types agree, the branches below need to look at the type of a alone.
    if (a.typeId() != b.typeId()) {
        *where =
            QStringLiteral("%1: type %2 against %3")
                .arg(path, QString::fromLatin1(a.typeName()), QString::fromLatin1(b.typeName()));
        return false;
    }
    if (a.typeId() == QMetaType::QVariantMap) {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        // QVariantMap keeps its keys sorted, so the order of insertion plays no part. With equal
        // keys, y.value() below always finds an entry and never falls back to an invalid QVariant.
        if (x.keys() != y.keys()) {
            *where = path + QStringLiteral(": keys differ");
            return false;
        }
        for (auto it = x.cbegin(); it != x.cend(); ++it) {
            // The path grows with each level, so a wrong 4 in the "arrays" row is reported at
            // /a[3][1]/four. The innermost call writes the message, and the callers pass its false
            // on untouched.
            if (!same(it.value(), y.value(it.key()), where, path + QLatin1Char('/') + it.key()))
                return false;
        }
        return true;
    }
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size()) {
            *where = path + QStringLiteral(": lengths differ");
            return false;
        }
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!same(x.at(i), y.at(i), where,
                      path + QLatin1Char('[') + QString::number(i) + QLatin1Char(']')))
                return false;
        }
        return true;
    }
    if (a.typeId() == QMetaType::Double) {
        // -0 and 0 compare equal as numbers; their bytes tell them apart, NaN never occurs here.
        const double x = a.toDouble();
        const double y = b.toDouble();
        // The message takes the path last, because with chained arg() calls a key holding "%1"
        // would otherwise be filled in as a place marker.
        if (x != y || std::signbit(x) != std::signbit(y)) {
            *where = QStringLiteral("%3: %1 against %2").arg(x).arg(y).arg(path);
            return false;
        }
        return true;
    }
    // What is left has no children: strings, bools, integers and null. With the types already
    // equal, QVariant's own comparison is exact enough.
    if (a != b) {
        *where = QStringLiteral("%1: %2 against %3").arg(path, a.toString(), b.toString());
        return false;
    }
    return true;
}

// QJsonObject orders its keys itself, so two objects with the same content give the same bytes
// however they were filled.
QByteArray written(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace

class tst_JsonMap : public QObject
{
    Q_OBJECT

private slots:
    void asQtReadsAndWritesIt_data();
    void asQtReadsAndWritesIt();
    void mapsNotReadFromAFile();
};

void tst_JsonMap::asQtReadsAndWritesIt_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("empty") << QByteArray("{}");
    QTest::newRow("a preset file's shape") << QByteArray(
        R"({"Preset_0": {"Display_Name": "Verse", "Key_1_Source": "sourceNote", "Key_1_Note_Num": 60,
                          "Key_1_Gain": 1.5, "Key_1_Latch": true},
                          "Preset_1": {}, "Sensitivity": 0.75, "Backlight": false, "Current_Slot": 3})");
    // 9007199254740993 is 2^53 + 1, which a double rounds to 9007199254740992, so a detour through
    // double would show. 92233720368547758070 does not fit in 64 bits and can only be kept as a
    // double. 5e-324 is the smallest positive double.
    QTest::newRow("numbers") << QByteArray(
        R"({"int": 7, "negative": -12, "zero": 0, "minus zero": -0, "real": 0.1,
                                               "whole real": 2.0, "huge": 1e300, "past 2^53": 9007199254740993,
                                               "past 2^63": 92233720368547758070, "tiny": 5e-324})");
    QTest::newRow("strings") << QByteArray(
        R"({"quote\"d": "a\"b\\c\n\t\u0001", "": "", "uml\u00e4ut": "\u20ac \ud83c\udfb9",
                                               "number text": "12"})");
    QTest::newRow("null and bools") << QByteArray(R"({"n": null, "t": true, "f": false})");
    QTest::newRow("arrays") << QByteArray(
        R"({"a": [1, "two", null, [3, {"four": 4}], {"five": [5.5]}], "empty": []})");
    QTest::newRow("deep objects") << QByteArray(
        R"({"a": {"b": {"c": {"d": {"e": [ {"f": {}} ]}}}}, "z": {"y": 1}})");
    // Sorted by code unit, the inner keys come out as 10, 9, Z, _, a, z.
    QTest::newRow("keys out of order")
        << QByteArray(R"({"b": 1, "a": {"z": 1, "Z": 2, "a": 3, "_": 4, "10": 5, "9": 6}})");
    // QJsonObject holds a key once, so the parser has settled which value stays before JsonMap
    // sees the object.
    QTest::newRow("a key twice") << QByteArray(R"({"k": 1, "k": {"x": 2}, "j": {"x": 1, "x": 3}})");
}

void tst_JsonMap::asQtReadsAndWritesIt()
{
    QFETCH(QByteArray, json);
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
    // A text that fails to parse gives an empty object, on which both conversions agree, so
    // without this check a broken row would pass.
    QCOMPARE(error.error, QJsonParseError::NoError);

    const QVariantMap ours = JsonMap::toMap(object);
    const QVariantMap qts = object.toVariantMap();
    QString where;
    QVERIFY2(same(ours, qts, &where, QString()), qPrintable(where));

    // The expected bytes come from Qt's round trip and not from the row's text, whose spacing and
    // key order differ. Both maps must lead to them, ours and Qt's own.
    const QByteArray expected = written(QJsonObject::fromVariantMap(qts));
    QCOMPARE(written(JsonMap::toObject(ours)), expected);
    QCOMPARE(written(JsonMap::toObject(qts)), expected);
}

// Values a window or a default puts in the map, not read from any file.
void tst_JsonMap::mapsNotReadFromAFile()
{
    QVariantMap inner;
    inner.insert(QStringLiteral("int"), 5);
    // This is above 2147483647, the largest int, and the next value is below the smallest, so a
    // conversion through int would change both.
    inner.insert(QStringLiteral("uint"), 4000000000u);
    inner.insert(QStringLiteral("long"), Q_INT64_C(-5000000000));
    // Widened to double, 0.1f is about 0.10000000149, and the written number has to show that as
    // Qt's does.
    inner.insert(QStringLiteral("float"), 0.1f);
    inner.insert(QStringLiteral("double"), 2.0);
    inner.insert(QStringLiteral("bool"), true);
    inner.insert(QStringLiteral("string"), QStringLiteral("None"));
    inner.insert(QStringLiteral("string list"),
                 QStringList{QStringLiteral("a"), QStringLiteral("b")});
    inner.insert(QStringLiteral("invalid"), QVariant());
    inner.insert(QStringLiteral("bytes"), QByteArray("raw"));
    inner.insert(QStringLiteral("list of maps"),
                 QVariantList{QVariantMap{{QStringLiteral("x"), 1}}, 2.5});
    inner.insert(QStringLiteral("hash"), QVariantHash{{QStringLiteral("h"), QStringLiteral("v")}});
    QVariantMap map;
    map.insert(QStringLiteral("Preset_0"), inner);
    // The same values once more, one level deeper, so the nested conversion is held to the same
    // result.
    map.insert(QStringLiteral("Preset_1"), QVariantMap{{QStringLiteral("nested"), inner}});
    map.insert(QStringLiteral("Sensitivity"), 0.5);

    QCOMPARE(written(JsonMap::toObject(map)), written(QJsonObject::fromVariantMap(map)));
    const QJsonObject object = JsonMap::toObject(map);
    QString where;
    // The way back is compared with Qt's reading of the object, not with the map put in: types
    // such as QStringList, QByteArray and QVariantHash do not survive JSON.
    QVERIFY2(same(JsonMap::toMap(object), object.toVariantMap(), &where, QString()),
             qPrintable(where));
}

QTEST_GUILESS_MAIN(tst_JsonMap)
#include "tst_jsonmap.moc"
