# Dear ImGui from IMGUI_DIR, built from source as a static library (no warnings of ours on it), with the
# project's build options (cmake/imgui/kestrix_imgui_config.h) for every user of its headers.
add_library(imgui STATIC
  ${IMGUI_DIR}/imgui.cpp ${IMGUI_DIR}/imgui_draw.cpp ${IMGUI_DIR}/imgui_tables.cpp ${IMGUI_DIR}/imgui_widgets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imgui/kestrix_imgui_context.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${IMGUI_DIR})
target_compile_definitions(imgui PUBLIC IMGUI_USER_CONFIG="${CMAKE_CURRENT_LIST_DIR}/imgui/kestrix_imgui_config.h")
target_compile_options(imgui PRIVATE -w)
if(COMMAND kestrix_unity)
  kestrix_unity(imgui)
endif()
