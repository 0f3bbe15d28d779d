// The setlist: its window, its files in both modes, what bad files do, the enable boxes, stepping
// and the active names.
#include "settings/setlist.h"
#include "tests/library/libraryfixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/metamethods.h"
#include "tests/support/scratchmount.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Menu item 0 carries this text once a setlist is populated, and an unused position is stored in
// the file as the same text, so one constant serves for both menus and file contents.
const QString empty = QStringLiteral("[EMPTY]");

// The main window's preset selector in a mode: one item per preset name.
std::unique_ptr<QComboBox> selectorOf(const QStringList &names)
{
    // The test owns the selector and hands out only its raw pointer. Item i of this selector
    // becomes item i + 1 in a setlist menu, because "[EMPTY]" takes index 0 there; the menu
    // indexes used in the tests below are shifted by that one.
    auto selector = std::make_unique<QComboBox>();
    selector->addItems(names);
    return selector;
}

// Ten names in the order of the built-in presets; only the eighth differs between the modes.
// builtInSetlistsNameDefaultPresets compares this list with the preset files built into the
// program, so a change to those files has to be made here too.
QStringList defaultPresetNames(bool hosted)
{
    return {"Program Change", "Toggles", "Notes", "Pressure", "Ableton Live Control", "MMC - DAW Transport",
            "Logic Transport Demo", hosted ? "Mainstage Tutorial Video" : "Mainstage Tutorial", "CVDual", "NoteSplit"};
}

// What the main window does with the setlist at a mode switch and at every refill of its
// preset selector.
void switchMode(Setlist &setlist, QComboBox *selector, const QString &mode)
{
    // The order matters. The path changes only in slotUpdateJSONPath, which takes it from the mode
    // set before; the read then uses that path. Populating fills the menus and leaves them at
    // index 0, and only the refresh selects the names that were read and writes the file back.
    setlist.slotSetMode(editorModeFromText(mode));
    setlist.slotUpdateJSONPath();
    setlist.slotReadSetlist();
    setlist.slotPopulateSetlistMenus(selector);
    setlist.slotRefreshSetlistMenus(selector);
}

QStringList menuTexts(const Setlist &setlist)
{
    QStringList texts;
    for (const QComboBox *menu : setlist.menus())
        texts << menu->currentText();
    return texts;
}

// Read together with inUse() below: after a switch the tests compare the two lists, which states
// the rule that a box is checked exactly where its menu is away from index 0.
QList<bool> boxStates(const Setlist &setlist)
{
    QList<bool> states;
    for (const QCheckBox *box : setlist.enableBoxes())
        states << box->isChecked();
    return states;
}

// Use is judged by the menu index and not by the text, so a preset called "My [EMPTY] Song" counts
// as used here. Stepping judges by the text instead, as the stepping test shows.
QList<bool> inUse(const Setlist &setlist)
{
    QList<bool> used;
    for (const QComboBox *menu : setlist.menus())
        used << (menu->currentIndex() != 0);
    return used;
}

// Sixteen texts: the given ones first, "[EMPTY]" after them.
QStringList sixteen(const QStringList &first)
{
    // A list that already has sixteen or more texts comes back unchanged. With one name,
    // sixteen({"Verse"}) gives "Verse" followed by fifteen "[EMPTY]".
    QStringList texts = first;
    while (texts.size() < 16)
        texts << empty;
    return texts;
}

// Keys are plain decimal numbers without padding, "0" to "15" for a full setlist. The map sorts
// them as text, so "10" comes before "2", which is also the order the written file shows.
QVariantMap mapOf(const QStringList &texts)
{
    QVariantMap map;
    for (int i = 0; i < texts.size(); ++i)
        map.insert(QString::number(i), texts.at(i));
    return map;
}

// Starts the standalone setlist with every position empty.
void emptyStandaloneFile(const TestHome &home)
{
    // An object without keys leaves each position without a name, and the next refresh turns that
    // into sixteen "[EMPTY]" entries. The check inside this helper leaves only the helper when it
    // fails; the calling test goes on, although the failure is recorded.
    QVERIFY(writeFileBytes(home.dataFolder() + QStringLiteral("/setlist.json"), "{}"));
}

QStringList filesIn(const QString &folder)
{
    // Folders and system entries are included, so that a leftover folder or a link that leads
    // nowhere shows up in a comparison, not only plain files. Names come back sorted, which lets
    // the tests compare against a literal list. Names that begin with a dot are not listed.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared and takes the rows for a
// test from the slot of the same name ending in _data. The tests create a TestHome before their
// Setlist, because constructing a Setlist already puts files into the data folder; with the order
// turned round, those files would not land in the test's own home.
class tst_Setlist : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls a public static initMain before it creates the application object, so the
    // process is in its own namespace before any test code or Qt application exists. The tests
    // that mount small or read-only disks build on this step.
    static void initMain() { ScratchMount::enterOwnNamespace(); }

private slots:
    void initTestCase();
    void windowAndInterface();
    void constructionPreparesBothFiles();
    void builtInSetlistStandsInWhereNoFileCanBe();
    void pathFollowsMode_data();
    void pathFollowsMode();
    void goldenFile();
    void builtInSetlistsNameDefaultPresets_data();
    void builtInSetlistsNameDefaultPresets();
    void badFiles_data();
    void badFiles();
    void fileThatCannotBeOpenedKeepsMapAndFile_data();
    void fileThatCannotBeOpenedKeepsMapAndFile();
    void folderInTheFilesPlaceKeepsItsPermissions();
    void failedWriteKeepsOldBytes_data();
    void failedWriteKeepsOldBytes();
    void unreadableFileWithoutRoomForItsCopyIsLeftAlone();
    void readOnlyFileIsShownAndToldOnce_data();
    void readOnlyFileIsShownAndToldOnce();
    void failedSavesAreToldOncePerCause();
    void staleTemporariesGoAtStart();
    void enableBoxesFollowMenusAndClicks();
    void stepping_data();
    void stepping();
    void stepWhileEverythingIsEmptyResetsPosition();
    void activePresetNames();
    void showPlacesWindow_data();
    void showPlacesWindow();
};

void tst_Setlist::initTestCase()
{
    // QSignalSpy stores signal arguments by their registered meta type. The spy in goldenFile
    // reads the menu pointers of signalFixDropDownWidth back with value<QComboBox *>(), which
    // needs this type to be known.
    qRegisterMetaType<QComboBox *>();
}

