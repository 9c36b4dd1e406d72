# Precompiled framework headers. Parsing the framework's headers is most of what compiling one of
# the project's sources costs (about 17 of 19 seconds for a widget), and every build pays it for
# each source; a target's sources share one parse instead.
#
# The engine's sources stay out: they see the audio basics only, never the GUI headers (and the X11
# macros those bring). So do the framework's module sources, which set their own configuration
# before they include their headers.

# Every framework module source that a target of this project may compile.
get_target_property(zapling_juce_module_dirs juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
set(zapling_juce_module_sources "")
foreach(dir IN LISTS zapling_juce_module_dirs)
    file(GLOB sources "${dir}/*/*.cpp")
    list(APPEND zapling_juce_module_sources ${sources})
endforeach()

# Precompiles the framework headers for `target`. WITH_TEST_FRAMEWORK puts GoogleTest first (the X11
# headers that the framework brings define macros such as None, which GoogleTest uses as names);
# AUDIO_BASICS_ONLY gives the engine's headers alone. Sources listed after SKIP keep no prefix.
function(zapling_precompile_framework target)
    cmake_parse_arguments(PCH "WITH_TEST_FRAMEWORK;AUDIO_BASICS_ONLY" "" "SKIP" ${ARGN})
    set(headers "")
    if(PCH_WITH_TEST_FRAMEWORK)
        list(APPEND headers "<gtest/gtest.h>")
    endif()
    if(PCH_AUDIO_BASICS_ONLY)
        list(APPEND headers "<juce_audio_basics/juce_audio_basics.h>")
    else()
        list(APPEND headers "<juce_audio_utils/juce_audio_utils.h>")
    endif()
    foreach(header IN LISTS headers)
        target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach()

    get_target_property(target_dir ${target} SOURCE_DIR)
    set(skipped ${zapling_juce_module_sources} ${PCH_SKIP})
    if(skipped)
        set_source_files_properties(${skipped} DIRECTORY "${target_dir}" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()
