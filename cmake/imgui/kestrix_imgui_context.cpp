// The per-thread current context that kestrix_imgui_config.h puts in place of ImGui's global one.
#include <imgui.h>

thread_local ImGuiContext* g_imgui_thread_context = nullptr;
