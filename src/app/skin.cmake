# Skins and file association: the core files, the panel, the skin plug-in and the skin catalogue.
target_sources(app_core PRIVATE skin_service.cpp association.cpp)
target_sources(moheng_panels PRIVATE skin_panel.cpp)
moheng_carry_plugin(app_core skin)

# Skins 1-94: one style sheet each, made at build time from the committed palette table.
set(SKIN_SOURCE ${CMAKE_SOURCE_DIR}/resources/skins)
set(SKIN_OUT ${CMAKE_CURRENT_BINARY_DIR}/skins)
set(SKIN_FILES)
foreach(n RANGE 1 94)
  list(APPEND SKIN_FILES ${SKIN_OUT}/${n}.qss)
endforeach()
add_custom_command(
  OUTPUT ${SKIN_FILES}
  COMMAND ${CMAKE_COMMAND} -DTABLE=${SKIN_SOURCE}/palettes.tsv -DTEMPLATE=${SKIN_SOURCE}/skin.qss.in
          -DOUT_DIR=${SKIN_OUT} -P ${SKIN_SOURCE}/make_skins.cmake
  DEPENDS ${SKIN_SOURCE}/palettes.tsv ${SKIN_SOURCE}/skin.qss.in ${SKIN_SOURCE}/make_skins.cmake
  COMMENT "Making the skin catalogue"
  VERBATIM)
set_source_files_properties(${SKIN_FILES} PROPERTIES GENERATED TRUE)
qt_add_resources(app_core "skin_catalogue" PREFIX "/moheng/skins" BASE ${SKIN_OUT} FILES ${SKIN_FILES})
