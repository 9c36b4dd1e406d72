# Warnings for the project's own code. JUCE's headers trip a few GCC 12 false positives
# (dangling-pointer in its listener lists), which are switched off rather than hidden per file.
function(zapling_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wno-unused-parameter
        $<$<COMPILE_LANGUAGE:CXX>:-Wno-dangling-pointer -Wno-cpp>)
endfunction()