void tst_Setlist::windowAndInterface()
{
    TestHome home;
    QWidget mainWindow;
    Setlist setlist(&mainWindow);
    QWidget *window = setlist.setlistWindow();
    // The window is a child of the setlist for ownership and still a top-level window, because the
    // Qt::Window flag is set. The setlist widget itself stays hidden; only the child is ever shown
    // to the user.
    QCOMPARE(window->parentWidget(), &setlist);
    QVERIFY(window->isWindow());
    QVERIFY(window->isHidden());
    QVERIFY(setlist.isHidden());
    // Only the three named flags are compared. Further flags on the window would not make this
    // fail.
    QCOMPARE(window->windowFlags() & (Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
             Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    QCOMPARE(window->objectName(), QStringLiteral("setlistForm"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Setlist"));
    // The height is fixed at 448, since minimum and maximum agree on it, while the width may vary
    // between 240 and 244. The window starts at the largest width.
    QCOMPARE(window->size(), QSize(244, 448));
    QCOMPARE(window->minimumSize(), QSize(240, 448));
    QCOMPARE(window->maximumSize(), QSize(244, 448));
    QVERIFY(window->styleSheet().contains(QLatin1String("url(:/resources/setlist_combobox_menu_arrows.svg)")));
    auto *title = window->findChild<QLabel *>(QStringLiteral("titlelabel"));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("SETLIST"));
    QCOMPARE(title->geometry(), QRect(10, 6, 223, 25));
    QCOMPARE(title->font().weight(), QFont::Bold);

    QCOMPARE(setlist.enableBoxes().size(), 16);
    QCOMPARE(setlist.menus().size(), 16);
    for (int n = 1; n <= 16; ++n) {
        QCheckBox *box = setlist.enableBoxes().at(n - 1);
        QComboBox *menu = setlist.menus().at(n - 1);
        QCOMPARE(box->objectName(), QStringLiteral("enable%1").arg(n));
        QCOMPARE(menu->objectName(), QStringLiteral("setlistmenu%1").arg(n));
        // Rows are 25 apart and 22 high, which leaves 3 between them. The last row, n = 16, starts
        // at 38 + 25 * 15 = 413 and ends at 435, inside the window height of 448; a menu ends at
        // 37 + 195 = 232 of 244.
        QCOMPARE(box->geometry(), QRect(10, 38 + 25 * (n - 1), 22, 22));
        QCOMPARE(menu->geometry(), QRect(37, 38 + 25 * (n - 1), 195, 22));
        QVERIFY(box->text().isEmpty());
        QVERIFY(!menu->isEditable());
        QVERIFY(!box->isChecked());
        QVERIFY(box->styleSheet().contains(QStringLiteral("url(:/resources/setlistWindow_enable%1_on.svg)").arg(n)));
        QVERIFY(box->styleSheet().contains(QStringLiteral("url(:/resources/setlistWindow_enable%1_off.svg)").arg(n)));
        // Every image the window names is built in.
        QVERIFY(QFile::exists(QStringLiteral(":/resources/setlistWindow_enable%1_on.svg").arg(n)));
        QVERIFY(QFile::exists(QStringLiteral(":/resources/setlistWindow_enable%1_off.svg").arg(n)));
    }
    QVERIFY(QFile::exists(QStringLiteral(":/resources/setlist_combobox_menu_arrows.svg")));
    // Before the first population the menus hold 22 placeholder items. Population replaces them
    // with "[EMPTY]" and the selector's names, so this count and text hold only for a setlist that
    // was just built.
    QCOMPARE(setlist.menus().first()->count(), 22);
    QCOMPARE(setlist.menus().last()->itemText(0), QStringLiteral("PRESET_NAME_HERE"));
    // Construction chooses no mode and therefore no path. A position of -1 means that no step has
    // reached an entry yet.
    QCOMPARE(setlist.mode(), EditorMode::Unset);
    QVERIFY(setlist.path().isEmpty());
    QCOMPARE(setlist.position(), -1);
    QVERIFY(!setlist.populating());

    // The names the main window connects by.
    QCOMPARE(ownMethods(Setlist::staticMetaObject),
             (QStringList{"signal signalRecallPresetFromSetlist(QString)", "signal signalFixDropDownWidth(QComboBox*)",
                          "slotMenuChanged(int)", "slotCheckBoxClicked()", "slotInitComponents()", "slotShowSetlist()",
                          "slotPopulateSetlistMenus(QComboBox*)", "slotCompileSetlist()",
                          "slotRefreshSetlistMenus(QComboBox*)", "slotSetMode(EditorMode)", "slotUpdateJSONPath()",
                          "slotReadSetlist()", "slotWriteSetlist()", "slotChangePreset(bool)"}));
}

void tst_Setlist::constructionPreparesBothFiles()
{
    TestHome home;
    // The folder must be missing at first, or the checks below could not show that construction
    // creates it along with both files.
    QVERIFY(!QFile::exists(home.dataFolder()));
    const QString hosted = home.dataFolder() + QStringLiteral("/hosted_setlist.json");
    const QString standalone = home.dataFolder() + QStringLiteral("/setlist.json");
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    // QFile::permissions() also reports the rights of the current user in separate flags. Masking
    // with the owner, group and other bits takes those out, as otherwise the comparison with
    // ownerOnly would fail even for the right file mode.
    const QFile::Permissions ownerBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    {
        Setlist setlist;
        QCOMPARE(readFileBytes(hosted), readFileBytes(QStringLiteral(":/presets/hosted_setlist.json")));
        QCOMPARE(readFileBytes(standalone), readFileBytes(QStringLiteral(":/presets/setlist.json")));
        QCOMPARE(QFile::permissions(hosted) & ownerBits, ownerOnly);
        QCOMPARE(QFile::permissions(standalone) & ownerBits, ownerOnly);
    }
    // The user's files are theirs: never replaced, but made read/write for their owner.
    QVERIFY(writeFileBytes(standalone, "{\"0\": \"Mine\"}"));
    // The file becomes read-only for owner, group and others. The next construction has to add the
    // owner's write bit and take the others' read bits away, and both are visible in the one
    // comparison with ownerOnly.
    QVERIFY(QFile::setPermissions(standalone, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    Setlist again;
    QCOMPARE(readFileBytes(standalone), QByteArray("{\"0\": \"Mine\"}"));
    QCOMPARE(QFile::permissions(standalone) & ownerBits, ownerOnly);
    // Construction prepares files but does not read them: the map stays empty until
    // slotReadSetlist runs, although the file holds an entry for position 0.
    QVERIFY(again.setlistMap().isEmpty());
}

void tst_Setlist::builtInSetlistStandsInWhereNoFileCanBe()
{
    TestHome home;
    // The data folder's place is taken by a file: no folder, so no file can be put there.
    QVERIFY(home.blockDataFolder());
    // A snapshot of what lies below the home folder. Comparing it again at the end shows that
    // neither construction, nor the two mode switches, nor the menu choice left anything on the
    // disk.
    const QMap<QString, QByteArray> before = filesBelow(home.path());
    Setlist setlist;
    QStringList told;
    setlist.setNoticeTeller([&told](const QString &, const QString &text) { told << text; });
    QVERIFY(setlist.dataFolderProblem().contains(QDir::toNativeSeparators(home.dataFolder())));
    QVERIFY(setlist.dataFolderProblem().contains(QStringLiteral("Not a directory")));

    // Each mode shows its built-in setlist; a choice is kept in memory only, without a word.
    auto selector = selectorOf(defaultPresetNames(false));
    auto hostedSelector = selectorOf(defaultPresetNames(true));
    switchMode(setlist, hostedSelector.get(), QStringLiteral("hosted"));
    QCOMPARE(QJsonObject::fromVariantMap(setlist.setlistMap()),
             QJsonObject::fromVariantMap(readJsonObjectFile(QStringLiteral(":/presets/hosted_setlist.json"))));
    switchMode(setlist, selector.get(), QStringLiteral("standalone"));
    QCOMPARE(QJsonObject::fromVariantMap(setlist.setlistMap()),
             QJsonObject::fromVariantMap(readJsonObjectFile(QStringLiteral(":/presets/setlist.json"))));
    // Menu index 2 is selector item 1, "Toggles", as "[EMPTY]" sits at index 0. Position 5 held
    // "MMC - DAW Transport" from the built-in setlist, so the map value really has to change.
    setlist.menus().at(5)->setCurrentIndex(2);
    QCOMPARE(setlist.setlistMap().value(QStringLiteral("5")), QVariant(selector->itemText(1)));
    // The folder's problem is available from dataFolderProblem(), and the setlist does not repeat
    // it through the notice teller for each save that cannot happen.
    QCOMPARE(told, QStringList());
    QCOMPARE(filesBelow(home.path()), before);
}

void tst_Setlist::pathFollowsMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("file");
    // Only the exact text "hosted" leads to the hosted file. "Hosted" with a capital letter and an
    // empty text both end at the standalone file.
    QTest::newRow("hosted") << "hosted" << "/hosted_setlist.json";
    QTest::newRow("standalone") << "standalone" << "/setlist.json";
    QTest::newRow("capital H") << "Hosted" << "/setlist.json";
    QTest::newRow("empty") << "" << "/setlist.json";
}

void tst_Setlist::pathFollowsMode()
{
    QFETCH(QString, mode);
    QFETCH(QString, file);
    TestHome home;
    Setlist setlist;
    setlist.slotSetMode(editorModeFromText(mode));
    QCOMPARE(setlist.mode(), editorModeFromText(mode));
    // Setting the mode alone leaves the path as it was. A caller that skips slotUpdateJSONPath
    // would go on without the new mode's path.
    QVERIFY(setlist.path().isEmpty());
    setlist.slotUpdateJSONPath();
    QCOMPARE(setlist.path(), home.dataFolder() + file);
}

void tst_Setlist::goldenFile()
{
    TestHome home;
    Setlist setlist;
    const QString file = home.dataFolder() + QStringLiteral("/setlist.json");
    // The keys are out of order to show that the key decides the position and not the place in the
    // file. "Coda" is missing from the selector below, so position 3 has to end as "[EMPTY]". The
    // file is written after construction and replaces the built-in setlist put there.
    QVERIFY(writeFileBytes(file, "{\"0\":\"Verse\",\"2\":\"Chorus\",\"1\":\"Bridge \\\"live\\\"\",\"3\":\"Coda\"}"));
    auto selector = selectorOf({"Chorus", "Verse", "Bridge \"live\"", "Intro"});

    setlist.slotSetMode(EditorMode::Standalone);
    setlist.slotUpdateJSONPath();
    setlist.slotReadSetlist();
    const QByteArray before = readFileBytes(file);
    // The spy starts after the read, so the sixteen signals counted below come from the population
    // alone, one for each menu and in menu order.
    QSignalSpy widths(&setlist, &Setlist::signalFixDropDownWidth);
    setlist.slotPopulateSetlistMenus(selector.get());
    // A population fills the menus and writes nothing.
    QCOMPARE(widths.size(), 16);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(widths.at(i).first().value<QComboBox *>(), setlist.menus().at(i));
    for (const QComboBox *menu : setlist.menus()) {
        // Four selector names and "[EMPTY]" make five items. Selector item 2, the name with
        // quotation marks, is therefore menu item 3.
        QCOMPARE(menu->count(), 5);
        QCOMPARE(menu->itemText(0), empty);
        QCOMPARE(menu->itemText(3), QStringLiteral("Bridge \"live\""));
        // The map already names "Verse" for position 0, yet the menu stays at "[EMPTY]": applying
        // the names that were read is left to the refresh.
        QCOMPARE(menu->currentIndex(), 0);
    }
    QCOMPARE(boxStates(setlist), QList<bool>(16, false));
    QCOMPARE(readFileBytes(file), before);

    setlist.slotRefreshSetlistMenus(selector.get());
    // "Verse" is selector item 1, hence menu index 2.
    QCOMPARE(setlist.menus().at(0)->currentIndex(), 2);
    QCOMPARE(menuTexts(setlist), sixteen({"Verse", "Bridge \"live\"", "Chorus", empty}));
    QCOMPARE(boxStates(setlist), inUse(setlist));
    QVERIFY(!setlist.allEmpty());
    // The whole file is compared byte for byte: four blanks of indentation, a line end after the
    // closing brace, and keys sorted as text, which puts "10" to "15" between "1" and "2".
    // Quotation marks inside a name stay escaped.
    QCOMPARE(readFileBytes(file), QByteArray("{\n"
                                             "    \"0\": \"Verse\",\n"
                                             "    \"1\": \"Bridge \\\"live\\\"\",\n"
                                             "    \"10\": \"[EMPTY]\",\n"
                                             "    \"11\": \"[EMPTY]\",\n"
                                             "    \"12\": \"[EMPTY]\",\n"
                                             "    \"13\": \"[EMPTY]\",\n"
                                             "    \"14\": \"[EMPTY]\",\n"
                                             "    \"15\": \"[EMPTY]\",\n"
                                             "    \"2\": \"Chorus\",\n"
                                             "    \"3\": \"[EMPTY]\",\n"
                                             "    \"4\": \"[EMPTY]\",\n"
                                             "    \"5\": \"[EMPTY]\",\n"
                                             "    \"6\": \"[EMPTY]\",\n"
                                             "    \"7\": \"[EMPTY]\",\n"
                                             "    \"8\": \"[EMPTY]\",\n"
                                             "    \"9\": \"[EMPTY]\"\n"
                                             "}\n"));
    // The refresh brings the map in line with the menus too. "Coda" is gone from it, and the
    // twelve positions the file did not mention now have an entry of their own.
    QCOMPARE(setlist.setlistMap(), mapOf(sixteen({"Verse", "Bridge \"live\"", "Chorus"})));
    // Nothing else lands in the data folder.
    QCOMPARE(filesIn(home.dataFolder()), (QStringList{"hosted_setlist.json", "setlist.json"}));
}

void tst_Setlist::builtInSetlistsNameDefaultPresets_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("presetFile");
    QTest::newRow("standalone") << "standalone" << ":/presets/presets.json";
    QTest::newRow("hosted") << "hosted" << ":/presets/hosted_presets.json";
}

void tst_Setlist::builtInSetlistsNameDefaultPresets()
{
    QFETCH(QString, mode);
    QFETCH(QString, presetFile);
    TestHome home;
    Setlist setlist;
    // The built-in setlist lists the built-in presets in their order.
    QStringList presetNames;
    // The loop follows the map's key order, which sorts keys as text. Should the built-in presets
    // ever use a key "10", it would come before "2" and the list would no longer be in numeric
    // order.
    const QVariantMap presets = readJsonObjectFile(presetFile);
    for (const QVariant &preset : presets)
        presetNames << preset.toMap().value(QStringLiteral("preset_name")).toString();
    QCOMPARE(presetNames, defaultPresetNames(mode == QLatin1String("hosted")));
    auto selector = selectorOf(presetNames);
    switchMode(setlist, selector.get(), mode);
    QCOMPARE(menuTexts(setlist), sixteen(presetNames));
    // The six positions after the ten names are empty and are left out, so the active names equal
    // the preset names exactly.
    QCOMPARE(setlist.activePresetNames(), presetNames);
    // Rewriting the built-in setlist changes not a byte.
    QCOMPARE(readFileBytes(setlist.path()),
             readFileBytes(mode == QLatin1String("hosted") ? QStringLiteral(":/presets/hosted_setlist.json")
                                                            : QStringLiteral(":/presets/setlist.json")));
}

void tst_Setlist::badFiles_data()
{
    // The columns say whether the file exists at all, its bytes, the sixteen menu texts expected
    // after a switch, and whether a copy ending in ".unreadable" must appear. A file that is
    // missing, empty or blank has no content to keep, so those rows expect no copy.
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("keptAside");

    const QStringList none = sixteen({});
    QTest::newRow("missing") << false << QByteArray() << none << false;
    QTest::newRow("empty") << true << QByteArray() << none << false;
    QTest::newRow("blank lines") << true << QByteArray("\n  \n") << none << false;
    QTest::newRow("truncated") << true << QByteArray("{\"0\": \"Notes\",\n    \"1\": \"Tog") << none << true;
    QTest::newRow("not JSON") << true << QByteArray("Notes, Toggles") << none << true;
    // The copy is compared byte for byte, so the carriage returns must survive it; a copy made in
    // text form could change them.
    QTest::newRow("truncated, with Windows line ends")
        << true << QByteArray("{\r\n    \"0\": \"Notes\",\r\n    \"1\": ") << none << true;
    QTest::newRow("array at top level") << true << QByteArray("[\"Notes\", \"Toggles\"]") << none << true;
    QTest::newRow("text at top level") << true << QByteArray("\"Notes\"") << none << true;
    // Numbers and booleans are matched by their text: 3, true and 2.5 find the selector items "3",
    // "true" and "2.5". Null, an array and an object give no usable name and end as "[EMPTY]". The
    // file is still valid JSON, so no copy is kept.
    QTest::newRow("values that are not text")
        << true << QByteArray("{\"0\": 3, \"1\": true, \"2\": null, \"3\": [\"Notes\"], \"4\": {\"Notes\": 1}, \"5\": 2.5}")
        << sixteen({"3", "true", empty, empty, empty, "2.5"}) << false;
    // Positions 0 and 1 are applied, but the entry behind the gap is not: position 5 ends empty
    // although "Pressure" is in the selector.
    QTest::newRow("fewer keys: 0, 1 and 5")
        << true << QByteArray("{\"0\": \"Notes\", \"1\": \"Toggles\", \"5\": \"Pressure\"}")
        << sixteen({"Notes", "Toggles"}) << false;
    // Builds the keys "0" to "19" with even positions "Toggles" and odd ones "Notes". Positions 16
    // to 19 have no menu, so they must disappear from the rewritten file.
    QByteArray twenty = "{";
    for (int i = 0; i < 20; ++i)
        twenty += QStringLiteral("%1\"%2\": \"%3\"").arg(i ? ", " : "").arg(i).arg(i % 2 ? "Notes" : "Toggles").toUtf8();
    twenty += "}";
    QStringList alternating;
    for (int i = 0; i < 16; ++i)
        alternating << (i % 2 ? "Notes" : "Toggles");
    QTest::newRow("twenty keys") << true << twenty << alternating << false;
    // Keys are compared as text, so "07" does not stand for position 7. That entry is dropped when
    // the file is rewritten, while "0" is applied as usual.
    QTest::newRow("key with a leading zero")
        << true << QByteArray("{\"07\": \"Notes\", \"0\": \"Toggles\"}") << sixteen({"Toggles"}) << false;
    // Names have to match exactly: "notes" differs in case and "Notes " has a blank at its end, so
    // neither selects "Notes". "Pressure" at position 3 shows that the positions after a failed
    // match are still handled.
    QTest::newRow("unknown names, other case, extra blank")
        << true << QByteArray("{\"0\": \"Gone\", \"1\": \"notes\", \"2\": \"Notes \", \"3\": \"Pressure\"}")
        << sixteen({empty, empty, empty, "Pressure"}) << false;
    // "Notes [EMPTY]" fails only because the selector has no such item. "My [EMPTY] Song" is in
    // the selector and is selected, so containing the marker does not stop a name from being
    // restored.
    QTest::newRow("name merely containing [EMPTY]")
        << true << QByteArray("{\"0\": \"Notes [EMPTY]\", \"1\": \"My [EMPTY] Song\", \"2\": \"[EMPTY]\"}")
        << sixteen({empty, "My [EMPTY] Song"}) << false;
    QTest::newRow("the same name twice in the selector")
        << true << QByteArray("{\"0\": \"Twice\"}") << sixteen({"Twice"}) << false;
    QTest::newRow("non-ASCII and escapes")
        << true << QByteArray("{\"0\": \"Cl\\u00e9 \\\"A\\\"\\\\B\"}") << sixteen({QString::fromUtf8("Cl\u00e9 \"A\"\\B")})
        << false;
}

void tst_Setlist::badFiles()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, selected);
    QFETCH(bool, keptAside);

    TestHome home;
    Setlist setlist;
    const QString file = home.dataFolder() + QStringLiteral("/setlist.json");
    // Construction has just put the built-in setlist here. Without this removal the row "missing"
    // would read that file and never meet a missing one.
    QVERIFY(QFile::remove(file));
    if (present)
        QVERIFY(writeFileBytes(file, content));
    auto selector = selectorOf({"Notes", "Toggles", "Pressure", "3", "true", "2.5", "My [EMPTY] Song", "Twice",
                                "Twice", QString::fromUtf8("Cl\u00e9 \"A\"\\B")});
    LogCapture log;
    switchMode(setlist, selector.get(), QStringLiteral("standalone"));

    QCOMPARE(menuTexts(setlist), selected);
    QCOMPARE(boxStates(setlist), inUse(setlist));
    // "Twice" stands at selector items 7 and 8, which are menu indexes 8 and 9. Index 8 shows that
    // the first match wins; the menu text alone could not tell the two apart.
    if (QTest::currentDataTag() == QLatin1String("the same name twice in the selector"))
        QCOMPARE(setlist.menus().at(0)->currentIndex(), 8);
    // Always rewritten with exactly the sixteen positions.
    const QVariantMap written = readJsonObjectFile(file);
    QCOMPARE(written, mapOf(selected));
    QCOMPARE(setlist.setlistMap(), written);
    // This line is meant for a file that cannot be opened. A missing file and unreadable content
    // are ordinary starts and must not produce it.
    QVERIFY(!log.contains(QStringLiteral("ERROR: Setlist JSON Not Found")));
    // What could not be read is kept as the user wrote it.
    const QString aside = file + QStringLiteral(".unreadable");
    QCOMPARE(QFile::exists(aside), keptAside);
    if (keptAside) {
        QCOMPARE(readFileBytes(aside), content);
        QVERIFY(log.contains(aside));
        // Read again, the same content is not kept twice.
        QVERIFY(writeFileBytes(file, content));
        // The refresh has replaced the file in the meantime, so the unreadable content was put
        // back first. With the same bytes already in the copy, the folder list must still show a
        // single ".unreadable" file and no numbered one beside it.
        switchMode(setlist, selector.get(), QStringLiteral("standalone"));
        QCOMPARE(filesIn(home.dataFolder()), (QStringList{"hosted_setlist.json", "setlist.json", "setlist.json.unreadable"}));
    }
}

void tst_Setlist::fileThatCannotBeOpenedKeepsMapAndFile_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("reason");
    // A link to itself cannot be opened; an atomic write could replace it all the same.
    QTest::newRow("a link to itself")
        << false << QStringLiteral("Too many levels of symbolic links");
    QTest::newRow("a folder in the file's place")
        << true << QStringLiteral("file to open is a directory");
}

