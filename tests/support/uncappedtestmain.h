#pragma once

#include "tests/support/testskip.h"

#include <QApplication>
#include <QStringList>
#include <QTest>

// QTEST_MAIN for a widget test whose run prints more lines than QTest's cap (a long run of the
// real windows with their debug lines): without the cap nothing after the first 2,000 lines is
// lost, the test's own summary included. A run that skipped (TestSkip::mark) ends with the skip's
// exit code.
#define TREVALON_UNCAPPED_TEST_MAIN(TestObject)                                                   \
    int main(int argc, char *argv[])                                                              \
    {                                                                                             \
        QApplication app(argc, argv);                                                             \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                  \
        TestObject test;                                                                          \
        QStringList arguments = app.arguments();                                                  \
        arguments.insert(1, QStringLiteral("-maxwarnings"));                                      \
        arguments.insert(2, QStringLiteral("0"));                                                 \
        return TestSkip::exitCodeFor(QTest::qExec(&test, arguments));                             \
    }
