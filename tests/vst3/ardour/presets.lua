-- The VST3 build in Ardour: its designed sounds are presets Ardour finds by their names. (That a preset file
-- loads the sound is tested in a VST3 host of JUCE's, tests/vst3/vst3_presets_test.cpp.)
io.stdout:setvbuf ("no")
local failures = 0
local function check (ok, what)
  print ((ok and "ok   " or "FAIL ") .. what)
  if not ok then failures = failures + 1 end
end

AudioEngine:set_backend ("JACK", "", "")
assert (AudioEngine:start (false) == 0, "no JACK server")
local s = create_session (os.getenv ("TWNDL_SESSION"), "presets", 48000)
local track = s:new_audio_track (1, 2, nil, 1, "Audio", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local p = ARDOUR.LuaAPI.new_plugin (s, "TWNDL", ARDOUR.PluginType.VST3, "")
assert (not p:isnil (), "the VST3 build was not found (scanned?)")
track:add_processor_by_index (p, 0, nil, true)
local plugin = p:to_plugininsert ():plugin (0)

-- Sounds of three categories, one with a hyphen in its name.
for _, name in ipairs ({ "Tape Wobble", "Octave Fall", "Lo-Fi Repeats" }) do
  local preset = plugin:preset_by_label (name)
  check (preset ~= nil and preset.valid, "preset_by_label finds " .. name)
end

close_session ()
print (failures == 0 and "PASSED" or ("FAILED: " .. failures))
