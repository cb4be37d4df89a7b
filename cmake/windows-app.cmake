# What makes the program a Windows GUI executable: its resources and the GUI subsystem.
enable_language(RC)

set(QORVI_RESOURCE_SCRIPT ${CMAKE_SOURCE_DIR}/resources/qorvi.rc)
target_sources(qorvi PRIVATE ${QORVI_RESOURCE_SCRIPT})
# windres finds the icon and the manifest through the include path; the build does not see them
# as inputs of the script unless told.
set_source_files_properties(${QORVI_RESOURCE_SCRIPT} TARGET_DIRECTORY qorvi PROPERTIES
  INCLUDE_DIRECTORIES "${CMAKE_SOURCE_DIR}/icons;${CMAKE_SOURCE_DIR}/resources"
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/icons/icon.ico;${CMAKE_SOURCE_DIR}/resources/qorvi.manifest")
# -mwindows: no console window opens with the program; redirected standard streams still work.
set_target_properties(qorvi PROPERTIES WIN32_EXECUTABLE ON)

# Size: the default terminate handler's demangler is left out (see terminate_names.cpp).
target_sources(qorvi PRIVATE ${CMAKE_SOURCE_DIR}/shell/platform/win32/terminate_names.cpp)
target_link_options(qorvi PRIVATE -Wl,--wrap=__cxa_demangle)
