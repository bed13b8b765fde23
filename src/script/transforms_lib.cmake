# The script transforms' libraries: jsmin and js-beautify from node_modules with our shim around them.
target_sources(script_core PRIVATE transforms_lib.cpp)
set(TRANSFORMS_JSMIN ${MOHENG_NODE_MODULES}/jsmin/jsmin.js)
set(TRANSFORMS_BEAUTIFY ${MOHENG_NODE_MODULES}/js-beautify/js/lib/beautify.js)
set_source_files_properties(${TRANSFORMS_JSMIN} PROPERTIES QT_RESOURCE_ALIAS jsmin.js)
set_source_files_properties(${TRANSFORMS_BEAUTIFY} PROPERTIES QT_RESOURCE_ALIAS beautify.js)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/transforms_shim_head.js PROPERTIES QT_RESOURCE_ALIAS shim_head.js)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/transforms_shim_tail.js PROPERTIES QT_RESOURCE_ALIAS shim_tail.js)
qt_add_resources(script_core "transforms_lib" PREFIX "/script/transforms" FILES
  ${TRANSFORMS_JSMIN}
  ${TRANSFORMS_BEAUTIFY}
  ${CMAKE_CURRENT_SOURCE_DIR}/transforms_shim_head.js
  ${CMAKE_CURRENT_SOURCE_DIR}/transforms_shim_tail.js)
