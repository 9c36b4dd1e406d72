# JUCE's VST2 code includes <pluginterfaces/vst2.x/aeffect.h> and aeffectx.h. Debian ships clean-room
# headers under pluginterfaces/fst; this writes a small header folder in the build tree that forwards
# those names to them. The speaker array of the speaker arrangement is given its 8-entry layout
# (offsets unchanged), because JUCE's host side allocates the struct with 8 entries; the pin flags
# get their values (below).
set(ZAPLING_FST_DIR "/usr/include/pluginterfaces/fst" CACHE PATH "Folder of Debian's fst headers")
if(NOT EXISTS "${ZAPLING_FST_DIR}/fst.h")
    message(FATAL_ERROR "fst.h not found in ${ZAPLING_FST_DIR}: install fst-dev")
endif()

set(ZAPLING_VST2_SDK "${CMAKE_BINARY_DIR}/vst2sdk")
file(READ "${ZAPLING_FST_DIR}/fst.h" zapling_fst_text)
string(REPLACE "t_fstSpeakerProperties speakers[];" "t_fstSpeakerProperties speakers[8];"
       zapling_fst_text "${zapling_fst_text}")
# The pin properties get their reserved tail as well: JUCE's plug-in side writes a short label of
# nine bytes (with its terminator) into the eight-byte field, which the reserved bytes absorb.
string(REPLACE "  char shortLabel[8];\n} FST_UNKNOWN(t_fstPinProperties);"
               "  char shortLabel[8];\n  char future[48];\n} FST_UNKNOWN(t_fstPinProperties);"
       zapling_fst_text "${zapling_fst_text}")
if(NOT zapling_fst_text MATCHES "char future\\[48\\];")
    message(FATAL_ERROR "Could not give the VST2 pin properties their reserved bytes")
endif()
# fst leaves the pin-property flags at 0, so a host would read the outputs as unpaired mono pins.
# They get their documented VST2 values: active 1, first of a stereo pair 2, speaker arrangement 4.
foreach(flag "PinIsActive;0" "PinIsStereo;1" "PinUseSpeaker;2")
    list(GET flag 0 zapling_pin_flag)
    list(GET flag 1 zapling_pin_bit)
    string(REPLACE "FST_FLAG_UNKNOWN(${zapling_pin_flag})," "FST_FLAG(${zapling_pin_flag}, ${zapling_pin_bit}),"
           zapling_fst_text "${zapling_fst_text}")
    if(NOT zapling_fst_text MATCHES "FST_FLAG\\(${zapling_pin_flag}, ${zapling_pin_bit}\\)")
        message(FATAL_ERROR "Could not give the VST2 pin flag ${zapling_pin_flag} its value")
    endif()
endforeach()
file(WRITE "${ZAPLING_VST2_SDK}/pluginterfaces/vst2.x/fst.h" "${zapling_fst_text}")
foreach(name aeffect.h aeffectx.h)
    file(WRITE "${ZAPLING_VST2_SDK}/pluginterfaces/vst2.x/${name}"
"#pragma once
#ifndef FST_DONT_DEPRECATE_UNKNOWN
 #define FST_DONT_DEPRECATE_UNKNOWN 1
#endif
#ifndef FST2VST
 #define FST2VST 1
#endif
#include \"fst.h\"
")
endforeach()
juce_set_vst2_sdk_path("${ZAPLING_VST2_SDK}")
