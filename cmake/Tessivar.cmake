# Helpers that keep every target alike: precompiled Qt headers for logic and ui
# targets, a refusal of GUI modules in logic, and one call to register a test area.

set(TESSIVAR_PCH_LOGIC <QString> <QList> <QHash> <QVariant> <QDateTime> <QObject> <memory>
    <vector> <optional> <functional>)
set(TESSIVAR_GUI_MODULES Qt6::Widgets Qt6::Charts Qt6::WebEngineWidgets Qt6::WebEngineCore
    Qt6::Multimedia Qt6::WebChannel)

# tessivar_logic(name SOURCES ... LIBS ...): a library that must never reach widgets.
function(tessivar_logic name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    foreach(lib IN LISTS ARG_LIBS)
        if(lib IN_LIST TESSIVAR_GUI_MODULES)
            message(FATAL_ERROR "${name} is a logic library and may not link ${lib}")
        endif()
    endforeach()
    target_precompile_headers(${name} PRIVATE ${TESSIVAR_PCH_LOGIC})
endfunction()

# tessivar_ui(name SOURCES ... LIBS ...): a window library over its logic.
function(tessivar_ui name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC Qt6::Widgets ${ARG_LIBS})
    target_precompile_headers(${name} PRIVATE ${TESSIVAR_PCH_LOGIC} <QWidget>)
endfunction()

# tessivar_test(area [WIDGETS] [NAME exe] SOURCES ... LIBS ...): one GoogleTest executable
# per area, labelled after its src/ folder so that `ctest -L area` runs it alone. WIDGETS
# gives window tests a QApplication.
function(tessivar_test area)
    cmake_parse_arguments(ARG "WIDGETS" "NAME" "SOURCES;LIBS" ${ARGN})
    set(exe test_${area})
    if(ARG_NAME)
        set(exe ${ARG_NAME})
    endif()
    set(support tessivar_test_support)
    if(ARG_WIDGETS)
        set(support tessivar_test_support_widgets)
    endif()
    add_executable(${exe} ${ARG_SOURCES})
    target_link_libraries(${exe} PRIVATE ${support} ${ARG_LIBS})
    gtest_discover_tests(${exe}
        PROPERTIES LABELS ${area} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        DISCOVERY_TIMEOUT 60)
endfunction()

