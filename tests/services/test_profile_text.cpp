// The profile text: the writer's form, a round trip through the import, the import's cases, the
// templates with their sizes and undo, and pasted profiles landing in the saved list.
#include <gtest/gtest.h>

#include <cstring>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "services/companion_link.h"
#include "services/profile_text.h"
#include "services/saved_profiles.h"
#include "tests/support/fixtures.h"

namespace {

// Starts each test with the add-on loaded but no saved profiles, no selection (-1) and no undo
// text. The clearing comes after load() so that it also covers whatever loading put there.
class ProfileText : public LoadedAddon {
protected:
    void SetUp() override
    {
        LoadedAddon::SetUp();
        load();
        g_saved_profiles.clear();
        g_profiles_loaded = 0;
        g_saved_profile_selection = -1;
        g_profile_undo_text.clear();
    }
    // Slots count from 0 but the profile text counts windows from 1: slot 1 is window 2 with the
    // prefix "w2.", and slot 3 is written as "w4.".
    static void open_window(int32_t slot, const char* tab)
    {
        set_window_slot_used(slot, true);
        std::strcpy(g_window_slots[slot].settings.tab, tab);
    }
    // Leaves a request in the pending globals and has it served at once on this thread. With paste
    // set, a profile that imports also goes into the saved list.
    static void import(const std::string& text, bool paste = false)
    {
        g_pending_profile_text = text;
        g_pending_profile_apply = 1;
        g_pending_profile_from_paste = paste ? 1 : 0;
        serve_profile_requests();
    }
    // Swaps the queue out under its lock, so each call returns what was posted since the last one.
    // Tests also call it just to throw older posts away.
    static std::vector<CompanionPost> take_posts()
    {
        std::lock_guard<std::mutex> lock(g_link_lock);
        std::vector<CompanionPost> out;
        out.swap(g_companion_posts);
        return out;
    }
};

} // namespace

// A pasted text is bounded: far above anything the writer produces it is refused whole (it would be
// searched on the render thread), while a real profile behind a long chat line still imports.
TEST_F(ProfileText, PastedTextSizeBound)
{
    // A theme other than the default, so a successful import can be told from the reset settings.
    std::strcpy(g_settings.theme, "fairy");
    const std::string profile = build_profile_text();
    ASSERT_LT(profile.size() * 4, k_profile_input_max) << "the bound is far above the writer's text";
    reset_settings_to_defaults();
    // Filler and profile together are exactly k_profile_input_max bytes, which is still accepted.
    // The second half adds a single 'x' and must be refused.
    const std::string chat(k_profile_input_max - profile.size(), 'x');
    import(chat + profile, true);
    EXPECT_EQ(g_toast_text, "Profil übernommen");
    EXPECT_STREQ(g_settings.theme, "fairy");
    EXPECT_EQ(g_saved_profiles.size(), 1u);

    // Back to the defaults and an empty list, or the results of the first import would hide a
    // second one.
    reset_settings_to_defaults();
    g_saved_profiles.clear();
    import(chat + "x" + profile, true);
    EXPECT_EQ(g_toast_text, "Kein QEL-Profil in der Zwischenablage");
    EXPECT_STRNE(g_settings.theme, "fairy");
    EXPECT_TRUE(g_saved_profiles.empty());
    // The paste mark is cleared on a refusal too; left set, it would make the next import count as
    // a paste.
    EXPECT_EQ(g_pending_profile_from_paste, 0);
}

// rfind(text, 0) == 0 is a "starts with" check. The absent keys matter as much as the present
// ones: windows that are not open write no "w2." keys, and visible is not written at all.
TEST_F(ProfileText, DefaultTextBeginsWithTheAppearanceKeys)
{
    const std::string text = build_profile_text();
    EXPECT_EQ(text.rfind("QEL-PROFIL 2;theme=details;images=1;opacity=0.92;font=nexus;", 0), 0u) << text;
    EXPECT_EQ(text.find("\n"), std::string::npos);
    EXPECT_EQ(text.find("w2."), std::string::npos);
    EXPECT_EQ(text.find(";visible="), std::string::npos);
    EXPECT_NE(text.find(";tab=dmg;metric=dps;"), std::string::npos);
}

