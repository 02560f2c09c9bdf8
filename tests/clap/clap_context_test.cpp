// What a CLAP host's controllers and project see beyond the parameters: the remote-control pages, the host's
// marks on parameters, and states saved for a preset, a copy of the instance or the project.
#include "clapfixture.h"

#include <cstring>
#include <map>
#include <set>

TEST_F (clapfixture, remote_pages_hold_every_parameter_once_under_both_ids)
{
    auto p = make();
    std::set<clap_id> all;
    for (const auto& info : p->parameters())
        all.insert (info.id);

    std::vector<std::vector<clap_remote_controls_page_t>> listed;
    for (const char* ext : { CLAP_EXT_REMOTE_CONTROLS, CLAP_EXT_REMOTE_CONTROLS_COMPAT })
    {
        const auto* rc = p->extension<clap_plugin_remote_controls_t> (ext);
        ASSERT_NE (rc, nullptr) << ext;
        std::vector<clap_remote_controls_page_t> pages (rc->count (p->raw()));
        for (uint32_t i = 0; i < pages.size(); ++i)
            ASSERT_TRUE (rc->get (p->raw(), i, &pages[i]));
        clap_remote_controls_page_t none {};
        EXPECT_FALSE (rc->get (p->raw(), (uint32_t) pages.size(), &none));
        listed.push_back (pages);
    }
    ASSERT_EQ (listed[0].size(), 2u);
    ASSERT_EQ (listed[1].size(), 2u);

    const char* names[] = { "Delay", "Motion" };
    std::map<clap_id, int> seen;
    std::set<clap_id> pageids;
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& page = listed[0][i];
        EXPECT_STREQ (page.page_name, names[i]);
        EXPECT_GT (std::strlen (page.section_name), 0u);
        EXPECT_FALSE (page.is_for_preset);
        EXPECT_TRUE (pageids.insert (page.page_id).second);
        EXPECT_EQ (std::memcmp (&page, &listed[1][i], sizeof (page)), 0) << "the draft id lists other pages";
        for (const clap_id id : page.param_ids)
            if (id != CLAP_INVALID_ID)
            {
                EXPECT_TRUE (all.count (id)) << "page " << page.page_name << " names no parameter: " << id;
                ++seen[id];
            }
    }
    for (const clap_id id : all)
        EXPECT_EQ (seen[id], 1) << "parameter " << id;

    // The knobs a musician reaches for first, in the first page's first places.
    const clap_id first[] = { id ("time"), id ("sync"), id ("feedback"), id ("wet") };
    for (size_t i = 0; i < std::size (first); ++i)
        EXPECT_EQ (listed[0][0].param_ids[i], first[i]);
}

TEST_F (clapfixture, states_for_a_preset_a_copy_and_the_project)
{
    auto p = make();
    p->flush ({ { 0, id ("time"), 0.6 }, { 0, id ("hold"), 1.0 }, { 0, id ("oversampling"), 0.0 } });
    std::vector<uint8_t> plain;
    ASSERT_TRUE (p->save (plain));
    for (const uint32_t context : { CLAP_STATE_CONTEXT_FOR_PRESET, CLAP_STATE_CONTEXT_FOR_DUPLICATE, CLAP_STATE_CONTEXT_FOR_PROJECT })
    {
        // Nothing the state holds belongs to the session alone (the editor's scale is the user's, in a settings
        // file): every purpose saves it whole, and each loads into a fresh instance as the plain state does.
        std::vector<uint8_t> saved;
        ASSERT_TRUE (p->save (saved, 7, context)) << context;
        EXPECT_EQ (saved, plain) << context;
        auto q = make();
        ASSERT_TRUE (q->load (saved, 5, context)) << context;
        for (const char* name : { "time", "hold", "oversampling" })
        {
            double a = 0.0, b = 0.0;
            ASSERT_TRUE (p->value (id (name), a));
            ASSERT_TRUE (q->value (id (name), b));
            EXPECT_EQ (a, b) << name << " for context " << context;
        }
    }
    // A purpose the extension does not name (a newer host's) is a project: saved whole, and loaded.
    auto q = make();
    for (const uint32_t context : { 4u, 77u, 0xffffffffu })
    {
        std::vector<uint8_t> out;
        ASSERT_TRUE (p->save (out, 1 << 20, context)) << context;
        EXPECT_EQ (out, plain) << context;
        auto r = make();
        ASSERT_TRUE (r->load (out, 1 << 20, context)) << context;
        double time = 0.0;
        ASSERT_TRUE (r->value (id ("time"), time));
        EXPECT_NEAR (time, 0.6, 1e-6) << context;
    }
    // A damaged state is refused whatever it was saved for: cut short, random bytes, text that is not UTF-8.
    std::vector<uint8_t> cut (plain.begin(), plain.begin() + (long) plain.size() / 3), noise (4000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = (uint8_t) ((i * 2654435761u) >> 13);
    std::vector<uint8_t> latin { '1', '\n', '0', '\n', 0xe9, 0xff, '\n', 0 };
    for (const auto* damaged : { &cut, &noise, &latin })
        EXPECT_FALSE (q->load (*damaged, 3, CLAP_STATE_CONTEXT_FOR_PRESET));
    double time = 0.0;
    ASSERT_TRUE (q->value (id ("time"), time));
    EXPECT_FLOAT_EQ (time, 0.32);
}

TEST_F (clapfixture, host_marks_are_never_part_of_the_state)
{
    auto p = make();
    std::vector<uint8_t> before, after;
    ASSERT_TRUE (p->save (before));
    const auto* marks = p->extension<clap_plugin_param_indication_t> (CLAP_EXT_PARAM_INDICATION);
    ASSERT_NE (marks, nullptr);
    EXPECT_EQ (marks, p->extension<clap_plugin_param_indication_t> (CLAP_EXT_PARAM_INDICATION_COMPAT));
    const clap_color_t red { 255, 255, 0, 0 };
    marks->set_mapping (p->raw(), id ("feedback"), true, &red, "K1", "Knob 1");
    marks->set_automation (p->raw(), id ("wet"), CLAP_PARAM_INDICATION_AUTOMATION_PLAYING, nullptr);
    // Ids that name no parameter, states beyond those known and absent texts are taken without harm.
    marks->set_mapping (p->raw(), 12345, true, nullptr, nullptr, nullptr);
    marks->set_automation (p->raw(), id ("time"), 99, nullptr);
    ASSERT_TRUE (p->save (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (p->dirtymarks.load(), 0);
}
