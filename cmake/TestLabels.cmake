# Labels and environment of the GoogleTest programs' tests.
#
#   <area>   every headless test of the program (engine, core, kit, editor, plugin)
#   <area>-threads  the headless tests that drive the code from several threads at once, e.g.
#            engine-threads. ctest -L takes a regular expression, so -L engine still selects them
#            and -L threads selects all of them: scripts/run-tsan.sh runs exactly these under
#            ThreadSanitizer. (One label each: a list does not survive the test discovery.)
#   gui      suites whose name ends in "Gui": they need an X display and run under xvfb-run.
#
# Headless tests see ZAPLING_HEADLESS_DISPLAY as DISPLAY: a name that no X server can answer to
# (it has no ":"), so a test that reaches for a display behaves the same on every machine. With
# DISPLAY unset the framework would fall back to ":0.0" and use whatever server runs there.

set(ZAPLING_HEADLESS_DISPLAY "no-display" CACHE STRING "DISPLAY of the headless tests: a name no X server answers to")

# zapling_discover_tests(<target> <area> <thread filter>)
# The thread filter is a GoogleTest filter ("Suite.*:Other.Test*") naming the thread tests.
function(zapling_discover_tests target area thread_filter)
    set(headless_env "DISPLAY=${ZAPLING_HEADLESS_DISPLAY}")
    if(thread_filter)
        gtest_discover_tests(${target}
            TEST_PREFIX "${area}."
            TEST_FILTER "-*Gui.*:${thread_filter}"
            DISCOVERY_TIMEOUT 60
            PROPERTIES LABELS ${area} ENVIRONMENT "${headless_env}")
        gtest_discover_tests(${target}
            TEST_PREFIX "${area}."
            TEST_FILTER "${thread_filter}-*Gui.*"
            DISCOVERY_TIMEOUT 60
            PROPERTIES LABELS ${area}-threads ENVIRONMENT "${headless_env}")
    else()
        gtest_discover_tests(${target}
            TEST_PREFIX "${area}."
            TEST_FILTER "-*Gui.*"
            DISCOVERY_TIMEOUT 60
            PROPERTIES LABELS ${area} ENVIRONMENT "${headless_env}")
    endif()
    gtest_discover_tests(${target}
        TEST_PREFIX "${area}."
        TEST_FILTER "*Gui.*"
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS gui)
endfunction()
