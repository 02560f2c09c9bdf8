-- The VST3 build in Ardour: its designed sounds are presets Ardour finds by their names. (That a preset file
-- loads the sound is tested in a VST3 host of JUCE's, tests/vst3/vst3_presets_test.cpp.)
local rig = dofile (os.getenv ("TWNDL_ARDOUR_SCRIPTS") .. "/rig.lua")
local check = rig.check
local s, p, plugin = rig.session ("presets", "VST3")

-- Sounds of three categories, one with a hyphen in its name.
for _, name in ipairs ({ "Tape Wobble", "Octave Fall", "Lo-Fi Repeats" }) do
  local preset = plugin:preset_by_label (name)
  check (preset ~= nil and preset.valid, "preset_by_label finds " .. name)
end

rig.verdict ()
