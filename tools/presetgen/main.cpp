// Writes the built-in preset files under the given resources folder.
#include "tools/presetgen/builtinpresets.h"

#include "library/jsonobjectfile.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

// Reports each result where it belongs, successes on standard output and failures with their
// reason on standard error, so main() only has to combine the returned flags.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (JsonObjectFile::writeBytes(path, bytes, &error)) {
        std::printf("wrote %s\n", qPrintable(QDir::toNativeSeparators(path)));
        return true;
    }
    std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(error));
    return false;
}

} // namespace

// Exits with 2 for a wrong number of arguments, 1 when a folder or file cannot be written and 0
// when all three files are in place. The argument list includes the program's own name, hence the
// test for 2.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: trevalon-presetgen <resources folder>\n");
        return 2;
    }
    const QDir resources(args.at(1));
    if (!resources.mkpath(QStringLiteral("presets")) || !resources.mkpath(QStringLiteral("root"))) {
        std::fprintf(stderr, "cannot create the folders under %s\n", qPrintable(args.at(1)));
        return 1;
    }
    // The && chain stops at the first failure: later files are not attempted, and files already
    // written stay.
    const bool ok = writeFile(resources.filePath(QStringLiteral("presets/presets.json")), BuiltInPresets::standaloneFile())
        && writeFile(resources.filePath(QStringLiteral("presets/hosted_presets.json")), BuiltInPresets::hostedFile())
        && writeFile(resources.filePath(QStringLiteral("root/Blank.trevalonpreset")), BuiltInPresets::blankFile());
    return ok ? 0 : 1;
}
