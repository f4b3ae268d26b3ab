# Builds everything, JUCE included, with the given sanitizers ("address,undefined" or "thread").
set (KESTROVA_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread")

if (KESTROVA_SANITIZE)
    add_compile_options (-fsanitize=${KESTROVA_SANITIZE} -fno-omit-frame-pointer -g)
    add_link_options (-fsanitize=${KESTROVA_SANITIZE})

    if (KESTROVA_SANITIZE MATCHES "undefined")
        add_compile_options (-fno-sanitize-recover=undefined)
    endif()
endif()
