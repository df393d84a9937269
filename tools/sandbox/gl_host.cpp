/*
 * Runs one GLFW window with an OpenGL 3.3 core context and draws ImGui's frames on it. The calls
 * share a GlHost: after open_gl_host each frame goes through gl_host_new_frame, gl_host_render,
 * perhaps gl_host_screenshot, then gl_host_present, and close_gl_host ends the run. The offscreen
 * flag picks between the window's back buffer and a framebuffer object as the target. The ImGui
 * context must exist before opening and outlive closing, since the backends attach to it.
 */
#include "tools/sandbox/gl_host.h"

#define GLFW_INCLUDE_NONE
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include "tools/sandbox/gl_screenshot.h"

bool open_gl_host(GlHost& host, int width, int height, bool offscreen, const char* title, std::string& why)
{
    // From here each failure path leaves window null and undoes its own GLFW work, because
    // close_gl_host returns at once on a null window.
    host = GlHost{};
    if (!glfwInit()) {
        why = "no display (run it under xvfb-run -a)";
        return false;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_VISIBLE, offscreen ? GLFW_FALSE : GLFW_TRUE);
    host.window = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (!host.window) {
        glfwTerminate();
        why = "no OpenGL 3.3 core context";
        return false;
    }
    glfwMakeContextCurrent(host.window);
    glfwSwapInterval(offscreen ? 0 : 1);
    host.offscreen = offscreen;
    host.width = width;
    host.height = height;
    if (offscreen) {
        // A framebuffer of its own: a hidden window's back buffer holds no defined pixels.
        GLuint fb = 0, colour = 0;
        glGenFramebuffers(1, &fb);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        // The GL objects go before the window, while the context that owns them still exists.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glDeleteFramebuffers(1, &fb);
            glDeleteRenderbuffers(1, &colour);
            glfwDestroyWindow(host.window);
            glfwTerminate();
            host.window = nullptr;
            why = "no offscreen framebuffer";
            return false;
        }
        host.framebuffer = fb;
        host.colour_buffer = colour;
    } else {
        // True installs GLFW's input callbacks. Offscreen skips this backend, so the caller has to
        // set DisplaySize and DeltaTime itself.
        ImGui_ImplGlfw_InitForOpenGL(host.window, true);
        host.platform_backend = true;
    }
    ImGui_ImplOpenGL3_Init("#version 330");
    return true;
}

void gl_host_new_frame(GlHost& host, uint32_t atlas_generation)
{
    ImGui_ImplOpenGL3_NewFrame(); // makes the device objects and the font texture the first time
    if (host.font_generation != atlas_generation) {
        // The old texture is deleted first, since creating a new one overwrites the backend's only
        // record of its name.
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
        host.font_generation = atlas_generation;
    }
    if (host.platform_backend)
        ImGui_ImplGlfw_NewFrame();
}

void gl_host_render(GlHost& host)
{
    int w = host.width, h = host.height;
    // A visible window is asked for its size in pixels each frame, as resizing or display scaling
    // can make it differ from the size it was opened with.
    if (host.offscreen)
        glBindFramebuffer(GL_FRAMEBUFFER, host.framebuffer);
    else
        glfwGetFramebufferSize(host.window, &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(0.18f, 0.22f, 0.27f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

bool gl_host_screenshot(GlHost& host, const std::string& path)
{
    int w = host.width, h = host.height;
    if (host.offscreen) {
        glBindFramebuffer(GL_FRAMEBUFFER, host.framebuffer);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        return save_gl_screenshot(w, h, path, GL_COLOR_ATTACHMENT0);
    }
    glfwGetFramebufferSize(host.window, &w, &h);
    return save_gl_screenshot(w, h, path, GL_BACK);
}

void gl_host_present(GlHost& host)
{
    // With no swap offscreen, glFinish waits until the frame's drawing is complete.
    if (!host.offscreen)
        glfwSwapBuffers(host.window);
    else
        glFinish();
    glfwPollEvents();
}

bool gl_host_should_close(const GlHost& host) { return !host.offscreen && glfwWindowShouldClose(host.window); }

void close_gl_host(GlHost& host)
{
    if (!host.window)
        return;
    // The renderer frees its GL objects here, so the context must still be current; the window
    // goes last.
    ImGui_ImplOpenGL3_Shutdown();
    if (host.platform_backend)
        ImGui_ImplGlfw_Shutdown();
    if (host.framebuffer) {
        const GLuint fb = host.framebuffer, colour = host.colour_buffer;
        glDeleteFramebuffers(1, &fb);
        glDeleteRenderbuffers(1, &colour);
    }
    glfwDestroyWindow(host.window);
    glfwTerminate();
    host = GlHost{};
}
