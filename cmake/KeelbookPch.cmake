# Most of the suite's sources include the same Qt headers, and parsing them is
# much of the time a source takes to compile. kb_pch compiles them once with
# the libraries' own flags, and every library and program that uses Qt reuses
# that header (kb_use_product_pch, called once the suite's directories are
# added).
# Only the Qt module macros (QT_GUI_LIB, ...) differ between those targets.
# gcc refuses a header made under a macro the source lacks, but takes one
# made without a macro the source has, as long as the header never reads it
# (only Qt's test headers, left out here, do): so kb_pch takes Qt Core's
# macros, which every Qt target has, and only the other modules' folders.
# clang (the fuzz build) refuses a header made under other macros, so it
# compiles the sources as they stand.
option(KB_PCH "Compile the headers most sources include once for all of the suite's code (gcc)" ON)

function(kb_product_pch_owner)
  if(NOT KB_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  add_library(kb_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/Precompiled.cpp)
  target_link_libraries(kb_pch PRIVATE Qt6::Core)
  target_include_directories(kb_pch SYSTEM PRIVATE
    $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
  set_target_properties(kb_pch PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_precompile_headers(kb_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/Precompiled.h)
endfunction()

# True when <target> reaches a Qt module through what it links: a target
# without Qt is compiled without -fPIC, and gcc refuses the header there.
function(kb_links_qt target out)
  set(seen "")
  set(queue ${target})
  set(found FALSE)
  while(queue AND NOT found)
    list(POP_FRONT queue t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    if(t MATCHES "^Qt6::")
      set(found TRUE)
      break()
    endif()
    get_target_property(type ${t} TYPE)
    set(libs "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${t} LINK_LIBRARIES)
      if(own)
        list(APPEND libs ${own})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND libs ${iface})
    endif()
    foreach(lib IN LISTS libs)
      if(lib MATCHES "^[A-Za-z0-9_:.+-]+$")
        list(APPEND queue ${lib})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every library and program in <dir> and the directories under it that
# compiles C++ against Qt reuses kb_pch. A target's moc file is left without:
# it is often empty, and an empty source would pay for the header's templates
# and gain nothing.
function(kb_use_product_pch dir)
  if(NOT TARGET kb_pch)
    return()
  endif()
  set(dirs ${dir})
  while(dirs)
    list(POP_FRONT dirs d)
    get_property(subdirs DIRECTORY ${d} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${d} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(t STREQUAL "kb_pch" OR NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
        continue()
      endif()
      get_target_property(sources ${t} SOURCES)
      if(NOT sources MATCHES "\\.cpp")
        continue()
      endif()
      kb_links_qt(${t} qt)
      if(qt)
        target_precompile_headers(${t} REUSE_FROM kb_pch)
        get_target_property(automoc ${t} AUTOMOC)
        get_target_property(bindir ${t} BINARY_DIR)
        if(automoc)
          set_source_files_properties(${bindir}/${t}_autogen/mocs_compilation.cpp
            TARGET_DIRECTORY ${t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
      endif()
    endforeach()
  endwhile()
endfunction()