TEST_F(ProfileText, RoundTripReopensTheUsedWindows)
{
    // The values here and below differ from the defaults, so a key lost on the way shows after the
    // reset.
    std::strcpy(g_settings.theme, "classic");
    g_settings.rowh = 2.25f;
    g_settings.ce = 1;
    std::strcpy(g_settings.dk, "3b");
    open_window(2, "boons");
    g_window_slots[2].settings.opacity = 0.5f;
    g_window_slots[2].settings.x = 333;
    g_window_slots[2].settings.au = 2;
    open_window(3, "deaths");
    g_window_slots[3].settings.y = 444;
    const std::string text = build_profile_text();
    EXPECT_NE(text.find(";ce=1;"), std::string::npos);
    EXPECT_NE(text.find(";w3.used=1;w3.tab=boons;"), std::string::npos);
    EXPECT_NE(text.find(";w4.used=1;w4.tab=deaths;"), std::string::npos);

    reset_settings_to_defaults();
    // Opens window 2 and closes windows 3 and 4, the reverse of what was saved, so the import has
    // to do both: close one window and open two.
    for (int32_t slot = 1; slot <= 3; ++slot)
        set_window_slot_used(slot, slot == 1);
    import(text);
    EXPECT_EQ(g_toast_text, "Profil übernommen");
    EXPECT_STREQ(g_settings.theme, "classic");
    EXPECT_FLOAT_EQ(g_settings.rowh, 2.25f);
    EXPECT_EQ(g_settings.ce, 1) << "window 1's ce travels back";
    EXPECT_STREQ(g_settings.dk, "3b");
    EXPECT_FALSE(window_slot_used(1)) << "not in the text: closed";
    ASSERT_TRUE(window_slot_used(2));
    EXPECT_STREQ(g_window_slots[2].settings.tab, "boons");
    EXPECT_FLOAT_EQ(g_window_slots[2].settings.opacity, 0.5f);
    EXPECT_FLOAT_EQ(g_window_slots[2].settings.x, 333);
    EXPECT_EQ(g_window_slots[2].settings.au, 2);
    // The text has no visible key, so this 1 comes from the import itself, which shows the windows
    // it opens.
    EXPECT_EQ(g_window_slots[2].settings.visible, 1);
    EXPECT_EQ(g_window_slots[2].pos_reset_pending, 1);
    ASSERT_TRUE(window_slot_used(3)) << "the last window travels too";
    EXPECT_STREQ(g_window_slots[3].settings.tab, "deaths");
    EXPECT_FLOAT_EQ(g_window_slots[3].settings.y, 444);
    // Writing the imported state again must give the same text, which also covers keys that have
    // no check of their own above.
    EXPECT_EQ(build_profile_text(), text);
}

