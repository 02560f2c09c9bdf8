-- The LV2 build in Ardour: a designed sound loads as a preset, and the plug-in's messages to the host while it
-- plays say nothing of parameters it does not describe as such (its ports are its parameters). The caller fails
-- the run on Ardour's warning of a patch:Set for an unknown property.
io.stdout:setvbuf ("no")
local failures = 0
local function check (ok, what)
  print ((ok and "ok   " or "FAIL ") .. what)
  if not ok then failures = failures + 1 end
end

AudioEngine:set_backend ("JACK", "", "")
assert (AudioEngine:start (false) == 0, "no JACK server")
local s = create_session (os.getenv ("TWNDL_SESSION"), "presetload", 48000)
local track = s:new_audio_track (1, 2, nil, 1, "Audio", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local p = ARDOUR.LuaAPI.new_plugin (s, "https://fernlight.audio/plugins/TWNDL", ARDOUR.PluginType.LV2, "")
assert (not p:isnil (), "the LV2 build was not found")
track:add_processor_by_index (p, 0, nil, true)
local plugin = p:to_plugininsert ():plugin (0)

local function time ()
  local au = p:to_automatable ()
  for prm in au:all_automatable_params ():iter () do
    local ac = au:automation_control (prm, false)
    if ac:desc ().label == "Time (MS)" then return ac:get_value () end
  end
end

local before = time ()
local preset = plugin:preset_by_label ("Tape Wobble")
check (preset ~= nil and preset.valid, "preset_by_label finds Tape Wobble")
if preset ~= nil then
  check (plugin:load_preset (preset), "the preset loads")
end
-- Blocks run with the new values, and the plug-in reports them.
s:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (1500000)
s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (300000)
check (math.abs (time () - before) > 0.01, string.format ("the preset set Time (%.3f before, %.3f after)", before, time ()))

close_session ()
print (failures == 0 and "PASSED" or ("FAILED: " .. failures))
