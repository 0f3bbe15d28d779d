# Precompiled headers: the Qt and standard library headers that nearly every source includes are
# parsed once per build folder instead of once per source. Under the sanitizers, parsing them took
# about half the time of a test's compile (a test's <QTest> or <QtTest> alone is some 150,000 to
# 200,000 lines), and about a third of a library source's.
#
# trevalon_pch precompiles the header; trevalon_reuse_pch() then has every target of the build
# whose sources see Qt Widgets reuse it (it links Qt6::Widgets, itself or through the libraries it
# links). The compiler takes a precompiled header only where the flags are the same and every
# macro its headers test is defined the same way:
#   - the flags are the project's own, set once for every target (build type, warnings,
#     sanitizers, the fuzzer's coverage, -fPIC from Qt), except -pthread, which the MIDI library's
#     flags add (pkg-config's rtmidi) and which defines _REENTRANT: targets compiled with it reuse
#     trevalon_pch_pthread, the same header precompiled with it;
#   - the macros that targets add (Qt's module macros, QT_TESTCASE_BUILDDIR and
#     QT_TESTCASE_SOURCEDIR of each test folder, the project's own) are not tested by the headers
#     below: QtTest is left out, as its headers test the folders each test is built in.
# Where a target breaks that rule, GCC says so (-Winvalid-pch) and parses the headers itself;
# clang stops with an error. Targets that link Qt Core alone (foundation, preset) or no Qt are left
# as they are, so that no Widgets declaration is seen where it must not be used.
#
# A build that compiles through ccache goes without them unless told otherwise: ccache cannot
# cache a compile that uses a precompiled header (it counts it under "could not use precompiled
# header"), and a build folder that shares a cache with others gains more from its hits. CI's
# clean clone has no compiler launcher. -DTREVALON_PCH=OFF builds without them in any folder,
# which also checks that every source includes what it uses.

set(TREVALON_PCH_HEADERS
    # The whole of Qt Core: the module header <QtTest>, which most tests include, pulls it all in.
    <QtCore/QtCore>
    # What the widget code and QTest's Gui and Widgets parts include.
    <QtGui/QColor> <QtGui/QFont> <QtGui/QGuiApplication> <QtGui/QIcon> <QtGui/QImage>
    <QtGui/QKeyEvent> <QtGui/QPainter> <QtGui/QPixmap> <QtGui/QScreen>
    <QtWidgets/QAbstractItemView> <QtWidgets/QApplication> <QtWidgets/QButtonGroup>
    <QtWidgets/QCheckBox> <QtWidgets/QComboBox> <QtWidgets/QDialog> <QtWidgets/QDoubleSpinBox>
    <QtWidgets/QFrame> <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QMainWindow>
    <QtWidgets/QMenu> <QtWidgets/QMessageBox> <QtWidgets/QProgressBar> <QtWidgets/QPushButton>
    <QtWidgets/QRadioButton> <QtWidgets/QSlider> <QtWidgets/QSpinBox> <QtWidgets/QStackedWidget>
    <QtWidgets/QTextEdit> <QtWidgets/QToolButton> <QtWidgets/QWidget>
    <algorithm> <array> <atomic> <chrono> <functional> <memory> <mutex> <thread> <vector>)

if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set(_trevalon_pch_default OFF)
else()
    set(_trevalon_pch_default ON)
endif()
option(TREVALON_PCH "Precompile the Qt and standard headers that most sources include"
    ${_trevalon_pch_default})

# trevalon_pch_add(name [compile options...]): a target that precompiles the header with the
# project's flags and the options given.
function(trevalon_pch_add name)
    file(WRITE ${CMAKE_BINARY_DIR}/${name}.cpp "// A precompiled header's own target has no code.\n")
    add_library(${name} OBJECT ${CMAKE_BINARY_DIR}/${name}.cpp)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
    target_compile_options(${name} PRIVATE ${ARGN})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_precompile_headers(${name} PRIVATE ${TREVALON_PCH_HEADERS})
endfunction()

