# How the framework's own module sources are compiled, apart from the project's sources.
#
# Sanitizer builds (ZAPLING_SANITIZERS) instrument every source of the project. The framework's
# module sources are treated apart, because instrumenting them costs more than it finds:
# - UndefinedBehaviorSanitizer makes a framework module four times slower to compile (the GUI
#   module takes about 160 s instead of 40 s), and what it would find there is the framework's, not
#   ours. AddressSanitizer stays on them: the product's misuse of the framework (a component used
#   after it was deleted) shows up inside the framework's code.
# - ThreadSanitizer keeps everything instrumented: code it does not see gives it false reports.
#
# The tools' own copies of the framework (the VST2 test host, the picture generator) are test
# equipment: no AddressSanitizer or UndefinedBehaviorSanitizer (the plug-in a host loads keeps its
# instrumentation, and the host still links the sanitizers' run time), and light optimisation in
# a release build, which halves their compile time and changes no result: the build keeps strict
# floating point, so every optimisation level computes the same pixels.

# Removes the sanitizers in `sanitizers` (a comma-separated list) from the framework module sources
# compiled by targets of `directory`, where the build uses any of them.
function(zapling_framework_without_sanitizers directory sanitizers)
    string(REPLACE "," ";" wanted "${sanitizers}")
    string(REPLACE "," ";" used "${ZAPLING_SANITIZERS}")
    set(removed "")
    foreach(sanitizer IN LISTS wanted)
        if(sanitizer IN_LIST used)
            list(APPEND removed ${sanitizer})
        endif()
    endforeach()
    if(removed)
        list(JOIN removed "," removed)
        set_property(SOURCE ${zapling_juce_module_sources} DIRECTORY "${directory}"
                     APPEND PROPERTY COMPILE_OPTIONS "-fno-sanitize=${removed}")
    endif()
endfunction()

# The framework module sources of a tool's targets in `directory`, compiled as test equipment.
function(zapling_framework_as_test_equipment directory)
    zapling_framework_without_sanitizers("${directory}" address,undefined)
    if(CMAKE_BUILD_TYPE STREQUAL "Release")
        set_property(SOURCE ${zapling_juce_module_sources} DIRECTORY "${directory}"
                     APPEND PROPERTY COMPILE_OPTIONS "-O1")
    endif()
endfunction()
