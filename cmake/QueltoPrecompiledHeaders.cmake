# Precompiled headers: the Qt, standard-library, SQLite and GoogleTest headers that most files
# include are parsed once per target instead of once per file. Off by default: on top of the
# unity batches (cmake/QueltoUnityBuild.cmake) they save nothing measurable on a library batch
# and make a test batch slower (loading the GoogleTest and QtTest image costs more than parsing
# what a batch uses), and ccache cannot cache files built with them unless told to. They may
# still help a build with -DQUELTO_UNITY_BUILD=OFF: turn on with -DQUELTO_PRECOMPILED_HEADERS=ON.
set(_quelto_pch_default OFF)
option(QUELTO_PRECOMPILED_HEADERS "Precompile the most included library headers" ${_quelto_pch_default})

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

# quelto_precompile(target [WIDGETS] [TESTS]): the core headers, plus the widget and test ones.
function(quelto_precompile target)
    if(NOT QUELTO_PRECOMPILED_HEADERS)
        return()
    endif()
    cmake_parse_arguments(PCH "WIDGETS;TESTS" "" "" ${ARGN})
    set(headers ${QUELTO_PCH_CORE})
    if(PCH_WIDGETS)
        list(APPEND headers ${QUELTO_PCH_WIDGETS})
    endif()
    if(PCH_TESTS)
        list(APPEND headers ${QUELTO_PCH_TESTS})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