void tst_Setlist::fileThatCannotBeOpenedKeepsMapAndFile()
{
    QFETCH(bool, folder);
    QFETCH(QString, reason);
    TestHome home;
    Setlist setlist;
    QStringList told;
    setlist.setNoticeTeller([&told](const QString &, const QString &text) { told << text; });
    auto hostedSelector = selectorOf(defaultPresetNames(true));
    switchMode(setlist, hostedSelector.get(), QStringLiteral("hosted"));
    const QString standalone = home.dataFolder() + QStringLiteral("/setlist.json");
    // Takes the file away first, because neither a link nor a folder can be created where
    // something already stands. The link points at its own path. It is a lambda since the test
    // spoils the file twice, the second time after a read that succeeded.
    const auto spoil = [&] {
        QVERIFY(QFile::remove(standalone));
        QVERIFY(folder ? QDir().mkpath(standalone) : QFile::link(standalone, standalone));
    };
    spoil();

    LogCapture log;
    auto selector = selectorOf({"Notes", "CVDual", "Toggles"});
    switchMode(setlist, selector.get(), QStringLiteral("standalone"));
    // Read and write each failed with the line; the hosted entries were applied by name.
    QCOMPARE(log.count(QStringLiteral("ERROR: Setlist JSON Not Found - ") + standalone), 2);
    // The failed read left the hosted entries in the map. Of those names the selector knows only
    // "Toggles", "Notes" and "CVDual", which the hosted setlist has at positions 1, 2 and 8; the
    // rest become "[EMPTY]".
    QCOMPARE(menuTexts(setlist), sixteen({empty, "Toggles", "Notes", empty, empty, empty, empty, empty, "CVDual"}));
    QCOMPARE(setlist.setlistMap(), mapOf(menuTexts(setlist)));
    QVERIFY(!setlist.allEmpty());
    // The failed save must not have replaced the link or the folder with a plain file.
    QVERIFY(folder ? QFileInfo(standalone).isDir() : QFileInfo(standalone).isSymLink());
    const QString notice =
        QStringLiteral("The setlist file cannot be opened: %1.\nsetlist.json is left as it is.")
            .arg(reason);
    QCOMPARE(told, QStringList{notice});

    // Told once while it stays so, and again once it has read in between.
    switchMode(setlist, hostedSelector.get(), QStringLiteral("hosted"));
    switchMode(setlist, selector.get(), QStringLiteral("standalone"));
    // The hosted file was read without trouble in between, but that does not count for the
    // standalone file: what has been told is remembered for each file separately.
    QCOMPARE(told, QStringList{notice});
    if (folder)
        QVERIFY(QDir(standalone).removeRecursively());
    else
        QVERIFY(QFile::remove(standalone));
    // A readable file in this place lets the next switch succeed, which ends the remembered
    // problem. Only after that does the same cause bring a second notice.
    emptyStandaloneFile(home);
    switchMode(setlist, selector.get(), QStringLiteral("standalone"));
    QCOMPARE(told, QStringList{notice});
    spoil();
    switchMode(setlist, selector.get(), QStringLiteral("standalone"));
    QCOMPARE(told, (QStringList{notice, notice}));
}