TEST_F(ProfileText, ImportCases)
{
    struct Case {
        const char* name;
        std::string text;
        bool success;
        const char* theme;   // afterwards
        bool window2_open;   // window 2 was open before
        const char* tab;
        const char* toast = nullptr; // by success when null
    };
    // Some rows need a second look. Version 1 applies the theme but neither the tab nor the
    // windows. After a leading blank the key is " theme", which is unknown, yet tab=boons still
    // counts and makes the import succeed. The unknown theme "neon" turns into "classic", not into
    // the default "details".
    const Case cases[] = {
        {"chat line before the marker", "look: QEL-PROFIL 2;theme=classic;tab=boons", true, "classic", false, "boons"},
        {"older version", "QEL-PROFIL 1;theme=classic;w2.used=1;tab=boons", true, "classic", true, "dmg"},
        {"ends after the first ;", "QEL-PROFIL 2;", false, "details", true, "dmg"},
        {"no = in the fields", "QEL-PROFIL 2;abc;def", false, "details", true, "dmg"},
        {"no marker", "QEL-PROFI 2;theme=classic", false, "details", true, "dmg"},
        // Unknown keys only: the windows stay open and docked (nothing applied).
        {"unknown key", "QEL-PROFIL 2;nosuchkey=1", false, "details", true, "dmg"},
        {"trailing blanks", "QEL-PROFIL 2;theme=fairy  \r\n", true, "fairy", false, "dmg"},
        {"leading blank", "QEL-PROFIL 2; theme=fairy;tab=boons", true, "details", false, "boons"},
        {"no design key", "QEL-PROFIL 2;theme=neon", true, "classic", false, "dmg"},
        // Values of control bytes are refused (a Ctrl-Z would end "fenster.ini" for the Windows C
        // runtime's text mode): the rest applies, and the toast names the refused keys.
        {"control bytes in values", "QEL-PROFIL 2;theme=classic;font=\x1a;w3.used=1;w3.tab=d\x1amg\x7f;tab=boons", true,
         "classic", false, "boons", "Profil übernommen – Wert von font, w3.tab abgelehnt"},
        {"window 2 keys", "QEL-PROFIL 2;w2.used=1;w2.visible=0;w2.opacity=0.4;w5.used=1", true, "details", true, "dmg"},
        // Lock and click-through of the other windows never travel: a pasted profile cannot make a
        // window that ignores the mouse.
        {"window 2 lock keys", "QEL-PROFIL 2;w2.used=1;w2.clickthru=1;w2.locked=1;w2.opacity=0.4", true, "details", true,
         "dmg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts with window 2 open, hidden, docked at "1r" and unlocked, so a change and
        // the lack of one can both be seen. The checks after the loop see what the last row left.
        reset_settings_to_defaults();
        open_window(1, "dmg");
        g_window_slots[1].settings.visible = 0;
        std::strcpy(g_window_slots[1].settings.dk, "1r");
        g_window_slots[1].settings.clickthru = 0;
        g_window_slots[1].settings.locked = 0;
        // Drops what is still queued, so the count below belongs to this import.
        take_posts();
        import(c.text);
        // The expected text is folded like the shown one, because the toast that names refused
        // keys contains a long dash. The umlaut needs no such care: other tests compare "Profil
        // übernommen" as it is.
        EXPECT_EQ(g_toast_text, fold_typography_to_ascii(c.toast ? c.toast
                                                         : c.success ? "Profil übernommen"
                                                                     : "Kein QEL-Profil in der Zwischenablage"));
        EXPECT_STREQ(g_settings.theme, c.theme);
        EXPECT_STREQ(g_settings.font, "nexus");
        EXPECT_STREQ(g_settings.tab, c.tab);
        // A version 2 text describes the whole set of windows: without w2.used=1 a successful
        // import closes window 2.
        EXPECT_EQ(window_slot_used(1), c.window2_open);
        // The docking of window 2 is cleared by a successful version 2 import alone. A version 1
        // text or a failed one leaves "1r".
        const bool touched = c.success && c.text.find("QEL-PROFIL 2") != std::string::npos;
        EXPECT_STREQ(g_window_slots[1].settings.dk, touched ? "" : "1r");
        // The post depends on reaching the fields, not on success: "nosuchkey=1" applies nothing
        // and still posts once, while "QEL-PROFIL 2;abc;def" has no "=" and posts nothing.
        const bool reached_fields = c.text.find("QEL-PROFIL") != std::string::npos && c.text.find('=') != std::string::npos;
        EXPECT_EQ(take_posts().size(), reached_fields ? 1u : 0u);
        EXPECT_EQ(g_window_slots[1].settings.clickthru, 0);
        EXPECT_EQ(g_window_slots[1].settings.locked, 0);
    }
    // The prefixed opacity applies to window 2, its visible never travels (the import shows it).
    EXPECT_FLOAT_EQ(g_window_slots[1].settings.opacity, 0.4f);
    EXPECT_EQ(g_window_slots[1].settings.visible, 1);
}

TEST_F(ProfileText, GapvAndTheDesignPost)
{
    // A text without the gapv key must set it to 0, not leave the 1 as it was. With gapv=1 in the
    // text, further down, it stays 1.
    g_settings.gapv = 1;
    import("QEL-PROFIL 2;theme=classic");
    EXPECT_EQ(g_settings.gapv, 0) << "an old profile's gaps are converted";
    const std::vector<CompanionPost> posts = take_posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].path, "/api/design");
    EXPECT_EQ(posts[0].body, "{\"theme\":\"classic\"}");
    // The view takes the new design name at once, without an answer from the companion.
    EXPECT_EQ(g_live_view.design_name, "classic");
    import("QEL-PROFIL 2;theme=classic;gapv=1");
    EXPECT_EQ(g_settings.gapv, 1);
    // With the own text on screen the design waits for the companion instead.
    take_posts();
    g_live_view.is_local = 1;
    import("QEL-PROFIL 2;theme=details");
    EXPECT_TRUE(take_posts().empty());
    EXPECT_EQ(g_settings.theme_pend, 1);
}

