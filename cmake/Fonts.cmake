# The embedded fonts. tools/fonts/prepare_fonts.sh makes them in fonts/generated (ignored by git: font
# files are never committed); each is embedded with one .incbin into the add-on's read-only data.
get_filename_component(kestrix_font_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(KESTRIX_FONT_DIR "${kestrix_font_root}/fonts/generated" CACHE PATH "Folder with the prepared font files")
option(KESTRIX_PREPARE_FONTS "Make or refresh the font files at configure time (tools/fonts/prepare_fonts.sh)" ON)

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${kestrix_font_root}/fonts/font_sources.tsv ${kestrix_font_root}/fonts/package-lock.json
  ${kestrix_font_root}/tools/fonts/prepare_fonts.sh ${kestrix_font_root}/tools/fonts/cut_cjk_font.py)

if(KESTRIX_PREPARE_FONTS)
  execute_process(COMMAND ${kestrix_font_root}/tools/fonts/prepare_fonts.sh ${KESTRIX_FONT_DIR}
                  RESULT_VARIABLE kestrix_fonts_rc)
  if(NOT kestrix_fonts_rc EQUAL 0)
    message(FATAL_ERROR "The embedded fonts could not be prepared (see the lines above). "
                        "Run tools/setup.sh, or tools/fonts/prepare_fonts.sh once the packages are there.")
  endif()
endif()

file(STRINGS ${kestrix_font_root}/fonts/font_sources.tsv kestrix_font_rows REGEX "^[a-z0-9]+\t")
set(kestrix_font_names "")
foreach(row IN LISTS kestrix_font_rows)
  string(REGEX REPLACE "\t.*" "" name "${row}")
  list(APPEND kestrix_font_names ${name})
endforeach()

set(kestrix_font_files "")
foreach(name IN LISTS kestrix_font_names)
  list(APPEND kestrix_font_files ${KESTRIX_FONT_DIR}/${name}.ttf)
endforeach()
list(APPEND kestrix_font_files ${KESTRIX_FONT_DIR}/notosanscjk.otf ${KESTRIX_FONT_DIR}/cjk_coverage.bin)
foreach(file IN LISTS kestrix_font_files)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "Font file ${file} is missing. Run tools/fonts/prepare_fonts.sh (tools/setup.sh "
                        "installs what it needs), or point KESTRIX_FONT_DIR at a prepared folder.")
  endif()
endforeach()

# kx_font_<name> .. kx_font_<name>_end for every file; a zero byte follows each so that nothing reads
# past a blob's end by accident.
if(WIN32)
  set(kestrix_rodata ".section .rdata,\"dr\"")
  set(kestrix_hidden "")
else()
  set(kestrix_rodata ".section .rodata")
  set(kestrix_hidden "  .hidden kx_font_\\name\n  .hidden kx_font_\\name\\()_end\n")
endif()
set(asm "/* Made by cmake/Fonts.cmake: the embedded font files. */\n")
string(APPEND asm ".macro kx_font name, file\n  ${kestrix_rodata}\n  .balign 16\n  .globl kx_font_\\name\n"
       "  .globl kx_font_\\name\\()_end\n${kestrix_hidden}kx_font_\\name:\n  .incbin \"\\file\"\n"
       "kx_font_\\name\\()_end:\n  .byte 0\n.endm\n")
foreach(name IN LISTS kestrix_font_names)
  string(APPEND asm "kx_font ${name}, \"${KESTRIX_FONT_DIR}/${name}.ttf\"\n")
endforeach()
string(APPEND asm "kx_font cjk, \"${KESTRIX_FONT_DIR}/notosanscjk.otf\"\n")
string(APPEND asm "kx_font cjk_coverage, \"${KESTRIX_FONT_DIR}/cjk_coverage.bin\"\n")
if(NOT WIN32)
  string(APPEND asm ".section .note.GNU-stack,\"\",@progbits\n")
endif()
set(KESTRIX_FONT_ASM ${CMAKE_BINARY_DIR}/generated/embedded_font_data.S)
file(CONFIGURE OUTPUT ${KESTRIX_FONT_ASM} CONTENT "${asm}")
set_source_files_properties(${KESTRIX_FONT_ASM} PROPERTIES OBJECT_DEPENDS "${kestrix_font_files}")