void tst_Setlist::folderInTheFilesPlaceKeepsItsPermissions()
{
    // The files are made the owner's to read and write at start: a folder in a file's place
    // keeps its own permissions, or whoever may enter it could no longer.
    TestHome home;
    const QString standalone = home.dataFolder() + QStringLiteral("/setlist.json");
    QVERIFY(QDir().mkpath(standalone));
    const QFile::Permissions before = QFile::permissions(standalone);
    // This guards the test itself: if the folder had no execute bit to begin with, the comparison
    // below could not show that construction leaves that bit alone.
    QVERIFY(before & QFile::ExeOwner);
    Setlist setlist;
    QCOMPARE(QFile::permissions(standalone), before);
}

void tst_Setlist::failedWriteKeepsOldBytes_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("a folder in the file's place") << true;
    QTest::newRow("the disk refuses more bytes mid-write") << false;
}

void tst_Setlist::failedWriteKeepsOldBytes()
{
    QFETCH(bool, folder);
    TestHome home;
    Setlist setlist;
    emptyStandaloneFile(home);
    auto selector = selectorOf({"Notes", "Toggles"});
    switchMode(setlist, selector.get(), QStringLiteral("standalone"));
    const QString file = home.dataFolder() + QStringLiteral("/setlist.json");
    setlist.menus().at(2)->setCurrentIndex(1);
    const QByteArray old = readFileBytes(file);
    QVERIFY(old.contains("\"2\": \"Notes\""));
    // In the folder case the old bytes are stored in a file inside the folder. Finding them
    // unchanged shows that the failed save neither removed the folder nor emptied it.
    const QString kept = folder ? file + QStringLiteral("/inside") : file;
    if (folder) {
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(file));
        QVERIFY(writeFileBytes(kept, old));
    }

    LogCapture log;
    struct rlimit before {};
    if (!folder) {
        // Files may grow to 64 bytes: the write stops well inside the new content.
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        // A write beyond the limit raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored, the write returns an error instead, and that error is what the setlist
        // has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
        // below without special rights.
        small.rlim_cur = 64;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    // Choosing a preset saves at once, so this single line is the write that fails. The limit is
    // lifted directly after it, before the test goes on to its own reads and the later save.
    setlist.menus().at(3)->setCurrentIndex(2);
    if (!folder) {
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &before), 0);
        std::signal(SIGXFSZ, SIG_DFL);
    }

    QCOMPARE(readFileBytes(kept), old);
    QCOMPARE(log.count(QStringLiteral("ERROR: Setlist JSON Not Found - ") + file), 1);
    // A save that stops half way must clear up after itself: no temporary file may remain beside
    // the two setlists.
    QCOMPARE(filesIn(home.dataFolder()), (QStringList{"hosted_setlist.json", "setlist.json"}));
    // The choice is still in memory and reaches the file with the next write that succeeds.
    QCOMPARE(setlist.setlistMap().value(QStringLiteral("3")), QVariant(QStringLiteral("Toggles")));
    if (folder)
        QVERIFY(QDir(file).removeRecursively());
    // The write takes the whole map, so the choice at position 3 that failed before is saved now,
    // along with the older one at position 2.
    setlist.slotWriteSetlist();
    QCOMPARE(readJsonObjectFile(file), mapOf(sixteen({empty, empty, "Notes", "Toggles"})));
}

