#pragma once

// A test program whose run ended in a skip tells CTest so by its exit code (the test's
// SKIP_RETURN_CODE), so that CTest shows the test as skipped, not as passed; a program with a
// failure still exits with QTest's count of failures.
namespace TestSkip {

inline constexpr int exitCode = 77;

inline bool &marked()
{
    static bool skipped = false;
    return skipped;
}

// Called as the test skips.
inline void mark()
{
    marked() = true;
}

// The exit code of a program whose QTest run returned `code`.
inline int exitCodeFor(int code)
{
    return code == 0 && marked() ? exitCode : code;
}

} // namespace TestSkip
