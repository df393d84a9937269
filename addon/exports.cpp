// The library's only exports: the definition record getter and the version marker.
#include "addon/addon.h"

#if defined(_WIN32)
#define KESTRIX_EXPORT extern "C" __declspec(dllexport)
#else
#define KESTRIX_EXPORT extern "C" __attribute__((visibility("default")))
#endif

KESTRIX_EXPORT AddonDefinition* GetAddonDef() { return get_addon_definition(); }

KESTRIX_EXPORT const char QEL_Kestrix_Version[] = "QEL-KESTRIX-VERSION 2.29";

#if defined(_WIN32)
extern "C" int __stdcall DllMain(void* instance, unsigned long reason, void* reserved)
{
    return dll_main(instance, static_cast<uint32_t>(reason), reserved);
}
#endif