void tst_Setlist::unreadableFileWithoutRoomForItsCopyIsLeftAlone()
{
    QString why;
    SKIP_UNLESS_SCRATCH_MOUNTS("small");
    TestHome home;
    ScratchMount disk;
    // 24 pages: the hosted file takes one, the unreadable file twenty, and its copy would need
    // twenty more.
    QVERIFY2(disk.tmpfs(home.dataFolder(), 96, &why), qPrintable(why));
    Setlist setlist;
    QStringList told;
    setlist.setNoticeTeller([&told](const QString &, const QString &text) { told << text; });
    const QString file = home.dataFolder() + QStringLiteral("/setlist.json");
    // An object cut off after the key "1", then filled with control bytes to exactly 80 * 1024
    // bytes. That is the twenty pages of the calculation above, and the content cannot be parsed
    // as JSON.
    QByteArray unreadable = "{\"0\": \"Notes\", \"1\": ";
    unreadable.append(80 * 1024 - unreadable.size(), '\x01');
    QVERIFY(writeFileBytes(file, unreadable));

    auto selector = selectorOf({"Notes", "Toggles"});
    auto hostedSelector = selectorOf(defaultPresetNames(true));
    switchMode(setlist, selector.get(), QStringLiteral("standalone"));
    QCOMPARE(menuTexts(setlist), sixteen({}));
    // Three of the 24 pages are still free, enough for a small setlist file. The old bytes survive
    // below because the setlist does not write over content it has no copy of, not because a save
    // would run out of room.
    setlist.menus().at(0)->setCurrentIndex(1);
    switchMode(setlist, hostedSelector.get(), QStringLiteral("hosted"));
    switchMode(setlist, selector.get(), QStringLiteral("standalone"));
    setlist.menus().at(1)->setCurrentIndex(2);

    QCOMPARE(readFileBytes(file), unreadable);
    QCOMPARE(filesIn(home.dataFolder()), (QStringList{"hosted_setlist.json", "setlist.json"}));
    // Two reads of the file and two menu choices led to a single notice.
    QCOMPARE(
        told,
        QStringList{
            "The setlist file is unreadable and no copy\nof it could be kept: No space left on "
            "device.\nsetlist.json is left as it is."});
}

