// qel-viewshot: draws one meter view from a fixture live view text in a real window and saves a
// screenshot, for the pictures of the views in docs/. The views draw only from a parsed model, so a
// fixture text shows them exactly as a live text from the engine or the companion would.
//
//   qel-viewshot SCENE FILE.png      SCENE: boons, raid, deaths, detail, player, curve
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include "core/addon.h"
#include "core/settings.h"
#include "liveview/live_view_model.h"
#include "liveview/live_view_parser.h"
#include "meter/palette.h"
#include "tools/loader/test_loader.h"
#include "tools/sandbox/gl_screenshot.h"
#include "tools/sandbox/view_scenes.h"
#include "views/content_area.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qel-viewshot SCENE FILE.png\n");
        return 2;
    }
    const ViewScene* scene = find_view_scene(argv[1]);
    if (!scene) {
        std::fprintf(stderr, "qel-viewshot: no scene %s\n", argv[1]);
        return 2;
    }
    if (!glfwInit())
        return 1;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    GLFWwindow* window = glfwCreateWindow(scene->width + 40, scene->height + 40, "qel-viewshot", nullptr, nullptr);
    if (!window)
        return 1;
    glfwMakeContextCurrent(window);
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 330");
    TestLoader* loader = test_loader_create(false);
    loader->context = context;
    loader->api.imgui_context = context;
    g_loader_api = &loader->api;

    reset_settings_to_defaults();
    scene->prepare();
    bool ok = false;
    for (int frame = 0; frame < 8; ++frame) {
        glfwPollEvents();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        scene->draw();
        ImGui::Render();
        int w = 0, h = 0;
        glfwGetFramebufferSize(window, &w, &h);
        glViewport(0, 0, w, h);
        glClearColor(0.18f, 0.22f, 0.27f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        if (frame == 7)
            ok = save_gl_screenshot(w, h, argv[2]);
        glfwSwapBuffers(window);
    }
    init_live_view_model(g_live_view);
    g_loader_api = nullptr;
    test_loader_destroy(loader);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext(context);
    glfwDestroyWindow(window);
    glfwTerminate();
    if (!ok)
        std::fprintf(stderr, "qel-viewshot: cannot write %s\n", argv[2]);
    return ok ? 0 : 1;
}
