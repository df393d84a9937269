/*
 * Sets up the sandbox's Chinese scene: a settings file for the add-on, Chinese names for a
 * scripted fight, and texture functions over OpenGL where the build has GLFW. The three parts
 * share no state.
 */
#include "tools/sandbox/chinese_scene.h"

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/files.h"
#include "tools/sandbox/scripted_fight.h"

#if defined(KESTRIX_SANDBOX_GLFW)
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#endif

bool write_chinese_settings(const std::string& addon_dir)
{
    // dv=1: an existing details-design file, so no first-start migration notice covers the scene.
    const std::string text = "dv=1\nlang=3\n";
    return platform::write_file_replace(platform::join_path(addon_dir, "fenster.ini"), text);
}

// Names go to the agents by position; from the eleventh on, agents keep theirs. The old name is
// copied first, because the join events are found by it.
void use_chinese_names(ScriptedFight& fight)
{
    static const char* const k_names[10] = {
        "\xE6\x99\xA8\xE6\x9B\xA6\xE5\xAE\x88\xE6\x9C\x9B",  // 晨曦守望
        "\xE9\x93\x81\xE7\x9A\xAE\xE5\xB8\x83\xE6\x8B\x89\xE5\x85\x8B",  // 铁皮布拉克
        "\xE4\xBD\x99\xE7\x83\xAC\xE4\xB9\x8B\xE9\xA3\x8E",  // 余烬之风
        "\xE7\x8E\xBB\xE7\x92\x83\xE4\xB9\x8B\xE6\x89\x8B",  // 玻璃之手
        "\xE9\xAA\xA8\xE5\xB9\x95\xE8\x89\xBE\xE6\x96\xAF\xE5\x85\x8B",  // 骨幕艾斯克
        "\xE8\x8D\x86\xE6\xA3\x98\xE8\x8A\xAC\xE5\xA8\x9C",  // 荆棘芬娜
        "\xE9\x9B\xBE\xE7\x94\x9F\xE5\x8A\xA0\xE9\x87\x8C\xE5\x85\x8B",  // 雾生加里克
        "\xE7\x81\xAB\xE8\x8A\xB1\xE5\x93\x88\xE5\xB0\x94\xE8\xBE\xBE",  // 火花哈尔达
        "\xE7\x96\xBE\xE5\xBD\xB1\xE4\xBC\x8A\xE6\xB2\x83",  // 疾影伊沃
        "\xE7\xA2\x8E\xE7\x9F\xB3\xE9\x9B\x85\xE5\xB0\x94",  // 碎石雅尔
    };
    for (size_t i = 0; i < std::size(k_names) && i < fight.agents.size(); ++i) {
        const std::string old = fight.agents[i].name;
        fight.agents[i].name = k_names[i];
        for (ScriptEvent& e : fight.events)
            if (e.feed == ScriptFeed::join && old == e.join.character) {
                // Clearing first and copying at most size - 1 bytes leaves a closing zero byte,
                // also for a name that is cut.
                std::memset(e.join.character, 0, sizeof e.join.character);
                std::strncpy(e.join.character, k_names[i], sizeof e.join.character - 1);
            }
    }
}

#if defined(KESTRIX_SANDBOX_GLFW)
// Needs a current OpenGL context. The texture's number travels as the pointer's value, so texture
// 5 becomes pointer 5 and gl_release turns it back.
static void* gl_create(const unsigned char* rgba, int32_t width, int32_t height)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    if (!id)
        return nullptr;
    glBindTexture(GL_TEXTURE_2D, id);
    // The default filter expects mipmaps, and none are uploaded here.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

static void gl_release(void* texture)
{
    const GLuint id = static_cast<GLuint>(reinterpret_cast<intptr_t>(texture));
    glDeleteTextures(1, &id);
}

const platform::HostTextureFunctions* sandbox_gl_textures()
{
    // Static, so the returned address stays valid after the call.
    static const platform::HostTextureFunctions table{gl_create, gl_release};
    return &table;
}
#else
const platform::HostTextureFunctions* sandbox_gl_textures() { return nullptr; }
#endif
