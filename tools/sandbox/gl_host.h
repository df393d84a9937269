// The OpenGL side of the sandbox host: a GLFW window with ImGui's GLFW and OpenGL 3 backends, or, for
// --headless, a hidden window whose context draws into an offscreen framebuffer of the same size.
// Both draw the frame with the same renderer, so a headless screenshot is the picture the window
// shows. The font texture follows the loader's atlas whenever the atlas is built again.
#pragma once
#include <cstdint>
#include <string>

struct GLFWwindow;

struct GlHost {
    GLFWwindow* window = nullptr;
    bool offscreen = false;
    int width = 0, height = 0;
    uint32_t framebuffer = 0, colour_buffer = 0;
    uint32_t font_generation = 0;
    bool platform_backend = false; // the GLFW backend feeds ImGui the window's real input
};

// Opens the window (offscreen: hidden, drawing into a framebuffer) and a 3.3 core context, and
// initialises the OpenGL 3 backend on the current ImGui context; the GLFW backend only for a visible
// window. False when there is no display or no such context; `why` says which.
bool open_gl_host(GlHost& host, int width, int height, bool offscreen, const char* title, std::string& why);
// Before ImGui::NewFrame: the backends' own frame starts; the font texture is uploaded again when
// `atlas_generation` moved since the last upload.
void gl_host_new_frame(GlHost& host, uint32_t atlas_generation);
// After ImGui::Render: clears and draws the frame into the window's back buffer or the framebuffer.
void gl_host_render(GlHost& host);
// The drawn frame as a PNG (after gl_host_render, before gl_host_present).
bool gl_host_screenshot(GlHost& host, const std::string& path);
// Shows the frame (a visible window only) and polls the window's events.
void gl_host_present(GlHost& host);
bool gl_host_should_close(const GlHost& host);
void close_gl_host(GlHost& host);
