# Unity builds: the sources of a target are compiled together, folder by folder, in groups of at most
# KESTRIX_UNITY_BATCH files (in name order), so that each group parses the shared headers (the
# standard library, Dear ImGui, GoogleTest, the add-on's own) and emits their inline code once
# instead of once per file. The compile flags stay those of the target.
#
# A new source needs nothing here. If a unity build then reports a redefinition or an ambiguous call
# between two files of one folder (two file-local helpers or types of the same name), add the newer
# file to KESTRIX_UNITY_APART: it is then compiled on its own. -DKESTRIX_UNITY=OFF builds every file
# on its own (quicker for a single edited file).
option(KESTRIX_UNITY "Compile the sources of each folder together (unity build)" ON)
set(KESTRIX_UNITY_BATCH 12 CACHE STRING "Most files compiled together in one unity group")
get_filename_component(KESTRIX_UNITY_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# Paths from the tree's root. Files whose file-local names meet a sibling's, and the large generated
# tables (they include almost nothing and stay out of the rebuilds of their folder).
set(KESTRIX_UNITY_APART
  data/image_fairy_background.cpp data/images_boon.cpp data/images_design.cpp data/images_spec.cpp
  data/ui_text_table_de.cpp data/ui_text_table_en.cpp data/ui_text_table_zh.cpp
  liveview/live_view_parser.cpp liveview/writer_debuffs.cpp
  meter/compact_view.cpp meter/header_strip.cpp meter/meter_live_data.cpp meter/meter_window.cpp
  meter/picture_levels.cpp
  options/options_sections_a.cpp options/options_sections_b.cpp
  services/profile_text.cpp
  uikit/palette.cpp uikit/setting_widgets.cpp
  views/boon_table.cpp views/defence_view.cpp views/enemy_skills.cpp views/detail_rows.cpp views/player_window.cpp
  tests/feed/test_combat_callbacks.cpp tests/feed/test_fight_tail.cpp tests/meter/test_compact_view.cpp tests/meter/test_header_strip.cpp
  tests/views/test_content_area.cpp tests/views/test_detail_rows.cpp
  tools/sandbox/gl_host.cpp
)

function(kestrix_unity target)
  if(NOT KESTRIX_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(keys "")
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.(cpp|cc|cxx)$" OR src MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${source_dir}")
    file(RELATIVE_PATH rel "${KESTRIX_UNITY_ROOT}" "${path}")
    if(rel IN_LIST KESTRIX_UNITY_APART)
      continue()
    endif()
    get_filename_component(folder "${rel}" DIRECTORY)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    list(APPEND files_${key} "${path}")
    list(APPEND keys ${key})
  endforeach()
  list(REMOVE_DUPLICATES keys)
  foreach(key IN LISTS keys)
    list(SORT files_${key})
    set(i 0)
    foreach(path IN LISTS files_${key})
      math(EXPR n "${i} / ${KESTRIX_UNITY_BATCH}")
      set_source_files_properties("${path}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${key}_${n}")
      math(EXPR i "${i} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A type of an anonymous namespace in an included .cpp file is what a unity group is made of.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
