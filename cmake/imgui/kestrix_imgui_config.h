// Dear ImGui build options of this project (IMGUI_USER_CONFIG).
//
// ImGui's current context is per thread. The Chinese font atlas is built on a thread of its own, and
// every ImGui allocation counts itself into the current context without a lock; with one process-wide
// context pointer the build thread's counting raced the render thread's. Each thread now starts with no
// context, so the build thread counts into none, and the render callbacks name the loader's context
// before they draw.
#pragma once

struct ImGuiContext;
extern thread_local ImGuiContext* g_imgui_thread_context;
#define GImGui g_imgui_thread_context