void tst_Setlist::readOnlyFileIsShownAndToldOnce_data()
{
    QTest::addColumn<bool>("wholeFolder");
    QTest::newRow("the file is read-only") << false;
    QTest::newRow("the folder is on a read-only disk") << true;
}

void tst_Setlist::readOnlyFileIsShownAndToldOnce()
{
    QFETCH(bool, wholeFolder);
    QString why;
    SKIP_UNLESS_SCRATCH_MOUNTS("read-only");
    TestHome home;
    {
        // This first setlist creates the folder and both files while the disk can still be
        // written, and is gone before the mount changes that.
        Setlist seeds;
    }
    const QString file = home.dataFolder() + QStringLiteral("/setlist.json");
    const QByteArray mine = "{\"0\": \"Toggles\", \"1\": \"Notes\"}";
    QVERIFY(writeFileBytes(file, mine));
    ScratchMount mount;
    // A read-only mount is used because file permissions would not do: constructing a Setlist
    // makes its files readable and writable for their owner again, as
    // constructionPreparesBothFiles shows.
    QVERIFY2(mount.readOnly(wholeFolder ? home.dataFolder() : file, &why), qPrintable(why));

    Setlist setlist;
    QStringList told;
    setlist.setNoticeTeller([&told](const QString &, const QString &text) { told << text; });
    auto selector = selectorOf({"Notes", "Toggles"});
    auto hostedSelector = selectorOf(defaultPresetNames(true));
    // Reading works, so the menus show the user's names. The notice comes from the refresh at the
    // end of the switch, which tries to write the file back.
    switchMode(setlist, selector.get(), QStringLiteral("standalone"));
    QCOMPARE(menuTexts(setlist), sixteen({"Toggles", "Notes"}));
    QCOMPARE(setlist.activePresetNames(), (QStringList{"Toggles", "Notes"}));
    const QString notice =
        QStringLiteral("The setlist file can be read but not written:\nRead-only file system.\n"
                       "Changes to the setlist are not saved.");
    QCOMPARE(told, QStringList{notice});

    setlist.menus().at(2)->setCurrentIndex(1);
    switchMode(setlist, hostedSelector.get(), QStringLiteral("hosted"));
    switchMode(setlist, selector.get(), QStringLiteral("standalone"));
    QCOMPARE(readFileBytes(file), mine);
    // The hosted file was read-only too when its whole folder was; each file is told of once.
    QCOMPARE(told, (wholeFolder ? QStringList{notice, notice} : QStringList{notice}));
}

void tst_Setlist::failedSavesAreToldOncePerCause()
{
    QString why;
    SKIP_UNLESS_SCRATCH_MOUNTS("small");
    TestHome home;
    ScratchMount disk;
    QVERIFY2(disk.tmpfs(home.dataFolder(), 64, &why), qPrintable(why));
    Setlist setlist;
    QStringList told;
    setlist.setNoticeTeller([&told](const QString &, const QString &text) { told << text; });
    emptyStandaloneFile(home);
    auto selector = selectorOf({"Notes", "Toggles"});
    switchMode(setlist, selector.get(), QStringLiteral("standalone"));
    const QString file = home.dataFolder() + QStringLiteral("/setlist.json");
    const QByteArray old = readFileBytes(file);
    QComboBox *menu = setlist.menus().at(4);
    // Each call has to change the index, since a combo box reports no change when it is set to the
    // index it already has, and then nothing would be saved. From index 0 the calls give 1, 2, 1,
    // 2, 1.
    const auto choose = [menu] { menu->setCurrentIndex(menu->currentIndex() == 1 ? 2 : 1); };
    const auto notice = [](const char *reason) {
        return QStringLiteral(
                   "The setlist could not be saved:\n%1.\nsetlist.json keeps its previous content.")
            .arg(QLatin1String(reason));
    };

    const QString filler = home.dataFolder() + QStringLiteral("/filler");
    // The filler is as large as the whole disk, which already holds the setlist files, so writing
    // it must fail. The part that did fit stays behind and uses up the remaining room.
    QVERIFY(!writeFileBytes(filler, QByteArray(64 * 1024, 'f')));
    // Two saves fail for the same cause, and only the first is told.
    choose();
    choose();
    QCOMPARE(told, QStringList{notice("No space left on device")});
    QCOMPARE(readFileBytes(file), old);

    ScratchMount readOnly;
    QVERIFY2(readOnly.readOnly(home.dataFolder(), &why), qPrintable(why));
    // The disk is still full, but the read-only mount now gives a different reason, which is told
    // although no save has succeeded since the first notice.
    choose();
    QCOMPARE(told,
             (QStringList{notice("No space left on device"), notice("Read-only file system")}));
    QCOMPARE(readFileBytes(file), old);

    // After a save that succeeds, a full disk is news again.
    QVERIFY2(readOnly.release(&why), qPrintable(why));
    QVERIFY(QFile::remove(filler));
    // This save goes through and makes the setlist forget the causes it has told. The fourth call
    // puts the menu at index 2, so the file must now name "Toggles" at position 4.
    choose();
    QCOMPARE(readJsonObjectFile(file).value(QStringLiteral("4")), QVariant(menu->currentText()));
    QVERIFY(!writeFileBytes(filler, QByteArray(64 * 1024, 'f')));
    choose();
    // Without the successful save in between, the full disk would have been an old cause and the
    // count would have stayed at 2.
    QCOMPARE(told.size(), 3);
    QCOMPARE(told.last(), notice("No space left on device"));
    QCOMPARE(filesIn(home.dataFolder()),
             (QStringList{"filler", "hosted_setlist.json", "setlist.json"}));
}

