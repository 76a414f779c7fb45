# Precompiled headers: the Qt, standard-library, SQLite, GoogleTest and Google Benchmark headers
# that most files include are parsed once per target instead of once per file.
#
# They pay only where a file is compiled on its own. Measured on the sanitizer build (GCC 12,
# CPU time of one translation unit, best of two): a benchmark program's file takes 3.2 s with
# the shared header instead of 5.2 s; a unity batch of 12 library files takes as long either
# way (31 s), and a batch of 12 test files gets slower (49 s instead of 41 s): the batch parses
# its headers once anyway, and loading a precompiled image of 150-230 MB costs seconds of its
# own, more than parsing what a batch uses. So the benchmark programs, one file each, share one
# precompiled header per kind (QUELTO_BENCH_PRECOMPILED_HEADERS), and the batched libraries and
# test programs go without, unless -DQUELTO_PRECOMPILED_HEADERS=ON (which may help a build with
# -DQUELTO_UNITY_BUILD=OFF). ccache caches files built with them only when told to
# (sloppiness pch_defines,time_macros).
option(QUELTO_PRECOMPILED_HEADERS "Precompile the most included headers of the libraries and tests" OFF)
option(QUELTO_BENCH_PRECOMPILED_HEADERS "Precompile the headers the benchmark programs share" ON)

set(QUELTO_PCH_CORE
    <algorithm> <cmath> <functional> <memory> <optional> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QFuture> <QHash> <QObject> <QSet>
    <QString> <QStringList> <QtConcurrent/QtConcurrentRun>
    <SQLiteCpp/Database.h> <SQLiteCpp/Statement.h> <qcoro/qcorotask.h>)
set(QUELTO_PCH_WIDGETS
    <QApplication> <QHBoxLayout> <QLabel> <QLineEdit> <QMenu> <QMessageBox> <QPainter>
    <QPointer> <QPushButton> <QToolButton> <QVBoxLayout> <QWidget>)
set(QUELTO_PCH_TESTS
    <gmock/gmock.h> <gtest/gtest.h> <QCoreApplication> <QSignalSpy> <QTemporaryDir> <QTest>)
set(QUELTO_PCH_BENCH
    <benchmark/benchmark.h> <QCoreApplication> <QElapsedTimer> <QTemporaryDir>)

# quelto_precompile(target [WIDGETS] [TESTS] [BENCH]): the core headers, plus the widget, test
# or benchmark ones. With BENCH the header is for benchmark programs to share
# (quelto_precompile_reuse); without, for the target's own files.
function(quelto_precompile target)
    cmake_parse_arguments(PCH "WIDGETS;TESTS;BENCH" "" "" ${ARGN})
    if((PCH_BENCH AND NOT QUELTO_BENCH_PRECOMPILED_HEADERS)
            OR (NOT PCH_BENCH AND NOT QUELTO_PRECOMPILED_HEADERS))
        return()
    endif()
    set(headers ${QUELTO_PCH_CORE})
    if(PCH_WIDGETS)
        list(APPEND headers ${QUELTO_PCH_WIDGETS})
    endif()
    if(PCH_TESTS)
        list(APPEND headers ${QUELTO_PCH_TESTS})
    endif()
    if(PCH_BENCH)
        list(APPEND headers ${QUELTO_PCH_BENCH})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# quelto_precompile_reuse(target host): compile the target's files with the header that
# quelto_precompile(host ... BENCH) made; the two must have the same compile flags and defines.
function(quelto_precompile_reuse target host)
    if(QUELTO_BENCH_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} REUSE_FROM ${host})
    endif()
endfunction()
