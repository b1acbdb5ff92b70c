# Collects the sources of a deliverable: every .h/.cpp/.qrc below the given folders.
function(lmv_collect_sources out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${dir}/*.cpp ${dir}/*.h ${dir}/*.hpp ${dir}/*.qrc)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

set(LMV_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(LMV_WARNINGS_AS_ERRORS)
  list(APPEND LMV_WARNINGS -Werror)
endif()

# The QML and JavaScript files of the given resource files compiled ahead of time (qmlcachegen)
# into the target: the engine takes each file's compiled form from the program instead of
# compiling the file when a screen first needs it (hundreds of milliseconds for the large screens
# on a first visit, with no compiled copy in the user's cache yet). The files stay in the resources
# under the same paths; the resource data gets a name of its own ("<name>_files"), and the
# generated loader, which registers the compiled forms, keeps the resource's usual name and
# brings the data in with it.
function(lmv_add_compiled_qml target)
  get_target_property(qmake Qt5::qmake IMPORTED_LOCATION)
  get_filename_component(qtbin ${qmake} DIRECTORY)
  set(cachegen ${qtbin}/qmlcachegen)
  get_target_property(rcc Qt5::rcc IMPORTED_LOCATION)
  set(outdir ${CMAKE_CURRENT_BINARY_DIR}/${target}_qmlcache)
  set(units)
  set(mappings)
  set(resources)
  foreach(qrc ${ARGN})
    get_filename_component(qrc ${qrc} ABSOLUTE)
    get_filename_component(name ${qrc} NAME_WE)
    set_source_files_properties(${qrc} PROPERTIES AUTORCC_OPTIONS "-name;${name}_files")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qrc})
    execute_process(COMMAND ${rcc} -list ${qrc} OUTPUT_VARIABLE files)
    string(REGEX REPLACE "[\r\n]+" ";" files "${files}")
    foreach(f ${files})
      if(f MATCHES "\\.(qml|js)$")
        get_filename_component(fname ${f} NAME)
        string(MAKE_C_IDENTIFIER "${name}_${fname}" unit)
        set(out ${outdir}/${unit}.cpp)
        add_custom_command(OUTPUT ${out}
          COMMAND ${cachegen} --resource=${qrc} ${f} -o ${out}
          DEPENDS ${f} ${qrc} ${cachegen} VERBATIM)
        list(APPEND units ${out})
      endif()
    endforeach()
    list(APPEND mappings "--resource-file-mapping=${qrc}=${outdir}/${name}_files.qrc")
    list(APPEND resources ${qrc})
  endforeach()
  set(loader ${outdir}/qmlcache_loader.cpp)
  add_custom_command(OUTPUT ${loader}
    COMMAND ${cachegen} ${mappings} ${resources} -o ${loader}
    DEPENDS ${resources} ${cachegen} VERBATIM)
  set_source_files_properties(${units} ${loader} PROPERTIES SKIP_AUTOGEN ON GENERATED ON)
  target_sources(${target} PRIVATE ${units} ${loader})
endfunction()