# Walks what target links, at any depth: sets <widgets> when Qt6::Widgets is among them, and
# <pthread> when the target's sources are compiled with -pthread (the target's own options, or
# those of a library whose compile flags reach it: linked directly, or passed on by a library's
# public links).
function(_trevalon_pch_needs target widgets pthread)
    set(_widgets FALSE)
    set(_pthread FALSE)
    set(_seen)
    # Each entry: <target>|<whether its compile options reach the target's sources>
    set(_queue "${target}|1")
    while(_queue)
        list(POP_FRONT _queue _entry)
        string(REPLACE "|" ";" _entry "${_entry}")
        list(GET _entry 0 _item)
        list(GET _entry 1 _compiles)
        if("${_item}|${_compiles}" IN_LIST _seen)
            continue()
        endif()
        list(APPEND _seen "${_item}|${_compiles}")
        if(_item STREQUAL "Qt6::Widgets")
            set(_widgets TRUE)
        endif()
        if(NOT TARGET ${_item})
            continue()
        endif()
        if(_compiles)
            if(_item STREQUAL target)
                get_target_property(_options ${_item} COMPILE_OPTIONS)
            else()
                get_target_property(_options ${_item} INTERFACE_COMPILE_OPTIONS)
            endif()
            if(_options MATCHES "-pthread")
                set(_pthread TRUE)
            endif()
        endif()
        if(_item STREQUAL target)
            get_target_property(_links ${_item} LINK_LIBRARIES)
        else()
            get_target_property(_links ${_item} INTERFACE_LINK_LIBRARIES)
        endif()
        foreach(_link IN LISTS _links)
            set(_reaches ${_compiles})
            # A static library's private links reach its users at link time only.
            if(_link MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
                set(_link ${CMAKE_MATCH_1})
                set(_reaches 0)
            endif()
            if(_link AND NOT _link MATCHES "NOTFOUND$" AND NOT _link MATCHES "^\\$<" AND NOT _link MATCHES "^(-|::@)")
                list(APPEND _queue "${_link}|${_reaches}")
            endif()
        endforeach()
    endwhile()
    set(${widgets} ${_widgets} PARENT_SCOPE)
    set(${pthread} ${_pthread} PARENT_SCOPE)
endfunction()

function(_trevalon_targets_below dir result)
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(_sub IN LISTS _subdirs)
        _trevalon_targets_below(${_sub} _more)
        list(APPEND _targets ${_more})
    endforeach()
    set(${result} ${_targets} PARENT_SCOPE)
endfunction()

# Sets <result> when a header that AUTOMOC gives the target's moc file may declare a class for moc:
# a header among its sources, or one beside a source with the source's name.
function(_trevalon_declares_moc_class target result)
    get_target_property(_sources ${target} SOURCES)
    get_target_property(_dir ${target} SOURCE_DIR)
    foreach(_source IN LISTS _sources)
        if(_source MATCHES "^\\$<")
            continue()
        endif()
        if(NOT IS_ABSOLUTE "${_source}")
            set(_source "${_dir}/${_source}")
        endif()
        set(_headers)
        if(_source MATCHES "\\.(h|hh|hpp|hxx)$")
            set(_headers "${_source}")
        elseif(_source MATCHES "^(.*)\\.(cpp|cc|cxx)$")
            foreach(_ext h hh hpp hxx)
                list(APPEND _headers "${CMAKE_MATCH_1}.${_ext}")
            endforeach()
        endif()
        foreach(_header IN LISTS _headers)
            if(EXISTS "${_header}")
                file(STRINGS "${_header}" _found REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
                if(_found)
                    set(${result} TRUE PARENT_SCOPE)
                    return()
                endif()
            endif()
        endforeach()
    endforeach()
    set(${result} FALSE PARENT_SCOPE)
endfunction()

# Called once every target is defined: every Widgets target of the build reuses a precompiled
# header made with its flags.
function(trevalon_reuse_pch)
    if(NOT TREVALON_PCH)
        return()
    endif()
    _trevalon_targets_below(${PROJECT_SOURCE_DIR} _targets)
    foreach(_target IN LISTS _targets)
        get_target_property(_type ${_target} TYPE)
        if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        _trevalon_pch_needs(${_target} _widgets _pthread)
        if(NOT _widgets)
            continue()
        endif()
        set(_pch trevalon_pch)
        if(_pthread)
            set(_pch trevalon_pch_pthread)
        endif()
        if(NOT TARGET ${_pch})
            if(_pthread)
                trevalon_pch_add(${_pch} -pthread)
            else()
                trevalon_pch_add(${_pch})
            endif()
        endif()
        target_precompile_headers(${_target} REUSE_FROM ${_pch})
        # The moc file of a target none of whose headers declares a class for moc holds no code
        # (a test includes its own .moc): loading the header for it would take seconds for
        # nothing (the header is some 240 MB under the sanitizers).
        get_target_property(_automoc ${_target} AUTOMOC)
        _trevalon_declares_moc_class(${_target} _moc_classes)
        if(_automoc AND NOT _moc_classes)
            get_target_property(_binary_dir ${_target} BINARY_DIR)
            set_source_files_properties(${_binary_dir}/${_target}_autogen/mocs_compilation.cpp
                TARGET_DIRECTORY ${_target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
endfunction()