TEST_F(ProfileText, TemplatesSizesAndUndo)
{
    struct Case {
        int32_t request;
        const char* tab_before;
        float w, h;
        float want_w, want_h;
    };
    // From a normal tab, templates 0 and 1 act as a minimum for each side: 600x300 becomes
    // 600x380. From the compact tab the old size is kept if both sides are large enough, as with
    // 600x400, and is otherwise replaced as a whole: 700x120 becomes 560x380. Template 2 works the
    // other way: a compact window keeps its size, another one shrinks to 240x74.
    const Case cases[] = {
        {0, "compact", 240, 74, 560, 380},  {0, "dmg", 600, 300, 600, 380}, {0, "dmg", 700, 500, 700, 500},
        {1, "compact", 300, 100, 560, 440},
        // A compact window low but wide takes the template's size, not its own width.
        {0, "compact", 700, 120, 560, 380}, {1, "compact", 900, 150, 560, 440}, {1, "compact", 250, 600, 560, 440},
        {0, "compact", 600, 400, 600, 400},
        {2, "compact", 300, 90, 300, 90}, {2, "dmg", 700, 500, 240, 74},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.request << " " << c.tab_before << " " << c.w << "x" << c.h);
        reset_settings_to_defaults();
        open_window(1, c.tab_before);
        g_window_slots[1].settings.w = c.w;
        g_window_slots[1].settings.h = c.h;
        g_template_request = c.request;
        // A slot number: 1 means window 2. That is why window 1's tab has to stay "dmg".
        g_template_window = 1;
        serve_profile_requests();
        // Serving resets the request to -1, so it is not applied again the next time.
        EXPECT_EQ(g_template_request, -1);
        EXPECT_FLOAT_EQ(g_window_slots[1].settings.w, c.want_w);
        EXPECT_FLOAT_EQ(g_window_slots[1].settings.h, c.want_h);
        EXPECT_STREQ(g_settings.tab, "dmg") << "window 1 untouched";
    }
    // Undo goes back to the state before the first template since the last undo.
    EXPECT_STREQ(g_window_slots[1].settings.tab, "compact");
    const std::string undo = g_profile_undo_text;
    // The last row began with the tab "dmg", so an undo text taken there would say w2.tab=dmg.
    // "compact" shows that later templates did not replace the first one's text.
    EXPECT_NE(undo.find("w2.tab=compact"), std::string::npos) << "taken before the very first template";
    // This call just places the request; the next line carries it out. The undo runs through the
    // normal import, hence the same toast, and uses up its text.
    ASSERT_TRUE(request_template_undo());
    serve_profile_requests();
    EXPECT_TRUE(g_profile_undo_text.empty());
    EXPECT_EQ(g_toast_text, "Profil übernommen");
    EXPECT_TRUE(g_saved_profiles.empty()) << "an undo is no paste";
}

