# AUTOMOC hands moc every include folder of a target and, after them, the compiler's own. In the
# C++ standard library's folders moc's preprocessor reads every standard header that a Qt or
# project header includes, for macros that never change what it generates; without those folders
# it skips them (an include it cannot find is no error to moc), and a header's moc takes about
# half the processor time (0.9 s against 1.7 s for the main window's header).
# CMake appends the folders listed in CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES, and compiles use the
# same list to leave such a folder out of their flags: the system's own folders (/usr/include, where
# Qt Gui's OpenGL headers lie, among them) stay in it, and only the compiler's C++ library and
# built-in headers are taken out, which no target of this project names.
set(_trevalon_compiler_dirs ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
list(FILTER CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES EXCLUDE REGEX "/c\\+\\+/|/lib/gcc/|/lib/llvm-|/lib/clang/")
