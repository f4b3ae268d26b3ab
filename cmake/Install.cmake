# cmake --install <build> --prefix <prefix>: the plug-ins, both programs and the sessions, and
# the app's desktop entry, icon, AppStream metainfo and the manual pages, where Linux hosts and
# desktops look for them.
install (DIRECTORY "$<TARGET_GENEX_EVAL:Kestrova_VST3,$<TARGET_PROPERTY:Kestrova_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
    DESTINATION ${KESTROVA_INSTALLED_MODULES})
install (DIRECTORY "$<TARGET_GENEX_EVAL:Kestrova_LV2,$<TARGET_PROPERTY:Kestrova_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
    DESTINATION lib/lv2)
install (FILES "$<TARGET_FILE:Kestrova_CLAP>" DESTINATION lib/clap)
install (TARGETS kestrova-render kestrova-app RUNTIME DESTINATION bin)
install (DIRECTORY sessions/ DESTINATION ${KESTROVA_INSTALLED_SESSIONS} FILES_MATCHING PATTERN "*.kses")

set (KESTROVA_APP_ID com.halvren.kestrova)
install (FILES packaging/${KESTROVA_APP_ID}.desktop DESTINATION share/applications)
configure_file (packaging/${KESTROVA_APP_ID}.metainfo.xml.in ${KESTROVA_APP_ID}.metainfo.xml @ONLY)
install (FILES ${CMAKE_BINARY_DIR}/${KESTROVA_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# The PNG sizes are those scripts/render-icons.sh renders.
install (FILES packaging/icons/kestrova.svg DESTINATION share/icons/hicolor/scalable/apps)
file (GLOB kestrova_icons packaging/icons/kestrova-*.png)
foreach (icon ${kestrova_icons})
    string (REGEX REPLACE ".*kestrova-([0-9]+)\\.png$" "\\1" size "${icon}")
    install (FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME kestrova.png)
endforeach()

foreach (command kestrova-render kestrova-app)
    configure_file (packaging/man/${command}.1.in man/${command}.1 @ONLY)
    install (FILES ${CMAKE_BINARY_DIR}/man/${command}.1 DESTINATION share/man/man1)
endforeach()