TEST_F(ProfileText, PastedProfilesLandInTheSavedList)
{
    const std::string a = "QEL-PROFIL 2;theme=classic";
    const std::string b = "QEL-PROFIL 2;theme=fairy";
    import("text before " + a, true);
    ASSERT_EQ(g_saved_profiles.size(), 1u);
    // The stored text starts at the marker; the words in front of it are cut off. That lets the
    // same profile be recognised when it is pasted again without them.
    EXPECT_EQ(g_saved_profiles[0].text, a);
    EXPECT_EQ(g_saved_profiles[0].name.rfind("Importiert ", 0), 0u);
    EXPECT_EQ(g_saved_profile_selection, 0);
    import(a, true);
    EXPECT_EQ(g_saved_profiles.size(), 1u) << "the same text is selected, not stored again";
    import(b, true);
    ASSERT_EQ(g_saved_profiles.size(), 2u);
    // Both pasted within the same minute (the test's local time may tick over; then the names differ).
    if (g_saved_profiles[1].name.size() > g_saved_profiles[0].name.size()) {
        // A name longer than the first is the sign that both were made in the same minute and the
        // second got a number to stay distinct.
        EXPECT_EQ(g_saved_profiles[1].name, g_saved_profiles[0].name + " (2)");
    }
    EXPECT_EQ(g_saved_profile_selection, 1);
    import("no profile here", true);
    // A paste without a profile must leave the list alone.
    EXPECT_EQ(g_saved_profiles.size(), 2u);
    // The list is on disk: a fresh read finds both.
    load_saved_profiles();
    // Still 2 and not 4: loading replaces the list in memory instead of adding to it.
    EXPECT_EQ(g_saved_profiles.size(), 2u);
}

TEST(SavedProfileFields, Cleaning)
{
    struct Case {
        std::string in;
        ProfileField kind;
        std::string want;
    };
    // 13 + 7980 + 1 + 20 = 8014 bytes, too long for a stored text. It is cut back to the last ";"
    // that fits, which leaves 7993 bytes, so no field is kept with half its value.
    const std::string long_text = "QEL-PROFIL 2;" + std::string(7980, 'a') + ";" + std::string(20, 'b');
    // Names are limited to 40 bytes, not characters, and a UTF-8 character that does not fit is
    // dropped whole: 39 letters and a 2-byte "ä" make 41, so the letters alone remain, while 36
    // and a 4-byte character fit exactly. A text that is too long and has no ";" after its marker
    // to cut at comes back empty.
    const Case cases[] = {
        {"  my\tname \r\n", ProfileField::name, "my name"},
        {std::string(50, 'n'), ProfileField::name, std::string(40, 'n')},
        {std::string(39, 'n') + "\xC3\xA4", ProfileField::name, std::string(39, 'n')},
        {std::string(38, 'n') + "\xE2\x82\xAC", ProfileField::name, std::string(38, 'n')},     // a 3-byte character
        {std::string(39, 'n') + "\xE2\x82\xAC", ProfileField::name, std::string(39, 'n')},
        {std::string(37, 'n') + "\xF0\x9F\x98\x80", ProfileField::name, std::string(37, 'n')}, // a 4-byte character
        {std::string(38, 'n') + "\xF0\x9F\x98\x80", ProfileField::name, std::string(38, 'n')},
        {std::string(36, 'n') + "\xF0\x9F\x98\x80", ProfileField::name, std::string(36, 'n') + "\xF0\x9F\x98\x80"},
        {"   ", ProfileField::name, ""},
        {"junk QEL-PROFIL 2;theme=classic\r\n", ProfileField::text, "QEL-PROFIL 2;theme=classic"},
        {"no marker", ProfileField::text, ""},
        {long_text, ProfileField::text, long_text.substr(0, 13 + 7980)},
        {"QEL-PROFIL 2;" + std::string(8100, 'x'), ProfileField::text, "QEL-PROFIL 2"},
        {"QEL-PROFIL 2" + std::string(8100, 'x'), ProfileField::text, ""},
        {"QEL-PROFIL;2" + std::string(8100, 'x'), ProfileField::text, ""}, // the only ";" is inside the marker
    };
    for (const Case& c : cases)
        EXPECT_EQ(sanitize_profile_field(c.in, c.kind), c.want) << c.in.substr(0, 40);
}