void tst_Setlist::staleTemporariesGoAtStart()
{
    TestHome home;
    QVERIFY(QDir().mkpath(home.dataFolder()));
    // The first three names contain ".trevalon-save-" and must be removed, including one that
    // belongs to a numbered ".unreadable" copy. The last two merely begin like a setlist file and
    // must stay, as they may belong to the user.
    const QStringList names{"hosted_setlist.json.trevalon-save-HgTfRd",
                            "setlist.json.trevalon-save-xYzAbC",
                            "setlist.json.unreadable-3.trevalon-save-PqRsTu", "setlist.json.old",
                            "setlist.json.HgTfRd"};
    for (const QString &name : names)
        QVERIFY(writeFileBytes(home.dataFolder() + QLatin1Char('/') + name, "{}"));
    Setlist setlist;
    // Both setlists are in the list as well, because the folder held only leftovers and
    // construction still had to create the real files.
    QCOMPARE(filesIn(home.dataFolder()), (QStringList{"hosted_setlist.json", "setlist.json",
                                                      "setlist.json.HgTfRd", "setlist.json.old"}));
}

void tst_Setlist::enableBoxesFollowMenusAndClicks()
{
    TestHome home;
    Setlist setlist;
    emptyStandaloneFile(home);
    auto selector = selectorOf({"Notes", "Toggles", "Pressure"});
    switchMode(setlist, selector.get(), QStringLiteral("standalone"));
    const QString file = home.dataFolder() + QStringLiteral("/setlist.json");
    setlist.slotShowSetlist();
    // The clicks below are meant for a window that is really on the screen, so the test waits
    // until it is.
    QVERIFY(QTest::qWaitForWindowExposed(setlist.setlistWindow()));
    QCheckBox *box5 = setlist.enableBoxes().at(4);
    QComboBox *menu5 = setlist.menus().at(4);

    // A click on an unchecked box is taken and changes nothing.
    const QByteArray before = readFileBytes(file);
    // A plain check box would become checked here. In the setlist a box only mirrors its menu, and
    // a click cannot tell which preset is wanted, so the box has to remain unchecked.
    QTest::mouseClick(box5, Qt::LeftButton);
    QTest::mouseDClick(box5, Qt::LeftButton);
    QVERIFY(!box5->isChecked());
    QCOMPARE(menu5->currentIndex(), 0);
    QCOMPARE(readFileBytes(file), before);

    // Choosing a preset checks the box and writes at once; choosing "[EMPTY]" unchecks it.
    menu5->setCurrentIndex(3);
    QVERIFY(box5->isChecked());
    QCOMPARE(readJsonObjectFile(file).value(QStringLiteral("4")), QVariant(QStringLiteral("Pressure")));
    menu5->setCurrentIndex(0);
    QVERIFY(!box5->isChecked());
    QCOMPARE(readJsonObjectFile(file).value(QStringLiteral("4")), QVariant(empty));

    // A click on a checked box empties its position and writes; so does a double click.
    menu5->setCurrentIndex(2);
    // A second used position shows that the click on box 5 empties only its own position; "Notes"
    // at position 15 must still be in the file.
    setlist.menus().at(15)->setCurrentIndex(1);
    QTest::mouseClick(box5, Qt::LeftButton);
    QVERIFY(!box5->isChecked());
    QCOMPARE(menu5->currentIndex(), 0);
    QCOMPARE(readJsonObjectFile(file), mapOf(sixteen({empty, empty, empty, empty, empty, empty, empty, empty, empty,
                                                      empty, empty, empty, empty, empty, empty, "Notes"})));
    QTest::mouseDClick(setlist.enableBoxes().at(15), Qt::LeftButton);
    QCOMPARE(setlist.menus().at(15)->currentIndex(), 0);
    QCOMPARE(readJsonObjectFile(file), mapOf(sixteen({})));
    QVERIFY(setlist.allEmpty());
    QCOMPARE(boxStates(setlist), QList<bool>(16, false));
    // A key press cannot check a box behind its menu's back.
    QCOMPARE(box5->focusPolicy(), Qt::NoFocus);
}

void tst_Setlist::stepping_data()
{
    // The used positions, the steps to take and the position expected after each step. An empty
    // last column marks the case where no step can reach anything.
    QTest::addColumn<QList<int>>("used");
    QTest::addColumn<QString>("steps");   // n = next, p = previous
    QTest::addColumn<QList<int>>("reached");

    // From the starting position -1, next searches upwards and finds 3, then 9. After 9 nothing is
    // left before the end, so the search wraps round and finds 3 again.
    QTest::newRow("3 and 9, next") << QList<int>{3, 9} << "nnn" << QList<int>{3, 9, 3};
    // Previous from the starting position -1 begins at the upper end and finds 9 first.
    QTest::newRow("3 and 9, previous") << QList<int>{3, 9} << "ppp" << QList<int>{9, 3, 9};
    // With a single used position the search comes all the way round to where it began, and the
    // preset is recalled again on each step.
    QTest::newRow("one used position") << QList<int>{6} << "npnp" << QList<int>{6, 6, 6, 6};
    QTest::newRow("next from 15 wraps to 0") << QList<int>{0, 15} << "pn" << QList<int>{15, 0};
    // Next reaches 0. Previous wraps to 15 and goes down past the unused 15, 14 and 13 to 12; the
    // last step goes from 12 down to 0.
    QTest::newRow("previous from 0 wraps to 15 and searches down") << QList<int>{0, 12} << "npp" << QList<int>{0, 12, 0};
    QTest::newRow("all sixteen") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15} << "ppn"
                                 << QList<int>{15, 14, 15};
    QTest::newRow("all empty") << QList<int>{} << "npn" << QList<int>{};
}

