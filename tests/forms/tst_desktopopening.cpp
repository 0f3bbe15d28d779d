// What the message dialog says when the system cannot open a folder or an address: the path or
// address whole, on lines broken after a "/".
#include "forms/desktopopening.h"

#include <QtTest>

class tst_DesktopOpening : public QObject
{
    Q_OBJECT

private slots:
    void brokenAtSlashes_data();
    void brokenAtSlashes();
    void cannotOpen();
};

// The length is the most characters a line may hold, counting the "/" that ends it. Lines are
// filled with as many whole pieces as fit.
void tst_DesktopOpening::brokenAtSlashes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("lines");
    QTest::newRow("short stays") << "/root/.local" << 44 << "/root/.local";
    QTest::newRow("exactly the length") << "/abcd/efgh" << 10 << "/abcd/efgh";
    // Eleven characters against a limit of 10, so the text breaks after the last "/" that still
    // fits.
    QTest::newRow("one over") << "/abcd/efghi" << 10 << "/abcd/\nefghi";
    QTest::newRow("data folder")
        << "/root/.local/share/Orvanta Instruments/Trevalon Advanced Editor" << 44
        << "/root/.local/share/Orvanta Instruments/\nTrevalon Advanced Editor";
    // The first line has 36 characters; "products/" would make it 45, one over 44. The second has
    // 26, and the file name's 24 would make it 50.
    QTest::newRow("address")
        << "https://orvanta-instruments.example/products/trevalon/Manuals/Trevalon_Manual_v3.0.pdf"
        << 44
        << "https://orvanta-instruments.example/\nproducts/trevalon/Manuals/\nTrevalon_Manual_v3.0.pdf";
    // A piece longer than a line stays whole on a line of its own.
    QTest::newRow("long piece") << "/a/0123456789abcdef/b" << 8 << "/a/\n0123456789abcdef/\nb";
    QTest::newRow("no slash") << "0123456789abcdef" << 8 << "0123456789abcdef";
    QTest::newRow("empty") << "" << 8 << "";
}

void tst_DesktopOpening::brokenAtSlashes()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(QString, lines);
    const QString broken = DesktopOpening::brokenAtSlashes(text, length);
    QCOMPARE(broken, lines);
    // Breaks are only ever added: with them taken out, the text must come back unchanged, with no
    // "/" or space lost.
    QCOMPARE(QString(broken).remove(QLatin1Char('\n')), text);
}

void tst_DesktopOpening::cannotOpen()
{
    // The path's first line is exactly 44 characters long, so a smaller limit inside cannotOpen
    // would break it earlier and fail here.
    QCOMPARE(
        DesktopOpening::cannotOpen(
            QStringLiteral("the preset folder"),
            QStringLiteral("/home/user/.local/share/Orvanta Instruments/Trevalon Advanced Editor")),
        QStringLiteral("The system could not open the preset folder:\n/home/user/.local/share/"
                       "Orvanta Instruments/\nTrevalon Advanced Editor"));
}

QTEST_GUILESS_MAIN(tst_DesktopOpening)
#include "tst_desktopopening.moc"