void tst_Setlist::stepping()
{
    QFETCH(QList<int>, used);
    QFETCH(QString, steps);
    QFETCH(QList<int>, reached);

    TestHome home;
    Setlist setlist;
    QStringList names;
    for (int i = 0; i < 16; ++i)
        names << QStringLiteral("Song %1").arg(i);
    // A name that merely contains "[EMPTY]" counts as empty when stepping.
    names << QStringLiteral("Gap [EMPTY]");
    auto selector = selectorOf(names);
    switchMode(setlist, selector.get(), QStringLiteral("hosted"));
    for (int position = 0; position < 16; ++position)
        setlist.menus().at(position)->setCurrentIndex(used.contains(position) ? position + 1 : 17);
    // In the row "all empty" the sixteen menus stand at index 17, "Gap [EMPTY]", and allEmpty()
    // still says yes. It goes by the text and not by the menu index.
    QCOMPARE(setlist.allEmpty(), used.isEmpty());

    QSignalSpy recalled(&setlist, &Setlist::signalRecallPresetFromSetlist);
    QList<int> positions;
    for (const QChar step : steps) {
        setlist.slotChangePreset(step == QLatin1Char('n'));
        // With nothing to reach, the position is checked after each step instead of being
        // collected, so it has to stay at -1 throughout and not only at the end.
        if (!reached.isEmpty())
            positions << setlist.position();
        else
            QCOMPARE(setlist.position(), -1);
    }
    QCOMPARE(positions, reached);
    QStringList expected;
    for (int position : reached)
        expected << QStringLiteral("Song %1").arg(position);
    QStringList emitted;
    // The signal carries the preset's name and not its position, so the expected list is built
    // from names. In the row without used positions both lists are empty, which means that no
    // signal may be sent.
    for (const QList<QVariant> &emission : recalled)
        emitted << emission.first().toString();
    QCOMPARE(emitted, expected);
}

void tst_Setlist::stepWhileEverythingIsEmptyResetsPosition()
{
    TestHome home;
    Setlist setlist;
    auto selector = selectorOf({"Verse", "Chorus"});
    // Neither name occurs in the built-in hosted setlist, so the sixteen positions start out empty
    // and position 7 becomes the only used one.
    switchMode(setlist, selector.get(), QStringLiteral("hosted"));
    setlist.menus().at(7)->setCurrentIndex(2);
    QSignalSpy recalled(&setlist, &Setlist::signalRecallPresetFromSetlist);
    setlist.slotChangePreset(true);
    QCOMPARE(setlist.position(), 7);
    // The position outlives a mode switch and edits of the setlist.
    switchMode(setlist, selector.get(), QStringLiteral("standalone"));
    // The choice at position 7 was saved when it was made, so the hosted file brings it back after
    // the visit to the other mode.
    switchMode(setlist, selector.get(), QStringLiteral("hosted"));
    QCOMPARE(setlist.position(), 7);
    setlist.menus().at(7)->setCurrentIndex(0);
    // Emptying the position does not touch the step counter; the next step finds nothing to recall
    // and sets it back to -1. The signal count below stays at 1, from the first step.
    setlist.slotChangePreset(false);
    QCOMPARE(setlist.position(), -1);
    QCOMPARE(recalled.size(), 1);
    QCOMPARE(recalled.first().first().toString(), QStringLiteral("Chorus"));
}

void tst_Setlist::activePresetNames()
{
    TestHome home;
    Setlist setlist;
    // The selector itself offers a preset named exactly "[EMPTY]", which appears at menu index 4
    // besides the fixed item 0.
    auto selector = selectorOf({"A", "B", "My [EMPTY] Song", "[EMPTY]"});
    switchMode(setlist, selector.get(), QStringLiteral("standalone"));
    QVERIFY(setlist.activePresetNames().isEmpty());
    // A, [EMPTY], B, A, then a name that contains "[EMPTY]", then a preset named exactly "[EMPTY]".
    const QList<int> indexes{1, 0, 2, 1, 3, 4};
    for (int i = 0; i < indexes.size(); ++i)
        setlist.menus().at(i)->setCurrentIndex(indexes.at(i));
    // Order and repeats are kept, so "A" appears twice. Only the exact text "[EMPTY]" is left out
    // here, whether it comes from item 0 or from the preset of that name; a name that merely
    // contains it stays, unlike in stepping.
    QCOMPARE(setlist.activePresetNames(), (QStringList{"A", "B", "A", "My [EMPTY] Song"}));
}

void tst_Setlist::showPlacesWindow_data()
{
    // The offscreen screen is 1920 x 1080; the window is 244 x 448.
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QPoint>("shownAt");
    QTest::addColumn<QString>("line");
    QTest::newRow("fits") << QPoint(100, 200) << QPoint(100, 200) << "Window located on Monitor:";
    // Only the direction that does not fit is centred: (1920 - 244) / 2 = 838 across, while the
    // height of 200 is kept.
    QTest::newRow("left of the screen") << QPoint(-30, 200) << QPoint(838, 200) << "Window moved to Monitor:";
    // 1700 + 244 = 1944 lies past 1920, so the window is centred across just as in the row before.
    QTest::newRow("right edge past the screen") << QPoint(1700, 200) << QPoint(838, 200) << "Window moved to Monitor:";
    // 700 + 448 = 1148 lies past 1080, so the window moves to (1080 - 448) / 2 = 316 and keeps its
    // 100 across.
    QTest::newRow("bottom edge past the screen") << QPoint(100, 700) << QPoint(100, 316) << "Window moved to Monitor:";
    // 1676 + 244 = 1920 and 632 + 448 = 1080: touching the edges still counts as fitting, so the
    // window is not moved.
    QTest::newRow("exactly at the corner") << QPoint(1676, 632) << QPoint(1676, 632) << "Window located on Monitor:";
}

void tst_Setlist::showPlacesWindow()
{
    QFETCH(QPoint, at);
    QFETCH(QPoint, shownAt);
    QFETCH(QString, line);
    TestHome home;
    Setlist setlist;
    QWidget *window = setlist.setlistWindow();
    // Construction placed the window explicitly, where it was.
    QCOMPARE(window->pos(), QPoint(0, 0));
    window->move(at);
    // The log is captured only from here on, so the single line expected below must come from this
    // one call of slotShowSetlist.
    LogCapture log;
    setlist.slotShowSetlist();
    QVERIFY(window->isVisible());
    QCOMPARE(window->pos(), shownAt);
    QCOMPARE(log.matching(line).size(), 1);
    QCOMPARE(log.matching(QStringLiteral("Active Monitor Width: 1920 Active Monitor Height: 1080 Window Position: %1 , %2 "
                                         "Window Dimensions: 244 x 448")
                              .arg(shownAt.x())
                              .arg(shownAt.y()))
                 .size(),
             1);
    // Its close button only hides it.
    QVERIFY(window->close());
    // The window and its menus must outlive the close, because the same window is shown again
    // later and the setlist keeps working through these menus.
    QVERIFY(window->isHidden());
    QCOMPARE(setlist.menus().size(), 16);
}

// Supplies main() with a QApplication, which the widgets need. The class with Q_OBJECT stands in a
// source file and not in a header, so its generated code has to be included after it.
QTEST_MAIN(tst_Setlist)
#include "tst_setlist.moc"
